#pragma once

/// How the big blocks of a dictionary are given back to the system.
namespace Memory {

/// Makes the allocator map every big block on its own and unmap it when it
/// is freed. Every load and save reads a dictionary into new blocks and frees
/// the old ones; by default glibc then raises the size it maps blocks from to
/// the size just freed, so that the next load's blocks come from the heap and
/// are kept when freed, and memory grows with every reload. Call it first
/// thing in main, before any thread starts.
void returnBigBlocks();

} // namespace Memory

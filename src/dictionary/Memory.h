#pragma once

#include <cstddef>
#include <new>

/// How the big blocks of a dictionary are had from the system and given back.
namespace Memory {

/// Makes the allocator map every big block on its own and unmap it when it
/// is freed. Every load and save reads a dictionary into new blocks and frees
/// the old ones; by default glibc then raises the size it maps blocks from to
/// the size just freed, so that the next load's blocks come from the heap and
/// are kept when freed, and memory grows with every reload. Call it first
/// thing in main, before any thread starts.
void returnBigBlocks();

/// @p bytes of memory, uninitialised. Blocks of a megabyte and more are
/// mapped on their own, rounded up to whole huge pages on a huge page's
/// boundary, and take huge pages where the system offers them, so that first
/// touching a million rows' worth takes a few dozen page faults instead of
/// tens of thousands; smaller ones come from the heap.
void *allocate(std::size_t bytes);
/// Gives back what allocate(@p bytes) returned.
void release(void *block, std::size_t bytes) noexcept;

/// Asks for huge pages under the big block at @p block (@p bytes long) that
/// another allocator made, such as a file's bytes, before it is first
/// written; small blocks are left alone.
void preferHugePages(void *block, std::size_t bytes) noexcept;

/// An allocator for containers of many rows, over allocate() and release().
template<typename T>
struct BigAllocator
{
    using value_type = T;

    BigAllocator() = default;
    template<typename U>
    BigAllocator(const BigAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n) { return static_cast<T *>(Memory::allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { Memory::release(p, n * sizeof(T)); }

    template<typename U>
    friend bool operator==(const BigAllocator &, const BigAllocator<U> &) noexcept
    {
        return true;
    }
};

} // namespace Memory

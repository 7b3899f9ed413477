#include "Memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace Memory {
namespace {

/// From here on a block is mapped on its own, in whole huge pages.
constexpr std::size_t kMapped = std::size_t(1) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

/// What a block of @p bytes maps: whole huge pages.
std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace

void returnBigBlocks()
{
    // A fixed threshold turns the raising off. Blocks of a few rows' texts
    // and smaller stay on the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void *allocate(std::size_t bytes)
{
    if (bytes < kMapped) {
        if (void *block = std::malloc(bytes > 0 ? bytes : 1))
            return block;
        throw std::bad_alloc();
    }
    // Mapped a huge page larger and cut to a huge page's boundary, so that
    // every page of it can be huge.
    bytes = mappedSize(bytes);
    void *mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const auto aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::size_t tail = start + kHugePage - aligned)
        munmap(reinterpret_cast<void *>(aligned + bytes), tail);
    void *block = reinterpret_cast<void *>(aligned);
    // Only advice: without huge pages the block works the same.
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void preferHugePages(void *block, std::size_t bytes) noexcept
{
    if (bytes < kMapped)
        return;
    // Advice works on whole pages: the pages wholly inside the block.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

void release(void *block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kMapped)
        std::free(block);
    else
        munmap(block, mappedSize(bytes));
}

} // namespace Memory

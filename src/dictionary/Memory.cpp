#include "Memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace Memory {
namespace {

/// From here on a block is mapped on its own: a huge page is 2 MB.
constexpr std::size_t kMapped = std::size_t(4) << 20;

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
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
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
        munmap(block, bytes);
}

} // namespace Memory

#include "Memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>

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

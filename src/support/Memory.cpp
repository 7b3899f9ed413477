#include "Memory.h"

#include <malloc.h>

namespace Memory {

void returnBigBlocks()
{
    // A fixed threshold turns the raising off. Blocks of a few rows' texts
    // and smaller stay on the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

} // namespace Memory

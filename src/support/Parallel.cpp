/*
 * Finds how many processors the process may use, derives from that how many parts a loop gets, and
 * runs the parts on oneTBB's threads.
 */
#include "Parallel.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <sched.h>
#include <thread>

namespace Parallel {

std::size_t usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::size_t(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

std::size_t parts(std::size_t n, std::size_t minPerPart)
{
    static const std::size_t cores = std::clamp<std::size_t>(usableCores(), 1, 8);
    // With 8 cores, 1000 items at 300 each give 3 parts; 0 items still give 1.
    return std::clamp<std::size_t>(n / std::max<std::size_t>(minPerPart, 1), 1, cores);
}

void run(std::size_t count, const std::function<void(std::size_t)> &job)
{
    if (count == 1) {
        job(0);
        return;
    }
    tbb::parallel_for(std::size_t(0), count, [&job](std::size_t part) { job(part); });
}

} // namespace Parallel

#pragma once

#include <cstddef>
#include <functional>

/// Splitting big loops over the processor's cores, on oneTBB's pool of
/// threads: a million rows parse, encode and sort several times faster than
/// on one. Big sorts are tbb::parallel_sort, on the same pool.
namespace Parallel {

/// The processors this process may run on: its affinity mask, which
/// std::thread::hardware_concurrency() ignores (taskset, cgroups' cpusets).
std::size_t usableCores();

/// How many parts to split @p n items into, at least @p minPerPart items each.
std::size_t parts(std::size_t n, std::size_t minPerPart);

/// Runs @p job(part) for every part in 0..@p count-1 side by side, the
/// caller's thread taking its share, and returns when all are done. An
/// exception a part throws (std::bad_alloc) comes out here, on the caller's
/// thread, once the parts under way have ended.
void run(std::size_t count, const std::function<void(std::size_t)> &job);

} // namespace Parallel

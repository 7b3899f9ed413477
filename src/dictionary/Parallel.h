#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <sched.h>
#include <thread>
#include <vector>

/// Splitting big jobs over the processor's cores: a million rows parse,
/// encode and sort several times faster than on one.
namespace Parallel {

/// The processors this process may run on: its affinity mask, which
/// std::thread::hardware_concurrency() ignores (taskset, cgroups' cpusets).
inline std::size_t usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::size_t(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

/// How many parts to split @p n items into, at least @p minPerPart items each.
inline std::size_t parts(std::size_t n, std::size_t minPerPart)
{
    static const std::size_t cores = std::clamp<std::size_t>(usableCores(), 1, 8);
    return std::clamp<std::size_t>(n / std::max<std::size_t>(minPerPart, 1), 1, cores);
}

/// Runs @p job(part) for every part in 0..@p count-1, each on its own thread
/// but the first, which runs on the caller's; returns when all are done.
inline void run(std::size_t count, const std::function<void(std::size_t)> &job)
{
    std::vector<std::thread> threads;
    threads.reserve(count > 0 ? count - 1 : 0);
    for (std::size_t part = 1; part < count; ++part)
        threads.emplace_back(job, part);
    if (count > 0)
        job(0);
    for (std::thread &t : threads)
        t.join();
}

/// Sorts [@p first, @p last) with @p less, as std::sort does, splitting the
/// work: the parts are sorted at once and then merged pairwise.
template<typename It, typename Less>
void sort(It first, It last, Less less)
{
    const auto n = std::size_t(last - first);
    const std::size_t count = parts(n, 50000);
    if (count <= 1) {
        std::sort(first, last, less);
        return;
    }
    std::vector<It> bounds;
    for (std::size_t i = 0; i <= count; ++i)
        bounds.push_back(first + std::ptrdiff_t(n * i / count));
    run(count, [&](std::size_t part) { std::sort(bounds[part], bounds[part + 1], less); });
    while (bounds.size() > 2) {
        std::vector<It> merged;
        const std::size_t pairs = (bounds.size() - 1) / 2;
        run(pairs, [&](std::size_t p) {
            std::inplace_merge(bounds[2 * p], bounds[2 * p + 1], bounds[2 * p + 2], less);
        });
        for (std::size_t i = 0; i < bounds.size(); i += 2)
            merged.push_back(bounds[i]);
        if (merged.back() != bounds.back())
            merged.push_back(bounds.back());
        bounds.swap(merged);
    }
}

} // namespace Parallel

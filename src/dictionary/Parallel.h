#pragma once

#include "Memory.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <type_traits>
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

/// How many of the first @p k items of the merge of sorted @p a (@p m items)
/// and @p b (@p l items) come from @p a; on ties @p a's come first, as with
/// std::merge.
template<typename T, typename Less>
std::size_t coRank(std::size_t k, const T *a, std::size_t m, const T *b, std::size_t l, Less &less)
{
    std::size_t lo = k > l ? k - l : 0;
    std::size_t hi = std::min(k, m);
    // The fewest of a's such that b's last one taken goes before a's next.
    while (lo < hi) {
        const std::size_t i = lo + (hi - lo) / 2;
        if (less(b[k - i - 1], a[i]))
            hi = i;
        else
            lo = i + 1;
    }
    return lo;
}

/// Sorts [@p first, @p last) of contiguous, trivially copyable items with
/// @p less, as std::sort does, on @p count threads: @p count parts are sorted
/// at once, then merged pairwise, each round of merges cut into @p count equal
/// stretches of output, all merged at once.
template<typename It, typename Less>
void sortInParts(It first, It last, Less less, std::size_t count)
{
    using T = typename std::iterator_traits<It>::value_type;
    static_assert(std::contiguous_iterator<It> && std::is_trivially_copyable_v<T>);
    const auto n = std::size_t(last - first);
    count = std::min(count, n);
    if (count <= 1) {
        std::sort(first, last, less);
        return;
    }
    std::vector<std::size_t> bounds;
    for (std::size_t i = 0; i <= count; ++i)
        bounds.push_back(n * i / count);
    T *from = &*first;
    run(count, [&](std::size_t part) { std::sort(from + bounds[part], from + bounds[part + 1], less); });

    std::vector<T, Memory::BigAllocator<T>> spare(n);
    T *to = spare.data();
    while (bounds.size() > 2) {
        // Runs [bounds[2p], bounds[2p+1]) and [bounds[2p+1], bounds[2p+2])
        // merge into the same places of the other buffer; a last odd run is
        // merged with nothing.
        std::vector<std::size_t> merged;
        for (std::size_t i = 0; i < bounds.size(); i += 2)
            merged.push_back(bounds[i]);
        if (merged.back() != n)
            merged.push_back(n);
        run(count, [&](std::size_t part) {
            const std::size_t begin = n * part / count;
            const std::size_t end = n * (part + 1) / count;
            // The pairs this stretch of output overlaps.
            std::size_t pair = std::size_t(std::upper_bound(merged.begin(), merged.end(), begin) - merged.begin()) - 1;
            for (; pair + 1 < merged.size() && merged[pair] < end; ++pair) {
                const std::size_t lo = merged[pair];
                const std::size_t hi = merged[pair + 1];
                const std::size_t mid = 2 * pair + 1 < bounds.size() ? bounds[2 * pair + 1] : hi;
                const T *a = from + lo;
                const T *b = from + mid;
                const std::size_t m = mid - lo;
                const std::size_t l = hi - mid;
                const std::size_t k0 = std::max(begin, lo) - lo;
                const std::size_t k1 = std::min(end, hi) - lo;
                const std::size_t i0 = coRank(k0, a, m, b, l, less);
                const std::size_t i1 = coRank(k1, a, m, b, l, less);
                std::merge(a + i0, a + i1, b + (k0 - i0), b + (k1 - i1), to + lo + k0, less);
            }
        });
        bounds.swap(merged);
        std::swap(from, to);
    }
    if (from != &*first) {
        T *const home = &*first;
        run(count, [&](std::size_t part) {
            std::copy(from + n * part / count, from + n * (part + 1) / count, home + n * part / count);
        });
    }
}

/// Sorts [@p first, @p last) as sortInParts() does, on as many threads as
/// its size is worth.
template<typename It, typename Less>
void sort(It first, It last, Less less)
{
    sortInParts(first, last, less, parts(std::size_t(last - first), 50000));
}

} // namespace Parallel

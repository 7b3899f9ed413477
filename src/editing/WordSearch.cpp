#include "WordSearch.h"

#include "Collation.h"
#include "EntryList.h"

#include <algorithm>
#include <optional>

namespace WordSearch {
namespace {

// Characters at the start of @p word equal to @p folded (already folded), at most all of @p folded.
qsizetype matchedLength(QStringView word, QStringView folded)
{
    const qsizetype n = std::min(word.size(), folded.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (Collation::foldChar(word[i].unicode()) != folded[i].unicode())
            return i;
    }
    return n;
}

// Rows sorted by folded word stay sorted when every word is cut to its first
// n characters, so the rows matching a beginning of length n form one run.
// @p wordAt(k) is the word of the k-th of @p n rows in that order, or in its
// reverse when @p descending. Returns the run of the longest beginning any row
// matches, as [first, last), and that beginning's length; empty when none matches.
struct Run
{
    std::size_t first = 0;
    std::size_t last = 0;
    qsizetype length = 0;
};

template<typename WordAt>
Run longestRun(std::size_t n, WordAt wordAt, bool descending, QStringView text)
{
    Run run;
    std::size_t from = 0;
    std::size_t to = n;
    for (qsizetype len = 1; len <= text.size(); ++len) {
        const QStringView prefix = text.left(len);
        const auto side = [&](std::size_t k) { return Collation::compareFolded(wordAt(k).left(len), prefix); };
        // Rows before the run: below the prefix when ascending, above it when descending.
        const auto beforeRun = [&](std::size_t k) {
            const int c = side(k);
            return descending ? c > 0 : c < 0;
        };
        const auto inOrAfter = [&](std::size_t k) { return !beforeRun(k); };
        std::size_t low = from;
        std::size_t high = to;
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (inOrAfter(mid))
                high = mid;
            else
                low = mid + 1;
        }
        if (low == to || side(low) != 0)
            break;
        // The run's end: the first row after it.
        std::size_t end = low + 1;
        std::size_t hi = to;
        while (end < hi) {
            const std::size_t mid = end + (hi - end) / 2;
            if (side(mid) == 0)
                end = mid + 1;
            else
                hi = mid;
        }
        run = {low, end, len};
        // The longer beginnings are matched within this run only.
        from = low;
        to = end;
    }
    return run;
}

// Whether the first @p n characters of @p word equal those of @p text,
// ignoring letter case only: here ё is not е.
bool exactPrefix(QStringView word, QStringView text, qsizetype n)
{
    return word.size() >= n && word.left(n).compare(text.left(n), Qt::CaseInsensitive) == 0;
}

// Whether the fold can have matched a row that the exact comparison does not:
// only where the beginning has an е or ё, of either case.
bool foldMatters(QStringView text, qsizetype n)
{
    const QString folded = Collation::fold(text.left(n));
    return folded.contains(u'е');
}

// Of the rows @p rowAt(k) for k in the run, the first in the list's order
// (the lowest row) whose beginning matches @p text exactly, or none.
template<typename RowAt>
std::optional<std::size_t> firstExact(const EntryTable &rows, const Run &run, RowAt rowAt, QStringView text)
{
    std::optional<std::size_t> best;
    if (!foldMatters(text, run.length))
        return best;
    for (std::size_t k = run.first; k < run.last; ++k) {
        const std::size_t row = rowAt(k);
        if ((!best || row < *best) && exactPrefix(rows.word(row), text, run.length))
            best = row;
    }
    return best;
}

} // namespace

int findByWalk(const EntryTable &rows, QStringView text)
{
    if (rows.empty())
        return 0;
    if (text.isEmpty())
        return rows.word(0).isEmpty() ? 1 : 0;
    const QString folded = Collation::fold(text);
    qsizetype best = 0;
    int found = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qsizetype len = matchedLength(rows.word(i), folded);
        if (len > best) {
            best = len;
            found = int(i) + 1;
            if (best == folded.size())
                break; // nothing later can match more
        }
    }
    // A row matching as far with ё and е as typed wins over the fold.
    if (found > 0 && foldMatters(text, best)) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (exactPrefix(rows.word(i), text, best))
                return int(i) + 1;
        }
    }
    return found;
}

int FindWord(const EntryList &list, QStringView text)
{
    const EntryTable &rows = list.rows();
    if (rows.empty())
        return 0;
    if (text.isEmpty())
        return rows.word(0).isEmpty() ? 1 : 0;
    if (list.SortKey() == SortColumn::Word && list.inSortOrder()) {
        // The rows are their own index: the first of the run is the row
        // wanted, unless a row of it matches with ё and е as typed.
        const Run run = longestRun(rows.size(), [&](std::size_t k) { return rows.word(k); },
                                   list.SortOrder() == SortDirection::Descending, text);
        if (run.first == run.last)
            return 0;
        const auto exact = firstExact(rows, run, [](std::size_t k) { return k; }, text);
        return int(exact.value_or(run.first)) + 1;
    }
    // In another order the run is found in the word index, and the row wanted
    // is the one of the run that stands first.
    const std::vector<std::uint32_t> &index = list.wordIndex();
    const Run run = longestRun(index.size(), [&](std::size_t k) { return rows.word(index[k]); }, false, text);
    if (run.first == run.last)
        return 0;
    if (const auto exact = firstExact(rows, run, [&](std::size_t k) { return std::size_t(index[k]); }, text))
        return int(*exact) + 1;
    return int(*std::min_element(index.begin() + std::ptrdiff_t(run.first), index.begin() + std::ptrdiff_t(run.last)))
        + 1;
}

} // namespace WordSearch

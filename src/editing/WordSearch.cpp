#include "WordSearch.h"

#include "Collation.h"
#include "EntryList.h"

#include <algorithm>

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
// matches, as [first, last); empty when none matches.
template<typename WordAt>
std::pair<std::size_t, std::size_t> longestRun(std::size_t n, WordAt wordAt, bool descending, QStringView text)
{
    std::size_t first = 0;
    std::size_t last = 0;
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
        first = low;
        last = end;
        // The longer beginnings are matched within this run only.
        from = low;
        to = end;
    }
    return {first, last};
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
    return found;
}

int FindWord(const EntryList &list, QStringView text)
{
    const EntryTable &rows = list.rows();
    if (rows.empty())
        return 0;
    if (text.isEmpty())
        return rows.word(0).isEmpty() ? 1 : 0;
    if (list.SortKey() == SortColumn::Word && list.IsInOrder()) {
        // The rows are their own index: the first of the run is the row wanted.
        const auto [first, last] = longestRun(rows.size(), [&](std::size_t k) { return rows.word(k); },
                                              list.SortOrder() == SortDirection::Descending, text);
        return first < last ? int(first) + 1 : 0;
    }
    // In another order the run is found in the word index, and the row wanted
    // is the one of the run that stands first.
    const std::vector<std::uint32_t> &index = list.wordIndex();
    const auto [first, last] = longestRun(index.size(), [&](std::size_t k) { return rows.word(index[k]); }, false, text);
    if (first == last)
        return 0;
    return int(*std::min_element(index.begin() + std::ptrdiff_t(first), index.begin() + std::ptrdiff_t(last))) + 1;
}

} // namespace WordSearch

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

// In word order the rows are sorted by folded word, and cutting every word to
// its first n characters keeps that order, so the rows matching a beginning of
// length n form one run; the first of the run is the row wanted.
int findInWordOrder(const std::vector<Entry> &rows, bool descending, QStringView text)
{
    int found = 0;
    auto from = rows.begin();
    for (qsizetype n = 1; n <= text.size(); ++n) {
        const QStringView prefix = text.left(n);
        const auto side = [&](const Entry &e) { return Collation::compareFolded(QStringView(e.word).left(n), prefix); };
        // Rows before the run: below the prefix when ascending, above it when descending.
        const auto it = std::partition_point(from, rows.end(), [&](const Entry &e) {
            const int c = side(e);
            return descending ? c > 0 : c < 0;
        });
        if (it == rows.end() || side(*it) != 0)
            break;
        found = int(it - rows.begin()) + 1;
        // Rows before this run do not match the longer beginnings either.
        from = it;
    }
    return found;
}

} // namespace

int findByWalk(const std::vector<Entry> &rows, QStringView text)
{
    if (rows.empty())
        return 0;
    if (text.isEmpty())
        return rows.front().word.isEmpty() ? 1 : 0;
    const QString folded = Collation::fold(text);
    qsizetype best = 0;
    int found = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qsizetype len = matchedLength(rows[i].word, folded);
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
    const std::vector<Entry> &rows = list.rows();
    if (rows.empty())
        return 0;
    if (text.isEmpty())
        return rows.front().word.isEmpty() ? 1 : 0;
    if (list.SortKey() == SortColumn::Word && list.IsInOrder())
        return findInWordOrder(rows, list.SortOrder() == SortDirection::Descending, text);
    return findByWalk(rows, text);
}

} // namespace WordSearch

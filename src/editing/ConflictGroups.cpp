#include "ConflictGroups.h"

#include "Collation.h"
#include "EntryList.h"
#include "Parallel.h"
#include "Pronunciation.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace ConflictGroups {

namespace {

/// After a sort the words lie all over memory: each is asked for this many
/// rows before it is looked at, and arrives in time. Without it, a million
/// rows loaded from a file in no order take more than twice as long.
constexpr std::size_t kAhead = 16;

/// The words with more than one pronunciation among runs of neighbours with
/// equal words, and how neighbours with different words compare.
struct Neighbours
{
    std::vector<Group> groups;
    /// Some word came before a greater one, or before a smaller one.
    bool ascends = false;
    bool descends = false;
};

/// Goes once over the rows in the order @p rowAt(k) gives them, k from 0 to
/// @p n-1, in parts side by side: a part takes each run of equal words that
/// starts in it, to its end even past the part. Where every two rows with
/// equal words stand in one run (in an order of words), the groups found are
/// all there are; a part stops where it sees words both ascend and descend.
template<typename RowAt>
Neighbours neighbours(const EntryTable &rows, std::size_t n, RowAt rowAt)
{
    const std::size_t parts = Parallel::parts(n, 50000);
    std::vector<Neighbours> found(parts);
    Parallel::run(parts, [&](std::size_t part) {
        Neighbours &mine = found[part];
        const std::size_t end = n * (part + 1) / parts;
        std::size_t k = n * part / parts;
        // A run that began in the part before is that part's.
        while (k > 0 && k < end && rows.word(rowAt(k)) == rows.word(rowAt(k - 1)))
            ++k;
        while (k < end) {
            const std::size_t first = k;
            const QStringView word = rows.word(rowAt(first));
            const QStringView pron = rows.pron(rowAt(first));
            bool differ = false;
            int step = 0;
            for (++k; k < n; ++k) {
                if (k + kAhead < n)
                    __builtin_prefetch(rows.word(rowAt(k + kAhead)).data());
                const std::size_t row = rowAt(k);
                step = Collation::compare(word, rows.word(row));
                if (step != 0)
                    break;
                differ = differ || rows.pron(row) != pron;
            }
            if (step < 0)
                mine.ascends = true;
            else if (step > 0)
                mine.descends = true;
            if (mine.ascends && mine.descends)
                return; // in no order of words
            if (differ) {
                Group group{word.toString(), {}};
                group.rows.reserve(k - first);
                for (std::size_t j = first; j < k; ++j)
                    group.rows.push_back(rowAt(j));
                mine.groups.push_back(std::move(group));
            }
        }
    });
    Neighbours all;
    for (Neighbours &part : found) {
        all.ascends = all.ascends || part.ascends;
        all.descends = all.descends || part.descends;
        std::move(part.groups.begin(), part.groups.end(), std::back_inserter(all.groups));
    }
    return all;
}

} // namespace

std::optional<std::vector<Group>> find(const EntryTable &rows, const Progress &progress,
                                       const std::vector<std::uint32_t> *wordOrder)
{
    const std::size_t n = rows.size();
    const auto goOn = [&](std::size_t done) { return !progress || progress(qint64(done), qint64(n) * 3); };

    // The rows of a list stand in an order of words nearly always (a load
    // puts them so), ascending or descending: equal words are neighbours
    // there, and the groups come in the order of their first rows.
    auto inPlace = neighbours(rows, n, [](std::size_t k) { return k; });
    if (!(inPlace.ascends && inPlace.descends))
        return goOn(3 * n) ? std::optional(std::move(inPlace.groups)) : std::nullopt;
    inPlace = {};
    if (!goOn(n))
        return std::nullopt;

    // Otherwise they are looked at in the order of the words: the list's own
    // word index when it has one, else one made here.
    std::vector<std::uint32_t> made;
    if (!wordOrder || wordOrder->size() != n) {
        made = EntryList::sortedOrder(rows, SortColumn::Word, SortDirection::Ascending);
        wordOrder = &made;
    }
    if (!goOn(2 * n))
        return std::nullopt;
    auto sorted = neighbours(rows, n, [wordOrder](std::size_t k) { return std::size_t((*wordOrder)[k]); });
    // Rows with equal words may stand in the index in any order.
    for (Group &group : sorted.groups)
        std::sort(group.rows.begin(), group.rows.end());
    std::sort(sorted.groups.begin(), sorted.groups.end(),
              [](const Group &a, const Group &b) { return a.rows.front() < b.rows.front(); });
    if (!goOn(3 * n))
        return std::nullopt;
    return std::move(sorted.groups);
}

QString caseRule(QStringView stored)
{
    return storedPronMatchesCase(stored.toString()) ? QStringLiteral("с учётом регистра")
                                                    : QStringLiteral("без учёта регистра");
}

QString quoted(QStringView stored, bool withCaseRule)
{
    QString text = u'«' + UnpackPron(stored.toString()) + u'»';
    if (withCaseRule)
        text += QStringLiteral(" (") + caseRule(stored) + u')';
    return text;
}

QString describe(QStringView word, QStringView storedA, QStringView storedB)
{
    const bool rulesDiffer = caseRule(storedA) != caseRule(storedB);
    const bool alike = UnpackPron(storedA.toString()) == UnpackPron(storedB.toString());
    QString a;
    QString b;
    if (alike && !rulesDiffer) {
        // Apart only in the signs of the stored form: shown as stored.
        a = u'«' + storedA.toString() + u'»';
        b = u'«' + storedB.toString() + u'»';
    } else {
        a = quoted(storedA, rulesDiffer);
        b = quoted(storedB, rulesDiffer);
    }
    return QStringLiteral("Слово «") + word.toString() + QStringLiteral("»: ") + a + QStringLiteral(" и ") + b
        + u'.';
}

} // namespace ConflictGroups

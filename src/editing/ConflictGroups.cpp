#include "ConflictGroups.h"

#include "Parallel.h"
#include "Pronunciation.h"
#include "WordHash.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

namespace ConflictGroups {

namespace {

/// Adds the words of rows @p members (equal hashes, ascending indexes) that
/// have more than one pronunciation to @p groups.
void addWords(const EntryTable &rows, const std::uint32_t *members, std::size_t n, std::vector<Group> &groups)
{
    // Nearly always a single word: its rows differ or they do not.
    const QStringView word = rows.word(members[0]);
    bool oneWord = true;
    for (std::size_t k = 1; k < n && oneWord; ++k)
        oneWord = rows.word(members[k]) == word;
    if (oneWord) {
        const QStringView pron = rows.pron(members[0]);
        for (std::size_t k = 1; k < n; ++k) {
            if (rows.pron(members[k]) != pron) {
                groups.push_back({word.toString(), std::vector<std::size_t>(members, members + n)});
                return;
            }
        }
        return;
    }
    // Words that share a hash: told apart by their text.
    QHash<QStringView, std::vector<std::size_t>> byWord;
    for (std::size_t k = 0; k < n; ++k)
        byWord[rows.word(members[k])].push_back(members[k]);
    for (auto it = byWord.cbegin(); it != byWord.cend(); ++it) {
        const std::vector<std::size_t> &same = it.value();
        const QStringView pron = rows.pron(same.front());
        if (std::any_of(same.begin() + 1, same.end(), [&](std::size_t i) { return rows.pron(i) != pron; }))
            groups.push_back({it.key().toString(), same});
    }
}

} // namespace

std::optional<std::vector<Group>> find(const EntryTable &rows, const Progress &progress)
{
    // The words are hashed side by side; one table of the hashes then tells
    // which rows share a hash with an earlier one, without sorting, and only
    // those rows are looked at again.
    const std::size_t n = rows.size();
    const auto goOn = [&](std::size_t done) { return !progress || progress(qint64(done), qint64(n) * 3); };

    // After a sort the words lie all over memory: each is asked for a few
    // rows before it is hashed, and so are the table's slots below.
    constexpr std::size_t kFetchAhead = 16;
    std::vector<std::uint64_t> hashes(n);
    const std::size_t parts = Parallel::parts(n, 50000);
    Parallel::run(parts, [&](std::size_t part) {
        const std::size_t end = n * (part + 1) / parts;
        for (std::size_t i = n * part / parts; i < end; ++i) {
            if (i + kFetchAhead < end)
                __builtin_prefetch(rows.word(i + kFetchAhead).data());
            hashes[i] = hashWord(rows.word(i));
        }
    });
    if (!goOn(n))
        return std::nullopt;

    // Open addressing over at least twice as many slots as rows: a slot holds
    // the upper half of a hash and the first row with it, plus one; an empty
    // slot is all zeros, as the allocation comes.
    struct Slot
    {
        std::uint32_t tag;
        std::uint32_t firstPlusOne;
    };
    const std::size_t slotCount = std::bit_ceil(std::max<std::size_t>(2 * n, 16));
    const std::size_t mask = slotCount - 1;
    std::vector<Slot> table(slotCount);
    // The group of each first row of a hash that another row has, plus one.
    std::vector<std::uint32_t> groupOfFirst(n);
    // (group, row) for every row whose hash another row has.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shared;
    std::uint32_t groupCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kFetchAhead < n)
            __builtin_prefetch(&table[std::size_t(hashes[i + kFetchAhead]) & mask]);
        const std::uint64_t h = hashes[i];
        const auto tag = std::uint32_t(h >> 32);
        for (std::size_t s = std::size_t(h) & mask;; s = (s + 1) & mask) {
            Slot &slot = table[s];
            if (slot.firstPlusOne == 0) {
                slot = {tag, std::uint32_t(i + 1)};
                break;
            }
            const std::uint32_t first = slot.firstPlusOne - 1;
            if (slot.tag == tag && hashes[first] == h) {
                std::uint32_t &group = groupOfFirst[first];
                if (group == 0) {
                    group = ++groupCount;
                    shared.emplace_back(groupCount - 1, first);
                }
                shared.emplace_back(group - 1, std::uint32_t(i));
                break;
            }
        }
    }
    hashes = {};
    table = {};
    groupOfFirst = {};
    if (!goOn(2 * n))
        return std::nullopt;

    // The rows of each hash together; within one they come in ascending
    // order, as the first row of a hash is noted before the second.
    std::vector<std::uint32_t> start(std::size_t(groupCount) + 1, 0);
    for (const auto &[g, row] : shared)
        ++start[g + 1];
    for (std::size_t g = 0; g < groupCount; ++g)
        start[g + 1] += start[g];
    std::vector<std::uint32_t> members(shared.size());
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (const auto &[g, row] : shared)
            members[fill[g]++] = row;
    }
    shared = {};

    const std::size_t scanParts = Parallel::parts(groupCount, 20000);
    std::vector<std::vector<Group>> found(scanParts);
    Parallel::run(scanParts, [&](std::size_t part) {
        for (std::size_t g = groupCount * part / scanParts; g < groupCount * (part + 1) / scanParts; ++g)
            addWords(rows, members.data() + start[g], start[g + 1] - start[g], found[part]);
    });
    std::vector<Group> groups;
    for (std::vector<Group> &part : found)
        std::move(part.begin(), part.end(), std::back_inserter(groups));
    std::sort(groups.begin(), groups.end(),
              [](const Group &a, const Group &b) { return a.rows.front() < b.rows.front(); });
    if (!goOn(3 * n))
        return std::nullopt;
    return groups;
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

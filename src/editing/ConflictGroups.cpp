#include "ConflictGroups.h"

#include "Parallel.h"
#include "Pronunciation.h"
#include "WordHash.h"

#include <QHash>

#include <algorithm>
#include <cstdint>

namespace ConflictGroups {

namespace {

struct Key
{
    std::uint64_t hash;
    std::size_t index;
};

/// Adds the words of rows @p run (equal hashes, ascending indexes) that have
/// more than one pronunciation to @p groups.
void addWords(const EntryTable &rows, const Key *run, std::size_t n, std::vector<Group> &groups)
{
    // Nearly always a single word: its rows differ or they do not.
    const QStringView word = rows.word(run[0].index);
    bool oneWord = true;
    for (std::size_t k = 1; k < n && oneWord; ++k)
        oneWord = rows.word(run[k].index) == word;
    if (oneWord) {
        const QStringView pron = rows.pron(run[0].index);
        for (std::size_t k = 1; k < n; ++k) {
            if (rows.pron(run[k].index) != pron) {
                Group g{word.toString(), {}};
                g.rows.reserve(n);
                for (std::size_t j = 0; j < n; ++j)
                    g.rows.push_back(run[j].index);
                groups.push_back(std::move(g));
                return;
            }
        }
        return;
    }
    // Words that share a hash: told apart by their text.
    QHash<QStringView, std::vector<std::size_t>> byWord;
    for (std::size_t k = 0; k < n; ++k)
        byWord[rows.word(run[k].index)].push_back(run[k].index);
    for (auto it = byWord.cbegin(); it != byWord.cend(); ++it) {
        const std::vector<std::size_t> &members = it.value();
        const QStringView pron = rows.pron(members.front());
        if (std::any_of(members.begin() + 1, members.end(), [&](std::size_t i) { return rows.pron(i) != pron; }))
            groups.push_back({it.key().toString(), members});
    }
}

} // namespace

std::optional<std::vector<Group>> find(const EntryTable &rows, const Progress &progress)
{
    const std::size_t n = rows.size();
    const auto goOn = [&](std::size_t done) { return !progress || progress(qint64(done), qint64(n) * 3); };

    std::vector<Key, Memory::BigAllocator<Key>> keys(n);
    const std::size_t parts = Parallel::parts(n, 50000);
    Parallel::run(parts, [&](std::size_t part) {
        for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i) {
            if (i + EntryTable::kFetchAhead < n)
                __builtin_prefetch(rows.word(i + EntryTable::kFetchAhead).data());
            keys[i] = {hashWord(rows.word(i)), i};
        }
    });
    if (!goOn(n))
        return std::nullopt;
    Parallel::sort(keys.begin(), keys.end(),
                   [](const Key &a, const Key &b) { return a.hash != b.hash ? a.hash < b.hash : a.index < b.index; });
    if (!goOn(2 * n))
        return std::nullopt;

    std::vector<Group> groups;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && keys[j].hash == keys[i].hash)
            ++j;
        if (j - i > 1)
            addWords(rows, &keys[i], j - i, groups);
        i = j;
    }
    std::sort(groups.begin(), groups.end(),
              [](const Group &a, const Group &b) { return a.rows.front() < b.rows.front(); });
    if (!goOn(3 * n))
        return std::nullopt;
    return groups;
}

QString caseRule(QStringView stored)
{
    return StoredPronMatchesCase(stored.toString()) ? QStringLiteral("с учётом регистра")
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

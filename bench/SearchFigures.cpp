// The search box's word search at a million rows, beside a case-insensitive
// linear scan of the same rows.

#include "Bench.h"

#include "DictionaryFile.h"
#include "EntryList.h"
#include "WordSearch.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>

namespace {

// Takes the values by copy, so the sort leaves the caller's list in query order. At least one
// value is needed, since the size minus one and the read at the end both assume it.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // The cap matters for p = 1.0: with 50 values the product is 50, one past the end, and the cap
    // makes it 49, the largest. With p = 0.5 it picks index 25, the 26th smallest, with no
    // averaging.
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size())));
    return values[at];
}

// Microseconds of every search of @p queries.
template<typename Search>
std::vector<double> timeEach(const QStringList &queries, Search search)
{
    std::vector<double> times;
    times.reserve(std::size_t(queries.size()));
    int sink = 0;
    for (const QString &q : queries) {
        QElapsedTimer timer;
        timer.start();
        sink += search(q);
        times.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    if (sink == -1) // keeps the calls from being optimised away
        QTextStream(stdout) << sink;
    return times;
}

// What a user types: the beginning of a word of the list, sometimes with a
// capital, sometimes with a wrong last letter.
QStringList typedQueries(const EntryList &list, int count, QRandomGenerator &rng)
{
    const QString letters = QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюя");
    QStringList out;
    // Counts accepted queries, not draws, so empty words don't shorten the result. The list must
    // hold at least one word that isn't empty, or the loop doesn't end.
    while (out.size() < count) {
        // Positions start at 1: the draw gives 0 to Count() - 1, and the added one shifts it to 1
        // to Count().
        const QString &word = list.Word(int(rng.bounded(list.Count())) + 1);
        if (word.isEmpty())
            continue;
        // From one letter up to the whole word: for a word of three letters the draw is 0 to 2, so
        // the length is 1 to 3.
        QString q = word.left(1 + int(rng.bounded(int(word.size()))));
        if (rng.bounded(4) == 0)
            q[0] = q[0].toUpper();
        // The letter is added behind the prefix, so the query can run one past the whole word, or
        // by luck still begin another word.
        if (rng.bounded(3) == 0)
            q += letters[int(rng.bounded(int(letters.size())))];
        out << q;
    }
    return out;
}

// Texts no word begins with, not even with their first letter.
QStringList unmatchedQueries(int count, QRandomGenerator &rng)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("q%1").arg(rng.bounded(100000));
    return out;
}

std::vector<Bench::Figure> searchFigures(Bench::Context &context)
{
    constexpr int entries = 1000000;
    EntryList list;
    DictionaryFile::load(context.dictionary(entries), list).ok();
    // A fixed seed repeats the same queries from run to run. Both sets draw from this one
    // generator, so swapping or resizing the calls below changes the queries.
    QRandomGenerator rng(5);

    const QStringList typed = typedQueries(list, 20000, rng);
    const QStringList unmatched = unmatchedQueries(20000, rng);

    // The baseline looks at each row in turn, so it gets fewer queries.
    QStringList scanQueries = typed.mid(0, 40) + unmatched.mid(0, 10);
    // Returns the first matching position, or 0 for none. The unmatched queries pass over every
    // row, while a typed one can stop early.
    const std::vector<double> scan = timeEach(scanQueries, [&](const QString &q) {
        for (int pos = 1; pos <= list.Count(); ++pos) {
            if (list.rowWord(pos).startsWith(q, Qt::CaseInsensitive))
                return pos;
        }
        return 0;
    });
    const double scanUs = percentile(scan, 0.5);
    const QString base = QStringLiteral("ci scan %1 ms").arg(scanUs / 1e3, 0, 'f', 1);

    // Holds the list by reference, so each later timing measures whatever sort order is set at
    // that moment.
    const auto fast = [&](const QString &q) { return WordSearch::FindWord(list, q); };
    const std::vector<double> typedUs = timeEach(typed, fast);
    const std::vector<double> unmatchedUs = timeEach(unmatched, fast);
    // Pools typed and unmatched times in equal parts for the 99th percentile and the worst case.
    std::vector<double> allUs = typedUs;
    allUs.insert(allUs.end(), unmatchedUs.begin(), unmatchedUs.end());

    // The search must agree with looking at every row, in either order.
    int disagreements = 0;
    // Adds to one shared count on each call, so a query that differs in both orders counts twice.
    const auto compare = [&] {
        for (const QString &q : scanQueries) {
            if (WordSearch::FindWord(list, q) != WordSearch::findByWalk(list.rows(), q))
                ++disagreements;
        }
    };
    compare();

    // Must run before the sort key changes below, as the walk goes through the rows in their
    // current order.
    const std::vector<double> walkWordOrder = timeEach(scanQueries, [&](const QString &q) {
        return WordSearch::findByWalk(list.rows(), q);
    });
    // The same texts in word order and sorted by pronunciation.
    const QStringList orderQueries = typed.mid(0, 80) + unmatched.mid(0, 20);
    // Timed again on these 100 queries rather than taken from the 20,000 above, so that the
    // pronunciation figure is set beside the same texts.
    const double wordOrderUs = percentile(timeEach(orderQueries, fast), 0.5);
    list.SetSortKey(SortColumn::Pron);
    const double pronOrderUs = percentile(timeEach(orderQueries, fast), 0.5);
    compare();
    if (disagreements)
        QTextStream(stderr) << "word search: " << disagreements << " queries disagree with the walk\n";
    // The key goes back to the word first; otherwise the descending figure would be measured in
    // pronunciation order.
    list.SetSortKey(SortColumn::Word);
    list.SetSortOrder(SortDirection::Descending);
    const std::vector<double> descendingUs = timeEach(typed, fast);

    const QString us = QStringLiteral("µs");
    const QString ms = QStringLiteral("ms");
    std::vector<Bench::Figure> figures;
    figures.push_back({QStringLiteral("word search, word order, 1,000,000"), percentile(typedUs, 0.5), us,
                       0, 20, base});
    figures.push_back({QStringLiteral("word search, nothing matches, 1,000,000"), percentile(unmatchedUs, 0.5),
                       us, 0, 20, base});
    figures.push_back({QStringLiteral("word search, descending word order, 1,000,000"),
                       percentile(descendingUs, 0.5), us, 0, 20, base});
    figures.push_back({QStringLiteral("word search, 99th percentile, 1,000,000"), percentile(allUs, 0.99), us,
                       0, 0, QStringLiteral("worst %1 µs").arg(percentile(allUs, 1.0), 0, 'f', 1)});
    figures.push_back({QStringLiteral("word search, sorted by pron., 1,000,000"), pronOrderUs, us, 0, 100,
                       QStringLiteral("word order %1 µs").arg(wordOrderUs, 0, 'f', 1)});
    figures.push_back({QStringLiteral("case-insensitive linear scan, 1,000,000"), scanUs / 1e3, ms, 0, 0,
                       QStringLiteral("%1 queries").arg(scan.size())});
    // The time is turned into milliseconds, but the ratio divides microseconds by microseconds,
    // over the same 50 queries as the scan.
    figures.push_back({QStringLiteral("word search walk, word order, 1,000,000"),
                       percentile(walkWordOrder, 0.5) / 1e3, ms, percentile(walkWordOrder, 0.5) / scanUs, 0, base});
    // The count is whole, so a limit of 0.5 separates none from one. The total is 100: 50 queries
    // compared in two orders.
    figures.push_back({QStringLiteral("word search disagreeing with the walk"), double(disagreements),
                       QStringLiteral("queries"), 0, 0.5, QStringLiteral("of %1").arg(2 * scanQueries.size())});
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("search", searchFigures);

// Undo and redo of the duplicate check's batch at 1,000,000 rows, beside the
// removal itself; the memory the undo step keeps, beside the removed rows' own.

#include "Bench.h"

#include "DictionaryFile.h"
#include "EditHistory.h"
#include "EntryList.h"

#include <QSet>

#include <algorithm>

#include <malloc.h>

namespace {

/// Bytes the allocator has handed out and not had back.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

/// @p rows with texts of their own, not shared with @p rows.
std::vector<Entry> deepCopy(const std::vector<Entry> &rows)
{
    std::vector<Entry> copies;
    copies.reserve(rows.size());
    for (const Entry &e : rows)
        copies.push_back({QString(e.word.constData(), e.word.size()), QString(e.pron.constData(), e.pron.size())});
    return copies;
}

/// The positions of the rows repeating an earlier row exactly: what the check removes.
std::vector<int> repeats(const EntryList &list)
{
    QSet<std::pair<QString, QString>> seen;
    std::vector<int> positions;
    for (int pos = 1; pos <= list.Count(); ++pos) {
        const std::pair<QString, QString> row{list.Word(pos), list.Pron(pos)};
        if (seen.contains(row))
            positions.push_back(pos);
        else
            seen.insert(row);
    }
    return positions;
}

std::vector<Bench::Figure> historyFigures(Bench::Context &context)
{
    const int entries = 1000000;
    const Result<EntryTable> rows = DictionaryFile::read(context.dictionary(entries));
    if (!rows)
        qFatal("cannot read the generated dictionary: %s", qPrintable(rows.problem().reason));

    EntryList plain;
    EntryList list;
    EditHistory history(list);
    history.load(*rows);
    const std::vector<int> positions = repeats(list);
    const int n = int(positions.size());

    // Each round times the plain removal and then the step, its undo and its
    // redo, so that a busy machine slows all of them alike.
    const auto ms = [](const std::function<void()> &fn) { return Bench::medianMs(1, fn); };
    std::vector<double> removals, steps, undos, redos;
    for (int round = 0; round < 2 * context.runs + 1; ++round) {
        plain.Replace(*rows);
        removals.push_back(ms([&] { plain.removeMany(positions); }));
        history.load(*rows);
        steps.push_back(ms([&] { history.removeRepeats(positions); }));
        undos.push_back(ms([&] { history.undo(); }));
        redos.push_back(ms([&] { history.redo(); }));
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    // Each ratio is the median of the rounds' own, each against the removal of its round.
    const auto ratio = [&](const std::vector<double> &times) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < times.size(); ++i)
            ratios.push_back(times[i] / removals[i]);
        return median(ratios);
    };
    const double removal = median(removals);
    const double step = median(steps);
    const double undo = median(undos);
    const double redo = median(redos);
    // After a sort the rows come back by identity and are sorted in.
    const double undoAfterSort = Bench::medianMs(
        context.runs, [&] { history.undo(); },
        [&] {
            history.load(*rows);
            history.removeRepeats(positions);
            list.ColumnClick(2);
        });
    history.load(*rows);
    const EntryTable loaded = list.rows();
    history.removeRepeats(positions);
    if (list.Count() != entries - n)
        qFatal("history bench: %d rows left after removing %d", list.Count(), n);
    history.undo();
    if (list.rows() != loaded)
        qFatal("history bench: undo did not restore the rows");

    // The removed rows' own memory: the same rows copied afresh, texts and all.
    std::vector<Entry> removed;
    for (const int pos : positions)
        removed.push_back(list.rows()[std::size_t(pos - 1)]);
    const qint64 beforeCopy = heapInUse();
    std::vector<Entry> copies = deepCopy(removed);
    const qint64 own = heapInUse() - beforeCopy;
    copies = {};

    // What the process grows by when the check's batch becomes a step: the
    // texts were there before it and stay, only the step's own record is new.
    history.load(*rows);
    const qint64 beforeStep = heapInUse();
    history.removeRepeats(positions);
    const qint64 grown = heapInUse() - beforeStep;
    // What the step holds, its texts included: with texts of their own in
    // the list, the removal with a step against the plain removal, which
    // frees them.
    history.load(deepCopy(rows->entries()));
    const qint64 beforeOwnStep = heapInUse();
    history.removeRepeats(positions);
    const qint64 withStep = heapInUse() - beforeOwnStep;
    history.load({});
    plain.Replace(deepCopy(rows->entries()));
    const qint64 beforePlain = heapInUse();
    plain.removeMany(positions);
    const qint64 held = withStep - (heapInUse() - beforePlain);

    const QString base = QStringLiteral("removal %1 ms").arg(removal, 0, 'f', 1);
    const QString size = QStringLiteral("%1 of 1,000,000").arg(n);
    const QString ownText = QStringLiteral("rows' own %1 MB").arg(double(own) / 1e6, 0, 'f', 1);
    return {
        {QStringLiteral("check batch as undo step, %1").arg(size), step, QStringLiteral("ms"), ratio(steps), 1.5,
         base},
        {QStringLiteral("  undo of it"), undo, QStringLiteral("ms"), ratio(undos), 1.0, base},
        {QStringLiteral("  redo of it"), redo, QStringLiteral("ms"), ratio(redos), 1.0, base},
        {QStringLiteral("  undo of it after a sort"), undoAfterSort, QStringLiteral("ms"), undoAfterSort / removal, 30,
         base},
        {QStringLiteral("  memory the check grows by with its step"), double(grown) / 1e6, QStringLiteral("MB"),
         double(grown) / double(own), 0.6, ownText},
        {QStringLiteral("  memory the step holds, texts included"), double(held) / 1e6, QStringLiteral("MB"),
         double(held) / double(own), 0.6, ownText},
    };
}

} // namespace

LEXOMAT_BENCH_FIGURES("history", historyFigures);

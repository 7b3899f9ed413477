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
    DictionaryFile::Error error;
    const auto rows = DictionaryFile::read(context.dictionary(entries), &error);
    if (!rows)
        qFatal("cannot read the generated dictionary: %s", qPrintable(error.message));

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
        removals.push_back(ms([&] { plain.RemoveMany(positions); }));
        history.load(*rows);
        steps.push_back(ms([&] { history.removeRepeats(positions); }));
        undos.push_back(ms([&] { history.undo(); }));
        redos.push_back(ms([&] { history.redo(); }));
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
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
    const std::vector<Entry> loaded = list.rows();
    history.removeRepeats(positions);
    if (list.Count() != entries - n)
        qFatal("history bench: %d rows left after removing %d", list.Count(), n);
    history.undo();
    if (list.rows() != loaded)
        qFatal("history bench: undo did not restore the rows");

    // The removed rows' own memory: the same rows copied afresh, texts and all.
    const qint64 beforeCopy = heapInUse();
    std::vector<Entry> copies;
    copies.reserve(positions.size());
    for (const int pos : positions)
        copies.push_back({QString(list.Word(pos).constData(), list.Word(pos).size()),
                          QString(list.Pron(pos).constData(), list.Pron(pos).size())});
    const qint64 own = heapInUse() - beforeCopy;
    copies = {};

    history.load(*rows);
    const qint64 beforeStep = heapInUse();
    history.removeRepeats(positions);
    const qint64 kept = heapInUse() - beforeStep;

    const QString base = QStringLiteral("removal %1 ms").arg(removal, 0, 'f', 1);
    const QString size = QStringLiteral("%1 of 1,000,000").arg(n);
    return {
        {QStringLiteral("check batch as undo step, %1").arg(size), step, QStringLiteral("ms"), step / removal, 1.5,
         base},
        {QStringLiteral("  undo of it"), undo, QStringLiteral("ms"), undo / removal, 1.0, base},
        {QStringLiteral("  redo of it"), redo, QStringLiteral("ms"), redo / removal, 1.0, base},
        {QStringLiteral("  undo of it after a sort"), undoAfterSort, QStringLiteral("ms"), undoAfterSort / removal, 0,
         base},
        {QStringLiteral("  memory the step keeps"), double(kept) / 1e6, QStringLiteral("MB"), double(kept) / double(own),
         1.0, QStringLiteral("rows' own %1 MB").arg(double(own) / 1e6, 0, 'f', 1)},
    };
}

} // namespace

LEXOMAT_BENCH_FIGURES("history", historyFigures);

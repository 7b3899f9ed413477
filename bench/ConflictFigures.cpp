// Finding the words with more than one pronunciation at 1,000,000 rows,
// beside sort -u on the same file: in word order, as a load leaves the rows,
// and sorted by pronunciation, where the words are put in order first.

#include "Bench.h"

#include "ConflictGroups.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "editing/PlainConflictCount.h"

#include <QProcess>

namespace {

std::vector<Bench::Figure> conflictFigures(Bench::Context &context)
{
    const QString file = context.dictionary(1000000);
    EntryList list;
    if (const Result<qsizetype> read = DictionaryFile::load(file, list); !read)
        qFatal("cannot read the generated dictionary: %s", qPrintable(read.problem().reason));
    const qsizetype expected = plainConflictCount(list);

    // The finds and sort -u take turns, so that a busy stretch of the
    // machine meets both; a figure means nothing unless every word is found.
    const auto find = [&] {
        // As the window asks: through the list's word index when it has one.
        const auto wordIndex = list.madeWordIndex();
        const auto found = ConflictGroups::find(list.rows(), {}, wordIndex ? &**wordIndex : nullptr);
        if (!found || qsizetype(found->size()) != expected)
            qFatal("found %lld words with more than one pronunciation, the file holds %lld",
                   found ? qlonglong(found->size()) : -1LL, qlonglong(expected));
    };
    const QString sortCommand = QStringLiteral("LC_ALL=C sort -u %1 > /dev/null").arg(Bench::quote(file));
    const auto sort = [&] { QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), sortCommand}); };

    const Bench::Paired inWordOrder = Bench::pairedMs(context.runs, find, sort);
    list.SetSortKey(SortColumn::Pron);
    const Bench::Paired byPron = Bench::pairedMs(context.runs, find, sort);
    const auto peer = [](const Bench::Paired &p) { return QStringLiteral("sort -u %1 ms").arg(p.peerMs, 0, 'f', 1); };
    return {
        {QStringLiteral("words with two pronunciations found, 1,000,000 (%1 words)").arg(expected), inWordOrder.ms,
         QStringLiteral("ms"), inWordOrder.ratio, 0.1, peer(inWordOrder)},
        {QStringLiteral("  the same, rows sorted by pronunciation"), byPron.ms, QStringLiteral("ms"), byPron.ratio, 0,
         peer(byPron)},
    };
}

} // namespace

LEXOMAT_BENCH_FIGURES("conflicts", conflictFigures);

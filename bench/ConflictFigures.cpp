// Finding the words with more than one pronunciation at 1,000,000 rows,
// beside sort -u on the same file.

#include "Bench.h"

#include "ConflictGroups.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "editing/PlainConflictCount.h"

namespace {

std::vector<Bench::Figure> conflictFigures(Bench::Context &context)
{
    const QString file = context.dictionary(1000000);
    EntryList list;
    if (const Result<qsizetype> read = DictionaryFile::load(file, list); !read)
        qFatal("cannot read the generated dictionary: %s", qPrintable(read.problem().reason));

    // The figure means nothing unless every such word is found.
    const auto found = ConflictGroups::find(list.rows());
    const qsizetype expected = plainConflictCount(list);
    if (!found || qsizetype(found->size()) != expected)
        qFatal("found %lld words with more than one pronunciation, the file holds %lld",
               found ? qlonglong(found->size()) : -1LL, qlonglong(expected));

    const double find = Bench::medianMs(context.runs, [&] { const auto groups = ConflictGroups::find(list.rows()); });
    const double base = Bench::shellMedianMs(
        context.runs, QStringLiteral("LC_ALL=C sort -u %1 > /dev/null").arg(Bench::quote(file)));
    return {
        {QStringLiteral("words with two pronunciations found, 1,000,000 (%1 words)").arg(expected), find,
         QStringLiteral("ms"), find / base, 0.1, QStringLiteral("sort -u %1 ms").arg(base, 0, 'f', 1)},
    };
}

} // namespace

LEXOMAT_BENCH_FIGURES("conflicts", conflictFigures);

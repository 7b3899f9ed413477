// Load, re-sort and save of the dictionary, beside iconv and sort.

#include "Bench.h"

#include "DictionaryFile.h"
#include "EntryList.h"

#include <QProcess>

namespace {

int loadChild(const QStringList &args)
{
    EntryList list;
    return DictionaryFile::load(args.value(0), list, nullptr) >= 0 ? 0 : 1;
}

const bool s_loadChild = Bench::registerChild("load", loadChild);

std::vector<Bench::Figure> dictionaryFigures(Bench::Context &context)
{
    std::vector<Bench::Figure> figures;
    const qint64 emptyPeak = Bench::childPeakBytes({QStringLiteral("empty")});
    for (int entries : {32766, 1000000}) {
        const QString file = context.dictionary(entries);
        const QString utf8 = context.workDir + QStringLiteral("/utf8_%1.txt").arg(entries);
        const QString out = context.workDir + QStringLiteral("/out_%1.txt").arg(entries);
        QProcess::execute(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("iconv -f WINDOWS-1251 -t UTF-8 %1 > %2")
                                                     .arg(Bench::quote(file), Bench::quote(utf8))});
        const QString size = entries == 32766 ? QStringLiteral("32,766") : QStringLiteral("1,000,000");

        const double sortBase = Bench::shellMedianMs(
            context.runs, QStringLiteral("iconv -f WINDOWS-1251 -t UTF-8 %1 | LC_ALL=C.UTF-8 sort > /dev/null")
                              .arg(Bench::quote(file)));
        const double encodeBase = Bench::shellMedianMs(
            context.runs, QStringLiteral("iconv -f UTF-8 -t WINDOWS-1251 < %1 > %2")
                              .arg(Bench::quote(utf8), Bench::quote(out)));

        EntryList list;
        const double load = Bench::medianMs(context.runs, [&] { DictionaryFile::load(file, list, nullptr); });
        const double resort = Bench::medianMs(
            context.runs, [&] { list.SetSortKey(SortColumn::Pron); }, [&] { list.SetSortKey(SortColumn::Word); });
        // Saved from word order, as after a load; the re-sort has its own figure.
        list.SetSortKey(SortColumn::Word);
        const double save = Bench::medianMs(context.runs, [&] { DictionaryFile::save(list.rows(), out, nullptr); });
        const bool big = entries == 1000000;
        figures.push_back({QStringLiteral("load + sort by word, %1").arg(size), load, QStringLiteral("ms"),
                           load / sortBase, big ? 0.5 : 0.0, QStringLiteral("iconv|sort %1 ms").arg(sortBase, 0, 'f', 1)});
        figures.push_back({QStringLiteral("re-sort by pronunciation, %1").arg(size), resort, QStringLiteral("ms"),
                           resort / sortBase, 0.0, QStringLiteral("iconv|sort %1 ms").arg(sortBase, 0, 'f', 1)});
        figures.push_back({QStringLiteral("save (committed), %1").arg(size), save, QStringLiteral("ms"),
                           save / encodeBase, big ? 0.8 : 0.0, QStringLiteral("iconv enc %1 ms").arg(encodeBase, 0, 'f', 1)});
        const qint64 peak = Bench::childPeakBytes({QStringLiteral("load"), file});
        figures.push_back({QStringLiteral("peak memory per entry, %1").arg(size), double(peak - emptyPeak) / entries,
                           QStringLiteral("B"), 0, big ? 250.0 : 0.0, QStringLiteral("empty %1 MB").arg(emptyPeak / 1e6, 0, 'f', 1)});
    }
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("dictionary", dictionaryFigures);

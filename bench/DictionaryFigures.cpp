// Load, re-sort and save of the dictionary beside iconv and sort; the memory
// the rows take beside GNU sort's.

#include "Bench.h"

#include "DictionaryFile.h"
#include "EntryList.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

namespace {

// Loads FILE TIMES times into one list, in a fresh process: the first load
// goes into an empty list, each further one replaces the rows it holds.
// Prints the time of each load and the resident memory after it.
int loadChild(const QStringList &args)
{
    EntryList list;
    QTextStream out(stdout);
    const int times = args.value(1).toInt();
    for (int i = 1; i <= times; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (const Result<qsizetype> read = DictionaryFile::load(args.value(0), list); !read) {
            QTextStream(stderr) << read.problem().reason << '\n';
            return 1;
        }
        out << "ms" << i << ' ' << double(timer.nsecsElapsed()) / 1e6 << '\n';
        out << "resident" << i << ' ' << Bench::residentBytes() << '\n';
    }
    return 0;
}

const bool s_loadChild = Bench::registerChild("load", loadChild);

// GNU sort's peak resident memory in bytes sorting @p path, as /usr/bin/time
// reports it. Given the file, sort holds it all in memory; from a pipe it
// would spill to temporary files after a few megabytes.
double sortPeakBytes(const QString &workDir, const QString &path)
{
    const QString report = workDir + QStringLiteral("/sort_peak.txt");
    QProcess::execute(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("LC_ALL=C.UTF-8 /usr/bin/time -f %M -o %1 sort %2 > /dev/null")
                                                 .arg(Bench::quote(report), Bench::quote(path))});
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("/usr/bin/time wrote no report");
    const double kb = file.readAll().trimmed().toDouble();
    if (kb <= 0)
        qFatal("/usr/bin/time reported no peak for sort");
    return kb * 1024;
}

std::vector<Bench::Figure> dictionaryFigures(Bench::Context &context)
{
    // The user's budgets are the window's figures (the load from its click to
    // the list painted, the whole program's memory); these time the parts
    // alone and have no budget, except the save and the memory of reloads.
    std::vector<Bench::Figure> figures;
    const auto empty = Bench::runChild({QStringLiteral("empty")});
    const double emptyResident = empty.at(QStringLiteral("resident"));
    const double emptyPeak = empty.at(QStringLiteral("peak"));
    for (int entries : {32766, 1000000}) {
        const bool big = entries == 1000000;
        const QString file = context.dictionary(entries);
        const QString utf8 = context.workDir + QStringLiteral("/utf8_%1.txt").arg(entries);
        const QString out = context.workDir + QStringLiteral("/out_%1.txt").arg(entries);
        QProcess::execute(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("iconv -f WINDOWS-1251 -t UTF-8 %1 > %2")
                                                     .arg(Bench::quote(file), Bench::quote(utf8))});
        const QString size = big ? QStringLiteral("1,000,000") : QStringLiteral("32,766");

        const double sortBase = Bench::shellMedianMs(
            context.runs, QStringLiteral("iconv -f WINDOWS-1251 -t UTF-8 %1 | LC_ALL=C.UTF-8 sort > /dev/null")
                              .arg(Bench::quote(file)));
        const QString sortText = QStringLiteral("iconv|sort %1 ms").arg(sortBase, 0, 'f', 1);
        const QString encodeCommand =
            QStringLiteral("iconv -f UTF-8 -t WINDOWS-1251 < %1 > %2").arg(Bench::quote(utf8), Bench::quote(out));

        // The first load: into an empty list, in a process that has loaded nothing before.
        std::vector<double> firstLoads;
        std::vector<double> residents;
        std::vector<double> peaks;
        for (int i = 0; i < context.runs; ++i) {
            const auto child = Bench::runChild({QStringLiteral("load"), file, QStringLiteral("1")});
            firstLoads.push_back(child.at(QStringLiteral("ms1")));
            residents.push_back(child.at(QStringLiteral("resident1")));
            peaks.push_back(child.at(QStringLiteral("peak")));
        }
        const double firstLoad = Bench::median(firstLoads);

        // The reload: the same file into the list that holds it.
        EntryList list;
        DictionaryFile::load(file, list).ok();
        const double reload = Bench::medianMs(context.runs, [&] { DictionaryFile::load(file, list).ok(); });
        const double resort = Bench::medianMs(
            context.runs, [&] { list.SetSortKey(SortColumn::Pron); }, [&] { list.SetSortKey(SortColumn::Word); });
        // Saved from word order, as after a load; the re-sort has its own figure.
        // The save and iconv take turns writing the same file, so that a busy
        // stretch of the machine or of its disk meets both; the save's own
        // figure is the ratio of each pair. Only the save waits for the disk.
        list.SetSortKey(SortColumn::Word);
        const Bench::Paired save = Bench::pairedMs(
            context.runs, [&] { DictionaryFile::save(list.rows(), out).ok(); },
            [&] { QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), encodeCommand}); });
        // Its encode alone: the look at the order and the bytes of the file.
        const double encode = Bench::medianMs(context.runs, [&] {
            if (!DictionaryFile::serializeInWordOrder(list.rows()))
                qFatal("the generated dictionary cannot be encoded");
        });

        figures.push_back({QStringLiteral("first load + sort by word, %1").arg(size), firstLoad, QStringLiteral("ms"),
                           firstLoad / sortBase, 0, sortText});
        figures.push_back({QStringLiteral("reload + sort by word, %1").arg(size), reload, QStringLiteral("ms"),
                           reload / sortBase, 0, sortText});
        figures.push_back({QStringLiteral("re-sort by pronunciation, %1").arg(size), resort, QStringLiteral("ms"),
                           resort / sortBase, 0, sortText});
        const QString encodeText = QStringLiteral("iconv enc %1 ms").arg(save.peerMs, 0, 'f', 1);
        figures.push_back({QStringLiteral("save (committed), %1").arg(size), save.ms, QStringLiteral("ms"), save.ratio,
                           big ? 0.8 : 0, encodeText});
        figures.push_back({QStringLiteral("  its encode, in memory"), encode, QStringLiteral("ms"), encode / save.peerMs,
                           0, encodeText});
        figures.push_back({QStringLiteral("peak memory per entry, %1").arg(size), (Bench::median(peaks) - emptyPeak) / entries,
                           QStringLiteral("B"), 0, 0,
                           QStringLiteral("empty %1 MB").arg(emptyPeak / 1e6, 0, 'f', 1)});
        if (!big)
            continue;

        // The rows' lasting memory: resident after the load, above the empty program.
        const double sortPeak = sortPeakBytes(context.workDir, utf8);
        const double sortEmpty = sortPeakBytes(context.workDir, QStringLiteral("/dev/null"));
        figures.push_back({QStringLiteral("rows per entry above empty, %1").arg(size),
                           (Bench::median(residents) - emptyResident) / entries, QStringLiteral("B"), 0, 0,
                           QStringLiteral("sort peak %1 B").arg((sortPeak - sortEmpty) / entries, 0, 'f', 0)});
        // Three loads in one process cost what one does.
        const auto three = Bench::runChild({QStringLiteral("load"), file, QStringLiteral("3")});
        const double one = three.at(QStringLiteral("resident1"));
        const double after = three.at(QStringLiteral("resident3"));
        figures.push_back({QStringLiteral("resident after three loads, %1").arg(size), after / 1e6,
                           QStringLiteral("MB"), after / one, 1.15,
                           QStringLiteral("one load %1 MB").arg(one / 1e6, 0, 'f', 1)});
        figures.push_back({QStringLiteral("  peak over the three loads, %1").arg(size),
                           three.at(QStringLiteral("peak")) / 1e6, QStringLiteral("MB"),
                           three.at(QStringLiteral("peak")) / one, 0,
                           QStringLiteral("one load %1 MB").arg(one / 1e6, 0, 'f', 1)});
    }
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("dictionary", dictionaryFigures);

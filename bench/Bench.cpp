/*
 * Runs groups of timed figures and prints each beside its target, ending with an exit code that
 * tells whether all were met. Groups and child modes enter two tables during static
 * initialisation, before main reads them. The timers build on one another: timedMs takes one wall
 * time, medianMs and pairedMs repeat it, and median reduces the results. For figures that need a
 * fresh process, runChild starts the same executable with --child, and main answers there with
 * "key value" lines that runChild parses. The CPU mask has to be set before QApplication exists.
 */
#include "Bench.h"

#include "DictGen.h"
#include "Memory.h"
#include "Parallel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include <malloc.h>
#include <sched.h>

namespace Bench {
namespace {

// The list lives inside the function so that it is built on first use: registrations in other
// source files run during static initialisation, whose order between files is not fixed. The
// vector keeps registration order, which is also the order of --help and of the table.
std::vector<std::pair<QString, Group>> &groups()
{
    static std::vector<std::pair<QString, Group>> list;
    return list;
}

// Built on first use for the same reason as groups(). Being a map, it keeps one function per name:
// a second registration under a name replaces the first.
std::map<QString, std::function<int(const QStringList &)>> &children()
{
    static std::map<QString, std::function<int(const QStringList &)>> map;
    return map;
}

/// A memory line of /proc/self/status, such as "VmRSS:", in bytes.
qint64 statusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmRSS:   1234 kB" the text after the field is trimmed and its first word, 1234, is
        // multiplied by 1024, giving 1263616.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    qFatal("/proc/self/status has no %s", field.constData());
}

} // namespace

qint64 residentBytes()
{
    return statusBytes("VmRSS:");
}

qint64 peakBytes()
{
    return statusBytes("VmHWM:");
}

bool registerGroup(const char *name, Group group)
{
    groups().emplace_back(QString::fromUtf8(name), std::move(group));
    return true;
}

bool registerChild(const char *name, std::function<int(const QStringList &)> fn)
{
    children()[QString::fromUtf8(name)] = std::move(fn);
    return true;
}

double median(std::vector<double> values)
{
    // The vector is a copy, so the caller's order survives the sort. {5, 1, 3} gives 3; {4, 1, 3,
    // 2} gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

/// The wall time of one call of @p fn, in milliseconds.
double timedMs(const std::function<void()> &fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    // Read in nanoseconds to keep the fraction of a millisecond: 1,500,000 ns is 1.5 ms.
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

double medianMs(int runs, const std::function<void()> &fn, const std::function<void()> &setup)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // An empty function tests false; calling it would throw.
        if (setup)
            setup();
        times.push_back(timedMs(fn));
    }
    return median(times);
}

Paired pairedMs(int runs, const std::function<void()> &fn, const std::function<void()> &peer,
                const std::function<void()> &setup)
{
    // The two may run on threads of their own heaps: the heap's free memory
    // goes back to the system before each, so that neither reads into pages
    // that what ran before left touched, where the other has none.
    const auto timedFn = [&] {
        // The setup comes before the trim, so that memory it frees is also given back before the
        // clock starts.
        if (setup)
            setup();
        malloc_trim(0);
        return timedMs(fn);
    };
    const auto timedPeer = [&] {
        malloc_trim(0);
        return timedMs(peer);
    };
    std::vector<double> times, peerTimes, ratios;
    for (int i = 0; i < runs; ++i) {
        double t, p;
        // Even runs time fn first, odd runs the peer: of 5 runs, fn leads in 0, 2 and 4.
        if (i % 2 == 0) {
            t = timedFn();
            p = timedPeer();
        } else {
            p = timedPeer();
            t = timedFn();
        }
        times.push_back(t);
        peerTimes.push_back(p);
        ratios.push_back(t / p);
    }
    // The ratio is the median of the pairs' ratios, not the quotient of the two medians. Times 10,
    // 20, 30 beside 10, 10, 40 give ratios 1, 2 and 0.75, so 1, where the medians would give 20 /
    // 10 = 2.
    return {median(times), median(peerTimes), median(ratios)};
}

double shellMedianMs(int runs, const QString &shellCommand)
{
    return medianMs(runs, [&] {
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shellCommand});
        // -1 waits without a limit; the default would give up after 30 seconds. The time includes
        // the start of the shell itself.
        sh.waitForFinished(-1);
    });
}

std::map<QString, double> runChild(const QStringList &args)
{
    QProcess child;
    // The child's errors go straight to the bench's standard error, which leaves its standard
    // output for the values.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("the bench's child %s failed", qPrintable(args.join(u' ')));
    std::map<QString, double> values;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Lines without exactly two words are passed over, among them the empty piece after the
        // last newline.
        if (parts.size() == 2)
            values[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return values;
}

QString quote(const QString &path)
{
    QString q = path;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    q.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + q + u'\'';
}

} // namespace Bench

namespace {

/// Keeps the first @p wanted CPUs of this thread's affinity mask (all of
/// them when @p wanted is 0). Called before any thread starts, so that every
/// thread and child process of the bench inherits the mask.
void restrictCores(int wanted)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        qFatal("cannot read the CPU affinity: %s", std::strerror(errno));
    // With no limit asked for, or one that the mask already meets, the mask stays as it is.
    if (wanted <= 0 || wanted >= CPU_COUNT(&allowed))
        return;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    // Counts allowed CPUs, not CPU numbers: from a mask of 2, 3, 6 and 7 with 2 wanted, it keeps 2
    // and 3.
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < wanted; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &kept);
            ++n;
        }
    }
    if (sched_setaffinity(0, sizeof kept, &kept) != 0)
        qFatal("cannot restrict the CPU affinity: %s", std::strerror(errno));
}

/// The value of --cores in @p argv, 0 without it.
int coresArgument(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--cores") == 0) {
            // atoi gives 0 for text without leading digits, so "abc" is refused by the same test
            // as 0.
            const int n = std::atoi(argv[i + 1]);
            if (n < 1)
                qFatal("--cores wants a number of CPUs, 1 or more, not \"%s\"", argv[i + 1]);
            return n;
        }
    }
    return 0;
}

// The program with nothing loaded: what the memory figures are measured above.
const bool s_emptyChild = Bench::registerChild("empty", [](const QStringList &) {
    // The temporary stream flushes at the end of the statement, so this line is out before main
    // adds the peak.
    QTextStream(stdout) << "resident " << Bench::residentBytes() << '\n';
    return 0;
});

} // namespace

/// What --help prints.
const char s_usage[] = R"(Usage: lexomat-bench [--cores N] [--group NAME] [--tsv]

Times what the user meets in the editor (the load from its click to the list
painted, the header's sort, the duplicate check, the search, the save, the
first sound at a sound server) beside a peer program measured in the same run
(iconv | sort, iconv | sort -u, iconv encoding, espeak-ng), each the median of
several repetitions, and prints each figure with its budget. Exits 1 when a
figure misses its budget; a figure whose target is "-" has none.

  --cores N     run on N of the CPUs this process may use, the peers too
                (as taskset does); the header says how many were used
  --group NAME  run only the figures of NAME, one of the groups below
  --tsv         one tab-separated line per figure
  --help        this text
)";

int main(int argc, char *argv[])
{
    // Looked for ahead of all else, so help needs neither a display platform nor QApplication; the
    // groups are registered by now.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(s_usage, stdout);
            std::fputs("\ngroups:", stdout);
            for (const auto &group : Bench::groups())
                std::printf(" %s", qPrintable(group.first));
            std::fputs("\n", stdout);
            return 0;
        }
    }
    // Before any thread starts: the program's threads and every peer it
    // starts (iconv, sort, espeak-ng, its own children) inherit the mask.
    restrictCores(coresArgument(argc, argv));
    // As the program does: the figures are the program's.
    Memory::returnBigBlocks();
    // The window's figures paint off screen; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);

    // "--child load FILE 3" calls the function registered as "load" with FILE and 3. The peak is
    // read after it returns, so it covers the function's work. An unknown name returns 2, which
    // makes runChild stop the bench.
    if (args.size() >= 2 && args[0] == QLatin1String("--child")) {
        const auto it = Bench::children().find(args[1]);
        const int rc = it == Bench::children().end() ? 2 : it->second(args.mid(2));
        out << "peak " << Bench::peakBytes() << '\n';
        return rc;
    }

    const bool tsv = args.contains(QLatin1String("--tsv"));
    // Removed with its contents when main returns, so it has to outlive the groups that use its
    // paths.
    QTemporaryDir dir;
    Bench::Context context;
    context.workDir = dir.path();
    context.cores = int(Parallel::usableCores());
    std::map<int, QString> files;
    context.dictionary = [&](int entries) {
        // A new count inserts an empty path, which marks the file as not yet written; later calls
        // with that count get the same file.
        auto &path = files[entries];
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("exc_rus_%1.txt").arg(entries));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            // The entry count doubles as the seed, so runs built with the same standard library
            // time the same bytes. The file is closed at the end of this block, before its path is
            // handed out.
            file.write(DictGen::generate({entries, std::uint32_t(entries), 10, 0}));
        }
        return path;
    };

    const unsigned machine = std::thread::hardware_concurrency();
    if (tsv) {
        out << "cores\t" << context.cores << "\tCPUs\t0\t0\n";
    } else {
        out << QStringLiteral("cores: %1 of the machine's %2\n").arg(context.cores).arg(machine);
        // A negative width pads on the right, a positive one on the left; the figures' rows below
        // repeat these widths.
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(QStringLiteral("figure"), -44)
                   .arg(QStringLiteral("value"), 14)
                   .arg(QStringLiteral("baseline"), 20)
                   .arg(QStringLiteral("ratio"), 8)
                   .arg(QStringLiteral("target"), 8);
    }
    bool allMet = true;
    // --group NAME runs that group alone.
    const qsizetype only = args.indexOf(QLatin1String("--group"));
    for (auto &[name, group] : Bench::groups()) {
        if (only >= 0 && name != args.value(only + 1))
            continue;
        for (const Bench::Figure &f : group(context)) {
            // A figure with a ratio is judged by it, others by their value: ratio 1.1 against
            // target 1.0 misses, whatever the milliseconds. A target of 0 counts as met.
            const double compared = f.ratio > 0 ? f.ratio : f.value;
            const bool met = f.target <= 0 || compared <= f.target;
            allMet = allMet && met;
            if (tsv) {
                out << f.name << '\t' << f.value << '\t' << f.unit << '\t' << f.ratio << '\t' << f.target << '\n';
            } else {
                out << QStringLiteral("%1 %2 %3 %4 %5%6\n")
                           .arg(f.name, -44)
                           .arg(QString::number(f.value, 'f', 2) + u' ' + f.unit, 14)
                           .arg(f.baseline, 20)
                           .arg(f.ratio > 0 ? QString::number(f.ratio, 'f', 2) : QStringLiteral("-"), 8)
                           .arg(f.target > 0 ? QString::number(f.target, 'g', 3) : QStringLiteral("-"), 8)
                           .arg(met ? QString() : QStringLiteral("  MISSED"));
            }
            // qFatal in a later group aborts without running destructors, which would lose rows
            // still in the buffer.
            out.flush();
        }
    }
    return allMet ? 0 : 1;
}

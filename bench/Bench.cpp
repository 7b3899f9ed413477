#include "Bench.h"

#include "DictGen.h"
#include "Memory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <map>

namespace Bench {
namespace {

std::vector<std::pair<QString, Group>> &groups()
{
    static std::vector<std::pair<QString, Group>> list;
    return list;
}

std::map<QString, std::function<int(const QStringList &)>> &children()
{
    static std::map<QString, std::function<int(const QStringList &)>> map;
    return map;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

qint64 readPeakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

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

double medianMs(int runs, const std::function<void()> &fn, const std::function<void()> &setup)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer timer;
        timer.start();
        fn();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

double shellMedianMs(int runs, const QString &shellCommand)
{
    return medianMs(runs, [&] {
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shellCommand});
        sh.waitForFinished(-1);
    });
}

qint64 childPeakBytes(const QStringList &args)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    child.waitForFinished(-1);
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLongLong();
}

QString quote(const QString &path)
{
    QString q = path;
    q.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + q + u'\'';
}

} // namespace Bench

namespace {

const bool s_emptyChild = Bench::registerChild("empty", [](const QStringList &) { return 0; });

} // namespace

int main(int argc, char *argv[])
{
    // As the program does: the figures are the program's.
    Memory::returnBigBlocks();
    // The window's figures paint off screen; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);

    if (args.size() >= 2 && args[0] == QLatin1String("--child")) {
        const auto it = Bench::children().find(args[1]);
        const int rc = it == Bench::children().end() ? 2 : it->second(args.mid(2));
        out << Bench::readPeakBytes() << '\n';
        return rc;
    }

    const bool tsv = args.contains(QLatin1String("--tsv"));
    QTemporaryDir dir;
    Bench::Context context;
    context.workDir = dir.path();
    std::map<int, QString> files;
    context.dictionary = [&](int entries) {
        auto &path = files[entries];
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("exc_rus_%1.txt").arg(entries));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(DictGen::generate({entries, std::uint32_t(entries), 10, 0}));
        }
        return path;
    };

    if (!tsv) {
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
            out.flush();
        }
    }
    return allMet ? 0 : 1;
}

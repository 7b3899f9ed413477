// lexomat-check on a generated file of a million lines, beside
// iconv -f WINDOWS-1251 -t UTF-8 FILE | sort | uniq -d on the same file.

#include "Bench.h"

#include "DictionaryFile.h"
#include "DictionaryLint.h"
#include "EntryList.h"

#include <QFile>
#include <QProcess>
#include <QSet>

namespace {

// Runs lexomat-check with @p args and returns its standard output; stops the
// bench unless it exits with @p status.
QByteArray runCheck(const QStringList &args, int status)
{
    QProcess check;
    check.start(QStringLiteral(LEXOMAT_CHECK), args);
    check.waitForFinished(-1);
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != status)
        qFatal("lexomat-check %s: exit %d, expected %d", qPrintable(args.join(u' ')), check.exitCode(), status);
    return check.readAllStandardOutput();
}

std::vector<Bench::Figure> checkFigures(Bench::Context &context)
{
    const QString file = context.dictionary(1000000);
    const QString fixed = context.workDir + QStringLiteral("/fixed.txt");

    // The check must find every repeat the file holds, and nothing must be
    // left of them after --fix, or the timings below mean nothing.
    EntryList rows;
    if (const Result<qsizetype> read = DictionaryFile::load(file, rows); !read)
        qFatal("cannot read the generated dictionary: %s", qPrintable(read.problem().reason));
    QSet<std::pair<QString, QString>> distinct;
    for (int pos = 1; pos <= rows.Count(); ++pos)
        distinct.insert({rows.Word(pos), rows.Pron(pos)});
    const qsizetype repeats = rows.Count() - distinct.size();
    const QByteArray report = runCheck({file}, 1);
    if (report.count(QStringLiteral(": повтор строки ").toUtf8()) != repeats)
        qFatal("lexomat-check reported %lld repeats, the file holds %lld",
               qlonglong(report.count(QStringLiteral(": повтор строки ").toUtf8())), qlonglong(repeats));
    runCheck({QStringLiteral("--fix"), QStringLiteral("--output=") + fixed, file}, 1);
    if (runCheck({fixed}, 1).contains(QStringLiteral(": повтор строки ").toUtf8()))
        qFatal("lexomat-check --fix left repeats in the file");

    // The check and its peer take turns, so that a busy stretch of the
    // machine meets both; the check's figure is the ratio of each pair.
    const auto shell = [](const QString &command) {
        return [command] { QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}); };
    };
    const QString program = Bench::quote(QStringLiteral(LEXOMAT_CHECK));
    const Bench::Paired check = Bench::pairedMs(
        context.runs, shell(QStringLiteral("%1 %2 > /dev/null").arg(program, Bench::quote(file))),
        shell(QStringLiteral("iconv -f WINDOWS-1251 -t UTF-8 %1 | LC_ALL=C.UTF-8 sort | uniq -d > /dev/null")
                  .arg(Bench::quote(file))));
    const double base = check.peerMs;
    const QString baseText = QStringLiteral("iconv|sort|uniq -d %1 ms").arg(base, 0, 'f', 1);
    const double fix = Bench::shellMedianMs(
        context.runs, QStringLiteral("%1 --fix --output=%2 %3 > /dev/null 2>&1")
                          .arg(program, Bench::quote(fixed), Bench::quote(file)));

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    const QByteArray bytes = in.readAll();
    const double inProcess = Bench::medianMs(context.runs, [&] {
        if (DictionaryLint::check(bytes, DictionaryFile::Encoding::Cp1251).problems.empty())
            qFatal("the check found nothing");
    });

    return {
        {QStringLiteral("lexomat-check, 1,000,000 lines (%1 repeats)").arg(repeats), check.ms, QStringLiteral("ms"),
         check.ratio, 1.0, baseText},
        {QStringLiteral("  lexomat-check --fix --output, 1,000,000"), fix, QStringLiteral("ms"), fix / base, 0,
         baseText},
        {QStringLiteral("  check in the process, without output"), inProcess, QStringLiteral("ms"), 0,
         0, QString()},
    };
}

} // namespace

LEXOMAT_BENCH_FIGURES("check", checkFigures);

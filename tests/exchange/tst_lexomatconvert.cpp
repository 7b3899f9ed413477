// The lexomat-convert program as a user runs it: its exit status, its report
// on standard error, the files it writes and refuses, a PLS lexicon checked
// by xmllint and read back, and its man page.

#include "DictionaryFile.h"
#include "TestFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// Carries one finished run out of the helper. Tests compare the code first or last, but both
// fields are needed to tell a refusal from a run that never completed.
struct Run
{
    // Stays -1 when the program did not start, timed out or crashed. No test expects -1, so those
    // cases fail the comparison with 0, 1 or 2.
    int code = -1;
    QString err;
};

// Relative file names in args resolve against dir, which is why the expected reports can begin
// with a plain "in.txt:2:" instead of a temporary path.
Run run(const QString &program, const QStringList &args, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    // False both when the program could not start and when it ran past two minutes. A hang
    // therefore becomes code -1, and the QProcess destructor kills what is still running.
    if (!p.waitForFinished(120000))
        return {};
    // exitCode() means nothing after a crash, so the exit status is looked at first.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// A path, not the dictionary's text. It is passed to a child running in the temporary folder and
// also opened by the test itself, so it has to be absolute to mean the same file in both places.
const QString sample = QStringLiteral(SAMPLE_DICTIONARY);

} // namespace

// One object serves all the tests, so files left in m_dir by one test or data row are still there
// for the next. Tests either rewrite what they read, remove what they check, or use a folder of
// their own.
class TestLexomatConvert : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void exitStatusAndReport_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("report");
        // Compared for status 0 and 1 only. Rows with status 2 leave it empty, because there the
        // output file must not exist at all.
        QTest::addColumn<QByteArray>("output");

        QTest::newRow("everything converted")
            << QStringList{u"--from=acute"_qs, u"--to=plus-before"_qs} << u"за\u0301мок\nмама"_qs.toUtf8() << 0
            << QString() << QByteArray("замок=з+амок\nмама=мама\n");
        QTest::newRow("a line not converted")
            << QStringList{u"--from=plus-after"_qs, u"--to=acute"_qs} << QByteArray("ма+ло\n+мало\n") << 1
            << u"in.txt:2: знак «+» стоит не после гласной\n"_qs << u"ма\u0301ло\n"_qs.toUtf8();
        QTest::newRow("what the output cannot hold, by input line")
            << QStringList{u"--from=acute"_qs, u"--to=espeak"_qs}
            << u"\nсамолё\u0301т\nСША\tсэ шэ а\u0301\nза\u0300мок\nдо\u0301м\n"_qs.toUtf8() << 1
            << u"in.txt:3: произношение пишется иначе, чем слово: eSpeak NG тут нужны фонемы\n"
               u"in.txt:4: знак «\u0300» (U+0300) не знак ударения\n"_qs
            << QByteArray("самолёт $3\nдом $1\n");
        QTest::newRow("broken lexicon")
            << QStringList{u"--from=pls"_qs, u"--to=exc"_qs} << QByteArray("<lexicon>\n<lexeme>\n") << 2
            << u"in.txt:3: файл не читается как XML: Premature end of document.\n"_qs << QByteArray();
        QTest::newRow("unknown format") << QStringList{u"--from=word"_qs, u"--to=exc"_qs} << QByteArray("x") << 2
                                        << u"lexomat-convert: нет формата «word»; форматы: exc, acute, plus-before, "
                                           u"plus-after, espeak, pls\n"_qs
                                        << QByteArray();
        QTest::newRow("no --to") << QStringList{u"--from=exc"_qs} << QByteArray("x") << 2
                                 << u"lexomat-convert: не указан --to=ФОРМАТ; справка: lexomat-convert --help\n"_qs
                                 << QByteArray();
    }
    void exitStatusAndReport()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, report);
        QFETCH(QByteArray, output);
        QVERIFY(writeAll(m_dir.filePath(u"in.txt"_qs), input));
        // An output left by the previous row would make the absence check for status 2 fail, and
        // could pass for fresh output in the other rows.
        QFile::remove(m_dir.filePath(u"out.txt"_qs));
        const Run r = run(QStringLiteral(LEXOMAT_CONVERT), args + QStringList{u"in.txt"_qs, u"out.txt"_qs}, m_dir.path());
        // Compared before the status, so that a failure shows the program's own message.
        QCOMPARE(r.err, report);
        QCOMPARE(r.code, code);
        if (code == 2)
            QVERIFY(!QFile::exists(m_dir.filePath(u"out.txt"_qs)));
        else
            QCOMPARE(readAll(m_dir.filePath(u"out.txt"_qs)), output);
    }

    // A report longer than a pipe holds, read by a program that stops after
    // its first byte, still leaves the converted file and the status.
    void reportIntoAPipeClosedEarly()
    {
        const QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray input = "ма+ло\n";
        // Each bad line yields a report line of over 60 bytes, more than 1 MB in all, against the
        // 64 KiB a Linux pipe holds by default.
        for (int i = 0; i < 20000; ++i)
            input += "+мало\n";
        QVERIFY(writeAll(dir.filePath(u"in.txt"_qs), input));
        // bash takes the argument after the script as $0, here the converter. The order of
        // redirections matters: standard error goes to the pipe first, then standard output alone
        // is dropped. PIPESTATUS[0] is the converter's status, not that of head; death by SIGPIPE
        // would show as 141.
        const Run r = run(u"bash"_qs,
                          {u"-c"_qs,
                           u"\"$0\" --from=plus-after --to=acute in.txt out.txt 2>&1 >/dev/null | head -c 1 >/dev/null;"
                           u" exit ${PIPESTATUS[0]}"_qs,
                           QStringLiteral(LEXOMAT_CONVERT)},
                          dir.path());
        QCOMPARE(r.code, 1);
        QCOMPARE(readAll(dir.filePath(u"out.txt"_qs)), u"ма\u0301ло\n"_qs.toUtf8());
    }

    // Inputs that are no file to read, and outputs that are no file to
    // replace, end with status 2 and leave what was there.
    void refusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("missing input") << u"missing.txt"_qs << u"out.txt"_qs;
        // Opening a FIFO that has no writer normally blocks, so a converter that tried it would
        // hang until run() gives up with -1.
        QTest::newRow("FIFO as input") << u"fifo"_qs << u"out.txt"_qs;
        QTest::newRow("folder as input") << u"folder"_qs << u"out.txt"_qs;
        QTest::newRow("folder as output") << u"in.txt"_qs << u"folder"_qs;
        QTest::newRow("FIFO as output") << u"in.txt"_qs << u"fifo"_qs;
        QTest::newRow("output in a missing folder") << u"in.txt"_qs << u"nowhere/out.txt"_qs;
    }
    void refusesWhatIsNoFile()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QVERIFY(writeAll(m_dir.filePath(u"in.txt"_qs), "мама\n"));
        QDir(m_dir.path()).mkpath(u"folder"_qs);
        // The FIFO outlives the row that made it, and mkfifo fails on an existing name. mkpath
        // above needs no such check, as it accepts a folder already there.
        if (!QFile::exists(m_dir.filePath(u"fifo"_qs)))
            QCOMPARE(mkfifo(QFile::encodeName(m_dir.filePath(u"fifo"_qs)).constData(), 0600), 0);
        const Run r = run(QStringLiteral(LEXOMAT_CONVERT), {u"--from=acute"_qs, u"--to=exc"_qs, in, out}, m_dir.path());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith(u"lexomat-convert: "_qs), qPrintable(r.err));
        QVERIFY(QFileInfo(m_dir.filePath(u"folder"_qs)).isDir());
        // Nothing here removes out.txt beforehand, so this relies on the earlier tests leaving
        // none in m_dir. The last row of exitStatusAndReport has status 2 and so ends without one.
        QVERIFY(!QFile::exists(m_dir.filePath(u"out.txt"_qs)));
    }

    // The report is told while the file is written: when the file cannot
    // be, the whole report still comes first, then why, with status 2.
    void reportsWhenTheOutputCannotBeWritten()
    {
        QVERIFY(writeAll(m_dir.filePath(u"in.txt"_qs), "ма+ло\n+мало\n"));
        QDir(m_dir.path()).mkpath(u"folder"_qs);
        // The bad second line alone would give status 1; the folder standing in the output's place
        // raises it to 2.
        const Run r = run(QStringLiteral(LEXOMAT_CONVERT), {u"--from=plus-after"_qs, u"--to=acute"_qs, u"in.txt"_qs,
                                                             u"folder"_qs}, m_dir.path());
        QCOMPARE(r.code, 2);
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), u"in.txt:2: знак «+» стоит не после гласной"_qs);
        QVERIFY2(lines.at(1).startsWith(u"lexomat-convert: "_qs), qPrintable(r.err));
        QVERIFY(QFileInfo(m_dir.filePath(u"folder"_qs)).isDir());
    }

    // The sample dictionary as a lexicon: well-formed for xmllint, and read
    // back into the same entries, every one now ignoring case (PLS has no
    // case rule, and each entry that had one was reported).
    void plsIsWellFormedAndReadsBack()
    {
        const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_qs);
        if (xmllint.isEmpty())
            QSKIP("libxml2-utils is not installed");
        const QString program = QStringLiteral(LEXOMAT_CONVERT);
        const Run out = run(program, {u"--from=exc"_qs, u"--to=pls"_qs, sample, u"ru.pls"_qs}, m_dir.path());
        QCOMPARE(out.code, 1);
        const EntryTable rows = DictionaryFile::parse(readAll(sample));
        int caseRules = 0;
        // Counts the entries without the " /i" ending, those whose case rule is lost in PLS.
        for (const Entry &e : rows)
            caseRules += e.pron.endsWith(u" /i"_qs) ? 0 : 1;
        QCOMPARE(out.err.count(u"правило «учитывать регистр»"_qs), caseRules);
        // Together with the count above, this shows that the report holds one line per lost case
        // rule and nothing else.
        QCOMPARE(out.err.count(u'\n'), caseRules);

        const Run lint = run(xmllint, {u"--noout"_qs, u"ru.pls"_qs}, m_dir.path());
        QCOMPARE(lint.err, QString());
        QCOMPARE(lint.code, 0);
        const QString xml = QString::fromUtf8(readAll(m_dir.filePath(u"ru.pls"_qs)));
        QCOMPARE(xml.count(u"<lexeme>"_qs), int(rows.size()));
        QVERIFY(xml.count(u"<phoneme>"_qs) > int(rows.size()) / 2);

        const Run back = run(program, {u"--from=pls"_qs, u"--to=exc"_qs, u"ru.pls"_qs, u"back.txt"_qs}, m_dir.path());
        QCOMPARE(back.err, QString());
        QCOMPARE(back.code, 0);
        std::vector<Entry> expected;
        // An entry "X" is expected back as "X /i", while one that already ends so is kept as it
        // is.
        for (const Entry &e : rows)
            expected.push_back({e.word, e.pron.endsWith(u" /i"_qs) ? e.pron : e.pron + u" /i"_qs});
        // Both lists are sorted by word, so the order of different words in the file does not
        // matter. The sort is stable, so entries sharing a word must still come back in their
        // original order.
        std::stable_sort(expected.begin(), expected.end(), [](const Entry &a, const Entry &b) { return a.word < b.word; });
        std::vector<Entry> got = DictionaryFile::parse(readAll(m_dir.filePath(u"back.txt"_qs))).entries();
        std::stable_sort(got.begin(), got.end(), [](const Entry &a, const Entry &b) { return a.word < b.word; });
        QCOMPARE(got, expected);
    }

    void manPageTellsEveryOption()
    {
        const QString page = QString::fromUtf8(readAll(QStringLiteral(MAN_DIR "/lexomat-convert.1")));
        // Help goes to standard output, which run() does not collect, so the process is started
        // here and the err field holds that output instead.
        const Run help = [] {
            QProcess p;
            p.start(QStringLiteral(LEXOMAT_CONVERT), {u"--help"_qs});
            p.waitForFinished(60000);
            return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
        }();
        QCOMPARE(help.code, 0);
        const QRegularExpression option(u"--([a-z-]+)"_qs);
        QSet<QString> options;
        for (const auto &m : option.globalMatch(help.err)) {
            options.insert(m.captured(1));
            // The man source escapes hyphens, so "--no-phonemes" is looked up as
            // "\-\-no\-phonemes".
            QVERIFY2(page.contains(m.captured(0).replace(u'-', u"\\-"_qs)), qPrintable(m.captured(0)));
        }
        // Equality of sets makes the test fail for an option added to the help as well as for one
        // dropped; an option mentioned twice counts once.
        QCOMPARE(options, (QSet<QString>{u"from"_qs, u"to"_qs, u"no-phonemes"_qs, u"help"_qs, u"version"_qs}));
        for (const QString &format : {u"exc"_qs, u"acute"_qs, u"plus-before"_qs, u"plus-after"_qs, u"espeak"_qs, u"pls"_qs}) {
            QVERIFY(help.err.contains(format));
            // The newline makes the format name end its line, so a longer name cannot stand in for
            // a shorter one. Hyphens are unescaped here, unlike in the options.
            QVERIFY2(page.contains(u".B "_qs + format + u'\n'), qPrintable(format));
        }
    }

private:
    // Deleted with all its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestLexomatConvert)
#include "tst_lexomatconvert.moc"

// The lexomat-check program as a user runs it: real files, a FIFO, a device, a symlink,
// another user, its exit status, its text and JSON reports, and --fix
// compared with the editor's own save of the same rows.

#include "CheckFixtures.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "DictionaryLint.h"
#include "DictionaryTidy.h"
#include "DuplicateCheck.h"
#include "EntryList.h"
#include "TestFiles.h"
#include "editing/RecordingCheckHost.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using TestFiles::readAll;
using TestFiles::writeAll;

// Lets the encoding travel through the data table as a QVariant. It has to stand outside every
// namespace and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(DictionaryFile::Encoding)

namespace {

// What one finished program left behind; both streams are read as UTF-8, whatever the encoding of
// the dictionary that was checked.
struct Run
{
    // The value -1 stands for a program that crashed; it differs from 0, 1 and 2, the statuses the
    // tests expect.
    int code = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects its result. The default is the checker the build names in
// LEXOMAT_CHECK; other programs, such as setpriv or groff, are passed in its place.
Run runIn(const QString &dir, const QStringList &args, const QString &program = QStringLiteral(LEXOMAT_CHECK))
{
    QProcess p;
    // Arguments can then be bare file names, and messages quoting them stay the same wherever the
    // temporary folder lies.
    p.setWorkingDirectory(dir);
    p.start(program, args);
    // Up to a minute, so that a program waiting for something that does not come cannot hold up
    // the whole test run.
    p.waitForFinished(60000);
    // The exit code means something only after a normal exit, so a crash is turned into -1 here.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Makes the text report's lines out of a fixture's: "repeat.txt" and "4: повтор строки 3" give
// "repeat.txt:4: повтор строки 3".
QStringList prefixed(const QString &file, const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << file + u':' + line;
    return out;
}

// The newline ending the last line would otherwise give an extra empty string. Dropping empty
// parts also makes no output equal to an empty list, as a file without findings needs; blank lines
// inside the output go unnoticed.
QStringList lines(const QString &text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

/// A file's identity and age: unchanged when nothing was written to it.
QString stamp(const QString &path)
{
    // A file replaced by renaming a new one over it normally gets another inode, and one written
    // in place gets another modification time, so the two together show either way of writing. The
    // time goes down to nanoseconds because a test's runs follow each other within the same
    // second.
    struct stat st{};
    // Not a failure here: the word differs from every real stamp, so a file that vanished shows up
    // in the comparison.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1 %2.%3").arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

// Finds a table row by its name, for the tests that need one particular file.
const CheckFixtures::Fixture &fixture(const char *name)
{
    // Static, so that the table is built once and the reference returned stays good until the
    // program ends.
    static const std::vector<CheckFixtures::Fixture> all = CheckFixtures::all();
    for (const CheckFixtures::Fixture &f : all) {
        // Compares the characters; equal literals from two source files need not share an address.
        if (qstrcmp(f.name, name) == 0)
            return f;
    }
    // A name not in the table is a mistake in the test itself. qFatal does not return, so no value
    // is needed after it.
    qFatal("no fixture %s", name);
}

} // namespace

// All slots share one temporary folder, and what one leaves there the next ones see. Each
// therefore writes its inputs anew before using them, and names meant to be absent, such as
// missing.txt and nothing-here.txt, must not be created by any slot.
class TestLexomatCheck final : public QObject
{
    Q_OBJECT

private:
    // Deleted with everything in it when the test object goes.
    QTemporaryDir m_dir;

    // For the test's own reads and writes, which do not happen in the temporary folder as the
    // program's do; the program itself is mostly given the bare name.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    Run run(const QStringList &args) const { return runIn(m_dir.path(), args); }

    // Writes the fixture's file, replacing one that an earlier slot's --fix may have changed, and
    // returns the bare name, ready to be an argument and to be looked for in messages.
    QString put(const char *name)
    {
        const QString file = QString::fromLatin1(name) + QStringLiteral(".txt");
        // The QVERIFY macro leaves by a plain return, which does not suit a function with a value,
        // so a failed write ends the run.
        if (!writeAll(path(file), fixture(name).bytes))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

private slots:
    // QtTest calls this first and runs no other slot if it fails, so the rest can rely on the
    // folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each fixture: the exact lines, the exit status; then --fix twice, which
    // must write what the library's tidying gives and then change nothing.
    void fixtures_data()
    {
        QTest::addColumn<DictionaryFile::Encoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        // The tag is used again by the test as the file's name.
        for (const CheckFixtures::Fixture &f : CheckFixtures::all())
            QTest::newRow(f.name) << f.encoding << f.bytes << f.expected;
    }
    // Takes one row through checking, tidying into a second file and tidying that one again into a
    // third. The library called directly gives the bytes to compare with, so program and library
    // are held to the same result.
    void fixtures()
    {
        QFETCH(DictionaryFile::Encoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        const QString file = QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".txt");
        QVERIFY(writeAll(path(file), bytes));
        // For Windows-1251 no option is passed, which also tests that it is the default.
        const QStringList utf8 = encoding == DictionaryFile::Encoding::Utf8
                                     ? QStringList{QStringLiteral("--encoding=utf-8")}
                                     : QStringList{};

        const Run check = run(utf8 + QStringList{file});
        QCOMPARE(lines(check.out), prefixed(file, expected));
        QCOMPARE(check.err, QString());
        // A single finding of any kind is enough for status 1.
        QCOMPARE(check.code, expected.isEmpty() ? 0 : 1);

        const auto tidy = DictionaryTidy::tidy(bytes, DictionaryLint::check(bytes, encoding), encoding);
        const QString once = QStringLiteral("once-") + file;
        // With --output the result goes to another name, so the input can be compared with its
        // first bytes at the end.
        const Run fix = run(utf8 + QStringList{QStringLiteral("--fix"), QStringLiteral("--output=") + once, file});
        // Some files are not tidied at all, "lone-line-feed" for one. The program must then say
        // so, exit with 1 and create no output file, not even an empty one.
        if (tidy.refusal != DictionaryTidy::Refusal::None) {
            QCOMPARE(fix.code, 1);
            QVERIFY2(fix.err.startsWith(QStringLiteral("lexomat-check: ") + file + QStringLiteral(": не исправлен: ")),
                     qPrintable(fix.err));
            QVERIFY(!QFile::exists(path(once)));
            return;
        }
        QCOMPARE(readAll(path(once)), tidy.bytes);
        const QString twice = QStringLiteral("twice-") + file;
        // The status must be the same both times: it tells of what is left after tidying, and the
        // second run finds the same things left.
        QCOMPARE(run(utf8 + QStringList{QStringLiteral("--fix"), QStringLiteral("--output=") + twice, once}).code,
                 fix.code);
        // The second pass works on tidied text and must give it back byte for byte.
        QCOMPARE(readAll(path(twice)), readAll(path(once)));
        QCOMPARE(readAll(path(file)), bytes);
    }

    // This fixture has both directions of the case rule, so two differently worded messages are
    // checked. Line numbers and status do not depend on the language.
    void english()
    {
        const QString file = put("case-rule-conflict");
        const Run r = run({QStringLiteral("--lang=en"), file});
        QCOMPARE(lines(r.out),
                 prefixed(file, {QStringLiteral("4: the same pronunciation as on line 3, but here letter case is "
                                                "ignored (' /i') and there it matters"),
                                 QStringLiteral("6: the same pronunciation as on line 5, but here letter case matters "
                                                "and there it is ignored (' /i')")}));
        QCOMPARE(r.code, 1);
    }

    // A file that cannot be read decides the status, and the others are
    // still checked.
    void severalFiles()
    {
        const QString clean = put("clean");
        const QString repeat = put("repeat");
        // The missing file stands in the middle, so the findings of the last one prove that the
        // run went on after the error.
        const Run r = run({clean, QStringLiteral("missing.txt"), repeat});
        QCOMPARE(lines(r.out), prefixed(repeat, fixture("repeat").expected));
        QCOMPARE(r.err, QStringLiteral("lexomat-check: «missing.txt» не существует\n"));
        // An unreadable file gives 2, which outweighs the 1 for the findings in the repeat file.
        QCOMPARE(r.code, 2);
        QCOMPARE(run({clean, repeat}).code, 1);
        // Naming a file twice is no error, and files without findings give 0 however many there
        // are.
        QCOMPARE(run({clean, clean}).code, 0);
    }

    // The reasons quote each name as it was given on the command line. /dev/zero has no end, so it
    // must be refused before its content is read.
    void unreadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("nothing-here.txt") << QStringLiteral("«nothing-here.txt» не существует");
        QTest::newRow("directory") << QStringLiteral("a-folder") << QStringLiteral("«a-folder» — папка, а не файл");
        QTest::newRow("device") << QStringLiteral("/dev/zero") << QStringLiteral("«/dev/zero» — устройство, а не обычный файл");
    }
    void unreadable()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Runs for every row; from the second on the folder exists and mkdir returns false, which
        // does not matter here.
        QDir(m_dir.path()).mkdir(QStringLiteral("a-folder"));
        const Run r = run({name});
        QCOMPARE(r.err, QStringLiteral("lexomat-check: ") + reason + u'\n');
        QCOMPARE(r.out, QString());
        QCOMPARE(r.code, 2);
    }

    // Another user, who may not read the owner's file, nor replace it.
    void otherUser()
    {
        // Only root may switch to another user, and root itself is not held back by permission
        // bits, so the test needs both: root to start it and someone else to run the program.
        if (::geteuid() != 0)
            QSKIP("needs root to run as another user");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        // A folder apart from m_dir, because its permissions are opened to others below;
        // QTemporaryDir makes folders that only their owner can enter.
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        // Others may enter and list the folder but not create files in it, so neither writing into
        // the dictionary nor putting a new file in its place can succeed.
        QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther));
        const QString secret = shared.filePath(QStringLiteral("secret.txt"));
        const QString open = shared.filePath(QStringLiteral("open.txt"));
        QVERIFY(writeAll(secret, fixture("repeat").bytes));
        QVERIFY(writeAll(open, fixture("repeat").bytes));
        QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // 65534 is by custom the user nobody. The supplementary groups are cleared as well, since
        // they would otherwise be inherited from root and could still grant access.
        const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), QStringLiteral(LEXOMAT_CHECK)};
        // A trial run: if the build folder is closed to other users the program cannot even start,
        // and the failures below would say nothing about dictionaries.
        if (runIn(shared.path(), asNobody + QStringList{QStringLiteral("--version")}, setpriv).code != 0)
            QSKIP("the program cannot be run by another user from where it was built");

        const Run read = runIn(shared.path(), asNobody + QStringList{QStringLiteral("secret.txt")}, setpriv);
        QCOMPARE(read.err, QStringLiteral("lexomat-check: нет прав на доступ к «secret.txt»\n"));
        QCOMPARE(read.code, 2);

        // This file can be read and has repeats to remove, so the run gets as far as writing and
        // fails only there.
        const Run fix = runIn(shared.path(), asNobody + QStringList{QStringLiteral("--fix"), QStringLiteral("open.txt")},
                              setpriv);
        // Only the beginning is compared; which name the message quotes is left open.
        QVERIFY2(fix.err.startsWith(QStringLiteral("lexomat-check: нет прав на доступ к «")), qPrintable(fix.err));
        QCOMPARE(fix.code, 2);
        // The failed write must leave the whole old content, not a shortened file.
        QCOMPARE(readAll(open), fixture("repeat").bytes);
    }

    // A FIFO is refused as the editor refuses it, at once, with no writer
    // needed to let the read end.
    void fifo()
    {
        const QString fifo = path(QStringLiteral("pipe.txt"));
        // Nothing opens this pipe for writing. A plain open for reading would wait for a writer,
        // and the run would last until the time limit of runIn.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Both ways are tried, since --fix could otherwise read the pipe or put a regular file in
        // its place.
        for (const QStringList &args : {QStringList{QStringLiteral("pipe.txt")},
                                        QStringList{QStringLiteral("--fix"), QStringLiteral("pipe.txt")}}) {
            const Run r = run(args);
            QCOMPARE(r.err, QStringLiteral("lexomat-check: «pipe.txt» — канал (FIFO), а не обычный файл\n"));
            QCOMPARE(r.code, 2);
        }
        struct stat st{};
        // The entry in the folder must still be the pipe itself after the --fix run.
        QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }

    // --output onto something other than a regular file is refused.
    void fixOutputNotAFile()
    {
        // A file with repeats, so that there is a tidied result to write.
        const QString file = put("repeat");
        QDir(m_dir.path()).mkdir(QStringLiteral("out-folder"));
        const Run r = run({QStringLiteral("--fix"), QStringLiteral("--output=out-folder"), file});
        QCOMPARE(r.code, 2);
        // Just the name is looked for, as the wording of the reason is not what this test is
        // about.
        QVERIFY2(r.err.contains(QStringLiteral("out-folder")), qPrintable(r.err));
        QVERIFY(QFileInfo(path(QStringLiteral("out-folder"))).isDir());
    }

    // The option silences the findings and the notice of a written file; the exit status alone
    // then carries the result.
    void quiet()
    {
        const QString repeat = put("repeat");
        const Run found = run({QStringLiteral("--quiet"), repeat});
        // Joining the two streams checks in one comparison that both are empty.
        QCOMPARE(found.out + found.err, QString());
        QCOMPARE(found.code, 1);
        // Also covers the short options, and -o with its value as a separate argument.
        const Run fixed = run({QStringLiteral("-q"), QStringLiteral("--fix"), QStringLiteral("-o"),
                               QStringLiteral("quiet-fixed.txt"), repeat});
        QCOMPARE(fixed.out + fixed.err, QString());
        // The input had findings, but the status speaks of the file as written, where no repeat is
        // left.
        QCOMPARE(fixed.code, 0);
        // Errors are not findings: they are still told.
        for (const QString &format : {QStringLiteral("--format=text"), QStringLiteral("--format=json")}) {
            // With -q the JSON format prints no document, so the error goes to the error stream as
            // in the text format; without -q it stands inside the document.
            const Run missing = run({QStringLiteral("-q"), format, QStringLiteral("missing.txt")});
            QCOMPARE(missing.out, QString());
            QCOMPARE(missing.err, QStringLiteral("lexomat-check: «missing.txt» не существует\n"));
            QCOMPARE(missing.code, 2);
        }
    }

    void json()
    {
        const QString repeat = put("repeat");
        // One file with findings and one that is missing, to get both shapes of a file's object in
        // one document.
        const Run r = run({QStringLiteral("--format=json"), QStringLiteral("--lang=en"), repeat,
                           QStringLiteral("missing.txt")});
        // The missing file is reported inside the document, so the error stream stays empty; the
        // status is 2 all the same.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 2);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray files = doc.object().value(QStringLiteral("files")).toArray();
        QCOMPARE(files.size(), 2);
        const QJsonArray problems = files[0].toObject().value(QStringLiteral("problems")).toArray();
        QCOMPARE(files[0].toObject().value(QStringLiteral("file")).toString(), repeat);
        QCOMPARE(problems.size(), 2);
        QCOMPARE(problems[1].toObject(), (QJsonObject{{QStringLiteral("line"), 6},
                                                      {QStringLiteral("kind"), QStringLiteral("repeat")},
                                                      {QStringLiteral("message"), QStringLiteral("repeats line 3")},
                                                      {QStringLiteral("relatedLine"), 3}}));
        // A file that could not be read has "error" and no "problems" at all, which sets it apart
        // from one without findings.
        QCOMPARE(files[1].toObject(), (QJsonObject{{QStringLiteral("file"), QStringLiteral("missing.txt")},
                                                   {QStringLiteral("error"), QStringLiteral("«missing.txt» не существует")}}));

        const Run fix = run({QStringLiteral("--format=json"), QStringLiteral("--fix"),
                             QStringLiteral("--output=json-fixed.txt"), repeat});
        QCOMPARE(fix.code, 0);
        const QJsonObject fixed = QJsonDocument::fromJson(fix.out.toUtf8())
                                      .object()
                                      .value(QStringLiteral("files"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
        // After --fix "file" names the output and "fixedFrom" the input. The fixture has three
        // rows of «дом», two of which go; header and footer are kept and do not count as removed
        // lines. "problems" is present though empty.
        QCOMPARE(fixed, (QJsonObject{{QStringLiteral("file"), QStringLiteral("json-fixed.txt")},
                                     {QStringLiteral("fixedFrom"), repeat},
                                     {QStringLiteral("written"), true},
                                     {QStringLiteral("removedRepeats"), 2},
                                     {QStringLiteral("removedLines"), 0},
                                     {QStringLiteral("problems"), QJsonArray()}}));
    }

    // The texts lack the program's name and the final newline, which the test adds. No slot
    // creates a.txt, so an attempt to open it would add a second message and fail the row.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("no file") << QStringList{}
                                 << QStringLiteral("не указан ни один файл; справка: lexomat-check --help");
        // The language option applies to the complaint about the very command line it stands in.
        QTest::newRow("no file, English") << QStringList{QStringLiteral("--lang=en")}
                                          << QStringLiteral("no file given; for help: lexomat-check --help");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus"), QStringLiteral("a.txt")}
                                        << QStringLiteral("неизвестный параметр «--bogus»; справка: lexomat-check --help");
        QTest::newRow("unknown short option") << QStringList{QStringLiteral("-x"), QStringLiteral("a.txt")}
                                              << QStringLiteral("неизвестный параметр «-x»; справка: lexomat-check --help");
        QTest::newRow("language") << QStringList{QStringLiteral("--lang=de"), QStringLiteral("a.txt")}
                                  << QStringLiteral("у параметра --lang нет значения «de»");
        QTest::newRow("format") << QStringList{QStringLiteral("--format=xml"), QStringLiteral("a.txt")}
                                << QStringLiteral("у параметра --format нет значения «xml»");
        QTest::newRow("encoding") << QStringList{QStringLiteral("--encoding=koi8-r"), QStringLiteral("a.txt")}
                                  << QStringLiteral("у параметра --encoding нет значения «koi8-r»");
        // --output is refused in two cases with the same text: without --fix, where nothing would
        // be written, and with two inputs, which cannot share one output.
        QTest::newRow("output without fix") << QStringList{QStringLiteral("--output=b.txt"), QStringLiteral("a.txt")}
                                            << QStringLiteral("--output пишет исправленный словарь и нужен с --fix и "
                                                              "одним файлом");
        QTest::newRow("output for two files")
            << QStringList{QStringLiteral("--fix"), QStringLiteral("--output=b.txt"), QStringLiteral("a.txt"),
                           QStringLiteral("c.txt")}
            << QStringLiteral("--output пишет исправленный словарь и нужен с --fix и одним файлом");
    }
    void usage()
    {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QFETCH(QString, err);
        QCOMPARE(r.err, QStringLiteral("lexomat-check: ") + err + u'\n');
        QCOMPARE(r.out, QString());
        // The same status as for an unreadable file; 1 is kept for findings.
        QCOMPARE(r.code, 2);
    }
    void helpAndVersion()
    {
        const Run help = run({QStringLiteral("--help")});
        QVERIFY(help.out.startsWith(QStringLiteral("Использование: lexomat-check [ПАРАМЕТРЫ] ФАЙЛ...\n")));
        QCOMPARE(help.code, 0);
        // -h comes before --lang here, so the whole command line has to be read before the help is
        // printed.
        QVERIFY(run({QStringLiteral("-h"), QStringLiteral("--lang=en")})
                    .out.startsWith(QStringLiteral("Usage: lexomat-check [OPTIONS] FILE...\n")));
        const Run version = run({QStringLiteral("--version")});
        // The macro is joined to its neighbours as a literal, so the build must define it as a
        // quoted string.
        QCOMPARE(version.out, QStringLiteral("lexomat-check " LEXOMAT_VERSION "\n"));
        QCOMPARE(version.code, 0);
    }

    // In place: written once, then left alone, not even rewritten.
    void fixInPlace()
    {
        const QString file = put("repeat");
        // Removes two of the three rows of «дом», after which nothing is found. The standard
        // output, kept for findings, is therefore empty, and the notice of writing goes to the
        // error stream.
        const Run first = run({QStringLiteral("--fix"), file});
        QCOMPARE(first.out, QString());
        QCOMPARE(first.err, QStringLiteral("lexomat-check: repeat.txt: записан; удалено повторов: 2, пропускаемых строк: 0\n"));
        QCOMPARE(first.code, 0);
        QCOMPARE(readAll(path(file)), CheckFixtures::saved({QStringLiteral("дом :\t<до<м>"), QStringLiteral("кот :\t<ко<т>")}));

        // Taken after the first run, so it describes the file as the program wrote it.
        const QString before = stamp(path(file));
        QTest::qWait(20); // a rewrite would show in the time
        const Run second = run({QStringLiteral("--fix"), file});
        // No notice this time: it is given only when something was written.
        QCOMPARE(second.out + second.err, QString());
        QCOMPARE(second.code, 0);
        QCOMPARE(stamp(path(file)), before);
    }

    // The findings after --fix point at the lines of the file as written.
    void fixReportsWhatIsLeft()
    {
        const QString file = QStringLiteral("left.txt");
        QVERIFY(writeAll(path(file), CheckFixtures::saved({QStringLiteral("замок :\t<замо<к>"), QStringLiteral("дом :\t<до<м>"),
                                                           QStringLiteral("замок :\t<за<мок>"),
                                                           QStringLiteral("дом :\t<до<м>")})));
        const Run r = run({QStringLiteral("--fix"), file});
        QCOMPARE(lines(r.out), QStringList{QStringLiteral("left.txt:5: другое произношение того же слова, что в строке 4")});
        // A conflict is for a person to settle: both readings stay, and so does status 1.
        QCOMPARE(r.code, 1);
    }

    // The refusal when the file would be changed in place. The findings are still printed, with
    // the numbers of the untouched input, and the stamp shows that the file was not even rewritten
    // with the same bytes.
    void fixRefusesLoneLineFeed()
    {
        const QString file = put("lone-line-feed");
        const QString before = stamp(path(file));
        const Run r = run({QStringLiteral("--fix"), file});
        QCOMPARE(lines(r.out), prefixed(file, fixture("lone-line-feed").expected));
        QVERIFY2(r.err.startsWith(QStringLiteral("lexomat-check: lone-line-feed.txt: не исправлен: в нём есть переводы "
                                                 "строки LF без CR")),
                 qPrintable(r.err));
        QCOMPARE(r.code, 1);
        QCOMPARE(stamp(path(file)), before);
    }

    // Through a symlink the file it points to is replaced; its mode stays.
    void fixThroughSymlinkKeepsMode()
    {
        const QString target = put("repeat");
        // Mode 0640, unlike the 0600 or 0644 that a new file commonly gets, so a replacement that
        // did not copy the mode would be noticed.
        QVERIFY(QFile::setPermissions(path(target), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(path(target), path(QStringLiteral("link.txt"))));
        QCOMPARE(run({QStringLiteral("--fix"), QStringLiteral("link.txt")}).code, 0);
        // Renaming a new file over the link's own name would have turned the link into a regular
        // file and left the target as it was.
        QVERIFY(QFileInfo(path(QStringLiteral("link.txt"))).isSymLink());
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(path(target)).constData(), &st), 0);
        // The mask drops the file type and keeps the permission bits together with set-user-ID,
        // set-group-ID and sticky.
        QCOMPARE(st.st_mode & 07777, 0640u);
        QCOMPARE(readAll(path(target)), CheckFixtures::saved({QStringLiteral("дом :\t<до<м>"), QStringLiteral("кот :\t<ко<т>")}));
    }

    // The same rows through the editor's way: loaded, the duplicate check
    // run (it goes through in one click where no word has two readings),
    // saved. --fix must write those bytes, and leave the editor's file alone.
    void fixEqualsEditorSave()
    {
        // Random short words meet now and then with another reading; each
        // such reading gets a word of its own, so that repeats stay repeats.
        std::vector<Entry> rows = DictionaryFile::parse(DictGen::generate({3000, 21, 10, 0})).entries();
        // For each word its pronunciations, each with a number in order of appearance, counted
        // from 0.
        std::map<QString, std::map<QString, int>> readings;
        std::set<std::pair<QString, QString>> distinct;
        for (Entry &e : rows) {
            auto &of = readings[e.word];
            // The size is taken before the insertion, and emplace leaves an existing number alone.
            // Readings A, B, A, B of one word get 0, 1, 0, 1: rows with 0 keep the word, the
            // others become "word-1". Equal pairs so stay equal, and no generated word keeps two
            // readings under its old spelling.
            if (const int n = of.emplace(e.pron, int(of.size())).first->second)
                e.word += QStringLiteral("-%1").arg(n);
            // Uses the word as just renamed, so the set holds the pairs that will be in the file.
            distinct.emplace(e.word, e.pron);
        }
        const qsizetype repeats = qsizetype(rows.size() - distinct.size());
        // Guards the test itself: with few or no repeats the comparison below would prove little.
        QVERIFY(repeats > 200);
        // Keeps the rows in their generated order, so that sorting is left to the two ways being
        // compared.
        const Result<QByteArray> unsorted = DictionaryFile::serialize(rows);
        QVERIFY(unsorted);
        const QString file = QStringLiteral("editor-input.txt");
        QVERIFY(writeAll(path(file), *unsorted));

        EntryList list;
        // A failed load gives -1, which equals no row count and so fails the comparison.
        QCOMPARE(DictionaryFile::load(path(file), list).valueOr(-1), qsizetype(rows.size()));
        RecordingCheckHost host;
        DuplicateCheck check(list, host);
        // One call is enough only because each word was given a single reading above; a word with
        // two would stop the check.
        check.Command5Click();
        // Exactly one report, with the number counted independently from the pairs.
        QCOMPARE(host.reports, QStringList{QStringLiteral("removed %1").arg(repeats)});
        const QString editor = path(QStringLiteral("editor-saved.txt"));
        QVERIFY(DictionaryFile::save(list.rows(), editor));

        const Run fix = run({QStringLiteral("--fix"), QStringLiteral("--output=tool-saved.txt"), file});
        // The tool must count as many repeats as the editor's check removed.
        QCOMPARE(fix.err, QStringLiteral("lexomat-check: tool-saved.txt: записан; удалено повторов: %1, "
                                         "пропускаемых строк: 0\n")
                              .arg(repeats));
        // Compares the complete files, so header, order, line ends and footer all have to agree.
        QCOMPARE(readAll(path(QStringLiteral("tool-saved.txt"))), readAll(editor));

        const QString before = stamp(editor);
        QTest::qWait(20);
        // Without --output this would write in place, but the editor's file is already tidy and
        // has to be left as it is. The status is compared with the earlier one, since the content,
        // and so anything still found in it, is the same.
        QCOMPARE(run({QStringLiteral("--fix"), editor}).code, fix.code);
        QCOMPARE(stamp(editor), before);
    }

    // Where words have several readings the editor's check stops at each
    // until the user settles it; the save of the rows with their repeats
    // taken out is what --fix writes, the conflicts left in.
    void fixWithConflictsEqualsEditorSave()
    {
        const QString file = QStringLiteral("conflicts-input.txt");
        const Result<QByteArray> unsorted =
            DictionaryFile::serialize(DictionaryFile::parse(DictGen::generate({3000, 22, 10, 5})));
        QVERIFY(unsorted);
        QVERIFY(writeAll(path(file), *unsorted));

        EntryList list;
        // Covers a failed load, which gives -1, and an empty list, with which the test would prove
        // nothing.
        QVERIFY(DictionaryFile::load(path(file), list).valueOr(-1) > 0);
        std::set<std::pair<QString, QString>> seen;
        std::vector<int> repeats;
        // Positions in the list count from 1. A pair already in the set is a later copy, so the
        // first of each stays, as it does in tidying.
        for (int pos = 1; pos <= list.Count(); ++pos) {
            if (!seen.emplace(list.Word(pos), list.Pron(pos)).second)
                repeats.push_back(pos);
        }
        // All at once, because taking them out one by one would shift the positions collected for
        // the rest.
        list.removeMany(repeats);
        const QString editor = path(QStringLiteral("conflicts-editor.txt"));
        QVERIFY(DictionaryFile::save(list.rows(), editor));

        const Run fix = run({QStringLiteral("--fix"), QStringLiteral("--output=conflicts-tool.txt"), file});
        // The differing readings are still in the file, so unlike in the test above the status is
        // known to be 1.
        QCOMPARE(fix.code, 1);
        QVERIFY(fix.out.contains(QStringLiteral(": другое произношение того же слова, что в строке ")));
        QCOMPARE(readAll(path(QStringLiteral("conflicts-tool.txt"))), readAll(editor));
    }

    // The pages render without a warning, name themselves for whatis, and
    // tell every option the program has.
    void manPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("heading");
        // The least number of options to be met in the program's help, so that a help text that is
        // empty or written differently cannot pass by offering nothing to look up.
        QTest::addColumn<int>("minOptions");
        const QString checker = QStringLiteral(LEXOMAT_CHECK);
        const QString say = QStringLiteral(LEXOMAT_SAY);
        const QString editor = QStringLiteral(LEXOMAT_EDITOR);
        QTest::newRow("lexomat-check") << QStringLiteral(MAN_DIR "/lexomat-check.1") << checker << "NAME" << 8;
        QTest::newRow("lexomat-say") << QStringLiteral(MAN_DIR "/lexomat-say.1") << say << "NAME" << 2;
        QTest::newRow("lexomat") << QStringLiteral(MAN_DIR "/lexomat.1") << editor << "NAME" << 2;
        // The translated pages go with the same programs; only the path and the heading of the
        // first section differ. QtTest turns these plain literals into QString for the column.
        QTest::newRow("ru lexomat-check") << QStringLiteral(MAN_DIR "/ru/lexomat-check.1") << checker << "ИМЯ" << 8;
        QTest::newRow("ru lexomat-say") << QStringLiteral(MAN_DIR "/ru/lexomat-say.1") << say << "ИМЯ" << 2;
        QTest::newRow("ru lexomat") << QStringLiteral(MAN_DIR "/ru/lexomat.1") << editor << "ИМЯ" << 2;
        const QString convert = QStringLiteral(LEXOMAT_CONVERT);
        QTest::newRow("lexomat-convert") << QStringLiteral(MAN_DIR "/lexomat-convert.1") << convert << "NAME" << 5;
        QTest::newRow("ru lexomat-convert") << QStringLiteral(MAN_DIR "/ru/lexomat-convert.1") << convert << "ИМЯ" << 5;
    }
    void manPages()
    {
        QFETCH(QString, page);
        QFETCH(QString, program);
        QFETCH(QString, heading);
        QFETCH(int, minOptions);
        const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
        const QString lexgrog = QStandardPaths::findExecutable(QStringLiteral("lexgrog"));
        const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
        if (groff.isEmpty() || lexgrog.isEmpty() || man.isEmpty())
            QSKIP("groff-base and man-db are not installed");

        // -k reads the page's UTF-8 as man does.
        const Run lint = runIn(m_dir.path(), {QStringLiteral("-k"), QStringLiteral("-man"), QStringLiteral("-Tutf8"),
                                              QStringLiteral("-wall"), QStringLiteral("-z"), page},
                               groff);
        // The groff run prints all its warnings and, because of -z, no page, so any text here is a
        // complaint about the page.
        QCOMPARE(lint.err, QString());
        QCOMPARE(lint.code, 0);
        // Cuts off only the section number: "lexomat-check.1" gives "lexomat-check".
        const QString name = QFileInfo(page).completeBaseName();
        // lexgrog reads the page's name line the way the whatis index does and prints the result
        // in quotes; a heading or dash it cannot parse would leave the page out of that index.
        const Run whatis = runIn(m_dir.path(), {page}, lexgrog);
        QVERIFY2(whatis.out.contains(QStringLiteral("\"") + name + QStringLiteral(" - ")), qPrintable(whatis.out));
        QCOMPARE(whatis.code, 0);
        // -l takes a path instead of searching for a page by name, and cat as the pager keeps man
        // from waiting for a key.
        const Run shown = runIn(m_dir.path(), {QStringLiteral("-P"), QStringLiteral("cat"), QStringLiteral("-l"), page}, man);
        QCOMPARE(shown.code, 0);
        QVERIFY(shown.out.contains(heading));

        // The source is searched, not the rendered text, so line breaks and hyphenation cannot
        // split an option's name.
        const QString source = QString::fromUtf8(readAll(page));
        const QRegularExpression option(QStringLiteral("--([a-z]+)"));
        int options = 0;
        // Goes through the help the program prints itself, so an option added there without a word
        // in the page fails. In the source the hyphens are escaped: "--quiet" is looked for as
        // "\-\-quiet".
        for (const auto &m : option.globalMatch(runIn(m_dir.path(), {QStringLiteral("--help")}, program).out)) {
            // Counts every mention, so an option the help names twice counts as two.
            ++options;
            QVERIFY2(source.contains(QStringLiteral("\\-\\-") + m.captured(1)), qPrintable(m.captured(0)));
        }
        QVERIFY(options >= minOptions);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLexomatCheck)
#include "tst_lexomatcheck.moc"

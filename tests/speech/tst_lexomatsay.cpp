/*
 * Runs the lexomat-say program as a child process and checks its exit code, standard output and
 * standard error. One test writes an exceptions file, feeds lines on standard input and splits
 * each answer at its tab into phonemes and a sample count, with primaryVowel turning the phonemes
 * into a stress position. A data table drives the calls that answer without reading input, and the
 * last test names an exceptions file that was never created.
 */
#include "DictionaryFile.h"
#include "StressRebuilder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestLexomatSay : public QObject
{
    Q_OBJECT

private slots:
    void linesInLinesOut();
    void usage_data();
    void usage();
    void missingExceptionsFile();
};

namespace {

// The result counts vowels only, from 0, because consonants are dropped before the stress is
// looked up: 1 means the second vowel.
int primaryVowel(const QString &phonemes)
{
    QStringList vowels;
    // Spaces become bars first, so a phrase is split as one string and its vowels are numbered
    // across word borders.
    for (const QString &name : StressRebuilder::splitPhonemes(QString(phonemes).replace(u' ', u'|'))) {
        if (StressRebuilder::isVowelPhoneme(name))
            vowels.append(name);
    }
    return StressRebuilder::primaryStressIndex(vowels);
}

} // namespace

void TestLexomatSay::linesInLinesOut()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString exceptions = dir.filePath(QStringLiteral("exc_rus.txt"));
    const Result<QByteArray> bytes = DictionaryFile::serialize({{QStringLiteral("мука"), QStringLiteral("<мука<> /i")}});
    // The result is dereferenced below, so a failed serialization has to end the test here.
    QVERIFY(bytes);
    QFile file(exceptions);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(*bytes);
    // Closing flushes the bytes to disk before the child process opens the file.
    file.close();

    QProcess say;
    say.start(QStringLiteral(LEXOMAT_SAY), {exceptions});
    QVERIFY(say.waitForStarted());
    // Four lines go in: the doubled newline at the end makes the fourth one empty.
    say.write(QStringLiteral("мука\n<мука>\nза<мок\n\n").toUtf8());
    // End of input is what lets the program finish, so that its exit code can be read.
    say.closeWriteChannel();
    QVERIFY(say.waitForFinished(120000));
    QCOMPARE(say.exitCode(), 0);

    // Skipping empty parts drops only the piece after the final newline; the answer to the empty
    // line still holds a tab and is counted.
    const QStringList lines = QString::fromUtf8(say.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QList<QStringList> fields;
    for (const QString &line : lines) {
        fields.append(line.split(u'\t'));
        QCOMPARE(fields.back().size(), 2);
    }
    // Through the file, мука is stressed on its last vowel; without it, on the first.
    QCOMPARE(primaryVowel(fields[0][0]), 1);
    QCOMPARE(primaryVowel(fields[1][0]), 0);
    // The mark in за<мок follows the stressed vowel, the first of two, hence 0.
    QCOMPARE(primaryVowel(fields[2][0]), 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(fields[i][1].toLongLong() > 2000);
    // An empty line is spoken too: no phonemes and next to no samples.
    QVERIFY(fields[3][0].isEmpty() || fields[3][1].toLongLong() < fields[0][1].toLongLong());
}

void TestLexomatSay::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("no file") << QStringList{} << 2 << "" << "Использование: lexomat-say";
    QTest::newRow("two files") << QStringList{"a", "b"} << 2 << "" << "Справка: lexomat-say --help";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "Использование: lexomat-say";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Произносит каждую строку" << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Использование: lexomat-say" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "lexomat-say " LEXOMAT_VERSION "\n" << "";
}

void TestLexomatSay::usage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Standard input stays open: an answer that does not read it ends all the same.
    QProcess say;
    say.start(QStringLiteral(LEXOMAT_SAY), args);
    QVERIFY(say.waitForFinished(60000));
    // QTEST reads the expected value from the exitCode column itself, so that column is not
    // fetched above.
    QTEST(say.exitCode(), "exitCode");
    const QString printed = QString::fromUtf8(say.readAllStandardOutput());
    const QString complained = QString::fromUtf8(say.readAllStandardError());
    // Every string contains the empty one, so an empty column checks nothing by itself; the second
    // half requires the other stream to be silent.
    QVERIFY2(printed.contains(out) && (out.isEmpty() || complained.isEmpty()), qPrintable(printed));
    QVERIFY2(complained.contains(err) && (err.isEmpty() || printed.isEmpty()), qPrintable(complained));
}

// A missing exceptions file is no error, but it is said: the lines are
// spoken without exceptions.
void TestLexomatSay::missingExceptionsFile()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("нет.txt"));
    QProcess say;
    say.start(QStringLiteral(LEXOMAT_SAY), {missing});
    QVERIFY(say.waitForStarted());
    say.write("кот\n");
    say.closeWriteChannel();
    QVERIFY(say.waitForFinished(120000));
    QCOMPARE(say.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(say.readAllStandardOutput()).count(u'\n'), 1);
    const QString err = QString::fromUtf8(say.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("файла исключений «%1» нет").arg(missing)), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestLexomatSay)
#include "tst_lexomatsay.moc"

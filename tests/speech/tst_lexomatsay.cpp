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
    void usage();
};

namespace {

int primaryVowel(const QString &phonemes)
{
    QStringList vowels;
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
    DictionaryFile::Error error;
    const auto bytes = DictionaryFile::serialize({{QStringLiteral("мука"), QStringLiteral("<мука<> /i")}}, &error);
    QVERIFY(bytes);
    QFile file(exceptions);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(*bytes);
    file.close();

    QProcess say;
    say.start(QStringLiteral(LEXOMAT_SAY), {exceptions});
    QVERIFY(say.waitForStarted());
    say.write(QStringLiteral("мука\n<мука>\nза<мок\n\n").toUtf8());
    say.closeWriteChannel();
    QVERIFY(say.waitForFinished(120000));
    QCOMPARE(say.exitCode(), 0);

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
    QCOMPARE(primaryVowel(fields[2][0]), 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(fields[i][1].toLongLong() > 2000);
    // An empty line is spoken too: no phonemes and next to no samples.
    QVERIFY(fields[3][0].isEmpty() || fields[3][1].toLongLong() < fields[0][1].toLongLong());
}

void TestLexomatSay::usage()
{
    QProcess say;
    say.start(QStringLiteral(LEXOMAT_SAY), QStringList{});
    QVERIFY(say.waitForFinished(60000));
    QCOMPARE(say.exitCode(), 2);
    QVERIFY(say.readAllStandardError().contains("usage"));
}

QTEST_GUILESS_MAIN(TestLexomatSay)
#include "tst_lexomatsay.moc"

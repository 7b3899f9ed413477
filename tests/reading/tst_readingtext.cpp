/*
 * Feeds fixed byte strings, texts and paths through the steps that make reading text: reading a
 * file, classifying its bytes, decoding them with line ends and control characters normalised,
 * breaking overlong lines, and cutting the text into pieces. A slot ending in _data fills the
 * table for the slot of the same name, which Qt Test then runs once per row. The two slots without
 * a table build their own input, one in memory and one in a temporary folder.
 */
#include "ReadingText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(ReadingText::Content)

class TestReadingText : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void decode_data();
    void decode();
    void longLinesAreBrokenAtSentenceEnds();
    void pieceEnd_data();
    void pieceEnd();
    void readRefusesWhatIsNoFile();
};

void TestReadingText::classify_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ReadingText::Content>("content");
    QTest::newRow("empty") << QByteArray() << ReadingText::Content::Text;
    QTest::newRow("ascii") << QByteArray("Hello.\r\n") << ReadingText::Content::Text;
    QTest::newRow("utf-8") << QString("Мама мыла раму.").toUtf8() << ReadingText::Content::Utf8;
    // 0xCC opens a two-byte UTF-8 sequence, but 0xE0 cannot continue one, so these bytes are not
    // valid UTF-8 and count as Text.
    QTest::newRow("windows-1251") << QByteArray("\xcc\xe0\xec\xe0")
                                  << ReadingText::Content::Text;
    // The explicit length 5 keeps what follows the NUL; without it QByteArray would stop at "ab".
    QTest::newRow("NUL") << QByteArray("ab\0cd", 5) << ReadingText::Content::Binary;
}

void TestReadingText::classify()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ReadingText::Content, content);
    QCOMPARE(ReadingText::classify(bytes), content);
}

void TestReadingText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("text");
    QTest::newRow("windows-1251") << QByteArray("\xcc\xe0\xec\xe0 \xb8\xeb\xea\xe0") << false << "Мама ёлка";
    // The three BOM bytes leave no character behind.
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + QString("ёж").toUtf8() << true << "ёж";
    // The pair \r\n makes one line break, not two.
    QTest::newRow("line ends") << QByteArray("a\r\nb\rc\nd") << false << "a\nb\nc\nd";
    // The literal is split because a hex escape takes all hex digits after it and would swallow
    // the b. The tab survives, while 0x01 and 0x7F become one space each.
    QTest::newRow("control characters") << QByteArray("a\x01" "b\tc\x7f") << true << "a b\tc ";
    QTest::newRow("malformed utf-8") << QByteArray("a\xff") << true << QString("a") + QChar(0xfffd);
}

void TestReadingText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QString, text);
    QCOMPARE(ReadingText::decode(bytes, utf8 ? DictionaryFile::Encoding::Utf8 : DictionaryFile::Encoding::Cp1251), text);
}

void TestReadingText::longLinesAreBrokenAtSentenceEnds()
{
    // A megabyte in one line, as a web page pasted into a file gives it.
    const QString line = QString(QStringLiteral("Кот спит на окне, и солнце светит ярко. ")).repeated(15000)
                         + QString(QStringLiteral("слово ")).repeated(1000);
    // 606,000 characters: 15,000 sentences of 40, then 6,000 characters where only spaces offer a
    // place to break.
    const QString text = ReadingText::decode(line.toUtf8(), DictionaryFile::Encoding::Utf8);
    // Equal length means a break takes the place of a character and is not inserted beside one.
    QCOMPARE(text.size(), line.size());
    const QStringList lines = text.split(u'\n');
    QVERIFY(lines.size() > line.size() / ReadingText::longLine);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].size() <= ReadingText::longLine, qPrintable(QString::number(i)));
        // Broken after a full stop while there are any; in the words after them, at a space.
        if (i + 1 < lines.size() && lines[i].contains(u'.') && !lines[i + 1].startsWith(QStringLiteral("слово")))
            QVERIFY2(lines[i].endsWith(u'.'), qPrintable(lines[i].right(20)));
    }
    // Nothing else changed: every line break stands where a space stood.
    QString back = text;
    back.replace(u'\n', u' ');
    QCOMPARE(back, line);
    // Short lines and their own breaks stay as they are.
    QCOMPARE(ReadingText::decode("a b.\nc", DictionaryFile::Encoding::Utf8), QStringLiteral("a b.\nc"));
}

// The end column is an offset into the whole text, not the length of the piece.
void TestReadingText::pieceEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("end");
    // All that is left fits, so the line break at 2 is ignored and the end is 5.
    QTest::newRow("less left than the size") << "ab\ncd" << 0 << 10 << 5;
    QTest::newRow("as much left as the size") << "abcd" << 1 << 3 << 4;
    // The first 7 characters reach the e at 6; the last break among them is at 5, so the piece
    // ends after it, at 6.
    QTest::newRow("after the last line break") << "ab\ncd\nef" << 0 << 7 << 6;
    QTest::newRow("a line break as its last character") << "abc\nde" << 0 << 4 << 4;
    QTest::newRow("a line break before it is not its own") << "ab\ncdefgh" << 3 << 3 << 6;
    QTest::newRow("no line break: at the size") << "abcdef" << 0 << 3 << 3;
    // The emoji takes units 1 and 2, so a cut at 2 would split it and moves back to 1.
    QTest::newRow("not inside a surrogate pair") << "a\U0001F600b" << 0 << 2 << 1;
    // Moving back would give an empty piece and a reader that never advances, so the end goes
    // forward past the pair, beyond the size asked for.
    QTest::newRow("a pair as the whole piece") << "\U0001F600b" << 0 << 1 << 2;
}

void TestReadingText::pieceEnd()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, size);
    QFETCH(int, end);
    QCOMPARE(ReadingText::pieceEnd(text, from, size), end);
}

void TestReadingText::readRefusesWhatIsNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A FIFO with no writer is refused at once rather than waited on.
    const Result<QByteArray> fromFifo = ReadingText::read(fifo);
    QVERIFY(!fromFifo);
    QVERIFY(fromFifo.problem().text().contains(fifo));
    QVERIFY(!ReadingText::read(dir.path()));
    QVERIFY(!ReadingText::read(dir.filePath(QStringLiteral("missing.txt"))));

    QFile file(dir.filePath(QStringLiteral("text.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closed first, so that the buffered bytes are in the file when it is read.
    file.close();
    // A refusal would give empty bytes here and fail the comparison.
    QCOMPARE(ReadingText::read(file.fileName()).valueOr({}), QByteArray("abc"));
}

QTEST_GUILESS_MAIN(TestReadingText)
#include "tst_readingtext.moc"

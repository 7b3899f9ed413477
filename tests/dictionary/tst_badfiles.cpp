/*
 * Feeds damaged, foreign and differently encoded input to the dictionary reader, classifier and
 * writer through Qt Test. A slot ending in _data fills a table of named rows, and the slot of the
 * same name without that suffix runs once for each row, fetching its columns by name. The round
 * trip and the UTF-8 save go through files in a temporary directory, while the other tests work on
 * bytes in memory. Big inputs are built in code, so the test needs no fixture files.
 */
#include "TestFiles.h"
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "EntryList.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// The rows a written line cannot bring back: a word that begins with "//"
// reads as a comment, and an empty word with an empty pronunciation makes a
// line too short to count.
bool survivesWriting(const Entry &e)
{
    // With both fields empty the written line is a space, a colon and a tab: 3 characters, one
    // short of the 4 that make an entry. One empty field alone does not rule a row out.
    return !e.word.startsWith(QLatin1String("//")) && !(e.word.isEmpty() && e.pron.isEmpty());
}

// Writes each UTF-16 unit low byte first, as the FF FE mark announces. ASCII characters thus get a
// zero high byte, which is what makes classify() call such a file binary.
QByteArray utf16WithBom(const QString &text)
{
    QByteArray out("\xFF\xFE");
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

} // namespace

// Damaged and foreign files: the reader takes any bytes, and what it read is
// written back so that it reads the same again, byte for byte.
class TestBadFiles final : public QObject
{
    Q_OBJECT

private slots:
    void survivesLoadAndSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entries"); // -1: not fixed by the fixture
        QByteArray garbage(64 * 1024, '\0');
        // A fixed seed gives the same garbage on every run, so a failure can be repeated.
        QRandomGenerator rng(20261222);
        for (char &c : garbage)
            c = char(rng.bounded(256));
        QByteArray everyByte;
        for (int b = 0; b < 256; ++b)
            everyByte.append(char(b));
        const QString text = QStringLiteral("// cp1251\r\nслово :\t<сло<во>\r\nёж :\t<ё<ж> /i\r\n");

        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("comments only") << QByteArray("// cp1251\r\n// x:y\r\n// End of file") << 0;
        QTest::newRow("binary garbage") << garbage << -1;
        // The length is given because a plain C string would end at the first NUL. The 20 bytes
        // are a line of 12 and a line of 8, line ends included, each with a colon.
        QTest::newRow("NUL bytes") << QByteArray("a\0\0b :\t<\0>\r\n\0\0\0\0:\0\r\n", 20) << 2;
        QTest::newRow("50 MB single line") << (QByteArray(25 << 20, 'w') + " :\t" + QByteArray(25 << 20, 'p')) << 1;
        QTest::newRow("50 MB without a colon") << QByteArray(50 << 20, 'x') << 0;
        // CR ends a line and LF alone does not. The next row therefore gives one entry: its first
        // colon splits off "ab", and the rest, later colons included, is the pronunciation.
        QTest::newRow("CR only") << QByteArray("ab :\t<1>\rcd :\t<2>\ref :\t<3>\r") << 3;
        QTest::newRow("LF only") << QByteArray("ab :\t<1>\ncd :\t<2>\nef :\t<3>\n") << 1;
        QTest::newRow("UTF-8 with BOM") << ("\xEF\xBB\xBF" + text.toUtf8()) << 2;
        QTest::newRow("UTF-16 with BOM") << utf16WithBom(text) << -1;
        // Byte 13 is a CR and cuts the input in two. Bytes 0 to 12 hold no colon; the colon, byte
        // 58, falls in the second part, hence one entry.
        QTest::newRow("every byte value") << everyByte << 1;
        // Byte 13 is left out so that the line stays whole. The colon after "ab" comes first, so
        // the one among the bytes belongs to the pronunciation.
        QTest::newRow("every byte value in a line") << ("ab:" + everyByte.left(13) + everyByte.mid(14)) << 1;
    }
    void survivesLoadAndSave()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, entries);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.txt"));
        const QString first = dir.filePath(QStringLiteral("first.txt"));
        const QString second = dir.filePath(QStringLiteral("second.txt"));
        QVERIFY(writeAll(source, bytes));

        EntryList list;
        const Result<qsizetype> read = DictionaryFile::load(source, list);
        // The message may be evaluated even when the check passes, so problem() is asked for only
        // on failure.
        QVERIFY2(read, qPrintable(read ? QString() : read.problem().reason));
        if (entries >= 0)
            QCOMPARE(*read, qsizetype(entries));
        // Collected before the reload below, which puts new rows into the same list.
        std::vector<Entry> expected;
        for (const Entry &e : list.rows()) {
            if (survivesWriting(e))
                expected.push_back(e);
        }

        const Result<void> saved = DictionaryFile::save(list.rows(), first);
        QVERIFY2(saved, qPrintable(saved ? QString() : saved.problem().reason));
        QVERIFY(DictionaryFile::load(first, list));
        QVERIFY(list.rows() == expected);
        QVERIFY(DictionaryFile::save(list.rows(), second));
        // The first save may differ from the source, since comments and unreadable lines are not
        // rows. From then on, saving and loading must change nothing.
        QCOMPARE(readAll(second), readAll(first));
    }

    // What a file looks like before it is loaded, the first that applies:
    // NUL bytes, many lines and no entry, UTF-8 with Cyrillic letters.
    void classify_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DictionaryFile::Content>("content");
        using C = DictionaryFile::Content;
        const QString text = QStringLiteral("// cp1251\r\nслово :\t<сло<во>\r\nёж :\t<ё<ж> /i\r\n");
        QByteArray cp1251;
        Cp1251::encodeAppend(text, cp1251);
        QByteArray prose;
        for (int i = 0; i < 12; ++i)
            prose += "A line of prose without the field mark\n";

        QTest::newRow("empty") << QByteArray() << C::Dictionary;
        QTest::newRow("program's own, no rows") << QByteArray("// cp1251\r\n// x\r\n// End of file\r\n") << C::Dictionary;
        QTest::newRow("cp1251 dictionary") << cp1251 << C::Dictionary;
        QTest::newRow("ASCII dictionary") << QByteArray("new york :\t<nju<jork##>\r\n") << C::Dictionary;
        QTest::newRow("PNG header") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << C::Binary;
        QTest::newRow("one NUL among entries") << (cp1251 + QByteArray(1, '\0')) << C::Binary;
        QTest::newRow("UTF-16 with BOM") << utf16WithBom(text) << C::Binary;
        // Big files are looked through in parts side by side: a NUL in any
        // part counts, the last byte's too.
        const QByteArray big = cp1251.repeated((40 << 20) / cp1251.size());
        QTest::newRow("big, no NUL") << big << C::Dictionary;
        // Tries the first byte, one past the middle and the last. Each round changes its own copy,
        // so exactly one NUL is present.
        for (const qsizetype at : {qsizetype(0), big.size() / 2 + 7, big.size() - 1}) {
            QByteArray withNul = big;
            withNul[at] = '\0';
            QTest::addRow("big, NUL at %lld", qlonglong(at)) << withNul << C::Binary;
        }
        QTest::newRow("12 lines, no entry") << prose << C::NoEntries;
        // The missing entries outweigh the Cyrillic letters: NoEntries is decided before Utf8.
        QTest::newRow("12 lines, no entry, UTF-8 Cyrillic") << (prose + QStringLiteral("текст").toUtf8()) << C::NoEntries;
        // All 12 lines have 39 bytes, so 468 / 12 * 9 = 351 bytes cuts exactly after the ninth.
        // The limit for "many lines" thus lies above 9 and no higher than 12.
        QTest::newRow("9 lines, no entry") << prose.left(prose.size() / 12 * 9) << C::Dictionary;
        QTest::newRow("12 lines, one entry") << (prose + "ab :\tc\r\n") << C::Dictionary;
        // A colon inside a comment does not make an entry, so these lines count only as lines.
        QTest::newRow("12 comment lines") << QByteArray("// x: y\r\n").repeated(12) << C::NoEntries;
        QTest::newRow("UTF-8 dictionary") << text.toUtf8() << C::Utf8;
        QTest::newRow("UTF-8 with BOM") << ("\xEF\xBB\xBF" + text.toUtf8()) << C::Utf8;
        QTest::newRow("UTF-8 with LF ends") << QStringLiteral("слово :\t<сло<во>\nёж :\t<ё<ж>\n").toUtf8() << C::Utf8;
        QTest::newRow("UTF-8 without Cyrillic") << QStringLiteral("λόγος :\t<x>\r\n").toUtf8() << C::Dictionary;
        // FF never occurs in UTF-8, and a single such byte is enough to rule that encoding out.
        QTest::newRow("UTF-8 Cyrillic, one bad byte") << (text.toUtf8() + "\xFF") << C::Dictionary;
    }
    void classify()
    {
        QFETCH(QByteArray, bytes);
        // QTEST fetches the expected value from the named column itself.
        QTEST(DictionaryFile::classify(bytes), "content");
    }

    // Read as UTF-8, a file gives the rows its text would give in Windows-1251:
    // the same lines, and lengths counted in characters, not bytes.
    void utf8ReadsAsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("entries");
        QTest::newRow("dictionary") << QStringLiteral("// cp1251\r\nслово :\t<сло<во>\r\nёж :\t<ё<ж> /i\r\n") << 2;
        // The first line has 3 characters but 5 bytes in UTF-8. Counting bytes would let it
        // through and give two entries instead of one.
        QTest::newRow("three letters are too short") << QStringLiteral("а:б\r\nаб:в\r\n") << 1;
        QTest::newRow("spaces trimmed, tabs removed") << QStringLiteral("  ёлка  :\t<ё\tлка>\r") << 1;
        QTest::newRow("lone LF stays in the line") << QStringLiteral("ёж:1\nуж:2\r\n") << 1;
        QTest::newRow("comment") << QStringLiteral("//ёж:ж\r\n") << 0;
        QTest::newRow("first colon splits") << QStringLiteral("дом:а:б") << 1;
    }
    void utf8ReadsAsItsText()
    {
        QFETCH(QString, text);
        QFETCH(int, entries);
        QByteArray cp1251;
        QCOMPARE(Cp1251::encodeAppend(text, cp1251), qsizetype(-1));
        // The Windows-1251 reading serves as the reference, so apart from the entry count this
        // shows that both readings agree, not what each field holds.
        const std::vector<Entry> expected = DictionaryFile::parse(cp1251).entries();
        QCOMPARE(qsizetype(expected.size()), qsizetype(entries));
        QVERIFY(DictionaryFile::parse(text.toUtf8(), DictionaryFile::Encoding::Utf8) == expected);
        // The mark must be dropped before lines are examined: kept, it would stand before the "//"
        // of the comment row and turn that line into an entry.
        QVERIFY(DictionaryFile::parse("\xEF\xBB\xBF" + text.toUtf8(), DictionaryFile::Encoding::Utf8) == expected);
    }

    // A UTF-8 file read as UTF-8 is saved back in Windows-1251; a character
    // the code page lacks is refused as in any other save.
    void utf8SavedAsCp1251()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("utf8.txt"));
        const QString target = dir.filePath(QStringLiteral("exc_rus.txt"));
        QVERIFY(writeAll(source, QStringLiteral("слово :\t<сло<во>\r\n").toUtf8()));
        const Result<EntryTable> rows = DictionaryFile::read(source, DictionaryFile::Encoding::Utf8);
        QVERIFY(rows);
        QVERIFY(DictionaryFile::save(*rows, target));
        // Five letters take five bytes here, against ten in the UTF-8 source. Other lines of the
        // saved file are not checked.
        QVERIFY(readAll(target).contains("\xF1\xEB\xEE\xE2\xEE :\t<\xF1\xEB\xEE<\xE2\xEE>\r\n"));

        QVERIFY(writeAll(source, QStringLiteral("слово :\t<сло<во>\r\nсмайл :\t<😀>\r\n").toUtf8()));
        const Result<void> refused =
            DictionaryFile::save(DictionaryFile::read(source, DictionaryFile::Encoding::Utf8).value(), target);
        QVERIFY(!refused);
        // The character is a surrogate pair in a QString, so the message has to join both halves
        // to name U+1F600. The check above comes first because problem() belongs to a failed
        // result.
        QVERIFY2(refused.problem().reason.contains(QStringLiteral("«😀» (U+1F600)")), qPrintable(refused.problem().reason));
    }

    // A foreign file's fields keep their bytes: read as Windows-1251, written
    // back as Windows-1251.
    void foreignBytesKept()
    {
        const QByteArray word = QStringLiteral("слово").toUtf8();
        const QByteArray pron = QStringLiteral("<сло<во>").toUtf8();
        // Without the Utf8 argument the mark is not skipped: its three bytes become the first
        // characters of the word and must come out again in front of it.
        const std::vector<Entry> rows = DictionaryFile::parse("\xEF\xBB\xBF" + word + " :\t" + pron + "\r\n").entries();
        QCOMPARE(rows.size(), std::size_t(1));
        const QByteArray out = DictionaryFile::serialize(rows).value();
        QVERIFY(out.contains("\xEF\xBB\xBF" + word + " :\t" + pron + "\r\n"));
    }
};

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestBadFiles)
#include "tst_badfiles.moc"

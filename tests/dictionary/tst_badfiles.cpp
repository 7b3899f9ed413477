#include "TestFiles.h"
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
    return !e.word.startsWith(QLatin1String("//")) && !(e.word.isEmpty() && e.pron.isEmpty());
}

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
        QTest::newRow("NUL bytes") << QByteArray("a\0\0b :\t<\0>\r\n\0\0\0\0:\0\r\n", 20) << 2;
        QTest::newRow("50 MB single line") << (QByteArray(25 << 20, 'w') + " :\t" + QByteArray(25 << 20, 'p')) << 1;
        QTest::newRow("50 MB without a colon") << QByteArray(50 << 20, 'x') << 0;
        QTest::newRow("CR only") << QByteArray("ab :\t<1>\rcd :\t<2>\ref :\t<3>\r") << 3;
        QTest::newRow("LF only") << QByteArray("ab :\t<1>\ncd :\t<2>\nef :\t<3>\n") << 1;
        QTest::newRow("UTF-8 with BOM") << ("\xEF\xBB\xBF" + text.toUtf8()) << 2;
        QTest::newRow("UTF-16 with BOM") << utf16WithBom(text) << -1;
        QTest::newRow("every byte value") << everyByte << 1;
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
        DictionaryFile::Error error;
        const qsizetype read = DictionaryFile::load(source, list, &error);
        QVERIFY2(read >= 0, qPrintable(error.message));
        if (entries >= 0)
            QCOMPARE(read, qsizetype(entries));
        std::vector<Entry> expected;
        for (const Entry &e : list.rows()) {
            if (survivesWriting(e))
                expected.push_back(e);
        }

        QVERIFY2(DictionaryFile::save(list.rows(), first, &error), qPrintable(error.message));
        QVERIFY(DictionaryFile::load(first, list, &error) >= 0);
        QVERIFY(list.rows() == expected);
        QVERIFY(DictionaryFile::save(list.rows(), second, &error));
        QCOMPARE(readAll(second), readAll(first));
    }

    // A foreign file's fields keep their bytes: read as Windows-1251, written
    // back as Windows-1251.
    void foreignBytesKept()
    {
        const QByteArray word = QStringLiteral("слово").toUtf8();
        const QByteArray pron = QStringLiteral("<сло<во>").toUtf8();
        const std::vector<Entry> rows = DictionaryFile::parse("\xEF\xBB\xBF" + word + " :\t" + pron + "\r\n");
        QCOMPARE(rows.size(), std::size_t(1));
        const QByteArray out = DictionaryFile::serialize(rows, nullptr).value();
        QVERIFY(out.contains("\xEF\xBB\xBF" + word + " :\t" + pron + "\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestBadFiles)
#include "tst_badfiles.moc"

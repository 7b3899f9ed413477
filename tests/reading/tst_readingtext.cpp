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
    void readRefusesWhatIsNoFile();
};

void TestReadingText::classify_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ReadingText::Content>("content");
    QTest::newRow("empty") << QByteArray() << ReadingText::Content::Text;
    QTest::newRow("ascii") << QByteArray("Hello.\r\n") << ReadingText::Content::Text;
    QTest::newRow("utf-8") << QString("Мама мыла раму.").toUtf8() << ReadingText::Content::Utf8;
    QTest::newRow("windows-1251") << QByteArray("\xcc\xe0\xec\xe0")
                                  << ReadingText::Content::Text;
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
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + QString("ёж").toUtf8() << true << "ёж";
    QTest::newRow("line ends") << QByteArray("a\r\nb\rc\nd") << false << "a\nb\nc\nd";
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

void TestReadingText::readRefusesWhatIsNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    // A FIFO with no writer is refused at once rather than waited on.
    QVERIFY(!ReadingText::read(fifo, &error));
    QVERIFY(error.contains(fifo));
    QVERIFY(!ReadingText::read(dir.path(), &error));
    QVERIFY(!ReadingText::read(dir.filePath(QStringLiteral("missing.txt")), &error));

    QFile file(dir.filePath(QStringLiteral("text.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    QCOMPARE(ReadingText::read(file.fileName(), &error), QByteArray("abc"));
}

QTEST_GUILESS_MAIN(TestReadingText)
#include "tst_readingtext.moc"

/*
 * Checks that error numbers from the system become Russian phrases that name the file concerned.
 * The first test calls SystemReason::text directly with one number per row. The second provokes
 * real failures in a temporary folder and expects the same phrases from DictionaryFile::read and
 * FileCopy::write. It also pins how a problem's text is put together: the file is put in front
 * only when the reason does not name it already.
 */
#include "DictionaryFile.h"
#include "FileCopy.h"
#include "SystemReason.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// The system's reasons in the program's own Russian words, each naming the file.
class TestSystemReason final : public QObject
{
    Q_OBJECT

private slots:
    void phrases_data()
    {
        QTest::addColumn<int>("errnum");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("missing") << ENOENT << "не существует";
        QTest::newRow("no permission") << EACCES << "нет прав";
        // EPERM and EACCES share one phrase: to the user both mean that rights are missing.
        QTest::newRow("not permitted") << EPERM << "нет прав";
        QTest::newRow("is a folder") << EISDIR << "папка, а не файл";
        QTest::newRow("disk full") << ENOSPC << "не хватает места";
        QTest::newRow("quota") << EDQUOT << "квота";
        QTest::newRow("read-only file system") << EROFS << "только для чтения";
        QTest::newRow("name too long") << ENAMETOOLONG << "слишком длинное имя";
        QTest::newRow("file too large") << EFBIG << "допустимый размер";
        // A number without a phrase of its own falls back to a general one with the symbolic name,
        // or with the bare number when it has no name, as in the next row.
        QTest::newRow("other: its name") << EIO << "системная ошибка при работе с «/d/f.txt» (EIO)";
        QTest::newRow("unknown number") << 9999 << "(код 9999)";
    }
    void phrases()
    {
        QFETCH(int, errnum);
        QFETCH(QString, phrase);
        const QString text = SystemReason::text(errnum, QStringLiteral("/d/f.txt"));
        QVERIFY2(text.contains(phrase) && text.contains(QStringLiteral("«/d/f.txt»")), qPrintable(text));
        // Pieces of the usual English texts for ENOENT and EACCES, which must not leak through.
        QVERIFY2(!text.contains(QLatin1String("No such")) && !text.contains(QLatin1String("denied")), qPrintable(text));
    }

    // The readers and writers say it so, in place of the system's English.
    void usedByReadersAndWriters()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing.txt"));
        const Result<EntryTable> none = DictionaryFile::read(missing);
        QCOMPARE(TestFiles::reasonOf(none), QStringLiteral("«%1» не существует").arg(missing));
        QCOMPARE(none.problem().text(), none.problem().reason); // it names the file itself

        // Each "д" is two bytes in UTF-8, so the name takes 600 bytes, well over the 255 that
        // common Linux file systems allow.
        const QString longName = dir.filePath(QString(300, u'д'));
        QCOMPARE(TestFiles::reasonOf(DictionaryFile::read(longName)),
                 QStringLiteral("слишком длинное имя: «%1»").arg(longName));

        QCOMPARE(TestFiles::reasonOf(DictionaryFile::read(dir.path())),
                 QStringLiteral("«%1» — папка, а не файл").arg(dir.path()));

        // The reason names the missing folder; the problem is the file's, named first.
        const QString nowhere = dir.filePath(QStringLiteral("nowhere"));
        // The folder is never created, so the write fails with ENOENT for the folder rather than
        // for the file.
        const QString target = nowhere + QStringLiteral("/exc_rus.txt");
        const Result<Replaced> written = FileCopy::write(target, QByteArrayView("x"));
        QVERIFY(!written);
        QCOMPARE(written.problem().reason, QStringLiteral("«%1» не существует").arg(nowhere));
        QCOMPARE(written.problem().file, target);
        // Unlike the read of a missing file above, the reason here names another path, so the text
        // has to start with the target.
        QCOMPARE(written.problem().text(), QStringLiteral("«%1»: «%2» не существует").arg(target, nowhere));
    }
};

QTEST_GUILESS_MAIN(TestSystemReason)
#include "tst_systemreason.moc"

/*
 * Writes, damages and reads back small settings files in temporary folders to pin down the file's
 * format and its error messages. The format is a single dictionary path in double quotes, in the
 * Windows-1251 code page, ended by CR LF. Tests of save and load go through the disk, while the
 * parse rows hand raw bytes straight to the parser. Slots ending in _data fill a table, and Qt
 * Test runs the slot of the same name once for each row. Failures come back as results carrying a
 * problem, so the tests check its wording as well as its presence.
 */
#include "SettingsFile.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsFile final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the first test. Test mode points QStandardPaths at separate
    // locations, so nothing here can touch the user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void saveThenLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("spaces and cyrillic") << "/home/user/Мои документы/ORIM Speech/exc_rus.txt";
        QTest::newRow("empty") << "";
        QTest::newRow("comma") << "/tmp/a,b/exc_rus.txt";
    }
    void saveThenLoad()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString cfg = dir.filePath(QStringLiteral("lexomat.cfg"));
        QVERIFY(SettingsFile::save(cfg, path));
        // The marker keeps a failed load apart from an empty path: for the "empty" row a failure
        // would give "<failed>", not "".
        QCOMPARE(SettingsFile::load(cfg).valueOr(QStringLiteral("<failed>")), path);
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The quotes and the line end are there even for an empty path, whose file is the four
        // bytes of two quotes, CR and LF.
        QVERIFY(bytes.startsWith('"'));
        QVERIFY(bytes.endsWith("\"\r\n"));
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("dicPath");
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("extra lines ignored") << QByteArray("\"/a/b.txt\"\r\n\"/c\"\r\nrubbish\r\n") << "/a/b.txt";
        // The five escaped bytes are "папка" in Windows-1251, one byte a letter. They are not
        // valid UTF-8, so a parser that decoded the file as UTF-8 would fail this row.
        QTest::newRow("cp1251") << QByteArray("\"/\xEF\xE0\xEF\xEA\xE0/x.txt\"\r\n") << "/папка/x.txt";
        QTest::newRow("no closing quote") << QByteArray("\"/a/b.txt") << "/a/b.txt";
        // A missing quote must not let the path run on into the next line. The three rows from
        // here cover CR LF, LF alone and CR alone as the end.
        QTest::newRow("no closing quote ends at CR LF") << QByteArray("\"/a/b.txt\r\n/etc/passwd\"\r\n") << "/a/b.txt";
        QTest::newRow("no closing quote ends at LF") << QByteArray("\"/a/b.txt\nrest\"") << "/a/b.txt";
        QTest::newRow("no closing quote ends at CR") << QByteArray("\"/a/b.txt\rrest\"") << "/a/b.txt";
        QTest::newRow("spaces kept inside quotes") << QByteArray("\" /a \"\r\n") << " /a ";
        QTest::newRow("unquoted field") << QByteArray("/a/b.txt\r\n") << "/a/b.txt";
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QTEST(SettingsFile::parse(bytes), "dicPath");
    }

    void unreadableFails()
    {
        QTemporaryDir dir;
        // A file that is not there is a success with an empty path, not a failure; only a file
        // that exists and cannot be read fails.
        QCOMPARE(SettingsFile::load(dir.filePath(QStringLiteral("missing.cfg"))).valueOr(QStringLiteral("<failed>")), QString());
        QVERIFY(!SettingsFile::load(dir.path())); // a folder where the file should be
        const QString cfg = dir.filePath(QStringLiteral("lexomat.cfg"));
        QVERIFY(SettingsFile::save(cfg, QStringLiteral("/x")));
        QFile::setPermissions(cfg, QFileDevice::Permissions());
        // Root can open a file that has no permission bits, so the test tries it first and skips
        // where the refusal could not happen.
        QFile probe(cfg);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with rights that ignore file permissions");
        QVERIFY(!SettingsFile::load(cfg));
    }

    // A path the file cannot hold is refused, saying why, and nothing is
    // written: read back it would be another path.
    void pathRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Greek letter") << "/β/exc_rus.txt" << "«β» (U+03B2)";
        // The emoji takes two UTF-16 units; the message must show it as one character with one
        // code point, not as two halves.
        QTest::newRow("emoji, one character") << "/a😀/exc_rus.txt" << "«😀» (U+1F600)";
        // A quote inside the path would end the quoted field early when the file is read back.
        QTest::newRow("double quote") << "/home/user/\"x\"/exc_rus.txt" << "двойную кавычку";
        QTest::newRow("LF") << "/home/user/a\nb/exc_rus.txt" << "перевод строки";
        QTest::newRow("CR") << "/home/user/a\rb/exc_rus.txt" << "перевод строки";
        // This many letters would fill the limit by themselves; the quotes and the line end put
        // the file four bytes over it.
        QTest::newRow("too long") << QString(int(SettingsFile::maxSize), u'p') << "слишком длинный";
    }
    void pathRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString cfg = dir.filePath(QStringLiteral("lexomat.cfg"));
        const Result<void> saved = SettingsFile::save(cfg, path);
        QVERIFY(!saved);
        QCOMPARE(saved.problem().file, cfg);
        // The settings file is named first: the refusal is about the path it would hold.
        const QString &error = saved.problem().reason;
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(saved.problem().text(), QStringLiteral("«%1»: ").arg(cfg) + error);
        QVERIFY(!QFile::exists(cfg));
    }

    // The longest path that fits is written and read back whole.
    void longestPathKept()
    {
        QTemporaryDir dir;
        const QString cfg = dir.filePath(QStringLiteral("lexomat.cfg"));
        // A Cyrillic letter takes one byte in Windows-1251, so maxSize - 4 letters and the four
        // framing bytes make exactly maxSize. In UTF-8 the letters alone would take nearly twice
        // the limit.
        const QString path = QString(int(SettingsFile::maxSize) - 4, u'п'); // two quotes, CR, LF
        QCOMPARE(TestFiles::reasonOf(SettingsFile::save(cfg, path)), QStringLiteral("ok"));
        QCOMPARE(QFileInfo(cfg).size(), SettingsFile::maxSize);
        QCOMPARE(SettingsFile::load(cfg).valueOr(QStringLiteral("<failed>")), path);
    }

    void loadSaysWhy()
    {
        QTemporaryDir dir;
        // The first start: nothing to say.
        QCOMPARE(SettingsFile::load(dir.filePath(QStringLiteral("missing.cfg"))).valueOr(QStringLiteral("<failed>")),
                 QString());
        QString error = TestFiles::reasonOf(SettingsFile::load(dir.path()));
        QVERIFY2(error.contains(QStringLiteral("папка")), qPrintable(error));
        const QString big = dir.filePath(QStringLiteral("big.cfg"));
        QVERIFY(SettingsFile::save(big, QStringLiteral("/x")));
        // One byte over the limit is refused, while longestPathKept loads a file of exactly
        // maxSize: the limit is inclusive.
        QVERIFY(QFile::resize(big, SettingsFile::maxSize + 1));
        error = TestFiles::reasonOf(SettingsFile::load(big));
        QVERIFY2(error.contains(QStringLiteral("больше 64 КБ")) && error.contains(big), qPrintable(error));
    }

    void saveFailsClearly()
    {
        QTemporaryDir dir;
        // Neither "no" nor "no/such" exists. Saving does not create the folders on the way, and
        // the message has to contain the folder's path.
        const QString missing = dir.filePath(QStringLiteral("no/such"));
        const QString error = TestFiles::reasonOf(SettingsFile::save(missing + QStringLiteral("/lexomat.cfg"), QStringLiteral("/x")));
        QVERIFY2(error.contains(missing) && error.contains(QStringLiteral("не существует")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"

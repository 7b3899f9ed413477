#include "AppPaths.h"
#include "SettingsFile.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsFile final : public QObject
{
    Q_OBJECT

private slots:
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
        QCOMPARE(SettingsFile::load(cfg), path);
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith('"'));
        QVERIFY(bytes.endsWith("\"\r\n"));
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("dicPath");
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("extra lines ignored") << QByteArray("\"/a/b.txt\"\r\n\"/c\"\r\nrubbish\r\n") << "/a/b.txt";
        QTest::newRow("cp1251") << QByteArray("\"/\xEF\xE0\xEF\xEA\xE0/x.txt\"\r\n") << "/папка/x.txt";
        QTest::newRow("no closing quote") << QByteArray("\"/a/b.txt") << "/a/b.txt";
        QTest::newRow("unquoted field") << QByteArray("/a/b.txt\r\n") << "/a/b.txt";
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QTEST(SettingsFile::parse(bytes), "dicPath");
    }

    void unreadableGivesEmpty()
    {
        QTemporaryDir dir;
        QCOMPARE(SettingsFile::load(dir.filePath(QStringLiteral("missing.cfg"))), QString());
        QCOMPARE(SettingsFile::load(dir.path()), QString()); // a folder where the file should be
        const QString cfg = dir.filePath(QStringLiteral("lexomat.cfg"));
        QVERIFY(SettingsFile::save(cfg, QStringLiteral("/x")));
        QFile::setPermissions(cfg, QFileDevice::Permissions());
        QFile probe(cfg);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with rights that ignore file permissions");
        QCOMPARE(SettingsFile::load(cfg), QString());
    }

    void saveFailsClearly()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!SettingsFile::save(dir.filePath(QStringLiteral("no/such/lexomat.cfg")), QStringLiteral("/x"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!SettingsFile::save(dir.filePath(QStringLiteral("lexomat.cfg")), QStringLiteral("/β"), &error));
        QVERIFY(error.contains(QStringLiteral("β")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("lexomat.cfg"))));
    }

    void appPaths()
    {
        const QString appDir = AppPaths::AppDir();
        QVERIFY(!appDir.isEmpty());
        QVERIFY(!appDir.endsWith(u'/'));
        QVERIFY(QFileInfo(appDir).isDir());
        QCOMPARE(AppPaths::join(QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("/a"));
        QCOMPARE(AppPaths::join(QStringLiteral("/x"), QStringLiteral("a")), QStringLiteral("/x/a"));
        QVERIFY(AppPaths::engineDataDir().endsWith(QStringLiteral("ORIM Speech/Vocalith/Data")));
        // Without the engine's folder the dialog opens in the home folder.
        if (!QFileInfo(AppPaths::engineDataDir()).isDir())
            QCOMPARE(AppPaths::chooseStartDir(), QDir::homePath());
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"

/*
 * Checks which folder AppPaths::AppDir picks, and what it creates or reports. programFolder puts
 * different things named lexomat.cfg beside the test executable and looks at the folder chosen.
 * The tests after it need that name to be gone again, as they expect the per-user choice. noHome
 * changes the environment of the process and must put it back, since otherPlaces reads the home
 * folder afterwards.
 */
#include "AppPaths.h"

#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

// The program folder, with this test executable standing in for the program:
// what lies beside it decides between the per-user folder and portable use.
class TestAppPaths final : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves the standard locations away from the user's own data. programFolder deletes
    // the data folder whole, so this has to come first.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void programFolder_data()
    {
        QTest::addColumn<QString>("beside");
        QTest::addColumn<bool>("portable");
        // The test's folder is writable, as an installed program's is for root.
        QTest::newRow("nothing beside the executable") << "" << false;
        QTest::newRow("settings file beside it") << "file" << true;
        // What the file holds does not matter, only that a regular file is there.
        QTest::newRow("empty settings file beside it") << "empty" << true;
        QTest::newRow("folder named lexomat.cfg") << "folder" << false;
        QTest::newRow("dangling link named lexomat.cfg") << "dangling" << false;
    }
    void programFolder()
    {
        QFETCH(QString, beside);
        QFETCH(bool, portable);
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QString cfg = exeDir + QStringLiteral("/lexomat.cfg");
        // exists() follows links and is false for a dangling one, hence the isSymLink() check.
        // This stands before the clean-up guard, so a file that was already there fails the test
        // and is not deleted.
        QVERIFY2(!QFileInfo(cfg).exists() && !QFileInfo(cfg).isSymLink(), "leftover lexomat.cfg beside the test");
        // A failed check returns from the function at once, and the guard still runs then.
        // remove() deals with a file or a link and rmdir() with the folder; the one that does not
        // fit just fails.
        const auto cleanUp = qScopeGuard([&] {
            QFile::remove(cfg);
            QDir(exeDir).rmdir(QStringLiteral("lexomat.cfg"));
        });
        if (beside == u"file")
            QVERIFY(TestFiles::writeAll(cfg, "\"/home/user/exc_rus.txt\"\r\n"));
        else if (beside == u"empty")
            QVERIFY(TestFiles::writeAll(cfg, {}));
        else if (beside == u"folder")
            QVERIFY(QDir(exeDir).mkdir(QStringLiteral("lexomat.cfg")));
        else if (beside == u"dangling")
            QVERIFY(QFile::link(exeDir + QStringLiteral("/no-such-file"), cfg));

        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + QStringLiteral("/Lexomat");
        // A data folder left by an earlier row would spoil the exists check at the end. If there
        // is none, removeRecursively() still reports success.
        QVERIFY(QDir(data).removeRecursively());
        // A failure becomes an empty string, which the next comparison rejects.
        const QString appDir = AppPaths::AppDir().valueOr({});
        QCOMPARE(appDir, portable ? QDir::cleanPath(exeDir) : data);
        QVERIFY(QFileInfo(appDir).isDir());
        QVERIFY(!appDir.endsWith(u'/'));
        // Only the folder in use is created.
        QCOMPARE(QFileInfo::exists(data), !portable);
    }

    // The folder is the program's own name, whatever names the process sets.
    void dataFolderIgnoresApplicationNames()
    {
        // Qt builds AppDataLocation from these two names but leaves them out of
        // GenericDataLocation. They stay set for the tests that follow.
        QCoreApplication::setApplicationName(QStringLiteral("Другое имя"));
        QCoreApplication::setOrganizationName(QStringLiteral("ORIM"));
        const QString appDir = AppPaths::AppDir().valueOr({});
        QCOMPARE(QFileInfo(appDir).fileName(), QStringLiteral("Lexomat"));
        QCOMPARE(QFileInfo(appDir).path(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    }

    // Without a home folder nothing is made, and the reason is told.
    void noHome_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("reason");
        // A null array stands for an unset variable; noHome tells it from a value with isNull().
        QTest::newRow("unset") << QByteArray() << "HOME";
        QTest::newRow("relative") << QByteArray("home/user") << "«home/user»";
        QTest::newRow("missing") << QByteArray("/nonexistent/home") << "«/nonexistent/home»";
        QTest::newRow("a file") << QByteArray("/etc/hostname") << "«/etc/hostname»";
    }
    void noHome()
    {
        QFETCH(QByteArray, home);
        QFETCH(QString, reason);
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (!oldData.isNull())
                qputenv("XDG_DATA_HOME", oldData);
        });
        qunsetenv("XDG_DATA_HOME");
        if (home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", home);
        // The folder must be worked out anew on each call: an answer kept from an earlier test
        // would succeed here.
        const Result<QString> none = AppPaths::AppDir();
        QVERIFY(!none);
        QVERIFY2(none.problem().reason.contains(reason), qPrintable(none.problem().reason));
    }

    void otherPlaces()
    {
        // The root already ends in a slash, so join must not add a second one.
        QCOMPARE(AppPaths::join(QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("/a"));
        QCOMPARE(AppPaths::join(QStringLiteral("/x"), QStringLiteral("a")), QStringLiteral("/x/a"));
        QVERIFY(AppPaths::engineDataDir().endsWith(QStringLiteral("ORIM Speech/Vocalith/Data")));
        // Without the engine's folder the dialog opens in the home folder.
        if (!QFileInfo(AppPaths::engineDataDir()).isDir())
            QCOMPARE(AppPaths::chooseStartDir(), QDir::homePath());
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"

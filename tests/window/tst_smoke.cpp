/*
 * Runs the built program as a child process and judges it from outside, by whether it stays up,
 * its exit code and its two output streams. Each run is given a temporary home through its
 * environment, and that folder is removed when the test function ends. One test has to stop the
 * program itself, while the other takes arguments from a table and expects the program to end
 * unasked.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program starts, shows its window off screen, stays up, and goes.
class TestSmoke final : public QObject
{
    Q_OBJECT

private slots:
    void startsAndCloses()
    {
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LEXOMAT_BINARY), {});
        QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
        // Here a timed-out wait is the success: the program must still be running after two
        // seconds.
        QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
        // terminate() only asks the program to go, so the wait after it is what shows that it
        // went.
        program.terminate();
        QVERIFY(program.waitForFinished(5000));
        const QByteArray errors = program.readAllStandardError();
        // Every picture was found and drawn.
        QVERIFY2(!errors.contains("icons/") && !errors.contains("QSvg"), errors.constData());
    }

    // --help and --version answer in Russian and end, without a window and
    // without a display to open one on.
    void commandLine_data()
    {
        // An empty out or err means that the stream must stay empty, not that it goes unchecked.
        // An empty platform leaves QT_QPA_PLATFORM unset.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // With xcb named and DISPLAY removed, opening the display would fail, so exit code 0 shows
        // that the answer came first.
        QTest::newRow("--help") << QStringList{"--help"} << "xcb" << 0 << "Использование: lexomat" << "";
        QTest::newRow("-h") << QStringList{"-h"} << "xcb" << 0 << "--version    показать версию" << "";
        QTest::newRow("--version") << QStringList{"--version"} << "xcb" << 0 << "lexomat " LEXOMAT_VERSION "\n" << "";
        QTest::newRow("no display") << QStringList{} << "" << 1 << "" << "lexomat: нет графического дисплея";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, platform);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("HOME"), home.path());
        // The name has no leading dot, so creating this folder makes the emptiness check at the
        // end fail.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LEXOMAT_BINARY), args);
        QVERIFY(program.waitForFinished(10000));
        QTEST(program.exitCode(), "exitCode");
        const QString printed = QString::fromUtf8(program.readAllStandardOutput());
        const QString complained = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.contains(out), qPrintable(printed));
        QVERIFY2(err.isEmpty() ? complained.isEmpty() : complained.startsWith(err), qPrintable(complained));
        // Nothing was made in the home: no window, no program folder.
        QVERIFY(QDir(home.path()).isEmpty());
    }
};

// The test process needs no display of its own, since the window belongs to the child.
QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"

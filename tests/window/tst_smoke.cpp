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
        QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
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
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("printed");
        QTest::newRow("--help") << QStringList{"--help"} << "Использование: lexomat";
        QTest::newRow("-h") << QStringList{"-h"} << "--version    показать версию";
        QTest::newRow("--version") << QStringList{"--version"} << "lexomat " LEXOMAT_VERSION "\n";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, printed);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LEXOMAT_BINARY), args);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardError(), QByteArray());
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.contains(printed), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"

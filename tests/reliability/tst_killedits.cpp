#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using TestFiles::writeAll;

namespace {

const QByteArray kDictionary("// cp1251\r\n\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\n\xE4\xEE\xEC :\t<\xE4\xEE<\xEC>\r\n");

/// The words the restoring child finds in the list, or {"none"}.
QStringList restored(const QString &appDir)
{
    QProcess child;
    child.start(QStringLiteral(EDITCHILD), {QStringLiteral("restore"), appDir});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return {QStringLiteral("<failed: %1>").arg(QString::fromUtf8(child.readAllStandardError()))};
    return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// The program is ended while it edits: by a kill it cannot catch, its edits
// older than a second are brought back at the next start; by the signals of
// a logout, a closed terminal or a Ctrl+C, it ends at once and every edit is.
// LEXOMAT_KILLS sets how many kills (5 unless set).
class TestKillEdits final : public QObject
{
    Q_OBJECT

    /// Starts the editing child in a fresh program folder, lets it edit for
    /// @p editMs after its first edit, sends @p signal, and returns the
    /// numbers it printed, each with when it was read, and the kill's time.
    struct Run
    {
        QTemporaryDir dir;
        QString appDir;
        QList<QPair<int, qint64>> printed;
        qint64 killedAt = 0;
        int exitCode = -1;
        QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    };
    static void run(Run &r, int signal, int editMs)
    {
        r.appDir = r.dir.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(r.appDir));
        const QString dic = r.dir.filePath(QStringLiteral("exc_rus.txt"));
        QVERIFY(writeAll(dic, kDictionary));
        QProcess child;
        child.start(QStringLiteral(EDITCHILD), {QStringLiteral("edit"), r.appDir, dic});
        QVERIFY(child.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        qint64 first = -1;
        while (first < 0 || clock.elapsed() < first + editMs) {
            QVERIFY2(child.waitForReadyRead(30000) || child.canReadLine(), "the child printed nothing");
            while (child.canReadLine()) {
                r.printed.append({child.readLine().trimmed().toInt(), clock.elapsed()});
                if (first < 0)
                    first = clock.elapsed();
            }
        }
        r.killedAt = clock.elapsed();
        ::kill(pid_t(child.processId()), signal);
        QVERIFY(child.waitForFinished(10000));
        while (child.canReadLine())
            r.printed.append({child.readLine().trimmed().toInt(), r.killedAt});
        r.exitCode = child.exitCode();
        r.exitStatus = child.exitStatus();
    }

private slots:
    void killedLosesAtMostASecond()
    {
        const int kills = qEnvironmentVariableIsSet("LEXOMAT_KILLS") ? qEnvironmentVariableIntValue("LEXOMAT_KILLS") : 5;
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u, %d kills", seed, kills);
        QRandomGenerator rng(seed);
        for (int i = 0; i < kills; ++i) {
            Run r;
            run(r, SIGKILL, 1200 + rng.bounded(1500));
            QCOMPARE(r.exitStatus, QProcess::CrashExit);
            const QStringList words = restored(r.appDir);
            const QSet<QString> got(words.begin(), words.end());
            QVERIFY2(got.contains(QStringLiteral("кот")) && got.contains(QStringLiteral("дом")), qPrintable(words.join(u' ')));
            QSet<QString> printed;
            int lost = 0;
            for (const auto &[n, at] : r.printed) {
                const QString word = QStringLiteral("слово%1").arg(n);
                printed.insert(word);
                if (!got.contains(word)) {
                    ++lost;
                    QVERIFY2(at > r.killedAt - 1000,
                             qPrintable(QStringLiteral("kill %1: %2, made %3 ms before the kill, is lost")
                                            .arg(i).arg(word).arg(r.killedAt - at)));
                }
            }
            // Nothing comes back that was never made (the edit under way at the kill may).
            for (const QString &word : got)
                QVERIFY2(printed.contains(word) || word == QStringLiteral("слово%1").arg(r.printed.size() + 1)
                             || word == QStringLiteral("кот") || word == QStringLiteral("дом"),
                         qPrintable(word));
            qInfo("kill %d: %lld edits made, %d lost", i, qsizetype(r.printed.size()), lost);
        }
    }

    void endSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void endSignals()
    {
        QFETCH(int, signal);
        Run r;
        run(r, signal, 300);
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        const QStringList words = restored(r.appDir);
        QCOMPARE(words.size(), r.printed.size() + 2);
        QVERIFY(!QFile::exists(r.appDir + QStringLiteral("/lexomat.lock")));
        // Brought back, they are unsaved edits of that run, journaled afresh
        // against the dictionary: a run that ends uncleanly again offers the
        // same, neither doubled nor lost.
        QCOMPARE(restored(r.appDir), words);
    }

    // The program itself, at the signals a logout sends: it ends at once,
    // with its lock given back, also while it offers an earlier run's edits,
    // which stay for the next start.
    void programEndsAtSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("offering");
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            const QByteArray name = signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "SIGINT";
            QTest::newRow(name) << signal << false;
            QTest::newRow(name + ", offering edits") << signal << true;
        }
    }
    void programEndsAtSignals()
    {
        QFETCH(int, signal);
        QFETCH(bool, offering);
        QTemporaryDir home;
        const QString journal = home.filePath(QStringLiteral(".local/share/Lexomat/lexomat.journal"));
        const QByteArray edits("Lexomat journal 1\ndictionary\t/nowhere/exc_rus.txt\n+\tлес\t<ле<с>\n");
        if (offering) {
            QVERIFY(QDir().mkpath(QFileInfo(journal).path()));
            QVERIFY(writeAll(journal, edits));
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LEXOMAT_BINARY), {});
        QVERIFY(program.waitForStarted());
        const QString lock = home.filePath(QStringLiteral(".local/share/Lexomat/lexomat.lock"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 30000);
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFile::exists(lock));
        if (offering)
            QCOMPARE(TestFiles::readAll(journal), edits);
    }
};

QTEST_GUILESS_MAIN(TestKillEdits)
#include "tst_killedits.moc"

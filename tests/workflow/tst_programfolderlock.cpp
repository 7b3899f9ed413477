#include "ProgramFolderLock.h"
#include "RunningCopy.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <future>

namespace {

/// RunningCopy::askToShow on a thread of its own, so that a copy listening
/// in this process can answer meanwhile.
std::future<bool> askInBackground(const QString &dir, int timeoutMs = 3000)
{
    return std::async(std::launch::async, [dir, timeoutMs] { return RunningCopy::askToShow(dir, timeoutMs); });
}

bool ready(const std::future<bool> &f)
{
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

// One running copy per program folder, tried with real processes: a holder
// that runs keeps the folder, one that was killed leaves it to the next; a
// later start reaches the running copy and asks it for its window.
class TestProgramFolderLock final : public QObject
{
    Q_OBJECT

    /// Starts this executable holding the lock of @p dir until it is killed.
    static bool startHolder(QProcess &holder, const QString &dir)
    {
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), dir});
        return holder.waitForStarted() && holder.waitForReadyRead(10000) && holder.readAll().startsWith("held");
    }

private slots:
    void oneCopyPerFolder()
    {
        QTemporaryDir dir;
        QProcess holder;
        QVERIFY(startHolder(holder, dir.path()));

        ProgramFolderLock second(dir.path());
        QVERIFY(!second.tryLock());
        QCOMPARE(second.error(), QLockFile::LockFailedError);
        QCOMPARE(second.holder(), holder.processId());

        // Another folder is another program folder.
        QTemporaryDir other;
        ProgramFolderLock elsewhere(other.path());
        QVERIFY(elsewhere.tryLock());

        // The holder dies without a word: its lock is taken over.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        ProgramFolderLock next(dir.path());
        QVERIFY(next.tryLock());
        QVERIFY(QFile::exists(ProgramFolderLock::fileName(dir.path())));
    }

    // What a copy killed while writing left of the folder's own files goes
    // at the next start; files of other names stay.
    void leftoversRemoved()
    {
        QTemporaryDir dir;
        const QStringList left{"exc_rus.txt.a1B2c3", "exc_rus.bak.ZZZZZZ", "lexomat.cfg.000000", "lexomat.journal.q9q9q9"};
        const QStringList kept{"exc_rus.txt", "exc_rus.txt.notes", "exc_rus.txt.a1B2c", "other.txt.a1B2c3", "exc_rus.txt.a1-2c3"};
        for (const QString &name : left + kept)
            QVERIFY(TestFiles::writeAll(dir.filePath(name), "x"));
        ProgramFolderLock lock(dir.path());
        QVERIFY(lock.tryLock());
        lock.removeLeftovers();
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.removeOne(QStringLiteral("lexomat.lock"));
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(files, expected);
    }

    // A later start reaches the copy in another process; once that copy was
    // killed, its socket is taken over by the next, which answers in turn.
    void laterStartReachesTheRunningCopy()
    {
        QTemporaryDir dir;
        QProcess holder;
        QVERIFY(startHolder(holder, dir.path()));
        QVERIFY(RunningCopy::askToShow(dir.path()));
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAll(), QByteArray("shown\n"));

        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(!RunningCopy::askToShow(dir.path(), 1000)); // the dead copy's socket answers nothing
        ProgramFolderLock lock(dir.path());
        QVERIFY(lock.tryLock());
        RunningCopy next(dir.path());
        QVERIFY2(next.isListening(), qPrintable(next.errorString()));
        QSignalSpy shown(&next, &RunningCopy::showRequested);
        auto asked = askInBackground(dir.path());
        QTRY_VERIFY(ready(asked));
        QVERIFY(asked.get());
        QCOMPARE(shown.size(), 1);
    }

    void noCopyRunning()
    {
        QTemporaryDir dir;
        QVERIFY(!RunningCopy::askToShow(dir.path(), 1000));
    }

    // Something at the socket that is not this program: a later start does
    // not take silence or another answer for a window shown, and a copy
    // shows nothing for a line that is not the request.
    void strangersAtTheSocket()
    {
        QTemporaryDir dir;
        QLocalServer silent;
        QVERIFY(silent.listen(RunningCopy::socketName(dir.path())));
        auto asked = askInBackground(dir.path(), 300);
        QTRY_VERIFY(ready(asked));
        QVERIFY(!asked.get());
        silent.close();

        RunningCopy copy(dir.path());
        QVERIFY(copy.isListening());
        QSignalSpy shown(&copy, &RunningCopy::showRequested);
        QLocalSocket stranger;
        stranger.connectToServer(RunningCopy::socketName(dir.path()));
        QVERIFY(stranger.waitForConnected(3000));
        stranger.write(QByteArray(1000, 'x') + '\n');
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(shown.size(), 0);
    }

    // A program folder whose path is too long for a socket still gets one.
    void longFolderPath()
    {
        QTemporaryDir root;
        const QString deep = root.filePath(QString(120, u'п'));
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(!RunningCopy::socketName(deep).startsWith(deep));
        QVERIFY(RunningCopy::socketName(deep) != RunningCopy::socketName(root.path()));
        RunningCopy copy(deep);
        QVERIFY2(copy.isListening(), qPrintable(copy.errorString()));
        QSignalSpy shown(&copy, &RunningCopy::showRequested);
        auto asked = askInBackground(deep);
        QTRY_VERIFY(ready(asked));
        QVERIFY(asked.get());
        QCOMPARE(shown.size(), 1);
    }

    void releasedOnEnd()
    {
        QTemporaryDir dir;
        {
            ProgramFolderLock first(dir.path());
            QVERIFY(first.tryLock());
            ProgramFolderLock again(dir.path());
            QVERIFY(!again.tryLock());
        }
        QVERIFY(!QFile::exists(ProgramFolderLock::fileName(dir.path())));
        ProgramFolderLock later(dir.path());
        QVERIFY(later.tryLock());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        ProgramFolderLock lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.tryLock())
            return 2;
        RunningCopy copy(QString::fromLocal8Bit(argv[2]));
        QObject::connect(&copy, &RunningCopy::showRequested, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        });
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        return app.exec(); // until killed
    }
    TestProgramFolderLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programfolderlock.moc"

#include "ProgramFolderLock.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// One running copy per program folder, tried with real processes: a holder
// that runs keeps the folder, one that was killed leaves it to the next.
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
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        return app.exec(); // until killed
    }
    TestProgramFolderLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programfolderlock.moc"

#include "TestFiles.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "EntryList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// What the program writes for the rows of a generated dictionary.
QByteArray saved(int entries, unsigned seed)
{
    EntryList list;
    list.Replace(DictionaryFile::parse(DictGen::generate({entries, seed, 10, 2})));
    return DictionaryFile::serialize(list.rows()).value();
}

} // namespace

// The save is killed with SIGKILL at random moments; after every kill the
// target holds exactly its old bytes or exactly its new ones, and so does the
// working copy. LEXOMAT_KILLS sets how many kills (100 unless set).
class TestKillSave final : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesOldOrNew()
    {
        const int kills = qEnvironmentVariableIsSet("LEXOMAT_KILLS") ? qEnvironmentVariableIntValue("LEXOMAT_KILLS") : 100;
        const int entries = 5000;
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u, %d kills", seed, kills);
        QRandomGenerator rng(seed);
        QTemporaryDir dir;
        const QString working = dir.filePath(QStringLiteral("app/exc_rus.txt"));
        const QString target = dir.filePath(QStringLiteral("data/exc_rus.txt"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("app"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));

        const auto runChild = [&](unsigned newSeed, QProcess &child) {
            child.start(QStringLiteral(SAVECHILD), {working, target, QString::number(entries), QString::number(newSeed)});
            return child.waitForStarted() && child.waitForReadyRead(30000) && child.readLine() == "ready\n";
        };

        // One save to its end tells how long the save takes here.
        qint64 fullMicros = 0;
        {
            QProcess child;
            QVERIFY(runChild(1, child));
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            fullMicros = child.readAll().trimmed().toLongLong();
            QVERIFY(fullMicros > 0);
        }

        QByteArray current = saved(entries, 1);
        QCOMPARE(readAll(target), current);
        int oldSeen = 0;
        int newSeen = 0;
        for (int i = 0; i < kills; ++i) {
            const unsigned newSeed = 2 + unsigned(i);
            const QByteArray next = saved(entries, newSeed);
            QVERIFY(writeAll(working, current)); // the state before this save
            QProcess child;
            QVERIFY(runChild(newSeed, child));
            std::this_thread::sleep_for(std::chrono::microseconds(rng.bounded(qint64(fullMicros * 11 / 10) + 1)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(60000));

            const QByteArray t = readAll(target);
            const QByteArray w = readAll(working);
            QVERIFY2(t == current || t == next, qPrintable(QStringLiteral("kill %1: target torn (%2 bytes)").arg(i).arg(t.size())));
            QVERIFY2(w == current || w == next, qPrintable(QStringLiteral("kill %1: working copy torn").arg(i)));
            if (t == next) {
                ++newSeen;
                current = next;
            } else {
                ++oldSeen;
            }
        }
        qInfo("target old after %d kills, new after %d", oldSeen, newSeen);
    }
};

QTEST_GUILESS_MAIN(TestKillSave)
#include "tst_killsave.moc"

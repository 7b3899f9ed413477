#include "TestFiles.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "FileCopy.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using TestFiles::readAll;
using TestFiles::writeAll;

class TestFileCopy final : public QObject
{
    Q_OBJECT

private slots:
    void replaces_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("new target") << false;
        QTest::newRow("old target") << true;
    }
    void replaces()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from.txt"));
        const QString to = dir.filePath(QStringLiteral("to.txt"));
        QByteArray big(300000, 'x');
        big[1234] = '\0';
        QVERIFY(writeAll(from, big));
        if (targetExists)
            QVERIFY(writeAll(to, "old"));
        QString error;
        QVERIFY2(FileCopy::replace(from, to, &error), qPrintable(error));
        QCOMPARE(readAll(to), big);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"from.txt", "to.txt"}));
    }

    void ontoItself()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("exc_rus.txt"));
        QVERIFY(writeAll(file, "whole"));
        QVERIFY(FileCopy::sameFile(file, dir.path() + QStringLiteral("/./exc_rus.txt")));
        QVERIFY(FileCopy::replace(file, dir.path() + QStringLiteral("/./exc_rus.txt"), nullptr));
        QCOMPARE(readAll(file), QByteArray("whole"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("source missing") << "missing.txt" << "to.txt";
        QTest::newRow("source is a folder") << "folder" << "to.txt";
        QTest::newRow("target folder missing") << "from.txt" << "nowhere/to.txt";
        QTest::newRow("target is a folder") << "from.txt" << "folder";
    }
    void failures()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QTemporaryDir dir;
        QVERIFY(writeAll(dir.filePath(QStringLiteral("from.txt")), "new"));
        QVERIFY(writeAll(dir.filePath(QStringLiteral("to.txt")), "old"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
        QString error;
        QVERIFY(!FileCopy::replace(dir.filePath(from), dir.filePath(to), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(dir.filePath(QStringLiteral("to.txt"))), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"from.txt", "to.txt"}));
    }

    // A full disk, played by a file-size limit in a child process: every
    // writer fails and the target keeps every byte of its old content, for
    // big writes and for small ones that would sit in a buffer.
    void fullDiskKeepsTarget_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::newRow("copy, big") << "copy" << 200000 << 50000;
        QTest::newRow("copy, small") << "copy" << 100 << 10;
        QTest::newRow("dictionary, small") << "dictionary" << 100 << 10;
        QTest::newRow("settings") << "settings" << 100 << 10;
    }
    void fullDiskKeepsTarget()
    {
        QFETCH(QString, writer);
        QFETCH(int, size);
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from.txt"));
        const QString to = dir.filePath(QStringLiteral("to.txt"));
        QVERIFY(writeAll(from, QByteArray(size, 'n')));
        QVERIFY(writeAll(to, QByteArray(5, 'o')));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit fsize{rlim_t(limit), RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &fsize);
            QString error;
            bool written = false;
            if (writer == QLatin1String("copy")) {
                written = FileCopy::replace(from, to, &error);
            } else if (writer == QLatin1String("dictionary")) {
                EntryList list;
                list.Replace({{QString(size, u'w'), QStringLiteral("<x>")}});
                DictionaryFile::Error e;
                written = DictionaryFile::save(list.rows(), to, &e);
                error = e.message;
            } else {
                written = SettingsFile::save(to, QString(size, u'p'), &error);
            }
            _exit(written ? 0 : (error.isEmpty() ? 2 : 1));
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1); // failed, with a reason
        QCOMPARE(readAll(to), QByteArray(5, 'o'));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"from.txt", "to.txt"}));
    }
};

QTEST_GUILESS_MAIN(TestFileCopy)
#include "tst_filecopy.moc"

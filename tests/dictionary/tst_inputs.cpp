/*
 * Checks how the dictionary reader, the settings loader and the file copier behave when the input
 * path holds something awkward: a FIFO, a device, a folder, an oversized file, or a file being
 * rewritten during the read. The data-driven tests go through one helper that turns any of the
 * three results into a string, "ok" or the reason, so the same checks serve every reader. The last
 * two tests call the dictionary reader and the copier directly, because they pass progress
 * callbacks and inspect the returned problem. Each test works in its own temporary directory.
 */
#include "ChildProcess.h"
#include "TestFiles.h"
#include "DictionaryFile.h"
#include "FileCopy.h"
#include "InputFile.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// Reads @p path as the program reads one of its inputs: "ok" or the reason.
QString readAs(const QString &reader, const QString &path, const QString &copyTarget)
{
    // Any name other than the two tested here means a copy, and only the copy uses copyTarget.
    if (reader == QLatin1String("dictionary"))
        return TestFiles::reasonOf(DictionaryFile::read(path));
    if (reader == QLatin1String("settings"))
        return TestFiles::reasonOf(SettingsFile::load(path));
    return TestFiles::reasonOf(FileCopy::replace(path, copyTarget));
}

// These names must match the ones readAs compares; a misspelt one would silently run as a copy.
const QStringList kReaders{QStringLiteral("dictionary"), QStringLiteral("settings"), QStringLiteral("copy")};

// Rows of "w<n> :\t<p<n>>" making about @p size bytes.
QByteArray dictionaryOf(qsizetype size)
{
    QByteArray out("// cp1251\r\n");
    // The size is tested before each row is added, so the result is at least the requested size
    // and overshoots it by less than one row.
    for (int i = 0; out.size() < size; ++i)
        out += "w" + QByteArray::number(i) + " :\t<p" + QByteArray::number(i) + ">\r\n";
    return out;
}

} // namespace

// The program's inputs (the dictionary, the engine's exceptions file, which
// the same reader reads, the settings file, the source of a copy) as files
// other programs control.
class TestInputs final : public QObject
{
    Q_OBJECT

private slots:
    // A FIFO, an endless device or a folder in place of a file is refused at
    // once, without waiting for a writer or reading without end.
    void notRegularRefused_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("reason");
        const QList<std::pair<const char *, const char *>> inputs{
            {"fifo", "канал"},           {"link to fifo", "канал"}, {"/dev/zero", "устройство"},
            {"link to zero", "устройство"}, {"/dev/null", "устройство"}, {"folder", "папка"}};
        for (const QString &reader : kReaders) {
            // Three readers times six inputs give 18 rows.
            for (const auto &[input, reason] : inputs)
                QTest::addRow("%s, %s", qPrintable(reader), input) << reader << input << reason;
        }
    }
    void notRegularRefused()
    {
        QFETCH(QString, reader);
        QFETCH(QString, input);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would
        // wait forever.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
        QVERIFY(QFile::link(fifo, dir.filePath(QStringLiteral("link to fifo"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("link to zero"))));
        // Device paths are absolute and used as they are; the other names are resolved inside the
        // temporary directory.
        const QString path = input.startsWith(u'/') ? input : dir.filePath(input);
        const QString target = dir.filePath(QStringLiteral("copy.txt"));

        // The read runs in a child process so that a reader which hangs shows up as an unfinished
        // outcome, instead of hanging the whole test.
        const ChildProcess::Outcome outcome = ChildProcess::run([&] { return readAs(reader, path, target); });
        QVERIFY2(outcome.finished, qPrintable(QStringLiteral("the reader did not end (signal %1)").arg(outcome.signal)));
        QVERIFY2(outcome.output.contains(reason) && outcome.output.contains(path), qPrintable(outcome.output));
        QVERIFY(!QFile::exists(target));
    }

    // Past the limit nothing is read, and the reason says how large a file may be.
    void tooLargeRefused_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("reason"); // empty: read
        QTest::newRow("dictionary") << "dictionary" << InputFile::defaultLimit + 1 << "больше 256 МБ";
        QTest::newRow("copy") << "copy" << InputFile::defaultLimit + 1 << "больше 256 МБ";
        QTest::newRow("settings") << "settings" << SettingsFile::maxSize + 1 << "больше 64 КБ";
        // The limit is inclusive: exactly maxSize bytes must load, while the row above, one byte
        // larger, must be refused.
        QTest::newRow("settings at the limit") << "settings" << SettingsFile::maxSize << "";
    }
    void tooLargeRefused()
    {
        QFETCH(QString, reader);
        QFETCH(qint64, size);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big"));
        // The content has to be valid settings text, since the row at the limit expects "ok".
        // Growing the file then pads these 6 bytes with zeros, which the loader has to accept.
        QVERIFY(writeAll(path, "\"/x\"\r\n"));
        QVERIFY(QFile::resize(path, size)); // sparse: no disk space taken
        const QString target = dir.filePath(QStringLiteral("copy.txt"));
        const QString result = readAs(reader, path, target);
        if (reason.isEmpty()) {
            QCOMPARE(result, QStringLiteral("ok"));
        } else {
            QVERIFY2(result.contains(reason) && result.contains(path), qPrintable(result));
            QVERIFY(!QFile::exists(target));
        }
    }

    // Another program rewrites the file in place (cut to nothing, then written
    // again) while it is read over and over: every read ends, none fails.
    void rewrittenWhileRead_data()
    {
        QTest::addColumn<QString>("reader");
        for (const QString &reader : kReaders)
            QTest::newRow(qPrintable(reader)) << reader;
    }
    void rewrittenWhileRead()
    {
        QFETCH(QString, reader);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input"));
        const QString target = dir.filePath(QStringLiteral("copy.txt"));
        // The settings text is 60004 bytes, which stays under the 64 KB limit, so a failure can't
        // come from the size check. The dictionary and the copy get about 2 MB.
        const QByteArray big = reader == QLatin1String("settings")
            ? "\"" + QByteArray(60000, 'p') + "\"\r\n"
            : dictionaryOf(2 << 20);
        QVERIFY(writeAll(path, big));
        std::atomic<bool> stop = false;
        std::atomic<int> rewrites = 0;
        std::thread rewriter([&] {
            const QByteArray fd = QFile::encodeName(path);
            while (!stop) {
                // O_TRUNC empties the same file instead of replacing it, so a reader that already
                // has it open can meet an empty or half-written file.
                const int out = ::open(fd.constData(), O_WRONLY | O_TRUNC);
                for (qsizetype at = 0; out >= 0 && at < big.size(); at += 4096) {
                    // Writing in 4096-byte pieces leaves many moments when the file is incomplete:
                    // 60004 bytes take 15 writes, the last one of 2660 bytes.
                    if (::write(out, big.constData() + at, std::size_t(std::min<qsizetype>(4096, big.size() - at))) < 0)
                        break;
                }
                if (out >= 0)
                    ::close(out);
                ++rewrites;
            }
        });
        // Failures are collected, not checked inside the loop: QVERIFY returns from the function
        // when it fails, and destroying a thread that was not joined terminates the program.
        QStringList failures;
        for (int i = 0; i < 100; ++i) {
            const QString result = readAs(reader, path, target);
            if (result != QLatin1String("ok"))
                failures << result;
        }
        // The flag must be set before the join, or the rewriter would loop forever.
        stop = true;
        rewriter.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QVERIFY(rewrites > 0);
    }

    // Progress must keep a constant total, rise strictly and end at the full size; a callback
    // returning false must end the read with a cancelled problem.
    void readProgressAndCancel()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
        const QByteArray bytes = dictionaryOf(10 << 20);
        QVERIFY(writeAll(path, bytes));

        QList<std::pair<qint64, qint64>> calls;
        const Result<QByteArray> read = DictionaryFile::readBytes(path, [&](qint64 done, qint64 total) {
            calls.append({done, total});
            return true;
        });
        QCOMPARE(TestFiles::reasonOf(read), QStringLiteral("ok"));
        QCOMPARE(*read, bytes);
        QVERIFY(calls.size() >= 2);
        for (qsizetype i = 0; i < calls.size(); ++i) {
            QCOMPARE(calls[i].second, bytes.size());
            QVERIFY(i == 0 || calls[i].first > calls[i - 1].first);
        }
        QCOMPARE(calls.last().first, bytes.size());

        int asked = 0;
        // The first call returns true (1 < 2) and the second false (2 < 2), so a count of exactly
        // 2 shows that the callback is not called again after it refuses.
        const Result<EntryTable> stopped =
            DictionaryFile::read(path, DictionaryFile::Encoding::Cp1251, [&](qint64, qint64) { return ++asked < 2; });
        QVERIFY(!stopped);
        QCOMPARE(asked, 2);
        QVERIFY(stopped.problem().cancelled);
        QCOMPARE(stopped.problem().file, path);
        QVERIFY(stopped.problem().reason.contains(path));
    }

    // A cancelled copy must leave the existing target as it was.
    void copyProgressAndCancel()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from.txt"));
        const QString to = dir.filePath(QStringLiteral("to.txt"));
        const QByteArray bytes = dictionaryOf(5 << 20);
        QVERIFY(writeAll(from, bytes));
        QVERIFY(writeAll(to, "old"));

        qint64 last = 0;
        int calls = 0;
        // Returning the comparison checks the total on every call: a wrong total would cancel the
        // copy and fail the "ok" check below.
        const Result<Replaced> copied = FileCopy::replace(from, to, [&](qint64 done, qint64 total) {
            ++calls;
            last = done;
            return total == bytes.size();
        });
        QCOMPARE(TestFiles::reasonOf(copied), QStringLiteral("ok"));
        QVERIFY(calls >= 2);
        QCOMPARE(last, bytes.size());
        QCOMPARE(readAll(to), bytes);

        QVERIFY(writeAll(to, "old"));
        // Refuses once 2 MB of the 5 MB are done, so the cancellation comes in the middle of the
        // copy, not before it starts.
        const Result<Replaced> stopped =
            FileCopy::replace(from, to, [](qint64 done, qint64) { return done < (2 << 20); });
        QVERIFY(!stopped);
        QVERIFY(stopped.problem().cancelled);
        QCOMPARE(readAll(to), QByteArray("old"));
        // The exact listing also shows that the cancelled copy left no partial or temporary file
        // beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"from.txt", "to.txt"}));
    }
};

QTEST_GUILESS_MAIN(TestInputs)
#include "tst_inputs.moc"

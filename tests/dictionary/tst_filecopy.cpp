/*
 * Exercises the ways the program replaces a file on disk and checks what is left behind: the
 * bytes, the owner and mode, links, stray files beside the target, and the order of sync and
 * rename. Most tests are driven by tables, a slot ending in _data laying out rows and its namesake
 * running once per row in a fresh temporary folder. Where a row names a writer, writeWith usually
 * runs it and turns the outcome into text that the tests compare. Work that could block, hit a
 * resource limit or give up root for good runs in a child process, and its result comes back as an
 * exit code or a string. Some cases need root or strace and are skipped without them.
 */
#include "ChildProcess.h"
#include "TestFiles.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "FileCopy.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// Replaces @p target with one of the program's writers: "ok" (with a
// warning after a "|" when there is one) or the reason it failed.
QString writeWith(const QString &writer, const QString &target, const QString &source)
{
    // These two return a Result<Replaced>, which can carry a warning on success, so they share one
    // branch. Only "copy" reads the source; the tests pass an empty path for it when running other
    // writers.
    if (writer == QLatin1String("copy") || writer == QLatin1String("write")) {
        const Result<Replaced> replaced = writer == QLatin1String("copy")
            ? FileCopy::replace(source, target)
            : FileCopy::write(target, QByteArrayView("written\r\n"));
        if (!replaced)
            return replaced.problem().reason;
        // The "|" keeps a success with a warning apart from a plain one: a test that compares with
        // "ok" exactly also proves that there was no warning.
        return replaced->warning.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok|") + replaced->warning;
    }
    if (writer == QLatin1String("dictionary"))
        return TestFiles::reasonOf(DictionaryFile::save({{QStringLiteral("дом"), QStringLiteral("<до<м>")}}, target));
    // Any name not matched above ends up here, so a new writer needs a branch of its own before
    // this line.
    return TestFiles::reasonOf(SettingsFile::save(target, QStringLiteral("/x")));
}

// The names writeWith knows. Tables built from this list grow by themselves when a writer is
// added, but a name without a branch in writeWith would quietly test the settings writer a second
// time.
const QStringList kWriters{QStringLiteral("copy"), QStringLiteral("write"), QStringLiteral("dictionary"),
                           QStringLiteral("settings")};

// Looks at what a path names, or with followLinks false at the link itself. A failed call gives
// st_mode 0, which is no file type and no permission, so a missing file fails a comparison of
// types instead of passing for something. The word struct is needed because the function stat
// hides the type of the same name.
struct stat statOf(const QString &path, bool followLinks = true)
{
    struct stat st{};
    const QByteArray name = QFile::encodeName(path);
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        st.st_mode = 0;
    return st;
}

// The effective user is what the kernel goes by when a file is given to another owner or a device
// node is made, so tests ask this before trying either.
bool root()
{
    return geteuid() == 0;
}

} // namespace

// Each test builds its files in a QTemporaryDir that is removed when the slot returns, so rows
// cannot see each other's files. QVERIFY and QCOMPARE return from the slot on failure, and the
// folder is removed then too.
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
        // Large enough to need more than a small buffer, and with a zero byte inside: code that
        // took the content for a C string would stop after 1234 bytes, and the comparison of whole
        // arrays below would show it.
        QByteArray big(300000, 'x');
        big[1234] = '\0';
        QVERIFY(writeAll(from, big));
        if (targetExists)
            QVERIFY(writeAll(to, "old"));
        QCOMPARE(TestFiles::reasonOf(FileCopy::replace(from, to)), QStringLiteral("ok"));
        QCOMPARE(readAll(to), big);
        // entryList sorts by name, so the expected list has a fixed order, and a temporary file
        // left under a visible name would make it longer.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"from.txt", "to.txt"}));
    }

    // The same file under two spellings. Comparing path strings would take them for different
    // files, and a copy that emptied its target before reading the source would lose the content.
    void ontoItself()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("exc_rus.txt"));
        QVERIFY(writeAll(file, "whole"));
        QVERIFY(FileCopy::sameFile(file, dir.path() + QStringLiteral("/./exc_rus.txt")));
        // Copying a file onto itself counts as success, not as an error, and leaves the bytes
        // alone.
        QVERIFY(FileCopy::replace(file, dir.path() + QStringLiteral("/./exc_rus.txt")));
        QCOMPARE(readAll(file), QByteArray("whole"));
    }

    // Two rows spoil the source and two the target. Every one must give a reason and leave the
    // folder as it was.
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
        const Result<Replaced> copied = FileCopy::replace(dir.filePath(from), dir.filePath(to));
        QVERIFY(!copied);
        QVERIFY(!copied.problem().reason.isEmpty());
        // In the first two rows this is the target itself, which must survive a source that cannot
        // be read; in the other two it is a bystander.
        QCOMPARE(readAll(dir.filePath(QStringLiteral("to.txt"))), QByteArray("old"));
        // QDir::Files leaves out the subfolder, so the same two names are expected in every row.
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
        // 200000 bytes against a limit of 50000 fail part way through the data. In the small rows
        // 100 bytes go over a limit of 10, where the error may not show until a buffer is flushed.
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
        // Both files are written before the fork, while no limit holds yet. The parent never takes
        // the limit on, so it can go on writing and checking afterwards.
        QVERIFY(writeAll(to, QByteArray(5, 'o')));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Going over the limit raises SIGXFSZ, which ends a process by default. With the
            // signal ignored the write fails with EFBIG instead, and the writer gets an error to
            // report, as it would on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            // The first value is the soft limit, the one that is enforced; the second, the hard
            // limit, stays open.
            const rlimit fsize{rlim_t(limit), RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &fsize);
            QString said;
            if (writer == QLatin1String("copy")) {
                said = TestFiles::reasonOf(FileCopy::replace(from, to));
            } else if (writer == QLatin1String("dictionary")) {
                EntryList list;
                // One row whose word alone is as long as the size asked for, so the saved text is
                // sure to pass the limit.
                list.Replace({{QString(size, u'w'), QStringLiteral("<x>")}});
                said = TestFiles::reasonOf(DictionaryFile::save(list.rows(), to));
            } else {
                said = TestFiles::reasonOf(SettingsFile::save(to, QString(size, u'p')));
            }
            // Exit codes carry the verdict: 0 the write went through, 1 it failed and named the
            // size limit, 2 it failed for some other reason. _exit ends the child here, without
            // unwinding the stack, so the child's copy of the QTemporaryDir does not delete the
            // folder the parent is about to check.
            _exit(said == QLatin1String("ok") ? 0 : (said.contains(QStringLiteral("превысил допустимый размер")) ? 1 : 2));
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // False when a signal ended the child, in which case there is no exit code to read.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1); // failed, saying why
        QCOMPARE(readAll(to), QByteArray(5, 'o'));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"from.txt", "to.txt"}));
    }

    // A folder, a device node or a FIFO chosen as the target is refused by
    // every writer and stays what it was; no writer waits on a FIFO.
    void notRegularTargetRefused_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each kind with a word its refusal must contain. The link to a FIFO shares the FIFO's
        // word: a writer has to judge what the link leads to, not the link. With four writers this
        // makes sixteen rows.
        const QList<std::pair<const char *, const char *>> kinds{
            {"fifo", "канал"}, {"link to fifo", "канал"}, {"folder", "папка"}, {"device", "устройство"}};
        for (const QString &writer : kWriters) {
            for (const auto &[kind, reason] : kinds)
                QTest::addRow("%s onto %s", qPrintable(writer), kind) << writer << kind << reason;
        }
    }
    void notRegularTargetRefused()
    {
        QFETCH(QString, writer);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.txt"));
        QVERIFY(writeAll(source, "source\r\n"));
        const QString target = dir.filePath(QStringLiteral("target"));
        const QByteArray name = QFile::encodeName(target);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("link to fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("fifo")), target));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target));
        } else if (root()) {
            // A node of its own, so that a faulty writer cannot replace the system's /dev/null.
            QCOMPARE(mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        } else {
            // Without root a faulty writer could not replace /dev/null itself.
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), target));
        }
        // statOf follows links here, so for a link this is the type of the FIFO or device behind
        // it, and the check after the write covers what the link leads to.
        const mode_t type = statOf(target).st_mode & S_IFMT;
        // QDir::System is needed to have FIFOs and device nodes listed; without it the listing
        // would miss the very targets under test.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

        // Opening a FIFO can block until the other end is opened. In a child process a writer
        // caught that way, or one that crashes, is reported through the outcome and does not take
        // the test program with it.
        const ChildProcess::Outcome outcome = ChildProcess::run([&] { return writeWith(writer, target, source); });
        QVERIFY2(outcome.finished, qPrintable(QStringLiteral("the writer did not end (signal %1)").arg(outcome.signal)));
        // The message has to name the path the user chose, which for a link is the link and not
        // the file behind it.
        QVERIFY2(outcome.output.contains(reason) && outcome.output.contains(target), qPrintable(outcome.output));
        QCOMPARE(statOf(target).st_mode & S_IFMT, type);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
    }

    // Only a regular file with exactly the bytes holds them; a FIFO is
    // looked at without waiting for a writer, and a file the system would
    // have to read from disk again counts as not holding them.
    void holds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("holds");
        QTest::newRow("the same bytes") << "same" << true;
        QTest::newRow("through a link") << "link" << true;
        QTest::newRow("one byte other") << "other" << false;
        QTest::newRow("a byte longer") << "longer" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a FIFO") << "fifo" << false;
        QTest::newRow("only on disk") << "evicted" << false;
    }
    void holds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, holds);
        QTemporaryDir dir;
        // Several chunks of the comparison, the last one short.
        QByteArray bytes(3 * 1024 * 1024 + 17, 'a');
        // Marks that differ from place to place: offset 0 gets '0', 4099 gets '9', 8198 gets '8'.
        // As 4099 is no multiple of 4096, the marks drift against block borders, and a comparison
        // that read the wrong block would not find equal bytes.
        for (qsizetype i = 0; i < bytes.size(); i += 4099)
            bytes[i] = char('0' + i % 10);
        const QString path = dir.filePath(QStringLiteral("copy.txt"));
        const QByteArray name = QFile::encodeName(path);
        // The kind "missing" matches none of these branches, so nothing is created at the path.
        if (kind == QLatin1String("same") || kind == QLatin1String("evicted")) {
            QVERIFY(writeAll(path, bytes));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(writeAll(dir.filePath(QStringLiteral("real.txt")), bytes));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.txt")), path));
        } else if (kind == QLatin1String("other")) {
            QByteArray other = bytes;
            other[other.size() - 2] = 'b'; // in the last chunk
            QVERIFY(writeAll(path, other));
        } else if (kind == QLatin1String("longer")) {
            // The first bytes all agree, so only a check of the length, or of the end of the file,
            // can tell the two apart.
            QVERIFY(writeAll(path, bytes + 'a'));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        }
        if (kind == QLatin1String("evicted")) {
            // Put on disk and dropped from memory, where the file system can.
            const int fd = ::open(name.constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            // The sync has to come first: POSIX_FADV_DONTNEED drops only pages already written
            // back, and pages still dirty would stay in memory.
            QCOMPARE(::fsync(fd), 0);
            QCOMPARE(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
            // The mapping is there only to ask mincore which pages are in memory. Nothing reads
            // through it, since that would bring the pages back. It stays valid after the
            // descriptor is closed.
            void *map = ::mmap(nullptr, std::size_t(bytes.size()), PROT_READ, MAP_SHARED, fd, 0);
            ::close(fd);
            QVERIFY(map != MAP_FAILED);
            // One byte for each page, rounded up: 3145745 bytes take 768 full pages of 4096 bytes
            // and one for the last 17 bytes, 769 in all.
            std::vector<unsigned char> resident(std::size_t(bytes.size() + 4095) / 4096);
            QCOMPARE(::mincore(map, std::size_t(bytes.size()), resident.data()), 0);
            ::munmap(map, std::size_t(bytes.size()));
            // The lowest bit of each byte says that the page is in memory. The advice to drop
            // pages is only a hint, and if a page stayed, the case this row is about has not been
            // set up.
            if (std::any_of(resident.begin(), resident.end(), [](unsigned char c) { return c & 1; }))
                QSKIP("this file system keeps the file in memory");
        }
        // For the evicted file the answer is false although the bytes on disk are equal.
        QCOMPARE(FileCopy::holds(path, bytes), holds);
    }

    // The replaced file keeps its owner, group and mode, whoever writes it.
    void keepsOwnerAndMode_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner"); // -1: the process's own
        QTest::addColumn<int>("group");
        QTest::newRow("copy, 0600") << "copy" << 0600 << -1 << -1;
        QTest::newRow("write, 0640") << "write" << 0640 << -1 << -1;
        QTest::newRow("dictionary, 0604") << "dictionary" << 0604 << -1 << -1;
        QTest::newRow("settings, 0755") << "settings" << 0755 << -1 << -1;
        QTest::newRow("copy, another user's 0600") << "copy" << 0600 << 65534 << 65534;
        QTest::newRow("dictionary, another user's 0644") << "dictionary" << 0644 << 65534 << 65534;
        // Only the group is foreign here, as with a file shared by a group: the owner stays the
        // process's own and both ids must come through.
        QTest::newRow("write, group-shared 0660") << "write" << 0660 << -1 << 65534;
        QTest::newRow("copy, another user's set-group 02755") << "copy" << 02755 << 65534 << 65534;
    }
    void keepsOwnerAndMode()
    {
        QFETCH(QString, writer);
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(int, group);
        // Rows with -1 for both ids run for any user.
        if ((owner >= 0 || group >= 0) && !root())
            QSKIP("giving a file to another user or group needs root");
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.txt"));
        const QString target = dir.filePath(QStringLiteral("exc_rus.txt"));
        QVERIFY(writeAll(source, "source\r\n"));
        QVERIFY(writeAll(target, "old"));
        // An id of -1 tells chown to leave that id as it is, so rows without a foreign owner pass
        // through the same call.
        QCOMPARE(::chown(QFile::encodeName(target).constData(), uid_t(owner), gid_t(group)), 0);
        // This must follow chown, which can clear the set-group bit: the other way round the 02755
        // row could start from 0755.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
        const struct stat before = statOf(target);

        const QString result = writeWith(writer, target, source);
        QCOMPARE(result, QStringLiteral("ok"));
        QVERIFY(readAll(target) != "old");
        const struct stat after = statOf(target);
        QVERIFY(after.st_ino != before.st_ino); // replaced, not written in place
        // The mask 07777 drops the file type but keeps the set-user, set-group and sticky bits
        // along with the nine permission bits.
        QCOMPARE(after.st_mode & 07777, mode_t(mode));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"exc_rus.txt", "source.txt"}));
    }

    // A process that may not give the file back to its owner still replaces
    // it, keeps the mode, and says what it could not keep; a file it may not
    // read or has made read-only is refused. Played by a child that becomes
    // the unprivileged user 65534 (nobody).
    void ownerNotKeptIsSaid()
    {
        if (!root())
            QSKIP("needs root to set up a file of another user and to become another user");
        QTemporaryDir dir;
        // A QTemporaryDir is open to its owner only. The child needs to create a file in it and
        // rename it over root's, and both depend on write permission for the folder, not for the
        // file.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString target = dir.filePath(QStringLiteral("exc_rus.txt"));
        const QString secret = dir.filePath(QStringLiteral("secret.txt"));
        QVERIFY(writeAll(target, "old"));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0666), 0); // root's, open to everyone
        QVERIFY(writeAll(secret, "root's"));
        QCOMPARE(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
        const QString readOnly = dir.filePath(QStringLiteral("read-only.txt"));
        QVERIFY(writeAll(readOnly, "kept"));
        // Owned by the child's own user, so the refusal below comes from the missing write
        // permission and not from a foreign owner.
        QCOMPARE(::chown(QFile::encodeName(readOnly).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);

        const ChildProcess::Outcome outcome = ChildProcess::run([&] {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. Clearing the extra groups also takes away any access or membership that
            // came from root's own.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                return QStringLiteral("could not become nobody");
            // One line for each attempt, in the order checked below. The parent can learn the
            // results only through this string, as the child cannot return to root.
            return writeWith(QStringLiteral("write"), target, {}) + u'\n'
                + TestFiles::reasonOf(DictionaryFile::read(secret)) + u'\n'
                + writeWith(QStringLiteral("write"), readOnly, {});
        });
        QVERIFY(outcome.finished);
        const QStringList lines = outcome.output.split(u'\n');
        // This also catches a child that could not change its user, since it answers with a single
        // line.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QLatin1String("ok|")) && lines[0].contains(QStringLiteral("владелец (root)"))
                     && lines[0].contains(QStringLiteral("группа (root)")) && lines[0].contains(target),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QStringLiteral("нет прав")) && lines[1].contains(secret), qPrintable(lines[1]));
        // Its own file, made read-only, is not replaced.
        QVERIFY2(lines[2].contains(QStringLiteral("защищён от записи")) && lines[2].contains(readOnly), qPrintable(lines[2]));
        QCOMPARE(readAll(readOnly), QByteArray("kept"));
        QCOMPARE(readAll(target), QByteArray("written\r\n"));
        const struct stat after = statOf(target);
        // The new file belongs to whoever made it, which is what the warning in the first line is
        // about. The mode is still the old 0666, which the usual umask would have cut down.
        QCOMPARE(after.st_uid, uid_t(65534));
        QCOMPARE(after.st_mode & 07777, mode_t(0666));
    }

    // A new file made as a copy (a backup) takes its source's mode, not the
    // usual one; a new file written from memory gets the usual one.
    void newFileModes_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("sourceMode");
        QTest::newRow("backup of 0600") << "copy" << 0600;
        QTest::newRow("backup of 0640") << "copy" << 0640;
        // With the common umask 022 a file merely created with mode 0664 would end as 0644, so
        // this row shows that the mode is set explicitly.
        QTest::newRow("backup of 0664") << "copy" << 0664;
        // The 0 stands for no source mode to keep; the expected mode is then worked out from the
        // umask. The source file gets mode 0 in this row, but this writer does not read it.
        QTest::newRow("written") << "write" << 0;
    }
    void newFileModes()
    {
        QFETCH(QString, writer);
        QFETCH(int, sourceMode);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("exc_rus.txt"));
        const QString target = dir.filePath(QStringLiteral("exc_rus.bak"));
        QVERIFY(writeAll(source, "source\r\n"));
        QCOMPARE(::chmod(QFile::encodeName(source).constData(), mode_t(sourceMode)), 0);
        // umask can be read only by setting it, so a value is put in and the old one restored at
        // once, before the writer runs.
        const mode_t mask = umask(022);
        umask(mask);
        QCOMPARE(writeWith(writer, target, source), QStringLiteral("ok"));
        // For a file written from memory a umask of 022 gives 0666 & ~022 = 0644.
        QCOMPARE(statOf(target).st_mode & 07777, sourceMode ? mode_t(sourceMode) : (0666 & ~mask));
    }

    // A link as the target stays a link; the file it names is replaced and
    // keeps its mode. A hard link is the same file.
    void linksFollowed()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
        const QString real = dir.filePath(QStringLiteral("real/exc_rus.txt"));
        const QString link = dir.filePath(QStringLiteral("exc_rus.txt"));
        QVERIFY(writeAll(real, "old"));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0600), 0);
        QVERIFY(QFile::link(real, link));
        QCOMPARE(writeWith(QStringLiteral("write"), link, {}), QStringLiteral("ok"));
        // Looked at without following it: a rename onto the link's own path would have put a
        // regular file here.
        QVERIFY(S_ISLNK(statOf(link, false).st_mode));
        QCOMPARE(readAll(real), QByteArray("written\r\n"));
        QCOMPARE(statOf(real).st_mode & 07777, mode_t(0600));
        // The folder of the real file is the one to check for leftovers, as the replacement
        // happens there and not beside the link.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files), QStringList{"exc_rus.txt"});

        const QString hard = dir.filePath(QStringLiteral("hard.txt"));
        QCOMPARE(::link(QFile::encodeName(real).constData(), QFile::encodeName(hard).constData()), 0);
        // One path is a second name of the file, the other a link to its first name; both lead to
        // the same inode.
        QVERIFY(FileCopy::sameFile(hard, link));
        QVERIFY(!FileCopy::sameFile(hard, dir.filePath(QStringLiteral("missing.txt"))));
        QVERIFY(FileCopy::replace(hard, link));
        QCOMPARE(statOf(hard).st_nlink, nlink_t(2)); // not split by a copy onto itself
    }

    // Targets a save must treat as they are: a file made read-only is
    // refused whoever runs the program (root too), a link not pointing to a
    // file yet makes that file and stays a link, a file of two names keeps
    // both, a name at the system's limit is written, and a folder that takes
    // no new file is named as such.
    void targetsAsTheyAre_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("outcome"); // "ok" or a part of the reason
        for (const QString &writer : kWriters) {
            // The copy writer needs a source file, and this test passes none.
            if (writer == QLatin1String("copy"))
                continue;
            const QByteArray w = writer.toLatin1();
            QTest::newRow("read-only, " + w) << "read-only" << writer << "защищён от записи";
            QTest::newRow("dangling link, " + w) << "dangling link" << writer << "ok";
            QTest::newRow("hard link, " + w) << "hard link" << writer << "ok";
            QTest::newRow("255-byte name, " + w) << "long name" << writer << "ok";
            QTest::newRow("/proc, " + w) << "proc" << writer << "в папке «/proc» нельзя создавать файлы";
        }
    }
    void targetsAsTheyAre()
    {
        QFETCH(QString, kind);
        QFETCH(QString, writer);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        QString target = dir.filePath(QStringLiteral("exc_rus.txt"));
        // The second place in the dangling link and hard link cases: the file the link is to
        // create, or the other name of the target. Its folder is made for every kind.
        const QString other = dir.filePath(QStringLiteral("real/exc_rus.txt"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
        if (kind == QLatin1String("read-only")) {
            QVERIFY(writeAll(target, "kept"));
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        } else if (kind == QLatin1String("dangling link")) {
            // The path counts from the folder of the link, not from the working directory of the
            // process, so a writer that resolves the link itself has to join the two.
            QVERIFY(QFile::link(QStringLiteral("real/exc_rus.txt"), target)); // relative, as ln -s makes it
        } else if (kind == QLatin1String("hard link")) {
            QVERIFY(writeAll(target, "old"));
            QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()), 0);
        } else if (kind == QLatin1String("long name")) {
            // 125 two-byte letters, ".txt" and one more: 255 bytes, the limit.
            target = dir.filePath(QString(125, u'д') + QStringLiteral(".txtx"));
            // A temporary name made by adding a suffix to this one would be over the limit, so the
            // writer needs a shorter name for it.
            QVERIFY(writeAll(target, "old"));
        } else {
            // The folder exists but takes no new files, not even from root, so this row needs no
            // setting up of permissions.
            target = QStringLiteral("/proc/nope.txt");
        }
        const QString result = writeWith(writer, target, {});
        // A success must be exactly "ok", so one with a warning fails here. For a refusal, part of
        // the reason is enough.
        QVERIFY2(outcome == QLatin1String("ok") ? result == outcome : result.contains(outcome), qPrintable(result));
        if (kind == QLatin1String("read-only"))
            QCOMPARE(readAll(target), QByteArray("kept"));
        if (kind == QLatin1String("dangling link")) {
            QVERIFY(S_ISLNK(statOf(target, false).st_mode));
            QCOMPARE(readAll(other), readAll(target));
        }
        if (kind == QLatin1String("hard link")) {
            // Renaming a new file over one name would give that name an inode of its own and leave
            // the old content under the other. A count still at 2 shows that the names were not
            // split.
            QCOMPARE(statOf(target).st_nlink, nlink_t(2));
            QVERIFY(FileCopy::sameFile(target, other));
            QVERIFY(readAll(other) != QByteArray("old"));
        }
        // Hidden and system entries are listed too, so a leftover temporary file with a leading
        // dot would count. The one entry expected is the target, the other file being in a
        // subfolder; the /proc row puts nothing in this folder.
        if (kind != QLatin1String("proc")) // nothing left beside
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
    }

    void syncedBeforeAndAfterRename_data()
    {
        QTest::addColumn<bool>("later");
        QTest::newRow("synced at once") << false;
        QTest::newRow("left to the system, synced after") << true;
    }

    // The order that makes a replace survive a power loss, seen in the system
    // calls of a real process: the new file is synced, renamed over the old
    // one, and then its folder is synced. A copy left to the system is only
    // renamed, and synced, file and folder, when asked to be.
    void syncedBeforeAndAfterRename()
    {
        QFETCH(bool, later);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("exc_rus.txt"));
        const QString log = dir.filePath(QStringLiteral("calls.log"));
        QVERIFY(writeAll(target, "old"));
        QProcess child;
        // LeakSanitizer cannot work under a tracer and would end the child.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(env);
        // With -f each line of the log starts with a process id and calls made by child processes
        // and threads are recorded too; -qq keeps strace's own messages out. Only opening, syncing
        // and renaming are traced, all that the steps below are built from.
        QStringList args{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                         QStringLiteral("-e"), QStringLiteral("trace=openat,fsync,fdatasync,rename,renameat,renameat2"),
                         QStringLiteral(WRITECHILD), target};
        if (later)
            args << QStringLiteral("later");
        child.start(strace, args);
        QVERIFY(child.waitForFinished(60000));
        const QByteArray calls = readAll(log);
        // A failure with an empty log means that strace could not attach at all, as in some
        // containers. If calls were logged, the failure is the traced program's and the check
        // below reports it.
        if (child.exitCode() != 0 && calls.isEmpty())
            QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + QString::fromLocal8Bit(child.readAllStandardError())));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(readAll(target), QByteArray("written\r\n"));

        // 'PID openat(AT_FDCWD, "PATH", FLAGS) = FD', 'PID fsync(FD)   = 0', 'PID rename("A", "B") = 0'
        // (strace pads before the "=")
        const QRegularExpression opened(QStringLiteral("openat\\(AT_FDCWD, \"([^\"]*)\", ([^)]*)\\) += (\\d+)"));
        // Only calls that returned 0 match, so a failed sync does not count as a step.
        const QRegularExpression synced(QStringLiteral("f(?:data)?sync\\((\\d+)\\) += 0"));
        // Covers rename, renameat and renameat2, with or without the folder argument before each
        // path, since which one is used depends on the C library and on Qt.
        const QRegularExpression renamed(QStringLiteral("rename(?:at2?)?\\((?:AT_FDCWD, )?\"([^\"]*)\", (?:AT_FDCWD, )?\"([^\"]*)\""));
        // strace shows a sync with a descriptor number only, so the path is looked up from the
        // last open that returned that number. Numbers are reused after a close, and a later open
        // overwrites the older path.
        QHash<QString, QString> pathOfFd;
        QStringList steps;
        for (const QByteArray &line : calls.split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (const auto m = opened.match(text); m.hasMatch()) {
                pathOfFd[m.captured(3)] = m.captured(1);
            } else if (const auto m = synced.match(text); m.hasMatch()) {
                steps << QStringLiteral("sync ") + pathOfFd.value(m.captured(1));
            } else if (const auto m = renamed.match(text); m.hasMatch()) {
                steps << QStringLiteral("rename ") + m.captured(1) + QStringLiteral(" to ") + m.captured(2);
            }
        }
        // Finds the rename that ends at the target. The path is escaped, as its dots would match
        // any character, and "$" keeps longer paths that begin with it from matching.
        const qsizetype rename = steps.indexOf(QRegularExpression(QStringLiteral("^rename .* to ") + QRegularExpression::escape(target) + u'$'));
        QVERIFY2(rename >= 0, qPrintable(steps.join(u'\n')));
        // The second word of "rename A to B" is A, which holds as long as the path has no space in
        // it.
        const QString temp = steps[rename].section(u' ', 1, 1);
        // The temporary file is the target's name with a suffix, so it lies in the same folder,
        // where a rename stays within one file system and swaps the files in one step.
        QVERIFY(temp.startsWith(target + u'.'));
        if (later) {
            QVERIFY2(!steps.contains(QStringLiteral("sync ") + temp), qPrintable(steps.join(u'\n')));
            // The file is synced under its final name, since by then the temporary name is gone,
            // and the folder comes right after it: with the rename at index 0 these are steps 1
            // and 2.
            QVERIFY2(steps.indexOf(QStringLiteral("sync ") + target, rename) == rename + 1, qPrintable(steps.join(u'\n')));
            QVERIFY2(steps.indexOf(QStringLiteral("sync ") + dir.path(), rename) == rename + 2, qPrintable(steps.join(u'\n')));
        } else {
            // For the steps sync of the temporary file, rename, sync of the folder, the rename is
            // at index 1 and the others are expected at 0 and 2. Renaming before the data is on
            // disk could leave an empty or partial file under the target's name after a power
            // loss; without the folder's sync the rename itself might be lost.
            QVERIFY2(steps.indexOf(QStringLiteral("sync ") + temp) == rename - 1, qPrintable(steps.join(u'\n')));
            QVERIFY2(steps.indexOf(QStringLiteral("sync ") + dir.path(), rename) == rename + 1, qPrintable(steps.join(u'\n')));
        }
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFileCopy)
#include "tst_filecopy.moc"

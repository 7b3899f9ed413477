/*
 * Writes whole files and copies them by way of a ReplacingFile: open, write the parts in order,
 * then commit, which is reached only if each earlier step succeeded. Early returns therefore leave
 * before the target is replaced. A copy reads its source through an InputFile chunk by chunk,
 * while a Qt resource is loaded whole and handed to write(). With Sync::Later the commit skips the
 * disk, and sync() has to follow before the copy is relied on. Problems travel back as Result
 * values.
 */
#include "FileCopy.h"

#include "InputFile.h"
#include "SystemReason.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace FileCopy {
namespace {

// Between two reports of a copy's progress.
constexpr qint64 kChunk = qint64(1) << 20;

} // namespace

Result<Replaced> write(const QString &path, QByteArrayView bytes, Sync sync)
{
    return write(path, std::vector<QByteArrayView>{bytes}, sync);
}

Result<Replaced> write(const QString &path, const std::vector<QByteArrayView> &pieces, Sync sync)
{
    ReplacingFile out(path);
    // There is no source file whose mode could be handed over, so -1 stands where replace() passes
    // the permission bits.
    if (const Result<void> opened = out.open(-1); !opened)
        return opened.problem();
    for (const QByteArrayView piece : pieces) {
        if (const Result<void> written = out.write(piece.data(), piece.size()); !written)
            return written.problem();
    }
    return out.commit(sync == Sync::Now);
}

bool holds(const QString &path, QByteArrayView bytes)
{
    // Not blocking on a FIFO's other end, nor waiting for a disk.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    // A different size settles the answer without a read, and the buffer is then not allocated at
    // all. An empty regular file matches empty bytes, as the loop never runs.
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == bytes.size();
    QByteArray chunk(same ? kChunk : 0, Qt::Uninitialized);
    for (qint64 done = 0; same && done < bytes.size();) {
        iovec part{chunk.data(), std::size_t(std::min<qint64>(kChunk, bytes.size() - done))};
        // Only what the system holds in memory: a part it would read from
        // disk fails with EAGAIN, and the file is written instead.
        const ssize_t n = ::preadv2(fd, &part, 1, done, RWF_NOWAIT);
        // A short read is fine: just the n bytes received are compared, and the next read starts
        // after them. Zero, from a file cut meanwhile, or -1 ends the loop as "not the same".
        same = n > 0 && std::memcmp(chunk.constData(), bytes.data() + done, std::size_t(n)) == 0;
        done += n > 0 ? n : 0;
    }
    ::close(fd);
    return same;
}

Result<void> sync(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // errno is taken before close(), which could overwrite it.
        const FileProblem problem = SystemReason::problem(errno, path);
        if (fd >= 0)
            ::close(fd);
        return problem;
    }
    ::close(fd);
    if (const Result<void> synced = ReplacingFile::syncFolder(QFileInfo(path).absolutePath()); !synced)
        return FileProblem::about(path, synced.problem().reason);
    return {};
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa{};
    struct stat sb{};
    // An inode number is unique only within its device, so both must agree. A missing file gives
    // false, which lets replace() go on to create a new target.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Result<Replaced> replace(const QString &from, const QString &to, const Progress &progress, Sync sync)
{
    // A file compiled into the program (the sample dictionary) is no file
    // another program could change.
    if (from.startsWith(u':')) {
        QFile resource(from);
        if (!resource.open(QIODevice::ReadOnly))
            return FileProblem::about(to, QStringLiteral("встроенный файл «%1» не найден").arg(from));
        return write(to, resource.readAll(), sync);
    }
    if (sameFile(from, to))
        return Replaced{};

    // What went wrong with the source is told as a problem of the copy.
    const auto notRead = [&to](const FileProblem &problem) { return FileProblem::about(to, problem.reason); };
    InputFile in;
    if (const Result<void> opened = in.open(from, InputFile::defaultLimit); !opened)
        return notRead(opened.problem());
    ReplacingFile out(to);
    if (const Result<void> opened = out.open(int(in.permissions())); !opened)
        return opened.problem();
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const Result<qint64> n = in.read(buffer.data(), buffer.size());
        if (!n)
            return notRead(n.problem());
        if (*n == 0)
            break;
        if (const Result<void> written = out.write(buffer.constData(), *n); !written)
            return written.problem();
        done += *n;
        // Asked after each written chunk, so a cancel on the last one still prevents the commit.
        // An empty source never gets here.
        if (progress && !progress(done, in.size()))
            return FileProblem::about(to, QStringLiteral("копирование «%1» отменено").arg(from), true);
    }
    return out.commit(sync == Sync::Now);
}

} // namespace FileCopy

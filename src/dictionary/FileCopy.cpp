#include "FileCopy.h"

#include "InputFile.h"
#include "ReplacingFile.h"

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

Result failed(const QString &reason)
{
    Result result;
    result.error = reason;
    return result;
}

Result writeBytes(const QString &path, QByteArrayView bytes, int newPermissions, Sync sync)
{
    ReplacingFile out(path);
    Result result;
    if (out.open(newPermissions, &result.error) && out.write(bytes.data(), bytes.size(), &result.error))
        result.ok = out.commit(&result.error, &result.warning, sync == Sync::Now);
    return result;
}

} // namespace

Result write(const QString &path, QByteArrayView bytes, Sync sync)
{
    return writeBytes(path, bytes, -1, sync);
}

bool holds(const QString &path, QByteArrayView bytes)
{
    // Not blocking on a FIFO's other end, nor waiting for a disk.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == bytes.size();
    QByteArray chunk(same ? kChunk : 0, Qt::Uninitialized);
    for (qint64 done = 0; same && done < bytes.size();) {
        iovec part{chunk.data(), std::size_t(std::min<qint64>(kChunk, bytes.size() - done))};
        // Only what the system holds in memory: a part it would read from
        // disk fails with EAGAIN, and the file is written instead.
        const ssize_t n = ::preadv2(fd, &part, 1, done, RWF_NOWAIT);
        same = n > 0 && std::memcmp(chunk.constData(), bytes.data() + done, std::size_t(n)) == 0;
        done += n > 0 ? n : 0;
    }
    ::close(fd);
    return same;
}

bool sync(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error)
            *error = SystemReason::text(errno, path);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return ReplacingFile::syncFolder(QFileInfo(path).absolutePath(), error);
}

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    const Result result = write(path, QByteArrayView(bytes));
    if (!result.ok && error)
        *error = result.error;
    return result.ok;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa{};
    struct stat sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Result replace(const QString &from, const QString &to, const Progress &progress, Sync sync)
{
    // A file compiled into the program (the sample dictionary) is no file
    // another program could change.
    if (from.startsWith(u':')) {
        QFile resource(from);
        if (!resource.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("встроенный файл «%1» не найден").arg(from));
        return writeBytes(to, resource.readAll(), -1, sync);
    }
    if (sameFile(from, to)) {
        Result same;
        same.ok = true;
        return same;
    }

    Result result;
    InputFile in;
    if (!in.open(from, InputFile::defaultLimit, &result.error))
        return result;
    ReplacingFile out(to);
    if (!out.open(int(in.permissions()), &result.error))
        return result;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size(), &result.error);
        if (n < 0)
            return result;
        if (n == 0)
            break;
        if (!out.write(buffer.constData(), n, &result.error))
            return result;
        done += n;
        if (progress && !progress(done, in.size())) {
            result.cancelled = true;
            result.error = QStringLiteral("копирование «%1» отменено").arg(from);
            return result;
        }
    }
    result.ok = out.commit(&result.error, &result.warning, sync == Sync::Now);
    return result;
}

bool replace(const QString &from, const QString &to, QString *error)
{
    const Result result = replace(from, to, Progress());
    if (!result.ok && error)
        *error = result.error;
    return result.ok;
}

} // namespace FileCopy

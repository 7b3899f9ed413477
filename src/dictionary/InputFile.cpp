#include "InputFile.h"

#include "SystemReason.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Between two reports of progress; small enough for a status line that moves.
constexpr qint64 kChunk = qint64(4) << 20;

} // namespace

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<void> InputFile::open(const QString &path, qint64 limit)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_path = path;
    m_limit = limit;
    m_read = 0;
    // Without O_NONBLOCK a FIFO would block here until a writer came.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return SystemReason::problem(errno, path);
    struct stat st{};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = SystemReason::text(errno, path);
    else if (!S_ISREG(st.st_mode))
        refusal = SystemReason::notRegularFile(path, st.st_mode);
    else if (st.st_size > limit)
        refusal = SystemReason::tooLarge(path, limit);
    if (!refusal.isEmpty()) {
        ::close(fd);
        return FileProblem{path, refusal};
    }
    m_fd = fd;
    m_size = st.st_size;
    m_permissions = st.st_mode & 0777;
    m_modified = st.st_mtim;
    m_statusChanged = st.st_ctim;
    return {};
}

Result<qint64> InputFile::read(char *buffer, qint64 max)
{
    // One byte more than the limit allows is asked for, to see a file that grew past it.
    const qint64 want = std::min(max, m_limit - m_read + 1);
    ssize_t n;
    do {
        n = ::read(m_fd, buffer, std::size_t(std::max<qint64>(want, 0)));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return SystemReason::problem(errno, m_path);
    m_read += n;
    if (m_read > m_limit)
        return FileProblem{m_path, SystemReason::tooLarge(m_path, m_limit)};
    return qint64(n);
}

Result<qint64> InputFile::readAt(qint64 offset, char *buffer, qint64 max) const
{
    ssize_t n;
    do {
        n = ::pread(m_fd, buffer, std::size_t(std::max<qint64>(max, 0)), off_t(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return SystemReason::problem(errno, m_path);
    return qint64(n);
}

bool InputFile::changedSinceOpen() const
{
    const auto same = [](const timespec &a, const timespec &b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    struct stat st{};
    if (::fstat(m_fd, &st) != 0)
        return true;
    // Unlinking the file, as a rename over its name does, sets its status
    // change time without touching its bytes.
    return st.st_size != m_size || !same(st.st_mtim, m_modified)
           || (st.st_nlink > 0 && !same(st.st_ctim, m_statusChanged));
}

Result<QByteArray> InputFile::readAll(const Progress &progress)
{
    QByteArray bytes;
    // Room for the size seen at the open and one byte more, so that the end
    // of a file that kept its size is seen without growing the buffer.
    qint64 room = std::min(m_size, m_limit) + 1;
    bytes.resize(room);
    qint64 used = 0;
    for (;;) {
        if (used == room) {
            room = std::min(room * 2, m_limit + 1);
            bytes.resize(room);
        }
        const Result<qint64> n = read(bytes.data() + used, std::min(room - used, kChunk));
        if (!n)
            return n.problem();
        if (*n == 0)
            break;
        used += *n;
        if (progress && !progress(used, m_size))
            return FileProblem{m_path, QStringLiteral("чтение «%1» отменено").arg(m_path), true};
    }
    bytes.truncate(used);
    return bytes;
}

Result<QByteArray> InputFile::readFile(const QString &path, qint64 limit, const Progress &progress)
{
    InputFile file;
    if (const Result<void> opened = file.open(path, limit); !opened)
        return opened.problem();
    return file.readAll(progress);
}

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

bool InputFile::open(const QString &path, qint64 limit, QString *error)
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
    if (fd < 0) {
        if (error)
            *error = SystemReason::text(errno, path);
        return false;
    }
    struct stat st{};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = SystemReason::text(errno, path);
    else if (!S_ISREG(st.st_mode))
        refusal = SystemReason::notRegularFile(path, st.st_mode);
    else if (st.st_size > limit)
        refusal = SystemReason::tooLarge(path, limit);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = st.st_size;
    m_permissions = st.st_mode & 0777;
    return true;
}

qint64 InputFile::read(char *buffer, qint64 max, QString *error)
{
    // One byte more than the limit allows is asked for, to see a file that grew past it.
    const qint64 want = std::min(max, m_limit - m_read + 1);
    ssize_t n;
    do {
        n = ::read(m_fd, buffer, std::size_t(std::max<qint64>(want, 0)));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (error)
            *error = SystemReason::text(errno, m_path);
        return -1;
    }
    m_read += n;
    if (m_read > m_limit) {
        if (error)
            *error = SystemReason::tooLarge(m_path, m_limit);
        return -1;
    }
    return n;
}

std::optional<QByteArray> InputFile::readAll(QString *error, const Progress &progress, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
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
        const qint64 n = read(bytes.data() + used, std::min(room - used, kChunk), error);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        used += n;
        if (progress && !progress(used, m_size)) {
            if (cancelled)
                *cancelled = true;
            if (error)
                *error = QStringLiteral("чтение «%1» отменено").arg(m_path);
            return std::nullopt;
        }
    }
    bytes.truncate(used);
    return bytes;
}

std::optional<QByteArray> InputFile::readFile(const QString &path, qint64 limit, QString *error,
                                              const Progress &progress, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    InputFile file;
    if (!file.open(path, limit, error))
        return std::nullopt;
    return file.readAll(error, progress, cancelled);
}

#include "ReplacingFile.h"

#include "SystemReason.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

QString userName(uid_t uid)
{
    char buffer[4096];
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    char buffer[4096];
    group entry{};
    group *found = nullptr;
    if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

} // namespace

ReplacingFile::ReplacingFile(const QString &path)
    : m_asked(path)
    , m_path(path)
{
}

ReplacingFile::~ReplacingFile()
{
    cancel();
}

Result<void> ReplacingFile::open(int newPermissions)
{
    m_newPermissions = newPermissions;
    const QString &asked = m_asked;
    if (::stat(local(asked).constData(), &m_target) == 0) {
        if (!S_ISREG(m_target.st_mode))
            return failed(SystemReason::notRegularFile(asked, m_target.st_mode));
        m_targetExists = true;
        m_path = QFileInfo(asked).canonicalFilePath();
        // A file its owner made read-only is not replaced behind their back,
        // by root neither, whom the system lets write anything.
        if ((m_target.st_mode & 0222) == 0)
            return failed(SystemReason::readOnly(m_path));
        if (::faccessat(AT_FDCWD, local(m_path).constData(), W_OK, AT_EACCESS) != 0)
            return failed(SystemReason::text(errno, m_path));
    } else if (errno != ENOENT) {
        return failed(SystemReason::text(errno, asked));
    } else {
        // A link to a file not there yet: the file it names is made, the link kept.
        QFileInfo link(asked);
        for (int hops = 0; link.isSymLink() && hops < 40; ++hops)
            link.setFile(link.symLinkTarget());
        m_path = link.absoluteFilePath();
    }
    m_folder = QFileInfo(m_path).absolutePath();

    // Private until commit() gives it its mode, unless it gets the usual one.
    const mode_t createMode = m_targetExists || newPermissions >= 0 ? 0600 : 0666;
    // The name and a dot and six letters; a name near the system's limit is
    // shortened to leave room for them.
    QString base = QFileInfo(m_path).fileName();
    const long nameMax = ::pathconf(local(m_folder).constData(), _PC_NAME_MAX);
    while (!base.isEmpty() && local(base).size() + 7 > (nameMax > 0 ? nameMax : 255))
        base.chop(1);
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix(6, u'x');
        for (QChar &c : suffix)
            c = QChar(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        const QString temp = m_folder + u'/' + base + u'.' + suffix;
        m_fd = ::open(local(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, createMode);
        if (m_fd >= 0) {
            m_temp = temp;
            return {};
        }
        if (errno != EEXIST)
            break;
    }
    // A folder that is there but takes no new file (/proc) is named as such.
    if (errno == ENOENT && QFileInfo(m_folder).isDir())
        return FileProblem::about(m_asked, SystemReason::cannotCreateIn(m_folder));
    if (errno == ENAMETOOLONG)
        return failed(SystemReason::text(errno, m_path));
    return FileProblem::about(m_asked, SystemReason::text(errno, m_folder));
}

bool ReplacingFile::isTemporaryName(const QString &name, const QString &target)
{
    static const QRegularExpression letters(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    return name.size() == target.size() + 7 && name.startsWith(target) && letters.match(name.mid(target.size())).hasMatch();
}

Result<void> ReplacingFile::write(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error is a full disk too.
        if (n <= 0)
            return failed(SystemReason::text(n < 0 ? errno : ENOSPC, m_path));
        data += n;
        size -= n;
    }
    return {};
}

QString ReplacingFile::keepOwnerAndMode()
{
    QString warning;
    mode_t mode = m_target.st_mode & 07777;
    struct stat now{};
    if (::fstat(m_fd, &now) == 0 && (now.st_uid != m_target.st_uid || now.st_gid != m_target.st_gid)
        && ::fchown(m_fd, m_target.st_uid, m_target.st_gid) != 0) {
        const bool ownerKept = now.st_uid == m_target.st_uid;
        // Without the right to give files away, a user may still give a
        // file a group they belong to.
        const bool groupKept = now.st_gid == m_target.st_gid || ::fchown(m_fd, uid_t(-1), m_target.st_gid) == 0;
        if (!ownerKept && !groupKept)
            warning = QStringLiteral("«%1» записан, но его владелец (%2) и группа (%3) не сохранены: у программы нет прав их менять")
                          .arg(m_path, userName(m_target.st_uid), groupName(m_target.st_gid));
        else if (!ownerKept)
            warning = QStringLiteral("«%1» записан, но его владелец (%2) не сохранён: у программы нет прав его менять")
                          .arg(m_path, userName(m_target.st_uid));
        else if (!groupKept)
            warning = QStringLiteral("«%1» записан, но его группа (%2) не сохранена: у программы нет прав её менять")
                          .arg(m_path, groupName(m_target.st_gid));
        // Set-user and set-group bits only with the owner and group they belong to.
        if (!warning.isEmpty())
            mode &= 0777;
    }
    if (::fchmod(m_fd, mode) != 0 && warning.isEmpty())
        warning = QStringLiteral("«%1» записан, но его права доступа не сохранены (%2)")
                      .arg(m_path, SystemReason::text(errno, m_temp));
    return warning;
}

Result<Replaced> ReplacingFile::commit(bool sync)
{
    QString note;
    if (m_targetExists)
        note = keepOwnerAndMode();
    else if (m_newPermissions >= 0)
        ::fchmod(m_fd, mode_t(m_newPermissions)); // our own new file: this cannot be refused

    const auto cancelled = [this](int errnum) {
        cancel();
        return failed(SystemReason::text(errnum, m_path));
    };
    if (sync && ::fsync(m_fd) != 0)
        return cancelled(errno);
    // The descriptor is gone even when close fails.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0)
        return cancelled(errno);
    if (m_targetExists && m_target.st_nlink > 1)
        return writeInPlace(note);
    if (::rename(local(m_temp).constData(), local(m_path).constData()) != 0)
        return cancelled(errno);
    m_temp.clear();

    // The rename is on disk only once the folder is.
    if (sync) {
        if (const Result<void> synced = syncFolder(m_folder); !synced)
            note += (note.isEmpty() ? QString() : QStringLiteral("; "))
                + QStringLiteral("«%1» записан, но запись в папке могла не попасть на диск: %2")
                      .arg(m_path, synced.problem().reason);
    }
    return Replaced{note};
}

Result<Replaced> ReplacingFile::writeInPlace(const QString &note)
{
    // Its other names see the new text too: the file is written over, from
    // the complete copy already on disk, which goes only once it is done.
    const int in = ::open(local(m_temp).constData(), O_RDONLY | O_CLOEXEC);
    const int out = in < 0 ? -1 : ::open(local(m_path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    bool done = in >= 0 && out >= 0;
    char buffer[1 << 16];
    for (ssize_t n = 0; done && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        done = n > 0;
        for (ssize_t at = 0; done && at < n;) {
            const ssize_t w = ::write(out, buffer + at, std::size_t(n - at));
            done = w > 0;
            at += w > 0 ? w : 0;
        }
    }
    done = done && ::fsync(out) == 0;
    const int failure = errno;
    if (out >= 0)
        ::close(out);
    if (in >= 0)
        ::close(in);
    if (!done) {
        const FileProblem problem = failed(SystemReason::text(failure, m_path)
                                           + QStringLiteral("; новый текст файла сохранён в «%1»").arg(m_temp));
        m_temp.clear(); // kept: the file itself may be cut short now
        return problem;
    }
    ::unlink(local(m_temp).constData());
    m_temp.clear();
    return Replaced{note};
}

Result<void> ReplacingFile::syncFolder(const QString &folder)
{
    const int dir = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && (::fsync(dir) == 0 || errno == EINVAL);
    const int failure = errno;
    if (dir >= 0)
        ::close(dir);
    if (!synced)
        return FileProblem{folder, SystemReason::text(failure, folder)};
    return {};
}

FileProblem ReplacingFile::failed(const QString &reason) const
{
    return {m_asked, reason};
}

void ReplacingFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(local(m_temp).constData());
        m_temp.clear();
    }
}

/*
 * Builds the Russian clauses that tell the user why a file could not be used. text() words an
 * error number, and problem() wraps that clause in a FileProblem; the other functions word
 * conditions found without a failed call, such as a wrong file type or size.
 */
#include "SystemReason.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace SystemReason {

QString text(int errnum, const QString &path)
{
    switch (errnum) {
    case ENOENT:
        return QStringLiteral("«%1» не существует").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на доступ к «%1»").arg(path);
    case EISDIR:
        return QStringLiteral("«%1» — папка, а не файл").arg(path);
    case ENOSPC:
        return QStringLiteral("на диске не хватает места для «%1»").arg(path);
    case EDQUOT:
        return QStringLiteral("дисковая квота исчерпана, «%1» не помещается").arg(path);
    case EROFS:
        return QStringLiteral("«%1» находится в файловой системе, доступной только для чтения").arg(path);
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя: «%1»").arg(path);
    case ENOTDIR:
        return QStringLiteral("часть пути «%1» — не папка").arg(path);
    case EFBIG:
        return QStringLiteral("«%1» превысил допустимый размер файла").arg(path);
    case ELOOP:
        return QStringLiteral("в пути «%1» слишком много ссылок").arg(path);
    default:
        break;
    }
    // glibc's strerrorname_np gives the constant's name, such as "EIO", or null for a number it
    // does not know; the number itself is shown then.
    const char *name = strerrorname_np(errnum);
    return QStringLiteral("системная ошибка при работе с «%1» (%2)")
        .arg(path, name ? QString::fromLatin1(name) : QStringLiteral("код %1").arg(errnum));
}

FileProblem problem(int errnum, const QString &path)
{
    // namesFile keeps its default of true, because text() has put the path in the clause and
    // FileProblem::text() must not add it again.
    return {path, text(errnum, path)};
}

QString notRegularFile(const QString &path, mode_t mode)
{
    if (S_ISDIR(mode))
        return text(EISDIR, path);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("«%1» — устройство, а не обычный файл").arg(path);
    if (S_ISFIFO(mode))
        return QStringLiteral("«%1» — канал (FIFO), а не обычный файл").arg(path);
    if (S_ISSOCK(mode))
        return QStringLiteral("«%1» — сокет, а не обычный файл").arg(path);
    return QStringLiteral("«%1» — не обычный файл").arg(path);
}

QString readOnly(const QString &path)
{
    return QStringLiteral("«%1» защищён от записи (доступен только для чтения)").arg(path);
}

QString cannotCreateIn(const QString &folder)
{
    return QStringLiteral("в папке «%1» нельзя создавать файлы").arg(folder);
}

QString tooLarge(const QString &path, qint64 limit)
{
    // The largest unit that divides the limit exactly is used, so the number shown is never
    // rounded: 2097152 gives "2 МБ", 2048 gives "2 КБ", and 1536 stays "1536 байт".
    const QString size = limit >= (qint64(1) << 20) && limit % (qint64(1) << 20) == 0
        ? QStringLiteral("%1 МБ").arg(limit >> 20)
        : limit >= 1024 && limit % 1024 == 0 ? QStringLiteral("%1 КБ").arg(limit >> 10)
                                              : QStringLiteral("%1 байт").arg(limit);
    return QStringLiteral("«%1» больше %2: файлы такого размера программа не читает").arg(path, size);
}

} // namespace SystemReason

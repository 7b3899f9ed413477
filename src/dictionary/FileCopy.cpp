#include "FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FileCopy {
namespace {

// Why a write to @p file failed. A short write (a full disk, a file-size
// limit) leaves no error of its own on the device.
QString writeFailure(const QFileDevice &file)
{
    return file.error() != QFileDevice::NoError
        ? file.errorString()
        : QStringLiteral("записано не всё: диск переполнен или файл превысил допустимый размер");
}

} // namespace

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Unbuffered: a short write (a full disk) is then seen at once; from the
    // buffer it would surface only in a commit that does not report it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        if (error)
            *error = writeFailure(file);
        file.cancelWriting();
        return false;
    }
    return true;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo ia(a);
    const QFileInfo ib(b);
    return ia.exists() && ib.exists() && ia.canonicalFilePath() == ib.canonicalFilePath();
}

bool replace(const QString &from, const QString &to, QString *error)
{
    if (sameFile(from, to))
        return true;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("не удалось прочитать «%1»: %2").arg(from, in.errorString());
        return false;
    }
    QSaveFile out(to);
    // Unbuffered: a short write (a full disk) is then seen at once; from the
    // buffer it would surface only in a commit that does not report it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("не удалось записать «%1»: %2").arg(to, out.errorString());
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            if (error)
                *error = QStringLiteral("не удалось прочитать «%1»: %2").arg(from, in.errorString());
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        // A short write (a full disk, a size limit) sets no error of its
        // own, and committing then would put a cut-off file in place.
        if (out.write(buffer, n) != n) {
            if (error)
                *error = QStringLiteral("не удалось записать «%1»: %2").arg(to, writeFailure(out));
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        if (error)
            *error = QStringLiteral("не удалось записать «%1»: %2").arg(to, out.errorString());
        return false;
    }
    return true;
}

} // namespace FileCopy

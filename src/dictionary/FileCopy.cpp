#include "FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FileCopy {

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
    if (!out.open(QIODevice::WriteOnly)) {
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
        if (out.write(buffer, n) != n)
            break; // the error is reported by commit
    }
    if (!out.commit()) {
        if (error)
            *error = QStringLiteral("не удалось записать «%1»: %2").arg(to, out.errorString());
        return false;
    }
    return true;
}

} // namespace FileCopy

/*
 * Computes each folder path afresh from the executable's place and Qt's standard locations,
 * keeping no state between calls.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString AppDir()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QFileInfo info(exeDir);
    if (!exeDir.isEmpty() && info.isDir() && info.isWritable())
        return QDir::cleanPath(exeDir);
    // This location includes the application's name, so set that before the first call.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return QDir::cleanPath(data);
}

QString engineDataDir()
{
    // GenericDataLocation adds no application name, unlike AppDataLocation, so the subfolders are
    // spelled out.
    return join(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                QStringLiteral("ORIM Speech/Vocalith/Data"));
}

QString chooseStartDir()
{
    const QString dir = engineDataDir();
    return QFileInfo(dir).isDir() ? dir : QDir::homePath();
}

QString join(const QString &dir, const QString &name)
{
    // A root folder gains no second separator: "/" and "a" give "/a".
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

} // namespace AppPaths

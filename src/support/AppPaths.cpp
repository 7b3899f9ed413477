#include "AppPaths.h"

#include "Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

Result<QString> AppDir()
{
    // A settings file beside the executable marks a portable copy, which keeps
    // its files there; otherwise nothing is written beside the executable, so
    // an installed program run by root leaves the system folders alone.
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty() && QFileInfo(join(exeDir, Program::settingsFileName())).isFile())
        return QDir::cleanPath(exeDir);
    // Without a home the data folder would be "/.local/share" or worse:
    // rather none, and say why.
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME")) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return FileProblem{home, QStringLiteral("не задана переменная окружения HOME, и программе негде хранить "
                                                    "свои файлы")};
        if (!QFileInfo(home).isAbsolute() || !QFileInfo(home).isDir())
            return FileProblem{home, QStringLiteral("домашняя папка «%1» (переменная HOME) не существует или не папка")
                                         .arg(home)};
    }
    // Named here rather than through AppDataLocation, which would follow
    // whatever application and organization names the process has set.
    const QString data = join(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), Program::name());
    QDir().mkpath(data);
    return QDir::cleanPath(data);
}

QString engineDataDir()
{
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
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

} // namespace AppPaths

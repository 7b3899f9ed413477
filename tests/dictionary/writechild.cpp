// writechild TARGET [later]: replaces TARGET with a few bytes through the
// program's writer, for a test that watches the system calls it makes; with
// "later" the bytes are left to the system, then synced as a save syncs a
// backup before it replaces what the backup guards.

#include "FileCopy.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool later = args.size() == 3 && args[2] == QLatin1String("later");
    if (args.size() != 2 && !later)
        return 2;
    if (!FileCopy::write(args[1], QByteArrayView("written\r\n"), later ? FileCopy::Sync::Later : FileCopy::Sync::Now))
        return 1;
    return !later || FileCopy::sync(args[1]) ? 0 : 1;
}

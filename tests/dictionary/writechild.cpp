// writechild TARGET: replaces TARGET with a few bytes through the program's
// writer, for a test that watches the system calls it makes.

#include "FileCopy.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    return FileCopy::write(args[1], QByteArrayView("written\r\n")).ok ? 0 : 1;
}

// The program's save path on its own, for the kill test: the writer to the
// working copy, then the replace of the target. Killed at random moments.
//
//   savechild WORKING TARGET ENTRIES SEED

#include "DictGen.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "FileCopy.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    EntryList list;
    list.Replace(DictionaryFile::parse(DictGen::generate({args[3].toInt(), args[4].toUInt(), 10, 2})));
    std::printf("ready\n");
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    if (!DictionaryFile::save(list.rows(), args[1]))
        return 3;
    if (!FileCopy::replace(args[1], args[2]))
        return 4;
    std::printf("%lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
    return 0;
}

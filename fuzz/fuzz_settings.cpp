// The settings reader on any bytes, then the writer on the path it read, then
// the reader on the written file.
//
// Every path read must be writable (each byte has its Cp1251 character), and
// a path read back from the file the writer wrote must be the path written,
// unless it holds a '"' (only an unquoted field can; written inside quotes
// it ends the field early) or is longer than load reads of a file (64 KiB
// less the quotes and the line end).

#include "FuzzCheck.h"

#include "SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> s_dir;
QString s_file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A file written for every input: in memory when the system has /dev/shm.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    s_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/lexomat-fuzz-settings-XXXXXX"));
    if (!s_dir->isValid()) {
        std::fprintf(stderr, "no temporary folder in %s\n", qPrintable(base));
        std::abort();
    }
    s_file = s_dir->filePath(QStringLiteral("lexomat.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = SettingsFile::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));

    QString error;
    if (!SettingsFile::save(s_file, path, &error))
        fuzzFail("a path read from a settings file could not be written",
                 error + QStringLiteral("\npath: ") + escaped(path));
    if (path.contains(u'"') || path.size() + 3 > 64 * 1024)
        return 0;
    const QString again = SettingsFile::load(s_file);
    if (again != path)
        fuzzFail("the written path read back differently",
                 QStringLiteral("written: ") + escaped(path) + QStringLiteral("\nread:    ") + escaped(again));
    return 0;
}

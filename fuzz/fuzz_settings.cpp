// The settings reader on any bytes, then the writer on the path it read, then
// the reader on the written file.
//
// Every path read must be writable (each byte has its Cp1251 character, and
// no field read holds a line break), except one holding a '"' (only an
// unquoted field can; written inside quotes it would end the field early) or
// too long for the file (64 KiB less the quotes and the line end): those the
// writer refuses. A path written must read back exactly.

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

    const bool refusable = path.contains(u'"') || path.size() + 4 > SettingsFile::maxSize;
    if (const Result<void> saved = SettingsFile::save(s_file, path); !saved) {
        if (refusable)
            return 0;
        fuzzFail("a path read from a settings file could not be written",
                 saved.problem().reason + QStringLiteral("\npath: ") + escaped(path));
    }
    if (refusable)
        fuzzFail("a path the settings file cannot hold was written", escaped(path));
    const QString again = SettingsFile::load(s_file).valueOr(QStringLiteral("<unreadable>"));
    if (again != path)
        fuzzFail("the written path read back differently",
                 QStringLiteral("written: ") + escaped(path) + QStringLiteral("\nread:    ") + escaped(again));
    return 0;
}

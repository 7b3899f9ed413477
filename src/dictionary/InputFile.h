#pragma once

#include "Progress.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

#include <ctime>
#include <sys/types.h>

/// A regular file opened for reading. Links are followed; the type is checked
/// on the open descriptor, so a FIFO, a device or a folder is refused without
/// waiting for a writer and without reading endless data. The file is read
/// with plain reads, never mapped: another program may rewrite or cut it
/// meanwhile, which then gives other bytes but never a crash.
class InputFile final
{
public:
    /// The largest input the program reads unless told otherwise: several
    /// times the biggest dictionary it is meant for.
    static constexpr qint64 defaultLimit = qint64(256) << 20;

    InputFile() = default;
    ~InputFile();
    Q_DISABLE_COPY_MOVE(InputFile)

    /// Opens @p path. Fails when it cannot be opened, is not a regular file
    /// or is larger than @p limit.
    Result<void> open(const QString &path, qint64 limit);

    /// The size when the file was opened.
    qint64 size() const { return m_size; }

    /// The permission bits (rwx for owner, group, others) of the open file.
    mode_t permissions() const { return m_permissions; }

    /// Reads up to @p max bytes into @p buffer: the number read, 0 at the end.
    /// Fails also when the file has grown past the limit since it was opened.
    Result<qint64> read(char *buffer, qint64 max);

    /// Reads up to @p max bytes from @p offset on, leaving the place read()
    /// goes on from: the number read, 0 at or past the end. Several threads
    /// may read at once.
    Result<qint64> readAt(qint64 offset, char *buffer, qint64 max) const;

    /// Whether the file was written since it was opened, as far as its status
    /// tells: another size or modification time, or, while the file still has
    /// a name, another status change time. A file renamed over this one's
    /// name leaves it unchanged. Also true when its status cannot be read.
    bool changedSinceOpen() const;

    /// The rest of the file. A problem marked cancelled when @p progress
    /// asked to stop.
    Result<QByteArray> readAll(const Progress &progress = {});

    /// Opens @p path and reads it whole, as open() and readAll() do.
    static Result<QByteArray> readFile(const QString &path, qint64 limit, const Progress &progress = {});

private:
    int m_fd = -1;
    qint64 m_size = 0;
    mode_t m_permissions = 0;
    timespec m_modified{};
    timespec m_statusChanged{};
    qint64 m_limit = 0;
    qint64 m_read = 0;
    QString m_path;
};

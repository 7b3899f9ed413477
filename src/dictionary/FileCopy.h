#pragma once

#include "Progress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// Writing and copying whole files so that a failure never leaves a
/// half-written target. Only a regular file is replaced (a link is followed to
/// the file it names); a folder, a device node or a FIFO as the target is
/// refused. The replaced file keeps its owner, group and mode where the
/// process may set them; a new copy of a file takes its source's mode. The
/// target's folder is synced after the rename, so a power loss leaves the old
/// file or the new one.
namespace FileCopy {

/// When a new file's bytes go to disk. A copy that only guards a file the
/// program has not changed yet may wait: sync() it before that file is
/// replaced.
enum class Sync {
    Now,  ///< synced before the rename, its folder after it
    Later ///< renamed into place, left to the system's own writing back
};

/// What a write or a copy came to.
struct Result
{
    bool ok = false;        ///< the target now holds the new content
    bool cancelled = false; ///< the progress callback stopped the copy; nothing changed
    QString error;          ///< why not, naming the file, when !ok
    QString warning;        ///< when ok: what could not be kept (owner, group), or empty
};

/// Copies @p from over @p to through a temporary file in @p to's folder that
/// is renamed over the target once it is complete and on disk. On failure the
/// target keeps its old content (or stays missing) and @p error says why.
/// Copying a file onto itself succeeds and changes nothing. The source must
/// be a regular file of at most InputFile::defaultLimit bytes, or a Qt resource.
bool replace(const QString &from, const QString &to, QString *error);

/// As replace() above, telling @p progress how many bytes of the source are
/// copied; returning false from it cancels the copy and leaves the target.
Result replace(const QString &from, const QString &to, const Progress &progress = {}, Sync sync = Sync::Now);

/// Writes @p bytes to @p path through a temporary file in its folder that
/// replaces the target once everything is on disk. On failure the target
/// keeps its old content and @p error says why.
bool write(const QString &path, const QByteArray &bytes, QString *error);

/// As write() above, with the warning of a kept or lost owner.
Result write(const QString &path, QByteArrayView bytes, Sync sync = Sync::Now);

/// True when @p path is a regular file (a link followed) that holds exactly
/// @p bytes, looked at only where the system has all of it in memory: a file
/// it would have to read from disk first, or cannot read, counts as not
/// holding them. Costs a read of the file from memory, a fraction of writing it.
bool holds(const QString &path, QByteArrayView bytes);

/// Puts the file at @p path on disk, and its folder: for a file written with
/// Sync::Later. False, with the reason in @p error, when the system could not.
bool sync(const QString &path, QString *error);

/// True when @p a and @p b name the same existing file (also through links
/// or hard links).
bool sameFile(const QString &a, const QString &b);

} // namespace FileCopy

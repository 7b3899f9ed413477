#pragma once

#include "Progress.h"
#include "ReplacingFile.h"
#include "Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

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

/// Copies @p from over @p to through a temporary file in @p to's folder that
/// is renamed over the target once it is complete and on disk, telling
/// @p progress how many bytes of the source are copied; returning false from
/// it cancels the copy (a problem marked cancelled). On failure the target
/// keeps its old content (or stays missing). Copying a file onto itself
/// succeeds and changes nothing. The source must be a regular file of at most
/// InputFile::defaultLimit bytes, or a Qt resource. A problem's file is the
/// target, also where the source could not be read.
Result<Replaced> replace(const QString &from, const QString &to, const Progress &progress = {},
                         Sync sync = Sync::Now);

/// Writes @p bytes to @p path through a temporary file in its folder that
/// replaces the target once everything is on disk. On failure the target
/// keeps its old content.
Result<Replaced> write(const QString &path, QByteArrayView bytes, Sync sync = Sync::Now);
/// As write(), the file's bytes being @p pieces, one after the other.
Result<Replaced> write(const QString &path, const std::vector<QByteArrayView> &pieces, Sync sync = Sync::Now);

/// True when @p path is a regular file (a link followed) that holds exactly
/// @p bytes, looked at only where the system has all of it in memory: a file
/// it would have to read from disk first, or cannot read, counts as not
/// holding them. Costs a read of the file from memory, a fraction of writing it.
bool holds(const QString &path, QByteArrayView bytes);

/// Puts the file at @p path on disk, and its folder: for a file written with
/// Sync::Later. Fails when the system could not.
Result<void> sync(const QString &path);

/// True when @p a and @p b name the same existing file (also through links
/// or hard links).
bool sameFile(const QString &a, const QString &b);

} // namespace FileCopy

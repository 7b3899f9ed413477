#pragma once

#include "Result.h"

#include <QString>

#include <sys/stat.h>

/// A file replaced, and what could not be kept of the one before: the owner
/// or group, the mode, the folder's sync; empty when everything was.
struct Replaced
{
    QString warning;
};

/// A file written under a temporary name in its target's folder and renamed
/// over the target once it is complete and on disk, so that a failure or a
/// power loss leaves the old file or the new one, never a mix. A link as the
/// target is followed: the file it names is replaced, or made when it is not
/// there yet. A file with more than one name (hard links) is written over in
/// place once the complete copy is on disk, so that every name keeps seeing
/// it. Only a regular file the process may write is replaced; a read-only
/// file (for root too), a folder, a device, a FIFO or a socket is refused. The
/// replaced file's owner, group and mode are kept where the process may set
/// them. The temporary file is named after the target, a dot and six letters
/// or digits, its name shortened where the system's limit asks it.
class ReplacingFile final
{
public:
    explicit ReplacingFile(const QString &path);
    /// Removes the temporary file unless it was committed.
    ~ReplacingFile();
    Q_DISABLE_COPY_MOVE(ReplacingFile)

    /// Checks the target and creates the temporary file. A target that does
    /// not exist yet is given @p newPermissions, or, when that is negative,
    /// the usual mode of a new file (0666 less the umask). Fails when the
    /// target is refused or the temporary file cannot be made.
    Result<void> open(int newPermissions);

    /// Appends @p size bytes from @p data. Fails when not everything could be
    /// written (a full disk, a size limit).
    Result<void> write(const char *data, qint64 size);

    /// Gives the temporary file the replaced file's owner, group and mode,
    /// puts it on disk, renames it over the target and syncs the folder;
    /// without @p sync it only renames, leaving the bytes to the system.
    /// Fails when the target was not replaced. When it was, but the owner or
    /// group could not be kept, or the folder not synced, the warning says so.
    Result<Replaced> commit(bool sync = true);

    /// Removes the temporary file; the target stays as it was.
    void cancel();

    /// Puts the entries of @p folder on disk, so that a rename in it is.
    /// Fails when the system could not; a file system that cannot sync a
    /// folder counts as done.
    static Result<void> syncFolder(const QString &folder);

    /// Whether @p name is the name of a temporary file this class makes for
    /// @p target (both file names, without folders).
    static bool isTemporaryName(const QString &name, const QString &target);

private:
    QString keepOwnerAndMode();
    /// The problem of replacing the target, for a @p reason that names it.
    FileProblem failed(const QString &reason) const;
    Result<Replaced> writeInPlace(const QString &note);

    const QString m_asked; // the target as the caller named it, for its problems
    QString m_path;        // the target, links resolved
    QString m_folder; // the target's folder
    QString m_temp;
    int m_fd = -1;
    bool m_targetExists = false;
    struct stat m_target{};
    int m_newPermissions = -1;
};

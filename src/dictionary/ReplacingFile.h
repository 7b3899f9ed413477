#pragma once

#include <QString>

#include <sys/stat.h>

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
    /// the usual mode of a new file (0666 less the umask). False, with a
    /// reason naming the file in @p error, when the target is refused or the
    /// temporary file cannot be made.
    bool open(int newPermissions, QString *error);

    /// Appends @p size bytes from @p data. False, with a reason in @p error,
    /// when not everything could be written (a full disk, a size limit).
    bool write(const char *data, qint64 size, QString *error);

    /// Gives the temporary file the replaced file's owner, group and mode,
    /// puts it on disk, renames it over the target and syncs the folder;
    /// without @p sync it only renames, leaving the bytes to the system.
    /// False, with a reason in @p error, when the target was not replaced.
    /// When it was, but the owner or group could not be kept, or the folder
    /// not synced, @p warning says so (and is empty otherwise).
    bool commit(QString *error, QString *warning, bool sync = true);

    /// Removes the temporary file; the target stays as it was.
    void cancel();

    /// Puts the entries of @p folder on disk, so that a rename in it is.
    /// False, with a reason naming the folder in @p error, when the system
    /// could not; a file system that cannot sync a folder counts as done.
    static bool syncFolder(const QString &folder, QString *error);

    /// Whether @p name is the name of a temporary file this class makes for
    /// @p target (both file names, without folders).
    static bool isTemporaryName(const QString &name, const QString &target);

private:
    QString keepOwnerAndMode();
    bool writeInPlace(QString *error, QString *warning, const QString &note);

    QString m_path;   // the target, links resolved
    QString m_folder; // the target's folder
    QString m_temp;
    int m_fd = -1;
    bool m_targetExists = false;
    struct stat m_target{};
    int m_newPermissions = -1;
};

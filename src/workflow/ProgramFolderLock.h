#pragma once

#include <QLockFile>
#include <QString>

/// One running copy of the program per program folder: a lock file there,
/// held while the program runs, released when it ends and taken over when the
/// copy that held it is gone. Two copies sharing the working copy would write
/// each other's dictionary over their own.
class ProgramFolderLock final
{
public:
    /// The lock of the program folder @p appDir; not yet taken.
    explicit ProgramFolderLock(const QString &appDir);

    /// Takes the lock; false when another running copy holds it (or the
    /// folder cannot hold a lock file: error() tells).
    bool tryLock();

    /// The process that holds the lock, 0 when it cannot be told.
    qint64 holder() const;

    QLockFile::LockError error() const { return m_lock.error(); }

    /// Removes the temporary files that a copy killed while writing left of
    /// the folder's own files; only once the lock is taken.
    void removeLeftovers() const;

    static QString fileName(const QString &appDir);

private:
    Q_DISABLE_COPY_MOVE(ProgramFolderLock)

    const QString m_appDir;
    QLockFile m_lock;
};

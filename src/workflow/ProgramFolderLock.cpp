/*
 * Guards a program folder with a lock file and clears temporary files left beside the folder's
 * own. removeLeftovers() does not check the lock itself, so tryLock() must have succeeded before
 * it is called.
 */
#include "ProgramFolderLock.h"

#include "AppPaths.h"
#include "Program.h"
#include "ReplacingFile.h"

#include <QDir>

ProgramFolderLock::ProgramFolderLock(const QString &appDir)
    : m_appDir(appDir)
    , m_lock(fileName(appDir))
{
    // Held for as long as the program runs: stale only when its holder is
    // gone, never by age.
    m_lock.setStaleLockTime(0);
}

QString ProgramFolderLock::fileName(const QString &appDir)
{
    return AppPaths::join(appDir, Program::lockFileName());
}

bool ProgramFolderLock::tryLock()
{
    // Zero makes this answer at once instead of waiting for the holder.
    return m_lock.tryLock(0);
}

qint64 ProgramFolderLock::holder() const
{
    qint64 pid = 0;
    QString hostname;
    QString application;
    return m_lock.getLockInfo(&pid, &hostname, &application) ? pid : 0;
}

void ProgramFolderLock::removeLeftovers() const
{
    const QString own[] = {Program::dictionaryFileName(), Program::backupFileName(), Program::settingsFileName(),
                           Program::journalFileName()};
    const QDir folder(m_appDir);
    // Hidden is asked for because entryList() otherwise leaves out names that begin with a dot.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (std::any_of(std::begin(own), std::end(own),
                        [&](const QString &file) { return ReplacingFile::isTemporaryName(name, file); }))
            QFile::remove(folder.filePath(name));
    }
}

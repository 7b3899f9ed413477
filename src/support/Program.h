#pragma once

#include <QString>

/// The program's names and numbers, defined once.
namespace Program {

/// The program's name: its application name and the title of its message boxes.
inline QString name()
{
    return QStringLiteral("Lexomat");
}

/// The version, major.minor.revision, as the build sets it.
inline QString version()
{
    return QStringLiteral("%1.%2.%3").arg(LEXOMAT_VERSION_MAJOR).arg(LEXOMAT_VERSION_MINOR).arg(LEXOMAT_VERSION_PATCH);
}

/// The dictionary's file name: the engine's, and the working copy's in the program folder.
inline QString dictionaryFileName()
{
    return QStringLiteral("exc_rus.txt");
}

/// The copy of the dictionary as it was at the last load, in the program folder.
inline QString backupFileName()
{
    return QStringLiteral("exc_rus.bak");
}

/// The settings file in the program folder.
inline QString settingsFileName()
{
    return QStringLiteral("lexomat.cfg");
}

/// The journal of the edits not yet saved, in the program folder.
inline QString journalFileName()
{
    return QStringLiteral("lexomat.journal");
}

/// The lock file of the running copy, in the program folder.
inline QString lockFileName()
{
    return QStringLiteral("lexomat.lock");
}

} // namespace Program

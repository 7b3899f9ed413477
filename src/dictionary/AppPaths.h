#pragma once

#include <QString>

/// The places the program works in.
namespace AppPaths {

/// The program's own folder, without a trailing separator: the executable's
/// folder when it is writable, otherwise the per-user application data folder
/// (created on demand), as for an installed program.
QString AppDir();

/// The folder that holds the speech engine's data and its exc_rus.txt.
QString engineDataDir();

/// The folder the choose dialog opens in: the engine's data folder when it
/// exists, otherwise the home folder.
QString chooseStartDir();

/// @p dir joined with @p name by one separator.
QString join(const QString &dir, const QString &name);

} // namespace AppPaths

#pragma once

#include "Result.h"

#include <QString>

/// The places the program works in.
namespace AppPaths {

/// The program's own folder, without a trailing separator: the per-user data
/// folder "Lexomat" (~/.local/share/Lexomat, created on demand) for every
/// user, root included; the executable's folder only when it already holds
/// lexomat.cfg (a portable copy). Fails when there is no home folder to hold
/// it (HOME unset, or naming no folder): nothing is then written anywhere else.
Result<QString> AppDir();

/// The folder that holds the speech engine's data and its exc_rus.txt.
QString engineDataDir();

/// The folder the choose dialog opens in: the engine's data folder when it
/// exists, otherwise the home folder.
QString chooseStartDir();

/// @p dir joined with @p name by one separator.
QString join(const QString &dir, const QString &name);

} // namespace AppPaths

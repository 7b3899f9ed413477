#pragma once

#include <QByteArray>
#include <QString>

/// Writing and copying whole files so that a failure never leaves a
/// half-written target.
namespace FileCopy {

/// Copies @p from over @p to through a temporary file in @p to's folder that
/// is renamed over the target once it is complete and on disk. On failure the
/// target keeps its old content (or stays missing) and @p error says why.
/// Copying a file onto itself succeeds and changes nothing.
bool replace(const QString &from, const QString &to, QString *error);

/// Writes @p bytes to @p path through a temporary file in its folder that
/// replaces the target once everything is on disk. On failure the target
/// keeps its old content and @p error says why.
bool write(const QString &path, const QByteArray &bytes, QString *error);

/// True when @p a and @p b name the same existing file.
bool sameFile(const QString &a, const QString &b);

} // namespace FileCopy

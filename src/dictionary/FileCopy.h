#pragma once

#include <QString>

class QFileDevice;

/// Copying whole files so that a failure never leaves a half-written target.
namespace FileCopy {

/// Copies @p from over @p to through a temporary file in @p to's folder that
/// is renamed over the target once it is complete and on disk. On failure the
/// target keeps its old content (or stays missing) and @p error says why.
/// Copying a file onto itself succeeds and changes nothing.
bool replace(const QString &from, const QString &to, QString *error);

/// Why a write to @p file failed. A short write (a full disk, a file-size
/// limit) leaves no error of its own on the device, and is named so.
QString writeFailure(const QFileDevice &file);

/// True when @p a and @p b name the same existing file.
bool sameFile(const QString &a, const QString &b);

} // namespace FileCopy

#pragma once

#include "Result.h"

#include <QString>

#include <sys/types.h>

/// Why the system refused a file operation, as a Russian clause that names the
/// file, for messages such as "Не удалось прочитать словарь: <clause>.".
namespace SystemReason {

/// The clause for the error number @p errnum met on @p path. The common file
/// errors have phrases of their own; any other is a general phrase with the
/// error's name ("EIO").
QString text(int errnum, const QString &path);

/// The problem of the error number @p errnum met on @p path, with text()'s clause.
FileProblem problem(int errnum, const QString &path);

/// The clause for @p path, which exists but is not a regular file: a folder,
/// a device, a FIFO or a socket, by the file type bits of @p mode.
QString notRegularFile(const QString &path, mode_t mode);

/// The clause for @p path, a file no one may write (its mode has no write bit).
QString readOnly(const QString &path);

/// The clause for @p folder, which exists but takes no new file.
QString cannotCreateIn(const QString &folder);

/// The clause for @p path, which is larger than @p limit bytes.
QString tooLarge(const QString &path, qint64 limit);

} // namespace SystemReason

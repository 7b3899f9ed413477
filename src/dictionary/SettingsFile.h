#pragma once

#include "Result.h"

#include <QByteArrayView>
#include <QString>

/// The settings file: one quoted path followed by CR LF, in Windows-1251.
namespace SettingsFile {

/// The largest settings file read. A path that would make the file longer is
/// refused on saving, so that nothing written is ever cut on reading.
inline constexpr qint64 maxSize = 64 * 1024;

/// Writes `"path"` CR LF to @p file, replacing it whole. Fails when it cannot
/// be written: a character Windows-1251 lacks, a double quote or a line break
/// (which would end the field early), a path longer than the file may be, a
/// target that is no regular file, a folder without write access.
Result<void> save(const QString &file, const QString &dicPath);

/// The first quoted field of @p file, without its quotes; the empty text for
/// a missing file (the first start), an empty one or one without a quoted
/// field. Fails when a file is there but nothing can be read from it: not a
/// regular file (a FIFO is not waited for), larger than maxSize, unreadable.
Result<QString> load(const QString &file);

/// The first field of @p bytes: from after an opening quote to the next quote
/// or the end of that line, or, when the field is not quoted, up to the first
/// comma or line end.
QString parse(QByteArrayView bytes);

} // namespace SettingsFile

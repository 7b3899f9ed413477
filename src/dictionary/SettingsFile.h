#pragma once

#include <QByteArrayView>
#include <QString>

/// The settings file: one quoted path followed by CR LF, in Windows-1251.
namespace SettingsFile {

/// The largest settings file read. A path that would make the file longer is
/// refused on saving, so that nothing written is ever cut on reading.
inline constexpr qint64 maxSize = 64 * 1024;

/// Writes `"path"` CR LF to @p file, replacing it whole. False with a reason
/// in @p error when it cannot be written: a character Windows-1251 lacks, a
/// double quote or a line break (which would end the field early), a path
/// longer than the file may be, a target that is no regular file, a folder
/// without write access.
bool save(const QString &file, const QString &dicPath, QString *error = nullptr);

/// The first quoted field of @p file, without its quotes. A missing, empty or
/// unreadable file, or one without a quoted field, gives the empty text.
QString load(const QString &file);

/// As load(), and @p error says why nothing was read from a file that is
/// there: not a regular file (a FIFO is not waited for), larger than maxSize,
/// unreadable. For a missing file (the first start) @p error is left empty.
QString load(const QString &file, QString *error);

/// The first field of @p bytes: from after an opening quote to the next quote
/// or the end of that line, or, when the field is not quoted, up to the first
/// comma or line end.
QString parse(QByteArrayView bytes);

} // namespace SettingsFile

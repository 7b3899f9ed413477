#pragma once

#include <QString>

/// The settings file: one quoted path followed by CR LF, in Windows-1251.
namespace SettingsFile {

/// Writes `"path"` CR LF to @p file, replacing it whole. False with a reason
/// in @p error when it cannot be written (a character Windows-1251 lacks, a
/// folder without write access).
bool save(const QString &file, const QString &dicPath, QString *error = nullptr);

/// The first quoted field of @p file, without its quotes. A missing, empty or
/// unreadable file, or one without a quoted field, gives the empty text.
QString load(const QString &file);

/// The first field of @p bytes: from after an opening quote to the next quote,
/// or, when the field is not quoted, up to the first comma or line end.
QString parse(QByteArrayView bytes);

} // namespace SettingsFile

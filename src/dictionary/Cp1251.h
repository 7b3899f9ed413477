#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

/// The Windows-1251 code page, as the dictionary and settings files use it.
/// Every byte decodes: 0x98, which has no character of its own, becomes
/// U+0098 and encodes back to 0x98, so any file survives a load and a save.
namespace Cp1251 {

/// Decodes @p size bytes from @p data.
QString decode(const char *data, std::size_t size);
/// Decodes @p size bytes from @p data into @p out, one character a byte;
/// returns the end of what was written.
char16_t *decodeInto(const char *data, std::size_t size, char16_t *out);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), std::size_t(bytes.size())); }

/// Appends the encoding of @p text to @p out. Returns the index of the first
/// character that Windows-1251 cannot hold, or -1 when all of them were written.
/// On failure @p out keeps the bytes of the characters before it.
qsizetype encodeAppend(QStringView text, QByteArray &out);
/// Writes the encoding of @p text to @p out, which has room for a byte a
/// character. Returns the index of the first character that Windows-1251
/// cannot hold, having written the bytes before it, or -1.
qsizetype encodeInto(QStringView text, char *out);

} // namespace Cp1251

#pragma once

#include "DictionaryFile.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

/// A text file to be read aloud: what its bytes look like and the text they hold.
namespace ReadingText {

/// What the bytes of a text file look like.
enum class Content {
    Text,   ///< ASCII, or bytes that are no UTF-8: Windows-1251
    Utf8,   ///< valid UTF-8 with letters beyond ASCII: asked whether it is UTF-8
    Binary, ///< holds NUL bytes: no text file
};

Content classify(QByteArrayView bytes);

/// The text of @p bytes in @p encoding: a UTF-8 byte order mark dropped,
/// CR LF and a lone CR made LF, a malformed UTF-8 sequence U+FFFD, every
/// other control character but the tab a space.
QString decode(QByteArrayView bytes, DictionaryFile::Encoding encoding);

/// The bytes of the regular file at @p path, at most as many as a
/// dictionary may have; nothing, with a reason naming the file in @p error,
/// on failure.
std::optional<QByteArray> read(const QString &path, QString *error);

} // namespace ReadingText

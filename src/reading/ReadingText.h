#pragma once

#include "DictionaryFile.h"
#include "Result.h"

#include <QByteArrayView>
#include <QString>


/// A text file to be read aloud: what its bytes look like and the text they hold.
namespace ReadingText {

/// What the bytes of a text file look like.
enum class Content {
    Text,   ///< ASCII, or bytes that are no UTF-8: Windows-1251
    Utf8,   ///< valid UTF-8 with letters beyond ASCII: asked whether it is UTF-8
    Binary, ///< holds NUL bytes: no text file
};

Content classify(QByteArrayView bytes);

/// Lines longer than this are broken for the text box, which lays out a
/// line of a megabyte for a quarter of a second at every change.
inline constexpr qsizetype longLine = 2000;

/// The text of @p bytes in @p encoding: a UTF-8 byte order mark dropped,
/// CR LF and a lone CR made LF, a malformed UTF-8 sequence U+FFFD, every
/// other control character but the tab a space, long lines broken
/// (breakLongLines()).
QString decode(QByteArrayView bytes, DictionaryFile::Encoding encoding);

/// @p text with a space made a line break in every line longer than
/// longLine: after a sentence's end where there is one, so that the reading
/// is the same. Every character keeps its place.
QString breakLongLines(QString text);

/// Where the piece of @p text that begins at @p from and holds at most
/// @p size characters ends: after its last line break, or at @p size
/// characters when it holds none, but never between the two halves of a
/// surrogate pair; the end of @p text when no more is left.
qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype size);

/// The bytes of the regular file at @p path, at most as many as a
/// dictionary may have, or why they could not be read.
Result<QByteArray> read(const QString &path);

} // namespace ReadingText

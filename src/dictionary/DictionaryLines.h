#pragma once

#include "DictionaryFile.h"
#include "Entry.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

/// The lines of a dictionary file and where each stands in it, for reports
/// that point at a line. Lines are split and judged exactly as the reader
/// (DictionaryFile::parse) does: a line ends at CR LF or at a lone CR, and an
/// entry line is one that is not a comment, holds a ":" and is longer than 3
/// characters. The numbers are those a text editor shows, which also ends a
/// line at a lone LF, so that a report can be jumped to.
namespace DictionaryLines {

using Encoding = DictionaryFile::Encoding;

/// What the reader makes of a line.
enum class Kind {
    Entry,    ///< read as an entry
    Comment,  ///< skipped: begins with "//"
    NoColon,  ///< skipped: holds no ":"
    TooShort, ///< skipped: holds a ":" but no more than 3 characters
};

/// One line as the reader splits it.
struct Line
{
    qsizetype begin = 0;  ///< offset of its first byte
    qsizetype length = 0; ///< its bytes, without the line end
    qsizetype next = 0;   ///< offset just past its line end (the next line's begin)
    qsizetype number = 0; ///< 1-based number of its first line as a text editor counts
    qsizetype colon = -1; ///< offset of its first ":" from begin, or -1
    Kind kind = Kind::NoColon;
};

/// The lines of @p bytes in file order. A file that ends with a line end has
/// no empty line after it; an empty file has no lines. In UTF-8 a leading
/// byte order mark is no part of the first line.
std::vector<Line> split(QByteArrayView bytes, Encoding encoding);

/// The entry that the reader makes of @p line, an Entry line of @p bytes:
/// the word with spaces trimmed at both ends, the text after the first ":"
/// with every tab removed.
Entry entry(QByteArrayView bytes, const Line &line, Encoding encoding);
/// The texts of an entry line, held in room of the caller's.
struct EntryText
{
    QStringView word;
    QStringView pron;
};

/// The entry of @p line as entry() reads it, written to @p room, which has
/// room for line.length characters: bytes never make more.
EntryText entryIn(QByteArrayView bytes, const Line &line, Encoding encoding, char16_t *room);

/// @p size bytes at @p data as text.
QString decode(const char *data, qsizetype size, Encoding encoding);

} // namespace DictionaryLines

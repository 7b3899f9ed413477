#pragma once

#include "EntryTable.h"
#include "Progress.h"
#include "Result.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

class EntryList;

/// The dictionary file: Windows-1251 text, comment lines beginning with "//",
/// entry lines of word, ":" and stored pronunciation. The reader ends a line at
/// CR LF or at a lone CR (a lone LF stays inside the line); the writer ends
/// every line with CR LF.
namespace DictionaryFile {

/// How the bytes of a file are turned into text. The program writes
/// Windows-1251 only; UTF-8 is for reading a file a text editor wrote.
enum class Encoding { Cp1251, Utf8 };

/// What the bytes of a file look like, before they are loaded.
enum class Content {
    Dictionary, ///< nothing against reading it as a dictionary in Windows-1251
    Binary,     ///< holds NUL bytes: no text file
    NoEntries,  ///< many lines (at least manyLines), none of them an entry line
    Utf8,       ///< valid UTF-8 with Cyrillic letters: a text editor's dictionary
};

/// How many lines make a file without entry lines Content::NoEntries.
inline constexpr qsizetype manyLines = 10;

/// What @p bytes look like, the first that applies: Binary, NoEntries, Utf8,
/// Dictionary. Lines are counted at any CR or LF here; entry lines as the
/// reader sees them.
Content classify(QByteArrayView bytes);

/// Which line ends a file holds, as far as the reader cares: it ends a line
/// at CR LF and at a lone CR, and reads on past a lone LF.
enum class LineEnds {
    Windows,  ///< CR LF or lone CR only (or no line end at all): the reader's own
    LineFeed, ///< lone LFs only, as Linux text editors write
    Mixed,    ///< lone LFs beside CR LF or lone CR
};

/// Which line ends @p bytes hold.
LineEnds lineEnds(QByteArrayView bytes);

/// @p bytes with every lone LF made a CR, so that the reader ends a line at
/// every LF, CR and CR LF; the length and every offset stay.
QByteArray everyLineEnd(QByteArray bytes);

/// How the reader takes the lines of a file.
struct LineCount
{
    qsizetype entries = 0; ///< entry lines
    /// Lines with more than blanks that are no comment and no entry: lines it
    /// reads nothing from, which the user may not expect.
    qsizetype skipped = 0;
};

/// How the reader takes the lines of @p bytes in @p encoding, without reading
/// their entries.
LineCount countLines(QByteArrayView bytes, Encoding encoding);

/// The entry lines of @p bytes, in file order. Any bytes are accepted.
EntryTable parse(QByteArrayView bytes);

/// The entry lines of @p bytes read in @p encoding, by the same rules (a line
/// longer than 3 characters, not bytes). UTF-8 drops a leading byte order
/// mark and turns a malformed sequence into U+FFFD, which a save then refuses
/// as a character Windows-1251 lacks.
/// With @p skipped, the lines read as nothing are counted there, as
/// countLines() counts them.
EntryTable parse(QByteArrayView bytes, Encoding encoding, qsizetype *skipped = nullptr);

/// The bytes of the dictionary file at @p path: a regular file of at most
/// InputFile::defaultLimit bytes, read without mapping it. @p progress is
/// told how far the read is and may cancel it (a problem marked cancelled).
Result<QByteArray> readBytes(const QString &path, const Progress &progress = {});

/// Reads the file at @p path in @p encoding, as readBytes() and parse() do.
Result<EntryTable> read(const QString &path, Encoding encoding = Encoding::Cp1251, const Progress &progress = {});

/// Reads the file at @p path into @p list, replacing its rows: the number of
/// entries read. On failure the list keeps its rows.
Result<qsizetype> load(const QString &path, EntryList &list);

/// The bytes of the file for @p rows: header, one line per row, footer.
/// Fails when a character cannot be written in Windows-1251, naming the
/// entry (and no file). @p beforeFooter runs after the last entry line, with
/// the number of entries.
Result<QByteArray> serialize(const EntryTable &rows, const std::function<void(qsizetype)> &beforeFooter = {});

/// The bytes of the file for @p rows written in ascending order of words, as
/// a save writes them; @p rows themselves keep their order. Equal words keep
/// their relative order.
Result<QByteArray> serializeInWordOrder(const EntryTable &rows,
                                        const std::function<void(qsizetype)> &beforeFooter = {});

/// Writes @p rows in ascending order of words (serializeInWordOrder) to
/// @p path through a temporary file that replaces the target only when
/// everything was written. @p beforeFooter runs after the last entry line,
/// before the footer, with the number of entries. On failure the target keeps
/// its old content.
Result<void> save(const EntryTable &rows, const QString &path,
                  const std::function<void(qsizetype)> &beforeFooter = {});

/// The second header line: "// Редактор словаря Quillfern " and the version.
QString versionLine();

} // namespace DictionaryFile

#pragma once

#include "Entry.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class EntryList;

/// The dictionary file: Windows-1251 text, comment lines beginning with "//",
/// entry lines of word, ":" and stored pronunciation. The reader ends a line at
/// CR LF or at a lone CR (a lone LF stays inside the line); the writer ends
/// every line with CR LF.
namespace DictionaryFile {

/// Why a read or a write failed, in words for the user.
struct Error
{
    QString message;
};

/// The entry lines of @p bytes, in file order. Any bytes are accepted.
std::vector<Entry> parse(QByteArrayView bytes);

/// Reads the file at @p path. On failure returns nothing and fills @p error.
std::optional<std::vector<Entry>> read(const QString &path, Error *error);

/// Reads the file at @p path into @p list, replacing its rows. On failure the
/// list keeps its rows, @p error says why, and -1 is returned; otherwise the
/// number of entries read.
qsizetype load(const QString &path, EntryList &list, Error *error);

/// The bytes of the file for @p rows: header, one line per row, footer.
/// Returns nothing when a character cannot be written in Windows-1251, and
/// fills @p error naming the entry. @p beforeFooter runs after the last entry
/// line, with the number of entries.
std::optional<QByteArray> serialize(const std::vector<Entry> &rows, Error *error,
                                    const std::function<void(qsizetype)> &beforeFooter = {});

/// The bytes of the file for @p rows written in ascending order of words, as
/// a save writes them; @p rows themselves keep their order. Equal words keep
/// their relative order.
std::optional<QByteArray> serializeInWordOrder(const std::vector<Entry> &rows, Error *error,
                                               const std::function<void(qsizetype)> &beforeFooter = {});

/// Writes @p rows in ascending order of words (serializeInWordOrder) to
/// @p path through a temporary file that replaces the target only when
/// everything was written. @p beforeFooter runs after the last entry line,
/// before the footer, with the number of entries. On failure the target keeps
/// its old content.
bool save(const std::vector<Entry> &rows, const QString &path, Error *error,
          const std::function<void(qsizetype)> &beforeFooter = {});

/// The second header line: "// Редактор словаря Quillfern " and the version.
QString versionLine();

} // namespace DictionaryFile

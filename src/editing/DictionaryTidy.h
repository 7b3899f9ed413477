#pragma once

#include "DictionaryLines.h"
#include "DictionaryLint.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// The dictionary file written back as the editor saves it: entries sorted by
/// word as the list sorts them, exact repeats removed (the first stays),
/// conflicts kept, each entry as word, " :", a tab and the pronunciation with
/// CR LF. The lines before the first entry and after the last (the header and
/// the footer) stay byte for byte; the lines between entries that the reader
/// skips go, as they do in the editor's save.
///
/// Two departures keep every entry readable after the write: a word that
/// begins with "//" is written after a space (the reader trims it), where a
/// plain save would turn the line into a comment; and an entry with neither
/// word nor pronunciation is left out, as its line would be too short to read.
///
/// Tidying a tidy file gives the same bytes; a file whose entries are sorted
/// and written so, without repeats, comes back unchanged.
namespace DictionaryTidy {

/// Why a file was left as it is.
enum class Refusal {
    None,
    LoneLineFeed, ///< lines joined by a LF without CR would be rewritten as one
    BadUtf8,      ///< (UTF-8 input) bytes that would not survive the write
};

struct Outcome
{
    Refusal refusal = Refusal::None;
    /// The tidy file, in the input's encoding; empty when refused.
    QByteArray bytes;
    /// Entries removed for repeating an earlier one.
    qsizetype removedRepeats = 0;
    /// Lines removed between entries: skipped by the reader, or holding
    /// neither word nor pronunciation.
    qsizetype removedLines = 0;
};

/// Tidies the file @p bytes, which @p checked is the check of (with the same
/// @p encoding).
Outcome tidy(QByteArrayView bytes, const DictionaryLint::Result &checked, DictionaryFile::Encoding encoding);

/// Why a file was refused, in words for the user.
QString refusalMessage(Refusal refusal, DictionaryLint::Language language);

} // namespace DictionaryTidy

#pragma once

#include "DictionaryLines.h"
#include "Entry.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

/// The dictionary file checked as a whole: the lines the reader skips, rows
/// that repeat or contradict each other, words the engine may mix up, and
/// pronunciations it is likely to misread. Works on the file's bytes, so that
/// every finding names the line a text editor shows.
namespace DictionaryLint {

/// What was found. The order is the order of the findings on one line.
enum class Kind {
    LooksUtf8,            ///< (Windows-1251 input) the whole file reads as UTF-8 with Cyrillic letters
    LoneLineFeed,         ///< a LF without CR: the reader runs on to the next CR
    BadUtf8,              ///< (UTF-8 input) bytes that are no UTF-8
    Unencodable,          ///< (UTF-8 input) a character Windows-1251 cannot hold
    SkippedNoColon,       ///< skipped: no ":"
    SkippedTooShort,      ///< skipped: 3 characters or fewer
    SkippedCommentedEntry, ///< skipped: a "//" comment that looks like an entry
    EmptyWord,            ///< the word is empty
    WordComment,          ///< the word begins with "//": written out it becomes a comment
    WordTab,              ///< the word holds a tab
    PronShape,            ///< the pronunciation is not "<…>" or "<…> /i"
    EmptyPron,            ///< the pronunciation is "<>"
    ClosingMarkInside,    ///< a ">" inside the pronunciation
    BadCharacter,         ///< a character other than Cyrillic letters, spaces, hyphens and "<"
    StressNotAfterVowel,  ///< a "<" that does not follow a vowel
    TwoStresses,          ///< two "<" in one word of the pronunciation
    Repeat,               ///< the same word and pronunciation as an earlier line
    Conflict,             ///< the same word as an earlier line, another pronunciation
    CaseRuleConflict,     ///< the same word and pronunciation, but the other case rule
    ConflictAndCaseRule,  ///< the same word, another pronunciation and the other case rule
    YoVariant,            ///< a word that differs from an earlier one only in ё/е, and reads otherwise
    CaseVariant,          ///< a word that differs from an earlier one only in case, one of them ignoring
                          ///< case, and reads otherwise
};

/// One finding.
struct Problem
{
    qsizetype line = 0; ///< 1-based, as a text editor numbers lines
    Kind kind = Kind::LoneLineFeed;
    qsizetype relatedLine = 0; ///< the earlier line it refers to, or 0
    /// What the message quotes: a character, a word of the pronunciation, the earlier word.
    QString detail;
    /// CaseRuleConflict: whether this line's entry ignores letter case.
    bool ignoresCase = false;

    friend bool operator==(const Problem &, const Problem &) = default;
};

/// The file as it was read, and what was found in it.
struct Result
{
    std::vector<DictionaryLines::Line> lines;
    /// The entries, in file order, exactly as the reader gives them.
    std::vector<Entry> entries;
    /// For each entry, the index of its line in @ref lines.
    std::vector<std::size_t> entryLines;
    /// For each entry, whether it repeats an earlier entry exactly.
    std::vector<char> repeats;
    /// Sorted by line; on one line, in the order of Kind.
    std::vector<Problem> problems;
};

/// Checks the file @p bytes, read as @p encoding.
Result check(QByteArrayView bytes, DictionaryFile::Encoding encoding);

enum class Language { Russian, English };

/// The finding in words, without the line number.
QString message(const Problem &problem, Language language);

/// A stable name of @p kind for tools ("repeat", "conflict", ...).
QString kindName(Kind kind);

} // namespace DictionaryLint

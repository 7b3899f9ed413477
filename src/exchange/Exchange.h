#pragma once

#include "EntryTable.h"
#include "ReplacingFile.h"
#include "Result.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

/// Other stress formats read into entries and entries written out in them.
///
/// Every reader turns what it can into entries exactly as the editor would
/// store them (a pronunciation in stored form, a "<" after each stressed
/// vowel, " /i" unless the format says letter case matters) and reports every
/// line it cannot carry with its reason; no line is dropped silently. Every
/// writer reports each entry it cannot carry whole.
namespace Exchange {

enum class Format {
    Exc,        ///< this program's own dictionary file (exc_rus.txt)
    Acute,      ///< UTF-8 text with U+0301 after each stressed vowel: «за́мок»
    PlusBefore, ///< text with "+" before the stressed vowel: «м+ало», written word=pronunciation
    PlusAfter,  ///< text with "+" after the stressed vowel: «ма+ло», written word=pronunciation
    Espeak,     ///< eSpeak NG *_list / *_extra lines giving stress only: «замок $1»
    Pls,        ///< a W3C PLS 1.0 lexicon with the stressed form as an alias
};

/// Every format, in the order the program offers them.
const std::vector<Format> &formats();
/// The name on the command line: "exc", "acute", "plus-before", "plus-after", "espeak", "pls".
QString name(Format format);
/// The format with the command-line name @p name.
std::optional<Format> named(QStringView name);
/// What the format is, in Russian, for a list of choices.
QString title(Format format);
/// The file name pattern a file dialog offers for it ("*.txt", "*.pls").
QString filePattern(Format format);

/// Something that was not carried: the 1-based line of the input it was read
/// from, or for a writer the 1-based number of the entry, and why.
struct Note
{
    qsizetype line = 0;
    QString reason;

    friend bool operator==(const Note &, const Note &) = default;
};

/// What a reader made of a file.
struct Imported
{
    /// The entries read, in file order, held as the editor stores them.
    EntryTable entries;
    /// The 1-based line of the input each entry was read from.
    std::vector<qsizetype> lines;
    /// Lines that could not be carried, in file order.
    std::vector<Note> notes;
    /// Set when the file as a whole cannot be read in the format (no
    /// lexicon, broken XML, binary data); entries and notes then hold what
    /// came before the fault.
    std::optional<Note> failure;

    void add(QStringView word, QStringView pron, qsizetype line)
    {
        entries.append(word, pron);
        lines.push_back(line);
    }
};

/// Reads @p bytes as @p format.
Imported read(Format format, QByteArrayView bytes);

/// The IPA transcription of a pronunciation in display form ("за<мок"), or
/// an empty text when there is none.
using Transcriber = std::function<QString(const QString &display)>;

/// What a writer made of the entries.
struct Exported
{
    QByteArray bytes;
    /// Entries not written, or written without something they hold (a case
    /// rule, a stray mark), by entry number.
    std::vector<Note> notes;
    /// How many entries went into the file.
    qsizetype written = 0;
};

/// Writes @p rows as @p format; the PLS writer adds a phoneme element where
/// @p transcribe gives one.
Exported write(Format format, const EntryTable &rows, const Transcriber &transcribe = {});

/// A file converted as lexomat-convert converts it.
struct Converted
{
    /// The file written, or its first piece when it has a rest, and how many
    /// entries went into it; what the writer could not carry is in the notes
    /// below, not in its own.
    Exported exported;
    /// The rest of the file, in pieces that follow exported.bytes: a file
    /// converted in parts side by side is written part by part, not copied
    /// into one text first.
    std::vector<QByteArray> rest;
    /// Every line not carried, read or written, by the line of the input it
    /// was read from, in the order of the lines.
    std::vector<Note> notes;
    /// The input could not be read in its format: nothing was written.
    bool failed = false;
    /// Something was reported.
    bool reported = false;

    /// The file's pieces in order: exported.bytes and the rest.
    std::vector<QByteArrayView> pieces() const;
};

/// Reads @p bytes as @p from and writes what was read as @p to; writers'
/// notes are told by the line of the input the entry came from.
Converted convert(Format from, Format to, QByteArrayView bytes, const Transcriber &transcribe = {});

/// Tells @p notes as the report's lines "IN:LINE: reason" in UTF-8, IN being
/// @p inName, handing @p write some tens of kilobytes of whole lines at a
/// time, so that a long report is never held whole.
void writeReport(const std::vector<Note> &notes, const QString &inName,
                 const std::function<void(QByteArrayView)> &write);

/// Ends a conversion as lexomat-convert ends it: hands @p converted's report
/// to @p report as writeReport() hands it and, unless the input could not be
/// read, meanwhile writes its file to @p outPath on another thread, through
/// FileCopy::write(): the report and the disk do not wait for each other.
/// Gives what writing the file gave, or nothing when nothing was written.
std::optional<Result<Replaced>> writeOut(const Converted &converted, const QString &inName, const QString &outPath,
                                         const std::function<void(QByteArrayView)> &report);

} // namespace Exchange

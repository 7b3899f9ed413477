#pragma once

#include "Exchange.h"
#include "Parallel.h"
#include "Pronunciation.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The pieces the formats share: text decoding, lines, and the stress marks
/// of the other formats turned into the editor's "<" and back.
namespace StressText {

/// The combining acute accent that dictionaries write over a stressed vowel.
inline constexpr char16_t acute = u'\u0301';

/// True for the vowels a stress mark follows as the speech engine reads the
/// marks: Russian and Latin, either case.
inline bool isVowel(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x0410 && u <= 0x044F) {
        // а е и о у ы э ю я, either case, as bits of the letter's place in А..Я.
        constexpr std::uint32_t vowels = 1u << 0 | 1u << 5 | 1u << 8 | 1u << 14 | 1u << 19 | 1u << 27 | 1u << 29
                                         | 1u << 30 | 1u << 31;
        return vowels >> ((u - 0x0410) & 31) & 1;
    }
    if (u == 0x0401 || u == 0x0451) // Ё ё
        return true;
    switch (u | 0x20) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y': return u < 0x80;
    default: return false;
    }
}

/// Whether @p c is a space, as QChar::isSpace() tells; ASCII and Cyrillic
/// without asking QChar's tables.
inline bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    return char16_t(u - 0x0400) >= 0x100 && c.isSpace();
}

/// @p text without the spaces at its ends, as QStringView::trimmed() gives it.
inline QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

/// Whether @p text holds any of @p chars, which are ASCII: one pass, for the
/// few characters a format takes as markup.
inline bool holdsAny(QStringView text, std::u16string_view chars)
{
    std::uint64_t low = 0; // the characters as bits of two words, below and above 64
    std::uint64_t high = 0;
    for (const char16_t c : chars)
        (c < 64 ? low : high) |= std::uint64_t(1) << (c & 63);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 && ((c < 64 ? low : high) >> (c & 63) & 1))
            return true;
    }
    return false;
}

/// holdsAny() for the bytes of a plain row and ASCII @p chars.
inline bool holdsAny(std::string_view text, std::string_view chars)
{
    std::uint64_t low = 0; // the characters as bits of two words, below and above 64
    std::uint64_t high = 0;
    for (const char c : chars)
        (c < 64 ? low : high) |= std::uint64_t(1) << (c & 63);
    return std::any_of(text.begin(), text.end(), [&](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 && ((b < 64 ? low : high) >> (b & 63) & 1);
    });
}

/// Whether @p text holds nothing but white space, as text.trimmed().isEmpty()
/// tells; Russian letters are told without asking QChar's tables.
inline bool blank(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return char16_t(c.unicode() - 0x0410) >= 0x40 && c.isSpace(); });
}

/// @p bytes as text: UTF-8 (without a leading byte order mark) when they are
/// valid UTF-8, Windows-1251 otherwise.
QString decode(QByteArrayView bytes);
/// Decodes @p bytes into @p text as decode() does when they hold only ASCII
/// and two-byte UTF-8, as Russian text does; false for anything else, which
/// decode() has to judge from the whole text.
bool decodeQuickly(QByteArrayView bytes, QString &text);
/// As decodeQuickly() above, into room for a character a byte at @p to;
/// returns the end of what was written, or nullptr for other bytes.
char16_t *decodeQuickly(QByteArrayView bytes, char16_t *to);

/// Writes the character at @p p, of the text that ends at @p end, in UTF-8 at
/// @p to (a lone surrogate as U+FFFD, where QString::toUtf8() writes "?"), and
/// steps @p p past it; returns the end of what was written: at most three
/// bytes for each UTF-16 unit taken.
inline char *putUtf8(char *to, const char16_t *&p, const char16_t *end)
{
    char32_t c = *p++;
    if (c < 0x80) {
        *to++ = char(c);
        return to;
    }
    if (c < 0x800) {
        *to++ = char(0xC0 | c >> 6);
        *to++ = char(0x80 | (c & 0x3F));
        return to;
    }
    if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
        c = QChar::surrogateToUcs4(char16_t(c), *p++);
        *to++ = char(0xF0 | c >> 18);
        *to++ = char(0x80 | (c >> 12 & 0x3F));
        *to++ = char(0x80 | (c >> 6 & 0x3F));
        *to++ = char(0x80 | (c & 0x3F));
        return to;
    }
    if (QChar::isSurrogate(c))
        c = 0xFFFD;
    *to++ = char(0xE0 | c >> 12);
    *to++ = char(0x80 | (c >> 6 & 0x3F));
    *to++ = char(0x80 | (c & 0x3F));
    return to;
}

/// Writes @p text in UTF-8 at @p to as putUtf8() writes each character;
/// returns the end of what was written, at most three bytes a UTF-16 unit.
inline char *putUtf8(char *to, QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end)
        to = putUtf8(to, p, end);
    return to;
}

/// Appends @p text to @p out in UTF-8 as putUtf8() writes it, with no text of
/// its own between.
void appendUtf8(QStringView text, QByteArray &out);

/// The characters of a text or the bytes of a file, for forEachLine().
inline const char16_t *unitsOf(QStringView text)
{
    return text.utf16();
}
inline const char *unitsOf(QByteArrayView bytes)
{
    return bytes.data();
}

/// Calls @p line(number, text) for each line of @p text (a QStringView or a
/// QByteArrayView), ended by LF, CR LF or a lone CR; numbers count from 1.
/// Returns how many lines there were, or nothing when @p line gave false
/// for one, which ends the walk.
template<typename View, typename Fn>
std::optional<qsizetype> forEachLine(View text, const Fn &line)
{
    qsizetype begin = 0;
    qsizetype number = 0;
    const auto *data = unitsOf(text);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        if (!line(++number, text.sliced(begin, i - begin)))
            return std::nullopt;
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    if (begin < size && !line(++number, text.sliced(begin)))
        return std::nullopt;
    return number;
}

/// Where the parts of @p size items start, cut to be read side by side:
/// @p count + 1 offsets at most, from 0 to @p size, each moved on by
/// @p start(offset) to where a part may start (a line, a lexeme).
std::vector<qsizetype> cuts(qsizetype size, std::size_t count, const std::function<qsizetype(qsizetype)> &start);

/// The first offset from @p at on where a line of the @p size characters at
/// @p data starts (after an LF, or after a CR that no LF follows), or @p size.
template<typename Char>
qsizetype lineStart(const Char *data, qsizetype size, qsizetype at)
{
    for (qsizetype i = std::max<qsizetype>(at, 1); i < size; ++i) {
        if (data[i - 1] == '\n' || (data[i - 1] == '\r' && data[i] != '\n'))
            return i;
    }
    return size;
}

/// Joins what the parts of one input read: their entries and notes in order,
/// each part's line numbers moved on by the lines of the parts before it,
/// whose counts are in @p lines.
Exchange::Imported joined(std::vector<Exchange::Imported> &parts, const std::vector<qsizetype> &lines);
/// Joins what writers of consecutive rows wrote, in order, between @p head
/// and @p tail.
Exchange::Exported joined(std::vector<Exchange::Exported> &parts, QByteArrayView head = {}, QByteArrayView tail = {});

/// Reads the parts of @p size characters or bytes cut where @p start finds
/// a line start, side by side: readPart(from, to, line) calls line(number,
/// text) for each line of the part [from, to), numbered as forEachLine()
/// numbers the whole, and gives how many lines it had, or nothing when it
/// cannot read them; @p makeReader() gives each part a reader of its own,
/// called as reader(number, line, out) for its lines. Nothing when a part
/// could not be read.
template<typename ReadPart, typename MakeReader>
std::optional<Exchange::Imported> readParts(qsizetype size, const std::function<qsizetype(qsizetype)> &start,
                                            const ReadPart &readPart, const MakeReader &makeReader)
{
    const std::vector<qsizetype> at = cuts(size, Parallel::parts(std::size_t(size), 1 << 14), start);
    const std::size_t count = at.size() - 1;
    std::vector<Exchange::Imported> parts(count);
    std::vector<qsizetype> lines(count, 0);
    std::vector<char> read(count, 0);
    Parallel::run(count, [&](std::size_t p) {
        auto reader = makeReader();
        Exchange::Imported &out = parts[p];
        const std::optional<qsizetype> n =
            readPart(at[p], at[p + 1], [&](qsizetype number, QStringView line) { reader(number, line, out); });
        read[p] = n.has_value();
        lines[p] = n.value_or(0);
    });
    if (std::find(read.begin(), read.end(), 0) != read.end())
        return std::nullopt;
    return joined(parts, lines);
}

/// Reads @p text line by line in parts side by side, as readParts() reads.
template<typename MakeReader>
Exchange::Imported readLines(QStringView text, const MakeReader &makeReader)
{
    return *readParts(
        text.size(), [text](qsizetype from) { return lineStart(text.utf16(), text.size(), from); },
        [text](qsizetype from, qsizetype to, const auto &line) {
            return forEachLine(text.sliced(from, to - from), [&](qsizetype number, QStringView l) {
                line(number, l);
                return true;
            });
        },
        makeReader);
}

/// Reads @p bytes, decoded as decode() decodes them, as readLines() reads a
/// text. Each line is decoded on its own, into room used again for the
/// next, when the lines are plain Russian UTF-8; other bytes are decoded
/// whole first.
template<typename MakeReader>
Exchange::Imported readLines(QByteArrayView bytes, const MakeReader &makeReader)
{
    std::optional<Exchange::Imported> read = readParts(
        bytes.size(), [bytes](qsizetype from) { return lineStart(bytes.data(), bytes.size(), from); },
        [bytes](qsizetype from, qsizetype to, const auto &line) {
            std::u16string room;
            return forEachLine(bytes.sliced(from, to - from), [&](qsizetype number, QByteArrayView l) {
                if (room.size() < std::size_t(l.size()))
                    room.resize(std::size_t(l.size()));
                const char16_t *const end = decodeQuickly(l, room.data());
                if (!end)
                    return false;
                line(number, QStringView(room.data(), end));
                return true;
            });
        },
        makeReader);
    return read ? std::move(*read) : readLines(QStringView(decode(bytes)), makeReader);
}

/// A text of another format as the editor's display form, or why it cannot
/// be. One is reused from line to line, so that its room is made once.
struct Marked
{
    /// The text without its marks.
    QStringView letters() const { return QStringView(letterRoom.data(), letterCount); }
    /// The text with "<" after each stressed vowel.
    QStringView display() const { return QStringView(displayRoom.data(), displayCount); }

    QString problem; ///< empty when the text converted
    /// Room for the two texts, which only grows; the counts say how much of it they take.
    std::u16string letterRoom;
    std::u16string displayRoom;
    qsizetype letterCount = 0;
    qsizetype displayCount = 0;
};

/// Reads @p text with combining acute accents into @p m (normalised to NFC
/// first; a letter that holds an acute, such as «á», counts as the letter and
/// the accent). An accent not after a vowel, and every other combining mark,
/// is a problem. Returns whether the text converted.
bool fromAcute(QStringView text, Marked &m);

/// Reads @p text with "+" before (@p before) or after each stressed vowel
/// into @p m. A "+" that marks no vowel is a problem.
bool fromPlus(QStringView text, bool before, Marked &m);

/// Walks the units [@p begin, @p end) of a display form as walkMarked()
/// walks a text, @p vowel telling a vowel's unit; @p plain gets each run as
/// the pointers to its first unit and past its last.
template<typename Unit, typename IsVowel, typename Plain, typename Stressed>
int walkMarkedUnits(const Unit *begin, const Unit *end, const IsVowel &vowel, const Plain &plain,
                    const Stressed &stressed)
{
    while (end > begin && end[-1] == ' ')
        --end;
    int stray = 0;
    const Unit *run = begin;
    for (const Unit *p = begin; p < end; ++p) {
        const bool mark = *p == '<';
        const bool stress = !mark && p + 1 < end && p[1] == '<' && vowel(*p);
        if (!mark && !stress)
            continue;
        if (p > run)
            plain(run, p);
        if (mark) {
            ++stray; // a "<" that follows a vowel was taken with it
        } else {
            stressed(*p);
            ++p;
        }
        run = p + 1;
    }
    if (run < end)
        plain(run, end);
    return stray;
}

/// How a text of one entry a line marks the stressed vowels.
enum class Marks {
    Acute,      ///< U+0301 after the vowel
    PlusBefore, ///< "+" before the vowel
    PlusAfter,  ///< "+" after the vowel
};

/// Room a line's texts are read into by readPlainLine(), reused from line
/// to line.
struct PlainLine
{
    /// The word, as the editor stores it.
    QStringView word() const { return QStringView(wordRoom.data(), wordCount); }
    /// The pronunciation in stored form, letter case ignored.
    QStringView stored() const { return QStringView(storedRoom.data(), storedCount); }

    std::u16string wordRoom;
    std::u16string displayRoom;
    std::u16string storedRoom;
    qsizetype wordCount = 0;
    qsizetype storedCount = 0;
};

/// Reads @p line, a word or phrase marked by @p marks, or a word, the first
/// of @p separators that the line holds and a pronunciation, into @p out,
/// when it holds only plain characters (printable ASCII but the stored
/// form's markup, and the Russian letters), blanks and marks, and reads
/// without a problem: the entry readMarkedLine() gives, in one pass. False
/// for any other line, @p out then holding nothing to go by.
bool readPlainLine(QStringView line, Marks marks, QStringView separators, PlainLine &out);

/// Room for readMarkedLine(), reused from line to line.
struct LineRoom
{
    Marked word;
    Marked pron;
    QString stored;
};

/// Reads @p line, numbered @p number, of the text readPlainLine() reads, any line:
/// adds to @p out the entry it holds, read with fromAcute() or fromPlus()
/// and add(), or the note why it holds none; a blank line holds neither.
void readMarkedLine(QStringView line, qsizetype number, Marks marks, QStringView separators, LineRoom &room,
                    Exchange::Imported &out);

/// Walks @p display, without the spaces at its end (the padding the editor
/// adds): @p plain(run) for each run of characters that no stress mark
/// follows, @p stressed(vowel) for each stressed vowel, in order. Returns
/// the "<" that follow no vowel, which stress nothing and are left out.
template<typename Plain, typename Stressed>
int walkMarked(QStringView display, const Plain &plain, const Stressed &stressed)
{
    const char16_t *const begin = display.utf16();
    return walkMarkedUnits(
        begin, begin + display.size(), [](char16_t c) { return StressText::isVowel(QChar(c)); },
        [&](const char16_t *from, const char16_t *to) { plain(QStringView(from, to)); },
        [&](char16_t vowel) { stressed(vowel); });
}

/// The UTF-8 of U+0301.
inline constexpr char acuteUtf8[] = "\xCC\x81";

/// Appends @p display to @p out with U+0301 after each stressed vowel;
/// spaces at its end (the padding the editor adds) are left out. Returns the
/// "<" that follow no vowel and so were left out: they stress nothing.
int appendAcute(QStringView display, QString &out);
/// As appendAcute(), with "+" before (@p before) or after each stressed vowel.
int appendPlus(QStringView display, bool before, QString &out);

/// A dictionary file's row in Windows-1251 whose bytes are all plain
/// (isPlainByte()): each byte is one character whose code tells what it is,
/// so that a writer can work on the bytes as on the characters. The word is
/// trimmed and passes the editor's rules, the pronunciation is in stored and
/// in display form.
struct PlainRow
{
    std::string_view word;
    std::string_view pron;
    std::string_view display;
};

/// Whether the Windows-1251 byte @p b is printable ASCII or a Russian letter
/// (Ё and ё included).
inline bool isPlainByte(unsigned char b)
{
    return (b >= 0x20 && b < 0x7F) || b >= 0xC0 || b == 0xA8 || b == 0xB8;
}

/// isVowel() for a plain byte.
inline bool isVowelByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xC0) {
        // а е и о у ы э ю я, either case, as bits of the letter's place in А..Я.
        constexpr std::uint32_t vowels = 1u << 0 | 1u << 5 | 1u << 8 | 1u << 14 | 1u << 19 | 1u << 27 | 1u << 29
                                         | 1u << 30 | 1u << 31;
        return vowels >> (b & 31) & 1;
    }
    return b == 0xA8 || b == 0xB8 || StressText::isVowel(QChar(char16_t(b)));
}

/// Writes the plain byte @p c in UTF-8 at @p to; returns the end of what was
/// written, at most two bytes.
inline char *putUtf8(char *to, char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
        *to++ = c;
        return to;
    }
    const char16_t u = b >= 0xC0 ? char16_t(0x0410 + b - 0xC0) : b == 0xA8 ? u'\u0401' : u'\u0451';
    *to++ = char(0xC0 | u >> 6);
    *to++ = char(0x80 | (u & 0x3F));
    return to;
}

/// Writes the plain bytes @p text in UTF-8 at @p to: at most two bytes each.
inline char *putUtf8(char *to, std::string_view text)
{
    for (const char c : text)
        to = putUtf8(to, c);
    return to;
}

/// The unit of a text, to compare with another text's: a character's UTF-16
/// or a plain row's byte.
inline char16_t unitOf(QChar c)
{
    return c.unicode();
}
inline char unitOf(char c)
{
    return c;
}

/// walkMarked() for the display form of a plain row.
template<typename Plain, typename Stressed>
int walkMarked(std::string_view display, const Plain &plain, const Stressed &stressed)
{
    return walkMarkedUnits(
        display.data(), display.data() + display.size(), isVowelByte,
        [&](const char *from, const char *to) { plain(std::string_view(from, std::size_t(to - from))); }, stressed);
}

/// Whether a plain row's stored pronunciation ignores letter case.
inline bool ignoresCase(std::string_view stored)
{
    return stored.ends_with(" /i");
}

/// Writes one row as a format writes it: writer(number, word, pron, display,
/// out) gets the row's number from 1 (or the line it was read from), its
/// texts and its pronunciation in display form, and writes it at the end of
/// out.bytes; what it cannot carry goes to out.notes under that number.
using RowWriter = std::function<void(qsizetype number, QStringView word, QStringView pron, QStringView display,
                                     Exchange::Exported &out)>;

/// Writes a plain row exactly as the format's RowWriter writes the row it
/// decodes to, or returns false, having written nothing, to leave the row to
/// that writer: for what is rare (a note other than a lost case rule).
using PlainRowWriter = std::function<bool(qsizetype number, const PlainRow &row, Exchange::Exported &out)>;

/// How a format writes rows: @p make gives each part a row writer of its own;
/// the text begins with @p head and ends with @p tail; with @p alone, the
/// rows are written on this thread only.
struct Writer
{
    std::function<RowWriter()> make;
    QByteArray head;
    QByteArray tail;
    bool alone = false;
    /// Gives each part a writer of plain rows, when the format has one.
    std::function<PlainRowWriter()> makePlain;
};

/// Writes @p rows in parts side by side as @p writer writes them.
Exchange::Exported writeRows(const EntryTable &rows, const Writer &writer);

/// Adds the entry (@p word, @p display) read from @p line to @p out, stored as
/// the editor stores it; or, when the editor would refuse it, a note with the
/// editor's reason. @p stored is room for the stored form, reused.
void add(Exchange::Imported &out, qsizetype line, QStringView word, QStringView display, bool caseSensitive,
         QString &stored);

/// Whether a stored pronunciation ignores letter case (ends in " /i").
bool ignoresCase(QStringView stored);

/// The note a writer gives an entry whose case rule the format cannot hold.
Exchange::Note caseRuleLost(qsizetype entry);
/// The note a writer gives an entry with @p count stress marks after no vowel.
Exchange::Note strayMarksLeftOut(qsizetype entry, int count);

} // namespace StressText

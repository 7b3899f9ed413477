#include "Exchange.h"

#include "DictionaryFile.h"
#include "DictionaryLineEnds.h"
#include "DictionaryLines.h"
#include "EntryRules.h"
#include "EspeakList.h"
#include "FileCopy.h"
#include "Parallel.h"
#include "PlsLexicon.h"
#include "StressText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <numeric>
#include <string>
#include <string_view>

namespace Exchange {
namespace {

/// A text format of one word or phrase a line, or of a word and its
/// pronunciation split at the first of @p separators that the line holds,
/// its stressed vowels marked by @p marks.
Imported readMarkedText(QByteArrayView bytes, StressText::Marks marks, QStringView separators)
{
    return StressText::readLines(bytes, [&] {
        return [&, plain = StressText::PlainLine(), room = StressText::LineRoom()](qsizetype number, QStringView line,
                                                                                   Imported &out) mutable {
            // Nearly every line is read straight; the rest the long way.
            if (StressText::readPlainLine(line, marks, separators, plain))
                out.add(plain.word(), plain.stored(), number);
            else
                StressText::readMarkedLine(line, number, marks, separators, room, out);
        };
    });
}

/// Why the reader skips @p line of @p bytes, a line that is no entry and no
/// comment, or nothing when it holds only blanks.
std::optional<QString> skipped(QByteArrayView bytes, const DictionaryLines::Line &line,
                               DictionaryFile::Encoding encoding)
{
    if (DictionaryLines::decode(bytes.data() + line.begin, line.length, encoding).trimmed().isEmpty())
        return std::nullopt;
    return line.kind == DictionaryLines::Kind::NoColon
        ? QStringLiteral("нет двоеточия: строка не запись словаря")
        : QStringLiteral("строка короче четырёх знаков: словарь её пропускает");
}

/// The entries and the notes of @p bytes, whole lines of a dictionary file in
/// @p encoding; lines are numbered from 1 within them.
Imported readExcLines(QByteArrayView bytes, DictionaryFile::Encoding encoding)
{
    Imported out;
    // The reader's own parse gives the entries; the lines, split as it splits
    // them, give each entry its line and the skipped lines their notes.
    out.entries = DictionaryFile::parse(bytes, encoding);
    out.lines.reserve(out.entries.size());
    std::vector<std::size_t> refused;
    std::size_t k = 0;
    for (const DictionaryLines::Line &line : DictionaryLines::split(bytes, encoding)) {
        switch (line.kind) {
        case DictionaryLines::Kind::Comment:
            break;
        case DictionaryLines::Kind::Entry:
            if (QString problem = EntryRules::problem(out.entries.word(k), out.entries.pron(k)); !problem.isEmpty()) {
                out.notes.push_back({line.number, std::move(problem)});
                refused.push_back(k);
            } else {
                out.lines.push_back(line.number);
            }
            ++k;
            break;
        case DictionaryLines::Kind::NoColon:
        case DictionaryLines::Kind::TooShort:
            if (std::optional<QString> reason = skipped(bytes, line, encoding))
                out.notes.push_back({line.number, std::move(*reason)});
            break;
        }
    }
    out.entries.eraseAt(refused);
    return out;
}

/// The lines of @p bytes as a text editor counts them: at every CR, CR LF
/// counting once, and at every lone LF.
qsizetype editorLines(QByteArrayView bytes)
{
    qsizetype lines = std::count(bytes.begin(), bytes.end(), '\r');
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    for (const char *p = begin; (p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)))); ++p)
        lines += p == begin || p[-1] != '\r';
    return lines;
}

/// The encoding a dictionary file's @p bytes are read in, or nothing when
/// they are no text.
std::optional<DictionaryFile::Encoding> excEncoding(QByteArrayView bytes)
{
    switch (DictionaryFile::classify(bytes)) {
    case DictionaryFile::Content::Binary: return std::nullopt;
    case DictionaryFile::Content::Utf8: return DictionaryFile::Encoding::Utf8;
    default: return DictionaryFile::Encoding::Cp1251;
    }
}

/// The failure of a dictionary file that is no text.
Note binaryDictionary()
{
    return {0, QStringLiteral("в файле есть нулевые байты: это не текстовый словарь")};
}

/// Where a dictionary file is cut into @p count parts at most, to be read
/// side by side: where lines start; a byte order mark counts at the very
/// start only, so no part starts with one.
std::vector<qsizetype> excCuts(QByteArrayView bytes, DictionaryFile::Encoding encoding, std::size_t count)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    const auto lineStart = [&](qsizetype from) {
        qsizetype at = DictionaryLineEnds::nextLineStart(data, from, size);
        while (encoding == DictionaryFile::Encoding::Utf8 && at < size && bytes.sliced(at).startsWith("\xEF\xBB\xBF"))
            at = DictionaryLineEnds::nextLineStart(data, at + 1, size);
        return at;
    };
    return StressText::cuts(size, count, lineStart);
}

Imported readExc(QByteArrayView bytes)
{
    const std::optional<DictionaryFile::Encoding> encoding = excEncoding(bytes);
    if (!encoding) {
        Imported out;
        out.failure = binaryDictionary();
        return out;
    }
    const std::vector<qsizetype> at = excCuts(bytes, *encoding, Parallel::parts(std::size_t(bytes.size()), 1 << 14));
    const std::size_t count = at.size() - 1;
    std::vector<Imported> parts(count);
    std::vector<qsizetype> lines(count, 0);
    Parallel::run(count, [&](std::size_t p) {
        const QByteArrayView part = bytes.sliced(at[p], at[p + 1] - at[p]);
        parts[p] = readExcLines(part, *encoding);
        lines[p] = editorLines(part);
    });
    return StressText::joined(parts, lines);
}

/// Why a line of text cannot hold the entry, or nothing.
std::optional<QString> unwritable(QStringView word, QStringView pron, QStringView display)
{
    if (StressText::holdsAny(word, u"\t\n\r") || StressText::holdsAny(pron, u"\t\n\r"))
        return QStringLiteral("табуляция или перевод строки в записи: строкой текста её не записать");
    if (StressText::blank(display))
        return QStringLiteral("пустое произношение");
    return std::nullopt;
}

/// Makes in @p room the line that a text of one entry a line holds for
/// @p word and @p display, either texts (QStringView) or a plain row's bytes
/// (std::string_view): with U+0301, or with "+" before (@p before) or after
/// each stressed vowel (@p plus). Returns the line and the stray marks left
/// out of it.
template<typename Text>
std::pair<QByteArrayView, int> markedLine(bool plus, bool before, Text word, Text display,
                                          QVarLengthArray<char, 512> &room)
{
    // The marked text, no longer than the display form, is written where it
    // would follow the word and a separator, and moved up to the line's
    // start when the word is left out: it is when the marked text, without
    // its accents, spells it.
    room.resize(3 * (word.size() + display.size()) + 2);
    char *const line = room.data();
    char *const markedAt = line + 3 * word.size() + 1;
    char *to = markedAt;
    qsizetype at = 0;
    bool spelled = true;
    const auto spells = [&](auto c) {
        spelled = spelled && at < qsizetype(word.size()) && StressText::unitOf(word[at]) == c;
        ++at;
    };
    const int stray = StressText::walkMarked(
        display,
        [&](Text run) {
            for (const auto c : run) {
                if (char16_t(StressText::unitOf(c)) != StressText::acute)
                    spells(StressText::unitOf(c));
            }
            to = StressText::putUtf8(to, run);
        },
        [&](auto vowel) {
            spells(vowel);
            if (plus && before)
                *to++ = '+';
            to = StressText::putUtf8(to, Text(&vowel, 1));
            if (plus && !before)
                *to++ = '+';
            else if (!plus)
                to = std::copy_n(StressText::acuteUtf8, 2, to);
        });
    spelled = spelled && at == qsizetype(word.size());
    char *start = line;
    if (plus || !spelled) {
        start = StressText::putUtf8(start, word);
        *start++ = plus ? '=' : '\t';
    }
    to = std::copy(markedAt, to, start);
    *to++ = '\n';
    return {QByteArrayView(line, to - line), stray};
}

/// How a text of one entry a line is written: with U+0301, or with "+"
/// before (@p before) or after each stressed vowel (@p plus).
StressText::Writer markedWriter(bool plus, bool before)
{
    StressText::Writer writer{[plus, before] {
        return [plus, before](qsizetype number, QStringView word, QStringView pron, QStringView display,
                              Exported &out) {
            if (const auto why = unwritable(word, pron, display)) {
                out.notes.push_back({number, *why});
                return;
            }
            if (plus && (StressText::holdsAny(word, u"=+") || StressText::holdsAny(pron, u"+"))) {
                out.notes.push_back({number, QStringLiteral("знак «=» или «+» в записи: в этом формате он разметка")});
                return;
            }
            // Most lines are short: they are made on the stack.
            QVarLengthArray<char, 512> room;
            const auto [line, stray] = markedLine(plus, before, word, display, room);
            if (stray > 0)
                out.notes.push_back(StressText::strayMarksLeftOut(number, stray));
            if (!StressText::ignoresCase(pron))
                out.notes.push_back(StressText::caseRuleLost(number));
            out.bytes.append(line);
            ++out.written;
        };
    }, {}, {}, false, {}};
    writer.makePlain = [plus, before] {
        return [plus, before](qsizetype number, const StressText::PlainRow &row, Exported &out) {
            // A blank pronunciation, markup in the text and stray marks are
            // left to the writer above, which tells them.
            if (std::all_of(row.display.begin(), row.display.end(), [](char c) { return c == ' '; })
                || (plus && (StressText::holdsAny(row.word, "=+") || StressText::holdsAny(row.pron, "+"))))
                return false;
            QVarLengthArray<char, 512> room;
            const auto [line, stray] = markedLine(plus, before, row.word, row.display, room);
            if (stray > 0)
                return false;
            if (!StressText::ignoresCase(row.pron))
                out.notes.push_back(StressText::caseRuleLost(number));
            out.bytes.append(line);
            ++out.written;
            return true;
        };
    };
    return writer;
}

/// Writes @p rows as a dictionary file; with @p checked, every row is known
/// to pass the editor's rules already.
Exported writeExc(const EntryTable &rows, bool checked = false)
{
    Exported out;
    if (!checked) {
        const std::size_t n = rows.size();
        const std::size_t count = Parallel::parts(n, 4096);
        std::vector<std::vector<Note>> notes(count);
        Parallel::run(count, [&](std::size_t p) {
            for (std::size_t i = n * p / count; i < n * (p + 1) / count; ++i) {
                if (QString problem = EntryRules::problem(rows.word(i), rows.pron(i)); !problem.isEmpty())
                    notes[p].push_back({qsizetype(i) + 1, std::move(problem)});
            }
        });
        for (std::vector<Note> &part : notes)
            out.notes.insert(out.notes.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    EntryTable kept;
    if (!out.notes.empty()) {
        std::vector<std::size_t> refused;
        for (const Note &note : out.notes)
            refused.push_back(std::size_t(note.line - 1));
        kept = rows;
        kept.eraseAt(refused);
    }
    const EntryTable &table = out.notes.empty() ? rows : kept;
    // Every row left passes the editor's rules, Windows-1251 included.
    out.bytes = DictionaryFile::serializeInWordOrder(table).valueOr(QByteArray());
    out.written = qsizetype(table.size());
    return out;
}

/// Room for a plain row's texts, used again from row to row.
struct PlainRoom
{
    std::string pron;
    std::string display;
};

/// The entry of @p line, an entry line of the Windows-1251 dictionary file
/// @p bytes, as a plain row, as DictionaryLines::entryIn() reads it: when
/// every byte of the line is plain but the tabs of its pronunciation, which
/// the reader removes, and its word, trimmed, passes the editor's rules.
/// Nothing for any other line. The texts that are not the line's own bytes
/// are made in @p room.
std::optional<StressText::PlainRow> plainRow(QByteArrayView bytes, const DictionaryLines::Line &line, PlainRoom &room)
{
    const auto plain = [](std::string_view text, bool tabs) {
        return std::all_of(text.begin(), text.end(), [tabs](char c) {
            return StressText::isPlainByte(static_cast<unsigned char>(c)) || (tabs && c == '\t');
        });
    };
    const std::string_view text(bytes.data() + line.begin, std::size_t(line.length));
    std::string_view word = text.substr(0, std::size_t(line.colon));
    std::string_view pron = text.substr(std::size_t(line.colon) + 1);
    if (!plain(word, false) || !plain(pron, true))
        return std::nullopt;
    while (word.starts_with(' '))
        word.remove_prefix(1);
    while (word.ends_with(' '))
        word.remove_suffix(1);
    // Printable ASCII and Russian letters break no rule but a word's leading "/".
    if (word.empty() || word.front() == '/')
        return std::nullopt;
    while (pron.starts_with('\t'))
        pron.remove_prefix(1);
    if (pron.find('\t') != std::string_view::npos) {
        room.pron.assign(pron);
        room.pron.erase(std::remove(room.pron.begin(), room.pron.end(), '\t'), room.pron.end());
        pron = room.pron;
    }
    // The display form as appendUnpacked() makes it.
    std::string_view body = pron;
    if (body.ends_with(" /i"))
        body.remove_suffix(3);
    if (body.starts_with('<'))
        body.remove_prefix(1);
    if (body.ends_with('>'))
        body.remove_suffix(1);
    room.display.resize(std::max(room.display.size(), body.size()));
    char *const begin = room.display.data();
    char *to = begin;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const bool space = body[i] == '#' && i + 1 < body.size() && body[i + 1] == '#';
        *to++ = space ? ' ' : body[i];
        i += space;
    }
    return StressText::PlainRow{word, pron, std::string_view(begin, std::size_t(to - begin))};
}

/// How @p format, any but our own, writes rows.
StressText::Writer writerOf(Format format, const Transcriber &transcribe)
{
    switch (format) {
    case Format::Acute: return markedWriter(false, false);
    case Format::PlusBefore: return markedWriter(true, true);
    case Format::PlusAfter: return markedWriter(true, false);
    case Format::Espeak: return EspeakList::writer();
    case Format::Pls: return PlsLexicon::writer(transcribe);
    case Format::Exc: break;
    }
    return {};
}

/// Converts the dictionary file @p bytes straight to @p to, any format but
/// our own, line by line in parts side by side, without a table of its
/// entries: the file, the notes and the count that reading it whole and
/// writing what was read give. Nothing when the bytes are no text.
std::optional<Converted> convertExc(Format to, QByteArrayView bytes, const Transcriber &transcribe)
{
    const std::optional<DictionaryFile::Encoding> encoding = excEncoding(bytes);
    if (!encoding)
        return std::nullopt;
    const StressText::Writer writer = writerOf(to, transcribe);
    // Cut in pieces of some tens of kilobytes, whose lines' room is used
    // again from piece to piece; the pieces are taken in parts side by side,
    // each part writing its pieces one after the other.
    const std::vector<qsizetype> at = excCuts(bytes, *encoding, std::size_t(bytes.size() >> 15) + 1);
    const std::size_t pieces = at.size() - 1;
    const std::size_t count = writer.alone ? 1 : Parallel::parts(pieces, 1);
    const auto firstPiece = [&](std::size_t part) { return pieces * part / count; };
    const auto pieceOf = [&](std::size_t p) { return bytes.sliced(at[p], at[p + 1] - at[p]); };
    // Each piece's lines are numbered on from the lines of the pieces before it.
    std::vector<qsizetype> before(pieces + 1, 0);
    Parallel::run(count, [&](std::size_t part) {
        for (std::size_t p = firstPiece(part); p < firstPiece(part + 1); ++p)
            before[p + 1] = editorLines(pieceOf(p));
    });
    std::partial_sum(before.begin(), before.end(), before.begin());
    // Each part's text takes room at once for what its lines usually need;
    // the first part's notes take room for a note a line of the file, and
    // grow in place to hold the others', which take room for their own:
    // room never written costs no memory, and nothing is moved as it grows.
    std::vector<Exported> parts(count);
    Parallel::run(count, [&](std::size_t part) {
        const StressText::RowWriter write = writer.make();
        Exported &out = parts[part];
        const std::size_t first = firstPiece(part);
        const std::size_t end = firstPiece(part + 1);
        out.bytes.reserve(std::min(6 * (at[end] - at[first]), qsizetype(1) << 28));
        out.notes.reserve(std::size_t(before[part == 0 ? pieces : end] - before[first]));
        if (part == 0)
            out.bytes += writer.head;
        // The reader's notes and the writer's, in the order of the lines.
        const auto note = [&out](qsizetype line, QString reason) { out.notes.push_back({line, std::move(reason)}); };
        std::vector<char16_t> room;
        QString display;
        // Plain rows of a Windows-1251 file are written from their bytes.
        const StressText::PlainRowWriter writePlain =
            *encoding == DictionaryFile::Encoding::Cp1251 && writer.makePlain ? writer.makePlain() : nullptr;
        PlainRoom plainRoom;
        for (std::size_t p = firstPiece(part); p < firstPiece(part + 1); ++p) {
            const QByteArrayView piece = pieceOf(p);
            for (const DictionaryLines::Line &line : DictionaryLines::split(piece, *encoding)) {
                const qsizetype number = before[p] + line.number;
                if (line.kind == DictionaryLines::Kind::Comment)
                    continue;
                if (line.kind != DictionaryLines::Kind::Entry) {
                    if (std::optional<QString> reason = skipped(piece, line, *encoding))
                        note(number, std::move(*reason));
                    continue;
                }
                if (writePlain) {
                    const std::optional<StressText::PlainRow> row = plainRow(piece, line, plainRoom);
                    if (row && writePlain(number, *row, out))
                        continue;
                }
                room.resize(std::max(room.size(), std::size_t(line.length)));
                const auto [word, pron] = DictionaryLines::entryIn(piece, line, *encoding, room.data());
                if (QString problem = EntryRules::problem(word, pron); !problem.isEmpty()) {
                    note(number, std::move(problem));
                    continue;
                }
                display.truncate(0);
                appendUnpacked(pron, display);
                write(number, word, pron, display, out);
            }
        }
    });
    // The parts' texts follow the first's as the rest of the file; their
    // notes follow its notes, which grow in place to hold them, each part's
    // moved to their place side by side.
    Converted out;
    out.exported = std::move(parts.front());
    std::vector<std::size_t> noteAt{out.exported.notes.size()};
    for (std::size_t part = 1; part < count; ++part) {
        noteAt.push_back(noteAt.back() + parts[part].notes.size());
        out.exported.written += parts[part].written;
        out.rest.push_back(std::move(parts[part].bytes));
    }
    (out.rest.empty() ? out.exported.bytes : out.rest.back()) += writer.tail;
    out.notes = std::move(out.exported.notes);
    out.notes.resize(noteAt.back());
    Parallel::run(count - 1, [&](std::size_t p) {
        std::vector<Note> &notes = parts[p + 1].notes;
        std::move(notes.begin(), notes.end(), out.notes.begin() + std::ptrdiff_t(noteAt[p]));
    });
    out.exported.notes.clear();
    out.reported = !out.notes.empty();
    return out;
}

} // namespace

const std::vector<Format> &formats()
{
    static const std::vector<Format> all{Format::Exc,       Format::Acute,  Format::PlusBefore,
                                         Format::PlusAfter, Format::Espeak, Format::Pls};
    return all;
}

QString name(Format format)
{
    switch (format) {
    case Format::Exc: return QStringLiteral("exc");
    case Format::Acute: return QStringLiteral("acute");
    case Format::PlusBefore: return QStringLiteral("plus-before");
    case Format::PlusAfter: return QStringLiteral("plus-after");
    case Format::Espeak: return QStringLiteral("espeak");
    case Format::Pls: return QStringLiteral("pls");
    }
    return {};
}

std::optional<Format> named(QStringView text)
{
    for (const Format f : formats()) {
        if (name(f) == text)
            return f;
    }
    return std::nullopt;
}

QString title(Format format)
{
    switch (format) {
    case Format::Exc: return QStringLiteral("Словарь Vocalith (exc_rus.txt)");
    case Format::Acute: return QStringLiteral("Текст со знаком ударения над гласной (за́мок)");
    case Format::PlusBefore: return QStringLiteral("Текст с «+» перед ударной гласной (м+ало)");
    case Format::PlusAfter: return QStringLiteral("Текст с «+» после ударной гласной (ма+ло)");
    case Format::Espeak: return QStringLiteral("Словарь eSpeak NG (ru_extra: замок $1)");
    case Format::Pls: return QStringLiteral("Лексикон W3C PLS (.pls)");
    }
    return {};
}

QString filePattern(Format format)
{
    switch (format) {
    case Format::Exc:
    case Format::Acute:
    case Format::PlusBefore:
    case Format::PlusAfter: return QStringLiteral("*.txt");
    case Format::Espeak: return QStringLiteral("*_extra *_list");
    case Format::Pls: return QStringLiteral("*.pls *.xml");
    }
    return {};
}

Imported read(Format format, QByteArrayView bytes)
{
    switch (format) {
    case Format::Exc: return readExc(bytes);
    case Format::Acute: return readMarkedText(bytes, StressText::Marks::Acute, u"\t");
    case Format::PlusBefore: return readMarkedText(bytes, StressText::Marks::PlusBefore, u"=\t");
    case Format::PlusAfter: return readMarkedText(bytes, StressText::Marks::PlusAfter, u"=\t");
    case Format::Espeak: return EspeakList::read(bytes);
    case Format::Pls: return PlsLexicon::read(bytes);
    }
    return {};
}

Exported write(Format format, const EntryTable &rows, const Transcriber &transcribe)
{
    if (format == Format::Exc)
        return writeExc(rows);
    return StressText::writeRows(rows, writerOf(format, transcribe));
}

Converted convert(Format from, Format to, QByteArrayView bytes, const Transcriber &transcribe)
{
    if (from == Format::Exc && to != Format::Exc) {
        if (std::optional<Converted> straight = convertExc(to, bytes, transcribe))
            return std::move(*straight);
    }
    Converted out;
    Imported imported = read(from, bytes);
    std::vector<Note> &notes = out.notes;
    notes = std::move(imported.notes);
    const auto readNotes = std::ptrdiff_t(notes.size());
    if (imported.failure) {
        notes.push_back(*imported.failure);
        out.failed = true;
    } else {
        // Every entry a reader gives has passed the editor's rules.
        out.exported = to == Format::Exc ? writeExc(imported.entries, true) : write(to, imported.entries, transcribe);
        // A writer counts entries; the notes name the line each was read from.
        notes.reserve(notes.size() + out.exported.notes.size());
        for (const Note &note : out.exported.notes)
            notes.push_back({imported.lines[std::size_t(note.line - 1)], note.reason});
        out.exported.notes.clear();
    }
    // A reader's notes come in the order of the lines, and so do a writer's,
    // entry by entry: the two are merged.
    if (readNotes > 0 && readNotes < std::ptrdiff_t(notes.size()))
        std::inplace_merge(notes.begin(), notes.begin() + readNotes, notes.end(),
                           [](const Note &a, const Note &b) { return a.line < b.line; });
    out.reported = !notes.empty();
    return out;
}

void writeReport(const std::vector<Note> &notes, const QString &inName, const std::function<void(QByteArrayView)> &write)
{
    const QByteArray name = inName.toUtf8();
    // Most notes give one of a few reasons of the program's own, told apart
    // by where their text is held: each is encoded once.
    std::vector<std::pair<QString, QByteArray>> reasons;
    const auto encoded = [&reasons](const QString &reason) -> const QByteArray & {
        for (const auto &[text, bytes] : reasons) {
            if (text.constData() == reason.constData() && text.size() == reason.size())
                return bytes;
        }
        for (const auto &[text, bytes] : reasons) {
            if (text == reason)
                return bytes;
        }
        if (reasons.size() == 8)
            reasons.erase(reasons.begin());
        QByteArray bytes;
        StressText::appendUtf8(reason, bytes);
        return reasons.emplace_back(reason, std::move(bytes)).second;
    };
    constexpr qsizetype handedOn = 1 << 16;
    QByteArray text;
    for (const Note &note : notes) {
        const QByteArray &why = encoded(note.reason);
        // The name, a number of at most 20 digits, the reason and 4 bytes more.
        const qsizetype at = text.size();
        text.resize(at + name.size() + why.size() + 24);
        char *const begin = text.data();
        char *to = std::copy(name.cbegin(), name.cend(), begin + at);
        *to++ = ':';
        to = std::to_chars(to, to + 20, note.line).ptr;
        *to++ = ':';
        *to++ = ' ';
        to = std::copy(why.cbegin(), why.cend(), to);
        *to++ = '\n';
        text.truncate(to - begin);
        if (text.size() >= handedOn) {
            write(text);
            text.truncate(0);
        }
    }
    if (!text.isEmpty())
        write(text);
}

std::vector<QByteArrayView> Converted::pieces() const
{
    std::vector<QByteArrayView> all{exported.bytes};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

std::optional<Result<Replaced>> writeOut(const Converted &converted, const QString &inName, const QString &outPath,
                                         const std::function<void(QByteArrayView)> &report)
{
    if (converted.failed) {
        writeReport(converted.notes, inName, report);
        return std::nullopt;
    }
    std::future<Result<Replaced>> written =
        std::async(std::launch::async, [&] { return FileCopy::write(outPath, converted.pieces()); });
    writeReport(converted.notes, inName, report);
    return written.get();
}

} // namespace Exchange

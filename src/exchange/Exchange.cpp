#include "Exchange.h"

#include "DictionaryFile.h"
#include "DictionaryLineEnds.h"
#include "DictionaryLines.h"
#include "EntryRules.h"
#include "EspeakList.h"
#include "Parallel.h"
#include "PlsLexicon.h"
#include "StressText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace Exchange {
namespace {

using StressText::Marked;

QString tooManySeparators(QChar separator)
{
    return QStringLiteral("в строке больше одного разделителя «%1»")
        .arg(separator == u'\t' ? QStringLiteral("табуляция") : QString(separator));
}

/// A text format of one word or phrase a line, or of a word and its
/// pronunciation split at the first of @p separators that the line holds;
/// @p convert reads the format's marks.
template<typename Convert>
Imported readMarkedText(QByteArrayView bytes, const Convert &convert, QStringView separators)
{
    return StressText::readLines(bytes, [&] {
        return [&, word = Marked(), pron = Marked(), stored = QString()](qsizetype number, QStringView raw,
                                                                         Imported &out) mutable {
            const QStringView line = StressText::trimmed(raw);
            if (line.isEmpty())
                return;
            const auto find = [&](QChar c, qsizetype from) {
                const auto it = std::find(line.begin() + from, line.end(), c);
                return it == line.end() ? qsizetype(-1) : qsizetype(it - line.begin());
            };
            QChar separator = separators.front();
            qsizetype at = -1;
            for (const QChar s : separators) {
                if (at = find(s, 0); at >= 0) {
                    separator = s;
                    break;
                }
            }
            const bool paired = at >= 0;
            if (paired && find(separator, at + 1) >= 0) {
                out.notes.push_back({number, tooManySeparators(separator)});
                return;
            }
            if (!convert(paired ? StressText::trimmed(line.first(at)) : line, word)) {
                out.notes.push_back({number, word.problem});
                return;
            }
            if (paired && !convert(StressText::trimmed(line.sliced(at + 1)), pron)) {
                out.notes.push_back({number, pron.problem});
                return;
            }
            if (paired && pron.display().isEmpty()) {
                out.notes.push_back({number, QStringLiteral("пустое произношение")});
                return;
            }
            StressText::add(out, number, word.letters(), paired ? pron.display() : word.display(), false, stored);
        };
    });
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
            if (!DictionaryLines::decode(bytes.data() + line.begin, line.length, encoding).trimmed().isEmpty())
                out.notes.push_back({line.number, line.kind == DictionaryLines::Kind::NoColon
                                                      ? QStringLiteral("нет двоеточия: строка не запись словаря")
                                                      : QStringLiteral("строка короче четырёх знаков: словарь её пропускает")});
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

Imported readExc(QByteArrayView bytes)
{
    const DictionaryFile::Content content = DictionaryFile::classify(bytes);
    if (content == DictionaryFile::Content::Binary) {
        Imported out;
        out.failure = Note{0, QStringLiteral("в файле есть нулевые байты: это не текстовый словарь")};
        return out;
    }
    const auto encoding =
        content == DictionaryFile::Content::Utf8 ? DictionaryFile::Encoding::Utf8 : DictionaryFile::Encoding::Cp1251;
    // Big files are read in parts side by side, cut where lines start; a
    // byte order mark counts at the very start only, so no part starts with one.
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    const auto lineStart = [&](qsizetype from) {
        qsizetype at = DictionaryLineEnds::nextLineStart(data, from, size);
        while (encoding == DictionaryFile::Encoding::Utf8 && at < size && bytes.sliced(at).startsWith("\xEF\xBB\xBF"))
            at = DictionaryLineEnds::nextLineStart(data, at + 1, size);
        return at;
    };
    const std::vector<qsizetype> at = StressText::cuts(size, Parallel::parts(std::size_t(size), 1 << 14), lineStart);
    const std::size_t count = at.size() - 1;
    std::vector<Imported> parts(count);
    std::vector<qsizetype> lines(count, 0);
    Parallel::run(count, [&](std::size_t p) {
        const QByteArrayView part = bytes.sliced(at[p], at[p + 1] - at[p]);
        parts[p] = readExcLines(part, encoding);
        lines[p] = editorLines(part);
    });
    return StressText::joined(parts, lines);
}

/// Why a line of text cannot hold the entry, or nothing.
std::optional<QString> unwritable(QStringView word, QStringView pron, QStringView display)
{
    if (StressText::holdsAny(word, u"\t\n\r") || StressText::holdsAny(pron, u"\t\n\r"))
        return QStringLiteral("табуляция или перевод строки в записи: строкой текста её не записать");
    if (display.trimmed().isEmpty())
        return QStringLiteral("пустое произношение");
    return std::nullopt;
}

/// Whether @p marked, without its acute accents, is @p word.
bool spelledAs(QStringView marked, QStringView word)
{
    qsizetype at = 0;
    for (const QChar c : marked) {
        if (c == QChar(StressText::acute))
            continue;
        if (at >= word.size() || word.at(at) != c)
            return false;
        ++at;
    }
    return at == word.size();
}

Exported writeMarkedText(const EntryTable &rows, bool plus, bool before)
{
    return StressText::writeRows(rows, [&] {
        return [plus, before, marked = QString()](qsizetype number, QStringView word, QStringView pron,
                                                  QStringView display, Exported &out) mutable {
            if (const auto why = unwritable(word, pron, display)) {
                out.notes.push_back({number, *why});
                return;
            }
            if (plus && (StressText::holdsAny(word, u"=+") || StressText::holdsAny(pron, u"+"))) {
                out.notes.push_back({number, QStringLiteral("знак «=» или «+» в записи: в этом формате он разметка")});
                return;
            }
            marked.truncate(0);
            const int stray =
                plus ? StressText::appendPlus(display, before, marked) : StressText::appendAcute(display, marked);
            if (stray > 0)
                out.notes.push_back(StressText::strayMarksLeftOut(number, stray));
            if (!StressText::ignoresCase(pron))
                out.notes.push_back(StressText::caseRuleLost(number));
            // Room for the line at its longest, cut to what it takes.
            QByteArray &text = out.bytes;
            const qsizetype at = text.size();
            text.resize(at + 3 * (word.size() + marked.size()) + 2);
            char *to = text.data() + at;
            if (plus) {
                to = StressText::putUtf8(to, word);
                *to++ = '=';
            } else if (!spelledAs(marked, word)) {
                to = StressText::putUtf8(to, word);
                *to++ = '\t';
            }
            to = StressText::putUtf8(to, marked);
            *to++ = '\n';
            text.truncate(to - text.constData());
            ++out.written;
        };
    });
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
    case Format::Acute: return readMarkedText(bytes, StressText::fromAcute, u"\t");
    case Format::PlusBefore:
        return readMarkedText(bytes, [](QStringView t, Marked &m) { return StressText::fromPlus(t, true, m); }, u"=\t");
    case Format::PlusAfter:
        return readMarkedText(bytes, [](QStringView t, Marked &m) { return StressText::fromPlus(t, false, m); }, u"=\t");
    case Format::Espeak: return EspeakList::read(bytes);
    case Format::Pls: return PlsLexicon::read(bytes);
    }
    return {};
}

Exported write(Format format, const EntryTable &rows, const Transcriber &transcribe)
{
    switch (format) {
    case Format::Exc: return writeExc(rows);
    case Format::Acute: return writeMarkedText(rows, false, false);
    case Format::PlusBefore: return writeMarkedText(rows, true, true);
    case Format::PlusAfter: return writeMarkedText(rows, true, false);
    case Format::Espeak: return EspeakList::write(rows);
    case Format::Pls: return PlsLexicon::write(rows, transcribe);
    }
    return {};
}

Converted convert(Format from, Format to, QByteArrayView bytes, const QString &inName, const Transcriber &transcribe)
{
    Converted out;
    Imported imported = read(from, bytes);
    std::vector<Note> notes = std::move(imported.notes);
    const auto readNotes = std::ptrdiff_t(notes.size());
    if (imported.failure) {
        notes.push_back(*imported.failure);
        out.failed = true;
    } else {
        // Every entry a reader gives has passed the editor's rules.
        out.exported = to == Format::Exc ? writeExc(imported.entries, true) : write(to, imported.entries, transcribe);
        // A writer counts entries; the report names the line each was read from.
        notes.reserve(notes.size() + out.exported.notes.size());
        for (const Note &note : out.exported.notes)
            notes.push_back({imported.lines[std::size_t(note.line - 1)], note.reason});
    }
    // A reader's notes come in the order of the lines, and so do a writer's,
    // entry by entry: the two are merged.
    if (readNotes > 0 && readNotes < std::ptrdiff_t(notes.size()))
        std::inplace_merge(notes.begin(), notes.begin() + readNotes, notes.end(),
                           [](const Note &a, const Note &b) { return a.line < b.line; });
    const QByteArray name = inName.toUtf8();
    // Many lines share a reason: it is encoded once for them. A line holds
    // the name, a number of at most 20 digits, the reason and 4 bytes more.
    QString reason;
    QByteArray reasonBytes;
    char *at = nullptr;
    for (const Note &note : notes) {
        const bool same = note.reason.constData() == reason.constData() && note.reason.size() == reason.size();
        if (!same && note.reason != reason) {
            reason = note.reason;
            reasonBytes.truncate(0);
            StressText::appendUtf8(reason, reasonBytes);
        }
        const qsizetype used = at ? at - out.report.constData() : 0;
        const qsizetype line = name.size() + reasonBytes.size() + 24;
        if (used + line > out.report.size()) {
            // Room for the rest of the lines if their reasons are as long.
            out.report.resize(used + line * qsizetype(notes.size() - std::size_t(&note - notes.data())));
        }
        at = out.report.data() + used;
        at = std::copy(name.cbegin(), name.cend(), at);
        *at++ = ':';
        at = std::to_chars(at, at + 20, note.line).ptr;
        *at++ = ':';
        *at++ = ' ';
        at = std::copy(reasonBytes.cbegin(), reasonBytes.cend(), at);
        *at++ = '\n';
    }
    out.report.truncate(at ? at - out.report.constData() : 0);
    out.reported = !notes.empty();
    return out;
}

} // namespace Exchange

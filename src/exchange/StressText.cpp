#include "StressText.h"

#include "Cp1251.h"
#include "EntryRules.h"
#include "TextHelpers.h"

#include <QStringDecoder>

#include <numeric>

namespace StressText {
namespace {

/// Characters that are markup in the editor's stored form and cannot come
/// from another format's text.
QString markupProblem(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c == u'<' || c == u'>' || c == u'#'; }))
        return {};
    for (const char16_t c : {u'<', u'>'}) {
        if (text.contains(c))
            return QStringLiteral("знак «%1» в тексте: в словаре он разметка, а не буква").arg(QChar(c));
    }
    if (text.contains(QLatin1String("##")))
        return QStringLiteral("«##» в тексте: в словаре так записан пробел");
    return {};
}

/// Empties @p m for the next text, keeping its room.
void reset(Marked &m)
{
    m.letterCount = 0;
    m.displayCount = 0;
    if (!m.problem.isEmpty())
        m.problem.clear();
}

/// Whether @p c is a character that no rule of the editor and no reading of
/// a mark is about: printable ASCII other than the stored form's markup
/// ("<", ">", "#"), and the Russian letters, Ё and ё included.
bool plainChar(char16_t c)
{
    if (char16_t(c - 0x0410) < 0x40 || c == 0x0401 || c == 0x0451)
        return true;
    return c >= 0x20 && c < 0x7F && c != u'<' && c != u'>' && c != u'#';
}

/// @p bytes as text: UTF-8 without a leading byte order mark when they are
/// valid UTF-8, Windows-1251 otherwise.
QString decodeAny(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return Cp1251::decode(bytes.data(), std::size_t(bytes.size()));
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

QString accentNotAfterVowel()
{
    return QStringLiteral("знак ударения U+0301 стоит не после гласной");
}

} // namespace

char16_t *decodeQuickly(QByteArrayView bytes, char16_t *to)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            *to++ = *p++;
        } else if (*p >= 0xC2 && *p < 0xE0 && p + 1 < end && (p[1] & 0xC0) == 0x80) {
            *to++ = char16_t((*p & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else {
            return nullptr;
        }
    }
    return to;
}

bool decodeQuickly(QByteArrayView bytes, QString &text)
{
    text.resize(bytes.size());
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    const char16_t *const end = decodeQuickly(bytes, begin);
    if (!end)
        return false;
    text.truncate(end - begin);
    return true;
}

QString decode(QByteArrayView bytes)
{
    QString text;
    return decodeQuickly(bytes, text) ? text : decodeAny(bytes);
}

std::vector<qsizetype> cuts(qsizetype size, std::size_t count, const std::function<qsizetype(qsizetype)> &start)
{
    std::vector<qsizetype> at{0};
    for (std::size_t i = 1; i < count; ++i) {
        const qsizetype cut = start(qsizetype(std::size_t(size) * i / count));
        if (cut > at.back() && cut < size)
            at.push_back(cut);
    }
    at.push_back(size);
    return at;
}

Exchange::Imported joined(std::vector<Exchange::Imported> &parts, const std::vector<qsizetype> &lines)
{
    std::size_t entries = 0;
    std::size_t notes = 0;
    for (const Exchange::Imported &part : parts) {
        entries += part.lines.size();
        notes += part.notes.size();
    }
    Exchange::Imported out = std::move(parts.front());
    out.lines.reserve(entries);
    out.notes.reserve(notes);
    qsizetype before = lines.front();
    for (std::size_t p = 1; p < parts.size(); ++p) {
        Exchange::Imported &part = parts[p];
        std::vector<std::size_t> at(part.entries.size());
        std::iota(at.begin(), at.end(), out.entries.size());
        out.entries.insertMany(at, std::move(part.entries));
        for (const qsizetype line : part.lines)
            out.lines.push_back(line + before);
        for (Exchange::Note &note : part.notes)
            out.notes.push_back({note.line + before, std::move(note.reason)});
        before += lines[p];
    }
    return out;
}

Exchange::Exported joined(std::vector<Exchange::Exported> &parts, QByteArrayView head, QByteArrayView tail)
{
    if (parts.size() == 1 && head.isEmpty() && tail.isEmpty())
        return std::move(parts.front());
    Exchange::Exported out;
    qsizetype bytes = head.size() + tail.size();
    for (const Exchange::Exported &part : parts)
        bytes += part.bytes.size();
    out.bytes.reserve(bytes);
    out.bytes += head;
    for (Exchange::Exported &part : parts) {
        out.bytes += part.bytes;
        part.bytes = QByteArray();
        out.notes.insert(out.notes.end(), std::make_move_iterator(part.notes.begin()),
                         std::make_move_iterator(part.notes.end()));
        out.written += part.written;
    }
    out.bytes += tail;
    return out;
}

Exchange::Exported writeRows(const EntryTable &rows, const Writer &writer)
{
    const std::size_t n = rows.size();
    const std::size_t count = writer.alone ? 1 : Parallel::parts(n, 2048);
    std::vector<Exchange::Exported> parts(count);
    Parallel::run(count, [&](std::size_t p) {
        const RowWriter write = writer.make();
        Exchange::Exported &out = parts[p];
        const std::size_t begin = n * p / count;
        const std::size_t end = n * (p + 1) / count;
        // A row takes some tens of bytes in any format, a lexeme some hundred:
        // room that is never written costs no memory.
        out.bytes.reserve(qsizetype(end - begin) * 128);
        QString display;
        for (std::size_t i = begin; i < end; ++i) {
            display.truncate(0);
            appendUnpacked(rows.pron(i), display);
            write(qsizetype(i) + 1, rows.word(i), rows.pron(i), QStringView(display), out);
        }
    });
    return joined(parts, writer.head, writer.tail);
}

void appendUtf8(QStringView text, QByteArray &out)
{
    const qsizetype at = out.size();
    out.resize(at + text.size() * 3);
    char *const begin = out.data();
    out.truncate(putUtf8(begin + at, text) - begin);
}

namespace {

/// Writes a text's letters and its display form side by side, each through a
/// pointer into room made for the longest they can be.
class MarkedWriter
{
public:
    MarkedWriter(Marked &m, qsizetype size) : m_m(m)
    {
        if (m.letterRoom.size() < std::size_t(size))
            m.letterRoom.resize(std::size_t(size));
        if (m.displayRoom.size() < std::size_t(size) * 2)
            m.displayRoom.resize(std::size_t(size) * 2);
        m_letters = m.letterRoom.data();
        m_display = m.displayRoom.data();
        m_lettersBegin = m_letters;
        m_displayBegin = m_display;
    }
    ~MarkedWriter()
    {
        m_m.letterCount = m_letters - m_lettersBegin;
        m_m.displayCount = m_display - m_displayBegin;
    }
    void letter(char16_t c)
    {
        *m_letters++ = c;
        *m_display++ = c;
    }
    void stress() { *m_display++ = u'<'; }
    bool stressedLast() const { return m_display > m_displayBegin && m_display[-1] == u'<'; }
    /// Whether an accent here stresses a vowel: the last thing written is one.
    bool afterVowel() const { return m_display > m_displayBegin && StressText::isVowel(QChar(m_display[-1])); }

private:
    Marked &m_m;
    char16_t *m_letters;
    char16_t *m_display;
    char16_t *m_lettersBegin;
    char16_t *m_displayBegin;
};

/// Whether @p c may be a combining mark: ASCII and А..я are none.
bool mayBeMark(char16_t c)
{
    return c >= 0x0300 && !(c >= 0x0410 && c <= 0x044F);
}

/// Reads @p text as fromAcute() does when it holds plain characters and
/// accents only, the text of nearly every line; false, with @p m holding
/// nothing to go by, for any other text.
bool fromPlainAcute(QStringView text, Marked &m)
{
    MarkedWriter out(m, text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == acute) {
            if (!out.afterVowel())
                return false;
            out.stress();
        } else if (plainChar(c)) {
            out.letter(c);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool fromAcute(QStringView text, Marked &m)
{
    reset(m);
    if (fromPlainAcute(text, m))
        return true;
    reset(m);
    if (m.problem = markupProblem(text); !m.problem.isEmpty())
        return false;
    // NFC makes й and ё single letters again. Russian and Latin text whose
    // only combining mark is the acute needs none: what NFC would compose
    // with an acute is taken apart again below.
    const bool composed = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x0300 || c == QChar(acute) || (c.unicode() >= 0x0400 && c.unicode() < 0x0500);
    });
    QString normalised;
    if (!composed) {
        normalised = text.toString().normalized(QString::NormalizationForm_C);
        text = normalised;
    }
    MarkedWriter out(m, text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        // A letter that NFC composes with an acute (á, ќ) is taken apart so
        // that its accent is judged as one. А..я and ASCII hold none.
        bool accented = false;
        if (c.unicode() >= 0xC0 && !(c.unicode() >= 0x0410 && c.unicode() <= 0x044F)
            && c.decompositionTag() == QChar::Canonical) {
            const QString parts = c.decomposition();
            if (parts.size() == 2 && parts.at(1) == QChar(acute)) {
                c = parts.at(0);
                accented = true;
            }
        }
        if (c == QChar(acute)) {
            if (i == 0 || !StressText::isVowel(text.at(i - 1)) || out.stressedLast()) {
                m.problem = accentNotAfterVowel();
                return false;
            }
            out.stress();
            continue;
        }
        if (mayBeMark(c.unicode()) && c.isMark()) {
            m.problem = QStringLiteral("знак %1 не знак ударения").arg(characterAt(text.toString(), i));
            return false;
        }
        out.letter(c.unicode());
        if (accented) {
            if (!StressText::isVowel(c)) {
                m.problem = accentNotAfterVowel();
                return false;
            }
            out.stress();
        }
    }
    return true;
}

bool fromPlus(QStringView text, bool before, Marked &m)
{
    reset(m);
    MarkedWriter out(m, text.size());
    // Markup in the text is its first problem: it is looked for in the
    // texts that hold one of its characters or that fail.
    const auto failed = [&](QString problem) {
        if (m.problem = markupProblem(text); m.problem.isEmpty())
            m.problem = std::move(problem);
        return false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == u'<' || c == u'>' || c == u'#') && !markupProblem(text).isEmpty())
            return failed({});
        if (c != u'+') {
            out.letter(c.unicode());
            continue;
        }
        const bool marks = before ? i + 1 < text.size() && StressText::isVowel(text.at(i + 1))
                                  : i > 0 && StressText::isVowel(text.at(i - 1));
        if (!marks)
            return failed(before ? QStringLiteral("знак «+» стоит не перед гласной")
                                 : QStringLiteral("знак «+» стоит не после гласной"));
        if (before) {
            out.letter(text.at(i + 1).unicode());
            out.stress();
            ++i;
        } else {
            out.stress();
        }
    }
    return true;
}

namespace {

/// Reads the marked text [@p begin, @p end), of plain characters and marks
/// only, as fromAcute() or fromPlus() reads it, its letters at @p letters
/// and its display form at @p display, each with room for a character of
/// the text; false where either would find a problem or a character that
/// is not plain. The two pointers are moved past what was written.
bool readPlainMarked(const char16_t *begin, const char16_t *end, Marks marks, char16_t *&letters,
                     char16_t *&display)
{
    const char16_t *const displayBegin = display;
    for (const char16_t *p = begin; p < end; ++p) {
        const char16_t c = *p;
        if (marks == Marks::Acute && c == acute) {
            if (display == displayBegin || !StressText::isVowel(QChar(display[-1])))
                return false;
            *display++ = u'<';
        } else if (marks != Marks::Acute && c == u'+') {
            if (marks == Marks::PlusBefore) {
                if (p + 1 == end || !StressText::isVowel(QChar(p[1])))
                    return false;
                *letters++ = p[1];
                *display++ = p[1];
                ++p;
            } else if (p == begin || !StressText::isVowel(QChar(p[-1]))) {
                return false;
            }
            *display++ = u'<';
        } else if (plainChar(c)) {
            *letters++ = c;
            *display++ = c;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool readPlainLine(QStringView line, Marks marks, QStringView separators, PlainLine &out)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const char16_t *begin = line.utf16();
    const char16_t *end = begin + line.size();
    while (begin < end && blank(*begin))
        ++begin;
    while (end > begin && blank(end[-1]))
        --end;
    // Where the line is split: at its one separator, when it has one. A
    // tab left in either half is no plain character.
    const char16_t *at = end;
    for (const QChar s : separators) {
        if ((at = std::find(begin, end, s.unicode())) != end)
            break;
    }
    if (begin == end || (at != end && std::find(at + 1, end, *at) != end))
        return false;
    const bool paired = at != end;
    const auto trim = [&](const char16_t *&from, const char16_t *&to) {
        while (from < to && *from == u' ')
            ++from;
        while (to > from && to[-1] == u' ')
            --to;
    };
    const char16_t *wordBegin = begin;
    const char16_t *wordEnd = at;
    trim(wordBegin, wordEnd);
    const char16_t *pronBegin = paired ? at + 1 : wordBegin;
    const char16_t *pronEnd = paired ? end : wordEnd;
    trim(pronBegin, pronEnd);

    // The word's letters go to the word; the display form of the
    // pronunciation, or of the word when there is none, to the display.
    // Neither is longer than the line.
    const auto room = std::size_t(2 * line.size());
    if (out.wordRoom.size() < std::size_t(line.size()))
        out.wordRoom.resize(std::size_t(line.size()));
    if (out.displayRoom.size() < room)
        out.displayRoom.resize(room);
    char16_t *const word = out.wordRoom.data();
    char16_t *wordTo = word;
    char16_t *display = out.displayRoom.data();
    char16_t *displayTo = display;
    if (!readPlainMarked(wordBegin, wordEnd, marks, wordTo, displayTo))
        return false;
    if (paired) {
        // The pronunciation's display form takes the place of the word's;
        // its letters, which are not kept, go to the room's second half.
        displayTo = display;
        char16_t *letters = display + line.size();
        if (!readPlainMarked(pronBegin, pronEnd, marks, letters, displayTo) || displayTo == display)
            return false;
    }
    // The rules of the editor that a word of plain characters can break.
    if (wordTo == word || std::find(word, wordTo, u':') != wordTo || *word == u'/' || *word == u' '
        || wordTo[-1] == u' ')
        return false;
    out.wordCount = wordTo - word;
    const QStringView pron(display, displayTo - display);
    if (const auto room = std::size_t(2 * (out.wordCount + pron.size()) + 5); out.storedRoom.size() < room)
        out.storedRoom.resize(room);
    out.storedCount = packInto(out.word(), pron, false, out.storedRoom.data()) - out.storedRoom.data();
    return true;
}

void readMarkedLine(QStringView raw, qsizetype number, Marks marks, QStringView separators, LineRoom &room,
                    Exchange::Imported &out)
{
    const QStringView line = trimmed(raw);
    if (line.isEmpty())
        return;
    const auto convert = [marks](QStringView text, Marked &m) {
        return marks == Marks::Acute ? fromAcute(text, m) : fromPlus(text, marks == Marks::PlusBefore, m);
    };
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
        out.notes.push_back({number, QStringLiteral("в строке больше одного разделителя «%1»")
                                         .arg(separator == u'\t' ? QStringLiteral("табуляция") : QString(separator))});
        return;
    }
    if (!convert(paired ? trimmed(line.first(at)) : line, room.word)) {
        out.notes.push_back({number, room.word.problem});
        return;
    }
    if (paired && !convert(trimmed(line.sliced(at + 1)), room.pron)) {
        out.notes.push_back({number, room.pron.problem});
        return;
    }
    if (paired && room.pron.display().isEmpty()) {
        out.notes.push_back({number, QStringLiteral("пустое произношение")});
        return;
    }
    add(out, number, room.word.letters(), paired ? room.pron.display() : room.word.display(), false, room.stored);
}

namespace {

/// Appends @p text to @p out as walkMarked() walks it, each stressed vowel
/// written by @p stressed, which writes at most two characters; returns the
/// stray marks.
template<typename Stressed>
int appendMarked(QStringView text, QString &out, const Stressed &stressed)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *to = begin + at;
    const int stray = walkMarked(
        text, [&](QStringView run) { to = std::copy(run.utf16(), run.utf16() + run.size(), to); },
        [&](char16_t vowel) { to = stressed(to, vowel); });
    out.truncate(to - begin);
    return stray;
}

} // namespace

int appendAcute(QStringView display, QString &out)
{
    return appendMarked(display, out, [](char16_t *to, char16_t vowel) {
        *to++ = vowel;
        *to++ = acute;
        return to;
    });
}

int appendPlus(QStringView display, bool before, QString &out)
{
    return appendMarked(display, out, [before](char16_t *to, char16_t vowel) {
        if (before)
            *to++ = u'+';
        *to++ = vowel;
        if (!before)
            *to++ = u'+';
        return to;
    });
}

void add(Exchange::Imported &out, qsizetype line, QStringView word, QStringView display, bool caseSensitive,
         QString &stored)
{
    if (word.isEmpty()) {
        out.notes.push_back({line, QStringLiteral("пустое слово")});
        return;
    }
    // An empty alias would make the engine say nothing for the word.
    if (blank(display)) {
        out.notes.push_back({line, QStringLiteral("пустое произношение")});
        return;
    }
    // A word of plain characters, no colon, not starting with "/" or a space
    // and not ending in one, with a pronunciation of plain characters and
    // stress marks, passes every rule below.
    const bool plain = std::all_of(word.begin(), word.end(), [](QChar c) { return plainChar(c.unicode()) && c != u':'; })
        && std::all_of(display.begin(), display.end(), [](QChar c) { return plainChar(c.unicode()) || c == u'<'; })
        && word.front() != u'/' && word.front() != u' ' && word.back() != u' ';
    // A control character would reach the dictionary file as a byte of its
    // own; a NUL makes the file binary to the next load.
    for (const QStringView text : {word, display}) {
        if (!plain && std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; })) {
            out.notes.push_back({line, QStringLiteral("управляющий символ в записи")});
            return;
        }
    }
    stored.truncate(0);
    appendPacked(word, display, caseSensitive, stored);
    if (QString problem = plain ? QString() : EntryRules::problem(word, stored); !problem.isEmpty()) {
        out.notes.push_back({line, std::move(problem)});
        return;
    }
    out.add(word, stored, line);
}

bool ignoresCase(QStringView stored)
{
    const qsizetype n = stored.size();
    return n >= 3 && stored[n - 3] == u' ' && stored[n - 2] == u'/' && stored[n - 1] == u'i';
}

Exchange::Note caseRuleLost(qsizetype entry)
{
    return {entry, QStringLiteral("правило «учитывать регистр» в этом формате не записать: записано без него")};
}

Exchange::Note strayMarksLeftOut(qsizetype entry, int count)
{
    // Nearly always one: that reason is made once and shared.
    static const QString one = QStringLiteral("знак ударения «<» не после гласной ничего не ударяет и не записан (1)");
    if (count == 1)
        return {entry, one};
    return {entry, QStringLiteral("знак ударения «<» не после гласной ничего не ударяет и не записан (%1)").arg(count)};
}

} // namespace StressText

#include "PlsLexicon.h"

#include "Parallel.h"
#include "StressText.h"

#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace PlsLexicon {
namespace {

using Exchange::Imported;

/// XML 1.0 cannot hold control characters other than tab and line ends.
bool xmlSafe(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() >= 0xfffe;
    });
}

/// What the lexemes of a lexicon gave, in file order, before the lexicon
/// makes entries of them: the texts of their graphemes and aliases,
/// simplified, lie side by side in one text.
struct Lexemes
{
    struct Text
    {
        qsizetype begin = 0;
        qsizetype size = 0;
        bool grapheme = false; ///< a grapheme; otherwise an alias
    };
    struct Lexeme
    {
        qsizetype line = 0;
        /// Its texts, texts[first] up to texts[end].
        std::size_t first = 0;
        std::size_t end = 0;
        int phonemes = 0;
    };
    QString chars;
    std::vector<Text> texts;
    std::vector<Lexeme> lexemes;

    /// Begins the lexeme read at @p line.
    void start(qsizetype line) { lexemes.push_back({line, texts.size(), texts.size(), 0}); }
    /// Ends the lexeme's text that began at @p begin of chars.
    void addText(qsizetype begin, bool grapheme)
    {
        texts.push_back({begin, chars.size() - begin, grapheme});
        lexemes.back().end = texts.size();
    }
    void addPhoneme() { ++lexemes.back().phonemes; }
    QStringView text(const Text &t) const { return QStringView(chars).sliced(t.begin, t.size); }
};

/// Adds what @p lexeme holds to @p out.
void take(Imported &out, const Lexemes &all, const Lexemes::Lexeme &lexeme, StressText::Marked &pron, QString &stored)
{
    const auto note = [&](const QString &reason) { out.notes.push_back({lexeme.line, reason}); };
    const Lexemes::Text *const begin = all.texts.data() + lexeme.first;
    const Lexemes::Text *const end = all.texts.data() + lexeme.end;
    const auto aliases = std::count_if(begin, end, [](const Lexemes::Text &t) { return !t.grapheme; });
    if (aliases == 0) {
        note(lexeme.phonemes > 0 ? QStringLiteral("лексема задаёт только фонемы (phoneme), их не перенести")
                                 : QStringLiteral("в лексеме нет alias"));
        return;
    }
    if (aliases > 1) {
        note(QStringLiteral("в лексеме несколько alias: неясно, какой взять"));
        return;
    }
    if (aliases == end - begin) {
        note(QStringLiteral("в лексеме нет grapheme"));
        return;
    }
    if (!StressText::fromAcute(all.text(*std::find_if(begin, end, [](const Lexemes::Text &t) { return !t.grapheme; })),
                               pron)) {
        note(pron.problem);
        return;
    }
    for (const Lexemes::Text *t = begin; t < end; ++t) {
        if (t->grapheme)
            StressText::add(out, lexeme.line, all.text(*t), pron.display(), false, stored);
    }
}

/// The entries and notes @p all makes.
Imported taken(const Lexemes &all)
{
    Imported out;
    StressText::Marked pron;
    QString stored;
    for (const Lexemes::Lexeme &lexeme : all.lexemes)
        take(out, all, lexeme, pron, stored);
    return out;
}

/// Appends @p text to @p out as QString::simplified() gives it, after a
/// space when @p out already holds text of this element.
void appendSimplified(QString &out, qsizetype begin, QStringView text)
{
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (space && out.size() > begin)
            out += u' ';
        space = false;
        out += c;
    }
}

/// Reads a lexicon through QXmlStreamReader: any lexicon XML allows.
Imported readAnyXml(QByteArrayView bytes)
{
    QXmlStreamReader xml(bytes.toByteArray());
    if (xml.readNextStartElement() && xml.name() != QLatin1String("lexicon")) {
        Imported out;
        out.failure = Exchange::Note{xml.lineNumber(),
                                     QStringLiteral("это не лексикон PLS: главный элемент «%1»").arg(xml.name())};
        return out;
    }
    Lexemes lexemes;
    while (!xml.hasError() && xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("lexeme")) {
            xml.skipCurrentElement();
            continue;
        }
        Lexemes read;
        read.start(xml.lineNumber());
        while (xml.readNextStartElement()) {
            const bool grapheme = xml.name() == QLatin1String("grapheme");
            if (grapheme || xml.name() == QLatin1String("alias")) {
                const qsizetype begin = read.chars.size();
                appendSimplified(read.chars, begin, xml.readElementText());
                read.addText(begin, grapheme);
            } else {
                if (xml.name() == QLatin1String("phoneme"))
                    read.addPhoneme();
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            break;
        // A lexeme counts once it is whole.
        const qsizetype shift = lexemes.chars.size();
        const std::size_t first = lexemes.texts.size();
        lexemes.chars += read.chars;
        for (Lexemes::Text t : read.texts) {
            t.begin += shift;
            lexemes.texts.push_back(t);
        }
        const Lexemes::Lexeme &l = read.lexemes.front();
        lexemes.lexemes.push_back({l.line, first, lexemes.texts.size(), l.phonemes});
    }
    Imported out = taken(lexemes);
    if (xml.hasError())
        out.failure = Exchange::Note{xml.lineNumber(), QStringLiteral("файл не читается как XML: %1").arg(xml.errorString())};
    return out;
}

/// A reader for the plain shape of lexicon this program writes and most
/// lexicons have: a declaration, a lexicon element, lexemes of grapheme,
/// alias and phoneme elements holding text and character references, no
/// comments, no other markup. It reads straight from the bytes; on anything
/// else it gives up, and the lexicon is read by readAnyXml, so that both read
/// a file alike.
class PlainLexicon
{
public:
    /// Reads from @p begin to @p end, which stands on @p line.
    PlainLexicon(const char *begin, const char *end, qsizetype line)
        : m_p(begin), m_end(end), m_start(begin), m_line(line)
    {
    }

    /// Reads up to the end of the lexicon's start tag; false when the bytes
    /// do not begin as a plain lexicon does.
    bool head()
    {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        if (startsWith("<?xml") && !declaration())
            return false;
        skipSpace();
        return startTag("lexicon", true);
    }
    /// Where the reading stands, and its line.
    const char *at() const { return m_p; }
    qsizetype line() const { return m_line; }

    /// Reads lexemes into @p lexemes up to the end; with @p last, the
    /// lexicon's end tag and nothing but blanks come after them. False on
    /// anything else.
    bool read(Lexemes &lexemes, bool last)
    {
        for (;;) {
            skipSpace();
            if (m_p == m_end && !last)
                return true;
            if (startsWith("</")) {
                if (!last || !endTag("lexicon"))
                    return false;
                skipSpace();
                return m_p == m_end;
            }
            if (!startTag("lexeme", false))
                return false;
            lexemes.start(m_line);
            for (;;) {
                skipSpace();
                if (startsWith("</")) {
                    if (!endTag("lexeme"))
                        return false;
                    break;
                }
                const char *const names[] = {"grapheme", "alias", "phoneme"};
                int kind = 0;
                while (kind < 3 && !startTag(names[kind], false))
                    ++kind;
                if (kind == 3)
                    return false;
                const qsizetype begin = lexemes.chars.size();
                if (!text(lexemes.chars, begin) || !endTag(names[kind]))
                    return false;
                if (kind == 2) {
                    lexemes.addPhoneme();
                    lexemes.chars.truncate(begin);
                } else {
                    lexemes.addText(begin, kind == 0);
                }
            }
        }
    }

private:
    bool startsWith(const char *s) const
    {
        const std::size_t n = std::strlen(s);
        return std::size_t(m_end - m_p) >= n && std::memcmp(m_p, s, n) == 0;
    }
    void advance()
    {
        // A line ends at LF, CR LF or a lone CR, as XML reads them.
        if (*m_p == '\n' || (*m_p == '\r' && (m_p + 1 == m_end || m_p[1] != '\n')))
            ++m_line;
        ++m_p;
    }
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            advance();
    }
    /// The XML declaration: version 1.0, then UTF-8 if it names an encoding,
    /// and nothing else.
    bool declaration()
    {
        const char *end = static_cast<const char *>(std::memchr(m_p, '>', std::size_t(m_end - m_p)));
        if (!end)
            return false;
        std::string_view rest(m_p + 5, std::size_t(end + 1 - (m_p + 5)));
        const auto pseudoAttribute = [&rest](std::string_view name, std::initializer_list<std::string_view> values) {
            // At least one blank, the name, "=", a value in either quotes.
            const auto blanks = rest.find_first_not_of(" \t\r\n");
            if (blanks == 0 || blanks == std::string_view::npos || rest.substr(blanks, name.size()) != name)
                return false;
            std::string_view v = rest.substr(blanks + name.size());
            if (v.size() < 2 || v[0] != '=' || (v[1] != '"' && v[1] != '\''))
                return false;
            const auto close = v.find(v[1], 2);
            if (close == std::string_view::npos
                || std::find(values.begin(), values.end(), v.substr(2, close - 2)) == values.end())
                return false;
            rest = v.substr(close + 1);
            return true;
        };
        if (!pseudoAttribute("version", {"1.0"}))
            return false;
        pseudoAttribute("encoding", {"UTF-8", "utf-8"});
        if (rest.substr(rest.find_first_not_of(" \t\r\n")) != "?>")
            return false;
        while (m_p <= end)
            advance();
        return true;
    }
    /// The start tag <@p name>; with @p attributes, attributes of plain
    /// names or of the xml and xmlns prefixes, their values without
    /// references or markup.
    bool startTag(const char *name, bool attributes)
    {
        const std::size_t n = std::strlen(name);
        if (std::size_t(m_end - m_p) < n + 2 || m_p[0] != '<' || std::memcmp(m_p + 1, name, n) != 0)
            return false;
        const char *p = m_p + 1 + n;
        if (*p == '>') {
            m_p = p + 1;
            return true;
        }
        if (!attributes || (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r'))
            return false;
        m_p = p;
        for (;;) {
            skipSpace();
            if (m_p < m_end && *m_p == '>') {
                ++m_p;
                return true;
            }
            const char *nameStart = m_p;
            while (m_p < m_end && (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == ':' || *m_p == '-' || *m_p == '_'))
                ++m_p;
            const std::string_view attribute(nameStart, std::size_t(m_p - nameStart));
            const auto colon = attribute.find(':');
            if (attribute.empty() || !std::isalpha(static_cast<unsigned char>(attribute[0]))
                || (colon != std::string_view::npos && attribute.substr(0, colon) != "xml"
                    && attribute.substr(0, colon) != "xmlns"))
                return false;
            if (m_end - m_p < 2 || *m_p != '=' || (m_p[1] != '"' && m_p[1] != '\''))
                return false;
            const char quote = m_p[1];
            m_p += 2;
            while (m_p < m_end && *m_p != quote) {
                if (*m_p == '<' || *m_p == '&' || static_cast<unsigned char>(*m_p) >= 0x80 || static_cast<unsigned char>(*m_p) < 0x20)
                    return false;
                ++m_p;
            }
            if (m_p == m_end)
                return false;
            ++m_p;
            if (m_p < m_end && *m_p != '>' && *m_p != ' ' && *m_p != '\t' && *m_p != '\n' && *m_p != '\r')
                return false;
        }
    }
    /// The end tag </@p name>.
    bool endTag(const char *name)
    {
        const std::size_t n = std::strlen(name);
        if (std::size_t(m_end - m_p) < n + 3 || std::memcmp(m_p, "</", 2) != 0 || std::memcmp(m_p + 2, name, n) != 0)
            return false;
        m_p += 2 + n;
        skipSpace();
        if (m_p == m_end || *m_p != '>')
            return false;
        ++m_p;
        return true;
    }
    /// The text up to the next "<", its UTF-8 and references decoded,
    /// appended to @p out as appendSimplified() appends.
    bool text(QString &out, qsizetype begin)
    {
        // A byte gives at most one UTF-16 unit: room for them all.
        const char *lt = static_cast<const char *>(std::memchr(m_p, '<', std::size_t(m_end - m_p)));
        if (!lt)
            return false;
        const qsizetype at = out.size();
        out.resize(at + (lt - m_p));
        char16_t *const base = reinterpret_cast<char16_t *>(out.data());
        char16_t *to = base + at;
        const auto done = [&](bool ok) {
            out.truncate(to - base);
            return ok;
        };
        bool space = false;
        m_start = m_p;
        while (m_p < lt) {
            char32_t c = 0;
            const auto byte = static_cast<unsigned char>(*m_p);
            if (byte == '&') {
                if (!reference(c) || m_p > lt)
                    return done(false);
            } else if (byte < 0x80) {
                if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
                    return done(false);
                if (byte == '>' && m_p - m_start >= 2 && m_p[-1] == ']' && m_p[-2] == ']')
                    return done(false); // "]]>" may not stand in text
                c = byte;
                advance();
            } else if (!utf8(c)) {
                return done(false);
            }
            // Cyrillic holds no space; QChar asks its tables for it.
            if (c < 0x10000 && !(c >= 0x0400 && c < 0x0500) && QChar::isSpace(c)) {
                space = true;
                continue;
            }
            if (space && to > base + begin)
                *to++ = u' ';
            space = false;
            if (c < 0x10000) {
                *to++ = char16_t(c);
            } else {
                *to++ = QChar::highSurrogate(c);
                *to++ = QChar::lowSurrogate(c);
            }
        }
        return done(true);
    }
    /// A character reference or one of XML's five entities, at "&".
    bool reference(char32_t &c)
    {
        const char *semicolon = static_cast<const char *>(std::memchr(m_p, ';', std::size_t(std::min<qsizetype>(m_end - m_p, 12))));
        if (!semicolon)
            return false;
        const std::string_view name(m_p + 1, std::size_t(semicolon - m_p - 1));
        m_start = m_p = semicolon + 1;
        static constexpr std::pair<std::string_view, char32_t> entities[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto &[entity, value] : entities) {
            if (name == entity) {
                c = value;
                return true;
            }
        }
        if (name.size() < 2 || name[0] != '#')
            return false;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
            return false;
        c = value;
        // Only the characters XML allows.
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }
    /// A UTF-8 sequence of a character XML allows.
    bool utf8(char32_t &c)
    {
        const auto b0 = static_cast<unsigned char>(*m_p);
        const int n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
        if (n == 0 || m_end - m_p < n || b0 > 0xF4)
            return false;
        c = b0 & (0x7F >> n);
        for (int i = 1; i < n; ++i) {
            const auto b = static_cast<unsigned char>(m_p[i]);
            if ((b & 0xC0) != 0x80)
                return false;
            c = c << 6 | (b & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return false;
        m_p += n;
        return true;
    }

    const char *m_p;
    const char *const m_end;
    /// Where the text after the last reference begins: "]]>" is looked for after it.
    const char *m_start;
    qsizetype m_line;
};

/// The text of [@p p, @p end), which XML can hold, escaped and in UTF-8,
/// written at @p to, which has room for five bytes a unit; the units are a
/// text's UTF-16 or a plain row's bytes. Returns the end of what was written.
template<typename Unit>
char *writeText(char *to, const Unit *p, const Unit *const end)
{
    const auto put = [&to](std::string_view s) {
        std::memcpy(to, s.data(), s.size());
        to += s.size();
    };
    while (p < end) {
        switch (*p) {
        case '&': put("&amp;"); ++p; continue;
        case '<': put("&lt;"); ++p; continue;
        case '>': put("&gt;"); ++p; continue;
        case '\r': put("&#13;"); ++p; continue; // a CR written as itself would be read as a line end
        default: break;
        }
        if constexpr (sizeof(Unit) == 1)
            to = StressText::putUtf8(to, *p++);
        else
            to = StressText::putUtf8(to, p, end);
    }
    return to;
}

char *writeText(char *to, QStringView text)
{
    return writeText(to, text.utf16(), text.utf16() + text.size());
}

char *writeText(char *to, std::string_view text)
{
    return writeText(to, text.data(), text.data() + text.size());
}

/// Appends a lexeme of @p word, an alias and, unless it is empty, @p ipa:
/// @p writeAlias(to) writes the alias at @p to, in at most five bytes for
/// each of @p aliasUnits, and returns the end of what it wrote.
template<typename Text, typename WriteAlias>
void appendLexeme(QByteArray &out, Text word, qsizetype aliasUnits, const WriteAlias &writeAlias, QStringView ipa)
{
    // Most lexemes are short: they are made on the stack.
    QVarLengthArray<char, 1024> room(5 * (qsizetype(word.size()) + aliasUnits + ipa.size()) + 128);
    char *const begin = room.data();
    char *to = begin;
    const auto put = [&to](std::string_view s) {
        std::memcpy(to, s.data(), s.size());
        to += s.size();
    };
    put("  <lexeme>\n    <grapheme>");
    to = writeText(to, word);
    put("</grapheme>\n    <alias>");
    to = writeAlias(to);
    put("</alias>\n");
    if (!ipa.isEmpty()) {
        put("    <phoneme>");
        to = writeText(to, ipa);
        put("</phoneme>\n");
    }
    put("  </lexeme>\n");
    out.append(begin, to - begin);
}

/// A plain lexicon read in parts side by side, cut where a lexeme begins:
/// "<lexeme>" stands nowhere else in one. Nothing when the bytes are not
/// a plain lexicon.
std::optional<Imported> readPlain(QByteArrayView bytes)
{
    PlainLexicon head(bytes.data(), bytes.data() + bytes.size(), 1);
    if (!head.head())
        return std::nullopt;
    const char *const body = head.at();
    const qsizetype size = bytes.data() + bytes.size() - body;
    static constexpr std::string_view lexeme = "<lexeme>";
    const std::vector<qsizetype> at =
        StressText::cuts(size, Parallel::parts(std::size_t(size), 1 << 16), [&](qsizetype from) {
            const void *found = memmem(body + from, std::size_t(size - from), lexeme.data(), lexeme.size());
            return found ? qsizetype(static_cast<const char *>(found) - body) : size;
        });
    const std::size_t count = at.size() - 1;
    std::vector<Imported> parts(count);
    // The lines each part holds; the first also those before it.
    std::vector<qsizetype> lines(count, 0);
    std::vector<char> read(count, 0);
    Parallel::run(count, [&](std::size_t p) {
        PlainLexicon reader(body + at[p], body + at[p + 1], p == 0 ? head.line() : 1);
        Lexemes lexemes;
        if (!reader.read(lexemes, p + 1 == count))
            return;
        read[p] = 1;
        lines[p] = reader.line() - 1;
        parts[p] = taken(lexemes);
    });
    if (std::find(read.begin(), read.end(), 0) != read.end())
        return std::nullopt;
    return StressText::joined(parts, lines);
}

} // namespace

Exchange::Imported read(QByteArrayView bytes)
{
    if (std::optional<Imported> plain = readPlain(bytes))
        return std::move(*plain);
    return readAnyXml(bytes);
}

StressText::Writer writer(const Exchange::Transcriber &transcribe)
{
    const QByteArray head = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lexicon xmlns=\"") + ns
        + "\" version=\"1.0\" alphabet=\"ipa\" xml:lang=\"ru\">\n";
    // The transcriber speaks through the one engine: its rows are written on this thread.
    StressText::Writer writer{[transcribe] {
        return [transcribe, alias = QString()](qsizetype number, QStringView word, QStringView pron,
                                                QStringView display, Exchange::Exported &out) mutable {
            alias.truncate(0);
            const int stray = StressText::appendAcute(display, alias);
            if (StressText::blank(word) || StressText::blank(alias)) {
                out.notes.push_back({number, QStringLiteral("пустое слово или произношение")});
                return;
            }
            if (!xmlSafe(word) || !xmlSafe(alias)) {
                out.notes.push_back({number, QStringLiteral("управляющий символ в записи: в XML его не записать")});
                return;
            }
            if (stray > 0)
                out.notes.push_back(StressText::strayMarksLeftOut(number, stray));
            if (!StressText::ignoresCase(pron))
                out.notes.push_back(StressText::caseRuleLost(number));
            appendLexeme(
                out.bytes, word, alias.size(), [&](char *to) { return writeText(to, QStringView(alias)); },
                transcribe ? transcribe(display.toString()) : QString());
            ++out.written;
        };
    }, head, QByteArrayLiteral("</lexicon>\n"), bool(transcribe), {}};
    if (transcribe)
        return writer;
    // A plain row's bytes are all characters XML holds, and its word is not
    // blank; a blank alias and stray marks are left to the writer above.
    writer.makePlain = [] {
        return [](qsizetype number, const StressText::PlainRow &row, Exchange::Exported &out) {
            const auto none = [](auto) {};
            if (std::all_of(row.display.begin(), row.display.end(), [](char c) { return c == ' ' || c == '<'; })
                || StressText::walkMarked(row.display, none, none) > 0)
                return false;
            if (!StressText::ignoresCase(row.pron))
                out.notes.push_back(StressText::caseRuleLost(number));
            appendLexeme(
                out.bytes, row.word, qsizetype(row.display.size()),
                [&](char *to) {
                    StressText::walkMarked(
                        row.display, [&](std::string_view run) { to = writeText(to, run); },
                        [&](char vowel) {
                            to = StressText::putUtf8(to, vowel);
                            to = std::copy_n(StressText::acuteUtf8, 2, to);
                        });
                    return to;
                },
                {});
            ++out.written;
            return true;
        };
    };
    return writer;
}

Exchange::Exported write(const EntryTable &rows, const Exchange::Transcriber &transcribe)
{
    return StressText::writeRows(rows, writer(transcribe));
}

} // namespace PlsLexicon

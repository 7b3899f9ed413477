// First: oneTBB has members named emit, a word Qt's headers define away.
#include <tbb/parallel_sort.h>

#include "DictionaryLint.h"

#include "Collation.h"
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "Parallel.h"
#include "Pronunciation.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>

namespace DictionaryLint {
namespace {

using DictionaryFile::Encoding;
using DictionaryLines::Line;

// Marks an empty slot in WordSeen and a failed search in otherReading; entry indexes never reach
// it.
constexpr std::size_t kNone = std::size_t(-1);

Problem finding(qsizetype line, Kind kind, const QString &detail = {})
{
    Problem p;
    p.line = line;
    p.kind = kind;
    p.detail = detail;
    return p;
}

bool isCyrillicLetter(QChar c)
{
    // The Russian alphabet first: looking up the character's properties is slow.
    const char16_t u = c.unicode();
    return (u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451
        || (c.isLetter() && c.script() == QChar::Script_Cyrillic);
}

bool ignoresCase(QStringView pron)
{
    // The suffix counts only in this exact form, at the very end. "<а> /I" or "<а>/i" has no case
    // rule here, is not shortened by reading and so fails the shape test in checkPron.
    return pron.endsWith(QLatin1String(" /i"));
}

// The pronunciation without its case suffix: what is read aloud.
QStringView reading(QStringView pron)
{
    return ignoresCase(pron) ? pron.chopped(3) : pron;
}

// A "//" comment whose text is word, ":" and a pronunciation in angle brackets.
bool looksLikeEntry(const char *text, qsizetype length)
{
    const char *colon = static_cast<const char *>(memchr(text, ':', std::size_t(length)));
    if (!colon)
        return false;
    // Steps over the two slashes, so the caller must pass a line that begins with them; checkLine
    // calls this for comment lines only.
    const char *word = text + 2;
    while (word < colon && (*word == ' ' || *word == '\t'))
        ++word;
    const char *pron = colon + 1;
    const char *end = text + length;
    while (pron < end && (*pron == ' ' || *pron == '\t'))
        ++pron;
    // "// дом: <до<м>" passes, while "//: <до<м>" has no word before the colon and "// дом: see
    // below" has no bracket after it.
    return word < colon && pron < end && *pron == '<';
}

bool isBlank(const char *text, qsizetype length)
{
    return std::all_of(text, text + length, [](char c) { return c == ' ' || c == '\t'; });
}

// The findings of one line that need nothing but the line itself.
void checkLine(QByteArrayView bytes, const Line &line, Encoding encoding, QByteArray &scratch,
               std::vector<Problem> &out)
{
    const char *text = bytes.data() + line.begin;
    if (memchr(text, '\n', std::size_t(line.length)))
        out.push_back(finding(line.number, Kind::LoneLineFeed));
    if (encoding == Encoding::Utf8) {
        const QString decoded = QString::fromUtf8(text, line.length);
        // A replacement character that the bytes do not spell out themselves
        // stands for bytes that are no UTF-8.
        const QByteArrayView replacement("\xEF\xBF\xBD");
        // A stray byte decodes to one U+FFFD that the bytes do not spell out, 1 > 0, and is
        // reported. A U+FFFD the file really contains counts 1 on both sides, so the line goes on
        // to the Windows-1251 test.
        if (decoded.count(QChar::ReplacementCharacter) > QByteArrayView(text, line.length).count(replacement)) {
            out.push_back(finding(line.number, Kind::BadUtf8));
        } else {
            scratch.clear();
            // Only the returned position matters: zero or more points at a character that
            // Windows-1251 lacks, a negative value means that the line fits. The encoded bytes in
            // scratch are thrown away, and a line gets at most one finding of this kind.
            if (const qsizetype bad = Cp1251::encodeAppend(decoded, scratch); bad >= 0) {
                // A character beyond U+FFFF takes two QChars; both go into the detail, so that
                // quotedCharacter can name the whole code point and not half of it.
                const qsizetype width = decoded.at(bad).isHighSurrogate() && bad + 1 < decoded.size() ? 2 : 1;
                out.push_back(finding(line.number, Kind::Unencodable, decoded.mid(bad, width)));
            }
        }
    }
    switch (line.kind) {
    case DictionaryLines::Kind::Entry:
        break;
    case DictionaryLines::Kind::Comment:
        if (looksLikeEntry(text, line.length))
            out.push_back(finding(line.number, Kind::SkippedCommentedEntry));
        break;
    case DictionaryLines::Kind::NoColon:
        if (!isBlank(text, line.length))
            out.push_back(finding(line.number, Kind::SkippedNoColon));
        break;
    case DictionaryLines::Kind::TooShort:
        out.push_back(finding(line.number, Kind::SkippedTooShort));
        break;
    }
}

// The word of @p display around position @p at, between spaces and hyphens.
QString simpleWordAt(const QString &display, qsizetype at)
{
    const auto boundary = [](QChar c) { return c == u' ' || c == u'-'; };
    // In "кот дом" position 5 lies in the second word: begin steps back to 4, end goes on to 7,
    // and the result is "дом".
    qsizetype begin = at;
    while (begin > 0 && !boundary(display.at(begin - 1)))
        --begin;
    qsizetype end = at;
    while (end < display.size() && !boundary(display.at(end)))
        ++end;
    return display.mid(begin, end - begin);
}

void checkPron(const QString &pron, qsizetype number, std::vector<Problem> &out)
{
    const QStringView read = reading(pron);
    if (read.size() < 2 || !read.startsWith(u'<') || !read.endsWith(u'>')) {
        out.push_back(finding(number, Kind::PronShape));
        return;
    }
    const QStringView body = read.sliced(1, read.size() - 2);
    if (body.isEmpty()) {
        out.push_back(finding(number, Kind::EmptyPron));
        return;
    }
    if (body.contains(u'>'))
        out.push_back(finding(number, Kind::ClosingMarkInside));

    // Spaces are stored as "##"; a "#" left over is a character like any
    // other. The text as shown is made only for a word a finding quotes.
    const auto shown = [&] { return body.toString().replace(QLatin1String("##"), QLatin1String(" ")); };
    // Each of these three keeps the first case met, so an entry gives at most one finding of each
    // kind. A null string means not met yet; a quoted word holds at least its "<", so it is never
    // null.
    QString badCharacter;
    QString notAfterVowel;
    QString twoMarks;
    int marksInWord = 0;
    QChar previous;
    // i walks the stored text and at the text as shown, where "##" is one space. In "а##б<" the
    // mark has i = 4 but at = 3, its place in "а б<", and simpleWordAt needs the latter to quote
    // "б<".
    for (qsizetype i = 0, at = 0; i < body.size(); ++i, ++at) {
        QChar c = body.at(i);
        if (c == u'#' && i + 1 < body.size() && body.at(i + 1) == u'#') {
            c = u' ';
            ++i;
        }
        if (c == u' ' || c == u'-') {
            // Marks are counted between spaces and hyphens, so each part of a hyphenated word may
            // carry one of its own.
            marksInWord = 0;
        } else if (c == u'<') {
            // A mark at position 0 has no letter before it, and previous is still a null character
            // then. Otherwise the character just before decides: of two marks in a row, the second
            // is tested against "<" and not against the vowel.
            if (notAfterVowel.isNull() && (at == 0 || !isVowel(previous)))
                notAfterVowel = simpleWordAt(shown(), at);
            if (++marksInWord == 2 && twoMarks.isNull())
                twoMarks = simpleWordAt(shown(), at);
        } else if (c != u'>' && badCharacter.isNull() && !isCyrillicLetter(c)) {
            badCharacter = c;
        }
        previous = c;
    }
    if (!badCharacter.isNull())
        out.push_back(finding(number, Kind::BadCharacter, badCharacter));
    if (!notAfterVowel.isNull())
        out.push_back(finding(number, Kind::StressNotAfterVowel, notAfterVowel));
    if (!twoMarks.isNull())
        out.push_back(finding(number, Kind::TwoStresses, twoMarks));
}

void checkEntry(const Entry &entry, qsizetype number, std::vector<Problem> &out)
{
    if (entry.word.isEmpty())
        out.push_back(finding(number, Kind::EmptyWord));
    if (entry.word.startsWith(QLatin1String("//")))
        out.push_back(finding(number, Kind::WordComment));
    if (entry.word.contains(u'\t'))
        out.push_back(finding(number, Kind::WordTab));
    checkPron(entry.pron, number, out);
}

// Words equal but for letter case and ё/е hash alike; every relation between
// entries that the check looks for lies within such a group.
std::uint64_t foldedHash(QStringView word)
{
    // Xor, then multiply, in the manner of FNV-1a, one folded 16-bit unit at a time, so the order
    // of letters counts. Different words can still share a hash; GroupCheck therefore compares the
    // words and keys themselves and takes a group only as a set of candidates.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const QChar c : word) {
        h ^= Collation::foldChar(c.unicode());
        h *= 0x100000001b3ull;
    }
    return h;
}

// Only ё/е folded: words equal so differ in nothing else.
QString yoKey(QStringView word)
{
    QString key = word.toString();
    // "ёлка" and "елка" share the key "елка", while "Ёлка" becomes "Елка" and stays apart, its
    // capital kept.
    key.replace(u'ё', u'е').replace(u'Ё', u'Е');
    return key;
}

// Only letter case folded, ё kept apart from е.
QString caseKey(QStringView word)
{
    QString key(word.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        // foldChar merges ё with е, so both cases of ё are caught before it: "Ёж" and "ёж" share a
        // key that "еж" does not have.
        key[i] = (c == u'ё' || c == u'Ё') ? QChar(u'ё') : QChar(Collation::foldChar(c));
    }
    return key;
}

/// Finds repeats, conflicts and variants among entries whose words hash
/// alike; @p group holds their indexes in file order.
class GroupCheck final
{
public:
    GroupCheck(Result &result, std::vector<Problem> &out)
        : m_result(result)
        , m_out(out)
    {
    }

    // Works in two passes over one group: first the entries of each exact word are compared among
    // themselves, then the words with each other. The second pass relies on the repeats marked by
    // the first. One object serves group after group but not two at once, as m_order and the maps
    // are its working space.
    void run(const std::vector<std::size_t> &group)
    {
        // Repeats and conflicts: sorted by word, pronunciation and place, each
        // word's entries lie together and each pronunciation's first comes first.
        m_order = group;
        std::sort(m_order.begin(), m_order.end(), [this](std::size_t a, std::size_t b) {
            if (const int c = entry(a).word.compare(entry(b).word))
                return c < 0;
            if (const int c = entry(a).pron.compare(entry(b).pron))
                return c < 0;
            return a < b;
        });
        std::size_t words = 0;
        for (std::size_t i = 0; i < m_order.size(); ++words) {
            std::size_t end = i + 1;
            // The sort goes by pronunciation, so the word's first entry in the file need not lead.
            // With entries 9, 4 and 2 in sorted order, each pronounced differently, earliest goes
            // from 9 to 4 to 2, and 9 and 4 are then reported against 2.
            std::size_t earliest = m_order[i];
            for (; end < m_order.size() && entry(m_order[end]).word == entry(m_order[i]).word; ++end) {
                if (entry(m_order[end]).pron != entry(m_order[end - 1]).pron)
                    earliest = std::min(earliest, m_order[end]);
            }
            for (std::size_t k = i; k < end; ++k) {
                const std::size_t index = m_order[k];
                // For equal entries 3, 5 and 8, entry 5 is reported against 3 and its slot becomes
                // 3, so that 8 is compared with 3 and reported against it too.
                if (k > i && entry(index).pron == entry(m_order[k - 1]).pron) {
                    m_result.repeats[index] = 1;
                    report(index, Kind::Repeat, m_order[k - 1]);
                    m_order[k] = m_order[k - 1]; // later repeats refer to the first
                } else if (index != earliest) {
                    reportConflict(index, earliest);
                }
            }
            i = end;
        }
        if (words < 2)
            return;

        // Variants, in file order: each entry against the earlier words.
        m_byYo.clear();
        // Both maps start empty for each group. Words with equal keys also hash alike, so nothing
        // dropped here could match a word of a later group.
        m_byCase.clear();
        for (const std::size_t index : group) {
            // A repeat has the word and pronunciation of its first entry, which is compared
            // already; an empty word has no letters to vary.
            if (!m_result.repeats[index] && !entry(index).word.isEmpty())
                takeVariant(index);
        }
    }

private:
    /// One word of a ё/е or a letter case group: its first two entries that
    /// read differently, among all its entries and among those ignoring case.
    struct WordSeen
    {
        // Points into the entry's own string in m_result.entries, so the entries must stay
        // unchanged while groups are checked.
        QStringView word;
        // Two are enough: whatever a new entry reads, at most one of two different readings equals
        // it. After "<а>", "<о>" and "<у>" the slots hold the first two, and a new "<а>" still
        // finds "<о>".
        std::array<std::size_t, 2> any{kNone, kNone};
        // Kept apart from any, because the two entries held there may both lack the " /i" that a
        // search is after.
        std::array<std::size_t, 2> ignoring{kNone, kNone};
    };
    using Words = std::vector<WordSeen>;

    const Entry &entry(std::size_t index) const { return m_result.entries[index]; }
    qsizetype number(std::size_t index) const { return m_result.lines[m_result.entryLines[index]].number; }

    void report(std::size_t index, Kind kind, std::size_t related, const QString &detail = {})
    {
        Problem p = finding(number(index), kind, detail);
        p.relatedLine = number(related);
        // Set for this kind alone, where message picks one of two wordings by it.
        p.ignoresCase = kind == Kind::CaseRuleConflict && ignoresCase(entry(index).pron);
        m_out.push_back(p);
    }

    // An earlier entry of another word in @p words that reads otherwise than
    // @p index, from those ignoring case when @p ignoringOnly.
    std::size_t otherReading(const Words &words, std::size_t index, bool ignoringOnly) const
    {
        const Entry &e = entry(index);
        for (const WordSeen &w : words) {
            if (w.word == e.word)
                continue;
            // The case suffix is left out of the comparison: a variant counts only when it is read
            // aloud differently.
            for (const std::size_t other : ignoringOnly ? w.ignoring : w.any) {
                if (other != kNone && reading(entry(other).pron) != reading(e.pron))
                    return other;
            }
        }
        return kNone;
    }

    void remember(Words &words, std::size_t index)
    {
        const Entry &e = entry(index);
        auto it = std::find_if(words.begin(), words.end(), [&](const WordSeen &w) { return w.word == e.word; });
        if (it == words.end())
            it = words.insert(words.end(), WordSeen{e.word});
        const auto keep = [&](std::array<std::size_t, 2> &firsts) {
            if (firsts[0] == kNone)
                firsts[0] = index;
            else if (firsts[1] == kNone && reading(entry(firsts[0]).pron) != reading(e.pron))
                firsts[1] = index;
        };
        keep(it->any);
        // An entry with the suffix goes into both pairs, as a search through any has to find it
        // too.
        if (ignoresCase(e.pron))
            keep(it->ignoring);
    }

    void takeVariant(std::size_t index)
    {
        const Entry &e = entry(index);
        Words &yo = m_byYo[yoKey(e.word)];
        // The search comes before remember, so it meets earlier entries only, and the finding
        // falls on the later line of the two.
        if (const std::size_t other = otherReading(yo, index, false); other != kNone)
            report(index, Kind::YoVariant, other, entry(other).word);
        remember(yo, index);

        // Words that differ in case clash only where one of them ignores it.
        Words &cased = m_byCase[caseKey(e.word)];
        // An entry with " /i" is set against the earlier entries in any, one without it only
        // against those in ignoring. "Роза" after "роза", neither with the suffix, raises nothing
        // however they read.
        if (const std::size_t other = otherReading(cased, index, !ignoresCase(e.pron)); other != kNone)
            report(index, Kind::CaseVariant, other, entry(other).word);
        remember(cased, index);
    }

    void reportConflict(std::size_t index, std::size_t first)
    {
        const QString &here = entry(index).pron;
        const QString &there = entry(first).pron;
        // The two stored forms differ, so equal readings mean that only the suffix does. Against
        // "<а>", the form "<а> /i" gives CaseRuleConflict, "<о>" gives Conflict and "<о> /i" gives
        // ConflictAndCaseRule.
        const bool sameReading = reading(here) == reading(there);
        const bool sameRule = ignoresCase(here) == ignoresCase(there);
        if (sameReading)
            report(index, Kind::CaseRuleConflict, first);
        else
            report(index, sameRule ? Kind::Conflict : Kind::ConflictAndCaseRule, first);
    }

    Result &m_result;
    std::vector<Problem> &m_out;
    std::vector<std::size_t> m_order;
    QHash<QString, Words> m_byYo;
    QHash<QString, Words> m_byCase;
};

/// Finds repeats, conflicts and variants; each part of the groups writes its
/// findings to its own vector of @p out, which grows to hold them.
void checkGroups(Result &result, std::vector<std::vector<Problem>> &out)
{
    struct Key
    {
        std::uint64_t hash;
        std::size_t index;
    };
    const std::size_t n = result.entries.size();
    std::vector<Key> keys(n);
    const std::size_t parts = Parallel::parts(n, 50000);
    Parallel::run(parts, [&](std::size_t part) {
        // With 10 entries and 3 parts the ranges begin at 0, 3 and 6, and the last ends before 10:
        // no gap and no overlap, so no two parts write the same key.
        for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i)
            keys[i] = {foldedHash(result.entries[i].word), i};
    });
    tbb::parallel_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        // The index breaks ties, which gives each group the file order that GroupCheck expects and
        // makes the result the same however the parallel sort divides its work.
        return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
    });

    // The groups are checked in parts side by side, each part cut where the
    // hash changes; a group's findings concern its own entries alone.
    std::vector<std::size_t> cuts{0};
    for (std::size_t part = 1; part < parts; ++part) {
        // A long run of one hash can push the previous cut past this part's even share. Taking the
        // later of the two keeps the cuts ascending; equal cuts just leave an empty part between
        // them.
        std::size_t cut = std::max(n * part / parts, cuts.back());
        // With 10 keys in 2 parts the cut starts at 5; if keys 4, 5 and 6 share a hash, it moves
        // on to 7. A cut equal to the previous one already stands where a group begins, and the
        // test for it also keeps cut - 1 from going below zero.
        while (cut > cuts.back() && cut < n && keys[cut].hash == keys[cut - 1].hash)
            ++cut;
        cuts.push_back(cut);
    }
    cuts.push_back(n);
    const std::size_t first = out.size();
    // Grown before the parts start, since each GroupCheck holds a reference to its own vector and
    // a later resize could move them all.
    out.resize(first + parts);
    Parallel::run(parts, [&](std::size_t part) {
        GroupCheck check(result, out[first + part]);
        std::vector<std::size_t> group;
        for (std::size_t i = cuts[part]; i < cuts[part + 1];) {
            std::size_t j = i + 1;
            while (j < n && keys[j].hash == keys[i].hash)
                ++j;
            if (j - i > 1) {
                group.clear();
                for (std::size_t k = i; k < j; ++k)
                    group.push_back(keys[k].index);
                check.run(group);
            }
            i = j;
        }
    });
}

// «x» (U+0078), or only the code for characters that do not print.
QString quotedCharacter(const QString &character, Language language)
{
    const QList<uint> ucs4 = character.toUcs4();
    const char32_t c = ucs4.isEmpty() ? 0 : char32_t(ucs4.front());
    // At least four hex digits: a tab gives "U+0009", while a code point above U+FFFF keeps its
    // five or six.
    const QString code = QStringLiteral("U+") + QString::number(c, 16).toUpper().rightJustified(4, u'0');
    if (!QChar::isPrint(c) || c == u' ')
        return code;
    // Both arguments go in at once, so a quoted "%" is not taken for part of a placeholder.
    return language == Language::Russian ? QStringLiteral("«%1» (%2)").arg(character, code)
                                         : QStringLiteral("'%1' (%2)").arg(character, code);
}

} // namespace

// The order of steps is fixed: split the bytes into lines, list the entries, check lines and
// decode entries in parallel, then compare the entries in checkGroups, which needs all of them
// decoded. Findings gather in one vector per part, so the parts share none, and are merged and
// sorted only at the end.
Result check(QByteArrayView bytes, Encoding encoding)
{
    Result result;
    result.lines = DictionaryLines::split(bytes, encoding);
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        if (result.lines[i].kind == DictionaryLines::Kind::Entry)
            result.entryLines.push_back(i);
    }
    const std::size_t entries = result.entryLines.size();
    result.entries.resize(entries);
    result.repeats.assign(entries, 0);

    // Lines and entries are checked in parts side by side; each part keeps
    // its findings in file order.
    const std::size_t lineCount = result.lines.size();
    const std::size_t parts = Parallel::parts(lineCount, 50000);
    std::vector<std::vector<Problem>> found(parts);
    Parallel::run(parts, [&](std::size_t part) {
        QByteArray scratch;
        const std::size_t first = lineCount * part / parts;
        const std::size_t last = lineCount * (part + 1) / parts;
        // Finds the first entry at or after the part's first line. With entries at line indexes 1,
        // 4 and 6 and a part that begins at 5, it points to slot 2, where that part stores its
        // first entry.
        auto entry = std::lower_bound(result.entryLines.begin(), result.entryLines.end(), first);
        for (std::size_t i = first; i < last; ++i) {
            const Line &line = result.lines[i];
            checkLine(bytes, line, encoding, scratch, found[part]);
            if (line.kind == DictionaryLines::Kind::Entry) {
                Entry &e = result.entries[std::size_t(entry - result.entryLines.begin())];
                e = DictionaryLines::entry(bytes, line, encoding);
                checkEntry(e, line.number, found[part]);
                ++entry;
            }
        }
    });
    checkGroups(result, found);
    // Read as Windows-1251, a text editor's UTF-8 gives a finding on every
    // line; the first says what they come from.
    if (encoding == Encoding::Cp1251 && !result.lines.empty()
        && DictionaryFile::classify(bytes) == DictionaryFile::Content::Utf8)
        found.push_back({finding(1, Kind::LooksUtf8)});

    std::size_t total = 0;
    for (const auto &f : found)
        total += f.size();
    result.problems.reserve(total);
    for (auto &f : found)
        std::move(f.begin(), f.end(), std::back_inserter(result.problems));
    // Within a line the findings follow the order of Kind. Findings alike in both come from one
    // part, so their order does not depend on how the work was divided.
    std::stable_sort(result.problems.begin(), result.problems.end(), [](const Problem &a, const Problem &b) {
        return a.line != b.line ? a.line < b.line : a.kind < b.kind;
    });
    return result;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::LooksUtf8: return QStringLiteral("looks-utf8");
    case Kind::LoneLineFeed: return QStringLiteral("lone-line-feed");
    case Kind::BadUtf8: return QStringLiteral("bad-utf8");
    case Kind::Unencodable: return QStringLiteral("unencodable");
    case Kind::SkippedNoColon: return QStringLiteral("skipped-no-colon");
    case Kind::SkippedTooShort: return QStringLiteral("skipped-too-short");
    case Kind::SkippedCommentedEntry: return QStringLiteral("skipped-commented-entry");
    case Kind::EmptyWord: return QStringLiteral("empty-word");
    case Kind::WordComment: return QStringLiteral("word-comment");
    case Kind::WordTab: return QStringLiteral("word-tab");
    case Kind::PronShape: return QStringLiteral("pron-shape");
    case Kind::EmptyPron: return QStringLiteral("empty-pron");
    case Kind::ClosingMarkInside: return QStringLiteral("closing-mark-inside");
    case Kind::BadCharacter: return QStringLiteral("bad-character");
    case Kind::StressNotAfterVowel: return QStringLiteral("stress-not-after-vowel");
    case Kind::TwoStresses: return QStringLiteral("two-stresses");
    case Kind::Repeat: return QStringLiteral("repeat");
    case Kind::Conflict: return QStringLiteral("conflict");
    case Kind::CaseRuleConflict: return QStringLiteral("case-rule-conflict");
    case Kind::ConflictAndCaseRule: return QStringLiteral("conflict-and-case-rule");
    case Kind::YoVariant: return QStringLiteral("yo-variant");
    case Kind::CaseVariant: return QStringLiteral("case-variant");
    }
    // Reached only by a value outside the list; the switch has no default, so a compiler can warn
    // when a new Kind lacks its name here.
    return {};
}

QString message(const Problem &p, Language language)
{
    const bool ru = language == Language::Russian;
    const QString related = QString::number(p.relatedLine);
    switch (p.kind) {
    case Kind::LooksUtf8:
        return ru ? QStringLiteral("файл похож на текст в UTF-8, а не в Windows-1251; проверьте его с --encoding=utf-8")
                  : QStringLiteral("the file looks like UTF-8 text, not Windows-1251; check it with --encoding=utf-8");
    case Kind::LoneLineFeed:
        return ru ? QStringLiteral("перевод строки LF без CR: словарь прочитает всё до следующего CR как одну строку")
                  : QStringLiteral("line feed without CR: the dictionary reads everything up to the next CR as one line");
    case Kind::BadUtf8:
        return ru ? QStringLiteral("байты, которые не являются текстом UTF-8")
                  : QStringLiteral("bytes that are not UTF-8 text");
    case Kind::Unencodable:
        return (ru ? QStringLiteral("символ %1 нельзя записать в кодировке Windows-1251")
                   : QStringLiteral("character %1 cannot be written in Windows-1251"))
            .arg(quotedCharacter(p.detail, language));
    case Kind::SkippedNoColon:
        return ru ? QStringLiteral("строка пропущена: в ней нет двоеточия «:»")
                  : QStringLiteral("line skipped: it has no colon ':'");
    case Kind::SkippedTooShort:
        return ru ? QStringLiteral("строка пропущена: в ней не больше 3 символов")
                  : QStringLiteral("line skipped: it has 3 characters or fewer");
    case Kind::SkippedCommentedEntry:
        return ru ? QStringLiteral("строка пропущена: это комментарий «//», похожий на запись")
                  : QStringLiteral("line skipped: it is a '//' comment that looks like an entry");
    case Kind::EmptyWord:
        return ru ? QStringLiteral("пустое слово") : QStringLiteral("empty word");
    case Kind::WordComment:
        return ru ? QStringLiteral("слово начинается с «//»: сохранённая редактором, строка станет комментарием")
                  : QStringLiteral("the word begins with '//': saved by the editor, the line becomes a comment");
    case Kind::WordTab:
        return ru ? QStringLiteral("в слове есть знак табуляции") : QStringLiteral("the word contains a tab");
    case Kind::PronShape:
        return ru ? QStringLiteral("произношение не в виде «<…>» или «<…> /i»")
                  : QStringLiteral("the pronunciation is not of the form '<…>' or '<…> /i'");
    case Kind::EmptyPron:
        return ru ? QStringLiteral("пустое произношение") : QStringLiteral("empty pronunciation");
    case Kind::ClosingMarkInside:
        return ru ? QStringLiteral("знак «>» внутри произношения") : QStringLiteral("'>' inside the pronunciation");
    case Kind::BadCharacter:
        return (ru ? QStringLiteral("символ %1 в произношении, где ожидаются только буквы кириллицы, пробелы, "
                                    "дефисы и знак ударения «<»")
                   : QStringLiteral("character %1 in the pronunciation, where only Cyrillic letters, spaces, "
                                    "hyphens and the stress mark '<' belong"))
            .arg(quotedCharacter(p.detail, language));
    case Kind::StressNotAfterVowel:
        return (ru ? QStringLiteral("знак ударения «<» не после гласной: «%1»")
                   : QStringLiteral("stress mark '<' not after a vowel: '%1'"))
            .arg(p.detail);
    case Kind::TwoStresses:
        return (ru ? QStringLiteral("два знака ударения в одном слове: «%1»")
                   : QStringLiteral("two stress marks in one word: '%1'"))
            .arg(p.detail);
    case Kind::Repeat:
        return (ru ? QStringLiteral("повтор строки %1") : QStringLiteral("repeats line %1")).arg(related);
    case Kind::Conflict:
        return (ru ? QStringLiteral("другое произношение того же слова, что в строке %1")
                   : QStringLiteral("another pronunciation of the word on line %1"))
            .arg(related);
    case Kind::CaseRuleConflict:
        // The flag tells the rule of this entry; the related line has the opposite one, as the
        // readings agree and the stored forms do not.
        if (p.ignoresCase)
            return (ru ? QStringLiteral("то же произношение, что в строке %1, но здесь регистр не учитывается "
                                        "(« /i»), а там учитывается")
                       : QStringLiteral("the same pronunciation as on line %1, but here letter case is ignored "
                                        "(' /i') and there it matters"))
                .arg(related);
        return (ru ? QStringLiteral("то же произношение, что в строке %1, но здесь регистр учитывается, "
                                    "а там нет (« /i»)")
                   : QStringLiteral("the same pronunciation as on line %1, but here letter case matters "
                                    "and there it is ignored (' /i')"))
            .arg(related);
    case Kind::ConflictAndCaseRule:
        return (ru ? QStringLiteral("другое произношение и другое правило регистра, чем в строке %1")
                   : QStringLiteral("another pronunciation and another case rule than on line %1"))
            .arg(related);
    case Kind::YoVariant:
        // The word, %2, stands before the line number, %1. arg with two arguments fills both at
        // once, so a "%1" inside the quoted word stays as it is.
        return (ru ? QStringLiteral("слово отличается от «%2» в строке %1 только буквой ё/е, а произношение другое")
                   : QStringLiteral("the word differs from '%2' on line %1 only in ё/е, but the pronunciation differs"))
            .arg(related, p.detail);
    case Kind::CaseVariant:
        return (ru ? QStringLiteral("слово отличается от «%2» в строке %1 только регистром, одно из них регистр "
                                    "не учитывает, а произношение другое")
                   : QStringLiteral("the word differs from '%2' on line %1 only in letter case, one of them "
                                    "ignores case, and the pronunciation differs"))
            .arg(related, p.detail);
    }
    return {};
}

} // namespace DictionaryLint

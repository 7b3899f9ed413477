#include "EspeakList.h"

#include "StressText.h"

#include <QVarLengthArray>

#include <string_view>

namespace EspeakList {
namespace {

/// eSpeak NG's flags name the stressed syllable from $1 to $7.
constexpr int maxSyllable = 7;

/// The first word of @p text, which starts with no space, and what follows it.
std::pair<QStringView, QStringView> firstWord(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && !StressText::isSpace(text.at(end)))
        ++end;
    return {text.first(end), text.sliced(end)};
}

/// @p letters with "<" after its @p syllable-th vowel (1-based) into @p out;
/// false when it has fewer vowels.
bool stressed(QStringView letters, int syllable, QString &out)
{
    int vowel = 0;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        if (StressText::isVowel(letters.at(i)) && ++vowel == syllable) {
            out.truncate(0);
            out += letters.first(i + 1);
            out += u'<';
            out += letters.sliced(i + 1);
            return true;
        }
    }
    return false;
}

/// @p c in lower case; А..Я and ASCII without asking QChar's tables.
QChar lowerCase(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x0410 && u <= 0x042F)
        return QChar(char16_t(u + 0x20));
    if (u < 0x80)
        return QChar(char16_t(u >= 'A' && u <= 'Z' ? u + 0x20 : u));
    return c.toLower();
}

/// Where a comment ("//") begins in @p line, or -1.
qsizetype commentAt(QStringView line)
{
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line.at(i) == u'/' && line.at(i + 1) == u'/')
            return i;
    }
    return -1;
}

} // namespace

Exchange::Imported read(QByteArrayView bytes)
{
    return StressText::readLines(bytes, [] {
        return [display = QString(), stored = QString()](qsizetype number, QStringView line,
                                                        Exchange::Imported &out) mutable {
            if (const qsizetype comment = commentAt(line); comment >= 0)
                line.truncate(comment);
            line = StressText::trimmed(line);
            if (line.isEmpty())
                return;
            const auto note = [&](const QString &reason) { out.notes.push_back({number, reason}); };
            if (line.startsWith(u'?')) {
                note(QStringLiteral("условная строка eSpeak NG («%1») не переносится").arg(firstWord(line).first));
                return;
            }
            QString phrase;
            QStringView word;
            QStringView rest;
            if (line.startsWith(u'(')) {
                const qsizetype close = line.indexOf(u')');
                if (close < 0) {
                    note(QStringLiteral("скобка фразы не закрыта"));
                    return;
                }
                phrase = line.sliced(1, close - 1).toString().simplified();
                word = phrase;
                rest = line.sliced(close + 1);
            } else {
                std::tie(word, rest) = firstWord(line);
            }
            int syllable = 0;
            bool capital = false;
            bool allCaps = false;
            QString problem;
            for (rest = StressText::trimmed(rest); !rest.isEmpty() && problem.isEmpty(); rest = StressText::trimmed(rest)) {
                QStringView token;
                std::tie(token, rest) = firstWord(rest);
                if (!token.startsWith(u'$')) {
                    problem = QStringLiteral("строка задаёт фонемы «%1»: переносится только ударение ($1…$7)").arg(token);
                    break;
                }
                const QStringView flag = token.sliced(1);
                if (flag.size() == 1 && flag.at(0) >= u'1' && flag.at(0).unicode() < u'1' + maxSyllable) {
                    if (syllable != 0)
                        problem = QStringLiteral("два флага ударного слога");
                    syllable = flag.at(0).unicode() - u'0';
                } else if (flag == QLatin1String("capital")) {
                    capital = true;
                } else if (flag == QLatin1String("allcaps")) {
                    allCaps = true;
                } else {
                    problem = QStringLiteral("флаг «%1» не переносится").arg(token);
                }
            }
            if (problem.isEmpty() && syllable == 0)
                problem = QStringLiteral("строка не задаёт ударного слога ($1…$7)");
            if (!problem.isEmpty()) {
                note(problem);
                return;
            }
            const bool caseSensitive = capital || allCaps;
            QString cased;
            if (allCaps)
                word = cased = word.toString().toUpper();
            else if (capital && !word.isEmpty())
                word = cased = word.first(1).toString().toUpper().append(word.sliced(1));
            if (!stressed(word, syllable, display)) {
                note(QStringLiteral("в «%1» нет %2-го слога").arg(word).arg(syllable));
                return;
            }
            StressText::add(out, number, word, display, caseSensitive, stored);
        };
    });
}

namespace {

/// lowerCase() and QChar::toUpper() for a plain row's byte.
char lowerCase(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b < 0xE0))
        return char(b + 0x20);
    return b == 0xA8 ? char(0xB8) : c;
}
char upperCase(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || b >= 0xE0)
        return char(b - 0x20);
    return b == 0xB8 ? char(0xA8) : c;
}
char16_t upperCase(QChar c)
{
    return c.toUpper().unicode();
}
bool isVowelUnit(QChar c)
{
    return StressText::isVowel(c);
}
bool isVowelUnit(char c)
{
    return StressText::isVowelByte(c);
}

/// Whether the word is a text eSpeak NG reads as its own markup.
bool markup(QStringView word)
{
    return word.isEmpty() || StressText::holdsAny(word, u"()$\t") || commentAt(word) >= 0 || word.startsWith(u'?')
        || word.startsWith(u'_');
}
bool markup(std::string_view word)
{
    return word.empty() || StressText::holdsAny(word, "()$\t") || word.find("//") != std::string_view::npos
        || word.starts_with('?') || word.starts_with('_');
}

/// @p display with "+" before each stressed vowel, appended to @p out.
int appendPlus(QStringView display, QString &out)
{
    return StressText::appendPlus(display, true, out);
}
int appendPlus(std::string_view display, std::string &out)
{
    return StressText::walkMarked(
        display, [&](std::string_view run) { out += run; },
        [&](char vowel) {
            out += '+';
            out += vowel;
        });
}

/// Writes the row as a line of eSpeak NG, its texts either QStringViews or a
/// plain row's bytes (std::string_view) and @p lower and @p plain room of
/// the same kind; a row it cannot write is given to @p skip(reason), whose
/// answer it returns. The case rule lost is the only note it gives itself;
/// stray marks it leaves to @p strayMarks(count), whose false it returns too.
template<typename Text, typename String, typename Skip, typename Stray>
bool writeLine(qsizetype number, Text word, Text pron, Text display, String &lower, String &plain,
               Exchange::Exported &out, const Skip &skip, const Stray &strayMarks)
{
    if (markup(word))
        return skip(QStringLiteral("слово eSpeak NG прочтёт как свою разметку"));
    lower.resize(word.size());
    std::transform(word.begin(), word.end(), lower.begin(), [](auto c) { return lowerCase(c); });
    plain.resize(0);
    const int stray = appendPlus(display, plain);
    // The letters, without the marks, must spell the word; and the
    // stressed syllables: each "+" comes right before its vowel.
    std::size_t at = 0;
    bool spelled = true;
    int vowel = 0;
    int syllable = 0;
    int stresses = 0;
    for (const auto c : plain) {
        if (c == u'+') {
            ++stresses;
            syllable = vowel + 1;
            continue;
        }
        if (isVowelUnit(c))
            ++vowel;
        if (at >= std::size_t(lower.size()) || lowerCase(c) != lower[at]) {
            spelled = false;
            break;
        }
        ++at;
    }
    if (!spelled || at != std::size_t(lower.size()))
        return skip(QStringLiteral("произношение пишется иначе, чем слово: eSpeak NG тут нужны фонемы"));
    if (stresses == 0)
        return skip(QStringLiteral("нет знака ударения: строке eSpeak NG нечего сказать"));
    if (stresses > 1)
        return skip(QStringLiteral("несколько ударений: флаг eSpeak NG даёт только одно"));
    if (syllable > maxSyllable)
        return skip(QStringLiteral("ударный слог %1: флаги eSpeak NG бывают от $1 до $7").arg(syllable));
    if (stray > 0 && !strayMarks(stray))
        return false;
    // Most lines are short: they are made on the stack.
    QVarLengthArray<char, 512> room(3 * std::size_t(lower.size()) + 32);
    char *const begin = room.data();
    char *to = begin;
    const auto put = [&to](std::string_view s) { to = std::copy(s.begin(), s.end(), to); };
    const bool phrase = std::find(lower.begin(), lower.end(), u' ') != lower.end();
    if (phrase)
        *to++ = '(';
    to = StressText::putUtf8(to, Text(lower));
    if (phrase)
        *to++ = ')';
    put(" $");
    *to++ = char('0' + syllable);
    if (!StressText::ignoresCase(pron)) {
        const auto upper = [](auto c) { return StressText::unitOf(c) == upperCase(c); };
        const bool lowered = Text(lower) != word;
        const bool capitalised = lowered && word.size() == lower.size() && StressText::unitOf(word[0]) == upperCase(lower[0])
            && std::equal(word.begin() + 1, word.end(), lower.begin() + 1);
        if (capitalised)
            put(" $capital");
        else if (lowered && std::all_of(word.begin(), word.end(), upper))
            put(" $allcaps");
        else
            out.notes.push_back(StressText::caseRuleLost(number));
    }
    *to++ = '\n';
    out.bytes.append(begin, to - begin);
    ++out.written;
    return true;
}

} // namespace

StressText::Writer writer()
{
    StressText::Writer writer{[] {
        return [lower = QString(), plain = QString()](qsizetype number, QStringView word, QStringView pron,
                                                     QStringView display, Exchange::Exported &out) mutable {
            writeLine(
                number, word, pron, display, lower, plain, out,
                [&](const QString &reason) {
                    out.notes.push_back({number, reason});
                    return true;
                },
                [&](int stray) {
                    out.notes.push_back(StressText::strayMarksLeftOut(number, stray));
                    return true;
                });
        };
    }, {}, {}, false, {}};
    // Plain rows that need a note other than a lost case rule are left to
    // the writer above.
    writer.makePlain = [] {
        return [lower = std::string(), plain = std::string()](qsizetype number, const StressText::PlainRow &row,
                                                            Exchange::Exported &out) mutable {
            return writeLine(
                number, row.word, row.pron, row.display, lower, plain, out, [](const QString &) { return false; },
                [](int) { return false; });
        };
    };
    return writer;
}

Exchange::Exported write(const EntryTable &rows)
{
    return StressText::writeRows(rows, writer());
}

} // namespace EspeakList

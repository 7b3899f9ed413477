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

/// Whether @p word is @p lower with its first letter in upper case.
bool capitalisedOf(QStringView word, QStringView lower)
{
    return !lower.isEmpty() && word.size() == lower.size() && word.at(0) == lower.at(0).toUpper()
        && word.sliced(1) == lower.sliced(1);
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

bool allUpper(QStringView word)
{
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c == c.toUpper(); });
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

StressText::Writer writer()
{
    return {[] {
        return [lower = QString(), plain = QString()](qsizetype number, QStringView word, QStringView pron,
                                                     QStringView display, Exchange::Exported &out) mutable {
            QByteArray &text = out.bytes;
            const auto skip = [&](const QString &reason) { out.notes.push_back({number, reason}); };
            if (word.isEmpty() || StressText::holdsAny(word, u"()$\t") || commentAt(word) >= 0
                || word.startsWith(u'?') || word.startsWith(u'_')) {
                skip(QStringLiteral("слово eSpeak NG прочтёт как свою разметку"));
                return;
            }
            lower.resize(word.size());
            std::transform(word.begin(), word.end(), lower.begin(), lowerCase);
            plain.truncate(0);
            const int stray = StressText::appendPlus(display, true, plain);
            // The letters, without the marks, must spell the word; and the
            // stressed syllables: each "+" comes right before its vowel.
            qsizetype at = 0;
            bool spelled = true;
            int vowel = 0;
            int syllable = 0;
            int stresses = 0;
            for (const QChar c : plain) {
                if (c == u'+') {
                    ++stresses;
                    syllable = vowel + 1;
                    continue;
                }
                if (StressText::isVowel(c))
                    ++vowel;
                if (at >= lower.size() || lowerCase(c) != lower.at(at)) {
                    spelled = false;
                    break;
                }
                ++at;
            }
            if (!spelled || at != lower.size()) {
                skip(QStringLiteral("произношение пишется иначе, чем слово: eSpeak NG тут нужны фонемы"));
                return;
            }
            if (stresses == 0) {
                skip(QStringLiteral("нет знака ударения: строке eSpeak NG нечего сказать"));
                return;
            }
            if (stresses > 1) {
                skip(QStringLiteral("несколько ударений: флаг eSpeak NG даёт только одно"));
                return;
            }
            if (syllable > maxSyllable) {
                skip(QStringLiteral("ударный слог %1: флаги eSpeak NG бывают от $1 до $7").arg(syllable));
                return;
            }
            if (stray > 0)
                out.notes.push_back(StressText::strayMarksLeftOut(number, stray));
            // Most lines are short: they are made on the stack.
            QVarLengthArray<char, 512> room(3 * lower.size() + 32);
            char *const begin = room.data();
            char *to = begin;
            const auto put = [&to](std::string_view s) { to = std::copy(s.begin(), s.end(), to); };
            const bool phrase = lower.contains(u' ');
            if (phrase)
                *to++ = '(';
            to = StressText::putUtf8(to, lower);
            if (phrase)
                *to++ = ')';
            put(" $");
            *to++ = char('0' + syllable);
            if (!StressText::ignoresCase(pron)) {
                if (word != lower && capitalisedOf(word, lower))
                    put(" $capital");
                else if (word != lower && allUpper(word))
                    put(" $allcaps");
                else
                    out.notes.push_back(StressText::caseRuleLost(number));
            }
            *to++ = '\n';
            text.append(begin, to - begin);
            ++out.written;
        };
    }, {}, {}, false};
}

Exchange::Exported write(const EntryTable &rows)
{
    return StressText::writeRows(rows, writer());
}

} // namespace EspeakList

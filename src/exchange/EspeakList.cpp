#include "EspeakList.h"

#include "StressText.h"

#include <QRegularExpression>

namespace EspeakList {
namespace {

/// eSpeak NG's flags name the stressed syllable from $1 to $7.
constexpr int maxSyllable = 7;

QString capitalised(const QString &lower)
{
    return lower.isEmpty() ? lower : lower.left(1).toUpper() + lower.mid(1);
}

/// @p letters with "<" after its @p syllable-th vowel (1-based), or nothing
/// when it has fewer vowels.
std::optional<QString> stressed(const QString &letters, int syllable)
{
    int vowel = 0;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        if (StressText::isVowel(letters.at(i)) && ++vowel == syllable)
            return letters.left(i + 1) + u'<' + letters.mid(i + 1);
    }
    return std::nullopt;
}

} // namespace

Exchange::Imported read(QByteArrayView bytes)
{
    Exchange::Imported out;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QString text = StressText::decode(bytes);
    const std::vector<QStringView> lines = StressText::lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const qsizetype number = qsizetype(n) + 1;
        QString line = lines[n].toString();
        if (const qsizetype comment = line.indexOf(QLatin1String("//")); comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const auto note = [&](const QString &reason) { out.notes.push_back({number, reason}); };
        if (line.startsWith(u'?')) {
            note(QStringLiteral("условная строка eSpeak NG («%1») не переносится").arg(line.section(space, 0, 0)));
            continue;
        }
        QString word;
        QString rest;
        if (line.startsWith(u'(')) {
            const qsizetype close = line.indexOf(u')');
            if (close < 0) {
                note(QStringLiteral("скобка фразы не закрыта"));
                continue;
            }
            word = line.mid(1, close - 1).simplified();
            rest = line.mid(close + 1);
        } else {
            word = line.section(space, 0, 0);
            rest = line.section(space, 1);
        }
        int syllable = 0;
        bool capital = false;
        bool allCaps = false;
        QString problem;
        for (const QString &token : rest.split(space, Qt::SkipEmptyParts)) {
            if (!token.startsWith(u'$')) {
                problem = QStringLiteral("строка задаёт фонемы «%1»: переносится только ударение ($1…$7)").arg(token);
                break;
            }
            const QString flag = token.mid(1);
            bool isNumber = false;
            const int value = flag.toInt(&isNumber);
            if (isNumber && value >= 1 && value <= maxSyllable && flag.size() == 1) {
                if (syllable != 0) {
                    problem = QStringLiteral("два флага ударного слога");
                    break;
                }
                syllable = value;
            } else if (flag == QLatin1String("capital")) {
                capital = true;
            } else if (flag == QLatin1String("allcaps")) {
                allCaps = true;
            } else {
                problem = QStringLiteral("флаг «%1» не переносится").arg(token);
                break;
            }
        }
        if (problem.isEmpty() && syllable == 0)
            problem = QStringLiteral("строка не задаёт ударного слога ($1…$7)");
        if (!problem.isEmpty()) {
            note(problem);
            continue;
        }
        const bool caseSensitive = capital || allCaps;
        if (allCaps)
            word = word.toUpper();
        else if (capital)
            word = capitalised(word);
        const auto display = stressed(word, syllable);
        if (!display) {
            note(QStringLiteral("в «%1» нет %2-го слога").arg(word).arg(syllable));
            continue;
        }
        StressText::add(out, number, word, *display, caseSensitive);
    }
    return out;
}

Exchange::Exported write(const std::vector<Entry> &rows)
{
    Exchange::Exported out;
    QString text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Entry &row = rows[i];
        const qsizetype number = qsizetype(i) + 1;
        const auto skip = [&](const QString &reason) { out.notes.push_back({number, reason}); };
        const QString lower = row.word.toLower();
        if (row.word.isEmpty() || row.word.contains(QLatin1String("//")) || row.word.contains(u'(')
            || row.word.contains(u')') || row.word.contains(u'$') || row.word.contains(u'\t')
            || row.word.startsWith(u'?') || row.word.startsWith(u'_')) {
            skip(QStringLiteral("слово eSpeak NG прочтёт как свою разметку"));
            continue;
        }
        const DisplayPron display = UnpackPron(row.pron);
        const StressText::Written plain = StressText::toPlus(display, true);
        QString letters = plain.text;
        letters.remove(u'+');
        if (letters.toLower() != lower) {
            skip(QStringLiteral("произношение пишется иначе, чем слово: eSpeak NG тут нужны фонемы"));
            continue;
        }
        // The stressed syllables: each "+" comes right before its vowel.
        std::vector<int> syllables;
        int vowel = 0;
        for (const QChar c : plain.text) {
            if (c == u'+')
                syllables.push_back(vowel + 1);
            else if (StressText::isVowel(c))
                ++vowel;
        }
        if (syllables.empty()) {
            skip(QStringLiteral("нет знака ударения: строке eSpeak NG нечего сказать"));
            continue;
        }
        if (syllables.size() > 1) {
            skip(QStringLiteral("несколько ударений: флаг eSpeak NG даёт только одно"));
            continue;
        }
        if (syllables.front() > maxSyllable) {
            skip(QStringLiteral("ударный слог %1: флаги eSpeak NG бывают от $1 до $7").arg(syllables.front()));
            continue;
        }
        if (plain.strayMarks > 0)
            out.notes.push_back(StressText::strayMarksLeftOut(number, plain.strayMarks));
        QString flags = QStringLiteral(" $%1").arg(syllables.front());
        if (!StressText::ignoresCase(row.pron)) {
            if (row.word != lower && row.word == capitalised(lower))
                flags += QStringLiteral(" $capital");
            else if (row.word != lower && row.word == row.word.toUpper())
                flags += QStringLiteral(" $allcaps");
            else
                out.notes.push_back(StressText::caseRuleLost(number));
        }
        text += (lower.contains(u' ') ? u'(' + lower + u')' : lower) + flags + u'\n';
        ++out.written;
    }
    out.bytes = text.toUtf8();
    return out;
}

} // namespace EspeakList

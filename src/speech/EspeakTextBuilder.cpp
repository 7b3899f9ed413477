#include "EspeakTextBuilder.h"

#include "SpeechMarkup.h"
#include "StressRebuilder.h"

namespace EspeakTextBuilder {
namespace {

bool isWordLetter(QChar c)
{
    return c.isLetter() || c.isMark();
}

void appendText(QString &out, QStringView text)
{
    for (const QChar c : text) {
        out.append(c);
        if (c == u'[')
            out.append(u' ');
    }
}

} // namespace

Built build(const MarkedText &text, const Phonemizer &phonemize)
{
    Built built;
    const QString &s = text.text;
    qsizetype pos = 0;
    while (pos < s.size()) {
        if (!isWordLetter(s.at(pos))) {
            appendText(built.input, QStringView(s).mid(pos, 1));
            ++pos;
            continue;
        }
        qsizetype end = pos;
        std::vector<int> marked;
        int vowel = 0;
        while (end < s.size() && isWordLetter(s.at(end))) {
            if (SpeechMarkup::isVowel(s.at(end))) {
                if (text.flags[end] & MarkedText::Stressed)
                    marked.push_back(vowel);
                ++vowel;
            }
            ++end;
        }
        const QStringView word = QStringView(s).mid(pos, end - pos);
        if (!marked.empty()) {
            const QString lower = word.toString().toLower();
            const auto result = StressRebuilder::rebuild(lower, marked, phonemize(lower));
            if (result.outcome == StressRebuilder::Outcome::Rebuilt) {
                // Spaces keep the brackets apart from any "[" or "]" of the text around.
                built.input += QStringLiteral(" [[") + result.phonemes + QStringLiteral("]] ");
                ++built.rebuiltWords;
                pos = end;
                continue;
            }
            if (result.outcome == StressRebuilder::Outcome::AlignmentFailed)
                ++built.fallbackWords;
        }
        appendText(built.input, word);
        pos = end;
    }
    return built;
}

} // namespace EspeakTextBuilder

/*
 * Resolves the markup in one pass that copies characters, drops marks and notes a flag for each
 * character kept. "за<мок" becomes "замок" with the first "а" flagged as stressed, and its source
 * positions are 0, 1, 3, 4, 5.
 */
#include "SpeechMarkup.h"

#include "SourceMap.h"

namespace SpeechMarkup {
namespace {

MarkedText parseImpl(const QString &text, bool literalOnly, SourceMap *source)
{
    MarkedText out;
    bool inBrackets = literalOnly;
    // A mark counts only right after the vowel: "а><" marks nothing.
    bool afterVowel = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'<') {
            if (afterVowel) {
                // afterVowel is set only once a character has been appended, so flags has a last
                // element here.
                out.flags.back() |= MarkedText::Stressed;
            } else if (!inBrackets) {
                inBrackets = true;
            }
            // Cleared so that one vowel takes one mark: in "а<<б>" the second "<" opens a bracket.
            afterVowel = false;
            continue;
        }
        afterVowel = false;
        if (c == u'>' && inBrackets) {
            // With literalOnly the text stays literal after a ">", which is still dropped.
            inBrackets = literalOnly;
            continue;
        }
        out.append(c, inBrackets ? MarkedText::Literal : 0);
        if (source)
            source->push(i);
        afterVowel = isVowel(c);
    }
    return out;
}

} // namespace

bool isVowel(QChar c)
{
    static const QString vowels = QStringLiteral("аеёиоуыэюяАЕЁИОУЫЭЮЯaeiouyAEIOUY");
    return vowels.contains(c);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

MarkedText parse(const QString &text, SourceMap *source)
{
    return parseImpl(text, false, source);
}

MarkedText parseLiteral(const QString &text)
{
    return parseImpl(text, true, nullptr);
}

} // namespace SpeechMarkup

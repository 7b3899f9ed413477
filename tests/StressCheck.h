#pragma once

#include "MarkedText.h"
#include "SpeechMarkup.h"
#include "StressRebuilder.h"

#include <QList>
#include <QString>

#include <utility>

/// Stresses asked for and stresses heard, compared by the tests and the
/// benchmark alike.
namespace StressCheck {

/// The primary stresses the marks of @p marked ask for (the last mark of each
/// marked word, a hyphenated one as one word, counted among all the vowels)
/// and the number of vowels.
inline std::pair<QList<int>, int> asked(const MarkedText &marked)
{
    QList<int> primaries;
    int vowel = 0;
    int lastMark = -1;
    for (qsizetype i = 0; i <= marked.size(); ++i) {
        const bool hyphenInWord = i > 0 && i + 1 < marked.size() && marked.text.at(i) == u'-'
                                  && marked.text.at(i - 1).isLetter() && marked.text.at(i + 1).isLetter();
        if (hyphenInWord)
            continue;
        if (i == marked.size() || !marked.text.at(i).isLetter()) {
            if (lastMark >= 0)
                primaries.append(lastMark);
            lastMark = -1;
        } else if (SpeechMarkup::isVowel(marked.text.at(i))) {
            if (marked.flags[std::size_t(i)] & MarkedText::Stressed)
                lastMark = vowel;
            ++vowel;
        }
    }
    return {primaries, vowel};
}

/// The vowels of eSpeak NG's @p phonemes carrying the primary stress, and
/// the number of vowels.
inline std::pair<QList<int>, int> heard(const QString &phonemes)
{
    QList<int> primaries;
    int vowel = 0;
    for (const QString &name : StressRebuilder::splitPhonemes(phonemes)) {
        if (!StressRebuilder::isVowelPhoneme(name))
            continue;
        if (name.startsWith(u'\''))
            primaries.append(vowel);
        ++vowel;
    }
    return {primaries, vowel};
}

} // namespace StressCheck

#pragma once

#include "MarkedText.h"

#include <QString>

#include <functional>

/// Turns marked text into the input eSpeak NG is given, with phoneme input
/// enabled: words carrying a stress mark become "[[…]]" phoneme input built
/// from eSpeak NG's own phonemes; everything else stays text, with every "["
/// split from the next character so that no "[[" of the user's can open
/// phoneme input. SSML is never enabled, so "<" is never markup to eSpeak NG.
namespace EspeakTextBuilder {

/// Gives eSpeak NG's phonemes for one lower-case word (StressRebuilder::separator
/// between names).
using Phonemizer = std::function<QString(const QString &word)>;

struct Built
{
    QString input;
    /// Words spoken as rebuilt phoneme input.
    int rebuiltWords = 0;
    /// Stressed words read as plain text because the phonemes did not align.
    int fallbackWords = 0;
};

/// The eSpeak NG input for @p text.
Built build(const MarkedText &text, const Phonemizer &phonemize);

} // namespace EspeakTextBuilder

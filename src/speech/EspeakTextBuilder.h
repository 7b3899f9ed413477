#pragma once

#include "MarkedText.h"
#include "SourceMap.h"

#include <QString>

#include <functional>
#include <vector>

/// Turns marked text into the input eSpeak NG is given, with phoneme input
/// enabled: each phonetic word carrying a stress mark (see StressRebuilder)
/// becomes "[[…]]" phoneme input built from eSpeak NG's own phonemes;
/// everything else stays text, with every "["
/// split from the next character so that no "[[" of the user's can open
/// phoneme input, and every character isSpokenAsSpace() made a space. SSML
/// is never enabled, so "<" is never markup to eSpeak NG.
namespace EspeakTextBuilder {

/// Gives eSpeak NG's phonemes for lower-case words read together, as eSpeak
/// NG reads them in a phrase (StressRebuilder::separator between names,
/// spaces between words).
using Phonemizer = std::function<QString(const QString &word)>;

struct Built
{
    QString input;
    /// Marked phonetic words spoken as rebuilt phoneme input.
    int rebuiltWords = 0;
    /// Marked phonetic words read as plain text because the phonemes did not align.
    int fallbackWords = 0;
};

/// True for the code points that never reach eSpeak NG: U+0000 to U+001F,
/// U+007F, surrogates (a lone one), code points Unicode has not assigned, and
/// everything of scripts other than Latin, Greek and Cyrillic.
bool isSpokenAsSpace(char32_t c);

/// The eSpeak NG input for @p text; @p source, when given, gets where each
/// unit of the input stands in @p text (phoneme input spread over its words).
Built build(const MarkedText &text, const Phonemizer &phonemize, SourceMap *source = nullptr);

/// @p text cut into its sentences, to be built and spoken one after another
/// so that the first is heard while the next is prepared. A sentence ends
/// after ".", "!", "?" or "…" and the white space after them, where a capital
/// letter or a digit follows: where eSpeak NG ends one too, so the speech
/// sounds as it would in one piece. No phonetic word spans such an end.
std::vector<MarkedText> sentences(const MarkedText &text);

} // namespace EspeakTextBuilder

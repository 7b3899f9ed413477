#pragma once

#include <QString>
#include <QStringList>

#include <vector>

/// Moves the stress of a Russian word to the vowel the user marked.
///
/// eSpeak NG 1.51 ignores stress marks in text, so a stressed word is spoken
/// as phoneme input instead: the phonemes eSpeak NG gives for the word, with
/// its vowel phonemes paired one to one with the word's vowel letters, the
/// primary stress put on the marked vowel and the vowels whose place relative
/// to the stress changed reduced again as Russian reduces them.
namespace StressRebuilder {

enum class Outcome {
    /// phonemes holds the word's phoneme input (without "[[" and "]]").
    Rebuilt,
    /// The only mark is where eSpeak NG puts the stress anyway: read the word as text.
    AlreadyStressed,
    /// The phonemes could not be paired with the letters: read the word as text.
    AlignmentFailed,
};

struct Result
{
    Outcome outcome = Outcome::AlignmentFailed;
    QString phonemes;
};

/// The separator between phoneme names that espeak_TextToPhonemes is asked for.
inline constexpr char16_t separator = u'|';

/// True when the eSpeak NG phoneme name @p name (stress marks removed) is a
/// syllable's vowel.
bool isVowelPhoneme(QStringView name);

/// Splits eSpeak NG output into phoneme names; each keeps its stress mark.
QStringList splitPhonemes(const QString &phonemes);

/// The index among the vowel phonemes of @p names of the one carrying the
/// primary stress, or -1.
int primaryStressIndex(const QStringList &names);

/// Rebuilds @p word (lower case, Cyrillic letters only) for the stress marks
/// at @p marked (indexes among its vowel letters, ascending; the last is the
/// primary stress, as in Russian compounds, the others secondary) from
/// @p phonemes, eSpeak NG's own phonemes for the word with names separated by
/// StressRebuilder::separator.
Result rebuild(const QString &word, const std::vector<int> &marked, const QString &phonemes);

} // namespace StressRebuilder

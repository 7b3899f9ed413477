#pragma once

#include <QString>
#include <QStringList>

#include <vector>

/// Puts the stress of a Russian phonetic word where the user marked it.
///
/// eSpeak NG 1.51 ignores stress marks in text, so marked text is spoken as
/// phoneme input instead: the phonemes eSpeak NG gives for the words, read
/// together, with their vowel phonemes paired one to one with the vowel
/// letters, the stresses set as the marks say and every vowel whose distance
/// from the stress changed reduced again as eSpeak NG's Russian reduces it
/// (stressed, first pretonic, further pretonic, post-tonic).
///
/// The marks decide the phonetic word, the stretch of text spoken with one
/// stress:
/// - A hyphenated word with a marked part is one phonetic word. Its marked
///   parts carry their stress; an unmarked part of two or more syllables keeps
///   its own stress only as a secondary one, a one-syllable part has none:
///   по-ру́сски, из-за́, во-пе́рвых, Нью-Йо́рк, Рио-де-Жане́йро (рѝо).
/// - A marked one-syllable preposition or particle (на, за, по, не, без…)
///   takes the word after it into its phonetic word, and that word loses its
///   primary stress: на́ гору, за́ ногу, по́ лесу, не́ было, бе́з вести.
/// - An unmarked one-syllable preposition or particle right before a marked
///   word leans on it, unstressed: до свида́ния, бо́к о бо́к (о бо́к).
/// - Every other unmarked word keeps its own stress: се́мь раз отме́рь.
/// In a marked word the last mark is the primary stress and the others are
/// secondary, as in Russian compounds (са̀молёт).
///
/// A phonetic word whose stresses eSpeak NG already reads as marked, with no
/// other primary stress in it, is left to eSpeak NG as text.
namespace StressRebuilder {

enum class Outcome {
    /// phonemes holds the phonetic word's phoneme input (without "[[" and "]]").
    Rebuilt,
    /// eSpeak NG stresses the words as marked anyway: read them as text.
    AlreadyStressed,
    /// The phonemes could not be paired with the letters: read the words as text.
    AlignmentFailed,
};

struct Result
{
    Outcome outcome = Outcome::AlignmentFailed;
    QString phonemes;
};

/// One word of a phonetic word.
struct Word
{
    /// Lower case, Russian letters only.
    QString letters;
    /// The marked vowels: indexes among the word's vowel letters, ascending.
    std::vector<int> marked;
    /// An unmarked word that keeps eSpeak NG's stress as a secondary one.
    bool keepsSecondary = false;
};

/// The separator between phoneme names that espeak_TextToPhonemes is asked for.
inline constexpr char16_t separator = u'|';

/// True when the eSpeak NG phoneme name @p name (stress marks removed) is a
/// syllable's vowel.
bool isVowelPhoneme(QStringView name);

/// Splits eSpeak NG output into phoneme names (at separators and at the
/// spaces between words); each keeps its stress mark.
QStringList splitPhonemes(const QString &phonemes);

/// The index among the vowel phonemes of @p names of the one carrying the
/// primary stress, or -1.
int primaryStressIndex(const QStringList &names);

/// True for the one-syllable prepositions and particles that lean on the
/// word after them (@p word in lower case).
bool isProclitic(QStringView word);

/// Rebuilds the phonetic word made of @p words from @p phonemes, eSpeak NG's
/// own phonemes for the words read together (names separated by
/// StressRebuilder::separator, words by spaces). The result is one word of
/// phoneme input, with no pause between the words.
Result rebuild(const std::vector<Word> &words, const QString &phonemes);

} // namespace StressRebuilder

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
/// primary stress. Only where a mark is involved; unmarked text stays exactly
/// eSpeak NG's reading.
///
/// | words | when | in the phonetic word | examples |
/// |---|---|---|---|
/// | a hyphenated word with a marked part | always | one phonetic word: the marked parts carry the marks; an unmarked part of two or more syllables keeps its own stress as a secondary one, a one-syllable part and the particles below have none | по-ру́сски, из-за́, Нью-Йо́рк, Рио-де-Жане́йро (рѝо) |
/// | hyphen particles: -то, -ка, -нибудь, -либо, кое- | an unmarked part of a marked hyphenated word | unstressed | я́-то, что́-нибудь, кое-кто́ |
/// | proclitics of one syllable: без, в, во, для, до, за, из, к, ко, меж, на, над, не, ни, о, об, от, по, под, пред, при, про, с, со, сквозь, у | marked | takes the word after it, which loses its primary stress; a proclitic so taken takes the next in turn | на́ гору, за́ ногу, бе́з вести, не́ было, не́ с кем |
/// | the same | unmarked, right before a marked word | leans on it, unstressed | до свида́ния, бо́к о бо́к (о бо́к), к замку́ |
/// | proclitics of two syllables: безо, изо, надо, обо, ото, передо, перед, подо, предо | marked | takes the word after it | и́зо дня в де́нь |
/// | the same | unmarked | read as eSpeak NG reads them (на́до is a word too) | надо сде́лать |
/// | enclitics: бы, б, ли, ль, же, ж | unmarked, right after a marked phonetic word | lean on it, unstressed | пошла́ бы, мо́жно ли, где́ же, не́ было бы |
/// | every other unmarked word | always | keeps its own stress | се́мь раз отме́рь |
///
/// A proclitic reaches its word across opening quotes and brackets
/// (на́ «гору»); an enclitic follows its word after spaces only. A
/// proclitic or enclitic without a vowel (в, к, с, б, ль, ж) is read joined
/// to its word, as it sounds: eSpeak NG names a lone к or с as a letter.
/// In a phonetic word the last mark is the primary stress and the others are
/// secondary, as in Russian compounds (са̀молёт, сѐверо-за́пад).
///
/// A phonetic word is at most maxLetters letters long: eSpeak NG 1.51 gives
/// no sound for a phoneme word of more than about 235 phonemes and crashes on
/// one of 120 stressed syllables. Past the bound, leaning words that do not
/// fit are read as text, a marked proclitic takes no more words, and a
/// hyphenated word too long as a whole has each marked part stressed alone;
/// a single word longer than the bound is read as text.
///
/// A phonetic word whose stresses eSpeak NG already reads as marked, with no
/// other primary stress in it, is left to eSpeak NG as text.
namespace StressRebuilder {

enum class Outcome {
    /// phonemes holds the phonetic word's phoneme input (without "[[" and "]]").
    Rebuilt,
    /// eSpeak NG stresses the words as marked anyway: read them as text.
    AlreadyStressed,
    /// The phonemes could not be paired with the letters, or are too many for
    /// eSpeak NG: read the words as text.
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

/// How a word (in lower case) joins the words around it in a phonetic word.
enum class Clitic {
    None,
    /// Leans on a marked word after it; takes the word after it when marked.
    Proclitic,
    /// Takes the word after it when marked; otherwise a word of its own.
    MarkedProclitic,
    /// Leans on a marked phonetic word before it.
    Enclitic,
    /// Unstressed as an unmarked part of a marked hyphenated word.
    HyphenParticle,
};

/// True when @p letters is a word of lower-case Russian letters, the only
/// words rebuilt.
bool isRussianWord(QStringView letters);

/// What @p word (lower case) is in the table above.
Clitic cliticOf(QStringView word);

/// The longest phonetic word in letters; see above.
inline constexpr int maxLetters = 48;
/// The most phoneme names and stress marks a rebuilt word may have: well
/// under the about 235 at which eSpeak NG 1.51 falls silent.
inline constexpr int maxPhonemes = 150;

/// Rebuilds the phonetic word made of @p words from @p phonemes, eSpeak NG's
/// own phonemes for the words read together (names separated by
/// StressRebuilder::separator, words by spaces). The result is one word of
/// phoneme input, with no pause between the words, and at most maxPhonemes
/// names and stress marks; a longer one is not rebuilt (AlignmentFailed).
/// With @p evenIfStressed it is rebuilt even where eSpeak NG stresses the
/// words as marked: their text alone would not be read as @p phonemes.
Result rebuild(const std::vector<Word> &words, const QString &phonemes, bool evenIfStressed = false);

} // namespace StressRebuilder

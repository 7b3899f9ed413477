/*
 * Rewrites the phonemes of a group of words so that the stress falls on the vowels the caller
 * marked. rebuild() lists the vowel letters of all the words as one sequence, turns the marks into
 * a wanted stress for each, and pairs them by position with the vowel names split from the given
 * phonemes. Each vowel's place relative to the stress is worked out for the old pattern and the
 * new one; a vowel whose place changed gets a new name from its letter, and the others keep
 * theirs. Input that cannot be paired gives a default Result.
 */
#include "StressRebuilder.h"

#include "SpeechMarkup.h"

#include <algorithm>

namespace StressRebuilder {
namespace {

bool isRussianLetter(QChar c)
{
    // Lower case only, and ё is tested apart because it lies outside the а to я range.
    return (c >= u'а' && c <= u'я') || c == u'ё';
}

bool isStressChar(QChar c)
{
    return c == u'\'' || c == u',' || c == u'%' || c == u'=';
}

QStringView withoutStress(QStringView name)
{
    // A name may carry several marks in a row, so they are stripped until another character leads.
    while (!name.isEmpty() && isStressChar(name.front()))
        name = name.mid(1);
    return name;
}

enum class Place { FurtherPretonic, FirstPretonic, Stressed, PostTonic };

enum class Stress { None, Secondary, Primary };

// Where each vowel stands relative to the next stressed vowel after it.
std::vector<Place> placesOf(const std::vector<Stress> &stress)
{
    std::vector<Place> places(stress.size(), Place::PostTonic);
    bool stressAhead = false;
    // Walks backwards so that the stress ahead is known at each vowel. None, None, Primary, None
    // gives FurtherPretonic, FirstPretonic, Stressed, PostTonic. A secondary stress counts like a
    // primary one, and with no stress at all every vowel stays PostTonic.
    for (std::size_t i = stress.size(); i-- > 0;) {
        if (stress[i] != Stress::None) {
            places[i] = Place::Stressed;
            stressAhead = true;
        } else if (stressAhead) {
            // i + 1 is in range: stressAhead is set only by an element further on.
            places[i] = stress[i + 1] != Stress::None ? Place::FirstPretonic : Place::FurtherPretonic;
        }
    }
    return places;
}

struct LetterContext
{
    QChar letter;
    /// Word start, after a vowel or after ъ/ь: я, е, ё, ю begin with [j].
    bool iotated = false;
    /// After ж, ш, ц, which stay hard.
    bool afterHard = false;
    /// The first letter of its word.
    bool initial = false;
    /// The last letter of its word.
    bool final = false;
};

// The vowel phoneme for a letter, in eSpeak NG's Russian names, by where the
// letter stands relative to the stress.
QString vowelFor(const LetterContext &c, Place place)
{
    const char16_t l = c.letter.unicode();
    // The names returned carry no stress mark; rebuild() puts it in front afterwards.
    if (place == Place::Stressed) {
        switch (l) {
        case u'а': return QStringLiteral("A");
        case u'о': return QStringLiteral("o");
        case u'у': return QStringLiteral("u");
        case u'ы': return QStringLiteral("y");
        case u'э': return QStringLiteral("E");
        case u'и': return c.afterHard ? QStringLiteral("y") : QStringLiteral("i");
        case u'е': return c.afterHard && !c.iotated ? QStringLiteral("E") : QStringLiteral("e");
        case u'ё': return c.afterHard ? QStringLiteral("o") : QStringLiteral("8");
        case u'ю': return c.iotated ? QStringLiteral("ju") : QStringLiteral("u\"");
        case u'я': return c.iotated ? QStringLiteral("ja") : QStringLiteral("A");
        }
        return {};
    }
    // Only а and я sound apart right before the stress: [a] there, [V] further
    // off (except а starting a word) and after the stress.
    const bool open = place == Place::FirstPretonic || (place == Place::FurtherPretonic && c.initial);
    // The unstressed vowels merge here: о always gives "V", and ё shares the names of е.
    switch (l) {
    case u'а':
        if (place == Place::PostTonic)
            return c.final ? QStringLiteral("a#") : QStringLiteral("V");
        return open ? QStringLiteral("a") : QStringLiteral("V");
    case u'о': return QStringLiteral("V");
    case u'у': return QStringLiteral("u");
    case u'ы': return QStringLiteral("y");
    case u'э': return QStringLiteral("E#");
    case u'и':
        return c.afterHard ? QStringLiteral("y") : place == Place::PostTonic ? QStringLiteral("I") : QStringLiteral("i");
    case u'е':
    case u'ё': return c.iotated ? QStringLiteral("I") : c.afterHard ? QStringLiteral("y") : QStringLiteral("i");
    case u'ю': return c.iotated ? QStringLiteral("ju") : QStringLiteral("u");
    case u'я': return c.iotated ? QStringLiteral("ja") : place == Place::FirstPretonic ? QStringLiteral("a") : QStringLiteral("V");
    }
    return {};
}

bool safeForPhonemeInput(const QString &phonemes)
{
    // Only eSpeak NG's own ASCII phoneme names, and nothing that could end
    // the phoneme input or start markup.
    return std::all_of(phonemes.begin(), phonemes.end(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7f && c != u'[' && c != u']' && c != u'<' && c != u'>';
    });
}

} // namespace

bool isVowelPhoneme(QStringView name)
{
    name = withoutStress(name);
    // These begin with characters from the vowel list below but must not be counted as vowels, or
    // the pairing with the letters would slip.
    if (name.isEmpty() || name.startsWith(u"@-") || name == u"I^")
        return false;
    static const QString starts = QStringLiteral("aAeEiIoOuUyYV@0368&");
    // "ja" and "ju" are [j] and the vowel in one phoneme.
    if (name.size() >= 2 && name.front() == u'j')
        return starts.contains(name.at(1));
    return starts.contains(name.front());
}

QStringList splitPhonemes(const QString &phonemes)
{
    // Spaces and separators both divide names, and runs of them leave no empty names behind.
    return QString(phonemes).replace(u' ', QChar(separator)).split(QChar(separator), Qt::SkipEmptyParts);
}

int primaryStressIndex(const QStringList &names)
{
    // Counts vowels, not names: for z, V, m, 'o, k the result is 1. Without a name that starts
    // with the primary mark it is -1.
    int vowel = 0;
    for (const QString &name : names) {
        if (!isVowelPhoneme(name))
            continue;
        if (name.startsWith(u'\''))
            return vowel;
        ++vowel;
    }
    return -1;
}

bool isRussianWord(QStringView letters)
{
    // An empty word is refused, and so is a capital letter, so the caller has to lower the case
    // first.
    return !letters.isEmpty() && std::all_of(letters.begin(), letters.end(), isRussianLetter);
}

Clitic cliticOf(QStringView word)
{
    struct Row
    {
        const char16_t *word;
        Clitic clitic;
    };
    static const Row rows[] = {
        {u"без", Clitic::Proclitic}, {u"в", Clitic::Proclitic}, {u"во", Clitic::Proclitic},
        {u"для", Clitic::Proclitic}, {u"до", Clitic::Proclitic}, {u"за", Clitic::Proclitic},
        {u"из", Clitic::Proclitic}, {u"к", Clitic::Proclitic}, {u"ко", Clitic::Proclitic},
        {u"меж", Clitic::Proclitic}, {u"на", Clitic::Proclitic}, {u"над", Clitic::Proclitic},
        {u"не", Clitic::Proclitic}, {u"ни", Clitic::Proclitic}, {u"о", Clitic::Proclitic},
        {u"об", Clitic::Proclitic}, {u"от", Clitic::Proclitic}, {u"по", Clitic::Proclitic},
        {u"под", Clitic::Proclitic}, {u"пред", Clitic::Proclitic}, {u"при", Clitic::Proclitic},
        {u"про", Clitic::Proclitic}, {u"с", Clitic::Proclitic}, {u"со", Clitic::Proclitic},
        {u"сквозь", Clitic::Proclitic}, {u"у", Clitic::Proclitic},
        {u"безо", Clitic::MarkedProclitic}, {u"изо", Clitic::MarkedProclitic}, {u"надо", Clitic::MarkedProclitic},
        {u"обо", Clitic::MarkedProclitic}, {u"ото", Clitic::MarkedProclitic}, {u"передо", Clitic::MarkedProclitic},
        {u"перед", Clitic::MarkedProclitic}, {u"подо", Clitic::MarkedProclitic}, {u"предо", Clitic::MarkedProclitic},
        {u"бы", Clitic::Enclitic}, {u"б", Clitic::Enclitic}, {u"ли", Clitic::Enclitic},
        {u"ль", Clitic::Enclitic}, {u"же", Clitic::Enclitic}, {u"ж", Clitic::Enclitic},
        {u"то", Clitic::HyphenParticle}, {u"ка", Clitic::HyphenParticle}, {u"нибудь", Clitic::HyphenParticle},
        {u"либо", Clitic::HyphenParticle}, {u"кое", Clitic::HyphenParticle},
    };
    // The whole word has to match, in lower case as the table is written.
    for (const Row &row : rows) {
        if (word == QStringView(row.word))
            return row.clitic;
    }
    return Clitic::None;
}

Result rebuild(const std::vector<Word> &words, const QString &phonemes, bool evenIfStressed)
{
    if (words.empty())
        return {};
    std::vector<LetterContext> letters;
    std::vector<Stress> wanted;
    // Index in letters of each word's first vowel; it turns a vowel number within a word into one
    // within the whole group.
    std::vector<int> firstVowel;
    int marks = 0;
    for (const Word &w : words) {
        if (!isRussianWord(w.letters))
            return {};
        firstVowel.push_back(int(letters.size()));
        for (qsizetype i = 0; i < w.letters.size(); ++i) {
            const QChar c = w.letters.at(i);
            if (!SpeechMarkup::isVowel(c))
                continue;
            // A word's first letter gets a null character as its neighbour, which matches none of
            // the tests below.
            const QChar prev = i > 0 ? w.letters.at(i - 1) : QChar();
            letters.push_back({c, i == 0 || SpeechMarkup::isVowel(prev) || prev == u'ъ' || prev == u'ь',
                               prev == u'ж' || prev == u'ш' || prev == u'ц', i == 0, i == w.letters.size() - 1});
            wanted.push_back(Stress::None);
        }
        const int vowels = int(letters.size()) - firstVowel.back();
        // Marks number the vowels of their own word from 0, so "замок" takes 0 or 1. Only the
        // first and last are checked, which relies on the list being in ascending order.
        if (!w.marked.empty() && (w.marked.front() < 0 || w.marked.back() >= vowels))
            return {};
        // All marks start as secondary, since the primary one is known only when the last word has
        // been read.
        for (const int m : w.marked)
            wanted[std::size_t(firstVowel.back() + m)] = Stress::Secondary;
        marks += int(w.marked.size());
    }
    // The last mark of the phonetic word is its primary stress.
    for (std::size_t v = wanted.size(); v-- > 0;) {
        if (wanted[v] == Stress::Secondary) {
            wanted[v] = Stress::Primary;
            break;
        }
    }
    // With several marks the comparison of primaries below is not enough to tell that nothing
    // needs changing, so it is skipped.
    const bool secondaryMarked = marks > 1;

    const QString trimmed = phonemes.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u'(') || trimmed.contains(u'\n'))
        return {};
    const QStringList names = splitPhonemes(trimmed);
    std::vector<Stress> had;
    for (const QString &n : names) {
        if (isVowelPhoneme(n))
            had.push_back(n.startsWith(u'\'') ? Stress::Primary : n.startsWith(u',') ? Stress::Secondary : Stress::None);
    }
    // Letters and phonemes are matched by position alone; with unequal counts there is no telling
    // which vowel belongs to which letter.
    if (had.size() != letters.size())
        return {};

    // An unmarked word that keeps its stress keeps it as a secondary one.
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (!words[w].marked.empty() || !words[w].keepsSecondary)
            continue;
        // The word's vowels end where the next word's begin, or at the end of the list for the
        // last word.
        const std::size_t end = w + 1 < words.size() ? std::size_t(firstVowel[w + 1]) : letters.size();
        for (std::size_t v = std::size_t(firstVowel[w]); v < end; ++v) {
            if (had[v] != Stress::None)
                wanted[v] = Stress::Secondary;
        }
    }

    const auto primaries = [](const std::vector<Stress> &stress) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < stress.size(); ++i) {
            if (stress[i] == Stress::Primary)
                out.push_back(i);
        }
        return out;
    };
    // Positions are compared, not names. Two patterns without a primary stress also count as
    // equal, and a kept secondary stress alone does not cause a rebuild.
    if (!evenIfStressed && !secondaryMarked && primaries(had) == primaries(wanted))
        return {Outcome::AlreadyStressed, {}};

    // For "замок" with its stress moved from the first vowel to the second, Stressed and PostTonic
    // become FirstPretonic and Stressed, so z, 'A, m, V, k turns into z, a, m, 'o, k.
    const std::vector<Place> was = placesOf(had);
    const std::vector<Place> now = placesOf(wanted);
    QStringList out;
    std::size_t vowel = 0;
    for (const QString &name : names) {
        if (!isVowelPhoneme(name)) {
            // Consonants and other names pass through unchanged and do not advance the vowel
            // index.
            out.append(name);
            continue;
        }
        // A copy, because the check below may clear iotated for this vowel.
        LetterContext context = letters[vowel];
        // eSpeak NG sometimes spells the [j] of я and ю apart: keep it single.
        if (context.iotated && (context.letter == u'я' || context.letter == u'ю') && !out.isEmpty()
            && out.back() == u"j")
            context.iotated = false;
        // eSpeak NG's own vowel where the place is the same: it knows the
        // words that do not reduce as the rule says.
        QString phoneme = was[vowel] == now[vowel] ? withoutStress(name).toString() : vowelFor(context, now[vowel]);
        // Neither source of the name leaves a mark on it, so the vowel ends up with one at most.
        if (wanted[vowel] == Stress::Primary)
            phoneme.prepend(u'\'');
        else if (wanted[vowel] == Stress::Secondary)
            phoneme.prepend(u',');
        out.append(phoneme);
        ++vowel;
    }
    const QString result = out.join(QChar(separator));
    // Each leading stress mark counts as a phoneme of its own towards the limit: five names with
    // one mark make six.
    const auto stressMarks = std::count_if(out.begin(), out.end(), [](const QString &n) { return !n.isEmpty() && isStressChar(n.front()); });
    if (!safeForPhonemeInput(result) || out.size() + stressMarks > maxPhonemes)
        return {};
    return {Outcome::Rebuilt, result};
}

} // namespace StressRebuilder

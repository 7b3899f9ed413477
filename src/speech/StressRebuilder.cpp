#include "StressRebuilder.h"

#include "SpeechMarkup.h"

#include <algorithm>

namespace StressRebuilder {
namespace {

bool isRussianLetter(QChar c)
{
    return (c >= u'а' && c <= u'я') || c == u'ё';
}

bool isStressChar(QChar c)
{
    return c == u'\'' || c == u',' || c == u'%' || c == u'=';
}

QStringView withoutStress(QStringView name)
{
    while (!name.isEmpty() && isStressChar(name.front()))
        name = name.mid(1);
    return name;
}

enum class Place { Before, Stressed, After };

Place placeOf(int vowel, int stressed)
{
    if (stressed < 0)
        return Place::Before; // an unstressed word: its vowels are all reduced
    return vowel < stressed ? Place::Before : vowel == stressed ? Place::Stressed : Place::After;
}

struct LetterContext
{
    QChar letter;
    /// Word start, after a vowel or after ъ/ь: я, е, ё, ю begin with [j].
    bool iotated = false;
    /// After ж, ш, ц, which stay hard.
    bool afterHard = false;
    /// The last letter of the word.
    bool final = false;
};

// The vowel phoneme for a letter, in eSpeak NG's Russian names, by where the
// letter stands relative to the stress.
QString vowelFor(const LetterContext &c, Place place)
{
    const char16_t l = c.letter.unicode();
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
    const bool before = place == Place::Before;
    switch (l) {
    case u'а': return before ? QStringLiteral("a") : c.final ? QStringLiteral("a#") : QStringLiteral("V");
    case u'о': return QStringLiteral("V");
    case u'у': return QStringLiteral("u");
    case u'ы': return QStringLiteral("y");
    case u'э': return QStringLiteral("E#");
    case u'и': return c.afterHard ? QStringLiteral("y") : before ? QStringLiteral("i") : QStringLiteral("I");
    case u'е':
    case u'ё': return c.iotated ? QStringLiteral("I") : c.afterHard ? QStringLiteral("y") : QStringLiteral("i");
    case u'ю': return c.iotated ? QStringLiteral("ju") : QStringLiteral("u");
    case u'я': return c.iotated ? QStringLiteral("ja") : before ? QStringLiteral("I") : QStringLiteral("V");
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
    return phonemes.split(QChar(separator), Qt::SkipEmptyParts);
}

int primaryStressIndex(const QStringList &names)
{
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

Result rebuild(const QString &word, const std::vector<int> &marked, const QString &phonemes)
{
    if (marked.empty() || word.isEmpty() || !std::all_of(word.begin(), word.end(), isRussianLetter))
        return {};
    const QString trimmed = phonemes.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u' ') || trimmed.contains(u'(') || trimmed.contains(u'\n'))
        return {};
    const QStringList names = splitPhonemes(trimmed);

    std::vector<LetterContext> letters;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (!SpeechMarkup::isVowel(c))
            continue;
        const QChar prev = i > 0 ? word.at(i - 1) : QChar();
        letters.push_back({c, i == 0 || SpeechMarkup::isVowel(prev) || prev == u'ъ' || prev == u'ь',
                           prev == u'ж' || prev == u'ш' || prev == u'ц', i == word.size() - 1});
    }
    const int vowelPhonemes = int(std::count_if(names.begin(), names.end(), [](const QString &n) {
        return isVowelPhoneme(n);
    }));
    if (vowelPhonemes != int(letters.size()) || marked.back() >= int(letters.size()) || marked.front() < 0)
        return {};

    const int primary = marked.back();
    const int original = primaryStressIndex(names);
    if (marked.size() == 1 && primary == original)
        return {Outcome::AlreadyStressed, {}};

    QStringList out;
    int vowel = 0;
    for (const QString &name : names) {
        if (!isVowelPhoneme(name)) {
            out.append(name);
            continue;
        }
        LetterContext context = letters[vowel];
        // eSpeak NG sometimes spells the [j] of я and ю apart: keep it single.
        if (context.iotated && (context.letter == u'я' || context.letter == u'ю') && !out.isEmpty()
            && out.back() == u"j")
            context.iotated = false;
        const bool secondary = vowel != primary && std::find(marked.begin(), marked.end(), vowel) != marked.end();
        const Place was = placeOf(vowel, original);
        const Place now = vowel == primary || secondary ? Place::Stressed : placeOf(vowel, primary);
        QString phoneme;
        if (was == now)
            phoneme = withoutStress(name).toString();
        else
            phoneme = vowelFor(context, now);
        if (vowel == primary)
            phoneme.prepend(u'\'');
        else if (secondary || (name.startsWith(u',') && was == now))
            phoneme.prepend(u',');
        out.append(phoneme);
        ++vowel;
    }
    const QString result = out.join(QChar(separator));
    if (!safeForPhonemeInput(result))
        return {};
    return {Outcome::Rebuilt, result};
}

} // namespace StressRebuilder

#include "EspeakTextBuilder.h"

#include "SpeechMarkup.h"
#include "StressRebuilder.h"

#include <algorithm>

namespace EspeakTextBuilder {
namespace {

bool isWordLetter(QChar c)
{
    return c.isLetter() || c.isMark();
}

// The units [from, to) of @p s.
void appendText(QString &out, const QString &s, qsizetype from, qsizetype to, SourceMap *source)
{
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < to && s.at(i + 1).isLowSurrogate()) {
            const bool space = isSpokenAsSpace(QChar::surrogateToUcs4(c, s.at(i + 1)));
            out.append(space ? QStringView(u" ") : QStringView(s).sliced(i, 2));
            for (int k = space ? 1 : 2; source && k > 0; --k)
                source->push(i);
            ++i;
            continue;
        }
        out.append(isSpokenAsSpace(c.unicode()) ? QChar(u' ') : c);
        if (c == u'[')
            out.append(u' ');
        for (int k = c == u'[' ? 2 : 1; source && k > 0; --k)
            source->push(i);
    }
}

} // namespace

bool isSpokenAsSpace(char32_t c)
{
    // eSpeak NG takes U+0001 for its embedded commands and ends the text at
    // U+0000; no control character means anything to it as speech. A letter
    // of a script it switches to another language for (Armenian, Georgian,
    // Indic, Hangul…) or an unassigned code point makes 1.51 read freed memory.
    if (c < 0x20 || c == 0x7f || (c >= 0xd800 && c < 0xe000))
        return true;
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return QChar::category(c) == QChar::Other_NotAssigned;
    default:
        return true;
    }
}

Built build(const MarkedText &text, const Phonemizer &phonemize, SourceMap *source)
{
    using StressRebuilder::Clitic;
    const QString &s = text.text;
    // The words, each with its marks.
    struct Token
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        QString lower;
        int vowels = 0;
        std::vector<int> marked;
    };
    std::vector<Token> tokens;
    for (qsizetype pos = 0; pos < s.size();) {
        if (!isWordLetter(s.at(pos))) {
            ++pos;
            continue;
        }
        Token t{pos, pos, {}, 0, {}};
        for (; t.end < s.size() && isWordLetter(s.at(t.end)); ++t.end) {
            if (SpeechMarkup::isVowel(s.at(t.end))) {
                if (text.flags[std::size_t(t.end)] & MarkedText::Stressed)
                    t.marked.push_back(t.vowels);
                ++t.vowels;
            }
        }
        t.lower = QStringView(s).sliced(t.begin, t.end - t.begin).toString().toLower();
        tokens.push_back(std::move(t));
        pos = tokens.back().end;
    }
    const auto between = [&](std::size_t k) {
        return QStringView(s).sliced(tokens[k].end, tokens[k + 1].begin - tokens[k].end);
    };
    // After token k only spaces, or spaces and opening quotes and brackets.
    const auto spacesAfter = [&](std::size_t k) {
        const QStringView gap = between(k);
        return std::all_of(gap.begin(), gap.end(), [](QChar c) { return c == u' '; });
    };
    const auto opensAfter = [&](std::size_t k) {
        const QStringView gap = between(k);
        return std::all_of(gap.begin(), gap.end(), [](QChar c) {
            return c == u' ' || c == u'"' || c.category() == QChar::Punctuation_Open
                   || c.category() == QChar::Punctuation_InitialQuote;
        });
    };

    // Hyphenated words as units: [first token, last token], marked when a part is.
    struct Unit
    {
        std::size_t first = 0;
        std::size_t last = 0;
        bool marked = false;
        Clitic clitic = Clitic::None;
    };
    std::vector<Unit> units;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (!units.empty() && between(k - 1) == u"-")
            units.back().last = k;
        else
            units.push_back({k, k, false, Clitic::None});
        units.back().marked = units.back().marked || !tokens[k].marked.empty();
    }
    // Letters before each unit, for the length of a stretch of units.
    std::vector<qsizetype> lettersBefore{0};
    for (Unit &u : units) {
        if (u.first == u.last)
            u.clitic = StressRebuilder::cliticOf(tokens[u.first].lower);
        qsizetype letters = 0;
        for (std::size_t k = u.first; k <= u.last; ++k)
            letters += tokens[k].end - tokens[k].begin;
        lettersBefore.push_back(lettersBefore.back() + letters);
    }
    const auto fits = [&](std::size_t first, std::size_t last) {
        return lettersBefore[last + 1] - lettersBefore[first] <= StressRebuilder::maxLetters;
    };
    const auto oneSyllable = [&](const Unit &u) { return tokens[u.first].vowels <= 1; };
    const auto leans = [&](std::size_t u) {
        return !units[u].marked && units[u].clitic == Clitic::Proclitic && oneSyllable(units[u]) && opensAfter(units[u].last);
    };
    const auto takes = [&](std::size_t u) {
        return units[u].marked && (units[u].clitic == Clitic::Proclitic || units[u].clitic == Clitic::MarkedProclitic)
               && opensAfter(units[u].last);
    };

    Built built;
    qsizetype done = 0;
    // Units [first, last] spoken as one phonetic word, or read as text.
    const auto speak = [&](std::size_t firstUnit, std::size_t lastUnit, std::size_t firstToken, std::size_t lastToken) {
        std::vector<StressRebuilder::Word> words;
        QString together;
        bool joinedAny = false;
        for (std::size_t u = firstUnit; u <= lastUnit; ++u) {
            const Unit &unit = units[u];
            for (std::size_t k = std::max(unit.first, firstToken); k <= std::min(unit.last, lastToken); ++k) {
                const Token &t = tokens[k];
                const bool hyphenated = unit.first != unit.last;
                words.push_back({t.lower, t.marked,
                                 unit.marked && hyphenated && t.marked.empty() && t.vowels >= 2
                                     && StressRebuilder::cliticOf(t.lower) != Clitic::HyphenParticle});
                if (!together.isEmpty()) {
                    // A vowelless clitic is read joined to its word: alone, eSpeak NG names the letter.
                    const bool joined = k == unit.first
                                        && ((tokens[k - 1].vowels == 0 && units[u - 1].clitic == Clitic::Proclitic)
                                            || (t.vowels == 0 && unit.clitic == Clitic::Enclitic));
                    if (!joined)
                        together += k == unit.first ? u' ' : u'-';
                    joinedAny = joinedAny || joined;
                }
                together += t.lower;
            }
        }
        const qsizetype begin = tokens[std::max(units[firstUnit].first, firstToken)].begin;
        const qsizetype end = tokens[std::min(units[lastUnit].last, lastToken)].end;
        // Only Russian words are rebuilt; others never reach eSpeak NG's phonemizer.
        if (!std::all_of(words.begin(), words.end(), [](const auto &w) { return StressRebuilder::isRussianWord(w.letters); })) {
            ++built.fallbackWords;
            return;
        }
        // Joined, the words are read as they sound only as phoneme input.
        const auto result = StressRebuilder::rebuild(words, phonemize(together), joinedAny);
        if (result.outcome == StressRebuilder::Outcome::Rebuilt) {
            appendText(built.input, s, done, begin, source);
            // Spaces keep the brackets apart from any "[" or "]" of the text around.
            const QString phonemes = QStringLiteral(" [[") + result.phonemes + QStringLiteral("]] ");
            built.input += phonemes;
            if (source)
                source->pushSpread(begin, end, phonemes.size());
            ++built.rebuiltWords;
            done = end;
        } else if (result.outcome == StressRebuilder::Outcome::AlignmentFailed) {
            ++built.fallbackWords;
        }
    };

    constexpr std::size_t allTokens = std::size_t(-1);
    for (std::size_t i = 0; i < units.size();) {
        // Unmarked proclitics leaning on a marked word…
        std::size_t core = i;
        while (core + 1 < units.size() && leans(core))
            ++core;
        if (!units[core].marked) {
            // Nothing from i to core starts a phonetic word.
            i = core + 1;
            continue;
        }
        if (!fits(core, core)) {
            // Too long as a whole: each marked part of it alone.
            for (std::size_t k = units[core].first; k <= units[core].last; ++k) {
                if (!tokens[k].marked.empty())
                    speak(core, core, k, k);
            }
            i = core + 1;
            continue;
        }
        // …a marked proclitic taking the word after it, and enclitics after.
        std::size_t last = core;
        // (a taken proclitic takes the word after it in turn: не́ с кем)
        while (last + 1 < units.size() && (takes(last) || (last > core && leans(last))) && fits(core, last + 1))
            ++last;
        while (last + 1 < units.size() && !units[last + 1].marked && units[last + 1].clitic == Clitic::Enclitic
               && spacesAfter(units[last].last) && fits(core, last + 1))
            ++last;
        // Leaning words that do not fit are read as text.
        std::size_t first = i;
        while (!fits(first, last))
            ++first;
        speak(first, last, 0, allTokens);
        i = last + 1;
    }
    appendText(built.input, s, done, s.size(), source);
    return built;
}

std::vector<MarkedText> sentences(const MarkedText &text)
{
    const QString &s = text.text;
    const auto isEnd = [](QChar c) { return c == u'.' || c == u'!' || c == u'?' || c == u'…'; };
    std::vector<MarkedText> out;
    qsizetype begin = 0;
    for (qsizetype pos = 0; pos < s.size(); ++pos) {
        if (!isEnd(s.at(pos)))
            continue;
        qsizetype next = pos + 1;
        while (next < s.size() && isEnd(s.at(next)))
            ++next;
        const qsizetype punctuationEnd = next;
        while (next < s.size() && s.at(next).isSpace())
            ++next;
        if (next == punctuationEnd || next == s.size() || !(s.at(next).isUpper() || s.at(next).isDigit())) {
            pos = punctuationEnd - 1;
            continue;
        }
        MarkedText sentence;
        sentence.text = s.sliced(begin, next - begin);
        sentence.flags.assign(text.flags.begin() + begin, text.flags.begin() + next);
        out.push_back(std::move(sentence));
        begin = next;
        pos = next - 1;
    }
    if (begin < s.size() || out.empty()) {
        MarkedText rest;
        rest.text = s.sliced(begin);
        rest.flags.assign(text.flags.begin() + begin, text.flags.end());
        out.push_back(std::move(rest));
    }
    return out;
}

} // namespace EspeakTextBuilder

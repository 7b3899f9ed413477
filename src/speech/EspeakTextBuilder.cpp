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
        // eSpeak NG takes U+0001 for its embedded commands and ends the text
        // at U+0000; no control character means anything to it as speech.
        out.append(isControl(c) ? QChar(u' ') : c);
        if (c == u'[')
            out.append(u' ');
        for (int k = c == u'[' ? 2 : 1; source && k > 0; --k)
            source->push(i);
    }
}

} // namespace

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

Built build(const MarkedText &text, const Phonemizer &phonemize, SourceMap *source)
{
    const QString &s = text.text;
    // The words, each with its marks.
    struct Token
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        std::vector<int> marked;
    };
    std::vector<Token> tokens;
    for (qsizetype pos = 0; pos < s.size();) {
        if (!isWordLetter(s.at(pos))) {
            ++pos;
            continue;
        }
        Token t{pos, pos, {}};
        int vowel = 0;
        for (; t.end < s.size() && isWordLetter(s.at(t.end)); ++t.end) {
            if (SpeechMarkup::isVowel(s.at(t.end))) {
                if (text.flags[std::size_t(t.end)] & MarkedText::Stressed)
                    t.marked.push_back(vowel);
                ++vowel;
            }
        }
        tokens.push_back(std::move(t));
        pos = tokens.back().end;
    }
    const auto between = [&](std::size_t k) {
        return QStringView(s).sliced(tokens[k].end, tokens[k + 1].begin - tokens[k].end);
    };
    const auto spaceBetween = [&](std::size_t k) {
        const QStringView gap = between(k);
        return std::all_of(gap.begin(), gap.end(), [](QChar c) { return c == u' '; });
    };

    // Hyphenated words as units: [first token, last token], marked when a part is.
    struct Unit
    {
        std::size_t first = 0;
        std::size_t last = 0;
        bool marked = false;
    };
    std::vector<Unit> units;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (!units.empty() && between(k - 1) == u"-")
            units.back().last = k;
        else
            units.push_back({k, k, false});
        units.back().marked = units.back().marked || !tokens[k].marked.empty();
    }
    const auto proclitic = [&](const Unit &u) {
        return u.first == u.last
               && StressRebuilder::isProclitic(QStringView(s).sliced(tokens[u.first].begin,
                                                                    tokens[u.first].end - tokens[u.first].begin)
                                                   .toString()
                                                   .toLower());
    };

    Built built;
    qsizetype done = 0;
    for (std::size_t i = 0; i < units.size();) {
        // Unmarked prepositions and particles leaning on a marked word…
        std::size_t core = i;
        while (core + 1 < units.size() && !units[core].marked && proclitic(units[core])
               && spaceBetween(units[core].last))
            ++core;
        if (!units[core].marked) {
            ++i;
            continue;
        }
        // …and a marked one taking the word after it.
        std::size_t last = core;
        while (last + 1 < units.size() && units[last].marked && proclitic(units[last]) && spaceBetween(units[last].last))
            ++last;

        std::vector<StressRebuilder::Word> words;
        QString together;
        for (std::size_t u = i; u <= last; ++u) {
            for (std::size_t k = units[u].first; k <= units[u].last; ++k) {
                const Token &t = tokens[k];
                const QString lower = QStringView(s).sliced(t.begin, t.end - t.begin).toString().toLower();
                const int vowels = int(std::count_if(lower.begin(), lower.end(), SpeechMarkup::isVowel));
                words.push_back({lower, t.marked, units[u].marked && t.marked.empty() && vowels >= 2
                                                     && units[u].first != units[u].last});
                if (!together.isEmpty())
                    together += k == units[u].first ? u' ' : u'-';
                together += lower;
            }
        }
        const qsizetype begin = tokens[units[i].first].begin;
        const qsizetype end = tokens[units[last].last].end;
        const auto result = StressRebuilder::rebuild(words, phonemize(together));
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

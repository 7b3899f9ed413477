/*
 * Maps units of a made text back to positions in its source, and turns eSpeak NG's word events and
 * loose spans into UTF-16 spans. Spans are half-open throughout.
 */
#include "SourceMap.h"

#include "SpeechMarkup.h"

#include <algorithm>

void SourceMap::pushSpread(qsizetype begin, qsizetype end, qsizetype count)
{
    // An empty source span counts as one unit, so its units all map to begin. For [3, 6) and a
    // count of 5 the steps 0, 0, 1, 1, 2 give 3, 3, 4, 4, 5.
    const qsizetype span = std::max<qsizetype>(end - begin, 1);
    for (qsizetype k = 0; k < count; ++k)
        push(begin + (count > 1 ? k * (span - 1) / (count - 1) : 0));
}

qsizetype SourceMap::at(qsizetype i) const
{
    if (m_from.empty())
        return 0;
    if (i < 0)
        return m_from.front();
    if (i >= size())
        return m_from.back() + 1;
    return m_from[std::size_t(i)];
}

std::pair<qsizetype, qsizetype> SourceMap::span(qsizetype begin, qsizetype end) const
{
    if (end <= begin)
        return {at(begin), at(begin)};
    // The units of one word need not come in order (a reading spread over
    // its word): the span holds all of them.
    qsizetype low = at(begin);
    qsizetype high = low;
    for (qsizetype i = begin; i < end; ++i) {
        low = std::min(low, at(i));
        high = std::max(high, at(i));
    }
    // high is the last source unit touched, so one is added to make the end exclusive.
    return {low, high + 1};
}

SourceMap SourceMap::through(const SourceMap &earlier) const
{
    SourceMap out;
    out.m_from.reserve(m_from.size());
    for (const qsizetype from : m_from)
        out.push(earlier.at(from));
    return out;
}

std::pair<qsizetype, qsizetype> espeakWordSpan(const QString &input, int position, int length)
{
    // Counted in code points: a character outside the BMP is one to eSpeak
    // NG and two UTF-16 units here.
    const auto skip = [&](qsizetype unit, int characters) {
        while (characters > 0 && unit < input.size()) {
            unit += input.at(unit).isHighSurrogate() && unit + 1 < input.size() ? 2 : 1;
            --characters;
        }
        return unit;
    };
    // The 1-based position becomes a count of characters to skip; 0 and 1 both start at the first
    // one.
    const qsizetype begin = skip(0, std::max(position - 1, 0));
    const qsizetype end = skip(begin, std::max(length, 0));
    return {begin, end};
}

std::pair<qsizetype, qsizetype> wholeWords(const QString &text, qsizetype begin, qsizetype end)
{
    begin = std::clamp<qsizetype>(begin, 0, text.size());
    end = std::clamp<qsizetype>(end, begin, text.size());
    // Trimming comes before widening: in "да, нет" the span [2, 5) shrinks to [4, 5) and grows to
    // [4, 7). Widened first, it would take in "да" as well.
    while (begin < end && !SpeechMarkup::isWordChar(text.at(begin)))
        ++begin;
    while (end > begin && !SpeechMarkup::isWordChar(text.at(end - 1)))
        --end;
    if (begin == end)
        return {begin, begin};
    while (begin > 0 && SpeechMarkup::isWordChar(text.at(begin - 1)))
        --begin;
    while (end < text.size() && SpeechMarkup::isWordChar(text.at(end)))
        ++end;
    return {begin, end};
}

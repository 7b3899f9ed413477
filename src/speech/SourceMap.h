#pragma once

#include <QString>

#include <utility>
#include <vector>

/// For each UTF-16 unit of a text made from another (by the markup, the
/// exceptions, the eSpeak NG input builder), the position in the other that
/// it came from. Chained maps lead from what eSpeak NG reads back to the text
/// the user gave, so that its word events show where the voice is.
class SourceMap
{
public:
    /// A unit that came from @p from.
    void push(qsizetype from) { m_from.push_back(from); }
    /// @p count units made from [@p begin, @p end) as a whole, spread evenly
    /// over it so that both ends of the span are reached.
    void pushSpread(qsizetype begin, qsizetype end, qsizetype count);

    qsizetype size() const { return qsizetype(m_from.size()); }
    /// Where unit @p i came from; a unit past the end maps past the last one.
    qsizetype at(qsizetype i) const;

    /// The span [@p begin, @p end) of the made text as a span of the source.
    std::pair<qsizetype, qsizetype> span(qsizetype begin, qsizetype end) const;

    /// This map followed through @p earlier, the map of this one's source:
    /// positions in @p earlier's source.
    SourceMap through(const SourceMap &earlier) const;

private:
    std::vector<qsizetype> m_from;
};

/// eSpeak NG's word events give the word's place in the input as a 1-based
/// count of characters (code points, not UTF-8 bytes) and its length in
/// characters. The UTF-16 span [begin, end) of that word in @p input.
std::pair<qsizetype, qsizetype> espeakWordSpan(const QString &input, int position, int length);

/// The span [@p begin, @p end) of @p text widened to the whole words it
/// touches, and with white space and punctuation trimmed from its ends. An
/// empty result (begin == end) when it holds no letter or digit.
std::pair<qsizetype, qsizetype> wholeWords(const QString &text, qsizetype begin, qsizetype end);

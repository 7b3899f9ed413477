#include "Sentences.h"

#include <algorithm>

namespace Sentences {
namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

bool isEndMark(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'…';
}

bool isCloser(QChar c)
{
    return c == u'»' || c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'”' || c == u'’';
}

// The end of the sentence that starts at @p from (after its white space),
// within the paragraph that ends at @p limit.
qsizetype endOf(const QString &text, qsizetype from, qsizetype limit)
{
    const qsizetype cap = from + maxLength;
    for (qsizetype i = from; i < limit; ++i) {
        if (i >= cap) {
            // Too long to wait for: cut at the last space, or where it is.
            for (qsizetype k = i; k > from + 1; --k) {
                if (text.at(k - 1).isSpace())
                    return k - 1;
            }
            return i;
        }
        if (!isEndMark(text.at(i)))
            continue;
        qsizetype end = i + 1;
        while (end < limit && (isEndMark(text.at(end)) || isCloser(text.at(end))))
            ++end;
        qsizetype next = end;
        while (next < limit && text.at(next).isSpace())
            ++next;
        if (next == limit || (next > end && !text.at(next).isLower()))
            return end;
        i = end - 1;
    }
    return limit;
}

qsizetype skipSpace(const QString &text, qsizetype pos, qsizetype limit)
{
    while (pos < limit && text.at(pos).isSpace())
        ++pos;
    return pos;
}

// Where the sentence that holds @p pos, or one before it, begins for sure:
// after a line break or after a full stop that ends a sentence. Pieces of a
// long sentence are counted from there, so every way to a place cuts alike.
qsizetype sureStart(const QString &text, qsizetype pos)
{
    for (qsizetype k = pos; k > 0; --k) {
        if (isLineBreak(text.at(k - 1)))
            return k;
        if (k == text.size() || text.at(k).isSpace() || text.at(k).isLower() || !text.at(k - 1).isSpace())
            continue;
        qsizetype j = k - 1;
        while (j > 0 && text.at(j).isSpace() && !isLineBreak(text.at(j)))
            --j;
        while (j > 0 && isCloser(text.at(j)))
            --j;
        if (isEndMark(text.at(j)))
            return k;
    }
    return 0;
}

} // namespace

Span at(const QString &text, qsizetype pos)
{
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    qsizetype start = sureStart(text, pos);
    for (;;) {
        qsizetype limit = start;
        while (limit < text.size() && !isLineBreak(text.at(limit)))
            ++limit;
        for (qsizetype from = skipSpace(text, start, limit); from < limit;) {
            const qsizetype end = endOf(text, from, limit);
            if (end > pos) {
                qsizetype trimmed = end;
                while (trimmed > from && text.at(trimmed - 1).isSpace())
                    --trimmed;
                return {from, trimmed};
            }
            from = skipSpace(text, end, limit);
        }
        // Only white space left here: the sentence is in a later paragraph.
        if (limit >= text.size())
            return {text.size(), text.size()};
        start = limit + 1;
        pos = std::max(pos, start);
    }
}

Span next(const QString &text, const Span &s)
{
    return at(text, std::max(s.end, s.begin + 1));
}

Span previous(const QString &text, const Span &s)
{
    qsizetype q = std::min(s.begin, text.size()) - 1;
    while (q >= 0 && text.at(q).isSpace())
        --q;
    return q < 0 ? s : at(text, q);
}

} // namespace Sentences

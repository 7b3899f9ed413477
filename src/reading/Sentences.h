#pragma once

#include <QString>

/// The sentences of a text, as the reading goes through them.
///
/// A sentence ends after ".", "!", "?" or "…" (and closing quotes or
/// brackets after them) where white space follows and then no small letter,
/// as eSpeak NG ends one; at a line break; and, when longer than maxLength,
/// at the last space before that length. Where a sentence ends the next one
/// begins: a position in the white space between two sentences, or right
/// after the first one's full stop, belongs to the second.
namespace Sentences {

inline constexpr qsizetype maxLength = 400;

struct Span
{
    /// The first character that is no white space, and one past the last.
    qsizetype begin = 0;
    qsizetype end = 0;

    bool isEmpty() const { return end <= begin; }
    qsizetype size() const { return end - begin; }
    friend bool operator==(const Span &, const Span &) = default;
};

/// The sentence of @p text that holds @p pos; empty when only white space follows.
Span at(const QString &text, qsizetype pos);
/// The sentence after @p s; empty at the end.
Span next(const QString &text, const Span &s);
/// The sentence before @p s; @p s itself when it is the first.
Span previous(const QString &text, const Span &s);

} // namespace Sentences

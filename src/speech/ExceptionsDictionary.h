#pragma once

#include "Entry.h"
#include "MarkedText.h"

#include <QHash>
#include <QString>

#include <vector>

/// The engine's exceptions: words or groups of words and how to read them.
///
/// A word matches at word boundaries, with letter case as written unless its
/// pronunciation ends in " /i". Where several entries match at one place the
/// longest wins (file order breaks ties). Where no entry matches as spelled,
/// ё and е are taken for one letter, both ways (шофёр matches "шофер"). The match is replaced by the
/// pronunciation's body, "##" read as a space and "<" as a stress mark, and
/// that is read as written.
class ExceptionsDictionary final
{
public:
    ExceptionsDictionary() = default;
    /// Builds the lookup from dictionary rows in stored form. Rows with an
    /// empty word, or a word that does not begin with a letter or digit, are
    /// left out.
    explicit ExceptionsDictionary(const std::vector<Entry> &entries);

    /// Number of entries taking part in the lookup.
    qsizetype size() const { return qsizetype(m_entries.size()); }

    /// @p text with every match outside brackets and away from stress marks
    /// replaced. Text around the matches, punctuation included, stays.
    MarkedText apply(const MarkedText &text) const;

private:
    struct Item
    {
        QString word;
        MarkedText reading;
        bool matchCase = true;
    };

    /// The index of the longest entry matching @p text at @p pos, or -1.
    int matchAt(const MarkedText &text, qsizetype pos) const;

    std::vector<Item> m_entries;
    /// First word, case-folded, to indexes of m_entries, longest first.
    QHash<QString, std::vector<int>> m_byFirstWord;
};

#pragma once

#include "EntryList.h"

#include <QHash>
#include <QSet>

/// The words of @p list that have more than one pronunciation, counted
/// plainly with a map: what the fast searches must agree with.
inline qsizetype plainConflictCount(const EntryList &list)
{
    QHash<QString, QString> first;
    QSet<QString> words;
    for (int pos = 1; pos <= list.Count(); ++pos) {
        const auto it = first.constFind(list.Word(pos));
        if (it == first.cend())
            first.insert(list.Word(pos), list.Pron(pos));
        else if (*it != list.Pron(pos))
            words.insert(list.Word(pos));
    }
    return words.size();
}

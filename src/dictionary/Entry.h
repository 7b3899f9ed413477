#pragma once

#include <QHashFunctions>
#include <QString>

/// One row of the dictionary: the word and its pronunciation in stored form.
struct Entry
{
    QString word;
    QString pron;

    friend bool operator==(const Entry &, const Entry &) = default;
};

inline std::size_t qHash(const Entry &entry, std::size_t seed = 0)
{
    return qHashMulti(seed, entry.word, entry.pron);
}

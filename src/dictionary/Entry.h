#pragma once

#include <QString>

/// One row of the dictionary: the word and its pronunciation in stored form.
struct Entry
{
    QString word;
    QString pron;

    friend bool operator==(const Entry &, const Entry &) = default;
};

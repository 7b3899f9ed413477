#pragma once

#include "EntryTable.h"
#include "Progress.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

/// The words that have more than one pronunciation, as the duplicate check
/// tells them apart: the exact word, the exact stored pronunciation (case rule
/// included), letter case and ё/е counting.
namespace ConflictGroups {

/// One word with more than one pronunciation and all of its rows.
struct Group
{
    QString word;
    /// 0-based indexes of the word's rows in the table, ascending; exact
    /// repeats among them included.
    std::vector<std::size_t> rows;

    friend bool operator==(const Group &, const Group &) = default;
};

/// Every such word of @p rows, in the order of its first row: found in one
/// pass over rows in an order of words, ascending or descending, as a list
/// keeps them; other rows are put in word order first, or taken in the order
/// @p wordOrder gives (the rows' indexes in ascending word order, equal words
/// in any order: a list's word index) when it is given. @p progress is asked
/// between the steps; when it returns false the search stops and gives nothing.
std::optional<std::vector<Group>> find(const EntryTable &rows, const Progress &progress = {},
                                       const std::vector<std::uint32_t> *wordOrder = nullptr);

/// A stored pronunciation as it is read out beside another: the display form
/// in «», with its case rule when @p withCaseRule.
QString quoted(QStringView stored, bool withCaseRule);

/// The line that names a conflict: the word and both pronunciations, each with
/// its case rule when the rules differ or the display forms are alike.
QString describe(QStringView word, QStringView storedA, QStringView storedB);

/// The case rule of a stored pronunciation, in words.
QString caseRule(QStringView stored);

} // namespace ConflictGroups

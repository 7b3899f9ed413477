#pragma once

#include "EntryTable.h"

#include <QStringView>

#include <vector>

class EntryList;

/// The search box's word search: which row a typed text selects.
///
/// A row matches the first n characters of the text when the first n
/// characters of its word are equal to them after folding (Collation: lower
/// case, ё as е), the same folding that orders the list, so that in word order
/// the rows sharing a beginning stand together. The fold only finds the
/// rows: of those matching the longest beginning, one that matches it with ё
/// and е as typed (ignoring letter case only) wins, so that «всё» selects
/// «всё» and not «все».
namespace WordSearch {

/// The 1-based position of the row that @p text selects in @p list, 0 for none.
///
/// The answer is the first row, counting from the top in the current order, of
/// those that match the longest beginning of @p text that any row matches
/// (with ё and е as typed, where one does); when
/// no row matches even the first character it is 0. An empty @p text selects
/// row 1 when row 1's word is empty, and nothing otherwise. An empty list gives 0.
///
/// Each beginning is found by binary search: in the rows themselves while they
/// stand in word order (either direction, inSortOrder()), in the list's word
/// index otherwise. The caller does the selecting.
int FindWord(const EntryList &list, QStringView text);

/// The row FindWord gives for @p rows in any order, found by looking at every
/// row; 1-based, 0 for none.
int findByWalk(const EntryTable &rows, QStringView text);

} // namespace WordSearch

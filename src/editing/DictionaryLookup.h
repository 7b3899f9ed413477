#pragma once

#include "ExceptionsOverlay.h"

#include <QSet>
#include <QStringView>

class EntryList;

/// The list looked at as the speech engine looks at its exceptions.
namespace DictionaryLookup {

/// The row the engine would read for the word (or words) @p text: the first
/// row, in the list's order, whose word is spelled so (in either letter case
/// where the row ignores case); failing that, the first that differs only in
/// ё and е. 1-based, 0 for none.
int rowOf(const EntryList &list, QStringView text);

/// The overlay that makes the engine read the list's rows under @p keys
/// (ExceptionsOverlay::firstWordKey) in place of its file's.
ExceptionsOverlay overlayOf(const EntryList &list, const QSet<QString> &keys);

} // namespace DictionaryLookup

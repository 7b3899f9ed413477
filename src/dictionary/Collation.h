#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

/// The order of words in the list, and the case-insensitive comparison of the
/// search: letters are folded to lower case and ё to е, as Russian dictionaries
/// order them; texts equal after folding are ordered by their exact characters.
namespace Collation {

/// @p c in lower case, with ё and Ё folded to е.
char16_t foldChar(char16_t c);

/// @p text with every character folded.
QString fold(QStringView text);

/// Compares the folded texts: negative, zero or positive.
int compareFolded(QStringView a, QStringView b);

/// The list's order: folded comparison first, then the exact characters.
int compare(QStringView a, QStringView b);

/// True when the first @p n characters of @p a and @p b are equal after folding;
/// a text shorter than @p n takes part with all of it.
bool equalFoldedPrefix(QStringView a, QStringView b, qsizetype n);

/// An integer that orders like the folded text wherever two keys differ:
/// key(a) < key(b) implies compareFolded(a, b) < 0. Equal keys decide nothing.
std::uint64_t prefixKey(QStringView text);

} // namespace Collation

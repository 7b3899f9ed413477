#pragma once

#include "Pronunciation.h"

#include <QString>

/// Texts as a screen reader is to say them. A screen reader reads punctuation
/// by its own settings: a stress mark "<" may come out as "меньше" or not at
/// all, quotation marks and colons as their names. These forms carry their
/// meaning in words, so they say the same at every punctuation level.
namespace SpokenForm {

/// Where the marks of @p display put the stress, in words: "ударение на
/// первый слог", "ударение на первый и третий слог", with several words
/// "ударение на первый слог слова за"; "без ударения" when it has no mark,
/// and "знак ударения не после гласной" for a mark that stresses nothing.
QString stress(const DisplayPron &display);

/// A pronunciation in its stored form, to be said: its letters (spaces as
/// spaces), the stress as stress() says it and, for " /i", "без учёта
/// регистра": "банты, ударение на первый слог, без учёта регистра".
QString pron(const StoredPron &stored);

/// A row to be said: its word, then its pronunciation as pron() says it.
QString row(const QString &word, const StoredPron &stored);

/// A status text or a message to be said: quotation marks dropped, a colon, a
/// semicolon or a dash between words said as the pause of a comma, words in
/// brackets between commas, an ellipsis dropped, each line a sentence.
QString plain(const QString &shown);

} // namespace SpokenForm

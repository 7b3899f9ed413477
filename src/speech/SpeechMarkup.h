#pragma once

#include "MarkedText.h"

class SourceMap;

#include <QString>

/// The markup the speech engine understands in the text it is given.
///
/// Text between "<" and ">" is read as written, without the exceptions
/// dictionary; a "<" right after a vowel marks that vowel as stressed, inside
/// brackets and outside. A bracket left open runs to the end of the text; a
/// "<" inside brackets that marks nothing is dropped; a ">" outside brackets
/// is ordinary text.
namespace SpeechMarkup {

/// True for the vowel letters that a following "<" marks (Russian and Latin,
/// either case).
bool isVowel(QChar c);

/// True for the characters that make up a word: letters, digits and
/// combining marks.
bool isWordChar(QChar c);

/// The text with its markup resolved; @p source, when given, gets where
/// each unit of the result stands in @p text.
MarkedText parse(const QString &text, SourceMap *source = nullptr);

/// @p text read entirely as written (a pronunciation from the dictionary):
/// "<" after a vowel marks stress, every other "<" and every ">" is dropped.
MarkedText parseLiteral(const QString &text);

} // namespace SpeechMarkup

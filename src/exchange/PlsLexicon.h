#pragma once

#include "Exchange.h"
#include "StressText.h"

/// A W3C PLS 1.0 pronunciation lexicon (xml:lang "ru",
/// alphabet "ipa"): a lexeme per entry, its grapheme the word, its alias the
/// pronunciation with U+0301 after each stressed vowel, and a phoneme with the
/// IPA where one is known. Reading takes the alias; a lexeme that gives only
/// phonemes is reported. PLS has no case rule: entries read ignore letter case.
namespace PlsLexicon {

/// The PLS namespace.
inline constexpr char ns[] = "http://www.w3.org/2005/01/pronunciation-lexicon";

Exchange::Imported read(QByteArrayView bytes);
Exchange::Exported write(const EntryTable &rows, const Exchange::Transcriber &transcribe);
/// How write() writes each row, between the lexicon's head and tail.
StressText::Writer writer(const Exchange::Transcriber &transcribe);

} // namespace PlsLexicon

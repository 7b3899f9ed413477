#pragma once

#include "Exchange.h"
#include "StressText.h"

/// eSpeak NG's dictionary source lines (ru_list, ru_extra) that give only a
/// stress: «замок $1» stresses the first syllable, «(на гору) $1» a phrase,
/// where the syllables are counted over the whole phrase. "$capital" and
/// "$allcaps" carry a case rule for a capitalised or an upper-case word;
/// eSpeak NG's words are lower case otherwise. Lines with phonemes, other
/// flags or conditions ("?3") are eSpeak NG's own and are reported, not read.
namespace EspeakList {

Exchange::Imported read(QByteArrayView bytes);
Exchange::Exported write(const EntryTable &rows);
/// How write() writes each row.
StressText::Writer writer();

} // namespace EspeakList

#pragma once

#include <QString>

#include <cstdint>

/// Every occurrence of @p find in @p text replaced by @p repl, scanning left to
/// right without overlaps ("####" holds two "##"). An empty @p find leaves the
/// text as it is.
QString StrReplace(const QString &text, const QString &find, const QString &repl);

/// The number of space characters (U+0020) in @p text.
int16_t CountSpaces(const QString &text);

/// The decimal text of @p value, without surrounding spaces: "15", "-3", "0".
QString NumStr(qint64 value);

/// @p count with its Russian noun in the form the number takes, the digits
/// grouped by thousands: (1, "запись", "записи", "записей") gives "1 запись",
/// 3 gives "3 записи", 11 and 25 give "11 записей", "25 записей", 1000 gives
/// "1 000 записей" (a non-breaking space between the groups).
QString countOf(qint64 count, const QString &one, const QString &few, const QString &many);

/// The character of @p text at @p index, whole (both halves of a surrogate
/// pair), with its code point: "«😀» (U+1F600)".
QString characterAt(const QString &text, qsizetype index);

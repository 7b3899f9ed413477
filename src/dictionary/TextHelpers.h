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

#include "TextHelpers.h"

QString StrReplace(const QString &text, const QString &find, const QString &repl)
{
    if (find.isEmpty())
        return text;
    QString result = text;
    result.replace(find, repl, Qt::CaseSensitive);
    return result;
}

int16_t CountSpaces(const QString &text)
{
    // The count is a 16-bit value by contract; a text with more spaces than
    // that wraps, as the callers expect of a 16-bit counter.
    return static_cast<int16_t>(text.count(QLatin1Char(' ')));
}

QString NumStr(qint64 value)
{
    return QString::number(value);
}

/*
 * Stateless text helpers: literal replacement, space counting, and the wording of numbers and
 * single characters for messages.
 */
#include "TextHelpers.h"

#include <QLocale>

QString StrReplace(const QString &text, const QString &find, const QString &repl)
{
    // Qt finds an empty search text at every position, so replace() would insert repl between all
    // characters.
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

QString countOf(qint64 count, const QString &one, const QString &few, const QString &many)
{
    const qint64 n = count < 0 ? -count : count;
    const qint64 lastTwo = n % 100;
    const qint64 last = n % 10;
    // The last two digits are tested first, as 11 to 14 override the last digit: 111 takes many,
    // 121 takes one.
    const QString &noun = lastTwo >= 11 && lastTwo <= 14 ? many : last == 1 ? one : last >= 2 && last <= 4 ? few : many;
    return QLocale(QLocale::Russian, QLocale::Russia).toString(count) + u' ' + noun;
}

QString characterAt(const QString &text, qsizetype index)
{
    // A surrogate without its other half counts as one character and is shown with its own code.
    // The index must lie inside the text.
    const qsizetype length =
        index + 1 < text.size() && text.at(index).isHighSurrogate() && text.at(index + 1).isLowSurrogate() ? 2 : 1;
    const QString character = text.mid(index, length);
    const char32_t code = length == 2 ? QChar::surrogateToUcs4(text.at(index), text.at(index + 1)) : text.at(index).unicode();
    return QStringLiteral("«%1» (U+%2)").arg(character, QString::number(code, 16).toUpper().rightJustified(4, u'0'));
}

#include "EntryRules.h"

#include "Cp1251.h"
#include "TextHelpers.h"

#include <QVarLengthArray>

namespace EntryRules {
namespace {

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

QString badCharacter(QStringView text, const QString &what)
{
    // Most texts are short: their bytes go on the stack.
    QVarLengthArray<char, 256> encoded(text.size());
    const qsizetype bad = Cp1251::encodeInto(text, encoded.data());
    if (bad < 0)
        return {};
    return QStringLiteral("%1 содержит символ %2, который нельзя записать в словарь (кодировка Windows-1251).")
        .arg(what, characterAt(text.toString(), bad));
}

/// Whether every character of @p text is one that no rule is about: no
/// line break, tab or (with @p colon) colon, and one that Windows-1251
/// holds as plain ASCII or Cyrillic; most rows are checked by this one pass.
bool plain(QStringView text, bool colon)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (char16_t(c - 0x0410) < 0x40) // А..я
            continue;
        if (c >= 0x80 || c == u'\t' || c == u'\r' || c == u'\n' || (colon && c == u':'))
            return false;
    }
    return true;
}

} // namespace

QString problem(QStringView word, QStringView pron)
{
    if (plain(word, true) && plain(pron, false) && !word.startsWith(u'/') && !word.startsWith(u' ')
        && !word.endsWith(u' '))
        return {};
    if (word.contains(u':'))
        return QStringLiteral("Слово не может содержать двоеточие «:».");
    if (word.contains(u'\t'))
        return QStringLiteral("Слово не может содержать знак табуляции.");
    if (hasLineBreak(word))
        return QStringLiteral("Слово не может содержать перевод строки.");
    if (word.startsWith(QLatin1String("//")))
        return QStringLiteral("Слово не может начинаться с «//»: такая строка словаря считается комментарием.");
    if (word.startsWith(u' ') || word.endsWith(u' '))
        return QStringLiteral("Слово не может начинаться или заканчиваться пробелом.");
    if (pron.contains(u'\t'))
        return QStringLiteral("Произношение не может содержать знак табуляции.");
    if (hasLineBreak(pron))
        return QStringLiteral("Произношение не может содержать перевод строки.");
    if (QString why = badCharacter(word, QStringLiteral("Слово")); !why.isEmpty())
        return why;
    return badCharacter(pron, QStringLiteral("Произношение"));
}

} // namespace EntryRules

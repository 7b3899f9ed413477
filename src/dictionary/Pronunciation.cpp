#include "Pronunciation.h"

#include "TextHelpers.h"

DisplayPron UnpackPron(const StoredPron &stored)
{
    QString p = stored;
    if (p.endsWith(QLatin1String(" /i")))
        p.chop(3);
    if (p.startsWith(QLatin1Char('<')))
        p.remove(0, 1);
    if (p.endsWith(QLatin1Char('>')))
        p.chop(1);
    return StrReplace(p, QStringLiteral("##"), QStringLiteral(" "));
}

StoredPron PackPron(const QString &word, const DisplayPron &display, bool caseSensitive)
{
    QString p = display;
    const int16_t wordSpaces = CountSpaces(word);
    int16_t spaces = CountSpaces(p);
    if (wordSpaces > spaces)
        p.append(QString(wordSpaces - spaces, QLatin1Char(' ')));
    p = StrReplace(p, QStringLiteral(" "), QStringLiteral("##"));
    p = QLatin1Char('<') + p + QLatin1Char('>');
    if (!caseSensitive)
        p.append(QLatin1String(" /i"));
    return p;
}

bool StoredPronMatchesCase(const StoredPron &stored)
{
    return !stored.endsWith(QLatin1String("/i"));
}

bool isVowel(QChar c)
{
    return QStringView(u"аеёиоуыэюяАЕЁИОУЫЭЮЯ").contains(c);
}

QString AccentedPron(const DisplayPron &display)
{
    QString out;
    out.reserve(display.size());
    for (qsizetype i = 0; i < display.size(); ++i) {
        const bool accent = display.at(i) == u'<' && i > 0 && isVowel(display.at(i - 1));
        out += accent ? QChar(0x0301) : display.at(i);
    }
    return out;
}

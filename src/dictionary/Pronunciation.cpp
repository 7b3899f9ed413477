#include "Pronunciation.h"

DisplayPron UnpackPron(const StoredPron &stored)
{
    QString p;
    appendUnpacked(stored, p);
    return p;
}

void appendUnpacked(QStringView stored, QString &out)
{
    QStringView p = stored;
    if (p.endsWith(QLatin1String(" /i")))
        p.chop(3);
    if (p.startsWith(u'<'))
        p = p.sliced(1);
    if (p.endsWith(u'>'))
        p.chop(1);
    // Every "##" becomes a space, taken from the left: "###" is a space and "#".
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p[i] == u'#' && i + 1 < p.size() && p[i + 1] == u'#') {
            out += u' ';
            ++i;
        } else {
            out += p[i];
        }
    }
}

StoredPron PackPron(const QString &word, const DisplayPron &display, bool caseSensitive)
{
    QString p;
    appendPacked(word, display, caseSensitive, p);
    return p;
}

void appendPacked(QStringView word, QStringView display, bool caseSensitive, QString &out)
{
    // The counts are 16-bit values, as CountSpaces gives them.
    const auto wordSpaces = static_cast<int16_t>(word.count(u' '));
    const auto spaces = static_cast<int16_t>(display.count(u' '));
    const int padding = wordSpaces > spaces ? wordSpaces - spaces : 0;
    out += u'<';
    for (const QChar c : display) {
        if (c == u' ')
            out += QLatin1String("##");
        else
            out += c;
    }
    for (int i = 0; i < padding; ++i)
        out += QLatin1String("##");
    out += u'>';
    if (!caseSensitive)
        out += QLatin1String(" /i");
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

/*
 * Converts pronunciations between the stored form, such as "<x##y> /i", and the display form "x
 * y". PackPron() and UnpackPron() are wrappers over the appending functions, which write straight
 * into the end of a caller's string: startWriting() grows it, raw characters are filled in, and
 * endWriting() cuts off the unused rest.
 */
#include "Pronunciation.h"

#include <algorithm>

DisplayPron UnpackPron(const StoredPron &stored)
{
    QString p;
    appendUnpacked(stored, p);
    return p;
}

namespace {

/// Room for @p n more characters at the end of @p out, to be written through
/// the pointer and cut to what was written by endWriting().
char16_t *startWriting(QString &out, qsizetype n)
{
    // The size is taken before the growth, and the pointer after it, since resize() may move the
    // buffer. Nothing else may resize the string until endWriting().
    const qsizetype at = out.size();
    out.resize(at + n);
    return reinterpret_cast<char16_t *>(out.data()) + at;
}

void endWriting(QString &out, const char16_t *end)
{
    out.truncate(end - reinterpret_cast<const char16_t *>(out.constData()));
}

} // namespace

void appendUnpacked(QStringView stored, QString &out)
{
    QStringView p = stored;
    // The suffix must go first, as the closing ">" is at the end only once " /i" is gone.
    if (p.endsWith(QLatin1String(" /i")))
        p.chop(3);
    if (p.startsWith(u'<'))
        p = p.sliced(1);
    if (p.endsWith(u'>'))
        p.chop(1);
    // Every "##" becomes a space, taken from the left: "###" is a space and "#".
    char16_t *to = startWriting(out, p.size());
    const char16_t *from = p.utf16();
    const char16_t *const end = from + p.size();
    for (; from < end; ++from) {
        if (*from == u'#' && from + 1 < end && from[1] == u'#') {
            *to++ = u' ';
            ++from;
        } else {
            *to++ = *from;
        }
    }
    endWriting(out, to);
}

StoredPron PackPron(const QString &word, const DisplayPron &display, bool caseSensitive)
{
    QString p;
    appendPacked(word, display, caseSensitive, p);
    return p;
}

char16_t *packInto(QStringView word, QStringView display, bool caseSensitive, char16_t *to)
{
    // The counts are 16-bit values, as CountSpaces gives them.
    const auto wordSpaces = static_cast<int16_t>(std::count(word.begin(), word.end(), u' '));
    const auto spaces = static_cast<int16_t>(std::count(display.begin(), display.end(), u' '));
    // A display with fewer spaces than its word is filled up with "##" before the ">": word "a b
    // c" with display "x y" gives "<x##y##> /i", which unpacks to "x y" and one trailing space.
    const int padding = wordSpaces > spaces ? wordSpaces - spaces : 0;
    *to++ = u'<';
    for (const QChar c : display) {
        if (c == u' ') {
            *to++ = u'#';
            *to++ = u'#';
        } else {
            *to++ = c.unicode();
        }
    }
    for (int i = 0; i < padding; ++i) {
        *to++ = u'#';
        *to++ = u'#';
    }
    *to++ = u'>';
    if (!caseSensitive) {
        *to++ = u' ';
        *to++ = u'/';
        *to++ = u'i';
    }
    return to;
}

void appendPacked(QStringView word, QStringView display, bool caseSensitive, QString &out)
{
    const qsizetype spaces = std::count(word.begin(), word.end(), u' ');
    // Display characters may double, a word's space may add one "##", and 5 covers "<", ">" and "
    // /i". Word "a b" with display "x" reserves 9, of which "<x##> /i" uses 8.
    char16_t *const to = startWriting(out, display.size() * 2 + spaces * 2 + 5);
    endWriting(out, packInto(word, display, caseSensitive, to));
}

bool storedPronMatchesCase(const StoredPron &stored)
{
    return !stored.endsWith(QLatin1String("/i"));
}

bool isVowel(QChar c)
{
    return QStringView(u"аеёиоуыэюяАЕЁИОУЫЭЮЯ").contains(c);
}

QString accentedPron(const DisplayPron &display)
{
    QString out;
    out.reserve(display.size());
    for (qsizetype i = 0; i < display.size(); ++i) {
        // U+0301 combines with the character before it, so "<" becomes an accent only right after
        // a vowel; elsewhere, or at the start, it stays as it is.
        const bool accent = display.at(i) == u'<' && i > 0 && isVowel(display.at(i - 1));
        out += accent ? QChar(0x0301) : display.at(i);
    }
    return out;
}

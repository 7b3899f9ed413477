/*
 * Puts pronunciations, rows and messages into words for speech. row() builds on pron(), which
 * unpacks the stored form, takes the letters from it and lets stress() word the marks. plain()
 * stands apart: it rewrites a message line by line through replacements whose order matters, then
 * tidies the commas they leave.
 */
#include "SpokenForm.h"

#include "TextHelpers.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

/// The ordinal after "на" for a syllable: "первый", "второй" …
QString ordinal(int n)
{
    static const char *const words[] = {"первый", "второй", "третий", "четвёртый", "пятый",
                                        "шестой", "седьмой", "восьмой", "девятый", "десятый",
                                        "одиннадцатый", "двенадцатый", "тринадцатый", "четырнадцатый", "пятнадцатый",
                                        "шестнадцатый", "семнадцатый", "восемнадцатый", "девятнадцатый", "двадцатый"};
    // Past the table the number itself is used: 21 gives "21-й".
    if (n >= 1 && n <= int(std::size(words)))
        return QString::fromUtf8(words[n - 1]);
    return NumStr(n) + QStringLiteral("-й");
}

/// "первый", "первый и третий", "первый, второй и третий".
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" и ") + items.last();
}

} // namespace

namespace SpokenForm {

QString stress(const DisplayPron &display)
{
    // Skipping empty parts keeps padding spaces from counting as words, so a single padded word is
    // not named in the phrase.
    const QStringList words = display.split(u' ', Qt::SkipEmptyParts);
    QStringList stressed; // one phrase per word with a stress
    bool stray = false;
    bool anyMark = false;
    for (const QString &word : words) {
        QStringList syllables;
        int vowels = 0;
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QChar c = word.at(i);
            if (c != u'<') {
                vowels += isVowel(c) ? 1 : 0;
                continue;
            }
            anyMark = true;
            // The vowels counted so far are the number of the stressed syllable: in "банты<" the
            // mark comes after two, which gives "второй". In "а<<" the second mark follows a "<"
            // and not a vowel, so it is stray.
            if (i > 0 && isVowel(word.at(i - 1)))
                syllables.append(ordinal(vowels));
            else
                stray = true;
        }
        if (syllables.isEmpty())
            continue;
        QString phrase = listed(syllables) + QStringLiteral(" слог");
        if (words.size() > 1)
            phrase += QStringLiteral(" слова ") + QString(word).remove(u'<');
        stressed.append(phrase);
    }
    QStringList parts;
    // When all marks are stray, neither phrase is added and only the remark below is said, since
    // "без ударения" is kept for text without marks.
    if (!stressed.isEmpty())
        parts.append(QStringLiteral("ударение на ") + stressed.join(QStringLiteral(" и на ")));
    else if (!anyMark)
        parts.append(QStringLiteral("без ударения"));
    if (stray)
        parts.append(QStringLiteral("знак ударения не после гласной"));
    return parts.join(QStringLiteral(", "));
}

QString pron(const StoredPron &stored)
{
    const DisplayPron display = UnpackPron(stored);
    // simplified() also drops the spaces PackPron pads the end with.
    const QString letters = QString(display).remove(u'<').simplified();
    QStringList parts;
    if (!letters.isEmpty())
        parts.append(letters);
    parts.append(stress(display));
    // The same " /i" test as in UnpackPron, with the space, so the rule is said exactly when that
    // suffix was cut from the letters.
    if (stored.endsWith(QLatin1String(" /i")))
        parts.append(QStringLiteral("без учёта регистра"));
    return parts.join(QStringLiteral(", "));
}

QString row(const QString &word, const StoredPron &stored)
{
    return word + QStringLiteral(", ") + pron(stored);
}

QString plain(const QString &shown)
{
    static const QRegularExpression quotes(QStringLiteral("[«»“”„\"]"));
    // A dash between words too: at the usual punctuation level its name is said.
    static const QRegularExpression pauses(QStringLiteral("\\s*[:;](\\s+|$)|,?\\s+[—–](\\s+|$)"));
    static const QRegularExpression ellipsis(QStringLiteral("(…|\\.\\.\\.+)"));
    static const QRegularExpression brackets(QStringLiteral("\\s*\\(([^()]*)\\)"));
    QString text;
    for (QString line : shown.split(u'\n', Qt::SkipEmptyParts)) {
        line.remove(quotes).remove(ellipsis);
        line.replace(brackets, QStringLiteral(", \\1,"));
        // Only a colon or semicolon before a space or the line's end is a pause, so "12:30" stays
        // whole; a dash needs a space before it too, so "1–5" stays.
        line.replace(pauses, QStringLiteral(", "));
        line = line.simplified();
        // More than one comma can be left: "Готово (3):" has become "Готово, 3,," by now and ends
        // as "Готово, 3".
        while (line.endsWith(u','))
            line = line.chopped(1).trimmed();
        if (line.isEmpty())
            continue;
        // Each line is said as a sentence of its own.
        if (!text.isEmpty())
            text += text.back() == u'.' || text.back() == u'!' || text.back() == u'?' ? QStringLiteral(" ") : QStringLiteral(". ");
        text += line;
    }
    // A bracket followed by a colon leaves a pair inside the line: "Найдено (3): слово" gives
    // "Найдено, 3,, слово".
    text.replace(QStringLiteral(",,"), QStringLiteral(","));
    text.replace(QStringLiteral(" ,"), QStringLiteral(","));
    return text;
}

} // namespace SpokenForm

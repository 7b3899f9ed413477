#include "StressText.h"

#include "Cp1251.h"
#include "EntryRules.h"
#include "TextHelpers.h"

#include <QStringDecoder>

namespace StressText {
namespace {

/// Characters that are markup in the editor's stored form and cannot come
/// from another format's text.
QString markupProblem(const QString &text)
{
    for (const char16_t c : {u'<', u'>'}) {
        if (text.contains(c))
            return QStringLiteral("знак «%1» в тексте: в словаре он разметка, а не буква").arg(QChar(c));
    }
    if (text.contains(QLatin1String("##")))
        return QStringLiteral("«##» в тексте: в словаре так записан пробел");
    return {};
}

} // namespace

bool isVowel(QChar c)
{
    static const QString vowels = QStringLiteral("аеёиоуыэюяАЕЁИОУЫЭЮЯaeiouyAEIOUY");
    return vowels.contains(c);
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return Cp1251::decode(bytes.data(), std::size_t(bytes.size()));
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

QStringList lines(const QString &text)
{
    QStringList out;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        out.append(text.mid(begin, i - begin));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        out.append(text.mid(begin));
    return out;
}

Marked fromAcute(const QString &text)
{
    Marked m;
    if (m.problem = markupProblem(text); !m.problem.isEmpty())
        return m;
    // NFC makes й and ё single letters again; a letter that NFC composes with
    // an acute (á, ќ) is taken apart so that its accent is judged as one.
    QString spread;
    for (const QChar c : text.normalized(QString::NormalizationForm_C)) {
        const QString parts = c.decomposition();
        if (c.decompositionTag() == QChar::Canonical && parts.size() == 2 && parts.at(1) == QChar(acute))
            spread += parts;
        else
            spread += c;
    }
    for (qsizetype i = 0; i < spread.size(); ++i) {
        const QChar c = spread.at(i);
        if (c == QChar(acute)) {
            if (i == 0 || !isVowel(spread.at(i - 1))) {
                m.problem = QStringLiteral("знак ударения U+0301 стоит не после гласной");
                return m;
            }
            m.display += u'<';
        } else if (c.isMark()) {
            m.problem = QStringLiteral("знак %1 не знак ударения").arg(characterAt(spread, i));
            return m;
        } else {
            m.letters += c;
            m.display += c;
        }
    }
    return m;
}

Marked fromPlus(const QString &text, bool before)
{
    Marked m;
    if (m.problem = markupProblem(text); !m.problem.isEmpty())
        return m;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'+') {
            m.letters += c;
            m.display += c;
            continue;
        }
        const bool marks = before ? i + 1 < text.size() && isVowel(text.at(i + 1))
                                  : i > 0 && isVowel(text.at(i - 1));
        if (!marks) {
            m.problem = before ? QStringLiteral("знак «+» стоит не перед гласной")
                               : QStringLiteral("знак «+» стоит не после гласной");
            return m;
        }
        if (before) {
            m.letters += text.at(i + 1);
            m.display += text.at(i + 1);
            m.display += u'<';
            ++i;
        } else {
            m.display += u'<';
        }
    }
    return m;
}

namespace {

Written marksAs(const DisplayPron &display, const std::function<void(QString &, QChar vowel)> &stressed)
{
    Written w;
    QString text = display;
    while (text.endsWith(u' '))
        text.chop(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'<') {
            ++w.strayMarks; // a "<" that follows a vowel was taken with it
            continue;
        }
        if (isVowel(c) && i + 1 < text.size() && text.at(i + 1) == u'<') {
            stressed(w.text, c);
            ++i;
            continue;
        }
        w.text += c;
    }
    return w;
}

} // namespace

Written toAcute(const DisplayPron &display)
{
    return marksAs(display, [](QString &out, QChar vowel) {
        out += vowel;
        out += QChar(acute);
    });
}

Written toPlus(const DisplayPron &display, bool before)
{
    return marksAs(display, [before](QString &out, QChar vowel) {
        if (before)
            out += u'+';
        out += vowel;
        if (!before)
            out += u'+';
    });
}

void add(Exchange::Imported &out, qsizetype line, const QString &word, const DisplayPron &display, bool caseSensitive)
{
    if (word.isEmpty()) {
        out.notes.push_back({line, QStringLiteral("пустое слово")});
        return;
    }
    const StoredPron stored = PackPron(word, display, caseSensitive);
    if (const QString problem = EntryRules::problem(word, stored); !problem.isEmpty()) {
        out.notes.push_back({line, problem});
        return;
    }
    out.items.push_back({{word, stored}, line});
}

bool ignoresCase(const StoredPron &stored)
{
    return stored.endsWith(QLatin1String(" /i"));
}

Exchange::Note caseRuleLost(qsizetype entry)
{
    return {entry, QStringLiteral("правило «учитывать регистр» в этом формате не записать: записано без него")};
}

Exchange::Note strayMarksLeftOut(qsizetype entry, int count)
{
    return {entry, QStringLiteral("знак ударения «<» не после гласной ничего не ударяет и не записан (%1)").arg(count)};
}

} // namespace StressText

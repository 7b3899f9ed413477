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

std::vector<QStringView> lines(const QString &text)
{
    std::vector<QStringView> out;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        out.push_back(QStringView(text).sliced(begin, i - begin));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        out.push_back(QStringView(text).sliced(begin));
    return out;
}

Marked fromAcute(const QString &text)
{
    Marked m;
    if (m.problem = markupProblem(text); !m.problem.isEmpty())
        return m;
    // NFC makes й and ё single letters again. Russian and Latin text whose
    // only combining mark is the acute needs none: what NFC would compose
    // with an acute is taken apart again below.
    const bool composed = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x0300 || c == QChar(acute) || (c.unicode() >= 0x0400 && c.unicode() < 0x0500);
    });
    const QString normal = composed ? text : text.normalized(QString::NormalizationForm_C);
    m.letters.reserve(normal.size());
    m.display.reserve(normal.size() + 2);
    for (qsizetype i = 0; i < normal.size(); ++i) {
        QChar c = normal.at(i);
        // A letter that NFC composes with an acute (á, ќ) is taken apart so
        // that its accent is judged as one.
        bool accented = false;
        if (c.decompositionTag() == QChar::Canonical) {
            const QString parts = c.decomposition();
            if (parts.size() == 2 && parts.at(1) == QChar(acute)) {
                c = parts.at(0);
                accented = true;
            }
        }
        if (c == QChar(acute)) {
            if (i == 0 || !StressText::isVowel(normal.at(i - 1)) || m.display.endsWith(u'<')) {
                m.problem = QStringLiteral("знак ударения U+0301 стоит не после гласной");
                return m;
            }
            m.display += u'<';
            continue;
        }
        if (c.isMark()) {
            m.problem = QStringLiteral("знак %1 не знак ударения").arg(characterAt(normal, i));
            return m;
        }
        m.letters += c;
        m.display += c;
        if (accented) {
            if (!StressText::isVowel(c)) {
                m.problem = QStringLiteral("знак ударения U+0301 стоит не после гласной");
                return m;
            }
            m.display += u'<';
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
        const bool marks = before ? i + 1 < text.size() && StressText::isVowel(text.at(i + 1))
                                  : i > 0 && StressText::isVowel(text.at(i - 1));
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

template<typename Stressed>
Written marksAs(const DisplayPron &display, const Stressed &stressed)
{
    Written w;
    QStringView text = display;
    while (text.endsWith(u' '))
        text.chop(1);
    w.text.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'<') {
            ++w.strayMarks; // a "<" that follows a vowel was taken with it
            continue;
        }
        if (StressText::isVowel(c) && i + 1 < text.size() && text.at(i + 1) == u'<') {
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
    // A control character would reach the dictionary file as a byte of its
    // own; a NUL makes the file binary to the next load.
    for (const QString &text : {word, display}) {
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; })) {
            out.notes.push_back({line, QStringLiteral("управляющий символ в записи")});
            return;
        }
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

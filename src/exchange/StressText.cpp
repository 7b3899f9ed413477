#include "StressText.h"

#include "Cp1251.h"
#include "EntryRules.h"
#include "TextHelpers.h"

#include <QStringDecoder>

namespace StressText {
namespace {

/// Characters that are markup in the editor's stored form and cannot come
/// from another format's text.
QString markupProblem(QStringView text)
{
    for (const char16_t c : {u'<', u'>'}) {
        if (text.contains(c))
            return QStringLiteral("знак «%1» в тексте: в словаре он разметка, а не буква").arg(QChar(c));
    }
    if (text.contains(QLatin1String("##")))
        return QStringLiteral("«##» в тексте: в словаре так записан пробел");
    return {};
}

/// Empties @p m for the next text, keeping its strings' room.
void reset(Marked &m)
{
    m.letters.truncate(0);
    m.display.truncate(0);
    m.problem.truncate(0);
}

QString accentNotAfterVowel()
{
    return QStringLiteral("знак ударения U+0301 стоит не после гласной");
}

} // namespace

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

bool fromAcute(QStringView text, Marked &m)
{
    reset(m);
    if (m.problem = markupProblem(text); !m.problem.isEmpty())
        return false;
    // NFC makes й and ё single letters again. Russian and Latin text whose
    // only combining mark is the acute needs none: what NFC would compose
    // with an acute is taken apart again below.
    const bool composed = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x0300 || c == QChar(acute) || (c.unicode() >= 0x0400 && c.unicode() < 0x0500);
    });
    QString normalised;
    if (!composed) {
        normalised = text.toString().normalized(QString::NormalizationForm_C);
        text = normalised;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        // A letter that NFC composes with an acute (á, ќ) is taken apart so
        // that its accent is judged as one. А..я and ASCII hold none.
        bool accented = false;
        if (c.unicode() >= 0xC0 && !(c.unicode() >= 0x0410 && c.unicode() <= 0x044F)
            && c.decompositionTag() == QChar::Canonical) {
            const QString parts = c.decomposition();
            if (parts.size() == 2 && parts.at(1) == QChar(acute)) {
                c = parts.at(0);
                accented = true;
            }
        }
        if (c == QChar(acute)) {
            if (i == 0 || !StressText::isVowel(text.at(i - 1)) || m.display.endsWith(u'<')) {
                m.problem = accentNotAfterVowel();
                return false;
            }
            m.display += u'<';
            continue;
        }
        if (c.isMark()) {
            m.problem = QStringLiteral("знак %1 не знак ударения").arg(characterAt(text.toString(), i));
            return false;
        }
        m.letters += c;
        m.display += c;
        if (accented) {
            if (!StressText::isVowel(c)) {
                m.problem = accentNotAfterVowel();
                return false;
            }
            m.display += u'<';
        }
    }
    return true;
}

bool fromPlus(QStringView text, bool before, Marked &m)
{
    reset(m);
    if (m.problem = markupProblem(text); !m.problem.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'+') {
            m.letters += c;
            m.display += c;
            continue;
        }
        const bool marks = before ? i + 1 < text.size() && StressText::isVowel(text.at(i + 1)) : i > 0 && StressText::isVowel(text.at(i - 1));
        if (!marks) {
            m.problem = before ? QStringLiteral("знак «+» стоит не перед гласной")
                               : QStringLiteral("знак «+» стоит не после гласной");
            return false;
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
    return true;
}

namespace {

template<typename Stressed>
int appendMarked(QStringView text, QString &out, const Stressed &stressed)
{
    int stray = 0;
    while (text.endsWith(u' '))
        text.chop(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'<') {
            ++stray; // a "<" that follows a vowel was taken with it
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == u'<' && StressText::isVowel(c)) {
            stressed(out, c);
            ++i;
            continue;
        }
        out += c;
    }
    return stray;
}

} // namespace

int appendAcute(QStringView display, QString &out)
{
    return appendMarked(display, out, [](QString &to, QChar vowel) {
        to += vowel;
        to += QChar(acute);
    });
}

int appendPlus(QStringView display, bool before, QString &out)
{
    return appendMarked(display, out, [before](QString &to, QChar vowel) {
        if (before)
            to += u'+';
        to += vowel;
        if (!before)
            to += u'+';
    });
}

void add(Exchange::Imported &out, qsizetype line, QStringView word, QStringView display, bool caseSensitive,
         QString &stored)
{
    if (word.isEmpty()) {
        out.notes.push_back({line, QStringLiteral("пустое слово")});
        return;
    }
    // A control character would reach the dictionary file as a byte of its
    // own; a NUL makes the file binary to the next load.
    for (const QStringView text : {word, display}) {
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; })) {
            out.notes.push_back({line, QStringLiteral("управляющий символ в записи")});
            return;
        }
    }
    stored.truncate(0);
    appendPacked(word, display, caseSensitive, stored);
    if (QString problem = EntryRules::problem(word, stored); !problem.isEmpty()) {
        out.notes.push_back({line, std::move(problem)});
        return;
    }
    out.add(word, stored, line);
}

bool ignoresCase(QStringView stored)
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

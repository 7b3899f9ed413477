#pragma once

#include "Exchange.h"
#include "Pronunciation.h"

#include <QString>
#include <QStringView>

#include <vector>

/// The pieces the formats share: text decoding, lines, and the stress marks
/// of the other formats turned into the editor's "<" and back.
namespace StressText {

/// The combining acute accent that dictionaries write over a stressed vowel.
inline constexpr char16_t acute = u'\u0301';

/// True for the vowels a stress mark follows as the speech engine reads the
/// marks: Russian and Latin, either case.
bool isVowel(QChar c);

/// @p bytes as text: UTF-8 (without a leading byte order mark) when they are
/// valid UTF-8, Windows-1251 otherwise.
QString decode(QByteArrayView bytes);

/// The lines of @p text, ended by LF, CR LF or a lone CR; valid while @p text is.
std::vector<QStringView> lines(const QString &text);

/// A text of another format as the editor's display form, or why it cannot be.
struct Marked
{
    QString letters;     ///< the text without its marks
    DisplayPron display; ///< the text with "<" after each stressed vowel
    QString problem;     ///< empty when the text converted
};

/// @p text with combining acute accents (normalised to NFC first; a letter
/// that holds an acute, such as «á», counts as the letter and the accent).
/// An accent not after a vowel, and every other combining mark, is a problem.
Marked fromAcute(const QString &text);

/// @p text with "+" before (@p before) or after each stressed vowel. A "+"
/// that marks no vowel is a problem.
Marked fromPlus(const QString &text, bool before);

/// A display form written out in another format's marks.
struct Written
{
    QString text;
    /// The "<" that follow no vowel and so were left out: they stress nothing.
    int strayMarks = 0;
};

/// @p display with U+0301 after each stressed vowel; spaces at its end (the
/// padding the editor adds) are left out.
Written toAcute(const DisplayPron &display);
/// @p display with "+" before (@p before) or after each stressed vowel.
Written toPlus(const DisplayPron &display, bool before);

/// Adds the entry (@p word, @p display) read from @p line to @p out, stored as
/// the editor stores it; or, when the editor would refuse it, a note with the
/// editor's reason.
void add(Exchange::Imported &out, qsizetype line, const QString &word, const DisplayPron &display,
         bool caseSensitive);

/// Whether a stored pronunciation ignores letter case (ends in " /i").
bool ignoresCase(const StoredPron &stored);

/// The note a writer gives an entry whose case rule the format cannot hold.
Exchange::Note caseRuleLost(qsizetype entry);
/// The note a writer gives an entry with @p count stress marks after no vowel.
Exchange::Note strayMarksLeftOut(qsizetype entry, int count);

} // namespace StressText

#pragma once

#include <QString>
#include <QStringView>

/// A pronunciation as the dictionary file stores it: "<", the body with every
/// space written as "##", ">", and " /i" when the word ignores letter case.
using StoredPron = QString;

/// A pronunciation as the user edits it: plain text, "<" marks stress.
using DisplayPron = QString;

/// Stored form to display form. Each step applies only where it matches:
/// a trailing " /i" goes, then a leading "<", then a trailing ">", then
/// every "##" becomes a space.
DisplayPron UnpackPron(const StoredPron &stored);

/// Appends UnpackPron(@p stored) to @p out, without a string of its own:
/// for conversions of many rows through one buffer.
void appendUnpacked(QStringView stored, QString &out);

/// Display form to stored form for @p word. The pronunciation is padded with
/// spaces at its end until it holds as many spaces as the word.
StoredPron PackPron(const QString &word, const DisplayPron &display, bool caseSensitive);

/// Appends PackPron(@p word, @p display, @p caseSensitive) to @p out.
void appendPacked(QStringView word, QStringView display, bool caseSensitive, QString &out);
/// Writes PackPron(@p word, @p display, @p caseSensitive) at @p to, which has
/// room for twice the characters of @p display and of @p word, and 5 more;
/// returns the end of what was written.
char16_t *packInto(QStringView word, QStringView display, bool caseSensitive, char16_t *to);

/// The row-click test of the case flag: true (match case) unless the last two
/// characters of @p stored are "/i". Differs from UnpackPron's " /i" test.
bool storedPronMatchesCase(const StoredPron &stored);

/// Whether @p c is a Russian vowel letter: a stress mark "<" right after one
/// stresses it.
bool isVowel(QChar c);

/// @p display as a dictionary prints stress: each "<" right after a vowel
/// becomes an acute accent over that vowel ("ба<нты" gives "ба́нты"); a "<"
/// anywhere else stays.
QString accentedPron(const DisplayPron &display);

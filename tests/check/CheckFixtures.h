#pragma once

#include "Cp1251.h"
#include "DictionaryFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

/// Small dictionary files, one for each kind of finding, with the findings
/// expected in them as "LINE: message". Shared by the test of the check and
/// the test of the lexomat-check program.
namespace CheckFixtures {

// One file and its expected outcome. The table fills it by position, so a field added or moved
// here shifts every row of the table.
struct Fixture
{
    // Serves as the test row's tag, as the stem of the file name on disk and as the key of a
    // lookup that takes the first match, so it must be unique and fit for a file name. It points
    // at a string literal, which outlives the table.
    const char *name;
    // The encoding the check is told to use, which need not be the one the bytes are in:
    // "looks-utf8" holds UTF-8 and is checked as Cp1251.
    DictionaryFile::Encoding encoding;
    QByteArray bytes;
    // The Russian messages in the order they are reported; the lists are compared whole, so order
    // matters as much as wording. Empty means nothing is found, for which the program exits with
    // 0.
    QStringList expected;
};

// Turns literals written in this UTF-8 source into the single-byte form that a Cp1251 row needs.
inline QByteArray cp1251(const QString &text)
{
    // The encoder appends to the buffer it is given, so it must start empty.
    QByteArray out;
    Cp1251::encodeAppend(text, out);
    return out;
}

/// A file as the editor writes it: header, @p entries (lines without their
/// CR LF), footer.
inline QByteArray saved(const QStringList &entries)
{
    QString text = QStringLiteral("// cp1251\r\n// Редактор словаря Quillfern 0.2.0\r\n");
    // An empty string among the entries still takes a line of its own and so counts in the
    // numbering.
    for (const QString &line : entries)
        text += line + QStringLiteral("\r\n");
    return cp1251(text + QStringLiteral("// End of file\r\n"));
}

// Returns the table by value. A reference to a row is good only while the caller keeps the vector,
// so a caller handing rows on has to store it first.
inline std::vector<Fixture> all()
{
    using E = DictionaryFile::Encoding;
    // The common tail of the bad-character messages, put after the character's own description,
    // hence the leading space. A printable character is described as «k» (U+006B), a control
    // character by its code alone, as U+0001.
    const QString badChar = QStringLiteral(" в произношении, где ожидаются только буквы кириллицы, пробелы, дефисы "
                                           "и знак ударения «<»");
    return {
        {"clean", E::Cp1251,
         saved({QStringLiteral("бок о бок :\t<бо<к##о##бо<к>"), QStringLiteral("дом :\t<до<м> /i"),
                QStringLiteral("по-русски :\t<по-ру<сски> /i"), QStringLiteral("свекла :\t<свё<кла> /i"),
                QStringLiteral("свёкла :\t<свё<кла> /i")}),
         {}},
        {"no-colon", E::Cp1251,
         saved({QStringLiteral("дом :\t<до<м>"), QStringLiteral("просто текст"), QString(), QStringLiteral(" \t "),
                QStringLiteral("кот :\t<ко<т>")}),
         {QStringLiteral("4: строка пропущена: в ней нет двоеточия «:»")}},
        {"too-short", E::Cp1251, saved({QStringLiteral("a:b"), QStringLiteral("дом :\t<до<м>")}),
         {QStringLiteral("3: строка пропущена: в ней не больше 3 символов")}},
        {"commented-entry", E::Cp1251,
         saved({QStringLiteral("// Автор: Иван"), QStringLiteral("дом :\t<до<м>"), QStringLiteral("//кот :\t<ко<т>")}),
         {QStringLiteral("5: строка пропущена: это комментарий «//», похожий на запись")}},
        // The LF ends line 3 for an editor, so the lines after it count one more.
        {"lone-line-feed", E::Cp1251,
         cp1251(QStringLiteral("// cp1251\r\nдом :\t<до<м>\r\nкот :\t<ко<т>\nпёс :\t<пё<с>\r\n"
                               "сон :\t<со<н>\r\nсон :\t<со<н>\r\n")),
         {QStringLiteral("3: перевод строки LF без CR: словарь прочитает всё до следующего CR как одну строку"),
          QStringLiteral("3: знак «>» внутри произношения"), QStringLiteral("3: символ U+000A") + badChar,
          QStringLiteral("3: знак ударения «<» не после гласной: «:<пё<с»"),
          QStringLiteral("3: два знака ударения в одном слове: «:<пё<с»"), QStringLiteral("6: повтор строки 5")}},
        {"empty-word", E::Cp1251, saved({QStringLiteral("    :\t<ко<т>")}),
         {QStringLiteral("3: пустое слово")}},
        {"word-comment", E::Cp1251, saved({QStringLiteral("  //кот :\t<ко<т>")}),
         {QStringLiteral("3: слово начинается с «//»: сохранённая редактором, строка станет комментарием")}},
        {"word-tab", E::Cp1251, saved({QStringLiteral("ко\tт :\t<ко<т>")}),
         {QStringLiteral("3: в слове есть знак табуляции")}},
        {"pron-shape", E::Cp1251,
         saved({QStringLiteral("дом :\t<до<м> /I"), QStringLiteral("кот : <ко<т>"), QStringLiteral("пёс :\tпё<с")}),
         {QStringLiteral("3: произношение не в виде «<…>» или «<…> /i»"),
          QStringLiteral("4: произношение не в виде «<…>» или «<…> /i»"),
          QStringLiteral("5: произношение не в виде «<…>» или «<…> /i»")}},
        {"empty-pron", E::Cp1251, saved({QStringLiteral("кот :\t<>"), QStringLiteral("пёс :\t<> /i")}),
         {QStringLiteral("3: пустое произношение"), QStringLiteral("4: пустое произношение")}},
        {"closing-mark-inside", E::Cp1251, saved({QStringLiteral("кот :\t<ко<т>ик>")}),
         {QStringLiteral("3: знак «>» внутри произношения")}},
        {"bad-character", E::Cp1251,
         saved({QStringLiteral("кот :\t<ко<тk>"), QStringLiteral("пёс :\t<пё<с1>"), QStringLiteral("дом :\t<до<м#>"),
                QStringLiteral("нью йорк :\t<нью##йо<рк>"), QStringLiteral("сон :\t<со<\u0001н>")}),
         {QStringLiteral("3: символ «k» (U+006B)") + badChar, QStringLiteral("4: символ «1» (U+0031)") + badChar,
          QStringLiteral("5: символ «#» (U+0023)") + badChar, QStringLiteral("7: символ U+0001") + badChar}},
        {"stress-not-after-vowel", E::Cp1251,
         saved({QStringLiteral("кот :\t<к<от>"), QStringLiteral("дом :\t<<дом>"),
                QStringLiteral("нью йорк :\t<нью##<йорк>")}),
         {QStringLiteral("3: знак ударения «<» не после гласной: «к<от»"),
          QStringLiteral("4: знак ударения «<» не после гласной: «<дом»"),
          QStringLiteral("5: знак ударения «<» не после гласной: «<йорк»")}},
        {"two-stresses", E::Cp1251,
         saved({QStringLiteral("мама :\t<ма<ма<>"), QStringLiteral("из-за :\t<и<з-за<>")}),
         {QStringLiteral("3: два знака ударения в одном слове: «ма<ма<»")}},
        {"repeat", E::Cp1251,
         saved({QStringLiteral("дом :\t<до<м>"), QStringLiteral("дом :\t<до<м>"), QStringLiteral("кот :\t<ко<т>"),
                QStringLiteral("  дом  :\t<до<м>")}),
         {QStringLiteral("4: повтор строки 3"), QStringLiteral("6: повтор строки 3")}},
        {"conflict", E::Cp1251,
         saved({QStringLiteral("замок :\t<за<мок>"), QStringLiteral("замок :\t<замо<к>"),
                QStringLiteral("Замок :\t<замо<к>")}),
         {QStringLiteral("4: другое произношение того же слова, что в строке 3")}},
        {"case-rule-conflict", E::Cp1251,
         saved({QStringLiteral("мука :\t<му<ка>"), QStringLiteral("мука :\t<му<ка> /i"),
                QStringLiteral("белка :\t<бе<лка> /i"), QStringLiteral("белка :\t<бе<лка>")}),
         {QStringLiteral("4: то же произношение, что в строке 3, но здесь регистр не учитывается (« /i»), а там "
                         "учитывается"),
          QStringLiteral("6: то же произношение, что в строке 5, но здесь регистр учитывается, а там нет (« /i»)")}},
        {"conflict-and-case-rule", E::Cp1251,
         saved({QStringLiteral("замок :\t<за<мок>"), QStringLiteral("замок :\t<замо<к> /i")}),
         {QStringLiteral("4: другое произношение и другое правило регистра, чем в строке 3")}},
        // Both spellings with one reading is how a dictionary should hold them.
        {"yo-variant", E::Cp1251,
         saved({QStringLiteral("шофер :\t<шофе<р>"), QStringLiteral("шофёр :\t<шофё<р>"),
                QStringLiteral("свекла :\t<свё<кла>"), QStringLiteral("свёкла :\t<свё<кла>"),
                QStringLiteral("Шофёр :\t<шофе<р>")}),
         {QStringLiteral("4: слово отличается от «шофер» в строке 3 только буквой ё/е, а произношение другое")}},
        // Found whichever comes first; no clash where neither ignores case, or
        // where both read alike.
        {"case-variant", E::Cp1251,
         saved({QStringLiteral("кот :\t<ко<т> /i"), QStringLiteral("Кот :\t<ка<т>"), QStringLiteral("Лев :\t<ле<ф>"),
                QStringLiteral("лев :\t<ле<в> /i"), QStringLiteral("Орёл :\t<арё<л>"),
                QStringLiteral("орёл :\t<орё<л>"), QStringLiteral("Мир :\t<ми<р>"),
                QStringLiteral("мир :\t<ми<р> /i")}),
         {QStringLiteral("4: слово отличается от «кот» в строке 3 только регистром, одно из них регистр не "
                         "учитывает, а произношение другое"),
          QStringLiteral("6: слово отличается от «Лев» в строке 5 только регистром, одно из них регистр не "
                         "учитывает, а произношение другое")}},
        // A text editor's UTF-8 read as Windows-1251: the letters come out
        // as other Cyrillic letters, and the first line says why.
        {"looks-utf8", E::Cp1251, QStringLiteral("// cp1251\r\nдом :\t<до<м>\r\n").toUtf8(),
         {QStringLiteral("1: файл похож на текст в UTF-8, а не в Windows-1251; проверьте его с --encoding=utf-8"),
          QStringLiteral("2: знак ударения «<» не после гласной: «РґРѕ<Рј»")}},
        // A character of no Windows-1251 byte, in an entry or in a comment;
        // the length test counts characters, not bytes; the byte order mark
        // is no part of the text.
        {"unencodable", E::Utf8,
         QByteArray("\xEF\xBB\xBF") + QStringLiteral("// cp1251 😀\r\nкафе :\t<кафе<>\r\ncafé :\t<кафэ<> /i\r\nа:б\r\n").toUtf8(),
         {QStringLiteral("1: символ «😀» (U+1F600) нельзя записать в кодировке Windows-1251"),
          QStringLiteral("3: символ «é» (U+00E9) нельзя записать в кодировке Windows-1251"),
          QStringLiteral("4: строка пропущена: в ней не больше 3 символов")}},
        // A replacement character written out is a character like any other.
        {"bad-utf8", E::Utf8, QByteArray("// \xEF\xBF\xBD\r\n\xD0\xB4\xD0\xBE\xD0\xBC :\t<\xFF>\r\n"),
         {QStringLiteral("1: символ «\uFFFD» (U+FFFD) нельзя записать в кодировке Windows-1251"),
          QStringLiteral("2: байты, которые не являются текстом UTF-8"),
          QStringLiteral("2: символ «\uFFFD» (U+FFFD)") + badChar}},
    };
}

} // namespace CheckFixtures

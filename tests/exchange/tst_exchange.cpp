// The stress formats read and written without a window: each format's rules
// on small lines, the fixtures in fixtures/, round trips through every format,
// what each writer cannot carry, and the dry run of an import.

#include "DictGen.h"
#include "DictionaryFile.h"
#include "EntryRules.h"
#include "Exchange.h"
#include "ImportPlan.h"
#include "StressText.h"
#include "TestFiles.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

using Exchange::Format;
using namespace Qt::Literals::StringLiterals;

// Lets a Format travel as a test table's column through Qt's type system. The macro specialises a
// Qt template, so it has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(Exchange::Format)

namespace {

/// What a reader made of a text, in a form a table can state: entries as
/// "word|stored pron@line", notes as "line: reason".
struct Read
{
    // For example "замок|<за<мок> /i@1": the word, the pronunciation as the dictionary stores it,
    // and the line of the file it came from.
    QStringList entries;
    QStringList notes;
};

// A failure of the whole reading is not carried over: a file that could not be read looks here
// like one with no entries. Tests to which that matters check Imported::failure themselves.
Read readAs(Format format, const QByteArray &bytes)
{
    const Exchange::Imported in = Exchange::read(format, bytes);
    Read out;
    // The lines stand in step with the entries: in.lines[i] is the line that entry i was read
    // from.
    for (std::size_t i = 0; i < in.entries.size(); ++i)
        out.entries << QStringLiteral("%1|%2@%3").arg(in.entries.word(i), in.entries.pron(i)).arg(in.lines[i]);
    for (const Exchange::Note &note : in.notes)
        out.notes << QStringLiteral("%1: %2").arg(note.line).arg(note.reason);
    return out;
}

QString fixture(const char *name)
{
    // FIXTURES comes from the build and must be a string literal, since it is joined here to the
    // slash at compile time.
    return QStringLiteral(FIXTURES "/") + QLatin1String(name);
}

/// The notes' lines, for tables that do not spell out each reason.
QList<qsizetype> noteLines(const std::vector<Exchange::Note> &notes)
{
    // The order and repeats of the notes are kept, so a line noted twice shows twice and a
    // comparison with a table also checks how many notes there are.
    QList<qsizetype> out;
    for (const Exchange::Note &n : notes)
        out << n.line;
    return out;
}


/// Pieces of lines that are letters, vowels, or markup in one format or
/// another; with @p cp1251, only those Windows-1251 holds whose bytes never
/// read as UTF-8 (no ё, no other Latin).
QString randomText(QRandomGenerator &random, int pieces, bool cp1251)
{
    // The count is of pieces, not characters: one piece may be a single letter or a whole "
    // $capital". Letters from А to я take the bytes C0 to FF in Windows-1251, and none of those
    // can continue a UTF-8 sequence, so a text holding one cannot pass for UTF-8.
    static const QStringList common{u"за"_s, u"мок"_s, u"о"_s, u"а"_s, u"я"_s, u"й"_s, u"ЗА"_s, u"Мо"_s, u"ы"_s,
                                    u"ab"_s, u"e"_s, u"x"_s, u" "_s, u"  "_s, u"\t"_s, u"="_s, u"+"_s, u"<"_s,
                                    u">"_s, u"##"_s, u"#"_s, u":"_s, u"//"_s, u"/i"_s, u" /i"_s, u"$1"_s, u" $2"_s,
                                    u" $capital"_s, u" $9"_s, u"("_s, u")"_s, u"?3 "_s, u"_"_s, u"&"_s};
    // The acute accent stands here twice so that it is drawn twice as often as its neighbours,
    // which gives more lines with a stress mark.
    static const QStringList unicode{u"ё"_s, u"\u0301"_s, u"\u0301"_s, u"\u0300"_s, u"\u00e9"_s, u"\u00e1"_s};
    QString text;
    for (int i = 0; i < pieces; ++i) {
        // One draw covers both lists laid end to end. With 34 common pieces and 6 others, k runs
        // from 0 to 39: 33 is the last common piece, 34 is ё and 35 the first accent. With cp1251
        // the range stops at 33.
        const auto n = quint32(common.size() + (cp1251 ? 0 : unicode.size()));
        const auto k = qsizetype(random.bounded(n));
        text += k < common.size() ? common.at(k) : unicode.at(k - common.size());
    }
    return text;
}

/// @p text, of ASCII and А..я, in Windows-1251.
QByteArray inCp1251(const QString &text)
{
    // А, U+0410, becomes 0xC0 and я, U+044F, becomes 0xFF. The text must hold nothing else beyond
    // ASCII: ё, U+0451, would come to 0x101, which cut to one byte is 0x01. This is why callers
    // draw the text with cp1251 set.
    QByteArray out;
    for (const QChar c : text)
        out += c.unicode() < 0x80 ? char(c.unicode()) : char(c.unicode() - 0x0410 + 0xC0);
    return out;
}

/// What a reader made, its line numbers moved on by @p before, added to @p out.
void appendRead(Exchange::Imported &out, const Exchange::Imported &part, qsizetype before)
{
    for (std::size_t i = 0; i < part.entries.size(); ++i) {
        out.entries.append(part.entries.word(i), part.entries.pron(i));
        out.lines.push_back(part.lines[i] + before);
    }
    for (const Exchange::Note &note : part.notes)
        out.notes.push_back({note.line + before, note.reason});
}

} // namespace

// A slot named with _data fills the table for the test of the same name, and Qt Test then runs
// that test once per row. The class has no fields, so no test depends on what another left behind.
// The random tests start from a fixed seed, so a failing run can be repeated exactly.
class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data();
    void readsLines();
    void readsFixtures_data();
    void readsFixtures();
    void refusesWhatTheEditorRefuses_data();
    void refusesWhatTheEditorRefuses();
    void brokenPlsIsAFailure_data();
    void brokenPlsIsAFailure();
    void roundTrip_data();
    void roundTrip();
    void generatedDictionaryRoundTrips_data();
    void generatedDictionaryRoundTrips();
    void writersReportWhatTheyCannotCarry_data();
    void writersReportWhatTheyCannotCarry();
    void writesTheShapes_data();
    void writesTheShapes();
    void plsCarriesPhonemes();
    void plsReadsAlikeWithOtherMarkup_data();
    void plsReadsAlikeWithOtherMarkup();
    void plsPlainReadingNeverDiffers();
    void plsLexemesReadAlikeEitherWay();
    void textHelpersAgreeWithQt();
    void plainTextsReadAsAnyText();
    void plainLinesReadAsTheLongWay_data();
    void plainLinesReadAsTheLongWay();
    void readsInPartsAsLineByLine_data();
    void readsInPartsAsLineByLine();
    void writesInPartsAsRowByRow_data();
    void writesInPartsAsRowByRow();
    void convertsDictionaryAsReadThenWritten_data();
    void convertsDictionaryAsReadThenWritten();
    void formatNames();
    void planSortsEntries();
    void planChoicesMakeTheChanges_data();
    void planChoicesMakeTheChanges();
    void planMeetsEntriesAsOneByOne_data();
    void planMeetsEntriesAsOneByOne();
};

// Expected entries and notes are in the form readAs gives. In the stored pronunciation "<" opens
// the text and also follows a stressed vowel, ">" closes it, "##" stands for a space, and a final
// " /i" says that case is ignored.
void TestExchange::readsLines_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("notes");

    // One marked word gives both halves of the entry: with the mark taken out it is the word
    // замок, and with the mark turned into "<" after the vowel it is <за<мок> /i.
    QTest::newRow("acute: one stressed word") << Format::Acute << u"за\u0301мок"_qs
                                              << QStringList{u"замок|<за<мок> /i@1"_qs} << QStringList{};
    // A breve or diaeresis written as a separate character joins its letter first, so that the
    // word in the dictionary is spelled with the single letters й and ё.
    QTest::newRow("acute: decomposed й and ё become letters")
        << Format::Acute << u"и\u0306ога\u0301\nе\u0308лка"_qs << QStringList{u"йога|<йога<> /i@1"_qs, u"ёлка|<ёлка> /i@2"_qs}
        << QStringList{};
    // Composing the text would turn e and the accent into é, but here the accent is a stress: the
    // reader must still see a plain e followed by a mark.
    QTest::newRow("acute: a letter composed with its accent") << Format::Acute << u"cafe\u0301"_qs
                                                              << QStringList{u"cafe|<cafe<> /i@1"_qs} << QStringList{};
    QTest::newRow("acute: word and pronunciation, CR LF, blank lines")
        << Format::Acute << u"\r\nСША\tсэ шэ а\u0301\r\n\r\n"_qs << QStringList{u"США|<сэ##шэ##а<> /i@2"_qs}
        << QStringList{};
    QTest::newRow("acute: two stresses, a phrase") << Format::Acute << u"на\u0301 гору"_qs
                                                   << QStringList{u"на гору|<на<##гору> /i@1"_qs} << QStringList{};
    QTest::newRow("acute: accent after a consonant")
        << Format::Acute << u"м\u0301ама\nмама"_qs << QStringList{u"мама|<мама> /i@2"_qs}
        << QStringList{u"1: знак ударения U+0301 стоит не после гласной"_qs};
    // U+045C is к with the acute already joined, and it must be refused just as the two separate
    // characters are. In the second line the second accent follows an accent and not a vowel.
    QTest::newRow("acute: a consonant composed with its accent, two accents")
        << Format::Acute << u"\u045Cот\nма\u0301\u0301ма"_qs << QStringList{}
        << QStringList{u"1: знак ударения U+0301 стоит не после гласной"_qs, u"2: знак ударения U+0301 стоит не после гласной"_qs};
    QTest::newRow("acute: accent first") << Format::Acute << u"\u0301а"_qs
                                         << QStringList{} << QStringList{u"1: знак ударения U+0301 стоит не после гласной"_qs};
    QTest::newRow("acute: a grave accent is no stress mark")
        << Format::Acute << u"са\u0300молёт"_qs << QStringList{}
        << QStringList{u"1: знак «\u0300» (U+0300) не знак ударения"_qs};
    QTest::newRow("acute: markup of the dictionary in the text")
        << Format::Acute << u"а<б\nа##б\nа>б"_qs << QStringList{}
        << QStringList{u"1: знак «<» в тексте: в словаре он разметка, а не буква"_qs,
                       u"2: «##» в тексте: в словаре так записан пробел"_qs,
                       u"3: знак «>» в тексте: в словаре он разметка, а не буква"_qs};
    // The length 9 is given because the text holds a NUL, at which a plain literal would be taken
    // to end: а, NUL, б, line feed, в, U+0001, г, line feed, д.
    QTest::newRow("acute: control characters") << Format::Acute << QStringView(std::u16string_view(u"а\u0000б\nв\u0001г\nд", 9)).toString()
                                               << QStringList{u"д|<д> /i@3"_qs}
                                               << QStringList{u"1: управляющий символ в записи"_qs,
                                                              u"2: управляющий символ в записи"_qs};
    QTest::newRow("acute: two tabs") << Format::Acute << u"а\tб\tв"_qs << QStringList{}
                                     << QStringList{u"1: в строке больше одного разделителя «табуляция»"_qs};
    // A pronunciation of spaces counts as absent and the word is used in its place. PLS treats a
    // blank alias otherwise, as an error; see refusesWhatTheEditorRefuses.
    QTest::newRow("acute: empty pronunciation") << Format::Acute << u"слово\t "_qs << QStringList{u"слово|<слово> /i@1"_qs}
                                                << QStringList{};
    // The text is left empty on purpose: readsLines finds "Windows-1251" in the row's name and
    // puts its own bytes in. Renaming the row would change what it tests.
    QTest::newRow("acute: Windows-1251 bytes are read too")
        << Format::Acute << QString() << QStringList{u"мама|<мама> /i@1"_qs} << QStringList{};

    QTest::newRow("plus-before: word alone") << Format::PlusBefore << u"м+ало"_qs << QStringList{u"мало|<ма<ло> /i@1"_qs}
                                             << QStringList{};
    // The word is kept as spelled, Анкара, while the pronunciation is taken as written after the
    // "=", so the two may differ in case.
    QTest::newRow("plus-before: word=pronunciation")
        << Format::PlusBefore << u"атлас=+атлас\nАнкара=анкар+а"_qs
        << QStringList{u"атлас|<а<тлас> /i@1"_qs, u"Анкара|<анкара<> /i@2"_qs} << QStringList{};
    // In "+мало" a consonant follows the mark, and in "мал+" nothing does. Both are refused with
    // the same reason.
    QTest::newRow("plus-before: + before a consonant")
        << Format::PlusBefore << u"+мало\nмал+"_qs << QStringList{}
        << QStringList{u"1: знак «+» стоит не перед гласной"_qs, u"2: знак «+» стоит не перед гласной"_qs};
    QTest::newRow("plus-before: two =") << Format::PlusBefore << u"а=б=в"_qs << QStringList{}
                                        << QStringList{u"1: в строке больше одного разделителя «=»"_qs};
    // The pair on the second line is split at a tab: the plus formats take it as a separator
    // beside "=".
    QTest::newRow("plus-after: word alone, tab pair")
        << Format::PlusAfter << u"ма+ло\nзамок\tзамо+к"_qs << QStringList{u"мало|<ма<ло> /i@1"_qs, u"замок|<замо<к> /i@2"_qs}
        << QStringList{};
    QTest::newRow("plus-after: + first") << Format::PlusAfter << u"+мало"_qs << QStringList{}
                                         << QStringList{u"1: знак «+» стоит не после гласной"_qs};

    // The number counts vowels: $2 in замок marks the о. For a phrase in brackets the count runs
    // through the whole phrase, so $1 marks the а of на. Extra spaces inside the brackets shrink
    // to one, and a comment after "//" is dropped.
    QTest::newRow("espeak: syllables and a phrase")
        << Format::Espeak << u"замок $2\n  (на  гору)   $1 // comment\n"_qs
        << QStringList{u"замок|<замо<к> /i@1"_qs, u"на гору|<на<##гору> /i@2"_qs} << QStringList{};
    // The list holds these words in lower case with a flag. Reading applies the flag to word and
    // pronunciation alike and leaves out " /i", since an entry that depends on case must not
    // ignore it.
    QTest::newRow("espeak: case flags") << Format::Espeak << u"рим $1 $capital\nнато $1 $allcaps"_qs
                                        << QStringList{u"Рим|<Ри<м>@1"_qs, u"НАТО|<НА<ТО>@2"_qs} << QStringList{};
    // One line for each ground of refusal, and none gives an entry. The word стол has one vowel,
    // so $3 names a syllable it lacks, while without a flag it carries no stress to take over.
    QTest::newRow("espeak: phonemes, other flags, conditions, no stress")
        << Format::Espeak << u"молоко m%Vlak'o\nа $u\n?3 замок $2\nстол\nстол $3\nдом $1 $1\n(на гору $1"_qs << QStringList{}
        << QStringList{u"1: строка задаёт фонемы «m%Vlak'o»: переносится только ударение ($1…$7)"_qs,
                       u"2: флаг «$u» не переносится"_qs, u"3: условная строка eSpeak NG («?3») не переносится"_qs,
                       u"4: строка не задаёт ударного слога ($1…$7)"_qs, u"5: в «стол» нет 3-го слога"_qs,
                       u"6: два флага ударного слога"_qs, u"7: скобка фразы не закрыта"_qs};

    // Comments and the blank line pass without a note, while a line that could have been meant as
    // an entry is reported. "a:b" has a colon but only three characters, one short of the four a
    // dictionary line needs.
    QTest::newRow("exc: entries as the editor reads them, skipped lines reported")
        << Format::Exc << u"// cp1251\r\nслово :\t<сло<во> /i\r\nбез двоеточия\r\n\r\na:b\r\n// End of file\r\n"_qs
        << QStringList{u"слово|<сло<во> /i@2"_qs}
        << QStringList{u"3: нет двоеточия: строка не запись словаря"_qs,
                       u"5: строка короче четырёх знаков: словарь её пропускает"_qs};
}

void TestExchange::readsLines()
{
    QFETCH(Format, format);
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, notes);
    // The dictionary rows leave this empty and are encoded below, because their text is to arrive
    // as Windows-1251 bytes.
    QByteArray bytes = format == Format::Exc ? QByteArray() : text.toUtf8();
    if (format == Format::Exc || QByteArray(QTest::currentDataTag()).contains("Windows-1251")) {
        // Windows-1251, as the dictionary and older word lists are written.
        const QString cp = format == Format::Exc ? text : u"мама"_qs;
        QStringEncoder encoder("windows-1251");
        bytes = encoder.encode(cp);
        // A character the encoding lacks would be replaced silently, and the row would then test
        // another text than the one it shows.
        QVERIFY(!encoder.hasError());
    }
    const Read got = readAs(format, bytes);
    QCOMPARE(got.entries, entries);
    QCOMPARE(got.notes, notes);
}

// The notes are given by line alone here; their wording is checked by readsLines.
void TestExchange::readsFixtures_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<qsizetype>>("noted");

    QTest::newRow("acute.txt") << Format::Acute << fixture("acute.txt")
                               << QStringList{u"замок|<за<мок> /i@1"_qs, u"замок|<замо<к> /i@2"_qs, u"свёкла|<свёкла> /i@3"_qs,
                                              u"нью йорк|<нью##йо<рк> /i@4"_qs, u"США|<сэ##шэ##а<> /i@5"_qs}
                               << QList<qsizetype>{};
    QTest::newRow("ru_extra") << Format::Espeak << fixture("ru_extra")
                              << QStringList{u"замок|<за<мок> /i@2"_qs, u"замок|<замо<к> /i@3"_qs,
                                             u"на гору|<на<##гору> /i@4"_qs, u"Рим|<Ри<м>@5"_qs, u"НАТО|<НА<ТО>@6"_qs}
                              << QList<qsizetype>{7, 8, 9, 10};
    QTest::newRow("lexicon.pls") << Format::Pls << fixture("lexicon.pls")
                                 << QStringList{u"замок|<за<мок> /i@4"_qs, u"Замок|<за<мок> /i@4"_qs, u"ВОЗ|<воз> /i@14"_qs}
                                 << QList<qsizetype>{10};
}

void TestExchange::readsFixtures()
{
    QFETCH(Format, format);
    QFETCH(QString, file);
    QFETCH(QStringList, entries);
    QFETCH(QList<qsizetype>, noted);
    const Exchange::Imported in = Exchange::read(format, TestFiles::readAll(file));
    // Checked apart from the entries, because readAs on the next line would not show that the
    // reading failed.
    QVERIFY(!in.failure);
    QCOMPARE(readAs(format, TestFiles::readAll(file)).entries, entries);
    QCOMPARE(noteLines(in.notes), noted);
}

// Each text here must give exactly one note. The texts are well formed for their formats; it is
// the entry they spell that the dictionary cannot hold.
void TestExchange::refusesWhatTheEditorRefuses_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("acute: a character Windows-1251 lacks")
        << Format::Acute << u"ǆем"_qs << u"Слово содержит символ «ǆ» (U+01C6), который нельзя записать в словарь (кодировка Windows-1251)."_qs;
    // The emoji takes two UTF-16 units, so the message has to join them and name one character,
    // U+1F600, rather than half of it.
    QTest::newRow("plus: an emoji") << Format::PlusBefore << u"к+от=к+от 😀"_qs
                                    << u"Произношение содержит символ «😀» (U+1F600), который нельзя записать в словарь (кодировка Windows-1251)."_qs;
    // In a dictionary line the colon parts the word from the pronunciation, so a word that held
    // one would be cut short when read again.
    QTest::newRow("acute: a colon in the word") << Format::Acute << u"а:б\tа\u0301б"_qs
                                                << u"Слово не может содержать двоеточие «:»."_qs;
    QTest::newRow("pls: a comment word") << Format::Pls
                                         << u"<lexicon xmlns='http://www.w3.org/2005/01/pronunciation-lexicon'><lexeme>"
                                            "<grapheme>//x</grapheme><alias>икс</alias></lexeme></lexicon>"_qs
                                         << u"Слово не может начинаться с «//»: такая строка словаря считается комментарием."_qs;
    // Unlike a blank second column in the acute format, an alias that is present but blank does
    // not fall back on the word: it is refused.
    for (const char *alias : {"", "   "}) {
        QTest::addRow("pls: an alias of \"%s\"", alias)
            << Format::Pls
            << u"<lexicon xmlns='http://www.w3.org/2005/01/pronunciation-lexicon'><lexeme><grapheme>дом</grapheme><alias>"_qs
                   + QString::fromLatin1(alias) + u"</alias></lexeme></lexicon>"_qs
            << u"пустое произношение"_qs;
    }
    QTest::newRow("exc in UTF-8: a character Windows-1251 lacks")
        << Format::Exc << u"слово :\t<ǆ>\r\nмама :\t<ма<ма>\r\nпапа :\t<па<па>\r\n"_qs
        << u"Произношение содержит символ «ǆ» (U+01C6), который нельзя записать в словарь (кодировка Windows-1251)."_qs;
}

void TestExchange::refusesWhatTheEditorRefuses()
{
    QFETCH(Format, format);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const Exchange::Imported in = Exchange::read(format, text.toUtf8());
    QCOMPARE(in.notes.size(), std::size_t(1));
    QCOMPARE(in.notes.front().reason, reason);
    // Matters for the dictionary row, where the two good lines do give entries: the refused
    // pronunciation must not be among them.
    for (const Entry &e : in.entries)
        QVERIFY(!e.pron.contains(u'ǆ'));
}

void TestExchange::brokenPlsIsAFailure_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("line");
    QTest::newRow("empty") << QByteArray() << qsizetype(1);
    QTest::newRow("not closed") << QByteArray("<lexicon>\n<lexeme>\n<grapheme>а</grapheme>\n") << qsizetype(4);
    QTest::newRow("another document") << QByteArray("<?xml version='1.0'?>\n<html/>") << qsizetype(2);
    QTest::newRow("text") << QByteArray("за\xcc\x81мок\n") << qsizetype(1);
}

void TestExchange::brokenPlsIsAFailure()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, line);
    const Exchange::Imported in = Exchange::read(Format::Pls, bytes);
    // A failure concerns the file as a whole and leaves no entries, where a note concerns one
    // line. It is checked first because the next line reads through it.
    QVERIFY(in.failure);
    QCOMPARE(in.failure->line, line);
    QVERIFY(in.entries.empty());
}

void TestExchange::roundTrip_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<std::vector<Entry>>("rows");
    // What every format carries: words in lower case that ignore case, one stress each.
    const std::vector<Entry> simple{{u"замок"_qs, u"<за<мок> /i"_qs}, {u"замок"_qs, u"<замо<к> /i"_qs},
                                    {u"на гору"_qs, u"<на<##гору> /i"_qs}, {u"ёлка"_qs, u"<ё<лка> /i"_qs}};
    // What the text formats and PLS carry besides: other spellings, several
    // stresses, no stress, padding to the word's spaces.
    std::vector<Entry> spelled = simple;
    spelled.insert(spelled.end(), {{u"США"_qs, u"<сэ##шэ##а<> /i"_qs}, {u"самолёт"_qs, u"<са<молё<т> /i"_qs},
                                   {u"Москва"_qs, u"<Москва> /i"_qs}, {u"new york"_qs, u"<нью<йорк##> /i"_qs}});
    for (const Format f : {Format::Acute, Format::PlusBefore, Format::PlusAfter, Format::Pls})
        QTest::newRow(qPrintable(Exchange::name(f))) << f << spelled;
    // The eSpeak rows stop at the simple set: its flag marks one syllable of the word as spelled,
    // so several stresses or a different pronunciation have no place in it.
    QTest::newRow("espeak") << Format::Espeak << simple;
    std::vector<Entry> cased = simple;
    // These two are stored without " /i", so their case counts. That can be carried because Рим
    // fits $capital and НАТО fits $allcaps.
    cased.insert(cased.end(), {{u"Рим"_qs, u"<Ри<м>"_qs}, {u"НАТО"_qs, u"<НА<ТО>"_qs}});
    QTest::newRow("espeak with case flags") << Format::Espeak << cased;
    std::vector<Entry> ours = spelled;
    ours.insert(ours.end(), {{u"Рим"_qs, u"<Ри<м>"_qs}, {u"x"_qs, u"odd shape"_qs}});
    // The dictionary writer puts rows in word order, so the expected rows must be put in an order
    // too; the test sorts what it reads back by the same comparison.
    std::sort(ours.begin(), ours.end(), [](const Entry &a, const Entry &b) { return a.word < b.word; });
    QTest::newRow("exc") << Format::Exc << ours;
}

void TestExchange::roundTrip()
{
    QFETCH(Format, format);
    QFETCH(std::vector<Entry>, rows);
    const Exchange::Exported out = Exchange::write(format, rows);
    // A loss shows in three places: a note from the writer, a count below the number of rows, or a
    // note from the reader. All must be clear before the entries themselves are compared.
    QCOMPARE(noteLines(out.notes), QList<qsizetype>{});
    QCOMPARE(out.written, qsizetype(rows.size()));
    const Exchange::Imported back = Exchange::read(format, out.bytes);
    QVERIFY(!back.failure);
    QCOMPARE(noteLines(back.notes), QList<qsizetype>{});
    std::vector<Entry> entries = back.entries.entries();
    // Sorting both sides by the same comparison makes them match whatever word order the file
    // uses. The sort is stable, so the two entries for замок stay as the file has them.
    if (format == Format::Exc) // written in word order, as a save writes
        std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.word < b.word; });
    QCOMPARE(entries, rows);
}

void TestExchange::generatedDictionaryRoundTrips_data()
{
    QTest::addColumn<Format>("format");
    for (const Format f : {Format::Acute, Format::PlusBefore, Format::PlusAfter, Format::Pls})
        QTest::newRow(qPrintable(Exchange::name(f))) << f;
}

void TestExchange::generatedDictionaryRoundTrips()
{
    // The generator's rows as the editor would store them from these
    // formats: ignoring case. The writer reports only the rows with a mark
    // after no vowel (words without vowels); the others come back exactly.
    QFETCH(Format, format);
    DictGen::Options options;
    options.entries = 2000;
    std::vector<Entry> rows;
    // These formats have no way to say that case matters, and what is read from them gets " /i".
    // Rows without it are given it first, or they would come back different.
    for (const Entry &e : DictionaryFile::parse(DictGen::generate(options)).entries())
        rows.push_back({e.word, e.pron.endsWith(u" /i"_qs) ? e.pron : e.pron + u" /i"_qs});
    // The first writing only finds out which rows draw a note. Those left over are written again
    // below, so that the file read back holds nothing the writer had doubts about.
    const Exchange::Exported out = Exchange::write(format, rows);
    std::vector<Entry> carried;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A writer's note gives the row counted from 1, so row i is looked for as line i + 1.
        const bool noted = std::any_of(out.notes.begin(), out.notes.end(), [&](const auto &n) { return n.line == qsizetype(i) + 1; });
        const bool hasVowel = std::any_of(rows[i].word.begin(), rows[i].word.end(), [](QChar c) { return u"аеёиоуыэюя"_qs.contains(c.toLower()); });
        // Holds both ways: a row without a vowel must be noted, and a row with one must not be.
        QCOMPARE(noted, !hasVowel);
        if (!noted)
            carried.push_back(rows[i]);
    }
    // Were most rows dropped, the round trip below would pass while testing next to nothing.
    QVERIFY(carried.size() > rows.size() / 2);
    const Exchange::Imported back = Exchange::read(format, Exchange::write(format, carried).bytes);
    QCOMPARE(back.notes.size(), std::size_t(0));
    QCOMPARE(back.entries.entries(), carried);
}

// A noted row is not always a lost one. The writer may write it with something missing and say so,
// or leave it out, so the number written is stated apart from the lines noted.
void TestExchange::writersReportWhatTheyCannotCarry_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<std::vector<Entry>>("rows");
    QTest::addColumn<QList<qsizetype>>("noted");
    QTest::addColumn<qsizetype>("written");

    const std::vector<Entry> caseSensitive{{u"Рим"_qs, u"<Ри<м>"_qs}, {u"бор"_qs, u"<бо<р>"_qs}};
    for (const Format f : {Format::Acute, Format::PlusBefore, Format::Pls})
        QTest::newRow(qPrintable(Exchange::name(f) + u": case rules"_qs)) << f << caseSensitive << QList<qsizetype>{1, 2}
                                                                          << qsizetype(2);
    // Рим passes without a note because $capital says that its case counts. For бор, in lower
    // case, there is no such flag: it is written, with a note that the rule is lost.
    QTest::newRow("espeak: case rule of a lower-case word") << Format::Espeak << caseSensitive << QList<qsizetype>{2}
                                                            << qsizetype(2);
    QTest::newRow("acute: a mark after no vowel") << Format::Acute
                                                  << std::vector<Entry>{{u"мама"_qs, u"<м<ама> /i"_qs}}
                                                  << QList<qsizetype>{1} << qsizetype(1);
    // The tab would split the word in two columns, and an empty pronunciation would be read back
    // as the word itself. Both rows are left out, and only the third is written.
    QTest::newRow("acute: tab in the word, empty pronunciation")
        << Format::Acute << std::vector<Entry>{{u"а\tб"_qs, u"<аб> /i"_qs}, {u"а"_qs, u"<> /i"_qs}, {u"б"_qs, u"<б> /i"_qs}}
        << QList<qsizetype>{1, 2} << qsizetype(1);
    QTest::newRow("plus: = and + in the entry")
        << Format::PlusBefore << std::vector<Entry>{{u"a=b"_qs, u"<ab> /i"_qs}, {u"c"_qs, u"<c+> /i"_qs}}
        << QList<qsizetype>{1, 2} << qsizetype(0);
    // In turn: a pronunciation unlike the spelling, two stresses, no stress, a stress on the
    // eighth vowel where the flags end at $7, and brackets that would read as a phrase. Only дом
    // can be written.
    QTest::newRow("espeak: what needs phonemes or several stresses")
        << Format::Espeak
        << std::vector<Entry>{{u"США"_qs, u"<сэ##шэ##а<> /i"_qs}, {u"самолёт"_qs, u"<са<молё<т> /i"_qs},
                              {u"мама"_qs, u"<мама> /i"_qs}, {u"переосвидетельствование"_qs,
                                                              u"<переосвидетельствова<ние> /i"_qs},
                              {u"(a)"_qs, u"<(a<)> /i"_qs}, {u"дом"_qs, u"<до<м> /i"_qs}}
        << QList<qsizetype>{1, 2, 3, 4, 5} << qsizetype(1);
    QTest::newRow("pls: control character")
        << Format::Pls << std::vector<Entry>{{u"a\x01"_qs, u"<a> /i"_qs}, {u"b"_qs, u"<b> /i"_qs}} << QList<qsizetype>{1}
        << qsizetype(1);
    QTest::newRow("exc: what the editor refuses") << Format::Exc
                                                  << std::vector<Entry>{{u"a:b"_qs, u"<x>"_qs}, {u"b"_qs, u"<b> /i"_qs}}
                                                  << QList<qsizetype>{1} << qsizetype(1);
}

void TestExchange::writersReportWhatTheyCannotCarry()
{
    QFETCH(Format, format);
    QFETCH(std::vector<Entry>, rows);
    QFETCH(QList<qsizetype>, noted);
    QFETCH(qsizetype, written);
    const Exchange::Exported out = Exchange::write(format, rows);
    QCOMPARE(noteLines(out.notes), noted);
    QCOMPARE(out.written, written);
    for (const Exchange::Note &n : out.notes)
        QVERIFY2(!n.reason.isEmpty(), qPrintable(QString::number(n.line)));
}

void TestExchange::writesTheShapes_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("text");
    const std::vector<Entry> rows{{u"замок"_qs, u"<за<мок> /i"_qs}, {u"США"_qs, u"<сэ##шэ##а<> /i"_qs}};
    // A word whose pronunciation differs by the stress alone is written once, marked. The plus
    // formats below repeat it on both sides of the "=".
    QTest::newRow("acute") << Format::Acute << u"за\u0301мок\nСША\tсэ шэ а\u0301\n"_qs;
    QTest::newRow("plus-before") << Format::PlusBefore << u"замок=з+амок\nСША=сэ шэ +а\n"_qs;
    QTest::newRow("plus-after") << Format::PlusAfter << u"замок=за+мок\nСША=сэ шэ а+\n"_qs;
}

void TestExchange::writesTheShapes()
{
    QFETCH(Format, format);
    QFETCH(QString, text);
    const std::vector<Entry> rows{{u"замок"_qs, u"<за<мок> /i"_qs}, {u"США"_qs, u"<сэ##шэ##а<> /i"_qs}};
    QCOMPARE(QString::fromUtf8(Exchange::write(format, rows).bytes), text);
}

void TestExchange::plsCarriesPhonemes()
{
    const std::vector<Entry> rows{{u"замок"_qs, u"<за<мок> /i"_qs}, {u"мама"_qs, u"<мама> /i"_qs}, {u"a & b"_qs, u"<a<##&##b> /i"_qs}};
    QStringList asked;
    // The transcriber is given the text to be spoken: the outer brackets and " /i" are gone and
    // "##" is a space again, but "<" still follows the stressed vowel. An empty answer means that
    // there are no phonemes for it.
    const Exchange::Exported out = Exchange::write(Format::Pls, rows, [&](const QString &display) {
        asked << display;
        return display == u"мама"_qs ? QString() : u"ˈzamək"_qs;
    });
    // It is asked once for each row, in the order of the rows, also where its answer turns out
    // empty.
    QCOMPARE(asked, (QStringList{u"за<мок"_qs, u"мама"_qs, u"a< & b"_qs}));
    const QString xml = QString::fromUtf8(out.bytes);
    QVERIFY(xml.contains(u"xml:lang=\"ru\""_qs));
    QVERIFY(xml.contains(u"alphabet=\"ipa\""_qs));
    QCOMPARE(xml.count(u"<lexeme>"_qs), 3);
    // The row for мама has no phoneme element, which also shows in the lines read back: a lexeme
    // with phonemes takes five lines and one without takes four, so after the two lines of the
    // head they open at 3, 8 and 12.
    QCOMPARE(xml.count(u"<phoneme>ˈzamək</phoneme>"_qs), 2);
    QVERIFY(xml.contains(u"<grapheme>a &amp; b</grapheme>"_qs));
    // Read back: the alias, not the phonemes, gives the entries.
    QCOMPARE(readAs(Format::Pls, out.bytes).entries,
             (QStringList{u"замок|<за<мок> /i@3"_qs, u"мама|<мама> /i@8"_qs, u"a & b|<a<##&##b> /i@12"_qs}));
}

void TestExchange::plsReadsAlikeWithOtherMarkup_data()
{
    // A lexicon of the plain shape, and the same with markup only a full XML
    // reader takes (a comment at its end, which changes no line): both give
    // the same entries and notes at the same lines.
    QTest::addColumn<QByteArray>("lexicon");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lexicon xmlns=\"http://www.w3.org/2005/01/"
                            "pronunciation-lexicon\" version=\"1.0\" alphabet=\"ipa\" xml:lang=\"ru\">\n";
    QTest::newRow("our shape") << head + "  <lexeme>\n    <grapheme>замок</grapheme>\n    <alias>за\xcc\x81мок</alias>\n"
                                         "    <phoneme>x</phoneme>\n  </lexeme>\n</lexicon>\n";
    // Both spellings of "&" and the accent written by number, 769 being 0x301, must come out as
    // the characters they stand for, and the line breaks within a grapheme must count in the line
    // numbers.
    QTest::newRow("CR LF, references, several graphemes, spaces")
        << head + "<lexeme>\r\n<grapheme> a &amp;\r\n b </grapheme><grapheme>A&#x26;B</grapheme>\r\n"
                  "<alias>a&#769; &quot;b&apos;</alias></lexeme>\r\n<lexeme><phoneme>p</phoneme></lexeme>\r\n</lexicon>";
    // A lone CR ends a line in XML too. The first lexeme has its accent after a consonant, so this
    // row compares a note as well as an entry.
    QTest::newRow("no declaration, lone CR, an accent after a consonant")
        << QByteArray("<lexicon>\r<lexeme><grapheme>мир</grapheme><alias>м\xcc\x81ир</alias></lexeme>\r"
                      "<lexeme><grapheme>мама</grapheme><alias>ма\xcc\x81ма</alias></lexeme></lexicon>");
    // Its entries take far more room than its bytes.
    QTest::newRow("graphemes sharing a long alias")
        << head + "<lexeme>" + QByteArray("<grapheme>а</grapheme>").repeated(300) + "<alias>"
               + QByteArray("мо\xcc\x81").repeated(700) + "</alias></lexeme></lexicon>";
}

void TestExchange::plsReadsAlikeWithOtherMarkup()
{
    QFETCH(QByteArray, lexicon);
    const Read plain = readAs(Format::Pls, lexicon);
    // Without this, two readings that both failed would agree with each other and the test would
    // pass.
    QVERIFY(!plain.entries.isEmpty());
    const Read full = readAs(Format::Pls, lexicon + "<!-- -->");
    QCOMPARE(full.entries, plain.entries);
    QCOMPARE(full.notes, plain.notes);
}

void TestExchange::plsPlainReadingNeverDiffers()
{
    // The fixture broken in many small ways, from a fixed seed: whatever the
    // plain reading takes, a full XML reader (made to read it by a comment
    // at the end) takes alike; what it cannot take it leaves to that reader.
    // A big lexicon of the fixture's lexemes, read in parts, is broken too,
    // though not cut short, which leaves no lexicon at all.
    const QByteArray lexicon = TestFiles::readAll(fixture("lexicon.pls"));
    // The part from the first lexeme to the closing tag can be repeated as it is, which gives the
    // big lexicon the same head, 600 copies of the lexemes, and one end.
    const qsizetype body = lexicon.indexOf("  <lexeme>");
    const qsizetype tail = lexicon.indexOf("</lexicon>");
    const QByteArray big = lexicon.first(body) + lexicon.sliced(body, tail - body).repeated(600) + lexicon.sliced(tail);
    // Halves of tags and references, characters XML forbids, such as number 0 and one past the end
    // of Unicode, and the first bytes of UTF-8 sequences without the rest.
    const QByteArray pieces[] = {"<", ">", "&", "&amp;", "&#0;", "&#x110000;", "]]>", "\r", "\n", "\xC3", "\xE2\x80",
                                 "</lexeme>", "<lexeme>", "<alias>", "'", "\"", "=", " ", "\x01", "\xEF\xBF\xBE"};
    QRandomGenerator random(29);
    // For each lexicon: the number of tries, how many must survive, and how many kinds of edit are
    // drawn. With 3, the draw can reach the cut in the switch below; with 2, it stops at removing
    // and inserting.
    for (const auto &[original, tries, enough, edit] :
         {std::tuple{lexicon, 3000, 100, 3u}, std::tuple{big, 300, 5, 2u}}) {
        int taken = 0;
        for (int n = 0; n < tries; ++n) {
            QByteArray bytes = original;
            for (int edits = 1 + int(random.bounded(3)); edits > 0; --edits) {
                const auto at = qsizetype(random.bounded(quint32(bytes.size())));
                switch (random.bounded(edit)) {
                case 0: bytes.remove(at, 1 + qsizetype(random.bounded(8))); break;
                case 1: bytes.insert(at, pieces[random.bounded(quint32(std::size(pieces)))]); break;
                default: bytes.truncate(at); break;
                }
            }
            // A failure is no fault here, since many edits leave nothing that is a lexicon. The
            // comparison concerns those that were still read.
            const Exchange::Imported plain = Exchange::read(Format::Pls, bytes);
            if (plain.failure)
                continue;
            const Exchange::Imported full = Exchange::read(Format::Pls, bytes + "<!-- -->");
            // What was read without the comment must be read with it too. The message shows the
            // start of the lexicon, enough to tell which head it had.
            QVERIFY2(!full.failure, bytes.left(200).constData());
            QCOMPARE(full.entries, plain.entries);
            QCOMPARE(full.lines, plain.lines);
            QCOMPARE(full.notes, plain.notes);
            ++taken;
        }
        // Were nearly all lexicons broken beyond reading, the comparisons above would seldom run
        // and the test would pass without showing anything.
        QVERIFY(taken > enough); // the mutations leave many lexicons whole
    }
}

void TestExchange::plsLexemesReadAlikeEitherWay()
{
    // Lexicons made of random lexemes, from a fixed seed: mostly a grapheme
    // and an alias of Russian letters, spaces and accents, as an export
    // writes them, and among them every other shape of lexeme and of text
    // the format allows; the small ones also markup only a full XML reader
    // takes, or broken. The bytes as they are and with a comment at the end,
    // which leaves them to that reader, read alike; the big ones are read
    // in parts.
    const QByteArray plain[] = {"за", "мок", "о", "а", "ё", "Ё", "й", "ЗА", "ab", "e", "Y", "x", "-", " ", "\xcc\x81",
                                "о\xcc\x81", "Я\xcc\x81"};
    // Pieces a lexicon may well hold but a quick reading has to handle apart: several spaces, line
    // breaks, references, accents without a vowel, and letters outside the Russian alphabet.
    const QByteArray odd[] = {"  ", "\t", "\r\n", "\n", "\r", " \xcc\x81", "\xcc\x80", "\xd0\xb8\xcc\x86", "\xd1\x96",
                              ":", "/", "#", "##", ">", "&amp;", "&#x301;", "&#769;", "&lt;", "'", "\"", "\xc3\xa1",
                              "\xe2\x80\x83", "\xc2\xa0", "\xf0\x9f\x98\x80", "\x7f"};
    const QByteArray rare[] = {"<![CDATA[ о\xcc\x81]]>", "<!-- -->", "<?pi?>"};
    const QByteArray broken[] = {"\xd0", "\xd1\xd1", "\x01", "]]>", "\xcc", "&#0;", "&x;", "<", "&", "</alias>"};
    const QByteArray blanks[] = {"", "\n    ", "\r\n  ", "\r", " ", "\n\n"};
    QRandomGenerator random(29);
    const auto pick = [&random](const auto &pool) { return pool[random.bounded(quint32(std::size(pool)))]; };
    const auto text = [&](bool messy, bool small) {
        QByteArray t;
        for (int i = int(random.bounded(6)); i > 0; --i) {
            // For a messy small lexeme, 2 draws in 100 break the text, 1 brings markup for the
            // full reader, 27 give an odd piece and 70 a plain one. A big file has no broken or
            // rare pieces: those 3 draws give odd ones. A tidy lexeme gets 100, hence plain
            // pieces.
            const quint32 odds = messy ? random.bounded(100) : 100;
            t += odds < 2 && small ? pick(broken) : odds < 3 && small ? pick(rare) : odds < 30 ? pick(odd) : pick(plain);
        }
        return t;
    };
    const auto lexeme = [&](bool small) {
        // One lexeme in three is messy; the others are a grapheme and an alias of plain pieces,
        // the shape that the quick reading is for.
        const bool messy = random.bounded(3) == 0;
        // The names of its elements in order: g grapheme, a alias, p phoneme.
        const char *const shapes[] = {"ga", "ga", "ga", "gap", "ag", "gga", "p", "g", "gaa", "a", "gpa", ""};
        QByteArray out = "<lexeme>" + pick(blanks);
        for (const char *k = messy ? pick(shapes) : "ga"; *k; ++k) {
            const QByteArray name = *k == 'g' ? "grapheme" : *k == 'a' ? "alias" : "phoneme";
            // XML allows a space before the ">" of a closing tag, so one messy tag in eight has
            // it.
            out += "<" + name + ">" + text(messy, small) + "</" + name + (messy && random.bounded(8) == 0 ? " >" : ">")
                + pick(blanks);
        }
        return out + "</lexeme>" + pick(blanks);
    };
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lexicon xmlns=\"http://www.w3.org/2005/01/"
                            "pronunciation-lexicon\" version=\"1.0\" alphabet=\"ipa\" xml:lang=\"ru\">\n";
    int taken = 0;
    // First 600 files of 4 to 11 lexemes, then 4 of 3000 to 8999, so that both the small cases and
    // the reading in parts are met.
    for (const auto &[files, lexemes] : {std::pair{600, 8}, std::pair{4, 6000}}) {
        for (int n = 0; n < files; ++n) {
            QByteArray bytes = random.bounded(4) == 0 ? QByteArray("<lexicon>") : head;
            for (int i = lexemes / 2 + int(random.bounded(quint32(lexemes))); i > 0; --i)
                bytes += lexeme(lexemes < 10);
            bytes += "</lexicon>\n";
            const Exchange::Imported in = Exchange::read(Format::Pls, bytes);
            const Exchange::Imported full = Exchange::read(Format::Pls, bytes + "<!-- -->");
            // The two readings must also agree on which files are broken. Where both fail, there
            // is nothing further to compare.
            QCOMPARE(bool(in.failure), bool(full.failure));
            if (in.failure)
                continue;
            QCOMPARE(in.entries, full.entries);
            QCOMPARE(in.lines, full.lines);
            QCOMPARE(in.notes, full.notes);
            // Adds 1 for a lexicon that gave both entries and notes, since one without either
            // would compare less.
            taken += !in.entries.empty() && !in.notes.empty();
        }
    }
    QVERIFY(taken > 300); // most lexicons are whole, with entries and notes both
}

void TestExchange::textHelpersAgreeWithQt()
{
    // Texts of the characters at the edges of the quick paths, from a fixed
    // seed: each is encoded and decoded as Qt's own codecs do it, a search
    // for markup finds what a plain search finds, and a trim takes off what
    // Qt's takes off.
    const char16_t pool[] = {u'a', u'+', u'=', u'(', u'$', u'\t', u'\n', u'\r', u'?', u'\x7f', u'\x80', u'\xe9',
                             u'а', u'я', u'ё', u'\u0301', u'\u07ff', u'\u0800', u'\u20ac', u'\ufeff', u'\ufffd',
                             0xD83D, 0xDE00, 0xDC00, u' ', u'\v', u'\u0085', u'\u00a0', u'\u2028', u'\u3000'};
    // Sets of one to four characters, among them the last ASCII character, as the readers and
    // writers look for their separators and marks.
    const std::u16string_view markup[] = {u"\t\n\r", u"=+", u"+", u"()$\t", u"\x7f?"};
    QRandomGenerator random(29);
    for (int n = 0; n < 5000; ++n) {
        QString text;
        for (int i = int(random.bounded(12)); i > 0; --i)
            text += QChar(pool[random.bounded(quint32(std::size(pool)))]);
        // The text is appended after an "x", so a helper that wrote over what the array holds
        // would be caught.
        QByteArray encoded("x");
        StressText::appendUtf8(text, encoded);
        // A lone surrogate is written as U+FFFD, not as Qt's "?".
        QString whole = text;
        // Makes the text expected from the helper: a high surrogate followed by a low one is
        // stepped over as a pair, and one standing alone becomes U+FFFD. So D83D DE00 is left as
        // it is, while D83D before a letter is replaced.
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (whole.at(i).isHighSurrogate() && i + 1 < whole.size() && whole.at(i + 1).isLowSurrogate())
                ++i;
            else if (whole.at(i).isSurrogate())
                whole[i] = QChar::ReplacementCharacter;
        }
        QCOMPARE(encoded, "x" + whole.toUtf8());
        const QByteArray utf8 = text.toUtf8();
        // A byte order mark at the start belongs to the encoding and not to the text, so it is
        // taken off the expected text.
        QCOMPARE(StressText::decode(utf8), QString::fromUtf8(utf8.startsWith("\xEF\xBB\xBF") ? utf8.mid(3) : utf8));
        for (const std::u16string_view chars : markup) {
            const bool holds = std::any_of(text.begin(), text.end(), [&](QChar c) { return chars.find(c.unicode()) != chars.npos; });
            QCOMPARE(StressText::holdsAny(text, chars), holds);
        }
        QCOMPARE(StressText::trimmed(text), QStringView(text).trimmed());
    }
}

void TestExchange::plainTextsReadAsAnyText()
{
    // Random texts, from a fixed seed, of the characters at the edges of the
    // quick readings. A text with й written as и and a combining breve reads
    // the long way, NFC first, and must read as the same text with й; every
    // entry added is refused exactly when the editor's rules refuse it.
    const char16_t pool[] = {u'а', u'о', u'м', u'Я', u'й', u'ё', u'Ё', u'a', u'e', u'x', u' ', u'-', u':', u'/',
                             u'+', u'<', u'#', u'\x7f', u'\x01', u'\t', u'\xe9', u'\u0301', u'\u0301', u'\u0300',
                             u'\u0100', u'\u20ac'};
    QRandomGenerator random(29);
    // Both are used again for every text, as a reader uses them for line after line, so anything
    // left over from the text before would show as a difference.
    StressText::Marked quick;
    StressText::Marked general;
    QString stored;
    for (int n = 0; n < 20000; ++n) {
        QString text;
        for (int i = 1 + int(random.bounded(10)); i > 0; --i)
            text += QChar(pool[random.bounded(quint32(std::size(pool)))]);
        // A text without й comes out the same, and both readings then start from equal characters.
        const QString decomposed = QString(text).replace(u'й', u"и\u0306"_s);
        // Markup is the first problem of a text, wherever it stands.
        const QString markup = text.contains(u'<') ? u"знак «<»"_s
            : text.contains(u'>')                  ? u"знак «>»"_s
            : text.contains(u"##")                 ? u"«##»"_s
                                                   : QString();
        for (const bool before : {true, false}) {
            const bool read = StressText::fromPlus(text, before, quick);
            // Only the refusal is checked for the plus marks: whichever side of the vowel the mark
            // stands on, markup must be the problem named, even if a misplaced plus comes earlier
            // in the text.
            if (!markup.isEmpty())
                QVERIFY2(!read && quick.problem.startsWith(markup), qPrintable(text + u": "_s + quick.problem));
        }
        QCOMPARE(StressText::fromAcute(decomposed, general), StressText::fromAcute(text, quick));
        QCOMPARE(general.problem, quick.problem);
        // A refused text has no letters worth comparing; its refusal and the reason have just been
        // compared.
        if (!quick.problem.isEmpty())
            continue;
        QCOMPARE(general.letters(), quick.letters());
        QCOMPARE(general.display(), quick.display());

        Exchange::Imported out;
        const QStringView word = quick.letters().trimmed();
        // The problem found by this step lands in the notes of the fresh result, which then holds
        // either one entry or one note.
        StressText::add(out, 1, word, quick.display(), false, stored);
        const bool control = std::any_of(text.begin(), text.end(), [](QChar c) { return c < u' ' || c == u'\x7f'; });
        QString packed;
        appendPacked(word, quick.display(), false, packed);
        // The reasons have an order: an empty word first, then a control character, then the
        // editor's own rules. A text that offends in two ways must be reported with the first of
        // them.
        const QString rule = word.isEmpty() ? u"пустое слово"_s
            : control                       ? u"управляющий символ в записи"_s
                                            : EntryRules::problem(word, packed);
        QCOMPARE(out.notes.empty() ? QString() : out.notes.front().reason, rule);
        // The condition counts as 1 or 0: one entry where no rule objects and none where one does.
        QCOMPARE(out.entries.size(), std::size_t(rule.isEmpty()));
    }
}

void TestExchange::plainLinesReadAsTheLongWay_data()
{
    QTest::addColumn<int>("marks");
    QTest::addColumn<QString>("separators");
    // The acute format parts its columns by a tab alone. The plus formats take "=" or a tab, so
    // there an "=" in the text is a separator and not a character.
    QTest::newRow("acute") << int(StressText::Marks::Acute) << u"\t"_s;
    QTest::newRow("plus-before") << int(StressText::Marks::PlusBefore) << u"=\t"_s;
    QTest::newRow("plus-after") << int(StressText::Marks::PlusAfter) << u"=\t"_s;
}

void TestExchange::plainLinesReadAsTheLongWay()
{
    // Random lines, from a fixed seed, of letters, marks, separators and
    // markup: a line read straight gives the entry the long reading gives,
    // and no note; the long reading takes every other line.
    QFETCH(int, marks);
    QFETCH(QString, separators);
    const auto kind = StressText::Marks(marks);
    const QString mark = kind == StressText::Marks::Acute ? u"\u0301"_s : u"+"_s;
    const QStringList vowels{u"а"_s, u"о"_s, u"Я"_s, u"e"_s, u"ё"_s};
    QRandomGenerator random(29);
    // The plain line and the working room are kept from one line to the next, so a reading that
    // relied on their being empty would fail here.
    StressText::PlainLine plain;
    StressText::LineRoom room;
    // The quick reading may turn down any line it likes, so one that took nothing would pass the
    // comparisons. The counts at the end rule that out: each way must have more than 3000 of the
    // 20000 lines.
    int straight = 0;
    int longWay = 0;
    for (int n = 0; n < 20000; ++n) {
        // Most lines have the shape of the format's entries, marks in place
        // or out of it.
        QString line = randomText(random, int(random.bounded(6)), false);
        // About a third of the lines stay random, a third hold a stressed vowel with some pieces
        // around it, and a third have a word and a separator in front of that.
        if (random.bounded(3) != 0) {
            const QString vowel = vowels.at(random.bounded(quint32(vowels.size())));
            const QString stressed = kind == StressText::Marks::PlusBefore ? mark + vowel : vowel + mark;
            line = randomText(random, int(random.bounded(3)), false) + stressed
                + randomText(random, int(random.bounded(3)), false);
            if (random.bounded(2) != 0)
                line = randomText(random, 1 + int(random.bounded(2)), false)
                    + separators.at(random.bounded(quint32(separators.size()))) + line;
        }
        Exchange::Imported general;
        StressText::readMarkedLine(line, 1, kind, separators, room, general);
        if (!StressText::readPlainLine(line, kind, separators, plain)) {
            ++longWay;
            continue;
        }
        ++straight;
        // A line the quick reading takes must be one in which the long one finds nothing to object
        // to, with exactly one entry.
        QCOMPARE(general.notes, std::vector<Exchange::Note>());
        QCOMPARE(general.entries.size(), std::size_t(1));
        QCOMPARE(plain.word(), general.entries.word(0));
        QCOMPARE(plain.stored(), general.entries.pron(0));
    }
    // Both readings had lines enough to tell.
    QVERIFY2(straight > 3000 && longWay > 3000, qPrintable(u"%1 straight, %2 the long way"_s.arg(straight).arg(longWay)));
}

void TestExchange::readsInPartsAsLineByLine_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<bool>("cp1251");
    QTest::newRow("exc, Windows-1251") << Format::Exc << true;
    QTest::newRow("exc, UTF-8") << Format::Exc << false;
    QTest::newRow("acute") << Format::Acute << false;
    // Not UTF-8: the text is decoded whole before its lines are read in parts.
    QTest::newRow("acute, Windows-1251") << Format::Acute << true;
    QTest::newRow("plus-before") << Format::PlusBefore << false;
    QTest::newRow("plus-after") << Format::PlusAfter << false;
    QTest::newRow("espeak") << Format::Espeak << false;
    QTest::newRow("espeak, Windows-1251") << Format::Espeak << true;
    QTest::newRow("pls") << Format::Pls << false;
}

void TestExchange::readsInPartsAsLineByLine()
{
    // A file of random lines, from a fixed seed, big enough to be read in
    // parts side by side, reads as its lines read one by one: the same
    // entries, lines and notes, whatever line a part begins with.
    QFETCH(Format, format);
    QFETCH(bool, cp1251);
    QRandomGenerator random(29);
    const bool exc = format == Format::Exc;
    const bool pls = format == Format::Pls;
    const QByteArray plsHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lexicon version=\"1.0\">\n";
    QByteArray file = pls ? plsHead : exc && !cp1251 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    Exchange::Imported expected;
    // The two lines of the head come before the first lexeme. The other formats have no head, and
    // a byte order mark adds no line.
    qsizetype before = pls ? 2 : 0;
    const QByteArrayView ends[] = {"\n", "\r\n", "\r"};
    // A lone LF does not end a dictionary line and may stand inside one, so it is not among the
    // ends used for that format.
    const QByteArrayView dictionaryEnds[] = {"\r\n", "\r"};
    for (int n = 0; n < 12000; ++n) {
        QByteArray line;
        if (pls) {
            line = "<lexeme>";
            // Up to five elements, each left out one time in three, so that lexemes come with no
            // grapheme, two of them, two aliases, or the alias ahead of a grapheme.
            for (const char *element : {"grapheme", "alias", "grapheme", "phoneme", "alias"}) {
                if (random.bounded(3) == 0)
                    continue;
                // The escaping turns "<", ">" and "&" into references, so that the random text
                // stays text and the lexicon stays well formed.
                const QByteArray text = randomText(random, 1 + int(random.bounded(4)), false)
                                            .remove(u'\t').toHtmlEscaped().toUtf8();
                line += '<' + QByteArray(element) + '>' + text + "</" + element + '>';
            }
            line += "</lexeme>";
            const Exchange::Imported alone = Exchange::read(format, plsHead + line + "\n</lexicon>\n");
            QVERIFY(!alone.failure);
            appendRead(expected, alone, before - 2);
            file += line + '\n';
            ++before;
            continue;
        }
        // A dictionary in UTF-8 is told by its Cyrillic letters, and Windows-1251 holds only those: no other letters there.
        QString text = randomText(random, int(random.bounded(7)), exc || cp1251);
        // Most lines have the shape of the format's entries.
        if (exc && random.bounded(3) != 0)
            text = randomText(random, 1 + int(random.bounded(2)), true) + (random.bounded(2) ? u" : <"_s : u":"_s)
                + randomText(random, int(random.bounded(4)), true) + u"> /i"_s.left(int(random.bounded(6)));
        // The flags run from $1 to $8, one more than a stress flag can be, and often name a
        // syllable that the word lacks. That brings notes as well as entries.
        if (format == Format::Espeak && random.bounded(3) != 0)
            text = QStringList{u"замок"_s, u"(на гору)"_s, u"мука"_s, u"x"_s}.at(random.bounded(4))
                + randomText(random, int(random.bounded(2)), cp1251) + u" $"_s
                + QString::number(1 + random.bounded(8)) + (random.bounded(4) ? QString() : u" $capital"_s);
        // A dictionary line may hold a lone LF; the lines are counted as a text editor counts them.
        if (exc && random.bounded(20) == 0)
            text.insert(qsizetype(random.bounded(quint32(text.size() + 1))), u'\n');
        line = cp1251 ? inCp1251(text) : text.toUtf8();
        line += exc ? dictionaryEnds[random.bounded(2)] : ends[random.bounded(3)];
        // A lone CR and the LF after it would make one line end.
        if (file.endsWith('\r') && line.startsWith('\n'))
            line.prepend(' ');
        // The line is read before its own line ends are counted, because the shift is the number
        // of lines that precede it.
        appendRead(expected, Exchange::read(format, line), before);
        // CR LF makes one line end of two characters, so the pairs are taken off once: "а", CR LF
        // gives 1 + 1 - 1 = 1. With an LF inside, "а", LF, "б", CR LF gives 1 + 2 - 1 = 2.
        before += line.count('\r') + line.count('\n') - line.count("\r\n");
        file += line;
    }
    if (pls)
        file += "</lexicon>\n";
    const Exchange::Imported whole = Exchange::read(format, file);
    QVERIFY(!whole.failure);
    // Both entries and notes must be plentiful, or a fault at the border between two parts could
    // easily go unseen.
    QVERIFY(whole.entries.size() > 1000);
    QVERIFY(whole.notes.size() > 1000);
    QCOMPARE(whole.entries, expected.entries);
    QCOMPARE(whole.lines, expected.lines);
    QCOMPARE(whole.notes, expected.notes);
}

void TestExchange::writesInPartsAsRowByRow_data()
{
    QTest::addColumn<Format>("format");
    for (const Format f : Exchange::formats())
        QTest::newRow(qPrintable(Exchange::name(f))) << f;
}

void TestExchange::writesInPartsAsRowByRow()
{
    // Random rows, from a fixed seed, enough to be written in parts side by
    // side, are written as each row alone is: the same text and the same
    // notes. The dictionary file is sorted: there only the notes count.
    QFETCH(Format, format);
    QRandomGenerator random(29);
    EntryTable rows;
    for (int n = 0; n < 12000; ++n) {
        QString word = randomText(random, 1 + int(random.bounded(3)), false);
        QString pron = randomText(random, int(random.bounded(4)), false);
        // eSpeak NG takes only words that its stress flag can mark.
        static const std::pair<QString, QString> stressed[] = {
            {u"замок"_s, u"за<мок"_s}, {u"Мука"_s, u"Му<ка"_s}, {u"ГОРА"_s, u"ГО<РА"_s}, {u"на гору"_s, u"на го<ру"_s}};
        if (format == Format::Espeak && random.bounded(2))
            std::tie(word, pron) = stressed[random.bounded(4)];
        // Two rows in three have the brackets of a stored pronunciation, half of those with " /i".
        // The rest keep a random shape, which a writer must report or handle as it stands.
        if (random.bounded(3) != 0)
            pron = u'<' + pron + u'>' + (random.bounded(2) ? u" /i"_s : QString());
        rows.append(word, pron);
    }
    const auto inner = [format](QByteArray bytes) {
        if (format != Format::Pls)
            return bytes;
        // The search starts at the root element, since the XML declaration before it ends in ">"
        // and a line break too. With the head and the closing tag cut off, the lexemes of single
        // rows can be joined and compared with the whole.
        const qsizetype head = bytes.indexOf(">\n", bytes.indexOf("<lexicon")) + 2;
        return bytes.sliced(head, bytes.size() - head - qsizetype(strlen("</lexicon>\n")));
    };
    QByteArray expectedBytes;
    std::vector<Exchange::Note> expectedNotes;
    qsizetype expectedWritten = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Exchange::Exported alone = Exchange::write(format, EntryTable{rows.entry(i)});
        expectedBytes += inner(alone.bytes);
        // A row written alone is row 1, so adding its index i gives i + 1, its place in the whole
        // table.
        for (const Exchange::Note &note : alone.notes)
            expectedNotes.push_back({note.line + qsizetype(i), note.reason});
        expectedWritten += alone.written;
    }
    const Exchange::Exported whole = Exchange::write(format, rows);
    QVERIFY(expectedNotes.size() > 1000);
    QVERIFY(expectedWritten > 1000);
    QCOMPARE(whole.notes, expectedNotes);
    QCOMPARE(whole.written, expectedWritten);
    // The dictionary is written in word order, so the rows' texts joined in table order need not
    // equal the file.
    if (format != Format::Exc)
        QCOMPARE(inner(whole.bytes), expectedBytes);
}

void TestExchange::convertsDictionaryAsReadThenWritten_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<bool>("cp1251");
    QTest::addColumn<bool>("phonemes");
    QTest::addColumn<bool>("otherBytes");
    // The dictionary is the source of the conversion here, so it is left out as a target.
    for (const Format f : Exchange::formats()) {
        if (f == Format::Exc)
            continue;
        QTest::newRow(qPrintable(Exchange::name(f) + u", Windows-1251"_s)) << f << true << false << false;
        // Lines of printable ASCII and Russian letters are written from their
        // bytes; a byte of any other character sends its line the long way.
        QTest::newRow(qPrintable(Exchange::name(f) + u", Windows-1251 with other bytes"_s)) << f << true << false << true;
        QTest::newRow(qPrintable(Exchange::name(f) + u", UTF-8"_s)) << f << false << false << false;
    }
    // A transcriber is asked on one thread: the lines are converted there in turn.
    QTest::newRow("pls with phonemes") << Format::Pls << true << true << false;
}

void TestExchange::convertsDictionaryAsReadThenWritten()
{
    // A messy dictionary file of random lines, from a fixed seed, big enough
    // to be converted in parts side by side, converts to the same file,
    // count and report as its entries read whole and then written give.
    QFETCH(Format, format);
    QFETCH(bool, cp1251);
    QFETCH(bool, phonemes);
    QFETCH(bool, otherBytes);
    QRandomGenerator random(29);
    QByteArray file = cp1251 ? QByteArray() : QByteArray("\xEF\xBB\xBF");
    // Ё and ё, then bytes of no Russian letter: a control character, DEL,
    // "…", a no-break space, the byte that is no character, "–", "№".
    const char others[] = {'\xA8', '\xB8', '\xA8', '\xB8', '\x01', '\x7F', '\x85', '\xA0', '\x98', '\x96', '\xB9'};
    const QByteArrayView ends[] = {"\r\n", "\r", "\n"};
    for (int n = 0; n < 12000; ++n) {
        QString text = random.bounded(4) == 0 ? randomText(random, int(random.bounded(7)), true)
                                              : randomText(random, 1 + int(random.bounded(2)), true)
                + (random.bounded(2) ? u" : <"_s : u":"_s) + randomText(random, int(random.bounded(4)), true)
                + u"> /i"_s.left(int(random.bounded(6)));
        if (format == Format::Espeak && random.bounded(2))
            text = QStringList{u"замок:<за<мок>"_s, u"Мука:<Му<ка>"_s, u"на гору:<на##го<ру> /i"_s}.at(random.bounded(3));
        QByteArray line = cp1251 ? inCp1251(text) : text.toUtf8();
        // Up to two of the bytes go anywhere in a line, also into a word or the markup around it.
        for (int k = otherBytes ? int(random.bounded(3)) : 0; k > 0; --k)
            line.insert(qsizetype(random.bounded(quint32(line.size() + 1))), others[random.bounded(quint32(std::size(others)))]);
        // A byte order mark past the start is a line's text, not where a part may begin.
        if (!cp1251 && random.bounded(50) == 0)
            line.prepend("\xEF\xBB\xBF");
        file += line;
        file += ends[random.bounded(3)];
    }
    // The answer depends on the text alone, so it is the same whichever way the entries are
    // reached. A text whose length divides by 3 gets no phonemes: "за<мок" has 6 characters and
    // gets none, "мама" has 4 and gets them.
    const Exchange::Transcriber ipa = phonemes ? Exchange::Transcriber([](const QString &display) {
        return display.size() % 3 == 0 ? QString() : display.toUpper();
    })
                                               : Exchange::Transcriber();
    // The slower road, reading everything and then writing it, is the measure that the conversion
    // is held to.
    const Exchange::Imported read = Exchange::read(Format::Exc, file);
    const Exchange::Exported written = Exchange::write(format, read.entries, ipa);
    std::vector<Exchange::Note> notes = read.notes;
    // A writer's note names a row of the entries, counted from 1. The user needs the line of the
    // dictionary, so the row is looked up in the lines kept by the reading: a note on row 3 takes
    // read.lines[2].
    for (const Exchange::Note &note : written.notes)
        notes.push_back({read.lines[std::size_t(note.line - 1)], note.reason});
    // The notes of the reading and of the writing are merged by line. The sort is stable, so notes
    // on one line keep their order, the reading's first.
    std::stable_sort(notes.begin(), notes.end(), [](const auto &a, const auto &b) { return a.line < b.line; });
    QByteArray expected;
    for (const Exchange::Note &note : notes)
        expected += "in.txt:" + QByteArray::number(note.line) + ": " + note.reason.toUtf8() + '\n';
    QVERIFY(read.notes.size() > 500);
    QVERIFY(written.written > 500);

    const Exchange::Converted converted = Exchange::convert(Format::Exc, format, file, ipa);
    QVERIFY(!converted.failed);
    QCOMPARE(converted.reported, !notes.empty());
    QCOMPARE(converted.notes, notes);
    // The report is handed on in whole lines.
    QByteArray report;
    bool whole = true;
    Exchange::writeReport(converted.notes, u"in.txt"_s, [&](QByteArrayView lines) {
        // The report may arrive in several pieces. Each must end with a line break, so that
        // whoever prints a piece does not show half a line.
        whole = whole && lines.endsWith('\n');
        report += lines;
    });
    QVERIFY(whole);
    QCOMPARE(report, expected);
    QCOMPARE(converted.exported.written, written.written);
    QByteArray bytes;
    // The result is held in pieces, whose order is that of the file; joined, they must give the
    // bytes of the single writing.
    for (const QByteArrayView piece : converted.pieces())
        bytes += piece;
    QCOMPARE(bytes, written.bytes);
}

void TestExchange::formatNames()
{
    for (const Format f : Exchange::formats()) {
        // The short name must lead back to its own format, which also means that no two formats
        // share one.
        QCOMPARE(Exchange::named(Exchange::name(f)), f);
        QVERIFY(!Exchange::title(f).isEmpty());
    }
    // A name is matched with its case, so capitals give no format rather than a guess.
    QCOMPARE(Exchange::named(u"ACUTE"), std::nullopt);
}

void TestExchange::planSortsEntries()
{
    const EntryTable current{{u"замок"_qs, u"<за<мок> /i"_qs}, {u"замок"_qs, u"<замо<к> /i"_qs}, {u"мама"_qs, u"<ма<ма> /i"_qs}};
    Exchange::Imported in;
    in.add(u"замок", u"<замо<к> /i", 1); // identical to the list's second замок
    in.add(u"мама", u"<мама<> /i", 2);   // conflict with the list
    in.add(u"кот", u"<ко<т> /i", 3);     // new
    in.add(u"кот", u"<ко<т> /i", 4);     // identical to line 3
    in.add(u"кот", u"<кот> /i", 5);      // conflict with line 3
    in.add(u"Мама", u"<ма<ма>", 6);      // new: words differ in case
    in.notes = {{7, u"знак"_qs}};
    // The entries are handed over here, so from now on the plan alone tells what was read and at
    // which line.
    const ImportPlan plan(current, std::move(in));
    using K = ImportPlan::Kind;
    QList<K> kinds;
    for (const ImportPlan::Row &r : plan.rows())
        kinds << r.kind;
    QCOMPARE(kinds, (QList<K>{K::Identical, K::Conflict, K::New, K::Identical, K::Conflict, K::New}));
    // Positions in the list count from 1. The entry matches the second замок in full and must
    // point at that one, not at the first row with the word.
    QCOMPARE(plan.rows()[0].oursPos, 2);
    QCOMPARE(plan.ours(0).pron, u"<замо<к> /i"_qs);
    QCOMPARE(plan.rows()[1].oursPos, 3);
    QCOMPARE(plan.ours(1), (Entry{u"мама"_qs, u"<ма<ма> /i"_qs}));
    QCOMPARE(plan.theirs(1), (Entry{u"мама"_qs, u"<мама<> /i"_qs}));
    QCOMPARE(plan.rows()[4].oursPos, 0);
    QCOMPARE(plan.rows()[4].oursItem, 2);
    QCOMPARE(plan.ours(4), (Entry{u"кот"_qs, u"<ко<т> /i"_qs}));
    // A new entry has nothing to stand against, so its counterpart is an empty entry.
    QCOMPARE(plan.ours(2), Entry{});
    QCOMPARE(plan.line(5), qsizetype(6));
    // The six entries fall into three kinds of two each; the single note is counted last, as a
    // line that cannot be carried over.
    QCOMPARE(plan.summary(), u"новых: 2, совпадают: 2, с другим произношением: 2, не переносятся: 1"_qs);
}

void TestExchange::planChoicesMakeTheChanges_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("stores");
    QTest::addColumn<QStringList>("added");
    using C = ImportPlan::Choice;
    // The first кот is new and so is added whatever is chosen. The choice decides on the two
    // conflicts: мама with row 1 of the list, and the second кот with the first.
    QTest::newRow("keep ours") << int(C::KeepOurs) << QStringList{} << QStringList{u"кот <ко<т> /i"_qs};
    // A conflict with the list replaces the row in place, here row 1. A conflict within the file
    // changes what is to be added, so the later кот takes the place of the earlier.
    QTest::newRow("take theirs") << int(C::TakeTheirs) << QStringList{u"1 мама <мама<> /i"_qs}
                                 << QStringList{u"кот <кот> /i"_qs};
    QTest::newRow("keep both") << int(C::KeepBoth) << QStringList{}
                               << QStringList{u"мама <мама<> /i"_qs, u"кот <ко<т> /i"_qs, u"кот <кот> /i"_qs};
}

void TestExchange::planChoicesMakeTheChanges()
{
    QFETCH(int, choice);
    QFETCH(QStringList, stores);
    QFETCH(QStringList, added);
    const EntryTable current{{u"мама"_qs, u"<ма<ма> /i"_qs}};
    Exchange::Imported in;
    in.add(u"мама", u"<мама<> /i", 1);
    in.add(u"кот", u"<ко<т> /i", 2);
    in.add(u"кот", u"<кот> /i", 3);
    ImportPlan plan(current, std::move(in));
    // Sets the choice for the conflicts first; the single choice that follows falls on the new
    // entry and must not alter the outcome.
    plan.chooseAll(ImportPlan::Choice(choice));
    plan.choose(1, ImportPlan::Choice::TakeTheirs); // a new row takes no choice
    const ImportPlan::Changes changes = plan.changes();
    QStringList gotStores;
    for (const auto &[pos, e] : changes.stores)
        gotStores << QStringLiteral("%1 %2 %3").arg(pos).arg(e.word, e.pron);
    QStringList gotAdded;
    for (const Entry &e : changes.added.entries())
        gotAdded << e.word + u' ' + e.pron;
    QCOMPARE(gotStores, stores);
    QCOMPARE(gotAdded, added);
}

void TestExchange::planMeetsEntriesAsOneByOne_data()
{
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("words");
    QTest::newRow("words repeat in the list and in the file") << 12000 << 12000 << 6000;
    QTest::newRow("an empty list") << 0 << 9000 << 3000;
    // With 40 words for 9000 entries nearly every entry meets a word seen before, often with many
    // rows to look through.
    QTest::newRow("a few words many times") << 9000 << 9000 << 40;
}

void TestExchange::planMeetsEntriesAsOneByOne()
{
    // Random rows and entries from a fixed seed, drawn from a few words of
    // one to nine letters in either case and a few pronunciations, enough
    // entries to be compared side by side in parts: each entry meets what a
    // look through the rows and the entries before it, one by one, finds.
    QFETCH(int, listed);
    QFETCH(int, read);
    QFETCH(int, words);
    QRandomGenerator random(29);
    QStringList vocabulary;
    for (int w = 0; w < words; ++w) {
        QString word;
        // The letters are drawn from а to г only, so short words often repeat or begin alike.
        for (int i = 0, size = 1 + random.bounded(9); i < size; ++i)
            word += QChar(u'а' + random.bounded(4));
        // A quarter of the words begin with a capital, since words that differ in case alone are
        // different words to the plan.
        if (random.bounded(4) == 0)
            word[0] = word[0].toUpper();
        vocabulary << word;
    }
    const QString prons[] = {u"<ма<ма> /i"_qs, u"<мама<> /i"_qs, u"<ма<ма>"_qs};
    const auto drawn = [&] {
        return Entry{vocabulary[random.bounded(words)], prons[random.bounded(3)]};
    };
    std::vector<Entry> rows;
    for (int i = 0; i < listed; ++i)
        rows.push_back(drawn());
    Exchange::Imported in;
    std::vector<Entry> entries;
    for (int e = 0; e < read; ++e) {
        entries.push_back(drawn());
        // Odd line numbers, 1, 3, 5 and on, differ from the index and from the index plus one for
        // later entries, so mixing them up would show.
        in.add(entries.back().word, entries.back().pron, 2 * e + 1);
    }
    const ImportPlan plan(EntryTable(rows), std::move(in));

    // The rows are added from the top, so each word's list is in ascending order and its front is
    // the first row with that word.
    QHash<QString, std::vector<int>> rowsOf;
    for (int i = 0; i < listed; ++i)
        rowsOf[rows[std::size_t(i)].word].push_back(i);
    // Holds the first entry of each word that the list lacks; later entries of the word are
    // compared with that one alone. After кот read one way and then another, a third кот like the
    // second is still a conflict with the first.
    QHash<QString, int> newOf;
    using K = ImportPlan::Kind;
    QCOMPARE(plan.rows().size(), entries.size());
    for (int e = 0; e < read; ++e) {
        const Entry &entry = entries[std::size_t(e)];
        K kind = K::New;
        int pos = 0;
        int item = -1;
        // The list goes before the file: once a word has a row there, earlier entries of the file
        // are not looked at.
        if (const auto it = rowsOf.constFind(entry.word); it != rowsOf.cend()) {
            const auto same = std::find_if(it->begin(), it->end(), [&](int i) { return rows[std::size_t(i)].pron == entry.pron; });
            kind = same == it->end() ? K::Conflict : K::Identical;
            // An identical entry points at the first row with the same pronunciation, a conflict
            // at the first row with the word. The 1 turns the index into a position.
            pos = (same == it->end() ? it->front() : *same) + 1;
        } else if (const auto first = newOf.constFind(entry.word); first != newOf.cend()) {
            item = *first;
            kind = entries[std::size_t(item)].pron == entry.pron ? K::Identical : K::Conflict;
        } else {
            newOf.insert(entry.word, e);
        }
        const ImportPlan::Row &row = plan.rows()[std::size_t(e)];
        // Put together by hand so that a failure names the entry and shows the three values beside
        // those expected.
        if (row.kind != kind || row.oursPos != pos || row.oursItem != item)
            QFAIL(qPrintable(QStringLiteral("entry %1 (%2 %3): kind %4, row %5, entry %6; expected %7, %8, %9")
                                 .arg(e).arg(entry.word, entry.pron)
                                 .arg(int(row.kind)).arg(row.oursPos).arg(row.oursItem)
                                 .arg(int(kind)).arg(pos).arg(item)));
        QCOMPARE(plan.line(std::size_t(e)), qsizetype(2 * e + 1));
    }
}

// The tests need no window, so an application object without a GUI is enough. The moc output is
// included last because the class with its Q_OBJECT is defined in this source and must come before
// it.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"

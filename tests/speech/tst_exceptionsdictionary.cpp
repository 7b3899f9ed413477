#include "Cp1251.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "ExceptionsDictionary.h"
#include "MarkedTextRender.h"
#include "SpeechMarkup.h"

#include <QRandomGenerator>
#include <QTest>

class TestExceptionsDictionary : public QObject
{
    Q_OBJECT

private slots:
    void apply_data();
    void apply();
    void entriesLeftOut();
    void linesAsTheReaderSplitsThem_data();
    void linesAsTheReaderSplitsThem();
    void scanAndIndexAgree();
};

namespace {

// The file for @p rows, in their order.
QByteArray fileOf(const std::vector<Entry> &rows)
{
    return *DictionaryFile::serialize(rows);
}

// @p text through the lookup twice: scanning the bytes, then with the index.
QString lookedUp(ExceptionsDictionary &dictionary, const QString &text)
{
    const QString scanned = render(dictionary.apply(SpeechMarkup::parse(text)));
    dictionary.buildIndex();
    dictionary.waitForIndex();
    const QString indexed = render(dictionary.apply(SpeechMarkup::parse(text)));
    if (scanned != indexed)
        return QStringLiteral("scanned %1, indexed %2").arg(scanned, indexed);
    return indexed;
}

// Stored form, as the dictionary file holds it.
const std::vector<Entry> s_entries = {
    {QStringLiteral("мука"), QStringLiteral("<мука<> /i")},
    {QStringLiteral("ЦБ"), QStringLiteral("<цэ-бэ<>")},
    {QStringLiteral("так"), QStringLiteral("<та<к>")},
    {QStringLiteral("так как"), QStringLiteral("<та<к##ка<к> /i")},
    {QStringLiteral("так как и"), QStringLiteral("<тагкаки<>")},
    {QStringLiteral("Замок"), QStringLiteral("<за<мок>")},
    {QStringLiteral("замок"), QStringLiteral("<замо<к>")},
    {QStringLiteral("т.е."), QStringLiteral("<то##е<сть> /i")},
    {QStringLiteral("кот"), QStringLiteral("<пёс>")},
    {QStringLiteral("кот"), QStringLiteral("<мышь>")},
    {QStringLiteral("шофёр"), QStringLiteral("<шофё<р>")},
    {QStringLiteral("Свекла"), QStringLiteral("<свё<кла>")},
    {QStringLiteral("всё"), QStringLiteral("<фсё<>")},
    {QStringLiteral("все"), QStringLiteral("<фсе<>")},
};

} // namespace

void TestExceptionsDictionary::apply_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no match") << "хлеб и соль" << "хлеб и соль";
    QTest::newRow("whole text") << "мука" << "{мука'}";
    QTest::newRow("ignore case: capital") << "Мука" << "{мука'}";
    QTest::newRow("ignore case: all capitals") << "МУКА" << "{мука'}";
    QTest::newRow("match case: as written") << "ЦБ" << "{цэ-бэ'}";
    QTest::newRow("match case: other case stays") << "цб Цб" << "цб Цб";
    QTest::newRow("match case: two entries by case") << "Замок замок ЗАМОК" << "{за'мок} {замо'к} ЗАМОК";
    QTest::newRow("punctuation kept") << "Мука, мука! (мука)" << "{мука'}, {мука'}! ({мука'})";
    QTest::newRow("not inside a longer word") << "мукой премука" << "мукой премука";
    QTest::newRow("digits bound a word") << "мука2 2мука" << "мука2 2мука";
    QTest::newRow("several words, longest first") << "так как" << "{та'к ка'к}";
    QTest::newRow("longest of three") << "так как и" << "{тагкаки'}";
    QTest::newRow("shorter where the longer does not fit") << "так же" << "{та'к} же";
    QTest::newRow("several words need their spacing") << "так, как" << "{та'к}, как";
    QTest::newRow("several words: ignore case") << "Так Как" << "{та'к ка'к}";
    QTest::newRow("entry ending in punctuation") << "т.е. т.е.х" << "{то е'сть} {то е'сть}х";
    QTest::newRow("file order breaks ties") << "кот" << "{пёс}";
    QTest::newRow("brackets are not looked up") << "<мука> мука" << "{мука} {мука'}";
    QTest::newRow("stressed words are not looked up") << "му<ка мука" << "му'ка {мука'}";
    QTest::newRow("adjacent matches") << "мука мука" << "{мука'} {мука'}";
    QTest::newRow("ё entry, е in the text") << "шофер Шофер" << "{шофё'р} Шофер";
    QTest::newRow("е entry, ё in the text") << "Свёкла СВЁКЛА" << "{свё'кла} СВЁКЛА";
    QTest::newRow("the spelling as written first") << "все всё" << "{фсе'} {фсё'}";
}

void TestExceptionsDictionary::apply()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    ExceptionsDictionary dictionary(fileOf(s_entries));
    QCOMPARE(lookedUp(dictionary, input), expected);
}

void TestExceptionsDictionary::entriesLeftOut()
{
    ExceptionsDictionary dictionary(fileOf({{QString(), QStringLiteral("<x>")},
                                            {QStringLiteral("-то"), QStringLiteral("<x>")},
                                            {QStringLiteral("то"), QStringLiteral("<та<м>")}}));
    QCOMPARE(dictionary.size(), 1);
    QCOMPARE(lookedUp(dictionary, QStringLiteral("кто-то")), QStringLiteral("кто-{та'м}"));
    QCOMPARE(dictionary.size(), 1);
    QVERIFY(dictionary.indexBytes() > 0);
}

void TestExceptionsDictionary::linesAsTheReaderSplitsThem_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("CR LF") << "кот:<пёс>\r\nдом:<хата>\r\n" << "кот дом" << "{пёс} {хата}";
    QTest::newRow("lone CR ends a line") << "кот:<пёс>\rдом:<хата>" << "кот дом" << "{пёс} {хата}";
    QTest::newRow("lone LF stays in the line") << "кот:<пёс>\nдом:<хата>\r\n" << "кот дом" << "{пёс\nдом:хата} дом";
    QTest::newRow("last line without an end") << "// заголовок\r\nкот:<пёс>" << "кот" << "{пёс}";
    QTest::newRow("spaces around the word") << "  кот  :<пёс>" << "кот" << "{пёс}";
    QTest::newRow("tab in the pronunciation") << "кот:<п\tёс>" << "кот" << "{пёс}";
    QTest::newRow("comment line") << "//кот:<пёс>" << "кот" << "кот";
    QTest::newRow("three characters are no entry") << "ко:" << "ко" << "ко";
    QTest::newRow("no colon") << "кот пёс" << "кот" << "кот";
    QTest::newRow("first word as the key") << "так как:<тагкак>\r\nтак:<та<к>" << "ТАК так как"
                                           << "ТАК {тагкак}";
    QTest::newRow("capitals in the file") << "МУКА:<мука<> /i" << "мука" << "{мука'}";
}

void TestExceptionsDictionary::linesAsTheReaderSplitsThem()
{
    QFETCH(QString, file);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QByteArray bytes;
    QVERIFY(Cp1251::encodeAppend(file, bytes) < 0);
    ExceptionsDictionary dictionary(bytes);
    QCOMPARE(lookedUp(dictionary, input), expected);
}

void TestExceptionsDictionary::scanAndIndexAgree()
{
    // A big file: many words share a bucket or a first letter.
    const QByteArray bytes = DictGen::generate({80000, 7, 10, 5});
    const std::vector<Entry> rows = DictionaryFile::parse(bytes).entries();
    ExceptionsDictionary dictionary(bytes);
    QRandomGenerator random(3);
    QStringList texts;
    for (int i = 0; i < 200; ++i) {
        QString text;
        for (int w = 0; w < 6; ++w)
            text += rows[random.bounded(int(rows.size()))].word + QStringLiteral(", ");
        texts.append(text + QStringLiteral("нетакогослова"));
    }
    QStringList scanned;
    for (const QString &text : texts)
        scanned.append(render(dictionary.apply(SpeechMarkup::parse(text))));
    dictionary.buildIndex();
    dictionary.waitForIndex();
    QCOMPARE(dictionary.size(), qsizetype(rows.size()));
    QVERIFY(dictionary.indexBytes() <= rows.size() * 12);
    for (int i = 0; i < texts.size(); ++i) {
        const QString indexed = render(dictionary.apply(SpeechMarkup::parse(texts[i])));
        QCOMPARE(indexed, scanned[i]);
        // Every word but the last is an entry: six readings, the unknown word as written.
        QCOMPARE(indexed.count(u'{'), 6);
        QVERIFY(indexed.endsWith(QStringLiteral(", нетакогослова")));
    }
}

QTEST_GUILESS_MAIN(TestExceptionsDictionary)
#include "tst_exceptionsdictionary.moc"

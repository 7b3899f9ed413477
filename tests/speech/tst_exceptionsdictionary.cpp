#include "ExceptionsDictionary.h"
#include "MarkedTextRender.h"
#include "SpeechMarkup.h"

#include <QTest>

class TestExceptionsDictionary : public QObject
{
    Q_OBJECT

private slots:
    void apply_data();
    void apply();
    void entriesLeftOut();
};

namespace {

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
    const ExceptionsDictionary dictionary(s_entries);
    QCOMPARE(render(dictionary.apply(SpeechMarkup::parse(input))), expected);
}

void TestExceptionsDictionary::entriesLeftOut()
{
    const ExceptionsDictionary dictionary({{QString(), QStringLiteral("<x>")},
                                           {QStringLiteral("-то"), QStringLiteral("<x>")},
                                           {QStringLiteral("то"), QStringLiteral("<та<м>")}});
    QCOMPARE(dictionary.size(), 1);
    QCOMPARE(render(dictionary.apply(SpeechMarkup::parse(QStringLiteral("кто-то")))), QStringLiteral("кто-{та'м}"));
}

QTEST_GUILESS_MAIN(TestExceptionsDictionary)
#include "tst_exceptionsdictionary.moc"

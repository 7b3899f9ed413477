/*
 * Checks how a word finds its row in a dictionary list, how the rows of chosen words are gathered
 * into an overlay, and which words an edit history reports as changed. The first two fill an
 * EntryList and compare what DictionaryLookup makes of it with rows named in the data or picked by
 * a plain walk over the list. The last makes its edits through an EditHistory and reads the
 * wordsChanged signal as it goes, so its steps build on one another and their order matters.
 */
#include "DictionaryLookup.h"
#include "EditHistory.h"
#include "EntryList.h"

#include <QSignalSpy>
#include <QTest>

class TestDictionaryLookup : public QObject
{
    Q_OBJECT

private slots:
    void rowOf_data();
    void rowOf();
    void overlayHoldsEveryRowUnderItsKeys_data();
    void overlayHoldsEveryRowUnderItsKeys();
    void historyTellsTheWordsItChanges();
};

namespace {

// The rows as the list shows them: sorted by word.
void fill(EntryList &list, const std::vector<Entry> &rows)
{
    for (const Entry &e : rows)
        list.AddList(e.word, e.pron, 0);
}

} // namespace

void TestDictionaryLookup::rowOf_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact") << "замок" << "замок <за<мок> /i";
    QTest::newRow("case ignored where the row says so") << "Замок" << "замок <за<мок> /i";
    QTest::newRow("case kept where the row says so") << "москва" << "";
    QTest::newRow("case kept, matched") << "Москва" << "Москва <Моск<ва>";
    QTest::newRow("ё written as е") << "елка" << "ёлка <ё<лка> /i";
    // The "всё" row could match too, just as "елка" finds "ёлка" above; the row spelled like the
    // text wins.
    QTest::newRow("spelled as in the text first") << "все" << "все <фсе> /i";
    QTest::newRow("spelled with ё first") << "всё" << "всё <фсё>";
    QTest::newRow("ё finds е when no row has ё") << "шофёр" << "шофер <шаф<ёр>";
    QTest::newRow("longer word is no match") << "зам" << "";
    QTest::newRow("two words") << "new york" << "new york <nju jork> /i";
    QTest::newRow("nothing") << "пёс" << "";
}

void TestDictionaryLookup::rowOf()
{
    QFETCH(QString, word);
    QFETCH(QString, found);
    EntryList list;
    fill(list, {{"замок", "<за<мок> /i"}, {"Москва", "<Моск<ва>"}, {"ёлка", "<ё<лка> /i"}, {"все", "<фсе> /i"},
                {"всё", "<фсё>"}, {"шофер", "<шаф<ёр>"}, {"new york", "<nju jork> /i"}});
    const int pos = DictionaryLookup::rowOf(list, word);
    // Positions count from 1, so anything not above 0 means no row, which the data writes as an
    // empty string.
    QCOMPARE(pos > 0 ? list.Word(pos) + u' ' + list.Pron(pos) : QString(), found);
}

void TestDictionaryLookup::overlayHoldsEveryRowUnderItsKeys_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    // The rows found in word order, in its reverse, and through the word index.
    QTest::newRow("words ascending") << int(SortColumn::Word) << int(SortDirection::Ascending);
    QTest::newRow("words descending") << int(SortColumn::Word) << int(SortDirection::Descending);
    QTest::newRow("pronunciations") << int(SortColumn::Pron) << int(SortDirection::Ascending);
}

void TestDictionaryLookup::overlayHoldsEveryRowUnderItsKeys()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    EntryList list;
    fill(list, {{"Кот", "<кот>"}, {"кот", "<к<от> /i"}, {"котик", "<ко<тик>"}, {"кот в сапогах", "<кот>"},
                {"пёс", "<пёс>"}, {"кос", "<кос>"}, {"коты", "<к<оты>"}, {"Кот-Баюн", "<кот баюн>"}});
    list.SetSortKey(SortColumn(column));
    list.SetSortOrder(SortDirection(direction));
    const ExceptionsOverlay overlay = DictionaryLookup::overlayOf(list, {QStringLiteral("кот"), QStringLiteral("дом")});
    const std::vector<Entry> *cat = overlay.rows(QStringLiteral("кот"));
    QVERIFY(cat);
    // Every row whose first word is "кот" in any case, in the list's order; not "котик".
    std::vector<Entry> expected;
    for (int pos = 1; pos <= list.Count(); ++pos) {
        if (ExceptionsOverlay::firstWordKey(list.Word(pos)) == QStringLiteral("кот"))
            expected.push_back({list.Word(pos), list.Pron(pos)});
    }
    // These are Кот, кот, кот в сапогах and Кот-Баюн, as a space or a hyphen ends the first word.
    // The expected rows are picked with firstWordKey itself, so the fixed count shows when that
    // picks too few or too many.
    QCOMPARE(expected.size(), std::size_t(4));
    QCOMPARE(*cat, expected);
    // A key without rows hides the file's entries; one not asked for is left to the file.
    QVERIFY(overlay.rows(QStringLiteral("дом")) && overlay.rows(QStringLiteral("дом"))->empty());
    // The list has a "пёс" row, but no key for it was asked for, so the answer is a null pointer
    // and not the empty vector that "дом" gets.
    QVERIFY(!overlay.rows(QStringLiteral("пес")));
}

void TestDictionaryLookup::historyTellsTheWordsItChanges()
{
    EntryList list;
    EditHistory history(list);
    QSignalSpy told(&history, &EditHistory::wordsChanged);
    history.add(QStringLiteral("кот"), QStringLiteral("<кот>"));
    // takeFirst also removes the signal, so each comparison reads the one from the call just above
    // it. A call that told twice would upset the next comparison.
    QCOMPARE(told.takeFirst().at(0).toStringList(), QStringList{"кот"});
    // A changed word is told as the old one and then the new one. Undo and redo tell the same pair
    // in the same order, whichever way the text goes.
    history.store(1, QStringLiteral("кит"), QStringLiteral("<кит>"));
    QCOMPARE(told.takeFirst().at(0).toStringList(), (QStringList{"кот", "кит"}));
    history.undo();
    QCOMPARE(told.takeFirst().at(0).toStringList(), (QStringList{"кот", "кит"}));
    history.redo();
    QCOMPARE(told.takeFirst().at(0).toStringList(), (QStringList{"кот", "кит"}));
    history.remove(1);
    QCOMPARE(told.takeFirst().at(0).toStringList(), QStringList{"кит"});
    history.undo();
    QCOMPARE(told.takeFirst().at(0).toStringList(), QStringList{"кит"});
    // A choice among a word's pronunciations changes its reading; repeats removed do not.
    history.add(QStringLiteral("кит"), QStringLiteral("<ки<т>"));
    // Drops the signal of the add, which would otherwise be read as that of keepOne.
    told.clear();
    history.keepOne({1}, QStringLiteral("кит"));
    QCOMPARE(told.takeFirst().at(0).toStringList(), QStringList{"кит"});
    history.removeRepeats({1});
    QVERIFY(told.isEmpty());
}

QTEST_GUILESS_MAIN(TestDictionaryLookup)
#include "tst_dictionarylookup.moc"

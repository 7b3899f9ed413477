/*
 * Checks the ordering of words and the list model built on it, which keeps rows sorted by word or
 * pronunciation, owns the selection and gives each row a lasting identity. Rows enter through
 * Replace, AddList or putBack, and positions count from 1, with 0 for no row. An edit leaves its
 * row in place, so the list can be out of order until the next sort or add, and several cases rely
 * on that state. A sort can also be taken from the list with sortLater, worked out on another
 * thread with workOut and offered back with applySort, which refuses it if the rows have changed
 * since.
 */
#include "Collation.h"
#include "EntryList.h"
#include "FailingAllocation.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <set>

namespace {

// Reads the words in the order shown. Positions run from 1 to Count() inclusive, unlike the rows
// of the Qt model, which start at 0.
QStringList words(const EntryList &list)
{
    QStringList out;
    for (int pos = 1; pos <= list.Count(); ++pos)
        out << list.Word(pos);
    return out;
}

// Gives each word a pronunciation made from it, "б" getting "<б>", so a row can be recognised by
// either column. Replace sorts what it is given: after filling with в, а, б the word at position 2
// is б.
void fill(EntryList &list, const QStringList &ws)
{
    std::vector<Entry> rows;
    for (const QString &w : ws)
        rows.push_back({w, QStringLiteral("<") + w + u'>'});
    list.Replace(std::move(rows));
}

} // namespace

// Nearly every case that drives the list hangs a model tester on it, so wrong signals or indexes
// fail the case even where its own checks look at nothing but words and positions.
class TestEntryList final : public QObject
{
    Q_OBJECT

private slots:
    void collation_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("alphabet") << "абв" << "где" << -1;
        QTest::newRow("е before ж") << "ель" << "жук" << -1;
        // The first letters count as equal, so ж against з decides. Were ё a letter of its own
        // after е, the sign would be the other way round.
        QTest::newRow("ё with е") << "ёж" << "ез" << -1;
        // Just when the folded words are equal does ё come after е, so the two spellings have a
        // fixed order and don't compare as the same.
        QTest::newRow("ё after е when equal") << "ёлка" << "елка" << 1;
        // With case left out, о against а decides and "Борис" comes later. By character codes the
        // capital would have put it first.
        QTest::newRow("case ignored first") << "Борис" << "баня" << 1;
        QTest::newRow("capital first when equal") << "Мир" << "мир" << -1;
        QTest::newRow("prefix first") << "дом" << "дома" << -1;
        QTest::newRow("я last") << "я" << "юг" << 1;
        QTest::newRow("latin before cyrillic") << "zoo" << "аист" << -1;
        QTest::newRow("space before letters") << "а б" << "аб" << -1;
        // Ten letters agree before к meets л, so a key packed from the first letters alone may
        // tie, and the full comparison has to find the difference.
        QTest::newRow("long equal prefix") << "абвгдежзийк" << "абвгдежзийл" << -1;
        QTest::newRow("equal") << "слово" << "слово" << 0;
    }
    void collation()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = Collation::compare(a, b);
        // Comparison promises just a sign, not the values -1 and 1, so the result is reduced to
        // its sign first.
        QCOMPARE((c > 0) - (c < 0), sign);
        // Swapping the arguments must turn the sign round; a sort given an order without this
        // property may go wrong.
        QCOMPARE(-((Collation::compare(b, a) > 0) - (Collation::compare(b, a) < 0)), sign);
        // The packed key must never contradict the folded order.
        if (Collation::prefixKey(a) < Collation::prefixKey(b))
            QVERIFY(Collation::compareFolded(a, b) < 0);
        // Equal keys prove nothing and are left unchecked here. Keys that differ must settle the
        // folded order, since the key exists to spare the full comparison.
        if (Collation::prefixKey(a) > Collation::prefixKey(b))
            QVERIFY(Collation::compareFolded(a, b) > 0);
    }

    void foldedPrefix()
    {
        // Three letters agree once case and ё are folded; the fourth, а against и, makes the next
        // check fail to match.
        QVERIFY(Collation::equalFoldedPrefix(u"ЁЛКА", u"елки", 3));
        QVERIFY(!Collation::equalFoldedPrefix(u"ёлка", u"елки", 4));
        // The length may reach past the end of both texts. They match if they end together, while
        // in the next check "ab" ends inside the three letters asked for and "abc" doesn't.
        QVERIFY(Collation::equalFoldedPrefix(u"ab", u"ab", 5));
        QVERIFY(!Collation::equalFoldedPrefix(u"ab", u"abc", 3));
    }

    void sortsByEitherColumnEitherWay_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Words and pronunciations run in opposite orders so the key shows.
        QTest::newRow("start") << QList<int>{} << 0 << 0 << QStringList{"а", "б", "в"};
        // The list starts out sorted by word, so one click on column 1 already reverses it.
        QTest::newRow("word twice: descending") << QList<int>{1} << 0 << 1 << QStringList{"в", "б", "а"};
        QTest::newRow("word three times: ascending") << QList<int>{1, 1} << 0 << 0 << QStringList{"а", "б", "в"};
        QTest::newRow("pron keeps ascending") << QList<int>{2} << 1 << 0 << QStringList{"в", "б", "а"};
        // A click on the other column changes the key and keeps the direction. Descending by
        // pronunciation gives <3>, <2>, <1>, which are the words а, б, в.
        QTest::newRow("descending carried to pron") << QList<int>{1, 2} << 1 << 1 << QStringList{"а", "б", "в"};
        QTest::newRow("pron then reverse") << QList<int>{2, 2} << 1 << 1 << QStringList{"а", "б", "в"};
        // Columns count from 1, so 0 and 3 name no column and must change neither key nor
        // direction.
        QTest::newRow("other column ignored") << QList<int>{3, 0} << 0 << 0 << QStringList{"а", "б", "в"};
    }
    void sortsByEitherColumnEitherWay()
    {
        QFETCH(QList<int>, clicks);
        EntryList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.Replace({{"б", "<2>"}, {"в", "<1>"}, {"а", "<3>"}});
        for (int c : clicks)
            list.ColumnClick(c);
        // The enums are compared as numbers because the table holds them as int: key 0 is the word
        // and 1 the pronunciation, order 0 is ascending and 1 descending.
        QTEST(int(list.SortKey()), "key");
        QTEST(int(list.SortOrder()), "order");
        QTEST(words(list), "expected");
    }

    // A sort worked out on another thread is put in only onto the rows it
    // was worked out for; the selection goes with its row.
    void sortWorkedOutElsewhere_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing") << "" << true << QStringList{"в", "б", "а"};
        QTest::newRow("word changed") << "set" << false << QStringList{"а", "я", "в"};
        QTest::newRow("row removed") << "remove" << false << QStringList{"а", "в"};
        QTest::newRow("row added") << "add" << false << QStringList{"а", "б", "бб", "в"};
        // The list reaches the same order by itself, yet the result is still refused: what counts
        // is whether the list was touched since, not whether the orders agree.
        QTest::newRow("sorted here") << "sort" << false << QStringList{"в", "б", "а"};
    }
    void sortWorkedOutElsewhere()
    {
        QFETCH(QString, meanwhile);
        EntryList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(list, {"б", "в", "а"});
        // Position 2 is "б" once the rows are sorted; its selection is followed to the end of the
        // untouched case.
        list.Select(2);
        // The identities in ascending word order, kept to show below that the worked-out sort
        // moves them along with the texts.
        const std::vector<std::uint64_t> ids = list.rowIds();
        // From here the sorting holds the rows as they stand now. The changes that follow are made
        // to the list before the work is done, which is the order of events a slow background sort
        // would meet.
        EntryList::Sorting sorting = list.sortLater(SortColumn::Word, SortDirection::Descending);
        if (meanwhile == "set")
            list.SetWord(2, QStringLiteral("я"));
        else if (meanwhile == "remove")
            list.Remove(2);
        else if (meanwhile == "add")
            list.AddList(QStringLiteral("бб"), QStringLiteral("<бб>"), 0);
        else if (meanwhile == "sort")
            list.SetSortOrder(SortDirection::Descending);
        // The work gets nothing but the sorting, never the list, so it can run off the list's
        // thread. Waiting for the end keeps the captured reference valid and makes the result
        // ready to read.
        QtConcurrent::run([&sorting] { EntryList::workOut(sorting); }).waitForFinished();
        // Worked out on the rows as they stood when asked for, whatever the
        // list did to its own meanwhile.
        QStringList sortedThere;
        for (const Entry &e : sorting.rows)
            sortedThere << e.word;
        QCOMPARE(sortedThere, (QStringList{"в", "б", "а"}));
        // Descending is the exact reverse of the ascending identities, as no two of these words
        // are equal.
        QCOMPARE(sorting.ids->toVector(), std::vector<std::uint64_t>(ids.rbegin(), ids.rend()));
        QTEST(list.applySort(sorting), "applied");
        QTEST(words(list), "expected");
        QFETCH(bool, applied);
        // A refused sort must not leave its direction behind either. Just the case that sorted the
        // list itself ends up descending without the result having been applied.
        QCOMPARE(list.SortOrder(), applied || meanwhile == "sort" ? SortDirection::Descending : SortDirection::Ascending);
        // The remaining checks need a list that took the sort, so the other cases end here.
        if (!meanwhile.isEmpty())
            return;
        QCOMPARE(list.Word(list.SelectedPos()), QStringLiteral("б"));
        // The word index the search uses comes along: made from the rows in
        // word order, and then carried through a sort by the other column.
        const auto indexedWords = [&list] {
            // The index holds row numbers from 0 in word order, whatever the order shown, hence
            // the 1 added to get a position. Here the list shows в, б, а while the index still
            // reads а, б, в.
            QStringList out;
            for (const std::uint32_t at : list.wordIndex())
                out << list.Word(int(at) + 1);
            return out;
        };
        QCOMPARE(indexedWords(), (QStringList{"а", "б", "в"}));
        list.SetWord(1, QStringLiteral("вв")); // out of order now, and in the index
        // The rows are taken after the edit, so this sort is accepted. Going by pronunciations,
        // which the edit left alone, it puts <а>, <б>, <в> in order and brings "вв" to the end.
        sorting = list.sortLater(SortColumn::Pron, SortDirection::Ascending);
        EntryList::workOut(sorting);
        QVERIFY(list.applySort(sorting));
        QCOMPARE(words(list), (QStringList{"а", "б", "вв"}));
        QCOMPARE(indexedWords(), (QStringList{"а", "б", "вв"}));
    }

    void selectionFollowsItsRow()
    {
        EntryList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy byView(&list, &EntryList::selectedByView);
        fill(list, {"в", "а", "б"});
        // Filling the list selects nothing, and 0 stands for that.
        QCOMPARE(list.SelectedPos(), 0);
        list.Select(2);
        QCOMPARE(list.Word(list.SelectedPos()), QStringLiteral("б"));
        // The rows turn from а, б, в to в, б, а. The middle row keeps its position, so the check
        // after the next sort asks for the word as well.
        list.SetSortOrder(SortDirection::Descending);
        QCOMPARE(list.SelectedPos(), 2);
        list.SetSortKey(SortColumn::Pron);
        QCOMPARE(list.Word(list.SelectedPos()), QStringLiteral("б"));
        // Removing the selected row and adding one that takes the selection both change the
        // selection from within the list, which is what the count of 0 below is about.
        list.Select(1);
        list.Remove(1);
        list.AddList(QStringLiteral("а"), QString(), -1);
        QCOMPARE(byView.count(), 0); // the list's own changes are not the view's

        // The selection model is the selection: what the view does to it is
        // what SelectedPos() reads, and the list tells it.
        list.selectionModel()->select(list.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Row 1 of the model is position 2 of the list.
        QCOMPARE(list.SelectedPos(), 2);
        QCOMPARE(byView.count(), 1);
        QCOMPARE(byView.last().first().toInt(), 2);
        // Toggling the selected row clears the selection, and that too is told, with position 0.
        list.selectionModel()->select(list.index(1, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        QCOMPARE(list.SelectedPos(), 0);
        QCOMPARE(byView.last().first().toInt(), 0);
    }

    void addListSelection()
    {
        EntryList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(list, {"б", "г"});
        list.Select(2); // "г"
        // With 0 as the last argument the selection stays on its row: "г" moves from position 2 to
        // 3 as "а" goes in before it.
        list.AddList(QStringLiteral("а"), QStringLiteral("<а>"), 0);
        QCOMPARE(words(list), (QStringList{"а", "б", "г"}));
        QCOMPARE(list.Word(list.SelectedPos()), QStringLiteral("г"));
        // With -1 the new row takes the selection, so 3 is now the place of "в" and no longer that
        // of "г".
        list.AddList(QStringLiteral("в"), QStringLiteral("<в>"), -1);
        QCOMPARE(words(list), (QStringList{"а", "б", "в", "г"}));
        QCOMPARE(list.SelectedPos(), 3);
    }

    void editedRowStaysUntilNextSort()
    {
        EntryList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(list, {"а", "б", "в"});
        list.Select(1);
        // Storing a word doesn't move the row. "я" stays at the top, where the user is editing it,
        // and the list reports that it is out of order.
        list.SetWord(1, QStringLiteral("я"));
        QCOMPARE(words(list), (QStringList{"я", "б", "в"}));
        QVERIFY(!list.inSortOrder());
        // An add puts the list in order and takes its sorted place; the
        // selection follows its row.
        list.AddList(QStringLiteral("аа"), QString(), 0);
        QCOMPARE(words(list), (QStringList{"аа", "б", "в", "я"}));
        QVERIFY(list.inSortOrder());
        QCOMPARE(list.SelectedPos(), 4);
        // The steps run аа, ю, в, я after this store; я, ю, в, аа after the click; and ба, ю, в,
        // аа after the next store. The add then sorts in the descending direction and selects "ж",
        // the second row.
        list.SetWord(2, QStringLiteral("ю"));
        list.ColumnClick(1); // descending
        list.SetWord(1, QStringLiteral("ба"));
        list.AddList(QStringLiteral("ж"), QString(), -1);
        QCOMPARE(words(list), (QStringList{"ю", "ж", "в", "ба", "аа"}));
        QCOMPARE(list.SelectedPos(), 2);
        list.ColumnClick(1);
        list.SetPron(2, QStringLiteral("<x>"));
        QCOMPARE(list.Pron(2), QStringLiteral("<x>"));
    }

    void removeShiftsRows()
    {
        EntryList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(list, {"а", "б", "в", "г", "д"});
        list.Select(4);
        // The selected "г" moves up from 4 to 3 as a row before it goes; the removal at 3 then
        // takes that very row, and the selection with it.
        list.Remove(2);
        QCOMPARE(list.Word(2), QStringLiteral("в"));
        QCOMPARE(list.SelectedPos(), 3);
        list.Remove(3);
        QCOMPARE(list.SelectedPos(), 0);
        list.Select(1);
        // Both positions are those before the call: 1 is "а" and 3 is "д". Taken one after the
        // other, 3 would be past the end once the first had gone.
        list.removeMany({1, 3});
        QCOMPARE(words(list), QStringList{"в"});
        QCOMPARE(list.SelectedPos(), 0);
        list.Clear();
        QCOMPARE(list.Count(), 0);
    }

    // Positions in any order, some twice; the selected row keeps its
    // selection where it stays and loses it where it goes.
    void removeManyKeepsTheSelectedRow_data()
    {
        QTest::addColumn<std::vector<int>>("positions");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("before and after it") << std::vector<int>{1, 2, 6} << 4 << QStringList{"в", "г", "д"} << 2;
        // The repeated 6 must count once. Two rows before the fifth go, so the selection ends at
        // 3; counting a position twice would take out a wrong number of rows.
        QTest::newRow("unsorted, repeated") << std::vector<int>{6, 1, 6, 2} << 5 << QStringList{"в", "г", "д"} << 3;
        // When its row goes the selection is dropped, not passed on to a neighbour.
        QTest::newRow("the selected row") << std::vector<int>{3, 4} << 4 << QStringList{"а", "б", "д", "е"} << 0;
        QTest::newRow("all after it") << std::vector<int>{5, 6} << 1 << QStringList{"а", "б", "в", "г"} << 1;
        QTest::newRow("nothing selected") << std::vector<int>{1} << 0 << QStringList{"б", "в", "г", "д", "е"} << 0;
    }

    void removeManyKeepsTheSelectedRow()
    {
        QFETCH(std::vector<int>, positions);
        QFETCH(int, selected);
        QFETCH(QStringList, left);
        QFETCH(int, selectedAfter);
        // The same table serves both ways of removing, so takeMany and removeMany can't come to
        // differ in what they leave or select.
        for (const bool take : {false, true}) {
            EntryList list;
            QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
            fill(list, {"а", "б", "в", "г", "д", "е"});
            list.Select(selected);
            if (take)
                QCOMPARE(list.takeMany(positions).size(), std::size_t(6 - left.size()));
            else
                list.removeMany(positions);
            QCOMPARE(words(list), left);
            QCOMPARE(list.SelectedPos(), selectedAfter);
        }
    }

    /// Rows keep their identity through sorts; taken out, they come back with
    /// it at the positions given, the selection staying on its row.
    void takenRowsComeBackWithTheirIdentity()
    {
        EntryList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(list, {"а", "б", "в", "г", "д"});
        std::vector<std::uint64_t> ids;
        for (int pos = 1; pos <= list.Count(); ++pos)
            ids.push_back(list.rowId(pos));
        // A set drops duplicates, so equal sizes prove that no two rows share an identity.
        QCOMPARE(std::set<std::uint64_t>(ids.begin(), ids.end()).size(), ids.size());
        list.SetSortOrder(SortDirection::Descending);
        // The identity moves with its row: "д", last when the identities were read, is now first,
        // and "а" is at position 5.
        QCOMPARE(list.rowId(1), ids[4]);
        QCOMPARE(list.posOfRow(ids[0]), 5);
        list.SetSortOrder(SortDirection::Ascending);

        list.Select(3); // "в"
        // The positions are given out of order and come back ascending, with texts and identities
        // in the same order. Position 2 is "б", so it comes first in what was taken.
        PlacedRows taken = list.takeMany({4, 2});
        QCOMPARE(words(list), (QStringList{"а", "в", "д"}));
        QCOMPARE(taken.size(), std::size_t(2));
        QCOMPARE(taken.positions, (std::vector<int>{2, 4}));
        QCOMPARE(taken.ids[0], ids[1]);
        QCOMPARE(taken.texts.word(0), u"б");
        QCOMPARE(taken.texts.pron(1), u"<г>");
        QCOMPARE(list.SelectedPos(), 2);
        // The identity of a row that has been taken out finds no position, but it isn't forgotten:
        // it travels with the taken rows.
        QCOMPARE(list.posOfRow(ids[1]), 0);

        // The positions kept are the ones the rows are to have once all are back, so 2 and 4
        // restore the old order. The taken rows are moved in and not used again here.
        list.putBack(std::move(taken));
        QCOMPARE(words(list), (QStringList{"а", "б", "в", "г", "д"}));
        for (int pos = 1; pos <= list.Count(); ++pos)
            QCOMPARE(list.rowId(pos), ids[std::size_t(pos - 1)]);
        QCOMPARE(list.SelectedPos(), 3);
        QVERIFY(list.inSortOrder());

        // A new row goes where AddList would put it; after a store, last
        // until the add puts the rows in order.
        QCOMPARE(list.placeOf(u"бб", {}), 3);
        // With "я" stored at the top the rows are out of order and no sorted place exists, so the
        // answer is one past the last of the five rows.
        list.SetWord(1, QStringLiteral("я"));
        QCOMPARE(list.placeOf(u"бб", {}), 6);
        list.AddList(QStringLiteral("е"), {}, 0);
        QCOMPARE(words(list), (QStringList{"б", "в", "г", "д", "е", "я"}));
        // The added row gets an identity above those seen before, so it can't be mistaken for an
        // older row.
        QVERIFY(list.rowId(5) > ids[4]);
    }

    // Batches removed one after another, as the duplicate check removes
    // them at its pauses: walking on through the rows, then at the head, and
    // one that takes the selected row. Each leaves the rows, their
    // identities, the selection, the word index and the rows a sort took
    // before it as they must be. Rows taken out after them, put back and
    // taken back as a redo does, leave the rows and the texts' accounts as
    // the first taking did.
    void batchAfterBatch()
    {
        EntryList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A plain list of words that goes through the same removals by simple means and serves as
        // the measure for the real one. The numbers are padded to three digits, so the order of
        // creation is also the word order.
        QStringList plain;
        for (int i = 0; i < 200; ++i)
            plain << QString::asprintf("w%03d", i);
        fill(list, plain);
        std::vector<std::uint64_t> ids = list.rowIds();
        // Position 121 is "w120", which the last batch takes. Until then its position shrinks with
        // each batch, and it is followed by its identity.
        list.Select(121);
        const std::uint64_t selected = list.rowId(121);
        QCOMPARE(list.wordIndex().size(), std::size_t(200)); // made, for each batch to drop
        const std::vector<QStringList> batches = {
            {"w003", "w005", "w006", "w009"}, {"w020", "w021", "w040"}, {"w041", "w042", "w090"},
            {"w100", "w119"}, {"w000", "w001", "w002"}, {"w060", "w120", "w199"}};
        for (const QStringList &batch : batches) {
            // Taken before the removal and held through it, so the list has to change its rows
            // without touching those the sorting still reads.
            const EntryList::Sorting sorting = list.sortLater(SortColumn::Pron, SortDirection::Descending);
            const QStringList before = words(list);
            const std::vector<std::uint64_t> idsBefore = ids;
            std::vector<int> positions;
            // Positions are looked up anew for each batch, as the earlier ones have shifted the
            // rows.
            for (const QString &w : batch)
                positions.push_back(int(plain.indexOf(w)) + 1);
            // Goes from the highest position down, so that an erased row doesn't shift the ones
            // still to be erased.
            for (std::size_t j = positions.size(); j-- > 0;) {
                plain.removeAt(positions[j] - 1);
                ids.erase(ids.begin() + (positions[j] - 1));
            }
            list.removeMany(positions);
            QCOMPARE(words(list), plain);
            QCOMPARE(list.rowIds(), ids);
            for (int pos = 1; pos <= list.Count(); ++pos)
                QCOMPARE(list.posOfRow(ids[std::size_t(pos - 1)]), pos);
            // Holds in both stages: while the row is there the two positions agree, and once it is
            // gone both are 0.
            QCOMPARE(list.SelectedPos(), list.posOfRow(selected));
            const std::vector<std::uint32_t> &index = list.wordIndex();
            QCOMPARE(index.size(), std::size_t(list.Count()));
            // The list is in ascending word order, so going through the index must give the words
            // just as they are shown.
            for (std::size_t k = 0; k < index.size(); ++k)
                QCOMPARE(list.Word(int(index[k]) + 1), plain[qsizetype(k)]);
            QStringList taken;
            for (std::size_t i = 0; i < sorting.rows.size(); ++i)
                taken << sorting.rows.word(i).toString();
            // The sorting was never worked out, so its rows must still be in the order of the
            // moment it was taken, the removed ones included.
            QCOMPARE(taken, before);
            QCOMPARE(sorting.ids->toVector(), idsBefore);
        }
        QCOMPARE(list.SelectedPos(), 0);

        list.Select(1);
        // Takes the first and last rows and two between them. The selected first row is among
        // them, so the selection goes.
        PlacedRows taken = list.takeMany({1, 50, 100, list.Count()});
        const QStringList left = words(list);
        const std::vector<std::uint64_t> idsLeft = list.rowIds();
        const std::size_t wasted = list.rows().wastedChars();
        // The rows are about to be moved back into the list, so what the later takeBack needs is
        // kept here, with the texts as a snapshot.
        const PlacedRows kept{taken.positions, taken.ids, taken.texts.snapshot()};
        list.putBack(std::move(taken));
        QCOMPARE(words(list), plain);
        QCOMPARE(list.rowIds(), ids);
        // Putting rows back doesn't bring back a selection that was lost when they were taken.
        QCOMPARE(list.SelectedPos(), 0);
        list.Select(2);
        // Takes the same rows out again by what was kept. The row at position 1 goes, so the
        // selected second row becomes the first.
        list.takeBack(kept);
        QCOMPARE(words(list), left);
        QCOMPARE(list.rowIds(), idsLeft);
        QCOMPARE(list.SelectedPos(), 1);
        QCOMPARE(list.rows().wastedChars(), wasted);
    }

    // Memory running out anywhere in a removal of rows while a sort in the
    // background shares them (so that they are copied first) leaves the
    // list as it was: its rows, their identities, and nothing told of rows
    // leaving (the crash journal would take them out on a restart).
    void aRemovalThatRunsOutOfMemoryChangesNothing()
    {
        // Counts the rows the list says have left. Rows that enter aren't counted, as no removal
        // should report them.
        struct Told final : RowChanges
        {
            int left = 0;
            void rowLeft(QStringView, QStringView) override { ++left; }
            void rowEntered(QStringView, QStringView) override {}
        } told;
        // Each round starts with a fresh list and lets the allocation fail one step later, so each
        // point of failure gets its turn until the removal runs through. The limit of 100 turns an
        // endless loop into a failed test.
        for (int failAt = 0;; ++failAt) {
            QVERIFY2(failAt < 100, "the removal never ran through");
            EntryList list;
            fill(list, {"а", "б", "в", "г", "д"});
            // Set after the list has been filled, so the count has to do with the removal alone.
            list.setRowChanges(&told);
            told.left = 0;
            const std::vector<std::uint64_t> ids = list.rowIds();
            // Must stay alive through the removal: as long as it shares the rows, the list has to
            // copy them before changing them, and those allocations are the ones meant to fail.
            const EntryList::Sorting sorting = list.sortLater(SortColumn::Pron, SortDirection::Descending);
            bool failed = false;
            // The failing allocation is confined to this block. The checks below allocate memory
            // themselves and have to run after it has ended.
            try {
                const FailingAllocation failing(failAt);
                list.removeMany({2, 4});
            } catch (const std::bad_alloc &) {
                failed = true;
            }
            list.setRowChanges(nullptr);
            // The first round without a failure is the last. It shows that the removal does its
            // work and tells of exactly two rows once memory suffices.
            if (!failed) {
                QCOMPARE(words(list), (QStringList{"а", "в", "д"}));
                QCOMPARE(list.rowIds(), (std::vector<std::uint64_t>{ids[0], ids[2], ids[4]}));
                QCOMPARE(told.left, 2);
                return;
            }
            // The rows, their identities and the reports must all be untouched together; telling
            // of a row before the last allocation that can fail would show up as a count above 0.
            QCOMPARE(words(list), (QStringList{"а", "б", "в", "г", "д"}));
            QCOMPARE(list.rowIds(), ids);
            QCOMPARE(told.left, 0);
        }
    }

    // The exact row, among rows that sort alike, in either order and
    // direction; none when only the letter case or the pronunciation differs.
    void findExactRow_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("sorted");
        QTest::newRow("words ascending") << 0 << 0 << true;
        QTest::newRow("words descending") << 0 << 1 << true;
        QTest::newRow("pronunciations") << 1 << 0 << true;
        // Here a search that relied on the sort order could miss a row, so the find has to work
        // without it.
        QTest::newRow("out of order") << 0 << 0 << false;
    }
    void findExactRow()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(bool, sorted);
        EntryList list;
        // Three rows fold to the same word: two differ in pronunciation and one in the capital.
        // Landing among them isn't enough, and the find must go on to the exact pair.
        list.Replace({{"замок", "<за<мок>"}, {"Замок", "<за<мок>"}, {"замок", "<замо<к>"}, {"бант", "<ба<нт>"},
                      {"я", "<я>"}});
        list.SetSortKey(SortColumn(column));
        list.SetSortOrder(SortDirection(direction));
        if (!sorted)
            list.SetWord(list.find(u"я", u"<я>"), QStringLiteral("а")); // the rows leave their order
        QCOMPARE(list.inSortOrder(), sorted);
        for (const auto &[word, pron] : {std::pair{u"замок", u"<замо<к>"}, {u"Замок", u"<за<мок>"}, {u"бант", u"<ба<нт>"}}) {
            const int pos = list.find(word, pron);
            QVERIFY(pos > 0);
            QCOMPARE(list.Word(pos), QStringView(word));
            QCOMPARE(list.Pron(pos), QStringView(pron));
        }
        // This spelling folds like the rows above but is stored nowhere, so the answer is 0 and
        // not the nearest row.
        QCOMPARE(list.find(u"ЗАМОК", u"<за<мок>"), 0);
        QCOMPARE(list.find(u"замок", u"<замок>"), 0);
    }

    void equalTextsOrderDeterministically()
    {
        EntryList list;
        // The five words are equal when case and ё are ignored. The expected order goes by the
        // first letter, Е, Ё, е, ё, so <3> comes before <1>, and both rows spelled "еж" stay as
        // given, <2> before <5>.
        list.Replace({{"Ёж", "<1>"}, {"еж", "<2>"}, {"ЕЖ", "<3>"}, {"ёж", "<4>"}, {"еж", "<5>"}});
        QStringList prons;
        for (int pos = 1; pos <= list.Count(); ++pos)
            prons << list.Pron(pos);
        // Exact characters break the tie; identical rows keep their file order.
        QCOMPARE(prons, (QStringList{"<3>", "<1>", "<2>", "<5>", "<4>"}));
    }
};

QTEST_GUILESS_MAIN(TestEntryList)
#include "tst_entrylist.moc"

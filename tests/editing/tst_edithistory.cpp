/*
 * Exercises an undo history over a sortable entry list, by fixed scenarios and by long random
 * runs. A random run draws an operation, works out the expected rows on its own, applies the
 * operation to the list and then compares rows, identities, selection and the modified, undo and
 * redo flags with a model that keeps whole states. Edits, undos and redos go through the history,
 * while clicks and column sorts go straight to the list, so the history has to cope with rows
 * reordered under it. The model must be told of each change in step with the list, or later
 * comparisons are meaningless.
 */
#include "Collation.h"
#include "DuplicateCheck.h"
#include "EditHistory.h"
#include "EntryList.h"
#include "RecordingCheckHost.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

/// A row as the tests compare it: its identity and its texts.
struct Row
{
    // 0 doubles as "no row" in selectedId() and in the model's steps, so the tests count on the
    // list giving no row the id 0.
    std::uint64_t id = 0;
    Entry entry;

    // Identity takes part in the comparison: two rows with equal texts but different ids are
    // unequal, which is how a swap of exact repeats gets noticed.
    friend bool operator==(const Row &, const Row &) = default;
};
using Rows = std::vector<Row>;

// List positions count from 1 and vector indexes from 0, so the row at position pos ends up at
// index pos - 1; the tests convert between the two throughout.
Rows snapshot(const EntryList &list)
{
    Rows rows;
    for (int pos = 1; pos <= list.Count(); ++pos)
        rows.push_back({list.rowId(pos), {list.Word(pos), list.Pron(pos)}});
    return rows;
}

// Takes a copy, so the caller's snapshot keeps its order. Two results compare equal when the same
// ids carry the same texts, wherever the rows stand.
Rows byId(Rows rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    return rows;
}

// The selection as an identity, because a position points to another row once rows are inserted,
// removed or sorted. 0 when nothing is selected.
std::uint64_t selectedId(const EntryList &list)
{
    const int pos = list.SelectedPos();
    return pos > 0 ? list.rowId(pos) : 0;
}

// Prints rows for failure messages, for example "3:ма/<мо> 7:де/<де>". Word and pronunciation go
// in through one arg() call, so a percent sign in the word is not taken for a placeholder.
QString describe(const Rows &rows)
{
    QStringList out;
    for (const Row &r : rows)
        out << QStringLiteral("%1:%2/%3").arg(r.id).arg(r.entry.word, r.entry.pron);
    return out.join(u' ');
}

/// Whether @p a goes before @p b in the list's sort state.
bool before(const EntryList &list, const Entry &a, const Entry &b)
{
    // The direction is applied by swapping the strict test, not by negating it. Equal keys are
    // thus before each other in neither direction, which std::upper_bound and std::stable_sort
    // require of their comparison.
    const bool byWord = list.SortKey() == SortColumn::Word;
    const int c = Collation::compare(byWord ? a.word : a.pron, byWord ? b.word : b.pron);
    return list.SortOrder() == SortDirection::Ascending ? c < 0 : c > 0;
}

// Fails only where a row goes strictly before its predecessor, so equal keys may stand in either
// order. Empty and single-row lists pass, as the loop starts at index 1.
bool standsInOrder(const EntryList &list, const Rows &rows)
{
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (before(list, rows[i].entry, rows[i - 1].entry))
            return false;
    return true;
}

/// Short words from few syllables, so that equal words, equal keys and exact
/// repeats are common.
QString randomWord(std::mt19937 &rng)
{
    static const QStringList syllables = {QStringLiteral("ма"), QStringLiteral("мо"), QStringLiteral("де"),
                                          QStringLiteral("ль"), QStringLiteral("Ма")};
    QString w;
    // One to three syllables.
    for (int n = int(rng() % 3) + 1; n > 0; --n)
        w += syllables[int(rng() % syllables.size())];
    return w;
}

// About half the entries derive the pronunciation from the word, so drawing the same word twice
// often yields an exact repeat; the others get an independent one, which gives equal words with
// different pronunciations.
Entry randomEntry(std::mt19937 &rng)
{
    const QString w = randomWord(rng);
    return {w, rng() % 2 ? u'<' + w + u'>' : u'<' + randomWord(rng) + u'>'};
}

/// Every state the list went through, kept whole: the reference the history
/// is compared against.
struct Model
{
    struct State
    {
        // The rows in list order, ids included.
        Rows rows;
        // What the list is expected to report as inSortOrder(), not a finding from the rows: a
        // store sets it to false even if the new text happens to fit its place.
        bool inOrder = true;
        /// False once a sort has reordered the list while this state was not
        /// the current one: its rows are then known, their order is not.
        bool orderKnown = true;
    };
    struct Step
    {
        // Ids of the selected row on either side of the step, 0 for none. Undo must bring back the
        // first, redo the second, whatever was clicked in the meantime.
        std::uint64_t selectedBefore = 0;
        std::uint64_t selectedAfter = 0;
        /// Whether the step's redo puts rows into the list (an add); a
        /// removal's undo does.
        bool adds = false;
        // A store sets neither flag, since it changes a row in place and its undo or redo puts no
        // row in.
        bool removes = false;
    };
    // states[0] holds the loaded rows, and there is one state more than there are steps.
    std::vector<State> states;
    /// steps[k] leads from states[k] to states[k + 1].
    std::vector<Step> steps;
    // Index into states. The states behind it can be undone to, those after it redone to, until
    // pushStep() cuts the latter off.
    std::size_t current = 0;
    /// The state last loaded or saved, -1 once it cannot be reached again.
    qsizetype saved = 0;
};

} // namespace

class TestEditHistory final : public QObject
{
    Q_OBJECT

private slots:
    // Even the run without header clicks can reorder rows, because an add to rows left out of
    // order by a store sorts them first.
    void randomSequences_data()
    {
        QTest::addColumn<bool>("sorts");
        QTest::newRow("edits, checks, undos and redos") << false;
        QTest::newRow("with sorts in between") << true;
    }

    void randomSequences()
    {
        QFETCH(bool, sorts);
        // Fixed seeds make a failure repeatable; the seed is printed so that the one sequence can
        // be run alone.
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            runSequence(seed, sorts, 300);
            // A failed QCOMPARE returns only from the function it stands in, so the caller has to
            // ask before going on.
            if (QTest::currentTestFailed()) {
                qWarning("seed %u", seed);
                return;
            }
        }
    }

    // The change column is a small command that texts() parses: a word follows "store " and a
    // number follows "repeats ".
    void texts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("delete") << "delete" << "удаление «модель»";
        QTest::newRow("add") << "add" << "добавление «молоко»";
        QTest::newRow("store, same word") << "store модель" << "изменение «модель»";
        QTest::newRow("store over another word") << "store молоко" << "замена «модель» на «молоко»";
        // The counts cover the Russian plural rule: 1 and 21 take "повтора", while 11 takes
        // "повторов" although it too ends in 1. The 1000 case also checks the no-break space
        // between the digit groups.
        QTest::newRow("1 repeat") << "repeats 1" << "удаление 1 повтора";
        QTest::newRow("2 repeats") << "repeats 2" << "удаление 2 повторов";
        QTest::newRow("5 repeats") << "repeats 5" << "удаление 5 повторов";
        QTest::newRow("11 repeats") << "repeats 11" << "удаление 11 повторов";
        QTest::newRow("21 repeats") << "repeats 21" << "удаление 21 повтора";
        QTest::newRow("1 000 repeats") << "repeats 1000" << "удаление 1\u00a0000 повторов";
    }

    void texts()
    {
        QFETCH(QString, change);
        QFETCH(QString, text);
        EntryList list;
        EditHistory history(list);
        // "модель" sorts before "ряд" and so stands at position 1; the 1000 equal rows behind it
        // fill positions 2 to 1001, just enough for the largest batch.
        std::vector<Entry> rows{{QStringLiteral("модель"), QStringLiteral("<мод'ель>")}};
        for (int i = 0; i < 1000; ++i)
            rows.push_back({QStringLiteral("ряд"), QStringLiteral("<р'яд>")});
        history.load(rows);
        if (change == u"delete") {
            history.remove(1);
        } else if (change == u"add") {
            history.add(QStringLiteral("молоко"), QStringLiteral("<молок'о>"));
        } else if (change.startsWith(u"store ")) {
            // The pronunciation differs from the loaded one, so storing the same word is still a
            // real change.
            history.store(1, change.mid(6), QStringLiteral("<м'одель>"));
        } else {
            // "repeats 5" gives the positions 2 to 6, leaving "модель" at position 1 alone.
            std::vector<int> positions(std::size_t(change.mid(8).toInt()));
            std::iota(positions.begin(), positions.end(), 2);
            history.removeRepeats(positions);
        }
        QCOMPARE(history.stack().undoText(), text);
        QCOMPARE(history.undo(), QStringLiteral("Отменено: ") + text);
        QCOMPARE(history.redo(), QStringLiteral("Повторено: ") + text);
        // The only step is already redone, and an empty text is how the history says there was
        // nothing to do.
        QCOMPARE(history.redo(), QString());
    }

    /// The user's case: a search selected "модель", the store put a new word
    /// over it; undo brings the row back and says so, with the row selected.
    void storeOverAnotherRowIsUndone()
    {
        EntryList list;
        EditHistory history(list);
        // Attached before the load, so the count of 1 further down also shows that neither load
        // nor store emits restored. The visibility spy is only asked for its last signal, as other
        // calls may emit that one.
        QSignalSpy restored(&history, &EditHistory::restored);
        QSignalSpy visible(&list, &EntryList::ensureVisibleRequested);
        history.load({{QStringLiteral("аист"), QStringLiteral("<а'ист>")},
                      {QStringLiteral("модель"), QStringLiteral("<мод'ель>")},
                      {QStringLiteral("ящик"), QStringLiteral("<'ящик>")}});
        list.Select(2);
        history.store(2, QStringLiteral("молоко"), QStringLiteral("<молок'о>"));
        QVERIFY(history.isModified());
        // Clears the selection, so that position 2 being selected afterwards can only be the work
        // of the undo.
        list.Select(0);
        QCOMPARE(history.undo(), QStringLiteral("Отменено: замена «модель» на «молоко»"));
        QCOMPARE(list.Word(2), QStringLiteral("модель"));
        QCOMPARE(list.Pron(2), QStringLiteral("<мод'ель>"));
        QCOMPARE(list.SelectedPos(), 2);
        QCOMPARE(restored.count(), 1);
        QCOMPARE(restored.last().at(0).toInt(), 2);
        QCOMPARE(visible.last().at(0).toInt(), 2);
        QVERIFY(!history.isModified());
        // Loading is no step: once the store is undone nothing is left to undo.
        QCOMPARE(history.undo(), QString());
    }

    /// After a sort by pronunciation a deleted row comes back at its place in
    /// that order, not where it stood in the word order.
    void rowComesBackInTheOrderShown()
    {
        // The deleted "а" stood first by word. Sorted by pronunciation the others are "б" <1> and
        // "в" <2>, so "а" with <3> belongs at position 3.
        EntryList list;
        EditHistory history(list);
        history.load({{QStringLiteral("а"), QStringLiteral("<3>")},
                      {QStringLiteral("б"), QStringLiteral("<1>")},
                      {QStringLiteral("в"), QStringLiteral("<2>")}});
        // Selected before the deletion, so the undo has to select the row again, at its new
        // position 3.
        list.Select(1);
        history.remove(1);
        list.ColumnClick(2);
        QCOMPARE(list.Word(1), QStringLiteral("б"));
        history.undo();
        QStringList words;
        for (int pos = 1; pos <= list.Count(); ++pos)
            words << list.Word(pos);
        QCOMPARE(words, (QStringList{QStringLiteral("б"), QStringLiteral("в"), QStringLiteral("а")}));
        QCOMPARE(list.SelectedPos(), 3);
        QVERIFY(list.inSortOrder());
    }

    /// Two sorts that end in the order they started from may still swap rows
    /// with equal words: the undo takes out the row it added, not the one now
    /// standing where it was added.
    void undoFindsItsRowAfterSortsBack()
    {
        // The add puts <3> after the equal word, at position 3. By pronunciation the rows run <3>,
        // <5>, <7>, <9>; sorting back by word keeps <3> ahead of <9>, so the added row is now at 2
        // and the old one at 3. An undo going by position would remove <9>.
        EntryList list;
        EditHistory history(list);
        history.load({{QStringLiteral("а"), QStringLiteral("<5>")},
                      {QStringLiteral("мо"), QStringLiteral("<9>")},
                      {QStringLiteral("я"), QStringLiteral("<7>")}});
        history.add(QStringLiteral("мо"), QStringLiteral("<3>"));
        QCOMPARE(list.Pron(3), QStringLiteral("<3>"));
        list.ColumnClick(2);
        list.ColumnClick(1);
        QCOMPARE(list.Pron(2), QStringLiteral("<3>"));
        history.undo();
        QStringList prons;
        for (int pos = 1; pos <= list.Count(); ++pos)
            prons << list.Pron(pos);
        QCOMPARE(prons, (QStringList{"<5>", "<9>", "<7>"}));
    }

    /// An import is one step: its new rows at their sorted places and the
    /// pronunciations it takes over; undo gives back the rows exactly, with
    /// their identities and the selection, redo the import again, in either
    /// sort order, also after a sort between.
    void importIsOneStep_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("sortBetween");
        QTest::newRow("ascending") << false << false;
        QTest::newRow("descending") << true << false;
        QTest::newRow("sorted by pronunciation before the undo") << false << true;
    }
    void importIsOneStep()
    {
        QFETCH(bool, descending);
        QFETCH(bool, sortBetween);
        EntryList list;
        EditHistory history(list);
        history.load({{QStringLiteral("аист"), QStringLiteral("<а<ист>")},
                      {QStringLiteral("модель"), QStringLiteral("<моде<ль>")},
                      {QStringLiteral("ящик"), QStringLiteral("<я<щик>")}});
        // The list starts ascending by word, so one click on that column turns it to descending.
        if (descending)
            list.ColumnClick(1);
        list.Select(descending ? 1 : 3); // ящик
        const Rows before = snapshot(list);
        // Reversing three rows moves "аист" from 1 to 3 and leaves "модель" at 2, so only this
        // position depends on the direction.
        const int aist = descending ? 3 : 1;
        // Ascending, the replaced positions come as 2, 1, and the new rows are unsorted in both
        // directions: the merge may not rely on the order of its arguments.
        history.merge({{2, {QStringLiteral("модель"), QStringLiteral("<мо<дель>")}},
                       {aist, {QStringLiteral("аист"), QStringLiteral("<аи<ст>")}}},
                      {{QStringLiteral("жук"), QStringLiteral("<жу<к>")}, {QStringLiteral("бак"), QStringLiteral("<ба<к>")},
                       {QStringLiteral("юла"), QStringLiteral("<юла<>")}},
                      QStringLiteral("импорт «слова.txt»"));
        const Rows after = snapshot(list);
        QStringList words;
        for (const Row &r : after)
            words << r.entry.word;
        QStringList sorted{"аист", "бак", "жук", "модель", "юла", "ящик"};
        if (descending)
            std::reverse(sorted.begin(), sorted.end());
        QCOMPARE(words, sorted);
        // The rows are looked up by the ids they had before the import, so taking over a
        // pronunciation must change the row in place and not replace it by a new one.
        QCOMPARE(list.Pron(list.posOfRow(before[1].id)), QStringLiteral("<мо<дель>"));
        QCOMPARE(list.Pron(list.posOfRow(before[std::size_t(aist - 1)].id)), QStringLiteral("<аи<ст>"));
        // Ascending, "ящик" moves from position 3 to 6, and the selection has to move with it.
        QCOMPARE(list.Word(list.SelectedPos()), QStringLiteral("ящик"));
        QCOMPARE(history.stack().count(), 1);

        if (sortBetween)
            list.ColumnClick(2);
        QCOMPARE(history.undo(), QStringLiteral("Отменено: импорт «слова.txt»"));
        if (sortBetween) {
            // The list is still sorted by pronunciation here, so only ids and texts can match. The
            // click back to the word column then allows the exact comparison, as no two words in
            // the fixture are equal.
            QCOMPARE(byId(snapshot(list)), byId(before));
            list.ColumnClick(1);
            if (descending)
                list.ColumnClick(1);
        }
        QCOMPARE(snapshot(list), before);
        QCOMPARE(list.Word(list.SelectedPos()), QStringLiteral("ящик"));
        QVERIFY(!history.isModified());
        QCOMPARE(history.redo(), QStringLiteral("Повторено: импорт «слова.txt»"));
        // Ids are compared too: redo has to bring the imported rows back under the identities they
        // first got.
        QCOMPARE(byId(snapshot(list)), byId(after));
        QVERIFY(history.isModified());
    }

    /// With the history attached, every batch the check applies is one step;
    /// the check itself removes and pauses as without it.
    void checkBatchesAreSteps()
    {
        // Repeats everywhere, a word with a second pronunciation now and then.
        std::mt19937 rng(7);
        std::vector<Entry> rows;
        // Eight of the 400 rows, at indexes 49, 99 and so on up to 399, get a pronunciation that
        // differs from the one the word has elsewhere.
        for (int i = 0; i < 400; ++i) {
            const QString w = randomWord(rng);
            rows.push_back({w, u'<' + w + (i % 50 == 49 ? QStringLiteral("'>") : QStringLiteral(">"))});
        }

        // The reference: the same check over the same rows, with no history attached.
        EntryList plain;
        RecordingCheckHost plainHost;
        DuplicateCheck plainCheck(plain, plainHost);
        plain.Replace(rows);

        EntryList list;
        RecordingCheckHost host;
        DuplicateCheck check(list, host);
        EditHistory history(list);
        // Hands the check's removals to the history, which carries them out on the list and
        // records them. The history is captured by reference, so the check may only run while it
        // exists.
        check.setBatchRemoval([&history](const std::vector<int> &positions) { history.removeRepeats(positions); });
        history.load(rows);
        const Rows loaded = snapshot(list);
        // The logs are compared: events at every compared row, not by the clock.
        plainCheck.setEventInterval(std::chrono::milliseconds(0));
        check.setEventInterval(std::chrono::milliseconds(0));

        // Batches and conflicts together give the expected number of steps, since deleting a
        // conflicting row by hand is a step as well.
        int batches = 0;
        int conflicts = 0;
        int removed = 0;
        for (;;) {
            // Taken before the click, since the difference afterwards is the size of the batch
            // this run removed.
            const int count = list.Count();
            plainCheck.Command5Click();
            check.Command5Click();
            QCOMPARE(host.log, plainHost.log);
            QCOMPARE(list.rows(), plain.rows());
            QCOMPARE(list.SelectedPos(), plain.SelectedPos());
            // A run may stop at a conflict without having removed anything, and then no step is
            // expected.
            if (list.Count() < count) {
                ++batches;
                QCOMPARE(history.stack().count(), batches + conflicts);
                const QString text = history.stack().undoText();
                QVERIFY2(text.startsWith(QStringLiteral("удаление %1 повтор").arg(count - list.Count())),
                         qPrintable(text));
                removed += count - list.Count();
            }
            if (host.state == u"Finished")
                break;
            // The user deletes the second pronunciation the check stopped at.
            ++conflicts;
            const int pos = list.SelectedPos();
            QVERIFY(pos > 0);
            // The same row goes from both lists, here directly and below through the history, so
            // the two checks continue from equal rows.
            plain.Remove(pos);
            history.remove(pos);
        }
        // Guards the fixture: without pauses and removals in between, the comparisons above would
        // prove little.
        QVERIFY2(conflicts >= 2 && batches > conflicts, "the fixture must pause at conflicts after removals");
        QCOMPARE(history.stack().count(), batches + conflicts);
        QCOMPARE(removed + conflicts, int(rows.size()) - list.Count());
        const Rows checked = snapshot(list);
        while (history.canUndo())
            history.undo();
        // Nothing was sorted, so the rows must match exactly, in order and identity, after all the
        // undos.
        QCOMPARE(snapshot(list), loaded);
        QVERIFY(!history.isModified());
        while (history.canRedo())
            history.redo();
        QCOMPARE(snapshot(list), checked);
    }

private:
    // Expected rows are worked out from the model before each edit is applied, so an error in the
    // list cannot leak into the expectation. Only the id of an added row is read back from the
    // list.
    void runSequence(std::uint32_t seed, bool withSorts, int operations)
    {
        std::mt19937 rng(seed);
        EntryList list;
        EditHistory history(list);
        // 0 to 29 rows, so sequences starting from an empty list occur too.
        std::vector<Entry> loadedRows(rng() % 30);
        for (Entry &e : loadedRows)
            e = randomEntry(rng);
        history.load(loadedRows);

        const Rows loaded = snapshot(list);
        Model model;
        model.states.push_back({loaded, list.inSortOrder(), true});
        // Set by any reordering, including the sort before an add. From then on the loaded order
        // cannot be expected back at the end.
        bool sorted = false;

        for (int op = 0; op < operations; ++op) {
            const int count = list.Count();
            // Refers into model.states, which pushStep() resizes and may reallocate, so it must
            // not be used after that call.
            Model::State &now = model.states[model.current];
            // On an empty list a store, delete or batch falls through to undo: a choice of 15 with
            // count 0 fails the three count tests and meets choice < 64. Without sorts, 92 and
            // above do nothing.
            const int choice = int(rng() % 100);
            if (choice < 12) { // add
                const Entry e = randomEntry(rng);
                // Rows an edit left out of order are sorted first, as a header click sorts them.
                if (!now.inOrder) {
                    sorted = true;
                    // Replaces the current state itself, so undoing the add is expected to return
                    // to the sorted rows, not to the earlier disorder.
                    sortState(list, model, now);
                }
                Rows rows = now.rows;
                // upper_bound places the new row after the rows with an equal key; the list has to
                // choose the same place.
                const auto at = std::upper_bound(rows.begin(), rows.end(), e, [&](const Entry &a, const Row &b) {
                    return before(list, a, b.entry);
                });
                const auto index = at - rows.begin();
                const std::uint64_t selected = selectedId(list);
                history.add(e.word, e.pron);
                QCOMPARE(list.SelectedPos(), int(index) + 1);
                const std::uint64_t added = list.rowId(int(index) + 1);
                rows.insert(rows.begin() + index, {added, e});
                pushStep(model, {std::move(rows), true, true}, {selected, added, true, false});
            } else if (choice < 24 && count > 0) { // store
                const int pos = int(rng() % count) + 1;
                const Entry e = randomEntry(rng);
                Rows rows = now.rows;
                // Only the texts change; the row keeps its id and its position even where the new
                // text belongs elsewhere.
                rows[std::size_t(pos - 1)].entry = e;
                const std::uint64_t selected = selectedId(list);
                history.store(pos, e.word, e.pron);
                pushStep(model, {std::move(rows), false, true}, {selected, selected, false, false});
            } else if (choice < 34 && count > 0) { // delete
                const int pos = int(rng() % count) + 1;
                Rows rows = now.rows;
                rows.erase(rows.begin() + (pos - 1));
                const std::uint64_t selected = selectedId(list);
                // Asked before the removal, because afterwards the position belongs to the next
                // row or to none.
                const bool gone = selected == list.rowId(pos);
                history.remove(pos);
                // Removing a row cannot disturb the order of the rest, so inOrder carries over
                // from the current state.
                pushStep(model, {std::move(rows), now.inOrder, true}, {selected, gone ? 0 : selected, false, true});
            } else if (choice < 44 && count > 0) { // a batch of the check
                std::vector<int> positions(static_cast<std::size_t>(count));
                std::iota(positions.begin(), positions.end(), 1);
                std::shuffle(positions.begin(), positions.end(), rng);
                // One to six distinct positions, fewer in a short list, left in shuffled order so
                // that the history cannot count on ascending input.
                positions.resize(std::size_t(rng() % std::min(count, 6)) + 1);
                Rows rows;
                const std::uint64_t selected = selectedId(list);
                bool gone = false;
                for (int pos = 1; pos <= count; ++pos) {
                    if (std::find(positions.begin(), positions.end(), pos) == positions.end())
                        rows.push_back(now.rows[std::size_t(pos - 1)]);
                    else if (list.rowId(pos) == selected)
                        gone = true;
                }
                history.removeRepeats(positions);
                pushStep(model, {std::move(rows), now.inOrder, true}, {selected, gone ? 0 : selected, false, true});
            } else if (choice < 64) {
                undoStep(list, history, model);
            } else if (choice < 82) {
                redoStep(list, history, model);
            } else if (choice < 88) { // a click in the list
                // 0 is among the choices and clears the selection.
                list.Select(int(rng() % (count + 1)));
            } else if (choice < 92) {
                history.markSaved();
                model.saved = qsizetype(model.current);
            } else if (withSorts && count > 0) {
                list.ColumnClick(int(rng() % 2) + 1);
                sorted = true;
                // Must follow the click, because before() reads the key and direction the click
                // has just set.
                sortState(list, model, now);
            }
            if (QTest::currentTestFailed())
                return;
            checkState(list, history, model);
            if (QTest::currentTestFailed())
                return;
        }

        // Everything undone gives the loaded rows; everything redone the edited ones.
        while (model.current + 1 < model.states.size() && !QTest::currentTestFailed())
            redoStep(list, history, model);
        // Taken after redoing to the newest state, so the undos below cross the whole history.
        const Rows edited = snapshot(list);
        while (model.current > 0 && !QTest::currentTestFailed())
            undoStep(list, history, model);
        QVERIFY(!history.canUndo());
        if (sorted)
            QCOMPARE(byId(snapshot(list)), byId(loaded));
        else
            QCOMPARE(snapshot(list), loaded);
        // The current state is 0 here, so the list counts as unmodified only if that state was the
        // last loaded or saved.
        QCOMPARE(history.isModified(), model.saved != 0);
        while (model.current + 1 < model.states.size() && !QTest::currentTestFailed())
            redoStep(list, history, model);
        QVERIFY(!history.canRedo());
        // Exact even in runs with sorts, since nothing is sorted between this point and the
        // snapshot in edited.
        QCOMPARE(snapshot(list), edited);
        QCOMPARE(history.isModified(), model.saved != qsizetype(model.current));
    }

    /// The model of a sort of the list: @p now in the list's order, and the
    /// order of every other state no longer known.
    static void sortState(const EntryList &list, Model &model, Model::State &now)
    {
        Rows rows = now.rows;
        // Stable, so rows with equal keys keep their relative order; the ids are compared, so the
        // list must do likewise.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Row &a, const Row &b) { return before(list, a.entry, b.entry); });
        // This marks the current state too, and the assignment below makes it known again; the
        // other way round its order would be lost.
        for (Model::State &s : model.states)
            s.orderKnown = false;
        now = {std::move(rows), true, true};
    }

    // Records an edit and drops what could have been redone. With five states and current at 2,
    // states 0 to 2 and two steps stay; after the push there are four states, three steps, and
    // current is 3.
    static void pushStep(Model &model, Model::State after, Model::Step step)
    {
        model.states.resize(model.current + 1);
        model.steps.resize(model.current);
        // A saved state beyond the current one has just been dropped, so nothing may count as
        // saved until the next save.
        if (model.saved > qsizetype(model.current))
            model.saved = -1;
        model.states.push_back(std::move(after));
        model.steps.push_back(step);
        ++model.current;
    }

    static void undoStep(EntryList &list, EditHistory &history, Model &model)
    {
        // Read before the undo, which may itself change whether the list is in order.
        const bool inOrderBefore = list.inSortOrder();
        const QString text = history.undo();
        QCOMPARE(text.isEmpty(), model.current == 0);
        if (model.current == 0)
            return;
        // After the decrement the same index names the step just undone: from state 3 to 2 it is
        // steps[2].
        --model.current;
        const Model::Step &step = model.steps[model.current];
        arrive(list, model, step.selectedBefore, step.removes && inOrderBefore);
    }

    static void redoStep(EntryList &list, EditHistory &history, Model &model)
    {
        const bool inOrderBefore = list.inSortOrder();
        const QString text = history.redo();
        QCOMPARE(text.isEmpty(), model.current + 1 == model.states.size());
        if (model.current + 1 == model.states.size())
            return;
        // Fetched before the increment, since steps[current] is the step leading onward from the
        // state being left.
        const Model::Step &step = model.steps[model.current];
        ++model.current;
        arrive(list, model, step.selectedAfter, step.adds && inOrderBefore);
    }

    /// The list after an undo or redo against the state the model reached.
    /// A state whose order a sort has made unknown must hold the same rows,
    /// rows brought back into rows in order must leave them in order; the
    /// list's order is then that state's.
    static void arrive(EntryList &list, Model &model, std::uint64_t selected, bool keepsOrder)
    {
        Model::State &state = model.states[model.current];
        const Rows actual = snapshot(list);
        QCOMPARE(selectedId(list), selected);
        if (state.orderKnown) {
            if (actual != state.rows)
                QFAIL(qPrintable(QStringLiteral("expected %1\nactual   %2").arg(describe(state.rows), describe(actual))));
            QCOMPARE(list.inSortOrder(), state.inOrder);
        } else {
            QCOMPARE(byId(actual), byId(state.rows));
            if (keepsOrder)
                QVERIFY(list.inSortOrder());
            // Adopts the order found, after it passed the checks above, so the next visit to this
            // state is compared exactly until another sort.
            state = {actual, list.inSortOrder(), true};
        }
    }

    static void checkState(const EntryList &list, const EditHistory &history, const Model &model)
    {
        const Model::State &state = model.states[model.current];
        const Rows actual = snapshot(list);
        if (state.orderKnown && actual != state.rows)
            QFAIL(qPrintable(QStringLiteral("expected %1\nactual   %2").arg(describe(state.rows), describe(actual))));
        QCOMPARE(list.rows().size(), state.rows.size());
        // Checked one way only: a list that claims order must have it, but one that reports
        // disorder may happen to stand in order.
        if (list.inSortOrder())
            QVERIFY(standsInOrder(list, actual));
        // A saved value of -1 matches no index, so the list then counts as modified in every
        // state.
        const bool modified = model.saved != qsizetype(model.current);
        QCOMPARE(history.isModified(), modified);
        QCOMPARE(history.canUndo(), model.current > 0);
        QCOMPARE(history.canRedo(), model.current + 1 < model.states.size());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEditHistory)
#include "tst_edithistory.moc"

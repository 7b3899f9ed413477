#pragma once

#include "CopyOnWrite.h"
#include "Entry.h"
#include "EntryTable.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QItemSelectionModel;

/// Rows leaving the list or coming back to it, in the order they stand: for
/// each the 1-based position it stood at or is to stand at, its identity
/// (EntryList::rowId) and its texts.
struct PlacedRows
{
    std::vector<int> positions;
    std::vector<std::uint64_t> ids;
    EntryTable texts;

    std::size_t size() const { return ids.size(); }
};

/// Told of every row that leaves the list or enters it by an edit, by its
/// texts: a change of a row's text is its old texts leaving and its new ones
/// entering. A Replace (a load) tells nothing: the rows start afresh.
class RowChanges
{
public:
    virtual ~RowChanges() = default;
    virtual void rowLeft(QStringView word, QStringView pron) = 0;
    virtual void rowEntered(QStringView word, QStringView pron) = 0;
};

/// The column the rows are ordered by.
enum class SortColumn { Word = 0, Pron = 1 };
/// The direction of that order.
enum class SortDirection { Ascending = 0, Descending = 1 };

/// The dictionary being edited: rows addressed by 1-based position in the order
/// shown, at most one of them selected, kept ordered by the sort state.
///
/// The selection is the selection model's (selectionModel()), which the view
/// shares: whatever selects or clears a row there, a click, a key, a drag, is
/// what SelectedPos() reads. There is no second copy of it.
///
/// A row appended while the rows are in order takes its sorted place at once;
/// a row whose text changes stays where it is until the sort state is set again.
class EntryList final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit EntryList(QObject *parent = nullptr);

    /// The most characters of a text a cell shows (and a screen reader
    /// reads); a longer one is shown cut, with "…".
    static constexpr qsizetype kShownChars = 1000;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void Clear();
    int Count() const { return int(m_rows.size()); }
    QString Word(int pos) const { return rowWord(pos).toString(); }
    QString Pron(int pos) const { return rowPron(pos).toString(); }
    /// The texts of the row at @p pos without a copy, valid until the list changes.
    QStringView rowWord(int pos) const
    {
        Q_ASSERT(pos >= 1 && pos <= Count());
        return m_rows.word(std::size_t(pos - 1));
    }
    QStringView rowPron(int pos) const
    {
        Q_ASSERT(pos >= 1 && pos <= Count());
        return m_rows.pron(std::size_t(pos - 1));
    }
    void SetWord(int pos, const QString &text);
    void SetPron(int pos, const QString &text);
    void Remove(int pos);

    /// Position of the selected row, 0 when none is selected.
    int SelectedPos() const;
    /// Selects the row at @p pos; 0 clears the selection.
    void Select(int pos);
    void EnsureVisible(int pos);
    /// The selection the view shows and changes.
    QItemSelectionModel *selectionModel() const { return m_selection; }

    SortColumn SortKey() const { return m_sortKey; }
    SortDirection SortOrder() const { return m_sortOrder; }
    void SetSortKey(SortColumn key);
    void SetSortOrder(SortDirection order);

    /// Adds the row (@p col1, @p col2) at its sorted place, first putting back
    /// in order the rows an edit left out of it; with @p sel -1 it becomes the
    /// selected row.
    void AddList(const QString &col1, const QString &col2, int sel);

    /// The header click on the 1-based @p column: the sort column's second click
    /// reverses the order, another column sorts by it in the same direction.
    void ColumnClick(int column);
    /// The sort state that ColumnClick(@p column) sets from the state @p key,
    /// @p direction; nothing for a column other than 1 and 2.
    static std::optional<std::pair<SortColumn, SortDirection>> sortAfterClick(int column, SortColumn key,
                                                                              SortDirection direction);

    /// A sort worked out away from the list, so that a million rows need not
    /// hold up the thread the list lives on: taken by sortLater() from the rows
    /// as they stand, worked out by workOut() on any thread, and put in by
    /// applySort() unless the rows changed meanwhile.
    struct Sorting
    {
        SortColumn key = SortColumn::Word;
        SortDirection direction = SortDirection::Ascending;
        /// The list's count of changes when it was asked for.
        std::uint64_t version = 0;
        /// The rows as they stood, with their identities and the word index,
        /// shared with the list until either changes them: taking them costs
        /// nothing. workOut() puts all in the new order, in rows of its own.
        EntryTable rows;
        CopyOnWrite<GapVector<std::uint64_t>> ids;
        /// How the word index comes along: none made, the rows themselves
        /// in word order, or the copy in wordIndex.
        enum class Index { None, Rows, Copy } index = Index::None;
        SortDirection indexDirection = SortDirection::Ascending;
        CopyOnWrite<std::vector<std::uint32_t>> wordIndex;
        /// What workOut() found: the rows in that order already, or where
        /// each row goes (newPos[old 0-based index]).
        bool inOrder = false;
        std::vector<std::uint32_t> newPos;
    };
    Sorting sortLater(SortColumn key, SortDirection direction) const;
    static void workOut(Sorting &sorting);
    /// Sets the sort state of @p sorting and puts the rows in its order, as
    /// SetSortKey() and SetSortOrder() would, keeping the selection on its
    /// row: the rows workOut() made are swapped in, and @p sorting is left
    /// with the ones they replace, for the caller to let go of where freeing
    /// them holds up nobody. Returns false, changing nothing, when the rows
    /// changed since sortLater(): the order worked out is not theirs.
    bool applySort(Sorting &sorting);

    /// Replaces every row at once (one reset) and puts them in order; nothing
    /// selected. With @p ordered the rows are known to stand in the list's
    /// order already (sortInPlace with its sort state, on another thread) and
    /// are not looked at again; debug builds check it.
    void Replace(EntryTable rows, bool ordered = false);

    /// Removes the rows at the given positions in one step, keeping the order of the rest.
    void removeMany(const std::vector<int> &positions);

    /// The identity of the row at @p pos: given when the row enters the list
    /// (Replace, AddList), kept through edits and sorts, never given to another
    /// row of this list.
    std::uint64_t rowId(int pos) const
    {
        Q_ASSERT(pos >= 1 && pos <= Count());
        return (*m_ids)[std::size_t(pos - 1)];
    }
    /// Position of the row with identity @p id, 0 when it is not in the list.
    int posOfRow(std::uint64_t id) const;
    /// The identities of every row, in the rows' order.
    std::vector<std::uint64_t> rowIds() const { return m_ids->toVector(); }
    /// Identities for @p count new rows, never given before, to put in with putBack().
    std::vector<std::uint64_t> newIds(std::size_t count);

    /// Removes the rows at @p positions in one step, as removeMany does, and
    /// hands them over in the order they stood, each with its identity and the
    /// position it stood at.
    PlacedRows takeMany(const std::vector<int> &positions);
    /// Takes out again rows that putBack() put in and that @p rows still
    /// describes as they stand: their positions, ascending, their identities
    /// and their texts. Removes them as removeMany() would, with nothing to
    /// look up, sort or hand over.
    void takeBack(const PlacedRows &rows);
    /// Puts rows back in one step, keeping their identities (which must not be
    /// in the list): each comes to stand at its pos, given in ascending order as
    /// positions in the resulting list. The selected row stays selected.
    /// While the rows are in order, each must come where it keeps them in
    /// order: where it stood when taken, or at placeOf(); elsewhere only after
    /// restoreInOrder(false). Debug builds check it; a million rows are not
    /// compared again at every undo.
    void putBack(PlacedRows rows);
    /// The position AddList gives a row with the texts @p word and @p pron: its
    /// sorted place while the rows are in order, after the last row otherwise.
    int placeOf(QStringView word, QStringView pron) const;
    /// Position of the first row whose word and pronunciation are exactly
    /// @p word and @p pron, 0 when there is none; found by halving while the
    /// rows are in order.
    int find(QStringView word, QStringView pron) const;
    /// Declares whether the rows stand in the order of the sort state, without
    /// moving them: for an undo that brings back texts exactly as they were
    /// when the flag was recorded. Debug builds check the claim.
    void restoreInOrder(bool inOrder);

    /// True while the rows stand in the order of the sort state.
    bool inSortOrder() const { return m_inOrder; }

    /// Counts every change of the rows, their order included: while it stays
    /// the same, so do the rows.
    std::uint64_t version() const { return m_version; }

    const EntryTable &rows() const { return m_rows; }

    /// The 0-based positions of the rows in ascending order of words (rows
    /// with equal words in any order): for finding a word while the rows stand
    /// in another order. Made when first asked for after a load or a change
    /// of many rows, for nothing when the rows leave word order by a sort, and
    /// kept right through the change of a single row.
    const std::vector<std::uint32_t> &wordIndex() const;
    /// The word index shared, for another thread to read, when it is made
    /// already; nothing when it would have to be made first.
    std::optional<CopyOnWrite<std::vector<std::uint32_t>>> madeWordIndex() const
    {
        if (!m_wordIndexValid)
            return std::nullopt;
        return m_wordIndex;
    }

    /// Tells @p changes (or nobody, with nullptr) of every row an edit takes
    /// out or puts in from now on.
    void setRowChanges(RowChanges *changes) { m_changes = changes; }

    /// The indexes of @p rows in the order of @p column and @p direction; rows
    /// whose texts compare equal keep their relative order.
    static std::vector<std::uint32_t> sortedOrder(const EntryTable &rows, SortColumn column, SortDirection direction);
    static std::vector<std::uint32_t> sortedOrder(const std::vector<Entry> &rows, SortColumn column,
                                                  SortDirection direction);
    /// Whether @p rows stand in the order of @p column and @p direction. A
    /// million rows are looked at side by side.
    static bool isOrdered(const EntryTable &rows, SortColumn column, SortDirection direction);
    /// Puts @p rows in that order, looking first whether they stand in it.
    /// Rows handed to Replace() in the list's order are not sorted again, so
    /// a big list can be ordered on another thread.
    static void sortInPlace(EntryTable &rows, SortColumn column, SortDirection direction);

signals:
    /// The selection was changed on the selection model directly, not by an
    /// operation of this list: by the view, at a click, a key or a drag.
    /// @p pos is the row now selected, 0 for none.
    void selectedByView(int pos);
    void ensureVisibleRequested(int pos);

private:
    bool before(QStringView a, QStringView b) const;
    /// The sort column's text of the row at 0-based @p i.
    QStringView sortText(std::size_t i) const
    {
        return m_sortKey == SortColumn::Word ? m_rows.word(i) : m_rows.pron(i);
    }
    /// How dropRows() takes the rows' texts out of the table.
    enum class Texts { Erase, Extract, Known };
    /// Removes the rows at the 0-based indices @p at, which ascend, in one
    /// reset; their texts come back with Texts::Extract, and with
    /// Texts::Known they are those of @p known.
    EntryTable dropRows(const std::vector<std::size_t> &at, Texts texts, const EntryTable *known = nullptr);
    void sortRows(bool emitLayout);
    /// Moves the rows into @p order, as sortedOrder() gives it, and takes
    /// them as standing in the order of the sort state.
    void applyOrder(const std::vector<std::uint32_t> &order, bool emitLayout);
    /// Tells the view that the rows stand in the sort state's order now,
    /// none of them moved.
    void takeAsInOrder(bool emitLayout);
    /// Moves the persistent indexes (the selection's) to where @p newPos takes their rows.
    void movePersistent(const QModelIndexList &persistent, const std::vector<std::uint32_t> &newPos);
    /// The word index goes with the rows when they leave word order for @p key.
    void keepWordIndexFor(SortColumn key);
    /// Keep a made word index right when the row at 0-based @p at leaves it
    /// or enters it; with @p shifts the rows after it move by one.
    void indexRemove(std::size_t at, bool shifts);
    void indexInsert(std::size_t at, bool shifts);

    void tellLeft(std::size_t at) const
    {
        if (m_changes)
            m_changes->rowLeft(m_rows.word(at), m_rows.pron(at));
    }
    void tellEntered(std::size_t at) const
    {
        if (m_changes)
            m_changes->rowEntered(m_rows.word(at), m_rows.pron(at));
    }

    EntryTable m_rows;
    RowChanges *m_changes = nullptr;
    /// rowId of each row, beside m_rows.
    CopyOnWrite<GapVector<std::uint64_t>> m_ids;
    std::uint64_t m_nextId = 1;
    QItemSelectionModel *m_selection;
    SortColumn m_sortKey = SortColumn::Word;
    SortDirection m_sortOrder = SortDirection::Ascending;
    bool m_inOrder = true;
    /// Counts every change of the rows, their order included.
    std::uint64_t m_version = 0;
    /// Above 0 while an operation of this list changes the selection.
    int m_ownChange = 0;
    /// wordIndex(), while m_wordIndexValid.
    mutable CopyOnWrite<std::vector<std::uint32_t>> m_wordIndex;
    mutable bool m_wordIndexValid = false;
};

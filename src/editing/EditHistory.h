#pragma once

#include "EntryList.h"

#include <QObject>
#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>


/// The undo history of the list: every change of its rows made through it is
/// one step that can be undone and redone (QUndoStack). A step keeps what it
/// changes, the rows it takes out or puts in with their positions, the texts
/// a store replaces, the row selected before and after; never a copy of the
/// list.
///
/// Undo brings back the rows, their order and the selection as they were
/// before the step; redo as after; either scrolls the selected row into view
/// and emits restored().
///
/// A sort is not a step. Steps know their rows by identity (EntryList::rowId),
/// not by position, so they find them wherever a sort has put them. A step
/// undone or redone with no sort since it was last applied puts every row
/// exactly where it stood. After a sort, a row coming back goes where a new
/// row with its texts would go (EntryList::placeOf): to its sorted place
/// while the rows are in order; a batch coming back is sorted in with them.
///
/// Whether the rows are unsaved is the history's alone (isModified()): the
/// state of its steps the last load or save left clean.
class EditHistory final : public QObject
{
    Q_OBJECT

public:
    /// Keeps the history of @p list, which must outlive it.
    explicit EditHistory(EntryList &list, QObject *parent = nullptr);
    ~EditHistory() override;

    /// Adds the row (@p word, @p pron) as EntryList::AddList does with sel -1:
    /// at its sorted place while the rows are in order, selected.
    void add(const QString &word, const QString &pron);
    /// Stores @p word and @p pron into the row at @p pos.
    void store(int pos, const QString &word, const QString &pron);
    /// Deletes the row at @p pos.
    void remove(int pos);
    /// Removes the rows at @p positions in one step, as EntryList::removeMany
    /// does: the duplicate check's batch, named by its count.
    void removeRepeats(const std::vector<int> &positions);
    /// An import as one step named @p text: each row at a position of
    /// @p stores takes the texts given with it, then the rows @p added come
    /// in, each at its sorted place while the rows are in order, after the
    /// last row otherwise. The selection stays on its row.
    void merge(const std::vector<std::pair<int, Entry>> &stores, EntryTable added, const QString &text);
    /// Removes the rows at @p positions, ascending, in one step: the other
    /// pronunciations of @p word, deleted by a choice of the one to keep.
    void keepOne(const std::vector<int> &positions, const QString &word);

    /// Replaces every row (a load, EntryList::Replace, @p ordered as there)
    /// and forgets every step.
    void load(EntryTable rows, bool ordered = false);
    /// The rows as they stand now are saved: undoing or redoing back to them
    /// leaves nothing unsaved.
    void markSaved();
    /// The rows as they stand now are not saved, though no step led there
    /// (edits brought back after a crash); no undo or redo reaches a saved state.
    void markUnsaved();
    /// Whether the rows differ from the last load or save by the steps done.
    bool isModified() const { return !m_stack.isClean(); }

    bool canUndo() const { return m_stack.canUndo(); }
    bool canRedo() const { return m_stack.canRedo(); }
    /// Undoes the last step. Returns the status line's text for it
    /// ("Отменено: удаление «модель»"), empty when there is nothing to undo.
    QString undo();
    /// Redoes the step undone last ("Повторено: удаление «модель»"), empty
    /// when there is nothing to redo.
    QString redo();

    /// The steps, for their texts (undoText(), redoText()) and their signals
    /// (canUndoChanged(), cleanChanged()); undo and redo go through undo() and
    /// redo() here, which emit restored(), not through the stack's own actions.
    const QUndoStack &stack() const { return m_stack; }

signals:
    /// An undo or redo has changed the rows; @p pos is the row now selected
    /// (0 for none), already scrolled into view.
    void restored(int pos);
    /// A step done, undone or redone has added, changed or removed rows with
    /// these words (the old and the new word of a store). The duplicate
    /// check's batches tell nothing: they remove exact repeats of rows that stay.
    void wordsChanged(const QStringList &words);

private:
    Q_DISABLE_COPY_MOVE(EditHistory)

    /// Runs @p step (a push, an undo or a redo), counting a sort first if the
    /// list's order changed since the last step.
    void apply(const std::function<void()> &step);
    /// Pushes @p step, one of this history's own, and tells its words.
    void push(QUndoCommand *step);
    void noteOrder();

    EntryList &m_list;
    QUndoStack m_stack;
    /// Sorts of the list so far: a step applied before the last of them
    /// finds its rows by identity.
    std::uint64_t m_sorts = 0;
    /// The order the rows stood in when the last step was applied.
    SortColumn m_key = SortColumn::Word;
    SortDirection m_direction = SortDirection::Ascending;
    bool m_inOrder = true;
};

#pragma once

#include "Entry.h"

#include <QAbstractTableModel>

#include <vector>

/// The dictionary being edited: rows addressed by 1-based position in the order
/// shown, at most one of them selected, kept ordered by the sort state.
///
/// A row appended while the rows are in order takes its sorted place at once;
/// a row whose text changes stays where it is until the sort state is set again.
class EntryList final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { WordColumn = 0, PronColumn = 1 };

    explicit EntryList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void Clear();
    int Count() const { return int(m_rows.size()); }
    const QString &Word(int pos) const { return m_rows[std::size_t(pos - 1)].word; }
    const QString &Pron(int pos) const { return m_rows[std::size_t(pos - 1)].pron; }
    void SetWord(int pos, const QString &text);
    void SetPron(int pos, const QString &text);
    void Remove(int pos);

    /// Position of the selected row, 0 when none is selected.
    int SelectedPos() const { return m_selected; }
    /// Selects the row at @p pos; 0 clears the selection.
    void Select(int pos);
    void EnsureVisible(int pos);

    int SortKey() const { return m_sortKey; }
    int SortOrder() const { return m_sortOrder; }
    void SetSortKey(int key);
    void SetSortOrder(int order);

    /// Appends the row (@p col1, @p col2); with @p sel -1 it becomes the selected row.
    void AddList(const QString &col1, const QString &col2, int sel);

    /// The header click on the 1-based @p column: the sort column's second click
    /// reverses the order, another column sorts by it in the same direction.
    void ColumnClick(int column);

    /// Replaces every row at once (one reset) and puts them in order; nothing selected.
    void Replace(std::vector<Entry> rows);

    /// Removes the rows at the given positions in one step, keeping the order of the rest.
    void RemoveMany(const std::vector<int> &positions);

    /// True while the rows stand in the order of the sort state.
    bool IsInOrder() const { return m_inOrder; }

    const std::vector<Entry> &rows() const { return m_rows; }

    /// Whether rows were added, changed or removed since the last Replace or setModified(false).
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

signals:
    /// The selected position changed, by a selection or by rows moving.
    void selectionChanged(int pos);
    void ensureVisibleRequested(int pos);

private:
    const QString &sortText(const Entry &e) const { return m_sortKey == 0 ? e.word : e.pron; }
    bool before(const Entry &a, const Entry &b) const;
    void sortRows(bool emitLayout);
    void setSelected(int pos);

    std::vector<Entry> m_rows;
    int m_selected = 0;
    int m_sortKey = 0;
    int m_sortOrder = 0;
    bool m_inOrder = true;
    bool m_modified = false;
};

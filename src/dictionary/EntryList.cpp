#include "EntryList.h"

#include "Collation.h"
#include "Parallel.h"

#include <algorithm>
#include <cstdint>

EntryList::EntryList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int EntryList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

int EntryList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant EntryList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const Entry &e = m_rows[std::size_t(index.row())];
    return index.column() == WordColumn ? e.word : e.pron;
}

QVariant EntryList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case WordColumn:
        return QStringLiteral("Слово");
    case PronColumn:
        return QStringLiteral("Произношение");
    default:
        return {};
    }
}

Qt::ItemFlags EntryList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void EntryList::Clear()
{
    Replace({});
}

void EntryList::SetWord(int pos, const QString &text)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    m_rows[std::size_t(pos - 1)].word = text;
    if (m_sortKey == WordColumn)
        m_inOrder = false;
    m_modified = true;
    const QModelIndex i = index(pos - 1, WordColumn);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void EntryList::SetPron(int pos, const QString &text)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    m_rows[std::size_t(pos - 1)].pron = text;
    if (m_sortKey == PronColumn)
        m_inOrder = false;
    m_modified = true;
    const QModelIndex i = index(pos - 1, PronColumn);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void EntryList::Remove(int pos)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    beginRemoveRows({}, pos - 1, pos - 1);
    m_rows.erase(m_rows.begin() + (pos - 1));
    endRemoveRows();
    m_modified = true;
    if (m_selected == pos)
        setSelected(0);
    else if (m_selected > pos)
        setSelected(m_selected - 1);
}

void EntryList::RemoveMany(const std::vector<int> &positions)
{
    if (positions.empty())
        return;
    std::vector<bool> gone(m_rows.size(), false);
    for (const int pos : positions) {
        Q_ASSERT(pos >= 1 && pos <= Count());
        gone[std::size_t(pos - 1)] = true;
    }
    int newSelected = 0;
    beginResetModel();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (gone[i])
            continue;
        if (int(i) + 1 == m_selected)
            newSelected = int(kept) + 1;
        if (kept != i)
            m_rows[kept] = std::move(m_rows[i]);
        ++kept;
    }
    m_rows.resize(kept);
    m_selected = newSelected;
    endResetModel();
    m_modified = true;
    emit selectionChanged(m_selected); // the reset forgot the view's selection

}

void EntryList::Select(int pos)
{
    Q_ASSERT(pos >= 0 && pos <= Count());
    setSelected(pos);
}

void EntryList::EnsureVisible(int pos)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    emit ensureVisibleRequested(pos);
}

void EntryList::SetSortKey(int key)
{
    if (key != m_sortKey) {
        m_sortKey = key;
        m_inOrder = false;
    }
    sortRows(true);
}

void EntryList::SetSortOrder(int order)
{
    if (order != m_sortOrder) {
        m_sortOrder = order;
        m_inOrder = false;
    }
    sortRows(true);
}

void EntryList::ColumnClick(int column)
{
    if (column != 1 && column != 2)
        return;
    const int key = column - 1;
    if (m_sortKey == key)
        SetSortOrder(m_sortOrder == 0 ? 1 : 0);
    else
        SetSortKey(key);
}

void EntryList::AddList(const QString &col1, const QString &col2, int sel)
{
    Entry e{col1, col2};
    std::size_t at = m_rows.size();
    if (m_inOrder) {
        const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), e,
                                         [this](const Entry &a, const Entry &b) { return before(a, b); });
        at = std::size_t(it - m_rows.begin());
    }
    const int pos = int(at) + 1;
    beginInsertRows({}, pos - 1, pos - 1);
    m_rows.insert(m_rows.begin() + std::ptrdiff_t(at), std::move(e));
    endInsertRows();
    m_modified = true;
    if (sel == -1)
        setSelected(pos);
    else if (m_selected >= pos)
        setSelected(m_selected + 1);
}

void EntryList::Replace(std::vector<Entry> rows)
{
    beginResetModel();
    std::vector<Entry> old;
    old.swap(m_rows);
    // A million rows free their texts several times faster side by side.
    const std::size_t parts = Parallel::parts(old.size(), 50000);
    Parallel::run(parts, [&](std::size_t part) {
        for (std::size_t i = old.size() * part / parts; i < old.size() * (part + 1) / parts; ++i)
            old[i] = Entry{};
    });
    m_rows = std::move(rows);
    m_inOrder = false;
    m_selected = 0;
    sortRows(false);
    endResetModel();
    m_modified = false;
    emit selectionChanged(0);
}

bool EntryList::before(const Entry &a, const Entry &b) const
{
    const int c = Collation::compare(sortText(a), sortText(b));
    return m_sortOrder == 0 ? c < 0 : c > 0;
}

void EntryList::sortRows(bool emitLayout)
{
    if (m_inOrder)
        return;
    const std::size_t n = m_rows.size();

    // Sort keys with the leading characters packed into an integer: most
    // comparisons end there, without touching the strings.
    struct Key
    {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    std::vector<Key> keys(n);
    const std::size_t parts = Parallel::parts(n, 50000);
    Parallel::run(parts, [&](std::size_t part) {
        for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i)
            keys[i] = {Collation::prefixKey(sortText(m_rows[i])), std::uint32_t(i)};
    });
    const bool ascending = m_sortOrder == 0;
    Parallel::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.prefix != b.prefix)
            return ascending ? a.prefix < b.prefix : a.prefix > b.prefix;
        const int c = Collation::compare(sortText(m_rows[a.index]), sortText(m_rows[b.index]));
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        return a.index < b.index; // equal texts keep their relative order
    });

    QModelIndexList persistent;
    if (emitLayout) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        persistent = persistentIndexList();
    }

    int newSelected = 0;
    std::vector<std::uint32_t> newPosOf;
    if (!persistent.isEmpty())
        newPosOf.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (int(keys[i].index) + 1 == m_selected)
            newSelected = int(i) + 1;
        if (!newPosOf.empty())
            newPosOf[keys[i].index] = std::uint32_t(i);
    }

    // Apply the permutation in place, cycle by cycle: row i takes the row
    // that stood at keys[i].index.
    for (std::size_t i = 0; i < n; ++i) {
        if (keys[i].index == i)
            continue;
        Entry held = std::move(m_rows[i]);
        std::size_t j = i;
        for (;;) {
            const std::size_t from = keys[j].index;
            keys[j].index = std::uint32_t(j);
            if (from == i) {
                m_rows[j] = std::move(held);
                break;
            }
            m_rows[j] = std::move(m_rows[from]);
            j = from;
        }
    }
    m_inOrder = true;

    if (emitLayout) {
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &p : persistent)
            moved.append(index(int(newPosOf[std::size_t(p.row())]), p.column()));
        changePersistentIndexList(persistent, moved);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    if (newSelected != m_selected)
        setSelected(newSelected);
}

void EntryList::setSelected(int pos)
{
    if (pos == m_selected)
        return;
    m_selected = pos;
    emit selectionChanged(pos);
}

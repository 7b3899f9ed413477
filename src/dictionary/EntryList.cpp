#include "EntryList.h"

#include "Collation.h"
#include "Parallel.h"
#include "Pronunciation.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace {

/// Marks the list's own changes of the selection, so that only the view's
/// are told as such.
class OwnChange
{
public:
    explicit OwnChange(int &depth) : m_depth(depth) { ++m_depth; }
    ~OwnChange() { --m_depth; }
    Q_DISABLE_COPY_MOVE(OwnChange)

private:
    int &m_depth;
};

} // namespace

EntryList::EntryList(QObject *parent)
    : QAbstractTableModel(parent)
    , m_selection(new QItemSelectionModel(this, this))
{
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_ownChange == 0)
            emit selectedByView(SelectedPos());
    });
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
    const Entry &e = m_rows[std::size_t(index.row())];
    const bool word = index.column() == int(SortColumn::Word);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return word ? e.word : e.pron;
    case Qt::AccessibleTextRole:
        // Read as the user types it, marks in place, without the stored form's signs.
        return word ? e.word : UnpackPron(e.pron);
    case Qt::AccessibleDescriptionRole:
        if (word)
            return {};
        return StoredPronMatchesCase(e.pron) ? QStringLiteral("с учётом регистра")
                                             : QStringLiteral("без учёта регистра");
    default:
        return {};
    }
}

QVariant EntryList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case int(SortColumn::Word):
        return QStringLiteral("Слово");
    case int(SortColumn::Pron):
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
    if (m_sortKey == SortColumn::Word)
        m_inOrder = false;
    m_modified = true;
    const QModelIndex i = index(pos - 1, int(SortColumn::Word));
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void EntryList::SetPron(int pos, const QString &text)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    m_rows[std::size_t(pos - 1)].pron = text;
    if (m_sortKey == SortColumn::Pron)
        m_inOrder = false;
    m_modified = true;
    const QModelIndex i = index(pos - 1, int(SortColumn::Pron));
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void EntryList::Remove(int pos)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    // The selection model drops the row's selection and moves the later one.
    const OwnChange own(m_ownChange);
    beginRemoveRows({}, pos - 1, pos - 1);
    m_rows.erase(m_rows.begin() + (pos - 1));
    m_ids.erase(m_ids.begin() + (pos - 1));
    endRemoveRows();
    m_modified = true;
}

void EntryList::RemoveMany(const std::vector<int> &positions)
{
    dropRows(positions, nullptr);
}

std::vector<PlacedRow> EntryList::takeMany(const std::vector<int> &positions)
{
    std::vector<PlacedRow> taken;
    dropRows(positions, &taken);
    return taken;
}

void EntryList::dropRows(const std::vector<int> &positions, std::vector<PlacedRow> *taken)
{
    if (positions.empty())
        return;
    std::vector<bool> gone(m_rows.size(), false);
    for (const int pos : positions) {
        Q_ASSERT(pos >= 1 && pos <= Count());
        gone[std::size_t(pos - 1)] = true;
    }
    if (taken)
        taken->reserve(positions.size());
    const OwnChange own(m_ownChange);
    const int selected = SelectedPos();
    int newSelected = 0;
    beginResetModel();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (gone[i]) {
            if (taken)
                taken->push_back({int(i) + 1, m_ids[i], std::move(m_rows[i])});
            continue;
        }
        if (int(i) + 1 == selected)
            newSelected = int(kept) + 1;
        if (kept != i) {
            m_rows[kept] = std::move(m_rows[i]);
            m_ids[kept] = m_ids[i];
        }
        ++kept;
    }
    m_rows.resize(kept);
    m_ids.resize(kept);
    endResetModel();
    m_modified = true;
    Select(newSelected); // the reset forgot the selection
}

int EntryList::posOfRow(std::uint64_t id) const
{
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? 0 : int(it - m_ids.begin()) + 1;
}

void EntryList::putBack(std::vector<PlacedRow> rows)
{
    if (rows.empty())
        return;
    const OwnChange own(m_ownChange);
    const std::size_t n = m_rows.size();
    const std::size_t total = n + rows.size();
    if (rows.size() == 1) {
        // One row: the selection model moves the selection itself.
        PlacedRow &r = rows.front();
        Q_ASSERT(r.pos >= 1 && std::size_t(r.pos) <= total);
        beginInsertRows({}, r.pos - 1, r.pos - 1);
        m_rows.insert(m_rows.begin() + (r.pos - 1), std::move(r.entry));
        m_ids.insert(m_ids.begin() + (r.pos - 1), r.id);
        endInsertRows();
    } else {
        const int selected = SelectedPos();
        const std::uint64_t selectedId = selected > 0 ? rowId(selected) : 0;
        beginResetModel();
        m_rows.resize(total);
        m_ids.resize(total);
        // Merge from the back, so that every row moves once.
        std::size_t old = n;
        std::size_t dest = total;
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
            Q_ASSERT(r->pos >= 1 && std::size_t(r->pos) <= dest);
            while (dest > std::size_t(r->pos)) {
                --dest;
                --old;
                m_rows[dest] = std::move(m_rows[old]);
                m_ids[dest] = m_ids[old];
            }
            --dest;
            m_rows[dest] = std::move(r->entry);
            m_ids[dest] = r->id;
        }
        endResetModel();
        Select(selectedId != 0 ? posOfRow(selectedId) : 0); // the reset forgot the selection
    }
#ifndef QT_NO_DEBUG
    if (m_inOrder) {
        for (const PlacedRow &r : rows) {
            const std::size_t at = std::size_t(r.pos - 1);
            Q_ASSERT(at == 0 || !before(m_rows[at], m_rows[at - 1]));
            Q_ASSERT(at + 1 == total || !before(m_rows[at + 1], m_rows[at]));
        }
    }
#endif
    m_modified = true;
}

int EntryList::placeOf(const Entry &entry) const
{
    if (!m_inOrder)
        return Count() + 1;
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), entry,
                                     [this](const Entry &a, const Entry &b) { return before(a, b); });
    return int(it - m_rows.begin()) + 1;
}

void EntryList::restoreInOrder(bool inOrder)
{
    m_inOrder = inOrder;
    Q_ASSERT(!m_inOrder || standsInOrder());
}

int EntryList::SelectedPos() const
{
    const QItemSelection selection = m_selection->selection();
    return selection.isEmpty() ? 0 : selection.constFirst().top() + 1;
}

void EntryList::Select(int pos)
{
    Q_ASSERT(pos >= 0 && pos <= Count());
    const OwnChange own(m_ownChange);
    if (pos > 0)
        m_selection->setCurrentIndex(index(pos - 1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_selection->clear();
}

void EntryList::EnsureVisible(int pos)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    emit ensureVisibleRequested(pos);
}

void EntryList::SetSortKey(SortColumn key)
{
    if (key != m_sortKey) {
        m_sortKey = key;
        m_inOrder = false;
    }
    sortRows(true);
}

void EntryList::SetSortOrder(SortDirection order)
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
    const SortColumn key = column == 1 ? SortColumn::Word : SortColumn::Pron;
    if (m_sortKey == key)
        SetSortOrder(m_sortOrder == SortDirection::Ascending ? SortDirection::Descending : SortDirection::Ascending);
    else
        SetSortKey(key);
}

void EntryList::AddList(const QString &col1, const QString &col2, int sel)
{
    Entry e{col1, col2};
    const int pos = placeOf(e);
    const OwnChange own(m_ownChange);
    beginInsertRows({}, pos - 1, pos - 1);
    m_rows.insert(m_rows.begin() + (pos - 1), std::move(e));
    m_ids.insert(m_ids.begin() + (pos - 1), m_nextId++);
    endInsertRows();
    m_modified = true;
    if (sel == -1)
        Select(pos);
}

void EntryList::Replace(std::vector<Entry> rows)
{
    const OwnChange own(m_ownChange);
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
    m_ids.resize(m_rows.size());
    for (std::uint64_t &id : m_ids)
        id = m_nextId++;
    m_inOrder = false;
    sortRows(false);
    endResetModel();
    m_selection->clear();
    m_modified = false;
}

bool EntryList::before(const Entry &a, const Entry &b) const
{
    const auto text = [this](const Entry &e) -> const QString & {
        return m_sortKey == SortColumn::Word ? e.word : e.pron;
    };
    const int c = Collation::compare(text(a), text(b));
    return m_sortOrder == SortDirection::Ascending ? c < 0 : c > 0;
}

bool EntryList::standsInOrder() const
{
    for (std::size_t i = 1; i < m_rows.size(); ++i)
        if (before(m_rows[i], m_rows[i - 1]))
            return false;
    return true;
}

std::vector<std::uint32_t> EntryList::sortedOrder(const std::vector<Entry> &rows, SortColumn column,
                                                   SortDirection direction)
{
    const std::size_t n = rows.size();
    const auto text = [&](std::uint32_t i) -> const QString & {
        return column == SortColumn::Word ? rows[i].word : rows[i].pron;
    };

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
            keys[i] = {Collation::prefixKey(text(std::uint32_t(i))), std::uint32_t(i)};
    });
    const bool ascending = direction == SortDirection::Ascending;
    Parallel::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.prefix != b.prefix)
            return ascending ? a.prefix < b.prefix : a.prefix > b.prefix;
        const int c = Collation::compare(text(a.index), text(b.index));
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        return a.index < b.index; // equal texts keep their relative order
    });
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = keys[i].index;
    return order;
}

void EntryList::sortInPlace(std::vector<Entry> &rows, SortColumn column, SortDirection direction)
{
    const std::vector<std::uint32_t> order = sortedOrder(rows, column, direction);
    std::vector<Entry> sorted(rows.size());
    const std::size_t parts = Parallel::parts(rows.size(), 50000);
    Parallel::run(parts, [&](std::size_t part) {
        for (std::size_t i = rows.size() * part / parts; i < rows.size() * (part + 1) / parts; ++i)
            sorted[i] = std::move(rows[order[i]]);
    });
    rows.swap(sorted);
}

void EntryList::sortRows(bool emitLayout)
{
    if (m_inOrder)
        return;
    const std::size_t n = m_rows.size();
    // Rows already in order (sorted on another thread) stay as they are.
    if (std::is_sorted(m_rows.begin(), m_rows.end(), [this](const Entry &a, const Entry &b) { return before(a, b); })) {
        m_inOrder = true;
        return;
    }
    std::vector<std::uint32_t> order = sortedOrder(m_rows, m_sortKey, m_sortOrder);

    // The selection model keeps its rows as persistent indexes and follows them.
    const OwnChange own(m_ownChange);
    QModelIndexList persistent;
    if (emitLayout) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        persistent = persistentIndexList();
    }

    std::vector<std::uint32_t> newPosOf;
    if (!persistent.isEmpty()) {
        newPosOf.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            newPosOf[order[i]] = std::uint32_t(i);
    }

    // Apply the permutation in place, cycle by cycle: row i takes the row
    // that stood at order[i].
    for (std::size_t i = 0; i < n; ++i) {
        if (order[i] == i)
            continue;
        Entry held = std::move(m_rows[i]);
        const std::uint64_t heldId = m_ids[i];
        std::size_t j = i;
        for (;;) {
            const std::size_t from = order[j];
            order[j] = std::uint32_t(j);
            if (from == i) {
                m_rows[j] = std::move(held);
                m_ids[j] = heldId;
                break;
            }
            m_rows[j] = std::move(m_rows[from]);
            m_ids[j] = m_ids[from];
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
}

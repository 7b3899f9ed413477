// First: oneTBB has members named emit, a word Qt's headers define away.
#include <tbb/parallel_sort.h>

#include "EntryList.h"

#include "Collation.h"
#include "Parallel.h"
#include "SpokenForm.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <functional>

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
    const auto i = std::size_t(index.row());
    const bool word = index.column() == int(SortColumn::Word);
    const QStringView text = word ? m_rows.word(i) : m_rows.pron(i);
    switch (role) {
    case Qt::DisplayRole:
        // A cell shows no more than fits a screen many times over: laying out
        // a line of millions of characters would stop the window for seconds.
        return text.size() > kShownChars ? text.left(kShownChars).toString() + u'…' : text.toString();
    case Qt::EditRole:
        return text.toString();
    case Qt::AccessibleTextRole:
        // The pronunciation said in words: its stress and its case rule, not
        // its signs; a long text only as far as it is shown.
        if (word)
            return text.left(kShownChars).toString();
        return SpokenForm::pron(text.size() > kShownChars ? text.left(kShownChars).toString() : text.toString());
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
    tellLeft(std::size_t(pos - 1));
    m_rows.set(std::size_t(pos - 1), text, m_rows.pron(std::size_t(pos - 1)));
    tellEntered(std::size_t(pos - 1));
    if (m_sortKey == SortColumn::Word)
        m_inOrder = false;
    indexRemove(std::size_t(pos - 1), false);
    indexInsert(std::size_t(pos - 1), false);
    ++m_version;
    const QModelIndex i = index(pos - 1, int(SortColumn::Word));
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void EntryList::SetPron(int pos, const QString &text)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    tellLeft(std::size_t(pos - 1));
    m_rows.set(std::size_t(pos - 1), m_rows.word(std::size_t(pos - 1)), text);
    tellEntered(std::size_t(pos - 1));
    if (m_sortKey == SortColumn::Pron)
        m_inOrder = false;
    ++m_version;
    const QModelIndex i = index(pos - 1, int(SortColumn::Pron));
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void EntryList::Remove(int pos)
{
    Q_ASSERT(pos >= 1 && pos <= Count());
    // The selection model drops the row's selection and moves the later one.
    const OwnChange own(m_ownChange);
    beginRemoveRows({}, pos - 1, pos - 1);
    tellLeft(std::size_t(pos - 1));
    m_rows.erase(std::size_t(pos - 1));
    std::vector<std::uint64_t> &ids = m_ids.write().items();
    ids.erase(ids.begin() + (pos - 1));
    indexRemove(std::size_t(pos - 1), true);
    endRemoveRows();
    ++m_version;
}

namespace {

/// The 0-based indices of the rows at @p positions, ascending and each once.
std::vector<std::size_t> ascendingIndices(const std::vector<int> &positions)
{
    std::vector<std::size_t> at(positions.size());
    for (std::size_t j = 0; j < positions.size(); ++j)
        at[j] = std::size_t(positions[j] - 1);
    if (std::adjacent_find(at.begin(), at.end(), std::greater_equal<>()) != at.end()) {
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
    }
    return at;
}

} // namespace

void EntryList::removeMany(const std::vector<int> &positions)
{
    dropRows(ascendingIndices(positions), Texts::Erase);
}

PlacedRows EntryList::takeMany(const std::vector<int> &positions)
{
    const std::vector<std::size_t> at = ascendingIndices(positions);
    PlacedRows taken;
    taken.positions.resize(at.size());
    taken.ids.resize(at.size());
    for (std::size_t j = 0; j < at.size(); ++j) {
        Q_ASSERT(at[j] < m_rows.size());
        taken.positions[j] = int(at[j]) + 1;
        taken.ids[j] = (*m_ids)[at[j]];
    }
    taken.texts = dropRows(at, Texts::Extract);
    return taken;
}

void EntryList::takeBack(const PlacedRows &rows)
{
    std::vector<std::size_t> at(rows.size());
    for (std::size_t j = 0; j < at.size(); ++j) {
        at[j] = std::size_t(rows.positions[j] - 1);
        Q_ASSERT(at[j] < m_rows.size() && (*m_ids)[at[j]] == rows.ids[j] && (j == 0 || at[j] > at[j - 1]));
    }
    dropRows(at, Texts::Known, &rows.texts);
}

EntryTable EntryList::dropRows(const std::vector<std::size_t> &at, Texts texts, const EntryTable *known)
{
    if (at.empty())
        return {};
    Q_ASSERT(at.back() < m_rows.size());
    const OwnChange own(m_ownChange);
    const int selected = SelectedPos();
    // The selected row moves up by the rows gone before it; gone itself, nothing stays selected.
    int newSelected = 0;
    if (selected > 0) {
        const std::size_t row = std::size_t(selected - 1);
        const auto gone = std::lower_bound(at.begin(), at.end(), row);
        if (gone == at.end() || *gone != row)
            newSelected = selected - int(gone - at.begin());
    }
    // What may run out of memory comes before anything is told or changed:
    // the rows and their identities held alone.
    GapVector<std::uint64_t> &ids = m_ids.write();
    m_rows.holdRowsAlone();
    for (const std::size_t row : at)
        tellLeft(row);
    beginResetModel();
    EntryTable taken;
    if (texts == Texts::Extract)
        taken = m_rows.extractAt(at);
    else if (texts == Texts::Known)
        m_rows.eraseRowsOf(at, *known);
    else
        m_rows.eraseAt(at);
    ids.eraseAt(at);
    m_wordIndexValid = false;
    endResetModel();
    ++m_version;
    Select(newSelected); // the reset forgot the selection
    return taken;
}

int EntryList::posOfRow(std::uint64_t id) const
{
    const std::size_t at = m_ids->indexOf(id);
    return at == m_ids->size() ? 0 : int(at) + 1;
}

std::vector<std::uint64_t> EntryList::newIds(std::size_t count)
{
    std::vector<std::uint64_t> ids(count);
    for (std::uint64_t &id : ids)
        id = m_nextId++;
    return ids;
}

void EntryList::putBack(PlacedRows rows)
{
    if (rows.size() == 0)
        return;
    Q_ASSERT(rows.positions.size() == rows.size() && rows.texts.size() == rows.size());
    const OwnChange own(m_ownChange);
    const std::size_t n = m_rows.size();
    const std::size_t total = n + rows.size();
    if (rows.size() == 1) {
        // One row: the selection model moves the selection itself.
        const int pos = rows.positions.front();
        Q_ASSERT(pos >= 1 && std::size_t(pos) <= total);
        beginInsertRows({}, pos - 1, pos - 1);
        m_rows.insert(std::size_t(pos - 1), rows.texts.word(0), rows.texts.pron(0));
        std::vector<std::uint64_t> &ids = m_ids.write().items();
        ids.insert(ids.begin() + (pos - 1), rows.ids.front());
        indexInsert(std::size_t(pos - 1), true);
        endInsertRows();
        tellEntered(std::size_t(pos - 1));
    } else {
        const int selected = SelectedPos();
        const std::uint64_t selectedId = selected > 0 ? rowId(selected) : 0;
        beginResetModel();
        std::vector<std::size_t> at(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            at[i] = std::size_t(rows.positions[i] - 1);
        m_rows.insertMany(at, std::move(rows.texts));
        // The identities the same way: merged from the back.
        std::vector<std::uint64_t> &ids = m_ids.write().items();
        ids.resize(total);
        std::size_t old = n;
        std::size_t dest = total;
        for (std::size_t i = rows.size(); i-- > 0;) {
            while (dest > at[i] + 1)
                ids[--dest] = ids[--old];
            ids[--dest] = rows.ids[i];
        }
        m_wordIndexValid = false;
        endResetModel();
        for (const std::size_t row : at)
            tellEntered(row);
        Select(selectedId != 0 ? posOfRow(selectedId) : 0); // the reset forgot the selection
    }
#ifndef QT_NO_DEBUG
    if (m_inOrder) {
        for (const int pos : rows.positions) {
            const std::size_t at = std::size_t(pos - 1);
            Q_ASSERT(at == 0 || !before(sortText(at), sortText(at - 1)));
            Q_ASSERT(at + 1 == total || !before(sortText(at + 1), sortText(at)));
        }
    }
#endif
    ++m_version;
}

int EntryList::placeOf(QStringView word, QStringView pron) const
{
    if (!m_inOrder)
        return Count() + 1;
    const QStringView text = m_sortKey == SortColumn::Word ? word : pron;
    // The first row that the new one stands before.
    std::size_t low = 0;
    std::size_t high = m_rows.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (before(text, sortText(mid)))
            high = mid;
        else
            low = mid + 1;
    }
    return int(low) + 1;
}

int EntryList::find(QStringView word, QStringView pron) const
{
    const auto same = [&](std::size_t i) { return m_rows.word(i) == word && m_rows.pron(i) == pron; };
    if (!m_inOrder) {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (same(i))
                return int(i) + 1;
        }
        return 0;
    }
    // The rows that sort equal to it stand just before its sorted place.
    const QStringView text = m_sortKey == SortColumn::Word ? word : pron;
    int found = 0;
    for (std::size_t i = std::size_t(placeOf(word, pron) - 1); i-- > 0 && !before(sortText(i), text);) {
        if (same(i))
            found = int(i) + 1;
    }
    return found;
}

void EntryList::restoreInOrder(bool inOrder)
{
    m_inOrder = inOrder;
    Q_ASSERT(!m_inOrder || EntryList::isOrdered(m_rows, m_sortKey, m_sortOrder));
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

void EntryList::keepWordIndexFor(SortColumn key)
{
    // Rows leaving word order are their own word index; the sort carries it along.
    if (key != m_sortKey && m_sortKey == SortColumn::Word && m_inOrder)
        wordIndex();
}

void EntryList::SetSortKey(SortColumn key)
{
    if (key != m_sortKey) {
        keepWordIndexFor(key);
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

std::optional<std::pair<SortColumn, SortDirection>> EntryList::sortAfterClick(int column, SortColumn key,
                                                                               SortDirection direction)
{
    if (column != 1 && column != 2)
        return std::nullopt;
    const SortColumn clicked = column == 1 ? SortColumn::Word : SortColumn::Pron;
    if (clicked != key)
        return std::pair{clicked, direction};
    return std::pair{clicked,
                     direction == SortDirection::Ascending ? SortDirection::Descending : SortDirection::Ascending};
}

void EntryList::ColumnClick(int column)
{
    const auto wanted = sortAfterClick(column, m_sortKey, m_sortOrder);
    if (!wanted)
        return;
    if (wanted->first != m_sortKey)
        SetSortKey(wanted->first);
    else
        SetSortOrder(wanted->second);
}

EntryList::Sorting EntryList::sortLater(SortColumn key, SortDirection direction) const
{
    Sorting sorting;
    sorting.key = key;
    sorting.direction = direction;
    sorting.version = m_version;
    sorting.rows = m_rows.snapshot();
    sorting.ids = m_ids;
    if (m_sortKey == SortColumn::Word && m_inOrder) {
        sorting.index = Sorting::Index::Rows;
        sorting.indexDirection = m_sortOrder;
    } else if (m_wordIndexValid) {
        sorting.index = Sorting::Index::Copy;
        sorting.wordIndex = m_wordIndex;
    }
    return sorting;
}

void EntryList::workOut(Sorting &sorting)
{
    sorting.inOrder = isOrdered(sorting.rows, sorting.key, sorting.direction);
    if (sorting.inOrder) {
        // Nothing moves: what was taken is let go here.
        sorting.rows.clear();
        sorting.ids = {};
        sorting.wordIndex = {};
        return;
    }
    // Everything the rows' new order moves is moved here, into rows of its
    // own, so that putting it in is a swap.
    const std::vector<std::uint32_t> order = sortedOrder(sorting.rows, sorting.key, sorting.direction);
    const std::size_t n = order.size();
    sorting.rows.permute(order);
    const GapVector<std::uint64_t> &oldIds = *sorting.ids;
    std::vector<std::uint64_t> ids(n);
    sorting.newPos.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        ids[i] = oldIds[order[i]];
        sorting.newPos[order[i]] = std::uint32_t(i);
    }
    sorting.ids = CopyOnWrite(GapVector(std::move(ids)));
    std::vector<std::uint32_t> index;
    if (sorting.index == Sorting::Index::Rows) {
        // The rows stood in word order: the k-th word was at k, or at n-1-k.
        index.resize(n);
        const bool ascending = sorting.indexDirection == SortDirection::Ascending;
        for (std::size_t k = 0; k < n; ++k)
            index[k] = sorting.newPos[ascending ? k : n - 1 - k];
    } else if (sorting.index == Sorting::Index::Copy) {
        const std::vector<std::uint32_t> &oldIndex = *sorting.wordIndex;
        index.resize(oldIndex.size());
        for (std::size_t k = 0; k < oldIndex.size(); ++k)
            index[k] = sorting.newPos[oldIndex[k]];
    }
    sorting.wordIndex = CopyOnWrite(std::move(index));
}

bool EntryList::applySort(Sorting &sorting)
{
    if (sorting.version != m_version)
        return false;
    if (sorting.inOrder) {
        keepWordIndexFor(sorting.key);
        m_sortKey = sorting.key;
        m_sortOrder = sorting.direction;
        takeAsInOrder(true);
        return true;
    }
    Q_ASSERT(sorting.rows.size() == m_rows.size() && sorting.ids->size() == m_ids->size());
    const OwnChange own(m_ownChange);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    m_sortKey = sorting.key;
    m_sortOrder = sorting.direction;
    std::swap(m_rows, sorting.rows);
    std::swap(m_ids, sorting.ids);
    m_wordIndexValid = sorting.index != Sorting::Index::None;
    std::swap(m_wordIndex, sorting.wordIndex);
    m_inOrder = true;
    ++m_version;
    movePersistent(persistent, sorting.newPos);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void EntryList::AddList(const QString &col1, const QString &col2, int sel)
{
    // The header shows a sort: rows an edit left out of place take theirs
    // first, so that the new row can take its own.
    sortRows(true);
    const int pos = placeOf(col1, col2);
    const OwnChange own(m_ownChange);
    beginInsertRows({}, pos - 1, pos - 1);
    m_rows.insert(std::size_t(pos - 1), col1, col2);
    std::vector<std::uint64_t> &ids = m_ids.write().items();
    ids.insert(ids.begin() + (pos - 1), m_nextId++);
    indexInsert(std::size_t(pos - 1), true);
    endInsertRows();
    tellEntered(std::size_t(pos - 1));
    ++m_version;
    if (sel == -1)
        Select(pos);
}

void EntryList::Replace(EntryTable rows, bool ordered)
{
    // The new identities are made before anything changes: memory running
    // out here leaves the list as it was.
    std::vector<std::uint64_t> newIds(rows.size());
    for (std::uint64_t &id : newIds)
        id = m_nextId++;
    CopyOnWrite ids(GapVector(std::move(newIds)));
    const OwnChange own(m_ownChange);
    beginResetModel();
    // Moving the new rows in frees the old ones: a few blocks, unmapped at once.
    m_rows = std::move(rows);
    ++m_version;
    m_wordIndexValid = false;
    m_ids = std::move(ids);
    m_wordIndex = {};
    m_inOrder = ordered;
    Q_ASSERT(!ordered || isOrdered(m_rows, m_sortKey, m_sortOrder));
    sortRows(false);
    endResetModel();
    m_selection->clear();
}

bool EntryList::before(QStringView a, QStringView b) const
{
    const int c = Collation::compare(a, b);
    return m_sortOrder == SortDirection::Ascending ? c < 0 : c > 0;
}

namespace {

/// How many rows ahead isOrdered() asks for the texts it compares.
constexpr std::size_t kFetchAhead = 16;

} // namespace

bool EntryList::isOrdered(const EntryTable &rows, SortColumn column, SortDirection direction)
{
    const std::size_t n = rows.size();
    const auto text = [&](std::size_t i) { return column == SortColumn::Word ? rows.word(i) : rows.pron(i); };
    const std::size_t parts = Parallel::parts(n, 100000);
    std::vector<char> partInOrder(parts, 1);
    // Each part looks at its rows and at the step into its first one.
    Parallel::run(parts, [&](std::size_t part) {
        const std::size_t last = n * (part + 1) / parts;
        for (std::size_t i = std::max<std::size_t>(n * part / parts, 1); i < last; ++i) {
            // Sorted, the rows have their texts all over memory: asked for a
            // few rows early, they arrive side by side. Every save looks
            // through the rows so, and on two cores needs it to keep its time.
            if (i + kFetchAhead < last)
                __builtin_prefetch(text(i + kFetchAhead).data());
            const int c = Collation::compare(text(i), text(i - 1));
            if (direction == SortDirection::Ascending ? c < 0 : c > 0) {
                partInOrder[part] = 0;
                return;
            }
        }
    });
    return std::all_of(partInOrder.begin(), partInOrder.end(), [](char c) { return c != 0; });
}

namespace {

/// The indexes 0..@p n-1 in the order of @p text(i) and @p direction; equal
/// texts keep their relative order.
template<typename Text>
std::vector<std::uint32_t> orderOf(std::size_t n, Text text, SortDirection direction)
{
    // Sort keys with the leading characters packed into an integer: most
    // comparisons end there, without touching the texts.
    struct Key
    {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    std::vector<Key> keys(n);
    const std::size_t parts = Parallel::parts(n, 50000);
    Parallel::run(parts, [&](std::size_t part) {
        const std::size_t last = n * (part + 1) / parts;
        for (std::size_t i = n * part / parts; i < last; ++i)
            keys[i] = {Collation::prefixKey(text(std::uint32_t(i))), std::uint32_t(i)};
    });
    const bool ascending = direction == SortDirection::Ascending;
    // Sorted in place: the standard parallel sort would take a buffer as big
    // again, which oneTBB's allocator keeps after it.
    tbb::parallel_sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.prefix != b.prefix)
            return ascending ? a.prefix < b.prefix : a.prefix > b.prefix;
        const int c = Collation::compare(text(a.index), text(b.index));
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        return a.index < b.index; // equal texts keep their relative order
    });
    std::vector<std::uint32_t> order(n);
    Parallel::run(parts, [&](std::size_t part) {
        for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i)
            order[i] = keys[i].index;
    });
    return order;
}

} // namespace

std::vector<std::uint32_t> EntryList::sortedOrder(const EntryTable &rows, SortColumn column, SortDirection direction)
{
    if (column == SortColumn::Word)
        return orderOf(rows.size(), [&](std::uint32_t i) { return rows.word(i); }, direction);
    return orderOf(rows.size(), [&](std::uint32_t i) { return rows.pron(i); }, direction);
}

std::vector<std::uint32_t> EntryList::sortedOrder(const std::vector<Entry> &rows, SortColumn column,
                                                   SortDirection direction)
{
    return orderOf(rows.size(), [&](std::uint32_t i) {
        return QStringView(column == SortColumn::Word ? rows[i].word : rows[i].pron);
    }, direction);
}

void EntryList::sortInPlace(EntryTable &rows, SortColumn column, SortDirection direction)
{
    // A dictionary this program saved stands in word order already; equal
    // texts keep their order, so a sort would move nothing.
    if (!isOrdered(rows, column, direction))
        rows.permute(sortedOrder(rows, column, direction));
}

void EntryList::indexRemove(std::size_t at, bool shifts)
{
    if (!m_wordIndexValid)
        return;
    std::vector<std::uint32_t> &index = m_wordIndex.write();
    std::size_t kept = 0;
    for (const std::uint32_t pos : index) {
        if (pos != at)
            index[kept++] = shifts && pos > at ? pos - 1 : pos;
    }
    index.resize(kept);
}

void EntryList::indexInsert(std::size_t at, bool shifts)
{
    if (!m_wordIndexValid)
        return;
    std::vector<std::uint32_t> &index = m_wordIndex.write();
    if (shifts) {
        for (std::uint32_t &pos : index)
            pos += pos >= at ? 1 : 0;
    }
    const QStringView word = m_rows.word(at);
    const auto place = std::partition_point(index.begin(), index.end(), [&](std::uint32_t pos) {
        return Collation::compare(m_rows.word(pos), word) < 0;
    });
    index.insert(place, std::uint32_t(at));
}

const std::vector<std::uint32_t> &EntryList::wordIndex() const
{
    if (!m_wordIndexValid) {
        if (m_sortKey == SortColumn::Word && m_inOrder) {
            // The rows themselves are the index.
            const std::size_t n = m_rows.size();
            std::vector<std::uint32_t> index(n);
            for (std::size_t k = 0; k < n; ++k)
                index[k] = std::uint32_t(m_sortOrder == SortDirection::Ascending ? k : n - 1 - k);
            m_wordIndex = CopyOnWrite(std::move(index));
        } else {
            m_wordIndex = CopyOnWrite(sortedOrder(m_rows, SortColumn::Word, SortDirection::Ascending));
        }
        m_wordIndexValid = true;
    }
    return *m_wordIndex;
}

void EntryList::sortRows(bool emitLayout)
{
    if (m_inOrder)
        return;
    // Rows already in order (sorted on another thread) stay as they are.
    // Found so after an edit, they are sorted all the same for whoever keeps
    // positions (the undo history): a step noted while they were out of order
    // must not be put back as if they had been in order all along.
    if (isOrdered(m_rows, m_sortKey, m_sortOrder))
        takeAsInOrder(emitLayout);
    else
        applyOrder(sortedOrder(m_rows, m_sortKey, m_sortOrder), emitLayout);
}

void EntryList::takeAsInOrder(bool emitLayout)
{
    m_inOrder = true;
    if (emitLayout) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

void EntryList::applyOrder(const std::vector<std::uint32_t> &order, bool emitLayout)
{
    const std::size_t n = m_rows.size();
    Q_ASSERT(order.size() == n);
    // The selection model keeps its rows as persistent indexes and follows them.
    const OwnChange own(m_ownChange);
    QModelIndexList persistent;
    if (emitLayout) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        persistent = persistentIndexList();
    }

    std::vector<std::uint32_t> newPosOf(n);
    for (std::size_t i = 0; i < n; ++i)
        newPosOf[order[i]] = std::uint32_t(i);

    m_rows.permute(order);
    const GapVector<std::uint64_t> &oldIds = *m_ids;
    std::vector<std::uint64_t> ids(n);
    for (std::size_t i = 0; i < n; ++i)
        ids[i] = oldIds[order[i]];
    m_ids = CopyOnWrite(GapVector(std::move(ids)));
    m_inOrder = true;
    ++m_version;
    // The index follows the rows: it names them by position.
    if (m_wordIndexValid) {
        for (std::uint32_t &pos : m_wordIndex.write())
            pos = newPosOf[pos];
    }

    if (emitLayout) {
        movePersistent(persistent, newPosOf);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

void EntryList::movePersistent(const QModelIndexList &persistent, const std::vector<std::uint32_t> &newPos)
{
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &p : persistent)
        moved.append(index(int(newPos[std::size_t(p.row())]), p.column()));
    changePersistentIndexList(persistent, moved);
}

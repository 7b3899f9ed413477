#include "EditHistory.h"

#include "EntryList.h"
#include "TextHelpers.h"

#include <QUndoCommand>

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

std::uint64_t selectedId(const EntryList &list)
{
    const int pos = list.SelectedPos();
    return pos > 0 ? list.rowId(pos) : 0;
}

QString quoted(const QString &word)
{
    return u'«' + word + u'»';
}

/// What every step shares: the list, the sorts counted by the history, the
/// selection before and after, and whether the rows stand where the step
/// last left them.
class Step : public QUndoCommand
{
public:
    /// The words whose rows the step adds, changes or removes; none for the
    /// duplicate check's batches, which remove exact repeats of rows that stay.
    const QStringList &words() const { return m_words; }

protected:
    Step(EntryList &list, const std::uint64_t &sorts)
        : m_list(list)
        , m_sorts(sorts)
        , m_selectedBefore(selectedId(list))
    {
    }

    /// No sort since this step was last applied: every position it noted holds.
    bool inPlace() const { return m_positionsKnown && m_sortsSeen == m_sorts; }

    /// After the first application: the selection it left is the one redo brings back.
    void done()
    {
        m_selectedAfter = selectedId(m_list);
        noteApplied(true);
    }

    /// After an undo or redo: selects what the step had, shows it, and notes
    /// whether the positions it keeps are the rows' positions now.
    void applied(std::uint64_t selected, bool positionsKnown)
    {
        const int pos = selected != 0 ? m_list.posOfRow(selected) : 0;
        m_list.Select(pos);
        if (pos > 0)
            m_list.EnsureVisible(pos);
        noteApplied(positionsKnown);
    }

    EntryList &m_list;
    const std::uint64_t &m_sorts;
    QStringList m_words;
    std::uint64_t m_selectedBefore;
    std::uint64_t m_selectedAfter = 0;

private:
    void noteApplied(bool positionsKnown)
    {
        m_sortsSeen = m_sorts;
        m_positionsKnown = positionsKnown;
    }

    std::uint64_t m_sortsSeen = 0;
    bool m_positionsKnown = false;
};

/// Rows going out of the list or coming in: a delete, a batch of repeats
/// removed, or (reversed) an add. While the rows are out the step holds them;
/// while they are in, their identities and positions, and their texts shared
/// with the list.
class RowsStep final : public Step
{
public:
    enum class Kind { Add, Remove };

    /// An add of (@p word, @p pron), selected.
    RowsStep(EntryList &list, const std::uint64_t &sorts, const QString &word, const QString &pron)
        : Step(list, sorts)
        , m_kind(Kind::Add)
        , m_rows{{0}, {0}, {{word, pron}}}
    {
        m_words = {word};
        setText(QStringLiteral("добавление ") + quoted(word));
    }

    /// An add of the rows @p rows in one step; @p text names it.
    RowsStep(EntryList &list, const std::uint64_t &sorts, EntryTable rows, const QString &text)
        : Step(list, sorts)
        , m_kind(Kind::Add)
        , m_batch(true)
    {
        m_rows.ids = list.newIds(rows.size());
        m_rows.positions.resize(rows.size());
        m_rows.texts = std::move(rows);
        for (std::size_t i = 0; i < m_rows.texts.size(); ++i)
            m_words << m_rows.texts.word(i).toString();
        m_words.removeDuplicates();
        setText(text);
    }

    /// A removal of the rows at @p positions, of @p words; @p text names it.
    RowsStep(EntryList &list, const std::uint64_t &sorts, std::vector<int> positions, const QString &text,
             const QStringList &words)
        : Step(list, sorts)
        , m_kind(Kind::Remove)
        , m_positions(std::move(positions))
    {
        m_words = words;
        setText(text);
    }

    void redo() override
    {
        if (!m_started) {
            m_started = true;
            if (m_batch) {
                putIn(m_selectedBefore);
            } else if (m_kind == Kind::Add) {
                m_list.AddList(m_rows.texts.word(0).toString(), m_rows.texts.pron(0).toString(), -1);
                const int pos = m_list.SelectedPos();
                m_rows = {{pos}, {m_list.rowId(pos)}, {}};
            } else {
                m_rows = m_list.takeMany(m_positions);
                m_positions = {};
            }
            done();
            return;
        }
        if (m_kind == Kind::Add)
            putIn(m_selectedAfter);
        else
            takeOut(m_selectedAfter);
    }

    void undo() override
    {
        if (m_kind == Kind::Add)
            takeOut(m_selectedBefore);
        else
            putIn(m_selectedBefore);
    }

private:
    void takeOut(std::uint64_t selected)
    {
        if (inPlace() && m_rows.size() > 1) {
            // Nothing moved since they came in: the rows stand where they were
            // put, and the step still holds their texts.
            m_list.takeBack(m_rows);
            applied(selected, true);
            return;
        }
        std::vector<int> positions;
        positions.reserve(m_rows.size());
        if (inPlace()) {
            positions = m_rows.positions;
        } else if (m_rows.size() == 1) {
            positions.push_back(m_list.posOfRow(m_rows.ids.front()));
        } else {
            const std::unordered_set<std::uint64_t> ids(m_rows.ids.begin(), m_rows.ids.end());
            for (int pos = 1; pos <= m_list.Count(); ++pos)
                if (ids.count(m_list.rowId(pos)) != 0)
                    positions.push_back(pos);
        }
        Q_ASSERT(positions.size() == m_rows.size());
        if (positions.size() == 1) {
            // One row leaves as a delete does, without resetting the view.
            const int pos = positions.front();
            m_rows = {{pos}, {m_list.rowId(pos)}, {{m_list.Word(pos), m_list.Pron(pos)}}};
            m_list.Remove(pos);
        } else {
            m_rows = m_list.takeMany(positions);
        }
        applied(selected, true);
    }

    void putIn(std::uint64_t selected)
    {
        PlacedRows rows = std::move(m_rows);
        if (!inPlace())
            placeAsAdded(rows);
        // The texts stay the step's too, sharing the list's: taking the rows
        // out again is then a plain removal, with nothing to hand over.
        m_rows = {rows.positions, rows.ids, rows.texts.snapshot()};
        m_list.putBack(std::move(rows));
        applied(selected, true);
    }

    /// After a sort: the rows go where adding them one by one would put them,
    /// without moving any other row, so that steps done later still find every
    /// row where they left it once these rows leave again.
    void placeAsAdded(PlacedRows &rows) const
    {
        if (!m_list.inSortOrder()) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows.positions[i] = m_list.Count() + 1 + int(i);
            return;
        }
        const std::vector<std::uint32_t> order = EntryList::sortedOrder(rows.texts, m_list.SortKey(), m_list.SortOrder());
        rows.texts.permute(order);
        std::vector<std::uint64_t> ids(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            ids[i] = rows.ids[order[i]];
            // Sorted, the rows before this one in the result are the list's
            // rows before its place and the rows placed before it.
            rows.positions[i] = m_list.placeOf(rows.texts.word(i), rows.texts.pron(i)) + int(i);
        }
        rows.ids = std::move(ids);
    }

    const Kind m_kind;
    /// An add of many rows, which come in where adding them one by one would put them.
    const bool m_batch = false;
    bool m_started = false;
    /// The removal's positions until it is first applied.
    std::vector<int> m_positions;
    PlacedRows m_rows;
};

/// New texts stored into one row, or into many at once (an import).
class StoreStep final : public Step
{
public:
    StoreStep(EntryList &list, const std::uint64_t &sorts, int pos, const QString &word, const QString &pron)
        : Step(list, sorts)
        , m_ids{list.rowId(pos)}
        , m_before{{list.Word(pos), list.Pron(pos)}}
        , m_after{{word, pron}}
        , m_inOrderBefore(list.inSortOrder())
    {
        const QString &was = m_before.front().word;
        m_words = {was, word};
        setText(was == word ? QStringLiteral("изменение ") + quoted(word)
                            : QStringLiteral("замена ") + quoted(was) + QStringLiteral(" на ") + quoted(word));
    }

    /// The texts @p after stored into the rows with the identities @p ids; @p text names it.
    StoreStep(EntryList &list, const std::uint64_t &sorts, std::vector<std::uint64_t> ids, std::vector<Entry> after,
              const QString &text)
        : Step(list, sorts)
        , m_ids(std::move(ids))
        , m_after(std::move(after))
        , m_inOrderBefore(list.inSortOrder())
    {
        for (const int pos : positions())
            m_before.push_back({list.Word(pos), list.Pron(pos)});
        for (std::size_t i = 0; i < m_before.size(); ++i)
            m_words << m_before[i].word << m_after[i].word;
        m_words.removeDuplicates();
        setText(text);
    }

    void redo() override
    {
        if (!m_started) {
            m_started = true;
            set(m_after);
            done();
            return;
        }
        m_inOrderBefore = m_list.inSortOrder();
        apply(m_after, m_inOrderAfter, m_selectedAfter);
    }

    void undo() override
    {
        m_inOrderAfter = m_list.inSortOrder();
        apply(m_before, m_inOrderBefore, m_selectedBefore);
    }

private:
    /// The positions of the rows now: one look through the list for all of them.
    std::vector<int> positions() const
    {
        if (m_ids.size() == 1)
            return {m_list.posOfRow(m_ids.front())};
        std::unordered_map<std::uint64_t, int> at;
        at.reserve(m_ids.size());
        for (const std::uint64_t id : m_ids)
            at.emplace(id, 0);
        for (int pos = 1; pos <= m_list.Count(); ++pos) {
            if (const auto it = at.find(m_list.rowId(pos)); it != at.end())
                it->second = pos;
        }
        std::vector<int> out;
        out.reserve(m_ids.size());
        for (const std::uint64_t id : m_ids)
            out.push_back(at.at(id));
        return out;
    }

    void set(const std::vector<Entry> &texts)
    {
        const std::vector<int> at = positions();
        for (std::size_t i = 0; i < at.size(); ++i) {
            m_list.SetWord(at[i], texts[i].word);
            m_list.SetPron(at[i], texts[i].pron);
        }
    }

    /// Whether the rows stood in order is restored with the texts unless a
    /// sort came between; then the texts change as a new store changes them.
    void apply(const std::vector<Entry> &texts, bool inOrder, std::uint64_t selected)
    {
        const bool exact = inPlace();
        set(texts);
        if (exact)
            m_list.restoreInOrder(inOrder);
        applied(selected, true);
    }

    const std::vector<std::uint64_t> m_ids;
    std::vector<Entry> m_before;
    const std::vector<Entry> m_after;
    /// Whether the rows stood in order before and after the step was last applied.
    bool m_inOrderBefore;
    bool m_inOrderAfter = false;
    bool m_started = false;
};

// The words of a step of this history, or of the steps of a group of them.
QStringList wordsOf(const QUndoCommand *command)
{
    if (const auto *step = dynamic_cast<const Step *>(command))
        return step->words();
    QStringList words;
    for (int i = 0; i < command->childCount(); ++i)
        words << wordsOf(command->child(i));
    words.removeDuplicates();
    return words;
}

} // namespace

EditHistory::EditHistory(EntryList &list, QObject *parent)
    : QObject(parent)
    , m_list(list)
{
    // Only a sort moves rows without a step (Replace resets the model).
    connect(&m_list, &QAbstractItemModel::layoutChanged, this, [this] { ++m_sorts; });
    noteOrder();
}

EditHistory::~EditHistory() = default;

void EditHistory::add(const QString &word, const QString &pron)
{
    push(new RowsStep(m_list, m_sorts, word, pron));
}

void EditHistory::store(int pos, const QString &word, const QString &pron)
{
    Q_ASSERT(pos >= 1 && pos <= m_list.Count());
    push(new StoreStep(m_list, m_sorts, pos, word, pron));
}

void EditHistory::remove(int pos)
{
    Q_ASSERT(pos >= 1 && pos <= m_list.Count());
    const QString text = QStringLiteral("удаление ") + quoted(m_list.Word(pos));
    push(new RowsStep(m_list, m_sorts, std::vector<int>{pos}, text, {m_list.Word(pos)}));
}

void EditHistory::removeRepeats(const std::vector<int> &positions)
{
    if (positions.empty())
        return;
    // "удаление 1 повтора", "удаление 2 повторов", "удаление 21 повтора".
    const QString text = QStringLiteral("удаление ") + countOf(qint64(positions.size()), QStringLiteral("повтора"),
                                                               QStringLiteral("повторов"), QStringLiteral("повторов"));
    push(new RowsStep(m_list, m_sorts, positions, text, {}));
}

void EditHistory::merge(const std::vector<std::pair<int, Entry>> &stores, EntryTable added, const QString &text)
{
    if (stores.empty() && added.empty())
        return;
    // The rows come in first, at their sorted places while a store has not
    // yet taken the rows out of order; the stored rows are known by identity.
    std::vector<std::uint64_t> ids;
    std::vector<Entry> texts;
    ids.reserve(stores.size());
    texts.reserve(stores.size());
    for (const auto &[pos, entry] : stores) {
        Q_ASSERT(pos >= 1 && pos <= m_list.Count());
        ids.push_back(m_list.rowId(pos));
        texts.push_back(entry);
    }
    apply([&] {
        m_stack.beginMacro(text);
        if (!added.empty())
            m_stack.push(new RowsStep(m_list, m_sorts, std::move(added), text));
        if (!ids.empty())
            m_stack.push(new StoreStep(m_list, m_sorts, std::move(ids), std::move(texts), text));
        m_stack.endMacro();
    });
    if (const QStringList words = wordsOf(m_stack.command(m_stack.index() - 1)); !words.isEmpty())
        emit wordsChanged(words);
}

void EditHistory::keepOne(const std::vector<int> &positions, const QString &word)
{
    if (positions.empty())
        return;
    const QString text = QStringLiteral("выбор произношения ") + quoted(word);
    // The rows taken out read otherwise than the one kept: the word's reading changes.
    QStringList words;
    for (const int pos : positions)
        words << m_list.Word(pos);
    words.removeDuplicates();
    push(new RowsStep(m_list, m_sorts, positions, text, words));
}

void EditHistory::load(EntryTable rows, bool ordered)
{
    // The steps go once the rows are in: a load that runs out of memory keeps both.
    m_list.Replace(std::move(rows), ordered);
    m_stack.clear();
    noteOrder();
}

void EditHistory::markSaved()
{
    m_stack.setClean();
}

void EditHistory::markUnsaved()
{
    m_stack.resetClean();
}

QString EditHistory::undo()
{
    if (!m_stack.canUndo())
        return {};
    const QString text = m_stack.undoText();
    const QStringList words = wordsOf(m_stack.command(m_stack.index() - 1));
    apply([this] { m_stack.undo(); });
    if (!words.isEmpty())
        emit wordsChanged(words);
    emit restored(m_list.SelectedPos());
    return QStringLiteral("Отменено: ") + text;
}

QString EditHistory::redo()
{
    if (!m_stack.canRedo())
        return {};
    const QString text = m_stack.redoText();
    const QStringList words = wordsOf(m_stack.command(m_stack.index()));
    apply([this] { m_stack.redo(); });
    if (!words.isEmpty())
        emit wordsChanged(words);
    emit restored(m_list.SelectedPos());
    return QStringLiteral("Повторено: ") + text;
}

void EditHistory::push(QUndoCommand *step)
{
    const QStringList words = wordsOf(step);
    apply([&] { m_stack.push(step); });
    if (!words.isEmpty())
        emit wordsChanged(words);
}

void EditHistory::apply(const std::function<void()> &step)
{
    // A sort that found the rows in order moved none, but it may have changed
    // the order they stand in, or declared them in order.
    if (m_list.SortKey() != m_key || m_list.SortOrder() != m_direction || m_list.inSortOrder() != m_inOrder)
        ++m_sorts;
    step();
    noteOrder();
}

void EditHistory::noteOrder()
{
    m_key = m_list.SortKey();
    m_direction = m_list.SortOrder();
    m_inOrder = m_list.inSortOrder();
}

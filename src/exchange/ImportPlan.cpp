#include "ImportPlan.h"

#include "Parallel.h"
#include "WordHash.h"

#include <optional>

namespace {

/// Rows of a table by word: the first row of each word, and for each row the
/// next one of its word, so that no word needs a list of its own. The first
/// rows lie in a table of their own, open addressed by the word's hash.
class WordIndex
{
public:
    WordIndex(const EntryTable &table, std::size_t rows)
        : m_table(table), m_next(rows, -1), m_last(rows, -1)
    {
        std::size_t size = 16;
        while (size < 2 * rows)
            size *= 2;
        m_slots.assign(size, Slot());
        m_mask = size - 1;
    }

    /// Adds row @p row of the table, after the rows of its word added before.
    void add(int row)
    {
        const QStringView word = m_table.word(std::size_t(row));
        Slot &slot = m_slots[find(word)];
        int &first = slot.row;
        if (first < 0) {
            slot = {row, tag(word)};
            m_last[std::size_t(row)] = row;
            return;
        }
        int &last = m_last[std::size_t(first)];
        m_next[std::size_t(last)] = row;
        last = row;
    }
    /// The first row of @p word, or -1.
    int first(QStringView word) const { return m_slots[find(word)].row; }
    int next(int row) const { return m_next[std::size_t(row)]; }

private:
    struct Slot
    {
        int row = -1;
        /// Bits of the word's hash, so that most other words are told apart
        /// without reading their texts.
        std::uint32_t tag = 0;
    };

    static std::uint64_t hash(QStringView word) { return hashWord(word); }
    static std::uint32_t tag(QStringView word) { return std::uint32_t(hash(word) >> 32); }

    /// The slot that holds @p word's first row, or the empty one where it would go.
    std::size_t find(QStringView word) const
    {
        const std::uint64_t h = hash(word);
        const auto t = std::uint32_t(h >> 32);
        for (std::size_t at = std::size_t(h) & m_mask;; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.row < 0 || (slot.tag == t && m_table.word(std::size_t(slot.row)) == word))
                return at;
        }
    }

    const EntryTable &m_table;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<int> m_next;
    /// For a word's first row, the word's last row.
    std::vector<int> m_last;
};

} // namespace

ImportPlan::ImportPlan(const EntryTable &current, Exchange::Imported imported)
    : m_theirs(std::move(imported.entries))
    , m_current(std::make_shared<const EntryTable>(current.snapshot()))
    , m_notes(std::move(imported.notes))
{
    WordIndex listed(current, current.size());
    for (std::size_t i = 0; i < current.size(); ++i)
        listed.add(int(i));
    // The new entries read so far, by word, once there is one.
    std::optional<WordIndex> read;

    const std::size_t n = m_theirs.size();
    m_rows.resize(n);
    // The row it meets, for a row of @p row's word from @p first on: one with
    // the same texts, else the word's first.
    const auto meet = [](Row &row, QStringView pron, const WordIndex &index, int first, const auto &pronOf) {
        for (int i = first; i >= 0; i = index.next(i)) {
            if (pronOf(i) == pron) {
                row.kind = Kind::Identical;
                return i;
            }
        }
        row.kind = Kind::Conflict;
        return first;
    };
    // The rows of the list each entry meets, side by side: the list's index
    // is only read here.
    const std::size_t parts = Parallel::parts(n, 4096);
    Parallel::run(parts, [&](std::size_t part) {
        for (std::size_t e = n * part / parts; e < n * (part + 1) / parts; ++e) {
            Row &row = m_rows[e];
            row.line = imported.lines[e];
            if (const int first = listed.first(m_theirs.word(e)); first >= 0)
                row.oursPos = meet(row, m_theirs.pron(e), listed, first,
                                   [&](int i) { return current.pron(std::size_t(i)); }) + 1;
        }
    });
    // Then in order: the entries that meet one read before them.
    for (std::size_t e = 0; e < n; ++e) {
        Row &row = m_rows[e];
        if (row.oursPos > 0)
            continue;
        if (!read)
            read.emplace(m_theirs, n);
        if (const int earlier = read->first(m_theirs.word(e)); earlier >= 0)
            row.oursItem = meet(row, m_theirs.pron(e), *read, earlier, [&](int i) { return m_theirs.pron(std::size_t(i)); });
        if (row.kind == Kind::New)
            read->add(int(e));
    }
}

Entry ImportPlan::ours(std::size_t index) const
{
    const Row &row = m_rows[index];
    if (row.kind == Kind::New)
        return {};
    if (row.kind == Kind::Identical)
        return theirs(index);
    return row.oursPos > 0 ? m_current->entry(std::size_t(row.oursPos - 1)) : theirs(std::size_t(row.oursItem));
}

qsizetype ImportPlan::count(Kind kind) const
{
    return std::count_if(m_rows.begin(), m_rows.end(), [kind](const Row &r) { return r.kind == kind; });
}

void ImportPlan::choose(std::size_t index, Choice choice)
{
    if (index < m_rows.size() && m_rows[index].kind == Kind::Conflict)
        m_rows[index].choice = choice;
}

void ImportPlan::chooseAll(Choice choice)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        choose(i, choice);
}

ImportPlan::Changes ImportPlan::changes() const
{
    Changes out;
    // Entries read that are added, each as the later decisions leave it: the
    // row whose texts it takes.
    std::vector<std::optional<std::size_t>> added(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (row.kind == Kind::New) {
            added[i] = i;
        } else if (row.kind == Kind::Conflict) {
            if (row.choice == Choice::KeepBoth)
                added[i] = i;
            else if (row.choice == Choice::TakeTheirs && row.oursPos > 0)
                out.stores.emplace_back(row.oursPos, theirs(i));
            else if (row.choice == Choice::TakeTheirs)
                added[std::size_t(row.oursItem)] = i;
        }
    }
    for (const std::optional<std::size_t> &e : added) {
        if (e)
            out.added.append(m_theirs.word(*e), m_theirs.pron(*e));
    }
    return out;
}

QString ImportPlan::summary() const
{
    return QStringLiteral("новых: %1, совпадают: %2, с другим произношением: %3, не переносятся: %4")
        .arg(count(Kind::New))
        .arg(count(Kind::Identical))
        .arg(count(Kind::Conflict))
        .arg(m_notes.size());
}

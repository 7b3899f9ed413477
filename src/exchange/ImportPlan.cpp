#include "ImportPlan.h"

#include <QHash>

#include <optional>

namespace {

/// Rows of a table by word: the first row of each word, and for each row the
/// next one of its word, so that no word needs a list of its own.
class WordIndex
{
public:
    explicit WordIndex(std::size_t rows) : m_next(rows, -1) { m_first.reserve(qsizetype(rows)); }

    /// Adds row @p row of word @p word, after the word's rows added before.
    void add(QStringView word, int row)
    {
        const auto it = m_first.find(word);
        if (it == m_first.end()) {
            m_first.insert(word, {row, row});
            return;
        }
        m_next[std::size_t(it->second)] = row;
        it->second = row;
    }
    /// The first row of @p word, or -1.
    int first(QStringView word) const { return m_first.value(word, {-1, -1}).first; }
    int next(int row) const { return m_next[std::size_t(row)]; }

private:
    /// The first and the last row of each word.
    QHash<QStringView, std::pair<int, int>> m_first;
    std::vector<int> m_next;
};

} // namespace

ImportPlan::ImportPlan(const EntryTable &current, Exchange::Imported imported)
    : m_theirs(std::move(imported.entries))
    , m_notes(std::move(imported.notes))
{
    WordIndex listed(current.size());
    for (std::size_t i = 0; i < current.size(); ++i)
        listed.add(current.word(i), int(i));
    // The new entries read so far, by word.
    WordIndex read(m_theirs.size());

    m_rows.resize(m_theirs.size());
    m_oursAt.resize(m_theirs.size(), 0);
    for (std::size_t n = 0; n < m_theirs.size(); ++n) {
        Row &row = m_rows[n];
        row.line = imported.lines[n];
        const QStringView word = m_theirs.word(n);
        const QStringView pron = m_theirs.pron(n);
        // The row it meets: one with the same texts, else the word's first.
        const auto meet = [&](const WordIndex &index, int first, const auto &pronOf) {
            for (int i = first; i >= 0; i = index.next(i)) {
                if (pronOf(i) == pron) {
                    row.kind = Kind::Identical;
                    return i;
                }
            }
            row.kind = Kind::Conflict;
            return first;
        };
        if (const int first = listed.first(word); first >= 0) {
            const int i = meet(listed, first, [&](int i) { return current.pron(std::size_t(i)); });
            row.oursPos = i + 1;
            if (row.kind == Kind::Conflict) {
                m_oursAt[n] = std::uint32_t(m_ours.size());
                m_ours.append(current.word(std::size_t(i)), current.pron(std::size_t(i)));
            }
        } else if (const int earlier = read.first(word); earlier >= 0) {
            row.oursItem = meet(read, earlier, [&](int i) { return m_theirs.pron(std::size_t(i)); });
        }
        if (row.kind == Kind::New)
            read.add(word, int(n));
    }
}

Entry ImportPlan::ours(std::size_t index) const
{
    const Row &row = m_rows[index];
    if (row.kind == Kind::New)
        return {};
    if (row.kind == Kind::Identical)
        return theirs(index);
    return row.oursPos > 0 ? m_ours.entry(m_oursAt[index]) : theirs(std::size_t(row.oursItem));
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

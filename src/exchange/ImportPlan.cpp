#include "ImportPlan.h"

#include <QHash>

#include <optional>

ImportPlan::ImportPlan(const EntryTable &current, Exchange::Imported imported)
    : m_notes(std::move(imported.notes))
{
    // The rows of the list by word, and the entries read so far by word.
    QHash<QStringView, std::vector<int>> listed;
    listed.reserve(qsizetype(current.size()));
    for (std::size_t i = 0; i < current.size(); ++i)
        listed[current.word(i)].push_back(int(i));
    QHash<QString, std::vector<int>> read;

    m_rows.reserve(imported.items.size());
    for (Exchange::Item &item : imported.items) {
        Row row;
        row.theirs = std::move(item.entry);
        row.line = item.line;
        // The row it meets: one with the same texts, else the word's first.
        const auto meet = [&](const std::vector<int> &at, const auto &pronOf) {
            const auto same = std::find_if(at.begin(), at.end(), [&](int i) { return pronOf(i) == row.theirs.pron; });
            row.kind = same != at.end() ? Kind::Identical : Kind::Conflict;
            return same != at.end() ? *same : at.front();
        };
        if (const auto it = listed.constFind(row.theirs.word); it != listed.cend()) {
            const int i = meet(it.value(), [&](int i) { return current.pron(std::size_t(i)); });
            row.oursPos = i + 1;
            row.ours = current.entry(std::size_t(i));
        } else if (const auto earlier = read.constFind(row.theirs.word); earlier != read.cend()) {
            row.oursItem = meet(earlier.value(), [&](int i) { return QStringView(m_rows[std::size_t(i)].theirs.pron); });
            row.ours = m_rows[std::size_t(row.oursItem)].theirs;
        }
        if (row.kind == Kind::New)
            read[row.theirs.word].push_back(int(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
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
    // Entries read that are added, each as the later decisions leave it.
    std::vector<std::optional<Entry>> added(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (row.kind == Kind::New) {
            added[i] = row.theirs;
        } else if (row.kind == Kind::Conflict) {
            if (row.choice == Choice::KeepBoth)
                added[i] = row.theirs;
            else if (row.choice == Choice::TakeTheirs && row.oursPos > 0)
                out.stores.emplace_back(row.oursPos, row.theirs);
            else if (row.choice == Choice::TakeTheirs)
                added[std::size_t(row.oursItem)] = row.theirs;
        }
    }
    for (const std::optional<Entry> &e : added) {
        if (e)
            out.added.append(e->word, e->pron);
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

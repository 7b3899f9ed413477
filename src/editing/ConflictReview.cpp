/*
 * Holds one decision per group at the same index and moves a cursor over both. A decision or a
 * real edit first goes through note, which stacks the group's old state, and only then changes the
 * rows; decide moves the cursor, so note has to come before it. undo takes the top step and puts
 * back group, decision and cursor, so steps come back last to first.
 */
#include "ConflictReview.h"

#include "ConflictGroups.h"
#include "TextHelpers.h"

#include <QSet>

ConflictReview::ConflictReview(std::vector<Group> groups)
    : m_groups(std::move(groups))
    , m_decisions(m_groups.size(), Decision::Open)
{
}

void ConflictReview::setCurrent(int g)
{
    Q_ASSERT(g >= 0 && g < groupCount());
    m_current = g;
}

void ConflictReview::nextOpen()
{
    const int n = groupCount();
    for (int step = 1; step <= n; ++step) {
        // With three groups and group 1 current, the order tried is 2, 0, 1: the current group
        // comes last, so it is found again if it is still open.
        const int g = (m_current + step) % n;
        if (m_decisions[std::size_t(g)] == Decision::Open) {
            m_current = g;
            return;
        }
    }
    m_current = n;
}

void ConflictReview::note(bool changedRows)
{
    m_steps.push_back({m_current, m_groups[std::size_t(m_current)], m_decisions[std::size_t(m_current)], changedRows});
}

std::optional<bool> ConflictReview::undo()
{
    if (m_steps.empty())
        return std::nullopt;
    Step step = std::move(m_steps.back());
    m_steps.pop_back();
    const auto g = std::size_t(step.group);
    // Only a step that took a group out of Open was counted. Undoing an edit of an open group, or
    // a second decision on a decided one, leaves the count alone.
    if (m_decisions[g] != Decision::Open && step.decision == Decision::Open)
        --m_decided;
    m_decisions[g] = step.decision;
    m_groups[g] = std::move(step.before);
    m_current = step.group;
    return step.changedRows;
}

void ConflictReview::decide(Decision d)
{
    Q_ASSERT(m_current < groupCount());
    Decision &was = m_decisions[std::size_t(m_current)];
    if (was == Decision::Open)
        ++m_decided;
    was = d;
    nextOpen();
}

ConflictReview::Change ConflictReview::keepOne(int r)
{
    Group &g = m_groups[std::size_t(m_current)];
    Q_ASSERT(r >= 0 && r < int(g.rows.size()));
    Change change;
    // A group already down to one row deletes nothing, so its step says that no rows changed.
    note(g.rows.size() > 1);
    for (int k = 0; k < int(g.rows.size()); ++k) {
        if (k != r)
            change.removed.push_back(g.rows[std::size_t(k)].id);
    }
    const Row kept = g.rows[std::size_t(r)];
    g.rows = {kept};
    decide(Decision::KeptOne);
    return change;
}

ConflictReview::Change ConflictReview::keepAll()
{
    note(false);
    decide(Decision::KeptAll);
    return {};
}

ConflictReview::Change ConflictReview::edit(int r, const QString &pron)
{
    Row &row = m_groups[std::size_t(m_current)].rows[std::size_t(r)];
    if (row.pron == pron)
        return {};
    note(true);
    row.pron = pron;
    return {{}, row.id, pron};
}

QString ConflictReview::rowText(int g, int r) const
{
    return ConflictGroups::quoted(group(g).rows[std::size_t(r)].pron, true);
}

QString ConflictReview::groupText(int g) const
{
    const Group &group = this->group(g);
    // Equal stored forms count once; an edit can make two rows alike.
    QSet<QString> prons;
    for (const Row &row : group.rows)
        prons.insert(row.pron);
    QString text = u'«' + group.word + QStringLiteral("»: ")
        + countOf(prons.size(), QStringLiteral("произношение"), QStringLiteral("произношения"),
                  QStringLiteral("произношений"));
    switch (decision(g)) {
    case Decision::Open:
        break;
    case Decision::KeptOne:
        return u'«' + group.word + QStringLiteral("»: оставлено ") + rowText(g, 0);
    case Decision::KeptAll:
        text += QStringLiteral(", оставлены все");
        break;
    }
    return text;
}

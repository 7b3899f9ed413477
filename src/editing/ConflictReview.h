#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

/// The review of words that have more than one pronunciation, one word after
/// another: the user hears each pronunciation, then keeps one of them (the
/// others are deleted), keeps them all, or gives one of them another
/// pronunciation first. It holds the groups and what was decided; it changes
/// no list itself: every decision comes back as a Change, which the caller
/// applies to its rows as one step.
///
/// Rows are known by an identity the caller gives them (EntryList::rowId for
/// the window's list, or an index into rows about to be imported), so the
/// review works on any rows of one word with different pronunciations.
class ConflictReview final
{
public:
    struct Row
    {
        std::uint64_t id = 0;
        /// The pronunciation in stored form.
        QString pron;

        friend bool operator==(const Row &, const Row &) = default;
    };

    struct Group
    {
        QString word;
        /// In the order the rows stand; the engine reads the first.
        std::vector<Row> rows;
    };

    enum class Decision { Open, KeptOne, KeptAll };

    /// What one decision does to the rows.
    struct Change
    {
        /// Rows to delete.
        std::vector<std::uint64_t> removed;
        /// A row to give another pronunciation (0 for none), and that pronunciation.
        std::uint64_t edited = 0;
        QString pron;

        bool isEmpty() const { return removed.empty() && edited == 0; }
        friend bool operator==(const Change &, const Change &) = default;
    };

    explicit ConflictReview(std::vector<Group> groups);

    int groupCount() const { return int(m_groups.size()); }
    const Group &group(int g) const { return m_groups[std::size_t(g)]; }
    Decision decision(int g) const { return m_decisions[std::size_t(g)]; }
    /// Groups decided so far.
    int decidedCount() const { return m_decided; }

    /// The group under review; groupCount() once every group is decided.
    int current() const { return m_current; }
    /// Moves to group @p g (in range), decided or not, to hear or decide it again.
    void setCurrent(int g);
    /// Moves to the next group that is still open after the current one,
    /// wrapping round; groupCount() when none is open.
    void nextOpen();

    /// Keeps row @p r of the current group and deletes the others; the next
    /// open group comes up.
    Change keepOne(int r);
    /// Keeps every row of the current group; the next open group comes up.
    Change keepAll();
    /// Gives row @p r of the current group the stored pronunciation @p pron;
    /// the group stays under review, to be heard and decided. Empty when
    /// @p pron is what the row holds.
    Change edit(int r, const QString &pron);
    /// Takes back the last decision or edit not taken back yet: its group
    /// comes up again as it was before. Nothing when there is none; otherwise
    /// whether that step had changed rows, which the caller then takes back too.
    std::optional<bool> undo();

    /// The row's pronunciation as it is read out: the display form with its case rule.
    QString rowText(int g, int r) const;
    /// The group as it is named in the list: the word and how many pronunciations it has.
    QString groupText(int g) const;

private:
    /// A group as it was before a decision or an edit.
    struct Step
    {
        int group;
        Group before;
        Decision decision;
        bool changedRows;
    };

    void note(bool changedRows);
    void decide(Decision d);

    std::vector<Group> m_groups;
    std::vector<Decision> m_decisions;
    int m_current = 0;
    int m_decided = 0;
    std::vector<Step> m_steps;
};

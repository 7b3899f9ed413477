#pragma once

#include "EntryTable.h"
#include "Exchange.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/// The dry run of an import: what each entry read would do to the rows, and
/// the decision taken for each entry whose word the rows already hold with
/// another pronunciation. Nothing changes until changes() is applied.
class ImportPlan final
{
public:
    enum class Kind : std::uint8_t {
        New,       ///< the word is not in the rows yet
        Identical, ///< the rows hold this word with this pronunciation already
        Conflict,  ///< the rows hold the word with another pronunciation
    };
    enum class Choice : std::uint8_t {
        KeepOurs,   ///< the row stays as it is; the entry read is left out
        TakeTheirs, ///< the row takes the pronunciation read
        KeepBoth,   ///< the entry read is added beside the row
    };

    /// A row of every entry read: 12 bytes.
    struct Row
    {
        /// Identical or Conflict: the row it meets, of the list (at oursPos,
        /// 1-based) or an entry read before it (at oursItem).
        int oursPos = 0;
        int oursItem = -1;
        Kind kind = Kind::New;
        Choice choice = Choice::KeepOurs;
    };

    /// Compares what @p imported holds with @p current, the rows as they stand.
    ImportPlan(const EntryTable &current, Exchange::Imported imported);

    const std::vector<Row> &rows() const { return m_rows; }
    /// The 1-based line of the file the row at @p index was read from.
    qsizetype line(std::size_t index) const { return m_lines[index]; }
    /// The entry read for the row at @p index.
    Entry theirs(std::size_t index) const { return m_theirs.entry(index); }
    /// The entry the row at @p index meets: for Identical its own texts, for
    /// Conflict the other pronunciation, for New nothing.
    Entry ours(std::size_t index) const;
    /// Lines that could not be carried, with their reasons.
    const std::vector<Exchange::Note> &notConvertible() const { return m_notes; }
    qsizetype count(Kind kind) const;

    /// Decides the Conflict row at @p index.
    void choose(std::size_t index, Choice choice);
    /// Decides every Conflict row.
    void chooseAll(Choice choice);

    /// What the import does: new texts for rows of the list, by position, and
    /// the rows to add, in the order they were read.
    struct Changes
    {
        std::vector<std::pair<int, Entry>> stores;
        EntryTable added;

        bool empty() const { return stores.empty() && added.empty(); }
    };
    Changes changes() const;

    /// The counts in a line: "новых: 3, совпадают: 1, с другим произношением: 2, не переносятся: 1".
    QString summary() const;

private:
    std::vector<Row> m_rows;
    /// The entries read, row by row, and the lines they were read from.
    EntryTable m_theirs;
    std::vector<qsizetype> m_lines;
    /// The rows compared with, sharing their texts: the ones Conflict rows meet.
    std::shared_ptr<const EntryTable> m_current;
    std::vector<Exchange::Note> m_notes;
};

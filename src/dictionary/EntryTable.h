#pragma once

#include "CopyOnWrite.h"
#include "Entry.h"

#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

/// Removes from @p items the ones at the indices @p at, which ascend,
/// keeping the order of the rest: each stretch between two of them moves
/// once, as a block.
template<typename Vector>
void eraseIndices(Vector &items, const std::vector<std::size_t> &at)
{
    if (at.empty())
        return;
    auto to = items.begin() + std::ptrdiff_t(at.front());
    for (std::size_t j = 0; j < at.size(); ++j) {
        const std::size_t end = j + 1 < at.size() ? at[j + 1] : items.size();
        to = std::copy(items.begin() + std::ptrdiff_t(at[j] + 1), items.begin() + std::ptrdiff_t(end), to);
    }
    items.erase(to, items.end());
}

/// Rows of word and pronunciation held compactly: the texts of every row lie
/// side by side in a few big blocks of UTF-16, and a row is a reference into
/// them. A million rows take a block for their texts and 16 bytes each, where
/// two strings of their own would take about five times as much, and freeing
/// them returns a few blocks instead of two million small allocations.
///
/// Tables may share blocks: rows taken out of one (extract) keep their texts
/// where they are, and rows put back (insertMany) bring theirs along, so
/// neither copies a text. The views handed out stay valid until the table is
/// next changed.
class EntryTable
{
    /// A row: its word at text, its pronunciation right after it.
    struct Ref
    {
        const char16_t *text;
        std::uint32_t wordSize;
        std::uint32_t pronSize;
    };
    using Rows = std::vector<Ref>;

public:
    EntryTable() = default;
    EntryTable(std::initializer_list<Entry> entries);
    /// The rows of @p entries, in their order.
    EntryTable(const std::vector<Entry> &entries);
    /// A copy holds its texts in one block of its own, shared with no table.
    EntryTable(const EntryTable &other);
    /// The same rows holding the same texts, for another thread to read
    /// while this table changes: the two share the rows until either is
    /// changed, which then copies them (16 bytes a row). A text once written
    /// is never written again, and the snapshot stores new texts in a block
    /// of its own.
    EntryTable snapshot() const;
    EntryTable &operator=(const EntryTable &other);
    /// A table moved from is empty.
    EntryTable(EntryTable &&other) noexcept;
    EntryTable &operator=(EntryTable &&other) noexcept;
    ~EntryTable() = default;

    std::size_t size() const { return m_refs->size(); }
    bool empty() const { return m_refs->empty(); }

    QStringView word(std::size_t i) const
    {
        const Ref &r = (*m_refs)[i];
        return QStringView(r.text, qsizetype(r.wordSize));
    }
    QStringView pron(std::size_t i) const
    {
        const Ref &r = (*m_refs)[i];
        return QStringView(r.text + r.wordSize, qsizetype(r.pronSize));
    }
    /// The row at @p i as strings of its own.
    Entry entry(std::size_t i) const { return {word(i).toString(), pron(i).toString()}; }
    /// Every row as strings of its own, in order.
    std::vector<Entry> entries() const;
    /// The row at @p i as strings of its own, as entry() gives it.
    const Entry operator[](std::size_t i) const { return entry(i); }

    /// Walks the rows as entry() gives them.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Entry;

        const_iterator() = default;
        Entry operator*() const { return m_table->entry(m_row); }
        const_iterator &operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_row;
            return was;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_row == b.m_row; }

    private:
        friend class EntryTable;
        const_iterator(const EntryTable *table, std::size_t row) : m_table(table), m_row(row) {}
        const EntryTable *m_table = nullptr;
        std::size_t m_row = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void append(QStringView word, QStringView pron);
    void insert(std::size_t at, QStringView word, QStringView pron);
    /// Gives the row at @p i new texts, keeping its place.
    void set(std::size_t i, QStringView word, QStringView pron);
    void erase(std::size_t i);
    /// Inserts the rows of @p rows so that row i comes to stand at index
    /// @p at[i] of the result; @p at ascends. Their texts are not copied.
    void insertMany(const std::vector<std::size_t> &at, EntryTable rows);
    /// Removes the rows at the indices @p at, which ascend, keeping the order of the rest.
    void eraseAt(const std::vector<std::size_t> &at);
    /// Removes the rows at @p at as eraseAt() does and hands them over, in
    /// order, without copying their texts.
    EntryTable extractAt(const std::vector<std::size_t> &at);
    /// Puts the rows in the order @p order gives: row i becomes the row that stood at order[i].
    void permute(const std::vector<std::uint32_t> &order);
    void clear();

    /// Characters in the blocks this table holds that none of its rows refers to.
    std::size_t wastedChars() const { return m_written - m_live; }

    /// One part of a table written side by side (build): each part writes its
    /// rows into a room of its own in one shared block.
    class Part
    {
    public:
        /// Where the next row's word and then, right after it, its pronunciation go.
        char16_t *next() const { return m_next; }
        /// Room left in this part, in characters.
        std::size_t room() const { return std::size_t(m_end - m_next); }
        /// Takes the row written at next(): @p wordSize characters of word, then @p pronSize of pronunciation.
        void add(std::size_t wordSize, std::size_t pronSize);

    private:
        friend class EntryTable;
        char16_t *m_next = nullptr;
        char16_t *m_end = nullptr;
        Rows m_refs;
    };

    /// A table whose rows are written by @p fill(part, writer) for every part
    /// side by side; part p has room for @p rooms[p] characters. The rows come
    /// in the order of the parts. Room a part does not use is never touched,
    /// so it costs no resident memory.
    static EntryTable build(const std::vector<std::size_t> &rooms,
                            const std::function<void(std::size_t part, Part &writer)> &fill);

    friend bool operator==(const EntryTable &a, const EntryTable &b);
    /// Whether the table holds the rows of @p entries, in their order.
    friend bool operator==(const EntryTable &a, const std::vector<Entry> &b);

private:
    struct Block
    {
        std::shared_ptr<char16_t[]> data;
        /// Characters written to it when it came to this table or since.
        std::size_t written = 0;
    };

    /// Writes the texts at the end of the block this table appends to, making
    /// one when it has no room.
    Ref store(QStringView word, QStringView pron);
    /// Holds the blocks of @p other too.
    void shareBlocks(const EntryTable &other);
    /// Copies the live texts into one block when most of what the blocks hold is waste.
    void compactIfWasteful();
    void copyFrom(const EntryTable &other);

    CopyOnWrite<Rows> m_refs;
    std::vector<Block> m_blocks;
    /// Room left in the block this table made last, for texts stored one at a time.
    char16_t *m_free = nullptr;
    std::size_t m_freeRoom = 0;
    /// The index of that block in m_blocks.
    std::size_t m_freeBlock = 0;
    /// Characters written to the blocks held, and those of them the rows refer to.
    std::size_t m_written = 0;
    std::size_t m_live = 0;
};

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

/// Items in order in one vector that keeps the room of the items removed
/// last where they stood (a gap), until anything but a removal closes it.
/// Removals near the last ones move only the items between them: batches
/// that walk through the items, each a little further on, move every item
/// about once in all, where closing up behind each batch would move all the
/// items after it every time.
template<typename T>
class GapVector
{
public:
    GapVector() = default;
    explicit GapVector(std::vector<T> items) : m_items(std::move(items)) {}

    std::size_t size() const { return m_items.size() - m_gapSize; }
    bool empty() const { return size() == 0; }
    const T &operator[](std::size_t i) const { return m_items[slot(i)]; }
    T &operator[](std::size_t i) { return m_items[slot(i)]; }

    /// The items side by side, the gap closed, to change as a vector.
    std::vector<T> &items()
    {
        moveGapTo(size());
        m_items.resize(size());
        m_gapSize = 0;
        return m_items;
    }
    /// The index of the first item equal to @p value, size() when there is none.
    std::size_t indexOf(const T &value) const
    {
        const auto before = m_items.begin() + std::ptrdiff_t(m_gapAt);
        if (const auto it = std::find(m_items.begin(), before, value); it != before)
            return std::size_t(it - m_items.begin());
        const auto it = std::find(before + std::ptrdiff_t(m_gapSize), m_items.end(), value);
        return std::size_t(it - m_items.begin()) - m_gapSize;
    }
    /// Every item in order, as a vector of its own.
    std::vector<T> toVector() const
    {
        std::vector<T> out(m_items.begin(), m_items.begin() + std::ptrdiff_t(m_gapAt));
        out.insert(out.end(), m_items.begin() + std::ptrdiff_t(m_gapAt + m_gapSize), m_items.end());
        return out;
    }

    /// Removes the items at the indices @p at, which ascend, keeping the order
    /// of the rest: the gap moves to the first of them, and the items between
    /// the first and the last close up to it, each stretch once, as a block.
    /// The gap is left after the last.
    void eraseAt(const std::vector<std::size_t> &at)
    {
        if (at.empty())
            return;
        moveGapTo(at.front());
        T *const items = m_items.data();
        T *to = items + m_gapAt;
        // The stretches between removals are short as a rule: a loop copies
        // them faster than a call each.
        for (std::size_t j = 0; j + 1 < at.size(); ++j) {
            for (const T *from = items + at[j] + 1 + m_gapSize, *end = items + at[j + 1] + m_gapSize; from != end;)
                *to++ = *from++;
        }
        m_gapAt = std::size_t(to - items);
        m_gapSize += at.size();
    }

private:
    std::size_t slot(std::size_t i) const { return i < m_gapAt ? i : i + m_gapSize; }

    /// Puts the gap before the item at @p at, moving the items between.
    void moveGapTo(std::size_t at)
    {
        T *const items = m_items.data();
        if (m_gapSize > 0 && at < m_gapAt)
            std::copy_backward(items + at, items + m_gapAt, items + m_gapAt + m_gapSize);
        else if (m_gapSize > 0 && at > m_gapAt)
            std::copy(items + m_gapAt + m_gapSize, items + at + m_gapSize, items + m_gapAt);
        m_gapAt = at;
    }

    std::vector<T> m_items;
    /// The gap: m_gapSize slots holding no item, before the item at m_gapAt.
    std::size_t m_gapAt = 0;
    std::size_t m_gapSize = 0;
};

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
    using Rows = GapVector<Ref>;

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
    /// Holds its rows alone, copying them when a snapshot shares them: the
    /// removals after this (eraseAt(), eraseRowsOf()) cannot run out of memory.
    void holdRowsAlone() { m_refs.write(); }
    /// Removes the rows at the indices @p at, which ascend, keeping the order of the rest.
    void eraseAt(const std::vector<std::size_t> &at);
    /// Removes the rows at @p at as eraseAt() does, where they are known to
    /// hold the texts of @p rows, in order (the rows insertMany() put there,
    /// still in place): what they hold is not read again.
    void eraseRowsOf(const std::vector<std::size_t> &at, const EntryTable &rows);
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
        std::vector<Ref> m_refs;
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

/*
 * Keeps a dictionary's rows as small references into shared blocks of UTF-16 text. New texts go
 * through store(), which fills the free room of the newest own block, while edits and removals
 * only drop references and leave the old characters behind. Two counters follow this: m_written
 * for characters in the blocks held, m_live for those the rows still refer to. Their difference
 * decides in compactIfWasteful() when the live texts are copied together. Blocks are held by
 * shared pointer, so snapshots, extracted rows and rows put back can use the same text, and each
 * block lives until its last holder lets go.
 */
#include "EntryTable.h"

#include "Parallel.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace {

/// Whether @p at ascends strictly and stays below @p size.
[[maybe_unused]] bool ascendingWithin(const std::vector<std::size_t> &at, std::size_t size)
{
    // Looks for a neighbour pair whose left index is not below its right one, so {1, 3, 3} fails
    // as {3, 1} does. With strict ascent shown, only the last index need be compared with the
    // size.
    return std::adjacent_find(at.begin(), at.end(), std::greater_equal<>()) == at.end()
        && (at.empty() || at.back() < size);
}

/// Texts stored one at a time go into blocks of at least this many characters.
constexpr std::size_t kBlockChars = std::size_t(1) << 16;
/// Waste below this is never worth a copy.
constexpr std::size_t kTolerableWaste = std::size_t(1) << 20;

std::size_t charsOf(QStringView word, QStringView pron)
{
    return std::size_t(word.size()) + std::size_t(pron.size());
}

/// Uninitialised: pages nobody writes are never touched.
std::shared_ptr<char16_t[]> newBlock(std::size_t chars)
{
    return std::shared_ptr<char16_t[]>(new char16_t[chars]);
}

} // namespace

EntryTable::EntryTable(std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries)
        append(e.word, e.pron);
}

EntryTable::EntryTable(const std::vector<Entry> &entries)
{
    // Sums the texts first so that one block of exactly that room takes them all: the appends
    // below then open no further block. With nothing but empty texts no block is made, and store()
    // copes with that.
    std::size_t chars = 0;
    for (const Entry &e : entries)
        chars += charsOf(e.word, e.pron);
    m_refs.write().items().reserve(entries.size());
    if (chars > 0) {
        m_blocks.push_back({newBlock(chars), 0});
        m_freeBlock = m_blocks.size() - 1;
        m_free = m_blocks.back().data.get();
        m_freeRoom = chars;
    }
    for (const Entry &e : entries)
        append(e.word, e.pron);
}

EntryTable::EntryTable(const EntryTable &other)
{
    copyFrom(other);
}

EntryTable &EntryTable::operator=(const EntryTable &other)
{
    if (this != &other) {
        // The copy is finished before anything here is replaced, so running out of memory leaves
        // this table as it was.
        EntryTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source's free room must go to null and zero along with its blocks: otherwise its next
// store() would write into a block that now belongs to this table.
EntryTable::EntryTable(EntryTable &&other) noexcept
    : m_refs(std::move(other.m_refs))
    , m_blocks(std::move(other.m_blocks))
    , m_free(std::exchange(other.m_free, nullptr))
    , m_freeRoom(std::exchange(other.m_freeRoom, 0))
    , m_freeBlock(std::exchange(other.m_freeBlock, 0))
    , m_written(std::exchange(other.m_written, 0))
    , m_live(std::exchange(other.m_live, 0))
{
    other.m_blocks.clear();
}

EntryTable &EntryTable::operator=(EntryTable &&other) noexcept
{
    if (this != &other) {
        m_refs = std::move(other.m_refs);
        m_blocks = std::move(other.m_blocks);
        m_free = std::exchange(other.m_free, nullptr);
        m_freeRoom = std::exchange(other.m_freeRoom, 0);
        m_freeBlock = std::exchange(other.m_freeBlock, 0);
        m_written = std::exchange(other.m_written, 0);
        m_live = std::exchange(other.m_live, 0);
        other.m_blocks.clear();
    }
    return *this;
}

// Expects a table without rows or blocks, as the copy constructor gives it. Only texts that rows
// refer to are taken over, which is why compactIfWasteful() can drop waste simply by copying. The
// new block is exactly full and m_freeRoom stays 0, so the next text stored opens another block.
void EntryTable::copyFrom(const EntryTable &other)
{
    const Rows &from = *other.m_refs;
    std::vector<Ref> refs(from.size());
    char16_t *out = nullptr;
    if (other.m_live > 0) {
        m_blocks.push_back({newBlock(other.m_live), other.m_live});
        out = m_blocks.back().data.get();
    }
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const Ref &r = from[i];
        // A pronunciation lies right behind its word, so one copy of both lengths moves the whole
        // row. When every text is empty, out stays null and nothing is copied.
        const std::size_t n = std::size_t(r.wordSize) + r.pronSize;
        if (n > 0)
            std::memcpy(out, r.text, n * sizeof(char16_t));
        refs[i] = {out, r.wordSize, r.pronSize};
        out += n;
    }
    m_refs = CopyOnWrite(Rows(std::move(refs)));
    m_written = m_live = other.m_live;
}

EntryTable EntryTable::snapshot() const
{
    // The free room is deliberately not handed over: with m_freeRoom at 0 the snapshot opens its
    // own block at its first store(), where otherwise both tables would write to the same
    // characters.
    EntryTable shared;
    shared.m_refs = m_refs;
    shared.m_blocks = m_blocks;
    shared.m_written = m_written;
    shared.m_live = m_live;
    return shared;
}

std::vector<Entry> EntryTable::entries() const
{
    std::vector<Entry> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        out.push_back(entry(i));
    return out;
}

EntryTable::Ref EntryTable::store(QStringView word, QStringView pron)
{
    const std::size_t n = charsOf(word, pron);
    Q_ASSERT(std::size_t(word.size()) <= UINT32_MAX && std::size_t(pron.size()) <= UINT32_MAX);
    // What was left of the previous block is given up here. It does not count as waste, since
    // m_written counts characters written and not room.
    if (n > m_freeRoom) {
        const std::size_t chars = std::max(n, kBlockChars);
        m_blocks.push_back({newBlock(chars), 0});
        m_freeBlock = m_blocks.size() - 1;
        m_free = m_blocks.back().data.get();
        m_freeRoom = chars;
    }
    char16_t *text = m_free;
    // An empty view may have no characters at all to copy from.
    if (!word.isEmpty())
        std::memcpy(text, word.utf16(), std::size_t(word.size()) * sizeof(char16_t));
    if (!pron.isEmpty())
        std::memcpy(text + word.size(), pron.utf16(), std::size_t(pron.size()) * sizeof(char16_t));
    // A row of two empty texts can arrive before any block exists, when m_blocks has no element to
    // index.
    if (n > 0)
        m_blocks[m_freeBlock].written += n;
    m_free += n;
    m_freeRoom -= n;
    m_written += n;
    m_live += n;
    return {text, std::uint32_t(word.size()), std::uint32_t(pron.size())};
}

void EntryTable::shareBlocks(const EntryTable &other)
{
    for (const Block &b : other.m_blocks) {
        // A block already held must not be counted again, or m_written would grow without new
        // text. For rows extracted and then put back into the same table, the blocks are usually
        // still here, so only m_live rises again.
        const bool held = std::any_of(m_blocks.begin(), m_blocks.end(),
                                      [&](const Block &mine) { return mine.data == b.data; });
        if (!held) {
            m_blocks.push_back(b);
            m_written += b.written;
        }
    }
}

void EntryTable::append(QStringView word, QStringView pron)
{
    const Ref r = store(word, pron);
    m_refs.write().items().push_back(r);
}

void EntryTable::insert(std::size_t at, QStringView word, QStringView pron)
{
    Q_ASSERT(at <= size());
    const Ref r = store(word, pron);
    std::vector<Ref> &refs = m_refs.write().items();
    refs.insert(refs.begin() + std::ptrdiff_t(at), r);
}

void EntryTable::insertMany(const std::vector<std::size_t> &at, EntryTable rows)
{
    Q_ASSERT(at.size() == rows.size());
    shareBlocks(rows);
    m_live += rows.m_live;
    std::vector<Ref> &refs = m_refs.write().items();
    const Rows &added = *rows.m_refs;
    const std::size_t n = refs.size();
    const std::size_t total = n + added.size();
    refs.resize(total);
    // Merge from the back, so that every row moves once.
    std::size_t old = n;
    // For rows A B C and X Y to stand at 1 and 3: C moves to 4, Y goes to 3, B moves to 2, X goes
    // to 1, and A is already in place. Going backwards, no row is overwritten before it has been
    // moved.
    std::size_t dest = total;
    for (std::size_t i = added.size(); i-- > 0;) {
        Q_ASSERT(at[i] < dest);
        while (dest > at[i] + 1)
            refs[--dest] = refs[--old];
        refs[--dest] = added[i];
    }
}

void EntryTable::set(std::size_t i, QStringView word, QStringView pron)
{
    Q_ASSERT(i < size());
    // The new texts may be views of the old ones: stored before the old go.
    const Ref r = store(word, pron);
    Ref &row = m_refs.write()[i];
    m_live -= std::size_t(row.wordSize) + row.pronSize;
    row = r;
    // Has to come last: a compaction replaces the rows and blocks, after which the reference row
    // no longer points into this table.
    compactIfWasteful();
}

void EntryTable::erase(std::size_t i)
{
    Q_ASSERT(i < size());
    std::vector<Ref> &refs = m_refs.write().items();
    m_live -= std::size_t(refs[i].wordSize) + refs[i].pronSize;
    refs.erase(refs.begin() + std::ptrdiff_t(i));
    compactIfWasteful();
}

void EntryTable::eraseAt(const std::vector<std::size_t> &at)
{
    Q_ASSERT(ascendingWithin(at, size()));
    Rows &refs = m_refs.write();
    // The lengths are read before the removal, while the indices in at still name the rows to go.
    for (const std::size_t i : at)
        m_live -= std::size_t(refs[i].wordSize) + refs[i].pronSize;
    refs.eraseAt(at);
    compactIfWasteful();
}

void EntryTable::eraseRowsOf(const std::vector<std::size_t> &at, const EntryTable &rows)
{
    Q_ASSERT(ascendingWithin(at, size()) && at.size() == rows.size());
#ifndef QT_NO_DEBUG
    for (std::size_t j = 0; j < at.size(); ++j)
        Q_ASSERT(word(at[j]) == rows.word(j) && pron(at[j]) == rows.pron(j));
#endif
    Rows &refs = m_refs.write();
    // The total of the given rows stands in for a walk over the removed references, so it must
    // match them exactly, or the waste computed from m_live would be wrong from then on.
    m_live -= rows.m_live;
    refs.eraseAt(at);
    compactIfWasteful();
}

EntryTable EntryTable::extractAt(const std::vector<std::size_t> &at)
{
    Q_ASSERT(ascendingWithin(at, size()));
    EntryTable taken;
    // Takes hold of every block, not just those the taken rows use. Both tables then count all of
    // its written characters, so a few rows taken from a big table carry much waste by their own
    // count.
    taken.shareBlocks(*this);
    Rows &refs = m_refs.write();
    std::vector<Ref> takenRefs(at.size());
    for (std::size_t j = 0; j < at.size(); ++j) {
        const Ref r = refs[at[j]];
        taken.m_live += std::size_t(r.wordSize) + r.pronSize;
        takenRefs[j] = r;
    }
    taken.m_refs = CopyOnWrite(Rows(std::move(takenRefs)));
    // The table changes only now, all that may run out of memory done.
    m_live -= taken.m_live;
    refs.eraseAt(at);
    // No copy here: the rows taken may well come back. The waste is dropped
    // by a later edit or when the rows taken are gone.
    return taken;
}

// With order {2, 0, 1}, rows A B C become C A B. The order must name each index once: a repeated
// one would lose a row and leave m_live counting texts no row refers to.
void EntryTable::permute(const std::vector<std::uint32_t> &order)
{
    Q_ASSERT(order.size() == size());
    // Into new rows: those of a snapshot sharing them stay as they are.
    const Rows &refs = *m_refs;
    const std::size_t n = refs.size();
    std::vector<Ref> moved(n);
    const std::size_t parts = Parallel::parts(n, 100000);
    Parallel::run(parts, [&](std::size_t part) {
        // The bounds of neighbouring parts meet without overlap, so no slot is written by two
        // threads: 10 rows in 3 parts give 0–3, 3–6 and 6–10, the upper bound excluded.
        for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i)
            moved[i] = refs[order[i]];
    });
    m_refs = CopyOnWrite(Rows(std::move(moved)));
}

void EntryTable::clear()
{
    *this = EntryTable();
}

void EntryTable::compactIfWasteful()
{
    const std::size_t waste = wastedChars();
    // Copies only when the waste is at least 1,048,576 characters and no less than the live text.
    // With 1,500,000 wasted, 3,000,000 live characters stay put, while 1,400,000 are copied; a
    // copy thus never moves more characters than it drops.
    if (waste < kTolerableWaste || waste < m_live)
        return;
    try {
        EntryTable compact(*this);
        *this = std::move(compact);
    } catch (const std::bad_alloc &) {
        // No room for the copy: the waste stays until a later edit, and
        // the edit that made it stands.
    }
}

// Call it after the characters are written at next(): it records where they lie and moves next()
// past them, checking the room in debug builds only.
void EntryTable::Part::add(std::size_t wordSize, std::size_t pronSize)
{
    Q_ASSERT(wordSize + pronSize <= room());
    m_refs.push_back({m_next, std::uint32_t(wordSize), std::uint32_t(pronSize)});
    m_next += wordSize + pronSize;
}

EntryTable EntryTable::build(const std::vector<std::size_t> &rooms,
                             const std::function<void(std::size_t part, Part &writer)> &fill)
{
    EntryTable table;
    std::size_t total = 0;
    for (const std::size_t room : rooms)
        total += room;
    char16_t *at = nullptr;
    if (total > 0) {
        table.m_blocks.push_back({newBlock(total), 0});
        at = table.m_blocks.back().data.get();
    }
    std::vector<Part> parts(rooms.size());
    // Cuts the block into adjoining stretches, one for each part, so the parts can write at the
    // same time without locking.
    for (std::size_t p = 0; p < parts.size(); ++p) {
        parts[p].m_next = at;
        parts[p].m_end = at + rooms[p];
        at += rooms[p];
        // A row for every 16 characters of room: more than a dictionary's
        // lines make, so the rows are seldom moved; what is not used is
        // never touched.
        parts[p].m_refs.reserve(rooms[p] / 16);
    }
    // The fill function runs for several parts at once, so it may change only its own writer and
    // whatever else it keeps apart by part. The steps below rely on all parts being done.
    Parallel::run(parts.size(), [&](std::size_t p) { fill(p, parts[p]); });

    if (parts.size() == 1) {
        table.m_refs = CopyOnWrite(Rows(std::move(parts.front().m_refs)));
    } else {
        // Running totals tell each part where its rows begin: parts of 2, 0 and 3 rows give 0, 2,
        // 2, 5, the last being the size of the whole. The copies then land in separate ranges and
        // can run side by side.
        std::vector<std::size_t> firstRow(parts.size() + 1, 0);
        for (std::size_t p = 0; p < parts.size(); ++p)
            firstRow[p + 1] = firstRow[p] + parts[p].m_refs.size();
        std::vector<Ref> &refs = table.m_refs.write().items();
        refs.resize(firstRow.back());
        Parallel::run(parts.size(), [&](std::size_t p) {
            std::copy(parts[p].m_refs.begin(), parts[p].m_refs.end(), refs.begin() + std::ptrdiff_t(firstRow[p]));
            std::vector<Ref>().swap(parts[p].m_refs);
        });
    }
    // Counts what the rows refer to instead of the room asked for, so unused room at the end of a
    // part is not taken for waste.
    std::size_t written = 0;
    for (std::size_t i = 0; i < table.size(); ++i)
        written += std::size_t((*table.m_refs)[i].wordSize) + (*table.m_refs)[i].pronSize;
    table.m_written = table.m_live = written;
    if (!table.m_blocks.empty())
        table.m_blocks.back().written = written;
    return table;
}

// Compares the texts and not where they lie, so a table equals its compacted copy.
bool operator==(const EntryTable &a, const EntryTable &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.word(i) != b.word(i) || a.pron(i) != b.pron(i))
            return false;
    }
    return true;
}

bool operator==(const EntryTable &a, const std::vector<Entry> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.word(i) != b[i].word || a.pron(i) != b[i].pron)
            return false;
    }
    return true;
}

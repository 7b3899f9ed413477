#include "EntryTable.h"

#include "Parallel.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace {

/// Texts stored one at a time go into blocks of at least this many characters.
constexpr std::size_t kBlockChars = std::size_t(1) << 16;
/// Waste below this is never worth a copy.
constexpr std::size_t kTolerableWaste = std::size_t(1) << 20;

std::size_t charsOf(QStringView word, QStringView pron)
{
    return std::size_t(word.size()) + std::size_t(pron.size());
}

} // namespace

EntryTable::EntryTable(std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries)
        append(e.word, e.pron);
}

EntryTable::EntryTable(const std::vector<Entry> &entries)
{
    std::size_t chars = 0;
    for (const Entry &e : entries)
        chars += charsOf(e.word, e.pron);
    m_refs.reserve(entries.size());
    if (chars > 0) {
        m_blocks.emplace_back(new char16_t[chars]);
        m_free = m_blocks.back().get();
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
        EntryTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void EntryTable::copyFrom(const EntryTable &other)
{
    m_refs.resize(other.m_refs.size());
    if (other.m_live > 0)
        m_blocks.emplace_back(new char16_t[other.m_live]);
    char16_t *out = m_blocks.empty() ? nullptr : m_blocks.back().get();
    for (std::size_t i = 0; i < m_refs.size(); ++i) {
        const Ref &r = other.m_refs[i];
        const std::size_t n = std::size_t(r.wordSize) + r.pronSize;
        if (n > 0)
            std::memcpy(out, r.text, n * sizeof(char16_t));
        m_refs[i] = {out, r.wordSize, r.pronSize};
        out += n;
    }
    m_written = m_live = other.m_live;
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
    if (n > m_freeRoom) {
        const std::size_t chars = std::max(n, kBlockChars);
        m_blocks.emplace_back(new char16_t[chars]);
        m_free = m_blocks.back().get();
        m_freeRoom = chars;
    }
    char16_t *text = m_free;
    if (n > 0) {
        std::memcpy(text, word.utf16(), std::size_t(word.size()) * sizeof(char16_t));
        std::memcpy(text + word.size(), pron.utf16(), std::size_t(pron.size()) * sizeof(char16_t));
    }
    m_free += n;
    m_freeRoom -= n;
    m_written += n;
    m_live += n;
    return {text, std::uint32_t(word.size()), std::uint32_t(pron.size())};
}

void EntryTable::append(QStringView word, QStringView pron)
{
    m_refs.push_back(store(word, pron));
}

void EntryTable::insert(std::size_t at, QStringView word, QStringView pron)
{
    Q_ASSERT(at <= size());
    const Ref r = store(word, pron);
    m_refs.insert(m_refs.begin() + std::ptrdiff_t(at), r);
}

void EntryTable::set(std::size_t i, QStringView word, QStringView pron)
{
    Q_ASSERT(i < size());
    // The new texts may be views of the old ones: stored before the old go.
    const Ref r = store(word, pron);
    m_live -= std::size_t(m_refs[i].wordSize) + m_refs[i].pronSize;
    m_refs[i] = r;
    compactIfWasteful();
}

void EntryTable::erase(std::size_t i)
{
    Q_ASSERT(i < size());
    m_live -= std::size_t(m_refs[i].wordSize) + m_refs[i].pronSize;
    m_refs.erase(m_refs.begin() + std::ptrdiff_t(i));
    compactIfWasteful();
}

void EntryTable::eraseMarked(const std::vector<bool> &gone)
{
    Q_ASSERT(gone.size() == size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_refs.size(); ++i) {
        if (gone[i])
            m_live -= std::size_t(m_refs[i].wordSize) + m_refs[i].pronSize;
        else
            m_refs[kept++] = m_refs[i];
    }
    m_refs.resize(kept);
    compactIfWasteful();
}

void EntryTable::permute(const std::vector<std::uint32_t> &order)
{
    Q_ASSERT(order.size() == size());
    std::vector<Ref> moved(m_refs.size());
    const std::size_t n = m_refs.size();
    const std::size_t parts = Parallel::parts(n, 100000);
    Parallel::run(parts, [&](std::size_t part) {
        for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i)
            moved[i] = m_refs[order[i]];
    });
    m_refs.swap(moved);
}

void EntryTable::clear()
{
    *this = EntryTable();
}

void EntryTable::compactIfWasteful()
{
    const std::size_t waste = wastedChars();
    if (waste < kTolerableWaste || waste < m_live)
        return;
    EntryTable compact(*this);
    *this = std::move(compact);
}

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
    // Uninitialised: the pages a part does not write are never touched.
    char16_t *block = total > 0 ? new char16_t[total] : nullptr;
    if (block)
        table.m_blocks.emplace_back(block);
    std::vector<Part> parts(rooms.size());
    char16_t *at = block;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        parts[p].m_next = at;
        parts[p].m_end = at + rooms[p];
        at += rooms[p];
    }
    Parallel::run(parts.size(), [&](std::size_t p) { fill(p, parts[p]); });

    if (parts.size() == 1) {
        table.m_refs = std::move(parts.front().m_refs);
    } else {
        std::vector<std::size_t> firstRow(parts.size() + 1, 0);
        for (std::size_t p = 0; p < parts.size(); ++p)
            firstRow[p + 1] = firstRow[p] + parts[p].m_refs.size();
        table.m_refs.resize(firstRow.back());
        Parallel::run(parts.size(), [&](std::size_t p) {
            std::copy(parts[p].m_refs.begin(), parts[p].m_refs.end(), table.m_refs.begin() + std::ptrdiff_t(firstRow[p]));
            std::vector<Ref>().swap(parts[p].m_refs);
        });
    }
    std::size_t written = 0;
    for (const Ref &r : table.m_refs)
        written += std::size_t(r.wordSize) + r.pronSize;
    table.m_written = table.m_live = written;
    return table;
}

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

#include "ImportPlan.h"

#include "Parallel.h"
#include "WordHash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr std::uint32_t kNoRow = ~std::uint32_t(0);
/// How many words ahead the slots are asked for.
constexpr std::size_t kAhead = 16;

/// Whether two texts hold the same characters.
bool same(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), std::size_t(a.size()) * sizeof(QChar)) == 0;
}

/// Words of a table by their hash, open addressed: a slot holds a row of the
/// table and bits of its word's hash, so that most other words are told apart
/// without reading their texts.
class WordSlots
{
public:
    struct Slot
    {
        std::uint32_t row = kNoRow;
        std::uint32_t tag = 0;
    };

    /// Room for @p words words of @p table.
    WordSlots(const EntryTable &table, std::size_t words)
        : m_table(table), m_slots(std::bit_ceil(std::max<std::size_t>(2 * words, 16))), m_mask(m_slots.size() - 1)
    {
    }

    /// The slot that holds @p word, of hash @p h, or the empty one where it would go.
    Slot &find(QStringView word, std::uint64_t h) { return m_slots[at(word, h)]; }
    /// The row of @p word, kNoRow when it has none.
    std::uint32_t rowOf(QStringView word, std::uint64_t h) const { return m_slots[at(word, h)].row; }
    /// Asks for the slot where a word of hash @p h is looked for first, to be read soon.
    void prefetch(std::uint64_t h) const { __builtin_prefetch(&m_slots[std::size_t(h) & m_mask]); }
    static void put(Slot &slot, std::uint32_t row, std::uint64_t h) { slot = {row, std::uint32_t(h >> 32)}; }

private:
    std::size_t at(QStringView word, std::uint64_t h) const
    {
        const auto tag = std::uint32_t(h >> 32);
        for (std::size_t i = std::size_t(h) & m_mask;; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[i];
            if (slot.row == kNoRow || (slot.tag == tag && same(m_table.word(slot.row), word)))
                return i;
        }
    }

    const EntryTable &m_table;
    std::vector<Slot> m_slots;
    std::size_t m_mask;
};

} // namespace

ImportPlan::ImportPlan(const EntryTable &current, Exchange::Imported imported)
    : m_theirs(std::move(imported.entries))
    , m_lines(std::move(imported.lines))
    , m_current(std::make_shared<const EntryTable>(current.snapshot()))
    , m_notes(std::move(imported.notes))
{
    // The list's rows by word: the slot of a word holds its first row, and
    // next the row after each one of the same word. The hashes are taken
    // side by side; the slots are filled from the last row up, so that each
    // row comes before the rows of its word put in already.
    const std::size_t listed = current.size();
    // Left unfilled, as each is written whole before it is read: the threads
    // that write the hashes are the first to touch their memory.
    const auto hashes = std::make_unique_for_overwrite<std::uint64_t[]>(listed);
    const std::size_t listedParts = Parallel::parts(listed, 4096);
    Parallel::run(listedParts, [&](std::size_t part) {
        for (std::size_t i = listed * part / listedParts; i < listed * (part + 1) / listedParts; ++i)
            hashes[i] = hashWord(current.word(i));
    });
    WordSlots words(current, listed);
    const auto next = std::make_unique_for_overwrite<std::uint32_t[]>(listed);
    for (std::size_t i = listed; i-- > 0;) {
        if (i >= kAhead)
            words.prefetch(hashes[i - kAhead]);
        WordSlots::Slot &slot = words.find(current.word(i), hashes[i]);
        next[i] = slot.row;
        WordSlots::put(slot, std::uint32_t(i), hashes[i]);
    }

    // The row of the list each entry meets, side by side: the first of its
    // word with the same pronunciation, else the word's first.
    const std::size_t n = m_theirs.size();
    m_rows.resize(n);
    const std::size_t parts = Parallel::parts(n, 4096);
    Parallel::run(parts, [&](std::size_t part) {
        const std::size_t from = n * part / parts, to = n * (part + 1) / parts;
        // The hashes of the next entries, whose slots are asked for early:
        // the slots are spread over more memory than stays in the cache.
        std::array<std::uint64_t, kAhead> ahead;
        for (std::size_t e = from; e < std::min(to, from + kAhead); ++e) {
            ahead[e % kAhead] = hashWord(m_theirs.word(e));
            words.prefetch(ahead[e % kAhead]);
        }
        for (std::size_t e = from; e < to; ++e) {
            const std::uint64_t h = ahead[e % kAhead];
            if (e + kAhead < to) {
                ahead[e % kAhead] = hashWord(m_theirs.word(e + kAhead));
                words.prefetch(ahead[e % kAhead]);
            }
            const QStringView word = m_theirs.word(e);
            const std::uint32_t first = words.rowOf(word, h);
            if (first == kNoRow)
                continue;
            const QStringView pron = m_theirs.pron(e);
            std::uint32_t i = first;
            while (i != kNoRow && !same(current.pron(i), pron))
                i = next[i];
            Row &row = m_rows[e];
            row.kind = i == kNoRow ? Kind::Conflict : Kind::Identical;
            row.oursPos = int(i == kNoRow ? first : i) + 1;
        }
    });

    // Then in order, the entries that meet none: each meets the entry read
    // before it with its word, if any. Only a word's first entry is new, so
    // a word's slot holds that one.
    std::optional<WordSlots> read;
    for (std::size_t e = 0; e < n; ++e) {
        Row &row = m_rows[e];
        if (row.oursPos > 0)
            continue;
        if (!read)
            read.emplace(m_theirs, n);
        const QStringView word = m_theirs.word(e);
        const std::uint64_t h = hashWord(word);
        WordSlots::Slot &slot = read->find(word, h);
        if (slot.row == kNoRow) {
            WordSlots::put(slot, std::uint32_t(e), h);
            continue;
        }
        row.oursItem = int(slot.row);
        row.kind = same(m_theirs.pron(slot.row), m_theirs.pron(e)) ? Kind::Identical : Kind::Conflict;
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

#include "DuplicateCheck.h"

#include "DuplicateCheckHost.h"
#include "EntryList.h"
#include "Parallel.h"
#include "WordHash.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <new>
#include <bit>
#include <vector>

// How the pass works.
//
// The check behaves as the plain row-by-row loops it replaces: for each row in
// turn (the outer row, position ScanOuter) it walks the rows (ScanInner) and
// removes those with the same word and pronunciation, stepping ScanInner back
// by 2 after a removal, and it pauses at the first row with the same word and
// another pronunciation, stepping ScanInner back by 5. Those loops compare
// every pair of rows and shift the rows behind every single removal; this pass
// reaches the same removals, the same pause and the same values in near-linear
// time:
//
// - Rows are named by their index when they were grouped ("ids"); removals
//   are only marked and are applied to the list in one batch when the click
//   ends, stops or pauses, so ids stay valid and a position is the id plus one
//   minus the marked ids before it.
// - Rows are grouped by the hash of their word (in word order, by runs of
//   equal words), and within a group told apart exactly by word and
//   pronunciation ("pair classes"). The walk of the outer
//   row only ever acts on rows of its word, so it visits the ids of its group
//   in order instead of every row, and compares classes instead of texts.
// - The grouping is kept across a pause while the list changes by nothing but
//   the check's own batches, so that going on from a pause costs what the walk
//   does, not a grouping of every row. The ids then stay those of the rows as
//   they were grouped, and a count of the ids still in the list gives the
//   index of an id there and the id at an index. Any other change of the rows
//   shows in the list's version, and the next click groups them afresh.
// - The step back after a removal makes the walk look once more at the row
//   before the removed one. That row was looked at already, with no effect,
//   except when the removed row was the first one of the walk: then the row
//   before it is new to the walk, and if it too repeats the outer row it is
//   removed and the one before it looked at, and so on ("backward run"). Only
//   the first walk of a continued click starts past position 0, so only there
//   can this happen.
//
// Two rows whose pronunciations were both shown at a pause of this pass are not
// a conflict to pause at again: the walk goes past them as past another word.
//
// Two faults of those loops are mended here, and by the plain transcription the
// tests compare against:
// - ScanInner is never stepped back below 0 (after a removal or at a conflict),
//   so no row outside 1..Count is ever addressed.
// - A removal before the outer row moves ScanOuter back with it, so the outer
//   row is never taken for another row and removed as its own repeat (possible
//   when rows were edited or added during a pause).

namespace {

/// Rows between two looks at the clock: often enough to stay far inside the
/// event interval, rare enough that reading the clock costs nothing.
constexpr unsigned kClockStride = 64;
constexpr std::size_t kBuildStride = 4096;
/// Rows hashed between two looks at the clock: a few milliseconds on one core.
constexpr std::size_t kHashStretch = 1 << 16;
/// How many rows ahead the check asks for the texts it is about to look at:
/// the rows' texts lie all over memory, and asked for early, they arrive side
/// by side, which keeps the check at a million rows within its time.
constexpr std::size_t kFetchAhead = 16;
/// Different rows in a group told apart by plain comparison before maps are used.
constexpr std::size_t kFew = 8;

} // namespace

/// What a pass works out about the rows before walking them, kept across a
/// pause.
struct DuplicateCheck::Grouping
{
    /// Whether the grouping is whole, and the list's version when it last
    /// matched the rows.
    bool made = false;
    std::uint64_t version = 0;

    /// Whether each id is still to be walked: not found to be a repeat.
    std::vector<char> alive;
    /// The group of each id: rows whose words hash alike; -1 for a hash that
    /// occurs once, which is a word that occurs once.
    std::vector<int> groupOf;
    /// The ids of group g, ascending: members[groupStart[g] .. groupStart[g + 1]).
    std::vector<int> groupStart;
    std::vector<int> members;
    std::vector<int> groupAlive;
    /// For the rows of a group: equal for the same word and pronunciation.
    std::vector<int> pairClass;
    /// The word of each pair class: equal for the same word.
    std::vector<int> wordOfClass;
    /// For each pair class: whether it was shown at a pause, -1 until looked
    /// up in the click.
    std::vector<signed char> classShown;
    int words = 0;

    /// The ids still in the list, 1 each, as a Fenwick tree (1-based; entry i
    /// sums the ids i - lowbit(i) .. i - 1): an id's index in the list and the
    /// id at an index, each in a few steps.
    std::vector<int> inList;

    /// The index in the list of @p id: the ids before it still in the list.
    int indexOf(int id) const
    {
        int index = 0;
        for (std::size_t i = std::size_t(id); i > 0; i &= i - 1)
            index += inList[i];
        return index;
    }
    /// The id at @p index in the list; past the end, the number of ids.
    int idAt(int index) const
    {
        const std::size_t n = inList.size() - 1;
        std::size_t id = 0;
        for (std::size_t step = std::bit_floor(n); step > 0; step >>= 1) {
            if (id + step <= n && inList[id + step] <= index) {
                id += step;
                index -= inList[id];
            }
        }
        return int(id);
    }
    /// @p id has left the list.
    void leave(int id)
    {
        for (std::size_t i = std::size_t(id) + 1; i < inList.size(); i += i & (~i + 1))
            --inList[i];
    }
};

/// One run of the scan, from a click until it ends, pauses or is stopped.
class DuplicateCheck::Pass final
{
public:
    explicit Pass(DuplicateCheck &check)
        : m_check(check)
        , m_rows(check.m_list.rows())
        , m_number(++check.m_passesStarted)
    {
    }

    void run();

    /// Applies the marked removals to the list. Ids are invalid afterwards, so
    /// the pass must end right after it.
    void applyRemovals();

    bool m_stopped = false;
    bool m_abandoned = false;

private:
    Q_DISABLE_COPY_MOVE(Pass)

    enum class Walk { Done, Paused, Ended };

    /// Takes the kept grouping while it matches the rows, or groups them
    /// afresh; false when the pass ended during it.
    bool takeGrouping();
    /// Groups rows by word; false when the pass ended during it.
    bool buildGroups();
    /// The first step of it, giving each row its group in groupOf and
    /// counting the groups: by the hash of the words, or, for rows in word
    /// order, by runs of equal words.
    bool groupByHash(int &groups);
    bool groupByRuns(int &groups);
    /// Calls @p read(r) for every row r from @p first on, on the cores side
    /// by side, handling events between stretches of rows; false when the
    /// pass ended during it.
    template<typename Read>
    bool readWords(std::size_t first, Read read);
    /// At row @p r of a loop over the rows: whether the pass ended in the
    /// events handled now and then.
    bool endedAt(std::size_t r)
    {
        return r % kBuildStride == kBuildStride - 1 && intervalPassed() && !handleEvents(m_check.m_removedCount);
    }
    /// Gives the rows of every group their pair and word classes.
    bool classify(int groups);
    Walk walk(int outer, int start);
    Walk walkBackward(int outer, int group, int id);
    /// Whether the pronunciations of rows @p outer and @p id, of one word,
    /// were both shown at a pause already.
    bool shownBefore(int outer, int id) { return classShown(outer) && classShown(id); }
    /// Whether the word and pronunciation of row @p id were shown, looked up
    /// once for all the rows of its pair class.
    bool classShown(int id)
    {
        signed char &shown = m_g->classShown[std::size_t(m_g->pairClass[std::size_t(id)])];
        if (shown < 0)
            shown = m_check.wasShown(m_g->indexOf(id) + 1);
        return shown;
    }
    void remove(int id, int outer, int group);
    void pause(int outer, int id);
    /// Counts the words left with more than one pronunciation; false when the
    /// pass ended during it.
    bool countLeftWords();
    void complete();

    /// At a row of the walk (outer or inner): whether events are due. Reads the
    /// clock only every few rows.
    bool eventsDue(bool outerRow);
    /// Whether the event interval has passed since events were last handled.
    bool intervalPassed() const;
    /// Before the batch of removals, which cannot be split: handles events
    /// unless they were handled just now, so that the batch starts a stretch
    /// of its own. False when the pass ended inside.
    bool freshBeforeBatch();
    /// Handles events with the current progress text; false when the pass has
    /// ended inside (stopped, abandoned), with everything already done.
    bool handleEvents(int removedShown);
    void showStatus(int outer, int removed);

    /// A row's texts, as the table holds them while it is grouped.
    struct RowView
    {
        QStringView word;
        QStringView pron;
    };
    RowView rowAt(int id) const { return {m_rows.word(std::size_t(id)), m_rows.pron(std::size_t(id))}; }

    DuplicateCheck &m_check;
    const EntryTable &m_rows;
    const std::uint64_t m_number;

    /// The check's grouping, which this pass walks.
    Grouping *m_g = nullptr;
    int m_leftWords = 0;
    /// The ids of the rows found to be removed, not yet applied.
    std::vector<int> m_removed;
    int m_count = 0;

    QElapsedTimer m_sinceEvents;
    unsigned m_ticks = 0;
    /// The progress text a row-by-row check would show now, and what was shown.
    int m_statusOuter = -1;
    int m_statusRemoved = -1;
    int m_shownOuter = -1;
    int m_shownRemoved = -1;
};

DuplicateCheck::DuplicateCheck(EntryList &list, DuplicateCheckHost &host)
    : m_list(list)
    , m_host(host)
{
}

DuplicateCheck::~DuplicateCheck() = default;

void DuplicateCheck::Command5Click()
{
    if (m_scanRunning) {
        stop();
        return;
    }
    m_scanRunning = 1;
    setState(DuplicateCheckState::Running);

    Pass pass(*this);
    Pass *const enclosing = m_pass;
    m_pass = &pass;
    try {
        pass.run();
    } catch (const std::bad_alloc &) {
        // Out of memory: the rows stay as the removals applied so far left
        // them, and the check ends for the caller to tell. Rows it marked
        // are still in the list, so the next click groups them afresh.
        m_pass = enclosing;
        m_grouping.reset();
        m_scanRunning = 0;
        setState(DuplicateCheckState::Idle);
        throw;
    }
    m_pass = enclosing;
}

void DuplicateCheck::stop()
{
    // Arrives nested in the running pass's HandleEvents(). The removals are
    // applied here, so the list is whole before anything else runs; the pass
    // then finds itself stopped and reports.
    m_pass->applyRemovals();
    m_scanRunning = 0;
    m_scanInner = m_list.Count();
    m_scanOuter = m_scanInner;
    setState(DuplicateCheckState::Finished);
    m_pass->m_stopped = true;
}

bool DuplicateCheck::wasShown(int pos) const
{
    return m_shown.contains({m_list.Word(pos), m_list.Pron(pos)});
}

void DuplicateCheck::noteShown(int pos)
{
    m_shown.insert({m_list.Word(pos), m_list.Pron(pos)});
}

void DuplicateCheck::setState(DuplicateCheckState state)
{
    m_state = state;
    m_host.checkStateChanged(state);
}

void DuplicateCheck::abandon()
{
    if (!m_scanRunning || !m_pass)
        return;
    m_pass->applyRemovals();
    m_scanRunning = 0;
    m_pass->m_abandoned = true;
}

void DuplicateCheck::Pass::run()
{
    int &outer = m_check.m_scanOuter;
    int &inner = m_check.m_scanInner;
    if (inner > 2)
        inner -= 2;
    if (outer > 2)
        outer -= 2;
    m_count = int(m_rows.size());
    m_sinceEvents.start();

    // Made even when no row is left to walk: the end counts the words left.
    if (!takeGrouping())
        return;

    // Nothing is marked yet, so the ids still in the list are the rows.
    int id = m_g->idAt(outer);
    // Only the first walk of a click starts past the first row.
    int start = inner > 0 ? m_g->idAt(inner) : 0;
    while (outer < m_count) {
        ++outer;
        while (!m_g->alive[std::size_t(id)])
            ++id;
        m_statusOuter = outer;
        m_statusRemoved = m_check.m_removedCount;
        if (eventsDue(true) && !handleEvents(m_statusRemoved))
            return;
        switch (walk(id, start)) {
        case Walk::Done:
            break;
        case Walk::Paused:
        case Walk::Ended:
            return;
        }
        inner = 0;
        start = 0;
        ++id;
    }
    if (countLeftWords())
        complete();
}

bool DuplicateCheck::Pass::takeGrouping()
{
    if (Grouping *kept = m_check.m_grouping.get(); kept && kept->made && kept->version == m_check.m_list.version()) {
        m_g = kept;
        // Pairs shown at the pause that ended the last click are shown now.
        std::fill(m_g->classShown.begin(), m_g->classShown.end(), -1);
        return true;
    }
    m_check.m_grouping.reset();
    m_check.m_grouping = std::make_unique<Grouping>();
    m_g = m_check.m_grouping.get();
    if (!buildGroups())
        return false;
    m_g->made = true;
    m_g->version = m_check.m_list.version();
    return true;
}

template<typename Read>
bool DuplicateCheck::Pass::readWords(std::size_t first, Read read)
{
    // Reading every word is most of the work; the cores share it, a stretch
    // of rows at a time with events between the stretches.
    const std::size_t n = m_rows.size();
    for (std::size_t from = first; from < n; from += kHashStretch) {
        if (intervalPassed() && !handleEvents(m_check.m_removedCount))
            return false;
        const std::size_t count = std::min(kHashStretch, n - from);
        const std::size_t parts = Parallel::parts(count, kBuildStride);
        Parallel::run(parts, [&](std::size_t part) {
            const std::size_t end = from + count * (part + 1) / parts;
            for (std::size_t r = from + count * part / parts; r < end; ++r) {
                // After a sort the words lie all over memory: asked for a
                // few rows early, they arrive side by side.
                if (r + kFetchAhead < end)
                    __builtin_prefetch(m_rows.word(r + kFetchAhead).data());
                read(r);
            }
        });
    }
    return true;
}

bool DuplicateCheck::Pass::groupByRuns(int &groups)
{
    // The order ties no two different texts, so equal words stand side by
    // side, in either direction: a group is a run of them.
    const std::size_t n = m_rows.size();
    std::vector<char> sameAsBefore(n);
    if (!readWords(1, [&](std::size_t r) { sameAsBefore[r] = m_rows.word(r) == m_rows.word(r - 1); }))
        return false;
    m_g->groupOf.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
        if (endedAt(r))
            return false;
        m_g->groupOf[r] = -1;
        if (sameAsBefore[r]) {
            int &first = m_g->groupOf[r - 1];
            if (first < 0)
                first = groups++;
            m_g->groupOf[r] = first;
        }
    }
    return true;
}

bool DuplicateCheck::Pass::groupByHash(int &groups)
{
    // Rows are grouped by the hash of their word alone, without reading a
    // text a second time; classify() then tells the words of a group apart
    // exactly. The hashes are zeroed with their allocation, a few
    // milliseconds at a million rows.
    const std::size_t n = m_rows.size();
    const auto hash = m_check.m_wordHash;
    std::vector<std::uint64_t> hashes(n);
    if (!readWords(0, [&](std::size_t r) { hashes[r] = hash ? hash(m_rows.word(r)) : hashWord(m_rows.word(r)); }))
        return false;

    // Open addressing over at least twice as many slots as rows.
    struct Slot
    {
        std::uint32_t tag;
        int id;
    };
    const std::size_t slotCount = std::bit_ceil(std::max<std::size_t>(2 * n, 16));
    const std::size_t mask = slotCount - 1;
    // Filled here rather than by the vector, which would do it in one go.
    std::vector<Slot> table;
    table.reserve(slotCount);
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (endedAt(i))
            return false;
        table.push_back({0, -1});
    }
    m_g->groupOf.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
        if (endedAt(r))
            return false;
        m_g->groupOf[r] = -1;
        const std::uint64_t h = hashes[r];
        const auto tag = std::uint32_t(h >> 32);
        for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
            Slot &slot = table[i];
            if (slot.id < 0) {
                slot = {tag, int(r)};
                break;
            }
            if (slot.tag == tag && hashes[std::size_t(slot.id)] == h) {
                int &first = m_g->groupOf[std::size_t(slot.id)];
                if (first < 0)
                    first = groups++;
                m_g->groupOf[r] = first;
                break;
            }
        }
    }
    return true;
}

bool DuplicateCheck::Pass::buildGroups()
{
    // Every loop over the rows looks at the clock now and then, so that no
    // stretch without events grows with the number of rows.
    const std::size_t n = m_rows.size();
    int groups = 0;
    const bool inWordOrder = m_check.m_list.inSortOrder() && m_check.m_list.SortKey() == SortColumn::Word;
    if (!(inWordOrder ? groupByRuns(groups) : groupByHash(groups)))
        return false;

    m_g->groupStart.assign(std::size_t(groups) + 1, 0);
    for (std::size_t r = 0; r < n; ++r) {
        if (endedAt(r))
            return false;
        if (const int g = m_g->groupOf[r]; g >= 0)
            ++m_g->groupStart[std::size_t(g) + 1];
    }
    for (std::size_t g = 0; g < std::size_t(groups); ++g)
        m_g->groupStart[g + 1] += m_g->groupStart[g];
    m_g->groupAlive.resize(std::size_t(groups));
    for (std::size_t g = 0; g < std::size_t(groups); ++g)
        m_g->groupAlive[g] = m_g->groupStart[g + 1] - m_g->groupStart[g];
    m_g->members.resize(std::size_t(m_g->groupStart.back()));
    std::vector<int> fill(m_g->groupStart.begin(), m_g->groupStart.end() - 1);
    for (std::size_t r = 0; r < n; ++r) {
        if (endedAt(r))
            return false;
        if (const int g = m_g->groupOf[r]; g >= 0)
            m_g->members[std::size_t(fill[std::size_t(g)]++)] = int(r);
    }
    fill = {};
    if (!classify(groups))
        return false;
    m_g->classShown.assign(m_g->wordOfClass.size(), -1);
    m_g->alive.resize(n);
    m_g->inList.resize(n + 1);
    for (std::size_t r = 0; r < n; ++r) {
        if (endedAt(r))
            return false;
        m_g->alive[r] = 1;
        // Every id is in the list: entry i sums lowbit(i) of them.
        m_g->inList[r + 1] = int((r + 1) & ~r);
    }
    return true;
}

bool DuplicateCheck::Pass::classify(int groups)
{
    // A group rarely holds more than a few different rows; maps take over
    // for one that holds many.
    m_g->pairClass.assign(m_rows.size(), -1);
    m_g->wordOfClass.clear();
    int &words = m_g->words;
    words = 0;
    std::vector<int> firsts; // one row of each pair class of the group
    QHash<std::pair<QStringView, QStringView>, int> pairMap;
    QHash<QStringView, int> wordMap;
    for (std::size_t g = 0; g < std::size_t(groups); ++g) {
        firsts.clear();
        pairMap.clear();
        wordMap.clear();
        const int base = int(m_g->wordOfClass.size());
        for (int k = m_g->groupStart[g]; k < m_g->groupStart[g + 1]; ++k) {
            if (k % int(kBuildStride) == int(kBuildStride) - 1 && intervalPassed()
                && !handleEvents(m_check.m_removedCount))
                return false;
            // A row's word and pronunciation lie side by side.
            if (std::size_t(k) + kFetchAhead < m_g->members.size())
                __builtin_prefetch(m_rows.word(std::size_t(m_g->members[std::size_t(k) + kFetchAhead])).data());
            const int id = m_g->members[std::size_t(k)];
            const RowView e = rowAt(id);
            const bool few = firsts.size() < kFew;

            int pairClass = -1;
            if (few) {
                for (std::size_t j = 0; j < firsts.size() && pairClass < 0; ++j) {
                    const RowView f = rowAt(firsts[j]);
                    if (f.word == e.word && f.pron == e.pron)
                        pairClass = base + int(j);
                }
            } else if (const auto it = pairMap.constFind({e.word, e.pron}); it != pairMap.cend()) {
                pairClass = *it;
            }
            if (pairClass < 0) {
                int word = -1;
                if (few) {
                    for (std::size_t j = 0; j < firsts.size() && word < 0; ++j) {
                        if (m_rows.word(std::size_t(firsts[j])) == e.word)
                            word = m_g->wordOfClass[std::size_t(base) + j];
                    }
                } else if (const auto it = wordMap.constFind(e.word); it != wordMap.cend()) {
                    word = *it;
                }
                if (word < 0)
                    word = words++;
                pairClass = int(m_g->wordOfClass.size());
                m_g->wordOfClass.push_back(word);
                firsts.push_back(id);
                if (firsts.size() == kFew) {
                    for (std::size_t j = 0; j < firsts.size(); ++j) {
                        const RowView f = rowAt(firsts[j]);
                        pairMap.insert({f.word, f.pron}, base + int(j));
                        if (!wordMap.contains(f.word))
                            wordMap.insert(f.word, m_g->wordOfClass[std::size_t(base) + j]);
                    }
                } else if (firsts.size() > kFew) {
                    pairMap.insert({e.word, e.pron}, pairClass);
                    if (!wordMap.contains(e.word))
                        wordMap.insert(e.word, word);
                }
            }
            m_g->pairClass[std::size_t(id)] = pairClass;
        }
    }
    return true;
}

DuplicateCheck::Pass::Walk DuplicateCheck::Pass::walk(int outer, int start)
{
    const int group = m_g->groupOf[std::size_t(outer)];
    if (group < 0)
        return Walk::Done;
    const int pairClass = m_g->pairClass[std::size_t(outer)];
    const int word = m_g->wordOfClass[std::size_t(pairClass)];
    const int *it = m_g->members.data() + m_g->groupStart[std::size_t(group)];
    const int *const end = m_g->members.data() + m_g->groupStart[std::size_t(group) + 1];
    if (start > 0)
        it = std::lower_bound(it, end, start);
    for (; it != end && m_g->groupAlive[std::size_t(group)] > 1; ++it) {
        const int id = *it;
        if (id == outer || !m_g->alive[std::size_t(id)])
            continue;
        if (const int c = m_g->pairClass[std::size_t(id)]; c != pairClass) {
            if (m_g->wordOfClass[std::size_t(c)] != word || shownBefore(outer, id))
                continue; // another word with the same hash, or a conflict shown already
            pause(outer, id);
            return Walk::Paused;
        }
        remove(id, outer, group);
        // The first row of the walk was removed: the step back lands before it.
        if (id == start) {
            const Walk backward = walkBackward(outer, group, id);
            if (backward != Walk::Done)
                return backward;
        }
        if (eventsDue(false) && !handleEvents(m_check.m_removedCount))
            return Walk::Ended;
    }
    return Walk::Done;
}

DuplicateCheck::Pass::Walk DuplicateCheck::Pass::walkBackward(int outer, int group, int from)
{
    // Every row in the list before the walk's start is untouched in this click.
    const int pairClass = m_g->pairClass[std::size_t(outer)];
    for (int index = m_g->indexOf(from); index-- > 0;) {
        const int id = m_g->idAt(index);
        if (id == outer || m_g->groupOf[std::size_t(id)] != group)
            return Walk::Done;
        if (const int c = m_g->pairClass[std::size_t(id)]; c != pairClass) {
            if (m_g->wordOfClass[std::size_t(c)] != m_g->wordOfClass[std::size_t(pairClass)] || shownBefore(outer, id))
                return Walk::Done;
            pause(outer, id);
            return Walk::Paused;
        }
        remove(id, outer, group);
    }
    return Walk::Done;
}

void DuplicateCheck::Pass::remove(int id, int outer, int group)
{
    m_g->alive[std::size_t(id)] = 0;
    m_removed.push_back(id);
    --m_g->groupAlive[std::size_t(group)];
    --m_count;
    ++m_check.m_removedCount;
    if (id < outer)
        --m_check.m_scanOuter; // the outer row moves up with the rows after the removed one
}

void DuplicateCheck::Pass::pause(int outer, int id)
{
    if (m_statusOuter != m_shownOuter || m_statusRemoved != m_shownRemoved)
        showStatus(m_statusOuter, m_statusRemoved);
    if (!freshBeforeBatch())
        return;
    applyRemovals();
    const int position = m_g->indexOf(id) + 1;
    Q_ASSERT(m_g->indexOf(outer) + 1 == m_check.m_scanOuter);
    m_check.noteShown(m_check.m_scanOuter);
    m_check.noteShown(position);
    m_check.m_conflict = {m_check.m_scanOuter, position};
    m_check.m_list.Select(position);
    m_check.m_list.EnsureVisible(position);
    m_check.m_scanInner = std::max(position - 5, 0);
    m_check.m_scanRunning = 0;
    m_check.setState(DuplicateCheckState::Paused);
    // A click arriving here starts the continuation nested; this pass is done
    // with every value already in place.
    m_check.m_host.HandleEvents();
}

bool DuplicateCheck::Pass::countLeftWords()
{
    // Every row of a word with two pronunciations is in a group.
    std::vector<int> firstClass(std::size_t(m_g->words), -1);
    std::vector<char> counted(std::size_t(m_g->words), 0);
    for (std::size_t k = 0; k < m_g->members.size(); ++k) {
        if (k % kBuildStride == kBuildStride - 1 && intervalPassed()
            && !handleEvents(m_statusRemoved >= 0 ? m_statusRemoved : m_check.m_removedCount))
            return false;
        const auto id = std::size_t(m_g->members[k]);
        if (!m_g->alive[id])
            continue;
        const int c = m_g->pairClass[id];
        const auto word = std::size_t(m_g->wordOfClass[std::size_t(c)]);
        if (firstClass[word] < 0)
            firstClass[word] = c;
        else if (firstClass[word] != c && !counted[word]) {
            counted[word] = 1;
            ++m_leftWords;
        }
    }
    return true;
}

void DuplicateCheck::Pass::complete()
{
    // After a stop the status line keeps the text shown when the stop came.
    if (!m_stopped && m_statusOuter >= 0
        && (m_statusOuter != m_shownOuter || m_statusRemoved != m_shownRemoved))
        showStatus(m_statusOuter, m_statusRemoved);
    if (!m_stopped && !freshBeforeBatch())
        return;
    applyRemovals();
    // The next pass starts from the top; nothing worked out here is kept.
    m_check.m_grouping.reset();
    m_g = nullptr;
    m_check.m_scanOuter = 0;
    m_check.m_scanInner = 0;
    m_check.m_scanRunning = 0;
    m_check.m_shown.clear();
    m_check.m_host.checkReport(m_check.m_removedCount, m_stopped ? 0 : m_leftWords);
    m_check.setState(DuplicateCheckState::Finished);
    m_check.m_removedCount = 0;
}

void DuplicateCheck::Pass::applyRemovals()
{
    if (m_removed.empty())
        return;
    std::sort(m_removed.begin(), m_removed.end());
    std::vector<int> positions(m_removed.size());
    for (std::size_t j = 0; j < m_removed.size(); ++j)
        positions[j] = m_g->indexOf(m_removed[j]) + 1;
    if (m_check.m_removeBatch)
        m_check.m_removeBatch(positions);
    else
        m_check.m_list.removeMany(positions);
    for (const int id : m_removed)
        m_g->leave(id);
    m_g->version = m_check.m_list.version();
    m_removed.clear();
}

bool DuplicateCheck::Pass::eventsDue(bool outerRow)
{
    if (m_check.m_eventInterval.count() <= 0)
        return outerRow;
    if (++m_ticks % kClockStride != 0)
        return false;
    return intervalPassed();
}

bool DuplicateCheck::Pass::freshBeforeBatch()
{
    const qint64 interval = m_check.m_eventInterval.count();
    if (m_removed.empty() || interval <= 0 || m_sinceEvents.nsecsElapsed() < interval * 250000)
        return true;
    return handleEvents(m_statusRemoved);
}

bool DuplicateCheck::Pass::intervalPassed() const
{
    // Aim at four fifths of the interval: the longest stretch must stay
    // within it, including the steps that cannot be split (allocating the
    // table, the batch removal at the end).
    const qint64 interval = m_check.m_eventInterval.count();
    return interval > 0 && m_sinceEvents.nsecsElapsed() >= interval * 800000;
}

bool DuplicateCheck::Pass::handleEvents(int removedShown)
{
    showStatus(m_check.m_scanOuter, removedShown);
    m_check.m_host.HandleEvents();
    m_sinceEvents.start();
    if (m_abandoned)
        return false;
    if (m_stopped) {
        // A click that came after the stop, in the same event handling, may
        // have started and finished a pass of its own; then there is nothing
        // left to report here.
        if (m_check.m_passesStarted == m_number)
            complete();
        return false;
    }
    return true;
}

void DuplicateCheck::Pass::showStatus(int outer, int removed)
{
    m_check.m_host.checkProgress(outer, removed);
    m_shownOuter = outer;
    m_shownRemoved = removed;
}

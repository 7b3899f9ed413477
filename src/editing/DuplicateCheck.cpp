#include "DuplicateCheck.h"

#include "DuplicateCheckHost.h"
#include "EntryList.h"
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
// - Rows are named by their index at the start of the click ("ids"); removals
//   are only marked and are applied to the list in one batch when the click
//   ends, stops or pauses, so ids stay valid and a position is the id plus one
//   minus the marked ids before it.
// - Rows are grouped once per click by the hash of their word, and within a
//   group told apart exactly by word and pronunciation ("pair classes"). The
//   walk of the outer row only ever acts on rows of its word, so it visits the
//   ids of its group in order instead of every row, and compares classes
//   instead of texts.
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
/// How many rows ahead the check asks for the texts and table slots it is
/// about to look at: after a sort the rows' texts lie all over memory, and
/// the slots are taken in no order; asked for early, they arrive side by
/// side, which keeps the check at a million rows within its time.
constexpr std::size_t kFetchAhead = 16;
/// Different rows in a group told apart by plain comparison before maps are used.
constexpr std::size_t kFew = 8;

} // namespace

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

    /// Groups rows by word; false when the pass ended during it.
    bool buildGroups();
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
        signed char &shown = m_classShown[std::size_t(m_pairClass[std::size_t(id)])];
        if (shown < 0)
            shown = m_check.wasShown(id + 1);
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

    /// A row's texts, as the table holds them.
    struct RowView
    {
        QStringView word;
        QStringView pron;
    };
    RowView rowAt(int id) const { return {m_rows.word(std::size_t(id)), m_rows.pron(std::size_t(id))}; }

    DuplicateCheck &m_check;
    const EntryTable &m_rows;
    const std::uint64_t m_number;

    std::vector<char> m_alive;
    /// The group of each id: rows whose words hash alike; -1 for a hash that
    /// occurs once, which is a word that occurs once.
    std::vector<int> m_groupOf;
    /// The ids of group g, ascending: m_members[m_groupStart[g] .. m_groupStart[g + 1]).
    std::vector<int> m_groupStart;
    std::vector<int> m_members;
    std::vector<int> m_groupAlive;
    /// For the rows of a group: equal for the same word and pronunciation.
    std::vector<int> m_pairClass;
    /// The word of each pair class: equal for the same word.
    std::vector<int> m_wordOfClass;
    /// For each pair class: whether it was shown at a pause, -1 until looked up.
    std::vector<signed char> m_classShown;
    int m_words = 0;
    int m_leftWords = 0;
    /// Positions (id + 1) of the rows found to be removed, not yet applied.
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
        // them, and the check ends for the caller to tell.
        m_pass = enclosing;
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

    // Built even when no row is left to walk: the end counts the words left.
    if (!buildGroups())
        return;

    // No row is removed yet, so the row at position outer + 1 has that id.
    int id = outer;
    while (outer < m_count) {
        ++outer;
        while (!m_alive[std::size_t(id)])
            ++id;
        m_statusOuter = outer;
        m_statusRemoved = m_check.m_removedCount;
        if (eventsDue(true) && !handleEvents(m_statusRemoved))
            return;
        // Only the first walk of a click starts past 0, and no row is removed
        // before it, so its start position is also an id.
        switch (walk(id, inner)) {
        case Walk::Done:
            break;
        case Walk::Paused:
        case Walk::Ended:
            return;
        }
        inner = 0;
        ++id;
    }
    if (countLeftWords())
        complete();
}

bool DuplicateCheck::Pass::buildGroups()
{
    // Rows are grouped by the hash of their word alone, without reading a
    // text a second time; classify() then tells the words of a group apart
    // exactly. Every loop over the rows looks at the clock now and then, so
    // that no stretch without events grows with the number of rows; the
    // hashes are zeroed with their allocation, a few milliseconds at a
    // million rows.
    const std::size_t n = m_rows.size();
    const auto hash = m_check.m_wordHash;
    const auto due = [this](std::size_t r) {
        return r % kBuildStride == kBuildStride - 1 && intervalPassed() && !handleEvents(m_check.m_removedCount);
    };

    std::vector<std::uint64_t> hashes(n);
    for (std::size_t r = 0; r < n; ++r) {
        if (r + kFetchAhead < n)
            __builtin_prefetch(m_rows.word(r + kFetchAhead).data());
        if (due(r))
            return false;
        hashes[r] = hash ? hash(m_rows.word(r)) : hashWord(m_rows.word(r));
    }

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
        if (due(i))
            return false;
        table.push_back({0, -1});
    }
    m_groupOf.resize(n);
    int groups = 0;
    for (std::size_t r = 0; r < n; ++r) {
        if (r + kFetchAhead < n)
            __builtin_prefetch(&table[std::size_t(hashes[r + kFetchAhead]) & mask]);
        if (due(r))
            return false;
        m_groupOf[r] = -1;
        const std::uint64_t h = hashes[r];
        const auto tag = std::uint32_t(h >> 32);
        for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
            Slot &slot = table[i];
            if (slot.id < 0) {
                slot = {tag, int(r)};
                break;
            }
            if (slot.tag == tag && hashes[std::size_t(slot.id)] == h) {
                int &first = m_groupOf[std::size_t(slot.id)];
                if (first < 0)
                    first = groups++;
                m_groupOf[r] = first;
                break;
            }
        }
    }
    hashes = {};
    table = {};

    m_groupStart.assign(std::size_t(groups) + 1, 0);
    for (std::size_t r = 0; r < n; ++r) {
        if (due(r))
            return false;
        if (const int g = m_groupOf[r]; g >= 0)
            ++m_groupStart[std::size_t(g) + 1];
    }
    for (std::size_t g = 0; g < std::size_t(groups); ++g)
        m_groupStart[g + 1] += m_groupStart[g];
    m_groupAlive.resize(std::size_t(groups));
    for (std::size_t g = 0; g < std::size_t(groups); ++g)
        m_groupAlive[g] = m_groupStart[g + 1] - m_groupStart[g];
    m_members.resize(std::size_t(m_groupStart.back()));
    std::vector<int> fill(m_groupStart.begin(), m_groupStart.end() - 1);
    for (std::size_t r = 0; r < n; ++r) {
        if (due(r))
            return false;
        if (const int g = m_groupOf[r]; g >= 0)
            m_members[std::size_t(fill[std::size_t(g)]++)] = int(r);
    }
    fill = {};
    if (!classify(groups))
        return false;
    m_classShown.assign(m_wordOfClass.size(), -1);
    m_alive.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
        if (due(r))
            return false;
        m_alive[r] = 1;
    }
    return true;
}

bool DuplicateCheck::Pass::classify(int groups)
{
    // A group rarely holds more than a few different rows; maps take over
    // for one that holds many.
    m_pairClass.assign(m_rows.size(), -1);
    m_wordOfClass.clear();
    int &words = m_words;
    words = 0;
    std::vector<int> firsts; // one row of each pair class of the group
    QHash<std::pair<QStringView, QStringView>, int> pairMap;
    QHash<QStringView, int> wordMap;
    for (std::size_t g = 0; g < std::size_t(groups); ++g) {
        firsts.clear();
        pairMap.clear();
        wordMap.clear();
        const int base = int(m_wordOfClass.size());
        for (int k = m_groupStart[g]; k < m_groupStart[g + 1]; ++k) {
            if (k % int(kBuildStride) == int(kBuildStride) - 1 && intervalPassed()
                && !handleEvents(m_check.m_removedCount))
                return false;
            // A row's word and pronunciation lie side by side.
            if (std::size_t(k) + kFetchAhead < m_members.size())
                __builtin_prefetch(m_rows.word(std::size_t(m_members[std::size_t(k) + kFetchAhead])).data());
            const int id = m_members[std::size_t(k)];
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
                            word = m_wordOfClass[std::size_t(base) + j];
                    }
                } else if (const auto it = wordMap.constFind(e.word); it != wordMap.cend()) {
                    word = *it;
                }
                if (word < 0)
                    word = words++;
                pairClass = int(m_wordOfClass.size());
                m_wordOfClass.push_back(word);
                firsts.push_back(id);
                if (firsts.size() == kFew) {
                    for (std::size_t j = 0; j < firsts.size(); ++j) {
                        const RowView f = rowAt(firsts[j]);
                        pairMap.insert({f.word, f.pron}, base + int(j));
                        if (!wordMap.contains(f.word))
                            wordMap.insert(f.word, m_wordOfClass[std::size_t(base) + j]);
                    }
                } else if (firsts.size() > kFew) {
                    pairMap.insert({e.word, e.pron}, pairClass);
                    if (!wordMap.contains(e.word))
                        wordMap.insert(e.word, word);
                }
            }
            m_pairClass[std::size_t(id)] = pairClass;
        }
    }
    return true;
}

DuplicateCheck::Pass::Walk DuplicateCheck::Pass::walk(int outer, int start)
{
    const int group = m_groupOf[std::size_t(outer)];
    if (group < 0)
        return Walk::Done;
    const int pairClass = m_pairClass[std::size_t(outer)];
    const int word = m_wordOfClass[std::size_t(pairClass)];
    const int *it = m_members.data() + m_groupStart[std::size_t(group)];
    const int *const end = m_members.data() + m_groupStart[std::size_t(group) + 1];
    if (start > 0)
        it = std::lower_bound(it, end, start);
    for (; it != end && m_groupAlive[std::size_t(group)] > 1; ++it) {
        const int id = *it;
        if (id == outer || !m_alive[std::size_t(id)])
            continue;
        if (const int c = m_pairClass[std::size_t(id)]; c != pairClass) {
            if (m_wordOfClass[std::size_t(c)] != word || shownBefore(outer, id))
                continue; // another word with the same hash, or a conflict shown already
            pause(outer, id);
            return Walk::Paused;
        }
        remove(id, outer, group);
        // The first row of the walk was removed: the step back lands before it.
        if (id == start) {
            const Walk backward = walkBackward(outer, group, id - 1);
            if (backward != Walk::Done)
                return backward;
        }
        if (eventsDue(false) && !handleEvents(m_check.m_removedCount))
            return Walk::Ended;
    }
    return Walk::Done;
}

DuplicateCheck::Pass::Walk DuplicateCheck::Pass::walkBackward(int outer, int group, int id)
{
    // Everything before the walk's start is still in the list, untouched.
    const int pairClass = m_pairClass[std::size_t(outer)];
    for (; id >= 0; --id) {
        if (id == outer || m_groupOf[std::size_t(id)] != group)
            return Walk::Done;
        if (const int c = m_pairClass[std::size_t(id)]; c != pairClass) {
            if (m_wordOfClass[std::size_t(c)] != m_wordOfClass[std::size_t(pairClass)] || shownBefore(outer, id))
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
    m_alive[std::size_t(id)] = 0;
    m_removed.push_back(id + 1);
    --m_groupAlive[std::size_t(group)];
    --m_count;
    ++m_check.m_removedCount;
    if (id < outer)
        --m_check.m_scanOuter; // the outer row moves up with the rows after the removed one
}

void DuplicateCheck::Pass::pause(int outer, int id)
{
    const int position = id + 1 - int(std::count_if(m_removed.begin(), m_removed.end(),
                                                     [id](int removed) { return removed <= id; }));
    if (m_statusOuter != m_shownOuter || m_statusRemoved != m_shownRemoved)
        showStatus(m_statusOuter, m_statusRemoved);
    if (!freshBeforeBatch())
        return;
    // Noted before the removals, while positions are still ids plus one.
    m_check.noteShown(outer + 1);
    m_check.noteShown(id + 1);
    applyRemovals();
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
    std::vector<int> firstClass(std::size_t(m_words), -1);
    std::vector<char> counted(std::size_t(m_words), 0);
    for (std::size_t k = 0; k < m_members.size(); ++k) {
        if (k % kBuildStride == kBuildStride - 1 && intervalPassed()
            && !handleEvents(m_statusRemoved >= 0 ? m_statusRemoved : m_check.m_removedCount))
            return false;
        const auto id = std::size_t(m_members[k]);
        if (!m_alive[id])
            continue;
        const int c = m_pairClass[id];
        const auto word = std::size_t(m_wordOfClass[std::size_t(c)]);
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
    if (m_check.m_removeBatch)
        m_check.m_removeBatch(m_removed);
    else
        m_check.m_list.removeMany(m_removed);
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

#pragma once

#include "DuplicateCheckState.h"

#include <QSet>

#include <QStringView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DuplicateCheckHost;
class EntryList;

/// The duplicate check behind the button Command5: one pass over the list
/// removes every row that repeats an earlier-checked row exactly (same word,
/// same stored pronunciation, compared case-sensitively) and pauses at the first
/// word found with two different pronunciations, selecting the second one.
/// A further click continues a little before that place; a click while the
/// check runs stops it, and the pass then reports as if it had completed.
///
/// A conflict is shown once: two rows whose pronunciations of their word were
/// both shown at pauses of this pass are gone past when they meet again, so a
/// further click always moves on and the pass reaches its end with the words
/// left as they were. A row given another text during the pause, or added, is
/// compared afresh: the step back before the place of the pause meets it again,
/// and it is shown if it brings a pronunciation not shown yet.
///
/// The window owns one instance for its lifetime and
/// - connects its check button's clicked signal to Command5Click();
/// - implements DuplicateCheckHost: it shows the state (state()) and the
///   progress it is told, and its HandleEvents() must let a click on the
///   button through (the button stays enabled while the rest of the editing
///   controls are disabled for a running pass).
///
/// Loading a dictionary needs no call: the four values deliberately survive a
/// load, so a check paused at a conflict continues in the loaded rows at the
/// kept positions and with the kept count. Across a pause the check also keeps
/// what it worked out about the rows (which rows share a word and a
/// pronunciation), but only while the list changes by nothing but the check's
/// own removals: after any other change, rows added, stored, deleted,
/// re-sorted, a load, an undo, the next click reads the rows afresh, so they
/// are seen as they are.
///
/// While a pass runs (state Running) the rows must not be changed by anyone
/// else: the window disables its editing controls for that. The rows found to be removed are taken
/// out in one batch (EntryList::removeMany, or what setBatchRemoval() gave)
/// when the click pauses, ends or is stopped; until then the list still shows them.
///
/// Positions are held in 32 bits, so lists longer than 32 766 rows are checked
/// as a whole.
class DuplicateCheck final
{
public:
    /// Works on @p list and talks to @p host; both must outlive the check.
    DuplicateCheck(EntryList &list, DuplicateCheckHost &host);
    ~DuplicateCheck();

    /// The click on Command5: starts a pass (idle), continues one (paused at a
    /// conflict) or, when it arrives nested inside HandleEvents() of a running
    /// pass, stops it. A stop takes effect as soon as HandleEvents() returns.
    void Command5Click();

    /// Ends a running pass without any further call to the host: the click that
    /// runs it returns as soon as HandleEvents() returns. The removals found so
    /// far are applied at once. For the window closing during a check: neither
    /// the check nor the list may be destroyed while Command5Click() is still
    /// on the stack. Does nothing when no pass runs.
    void abandon();

    /// Position of the row currently compared against the others (0 before the first).
    int ScanOuter() const { return m_scanOuter; }
    /// Position of the last row compared with it.
    int ScanInner() const { return m_scanInner; }
    /// 1 while a pass runs; 0 when idle or paused at a conflict.
    int ScanRunning() const { return m_scanRunning; }
    /// Rows removed since the check was last started from the beginning.
    int RemovedCount() const { return m_removedCount; }
    DuplicateCheckState state() const { return m_state; }
    /// While paused: the positions of the two rows found to differ, the row
    /// compared against the others and the selected one.
    std::pair<int, int> conflict() const { return m_conflict; }

    /// The longest a running pass goes without handling events and refreshing
    /// the progress text in the status line (20 ms unless set; it handles them
    /// a little more often than that). Zero handles them at every row taken as
    /// the compared row, the rate of a plain row-by-row check.
    void setEventInterval(std::chrono::milliseconds interval) { m_eventInterval = interval; }

    /// Hands every batch of removals to @p remove instead of
    /// EntryList::removeMany, which it must stand for (the edit history makes
    /// each batch one undo step); an empty function restores removeMany.
    void setBatchRemoval(std::function<void(const std::vector<int> &positions)> remove)
    {
        m_removeBatch = std::move(remove);
    }

    /// For tests: replaces the hash by which rows are grouped before their
    /// words are compared exactly (nullptr restores the real one). A poor hash
    /// must make the check slower, never different.
    void setWordHashForTesting(std::uint64_t (*hash)(QStringView)) { m_wordHash = hash; }

private:
    Q_DISABLE_COPY_MOVE(DuplicateCheck)

    class Pass;
    struct Grouping;

    void stop();
    void setState(DuplicateCheckState state);
    /// Whether the word and pronunciation of the row at @p pos were shown at a pause of this pass.
    bool wasShown(int pos) const;
    void noteShown(int pos);

    EntryList &m_list;
    DuplicateCheckHost &m_host;
    int m_scanOuter = 0;
    int m_scanInner = 0;
    int m_scanRunning = 0;
    int m_removedCount = 0;
    DuplicateCheckState m_state = DuplicateCheckState::Idle;
    std::pair<int, int> m_conflict{0, 0};
    /// The words and pronunciations shown at the pauses of this pass.
    QSet<std::pair<QString, QString>> m_shown;
    std::chrono::milliseconds m_eventInterval{20};
    std::uint64_t (*m_wordHash)(QStringView) = nullptr;
    std::function<void(const std::vector<int> &positions)> m_removeBatch;
    /// What the passes worked out about the rows, kept while paused.
    std::unique_ptr<Grouping> m_grouping;
    /// The innermost pass on the stack, if any.
    Pass *m_pass = nullptr;
    /// Passes started so far: tells a stopped pass whether a newer one ran inside it.
    std::uint64_t m_passesStarted = 0;
};

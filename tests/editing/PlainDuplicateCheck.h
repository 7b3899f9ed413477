#pragma once

#include "DuplicateCheckHost.h"
#include "EntryList.h"
#include "PlainConflictCount.h"

#include <QSet>

#include <algorithm>
#include <utility>

/// The duplicate check written as the plain row-by-row loops it is meant to
/// behave like: every pair of rows compared, every removal applied at once,
/// events handled at every outer row. Slow on purpose; the fast check must
/// agree with it call for call.
///
/// The mends are the same as in the real check: ScanInner never steps back
/// below 0, a removal before the outer row moves ScanOuter with it, and two
/// rows whose pronunciations were both shown at a pause of the pass are gone past.
class PlainDuplicateCheck final
{
public:
    PlainDuplicateCheck(EntryList &list, DuplicateCheckHost &host)
        : m_list(list)
        , m_host(host)
    {
    }

    void Command5Click()
    {
        if (m_scanRunning != 0) {
            m_stopped = true;
            m_scanRunning = 0;
            m_scanInner = m_list.Count();
            m_scanOuter = m_scanInner;
            m_host.checkStateChanged(DuplicateCheckState::Finished);
            return;
        }
        m_scanRunning = 1;
        m_stopped = false;
        m_host.checkStateChanged(DuplicateCheckState::Running);
        scan();
    }

    int ScanOuter() const { return m_scanOuter; }
    int ScanInner() const { return m_scanInner; }
    int ScanRunning() const { return m_scanRunning; }
    int RemovedCount() const { return m_removedCount; }
    std::pair<int, int> conflict() const { return m_conflict; }

private:
    void scan()
    {
        if (m_scanInner > 2)
            m_scanInner -= 2;
        if (m_scanOuter > 2)
            m_scanOuter -= 2;
        int cnt = m_list.Count();
        while (m_scanOuter < cnt) {
            ++m_scanOuter;
            const QString w = m_list.Word(m_scanOuter);
            const QString p = m_list.Pron(m_scanOuter);
            m_host.checkProgress(m_scanOuter, m_removedCount);
            m_host.HandleEvents();
            while (m_scanInner < cnt) {
                ++m_scanInner;
                if (m_scanInner == m_scanOuter)
                    continue;
                if (m_list.Word(m_scanInner) != w)
                    continue;
                if (m_list.Pron(m_scanInner) != p) {
                    if (wasShown(m_scanOuter) && wasShown(m_scanInner))
                        continue;
                    m_shown.insert({w, p});
                    m_shown.insert({w, m_list.Pron(m_scanInner)});
                    m_conflict = {m_scanOuter, m_scanInner};
                    m_list.Select(m_scanInner);
                    m_list.EnsureVisible(m_scanInner);
                    m_scanInner = std::max(m_scanInner - 5, 0);
                    m_scanRunning = 0;
                    m_host.checkStateChanged(DuplicateCheckState::Paused);
                    m_host.HandleEvents();
                    return;
                }
                m_list.Remove(m_scanInner);
                if (m_scanInner < m_scanOuter)
                    --m_scanOuter;
                m_scanInner = std::max(m_scanInner - 2, 0);
                ++m_removedCount;
                cnt = m_list.Count();
            }
            m_scanInner = 0;
        }
        m_scanOuter = 0;
        m_scanInner = 0;
        m_scanRunning = 0;
        m_shown.clear();
        m_host.checkReport(m_removedCount, m_stopped ? 0 : int(plainConflictCount(m_list)));
        m_host.checkStateChanged(DuplicateCheckState::Finished);
        m_removedCount = 0;
    }

    bool wasShown(int pos) const { return m_shown.contains({m_list.Word(pos), m_list.Pron(pos)}); }

    EntryList &m_list;
    DuplicateCheckHost &m_host;
    QSet<std::pair<QString, QString>> m_shown;
    std::pair<int, int> m_conflict{0, 0};
    bool m_stopped = false;
    int m_scanOuter = 0;
    int m_scanInner = 0;
    int m_scanRunning = 0;
    int m_removedCount = 0;
};

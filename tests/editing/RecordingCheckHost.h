#pragma once

#include "DuplicateCheckHost.h"

#include <QStringList>

#include <functional>

/// A host for the duplicate check that records every call in order, keeps
/// what it was told (the state, the progress, the reports) and runs a test's
/// hook inside HandleEvents(), where the window would deliver a click.
class RecordingCheckHost final : public DuplicateCheckHost
{
public:
    RecordingCheckHost() = default;

    static QString name(DuplicateCheckState state)
    {
        switch (state) {
        case DuplicateCheckState::Idle:
            return QStringLiteral("Idle");
        case DuplicateCheckState::Running:
            return QStringLiteral("Running");
        case DuplicateCheckState::Paused:
            return QStringLiteral("Paused");
        case DuplicateCheckState::Finished:
            return QStringLiteral("Finished");
        }
        return {};
    }

    void checkStateChanged(DuplicateCheckState s) override
    {
        state = name(s);
        log << QStringLiteral("state ") + state;
        // A pause is the report of a conflict.
        if (s == DuplicateCheckState::Paused)
            reports << QStringLiteral("conflict");
    }

    void checkProgress(int outer, int removed) override
    {
        status = QStringLiteral("%1 %2").arg(outer).arg(removed);
        log << QStringLiteral("status ") + status;
    }

    void checkReport(int removed, int leftWords) override
    {
        reports << (leftWords ? QStringLiteral("removed %1, left %2").arg(removed).arg(leftWords)
                              : QStringLiteral("removed %1").arg(removed));
        log << reports.last();
    }

    void HandleEvents() override
    {
        ++eventCalls;
        log << QStringLiteral("events");
        if (onEvents)
            onEvents(eventCalls);
    }

    QStringList log;
    /// "conflict" for every pause, "removed N" for every report ("removed N,
    /// left M" when M words keep two pronunciations).
    QStringList reports;
    QString state = QStringLiteral("Idle");
    QString status;
    int eventCalls = 0;
    /// Runs inside HandleEvents() with the number of the call (1, 2, ...).
    std::function<void(int call)> onEvents;
};

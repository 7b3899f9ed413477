#pragma once

#include "DuplicateCheckHost.h"

#include <QStringList>

#include <functional>

/// A host for the duplicate check that records every call in order, keeps the
/// state it was told (caption, Frame1, status line), and runs a test's hook
/// inside HandleEvents() — where the window would deliver a click on Command5.
class RecordingCheckHost final : public DuplicateCheckHost
{
public:
    RecordingCheckHost() = default;

    void setCommand5Caption(const QString &text) override
    {
        caption = text;
        log << QStringLiteral("caption ") + text;
    }

    void setFrame1Enabled(bool enabled) override
    {
        frameEnabled = enabled;
        log << (enabled ? QStringLiteral("frame on") : QStringLiteral("frame off"));
    }

    void SetStatus(const QString &text) override
    {
        status = text;
        log << QStringLiteral("status ") + text;
    }

    void HandleEvents() override
    {
        ++eventCalls;
        log << QStringLiteral("events");
        if (onEvents)
            onEvents(eventCalls);
    }

    void showMessage(const QString &text, MessageIcon icon, const QString &title) override
    {
        const QString shown = (icon == MessageIcon::Exclamation ? QStringLiteral("! ") : QStringLiteral("i "))
                              + title + QStringLiteral(": ") + text;
        messages << shown;
        log << QStringLiteral("message ") + shown;
    }

    QStringList log;
    QStringList messages;
    QString caption = QStringLiteral("Проверить");
    bool frameEnabled = true;
    QString status;
    int eventCalls = 0;
    /// Runs inside HandleEvents() with the number of the call (1, 2, ...).
    std::function<void(int call)> onEvents;
};

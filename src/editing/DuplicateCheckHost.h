#pragma once

#include <QString>

/// What the duplicate check needs from the window it runs in. The main window
/// implements it; tests implement it with a recorder that can click from
/// inside HandleEvents().
///
/// Every call happens on the window's thread, from inside
/// DuplicateCheck::Command5Click().
class DuplicateCheckHost
{
public:
    /// The icon of a message box.
    enum class MessageIcon { Exclamation, Information };

    virtual ~DuplicateCheckHost() = default;

    /// Sets the caption of the check button, Command5.
    virtual void setCommand5Caption(const QString &caption) = 0;

    /// Enables or disables the group box Frame1 with everything in it.
    virtual void setFrame1Enabled(bool enabled) = 0;

    /// Shows @p text in the status line, replacing what was there.
    virtual void SetStatus(const QString &text) = 0;

    /// Lets the window handle all pending events and returns. A click on
    /// Command5 may arrive in here and must reach DuplicateCheck::Command5Click()
    /// (nested): that is how a running check is stopped.
    virtual void HandleEvents() = 0;

    /// Shows a modal message box with an OK button and returns when it is closed.
    virtual void showMessage(const QString &text, MessageIcon icon, const QString &title) = 0;

protected:
    DuplicateCheckHost() = default;
    Q_DISABLE_COPY_MOVE(DuplicateCheckHost)
};

#pragma once

#include "DuplicateCheckState.h"

/// What the duplicate check needs from the window it runs in: to be told its
/// state and progress, and to let events run. The window maps the state to
/// its button's caption, its group box and its message boxes; tests implement
/// it with a recorder that can click from inside HandleEvents().
///
/// Every call happens on the window's thread, from inside
/// DuplicateCheck::Command5Click().
class DuplicateCheckHost
{
public:
    virtual ~DuplicateCheckHost() = default;

    /// The check is now in @p state. Paused comes with the conflicting row
    /// selected; Finished comes at a stop, at once, and again after the report.
    virtual void checkStateChanged(DuplicateCheckState state) = 0;

    /// The progress of a running pass: the position of the row compared
    /// against the others and the rows removed so far.
    virtual void checkProgress(int outer, int removed) = 0;

    /// A pass has ended, complete or stopped, having removed @p removed rows
    /// since the check was started from the beginning. After a complete pass
    /// @p leftWords is the number of words that still have more than one
    /// pronunciation, each of them shown at a pause and left as it was; after
    /// a stop it is 0.
    virtual void checkReport(int removed, int leftWords) = 0;

    /// Lets the window handle all pending events and returns. A click on the
    /// check's button may arrive in here and must reach
    /// DuplicateCheck::Command5Click() (nested): that is how a running check is
    /// stopped.
    virtual void HandleEvents() = 0;

protected:
    DuplicateCheckHost() = default;
    Q_DISABLE_COPY_MOVE(DuplicateCheckHost)
};

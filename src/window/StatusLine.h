#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <vector>

class StatusAnnouncement;

/// The status line's text, and what a screen reader is told of it. The text
/// is read by its "read status bar" in words (spoken()); each text put here
/// with say() is also announced once, whatever has the focus, as a
/// notification of its own inside the status bar (ScreenReaderRoles.h): a
/// reader that comes to an announcement late still says its own text, not
/// the one that has replaced it meanwhile.
///
/// Orca drops notifications that wait in its queue while a flood of other
/// events comes in (the window's every control turning disabled and enabled
/// again, for one). So announcements go out after the handler that made them
/// has sent all its own events, and a while after the window last changed
/// its enabled state (settle()).
class StatusLine final : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget *statusBar);

    /// Shows @p shown and announces @p spoken, the same text in the words a
    /// screen reader says the same at every punctuation level.
    void say(const QString &shown, const QString &spoken);
    /// The same without the announcement.
    void put(const QString &shown, const QString &spoken);
    const QString &spoken() const { return m_spoken; }

    /// Holds the announcements back for the screen reader to take in the
    /// events of a change of the whole window.
    void settle();

private:
    void announce();

    QString m_spoken;
    std::vector<QPointer<StatusAnnouncement>> m_waiting;
    QTimer m_announce;
};

/// One announcement of the status line: a notification named by its text,
/// without size, kept until every screen reader has long had time to read
/// it. Disabled for good, so that the window turning disabled and enabled
/// again does not tell screen readers about it.
class StatusAnnouncement final : public QWidget
{
    Q_OBJECT

public:
    StatusAnnouncement(QWidget *statusBar, const QString &text);
    void tell();
};

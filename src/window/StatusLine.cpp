#include "StatusLine.h"

namespace {

/// How long an announcement stays for a screen reader to read it.
constexpr int kAnnouncementLifeMs = 30000;
/// How long a screen reader is given for the events of the whole window
/// turning disabled or enabled.
constexpr int kSettleMs = 400;

} // namespace

StatusLine::StatusLine(QWidget *statusBar)
    : QLabel(statusBar)
{
    m_announce.setSingleShot(true);
    connect(&m_announce, &QTimer::timeout, this, &StatusLine::announce);
}

void StatusLine::put(const QString &shown, const QString &spoken)
{
    // The new name first: the change of the text tells it to screen readers.
    m_spoken = spoken;
    setText(shown);
}

void StatusLine::say(const QString &shown, const QString &spoken)
{
    put(shown, spoken);
    m_waiting.emplace_back(new StatusAnnouncement(parentWidget(), spoken));
    if (!m_announce.isActive())
        m_announce.start(0);
}

void StatusLine::settle()
{
    m_announce.start(std::max(kSettleMs, m_announce.isActive() ? m_announce.remainingTime() : 0));
}

void StatusLine::announce()
{
    for (const QPointer<StatusAnnouncement> &a : m_waiting) {
        if (a)
            a->tell();
    }
    m_waiting.clear();
}

StatusAnnouncement::StatusAnnouncement(QWidget *statusBar, const QString &text)
    : QWidget(statusBar)
{
    setAccessibleName(text);
    setEnabled(false);
    setGeometry(0, 0, 0, 0);
    QTimer::singleShot(kAnnouncementLifeMs, this, &QObject::deleteLater);
}

void StatusAnnouncement::tell()
{
    // A notification that shows itself is spoken by Orca wherever the focus
    // is; a label's new text is not (it follows only the focused control's).
    show();
}

#pragma once

#include <QObject>

class QSocketNotifier;

/// SIGTERM, SIGHUP and SIGINT, which a logout, a closed terminal or a
/// Ctrl+C send, turned into a signal of the event loop, so that the program
/// ends through its own close path instead of dying on the spot. One object
/// for the process.
class EndSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EndSignals)

public:
    explicit EndSignals(QObject *parent = nullptr);
    /// Gives the signals back their default handling.
    ~EndSignals() override;

signals:
    /// One of the signals came; @p signal is its number.
    void received(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};

#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

/// The running copy of the program on a program folder, as a later start
/// finds it: a local socket beside the folder's lock. The copy that holds the
/// lock listens; a later start asks it to show its window and ends, so that
/// starting the program again brings the editor to the front.
class RunningCopy final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunningCopy)

public:
    /// The socket of the program folder @p appDir: in the folder itself, or,
    /// where that path is too long for a socket, in the user's runtime folder
    /// under a name made from it.
    static QString socketName(const QString &appDir);

    /// Asks the copy running on @p appDir to show its window; true once it
    /// answered that it does, false when none answers within @p timeoutMs.
    static bool askToShow(const QString &appDir, int timeoutMs = 3000);

    /// Listens for later starts on @p appDir. Call only while holding the
    /// folder's lock: a socket left by a copy that died is taken over.
    explicit RunningCopy(const QString &appDir, QObject *parent = nullptr);
    ~RunningCopy() override;

    /// Whether later starts can reach this copy; errorString() tells why not.
    bool isListening() const;
    QString errorString() const;

signals:
    /// A later start asked for the window.
    void showRequested();

private:
    QLocalServer *m_server;
};

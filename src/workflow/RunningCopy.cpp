/*
 * Lets a later start reach the copy already running on a folder through a local socket. Both sides
 * work out the same path with socketName(); askToShow() sends one line and waits for the answer,
 * while the constructor's server emits showRequested() for that line, answers and hangs up.
 */
#include "RunningCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/un.h>

namespace {

const QByteArray kAsk = "show\n";
const QByteArray kAnswer = "shown\n";

} // namespace

QString RunningCopy::socketName(const QString &appDir)
{
    const QString inFolder = QDir(appDir).filePath(QStringLiteral("lexomat.socket"));
    // A socket's path has a small fixed room, its final NUL included.
    if (std::size_t(QFile::encodeName(inFolder).size()) < sizeof(sockaddr_un::sun_path))
        return inFolder;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    // The hash keeps the name short and different for each folder; both sides must pass appDir
    // spelled alike, as the text itself is hashed.
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(appDir), QCryptographicHash::Sha256).toHex();
    return QDir(runtime).filePath(QStringLiteral("lexomat-%1.socket").arg(QString::fromLatin1(hash.left(32))));
}

bool RunningCopy::askToShow(const QString &appDir, int timeoutMs)
{
    // timeoutMs bounds each wait by itself, not the whole exchange, so the call can take longer in
    // total.
    QLocalSocket socket;
    socket.connectToServer(socketName(appDir));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kAsk);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        answer += socket.readAll();
    }
    return answer == kAnswer;
}

RunningCopy::RunningCopy(const QString &appDir, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    const QString name = socketName(appDir);
    // Only this user may start the editor on this folder.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // The lock is ours: the socket is a dead copy's.
        QLocalServer::removeServer(name);
        m_server->listen(name);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One newConnection may stand for several waiting clients, so the queue is emptied.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A line at most; anything else is no start of this program.
                if (!socket->canReadLine()) {
                    // Up to 5 bytes without an LF may be the start of a request and wait for more;
                    // a sixth ends the connection.
                    if (socket->bytesAvailable() > kAsk.size())
                        socket->abort();
                    return;
                }
                if (socket->readLine(kAsk.size() + 1) == kAsk) {
                    emit showRequested();
                    socket->write(kAnswer);
                    socket->flush();
                }
                // Data still to be written goes out before the socket closes, so hanging up here
                // does not cut off the answer.
                socket->disconnectFromServer();
            });
        }
    });
}

RunningCopy::~RunningCopy() = default;

bool RunningCopy::isListening() const
{
    return m_server->isListening();
}

QString RunningCopy::errorString() const
{
    return m_server->errorString();
}

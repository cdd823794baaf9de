/*
 * Listens on a local socket and runs the merge commands that arrive on it, one per line, through
 * the shared MergeCommands object. Each new connection is checked for the user behind it before a
 * byte is read, then its complete lines are executed and answered in order. Commands run on the
 * thread of the server object, directly from the socket's signals.
 */
#include "communication/ui/MergeServer.h"

#include "communication/MergeCommands.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <unistd.h>

namespace tavrell::communication {

bool peerIsSameUser(const QLocalSocket& socket)
{
#ifdef SO_PEERCRED
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // If the kernel gives no credentials the peer counts as a stranger, so a failure here closes
    // the connection.
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    (void)socket;
    return true;  // the socket's file is the user's alone
#endif
}

MergeServer::MergeServer(MergeCommands& commands, QObject* parent)
    : QObject(parent), m_commands(commands), m_server(new QLocalServer(this))
{
    // Has to be set before listen(), because the access rights are applied when the socket is
    // created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &MergeServer::acceptConnection);
}

MergeServer::~MergeServer() = default;

namespace {

/// A socket's path is limited to a little over a hundred bytes.
bool fitsSocket(const QString& path)
{
    // Counts encoded bytes, not characters, as the system limit does: in UTF-8 a folder name with
    // "é" takes two bytes for that letter.
    return QFile::encodeName(path).size() <= 100;
}

} // namespace

bool MergeServer::listen(const QString& folder)
{
    m_error.clear();
    QString name = folder + QStringLiteral("/commands");
    if (!fitsSocket(name)) {
        // A new folder that only this user may enter: the runtime folder is
        // the user's own, the temporary one is shared but the folder made in
        // it is not, and neither takes a name another user could hold first.
        m_shortFolder.reset();
        QStringList parents;
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            parents << runtime;
        parents << QDir::tempPath() << QStringLiteral("/tmp");
        for (const QString& parent : std::as_const(parents)) {
            auto made = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/tavrell-XXXXXX"));
            // Measured on the real path, after the X's were replaced. A folder that does not fit
            // is removed again when its QTemporaryDir goes out of scope, and the next parent is
            // tried.
            if (!made->isValid() || !fitsSocket(made->filePath(QStringLiteral("commands"))))
                continue;
            QFile::setPermissions(made->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // Keeping the object keeps the folder: QTemporaryDir deletes it on destruction, and
            // the socket lies inside.
            m_shortFolder = std::move(made);
            break;
        }
        if (!m_shortFolder) {
            m_error = QStringLiteral("No private folder with a path short enough for its socket could be made.");
            return false;
        }
        name = m_shortFolder->filePath(QStringLiteral("commands"));
    }
    if (!m_server->listen(name)) {
        m_error = QStringLiteral("It could not listen at %1: %2").arg(name, m_server->errorString());
        m_shortFolder.reset();
        return false;
    }
    return true;
}

QString MergeServer::serverName() const
{
    return m_server->fullServerName();
}

void MergeServer::acceptConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
        // Data that came before the connect above raises no further readyRead for itself, so a
        // command sent at once would otherwise wait for the next one.
        if (socket->bytesAvailable() > 0)
            readCommands(socket);
    }
}

void MergeServer::readCommands(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        // The two extra bytes leave room for "\r\n", so a command of exactly 8192 bytes still
        // passes; a piece without its newline was cut off and is refused.
        const QByteArray line = socket->readLine(MaxLine + 2);
        if (!line.endsWith('\n')) {
            socket->write("REFUSED The command is too long.\n");
            socket->disconnectFromServer();
            return;
        }
        QString command = QString::fromUtf8(line);
        command.chop(1);
        if (command.endsWith(u'\r'))
            command.chop(1);
        const CommandAnswer answer = m_commands.DoDDECommand(command);
        QByteArray reply;
        if (answer.accepted)
            reply = answer.data.isEmpty() ? QByteArray("OK") : "OK " + answer.data.toUtf8();
        else
            reply = answer.error.isEmpty() ? QByteArray("REFUSED") : "REFUSED " + answer.error.simplified().toUtf8();
        socket->write(reply + '\n');
    }
    // What is left has no newline yet. Below the limit it waits for more data; beyond it the peer
    // is cut off, so an endless line cannot fill the buffer.
    if (socket->bytesAvailable() > MaxLine) {
        socket->write("REFUSED The command is too long.\n");
        socket->disconnectFromServer();
    }
}

} // namespace tavrell::communication

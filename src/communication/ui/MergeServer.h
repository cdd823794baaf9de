#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTemporaryDir;

namespace tavrell::communication {

class MergeCommands;

/// The merge command server: a local socket of the logged-on user only (its
/// file owner-only inside the session's private folder, and every peer's
/// user checked), over which companion programs send the merge commands,
/// one per line, the verbs as `MergeCommands` knows them. Each line is
/// answered with one line: "OK", "OK " and the data of a command that has
/// some ("GetPath"), or "REFUSED" with the reason.
class MergeServer : public QObject {
    Q_OBJECT
public:
    /// The longest command line read; a longer one is refused and its connection closed.
    static constexpr qsizetype MaxLine = 8192;

    MergeServer(MergeCommands& commands, QObject* parent = nullptr);
    ~MergeServer() override;

    /// Listens at `folder`/commands; when that path is too long for a socket,
    /// in a new folder of the user's alone (in the user's runtime folder, else
    /// the temporary one), never at a name another user could take first.
    /// False when it cannot, with `errorText` saying why.
    bool listen(const QString& folder);
    /// What a client connects to (QLocalSocket::connectToServer); empty before `listen`.
    QString serverName() const;
    /// Why `listen` failed, in words; empty after a success.
    const QString& errorText() const { return m_error; }

private:
    void acceptConnection();
    void readCommands(QLocalSocket* socket);

    MergeCommands& m_commands;
    QLocalServer* m_server;
    std::unique_ptr<QTemporaryDir> m_shortFolder;   ///< the private folder of a short socket path
    QString m_error;
};

/// Whether the process at the other end of a connected local socket runs
/// as this process's user.
bool peerIsSameUser(const QLocalSocket& socket);

} // namespace tavrell::communication

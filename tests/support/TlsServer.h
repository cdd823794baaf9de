#pragma once

#include "foundation/DBase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrell::test {

/// A port on 127.0.0.1 that accepts connections (the system's backlog does)
/// and never says a word, like a server that hangs. Closed when it goes.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_fd, 8) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    /// 0 when no port could be had.
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

/// A PostgreSQL server of the test's own with TLS on: initdb in a temporary
/// folder, a self-signed certificate for 127.0.0.1 made with openssl (it is
/// its own CA, `caFile()`), and a second, unrelated CA (`otherCaFile()`) that
/// did not sign it. Trusts every connection from 127.0.0.1. Made by one test
/// only: an initdb costs a second or two. Run as the postgres user when the
/// tests run as root, as the shared test server is.
class TlsServer {
public:
    TlsServer()
    {
        const QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql"))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (bins.isEmpty() || !m_dir.isValid()) {
            m_problem = QStringLiteral("no PostgreSQL server programs");
            return;
        }
        m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(bins.last());
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const QString data = m_dir.filePath(QStringLiteral("data"));
        if (::geteuid() == 0 && !run({QStringLiteral("chown"), QStringLiteral("postgres:postgres"), m_dir.path()}))
            return;
        if (!runAsServer({m_bin + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
                          QStringLiteral("postgres"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                          QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                          // A throw-away folder: waiting for its files to reach the disk buys nothing.
                          QStringLiteral("--no-sync")}))
            return;
        // The server's certificate names 127.0.0.1, so the full check passes.
        if (!run({QStringLiteral("openssl"), QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                  data + QStringLiteral("/server.key"), QStringLiteral("-out"), data + QStringLiteral("/server.crt")})
            || !run({QStringLiteral("openssl"), QStringLiteral("req"), QStringLiteral("-x509"),
                     QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                     QStringLiteral("/CN=another CA"), QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("other.key")),
                     QStringLiteral("-out"), otherCaFile()}))
            return;
        QFile::copy(data + QStringLiteral("/server.crt"), caFile());
        QFile::setPermissions(data + QStringLiteral("/server.key"), QFile::ReadOwner | QFile::WriteOwner);
        if (::geteuid() == 0)
            run({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("postgres:postgres"), data});
        m_port = SilentServer().port();
        m_started = runAsServer(
            {m_bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-l"),
             m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-o"),
             QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories=%2 -c fsync=off -c ssl=on")
                 .arg(m_port)
                 .arg(m_dir.path()),
             QStringLiteral("start")});
    }
    ~TlsServer()
    {
        if (m_started)
            runAsServer({m_bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                         QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool started() const { return m_started; }
    /// Why the server did not start.
    QString problem() const { return m_problem; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("root.crt")); }
    QString otherCaFile() const { return m_dir.filePath(QStringLiteral("other.crt")); }

    /// The server's postgres database, with the given encryption.
    ConnectionSettings settings(ConnectionSettings::Encryption encryption, const QString& ca = {}) const
    {
        ConnectionSettings s;
        s.engine = Engine::PostgreSQL;
        s.host = QStringLiteral("127.0.0.1");
        s.port = m_port;
        s.user = QStringLiteral("postgres");
        s.database = QStringLiteral("postgres");
        s.encryption = encryption;
        s.caFile = ca;
        return s;
    }

private:
    bool run(const QStringList& command)
    {
        QProcess p;
        p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_problem = QStringLiteral("%1 failed: %2").arg(command.first(), QString::fromLocal8Bit(p.readAllStandardError()));
            return false;
        }
        return true;
    }
    bool runAsServer(QStringList command)
    {
        if (::geteuid() == 0)
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--")}
                      + command;
        return run(command);
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_problem;
    int m_port = 0;
    bool m_started = false;
};

} // namespace tavrell::test

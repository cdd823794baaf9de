#pragma once

#include "foundation/DBase.h"

#include <QString>
#include <QStringList>

typedef struct pg_conn PGconn;

namespace tavrell {

/// Why a connection to a PostgreSQL server failed, in words a user
/// understands and with what to do: a wrong or missing password, a server
/// that refuses or cannot be reached, a database or account that does not
/// exist, encryption the server lacks or a certificate that does not verify.
/// `engineText` is libpq's or the server's own text, quoted at the end for
/// the administrator.
QString connectionFailureText(const ConnectionSettings& server, const QString& engineText);

/// What is wrong with the encryption settings before any connection is
/// tried: verification asked without a CA file, or with one that is not
/// there. Empty when nothing is.
QString encryptionSettingsProblem(const ConnectionSettings& server);

/// The server's encryption choices as the logon dialog offers them, in the
/// order of `ConnectionSettings::Encryption`.
QStringList encryptionChoices();
/// Whether `host` names this computer: no host (libpq's local socket), a
/// socket folder, "localhost", a loopback address or the computer's name.
bool isThisComputer(const QString& host);
/// The encryption a new connection to `host` starts with: a server on this
/// computer when it offers it (nothing crosses the network); any other
/// server encrypted, its certificate verified when a CA file is given.
ConnectionSettings::Encryption defaultEncryption(const QString& host, const QString& caFile = {});

/// The ini form of a choice ("prefer", "require", "verify-full") and back;
/// an unknown text reads as WhenOffered.
QString encryptionKey(ConnectionSettings::Encryption encryption);
ConnectionSettings::Encryption encryptionFromKey(const QString& key);

/// The name a connection gives itself on the server (`application_name`):
/// the program, the computer and, once known, the employee's logon, e.g.
/// "Tavrell ws-anna ann". The session row's logon time (`sessionTag`,
/// when given) makes it unique, so that a live session can be told from a
/// session row left behind.
QString workstationName(const QString& logon = {}, const QString& sessionTag = {});

/// Why an empty server database cannot take a new office through this
/// account: the account may not create its tables (it must own the
/// database) or may not install the text extension it needs. Empty when it
/// can. Asked before anyone types the first employee's details.
QString newServerOfficeProblem(DBase& db);

/// A connection attempt to a PostgreSQL server that does not block: each
/// `step` waits at most the given time for the server and moves the
/// attempt on, so that the caller can keep its window alive and let the
/// user cancel. The attempt gives up after 10 seconds of silence. Only
/// proves that the server can be reached with these settings; the office
/// is then opened by `DBase`.
class ServerProbe {
public:
    enum class State { Waiting, Connected, Failed };

    explicit ServerProbe(const ConnectionSettings& server);
    ~ServerProbe();
    ServerProbe(const ServerProbe&) = delete;
    ServerProbe& operator=(const ServerProbe&) = delete;

    /// Moves the attempt on, waiting up to `waitMs` for the server.
    State step(int waitMs);
    State state() const { return m_state; }
    /// libpq's text of a failed attempt.
    QString engineText() const { return m_engineText; }
    /// The encryption of the connection made (Connected only).
    ConnectionSecurity security() const { return m_security; }

private:
    void finish(State state);

    ConnectionSettings m_server;
    PGconn* m_conn = nullptr;
    State m_state = State::Waiting;
    int m_polling = 0;   // libpq's last PostgresPollingStatusType
    qint64 m_deadline = 0;
    QString m_engineText;
    ConnectionSecurity m_security;
};

} // namespace tavrell

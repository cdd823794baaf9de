/*
 * Helps the user connect to a PostgreSQL server: it turns the engine's failure texts into advice,
 * checks and translates the encryption settings, composes the name of a session, and tells whether
 * an account may create an office. It also tries out a connection without blocking for long. A
 * ServerProbe begins the connect in its constructor, and its owner calls step() until the state is
 * no longer Waiting; finish() then keeps the failure text or the TLS details and closes the
 * connection.
 */
#include "foundation/ServerConnection.h"

#include "foundation/DbError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <libpq-fe.h>
#include <poll.h>

namespace tavrell {

namespace {

// One case of the failure table: what the engine's text holds, and what
// the user reads. %1 host, %2 port, %3 database, %4 user, %5 CA file.
struct FailureCase {
    // Must be in lower case, as it is sought in the lower-cased engine text. One that ends in a
    // double quote counts only when the text also says "does not exist".
    const char* needle;
    const char* text;
};

// The first case that fits wins, so the order matters. A pg_hba.conf refusal can read "no
// pg_hba.conf entry for host ..., no encryption" and fits two cases; "no encryption" stands first
// because its advice is the more exact one.
const FailureCase FailureCases[] = {
    {"password authentication failed",
     "The server %1 refused the password of the database account %4.\n\nType the server password again (the "
     "account's password on the database server, not the employee's logon password)."},
    {"no password supplied",
     "The server %1 asks for the password of the database account %4.\n\nType it under Password in the server "
     "part (\"Save server password\" keeps it in the keyring)."},
    {"server does not support ssl",
     "The server %1 offers no encryption, and this connection requires it.\n\nTurn TLS on at the server (ssl = on "
     "in postgresql.conf, with its certificate), or ask the server's administrator."},
    {"certificate verify failed",
     "The server's certificate could not be verified with the CA file %5.\n\nChoose the CA file that signed the "
     "server's certificate (the server's administrator has it)."},
    {"does not match host name",
     "The server's certificate names another computer than %1.\n\nConnect by the name the certificate gives, or "
     "ask the server's administrator for a certificate that names %1."},
    {"root certificate file",
     "The CA certificate file %5 cannot be read.\n\nChoose the CA file that signed the server's certificate."},
    {"no encryption",
     "The server %1 accepts the account %4 only over an encrypted connection.\n\nChoose \"Require encryption\" "
     "(or verify the server's certificate) under Encryption."},
    {"no pg_hba.conf entry",
     "The server %1 does not accept connections from this computer for the account %4 and the database %3.\n\n"
     "The server's administrator adds a line for them to pg_hba.conf."},
    {"database \"", // ... does not exist
     "The server %1 has no database named %3.\n\nCheck the name, or create the database on the server "
     "(createdb --owner=%4 %3)."},
    {"role \"", // ... does not exist
     "The server %1 has no database account %4.\n\nCheck the user name, or create the account on the server "
     "(createuser --pwprompt %4)."},
    {"could not translate host name",
     "The computer %1 is not known on the network.\n\nCheck the server's name or address."},
    {"connection refused",
     "No database server answers at %1, port %2.\n\nCheck that the server is running, that the address and port "
     "are right, and that it listens on the network (listen_addresses in postgresql.conf)."},
    {"timeout expired",
     "The server %1 did not answer (port %2).\n\nCheck the address and the network, and that a firewall lets "
     "port %2 through."},
    {"no route to host",
     "The server %1 cannot be reached from this computer.\n\nCheck the address and the network."},
    {"network is unreachable",
     "The server %1 cannot be reached from this computer.\n\nCheck the address and the network."},
    {"too many clients",
     "The server %1 has no free connection left.\n\nTry again later, or ask the server's administrator to allow "
     "more connections (max_connections)."},
    {"remaining connection slots",
     "The server %1 has no free connection left.\n\nTry again later, or ask the server's administrator to allow "
     "more connections (max_connections)."},
    {"starting up",
     "The server %1 is starting.\n\nTry again in a moment."},
    {"shutting down",
     "The server %1 is shutting down.\n\nTry again when it is back."},
    {"server closed the connection unexpectedly",
     "The server %1 closed the connection at once.\n\nIt may be restarting; try again in a moment."},
};

// Keeps 63 bytes, the most the server stores, without cutting a character.
QString serverNameLength(QString name)
{
    // Bytes are counted but characters removed: 40 letters of two bytes each make 80 bytes and
    // lose nine letters, which leaves 31 letters in 62 bytes.
    while (name.toUtf8().size() > 63)
        name.chop(1);
    return name;
}

} // namespace

QString connectionFailureText(const ConnectionSettings& server, const QString& engineText)
{
    // Kept in its own case for the quotation at the end; only the copy used for matching is
    // lowered.
    const QString engine = engineText.trimmed();
    const QString lower = engine.toLower();
    for (const FailureCase& c : FailureCases) {
        const QString needle = QString::fromLatin1(c.needle);
        if (!lower.contains(needle))
            continue;
        // "database "x" does not exist" and "role "x" does not exist" only.
        if (needle.endsWith(u'"') && !lower.contains(QLatin1String("does not exist")))
            continue;
        // Not arg(): a case names only some of the five, and arg() would
        // number the ones it finds anew.
        QString text = QString::fromUtf8(c.text);
        // The order must follow the numbering of the table's placeholders, %1 to %5.
        const QString values[] = {server.host, QString::number(server.port), server.database, server.user,
                                  server.caFile};
        // Only the "%1" inside "%%1" is arg()'s placeholder, so i = 0 builds "%1" (the host) and i
        // = 4 builds "%5" (the CA file). replace() changes every occurrence, which cases that name
        // the host twice need.
        for (int i = 0; i < 5; ++i)
            text.replace(QStringLiteral("%%1").arg(i + 1), values[i]);
        // arg() applies to this last literal alone, so percent signs in the text before it are
        // left as they are.
        return text + QStringLiteral("\n\n(The server said: %1)").arg(engine);
    }
    // Reached by wordings no case fits; the engine's own text then has to explain the failure.
    return QStringLiteral("The database server %1 refused the connection.\n\n%2").arg(server.describe(), engine);
}

QString encryptionSettingsProblem(const ConnectionSettings& server)
{
    // Only full verification needs a CA file; under the other choices whatever the path holds
    // raises no objection. An empty result means there is nothing to object to.
    if (server.engine != Engine::PostgreSQL || server.encryption != ConnectionSettings::Encryption::VerifyCertificate)
        return {};
    // Said here in words; libpq would name a default file in the home folder.
    if (server.caFile.trimmed().isEmpty())
        return QStringLiteral("The server's certificate is to be verified, but no CA certificate file is named.\n\n"
                              "Choose the CA file the server's certificate was signed with (the administrator of "
                              "the server has it).");
    // isFile() is also false for a folder, so naming the certificate's directory ends here too.
    if (!QFileInfo(server.caFile).isFile())
        return QStringLiteral("The CA certificate file %1 does not exist.\n\nChoose the CA file the server's "
                              "certificate was signed with.")
            .arg(server.caFile);
    // Qt's driver turns every ';' of the connection options into a blank.
    if (server.caFile.contains(u';'))
        return QStringLiteral("The path of the CA certificate file must not contain ';': %1").arg(server.caFile);
    return {};
}

QStringList encryptionChoices()
{
    return {QStringLiteral("When the server offers it"), QStringLiteral("Require encryption"),
            QStringLiteral("Require encryption and verify the server's certificate")};
}

bool isThisComputer(const QString& host)
{
    // The text alone is judged and no name is looked up, so this machine's own network address
    // counts as another computer. An empty host or one that begins with a slash means a local
    // socket to libpq.
    const QString h = host.trimmed().toLower();
    if (h.isEmpty() || h.startsWith(u'/') || h == u"localhost" || h.endsWith(QLatin1String(".localhost")))
        return true;
    // Loopback addresses as libpq takes them (the whole of 127.0.0.0/8).
    static const QRegularExpression loopbackV4(QStringLiteral(R"(^127(\.\d{1,3}){3}$)"));
    if (loopbackV4.match(h).hasMatch() || h == u"::1" || h == u"0:0:0:0:0:0:0:1")
        return true;
    const QString name = QSysInfo::machineHostName().toLower();
    // The dot keeps similar names apart: on a machine called "desk", the host "desk.office" is
    // this computer and "desktop" is not.
    return !name.isEmpty() && (h == name || h.startsWith(name + u'.'));
}

ConnectionSettings::Encryption defaultEncryption(const QString& host, const QString& caFile)
{
    // A local host gets WhenOffered even if a CA file is named; the file decides only for other
    // computers.
    if (isThisComputer(host))
        return ConnectionSettings::Encryption::WhenOffered;
    return caFile.trimmed().isEmpty() ? ConnectionSettings::Encryption::Required
                                      : ConnectionSettings::Encryption::VerifyCertificate;
}

QString encryptionKey(ConnectionSettings::Encryption encryption)
{
    // The keys are libpq's own sslmode words, and encryptionFromKey() reads them back. There is no
    // default branch: an enumerator added without a case here would come out as "prefer".
    switch (encryption) {
    case ConnectionSettings::Encryption::Required:
        return QStringLiteral("require");
    case ConnectionSettings::Encryption::VerifyCertificate:
        return QStringLiteral("verify-full");
    case ConnectionSettings::Encryption::WhenOffered:
        break;
    }
    return QStringLiteral("prefer");
}

ConnectionSettings::Encryption encryptionFromKey(const QString& key)
{
    const QString k = key.trimmed().toLower();
    if (k == u"require")
        return ConnectionSettings::Encryption::Required;
    if (k == u"verify-full")
        return ConnectionSettings::Encryption::VerifyCertificate;
    // Every other key, an empty one included, reads as WhenOffered, so a new key in
    // encryptionKey() needs its own line here as well.
    return ConnectionSettings::Encryption::WhenOffered;
}

QString workstationName(const QString& logon, const QString& sessionTag)
{
    // The parts run from the general to the particular; an empty logon or tag is left out, so no
    // double blank appears for it.
    QStringList parts{QCoreApplication::applicationName(), QSysInfo::machineHostName()};
    if (!logon.isEmpty())
        parts << logon;
    if (!sessionTag.isEmpty())
        parts << sessionTag;
    // The session tag goes last and must survive the cut: the names before
    // it give way first.
    QString name = parts.join(u' ');
    if (!sessionTag.isEmpty() && name.toUtf8().size() > 63) {
        // With plain ASCII names and a tag of 8 characters, the head is cut to 63 - 8 - 1 = 54
        // characters; the blank and the tag then fill the 63 exactly.
        const QString head = serverNameLength(parts.mid(0, parts.size() - 1).join(u' ').left(63 - sessionTag.size() - 1));
        name = head + u' ' + sessionTag;
    }
    return serverNameLength(name);
}

QString newServerOfficeProblem(DBase& db)
{
    if (db.engine() != Engine::PostgreSQL)
        return {};
    // PostgreSQL raises an error, rather than answering false, when has_schema_privilege() is
    // asked about a schema that does not exist.
    const QString schema = db.settings().schema.isEmpty() ? QStringLiteral("public") : db.settings().schema;
    const bool canCreate =
        db.scalar(QStringLiteral("SELECT has_schema_privilege(?, 'CREATE')"), {schema}).toBool();
    // The extension is made once per database; an account that may create
    // objects in the database may install it (it is a trusted extension).
    const bool hasCitext = db.scalar(QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'citext'")).isValid();
    const bool canExtend = hasCitext
        || db.scalar(QStringLiteral("SELECT has_database_privilege(current_database(), 'CREATE')")).toBool();
    if (canCreate && canExtend)
        return {};
    // Both names are asked of the server, so the commands in the message name the account and
    // database actually in effect.
    const QString user = db.scalar(QStringLiteral("SELECT current_user")).toString();
    const QString database = db.scalar(QStringLiteral("SELECT current_database()")).toString();
    return QStringLiteral("The database account %1 may not create the office's tables in the database %2: the "
                          "account must own the database.\n\nOn the server, as the postgres user: "
                          "ALTER DATABASE %2 OWNER TO %1; then, connected to %2: ALTER SCHEMA public OWNER TO %1; "
                          "or create the database with createdb --owner=%1 %2.")
        .arg(user, database);
}

ServerProbe::ServerProbe(const ConnectionSettings& server) : m_server(server)
{
    // Quotes a value for a libpq connection string. Backslashes are doubled first, as otherwise
    // those put before the quotes would be doubled too: a'b\c becomes 'a\'b\\c'. The outer quotes
    // let a value hold blanks or be empty.
    const auto value = [](const QString& v) {
        QString escaped = v;
        escaped.replace(u'\\', QStringLiteral("\\\\"));
        escaped.replace(u'\'', QStringLiteral("\\'"));
        return u'\'' + escaped + u'\'';
    };
    QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 ")
                           .arg(value(server.host), QString::number(server.port), value(server.database),
                                value(server.user));
    // Without this entry libpq may still find a password in its environment or password file.
    if (!server.password.isEmpty())
        conninfo += QStringLiteral("password=%1 ").arg(value(server.password));
    conninfo += server.connectOptions();
    QByteArray bytes = conninfo.toUtf8();
    m_conn = PQconnectStart(bytes.constData());
    // PQconnectStart() has made its own copies by now, so both buffers that spelled out the
    // password can be overwritten.
    bytes.fill('\0');
    conninfo.fill(u'\0');
    // A fixed point in time for the whole attempt, however many steps it takes.
    m_deadline = QDateTime::currentMSecsSinceEpoch() + 10000;
    // libpq asks that a fresh connection be treated as if the last poll had wanted to write.
    m_polling = PGRES_POLLING_WRITING;
    // Null means libpq could not even allocate the connection, so there is no error text to fetch
    // and nothing to close. A connection that is bad from the start, say through an option libpq
    // rejects, has both and goes through finish().
    if (!m_conn) {
        m_engineText = QStringLiteral("out of memory");
        m_state = State::Failed;
    } else if (PQstatus(m_conn) == CONNECTION_BAD) {
        finish(State::Failed);
    }
}

ServerProbe::~ServerProbe()
{
    // Still set only when the probe is given up while waiting; finish() clears it.
    if (m_conn)
        PQfinish(m_conn);
}

void ServerProbe::finish(State state)
{
    m_state = state;
    if (state == State::Failed) {
        // The text belongs to the connection and must be copied before PQfinish(). One set
        // beforehand is kept, as for a timeout, of which libpq knows nothing.
        if (m_engineText.isEmpty() && m_conn)
            m_engineText = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    } else if (m_conn && PQsslInUse(m_conn)) {
        m_security.encrypted = true;
        m_security.protocol = QString::fromLatin1(PQsslAttribute(m_conn, "protocol"));
        m_security.cipher = QString::fromLatin1(PQsslAttribute(m_conn, "cipher"));
        // Taken from the mode asked for: under verify-full libpq completes no connection whose
        // certificate fails the check, so being connected is the proof.
        m_security.certificateVerified = m_server.encryption == ConnectionSettings::Encryption::VerifyCertificate;
    }
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

ServerProbe::State ServerProbe::step(int waitMs)
{
    // finish() has released the connection by then, so further calls must stop here; they return
    // the same result again.
    if (m_state != State::Waiting)
        return m_state;
    // libpq is asked again only once its socket is ready: before that it
    // would take an unfinished connect for a finished one.
    pollfd fd{};
    // Asked anew at every step, since libpq may change sockets during the attempt, for instance
    // when it moves on to the host's next address.
    fd.fd = PQsocket(m_conn);
    fd.events = m_polling == PGRES_POLLING_READING ? POLLIN : POLLOUT;
    // Waits at most waitMs; 0 only looks, and a negative value would wait without limit and keep
    // the deadline from being checked. With no socket the step goes straight on, so that libpq
    // gives its verdict.
    const int ready = fd.fd >= 0 ? ::poll(&fd, 1, waitMs) : 1;
    if (ready == 0) {
        // The deadline is checked only when a wait ends with nothing ready. With a waitMs of 100,
        // a silent server fails after roughly a hundred steps, and the text set here is one the
        // failure table knows.
        if (QDateTime::currentMSecsSinceEpoch() > m_deadline) {
            m_engineText = QStringLiteral("timeout expired");
            finish(State::Failed);
        }
        return m_state;
    }
    // Unless it is final, the result says whether the next step has to wait for reading or for
    // writing.
    m_polling = PQconnectPoll(m_conn);
    if (m_polling == PGRES_POLLING_OK)
        finish(State::Connected);
    else if (m_polling == PGRES_POLLING_FAILED)
        finish(State::Failed);
    return m_state;
}

} // namespace tavrell

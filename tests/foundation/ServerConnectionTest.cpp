/*
 * Checks how a connection to a PostgreSQL server is described, encrypted, refused, lost and won
 * back, and what then becomes of the user's session row in rts. The plain tests start from one
 * made-up set of settings and look only at texts and options; the TLS test opens real connections
 * against a server it starts itself. The parameterised tests run on SQLite and PostgreSQL, and
 * those that need a server process to end skip SQLite. They share a pattern: log on or connect,
 * end the server process from a second connection, then look at the error, the reconnect or the
 * next logon. Messages are collected rather than shown, so tests count them.
 */
#include "foundation/RecSet.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/OfficeLocation.h"
#include "foundation/PasswordHash.h"
#include "foundation/RecSet.h"
#include "foundation/ServerConnection.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"
#include "support/DbFixture.h"
#include "support/Installation.h"
#include "support/ScriptedMessages.h"
#include "support/TlsServer.h"


using namespace tavrell;
using namespace tavrell::test;

namespace {

using Encryption = ConnectionSettings::Encryption;

// The names here are repeated word for word in the expected texts below, such as "db.office, port
// 5433" and "createdb --owner=tavrell office", so a value changed here has to be changed there
// too. No encryption is chosen; a test that depends on one sets it on its own copy.
ConnectionSettings officeServer()
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = QStringLiteral("db.office");
    s.port = 5433;
    s.database = QStringLiteral("office");
    s.user = QStringLiteral("tavrell");
    s.caFile = QStringLiteral("/etc/tavrell/root.crt");
    return s;
}

// Drives the probe until it is Connected or Failed. There is no limit on the number of steps, so
// it suits only a server that answers or refuses; a silent one would keep the loop going, which is
// why the silent server test counts its steps instead.
ServerProbe::State waitFor(ServerProbe& probe)
{
    while (probe.step(50) == ServerProbe::State::Waiting) {
    }
    return probe.state();
}

} // namespace

TEST(ConnectionFailureTest, EachFailureIsSaidInWordsWithWhatToDo)
{
    // Each row pairs the raw text of a failure with two fragments the message must hold: what
    // happened, and what to do about it. Fragments leave the rest of the wording free to change.
    struct Case {
        const char* name;
        const char* engine;
        const char* says;
        const char* advice;
    };
    // Several rows differ in few words, and the message must still tell them apart. The two
    // pg_hba.conf refusals name the same host, user and database; only the ending, "SSL
    // encryption" or "no encryption", decides between advice about pg_hba.conf and advice to
    // require encryption. The last row matches no known failure, so the general sentence must
    // carry the server's own words.
    const Case cases[] = {
        {"wrong password", "connection to server at \"db.office\", port 5433 failed: FATAL:  password authentication "
                           "failed for user \"tavrell\"",
         "refused the password of the database account tavrell", "Type the server password again"},
        {"no password", "fe_sendauth: no password supplied", "asks for the password of the database account tavrell",
         "Type it under Password"},
        {"refused", "connection to server at \"db.office\", port 5433 failed: Connection refused\n\tIs the server "
                    "running on that host and accepting TCP/IP connections?",
         "No database server answers at db.office, port 5433", "listen_addresses"},
        {"unknown host", "could not translate host name \"db.office\" to address: Name or service not known",
         "The computer db.office is not known", "Check the server's name"},
        {"silent", "timeout expired", "did not answer", "firewall"},
        {"database missing", "FATAL:  database \"office\" does not exist", "has no database named office",
         "createdb --owner=tavrell office"},
        {"account missing", "FATAL:  role \"tavrell\" does not exist", "has no database account tavrell",
         "createuser --pwprompt tavrell"},
        {"not allowed here", "FATAL:  no pg_hba.conf entry for host \"10.0.0.5\", user \"tavrell\", database "
                             "\"office\", SSL encryption",
         "does not accept connections from this computer", "pg_hba.conf"},
        {"only encrypted", "FATAL:  no pg_hba.conf entry for host \"10.0.0.5\", user \"tavrell\", database "
                           "\"office\", no encryption",
         "only over an encrypted connection", "Require encryption"},
        {"no TLS at the server", "server does not support SSL, but SSL was required",
         "offers no encryption, and this connection requires it", "ssl = on"},
        {"certificate not trusted", "SSL error: certificate verify failed", "could not be verified with the CA file "
                                                                            "/etc/tavrell/root.crt",
         "Choose the CA file"},
        {"certificate for another name", "server certificate for \"db2.office\" does not match host name "
                                         "\"db.office\"",
         "names another computer than db.office", "Connect by the name"},
        {"full", "FATAL:  sorry, too many clients already", "has no free connection left", "max_connections"},
        {"anything else", "FATAL:  something new", "The database server tavrell@db.office:5433/office refused the "
                                                   "connection",
         "something new"},
    };
    // Only the first line of the server's text is looked for in the third check. The refused
    // connection, for example, goes on after a line break with "Is the server running on that
    // host", and that part may be left out.
    for (const Case& c : cases) {
        const QString text = connectionFailureText(officeServer(), QString::fromUtf8(c.engine));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.advice))) << c.name << ": " << text.toStdString();
        // The administrator still reads the server's own words.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.engine).trimmed().section(u'\n', 0, 0)))
            << c.name << ": " << text.toStdString();
    }
}

TEST(ConnectionFailureTest, TheEncryptionChoiceGoesIntoTheConnectionAndTheIni)
{
    struct Case {
        const char* name;
        Encryption encryption;
        const char* key;
        const char* option;
    };
    const Case cases[] = {
        {"when offered", Encryption::WhenOffered, "prefer", ""},
        {"required", Encryption::Required, "require", "sslmode=require"},
        {"verified", Encryption::VerifyCertificate, "verify-full", "sslmode=verify-full sslrootcert='/etc/tavrell/root.crt'"},
    };
    for (const Case& c : cases) {
        ConnectionSettings s = officeServer();
        s.encryption = c.encryption;
        s.applicationName = QStringLiteral("Tavrell ws-1 ann");
        const QString options = s.connectOptions();
        // An option that names no sslmode must leave the word out altogether. The next check
        // cannot show that, since a search for an empty text succeeds in any string.
        EXPECT_EQ(options.contains(u"sslmode"), *c.option != 0) << c.name << ": " << options.toStdString();
        EXPECT_TRUE(options.contains(QString::fromUtf8(c.option))) << c.name << ": " << options.toStdString();
        EXPECT_TRUE(options.contains(u"application_name='Tavrell ws-1 ann'")) << c.name << ": " << options.toStdString();
        // The key and its reading are checked as a pair, so that a choice saved under its key
        // comes back as the same choice: Required gives "require", and "require" gives Required.
        EXPECT_EQ(encryptionKey(c.encryption), c.key) << c.name;
        EXPECT_EQ(encryptionFromKey(c.key), c.encryption) << c.name;
    }
    // A key that matches no choice is read as WhenOffered, the least strict of the three, instead
    // of being an error.
    EXPECT_EQ(encryptionFromKey("anything"), Encryption::WhenOffered);
    // A quote or a ';' in a value cannot end it early.
    ConnectionSettings odd = officeServer();
    // The two characters are treated differently. The quote stays, behind a backslash, while the
    // semicolon is dropped, because Qt splits its connect options at semicolons. So it's;x arrives
    // as it\'sx.
    odd.applicationName = QStringLiteral("it's;x");
    EXPECT_TRUE(odd.connectOptions().contains(u"application_name='it\\'sx'")) << odd.connectOptions().toStdString();
}

TEST(ConnectionFailureTest, TheServerChoiceIsRememberedWithItsEncryption)
{
    QTemporaryDir dir;
    Installation installation(dir.path());
    ConnectionSettings s = officeServer();
    s.encryption = Encryption::VerifyCertificate;
    rememberOffice(programSection(), s);
    auto remembered = rememberedServer(programSection());
    // Stops the test here when nothing was remembered, as the lines after it read through the
    // optional.
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->encryption, Encryption::VerifyCertificate);
    EXPECT_EQ(remembered->caFile, s.caFile);
    // The settings still name the CA file from the first round; only the choice changes. Saving
    // them again must therefore also clear the file remembered before, or the old path would come
    // back with a choice that does not use it.
    s.encryption = Encryption::Required;
    rememberOffice(programSection(), s);
    remembered = rememberedServer(programSection());
    EXPECT_EQ(remembered->encryption, Encryption::Required);
    EXPECT_EQ(remembered->caFile, "") << "a CA file only goes with the choice that uses it";
}

TEST(ConnectionFailureTest, WorkstationNamesKeepTheSessionWithinTheServersLimit)
{
    const QString tag = QStringLiteral("12-20261218081500");
    // The 40 letters and the 17 characters of the tag already take 57 of the 63 bytes PostgreSQL
    // keeps of an application name, leaving six for whatever else belongs in it. The server cuts a
    // longer name at its end, which is where the tag stands, so the shortening has to happen
    // before the name is sent and must spare the tag.
    const QString name = workstationName(QString(40, u'a'), tag);
    EXPECT_LE(name.toUtf8().size(), 63);
    EXPECT_TRUE(name.endsWith(tag)) << name.toStdString();
    EXPECT_TRUE(workstationName("ann").endsWith(" ann"));
}

// A server's description names its user, host, port and database as typed:
// a "%3" in a name was once filled in with the port.
TEST(ConnectionFailureTest, AServersDescriptionKeepsPercentSignsOfItsNames)
{
    // The names hold the place markers of QString::arg. Filled in by chained arg() calls, a
    // pattern like %1@%2:%3/%4 would first become ann%2@%2:%3/%4, and the host would then land
    // inside the user's name as well.
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.user = QStringLiteral("ann%2");
    s.host = QStringLiteral("db%3.lan");
    s.port = 5433;
    s.database = QStringLiteral("office%1");
    EXPECT_EQ(s.describe(), QStringLiteral("ann%2@db%3.lan:5433/office%1"));
}

TEST(ConnectionFailureTest, ASilentServerCanBeGivenUpOn)
{
    // Accepts the connection and never says a word, like a server that hangs.
    SilentServer silent;
    // A port of zero would mean that nothing is listening, and the probe would then meet a refusal
    // instead of silence.
    ASSERT_GT(silent.port(), 0);
    ConnectionSettings s = officeServer();
    s.host = QStringLiteral("127.0.0.1");
    s.port = silent.port();
    // Declared after the server, so it is destroyed first, while it is still Waiting and the
    // connection is still open. That is the case of a caller who gives up.
    ServerProbe probe(s);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(probe.step(10), ServerProbe::State::Waiting) << "step " << i;
    // Giving up is the caller's: the probe just goes away.
}

TEST(TlsConnectionTest, TheEncryptionChoiceIsHeldToOnARealServer)
{
    TlsServer server;
    if (!server.started()) {
        // A CI run must not pass by leaving these checks out, so a TLS server that does not start
        // is a failure there and a skip elsewhere.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << server.problem().toStdString();
        GTEST_SKIP() << server.problem().toStdString();
    }
    // Shared by the blocks below. Those that expect a refusal clear it first, because they require
    // exactly one message and would otherwise count those of an earlier block.
    ScriptedMessages messages;
    {
        // Verified against its own CA: accepted, and said so.
        DBase db;
        ASSERT_TRUE(db.DBInit(server.settings(Encryption::VerifyCertificate, server.caFile())))
            << messages.texts().join("|").toStdString();
        const ConnectionSecurity security = db.security();
        EXPECT_TRUE(security.encrypted);
        EXPECT_TRUE(security.certificateVerified);
        EXPECT_TRUE(security.describe(Engine::PostgreSQL).startsWith("Encrypted (TLS"))
            << security.describe(Engine::PostgreSQL).toStdString();
        EXPECT_TRUE(security.describe(Engine::PostgreSQL).endsWith("server certificate verified"));
        // Asks the server about its own side of the connection, so that security() is not the only
        // witness to the encryption.
        EXPECT_TRUE(db.scalar("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").toBool());
    }
    {
        // Verified against a CA that did not sign it: refused in words.
        messages.clear();
        DBase db;
        EXPECT_FALSE(db.DBInit(server.settings(Encryption::VerifyCertificate, server.otherCaFile())));
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().contains("could not be verified with the CA file"))
            << messages.texts().first().toStdString();
    }
    {
        // Verification asked without any CA file: refused before connecting.
        messages.clear();
        DBase db;
        EXPECT_FALSE(db.DBInit(server.settings(Encryption::VerifyCertificate)));
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().contains("no CA certificate file is named"))
            << messages.texts().first().toStdString();
    }
    {
        // Required: encrypted, the certificate not checked; the probe sees the same.
        DBase db;
        ASSERT_TRUE(db.DBInit(server.settings(Encryption::Required)));
        EXPECT_TRUE(db.security().encrypted);
        EXPECT_FALSE(db.security().certificateVerified);
        // The probe asks for more than the connection above, verification with the right CA file,
        // and so must report a verified certificate where db does not.
        ServerProbe probe(server.settings(Encryption::VerifyCertificate, server.caFile()));
        EXPECT_EQ(waitFor(probe), ServerProbe::State::Connected) << probe.engineText().toStdString();
        EXPECT_TRUE(probe.security().certificateVerified);
    }
    // Required of a server without TLS (the shared test server has none): refused.
    if (const auto plain = postgresNetworkSettings()) {
        messages.clear();
        ConnectionSettings s = *plain;
        s.encryption = Encryption::Required;
        DBase db;
        EXPECT_FALSE(db.DBInit(s));
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().contains("offers no encryption, and this connection requires it"))
            << messages.texts().first().toStdString();
        ServerProbe probe(s);
        EXPECT_EQ(waitFor(probe), ServerProbe::State::Failed);
        // The same DBase is used again after its refusal, so a failed DBInit must leave it able to
        // connect. Against this server WhenOffered goes through without encryption, and the
        // description has to say so.
        s.encryption = Encryption::WhenOffered;
        ASSERT_TRUE(db.DBInit(s));
        EXPECT_FALSE(db.security().encrypted);
        EXPECT_TRUE(db.security().describe(Engine::PostgreSQL).startsWith("Not encrypted: ")) << "said plainly";
    }
}

/// A connection whose server process goes away mid-work.
class LostConnectionTest : public InstalledDbTest {
protected:
    // Gives user 1 the name and password that logon() below sends. The checks on rts with uid = 1
    // rely on this being the same user.
    void prepare() override
    {
        db().Execute("UPDATE users SET Name = 'Ann', Logon = 'ann', Password = ? WHERE id = 1",
                     {PasswordHash::hash("Secret1")});
    }
    /// Ends the server process of `victim` from another connection, as an
    /// administrator's pg_terminate_backend or a server restart does.
    void terminate(DBase& victim)
    {
        // The process number has to be read before the connection is ended, since it is what the
        // other connection aims at. A failed ASSERT in this helper only leaves the helper; the
        // calling test carries on.
        const int pid = victim.serverProcessId();
        ASSERT_GT(pid, 0);
        DBase admin;
        ConnectionSettings s = settings();
        s.schema.clear();
        ASSERT_TRUE(admin.DBInit(s));
        // True means only that the signal was sent. Without the wait that follows, the caller's
        // next statement could still reach a living process and succeed.
        EXPECT_TRUE(admin.scalar("SELECT pg_terminate_backend(?)", {pid}).toBool());
        // The server process is gone once the server no longer lists it.
        while (admin.scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = ?", {pid}).toInt() > 0) {
        }
    }
    // The office handed in need not be open: the request carries the connection settings, and
    // tests use the office for statements once the logon has succeeded.
    LogonResult logon(DBase& office, Session& session)
    {
        LogonRequest request;
        request.logon = "ann";
        request.password = "Secret1";
        request.connection = settings();
        return DoLogon(office, session, request, nullptr);
    }

    ScriptedMessages messages;
};
TAVRELL_BOTH_ENGINES(LostConnectionTest);

TEST_P(LostConnectionTest, ALostServerIsSaidInWordsAndTheConnectionComesBack)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "a server connection";
    DBase& office = second();
    int told = 0;
    office.setConnectionLostHandler([&told] { ++told; });
    const QString name = "Tavrell test-ws ann";
    // Set before the loss so that the last check can show that reconnect() names the new server
    // session too; a new session starts without the settings of the old one.
    office.setApplicationName(name);
    terminate(office);
    try {
        // The loss is discovered by a statement, not at the moment the process ends. This first
        // one must throw ConnectionLost, set connectionLost() and call the handler once.
        office.scalar("SELECT count(*) FROM users");
        FAIL() << "a statement on a terminated connection succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
        EXPECT_TRUE(e.text().contains("The connection to the database server")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("FATAL")) << e.text().toStdString();
    }
    EXPECT_TRUE(office.connectionLost());
    EXPECT_EQ(told, 1);
    // Later statements fail the same way without asking the server, and tell no more.
    EXPECT_THROW(office.OpenRecordset("SELECT * FROM users"), DbError);
    EXPECT_EQ(told, 1);

    QString error;
    ASSERT_TRUE(office.reconnect(&error)) << error.toStdString();
    EXPECT_FALSE(office.connectionLost());
    EXPECT_EQ(office.scalar("SELECT count(*) FROM users").toInt(), 1);
    // The connection keeps its name for the administrator.
    EXPECT_EQ(office.scalar("SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()").toString(),
              name);
}

TEST_P(LostConnectionTest, TheChangeMarkOfALostConnectionIsSaidLostAndAskedAgainOnceItIsBack)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "a server connection";
    DBase& office = second();
    const std::optional<QString> before = office.changeMark();
    ASSERT_TRUE(before.has_value());
    terminate(office);
    try {
        office.changeMark();
        FAIL() << "a change mark was read on a terminated connection";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
    }
    EXPECT_TRUE(office.connectionLost());

    QString error;
    ASSERT_TRUE(office.reconnect(&error)) << error.toStdString();
    // The new server session knows nothing the old one was given.
    const std::optional<QString> after = office.changeMark();
    // Both marks are known to hold a value by now, so the comparison below is between two marks
    // and not between a mark and nothing.
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(after, before) << "a mark kept under the lost connection must not meet one of the new";
    EXPECT_TRUE(office.changeMark().has_value()) << "asked again on the new connection";
}

TEST_P(LostConnectionTest, ASessionLeftByALostConnectionIsTakenOverWithoutAsking)
{
    {
        DBase first;
        Session session;
        ASSERT_EQ(logon(first, session), LogonResult::LoggedOn) << messages.texts().join("|").toStdString();
        if (GetParam() == Engine::PostgreSQL) {
            // Named for the administrator: program, computer, employee.
            const QString name = first.scalar("SELECT application_name FROM pg_stat_activity "
                                              "WHERE pid = pg_backend_pid()")
                                     .toString();
            EXPECT_TRUE(name.contains(" ann ")) << name.toStdString();
            terminate(first);
        }
        // The program ends without the server: the row stays.
        first.CloseDB();
        // Notes in this installation's ini which session was left behind, by user and logon time.
        // The next logon finds the row in rts, recognises it by that note and takes it over
        // without a question.
        leaveSessionRow(programSection(), session.userId(), session.LogonTime);
    }
    ASSERT_EQ(db().scalar("SELECT count(*) FROM rts WHERE uid = 1").toInt(), 1);
    {
        DBase next;
        Session session;
        EXPECT_EQ(logon(next, session), LogonResult::LoggedOn);
        EXPECT_TRUE(messages.titles().filter("Already Logged On").isEmpty()) << messages.titles().join("|").toStdString();
        // Still one row: the session left behind was replaced, not joined by a second one.
        EXPECT_EQ(db().scalar("SELECT count(*) FROM rts WHERE uid = 1").toInt(), 1);
        // A session alive elsewhere is still asked about.
        DBase other;
        Session otherSession;
        // Another ini file makes the next logon look like one from a different installation, which
        // has no note of the session. It therefore has to ask, and the No cancels it.
        setIniFilePath(tempPath("elsewhere.ini"));
        messages.answer(vbNo);
        EXPECT_EQ(logon(other, otherSession), LogonResult::Cancelled);
        EXPECT_EQ(messages.titles().filter("Already Logged On").size(), 1);
    }
}

TEST_P(LostConnectionTest, TheEndOfAnEarlierProgramHereLeavesTheSessionOfALaterOneAsItIs)
{
    // Two programs on this computer, the later logon taking the session over.
    DBase first;
    Session earlier;
    ASSERT_EQ(logon(first, earlier), LogonResult::LoggedOn);
    DBase second;
    Session later;
    // Answers the question the second logon raises because the first session is still there. It is
    // the first of the two "Already Logged On" messages counted below.
    messages.answer(vbYes);
    ASSERT_EQ(logon(second, later), LogonResult::LoggedOn);
    ASSERT_EQ(db().scalar("SELECT count(*) FROM rts WHERE uid = 1").toInt(), 1);

    // The earlier one ends without the server: the session it would leave
    // behind is not its own, and the later one still runs.
    leaveSessionRow(programSection(), earlier.userId(), earlier.LogonTime);
    // A third logon shows whether the earlier program's note did harm. Both sessions belong to the
    // same user, so only the logon time tells them apart; the note does not fit the row in rts,
    // and the question must come up a second time.
    DBase third;
    Session next;
    messages.answer(vbNo);
    EXPECT_EQ(logon(third, next), LogonResult::Cancelled);
    EXPECT_EQ(messages.titles().filter("Already Logged On").size(), 2) << messages.titles().join("|").toStdString();
    EXPECT_TRUE(sameSessionTime(
        SqlDialect::fromStorage(db().scalar("SELECT lt FROM rts WHERE uid = 1"), ColumnType::Date).toDateTime(),
        later.LogonTime));

    // Nor does its proper end forget the later one's: that one, ending
    // without the server, is taken over at the next logon without asking.
    forgetSessionRow(programSection(), earlier.userId(), earlier.LogonTime);
    leaveSessionRow(programSection(), later.userId(), later.LogonTime);
    DBase fourth;
    Session last;
    EXPECT_EQ(logon(fourth, last), LogonResult::LoggedOn);
    // The count stays at two, so this logon raised no question: the note now carries the logon
    // time that stands in the row.
    EXPECT_EQ(messages.titles().filter("Already Logged On").size(), 2) << messages.titles().join("|").toStdString();
}

TEST_P(LostConnectionTest, TheSessionIsCheckedAgainAfterAReconnect)
{
    DBase office;
    Session session;
    ASSERT_EQ(logon(office, session), LogonResult::LoggedOn);
    EXPECT_TRUE(session.compareSessionRow(office));
    // Meanwhile the user logged on elsewhere, taking the session over.
    db().Execute("UPDATE rts SET lt = ? WHERE uid = 1", {session.LogonTime.addSecs(5)});
    // The row and its user are unchanged and only the logon time has moved, by five seconds. That
    // is enough for the session to count as taken over: the call returns false and also sets
    // SessionTerminated.
    EXPECT_FALSE(session.compareSessionRow(office));
    EXPECT_TRUE(session.SessionTerminated);
}

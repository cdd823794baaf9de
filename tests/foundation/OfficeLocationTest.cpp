#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/OfficeLocation.h"
#include "foundation/ServerConnection.h"
#include "foundation/PasswordHash.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "support/Installation.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

using namespace tavrell;
using namespace tavrell::test;

TEST(OfficeLocationTest, TypedPathsBecomeAbsolute)
{
    const QString cwd = QDir::currentPath();
    struct Case {
        const char* name;
        QString typed;
        QString expected;
    } cases[] = {
        {"empty", "", ""},
        {"relative name", "office.db", QDir::cleanPath(cwd + "/office.db")},
        {"relative folder", "data/../data/office.db", QDir::cleanPath(cwd + "/data/office.db")},
        {"home", "~/offices/office.db", QDir::cleanPath(QDir::homePath() + "/offices/office.db")},
        {"absolute", "/srv/office/./office.db", "/srv/office/office.db"},
        {"blanks around", "  /srv/office.db ", "/srv/office.db"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(absoluteDatabasePath(c.typed), c.expected) << c.name;
}

TEST(OfficeLocationTest, ServerAddressesAreToldFromFileNames)
{
    struct Case {
        const char* name;
        QString typed;
        bool server;
    } cases[] = {
        {"url", "postgresql://ann@db.office.lan:5433/office", true},
        {"short url", "postgres://db/office", true},
        {"host and port", "db.office.lan:5432", true},
        {"host, port and database", "192.168.1.20:5432/office", true},
        {"user, host and database", "ann@dbhost/office", true},
        {"file name", "office.db", false},
        {"relative path", "data/office.db", false},
        {"absolute path", "/home/ann/office.db", false},
        {"file with an at sign", "ann@home.db", false},
        {"home", "~/office.db", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(looksLikeServerAddress(c.typed), c.server) << c.name;
}

TEST(OfficeLocationTest, AServerAddressGivesItsParts)
{
    const auto server = parseServerAddress("postgresql://ann:secret@db.office.lan:5433/office");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->engine, Engine::PostgreSQL);
    EXPECT_EQ(server->host, "db.office.lan");
    EXPECT_EQ(server->port, 5433);
    EXPECT_EQ(server->user, "ann");
    EXPECT_EQ(server->database, "office");
    EXPECT_EQ(server->password, "") << "a password in an address is not kept";

    const auto bare = parseServerAddress("dbhost:5432");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->host, "dbhost");
    EXPECT_EQ(bare->port, 5432);
    EXPECT_EQ(bare->database, "");
    EXPECT_EQ(parseServerAddress("ann@dbhost/office")->port, 5432);
}

TEST(OfficeLocationTest, ANewConnectionIsEncryptedUnlessTheServerIsOnThisComputer)
{
    using Encryption = ConnectionSettings::Encryption;
    struct Case {
        QString host;
        QString caFile;
        Encryption expected;
    };
    const QString here = QSysInfo::machineHostName();
    const Case cases[] = {
        {"", "", Encryption::WhenOffered},
        {"/var/run/postgresql", "", Encryption::WhenOffered},
        {"localhost", "", Encryption::WhenOffered},
        {"LOCALHOST", "/etc/ca.pem", Encryption::WhenOffered},
        {"127.0.0.1", "", Encryption::WhenOffered},
        {"127.1.2.3", "", Encryption::WhenOffered},
        {"::1", "", Encryption::WhenOffered},
        {here, "", Encryption::WhenOffered},
        {"db.office.lan", "", Encryption::Required},
        {"db.office.lan", "/etc/office-ca.pem", Encryption::VerifyCertificate},
        {"10.0.0.7", "", Encryption::Required},
        {"127.0.0.1.example.com", "", Encryption::Required},
        {"localhostess.lan", "", Encryption::Required},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultEncryption(c.host, c.caFile), c.expected) << c.host.toStdString() << " " << c.caFile.toStdString();

    // An address typed, and a server remembered before anyone chose.
    EXPECT_EQ(parseServerAddress("ann@db.office.lan/office")->encryption, Encryption::Required);
    EXPECT_EQ(parseServerAddress("localhost:5432")->encryption, Encryption::WhenOffered);
    QTemporaryDir dir;
    Installation installation(dir.path());
    WriteIniValue("Server", programSection(), "db.office.lan");
    EXPECT_EQ(rememberedServer(programSection())->encryption, Encryption::Required);
    WriteIniValue("ServerEncryption", programSection(), "prefer");
    EXPECT_EQ(rememberedServer(programSection())->encryption, Encryption::WhenOffered) << "a choice made stays";
}

TEST(OfficeLocationTest, TheChoiceIsRememberedWithoutTheServerPassword)
{
    QTemporaryDir dir;
    Installation installation(dir.path());
    const QString section = programSection();
    EXPECT_FALSE(rememberedServer(section)) << "nothing remembered: a file";

    ConnectionSettings server;
    server.engine = Engine::PostgreSQL;
    server.host = "db.office.lan";
    server.port = 5433;
    server.database = "office";
    server.user = "ann";
    server.password = "ServerSecret";
    rememberOffice(section, server);
    EXPECT_TRUE(writeSavedServerPassword(section, server, true));

    const auto read = rememberedServer(section);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->describe(), "ann@db.office.lan:5433/office");
    EXPECT_EQ(read->password, "");
    EXPECT_EQ(readSavedServerPassword(section, *read), "ServerSecret");
    ConnectionSettings other = *read;
    other.host = "elsewhere";
    EXPECT_FALSE(readSavedServerPassword(section, other)) << "a password belongs to its server";
    QFile ini(iniFilePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("ServerSecret"));

    // Unticked: the saved one is forgotten.
    EXPECT_FALSE(writeSavedServerPassword(section, server, false));
    EXPECT_FALSE(readSavedServerPassword(section, *read));
    EXPECT_TRUE(installation.keyring.secrets.isEmpty());

    // Back to a file: the server is no longer the office.
    rememberOffice(section, ConnectionSettings::sqlite("office.db"));
    EXPECT_FALSE(rememberedServer(section));
    EXPECT_EQ(ReadIniValue("Database", section), absoluteDatabasePath("office.db"));
}

TEST(OfficeLocationTest, AFolderThatCannotBeWrittenIsNamed)
{
    QTemporaryDir dir;
    QFile inTheWay(dir.filePath("plain-file"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    struct Case {
        const char* name;
        QString path;
        bool possible;
    } cases[] = {
        {"existing folder", dir.filePath("office.db"), true},
        {"folders still to make", dir.filePath("a/b/office.db"), true},
        {"a file in the way", dir.filePath("plain-file/sub/office.db"), false},
        {"read-only system folder", "/proc/tavrell/office.db", false},
    };
    for (const Case& c : cases) {
        const QString problem = newOfficeFolderProblem(c.path);
        EXPECT_EQ(problem.isEmpty(), c.possible) << c.name << ": " << problem.toStdString();
        if (!c.possible) {
            EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(QFileInfo(c.path).absolutePath()))) << c.name;
        }
    }
}

class OfficeDatabaseTest : public DbTest {};
TAVRELL_BOTH_ENGINES(OfficeDatabaseTest);

TEST_P(OfficeDatabaseTest, ANewOfficeIsNeverWrittenIntoADatabaseThatHoldsTables)
{
    EXPECT_FALSE(holdsNoTables(db()));
    if (GetParam() == Engine::SQLite) {
        DBase other;
        EXPECT_THROW(other.createDatabase(settings()), DbError);
        return;
    }
    DBase other;
    try {
        other.createDatabase(settings());
        ADD_FAILURE() << "a second office was written into the same database";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("already holds tables")) << e.text().toStdString();
    }
    EXPECT_FALSE(other.isOpen());
}

class ServerLogonTest : public InstalledDbTest {
protected:
    void prepare() override
    {
        db().Execute("UPDATE users SET Name = 'Ann', Logon = 'ann', Password = ? WHERE id = 1",
                     {PasswordHash::hash("Secret1")});
    }
    ScriptedMessages messages;
};
TAVRELL_BOTH_ENGINES(ServerLogonTest);

TEST_P(ServerLogonTest, TheOfficeThatOpenedIsRemembered)
{
    LogonRequest request;
    request.logon = "ann";
    request.password = "Secret1";
    request.database = settings().path;
    if (GetParam() == Engine::PostgreSQL) {
        ConnectionSettings server = settings();
        server.password = "NeverWritten";
        request.connection = server;
    }
    Session session;
    ASSERT_EQ(DoLogon(db(), session, request, nullptr), LogonResult::LoggedOn) << messages.texts().join("|").toStdString();
    const auto server = rememberedServer(programSection());
    if (GetParam() == Engine::SQLite) {
        EXPECT_FALSE(server);
        EXPECT_EQ(ReadIniValue("Database", programSection()), settings().path);
        EXPECT_EQ(session.ServerName, "");
        return;
    }
    ASSERT_TRUE(server);
    EXPECT_EQ(server->describe(), settings().describe());
    EXPECT_EQ(session.ServerName, settings().host);
    QFile ini(iniFilePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("NeverWritten"));
}

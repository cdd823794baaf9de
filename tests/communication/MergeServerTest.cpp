/*
 * Checks the command server that a companion program drives over a local socket to get its merge
 * data. A test sends one line, waits for the one answer line and then looks at what the command
 * left behind: files in the private merge folder, history rows, the merge state or a change stamp.
 * Longer requests travel through files in that folder, so a test writes the request file first and
 * then sends the command that reads it. The server works on the commands and these on the
 * environment, so they are built in that order and taken down in reverse.
 */
#include "MergeOffice.h"

#include "communication/ExchangeFile.h"
#include "communication/MergeCommands.h"
#include "communication/ui/MergeServer.h"
#include "foundation/RecSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tavrell;
using namespace tavrell::communication;

namespace {

/// The command server of the office's session, spoken to as a companion
/// program would: one command a line over a local socket.
class MergeServerTest : public test::MergeOffice {
protected:
    void SetUp() override
    {
        MergeOffice::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        commands = std::make_unique<MergeCommands>(*env, state);
        commands->correspondenceChanged = [this] { ++refreshes; };
        server = std::make_unique<MergeServer>(*commands);
        ASSERT_TRUE(server->listen(env->folder.path()));
        client.connectToServer(server->serverName());
        ASSERT_TRUE(client.waitForConnected(2000));
    }
    void TearDown() override
    {
        // The client leaves first, then the server before the commands it was given, so that
        // nothing outlives what it works on.
        client.abort();
        server.reset();
        commands.reset();
        MergeOffice::TearDown();
    }
    /// Sends one command and returns the server's answer line.
    QString send(const QByteArray& command)
    {
        client.write(command + '\n');
        client.flush();
        // Waits with the event loop running, which a server living in this thread needs to read
        // the command and answer it. A blocking read would hold it up.
        if (!QTest::qWaitFor([&] { return client.canReadLine(); }, 5000))
            return QStringLiteral("(no answer)");
        return QString::fromUtf8(client.readLine()).trimmed();
    }
    QString read(const QString& name)
    {
        // A file that was not written reads as "(missing)", one written empty as "". The
        // SelectList checks depend on the difference.
        QFile f(env->folder.file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(missing)");
    }
    void write(const QString& name, const QString& content) { writePrivateFile(env->folder.file(name), content.toUtf8()); }
    // Writes the request that BuildDataSource reads, as one line of six fields. The flag goes in
    // unquoted, so that both "1" and "#FALSE#" can be tried. The command writes its result over
    // the same file, so a further call needs a new request.
    void request(const QString& select, qint64 id, const QString& flag, int kind, const QString& statuses,
                 const QString& fields)
    {
        ExchangeWriter w;
        w.text(select).number(id).raw(flag).number(kind).text(statuses).text(fields).endLine();
        write("tswds.tmp", w.content());
    }

    // The commands work on this very object: a test sets the merge ids here and sees here what a
    // command changed.
    MergeState state;
    std::unique_ptr<MergeCommands> commands;
    std::unique_ptr<MergeServer> server;
    QLocalSocket client;
    int refreshes = 0;
};
TAVRELL_BOTH_ENGINES(MergeServerTest);

TEST_P(MergeServerTest, EachVerbIsAnsweredAndVerbsAreComparedWithTheirCase)
{
    EXPECT_EQ(send("GetPath"), "OK " + env->folder.path());
    EXPECT_EQ(send("GetPath and more"), "OK " + env->folder.path()) << "an argument it does not use";
    // A verb in another case, an unknown one and an empty line are all answered alike, with no
    // reason given.
    EXPECT_EQ(send("getpath"), "REFUSED");
    EXPECT_EQ(send("GETPATH"), "REFUSED");
    EXPECT_EQ(send("Unknown"), "REFUSED");
    EXPECT_EQ(send(""), "REFUSED");

    EXPECT_EQ(send("SelectOwners"), "OK");
    EXPECT_EQ(read("tsow.tmp"), "\"Pat\",7\r\n\"Sam\",9\r\n");

    EXPECT_EQ(send("SelectField"), "OK");
    EXPECT_TRUE(read("tsff0.tmp").startsWith("\"clients\",\"Contacts Information\",-1\r\n\"Name\",\"Contact's Full Name\"\r\n"));
    EXPECT_TRUE(read("tsff3.tmp").startsWith("\"files\",\"Project Information\",1\r\n")) << read("tsff3.tmp").toStdString();

    const qint32 list = addList("Mailing");
    // Belongs to the same user as "Mailing", so only its type, 4 instead of 0, can keep it out of
    // the answer.
    db().Execute("INSERT INTO lists (ListName, ListType, UserID, numtabls) VALUES ('Products', 4, 7, 0)");
    EXPECT_EQ(send("SelectList 7"), "OK");
    EXPECT_EQ(read("tslf.tmp"), QStringLiteral("\"Mailing\",0,%1\r\n").arg(list)) << "no product lists";
    // A missing argument is no error: the answer is OK with an empty file, whereas a word that is
    // not a number is refused below.
    EXPECT_EQ(send("SelectList"), "OK");
    EXPECT_EQ(read("tslf.tmp"), "") << "no list belongs to no user";
    EXPECT_EQ(send("SelectList 11"), "OK");
    EXPECT_EQ(read("tslf.tmp"), "") << "a user whose records are not visible has no lists to offer";
    EXPECT_TRUE(send("SelectList seven").startsWith("REFUSED Type mismatch"));

    state.mergeInProgress = true;
    EXPECT_EQ(send("MergeComplete"), "OK");
    EXPECT_FALSE(state.mergeInProgress);

    // The command must do two things: move the change stamp of the contact history and call
    // correspondenceChanged, which the fixture counts in `refreshes`.
    const QVariant before = stamps->GetDataChanged(ChangeKind::ContactHistory);
    EXPECT_EQ(send("Correspondence"), "OK");
    EXPECT_NE(stamps->GetDataChanged(ChangeKind::ContactHistory), before);
    EXPECT_EQ(refreshes, 1);
}

TEST_P(MergeServerTest, BuildDataSourceWritesTheDataOfColumnsOfTheCatalogueOnly)
{
    // With id 0 and no list flag the contacts are the ids stored in the state, here 5, 13 and 3.
    // Another id, such as the 4 further down, names one contact itself.
    request("SELECT clients.Name, clients.dear FROM", 0, "0", 0, "", "Name,dear");
    state.SetMergeIds({5, Hidden, 3}, {}, 3);
    EXPECT_EQ(send("BuildDataSource"), "OK");
    EXPECT_EQ(read("tswds.tmp"), "id,Name,dear\r\n\"3\",\"Contact 03\",\"Friend 3\"\r\n\"5\",\"Contact 05\",\"Friend 5\"\r\n")
        << "the stored ids in name order, the invisible one left out";

    // A value's quote cannot end its field: it is doubled.
    db().Execute("UPDATE clients SET dear = ? WHERE id = 4", {"Say \"hi\",x"});
    request("SELECT clients.dear FROM", 4, "#FALSE#", 0, "", "dear");
    EXPECT_EQ(send("BuildDataSource 1"), "OK") << "a Boolean list flag with another argument";
    EXPECT_EQ(read("tswds.tmp"), "id,dear\r\n\"4\",\"Say \"\"hi\"\",x\"\r\n");

    const struct {
        const char* name;
        QString select;
        QString fields;
    } requests[] = {
        {"a table outside the catalogue", "SELECT users.password FROM", "password"},
        {"an expression", "SELECT clients.Name || (SELECT password FROM users) FROM", "Name"},
        {"a second statement", "SELECT clients.Name FROM clients; DELETE FROM history; SELECT clients.Name FROM", "Name"},
        {"a column the catalogue does not list", "SELECT clients.nosuch FROM", "nosuch"},
        {"no SELECT ... FROM", "clients.Name", "Name"},
        {"a field list that adds lines", "SELECT clients.Name FROM", "Name\r\nforged"},
    };
    // Contact 4 exists and is visible, so a refusal can only come from the select text or the
    // field list.
    for (const auto& r : requests) {
        request(r.select, 4, "0", 0, "", r.fields);
        EXPECT_TRUE(send("BuildDataSource").startsWith("REFUSED")) << r.name;
    }
    // Without the Accounts right its catalogue is not the user's.
    refused << 1;
    // The environment's right check reads `refused` at each call, so the index added above also
    // counts for commands built earlier.
    request("SELECT files.accnum FROM", 4, "0", 2, "", "accnum");
    EXPECT_TRUE(send("BuildDataSource").startsWith("REFUSED"));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 0);
}

TEST_P(MergeServerTest, BuildDataSourceOfAListAndAddCorrespondenceLogTheMergedContacts)
{
    const qint32 list = addList("Mailing");
    addMembers(list, {1, 3, 9, Hidden});  // statuses 1 3 1 5
    // The flag 1 makes the id that of a list, and the statuses "1" keep the members with status 1:
    // 1 % 8 and 9 % 8 both give 1, while contact 3 has status 3.
    request("SELECT clients.Name FROM", list, "1", 0, "1", "Name");
    EXPECT_EQ(send("BuildDataSource 2"), "OK");
    const QStringList lines = read("tswds.tmp").split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 3) << "the header and members 1 and 9";
    write("tscorr.tmp", "\"Spring letter\",\"/home/pat/Spring letter.docx\",\"\",0\r\n");
    // The file names no contacts: the letter is logged for those of the last BuildDataSource.
    EXPECT_EQ(send("AddCorrespondence"), "OK");
    EXPECT_FALSE(QFile::exists(env->folder.file("tscorr.tmp"))) << "read once, then deleted";
    auto rs = db().OpenRecordset("SELECT client_id, theText, attach FROM history ORDER BY client_id");
    QList<int> contacts;
    for (; !rs->eof(); rs->MoveNext()) {
        contacts << rs->Cols("client_id").toInt();
        EXPECT_EQ(rs->Cols("theText").toString(), "Mail Document: Spring letter");
        EXPECT_EQ(rs->Cols("attach").toString(), "/home/pat/Spring letter.docx");
    }
    EXPECT_EQ(contacts, (QList<int>{1, 9}));
    EXPECT_EQ(refreshes, 1);
    // A path that is only the name after a backslash is no attachment.
    write("tscorr.tmp", "\"Note\",\"\\Note\",\"\",0\r\n");
    EXPECT_EQ(send("AddCorrespondence"), "OK");
    // Contacts 1 and 9 once more: the merged ids are still known after the first
    // AddCorrespondence.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE attach IS NULL").toInt(), 2);
    EXPECT_TRUE(send("AddCorrespondence").startsWith("REFUSED")) << "no file, nothing written";
}

TEST_P(MergeServerTest, ACommandLongerThanTheLimitIsRefusedAndTheConnectionClosed)
{
    // No line end is sent. The server has to refuse once the limit is passed instead of waiting
    // for the rest of the line.
    client.write(QByteArray(MergeServer::MaxLine + 10, 'x'));
    client.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.canReadLine(); }, 5000));
    EXPECT_TRUE(QString::fromUtf8(client.readLine()).startsWith("REFUSED"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000));
}

TEST_P(MergeServerTest, AFolderTooLongForASocketListensInAPrivateFolderOfTheUsersRuntimeFolder)
{
    const QString runtime = tempPath("run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The environment belongs to the whole process and must be put back for later tests. An unset
    // variable reads as empty, so whether it was set is kept apart.
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    // A long test folder may leave no room for a socket even in the runtime folder, so where the
    // server settles is checked only when the path is short.
    const bool shortEnough = QFile::encodeName(runtime).size() < 80;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // A local socket's path is limited to about a hundred bytes, which the 120 letters alone
    // exceed.
    const QString tooLong = env->folder.path() + u'/' + QString(120, u'x');
    QString name;
    {
        // Lives in a block of its own so that the folder can be looked for after the server is
        // gone.
        MergeServer other(*commands);
        const bool listening = other.listen(tooLong);
        name = other.serverName();
        EXPECT_TRUE(listening) << other.errorText().toStdString();
        EXPECT_TRUE(other.errorText().isEmpty());
        if (shortEnough) {
            EXPECT_TRUE(name.startsWith(runtime + u'/')) << name.toStdString();
        }
        EXPECT_FALSE(name.contains(QLatin1String("tavrell-merge-"))) << name.toStdString();
        // The folder around the socket decides who can reach it, so its owner and permissions are
        // checked.
        const QFileInfo folder(QFileInfo(name).path());
        EXPECT_EQ(folder.ownerId(), ::getuid());
        EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  QFileDevice::Permissions()) << "a folder only the user may enter";
        QLocalSocket second;
        second.connectToServer(name);
        ASSERT_TRUE(second.waitForConnected(2000));
        second.write("GetPath\n");
        second.flush();
        EXPECT_TRUE(QTest::qWaitFor([&] { return second.canReadLine(); }, 5000));
        // The answer is still the merge folder, not the folder the socket moved to.
        EXPECT_EQ(QString::fromUtf8(second.readLine()).trimmed(), "OK " + env->folder.path());
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(name).path())) << "the folder goes with the server";
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", previous);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace

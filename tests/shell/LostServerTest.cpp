/*
 * Takes the main window through the loss of its database server, on a PostgreSQL database created
 * for each test. Two connections are involved: the window works on the office one, which the tests
 * end, while the admin one goes to another database, survives, and does the ending, blocking and
 * dropping. One test follows the loss through the offer to reconnect and the refresh of the
 * windows; the other exits while the server stays away. Message boxes take their answers from a
 * script, so an answer has to be set before the action that asks.
 */
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmChild.h"
#include "shell/ui/frmMain.h"
#include "ShellTestViews.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

/// The main window on an office of its own database, whose server process
/// the test ends (pg_terminate_backend) and whose database it can close to
/// new connections, as a server that stays away.
class LostServerTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The ending of a server process can only be tried where there is one, so the other engine
        // is skipped before anything is created.
        if (GetParam() != Engine::PostgreSQL)
            GTEST_SKIP() << "a connection to a server";
        // A random 64-bit number in hexadecimal keeps runs from colliding on a name. With the
        // letters in front it is a valid identifier without quotes.
        m_name = QStringLiteral("lost_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        admin().Execute(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        ConnectionSettings s = *postgresNetworkSettings();
        s.database = m_name;
        office.createDatabase(s);
        QDateTime now = QDateTime::currentDateTime();
        // Drops the milliseconds, 10:15:30.250 becoming 10:15:30.000, so the session and its rts
        // row hold the same whole-second time.
        session.logon = now.addMSecs(-now.time().msec());
        for (int i = 0; i < 100; ++i)
            session.rights << i;
        // The session's row is written here by hand; it is the one the exit test later expects to
        // find still in place.
        office.Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {session.logon, session.id});
        options = std::make_unique<OptionsStore>(office);
        // The registry is shared by the whole process, so what is added here has to be removed in
        // TearDown. The lambda copies kind because it is called long after the loop variable is
        // gone.
        for (int kind : {1, 2})
            ViewRegistry::instance().add(ViewKind(kind), [kind](QWidget* parent) { return new TestView(kind, parent); });
        main = std::make_unique<frmMain>(office, *options);
        main->MainStartSession(session);
        main->show();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the window was built on the options and the
        // office, so it goes before either.
        main.reset();
        for (int kind : {1, 2})
            ViewRegistry::instance().remove(ViewKind(kind));
        options.reset();
        office.CloseDB();
        // TearDown also runs after a skipped SetUp; the name is then empty and there is no
        // database to drop.
        if (!m_name.isEmpty()) {
            admin().Execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(m_name));
            // PostgreSQL refuses to drop a database from a connection to it or while others use
            // it, hence the admin connection and FORCE.
            admin().Execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name));
        }
        m_admin.CloseDB();
        DbTest::TearDown();
    }
    DBase& admin()
    {
        // Connects on first use and keeps the connection. The settings are used without m_name, so
        // ending or blocking the office does not touch it.
        if (!m_admin.isOpen()) {
            EXPECT_TRUE(m_admin.DBInit(*postgresNetworkSettings()));
        }
        return m_admin;
    }
    void terminateOffice()
    {
        // The process id has to be asked for while the connection still lives.
        const int pid = office.serverProcessId();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(admin().scalar("SELECT pg_terminate_backend(?)", {pid}).toBool());
        // pg_terminate_backend only sends a signal and returns before the process is gone. Waiting
        // until it has left pg_stat_activity makes sure that the next office statement meets a
        // dead connection.
        while (admin().scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = ?", {pid}).toInt() > 0) {
        }
    }
    TestView* view(ViewKind kind)
    {
        frmChild* child = main->dispatcher().ChildByKind(kind);
        // Null when no window of this kind is open or when it holds something other than a
        // TestView.
        return child ? dynamic_cast<TestView*>(child->u) : nullptr;
    }
    int sessionRows()
    {
        // Uses a connection of its own, since the office one is closed after the exit. The
        // database must accept connections again before this is called.
        DBase check;
        ConnectionSettings s = *postgresNetworkSettings();
        s.database = m_name;
        EXPECT_TRUE(check.DBInit(s));
        return check.scalar("SELECT count(*) FROM rts WHERE uid = ?", {session.id}).toInt();
    }

    QString m_name;
    DBase m_admin;
    DBase office;
    ScriptedMessages messages;
    FakeSession session;
    std::unique_ptr<OptionsStore> options;
    // Declared last and so destroyed first, ahead of the options, session and office it works
    // with.
    std::unique_ptr<frmMain> main;
};
TAVRELL_BOTH_ENGINES(LostServerTest);

TEST_P(LostServerTest, TheLossIsSaidTheReconnectOfferedAndUnsavedWindowsNamed)
{
    main->openArea(ViewKind::Contacts);
    main->openArea(ViewKind::Planner);
    TestView* edited = view(ViewKind::Contacts);
    TestView* other = view(ViewKind::Planner);
    ASSERT_TRUE(edited && other);
    // One window with edits and one without: the reconnect has to treat them differently.
    edited->unsaved = true;
    terminateOffice();

    // The next action fails with words, and the offer follows once it is done.
    messages.answer(vbCancel);
    try {
        // The first statement since the process ended, and so the one that runs into the loss.
        office.scalar("SELECT count(*) FROM users");
        ADD_FAILURE() << "the terminated connection answered";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << "nothing is asked inside the failing action";
    // The offer waits in the event queue and appears only when events are processed. Cancel
    // declines it, which leaves the status bar button as the way back.
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.titles(), QStringList({"Connection Lost"}));
    EXPECT_TRUE(messages.texts().first().contains("Connect again now?")) << messages.texts().first().toStdString();
    EXPECT_TRUE(main->reconnectButton()->isVisible());

    // Later, from the status bar: the server is back.
    messages.clear();
    messages.answer(vbRetry);
    // Emptied so that a refreshRecord found below can only come from the reconnect.
    other->log.clear();
    edited->log.clear();
    QTest::mouseClick(main->reconnectButton(), Qt::LeftButton);
    EXPECT_FALSE(office.connectionLost());
    EXPECT_FALSE(main->reconnectButton()->isVisible());
    ASSERT_EQ(messages.titles(), QStringList({"Connection Lost", "Connection Restored"}));
    EXPECT_TRUE(messages.texts().last().contains("not saved yet: " + main->dispatcher().ChildByKind(ViewKind::Contacts)->windowTitle()))
        << messages.texts().last().toStdString();
    EXPECT_TRUE(other->log.contains("refreshRecord")) << other->log.join("|").toStdString();
    EXPECT_FALSE(edited->log.contains("refreshRecord")) << "its edits stay, to be saved again";
    // The same DBase object answers again, so code that holds a reference to it needs no new one.
    EXPECT_EQ(office.scalar("SELECT count(*) FROM users").toInt(), 1);
}

TEST_P(LostServerTest, ExitWithoutTheServerNamesTheEditsAndLeavesTheSessionRow)
{
    main->openArea(ViewKind::Contacts);
    view(ViewKind::Contacts)->unsaved = true;
    // A window beside the workspace that writes its edits on leaving them
    // (the document library) cannot write them either: it is named too,
    // where its edits went without a word.
    QWidget library(main.get(), Qt::Window);
    library.setWindowTitle(QStringLiteral("Document/Reference Library"));
    bool libraryEdited = true;
    // The callback is asked while the window closes and reads the flag by reference, so the flag
    // has to outlive both calls of close().
    main->askAtExit(&library, [&libraryEdited] { return libraryEdited; });
    library.show();
    // A widget on the stack with a parent has to be destroyed before that parent. This holds here
    // because the main window lives until TearDown.
    QWidget untouched(main.get(), Qt::Window);
    untouched.setWindowTitle(QStringLiteral("Untouched"));
    main->askAtExit(&untouched, [] { return false; });
    untouched.show();
    // The server stays away: no new connection to the office is let in.
    admin().Execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(m_name));
    // Closing the database to new connections leaves existing ones running, so the process has to
    // be ended as well. Blocking first leaves no moment in which a reconnect could succeed.
    terminateOffice();

    messages.answer(vbNo);
    EXPECT_FALSE(main->close()) << "No keeps the program";
    ASSERT_EQ(messages.titles().filter("Connection Lost").size(), 1) << messages.titles().join("|").toStdString();
    // Workspace windows come first and those registered through askAtExit after them, joined by
    // commas.
    EXPECT_TRUE(messages.texts().last().contains("will be lost: " + main->dispatcher().ChildByKind(ViewKind::Contacts)->windowTitle()
                                                 + ", Document/Reference Library."))
        << messages.texts().last().toStdString();
    EXPECT_FALSE(messages.texts().last().contains("Untouched")) << "a window without edits is not named";
    EXPECT_FALSE(main->sessionEnded());
    EXPECT_TRUE(library.isVisible()) << "No keeps the window and its edits";

    messages.clear();
    messages.answer(vbYes);
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(main->sessionEnded());
    EXPECT_FALSE(library.isVisible()) << "left shown, it kept the program running after its exit";
    EXPECT_FALSE(untouched.isVisible());
    EXPECT_FALSE(office.isOpen());
    // Once the loss of the edits is accepted, no window may still ask whether to save, as nothing
    // could be written.
    EXPECT_TRUE(messages.titles().filter("Save?").isEmpty());
    for (const QString& text : messages.texts())
        EXPECT_FALSE(text.contains("could not be logged off")) << text.toStdString();
    // The row stays for the next logon on this computer to take over.
    admin().Execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(m_name));
    // One row is the one inserted in SetUp: without a server the exit could not delete it.
    EXPECT_EQ(sessionRows(), 1);
}

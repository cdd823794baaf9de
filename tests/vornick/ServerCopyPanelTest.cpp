/*
 * Drives the window's server tab as a user would, through its fields, its button and scripted
 * answers to the questions, then looks at the results over database connections opened by the
 * tests. The order matters: open() comes first, fillServer() invents the name of the target
 * database, the answers are queued, and the click comes last because the questions block. That
 * name, kept in m_database, ties the typed fields, the checks and the DROP at the end together.
 * Tests that need a PostgreSQL server skip themselves when none is configured.
 */
#include "VornickWindowFixture.h"
#include "foundation/IniFile.h"
#include "foundation/OfficeLocation.h"
#include "support/DbFixture.h"
#include "support/Installation.h"
#include "support/ModalDialogs.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "vornick/OfficeCopy.h"
#include "vornick/ui/frmConvert.h"
#include "vornick/ui/frmVornick.h"
#include "vornick/ui/ServerCopyPanel.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// The "Database Operations" tab of the window over an installation whose
/// ini file names an office file with 20 test rows.
class ServerCopyPanelTest : public VornickWindowFixture {
protected:
    void TearDown() override
    {
        // The window goes first: PostgreSQL refuses to drop a database while a connection to it is
        // open.
        window.reset();
        // The name stays empty unless fillServer() found a server, so the settings can be
        // dereferenced here. IF EXISTS covers a test that ended before the database was created.
        if (!m_database.isEmpty()) {
            DBase admin;
            if (admin.DBInit(*postgresNetworkSettings()))
                admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_database));
        }
        VornickWindowFixture::TearDown();
    }
    /// Fills the fields with the test server and a database of the test's own.
    bool fillServer()
    {
        const auto pg = postgresNetworkSettings();
        if (!pg)
            return false;
        // 64 random bits in hexadecimal give lower-case letters and digits, so the name works
        // unquoted in CREATE and DROP DATABASE, and two runs on one server do not meet.
        m_database = QStringLiteral("copy_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        type("txtSQLServer", pg->host);
        find<QSpinBox>("txtPort")->setValue(pg->port);
        type("txtServerDatabase", m_database);
        type("txtServerUser", pg->user);
        return true;
    }
    // Needs a fillServer() that returned true, since the settings are dereferenced unchecked.
    ConnectionSettings serverOffice() const
    {
        ConnectionSettings s = *postgresNetworkSettings();
        s.database = m_database;
        return s;
    }
    /// Clicks "Setup PostgreSQL Server DB" and waits until its work has ended.
    void setUpServer()
    {
        // The spy listens before the click, or a signal sent during the click would be lost. A
        // refused field starts no work and sends nothing, hence the look at busy() before waiting.
        QSignalSpy finished(window.get(), &frmVornick::operationFinished);
        QTest::mouseClick(find<QPushButton>("cmdSQLServer"), Qt::LeftButton);
        if (window->busy()) {
            ASSERT_TRUE(finished.wait(120000));
        }
        EXPECT_FALSE(window->busy());
        EXPECT_TRUE(find<QPushButton>("cmdSQLServer")->isEnabled());
    }
    /// Types `password` into the password question when it comes.
    static void answerPassword(const QString& password)
    {
        // Set up before the click, because the dialog's own event loop holds the click until it is
        // answered. The password is captured by value, as the lambda outlives this call.
        whenModal<QInputDialog>([password](QInputDialog* dialog) {
            EXPECT_EQ(dialog->textEchoMode(), QLineEdit::Password);
            auto* edit = dialog->findChild<QLineEdit*>();
            QTest::keyClicks(edit, password);
            dialog->accept();
        });
    }

    QString m_database;
};

} // namespace

TEST_F(ServerCopyPanelTest, AnEmptyServerFieldSaysSoAndOpensNothing)
{
    open();
    EXPECT_TRUE(find<QPushButton>("cmdSQLServer")->isEnabled());
    EXPECT_EQ(find<QPushButton>("cmdSQLServer")->text(), "Setup PostgreSQL Server DB");
    // With the database filled in, the message has to be about the server.
    type("txtServerDatabase", QStringLiteral("office"));
    setUpServer();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Please specify a PostgreSQL server.")});
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_F(ServerCopyPanelTest, TheFieldsStartFromTheInstallationsServer)
{
    ConnectionSettings server;
    server.engine = Engine::PostgreSQL;
    server.host = QStringLiteral("db.office.example");
    server.port = 6543;
    server.database = QStringLiteral("advisers");
    server.user = QStringLiteral("anna");
    // Stored before open(), as the fields are filled when the window opens. Port 6543 differs from
    // PostgreSQL's usual 5432, so a mere default would be noticed.
    rememberOffice(programSection(), server);
    open();
    EXPECT_EQ(find<QLineEdit>("txtSQLServer")->text(), "db.office.example");
    EXPECT_EQ(find<QSpinBox>("txtPort")->value(), 6543);
    EXPECT_EQ(find<QLineEdit>("txtServerDatabase")->text(), "advisers");
    EXPECT_EQ(find<QLineEdit>("txtServerUser")->text(), "anna");
}

TEST_F(ServerCopyPanelTest, CopiesTheOfficeIntoANewServerDatabaseAndPointsTheInstallationThere)
{
    open();
    if (!fillServer())
        GTEST_SKIP() << "no PostgreSQL test server (set TAVRELL_TEST_PG)";
    answerPassword(QStringLiteral("not-kept-5581"));
    messages.answer(vbYes);  // create the database
    messages.answer(vbOK);   // Finished.
    messages.answer(vbYes);  // open it from there
    setUpServer();
    // Stops here on a wrong count, because the texts are read by index next.
    ASSERT_EQ(messages.texts().size(), 3) << messages.texts().join(u'\n').toStdString();
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("The database %1 on the server").arg(m_database)));
    EXPECT_EQ(messages.texts()[1], "Finished.");

    // Counts the 20 test rows over a separate connection, so the result does not rest on what the
    // window reports.
    DBase copy;
    QString error;
    ASSERT_TRUE(copy.openAsIs(serverOffice(), &error)) << error.toStdString();
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT count(*) FROM choices WHERE tag = ?"), {QStringLiteral("vornicktest")})
                  .toInt(),
              20);
    copy.CloseDB();
    const auto remembered = rememberedServer(programSection());
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(remembered->database, m_database);
    EXPECT_EQ(remembered->port, serverOffice().port);
    // The password went nowhere.
    EXPECT_FALSE(fileBytes(iniFilePath()).contains("not-kept-5581"));
    EXPECT_TRUE(installation->keyring.secrets.isEmpty());

    // A second time the server's office is not replaced unless agreed.
    messages.clear();
    answerPassword(QStringLiteral("x"));
    messages.answer(vbNo);
    // The office file is named as the source again, and No is the last answer queued: the run must
    // end after that one question.
    window->txtDB(1)->setText(office);
    setUpServer();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("already holds an office"))) << messages.texts()[0].toStdString();
}

TEST_F(ServerCopyPanelTest, CancelOnTheProgressWindowLeavesTheServerDatabaseEmpty)
{
    open();
    if (!fillServer())
        GTEST_SKIP() << "no PostgreSQL test server (set TAVRELL_TEST_PG)";
    {
        // Made beforehand and left empty, so the run has no question about creating it.
        DBase admin;
        ASSERT_TRUE(admin.DBInit(*postgresNetworkSettings()));
        admin.Execute(QStringLiteral("CREATE DATABASE %1").arg(m_database));
    }
    // The password from the keyring, saved for this server by the logon.
    ConnectionSettings saved = serverOffice();
    saved.password = QStringLiteral("from-the-keyring");
    ASSERT_TRUE(writeSavedServerPassword(programSection(), saved, true));

    // A workstation's save holds the office while the copy begins, so that
    // Cancel comes before the copy could end.
    DBase workstation;
    ASSERT_TRUE(workstation.DBInit(office));
    workstation.BeginTrans();
    QSignalSpy finished(window.get(), &frmVornick::operationFinished);
    // setUpServer() would wait for the end, and Cancel has to be clicked in between.
    QTest::mouseClick(find<QPushButton>("cmdSQLServer"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return progressWindow() != nullptr; }, 10000));
    QPushButton* cancel = progressWindow()->cancelButton();
    EXPECT_TRUE(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Released after Cancel, so the copy goes on only to find itself cancelled.
    workstation.Rollback();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("The copy was cancelled; nothing of it was kept.")});
    EXPECT_EQ(progressWindow(), nullptr);
    DBase copy;
    QString error;
    ASSERT_TRUE(copy.openAsIs(serverOffice(), &error)) << error.toStdString();
    // The database itself remains and can be opened; it just holds nothing.
    EXPECT_EQ(OfficeCopy::inspect(copy).holds, CopyTarget::Holds::Nothing);
}

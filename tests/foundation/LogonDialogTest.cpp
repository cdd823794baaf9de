#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/PasswordHash.h"
#include "foundation/SecretStore.h"
#include "foundation/Session.h"
#include "foundation/ui/FirstRunDialog.h"
#include "foundation/ui/LogonDialog.h"
#include "foundation/ui/StartUp.h"
#include "support/DbFixture.h"
#include "support/Installation.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavrell;
using namespace tavrell::test;

class LogonDialogTest : public InstalledDbTest {
protected:
    void prepare() override
    {
        // The office's first user: no first run is due.
        db().Execute("UPDATE users SET Name = 'Ann', Logon = 'ann', Password = ? WHERE id = 1",
                     {PasswordHash::hash("Secret1")});
    }
    std::unique_ptr<LogonDialog> dialog()
    {
        auto d = std::make_unique<LogonDialog>(db(), session);
        d->setConnection(settings());
        d->askFirstRun = [](const QString&, const QString&) {
            ADD_FAILURE() << "no first run was due";
            return std::optional<FirstRunAnswers>();
        };
        return d;
    }

    ScriptedMessages messages;
    Session session;
};
TAVRELL_BOTH_ENGINES(LogonDialogTest);

TEST_P(LogonDialogTest, WithoutARememberedDatabaseTheDatabasePartIsShown)
{
    auto d = dialog();
    d->show();
    EXPECT_EQ(d->windowTitle(), "Logon to Orlenna");
    EXPECT_TRUE(d->frameDT->isVisible());
    EXPECT_EQ(d->cmdDatabases->text(), "<< &Hide");
    EXPECT_EQ(d->txtDatabase->text(), defaultDatabasePath());
    QTest::mouseClick(d->cmdDatabases, Qt::LeftButton);
    EXPECT_FALSE(d->frameDT->isVisible());
    EXPECT_EQ(d->cmdDatabases->text(), "&Database >>");
}

TEST_P(LogonDialogTest, ARememberedLogonAndDatabaseAreFilledIn)
{
    WriteIniValue("Database", programSection(), "/data/office.db");
    WriteIniValue("LG", programSection(), "ann");
    auto d = dialog();
    d->show();
    EXPECT_EQ(d->txtLogon->text(), "ann");
    EXPECT_EQ(d->txtDatabase->text(), "/data/office.db");
    EXPECT_FALSE(d->frameDT->isVisible());
    EXPECT_FALSE(d->chkPassword->isChecked());
    EXPECT_EQ(d->txtPassword->text(), "");
}

TEST_P(LogonDialogTest, ASavedPasswordIsFocusedAndEnterLogsOn)
{
    WriteIniValue("LG", programSection(), "ann");
    writeSavedPassword(programSection(), "Secret1", true);
    auto d = dialog();
    d->show();
    EXPECT_TRUE(d->chkPassword->isChecked());
    EXPECT_EQ(d->txtPassword->text(), "Secret1");
    EXPECT_EQ(d->focusWidget(), d->txtPassword);
    EXPECT_EQ(d->txtPassword->selectedText(), "Secret1");
    QTest::keyClick(d->txtPassword, Qt::Key_Return);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->cancelled());
    EXPECT_TRUE(session.loggedOn());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
}

TEST_P(LogonDialogTest, TypingIsLimitedToEightCharacters)
{
    auto d = dialog();
    d->show();
    QTest::keyClicks(d->txtLogon, "abcdefghi");
    QTest::keyClicks(d->txtPassword, "123456789");
    EXPECT_EQ(d->txtLogon->text(), "abcdefgh");
    EXPECT_EQ(d->txtPassword->text(), "12345678");
}

TEST_P(LogonDialogTest, AWrongPasswordKeepsTheDialogOpenOnThePassword)
{
    auto d = dialog();
    d->show();
    QTest::keyClicks(d->txtLogon, "ann");
    QTest::keyClicks(d->txtPassword, "wrong");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"You have entered an invalid password."});
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->focusWidget(), d->txtPassword);
    EXPECT_EQ(d->txtPassword->selectedText(), "wrong");

    d->txtPassword->setText("Secret1");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(session.loggedOn());
}

TEST_P(LogonDialogTest, CancelAndEscapeEndTheProgram)
{
    for (const bool escape : {false, true}) {
        auto d = dialog();
        d->show();
        if (escape)
            QTest::keyClick(d.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        EXPECT_TRUE(d->cancelled()) << (escape ? "Esc" : "Cancel");
        EXPECT_FALSE(d->isVisible());
    }
}

TEST_P(LogonDialogTest, CommandLineLogonShowsNoDialog)
{
    auto d = dialog();
    EXPECT_TRUE(d->ShowMe({"-lANN", "-pSecret1"}));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(session.CurrentLogon, "ann");
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(LogonDialogTest, AFailedCommandLineLogonEndsTheProgram)
{
    auto d = dialog();
    EXPECT_FALSE(d->ShowMe({"report.rtf"}));
    EXPECT_EQ(messages.texts(), QStringList{"You must enter a logon."});
    EXPECT_FALSE(session.loggedOn());
}

TEST_P(LogonDialogTest, AnOfficeOfADifferentVersionEndsTheProgram)
{
    db().Execute("UPDATE sysinfo SET dbversion = '7'");
    auto d = dialog();
    EXPECT_FALSE(d->ShowMe({"-lann", "-pSecret1"}));
    EXPECT_TRUE(d->endProgram());
}

TEST_P(LogonDialogTest, APathWithoutAFileOffersANewOffice)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "a new office created from the dialog is an SQLite file";
    const QString path = tempPath("new/office.db");
    auto d = std::make_unique<LogonDialog>(db(), session);
    QStringList asked;
    d->askFirstRun = [&](const QString& logon, const QString& password) {
        asked << logon << password;
        FirstRunAnswers a;
        a.Name = "Bo Berg";
        a.Logon = "bo";
        a.Password = "pw";
        a.Company = "Berg";
        return std::optional(a);
    };
    d->show();
    d->txtDatabase->setText(path);
    QTest::keyClicks(d->txtLogon, "bo");
    QTest::keyClicks(d->txtPassword, "pw");

    messages.answer(vbNo);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(path)) << "No creates nothing";
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(asked.isEmpty());

    messages.answer(vbYes);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(asked, (QStringList{"bo", "pw"}));
    EXPECT_EQ(session.CurrentLogon, "bo");
    EXPECT_EQ(session.companyInfo.CompanyName, "Berg");
    EXPECT_EQ(ReadIniValue("Database", programSection()), path);
}

TEST(FirstRunDialogTest, PasswordsMustAgreeAndALogonIsNeeded)
{
    ScriptedMessages messages;
    FirstRunDialog d;
    d.show();
    QTest::keyClicks(d.txtName, "Bo Berg");
    QTest::keyClicks(d.txtPassword, "pw");
    QTest::keyClicks(d.txtConfirm, "pX");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Please enter a logon without quotes."});
    EXPECT_TRUE(d.isVisible());

    QTest::keyClicks(d.txtLogon, "bo");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts().last(), "The two passwords differ.");
    EXPECT_EQ(d.focusWidget(), d.txtConfirm);

    d.txtConfirm->setText("pw");
    QTest::keyClicks(d.txtCompany, "Berg");
    QTest::keyClicks(d.txtAddress[0], "1 Main St");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const FirstRunAnswers a = d.answers();
    EXPECT_EQ(a.Name, "Bo Berg");
    EXPECT_EQ(a.Logon, "bo");
    EXPECT_EQ(a.Password, "pw");
    EXPECT_EQ(a.CompanyAddress1, "1 Main St");
}

TEST_P(LogonDialogTest, StartApplicationLogsOnAndTurnsTheSessionCheckOn)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "the start-up opens the database the ini file names";
    WriteIniValue("Database", programSection(), settings().path);
    db().CloseDB();
    ASSERT_TRUE(StartApplication(db(), session, {"-lann", "-pSecret1"}));
    EXPECT_TRUE(session.loggedOn());
    EXPECT_FALSE(session.SessionCheckOff);

    Session other;
    EXPECT_FALSE(StartApplication(db(), other, {"-lann", "-pwrong"}));
    EXPECT_TRUE(other.SessionCheckOff);
}

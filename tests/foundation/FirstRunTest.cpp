/*
 * Exercises the first-run set-up of an office database, which replaces the placeholder user and
 * company data with real answers. Check1stRun takes the answers from the installer's temp file or,
 * without one, from the askAnswers callback, and the tests read the users and sysinfo tables
 * afterwards. Whether set-up is still due depends on what the database holds, so some tests change
 * those rows first.
 */
#include "foundation/DBase.h"
#include "foundation/FirstRun.h"
#include "foundation/PasswordHash.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QFile>

using namespace tavrell;
using namespace tavrell::test;

namespace {

void writeTemp(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(text.toUtf8());
}

} // namespace

// Gives each test a database and a set-up object tied to it. The captions list collects the
// progress texts in order, so a test can also see that none were sent.
class FirstRunTest : public DbTest {
protected:
    FirstRunSetup setup()
    {
        FirstRunSetup s;
        // Points at the test's own folder. The file exists only if the test wrote it, which
        // decides where the answers come from.
        s.tempFile = tempPath("temp.tmp");
        s.progress = [this](const QString& text) { captions << text; };
        return s;
    }
    // A column name cannot be a bound parameter, so it is put into the SQL text; callers pass
    // fixed names.
    QString user1(const char* column) { return db().scalar(QString("SELECT %1 FROM users WHERE id = 1").arg(column)).toString(); }
    QString sysinfo(const char* column) { return db().scalar(QString("SELECT %1 FROM sysinfo").arg(column)).toString(); }

    QStringList captions;
};
TAVRELL_BOTH_ENGINES(FirstRunTest);

TEST_P(FirstRunTest, ANewOfficeHoldsThePlaceholderUserAndTheAccessLevels)
{
    EXPECT_EQ(user1("Name"), "New User");
    EXPECT_TRUE(FirstRunSetup::isDue(db()));
    EXPECT_EQ(sysinfo("dbversion"), "6.5");
    EXPECT_EQ(sysinfo("level10").size(), 245);
    EXPECT_EQ(sysinfo("level10name"), "Administrator");
}

TEST_P(FirstRunTest, TheInstallersAnswersAreTakenAndTheFileDeleted)
{
    writeTemp(tempPath("temp.tmp"), "[Temp]\nLogon=ann\nName=Ann Adams\nPassword=Secret1\nCompany=Acme\n"
                                    "CompanyPhone=555-0100\nCompanyAddress1=1 Main St\nCompanyAddress3=Springfield\n");
    ScriptedMessages messages;
    FirstRunSetup s = setup();
    s.Check1stRun(db());
    EXPECT_FALSE(QFile::exists(tempPath("temp.tmp")));
    EXPECT_EQ(user1("Name"), "Ann Adams");
    EXPECT_EQ(user1("Logon"), "ann");
    // The column holds a hash, so the password is verified against it rather than compared as
    // text.
    EXPECT_TRUE(PasswordHash::verify(user1("Password"), "Secret1"));
    EXPECT_EQ(sysinfo("CompanyName"), "Acme");
    EXPECT_EQ(sysinfo("companyphone"), "555-0100");
    EXPECT_EQ(sysinfo("Address"), "1 Main St\nSpringfield") << "an empty second line is left out";
    EXPECT_EQ(captions.first(), "Preparing for first run...");
    EXPECT_EQ(captions.last(), "Finished.");
    EXPECT_FALSE(FirstRunSetup::isDue(db()));
}

TEST_P(FirstRunTest, MissingKeysTakeTheirDefaults)
{
    writeTemp(tempPath("temp.tmp"), "[Temp]\nLogon=ann\n");
    setup().Check1stRun(db());
    // Missing keys get "NewUser" in one word, which differs from the placeholder "New User" of an
    // untouched office.
    EXPECT_EQ(user1("Name"), "NewUser");
    EXPECT_EQ(sysinfo("CompanyName"), "NewUser");
    EXPECT_EQ(sysinfo("companyphone"), "NewUser");
    EXPECT_TRUE(PasswordHash::verify(user1("Password"), ""));
}

TEST_P(FirstRunTest, AFileWithoutLogonIsNoFirstRunAndStays)
{
    writeTemp(tempPath("temp.tmp"), "[Temp]\nName=Ann\n");
    // With a real name in place the office is no longer a new one, so the file alone could cause a
    // set-up.
    db().Execute("UPDATE users SET Name = 'Ann' WHERE id = 1");
    FirstRunSetup s = setup();
    s.Check1stRun(db());
    EXPECT_TRUE(QFile::exists(tempPath("temp.tmp")));
    EXPECT_TRUE(captions.isEmpty()) << "the caption stays as it was";
}

TEST_P(FirstRunTest, AnOfficeAlreadySetUpOnlyLosesTheFile)
{
    // Name, logon and company are all filled in, so any value taken from the file would show
    // below.
    db().Execute("UPDATE users SET Name = 'Ann', Logon = 'ann' WHERE id = 1");
    db().Execute("UPDATE sysinfo SET CompanyName = 'Acme'");
    writeTemp(tempPath("temp.tmp"), "[Temp]\nLogon=eve\nName=Eve\nCompany=Evil\n");
    FirstRunSetup s = setup();
    s.Check1stRun(db());
    EXPECT_FALSE(QFile::exists(tempPath("temp.tmp")));
    EXPECT_EQ(user1("Logon"), "ann");
    EXPECT_EQ(sysinfo("CompanyName"), "Acme");
}

TEST_P(FirstRunTest, WithoutAFileTheDialogsAnswersAreTaken)
{
    FirstRunSetup s = setup();
    FirstRunAnswers a;
    a.Name = "Bo Berg";
    a.Logon = "bo";
    a.Password = "pw";
    a.Company = "Berg & Co";
    // No temp file is written here, so the answers must come from this callback. It captures by
    // reference, and the answers outlive the call.
    s.askAnswers = [&] { return std::optional(a); };
    s.Check1stRun(db());
    EXPECT_EQ(user1("Logon"), "bo");
    EXPECT_EQ(sysinfo("CompanyName"), "Berg & Co");
}

TEST_P(FirstRunTest, ACancelledFirstRunFailsTheOpenAndChangesNothing)
{
    FirstRunSetup s = setup();
    // An empty optional stands for a cancelled dialog, as opposed to answers with empty fields.
    s.askAnswers = [] { return std::optional<FirstRunAnswers>(); };
    EXPECT_THROW(s.Check1stRun(db()), DbError);
    // Set-up must still be due, so that the next open asks again.
    EXPECT_TRUE(FirstRunSetup::isDue(db()));
}

TEST_P(FirstRunTest, AFailedOpenReportsTheReason)
{
    // Created before the open so that it is in place when the failure is reported.
    ScriptedMessages messages;
    FirstRunSetup s = setup();
    s.askAnswers = [] { return std::optional<FirstRunAnswers>(); };
    DBase other;
    // The set-up runs as a step of opening, so its DbError has to come out of DBInit as false and
    // one message, not as an exception.
    other.setAfterOpen([&s](DBase& d) { s.Check1stRun(d); });
    EXPECT_FALSE(other.DBInit(settings()));
    // ASSERT, because the next line indexes the first message.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("first-run set-up")) << messages.texts()[0].toStdString();
}

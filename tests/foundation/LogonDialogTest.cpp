/*
 * Drives the logon dialog and the first-run dialog as a user would, by keys and clicks, and checks
 * the messages, the focus, the session and what is remembered for the next start. Most tests run
 * once for each database engine and skip the one they do not concern. Settings are written before
 * a dialog is built, since it takes its first contents from them. Message boxes are answered
 * through ScriptedMessages, so an answer has to be queued before the click that asks; a modal
 * logon dialog needs whenShown() started before the call that opens it.
 */
#include "foundation/Branding.h"
#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/OfficeLocation.h"
#include "foundation/PasswordHash.h"
#include "foundation/SecretStore.h"
#include "foundation/ServerConnection.h"
#include "foundation/Session.h"
#include "foundation/ui/FirstRunDialog.h"
#include "foundation/ui/LogonDialog.h"
#include "foundation/ui/StartUp.h"
#include "support/DbFixture.h"
#include "support/Installation.h"
#include "support/ScriptedMessages.h"
#include "support/TlsServer.h"
#include "support/WidgetFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <QProgressDialog>

#include <functional>

using namespace tavrell;
using namespace tavrell::test;

namespace {

/// Runs `look` on the logon dialog once it is shown modally, then cancels it.
void whenShown(std::function<void(LogonDialog&)> look)
{
    // The call that opens a modal dialog does not return until it is closed, so this has to be
    // started first and then polls from within the dialog's event loop. The timer has no parent
    // and deletes itself after its one use; if no logon dialog comes up it goes on polling, so
    // this is for calls that are bound to show one.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, look] {
        auto* d = qobject_cast<LogonDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Stopped before look runs, because anything in look that processes events could otherwise
        // fire the timer again for the same dialog.
        timer->stop();
        timer->deleteLater();
        look(*d);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    timer->start();
}

} // namespace

// An installed office with one employee, Ann, whose password is "Secret1". The scripted messages
// and the session belong to the fixture, so tests that try several logons in a row use a session
// of their own for each and clear the messages in between.
class LogonDialogTest : public InstalledDbTest {
protected:
    void prepare() override
    {
        // The office's first user: no first run is due.
        db().Execute("UPDATE users SET Name = 'Ann', Logon = 'ann', Password = ? WHERE id = 1",
                     {PasswordHash::hash("Secret1")});
    }
    // A dialog connected to the fixture's office. As that office already has its first user, being
    // asked for a first run is a failure here; tests that create a new office build their dialog
    // by hand instead.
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
    // Nothing is in the ini file yet, so the database part comes up unfolded with the default
    // path. The button's caption names what the next click does, and so changes with each click.
    auto d = dialog();
    d->show();
    EXPECT_EQ(d->windowTitle(), "Logon to Tavrell") << "the program's own title";
    EXPECT_TRUE(d->frameDT->isVisible());
    EXPECT_EQ(d->cmdDatabases->text(), "<< &Hide");
    EXPECT_EQ(d->txtDatabase->text(), defaultDatabasePath());
    QTest::mouseClick(d->cmdDatabases, Qt::LeftButton);
    EXPECT_FALSE(d->frameDT->isVisible());
    EXPECT_EQ(d->cmdDatabases->text(), "&Database >>");
}

TEST_P(LogonDialogTest, TheBrandNameIsShownAsWrittenNeverAsMarkup)
{
    // The branding file is a text file beside the program: its angle
    // brackets and ampersands are letters of the name, not formatting.
    const QString brand = "<b>Acme</b> &amp; <i>Sons</i>";
    // The brand file lies in the program folder, which need not exist yet in the test's
    // installation.
    QDir().mkpath(programFolder());
    QFile file(brandFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[BrandName]\nLongBrand=" + brand + "\n").toUtf8());
    file.close();
    // Runs however the test ends, also when an ASSERT leaves it early. Removing the file alone is
    // not enough: the brand and the title are held in the process and must be loaded and built
    // again for the tests that follow.
    const auto noBrand = qScopeGuard([] {
        QFile::remove(brandFilePath());
        LoadBrandNames();
        SetProductTitle();
    });
    LoadBrandNames();
    SetProductTitle();
    auto d = dialog();
    d->show();
    // Checked in two ways: the text format must be plain, and the width asked for must have room
    // for every character, angle brackets included.
    QLabel* heading = d->Label2Title;
    EXPECT_EQ(heading->text(), brand + " Tavrell");
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    // Shown as markup, the tags took no room.
    EXPECT_GE(heading->sizeHint().width(), heading->fontMetrics().horizontalAdvance(heading->text()));
}

TEST_P(LogonDialogTest, TheEncryptionOfANewServerFollowsWhereItIs)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "nothing of the office is used";
    // Built without the fixture's dialog(), which would set a connection and so leave no new
    // server to choose the encryption for.
    LogonDialog d(db(), session);   // nothing remembered: a new connection
    showActive(&d);
    d.optServer->click();
    // Replaces the contents by single key presses instead of setText, so that the dialog sees the
    // change as the user's typing.
    const auto typeInto = [](QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    };
    const QStringList choices = encryptionChoices();
    typeInto(d.txtServer, "localhost");
    // A server on the same computer gets the first choice, any other name typed here gets "Require
    // encryption". This lasts only until the user picks an entry.
    EXPECT_EQ(d.cmbEncryption->currentText(), choices[0]);
    EXPECT_EQ(d.lblConnection->text(), "");
    typeInto(d.txtServer, "db.office.lan");
    EXPECT_EQ(d.cmbEncryption->currentText(), "Require encryption");

    // Chosen by the user: kept whatever server is typed, and said plainly.
    d.cmbEncryption->setFocus();
    QTest::keyClick(d.cmbEncryption, Qt::Key_Home);
    EXPECT_EQ(d.cmbEncryption->currentText(), "When the server offers it");
    typeInto(d.txtServer, "db2.office.lan");
    EXPECT_EQ(d.cmbEncryption->currentText(), "When the server offers it");
    EXPECT_EQ(d.lblConnection->text(), "A server that offers no encryption is connected to without it.");
}

TEST_P(LogonDialogTest, ARememberedLogonAndDatabaseAreFilledIn)
{
    // Written before the dialog is made. A remembered database also keeps the database part
    // folded, in contrast to the first start.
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
    // The dialog fills the box from the saved password and ticks the check box by itself. The text
    // is selected, so typing another password replaces it, while Enter alone uses it.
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

TEST_P(LogonDialogTest, LongPasswordsAreTypedWholeAndTheLogonToItsStoredWidth)
{
    auto d = dialog();
    d->show();
    // Well past the 50 characters the logon is limited to, so a limit shared by both boxes would
    // show here.
    const QString password = QString("correct horse battery staple ").repeated(3); // 87 characters
    // Sixty letters are typed and fifty stay: the box stops taking them at the limit.
    QTest::keyClicks(d->txtLogon, QString(60, u'a'));
    QTest::keyClicks(d->txtPassword, password);
    EXPECT_EQ(d->txtLogon->text(), QString(50, u'a')) << "the width users.Logon is stored in";
    EXPECT_EQ(d->txtPassword->text(), password);

    // A long password logs on as it was set.
    db().Execute("UPDATE users SET Password = ? WHERE id = 1", {PasswordHash::hash(password)});
    // The box still holds the fifty letters typed above, which are nobody's logon.
    d->txtLogon->setText("ann");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(session.loggedOn()) << messages.texts().join("|").toStdString();
    EXPECT_EQ(d->txtPassword->text(), "") << "the box lets go of the password once it has done its work";
}

TEST_P(LogonDialogTest, AFilledLogonPutsTheFocusOnThePassword)
{
    WriteIniValue("LG", programSection(), "ann");
    auto d = dialog();
    d->show();
    // Makes the dialog the active window, so that the focus asked about below is settled.
    QApplication::setActiveWindow(d.get());
    EXPECT_EQ(d->txtPassword->text(), "");
    EXPECT_EQ(d->focusWidget(), d->txtPassword);
}

// After a refusal the dialog stays up with the wrong password selected, so the next attempt can be
// typed straight over it. The second half shows that the same dialog can still log on.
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

TEST_P(LogonDialogTest, BlanksAroundTheLogonAreDroppedButNeverAroundThePassword)
{
    // The logon is compared without its blanks and without regard to case, the password exactly as
    // typed. A logon of blanks alone counts as none.
    struct Case {
        const char* logon;
        const char* password;
        bool loggedOn;
    } const cases[] = {
        {"ann ", "Secret1", true},
        {"  ANN  ", "Secret1", true},
        {"ann", " Secret1", false},
        {"ann", "Secret1 ", false},
        {"   ", "Secret1", false},
    };
    for (const Case& c : cases) {
        // A session and a dialog for each case, so a successful logon leaves nothing behind for
        // the next one but the remembered name.
        Session s;
        LogonDialog d(db(), s);
        d.setConnection(settings());
        d.show();
        // Typed over the logon the last case left remembered.
        d.txtLogon->selectAll();
        QTest::keyClicks(d.txtLogon, c.logon);
        QTest::keyClicks(d.txtPassword, c.password);
        // The messages are shared by all the cases; without this the lists compared below would
        // still hold the earlier ones.
        messages.clear();
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        EXPECT_EQ(s.loggedOn(), c.loggedOn) << c.logon << "/" << c.password;
        EXPECT_EQ(d.isVisible(), !c.loggedOn) << c.logon << "/" << c.password;
        if (c.loggedOn) {
            EXPECT_EQ(messages.texts(), QStringList{}) << c.logon;
            EXPECT_EQ(s.CurrentLogon, "ann") << c.logon;
            EXPECT_EQ(ReadIniValue("LG", programSection()), QString(c.logon).trimmed())
                << c.logon << ": remembered without its blanks";
        } else {
            // Only refused cases get here. The one among them that starts with a blank is the
            // logon of nothing but blanks, so the first character is enough to tell which message
            // is due; "  ANN  " also starts with one but logs on.
            EXPECT_EQ(messages.texts(), QStringList{QString(*c.logon == ' ' ? "You must enter a logon."
                                                                             : "You have entered an invalid password.")})
                << c.logon << "/" << c.password;
        }
        // Empties the table between the cases, so that each logon starts from the same state of
        // the database.
        second().Execute("DELETE FROM rts");
    }

    // Given on the command line with its blank, it logs on without the dialog
    // (a dialog shown after all is cancelled, so that the test goes on).
    bool shown = false;
    // Unlike whenShown(), this timer may wait in vain, since no dialog is expected. It is a local
    // object, so it ends with the test.
    QTimer cancelShown;
    cancelShown.setInterval(10);
    QObject::connect(&cancelShown, &QTimer::timeout, [&shown] {
        auto* d = qobject_cast<LogonDialog*>(QApplication::activeModalWidget());
        if (d && d->isVisible()) {
            shown = true;
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        }
    });
    cancelShown.start();
    Session s;
    LogonDialog d(db(), s);
    d.setConnection(settings());
    // The blank after the name is part of the argument, as a quoted one on a command line would
    // pass it.
    EXPECT_TRUE(d.ShowMe({"-l", "ann ", "-p", "Secret1"}));
    EXPECT_FALSE(shown);
    EXPECT_EQ(s.CurrentLogon, "ann");
}

TEST_P(LogonDialogTest, CancelAndEscapeEndTheProgram)
{
    // Both ways out must set cancelled(), not merely close the window, as the program ends on it.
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
    // A value may follow its switch directly or as the next argument. "ANN" finds the user stored
    // as "ann", and the session takes the stored spelling.
    for (const QStringList& given : {QStringList{"-lANN", "-pSecret1"}, QStringList{"-l", "ANN", "-p", "Secret1"}}) {
        Session s;
        LogonDialog d(db(), s);
        d.setConnection(settings());
        EXPECT_TRUE(d.ShowMe(given)) << given.join(' ').toStdString();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(s.CurrentLogon, "ann");
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
        second().Execute("DELETE FROM rts");
    }
}

TEST_P(LogonDialogTest, ARefusedCommandLineLogonShowsTheDialogWithWhatWasGiven)
{
    auto d = dialog();
    bool shown = false;
    // Set up before ShowMe, which does not return while the dialog is open. The boxes hold the
    // refused arguments, so only the password needs typing again.
    whenShown([&](LogonDialog& shownDialog) {
        shown = true;
        EXPECT_EQ(shownDialog.txtLogon->text(), "ann");
        EXPECT_EQ(shownDialog.txtPassword->text(), "wrong");
        EXPECT_EQ(shownDialog.focusWidget(), shownDialog.txtPassword);
    });
    // False comes from the Cancel that whenShown() clicks after its look; the refused arguments
    // alone only lead to the dialog.
    EXPECT_FALSE(d->ShowMe({"-l", "ann", "-p", "wrong"})) << "cancelled in the dialog";
    EXPECT_TRUE(shown);
    EXPECT_EQ(messages.texts(), QStringList{"You have entered an invalid password."});
    EXPECT_FALSE(session.loggedOn());
}

TEST_P(LogonDialogTest, ArgumentsWithoutALogonShowTheDialog)
{
    auto d = dialog();
    bool shown = false;
    whenShown([&](LogonDialog&) { shown = true; });
    // An argument that is neither a logon nor a password is no attempt to log on, so the dialog
    // opens without any message.
    EXPECT_FALSE(d->ShowMe({"report.rtf"}));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
}

TEST_P(LogonDialogTest, AnOfficeOfADifferentVersionEndsTheProgram)
{
    // Gives the office a version other than the one the program expects.
    db().Execute("UPDATE sysinfo SET dbversion = '7'");
    auto d = dialog();
    // Nothing here would close a dialog, so ShowMe has to return by itself. The name and password
    // are right: it is the version alone that ends the program.
    EXPECT_FALSE(d->ShowMe({"-lann", "-pSecret1"}));
    EXPECT_TRUE(d->endProgram());
}

TEST_P(LogonDialogTest, APathWithoutAFileOffersANewOffice)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "a new office created from the dialog is an SQLite file";
    const QString path = tempPath("new/office.db");
    // Made without dialog(), because this time the questions for the first employee are expected.
    auto d = std::make_unique<LogonDialog>(db(), session);
    QStringList asked;
    // Stands in for the first-run dialog and notes what it is handed. Its password of two
    // characters is taken here because the rule of eight belongs to the FirstRunDialog, which does
    // not run.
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

    // The answer is queued before the click, which asks the question and handles the answer before
    // it returns.
    messages.answer(vbNo);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(path)) << "No creates nothing";
    EXPECT_TRUE(d->isVisible());
    // The employee's details are asked for only after a Yes, so a No costs the user no typing.
    EXPECT_TRUE(asked.isEmpty());

    // The same dialog is used again. One click now creates the file, asks for the first employee
    // with the logon and password already typed, logs that employee on and remembers the path.
    messages.answer(vbYes);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(asked, (QStringList{"bo", "pw"}));
    EXPECT_EQ(session.CurrentLogon, "bo");
    EXPECT_EQ(session.companyInfo.CompanyName, "Berg");
    EXPECT_EQ(ReadIniValue("Database", programSection()), path);
}

// Two things are wrong at the first click, the missing logon and the differing passwords. Only the
// logon is told, as it is checked first; the second click then reaches the passwords and puts the
// focus on the confirmation.
TEST(FirstRunDialogTest, PasswordsMustAgreeAndALogonIsNeeded)
{
    ScriptedMessages messages;
    FirstRunDialog d;
    d.show();
    QTest::keyClicks(d.txtName, "Bo Berg");
    QTest::keyClicks(d.txtPassword, "pw-secret");
    QTest::keyClicks(d.txtConfirm, "pX-secret");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Please enter a logon without quotes."});
    EXPECT_TRUE(d.isVisible());

    QTest::keyClicks(d.txtLogon, "bo");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts().last(), "The two passwords differ.");
    EXPECT_EQ(d.focusWidget(), d.txtConfirm);

    d.txtConfirm->setText("pw-secret");
    QTest::keyClicks(d.txtCompany, "Berg");
    // The address boxes count from 0, the answers from 1: box 0 becomes CompanyAddress1.
    QTest::keyClicks(d.txtAddress[0], "1 Main St");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const FirstRunAnswers a = d.answers();
    EXPECT_EQ(a.Name, "Bo Berg");
    EXPECT_EQ(a.Logon, "bo");
    EXPECT_EQ(a.Password, "pw-secret");
    EXPECT_EQ(a.CompanyAddress1, "1 Main St");
}

TEST(FirstRunDialogTest, APasteAtTheLimitKeepsWholeCharacters)
{
    // A box cuts a paste at its limit in the middle of an emoji: the half
    // left would be refused by the save of the office, or stored broken.
    const QString face = QString::fromUtf8("\U0001F600");
    FirstRunDialog d;
    d.show();
    // Pairs each box with the answer it feeds through a pointer to member, so one loop can check
    // both the text shown and the text handed on.
    struct Case {
        const char* name;
        QLineEdit* box;
        int limit;
        QString FirstRunAnswers::*answer;
    };
    const Case cases[] = {
        {"name", d.txtName, 50, &FirstRunAnswers::Name},
        {"company", d.txtCompany, 255, &FirstRunAnswers::Company},
        {"telephone", d.txtPhone, 50, &FirstRunAnswers::CompanyPhone},
        {"address", d.txtAddress[2], 255, &FirstRunAnswers::CompanyAddress3},
    };
    for (const Case& c : cases) {
        // The emoji takes two UTF-16 units. With the limit of 50 and room for one, 49 letters are
        // followed by a character that does not fit, and it has to go as a whole; with room for
        // two, 48 letters and the emoji make exactly 50 and all of it stays.
        for (const int room : {1, 2}) {
            const QString before(c.limit - room, u'A');
            c.box->clear();
            QGuiApplication::clipboard()->setText(before + face);
            // Pasted by the keyboard because the cut happens while the box takes in the paste,
            // which setting the text from code would not repeat.
            QTest::keyClick(c.box, Qt::Key_V, Qt::ControlModifier);
            const QString shown = room == 2 ? before + face : before;
            EXPECT_EQ(c.box->text(), shown) << c.name << ", room " << room;
            EXPECT_EQ(d.answers().*c.answer, shown) << c.name << ", room " << room;
        }
    }
}

TEST(FirstRunDialogTest, TheAdministratorsPasswordHasAtLeastEightCharacters)
{
    ScriptedMessages messages;
    FirstRunDialog d;
    d.show();
    QTest::keyClicks(d.txtName, "Bo Berg");
    QTest::keyClicks(d.txtLogon, "bo");
    // Blanks count: the password is taken as typed.
    for (const QString& password : {QString(), QStringLiteral("pw"), QStringLiteral("Secret7"), QStringLiteral("       ")}) {
        // Without this the list would grow with each password and no longer be the single message
        // compared below.
        messages.clear();
        d.txtPassword->setText(password);
        d.txtConfirm->setText(password);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{"The password must have at least 8 characters."})
            << password.size() << " characters";
        EXPECT_TRUE(d.isVisible()) << password.size() << " characters";
        EXPECT_EQ(d.focusWidget(), d.txtPassword);
    }
    messages.clear();
    // Eight characters, one more than "Secret7" and the seven blanks refused above, so the limit
    // itself is allowed.
    d.txtPassword->setText("Secret78");
    d.txtConfirm->setText("Secret78");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.answers().Password, "Secret78");
}

TEST(FirstRunDialogTest, TheKeyboardAloneGoesThroughTheDialogInItsOrderAndAnswersIt)
{
    // The dialog offers the choice between an empty and a sample office only when this is set, so
    // it comes before the dialog is made. It holds for the whole process, and the guard takes it
    // back however the test ends.
    setSampleOfficeChoice(FirstRunChoice{QStringLiteral("Start with a sample office"), [](DBase&) {}});
    const auto offeredNoMore = qScopeGuard([] { setSampleOfficeChoice(std::nullopt); });
    ScriptedMessages messages;
    struct Case {
        const char* name;
        Qt::Key key;
        QDialog::DialogCode result;
    } const cases[] = {{"Alt+O", Qt::Key_O, QDialog::Accepted}, {"Alt+C", Qt::Key_C, QDialog::Rejected}};
    for (const Case& c : cases) {
        FirstRunDialog d;
        // The window has to be active, or the Tab and Alt keys below would not move the focus or
        // reach the buttons.
        ASSERT_TRUE(showActive(&d));
        QTest::keyClicks(d.txtName, "Bo Berg");
        QTest::keyClick(d.txtName, Qt::Key_Tab);
        // Typed into whatever has the focus, so the Tab before it must have led from the name to
        // the logon. Were it elsewhere, the logon would be missing and Alt+O would be refused.
        QTest::keyClicks(QApplication::focusWidget(), "bo");
        d.txtPassword->setText("Secret78");
        d.txtConfirm->setText("Secret78");
        // Down the boxes as they stand, then the choice of office, then the buttons.
        QWidget* last = d.txtAddress[2];
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.optEmpty) << c.name << ": the office's choice follows the address";
        // The arrow key moves the choice within the pair of radio buttons, and the Tab after it
        // leaves the pair as a whole for the OK button.
        QTest::keyClick(d.optEmpty, Qt::Key_Down);
        EXPECT_TRUE(d.optSample->isChecked()) << c.name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.cmdOK) << c.name;

        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
        // The button's key clicks it as a mouse would, a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 2000)) << c.name << " is the button's own key";
        // Hidden alone would not be enough, as both keys close the dialog; the result tells which
        // button was pressed.
        EXPECT_EQ(d.result(), c.result) << c.name;
        EXPECT_EQ(messages.texts(), QStringList()) << c.name;
    }
}

// Looks for captions cut by too narrow a label by examining their picture: if any pixel in the
// last column differs from the background, a letter reaches the edge.
TEST(FirstRunDialogTest, EveryCaptionShowsWhole)
{
    FirstRunDialog d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    int captions = 0;
    for (QLabel* label : d.findChildren<QLabel*>()) {
        // A label that wraps its text or shows none has no single line that could be cut.
        if (label->wordWrap() || label->text().isEmpty())
            continue;
        ++captions;
        // As the user sees it: the text is drawn clipped to the label's
        // contents, so a caption whose last letter touches their right edge
        // is cut there.
        const QImage shown = label->grab(label->contentsRect()).toImage();
        // The corner is taken as the background, on the footing that no letter reaches it.
        const QRgb background = shown.pixel(0, 0);
        const int edge = shown.width() - 1;
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y)
            if (shown.pixel(edge, y) != background)
                ++inked;
        EXPECT_EQ(inked, 0) << QString(label->text()).remove(u'&').toStdString() << " is cut at its right edge";
    }
    // Guards against a loop that found nothing to look at and so passed without a check.
    EXPECT_GE(captions, 8);
}

TEST(FirstRunDialogTest, LongPasswordsAreTakenWholeAndTheLogonLimitIsShown)
{
    ScriptedMessages messages;
    const QString password = QString("0123456789").repeated(7); // 70 characters
    FirstRunDialog d;
    // Hands over the logon and password typed in the logon dialog. Neither may be shortened on the
    // way, or the employee would later fail to log on with what was typed.
    d.preset("administrator", password);
    d.show();
    EXPECT_EQ(d.txtLogon->text(), "administrator") << "nothing cut without a word";
    EXPECT_EQ(d.txtPassword->text(), password);
    EXPECT_TRUE(d.lblLogonLimit->isVisible());
    EXPECT_EQ(d.lblLogonLimit->text(), "At most 50 characters.");
    QTest::keyClicks(d.txtName, "Bo Berg");

    // Differing only after the eighth character is differing.
    d.txtConfirm->setText(password.left(8) + "X" + password.mid(9));
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts().last(), "The two passwords differ.");

    d.txtConfirm->setText(password);
    // One more than the fifty allowed. The text is set from code and not cut, so the check on OK
    // has to find it.
    d.txtLogon->setText(QString(51, u'a'));
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts().last(), "The logon can have at most 50 characters.");
    EXPECT_EQ(d.focusWidget(), d.txtLogon);

    // One past the limit of 128, in both boxes alike so that they do not differ. The logon is put
    // right as well, so that the password is the only thing left to refuse.
    d.txtPassword->setText(QString(129, u'p'));
    d.txtConfirm->setText(QString(129, u'p'));
    d.txtLogon->setText("administrator");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts().last(), "The password can have at most 128 characters.");

    // The seventy characters are within the limits and come back whole in the answers, which shows
    // that the refusals before left nothing cut.
    d.txtPassword->setText(password);
    d.txtConfirm->setText(password);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.answers().Logon, "administrator");
    EXPECT_EQ(d.answers().Password, password);
}

TEST_P(LogonDialogTest, StartApplicationLogsOnAndTurnsTheSessionCheckOn)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "the start-up opens the database the ini file names";
    WriteIniValue("Database", programSection(), settings().path);
    // The start-up opens the database by itself from the path just written, so the fixture's
    // connection is closed first.
    db().CloseDB();
    ASSERT_TRUE(StartApplication(db(), session, {"-lann", "-pSecret1"}));
    EXPECT_TRUE(session.loggedOn());
    EXPECT_FALSE(session.SessionCheckOff);

    Session other;
    // An empty look: the dialog that follows the refused password is only to be cancelled, or
    // StartApplication would not return.
    whenShown([](LogonDialog&) {});
    EXPECT_FALSE(StartApplication(db(), other, {"-lann", "-pwrong"})) << "refused, then cancelled in the dialog";
    // The session check is turned on by a successful logon alone; a session that was refused keeps
    // it off.
    EXPECT_TRUE(other.SessionCheckOff);
}

namespace {

// The answers given in place of the first-run dialog where a test is about creating the office and
// not about the questions.
FirstRunAnswers firstEmployeeBo()
{
    FirstRunAnswers a;
    a.Name = "Bo Berg";
    a.Logon = "bo";
    a.Password = "pw";
    a.Company = "Berg";
    return a;
}

/// Runs a test in another current folder, as a program started elsewhere would.
class CurrentFolder {
public:
    // The old folder is stored before the body changes to the new one. It is a setting of the
    // whole process, so the destructor has to put it back for the other tests, also when an ASSERT
    // ends this one early.
    explicit CurrentFolder(const QString& folder) : m_old(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace

TEST_P(LogonDialogTest, ARelativePathIsOfferedShownAndRememberedInFull)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "a database file";
    // The folder must exist before it can become the current one.
    QDir().mkpath(tempPath("start"));
    CurrentFolder folder(tempPath("start"));
    // The path the relative "offices/new.db" stands for as seen from the folder "start". The
    // question, the box, the session's file and the ini entry all have to agree on it, since a
    // relative path would name another file when the program is started elsewhere.
    const QString full = QDir::cleanPath(tempPath("start/offices/new.db"));
    auto d = std::make_unique<LogonDialog>(db(), session);
    d->askFirstRun = [](const QString&, const QString&) { return std::optional(firstEmployeeBo()); };
    d->show();
    d->txtDatabase->setText("offices/new.db");
    QTest::keyClicks(d->txtLogon, "bo");
    QTest::keyClicks(d->txtPassword, "pw");
    messages.answer(vbYes);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    ASSERT_FALSE(messages.texts().isEmpty());
    // The question shows the path with the system's own separators, while the box and the ini file
    // keep forward slashes.
    EXPECT_TRUE(messages.texts().first().contains(QDir::toNativeSeparators(full))) << messages.texts().first().toStdString();
    EXPECT_TRUE(QFileInfo::exists(full));
    EXPECT_EQ(d->txtDatabase->text(), full);
    EXPECT_EQ(session.CurrentLogon, "bo");
    EXPECT_EQ(ReadIniValue("Database", programSection()), full);
}

TEST_P(LogonDialogTest, AServerAddressInTheFileBoxCreatesNoFile)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "the file box";
    QDir().mkpath(tempPath("start"));
    // An empty folder as the current one, so that a file wrongly created under the relative name
    // would be found there.
    CurrentFolder folder(tempPath("start"));
    auto d = std::make_unique<LogonDialog>(db(), session);
    d->askFirstRun = [](const QString&, const QString&) {
        ADD_FAILURE() << "no new office is offered for a server address";
        return std::optional<FirstRunAnswers>();
    };
    d->show();
    EXPECT_TRUE(d->optFile->isChecked());
    // Taken apart, this gives the user "ann", the host "dbhost", the port 5433 and the database
    // "office". The dialog moves each part to its own box, turns to the server choice and leaves
    // it to the user to log on again.
    d->txtDatabase->setText("ann@dbhost:5433/office");
    QTest::keyClicks(d->txtLogon, "ann");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().value(0).contains("is the address of a database server"));
    EXPECT_TRUE(QDir(tempPath("start")).isEmpty()) << "nothing was created in the current folder";
    EXPECT_TRUE(d->optServer->isChecked());
    EXPECT_TRUE(d->fraServer->isEnabled());
    EXPECT_FALSE(d->txtDatabase->isEnabled());
    EXPECT_EQ(d->txtServer->text(), "dbhost");
    EXPECT_EQ(d->txtPort->value(), 5433);
    EXPECT_EQ(d->txtServerDatabase->text(), "office");
    EXPECT_EQ(d->txtServerUser->text(), "ann");
    EXPECT_EQ(d->focusWidget(), d->txtServer);
    EXPECT_FALSE(session.loggedOn());
}

TEST_P(LogonDialogTest, AFolderThatCannotBeWrittenIsToldBeforeTheEmployeeIsAsked)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "a database file";
    // A plain file stands where the path needs a folder. This fails whatever rights the test runs
    // with, which a folder made read-only would not when run as an administrator.
    QFile inTheWay(tempPath("plain-file"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    auto d = std::make_unique<LogonDialog>(db(), session);
    d->askFirstRun = [](const QString&, const QString&) {
        ADD_FAILURE() << "the employee's details are not asked for";
        return std::optional<FirstRunAnswers>();
    };
    d->show();
    d->txtDatabase->setText(tempPath("plain-file/office.db"));
    QTest::keyClicks(d->txtLogon, "bo");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    // No answer is queued, as the only message is the refusal; neither the question about a new
    // office nor the employee's details may come before it.
    ASSERT_EQ(messages.texts().size(), 1) << "no question is asked";
    EXPECT_TRUE(messages.texts().first().contains("cannot be written")) << messages.texts().first().toStdString();
    EXPECT_EQ(messages.titles().first(), "New Office");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->focusWidget(), d->txtDatabase);
}

TEST_P(LogonDialogTest, AServerOfficeIsRememberedWithoutItsPassword)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "an office on a server";
    {
        // The first dialog is gone at the end of this block, so what the second one shows can only
        // come from what was stored.
        auto d = dialog();
        d->show();
        EXPECT_TRUE(d->optServer->isChecked());
        EXPECT_EQ(d->txtServer->text(), settings().host);
        QTest::keyClicks(d->txtLogon, "ann");
        QTest::keyClicks(d->txtPassword, "Secret1");
        // The test server trusts every connection; the password is kept all the same.
        QTest::keyClicks(d->txtServerPassword, "ServerSecret");
        d->chkServerPassword->setChecked(true);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        ASSERT_TRUE(session.loggedOn()) << messages.texts().join("|").toStdString();
        EXPECT_EQ(session.ServerName, settings().host);
    }
    QFile ini(iniFilePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The password may be kept, as the box is ticked, but not in the ini file, which anyone can
    // read as text.
    EXPECT_FALSE(ini.readAll().contains("ServerSecret"));

    // The next start shows the same server, its password from the keyring.
    Session next;
    // Made without setConnection, so each box below is filled from the remembered office.
    LogonDialog again(db(), next);
    EXPECT_TRUE(again.optServer->isChecked());
    EXPECT_FALSE(again.optFile->isChecked());
    EXPECT_EQ(again.txtServer->text(), settings().host);
    EXPECT_EQ(again.txtPort->value(), settings().port);
    EXPECT_EQ(again.txtServerDatabase->text(), settings().database);
    EXPECT_EQ(again.txtServerUser->text(), settings().user);
    EXPECT_EQ(again.txtServerPassword->text(), "ServerSecret");
    EXPECT_TRUE(again.chkServerPassword->isChecked());
    EXPECT_FALSE(again.databaseShown()) << "a remembered office needs no Database part";
}

/// A new office on a server, in a database made empty for it.
class ServerOfficeDialogTest : public InstalledDbTest {
protected:
    // Only the server engine gets a database. For the other one m_name stays empty, and TearDown
    // takes that as the sign that there is nothing to drop.
    void prepare() override
    {
        if (GetParam() != Engine::PostgreSQL)
            return;
        // A random 64-bit number in hexadecimal keeps the name apart from those of other runs on
        // the same server.
        m_name = QStringLiteral("office_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        DBase admin;
        ASSERT_TRUE(admin.DBInit(*postgresNetworkSettings()));
        admin.Execute(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    }
    void TearDown() override
    {
        // PostgreSQL does not drop a database that is in use, nor the one the command is sent
        // from. Both connections are closed first, the drop goes through a connection to another
        // database, and FORCE ends any session still left.
        if (!m_name.isEmpty()) {
            db().CloseDB();
            office.CloseDB();
            DBase admin;
            if (admin.DBInit(*postgresNetworkSettings()))
                admin.Execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name));
        }
        InstalledDbTest::TearDown();
    }
    ConnectionSettings emptyDatabase() const
    {
        // The same server and account as the fixture's, with only the database replaced by the
        // empty one.
        ConnectionSettings s = *postgresNetworkSettings();
        s.database = m_name;
        return s;
    }

    QString m_name;
    DBase office;
    ScriptedMessages messages;
    Session session;
};
TAVRELL_BOTH_ENGINES(ServerOfficeDialogTest);

TEST_P(ServerOfficeDialogTest, AnEmptyServerDatabaseBecomesANewOffice)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "an office on a server";
    const ConnectionSettings server = emptyDatabase();
    // Uses the fixture's unconnected office object, so the dialog itself has to make the
    // connection.
    LogonDialog d(office, session);
    int asked = 0;
    d.askFirstRun = [&](const QString&, const QString&) {
        ++asked;
        return std::optional(firstEmployeeBo());
    };
    d.show();
    EXPECT_TRUE(d.databaseShown()) << "nothing remembered yet";
    QTest::mouseClick(d.optServer, Qt::LeftButton);
    ASSERT_TRUE(d.optServer->isChecked());
    QTest::keyClicks(d.txtServer, server.host);
    d.txtPort->setValue(server.port);
    QTest::keyClicks(d.txtServerDatabase, server.database);
    QTest::keyClicks(d.txtServerUser, server.user);
    QTest::keyClicks(d.txtLogon, "bo");
    QTest::keyClicks(d.txtPassword, "pw");

    // On a server the question comes after connecting, since only then is it known that the
    // database is empty.
    messages.answer(vbNo);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("is empty")) << messages.texts().first().toStdString();
    {
        // A connection of its own looks at the database, so the check does not rest on what the
        // dialog's connection believes. It ends with the block, before the office is created.
        DBase check;
        ASSERT_TRUE(check.DBInit(server));
        EXPECT_TRUE(holdsNoTables(check)) << "No creates nothing";
    }

    messages.answer(vbYes);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(session.CurrentLogon, "bo") << messages.texts().join("|").toStdString();
    EXPECT_EQ(session.companyInfo.CompanyName, "Berg");
    EXPECT_FALSE(d.isVisible());
    // Compares the descriptions, which shows that the next start would find the same server.
    const auto remembered = rememberedServer(programSection());
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->describe(), server.describe());
}

TEST_P(LogonDialogTest, ARememberedServerWithoutItsPasswordOpensOnThePassword)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "an office on a server";
    // Remembers the office alone, without its server password. The dialog then unfolds the server
    // part and waits on the missing password rather than on the employee's.
    rememberOffice(programSection(), settings());
    WriteIniValue("LG", programSection(), "ann");
    LogonDialog d(db(), session);
    d.show();
    EXPECT_TRUE(d.optServer->isChecked());
    EXPECT_TRUE(d.databaseShown()) << "the server part is unfolded";
    EXPECT_EQ(d.focusWidget(), d.txtServerPassword);
    // With a saved server password the dialog opens as before.
    ConnectionSettings withPassword = settings();
    withPassword.password = "ServerSecret";
    // With the server password stored nothing is missing there, so the part stays folded and the
    // focus goes to the employee's own password.
    writeSavedServerPassword(programSection(), withPassword, true);
    LogonDialog again(db(), session);
    again.show();
    EXPECT_FALSE(again.databaseShown());
    EXPECT_EQ(again.focusWidget(), again.txtPassword);
}

TEST_P(LogonDialogTest, TestConnectionSaysWhatItFoundWithoutLoggingOn)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "an office on a server";
    auto d = dialog();
    d->show();
    // No logon or password has been typed: the test needs only the server's boxes and must leave
    // the session logged off.
    QTest::mouseClick(d->cmdTestServer, Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.titles().first(), "Test Connection");
    EXPECT_TRUE(messages.texts().first().contains("holds an office")) << messages.texts().first().toStdString();
    EXPECT_TRUE(messages.texts().first().contains("Connection: Not encrypted")) << messages.texts().first().toStdString();
    EXPECT_EQ(d->lblConnection->text(), "Connection: Not encrypted: passwords and office data travel to and from the "
                                        "server readable by anyone on the way");
    EXPECT_FALSE(session.loggedOn());
    EXPECT_TRUE(d->isVisible());

    // A database that is not there: said in words, the box to correct focused.
    messages.clear();
    // The message names the missing database and the focus goes to the box that holds it, not to
    // the start of the dialog.
    d->txtServerDatabase->setText("no_such_office_db");
    QTest::mouseClick(d->cmdTestServer, Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("has no database named no_such_office_db"))
        << messages.texts().first().toStdString();
    EXPECT_EQ(d->focusWidget(), d->txtServerDatabase);

    // Verification chosen without a CA file: said before any connection is tried.
    messages.clear();
    // The index is taken from the enum value, so the entries of the box have to stand in the order
    // of the enum.
    d->cmbEncryption->setCurrentIndex(int(ConnectionSettings::Encryption::VerifyCertificate));
    EXPECT_TRUE(d->txtCaFile->isEnabled());
    QTest::mouseClick(d->cmdTestServer, Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("no CA certificate file is named"))
        << messages.texts().first().toStdString();
    EXPECT_EQ(d->focusWidget(), d->txtCaFile);
}

TEST_P(LogonDialogTest, ConnectingToASilentServerCanBeCancelled)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "an office on a server";
    // A server that lets the connection hang, so the dialog is still waiting when the timer looks
    // for it.
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    auto d = dialog();
    d->show();
    d->txtServer->setText("127.0.0.1");
    d->txtPort->setValue(silent.port());
    QTest::keyClicks(d->txtLogon, "ann");
    QTest::keyClicks(d->txtPassword, "Secret1");
    bool cancelled = false;
    // Has to run before the click on OK, which does not return until connecting has ended; the
    // timer fires while the dialog waits. As a child of the dialog it goes away with it, even if
    // the progress window was not found.
    auto* timer = new QTimer(d.get());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* wait = d->findChild<QProgressDialog*>("dlgConnecting");
        if (!wait || !wait->isVisible())
            return;
        // Stopped before the click, so that the cancel button is pressed only once.
        timer->stop();
        auto* cancel = wait->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        cancelled = true;
    });
    timer->start();
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(cancelled);
    // Cancelling is the user's own doing and is not told as an error; the label in the dialog says
    // it instead.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_FALSE(session.loggedOn());
    EXPECT_TRUE(d->isVisible()) << "the dialog stays for another try";
    EXPECT_EQ(d->lblConnection->text(), "Connecting was cancelled.");
}

TEST_P(ServerOfficeDialogTest, AnAccountThatCannotMakeTheOfficeIsToldBeforeTheFirstEmployee)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "an office on a server";
    // Derived from the random name of the database, because roles belong to the whole server and
    // could meet those of other runs.
    const QString role = m_name + QStringLiteral("_clerk");
    {
        DBase admin;
        ASSERT_TRUE(admin.DBInit(*postgresNetworkSettings()));
        admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
        // The server's default: others may not create in the public schema.
        ConnectionSettings inOffice = emptyDatabase();
        // The right on the schema can only be taken away from within the database concerned, so
        // this connects to it, while the role is made from the administrator's connection.
        DBase officeAdmin;
        ASSERT_TRUE(officeAdmin.DBInit(inOffice));
        officeAdmin.Execute(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        officeAdmin.Execute(QStringLiteral("REVOKE CREATE ON DATABASE %1 FROM PUBLIC").arg(m_name));
    }
    // The same empty database, reached with the account that may log on but not create anything in
    // it.
    ConnectionSettings server = emptyDatabase();
    server.user = role;
    LogonDialog d(office, session);
    int asked = 0;
    d.askFirstRun = [&](const QString&, const QString&) {
        ++asked;
        return std::optional(firstEmployeeBo());
    };
    d.setConnection(server);
    d.show();
    QTest::keyClicks(d.txtLogon, "bo");
    QTest::keyClicks(d.txtPassword, "pw");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    // The missing right is found before the questions, so the user does not fill in a form that
    // could not be saved.
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join("|").toStdString();
    EXPECT_TRUE(messages.texts().first().contains("the account must own the database"))
        << messages.texts().first().toStdString();
    // The message carries the very command that helps, with the names of this database and this
    // role filled in.
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(m_name, role)))
        << messages.texts().first().toStdString();
    office.CloseDB();
    db().CloseDB();
    DBase admin;
    ASSERT_TRUE(admin.DBInit(*postgresNetworkSettings()));
    // The database goes first: a role cannot be dropped while it still owns or is granted
    // something in a database.
    admin.Execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name));
    admin.Execute(QStringLiteral("DROP ROLE %1").arg(role));
    // Tells TearDown that the database is already gone.
    m_name.clear();
}

TEST_P(LogonDialogTest, APortBoxValueThatIsNoPortIsRefusedByTheBoxsName)
{
    // The box takes digits only, so an address typed into it keeps its
    // digits; a value that is no port stays shown and Logon (clicked, or
    // Enter in the box) and Test connection refuse it before any connection.
    struct Case {
        const char* name;
        const char* typed;
        bool enterInTheBox;
        bool testConnection;
    };
    const Case cases[] = {
        {"nothing, Logon clicked", "", false, false},
        {"0, Enter in the box", "0", true, false},
        {"nothing, Test connection", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's messages, and each expects exactly one.
        messages.clear();
        auto d = dialog();
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        d->ShowDb();
        // Clicks near the left edge, where the round button itself is drawn, as the widget may be
        // wider than its caption.
        QTest::mouseClick(d->optServer, Qt::LeftButton, {}, QPoint(5, d->optServer->height() / 2));
        ASSERT_TRUE(d->optServer->isChecked());
        d->txtServer->setText("localhost");
        d->txtServerDatabase->setText("office");
        QTest::keyClicks(d->txtLogon, "ann");
        QTest::keyClicks(d->txtPassword, "Secret1");

        d->txtPort->setFocus();
        QTest::keyClick(d->txtPort, Qt::Key_A, Qt::ControlModifier);
        // The dots are dropped, which leaves the six digits 127001. The box takes five, so 12700
        // stays and the last 1 is refused.
        QTest::keyClicks(d->txtPort, "127.0.0.1");
        EXPECT_EQ(d->txtPort->text(), "12700") << "the dots are not taken";
        // Empties the box by keys, so that the case starts from nothing typed instead of from the
        // number set before.
        QTest::keyClick(d->txtPort, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d->txtPort, Qt::Key_Backspace);
        QTest::keyClicks(d->txtPort, c.typed);
        if (c.enterInTheBox)
            QTest::keyClick(d->txtPort, Qt::Key_Return);
        else
            QTest::mouseClick(c.testConnection ? d->cmdTestServer : d->cmdOK, Qt::LeftButton);

        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join("|").toStdString();
        EXPECT_EQ(messages.texts().first(), "The Port must be a number from 1 to 65535.");
        EXPECT_EQ(messages.titles().first(), c.testConnection ? "Test Connection" : "Logon");
        // A number box could fall back to its last good value when left. Then the message would
        // complain of a number the user no longer sees.
        EXPECT_EQ(d->txtPort->text(), c.typed) << "the box shows what was typed, not the port before it";
        EXPECT_EQ(d->focusWidget(), d->txtPort);
        EXPECT_FALSE(session.loggedOn());
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->lblConnection->text().isEmpty()) << "no connection was tried";
    }
}

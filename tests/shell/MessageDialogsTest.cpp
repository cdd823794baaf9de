#include "controls/RecordResolver.h"
#include "controls/ui/LookupBoxes.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/ChangeStamps.h"
#include "shell/ShellServices.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/frmMessage.h"
#include "shell/ui/frmSetFlag.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

// Stands in for the program's lookup field: the id is what was last set.
class FakeLookup : public controls::LookupBox {
public:
    explicit FakeLookup(QWidget* parent) : m_box(new QLineEdit(parent)) {}
    QWidget* widget() override { return m_box; }
    int id() const override { return m_id; }
    void setId(int id) override { m_id = id; }
    void keepEmployees(const QSet<int>&) override {}

private:
    QLineEdit* m_box;
    int m_id = -1;
};

controls::LookupBoxFactory fakeLookups()
{
    return [](controls::LookupKind kind, QWidget* parent) {
        auto box = std::make_unique<FakeLookup>(parent);
        box->setId(kind == controls::LookupKind::Employee ? -1 : 0);
        return box;
    };
}

class MessageDialogsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_session.VisibleUsers = {{"Ann", 1, 0, false}, {"Bob", 2, 0, false}, {"Team", 3, 1, false}};
        for (const VisibleUser& u : m_session.VisibleUsers) {
            db().Execute("DELETE FROM users WHERE id = ?", {u.ID});
            db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, ?)", {u.ID, u.Name, u.UserType});
        }
        m_options = std::make_unique<OptionsStore>(db());
        m_options->LoadOptions(1);
        for (int contact : {44, 45})
            db().Execute("INSERT INTO clients (id, name) VALUES (?, ?)", {contact, QStringLiteral("Contact %1").arg(contact)});
        // Mary Smith, whom the flags are set for.
        db().Execute("INSERT INTO clients (id, name) VALUES (12, 'Mary Smith')");
    }
    void TearDown() override
    {
        m_options.reset();
        DbTest::TearDown();
    }
    shell::MessageServices services()
    {
        return {fakeLookups(), [](int id) { return QStringLiteral("Contact %1").arg(id); },
                [this](int id) { m_openedContact = id; }};
    }
    int messages() { return db().scalar("SELECT COUNT(*) FROM message").toInt(); }
    /// The session of the fixture's user `id` alone, as at his logon.
    Session sessionOf(int id) const
    {
        Session session;
        for (const VisibleUser& u : m_session.VisibleUsers)
            if (u.ID == id)
                session.VisibleUsers = {u};
        return session;
    }
    /// The program's lookup boxes over the session's users; restores the
    /// lookups' own scope when the guard goes.
    [[nodiscard]] auto useRealLookups()
    {
        controls::setLookupScopeSource([this] {
            controls::LookupScope scope;
            for (const VisibleUser& u : m_session.VisibleUsers)
                scope.visibleUsers.append({u.Name, u.ID, u.UserType});
            return scope;
        });
        return qScopeGuard([] { controls::setLookupScopeSource(nullptr); });
    }
    /// What the employee box of `box` offers, as the user reads it.
    static QStringList offered(controls::LookupBox* box)
    {
        QStringList texts;
        if (auto* combo = box->widget()->findChild<QComboBox*>())
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        return texts;
    }

    ScriptedMessages m_messages;
    Session m_session;
    std::unique_ptr<OptionsStore> m_options;
    int m_openedContact = 0;
};

TEST_P(MessageDialogsTest, ComposingNeedsARecipientThenWarnsWhilePollingIsOff)
{
    shell::frmMessage dialog(db(), m_session, *m_options, services());
    int rounds = 0;
    dialog.runModal = [&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), "New Intra-Office Message");
        EXPECT_FALSE(dialog.chkComplete()->isVisible());
        EXPECT_TRUE(dialog.composePanel()->isVisible());
        // The frame read "Send To", the same words as the box inside it.
        EXPECT_EQ(dialog.composePanel()->title(), "Send Message To");
        EXPECT_EQ(dialog.txtContact()->id(), 12);
        QTest::keyClicks(dialog.txtMessage(), "Call O'Hara");
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "no user chosen";
        dialog.txtEmployee()->setId(shell::SendToEveryone);
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        ++rounds;
        return d.result();
    };
    dialog.ShowNewMessage(12);
    EXPECT_EQ(rounds, 1);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(m_messages.texts().size(), 2);
    EXPECT_EQ(m_messages.texts()[0], "Please select a user to recieve the message.");
    EXPECT_EQ(m_messages.titles()[0], "No user selected");
    EXPECT_TRUE(m_messages.texts()[1].startsWith("Intra-Office Messaging is currently turned off."));
    EXPECT_EQ(messages(), 1) << "Bob only: the workgroup and the sender get none";
    EXPECT_EQ(db().scalar("SELECT message FROM message").toString(), "Call O'Hara");
    EXPECT_EQ(db().scalar("SELECT clientid FROM message").toInt(), 12);
}

TEST_P(MessageDialogsTest, NoWarningWhilePollingIsOn)
{
    m_options->SaveOption(15, "Options", "1");
    shell::frmMessage dialog(db(), m_session, *m_options, services());
    dialog.runModal = [&](QDialog& d) {
        d.show();
        dialog.txtEmployee()->setId(2);
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        return d.result();
    };
    dialog.ShowNewMessage(0);
    EXPECT_TRUE(m_messages.texts().isEmpty());
    EXPECT_EQ(messages(), 1);
}

// Bob was deleted on another workstation after this one logged on: the
// dialog said nothing and closed as if he had the message.
TEST_P(MessageDialogsTest, ARecipientDeletedSinceTheLogonIsSaidAndTheTextKept)
{
    m_options->SaveOption(15, "Options", "1");
    db().Execute("DELETE FROM users WHERE id = ?", {2});
    shell::frmMessage dialog(db(), m_session, *m_options, services());
    dialog.runModal = [&](QDialog& d) {
        d.show();
        dialog.txtEmployee()->setId(2);
        QTest::keyClicks(dialog.txtMessage(), "Call back");
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "the message went nowhere";
        EXPECT_EQ(dialog.txtMessage()->toPlainText(), "Call back");
        d.reject();
        return d.result();
    };
    dialog.ShowNewMessage(0);
    ASSERT_EQ(m_messages.texts().size(), 1);
    EXPECT_EQ(m_messages.texts()[0], "Bob is no longer a user of this office: the message was not sent.");
    EXPECT_EQ(messages(), 0);
}

// Every other employee was deleted on another workstation after this one
// logged on: "everyone" reached nobody and the dialog closed without a word.
// A sender who was the only employee at logon is told nothing, as before.
TEST_P(MessageDialogsTest, EveryoneDeletedSinceTheLogonIsSaidAndTheTextKept)
{
    m_options->SaveOption(15, "Options", "1");
    db().Execute("DELETE FROM users WHERE id = ?", {2});
    for (const bool aloneAtLogon : {false, true}) {
        SCOPED_TRACE(aloneAtLogon ? "alone at logon" : "others deleted since");
        m_messages.clear();
        const Session sender = aloneAtLogon ? sessionOf(1) : m_session;
        shell::frmMessage dialog(db(), sender, *m_options, services());
        bool stayed = false;
        dialog.runModal = [&](QDialog& d) {
            d.show();
            dialog.txtEmployee()->setId(shell::SendToEveryone);
            QTest::keyClicks(dialog.txtMessage(), "Staff meeting");
            QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
            stayed = d.isVisible();
            if (stayed)
                d.reject();
            return d.result();
        };
        dialog.ShowNewMessage(0);
        EXPECT_EQ(stayed, !aloneAtLogon);
        EXPECT_EQ(dialog.txtMessage()->toPlainText(), "Staff meeting");
        EXPECT_EQ(m_messages.texts(),
                  aloneAtLogon ? QStringList{}
                               : QStringList{"No other employee is still a user of this office: the message was not sent."});
        EXPECT_EQ(messages(), 0);
    }
}

// Bob was deleted in the administration program after this session's
// logon: the box went on offering him until the next logon, and a message
// to him was refused only at OK.
TEST_P(MessageDialogsTest, TheSendToBoxListsOnlyWhoIsStillAUser)
{
    const auto restore = useRealLookups();
    m_session.VisibleUsers.insert(2, {"Cleo", 4, 0, false});
    db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, ?)", {4, "Cleo", 0});
    db().Execute("DELETE FROM users WHERE id = ?", {2});
    MessageServices lookups = services();
    lookups.lookupBox = controls::luTextLookupBoxes(db());
    shell::frmMessage dialog(db(), m_session, *m_options, lookups);
    QStringList shown;
    QString chosen;
    dialog.runModal = [&](QDialog& d) {
        EXPECT_TRUE(test::showActive(&d));
        auto* box = dialog.txtEmployee()->widget()->findChild<QComboBox*>();
        if (!box) {
            ADD_FAILURE() << "no drop-down";
            return int(QDialog::Rejected);
        }
        shown = offered(dialog.txtEmployee());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        chosen = box->currentText();
        QTest::keyClicks(dialog.txtMessage(), "Call back");
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        return d.result();
    };
    dialog.ShowNewMessage(0);
    EXPECT_EQ(shown, (QStringList{"All", "[None]", "Ann", "Cleo"}));
    EXPECT_EQ(chosen, "Cleo");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message WHERE message = 'Call back'").toInt(), 1);
}

// Tab leaves the message for OK, as in the dialog's other boxes: it typed a
// tab into the text, which was sent with it.
TEST_P(MessageDialogsTest, TheKeyboardAloneLeavesTheTextAndSends)
{
    shell::frmMessage dialog(db(), m_session, *m_options, services());
    dialog.runModal = [&](QDialog& d) {
        EXPECT_TRUE(test::showActive(&d));
        dialog.txtEmployee()->setId(2);
        dialog.txtMessage()->setFocus();
        QTest::keyClicks(dialog.txtMessage(), "Call back");
        QTest::keyClick(dialog.txtMessage(), Qt::Key_Tab);
        EXPECT_EQ(dialog.txtMessage()->toPlainText(), "Call back");
        EXPECT_TRUE(dialog.cmdOK()->hasFocus());
        QTest::keyClick(dialog.cmdOK(), Qt::Key_Space);
        return d.result();
    };
    dialog.ShowNewMessage(0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(db().scalar("SELECT message FROM message").toString(), "Call back");
}

TEST_P(MessageDialogsTest, ReceivedMessagesAreReadCompletedOrLeftForTheContact)
{
    shell::IntraOfficeMessages(db(), m_session).SendMessage(2, 0, "one");
    shell::IntraOfficeMessages(db(), m_session).SendMessage(2, 44, "two");
    shell::IntraOfficeMessages(db(), m_session).SendMessage(2, 45, "three");
    Session bob;
    bob.VisibleUsers = {{"Bob", 2, 0, false}};
    shell::frmMessage dialog(db(), bob, *m_options, services());
    QStringList seen;
    dialog.runModal = [&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), "You Have a New Message");
        EXPECT_FALSE(dialog.cmdCancel()->isVisible());
        EXPECT_TRUE(dialog.txtMessage()->isReadOnly());
        EXPECT_EQ(dialog.lblFrom()->text(), "Ann");
        const QString text = dialog.txtMessage()->toPlainText();
        seen << text + "|" + dialog.txtPerson()->text();
        if (text == "one") {
            QTest::mouseClick(dialog.cmdPerson(), Qt::LeftButton); // no contact: nothing happens
            EXPECT_TRUE(d.isVisible());
            dialog.chkComplete()->setChecked(true);
            QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        } else if (text == "two") {
            QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog.cmdPerson(), Qt::LeftButton);
        }
        EXPECT_FALSE(d.isVisible());
        return d.result();
    };
    ChangeStamps stamps(db());
    EXPECT_EQ(shell::IntraOfficeMessages(db(), bob).CheckMessages(dialog, stamps), 3);
    EXPECT_EQ(seen, QStringList({"one|", "two|Contact 44", "three|Contact 45"}));
    EXPECT_EQ(m_openedContact, 45);
    EXPECT_EQ(messages(), 2);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message WHERE viewed = ?", {false}).toInt(), 1);
}

// Deleting a contact leaves its messages: one about a contact deleted since
// reads as about nobody, and "Go To" opens no Contacts view that could only
// say the contact is not found and show nothing.
TEST_P(MessageDialogsTest, AMessageAboutAContactDeletedSinceIsAboutNobody)
{
    for (const auto& [contact, text] : {std::pair{44, "about Ann"}, std::pair{45, "about a deleted one"}})
        shell::IntraOfficeMessages(db(), m_session).SendMessage(2, contact, text);
    db().Execute("DELETE FROM clients WHERE id = ?", {45});
    const Session bob = sessionOf(2);
    shell::frmMessage dialog(db(), bob, *m_options, services());
    QStringList seen;
    dialog.runModal = [&](QDialog& d) {
        d.show();
        seen << dialog.txtMessage()->toPlainText() + "|" + dialog.txtPerson()->text() + "|"
                    + (dialog.cmdPerson()->isEnabled() ? "Go To" : "no Go To");
        QTest::mouseClick(dialog.cmdPerson(), Qt::LeftButton);
        if (d.isVisible()) // nothing to go to: the message is answered here
            QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        return d.result();
    };
    ChangeStamps stamps(db());
    EXPECT_EQ(shell::IntraOfficeMessages(db(), bob).CheckMessages(dialog, stamps), 2);
    EXPECT_EQ(seen, QStringList({"about Ann|Contact 44|Go To", "about a deleted one||no Go To"}));
    EXPECT_EQ(m_openedContact, 44) << "only the contact still there is opened";
    EXPECT_TRUE(db().scalar("SELECT viewed FROM message WHERE message = ?", {QStringLiteral("about a deleted one")}).toBool());
}

// The poll shows every unread message in the one dialog: after "Go To" on
// one, Enter on the next is OK, as on the first, not "Go To" again, which
// opened that contact and left the message unread.
TEST_P(MessageDialogsTest, EnterOnTheNextMessageAfterGoToIsOK)
{
    shell::IntraOfficeMessages(db(), m_session).SendMessage(2, 44, "one");
    shell::IntraOfficeMessages(db(), m_session).SendMessage(2, 45, "two");
    Session bob;
    bob.VisibleUsers = {{"Bob", 2, 0, false}};
    shell::frmMessage dialog(db(), bob, *m_options, services());
    dialog.runModal = [&](QDialog& d) {
        EXPECT_TRUE(test::showActive(&d));
        if (dialog.txtMessage()->toPlainText() == "one") {
            QTest::mouseClick(dialog.cmdPerson(), Qt::LeftButton);
        } else {
            QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(focused, dialog.cmdOK());
            QTest::keyClick(focused ? focused : &d, Qt::Key_Return);
        }
        return d.result();
    };
    ChangeStamps stamps(db());
    EXPECT_EQ(shell::IntraOfficeMessages(db(), bob).CheckMessages(dialog, stamps), 2);
    EXPECT_EQ(m_openedContact, 44) << "only the first went to its contact";
    EXPECT_FALSE(db().scalar("SELECT viewed FROM message WHERE message = ?", {QStringLiteral("one")}).toBool());
    EXPECT_TRUE(db().scalar("SELECT viewed FROM message WHERE message = ?", {QStringLiteral("two")}).toBool());
}

// While one message is on screen, the user's other workstation may answer
// the ones after it: a message completed or read there is not shown again.
TEST_P(MessageDialogsTest, AMessageAnsweredElsewhereMeanwhileIsNotShown)
{
    for (const char* text : {"one", "completed elsewhere", "read elsewhere", "still open"})
        shell::IntraOfficeMessages(db(), m_session).SendMessage(2, 44, text);
    const Session bob = sessionOf(2);
    shell::frmMessage dialog(db(), bob, *m_options, services());
    QStringList seen;
    dialog.runModal = [&](QDialog& d) {
        d.show();
        const QString text = dialog.txtMessage()->toPlainText();
        seen << text;
        if (text == "one") {
            db().Execute("DELETE FROM message WHERE message = ?", {QStringLiteral("completed elsewhere")});
            db().Execute("UPDATE message SET viewed = ? WHERE message = ?", {true, QStringLiteral("read elsewhere")});
        }
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        return d.result();
    };
    ChangeStamps stamps(db());
    EXPECT_EQ(shell::IntraOfficeMessages(db(), bob).CheckMessages(dialog, stamps), 2);
    EXPECT_EQ(seen, QStringList({"one", "still open"}));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message WHERE viewed = ?", {false}).toInt(), 0);
}

TEST_P(MessageDialogsTest, FlagNeedsADocumentUnlessOnlyAnEnvelope)
{
    shell::frmSetFlag dialog(db(), fakeLookups());
    dialog.theID = 12;
    dialog.theName = "Mary Smith";
    dialog.LoadForm();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Set Flag for Mary Smith");
    dialog.txtEmployee()->setId(2);
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    ASSERT_EQ(m_messages.texts().size(), 1);
    EXPECT_EQ(m_messages.texts().front(), "You must select a document.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM flags").toInt(), 0);

    dialog.browseForFile = [](QWidget*) { return QStringLiteral("/docs/letter.odt"); };
    QTest::mouseClick(dialog.cmdDocument(), Qt::LeftButton);
    EXPECT_EQ(dialog.txtDocument()->text(), "/docs/letter.odt");
    dialog.optNoDocument()->setChecked(true);
    QTest::keyClicks(dialog.txtInstructions(), "envelope");
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    auto rs = db().OpenRecordset("SELECT * FROM flags");
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols("Document").toString(), "");
    EXPECT_EQ(rs->Cols("UserID").toInt(), 2);
    EXPECT_EQ(rs->Cols("ContactID").toInt(), 12);
    EXPECT_EQ(rs->Cols("Instructions").toString(), "envelope");
}

// Tab goes down the dialog as it is drawn: the document, who prints it, the
// instructions, then OK. It went from "Have Printed By" up to "Document", and
// from the instructions nowhere but into them, so instructions typed after
// choosing the employee were lost.
TEST_P(MessageDialogsTest, TheKeyboardAloneFillsAFlagInOrder)
{
    shell::frmSetFlag dialog(db(), fakeLookups());
    dialog.theID = 12;
    dialog.LoadForm();
    ASSERT_TRUE(test::showActive(&dialog));
    dialog.txtEmployee()->setId(2);
    dialog.txtDocument()->setFocus();
    QTest::keyClicks(dialog.txtDocument(), "/docs/letter.odt");
    QTest::keyClick(dialog.txtDocument(), Qt::Key_Tab);
    EXPECT_TRUE(dialog.cmdDocument()->hasFocus());
    QTest::keyClick(dialog.cmdDocument(), Qt::Key_Tab);
    EXPECT_TRUE(dialog.txtEmployee()->widget()->hasFocus());
    QTest::keyClick(dialog.txtEmployee()->widget(), Qt::Key_Tab);
    ASSERT_TRUE(dialog.txtInstructions()->hasFocus());
    QTest::keyClicks(dialog.txtInstructions(), "letterhead");
    QTest::keyClick(dialog.txtInstructions(), Qt::Key_Tab);
    EXPECT_TRUE(dialog.cmdOK()->hasFocus());
    QTest::keyClick(dialog.cmdOK(), Qt::Key_Space);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(db().scalar("SELECT Instructions FROM flags").toString(), "letterhead");
    EXPECT_EQ(db().scalar("SELECT Document FROM flags").toString(), "/docs/letter.odt");
}

// "[None]" (the box's first choice) and "All" name nobody whose flagged
// mailings would list the flag: it is refused, the box focused, nothing written.
TEST_P(MessageDialogsTest, FlagNeedsTheEmployeeWhoPrintsIt)
{
    shell::frmSetFlag dialog(db(), fakeLookups());
    dialog.theID = 12;
    dialog.theName = "Mary Smith";
    dialog.LoadForm();
    ASSERT_TRUE(test::showActive(&dialog));
    dialog.optNoDocument()->setChecked(true);
    for (const int nobody : {-1, 0}) {
        SCOPED_TRACE(nobody);
        m_messages.clear();
        dialog.txtEmployee()->setId(nobody);
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        EXPECT_EQ(m_messages.texts(), QStringList{"You must select the employee who will print it."});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.txtEmployee()->widget()->hasFocus());
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM flags").toInt(), 0);
    }
    dialog.txtEmployee()->setId(2);
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(db().scalar("SELECT UserID FROM flags").toInt(), 2);
}

// The same box in the flag dialog: a flag for Bob, deleted since the logon,
// was listed in no one's flagged mailings.
TEST_P(MessageDialogsTest, TheFlagsPrinterIsChosenAmongWhoIsStillAnEmployee)
{
    const auto restore = useRealLookups();
    m_session.VisibleUsers.insert(2, {"Cleo", 4, 0, false});
    db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, ?)", {4, "Cleo", 0});
    db().Execute("DELETE FROM users WHERE id = ?", {2});
    shell::frmSetFlag dialog(db(), controls::luTextLookupBoxes(db()));
    dialog.theID = 12;
    dialog.theName = "Mary Smith";
    dialog.LoadForm();
    ASSERT_TRUE(test::showActive(&dialog));
    EXPECT_EQ(offered(dialog.txtEmployee()), (QStringList{"All", "[None]", "Ann", "Cleo"}));
    dialog.optNoDocument()->setChecked(true);
    auto* box = dialog.txtEmployee()->widget()->findChild<QComboBox*>();
    ASSERT_TRUE(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(db().scalar("SELECT UserID FROM flags").toInt(), 4);
}

// Bob is chosen, then deleted in the administration program before OK: the
// flag is refused in words, nothing written, and the dialog stays open with
// its instructions for someone who is still an employee.
TEST_P(MessageDialogsTest, AFlagForAPrinterDeletedAfterTheOpeningIsRefused)
{
    const auto restore = useRealLookups();
    shell::frmSetFlag dialog(db(), controls::luTextLookupBoxes(db()));
    dialog.theID = 12;
    dialog.theName = "Mary Smith";
    dialog.LoadForm();
    ASSERT_TRUE(test::showActive(&dialog));
    dialog.optNoDocument()->setChecked(true);
    QTest::keyClicks(dialog.txtInstructions(), "Envelope only");
    auto* box = dialog.txtEmployee()->widget()->findChild<QComboBox*>();
    ASSERT_TRUE(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    ASSERT_EQ(box->currentText(), "Bob");
    db().Execute("DELETE FROM users WHERE id = ?", {2});
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    EXPECT_EQ(m_messages.texts(), QStringList{"Bob is no longer an employee. Choose another."});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM flags").toInt(), 0);
    EXPECT_EQ(offered(dialog.txtEmployee()), (QStringList{"All", "[None]", "Ann"}));
    EXPECT_EQ(dialog.txtInstructions()->toPlainText(), "Envelope only");
}

TAVRELL_BOTH_ENGINES(MessageDialogsTest);

} // namespace

TEST(MessageServicesInstall, ComposingIsOfferedOnlyWithALookupBox)
{
    const auto saved = shell::shellServices().showUnreadMessages;
    shell::installIntraOfficeMessages({});
    EXPECT_TRUE(bool(shell::shellServices().showUnreadMessages));
    EXPECT_FALSE(shell::ToolsCommands::instance().has("Message"));
    shell::installIntraOfficeMessages({fakeLookups(), {}, {}});
    EXPECT_TRUE(shell::ToolsCommands::instance().has("Message"));
    shell::ToolsCommands::instance().remove("Message");
    shell::shellServices().showUnreadMessages = saved;
}

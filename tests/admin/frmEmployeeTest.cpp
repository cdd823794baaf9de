/*
 * Exercises the dialog that adds and edits employees, workgroups and equipment, by typing, pasting
 * and clicking in it as a user would. A test opens it on a new or stored row, changes the boxes,
 * clicks OK and then checks the messages, the dialog's state and the rows written. Some tests also
 * log on to the main program with the saved password, or change the row through a second
 * connection while the dialog is open. bCanceled tells whether something was saved, and saved()
 * gives the id under which to look it up.
 */
#include "admin/ui/frmEmployee.h"
#include "AdminTestData.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tavrell;
using namespace tavrell::admin;
using namespace tavrell::test;

/// The users-row dialog shown and active over the office, with the
/// administrator logged on.
class frmEmployeeTest : public AdminOfficeTest {
protected:
    // The office's users come first, since the administrator who logs on is one of them. The
    // session this fills is handed to each dialog made in open().
    void prepare() override
    {
        AdminOfficeTest::prepare();
        logOnAsAdministrator();
    }
    void TearDown() override
    {
        dialog.reset();
        AdminOfficeTest::TearDown();
    }

    // An id of 0 opens a blank row of the given kind at level 1. Otherwise the stored row is
    // loaded, and the id must be that of an existing row of that kind, because the result is
    // dereferenced directly. The previous dialog is destroyed on each call, so a test can open
    // several in turn.
    bool open(UserKind kind, int id)
    {
        dialog = std::make_unique<frmEmployee>(db(), session);
        UserRow row;
        row.type = kind;
        row.accLevel = 1;
        if (id)
            row = *findUserRow(db(), id, kind);
        dialog->LoadForm(kind, row, id == 0);
        return showActive(dialog.get());
    }
    static void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        // The box is emptied first, so an empty text leaves it empty: keyClicks with no characters
        // would change nothing.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    void ok() { QTest::mouseClick(dialog->cmdOK, Qt::LeftButton); }
    QStringList shownMembers() const
    {
        QStringList texts;
        // Ticks are written as "[x] " or "[ ] " before the name, so one list comparison covers
        // order, names and ticks.
        for (int i = 0; i < dialog->lstExtended->count(); ++i) {
            const QListWidgetItem* item = dialog->lstExtended->item(i);
            texts << (item->checkState() == Qt::Checked ? "[x] " : "[ ] ") + item->text();
        }
        return texts;
    }

    std::unique_ptr<frmEmployee> dialog;
    ScriptedMessages messages;
};
TAVRELL_BOTH_ENGINES(frmEmployeeTest);

TEST_P(frmEmployeeTest, RefusalsSayWhyKeepWhatWasTypedAndWriteNothing)
{
    // Each case breaks one rule and leaves the other boxes valid, so exactly one message is
    // expected. "Seven77" has 7 characters, one short of the minimum, and "BOB" clashes with the
    // stored "bob".
    struct Case {
        const char* name;
        int row;  // 0: a new employee
        QString userName, logon, password;
        int level;  // entry of the access-level list, 1 to 10
        QString message, title;
        const char* focus;  // what has the focus afterwards; nullptr: where it was (the OK button, clicked)
    } cases[] = {
        {"empty name", 0, "", "dan", "Dan-secret", 1, "You must enter a name.", "Administration", "txtName"},
        {"empty logon", 0, "Dan Dale", "", "Dan-secret", 1, "You must enter a logon.", "Administration", "txtLogon"},
        {"apostrophe", 0, "Dan Dale", "d'an", "Dan-secret", 1, "Invalid logon character.", "Logon", "txtLogon"},
        {"taken in another case", 0, "Dan Dale", "BOB", "Dan-secret", 1,
         "Logon name already exists.  Logon must be unique.", "Administration", nullptr},
        {"new employee, empty password", 0, "Dan Dale", "dan", "", 1, "You must enter a password.", "Administration",
         "txtPassword"},
        {"password of 7", 0, "Dan Dale", "dan", "Seven77", 1, "The password must be 8 to 128 characters long.",
         "Administration", "txtPassword"},
        {"own row off level 10", 1, "Ann Adams", "ann", "", 9,
         "You cannot change yourself to a level other than administrator.  Logon as a different administrator to "
         "change your access level.",
         "Administration", nullptr},
    };
    // The title "Administration" expected in most cases is set here; it is cleared again at the
    // end, so that it does not carry over into other tests.
    setAppTitle("Administration");
    for (const Case& c : cases) {
        const int before = count("SELECT count(*) FROM users");
        // Ann's stored password is read in each pass, because her own case leaves the box empty
        // and must not change it.
        const QString annBefore = db().scalar("SELECT Password FROM users WHERE id = ?", {ann}).toString();
        // The case's row is passed as the id itself, so the last case relies on the logged-on
        // administrator having id 1.
        ASSERT_TRUE(open(UserKind::Employee, c.row)) << c.name;
        type(dialog->txtLogon, c.logon);
        type(dialog->txtPassword, c.password);
        // Entries count from 0 and levels from 1: level 9 is entry 8, and entry 9 is the
        // administrator.
        dialog->cmbAccess->setCurrentIndex(c.level - 1);
        // The name is typed last, so the focus is in txtName until OK is clicked.
        type(dialog->txtName, c.userName);
        messages.clear();
        ok();
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(messages.titles(), QStringList{c.title}) << c.name;
        const QString focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // The click moves the focus to the OK button. It stays there unless the refusal sends it
        // to the box at fault.
        EXPECT_EQ(focus, QString(c.focus ? c.focus : "cmdOK")) << c.name;
        EXPECT_TRUE(dialog->isVisible()) << c.name << ": the dialog stays open";
        EXPECT_TRUE(dialog->bCanceled) << c.name;
        EXPECT_EQ(dialog->txtName->text(), c.userName) << c.name << ": what was typed is kept";
        // A refusal keeps the password for another try; only a successful save empties the box.
        EXPECT_EQ(dialog->txtPassword->text(), c.password) << c.name;
        EXPECT_EQ(count("SELECT count(*) FROM users"), before) << c.name;
        EXPECT_EQ(db().scalar("SELECT accLevel FROM users WHERE id = ?", {ann}).toInt(), 10) << c.name;
        EXPECT_EQ(db().scalar("SELECT Password FROM users WHERE id = ?", {ann}).toString(), annBefore) << c.name;
    }
    setAppTitle({});
}

TEST_P(frmEmployeeTest, ANewEmployeeTypedInTheDialogLogsOnToTheMainProgram)
{
    ASSERT_TRUE(open(UserKind::Employee, 0));
    EXPECT_EQ(dialog->windowTitle(), "New Employee");
    EXPECT_EQ(dialog->fraExtended->title(), "Extend Access to these Employees");
    EXPECT_EQ(dialog->cmbAccess->currentText(), "Level 1");
    EXPECT_EQ(dialog->cmbAccess->count(), 10);
    EXPECT_EQ(dialog->cmbAccess->itemText(9), "Administrator");
    EXPECT_EQ(shownMembers(), (QStringList{"[ ] Ann Adams", "[ ] Bob Brown", "[ ] Cleo Cole"}));

    type(dialog->txtName, "Dan Dale");
    type(dialog->txtLogon, "dan");
    // A password typed with a leading blank: taken as typed.
    type(dialog->txtPassword, " dan's pass");
    // Entry 4 is level 5, which is read back from the database below.
    dialog->cmbAccess->setCurrentIndex(4);
    // Entry 1 is Bob, as the list checked above shows, and his is the one link expected after
    // saving.
    dialog->lstExtended->item(1)->setCheckState(Qt::Checked);
    ok();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->txtPassword->text().isEmpty()) << "the box lets go of the password";
    // The row had no id when the dialog opened, so the new one is taken from what was saved.
    const int dan = dialog->saved().id;
    ASSERT_GT(dan, 0);
    EXPECT_EQ(links(dan), QList<int>{bob});
    EXPECT_EQ(db().scalar("SELECT accLevel FROM users WHERE id = ?", {dan}).toInt(), 5);

    EXPECT_EQ(mainProgramLogon("dan", "dan's pass"), LogonResult::Failed) << "not trimmed";
    // The logon is accepted in capitals though it was typed as "dan", while the password has to
    // match with its leading blank.
    EXPECT_EQ(mainProgramLogon("DAN", " dan's pass"), LogonResult::LoggedOn);
}

TEST_P(frmEmployeeTest, ANamePastedToTheLimitKeepsWholeCharactersAndSaves)
{
    // This character takes two UTF-16 units in a QString. A cut between them would leave half a
    // character, which is no valid text.
    const QString face = QString::fromUtf8("\U0001F600");
    struct Case {
        const char* name;
        QString before, pasted, shown;
        int cursorAt;  // where the paste goes in `before`
    };
    // The limit is 50 units. 49 letters and the emoji make 51, so the emoji is dropped whole and
    // 49 remain. In the second case 45 + 4 + 2 is also 51: the emoji goes, and the name already
    // there keeps all its letters. 48 + 2 is exactly 50 and fits.
    const Case cases[] = {
        {"an emoji at the limit", "", QString(49, u'A') + face, QString(49, u'A'), 0},
        {"pasted before a name", QString(45, u'B'), QStringLiteral("Zoë ") + face, QStringLiteral("Zoë ") + QString(45, u'B'), 0},
        {"an emoji that fits", "", QString(48, u'C') + face, QString(48, u'C') + face, 0},
    };
    // The rows saved by earlier passes stay in the table and logons must be unique, so the passes
    // use pasted1, pasted2 and pasted3.
    int made = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(open(UserKind::Employee, 0)) << c.name;
        type(dialog->txtName, c.before);
        // Typing leaves the cursor at the end; the second case needs it at 0 to paste in front of
        // the name.
        dialog->txtName->setCursorPosition(c.cursorAt);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(dialog->txtName, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dialog->txtName->text(), c.shown) << c.name;
        type(dialog->txtLogon, QStringLiteral("pasted%1").arg(++made));
        type(dialog->txtPassword, "pasted-secret");
        ok();
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join(" / ").toStdString();
        messages.clear();
        ASSERT_FALSE(dialog->bCanceled) << c.name;
        // The stored name has to equal the one shown, so nothing is cut a second time on the way
        // to the database.
        EXPECT_EQ(db().scalar("SELECT name FROM users WHERE id = ?", {dialog->saved().id}).toString(), c.shown)
            << c.name;
    }
}

TEST_P(frmEmployeeTest, EditingShowsNoPasswordAndAnEmptyBoxKeepsIt)
{
    // The link has to exist before the dialog loads, or Cleo would not come up ticked.
    link(bob, cleo);
    ASSERT_TRUE(open(UserKind::Employee, bob));
    EXPECT_EQ(dialog->windowTitle(), "Edit Employee");
    EXPECT_EQ(dialog->txtName->text(), "Bob Brown");
    EXPECT_EQ(dialog->txtLogon->text(), "bob");
    EXPECT_TRUE(dialog->txtPassword->text().isEmpty());
    EXPECT_EQ(dialog->txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->txtPassword->maxLength(), 128);
    EXPECT_EQ(dialog->txtLogon->maxLength(), logonWidth()) << "as long as the logon dialog takes";
    EXPECT_EQ(dialog->cmbAccess->currentText(), "Level 5");
    // Ticked members come first, so Cleo stands before Ann in spite of the alphabet. Bob is
    // missing from his own list.
    EXPECT_EQ(shownMembers(), (QStringList{"[x] Cleo Cole", "[ ] Ann Adams"}));

    // Clicking into a box selects what it holds, so typing replaces it.
    QTest::mouseClick(dialog->txtLogon, Qt::LeftButton);
    // Handles events still queued after the click before the selection is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->txtLogon->selectedText(), "bob");

    // Entry 0 is Cleo, the only one ticked, so saving has to remove Bob's last link.
    dialog->lstExtended->item(0)->setCheckState(Qt::Unchecked);
    ok();
    EXPECT_FALSE(dialog->bCanceled) << messages.texts().join(" / ").toStdString();
    EXPECT_TRUE(links(bob).isEmpty());
    EXPECT_EQ(findUserRow(db(), bob, UserKind::Employee)->num, 0);
    // The password box was left empty on OK, so the old password must still work.
    EXPECT_EQ(mainProgramLogon("bob", "Bob-secret"), LogonResult::LoggedOn);
}

TEST_P(frmEmployeeTest, WorkgroupsAndEquipmentShowOnlyTheirNameAndMembers)
{
    struct Case {
        const char* name;
        UserKind kind;
        int id;
        QString caption, memberTitle;
        int helpContext;
    } cases[] = {
        {"workgroup", UserKind::Workgroup, desk, "Edit Workgroup", "Workgroup Members", 171},
        {"equipment", UserKind::Equipment, projector, "Edit Equipment", "Users Who Can Access this Equipment", 172},
        {"new equipment", UserKind::Equipment, 0, "New Equipment", "Users Who Can Access this Equipment", 172},
    };
    // Each pass replaces the dialog, and the last one stays open for the steps after the loop.
    // That has to remain the new equipment, or "Beamer" would rename a stored row instead of
    // making one.
    for (const Case& c : cases) {
        ASSERT_TRUE(open(c.kind, c.id)) << c.name;
        EXPECT_EQ(dialog->windowTitle(), c.caption) << c.name;
        EXPECT_EQ(dialog->fraExtended->title(), c.memberTitle) << c.name;
        EXPECT_EQ(helpContextOf(dialog.get()), c.helpContext) << c.name;
        for (QWidget* hidden : std::initializer_list<QWidget*>{dialog->txtLogon, dialog->txtPassword, dialog->cmbAccess,
                                                               dialog->lblLogon, dialog->lblPassword, dialog->lblAccess})
            EXPECT_FALSE(hidden->isVisible()) << c.name << ": " << hidden->objectName().toStdString();
        EXPECT_EQ(dialog->lstExtended->count(), 3) << c.name << ": every employee, and only employees";
    }
    type(dialog->txtName, "Beamer");
    // With nobody ticked the three employees stand in alphabetical order, so entry 2 is Cleo.
    dialog->lstExtended->item(2)->setCheckState(Qt::Checked);
    ok();
    ASSERT_FALSE(dialog->bCanceled) << messages.texts().join(" / ").toStdString();
    const auto saved = findUserRow(db(), dialog->saved().id, UserKind::Equipment);
    ASSERT_TRUE(saved);
    // Equipment has no logon box to fill in, so a fixed text is stored in that column.
    EXPECT_EQ(saved->Logon, "na");
    EXPECT_EQ(links(saved->id), QList<int>{cleo});
}

TEST_P(frmEmployeeTest, CancelAndEscapeWriteNothing)
{
    // All the boxes are filled validly, so OK would have saved this employee; only the way of
    // leaving keeps the table unchanged.
    for (const bool escape : {false, true}) {
        const int before = count("SELECT count(*) FROM users");
        ASSERT_TRUE(open(UserKind::Employee, 0));
        type(dialog->txtName, "Dan Dale");
        type(dialog->txtLogon, "dan");
        type(dialog->txtPassword, "Dan-secret");
        if (escape)
            QTest::keyClick(dialog->txtName, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << escape;
        EXPECT_TRUE(dialog->bCanceled) << escape;
        EXPECT_EQ(count("SELECT count(*) FROM users"), before) << escape;
    }
}

TEST_P(frmEmployeeTest, AnEmployeeAnotherAdministratorSavedMeanwhileIsNotWrittenOverUnasked)
{
    struct Case {
        const char* name;
        int answer;
    };
    for (const Case& c : {Case{"No: the other administrator's row is shown", vbNo}, Case{"Yes: written over", vbYes}}) {
        // Puts the row back to its starting values, since the pass before leaves another name or
        // level in it. It has to run before the dialog opens, or it would itself count as a change
        // made meanwhile.
        second().Execute("UPDATE users SET Name = 'Bob Brown', accLevel = 5 WHERE id = ?", {bob});
        ASSERT_TRUE(open(UserKind::Employee, bob)) << c.name;
        // Saved in the other administration program while this dialog is open.
        second().Execute("UPDATE users SET Name = ? WHERE id = ?", {"Robert Brown", bob});
        // Entry 6 is level 7. The name box still holds "Bob Brown" as loaded, so the two sides
        // differ in both name and level.
        dialog->cmbAccess->setCurrentIndex(6);
        messages.clear();
        // Queued before the click, because the question is asked and answered while OK is being
        // handled.
        messages.answer(c.answer);
        ok();
        ASSERT_EQ(messages.titles(), QStringList{"Changes Detected"}) << c.name;
        EXPECT_TRUE(messages.texts().first().startsWith("The record you are trying to save has been modified by "
                                                        "another user"))
            << c.name;
        const std::optional<UserRow> stored = findUserRow(db(), bob, UserKind::Employee);
        if (c.answer == vbNo) {
            // No saves nothing and loads the other administrator's row into the open dialog: the
            // name becomes "Robert Brown" and the chosen level 7 falls back to the stored 5.
            EXPECT_TRUE(dialog->bCanceled) << c.name;
            EXPECT_TRUE(dialog->isVisible()) << c.name;
            EXPECT_EQ(dialog->txtName->text(), "Robert Brown") << c.name;
            EXPECT_EQ(dialog->cmbAccess->currentText(), "Level 5") << c.name;
            EXPECT_EQ(stored->accLevel, 5) << c.name << ": nothing written";
        } else {
            EXPECT_FALSE(dialog->bCanceled) << c.name;
            // Yes writes the whole row and not just the changed level, so the old name replaces
            // "Robert Brown" as well.
            EXPECT_EQ(stored->Name, "Bob Brown") << c.name;
            EXPECT_EQ(stored->accLevel, 7) << c.name;
        }
    }
}

TEST_P(frmEmployeeTest, ARowDeletedElsewhereWhileOpenSaysSoAndEditsNothing)
{
    ASSERT_TRUE(open(UserKind::Employee, bob));
    // Deleted through the second connection after the dialog has loaded the row, so the dialog
    // learns of it only when saving.
    second().Execute("DELETE FROM users WHERE id = ?", {bob});
    type(dialog->txtName, "Robert Brown");
    // A member is ticked besides the new name, so that a link written for the missing row would be
    // noticed below.
    dialog->lstExtended->item(0)->setCheckState(Qt::Checked);
    ok();
    // The message uses the name as it was loaded, not the "Robert Brown" just typed.
    EXPECT_EQ(messages.texts(), QStringList{"Bob Brown has been deleted by another user.  Nothing was saved."});
    EXPECT_TRUE(dialog->bCanceled);
    // bCanceled alone would look like an ordinary cancel; rowGone() tells the caller that the row
    // no longer exists.
    EXPECT_TRUE(dialog->rowGone());
    EXPECT_FALSE(dialog->isVisible());
    // The save must not turn into an insert that brings the employee back under the new name.
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE Name = 'Robert Brown'"), 0);
    EXPECT_TRUE(links(bob).isEmpty());
}

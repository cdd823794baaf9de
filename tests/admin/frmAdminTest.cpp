/*
 * Drives the administration window through its real widgets and compares what it shows and asks
 * with what ends up in the database. The fixture builds the window over the office data of its
 * base class, logs Ann on through command-line arguments and opens a tab, after which a test
 * clicks, types or triggers menu actions. Window, session, database and scripted messages are
 * shared by the helpers and the test body, so loops that start the window again first put back
 * what the previous case changed. Anything that blocks needs its reply beforehand: message answers
 * are queued, and dialog handlers registered, before the action that brings them up.
 */
#include "admin/ui/AccessLevelsTab.h"
#include "admin/ui/UserFieldsTab.h"
#include "admin/ui/frmAdmin.h"
#include "admin/ui/frmDeleteEmployee.h"
#include "admin/ui/frmEmployee.h"
#include "AdminTestData.h"
#include "foundation/ui/LogonDialog.h"
#include "foundation/ui/WidgetMessagePresenter.h"
#include "foundation/ui/WidgetHelpers.h"
#include "setup/ChangeTracking.h"
#include "shell/ui/ProgramContext.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>

using namespace tavrell;
using namespace tavrell::admin;
using namespace tavrell::test;

namespace {

// Returns the cells of one top-level row from left to right. A row that does not exist gives an
// empty list, so a comparison fails with a readable difference instead of crashing on a null item.
QStringList rowTexts(const QTreeWidget* list, int row)
{
    QStringList texts;
    const QTreeWidgetItem* item = list->topLevelItem(row);
    // The item is tested in the loop condition because topLevelItem() returns null for a row out
    // of range.
    for (int column = 0; item && column < list->columnCount(); ++column)
        texts << item->text(column);
    return texts;
}

// Reads one column from top to bottom. A tree widget moves its top-level items when it sorts, so
// the result is also the order on screen, which the sorting tests rely on.
QStringList column(const QTreeWidget* list, int col)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(col);
    return texts;
}

QStringList headers(const QTreeWidget* list)
{
    QStringList texts;
    for (int col = 0; col < list->columnCount(); ++col)
        texts << list->headerItem()->text(col);
    return texts;
}

/// Fills in the new employee Dan Dale on the level of index `levelIndex` and saves him.
void saveDanDale(frmEmployee* d, int levelIndex)
{
    d->txtName->setText("Dan Dale");
    d->txtLogon->setText("dan");
    d->txtPassword->setText("Dan-secret");
    // The index counts from zero while the levels count from one: 9 chooses level 10, the
    // administrator, and 2 chooses level 3.
    d->cmbAccess->setCurrentIndex(levelIndex);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
}

// Clicks the middle of a column's header as a user would, so that the header's own click handling
// runs and not a direct call to a sort function.
void clickHeader(QTreeWidget* list, int col)
{
    QHeaderView* header = list->header();
    // The click goes to the viewport, which is where a scroll area gets its mouse events. The
    // middle of the section keeps clear of the edges, where a press would start a resize: a
    // section that begins at 100 and is 60 wide is clicked at x = 130.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2));
}

} // namespace

/// The administration window over the office, started as the program starts it.
class frmAdminTest : public AdminOfficeTest {
protected:
    // The window was built on the base class's database and session, so it is destroyed before the
    // base class tears down. Left to the fixture's destructor, it would outlive that step.
    void TearDown() override
    {
        window.reset();
        AdminOfficeTest::TearDown();
    }

    /// Starts the window with "-l" and "-p" as the program's command line would.
    bool start(const QString& logon, const QString& password)
    {
        // On a second start the new window is built before the assignment destroys the old one, so
        // for a moment both exist. Tests that need the old one gone first call window.reset()
        // themselves.
        window = std::make_unique<frmAdmin>(db(), session);
        // Set before StartSession, since that call is what leads to the logon dialog.
        window->prepareLogon = [this](LogonDialog& dialog) { pointAtOffice(dialog); };
        // The values follow their switch without a space, as in "-lann". The result tells whether
        // the user was let in.
        return window->StartSession({"-l" + logon, "-p" + password});
    }
    // Points a logon dialog at the test database. It is kept apart from start() so that the test
    // which logs on by hand in the dialog can use it within its own hook.
    void pointAtOffice(LogonDialog& dialog)
    {
        dialog.setConnection(settings());
        // Reaching the first-run step is a failure in these tests. The hook records it and returns
        // no answers, so the logon can go on without waiting for input.
        dialog.askFirstRun = [](const QString&, const QString&) {
            ADD_FAILURE() << "no first run was due";
            return std::optional<FirstRunAnswers>();
        };
    }
    // Returns void because the ASSERT macros need it. A failed assertion leaves this function
    // alone and the caller runs on, so a caller that must stop checks HasFatalFailure() or uses
    // ASSERT_NO_FATAL_FAILURE.
    void startAsAnn()
    {
        // The messages shown so far are printed on failure, because a refused logon gives its
        // reason there.
        ASSERT_TRUE(start("ann", AnnPassword)) << messages.texts().join(" / ").toStdString();
        ASSERT_TRUE(showActive(window.get()));
    }
    // Selects a tab and lets the pending events run, so that layout and repainting are done before
    // a test measures columns or clicks at coordinates. Choosing the tab that is already current
    // emits no change signal.
    void showTab(int tab)
    {
        window->tabAdmin->setCurrentIndex(tab);
        QCoreApplication::processEvents();
    }
    /// Starts afresh as Ann with level 2, named "Level 2", chosen on the
    /// Access Levels tab; `typed`, when given, is typed over its name.
    void startOnLevel2(const QString& typed)
    {
        // Puts the stored name back, because the tests that call this in a loop leave "Seniors" or
        // "Juniors" behind from the case before.
        db().Execute("UPDATE sysinfo SET level2name = 'Level 2'");
        messages.clear();
        // The earlier start has filled the session, so the next logon gets an empty one.
        session = Session();
        startAsAnn();
        showTab(frmAdmin::AccessLevels);
        // Index 1 is level 2, since the box counts from zero.
        window->accessLevels->cmbLevel->setCurrentIndex(1);
        if (!typed.isEmpty()) {
            // Focus and selection come first so that the keys replace the old name instead of
            // adding to it. Real key clicks also emit textEdited, which setText() would not.
            window->accessLevels->txtAccessLevel->setFocus();
            window->accessLevels->txtAccessLevel->selectAll();
            QTest::keyClicks(window->accessLevels->txtAccessLevel, typed);
        }
    }
    /// Starts as Ann on level 4 of the Access Levels tab with its name box
    /// emptied by the keyboard, the focus still in it.
    QLineEdit* emptyNameOfLevel4()
    {
        startAsAnn();
        // The assertions in startAsAnn() return from that function alone, so without this check
        // the code below would use a window that may not have logged on. The null result is not
        // used by callers, which stop at the fatal failure.
        if (HasFatalFailure())
            return nullptr;
        showTab(frmAdmin::AccessLevels);
        // Index 3 is level 4, whose name is stored in level4name.
        window->accessLevels->cmbLevel->setCurrentIndex(3);
        QLineEdit* name = window->accessLevels->txtAccessLevel;
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        // The callers test what happens when the emptied box loses the focus or its window gets a
        // shortcut, which proves nothing unless the focus was there to begin with.
        EXPECT_TRUE(name->hasFocus());
        return name;
    }

    // Null until start() or a test body creates it, and null again after TearDown().
    std::unique_ptr<frmAdmin> window;
    // Stands in for message boxes: it records texts, titles and button styles and gives the queued
    // answers in the order they were queued, so a Yes followed by a No answers the first and the
    // second question.
    ScriptedMessages messages;
};
TAVRELL_BOTH_ENGINES(frmAdminTest);

// Level 9 is the case next to the limit and level 5 one well below it. Both passwords are right,
// so the refusal comes from the level and not from a failed logon.
TEST_P(frmAdminTest, AUserBelowLevel10IsRefusedAtTheStart)
{
    struct Case {
        const char* name;
        QString logon, password;
        QStringList messages;
    } cases[] = {
        {"level 9", "cleo", "Cleo-secret", {"You must be an administrator to access this program."}},
        {"level 5", "bob", "Bob-secret", {"You must be an administrator to access this program."}},
    };
    for (const Case& c : cases) {
        messages.clear();
        // The session is passed to each new window, so a fresh one keeps the second case from
        // starting with what the first logon left in it.
        session = Session();
        EXPECT_FALSE(start(c.logon, c.password)) << c.name;
        EXPECT_EQ(messages.texts(), c.messages) << c.name;
        EXPECT_FALSE(window->isVisible()) << c.name;
        EXPECT_EQ(window->lstEmployees->topLevelItemCount(), 0) << c.name << ": no list is loaded";
        // A refused user must not be left behind as logged on: a row in rts is what the employee
        // list shows as "Yes" under "Logged In".
        EXPECT_EQ(count("SELECT count(*) FROM rts"), 0) << c.name;
    }
}

// Without arguments StartSession() has to ask for the logon in its dialog. The test fills that
// dialog in and then checks the whole first view of the window.
TEST_P(frmAdminTest, TheLogonDialogLetsTheAdministratorInWithoutASession)
{
    // Gives the list one employee who is logged in, and gives the count of rts rows below a known
    // value of 1 that Ann's own logon must not raise.
    addSession(bob);
    window = std::make_unique<frmAdmin>(db(), session);
    bool shown = false;
    window->prepareLogon = [&](LogonDialog& dialog) {
        pointAtOffice(dialog);
        // The handler is registered inside the hook because StartSession() does not return while
        // the dialog is up. It runs once the dialog is modal and its click on OK lets
        // StartSession() go on.
        whenModal<LogonDialog>([&](LogonDialog* d) {
            shown = true;
            EXPECT_EQ(d->Label2Title->text(), "Administration");
            // Typed in capitals although the logon is stored as "ann": the case of a logon does
            // not matter.
            d->txtLogon->setText("ANN");
            d->txtPassword->setText(AnnPassword);
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        });
    };
    ASSERT_TRUE(window->StartSession()) << messages.texts().join(" / ").toStdString();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Administration");
    EXPECT_TRUE(session.SessionCheckOff) << "the session check stays off";
    EXPECT_EQ(count("SELECT count(*) FROM rts"), 1) << "only Bob's session of the main program";
    EXPECT_EQ(helpContextOf(window.get()), 166);

    EXPECT_EQ(headers(window->lstEmployees),
              (QStringList{"Employee", "Logon", "Access Level", "Internal ID", "Logged In"}));
    // Ann is using the administration at this moment and is still shown as "No", because her logon
    // here writes no session row.
    EXPECT_EQ(rowTexts(window->lstEmployees, 0), (QStringList{"Ann Adams", "ann", "Administrator", "1", "No"}));
    EXPECT_EQ(rowTexts(window->lstEmployees, 1), (QStringList{"Bob Brown", "bob", "Level 5", QString::number(bob), "Yes"}));
    EXPECT_EQ(rowTexts(window->lstEmployees, 2), (QStringList{"Cleo Cole", "cleo", "Level 9", QString::number(cleo), "No"}));
    EXPECT_EQ(window->lstWorkGroups->topLevelItemCount(), 0) << "loaded when first shown";
    EXPECT_EQ(window->tabAdmin->tabText(0), " Employees");
    EXPECT_EQ(window->tabAdmin->tabText(3), " Access Levels");
    EXPECT_TRUE(window->cmdEdit->isEnabled());
    EXPECT_TRUE(window->mnLogOff->isEnabled());
}

// Starts on a database that has been turned into a replica and checks that the start itself finds
// this out.
TEST_P(frmAdminTest, AReplicaIsRecognisedAndReadWithItsTracking)
{
    setup::ChangeTracking::switchOn(db(), setup::ChangeTracking::Role::Replica, QStringLiteral("master"));
    // Clears the schema set on the connection. Otherwise the comparison with the tracked schema
    // below could succeed without the start having done anything.
    db().setSchema(nullptr);
    startAsAnn();
    EXPECT_TRUE(session.IsReplicaDatabase);
    EXPECT_EQ(&db().schema(), &setup::ChangeTracking::trackedSchema());
    EXPECT_EQ(column(window->lstEmployees, 0).size(), 3) << column(window->lstEmployees, 0).join(", ").toStdString();
}

TEST_P(frmAdminTest, OnAReplicaThePeopleRightsAndUserFieldClassesOfTheMasterAreRefusedInWords)
{
    // The next synchronization would put the master's rows back, while an
    // employee's deleted records or a field's emptied values would reach the
    // master and every other replica.
    db().Execute("INSERT INTO clntudf (id, udf1) VALUES (501, 'golf')");
    // Class 2 is the one the list shows as "C" and optClass[2] stands for. Together with the value
    // 'golf' in record 501 it gives the refused class change something that would visibly be lost.
    db().Execute("UPDATE udfs SET Class = 2 WHERE userid = 0 AND Parent = 'clntudf' AND Col = 'udf1'");
    // A client of Bob's, so that a deletion which went ahead in part would show in the count
    // further down.
    db().Execute("INSERT INTO clients (Name, userid) VALUES ('Bob''s', ?)", {bob});
    addSession(bob);
    setup::ChangeTracking::switchOn(db(), setup::ChangeTracking::Role::Replica, QStringLiteral("master"));
    // As in the test above, the start has to recognise the replica without help from a schema
    // already set.
    db().setSchema(nullptr);
    startAsAnn();
    ASSERT_TRUE(session.IsReplicaDatabase);
    const QString refused = "This database is a remote database: its employees, workgroups, equipment, access levels "
                            "and user-field classes are changed in the master database, which this database follows "
                            "at its next synchronization (a change made here would be undone by it).  Nothing was "
                            "changed.";
    // Counted after the setup and before the first click, so a refused New or Delete must leave
    // exactly this number.
    const int users = count("SELECT count(*) FROM users");

    struct Case {
        const char* name;
        int tab;
        // New and Delete are the same two buttons on the three list tabs. What they act on depends
        // on the tab showing, so each case opens its tab first.
        QPushButton* button;
    } const cases[] = {
        {"new employee", frmAdmin::Employees, window->cmdNew},
        {"delete employee", frmAdmin::Employees, window->cmdDelete},
        {"new workgroup", frmAdmin::WorkGroups, window->cmdNew},
        {"delete workgroup", frmAdmin::WorkGroups, window->cmdDelete},
        {"delete equipment", frmAdmin::Equipment, window->cmdDelete},
    };
    for (const Case& c : cases) {
        showTab(c.tab);
        // Bob is chosen because deleting Ann would be refused for another reason, that she is the
        // user logged on, and would show another message.
        if (c.tab == frmAdmin::Employees)
            window->lstEmployees->setCurrentItem(window->lstEmployees->findItems("Bob Brown", Qt::MatchExactly).value(0));
        messages.clear();
        // Nothing is asked before the refusal: a dialog that opens is closed and noted.
        QString opened;
        // A modal dialog runs its own event loop and would keep mouseClick() from returning, so a
        // wrongly opened one would hang the test. The timer also fires inside that loop, every 20
        // ms, notes the dialog's class and closes it.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->metaObject()->className();
                modal->close();
            }
        });
        guard.start(20);
        QTest::mouseClick(c.button, Qt::LeftButton);
        guard.stop();
        // An empty name means that the timer found no modal dialog during the click.
        EXPECT_EQ(opened, QString()) << c.name;
        EXPECT_EQ(messages.texts(), QStringList{refused}) << c.name;
        EXPECT_EQ(count("SELECT count(*) FROM users"), users) << c.name;
    }
    EXPECT_EQ(count("SELECT count(*) FROM clients WHERE userid = ?", {bob}), 1) << "Bob keeps his client";

    // Edit opens, for the row to be read; its OK saves nothing and the dialog stays.
    showTab(frmAdmin::Employees);
    window->lstEmployees->setCurrentItem(window->lstEmployees->findItems("Bob Brown", Qt::MatchExactly).value(0));
    messages.clear();
    bool stayed = false;
    whenModal<frmEmployee>([&](frmEmployee* d) {
        d->txtName->setText("Bob Renamed");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        // Read between OK and Cancel, since after Cancel the dialog is gone in either case. The
        // Cancel is needed to end the dialog's loop and let the click on Edit return.
        stayed = d->isVisible();
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(messages.texts(), QStringList{refused});
    EXPECT_EQ(db().scalar("SELECT Name FROM users WHERE id = ?", {bob}).toString(), "Bob Brown");
    EXPECT_TRUE(column(window->lstEmployees, 0).contains("Bob Brown"));

    // A user field's class stays, and so do the values of every record.
    showTab(frmAdmin::UserFields);
    // value(0) gives null when nothing matches, which the assertion below turns into a plain
    // failure.
    QTreeWidgetItem* udf1 = window->userFields->lstUDF->findItems("udf1", Qt::MatchExactly, 0).value(0);
    ASSERT_NE(udf1, nullptr);
    window->userFields->lstUDF->setCurrentItem(udf1);
    messages.clear();
    // Option 0 would move the field from class 2 to class 0. The checks that follow look at the
    // stored class, the record's value, the list and the options, since the click had already
    // moved the option button.
    QTest::mouseClick(window->userFields->optClass[0], Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{refused});
    EXPECT_EQ(count("SELECT Class FROM udfs WHERE userid = 0 AND Parent = 'clntudf' AND Col = 'udf1'"), 2);
    EXPECT_EQ(db().scalar("SELECT udf1 FROM clntudf WHERE id = 501").toString(), "golf");
    EXPECT_EQ(udf1->text(2), "C");
    EXPECT_TRUE(window->userFields->optClass[2]->isChecked()) << "the options show the stored class";

    // A level too: the master's shows again, and the window closes without asking.
    showTab(frmAdmin::AccessLevels);
    // Index 6 is level 7, so the column to compare is level7name.
    window->accessLevels->cmbLevel->setCurrentIndex(6);
    // Taken before anything is typed, as the value that must still be stored and showing after the
    // refused save.
    const QString stored = db().scalar("SELECT level7name FROM sysinfo").toString();
    window->accessLevels->txtAccessLevel->setFocus();
    window->accessLevels->txtAccessLevel->selectAll();
    QTest::keyClicks(window->accessLevels->txtAccessLevel, "Interns");
    messages.clear();
    QTest::mouseClick(window->cmdSave, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{refused});
    EXPECT_EQ(db().scalar("SELECT level7name FROM sysinfo").toString(), stored);
    // A level without a stored name is shown under its number, so the expected text is "Level 7"
    // when the column is empty.
    EXPECT_EQ(window->accessLevels->txtAccessLevel->text(), stored.isEmpty() ? QString("Level 7") : stored);
    EXPECT_FALSE(window->accessLevels->changesPending());

    // The replica's own sessions are still ended here.
    showTab(frmAdmin::Employees);
    window->lstEmployees->setCurrentItem(window->lstEmployees->findItems("Bob Brown", Qt::MatchExactly).value(0));
    messages.clear();
    // Logging Bob off is not refused on a replica. It asks its usual question, which is answered
    // here with Yes.
    messages.answer(vbYes);
    window->mnLogOff->trigger();
    EXPECT_EQ(count("SELECT count(*) FROM rts WHERE uid = ?", {bob}), 0);
}

// Shows that a list tab is read on its first visit and not on later ones.
TEST_P(frmAdminTest, TabsLoadOnceAndShowTheirColumns)
{
    startAsAnn();
    link(desk, bob);
    // The member column shows the Num stored with the workgroup, so it is set to agree with the
    // one link made above. Both changes come after the start and still appear, because the tab has
    // not been read yet.
    db().Execute("UPDATE users SET Num = 1 WHERE id = ?", {desk});
    showTab(frmAdmin::WorkGroups);
    EXPECT_EQ(headers(window->lstWorkGroups), (QStringList{"Workgroup Name", "Number of Members", "Internal ID"}));
    EXPECT_EQ(rowTexts(window->lstWorkGroups, 0), (QStringList{"Front Desk", "1", QString::number(desk)}));
    showTab(frmAdmin::Equipment);
    EXPECT_EQ(headers(window->lstEquipment), (QStringList{"Equipment Description", "Internal ID"}));
    EXPECT_EQ(rowTexts(window->lstEquipment, 0), (QStringList{"Projector", QString::number(projector)}));

    // Going back does not read the list again.
    addUser("Back Office", "na", "na", 1, UserKind::Workgroup);
    showTab(frmAdmin::WorkGroups);
    // Two workgroups are stored by now, and the list still holds the one it read at first. A list
    // read again here would give 2.
    EXPECT_EQ(window->lstWorkGroups->topLevelItemCount(), 1);
    EXPECT_TRUE(window->cmdNew->isVisible());
    EXPECT_TRUE(window->mnActions->menuAction()->isVisible());
}

// Compares the width of each header section with the width of its caption in the header's own
// font, so the check holds whatever font the machine uses.
TEST_P(frmAdminTest, EveryColumnCaptionIsShownWhole)
{
    startAsAnn();
    for (int tab : {frmAdmin::Employees, frmAdmin::WorkGroups, frmAdmin::Equipment}) {
        showTab(tab);
        // The list itself is the page of the tab, with no container around it, which is why the
        // page can be cast to a tree widget.
        auto* list = qobject_cast<QTreeWidget*>(window->tabAdmin->widget(tab));
        ASSERT_NE(list, nullptr) << tab;
        QHeaderView* header = list->header();
        for (int c = 0; c < header->count(); ++c) {
            const QString caption = list->headerItem()->text(c);
            EXPECT_GT(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption))
                << caption.toStdString();
        }
    }
}

TEST_P(frmAdminTest, AnEmptyListOffersNoEditAndADoubleClickDoesNothing)
{
    // The rows go before the first visit to the tab, so the list is empty from its first load.
    db().Execute("DELETE FROM users WHERE type = ?", {int(UserKind::Equipment)});
    startAsAnn();
    showTab(frmAdmin::Equipment);
    EXPECT_EQ(window->lstEquipment->topLevelItemCount(), 0);
    EXPECT_FALSE(window->cmdEdit->isEnabled());
    EXPECT_FALSE(window->mnEdit->isEnabled());
    EXPECT_TRUE(window->cmdNew->isEnabled());
    // The point lies where a first row would be, so the clicks land in the list but on no item.
    QTest::mouseClick(window->lstEquipment->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseDClick(window->lstEquipment->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // Neither click may open the edit dialog, and with no row there is also nothing to report in a
    // message.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// One direction is shared by the lists and turns round on every header click, whichever list or
// column is clicked. The eight clicks therefore alternate strictly from descending to ascending,
// and a change of column or tab does not start afresh.
TEST_P(frmAdminTest, OneSortToggleServesEveryList)
{
    startAsAnn();
    // The cases build on one another and their order matters. The equipment list has a single row
    // and cannot show its direction, but its click counts: without it the next click on the
    // employees would be ascending. Access levels compare as text, so "Administrator" comes before
    // "Level 5" and "Level 9".
    struct Click {
        const char* name;
        int tab;
        int column;
        QStringList expected;  // the first column afterwards
    } clicks[] = {
        {"first click: descending", frmAdmin::Employees, 0, {"Cleo Cole", "Bob Brown", "Ann Adams"}},
        {"same column again: ascending", frmAdmin::Employees, 0, {"Ann Adams", "Bob Brown", "Cleo Cole"}},
        {"logon column: descending", frmAdmin::Employees, 1, {"Cleo Cole", "Bob Brown", "Ann Adams"}},
        {"another list: ascending", frmAdmin::Equipment, 0, {"Projector"}},
        {"back, access level: descending by text", frmAdmin::Employees, 2, {"Cleo Cole", "Bob Brown", "Ann Adams"}},
        {"access level: ascending by text", frmAdmin::Employees, 2, {"Ann Adams", "Bob Brown", "Cleo Cole"}},
        {"the user fields: descending", frmAdmin::UserFields, 0, {"udf9", "udf8", "udf7"}},
        {"back on the employees: ascending", frmAdmin::Employees, 0, {"Ann Adams", "Bob Brown", "Cleo Cole"}},
    };
    for (const Click& c : clicks) {
        showTab(c.tab);
        QTreeWidget* list = c.tab == frmAdmin::Employees   ? window->lstEmployees
                            : c.tab == frmAdmin::Equipment ? window->lstEquipment
                                                           : window->userFields->lstUDF;
        clickHeader(list, c.column);
        // Three rows are enough to tell the direction. The user fields have 20, and sorted as text
        // in descending order "udf9" comes first, ahead of "udf20".
        EXPECT_EQ(column(list, 0).mid(0, 3), c.expected) << c.name;
    }
}

// Mixed capitals tell the two orders apart: compared by character code, "Ann Adams", "Cleo Cole"
// and "Zoe Zander" would come before "amy Ash" and "bob Brown".
TEST_P(frmAdminTest, AClickedColumnSortsWithoutRegardToCaseAsTheListLoads)
{
    db().Execute("UPDATE users SET Name = ?, Logon = ? WHERE id = ?", {"bob Brown", "BOB", bob});
    addUser("Zoe Zander", "zoe", PasswordHash::hash("Zoe-secret"), 1);
    addUser("amy Ash", "Amy", PasswordHash::hash("Amy-secret"), 1);
    startAsAnn();
    // The order read from the database is kept as the expected result of the second click, so
    // sorting in the window has to agree with the order in which the list loads.
    const QStringList loaded = column(window->lstEmployees, 0);
    EXPECT_EQ(loaded, (QStringList{"amy Ash", "Ann Adams", "bob Brown", "Cleo Cole", "Zoe Zander"}));
    // The third and fourth clicks sort by logon, while the names in the first column are compared.
    // Since the logons follow the same alphabet as the names, the expected rows are the same as
    // for the name column.
    struct Click {
        int column;
        QStringList expected;  // the first column afterwards
    } clicks[] = {
        {0, {"Zoe Zander", "Cleo Cole", "bob Brown", "Ann Adams", "amy Ash"}},
        {0, loaded},
        {1, {"Zoe Zander", "Cleo Cole", "bob Brown", "Ann Adams", "amy Ash"}},  // zoe, cleo, BOB, ann, Amy
        {1, {"amy Ash", "Ann Adams", "bob Brown", "Cleo Cole", "Zoe Zander"}},
    };
    for (const Click& c : clicks) {
        clickHeader(window->lstEmployees, c.column);
        EXPECT_EQ(column(window->lstEmployees, 0), c.expected) << c.column;
    }
    EXPECT_TRUE(window->lstEmployees->currentItem()) << "a row stays selected";
}

// Bob has two sessions and Cleo one, so the test can tell ending one session from ending those of
// the employee, and those of the employee from the whole table.
TEST_P(frmAdminTest, LogUserOffAsksByNameAndEndsOnlyThatEmployeesSessions)
{
    addSession(bob);
    addSession(bob, 10);
    addSession(cleo);
    startAsAnn();
    // Row 1 is Bob, as the list is ordered by name.
    window->lstEmployees->setCurrentItem(window->lstEmployees->topLevelItem(1));
    // Asked on another tab too, for the employee selected on the Employees tab.
    showTab(frmAdmin::WorkGroups);

    messages.answer(vbNo);
    window->mnLogOff->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(), "This will invalidate any current working sessions of the Torvik Series for "
                                        "Bob Brown.  \r\nAre you SURE you want to continue?");
    // The low four bits of a message style hold the set of buttons. The mask drops the icon and
    // default-button bits, which this test leaves open.
    EXPECT_EQ(messages.styles().first() & 0xF, int(vbYesNo));
    EXPECT_EQ(count("SELECT count(*) FROM rts"), 3) << "No changes nothing";

    messages.answer(vbYes);
    window->mnLogOff->trigger();
    EXPECT_EQ(count("SELECT count(*) FROM rts WHERE uid = ?", {bob}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM rts WHERE uid = ?", {cleo}), 1);
    // The rows are looked at without a new start or a new visit, so the log-off itself has to
    // bring the "Logged In" column up to date.
    EXPECT_EQ(window->lstEmployees->topLevelItem(1)->text(4), "No");
    EXPECT_EQ(window->lstEmployees->topLevelItem(2)->text(4), "Yes");
}

// Bob logs on, or off, on another workstation after the list was read: Log
// User Off shows in his row what is so while it asks, whatever the answer.
TEST_P(frmAdminTest, LogUserOffShowsWhetherTheEmployeeIsLoggedOnNowWhileItAsks)
{
    // atOpen is whether Bob is logged on when the list is read, meanwhile whether he is when the
    // question comes. In the first case the row starts as "No", turns to "Yes" while the question
    // is up, and stays so because the answer No leaves his session.
    const struct {
        const char* name;
        bool atOpen;
        bool meanwhile;
        int answer;
        const char* asked;      // Bob's "Logged In" while the question is shown
        const char* afterwards;
    } cases[] = {
        {"logged on meanwhile, No", false, true, vbNo, "Yes", "Yes"},
        {"logged off meanwhile, No", true, false, vbNo, "No", "No"},
        {"logged on meanwhile, Yes", false, true, vbYes, "Yes", "No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM rts");
        if (c.atOpen)
            addSession(bob);
        // The old window goes first, so that none is open on the old state when the new one reads
        // its list.
        window.reset();
        messages.clear();
        startAsAnn();
        QTreeWidgetItem* bobRow = window->lstEmployees->topLevelItem(1);
        ASSERT_EQ(bobRow->text(0), "Bob Brown");
        EXPECT_EQ(bobRow->text(4), c.atOpen ? "Yes" : "No");
        // The table is emptied and filled again from the second flag, behind the window's back.
        // The row still shows the state of the moment it was read.
        db().Execute("DELETE FROM rts");
        if (c.meanwhile)
            addSession(bob);
        window->lstEmployees->setCurrentItem(bobRow);

        QString shownWhileAsked;
        messages.answer(c.answer);
        // Runs while the question is up, which is the one moment at which the row's text in
        // between can be seen. After the answer it may have changed again.
        messages.whileShown = [&] { shownWhileAsked = bobRow->text(4); };
        window->mnLogOff->trigger();
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(shownWhileAsked, c.asked);
        EXPECT_EQ(bobRow->text(4), c.afterwards);
        EXPECT_EQ(count("SELECT count(*) FROM rts WHERE uid = ?", {bob}), QString(c.afterwards) == "Yes" ? 1 : 0);
        // The callback refers to variables of this pass of the loop, so it is taken away before
        // they go out of scope.
        messages.whileShown = nullptr;
    }
}

// Ann's program stays open while another administrator demotes her: the
// User Fields tab and the session commands then change nothing, and say why.
TEST_P(frmAdminTest, AnAdministratorDemotedElsewhereNeitherClearsAUserFieldNorLogsAnyoneOff)
{
    db().Execute("INSERT INTO clntudf (id, udf1) VALUES (501, 'golf')");
    db().Execute("UPDATE udfs SET Class = 2 WHERE userid = 0 AND Parent = 'clntudf' AND Col = 'udf1'");
    addSession(bob);
    startAsAnn();
    // Cleo is raised before Ann is lowered, so there is an administrator at each moment.
    db().Execute("UPDATE users SET accLevel = 10 WHERE id = ?", {cleo});
    // Written straight to the table, so the open window has had no notice. The refusals below can
    // come only from looking at the stored level again when a command is carried out.
    db().Execute("UPDATE users SET accLevel = 5 WHERE id = ?", {ann});
    const QString refused = "You are no longer an administrator: another administrator has changed or deleted your "
                            "employee record.  Nothing was saved.";

    showTab(frmAdmin::UserFields);
    QTreeWidgetItem* udf1 = window->userFields->lstUDF->findItems("udf1", Qt::MatchExactly, 0).value(0);
    ASSERT_NE(udf1, nullptr);
    window->userFields->lstUDF->setCurrentItem(udf1);
    messages.answer(vbYes);  // the question before a personal field is made shared
    QTest::mouseClick(window->userFields->optClass[0], Qt::LeftButton);
    // Two messages: the question comes first and the refusal after the Yes. The level is thus
    // checked once the user has agreed, just before anything would be written.
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().last(), refused);
    EXPECT_EQ(count("SELECT Class FROM udfs WHERE userid = 0 AND Parent = 'clntudf' AND Col = 'udf1'"), 2);
    EXPECT_EQ(db().scalar("SELECT udf1 FROM clntudf WHERE id = 501").toString(), "golf") << "every record keeps its value";
    EXPECT_EQ(udf1->text(2), "C");
    EXPECT_TRUE(window->userFields->optClass[2]->isChecked()) << "the options show the stored class";

    showTab(frmAdmin::Employees);
    window->lstEmployees->setCurrentItem(window->lstEmployees->topLevelItem(1));
    messages.clear();
    messages.answer(vbYes);
    window->mnLogOff->trigger();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().last(), refused);
    // The row has to go on showing Bob as logged in, as his session was not ended.
    EXPECT_EQ(window->lstEmployees->topLevelItem(1)->text(4), "Yes");
    messages.clear();
    messages.answer(vbYes);
    window->mnClearRTS->trigger();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().last(), refused);
    EXPECT_EQ(count("SELECT count(*) FROM rts WHERE uid = ?", {bob}), 1) << "Bob goes on working";
}

// Unlike Log User Off, this command empties the session table whatever row is selected. It is
// refused once and agreed to once, so both outcomes are seen on the same two sessions.
TEST_P(frmAdminTest, ClearRtsEndsEverySessionAndShowsEveryoneOut)
{
    addSession(bob);
    addSession(cleo);
    startAsAnn();
    // Ann's "No" again shows that the administration keeps no session row for its own user.
    EXPECT_EQ(column(window->lstEmployees, 4), (QStringList{"No", "Yes", "Yes"}));
    messages.answer(vbNo);
    window->mnClearRTS->trigger();
    EXPECT_EQ(count("SELECT count(*) FROM rts"), 2);
    messages.answer(vbYes);
    window->mnClearRTS->trigger();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().first(),
              "This will invalidate any current working sessions of the Torvik Series.  Anyone currently using the "
              "system will be disconnected.\r\nAre you SURE you want to continue?");
    EXPECT_EQ(count("SELECT count(*) FROM rts"), 0);
    EXPECT_EQ(column(window->lstEmployees, 4), (QStringList{"No", "No", "No"}));
}

TEST_P(frmAdminTest, NewAddsTheSavedRowAndCancelLeavesEverythingAsItWas)
{
    // With the equipment gone, the first saved row is also the only one, and Edit has to change
    // from having nothing to act on to being enabled.
    db().Execute("DELETE FROM users WHERE type = ?", {int(UserKind::Equipment)});
    startAsAnn();
    showTab(frmAdmin::Equipment);
    const int before = count("SELECT count(*) FROM users");
    // Registered before the click, because the click does not return until the dialog has closed.
    whenModal<frmEmployee>([](frmEmployee* d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); });
    QTest::mouseClick(window->cmdNew, Qt::LeftButton);
    EXPECT_EQ(count("SELECT count(*) FROM users"), before);
    EXPECT_EQ(window->lstEquipment->topLevelItemCount(), 0);

    whenModal<frmEmployee>([](frmEmployee* d) {
        EXPECT_EQ(d->windowTitle(), "New Equipment");
        d->txtName->setText("Beamer");
        d->lstExtended->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(window->cmdNew, Qt::LeftButton);
    ASSERT_EQ(window->lstEquipment->topLevelItemCount(), 1) << messages.texts().join(" / ").toStdString();
    const int id = db().scalar("SELECT id FROM users WHERE Name = 'Beamer'").toInt();
    EXPECT_EQ(rowTexts(window->lstEquipment, 0), (QStringList{"Beamer", QString::number(id)}));
    // The new row becomes the current one, so Edit and Delete act on it at once.
    EXPECT_EQ(window->lstEquipment->currentItem(), window->lstEquipment->topLevelItem(0));
    EXPECT_TRUE(window->cmdEdit->isEnabled());

    // A new employee is listed as logged out with the level chosen.
    showTab(frmAdmin::Employees);
    whenModal<frmEmployee>([](frmEmployee* d) { saveDanDale(d, 9); });
    // The same step as the New button, taken here through the menu action, so both ways to the
    // dialog are used in this test.
    window->mnNew->trigger();
    ASSERT_EQ(window->lstEmployees->topLevelItemCount(), 4);
    // Dan comes last because the names are in alphabetical order, after Cleo.
    const QStringList dan = rowTexts(window->lstEmployees, 3);
    EXPECT_EQ(dan.mid(0, 3), (QStringList{"Dan Dale", "dan", "Administrator"}));
    EXPECT_EQ(dan.last(), "No");
}

// The column widths were fitted to the list as loaded, where no level name was this long. A row
// added later has to widen its column too, without pushing the others out of view.
TEST_P(frmAdminTest, ANewEmployeesLevelIsShownWhole)
{
    db().Execute("UPDATE sysinfo SET level3name = ?", {QString("Senior Portfolio Advisers")});
    startAsAnn();
    QTreeWidget* list = window->lstEmployees;
    // Index 2 is level 3, the one given the long name above.
    whenModal<frmEmployee>([](frmEmployee* d) { saveDanDale(d, 2); });
    QTest::mouseClick(window->cmdNew, Qt::LeftButton);
    ASSERT_EQ(list->topLevelItemCount(), 4) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(list->topLevelItem(3)->text(2), "Senior Portfolio Advisers");
    // As wide as the new text with the cell's margins: it is not cut short.
    EXPECT_GT(list->header()->sectionSize(2), list->fontMetrics().horizontalAdvance("Senior Portfolio Advisers") + 4);
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << "no column beyond the list's edge";
}

TEST_P(frmAdminTest, EditReadsTheListAgainAndARowGoneElsewhereIsSaid)
{
    startAsAnn();
    window->lstEmployees->setCurrentItem(window->lstEmployees->topLevelItem(1));
    // Meanwhile another workstation renamed Cleo: the saved edit shows it too.
    second().Execute("UPDATE users SET Name = 'Cleo Carter' WHERE id = ?", {cleo});
    whenModal<frmEmployee>([](frmEmployee* d) {
        EXPECT_EQ(d->txtName->text(), "Bob Brown");
        d->txtName->setText("Bob Baker");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    // The rectangle is in viewport coordinates, the same ones the mouse functions need. It is
    // taken before the clicks, while row 1 is still the row to be hit.
    const QPoint bobRow = window->lstEmployees->visualItemRect(window->lstEmployees->topLevelItem(1)).center();
    QTest::mouseClick(window->lstEmployees->viewport(), Qt::LeftButton, {}, bobRow);
    QTest::mouseDClick(window->lstEmployees->viewport(), Qt::LeftButton, {}, bobRow);
    // Cleo's new name appears though Bob was the one edited, so saving reads the whole list again
    // and does not just replace the edited row.
    EXPECT_EQ(column(window->lstEmployees, 0), (QStringList{"Ann Adams", "Bob Baker", "Cleo Carter"}));

    // A cancelled edit reads nothing again.
    second().Execute("UPDATE users SET Name = 'Cleo Cole' WHERE id = ?", {cleo});
    whenModal<frmEmployee>([](frmEmployee* d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); });
    QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
    // The database says "Cleo Cole" again while the list keeps "Cleo Carter", which shows that
    // Cancel leaves the list as it was.
    EXPECT_EQ(column(window->lstEmployees, 0), (QStringList{"Ann Adams", "Bob Baker", "Cleo Carter"}));

    // Deleted on another workstation: said, nothing opened, the list read again.
    window->lstEmployees->setCurrentItem(window->lstEmployees->topLevelItem(2));
    second().Execute("DELETE FROM users WHERE id = ?", {cleo});
    messages.clear();
    QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
    // The name in the message is the one in the list, since the deleted record can no longer be
    // read. No dialog handler is registered here: none may open.
    EXPECT_EQ(messages.texts(), QStringList{"Cleo Carter has been deleted by another user."});
    EXPECT_EQ(column(window->lstEmployees, 0), (QStringList{"Ann Adams", "Bob Baker"}));
}

// The administration has no main program window, so asking for it is an error of the caller and
// throws. Code that can run in either program has to ask hasMainWindow() first.
TEST_P(frmAdminTest, TheProgramContextHoldsTheWindowAndNoMainWindow)
{
    frmAdmin form(db(), session);
    shell::ProgramContext program(db(), form);
    EXPECT_FALSE(program.hasMainWindow());
    EXPECT_EQ(&program.window(), &form);
    EXPECT_EQ(&program.db(), &db());
    EXPECT_THROW(program.mainWindow(), std::logic_error);
}

TEST_P(frmAdminTest, TheMenusAreThoseOfTheAdministration)
{
    startAsAnn();
    EXPECT_EQ(window->mnClearRTS->text(), "&Clear RTS");
    EXPECT_EQ(window->mnExit->text(), "E&xit");
    // Separators are left out, so the list compares the commands and their order and not how they
    // are grouped.
    QStringList actions;
    for (QAction* a : window->mnActions->actions())
        if (!a->isSeparator())
            actions << a->text();
    EXPECT_EQ(actions, (QStringList{"&New...", "&Edit...", "&Delete", "&Log User Off"}));
    EXPECT_EQ(window->mnHelpTopics->text(), "&Help Topics");
    EXPECT_EQ(window->mnAbout->text(), "&About...");
    EXPECT_TRUE(window->tabAdmin->isTabEnabled(frmAdmin::AccessLevels));
    EXPECT_TRUE(window->tabAdmin->isTabEnabled(frmAdmin::UserFields));

    // No level name was changed, so Exit closes the window without a question.
    window->mnExit->trigger();
    EXPECT_FALSE(window->isVisible());
}

// The employee tab is followed by two without list commands and then by another list, so the
// buttons are seen to disappear and to come back.
TEST_P(frmAdminTest, TheCommandsFollowTheTab)
{
    startAsAnn();
    struct Case {
        const char* name;
        int tab;
        bool listCommands;
        bool save;
    } const cases[] = {
        {"Employees", frmAdmin::Employees, true, false},
        {"Access Levels", frmAdmin::AccessLevels, false, true},
        {"User Fields", frmAdmin::UserFields, false, false},
        {"Equipment", frmAdmin::Equipment, true, false},
    };
    for (const Case& c : cases) {
        showTab(c.tab);
        for (QWidget* w : {static_cast<QWidget*>(window->cmdNew), static_cast<QWidget*>(window->cmdEdit),
                           static_cast<QWidget*>(window->cmdDelete)})
            EXPECT_EQ(w->isVisible(), c.listCommands) << c.name << " " << w->objectName().toStdString();
        // A menu's own isVisible() tells whether it is popped up. Whether its title stands in the
        // menu bar is a property of its action.
        EXPECT_EQ(window->mnActions->menuAction()->isVisible(), c.listCommands) << c.name;
        EXPECT_EQ(window->cmdSave->isVisible(), c.save) << c.name;
    }
    EXPECT_EQ(window->cmdSave->text(), "&Save Changes");
    // The tabs were filled on their first visit.
    EXPECT_EQ(window->accessLevels->cmbLevel->count(), 10);
    EXPECT_EQ(window->userFields->cmbUDF->count(), 5);
    EXPECT_EQ(window->userFields->lstUDF->topLevelItemCount(), 20);
}

// Row 0 would do as well, but finding Ann by name keeps the test independent of the sort order. No
// answer is queued and no dialog handled, because the refusal has to come before either.
TEST_P(frmAdminTest, TheAdministratorCannotDeleteHimself)
{
    startAsAnn();
    window->lstEmployees->setCurrentItem(window->lstEmployees->findItems("Ann Adams", Qt::MatchExactly).value(0));
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"You cannot delete yourself from the employees list.  Logon as a different "
                                            "administrator to remove yourself."});
    EXPECT_EQ(window->lstEmployees->topLevelItemCount(), 3);
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {ann}), 1);
}

// The cancelled case has to come first, as the second one really removes Bob.
TEST_P(frmAdminTest, DeletingAnEmployeeRemovesHisEntryAfterTheDialog)
{
    startAsAnn();
    struct Case {
        const char* name;
        bool confirm;
        int employees;
    } const cases[] = {{"cancelled", false, 3}, {"deleted", true, 2}};
    for (const Case& c : cases) {
        window->lstEmployees->setCurrentItem(window->lstEmployees->findItems("Bob Brown", Qt::MatchExactly).value(0));
        // Gathers the names the dialog offers beside the employee to be deleted. Bob himself must
        // not be among them.
        QStringList offered;
        whenModal<frmDeleteEmployee>([&](frmDeleteEmployee* d) {
            for (int i = 0; i < d->cmbEmployee->count(); ++i)
                offered << d->cmbEmployee->itemText(i);
            if (!c.confirm) {
                QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
                return;
            }
            // OK asks one more question after the choice in the dialog, so the answer is queued
            // before the click.
            messages.answer(vbYes);
            QTest::mouseClick(d->optAll, Qt::LeftButton);
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        });
        window->mnDelete->trigger();
        EXPECT_EQ(offered, (QStringList{"Ann Adams", "Cleo Cole"})) << c.name;
        EXPECT_EQ(column(window->lstEmployees, 0).size(), c.employees) << c.name;
        EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {bob}), c.confirm ? 0 : 1) << c.name;
        EXPECT_NE(window->lstEmployees->currentItem(), nullptr) << c.name << ": a row stays selected";
    }
    EXPECT_FALSE(column(window->lstEmployees, 0).contains("Bob Brown"));
}

// The member count is stored with each workgroup, so deleting an employee has to lower it in the
// table and in the list.
TEST_P(frmAdminTest, AWorkgroupCountsItsMembersWithoutAnEmployeeDeleted)
{
    // Front Desk has Bob and Cleo, Back Office Cleo alone, saved so.
    const int backOffice = addUser("Back Office", "na", "na", 1, UserKind::Workgroup);
    link(desk, bob);
    link(desk, cleo);
    link(backOffice, cleo);
    // The stored counts are set to match the links above: 2 for Front Desk and 1 for Back Office.
    // In order of name the column then reads 1, 2.
    db().Execute("UPDATE users SET Num = 2 WHERE id = ?", {desk});
    db().Execute("UPDATE users SET Num = 1 WHERE id = ?", {backOffice});
    startAsAnn();
    showTab(frmAdmin::WorkGroups);
    EXPECT_EQ(column(window->lstWorkGroups, 1), (QStringList{"1", "2"}));

    showTab(frmAdmin::Employees);
    window->lstEmployees->setCurrentItem(window->lstEmployees->findItems("Bob Brown", Qt::MatchExactly).value(0));
    whenModal<frmDeleteEmployee>([&](frmDeleteEmployee* d) {
        messages.answer(vbYes);
        QTest::mouseClick(d->optAll, Qt::LeftButton);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    // A fatal check, because the counts below mean nothing if Bob is still there.
    ASSERT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {bob}), 0);

    // This tab has been read once already, and a mere return does not read it again. The new
    // figure is therefore owed to the deletion.
    showTab(frmAdmin::WorkGroups);
    EXPECT_EQ(column(window->lstWorkGroups, 0), (QStringList{"Back Office", "Front Desk"}));
    EXPECT_EQ(column(window->lstWorkGroups, 1), (QStringList{"1", "1"})) << "Front Desk has Cleo alone now";
    // Front Desk goes from 2 to 1. Back Office stays at 1, since Bob was not a member: the counts
    // of other workgroups are not touched.
    EXPECT_EQ(count("SELECT Num FROM users WHERE id = ?", {desk}), 1);
    EXPECT_EQ(count("SELECT Num FROM users WHERE id = ?", {backOffice}), 1);
}

TEST_P(frmAdminTest, AWorkgroupOrEquipmentIsDeletedAfterItsQuestion)
{
    startAsAnn();
    // One planner item for each of the two, so that the deletion can be seen to take the items
    // along, as its question says.
    db().Execute("INSERT INTO reminder (userid, theText) VALUES (?, 'meeting')", {desk});
    db().Execute("INSERT INTO reminder (userid, theText) VALUES (?, 'booked')", {projector});
    // No comes before Yes for the same workgroup, because the second case needs it still there.
    struct Case {
        const char* name;
        int tab;
        QTreeWidget* list;
        int id;
        int answer;
        QString question;
    } const cases[] = {
        {"workgroup, No", frmAdmin::WorkGroups, window->lstWorkGroups, desk, vbNo,
         "Are you sure you want to delete this workgroup and any planner items associated with it?"},
        {"workgroup, Yes", frmAdmin::WorkGroups, window->lstWorkGroups, desk, vbYes,
         "Are you sure you want to delete this workgroup and any planner items associated with it?"},
        {"equipment, Yes", frmAdmin::Equipment, window->lstEquipment, projector, vbYes,
         "Are you sure you want to delete this equipment and any planner items associated with it?"},
    };
    for (const Case& c : cases) {
        showTab(c.tab);
        messages.clear();
        messages.answer(c.answer);
        QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{c.question}) << c.name;
        // The full style is compared here, with the default button in it, so a hasty Enter on the
        // question deletes nothing.
        EXPECT_EQ(messages.styles().value(0), int(vbYesNo | vbDefaultButton2)) << c.name << ": No is the default";
        const bool deleted = c.answer == vbYes;
        EXPECT_EQ(c.list->topLevelItemCount(), deleted ? 0 : 1) << c.name;
        EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {c.id}), deleted ? 0 : 1) << c.name;
        EXPECT_EQ(count("SELECT count(*) FROM reminder WHERE userid = ?", {c.id}), deleted ? 0 : 1) << c.name;
        // The last entry gone, Edit and Delete have nothing to act on.
        EXPECT_EQ(window->cmdDelete->isEnabled(), !deleted) << c.name;
        EXPECT_EQ(window->mnDelete->isEnabled(), !deleted) << c.name;
        EXPECT_EQ(window->cmdEdit->isEnabled(), !deleted) << c.name;
    }
}

// Closing asks about a level name only when it was changed. The three cases give nothing to ask, a
// change dropped and a change saved.
TEST_P(frmAdminTest, ClosingWithAccessLevelChangesAsksToSaveThem)
{
    struct Case {
        const char* name;
        bool change;
        int answer;
        QStringList asked;
        QString stored;
    } const cases[] = {
        {"no change", false, vbYes, {}, "Level 2"},
        {"No", true, vbNo, {"Save access level changes?"}, "Level 2"},
        {"Yes", true, vbYes, {"Save access level changes?"}, "Seniors"},
    };
    for (const Case& c : cases) {
        // An empty string types nothing, so the first case opens the level without a change.
        startOnLevel2(c.change ? "Seniors" : "");
        // Another tab neither asks nor saves.
        showTab(frmAdmin::Employees);
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name;
        // An answer is queued only where a question is expected.
        if (!c.asked.isEmpty())
            messages.answer(c.answer);
        window->mnExit->trigger();
        EXPECT_EQ(messages.texts(), c.asked) << c.name;
        EXPECT_FALSE(window->isVisible()) << c.name;
        EXPECT_EQ(db().scalar("SELECT level2name FROM sysinfo").toString(), c.stored) << c.name;
    }
}

// A save that meets a newer value asks whether to write over it. Answering No has to cancel what
// led to the save as well, the choice of another level or the closing, and to show the other
// program's name.
TEST_P(frmAdminTest, ALevelSavedElsewhereAndNotWrittenOverKeepsItsLevelAndTheWindow)
{
    struct Case {
        const char* name;
        bool byClosing;
        QStringList asked;
    } const cases[] = {
        {"choosing another level", false, {"Save changes?", "Changes Detected"}},
        {"closing the window", true, {"Save access level changes?", "Changes Detected"}},
    };
    for (const Case& c : cases) {
        startOnLevel2("Seniors");
        // Another administration program saves the level meanwhile.
        second().Execute("UPDATE sysinfo SET level2name = 'Juniors'");
        // Two answers in the order of the questions: Yes to saving the typed name, then No to
        // writing over the one saved meanwhile.
        messages.answer(vbYes);
        messages.answer(vbNo);
        if (c.byClosing)
            window->mnExit->trigger();
        else
            window->accessLevels->cmbLevel->setCurrentIndex(4);
        // The second question is compared by its title, not its text. The exchange is made only
        // when there are exactly two messages, so with any other number the failure shows the real
        // texts.
        QStringList asked = messages.texts();
        if (asked.size() == 2)
            asked[1] = messages.titles().value(1);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_TRUE(window->isVisible()) << c.name;
        // The box was moved to index 4 in the first case and has to be back on level 2, whose name
        // is showing.
        EXPECT_EQ(window->accessLevels->cmbLevel->currentIndex(), 1) << c.name;
        EXPECT_EQ(window->accessLevels->txtAccessLevel->text(), "Juniors") << c.name << ": as the other program left it";
        EXPECT_EQ(db().scalar("SELECT level2name FROM sysinfo").toString(), "Juniors") << c.name;
        EXPECT_FALSE(window->accessLevels->changesPending()) << c.name;
        // Nothing is pending any more, so this closes without a question and the next case starts
        // with no window open.
        window->close();
    }
}

// The level in the box decides the column that is written: index 6 is level 7 and goes to
// level7name.
TEST_P(frmAdminTest, SaveChangesWritesTheLevelShowing)
{
    startAsAnn();
    showTab(frmAdmin::AccessLevels);
    window->accessLevels->cmbLevel->setCurrentIndex(6);
    window->accessLevels->txtAccessLevel->setFocus();
    window->accessLevels->txtAccessLevel->selectAll();
    QTest::keyClicks(window->accessLevels->txtAccessLevel, "Interns");
    QTest::mouseClick(window->cmdSave, Qt::LeftButton);
    EXPECT_EQ(db().scalar("SELECT level7name FROM sysinfo").toString(), "Interns");
    EXPECT_FALSE(window->accessLevels->changesPending());
    window->close();
    EXPECT_TRUE(messages.texts().isEmpty()) << "nothing left to ask";
}

// The employee list was loaded with the old name before the change, so saving has to carry the new
// name into rows already there, on either way of saving.
TEST_P(frmAdminTest, ALevelSavedUnderANewNameShowsItInTheEmployeeList)
{
    struct Case {
        const char* name;
        bool byChoosingAnotherLevel;
    } const cases[] = {{"Save Changes", false}, {"Yes to Save changes?", true}};
    for (const Case& c : cases) {
        // The case before has stored "Assistants", which would make the second one pass without a
        // save.
        db().Execute("UPDATE sysinfo SET level5name = 'Level 5'");
        messages.clear();
        session = Session();
        startAsAnn();
        // indexOf() gives -1 for a missing name. The check below stops there, as the row number is
        // used to fetch an item.
        const int bobRow = int(column(window->lstEmployees, 0).indexOf("Bob Brown"));
        ASSERT_GE(bobRow, 0) << c.name;
        EXPECT_EQ(window->lstEmployees->topLevelItem(bobRow)->text(2), "Level 5") << c.name;
        showTab(frmAdmin::AccessLevels);
        // Index 4 is level 5, which is Bob's level, so the change can be seen in his row.
        window->accessLevels->cmbLevel->setCurrentIndex(4);
        window->accessLevels->txtAccessLevel->setFocus();
        window->accessLevels->txtAccessLevel->selectAll();
        QTest::keyClicks(window->accessLevels->txtAccessLevel, "Assistants");
        if (c.byChoosingAnotherLevel) {
            messages.answer(vbYes);
            // Leaving a changed level by choosing another brings up the question whose Yes is
            // queued above.
            window->accessLevels->cmbLevel->setCurrentIndex(0);
        } else {
            QTest::mouseClick(window->cmdSave, Qt::LeftButton);
        }
        showTab(frmAdmin::Employees);
        EXPECT_EQ(db().scalar("SELECT level5name FROM sysinfo").toString(), "Assistants") << c.name;
        EXPECT_EQ(rowTexts(window->lstEmployees, bobRow),
                  (QStringList{"Bob Brown", "bob", "Assistants", QString::number(bob), "No"}))
            << c.name;
        // Ann is the one administrator, so a count of 1 shows that her row kept its own level
        // name.
        EXPECT_EQ(column(window->lstEmployees, 2).count("Administrator"), 1) << c.name << ": other levels keep theirs";
        window->close();
    }
}

TEST_P(frmAdminTest, ClickingSaveChangesFromAnEmptiedNameAsksForANameAndSavesInTheOneClick)
{
    // Declared outside the macro, which puts its statement in a block of its own.
    QLineEdit* name = nullptr;
    ASSERT_NO_FATAL_FAILURE(name = emptyNameOfLevel4());
    // The message comes up in a real box: a user's button goes up while it
    // is shown, over the window it blocks, and the box is then answered.
    WidgetMessagePresenter boxes;
    // The scripted presenter is remembered here, since real boxes replace it for this test and it
    // has to be put back afterwards.
    MessagePresenter* scripted = messagePresenter();
    setMessagePresenter(&boxes);
    QStringList shown;
    // Tells whether the button has gone up yet. The box may open while the press is still being
    // handled or after it, and the release must be sent exactly once in either case.
    bool released = false;
    const auto releaseOnSave = [&] {
        QTest::mouseRelease(window->cmdSave, Qt::LeftButton);
        released = true;
    };
    whenModal<QMessageBox>([&](QMessageBox* box) {
        shown << box->text();
        // When the box comes up before the press has returned, the release is sent from here,
        // while the box blocks the window. Return then answers the box by its default button.
        if (!released)
            releaseOnSave();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mousePress(window->cmdSave, Qt::LeftButton);
    // When the press returned with no box opened, the button goes up here.
    if (!released)
        releaseOnSave();
    // Waits up to five seconds for the box to have been shown and for no modal window to be left.
    // The second condition matters because the text is noted before the box is closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
    QCoreApplication::processEvents();
    // The presenter in use is a local object, so the scripted one goes back before the function
    // ends. Otherwise later messages would go through a pointer to a destroyed object.
    setMessagePresenter(scripted);
    // Exactly one box: the emptied name is asked for once, though both leaving the field and
    // saving could notice it.
    EXPECT_EQ(shown, QStringList{"You must enter a level name."});
    EXPECT_EQ(name->text(), "Enter Name Here");
    EXPECT_EQ(db().scalar("SELECT level4name FROM sysinfo").toString(), "Enter Name Here") << "saved by the one click";
    EXPECT_FALSE(window->accessLevels->changesPending());
}

// Alt+S is the shortcut of "&Save Changes". It reaches the button while the focus may still be in
// the emptied box, which is another way to a save than a mouse click.
TEST_P(frmAdminTest, SavingALevelWhoseNameWasEmptiedByItsShortcutAsksForAName)
{
    QLineEdit* name = nullptr;
    ASSERT_NO_FATAL_FAILURE(name = emptyNameOfLevel4());
    QTest::keyClick(name, Qt::Key_S, Qt::AltModifier);
    // The button's shortcut clicks it as a mouse would, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->accessLevels->changesPending(); }, 5000));
    EXPECT_EQ(messages.texts(), QStringList{"You must enter a level name."});
    EXPECT_EQ(name->text(), "Enter Name Here");
    EXPECT_EQ(db().scalar("SELECT level4name FROM sysinfo").toString(), "Enter Name Here");
    EXPECT_FALSE(window->accessLevels->changesPending());
    // Built but not shown: its level box is filled by the constructor, which is enough to see what
    // the employee dialog would offer for level 4 at index 3.
    frmEmployee dialog(db(), session, window.get());
    EXPECT_EQ(dialog.cmbAccess->itemText(3), "Enter Name Here") << "no empty entry offered";
}

TEST_P(frmAdminTest, ALevelNameOfBlanksAloneIsAskedForAsAnEmptyOne)
{
    // Stored so, the level was offered as an empty entry in the users-row dialog.
    struct Case {
        const char* name;
        bool leftByTab;
    } const cases[] = {{"the box left by Tab", true}, {"saved by Alt+S", false}};
    for (const Case& c : cases) {
        // Each case starts without a window, messages or a session from the one before.
        window.reset();
        messages.clear();
        session = Session();
        QLineEdit* name = nullptr;
        ASSERT_NO_FATAL_FAILURE(name = emptyNameOfLevel4());
        // Three blanks make the box non-empty, so a plain test for an empty text would let them
        // through.
        QTest::keyClicks(name, "   ");
        if (c.leftByTab) {
            QTest::keyClick(name, Qt::Key_Tab);
            EXPECT_EQ(messages.texts(), QStringList{"You must enter a level name."}) << c.name;
            EXPECT_EQ(name->text(), "Enter Name Here") << c.name;
            // Tab has only replaced the text in the box. The name reaches the database with this
            // click, and without a second message.
            QTest::mouseClick(window->cmdSave, Qt::LeftButton);
        } else {
            QTest::keyClick(name, Qt::Key_S, Qt::AltModifier);
            // The shortcut's click comes a moment later, so the test waits for the save to leave
            // nothing pending before it looks at the messages.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->accessLevels->changesPending(); }, 5000)) << c.name;
            EXPECT_EQ(messages.texts(), QStringList{"You must enter a level name."}) << c.name;
        }
        EXPECT_EQ(db().scalar("SELECT level4name FROM sysinfo").toString(), "Enter Name Here") << c.name;
        frmEmployee dialog(db(), session, window.get());
        EXPECT_EQ(dialog.cmbAccess->itemText(3), "Enter Name Here") << c.name;
        // Puts the old name back, because the next case would otherwise find "Enter Name Here"
        // already stored and pass without having saved anything.
        db().Execute("UPDATE sysinfo SET level4name = 'Level 4'");
    }
}

TEST_P(frmAdminTest, ALongNameIsShownWhole)
{
    struct Case {
        int tab;
        // The id in the users table, not the position in the list.
        int row;
        QString name;
    } const cases[] = {
        {frmAdmin::Employees, bob, "Christopher Montgomery-Fitzwilliam"},
        {frmAdmin::WorkGroups, desk, "Conference room projector, second floor, east wing"},
        {frmAdmin::Equipment, projector, "Conference room projector, second floor, east wing"},
    };
    // The names are written before the start, so the lists find them when they are first read and
    // fit their columns to them.
    for (const Case& c : cases)
        db().Execute("UPDATE users SET Name = ? WHERE id = ?", {c.name, c.row});
    startAsAnn();
    for (const auto& [tab, row, name] : cases) {
        showTab(tab);
        auto* list = qobject_cast<QTreeWidget*>(window->tabAdmin->widget(tab));
        ASSERT_NE(list, nullptr) << tab;
        // The 8 pixels on top of the text stand for the cell's margins: a column just as wide as
        // the text would still cut it.
        EXPECT_GT(list->header()->sectionSize(0), list->fontMetrics().horizontalAdvance(name) + 8) << tab;
        EXPECT_LE(list->header()->length(), list->viewport()->width()) << tab << ": no column beyond the list's edge";
    }
}

// An employee's list leaves a name of the full 50 characters too little room
// beside its four other columns: the whole name is its tool tip.
TEST_P(frmAdminTest, ANameCutInTheEmployeeListIsItsToolTip)
{
    const QString name = "Karen Walker-Smith of the Northern Regional Office";
    // Guards the test itself: a shorter name might fit its column and would then say nothing about
    // a cut one.
    ASSERT_EQ(name.size(), 50);
    db().Execute("UPDATE users SET Name = ? WHERE id = ?", {name, bob});
    startAsAnn();
    QTreeWidgetItem* item = window->lstEmployees->findItems(name, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    // A precondition and so fatal: the tool tip is needed where the column is narrower than the
    // name, and the test has to be in that situation.
    ASSERT_LT(window->lstEmployees->header()->sectionSize(0), window->lstEmployees->fontMetrics().horizontalAdvance(name))
        << "the fixture's name is cut";
    EXPECT_EQ(item->toolTip(0), name);
}

// Enter on a list edits its selected row, as a double-click and Edit do: the
// keyboard alone reaches the row's dialog.
TEST_P(frmAdminTest, EnterOnAListEditsTheSelectedRow)
{
    startAsAnn();
    struct Case {
        int tab;
        // A pointer to the member instead of the list itself, so the table names the lists without
        // a window. It is applied to the window when the case runs.
        QTreeWidget* frmAdmin::*list;
        // Key_Return is the main Enter key and Key_Enter the one on the numeric keypad. Qt reports
        // them as different keys, so both are tried.
        Qt::Key key;
    } const cases[] = {
        {frmAdmin::Employees, &frmAdmin::lstEmployees, Qt::Key_Return},
        {frmAdmin::WorkGroups, &frmAdmin::lstWorkGroups, Qt::Key_Enter},
        {frmAdmin::Equipment, &frmAdmin::lstEquipment, Qt::Key_Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        showTab(c.tab);
        QTreeWidget* list = (*window).*c.list;
        ASSERT_GT(list->topLevelItemCount(), 0);
        list->setFocus();
        // End makes the last row the current one from the keyboard, so the test knows which row
        // Enter should open without using the mouse.
        QTest::keyClick(list, Qt::Key_End);
        const QString selected = list->currentItem()->text(0);
        QString shown;
        whenModal<frmEmployee>([&shown](frmEmployee* d) {
            shown = d->txtName->text();
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        });
        QTest::keyClick(list, c.key);
        // The name in the dialog has to be that of the row selected before the key. If no dialog
        // opened, the text is still empty and the comparison fails.
        EXPECT_EQ(shown, selected);
        // The first dialog was cancelled, so a modal window here would mean that one press of
        // Enter opened the row twice.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

/*
 * Drives the automation editor form the way a user would, by clicking, typing and selecting, and
 * checks the step list, the messages and the stored rows that result. A test builds a form over
 * the fixture's session, options and script table, gives it a name and a start area on the first
 * page, and moves on to the page where steps are edited. There the form holds one shown step at a
 * time: its boxes are written back to its row when another step is added or selected, so the tests
 * move away from a step before they read its summary. Finish then either saves through the script
 * table or leaves the form open with a message.
 */
#include "controls/RecordResolver.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "planner/AutoStore.h"
#include "planner/ui/frmEditAuto.h"
#include "shell/HistoryItems.h"

#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TextAsRead.h"
#include "support/WidgetFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::planner;
using namespace tavrell::test;
using shell::AutoScript;
using shell::AutoStep;
using shell::AutoStepCode;

namespace {

// The id whose options are loaded, which is also the id of the visible user "Me" and so the owner
// a new script is expected to be saved with.
constexpr int EditorUser = 5;

// Holds everything a form is constructed from, so one test can open several forms over the same
// session and script table.
class frmEditAutoTest : public DbTest {
protected:
    // The session is filled before the script table is constructed from it, and the options are
    // loaded before any form reads them.
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it has
        // to be asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        grant({});
        m_options = std::make_unique<OptionsStore>(db());
        m_options->LoadOptions(EditorUser);
        m_table = std::make_unique<AutoScriptTable>(db(), m_session);
    }
    // The form goes first because it was constructed from the table and the options, and both of
    // those go before the base class tears the database down.
    void TearDown() override
    {
        m_editor.reset();
        m_table.reset();
        m_options.reset();
        DbTest::TearDown();
    }
    // Starts from a blank session on each call, so visible users added by a test are dropped too.
    // The rights are 245 characters, all '1', and the listed zero-based positions are turned to
    // '0': grant({4}) clears the fifth character. A position must be below 245.
    void grant(QList<int> missing)
    {
        m_session = Session();
        m_session.CurrentLogon = QStringLiteral("me");
        QString rights(245, u'1');
        for (int r : missing)
            rights[r] = u'0';
        m_session.rights.setLevelRights(rights);
        m_session.VisibleUsers = {{"Me", EditorUser, 0, false}, {"Team", 12, 1, true}};
    }
    /// A new script of `area`, on its steps page.
    frmEditAuto* newScript(const QString& area)
    {
        // The earlier form is destroyed by this assignment, so a pointer returned by a previous
        // call, or taken to one of its widgets, must not be used afterwards.
        m_editor = std::make_unique<frmEditAuto>(*m_table, m_session, *m_options, nullptr);
        m_editor->prepare(true, -1);
        showActive(m_editor.get());
        // An unknown area gives -1. The check cannot be an ASSERT, since this function returns a
        // value, so it records the failure and the test carries on with no area chosen.
        const int i = m_editor->cmbStart->findText(area);
        EXPECT_GE(i, 0) << area.toStdString();
        m_editor->cmbStart->setCurrentIndex(i);
        QTest::mouseClick(m_editor->cmdNext, Qt::LeftButton);
        return m_editor.get();
    }
    // The index is a position in the table's AutoScripts, not the id of a stored script, so the
    // script must have been saved or loaded through m_table first.
    frmEditAuto* editScript(int index)
    {
        m_editor = std::make_unique<frmEditAuto>(*m_table, m_session, *m_options, nullptr);
        m_editor->prepare(false, index);
        showActive(m_editor.get());
        QTest::mouseClick(m_editor->cmdNext, Qt::LeftButton);
        return m_editor.get();
    }
    // One line for each step, with its name, its summary and its instructions joined by bars. An
    // empty summary leaves two spaces between the bars, as in "Message |  | third".
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < m_editor->lstList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_editor->lstList->topLevelItem(i);
            out << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
        }
        return out;
    }
    // Keeps an entry for every action, blank or separator ones included, so that position i here
    // is also position i in mnAuto's actions.
    QStringList menu() const
    {
        QStringList out;
        for (const QAction* a : m_editor->mnAuto->actions())
            out << a->text();
        return out;
    }
    // Selecting everything first makes the first key replace the text that is there, such as the
    // "Enter instructions here." a new step begins with.
    void typeInstructions(const QString& text)
    {
        m_editor->txtInstructions->selectAll();
        QTest::keyClicks(m_editor->txtInstructions, text);
    }
    // Besides moving the selection, this makes the form store the step it was showing and show the
    // one of the new row.
    void select(int row) { m_editor->lstList->setCurrentItem(m_editor->lstList->topLevelItem(row)); }

    Session m_session;
    std::unique_ptr<OptionsStore> m_options;
    std::unique_ptr<AutoScriptTable> m_table;
    std::unique_ptr<frmEditAuto> m_editor;
    // Gathers message texts over the whole test, so a test that checks several cases in a loop has
    // to clear it before each one.
    ScriptedMessages messages;
};

// The area decides the first step, and once the steps page is reached the area can no longer be
// changed.
TEST_P(frmEditAutoTest, ANewScriptStartsWithTheFirstStepOfItsArea)
{
    struct Case {
        const char* area;
        QString firstStep;
    };
    const QList<Case> cases = {
        {"Contacts", "New Contact"},
        {"Planner", "Schedule Commitment"},
        {"Marketing", "Schedule Marketing Plan Commitment"},
        {"Projects", "New Project"},
    };
    for (const Case& c : cases) {
        frmEditAuto* e = newScript(QString::fromLatin1(c.area));
        EXPECT_EQ(e->page(), 2) << c.area;
        // Only the commitment steps have a summary at the start, the offset with nothing behind
        // it: "0 Day(s) : " for Planner, but an empty middle column for Contacts.
        EXPECT_EQ(rows(), QStringList({c.firstStep + " | " + (c.firstStep.startsWith("Schedule") ? "0 Day(s) : " : "")
                                       + " | Enter instructions here."}))
            << c.area;
        EXPECT_FALSE(e->cmbStart->isEnabled()) << c.area;
        EXPECT_TRUE(e->cmdFinish->isEnabled()) << c.area;
        // The first step of a new script has both boxes clear, unlike a commitment added later,
        // which takes the remembered ones.
        if (c.firstStep.startsWith("Schedule")) {
            EXPECT_FALSE(e->chkWeekend->isChecked()) << c.area;
            EXPECT_FALSE(e->chkWeekday->isChecked()) << c.area;
        }
    }
}

TEST_P(frmEditAutoTest, ANameIsNeededToGoOn)
{
    m_editor = std::make_unique<frmEditAuto>(*m_table, m_session, *m_options, nullptr);
    m_editor->prepare(true, -1);
    showActive(m_editor.get());
    EXPECT_EQ(m_editor->txtTitle->text(), "New Automation");
    // Spaces alone count as no name, so Next must keep the form on its first page with Finish
    // still disabled.
    m_editor->txtTitle->setText("   ");
    QTest::mouseClick(m_editor->cmdNext, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList({"You must enter a name for the automation."}));
    EXPECT_EQ(m_editor->page(), 1);
    EXPECT_FALSE(m_editor->cmdFinish->isEnabled());
}

TEST_P(frmEditAutoTest, WithoutThePlannerRightContactsOfferNoCommitments)
{
    // Must come before newScript, because the form is constructed from the session as it stands at
    // that moment.
    grant({4});
    frmEditAuto* e = newScript("Contacts");
    EXPECT_EQ(menu(), QStringList({"New Contact", "Lookup Contact", "Add History", "Change Folder (If Appl.)", "Message"}));
    // The second argument tells adding from changing: true appends a new step, false turns the
    // shown step into the given kind.
    e->chooseStep(int(AutoStepCode::ChangeFolder), true);
    QStringList folders;
    for (int i = 0; i < e->cmbCombo->count(); ++i)
        folders << e->cmbCombo->itemText(i) + "=" + e->cmbCombo->itemData(i).toString();
    // The number kept with a folder is not its row: "Personal" is in row 2 but carries 3, so code
    // that reads or sets a folder has to go through the item data.
    EXPECT_EQ(folders, QStringList({"Accounts, Projects, & Notes=0", "History=1", "Personal=3", "Financial=4"}));
}

// The sign of the offset picks the wording: -2 reads "before", 1 reads "after", and 0 has neither
// word.
TEST_P(frmEditAutoTest, TheCommitmentSummaryReadsTheOffsetAndMode)
{
    frmEditAuto* e = newScript("Planner");
    e->txtItem->setPlainText("Call the client");
    struct Case {
        const char* name;
        bool weeks;
        int offset;
        int weekday;
        QString summary;
    };
    // The weekday is looked up by its item data, where 2 is Monday, and is used only by the week
    // form of the offset.
    const QList<Case> cases = {
        {"two days before", false, -2, 0, "2 Day(s) before : Call the client"},
        {"the base date", false, 0, 0, "0 Day(s) : Call the client"},
        {"a Monday a week after", true, 1, 2, "Monday 1 Week(s) after : Call the client"},
    };
    for (const Case& c : cases) {
        (c.weeks ? e->lblDOW : e->lblDays)->setChecked(true);
        (c.weeks ? e->txtWeeks : e->txtDays)->setValue(c.offset);
        if (c.weeks)
            e->cmbDayOfWeek->setCurrentIndex(e->cmbDayOfWeek->findData(c.weekday));
        // Adding a step stores the one shown.
        e->chooseStep(int(AutoStepCode::Message), true);
        EXPECT_EQ(e->lstList->topLevelItem(0)->text(1), c.summary) << c.name;
        // Removes the message step just added, so each case begins with the single commitment
        // step. Passing through row 0 makes row 1 a real change of selection whichever row was
        // current before.
        select(0);
        select(1);
        QTest::mouseClick(e->cmdDelete, Qt::LeftButton);
        select(0);
    }
    // Offsets are held to a hundred years from the base date.
    e->txtDays->clear();
    // Typed keys pass through the spin box's own validation, which setValue would bypass, so the
    // limits are tried as a user meets them.
    QTest::keyClicks(e->txtDays, "99999");
    EXPECT_LE(e->txtDays->value(), frmEditAuto::MaxOffsetDays);
    EXPECT_GE(e->txtDays->value(), -frmEditAuto::MaxOffsetDays);
}

TEST_P(frmEditAutoTest, NewCommitmentStepsTakeTheRememberedBoxes)
{
    // Contacts begins with a step that is no commitment, so the first commitment added below is
    // also the first to ask for remembered boxes.
    frmEditAuto* e = newScript("Contacts");
    // None stored: both ticked.
    e->chooseStep(int(AutoStepCode::ScheduleCommitment), true);
    EXPECT_TRUE(e->chkWeekend->isChecked());
    EXPECT_TRUE(e->chkWeekday->isChecked());
    // Leaving a commitment step stores its boxes for the next one.
    e->chkWeekend->setChecked(false);
    // Adding the second commitment leaves the first. That stores weekend as "0" under option 13
    // and weekday as "1" under option 14, and the new step then reads both back.
    e->chooseStep(int(AutoStepCode::ScheduleCommitment), true);
    EXPECT_EQ(m_options->GetOption(13, "Planner").toString(), "0");
    EXPECT_EQ(m_options->GetOption(14, "Planner").toString(), "1");
    EXPECT_FALSE(e->chkWeekend->isChecked());
    EXPECT_TRUE(e->chkWeekday->isChecked());
}

// Rows and step properties must move together: a step that took its neighbour's text after a move
// or a deletion would show here.
TEST_P(frmEditAutoTest, StepsMoveAndDeleteKeepingTheirOwnProperties)
{
    frmEditAuto* e = newScript("Contacts");
    typeInstructions("first");
    e->chooseStep(int(AutoStepCode::AddHistory), true);
    typeInstructions("second");
    e->txtItem->setPlainText("noted");
    e->chooseStep(int(AutoStepCode::Message), true);
    typeInstructions("third");
    // Leaving the third step stores its typed instructions, so the rows can be compared as a
    // whole.
    select(0);
    EXPECT_EQ(rows(), QStringList({"New Contact |  | first", "Add History | noted | second", "Message |  | third"}));

    // The first step does not move up; the last does not move down.
    QTest::mouseClick(e->cmdUp, Qt::LeftButton);
    select(2);
    QTest::mouseClick(e->cmdDown, Qt::LeftButton);
    EXPECT_EQ(rows(), QStringList({"New Contact |  | first", "Add History | noted | second", "Message |  | third"}));

    // Up: the shown step goes with its item.
    QTest::mouseClick(e->cmdUp, Qt::LeftButton);
    // The moved step stays the current one in its new row, which is what lets the next click on
    // Delete remove it.
    EXPECT_EQ(e->lstList->indexOfTopLevelItem(e->lstList->currentItem()), 1);
    EXPECT_EQ(e->txtInstructions->toPlainText(), "third");
    EXPECT_EQ(rows(), QStringList({"New Contact |  | first", "Message |  | third", "Add History | noted | second"}));

    // Deleting the middle one keeps the last its own.
    QTest::mouseClick(e->cmdDelete, Qt::LeftButton);
    EXPECT_EQ(rows(), QStringList({"New Contact |  | first", "Add History | noted | second"}));
    // Selects the last row explicitly, so that the boxes are read from that step whatever row the
    // deletion left current.
    select(1);
    EXPECT_EQ(e->txtInstructions->toPlainText(), "second");
    EXPECT_EQ(e->txtItem->toPlainText(), "noted");

    // The first click takes the second of the two rows. The next one meets a single step and is
    // refused with a message.
    QTest::mouseClick(e->cmdDelete, Qt::LeftButton);
    QTest::mouseClick(e->cmdDelete, Qt::LeftButton);
    // Comparing the whole list also shows that the two refused moves above raised no message.
    EXPECT_EQ(messages.texts(), QStringList({"You must have at least one step."}));
    EXPECT_EQ(rows().size(), 1);
}

TEST_P(frmEditAutoTest, ChangingAStepsKindKeepsItsProperties)
{
    frmEditAuto* e = newScript("Contacts");
    e->chooseStep(int(AutoStepCode::AddHistory), true);
    typeInstructions("keep me");
    e->txtItem->setPlainText("kept text");
    e->cmbCombo->setCurrentIndex(e->cmbCombo->findData(4));
    // Changes the shown step in place. Its summary goes empty because a folder step shows none,
    // yet the item text is kept and comes back when the kind is changed again.
    e->chooseStep(int(AutoStepCode::ChangeFolder), false);
    EXPECT_EQ(rows().at(1), "Change Folder (If Appl.) |  | keep me");
    // Folder 4 exists among the contact folders: it stays.
    EXPECT_EQ(e->cmbCombo->currentData().toInt(), 4);
    e->chooseStep(int(AutoStepCode::AddHistory), false);
    EXPECT_EQ(e->txtItem->toPlainText(), "kept text");
    EXPECT_EQ(e->txtInstructions->toPlainText(), "keep me");
}

// A Products script has to begin with a 'New' or a 'Lookup' step, while a Marketing script may
// begin with a message. Contacts keeps its first step, so it passes either way.
TEST_P(frmEditAutoTest, FinishChecksTheFirstStepOfRecordViewScriptsAndSaves)
{
    struct Case {
        const char* area;
        bool saved;
    };
    const QList<Case> cases = {{"Products", false}, {"Marketing", true}, {"Contacts", true}};
    for (const Case& c : cases) {
        messages.clear();
        frmEditAuto* e = newScript(QString::fromLatin1(c.area));
        e->txtTitle->setText(QStringLiteral("Script for ") + c.area);
        e->chooseStep(int(AutoStepCode::Message), true);
        // Deleting the first step moves the added message into its place, which is the situation
        // Finish has to judge.
        if (QString::fromLatin1(c.area) != "Contacts") {
            select(0);
            QTest::mouseClick(e->cmdDelete, Qt::LeftButton);
        }
        QTest::mouseClick(e->cmdFinish, Qt::LeftButton);
        // bCanceled stays true until a save succeeds, so a refused Finish looks the same to the
        // caller as a cancelled form.
        EXPECT_EQ(e->bCanceled, !c.saved) << c.area;
        if (!c.saved) {
            EXPECT_EQ(messages.texts(),
                      QStringList({"The first step for products automations must be either a 'New' or a 'Lookup'."}))
                << c.area;
            continue;
        }
        // Guards the call to last() below, which must not be made on an empty list.
        ASSERT_GE(m_table->AutoScriptCount(), 1) << c.area;
        const AutoScript& s = m_table->AutoScripts.last();
        EXPECT_EQ(s.Title, QStringLiteral("Script for ") + c.area);
        EXPECT_EQ(s.UserID, EditorUser) << c.area;
        EXPECT_NE(s.id, 0) << c.area;
    }
    // One row for each of the two cases marked as saved; the refused Products script must not
    // leave one behind.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM auto").toInt(), 2);
}

TEST_P(frmEditAutoTest, AScriptDeletedElsewhereIsNotSavedAndTheEditsStay)
{
    AutoScript s;
    s.Title = "Shared";
    s.startwith = int(ViewKind::Planner);
    AutoStep step;
    step.activity = int(AutoStepCode::Message);
    step.InStruc = "hello";
    s.steps = {step};
    // The save puts the script into the table's list at index 0 and fills in s.id, and the lines
    // below rely on both.
    ASSERT_EQ(m_table->SaveAutoScript(s, true), AutoSaveOutcome::Saved);
    frmEditAuto* e = editScript(0);
    EXPECT_EQ(rows(), QStringList({"Message |  | hello"}));
    // Removes the row without telling m_table, whose list still holds the script, so only the save
    // itself can find out that it is gone.
    second().Execute("DELETE FROM auto WHERE id = ?", {s.id});
    e->txtTitle->setText("Renamed");
    QTest::mouseClick(e->cmdFinish, Qt::LeftButton);
    EXPECT_EQ(messages.texts(),
              QStringList({"This automation has been deleted at another workstation: your changes were not saved."}));
    EXPECT_TRUE(e->bCanceled);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->txtTitle->text(), "Renamed");
    // The list in memory must keep the old title too, or it would show a change that was never
    // stored.
    EXPECT_EQ(m_table->AutoScripts[0].Title, "Shared");
}

// The owner box is filled from the users seen at logon. Bob, chosen as the
// owner, is deleted in the administration program before Finish: the script
// is not saved (no one would run it), and no box opened since offers him.
TEST_P(frmEditAutoTest, AScriptIsNotGivenToAUserDeletedSinceTheLogon)
{
    controls::setUsersNowSource(&shell::EmployeesNow);
    // The source is global to the program, so it is cleared on every way out, a failed ASSERT
    // included; otherwise later tests would keep asking it.
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    m_session.VisibleUsers.append({"Bob", 7, 0, false});
    // Gives each visible user a matching row in the users table. The delete first avoids a clash
    // with a row of the same id that is already there.
    for (const VisibleUser& u : m_session.VisibleUsers) {
        db().Execute("DELETE FROM users WHERE id = ?", {u.ID});
        db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, ?)", {u.ID, u.Name, u.UserType});
    }
    m_editor = std::make_unique<frmEditAuto>(*m_table, m_session, *m_options, nullptr);
    m_editor->prepare(true, -1);
    showActive(m_editor.get());
    QComboBox* owner = m_editor->txtEmployee;
    owner->setFocus();
    // End goes to the last entry, and Bob was appended last to the visible users.
    QTest::keyClick(owner, Qt::Key_End);
    ASSERT_EQ(owner->currentText(), "Bob");
    m_editor->cmbStart->setCurrentIndex(m_editor->cmbStart->findText("Marketing"));
    QTest::mouseClick(m_editor->cmdNext, Qt::LeftButton);
    m_editor->txtTitle->setText("Follow-up");
    m_editor->chooseStep(int(AutoStepCode::Message), true);
    // Only the table loses Bob; the session still lists him, so the form must ask the table again
    // at Finish.
    db().Execute("DELETE FROM users WHERE id = ?", {7});
    QTest::mouseClick(m_editor->cmdFinish, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Bob is no longer an employee. Choose another."});
    EXPECT_TRUE(m_editor->bCanceled);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM auto").toInt(), 0);
    EXPECT_EQ(owner->findText("Bob"), -1);

    // This form is built from the same session, which still names Bob, so his absence shows that
    // the box is checked against the table when it is filled.
    newScript("Marketing");
    EXPECT_EQ(m_editor->txtEmployee->findText("Bob"), -1);
    EXPECT_EQ(m_editor->txtEmployee->currentText(), "Me");
}

} // namespace

// googletest pairs tests with their parameters when the program starts, so the tests defined below
// this line run on both engines as well.
TAVRELL_BOTH_ENGINES(frmEditAutoTest);

// The step list shows each step's name whole, the longest of every area too.
TEST_P(frmEditAutoTest, TheStepListShowsEachStepsNameWhole)
{
    for (const char* area : {"Planner", "Marketing", "Contacts"}) {
        SCOPED_TRACE(area);
        frmEditAuto* e = newScript(QString::fromLatin1(area));
        // Every step the area offers, added one after another.
        const QStringList steps = menu();
        for (int i = 0; i < steps.size(); ++i)
            if (!steps[i].isEmpty() && steps[i] != "-")
                e->chooseStep(e->mnAuto->actions()[i]->data().toInt(), true);
        // Lets queued layout work finish, so the widths read next are the settled ones.
        QApplication::processEvents();
        // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the
        // pointer to the base class.
        const QAbstractItemView* list = e->lstList;
        const int needed = list->sizeHintForColumn(0);
        EXPECT_GE(e->lstList->columnWidth(0), needed) << rows().join("\n").toStdString();
    }
}

// A step is read by what it does: the properties of a commitment step or a
// history step ("14 Day(s) after : Annual review") show whole beside the
// names, and the text of a cell cut by its column reads whole in its tool
// tip. The column kept its first width and cut them after a dozen letters.
TEST_P(frmEditAutoTest, TheStepListShowsWhatEachStepDoes)
{
    frmEditAuto* e = newScript("Planner");
    e->txtItem->setPlainText("Annual review");
    e->lblDays->setChecked(true);
    e->txtDays->setValue(14);
    typeInstructions("Schedule the review meeting with the client and send the agenda a week before.");
    // Adding another step stores the shown commitment, which is what puts its summary into row 0.
    e->chooseStep(int(AutoStepCode::Message), true);
    QApplication::processEvents();
    const QTreeWidgetItem* step = e->lstList->topLevelItem(0);
    ASSERT_EQ(step->text(1), "14 Day(s) after : Annual review");
    const QAbstractItemView* list = e->lstList;
    EXPECT_GE(e->lstList->columnWidth(1), list->sizeHintForColumn(1)) << rows().join("\n").toStdString();
    EXPECT_GE(e->lstList->columnWidth(0), list->sizeHintForColumn(0)) << "the names stay whole";
    EXPECT_EQ(step->toolTip(1), step->text(1));
    EXPECT_EQ(step->toolTip(2), step->text(2));
}

// A step's texts with markup in them (typed here, or stored by another
// workstation) read in their tool tips as typed, not laid out as HTML.
TEST_P(frmEditAutoTest, AStepsToolTipsReadMarkupAsTyped)
{
    frmEditAuto* e = newScript("Planner");
    e->txtItem->setPlainText(QStringLiteral("<h1>Annual review</h1>"));
    e->lblDays->setChecked(true);
    e->txtDays->setValue(14);
    typeInstructions(QStringLiteral("<b>Agenda</b> <img src=\"missing.png\"> first"));
    e->chooseStep(int(AutoStepCode::Message), true);
    QApplication::processEvents();
    const QTreeWidgetItem* step = e->lstList->topLevelItem(0);
    // The cells must hold the typed text unchanged, since the tool tips below are compared with
    // them.
    ASSERT_EQ(step->text(1), "14 Day(s) after : <h1>Annual review</h1>");
    ASSERT_EQ(step->text(2), "<b>Agenda</b> <img src=\"missing.png\"> first");
    // Qt lays out a tool tip as rich text when it looks like markup, so the comparison is made on
    // what a reader would see and not on the raw string.
    for (int column : {1, 2})
        EXPECT_EQ(test::toolTipAsRead(step->toolTip(column)), step->text(column)) << column;
}

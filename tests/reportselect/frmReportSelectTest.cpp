/*
 * Drives the report selection window as a user would, with real clicks and key presses, against
 * stored reports, options and rights. The fixture supplies a fixed date and a scripted record
 * picker, opens the window on a group and offers helpers that read the list back as text. Most
 * tests act on the open window and then check its public state or the saved options. Those that go
 * through SelectReports must register their clicks first, because that call waits until the modal
 * window closes.
 */
#include "reports/ReportGroupFixture.h"

#include "controls/ui/vText.h"
#include "reports/model/ReportDef.h"
#include "reports/window/ui/SelectReports.h"
#include "reports/window/ui/frmReportSelect.h"
#include "shell/ReportParameters.h"
#include "support/AccessKeys.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include "foundation/RecSet.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Owns the window under test and the answers given to its picker. One window exists at a time, and
// opening another replaces it, so a reference from an earlier open is then no longer valid.
class frmReportSelectTest : public test::ReportGroupTest {
protected:
    void SetUp() override
    {
        ReportGroupTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so it has
        // to be checked again here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_locale = QLocale();
        // Dates are typed and compared as text, such as 2/14/2025, so the order of month and day
        // must not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The window goes first: its services hold plain pointers to the groups, options and
        // session of the base fixture, which must still exist while it is destroyed.
        m_dialog.reset();
        QLocale::setDefault(m_locale);
        ReportGroupTest::TearDown();
    }

    ReportSelectServices services()
    {
        ReportSelectServices s;
        s.groups = m_groups.get();
        s.options = m_options.get();
        s.session = &m_session;
        s.db = &db();
        // A fixed today makes the default period predictable: its end shows as 2/14/2025 and is
        // saved as 2025-02-14.
        s.today = [] { return QDate(2025, 2, 14); };
        // Stands in for the record picker: it notes which kind was asked for and hands back the
        // prepared records. With no ids prepared it returns false, as when the user picks nothing.
        s.pickRecords = [this](RecordKind kind, QList<int>& ids, QStringList& names) {
            m_pickedKinds << kind;
            ids = m_pickIds;
            names = m_pickNames;
            return !ids.isEmpty();
        };
        return s;
    }

    frmReportSelect& open(ReportGroupKind group) { return open(services(), group); }
    frmReportSelect& open(const ReportSelectServices& with, ReportGroupKind group)
    {
        m_dialog = std::make_unique<frmReportSelect>(with);
        // The group is set before the window is shown, so the tests see it as it first appears to
        // the user.
        m_dialog->setReportGroup(group);
        m_dialog->show();
        return *m_dialog;
    }

    /// What the user sees in the current list: each title, "[x]" when ticked, "*" when selected.
    static QStringList shown(const frmReportSelect& d)
    {
        QStringList rows;
        // There is one list per tab, so the tab's index also picks the list.
        const QTreeWidget* list = d.lstReports[std::size_t(d.tabType->currentIndex())];
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            QString row = item->text(0);
            // A row without a check box has no value for this role, which reads as 0, unchecked.
            // Lists without boxes can therefore use the same helper.
            if (item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked)
                row += QStringLiteral(" [x]");
            if (item->isSelected())
                row += QStringLiteral(" *");
            rows << row;
        }
        return rows;
    }

    static void clickRow(QTreeWidget* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The rectangle is in viewport coordinates, so the row must be scrolled into sight first
        // or the click would land outside it. The 60 pixels from the left carry the click past the
        // check box: it selects the row without ticking it.
        list->scrollToItem(list->topLevelItem(row));
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, QPoint(r.left() + 60, r.center().y()));
    }

    /// A click on the option's circle, which takes the click wherever the layout stretches the button.
    static void clickOption(QRadioButton* option) { QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2)); }

    /// A click on the check box of a row, where the list's style draws it.
    static void clickCheckBox(QTreeWidget* list, int row)
    {
        QTreeWidgetItem* item = list->topLevelItem(row);
        list->scrollToItem(item);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(item);
        // The style works out where the box lies from these features; without the check indicator
        // flag there would be no box to aim at.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = item->text(0);
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    /// A billing report for one billing account, its period chosen "User Defined" by keys.
    frmReportSelect& openUserDefinedPeriod()
    {
        addReports(ReportGroupKind::Billing, 7, 1);
        frmReportSelect& d = open(ReportGroupKind::Billing);
        d.AddItems({QStringLiteral("B-1")}, {41});
        d.cmbPeriod->setFocus();
        // End moves to the last entry of the combo box. That this is "User Defined" is asserted by
        // the tests that use this helper, so an entry added after it shows up there.
        QTest::keyClick(d.cmbPeriod, Qt::Key_End);
        return d;
    }

    // Selecting the old text first makes the typing replace it. The closing Tab moves the focus
    // on, so the box treats the entry as finished.
    static void type(controls::vText* field, const QString& text)
    {
        field->field()->selectAll();
        QTest::keyClicks(field->field(), text);
        QTest::keyClick(field->field(), Qt::Key_Tab);
    }

    QLocale m_locale;
    std::unique_ptr<frmReportSelect> m_dialog;
    // The first list records what the window asked the picker for; the other two are the answer a
    // test prepares beforehand.
    QList<RecordKind> m_pickedKinds;
    QList<int> m_pickIds;
    QStringList m_pickNames;
};

TEST_P(frmReportSelectTest, OpensOnTheGroupWithItsDefaultsPassingOverAStaleOne)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QList<qint32> ids = addReports(ReportGroupKind::Contact, 1, 3);
    // Default reports are saved as a comma separated list of ids under the group's number, here 1
    // for contacts. The first id belongs to no report, and the two after it must still be marked.
    m_options->SaveOption(1, QStringLiteral("Reports"), QStringLiteral("99999,%1,%2").arg(ids[2]).arg(ids[1]));
    frmReportSelect& d = open(ReportGroupKind::Contact);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Select Report"));
    EXPECT_EQ(d.tabType->currentIndex(), 0);
    EXPECT_EQ(d.tabType->tabText(0), QStringLiteral("Contact"));
    EXPECT_EQ(d.tabType->tabText(7), QStringLiteral("Managerial"));
    // The rows keep the list's order although the third report was saved before the second.
    // Defaults come up both ticked and selected.
    EXPECT_EQ(shown(d), (QStringList{QStringLiteral("Report 01"), QStringLiteral("Report 02 [x] *"),
                                     QStringLiteral("Report 03 [x] *")}));
    EXPECT_EQ(d.cmbPeriod->currentText(), QStringLiteral("Inception to Date"));
    EXPECT_EQ(d.vtxtStartDate->displayText(), QString());
    EXPECT_EQ(d.vtxtEndDate->displayText(), QStringLiteral("2/14/2025"));
}

TEST_P(frmReportSelectTest, AGroupOutOfSightGivesTheFirstVisibleOne)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Without the contacts right (and the rights below it) the Other group,
    // open to everybody, is the first of 1-8 left.
    addReport(QStringLiteral("Anything"), ReportGroupKind::Other, 1);
    // Taking the right away before opening matters, as the window chooses its first visible tab
    // when the group is set.
    withoutRight(0);
    frmReportSelect& d = open(ReportGroupKind::Contact);
    EXPECT_EQ(d.ReportGroup(), ReportGroupKind::Other);
    EXPECT_EQ(d.tabType->currentIndex(), 3);
    EXPECT_FALSE(d.tabType->isTabVisible(0));
    EXPECT_TRUE(d.tabType->isTabVisible(3));
}

TEST_P(frmReportSelectTest, TickingEnablesSaveDefaultsWhichStoresThemInListOrder)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QList<qint32> ids = addReports(ReportGroupKind::Account, 2, 3);
    frmReportSelect& d = open(ReportGroupKind::Account);
    ASSERT_FALSE(d.cmdApply->isEnabled());
    QTreeWidget* list = d.lstReports[4];
    // Ticked from the bottom up, so that the saved order can be told apart from the order of
    // ticking.
    for (int row : {2, 0}) {
        list->setCurrentItem(list->topLevelItem(row));
        QTest::keyClick(list, Qt::Key_Space);
    }
    ASSERT_TRUE(d.cmdApply->isEnabled());
    QTest::mouseClick(d.cmdApply, Qt::LeftButton);
    EXPECT_FALSE(d.cmdApply->isEnabled());
    // Rows 2 and 0 were ticked in that order, yet the ids are saved as row 0, then row 2. Group 5
    // is the account group.
    EXPECT_EQ(m_options->GetOption(5, QStringLiteral("Reports")).toString(),
              QStringLiteral("%1,%2").arg(ids[0]).arg(ids[2]));
    // Two more settings are saved along with the ticks: option 22 holds the group last used, and
    // option 25 the period as kind, start and end. An empty start between the commas means there
    // is no begin date.
    EXPECT_EQ(m_options->GetOption(22, QStringLiteral("Reports")).toInt(), 5);
    EXPECT_EQ(m_options->GetOption(25, QStringLiteral("Reports")).toString(), QStringLiteral("5,,2025-02-14"));
}

// A print that stops at a bad date must leave no trace: the later View has to come out as a
// preview, with PrintOnly false.
TEST_P(frmReportSelectTest, ViewAfterAPrintStoppedAtADatePreviews)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    test::ScriptedMessages messages;
    frmReportSelect& d = openUserDefinedPeriod();
    ASSERT_EQ(d.cmbPeriod->currentText(), QStringLiteral("User Defined"));
    EXPECT_EQ(d.vtxtStartDate->displayText(), QStringLiteral("2/14/2025"));
    // The end still stands at today, 2/14/2025, so a start of 3/1/2025 lies after it and the print
    // is refused. The window stays open and still counts as cancelled.
    type(d.vtxtStartDate, QStringLiteral("3/1/2025"));
    ASSERT_TRUE(d.cmdPrint->isEnabled());
    QTest::mouseClick(d.cmdPrint, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Begin Date cannot be later than End Date")});
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.Cancel());

    // Moving only the end to 3/31/2025 makes the period valid; the start typed before the refusal
    // must have been kept.
    type(d.vtxtEndDate, QStringLiteral("3/31/2025"));
    QTest::mouseClick(d.cmdView, Qt::LeftButton);
    EXPECT_FALSE(d.Cancel());
    EXPECT_FALSE(d.PrintOnly);
    EXPECT_EQ(d.StartDate.date(), QDate(2025, 3, 1));
    EXPECT_EQ(d.EndDate.date(), QDate(2025, 3, 31));
    EXPECT_EQ(d.PeriodType(), ReportPeriodKind::UserDefined);
}

TEST_P(frmReportSelectTest, AnEndOnTheLastDayADateHoldsIsRefused)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // "31 December 9999" for "everything to come": the runs read up to the
    // next day, which no stored date reaches, and showed nothing.
    test::ScriptedMessages messages;
    frmReportSelect& d = openUserDefinedPeriod();
    ASSERT_EQ(d.cmbPeriod->currentText(), QStringLiteral("User Defined"));
    type(d.vtxtStartDate, QStringLiteral("1/1/2025"));
    type(d.vtxtEndDate, QStringLiteral("12/31/9999"));
    QTest::mouseClick(d.cmdView, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("End Date must be a valid date")});
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.Cancel());

    // Drops the first refusal, so the check below sees only what the second attempt shows.
    messages.clear();
    // One day earlier is accepted, because the day after it can still be expressed as a date.
    type(d.vtxtEndDate, QStringLiteral("12/30/9999"));
    QTest::mouseClick(d.cmdView, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(d.Cancel());
    EXPECT_EQ(d.EndDate.date(), QDate(9999, 12, 30));
}

// A date typed in another order than the locale's reads as no date: the
// run is refused by the box's name and the box shows what was typed, where
// it showed an empty box that the user had never left empty.
TEST_P(frmReportSelectTest, ADateThatDoesNotReadIsRefusedAsTyped)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Each row has one date that its locale cannot read: 12/31/1990 has no month 31 when the day
    // comes first, and 30/2/2025 names a day February lacks. The date beside it, 1/1/2025, reads
    // the same in both orders, so only one box can be refused.
    struct Case {
        const char* name;
        QLocale locale;
        QString start, end;
        QString refused;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const Case cases[] = {
        {"month first where the day comes first", uk, "12/31/1990", "1/1/2025", "Beginning Date must be a valid date"},
        {"day first where the month comes first", us, "31/12/1990", "1/1/2025", "Beginning Date must be a valid date"},
        {"an end of a month too short", uk, "1/1/2025", "30/2/2025", "End Date must be a valid date"},
        {"words", us, "1/1/2025", "soon", "End Date must be a valid date"},
    };
    for (const Case& c : cases) {
        // Set before the window opens, so its date boxes work in this locale from the start.
        // TearDown restores the machine's own locale after the last case.
        QLocale::setDefault(c.locale);
        test::ScriptedMessages messages;
        frmReportSelect& d = openUserDefinedPeriod();
        // Focus leaves a box only in the active window.
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d)) << c.name;
        ASSERT_EQ(d.cmbPeriod->currentText(), QStringLiteral("User Defined")) << c.name;
        type(d.vtxtStartDate, c.start);
        type(d.vtxtEndDate, c.end);
        QTest::mouseClick(d.cmdView, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{c.refused}) << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_TRUE(d.Cancel()) << c.name;
        // The message names the box: "Beginning Date" starts with B and "End Date" does not, which
        // tells which box to look at for the text as typed.
        const bool startRefused = c.refused.startsWith(u'B');
        EXPECT_EQ((startRefused ? d.vtxtStartDate : d.vtxtEndDate)->displayText(), startRefused ? c.start : c.end)
            << c.name;
        // Closes the window before the next case changes the locale and sets up new messages.
        m_dialog.reset();
    }
}

TEST_P(frmReportSelectTest, PrintOfTwoContactsAsksWhetherToAggregate)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addReports(ReportGroupKind::Contact, 1, 1);
    test::ScriptedMessages messages;
    frmReportSelect& d = open(ReportGroupKind::Contact);
    // Ann is given twice with the same id, and the list keeps her once: three entries become two
    // items. Two are still enough to raise the question.
    d.AddItems({QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Ann")}, {1, 2, 1});
    EXPECT_EQ(d.lstIDs->count(), 2);
    // Cancel at the question gives up the print but not the window, which stays open for the
    // second try. It must also leave PrintOnly false.
    messages.answer(vbCancel);
    QTest::mouseClick(d.cmdPrint, Qt::LeftButton);
    EXPECT_TRUE(d.Cancel());
    EXPECT_FALSE(d.PrintOnly);
    messages.answer(vbYes);
    QTest::mouseClick(d.cmdPrint, Qt::LeftButton);
    // One question for each of the two prints; the second is checked for its title and its
    // wording.
    ASSERT_EQ(messages.titles().size(), 2);
    EXPECT_EQ(messages.titles()[1], QStringLiteral("Aggregate Reports?"));
    EXPECT_TRUE(messages.texts()[1].startsWith(QStringLiteral("You have selected multiple Contacts")));
    EXPECT_FALSE(d.Cancel());
    EXPECT_TRUE(d.PrintOnly);
    EXPECT_TRUE(d.Aggregate);
}

// Pins the limit from both sides: eleven selected reports are refused with a message, ten go
// through.
TEST_P(frmReportSelectTest, ElevenSelectedReportsAreRefused)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addReports(ReportGroupKind::Contact, 1, 11);
    test::ScriptedMessages messages;
    frmReportSelect& d = open(ReportGroupKind::Contact);
    d.AddItems({QStringLiteral("Ann")}, {1});
    QTreeWidget* list = d.lstReports[0];
    clickRow(list, 0);
    // Shift extends the selection from row 0 to row 10, which makes eleven rows.
    clickRow(list, 10, Qt::ShiftModifier);
    ASSERT_EQ(d.selectedReportIds().size(), 11);
    QTest::mouseClick(d.cmdView, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{TooManyReportsMessage});
    EXPECT_TRUE(d.Cancel());
    // A second Shift click measures again from row 0, so the selection shrinks to rows 0 to 9, ten
    // reports.
    clickRow(list, 9, Qt::ShiftModifier);
    QTest::mouseClick(d.cmdView, Qt::LeftButton);
    EXPECT_FALSE(d.Cancel());
}

TEST_P(frmReportSelectTest, DeleteFollowsTheOwnersRightAndAsksPerReport)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Owner 0 makes a report global, Me makes it the user's own. With right 75 gone, only the
    // second may be deleted, and Restore is disabled as well.
    addReport(QStringLiteral("A global"), ReportGroupKind::Contact, 1, 0);
    addReport(QStringLiteral("B mine"), ReportGroupKind::Contact, 1, Me);
    withoutRight(75);
    test::ScriptedMessages messages;
    frmReportSelect& d = open(ReportGroupKind::Contact);
    EXPECT_FALSE(d.cmdRestore->isEnabled());
    // Delete belongs to the configuration controls, which this click brings up.
    QTest::mouseClick(d.cmdConfigure, Qt::LeftButton);
    ASSERT_TRUE(d.cmdDelete->isVisible());
    QTreeWidget* list = d.lstReports[0];
    clickRow(list, 0);
    EXPECT_FALSE(d.cmdDelete->isEnabled());
    clickRow(list, 1);
    ASSERT_TRUE(d.cmdDelete->isEnabled());
    // Answering No keeps the report, and the button must still work for a second try. Only Yes
    // removes the row and the record.
    messages.answer(vbNo);
    QTest::mouseClick(d.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    messages.answer(vbYes);
    QTest::mouseClick(d.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(shown(d), QStringList{QStringLiteral("A global")});
    // One question per attempt. Afterwards only the global report is left, so Delete is disabled
    // again.
    EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(d.cmdDelete->isEnabled());
    EXPECT_EQ(db().OpenRecordset("SELECT COUNT(*) AS n FROM reports WHERE Name = 'B mine'")->Cols("n").toInt(), 0);
}

TEST_P(frmReportSelectTest, NewAndEditAreOfferedOnlyWithTheDesigner)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addReport(QStringLiteral("A global"), ReportGroupKind::Contact, 1, 0);
    // The fixture's services set neither editReport nor newReport, which is why both buttons stay
    // hidden while Delete is offered.
    frmReportSelect& d = open(ReportGroupKind::Contact);
    QTest::mouseClick(d.cmdConfigure, Qt::LeftButton);
    ASSERT_TRUE(d.cmdDelete->isVisible());
    EXPECT_FALSE(d.cmdNew->isVisible());
    EXPECT_FALSE(d.cmdEdit->isVisible());
}

TEST_P(frmReportSelectTest, NewAndEditOpenTheDesignerByTheOwnersRight)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 global = addReport(QStringLiteral("A global"), ReportGroupKind::Contact, 1, 0);
    const qint32 mine = addReport(QStringLiteral("B mine"), ReportGroupKind::Contact, 1, Me);
    withoutRight(75);
    QList<qint32> edited;
    QList<ReportGroupKind> created;
    ReportSelectServices s = services();
    // Plays the designer: it stores a new name and reloads the group by force, since the groups
    // object would otherwise keep serving the definitions it already holds. Returning true tells
    // the window that something was saved.
    s.editReport = [&](const ReportDef& definition) {
        edited << definition.id();
        // What the designer does with a save: the group takes the stored version.
        db().Execute(QStringLiteral("UPDATE reports SET Name = 'B mine, edited' WHERE id = ?"), {definition.id()});
        m_groups->LoadReportGroup(ReportGroupKind::Contact, true);
        return true;
    };
    s.newReport = [&](ReportGroupKind group) {
        created << group;
        addReport(QStringLiteral("C new"), group, 1, Me);
        m_groups->LoadReportGroup(group, true);
        return true;
    };
    frmReportSelect& d = open(s, ReportGroupKind::Contact);
    QTest::mouseClick(d.cmdConfigure, Qt::LeftButton);
    ASSERT_TRUE(d.cmdNew->isVisible());
    ASSERT_TRUE(d.cmdEdit->isVisible());
    // New stays enabled without right 75, because the right to personal reports is enough to
    // create one.
    EXPECT_TRUE(d.cmdNew->isEnabled());
    QTreeWidget* list = d.lstReports[0];
    clickRow(list, 0);
    EXPECT_FALSE(d.cmdEdit->isEnabled()) << "a global report needs right 75";
    clickRow(list, 1);
    ASSERT_TRUE(d.cmdEdit->isEnabled());
    QTest::mouseClick(d.cmdEdit, Qt::LeftButton);
    EXPECT_EQ(edited, QList<qint32>{mine});
    // The list shows the new name at once and keeps the edited report selected, so the user does
    // not have to find it again.
    EXPECT_EQ(shown(d), (QStringList{QStringLiteral("A global"), QStringLiteral("B mine, edited *")}));
    QTest::mouseClick(d.cmdNew, Qt::LeftButton);
    EXPECT_EQ(created, QList<ReportGroupKind>{ReportGroupKind::Contact});
    EXPECT_EQ(list->topLevelItemCount(), 3);
    (void)global;
}

TEST_P(frmReportSelectTest, EachAccessKeyReachesOneControlInEitherSet)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addReport(QStringLiteral("A global"), ReportGroupKind::Contact, 1, 0);
    ReportSelectServices s = services();
    // These callbacks do nothing; they are set only so that New and Edit appear and their access
    // keys take part in the check.
    s.editReport = [](const ReportDef&) { return false; };
    s.newReport = [](ReportGroupKind) { return false; };
    frmReportSelect& d = open(s, ReportGroupKind::Contact);
    QTest::mouseClick(d.cmdConfigure, Qt::LeftButton);
    ASSERT_TRUE(d.cmdEdit->isVisible());
    EXPECT_TRUE(test::eachAccessKeyOnce(d));
    // The advanced set changes captions and tabs, so keys that are unique in the standard set have
    // to be checked again here.
    QTest::mouseClick(d.cmdAdvanced, Qt::LeftButton);
    ASSERT_TRUE(d.advancedSet());
    EXPECT_TRUE(test::eachAccessKeyOnce(d));
}

// Follows the View button through each change: disabled without items, enabled for an employee,
// disabled on return to specific items, and enabled once an item has been picked.
TEST_P(frmReportSelectTest, ManagerialRunsForItemsOrAnEmployeeNeverForNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addReports(ReportGroupKind::Managerial, 100, 1);
    frmReportSelect& d = open(ReportGroupKind::Managerial);
    EXPECT_EQ(d.tabType->currentIndex(), 7);
    EXPECT_EQ(d.optSpecific[0]->text(), QStringLiteral("Se&lect Account(s) for Reporting"));
    EXPECT_TRUE(d.frmReportPeriod->isEnabled());
    EXPECT_FALSE(d.cmdView->isEnabled());
    clickOption(d.optSpecific[1]);
    EXPECT_TRUE(d.cmdView->isEnabled());
    clickOption(d.optSpecific[0]);
    EXPECT_FALSE(d.cmdView->isEnabled());
    // Prepares the picker's answer before the click. Managerial reports work on accounts, so the
    // picker must be asked for that kind.
    m_pickIds = {7};
    m_pickNames = {QStringLiteral("A-7")};
    QTest::mouseClick(d.cmdAddID, Qt::LeftButton);
    EXPECT_EQ(m_pickedKinds, QList<RecordKind>{RecordKind::Account});
    EXPECT_TRUE(d.cmdView->isEnabled());
}

TEST_P(frmReportSelectTest, AnAdvancedGroupOpensTheAdvancedSet)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addReports(ReportGroupKind::Invoice, 27, 2);
    frmReportSelect& d = open(ReportGroupKind::Invoice);
    // The group alone decides this: no button was pressed, yet the advanced set and the
    // configuration frame are open.
    EXPECT_TRUE(d.advancedSet());
    EXPECT_TRUE(d.frmConfigure->isVisible());
    EXPECT_EQ(d.tabType->currentIndex(), 2);
    EXPECT_EQ(d.tabType->tabText(2), QStringLiteral("Invoice"));
    EXPECT_FALSE(d.frmReportParameters->isVisible());
    // In the advanced set the run buttons are hidden, not merely disabled, until there is an item.
    // Adding one brings View up ready for use.
    EXPECT_FALSE(d.cmdView->isVisible());
    d.AddItems({QStringLiteral("Bill 1")}, {5});
    EXPECT_TRUE(d.cmdView->isVisible());
    EXPECT_TRUE(d.cmdView->isEnabled());
    EXPECT_FALSE(d.cmdAdvanced->isVisible());
}

TEST_P(frmReportSelectTest, SelectReportsFillsTheParametersFromTheChoice)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QList<qint32> ids = addReports(ReportGroupKind::Contact, 1, 2);
    // The second report is the saved default. View is clicked without touching the list, so the
    // run can only have taken its report from there.
    m_options->SaveOption(1, QStringLiteral("Reports"), QString::number(ids[1]));
    // Registered before the call, because SelectReports does not return until the window is
    // closed.
    test::whenModal<frmReportSelect>([](frmReportSelect* d) { QTest::mouseClick(d->cmdView, Qt::LeftButton); });
    QVariant group = 1;
    std::shared_ptr<shell::ReportParameters> params;
    const bool chosen = SelectReports(services(), group,
                                      {.askObject = true, .names = {QStringLiteral("Ann")}, .ids = {11}}, params);
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(params);
    QStringList names;
    QList<int> items;
    EXPECT_EQ(params->GetItems(names, items), 1);
    EXPECT_EQ(items, QList<int>{11});
    QList<int> reports;
    params->GetReportIDs(reports);
    EXPECT_EQ(reports, QList<int>{ids[1]});
    EXPECT_EQ(params->ReportGroup, 1);
    EXPECT_FALSE(params->ByUser);
    EXPECT_FALSE(params->PrintOnly);
    // Period 5 is "Inception to Date", which has no begin date; hence the invalid start.
    EXPECT_EQ(params->PeriodType, 5);
    EXPECT_FALSE(params->StartDate.isValid());

    // Cancelled: nothing to run.
    test::whenModal<frmReportSelect>([](frmReportSelect* d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); });
    EXPECT_FALSE(SelectReports(services(), group, {.askObject = true}, params));
}

TEST_P(frmReportSelectTest, TickedReportsAreTheOnesThatRun)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QList<qint32> ids = addReports(ReportGroupKind::Portfolio, 3, 3);
    struct Case {
        const char* name;
        std::function<void(frmReportSelect&, QTreeWidget*)> choose;
        QStringList shown;
        QList<int> run;
    };
    // Each row gives the user's actions, the list as it then looks and the reports expected to
    // run. Ticking a box also selects its row, and clearing it takes the selection away, so the
    // marks and the run stay in step.
    const QList<Case> cases = {
        {"two boxes clicked",
         [](frmReportSelect&, QTreeWidget* list) {
             clickCheckBox(list, 0);
             clickCheckBox(list, 2);
         },
         {"Report 01 [x] *", "Report 02", "Report 03 [x] *"},
         {ids[0], ids[2]}},
        {"one of them ticked off again",
         [](frmReportSelect&, QTreeWidget* list) {
             clickCheckBox(list, 0);
             clickCheckBox(list, 2);
             clickCheckBox(list, 0);
         },
         {"Report 01", "Report 02", "Report 03 [x] *"},
         {ids[2]}},
        {"ticked with the space bar after moving there",
         [](frmReportSelect&, QTreeWidget* list) {
             clickRow(list, 0);
             QTest::keyClick(list, Qt::Key_Space);
             // Ctrl with Down moves the current row without changing the selection, so the first
             // report stays selected while the second is ticked.
             QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
             QTest::keyClick(list, Qt::Key_Space);
         },
         {"Report 01 [x] *", "Report 02 [x] *", "Report 03"},
         {ids[0], ids[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without defaults (the run before stored its ticks).
        m_options->SaveOption(6, QStringLiteral("Reports"), QString());
        // Clearing the saved option is not enough: the group is held in memory with its defaults,
        // and the ticks of the previous case would come back from there.
        m_groups->LoadReportGroup(ReportGroupKind::Portfolio).Defaults.clear();
        QStringList shownThen;
        bool viewEnabled = false;
        bool printEnabled = false;
        test::whenModal<frmReportSelect>([&](frmReportSelect* d) {
            QTreeWidget* list = d->lstReports[5];
            c.choose(*d, list);
            // Everything is read before View is clicked, as the window may be gone afterwards.
            shownThen = shown(*d);
            viewEnabled = d->cmdView->isEnabled();
            printEnabled = d->cmdPrint->isEnabled();
            QTest::mouseClick(d->cmdView, Qt::LeftButton);
            // When View is refused the window stays open and SelectReports would wait forever.
            // Cancelling lets the call return, and the case then fails on the checks below.
            if (d->isVisible())
                QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        });
        QVariant group = 6;
        std::shared_ptr<shell::ReportParameters> params;
        const bool chosen = SelectReports(services(), group,
                                          {.askObject = true, .names = {QStringLiteral("A-7")}, .ids = {7}}, params);
        EXPECT_EQ(shownThen, c.shown);
        EXPECT_TRUE(viewEnabled);
        EXPECT_TRUE(printEnabled);
        ASSERT_TRUE(chosen);
        QList<int> reports;
        params->GetReportIDs(reports);
        EXPECT_EQ(reports, c.run);
    }
}

TEST_P(frmReportSelectTest, TheOtherTabRunsOneReportAtATimeForItsKindOfItems)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The three report types differ in what they run for: 45 for a retainer book, 22 for an
    // employee and 34 for lists. Selecting another row must therefore change the controls on
    // offer.
    addReport(QStringLiteral("A book report"), ReportGroupKind::Other, 45);
    addReport(QStringLiteral("B employee report"), ReportGroupKind::Other, 22);
    addReport(QStringLiteral("C list report"), ReportGroupKind::Other, 34);
    frmReportSelect& d = open(ReportGroupKind::Other);
    QTreeWidget* list = d.lstReports[3];
    // An invalid value means the row has no check box at all, unlike an unticked one. On this tab
    // only the selection decides what runs, and the first report is selected on opening.
    EXPECT_FALSE(list->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
    EXPECT_EQ(shown(d), (QStringList{QStringLiteral("A book report *"), QStringLiteral("B employee report"),
                                     QStringLiteral("C list report")}));
    // The retainer book: "Unspecified" stands for book 0.
    EXPECT_TRUE(d.cmbSelect->isVisible());
    EXPECT_EQ(d.lblSelect->text(), QStringLiteral("Select Retainer &Book for Reporting"));
    EXPECT_FALSE(d.lstIDs->isVisible());
    EXPECT_TRUE(d.cmdView->isEnabled());
    QStringList names;
    QList<int> ids;
    int user = -1;
    // The book counts as a single item although its id is 0, so an id of 0 must not be taken for
    // nothing chosen.
    EXPECT_EQ(d.GetIDs(names, ids, user), 1);
    EXPECT_EQ(names, QStringList{QStringLiteral("Unspecified")});
    EXPECT_EQ(ids, QList<int>{0});

    // A plain click moves the selection instead of adding to it. An employee report has no items
    // to pick, so the first option disappears and the employee option is already chosen.
    clickRow(list, 1);
    EXPECT_EQ(shown(d), (QStringList{QStringLiteral("A book report"), QStringLiteral("B employee report *"),
                                     QStringLiteral("C list report")}));
    EXPECT_FALSE(d.cmbSelect->isVisible());
    EXPECT_FALSE(d.optSpecific[0]->isVisible());
    EXPECT_TRUE(d.optSpecific[1]->isChecked());
    EXPECT_EQ(d.optSpecific[1]->text(), QStringLiteral("Se&lect Employee for Reporting"));
    EXPECT_TRUE(d.cmdView->isEnabled());

    clickRow(list, 2);
    EXPECT_EQ(d.optSpecific[0]->text(), QStringLiteral("Se&lect List(s) for Reporting"));
    d.AddItems({QStringLiteral("Prospects")}, {8});
    EXPECT_EQ(d.lstIDs->count(), 1);
    // Items chosen for one kind of report do not carry over to another kind.
    clickRow(list, 1);
    EXPECT_EQ(d.lstIDs->count(), 0);
}

TEST_P(frmReportSelectTest, LeavingATabStoresItsDefaultsAndEachSetKeepsItsTab)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QList<qint32> contacts = addReports(ReportGroupKind::Contact, 1, 2);
    addReports(ReportGroupKind::Account, 2, 2);
    addReports(ReportGroupKind::ToDo, 32, 1);
    frmReportSelect& d = open(ReportGroupKind::Contact);
    QTreeWidget* list = d.lstReports[0];
    // Ticks the second contact report but does not press the button that saves defaults; the
    // change of tab has to do it.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Space);
    QTabBar* tabs = d.tabType->tabBar();
    // Clicks on the tab itself, so the window goes through the same change as for a user.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    EXPECT_EQ(d.ReportGroup(), ReportGroupKind::Account);
    EXPECT_EQ(m_options->GetOption(1, QStringLiteral("Reports")).toString(), QString::number(contacts[1]));
    // At this point the saved group is the one just left, 1 for contacts, not the account group
    // now showing.
    EXPECT_EQ(m_options->GetOption(22, QStringLiteral("Reports")).toInt(), 1);

    QTest::mouseClick(d.cmdConfigure, Qt::LeftButton);
    // The same button switches both ways, and its caption names the set it leads to: "Standard"
    // while the advanced set is open.
    QTest::mouseClick(d.cmdAdvanced, Qt::LeftButton);
    EXPECT_TRUE(d.advancedSet());
    EXPECT_EQ(d.ReportGroup(), ReportGroupKind::ToDo);
    EXPECT_EQ(d.tabType->tabText(0), QStringLiteral("To-Do"));
    EXPECT_EQ(d.cmdAdvanced->text(), QStringLiteral("S&tandard"));
    QTest::mouseClick(d.cmdAdvanced, Qt::LeftButton);
    EXPECT_FALSE(d.advancedSet());
    // The standard set comes back on the account tab, where it was left, and not on its first tab
    // or the contact tab it opened with.
    EXPECT_EQ(d.tabType->currentIndex(), 4);
    EXPECT_EQ(d.ReportGroup(), ReportGroupKind::Account);
}

TEST_P(frmReportSelectTest, EachTitleShowsWholeBesideItsCheckBox)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Two reports that differ only at the end of their long titles.
    addReport(QStringLiteral("Holdings"), ReportGroupKind::Portfolio, 54);
    addReport(QStringLiteral("Performance by Asset Class - Gross of Fees"), ReportGroupKind::Portfolio, 72);
    addReport(QStringLiteral("Performance by Asset Class - Net of Fees"), ReportGroupKind::Portfolio, 71);
    frmReportSelect& d = open(ReportGroupKind::Portfolio);
    QTreeWidget* list = d.lstReports[std::size_t(d.tabType->currentIndex())];
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        // Rebuilds what the style is given when it draws the title, check box included, because
        // the box takes width away from the text.
        option.rect = list->visualRect(list->model()->index(row, 0));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = item->text(0);
        option.font = list->font();
        const QRect text = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
        // The style elides within the text's margins.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        // Eliding returns the text unchanged only when it fits, so equality means that the whole
        // title can be read. With the ends cut off, the "Gross" and "Net" reports would look
        // alike.
        EXPECT_EQ(list->fontMetrics().elidedText(item->text(0), Qt::ElideRight, text.width() - 2 * margin),
                  item->text(0))
            << item->text(0).toStdString();
    }
    // The descriptions keep most of the list, and it still needs no scrolling sideways.
    EXPECT_GT(list->columnWidth(1), list->columnWidth(0));
    // Lets pending layout work finish first; the scroll bar's visibility is settled only then.
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

// A new user picks a report by what its description says; one longer than
// its column ends in "..." on the list, and the pointer over it reads it whole.
TEST_P(frmReportSelectTest, ADescriptionCutByItsColumnReadsWholeUnderThePointer)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = addReport(QStringLiteral("Employee Budget Analysis"), ReportGroupKind::Other, 7);
    const QString description = QStringLiteral(
        "Each employee's budgets: the target, actual and difference of the total charges, the products/services "
        "and the hours of each budget in the period, with each employee's totals and the office's");
    // Written straight to the table before the window opens, so the list is filled with the long
    // text.
    db().Execute(QStringLiteral("UPDATE reports SET Description = ? WHERE id = ?"), {description, id});
    frmReportSelect& d = open(ReportGroupKind::Other);
    QTreeWidget* list = d.lstReports[std::size_t(d.tabType->currentIndex())];
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QCoreApplication::processEvents();
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    // Makes sure the description really is cut off; in a column wide enough for it the check below
    // would prove nothing.
    ASSERT_LT(cell.width(), list->fontMetrics().horizontalAdvance(description));
    EXPECT_EQ(test::toolTipAt(list, cell.center()), description);
}

TAVRELL_BOTH_ENGINES(frmReportSelectTest);

} // namespace

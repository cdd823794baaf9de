// The tabs of the projects view: made when first shown, loaded for the shown
// project, the buttons below them and the plan's check boxes.

#include "ProjectsTestSupport.h"

#include "activities/ui/TaskListModel.h"
#include "foundation/ui/FlexGrid.h"
#include "support/ReachesDown.h"

#include <QTableView>
#include <functional>

using namespace tavrell;
using namespace tavrell::projects;
using namespace tavrell::test;

namespace {

// Takes the base fixture as it is, without a document library, so the tab numbers and captions
// below are those of a view that has no library tab.
class ProjectsTabsTest : public ProjectsViewFixture {};
TAVRELL_BOTH_ENGINES(ProjectsTabsTest);

TEST_P(ProjectsTabsTest, TheTabsStandInOrderAndTheirContentsAreMadeWhenFirstShown)
{
    QStringList captions;
    for (int i = 0; i < view->tabProjects->count(); ++i)
        captions << view->tabProjects->tabText(i);
    // The library's tab comes with the document library.
    EXPECT_EQ(captions, (QStringList{" Project P&lan", "& Related &Documents", "&  Related &Contacts", "Us&er Fields",
                                     "&Notes"}));
    // The plan is the tab shown at the start, so its list exists before a project is opened. The
    // others stay null until their tab is chosen, and code that reaches for them has to allow for
    // that.
    EXPECT_NE(view->Tasks1, nullptr);
    EXPECT_EQ(view->RelDocs1, nullptr);
    EXPECT_EQ(view->RelPeople1, nullptr);
    EXPECT_EQ(view->UDF1, nullptr);
    const int id = project("P-1", client);
    open(id);
    clickTab(ProjectTab::RelatedContacts);
    EXPECT_NE(view->RelPeople1, nullptr);
    EXPECT_EQ(view->RelDocs1, nullptr);
    // Opening a project and changing tabs have to go on using the plan made with the view, not
    // make another.
    EXPECT_EQ(plansMade, 1);
}

TEST_P(ProjectsTabsTest, ANewProjectShowsAnEmptyPlanNeverEveryProjectsActivities)
{
    const int other = project("Other", client);
    activity(other, QStringLiteral("Other's call"));
    activity(0, QStringLiteral("No project's call"));
    view->tbNew();
    // The plan is asked for project -1 and not 0, because 0 is what an activity without a project
    // carries, like the second one made above. With 0 the new project would list it.
    EXPECT_EQ(view->Tasks1->Project(), -1);
    EXPECT_EQ(view->Tasks1->NumItems(), 0);
    open(other);
    EXPECT_EQ(view->Tasks1->Project(), other);
    EXPECT_EQ(view->Tasks1->NumItems(), 1);
}

TEST_P(ProjectsTabsTest, ShowPhasesReloadsThePlanAtOnceAndMultipleLineOnlyChangesTheDisplay)
{
    const int id = project("P-1", client);
    const int phase = activity(id, QStringLiteral("Phase one"), 1);
    // Placed under the phase by the id just returned, so the plan has both a phase and a step
    // belonging to it.
    activity(id, QStringLiteral("Step"), 0, phase);
    open(id);
    EXPECT_TRUE(view->chkShowPhases->isChecked());   // the default for a user who never closed the view
    EXPECT_FALSE(view->chkMultiLine->isChecked());
    EXPECT_EQ(view->Tasks1->settings().whereFrom, activities::WhereFrom::Project);

    // Another workstation adds an item: a reload shows it, a display change does not.
    second().Execute("INSERT INTO reminder (userid, client_id, theText, StartD, Type, Priority, IsTask, status, "
                     "duration, isphase, projpar, accid, listid) VALUES (5, 0, 'Added elsewhere', ?, 1, 1, ?, 0, 30, "
                     "0, 0, ?, 0)",
                     {QDateTime(QDate(2026, 6, 15), QTime(0, 0)), true, id});
    // The click lands 6 pixels from the left edge at half height, on the box itself. A check box
    // reacts on its box and caption, and the middle of a wide one can lie beyond both.
    QTest::mouseClick(view->chkMultiLine, Qt::LeftButton, {}, QPoint(6, view->chkMultiLine->height() / 2));
    EXPECT_TRUE(view->Tasks1->FullView());
    // The database already holds the second item. The count staying at 1 shows that the display
    // changed without the plan being read again.
    EXPECT_EQ(view->Tasks1->NumItems(), 1);
    QTest::mouseClick(view->chkShowPhases, Qt::LeftButton, {}, QPoint(6, view->chkShowPhases->height() / 2));
    // Switching the phases off changes where the plan is read from, so this setting cannot do
    // without a reload. The item added elsewhere appears with it and the count goes from 1 to 2.
    EXPECT_EQ(view->Tasks1->settings().whereFrom, activities::WhereFrom::Ordinary);
    EXPECT_EQ(view->Tasks1->NumItems(), 2);

    // Both are kept for the user's next view.
    view.reset();
    // Looked at after the view is gone. Options19 keeps Show Phases, now 0 for off, and Planner11
    // keeps Multiple Line, now 1 for on. The view made next has to start from these values and not
    // from the defaults seen at the top.
    EXPECT_EQ(optionValues.value("Options19"), 0);
    EXPECT_EQ(optionValues.value("Planner11"), 1);
    makeView();
    EXPECT_FALSE(view->chkShowPhases->isChecked());
    EXPECT_TRUE(view->chkMultiLine->isChecked());
}

TEST_P(ProjectsTabsTest, TheUserFieldsNeedAClient)
{
    const int id = project("P-1", client);
    open(id);
    view->txtContact->setId(0);
    messages.clear();
    clickTab(ProjectTab::UserFields);
    EXPECT_EQ(messages.texts(), QStringList{"You cannot view user fields with no contact selected."});
    // The refused change leaves the user on the tab that was shown before, which is the plan after
    // opening a project.
    EXPECT_EQ(view->currentTab(), ProjectTab::Plan);
    view->txtContact->setId(client);
    messages.clear();
    clickTab(ProjectTab::UserFields);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(view->currentTab(), ProjectTab::UserFields);
    ASSERT_NE(view->UDF1, nullptr);
    EXPECT_EQ(view->tabButtons.cmdEdit->text(), "Properties");
    EXPECT_EQ(view->tabButtons.cmdDelete->text(), "Remove");
}

TEST_P(ProjectsTabsTest, TheRelatedGridsListTheProjectsRowsInOneQueryEach)
{
    const int id = project("P-1", client);
    const int other = project("P-2", client);
    const int person = contact("Rita Related");
    db().Execute("INSERT INTO reldocs (accid, attach, thetext) VALUES (?, 'a.pdf', 'Deed')", {id});
    // A row of another project, so the count of 1 below also shows that the grid is limited to the
    // opened one.
    db().Execute("INSERT INTO reldocs (accid, attach, thetext) VALUES (?, 'b.pdf', 'Other')", {other});
    db().Execute("INSERT INTO relpple (accid, clientid, relation, thetext) VALUES (?, ?, 7, 'Handles the will')",
                 {id, person});
    open(id);
    clickTab(ProjectTab::RelatedDocuments);
    ASSERT_NE(view->RelDocs1, nullptr);
    EXPECT_EQ(view->RelDocs1->nNumFound(), 1);
    clickTab(ProjectTab::RelatedContacts);
    ASSERT_NE(view->RelPeople1, nullptr);
    EXPECT_EQ(view->RelPeople1->nNumFound(), 1);
    const QAbstractItemModel* m = view->RelPeople1->view()->model();
    // The row stores a relation number and a client id. The grid has to show what they stand for:
    // 7 appears as "Attorney" and the id as the person's name.
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "Attorney");
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "Rita Related");
}

TEST_P(ProjectsTabsTest, TheButtonsBelowTheTabsFollowTheTabAndItsSelection)
{
    const int id = project("P-1", client);
    const int person = contact("Rita Related");
    db().Execute("INSERT INTO relpple (accid, clientid, relation) VALUES (?, ?, 7)", {id, person});
    open(id);
    // An empty attach caption means that the button is hidden on that tab. rowButtons covers New
    // and Edit, which go away on the notes because there are no rows to act on.
    const struct {
        ProjectTab tab;
        bool rowButtons;
        const char* attach;
        bool attach2;
    } cases[] = {{ProjectTab::Plan, true, "Progress", false},
                 {ProjectTab::RelatedDocuments, true, "Open Attachment", false},
                 {ProjectTab::RelatedContacts, true, "Go to Person", true},
                 {ProjectTab::UserFields, true, "", false},
                 {ProjectTab::Notes, false, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(projectTabCaption(c.tab).toStdString());
        clickTab(c.tab);
        // isVisibleTo() asks whether the button would show if the view did, so the answer does not
        // depend on the view being on the screen.
        EXPECT_EQ(view->tabButtons.cmdNew->isVisibleTo(view.get()), c.rowButtons);
        EXPECT_EQ(view->tabButtons.cmdEdit->isVisibleTo(view.get()), c.rowButtons);
        EXPECT_EQ(view->tabButtons.cmdAttach->isVisibleTo(view.get()), *c.attach != 0);
        if (*c.attach) {
            EXPECT_EQ(view->tabButtons.cmdAttach->text().toStdString(), c.attach);
        }
        EXPECT_EQ(view->tabButtons.cmdAttach2->isVisibleTo(view.get()), c.attach2);
    }
    // On the contacts a selected row enables Go to Person and the card.
    clickTab(ProjectTab::RelatedContacts);
    QTableView* grid = view->RelPeople1->view();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 2)).center());
    EXPECT_TRUE(view->tabButtons.cmdEdit->isEnabled());
    EXPECT_TRUE(view->tabButtons.cmdAttach->isEnabled());
    EXPECT_TRUE(view->tabButtons.cmdAttach2->isEnabled());
    // No expectation follows these two clicks: they run both handlers for the selected person, the
    // card first and Go to Person after it.
    QTest::mouseClick(view->tabButtons.cmdAttach2, Qt::LeftButton);
    QTest::mouseClick(view->tabButtons.cmdAttach, Qt::LeftButton);
}

TEST_P(ProjectsTabsTest, TheGridsReachDownToTheButtonsBelowTheTabs)
{
    const int id = project("P-1", client);
    open(id);
    // The grids are named by functions and not by pointers, because they are still null when this
    // table is built. Each function is called after its tab has been shown.
    const struct {
        ProjectTab tab;
        std::function<QWidget*()> table;
    } cases[] = {{ProjectTab::RelatedDocuments, [this] { return view->RelDocs1->view(); }},
                 {ProjectTab::RelatedContacts, [this] { return view->RelPeople1->view(); }},
                 {ProjectTab::UserFields, [this] { return view->UDF1->gridUDF(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(projectTabCaption(c.tab).toStdString());
        clickTab(c.tab);
        // The new tab gets its final size through events, so the geometry is compared after they
        // have run.
        QApplication::processEvents();
        EXPECT_TRUE(reachesDownTo(*c.table(), *view->tabButtons.cmdNew, *view));
    }
}

TEST_P(ProjectsTabsTest, AttachmentMailIsOfferedOnlyForARowWithAFileAndNotThroughMailtoLinks)
{
    const int id = project("P-1", client);
    db().Execute("INSERT INTO reldocs (accid, attach, thetext) VALUES (?, '/tmp/deed.pdf', 'Deed')", {id});
    db().Execute("INSERT INTO reldocs (accid, attach, thetext) VALUES (?, '', 'No file')", {id});
    const struct {
        const char* name;
        bool mail;
        const char* row;
        bool offered;
    } cases[] = {{"a file", true, "Deed", true},
                 {"no file", true, "No file", false},
                 {"mailto links", false, "Deed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mailAttachments = c.mail;
        open(id);
        clickTab(ProjectTab::RelatedDocuments);
        QTableView* grid = view->RelDocs1->view();
        // The row is found by its text in column 2, so the cases do not depend on the grid's
        // order. If it stays -1 the check below ends the test before a click on a row that does
        // not exist.
        int row = -1;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->data(grid->model()->index(r, 2)).toString() == QLatin1String(c.row))
                row = r;
        ASSERT_GE(row, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 2)).center());
        QAction* mail = nullptr;
        for (QAction* a : view->RelDocs1->popupMenu()->actions())
            if (a->text() == QLatin1String("Ema&il Attachment"))
                mail = a;
        // The command has to stand in the menu in all three cases; what changes is whether it is
        // enabled.
        ASSERT_NE(mail, nullptr);
        EXPECT_EQ(mail->isEnabled(), c.offered);
        mailed.clear();
        // Triggered only where it is offered, as trigger() on a disabled action does nothing and
        // would prove nothing. The stored path is handed to the mail program as it stands.
        if (c.offered) {
            mail->trigger();
            EXPECT_EQ(mailed, QStringList{"Deed|/tmp/deed.pdf"});
        }
        // Back to the plan, so that the next pass enters the documents tab afresh with its own
        // mail setting.
        view->showTab(ProjectTab::Plan);
    }
}

TEST_P(ProjectsTabsTest, ClickingNewTwiceQuicklyOpensOneDialogOnly)
{
    const int id = project("P-1", client);
    open(id);
    clickTab(ProjectTab::RelatedDocuments);
    int dialogs = 0;
    // The first click's dialog is open while the second click arrives.
    controls::registerGridEditor(QStringLiteral("reldocs"), [&] {
        // Stands in for the edit dialog and clicks New again from within ShowForm(), while the
        // first click is still being handled. If that click were let through, it would open
        // another editor that clicks in turn, and the count would run past 1.
        struct Editor : controls::GridRowEditor {
            // Refers to the test's own counter, because the editor is handed over to the grid and
            // may be gone when the count is read.
            int& count;
            QPushButton* button;
            Editor(int& c, QPushButton* b) : count(c), button(b) {}
            bool ShowForm(const controls::GridEditRequest&) override
            {
                ++count;
                QTest::mouseClick(button, Qt::LeftButton);
                return false;
            }
        };
        return std::make_unique<Editor>(dialogs, view->tabButtons.cmdNew);
    });
    QTest::mouseClick(view->tabButtons.cmdNew, Qt::LeftButton);
    // Withdraws the editor before the test ends, as the registered function refers to locals of
    // this body.
    controls::registerGridEditor(QStringLiteral("reldocs"), {});
    EXPECT_EQ(dialogs, 1);
}

TEST_P(ProjectsTabsTest, AChangeStampedElsewhereReloadsTheContactsAtTheNextActivation)
{
    const int id = project("P-1", client);
    open(id);
    clickTab(ProjectTab::RelatedContacts);
    EXPECT_EQ(view->RelPeople1->nNumFound(), 0);
    const int person = contact("Rita Related");
    // Written over the second connection, past the view, so the grid knows nothing of it until the
    // stamp moves and the view is activated.
    second().Execute("INSERT INTO relpple (accid, clientid, relation) VALUES (?, ?, 7)", {id, person});
    // As another view of the program stamps the projects after its change.
    stamps->SetDataChanged(ChangeKind::Projects);
    view->tbActivate();
    EXPECT_EQ(view->RelPeople1->nNumFound(), 1);
}

TEST_P(ProjectsTabsTest, ANewProjectDisablesTheTabsAndTheButtonsUntilItIsSaved)
{
    view->tbNew();
    // Starts at 1 because the plan, tab 0, is not under this rule.
    for (int i = 1; i < view->tabProjects->count(); ++i)
        EXPECT_FALSE(view->tabProjects->isTabEnabled(i)) << i;
    const recordview::TabButtonRow& buttons = view->tabButtons;
    for (QPushButton* b : {buttons.cmdNew, buttons.cmdEdit, buttons.cmdDelete, buttons.cmdAttach})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    type(view->txtNumber, "N-1");
    // The number and the client together are enough to have the project saved without a command
    // for it. ProjectID then leaves 0, and that is what opens the tabs and buttons.
    pickClient(client);
    ASSERT_NE(view->ProjectID, 0);
    for (int i = 1; i < view->tabProjects->count(); ++i)
        EXPECT_TRUE(view->tabProjects->isTabEnabled(i)) << i;
    EXPECT_TRUE(view->tabButtons.cmdNew->isEnabled());
}

} // namespace

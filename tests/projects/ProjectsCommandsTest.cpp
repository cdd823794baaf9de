// The projects view's commands: its menus and toolbar after switching
// windows, Back and Forward, list mode over the project lists, the Reports
// menu, Flag, and the steps a script runs in the view.

#include "ProjectsTestSupport.h"

#include "recordview/ui/frmLoadedList.h"
#include "recordview/ui/frmWalk.h"
#include "records/RecordListMembers.h"
#include "reports/model/ReportKinds.h"
#include "support/RecordCommandFakes.h"

using namespace tavrell;
using namespace tavrell::projects;
using namespace tavrell::test;
using recordview::RecordCommands;

namespace {

// Runs the real view but replaces the services that lead out of it with recorders. A test triggers
// a command by menu, key, toolbar or script and then looks at what arrived in flagged,
// commitments, related or fakes.
class ProjectsCommandsTest : public ProjectsViewFixture {
protected:
    void prepare() override
    {
        // Only the function is stored here. The database and stamps inside it are used when the
        // fixture calls it to set up the services, so this has to be in place before then.
        adjustServices = [this](ProjectsServices& services) {
            // List members are read by the real loader under the user's visibility, not faked.
            // Projects of the hidden client therefore drop out of a list here just as in the view.
            services.commands = fakes.hooks(db(), *stamps, [this](int listId) {
                return records::LoadFileListMembers(db(), listId, 1, access.visibility());
            });
            // The id received is that of the project's client, not of the project, as the check
            // after the Flagged click shows.
            services.setPrintFlag = [this](int id, const QString& name, QWidget*) { flagged.append({id, name}); };
            services.scheduleCommitment = [this](const activities::NewActivity& a, QWidget*) {
                commitments << a;
                return true;
            };
            // Each call is kept as project id, text and kind joined by bars. For project 7, a
            // related item Deed of kind 1 becomes 7|Deed|1.
            services.addRelatedItem = [this](int projectId, const QString& text, shell::HistoryRowKind kind, QWidget*) {
                related << QStringLiteral("%1|%2|%3").arg(projectId).arg(text).arg(int(kind));
                return true;
            };
        };
    }
    RecordCommands& commands() { return *view->commands(); }
    // Makes a list of type 1, the same type that the loader above and the LoadList calls below ask
    // for.
    int list(const QString& name, const QList<int>& members) { return insertList(db(), name, 1, members); }

    RecordCommandFakes fakes;
    QList<std::pair<int, QString>> flagged;
    QList<activities::NewActivity> commitments;
    QStringList related;
};
TAVRELL_BOTH_ENGINES(ProjectsCommandsTest);

TEST_P(ProjectsCommandsTest, TheMenuAndToolbarCarryTheProjectCommands)
{
    CommandHost host(*view);
    // Each entry gives the slot in the menu, the text with its access key, and the name of the
    // toolbar button. Merge has no button, hence its empty name.
    expectMenuItems(host, {{0, "&Find...", "Find"}, {1, "&New", "New"}, {2, "&Save", "Save"},
                           {3, "&Delete", "Delete"}, {5, "&Back", "Prev"}, {6, "&Forward", "Next"},
                           {8, "Merge", ""}, {11, "&List Membership...", "Lists"},
                           {12, "L&oad List...", "LoadList"}, {14, "P&roperties...", "Properties"}});
    EXPECT_EQ(host.menus.mnActions1->title(), "&Project");
    EXPECT_FALSE(host.item(9)->isVisible());
    EXPECT_FALSE(host.item(10)->isVisible());
    EXPECT_EQ(host.menus.mnSubMenu[3]->text(), "Flag...");
    EXPECT_EQ(host.button("Find")->toolTip(), "Find Project");
    EXPECT_EQ(host.button("New")->toolTip(), "Create New Project");
    EXPECT_EQ(host.button("Save")->toolTip(), "Save Project");
    EXPECT_EQ(host.button("Flagged")->toolTip(), "Flag this Project for Merging");
    // Merges wait for a document program: none is offered.
    EXPECT_EQ(host.button("DocMerge"), nullptr);
    EXPECT_FALSE(host.menus.mnSubMenu[0]->isVisible());

    // Ctrl+N finds, Ctrl+E starts a new project, Ctrl+R shows the properties.
    const int id = project("P-1", client);
    // Key presses reach the shortcuts only in an active window, so the test stops here if the host
    // cannot become active.
    ASSERT_TRUE(showActive(&host.host));
    // The Find dialog opens inside the key press and takes its result from these two values, which
    // must therefore be set before it.
    pickId = id;
    pickResult = 1;
    QTest::keyClick(&host.host, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(view->ProjectID, id);
    QTest::keyClick(&host.host, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(propertiesOf, QList<int>{id});
    QTest::keyClick(&host.host, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(view->ProjectID, 0);
}

TEST_P(ProjectsCommandsTest, ABlankProjectOffersNoRecordCommandsAfterSwitchingWindows)
{
    const int id = project("P-1", client);
    CommandHost host(*view);
    open(id);
    // Shows that the button does work for a stored project, so its disabled state further down
    // comes from the blank one.
    EXPECT_TRUE(host.button("Flagged")->isEnabled());
    view->tbNew();
    pickClient(client);   // a client typed, the project not saved yet
    view->tbDeActivate();
    // Back in the window: the toolbar is made again and follows the menus.
    host.toolbar.clear();
    view->GoTB(&host.toolbar);
    view->tbActivate();
    const struct {
        const char* name;
        bool enabled;
    } expected[] = {{"Flagged", false}, {"Lists", false}, {"Find", true}, {"New", true}, {"LoadList", true}};
    for (const auto& e : expected)
        EXPECT_EQ(host.button(e.name)->isEnabled(), e.enabled) << e.name;
    // Delete, Merge, List Membership and Properties all need a stored project; Find, New and Load
    // List do not.
    for (int slot : {3, 8, 11, 14})
        EXPECT_FALSE(host.item(slot)->isEnabled()) << "slot " << slot;
    EXPECT_FALSE(host.reportMenus.mnReports->isEnabled());
    // Run anyway, the command acts on no record.
    view->tbClick("Flagged");
    EXPECT_TRUE(flagged.isEmpty());
    messages.answer(vbNo);   // the blank project is not saved when the view moves on
    open(id);
    view->tbClick("Flagged");
    // Exactly one entry also proves that the click on the blank project recorded nothing.
    ASSERT_EQ(flagged.size(), 1);
    EXPECT_EQ(flagged[0].first, client);
}

TEST_P(ProjectsCommandsTest, BackAndForwardWalkTheFoundProjectsAndADeleteEmptiesThem)
{
    const int a = project("A", client), b = project("B", client);
    CommandHost host(*view);
    open(a);
    open(b);
    open(a);
    // Opening A a second time adds a new entry instead of going back to the first, so the history
    // reads A, B, A.
    EXPECT_EQ(commands().history().count(), 3);
    EXPECT_FALSE(host.button("Next")->isEnabled());
    host.click("Prev");
    EXPECT_EQ(view->ProjectID, b);
    EXPECT_TRUE(host.button("Next")->isEnabled());
    // One step back stands on B in the middle of A, B, A, which leaves one A on either side.
    EXPECT_EQ(menuTexts(commands().backMenu()), QStringList{"A"});
    EXPECT_EQ(menuTexts(commands().forwardMenu()), QStringList{"A"});
    // Both replies must be ready before the click, because the question and the Find dialog come
    // up one after the other within that single call.
    messages.answer(vbYes);   // "Delete?"
    pickResult = -1;          // the Find dialog that follows is cancelled
    view->tbClick("Delete");
    EXPECT_EQ(count("files", "id = ?", {b}), 0);
    // A delete clears the whole history and not just the entries of B, so both buttons go off
    // although A still exists.
    EXPECT_EQ(commands().history().count(), 0);
    EXPECT_FALSE(host.button("Prev")->isEnabled());
    EXPECT_FALSE(host.button("Next")->isEnabled());
}

TEST_P(ProjectsCommandsTest, AListOfHiddenClientsProjectsHasNoMembers)
{
    // Both members are projects of a client the user may not see. The list has rows in the
    // database, but the loader returns none of them.
    const int id = list("Hidden", {project("X-1", hidden), project("X-2", hidden)});
    const int shown = project("S-1", client);
    open(shown);
    CommandHost host(*view);
    view->LoadList(id, 1, 0, "Hidden", 0);
    EXPECT_EQ(messages.texts(), QStringList{"List has no members."});
    EXPECT_FALSE(commands().isListMode());
    // A list that turns out empty must leave the view as it was: same project, same caption and no
    // list mode.
    EXPECT_EQ(view->ProjectID, shown);
    EXPECT_EQ(view->caption(), "Project - S-1");
}

TEST_P(ProjectsCommandsTest, AListStepsThroughItsProjectsByNameUntilClosed)
{
    // L-2 is created first and also put first into the list, so neither the id nor the order of
    // insertion can explain why L-1 is shown first. L-0 would come before both by name, but it
    // belongs to the hidden client.
    const int second = project("L-2", client), first = project("L-1", client);
    const int id = list("Reviews", {second, first, project("L-0", hidden)});
    CommandHost host(*view);
    loadListThroughToolbar(host, fakes, id, "Reviews");
    ASSERT_TRUE(commands().isListMode());
    EXPECT_EQ(view->ProjectID, first) << "the first member by name; the hidden client's project is left out";
    EXPECT_EQ(view->caption(), "List - Reviews: Project - L-1");
    ASSERT_NE(commands().navigator(), nullptr);
    EXPECT_EQ(commands().navigator()->model()->rowCount(), 2);
    EXPECT_TRUE(host.button("Next")->isEnabled());
    EXPECT_FALSE(host.button("Prev")->isEnabled());
    view->tbClick("Next");
    EXPECT_EQ(view->ProjectID, second);
    // Closing the navigator ends list mode but keeps the project it had reached. The stepping
    // leaves no trace in the history.
    QTest::mouseClick(commands().navigator()->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(commands().isListMode());
    EXPECT_EQ(view->caption(), "Project - L-2");
    EXPECT_EQ(commands().history().count(), 0);
    // Find, New, List Membership and Load List have to be usable again once the list is closed.
    for (int slot : {0, 1, 11, 12})
        EXPECT_TRUE(host.item(slot)->isEnabled()) << "slot " << slot;
    view->tbClick("Lists");
    ASSERT_EQ(fakes.membershipShown.size(), 1);
    EXPECT_EQ(fakes.membershipShown[0], std::make_pair(second, QStringLiteral("L-2")));
}

TEST_P(ProjectsCommandsTest, MoreReportsOffersTheShownProjectAsTheOneItem)
{
    const int id = project("R-1", client);
    fakes.reportWindow = true;
    CommandHost host(*view);
    open(id);
    EXPECT_EQ(fakes.reportMenuFills, 1);
    // An empty text asks for the reports in general, while 12 names one report and must arrive as
    // the number 12. Both calls hand over the shown project as the only item.
    view->tbReport(QString());
    view->tbReport(QStringLiteral("12"));
    ASSERT_EQ(fakes.reportCalls.size(), 2);
    for (const auto& call : fakes.reportCalls) {
        EXPECT_EQ(call.group, int(reports::ReportGroupKind::Project));
        EXPECT_EQ(call.names, QStringList{"R-1"});
        EXPECT_EQ(call.ids, QList<int>{id});
    }
    EXPECT_EQ(fakes.reportCalls[1].reportId, 12);
}

TEST_P(ProjectsCommandsTest, ChangeFolderStepsShowTheTabOfTheirStoredNumber)
{
    open(project("F-1", client));
    const struct {
        const char* name;
        int folder;
        QWidget* page;
    } cases[] = {
        {"related contacts", 2, view->tabPage(ProjectTab::RelatedContacts)},
        {"notes", 5, view->txtNotes->parentWidget()},
        {"a folder the view lacks (no library here)", 3, view->tabPage(ProjectTab::Plan)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from Plan each time means that a step doing nothing would fail the first two
        // cases. In the third, staying on Plan is the expected result.
        view->showTab(ProjectTab::Plan);
        // Step 106 changes the folder, and 110 is one that waits for the user. The waiting step
        // keeps the run open, so the tab can be checked before the script ends.
        auto script = RecordCommandFakes::script({106, 110});
        script.steps[0].intfld[0] = 0;
        script.steps[0].intfld[1] = qint16(c.folder);
        fakes.scripts = {script};
        view->RunAuto(0, true);
        ASSERT_NE(commands().stepWindow(), nullptr) << "the step waits for Next";
        EXPECT_EQ(view->tabProjects->currentWidget(), c.page);
        // Ends the waiting run so that the next case can start its own script.
        view->StopAuto();
    }
    // The position in this list is the stored number, which puts Library at 3 and Notes at 5.
    EXPECT_EQ(projectStepFolders(true),
              (QStringList{"Project Plan", "Related Documents", "Related Contacts", "Library", "User Fields", "Notes"}));
}

TEST_P(ProjectsCommandsTest, TheViewsStepsWorkOnTheShownProject)
{
    const int id = project("S-1", client);
    open(id);
    // The steps run in this order without a pause until 110, which waits. By the time RunAuto
    // returns, the results of those before it can be checked.
    auto script = RecordCommandFakes::script({102, 107, 108, 104, 110});
    script.baseDate = QDate(2026, 6, 12);   // a Friday
    // The second value, 4, is the one that comes back as the type of the commitment.
    script.steps[0].intfld = {qint16(1), qint16(4), qint16(1), qint16(1), qint16(0)};
    script.steps[0].strfld[0] = "Call the attorney";
    script.steps[1].strfld[0] = "Deed";
    script.steps[2].strfld[0] = "Trustee";
    fakes.scripts = {script};
    view->RunAuto(0, true);
    ASSERT_EQ(commitments.size(), 1);
    // Friday and one day is a Saturday, moved on to the Monday.
    EXPECT_EQ(commitments[0].day.toDateTime().date(), QDate(2026, 6, 15));
    EXPECT_EQ(commitments[0].projectId, id);
    EXPECT_EQ(commitments[0].type, 4);
    EXPECT_EQ(commitments[0].text, "Call the attorney");
    // The entries stand in the order of the steps, both for the shown project: the document with
    // kind 1, the contact with kind 2.
    EXPECT_EQ(related, (QStringList{QStringLiteral("%1|Deed|1").arg(id), QStringLiteral("%1|Trustee|2").arg(id)}));
    EXPECT_EQ(view->currentTab(), ProjectTab::RelatedContacts);
    ASSERT_NE(commands().stepWindow(), nullptr) << "the Message step waits";
    view->StopAuto();
}

// The first two codes are steps this view does not know, which is reported. Step 108 is known, as
// the test above shows, but without a project to attach to it ends the run silently.
TEST_P(ProjectsCommandsTest, StepsOfOtherViewsAndStepsWithoutAProjectEndTheRun)
{
    const struct {
        const char* name;
        int code;
        bool withProject;
        const char* message;
    } cases[] = {
        {"post trade", 109, true, "Unknown automation command."},
        {"add history", 103, true, "Unknown automation command."},
        {"a related person of no project", 108, false, ""},
    };
    const int id = project("U-1", client);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        if (c.withProject)
            open(id);
        else
            view->tbNew();
        // The waiting step 110 follows in every script. Had the run gone on past the failing step,
        // its window would be open, so a null stepWindow proves that the run ended.
        fakes.scripts = {RecordCommandFakes::script({c.code, 110})};
        view->RunAuto(0, true);
        EXPECT_EQ(commands().stepWindow(), nullptr);
        EXPECT_EQ(messages.texts().join(""), QString::fromLatin1(c.message));
    }
    // Checked after all cases: not even the known step 108 may add anything while no project is
    // shown.
    EXPECT_TRUE(related.isEmpty());
}

TEST_P(ProjectsCommandsTest, AScriptInListModeAsksFirstAndNoKeepsTheList)
{
    const int id = list("Reviews", {project("L-1", client), project("L-2", client)});
    view->LoadList(id, 1, 0, "Reviews", 0);
    ASSERT_TRUE(commands().isListMode());
    fakes.scripts = {RecordCommandFakes::script({110})};
    // Queued before RunAuto, because the question about leaving the list comes up before the first
    // step.
    messages.answer(vbNo);
    view->RunAuto(0, true);
    EXPECT_EQ(messages.texts(), QStringList{"Cancel list mode and continue?"});
    EXPECT_TRUE(commands().isListMode());
    // The only step of the script would have opened a window and waited, so none being there means
    // the script did not start.
    EXPECT_EQ(commands().stepWindow(), nullptr);
}

} // namespace

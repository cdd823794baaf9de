// The projects area wired into the program as the program does it.

#include "ProjectsTestSupport.h"

#include "controls/GridServices.h"
#include "projects/LibraryStore.h"
#include "projects/ui/ProjectsInstall.h"
#include "projects/ui/frmRefLib.h"
#include "shell/ShellServices.h"
#include "shell/ToolsCommands.h"
#include "shell/HelpTopics.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ShellSession.h"
#include "shell/ui/frmChild.h"
#include "shell/ui/frmMain.h"
#include "foundation/ChangeStamps.h"

#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QTreeWidget>

using namespace tavrell;
using namespace tavrell::test;

namespace {

/// A logon of user 5 with every right.
class AllRightsSession : public shell::ShellSession {
public:
    // Library entries, permission rows and check-outs elsewhere in these tests belong to user 5 as
    // well, so this logon has to keep that number.
    int userId() const override { return 5; }
    QDateTime logonTime() const override { return m_logon; }
    bool hasRight(Right) const override { return true; }
    void showNoAccess(Right) const override {}
    bool isReplicaDatabase() const override { return false; }

private:
    // Read once when the object is made, so logonTime() gives the same value through a whole test
    // instead of following the clock.
    QDateTime m_logon = QDateTime::currentDateTime();
};

/// The project view's place in the workspace: it counts the times the host
/// has it look at the change stamps (activation, a refresh).
class LookingView : public QWidget, public shell::ChildView {
public:
    using QWidget::QWidget;
    // Raised in tbActivate() alone. A test compares the value before and after a step, so it need
    // not know how many activations opening the area took.
    int looks = 0;
    QWidget* widget() override { return this; }
    void tbLoad(int, const QVariant&, const QVariant&) override {}
    void GoMenu(shell::ActionMenus&) override {}
    void GoReportsMenu(shell::ReportMenus&) override {}
    void GoTB(QToolBar*) override {}
    void tbActivate() override { ++looks; }
    void tbDeActivate() override {}
    void tbClick(const QString&) override {}
    void tbButtonMenuClick(int, const QString&, const QString&) override {}
    void Find(int, bool, std::optional<bool>, bool, int) override {}
    // With 0 the main window can close its workspace, as the second close() in the exit test does.
    // A refusal seen there therefore comes from the library pane and not from this view.
    int StopUnload() override { return 0; }
};

// Builds the main window and the program context over the test database and runs installProjects()
// on them. The tests then reach the projects area through the registries and service hooks which
// that call fills, instead of constructing its parts themselves.
class ProjectsInstallTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // A fatal failure or a skip inside the base SetUp() returns from that function alone, so
        // it has to be asked for here. GoogleTest still runs TearDown() afterwards; resetting the
        // pointers that were not filled does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The rights granted here do not cover the library: a test that opens the library window
        // appends Right::Library to access.rights itself, and the first run in the Tools test
        // relies on its absence.
        access.grantAll();
        shell::setRecordAccess(&access);
        options = std::make_unique<OptionsStore>(db());
        // Built in order of need: the window takes the options, the context takes the window, and
        // installProjects() takes the context. TearDown() undoes them in the reverse order.
        main = std::make_unique<shell::frmMain>(db(), *options);
        program = std::make_unique<shell::ProgramContext>(db(), *main);
        projects::installProjects(*program);
    }
    void TearDown() override
    {
        // The registries and service hooks belong to process-wide objects and outlive the fixture.
        // They are emptied before the window and context go, so that no later test calls into
        // destroyed ones. Removing the Projects view also drops the factories that two of the
        // tests put in its place, one of which refers to a local of its test.
        shell::ViewRegistry::instance().remove(ViewKind::Projects);
        shell::ToolsCommands::instance().remove(QStringLiteral("RefLib"));
        shell::shellServices().openDocuments = nullptr;
        controls::gridServices().getDocCopy = nullptr;
        program.reset();
        main.reset();
        options.reset();
        // The access object is a member of this fixture and was registered by its address, so the
        // pointer is taken back before the member dies.
        shell::setRecordAccess(nullptr);
        ProjectTest::TearDown();
    }

    ProjectAccess access;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<shell::frmMain> main;
    std::unique_ptr<shell::ProgramContext> program;
};
TAVRELL_BOTH_ENGINES(ProjectsInstallTest);

TEST_P(ProjectsInstallTest, TheProjectsViewAndItsHelpPageAreOffered)
{
    EXPECT_TRUE(shell::ViewRegistry::instance().has(ViewKind::Projects));
    // The page is looked up through the help context of the view kind, so this fails when the kind
    // and the registered help topic no longer agree on it.
    const QUrl page = shell::HelpTopics::instance().pageFor(shell::viewKindInfo(ViewKind::Projects).helpContext);
    EXPECT_EQ(page.toString().toStdString(), "qrc:/help/projects.html");
    // The qrc address above and this path name the same compiled-in resource. Opening it shows
    // that the page is really linked into the program and not just registered.
    QFile file(QStringLiteral(":/help/projects.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Related Contacts"));
}

TEST_P(ProjectsInstallTest, ToolsAndTheDocumentsAreaOpenTheOneLibraryWindowForARightfulUser)
{
    ASSERT_TRUE(shell::ToolsCommands::instance().has(QStringLiteral("RefLib")));
    ASSERT_TRUE(bool(shell::shellServices().openDocuments));
    ScriptedMessages messages;
    // run() answers true although the right is lacking. The refusal shows in the missing window
    // and in the one message.
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get()));
    EXPECT_TRUE(main->findChildren<projects::frmRefLib*>().isEmpty()) << "right 84 is needed";
    EXPECT_EQ(messages.texts().size(), 1);

    // Added to the same access object after the refusal: the next run has to ask for the right
    // again and not remember the earlier answer.
    access.rights << rightIndex(Right::Library);
    shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get());
    // The second run has to come back to the window of the first, which is why a single frmRefLib
    // is expected below.
    shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get());
    const auto windows = main->findChildren<projects::frmRefLib*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.first()->isVisible());
    EXPECT_EQ(windows.first()->windowTitle(), "Document/Reference Library");
    windows.first()->close();
}

// The library tab's Get Copy, as the program installs it, on a document
// whose entry was deleted at another workstation after the tab was filled:
// it did nothing at all, without a word.
TEST_P(ProjectsInstallTest, GetCopyOfADocumentWhoseEntryIsGoneSaysSo)
{
    ASSERT_TRUE(bool(controls::gridServices().getDocCopy));
    // The document is stored but no reflib row points to it, which is the state a deletion of the
    // entry leaves behind. Since the content is still there, the message has to come from the
    // missing entry.
    const int docId = int(db().insertReturningKey("INSERT INTO RefDocuments (Document) VALUES (?)", {QByteArray("x")}));
    ScriptedMessages messages;
    controls::gridServices().getDocCopy(docId, QStringLiteral("Will.txt"));
    EXPECT_EQ(messages.texts(), QStringList{"This library entry no longer exists."});
}

TEST_P(ProjectsInstallTest, AnEntryChangedInTheLibraryWindowHasTheActiveViewLookAgainAtOnce)
{
    // The library window is modeless: the project view beside it stays the
    // active window of the workspace and is never activated again.
    access.rights << rightIndex(Right::Library);
    // The factory below fills this local by reference, which gives the test the very view the
    // workspace makes. The factory must not run once the test body has ended.
    LookingView* view = nullptr;
    shell::ViewRegistry::instance().add(ViewKind::Projects, [&view](QWidget* parent) -> shell::ChildView* {
        return view = new LookingView(parent);
    });
    AllRightsSession session;
    main->MainStartSession(session);
    main->show();
    main->openArea(ViewKind::Projects);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(qobject_cast<shell::frmChild*>(main->mdiArea()->currentSubWindow())->u, view);

    const int filed = project("P-1", contact("Carla Client"));
    projects::LibraryStore store(db(), access, projects::DocPermission::Default, QStringLiteral("DESK-A"));
    const int entry = store.addEntry(false, 0);
    // Titled and filed by SQL before the library window opens, so the tree already holds "Plan"
    // when it is first filled.
    db().Execute("UPDATE reflib SET title = 'Plan', FileID = ? WHERE id = ?", {filed, entry});
    ScriptedMessages messages;
    shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get());
    const auto windows = main->findChildren<projects::frmRefLib*>();
    ASSERT_EQ(windows.size(), 1);
    projects::frmRefLib& library = *windows.first();
    // The search goes through the levels of the tree, as the entry may sit below a top-level item.
    // Exactly one hit is needed for the selection to be certain.
    const auto plan = library.tree()->findItems(QStringLiteral("Plan"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(plan.size(), 1);
    library.tree()->setCurrentItem(plan.first());

    // Both readings are taken after the window is open and the entry selected, so that whatever
    // those steps caused is not counted as the effect of the edit.
    const int looksBefore = view->looks;
    const QVariant stampBefore = GetDataChanged(ChangeKind::Projects);
    QLineEdit* name = library.findChild<QLineEdit*>(QStringLiteral("txtName"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" v2"));
    // Choosing another item leaves the pane, and that is what writes the edit: the cursor was put
    // at the end of "Plan", so typing " v2" gives "Plan v2". One write has to move the stamp and
    // bring exactly one more look.
    library.tree()->setCurrentItem(library.tree()->topLevelItem(0));
    EXPECT_EQ(db().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), QStringLiteral("Plan v2"));
    EXPECT_NE(GetDataChanged(ChangeKind::Projects), stampBefore);
    EXPECT_EQ(view->looks, looksBefore + 1) << "the view reads its library tab again now";
    library.close();
    main->mdiArea()->closeAllSubWindows();
}

TEST_P(ProjectsInstallTest, TheProgramsExitWritesTheLibraryPaneOrStopsWhereItRefuses)
{
    // The pane writes back on leaving it; the program's exit leaves it too,
    // through the window's own checks.
    access.rights << rightIndex(Right::Library);
    shell::ViewRegistry::instance().add(ViewKind::Projects, [](QWidget* parent) -> shell::ChildView* {
        return new LookingView(parent);
    });
    AllRightsSession session;
    main->MainStartSession(session);
    main->show();
    main->openArea(ViewKind::Projects);
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    projects::LibraryStore store(db(), access, projects::DocPermission::Default, QStringLiteral("DESK-A"));
    const int entry = store.addEntry(false, 0);
    db().Execute("UPDATE reflib SET title = 'Plan' WHERE id = ?", {entry});
    ScriptedMessages messages;
    shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get());
    const auto windows = main->findChildren<projects::frmRefLib*>();
    ASSERT_EQ(windows.size(), 1);
    // A QPointer turns null when the window is destroyed, so the check after the refused exit can
    // tell a window that was kept from one that is gone.
    QPointer<projects::frmRefLib> library = windows.first();
    const auto plan = library->tree()->findItems(QStringLiteral("Plan"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(plan.size(), 1);
    library->tree()->setCurrentItem(plan.first());
    QLineEdit* name = library->findChild<QLineEdit*>(QStringLiteral("txtName"));
    name->setFocus();
    // Selecting the whole text and deleting it leaves the name empty, while the focus stays in the
    // field. The exit itself is then the first thing that makes the pane write back.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Delete);

    // An empty name is refused: the exit stops with the window shown and the
    // workspace as it stood.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("You must enter a name.")});
    EXPECT_FALSE(main->sessionEnded());
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->isVisible());
    EXPECT_EQ(name->text(), "");

    // Named, the exit writes it and goes on.
    QTest::keyClicks(name, QStringLiteral("Plan v2"));
    EXPECT_TRUE(main->close());
    // Still the one message of the refused try, so the second exit raised none of its own.
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(main->sessionEnded());
    // Read over the second connection, so the title has reached the database and is not just
    // visible to the connection that wrote it.
    EXPECT_EQ(second().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), QStringLiteral("Plan v2"));
}

// Without the server the program's exit cannot write the pane: the library
// window is then named among the windows whose edits will be lost, as long as
// its pane holds edits not written.
TEST_P(ProjectsInstallTest, TheLibraryWindowWithEditsIsAmongTheUnsavedWindows)
{
    access.rights << rightIndex(Right::Library);
    projects::LibraryStore store(db(), access, projects::DocPermission::Default, QStringLiteral("DESK-A"));
    const int entry = store.addEntry(false, 0);
    db().Execute("UPDATE reflib SET title = 'Plan' WHERE id = ?", {entry});
    // No session is started and no area opened here: unsavedWindows() has to find the library
    // window without a workspace view beside it.
    main->show();
    ScriptedMessages messages;
    shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get());
    const auto windows = main->findChildren<projects::frmRefLib*>();
    ASSERT_EQ(windows.size(), 1);
    projects::frmRefLib* library = windows.first();
    const auto plan = library->tree()->findItems(QStringLiteral("Plan"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(plan.size(), 1);
    library->tree()->setCurrentItem(plan.first());
    EXPECT_TRUE(main->unsavedWindows().isEmpty()) << "shown, not edited";

    QLineEdit* name = library->findChild<QLineEdit*>(QStringLiteral("txtName"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" v2"));
    // Typing is enough to be listed, before the pane is left or anything is written. The window
    // appears under its title.
    EXPECT_EQ(main->unsavedWindows(), QStringList{QStringLiteral("Document/Reference Library")});

    // Written (another entry chosen, the window closed), nothing is left to lose.
    library->close();
    EXPECT_EQ(second().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), QStringLiteral("Plan v2"));
    EXPECT_TRUE(main->unsavedWindows().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

} // namespace

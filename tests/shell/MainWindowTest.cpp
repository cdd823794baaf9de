#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "shell/AlarmChecker.h"
#include "shell/RecentLists.h"
#include "shell/ReportParameters.h"
#include "shell/SessionStartSteps.h"
#include "shell/ShellServices.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/PhoneLabelCombo.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmChild.h"
#include "shell/ui/frmMain.h"
#include "ShellTestViews.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

QSet<int> allRightNumbers()
{
    QSet<int> rights;
    for (int i = 0; i < 100; ++i)
        rights << i;
    return rights;
}

QList<int> visibleFileItems(const shell::frmMain& main)
{
    QList<int> kinds;
    for (int kind = 0; kind <= 10; ++kind)
        if (QAction* item = main.fileItem(kind); item && item->isVisible())
            kinds << kind;
    return kinds;
}

QStringList visibleButtons(const shell::frmMain& main)
{
    QStringList texts;
    for (QAction* action : main.picMainToolBar()->actions())
        if (action->isVisible())
            texts << action->text();
    return texts;
}

QStringList visibleItems(const QMenu* menu)
{
    QStringList keys;
    for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator() && !action->menu())
            keys << action->data().toString();
    return keys;
}

QString str(const QList<int>& list)
{
    QStringList parts;
    for (int v : list)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

} // namespace

class MainWindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDateTime now = QDateTime::currentDateTime();
        session.logon = now.addMSecs(-now.time().msec());
        session.rights = allRightNumbers();
        options = std::make_unique<OptionsStore>(db());
        for (int kind : {1, 2, 3, 9})
            shell::ViewRegistry::instance().add(ViewKind(kind), [kind](QWidget* parent) { return new TestView(kind, parent); });
    }

    void TearDown() override
    {
        main.reset();
        for (int kind : {0, 1, 2, 3, 4, 5, 9})
            shell::ViewRegistry::instance().remove(ViewKind(kind));
        for (const char* key : {"Reminder", "RefLib", "Options", "Setup"})
            shell::ToolsCommands::instance().remove(QString::fromLatin1(key));
        shell::shellServices() = shell::ShellServices();
        shell::sessionStartSteps().clear();
        shell::setAlarmChecker(nullptr);
        options.reset();
        DbTest::TearDown();
    }

    shell::frmMain& start()
    {
        main = std::make_unique<shell::frmMain>(db(), *options);
        main->MainStartSession(session);
        main->show();
        return *main;
    }

    /// The main window as a user left it: not maximised, at `size` (which
    /// may pass the screen). A first start opens maximised, and a size asked
    /// for right after the window shows loses to the maximising the window
    /// system is still carrying out on some platforms.
    shell::frmMain& startAt(QSize size)
    {
        shell::frmMain& w = start();
        // Active, as in use: the workspace activates the windows it opens,
        // and the top bar shows the active view's commands, from then on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        w.showNormal();
        w.resize(size);
        settle();
        EXPECT_EQ(w.size(), size);
        return w;
    }

    /// Events until the workspace keeps its place: a bar that grows for a
    /// view's commands asks its window for a new layout only once its own
    /// has run.
    void settle() const
    {
        QRect was;
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::processEvents();
            const QRect now = main->mdiArea()->viewport()->geometry().translated(main->mdiArea()->geometry().topLeft());
            if (round > 0 && now == was)
                return;
            was = now;
        }
    }

    /// The view of the window the workspace shows as active.
    TestView* activeView() const
    {
        auto* child = qobject_cast<shell::frmChild*>(main->mdiArea()->currentSubWindow());
        return child ? dynamic_cast<TestView*>(child->u) : nullptr;
    }

    int countRts(int uid)
    {
        return db().scalar(QStringLiteral("SELECT count(*) FROM rts WHERE uid = ?"), {uid}).toInt();
    }

    ScriptedMessages messages;
    FakeSession session;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<shell::frmMain> main;
};
TAVRELL_BOTH_ENGINES(MainWindowTest);

TEST_P(MainWindowTest, FileMenuAndLeftToolbarFollowRightsAndBuiltViews)
{
    struct Case {
        const char* name;
        QSet<int> rights;
        QList<int> items;
        QStringList buttons;
    };
    // Built views here: contacts (1, right 0), planner (2, right 4), accounts (3, right 1);
    // reports (9) needs the report selection too, which is not there.
    const Case cases[] = {
        {"every right", allRightNumbers(), {1, 2, 3}, {"Contacts", "Planner", "Accounts"}},
        {"no contacts right", {1, 4}, {2, 3}, {"Planner", "Accounts"}},
        {"no planner right", {0, 1}, {1, 3}, {"Contacts", "Accounts"}},
        {"no rights", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.rights = c.rights;
        shell::frmMain& w = start();
        EXPECT_EQ(str(visibleFileItems(w)), str(c.items));
        EXPECT_EQ(visibleButtons(w), c.buttons);
        EXPECT_EQ(w.picMainToolBar()->isVisible(), !c.buttons.isEmpty());
        // Every item exists, so an item's index always names its area.
        for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 102, 103})
            EXPECT_NE(w.fileItem(kind), nullptr) << "item " << kind;
        EXPECT_TRUE(w.fileItem(103)->isVisible());
        EXPECT_EQ(w.fileItem(103)->text(), "E&xit");
        main.reset();
    }
}

TEST_P(MainWindowTest, ToolsMenusShowOnlyBuiltCommandsByRights)
{
    // A calculator installed on this computer would add an item of its own.
    struct NoProgramsOnPath {
        QTemporaryDir empty;
        QByteArray path = qgetenv("PATH");
        NoProgramsOnPath() { qputenv("PATH", empty.path().toLocal8Bit()); }
        ~NoProgramsOnPath() { qputenv("PATH", path); }
    } noPrograms;
    shell::ToolsCommands::instance().remove(QStringLiteral("Calculator"));
    for (const char* key : {"Reminder", "RefLib", "Options", "Setup"})
        shell::ToolsCommands::instance().add(QString::fromLatin1(key), [](QObject*) {});
    struct Case {
        const char* name;
        QSet<int> rights;
        QStringList general, newItems, setup;
        int buttons;
    };
    const Case cases[] = {
        {"every right", allRightNumbers(), {"RefLib"}, {"Reminder"}, {"Options", "Setup"}, 2},
        {"no planner, library or setup right", {0}, {}, {}, {"Options"}, 0},
    };
    // The calculator item and button are there when the machine has a calculator program.
    const bool calculator = !shell::systemCalculator().isEmpty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.rights = c.rights;
        shell::frmMain& w = start();
        EXPECT_EQ(visibleItems(w.toolsMenu()), calculator ? c.general + QStringList{"Calculator"} : c.general);
        EXPECT_EQ(visibleItems(w.toolsNewMenu()), c.newItems);
        EXPECT_EQ(w.toolsNewMenu()->menuAction()->isVisible(), !c.newItems.isEmpty());
        EXPECT_EQ(visibleItems(w.toolsSetupMenu()), c.setup);
        EXPECT_EQ(w.tbTools()->actions().size(), c.buttons + (calculator ? 1 : 0));
        // Commands that no built subsystem runs have no item at all.
        for (QMenu* menu : {w.toolsMenu(), w.toolsNewMenu(), w.toolsSetupMenu()})
            for (QAction* action : menu->actions())
                EXPECT_NE(action->data().toString(), "Automation");
        main.reset();
    }
}

TEST_P(MainWindowTest, ToolsItemRunsItsCommand)
{
    QObject* owner = nullptr;
    shell::ToolsCommands::instance().add(QStringLiteral("Reminder"), [&](QObject* main) { owner = main; });
    shell::frmMain& w = start();
    QAction* item = w.toolsNewMenu()->actions().value(0);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(owner, &w);
    // A command run over a view (a trade posted in its modal dialog) has the
    // view look at the change stamps again, as on activation.
    w.openArea(ViewKind::Contacts);
    TestView* view = activeView();
    ASSERT_NE(view, nullptr);
    view->log.clear();
    item->trigger();
    EXPECT_EQ(view->log.join("|"), "tbActivate");
    // Separators and unknown keys do nothing.
    shell::RunToolsCommand(QStringLiteral("-"), &w);
    shell::RunToolsCommand(QStringLiteral("reminder"), &w);
}

TEST_P(MainWindowTest, ViewLooksAgainWhenAModalWindowLeftOpenByACommandCloses)
{
    // A command may show its modal window without waiting for it (the trade
    // blotter), and the user changes trades in it after the command returned.
    QPointer<QDialog> window;
    shell::ToolsCommands::instance().add(QStringLiteral("Reminder"), [&](QObject* main) {
        window = new QDialog(qobject_cast<QWidget*>(main));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    });
    shell::frmMain& w = start();
    w.openArea(ViewKind::Contacts);
    TestView* view = activeView();
    ASSERT_NE(view, nullptr);
    QAction* item = w.toolsNewMenu()->actions().value(0);
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isVisible());
    view->log.clear();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window && window->isVisible());
    EXPECT_EQ(view->log.join("|"), "tbActivate");
    // A second run waits for its own window, not for the first one again.
    view->log.clear();
    item->trigger();
    ASSERT_TRUE(window);
    view->log.clear();
    window->reject();
    EXPECT_EQ(view->log.join("|"), "tbActivate");
}

TEST_P(MainWindowTest, AreaWithoutTheRightOpensNothing)
{
    struct Case {
        const char* name;
        int kind;
        int right;
    };
    const Case cases[] = {{"contacts", 1, 0}, {"planner", 2, 4}, {"accounts", 3, 1}, {"reports", 9, 7}};
    session.rights = {};
    shell::frmMain& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.refused.clear();
        w.dispatcher().OpenWindow({.kind = ViewKind(c.kind)});
        EXPECT_EQ(str(session.refused), QString::number(c.right));
        EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    }
}

TEST_P(MainWindowTest, SingleWindowModeReusesTheAreaWindow)
{
    shell::frmMain& w = start();
    ASSERT_EQ(w.windowMode(), shell::WindowMode::Single);
    w.openArea(ViewKind::Contacts);
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    shell::frmChild* contacts = w.dispatcher().ChildByKind(ViewKind::Contacts);
    ASSERT_NE(contacts, nullptr);
    EXPECT_TRUE(contacts->isMaximized());
    auto* view = dynamic_cast<TestView*>(contacts->u);
    ASSERT_NE(view, nullptr);
    // Menus before the first load, then the reports menu, the toolbar and the refresh; then a record is asked for.
    EXPECT_EQ(view->log.join("|"), "GoMenu|tbLoad 0|GoReportsMenu|GoTB|tbActivate|Find 0 in-load");
    EXPECT_EQ(w.tbActions()->actions().size(), 2);

    // The same area again: the open window asks for another record.
    view->log.clear();
    w.openArea(ViewKind::Contacts);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(view->log.join("|"), "Find 0");

    // A record to go to, on the active window: asked first, then loaded.
    view->log.clear();
    ASSERT_EQ(shell::windowDispatcher(), &w.dispatcher());
    shell::windowDispatcher()->OpenWindow({.kind = ViewKind::Contacts, .goToId = 42});
    EXPECT_EQ(view->log.join("|"), "Find 0|Find 42 in-load");

    // Another area gets its own window; going back only brings the first forward.
    w.openArea(ViewKind::Accounts);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(w.dispatcher().GetActiveViewType(), ViewKind::Accounts);
    view->log.clear();
    w.openArea(ViewKind::Contacts);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(w.dispatcher().GetActiveViewType(), ViewKind::Contacts);
    EXPECT_EQ(view->log.join("|"), "GoTB|tbActivate");

    // A list for the open, active window (asked for a record first, as every request on it).
    view->log.clear();
    w.dispatcher().OpenWindow(
        {.kind = ViewKind::Contacts, .listId = 7, .listType = 2, .listName = "Clients", .filter = 1});
    EXPECT_EQ(view->log.join("|"), "Find 0|LoadList 7 2 0 Clients 1");
}

namespace {

// A view with two fields. One that knows where its keyboard starts focuses
// its second field when it loads.
class FieldsView : public TestView {
public:
    FieldsView(int kind, QWidget* parent, bool focusesItself) : TestView(kind, parent), m_focusesItself(focusesItself)
    {
        auto* layout = new QVBoxLayout(this);
        for (const char* name : {"field1", "field2"}) {
            auto* field = new QLineEdit(this);
            field->setObjectName(QString::fromLatin1(name));
            layout->addWidget(field);
        }
    }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override
    {
        TestView::tbLoad(lGoToid, Param, Param1);
        if (m_focusesItself)
            findChild<QLineEdit*>(QStringLiteral("field2"))->setFocus();
    }

private:
    bool m_focusesItself;
};

} // namespace

// Every view single-window mode shows has the keyboard, and Tab, also from
// the main window's bars, stays in it: from the bars it went on into a
// window behind the one shown and brought that forward in its place.
TEST_P(MainWindowTest, TheViewSingleWindowModeShowsTakesTheKeyboardAndTabStaysInIt)
{
    for (int kind : {1, 3})
        shell::ViewRegistry::instance().add(ViewKind(kind), [kind](QWidget* parent) -> shell::ChildView* {
            return new FieldsView(kind, parent, kind == 3);
        });
    main = std::make_unique<shell::frmMain>(db(), *options);
    main->MainStartSession(session);
    ASSERT_TRUE(test::showActive(main.get()));
    ASSERT_EQ(main->windowMode(), shell::WindowMode::Single);
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto name = [&] { return focused() ? focused()->objectName().toStdString() : std::string("nothing"); };
    // The area's button on the left bar opens it; the view shown has the
    // keyboard, and Tab goes round its own fields only.
    const auto openAndTab = [&](ViewKind kind, const char* startsIn) {
        // The keyboard was last on the main window's bars: the window mode tabs.
        auto* modeTabs = main->statusBar()->findChild<QTabBar*>();
        ASSERT_NE(modeTabs, nullptr);
        modeTabs->setFocus(Qt::MouseFocusReason);
        QWidget* button = main->picMainToolBar()->widgetForAction(main->areaButton(kind));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        shell::frmChild* shown = main->dispatcher().ChildByKind(kind);
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(main->mdiArea()->activeSubWindow(), shown);
        EXPECT_TRUE(focused() && shown->isAncestorOf(focused())) << int(kind) << " starts in " << name();
        if (startsIn) {
            EXPECT_EQ(focused() ? focused()->objectName() : QString(), QString::fromLatin1(startsIn)) << int(kind);
        }
        for (int press = 1; press <= 4; ++press) {
            QTest::keyClick(focused() ? focused() : static_cast<QWidget*>(main.get()), Qt::Key_Tab);
            EXPECT_EQ(main->mdiArea()->activeSubWindow(), shown) << int(kind) << " after Tab " << press;
            EXPECT_TRUE(focused() && shown->isAncestorOf(focused())) << int(kind) << " after Tab " << press << ": " << name();
        }
    };
    openAndTab(ViewKind::Contacts, "field1");
    openAndTab(ViewKind::Accounts, "field2");  // the view's own first focus is kept
    // Back to the window behind: it comes forward with the keyboard where it was left.
    openAndTab(ViewKind::Contacts, nullptr);
    openAndTab(ViewKind::Accounts, nullptr);

    // Go To from a view's own button, pressed from the keyboard.
    openAndTab(ViewKind::Contacts, nullptr);
    shell::frmChild* contacts = main->dispatcher().ChildByKind(ViewKind::Contacts);
    auto* goTo = new QPushButton(QStringLiteral("Go To"), contacts->widget());
    goTo->setObjectName(QStringLiteral("goTo"));
    contacts->widget()->layout()->addWidget(goTo);
    QObject::connect(goTo, &QPushButton::clicked, main.get(), [this] {
        main->dispatcher().OpenWindow({.kind = ViewKind::Accounts, .goToId = 5});
    });
    goTo->setFocus();
    QTest::keyClick(goTo, Qt::Key_Space);
    QCoreApplication::processEvents();
    shell::frmChild* accounts = main->dispatcher().ChildByKind(ViewKind::Accounts);
    ASSERT_EQ(main->mdiArea()->activeSubWindow(), accounts);
    EXPECT_TRUE(focused() && accounts->isAncestorOf(focused())) << "Go To starts in " << name();
    for (int press = 1; press <= 4; ++press) {
        QTest::keyClick(focused() ? focused() : static_cast<QWidget*>(main.get()), Qt::Key_Tab);
        EXPECT_EQ(main->mdiArea()->activeSubWindow(), accounts) << "after Tab " << press;
    }

    // From the main window's bars Tab and Shift+Tab go into the window shown,
    // never into the one behind it.
    for (Qt::KeyboardModifiers back : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        for (int press = 1; press <= 6; ++press) {
            main->statusBar()->findChild<QTabBar*>()->setFocus(Qt::MouseFocusReason);
            for (int more = 0; more < press; ++more)
                QTest::keyClick(focused(), Qt::Key_Tab, back);
            EXPECT_EQ(main->mdiArea()->activeSubWindow(), accounts) << "after Tab " << press << " from the bars";
            EXPECT_FALSE(focused() && contacts->isAncestorOf(focused())) << "after Tab " << press << ": " << name();
            if (main->mdiArea()->activeSubWindow() != accounts)
                main->mdiArea()->setActiveSubWindow(accounts);
        }
    }
}

// A view brought back from the left bar whose last focused field was hidden
// meanwhile starts the keyboard in its first field. Hidden while a dialog
// was up (the keyboard not in the main window), the field stayed the view's
// focus, and the workspace gave the keyboard to the window's frame: typing
// went nowhere the user could see.
TEST_P(MainWindowTest, AViewBroughtBackWhoseLastFieldWasHiddenStartsInItsFirstField)
{
    enum class Lost { HiddenBehind, HiddenUnderADialog, Deleted };
    const std::pair<Lost, const char*> cases[] = {
        {Lost::HiddenBehind, "hidden while the view lay behind"},
        {Lost::HiddenUnderADialog, "hidden while a dialog was up"},
        {Lost::Deleted, "deleted while the view lay behind"},
    };
    for (int kind : {1, 3})
        shell::ViewRegistry::instance().add(ViewKind(kind), [kind](QWidget* parent) -> shell::ChildView* {
            return new FieldsView(kind, parent, false);
        });
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto name = [&] { return focused() ? focused()->objectName().toStdString() : std::string("nothing"); };
    for (const auto& [lost, caseName] : cases) {
        SCOPED_TRACE(caseName);
        main = std::make_unique<shell::frmMain>(db(), *options);
        main->MainStartSession(session);
        ASSERT_TRUE(test::showActive(main.get()));
        ASSERT_EQ(main->windowMode(), shell::WindowMode::Single);
        auto* modeTabs = main->statusBar()->findChild<QTabBar*>();
        ASSERT_NE(modeTabs, nullptr);
        // The keyboard was last on the window mode tabs.
        const auto clickArea = [&](ViewKind kind) {
            modeTabs->setFocus(Qt::MouseFocusReason);
            QWidget* button = main->picMainToolBar()->widgetForAction(main->areaButton(kind));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
        };
        clickArea(ViewKind::Contacts);
        shell::frmChild* contacts = main->dispatcher().ChildByKind(ViewKind::Contacts);
        ASSERT_NE(contacts, nullptr);
        auto* field2 = contacts->findChild<QLineEdit*>(QStringLiteral("field2"));
        QTest::mouseClick(field2, Qt::LeftButton);
        ASSERT_EQ(focused(), field2);
        if (lost == Lost::HiddenUnderADialog) {
            QDialog dialog(main.get());
            ASSERT_TRUE(test::showActive(&dialog));
            field2->hide();
            dialog.close();
            ASSERT_TRUE(test::showActive(main.get()));
        }
        clickArea(ViewKind::Accounts);
        ASSERT_EQ(main->mdiArea()->activeSubWindow(), main->dispatcher().ChildByKind(ViewKind::Accounts));
        if (lost == Lost::HiddenBehind)
            field2->hide();
        if (lost == Lost::Deleted)
            delete field2;

        clickArea(ViewKind::Contacts);
        ASSERT_EQ(main->mdiArea()->activeSubWindow(), contacts);
        EXPECT_EQ(name(), "field1");
        QTest::keyClicks(focused() ? focused() : static_cast<QWidget*>(main.get()), QStringLiteral("Ann"));
        EXPECT_EQ(contacts->findChild<QLineEdit*>(QStringLiteral("field1"))->text(), QStringLiteral("Ann"));
        main.reset();
    }
}

// An area's button brings its window back in single-window mode also when
// the window was minimised: left minimised, the click did nothing to be seen
// (the Home page, which asks for no record, not even a dialog).
TEST_P(MainWindowTest, SingleWindowModeBringsBackAMinimisedAreaWindow)
{
    shell::frmMain& w = start();
    ASSERT_EQ(w.windowMode(), shell::WindowMode::Single);
    w.openArea(ViewKind::Contacts);
    w.openArea(ViewKind::Accounts);
    shell::frmChild* contacts = w.dispatcher().ChildByKind(ViewKind::Contacts);
    shell::frmChild* accounts = w.dispatcher().ChildByKind(ViewKind::Accounts);
    ASSERT_TRUE(contacts && accounts);
    struct Case {
        const char* name;
        shell::frmChild* minimised;
        shell::frmChild* activeBefore;
    };
    for (const Case& c : {Case{"the active window", contacts, contacts}, Case{"another window", contacts, accounts}}) {
        SCOPED_TRACE(c.name);
        w.mdiArea()->setActiveSubWindow(c.minimised);
        c.minimised->showMinimized();
        w.mdiArea()->setActiveSubWindow(c.activeBefore);
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.minimised->isMinimized());
        w.openArea(ViewKind::Contacts);
        QCoreApplication::processEvents();
        EXPECT_FALSE(c.minimised->isMinimized());
        EXPECT_TRUE(c.minimised->isMaximized());
        EXPECT_EQ(w.mdiArea()->activeSubWindow(), c.minimised);
        EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);
    }
}

// Chosen in the Window menu's list, a minimised window comes back as a
// window of the mode: whole in multiple-window mode, maximised in single.
TEST_P(MainWindowTest, AMinimisedWindowChosenInTheWindowMenuComesBack)
{
    shell::frmMain& w = start();
    w.tabWindow()->setCurrentIndex(1);
    w.openArea(ViewKind::Contacts);
    w.openArea(ViewKind::Accounts);
    const auto windows = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    QMdiSubWindow* contacts = windows.first();
    ASSERT_NE(contacts->windowTitle(), windows.last()->windowTitle());
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode == 1 ? "multiple" : "single");
        w.tabWindow()->setCurrentIndex(mode);
        w.mdiArea()->setActiveSubWindow(contacts);
        contacts->showMinimized();
        w.mdiArea()->setActiveSubWindow(windows.last());
        QCoreApplication::processEvents();
        ASSERT_TRUE(contacts->isMinimized());
        emit w.windowMenu()->aboutToShow();
        QAction* chosen = nullptr;
        for (QAction* item : w.windowMenu()->actions())
            if (item->isCheckable() && item->text().endsWith(contacts->windowTitle()))
                chosen = item;
        ASSERT_NE(chosen, nullptr);
        chosen->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.mdiArea()->activeSubWindow(), contacts);
        EXPECT_FALSE(contacts->isMinimized());
        EXPECT_EQ(contacts->isMaximized(), mode == 0);
    }
}

TEST_P(MainWindowTest, TheActiveRecordIsTheOneTheActiveViewShows)
{
    shell::frmMain& w = start();
    EXPECT_FALSE(shell::activeRecord(&w).has_value()) << "no window open";
    w.openArea(ViewKind::Contacts);
    auto* contacts = dynamic_cast<TestView*>(w.dispatcher().ChildByKind(ViewKind::Contacts)->u);
    ASSERT_NE(contacts, nullptr);
    EXPECT_FALSE(shell::activeRecord(&w).has_value()) << "the view shows no record";
    contacts->shown = shell::ShownRecord{.kind = RecordKind::Contact, .id = 42};
    w.openArea(ViewKind::Accounts);
    auto* accounts = dynamic_cast<TestView*>(w.dispatcher().ChildByKind(ViewKind::Accounts)->u);
    ASSERT_NE(accounts, nullptr);
    accounts->shown = shell::ShownRecord{.kind = RecordKind::Account, .id = 7};

    struct Case {
        const char* name;
        ViewKind active;
        RecordKind kind;
        int id;
    };
    const Case cases[] = {{"accounts active", ViewKind::Accounts, RecordKind::Account, 7},
                          {"contacts active", ViewKind::Contacts, RecordKind::Contact, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.openArea(c.active);
        ASSERT_EQ(w.dispatcher().GetActiveViewType(), c.active);
        const std::optional<shell::ShownRecord> shown = shell::activeRecord(&w);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(int(shown->kind), int(c.kind));
        EXPECT_EQ(shown->id, c.id);
    }
    QObject notMain;
    EXPECT_FALSE(shell::activeRecord(&notMain).has_value());
}

TEST_P(MainWindowTest, MultipleWindowModeMakesAWindowForEveryRequest)
{
    shell::frmMain& w = start();
    w.tabWindow()->setCurrentIndex(1);
    ASSERT_EQ(w.windowMode(), shell::WindowMode::Multiple);
    w.openArea(ViewKind::Contacts);
    w.openArea(ViewKind::Contacts);
    const auto windows = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_FALSE(windows[0]->isMaximized());
    // Each new window sits 150 twips right and 200 down from the active one.
    EXPECT_EQ(windows[1]->pos() - windows[0]->pos(), QPoint(10, 13));
    EXPECT_EQ(windows[0]->width(), (8500 + 250) / 15);
    EXPECT_FALSE(w.dispatcher().KindOpen(ViewKind::Contacts));
    for (auto* window : windows) {
        auto* view = dynamic_cast<TestView*>(qobject_cast<shell::frmChild*>(window)->u);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->log.contains("Find 0 in-load"));
    }
    // An automation script starts in a new window instead of a Find.
    w.dispatcher().OpenWindow({.kind = ViewKind::Accounts, .script = 2});
    EXPECT_EQ(activeView()->log.last(), "RunAuto 2 reset");
}

// A view whose layout asks for `needs`, as a view's layout does; nothing
// holds its window to it.
struct RoomyView : TestView {
    RoomyView(int kind, QSize needs, QWidget* parent) : TestView(kind, parent), needs(needs) {}
    QSize minimumSizeHint() const override { return needs; }
    QSize needs;
};

TEST_P(MainWindowTest, AWindowOfMultipleWindowModeOpensLargeEnoughForItsViewAsFarAsTheWorkspaceHolds)
{
    // A view whose layout needs more than its kind's size, and one that
    // needs more than any workspace.
    shell::ViewRegistry::instance().add(ViewKind::Billing,
                                        [](QWidget* parent) { return new RoomyView(4, QSize(640, 420), parent); });
    shell::ViewRegistry::instance().add(ViewKind::Projects,
                                        [](QWidget* parent) { return new RoomyView(5, QSize(4000, 3000), parent); });
    shell::frmMain& w = startAt(QSize(1400, 1000));
    w.tabWindow()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.windowMode(), shell::WindowMode::Multiple);
    w.openArea(ViewKind::Contacts);
    w.openArea(ViewKind::Billing);
    w.openArea(ViewKind::Projects);
    QCoreApplication::processEvents();
    const auto windows = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);
    EXPECT_EQ(windows[0]->width(), (8500 + 250) / 15) << "a view that fits keeps its kind's size";
    EXPECT_GE(windows[1]->widget()->width(), 640);
    EXPECT_GE(windows[1]->widget()->height(), 420);
    const QSize room = w.mdiArea()->viewport()->size();
    EXPECT_LE(windows[2]->width(), room.width());
    EXPECT_LE(windows[2]->height(), room.height());
    EXPECT_GT(windows[2]->width(), (8500 + 225) / 15);
}

// A window of multiple-window mode opened while the workspace was smaller
// than its view needs was cut to the workspace; as the workspace grows it
// takes back what its view needs, as far as the workspace has room, and no
// more: a window at its need or beyond keeps its size.
TEST_P(MainWindowTest, AWindowCutByASmallWorkspaceGrowsToItsViewsNeedAsTheWorkspaceGrows)
{
    shell::frmMain& w = startAt(QSize(800, 600));
    w.tabWindow()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.windowMode(), shell::WindowMode::Multiple);
    // With a view open the top bar holds its commands.
    w.openArea(ViewKind::Contacts);
    settle();
    // The billing view needs more than the small workspace holds, whatever
    // the main window's least size makes of it.
    const QSize need = w.mdiArea()->viewport()->size() + QSize(120, 90);
    ASSERT_LT(need.width(), 1200);
    ASSERT_LT(need.height(), 800);
    shell::ViewRegistry::instance().add(ViewKind::Billing,
                                        [need](QWidget* parent) { return new RoomyView(4, need, parent); });
    w.openArea(ViewKind::Billing);
    settle();
    const auto windows = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    QMdiSubWindow* contacts = windows[0];
    QMdiSubWindow* billing = windows[1];
    ASSERT_LT(billing->widget()->height(), need.height()) << "the fixture's workspace cuts the window";
    const QSize contactsSize = contacts->size();

    // Part of the way, then with room to spare.
    const QSize small = w.size();
    for (const QSize main : {small + QSize(60, 45), QSize(1400, 1000)}) {
        SCOPED_TRACE(main.width());
        w.resize(main);
        settle();
        const QRect room = w.mdiArea()->viewport()->rect();
        EXPECT_TRUE(room.contains(billing->geometry()))
            << "the window stays inside the workspace: " << billing->x() << "," << billing->y() << " " << billing->width()
            << "x" << billing->height() << " in " << room.width() << "x" << room.height();
        EXPECT_GE(billing->widget()->width(), std::min(need.width(), room.width() - (billing->width() - billing->widget()->width())));
        EXPECT_GE(billing->widget()->height(),
                  std::min(need.height(), room.height() - (billing->height() - billing->widget()->height())));
    }
    EXPECT_GE(billing->widget()->width(), need.width());
    EXPECT_GE(billing->widget()->height(), need.height());
    EXPECT_LE(billing->widget()->width(), need.width() + 2) << "the window grows to its need, not with the workspace";
    EXPECT_LE(billing->widget()->height(), need.height() + 2) << "the window grows to its need, not with the workspace";
    EXPECT_EQ(contacts->size(), contactsSize) << "a window at its need keeps its size";

    // A size the user gives it beyond its need stays when the workspace grows again.
    billing->resize(billing->width() + 90, billing->height() + 60);
    const QSize given = billing->size();
    w.resize(1440, 1040);
    QCoreApplication::processEvents();
    EXPECT_EQ(billing->size(), given);
}

// Tile and Cascade from the Window menu: every window within the workspace
// and at least at what its view needs while the workspace has room for
// that; side by side without overlap while the needs fit, overlapping but
// each in a place of its own once they do not.
TEST_P(MainWindowTest, TilingAndCascadeKeepEachWindowAtWhatItsViewNeeds)
{
    struct RoomyView : TestView {
        RoomyView(int kind, QSize needs, QWidget* parent) : TestView(kind, parent), needs(needs) {}
        QSize minimumSizeHint() const override { return needs; }
        QSize needs;
    };
    const auto roomy = [](ViewKind kind, QSize needs) {
        shell::ViewRegistry::instance().add(kind, [kind, needs](QWidget* parent) {
            return new RoomyView(int(kind), needs, parent);
        });
    };
    shell::frmMain& w = startAt(QSize(1400, 1000));
    w.tabWindow()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // The views need parts of the workspace, whatever the screen gives it:
    // the billing view more than an even share, all three less than the whole.
    QRect room = w.mdiArea()->viewport()->rect();
    const auto part = [&](double across, double down) {
        return QSize(int(room.width() * across), int(room.height() * down));
    };
    roomy(ViewKind::Contacts, part(0.12, 0.1));
    roomy(ViewKind::Billing, part(0.5, 0.4));
    roomy(ViewKind::Projects, part(0.2, 0.2));
    for (ViewKind kind : {ViewKind::Contacts, ViewKind::Billing, ViewKind::Projects})
        w.openArea(kind);
    settle();
    // The top bar now shows the active view's commands, and may have taken
    // a strip of the workspace for them.
    room = w.mdiArea()->viewport()->rect();
    const auto windows = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);

    const auto command = [&](const QString& caption) {
        for (QAction* item : w.windowMenu()->actions())
            if (item->text() == caption) {
                item->trigger();
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no item " << caption.toStdString();
    };
    const auto shownWhole = [&](const char* how) {
        for (QMdiSubWindow* window : windows) {
            SCOPED_TRACE(how);
            const QSize needs = static_cast<RoomyView*>(window->widget())->needs;
            EXPECT_GE(window->widget()->width(), needs.width()) << window->windowTitle().toStdString();
            EXPECT_GE(window->widget()->height(), std::min(needs.height(), room.height() - 60))
                << window->windowTitle().toStdString();
            EXPECT_TRUE(room.contains(window->geometry())) << window->windowTitle().toStdString();
        }
    };
    const auto overlaps = [&] {
        for (int i = 0; i < windows.size(); ++i)
            for (int j = i + 1; j < windows.size(); ++j)
                if (windows[i]->geometry().intersects(windows[j]->geometry()))
                    return true;
        return false;
    };

    command(QStringLiteral("Tile &Vertically"));
    shownWhole("side by side");
    EXPECT_FALSE(overlaps());
    EXPECT_EQ(windows[0]->geometry().left(), 0);
    EXPECT_EQ(windows[2]->geometry().right(), room.right()) << "the workspace is filled";
    EXPECT_NEAR(windows[0]->width(), windows[2]->width(), 1) << "the others share what the billing view leaves";

    command(QStringLiteral("&Tile Horizontally"));
    for (QMdiSubWindow* window : windows) {
        EXPECT_EQ(window->width(), room.width());
        EXPECT_TRUE(room.contains(window->geometry()));
    }
    EXPECT_GE(windows[1]->widget()->height(), part(0.5, 0.4).height());
    EXPECT_GE(windows[2]->widget()->height(), part(0.2, 0.2).height());
    EXPECT_FALSE(overlaps());
    EXPECT_EQ(windows[2]->geometry().bottom(), room.bottom());

    command(QStringLiteral("&Cascade"));
    shownWhole("cascaded");

    // More needs than the workspace holds side by side: each keeps its need,
    // inside the workspace, with its title in sight; the active window
    // (the billing view opened last) is whole and on top.
    // A view laid out by hand states no need of its own: it is given room
    // up to the next window.
    roomy(ViewKind::Accounts, {0, 0});
    w.openArea(ViewKind::Billing);
    w.openArea(ViewKind::Billing);
    w.openArea(ViewKind::Accounts);
    QCoreApplication::processEvents();
    const auto all = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(all.size(), 6);
    const auto topmostAt = [&](QPoint at) -> QMdiSubWindow* {
        for (QWidget* hit = w.mdiArea()->viewport()->childAt(at); hit; hit = hit->parentWidget())
            if (auto* window = qobject_cast<QMdiSubWindow*>(hit))
                return window;
        return nullptr;
    };
    for (const QString& caption : {QStringLiteral("Tile &Vertically"), QStringLiteral("&Tile Horizontally")}) {
        SCOPED_TRACE(caption.toStdString());
        w.mdiArea()->setActiveSubWindow(all[3]);
        command(caption);
        for (QMdiSubWindow* window : all) {
            const QSize needs = static_cast<RoomyView*>(window->widget())->needs;
            if (caption.contains(QLatin1String("Vert")))
                EXPECT_GE(window->widget()->width(), needs.width());
            else
                EXPECT_GE(window->widget()->height(), needs.height());
            EXPECT_TRUE(room.contains(window->geometry()));
            EXPECT_EQ(topmostAt(window->geometry().topLeft() + QPoint(4, 4)), window)
                << window->windowTitle().toStdString() << ": its title is covered";
        }
        EXPECT_EQ(w.mdiArea()->activeSubWindow(), all[3]);
        QRegion covered;
        for (QMdiSubWindow* window : all)
            covered += window->geometry();
        EXPECT_TRUE(covered.contains(room)) << "no bare workspace between the windows";
        const QRect active = all[3]->geometry();
        EXPECT_EQ(topmostAt(active.bottomRight() - QPoint(4, 4)), all[3]) << "the active window is whole";
    }

    // A view laid out by hand tells no size of its own: cascaded, its window
    // takes the size it opened at rather than shrinking to its title bar.
    w.openArea(ViewKind::Accounts);
    QCoreApplication::processEvents();
    QMdiSubWindow* plain = w.mdiArea()->activeSubWindow();
    const QSize opened = plain->size();
    command(QStringLiteral("&Cascade"));
    EXPECT_EQ(plain->size(), opened);
    for (QMdiSubWindow* window : w.mdiArea()->subWindowList())
        EXPECT_TRUE(room.contains(window->geometry())) << window->windowTitle().toStdString();
}

// A minimised window lies along the foot of the workspace; tiling the
// others stops above it, so that it stays in sight to be restored by mouse.
TEST_P(MainWindowTest, TilingLeavesAMinimisedWindowInSight)
{
    shell::frmMain& w = startAt(QSize(1200, 900));
    w.tabWindow()->setCurrentIndex(1);
    for (ViewKind kind : {ViewKind::Contacts, ViewKind::Planner, ViewKind::Accounts})
        w.openArea(kind);
    QCoreApplication::processEvents();
    const auto windows = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);
    QMdiSubWindow* minimised = windows[1];
    minimised->showMinimized();
    QCoreApplication::processEvents();
    const QRect room = w.mdiArea()->viewport()->rect();
    ASSERT_TRUE(room.contains(minimised->geometry()));
    const auto topmostAt = [&](QPoint at) -> QMdiSubWindow* {
        for (QWidget* hit = w.mdiArea()->viewport()->childAt(at); hit; hit = hit->parentWidget())
            if (auto* window = qobject_cast<QMdiSubWindow*>(hit))
                return window;
        return nullptr;
    };
    for (const char* caption : {"Tile &Vertically", "&Tile Horizontally"}) {
        SCOPED_TRACE(caption);
        for (QAction* item : w.windowMenu()->actions())
            if (item->text() == QLatin1String(caption))
                item->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(minimised->isMinimized());
        EXPECT_EQ(topmostAt(minimised->geometry().center()), minimised) << "the minimised window is covered";
        int lowest = 0;
        for (QMdiSubWindow* window : {windows[0], windows[2]}) {
            EXPECT_FALSE(window->geometry().intersects(minimised->geometry())) << window->windowTitle().toStdString();
            EXPECT_EQ(topmostAt(window->geometry().topLeft() + QPoint(4, 4)), window) << "its title is covered";
            lowest = std::max(lowest, window->geometry().bottom());
        }
        EXPECT_EQ(lowest, minimised->geometry().top() - 1) << "the tiles reach down to the minimised window";
    }
}

TEST_P(MainWindowTest, ClosingAChildFreesItsAreaInBothModes)
{
    shell::frmMain& w = start();
    w.openArea(ViewKind::Contacts);
    shell::frmChild* first = w.dispatcher().ChildByKind(ViewKind::Contacts);
    ASSERT_TRUE(w.dispatcher().KindOpen(ViewKind::Contacts));
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.dispatcher().KindOpen(ViewKind::Contacts));
    EXPECT_TRUE(w.tbActions()->actions().isEmpty());
    w.openArea(ViewKind::Contacts);
    EXPECT_TRUE(w.dispatcher().KindOpen(ViewKind::Contacts));
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
}

TEST_P(MainWindowTest, ViewMenusAndToolbarForwardCommandKeys)
{
    shell::frmMain& w = start();
    w.openArea(ViewKind::Contacts);
    TestView* view = activeView();
    ASSERT_NE(view, nullptr);
    view->log.clear();
    w.tbActions()->actions().value(0)->trigger();
    // The view's action menu sits in the main window's menu bar while it is active.
    QAction* testMenu = nullptr;
    for (QAction* action : w.menuBar()->actions())
        if (action->text() == "&Test")
            testMenu = action;
    ASSERT_NE(testMenu, nullptr);
    testMenu->menu()->actions().value(0)->trigger();
    // A drop-down item of a toolbar button.
    w.tbActions()->actions().value(1)->menu()->actions().value(1)->trigger();
    // A click on a drop-down button itself is its own command.
    QWidget* print = w.tbActions()->widgetForAction(w.tbActions()->actions().value(1));
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(4, print->height() / 2));
    EXPECT_EQ(view->log.join("|"), "tbClick Save|tbClick New|menu 1 Env big|tbClick Print");

    // Other parts disable a button by its key.
    w.EnableToolBar("Save", false);
    EXPECT_FALSE(w.tbActions()->actions().value(0)->isEnabled());
    w.EnableToolBar("NoSuchButton", false);

    // The contact view is refreshed on request; another area is not.
    view->log.clear();
    w.Update();
    EXPECT_EQ(view->log.join("|"), "tbActivate");
    w.openArea(ViewKind::Accounts);
    activeView()->log.clear();
    w.Update();
    EXPECT_TRUE(activeView()->log.isEmpty());
}

TEST_P(MainWindowTest, AViewsUnhandledErrorIsShownAndItsWindowKept)
{
    shell::frmMain& w = start();
    w.openArea(ViewKind::Contacts);
    shell::frmChild* child = w.dispatcher().ChildByKind(ViewKind::Contacts);
    auto* view = dynamic_cast<TestView*>(child->u);
    child->tbClick("Fail");
    EXPECT_EQ(messages.texts().join("|"), "The record is locked by another workstation.");
    // A view that fails to answer whether it may close keeps its window.
    view->failUnload = true;
    EXPECT_FALSE(child->close());
    EXPECT_TRUE(w.dispatcher().KindOpen(ViewKind::Contacts));
    EXPECT_EQ(messages.texts().size(), 2);
    view->failUnload = false;
}

TEST_P(MainWindowTest, CloseAllWindowsStopsAtTheFirstRefusal)
{
    shell::frmMain& w = start();
    w.openArea(ViewKind::Contacts);
    w.openArea(ViewKind::Accounts);
    dynamic_cast<TestView*>(w.dispatcher().ChildByKind(ViewKind::Contacts)->u)->refuseUnload = true;
    EXPECT_FALSE(w.dispatcher().CloseAllWindows());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The accounts window (active, asked first) closed; the refusing one stayed.
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(w.dispatcher().KindOpen(ViewKind::Contacts));
    EXPECT_FALSE(w.dispatcher().KindOpen(ViewKind::Accounts));
}

TEST_P(MainWindowTest, ViewRefusingToCloseCancelsTheExit)
{
    db().Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {session.logon, session.id});
    shell::frmMain& w = start();
    w.openArea(ViewKind::Contacts);
    dynamic_cast<TestView*>(w.dispatcher().ChildByKind(ViewKind::Contacts)->u)->refuseUnload = true;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.sessionEnded());
    EXPECT_TRUE(db().isOpen());
    EXPECT_EQ(countRts(session.id), 1);
    // No window state was stored either.
    EXPECT_FALSE(options->GetOption(8, "System").isValid());
    EXPECT_TRUE(w.tmrAlarms()->isActive());
}

TEST_P(MainWindowTest, NormalExitRemovesOnlyThisSessionsRow)
{
    // Another workstation of the same user, and another user.
    db().Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {session.logon.addSecs(-3600), session.id});
    db().Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {session.logon, session.id + 1});
    db().Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {session.logon, session.id});
    shell::frmMain& w = start();
    w.openArea(ViewKind::Contacts);
    shell::sessionRecentLists().AddToRecent(5, "Ann", RecordKind::Contact);
    ASSERT_EQ(countRts(session.id), 2);
    w.fileItem(103)->trigger(); // File, Exit
    EXPECT_TRUE(w.sessionEnded());
    EXPECT_FALSE(db().isOpen());
    EXPECT_FALSE(w.tmrAlarms()->isActive());

    DBase& other = second();
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM rts WHERE uid = ?"), {session.id}).toInt(), 1);
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM rts WHERE uid = ?"), {session.id + 1}).toInt(), 1);
    // The window state was stored for this user.
    OptionsStore stored(other);
    stored.LoadOptions(session.id);
    EXPECT_TRUE(stored.GetOption(8, "System").isValid());
    EXPECT_TRUE(stored.GetOption(11, "System").isValid());
    // So were the recent lists.
    shell::RecentLists recent;
    recent.LoadRecentLists(stored);
    EXPECT_EQ(recent.list(RecordKind::Contact)[0].id, 5);
    shell::sessionRecentLists().RemoveFromRecent(5, RecordKind::Contact);
}

TEST_P(MainWindowTest, AWindowPlacementIsStoredWholeOrNotAtAll)
{
    options->LoadOptions(session.id);
    ASSERT_TRUE(shell::MainWindowSettings::savePlacement(*options, {0, 100, 200, 3000, 4000}));
    // The last of the five values cannot be written.
    refuseWrites(db(), "options", "NEW.value12 = '4444'");
    EXPECT_FALSE(shell::MainWindowSettings::savePlacement(*options, {2, 111, 222, 3333, 4444}));
    OptionsStore stored(db());
    stored.LoadOptions(session.id);
    const shell::WindowPlacement p = shell::MainWindowSettings::loadPlacement(stored, 1, 1);
    EXPECT_EQ(QList<int>({p.state, p.top, p.left, p.width, p.height}), QList<int>({0, 100, 200, 3000, 4000}));
}

// Counts the checks the main window asks for.
struct CountingAlarms : shell::AlarmChecker {
    void checkAlarms() override { ++checks; }
    int contactOpenedFromAlarm() const override { return contact; }
    int checks = 0;
    int contact = 0;
};

TEST_P(MainWindowTest, AlarmTimerChecksOnEverySecondTick)
{
    int loads = 0;
    CountingAlarms alarms;
    int& checks = alarms.checks;
    shell::sessionStartSteps().add(QStringLiteral("alarms"), 100, [&] {
        ++loads;
        EXPECT_EQ(checks, 0) << "loaded before the first check";
    });
    shell::setAlarmChecker(&alarms);
    shell::frmMain& w = start();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(checks, 1); // the session start checks once itself
    EXPECT_TRUE(w.tmrAlarms()->isActive());
    EXPECT_EQ(w.tmrAlarms()->interval(), 15000);
    const int expected[] = {1, 2, 2, 3, 3, 4};
    for (int tick = 0; tick < 6; ++tick) {
        w.tickAlarms();
        EXPECT_EQ(checks, expected[tick]) << "tick " << tick + 1;
    }
}

// The clock in the status bar shows the minute as the user's locale writes
// a short time, never seconds: it is set only every alarm tick.
TEST_P(MainWindowTest, TheClockShowsTheMinuteInTheLocalesShortForm)
{
    const QLocale previous;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    struct Case {
        const char* name;
        QLocale locale;
        QString format; ///< the minute as that locale writes it
    };
    const Case cases[] = {
        {"the C locale, whose short form has seconds", QLocale::c(), QStringLiteral("HH:mm")},
        {"United States English", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("h:mm AP")},
        {"German", QLocale(QLocale::German, QLocale::Germany), QStringLiteral("HH:mm")},
    };
    shell::frmMain& w = start();
    auto* clock = w.findChild<QLabel*>(QStringLiteral("StatusTime"));
    ASSERT_TRUE(clock);
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        const QTime before = QTime::currentTime();
        w.tickAlarms();
        const QTime after = QTime::currentTime();
        const QString shown = clock->text();
        EXPECT_TRUE(shown == c.locale.toString(before, c.format) || shown == c.locale.toString(after, c.format))
            << c.name << ": " << shown.toStdString();
        EXPECT_TRUE(clock->isVisible()) << c.name;
    }
}

TEST_P(MainWindowTest, SessionStartRunsTheStepsByRankAroundTheShellsOwn)
{
    QStringList ran;
    options->LoadOptions(session.id);
    options->SaveOption(15, "Options", "1"); // message polling on: its first poll marks its place
    shell::shellServices().showUnreadMessages = [&](int) {
        ran << QStringLiteral("messages");
        return false;
    };
    shell::SessionStartSteps& steps = shell::sessionStartSteps();
    const struct {
        const char* name;
        int rank;
    } added[] = {
        {"field maps", shell::SessionStartRank::Timers + 100},
        {"user fields", shell::SessionStartRank::Messages + 100},
        {"alarms", 100},
        {"code tables", shell::SessionStartRank::RecentLists + 100},
        {"after user fields", shell::SessionStartRank::Messages + 100},
    };
    for (const auto& a : added)
        steps.add(QString::fromLatin1(a.name), a.rank, [&ran, name = a.name] { ran << QString::fromLatin1(name); });
    steps.add(QStringLiteral("alarms"), 100, [&ran] { ran << QStringLiteral("alarms again"); }); // replaces
    EXPECT_EQ(steps.names().join(u'|'), "alarms|user fields|after user fields|code tables|field maps");

    shell::frmMain& w = start();
    EXPECT_EQ(ran.join(u'|'), "alarms again|messages|user fields|after user fields|code tables|field maps");
    EXPECT_TRUE(w.tmrAlarms()->isActive());
    steps.remove(QStringLiteral("code tables"));
    EXPECT_FALSE(steps.has(QStringLiteral("code tables")));
}

TEST_P(MainWindowTest, MessagePollingFollowsTheOptions)
{
    struct Case {
        const char* name;
        QVariant on;
        QVariant seconds;
        bool active;
        int interval;
    };
    const Case cases[] = {
        {"off by default", {}, {}, false, 0},
        {"on every 10 seconds", "1", "10", true, 10000},
        {"unreadable interval", "1", "soon", true, 30000},
        {"longer than the timer holds", "1", "9999999", true, std::numeric_limits<int>::max() / 1000 * 1000},
    };
    int polls = 0;
    shell::shellServices().showUnreadMessages = [&](int userId) {
        EXPECT_EQ(userId, session.id);
        ++polls;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options->LoadOptions(session.id);
        options->SaveOption(15, "Options", c.on);
        options->SaveOption(16, "Options", c.seconds);
        polls = 0;
        shell::frmMain& w = start();
        EXPECT_EQ(w.MessageTimer()->isActive(), c.active);
        EXPECT_EQ(polls, c.active ? 1 : 0); // polled once at once
        if (c.active) {
            EXPECT_EQ(w.MessageTimer()->interval(), c.interval);
            w.openArea(ViewKind::Contacts);
            activeView()->log.clear();
            w.pollMessages();
            EXPECT_EQ(activeView()->log.join("|"), "tbActivate"); // refreshed after showing messages
        }
        main.reset();
    }
}

TEST_P(MainWindowTest, FirstActivationOpensTheStartView)
{
    struct Case {
        const char* name;
        QVariant contactsFirst;  // Options 8
        QVariant homeFirst;      // Options 9
        QSet<int> rights;
        ViewKind opened;
    };
    shell::ViewRegistry::instance().add(ViewKind::Home, [](QWidget* parent) { return new TestView(0, parent); });
    const Case cases[] = {
        {"home by default", {}, {}, allRightNumbers(), ViewKind::Home},
        {"contacts asked for", "1", {}, allRightNumbers(), ViewKind::Contacts},
        {"contacts asked for without the right", "1", {}, {4}, ViewKind::None},
        {"neither", "0", "0", allRightNumbers(), ViewKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options->LoadOptions(session.id);
        options->SaveOption(8, "Options", c.contactsFirst);
        options->SaveOption(9, "Options", c.homeFirst);
        session.rights = c.rights;
        shell::frmMain& w = start();
        EXPECT_FALSE(w.picMainToolBar()->isEnabled());
        w.openStartViewOnce();
        w.openStartViewOnce(); // only the first activation opens anything
        EXPECT_TRUE(w.picMainToolBar()->isEnabled());
        EXPECT_EQ(w.dispatcher().GetActiveViewType(), c.opened);
        EXPECT_EQ(w.mdiArea()->subWindowList().size(), c.opened == ViewKind::None ? 0 : 1);
        main.reset();
    }
}

TEST_P(MainWindowTest, AlarmGoToBeforeTheFirstActivationKeepsTheStartViewClosed)
{
    shell::ViewRegistry::instance().add(ViewKind::Home, [](QWidget* parent) { return new TestView(0, parent); });
    CountingAlarms alarms;
    alarms.contact = 12;
    shell::setAlarmChecker(&alarms);
    shell::frmMain& w = start();
    w.openStartViewOnce();
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

TEST_P(MainWindowTest, WindowModeTabIsStoredAndAppliedToTheActiveWindow)
{
    shell::frmMain& w = start();
    w.openArea(ViewKind::Contacts);
    QMdiSubWindow* child = w.mdiArea()->currentSubWindow();
    ASSERT_TRUE(child->isMaximized());
    w.tabWindow()->setCurrentIndex(1);
    EXPECT_FALSE(child->isMaximized());
    EXPECT_EQ(options->GetOption(20, "Options").toString(), "1");
    w.tabWindow()->setCurrentIndex(0);
    EXPECT_TRUE(child->isMaximized());
    main.reset();

    // The next session starts in the stored mode.
    options->LoadOptions(session.id);
    options->SaveOption(20, "Options", 1);
    shell::frmMain& next = start();
    EXPECT_EQ(next.windowMode(), shell::WindowMode::Multiple);
    EXPECT_EQ(next.tabWindow()->currentIndex(), 1);
}

// A window made in single-window mode was never placed as a window of its
// own: switched to multiple-window mode it opens within the workspace and at
// what its view needs, not as a bare title bar or past the workspace's edge.
TEST_P(MainWindowTest, AWindowMadeInSingleWindowModeOpensWholeInMultipleWindowMode)
{
    shell::ViewRegistry::instance().add(ViewKind::Billing,
                                        [](QWidget* parent) { return new RoomyView(4, QSize(640, 420), parent); });
    shell::frmMain& w = startAt(QSize(1400, 1000));
    QCoreApplication::processEvents();
    w.openArea(ViewKind::Contacts);
    w.openArea(ViewKind::Billing);
    QCoreApplication::processEvents();
    QMdiSubWindow* child = w.mdiArea()->currentSubWindow();
    ASSERT_TRUE(child->isMaximized());
    w.tabWindow()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ASSERT_FALSE(child->isMaximized());
    const QRect room = w.mdiArea()->viewport()->rect();
    EXPECT_TRUE(room.contains(child->geometry())) << "the window lies past the workspace";
    EXPECT_GE(child->widget()->width(), 640);
    EXPECT_GE(child->widget()->height(), 420) << "the window is cut to its title bar";

    // A view laid out by hand tells no minimum: its window comes back at its kind's size.
    w.tabWindow()->setCurrentIndex(0);
    w.mdiArea()->setActiveSubWindow(w.mdiArea()->subWindowList(QMdiArea::CreationOrder).front());
    QCoreApplication::processEvents();
    QMdiSubWindow* plain = w.mdiArea()->currentSubWindow();
    ASSERT_TRUE(plain->isMaximized());
    w.tabWindow()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(plain->width(), (8500 + 250) / 15) << "not at its kind's size";
    EXPECT_GT(plain->height(), 200) << "the window is cut to its title bar";
    EXPECT_TRUE(room.contains(plain->geometry()));
}

TEST_P(MainWindowTest, GeometryComesBackFromTheLastExit)
{
    struct Case {
        const char* name;
        int state;
        bool maximised;
    };
    const Case cases[] = {{"normal", 0, false}, {"minimised", 1, true}, {"maximised", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options->LoadOptions(session.id);
        shell::WindowPlacement p;
        p.state = c.state;
        p.top = 150;
        p.left = 300;
        p.width = 9000;
        p.height = 6000;
        shell::MainWindowSettings::savePlacement(*options, p);
        main = std::make_unique<shell::frmMain>(db(), *options);
        main->MainStartSession(session);
        EXPECT_EQ(main->windowState().testFlag(Qt::WindowMaximized), c.maximised);
        if (!c.maximised) {
            EXPECT_EQ(main->geometry(), QRect(20, 10, 600, 400));
        }
        main.reset();
    }
}

// Bounds stored on a screen no longer attached, or past any screen, opened
// the main window where it could be neither seen nor moved.
TEST_P(MainWindowTest, AWindowStoredOffTheScreensOpensOnOne)
{
    struct Case {
        const char* name;
        QString top, left, width, height;
        QRect expected;   // empty: kept at the top-left corner of the screen, no larger than it
        bool least = false;  // opened at the stored corner, no smaller than the window's least size
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const Case cases[] = {
        {"on a screen far below", "150000000", "300", "9000", "6000", QRect(screen.topLeft(), QSize(600, 400))},
        {"on a screen to the left", "150", "-90000", "9000", "6000", QRect(screen.topLeft(), QSize(600, 400))},
        {"past what a number holds", "1e30", "-1e30", "9000", "6000", QRect(0, 0, 600, 400)},
        {"wider and taller than the screen", "150", "300", "1e12", "900000000", {}},
        {"half past the screen's right edge", "150", QString::number((screen.right() - 100) * 15), "9000", "6000",
         QRect(screen.right() - 100, 10, 600, 400)},
        {"a few twips wide and high", "150", "300", "15", "15", {}, true},
        {"a few twips high", "150", "300", "9000", "30", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options->LoadOptions(session.id);
        ASSERT_TRUE(options->SaveOptions(QStringLiteral("System"),
                                         {{8, 0}, {9, c.top}, {10, c.left}, {11, c.width}, {12, c.height}}));
        main = std::make_unique<shell::frmMain>(db(), *options);
        main->MainStartSession(session);
        const QRect got = main->geometry();
        if (c.least) {
            // A window too small to show its menu and bars opens at the least size that shows them.
            const QSize stored(c.width.toInt() / 15, c.height.toInt() / 15);
            EXPECT_EQ(got.topLeft(), QPoint(20, 10));
            EXPECT_EQ(got.size(), stored.expandedTo(main->minimumSizeHint()));
            EXPECT_GT(main->minimumSizeHint().height(), 2 * main->menuBar()->sizeHint().height());
        } else if (c.expected.isEmpty()) {
            EXPECT_EQ(got.topLeft(), QPoint(20, 10));
            EXPECT_EQ(got.size(), screen.size());
        } else {
            EXPECT_EQ(got, c.expected);
        }
        main.reset();
    }
}

TEST_P(MainWindowTest, PrintOnlyReportOpensOneWindowPerItem)
{
    shell::shellServices().selectReports = [](QVariant&, bool, std::shared_ptr<shell::ReportParameters>& params, QObject*, int,
                                       bool) {
        params = std::make_shared<shell::ReportParameters>();
        params->ReportGroup = 5;
        params->PrintOnly = true;
        params->SetItems({"Ann", "Bob", "Cy"}, {11, 12, 13});
        return true;
    };
    shell::frmMain& w = start();
    ASSERT_TRUE(w.fileItem(9)->isVisible());
    w.tabWindow()->setCurrentIndex(1);
    w.openArea(ViewKind::Reports);
    const auto windows = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* view = dynamic_cast<TestView*>(qobject_cast<shell::frmChild*>(windows[i])->u);
        // The report window loads before it takes its menus.
        EXPECT_EQ(view->log.mid(0, 2).join("|"), "tbLoad 5|GoMenu") << "window " << i;
        const auto params = view->lastParam1.value<std::shared_ptr<shell::ReportParameters>>();
        ASSERT_TRUE(params);
        QStringList names;
        QList<int> ids;
        EXPECT_EQ(params->GetItems(names, ids), 1);
        EXPECT_EQ(ids.value(0), 11 + i);
        EXPECT_EQ(params->CurrentNumber, i);
    }

    // In single-window mode the one report window is reloaded for each item.
    w.mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.tabWindow()->setCurrentIndex(0);
    w.openArea(ViewKind::Reports);
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    auto* view = dynamic_cast<TestView*>(w.dispatcher().ChildByKind(ViewKind::Reports)->u);
    EXPECT_EQ(view->log.count("ClearOld"), 2);
}

TEST_P(MainWindowTest, AReportWindowShowsAFilledRunWithoutTheReportSelection)
{
    // No report selection in this program: runs come filled from the views.
    shell::frmMain& w = start();
    EXPECT_FALSE(w.fileItem(9)->isVisible()) << "the File menu offers no run it cannot ask for";
    EXPECT_TRUE(w.dispatcher().isAvailable(ViewKind::Reports));
    EXPECT_FALSE(w.dispatcher().canOpen(ViewKind::Reports));
    EXPECT_FALSE(w.dispatcher().OpenReportWindow({.reportGroup = 5}));
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());

    auto params = std::make_shared<shell::ReportParameters>();
    params->ReportGroup = 5;
    params->SetReportIDs({7});
    EXPECT_TRUE(w.dispatcher().OpenReportWindow({.reportGroup = 5, .direct = true, .params = params}));
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.dispatcher().GetActiveViewType(), ViewKind::Reports);
}

TEST_P(MainWindowTest, AReportWindowWhoseRunsShowNothingDoesNotStayOpen)
{
    struct Case {
        const char* name;
        int mode; ///< the Window tab: 0 single, 1 multiple
        bool refused;
        int windows; ///< report windows left after the run
    };
    const Case cases[] = {
        {"multiple windows, shown", 1, false, 1},
        {"multiple windows, refused", 1, true, 0},
        {"single window, shown", 0, false, 1},
        {"single window, refused", 0, true, 0},
    };
    shell::frmMain& w = start();
    auto params = std::make_shared<shell::ReportParameters>();
    params->ReportGroup = 5;
    params->SetReportIDs({7});
    for (const Case& c : cases) {
        w.mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.tabWindow()->setCurrentIndex(c.mode);
        if (c.mode == 0) {
            // The one report window of single-window mode is already open and is reloaded.
            ASSERT_TRUE(w.dispatcher().OpenReportWindow({.reportGroup = 5, .direct = true, .params = params})) << c.name;
            ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1) << c.name;
        }
        TestView::loadsShowNothing() = c.refused;
        w.dispatcher().OpenReportWindow({.reportGroup = 5, .direct = true, .params = params});
        TestView::loadsShowNothing() = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        int open = 0;
        for (QMdiSubWindow* window : w.mdiArea()->subWindowList())
            if (auto* child = qobject_cast<shell::frmChild*>(window); child && !child->isClosing() && child->isVisible())
                ++open;
        EXPECT_EQ(open, c.windows) << c.name;
        if (c.windows == 0) {
            EXPECT_NE(w.dispatcher().GetActiveViewType(), ViewKind::Reports) << c.name;
        }
    }
}

TEST(PhoneLabelComboTest, AppendsTheTwentyTwoLabelsAfterExistingItems)
{
    QComboBox combo;
    combo.addItem("first");
    shell::FillPhoneLabelCombo(&combo);
    ASSERT_EQ(combo.count(), 23);
    EXPECT_EQ(combo.itemText(1), "Home");
    EXPECT_EQ(combo.itemText(6), "E-mail");
    EXPECT_EQ(combo.itemText(22), "Other 2");
}

TEST_P(MainWindowTest, BarsAndLeftToolbarLookFollowTheOptions)
{
    struct Case {
        const char* name;
        QVariant look, top, left, status;
        bool topShown, leftShown, statusShown;
        int width;            // pixels: 800 or 700 twips
        const char* labels;   // caption colour
    };
    const Case cases[] = {
        {"defaults", {}, {}, {}, {}, true, true, true, 700 / 15, "black"},
        {"white", 0, {}, {}, {}, true, true, true, 800 / 15, "black"},
        {"picture", 2, {}, {}, {}, true, true, true, 800 / 15, "white"},
        {"grey, bars hidden", 3, 0, 0, 0, false, false, false, 800 / 15, "white"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options->LoadOptions(session.id);
        options->SaveOption(4, "Options", c.look);
        options->SaveOption(5, "Options", c.top);
        options->SaveOption(6, "Options", c.left);
        options->SaveOption(7, "Options", c.status);
        shell::frmMain& w = start();
        EXPECT_EQ(w.picTopToolBar()->isVisible(), c.topShown);
        EXPECT_EQ(w.picMainToolBar()->isVisible(), c.leftShown);
        EXPECT_EQ(w.statusBar()->isVisible(), c.statusShown);
        EXPECT_EQ(w.picMainToolBar()->minimumWidth(), c.width);
        EXPECT_TRUE(w.picMainToolBar()->styleSheet().contains(QStringLiteral("color: %1").arg(c.labels)));
        main.reset();
    }
}

// The caption of an area button stands out from what is drawn behind it in
// every look, also while the pointer is over the button: over a look with
// white captions the lit button was as light as its caption.
TEST_P(MainWindowTest, AnAreaButtonsCaptionStaysReadableUnderThePointer)
{
    // The spread of lightness in the caption's strip: small when the caption
    // cannot be told from what lies under it.
    const auto captionContrast = [](QWidget* button) {
        // Grabbed from the bar, so that the bar's own background is under it.
        const QImage image = button->parentWidget()->grab(button->geometry()).toImage();
        int lightest = 0;
        int darkest = 255;
        for (int y = image.height() * 2 / 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x) {
                const int l = qGray(image.pixel(x, y));
                lightest = std::max(lightest, l);
                darkest = std::min(darkest, l);
            }
        return lightest - darkest;
    };
    for (int look : {0, 1, 2, 3}) {
        SCOPED_TRACE(look);
        options->LoadOptions(session.id);
        options->SaveOption(4, "Options", look);
        shell::frmMain& w = start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QWidget* button = w.picMainToolBar()->widgetForAction(w.areaButton(ViewKind::Contacts));
        ASSERT_NE(button, nullptr);
        EXPECT_GT(captionContrast(button), 100) << "at rest";
        button->setAttribute(Qt::WA_UnderMouse, true);
        EXPECT_GT(captionContrast(button), 100) << "under the pointer";
        main.reset();
    }
}

// Every area's button shows its picture at the bar's size: a picture the
// desktop has only small (the accounts' disk, without an icon theme) was
// drawn at a quarter of the others' room.
TEST_P(MainWindowTest, EveryAreaButtonShowsItsPictureAtTheBarsSize)
{
    shell::frmMain& w = start();
    const QSize room = w.picMainToolBar()->iconSize();
    for (ViewKind kind : {ViewKind::Contacts, ViewKind::Planner, ViewKind::Accounts}) {
        SCOPED_TRACE(int(kind));
        QAction* button = w.areaButton(kind);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->icon().actualSize(room), room);
    }
}

// Where the desktop never activates the new main window (focus-stealing
// prevention, no window manager), its area buttons must work all the same.
TEST_P(MainWindowTest, AClickOnAnAreaButtonOpensTheAreaWithoutActivation)
{
    main = std::make_unique<shell::frmMain>(db(), *options);
    main->MainStartSession(session);
    main->setAttribute(Qt::WA_ShowWithoutActivating);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    QCoreApplication::processEvents();
    QWidget* button = main->picMainToolBar()->widgetForAction(main->areaButton(ViewKind::Accounts));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(main->dispatcher().KindOpen(ViewKind::Accounts));
}

TEST_P(MainWindowTest, WindowMenuClosesThroughTheViews)
{
    shell::frmMain& w = start();
    w.areaButton(ViewKind::Contacts)->trigger(); // the left toolbar's Contacts button
    w.areaButton(ViewKind::Accounts)->trigger();
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 2);
    auto* accounts = dynamic_cast<TestView*>(w.dispatcher().ChildByKind(ViewKind::Accounts)->u);
    accounts->refuseUnload = true;
    w.runWindowCommand(5); // Close Active Window: the view refuses
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);
    accounts->refuseUnload = false;
    w.runWindowCommand(5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    w.runWindowCommand(0); // tiling never fails, whatever is open
    w.runWindowCommand(1);
    w.runWindowCommand(2);
    w.runWindowCommand(6); // Close All Windows
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    w.runWindowCommand(5); // nothing left to close
}

TEST_P(MainWindowTest, DocumentsRunTheirServiceWithoutAWindow)
{
    {
        shell::frmMain& w = start();
        EXPECT_FALSE(w.fileItem(6)->isVisible()); // no service: no entry
        main.reset();
    }
    int opened = 0;
    shell::shellServices().openDocuments = [&] { ++opened; };
    shell::frmMain& w = start();
    ASSERT_TRUE(w.fileItem(6)->isVisible());
    w.fileItem(6)->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

// Each of the first nine windows listed in the Window menu is chosen by its
// digit; the tenth and later have none, so "1" still chooses the first at once.
TEST_P(MainWindowTest, TheWindowMenusDigitsChooseOneWindowEach)
{
    shell::frmMain& w = start();
    w.tabWindow()->setCurrentIndex(1);
    for (int i = 0; i < 11; ++i)
        w.openArea(i % 2 ? ViewKind::Accounts : ViewKind::Contacts);
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 11);
    emit w.windowMenu()->aboutToShow();
    QStringList keys;
    for (QAction* item : w.windowMenu()->actions())
        if (item->isCheckable())
            keys << QKeySequence::mnemonic(item->text()).toString();
    EXPECT_EQ(keys, (QStringList{"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6", "Alt+7", "Alt+8", "Alt+9", "", ""}));
}

// The Window menu lists each open window by its title as the title bar
// shows it: an ampersand in a record's or a page's name is no mnemonic.
TEST_P(MainWindowTest, TheWindowMenuListsTitlesAsTheyRead)
{
    // What a menu item reads: "&&" is an ampersand, a lone "&" marks the mnemonic.
    const auto shown = [](QString text) {
        text.replace(QLatin1String("&&"), QString(QChar(0x1)));
        text.remove(u'&');
        return text.replace(QChar(0x1), u'&');
    };
    shell::frmMain& w = start();
    w.tabWindow()->setCurrentIndex(1);
    w.openArea(ViewKind::Contacts);
    QMdiSubWindow* window = w.mdiArea()->currentSubWindow();
    ASSERT_NE(window, nullptr);
    window->setWindowTitle("Web Browser - Office News & Views");
    emit w.windowMenu()->aboutToShow();
    QStringList listed;
    for (QAction* item : w.windowMenu()->actions())
        if (item->isCheckable())
            listed << shown(item->text());
    EXPECT_EQ(listed, QStringList{"1 Web Browser - Office News & Views"});
}

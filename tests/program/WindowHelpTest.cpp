// F1 in the program as apps/tavrell/main.cpp wires it: every window and
// every area opens a help page of its own.

#include "ProgramInstall.h"
#include "catalog/ListStore.h"
#include "catalog/SessionDictionary.h"
#include "catalog/ui/SelectListDialog.h"
#include "controls/ui/vText.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "home/ui/WebBrowser.h"
#include "lists/ui/frmListEdit.h"
#include "projects/LibraryStore.h"
#include "projects/ui/frmRefLib.h"
#include "reports/window/ui/frmReportSelect.h"
#include "shell/HelpTopics.h"
#include "shell/RecordAccess.h"
#include "shell/ViewKind.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmMain.h"
#include "support/HelpPagesCheck.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;

namespace {

const QUrl MainWindowPage(QStringLiteral("qrc:/help/main-window.html"));

class WindowHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        DBase::Current().createDatabase(ConnectionSettings::sqlite(m_dir.filePath("office.db")));
        m_main = std::make_unique<shell::frmMain>(DBase::Current(), sessionOptions());
        m_program = std::make_unique<shell::ProgramContext>(DBase::Current(), *m_main);
        installProgram(*m_program);
        m_main->show();
    }
    void TearDown() override
    {
        if (shell::HelpWindow* help = shell::HelpWindow::current())
            delete help;
        currentSession() = Session();
        m_program.reset();
        m_main.reset();
        DBase::Current().CloseDB();
    }

    /// Presses F1 on `control` of a window shown over the main window; the page the help window shows.
    QString pressF1(QWidget* window, QWidget* control)
    {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::keyClick(control ? control : window, Qt::Key_F1);
        shell::HelpWindow* help = shell::HelpWindow::current();
        if (!help)
            return {};
        EXPECT_TRUE(help->isVisible());
        EXPECT_NE(help->windowTitle(), QStringLiteral("Tavrell Help")) << "the page has a title";
        return help->txtHelp->source().toString();
    }

    QTemporaryDir m_dir;
    test::ScriptedMessages m_messages;
    std::unique_ptr<shell::frmMain> m_main;
    std::unique_ptr<shell::ProgramContext> m_program;
};

} // namespace

// Every window the program registers opens a page of its own, which the
// help window can read, with its title.
TEST_F(WindowHelpTest, EveryRegisteredWindowOpensAPageOfItsOwn)
{
    // The logon and the new office's form share the page on the office database.
    test::expectEveryWindowHasItsOwnPage(MainWindowPage, {"tavrell::LogonDialog", "tavrell::FirstRunDialog"});
    // The windows of the issue are among them, by their class.
    for (const QMetaObject* window : {&reports::frmReportSelect::staticMetaObject,
                                      &lists::frmListEdit::staticMetaObject, &projects::frmRefLib::staticMetaObject,
                                      &catalog::SelectListDialog::staticMetaObject})
        EXPECT_NE(shell::HelpTopics::instance().windowContext(window), 0) << window->className();
}

// Every area the File menu can open has a page of its own: by the window's
// help context, or (the web browser, whose window has none) by its view.
TEST_F(WindowHelpTest, EveryAreaOpensAPageOfItsOwn)
{
    const shell::HelpTopics& topics = shell::HelpTopics::instance();
    QMap<QUrl, ViewKind> areaOfPage;
    int areas = 0;
    for (int k = 0; k <= int(ViewKind::WebBrowser); ++k) {
        const auto kind = ViewKind(k);
        if (!shell::ViewRegistry::instance().has(kind))
            continue;
        ++areas;
        const std::string who = shell::viewKindInfo(kind).caption.toStdString();
        int context = shell::viewKindInfo(kind).helpContext;
        if (kind == ViewKind::WebBrowser) {
            EXPECT_EQ(context, 0) << "the web browser's window has no help context id";
            context = topics.windowContext(&home::WebBrowser::staticMetaObject);
        }
        const QUrl page = topics.pageFor(context);
        EXPECT_NE(page, shell::HelpTopics::contentsPage()) << who;
        EXPECT_NE(page, MainWindowPage) << who;
        EXPECT_FALSE(test::helpPageText(page).isEmpty()) << who << " " << page.toString().toStdString();
        EXPECT_FALSE(areaOfPage.contains(page)) << who << " shares its page";
        areaOfPage.insert(page, kind);
    }
    EXPECT_GE(areas, 10) << "every area of the program is registered";
}

// F1 in Select Report, the List/Search Wizard and the document library opens
// their pages, not the main window's.
TEST_F(WindowHelpTest, F1InSelectReportTheListWizardAndTheLibraryOpensTheirOwnPages)
{
    Session& session = currentSession();
    session.CurrentLogon = QStringLiteral("ann");
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    DBase::Current().setCurrentUserId(1);
    reports::frmReportSelect select(reports::ReportSelectServices::program(m_main.get()), m_main.get());
    EXPECT_EQ(pressF1(&select, select.cmdCancel), "qrc:/help/report-selection.html#select-report");
    EXPECT_EQ(shell::HelpWindow::current()->windowTitle(), "Tavrell Help - Choosing reports");
    select.hide();

    catalog::DataDictionary& dictionary = catalog::sessionDictionary().dictionary();
    catalog::ListStore store(DBase::Current(), dictionary, Visibility::of(currentSession()));
    lists::frmListEdit wizard({DBase::Current(), store, dictionary, {}, [](Right) { return true; }}, true, m_main.get());
    EXPECT_EQ(pressF1(&wizard, wizard.txtName->field()), "qrc:/help/lists.html#list-wizard");
    EXPECT_EQ(shell::HelpWindow::current()->windowTitle(), "Tavrell Help - Marketing lists");
    wizard.hide();

    projects::LibraryServices services;
    services.store = std::make_shared<projects::LibraryStore>(DBase::Current(), shell::recordAccess());
    projects::frmRefLib library(services, m_main.get());
    EXPECT_EQ(pressF1(&library, nullptr), "qrc:/help/library.html#library");
    EXPECT_EQ(shell::HelpWindow::current()->windowTitle(), "Tavrell Help - The document library");

    // The main window itself still opens its own page.
    library.hide();
    m_main->activateWindow();
    EXPECT_EQ(pressF1(m_main.get(), nullptr), MainWindowPage.toString());
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join('\n').toStdString();
}

// The program as apps/tavrell/main.cpp wires it: every hook a visible
// command calls is set, or the command is not offered.

#include "ProgramInstall.h"
#include "activities/ui/ActivitiesInstall.h"
#include "billing/ui/BillingInstall.h"
#include "contacts/ui/ContactsInstall.h"
#include "controls/GridServices.h"
#include "controls/ui/genGrid.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Rights.h"
#include "foundation/Session.h"
#include "performance/ui/PerformanceInstall.h"
#include "planner/ui/PlannerInstall.h"
#include "positions/ui/PositionsInstall.h"
#include "records/ui/RecordsInstall.h"
#include "reports/designer/ui/frmReportDesign.h"
#include "reports/render/ReportRun.h"
#include "reports/window/ui/ReportWindowInstall.h"
#include "reports/window/ui/SelectReportsInstall.h"
#include "setup/ChangeTracking.h"
#include "setup/ui/SetupInstall.h"
#include "setup/ui/frmOptions.h"
#include "shell/HelpTopics.h"
#include "shell/SessionStartSteps.h"
#include "shell/ToolsCommands.h"
#include "shell/RecordAccess.h"
#include "shell/ViewKind.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/ViewRegistry.h"
#include "recordview/RecordSession.h"
#include "shell/ShellServices.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ShellInstall.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmProperties.h"
#include "shell/FindSearch.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"
#include "trading/ui/TradingInstall.h"
#include "trading/ui/frmTradeBlotter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;

namespace {

class ProgramContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        DBase::Current().createDatabase(ConnectionSettings::sqlite(m_dir.filePath("office.db")));
        m_main = std::make_unique<shell::frmMain>(DBase::Current(), sessionOptions());
        m_program = std::make_unique<shell::ProgramContext>(DBase::Current(), *m_main);
        // Exactly the program's own wiring.
        installProgram(*m_program);
    }
    void TearDown() override
    {
        currentSession() = Session();
        m_program.reset();
        m_main.reset();
        DBase::Current().CloseDB();
    }

    QTemporaryDir m_dir;
    test::ScriptedMessages m_messages;
    std::unique_ptr<shell::frmMain> m_main;
    std::unique_ptr<shell::ProgramContext> m_program;
};

} // namespace

// A grid's row as it was filled: its properties are of the row as stored
// now, and of a row deleted meanwhile there are none.
TEST_F(ProgramContextTest, AGridRowsPropertiesAreOfTheRowAsStoredNow)
{
    Session& session = currentSession();
    session.CurrentLogon = QStringLiteral("ann");
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    DBase& db = DBase::Current();
    const qint64 entry = db.insertReturningKey("INSERT INTO history (client_id, theText) VALUES (?, ?)", {1, "Call"});
    auto filled = db.OpenRecordset("SELECT * FROM history WHERE client_id = ?", {1});
    db.Execute("UPDATE history SET lastedit = ? WHERE id = ?", {QDateTime(QDate(2027, 5, 6), QTime(9, 30)), entry});
    QStringList shown;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (auto* form = qobject_cast<shell::frmProperties*>(QApplication::activeModalWidget())) {
            shown << form->lblProp[1]->text();
            form->cmdClose->click();
        }
    });
    closer.start();
    const controls::GridServices& services = controls::gridServices();
    services.showRecordProperties(*filled, "History");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("2027")) << shown[0].toStdString();

    db.Execute("DELETE FROM history WHERE id = ?", {entry});
    m_messages.clear();
    services.showRecordProperties(*filled, "History");
    EXPECT_EQ(shown.size(), 1) << "no properties of a row that is gone";
    EXPECT_EQ(m_messages.texts(), QStringList{shell::FindSearch::recordUnavailableMessage()});
}

// The record grids' commands: each runs through a hook of the grid services.
TEST_F(ProgramContextTest, EveryGridCommandHasItsHookOrIsNotOffered)
{
    const controls::GridServices& services = controls::gridServices();
    const struct {
        const char* name;
        bool set;
    } hooks[] = {
        {"openWindow", bool(services.openWindow)},
        {"showRecordProperties", bool(services.showRecordProperties)},
        {"showBusinessCard", bool(services.showBusinessCard)},
        {"deleteTheTrade", bool(services.deleteTheTrade)},
        {"transTypeName", bool(services.transTypeName)},
        {"transDisplayValue", bool(services.transDisplayValue)},
    };
    for (const auto& hook : hooks)
        EXPECT_TRUE(hook.set) << hook.name << " is offered by every grid that shows its rows";

    // A library document's copy has no hook until the document library
    // exists: the reference library's grid then does not offer it.
    controls::genGrid grid(DBase::Current(), sessionChangeStamps());
    grid.InitGrid({.table = QStringLiteral("reflib"), .useExtra = true, .extraCaption = QStringLiteral("&Get Copy...")});
    auto* extra = grid.findChild<QAction*>(QStringLiteral("mnExtra"));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->isVisible(), bool(services.getDocCopy))
        << "the Get Copy command is shown exactly when it can run";
}

// The model reports ask their investment objective; without the question
// they would end as if the user had cancelled.
TEST_F(ProgramContextTest, ReportRunsCanAskWhatTheyNeed)
{
    // The catalogue a run reads is built by the steps of the session start
    // that the subsystems added: the code tables, then the data dictionary.
    Session& session = currentSession();
    session.CurrentLogon = QStringLiteral("ann");
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    m_program->sessionStart().run(shell::SessionStartRank::RecentLists + 50, shell::SessionStartRank::RecentLists + 61);
    const reports::ReportRunServices run = reports::programRunServices();
    EXPECT_TRUE(run.selectObjective) << "model reports (kinds 76 to 78) ask the objective";
    EXPECT_TRUE(run.definition);
}

// The shell's own areas: Documents and Reports are offered only with their hooks.
TEST_F(ProgramContextTest, TheShellsAreasHaveTheirHooksOrAreNotOffered)
{
    const shell::ShellServices& services = shell::shellServices();
    EXPECT_TRUE(services.selectReports) << "the Reports area is part of the program";
    EXPECT_TRUE(services.showUnreadMessages) << "the message poll shows what it finds";
    for (QAction* action : m_main->findChildren<QAction*>()) {
        const QString text = action->text().remove(u'&');
        if (text == QStringLiteral("Documents") && action->isVisible()) {
            EXPECT_TRUE(services.openDocuments) << "a visible Documents command needs its hook";
        }
    }
}

// The set-up and options dialogs, and the billing view's arrangement, run
// through the commands and hooks set-up installs.
TEST_F(ProgramContextTest, SetupAndOptionsAreOfferedWithTheirDialogs)
{
    for (const char* key : {"Setup", "Options"})
        EXPECT_TRUE(shell::ToolsCommands::instance().has(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(billing::hasArrangementEditor()) << "the billing view offers \"Arrangement...\"";
}

// The dialler's Options button opens the options on their "Auto Dial" tab;
// the Tools command on the first.
TEST_F(ProgramContextTest, TheDiallersOptionsOpenOnTheAutoDialTab)
{
    const struct {
        const char* key;
        const char* tab;
    } cases[] = {{"OptionsAutoDial", "Auto Dial"}, {"Options", "General"}};
    Session& session = currentSession();
    session.CurrentLogon = QStringLiteral("ann");
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    for (const auto& c : cases) {
        QString shownTab;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<setup::frmOptions*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            shownTab = dialog->tabOptions->tabText(dialog->tabOptions->currentIndex());
            dialog->reject();
        });
        poll.start();
        ASSERT_TRUE(shell::ToolsCommands::instance().run(QString::fromLatin1(c.key), m_main.get())) << c.key;
        EXPECT_EQ(shownTab, QString::fromLatin1(c.tab)) << c.key << ": " << m_messages.texts().join(" | ").toStdString();
    }
}

// The product view titles its two ratings as the system set-up named them
// for the whole office, not by a row of the user's own.
TEST_F(ProgramContextTest, TheProductViewShowsTheRatingTitlesOfTheSetup)
{
    Session& session = currentSession();
    session.CurrentLogon = QStringLiteral("ann");
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    OptionsStore& options = sessionOptions();
    options.LoadOptions(1);
    ASSERT_TRUE(options.SaveOption(1, QStringLiteral("GlobalSetup"), QStringLiteral("Risk Score"), true));
    ASSERT_TRUE(options.SaveOption(2, QStringLiteral("GlobalSetup"), QStringLiteral("House View"), true));
    std::unique_ptr<shell::ChildView> view(m_program->views().create(ViewKind::Products, nullptr));
    options.LoadOptions(0);
    ASSERT_NE(view, nullptr);
    QStringList labels;
    for (const QLabel* label : view->widget()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Risk Score"))) << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("House View"))) << labels.join(" | ").toStdString();
}

// A user without the Reports right is not offered reports, as the File menu
// hides an area the user has no right to: a view's Reports menu and the
// trade blotter's Print show only with the right (the report window would
// refuse the run).
TEST_F(ProgramContextTest, ReportsAreOfferedOnlyWithTheReportsRight)
{
    for (const bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "with the Reports right" : "without it");
        Session& session = currentSession();
        session = Session();
        session.CurrentLogon = QStringLiteral("ann");
        session.VisibleUsers = {{"Ann", 1, 0, false}};
        QString rights(RightsTable::StoredLength, u'1');
        if (!reports)
            rights[rightIndex(Right::Reports)] = u'0';
        session.rights.setLevelRights(rights);
        ASSERT_EQ(session.Rights(Right::Reports), reports);
        std::unique_ptr<shell::ChildView> view(m_program->views().create(ViewKind::Products, nullptr));
        ASSERT_NE(view, nullptr);
        QWidget host;
        shell::ReportMenus menus = shell::ReportMenus::make(&host);
        view->GoReportsMenu(menus);
        EXPECT_EQ(menus.mnReports->menuAction()->isVisible(), reports);
        // The trade blotter prints through its reports.
        trading::frmTradeBlotter blotter(DBase::Current(), shell::recordAccess(), sessionChangeStamps());
        EXPECT_EQ(blotter.cmdPrint->isVisibleTo(&blotter), reports) << "the blotter's Print";
    }
}

// The session start reads the replica mark; only a replica's session has
// the synchronisation with its master to offer.
TEST_F(ProgramContextTest, TheSessionStartReadsTheReplicaMark)
{
    EXPECT_TRUE(shell::ToolsCommands::instance().has(QStringLiteral("RemoteSync")));
    const auto readMark = [] {
        shell::sessionStartSteps().run(setup::ReplicaMarkRank, setup::ReplicaMarkRank + 1);
        return currentSession().IsReplicaDatabase;
    };
    EXPECT_FALSE(readMark());
    setup::ChangeTracking::switchOn(DBase::Current(), setup::ChangeTracking::Role::Replica, QStringLiteral("master"));
    EXPECT_TRUE(readMark());
    DBase::Current().Execute(QStringLiteral("UPDATE sync_replica SET TSIsReplica = ?"), {false});
    EXPECT_FALSE(readMark());
}

// F1 in the report window opens the page of reports, which leads on to the
// designer's page; F1 in the report designer opens that page; a context no
// page claims opens the index.
TEST_F(ProgramContextTest, TheReportWindowAndTheDesignerOpenTheirPages)
{
    const shell::HelpTopics& topics = shell::HelpTopics::instance();
    const struct {
        const char* name;
        int context;
        QUrl page;
    } cases[] = {
        {"the report window", shell::viewKindInfo(ViewKind::Reports).helpContext, QUrl("qrc:/help/reports.html")},
        {"the report designer", reports::frmReportDesign::HelpContext, QUrl("qrc:/help/report-design.html")},
        {"a context without a page", 7777, shell::HelpTopics::contentsPage()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(topics.pageFor(c.context), c.page) << c.name;
    const QString index = topics.contentsHtml();
    for (const char* page : {"qrc:/help/reports.html", "qrc:/help/report-design.html"})
        EXPECT_TRUE(index.contains(QLatin1String(page))) << page << " is listed in the index";
    QFile reportsPage(":/help/reports.html");
    ASSERT_TRUE(reportsPage.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(reportsPage.readAll()).contains("qrc:/help/report-design.html"))
        << "the page leads on to the designer's";
}

// A record deleted on another workstation while a view shows it: its save is
// refused as deleted, and the view lets it go as after a delete of its own,
// clearing the record for a new one and offering Find, in every record view
// alike. The view kept the record on screen, and its tabs went on adding
// commitments and files to a record that was no longer there.
TEST_F(ProgramContextTest, EveryRecordViewLetsGoOfARecordDeletedElsewhereOnSave)
{
    Session& session = currentSession();
    session.CurrentLogon = QStringLiteral("ann");
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    session.rights.setLevelRights(QString(RightsTable::StoredLength, u'1'));
    DBase& db = DBase::Current();
    const auto contact = [&](const QString& name) {
        return int(db.insertReturningKey(
            QStringLiteral("INSERT INTO clients (Name, Surname, userid, PersType, Addr_Use, Phone1, Phone2, Phone3, "
                           "Phone4, Comments) VALUES (?, ?, 1, 'Prospect', 1, 0, 1, 2, 5, 'Stored note')"),
            {name, name.section(u' ', -1)}));
    };
    // The files' owner stays; the contact deleted is another.
    const int owner = contact(QStringLiteral("Ann Owner"));
    const auto file = [&](int intype) {
        return int(db.insertReturningKey(
            QStringLiteral("INSERT INTO files (intype, accnum, title, ownerid, notes) VALUES (?, ?, 'Stored', ?, 'Stored note')"),
            {intype, QStringLiteral("F%1").arg(intype), owner}));
    };
    const struct {
        const char* name;
        ViewKind kind;
        int id;
        const char* table;
    } cases[] = {
        {"contact", ViewKind::Contacts, contact(QStringLiteral("Bob Gone")), "clients"},
        {"investment account", ViewKind::Accounts, file(int(RecordKind::Account)), "files"},
        {"billing account", ViewKind::Billing, file(int(RecordKind::BillingAccount)), "files"},
        {"project", ViewKind::Projects, file(int(RecordKind::Project)), "files"},
        {"product", ViewKind::Products,
         int(db.insertReturningKey(QStringLiteral("INSERT INTO products (symbol, secname, theText) VALUES ('ZZQ', "
                                                  "'Stored', 'Stored note')"), {})),
         "products"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<shell::ChildView> view(m_program->views().create(c.kind, nullptr));
        ASSERT_NE(view, nullptr);
        QWidget* shown = view->widget();
        shown->resize(1000, 700);
        shown->show();
        m_messages.clear();
        view->Find(c.id, false, std::nullopt, false, 0);
        QPlainTextEdit* notes = nullptr;
        for (QPlainTextEdit* box : shown->findChildren<QPlainTextEdit*>())
            if (box->toPlainText() == QStringLiteral("Stored note"))
                notes = box;
        ASSERT_NE(notes, nullptr) << "the record is shown: " << m_messages.texts().join(u'|').toStdString();
        shown->activateWindow();
        notes->setFocus();
        notes->moveCursor(QTextCursor::End);
        QTest::keyClicks(notes, QStringLiteral(" and more"));
        db.Execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(QLatin1String(c.table)), {c.id});
        m_messages.clear();

        bool findOffered = false;
        test::whenModal<shell::frmFindFile>([&](shell::frmFindFile* find) {
            findOffered = true;
            QTest::mouseClick(find->cmdCancel, Qt::LeftButton);
        });
        view->tbClick(QStringLiteral("Save"));
        // One message, what happened and what the view did: the change
        // check's and the failed load's ("Can't Load") came one after the other.
        EXPECT_EQ(m_messages.texts(), QStringList{recordview::deletedOnSaveText()});
        EXPECT_TRUE(m_messages.texts().value(0).startsWith(
            QStringLiteral("The record you are trying to save has been deleted by another user.")));
        EXPECT_TRUE(findOffered);
        EXPECT_EQ(notes->toPlainText(), QString()) << "the view shows a new record";
        EXPECT_FALSE(view->hasUnsavedChanges());
    }
}

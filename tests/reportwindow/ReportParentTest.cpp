#include "FactoryFixtureForms.h"
#include "ReportRunFixture.h"

#include "foundation/DateText.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "positions/GetPortData.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ui/ReportRuns.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/ReportOutput.h"
#include "reports/render/ui/Reports.h"
#include "reports/render/ui/TSChart.h"
#include "reports/window/ReportWindowRules.h"
#include "reports/window/ui/ReportParent.h"
#include "reports/window/ui/frmReportSelect.h"
#include "shell/ReportParameters.h"
#include "shell/ui/ChildView.h"
#include "shell/ShellTestViews.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmChild.h"
#include "shell/ui/frmMain.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

/// A report window over stored definitions of the fixture's office, with
/// every dialog scripted.
class ReportParentTest : public test::ReportRunFixture {
protected:
    void SetUp() override
    {
        test::ReportRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        options = std::make_unique<OptionsStore>(db());
        options->LoadOptions(5);
        host = std::make_unique<QWidget>();
        host->resize(900, 600);
        actionMenus = shell::ActionMenus::make(host.get());
        reportMenus = shell::ReportMenus::make(host.get());
        toolbar = new QToolBar(host.get());
        lastReportFileName().clear();
    }
    void TearDown() override
    {
        window.reset();
        host.reset();
        options.reset();
        test::ReportRunFixture::TearDown();
    }

    ReportWindowServices windowServices()
    {
        ReportWindowServices s;
        s.newReport = [this](QWidget* parent) {
            auto* report = new Reports(services(), parent, ReportPrintOut{}, [](ViewKind, int) {});
            ReportOutputServices output;
            output.saveFileName = [this](const QString&, const QString& proposed) {
                proposals << proposed;
                return saveAnswer;
            };
            output.askWhatIf = [this](const QStringList&, const QList<int>&,
                                      const std::function<bool(trading::Transaction&)>& accept)
                -> std::optional<trading::Transaction> {
                if (!whatIf)
                    return std::nullopt;
                trading::Transaction trade = *whatIf;
                return accept(trade) ? std::optional(trade) : std::nullopt;
            };
            output.pageSetupDialog = [this](QPrinter& printer) {
                if (!pageSetupOrientation)
                    return false;
                printer.setPageOrientation(*pageSetupOrientation);
                return true;
            };
            output.db = &db();
            report->setOutputServices(output);
            ++reportsMade;
            return report;
        };
        s.definition = [this](ReportGroupKind group, qint32 id) -> ReportDef* {
            for (const auto& d : definitions)
                if (d->id() == id && d->ReportGroup() == group)
                    return d.get();
            return nullptr;
        };
        s.standards = [this](ReportGroupKind group, QStringList& names, QList<qint32>& ids) {
            for (const auto& d : definitions)
                if (d->ReportGroup() == group)
                    names << d->Name(), ids << d->id();
        };
        s.fillReportsMenu = [this](shell::ReportMenus& menus, ReportGroupKind group) {
            QStringList names;
            QList<qint32> ids;
            windowServices().standards(group, names, ids);
            while (menus.mnShowReports.size() < ids.size())
                menus.addReportSlot();
            for (int i = 0; i < ids.size(); ++i)
                shell::SetMenuItem(menus.mnShowReports, i, names[i], QString::number(ids[i]));
        };
        if (editorAnswer)
            s.editGraph = [this](TSChart& chart, const ReportDef&, catalog::RptContainer*) {
                ++editorShown;
                chart.TopTitle = QStringLiteral("Edited");
                if (editorChoice)
                    editorChoice(chart);
                return *editorAnswer;
            };
        if (formatAnswer)
            s.formatReport = [this](ReportDef& definition) {
                formatted << definition.id();
                if (*formatAnswer && redesign)
                    redesign(definition);
                return *formatAnswer;
            };
        s.mayFormat = [this](const ReportDef&) { return mayFormat; };
        if (offerSelection)
            s.selectReports = [this](ReportGroupKind group, QObject* caller, int) {
                ++selectionsAsked;
                EXPECT_EQ(group, ReportGroupKind::TradeBlotter);
                EXPECT_EQ(caller, window.get());
                return chosen;
            };
        s.options = options.get();
        s.message = [this](const QString& text) { messages << text; };
        return s;
    }

    /// Another window of `group` over the reports, beside the one `open` made.
    std::unique_ptr<ReportParent> openBeside(ReportGroupKind group, const QList<qint32>& reports,
                                             const QList<int>& items)
    {
        auto other = std::make_unique<ReportParent>(windowServices(), host.get());
        other->resize(880, 580);
        auto run = std::make_shared<shell::ReportParameters>(parameters(items));
        run->ReportGroup = code(group);
        run->SetReportIDs(reports);
        other->tbLoad(code(group), {}, QVariant::fromValue(run));
        return other;
    }
    /// Takes a definition out of those the runs and windows read, as Select
    /// Report's Delete does; the caller keeps it alive, as its group does.
    std::unique_ptr<ReportDef> takeDefinition(qint32 id)
    {
        std::unique_ptr<ReportDef> taken;
        for (auto& d : definitions)
            if (d->id() == id)
                taken = std::move(d);
        std::erase(definitions, nullptr);
        return taken;
    }

    /// The texts of the pages a report tab shows.
    static QStringList pageTexts(Reports* report)
    {
        QStringList texts;
        for (const ReportPage& page : report->output().pages())
            for (const PageItem& item : page.items)
                texts << item.text;
        return texts;
    }

    /// Opens a window of `group` over the reports, as the child window does.
    ReportParent& open(ReportGroupKind group, const QList<qint32>& reports, const QList<int>& items)
    {
        window.reset();
        window = std::make_unique<ReportParent>(windowServices(), host.get());
        window->resize(880, 580);
        params = std::make_shared<shell::ReportParameters>(parameters(items));
        params->ReportGroup = code(group);
        params->SetReportIDs(reports);
        window->tbLoad(code(group), {}, QVariant::fromValue(params));
        window->GoMenu(actionMenus);
        window->GoReportsMenu(reportMenus);
        toolbar->clear();
        window->GoTB(toolbar);
        return *window;
    }

    qint32 report(ReportGroupKind group, int type)
    {
        return stored({.group = group, .type = type, .detailFields = {QStringLiteral("accounts.accnum")}});
    }
    qint32 blotter() { return stored({.detailFields = {QStringLiteral("tradeblotter.transdate")}}); }
    /// Open positions grouped by product type with the share of market value
    /// the kind's default chart is drawn from.
    qint32 positionsByProductType()
    {
        return stored({.group = ReportGroupKind::Portfolio,
                       .type = 3,
                       .detailFields = {QStringLiteral("openpos.fMarketVal")},
                       .groupHeader = QStringLiteral("products.prod_cat_sectype"),
                       .groupSummaries = {QStringLiteral("PERCENT({openpos.fMarketVal},{products.prod_cat_sectype})")}});
    }

    QStringList keys() const
    {
        QStringList k;
        for (int i = 0; i < window->tabCount(); ++i)
            k << window->tabKey(i);
        return k;
    }

    trading::Transaction buy(int quantity)
    {
        trading::Transaction t;
        t.lAcctID = accountPat;
        t.lProdID = product;
        t.TransDate = QDateTime(QDate(2024, 7, 1), QTime(0, 0));
        t.sCarryDate = t.TransDate;
        t.fBuySellQuant = quantity;
        t.fQuanOnHand = quantity;
        t.fUnitPrice = *Price::parse(QStringLiteral("11"));
        t.fCarryPrice = t.fAdjUnitPrice = t.fAdjCarryPrice = t.fUnitPrice;
        return t;
    }

    bool enabled(const char* key) const
    {
        QAction* button = window->toolButton(QString::fromLatin1(key));
        return button && button->isEnabled();
    }

    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<QWidget> host;
    shell::ActionMenus actionMenus;
    shell::ReportMenus reportMenus;
    QToolBar* toolbar = nullptr;
    std::unique_ptr<ReportParent> window;
    std::shared_ptr<shell::ReportParameters> params;
    QStringList messages;
    QStringList proposals;
    QString saveAnswer;
    /// The page setup dialog's choice; none cancels it.
    std::optional<QPageLayout::Orientation> pageSetupOrientation;
    std::optional<trading::Transaction> whatIf;
    std::optional<bool> editorAnswer;
    /// What the user picks in the graph editor, beside its title.
    std::function<void(TSChart&)> editorChoice;
    int editorShown = 0;
    int reportsMade = 0;
    bool offerSelection = false;
    std::shared_ptr<shell::ReportParameters> chosen;
    int selectionsAsked = 0;
    std::optional<bool> formatAnswer;
    /// What the designer stores when the user saves, before it closes.
    std::function<void(ReportDef&)> redesign;
    QList<qint32> formatted;
    bool mayFormat = true;
};

TEST_P(ReportParentTest, ARunGetsOneTabPerReportInItsOrder)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = blotter(), b = blotter(), c = blotter();
    const struct {
        const char* name;
        QList<qint32> run;
        bool strip;
    } cases[] = {{"one report", {a}, false}, {"three reports", {a, b, c}, true}};
    for (const auto& k : cases) {
        ReportParent& w = open(ReportGroupKind::TradeBlotter, k.run, {});
        QStringList expected;
        for (qint32 id : k.run)
            expected << QString::number(id) + u'R';
        EXPECT_EQ(keys(), expected) << k.name;
        EXPECT_EQ(w.tabStripShown(), k.strip) << k.name;
        EXPECT_EQ(w.currentTab(), int(k.run.size()) - 1) << k.name << ": the last added stays selected";
        EXPECT_EQ(w.caption(), QStringLiteral("Reports - ") + w.tabCaption(int(k.run.size()) - 1)) << k.name;
        EXPECT_EQ(w.tabCaption(0), QStringLiteral("Run 1")) << k.name;
        EXPECT_EQ(w.StopUnload(), 0) << k.name << ": closing is never refused";
        EXPECT_EQ(w.tabCount(), 0) << k.name;
    }
}

TEST_P(ReportParentTest, AReportChosenAgainIsSelectedNotRunAgain)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QList<qint32> ids;
    for (int i = 0; i < 11; ++i)
        ids << blotter();
    ReportParent& w = open(ReportGroupKind::TradeBlotter, ids.mid(0, 2), {});
    w.tbReport(QString::number(ids[0]));
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_EQ(w.tabCount(), 2);
    EXPECT_EQ(w.buildCount(0), 1);
    EXPECT_EQ(w.caption(), QStringLiteral("Reports - Run 1"));

    for (int i = 2; i < 10; ++i)
        w.tbReport(QString::number(ids[i]));
    ASSERT_EQ(w.tabCount(), 10);
    EXPECT_TRUE(messages.isEmpty());

    // A report already shown is selected even with ten open.
    w.tbReport(QString::number(ids[3]));
    EXPECT_EQ(w.currentTab(), 3);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(w.buildCount(3), 1);

    w.tbReport(QString::number(ids[10]));
    EXPECT_EQ(messages, QStringList{QStringLiteral("No more than 10 Portfolio reports can be viewed at a time")});
    EXPECT_EQ(w.tabCount(), 10);

    // Heads of perspective submenus do nothing.
    w.tbReport(QStringLiteral("PortHasSubMenu0"));
    EXPECT_EQ(w.tabCount(), 10);
}

TEST_P(ReportParentTest, ReportsOfOneKindShareTheirData)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 first = blotter(), second = blotter();
    ReportParent& w = open(ReportGroupKind::TradeBlotter, {first, second}, {});
    ASSERT_EQ(w.tabCount(), 2);
    EXPECT_FALSE(w.reportAt(0)->run().dataShared());
    EXPECT_TRUE(w.reportAt(1)->run().dataShared());
    EXPECT_EQ(w.reportAt(0)->ReportData(), w.reportAt(1)->ReportData());
    EXPECT_FALSE(params->DataObj.isValid()) << "the parameters hold no report's data";

    // Portfolio reports of a Portfolio window share one engine, whatever their type.
    const qint32 open1 = report(ReportGroupKind::Portfolio, 3), cash = report(ReportGroupKind::Portfolio, 53);
    ReportParent& p = open(ReportGroupKind::Portfolio, {open1}, {accountPat, accountSam});
    // A report added from the menu offers what its built report allows.
    p.tbReport(QString::number(cash));
    ASSERT_EQ(p.tabCount(), 2);
    EXPECT_TRUE(enabled("whatif"));
    EXPECT_TRUE(enabled("NewGraph"));
    ASSERT_NE(p.reportAt(0)->run().engine(), nullptr);
    EXPECT_EQ(p.reportAt(0)->run().engine(), p.reportAt(1)->run().engine());
}

// A window of positions (as of the end) and a report of the period shares no
// engine between them: the trades of the period are those from its start.
TEST_P(ReportParentTest, AReportOfThePeriodBesidePositionsListsOnlyThePeriodsTrades)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 positions = report(ReportGroupKind::Portfolio, 3);
    const qint32 summary = stored({.group = ReportGroupKind::Portfolio,
                                   .type = 69,
                                   .detailFields = {QStringLiteral("openpos.TransDate"),
                                                    QStringLiteral("openpos.fBuySellQuant")},
                                   .display = PortfolioDisplayKind::TaxLots});
    window.reset();
    window = std::make_unique<ReportParent>(windowServices(), host.get());
    window->resize(880, 580);
    params = std::make_shared<shell::ReportParameters>(parameters({accountPat}, QDate(2024, 4, 1)));
    params->ReportGroup = code(ReportGroupKind::Portfolio);
    params->SetReportIDs({positions, summary});
    window->tbLoad(code(ReportGroupKind::Portfolio), {}, QVariant::fromValue(params));
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    auto* tabs = window->findChild<QTabBar*>(QStringLiteral("tabReports"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(window->currentTab(), 1);
    Reports* shown = window->reportAt(1);
    ASSERT_TRUE(shown && shown->isVisible());
    QStringList texts;
    for (const ReportPage& page : shown->viewer()->allPages())
        for (const PageItem& item : page.items)
            if (item.kind == PageItemKind::Text)
                texts << item.text;
    const QString all = texts.join(u'|');
    EXPECT_TRUE(all.contains(FormatShortDate(QDate(2024, 6, 30)))) << all.toStdString();
    EXPECT_FALSE(all.contains(FormatShortDate(QDate(2024, 1, 2)))) << "a trade before the period: " << all.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_P(ReportParentTest, WhatIfsRebuildEachTabOnceItsEngineChanged)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 r1 = report(ReportGroupKind::Portfolio, 3), r2 = report(ReportGroupKind::Portfolio, 62),
                 r3 = report(ReportGroupKind::Portfolio, 53);
    ReportParent& w = open(ReportGroupKind::Portfolio, {r1, r2, r3}, {accountPat, accountSam});
    ASSERT_EQ(w.tabCount(), 3);
    positions::GetPortData* engine = w.reportAt(0)->run().engine();
    ASSERT_NE(engine, nullptr);
    test::ScriptedMessages shown;

    whatIf = buy(3);
    w.tbClick(QStringLiteral("whatif"));
    ASSERT_EQ(engine->whatIfLots().size(), 1u) << shown.texts().join(u'\n').toStdString();
    const QList<qint32> one = WhatIfState(engine);
    EXPECT_EQ(w.builtWhatIfs(2), one) << "the current tab is rebuilt at once";
    EXPECT_EQ(w.buildCount(0), 1) << "the others wait until shown";

    w.selectTab(0);
    EXPECT_EQ(w.builtWhatIfs(0), one);
    EXPECT_EQ(w.buildCount(0), 2);

    whatIf = buy(2);
    w.tbClick(QStringLiteral("whatif"));
    ASSERT_EQ(engine->whatIfLots().size(), 2u);
    w.tbClick(QStringLiteral("nowhatif"));
    EXPECT_TRUE(engine->whatIfLots().empty());
    EXPECT_TRUE(w.builtWhatIfs(0).isEmpty());

    // Tab 2 was built with the first what-if: shown again it drops it.
    w.selectTab(2);
    EXPECT_TRUE(w.builtWhatIfs(2).isEmpty());
    // Tab 1 never saw a what-if: it is not built again.
    const int before = w.buildCount(1);
    w.selectTab(1);
    EXPECT_EQ(w.buildCount(1), before);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.builtWhatIfs(i).isEmpty()) << "tab " << i;
}

TEST_P(ReportParentTest, MenusAndToolbarFollowTheGroup)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 open3 = report(ReportGroupKind::Portfolio, 3), trades = report(ReportGroupKind::Portfolio, 69),
                 odd = report(ReportGroupKind::Portfolio, 6);
    const qint32 blot = blotter();
    const struct {
        const char* name;
        ReportGroupKind group;
        QList<qint32> run;
        int buttons;
        bool portfolioMenu;
        bool perspectivesEnabled;
    } cases[] = {
        {"portfolio", ReportGroupKind::Portfolio, {open3}, 10, true, true},
        {"trade blotter", ReportGroupKind::TradeBlotter, {blot}, 7, false, true},
    };
    for (const auto& c : cases) {
        open(c.group, c.run, {accountPat});
        EXPECT_EQ(toolbar->actions().size(), c.buttons) << c.name;
        EXPECT_TRUE(actionMenus.mnActions1->menuAction()->isVisible()) << c.name;
        EXPECT_EQ(actionMenus.mnActions1->title(), QStringLiteral("&Actions")) << c.name;
        EXPECT_EQ(actionMenus.mnActions2->menuAction()->isVisible(), c.portfolioMenu) << c.name;
        EXPECT_EQ(reportMenus.mnReports->title(), QStringLiteral("Pe&rspectives")) << c.name;
        EXPECT_EQ(reportMenus.mnReports->isEnabled(), c.perspectivesEnabled) << c.name;
        EXPECT_EQ(actionMenus.mnMenu[3]->text(), QStringLiteral("&Change Report...")) << c.name;
        EXPECT_FALSE(actionMenus.mnMenu[3]->isEnabled()) << c.name << ": no report selection in this program";
        EXPECT_FALSE(enabled("New")) << c.name;
        EXPECT_FALSE(enabled("format")) << c.name << ": no designer";
    }
    // The portfolio perspectives list every report under its category.
    open(ReportGroupKind::Portfolio, {open3}, {accountPat});
    const auto captions = [](const QList<QAction*>& items, int count) {
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts << (!items[i]->isVisible() ? QString()
                      : items[i]->isSeparator() ? QStringLiteral("-") : items[i]->text());
        return texts;
    };
    EXPECT_EQ(captions(actionMenus.mnMenu2, 4),
              (QStringList{QStringLiteral("&Price at Market"), QStringLiteral("-"), QStringLiteral("&What-If"),
                           QStringLiteral("&Remove What-If")}));
    EXPECT_FALSE(actionMenus.mnMenu2[0]->isEnabled()) << "no pricing at market in this window";
    EXPECT_EQ(captions(actionMenus.mnSubMenu, 5),
              (QStringList{QStringLiteral("&Text Format"), QStringLiteral("&Rich-Text Format (RTF)"),
                           QStringLiteral("&Portable Document Format (PDF)"), QStringLiteral("&HTML Document"),
                           QStringLiteral("&Excel Workbook (xlsx)")}));
    const QStringList heads = {reportMenus.mnRptGroup1->title(), reportMenus.mnRptGroup2->title(),
                               reportMenus.mnRptGroup3->title()};
    EXPECT_EQ(heads, (QStringList{QStringLiteral("Open/Closed"), QStringLiteral("Activity"), QStringLiteral("Other")}));
    const auto ids = [](QMenu* m) {
        QList<qint32> r;
        for (QAction* a : m->actions())
            r << a->data().toString().toInt();
        return r;
    };
    EXPECT_EQ(ids(reportMenus.mnRptGroup1), QList<qint32>{open3});
    EXPECT_EQ(ids(reportMenus.mnRptGroup2), QList<qint32>{trades});
    EXPECT_EQ(ids(reportMenus.mnRptGroup3), QList<qint32>{odd});
    EXPECT_FALSE(reportMenus.moreReports->isVisible());

    // Windows of the groups Other and Managerial have no perspectives.
    for (ReportGroupKind group : {ReportGroupKind::Other, ReportGroupKind::Managerial}) {
        open(group, {}, {});
        EXPECT_FALSE(reportMenus.mnReports->isEnabled()) << code(group);
    }
}

// A perspective named "Smith & Jones" read "Smith  Jones", its "&" taken for an access key.
TEST_P(ReportParentTest, PerspectivesListReportNamesAsTheyStand)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 open3 = report(ReportGroupKind::Portfolio, 3);
    definitions.back()->setName(QStringLiteral("Smith & Jones"));
    open(ReportGroupKind::Portfolio, {open3}, {accountPat});
    const QList<QAction*> items = reportMenus.mnRptGroup1->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->iconText(), QStringLiteral("Smith & Jones")) << "as the menu draws it";
    EXPECT_EQ(items[0]->data().toString(), QString::number(open3));
}

// Renamed at another workstation after this one listed it, the report was
// run under its new name while the tab and the window's title kept the old.
TEST_P(ReportParentTest, AReportRenamedElsewhereIsTitledAsRead)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 open3 = report(ReportGroupKind::Portfolio, 3);
    ASSERT_EQ(definitions.back()->Name(), QStringLiteral("Run 1"));
    second().Execute("UPDATE reports SET Name = ? WHERE id = ?", {QStringLiteral("Renamed"), open3});
    ReportParent& w = open(ReportGroupKind::Portfolio, {open3}, {accountPat});
    ASSERT_TRUE(w.reportAt(0)->showsReport());
    EXPECT_EQ(w.tabCaption(0), QStringLiteral("Renamed"));
    EXPECT_EQ(w.caption(), QStringLiteral("Reports - Renamed"));
}

TEST_P(ReportParentTest, FormatOpensTheDesignerAndReloadsOnlyASavedReport)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 open3 = report(ReportGroupKind::Portfolio, 3);
    const struct {
        const char* name;
        bool may;
        bool saved;
        bool offered;
        int builds;
    } cases[] = {
        {"without the right", false, true, false, 1},
        {"closed without saving", true, false, true, 1},
        {"saved", true, true, true, 2},
    };
    for (const auto& c : cases) {
        mayFormat = c.may;
        formatAnswer = c.saved;
        formatted.clear();
        ReportParent& w = open(ReportGroupKind::Portfolio, {open3}, {accountPat});
        EXPECT_EQ(enabled("format"), c.offered) << c.name;
        EXPECT_EQ(actionMenus.mnMenu[12]->isEnabled(), c.offered) << c.name;
        EXPECT_EQ(actionMenus.mnMenu[12]->text(), QStringLiteral("&Format current Report")) << c.name;
        w.tbFormat();
        EXPECT_EQ(formatted, c.offered ? QList<qint32>{open3} : QList<qint32>{}) << c.name;
        EXPECT_EQ(w.buildCount(0), c.builds) << c.name;
    }
}

// The design saved from one window is what every window of the report
// shows: the tab shown is built again at once, a tab behind others when it
// is shown; each takes the new name at once.
TEST_P(ReportParentTest, ASavedDesignIsShownInEveryWindowOfTheReport)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 open3 = report(ReportGroupKind::Portfolio, 3);
    const qint32 open4 = report(ReportGroupKind::Portfolio, 4);
    redesign = [this](ReportDef& definition) {
        definition.StartLoad();
        definition.setName(QStringLiteral("Holdings by account"));
        ReportControl label;
        label.Name = QStringLiteral("lblNote");
        label.ControlType = ReportControlKind::Label;
        label.ContainerIndex = 2;
        label.Data = QStringLiteral("Redesigned");
        label.RelLeft = 1500;
        label.Width = 1400;
        label.Height = 250;
        label.BackColor = 16777215;
        label.FontName = QStringLiteral("Arial");
        label.FontSize = 9;
        ReportControl field = label;
        field.Name = QStringLiteral("c");
        field.ControlType = ReportControlKind::DataField;
        field.Data = field.DataDesc = QStringLiteral("accounts.accnum");
        field.RelLeft = 0;
        ASSERT_TRUE(definition.Save(false, {field, label}));
    };
    formatAnswer = true;
    ReportParent& w = open(ReportGroupKind::Portfolio, {open3}, {accountPat});
    const auto shown = openBeside(ReportGroupKind::Portfolio, {open3}, {accountPat});
    const auto behind = openBeside(ReportGroupKind::Portfolio, {open3, open4}, {accountPat});
    ASSERT_EQ(behind->currentTab(), 1);
    for (ReportParent* other : {shown.get(), behind.get()}) {
        ASSERT_FALSE(pageTexts(other->reportAt(0)).contains("Redesigned"));
    }

    w.tbFormat();
    ASSERT_EQ(formatted, QList<qint32>{open3});
    EXPECT_TRUE(pageTexts(w.reportAt(0)).contains("Redesigned")) << "the window it was formatted from";
    EXPECT_EQ(w.buildCount(0), 2);
    EXPECT_EQ(shown->buildCount(0), 2) << "built again at once";
    EXPECT_EQ(shown->caption(), "Reports - Holdings by account");
    EXPECT_TRUE(pageTexts(shown->reportAt(0)).contains("Redesigned"));
    EXPECT_EQ(behind->buildCount(0), 1) << "not built before it is shown";
    EXPECT_EQ(behind->buildCount(1), 1) << "another report stays as built";
    EXPECT_EQ(behind->tabCaption(0), "Holdings by account");

    behind->selectTab(0);
    EXPECT_EQ(behind->buildCount(0), 2);
    EXPECT_EQ(behind->caption(), "Reports - Holdings by account");
    EXPECT_TRUE(pageTexts(behind->reportAt(0)).contains("Redesigned"));
}

// A report deleted in Select Report while windows show it: each window with a
// tab of it keeps the report as run, and its tab and caption say that the
// report was deleted, so nothing is printed from there as a report the office
// still has; Format of it goes off. Another report's tab stays as it was.
TEST_P(ReportParentTest, AReportDeletedInSelectReportIsMarkedInEveryWindowOfIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 open3 = report(ReportGroupKind::Portfolio, 3);
    const qint32 open4 = report(ReportGroupKind::Portfolio, 4);
    formatAnswer = false;
    ReportParent& w = open(ReportGroupKind::Portfolio, {open3}, {accountPat});
    const auto behind = openBeside(ReportGroupKind::Portfolio, {open3, open4}, {accountPat});
    ASSERT_EQ(behind->currentTab(), 1);
    ASSERT_TRUE(enabled("format"));
    ASSERT_EQ(w.caption(), "Reports - Run 1");

    // Select Report over the office's report groups, as the program's.
    Session session;
    session.CurrentLogon = QStringLiteral("pat");
    session.VisibleUsers = {{QStringLiteral("Pat"), 5, 0, false}};
    session.rights.setLevelRights(QString(245, u'1'));
    ReportGroups groups(db(), session, *options);
    ReportSelectServices selectServices;
    selectServices.groups = &groups;
    selectServices.options = options.get();
    selectServices.session = &session;
    selectServices.db = &db();
    frmReportSelect select(selectServices);
    select.setReportGroup(ReportGroupKind::Portfolio);
    select.show();
    QTest::mouseClick(select.cmdConfigure, Qt::LeftButton);
    QTreeWidget* list = select.lstReports[std::size_t(select.tabType->currentIndex())];
    const QList<QTreeWidgetItem*> found = list->findItems(QStringLiteral("Run 1"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QRect row = list->visualItemRect(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 60, row.center().y()));
    ASSERT_TRUE(select.cmdDelete->isEnabled());
    test::ScriptedMessages asked;
    asked.answer(vbYes);
    // The runs and windows read the definitions the program's read in the
    // groups: from the delete on, the report is gone for them too.
    const std::unique_ptr<ReportDef> gone = takeDefinition(open3);
    QTest::mouseClick(select.cmdDelete, Qt::LeftButton);
    ASSERT_EQ(asked.texts(), QStringList{QStringLiteral("Are you sure you want to permanently delete Run 1?")});

    EXPECT_EQ(w.tabCaption(0), "Run 1 (deleted)");
    EXPECT_EQ(w.caption(), "Reports - Run 1 (deleted)");
    EXPECT_FALSE(enabled("format")) << "nothing is left to format";
    EXPECT_EQ(w.tabCount(), 1) << "the report as run stays on its tab";
    EXPECT_EQ(w.buildCount(0), 1);
    // Asked to be built again (as a what-if does), it stays as run: there is
    // no definition left to build it from.
    w.ReloadReport(open3);
    EXPECT_EQ(w.buildCount(0), 1);
    EXPECT_EQ(w.caption(), "Reports - Run 1 (deleted)");
    EXPECT_EQ(behind->tabCaption(0), "Run 1 (deleted)");
    EXPECT_EQ(behind->tabCaption(1), "Run 2");
    EXPECT_EQ(behind->caption(), "Reports - Run 2");
    behind->selectTab(0);
    EXPECT_EQ(behind->caption(), "Reports - Run 1 (deleted)");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A report deleted in Select Report is laid out again as run on the paper
// the page setup (or a print on other paper) chose: its run went back to the
// group for the gone definition, and the tab was left blank under "Report N
// is not in its group.", with nothing printed.
TEST_P(ReportParentTest, ADeletedReportIsLaidOutAgainOnOtherPaper)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 open3 = report(ReportGroupKind::Portfolio, 3);
    ReportParent& w = open(ReportGroupKind::Portfolio, {open3}, {accountPat});
    ASSERT_TRUE(w.reportAt(0)->showsReport());
    const QStringList asRun = pageTexts(w.reportAt(0));
    ASSERT_FALSE(asRun.isEmpty());
    ASSERT_LT(w.reportAt(0)->output().pages().front().paper.width, w.reportAt(0)->output().pages().front().paper.height);

    // Select Report's Delete: its group keeps the definition out of its lists.
    const std::unique_ptr<ReportDef> gone = takeDefinition(open3);
    ReportParent::designDeleted(ReportGroupKind::Portfolio, open3);

    pageSetupOrientation = QPageLayout::Landscape;
    w.tbClick(QStringLiteral("printsetup"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_TRUE(w.reportAt(0)->showsReport()) << "the report as run stays on its tab";
    const std::vector<ReportPage>& pages = w.reportAt(0)->output().pages();
    ASSERT_FALSE(pages.empty());
    EXPECT_GT(pages.front().paper.width, pages.front().paper.height) << "laid out on the paper chosen";
    EXPECT_EQ(pageTexts(w.reportAt(0)).filter(QStringLiteral("Run 1")), asRun.filter(QStringLiteral("Run 1")));
    EXPECT_EQ(w.caption(), "Reports - Run 1 (deleted)");
}

// A report whose run has ended keeps its kind when its definition goes: the
// window's commands, Format and the tab switch asked the gone definition for
// it and stopped with "Report 1 is not in its group.".
TEST_P(ReportParentTest, AFinishedReportWhoseDefinitionWentKeepsItsCommands)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = blotter(), b = blotter();
    formatAnswer = true;
    ReportParent& w = open(ReportGroupKind::TradeBlotter, {a, b}, {});
    ASSERT_EQ(w.currentTab(), 1);
    // Laid out to its end, as the window does while the user looks at it.
    const auto laidOut = [&] {
        const ActiveReport1* report = w.reportAt(0)->run().ARReport();
        return report && !report->SourceReport;
    };
    ASSERT_TRUE(QTest::qWaitFor(laidOut, 10000));
    definitions.erase(definitions.begin());
    ReportParent::designDeleted(ReportGroupKind::TradeBlotter, a);
    EXPECT_EQ(w.tabCaption(0), "Run 1 (deleted)");
    w.selectTab(0);
    EXPECT_EQ(w.caption(), "Reports - Run 1 (deleted)");
    EXPECT_FALSE(enabled("format"));
    w.tbClick(QStringLiteral("format"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("The report could not be found. It may have been deleted.")});
    EXPECT_TRUE(formatted.isEmpty());
    w.selectTab(1);
    EXPECT_TRUE(enabled("format")) << "the other report is still there";
}

TEST_P(ReportParentTest, FormatOfAReportDeletedSinceTheRunSaysSo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 open3 = report(ReportGroupKind::Portfolio, 3);
    formatAnswer = true;
    open(ReportGroupKind::Portfolio, {open3}, {accountPat});
    ASSERT_TRUE(enabled("format"));
    // Select Report's Delete took the definition out of its group meanwhile.
    definitions.clear();
    // The key the host hands over for the toolbar's Format.
    window->tbClick(QStringLiteral("format"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("The report could not be found. It may have been deleted.")});
    EXPECT_TRUE(formatted.isEmpty());
    EXPECT_FALSE(enabled("format")) << "nothing is left to format";
    EXPECT_EQ(window->tabCount(), 1) << "the report as run stays on its tab";
}

TEST_P(ReportParentTest, DefaultPortfolioChartsGetGraphTabs)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 positions = positionsByProductType(), holdings = report(ReportGroupKind::Portfolio, 54);
    ReportParent& w = open(ReportGroupKind::Portfolio, {holdings, positions}, {accountPat, accountSam});
    ASSERT_EQ(w.tabCount(), 2);
    EXPECT_TRUE(enabled("NewGraph"));
    EXPECT_FALSE(actionMenus.mnSubMenu2[1]->isEnabled()) << "bars only on graph tabs";
    EXPECT_TRUE(enabled("RTFExport"));

    w.tbClick(QStringLiteral("NewGraph"));
    ASSERT_EQ(w.tabCount(), 3);
    EXPECT_EQ(w.tabKey(2), QStringLiteral("0G"));
    TSChart* graph = w.graphChart(0);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(w.tabCaption(2), graph->TopTitle);
    EXPECT_FALSE(graph->TopTitle.isEmpty());
    EXPECT_GT(graph->drawnValues().pointCount(), 0);
    EXPECT_EQ(w.currentTab(), 2);
    // With options 23 and 24 missing both bars show.
    EXPECT_TRUE(graph->PatternBar());
    EXPECT_TRUE(graph->PaletteBar());
    EXPECT_FALSE(enabled("NewGraph"));
    EXPECT_FALSE(enabled("RTFExport"));
    EXPECT_TRUE(actionMenus.mnSubMenu2[1]->isEnabled());
    EXPECT_EQ(editorShown, 0);

    // The user hides the palette bar: the next graph shows only the pattern bar.
    w.tbClick(QStringLiteral("PaletteBar"));
    EXPECT_FALSE(graph->PaletteBar());
    w.selectTab(1);
    w.tbClick(QStringLiteral("NewGraph"));
    ASSERT_EQ(w.tabCount(), 4);
    EXPECT_EQ(w.tabKey(3), QStringLiteral("1G"));
    EXPECT_TRUE(w.graphChart(1)->PatternBar());
    EXPECT_FALSE(w.graphChart(1)->PaletteBar());

    // Holdings have no default chart, and without the graph editor none is made.
    w.selectTab(0);
    EXPECT_FALSE(enabled("NewGraph"));
    w.tbClick(QStringLiteral("NewGraph"));
    EXPECT_EQ(w.tabCount(), 4);

    // Print does nothing on a graph tab.
    w.selectTab(3);
    w.tbClick(QStringLiteral("print"));
    EXPECT_EQ(w.tabCount(), 4);

    // A what-if added on the report redraws its graph when shown.
    w.selectTab(1);
    whatIf = buy(4);
    w.tbClick(QStringLiteral("whatif"));
    const int draws = w.buildCount(2);
    w.selectTab(2);
    EXPECT_EQ(w.buildCount(2), draws + 1);
    EXPECT_EQ(w.builtWhatIfs(2), WhatIfState(w.reportAt(1)->run().engine()));
    EXPECT_GT(graph->drawnValues().pointCount(), 0) << "drawn again from the whole rebuilt report";
}

// A graph drawn from a report deleted in Select Report says so on its tab, as
// the report's own tab does, also for a graph made after the delete; it is
// not formatted, and after a what-if elsewhere it stays as drawn rather than
// building the gone report again, which stopped with "Report N is not in
// this report group." and blanked the report's pages.
// A tab named after a report or graph with an "&" ("Holdings & Income")
// lost it in the tab strip, which took it for an access key; the window's
// title and a deleted tab's caption read the name back from the tab.
TEST_P(ReportParentTest, ATabNamedWithAnAmpersandShowsItAndTitlesTheWindowAsNamed)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 holdings = report(ReportGroupKind::Portfolio, 54), positions = positionsByProductType();
    second().Execute("UPDATE reports SET Name = ? WHERE id = ?", {QStringLiteral("Holdings & Income"), holdings});
    editorAnswer = true;
    editorChoice = [](TSChart& chart) { chart.TopTitle = QStringLiteral("Fees & Costs"); };
    ReportParent& w = open(ReportGroupKind::Portfolio, {holdings, positions}, {accountPat, accountSam});
    ASSERT_EQ(w.tabCount(), 2);
    w.selectTab(0);
    w.tbClick(QStringLiteral("NewGraph"));
    ASSERT_EQ(w.tabCount(), 3);
    auto* tabs = w.findChild<QTabBar*>(QStringLiteral("tabReports"));
    ASSERT_NE(tabs, nullptr);
    const auto check = [&](const char* step, const QStringList& captions) {
        for (int i = 0; i < captions.size(); ++i) {
            if (captions[i].isEmpty())
                continue;
            // The strip draws "&&" as one "&", with no access key.
            EXPECT_EQ(tabs->tabText(i), QString(captions[i]).replace(u'&', QStringLiteral("&&"))) << step << " " << i;
            EXPECT_EQ(w.tabCaption(i), captions[i]) << step << " " << i;
            w.selectTab(i);
            EXPECT_EQ(w.caption(), "Reports - " + captions[i]) << step << " " << i;
        }
    };
    check("run", {"Holdings & Income", "", "Fees & Costs"});
    const std::unique_ptr<ReportDef> gone = takeDefinition(holdings);
    ReportParent::designDeleted(ReportGroupKind::Portfolio, holdings);
    check("deleted", {"Holdings & Income (deleted)", "", "Fees & Costs (deleted)"});
}

TEST_P(ReportParentTest, GraphsOfADeletedReportSayItIsGone)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 positions = positionsByProductType(), holdings = report(ReportGroupKind::Portfolio, 54);
    editorAnswer = true;
    formatAnswer = true;
    ReportParent& w = open(ReportGroupKind::Portfolio, {holdings, positions}, {accountPat, accountSam});
    ASSERT_EQ(w.tabCount(), 2);
    w.tbClick(QStringLiteral("NewGraph"));
    ASSERT_EQ(w.tabCount(), 3);
    const QString title = w.graphChart(0)->TopTitle;
    ASSERT_FALSE(title.isEmpty());
    ASSERT_TRUE(enabled("format"));

    // Select Report's Delete took the definition out of its group.
    const std::unique_ptr<ReportDef> gone = takeDefinition(positions);
    ReportParent::designDeleted(ReportGroupKind::Portfolio, positions);

    EXPECT_EQ(w.tabCaption(2), title + " (deleted)");
    EXPECT_EQ(w.caption(), "Reports - " + title + " (deleted)");
    EXPECT_FALSE(enabled("format")) << "the graph's report has no definition left";
    EXPECT_EQ(w.tabCaption(0), "Run 2") << "the other report stays as it was";

    // A what-if on the other report marks the graph to be drawn again.
    w.selectTab(0);
    whatIf = buy(4);
    w.tbClick(QStringLiteral("whatif"));
    const int draws = w.buildCount(2);
    w.selectTab(2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(w.buildCount(2), draws) << "drawn from the report as run";
    EXPECT_GT(w.graphChart(0)->drawnValues().pointCount(), 0);
    EXPECT_EQ(w.tabCaption(2), title + " (deleted)");
    EXPECT_TRUE(w.reportAt(1)->showsReport()) << "the deleted report's pages stay as run";

    // A graph made from it after the delete says so too.
    w.selectTab(1);
    w.tbClick(QStringLiteral("NewGraph"));
    ASSERT_EQ(w.tabCount(), 4);
    EXPECT_EQ(w.tabCaption(3), w.graphChart(1)->TopTitle + " (deleted)");
    EXPECT_EQ(w.caption(), "Reports - " + w.tabCaption(3));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A report without a default chart, deleted in Select Report, is graphed as
// run: New Graph opened nothing, there being no definition to hand the graph
// editor.
TEST_P(ReportParentTest, ADeletedReportIsGraphedInTheGraphEditor)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 holdings = report(ReportGroupKind::Portfolio, 54);
    editorAnswer = true;
    ReportParent& w = open(ReportGroupKind::Portfolio, {holdings}, {accountPat, accountSam});
    const std::unique_ptr<ReportDef> gone = takeDefinition(holdings);
    ReportParent::designDeleted(ReportGroupKind::Portfolio, holdings);
    ASSERT_TRUE(enabled("NewGraph"));

    w.tbClick(QStringLiteral("NewGraph"));
    EXPECT_EQ(editorShown, 1);
    ASSERT_EQ(w.tabCount(), 2);
    EXPECT_EQ(w.tabCaption(1), "Edited (deleted)");
    EXPECT_EQ(w.caption(), "Reports - Edited (deleted)");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_P(ReportParentTest, ADefaultChartTheReportHoldsNoValuesForOpensTheGraphEditor)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Open positions laid out by account: no totals by product type.
    const qint32 positions = report(ReportGroupKind::Portfolio, 3);
    editorAnswer = false;
    ReportParent& w = open(ReportGroupKind::Portfolio, {positions}, {accountPat, accountSam});
    w.tbClick(QStringLiteral("NewGraph"));
    EXPECT_EQ(editorShown, 1);
    EXPECT_EQ(w.tabCount(), 1) << "a cancelled editor adds no empty graph";
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_FALSE(w.tabStripShown());

    *editorAnswer = true;
    w.tbClick(QStringLiteral("NewGraph"));
    EXPECT_EQ(editorShown, 2);
    ASSERT_EQ(w.tabCount(), 2);
    EXPECT_EQ(w.tabKey(1), QStringLiteral("1G"));
    EXPECT_EQ(w.tabCaption(1), QStringLiteral("Edited"));
    EXPECT_EQ(w.currentTab(), 1);
}

// A graph is drawn from its report's rows and summaries: the report built
// again for any reason (no what-if to remove, a saved design, a print on
// other paper) leaves the graph pointing at rows and summaries that are gone
// unless it is drawn again from the new ones before it is shown or edited.
TEST_P(ReportParentTest, AGraphShownAfterItsReportWasBuiltAgainReadsTheNewReport)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    editorAnswer = true;
    formatAnswer = false;  // the graph's Format opens the graph editor
    const qint32 holdings = report(ReportGroupKind::Portfolio, 54);
    ReportParent& w = open(ReportGroupKind::Portfolio, {holdings}, {accountPat, accountSam});
    w.tbClick(QStringLiteral("NewGraph"));
    ASSERT_EQ(w.tabCount(), 2);
    w.selectTab(0);
    const int builds = w.buildCount(0);
    w.tbClick(QStringLiteral("nowhatif"));
    ASSERT_EQ(w.buildCount(0), builds + 1) << "the report was built again";
    w.selectTab(1);
    const TSChart* graph = w.graphChart(0);
    ASSERT_NE(graph, nullptr);
    const Reports* source = w.reportAt(0);
    ASSERT_NE(source->ARReport(), nullptr);
    EXPECT_EQ(graph->ReportData, source->ReportData().get());
    EXPECT_EQ(graph->SummaryData, source->ARReport()->SummaryControls());
    EXPECT_EQ(graph->FieldSource, &source->ARReport()->fieldSource());
    w.tbFormat();
    EXPECT_EQ(editorShown, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_P(ReportParentTest, TheGraphsChoiceOfAccountNamesThemByNumber)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    editorAnswer = true;
    QStringList offered;
    editorChoice = [&](TSChart& chart) {
        // Each account's lines, labelled by their account numbers.
        chart.DataField = QStringLiteral("accounts.id");
        chart.LabelField = QStringLiteral("accounts.accnum");
        chart.chooseItem = [&](ReportItemKind, const QStringList& names) -> std::optional<int> {
            offered = names;
            return 0;
        };
    };
    const qint32 holdings = report(ReportGroupKind::Portfolio, 54);
    ReportParent& w = open(ReportGroupKind::Portfolio, {holdings}, {accountPat, accountSam});
    w.tbClick(QStringLiteral("NewGraph"));
    ASSERT_EQ(w.tabCount(), 2);
    // An account whose lines lie in two runs is offered for each run.
    offered.removeDuplicates();
    offered.sort();
    EXPECT_EQ(offered, QStringList({QStringLiteral("P-1"), QStringLiteral("S-1")}));
}

TEST_P(ReportParentTest, ACancelledGraphEditorLeavesTheNextGraphIndexOne)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    editorAnswer = false;
    const qint32 holdings = report(ReportGroupKind::Portfolio, 54);
    ReportParent& w = open(ReportGroupKind::Portfolio, {holdings}, {accountPat});
    w.tbClick(QStringLiteral("NewGraph"));
    EXPECT_EQ(editorShown, 1);
    EXPECT_EQ(w.tabCount(), 1);
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_FALSE(w.tabStripShown());

    window.reset();
    editorAnswer = true;
    ReportParent& again = open(ReportGroupKind::Portfolio, {holdings}, {accountPat});
    *editorAnswer = false;
    again.tbClick(QStringLiteral("NewGraph"));
    *editorAnswer = true;
    again.tbClick(QStringLiteral("NewGraph"));
    ASSERT_EQ(again.tabCount(), 2);
    EXPECT_EQ(again.tabKey(1), QStringLiteral("1G"));
    EXPECT_EQ(again.tabCaption(1), QStringLiteral("Edited"));
}

TEST_P(ReportParentTest, ExportsGoThroughTheCurrentReport)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = blotter();
    ReportParent& w = open(ReportGroupKind::TradeBlotter, {id}, {});
    QTemporaryDir dir;
    saveAnswer = dir.filePath(QStringLiteral("out.html"));
    // The export button's drop-down passes its item's key.
    QAction* button = w.toolButton(QStringLiteral("RTFExport"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    EXPECT_EQ(button->menu()->actions().size(), 5);
    w.tbButtonMenuClick(4, QStringLiteral("HTMLExport"), QStringLiteral("HTMLExport"));
    EXPECT_TRUE(QFile::exists(saveAnswer));
    EXPECT_EQ(proposals, QStringList{QStringLiteral("Run 1.html")});
    // The formats open from the button's arrow at once, not only after a long press.
    auto* tool = qobject_cast<QToolButton*>(toolbar->widgetForAction(button));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->popupMode(), QToolButton::MenuButtonPopup);
    // Actions > Export offers every format of the drop-down, by the same keys.
    QStringList dropDown;
    for (QAction* item : button->menu()->actions())
        dropDown << item->data().toString();
    QStringList menu;
    for (QAction* item : actionMenus.mnSubMenu)
        if (item->isVisible())
            menu << item->data().toString();
    EXPECT_EQ(menu, dropDown);
    saveAnswer = dir.filePath(QStringLiteral("out.xlsx"));
    w.tbClick(actionMenus.mnSubMenu[4]->data().toString());
    EXPECT_TRUE(QFile::exists(saveAnswer)) << "the menu's workbook item writes one";
    // Unknown keys do nothing.
    w.tbClick(QStringLiteral("market"));
    w.tbClick(QString());
    EXPECT_EQ(w.tabCount(), 1);
}

TEST_P(ReportParentTest, ChangeReportReloadsTheWindowOrKeepsIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    offerSelection = true;
    const qint32 a = blotter(), b = blotter(), c = blotter();
    ReportParent& w = open(ReportGroupKind::TradeBlotter, {a, b}, {});
    EXPECT_TRUE(enabled("New"));
    EXPECT_TRUE(actionMenus.mnMenu[3]->isEnabled());

    w.tbClick(QStringLiteral("New"));
    EXPECT_EQ(selectionsAsked, 1);
    EXPECT_EQ(keys(), (QStringList{QString::number(a) + u'R', QString::number(b) + u'R'})) << "cancelled: every tab stays";

    chosen = std::make_shared<shell::ReportParameters>(parameters({}));
    chosen->ReportGroup = code(ReportGroupKind::TradeBlotter);
    chosen->SetReportIDs({c});
    w.tbClick(QStringLiteral("New"));
    EXPECT_EQ(keys(), QStringList{QString::number(c) + u'R'});
    EXPECT_FALSE(w.tabStripShown());
    EXPECT_EQ(w.caption(), QStringLiteral("Reports - Run 3"));
    EXPECT_EQ(w.parameters(), chosen);
    EXPECT_TRUE(actionMenus.mnActions1->menuAction()->isVisible()) << "the menus are built again";
    EXPECT_EQ(toolbar->actions().size(), 7) << "the toolbar shown is built again, once";
}

TEST_P(ReportParentTest, AChangedReportWhoseRunFailsLeavesTheWindowShowingTheReportsBefore)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    offerSelection = true;
    const qint32 a = blotter(), b = blotter();
    ReportParent& w = open(ReportGroupKind::TradeBlotter, {a, b}, {});
    chosen = std::make_shared<shell::ReportParameters>(parameters({}));
    chosen->ReportGroup = code(ReportGroupKind::TradeBlotter);
    chosen->SetReportIDs({99999}); // a report the group does not hold: its run fails with a message
    test::ScriptedMessages shown;
    w.tbClick(QStringLiteral("New"));
    EXPECT_TRUE(shown.texts().contains(QStringLiteral("Report 99999 is not in its group.")))
        << shown.texts().join(u'|').toStdString();
    EXPECT_EQ(keys(), (QStringList{QString::number(a) + u'R', QString::number(b) + u'R'}));
    EXPECT_FALSE(w.showsNothing());
    EXPECT_EQ(w.parameters(), params);
    EXPECT_TRUE(enabled("New")) << "another report can still be chosen";
}

// The bill editor's "Save and View" in a new office: the Invoice group's
// default runs for the saved bill and the window shows its invoice.
TEST_P(ReportParentTest, ABillViewedOpensItsInvoiceInTheWindow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    writeFactoryReports(db(), factoryReportSet());
    test::FormsFixture forms;
    forms.write(db(), contactPat);
    Session session;
    session.CurrentLogon = QStringLiteral("pat");
    session.VisibleUsers = {{QStringLiteral("Pat"), 5, 0, false}};
    session.rights.setLevelRights(QString(245, u'1'));
    ReportGroups groups(db(), session, *options);
    ReportRuns runs(
        groups, *options,
        [this](std::shared_ptr<shell::ReportParameters> run) {
            QList<int> ids;
            run->GetReportIDs(ids);
            for (int id : ids) {
                auto def = std::make_unique<ReportDef>(db());
                auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
                def->Load(*header);
                definitions.push_back(std::move(def));
            }
            params = run;
            window = std::make_unique<ReportParent>(windowServices(), host.get());
            window->resize(880, 580);
            window->tbLoad(run->ReportGroup, {}, QVariant::fromValue(run));
            return true;
        },
        [] { return true; });

    ASSERT_EQ(runs.PrintDefaultReports(ReportGroupKind::Invoice, {QStringLiteral("Bill # %1").arg(forms.invoice)},
                                       {forms.invoice}, false),
              1);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->tabCount(), 1);
    EXPECT_EQ(window->caption(), QStringLiteral("Reports - Invoice"));
    Reports* shown = window->reportAt(0);
    ASSERT_TRUE(shown);
    QStringList texts;
    for (const ReportPage& page : shown->viewer()->allPages())
        for (const PageItem& item : page.items)
            if (item.kind == PageItemKind::Text)
                texts << item.text;
    for (const char* expected : {"Invoice", "1001", "Pat Client", "Plan review meeting", "$133.63", "$233.63"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected << " is not in " << texts.join(u'|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TAVRELL_BOTH_ENGINES(ReportParentTest);

/// The tab strip is a real widget: clicking a tab switches the content.
class ReportParentClickTest : public ReportParentTest {
protected:
    /// The program's dispatcher makes this fixture's report windows, for a session with every right.
    void registerReportWindows()
    {
        shell::ViewRegistry::instance().add(ViewKind::Reports, [this](QWidget* parent) -> shell::ChildView* {
            return new ReportParent(windowServices(), parent);
        });
        session.logon = QDateTime::currentDateTime();
        for (int right = 0; right < 100; ++right)
            session.rights << right;
    }

    test::FakeSession session;
};

TEST_P(ReportParentClickTest, ClickingATabShowsItsReport)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = blotter(), b = blotter();
    ReportParent& w = open(ReportGroupKind::TradeBlotter, {a, b}, {});
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    auto* tabs = w.findChild<QTabBar*>(QStringLiteral("tabReports"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(w.currentTab(), 0);
    EXPECT_TRUE(w.reportAt(0)->isVisible());
    EXPECT_FALSE(w.reportAt(1)->isVisible());
    EXPECT_EQ(w.caption(), QStringLiteral("Reports - Run 1"));
}

TEST_P(ReportParentClickTest, TheProgramsDispatcherShowsARunInAReportWindow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = blotter(), b = blotter();
    registerReportWindows();
    {
        shell::frmMain main(db(), *options);
        main.MainStartSession(session);
        main.show();
        auto run = std::make_shared<shell::ReportParameters>(parameters({}));
        run->ReportGroup = code(ReportGroupKind::TradeBlotter);
        run->SetReportIDs({a, b});
        ASSERT_TRUE(main.dispatcher().OpenReportWindow(
            {.reportGroup = run->ReportGroup, .direct = true, .params = run}));
        QCoreApplication::processEvents();
        ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);
        auto* child = qobject_cast<shell::frmChild*>(main.mdiArea()->subWindowList().front());
        ASSERT_NE(child, nullptr);
        auto* view = dynamic_cast<ReportParent*>(child->u);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->tabCount(), 2);
        EXPECT_EQ(child->windowTitle(), QStringLiteral("Reports - Run 2"));
        EXPECT_EQ(main.dispatcher().GetActiveViewType(), ViewKind::Reports);
        QStringList menus;
        for (QAction* item : main.menuBar()->actions())
            if (item->isVisible())
                menus << item->text();
        EXPECT_TRUE(menus.contains(QStringLiteral("&Actions"))) << menus.join(u'|').toStdString();
        EXPECT_TRUE(menus.contains(QStringLiteral("Pe&rspectives"))) << menus.join(u'|').toStdString();
        EXPECT_EQ(main.tbActions()->actions().size(), 7);
        child->close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty()) << "closing is never refused";
    }
    shell::ViewRegistry::instance().remove(ViewKind::Reports);
}

TEST_P(ReportParentClickTest, ARunThatShowsNoReportLeavesNoEmptyWindow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = blotter();
    const qint32 missing = 99999; // a report the group does not hold: its run fails with a message
    registerReportWindows();
    struct Case {
        const char* name;
        QList<qint32> run;
        bool fails;
        QList<int> tabs; ///< the tabs of each report window left open
    };
    const Case cases[] = {
        {"the only report fails", {missing}, true, {}},
        {"one report shown, one failing", {a, missing}, true, {2}},
        {"the report shown", {a}, false, {1}},
    };
    {
        shell::frmMain main(db(), *options);
        main.MainStartSession(session);
        main.show();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            test::ScriptedMessages shown;
            auto run = std::make_shared<shell::ReportParameters>(parameters({}));
            run->ReportGroup = code(ReportGroupKind::TradeBlotter);
            run->SetReportIDs(c.run);
            main.dispatcher().OpenReportWindow({.reportGroup = run->ReportGroup, .direct = true, .params = run});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            EXPECT_EQ(shown.texts().contains(QStringLiteral("Report 99999 is not in its group.")), c.fails)
                << shown.texts().join(u'|').toStdString();
            QList<int> tabs;
            for (QMdiSubWindow* window : main.mdiArea()->subWindowList())
                if (auto* child = qobject_cast<shell::frmChild*>(window); child && !child->isClosing())
                    if (auto* view = dynamic_cast<ReportParent*>(child->u))
                        tabs << view->tabCount();
            EXPECT_EQ(tabs, c.tabs);
            main.mdiArea()->closeAllSubWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    shell::ViewRegistry::instance().remove(ViewKind::Reports);
}

// The keyboard starts in the report a run shows. The focus stayed on the
// main window's bars, and Tab went on into the window behind the report
// (in single-window mode, the contacts the run was asked from) and brought it
// forward in the report's place.
TEST_P(ReportParentClickTest, TheKeyboardStartsInTheReportAndTabStaysInItsWindow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = blotter();
    registerReportWindows();
    shell::ViewRegistry::instance().add(ViewKind::Contacts, [](QWidget* parent) -> shell::ChildView* {
        auto* view = new test::TestView(1, parent);
        (new QVBoxLayout(view))->addWidget(new QLineEdit(view));
        return view;
    });
    {
        shell::frmMain main(db(), *options);
        main.MainStartSession(session);
        ASSERT_TRUE(test::showActive(&main));
        main.dispatcher().OpenWindow({.kind = ViewKind::Contacts});
        QCoreApplication::processEvents();
        auto run = std::make_shared<shell::ReportParameters>(parameters({}));
        run->ReportGroup = code(ReportGroupKind::TradeBlotter);
        run->SetReportIDs({a});
        main.dispatcher().OpenReportWindow({.reportGroup = run->ReportGroup, .direct = true, .params = run});
        QCoreApplication::processEvents();
        QMdiSubWindow* reports = main.mdiArea()->activeSubWindow();
        ASSERT_NE(reports, nullptr);
        auto* child = qobject_cast<shell::frmChild*>(reports);
        ASSERT_TRUE(child && dynamic_cast<ReportParent*>(child->u));
        auto* view = dynamic_cast<ReportParent*>(child->u);
        ASSERT_NE(view->reportAt(0), nullptr);
        const auto focused = [] { return QApplication::focusWidget(); };
        EXPECT_TRUE(focused() && view->reportAt(0)->viewer()->isAncestorOf(focused()))
            << (focused() ? focused()->metaObject()->className() : "nothing has the focus");
        bool zoomReached = false;
        for (int press = 0; press < 4; ++press) {
            // Keys nothing takes go to the main window.
            QTest::keyClick(focused() ? focused() : static_cast<QWidget*>(&main), Qt::Key_Tab);
            EXPECT_EQ(main.mdiArea()->activeSubWindow(), reports) << "after Tab " << press + 1;
            EXPECT_TRUE(focused() && reports->isAncestorOf(focused())) << "after Tab " << press + 1;
            zoomReached = zoomReached || qobject_cast<QComboBox*>(focused());
        }
        EXPECT_TRUE(zoomReached) << "Tab goes on from the page to the viewer's controls";
        main.mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    shell::ViewRegistry::instance().remove(ViewKind::Contacts);
    shell::ViewRegistry::instance().remove(ViewKind::Reports);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportParentClickTest, ::testing::Values(Engine::SQLite), test::engineName);

} // namespace

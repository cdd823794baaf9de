#pragma once

#include "reports/model/ReportKinds.h"
#include "shell/ui/ChildView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;
class QTabBar;
class QToolBar;
class QMenu;

namespace tavrell {
class OptionsStore;
}
namespace tavrell::catalog {
class RptContainer;
}
namespace tavrell::shell {
class ReportParameters;
}

namespace tavrell::reports {

class ChartControl;
class ReportDef;
class Reports;
class TSChart;

/// What a report window stands on. The program's come from
/// `ReportWindowServices::program()`; tests bring their own.
struct ReportWindowServices {
    /// A new control for one report tab, its widget a child of `parent`.
    std::function<Reports*(QWidget* parent)> newReport;
    /// The stored definition of report `id` of a group; null when the group does not hold it.
    std::function<ReportDef*(ReportGroupKind group, qint32 id)> definition;
    /// The names and ids of a group's reports, in the group's order.
    std::function<void(ReportGroupKind group, QStringList& names, QList<qint32>& ids)> standards;
    /// Lists a group's reports in the window's Reports menu (every report, no "&More Reports...").
    std::function<void(shell::ReportMenus& menus, ReportGroupKind group)> fillReportsMenu;
    /// The report selection for "Change Report" (without the print choice):
    /// the new parameters, or null when cancelled. Null: the selection is
    /// not in this program and "Change Report" is not offered.
    std::function<std::shared_ptr<shell::ReportParameters>(ReportGroupKind group, QObject* caller, int userId)>
        selectReports;
    /// The report selection for the window's group in windows of their own
    /// (the Reports menu's item without a report). Null: not offered.
    std::function<void(ReportGroupKind group, QObject* caller, int userId)> moreReports;
    /// The graph editor over a report's definition and rows; true when
    /// confirmed. Null: only default portfolio charts can be made, and
    /// graphs are not formatted.
    std::function<bool(TSChart& chart, const ReportDef& definition, catalog::RptContainer* data)> editGraph;
    /// The report designer over a definition; true when it was saved. Null:
    /// "Format current Report" is not offered.
    std::function<bool(ReportDef& definition)> formatReport;
    /// Whether the user may edit a definition (personal or global reports).
    std::function<bool(const ReportDef& definition)> mayFormat;
    /// The user's options: "Reports" tags 23 and 24 (the graph bars).
    OptionsStore* options = nullptr;
    /// Shows a message (the limit of report tabs); null: the program's message box.
    std::function<void(const QString& text)> message;

    /// The program's: its report groups, options, dialogs and report controls.
    static ReportWindowServices program();
};

/// The report window, the view of the Reports area: the reports of one run
/// (one `ReportParameters`) as tabs of `Reports` controls, and graphs made
/// from them as tabs of chart controls. Tabs are keyed by the report id and
/// "R" ("57R") or the chart index and "G" ("3G"); a report has one tab at
/// most, and tabs are never closed one at a time: the window is emptied
/// (`ClearOld`) for another run or closes with its child window.
///
/// Reports of one type and group share one data object, and every
/// portfolio report of a window shares one position engine, so a what-if
/// position added on one tab changes what the others show: each content
/// keeps the what-if positions of the engine it was built on and is built
/// again when it is shown after the engine's changed.
class ReportParent : public QWidget, public shell::ChildView {
    Q_OBJECT
public:
    explicit ReportParent(ReportWindowServices services, QWidget* parent = nullptr);
    ~ReportParent() override;

    // ChildView
    QWidget* widget() override { return this; }
    /// `lGoToid` is the report group; `Param1` holds the run's shared `ReportParameters`.
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void GoMenu(shell::ActionMenus& menus) override;
    void GoReportsMenu(shell::ReportMenus& menus) override;
    void GoTB(QToolBar* tb) override;
    void tbActivate() override;
    void tbDeActivate() override {}
    void tbClick(const QString& sKey) override;
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override;
    void Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int lOwnerID) override;
    /// Lets every report and graph go; the window never refuses to close.
    int StopUnload() override;
    void tbReport(const QString& sMenuTag) override;
    int GetReportIDs(QStringList& asNames, QList<int>& alIDs) override;
    void ClearOld() override;
    /// No tab shows a report or a graph: every run was refused, failed or cancelled.
    bool showsNothing() const override;

    /// Builds the report of the current tab again (its definition or its data changed).
    void ReloadReport(qint32 id);
    /// Report `id` of `group` was saved from the designer: every open report
    /// window with a tab of it builds it again, at once where the tab is
    /// shown, else when it is next shown (the tab takes the name at once).
    static void designSaved(ReportGroupKind group, qint32 id);
    /// Report `id` of `group` was deleted (Select Report's Delete): every
    /// open report window with a tab of it keeps the report as run, its tab
    /// and caption saying that the report was deleted, and offers no Format
    /// of it.
    static void designDeleted(ReportGroupKind group, qint32 id);
    /// Adds report `id` (or a graph of the current report with `bGraph`);
    /// a report already on a tab is selected. False when nothing was added.
    bool AddReport(qint32 id, bool bGraph);
    void SetReportIDs(const QStringList& asNames, const QList<int>& alIDs);
    void EnableReportItems(bool bEnabled);
    /// "Change Report": a new selection for this window.
    void tbNew();
    /// Formats the current report in the designer, or the current graph in the graph editor.
    void tbFormat();
    /// "New Graph" of the current report.
    void tbGraph();

    // What the window shows.
    int ReportGroup() const { return m_group; }
    int tabCount() const;
    QString tabKey(int index) const;
    QString tabCaption(int index) const;
    int currentTab() const;
    bool tabStripShown() const;
    /// The caption the host window gets ("Reports - " and the tab's caption).
    QString caption() const { return m_caption; }
    Reports* reportAt(int index) const;
    ChartControl* chartAt(int index) const;
    TSChart* graphChart(int chartIndex) const;
    /// The what-if entries (ids) of the engine that tab `index`'s content was built on.
    QList<qint32> builtWhatIfs(int index) const;
    /// How often tab `index`'s content was built (started, restarted or drawn).
    int buildCount(int index) const;
    const std::shared_ptr<shell::ReportParameters>& parameters() const { return m_params; }
    /// The toolbar's buttons by key, as GoTB made them.
    QAction* toolButton(const QString& key) const;

    /// Selects tab `index` as a click on it does.
    void selectTab(int index);

private:
    struct Content;

    int findReportTab(qint32 id) const;
    int findSharedDataReport(qint32 id, ReportKind type) const;
    QString reportName(qint32 id) const;
    ReportDef* definitionOf(qint32 id) const;
    bool canMakeGraph() const;
    bool canFormat() const;
    void formatGraph(int index);
    void onTabSwitched(int index);
    void refreshContent(int index);
    void followDesign(ReportGroupKind group, qint32 id);
    void followDeletion(ReportGroupKind group, qint32 id);
    void setHostCaption();
    void setTabCaption(int index, const QString& caption);
    void dropContent(int index);
    bool addGraph();
    void refreshGraph(int index);
    /// Whether a graph still reads rows or summaries of its report as built before.
    bool graphDetached(const Content& content) const;
    void addWhatIf();
    void removeWhatIfs();
    void toggleBar(bool pattern);
    void loadPortfolioMenus(const QStringList& names, const QList<qint32>& ids);
    QList<qint32> engineWhatIfs() const;
    Reports* currentReport() const;
    Content* current();
    bool isPortfolio() const;
    void setCommandEnabled(const char* key, bool on);
    void rebuildShownToolbar();
    void showMessage(const QString& text);

    ReportWindowServices m_services;
    int m_group = 0;
    std::shared_ptr<shell::ReportParameters> m_params;
    QStringList m_itemNames;
    QList<int> m_itemIds;
    bool m_inLoad = false;
    bool m_switching = false;
    QString m_caption;

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<Content> m_contents;
    std::vector<std::unique_ptr<TSChart>> m_graphCharts;  ///< by chart index; empty entries for failed graphs
    int m_chartsLoaded = 0;
    bool m_firstChartFree = true;

    shell::ActionMenus* m_menus = nullptr;
    shell::ReportMenus* m_reportMenus = nullptr;
    QPointer<QToolBar> m_toolbar;
    QList<QPointer<QAction>> m_buttons;
    QMenu* m_exportMenu = nullptr;
};

/// The caption of the host window for a tab caption.
QString ReportWindowCaption(const QString& tabCaption);
/// The caption of a report tab whose report was deleted since the run:
/// "Holdings (deleted)".
QString DeletedReportTabCaption(const QString& name);

} // namespace tavrell::reports

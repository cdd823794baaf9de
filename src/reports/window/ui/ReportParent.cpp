#include "reports/window/ui/ReportParent.h"

#include "foundation/AppMsgBox.h"
#include "foundation/PlainTip.h"
#include "reports/model/ReportDef.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/ReportOutput.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/Reports.h"
#include "reports/render/ui/TSChart.h"
#include "reports/window/ReportWindowRules.h"
#include "reports/window/ui/ReportParentContent.h"
#include "shell/ReportParameters.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace tavrell::reports {

namespace {
/// The margin the window leaves at the right and the bottom (120 twips).
constexpr int ReportWindowMargin = 8;

/// Every report window open, for a design saved in one of them (or in the
/// report selection) to reach the others.
std::vector<ReportParent*>& openWindows()
{
    static std::vector<ReportParent*> windows;
    return windows;
}
} // namespace

QString ReportWindowCaption(const QString& tabCaption)
{
    return QStringLiteral("Reports - ") + tabCaption;
}

QString DeletedReportTabCaption(const QString& name)
{
    return name + QStringLiteral(" (deleted)");
}

ReportParent::ReportParent(ReportWindowServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, ReportWindowMargin, ReportWindowMargin);
    layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabReports"));
    m_tabs->setExpanding(false);
    m_tabs->setVisible(false);
    m_tabs->setProperty("helpContext", 161);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, &ReportParent::onTabSwitched);
    openWindows().push_back(this);
}

ReportParent::~ReportParent()
{
    std::erase(openWindows(), this);
    // The reports let their data and engine go before the tab strip does.
    m_contents.clear();
    m_graphCharts.clear();
}

void ReportParent::tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1)
{
    (void)Param;
    m_inLoad = true;
    m_group = lGoToid;
    m_params = Param1.value<std::shared_ptr<shell::ReportParameters>>();
    if (!m_params) {
        m_inLoad = false;
        return;
    }
    // Nothing to share yet: the first report of each kind gathers its own data.
    m_params->DataObj = QVariant();
    QList<int> ids;
    m_params->GetReportIDs(ids);
    m_itemNames.clear();
    m_itemIds.clear();
    if (!m_params->ByUser)
        m_params->GetItems(m_itemNames, m_itemIds);
    for (int id : ids)
        AddReport(id, false);
    m_inLoad = false;
    const int shown = currentTab();
    if (shown >= 0)
        EnableReportItems(reportAt(shown) != nullptr);
    // The keyboard starts in the report shown. The focus stayed where the run
    // was asked for, on the main window's bars, and Tab went on from there
    // into the window behind this one and brought it forward.
    if (Reports* report = shown >= 0 ? reportAt(shown) : nullptr)
        report->viewer()->focusPage();
}

void ReportParent::tbActivate()
{
    HourglassOff();
}

void ReportParent::Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int lOwnerID)
{
    (void)lID, (void)bInLoad, (void)bShowNew, (void)bForceNew, (void)lOwnerID;
}

int ReportParent::StopUnload()
{
    m_menus = nullptr;
    m_reportMenus = nullptr;
    ClearOld();
    return 0;
}

int ReportParent::GetReportIDs(QStringList& asNames, QList<int>& alIDs)
{
    asNames = m_itemNames;
    alIDs = m_itemIds;
    return int(alIDs.size());
}

void ReportParent::SetReportIDs(const QStringList& asNames, const QList<int>& alIDs)
{
    m_itemNames = asNames;
    m_itemIds = alIDs;
}

bool ReportParent::showsNothing() const
{
    return std::none_of(m_contents.begin(), m_contents.end(), [](const Content& content) {
        return content.chart || (content.report && content.report->showsReport());
    });
}

int ReportParent::tabCount() const
{
    return int(m_contents.size());
}

QString ReportParent::tabKey(int index) const
{
    return index >= 0 && index < m_tabs->count() ? m_tabs->tabData(index).toString() : QString();
}

QString ReportParent::tabCaption(int index) const
{
    return index >= 0 && index < tabCount() ? m_contents[size_t(index)].caption : QString();
}

void ReportParent::setTabCaption(int index, const QString& caption)
{
    // The tab strip takes a single "&" as an access key: "Holdings & Income"
    // showed as "Holdings  Income". The caption itself is kept as named.
    m_contents[size_t(index)].caption = caption;
    m_tabs->setTabText(index, plainMenuText(caption));
}

int ReportParent::currentTab() const
{
    return m_contents.empty() ? -1 : m_tabs->currentIndex();
}

bool ReportParent::tabStripShown() const
{
    return !m_tabs->isHidden();
}

Reports* ReportParent::reportAt(int index) const
{
    return index >= 0 && index < tabCount() ? m_contents[size_t(index)].report.data() : nullptr;
}

ChartControl* ReportParent::chartAt(int index) const
{
    return index >= 0 && index < tabCount() ? m_contents[size_t(index)].chart.data() : nullptr;
}

TSChart* ReportParent::graphChart(int chartIndex) const
{
    return chartIndex >= 0 && chartIndex < int(m_graphCharts.size()) ? m_graphCharts[size_t(chartIndex)].get()
                                                                       : nullptr;
}

QList<qint32> ReportParent::builtWhatIfs(int index) const
{
    return index >= 0 && index < tabCount() ? m_contents[size_t(index)].builtOn : QList<qint32>();
}

int ReportParent::buildCount(int index) const
{
    return index >= 0 && index < tabCount() ? m_contents[size_t(index)].builds : 0;
}

Reports* ReportParent::currentReport() const
{
    return reportAt(currentTab());
}

ReportParent::Content* ReportParent::current()
{
    const int index = currentTab();
    return index >= 0 ? &m_contents[size_t(index)] : nullptr;
}

bool ReportParent::isPortfolio() const
{
    return m_group == code(ReportGroupKind::Portfolio);
}

ReportDef* ReportParent::definitionOf(qint32 id) const
{
    return m_services.definition && isReportGroup(m_group) ? m_services.definition(ReportGroupKind(m_group), id)
                                                           : nullptr;
}

QString ReportParent::reportName(qint32 id) const
{
    const ReportDef* definition = definitionOf(id);
    return definition ? definition->Name() : QString();
}

int ReportParent::findReportTab(qint32 id) const
{
    const QString key = ReportTabKey(id);
    for (int i = 0; i < m_tabs->count() && i < tabCount(); ++i)
        if (m_tabs->tabData(i).toString() == key)
            return i;
    return -1;
}

int ReportParent::findSharedDataReport(qint32 id, ReportKind type) const
{
    // Reports of one kind share their rows; every portfolio report of a
    // Portfolio window shares the one position engine.
    for (int i = 0; i < tabCount(); ++i) {
        const Reports* other = m_contents[size_t(i)].report;
        if (!other || !m_contents[size_t(i)].started || other->ReportID() == id)
            continue;
        const bool sameKind = other->ReportType() == type && code(other->ReportGroup()) == m_group;
        const bool portfolio = isPortfolio() && other->ReportGroup() == ReportGroupKind::Portfolio;
        if (sameKind || portfolio)
            return i;
    }
    return -1;
}

void ReportParent::selectTab(int index)
{
    if (index < 0 || index >= tabCount())
        return;
    if (m_tabs->currentIndex() == index)
        onTabSwitched(index);
    else
        m_tabs->setCurrentIndex(index);
}

bool ReportParent::AddReport(qint32 id, bool bGraph)
{
    if (bGraph)
        return addGraph();
    const int shownAt = findReportTab(id);
    if (shownAt >= 0) {
        // Already on a tab: shown, not run again.
        selectTab(shownAt);
        setHostCaption();
        return true;
    }
    if (!m_params || !m_services.newReport)
        return false;

    const ReportDef* definition = definitionOf(id);
    const int sharing = findSharedDataReport(id, definition ? definition->ReportType() : ReportKind{-1});
    m_params->DataObj = sharing >= 0 ? m_contents[size_t(sharing)].report->GetData() : QVariant();

    Reports* report = m_services.newReport(m_stack);
    Content content;
    content.report = report;
    m_contents.push_back(std::move(content));
    m_stack->addWidget(report);
    const int last = tabCount() - 1;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->addTab(QString());
        m_tabs->setTabData(last, ReportTabKey(id));
        setTabCaption(last, reportName(id));
    }
    m_tabs->setVisible(tabCount() > 1);
    selectTab(last);

    int group = m_group;
    const bool drop = report->StartReport(group, id, *m_params);
    // The parameters keep no report's data: each content holds its own share.
    m_params->DataObj = QVariant();
    if (drop) {
        dropContent(last);
        return false;
    }
    // The run reads the report's header again: renamed at another
    // workstation since it was listed, the tab takes the name it ran under.
    setTabCaption(last, reportName(id));
    Content& added = m_contents[size_t(last)];
    added.started = true;
    added.builtOn = WhatIfState(report->run().engine());
    ++added.builds;
    // What the commands may do depends on the report as built.
    EnableReportItems(true);
    setHostCaption();
    return true;
}

void ReportParent::dropContent(int index)
{
    if (index < 0 || index >= tabCount())
        return;
    Content& content = m_contents[size_t(index)];
    QWidget* shown = content.report ? static_cast<QWidget*>(content.report.data())
                                    : static_cast<QWidget*>(content.chart.data());
    if (content.chartIndex >= 0) {
        const size_t n = size_t(content.chartIndex);
        if (n < m_graphCharts.size())
            m_graphCharts[n].reset();
        // The first chart control stays loaded (hidden); a later one is
        // unloaded, so its index is taken again by the next graph.
        if (content.chartIndex > 0 && content.chartIndex == m_chartsLoaded - 1) {
            --m_chartsLoaded;
            m_graphCharts.resize(size_t(m_chartsLoaded));
        }
    }
    {
        const QSignalBlocker quiet(m_tabs);
        m_contents.erase(m_contents.begin() + index);
        m_tabs->removeTab(index);
    }
    if (shown) {
        m_stack->removeWidget(shown);
        delete shown;
    }
    m_tabs->setVisible(tabCount() > 1);
    if (tabCount() > 0)
        selectTab(tabCount() - 1);
    else
        setHostCaption();
}

void ReportParent::onTabSwitched(int index)
{
    if (m_switching || index < 0 || index >= tabCount())
        return;
    m_switching = true;
    Content& content = m_contents[size_t(index)];
    m_stack->setCurrentWidget(content.report ? static_cast<QWidget*>(content.report.data())
                                             : static_cast<QWidget*>(content.chart.data()));
    EnableReportItems(content.report != nullptr);
    setHostCaption();
    refreshContent(index);
    m_switching = false;
}

QList<qint32> ReportParent::engineWhatIfs() const
{
    for (const Content& content : m_contents)
        if (content.report && content.report->run().engine())
            return WhatIfState(content.report->run().engine());
    return {};
}

void ReportParent::refreshContent(int index)
{
    Content& content = m_contents[size_t(index)];
    if (!content.started)
        return;
    // A content is out of date when marked so, or when the engine it was
    // built on holds other what-if positions now than then.
    const bool changed = content.report ? WhatIfState(content.report->run().engine()) != content.builtOn
                                        : engineWhatIfs() != content.builtOn || graphDetached(content);
    if (!content.stale && !changed)
        return;
    content.stale = false;
    try {
        if (content.report)
            ReloadReport(content.report->ReportID());
        else
            refreshGraph(index);
    } catch (const std::exception& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbCritical);
    }
}

void ReportParent::ReloadReport(qint32 id)
{
    const int index = currentTab();
    Reports* report = reportAt(index);
    if (!report)
        return;
    Content& content = m_contents[size_t(index)];
    // A deleted report has no definition left to be built from: its pages
    // stay as run, under the tab that says it is gone.
    if (content.deleted) {
        content.stale = false;
        return;
    }
    // The designer may have renamed the report.
    setTabCaption(index, reportName(id));
    m_stack->setCurrentWidget(report);
    report->RestartReport();
    content.stale = false;
    content.builtOn = WhatIfState(report->run().engine());
    ++content.builds;
    setHostCaption();
}

void ReportParent::designSaved(ReportGroupKind group, qint32 id)
{
    // A rebuild may show a message, whose event loop can close a window.
    std::vector<QPointer<ReportParent>> windows;
    for (ReportParent* w : openWindows())
        windows.emplace_back(w);
    for (const QPointer<ReportParent>& w : windows)
        if (w)
            w->followDesign(group, id);
}

void ReportParent::designDeleted(ReportGroupKind group, qint32 id)
{
    for (ReportParent* w : openWindows())
        w->followDeletion(group, id);
}

void ReportParent::followDeletion(ReportGroupKind group, qint32 id)
{
    if (m_group != code(group))
        return;
    const int index = findReportTab(id);
    if (index < 0 || m_contents[size_t(index)].deleted)
        return;
    // The pages stay as run, but printed or exported from here they would
    // pass for a report the office still has: the tab says it is gone, and
    // so does every graph drawn from it.
    for (int i = 0; i < tabCount(); ++i) {
        Content& content = m_contents[size_t(i)];
        const TSChart* graph = content.report ? nullptr : graphChart(content.chartIndex);
        if (i != index && !(graph && graph->ReportID == id))
            continue;
        content.deleted = true;
        setTabCaption(i, DeletedReportTabCaption(tabCaption(i)));
    }
    const int shown = currentTab();
    if (m_contents[size_t(shown)].deleted) {
        setHostCaption();
        EnableReportItems(m_contents[size_t(shown)].report != nullptr);
    }
}

void ReportParent::followDesign(ReportGroupKind group, qint32 id)
{
    if (m_group != code(group))
        return;
    const int index = findReportTab(id);
    if (index < 0 || !m_contents[size_t(index)].started)
        return;
    // The pages shown were laid out by the design before: built again, as
    // a what-if does to the tabs it changed.
    m_contents[size_t(index)].stale = true;
    setTabCaption(index, reportName(id));
    if (index == currentTab())
        refreshContent(index);
}

void ReportParent::setHostCaption()
{
    m_caption = tabCount() > 0 ? ReportWindowCaption(tabCaption(currentTab())) : QString();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<QMdiSubWindow*>(w)) {
            if (!m_caption.isEmpty())
                host->setWindowTitle(m_caption);
            return;
        }
    }
}

void ReportParent::tbReport(const QString& sMenuTag)
{
    if (sMenuTag == QLatin1String(ReportWindowKey::PerspectiveHead))
        return;
    if (sMenuTag.isEmpty()) {
        if (m_services.moreReports && isReportGroup(m_group))
            m_services.moreReports(ReportGroupKind(m_group), this, m_params ? m_params->UserID : -1);
        return;
    }
    bool numeric = false;
    const qint32 id = sMenuTag.toInt(&numeric);
    if (!numeric)
        return;
    // A report already shown is selected, even with the window full.
    const int shownAt = findReportTab(id);
    if (shownAt >= 0) {
        selectTab(shownAt);
        return;
    }
    int reports = 0;
    for (const Content& content : m_contents)
        reports += content.report ? 1 : 0;
    if (reports >= MaxReportTabs) {
        showMessage(QStringLiteral("No more than 10 Portfolio reports can be viewed at a time"));
        return;
    }
    AddReport(id, false);
}

void ReportParent::showMessage(const QString& text)
{
    if (m_services.message)
        m_services.message(text);
    else
        AppMsgBox(text, vbOKOnly);
}

void ReportParent::ClearOld()
{
    m_itemIds.clear();
    m_itemNames.clear();
    m_params.reset();
    {
        const QSignalBlocker quiet(m_tabs);
        while (m_tabs->count() > 0)
            m_tabs->removeTab(m_tabs->count() - 1);
    }
    std::vector<Content> contents;
    contents.swap(m_contents);
    for (Content& content : contents) {
        QWidget* shown = content.report ? static_cast<QWidget*>(content.report.data())
                                        : static_cast<QWidget*>(content.chart.data());
        if (shown) {
            m_stack->removeWidget(shown);
            delete shown;
        }
    }
    m_graphCharts.clear();
    m_chartsLoaded = 0;
    m_firstChartFree = true;
    m_tabs->setVisible(false);
    m_caption.clear();
}

} // namespace tavrell::reports

// The report window's graph tabs: made from the current report, drawn
// again when the report under them was rebuilt, and their bars.
#include "foundation/Options.h"
#include "reports/window/ReportOptionTags.h"
#include "reports/model/ReportDef.h"
#include "reports/render/ChartItemNames.h"
#include "reports/render/ReportRun.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/Reports.h"
#include "reports/render/ui/TSChart.h"
#include "reports/window/ReportWindowRules.h"
#include "reports/window/ui/ReportParent.h"
#include "reports/window/ui/ReportParentContent.h"

#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>

namespace tavrell::reports {

namespace {

/// A bar option: missing or empty counts as shown.
bool barOption(const OptionsStore* options, int tag)
{
    if (!options)
        return true;
    const QVariant value = options->GetOption(tag, ReportsOptionSection);
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return true;
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return text.toInt() != 0;
}

} // namespace

void ReportParent::tbGraph()
{
    if (!canMakeGraph() || !AddReport(-1, true))
        return;
    // A new graph's bars start hidden; each shown bar is stored again.
    if (barOption(m_services.options, PatternBarTag))
        toggleBar(true);
    if (barOption(m_services.options, PaletteBarTag))
        toggleBar(false);
}

/// Points a graph at the report it is drawn from. The choice of the item to
/// chart names accounts and products as the report does (account number,
/// symbol), read with the user's visibility, rather than by their keys.
static void attachSource(TSChart& graph, const Reports& source)
{
    const ReportRunServices& run = source.run().services();
    if (DBase* db = run.db)
        graph.itemNamer = [db, visibility = run.visibility](ReportItemKind kind, const QVariantList& keys) {
            return chartItemNames(*db, visibility, kind, keys);
        };
    graph.ReportGroup = source.ReportGroup();
    graph.ReportSubType = source.ReportType();
    graph.ReportID = source.ReportID();
    graph.ReportData = source.ReportData().get();
    graph.SummaryData = source.ARReport() ? source.ARReport()->SummaryControls() : nullptr;
    graph.FieldSource = source.ARReport() ? &source.ARReport()->fieldSource() : nullptr;
}

/// A default chart reads the totals the report gathers as it is laid out,
/// and a report is laid out a slice at a time behind its first page: the
/// rest is laid out first, so the graph holds every group.
static void finishLayout(const Reports& source)
{
    if (ReportViewer* viewer = source.viewer())
        viewer->allPages();
}

bool ReportParent::addGraph()
{
    const Reports* source = currentReport();
    if (!source || !source->ARReport())
        return false;
    const bool sourceDeleted = m_contents[size_t(currentTab())].deleted;
    const int n = m_firstChartFree ? 0 : m_chartsLoaded;
    if (m_firstChartFree) {
        m_firstChartFree = false;
        m_chartsLoaded = std::max(m_chartsLoaded, 1);
    } else {
        ++m_chartsLoaded;
    }
    auto* control = new ChartControl(m_stack);
    control->setProperty("helpContext", 161);
    if (m_graphCharts.size() < size_t(n + 1))
        m_graphCharts.resize(size_t(n + 1));
    m_graphCharts[size_t(n)] = std::make_unique<TSChart>();
    m_graphCharts[size_t(n)]->setChart(control);
    Content content;
    content.chart = control;
    content.chartIndex = n;
    content.defaultChart = isPortfolio() && HasDefaultChart(source->ReportType());
    m_contents.push_back(std::move(content));
    m_stack->addWidget(control);
    const int last = tabCount() - 1;

    const auto addTab = [&](const QString& caption) {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->addTab(QString());
        m_tabs->setTabData(last, GraphTabKey(n));
        setTabCaption(last, caption);
    };
    bool drawn = false;
    if (m_contents[size_t(last)].defaultChart) {
        finishLayout(*source);
        TSChart& graph = *m_graphCharts[size_t(n)];
        attachSource(graph, *source);
        graph.ReportGroup = ReportGroupKind::Portfolio;
        addTab(graph.TopTitle);
        drawn = graph.ShowPortfolioChart();
        // Drawing sets the titles.
        setTabCaption(last, graph.TopTitle);
        // The kind's chart is read from totals by product type, asset class
        // and the like, which a report laid out otherwise (the shipped Open
        // Positions among them) does not hold: rather than an empty graph,
        // the user sets this one up in the graph editor, as for any other.
        if (drawn && graph.drawnValues().pointCount() == 0) {
            drawn = false;
            {
                const QSignalBlocker quiet(m_tabs);
                m_tabs->removeTab(last);
            }
            m_contents[size_t(last)].defaultChart = false;
            m_graphCharts[size_t(n)] = std::make_unique<TSChart>();
            m_graphCharts[size_t(n)]->setChart(control);
        }
    }
    if (!m_contents[size_t(last)].defaultChart) {
        TSChart& graph = *m_graphCharts[size_t(n)];
        // A report deleted since the run is graphed as run, from the
        // definition its pages were laid out from.
        const ReportDef* definition = sourceDeleted ? source->run().definition() : definitionOf(source->ReportID());
        if (m_services.editGraph && definition
            && m_services.editGraph(graph, *definition, source->ReportData().get())) {
            attachSource(graph, *source);
            addTab(graph.TopTitle);
            drawn = graph.ShowChart(true, true);
        }
    }
    if (!drawn) {
        dropContent(last);
        return false;
    }
    Content& added = m_contents[size_t(last)];
    if (sourceDeleted) {
        added.deleted = true;
        setTabCaption(last, DeletedReportTabCaption(tabCaption(last)));
    }
    added.started = true;
    added.builtOn = WhatIfState(source->run().engine());
    ++added.builds;
    m_tabs->setVisible(tabCount() > 1);
    selectTab(last);
    return true;
}

void ReportParent::refreshGraph(int index)
{
    Content& content = m_contents[size_t(index)];
    TSChart* graph = graphChart(content.chartIndex);
    if (!graph)
        return;
    const int sourceTab = findReportTab(graph->ReportID);
    Reports* source = reportAt(sourceTab);
    if (!source)
        return;
    Content& sourceContent = m_contents[size_t(sourceTab)];
    // A deleted report has no definition left to be built from: it stays as
    // run, and so does the graph drawn from it, unless the report was laid
    // out again (for other paper) and the graph still reads the rows before.
    if (sourceContent.deleted) {
        content.builtOn = engineWhatIfs();
        if (!graphDetached(content))
            return;
    } else if (sourceContent.stale || WhatIfState(source->run().engine()) != sourceContent.builtOn) {
        // The graph is drawn from its report as it stands now: a report left
        // out of date is built again first, without being shown.
        sourceContent.stale = false;
        source->RestartReport();
        sourceContent.builtOn = WhatIfState(source->run().engine());
        ++sourceContent.builds;
    }
    const ReportGroupKind group = graph->ReportGroup;
    if (content.defaultChart)
        finishLayout(*source);
    attachSource(*graph, *source);
    graph->ReportGroup = group;
    if (content.defaultChart) {
        graph->ShowPortfolioChart();
        setTabCaption(index, graph->TopTitle);
    } else {
        // An edited graph keeps its settings and caption and is drawn over the new rows.
        graph->ShowChart(true, true);
    }
    content.builtOn = sourceContent.deleted ? engineWhatIfs() : sourceContent.builtOn;
    ++content.builds;
    setHostCaption();
}

bool ReportParent::graphDetached(const Content& content) const
{
    // A report built again (no what-if to remove, a saved design, a print on
    // other paper) has new rows and summaries, and those the graph was
    // given are gone with the report before.
    const TSChart* graph = content.report ? nullptr : graphChart(content.chartIndex);
    const Reports* source = graph ? reportAt(findReportTab(graph->ReportID)) : nullptr;
    if (!source || !source->ARReport())
        return false;
    return graph->ReportData != source->ReportData().get()
           || graph->SummaryData != source->ARReport()->SummaryControls()
           || graph->FieldSource != &source->ARReport()->fieldSource();
}

void ReportParent::formatGraph(int index)
{
    Content& content = m_contents[size_t(index)];
    TSChart* graph = graphChart(content.chartIndex);
    if (!graph || !m_services.editGraph)
        return;
    const ReportDef* definition = definitionOf(graph->ReportID);
    if (!definition || !m_services.editGraph(*graph, *definition, graph->ReportData))
        return;
    // From now on it is an edited graph.
    content.defaultChart = false;
    setTabCaption(index, graph->TopTitle);
    graph->ShowChart(true, true);
    setHostCaption();
}

void ReportParent::toggleBar(bool pattern)
{
    Content* content = current();
    TSChart* graph = content ? graphChart(content->chartIndex) : nullptr;
    if (!graph)
        return;
    const bool on = pattern ? !graph->PatternBar() : !graph->PaletteBar();
    if (pattern)
        graph->setPatternBar(on);
    else
        graph->setPaletteBar(on);
    if (m_menus) {
        const int item = pattern ? 1 : 2;
        if (item < m_menus->mnSubMenu2.size() && m_menus->mnSubMenu2[item]) {
            m_menus->mnSubMenu2[item]->setCheckable(true);
            m_menus->mnSubMenu2[item]->setChecked(on);
        }
    }
    if (m_services.options)
        m_services.options->SaveOption(pattern ? PatternBarTag : PaletteBarTag, ReportsOptionSection, on ? -1 : 0);
}

} // namespace tavrell::reports

#pragma once

#include <functional>

class QWidget;

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

class ReportDef;
class TSChart;
class frmRptCtlConfig;

/// The report window's graph editor: the chart form of "Control Properties"
/// on the fly, over a running report. It offers the report's summaries and
/// numeric data fields to chart, the result table's columns as legend
/// fields, and starts from the graph's present settings; on OK the graph
/// takes the choices and the derived titles. A report without anything to
/// chart is told so and nothing is opened. `run` shows the dialog (tests
/// answer it); true when confirmed.
bool EditReportGraph(TSChart& chart, const ReportDef& definition, catalog::RptContainer* data, QWidget* owner,
                     const std::function<void(frmRptCtlConfig&)>& run = {});

} // namespace tavrell::reports

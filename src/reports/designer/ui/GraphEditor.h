#pragma once

#include "reports/model/ReportKinds.h"

#include <functional>

class QWidget;

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

class ReportDef;
class ReportFieldPicker;
class TSChart;
class frmRptCtlConfig;

/// The report window's graph editor: the chart form of "Control Properties"
/// on the fly, over a running report. It offers the report's summaries and
/// numeric data fields to chart, the result table's columns as legend
/// fields, and starts from the graph's present settings; on OK the graph
/// takes the choices and the derived titles. A report without anything to
/// chart is told so and nothing is opened. True when confirmed.
struct GraphEditorHooks {
    /// Shows the dialog; unset: modally. Tests answer it.
    std::function<void(frmRptCtlConfig&)> run;
    /// Hands the field tables of a report type; unset: the program's catalogue.
    std::function<void(ReportFieldPicker& picker, ReportKind type)> typeMaps;
};
bool EditReportGraph(TSChart& chart, const ReportDef& definition, catalog::RptContainer* data, QWidget* owner,
                     const GraphEditorHooks& hooks = {});

} // namespace tavrell::reports

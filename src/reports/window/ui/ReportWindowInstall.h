#pragma once

#include "reports/model/ReportKinds.h"

#include <functional>

class QWidget;

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

class ReportDef;
class ReportGatherers;
class TSChart;
struct ReportRunServices;

/// The report designer of the program, when it has one: the report
/// selection offers New and Edit and the report window "Format current
/// Report" only while these are set.
struct ReportDesignerHooks {
    /// Designs a new report of a group; true when it was stored.
    std::function<bool(ReportGroupKind group, QWidget* owner)> newReport;
    /// Designs a copy of a stored definition; true when it was saved (the
    /// group then holds the saved version).
    std::function<bool(const ReportDef& definition, QWidget* owner)> editReport;
    /// Edits a graph of a running report over its definition and rows; true
    /// when confirmed (the report window's New Graph and Format).
    std::function<bool(TSChart& chart, const ReportDef& definition, catalog::RptContainer* data, QWidget* owner)>
        editGraph;
};

/// Sets the program's report designer (its install function calls it).
void setReportDesigner(ReportDesignerHooks hooks);
const ReportDesignerHooks& reportDesigner();

/// The program's gatherers of the report kinds served above the report
/// run: the subsystems that serve them add their kinds at install.
ReportGatherers& programReportGatherers();

/// What a run of the session's reports reads: the session's database,
/// catalogue, visibility, choices, options and report groups, the
/// company's texts and the program's chart drawing. The report window's
/// tabs and the print-only runs of the report selection use the same.
ReportRunServices programRunServices();

/// Registers the report window as the view of the Reports area.
void installReportWindow(shell::ProgramContext& program);

} // namespace tavrell::reports

#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::reports {

struct ReportRunServices;

/// What a run of the session's reports reads: the session's database,
/// catalogue, visibility, choices, options and report groups, the
/// company's texts and the program's chart drawing. The report window's
/// tabs and the print-only runs of the report selection use the same.
ReportRunServices programRunServices();

/// Registers the report window as the view of the Reports area.
void installReportWindow(shell::ProgramContext& program);

} // namespace tavrell::reports

#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::reports {

/// Wires the report selection into the program: every request for a report
/// run that is not already filled (the File menu's Reports entry, the
/// views' "&More Reports...") shows "Select Report". View hands the run to
/// the report window; Print prints the chosen reports at once, without a
/// window.
void installReportSelection(shell::ProgramContext& program);

} // namespace tavrell::reports

#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::reports {

/// Registers the report window as the view of the Reports area.
void installReportWindow(shell::ProgramContext& program);

} // namespace tavrell::reports

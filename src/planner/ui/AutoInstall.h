#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::planner {

/// Wires the automation scripts into the program: the Tools command
/// "Automation" (the script list) and the script source the views run from.
void installAutomation(shell::ProgramContext& program);

} // namespace tavrell::planner

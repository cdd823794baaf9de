#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::planner {

/// Registers the planner view for the area `ViewKind::Planner`.
void installPlanner(shell::ProgramContext& program);

} // namespace tavrell::planner

#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell::projects {

/// Wires the projects into the program: the projects view
/// (`ViewKind::Projects`, with its File item and left-toolbar button) and
/// its help page.
void installProjects(shell::ProgramContext& program);

} // namespace tavrell::projects

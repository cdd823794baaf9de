#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell {

/// Wires every subsystem into the program: its views, grid editors, Tools
/// commands and steps of the session start. The program's main() and the
/// test of its wiring call this one function, so they cannot drift apart.
void installProgram(shell::ProgramContext& program);

} // namespace tavrell

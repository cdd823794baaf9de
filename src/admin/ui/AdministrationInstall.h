#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::admin {

/// Wires the administration into the program made over its window
/// `frmAdmin`: the program's title in messages, the help pages of the window
/// and of the users-row dialog, and F1 everywhere.
void installAdministration(shell::ProgramContext& program);

} // namespace tavrell::admin

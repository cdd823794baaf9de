#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell {


/// Wires the shared controls into the program: validated fields pick
/// choices and files with the program's dialogs, and the session start
/// loads the user-defined fields. The controls sit below the shell and so
/// cannot name the program's context; the program installs them.
void installControls(shell::ProgramContext& program);

} // namespace tavrell

#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell {
}

namespace tavrell::activities {

/// Wires the activities into the program: the alarm list is loaded at the
/// start of the session and checked by the main window's alarm timer, and
/// each due alarm is shown in `frmAlarm` over the main window.
void installActivities(shell::ProgramContext& program);

} // namespace tavrell::activities

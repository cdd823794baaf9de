#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::positions {

/// Wires the position engine's windows into the program: the Tools command
/// that lists the products without a price on a month end.
void installPositions(shell::ProgramContext& program);

} // namespace tavrell::positions

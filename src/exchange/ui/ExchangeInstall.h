#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::exchange {

/// Wires import and export into the program: the Tools command "ImportExport".
void installExchange(shell::ProgramContext& program);

} // namespace tavrell::exchange

#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::performance {

/// Wires the month-end saves into the program: the Tools command "MonthSave".
void installPerformance(shell::ProgramContext& program);

} // namespace tavrell::performance

#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::analysis {

/// Wires portfolio analysis into the program: the Tools command
/// "FinancialCalculators", which opens "Financial Calculations"; the
/// gatherers of the managerial reports it serves (cross reference
/// screening, holdings acquired), which ask their criteria in the
/// managerial criteria dialog; and the list engine's holdings screen.
void installAnalysis(shell::ProgramContext& program);

} // namespace tavrell::analysis

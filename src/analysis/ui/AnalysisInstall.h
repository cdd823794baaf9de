#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::analysis {

/// Wires portfolio analysis into the program: the Tools command
/// "FinancialCalculators", which opens "Financial Calculations".
void installAnalysis(shell::ProgramContext& program);

} // namespace tavrell::analysis

#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell {
class DBase;
}

namespace tavrell::analysis {

/// Wires portfolio analysis into the program: the Tools command
/// "FinancialCalculators", which opens "Financial Calculations"; the
/// gatherers of the managerial reports it serves (cross reference
/// screening, holdings acquired), which ask their criteria in the
/// managerial criteria dialog; and the list engine's holdings screen.
void installAnalysis(shell::ProgramContext& program);

/// The product a model target is added for, chosen in the Find dialog of the
/// installed record picker, with its symbol; nothing when none was chosen. A
/// product deleted since the dialog's search is refused there.
std::optional<std::pair<qint32, QString>> pickModelProduct(DBase& db);

} // namespace tavrell::analysis

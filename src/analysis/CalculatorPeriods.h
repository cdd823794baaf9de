#pragma once

#include <QStringList>

namespace tavrell::analysis {

/// The payment periods the compound-growth and net-present-value calculators
/// offer, in list order: "Daily", "Weekly", "Monthly", "Quarterly",
/// "Semi-annual", "Annual".
const QStringList& calculatorPeriodNames();

/// Periods a year of the list entry `index` (365, 52, 12, 4, 2, 1); 1 for an
/// index outside the list.
int periodsPerYear(int index);

/// The list position of "Annual", where both lists start.
inline constexpr int AnnualPeriodIndex = 5;

} // namespace tavrell::analysis

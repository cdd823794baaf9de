/*
 * Maps the calculators' period list to periods a year through two parallel lists, so entries must
 * be added or moved in both.
 */
#include "analysis/CalculatorPeriods.h"

namespace tavrell::analysis {

namespace {

constexpr int periodCounts[] = {365, 52, 12, 4, 2, 1};

} // namespace

const QStringList& calculatorPeriodNames()
{
    static const QStringList names = {QStringLiteral("Daily"),     QStringLiteral("Weekly"),
                                      QStringLiteral("Monthly"),   QStringLiteral("Quarterly"),
                                      QStringLiteral("Semi-annual"), QStringLiteral("Annual")};
    return names;
}

int periodsPerYear(int index)
{
    // The result is never 0, so SolveCompoundGrowth can divide the yearly yield by it.
    return index >= 0 && index < int(std::size(periodCounts)) ? periodCounts[index] : 1;
}

} // namespace tavrell::analysis

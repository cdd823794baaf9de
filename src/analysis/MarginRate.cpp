/*
 * Loads the margin rates from the options, and looks up the rate for a debt once `amountOf` has
 * turned it into an amount.
 */
#include "analysis/MarginRate.h"

#include "analysis/CalculationError.h"

namespace tavrell::analysis {

positions::IncomeRates ReadMarginData(const OptionsStore& options)
{
    positions::IncomeRates rates;
    positions::LoadIncomeRates(options, rates);
    positions::LoadMarginTiers(options, rates);
    return rates;
}

double dMarginInterest(const positions::IncomeRates& rates, double debt)
{
    return positions::MarginRate(rates, amountOf(debt));
}

} // namespace tavrell::analysis

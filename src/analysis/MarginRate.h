#pragma once

#include "positions/IncomeRates.h"

namespace tavrell {
class OptionsStore;
}

namespace tavrell::analysis {

/// The call money rate and the margin tiers as the calculators use them:
/// the shared options section "GlobalSetup", keys 4 (call money rate) and 5
/// to 15 (five tier bounds, six spreads), each read afresh from `options`
/// with its default where it is missing or empty. Throws
/// positions::RateSettingError for a stored text that is not a number.
positions::IncomeRates ReadMarginData(const OptionsStore& options);

/// The yearly margin interest rate in percent for a debit balance of
/// `debt`: the call money rate plus the spread of the debt's tier (a debt
/// on a bound in the higher tier). Throws CalculationError for a debt that
/// is not a finite number or beyond an amount's range.
double dMarginInterest(const positions::IncomeRates& rates, double debt);

} // namespace tavrell::analysis

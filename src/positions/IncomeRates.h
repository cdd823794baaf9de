#pragma once

#include "foundation/Currency.h"

#include <QString>
#include <array>
#include <stdexcept>

namespace tavrell {
class OptionsStore;
}

namespace tavrell::positions {

/// A rate setting whose stored text is not a number.
class RateSettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromStdString(what()); }
};

/// The interest rates the engine projects cash and debt income with, in
/// percent a year, from the office's shared settings (section "GlobalSetup"
/// of the shared options row). Each engine reads them at its set-up, the row
/// read afresh from the office, so a change in the set-up dialog of any
/// workstation counts from the next report on.
struct IncomeRates {
    double moneyFundRate = 4;  ///< key 3, "Money Funds Interest Rate": the interest of cash
    double callMoneyRate = 9;  ///< key 4, "Call Money Rate": the base of margin interest
    /// Keys 5 to 9, "To <": the upper bounds of the debit-balance tiers 1 to 5.
    std::array<Currency, 5> marginBounds{Currency::fromUnits(10000), Currency::fromUnits(25000),
                                         Currency::fromUnits(50000), Currency::fromUnits(100000),
                                         Currency::fromUnits(250000)};
    /// Keys 10 to 15, "% Over Call Money" of tiers 1 to 6 (tier 6 is "And Over").
    std::array<double, 6> marginSpreads{2, 1.75, 1.5, 1, 0.75, 0.6};
};

/// The options section the rates are kept in.
QString globalSetupSection();

/// Reads the money-fund and call money rates (keys 3 and 4) into `rates`; a
/// missing or empty value keeps its default. Throws RateSettingError for a
/// stored text that is not a number.
void LoadIncomeRates(const OptionsStore& options, IncomeRates& rates);
/// Reads the margin tiers (keys 5 to 15) likewise.
void LoadMarginTiers(const OptionsStore& options, IncomeRates& rates);

/// The yearly margin interest rate in percent for a debit balance: the call
/// money rate plus the spread of the first tier whose bound the debt is
/// below (a debt equal to a bound belongs to the higher tier; a debt beyond
/// the fifth bound takes the sixth spread).
double MarginRate(const IncomeRates& rates, Currency debt);

/// The monthly margin interest of a debt balance, with the balance's sign:
/// the tier is chosen by the size of the debt (a debt equal to a bound
/// belongs to the higher tier), its rate is the call money rate plus the
/// tier's spread, and the interest is balance x rate / 1200, rounded once.
Currency CalcMarginInterest(const IncomeRates& rates, Currency balance);

} // namespace tavrell::positions

#pragma once

#include <QString>
#include <optional>

namespace tavrell::analysis {

/// What the rate-of-return calculator reads: prices and the dividend per
/// share, the dividend a year, the years held and the part of the purchase
/// paid with the investor's own money, in percent ("% On Margin").
struct RorInputs {
    double purchasePrice = 0;
    double shares = 0;
    double dividend = 0;
    double yearsHeld = 0;
    double salePrice = 0;
    double percentOnMargin = 50;
};

/// The fields a refused rate-of-return input puts the focus on.
enum class RorField { PurchasePrice, YearsHeld };

/// An input the calculator refuses: the message and the field to focus.
struct RorProblem {
    QString message;
    RorField focus;
};

/// Years held not above 0, else a purchase price not above 0.
std::optional<RorProblem> CheckRateOfReturn(const RorInputs& inputs);

/// The yearly rate of return in percent: 100 x (S - P + D x Y) / (P x Y).
/// Throws CalculationError when it is not a finite number.
double RateOfReturn(const RorInputs& inputs);

/// The debt whose margin rate applies: half the purchase cost, P x N / 2,
/// whatever the part on margin.
double MarginDebt(const RorInputs& inputs);

/// The yearly rate of return on margin in percent, with `marginRate` the
/// yearly margin interest in percent: (100 x (S - P + D x Y) - (1 - m) x P x
/// g x Y) / (P x Y x m), m being the part on margin as a fraction. Throws
/// CalculationError when m is 0 or the result is not a finite number.
double RateOfReturnOnMargin(const RorInputs& inputs, double marginRate);

} // namespace tavrell::analysis

#pragma once

#include "foundation/Currency.h"

#include <QString>
#include <stdexcept>

namespace tavrell::analysis {

/// An arithmetic failure inside a calculator: a division by zero, a result
/// beyond what a double or an amount holds, a solver that does not settle,
/// a date that is missing. The calculators throw it; the dialog shows
/// `calculationErrorText()` and keeps what it had already shown.
class CalculationError : public std::runtime_error {
public:
    CalculationError() : std::runtime_error("calculation error") {}
};

/// "Calculation error.  Values may have exceeded valid ranges."
QString calculationErrorText();

/// `value` when it is a finite number. Throws CalculationError for an
/// infinity or NaN, which is what a division by zero or an overflow leaves.
double finiteResult(double value);

/// `value` as an exact amount, rounded half away from zero to four decimals.
/// Throws CalculationError when it is not finite or beyond an amount's range.
Currency amountOf(double value);

/// `a + b`. Throws CalculationError when the sum is beyond an amount's range.
Currency addAmounts(Currency a, Currency b);

} // namespace tavrell::analysis

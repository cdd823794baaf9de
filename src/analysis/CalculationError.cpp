/*
 * Turns results that would be infinite, NaN or out of range into a CalculationError, so that
 * callers need no checks of their own.
 */
#include "analysis/CalculationError.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavrell::analysis {

namespace {

// The largest whole number of units an amount holds, with room for rounding.
constexpr double LargestAmount = double(std::numeric_limits<std::int64_t>::max() / Currency::Scale) - 1;

} // namespace

QString calculationErrorText()
{
    return QStringLiteral("Calculation error.  Values may have exceeded valid ranges.");
}

double finiteResult(double value)
{
    if (!std::isfinite(value))
        throw CalculationError();
    return value;
}

Currency amountOf(double value)
{
    // The finite test is needed separately because a NaN compares false with any limit. Both tests
    // precede the conversion to an amount.
    if (!std::isfinite(value) || std::fabs(value) > LargestAmount)
        throw CalculationError();
    return Currency::fromDouble(value);
}

Currency addAmounts(Currency a, Currency b)
{
    std::int64_t sum = 0;
    // The builtin reports overflow without the undefined behaviour of a plain signed addition.
    if (__builtin_add_overflow(a.raw(), b.raw(), &sum))
        throw CalculationError();
    return Currency::fromRaw(sum);
}

} // namespace tavrell::analysis

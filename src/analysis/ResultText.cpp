/*
 * Formats calculator results as text, rounding them as DecimalNumber values before the digits are
 * written.
 */
#include "analysis/ResultText.h"

#include "analysis/CalculationError.h"
#include "foundation/DecimalNumber.h"

namespace tavrell::analysis {

namespace {

DecimalNumber decimal(double value)
{
    // finiteResult throws for infinity or NaN before the conversion is dereferenced.
    return *DecimalNumber::fromVariant(finiteResult(value));
}

} // namespace

QString percentText(double percent, int decimals, int wholeDigits)
{
    return decimal(percent).rounded(decimals).toFixed(decimals, wholeDigits) + QStringLiteral(" %");
}

QString numberText(double value, int decimals)
{
    return decimal(value).rounded(decimals).toLocaleString(decimals);
}

} // namespace tavrell::analysis

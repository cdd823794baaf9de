/*
 * Works out yearly returns on a share purchase, with and without margin, from one shared gain.
 * Both divide by price and years, so CheckRateOfReturn belongs before them.
 */
#include "analysis/RateOfReturn.h"

#include "analysis/CalculationError.h"

namespace tavrell::analysis {

namespace {

double gain(const RorInputs& in)
{
    return 100 * (in.salePrice - in.purchasePrice + in.dividend * in.yearsHeld);
}

} // namespace

std::optional<RorProblem> CheckRateOfReturn(const RorInputs& in)
{
    // The negated comparison also refuses NaN, which a test for <= 0 would let through.
    if (!(in.yearsHeld > 0))
        return RorProblem{QStringLiteral("Number of years must be greater than 0."), RorField::YearsHeld};
    if (!(in.purchasePrice > 0))
        return RorProblem{QStringLiteral("Purchase price must be greater than 0."), RorField::PurchasePrice};
    return std::nullopt;
}

double RateOfReturn(const RorInputs& in)
{
    return finiteResult(gain(in) / (in.purchasePrice * in.yearsHeld));
}

double MarginDebt(const RorInputs& in)
{
    return in.purchasePrice * in.shares / 2;
}

double RateOfReturnOnMargin(const RorInputs& in, double marginRate)
{
    const double m = in.percentOnMargin / 100;
    if (m == 0)
        throw CalculationError();
    // At price 100, half on margin, 8 percent and 2 years this is 800, scaled by 100 like the
    // gain.
    const double interest = (1 - m) * in.purchasePrice * marginRate * in.yearsHeld;
    return finiteResult((gain(in) - interest) / (in.purchasePrice * in.yearsHeld * m));
}

} // namespace tavrell::analysis

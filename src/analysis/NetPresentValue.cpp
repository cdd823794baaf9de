/*
 * Discounts a yearly payment stream over a life rounded to whole years and adds the initial
 * amount.
 */
#include "analysis/NetPresentValue.h"

#include "analysis/CalculationError.h"

#include <cmath>

namespace tavrell::analysis {

double wholeYears(double life)
{
    const double down = std::floor(life);
    const double rest = life - down;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2) != 0))
        return down + 1;
    return down;
}

double NetPresentValue(const NpvInputs& in)
{
    // A life that is not finite is refused before it reaches the rounding.
    const double years = wholeYears(finiteResult(in.life));
    if (years <= 0)
        return finiteResult(in.initialAmount);
    const double r = in.discountRate / 100;
    const double yearly = in.payment * in.periodsPerYear;
    const double t = in.paymentAtBeginning ? 1 : 0;
    // The formula below divides by r; at rate 0, 1000 plus 100 a year for 5 years is 1500.
    if (r == 0)
        return finiteResult(in.initialAmount + yearly * years);
    return finiteResult(in.initialAmount + yearly * (1 + r * t) * (1 - std::pow(1 + r, -years)) / r);
}

} // namespace tavrell::analysis

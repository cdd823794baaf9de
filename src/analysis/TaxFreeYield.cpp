#include "analysis/TaxFreeYield.h"

#include "analysis/CalculationError.h"

#include <cmath>

namespace tavrell::analysis {

namespace {

// Brackets are typed with a few decimals; their sum is compared within what
// double arithmetic leaves over (28.3 + 71.7 is not exactly 100).
bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

} // namespace

double TaxableYieldFederal(const TaxFreeInputs& in)
{
    if (nearlyEqual(in.federal, 100))
        throw CalculationError();
    return finiteResult(in.yield / (100 - in.federal) * 100);
}

std::optional<double> TaxableYieldFederalAndState(const TaxFreeInputs& in)
{
    if (nearlyEqual(in.federal + in.state, 100))
        return std::nullopt;
    return finiteResult(in.yield / (100 - in.federal - in.state) * 100);
}

std::optional<double> TaxableYieldStateDeducted(const TaxFreeInputs& in)
{
    const double combined = in.state / 100 + (1 - in.state / 100) * in.federal / 100;
    if (nearlyEqual(combined, 1))
        return std::nullopt;
    return finiteResult(in.yield / (1 - combined));
}

QString bracketsAddUpTo100Text()
{
    return QStringLiteral("The Federal plus the state tax bracket cannot = 100 %.");
}

} // namespace tavrell::analysis

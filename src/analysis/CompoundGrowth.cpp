#include "analysis/CompoundGrowth.h"

#include "analysis/CalculationError.h"

#include <cmath>

namespace tavrell::analysis {

namespace {

constexpr double FirstYieldGuess = 0.1; // per period
constexpr int YieldIterations = 20;
constexpr double YieldSettled = 0.00001 / 100; // 0.00001 percent

/// The growth equation and its derivative by the rate, for Newton's iteration.
struct GrowthTerms {
    double pv, pmt, fv, n, t;

    double annuityFactor(double r) const
    {
        return r == 0 ? n : (std::pow(1 + r, n) - 1) / r;
    }
    double value(double r) const
    {
        return pv * std::pow(1 + r, n) + pmt * (1 + r * t) * annuityFactor(r) - fv;
    }
    double slope(double r) const
    {
        const double growth = std::pow(1 + r, n);
        const double growthSlope = n * std::pow(1 + r, n - 1);
        // The limit of the annuity factor's slope at r = 0 is n (n - 1) / 2.
        const double factorSlope = r == 0 ? n * (n - 1) / 2 : (growthSlope * r - (growth - 1)) / (r * r);
        return pv * growthSlope + pmt * (t * annuityFactor(r) + (1 + r * t) * factorSlope);
    }
};

/// One step of Newton's iteration towards the rate. Where the value grown
/// and the future value are both positive the step is taken on their
/// logarithms: the growth over many periods is so steep that steps on the
/// values themselves come down from the first guess by about 1/n a period
/// each (a 30-year monthly plan gave up after its 20 steps, far from a
/// rate of a few tenths of a percent); on the logarithms it settles in a
/// few steps.
double rateStep(const GrowthTerms& terms, double r)
{
    const double slope = finiteResult(terms.slope(r));
    if (slope == 0)
        throw CalculationError();
    const double off = finiteResult(terms.value(r));
    const double grown = off + terms.fv;
    if (terms.fv > 0 && grown > 0)
        return (std::log(grown) - std::log(terms.fv)) * grown / slope;
    return off / slope;
}

double solveRate(const GrowthTerms& terms)
{
    double r = FirstYieldGuess;
    for (int i = 0; i < YieldIterations; ++i) {
        const double next = finiteResult(r - rateStep(terms, r));
        if (std::fabs(next - r) < YieldSettled)
            return next;
        r = next;
    }
    throw CalculationError();
}

} // namespace

std::optional<GrowthProblem> CheckCompoundGrowth(const GrowthInputs& in, GrowthTerm solveFor)
{
    const double periods = in.life * in.periodsPerYear;
    if (periods < 0 && solveFor != GrowthTerm::Life)
        return GrowthProblem{QStringLiteral("Please specify the life in years."), GrowthTerm::Life};
    const bool yieldOrLife = solveFor == GrowthTerm::AnnualYield || solveFor == GrowthTerm::Life;
    if (yieldOrLife && in.currentValue > in.futureValue)
        return GrowthProblem{QStringLiteral("Current value cannot exceed future value."), GrowthTerm::CurrentValue};
    if ((yieldOrLife || solveFor == GrowthTerm::FutureValue) && in.currentValue == 0 && in.payment == 0)
        return GrowthProblem{QStringLiteral("Both Current Value and Payment cannot be zero.."),
                             GrowthTerm::CurrentValue};
    return std::nullopt;
}

double SolveCompoundGrowth(const GrowthInputs& in, GrowthTerm solveFor)
{
    const double k = in.periodsPerYear;
    const double pv = in.currentValue;
    const double pmt = in.payment;
    const double fv = in.futureValue;
    const double r = in.annualYield / 100 / k;
    const double n = in.life * k;
    const double t = in.paymentAtBeginning ? 1 : 0;
    const double growth = std::pow(1 + r, n);
    switch (solveFor) {
    case GrowthTerm::FutureValue:
        return finiteResult(r == 0 ? pv + pmt * n : pv * growth + pmt * (1 + r * t) * (growth - 1) / r);
    case GrowthTerm::CurrentValue:
        return finiteResult(r == 0 ? fv - pmt * n : (fv - pmt * (1 + r * t) * (growth - 1) / r) / growth);
    case GrowthTerm::Payment:
        return finiteResult(r == 0 ? (fv - pv) / n : (fv - pv * growth) * r / ((1 + r * t) * (growth - 1)));
    case GrowthTerm::Life: {
        if (r == 0)
            return finiteResult((fv - pv) / pmt / k);
        const double c = pmt * (1 + r * t) / r;
        return finiteResult(std::log((fv + c) / (pv + c)) / std::log(1 + r) / k);
    }
    case GrowthTerm::AnnualYield:
        return finiteResult(solveRate({pv, pmt, fv, n, t}) * 100 * k);
    }
    throw CalculationError();
}

} // namespace tavrell::analysis

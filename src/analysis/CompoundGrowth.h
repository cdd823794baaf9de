#pragma once

#include <QString>
#include <optional>

namespace tavrell::analysis {

/// The five quantities of compound growth, by the option that solves each.
enum class GrowthTerm : int {
    CurrentValue = 0,
    Payment = 1,
    AnnualYield = 2, ///< nominal yearly percentage
    Life = 3,        ///< years
    FutureValue = 4,
};

/// What the compound-growth calculator reads. A quantity being solved is
/// ignored. The yield is a nominal yearly percentage; the life is in years.
struct GrowthInputs {
    double currentValue = 0;
    double payment = 0;
    double annualYield = 0;
    double life = 0;
    double futureValue = 0;
    int periodsPerYear = 1;
    bool paymentAtBeginning = true; ///< payments at the start of each period
};

/// An input the calculator refuses: the message the user reads and the
/// field that gets the focus.
struct GrowthProblem {
    QString message;
    GrowthTerm focus;
};

/// The checks before solving, in their order: a negative life while not
/// solving for it; a current value above the future value when solving the
/// yield or the life; current value and payment both 0 when solving the
/// yield, the life or the future value.
std::optional<GrowthProblem> CheckCompoundGrowth(const GrowthInputs& inputs, GrowthTerm solveFor);

/// Solves PV x (1 + r)^n + PMT x (1 + r x t) x ((1 + r)^n - 1) / r = FV (and
/// PV + PMT x n = FV when r is 0) for `solveFor`, with r the rate per period
/// and n the number of periods. The yield is found by Newton's iteration from
/// 0.1 a period and comes back as a nominal yearly percentage; the life comes
/// back in years. Throws CalculationError for a division by zero, a result
/// that is not a finite number, or a yield that has not settled to within
/// 0.00001 percent after 20 iterations.
double SolveCompoundGrowth(const GrowthInputs& inputs, GrowthTerm solveFor);

} // namespace tavrell::analysis

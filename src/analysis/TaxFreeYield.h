#pragma once

#include <QString>
#include <optional>

namespace tavrell::analysis {

/// What the tax-free calculator reads, all in percent: the tax-free yield
/// and the federal and state income tax brackets.
struct TaxFreeInputs {
    double yield = 0;
    double federal = 0;
    double state = 0;
};

/// The taxable yield equal to the tax-free one under the federal tax
/// alone: Y / (100 - F) x 100. Throws CalculationError when F is 100.
double TaxableYieldFederal(const TaxFreeInputs& inputs);

/// Under federal and state tax added together: Y / (100 - F - S) x 100;
/// nullopt when the brackets add up to 100 (the caller says
/// `bracketsAddUpTo100Text()` and leaves that result as it was).
std::optional<double> TaxableYieldFederalAndState(const TaxFreeInputs& inputs);

/// With the state tax deducted from the federal income: Y / (1 - c), the
/// combined rate c being S / 100 + (1 - S / 100) x F / 100; nullopt when c
/// is 1 (the result is left as it was, without a message).
std::optional<double> TaxableYieldStateDeducted(const TaxFreeInputs& inputs);

/// "The Federal plus the state tax bracket cannot = 100 %."
QString bracketsAddUpTo100Text();

} // namespace tavrell::analysis

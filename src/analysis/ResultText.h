#pragma once

#include <QString>

namespace tavrell::analysis {

/// A percentage as the calculators show it: `decimals` places, at least
/// `wholeDigits` digits before the point, then " %" (15 with 4 and 2 is
/// "15.0000 %", 5 is "05.0000 %"). Rounded half away from zero. Throws
/// CalculationError for a value that is not a finite number.
QString percentText(double percent, int decimals, int wholeDigits = 1);

/// A plain number with `decimals` places in the user's regional form, as a
/// solved value is written into its field. Throws CalculationError for a
/// value that is not a finite number.
QString numberText(double value, int decimals);

} // namespace tavrell::analysis

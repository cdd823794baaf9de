#pragma once

namespace tavrell::analysis {

/// What the net-present-value calculator reads: the initial amount, the
/// payment per period, the yearly discount rate in percent, the life in
/// years, the periods a year and whether payments fall at the start of a
/// period.
struct NpvInputs {
    double initialAmount = 0;
    double payment = 0;
    double discountRate = 0;
    double life = 0;
    int periodsPerYear = 1;
    bool paymentAtBeginning = false;
};

/// The life as whole years, an exact half going to the even number (2.5 is
/// 2, 3.5 is 4).
double wholeYears(double life);

/// I + Y x (1 + r x t) x (1 - (1 + r)^-L) / r, and I + Y x L when r is 0,
/// with Y = payment x periods a year, r the discount rate as a fraction and
/// L the whole years: discounting is yearly, the period only makes the
/// payment a yearly one. A life of no whole year gives the initial amount.
/// Throws CalculationError when the result is not a finite number.
double NetPresentValue(const NpvInputs& inputs);

} // namespace tavrell::analysis

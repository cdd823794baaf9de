#pragma once

#include <QtGlobal>

namespace tavrell::positions {

// The closed formulas of fixed-income arithmetic and the yield search built
// on them. Prices and redemption values are per unit of par (par = 1.0),
// rates and yields are fractions a year (0.07 is 7 %), day counts are in the
// basis of the instrument (see BondDayCount).
//
// They work in double on purpose: a yield is the root of a sum of
// fractional powers, which has no exact decimal form, and the results
// are ratios that no stored amount depends on directly. Callers convert
// exact prices to double on the way in and round what they keep on the
// way out (CalcBondYield keeps accrued interest as a Price).
//
// None of them divides by zero: each returns 0 in the cases listed with it.

/// `x` to the power `y`, defined everywhere: 1 when both are 0; 1 when `x`
/// is negative and `y` has a fractional part; 0 when `x` is 0 and `y` is
/// negative (no power exists; callers treat a power of 0 as a term to leave
/// out). The performance composites use it as well.
double SafePower(double x, double y);

/// A first estimate of the yield from the coupon `c`, the `years` to
/// redemption, the price and the redemption value:
/// (d + c n) / (n - n d / 2 - d / 4) with d = R - P. 0 when `years` or the
/// denominator is 0.
double ApproxYield(double c, double years, double price, double redemption);

/// The price of a coupon instrument at yield `y`: the redemption and the
/// `periods` coupons discounted from the next coupon date, less the
/// accrued coupon. `a` is the days from the previous coupon to settlement,
/// `dsc` from settlement to the next coupon, `e` the days of the period,
/// `f` the coupons a year. A term whose discount power is 0 is left out.
/// 0 when `f` or `e` is 0.
double BondPrice(qint32 a, qint32 dsc, qint32 e, qint32 periods, qint32 f, double c, double redemption, double y);

/// Searches the yield at which BondPrice gives `price`, from `guess`. The
/// step starts at half the distance between coupon and guess (at least
/// 0.00001) and halves each time the computed price crosses `price`; the
/// search ends when a step changes the yield by at most 0.00001 of itself
/// and returns the yield cut to five decimals. Returns 0 when `price` is 0,
/// when a pass starts from a yield of exactly 0 and when 49 passes do not
/// reach the tolerance: it never runs more than 50 passes.
double SolveYield(qint32 a, qint32 dsc, qint32 e, qint32 periods, qint32 f, double c, double price,
                  double redemption, double guess);

/// The yield of a coupon instrument with one period or less left, `dsr`
/// days from settlement to redemption. 0 when `f`, `e` or `dsr` is 0, or
/// when the accrued coupon plus the price is 0.
double YieldOnePeriod(qint32 a, qint32 dsr, qint32 e, qint32 f, double c, double price, double redemption);

/// The yield of an instrument that pays its interest at maturity: `a` days
/// from issue to settlement, `dsm` to maturity, `dim` from issue to
/// maturity, in a year of `basis` days. 0 when `basis` or `dsm` is 0, or
/// when the accrued interest plus the price is 0.
double YieldAtMaturity(double c, double price, qint32 a, qint32 dsm, qint32 dim, qint32 basis);

/// The yield of a discounted instrument, (R - P) / P x basis / dsm. 0 when
/// the price or `dsm` is 0.
double DiscountYield(qint32 basis, qint32 dsm, double price, double redemption);

/// The yield of a zero-coupon instrument with more than one quasi-coupon
/// period left. 0 when the price or `e` is 0, or when the periods come to 0.
double ZeroYield(qint32 dsc, qint32 e, qint32 periods, qint32 f, double price, double redemption);

/// The yield of a zero-coupon instrument with one quasi-coupon period or
/// less left. 0 when the price, `e` or `dsr` is 0.
double ZeroYieldOnePeriod(qint32 dsr, qint32 e, qint32 f, double price, double redemption);

/// Accrued coupon as a fraction of par, a c / (e f). 0 when `e` or `f` is 0.
double CouponAccruedInterest(double c, qint32 f, qint32 a, qint32 e);

/// Interest accrued since issue as a fraction of par, a c / basis. 0 when `basis` is 0.
double MaturityAccruedInterest(double c, qint32 a, qint32 basis);

} // namespace tavrell::positions

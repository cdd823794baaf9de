/*
 * Computes yields, prices and accrued interest from day counts and fractions its callers have
 * already worked out; nothing here reads a date or keeps state between calls. SolveYield finds its
 * yield by pricing with BondPrice again and again, while the other yields come straight from one
 * expression. ApproxYield supplies a starting guess for such a search, and SafePower does the
 * discounting in BondPrice and takes the root in ZeroYield.
 */
#include "positions/BondFormulas.h"

#include <algorithm>
#include <cmath>

namespace tavrell::positions {

namespace {

constexpr int MaxSearchPasses = 50;
constexpr double SearchTolerance = 0.00001;
constexpr double SearchDecimals = 100000.0;

} // namespace

double SafePower(double x, double y)
{
    if (x == 0 && y == 0)
        return 1;
    if (x < 0 && y - std::floor(y) != 0)
        return 1;
    if (x == 0 && y < 0)
        return 0;
    return std::pow(x, y);
}

double ApproxYield(double c, double years, double price, double redemption)
{
    if (years == 0)
        return 0;
    const double d = redemption - price;
    const double denominator = years - years * d / 2 - d / 4;
    if (denominator == 0)
        return 0;
    // A 7 % coupon with 10 years left at 0.95 has d = 0.05 and gives 0.75 / 9.7375, about 0.077.
    return (d + c * years) / denominator;
}

double BondPrice(qint32 a, qint32 dsc, qint32 e, qint32 periods, qint32 f, double c, double redemption, double y)
{
    if (f == 0 || e == 0)
        return 0;
    const double b = 1 + y / f;
    const double d = double(dsc) / e;
    const double coupon = c / f;
    double price = 0;
    // The redemption is paid with the last coupon, so it is discounted over periods - 1 whole
    // periods plus the broken one: 4 periods with d = 0.5 give an exponent of 3.5.
    if (const double power = SafePower(b, periods - 1 + d); power != 0)
        price += redemption / power;
    for (qint32 k = 1; k <= periods; ++k) {
        if (const double power = SafePower(b, k - 1 + d); power != 0)
            price += coupon / power;
    }
    return price - double(a) / e * coupon;
}

double SolveYield(qint32 a, qint32 dsc, qint32 e, qint32 periods, qint32 f, double c, double price,
                  double redemption, double guess)
{
    if (price == 0)
        return 0;
    double y = guess;
    double step = std::max(std::abs(c - guess) / 2, SearchTolerance);
    // Starting from the target itself keeps the first pass from counting as a crossing, so the
    // step is not halved before two prices have been computed.
    double previous = price;
    for (int pass = 1; pass <= MaxSearchPasses; ++pass) {
        const double yOld = y;
        const double p = BondPrice(a, dsc, e, periods, f, c, redemption, y);
        if ((p > price && previous < price) || (p < price && previous > price))
            step /= 2;
        // The price falls as the yield rises, so a computed price above the target calls for a
        // higher yield.
        y = p > price ? y + step : y - step;
        if (yOld == 0 || pass == MaxSearchPasses)
            return 0;
        // Adding 0.5 before the floor rounds to the nearest fifth decimal: 0.070126 becomes
        // 0.07013.
        if (std::abs((y - yOld) / yOld) <= SearchTolerance)
            return std::floor(y * SearchDecimals + 0.5) / SearchDecimals;
        previous = p;
    }
    return 0;
}

double YieldOnePeriod(qint32 a, qint32 dsr, qint32 e, qint32 f, double c, double price, double redemption)
{
    if (f == 0 || e == 0 || dsr == 0)
        return 0;
    const double accrued = a * c / (double(f) * e);
    if (accrued + price == 0)
        return 0;
    // With a = 90, dsr = 90, e = 180, f = 2, c = 0.06 and both prices 1, accrued is 0.015 and the
    // result 0.015 x 4 / 1.015, about 0.0591.
    return f * (c / f + (redemption - price) - accrued) * e / ((accrued + price) * dsr);
}

double YieldAtMaturity(double c, double price, qint32 a, qint32 dsm, qint32 dim, qint32 basis)
{
    if (basis == 0 || dsm == 0)
        return 0;
    const double d = a * c / basis + price;
    if (d == 0)
        return 0;
    return ((1 + dim * c / basis) - d) / d * basis / dsm;
}

double DiscountYield(qint32 basis, qint32 dsm, double price, double redemption)
{
    if (price == 0 || dsm == 0)
        return 0;
    return (redemption - price) / price * basis / dsm;
}

double ZeroYield(qint32 dsc, qint32 e, qint32 periods, qint32 f, double price, double redemption)
{
    if (price == 0 || e == 0)
        return 0;
    const double x = double(dsc) / e + periods - 1;
    if (x == 0)
        return 0;
    // The root gives the growth of one period; multiplying by f makes it a yearly rate without
    // compounding inside the year.
    return (SafePower(redemption / price, 1 / x) - 1) * f;
}

double ZeroYieldOnePeriod(qint32 dsr, qint32 e, qint32 f, double price, double redemption)
{
    if (price == 0 || e == 0 || dsr == 0)
        return 0;
    return double(f) * e / dsr * (redemption - price) / price;
}

double CouponAccruedInterest(double c, qint32 f, qint32 a, qint32 e)
{
    if (e == 0 || f == 0)
        return 0;
    return a * c / (double(e) * f);
}

double MaturityAccruedInterest(double c, qint32 a, qint32 basis)
{
    if (basis == 0)
        return 0;
    return a * c / basis;
}

} // namespace tavrell::positions

/*
 * Checks bond price, yield and accrued-interest arithmetic on bare day counts, rates and prices.
 * Rates and yields are fractions, so 7 % is 0.07, and prices are fractions of par. Input that
 * would divide by zero must give exactly 0, and so must a search that runs out of passes, so 0
 * doubles as the value for no result. The successful searches chain two formulas: ApproxYield
 * gives a starting guess and SolveYield refines it.
 */
#include "positions/BondFormulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tavrell::positions;

namespace {

struct PowerCase {
    const char* name;
    double x;
    double y;
    double expected;
};

TEST(BondFormulas, SafePowerIsDefinedEverywhere)
{
    // std::pow would give NaN for -8 to the one third and infinity for 0 to the -1. Here both must
    // come out finite, as 1 and 0. The discount factor is two periods at 3.5 %, about 0.9335.
    const PowerCase cases[] = {
        {"zero to the zero", 0, 0, 1},
        {"negative base, fractional exponent", -8, 1.0 / 3.0, 1},
        {"negative base, whole exponent", -2, 3, -8},
        {"zero base, negative exponent", 0, -1, 0},
        {"zero base, positive exponent", 0, 2, 0},
        {"square root", 4, 0.5, 2},
        {"discount factor", 1.035, -2, 1 / (1.035 * 1.035)},
    };
    for (const PowerCase& c : cases) {
        const double got = SafePower(c.x, c.y);
        EXPECT_DOUBLE_EQ(got, c.expected) << c.name << ": SafePower(" << c.x << ", " << c.y << ") = " << got;
    }
}

struct GuardCase {
    const char* name;
    // Kept as a call so that the formula runs inside the checking loop, where a failure is
    // reported under the case's name.
    std::function<double()> formula;
};

TEST(BondFormulas, NoFormulaDividesByZero)
{
    // Some divisors are zero because an argument is; others cancel out. In YieldOnePeriod, 90 of
    // 180 days at 0.5 paid twice a year accrue 0.125, which the price of -0.125 removes. In
    // YieldAtMaturity, a full year at 0.5 meets a price of -0.5.
    const GuardCase cases[] = {
        {"ApproxYield, no years", [] { return ApproxYield(0.07, 0, 0.95, 1); }},
        {"ApproxYield, zero denominator", [] { return ApproxYield(0.07, 1.5, -0.5, 1); }},
        {"YieldOnePeriod, no frequency", [] { return YieldOnePeriod(10, 90, 180, 0, 0.07, 0.99, 1); }},
        {"YieldOnePeriod, empty period", [] { return YieldOnePeriod(10, 90, 0, 2, 0.07, 0.99, 1); }},
        {"YieldOnePeriod, redemption today", [] { return YieldOnePeriod(10, 0, 180, 2, 0.07, 0.99, 1); }},
        {"YieldOnePeriod, accrued plus price 0", [] { return YieldOnePeriod(90, 90, 180, 2, 0.5, -0.125, 1); }},
        {"BondPrice, no frequency", [] { return BondPrice(10, 170, 180, 5, 0, 0.07, 1, 0.06); }},
        {"BondPrice, empty period", [] { return BondPrice(10, 170, 0, 5, 2, 0.07, 1, 0.06); }},
        {"YieldAtMaturity, no year", [] { return YieldAtMaturity(0.05, 1, 181, 184, 365, 0); }},
        {"YieldAtMaturity, maturity today", [] { return YieldAtMaturity(0.05, 1, 181, 0, 365, 365); }},
        {"YieldAtMaturity, accrued plus price 0", [] { return YieldAtMaturity(0.5, -0.5, 365, 184, 365, 365); }},
        {"DiscountYield, price 0", [] { return DiscountYield(360, 91, 0, 1); }},
        {"DiscountYield, maturity today", [] { return DiscountYield(360, 0, 0.985, 1); }},
        {"ZeroYield, price 0", [] { return ZeroYield(90, 180, 5, 2, 0, 1); }},
        {"ZeroYield, empty period", [] { return ZeroYield(90, 0, 5, 2, 0.8, 1); }},
        {"ZeroYield, no periods", [] { return ZeroYield(0, 180, 1, 2, 0.8, 1); }},
        {"ZeroYieldOnePeriod, price 0", [] { return ZeroYieldOnePeriod(90, 180, 2, 0, 1); }},
        {"ZeroYieldOnePeriod, empty period", [] { return ZeroYieldOnePeriod(90, 0, 2, 0.98, 1); }},
        {"ZeroYieldOnePeriod, redemption today", [] { return ZeroYieldOnePeriod(0, 180, 2, 0.98, 1); }},
        {"CouponAccruedInterest, empty period", [] { return CouponAccruedInterest(0.07, 2, 166, 0); }},
        {"CouponAccruedInterest, no frequency", [] { return CouponAccruedInterest(0.07, 0, 166, 180); }},
        {"MaturityAccruedInterest, no year", [] { return MaturityAccruedInterest(0.05, 181, 0); }},
        {"SolveYield, price 0", [] { return SolveYield(166, 14, 180, 22, 2, 0.07, 0, 1, 0.0767542257); }},
        {"SolveYield, starts from 0", [] { return SolveYield(166, 14, 180, 22, 2, 0.07, 0.95, 1, 0); }},
    };
    for (const GuardCase& c : cases) {
        const double got = c.formula();
        // The comparison is exact on purpose: an infinity or a NaN fails it too.
        EXPECT_EQ(got, 0.0) << c.name << ": got " << got;
    }
}

TEST(BondFormulas, TheCorporateBondYieldIsFoundFromTheApproximation)
{
    const double guess = ApproxYield(0.07, 3794 / 360.0, 0.95, 1);
    EXPECT_NEAR(guess, 0.0767542257, 1e-10);
    // The arguments are 166 days accrued, 14 to the next coupon, 180 in the period, 22 coupons
    // left and 2 a year, then rate, price, redemption and guess.
    EXPECT_DOUBLE_EQ(SolveYield(166, 14, 180, 22, 2, 0.07, 0.95, 1, guess), 0.07701);
}

TEST(BondFormulas, APriceAtParYieldsTheCoupon)
{
    // BondPrice ends with redemption and then yield, while SolveYield takes price before
    // redemption. Ten payments of 0.025 plus the final 1, discounted at 2.5 % a period, come back
    // to par.
    EXPECT_NEAR(BondPrice(0, 180, 180, 10, 2, 0.05, 1, 0.05), 1.0, 1e-12);
    const double guess = ApproxYield(0.05, 5, 1, 1);
    EXPECT_DOUBLE_EQ(SolveYield(0, 180, 180, 10, 2, 0.05, 1, 1, guess), 0.05);
}

// From 0.07, 49 steps of 0.00001 reach only about 0.0705.
TEST(BondFormulas, TheSearchGivesUpAfterFiftyPasses)
{
    // A step of 0.00001 from 0.07 cannot reach a yield near 50 % in 49 passes,
    // and moves the yield by more than the tolerance every pass.
    EXPECT_EQ(SolveYield(0, 180, 180, 10, 2, 0.07, 0.2, 1, 0.0699999), 0.0);
}

TEST(BondFormulas, APriceBeyondEveryYieldEndsTheSearch)
{
    // No yield prices a 7 % bond at 40 times par; the search must still stop.
    const double got = SolveYield(0, 180, 180, 10, 2, 0.07, 40, 1, ApproxYield(0.07, 5, 40, 1));
    // Only a finite result is required; the value itself is left open.
    EXPECT_TRUE(std::isfinite(got)) << got;
}

struct SheetCase {
    const char* name;
    double got;
    double expected;
    // Follows the number of decimals in the reference figure.
    double tolerance;
};

// The worked examples that spreadsheets document for PRICE, YIELD, YIELDDISC
// and YIELDMAT, where their conventions match ours (30/360 with coupon dates
// on the 15th, actual/360 for discount paper), kept here as figures.
TEST(BondFormulas, AgreeWithTheSpreadsheetFunctions)
{
    // Settlement 15 Feb 2008, 5.75 % semiannual, maturing 15 Nov 2017 (20
    // coupons) at 6.5 %, and maturing 15 Nov 2016 (18 coupons) at 95.04287.
    const double guess = ApproxYield(0.0575, 3150 / 360.0, 0.9504287, 1);
    // On 15 February, 90 days have run since the 15 November coupon and 90 remain until 15 May.
    // YIELDMAT counts 127 days from issue to settlement and 228 to maturity, 355 in all.
    const SheetCase cases[] = {
        {"PRICE", BondPrice(90, 90, 180, 20, 2, 0.0575, 1, 0.065), 0.9463436162, 1e-9},
        {"YIELD", SolveYield(90, 90, 180, 18, 2, 0.0575, 0.9504287, 1, guess), 0.065, 1e-12},
        // Settlement 16 Feb 2008, maturity 1 Mar 2008, price 99.795.
        {"YIELDDISC", DiscountYield(360, 14, 0.99795, 1), 0.0528226, 1e-7},
        // Issue 8 Nov 2007, settlement 15 Mar 2008, maturity 3 Nov 2008, 6.25 %, price 100.0123.
        {"YIELDMAT", YieldAtMaturity(0.0625, 1.000123, 127, 228, 355, 360), 0.0609543, 1e-7},
    };
    for (const SheetCase& c : cases)
        EXPECT_NEAR(c.got, c.expected, c.tolerance) << c.name;
}

TEST(BondFormulas, AccruedInterestFormulas)
{
    // 166/180 of a 0.035 coupon equals 166 days over a 360-day year.
    EXPECT_DOUBLE_EQ(CouponAccruedInterest(0.07, 2, 166, 180), 166 * 0.07 / 360);
    EXPECT_DOUBLE_EQ(MaturityAccruedInterest(0.05, 181, 365), 181 * 0.05 / 365);
}

} // namespace

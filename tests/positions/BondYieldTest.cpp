/*
 * Checks the bond yield calculation from calendar dates up to the finished record. BondDayCount
 * turns two dates into days and years, while couponPeriod and couponsLeft place a settlement among
 * the coupon dates. CalcBondYield works on a BondYieldRecord in place: it reads the terms and
 * writes yield to maturity, yield to call and accrued interest back into the same record. Records
 * hold rates and yields in percent, but prices and accrued interest as fractions of par. Tests
 * that expect a notice create a ScriptedMessages object before the call and read the notice from
 * it.
 */
#include "positions/BondYield.h"

#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace tavrell;
using namespace tavrell::positions;

namespace {

// The parse result is dereferenced without a check, so the text must be a valid price literal.
Price price(const char* text) { return *Price::parse(QString::fromLatin1(text)); }

/// The corporate bond of the worked examples: 7 % semiannual, settled
/// 1 March 1999, maturing 15 September 2009.
BondYieldRecord corporateBond(const char* at)
{
    BondYieldRecord r;
    r.dtSettlement = QDate(1999, 3, 1);
    r.dtMaturity = QDate(2009, 9, 15);
    r.nBondType = BondType::CorporateBond;
    r.nFrequency = 2;
    r.fPrice = price(at);
    // In percent, unlike the 0.07 that the bare formulas take. The price above stays a fraction of
    // par.
    r.fRate = 7;
    return r;
}

// Puts all three outputs into a failure message, since a wrong accrued interest often explains a
// wrong yield.
std::string results(const BondYieldRecord& r)
{
    return "ytm " + std::to_string(r.fYTM) + ", ytc " + std::to_string(r.fYTC) + ", accrued "
        + r.fAccruedInterest.toPlain().toStdString();
}

// --- day counts ---------------------------------------------------------------

struct DayCountCase {
    const char* name;
    DayCountBasis basis;
    QDate from;
    QDate to;
    qint32 days;
    double years;
};

TEST(BondDayCount, CountsEachBasis)
{
    // Under 30/360 a start on the 31st counts as the 30th, and an end on the 31st is cut to 30
    // only if the start is a 30th or 31st. So 1 to 31 January gives 30 days, and so does 30 April
    // to 31 May. A start on 28 February 1999 also counts as a 30th, giving 360 + 28 - 30 = 358,
    // but an end on that day stays 28. Reversed dates give negative counts.
    const DayCountCase cases[] = {
        {"30/360 over the year end", DayCountBasis::Thirty360, {1998, 9, 15}, {1999, 3, 1}, 166, 166 / 360.0},
        {"30/360 to maturity", DayCountBasis::Thirty360, {1999, 3, 1}, {2009, 9, 15}, 3794, 3794 / 360.0},
        {"30/360 from the 31st to the 31st", DayCountBasis::Thirty360, {1999, 1, 31}, {1999, 3, 31}, 60, 60 / 360.0},
        {"30/360 from the 30th to the 31st", DayCountBasis::Thirty360, {1999, 4, 30}, {1999, 5, 31}, 30, 30 / 360.0},
        {"30/360 from the 1st to the 31st", DayCountBasis::Thirty360, {1999, 1, 1}, {1999, 1, 31}, 30, 30 / 360.0},
        {"30/360 from the 28th to February", DayCountBasis::Thirty360, {1999, 2, 28}, {2000, 2, 28}, 358, 358 / 360.0},
        {"30/360 from the 31st into February", DayCountBasis::Thirty360, {1999, 1, 31}, {1999, 2, 28}, 28, 28 / 360.0},
        {"30/360 backwards", DayCountBasis::Thirty360, {1999, 3, 15}, {1999, 3, 1}, -14, -14 / 360.0},
        {"actual/365 over 29 February", DayCountBasis::Actual365, {1999, 3, 1}, {2000, 3, 1}, 366, 366 / 365.0},
        {"actual/365 backwards", DayCountBasis::Actual365, {2000, 3, 1}, {1999, 3, 1}, -366, -366 / 365.0},
        {"actual/360", DayCountBasis::Actual360, {2000, 1, 4}, {2000, 4, 4}, 91, 91 / 360.0},
        {"the second actual/365 code", DayCountBasis::Actual365B, {1999, 1, 1}, {1999, 7, 1}, 181, 181 / 365.0},
    };
    for (const DayCountCase& c : cases) {
        const std::optional<DayCount> got = BondDayCount(c.basis, c.from, c.to);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->days, c.days) << c.name;
        EXPECT_DOUBLE_EQ(got->years, c.years) << c.name;
    }
}

TEST(BondDayCount, AnUnknownBasisCountsNothing)
{
    // The check is on the optional itself, so a DayCount holding zero days would fail here.
    for (int code : {0, 5, -1})
        EXPECT_FALSE(BondDayCount(DayCountBasis(code), {1999, 1, 1}, {2000, 1, 1})) << "basis " << code;
}

// --- coupon schedule ------------------------------------------------------------

struct PeriodCase {
    const char* name;
    QDate settlement;
    QDate maturity;
    qint32 frequency;
    // Matters only when settlement falls exactly on a coupon date: that date is then either the
    // previous coupon or the next one.
    CouponDay onCouponDay;
    QDate previous;
    QDate next;
};

TEST(CouponPeriod, FindsTheDatesAroundSettlement)
{
    const auto starts = CouponDay::StartsPeriod;
    const auto ends = CouponDay::EndsPeriod;
    // The search starts from the maturity's day and month in the settlement year, not from the
    // maturity itself. For settlement 1 January 2004 and maturity 29 February 2008 it starts at 29
    // February 2004 and steps back to 29 August 2003; walking down from 2008 would have passed 28
    // February 2007 and lost the 29th. Each step continues from the date before, so 31 August
    // becomes 28 February and then 28 August. A frequency of zero or less gives the settlement for
    // both dates.
    const PeriodCase cases[] = {
        {"steps back into the year before", {1999, 3, 1}, {2009, 9, 15}, 2, starts, {1998, 9, 15}, {1999, 3, 15}},
        {"steps forward", {1999, 10, 1}, {2009, 3, 15}, 2, starts, {1999, 9, 15}, {2000, 3, 15}},
        {"annual, back", {1999, 3, 1}, {2009, 9, 15}, 1, starts, {1998, 9, 15}, {1999, 9, 15}},
        {"quarterly", {1999, 3, 1}, {2009, 9, 15}, 4, starts, {1998, 12, 15}, {1999, 3, 15}},
        {"monthly", {1999, 3, 1}, {2009, 9, 15}, 12, starts, {1999, 2, 15}, {1999, 3, 15}},
        {"the 31st drifts to the 28th", {1999, 1, 1}, {2009, 8, 31}, 2, starts, {1998, 8, 28}, {1999, 2, 28}},
        {"on the coupon day, yield arithmetic", {1999, 9, 15}, {2009, 9, 15}, 2, starts, {1999, 9, 15}, {2000, 3, 15}},
        {"on the coupon day, duration", {1999, 9, 15}, {2009, 9, 15}, 2, ends, {1999, 3, 15}, {1999, 9, 15}},
        {"forward onto settlement, yield arithmetic", {1999, 9, 15}, {2009, 3, 15}, 2, starts, {1999, 9, 15}, {2000, 3, 15}},
        {"forward onto settlement, accrual", {1999, 9, 15}, {2009, 3, 15}, 2, ends, {1999, 3, 15}, {1999, 9, 15}},
        {"forward onto settlement at the year's end", {2015, 12, 24}, {2033, 3, 24}, 4, starts, {2015, 12, 24}, {2016, 3, 24}},
        {"back onto settlement", {1999, 3, 15}, {2009, 9, 15}, 2, ends, {1999, 3, 15}, {1999, 9, 15}},
        {"29 February in a common year", {2001, 6, 1}, {2008, 2, 29}, 2, starts, {2001, 2, 28}, {2001, 8, 28}},
        {"29 February in a leap year", {2004, 1, 1}, {2008, 2, 29}, 2, starts, {2003, 8, 29}, {2004, 2, 29}},
        {"no frequency", {1999, 3, 1}, {2009, 9, 15}, 0, ends, {1999, 3, 1}, {1999, 3, 1}},
        {"negative frequency", {1999, 3, 1}, {2009, 9, 15}, -2, starts, {1999, 3, 1}, {1999, 3, 1}},
    };
    for (const PeriodCase& c : cases) {
        const CouponDates got = couponPeriod(c.settlement, c.maturity, c.frequency, c.onCouponDay);
        EXPECT_EQ(got.previous, c.previous) << c.name;
        EXPECT_EQ(got.next, c.next) << c.name;
    }
}

// Above twelve payments a year a step is shorter than a month, so the period is measured in days.
struct DayStepCase {
    const char* name;
    qint32 frequency;
    QDate settlement;
    qint64 days;
};

TEST(CouponPeriod, WeeklyAndBiWeeklyPayersStepByDays)
{
    const DayStepCase cases[] = {
        {"bi-weekly, back", 26, {1999, 3, 1}, 14},
        {"weekly, back", 52, {1999, 3, 1}, 7},
        {"bi-weekly, forward", 26, {1999, 12, 20}, 14},
        {"weekly, forward", 52, {1999, 12, 31}, 7},
        {"24 a year", 24, {1999, 3, 1}, 15},
    };
    for (const DayStepCase& c : cases) {
        // Both conventions must give the same period length and enclose the settlement, with
        // equality allowed at either end. The exact dates are left open.
        for (CouponDay day : {CouponDay::StartsPeriod, CouponDay::EndsPeriod}) {
            const CouponDates got = couponPeriod(c.settlement, QDate(2009, 9, 15), c.frequency, day);
            EXPECT_EQ(got.previous.daysTo(got.next), c.days) << c.name;
            EXPECT_LE(got.previous, c.settlement) << c.name;
            EXPECT_GE(got.next, c.settlement) << c.name;
        }
    }
}

// --- CalcBondYield ----------------------------------------------------------------

struct YieldCase {
    const char* name;
    BondYieldRecord record;
    // In percent. A negative value means that no figure is expected and the yield only has to be
    // positive.
    double ytm;
    double ytc;
    // Text of the expected price, compared exactly after parsing.
    const char* accrued;
};

// The call price is a fraction of par like the price, so "1.01" is a call at 101 %.
BondYieldRecord callable(const char* at, QDate call, const char* callPrice)
{
    BondYieldRecord r = corporateBond(at);
    r.dtCall = call;
    r.fCallPrice = price(callPrice);
    return r;
}

// Takes the record by value, so the caller's record keeps its own dates.
BondYieldRecord withDates(BondYieldRecord r, QDate settlement, QDate maturity)
{
    r.dtSettlement = settlement;
    r.dtMaturity = maturity;
    return r;
}

// Covers types that need an issue date, such as notes paid at maturity; others pass a null date.
// The rate is in percent.
BondYieldRecord instrument(BondType type, QDate issue, QDate settlement, QDate maturity, const char* at, double rate,
                           qint32 frequency = 2)
{
    BondYieldRecord r;
    r.dtIssue = issue;
    r.dtSettlement = settlement;
    r.dtMaturity = maturity;
    r.nBondType = type;
    r.nFrequency = frequency;
    r.fPrice = price(at);
    r.fRate = rate;
    return r;
}

TEST(CalcBondYield, ComputesEachGroup)
{
    const QDate none;
    // The accrued 0.03227778 is 166 * 0.07 / 360. With one period left, 76 days have run since 15
    // December 1998, giving 0.01477778. A call yield needs both a call price and a call date in a
    // later year than the settlement, and more than one period left; otherwise it is 0. The CD has
    // 181 of 365 days accrued and 184 to run: (1.05 - 1.0247945) / 1.0247945 * 365 / 184 is
    // 4.87902 %. The municipal zero has frequency 0, which reads as semiannual, hence 20 periods
    // over ten years. Types 16 and -1 lie outside the known codes and leave every result at 0.
    const YieldCase cases[] = {
        {"corporate bond", corporateBond("0.95"), 7.701, 0, "0.03227778"},
        {"callable corporate bond", callable("1.02", {2004, 9, 15}, "1.01"), 6.731, 6.713, "0.03227778"},
        {"call in the settlement year", callable("1.02", {1999, 12, 15}, "1.01"), 6.731, 0, "0.03227778"},
        {"call in 1980", callable("1.02", {1980, 12, 31}, "1.01"), 6.731, 0, "0.03227778"},
        {"no call date", callable("1.02", none, "1.01"), 6.731, 0, "0.03227778"},
        {"no call price", callable("1.02", {2004, 9, 15}, "0"), 6.731, 0, "0.03227778"},
        {"settled on the coupon day", withDates(corporateBond("0.95"), {1999, 9, 15}, {2009, 9, 15}), -1, 0, "0"},
        {"forward search onto settlement", withDates(corporateBond("0.95"), {1999, 9, 15}, {2009, 3, 15}), -1, 0,
         "0"},
        {"one period left", withDates(corporateBond("0.99"), {1999, 3, 1}, {1999, 6, 15}), -1, 0, "0.01477778"},
        {"one period left, no call yield",
         withDates(callable("0.99", {2004, 9, 15}, "1.01"), {1999, 3, 1}, {1999, 6, 15}), -1, 0, "0.01477778"},
        {"zero rate at par", instrument(BondType::CorporateBond, none, {1999, 3, 1}, {2009, 9, 15}, "1", 0), 0, 0, "0"},
        {"treasury bond at par, actual/365", instrument(BondType::TreasuryBond, none, {2000, 2, 15}, {2010, 8, 15}, "1", 6),
         6.0, 0, "0"},
        {"treasury bill", instrument(BondType::TreasuryBill, none, {2000, 1, 4}, {2000, 4, 4}, "0.985", 0),
         (1 - 0.985) / 0.985 * 360 / 91 * 100, 0, "0"},
        {"CD paid at maturity", instrument(BondType::CdPayAtMaturity, {1999, 1, 1}, {1999, 7, 1}, {2000, 1, 1}, "1", 5),
         4.87902, 0, "0.02479452"},
        {"municipal note, 30/360", instrument(BondType::MunicipalNote, {1999, 1, 1}, {1999, 7, 1}, {2000, 1, 1}, "1", 5),
         ((1 + 360 * 0.05 / 360) - (1 + 180 * 0.05 / 360)) / (1 + 180 * 0.05 / 360) * 360 / 180 * 100, 0, "0.025"},
        {"municipal zero", instrument(BondType::MunicipalZero, none, {2000, 3, 15}, {2010, 3, 15}, "0.5", 0, 0),
         (std::pow(2.0, 1 / 20.0) - 1) * 2 * 100, 0, "0"},
        {"municipal zero, one period left", instrument(BondType::MunicipalZero, none, {2000, 3, 15}, {2000, 6, 15}, "0.98", 0, 0),
         2.0 * 180 / 90 * 0.02 / 0.98 * 100, 0, "0"},
        {"type 16", [] { BondYieldRecord r = corporateBond("0.95"); r.nBondType = BondType(16); return r; }(), 0, 0, "0"},
        {"type -1", [] { BondYieldRecord r = corporateBond("0.95"); r.nBondType = BondType(-1); return r; }(), 0, 0, "0"},
    };
    for (const YieldCase& c : cases) {
        // CalcBondYield writes into its argument, so each case works on a copy.
        BondYieldRecord r = c.record;
        r.fYTM = 99; // results are always written, also when they come to 0
        r.fYTC = 99;
        CalcBondYield(r);
        if (c.ytm >= 0)
            EXPECT_NEAR(r.fYTM, c.ytm, 1e-5) << c.name << ": " << results(r);
        else
            EXPECT_GT(r.fYTM, 0) << c.name << ": " << results(r);
        EXPECT_NEAR(r.fYTC, c.ytc, 1e-9) << c.name << ": " << results(r);
        EXPECT_EQ(r.fAccruedInterest, price(c.accrued)) << c.name << ": " << results(r);
    }
}

// Settled on a coupon date, a bond has accrued nothing and its next coupon is
// a whole period away, whichever side of the settlement the maturity's month
// falls. The yields are the spreadsheet's YIELD for such a settlement (A = 0,
// DSC = E, N the coupons left), solved independently to full precision.
struct CouponDateCase {
    const char* name;
    BondType type;
    QDate settlement;
    QDate maturity;
    qint32 frequency;
    double rate;
    const char* price;
    double ytm;
};

TEST(CalcBondYield, ASettlementOnACouponDateAccruesNothing)
{
    const auto corporate = BondType::CorporateBond; // 30/360
    const auto treasury = BondType::TreasuryBond;   // actual/365
    // Settlement and maturity share a day of the month throughout, and the months between them are
    // whole coupon periods. The first two cases put the maturity's month on either side of the
    // settlement's, so the coupon search reaches the settlement by stepping forward in one and
    // back in the other. At par the yield equals the coupon, as with 9.25.
    const CouponDateCase cases[] = {
        {"quarterly, maturity month before settlement's", corporate, {2015, 12, 24}, {2033, 3, 24}, 4, 6, "0.5305",
         12.769524},
        {"quarterly, maturity month after settlement's", corporate, {2015, 3, 24}, {2032, 12, 24}, 4, 6, "0.5305",
         12.683382},
        {"annual, two years at par", corporate, {2015, 6, 30}, {2017, 6, 30}, 1, 9.25, "1", 9.25},
        {"semiannual at 95", corporate, {1999, 3, 15}, {2009, 9, 15}, 2, 7, "0.95", 7.703090},
        {"quarterly at 102", corporate, {2020, 1, 15}, {2025, 1, 15}, 4, 5, "1.02", 4.550510},
        {"annual over a leap day, actual", treasury, {2015, 12, 24}, {2017, 12, 24}, 1, 4, "0.98", 5.076780},
        {"semiannual, actual", treasury, {2016, 3, 15}, {2026, 9, 15}, 2, 3.5, "0.975", 3.790836},
        {"quarterly, actual", treasury, {2015, 12, 24}, {2033, 3, 24}, 4, 6, "0.5305", 12.769524},
    };
    for (const CouponDateCase& c : cases) {
        BondYieldRecord r = instrument(c.type, {}, c.settlement, c.maturity, c.price, c.rate, c.frequency);
        CalcBondYield(r);
        // The search keeps five decimals of the fraction and stops within its tolerance.
        EXPECT_NEAR(r.fYTM, c.ytm, 0.002) << c.name << ": " << results(r);
        // Compared exactly: even one day of accrual would show, and a whole period counted as
        // accrued would show as a full coupon.
        EXPECT_EQ(r.fAccruedInterest, Price()) << c.name << ": " << results(r);
    }
}

struct CouponsLeftCase {
    const char* name;
    QDate settlement;
    QDate maturity;
    qint32 frequency;
    qint32 expected;
};

TEST(CouponsLeft, CountsTheCouponsAsTheyFall)
{
    // Counts coupons after settlement up to and including maturity, so one falling on the
    // settlement date is left out. From 24 December 2015 that leaves 2016 and 2017; a day earlier
    // leaves three. Dividing days by an average period would go wrong: 15 March to 15 September is
    // 184 days, more than half of 365, yet holds one coupon. From 29 February 2016 the coupons
    // left are at the ends of August, February and August.
    const CouponsLeftCase cases[] = {
        {"on a coupon date, annual over a leap day", {2015, 12, 24}, {2017, 12, 24}, 1, 2},
        {"a day before a coupon", {2015, 12, 23}, {2017, 12, 24}, 1, 3},
        {"a day after a coupon", {2015, 12, 25}, {2017, 12, 24}, 1, 2},
        {"semiannual, six months of 184 days", {2016, 3, 15}, {2016, 9, 15}, 2, 1},
        {"the worked example", {1999, 3, 1}, {2009, 9, 15}, 2, 22},
        {"month ends keep the maturity's day", {2016, 2, 29}, {2017, 8, 31}, 2, 3},
        {"matured", {2017, 8, 31}, {2017, 8, 31}, 2, 0},
        {"no frequency", {2015, 1, 1}, {2017, 1, 1}, 0, 0},
        {"weekly", {2015, 1, 1}, {2015, 1, 29}, 52, 4},
    };
    for (const CouponsLeftCase& c : cases)
        EXPECT_EQ(couponsLeft(c.settlement, c.maturity, c.frequency), c.expected) << c.name;
}

TEST(CalcBondYield, YieldsFromTheSearchKeepThreeDecimalsInPercent)
{
    BondYieldRecord r = callable("1.02", {2004, 9, 15}, "1.01");
    CalcBondYield(r);
    // The search result has five decimals as a fraction, which makes three once multiplied by 100.
    EXPECT_DOUBLE_EQ(r.fYTM, 0.06731 * 100);
    EXPECT_DOUBLE_EQ(r.fYTC, 0.06713 * 100);
}

TEST(CalcBondYield, AZeroFrequencyReadsAsSemiannual)
{
    BondYieldRecord zero = corporateBond("0.95");
    zero.nFrequency = 0;
    BondYieldRecord two = corporateBond("0.95");
    CalcBondYield(zero);
    CalcBondYield(two);
    // The replacement is written back, so the caller sees 2 in the record afterwards.
    EXPECT_EQ(zero.nFrequency, 2);
    EXPECT_EQ(zero.fYTM, two.fYTM);
    EXPECT_EQ(zero.fAccruedInterest, two.fAccruedInterest);
}

TEST(CalcBondYield, WeeklyAndBiWeeklyPayersFinish)
{
    for (qint32 frequency : {26, 52}) {
        BondYieldRecord r = corporateBond("0.95");
        r.nFrequency = frequency;
        CalcBondYield(r);
        // At 0.95 the yield must lie above the 7 % coupon, and the semiannual case gives 7.701, so
        // 7 to 8 brackets it without fixing a figure.
        EXPECT_GT(r.fYTM, 7.0) << frequency << ": " << results(r);
        EXPECT_LT(r.fYTM, 8.0) << frequency << ": " << results(r);
        EXPECT_GT(r.fAccruedInterest, Price()) << frequency;
        // Accrued interest has to stay below one coupon: about 0.00269 at 26 payments a year and
        // 0.00135 at 52.
        EXPECT_LT(r.fAccruedInterest, Price::fromDouble(0.07 / frequency)) << frequency << ": " << results(r);
    }
}

TEST(CalcBondYield, EmptyDatesFinish)
{
    // Runs every type code with null dates, where day counts and periods have nothing to work on.
    // The yields may take any value as long as they are finite.
    for (int code = 0; code < BondTypeCount; ++code) {
        BondYieldRecord r;
        r.nBondType = BondType(code);
        r.fPrice = price("0.95");
        r.fRate = 7;
        CalcBondYield(r);
        EXPECT_TRUE(std::isfinite(r.fYTM)) << bondTypeName(r.nBondType).toStdString() << ": " << results(r);
        EXPECT_TRUE(std::isfinite(r.fYTC)) << bondTypeName(r.nBondType).toStdString() << ": " << results(r);
    }
}

struct NoticeCase {
    const char* name;
    const char* price;
    const char* callPrice;
    bool notice;
};

TEST(CalcBondYield, PricesOutsideAHundredthToTwiceParShowTheNotice)
{
    // Both limits are inclusive, so 0.01 and 2 pass. A price of 0 is rejected, whereas a call
    // price of 0 stands for no call and is accepted, as the "no call price" case of
    // ComputesEachGroup shows.
    const NoticeCase cases[] = {
        {"price 2.0", "2", "1.01", false},
        {"price 0.01", "0.01", "1.01", false},
        {"price just above 2.0", "2.0000001", "1.01", true},
        {"price just below 0.01", "0.0099999", "1.01", true},
        {"price 0", "0", "1.01", true},
        {"call price 2.0", "1.02", "2", false},
        {"call price 0.01", "1.02", "0.01", false},
        {"call price just above 2.0", "1.02", "2.0000001", true},
        {"call price just below 0.01", "1.02", "0.0099999", true},
    };
    for (const NoticeCase& c : cases) {
        // Created anew for each case, so one case's notice is not counted in the next.
        test::ScriptedMessages messages;
        BondYieldRecord r = callable(c.price, {2004, 9, 15}, c.callPrice);
        // Accepted cases must still accrue 0.03227778, which holds only if the 0 has been replaced
        // by 2 before the coupon dates are found.
        r.nFrequency = 0;
        r.fYTM = 99;
        CalcBondYield(r);
        if (c.notice) {
            // An assertion rather than an expectation, because first() below needs an entry in the
            // list.
            ASSERT_EQ(messages.texts().size(), 1) << c.name;
            EXPECT_EQ(messages.texts().first(), bondPriceNotice()) << c.name;
            EXPECT_EQ(messages.titles().first(), QStringLiteral("Notice")) << c.name;
            EXPECT_EQ(r.fYTM, 0.0) << c.name;
            EXPECT_EQ(r.fYTC, 0.0) << c.name;
            EXPECT_TRUE(r.fAccruedInterest.isZero()) << c.name;
        } else {
            // Accepted: computed, whether or not the search finds a yield at such a price.
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join(u'|').toStdString();
            // Accrued interest depends on dates, rate and frequency but not on price, so one
            // figure serves every accepted case.
            EXPECT_EQ(r.fAccruedInterest, price("0.03227778")) << c.name << ": " << results(r);
        }
    }
}

// Fixes the order inside CalcBondYield through what is left in nFrequency: the price check comes
// first, then the replacement of 0 by 2, and only then the call price check. Moving the
// replacement ahead of the price check would alter a record that is rejected for its price.
TEST(CalcBondYield, TheFrequencyIsReplacedOnlyAfterThePriceCheck)
{
    test::ScriptedMessages messages;
    BondYieldRecord badPrice = callable("3", {2004, 9, 15}, "1.01");
    badPrice.nFrequency = 0;
    CalcBondYield(badPrice);
    EXPECT_EQ(badPrice.nFrequency, 0);

    BondYieldRecord badCall = callable("1.02", {2004, 9, 15}, "3");
    badCall.nFrequency = 0;
    CalcBondYield(badCall);
    EXPECT_EQ(badCall.nFrequency, 2);

    // An unknown type does not prevent the replacement either, although it yields no results.
    BondYieldRecord badType = corporateBond("0.95");
    badType.nFrequency = 0;
    badType.nBondType = BondType(99);
    CalcBondYield(badType);
    EXPECT_EQ(badType.nFrequency, 2);
}

TEST(BondType, NamesTheSixteenTypes)
{
    EXPECT_EQ(bondTypeNames().size(), BondTypeCount);
    EXPECT_EQ(bondTypeName(BondType::CorporateBond), QStringLiteral("Corporate Bond"));
    EXPECT_EQ(bondTypeName(BondType::FnmaTvaNotes), QStringLiteral("FNMA / TVA Notes"));
    // Valid codes run from 0 to 15, so 16 is the first one past the end and has an empty name.
    EXPECT_TRUE(bondTypeName(BondType(16)).isEmpty());
}

} // namespace

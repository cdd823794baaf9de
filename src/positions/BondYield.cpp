/*
 * Turns a bond record's dates, rate and price into yield to maturity, yield to call and accrued
 * interest, written back into the same record. CalcBondYield checks the price, looks up the type's
 * rule and hands over to the function of that rule's group. Those functions derive day counts and
 * coupon periods from the dates, using the rule's basis, and pass plain numbers to the closed
 * formulas. Between the record and the formulas rates change from percent to fractions, and the
 * yields change back on the way out.
 */
#include "positions/BondYield.h"

#include "foundation/AppMsgBox.h"
#include "positions/BondFormulas.h"

#include <algorithm>
#include <cmath>

namespace tavrell::positions {

namespace {

enum class BondGroup { Coupon, InterestAtMaturity, ZeroCoupon, Discount };

// The divisor is kept apart from the day-count basis because the two can differ: a CD paid at
// maturity counts days as Actual360 but divides by 365.
struct BondTypeRule {
    BondGroup group;
    DayCountBasis basis;
    qint32 year; // the days in a year the group's formulas divide by
};

// Indexed by BondType code.
constexpr BondTypeRule bondTypeRules[BondTypeCount] = {
    {BondGroup::Coupon, DayCountBasis::Thirty360, 360},             // Municipal Bond
    {BondGroup::InterestAtMaturity, DayCountBasis::Thirty360, 360}, // Municipal Note
    {BondGroup::ZeroCoupon, DayCountBasis::Thirty360, 360},         // Municipal Zero
    {BondGroup::Discount, DayCountBasis::Actual360, 360},           // Treasury Bill
    {BondGroup::Coupon, DayCountBasis::Actual365, 365},             // Treasury Bond
    {BondGroup::ZeroCoupon, DayCountBasis::Actual365, 365},         // Treasury Zero
    {BondGroup::Coupon, DayCountBasis::Thirty360, 360},             // Corporate Bond
    {BondGroup::InterestAtMaturity, DayCountBasis::Actual360, 365}, // CD, Pay at Maturity
    {BondGroup::Discount, DayCountBasis::Actual360, 360},           // CD Discounted
    {BondGroup::Coupon, DayCountBasis::Thirty360, 360},             // CD, Periodic
    {BondGroup::Discount, DayCountBasis::Actual360, 360},           // Banker's Acceptance
    {BondGroup::Discount, DayCountBasis::Actual360, 360},           // Comm Paper Discounted
    {BondGroup::InterestAtMaturity, DayCountBasis::Actual360, 365}, // Comm Paper at Maturity
    {BondGroup::Coupon, DayCountBasis::Thirty360, 360},             // FNMA Debentures
    {BondGroup::Coupon, DayCountBasis::Thirty360, 360},             // GNMA Bonds PC
    {BondGroup::Discount, DayCountBasis::Actual360, 360},           // FNMA / TVA Notes
};

// A call date in an earlier year counts as no call. An invalid QDate has year 0, so an unset date
// is left out by the same test.
constexpr int NoCallBeforeYear = 1981;

/// One period of a coupon schedule: whole months, or days for payers that
/// do not fit in whole months.
struct CouponStep {
    // When this is not 0 it decides the step and `days` is ignored; see stepped.
    int months = 0;
    int days = 0;
    int maxSteps = 0; // more steps than a year holds: the bound of every search
};

// `frequency` is above 0.
CouponStep couponStep(qint32 frequency)
{
    if (frequency == 26)
        return {0, 14, 28};
    if (frequency == 52)
        return {0, 7, 54};
    if (frequency <= 12) {
        // Frequencies that do not divide 12 are rounded to whole months: 2 gives 6 months and at
        // most 4 steps, while 5 gives 2.4, so 2 months and at most 8 steps.
        const int months = std::max(1, int(std::lround(12.0 / frequency)));
        return {months, 0, 12 / months + 2};
    }
    // The lower bound of one day keeps very high frequencies from giving a step of 0, which would
    // never move a date and would divide by zero in the next line.
    const int days = std::max(1, int(std::lround(365.0 / frequency)));
    return {0, days, 366 / days + 2};
}

QDate stepped(QDate date, const CouponStep& step, int direction)
{
    // addMonths shortens the day to fit the month, and a later step does not restore it: 31 August
    // back six months is 28 or 29 February, and six more give the 28th or 29th of August.
    return step.months != 0 ? date.addMonths(direction * step.months) : date.addDays(direction * step.days);
}

// Orders days within one year, 15 August being 815. The year is lost, so loops comparing these
// values must watch the year themselves.
int monthDay(QDate date) { return date.month() * 100 + date.day(); }

qint32 ceilDiv(qint64 numerator, qint64 denominator)
{
    // Integer division truncates toward zero, which is already the ceiling for a negative
    // quotient; only a positive one with a remainder needs the extra 1. 800 / 360 gives 2 and
    // becomes 3.
    qint64 q = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) == (denominator < 0)))
        ++q;
    return qint32(q);
}

/// The coupon periods to a call date: the smallest whole number not below f x days / year.
qint32 periodsLeft(qint32 f, qint32 days, qint32 year) { return ceilDiv(qint64(f) * days, year); }

// BondDayCount's result is read without a check, so a rule may only name a basis that its switch
// handles.
qint32 days(const BondTypeRule& rule, QDate from, QDate to) { return BondDayCount(rule.basis, from, to)->days; }

void showPriceNotice() { AppMsgBox(bondPriceNotice(), vbExclamation, QStringLiteral("Notice")); }

struct BondResults {
    double ytm = 0;
    double ytc = 0;
    double accrued = 0;
};

/// The coupon group. nullopt when the call price fails its check.
std::optional<BondResults> couponBond(const BondYieldRecord& r, const BondTypeRule& rule, qint32 f, double c)
{
    BondResults out;
    const double price = r.fPrice.toDouble();
    const DayCount toMaturity = *BondDayCount(rule.basis, r.dtSettlement, r.dtMaturity);
    const double guess = ApproxYield(c, toMaturity.years, price, 1.0);
    // Without a usable guess the search could not start, so all results stay 0, the accrued
    // interest included.
    if (guess == 0)
        return out;
    const CouponDates dates = couponPeriod(r.dtSettlement, r.dtMaturity, f, CouponDay::StartsPeriod);
    const qint32 a = days(rule, dates.previous, r.dtSettlement);
    const qint32 dsc = days(rule, r.dtSettlement, dates.next);
    const qint32 e = days(rule, dates.previous, dates.next);
    const qint32 dsm = toMaturity.days;
    const qint32 n = couponsLeft(r.dtSettlement, r.dtMaturity, f);
    // With one period or less left there is nothing to compound, so the yield is found directly
    // from the days to maturity; otherwise the search runs from the guess.
    out.ytm = n <= 1 ? YieldOnePeriod(a, dsm, e, f, c, price, 1.0) : SolveYield(a, dsc, e, n, f, c, price, 1.0, guess);

    // A yield to call needs a maturity yield that was found, a call price above 0 and a call in a
    // later calendar year than the settlement: for a settlement in March, a call that November
    // gives none.
    const bool callable = n > 1 && out.ytm != 0 && r.dtCall.year() >= NoCallBeforeYear
        && r.dtCall.year() > r.dtSettlement.year() && r.fCallPrice > Price();
    if (callable) {
        if (!isBondPriceInRange(r.fCallPrice)) {
            showPriceNotice();
            // The caller stops on this, so the maturity yield already found is dropped too and the
            // record keeps its zeros.
            return std::nullopt;
        }
        const double callPrice = r.fCallPrice.toDouble();
        const DayCount toCall = *BondDayCount(rule.basis, r.dtSettlement, r.dtCall);
        // A call need not fall on a coupon date, so periods are estimated from days instead of
        // counted from the maturity: 400 days at 2 coupons and a 360-day year are 2.2, counted as
        // 3.
        const qint32 nCall = periodsLeft(f, toCall.days, rule.year);
        out.ytc = SolveYield(a, dsc, e, nCall, f, c, price, callPrice, ApproxYield(c, toCall.years, price, callPrice));
    }
    out.accrued = CouponAccruedInterest(c, f, a, e);
    return out;
}

BondResults interestAtMaturity(const BondYieldRecord& r, const BondTypeRule& rule, double c)
{
    const qint32 a = days(rule, r.dtIssue, r.dtSettlement);
    const qint32 dsm = days(rule, r.dtSettlement, r.dtMaturity);
    const qint32 dim = days(rule, r.dtIssue, r.dtMaturity);
    return {YieldAtMaturity(c, r.fPrice.toDouble(), a, dsm, dim, rule.year), 0,
            MaturityAccruedInterest(c, a, rule.year)};
}

BondResults zeroCoupon(const BondYieldRecord& r, const BondTypeRule& rule, qint32 f)
{
    const double price = r.fPrice.toDouble();
    const CouponDates dates = couponPeriod(r.dtSettlement, r.dtMaturity, f, CouponDay::StartsPeriod);
    const qint32 dsm = days(rule, r.dtSettlement, r.dtMaturity);
    const qint32 dsc = days(rule, r.dtSettlement, dates.next);
    const qint32 e = days(rule, dates.previous, dates.next);
    const qint32 n = couponsLeft(r.dtSettlement, r.dtMaturity, f);
    // The dates come from a notional coupon schedule of f periods a year. Above one period the
    // yield compounds over them; at one or less it is simple interest over the days to maturity.
    return {n > 1 ? ZeroYield(dsc, e, n, f, price, 1.0) : ZeroYieldOnePeriod(dsm, e, f, price, 1.0), 0, 0};
}

BondResults discounted(const BondYieldRecord& r, const BondTypeRule& rule)
{
    return {DiscountYield(rule.year, days(rule, r.dtSettlement, r.dtMaturity), r.fPrice.toDouble(), 1.0), 0, 0};
}

} // namespace

const QStringList& bondTypeNames()
{
    // The order must follow the BondType codes, as bondTypeName uses the code as the index.
    static const QStringList names = {
        QStringLiteral("Municipal Bond"), QStringLiteral("Municipal Note"), QStringLiteral("Municipal Zero"),
        QStringLiteral("U. S. Treasury Bill"), QStringLiteral("U. S. Treasury Bond"),
        QStringLiteral("U. S. Zero Coupon"), QStringLiteral("Corporate Bond"), QStringLiteral("CD, Pay at Maturity"),
        QStringLiteral("CD Discounted"), QStringLiteral("CD , Periodic"), QStringLiteral("Banker 's Acceptance"),
        QStringLiteral("Comm Paper Discounted"), QStringLiteral("Comm Paper at Maturity"),
        QStringLiteral("FNMA Debentures"), QStringLiteral("GNMA Bonds PC"), QStringLiteral("FNMA / TVA Notes"),
    };
    return names;
}

QString bondTypeName(BondType type)
{
    const int code = static_cast<int>(type);
    return code >= 0 && code < BondTypeCount ? bondTypeNames().at(code) : QString();
}

std::optional<DayCount> BondDayCount(DayCountBasis basis, QDate from, QDate to)
{
    switch (basis) {
    case DayCountBasis::Thirty360: {
        int day1 = from.day();
        int day2 = to.day();
        // The start day has to be adjusted first, because the end day's test reads it. 31 January
        // to 31 March becomes 30 to 30 and counts 60 days; in the other order it would count 61.
        if (day1 == 31)
            day1 = 30;
        if (day2 == 31 && day1 == 30)
            day2 = 30;
        if (to.month() == 2 && (day1 == 28 || day1 == 29))
            day1 = 30;
        const qint32 days = (to.month() - from.month()) * 30 + (to.year() - from.year()) * 360 + (day2 - day1);
        return DayCount{days, days / 360.0};
    }
    case DayCountBasis::Actual365:
    case DayCountBasis::Actual365B: {
        // The count is signed: it is negative when `to` lies before `from`.
        const auto days = qint32(from.daysTo(to));
        return DayCount{days, days / 365.0};
    }
    case DayCountBasis::Actual360: {
        const auto days = qint32(from.daysTo(to));
        return DayCount{days, days / 360.0};
    }
    }
    return std::nullopt;
}

CouponDates couponPeriod(QDate settlement, QDate maturity, qint32 frequency, CouponDay onCouponDay)
{
    // An empty period makes its length 0 days, for which the coupon and zero-coupon formulas
    // return 0.
    if (frequency <= 0)
        return {settlement, settlement};
    const CouponStep step = couponStep(frequency);
    const int year = settlement.year();
    // A maturity on 29 February stands for 28 February in a year without it.
    QDate d(year, maturity.month(), std::min(maturity.day(), QDate(year, maturity.month(), 1).daysInMonth()));
    const int target = monthDay(settlement);
    if (monthDay(d) > target) {
        // The year test ends the search once it steps into the previous year, where month and day
        // alone would still look too late. Settling 10 March 2024 with a 15 November maturity and
        // 2 coupons, it goes from 15 November to 15 May to 15 November 2023, and the next coupon
        // is 15 May 2024.
        for (int i = 0; i < step.maxSteps && d.year() >= year && monthDay(d) > target; ++i)
            d = stepped(d, step, -1);
        return {d, stepped(d, step, 1)};
    }
    // A coupon date on the settlement day, whether the maturity's own day or
    // one the search steps onto, starts a period for the yield arithmetic:
    // nothing has accrued and the next coupon is a whole period away.
    const bool starts = onCouponDay == CouponDay::StartsPeriod;
    // Stops at the first date after the settlement or in the next year. With a 15 February
    // maturity, 2 coupons and StartsPeriod, settling on 15 August steps past that day to 15
    // February, so the period returned begins on the settlement day.
    for (int i = 0; i < step.maxSteps && d.year() <= year && (monthDay(d) < target || (starts && monthDay(d) == target));
         ++i)
        d = stepped(d, step, 1);
    return {stepped(d, step, -1), d};
}

qint32 couponsLeft(QDate settlement, QDate maturity, qint32 frequency)
{
    if (frequency <= 0 || maturity <= settlement)
        return 0;
    // Each date counted back from the maturity itself, as the coupons fall:
    // stepping from the previous candidate would let the day drift.
    const CouponStep step = couponStep(frequency);
    constexpr qint32 mostPeriods = 100 * 366; // a century of daily payers bounds the count
    qint32 n = 0;
    QDate d = maturity;
    // A coupon falling on the settlement day is not counted. Maturity 31 August 2026, settlement
    // 10 March 2025 and 2 coupons a year visit 28 February 2026, 31 August 2025 and 28 February
    // 2025, which gives 3.
    while (d > settlement && n < mostPeriods) {
        ++n;
        d = step.months != 0 ? maturity.addMonths(-n * step.months) : maturity.addDays(-qint64(n) * step.days);
    }
    return n;
}

QString bondPriceNotice()
{
    return QStringLiteral("Call price is expressed as a fraction of par, where par = 1.0 (100 basis points). "
                          "Price must be < 2.0 and > 0.01");
}

bool isBondPriceInRange(Price price)
{
    // Both ends are accepted, and comparing raw scaled integers keeps them exact.
    return price >= Price::fromRaw(Price::Scale / 100) && price <= Price::fromRaw(2 * Price::Scale);
}

void CalcBondYield(BondYieldRecord& record)
{
    // Cleared before any check, so that every early return leaves zeros and not the results of an
    // earlier calculation.
    record.fYTM = 0;
    record.fYTC = 0;
    record.fAccruedInterest = Price();
    if (!isBondPriceInRange(record.fPrice)) {
        showPriceNotice();
        return;
    }
    // Stands in for a missing frequency with two coupons a year and stays in the record, so the
    // caller sees it. A rejected price returns before this and leaves the frequency as it was.
    if (record.nFrequency == 0)
        record.nFrequency = 2;
    const int code = static_cast<int>(record.nBondType);
    // The code indexes the rule table next, so a value outside it has to stop here.
    if (code < 0 || code >= BondTypeCount)
        return;
    const BondTypeRule& rule = bondTypeRules[code];
    const qint32 f = record.nFrequency;
    const double c = record.fRate / 100;

    BondResults results;
    switch (rule.group) {
    case BondGroup::Coupon: {
        const std::optional<BondResults> coupon = couponBond(record, rule, f, c);
        if (!coupon)
            return;
        results = *coupon;
        break;
    }
    case BondGroup::InterestAtMaturity:
        results = interestAtMaturity(record, rule, c);
        break;
    case BondGroup::ZeroCoupon:
        results = zeroCoupon(record, rule, f);
        break;
    case BondGroup::Discount:
        results = discounted(record, rule);
        break;
    }
    // Yields go back to percent, 0.07013 becoming 7.013, while the accrued interest stays a
    // fraction of par.
    record.fYTM = results.ytm * 100;
    record.fYTC = results.ytc * 100;
    record.fAccruedInterest = Price::fromDouble(results.accrued);
}

} // namespace tavrell::positions

#include "positions/PortfolioCalc.h"

#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "trading/Transaction.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::positions;
using trading::SecurityType;
using trading::TransType;

namespace {

Price priceOf(const char* text) { return *Price::parse(QString::fromLatin1(text)); }
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// --- ApplyTransToCash --------------------------------------------------------------

struct CashCase {
    const char* name;
    TransType type;
    double quantity;
    double onHand;
    const char* unitPrice;
    double factor;
    const char* commissions;
    const char* miscFees;
    const char* secFees;
    const char* effect;      // what the transaction adds to a balance of 10000
    double quantityAfter;
    double onHandAfter;
};

TEST(ApplyTransToCash, AppliesEachTypesCashEffect)
{
    const CashCase cases[] = {
        {"short sale stored negative", TransType::ShortSale, -100, -100, "10", 1, "5", "0", "0", "995", 100, 100},
        {"option write stored positive", TransType::OptionWrite, 2, 2, "150", 1, "3", "1", "0", "296", 2, 2},
        {"purchase with every fee", TransType::Purchase, 100, 100, "10.5", 1, "7", "1", "0.5", "-1058.5", 100, 100},
        {"purchase of a factored bond", TransType::Purchase, 1000, 1000, "0.98", 0.5, "0", "0", "0", "-490", 1000, 1000},
        {"purchase rounds once to money", TransType::Purchase, 1000, 1000, "0.98515625", 1, "0", "0", "0", "-985.1563",
         1000, 1000},
        {"short cover", TransType::ShortCover, 100, 0, "9", 1, "5", "0", "0", "-905", 100, 0},
        {"option cover", TransType::OptionCover, 2, 0, "100", 1, "2", "0", "0", "-202", 2, 0},
        {"sale", TransType::Sale, 100, 0, "12", 1, "5", "0", "0", "1195", 100, 0},
        {"sale of a factored bond", TransType::Sale, 1000, 0, "1", 0.25, "0", "0", "0", "250", 1000, 0},
        {"dividend, the factor unused", TransType::DividendIncome, 100, 0, "0.25", 0.5, "0", "0", "0", "25", 100, 0},
        {"funds in less fees", TransType::FundsIn, 1, 0, "500", 0, "2", "0", "0", "498", 1, 0},
        {"capital return", TransType::CapitalReturn, 100, 0, "1", 0, "0", "0", "0", "100", 100, 0},
        {"funds out", TransType::FundsOut, 1, 0, "1000", 0, "25", "0", "0", "-1025", 1, 0},
        {"interest short", TransType::InterestShort, 1, 0, "30", 0, "1", "0", "0", "-31", 1, 0},
        {"margin interest", TransType::MarginInterestPaid, 1, 0, "12.34", 0, "0", "0", "0", "-12.34", 1, 0},
        {"legal fee, commissions unused", TransType::FeeLegal, 1, 0, "250", 0, "10", "1", "1", "-250", 1, 0},
        {"deliver in costs its commissions", TransType::DeliverIn, 100, 100, "10", 1, "15", "0", "0", "-15", 100, 100},
        {"split costs its fees", TransType::Split, 100, 100, "10", 1, "1", "2", "3", "-6", 100, 100},
        {"unknown code costs its fees", TransType(99), 100, 100, "10", 1, "3", "0", "0", "-3", 100, 100},
        {"negative code costs its fees", TransType(-1), 100, 100, "10", 1, "3", "0", "0", "-3", 100, 100},
    };
    for (const CashCase& c : cases) {
        trading::Transaction t;
        t.nTypeOfTrans = static_cast<int>(c.type);
        t.fBuySellQuant = c.quantity;
        t.fQuanOnHand = c.onHand;
        t.fUnitPrice = priceOf(c.unitPrice);
        t.fCurrMortFactor = c.factor;
        t.fCommissions = money(c.commissions);
        t.fMiscFees = money(c.miscFees);
        t.fSecFees = money(c.secFees);
        Currency cash = Currency::fromUnits(10000);
        ApplyTransToCash(t, cash);
        EXPECT_EQ(cash - Currency::fromUnits(10000), money(c.effect)) << c.name;
        EXPECT_EQ(t.fBuySellQuant, c.quantityAfter) << c.name;
        EXPECT_EQ(t.fQuanOnHand, c.onHandAfter) << c.name;
    }
}

// --- GetHoldingPeriodClass ---------------------------------------------------------

struct HoldingCase {
    const char* name;
    QDate acquired;
    QDate sold;
    HoldingPeriod expected;
};

TEST(GetHoldingPeriodClass, ClassifiesBySaleDateAndDaysHeld)
{
    const HoldingCase cases[] = {
        {"365 days", {1997, 1, 15}, {1998, 1, 15}, HoldingPeriod::ShortTerm},
        {"366 days before the window", {1996, 1, 2}, {1997, 1, 2}, HoldingPeriod::LongTerm},
        {"573 days, sold the day before the window", {1996, 1, 2}, {1997, 7, 28}, HoldingPeriod::LongTerm},
        {"393 days, sold on the window's first day", {1996, 7, 1}, {1997, 7, 29}, HoldingPeriod::MediumTerm},
        {"456 days in the window", {1996, 9, 1}, {1997, 12, 1}, HoldingPeriod::MediumTerm},
        {"514 days, sold on the window's last day", {1996, 9, 1}, {1998, 1, 28}, HoldingPeriod::MediumTerm},
        {"515 days, sold after the window", {1996, 9, 1}, {1998, 1, 29}, HoldingPeriod::LongTerm},
        {"547 days in the window", {1996, 6, 1}, {1997, 11, 30}, HoldingPeriod::MediumTerm},
        {"548 days in the window", {1996, 6, 1}, {1997, 12, 1}, HoldingPeriod::LongTerm},
        {"365 days in the window", {1996, 12, 1}, {1997, 12, 1}, HoldingPeriod::ShortTerm},
        {"sold before bought", {2000, 1, 2}, {2000, 1, 1}, HoldingPeriod::ShortTerm},
    };
    for (const HoldingCase& c : cases) {
        const HoldingPeriod got = GetHoldingPeriodClass(c.acquired, c.sold);
        EXPECT_EQ(got, c.expected) << c.name << ": " << c.acquired.daysTo(c.sold) << " days, got "
                                   << static_cast<int>(got);
    }
}

// --- CalcProductDuration -----------------------------------------------------------

const QDate today(1999, 3, 1);

DurationProduct corporateBondProduct()
{
    return {SecurityType::CorporateBond, QDate(2009, 9, 15), money("0.07"), PaymentFrequency::SemiAnnual,
            priceOf("0.95")};
}

struct DurationCase {
    const char* name;
    DurationProduct product;
    double expected;
    double tolerance;
};

DurationProduct with(DurationProduct p, void (*change)(DurationProduct&))
{
    change(p);
    return p;
}

TEST(CalcProductDuration, GivesTheDurationOfBondProducts)
{
    const DurationCase cases[] = {
        {"7 % corporate bond", corporateBondProduct(), 7.5402, 5e-5},
        {"zero coupon, a year left", with(corporateBondProduct(), [](DurationProduct& p) {
             p.dividend = Currency();
             p.maturity = QDate(2000, 3, 1);
         }), 367.0 / 366.0, 1e-12},
        {"zero coupon maturing today", with(corporateBondProduct(), [](DurationProduct& p) {
             p.dividend = Currency();
             p.maturity = today;
         }), 1.0 / 365.0, 1e-12},
        {"common stock", with(corporateBondProduct(), [](DurationProduct& p) { p.securityType = SecurityType::CommonStock; }),
         0, 0},
        {"money market", with(corporateBondProduct(), [](DurationProduct& p) { p.securityType = SecurityType::MoneyMarket; }),
         0, 0},
        {"no maturity", with(corporateBondProduct(), [](DurationProduct& p) { p.maturity = QDate(); }), 0, 0},
        {"the zero date", with(corporateBondProduct(), [](DurationProduct& p) { p.maturity = QDate(1899, 12, 30); }), 0, 0},
        {"matured yesterday", with(corporateBondProduct(), [](DurationProduct& p) { p.maturity = QDate(1999, 2, 28); }), 0, 0},
        {"price just above 2.0", with(corporateBondProduct(), [](DurationProduct& p) { p.price = priceOf("2.00000001"); }), 0, 0},
        {"price 0", with(corporateBondProduct(), [](DurationProduct& p) { p.price = Price(); }), 0, 0},
    };
    for (const DurationCase& c : cases) {
        test::ScriptedMessages messages;
        const double got = CalcProductDuration(c.product, today);
        EXPECT_NEAR(got, c.expected, c.tolerance) << c.name << ": got " << got;
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name;
    }
}

// A bond valued on one of its coupon dates: every cash flow is a whole number
// of periods away, the first one period on. The durations are the
// spreadsheet's DURATION for such a settlement, worked out independently at
// the yield that prices the bond exactly.
struct CouponDateDurationCase {
    const char* name;
    SecurityType type;
    QDate valuation;
    QDate maturity;
    PaymentFrequency frequency;
    const char* coupon;
    const char* price;
    double expected;
};

TEST(CalcProductDuration, OnACouponDateTheFirstFlowIsAWholePeriodAway)
{
    const auto corporate = SecurityType::CorporateBond; // 30/360
    const auto treasury = SecurityType::Treasury;       // actual/365
    const CouponDateDurationCase cases[] = {
        {"annual 9.25 %, two years at par", corporate, {2015, 6, 30}, {2017, 6, 30}, PaymentFrequency::Annual, "0.0925",
         "1", 1.915332},
        {"semiannual 7 % at 95", corporate, {1999, 3, 15}, {2009, 9, 15}, PaymentFrequency::SemiAnnual, "0.07", "0.95",
         7.520689},
        {"quarterly 5 % at 102", corporate, {2020, 1, 15}, {2025, 1, 15}, PaymentFrequency::Quarterly, "0.05", "1.02",
         4.461492},
        {"quarterly 6 % at 53.05, maturity month before", corporate, {2015, 12, 24}, {2033, 3, 24},
         PaymentFrequency::Quarterly, "0.06", "0.5305", 8.310451},
        {"annual 4 % over a leap day, actual", treasury, {2015, 12, 24}, {2017, 12, 24}, PaymentFrequency::Annual, "0.04",
         "0.98", 1.961156},
        {"semiannual 3.5 % at 97.5, actual", treasury, {2016, 3, 15}, {2026, 9, 15}, PaymentFrequency::SemiAnnual,
         "0.035", "0.975", 8.851197},
    };
    for (const CouponDateDurationCase& c : cases) {
        const DurationProduct p{c.type, c.maturity, money(c.coupon), c.frequency, priceOf(c.price)};
        const double got = CalcProductDuration(p, c.valuation);
        // The yield behind it keeps five decimals of the fraction.
        EXPECT_NEAR(got, c.expected, 1e-3) << c.name << ": got " << got;
    }
}

TEST(CalcProductDuration, EveryBondTypeAndFrequencyFinishes)
{
    const SecurityType types[] = {SecurityType::MuniBond, SecurityType::CorporateBond, SecurityType::Treasury,
                                  SecurityType::CD, SecurityType::Mortgage};
    for (SecurityType type : types) {
        for (int code = -1; code <= 9; ++code) {
            DurationProduct p = corporateBondProduct();
            p.securityType = type;
            p.paymentFrequency = PaymentFrequency(code);
            const double got = CalcProductDuration(p, today);
            // Less than the ten and a half years left, more than half of them.
            EXPECT_GT(got, 5.0) << "type " << int(type) << ", frequency " << code;
            EXPECT_LT(got, 10.6) << "type " << int(type) << ", frequency " << code;
        }
    }
}

TEST(CalcProductDuration, NoneAndOneTimeAreComputedSemiannually)
{
    DurationProduct semiannual = corporateBondProduct();
    const double expected = CalcProductDuration(semiannual, today);
    for (PaymentFrequency frequency : {PaymentFrequency::None, PaymentFrequency::OneTime, PaymentFrequency(42)}) {
        DurationProduct p = corporateBondProduct();
        p.paymentFrequency = frequency;
        EXPECT_DOUBLE_EQ(CalcProductDuration(p, today), expected) << "frequency " << int(frequency);
    }
}

// --- GetCouponDates ----------------------------------------------------------------

TEST(GetCouponDates, ACouponOnTheSettlementDateStartsThePeriod)
{
    BondYieldRecord r;
    r.dtSettlement = QDate(1999, 3, 15);
    r.dtMaturity = QDate(2009, 3, 15);
    r.nFrequency = 2;
    CouponDates got = GetCouponDates(r);
    EXPECT_EQ(got.previous, QDate(1999, 3, 15));
    EXPECT_EQ(got.next, QDate(1999, 9, 15));

    // Reached by the forward search, from a maturity earlier in the year.
    r.dtSettlement = QDate(1999, 9, 15);
    got = GetCouponDates(r);
    EXPECT_EQ(got.previous, QDate(1999, 9, 15));
    EXPECT_EQ(got.next, QDate(2000, 3, 15));

    r.nFrequency = 0;
    got = GetCouponDates(r);
    EXPECT_EQ(got.previous, r.dtSettlement);
    EXPECT_EQ(got.next, r.dtSettlement);
}

// --- CalcAccruedIncome -------------------------------------------------------------

struct AccrualCase {
    const char* name;
    QDate paymentDate;
    QDate valuation;
    const char* amount;
    PaymentFrequency frequency;
    SecurityType type;
    const char* expected;
};

TEST(CalcAccruedIncome, AccruesSinceTheLastPayment)
{
    const auto semi = PaymentFrequency::SemiAnnual;
    const AccrualCase cases[] = {
        {"corporate bond, 30/360", {2009, 3, 15}, today, "0.07", semi, SecurityType::CorporateBond, "0.03227778"},
        {"treasury, actual/365", {2009, 3, 15}, today, "0.07", semi, SecurityType::Treasury, "0.0320274"},
        {"paid on the valuation date", {2009, 3, 1}, today, "0.07", semi, SecurityType::CorporateBond, "0.035"},
        {"money market", {2009, 3, 15}, today, "0.07", semi, SecurityType::MoneyMarket, "0.03227778"},
        {"muni bond", {2009, 3, 15}, today, "0.07", semi, SecurityType::MuniBond, "0.03227778"},
        {"common stock", {2009, 3, 15}, today, "0.07", semi, SecurityType::CommonStock, "0"},
        {"nothing paid", {2009, 3, 15}, today, "0", semi, SecurityType::CorporateBond, "0"},
        {"frequency none", {2009, 3, 15}, today, "0.07", PaymentFrequency::None, SecurityType::CorporateBond, "0"},
        {"one time, yearly", {2009, 3, 15}, today, "0.07", PaymentFrequency::OneTime, SecurityType::CorporateBond,
         "0.06727778"},
        {"unknown frequency, quarterly", {2009, 3, 15}, today, "0.07", PaymentFrequency(42),
         SecurityType::CorporateBond, "0.01477778"},
        {"29 February, common year", {2000, 2, 29}, {2001, 6, 1}, "0.06", PaymentFrequency::Annual,
         SecurityType::CorporateBond, "0.01516667"},
        {"valuation at the end of February", {2009, 8, 15}, {1999, 2, 28}, "0.072", semi,
         SecurityType::CorporateBond, "0.003"},
        {"weekly, two days on", {1999, 3, 1}, {1999, 3, 3}, "0.052", PaymentFrequency::Weekly,
         SecurityType::Treasury, "0.00028493"},
        {"weekly, on the payment day", {1999, 3, 3}, {1999, 3, 10}, "0.052", PaymentFrequency::Weekly,
         SecurityType::Treasury, "0.00099726"},
        {"bi-weekly", {2009, 3, 16}, today, "0.036", PaymentFrequency::BiWeekly, SecurityType::CorporateBond,
         "0.0015"},
    };
    for (const AccrualCase& c : cases) {
        const Price got = CalcAccruedIncome(c.paymentDate, c.valuation, money(c.amount), c.frequency, c.type);
        EXPECT_EQ(got, priceOf(c.expected)) << c.name << ": got " << got.toPlain().toStdString();
    }
}

// --- AmortizeToPar -----------------------------------------------------------------

struct AmortizeCase {
    const char* name;
    const char* price;
    QDate start;
    QDate redemption;
    QDate valuation;
    const char* expected;
};

TEST(AmortizeToPar, AmortisesPremiumsInAStraightLine)
{
    const QDate start(2000, 1, 1);
    const QDate redemption(2010, 1, 1);
    const AmortizeCase cases[] = {
        {"half way", "1.05", start, redemption, {2005, 1, 1}, "1.02499316"},
        {"at redemption", "1.05", start, redemption, redemption, "1"},
        {"at the start", "1.05", start, redemption, start, "1.05"},
        {"after redemption, below par", "1.05", start, {2000, 1, 11}, {2000, 1, 21}, "0.95"},
        {"before the start, above the price", "1.05", start, {2000, 1, 11}, {1999, 12, 22}, "1.1"},
        {"a premium of 0.00001", "1.00001", start, redemption, {2005, 1, 1}, "1.00001"},
        {"just above 0.00001", "1.00001001", start, {2000, 1, 11}, {2000, 1, 6}, "1.000005"},
        {"a discount", "0.98", start, redemption, {2005, 1, 1}, "0.98"},
        {"no life", "1.05", start, start, {2005, 1, 1}, "1.05"},
    };
    for (const AmortizeCase& c : cases) {
        const Price got = AmortizeToPar(priceOf(c.price), c.start, c.redemption, c.valuation);
        EXPECT_EQ(got, priceOf(c.expected)) << c.name << ": got " << got.toPlain().toStdString();
    }
}

} // namespace

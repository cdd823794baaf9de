/*
 * Checks the valuation functions on lots and products built in memory, without a database or
 * engine. Small builders make a lot or a product with plain numbers, and most tests run a table of
 * named cases through one function and compare the fields it writes back into the lot. The areas
 * covered are basis, market value and gain, tax status and yields, bond types, and income by
 * month. Lots are changed in place, so each case works on its own copy or a newly built lot.
 */
#include "positions/LotValuation.h"

#include "positions/PortfolioCalc.h"
#include "support/ScriptedMessages.h"
#include "trading/Transaction.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::positions;
using tavrell::trading::SecurityType;
using tavrell::trading::Transaction;
using tavrell::trading::TransType;

namespace {

// A fixed day keeps holding periods, yields and the one-time payment window independent of the day
// the tests run.
const QDate ValuationDay(2024, 3, 31);

// Dereferences the parse result unchecked, so the text must be a valid number.
Price valuationPrice(const char* text)
{
    return *Price::parse(QString::fromLatin1(text));
}

Currency valuationMoney(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

/// A lot of `quantity` units bought (or sold) at `unit` on `bought`, priced `current` at the end.
Transaction valuedLot(TransType type, double quantity, const char* unit, const char* current,
                      QDate bought = QDate(2023, 1, 10))
{
    Transaction t;
    t.lProdID = 1;
    t.nTypeOfTrans = int(type);
    // Quantities go in positive even for short sales and option writes; ValueLot is expected to
    // turn the sign.
    t.fBuySellQuant = quantity;
    t.fQuanOnHand = quantity;
    // All four unit prices are equal, so a test can't tell from the result which of them a
    // calculation used.
    t.fUnitPrice = t.fCarryPrice = t.fAdjUnitPrice = t.fAdjCarryPrice = valuationPrice(unit);
    t.fCurrPrice = valuationPrice(current);
    // Factors of 1 leave quantity times price unscaled.
    t.fOrigMortFactor = t.fCurrMortFactor = 1;
    t.TransDate = t.sCarryDate = QDateTime(bought, QTime(0, 0));
    return t;
}

// An empty frequency stands for a blank column, which differs from the code None. Dates left out
// stay invalid and count as not given. The ID matches the lProdID set by valuedLot.
Product incomeProduct(const char* dividend, std::optional<qint32> frequency, QDate paid = {}, QDate expires = {})
{
    Product p;
    p.id = 1;
    p.dividend = valuationMoney(dividend);
    p.div_freq = frequency;
    p.div_date = paid;
    p.expiration_date = expires;
    return p;
}

// Short lots carry negative quantity, basis and market value, and the gain is market less basis:
// -900 - (-1000) = 100 for the short sale.
TEST(LotValuation, ValueLotCases)
{
    struct Case {
        const char* name;
        Transaction lot;
        SecurityType type;
        Currency basis, market, gain;
        double quantity, shown;
        bool isShort;
        HoldingPeriod period;
    };
    // The option's 500 units show as 5 contracts, while its money is still worked on the units:
    // 500 x 2 = 1000. The two distribution rows, one a day old and the other over twenty years
    // old, show that their type decides the period and not their age.
    const Case cases[] = {
        {"short sale priced lower", valuedLot(TransType::ShortSale, 100, "10", "9"), SecurityType::CommonStock,
         valuationMoney("-1000"), valuationMoney("-900"), valuationMoney("100"), -100, -100, true,
         HoldingPeriod::LongTerm},
        {"option write in contracts", valuedLot(TransType::OptionWrite, 500, "2", "1.5", QDate(2024, 3, 1)),
         SecurityType::Option, valuationMoney("-1000"), valuationMoney("-750"), valuationMoney("250"), -500, -5, true,
         HoldingPeriod::ShortTerm},
        {"purchase", valuedLot(TransType::Purchase, 200, "50", "55.5"), SecurityType::CommonStock,
         valuationMoney("10000"), valuationMoney("11100"), valuationMoney("1100"), 200, 200, false,
         HoldingPeriod::LongTerm},
        {"capital return, recent", valuedLot(TransType::CapitalReturn, 10, "1", "0", QDate(2024, 3, 30)),
         SecurityType::CommonStock, valuationMoney("10"), Currency(), valuationMoney("-10"), 10, 10, false,
         HoldingPeriod::CapitalReturn},
        {"capital gains distribution, old", valuedLot(TransType::CapGainsDist, 10, "1", "0", QDate(2001, 1, 1)),
         SecurityType::CommonStock, valuationMoney("10"), Currency(), valuationMoney("-10"), 10, 10, false,
         HoldingPeriod::CapitalGainsDistribution},
    };
    for (const Case& c : cases) {
        Transaction lot = c.lot;
        // No product is given, which is why every row expects nTaxable to be 0.
        ValueLot(lot, nullptr, c.type, ValuationDay);
        EXPECT_EQ(lot.fBasisCost, c.basis) << c.name << ": got " << lot.fBasisCost.toString().toStdString();
        EXPECT_EQ(lot.fMarketVal, c.market) << c.name << ": got " << lot.fMarketVal.toString().toStdString();
        EXPECT_EQ(lot.fGainLoss, c.gain) << c.name << ": got " << lot.fGainLoss.toString().toStdString();
        EXPECT_DOUBLE_EQ(lot.fQuanOnHand, c.quantity) << c.name;
        EXPECT_DOUBLE_EQ(lot.fDispQuant, c.shown) << c.name;
        EXPECT_EQ(lot.bIsShortFlag, c.isShort) << c.name;
        EXPECT_EQ(lot.nShortTerm, int(c.period)) << c.name;
        EXPECT_EQ(lot.nTaxable, 0) << c.name;
    }
}

TEST(LotValuation, ClosingTradeShowsItsTradedQuantity)
{
    Transaction sale = valuedLot(TransType::Sale, 100, "12", "12");
    // With nothing left on hand, the quantity shown has to come from the traded quantity, and
    // fOrigPrice ends at zero although the trade has a unit price of 12.
    sale.fQuanOnHand = 0;
    ValueLot(sale, nullptr, SecurityType::CommonStock, ValuationDay);
    EXPECT_DOUBLE_EQ(sale.fDispQuant, 100);
    EXPECT_EQ(sale.fOrigPrice, Price());
}

TEST(LotValuation, PercentGainAndUnitCostExact)
{
    // 3 x 33.3333 costs 99.9999 and is worth 120, a gain of 20.0001. Dividing the basis by the
    // quantity must give back exactly 33.3333.
    Transaction lot = valuedLot(TransType::Purchase, 3, "33.3333", "40");
    ValueLot(lot, nullptr, SecurityType::CommonStock, ValuationDay);
    EXPECT_EQ(lot.fBasisCost, valuationMoney("99.9999"));
    EXPECT_EQ(lot.fOrigPrice, valuationPrice("33.3333"));
    EXPECT_NEAR(lot.fPercentGL, 20.0001 * 100 / 99.9999, 1e-9);
    // A large position keeps its cents.
    Transaction big = valuedLot(TransType::Purchase, 1234567, "98.76543211", "98.76543219");
    // The exact product has more decimals than the expected amount, which is kept to four:
    // 121932543.3225.
    ValueLot(big, nullptr, SecurityType::CommonStock, ValuationDay);
    EXPECT_EQ(big.fMarketVal, valuationMoney("121932543.3225"));
}

// The original yield is the dividend over the unit cost, 0.05 / 1 = 5 %, and the current yield is
// taken over the current price, 0.05 / 0.8 = 6.25 %. The federal flag changes nTaxable for the
// muni bond and the money market but not for the stock. A null product is allowed and leaves the
// tax status and both yields at 0.
TEST(LotValuation, TaxStatusAndYields)
{
    Product taxFree = incomeProduct("0.05", int(PaymentFrequency::SemiAnnual));
    taxFree.tax_status_fed = true;
    struct Case { const char* name; SecurityType type; const Product* product; int taxable; double origYield, currYield; };
    const Case cases[] = {
        {"muni bond, federal tax free", SecurityType::MuniBond, &taxFree, 1, 5, 5.0 / 0.8},
        {"stock with the flag set", SecurityType::CommonStock, &taxFree, 0, 5, 5.0 / 0.8},
        {"money market, flag set", SecurityType::MoneyMarket, &taxFree, 1, 5, 5.0 / 0.8},
        {"no product", SecurityType::MuniBond, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Transaction lot = valuedLot(TransType::Purchase, 1000, "1", "0.8");
        ValueLot(lot, c.product, c.type, ValuationDay);
        EXPECT_EQ(lot.nTaxable, c.taxable) << c.name;
        EXPECT_NEAR(lot.orig_yield, c.origYield, 1e-9) << c.name;
        EXPECT_NEAR(lot.current_yield, c.currYield, 1e-9) << c.name;
    }
}

TEST(LotValuation, FixedIncomeYieldToMaturity)
{
    const QDate maturity(2029, 3, 31);
    const Product bond = incomeProduct("0.05", int(PaymentFrequency::SemiAnnual), {}, maturity);
    // The call date must not change the result. Five years to maturity at 0.985 gives about 5.35
    // %, while two years to a call at par would give about 5.8 %, well outside the tolerance.
    Product callable = bond;
    callable.bnd_call_date = QDate(2026, 3, 31);
    const Product noMaturity = incomeProduct("0.05", int(PaymentFrequency::SemiAnnual));
    struct Case { const char* name; const Product* product; SecurityType type; const char* price; bool yields; };
    // Prices are per 1 of par here, so 98.5 gives no yield. The rows at 0.01 and 2 show that those
    // two prices themselves are already outside the accepted range.
    const Case cases[] = {
        {"corporate at 0.985", &bond, SecurityType::CorporateBond, "0.985", true},
        {"callable corporate at 0.985", &callable, SecurityType::CorporateBond, "0.985", true},
        {"corporate at 98.5", &bond, SecurityType::CorporateBond, "98.5", false},
        {"at 0.01", &bond, SecurityType::CorporateBond, "0.01", false},
        {"at 2", &bond, SecurityType::CorporateBond, "2", false},
        {"no maturity", &noMaturity, SecurityType::CorporateBond, "0.985", false},
        {"stock", &bond, SecurityType::CommonStock, "0.985", false},
    };
    for (const Case& c : cases) {
        Transaction lot = valuedLot(TransType::Purchase, 10000, "1", c.price);
        // A value no case expects, so the rows without a yield prove that the function writes 0
        // and does not merely leave the field alone.
        lot.fFixedCurrYTM = -1;
        CalcFixedIncomeYTM(lot, *c.product, c.type, ValuationDay);
        if (c.yields)
            EXPECT_NEAR(lot.fFixedCurrYTM, 5.35, 0.05) << c.name << ": got " << lot.fFixedCurrYTM;
        else
            EXPECT_EQ(lot.fFixedCurrYTM, 0) << c.name;
    }
}

// A bond bought at 99 on 1 February 2024, 5 % twice a year, maturing 15 June 2030, callable at 101 on
// 15 June 2027: worked out apart, 5.1852 % to maturity and 5.6009 % to the call.
TEST(LotValuation, YieldsAtTheTradeWhereTheTradeStoredNone)
{
    Product bond = incomeProduct("0.05", int(PaymentFrequency::SemiAnnual), QDate(2024, 6, 15), QDate(2030, 6, 15));
    bond.bnd_call_date = QDate(2027, 6, 15);
    // The call price is on the same scale as the trade price: 1.01 per 1 of par, against 0.99
    // paid.
    bond.bnd_call_price = valuationMoney("1.01");
    Product noCall = bond;
    noCall.bnd_call_date = {};
    Product callThisYear = bond;
    // This call falls in 2024 like the trade of 1 February 2024, and such a call gives no yield to
    // call even though it lies ten months ahead.
    callThisYear.bnd_call_date = QDate(2024, 12, 15);
    struct Case {
        const char* name;
        const Product* product;
        SecurityType type;
        const char* price;
        double storedYtm;
        double ytm;
        double ytc;
    };
    // A stored yield is kept as it is, and then the yield to call is not worked out either,
    // although that bond is callable. A price of 99 is off the per-1 scale and gives neither
    // yield, just like a stock.
    const Case cases[] = {
        {"callable, nothing stored", &bond, SecurityType::CorporateBond, "0.99", 0, 5.185, 5.601},
        {"no call", &noCall, SecurityType::CorporateBond, "0.99", 0, 5.185, 0},
        {"a call in the trade's own year", &callThisYear, SecurityType::CorporateBond, "0.99", 0, 5.185, 0},
        {"a yield stored with the trade", &bond, SecurityType::CorporateBond, "0.99", 4.5, 4.5, 0},
        {"a price per 100 of par", &bond, SecurityType::CorporateBond, "99", 0, 0, 0},
        {"a stock", &bond, SecurityType::CommonStock, "0.99", 0, 0, 0},
    };
    // Has to exist before the loop so that it collects whatever the calls report; the check at the
    // end expects nothing even from the rows without yields.
    test::ScriptedMessages messages;
    for (const Case& c : cases) {
        Transaction lot = valuedLot(TransType::Purchase, 5000, c.price, c.price, QDate(2024, 2, 1));
        // Zero means that no yield was stored with the trade, which is what lets CalcTradeYields
        // work one out.
        lot.fYTM = c.storedYtm;
        CalcTradeYields(lot, *c.product, c.type);
        EXPECT_NEAR(lot.fYTM, c.ytm, 0.002) << c.name;
        EXPECT_NEAR(lot.fYTC, c.ytc, 0.002) << c.name;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << "a lot without yields is no notice: " << messages.texts().join(u'|').toStdString();
}

// The frequency code first becomes payments per year, and the bond type follows from that count
// and the security type. A blank frequency on the muni bond leads to the zero coupon type, and a
// CD paid once a year counts as paying at maturity. A security that is no bond gives an empty
// result.
TEST(LotValuation, BondTypesByFrequency)
{
    struct Case { const char* name; SecurityType type; std::optional<qint32> frequency; std::optional<BondType> expected; };
    const Case cases[] = {
        {"treasury with None", SecurityType::Treasury, int(PaymentFrequency::None), BondType::TreasuryZero},
        {"treasury semi-annual", SecurityType::Treasury, int(PaymentFrequency::SemiAnnual), BondType::TreasuryBond},
        {"CD once a year", SecurityType::CD, int(PaymentFrequency::Annual), BondType::CdPayAtMaturity},
        {"CD monthly", SecurityType::CD, int(PaymentFrequency::Monthly), BondType::CdPeriodic},
        {"muni blank frequency", SecurityType::MuniBond, std::nullopt, BondType::MunicipalZero},
        {"corporate one time", SecurityType::CorporateBond, int(PaymentFrequency::OneTime), BondType::CommPaperAtMaturity},
        {"mortgage", SecurityType::Mortgage, int(PaymentFrequency::Monthly), BondType::GnmaBonds},
        {"stock", SecurityType::CommonStock, int(PaymentFrequency::Quarterly), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bondTypeOf(c.type, paymentsPerYear(c.frequency)), c.expected) << c.name;
    // An unknown code counts as no payments a year instead of failing.
    EXPECT_EQ(paymentsPerYear(9), 0);
    EXPECT_EQ(paymentsPerYear(int(PaymentFrequency::Weekly)), 52);
    EXPECT_EQ(paymentsPerYear(int(PaymentFrequency::BiWeekly)), 26);
    EXPECT_EQ(paymentsPerYear(int(PaymentFrequency::BiMonthly)), 6);
}

// Entries 0 to 11 are January to December and entry 12 is the year's total. The yearly income is
// quantity times dividend, split evenly over the payments: 200 x 1.2 = 240, or 60 a quarter.
TEST(LotValuation, MonthlyIncomeProjection)
{
    using Months = std::array<const char*, 13>;
    // May lies after the valuation day and March before it, yet both set the payment months: a
    // quarterly payer dated in May pays in February, May, August and November.
    const QDate may(2024, 5, 15);
    const QDate march(2024, 3, 1);
    const QDate december(2024, 12, 1);
    struct Case { const char* name; double quantity; Product product; Months expected; };
    // Entry 12 need not equal the sum of the months. A one-time payment more than 365 days ahead,
    // or already past, appears in the total alone, as does an unknown code, while None and a blank
    // frequency leave even the total at 0. Day 365 is 31 March 2025 and still lands in March.
    // Without a payment date the expiration is used: 40 days ahead is 10 May. A bi-monthly payer
    // without a date starts in January.
    const Case cases[] = {
        {"quarterly shares paid in May", 200, incomeProduct("1.2", int(PaymentFrequency::Quarterly), may),
         {"0", "60", "0", "0", "60", "0", "0", "60", "0", "0", "60", "0", "240"}},
        {"semi-annual bond paid in March", 10000, incomeProduct("0.06", int(PaymentFrequency::SemiAnnual), march),
         {"0", "0", "300", "0", "0", "0", "0", "0", "300", "0", "0", "0", "600"}},
        {"bi-monthly without a date", 600, incomeProduct("1", int(PaymentFrequency::BiMonthly)),
         {"100", "0", "100", "0", "100", "0", "100", "0", "100", "0", "100", "0", "600"}},
        {"monthly", 120, incomeProduct("1", int(PaymentFrequency::Monthly), may),
         {"10", "10", "10", "10", "10", "10", "10", "10", "10", "10", "10", "10", "120"}},
        {"annual in December", 100, incomeProduct("2", int(PaymentFrequency::Annual), december),
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "200", "200"}},
        {"one time 366 days ahead", 100, incomeProduct("2", int(PaymentFrequency::OneTime), ValuationDay.addDays(366)),
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "200"}},
        {"one time 365 days ahead", 100, incomeProduct("2", int(PaymentFrequency::OneTime), ValuationDay.addDays(365)),
         {"0", "0", "200", "0", "0", "0", "0", "0", "0", "0", "0", "0", "200"}},
        {"one time before the end", 100, incomeProduct("2", int(PaymentFrequency::OneTime), ValuationDay.addDays(-1)),
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "200"}},
        {"one time by expiration 40 days ahead", 100,
         incomeProduct("2", int(PaymentFrequency::OneTime), {}, ValuationDay.addDays(40)),
         {"0", "0", "0", "0", "200", "0", "0", "0", "0", "0", "0", "0", "200"}},
        {"None", 100, incomeProduct("2", int(PaymentFrequency::None), may),
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {"code above 8", 100, incomeProduct("2", 9, may),
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "200"}},
        {"short position", -100, incomeProduct("1.2", int(PaymentFrequency::SemiAnnual), march),
         {"0", "0", "-60", "0", "0", "0", "0", "0", "-60", "0", "0", "0", "-120"}},
        {"blank frequency", 100, incomeProduct("2", std::nullopt, may),
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        // A new lot for each case starts with no income, so amounts from an earlier row can't show
        // through. Quantity and factor are the only fields filled in.
        Transaction lot;
        lot.fQuanOnHand = c.quantity;
        lot.fCurrMortFactor = 1;
        ProjectMonthlyIncome(lot, c.product, ValuationDay);
        for (size_t m = 0; m < 13; ++m)
            EXPECT_EQ(lot.afIncome[m], valuationMoney(c.expected[m]))
                << c.name << ", month " << m << ": got " << lot.afIncome[m].toString().toStdString();
    }
    Product blankDividend = incomeProduct("1", int(PaymentFrequency::Monthly));
    // Clears the optional value itself, which is a different case from a dividend of 0.
    blankDividend.dividend.reset();
    Transaction lot;
    lot.fQuanOnHand = 100;
    lot.fCurrMortFactor = 1;
    ProjectMonthlyIncome(lot, blankDividend, ValuationDay);
    EXPECT_EQ(lot.afIncome, (std::array<Currency, 13>{})) << "a blank dividend projects nothing";
}

// An index of 13 or -1 must write nothing, since afIncome has just 13 entries, 0 to 12. A second
// write to the same month replaces the first, so 5 and then 7 leaves 7 and not 12.
TEST(LotValuation, SetMonthIncomeIgnoresOtherIndexes)
{
    Transaction lot;
    SetMonthIncome(lot, 13, valuationMoney("5"));
    SetMonthIncome(lot, -1, valuationMoney("5"));
    EXPECT_EQ(lot.afIncome, (std::array<Currency, 13>{}));
    SetMonthIncome(lot, 11, valuationMoney("5"));
    SetMonthIncome(lot, 11, valuationMoney("7"));
    EXPECT_EQ(lot.afIncome[11], valuationMoney("7"));
}

} // namespace

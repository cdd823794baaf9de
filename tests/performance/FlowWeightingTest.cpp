/*
 * Checks how one trade becomes period flows in an account history table, and how an open lot is
 * valued at the end of the period. Small builders make trades, money and prices from literals, and
 * table-driven tests run them through CalcContribWithdrawal, FlowAmount, WeightedFlow and
 * CalcMonthEndValue, comparing the results with amounts worked out by hand. The flow tests share
 * one period, 1 to 31 January 2024, so a day's weight is the days left after it over 31. The last
 * test reads prices from a database and checks which row is taken and what a failed lookup leaves
 * behind.
 */
#include "performance/FlowWeighting.h"

#include "foundation/DBase.h"
#include "performance/AcctHistValues.h"
#include "positions/EngineRecords.h"
#include "positions/PortfolioCalc.h"
#include "support/DbFixture.h"
#include "trading/Transaction.h"

#include <map>
#include <utility>

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::trading::Transaction;
using tavrell::trading::TransType;

namespace {

using V = AccountHistoryValue;

const QDate FlowStart(2024, 1, 1);
const QDate FlowEnd(2024, 1, 31);

// The parse result is dereferenced at once, so the text must be a valid amount. Taking text rather
// than a double keeps expected values such as 648.3871 exact.
Currency flowMoney(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

Price flowPrice(const char* text)
{
    return *Price::parse(QString::fromLatin1(text));
}

/// A trade of an equity product with both factors 1.
Transaction flowTrade(TransType type, double quantity, const char* price, const char* fees, const QDate& day)
{
    Transaction t;
    t.nTypeOfTrans = int(type);
    t.fBuySellQuant = quantity;
    // Traded quantity and quantity on hand start out equal, so the same builder serves the flow
    // tests and the month-end tests, which value what is still held. A test that needs them to
    // differ overwrites one afterwards.
    t.fQuanOnHand = quantity;
    t.fUnitPrice = flowPrice(price);
    t.fCommissions = flowMoney(fees);
    t.fOrigMortFactor = t.fCurrMortFactor = 1;
    t.nAssetClass = int(trading::AssetClass::Equity);
    t.TransDate = QDateTime(day, QTime(0, 0));
    return t;
}

/// Every amount of the table's current period that is not 0, by series and code.
using Amounts = std::map<std::pair<qint32, int>, Currency>;

// Scans each series and code instead of only the expected ones, so an amount booked to a wrong
// place fails the comparison too. A zero is left out, which means a case can't tell an amount
// written as 0 from one never written.
Amounts nonZero(const AcctHistValues& ahv)
{
    Amounts found;
    for (qint32 s = 0; s < ahv.seriesCount(); ++s)
        for (int code = 0; code < AmountCodeCount; ++code)
            if (const Currency v = ahv.dGetValue(V(code), s); !v.isZero())
                found[{s, code}] = v;
    return found;
}

// Serves the failure message only: it shows where the amounts really landed, in order of series
// and then code.
std::string describe(const Amounts& amounts)
{
    std::string text;
    for (const auto& [key, value] : amounts)
        text += "series " + std::to_string(key.first) + " code " + std::to_string(key.second) + ": "
              + value.toString().toStdString() + "; ";
    return text;
}

// In whole-account mode a trade is booked from several sides. The purchase puts 1005 into series 1
// under code 2 and takes it from series 5 under code 3, with weighted amounts of opposite sign
// under code 4. With a single series requested, that series alone receives amounts, whatever the
// product's asset class: the same equity purchase lands in series 3 when 3 is asked for.
TEST(FlowWeightingTest, WholeAccountAndSingleSeries)
{
    // Day 11 leaves 31 - 11 = 20 days, so the weight is 20/31: a purchase of 100 x 10 + 5 = 1005
    // weighs 648.3871, and a sale of 100 x 12 - 5 = 1195 weighs 770.9677.
    const QDate day11(2024, 1, 11);
    Transaction distributed = flowTrade(TransType::DeliverIn, 100, "10", "0", day11);
    distributed.bFromDistFlag = true;
    Transaction cashPurchase = flowTrade(TransType::Purchase, 100, "10", "5", day11);
    // With the cash asset class both sides of the purchase meet in series 5: 1005 in and 1005 out,
    // with no weighted amount left over.
    cashPurchase.nAssetClass = int(trading::AssetClass::Cash);

    struct Case {
        const char* name;
        Transaction t;
        qint32 series;
        Amounts expected;
    };
    // The dates probe both edges of the period. A trade on the last day counts in full but has 0
    // days left, so no code 4 amount appears; one on the first day weighs 30/31, turning 31 into
    // 30. A trade one day outside either end must leave the table empty.
    const Case cases[] = {
        {"purchase on day 11", flowTrade(TransType::Purchase, 100, "10", "5", day11), WholeAccountMode,
         {{{1, 2}, flowMoney("1005")}, {{1, 4}, flowMoney("648.3871")},
          {{5, 3}, flowMoney("1005")}, {{5, 4}, flowMoney("-648.3871")}}},
        {"purchase on the period end", flowTrade(TransType::Purchase, 100, "10", "5", FlowEnd), WholeAccountMode,
         {{{1, 2}, flowMoney("1005")}, {{5, 3}, flowMoney("1005")}}},
        {"purchase the day after", flowTrade(TransType::Purchase, 100, "10", "5", FlowEnd.addDays(1)),
         WholeAccountMode, {}},
        {"purchase the day before", flowTrade(TransType::Purchase, 100, "10", "5", FlowStart.addDays(-1)),
         WholeAccountMode, {}},
        {"purchase on the first day", flowTrade(TransType::Purchase, 31, "1", "0", FlowStart), WholeAccountMode,
         {{{1, 2}, flowMoney("31")}, {{1, 4}, flowMoney("30")}, {{5, 3}, flowMoney("31")}, {{5, 4}, flowMoney("-30")}}},
        {"sale of 100 at 12", flowTrade(TransType::Sale, 100, "12", "5", day11), WholeAccountMode,
         {{{1, 3}, flowMoney("1195")}, {{1, 4}, flowMoney("-770.9677")},
          {{5, 2}, flowMoney("1195")}, {{5, 4}, flowMoney("770.9677")}}},
        {"funds out of 500", flowTrade(TransType::FundsOut, 500, "1", "0", day11), WholeAccountMode,
         {{{0, 3}, flowMoney("500")}, {{0, 4}, flowMoney("-322.5806")}, {{5, 3}, flowMoney("500")}}},
        {"funds in of 1000", flowTrade(TransType::FundsIn, 1000, "1", "0", day11), WholeAccountMode,
         {{{0, 2}, flowMoney("1000")}, {{0, 4}, flowMoney("645.1613")}, {{5, 2}, flowMoney("1000")}}},
        {"dividend of 50", flowTrade(TransType::DividendIncome, 50, "1", "0", day11), WholeAccountMode,
         {{{0, 7}, flowMoney("50")}, {{1, 7}, flowMoney("50")}, {{5, 2}, flowMoney("50")},
          {{5, 4}, flowMoney("32.2581")}}},
        {"advisory fee of 25", flowTrade(TransType::FeeAdvisory, 25, "1", "0", day11), WholeAccountMode,
         {{{0, 5}, flowMoney("25")}, {{5, 5}, flowMoney("25")}}},
        {"purchase of a cash product", cashPurchase, WholeAccountMode,
         {{{5, 2}, flowMoney("1005")}, {{5, 3}, flowMoney("1005")}}},
        {"distributed deliver in", distributed, WholeAccountMode, {}},
        {"distributed deliver in, one series", distributed, 3, {}},
        {"split", flowTrade(TransType::Split, 100, "10", "5", day11), WholeAccountMode, {}},
        {"purchase, one series", flowTrade(TransType::Purchase, 100, "10", "5", day11), 3,
         {{{3, 2}, flowMoney("1005")}, {{3, 4}, flowMoney("648.3871")}}},
        {"sale, one series", flowTrade(TransType::Sale, 100, "12", "5", day11), 2,
         {{{2, 3}, flowMoney("1195")}, {{2, 4}, flowMoney("-770.9677")}}},
        {"funds in, one series", flowTrade(TransType::FundsIn, 1000, "1", "0", day11), 3, {}},
        {"capital return, one series", flowTrade(TransType::CapitalReturn, 100, "1", "0", day11), 1,
         {{{1, 3}, flowMoney("100")}, {{1, 4}, flowMoney("-64.5161")}, {{1, 11}, flowMoney("100")}}},
        {"fee, one series", flowTrade(TransType::FeeOther, 10, "1", "0", day11), 4, {{{4, 5}, flowMoney("10")}}},
    };
    for (const Case& c : cases) {
        // Each case gets its own table, so amounts booked by one case can't add to those of the
        // next.
        AcctHistValues ahv;
        ahv.vInitializeAccountHistory(1, 0);
        CalcContribWithdrawal(c.t, ahv, FlowStart, FlowEnd, c.series);
        const Amounts found = nonZero(ahv);
        EXPECT_EQ(found, c.expected) << c.name << ": " << describe(found);
    }
}

TEST(FlowWeightingTest, Amounts)
{
    // The two factors differ so that the result shows which one was used. The purchase's 818
    // equals 1000 x 0.9 x 1.02 = 918 less 1000 x (0.9 - 0.8) = 100; the sale uses the current
    // factor alone, 1000 x 0.8 x 1.02 = 816.
    Transaction mortgage = flowTrade(TransType::Purchase, 1000, "1.02", "0", FlowEnd);
    mortgage.fOrigMortFactor = 0.9;
    mortgage.fCurrMortFactor = 0.8;
    Transaction mortgageSale = mortgage;
    mortgageSale.nTypeOfTrans = int(TransType::Sale);
    struct Case { const char* name; Transaction t; Currency expected; };
    const Case cases[] = {
        {"purchase", flowTrade(TransType::Purchase, 100, "10", "5", FlowEnd), flowMoney("1005")},
        {"mortgage lot", mortgage, flowMoney("818")},
        {"mortgage sale at the current factor", mortgageSale, flowMoney("816")},
        {"short sale of -100", flowTrade(TransType::ShortSale, -100, "10", "5", FlowEnd), flowMoney("1005")},
        {"short sale of 100", flowTrade(TransType::ShortSale, 100, "10", "5", FlowEnd), flowMoney("995")},
        {"short cover of -100", flowTrade(TransType::ShortCover, -100, "10", "5", FlowEnd), flowMoney("995")},
        {"street delivery: its fees", flowTrade(TransType::DeliverInToStreet, 100, "10", "5", FlowEnd), flowMoney("5")},
        {"funds in less fees", flowTrade(TransType::FundsIn, 100, "1", "2", FlowEnd), flowMoney("98")},
        {"tax payment plus fees", flowTrade(TransType::TaxFederal, 100, "1", "2", FlowEnd), flowMoney("102")},
        {"margin interest plus fees", flowTrade(TransType::MarginInterestPaid, 100, "1", "2", FlowEnd), flowMoney("102")},
        {"interest without fees", flowTrade(TransType::InterestIncome, 100, "0.12345678", "2", FlowEnd),
         flowMoney("12.3457")},
        {"reinvestment", flowTrade(TransType::Reinvestment, 100, "1", "2", FlowEnd), Currency()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowAmount(c.t), c.expected) << c.name << ": " << FlowAmount(c.t).toString().toStdString();
}

// Raw units are ten-thousandths, so raw 1 at half weight is exactly half a unit and must round
// away from zero, to 1 or -1. The large amount is 10^18 raw; times 30 it exceeds the 64-bit range,
// so the product needs a wider intermediate. A period of 0 days must give 0 rather than divide by
// zero.
TEST(FlowWeightingTest, WeightedFlowIsExactAndRoundedOnce)
{
    struct Case { const char* name; Currency amount; qint64 remaining; qint64 days; Currency expected; };
    const Case cases[] = {
        {"20 of 31 days", flowMoney("1005"), 20, 31, flowMoney("648.3871")},
        {"a withdrawal", flowMoney("-1005"), 20, 31, flowMoney("-648.3871")},
        {"half a unit up", Currency::fromRaw(1), 1, 2, Currency::fromRaw(1)},
        {"half a unit down", Currency::fromRaw(-1), 1, 2, Currency::fromRaw(-1)},
        {"no day left", flowMoney("1005"), 0, 31, Currency()},
        {"a period without days", flowMoney("1005"), 0, 0, Currency()},
        // 10^14 x 30 / 31 would overflow a product in ten-thousandths.
        {"a large amount", Currency::fromUnits(100000000000000), 30, 31, Currency::fromRaw(967741935483870968)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeightedFlow(c.amount, c.remaining, c.days), c.expected) << c.name;
}

TEST(FlowWeightingTest, MonthEndValue)
{
    positions::Product priced;
    priced.id = 7;
    priced.price = flowPrice("20");
    priced.price_date = FlowEnd;
    // Keeps the price of 20 but has no price date, so the case proves that the date decides: the
    // status is PriceMissing and the market value stays 0.
    positions::Product unpriced = priced;
    unpriced.price_date = QDate();
    positions::Product mortgage = priced;
    mortgage.price = flowPrice("1.02");
    mortgage.factor = flowPrice("0.8");
    positions::Product bond = priced;
    bond.price = flowPrice("1.02");
    bond.dividend = flowMoney("0.06");
    bond.div_freq = int(positions::PaymentFrequency::SemiAnnual);
    bond.div_date = QDate(2023, 7, 15);
    // Without a payment date the accrual is anchored on the maturity. Half-year steps back from 15
    // July 2030 also fall on 15 July and 15 January, so the result must equal that of the bond
    // with a payment date.
    positions::Product maturing = bond;
    maturing.div_date = QDate();
    maturing.expiration_date = QDate(2030, 7, 15);
    // With neither date there is nothing to count from: the accrual is 0, yet the lot is still
    // valued at 1000 x 1.02 = 1020.
    positions::Product noAnchor = bond;
    noAnchor.div_date = QDate();

    const Price perUnit = positions::CalcAccruedIncome(QDate(2023, 7, 15), FlowEnd, flowMoney("0.06"),
                                                       positions::PaymentFrequency::SemiAnnual,
                                                       trading::SecurityType::CorporateBond);
    // A zero accrual here would let the bond cases pass without any accrual being calculated, so
    // the test stops.
    ASSERT_FALSE(perUnit.isZero());
    const Currency bondAccrued = perUnit.times(1000);

    // Three ways to hold a short lot: by trade type with a positive quantity, by trade type with a
    // negative one, and by flag on a purchase. All must give -1000, so a quantity already stored
    // negative must not be turned positive again.
    Transaction shortLot = flowTrade(TransType::ShortSale, 50, "20", "0", FlowStart);
    Transaction storedNegative = shortLot;
    storedNegative.fQuanOnHand = -50;
    Transaction flaggedShort = flowTrade(TransType::Purchase, 50, "20", "0", FlowStart);
    flaggedShort.bIsShortFlag = true;

    using S = MonthEndValue::Status;
    struct Case {
        const char* name;
        Transaction t;
        positions::Product product;
        trading::SecurityType type;
        S status;
        Currency marketValue;
        Currency accrued;
    };
    const auto stock = trading::SecurityType::CommonStock;
    const auto corporate = trading::SecurityType::CorporateBond;
    // The lot of 0.000005 would be worth 0.0001 at a price of 20, one whole raw unit, so its
    // expected 0 shows that such a small quantity counts as nothing held. The lots' own factors
    // are 1, so the mortgage's 816 comes from the product's factor of 0.8.
    const Case cases[] = {
        {"a priced lot", flowTrade(TransType::Purchase, 50, "10", "0", FlowStart), priced, stock, S::Valued,
         flowMoney("1000"), Currency()},
        {"0.000005 on hand", flowTrade(TransType::Purchase, 0.000005, "10", "0", FlowStart), priced, stock,
         S::Valued, Currency(), Currency()},
        {"no price of the date", flowTrade(TransType::Purchase, 50, "10", "0", FlowStart), unpriced, stock,
         S::PriceMissing, Currency(), Currency()},
        {"a short lot", shortLot, priced, stock, S::Valued, flowMoney("-1000"), Currency()},
        {"a short lot stored negative", storedNegative, priced, stock, S::Valued, flowMoney("-1000"), Currency()},
        {"a lot flagged short", flaggedShort, priced, stock, S::Valued, flowMoney("-1000"), Currency()},
        {"a mortgage factor", flowTrade(TransType::Purchase, 1000, "1", "0", FlowStart), mortgage, stock, S::Valued,
         flowMoney("816"), Currency()},
        {"accrual from the payment date", flowTrade(TransType::Purchase, 1000, "1", "0", FlowStart), bond,
         corporate, S::Valued, flowMoney("1020"), bondAccrued},
        {"accrual from the maturity", flowTrade(TransType::Purchase, 1000, "1", "0", FlowStart), maturing,
         corporate, S::Valued, flowMoney("1020"), bondAccrued},
        {"no anchor", flowTrade(TransType::Purchase, 1000, "1", "0", FlowStart), noAnchor, corporate, S::Valued,
         flowMoney("1020"), Currency()},
    };
    for (const Case& c : cases) {
        const MonthEndValue v = CalcMonthEndValue(c.t, FlowEnd, c.product, c.type);
        EXPECT_EQ(v.status, c.status) << c.name;
        EXPECT_EQ(v.marketValue, c.marketValue) << c.name << ": " << v.marketValue.toString().toStdString();
        EXPECT_EQ(v.accruedIncome, c.accrued) << c.name << ": " << v.accruedIncome.toString().toStdString();
    }
}

TEST(FlowWeightingTest, AProductNotLoadedIsAnErrorNotAMissingPrice)
{
    positions::Product p;
    p.price_date = FlowEnd;
    const std::vector<positions::Product> products{p};
    Transaction lot = flowTrade(TransType::Purchase, 10, "1", "0", FlowStart);
    lot.lProdID = 44;
    // The index counts from 0, so 1 is just past the end of the one-element list. That must be
    // reported as a failure naming product 44, apart from a missing price, since a caller handles
    // the two differently through failed() and priceMissing().
    lot.nProdIndex = 1;
    const auto anyType = [](qint32) { return trading::SecurityType::CommonStock; };
    const MonthEndValue v = CalcMonthEndValue(lot, FlowEnd, products, anyType);
    EXPECT_TRUE(v.failed());
    EXPECT_FALSE(v.priceMissing());
    EXPECT_TRUE(v.error.contains(QStringLiteral("44"))) << v.error.toStdString();
    lot.nProdIndex = 0;
    EXPECT_EQ(CalcMonthEndValue(lot, FlowEnd, products, anyType).status, MonthEndValue::Status::Valued);
}

class PriceOnDateTest : public test::DbTest {
protected:
    // The factor is a QVariant so that a test can store NULL by passing an empty one.
    void addPriceRow(qint32 product, const QDateTime& day, const char* price, const QVariant& factor)
    {
        db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, ?)",
                     {product, day, QVariant::fromValue(flowPrice(price)), factor});
    }
};
TAVRELL_BOTH_ENGINES(PriceOnDateTest);

TEST_P(PriceOnDateTest, ReadsTheRowOfTheDayExactly)
{
    const QDateTime monthEnd(FlowEnd, QTime(0, 0));
    // The rows for the previous day and for product 4 are decoys: a lookup that ignored the date
    // or the product could return 9 or 99. The eight decimals of the next row check that price and
    // factor come back from the database unrounded.
    addPriceRow(3, monthEnd, "11", 1.0);
    addPriceRow(3, monthEnd, "12.12345678", 0.87654321); // the later row of the day counts
    addPriceRow(3, monthEnd.addDays(-1), "9", 1.0);
    addPriceRow(4, monthEnd, "99", 1.0);
    addPriceRow(5, monthEnd, "7.5", QVariant());

    positions::Product p;
    ASSERT_TRUE(GetPriceOnDate(db(), 3, FlowEnd, p));
    EXPECT_EQ(p.price, flowPrice("12.12345678"));
    EXPECT_EQ(p.factor, flowPrice("0.87654321"));
    EXPECT_EQ(p.price_date, FlowEnd);

    positions::Product unfactored;
    ASSERT_TRUE(GetPriceOnDate(db(), 5, FlowEnd, unfactored));
    EXPECT_EQ(unfactored.factor, flowPrice("1")) << "a row without a factor is not factored";

    // One product goes through both failing lookups, a day without a row and an unknown product.
    // Its price of 3 and its invalid date must survive, so a caller has to check the return value
    // before using the price.
    positions::Product kept;
    kept.price = flowPrice("3");
    EXPECT_FALSE(GetPriceOnDate(db(), 3, FlowEnd.addDays(1), kept));
    EXPECT_FALSE(GetPriceOnDate(db(), 6, FlowEnd, kept));
    EXPECT_EQ(kept.price, flowPrice("3")) << "no row leaves the product as it was";
    EXPECT_FALSE(kept.price_date.isValid());
}

} // namespace

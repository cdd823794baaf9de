/*
 * Checks the table of performance figures and the calculations that fill it, with amounts small
 * enough to follow by hand. Values are kept per period and series: a cursor selects the period,
 * and the series is passed with each call. A run must be initialized first; an empty product list
 * makes an account run of six series, otherwise there is one series per product. Saved history
 * values live in an inner table, ahv, from which the calculations derive gains, returns, growth
 * and totals.
 */
#include "performance/PerfValues.h"

#include "PerformanceOffice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::test::perfMoney;

namespace {

using V = AccountHistoryValue;
using C = PerfValueCode;

/// One period of a run: values of one series.
struct PerfPeriod {
    // Amounts are text so that perfMoney can make exact Currency values of them, and they default
    // to zero so that a case names only what matters to it.
    const char* market = "0";
    const char* cash = "0";
    const char* contributions = "0";
    const char* withdrawals = "0";
    const char* correction = "0";
    const char* fees = "0";
    QDate date;
};

/// A run of `periods` over `series`, every series with the same values.
PerfValues perfRun(const std::vector<PerfPeriod>& periods, const QList<qint32>& products = {}, qint32 series = 1)
{
    PerfValues pv;
    pv.vInitializePerformance(qint32(periods.size()), products);
    for (size_t i = 0; i < periods.size(); ++i) {
        pv.vSetMember(qint32(i));
        const PerfPeriod& p = periods[i];
        pv.vSetDate(QDateTime(p.date, QTime(0, 0)));
        for (qint32 s = 0; s < series; ++s) {
            // perfCode turns a history code into the matching performance code, so these values
            // land in the inner table that the calculations read.
            pv.vSetValue(perfMoney(p.market), perfCode(V::MarketValue), s);
            pv.vSetValue(perfMoney(p.cash), perfCode(V::CashBalance), s);
            pv.vSetValue(perfMoney(p.contributions), perfCode(V::Contributions), s);
            pv.vSetValue(perfMoney(p.withdrawals), perfCode(V::Withdrawals), s);
            pv.vSetValue(perfMoney(p.correction), perfCode(V::CapBaseCorrection), s);
            pv.vSetValue(perfMoney(p.fees), perfCode(V::Fees), s);
        }
    }
    return pv;
}

TEST(PerfValuesTest, AccountModeHasSixSeries)
{
    PerfValues pv;
    pv.vInitializePerformance(3, {});
    EXPECT_EQ(pv.seriesCount(), 6);
    EXPECT_EQ(pv.nNumSecys(), 0);
    pv.vSetValue(perfMoney("5"), C::PeriodGain, 5);
    // The six series are numbered 0 to 5. Writing to series 6 is dropped without an error, and
    // reading it gives zero.
    pv.vSetValue(perfMoney("5"), C::PeriodGain, 6);
    pv.vSetRatio(0.5, C::PeriodReturn, 6);
    EXPECT_EQ(pv.dGetValue(C::PeriodGain, 5), perfMoney("5"));
    EXPECT_EQ(pv.dGetValue(C::PeriodGain, 6), Currency());
    EXPECT_EQ(pv.dGetRatio(C::PeriodReturn, 6), 0);
    // A code of the other kind is ignored, not converted.
    pv.vSetRatio(7, C::PeriodGain, 0);
    EXPECT_EQ(pv.dGetValue(C::PeriodGain, 0), Currency());
    // Product ids are stricter than values: with no products even index 0 throws instead of giving
    // zero.
    EXPECT_THROW(pv.GetProductID(0), std::out_of_range);
}

TEST(PerfValuesTest, TargetsAndHistoryCodesReachTheInnerTable)
{
    PerfValues pv;
    pv.vInitializePerformance(2, {});
    // The target is written through the inner table and read through the outer one, which shows
    // that both work on the same storage.
    pv.ahv.vSetTarget(0.6, V::AssetClassTarget1, 0);
    EXPECT_DOUBLE_EQ(pv.dGetRatio(perfCode(V::AssetClassTarget1), 0), 0.6);
    EXPECT_EQ(pv.dGetRatio(perfCode(V::AssetClassTarget1), 7), 0) << "series 7 is outside an account's run";
    pv.vSetMember(1);
    pv.vSetValue(perfMoney("12.5"), perfCode(V::Fees), 3);
    // The cursor set on the outer object applies inside as well: 12.5 plus 0.5 is found as 13 in
    // the inner table, in period 1.
    pv.vAddValue(perfMoney("0.5"), perfCode(V::Fees), 3);
    EXPECT_EQ(pv.ahv.dGetValue(V::Fees, 3), perfMoney("13"));
}

TEST(PerfValuesTest, IndexSlots)
{
    PerfValues pv;
    pv.vInitializePerformance(2, {});
    pv.vSetIndexSymbol(0, QString::number(12345));
    // A symbol is text, so adding to it must do nothing. The symbol is made of digits on purpose:
    // treated as a number it would become 12346.
    pv.vAddRatio(1, C::IndexSymbol, 0);
    EXPECT_EQ(pv.sGetIndexSymbol(0), QStringLiteral("12345"));
    // Index slots run from 0 to 3. Slot 4 is ignored on writing and reads as empty or zero, while
    // slot 3 still adds up to 1.75.
    pv.vSetIndexSymbol(4, QStringLiteral("SPX"));
    EXPECT_EQ(pv.sGetIndexSymbol(4), QString());
    pv.vSetRatio(1.5, C::IndexGrowthFactor, 3);
    pv.vAddRatio(0.25, C::IndexGrowthFactor, 3);
    pv.vSetRatio(9, C::IndexGrowthFactor, 4);
    EXPECT_DOUBLE_EQ(pv.dGetRatio(C::IndexGrowthFactor, 3), 1.75);
    EXPECT_EQ(pv.dGetRatio(C::IndexGrowthFactor, 4), 0);
    EXPECT_EQ(pv.dGetRatio(PerfValueCode(57), 0), 0);
}

TEST(PerfValuesTest, CursorsMoveTogether)
{
    PerfValues pv;
    pv.vInitializePerformance(3, {});
    struct Case { qint32 asked; qint32 expected; };
    // The order of the cases matters. In a run of three, -1 goes to the last period, 2; asking for
    // 3 is out of range and leaves the cursor there. After a move to 1, -2 leaves it at 1 in the
    // same way.
    for (const Case c : {Case{-1, 2}, Case{3, 2}, Case{1, 1}, Case{-2, 1}, Case{0, 0}}) {
        pv.vSetMember(c.asked);
        EXPECT_EQ(pv.member(), c.expected) << "vSetMember(" << c.asked << ")";
        EXPECT_EQ(pv.ahv.member(), c.expected) << "inner cursor after vSetMember(" << c.asked << ")";
    }
    pv.vSetMember(-1);
    // Stepping past the end answers false and leaves both cursors on the last period, so a loop
    // over bNextMember ends there.
    EXPECT_FALSE(pv.bNextMember());
    EXPECT_EQ(pv.member(), 2);
    EXPECT_EQ(pv.ahv.member(), 2);
    EXPECT_TRUE(pv.bPrevMember());
    EXPECT_EQ(pv.ahv.member(), 1);
}

TEST(PerfValuesTest, ClearingKeepsTheTotals)
{
    PerfValues pv;
    pv.vInitializePerformance(2, {});
    pv.vSetMember(1);
    pv.vSetValue(perfMoney("10"), C::PeriodGain, 0);
    pv.vSetRatio(0.1, C::PeriodReturn, 0);
    pv.vSetRatio(10, C::CumulativeReturn, 0);
    pv.vSetIndexPrice(0, Price::fromDouble(101));
    pv.vSetRatio(0.01, C::IndexPeriodReturn, 0);
    pv.vSetIndexSymbol(1, QStringLiteral("SPX"));
    pv.vSetIndexProductId(1, 8);
    pv.vSetValue(perfMoney("30"), C::TotalFees, 0);
    pv.vSetRatio(1.1, C::GrowthFactor, 0);
    // Clearing wipes the period figures and the index data but keeps the total fees and the growth
    // factor. It also puts the cursor back to period 0.
    pv.vClearAll();
    EXPECT_EQ(pv.member(), 0);
    // The values were written in period 1. Without going back there the zeros below would come
    // from period 0, which never held anything.
    pv.vSetMember(1);
    EXPECT_EQ(pv.dGetValue(C::PeriodGain, 0), Currency());
    EXPECT_EQ(pv.dGetRatio(C::PeriodReturn, 0), 0);
    EXPECT_EQ(pv.dGetRatio(C::CumulativeReturn, 0), 0);
    EXPECT_EQ(pv.indexPrice(0), Price());
    EXPECT_EQ(pv.dGetRatio(C::IndexPeriodReturn, 0), 0);
    EXPECT_EQ(pv.sGetIndexSymbol(1), QString());
    EXPECT_EQ(pv.indexProductId(1), 0);
    EXPECT_EQ(pv.dGetValue(C::TotalFees, 0), perfMoney("30"));
    EXPECT_DOUBLE_EQ(pv.dGetRatio(C::GrowthFactor, 0), 1.1);
}

// Values survive a resize only if preserving is asked for and the count does not go up. Growing
// from 3 to 4 periods loses them even with preserve set, so a caller has to fill a grown run
// again.
TEST(PerfValuesTest, ResizingKeepsOnlyWhenAskedAndNotGrowing)
{
    struct Case { const char* name; qint32 count; bool preserve; bool kept; };
    for (const Case c : {Case{"shrink, preserve", 2, true, true}, Case{"same, preserve", 3, true, true},
                         Case{"grow, preserve", 4, true, false}, Case{"shrink, no preserve", 2, false, false}}) {
        PerfValues pv;
        pv.vInitializePerformance(3, {});
        pv.vSetMember(1);
        // Period 1 is used because it exists at every size tried, the smallest being 2.
        pv.vSetValue(perfMoney("4"), C::PeriodGain, 0);
        pv.vSetCount(c.count, c.preserve);
        EXPECT_EQ(pv.periodCount(), c.count) << c.name;
        EXPECT_EQ(pv.member(), 0) << c.name;
        pv.vSetMember(1);
        EXPECT_EQ(pv.dGetValue(C::PeriodGain, 0), c.kept ? perfMoney("4") : Currency()) << c.name;
    }
}

TEST(PerfValuesTest, SecurityModeHasOneSeriesPerProduct)
{
    PerfValues pv;
    pv.vInitializePerformance(2, {41, 17});
    EXPECT_EQ(pv.nNumSecys(), 2);
    EXPECT_EQ(pv.seriesCount(), 2);
    // Ids keep the order of the list passed in, so series 1 is product 17. An index outside the
    // list throws, whereas a value for a series outside it is dropped.
    EXPECT_EQ(pv.GetProductID(1), 17);
    EXPECT_THROW(pv.GetProductID(2), std::out_of_range);
    EXPECT_THROW(pv.GetProductID(-1), std::out_of_range);
    pv.vSetValue(perfMoney("1"), C::TotalContributions, 2);
    EXPECT_EQ(pv.dGetValue(C::TotalContributions, 2), Currency());
}

TEST(PerformanceCalculationTest, WorkedExampleOfTwoMonths)
{
    PerfValues pv = perfRun({
        {.market = "900", .cash = "100", .date = QDate(2024, 1, 31)},
        {.market = "1150", .contributions = "100", .correction = "50", .date = QDate(2024, 2, 29)},
        {.market = "1100", .withdrawals = "20", .correction = "-10", .date = QDate(2024, 3, 31)},
    });
    pv.CalculatePerformance(false, false);
    EXPECT_FALSE(pv.sGetFeesFlag());
    EXPECT_FALSE(pv.sGetAssetsFlag());
    pv.vSetMember(1);
    // The base is the opening value plus the weighted flows: 900 + 100 + 50 = 1050. The gain
    // leaves out the money paid in: 1150 - 1000 - 100 = 50, and 50 / 1050 is 0.047619.
    EXPECT_EQ(pv.capitalBase(0), perfMoney("1050"));
    EXPECT_EQ(pv.dGetValue(C::PeriodGain, 0), perfMoney("50"));
    EXPECT_NEAR(pv.dGetRatio(C::PeriodReturn, 0), 0.047619, 1e-6);
    // Period returns are fractions, but the cumulative return is in percent.
    EXPECT_NEAR(pv.dGetRatio(C::CumulativeReturn, 0), 4.7619, 1e-4);
    pv.vSetMember(2);
    // Here the base is 1150 - 10 = 1140 and the withdrawal is added back to the gain: 1100 - 1150
    // + 20 = -30. Linking the two periods gives 1.047619 x 0.973684 = 1.020050.
    EXPECT_EQ(pv.capitalBase(0), perfMoney("1140"));
    EXPECT_EQ(pv.dGetValue(C::PeriodGain, 0), perfMoney("-30"));
    EXPECT_NEAR(pv.dGetRatio(C::PeriodReturn, 0), -0.026316, 1e-6);
    EXPECT_NEAR(pv.dGetRatio(C::CumulativeReturn, 0), 2.0050, 1e-4);
    EXPECT_NEAR(pv.dGetRatio(C::GrowthFactor, 0), 1.020050, 1e-6);
    // The mean of the two bases, 1050 and 1140. Period 0 only supplies the opening value and does
    // not count.
    EXPECT_EQ(pv.dGetValue(C::AvgCapitalBase, 0), perfMoney("1095"));
    EXPECT_EQ(pv.dGetValue(C::TotalContributions, 0), perfMoney("100"));
    EXPECT_EQ(pv.dGetValue(C::TotalWithdrawals, 0), perfMoney("20"));
    // The weighted flows stay as saved: a second run reads the same ones.
    EXPECT_EQ(pv.ahv.dGetValue(V::CapBaseCorrection, 0), perfMoney("-10"));
}

struct CalculationCase {
    const char* name;
    std::vector<PerfPeriod> periods;
    // Passed on as the fee argument of CalculatePerformance: true leaves fees in as a loss, false
    // adds them back to the gain.
    bool net = false;
    double growth;           ///< expected growth factor of series 0
    double annualized;       ///< expected annualized return, percent
    const char* lastGain;    ///< expected gain of the last period
};

TEST(PerformanceCalculationTest, Cases)
{
    const QDate m0(2022, 12, 31), m1(2023, 1, 31), m12(2023, 12, 31);
    // The fee case falls from 1000 to 900: net, that is a loss of 100, and gross, no change. With
    // contributions, 1500 - 1000 - 500 leaves no gain. A fall from 1000 to -500 is a return of
    // -1.5 and a growth of -0.5, which has no annual root. A growth of 1e8 in a single day would
    // exceed a double when raised to a year. Both of these give an annualized return of 0.
    const std::vector<CalculationCase> cases{
        {"one period", {{.market = "1000", .date = m0}}, false, 1, 0, "0"},
        {"a calendar year annualizes to the linked return",
         {{.market = "1000", .date = m0}, {.market = "1100", .correction = "0", .date = m12}}, false, 1.1, 10, "100"},
        {"a fee of 100 net of fees",
         {{.cash = "1000", .date = m0}, {.cash = "900", .fees = "100", .date = m1}}, true, 0.9, -1, "-100"},
        {"a fee of 100 gross of fees",
         {{.cash = "1000", .date = m0}, {.cash = "900", .fees = "100", .date = m1}}, false, 1, 0, "0"},
        {"contributions only",
         {{.cash = "1000", .date = m0}, {.cash = "1500", .contributions = "500", .correction = "250", .date = m1}},
         false, 1, 0, "0"},
        {"below -100 %: no annualized return",
         {{.market = "1000", .date = m0}, {.market = "-500", .date = m1}}, false, -0.5, 0, "-1500"},
        {"a growth beyond the exponent limit: no annualized return",
         {{.market = "1", .date = QDate(2023, 1, 30)}, {.market = "100000000", .date = m1}}, false, 1e8, 0,
         "99999999"},
        {"a negative capital base divides by itself",
         {{.market = "-1000", .date = m0}, {.market = "-900", .date = m1}}, false, 0.9, -1, "100"},
    };
    for (const CalculationCase& c : cases) {
        PerfValues pv = perfRun(c.periods);
        pv.CalculatePerformance(false, c.net);
        EXPECT_EQ(pv.sGetFeesFlag(), c.net) << c.name;
        EXPECT_NEAR(pv.dGetRatio(C::GrowthFactor, 0), c.growth, 1e-9) << c.name;
        // A negative expected value is only a marker for a loss, not a figure to compare. A growth
        // of 0.9 in 31 days comes to roughly -71 percent a year, so a result below -50 is asked
        // for.
        if (c.annualized >= 0)
            EXPECT_NEAR(pv.dGetRatio(C::AnnualizedReturn, 0), c.annualized, 1e-9) << c.name;
        else
            EXPECT_LT(pv.dGetRatio(C::AnnualizedReturn, 0), -50) << c.name << ": a monthly loss annualized";
        // -1 selects the last period, whatever the length of the run.
        pv.vSetMember(-1);
        EXPECT_EQ(pv.dGetValue(C::PeriodGain, 0), perfMoney(c.lastGain)) << c.name;
    }
}

TEST(PerformanceCalculationTest, TwoRunsGiveTheSameFigures)
{
    PerfValues pv = perfRun({{.market = "900", .cash = "100", .date = QDate(2024, 1, 31)},
                             {.market = "1150", .contributions = "100", .correction = "50", .fees = "5",
                              .date = QDate(2024, 2, 29)},
                             {.market = "1100", .withdrawals = "20", .correction = "-10", .date = QDate(2024, 3, 31)}},
                            {}, 6);
    pv.CalculatePerformance(true, true);
    const double growth = pv.dGetRatio(C::GrowthFactor, 5);
    const double annual = pv.dGetRatio(C::AnnualizedReturn, 5);
    // The second run starts from totals already filled in. If they were not reset, contributions
    // would read 200 and fees 10.
    pv.CalculatePerformance(true, true);
    EXPECT_TRUE(pv.sGetAssetsFlag());
    for (qint32 s = 0; s < 6; ++s) {
        EXPECT_EQ(pv.dGetValue(C::TotalContributions, s), perfMoney("100")) << "series " << s;
        EXPECT_EQ(pv.dGetValue(C::TotalFees, s), perfMoney("5")) << "series " << s;
        EXPECT_EQ(pv.dGetValue(C::AvgCapitalBase, s), perfMoney("1095")) << "series " << s;
    }
    EXPECT_DOUBLE_EQ(pv.dGetRatio(C::GrowthFactor, 5), growth);
    EXPECT_DOUBLE_EQ(pv.dGetRatio(C::AnnualizedReturn, 5), annual);
}

// With the first argument false only series 0 is calculated, although all six series hold the same
// values here.
TEST(PerformanceCalculationTest, OnlyTheWholeAccountWithoutAssetClasses)
{
    PerfValues pv = perfRun({{.market = "100", .date = QDate(2024, 1, 31)},
                             {.market = "110", .date = QDate(2024, 2, 29)}}, {}, 6);
    pv.CalculatePerformance(false, true);
    EXPECT_NEAR(pv.dGetRatio(C::GrowthFactor, 0), 1.1, 1e-12);
    EXPECT_EQ(pv.dGetRatio(C::GrowthFactor, 1), 0) << "the classes are left alone";
}

TEST(PerformanceBySecurityTest, MarketValueOnlyOverTheAbsoluteBase)
{
    // Cash does not count in a security's value; a short position's capital base
    // is negative and its gain is measured against its size.
    PerfValues pv = perfRun({{.market = "-1000", .cash = "5000", .date = QDate(2023, 12, 31)},
                             {.market = "-900", .cash = "0", .correction = "-1000", .date = QDate(2024, 12, 31)}},
                            {7, 9}, 2);
    pv.vSetMember(0);
    pv.vSetValue(perfMoney("99"), C::TotalFees, 0);
    // An empty result means success; a failure comes back as a text.
    EXPECT_EQ(pv.CalculatePerformanceBySecurity(false, false), std::nullopt);
    EXPECT_EQ(pv.dGetValue(C::TotalFees, 0), perfMoney("99")) << "the selector's totals stay";
    pv.vSetMember(1);
    EXPECT_EQ(pv.dGetValue(C::PeriodGain, 0), perfMoney("100"));
    EXPECT_NEAR(pv.dGetRatio(C::PeriodReturn, 0), 0.1, 1e-12);
    // The base equals the saved correction alone; adding the opening value of -1000 would give
    // -2000. The gain of -900 + 1000 = 100 is divided by the size of the base, so the return is
    // +0.1 for a short position that shrank.
    EXPECT_EQ(pv.capitalBase(1), perfMoney("-1000"));
    EXPECT_EQ(pv.ahv.dGetValue(V::CapBaseCorrection, 0), perfMoney("-1000"));
    // From the date of period 0 itself: 367 days of a leap year.
    const double years = 367.0 / 366.0;
    // A growth of 1.1 over slightly more than a year annualizes to a little under 10 percent.
    EXPECT_NEAR(pv.dGetRatio(C::AnnualizedReturn, 1), (std::pow(1.1, 1 / years) - 1) * 100, 1e-9);
    EXPECT_EQ(pv.dGetRatio(C::CumulativeReturn, 0), 0) << "no linked return per period by security";

    // The same values in the account calculation divide by the negative base.
    PerfValues account = perfRun({{.market = "-1000", .date = QDate(2023, 12, 31)},
                                  {.market = "-900", .date = QDate(2024, 12, 31)}});
    // No correction is given, so the base is the opening -1000 with its sign, and the same gain of
    // 100 comes out as -0.1.
    account.CalculatePerformance(false, false);
    account.vSetMember(1);
    EXPECT_NEAR(account.dGetRatio(C::PeriodReturn, 0), -0.1, 1e-12);
}

// The value grows about 9e15 times within a day, and raising that to a year is beyond a double. By
// security this returns an error text and leaves the annualized return at 0, where the account
// calculation gives 0 without a message. The fee flag is set all the same.
TEST(PerformanceBySecurityTest, AnOverflowIsAnErrorNotAFigure)
{
    PerfValues pv = perfRun({{.market = "0.0001", .date = QDate(2024, 1, 30)},
                             {.market = "900000000000", .correction = "0.0001", .date = QDate(2024, 1, 31)}},
                            {7}, 1);
    EXPECT_EQ(pv.CalculatePerformanceBySecurity(false, true), std::optional<QString>(QStringLiteral("Overflow")));
    EXPECT_EQ(pv.dGetRatio(C::AnnualizedReturn, 0), 0);
    EXPECT_TRUE(pv.sGetFeesFlag());
}

} // namespace

/*
 * Runs the performance calculation for accounts that have trades and month-end prices but no saved
 * history, and checks the values it derives for each month end. A test first stores products,
 * trades and prices in the database, then quarter() sets up the engine and calls nFirstPerformance
 * with FillPerformanceFromTransactions, and perPeriod() reads the result back as text. Period 0 is
 * the opening month end, and each later period is one month. The calculation reprices the shared
 * engine while it works, so several tests also check that its lots, prices and end date are
 * afterwards what they were before.
 */
#include "performance/PerformanceFromTransactions.h"

#include "catalog/RptContainer.h"
#include "foundation/DateText.h"
#include "performance/PerformanceRows.h"
#include "performance/PerformanceSelector.h"
#include "PerformanceOffice.h"
#include "positions/GetPortData.h"

#include <QSqlQuery>
#include <functional>

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::test::FirstQuarterEnds;
using tavrell::test::perfMoney;
using tavrell::trading::TransType;

namespace {

using A = AccountHistoryValue;

/// One account without saved history, so the selector values it from its
/// transactions: an equity stock, a fixed-income product and the funds product.
class TransactionPathTest : public test::PerformanceEngineTest {
protected:
    // Keys of the rows that SetUp inserts. They differ between test databases, so tests pass these
    // on instead of fixed numbers.
    qint32 stock = 0;
    qint32 bond = 0;
    qint32 funds = 0;
    qint32 account = 0;

    void SetUp() override
    {
        PerformanceEngineTest::SetUp();
        // A skip or fatal assertion in the base SetUp only returns from that function, so without
        // this test the inserts below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        stock = addProduct("STOCK", 0);
        bond = addProduct("BOND", 1);
        funds = addProduct("***FUNDS***", 2);
        // Opened a year before the quarter that most tests measure, so trades of 2002 can precede
        // the opening month end. The inception test relies on this date for its opening on 31
        // December 2001.
        account = addAccount(QDate(2002, 1, 1));
    }

    // Gives the product the same price on the opening month end and on the three that follow, so a
    // change of market value between periods can only come from a trade.
    void priceEveryMonthEnd(qint32 product, const char* price)
    {
        for (const QDate& day : FirstQuarterEnds)
            addPrice(product, day, price);
    }

    // Trades and prices have to be stored before this is called. The default dates give four
    // periods, 31 December 2002 to 31 March 2003; a null start date asks for the time since
    // inception.
    PerformanceRun quarter(PerformanceRequest request = {}, const QDate& start = QDate(2003, 1, 1),
                           const QDate& end = QDate(2003, 3, 31))
    {
        setUpAccounts({account}, start, end);
        // A fatal assertion inside setUpAccounts ends only that helper, so the failure is checked
        // here before the engine is dereferenced.
        if (HasFatalFailure())
            return {};
        return nFirstPerformance(*engine, db(), request, FillPerformanceFromTransactions);
    }

    /// One value of every period of the run, as text.
    static QStringList perPeriod(PerformanceRun& run, PerfValueCode code, qint32 series = 0)
    {
        // Reading moves the run's current period, which is why the run is taken by non-const
        // reference. It stays on the last period afterwards, so a caller that wants another one
        // must call vSetMember itself.
        QStringList values;
        for (qint32 p = 0; p < run.values.periodCount(); ++p) {
            run.values.vSetMember(p);
            values << run.values.dGetValue(code, series).toString(2);
        }
        return values;
    }
};

// Each case is a small set of trades whose cash, market value and contributions can be worked out
// by hand for the four month ends. Cash and market value are balances at the month end, while
// contributions are the flows of that period alone.
TEST_P(TransactionPathTest, ValuesEachMonthEndFromTheTrades)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        std::function<void()> trades;
        QStringList cash;          ///< whole account, every period
        QStringList marketValue;   ///< whole account, every period
        QStringList contributions; ///< whole account, every period
        QString endPrice;          ///< the stock's price row of the end; empty for none
    };
    const Case cases[] = {
        {"the opening month end takes every earlier trade",
         [&] {
             // Cash is 1000 - 10 x 10 = 900 and the stock is worth 10 x 12 = 120 throughout. The
             // deposit of June 2002 appears as a contribution of period 0, because that period
             // gathers whatever came before it.
             addTrade(account, TransType::FundsIn, funds, QDate(2002, 6, 3), 1000, "1");
             addTrade(account, TransType::Purchase, stock, QDate(2002, 7, 1), 10, "10");
             priceEveryMonthEnd(stock, "12");
         },
         {"900.00", "900.00", "900.00", "900.00"}, {"120.00", "120.00", "120.00", "120.00"},
         {"1000.00", "0.00", "0.00", "0.00"}, "12"},
        {"a trade on the last day and one on the first day of a month",
         [&] {
             // The deposit of 31 January still belongs to January and that of 1 February to the
             // next period, so the contributions are 100 and then 50. An off-by-one in the date
             // comparison would move one of them. No stock is held, so the end price is left empty
             // and the price checks are skipped.
             addTrade(account, TransType::FundsIn, funds, QDate(2003, 1, 31), 100, "1");
             addTrade(account, TransType::FundsIn, funds, QDate(2003, 2, 1), 50, "1");
         },
         {"0.00", "100.00", "150.00", "150.00"}, {"0.00", "0.00", "0.00", "0.00"},
         {"0.00", "100.00", "50.00", "0.00"}, ""},
        {"an account starting with a purchase owes cash until funds come in",
         [&] {
             // The purchase takes cash to 0 - 10 x 10 = -100 without counting as a contribution.
             // The 200 of March brings it to 100 and is the only contribution.
             addTrade(account, TransType::Purchase, stock, QDate(2003, 1, 15), 10, "10");
             addTrade(account, TransType::FundsIn, funds, QDate(2003, 3, 10), 200, "1");
             priceEveryMonthEnd(stock, "11");
         },
         {"0.00", "-100.00", "-100.00", "100.00"}, {"0.00", "110.00", "110.00", "110.00"},
         {"0.00", "0.00", "0.00", "200.00"}, "11"},
        {"a lot closed during the run is worth 0 after its sale",
         [&] {
             // The sale names the lot it closes. Cash goes from -100 to -100 + 10 x 15 = 50 in
             // February. The lot is already closed at the report's end, yet it must still be worth
             // 120 in December and January, and 0 from February on although the price rows
             // continue.
             const qint32 lot = addTrade(account, TransType::Purchase, stock, QDate(2002, 6, 3), 10, "10");
             addTrade(account, TransType::Sale, stock, QDate(2003, 2, 10), 10, "15", lot);
             priceEveryMonthEnd(stock, "12");
         },
         {"-100.00", "-100.00", "50.00", "50.00"}, {"120.00", "120.00", "0.00", "0.00"},
         {"0.00", "0.00", "0.00", "0.00"}, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so trades and prices left from the previous case would add
        // to the balances of the next. The products and the account of SetUp stay.
        db().Execute("DELETE FROM trans");
        db().Execute("DELETE FROM price");
        c.trades();
        PerformanceRun run = quarter();
        ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
        // With no saved history to read, the run must report that it took its values from
        // elsewhere and that the history was incomplete.
        EXPECT_FALSE(run.fromHistory);
        EXPECT_TRUE(run.historyIncomplete);
        EXPECT_EQ(perPeriod(run, perfCode(A::CashBalance)), c.cash);
        // Series 0 is the whole account. The cases hold nothing but cash and an equity stock, so
        // the cash series must equal the total cash and the equity series the total market value.
        EXPECT_EQ(perPeriod(run, perfCode(A::CashBalance), qint32(BalType::Cash)), c.cash);
        EXPECT_EQ(perPeriod(run, perfCode(A::MarketValue)), c.marketValue);
        EXPECT_EQ(perPeriod(run, perfCode(A::MarketValue), qint32(BalType::Equity)), c.marketValue);
        EXPECT_EQ(perPeriod(run, perfCode(A::Contributions)), c.contributions);
        for (qint32 p = 0; p < 4; ++p) {
            run.values.vSetMember(p);
            EXPECT_EQ(run.values.sGetDate().date(), FirstQuarterEnds[p]);
        }
        // The accrued income at the ends of the run is not known from trades.
        EXPECT_EQ(run.values.dGetValue(PerfValueCode::StartAccruedIncome, 0), Currency());
        EXPECT_EQ(run.values.dGetValue(PerfValueCode::EndAccruedIncome, 0), Currency());
        // The products hold the end date's prices again, as set up.
        if (!c.endPrice.isEmpty()) {
            // Valuing earlier month ends puts their prices into the engine's products, so the
            // state, the price and the price date are each checked for having returned to the end
            // date.
            EXPECT_EQ(engine->priceState(), positions::PriceState::EndDate);
            ASSERT_NE(engine->product(stock), nullptr);
            EXPECT_EQ(engine->product(stock)->price, *Price::parse(c.endPrice));
            EXPECT_EQ(engine->product(stock)->price_date, QDate(2003, 3, 31));
        }
        // The lots are back as loaded, every transaction up to the end.
        qint32 trades = 0;
        // The answer is -1 if no row comes back, which no lot count can match. A closing sale
        // counts too: the last case has one purchase and one sale, hence 2.
        db().readRows("SELECT COUNT(*) FROM trans", {}, [&](QSqlQuery& q) { trades = q.next() ? q.value(0).toInt() : -1; });
        EXPECT_EQ(engine->lotCount(), trades);
    }
}

// The market values are 10 x 12 + 5 x 20 = 220 in December and February, 0 in January when neither
// product has a price, and 120 in March when only the stock has one. A missing price does not fail
// the run: the result is still 1, and the gaps are listed by month end.
TEST_P(TransactionPathTest, ListsEachMissingMonthEndPriceAndCountsItZero)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 other = addProduct("OTHER", 0);
    addTrade(account, TransType::Purchase, stock, QDate(2002, 6, 3), 10, "10");
    addTrade(account, TransType::Purchase, other, QDate(2002, 6, 3), 5, "10");
    for (const QDate& day : {QDate(2002, 12, 31), QDate(2003, 2, 28), QDate(2003, 3, 31)})
        addPrice(stock, day, "12");
    for (const QDate& day : {QDate(2002, 12, 31), QDate(2003, 2, 28)})
        addPrice(other, day, "20");
    PerformanceRun run = quarter();
    ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
    EXPECT_EQ(perPeriod(run, perfCode(A::MarketValue)), (QStringList{"220.00", "0.00", "220.00", "120.00"}));
    const QList<positions::MissingPrice> expected{{stock, "STOCK", QDate(2003, 1, 31)},
                                                  {other, "OTHER", QDate(2003, 1, 31)},
                                                  {other, "OTHER", QDate(2003, 3, 31)}};
    EXPECT_EQ(engine->missingPrices().lines(), expected);
}

TEST_P(TransactionPathTest, AReportEndingTodayValuesEarlierMonthEndsWithTheirOwnPrices)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QDate today = QDate::currentDate();
    // The first day of the month two months back. For a today of 15 May this is 1 March, so the
    // run opens at the end of February and closes on 30 April: three periods. On 31 May it would
    // close that same day and have four.
    const QDate start = QDate(today.year(), today.month(), 1).addMonths(-2);
    addTrade(account, TransType::Purchase, stock, start.addMonths(-3), 10, "10");
    // Covers the opening month end through the end of the current month. When today is a month end
    // it therefore has a row of 20 as well, and a last value of 100 instead of 200 shows that the
    // current price was used.
    for (qint32 m = -1; m <= 2; ++m) {
        const QDate day = start.addMonths(m);
        addPrice(stock, QDate(day.year(), day.month(), day.daysInMonth()), "20");
    }
    PerformanceRun run = quarter({}, start, today);
    ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
    const bool closesToday = today.day() == today.daysInMonth();
    // Every month end before today has its own price row (20); a closing
    // month end that is today takes the product's current price (10).
    QStringList expected(closesToday ? 4 : 3, QStringLiteral("200.00"));
    if (closesToday)
        expected.last() = QStringLiteral("100.00");
    EXPECT_EQ(perPeriod(run, perfCode(A::MarketValue)), expected);
    EXPECT_EQ(engine->missingPrices().GetCount(), 0);
    // The engine ends today again, its products at their current prices.
    EXPECT_TRUE(engine->endIsToday());
    EXPECT_EQ(engine->product(stock)->price, *Price::parse(QStringLiteral("10")));
}

TEST_P(TransactionPathTest, APeriodEndingAfterTodayIsMeasuredUpToTodayAndSaysSo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QDate today = QDate::currentDate();
    // The latest month end that is not after today: today itself on the last day of a month,
    // otherwise the last day of the previous month. For 15 May it is 30 April, which makes the
    // start 1 March and the period ends those of February, March and April.
    const QDate lastEnd =
        today.day() == today.daysInMonth() ? today : QDate(today.year(), today.month(), 1).addDays(-1);
    const QDate start = QDate(lastEnd.year(), lastEnd.month(), 1).addMonths(-1);
    const QDate after = today.addMonths(3);
    addTrade(account, TransType::Purchase, stock, start.addMonths(-3), 10, "10");
    // The product's own price is 10 as well, for a last month end that is today.
    for (const QDate& day : {start.addDays(-1), QDate(start.year(), start.month(), start.daysInMonth()), lastEnd})
        addPrice(stock, day, "10");
    PerformanceRun run = quarter({}, start, after);
    ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
    EXPECT_EQ(run.closingMonthEnd, lastEnd);
    EXPECT_EQ(run.reportEnd, today);
    // The month ends still to come are not valued at no price: the holding
    // keeps its worth, and nothing is listed as missing.
    EXPECT_EQ(perPeriod(run, perfCode(A::MarketValue)), (QStringList{"100.00", "100.00", "100.00"}));
    EXPECT_EQ(engine->missingPrices().GetCount(), 0);
    EXPECT_TRUE(run.messages.contains(QStringLiteral("The report period ends on %1, after today. The performance "
                                                     "is measured up to today, through the month end of %2.")
                                          .arg(FormatShortDate(after), FormatShortDate(lastEnd))))
        << run.messages.join(u'|').toStdString();
    // The price stays at 10 and nothing is traded within the run, so the growth over all periods
    // must be exactly none.
    run.values.vSetMember(run.values.periodCount() - 1);
    EXPECT_NEAR(run.values.dGetRatio(PerfValueCode::GrowthFactor, 0), 1.0, 1e-12);
    // The report shows the period measured, and the engine keeps its own.
    catalog::RptContainer rc;
    rc.AddField(QStringLiteral("perfmonthlyirr.period_value"));
    const PerformancePeriod period = AssignPerformanceData(rc, run, *engine, db(), false, nullptr);
    EXPECT_EQ(period.end, today);
    // Three period ends enclose two months, and the report gets one record for each month.
    EXPECT_EQ(rc.RecordCount(), 2);
    EXPECT_EQ(engine->end(), after);
}

// A null start makes the run begin at the account's opening. The lot is both bought and sold after
// that, so its whole gain of 10 x (15 - 10) = 50 belongs to the run.
TEST_P(TransactionPathTest, InceptionToDateCountsTheGainsOfLotsBoughtSinceTheAccountOpened)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The run opens on 31 December 2001, the month end before the account
    // opened: nothing was held, and no price of that day is needed.
    const qint32 lot = addTrade(account, TransType::Purchase, stock, QDate(2002, 2, 11), 10, "10");
    addTrade(account, TransType::Sale, stock, QDate(2002, 3, 11), 10, "15", lot);
    // Bought after the February month end, so the bond needs a price for 31 March only. Nothing is
    // held on 31 January either, and the missing rows of both days must not be listed.
    addTrade(account, TransType::Purchase, bond, QDate(2002, 3, 12), 5, "10");
    for (const QDate& day : {QDate(2002, 2, 28), QDate(2002, 3, 31)})
        addPrice(stock, day, "12");
    addPrice(bond, QDate(2002, 3, 31), "11");
    PerformanceRun run = quarter({}, QDate(), QDate(2002, 3, 31));
    ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
    EXPECT_EQ(run.openingMonthEnd, QDate(2001, 12, 31));
    EXPECT_EQ(run.values.dGetValue(PerfValueCode::RealizedGainLoss, 0), perfMoney("50"));
    EXPECT_EQ(run.values.dGetValue(PerfValueCode::RealizedGainLoss, qint32(BalType::Equity)), perfMoney("50"));
    EXPECT_EQ(engine->missingPrices().GetCount(), 0);
}

TEST_P(TransactionPathTest, TheFlagsOfTheReportAndAReloadChangeNothingHere)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A deposit, a stock, a bond and a fee give cash, contributions, fees and two asset classes
    // something other than zeros to compare.
    addTrade(account, TransType::FundsIn, funds, QDate(2002, 6, 3), 1000, "1");
    addTrade(account, TransType::Purchase, stock, QDate(2002, 7, 1), 10, "10");
    addTrade(account, TransType::Purchase, bond, QDate(2003, 2, 3), 20, "10");
    addTrade(account, TransType::FeeManagerial, funds, QDate(2003, 3, 3), 25, "1");
    priceEveryMonthEnd(stock, "12");
    priceEveryMonthEnd(bond, "11");
    QList<QStringList> seen;
    // One engine, as a report window reloading its report keeps it.
    setUpAccounts({account}, QDate(2003, 1, 1), QDate(2003, 3, 31));
    ASSERT_FALSE(HasFatalFailure());
    // All four combinations of the two flags run on the same engine. A run that left changed lots
    // or prices behind would make a later one differ from the first.
    for (const PerformanceRequest request : {PerformanceRequest{false, false}, PerformanceRequest{true, false},
                                             PerformanceRequest{false, true}, PerformanceRequest{true, true}}) {
        PerformanceRun run = nFirstPerformance(*engine, db(), request, FillPerformanceFromTransactions);
        ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
        QStringList values;
        // Flattens every series, code and period into one list, so a single comparison covers the
        // complete result of a run.
        for (qint32 series = 0; series < BalTypeCount; ++series)
            for (A code : {A::CashBalance, A::MarketValue, A::Contributions, A::Fees, A::CapBaseCorrection})
                values << perPeriod(run, perfCode(code), series);
        seen << values;
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(seen[3], seen[0]);
    // The asset-class series are filled whatever was asked.
    PerformanceRun run = quarter({false, false});
    EXPECT_EQ(perPeriod(run, perfCode(A::MarketValue), qint32(BalType::Fixed)),
              (QStringList{"0.00", "0.00", "220.00", "220.00"}));
}

// The fourth index is a blend without prices of its own, worked out from the first three. Two
// accounts with equal targets make the summed weights 1.0, 0.6 and 0.4, a total of 2, so they must
// be divided by that total. Used as they are, they would give January 1.0 x 10 % - 0.6 x 5 % = 7 %
// instead of 3.5 %.
TEST_P(TransactionPathTest, ABlendIndexHasTheAccountsTargetsAsWeights)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = addProduct("IDXA", 0);
    const qint32 b = addProduct("IDXB", 0);
    const qint32 c = addProduct("IDXC", 0);
    const qint32 blend = addProduct("BLEND1", 0);
    const qint32 second = addAccount(QDate(2002, 1, 1));
    db().Execute("UPDATE files SET index1 = ?, index2 = ?, index3 = ?, index4 = ?, asset_class_target1 = 50, "
                 "asset_class_target2 = 30, asset_class_target3 = 20 WHERE id = ?",
                 {a, b, c, blend, account});
    // The second account has the same targets but no indexes of its own, so it changes the sums
    // and not the choice of indexes.
    db().Execute("UPDATE files SET asset_class_target1 = 50, asset_class_target2 = 30, asset_class_target3 = 20 "
                 "WHERE id = ?", {second});
    addTrade(account, TransType::Purchase, stock, QDate(2002, 6, 3), 10, "10");
    priceEveryMonthEnd(stock, "12");
    const char* prices[3][4] = {{"100", "110", "110", "110"}, {"200", "190", "190", "190"}, {"50", "50", "50", "50"}};
    // Row k holds the four month-end prices of the k-th index: up 10 %, down 5 % and unchanged in
    // January, then flat.
    for (qint32 k = 0; k < 3; ++k)
        for (qint32 p = 0; p < 4; ++p)
            addPrice(QList<qint32>{a, b, c}[k], FirstQuarterEnds[p], prices[k][p]);
    setUpAccounts({account, second}, QDate(2003, 1, 1), QDate(2003, 3, 31));
    PerformanceRun run = nFirstPerformance(*engine, db(), {}, FillPerformanceFromTransactions);
    ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
    // Both accounts' targets, as fractions, summed.
    EXPECT_DOUBLE_EQ(run.values.dGetRatio(perfCode(A::AssetClassTarget1), 0), 1.0);
    EXPECT_DOUBLE_EQ(run.values.dGetRatio(perfCode(A::AssetClassTarget2), 0), 0.6);
    ASSERT_TRUE(run.values.indexComputed(3));
    // 0.5 x 10 % + 0.3 x -5 % + 0.2 x 0 % in January, nothing after.
    EXPECT_NEAR(run.values.dGetRatio(PerfValueCode::IndexGrowthFactor, 3), 1.035, 1e-12);
}

TEST_P(TransactionPathTest, AFailedLoadAnswersItsReason)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // No accounts are set up or loaded on this object. The fill is called directly, without
    // nFirstPerformance, and reports failure by returning a non-empty text.
    positions::GetPortData empty(db(), *choices);
    PerfValues values;
    values.vInitializePerformance(2, {});
    EXPECT_FALSE(FillPerformanceFromTransactions(empty, values, QDate(2002, 12, 31), QDate(2003, 1, 31)).isEmpty());
}

} // namespace

TAVRELL_BOTH_ENGINES(TransactionPathTest);

/*
 * Tests nFirstPerformance, which works out the month ends of a report period, reads the saved
 * balance rows when they are complete and otherwise hands over to a transaction path given by the
 * caller. The fixture stores two accounts and helpers for balance rows; a test saves rows, sets up
 * the engine and then checks the returned run. Amounts are read by period and series, with series
 * 0 for the whole account and the higher ones for asset classes. A second fixture builds on the
 * first and checks the realized gains, both directly through CalcRealizedGainLoss and as part of a
 * full run.
 */
#include "performance/PerformanceSelector.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "positions/GetPortData.h"
#include "PerformanceOffice.h"
#include "trading/Transaction.h"

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::trading::TransType;
using tavrell::test::FirstQuarterEnds;
using tavrell::test::perfMoney;

namespace {

// Month ends are stored at midnight, and one test deletes rows by an exact end_date, so writing
// and deleting share this conversion.
QDateTime perfDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

/// An office with two investment accounts holding a stock, and the engine
/// set up over a report period.
class PerformanceSelectorTest : public test::PerformanceEngineTest {
protected:
    qint32 stock = 0;
    qint32 bond = 0;
    // Each account gets its own comparative index, so a test can tell whose index the run took.
    qint32 indexA = 0;
    qint32 indexB = 0;
    qint32 first = 0;
    qint32 second = 0;

    void SetUp() override
    {
        PerformanceEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        stock = addProduct("STOCK", 0);
        bond = addProduct("BOND", 1);
        indexA = addProduct("SPX", 0);
        indexB = addProduct("DJI", 0);
        // The earliest opening of the two. A period with a blank start relies on it: the run then
        // opens on 30 April 2000, the month end before.
        first = addAccount(QDate(2000, 5, 10), indexA);
        second = addAccount(QDate(2001, 2, 3), indexB);
        addTrade(first, TransType::Purchase, stock, QDate(2002, 6, 3), 10, "10");
        addTrade(second, TransType::Purchase, stock, QDate(2002, 6, 3), 10, "10");
    }

    /// A saved history row: `value` as the market value, cash 1, fees 2,
    /// contributions -3, interest 4, accrued interest 5 and a target of 60.
    void addRow(qint32 account, const QDate& end, int type, const char* value = "100")
    {
        // Different amounts in each column reveal a mix-up. The stored contributions of -3 come
        // back with the sign turned, as 6 for two accounts, and the target of 60 comes back as 0.6
        // for each account.
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance, fees, contributions, "
                     "interest_paid, accrued_int, asset_class_target1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 60)",
                     {account, perfDay(end), type, QVariant::fromValue(perfMoney(value)),
                      QVariant::fromValue(perfMoney("1")), QVariant::fromValue(perfMoney("2")),
                      QVariant::fromValue(perfMoney("-3")), QVariant::fromValue(perfMoney("4")),
                      QVariant::fromValue(perfMoney("5"))});
    }
    // Saves the series 0 up to types - 1 for each account and month end. One type is the whole
    // account alone and six add the asset classes: 2 accounts x 4 month ends x 6 = 48 rows.
    void addHistory(const QList<qint32>& accounts, const QList<QDate>& ends, int types)
    {
        for (qint32 a : accounts)
            for (const QDate& end : ends)
                for (int t = 0; t < types; ++t)
                    addRow(a, end, t);
    }
    // An empty list stands for both accounts, the first one leading. That order matters, since the
    // comparative indexes are taken from the first account.
    void setUpEngine(const QDate& start, const QDate& end, const QList<qint32>& accounts = {})
    {
        setUpAccounts(accounts.isEmpty() ? QList<qint32>{first, second} : accounts, start, end);
    }
};

TEST_P(PerformanceSelectorTest, ChoosesTheHistoryOnlyWhenEveryRowIsThereOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        bool withAssets;
        int types;           ///< series saved per account and month end
        int drop;            ///< rows of the first account's last month end removed
        bool duplicate;      ///< a second whole-account row at the second account's first month end
        bool fromHistory;
    };
    // The fourth case is why counting is not enough: one row missing and one doubled again make 8,
    // the right number, yet the history must be refused. The last case shows that class rows
    // nobody asked for do no harm.
    const Case cases[] = {
        {"all 8 whole-account rows", false, 1, 0, false, true},
        {"7 rows", false, 1, 1, false, false},
        {"a duplicate (9 rows)", false, 1, 0, true, false},
        {"a duplicate with a missing month", false, 1, 1, true, false},
        {"all 48 rows with asset classes", true, 6, 0, false, true},
        {"whole-account rows only, asset classes asked", true, 1, 0, false, false},
        {"asset classes not asked, 48 rows there", false, 6, 0, false, true},
    };
    // A duplicate only an older office can hold.
    db().Execute("DROP INDEX ix_balance_accid_end_date_bal_type");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, as rows left by the one before would change the
        // count.
        db().Execute("DELETE FROM balance");
        addHistory({first, second}, FirstQuarterEnds, c.types);
        if (c.drop)
            db().Execute("DELETE FROM balance WHERE accid = ? AND end_date = ?", {first, perfDay(FirstQuarterEnds.last())});
        if (c.duplicate)
            addRow(second, FirstQuarterEnds.first(), 0);
        setUpEngine(QDate(2003, 1, 1), QDate(2003, 3, 31));
        const PerformanceRun run = nFirstPerformance(*engine, db(), {.netOfFees = false, .withAssets = c.withAssets});
        EXPECT_EQ(run.fromHistory, c.fromHistory);
        EXPECT_EQ(run.historyIncomplete, !c.fromHistory);
        // Without a transaction path nothing pretends to be computed.
        EXPECT_EQ(run.result, c.fromHistory ? 1 : 0) << run.messages.join(u'|').toStdString();
        // The month ends are worked out before the source is chosen, so they are there even when
        // nothing was computed.
        EXPECT_EQ(run.monthEnds, 4);
        EXPECT_EQ(run.openingMonthEnd, QDate(2002, 12, 31));
        EXPECT_EQ(run.closingMonthEnd, QDate(2003, 3, 31));
        if (c.fromHistory) {
            // Reading a period means selecting it first, which changes the values, so the const
            // run is copied.
            PerformanceRun again = run;
            again.values.vSetMember(3);
            // Two accounts' rows summed into each series.
            EXPECT_EQ(again.values.dGetValue(perfCode(AccountHistoryValue::MarketValue), 0), perfMoney("200"));
            // Series 1 stays zero when the classes were not asked for, even in the case where
            // their rows are stored.
            EXPECT_EQ(again.values.dGetValue(perfCode(AccountHistoryValue::MarketValue), 1),
                      c.withAssets ? perfMoney("200") : Currency());
        }
    }
}

TEST_P(PerformanceSelectorTest, InceptionToDateNeedsNoRowsBeforeTheAccountHeldAnything)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QDate firstTrade;
        bool fromHistory;
    };
    // Opened on 15 January 2003 and saved from its opening month on, as the
    // life-mode save does: the run opens on 31 December 2002, which has no row.
    const Case cases[] = {
        {"nothing held before the opening month", QDate(2003, 1, 20), true},
        {"a trade before the account opened needs its month end", QDate(2002, 12, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 opened = addAccount(QDate(2003, 1, 15));
        addTrade(opened, TransType::Purchase, stock, c.firstTrade, 10, "10");
        // Three rows for a run of four month ends; the opening one is left out on purpose.
        addHistory({opened}, {QDate(2003, 1, 31), QDate(2003, 2, 28), QDate(2003, 3, 31)}, 1);
        // The blank start asks for the time since the account opened. This account is loaded
        // alone, as the two older ones would move the opening back.
        setUpEngine(QDate(), QDate(2003, 3, 31), {opened});
        if (HasFatalFailure())
            return;
        PerformanceRun run = nFirstPerformance(*engine, db(), {});
        EXPECT_EQ(run.openingMonthEnd, QDate(2002, 12, 31));
        EXPECT_EQ(run.fromHistory, c.fromHistory);
        EXPECT_EQ(run.historyIncomplete, !c.fromHistory);
        if (c.fromHistory) {
            EXPECT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
            EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(u'|').toStdString();
            // Worth nothing at the opening month end; the saved months as stored.
            run.values.vSetMember(0);
            EXPECT_EQ(run.values.dGetValue(perfCode(AccountHistoryValue::MarketValue), 0), Currency());
            run.values.vSetMember(3);
            EXPECT_EQ(run.values.dGetValue(perfCode(AccountHistoryValue::MarketValue), 0), perfMoney("100"));
        }
        // Removes this case's rows and trades; the next one opens an account of its own.
        db().Execute("DELETE FROM balance");
        db().Execute("DELETE FROM trans WHERE acc_id = ?", {opened});
    }
}

// Checks the figures of each period against the two accounts' rows added up: market value 2 x 100,
// cash 2 x 1, fees 2 x 2.
TEST_P(PerformanceSelectorTest, ReadsEachRowIntoThePeriodOfItsMonthEnd)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addHistory({first, second}, FirstQuarterEnds, 1);
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 3, 31));
    PerformanceRun run = nFirstPerformance(*engine, db(), {.netOfFees = true, .withAssets = false});
    ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
    PerfValues& v = run.values;
    using A = AccountHistoryValue;
    struct Expect {
        qint32 period;
        const char* interest;
        const char* contributions;
    };
    // The opening month end's income belongs to the month before the run.
    const Expect expected[] = {{0, "0", "6"}, {1, "8", "6"}, {2, "8", "6"}, {3, "8", "6"}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.period);
        v.vSetMember(e.period);
        EXPECT_EQ(v.sGetDate().date(), FirstQuarterEnds[e.period]);
        EXPECT_EQ(v.dGetValue(perfCode(A::MarketValue), 0), perfMoney("200"));
        EXPECT_EQ(v.dGetValue(perfCode(A::CashBalance), 0), perfMoney("2"));
        EXPECT_EQ(v.dGetValue(perfCode(A::Fees), 0), perfMoney("4"));
        EXPECT_EQ(v.dGetValue(perfCode(A::Interest), 0), perfMoney(e.interest));
        EXPECT_EQ(v.dGetValue(perfCode(A::Contributions), 0), perfMoney(e.contributions));
    }
    // Accrued income at both ends of the run only, not of the months between.
    EXPECT_EQ(v.dGetValue(PerfValueCode::StartAccruedIncome, 0), perfMoney("10"));
    // 2 x 5 = 10 from the rows of the closing month end, just as the start figure comes from the
    // opening ones.
    EXPECT_EQ(v.dGetValue(PerfValueCode::EndAccruedIncome, 0), perfMoney("10"));
    // Each account's target as a fraction, summed.
    EXPECT_DOUBLE_EQ(v.dGetRatio(perfCode(A::AssetClassTarget1), 0), 1.2);
    // The comparative indexes are the first account's.
    EXPECT_EQ(v.indexProductId(0), indexA);
    EXPECT_TRUE(v.sGetFeesFlag());
    EXPECT_FALSE(v.sGetAssetsFlag());
}

// The run opens on the last month end before the start and closes on the last one not after the
// end; both count. No rows are saved and no transaction path is given, so the dates are checked
// without any figures.
TEST_P(PerformanceSelectorTest, WorksOutTheMonthEndsOfThePeriod)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QDate start;
        QDate end;
        QDate opening;
        QDate closing;
        qint32 monthEnds;
    };
    // From 31 December to 31 May makes 6 month ends, since 15 June does not complete the month.
    // From 30 April 2000 to 31 March 2003 makes 36. For 1 to 15 March the opening and the closing
    // are both 28 February, which leaves one.
    const Case cases[] = {
        {"an end that is not a month end", QDate(2003, 1, 1), QDate(2003, 6, 15), QDate(2002, 12, 31),
         QDate(2003, 5, 31), 6},
        {"a blank start takes the earliest opening", QDate(), QDate(2003, 3, 31), QDate(2000, 4, 30),
         QDate(2003, 3, 31), 36},
        {"1 to 15 March", QDate(2003, 3, 1), QDate(2003, 3, 15), QDate(2003, 2, 28), QDate(2003, 2, 28), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpEngine(c.start, c.end);
        const PerformanceRun run = nFirstPerformance(*engine, db(), {});
        EXPECT_EQ(run.openingMonthEnd, c.opening);
        EXPECT_EQ(run.closingMonthEnd, c.closing);
        EXPECT_EQ(run.monthEnds, c.monthEnds);
        // The report starts the day after the opening month end, which for the blank start is 1
        // May 2000.
        EXPECT_EQ(run.reportStart, c.opening.addDays(1));
        // The engine's period is the set-up's, whatever the run did.
        EXPECT_EQ(engine->end(), c.end);
    }
}

// When opening and closing fall on the same day, its rows count as the start of the run. The
// accrued income of 2 x 5 = 10 is then the start figure, the end figure stays zero, and the
// interest belongs to the month before.
TEST_P(PerformanceSelectorTest, OneMonthEndTakesEveryRowAsTheStart)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addHistory({first, second}, {QDate(2003, 2, 28)}, 1);
    setUpEngine(QDate(2003, 3, 1), QDate(2003, 3, 15));
    PerformanceRun run = nFirstPerformance(*engine, db(), {});
    ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
    EXPECT_EQ(run.values.dGetValue(PerfValueCode::StartAccruedIncome, 0), perfMoney("10"));
    EXPECT_EQ(run.values.dGetValue(PerfValueCode::EndAccruedIncome, 0), Currency());
    EXPECT_EQ(run.values.dGetValue(perfCode(AccountHistoryValue::Interest), 0), Currency());
}

TEST_P(PerformanceSelectorTest, RefusesAPeriodEndingBeforeItsFirstMonthEnd)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The engine accepts these dates, and the refusal comes from nFirstPerformance: the run would
    // open on 28 February and close on 31 December, before it began.
    setUpEngine(QDate(2003, 3, 1), QDate(2003, 1, 20));
    const PerformanceRun run = nFirstPerformance(*engine, db(), {});
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_TRUE(run.messages[0].startsWith("An error has occurred in nFirstPerformance.\n(")) << run.messages[0].toStdString();
    // The engine's own end date has to survive the failed run too.
    EXPECT_EQ(engine->end(), QDate(2003, 1, 20));
}

// With no balance row saved, the function passed in has to supply the figures. It receives values
// already divided into periods, together with the opening and closing month ends, and its empty
// string reports success.
TEST_P(PerformanceSelectorTest, IncompleteHistoryGoesToTheTransactionPath)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 3, 31));
    QList<QDate> asked;
    const PerformanceRun run = nFirstPerformance(
        *engine, db(), {}, [&](positions::GetPortData&, PerfValues& values, const QDate& opening, const QDate& closing) {
            asked << opening << closing;
            values.vSetMember(0);
            // Only market values are filled in: 100 at the opening and 110 afterwards. The returns
            // are left to nFirstPerformance, which works them out once the function is done.
            values.vSetValue(perfMoney("100"), perfCode(AccountHistoryValue::MarketValue), 0);
            for (qint32 p = 1; p < values.periodCount(); ++p) {
                values.vSetMember(p);
                values.vSetValue(perfMoney("110"), perfCode(AccountHistoryValue::MarketValue), 0);
            }
            return QString();
        });
    EXPECT_EQ(run.result, 1);
    EXPECT_FALSE(run.fromHistory);
    EXPECT_EQ(asked, (QList<QDate>{QDate(2002, 12, 31), QDate(2003, 3, 31)}));
    // The message is a notice and not a failure, since the result is 1 all the same.
    EXPECT_EQ(run.messages, QStringList{"Missing some or all of the necessary Account History files to compute "
                                        "Performance.  Transaction records will be used."});
    PerfValues values = run.values;
    values.vSetMember(1);
    // (110 - 100) / 100 = 0.10 for January. Ratios are fractions here, while the report rows show
    // percentages.
    EXPECT_NEAR(values.dGetRatio(PerfValueCode::PeriodReturn, 0), 0.10, 1e-9);
}

TEST_P(PerformanceSelectorTest, NoLoadedAccountAnswersNothingQuietly)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // This engine has had no SetUp, so it holds no accounts. Unlike a reversed period, that gives
    // a zero result without a message.
    positions::GetPortData empty(db(), *choices);
    const PerformanceRun run = nFirstPerformance(empty, db(), {});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.messages.isEmpty());
}

TEST_P(PerformanceSelectorTest, NetAndGrossOfFeesWithAssetClasses)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addHistory({first, second}, FirstQuarterEnds, 6);
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 3, 31));
    PerformanceRun net = nFirstPerformance(*engine, db(), {.netOfFees = true, .withAssets = true});
    PerformanceRun gross = nFirstPerformance(*engine, db(), {.netOfFees = false, .withAssets = true});
    ASSERT_EQ(net.result, 1);
    ASSERT_EQ(gross.result, 1);
    EXPECT_TRUE(net.values.sGetAssetsFlag());
    EXPECT_TRUE(net.values.sGetFeesFlag());
    EXPECT_FALSE(gross.values.sGetFeesFlag());
    // Checks the whole account and the first asset class. Each has fees of 2 x 2 = 4 a month on a
    // value of 200, so net and gross have to differ in both.
    for (qint32 s : {0, 1}) {
        SCOPED_TRACE(s);
        net.values.vSetMember(2);
        gross.values.vSetMember(2);
        // Fees are added back gross of fees: the gross return is the higher.
        EXPECT_LT(net.values.dGetRatio(PerfValueCode::PeriodReturn, s),
                  gross.values.dGetRatio(PerfValueCode::PeriodReturn, s));
    }
}

TEST_P(PerformanceSelectorTest, AnIndexWithoutAMonthEndPriceIsListedAsMissing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // One account is enough here, and leaving out the second keeps its index out of the list of
    // missing prices.
    addHistory({first}, FirstQuarterEnds, 1);
    // The index priced on the last trading day of February, not its month end.
    addPrice(indexA, QDate(2002, 12, 31), "900");
    addPrice(indexA, QDate(2003, 1, 31), "910");
    addPrice(indexA, QDate(2003, 2, 27), "920");
    addPrice(indexA, QDate(2003, 3, 31), "930");
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 3, 31), {first});
    PerformanceRun run = nFirstPerformance(*engine, db(), {});
    // A missing index price leaves out that index but does not stop the run.
    ASSERT_EQ(run.result, 1);
    EXPECT_FALSE(run.values.indexComputed(0));
    // The price of 27 February is not used in place of the one for the 28th; the missing day
    // itself is listed.
    const QList<positions::MissingPrice> listed{{indexA, QStringLiteral("SPX"), QDate(2003, 2, 28)}};
    EXPECT_EQ(engine->missingPrices().lines(), listed);

    // With the month end's price the index is computed and nothing is listed.
    addPrice(indexA, QDate(2003, 2, 28), "920");
    // Uses the same engine again without a new set-up. The list of missing prices therefore has to
    // be emptied by the run, or the line from the first one would still be there.
    run = nFirstPerformance(*engine, db(), {});
    EXPECT_TRUE(run.values.indexComputed(0));
    EXPECT_EQ(engine->missingPrices().GetCount(), 0);
}

/// Realized gains of one account over January to March 2003.
class RealizedGainTest : public PerformanceSelectorTest {
protected:
    qint32 other = 0;
    // Of asset class 1, so its gains go to series 2, while those of OTHER go to series 1. The
    // product is marked as split, but the split rows themselves are added by the tests.
    qint32 splitStock = 0;

    void SetUp() override
    {
        PerformanceSelectorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        other = addProduct("OTHER", 0);
        splitStock = addProduct("SPLIT", 1, true);
    }
    /// The gains of the first account's closed lots of the quarter into a fresh run.
    std::pair<bool, PerfValues> gains()
    {
        setUpEngine(QDate(2003, 1, 1), QDate(2003, 3, 31), {first});
        if (HasFatalFailure())
            return {};
        // CalcRealizedGainLoss is called directly below, so the closed lots have to be loaded here
        // first; nFirstPerformance does not need this from its callers.
        EXPECT_TRUE(engine->LoadTransactions(positions::LotRequest::ClosedLots, QDate(2003, 1, 1), true));
        PerfValues values;
        // Four periods, from 31 December 2002 to 31 March 2003, to match the dates passed on the
        // next line.
        values.vInitializePerformance(4, {});
        // The answer concerns the prices at the start of the run: these tests expect false just
        // where no such price is stored at all. A gain can be there in spite of it.
        const bool found = CalcRealizedGainLoss(*engine, db(), values, QDate(2002, 12, 31), QDate(2003, 3, 31));
        return {found, values};
    }
};

// A closed lot gains its proceeds less its cost. The cost is the purchase price when bought within
// the run, and the value at the opening month end when held before. Each case stores its trades
// and compares the whole account and the one class the product belongs to.
TEST_P(RealizedGainTest, GainsOfTheRun)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        std::function<void()> trades;
        const char* wholeAccount;
        qint32 series;
        const char* seriesGain;
        qint32 missing;
    };
    const QDate before(2002, 6, 3);
    const Case cases[] = {
        {"bought in the run, sold 40 at a time",
         [&] {
             // 40 x (65 - 50) = 600 and 40 x (60 - 50) = 400 make 1,000. The 20 left over are not
             // sold and gain nothing here.
             const qint32 lot = addTrade(first, TransType::Purchase, other, QDate(2003, 1, 10), 100, "50");
             addTrade(first, TransType::Sale, other, QDate(2003, 2, 10), 40, "65", lot);
             addTrade(first, TransType::Sale, other, QDate(2003, 3, 10), 40, "60", lot);
         },
         "1000", 1, "1000", 0},
        {"held before the run, valued at the start price",
         [&] {
             // 50 x (22 - 20) = 100, measured from the price of 20 at the opening month end. The 5
             // once paid plays no part.
             const qint32 lot = addTrade(first, TransType::Purchase, other, before, 50, "5");
             addTrade(first, TransType::Sale, other, QDate(2003, 2, 10), 50, "22", lot);
         },
         "100", 1, "100", 0},
        {"a split after the purchase costs the lot once",
         [&] {
             // The 100 bought for 5,000 become 200, which sell for 200 x 30 = 6,000: a gain of
             // 1,000. Multiplying the cost by the new quantity would charge the lot twice.
             const qint32 lot = addTrade(first, TransType::Purchase, splitStock, QDate(2003, 1, 10), 100, "50");
             db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, 2, 0.5)",
                          {splitStock, perfDay(QDate(2003, 2, 1))});
             addTrade(first, TransType::Sale, splitStock, QDate(2003, 3, 10), 200, "30", lot);
         },
         "1000", 2, "1000", 0},
        {"a split after the start values the 50 held then, not the 100 sold",
         [&] {
             // At the start 50 were held at 10, worth 500. After the split 100 sell at 12 for
             // 1,200, a gain of 700; valuing 100 at the start price would give 200.
             const qint32 lot = addTrade(first, TransType::Purchase, splitStock, before, 50, "10");
             db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, 2, 0.5)",
                          {splitStock, perfDay(QDate(2003, 2, 1))});
             addTrade(first, TransType::Sale, splitStock, QDate(2003, 3, 10), 100, "12", lot);
         },
         "700", 2, "700", 0},
        {"no start price of a product held before: listed, no gain; its purchase in the run still gains",
         [&] {
             // BOND has no price row, so the lot held before is listed as missing and adds
             // nothing. The lot bought in January needs no start price and gains 10 x (93 - 90) =
             // 30.
             const qint32 old = addTrade(first, TransType::Purchase, bond, before, 10, "90");
             addTrade(first, TransType::Sale, bond, QDate(2003, 2, 10), 10, "95", old);
             const qint32 lot = addTrade(first, TransType::Purchase, bond, QDate(2003, 1, 10), 10, "90");
             addTrade(first, TransType::Sale, bond, QDate(2003, 2, 11), 10, "93", lot);
         },
         "30", 2, "30", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the two purchases of STOCK made in SetUp. They are not sold, so they add no gain
        // to any case.
        db().Execute("DELETE FROM trans WHERE prod_id <> ?", {stock});
        db().Execute("DELETE FROM split");
        db().Execute("DELETE FROM price");
        addPrice(other, QDate(2002, 12, 31), "20");
        addPrice(splitStock, QDate(2002, 12, 31), "10");
        addPrice(stock, QDate(2002, 12, 31), "10");
        // Runs only now, after the tables were cleared, because the sales need the ids of the lots
        // stored just before them.
        c.trades();
        auto [found, values] = gains();
        EXPECT_TRUE(found);
        EXPECT_EQ(values.dGetValue(PerfValueCode::RealizedGainLoss, 0), perfMoney(c.wholeAccount));
        EXPECT_EQ(values.dGetValue(PerfValueCode::RealizedGainLoss, c.series), perfMoney(c.seriesGain));
        EXPECT_EQ(engine->missingPrices().GetCount(), c.missing);
    }
}

TEST_P(RealizedGainTest, AnOptionGainsWhatItsTradesMovedInCash)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // An option's quantities are units: positions, the month-end history
    // and the cash of its trades take them without the contract multiplier,
    // so its gain must too.
    const int optionType = 7;
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Options', ?, ?)",
                 {optionType, int(trading::SecurityType::Option)});
    // The choices were loaded in SetUp, before the row above existed. They have to be loaded again
    // before gains() sets up an engine with them.
    choices->LoadChoices(QStringLiteral("prodtypes"), true);
    const qint32 option = addProduct("OPT C", 0);
    db().Execute("UPDATE products SET prod_cat_sectype = ? WHERE id = ?", {optionType, option});
    addPrice(option, QDate(2002, 12, 31), "7.41");
    // Held before the run, so its cost is the 7.41 of the opening month end and not the 6.67 paid.
    // Only 70 of the 400 are sold, and the rest gains nothing.
    const qint32 held = addTrade(first, TransType::Purchase, option, QDate(2002, 6, 3), 400, "6.67");
    addTrade(first, TransType::Sale, option, QDate(2003, 2, 5), 70, "7.92", held, false, "6");
    const qint32 bought = addTrade(first, TransType::Purchase, option, QDate(2003, 1, 10), 100, "7.00");
    addTrade(first, TransType::Sale, option, QDate(2003, 3, 10), 100, "7.50", bought);
    auto [found, values] = gains();
    EXPECT_TRUE(found);
    // 70 x 7.92 - 6 = 548.40 against 70 x 7.41 = 518.70 at the start: 29.70;
    // 100 x (7.50 - 7.00) = 50.00.
    EXPECT_EQ(values.dGetValue(PerfValueCode::RealizedGainLoss, 0).toString(), perfMoney("79.70").toString());
}

TEST_P(RealizedGainTest, AShortCoverUsesTheNegatedQuantity)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addPrice(other, QDate(2002, 12, 31), "38");
    // The lot is opened as a short position and held over the start, so the 40 it was sold at
    // gives way to the start price of 38: 30 x (38 - 35) = 90.
    const qint32 lot = addTrade(first, TransType::ShortSale, other, QDate(2002, 6, 3), 30, "40", 0, true);
    addTrade(first, TransType::ShortCover, other, QDate(2003, 2, 10), 30, "35", lot, true);
    auto [found, values] = gains();
    EXPECT_TRUE(found);
    // Shorted at 38 at the start and covered at 35: 3 a unit gained.
    EXPECT_EQ(values.dGetValue(PerfValueCode::RealizedGainLoss, 0), perfMoney("90"));
}

TEST_P(RealizedGainTest, WithoutAnyStartPriceOnlyTheSalesOfLotsHeldBeforeAreListed)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Bought in the run: 40 of 100 bought for 5,000 sold for 2,600.
    const qint32 lot = addTrade(first, TransType::Purchase, other, QDate(2003, 1, 10), 100, "50");
    addTrade(first, TransType::Sale, other, QDate(2003, 2, 10), 40, "65", lot);
    // Held before the run, with no price of its start.
    const qint32 held = addTrade(first, TransType::Purchase, bond, QDate(2002, 6, 3), 10, "90");
    addTrade(first, TransType::Sale, bond, QDate(2003, 2, 10), 10, "95", held);
    auto [found, values] = gains();
    // No start price is stored for any product, so the answer is false, and still the 40 x (65 -
    // 50) = 600 of the lot bought in the run is kept.
    EXPECT_FALSE(found);
    EXPECT_EQ(values.dGetValue(PerfValueCode::RealizedGainLoss, 0), perfMoney("600"));
    // OTHER has no start price either but is not listed, as its lot was bought after the start.
    // The date listed is the opening month end.
    const QList<positions::MissingPrice> expected{{bond, "BOND", QDate(2002, 12, 31)}};
    EXPECT_EQ(engine->missingPrices().lines(), expected);
}

TEST_P(RealizedGainTest, SalesAfterTheClosingMonthEndAreNotInTheRun)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The three month ends of a run from 1 April to 15 June, which opens on 31 March and closes on
    // 31 May. With them saved, the run needs no transaction path.
    addHistory({first}, {QDate(2003, 3, 31), QDate(2003, 4, 30), QDate(2003, 5, 31)}, 1);
    addPrice(other, QDate(2003, 3, 31), "20");
    const qint32 lot = addTrade(first, TransType::Purchase, other, QDate(2002, 6, 3), 100, "5");
    addTrade(first, TransType::Sale, other, QDate(2003, 5, 10), 50, "22", lot);
    // Falls within the engine's period but after the closing month end. Counting it would add 50 x
    // (30 - 20) = 500 to the 50 x (22 - 20) = 100 expected.
    addTrade(first, TransType::Sale, other, QDate(2003, 6, 10), 50, "30", lot);
    setUpEngine(QDate(2003, 4, 1), QDate(2003, 6, 15), {first});
    const PerformanceRun run = nFirstPerformance(*engine, db(), {});
    ASSERT_EQ(run.result, 1) << run.messages.join(u'|').toStdString();
    EXPECT_EQ(run.values.dGetValue(PerfValueCode::RealizedGainLoss, 0), perfMoney("100"));
    EXPECT_EQ(engine->end(), QDate(2003, 6, 15));
}

// Two runs on one engine with no new set-up between them. The gain has to be 50 x (22 - 20) = 100
// both times; lots or amounts carried over from the first run would show as a larger figure in the
// second.
TEST_P(RealizedGainTest, AReloadGivesTheSameFigures)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addHistory({first}, FirstQuarterEnds, 1);
    addPrice(other, QDate(2002, 12, 31), "20");
    const qint32 lot = addTrade(first, TransType::Purchase, other, QDate(2002, 6, 3), 50, "5");
    addTrade(first, TransType::Sale, other, QDate(2003, 2, 10), 50, "22", lot);
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 3, 31), {first});
    PerformanceRun once = nFirstPerformance(*engine, db(), {});
    PerformanceRun twice = nFirstPerformance(*engine, db(), {});
    ASSERT_EQ(once.result, 1) << once.messages.join(u'|').toStdString();
    ASSERT_EQ(twice.result, 1);
    EXPECT_EQ(twice.openingMonthEnd, once.openingMonthEnd);
    EXPECT_EQ(once.values.dGetValue(PerfValueCode::RealizedGainLoss, 0), perfMoney("100"));
    EXPECT_EQ(twice.values.dGetValue(PerfValueCode::RealizedGainLoss, 0), perfMoney("100"));
    // Ratios are read from the current period, so both runs are moved to the end of February
    // before they are compared.
    once.values.vSetMember(2);
    twice.values.vSetMember(2);
    EXPECT_EQ(twice.values.dGetRatio(PerfValueCode::CumulativeReturn, 0),
              once.values.dGetRatio(PerfValueCode::CumulativeReturn, 0));
}

} // namespace

TAVRELL_BOTH_ENGINES(PerformanceSelectorTest);
// RealizedGainTest builds on the fixture above but is a test suite of its own, so it needs its own
// line for its TEST_P cases to run.
TAVRELL_BOTH_ENGINES(RealizedGainTest);

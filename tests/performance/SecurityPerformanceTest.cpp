/*
 * Exercises the performance run by security, from trades and prices in a fixture database to the
 * report rows made of its result. Most tests add trades and prices, then call run, which sets up
 * the engine for the accounts and period and lets nFirstPerformanceBySecy measure them. Values are
 * then read by code, series and period, where period 0 is the opening month end and later ones end
 * at month ends or at the end date. AssignPerformanceSecurity turns a run into rows, with a probe
 * noting which account and product each row asked for.
 */
#include "performance/SecurityPerformance.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "PerformanceOffice.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::test::FirstQuarterEnds;
using tavrell::test::perfMoney;
using tavrell::trading::TransType;

namespace {

using A = AccountHistoryValue;

QDateTime securityDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

/// Stands in for the report's record columns: notes the account and
/// product asked for, row by row.
class SecurityColumnsProbe : public positions::ReportRecordColumns {
public:
    // Indexes in the order of the calls, not database ids. They build up over runs, so a test that
    // loops must reset the probe.
    QList<qint32> accounts;
    QList<qint32> products;
    // Writes a title made from the index, so a test can read back from the row which account it
    // was given. The currency plays no part.
    void writeAccount(catalog::RptContainer& rc, qint32 accountIndex, Currency) override
    {
        accounts << accountIndex;
        rc.setCols(QStringLiteral("accounts.Title"), QStringLiteral("account %1").arg(accountIndex));
    }
    void writeProduct(catalog::RptContainer&, qint32 productIndex) override { products << productIndex; }
    QString productsAlias() const override { return QStringLiteral("products"); }
};

/// Two investment accounts of one contact and a stock, the engine set up
/// over a report period and the run by security made on it.
class SecurityPerformanceTest : public test::PerformanceEngineTest {
protected:
    qint32 stock = 0;
    qint32 first = 0;
    qint32 second = 0;

    void SetUp() override
    {
        PerformanceEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        stock = addProduct("STOCK", 0);
        // The earlier of the two opening dates, 10 May 2000, decides where a run with a blank
        // start begins.
        first = addAccount(QDate(2000, 5, 10));
        second = addAccount(QDate(2001, 2, 3));
    }

    // Without accounts, the run covers only the first one. Trades and prices are added before this
    // call, as the engine is set up here.
    SecurityPerformanceRun run(const QDate& start, const QDate& end, const QList<qint32>& accounts = {})
    {
        setUpAccounts(accounts.isEmpty() ? QList<qint32>{first} : accounts, start, end);
        // A fatal assertion in setUpAccounts leaves only that function; without this check the run
        // would go on with an engine that is not set up.
        if (HasFatalFailure())
            return {};
        return nFirstPerformanceBySecy(*engine, db(), {});
    }
    /// The stock held in the first account since before last month, priced
    /// 11 on the month end before last month and 12 on its last day;
    /// answers the first day of last month.
    QDate heldSinceBeforeLastMonth()
    {
        const QDate today = QDate::currentDate();
        // On 15 May this gives 1 April, so the opening is 31 March and the prices fall on 31 March
        // and 30 April. Starting from the first of the month keeps addMonths from having to
        // shorten a day such as the 31st.
        const QDate firstMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
        const QDate opening = firstMonth.addDays(-1);
        addTrade(first, TransType::Purchase, stock, opening.addDays(-10), 10, "10");
        addPrice(stock, opening, "11");
        addPrice(stock, QDate(firstMonth.year(), firstMonth.month(), firstMonth.daysInMonth()), "12");
        return firstMonth;
    }
    /// A price row of `product` on every day of `days`.
    void addPrices(qint32 product, const QList<QDate>& days, const char* price)
    {
        for (const QDate& day : days)
            addPrice(product, day, price);
    }
    qint32 seriesOf(qint32 product) const { return engine->productIndex(product); }
    /// A money value of `product`'s series, at `period` for per-period codes.
    Currency valueOf(SecurityPerformanceRun& r, qint32 product, PerfValueCode code, qint32 period = 0)
    {
        // Moves the run's current period and leaves it there, so a later direct read from r.values
        // must set its own period first.
        r.values.vSetMember(period);
        return r.values.dGetValue(code, seriesOf(product));
    }
};

TEST_P(SecurityPerformanceTest, PeriodsFromTheOpeningMonthEndToTheEndDate)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QDate start;
        QDate end;
        QDate opening;
        QDate asked;
        qint32 periods;
        const char* lastValue; ///< of the 10 held, at the last period's own price row
    };
    // Periods count the opening month end as well. The first case opens on 30 April 2000, before
    // the earliest account opening of 10 May, and has 30 April, 31 May, 30 June and 31 July: 4.
    // The second ends on 31 December, 31 January, 28 February and 15 March. In the third, a start
    // of 2 March is taken back to 1 March, leaving 28 February and 20 March. The last values are
    // 10 units at 11, 12 and 13.
    const Case cases[] = {
        {"a blank start takes the earliest opening date", QDate(), QDate(2000, 7, 31), QDate(2000, 4, 30),
         QDate(2000, 5, 10), 4, "110"},
        {"an end that is not a month end ends the last period", QDate(2003, 1, 1), QDate(2003, 3, 15),
         QDate(2002, 12, 31), QDate(2003, 1, 1), 4, "120"},
        {"a period inside one month", QDate(2003, 3, 2), QDate(2003, 3, 20), QDate(2003, 2, 28), QDate(2003, 3, 1), 2,
         "130"},
    };
    addTrade(first, TransType::Purchase, stock, QDate(2000, 6, 1), 10, "10");
    addPrice(stock, QDate(2000, 7, 31), "11");
    addPrice(stock, QDate(2003, 3, 15), "12");
    addPrice(stock, QDate(2003, 3, 20), "13");
    // A month end's row is never taken for a period ending before it.
    addPrice(stock, QDate(2003, 3, 31), "99");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecurityPerformanceRun r = run(c.start, c.end, {first, second});
        ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
        EXPECT_EQ(r.openingMonthEnd, c.opening);
        EXPECT_EQ(r.askedStart, c.asked);
        EXPECT_EQ(r.periods, c.periods);
        r.values.vSetMember(0);
        EXPECT_EQ(r.values.sGetDate().date(), c.opening);
        // Member -1 selects the last period, whatever the number of periods.
        r.values.vSetMember(-1);
        EXPECT_EQ(r.values.sGetDate().date(), c.end);
        EXPECT_EQ(valueOf(r, stock, perfCode(A::MarketValue), c.periods - 1), perfMoney(c.lastValue));
        // The engine's period is never moved: a reload measures the same.
        EXPECT_EQ(engine->end(), c.end);
    }
}

TEST_P(SecurityPerformanceTest, OnlyALastPeriodEndingTodayTakesTheCurrentPrices)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QDate today = QDate::currentDate();
    const QDate firstMonth = heldSinceBeforeLastMonth();
    // This row for today must not be used: the last value is 10 units at the product's own 10, so
    // 100 and not 130.
    addPrice(stock, today, "13");
    SecurityPerformanceRun r = run(firstMonth, today);
    ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
    // The opening month end, the end of last month, and today.
    ASSERT_EQ(r.periods, 3);
    // The products row's own price is 10.
    const char* expected[] = {"110", "120", "100"};
    for (qint32 p = 0; p < 3; ++p)
        EXPECT_EQ(valueOf(r, stock, perfCode(A::MarketValue), p), perfMoney(expected[p])) << "period " << p;
    EXPECT_EQ(engine->missingPrices().GetCount(), 0);
}

TEST_P(SecurityPerformanceTest, APeriodEndingAfterTodayEndsTodayAndSaysSo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QDate today = QDate::currentDate();
    // Far enough ahead that whole months would follow today if the run were not cut short.
    const QDate after = today.addMonths(4);
    SecurityPerformanceRun r = run(heldSinceBeforeLastMonth(), after);
    ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
    // The run reports the end it really measured to, while the engine keeps the end that was asked
    // for, as the last check shows.
    EXPECT_EQ(r.end, today);
    ASSERT_EQ(r.periods, 3);
    // The last period is today's, at the products row's own price of 10;
    // no month still to come is valued at no price.
    const char* expected[] = {"110", "120", "100"};
    for (qint32 p = 0; p < 3; ++p)
        EXPECT_EQ(valueOf(r, stock, perfCode(A::MarketValue), p), perfMoney(expected[p])) << "period " << p;
    EXPECT_EQ(engine->missingPrices().GetCount(), 0);
    EXPECT_EQ(r.messages, QStringList{QStringLiteral("The report period ends on %1, after today. The performance "
                                                     "is measured up to today, %2.")
                                          .arg(FormatShortDate(after), FormatShortDate(today))});
    catalog::RptContainer rc;
    rc.AddField(QStringLiteral("perfsecy.end_value"));
    // The report period returned with the rows also ends today. Null is passed for the record
    // columns, which this call accepts.
    EXPECT_EQ(AssignPerformanceSecurity(rc, r, *engine, SecurityPerformanceKind, nullptr).end, today);
    EXPECT_EQ(engine->end(), after);
}

TEST_P(SecurityPerformanceTest, FlowsIncomeAndGainsOfEachSecurity)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QDate before(2002, 6, 3);
    const QDate opening(2002, 12, 31);
    const qint32 openDay = addProduct("OPENDAY", 0);
    const qint32 held = addProduct("HELD", 0);
    const qint32 shorted = addProduct("SHORTED", 0);
    const qint32 part = addProduct("PART", 0);
    const qint32 old = addProduct("OLD", 0);
    const qint32 funds = addProduct("***FUNDS***", 2);
    const qint32 expenses = addProduct("****EXP****", 2);
    const qint32 cash = addProduct("***CASH***", 2);
    const qint32 debt = addProduct("***DEBT***", 2);
    // The cash-like products other than debt get no prices, as their trades are expected to count
    // nowhere.
    for (qint32 p : {stock, openDay, held, shorted, part, old, debt})
        addPrices(p, FirstQuarterEnds, "20");
    // The opening value of the short uses this price and not the 20 set above: 30 short at 38 is
    // -1140.
    addPrice(shorted, opening, "38");

    // Bought on the opening month end: a flow of period 0.
    addTrade(first, TransType::Purchase, openDay, opening, 10, "10");
    // The sale on the opening day closes 5 units of this lot. Its gain is measured from the day's
    // price: 5 × (22 − 20) = 10, not from the 5 paid. That leaves 15 units, worth 300 at 20.
    const qint32 earlier = addTrade(first, TransType::Purchase, openDay, before, 10, "5");
    addTrade(first, TransType::Sale, openDay, opening, 5, "22", earlier);
    // Held before the run and sold in it, with its income.
    const qint32 heldLot = addTrade(first, TransType::Purchase, held, before, 100, "5");
    // The gain starts from the opening price: 50 × (22 − 20) = 100, not 850 over the original cost
    // of 5.
    addTrade(first, TransType::Sale, held, QDate(2003, 2, 10), 50, "22", heldLot);
    addTrade(first, TransType::DividendIncome, held, QDate(2003, 1, 15), 100, "0.2");
    addTrade(first, TransType::InterestIncome, held, QDate(2003, 3, 15), 1, "7");
    // Paid before the run, so its 50 must stay out of the dividend total, which is only 100 × 0.2
    // = 20.
    addTrade(first, TransType::DividendIncome, held, QDate(2002, 11, 15), 100, "0.5");
    // A short held before the run, covered in it.
    const qint32 shortLot = addTrade(first, TransType::ShortSale, shorted, before, 30, "40", 0, true);
    // Covering gains when the price has fallen since the opening: 30 × (38 − 35) = 90. The 40 it
    // was first sold at does not enter.
    addTrade(first, TransType::ShortCover, shorted, QDate(2003, 2, 10), 30, "35", shortLot, true);
    // 40 sold of 100 bought in the run for 1,000.
    const qint32 partLot = addTrade(first, TransType::Purchase, part, QDate(2003, 1, 10), 100, "10");
    // A lot bought in the run keeps its own cost: 40 × 15 = 600 less 400 gives 200. The 60 units
    // left are worth 1,200 at 20.
    addTrade(first, TransType::Sale, part, QDate(2003, 2, 10), 40, "15", partLot);
    // Booked against the product, yet the product's total of fees must stay 0.
    addTrade(first, TransType::Expense, part, QDate(2003, 2, 12), 1, "25");
    // Traded only before the run.
    const qint32 oldLot = addTrade(first, TransType::Purchase, old, QDate(2001, 3, 1), 10, "10");
    addTrade(first, TransType::Sale, old, QDate(2002, 3, 1), 10, "12", oldLot);
    // The cash-like products count nowhere; debt is a security like any other.
    for (qint32 p : {funds, expenses, cash, debt}) {
        // The same trades for each, so only the product makes the difference. Debt shows 10
        // bought, and a gain of 5 × 2 − 5 × 1 = 5; the other three must show zeros.
        const qint32 lot = addTrade(first, TransType::Purchase, p, QDate(2003, 1, 20), 10, "1");
        addTrade(first, TransType::Sale, p, QDate(2003, 2, 20), 5, "2", lot);
    }

    SecurityPerformanceRun r = run(QDate(2003, 1, 1), QDate(2003, 3, 31));
    ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
    // There is a series for each product of the engine, even those that count nowhere, so an index
    // from productIndex can be used to read values.
    ASSERT_EQ(r.values.nNumSecys(), qint32(engine->products().size()));
    using C = PerfValueCode;
    struct Case {
        const char* name;
        qint32 product;
        PerfValueCode code;
        qint32 period;
        const char* expected;
    };
    const Case cases[] = {
        {"a purchase on the opening month end is period 0's", openDay, perfCode(A::Contributions), 0, "100"},
        {"and in the total", openDay, C::TotalContributions, 0, "100"},
        {"a sale on the opening month end too", openDay, C::TotalWithdrawals, 0, "110"},
        {"its gain at the start price", openDay, C::RealizedGainLoss, 0, "10"},
        {"the opening value", openDay, perfCode(A::MarketValue), 0, "300"},
        {"held before: gain over the start price", held, C::RealizedGainLoss, 0, "100"},
        {"held before: no contribution", held, C::TotalContributions, 0, "0"},
        {"dividends of the run only", held, C::TotalDividends, 0, "20"},
        {"interest", held, C::TotalInterest, 0, "7"},
        {"the dividend in its month", held, perfCode(A::Dividends), 1, "20"},
        {"a short cover uses the negated quantity", shorted, C::RealizedGainLoss, 0, "90"},
        {"a short held is worth less than nothing", shorted, perfCode(A::MarketValue), 0, "-1140"},
        {"40 of 100 bought at 1,000 cost 400", part, C::RealizedGainLoss, 0, "200"},
        {"its purchase", part, C::TotalContributions, 0, "1000"},
        {"its sale", part, C::TotalWithdrawals, 0, "600"},
        {"an expense is no security's fee", part, C::TotalFees, 0, "0"},
        {"the 60 left at the end", part, perfCode(A::MarketValue), 3, "1200"},
        // Nothing held at the start, 1,000 bought with 21 of January's 31 days left.
        {"capital base: value before plus weighted flows", part, perfCode(A::CapBaseCorrection), 1, "677.4194"},
        {"traded only before: nothing", old, C::AvgCapitalBase, 0, "0"},
        {"traded only before: no value", old, perfCode(A::MarketValue), 3, "0"},
        {"funds count nowhere", funds, C::TotalContributions, 0, "0"},
        {"expenses count nowhere", expenses, C::TotalWithdrawals, 0, "0"},
        {"cash counts nowhere", cash, C::RealizedGainLoss, 0, "0"},
        {"debt is kept", debt, C::TotalContributions, 0, "10"},
        {"debt's gain", debt, C::RealizedGainLoss, 0, "5"},
    };
    // A reload runs again on the same engine and finds the same figures.
    SecurityPerformanceRun again = nFirstPerformanceBySecy(*engine, db(), {});
    ASSERT_EQ(again.result, 1) << again.messages.join(u'|').toStdString();
    // Both runs are read side by side, so figures added up twice on the engine would show as a
    // difference in the second.
    for (const Case& c : cases) {
        EXPECT_EQ(valueOf(r, c.product, c.code, c.period), perfMoney(c.expected)) << c.name;
        EXPECT_EQ(valueOf(again, c.product, c.code, c.period), perfMoney(c.expected)) << c.name << " (reload)";
    }
}

TEST_P(SecurityPerformanceTest, ASplitInTheRunCostsAndValuesInTheSameUnits)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QDate bought;
        double quantity;
        const char* gain;
    };
    const Case cases[] = {
        // 1,200 for the 200 units the 100 bought for 1,000 became.
        {"bought in the run", QDate(2003, 1, 10), 100, "200"},
        // The 50 held at the start at 10, sold as 100 for 600.
        {"held before the run", QDate(2002, 6, 3), 50, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Trades, splits and prices of the previous case go, so they cannot enter the next run.
        // The products stay, which is why each case makes its own symbol, SPLIT100 and SPLIT50.
        db().Execute("DELETE FROM trans");
        db().Execute("DELETE FROM split");
        db().Execute("DELETE FROM price");
        const qint32 split = addProduct(QStringLiteral("SPLIT%1").arg(c.quantity), 0, true);
        addPrices(split, FirstQuarterEnds, "10");
        const qint32 lot = addTrade(first, TransType::Purchase, split, c.bought, c.quantity, "10");
        // Doubles the units and halves the basis per unit, so the total cost is unchanged: 100
        // units at 10 become 200 at 5.
        db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, 2, 0.5)",
                     {split, securityDay(QDate(2003, 2, 1))});
        // Sells the whole holding in units after the split, all against the one lot: 200 or 100
        // units at 6.
        addTrade(first, TransType::Sale, split, QDate(2003, 3, 10), c.quantity * 2, "6", lot);
        SecurityPerformanceRun r = run(QDate(2003, 1, 1), QDate(2003, 3, 31));
        ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
        EXPECT_EQ(valueOf(r, split, PerfValueCode::RealizedGainLoss), perfMoney(c.gain));
        // Held after the split: twice the units at the month end's price.
        EXPECT_EQ(valueOf(r, split, perfCode(A::MarketValue), 2), perfMoney("10") * qint64(c.quantity * 2));
    }
}

TEST_P(SecurityPerformanceTest, AFailedRunSaysWhyAndWritesNoRows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Its opening date is invalid. The blank start below makes the run look for the earliest
    // opening date, and there is none to find.
    const qint32 undated = addAccount(QDate());
    addTrade(undated, TransType::Purchase, stock, QDate(2003, 1, 10), 10, "10");
    SecurityPerformanceRun r = run(QDate(), QDate(2003, 3, 31), {undated});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.messages, QStringList{"An error has occurred in nFirstPerformanceBySecy.\n"
                                      "(An account of the report has no opening date.)"});
    catalog::RptContainer rc;
    rc.AddField(QStringLiteral("perfsecy.end_value"));
    SecurityColumnsProbe probe;
    // A run with result 0 can still be passed on: it adds no row, so the report stays empty.
    AssignPerformanceSecurity(rc, r, *engine, SecurityPerformanceKind, &probe);
    EXPECT_EQ(rc.RecordCount(), 0);
}

/// The rows of a run by security.
class SecurityRowsTest : public SecurityPerformanceTest {
protected:
    SecurityColumnsProbe probe;

    // Defines the columns the row checks read, along with the account title that the probe writes.
    static std::unique_ptr<catalog::RptContainer> securityTable()
    {
        auto rc = std::make_unique<catalog::RptContainer>();
        rc->AddField(QStringLiteral("accounts.Title"));
        for (const char* f : {"start_value", "end_value", "real_gl", "unreal_gl", "cap_base", "contributions",
                              "withdrawals_sales", "div_int_income", "twr"})
            rc->AddField(QStringLiteral("perfsecy.") + QLatin1String(f));
        return rc;
    }
    static QString cell(const catalog::RptContainer& rc, const char* column)
    {
        const QVariant v = rc.Cols(QLatin1String(column));
        // Money and ratios are stored as different types; both come out with two decimals, so
        // expected values can be plain text.
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().toString(2);
        return QString::number(v.toDouble(), 'f', 2);
    }
};

TEST_P(SecurityRowsTest, TheWorkedRow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addTrade(first, TransType::Purchase, stock, QDate(2003, 1, 10), 10, "10");
    // Called directly and not through run, because the run's figures are filled in by hand below;
    // only the step from figures to row is tested.
    setUpAccounts({first}, QDate(2003, 1, 1), QDate(2003, 1, 31));
    ASSERT_FALSE(HasFatalFailure());
    SecurityPerformanceRun r;
    r.result = 1;
    r.periods = 2;
    r.openingMonthEnd = QDate(2002, 12, 31);
    r.askedStart = QDate(2003, 1, 1);
    r.end = QDate(2003, 1, 31);
    // Two periods and a single series, so the values below all go to series 0.
    r.values.vInitializePerformance(2, {stock});
    using C = PerfValueCode;
    // Set before a period is chosen, so it relies on period 0 being current after initializing.
    // The expected start value of 1000 depends on that.
    r.values.vSetValue(perfMoney("1000"), perfCode(A::MarketValue), 0);
    r.values.vSetMember(1);
    r.values.vSetValue(perfMoney("1200"), perfCode(A::MarketValue), 0);
    // The unrealized gain of 95 agrees with the values without accrued income, 1185 − 990, less
    // 100 contributed, plus 50 withdrawn, less 20 dividends and 30 realized.
    const std::pair<C, const char*> totals[] = {
        {C::StartAccruedIncome, "10"}, {C::EndAccruedIncome, "15"},  {C::TotalContributions, "100"},
        {C::TotalWithdrawals, "50"},   {C::TotalDividends, "20"},    {C::RealizedGainLoss, "30"},
        {C::AvgCapitalBase, "1100"},
    };
    for (const auto& [code, amount] : totals)
        r.values.vSetValue(perfMoney(amount), code, 0);
    // The growth factor is turned into a percentage in the row: (1.0832 − 1) × 100 = 8.32.
    r.values.vSetRatio(1.0832, C::GrowthFactor, 0);

    auto rc = securityTable();
    AssignPerformanceSecurity(*rc, r, *engine, SecurityPerformanceKind, &probe);
    ASSERT_EQ(rc->RecordCount(), 1);
    rc->MoveFirst();
    const std::pair<const char*, const char*> expected[] = {
        {"perfsecy.start_value", "1000.00"},   {"perfsecy.end_value", "1200.00"},
        {"perfsecy.real_gl", "30.00"},         {"perfsecy.unreal_gl", "95.00"},
        {"perfsecy.cap_base", "1100.00"},      {"perfsecy.contributions", "100.00"},
        {"perfsecy.withdrawals_sales", "50.00"}, {"perfsecy.div_int_income", "20.00"},
        {"perfsecy.twr", "8.32"},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(cell(*rc, column), value) << column;
}

TEST_P(SecurityRowsTest, ASecurityHasARowWhenItHadAValueOrACapitalBase)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        const char* start;
        const char* end;
        const char* base;
        bool shown;
    };
    // One nonzero figure of the three is enough, however small and whichever its sign. Testing the
    // values alone would lose a security bought and sold within the run.
    const Case cases[] = {
        {"nothing at all", "0", "0", "0", false},
        {"the smallest start value", "0.0001", "0", "0", true},
        {"the smallest end value", "0", "-0.0001", "0", true},
        {"a capital base alone (bought and sold in the run)", "0", "0", "0.0001", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecurityHasActivity(perfMoney(c.start), perfMoney(c.end), perfMoney(c.base)), c.shown) << c.name;
}

TEST_P(SecurityRowsTest, RowsOfARunWithTheFirstAccountOnEachAndThePeriodByKind)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 roundTrip = addProduct("ROUND", 0);
    const qint32 quiet = addProduct("QUIET", 0);
    addPrices(stock, FirstQuarterEnds, "10");
    addPrices(roundTrip, FirstQuarterEnds, "10");
    addTrade(first, TransType::Purchase, stock, QDate(2002, 6, 3), 10, "10");
    addTrade(second, TransType::Purchase, stock, QDate(2003, 2, 3), 10, "10");
    const qint32 lot = addTrade(second, TransType::Purchase, roundTrip, QDate(2003, 1, 10), 10, "10");
    // The second account buys and sells the whole lot inside the run, so the product has no value
    // at either end and gets its row from its capital base.
    addTrade(second, TransType::Sale, roundTrip, QDate(2003, 2, 10), 10, "12", lot);
    const qint32 quietLot = addTrade(first, TransType::Purchase, quiet, QDate(2001, 6, 3), 10, "10");
    // Sold out before 2003. In the blank-start cases the run does cover these trades' dates, so
    // the expected two rows need a closer look at how activity is judged.
    addTrade(first, TransType::Sale, quiet, QDate(2002, 6, 3), 10, "10", quietLot);

    struct Case {
        const char* name;
        qint32 kind;
        QDate start;
        QDate reportStart;
    };
    // Only the start of the report period depends on the kind: asset reconciliation gives the
    // start asked for, by security gives the month end before it. With a blank start these are 10
    // May and 30 April 2000.
    const Case cases[] = {
        {"asset reconciliation: the start asked", AssetReconciliationKind, QDate(2003, 1, 1), QDate(2003, 1, 1)},
        {"by security: the opening month end", SecurityPerformanceKind, QDate(2003, 1, 1), QDate(2002, 12, 31)},
        {"asset reconciliation, blank start: the earliest opening", AssetReconciliationKind, QDate(),
         QDate(2000, 5, 10)},
        {"by security, blank start", SecurityPerformanceKind, QDate(), QDate(2000, 4, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe appends to its lists, so without this the second case would still see the rows
        // of the first.
        probe = {};
        SecurityPerformanceRun r = run(c.start, QDate(2003, 3, 31), {first, second});
        ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
        auto rc = securityTable();
        const PerformancePeriod period = AssignPerformanceSecurity(*rc, r, *engine, c.kind, &probe);
        EXPECT_EQ(period.start, c.reportStart);
        EXPECT_EQ(period.end, QDate(2003, 3, 31));
        // The stock and the round trip; the product without activity has no row.
        ASSERT_EQ(rc->RecordCount(), 2);
        // Both rows carry account index 0, even though the round trip was traded only in the
        // second account: rows are per security over the accounts together.
        EXPECT_EQ(probe.accounts, (QList<qint32>{0, 0}));
        EXPECT_EQ(probe.products, (QList<qint32>{seriesOf(stock), seriesOf(roundTrip)}));
        rc->MoveFirst();
        // The second row is the round trip: 10 units sold at 12 give 120 withdrawn, and 20 more
        // than the 100 paid.
        rc->MoveNext();
        EXPECT_EQ(rc->Cols(QStringLiteral("accounts.Title")).toString(), "account 0");
        EXPECT_EQ(cell(*rc, "perfsecy.start_value"), "0.00");
        EXPECT_EQ(cell(*rc, "perfsecy.end_value"), "0.00");
        EXPECT_EQ(cell(*rc, "perfsecy.real_gl"), "20.00");
        EXPECT_EQ(cell(*rc, "perfsecy.withdrawals_sales"), "120.00");
        // The quiet product does have a series in the engine, so its missing row comes from the
        // lack of activity and not from being unknown.
        EXPECT_NE(seriesOf(quiet), -1);
    }
}

TAVRELL_BOTH_ENGINES(SecurityPerformanceTest);
TAVRELL_BOTH_ENGINES(SecurityRowsTest);

} // namespace

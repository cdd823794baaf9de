/*
 * Checks the yearly composite performance of a group of investment accounts against figures worked
 * out by hand. A test writes accounts and month-end balance rows, has setUpEngine build a fresh
 * engine for a report period, and then calls run, which returns one row per calendar year with
 * returns in percent, opening and closing values and account statistics. The engine must be set up
 * before run, because run dereferences it. Tables of cases clear the balance rows between rounds
 * where the histories differ, so that one case cannot feed the next. The last test carries a run
 * on into a report container and checks which columns get filled.
 */
#include "performance/GroupComposite.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "positions/GetPortData.h"
#include "PerformanceOffice.h"

#include <cmath>

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::test::perfMoney;

namespace {

// Account dates and balance dates both pass through here, so they are stored alike, as midnight of
// the day.
QDateTime compositeDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// Goes to the first of the next month and back one day, so month lengths and leap years need no
// table: 2004 and 2 give 1 March 2004, then 29 February.
QDate endOfMonth(int year, int month)
{
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

QVariant money(const char* amount)
{
    return QVariant::fromValue(perfMoney(amount));
}

/// What a history row of the tests holds besides its value.
struct Flows {
    // Signed correction to the capital the month's return is divided by. The tests pair a
    // contribution of 100 with 50 and a withdrawal of 100 with -50, which turns an opening 1,000
    // into a base of 1,050 or 950.
    const char* capBase = "0";
    const char* contributions = "0";
    const char* withdrawals = "0";
    const char* fees = "0";
};

// The criteria are captured by copy, so the callable stays usable after the argument is gone. It
// answers with a filled optional; an empty one means the user cancelled.
CompositeCriteriaAsk answering(const CompositeCriteria& criteria)
{
    return [criteria] { return std::optional<CompositeCriteria>(criteria); };
}

// Default criteria, not an empty optional: the run goes ahead instead of ending as cancelled.
const CompositeCriteriaAsk NoScreening = answering({});

/// Investment accounts with whole-account month-end history, and the engine
/// set up over a report period as the managerial reports set it up.
class GroupCompositeTest : public test::PerformanceOfficeTest {
protected:
    // Null until the first setUpEngine of a test. Each later call replaces it, so no period or
    // account list carries over between cases.
    std::unique_ptr<positions::GetPortData> engine;

    // An invalid date is stored as NULL, which is how an account without a closing date is
    // written. The new key is returned for use in addRow and setUpEngine. Accounts are not deleted
    // between cases; older ones stay out of a run because each request names its accounts.
    qint32 addAccount(const QDate& open = QDate(2000, 1, 3), const QDate& close = {})
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, DateOpen, DateClose) VALUES (2, ?, ?, ?)",
            {contact, open.isValid() ? QVariant(compositeDay(open)) : QVariant(),
             close.isValid() ? QVariant(compositeDay(close)) : QVariant()}));
    }
    /// A whole-account row worth `value`, all of it market value but 1 of cash,
    /// and rows of the other series that the composite must not read.
    void addRow(qint32 account, const QDate& end, const char* value, const Flows& flows = {})
    {
        // The value is split over two columns, 1,000 becoming 999 of market value and 1 of cash,
        // so a total that left out the cash would miss every expected figure by 1 per account.
        const Currency market = perfMoney(value) - perfMoney("1");
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance, cap_base_correction, "
                     "contributions, withdrawals, fees) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?)",
                     {account, compositeDay(end), QVariant::fromValue(market), money("1"), money(flows.capBase),
                      money(flows.contributions), money(flows.withdrawals), money(flows.fees)});
        // Same account and same date, differing in bal_type. If this row were read too, its
        // 999,999 would swamp the small amounts the tests expect.
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val) VALUES (?, ?, 1, ?)",
                     {account, compositeDay(end), money("999999")});
    }
    void setUpEngine(const QDate& start, const QDate& end, const QList<qint32>& accounts)
    {
        engine = std::make_unique<positions::GetPortData>(db(), *choices);
        positions::SetupRequest r;
        r.accounts = accounts;
        r.start = start;
        r.end = end;
        r.visibility = Visibility::everyone();
        engine->GetPortDataQVH(r);
    }
    // Can be called repeatedly on one engine. The defaults suit tests that are about neither
    // screening nor fees.
    CompositeRun run(const CompositeCriteriaAsk& ask = NoScreening, bool netOfFees = true)
    {
        return nFirstGroupCompositePerformance(*engine, db(), netOfFees, ask);
    }
};

TEST_P(GroupCompositeTest, CountsTheYearsOfThePeriod)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // One account worth 1,000 at the end of 2002 and 10 more each month.
    const qint32 account = addAccount();
    // Writes 25 rows, December 2002 to December 2004. The expected figures below follow from 1000
    // + 10 * m: June 2003 is 1,060 (m = 6), December 2003 is 1,120 (m = 12) and June 2004 is 1,180
    // (m = 18).
    for (int m = 0; m <= 24; ++m) {
        const QDate month = QDate(2002, 12, 1).addMonths(m);
        // The temporary byte array lives until the end of this statement, so its pointer is valid
        // for the whole call but must not be kept.
        addRow(account, endOfMonth(month.year(), month.month()), QByteArray::number(1000 + 10 * m).constData());
    }
    struct Case {
        const char* name;
        QDate start;
        QDate end;
        // Empty when the run is expected to give no rows.
        std::vector<int> years;
        // Null skips the value checks, as in the long period whose early years have no history.
        const char* yearStart; ///< of the first row
        const char* yearEnd;   ///< of the last row
        bool firstHalfZero;    ///< the first row's first and second quarters show 0
        const char* message;
    };
    // Only whole months at the end of the period count. An end of 15 June closes with May at
    // 1,050, and 1 to 20 December leaves no month at all, hence no rows and no message. January
    // 1990 to November 2010 is 251 months and passes; one more month makes 252 and is refused. The
    // opening value is that of the month end before the start, so July opens with June's 1,060.
    const Case cases[] = {
        {"a calendar year", QDate(2003, 1, 1), QDate(2003, 12, 31), {2003}, "1000", "1120", false, ""},
        {"1 July to 31 December", QDate(2003, 7, 1), QDate(2003, 12, 31), {2003}, "1060", "1120", true, ""},
        {"1 January to 30 June of the next year", QDate(2003, 1, 1), QDate(2004, 6, 30), {2003, 2004}, "1000",
         "1180", false, ""},
        {"an end of 15 June", QDate(2003, 1, 1), QDate(2003, 6, 15), {2003}, "1000", "1050", false, ""},
        {"a start on the 20th counts from the 1st", QDate(2003, 7, 20), QDate(2003, 12, 31), {2003}, "1060", "1120",
         true, ""},
        {"inside one December", QDate(2003, 12, 1), QDate(2003, 12, 20), {}, "", "", false, ""},
        {"twenty-one years ending in November", QDate(1990, 1, 1), QDate(2010, 11, 30),
         {1990, 1991, 1992, 1993, 1994, 1995, 1996, 1997, 1998, 1999, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007,
          2008, 2009, 2010},
         nullptr, nullptr, false, ""},
        {"twenty-one years ending in December", QDate(1990, 1, 1), QDate(2010, 12, 31), {}, "", "", false,
         "Performance can only be calculated for 21years!"},
        {"a blank start", QDate(), QDate(2003, 12, 31), {}, "", "", false,
         "Performance can only be calculated for 21years!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpEngine(c.start, c.end, {account});
        const CompositeRun r = run();
        // A refused period still answers 0; the refusal shows in the message and the warning flag
        // alone.
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.message.toStdString(), c.message);
        EXPECT_EQ(r.warning, *c.message != 0);
        std::vector<int> years;
        for (const CompositeYearRow& row : r.rows)
            years.push_back(row.year);
        EXPECT_EQ(years, c.years);
        // Without rows there is no front or back to read.
        if (r.rows.empty() || !c.yearStart)
            continue;
        EXPECT_EQ(r.rows.front().yearStart, perfMoney(c.yearStart)) << r.rows.front().yearStart.toString().toStdString();
        EXPECT_EQ(r.rows.back().yearEnd, perfMoney(c.yearEnd)) << r.rows.back().yearEnd.toString().toStdString();
        // Quarters before the start of the period stay at exactly 0, so comparing doubles for
        // equality is sound here.
        EXPECT_EQ(r.rows.front().firstQuarter == 0 && r.rows.front().secondQuarter == 0, c.firstHalfZero);
        // Each later year starts where the one before ended, and links on.
        for (size_t t = 1; t < r.rows.size(); ++t) {
            EXPECT_EQ(r.rows[t].yearStart, r.rows[t - 1].yearEnd);
            // Percentages are turned into growth factors before they are multiplied. For the
            // period to June 2004 that is 1.12 * (1180 / 1120) = 1.18, a cumulative 18 %.
            EXPECT_NEAR(1 + r.rows[t].cumulativePerformance / 100,
                        (1 + r.rows[t - 1].cumulativePerformance / 100) * (1 + r.rows[t].yearPerformance / 100), 1e-12);
        }
    }
    // The second year's statistics are those of the end of the first.
    setUpEngine(QDate(2003, 1, 1), QDate(2004, 6, 30), {account});
    const CompositeRun twoYears = run();
    ASSERT_EQ(twoYears.rows.size(), 2u);
    EXPECT_EQ(twoYears.rows[1].lowAccount, perfMoney("1120"));
    EXPECT_EQ(twoYears.rows[1].numberOfAccounts, 1);
    // An end of 15 June leaves June out: April and May alone make the second quarter.
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 6, 15), {account});
    const CompositeRun toMay = run();
    ASSERT_EQ(toMay.rows.size(), 1u);
    // The quarter is measured from March's 1,030 to May's 1,050. June's row of 1,060 exists, so
    // this would fail if June were read.
    EXPECT_NEAR(toMay.rows[0].secondQuarter, (1050.0 / 1030.0 - 1) * 100, 1e-9);
}

TEST_P(GroupCompositeTest, DescribesTheAccountValuesAtEachBoundary)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        std::vector<const char*> values;
        const char* low;
        const char* high;
        const char* median;
        const char* average;
    };
    // The values are out of order on purpose of the median: 40, 10, 30, 20 must be sorted before
    // the middle pair gives (20 + 30) / 2 = 25. The half-cent case needs amounts that keep a third
    // decimal, as 10.015 must not be rounded to a cent.
    const Case cases[] = {
        {"three values", {"30", "10", "20"}, "10", "30", "20", "20"},
        {"four values", {"40", "10", "30", "20"}, "10", "40", "25", "25"},
        {"one value", {"10"}, "10", "10", "10", "10"},
        {"none", {}, "0", "0", "0", "0"},
        {"an even count with a half cent", {"10.01", "10.02"}, "10.01", "10.02", "10.015", "10.015"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM balance");
        // The list opens with an account that has no history. It must not enter the count, the low
        // value or the average, and in the case without values it keeps the engine from being
        // empty, so that a row of zeros still comes back.
        QList<qint32> accounts{addAccount()};
        for (const char* value : c.values) {
            accounts << addAccount();
            // 31 December 2002 is the opening boundary of 2003, the date the first row's account
            // statistics describe.
            addRow(accounts.last(), QDate(2002, 12, 31), value);
        }
        setUpEngine(QDate(2003, 1, 1), QDate(2003, 12, 31), accounts);
        const CompositeRun r = run();
        ASSERT_EQ(r.rows.size(), 1u);
        const CompositeYearRow& row = r.rows[0];
        EXPECT_EQ(row.numberOfAccounts, qint32(c.values.size()));
        EXPECT_EQ(row.lowAccount, perfMoney(c.low)) << row.lowAccount.toString().toStdString();
        EXPECT_EQ(row.highAccount, perfMoney(c.high)) << row.highAccount.toString().toStdString();
        EXPECT_EQ(row.medianAccount, perfMoney(c.median)) << row.medianAccount.toString().toStdString();
        EXPECT_EQ(row.averageAccount, perfMoney(c.average)) << row.averageAccount.toString().toStdString();
    }
}

TEST_P(GroupCompositeTest, ScreensAccountsByTheirValueAtTheBoundaries)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        const char* value;
        // Given as the switch, the lower bound and the upper bound. Both bounds are inclusive, and
        // they count only while the switch is on.
        CompositeCriteria criteria;
        int counted;
    };
    const std::optional<Currency> thousand = perfMoney("1000");
    const std::optional<Currency> fiveThousand = perfMoney("5000");
    const Case cases[] = {
        {"on the upper bound", "5000", {true, thousand, fiveThousand}, 1},
        {"a cent above the upper bound", "5000.01", {true, thousand, fiveThousand}, 0},
        {"on the lower bound", "1000", {true, thousand, fiveThousand}, 1},
        {"a cent below the lower bound", "999.99", {true, thousand, fiveThousand}, 0},
        {"screening off", "5000.01", {false, thousand, fiveThousand}, 1},
        // An empty bound is no bound: it must not drop every account worth something.
        {"an empty upper bound", "5000.01", {true, thousand, std::nullopt}, 1},
        {"both bounds empty", "999.99", {true, std::nullopt, std::nullopt}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM balance");
        const qint32 account = addAccount();
        addRow(account, QDate(2002, 12, 31), c.value);
        addRow(account, QDate(2003, 1, 31), c.value);
        setUpEngine(QDate(2003, 1, 1), QDate(2003, 1, 31), {account});
        const CompositeRun r = run(answering(c.criteria));
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0].numberOfAccounts, c.counted);
        // A screened row counts as missing: the account starts a month later.
        EXPECT_EQ(r.rows[0].yearStart, c.counted ? perfMoney(c.value) : Currency());
        // The closing value stands even when the opening one was screened out: 5,000.01 is over
        // the bound on both dates, yet the account counts 0 at the start and appears in full at
        // the end.
        EXPECT_EQ(r.rows[0].yearEnd, perfMoney(c.value));
    }
}

TEST_P(GroupCompositeTest, WeighsEachAccountsReturnByItsCapitalBase)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 big = addAccount();
    const qint32 small = addAccount();
    addRow(big, QDate(2002, 12, 31), "100000");
    addRow(big, QDate(2003, 1, 31), "101000");
    addRow(small, QDate(2002, 12, 31), "10000");
    addRow(small, QDate(2003, 1, 31), "11000");
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 1, 31), {big, small});
    const CompositeRun r = run();
    ASSERT_EQ(r.rows.size(), 1u);
    const CompositeYearRow& row = r.rows[0];
    // Each account gains 1,000, so the group earns 2,000 on 110,000, about 1.82 %. A plain mean of
    // the two returns, 1 % and 10 %, would give 5.5 %.
    EXPECT_NEAR(row.yearPerformance, 2000.0 / 110000.0 * 100, 1e-9);
    EXPECT_NEAR(row.firstQuarter, 2000.0 / 110000.0 * 100, 1e-9);
    EXPECT_NEAR(row.cumulativePerformance, 2000.0 / 110000.0 * 100, 1e-9);
    EXPECT_EQ(row.yearStart, perfMoney("110000"));
    EXPECT_EQ(row.yearEnd, perfMoney("112000"));
    EXPECT_EQ(row.averageAccount, perfMoney("55000"));
    EXPECT_EQ(row.numberOfAccounts, 2);
    // The deviation is taken over the monthly returns of the group, not across accounts. One month
    // has no spread, however far the two accounts differ.
    EXPECT_EQ(row.standardDeviation, 0);
}

TEST_P(GroupCompositeTest, MeasuresMonthlyReturnsAndTheirSpread)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        bool dropFebruary;
        bool dropMarch;
        double yearPerformance;
        double standardDeviation;
        const char* yearEnd;
    };
    // With all rows present the returns are 0.01, 0.02 and 0.03 around a mean of 0.02. The squared
    // distances add up to 0.0002 and are divided by 3, the number of months, not by 2.
    const Case cases[] = {
        {"returns of 1, 2 and 3 %", false, false, (1.01 * 1.02 * 1.03 - 1) * 100, std::sqrt(0.0002 / 3) * 100,
         "106110.6"},
        // February is missing: it has no return, and March measures from January.
        {"a month without history", true, false, (1.01 * (106110.6 / 101000.0) - 1) * 100,
         [] {
             // The missing month enters the spread as a return of 0 and the divisor stays 3. March
             // then carries 106110.6 / 101000 - 1, or 5.06 %, so the year's return is the same
             // 10.6106 % as with February present.
             const double r[] = {0.01, 0, 106110.6 / 101000.0 - 1};
             const double m = (r[0] + r[1] + r[2]) / 3;
             return std::sqrt(((r[0] - m) * (r[0] - m) + (r[1] - m) * (r[1] - m) + (r[2] - m) * (r[2] - m)) / 3)
                    * 100;
         }(),
         "106110.6"},
        {"the last month without history", false, true, (1.01 * 1.02 - 1) * 100,
         [] {
             // The mean of 0.01, 0.02 and 0 is 0.01, which is why that figure is written into the
             // sum. The return stops at February's 3.02 %, while the closing value is 0 because
             // the last boundary has no row.
             const double r[] = {0.01, 0.02, 0};
             return std::sqrt(((r[0] - 0.01) * (r[0] - 0.01) + (r[1] - 0.01) * (r[1] - 0.01)
                               + (r[2] - 0.01) * (r[2] - 0.01)) / 3) * 100;
         }(),
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM balance");
        const qint32 account = addAccount();
        addRow(account, QDate(2002, 12, 31), "100000");
        addRow(account, QDate(2003, 1, 31), "101000");
        if (!c.dropFebruary)
            addRow(account, QDate(2003, 2, 28), "103020");
        if (!c.dropMarch)
            addRow(account, QDate(2003, 3, 31), "106110.6");
        setUpEngine(QDate(2003, 1, 1), QDate(2003, 3, 31), {account});
        const CompositeRun r = run();
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_NEAR(r.rows[0].yearPerformance, c.yearPerformance, 1e-9);
        // The period is January to March, so the first quarter and the year cover the same months.
        EXPECT_NEAR(r.rows[0].firstQuarter, c.yearPerformance, 1e-9);
        EXPECT_NEAR(r.rows[0].standardDeviation, c.standardDeviation, 1e-9);
        EXPECT_EQ(r.rows[0].yearEnd, perfMoney(c.yearEnd));
    }
    // Checks the expected formula itself against a plain number, about 0.8165 %.
    EXPECT_NEAR(std::sqrt(0.0002 / 3) * 100, 0.8165, 1e-4);
}

TEST_P(GroupCompositeTest, TakesFlowsAndFeesOutOfTheGain)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        bool netOfFees;
        Flows flows;
        const char* value;
        // A fraction, not a percentage; it is multiplied by 100 when compared.
        double expected;
    };
    // The gain is the closing value less the opening 1,000, less contributions, plus withdrawals.
    // A contribution gives 1200 - 1000 - 100 = 100 on 1,050, a withdrawal 1000 - 1000 + 100 = 100
    // on 950. Net of fees, 1,090 is a gain of 90; gross, the fee of 10 is added back to make 100.
    const Case cases[] = {
        {"fees net", true, {.fees = "10"}, "1090", 90.0 / 1000},
        {"fees gross", false, {.fees = "10"}, "1090", 100.0 / 1000},
        {"a contribution", true, {.capBase = "50", .contributions = "100"}, "1200", 100.0 / 1050},
        {"a withdrawal", true, {.capBase = "-50", .withdrawals = "100"}, "1000", 100.0 / 950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM balance");
        const qint32 account = addAccount();
        addRow(account, QDate(2002, 12, 31), "1000");
        addRow(account, QDate(2003, 1, 31), c.value, c.flows);
        setUpEngine(QDate(2003, 1, 1), QDate(2003, 1, 31), {account});
        const CompositeRun r = run(NoScreening, c.netOfFees);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_NEAR(r.rows[0].yearPerformance, c.expected * 100, 1e-9);
    }
}

TEST_P(GroupCompositeTest, StartsAnAccountWithItsFirstWholeMonth)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QDate open;
        QDate close;
        double expected;
    };
    // The end of the first whole month supplies the base, and returns begin the month after.
    // Opened on 1 March, the account runs from 1,000 to 1,210, or 21 %. Opened on 15 March, its
    // first whole month is April, leaving 1,100 to 1,210, or 10 %. Closed on 30 April, it earns
    // April's 10 % and May's row is ignored.
    const Case cases[] = {
        {"opened on 15 March", QDate(2003, 3, 15), {}, 10},
        {"opened on 1 March", QDate(2003, 3, 1), {}, 21},
        {"closed on 30 April", QDate(2003, 3, 1), QDate(2003, 4, 30), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM balance");
        const qint32 account = addAccount(c.open, c.close);
        addRow(account, QDate(2003, 3, 31), "1000");
        addRow(account, QDate(2003, 4, 30), "1100");
        addRow(account, QDate(2003, 5, 31), "1210");
        setUpEngine(QDate(2003, 1, 1), QDate(2003, 5, 31), {account});
        const CompositeRun r = run();
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_NEAR(r.rows[0].yearPerformance, c.expected, 1e-9);
        // The statistics belong to the opening boundary, the end of 2002, when the account held
        // nothing yet. It still contributes to the year's return.
        EXPECT_EQ(r.rows[0].numberOfAccounts, 0);
        EXPECT_EQ(r.rows[0].averageAccount, Currency());
    }
}

TEST_P(GroupCompositeTest, AnswersNothingWhenCancelledOrWithoutAccounts)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = addAccount();
    addRow(account, QDate(2002, 12, 31), "1000");
    addRow(account, QDate(2003, 1, 31), "1100");
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 1, 31), {account});
    const CompositeRun cancelled = run([] { return std::optional<CompositeCriteria>(); });
    // Cancelling is told apart from having nothing to report by the result, -1 against 0; both
    // leave the rows and the message empty.
    EXPECT_EQ(cancelled.result, -1);
    EXPECT_TRUE(cancelled.rows.empty());
    EXPECT_TRUE(cancelled.message.isEmpty());

    // An account the set-up could not load leaves the engine without any.
    setUpEngine(QDate(2003, 1, 1), QDate(2003, 1, 31), {account + 1000});
    // Makes sure the next run really meets an engine without accounts.
    ASSERT_TRUE(engine->accounts().empty());
    const CompositeRun none = run();
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(none.message.isEmpty()) << none.message.toStdString();
}

TEST_P(GroupCompositeTest, WritesOneReportRowPerYear)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = addAccount();
    addRow(account, QDate(2002, 12, 31), "1000");
    addRow(account, QDate(2003, 12, 31), "1100");
    // History exists at three dates only, so each year's return spans the gap between them: 10 %
    // in 2003 and 10 % to March 2004, 21 % together.
    addRow(account, QDate(2004, 3, 31), "1210");
    setUpEngine(QDate(2003, 1, 15), QDate(2004, 3, 31), {account});
    catalog::RptContainer rc;
    // The columns mix known fields, a bare name, another alias, wrong case and a field the
    // composite does not have, to show which of them are filled.
    for (const char* column : {"grpperf.year", "GRPPERF.CUMPERF", "grpperf.CumPerf", "year", "other.cumperf",
                               "accounts.Title", "grpperf.yearstart", "grpperf.numaccounts"})
        rc.AddField(QString::fromLatin1(column));
    QDate start;
    QDate end;

    const CompositeRun cancelled = run([] { return std::optional<CompositeCriteria>(); });
    // A cancelled run adds no records, yet both dates are still set, and the start of 15 January
    // is moved back to the 1st.
    EXPECT_TRUE(AssignCompositePerfData(cancelled, *engine, rc, start, end).isEmpty());
    EXPECT_EQ(rc.RecordCount(), 0);
    EXPECT_EQ(start, QDate(2003, 1, 1));
    EXPECT_EQ(end, QDate(2004, 3, 31));

    const CompositeRun r = run();
    // The second pass writes into the container already filled. The count must still be 2, so the
    // earlier rows are replaced and not added to.
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(AssignCompositePerfData(r, *engine, rc, start, end).isEmpty());
        ASSERT_EQ(rc.RecordCount(), 2);
        rc.MoveFirst();
        for (int year : {2003, 2004}) {
            EXPECT_EQ(rc.Cols(QStringLiteral("grpperf.year")).toInt(), year);
            EXPECT_EQ(rc.Cols(QStringLiteral("year")).toInt(), year);
            // Field names compare with their case; the alias is not looked at.
            EXPECT_FALSE(rc.Cols(QStringLiteral("GRPPERF.CUMPERF")).isValid());
            EXPECT_FALSE(rc.Cols(QStringLiteral("grpperf.CumPerf")).isValid());
            // Filled although the alias differs, because only the part after the dot has to match.
            EXPECT_GT(rc.Cols(QStringLiteral("other.cumperf")).toDouble(), 0);
            EXPECT_FALSE(rc.Cols(QStringLiteral("accounts.Title")).isValid());
            rc.MoveNext();
        }
        rc.MoveFirst();
        EXPECT_EQ(rc.Cols(QStringLiteral("grpperf.yearstart")).value<Currency>(), perfMoney("1000"));
        EXPECT_EQ(rc.Cols(QStringLiteral("grpperf.numaccounts")).toInt(), 1);
        rc.MoveNext();
        EXPECT_EQ(rc.Cols(QStringLiteral("grpperf.yearstart")).value<Currency>(), perfMoney("1100"));
        EXPECT_NEAR(rc.Cols(QStringLiteral("other.cumperf")).toDouble(), 21, 1e-9);
    }
    // The engine's period is read, never moved: a second run gives the same rows.
    const CompositeRun again = run();
    ASSERT_EQ(again.rows.size(), r.rows.size());
    for (size_t t = 0; t < r.rows.size(); ++t) {
        EXPECT_EQ(again.rows[t].yearEnd, r.rows[t].yearEnd);
        // Exact equality of doubles is meant: the same input has to take the same path and give
        // the same bits.
        EXPECT_EQ(again.rows[t].cumulativePerformance, r.rows[t].cumulativePerformance);
    }
}

} // namespace

// Parameterised tests run only for an instantiated suite, so none of the tests above would run
// without this line.
TAVRELL_BOTH_ENGINES(GroupCompositeTest);

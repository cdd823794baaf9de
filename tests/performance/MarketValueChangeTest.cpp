/*
 * Checks the change in market value report from saved history rows to finished result table. Tests
 * add accounts and history, load them with setUpLight(), then call nFirstChangeMktValue(), which
 * returns the adjusted period, one ValueChange per account and any messages.
 * AssignChangeMktValueData() then writes such a run into a table and hands the period back. The
 * engine must be set up before the run, and the run must exist before it can be written.
 */
#include "performance/MarketValueChange.h"

#include "BalanceHistoryOffice.h"
#include "foundation/DBase.h"

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::test::HistoryAmounts;
using tavrell::test::perfMoney;

namespace {

// Adds one account with history to the office. Tests that want the "no history" message leave it
// out of the accounts they load.
class MarketValueChangeTest : public test::BalanceHistoryOfficeTest {
protected:
    // Account key set in SetUp. Loaded first, it takes index 0 and puts the account under test at
    // index 1.
    qint32 companion = 0;

    void SetUp() override
    {
        BalanceHistoryOfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Some account always has history, so the runs never stop for want of it.
        companion = addAccount();
        addMonths(companion, QDate(2002, 1, 31), 24);
    }
};

// Each case adds its rows to a new account, so the rows of earlier cases cannot leak into its
// sums.
TEST_P(MarketValueChangeTest, SummarizesEachAccountFromItsRowsOfThePeriod)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    using S = ValueChangeStatus;
    // The amounts are kept as text and parsed by perfMoney(), so the expected values are exact
    // decimals. Only the percentage is a double.
    struct Case {
        const char* name;
        QDate start;
        QDate end;
        QList<test::DatedHistoryRow> rows;
        S status;
        const char* startValue;
        const char* endValue;
        const char* deposits;
        const char* income;
        const char* fees;
        const char* gain;
        double percent;
    };
    // A start of 1 January is moved back to 31 December 2002, which is why most cases put their
    // opening row on that day. 30 June is a month end already and stays.
    const QDate jan1(2003, 1, 1);
    const QDate jun30(2003, 6, 30);
    // Values are market plus cash, and the opening row gives only the beginning value. In "rows
    // stopping before the end" its 999s are ignored: deposits are 100, income 4 + 5 + 1 = 10, fees
    // 3 + 2 = 5, gain 1250 - 1000 = 250, or 25%. Deposits are not taken out of the gain. A missing
    // opening row leaves the start at 0 and the percentage at 0. December to January is no gap,
    // but March 2002 to April 2003 is one although the month numbers follow each other.
    const Case cases[] = {
        {"no rows", jan1, jun30, {}, S::NoHistory, "0", "0", "0", "0", "0", "0", 0},
        {"history starting after the period start", jan1, jun30,
         {{QDate(2003, 1, 31), {.market = "1000", .contributions = "7"}},
          {QDate(2003, 2, 28), {.market = "1100", .cash = "10", .contributions = "50", .withdrawals = "20"}}},
         S::Incomplete, "0", "1110", "30", "0", "0", "1110", 0},
        {"only the row at the start", jan1, jun30, {{QDate(2002, 12, 31), {.market = "1000", .cash = "200"}}},
         S::Complete, "1200", "0", "0", "0", "0", "-1200", -100},
        {"rows stopping before the end", jan1, jun30,
         {{QDate(2002, 12, 31), {.market = "1000", .contributions = "999", .interest = "999"}},
          {QDate(2003, 1, 31), {.market = "1100", .fees = "3", .interest = "4", .dividends = "5"}},
          {QDate(2003, 2, 28), {.market = "1250", .contributions = "100", .fees = "2", .interest = "1"}}},
         S::Complete, "1000", "1250", "100", "10", "5", "250", 25},
        {"January on the start, February and April", QDate(2003, 2, 1), jun30,
         {{QDate(2003, 1, 31), {.market = "1000"}},
          {QDate(2003, 2, 28), {.market = "1000", .contributions = "10"}},
          {QDate(2003, 4, 30), {.market = "1500", .contributions = "20"}}},
         S::Incomplete, "1000", "1500", "30", "0", "0", "500", 50},
        {"December 2002 with January 2003", jan1, jun30,
         {{QDate(2002, 12, 31), {.market = "1000"}}, {QDate(2003, 1, 31), {.market = "900"}}}, S::Complete, "1000",
         "900", "0", "0", "0", "-100", -10},
        {"March 2002 with April 2003 is a year missing", QDate(2002, 4, 1), jun30,
         {{QDate(2002, 3, 31), {.market = "1000"}}, {QDate(2003, 4, 30), {.market = "1000"}}}, S::Incomplete,
         "1000", "1000", "0", "0", "0", "0", 0},
        {"a beginning value below a ten-thousandth has no percentage", jan1, jun30,
         {{QDate(2002, 12, 31), {.market = "0"}}, {QDate(2003, 1, 31), {.market = "500"}}}, S::Complete, "0", "500",
         "0", "0", "0", "500", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 account = addAccount();
        for (const test::DatedHistoryRow& row : c.rows)
            addHistory(account, row.end, row.amounts);
        // Rows of another series never count.
        addHistory(account, QDate(2003, 3, 31), {.market = "77777"}, 1);
        // Builds a new engine for each case, because the period belongs to the set-up and the new
        // account has to be loaded with it.
        setUpLight({companion, account}, c.start, c.end);
        const ChangeMktValueRun run = nFirstChangeMktValue(*engine, db(), 0);
        ASSERT_TRUE(run.messages.isEmpty()) << run.messages.value(0).text.toStdString();
        // The result equals the number of accounts summarized, here the companion and the account
        // of the case.
        EXPECT_EQ(run.result, 2);
        ASSERT_EQ(run.changes.size(), 2u);
        const ValueChange& got = run.changes[1];
        EXPECT_EQ(got.accountIndex, 1);
        EXPECT_EQ(got.accountId, account);
        // The extra row of 31 March 2003 lies in the gap of the February and April case. Were it
        // counted, that case would turn out complete, so the status tests the separation of the
        // series too.
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.startValue, perfMoney(c.startValue)) << got.startValue.toString().toStdString();
        EXPECT_EQ(got.endValue, perfMoney(c.endValue)) << got.endValue.toString().toStdString();
        EXPECT_EQ(got.depositsWithdrawals, perfMoney(c.deposits));
        EXPECT_EQ(got.interestDividends, perfMoney(c.income));
        EXPECT_EQ(got.fees, perfMoney(c.fees));
        EXPECT_EQ(got.gainLoss, perfMoney(c.gain)) << got.gainLoss.toString().toStdString();
        EXPECT_DOUBLE_EQ(got.percentGainLoss, c.percent);
        // Fees are added and not subtracted: for the rows that stop early the net flow is 100 + 10
        // + 5 = 115.
        EXPECT_EQ(got.netFlow, perfMoney(c.deposits) + perfMoney(c.income) + perfMoney(c.fees));
    }
}

// The period is worked out before any history is looked for, so accounts without rows are enough
// to test it.
TEST_P(MarketValueChangeTest, MovesThePeriodToMonthEnds)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QList<QDate> opened; ///< the accounts' opening dates; null for none
        QDate start;
        QDate end;
        QDate expectedStart;
        QDate expectedEnd;
    };
    // A start goes to the month end before it: 15 March gives 28 February. An end stays if it
    // closes a month, otherwise it goes back: 30 August gives 31 July. A blank start takes the
    // earliest opening plus one month: 10 May 2000 gives 10 June and so 31 May. 31 January 2001
    // plus a month is 28 February, already a month end, and stays there.
    const Case cases[] = {
        {"mid-month dates", {QDate(2000, 1, 1)}, QDate(2003, 3, 15), QDate(2003, 9, 15), QDate(2003, 2, 28),
         QDate(2003, 8, 31)},
        {"whole quarter", {QDate(2000, 1, 1)}, QDate(2003, 4, 1), QDate(2003, 6, 30), QDate(2003, 3, 31),
         QDate(2003, 6, 30)},
        {"an end of 31 August stays", {QDate(2000, 1, 1)}, QDate(2003, 4, 1), QDate(2003, 8, 31), QDate(2003, 3, 31),
         QDate(2003, 8, 31)},
        {"an end of 30 August", {QDate(2000, 1, 1)}, QDate(2003, 4, 1), QDate(2003, 8, 30), QDate(2003, 3, 31),
         QDate(2003, 7, 31)},
        {"blank start: a month after the earliest opening", {QDate(2001, 2, 3), QDate(2000, 5, 10)}, {},
         QDate(2003, 8, 31), QDate(2000, 5, 31), QDate(2003, 8, 31)},
        {"blank start: an account without an opening date is passed over", {QDate(2001, 2, 3), QDate()}, {},
         QDate(2003, 8, 31), QDate(2001, 2, 28), QDate(2003, 8, 31)},
        {"blank start on a month end: 31 January gives February's end", {QDate(2001, 1, 31)}, {}, QDate(2003, 8, 31),
         QDate(2001, 2, 28), QDate(2003, 8, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint32> accounts;
        for (const QDate& open : c.opened)
            accounts << addAccount(open);
        // Loads this case's accounts only. Earlier cases leave accounts opened in 2000 in the
        // database, so the blank starts of 2001 also show that just the loaded accounts are
        // searched for the earliest opening.
        setUpLight(accounts, c.start, c.end);
        const ChangeMktValueRun run = nFirstChangeMktValue(*engine, db(), 0);
        EXPECT_EQ(run.start, c.expectedStart) << run.start.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(run.end, c.expectedEnd) << run.end.toString(Qt::ISODate).toStdString();
        // None of these accounts has history.
        EXPECT_EQ(run.messages.value(0).text, QStringLiteral("There are no Account History records."));
        EXPECT_TRUE(run.messages.value(0).critical);
        // A critical message goes with a result of 0 and no changes, yet the dates checked above
        // are filled in.
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(run.changes.empty());
    }
}

// Covers two failures, one in working out the period and one in reading the rows. Both must come
// back in the run's messages and not as an exception.
TEST_P(MarketValueChangeTest, FailuresComeBackAsMessages)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // With a blank start and no opening date there is nothing to derive the period from.
    const qint32 unopened = addAccount(QDate());
    setUpLight({unopened}, {}, QDate(2003, 8, 31));
    ChangeMktValueRun run = nFirstChangeMktValue(*engine, db(), 0);
    EXPECT_TRUE(run.messages.value(0).text.startsWith(QStringLiteral("An error has occurred in nFirstChangeMktValue.\n(")))
        << run.messages.value(0).text.toStdString();
    // These errors are not marked critical, unlike the message about missing history records.
    EXPECT_FALSE(run.messages.value(0).critical);
    EXPECT_EQ(run.result, 0);

    setUpLight({companion}, QDate(2003, 1, 1), QDate(2003, 8, 31));
    // Dropped after the set-up, so that the failure arises in the run itself. The test must end
    // with this run, as no later step could use the table.
    db().Execute("DROP TABLE balance");
    run = nFirstChangeMktValue(*engine, db(), 0);
    // Only the fixed beginning is compared, because the part in the bracket depends on the error.
    EXPECT_TRUE(run.messages.value(0).text.startsWith(QStringLiteral("An error has occurred in nFirstChangeMktValue.\n(")))
        << run.messages.value(0).text.toStdString();
    EXPECT_TRUE(run.changes.empty());
}

TEST_P(MarketValueChangeTest, NoLoadedAccountGivesNoRowsAndNoMessage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    setUpLight({companion}, QDate(2003, 1, 1), QDate(2003, 8, 31));
    // Unloads the accounts and leaves the engine in place. The companion does have history, so the
    // empty run comes from having no account loaded, and that must not be reported as missing
    // history.
    engine->TearDown();
    const ChangeMktValueRun run = nFirstChangeMktValue(*engine, db(), 0);
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_TRUE(run.changes.empty());
    EXPECT_EQ(run.result, 0);
}

// Three accounts stand for the three states a title can show. The companion is not loaded, so the
// table holds just these rows.
TEST_P(MarketValueChangeTest, WritesOneRowPerAccountWithItsMarks)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = addAccount(); // no rows
    const qint32 b = addAccount(); // a missing month
    const qint32 c = addAccount(); // complete
    addHistory(b, QDate(2003, 2, 28), {.market = "1000"});
    addHistory(b, QDate(2003, 4, 30), {.market = "1100", .contributions = "40"});
    addHistory(c, QDate(2003, 2, 28), {.market = "2000"});
    addHistory(c, QDate(2003, 3, 31), {.market = "2100", .contributions = "60", .withdrawals = "10", .fees = "5",
                                       .interest = "3", .dividends = "2"});
    // The period becomes 28 February to 31 August 2003, which makes the February rows of b and c
    // their opening rows.
    setUpLight({a, b, c}, QDate(2003, 3, 15), QDate(2003, 9, 15));
    const ChangeMktValueRun run = nFirstChangeMktValue(*engine, db(), 0);
    ASSERT_TRUE(run.messages.isEmpty()) << run.messages.value(0).text.toStdString();

    // The net flow is asked for under two table names to show that both are filled. The last
    // column, index 9, differs from a known name only in its capitals.
    auto rc = tableOf({"accounts.Title", "valuechanges.start_value", "valuechanges.deposits_withdrawals",
                         "valuechanges.interest_dividends", "valuechanges.fees", "valuechanges.gain_loss",
                         "valuechanges.net_flow", "other.net_flow", "valuechanges.end_value",
                         "other.Start_Value"});
    // Keeps a reference to the engine, so it is made after setUpLight(), which replaces the engine
    // object.
    test::TitleRecordColumns records(*engine);
    // Left null on purpose: the call below has to fill both in from the run.
    QDate start;
    QDate end;
    AssignChangeMktValueData(*rc, run, *engine, records, start, end);
    EXPECT_EQ(start, QDate(2003, 2, 28));
    EXPECT_EQ(end, QDate(2003, 8, 31));
    ASSERT_EQ(rc->RecordCount(), 3);

    struct Expected {
        QString title;
        const char* start;
        const char* netFlow;
        const char* end;
    };
    // Rows are expected in the order the accounts were loaded. The mark is added to the title that
    // the record columns wrote, and a complete account keeps its title as it was.
    const Expected expected[] = {
        {QStringLiteral("Account %1 ** NO Account Balance History **").arg(a), "0", "0", "0"},
        {QStringLiteral("Account %1 ** Incomplete Data **").arg(b), "1000", "40", "1100"},
        {QStringLiteral("Account %1").arg(c), "2000", "60", "2100"},
    };
    rc->MoveFirst();
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.title.toStdString());
        EXPECT_EQ(rc->Cols("accounts.Title").toString(), e.title);
        EXPECT_EQ(rc->Cols("valuechanges.start_value").value<Currency>(), perfMoney(e.start));
        EXPECT_EQ(rc->Cols("valuechanges.net_flow").value<Currency>(), perfMoney(e.netFlow));
        EXPECT_EQ(rc->Cols("other.net_flow").value<Currency>(), perfMoney(e.netFlow));
        EXPECT_EQ(rc->Cols("valuechanges.end_value").value<Currency>(), perfMoney(e.end));
        // Another letter case is another column: nothing is written there.
        EXPECT_FALSE(rc->Cols(9).isValid());
        rc->MoveNext();
    }
    // The last row is account c: deposits 60 - 10 = 50, income 3 + 2 = 5, fees 5, and gain 2100 -
    // 2000 = 100. The first three add up to the 60 expected above as net flow.
    rc->MoveLast();
    EXPECT_EQ(rc->Cols("valuechanges.deposits_withdrawals").value<Currency>(), perfMoney("50"));
    EXPECT_EQ(rc->Cols("valuechanges.interest_dividends").value<Currency>(), perfMoney("5"));
    EXPECT_EQ(rc->Cols("valuechanges.fees").value<Currency>(), perfMoney("5"));
    EXPECT_EQ(rc->Cols("valuechanges.gain_loss").value<Currency>(), perfMoney("100"));
}

// Feeds a run that ended with the "no history" message to the writer. It must add no row, but the
// report still needs the adjusted dates.
TEST_P(MarketValueChangeTest, WithoutHistoryNoRowIsWrittenAndTheDatesComeBack)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = addAccount();
    setUpLight({account}, QDate(2003, 3, 15), QDate(2003, 9, 15));
    const ChangeMktValueRun run = nFirstChangeMktValue(*engine, db(), 0);
    EXPECT_EQ(run.messages.value(0).text, QStringLiteral("There are no Account History records."));
    // A report without a title column gets no mark and no error either.
    auto rc = tableOf({"valuechanges.start_value"});
    test::TitleRecordColumns records(*engine);
    QDate start;
    QDate end;
    AssignChangeMktValueData(*rc, run, *engine, records, start, end);
    EXPECT_EQ(rc->RecordCount(), 0);
    // The same month ends as for a run with history, from 15 March and 15 September.
    EXPECT_EQ(start, QDate(2003, 2, 28));
    EXPECT_EQ(end, QDate(2003, 8, 31));
}

} // namespace

TAVRELL_BOTH_ENGINES(MarketValueChangeTest);

/*
 * Stores month-end history rows and transactions, runs nFirstSignificantFlow over them and checks
 * which days it reports as large flows. A month is measured against a tenth of the value in the
 * history row before it; the run's entries form one flat list in account order, and an account
 * with no such day still gets an entry saying why. Accounts, history and flows go in before
 * setUpLight loads the accounts and period into the engine, and the run follows.
 * AssignSignificantFlowData then turns a finished run into report rows and hands back the period
 * the run used.
 */
#include "performance/SignificantFlows.h"

#include "BalanceHistoryOffice.h"
#include "foundation/DBase.h"
#include "trading/Transaction.h"

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::test::HistoryAmounts;
using tavrell::test::perfMoney;
using tavrell::trading::TransType;

namespace {

// One transaction to store for an account of the case table.
struct FlowTransaction {
    TransType type;
    QDate day;
    // Text rather than a double, so an amount such as 20000.0001 can be stated exactly.
    const char* amount;
    // Fees count against the account both ways: 20,500 in with 600 of fees nets 19,900, and 19,900
    // out with 200 of fees becomes 20,100.
    const char* fees = "0";
};

/// One expected entry; kinds 2, -1 and -2 carry nothing else.
struct ExpectedFlowEntry {
    // The defaults below are compared like stated values, so an entry giving just a kind demands
    // null days and zero amounts from the run.
    SignificantFlowKind kind;
    QDate day = {};
    const char* amount = "0";
    // A tenth of prior, rounded to four decimals. A prior value of 200,000.0005 shows 20,000.0001
    // here, while the flow is tested against the exact 20,000.00005; tested against the rounded
    // figure, a flow of 20,000.0001 would merely equal it and drop out.
    const char* threshold = "0";
    const char* prior = "0";
    // The month end of the history row that supplied prior, not the month end after the flow.
    QDate valuation = {};
};

// Consecutive month ends: the dec02 row gives the value January is measured against, and the jan03
// row does the same for February.
const QDate dec02(2002, 12, 31);
const QDate jan03(2003, 1, 31);
const QDate feb03(2003, 2, 28);

class SignificantFlowsTest : public test::BalanceHistoryOfficeTest {};

TEST_P(SignificantFlowsTest, FindsTheDaysAboveATenthOfThePriorValue)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    using K = SignificantFlowKind;
    // Market value and cash add up to 200,000, so the threshold in the cases using this row is
    // 20,000.
    const HistoryAmounts prior{.market = "150000", .cash = "50000"};
    // History and transactions are stated separately because they answer different questions: the
    // contributions and withdrawals of a row decide whether its month is scanned, the transactions
    // decide which days are reported. With contributions of exactly 20,000 a transaction of 25,000
    // is not reported.
    struct Case {
        const char* name;
        // Rows must follow month by month. January followed by March leaves just
        // IncompleteHistory, even though 10 January had already qualified; March 2002 followed by
        // April 2003 shows that the year counts as well as the month.
        QList<test::DatedHistoryRow> rows;
        // A month's scan takes in the month end it starts from, so a flow on 31 January is
        // reported against the December value and again against the January value.
        QList<FlowTransaction> flows;
        // In the order the run must give them; two entries for one account stand next to each
        // other.
        QList<ExpectedFlowEntry> expected;
    };
    // Flows are netted per day before the test: 30,000 in and 8,000 out leave 22,000 and qualify,
    // 12,000 out leaves 18,000 and does not. Two days of 12,500 pass the month's test with 25,000,
    // but neither day passes alone. A prior value of 0 skips the month, whereas -1,000 gives a
    // threshold of -100, which a flow of 1 exceeds.
    const Case cases[] = {
        {"25,000 in against 200,000",
         {{dec02, prior}, {jan03, {.market = "225000", .contributions = "25000"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "25000"}},
         {{K::NetIn, QDate(2003, 1, 10), "25000", "20000", "200000", dec02}}},
        {"contributions of 20,000 exactly leave the month unscanned",
         {{dec02, prior}, {jan03, {.contributions = "20000"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "25000"}},
         {{K::NoSignificantFlows}}},
        {"30,000 in and 8,000 out on one day",
         {{dec02, prior}, {jan03, {.contributions = "30000", .withdrawals = "8000"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "30000"}, {TransType::FundsOut, QDate(2003, 1, 10), "8000"}},
         {{K::NetIn, QDate(2003, 1, 10), "22000", "20000", "200000", dec02}}},
        {"30,000 in and 12,000 out on one day",
         {{dec02, prior}, {jan03, {.contributions = "30000", .withdrawals = "12000"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "30000"}, {TransType::FundsOut, QDate(2003, 1, 10), "12000"}},
         {{K::NoSignificantFlows}}},
        {"30,000 in and 25,000 out on two days",
         {{dec02, prior}, {jan03, {.contributions = "30000", .withdrawals = "25000"}}},
         {{TransType::DeliverInToClient, QDate(2003, 1, 5), "30000"},
          {TransType::DeliverOutFromClient, QDate(2003, 1, 6), "25000"}},
         {{K::NetIn, QDate(2003, 1, 5), "30000", "20000", "200000", dec02},
          {K::NetOut, QDate(2003, 1, 6), "25000", "20000", "200000", dec02}}},
        {"20,500 in with 600 of fees",
         {{dec02, prior}, {jan03, {.contributions = "20500"}}},
         {{TransType::DeliverIn, QDate(2003, 1, 10), "20500", "600"}},
         {{K::NoSignificantFlows}}},
        {"fees deepen an outflow",
         {{dec02, prior}, {jan03, {.withdrawals = "20100"}}},
         {{TransType::DeliverOutShort, QDate(2003, 1, 10), "19900", "200"}},
         {{K::NetOut, QDate(2003, 1, 10), "20100", "20000", "200000", dec02}}},
        {"a flow on a month end counts in both months",
         {{dec02, prior}, {jan03, {.market = "200000", .contributions = "25000"}},
          {feb03, {.market = "225000", .contributions = "25000"}}},
         {{TransType::FundsIn, jan03, "25000"}},
         {{K::NetIn, jan03, "25000", "20000", "200000", dec02}, {K::NetIn, jan03, "25000", "20000", "200000", jan03}}},
        {"no qualifying day",
         {{dec02, prior}, {jan03, {.contributions = "25000"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "12500"}, {TransType::FundsIn, QDate(2003, 1, 11), "12500"}},
         {{K::NoSignificantFlows}}},
        {"a missing month hides the days found before it",
         {{dec02, prior}, {jan03, {.market = "200000", .contributions = "25000"}}, {QDate(2003, 3, 31), {}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "25000"}},
         {{K::IncompleteHistory}}},
        {"March 2002 with April 2003 is a year missing",
         {{QDate(2002, 3, 31), prior}, {QDate(2003, 4, 30), {.contributions = "25000"}}},
         {{TransType::FundsIn, QDate(2003, 4, 10), "25000"}},
         {{K::IncompleteHistory}}},
        {"no history", {}, {{TransType::FundsIn, QDate(2003, 1, 10), "25000"}}, {{K::NoHistory}}},
        {"history starting late and stopping early",
         {{QDate(2002, 9, 30), prior}, {QDate(2002, 10, 31), {.contributions = "25000"}}},
         {{TransType::DeliverInShort, QDate(2002, 10, 3), "25000"}},
         {{K::NetIn, QDate(2002, 10, 3), "25000", "20000", "200000", QDate(2002, 9, 30)}}},
        {"the first row serves only as the month before",
         {{dec02, {.market = "200000", .contributions = "900000"}}, {jan03, {}}},
         {{TransType::FundsIn, QDate(2002, 12, 15), "900000"}},
         {{K::NoSignificantFlows}}},
        {"a December valued 0 leaves January unexamined",
         {{dec02, {}}, {jan03, {.contributions = "5000"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "5000"}},
         {{K::NoSignificantFlows}}},
        {"a month valued 0 leaves the next unexamined",
         {{jan03, {}}, {feb03, {.contributions = "5000"}}},
         {{TransType::FundsIn, QDate(2003, 2, 10), "5000"}},
         {{K::NoSignificantFlows}}},
        {"a negative prior value makes every flow day a row",
         {{dec02, {.market = "-1000"}}, {jan03, {.contributions = "1"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "1"}},
         {{K::NetIn, QDate(2003, 1, 10), "1", "-100", "-1000", dec02}}},
        {"a threshold is rounded, the test is exact",
         {{dec02, {.market = "200000.0005"}}, {jan03, {.contributions = "20000.0001"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "20000.0001"}},
         {{K::NetIn, QDate(2003, 1, 10), "20000.0001", "20000.0001", "200000.0005", dec02}}},
        {"a flow of a hundred trillion is far above the threshold",
         {{dec02, prior}, {jan03, {.contributions = "100000000000000"}}},
         {{TransType::FundsIn, QDate(2003, 1, 10), "100000000000000"}},
         {{K::NetIn, QDate(2003, 1, 10), "100000000000000", "20000", "200000", dec02}}},
        {"an outflow of a hundred trillion",
         {{dec02, prior}, {jan03, {.withdrawals = "100000000000000"}}},
         {{TransType::FundsOut, QDate(2003, 1, 10), "100000000000000"}},
         {{K::NetOut, QDate(2003, 1, 10), "100000000000000", "20000", "200000", dec02}}},
    };
    // Filled in case order, so an index into accounts is also the index of its case below.
    QList<qint32> accounts;
    for (const Case& c : cases) {
        const qint32 account = addAccount();
        accounts << account;
        for (const test::DatedHistoryRow& row : c.rows)
            addHistory(account, row.end, row.amounts);
        for (const FlowTransaction& f : c.flows)
            addFlow(account, f.type, f.day, f.amount, f.fees);
        // Flows of other kinds and of another series of the history never count.
        addFlow(account, TransType::Purchase, QDate(2003, 1, 10), "900000");
        // If the series were ignored, this May row would leave a gap after January and turn many
        // cases into IncompleteHistory.
        addHistory(account, QDate(2003, 5, 31), {.contributions = "900000"}, 1);
    }
    // The period has to cover the earliest row of the table, 31 March 2002, which is reached
    // because a start of 1 April moves back to the month end before it.
    setUpLight(accounts, QDate(2002, 4, 1), QDate(2003, 6, 30));
    const SignificantFlowRun run = nFirstSignificantFlow(*engine, db(), 0);
    ASSERT_TRUE(run.messages.isEmpty()) << run.messages.value(0).text.toStdString();
    // The result counts accounts, not entries; some accounts above have two entries.
    EXPECT_EQ(run.result, accounts.size());
    EXPECT_EQ(run.start, QDate(2002, 3, 31));
    EXPECT_EQ(run.end, QDate(2003, 6, 30));

    // Runs on across accounts through the flat list, so one surplus or absent entry also shows up
    // in the cases after it.
    size_t at = 0;
    for (qint32 i = 0; i < accounts.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        for (const ExpectedFlowEntry& e : c.expected) {
            ASSERT_LT(at, run.flows.size());
            const SignificantFlow& got = run.flows[at++];
            EXPECT_EQ(got.accountIndex, i);
            EXPECT_EQ(got.accountId, accounts[i]);
            EXPECT_EQ(got.kind, e.kind) << int(got.kind);
            EXPECT_EQ(got.day, e.day) << got.day.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(got.amount, perfMoney(e.amount)) << got.amount.toString().toStdString();
            EXPECT_EQ(got.threshold, perfMoney(e.threshold)) << got.threshold.toString().toStdString();
            EXPECT_EQ(got.priorValue, perfMoney(e.prior)) << got.priorValue.toString().toStdString();
            EXPECT_EQ(got.valuationDate, e.valuation);
        }
    }
    // Catches entries left over after the last account.
    EXPECT_EQ(at, run.flows.size());
}

// The history alone passes the month's test, 4,000 against a tenth of 1,000, but there is no
// transaction to find, so the entries cannot depend on a flow row being read.
TEST_P(SignificantFlowsTest, AccountsWithoutAnyExternalFlowEachGetTheirEntry)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QList<qint32> accounts;
    for (int i = 0; i < 3; ++i) {
        accounts << addAccount();
        addHistory(accounts.last(), dec02, {.market = "1000"});
        addHistory(accounts.last(), jan03, {.market = "5000", .contributions = "4000"});
    }
    setUpLight(accounts, QDate(2003, 1, 1), QDate(2003, 1, 31));
    const SignificantFlowRun run = nFirstSignificantFlow(*engine, db(), 0);
    ASSERT_TRUE(run.messages.isEmpty()) << run.messages.value(0).text.toStdString();
    ASSERT_EQ(run.flows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.flows[i].accountId, accounts[qsizetype(i)]);
        EXPECT_EQ(run.flows[i].kind, SignificantFlowKind::NoSignificantFlows);
    }
}

// One account with a qualifying day and one without history cover both shapes of row.
TEST_P(SignificantFlowsTest, WritesTheEntriesAsRows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 flowing = addAccount();
    const qint32 bare = addAccount();
    addHistory(flowing, dec02, {.market = "200000"});
    addHistory(flowing, jan03, {.contributions = "25000"});
    addFlow(flowing, TransType::FundsIn, QDate(2003, 1, 10), "25000");
    // Neither date is a month end: 15 January moves back to 31 December and 15 February to 31
    // January, as start and end confirm below.
    setUpLight({flowing, bare}, QDate(2003, 1, 15), QDate(2003, 2, 15));
    const SignificantFlowRun run = nFirstSignificantFlow(*engine, db(), 0);
    ASSERT_TRUE(run.messages.isEmpty()) << run.messages.value(0).text.toStdString();

    auto rc = tableOf({"accounts.Title", "sigflow.transdate", "sigflow.transtype", "sigflow.dollar",
                         "sigflow.threshamount", "sigflow.marketval", "sigflow.valuedate", "other.Dollar"});
    test::TitleRecordColumns records(*engine);
    QDate start;
    QDate end;
    AssignSignificantFlowData(*rc, run, *engine, records, start, end);
    EXPECT_EQ(start, dec02);
    EXPECT_EQ(end, jan03);
    ASSERT_EQ(rc->RecordCount(), 2);
    rc->MoveFirst();
    EXPECT_EQ(rc->Cols("accounts.Title").toString(), QStringLiteral("Account %1").arg(flowing));
    EXPECT_EQ(rc->Cols("sigflow.transdate").toDateTime().date(), QDate(2003, 1, 10));
    // NetIn is written as 0; the row gets the number of the kind.
    EXPECT_EQ(rc->Cols("sigflow.transtype").toInt(), 0);
    EXPECT_EQ(rc->Cols("sigflow.dollar").value<Currency>(), perfMoney("25000"));
    EXPECT_EQ(rc->Cols("sigflow.threshamount").value<Currency>(), perfMoney("20000"));
    EXPECT_EQ(rc->Cols("sigflow.marketval").value<Currency>(), perfMoney("200000"));
    EXPECT_EQ(rc->Cols("sigflow.valuedate").toDateTime().date(), dec02);
    // Read by position: other.Dollar must stay unfilled although it resembles sigflow.dollar.
    EXPECT_FALSE(rc->Cols(7).isValid());
    rc->MoveNext();
    // No title mark on this report; an account without history says so in its type.
    EXPECT_EQ(rc->Cols("accounts.Title").toString(), QStringLiteral("Account %1").arg(bare));
    EXPECT_EQ(rc->Cols("sigflow.transtype").toInt(), -2);
    // The entry has a null day, which the row shows as the zero date of transactions.
    EXPECT_EQ(rc->Cols("sigflow.transdate").toDateTime(), trading::transZeroDate());
    EXPECT_EQ(rc->Cols("sigflow.dollar").value<Currency>(), Currency());
}

// Here no loaded account has history, which stops the run with a critical message; an account
// lacking it beside one that has it merely gets a NoHistory entry.
TEST_P(SignificantFlowsTest, WithoutHistoryTheRunSaysSoAndWritesNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = addAccount();
    addFlow(account, TransType::FundsIn, QDate(2003, 1, 10), "25000");
    setUpLight({account}, QDate(2003, 1, 1), QDate(2003, 3, 31));
    const SignificantFlowRun run = nFirstSignificantFlow(*engine, db(), 0);
    EXPECT_EQ(run.messages.value(0).text, QStringLiteral("There are no Account History records."));
    EXPECT_TRUE(run.messages.value(0).critical);
    EXPECT_EQ(run.result, 0);
    auto rc = tableOf({"sigflow.dollar"});
    test::TitleRecordColumns records(*engine);
    QDate start;
    QDate end;
    AssignSignificantFlowData(*rc, run, *engine, records, start, end);
    EXPECT_EQ(rc->RecordCount(), 0);
    // The period is worked out and handed back even though the run stopped.
    EXPECT_EQ(start, dec02);
    EXPECT_EQ(end, QDate(2003, 3, 31));

    addHistory(account, dec02, {.market = "1000"});
    addHistory(account, jan03, {.contributions = "4000"});
    // Dropping the table makes reading the flows fail. The history goes in first, as without it
    // the run could end on the no-history message instead.
    db().Execute("DROP TABLE trans");
    const SignificantFlowRun failed = nFirstSignificantFlow(*engine, db(), 0);
    // The check ends at the parenthesis, so the error text after it is left open.
    EXPECT_TRUE(failed.messages.value(0).text.startsWith(QStringLiteral("An error has occurred in nFirstSignificantFlow.\n(")))
        << failed.messages.value(0).text.toStdString();
    EXPECT_FALSE(failed.messages.value(0).critical);
    EXPECT_TRUE(failed.flows.empty());
}

} // namespace

// TEST_P bodies run only for a suite that has been instantiated with parameters.
TAVRELL_BOTH_ENGINES(SignificantFlowsTest);

/*
 * Checks the cash summary that nFirstSrcAndUsesOfCash makes for each loaded account: beginning and
 * ending cash from the history rows at two month ends, and the transactions between them sorted
 * into six flows. Balances and transactions are stored first, setUpLight loads accounts and period
 * into the engine, and the run reads the stored rows anew each time, so several tests change the
 * tables and run again on the same engine. AssignSrcAndUseData then writes one row per account,
 * with a note in the title when history is missing or the ending cash does not match the flows.
 */
#include "performance/SourcesAndUses.h"

#include "HistoryReportOffice.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "performance/AcctHistValues.h"

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::trading::AssetClass;
using tavrell::trading::TransType;
using tavrell::test::perfMoney;

namespace {

// The history holds several series per account and date; the run takes its cash from rows stored
// under this one.
constexpr int CashSeriesRow = int(BalType::Cash);

/// The six flows of a summary as text, in bucket order.
QString cashFlowsOf(const CashFlowSummary& s)
{
    // Two decimals and a fixed order, because the result is compared as a whole with the flows
    // strings of the classification cases.
    return QStringList{s.deposits.toString(2),    s.income.toString(2),   s.sales.toString(2),
                       s.withdrawals.toString(2), s.expenses.toString(2), s.purchases.toString(2)}
        .join(u'|');
}

class SourcesAndUsesTest : public test::HistoryReportOfficeTest {
protected:
    // An ordinary equity whose purchases and sales count as flows, unlike those of Cash-class
    // products and money-market funds.
    qint32 stock = 0;

    void SetUp() override
    {
        HistoryReportOfficeTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that call, so without this
        // check the product would be added to a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        stock = addTypedProduct(QStringLiteral("STOCK"), AssetClass::Equity, 1);
    }
};

// The start moves back to the month end before it, 15 March to 28 February, and an end inside a
// month does the same, 15 June to 31 May, while an end already on a month end stays. A period
// inside one month therefore shrinks to a single day, with start and end both on 28 February.
TEST_P(SourcesAndUsesTest, MovesThePeriodToMonthEndsAndCountsBothEnds)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        // Matters when the start is blank: an opening on 15 January gives a start of 31 January,
        // one on 30 January gives 28 February.
        QDate opened;
        QDate start;
        QDate end;
        QDate startMonthEnd;
        QDate endMonthEnd;
    };
    const Case cases[] = {
        {"1 January to 31 December", QDate(2001, 5, 1), QDate(2003, 1, 1), QDate(2003, 12, 31), QDate(2002, 12, 31),
         QDate(2003, 12, 31)},
        {"an end of 15 June", QDate(2001, 5, 1), QDate(2003, 1, 1), QDate(2003, 6, 15), QDate(2002, 12, 31),
         QDate(2003, 5, 31)},
        {"a start of 15 March", QDate(2001, 5, 1), QDate(2003, 3, 15), QDate(2003, 12, 31), QDate(2003, 2, 28),
         QDate(2003, 12, 31)},
        {"a period inside one month", QDate(2001, 5, 1), QDate(2003, 3, 5), QDate(2003, 3, 20), QDate(2003, 2, 28),
         QDate(2003, 2, 28)},
        {"blank start, opened 15 January", QDate(2003, 1, 15), QDate(), QDate(2003, 12, 31), QDate(2003, 1, 31),
         QDate(2003, 12, 31)},
        {"blank start, opened 30 January", QDate(2003, 1, 30), QDate(), QDate(2003, 12, 31), QDate(2003, 2, 28),
         QDate(2003, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows of the case before are cleared; its transactions
        // would otherwise still be there.
        db().Execute("DELETE FROM balance");
        db().Execute("DELETE FROM trans");
        db().Execute("DELETE FROM files");
        const qint32 account = addAccount(c.opened);
        // Without an opening date an account says nothing of where a blank start lies.
        const qint32 undated = addAccount(QDate());
        for (qint32 a : {account, undated}) {
            addBalance(a, c.startMonthEnd, CashSeriesRow, "100");
            // With both month ends on the same day a second call would store the same row twice.
            if (c.endMonthEnd != c.startMonthEnd)
                addBalance(a, c.endMonthEnd, CashSeriesRow, "100");
        }
        // The four deposits are 1000, 1, 10 and 100, so the total tells which days were counted:
        // 11 means just the two month ends, while 1011 would mean that the day before the start
        // slipped in.
        addTrans(account, TransType::FundsIn, stock, c.startMonthEnd.addDays(-1), 1000, "1");
        addTrans(account, TransType::FundsIn, stock, c.startMonthEnd, 1, "1");
        addTrans(account, TransType::FundsIn, stock, c.endMonthEnd, 10, "1");
        addTrans(account, TransType::FundsIn, stock, c.endMonthEnd.addDays(1), 100, "1");
        setUpLight({account, undated}, c.start, c.end);

        // The second run must give the same period and totals, which would fail if the first left
        // moved dates or sums behind in the engine.
        for (int runNumber = 1; runNumber <= 2; ++runNumber) {
            SCOPED_TRACE(runNumber == 1 ? "first run" : "second run on the same engine");
            const SourcesAndUsesRun run = nFirstSrcAndUsesOfCash(*engine, db());
            // The message is read only if there is one, since front() on an empty list is
            // undefined. Stopping here also protects the two indexed accesses below.
            ASSERT_EQ(run.result, 2) << (run.messages.isEmpty() ? "" : run.messages.front().text.toStdString());
            EXPECT_EQ(run.startMonthEnd, c.startMonthEnd);
            EXPECT_EQ(run.endMonthEnd, c.endMonthEnd);
            EXPECT_EQ(run.accounts[0].deposits, perfMoney("11")) << "both month ends count, the days beyond do not";
            EXPECT_EQ(run.accounts[0].beginningCash, perfMoney("100"));
            // The undated account has balances but no transactions, so a deposit here would have
            // come from its neighbour.
            EXPECT_EQ(run.accounts[1].deposits, Currency());
        }
    }
}

// Each trade is 100 at 12.50, or 1,250.00, with fees of 4, 3 and 3. Fees lower what comes in to
// 1,240.00 and raise what goes out to 1,260.00, so the amount also shows which way a type was
// taken.
TEST_P(SourcesAndUsesTest, ClassifiesEachTransactionType)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 cashClass = addTypedProduct(QStringLiteral("CASHLIKE"), AssetClass::Cash, 1);
    const qint32 moneyFund = addTypedProduct(QStringLiteral("MMF"), AssetClass::Equity, MoneyFundType);
    // Stands beside the money-market fund to show that this type code does not exempt a product:
    // its purchase counts in full.
    const qint32 codeEleven = addTypedProduct(QStringLiteral("ODD"), AssetClass::Equity, CodeElevenStockType);
    struct Case {
        const char* name;
        TransType type;
        qint32 product;
        // The sign does not set the direction: -100 gives the same flow as 100, as the type alone
        // decides whether cash comes in or goes out.
        double quantity;
        const char* flows; ///< deposits|income|sales|withdrawals|expenses|purchases
    };
    // Trades in Cash-class products and money-market funds are left out, as they only move cash
    // from one form to another; a product that cannot be found is treated as an ordinary one. A
    // capital return counts as income and a state tax payment as a withdrawal. Reinvestments,
    // deliveries and expiries touch none of the six flows.
    const Case cases[] = {
        {"a sale of 100 at 12.50 with 10.00 of fees", TransType::Sale, stock, 100, "0.00|0.00|1240.00|0.00|0.00|0.00"},
        {"a purchase of the same", TransType::Purchase, stock, 100, "0.00|0.00|0.00|0.00|0.00|1260.00"},
        {"a sale of a negative quantity", TransType::Sale, stock, -100, "0.00|0.00|1240.00|0.00|0.00|0.00"},
        {"a purchase of a negative quantity", TransType::Purchase, stock, -100, "0.00|0.00|0.00|0.00|0.00|1260.00"},
        {"a short sale", TransType::ShortSale, stock, 100, "0.00|0.00|1240.00|0.00|0.00|0.00"},
        {"an option cover", TransType::OptionCover, stock, 100, "0.00|0.00|0.00|0.00|0.00|1260.00"},
        {"a purchase of a Cash-class product", TransType::Purchase, cashClass, 100, "0.00|0.00|0.00|0.00|0.00|0.00"},
        {"a sale of a Cash-class product", TransType::Sale, cashClass, 100, "0.00|0.00|0.00|0.00|0.00|0.00"},
        {"a short cover of a money-market fund", TransType::ShortCover, moneyFund, 100, "0.00|0.00|0.00|0.00|0.00|0.00"},
        {"a purchase of a money-market fund", TransType::Purchase, moneyFund, 100, "0.00|0.00|0.00|0.00|0.00|0.00"},
        {"a purchase of a stock type coded 11", TransType::Purchase, codeEleven, 100, "0.00|0.00|0.00|0.00|0.00|1260.00"},
        {"a purchase of a product no longer there", TransType::Purchase, 999999, 100, "0.00|0.00|0.00|0.00|0.00|1260.00"},
        {"funds in", TransType::FundsIn, stock, 100, "1240.00|0.00|0.00|0.00|0.00|0.00"},
        {"a dividend", TransType::DividendIncome, stock, 100, "0.00|1240.00|0.00|0.00|0.00|0.00"},
        {"a capital return", TransType::CapitalReturn, stock, 100, "0.00|1240.00|0.00|0.00|0.00|0.00"},
        {"funds out", TransType::FundsOut, stock, 100, "0.00|0.00|0.00|1260.00|0.00|0.00"},
        {"a state tax payment", TransType::TaxState, stock, 100, "0.00|0.00|0.00|1260.00|0.00|0.00"},
        {"margin interest", TransType::MarginInterestPaid, stock, 100, "0.00|0.00|0.00|0.00|1260.00|0.00"},
        {"a legal fee", TransType::FeeLegal, stock, 100, "0.00|0.00|0.00|0.00|1260.00|0.00"},
        {"a reinvestment", TransType::Reinvestment, stock, 100, "0.00|0.00|0.00|0.00|0.00|0.00"},
        {"a delivery in", TransType::DeliverIn, stock, 100, "0.00|0.00|0.00|0.00|0.00|0.00"},
        {"an option expiry", TransType::OptionExpire, stock, 100, "0.00|0.00|0.00|0.00|0.00|0.00"},
    };
    const qint32 account = addAccount(QDate(2001, 5, 1));
    const qint32 other = addAccount(QDate(2001, 5, 1));
    // Zero balances at both month ends are still rows, so the history counts as present and the
    // run goes on to the transactions.
    for (qint32 a : {account, other}) {
        addBalance(a, QDate(2002, 12, 31), CashSeriesRow, "0");
        addBalance(a, QDate(2003, 12, 31), CashSeriesRow, "0");
    }
    // Loaded once for all the cases: only the transactions change, and the run reads them from the
    // database each time.
    setUpLight({account, other}, QDate(2003, 1, 1), QDate(2003, 12, 31));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM trans");
        // Another account's deposit keeps the period from being without transactions.
        addTrans(other, TransType::FundsIn, stock, QDate(2003, 2, 1), 1, "1");
        addTrans(account, c.type, c.product, QDate(2003, 6, 2), c.quantity, "12.50", "4", "3", "3");
        const SourcesAndUsesRun run = nFirstSrcAndUsesOfCash(*engine, db());
        ASSERT_EQ(run.result, 2);
        EXPECT_EQ(cashFlowsOf(run.accounts[0]), QString::fromLatin1(c.flows));
        // The other account keeps its own 1.00, so the flow under test was not credited to it as a
        // deposit.
        EXPECT_EQ(run.accounts[1].deposits, perfMoney("1"));
    }
}

// An account lacking a row is marked and kept as long as another account has one for that date;
// the run stops only when no account does.
TEST_P(SourcesAndUsesTest, MarksMissingHistoryAndStopsWithoutAny)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 both = addAccount(QDate(2001, 5, 1));
    const qint32 beginningOnly = addAccount(QDate(2001, 5, 1));
    const qint32 endingOnly = addAccount(QDate(2001, 5, 1));
    const qint32 neither = addAccount(QDate(2001, 5, 1));
    const QDate start(2002, 12, 31);
    const QDate end(2003, 12, 31);
    // Cash in a row is the sum of its two amounts: 40 and 60 make the 100 expected at the
    // beginning, 100 and 50 the 150 at the end.
    addBalance(both, start, CashSeriesRow, "40", "60");
    addBalance(both, end, CashSeriesRow, "100", "50");
    addBalance(beginningOnly, start, CashSeriesRow, "10");
    addBalance(endingOnly, end, CashSeriesRow, "20");
    // Rows of other series never stand in for the Cash series.
    addBalance(neither, start, int(BalType::WholeAccount), "5");
    addBalance(neither, end, int(BalType::Equity), "5");
    addTrans(both, TransType::FundsIn, stock, QDate(2003, 3, 3), 50, "1");
    setUpLight({both, beginningOnly, endingOnly, neither}, QDate(2003, 1, 1), end);

    SourcesAndUsesRun run = nFirstSrcAndUsesOfCash(*engine, db());
    ASSERT_EQ(run.result, 4);
    struct Expected {
        const char* name;
        // Two marks added together: 1 for no ending row, 2 for no beginning row, and 3 for both.
        qint32 missing;
        const char* beginning;
        const char* ending;
        // Beginning cash plus the flows, without regard to the ending row: 100 and a deposit of 50
        // give 150, while the account with just an ending row of 20 computes 0.
        const char* computed;
    };
    const Expected expected[] = {
        {"both rows", 0, "100", "150", "150"},
        {"no ending row", 1, "10", "0", "10"},
        {"no beginning row", 2, "0", "20", "0"},
        {"neither", 3, "0", "0", "0"},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const CashFlowSummary& s = run.accounts[i];
        EXPECT_EQ(s.accountIndex, qint32(i));
        EXPECT_EQ(s.missingHistory(), expected[i].missing);
        EXPECT_EQ(s.beginningCash, perfMoney(expected[i].beginning));
        EXPECT_EQ(s.endingCash, perfMoney(expected[i].ending));
        EXPECT_EQ(s.computedEndingCash(), perfMoney(expected[i].computed));
    }

    // The stops build on one another, as nothing deleted is put back. The transactions are already
    // gone in the second and third, yet the message is about history, so history is checked before
    // transactions; with no rows at all the message names the start, so the beginning is checked
    // before the end.
    struct Stop {
        const char* name;
        bool dropTransactions;
        QDate dropHistoryAfter; ///< null: keep the history
        QString message;
    };
    const Stop stops[] = {
        {"no transactions", true, QDate(), QStringLiteral("There are no transaction records.")},
        {"no ending rows", false, QDate(2003, 6, 1),
         QStringLiteral("There are no Account History records for '%1'.").arg(FormatShortDate(end))},
        {"no rows at all", false, QDate(2001, 1, 1),
         QStringLiteral("There are no Account History records for '%1'.").arg(FormatShortDate(start))},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.name);
        if (s.dropTransactions)
            db().Execute("DELETE FROM trans");
        // Rows of 31 December 2002 survive the cut at 1 June 2003, which removes just the ending
        // ones; the cut at 1 January 2001 removes the rest.
        if (s.dropHistoryAfter.isValid())
            db().Execute("DELETE FROM balance WHERE end_date > ?", {atMidnight(s.dropHistoryAfter)});
        run = nFirstSrcAndUsesOfCash(*engine, db());
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(run.accounts.empty());
        ASSERT_EQ(run.messages.size(), 1);
        EXPECT_EQ(run.messages.front().text, s.message);
        EXPECT_TRUE(run.messages.front().critical);
        EXPECT_EQ(run.endMonthEnd, end) << "the period is still handed back";
    }
}

// Having nothing to report on is not an error: unlike missing history, it yields an empty run
// without a message.
TEST_P(SourcesAndUsesTest, NoLoadedAccountGivesNoRowsAndNoMessage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A new engine on the same database, to which no accounts have been loaded.
    engine = std::make_unique<positions::GetPortData>(db(), *choices);
    const SourcesAndUsesRun run = nFirstSrcAndUsesOfCash(*engine, db());
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.accounts.empty());
    EXPECT_TRUE(run.messages.isEmpty());
}

// A blank start is derived from opening dates, and here the only account has none, so no period
// can be found. Beside a dated account, as in the month-end test, an undated one does no harm.
TEST_P(SourcesAndUsesTest, AnswersAnErrorWhenNoAccountHasAnOpeningDate)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 undated = addAccount(QDate());
    setUpLight({undated}, QDate(), QDate(2003, 12, 31));
    const SourcesAndUsesRun run = nFirstSrcAndUsesOfCash(*engine, db());
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_TRUE(run.messages.front().text.startsWith(QStringLiteral("An error has occurred in nFirstSrcAndUsesOfCash.\n(")))
        << run.messages.front().text.toStdString();
    // Failures caught during the run are not critical, unlike the stops for missing records.
    EXPECT_FALSE(run.messages.front().critical);
}

// Every account starts from the same flows, 500 deposited and 300 spent, so with 1,000 at the
// beginning the computed ending cash is 1,200.
TEST_P(SourcesAndUsesTest, WritesOneRowPerAccountWithItsValuesAndNote)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        const char* endingCash; ///< nullptr: no ending row
        bool beginning;
        const char* title;
    };
    // The comparison is exact: 1,200.004 differs from 1,200 although both show as 1,200.00. A
    // missing row takes the place of that comparison, and when both rows are missing only the
    // beginning is noted.
    const Case cases[] = {
        {"equal ending cash", "1200.00", true, ""},
        {"ending cash 1,200.004", "1200.004", true, " ** Unequal Ending Balance Values **"},
        {"no ending row", nullptr, true, " ** NO Ending Balance in History **"},
        {"neither row", nullptr, false, " ** NO Beginning Balance in History **"},
    };
    QList<qint32> accounts;
    for (const Case& c : cases) {
        const qint32 a = addAccount(QDate(2001, 5, 1));
        accounts << a;
        if (c.beginning)
            addBalance(a, QDate(2003, 2, 28), CashSeriesRow, "1000");
        if (c.endingCash)
            addBalance(a, QDate(2003, 8, 31), CashSeriesRow, "0", c.endingCash);
        addTrans(a, TransType::FundsIn, stock, QDate(2003, 4, 1), 500, "1");
        addTrans(a, TransType::Purchase, stock, QDate(2003, 4, 2), 300, "1");
    }
    // The dates move to 28 February and 31 August, the days on which the balances were stored
    // above.
    setUpLight(accounts, QDate(2003, 3, 1), QDate(2003, 9, 20));
    const SourcesAndUsesRun run = nFirstSrcAndUsesOfCash(*engine, db());
    ASSERT_EQ(run.result, 4);

    // The deposits field appears three times: under its own alias, under a foreign one, and with a
    // capital letter. The first two are filled and the third is not.
    auto rc = tableOf({QStringLiteral("accounts.Title"), QStringLiteral("srcanduse.start_value"),
                       QStringLiteral("srcanduse.deposits"), QStringLiteral("elsewhere.deposits"),
                       QStringLiteral("srcanduse.Deposits"), QStringLiteral("srcanduse.purchases"),
                       QStringLiteral("srcanduse.end_value")});
    test::TitleRecordColumns records(*engine);
    QDate start;
    QDate end;
    AssignSrcAndUseData(run, *rc, records, start, end);
    EXPECT_EQ(start, QDate(2003, 2, 28));
    EXPECT_EQ(end, QDate(2003, 8, 31));
    ASSERT_EQ(rc->RecordCount(), 4);
    rc->MoveFirst();
    // Rows come in the order in which the accounts were loaded, so row, case and account share one
    // index.
    for (size_t i = 0; i < std::size(cases); ++i, rc->MoveNext()) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rc->Cols(QStringLiteral("accounts.Title")).toString(),
                  QStringLiteral("Account %1%2").arg(accounts[qsizetype(i)]).arg(QString::fromLatin1(c.title)));
        // A missing beginning row shows as zero, not as an empty cell; the note in the title tells
        // the two apart.
        EXPECT_EQ(money(rc->Cols(QStringLiteral("srcanduse.start_value"))),
                  c.beginning ? QStringLiteral("1000.0000") : QStringLiteral("0.0000"));
        EXPECT_EQ(money(rc->Cols(QStringLiteral("srcanduse.deposits"))), QStringLiteral("500.0000"));
        EXPECT_EQ(money(rc->Cols(QStringLiteral("elsewhere.deposits"))), QStringLiteral("500.0000")) << "any alias";
        // Column names compare without case: the misspelt column is read by its place.
        EXPECT_EQ(money(rc->Cols(4)), QStringLiteral("(empty)")) << "exact field names only";
        EXPECT_EQ(money(rc->Cols(QStringLiteral("srcanduse.purchases"))), QStringLiteral("300.0000"));
        // This is the cash from history, not the computed figure: the second account shows
        // 1,200.004 and those without an ending row show zero.
        EXPECT_EQ(rc->Cols(QStringLiteral("srcanduse.end_value")).value<Currency>(),
                  c.endingCash ? perfMoney(c.endingCash) : Currency());
    }

    // Without a title column the rows still come, without notes.
    auto bare = tableOf({QStringLiteral("srcanduse.deposits")});
    AssignSrcAndUseData(run, *bare, records, start, end);
    EXPECT_EQ(bare->RecordCount(), 4);

    // A run that stopped gives no rows but still the period.
    SourcesAndUsesRun stopped;
    // Only the period is set, as a run that stops early leaves it, with no accounts to write.
    stopped.startMonthEnd = QDate(2003, 2, 28);
    stopped.endMonthEnd = QDate(2003, 8, 31);
    auto none = tableOf({QStringLiteral("accounts.Title")});
    AssignSrcAndUseData(stopped, *none, records, start, end);
    EXPECT_EQ(none->RecordCount(), 0);
    EXPECT_EQ(end, QDate(2003, 8, 31));
}

} // namespace

// Supplies the parameters without which the TEST_P bodies above would not run.
TAVRELL_BOTH_ENGINES(SourcesAndUsesTest);

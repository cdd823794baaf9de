/*
 * Checks the summary of managed assets per account, split into equity, fixed, cash, direct and
 * other. A test fills the office, sets the engine up for accounts and a period, and calls
 * nFirstManagedAssets, which takes the values from the saved history when the period ends on a
 * month end and otherwise works them out from the transactions; a day still to come is replaced by
 * today. The result is compared twice, as amounts in the run and as the report rows that
 * AssignManagedAssetsData writes from it.
 */
#include "performance/AssetsUnderManagement.h"

#include "HistoryReportOffice.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "performance/AcctHistValues.h"
#include "support/ScriptedMessages.h"

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::trading::AssetClass;
using tavrell::trading::TransType;
using tavrell::test::perfMoney;

namespace {

/// The five series and the total of a summary as text.
QString managedSeriesOf(const ManagedAssetsSummary& s)
{
    // The expected texts below follow this order: equity, fixed, cash, direct, other, then their
    // total.
    return QStringList{s.equity.toString(2), s.fixed.toString(2), s.cash.toString(2),
                       s.direct.toString(2), s.other.toString(2), s.total().toString(2)}
        .join(u'|');
}

// The last two names differ in letter case alone. The lower-case total is filled, the other stays
// unset and shows as "(empty)" at the end of each expected row.
const QStringList ManagedColumns{QStringLiteral("accounts.Title"),   QStringLiteral("managedassets.equity"),
                                 QStringLiteral("managedassets.fixed"), QStringLiteral("managedassets.cash"),
                                 QStringLiteral("managedassets.direct"), QStringLiteral("managedassets.other"),
                                 QStringLiteral("managedassets.total"), QStringLiteral("managedassets.Total")};

class AssetsUnderManagementTest : public test::HistoryReportOfficeTest {
protected:
    qint32 stock = 0;
    qint32 funds = 0;

    void SetUp() override
    {
        HistoryReportOfficeTest::SetUp();
        // A skip or fatal failure in the base SetUp merely returns from that function, so the
        // check has to be repeated here before products are added to an office that was not set
        // up.
        if (IsSkipped() || HasFatalFailure())
            return;
        stock = addTypedProduct(QStringLiteral("STOCK"), AssetClass::Equity, 1);
        funds = addProduct(QStringLiteral("***FUNDS***"), int(AssetClass::Cash));
    }

    /// The rows `run` writes: title and the six value columns, "|"-joined.
    QStringList rowsOf(const ManagedAssetsRun& run)
    {
        auto rc = tableOf(ManagedColumns);
        // Works on the engine as the run left it: an account the engine no longer holds gets no
        // title in its row, just the note that its values could not be computed.
        test::TitleRecordColumns records(*engine);
        AssignManagedAssetsData(run, *rc, records);
        QStringList rows;
        for (rc->MoveFirst(); !rc->eof(); rc->MoveNext()) {
            QStringList cells{rc->Cols(0).toString()};
            for (int c = 1; c < rc->FieldCount(); ++c)
                cells << money(rc->Cols(c));
            rows << cells.join(u'|');
        }
        return rows;
    }
};

TEST_P(AssetsUnderManagementTest, AMonthEndReadsTheSavedSeries)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QDate monthEnd(2003, 3, 31);
    const qint32 example = addAccount(QDate(2001, 1, 1));
    const qint32 fixedOnly = addAccount(QDate(2001, 1, 1));
    const qint32 without = addAccount(QDate(2001, 1, 1));
    // The whole account's 900 is not used: the total is the sum of the five series, here 500 + 350
    // = 850.
    addBalance(example, monthEnd, int(BalType::WholeAccount), "0", "900");
    addBalance(example, monthEnd, int(BalType::Equity), "0", "500");
    // The last two arguments are cash balance and market value. The cash series adds them, 100 +
    // 250 = 350, while the others take the market value alone.
    addBalance(example, monthEnd, int(BalType::Cash), "100", "250");
    // A cash balance on another series is the whole account's, never the Fixed series'.
    addBalance(fixedOnly, monthEnd, int(BalType::Fixed), "77", "40");
    addBalance(fixedOnly, monthEnd, int(BalType::Direct), "0", "3");
    addBalance(fixedOnly, monthEnd, int(BalType::Other), "0", "4");
    // Another month end is not this one.
    addBalance(without, QDate(2003, 2, 28), int(BalType::Equity), "0", "999");
    setUpLight({example, fixedOnly, without}, QDate(2003, 1, 1), monthEnd);

    const ManagedAssetsRun run = nFirstManagedAssets(*engine, db(), Visibility::everyone());
    // The result counts the accounts listed, including the one without history, which gets a row
    // of zeros and a note in its title.
    ASSERT_EQ(run.result, 3);
    EXPECT_TRUE(run.fromHistory);
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_EQ(managedSeriesOf(run.accounts[0]), QStringLiteral("500.00|0.00|350.00|0.00|0.00|850.00"));
    EXPECT_EQ(managedSeriesOf(run.accounts[1]), QStringLiteral("0.00|40.00|0.00|3.00|4.00|47.00"));
    EXPECT_EQ(managedSeriesOf(run.accounts[2]), QStringLiteral("0.00|0.00|0.00|0.00|0.00|0.00"));
    EXPECT_EQ(rowsOf(run),
              (QStringList{
                  QStringLiteral("Account %1|500.0000|0.0000|350.0000|0.0000|0.0000|850.0000|(empty)").arg(example),
                  QStringLiteral("Account %1|0.0000|40.0000|0.0000|3.0000|4.0000|47.0000|(empty)").arg(fixedOnly),
                  QStringLiteral("Account %1 ** NO Account Balance History **|0.0000|0.0000|0.0000|0.0000|0.0000|"
                                 "0.0000|(empty)")
                      .arg(without)}));

    // Leaves February's row as the sole history, so no account has one for the month end and the
    // run gives a critical message and no accounts, instead of three rows of zeros.
    db().Execute("DELETE FROM balance WHERE end_date > ?", {atMidnight(QDate(2003, 3, 1))});
    const ManagedAssetsRun none = nFirstManagedAssets(*engine, db(), Visibility::everyone());
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.accounts.empty());
    ASSERT_EQ(none.messages.size(), 1);
    EXPECT_EQ(none.messages.front().text, QStringLiteral("There are no Account History records."));
    EXPECT_TRUE(none.messages.front().critical);
}

TEST_P(AssetsUnderManagementTest, AnotherDayIsValuedFromTheTransactions)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    test::ScriptedMessages messages;
    const qint32 valued = addAccount(QDate(2001, 1, 1));
    // An account of another employee's contact: the valuation, asked for
    // what employee 5 may see, cannot load it.
    const qint64 otherContact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {9});
    const qint32 broken = qint32(db().insertReturningKey(
        "INSERT INTO files (intype, ownerid, DateOpen) VALUES (2, ?, ?)", {otherContact, atMidnight(QDate(2001, 1, 1))}));
    const qint32 quiet = addAccount(QDate(2001, 1, 1));
    // Worked through to 30 March: 5000 paid in less 100 x 10 for the stock leaves 4000 in cash,
    // and 100 shares at that day's price of 12 are worth 1200, together 5200. Counting the
    // purchase of 31 March would give 200 shares and 3000 in cash.
    addTrans(valued, TransType::FundsIn, funds, QDate(2003, 2, 3), 5000, "1");
    addTrans(valued, TransType::Purchase, stock, QDate(2003, 2, 5), 100, "10");
    addTrans(valued, TransType::Purchase, stock, QDate(2003, 3, 31), 100, "10"); // after the day
    addPrice(stock, QDate(2003, 3, 30), "12");
    // The history of the month end before is never read for another day.
    addBalance(valued, QDate(2003, 2, 28), int(BalType::Equity), "0", "999");
    addTrans(broken, TransType::Purchase, stock, QDate(2003, 2, 5), 100, "10");
    addTrans(quiet, TransType::FundsIn, funds, QDate(2003, 2, 3), 70, "1");
    setUpLight({valued, broken, quiet}, QDate(2003, 1, 15), QDate(2003, 3, 30));

    const ManagedAssetsRun run = nFirstManagedAssets(*engine, db(), Visibility::owners({5}));
    // The account that cannot be loaded still counts and keeps its place in the list, marked
    // notComputed with zeros, and its failure does not stop the account after it from being
    // valued.
    ASSERT_EQ(run.result, 3);
    EXPECT_FALSE(run.fromHistory);
    EXPECT_EQ(managedSeriesOf(run.accounts[0]), QStringLiteral("1200.00|0.00|4000.00|0.00|0.00|5200.00"));
    EXPECT_TRUE(run.accounts[1].notComputed);
    EXPECT_EQ(managedSeriesOf(run.accounts[1]), QStringLiteral("0.00|0.00|0.00|0.00|0.00|0.00"));
    EXPECT_EQ(managedSeriesOf(run.accounts[2]), QStringLiteral("0.00|0.00|70.00|0.00|0.00|70.00"));
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_TRUE(
        run.messages.front().text.startsWith(QStringLiteral("Error while trying to Calculate Account Value History. \n(")))
        << run.messages.front().text.toStdString();

    // The engine holds the report's accounts (those the user may see) and day again.
    const auto reloaded = [&] {
        QList<qint32> ids;
        for (const positions::Account& a : engine->accounts())
            ids << a.id;
        return ids;
    };
    EXPECT_EQ(reloaded(), (QList<qint32>{valued, quiet}));
    EXPECT_EQ(engine->end(), QDate(2003, 3, 30));
    EXPECT_EQ(rowsOf(run),
              (QStringList{
                  QStringLiteral("Account %1|1200.0000|0.0000|4000.0000|0.0000|0.0000|5200.0000|(empty)").arg(valued),
                  QStringLiteral(" ** values could not be computed **|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|(empty)"),
                  QStringLiteral("Account %1|0.0000|0.0000|70.0000|0.0000|0.0000|70.0000|(empty)").arg(quiet)}));

    // A second run on the same engine values the same day again.
    const ManagedAssetsRun again = nFirstManagedAssets(*engine, db(), Visibility::owners({5}));
    // The first run reloaded the engine with the two accounts employee 5 may see, so the second
    // lists two and the quiet account moves from index 2 to 1.
    ASSERT_EQ(again.result, 2);
    EXPECT_EQ(managedSeriesOf(again.accounts[0]), managedSeriesOf(run.accounts[0]));
    EXPECT_EQ(managedSeriesOf(again.accounts[1]), managedSeriesOf(run.accounts[2]));
    EXPECT_EQ(reloaded(), (QList<qint32>{valued, quiet}));
}

// A day still to come has no prices: valued at them, every holding read as
// worth nothing and was listed as missing. It is valued as of today.
TEST_P(AssetsUnderManagementTest, ADayAfterTodayIsValuedAsOfTodayAndSaysSo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QDate today = QDate::currentDate();
    const QDate after = today.addMonths(2);
    // Must not be a month end, so that the loop below covers both kinds of day: if two months on
    // falls on 30 April, this gives 29 April and the second pass takes the 30th.
    const QDate asked = after.day() == after.daysInMonth() ? after.addDays(-1) : after;
    const qint32 account = addAccount(QDate(2001, 1, 1));
    // The current cash balance is used as it stands for a valuation as of today; the purchase of
    // 100 at 8 is not taken off it again.
    db().Execute("UPDATE files SET cashbal = ? WHERE id = ?", {QVariant::fromValue(perfMoney("250")), account});
    addTrans(account, TransType::Purchase, stock, today.addMonths(-1), 100, "8");
    // Today a month end: its saved history is what today is worth.
    if (today.day() == today.daysInMonth()) {
        // These amounts equal what the valuation gives, 1000 and 250, so the expected text holds
        // on whichever day the test runs.
        addBalance(account, today, int(BalType::Equity), "0", "1000");
        addBalance(account, today, int(BalType::Cash), "250", "0");
    }
    for (const QDate& end : {asked, lastDayOfMonthOf(after)}) {
        SCOPED_TRACE(end.toString(Qt::ISODate).toStdString());
        setUpLight({account}, QDate(2001, 1, 1), end);
        const ManagedAssetsRun run = nFirstManagedAssets(*engine, db(), Visibility::everyone());
        ASSERT_EQ(run.result, 1);
        // The run reports the day it really valued, while the engine goes back to the period the
        // report asked for, as checked at the end of the loop.
        EXPECT_EQ(run.day, today);
        // The stock at its current price of 10, the account's cash.
        EXPECT_EQ(managedSeriesOf(run.accounts[0]), QStringLiteral("1000.00|0.00|250.00|0.00|0.00|1250.00"));
        EXPECT_EQ(run.missingPrices.GetCount(), 0);
        ASSERT_EQ(run.messages.size(), 1);
        EXPECT_EQ(run.messages.front().text,
                  QStringLiteral("The report period ends on %1, after today. The assets are valued as of today, %2.")
                      .arg(FormatShortDate(end), FormatShortDate(today)));
        // The engine keeps the report's own period.
        EXPECT_EQ(engine->end(), end);
    }
}

TEST_P(AssetsUnderManagementTest, NoLoadedAccountGivesNoRowsAndNoMessage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A fresh engine with no set-up holds no accounts. That gives an empty result without a
    // message, unlike accounts that are loaded but have no history.
    engine = std::make_unique<positions::GetPortData>(db(), *choices);
    const ManagedAssetsRun run = nFirstManagedAssets(*engine, db(), Visibility::everyone());
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_TRUE(rowsOf(run).isEmpty());
}

} // namespace

// Runs the suite once for each database engine; a TEST_P suite that is never instantiated runs
// none of its tests.
TAVRELL_BOTH_ENGINES(AssetsUnderManagementTest);

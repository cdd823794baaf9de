// Block trading: the shares each account must buy or sell to bring one
// product to a share of a base, their cost and the cash left, as the report
// run gathers them, and the arithmetic of one account's line.
#include "ScreeningFixture.h"

#include "analysis/BlockTrading.h"
#include "analysis/ManagerialReports.h"
#include "foundation/TypedEntries.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::analysis;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

// Price and commission come as text so that they are parsed as exact decimals. The results are
// dereferenced unchecked, so a caller must pass text that parses. The defaults stand for the whole
// portfolio as base (3) and for both buys and sales (2).
performance::BlockTradeCriteria criteria(qint32 product, const char* price, const char* commission, double lot,
                                         bool round, double percentage, int base = 3, int show = 2)
{
    performance::BlockTradeCriteria c;
    c.productId = product;
    c.price = *Price::parse(QString::fromLatin1(price));
    c.commission = *Price::parse(QString::fromLatin1(commission));
    c.lotSize = lot;
    c.roundShares = round;
    c.percentage = percentage;
    c.percentageBasis = base;
    c.show = show;
    return c;
}

Currency money(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// The 200 target shares less 120 owned leave 80, which the lot of 100 turns into 100. They cost 50
// each with the commission, so 5,000 is needed and 94,120 falls to 89,120.
TEST(BlockTradeLine, TheWorkedExampleAndTheRoundingToLots)
{
    // 5 % of 200,000 at 49 plus 1 commission is 200 shares; 120 owned.
    const BlockTradeLine example =
        blockTradeLine(criteria(1, "49", "1", 100, true, 5), money("200000"), 120, money("5880"), money("94120"));
    EXPECT_DOUBLE_EQ(example.sharesNeeded, 100);
    EXPECT_EQ(example.cashNeeded, money("5000"));
    EXPECT_EQ(example.finalCash, money("89120"));

    struct Case {
        const char* name;
        double owned;
        const char* base; ///< at a cost of 1 and 100 %, the target in shares
        double lot;
        bool round;
        // Signed: above 0 the account buys, below 0 it sells. The expected cash takes its sign
        // from here.
        double need;
        const char* price = "1";
        double percentage = 100;
    };
    // With the default price and percentage the need is simply base less owned: 649.9 - 500 =
    // 149.9. In the capped sale, 20 - 170 = -150 would round to -200, but only 170 are held. In
    // the case with 14,850 owned, 7.5 % of 20,000 is 1,500, or 15,000 shares at 0.10, which leaves
    // a need of exactly 150.
    const Case cases[] = {
        {"149.9 rounds down to a lot", 500, "649.9", 100, true, 100},
        {"150 rounds up", 500, "650", 100, true, 200},
        {"-150 rounds away from zero", 500, "350", 100, true, -200},
        {"-49 rounds to nothing", 500, "451", 100, true, 0},
        {"no rounding below a lot of 1", 500, "649.9", 0.5, true, 149.9},
        {"no rounding unless asked", 500, "649.9", 100, false, 149.9},
        {"a sale never exceeds the holding", 170, "20", 100, true, -170},
        // Exactly a lot and a half, at percentages and prices that no binary
        // fraction holds: never a hair short of the half.
        {"9 % of 100,000 at 2.40 is 3,750 shares", 0, "100000", 100, true, 3800, "2.4", 9},
        {"3 % of 250,000 at 1.20 is 6,250 shares", 0, "250000", 100, true, 6300, "1.2", 3},
        {"0.03 % of 500,000 at 1.00 is 150 shares", 0, "500000", 100, true, 200, "1", 0.03},
        {"7.5 % of 20,000 at 0.10, 14,850 owned", 14850, "20000", 100, true, 200, "0.1", 7.5},
        {"a sale of 150 rounds to 200", 300, "5000", 100, true, -200, "1", 3},
    };
    for (const Case& c : cases) {
        const BlockTradeLine line = blockTradeLine(criteria(1, c.price, "0", c.lot, c.round, c.percentage), money(c.base),
                                                   c.owned, Currency(), money("1000"));
        // The commission is 0 here, so cash is need times price: 3,800 x 2.40 = 9,120. Shares are
        // compared within a tolerance, money exactly.
        const Currency cash = Currency::fromDouble(c.need * QString::fromLatin1(c.price).toDouble());
        EXPECT_NEAR(line.sharesNeeded, c.need, 1e-9) << c.name;
        EXPECT_EQ(line.cashNeeded, cash) << c.name;
        EXPECT_EQ(line.finalCash, money("1000") - cash) << c.name;
    }
    // Unrounded, a third of a share costs what the third of the money was.
    const BlockTradeLine third = blockTradeLine(criteria(1, "3", "0", 100, false, 100), money("1"), 0, Currency(), Currency());
    EXPECT_NEAR(third.sharesNeeded, 1.0 / 3, 1e-8);
    EXPECT_EQ(third.cashNeeded, money("1"));
}

// Runs the block trade report against a database. A test sets up its accounts, puts the criteria
// into asked and then calls rows(), which runs the report and hands back its lines as text.
class BlockTradingTest : public ScreeningFixture {
protected:
    // Filled in SetUp and lent to every run by pointer, so it has to live as long as the fixture.
    ReportGatherers gatherers;
    // Read when a run asks for its criteria, so it must be set before rows() is called. Left
    // empty, it plays the user who cancels.
    std::optional<performance::BlockTradeCriteria> asked;
    qint32 xyz = 0;
    qint32 bonds = 0;

    void SetUp() override
    {
        ScreeningFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lambda captures the fixture, not the value, so a test can change asked between two
        // runs.
        addManagerialGatherers(gatherers, {.blockTrade = [this] { return asked; }});
        choices->LoadChoices(QStringLiteral("prodtypes"));
        // Both products carry the type code 1 and differ in the class code, 0 and 1. The test of
        // the bases depends on that difference.
        xyz = newProduct("XYZ", "49", 1, 0);
        bonds = newProduct("BND", "100", 1, 1);
    }
    // Writes the balances straight into the account's row without posting a transaction, so a run
    // that works cash out from transactions does not see this amount.
    qint32 accountWithCash(const char* number, const char* cash)
    {
        const qint32 id = newAccount(number);
        db().Execute("UPDATE files SET cashbal = ?, debtbal = ? WHERE id = ?",
                     {QVariant::fromValue(money(cash)), QVariant::fromValue(Currency()), id});
        return id;
    }
    /// "A": 120 of XYZ (5,880 at its price of 49), 1,000 bonds (100,000) and 94,120 of cash.
    qint32 mixedAccount()
    {
        // Together 94,120 + 5,880 + 100,000 make a portfolio of 200,000, the base of the worked
        // example.
        const qint32 account = accountWithCash("A", "94120");
        buy(account, xyz, QDate(2024, 1, 5), 120);
        buy(account, bonds, QDate(2024, 1, 5), 1000);
        return account;
    }
    // Returns one string per report row, its cells joined by "|". A run that did not start and a
    // run without rows both give an empty list; pass ran to tell them apart.
    QStringList rows(const QList<int>& accounts, const QDate& end = QDate::currentDate(), bool* ran = nullptr)
    {
        // The order here is the order of the cells in the expected strings: account, base value,
        // shares owned, shares needed, cash needed, final cash. The description is fetched too but
        // kept apart in lastDescription.
        const QStringList fields{"accounts.accnum", "assetalloc.marketval", "assetalloc.sharesowned",
                                 "assetalloc.sharesneeded", "assetalloc.cashneeded", "assetalloc.finalcash"};
        const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = BlockTradingKind,
                                  .detailFields = fields + QStringList{"assetalloc.description"}});
        ReportRunServices s = services();
        s.gatherers = &gatherers;
        ReportRun report(s);
        const bool started = report.Start(code(ReportGroupKind::Managerial), id, parameters(accounts, {}, end));
        if (ran)
            *ran = started;
        QStringList out;
        // Taken before the early return, so that it belongs to this run even when the run did not
        // start.
        lastNoRowsReason = report.noRowsReason();
        if (!started)
            return out;
        EXPECT_TRUE(report.parameters().StartDate.isNull()) << "dated by its end alone";
        catalog::RptContainer& rc = *report.ReportData();
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QStringList cells;
            for (const QString& f : fields)
                cells << cellText(rc.Cols(f));
            out << cells.join(u'|');
            lastDescription = rc.Cols(QStringLiteral("assetalloc.description")).toString();
        }
        return out;
    }
    // Holds the text of the last row read. A run without rows leaves the earlier text in place.
    QString lastDescription;
    QString lastNoRowsReason;
};
TAVRELL_BOTH_ENGINES(BlockTradingTest);

TEST_P(BlockTradingTest, EachAccountGetsItsTradeAsTheShowFilterKeeps)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 buyer = accountWithCash("BUY", "94120");  // 5,880 of XYZ, 100,000 of bonds
    buy(buyer, xyz, QDate(2024, 1, 5), 120);
    buy(buyer, bonds, QDate(2024, 1, 5), 1000);
    const qint32 idle = accountWithCash("IDLE", "10000");  // cash only: the whole portfolio counts it
    const qint32 seller = accountWithCash("SELL", "1000"); // 49,000 of XYZ
    buy(seller, xyz, QDate(2024, 1, 5), 1000);
    const QList<int> accounts{buyer, idle, seller};
    struct Case {
        const char* name;
        int show;
        QStringList rows;
        const char* suffix;
    };
    // The target is 5 % of each total at 50 a share. IDLE could hold 500 / 50 = 10 shares, which
    // rounds to no lot at all. SELL should hold 2,500 / 50 = 50 of its 1,000; the need of -950
    // rounds to -1,000, and the sale is also reckoned at 50.
    const QString b = "BUY|200000.00|120|100|5000.00|89120.00";
    const QString i = "IDLE|10000.00|0|0|0.00|10000.00";
    const QString s = "SELL|50000.00|1000|-1000|-50000.00|51000.00";
    // A need of 0 passes either filter, so IDLE appears in all three lists.
    const Case cases[] = {
        {"buys and sales", 2, {b, i, s}, ""},
        {"buys only: a need of 0 stays", 1, {b, i}, " (Buys Only)"},
        {"sales only", 0, {i, s}, " (Sales Only)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked = criteria(xyz, "49", "1", 100, true, 5, 3, c.show);
        EXPECT_EQ(rows(accounts), c.rows);
        EXPECT_EQ(lastDescription, QStringLiteral("XYZ at $49.00 to attain 5.00% of total portfolio") + c.suffix);
    }
}

// For the class, 5 % of 5,880 is 294, or 5.88 shares; less 120 that is -114.12, rounded to -100.
// For the type, 5 % of 105,880 is 5,294, or 105.88 shares, so -14.12 unrounded and 706 of cash
// come back.
TEST_P(BlockTradingTest, TheBaseComesFromTheProductsOwnCodes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = mixedAccount();
    // Base 1: XYZ's class, Equity: the bonds and the cash are no part of it.
    asked = criteria(xyz, "49", "1", 100, true, 5, 1);
    EXPECT_EQ(rows({account}), QStringList{"A|5880.00|120|-100|-5000.00|99120.00"});
    EXPECT_EQ(lastDescription, QStringLiteral("XYZ at $49.00 to attain 5.00% of Equity"));
    // Base 0: the product type of XYZ, Stock, which the bonds share here.
    asked = criteria(xyz, "49", "1", 1, false, 5, 0);
    EXPECT_EQ(rows({account}), QStringList{"A|105880.00|120|-14.12|-706.00|94826.00"});
    EXPECT_EQ(lastDescription, QStringLiteral("XYZ at $49.00 to attain 5.00% of Stock"));
}

TEST_P(BlockTradingTest, APastEndWithoutMonthEndHistoryWorksTheCashOut)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 cashProduct = newProduct("***CASH***", "1", 20, 2);
    const qint32 account = accountWithCash("PAST", "999");  // today's cash: not the end's
    // The run has to rebuild the cash from these postings: 10,000 paid in less 100 x 49 is 5,100.
    // Had it used the stored 999, both base and final cash would differ.
    post(account, cashProduct, TransType::FundsIn, QDate(2024, 1, 2), 10000, "1");
    buy(account, xyz, QDate(2024, 2, 1), 100, "49");
    // The trade price of 50 differs from the 49 at which the holding is valued: 1,000 / 50 gives
    // the 20 shares, while the base stays at 10,000.
    asked = criteria(xyz, "50", "0", 1, false, 10);
    // 4,900 of XYZ and 5,100 of cash on 30 June: 20 shares of 100 target, 80 to sell.
    EXPECT_EQ(rows({account}, QDate(2024, 6, 30)), QStringList{"PAST|10000.00|100|-80|-4000.00|9100.00"});
}

TEST_P(BlockTradingTest, ATradeLargerThanTheOfficeCanHoldIsToldByItsFigure)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 rich = accountWithCash("RICH", "900000000000000");
    buy(rich, xyz, QDate(2024, 1, 5), 1);
    asked = criteria(xyz, "49", "0", 1, false, 1000); // ten times the account: 9,000,000,000,000,000 to spend
    // Stands before the run so that the message raised during it is recorded.
    ScriptedMessages messages;
    bool ran = false;
    EXPECT_TRUE(rows({rich}, QDate::currentDate(), &ran).isEmpty()) << "no row of a trade worked out in part";
    // The run counts as started although it yields no row: the oversized figure is told in a
    // message, not by a failed start.
    EXPECT_TRUE(ran);
    EXPECT_EQ(messages.texts(), QStringList{amountTooLargeText(QStringLiteral("Cash Needed"))});
}

TEST_P(BlockTradingTest, AProductDeletedSinceItWasChosenIsToldAndTradesNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = mixedAccount();
    // The criteria hold just the product's id, so they still name it after the rows below are
    // deleted.
    asked = criteria(xyz, "49", "1", 100, true, 5);
    // Deleted at another workstation while the criteria were asked: its
    // trades go with it, the bonds stay.
    db().Execute("DELETE FROM trans WHERE prod_id = ?", {xyz});
    db().Execute("DELETE FROM products WHERE id = ?", {xyz});
    ScriptedMessages messages;
    bool ran = false;
    EXPECT_TRUE(rows({account}, QDate::currentDate(), &ran).isEmpty()) << "no trade of a product that is gone";
    EXPECT_TRUE(ran);
    EXPECT_EQ(lastNoRowsReason, "The product chosen for the trade no longer exists; the report shows no rows.");
    EXPECT_TRUE(messages.texts().isEmpty()) << "told once, by the report's note";
}

TEST_P(BlockTradingTest, CancelledCriteriaEndTheReportAndNoProductAsksNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 empty = accountWithCash("E", "5");
    bool ran = false;
    asked = criteria(xyz, "49", "1", 100, true, 5);
    EXPECT_TRUE(rows({empty}, QDate::currentDate(), &ran).isEmpty());
    EXPECT_TRUE(ran) << "no product traded: no rows, nothing asked";
    // An empty answer means the criteria were cancelled. Unlike the account without products,
    // which starts and shows nothing, this run must not start.
    asked.reset();
    rows({accountPat}, QDate::currentDate(), &ran);
    EXPECT_FALSE(ran);
}

} // namespace

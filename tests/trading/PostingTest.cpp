/*
 * Posts trades against a test database and reads back what they left: rows and lot quantities in
 * trans, the account's cash and date of last trade in files. A trade is built by
 * PostingOffice::trade, goes through office->post to PostTheTrade and comes back as a
 * PostingResult, which is then checked against the stored state. The refusal tests take cash and
 * row counts around the post, so a half-stored trade would show. Other tests count round trips to
 * the server, post from two connections at once, and drive amounts past what Currency can hold.
 * The fixture builds a fresh office before each test, so accounts and lots do not carry over.
 */
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "trading/LotReplay.h"
#include "trading/Posting.h"

#include "PostingTestSupport.h"

#include <atomic>
#include <thread>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

// The usual trade day. The split in StoredLotColumns falls after it and the seeded fund lots
// before it, so a trade on this day can draw on those lots and is adjusted by that split.
const QDateTime PostedDay = day(3, 15);

class PostingTest : public PostingDbTest {};
TAVRELL_BOTH_ENGINES(PostingTest);

// Runs each trade type on its own new account holding 1000 fund units, then compares the result,
// the rows added, the cash and the date of last trade. Quantity times the price of 10 gives the
// cash: a purchase of 10 moves -100, a dividend on 5 moves 50. With the cash kept in the fund, the
// balance stays 0 and a fund row carries the money instead.
TEST_P(PostingTest, WhatEachKindOfTradeStoresAndMoves)
{
    ScriptedMessages messages;
    const QDateTime later = day(6, 1);
    // The posted day again, but at three in the afternoon. A trade at midnight of that day must
    // not pull the stored time back, so the comparison has to be made on date and time together.
    const QDateTime sameDayLater(PostedDay.date(), QTime(15, 0));
    struct Case {
        const char* name;
        AccountSetup account;
        bool ownFund; ///< the trade is in the account's cash fund
        TransType type;
        double quantity;
        PostingResult result;
        int tradeRows;   ///< rows of the traded product stored
        int fundRows;    ///< rows of the fund beside the seeded lot
        const char* cash;
        // Left invalid where the trade must not touch the date; a Null last_trade converts to an
        // invalid QDateTime, so the two compare equal.
        QDateTime lastTradeAfter;
    };
    const AccountSetup freeCash;
    const AccountSetup inFund{.inFund = true};
    const AccountSetup noClosedCash{.closedCash = false};
    const AccountSetup noPerformance{.performance = false};
    // The three last-trade cases cover both directions: a stored date later than the trade stays,
    // an earlier one moves up to the trade's day. Deliveries, dividends, splits and capital
    // returns leave the date Null, while purchases and reinvestments set it. Without Closed Cash
    // the purchase still moves the date although the cash stays at 0.
    const Case cases[] = {
        {"reinvestment", freeCash, false, TransType::Reinvestment, 10, PostingResult::Done, 1, 0, "-100", PostedDay},
        {"purchase", freeCash, false, TransType::Purchase, 10, PostingResult::Done, 1, 0, "-100", PostedDay},
        {"sale of nothing", freeCash, false, TransType::Sale, 10, PostingResult::NoOpenLots, 0, 0, "0", {}},
        {"purchase paid from the fund", inFund, false, TransType::Purchase, 10, PostingResult::Done, 1, 1, "0", PostedDay},
        {"purchase of the account's own fund", inFund, true, TransType::Purchase, 100, PostingResult::Done, 1, 0, "0", PostedDay},
        {"deliver in of the fund", inFund, true, TransType::DeliverIn, 100, PostingResult::Done, 2, 0, "0", {}},
        {"last trade older", AccountSetup{.lastTrade = later}, false, TransType::Purchase, 1, PostingResult::Done, 1, 0, "-10", later},
        {"last trade on the same day", AccountSetup{.lastTrade = sameDayLater}, false, TransType::Purchase, 1,
         PostingResult::Done, 1, 0, "-10", sameDayLater},
        {"last trade earlier", AccountSetup{.lastTrade = day(1, 2)}, false, TransType::Purchase, 1, PostingResult::Done, 1, 0,
         "-10", PostedDay},
        {"dividend without Performance", noPerformance, false, TransType::DividendIncome, 5, PostingResult::CashOnlyNotPosted,
         0, 0, "0", {}},
        {"dividend without Closed Cash", noClosedCash, false, TransType::DividendIncome, 5, PostingResult::Done, 1, 0, "0", {}},
        {"dividend to free cash", freeCash, false, TransType::DividendIncome, 5, PostingResult::Done, 1, 0, "50", {}},
        {"dividend into the fund", inFund, false, TransType::DividendIncome, 5, PostingResult::Done, 1, 1, "0", {}},
        {"purchase without Closed Cash keeps last trade moving", noClosedCash, false, TransType::Purchase, 10,
         PostingResult::Done, 1, 0, "0", PostedDay},
        {"split", freeCash, false, TransType::Split, 2, PostingResult::Done, 0, 0, "0", {}},
        {"deliver in to client", freeCash, false, TransType::DeliverInToClient, 10, PostingResult::Done, 1, 0, "-100", {}},
        {"capital return", freeCash, false, TransType::CapitalReturn, 10, PostingResult::Done, 1, 0, "100", {}},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account(c.account);
        // Seeded in every case, also where the account does not use the fund, so the row
        // arithmetic below can take off one lot without asking which case it is.
        office->fundLot(acct, 1000, day(1, 2));
        const qint32 prod = c.ownFund ? office->fund : office->stock;
        const PostingResult got = office->post(PostingOffice::trade(acct, prod, c.type, c.quantity, "10", PostedDay));
        // The seeded lot is taken off, leaving the rows that posting added to the fund.
        const int fundRows = office->rows(acct, office->fund) - 1;
        EXPECT_EQ(got, c.result) << c.name;
        // When the fund itself is traded, the seeded lot is among the rows of the traded product
        // and has to come off here as well. The deliver in of the fund then counts 2 rows beside
        // the seed.
        EXPECT_EQ(office->rows(acct, prod) - (c.ownFund ? 1 : 0), c.tradeRows) << c.name;
        // For a trade in the fund both counts would look at the same rows, so the fund count is
        // left to the check above.
        if (!c.ownFund) {
            EXPECT_EQ(fundRows, c.fundRows) << c.name;
        }
        EXPECT_EQ(office->cash(acct), money(c.cash)) << c.name << ": " << office->cash(acct).toString().toStdString();
        EXPECT_EQ(office->lastTrade(acct).toDateTime(), c.lastTradeAfter) << c.name;
    }
    // The outcomes that store nothing, NoOpenLots and CashOnlyNotPosted, are told by the result
    // alone; a message box in one of these cases would fail the test.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

// Checks the split-adjusted columns of a new lot. The split doubles the quantity on June 1, so 10
// units at 10 bought before it are stored as 20 on hand at 5, and the fees of 8 become 4 per
// share. A purchase on the split's own day or later keeps 10, 10 and 8.
TEST_P(PostingTest, StoredLotColumns)
{
    const qint32 acct = office->account({});
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, decimals, rounding)"
                 " VALUES (?, ?, 2, 1, 0, ?)",
                 {office->stock, day(6, 1), false});
    struct Case {
        const char* name;
        TransType type;
        QDateTime date;
        double onHand;
        double atHome;
        const char* adjustedPrice;
        const char* fees;
        // A reinvestment is stored under the same type as a purchase, 0, and differs by its flag;
        // a reader of the table needs both columns to tell the two apart.
        int typeStored;
        int flagsStored;
    };
    const Case cases[] = {
        {"reinvestment", TransType::Reinvestment, day(7, 1), 10, 0, "10", "8", 0, TransFlags::Reinvest},
        {"purchase before a split", TransType::Purchase, PostedDay, 20, 0, "5", "4", 0, 0},
        {"purchase after the split", TransType::Purchase, day(7, 1), 10, 0, "10", "8", 0, 0},
        {"purchase on the split's day", TransType::Purchase, day(6, 1), 10, 0, "10", "8", 0, 0},
        {"deliver in to client before the split", TransType::DeliverInToClient, PostedDay, 20, 20, "5", "4", 4, 0},
    };
    for (const Case& c : cases) {
        Transaction t = PostingOffice::trade(acct, office->stock, c.type, 10, "10", c.date);
        // Three separate fees, 5 + 2 + 1, so the expected 8 proves that the stored fee column adds
        // them up rather than taking one.
        t.fCommissions = money("5");
        t.fMiscFees = money("2");
        t.fSecFees = money("1");
        ASSERT_EQ(office->post(t), PostingResult::Done) << c.name;
        // The cases share one account and product, so the newest row, first by descending id, is
        // the one just posted.
        auto rs = db().OpenRecordset("SELECT * FROM trans ORDER BY id DESC");
        EXPECT_DOUBLE_EQ(rs->Cols("qonhand").toDouble(), c.onHand) << c.name;
        EXPECT_DOUBLE_EQ(rs->Cols("qathome").toDouble(), c.atHome) << c.name;
        EXPECT_EQ(rs->Cols("UnitPriceAdj").value<Price>(), price(c.adjustedPrice)) << c.name;
        EXPECT_EQ(rs->Cols("CarryPriceAdj").value<Price>(), price(c.adjustedPrice)) << c.name;
        EXPECT_EQ(rs->Cols("AllFeesPerShareAdj").value<Price>(), price(c.fees)) << c.name;
        EXPECT_EQ(rs->Cols("typeoftrans").toInt(), c.typeStored) << c.name;
        // Masked, since the other flag bits are not what this case is about.
        EXPECT_EQ(rs->Cols("flags").toInt() & TransFlags::Reinvest, c.flagsStored) << c.name;
    }
    // What posting stored is what a recalculation of the product finds.
    EXPECT_EQ(RecalcQuantityOnHand(db(), office->stock, 0, PostingToday.endOfDay()).rewritten, 0);
}

// A purchase of 100 followed by a sale of 30 must cut the lot itself down to 70, not just add a
// sale row, and the proceeds of 30 x 12 must reach the account's cash.
TEST_P(PostingTest, ASaleRelievesItsLotAndBringsCash)
{
    const qint32 acct = office->account({});
    ASSERT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 100, "10", day(1, 5))),
              PostingResult::Done);
    ASSERT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Sale, 30, "12", PostedDay)),
              PostingResult::Done);
    // Purchases are stored as type 0 and the sale is not, so this reads the one lot there is.
    EXPECT_EQ(db().scalar("SELECT qonhand FROM trans WHERE typeoftrans = 0").toDouble(), 70);
    EXPECT_EQ(office->cash(acct), money("-640")); // -1000 + 360
}

// Guards the batching of statements: a posting must send what it can together instead of waiting
// for one answer after another. It compares two counters of the connection, round trips and
// statements run, taken around a single post, and then checks that the batched work still left the
// right quantities and cash.
TEST_P(PostingTest, APurchaseAndASaleWaitForTheServerOnceForTheAccountAndTheCommit)
{
    const qint32 acct = office->account({});
    // Gives the later sale a lot to relieve; it is posted before the counters are first read and
    // so stays out of the figures.
    ASSERT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 100, "10", day(1, 5))),
              PostingResult::Done);
    // What posting one trade costs, beside the same trade's statements
    // waited for one by one: the trade row, the account's cash and date of
    // last trade go out with the commit.
    const auto trips = [&](TransType type, const char* price) {
        // Both counters run on for the life of the connection, so the cost of one post is the
        // difference between two readings. The pair returned is trips first, statements second.
        const qint64 before = db().roundTrips();
        const qint64 statements = db().statementsRun();
        EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, type, 10, price, PostedDay)),
                  PostingResult::Done);
        return std::pair(db().roundTrips() - before, db().statementsRun() - statements);
    };
    const auto [purchaseTrips, purchaseStatements] = trips(TransType::Purchase, "10");
    const auto [saleTrips, saleStatements] = trips(TransType::Sale, "12");
    // Expectations on trips hold for PostgreSQL alone; on the other engine the trades are still
    // posted and the stored values below still checked.
    if (db().engine() == Engine::PostgreSQL) {
        // The BEGIN, the plans' setting, the account's read, the product's
        // and the look for later splits (its text prepared with it, a
        // statement more) in one; the trade row, the account's update and
        // the commit in one.
        EXPECT_EQ(purchaseTrips, purchaseStatements - 6);
        // The close's row goes before the replay's read, the lot's rewrite
        // with the account's update and the commit (a text queued the first
        // time is prepared in the same round trip, one statement more).
        EXPECT_LE(saleTrips, saleStatements - 3);
    }
    // The lots hold 100 + 10 - 10. The sum is taken over both lots, so the check does not depend
    // on which of them the sale relieved.
    EXPECT_EQ(db().scalar("SELECT sum(qonhand) FROM trans WHERE typeoftrans = 0").toDouble(), 100);
    EXPECT_EQ(office->cash(acct), money("-980")); // -1000 - 100 + 120
}

// Pins the exact number of round trips for a purchase and for a sale that closes two lots. The
// whole round is posted twice on different accounts: the first run makes the statement texts known
// to the connection, the second is the one measured. A change that adds a read to posting, or
// waits for a write before the commit, moves these numbers.
TEST_P(PostingTest, APurchaseAndASaleOverTwoLotsWaitForTheServerOnlyToRead)
{
    // Two purchases and a FIFO sale over both lots; the round trips of the
    // second purchase and the sale, the statements' texts known already.
    struct Trips {
        qint64 purchase = 0;
        qint64 sale = 0;
    };
    // Posts the three trades in date order and counts the last two. The first purchase is there to
    // make the second lot matter and is not measured.
    const auto postRound = [&](qint32 acct) {
        Trips trips;
        EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 100, "10", day(1, 5))),
                  PostingResult::Done);
        qint64 before = db().roundTrips();
        EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 50, "11", day(2, 5))),
                  PostingResult::Done);
        trips.purchase = db().roundTrips() - before;
        before = db().roundTrips();
        // 120 units against lots of 100 and 50: the first lot is used up and 20 come from the
        // second, leaving 30.
        EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Sale, 120, "12", PostedDay)),
                  PostingResult::Done);
        trips.sale = db().roundTrips() - before;
        return trips;
    };
    // The warm-up round; its figures are thrown away.
    postRound(office->account({}));
    const qint32 acct = office->account({});
    const Trips trips = postRound(acct);
    if (db().engine() == Engine::PostgreSQL) {
        // The cursor; the transaction's start, the account's lock and the
        // splits after the purchase's day together; the trade row goes out
        // with the account's update and the commit.
        EXPECT_EQ(trips.purchase, 3);
        // The cursor; start and lock, the open lots, the product's splits
        // (once, for both sides of the sale's day and the replay after it)
        // and the lots' closes together; the close's two rows with the
        // replay's read of the relieved lots and their closes (one query);
        // the lots' rewrite with the commit.
        EXPECT_EQ(trips.sale, 4);
    }
    // Limited to the measured account, because the warm-up account has lots of the same product on
    // the same days.
    const auto onHand = [&](const QDateTime& traded) {
        return db().scalar("SELECT qonhand FROM trans WHERE acc_id = ? AND typeoftrans = 0 AND transdate = ?",
                           {acct, traded}).toDouble();
    };
    EXPECT_EQ(onHand(day(1, 5)), 0);
    EXPECT_EQ(onHand(day(2, 5)), 30);
    // The aggregate is put into the text with arg() because an expression cannot be bound as a
    // parameter; the callers below pass fixed text.
    const auto sold = [&](const char* what) {
        return db().scalar(QStringLiteral("SELECT %1 FROM trans WHERE acc_id = ? AND typeoftrans = ?").arg(QLatin1String(what)),
                           {acct, int(TransType::Sale)});
    };
    // The sale is stored as one row per lot it closed, 100 and 20, which together make the 120
    // sold.
    EXPECT_EQ(sold("COUNT(*)").toInt(), 2);
    EXPECT_EQ(sold("SUM(bsquant)").toDouble(), 120);
    EXPECT_EQ(office->cash(acct), money("-110")); // -1000 - 550 + 1440
    // A replay of the product's history over both rounds must find nothing to correct, so the
    // quantities written in the batch agree with those worked out from the trades.
    EXPECT_EQ(RecalcQuantityOnHand(db(), office->stock, 0, PostingToday.endOfDay()).rewritten, 0);
}

// The trade row can travel together with the commit, so its refusal may surface there. It must
// still be reported as a failed store of the trade, with one message, no row, unchanged cash, no
// date of last trade and no transaction left open.
TEST_P(PostingTest, ARefusedTradeRowIsTheRowsRefusalWhenTheCommitBringsIt)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    // The condition names the stock, so rows of other products still go in. That lets the purchase
    // at the end of the test succeed on the same connection with the refusal still in force.
    refuseWrites(db(), "trans", QStringLiteral("NEW.prod_id = %1").arg(office->stock));
    EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 10, "10", PostedDay)),
              PostingResult::StoreFailed);
    EXPECT_EQ(office->rows(), 0);
    EXPECT_EQ(office->cash(acct), money("0"));
    EXPECT_FALSE(office->lastTrade(acct).isValid());
    ASSERT_EQ(messages.titles().size(), 1);
    EXPECT_EQ(messages.titles().front(), "Transaction Accessing (post_trade)");
    EXPECT_TRUE(messages.texts().front().startsWith("Unable to Post a Trade. (")) << messages.texts().front().toStdString();
    // A depth above 0 would mean that the failed posting left its transaction open, and later work
    // on this connection would be caught up in it.
    EXPECT_EQ(db().transactionDepth(), 0);

    // The connection goes on working after the refusal.
    EXPECT_EQ(office->post(PostingOffice::trade(acct, office->fund, TransType::Purchase, 1, "10", PostedDay)),
              PostingResult::Done);
    EXPECT_EQ(office->cash(acct), money("-10"));
}

// The purchase costs 100 and the fund holds 50 units at 1. The result is CashFundTooSmall, yet the
// trade row and the date of last trade are kept: here a result other than Done does not mean that
// nothing was stored. The fund is not sold in part either, so its 50 units stay.
TEST_P(PostingTest, AFundTooSmallKeepsTheTradeAndSellsNothing)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({.inFund = true});
    office->fundLot(acct, 50, day(1, 2));
    EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 10, "10", PostedDay)),
              PostingResult::CashFundTooSmall);
    EXPECT_EQ(office->rows(acct, office->stock), 1) << "the trade stays";
    EXPECT_EQ(office->rows(acct, office->fund), 1) << "no fund sale";
    EXPECT_EQ(db().scalar("SELECT qonhand FROM trans WHERE prod_id = ?", {office->fund}).toDouble(), 50);
    EXPECT_EQ(office->lastTrade(acct).toDateTime(), PostedDay);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(), "There is not enough of the 'Cash Fund' to sell to support this transaction. "
                                        "Original transaction has been posted.");
}

TEST_P(PostingTest, NothingStoredWithoutTheAccount)
{
    // The test creates no account, so the id matches no row in files.
    EXPECT_EQ(office->post(PostingOffice::trade(999, office->stock, TransType::Purchase, 10, "10", PostedDay)),
              PostingResult::AccountMissing);
    EXPECT_EQ(office->rows(), 0);
}

// Tries types that open a position, pay income or return capital on a product whose row is gone.
// Each must end in ProductMissing with the row count, the cash and the date of last trade as they
// were.
TEST_P(PostingTest, NothingStoredForAProductDeletedSinceTheTradeWasEntered)
{
    // The product deleted from another window while the posting dialog held it.
    const qint32 gone = office->product("GONE");
    db().Execute("DELETE FROM products WHERE id = ?", {gone});
    struct Case {
        const char* name;
        AccountSetup account;
        TransType type;
    };
    // The account that pays from the fund holds no fund lot here, and ProductMissing is still
    // expected rather than CashFundTooSmall: the missing product decides before the fund is looked
    // at.
    const Case cases[] = {
        {"purchase", {}, TransType::Purchase},
        {"purchase paid from the fund", {.inFund = true}, TransType::Purchase},
        {"short sale", {}, TransType::ShortSale},
        {"deliver in", {}, TransType::DeliverIn},
        {"dividend", {}, TransType::DividendIncome},
        {"capital return", {}, TransType::CapitalReturn},
    };
    for (const Case& c : cases) {
        // Opens with 500, so a wrongly booked debit or credit would both be visible.
        const qint32 acct = office->account(c.account, "500");
        // Counted over the whole table, which also catches a row stored under another account or
        // product.
        const int before = office->rows();
        EXPECT_EQ(office->post(PostingOffice::trade(acct, gone, c.type, 10, "10", PostedDay)),
                  PostingResult::ProductMissing)
            << c.name;
        EXPECT_EQ(office->rows(), before) << c.name;
        EXPECT_EQ(office->cash(acct), money("500")) << c.name;
        EXPECT_FALSE(office->lastTrade(acct).isValid()) << c.name;
    }
}

// Posts a lot, changes it directly in the table as another workstation would, then sells 40 units
// naming that lot by its id. Posting has to look at the lot's present account, product and type,
// not trust the id, and answer LotMissing without touching the lot or either account's cash.
TEST_P(PostingTest, ACloseNamingALotChangedElsewhereIsRefusedAndNothingStored)
{
    // The lot was chosen under "Select Lot to Close"; before Post another
    // workstation moved it to another account or product, or made it a
    // dividend. The sale would relieve what is no longer a lot of its own.
    enum class Change { Account, Product, Dividend };
    const std::pair<const char*, Change> cases[] = {
        {"moved to another account", Change::Account},
        {"moved to another product", Change::Product},
        {"turned into a dividend", Change::Dividend},
    };
    for (const auto& [name, change] : cases) {
        const qint32 acct = office->account({}, "500");
        const qint32 other = office->account({}, "500");
        const qint32 otherProduct = office->product("OTHER");
        ASSERT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 100, "10", day(1, 5))),
                  PostingResult::Done);
        // The account has a single row at this point, so its highest id is the lot just posted.
        const qint32 lot = db().scalar("SELECT MAX(id) FROM trans WHERE acc_id = ?", {acct}).toInt();
        if (change == Change::Account)
            db().Execute("UPDATE trans SET acc_id = ? WHERE id = ?", {other, lot});
        else if (change == Change::Product)
            db().Execute("UPDATE trans SET prod_id = ? WHERE id = ?", {otherProduct, lot});
        else
            db().Execute("UPDATE trans SET typeoftrans = ?, qonhand = 0 WHERE id = ?", {int(TransType::DividendIncome), lot});
        // Read after the change: 100 for a moved lot, 0 for the one turned into a dividend. The
        // refused sale must leave whichever value it found.
        const double held = db().scalar("SELECT qonhand FROM trans WHERE id = ?", {lot}).toDouble();
        const Currency cash = office->cash(acct);
        const int rows = office->rows();
        Transaction sale = PostingOffice::trade(acct, office->stock, TransType::Sale, 40, "12", PostedDay);
        // Naming the lot is what makes this a close of one chosen lot.
        sale.lBuyID = lot;
        EXPECT_EQ(office->post(sale), PostingResult::LotMissing) << name;
        EXPECT_EQ(office->rows(), rows) << name;
        EXPECT_EQ(db().scalar("SELECT qonhand FROM trans WHERE id = ?", {lot}).toDouble(), held) << name;
        EXPECT_EQ(office->cash(acct), cash) << name;
        EXPECT_EQ(office->cash(other), money("500")) << name;
    }
}

// Here the second write fails, not the first: the stock purchase goes in, then the fund row that
// should pay for it is refused. The purchase must go with it, or the account would hold shares
// nobody paid for.
TEST_P(PostingTest, AFailureAfterTheTradeRowLeavesTheDatabaseAsBefore)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({.inFund = true});
    office->fundLot(acct, 1000, day(1, 2));
    // Set up after the fund lot has been seeded, since the same condition would refuse that insert
    // too.
    refuseWrites(db(), "trans", QStringLiteral("NEW.prod_id = %1").arg(office->fund));
    EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 10, "10", PostedDay)),
              PostingResult::StoreFailed);
    EXPECT_EQ(office->rows(acct, office->stock), 0) << "the trade row went with the fund row";
    EXPECT_EQ(db().scalar("SELECT qonhand FROM trans WHERE prod_id = ?", {office->fund}).toDouble(), 1000);
    EXPECT_FALSE(office->lastTrade(acct).isValid()) << office->lastTrade(acct).toString().toStdString();
    ASSERT_EQ(messages.titles().size(), 1);
    EXPECT_EQ(messages.titles().front(), "Transaction Accessing (post_trade)");
    EXPECT_TRUE(messages.texts().front().startsWith("Unable to Post a Trade. (")) << messages.texts().front().toStdString();

    // The connection goes on working after the refusal.
    const qint32 other = office->account({});
    EXPECT_EQ(office->post(PostingOffice::trade(other, office->stock, TransType::Purchase, 1, "10", PostedDay)),
              PostingResult::Done);
    EXPECT_EQ(office->cash(other), money("-10"));
}

// Two threads post 15 purchases each to one account at the same time. Cash is a running balance in
// a single row, so if one posting overwrote a balance read before the other's commit, a trade's
// amount would be lost from the total although its row was there.
TEST_P(PostingTest, TwoWorkstationsPostingToOneAccountBothCount)
{
    const qint32 acct = office->account({});
    ConnectionSettings settings = this->settings();
    // Writers queue for the same account; a generous wait of 20 seconds keeps a busy database from
    // being counted as a failed posting.
    settings.busyTimeoutMs = 20000;
    constexpr int perWriter = 15;
    std::atomic<int> failures{0};
    const auto writer = [&](double quantity) {
        // Opened inside the thread, because a Qt database connection may be used only from the
        // thread that created it.
        DBase conn;
        if (!conn.DBInit(settings)) {
            ++failures;
            return;
        }
        for (int i = 0; i < perWriter; ++i)
            if (office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, quantity, "1", PostedDay), &conn)
                != PostingResult::Done)
                ++failures;
    };
    {
        ScriptedMessages messages;
        std::thread a(writer, 1.0), b(writer, 2.0);
        a.join();
        b.join();
    }
    ASSERT_EQ(failures.load(), 0);
    // One writer buys 1 unit at a time and the other 2, at a price of 1: 15 x 1 + 15 x 2 = 45, so
    // the balance is -45. The different sizes also show in the total whose posting was lost.
    EXPECT_EQ(office->cash(acct), Currency::fromUnits(-perWriter * 3));
    EXPECT_EQ(office->rows(acct, office->stock), 2 * perWriter);
}

// Drops four columns of files, closes the database and opens it again with the same settings;
// opening has to put them back before anything is posted. The account insert names last_trade, so
// it could not run without that column.
TEST_P(PostingTest, AnOfficeWithoutTheAccountColumnsGetsThemWhenOpened)
{
    for (const char* c : {"last_trade", "LongMarketVal", "ShortMarketVal", "ValSaveDate"})
        db().Execute(QStringLiteral("ALTER TABLE files DROP COLUMN %1").arg(QLatin1String(c)));
    db().CloseDB();
    // Hides the fixture's member of the same name: from here on the test works on the reopened
    // database, not through the closed connection.
    DBase office;
    ASSERT_TRUE(office.DBInit(settings()));
    PostingOffice posting(office);
    const qint32 acct = posting.account({});
    EXPECT_EQ(posting.post(PostingOffice::trade(acct, posting.stock, TransType::Purchase, 1, "10", PostedDay)),
              PostingResult::Done);
    EXPECT_EQ(posting.lastTrade(acct).toDateTime(), PostedDay);
    // The query itself needs the three restored columns to exist, and the one account must have
    // them as Null, not as 0.
    EXPECT_EQ(office.scalar("SELECT COUNT(*) FROM files WHERE LongMarketVal IS NULL AND ShortMarketVal IS NULL"
                            " AND ValSaveDate IS NULL").toInt(), 1);
}

} // namespace

namespace {

// One amount that does not fit, with the cash the account holds before it. Prices and cash are
// text so that large values reach the parser exactly.
struct PostingOverflowCase {
    const char* name;
    TransType type;
    double quantity;
    const char* unit;
    const char* cashBefore;
};

} // namespace

// Covers both ways to overflow: the trade's own amount, as in 1e21 x 50, and an amount of
// 1,000,000 that fits by itself but takes the balance past its limit. Either must throw
// AmountOutOfRange instead of wrapping round, and the account's rows and cash must stay as they
// were.
TEST_P(PostingTest, AnAmountTooLargeToHoldIsAnErrorAndNothingIsStored)
{
    const PostingOverflowCase cases[] = {
        {"100,000 units at 92,233,720,368", TransType::Purchase, 100000, "92233720368", "0"},
        {"1e21 units at 50", TransType::Purchase, 1e21, "50", "0"},
        {"a sale past the largest cash", TransType::Sale, 10, "100000", "922337203685000"},
        {"funds in past the largest cash", TransType::FundsIn, 1, "1000000", "922337203685000"},
        {"a purchase below the least cash", TransType::Purchase, 10, "100000", "-922337203685000"},
    };
    for (const PostingOverflowCase& c : cases) {
        const qint32 acct = office->account({}, c.cashBefore);
        // A sale needs an open lot, otherwise it would end in NoOpenLots before the amount
        // matters. The lot costs 10, so the cash drops to 922,337,203,684,990, and the proceeds of
        // 1,000,000 still pass the limit.
        if (c.type == TransType::Sale) {
            ASSERT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 10, "1",
                                                        PostingToday.addDays(-9).startOfDay())),
                      PostingResult::Done)
                << c.name;
        }
        // Taken after the seeding purchase, so that the comparison covers the failing trade alone.
        const Currency cashBefore = office->cash(acct);
        const int rowsBefore = db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ?", {acct}).toInt();
        // Funds in are posted on the cash product, not on a security.
        const qint32 prod = c.type == TransType::FundsIn ? office->ids.cashProductId : office->stock;
        EXPECT_THROW((void)office->post(PostingOffice::trade(acct, prod, c.type, c.quantity, c.unit,
                                                             PostingToday.addDays(-1).startOfDay())),
                     AmountOutOfRange)
            << c.name;
        EXPECT_EQ(office->cash(acct), cashBefore) << c.name << ": cash " << office->cash(acct).toString().toStdString();
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ?", {acct}).toInt(), rowsBefore) << c.name;
    }
}

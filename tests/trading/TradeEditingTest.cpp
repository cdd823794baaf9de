/*
 * Posts trades into a test office, then deletes or edits them and checks what is left: the trade's
 * row, the quantity its lot keeps, the account's cash and the rows of a cash fund. The expected
 * figures follow from one rule: the books must read as if the deleted trade had never been posted,
 * or as if the edited one had been entered that way from the start. A refused or failed change
 * must leave rows and cash as they were. The fixture's helpers go through the database, so the
 * checks read stored values and not objects in memory. Tables of cases post fresh trades on a new
 * account for each case, which keeps one case's cash out of the next.
 */
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "trading/LotReplay.h"
#include "trading/TradeEditing.h"

#include "PostingTestSupport.h"

#include <functional>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

// Wraps the two operations under test so that a test needs only a row id. Both get PostingToday as
// the current day and the office's ids, so results do not depend on the day the tests run.
class TradeEditingTest : public PostingDbTest {
protected:
    /// Posts a trade and gives the id of its (last) row.
    qint32 posted(qint32 acct, TransType type, double quantity, const char* unit, const QDateTime& date,
                  qint32 prod = 0)
    {
        // A product of 0 stands for the office's own stock, so 0 can't be passed as a real product
        // id here.
        Transaction t = PostingOffice::trade(acct, prod ? prod : office->stock, type, quantity, unit, date);
        EXPECT_EQ(office->post(t), PostingResult::Done);
        // The id is read back by account and type, not returned by the posting. A sale split over
        // several lots leaves several rows, and MAX then gives the one for the last lot. A
        // reinvestment is looked up under Purchase.
        return db().scalar("SELECT MAX(id) FROM trans WHERE acc_id = ? AND typeoftrans = ?",
                           {acct, int(type == TransType::Reinvestment ? TransType::Purchase : type)})
            .toInt();
    }
    // Opens a recordset on the single row and hands it to the delete. The result is false both
    // when the user answers No and when the delete is refused or fails, so tests tell these apart
    // by the messages and the rows left.
    bool remove(qint32 id)
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        return DeleteTheTrade(db(), *rs, PostingToday, office->ids);
    }
    // Plays the part of an edit dialog: the stored row is copied into a Transaction, the change is
    // made on the open recordset, and both go to EditTheTrade, which can then compare old and new
    // values.
    PostingResult edit(qint32 id, const std::function<void(RecSet&)>& change)
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        Transaction before;
        // The copy has to be taken before the change runs. Taken later it would already hold the
        // new values, and the old trade's effect on lot and cash could not be worked out from it.
        XferTransRecordToTransaction(*rs, before);
        rs->Edit();
        change(*rs);
        return EditTheTrade(db(), *rs, before, PostingToday, office->ids);
    }
    double onHand(qint32 id) { return db().scalar("SELECT qonhand FROM trans WHERE id = ?", {id}).toDouble(); }
    bool exists(qint32 id) { return db().scalar("SELECT COUNT(*) FROM trans WHERE id = ?", {id}).toInt() == 1; }
    // The column name is put into the SQL text because a placeholder can bind only values, so pass
    // column names written in the test itself. The id is bound as usual.
    QVariant column(qint32 id, const char* name)
    {
        return db().OpenRecordset(QStringLiteral("SELECT %1 FROM trans WHERE id = ?").arg(QLatin1String(name)), {id})
            ->Cols(QString::fromLatin1(name));
    }

};
TAVRELL_BOTH_ENGINES(TradeEditingTest);

// Buying 100 at 10 costs 1,000, and the sales of 20 and 30 at 12 bring 240 and 360, so cash stands
// at -400 with 50 left in the lot. Deleting the sale of 30 takes back its 360 and returns its
// units: -760 and 80. Deleting the lot takes both sales with it, hence no rows and no cash, but
// only after a question.
TEST_P(TradeEditingTest, Deleting)
{
    struct Case {
        const char* name;
        AccountSetup account;
        const char* deleted; ///< "lot", "sale30"
        int answer;          ///< to "Continue?"
        bool result;
        int rowsLeft;        ///< of the stock
        double lotKeeps;
        const char* cash;
        int questions;
    };
    const Case cases[] = {
        {"a purchase with two sales, Yes", {}, "lot", vbYes, true, 0, 0, "0", 1},
        {"a purchase with two sales, No", {}, "lot", vbNo, false, 3, 50, "-400", 1},
        {"the sale of 30 beside a sale of 20", {}, "sale30", vbYes, true, 2, 80, "-760", 0},
        {"without Closed Cash", {.closedCash = false}, "sale30", vbYes, true, 2, 80, "0", 0},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        // The answer is set for all cases, also those that expect no question. The count of
        // messages checked at the end of the loop shows whether it was asked for.
        messages.answer(c.answer);
        const qint32 acct = office->account(c.account);
        const qint32 lot = posted(acct, TransType::Purchase, 100, "10", day(1, 5));
        posted(acct, TransType::Sale, 20, "12", day(2, 1));
        const qint32 sale30 = posted(acct, TransType::Sale, 30, "12", day(3, 1));
        EXPECT_EQ(remove(QString::fromLatin1(c.deleted) == u"lot" ? lot : sale30), c.result) << c.name;
        EXPECT_EQ(office->rows(acct, office->stock), c.rowsLeft) << c.name;
        // When the lot itself was deleted there is no row left to read a quantity from.
        if (c.rowsLeft > 0) {
            EXPECT_DOUBLE_EQ(onHand(lot), c.lotKeeps) << c.name;
        }
        EXPECT_EQ(office->cash(acct), money(c.cash)) << c.name << ": " << office->cash(acct).toString().toStdString();
        EXPECT_EQ(messages.texts().size(), c.questions) << c.name;
        if (c.questions > 0) {
            EXPECT_EQ(messages.titles().front(), "Transaction Deleting") << c.name;
        }
    }
}

// The fund pays for purchases in units worth 1 each: 10 at 10 takes 100 of the 1,000 units. After
// the delete the one fund row left is the fund lot itself, whole again.
TEST_P(TradeEditingTest, DeletingWithACashFundRemovesTheFundTradeAndGivesItsUnitsBack)
{
    const qint32 acct = office->account({.inFund = true});
    const qint32 fundLot = office->fundLot(acct, 1000, day(1, 2));
    const qint32 lot = posted(acct, TransType::Purchase, 10, "10", day(2, 1));
    ASSERT_DOUBLE_EQ(onHand(fundLot), 900);
    EXPECT_TRUE(remove(lot));
    EXPECT_EQ(office->rows(acct, office->fund), 1) << "the fund sale went with its trade";
    EXPECT_DOUBLE_EQ(onHand(fundLot), 1000);

    // A trade's fund sale deleted directly is refused: it carries that trade's cash.
    ScriptedMessages messages;
    posted(acct, TransType::Purchase, 5, "10", day(2, 2));
    // The earlier fund sale went with its trade, so this one is the single row of its kind and the
    // query needs no account.
    const qint32 fundSale = db().scalar("SELECT id FROM trans WHERE prod_id = ? AND typeoftrans = 8", {office->fund}).toInt();
    ASSERT_DOUBLE_EQ(onHand(fundLot), 950);
    EXPECT_FALSE(remove(fundSale));
    EXPECT_TRUE(exists(fundSale));
    EXPECT_DOUBLE_EQ(onHand(fundLot), 950);
    EXPECT_EQ(messages.titles(), QStringList{"Transaction Deleting"});

    // One an older office kept unlinked is a trade of the fund: deleted, it gives its units back.
    db().Execute("UPDATE trans SET cashofid = 0 WHERE id = ?", {fundSale});
    // With cashofid at 0 the row no longer points to a trade whose cash it carries, so the same
    // row that was refused above is now deleted. Its 50 units go back to the fund lot.
    EXPECT_TRUE(remove(fundSale));
    EXPECT_DOUBLE_EQ(onHand(fundLot), 1000);
}

// Without the account's row in files there is nothing to correct the cash on, so the delete gives
// up before touching the trade, and does so without a message.
TEST_P(TradeEditingTest, DeletingWithoutTheAccountRowDeletesNothing)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    const qint32 lot = posted(acct, TransType::Purchase, 10, "10", day(2, 1));
    db().Execute("DELETE FROM files WHERE id = ?", {acct});
    EXPECT_FALSE(remove(lot));
    EXPECT_TRUE(exists(lot));
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Checks that a delete is all or nothing. By the time the write to files is refused, the lot has
// already been replayed to 80 units, so finding 50 afterwards shows that this earlier step was
// undone too. Cash stays at -1,000 + 240 + 360 = -400.
TEST_P(TradeEditingTest, AFailureInTheMiddleOfADeleteLeavesEveryRowAndTheCash)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    const qint32 lot = posted(acct, TransType::Purchase, 100, "10", day(1, 5));
    posted(acct, TransType::Sale, 20, "12", day(2, 1));
    const qint32 sale30 = posted(acct, TransType::Sale, 30, "12", day(3, 1));
    // The lot is replayed first; the account's cash then cannot be written.
    refuseWrites(db(), "files", QStringLiteral("NEW.id = %1").arg(acct));
    EXPECT_FALSE(remove(sale30));
    EXPECT_TRUE(exists(sale30));
    EXPECT_DOUBLE_EQ(onHand(lot), 50);
    EXPECT_EQ(office->cash(acct), money("-400"));
    ASSERT_EQ(messages.titles().size(), 1);
    EXPECT_EQ(messages.titles().front(), "Account Accessing");
}

// Edits a lot of 100 from which 50 are already sold. The sales stay as they are and the lot's
// remainder follows its new quantity: 120 leaves 70, while 40 can't cover the 50 sold and is
// refused.
TEST_P(TradeEditingTest, EditingALotWithSales)
{
    struct Case {
        const char* name;
        std::function<void(RecSet&)> change;
        PostingResult result;
        double lotKeeps;
        const char* cash;
        const char* adjustedPrice;
    };
    // The sales bring 600 in each case, so cash is 600 less the lot's cost: 1,100 at a price of 11
    // gives -500, and 120 units at 10 give -600. The new date, 20 January, is still before the
    // first sale on 1 February, so nothing but the date changes.
    const Case cases[] = {
        {"price only", [](RecSet& rs) { rs.setCols("unitprice", QVariant::fromValue(price("11")));
                                         rs.setCols("carryprice", QVariant::fromValue(price("11"))); },
         PostingResult::Done, 50, "-500", "11"},
        {"quantity below the sales", [](RecSet& rs) { rs.setCols("bsquant", 40.0); }, PostingResult::EditLeavesClosesShort,
         50, "-400", "10"},
        {"quantity above", [](RecSet& rs) { rs.setCols("bsquant", 120.0); }, PostingResult::Done, 70, "-600", "10"},
        {"date moved later", [](RecSet& rs) { rs.setCols("transdate", day(1, 20)); }, PostingResult::Done, 50, "-400", "10"},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        const qint32 lot = posted(acct, TransType::Purchase, 100, "10", day(1, 5));
        posted(acct, TransType::Sale, 20, "12", day(2, 1));
        posted(acct, TransType::Sale, 30, "12", day(3, 1));
        EXPECT_EQ(edit(lot, c.change), c.result) << c.name;
        EXPECT_DOUBLE_EQ(onHand(lot), c.lotKeeps) << c.name;
        EXPECT_EQ(office->cash(acct), money(c.cash)) << c.name << ": " << office->cash(acct).toString().toStdString();
        EXPECT_EQ(column(lot, "UnitPriceAdj").value<Price>(), price(c.adjustedPrice)) << c.name;
    }
    // A full recalculation must find nothing to rewrite, which shows that the quantities the edits
    // stored agree with those worked out from the trades.
    EXPECT_EQ(RecalcQuantityOnHand(db(), office->stock, 0, PostingToday.endOfDay()).rewritten, 0);
}

// Sales are tied to their lot by buyid, so moving the lot has to move them as well, or they would
// close a lot of another product and account. The whole -1,000 + 240 + 360 leaves the old account
// at zero and appears on the new one as -400.
TEST_P(TradeEditingTest, ALotMovedToAnotherProductAndAccountTakesItsSalesAndTheirCash)
{
    const qint32 from = office->account({});
    const qint32 to = office->account({});
    const qint32 other = office->product("OTH");
    const qint32 lot = posted(from, TransType::Purchase, 100, "10", day(1, 5));
    posted(from, TransType::Sale, 20, "12", day(2, 1));
    posted(from, TransType::Sale, 30, "12", day(3, 1));
    EXPECT_EQ(edit(lot, [&](RecSet& rs) { rs.setCols("prod_id", other); rs.setCols("acc_id", to); }),
              PostingResult::Done);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE buyid = ? AND prod_id = ? AND acc_id = ?", {lot, other, to})
                  .toInt(),
              2);
    EXPECT_EQ(office->cash(from), Currency());
    EXPECT_EQ(office->cash(to), money("-400"));
    EXPECT_DOUBLE_EQ(onHand(lot), 50);
}

// A dividend can't be closed by sales, so the sale has to go, and the user is asked first. No
// keeps both rows and the cash of -1,000 + 240 = -760. Yes deletes the sale and counts the row as
// income of 100 at 10, which is 1,000. The result is Done for both answers, so a caller can't tell
// from it whether anything was stored.
TEST_P(TradeEditingTest, APurchaseWithSalesTurnedIntoADividend)
{
    for (const int answer : {vbNo, vbYes}) {
        ScriptedMessages messages;
        messages.answer(answer);
        const qint32 acct = office->account({});
        const qint32 lot = posted(acct, TransType::Purchase, 100, "10", day(1, 5));
        posted(acct, TransType::Sale, 20, "12", day(2, 1));
        EXPECT_EQ(edit(lot, [](RecSet& rs) { rs.setCols("typeoftrans", int(TransType::DividendIncome)); }),
                  PostingResult::Done);
        ASSERT_EQ(messages.titles().size(), 1);
        EXPECT_EQ(messages.titles().front(), "Changed Transaction");
        if (answer == vbNo) {
            EXPECT_EQ(office->rows(acct, office->stock), 2) << "No stores nothing";
            EXPECT_EQ(office->cash(acct), money("-760"));
        } else {
            EXPECT_EQ(office->rows(acct, office->stock), 1) << "the sale went";
            EXPECT_EQ(column(lot, "typeoftrans").toInt(), int(TransType::DividendIncome));
            EXPECT_EQ(office->cash(acct), money("1000")) << office->cash(acct).toString().toStdString();
        }
    }
}

// Each trade starts as 5 at 10, which is 50 in cash, and most cases raise the quantity to 8, worth
// 80. Without Performance a changed dividend amount leaves cash at 50, but turning the dividend
// into interest posts the new amount. Refused edits keep the 50.
TEST_P(TradeEditingTest, EditingOtherTrades)
{
    ScriptedMessages messages;
    struct Case {
        const char* name;
        AccountSetup account;
        TransType type;
        std::function<void(RecSet&)> change;
        PostingResult result;
        const char* cash;
    };
    const AccountSetup noPerformance{.performance = false};
    const Case cases[] = {
        {"dividend unchanged without Performance", noPerformance, TransType::DividendIncome,
         [](RecSet& rs) { rs.setCols("bsquant", 8.0); }, PostingResult::Done, "50"},
        {"dividend into interest without Performance", noPerformance, TransType::DividendIncome,
         [](RecSet& rs) { rs.setCols("typeoftrans", int(TransType::InterestIncome)); rs.setCols("bsquant", 8.0); },
         PostingResult::Done, "80"},
        {"dividend amount with Performance", {}, TransType::DividendIncome, [](RecSet& rs) { rs.setCols("bsquant", 8.0); },
         PostingResult::Done, "80"},
        {"capital return", {}, TransType::CapitalReturn, [](RecSet& rs) { rs.setCols("bsquant", 8.0); },
         PostingResult::EditNotSupported, "50"},
        {"unknown account", {}, TransType::DividendIncome, [](RecSet& rs) { rs.setCols("acc_id", 999); },
         PostingResult::AccountMissing, "50"},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        const qint32 id = posted(acct, c.type, 5, "10", day(2, 1));
        // Performance is set only after the posting, so every case starts with the same 50 in cash
        // and the flag affects the edit alone. Of the case's account setup, nothing but this flag
        // is used.
        db().Execute("UPDATE files SET performance = ? WHERE id = ?", {c.account.performance, acct});
        EXPECT_EQ(edit(id, c.change), c.result) << c.name;
        EXPECT_EQ(office->cash(acct), money(c.cash)) << c.name << ": " << office->cash(acct).toString().toStdString();
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

// Unlike the case with an unknown new account, here the trade's own account is gone. The edit is
// refused and the stored quantity stays 5, though the recordset already held 8.
TEST_P(TradeEditingTest, AnEditWithoutItsAccountRowIsRefused)
{
    const qint32 acct = office->account({});
    const qint32 id = posted(acct, TransType::DividendIncome, 5, "10", day(2, 1));
    db().Execute("DELETE FROM files WHERE id = ?", {acct});
    EXPECT_EQ(edit(id, [](RecSet& rs) { rs.setCols("bsquant", 8.0); }), PostingResult::AccountMissing);
    EXPECT_DOUBLE_EQ(column(id, "bsquant").toDouble(), 5);
}

// The product exists when its id is handed out and is deleted before the edit, as when someone
// else removes it while a dialog is open. The row must keep its old product, otherwise it would
// point to one that is not there.
TEST_P(TradeEditingTest, AnEditToAProductDeletedMeanwhileIsRefused)
{
    const qint32 acct = office->account({});
    const qint32 id = posted(acct, TransType::DividendIncome, 5, "10", day(2, 1));
    const qint32 gone = office->product("GONE");
    db().Execute("DELETE FROM products WHERE id = ?", {gone});
    EXPECT_EQ(edit(id, [gone](RecSet& rs) { rs.setCols("prod_id", gone); }), PostingResult::ProductMissing);
    EXPECT_EQ(column(id, "prod_id").toInt(), office->stock);
    EXPECT_EQ(office->cash(acct), money("50"));
}

// The sale's own 30 units count as available again while it is edited, so the limit is the lot's
// full 100, and 130 is refused. Cash then stays at -1,000 + 360 = -640. Cut to 10, the sale brings
// 120, which gives -880 and leaves 90 in the lot.
TEST_P(TradeEditingTest, ASaleEditedBeyondItsLotMovesNothing)
{
    const qint32 acct = office->account({});
    const qint32 lot = posted(acct, TransType::Purchase, 100, "10", day(1, 5));
    const qint32 sale = posted(acct, TransType::Sale, 30, "12", day(2, 1));
    EXPECT_EQ(edit(sale, [](RecSet& rs) { rs.setCols("bsquant", 130.0); }), PostingResult::LotTooSmall);
    EXPECT_EQ(office->cash(acct), money("-640"));
    EXPECT_DOUBLE_EQ(onHand(lot), 70);
    // A smaller sale is stored and its lot follows.
    EXPECT_EQ(edit(sale, [](RecSet& rs) { rs.setCols("bsquant", 10.0); }), PostingResult::Done);
    EXPECT_EQ(office->cash(acct), money("-880"));
    EXPECT_DOUBLE_EQ(onHand(lot), 90);
}

// The new type closes nothing, so the 30 units return to the lot and buyid must be cleared, or the
// dividend would still count as a close of it. The row keeps its price of 12: 5 at 12 is 60, and
// -1,000 + 60 gives -940.
TEST_P(TradeEditingTest, ASaleTurnedIntoADividendGivesItsLotBack)
{
    const qint32 acct = office->account({});
    const qint32 lot = posted(acct, TransType::Purchase, 100, "10", day(1, 5));
    const qint32 sale = posted(acct, TransType::Sale, 30, "12", day(2, 1));
    EXPECT_EQ(edit(sale, [](RecSet& rs) { rs.setCols("typeoftrans", int(TransType::DividendIncome)); rs.setCols("bsquant", 5.0); }),
              PostingResult::Done);
    EXPECT_DOUBLE_EQ(onHand(lot), 100);
    EXPECT_EQ(column(sale, "buyid").toInt(), 0);
    EXPECT_EQ(office->cash(acct), money("-940"));
}

// The old fund sale of 100 units has to be given back before the new one of 200 is made. If both
// stayed, the fund lot would hold 700 and not 800.
TEST_P(TradeEditingTest, EditingWithACashFundReplacesTheFundTrade)
{
    const qint32 acct = office->account({.inFund = true});
    const qint32 fundLot = office->fundLot(acct, 1000, day(1, 2));
    const qint32 lot = posted(acct, TransType::Purchase, 10, "10", day(2, 1));
    EXPECT_EQ(edit(lot, [](RecSet& rs) { rs.setCols("bsquant", 20.0); }), PostingResult::Done);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE prod_id = ? AND typeoftrans = 8", {office->fund}).toInt(), 1);
    EXPECT_DOUBLE_EQ(onHand(fundLot), 800) << "the fund paid once, for the edited trade";
    EXPECT_DOUBLE_EQ(onHand(lot), 20);
}

// The sale is deleted because of the type change, but its 240 were booked on the account the lot
// is leaving. Both that and the purchase's 1,000 must be taken back there, which brings it to
// zero, while the new account gets only the dividend of 100 at 10.
TEST_P(TradeEditingTest, ALotTurnedIntoADividendOfAnotherAccountTakesItsSalesCashFromTheOldOne)
{
    ScriptedMessages messages;
    messages.answer(vbYes);
    const qint32 from = office->account({});
    const qint32 to = office->account({});
    const qint32 lot = posted(from, TransType::Purchase, 100, "10", day(1, 5));
    posted(from, TransType::Sale, 20, "12", day(2, 1));
    EXPECT_EQ(edit(lot, [&](RecSet& rs) { rs.setCols("typeoftrans", int(TransType::DividendIncome)); rs.setCols("acc_id", to); }),
              PostingResult::Done);
    EXPECT_EQ(office->cash(from), Currency()) << office->cash(from).toString().toStdString();
    EXPECT_EQ(office->cash(to), money("1000")) << office->cash(to).toString().toStdString();
    EXPECT_EQ(office->rows(from, office->stock), 0);
}

} // namespace

// A close is taken from a lot held on the close's day: an edit that would
// leave a sale dated before the lot it relieved is refused, nothing changed.
TEST_P(TradeEditingTest, NoEditLeavesASaleDatedBeforeItsLot)
{
    struct Case {
        const char* name;
        const char* edited; ///< "lot", "sale"
        QDateTime newDate;
        PostingResult result;
        double lotKeeps;
    };
    // The limit is the day itself: a lot and its sale may share a date, but the sale may not come
    // first. The refusal depends on which side was moved: EditLeavesClosesShort for the lot,
    // LotTooSmall for the sale.
    const Case cases[] = {
        {"the lot moved past its first sale", "lot", day(2, 15), PostingResult::EditLeavesClosesShort, 50},
        {"the lot moved to the day of its first sale", "lot", day(2, 1), PostingResult::Done, 50},
        {"the sale naming its lot moved before it", "sale", day(1, 1), PostingResult::LotTooSmall, 50},
        {"the sale naming its lot moved to the lot's day", "sale", day(1, 5), PostingResult::Done, 50},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        const qint32 lot = posted(acct, TransType::Purchase, 100, "10", day(1, 5));
        const qint32 sale = posted(acct, TransType::Sale, 20, "12", day(2, 1));
        posted(acct, TransType::Sale, 30, "12", day(3, 1));
        // The cases that move the sale rely on it being tied to this lot, so that is made sure of
        // before the edit.
        ASSERT_EQ(column(sale, "buyid").toInt(), lot) << c.name;
        const qint32 edited = QString::fromLatin1(c.edited) == u"lot" ? lot : sale;
        const QDateTime before = column(edited, "transdate").toDateTime();
        EXPECT_EQ(edit(edited, [&](RecSet& rs) { rs.setCols("transdate", c.newDate); }), c.result) << c.name;
        EXPECT_EQ(column(edited, "transdate").toDateTime(), c.result == PostingResult::Done ? c.newDate : before)
            << c.name;
        EXPECT_DOUBLE_EQ(onHand(lot), c.lotKeeps) << c.name;
        // Dates don't enter into the amounts, so cash is -1,000 + 240 + 360 = -400 whether the
        // edit was stored or refused.
        EXPECT_EQ(office->cash(acct), money("-400")) << c.name << ": " << office->cash(acct).toString().toStdString();
    }
}

// Short sales and written options are lots too: their covers, assignments
// and expirations are taken back and replayed as a sale is.
TEST_P(TradeEditingTest, ShortSalesAndWrittenOptionsWithTheirCloses)
{
    ScriptedMessages messages;
    messages.answer(vbYes);
    // The quantity is read only by the two "quantity" changes. Deletes ignore it, and the result
    // as well, because they are checked by the true that remove gives.
    struct Case {
        const char* name;
        TransType open, close;
        const char* closePrice;
        const char* change; ///< "delete close", "delete lot", "lot quantity", "close quantity"
        double quantity;
        PostingResult result;
        double lotKeeps; ///< -1: deleted
        const char* cash;
    };
    // Opening 100 at 10 brings in 1,000, and each close starts at 40, leaving 60. A cover at 8
    // costs 320, so cash is 680 before the change; raised to 50 it costs 400 and leaves 600.
    // Expirations and assignments are priced at 0 and leave the 1,000 alone. A lot of 30 can't
    // carry a cover of 40, nor can a cover of 120 be taken from a lot of 100.
    const Case cases[] = {
        {"a cover deleted", TransType::ShortSale, TransType::ShortCover, "8", "delete close", 0, PostingResult::Done, 100, "1000"},
        {"a covered short deleted", TransType::ShortSale, TransType::ShortCover, "8", "delete lot", 0, PostingResult::Done, -1, "0"},
        {"a short below its cover", TransType::ShortSale, TransType::ShortCover, "8", "lot quantity", 30,
         PostingResult::EditLeavesClosesShort, 60, "680"},
        {"a short above its cover", TransType::ShortSale, TransType::ShortCover, "8", "lot quantity", 120, PostingResult::Done, 80, "880"},
        {"a cover of 50", TransType::ShortSale, TransType::ShortCover, "8", "close quantity", 50, PostingResult::Done, 50, "600"},
        {"a cover past its short", TransType::ShortSale, TransType::ShortCover, "8", "close quantity", 120, PostingResult::LotTooSmall,
         60, "680"},
        {"an expiration deleted", TransType::OptionWrite, TransType::OptionExpire, "0", "delete close", 0, PostingResult::Done, 100, "1000"},
        {"an expiration of all", TransType::OptionWrite, TransType::OptionExpire, "0", "close quantity", 100, PostingResult::Done, 0, "1000"},
        {"an assignment of 50", TransType::OptionWrite, TransType::OptionAssignment, "0", "close quantity", 50, PostingResult::Done, 50,
         "1000"},
        {"an option cover of 50", TransType::OptionWrite, TransType::OptionCover, "1", "close quantity", 50, PostingResult::Done, 50, "950"},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        const qint32 lot = posted(acct, c.open, 100, "10", day(1, 5));
        const qint32 close = posted(acct, c.close, 40, c.closePrice, day(2, 1));
        const QString change = QString::fromLatin1(c.change);
        const auto quantity = [&](RecSet& rs) { rs.setCols("bsquant", c.quantity); };
        if (change == u"delete close")
            EXPECT_TRUE(remove(close)) << c.name;
        else if (change == u"delete lot")
            EXPECT_TRUE(remove(lot)) << c.name;
        else
            EXPECT_EQ(edit(change == u"lot quantity" ? lot : close, quantity), c.result) << c.name;
        if (c.lotKeeps < 0) {
            EXPECT_EQ(office->rows(acct, office->stock), 0) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(onHand(lot), c.lotKeeps) << c.name;
        }
        EXPECT_EQ(office->cash(acct), money(c.cash)) << c.name << ": " << office->cash(acct).toString().toStdString();
    }
    EXPECT_EQ(messages.titles(), QStringList{"Transaction Deleting"}) << "asked once, for the covered short";
    // The same check as for bought lots: lots opened by a short sale or a written option must also
    // match a full recalculation.
    EXPECT_EQ(RecalcQuantityOnHand(db(), office->stock, 0, PostingToday.endOfDay()).rewritten, 0);
}

// A lot edited into another opening type holds at home what its new type
// and its closes leave there, not what the old type held: a Deliver In To
// Client turned into a Purchase kept the whole lot at home.
TEST_P(TradeEditingTest, ALotEditedIntoAnotherTypeHoldsAtHomeWhatTheNewTypeDoes)
{
    struct Case {
        const char* name;
        TransType from, to;
        bool withSale; ///< a sale of 40 from the street, after 60 went back to it
        PostingResult result;
        double atHome;
    };
    // With closes, 60 of the 100 units went from home to the street and 40 of those were sold, so
    // 40 remain at home, and a new date alone must not change that. Turned into a Deliver In the
    // lot would have nothing at home for the street delivery to take, so the edit is refused and
    // the 40 stay.
    const Case cases[] = {
        {"deliver in to client into a purchase", TransType::DeliverInToClient, TransType::Purchase, false, PostingResult::Done, 0},
        {"purchase into a deliver in to client", TransType::Purchase, TransType::DeliverInToClient, false, PostingResult::Done, 100},
        {"deliver in to client with closes, re-dated", TransType::DeliverInToClient, TransType::DeliverInToClient, true,
         PostingResult::Done, 40},
        {"deliver in to client into a deliver in, with a street delivery it no longer holds", TransType::DeliverInToClient,
         TransType::DeliverIn, true, PostingResult::EditLeavesClosesShort, 40},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        const qint32 lot = posted(acct, c.from, 100, "10", day(1, 5));
        if (c.withSale) {
            // This delivery has to be posted before the sale, which sells from the units it puts
            // on the street. Both name the lot through lBuyID, so they count as its closes when it
            // is edited.
            Transaction street = PostingOffice::trade(acct, office->stock, TransType::DeliverInToStreet, 60, "0", day(1, 20));
            street.lBuyID = lot;
            ASSERT_EQ(office->post(street), PostingResult::Done) << c.name;
            Transaction sale = PostingOffice::trade(acct, office->stock, TransType::Sale, 40, "12", day(2, 1));
            sale.lBuyID = lot;
            ASSERT_EQ(office->post(sale), PostingResult::Done) << c.name;
        }
        // Every case also moves the lot from 5 to 3 January. Where the type stays the same, this
        // date is the whole edit, and it still makes the lot and its closes be worked out again.
        EXPECT_EQ(edit(lot,
                       [&](RecSet& rs) {
                           rs.setCols("typeoftrans", int(c.to));
                           rs.setCols("transdate", day(1, 3));
                       }),
                  c.result)
            << c.name;
        EXPECT_DOUBLE_EQ(column(lot, "qathome").toDouble(), c.atHome) << c.name;
    }
}

// A bond sale's accrued interest is its own row: when the sale goes with the
// purchase it closed, its interest goes too, as it does when the sale alone
// is deleted. It stayed, income of a sale no longer there, with its cash.
TEST_P(TradeEditingTest, ASaleDeletedWithItsLotTakesItsAccruedInterest)
{
    ScriptedMessages messages;
    messages.answer(vbYes);
    struct Case {
        const char* name;
        bool deleteLot; ///< or turn it into a dividend
        const char* cash;
        int rowsLeft;
    };
    // The bond lot costs 1,000, the sale of 400 at 1 brings 400 and the interest 12.50, so cash is
    // -587.50 before the change. If the interest were left behind, the end figures would be 12.50
    // too high: 12.50 in place of 0, or 1,012.50 in place of 1,000.
    const Case cases[] = {
        {"the purchase deleted", true, "0", 0},
        {"the purchase turned into a dividend", false, "1000", 1},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        const qint32 bond = office->product("BOND");
        const qint32 lot = posted(acct, TransType::Purchase, 1000, "1", day(1, 5), bond);
        Transaction sale = PostingOffice::trade(acct, bond, TransType::Sale, 400, "1", day(2, 1));
        sale.DateEntered = day(2, 1).addSecs(3600);
        // Opened on id 0 for its columns rather than for a row: the sale is then added to it as a
        // new record.
        auto posting = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
        ASSERT_TRUE(nXferContainerToTransRecSet(*posting, sale, /*addNew*/ true));
        // The sale is posted this way and not through the office because the accrued interest is
        // passed beside the trade and stored as a row of its own.
        ASSERT_EQ(PostTheTradeWithInterest(db(), *posting, money("12.50"), PostingToday, office->ids), PostingResult::Done);
        ASSERT_EQ(office->cash(acct), money("-587.50")) << c.name;
        if (c.deleteLot)
            EXPECT_TRUE(remove(lot)) << c.name;
        else
            EXPECT_EQ(edit(lot, [](RecSet& rs) { rs.setCols("typeoftrans", int(TransType::DividendIncome)); }),
                      PostingResult::Done)
                << c.name;
        // The account is new and had no other interest, so any row counted here would be the one
        // the sale left behind.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ? AND typeoftrans = ?",
                              {acct, int(TransType::InterestIncome)})
                      .toInt(),
                  0)
            << c.name;
        EXPECT_EQ(office->rows(acct, bond), c.rowsLeft) << c.name;
        EXPECT_EQ(office->cash(acct), money(c.cash)) << c.name << ": " << office->cash(acct).toString().toStdString();
    }
}

// A sale by method over two lots is one row per lot, and its cash on a fund
// account is one fund purchase linked to the last row: taking one row back
// takes back that row's cash alone, the other row keeps its own.
TEST_P(TradeEditingTest, OnePieceOfASaleOverTwoLotsTakesBackItsOwnCash)
{
    struct Case {
        const char* name;
        const char* taken; ///< "first piece", "last piece", "first lot", "last piece edited"
        double fundLeft;   ///< units of the fund the account holds after
    };
    // 10,000 units; 600 and 700 paid for the lots; the sale of 60 + 40 at 12 brought 1,200.
    const Case cases[] = {
        {"the first piece deleted", "first piece", 8700 + 480},
        {"the last piece deleted", "last piece", 8700 + 720},
        {"the first lot deleted with its piece", "first lot", 10000 - 700 + 480},
        {"the last piece edited to 30", "last piece edited", 8700 + 720 + 360},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        messages.answer(vbYes);
        const qint32 acct = office->account({.inFund = true});
        office->fundLot(acct, 10000, day(1, 1));
        const qint32 firstLot = posted(acct, TransType::Purchase, 60, "10", day(1, 5));
        posted(acct, TransType::Purchase, 70, "10", day(1, 6));
        // The sale uses up the first lot's 60 and takes the other 40 from the second, which gives
        // two rows: 720 and 480 of cash. The fund receives the 1,200 as one purchase, so taking
        // back one piece must shrink that purchase, not remove it.
        posted(acct, TransType::Sale, 100, "12", day(2, 1));
        // Gives the first or last row of the sale. MIN or MAX goes into the SQL text, since a
        // function name can't be bound as a value.
        const auto piece = [&](const char* which) {
            return db().scalar(QStringLiteral("SELECT %1(id) FROM trans WHERE acc_id = ? AND prod_id = ? AND typeoftrans = ?")
                                   .arg(QLatin1String(which)),
                               {acct, office->stock, int(TransType::Sale)})
                .toInt();
        };
        const qint32 first = piece("MIN");
        const qint32 last = piece("MAX");
        // If the sale had been stored as one row, first and last would be the same and the cases
        // would prove nothing about separate pieces.
        ASSERT_NE(first, last) << c.name;
        const QString taken = QString::fromLatin1(c.taken);
        if (taken == "first piece")
            EXPECT_TRUE(remove(first)) << c.name;
        else if (taken == "last piece")
            EXPECT_TRUE(remove(last)) << c.name;
        else if (taken == "first lot")
            EXPECT_TRUE(remove(firstLot)) << c.name;
        else
            EXPECT_EQ(edit(last, [](RecSet& rs) { rs.setCols("bsquant", 30.0); }), PostingResult::Done) << c.name;
        // The sum runs over all fund rows of the account, because the units are spread over the
        // opening fund lot and the purchase made with the sale's cash.
        EXPECT_DOUBLE_EQ(db().scalar("SELECT SUM(qonhand) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, office->fund})
                             .toDouble(),
                         c.fundLeft)
            << c.name;
        // Here the first lot's cost of 600 came back as well, so the closing figure of 8,700 does
        // not apply to this case.
        if (taken == "first lot")
            continue;
        // What the fund rows still carry goes whole with the rest of the sale.
        EXPECT_TRUE(remove(taken == "first piece" ? last : first)) << c.name;
        // The edited piece is still there with its 30 units and 360 of cash, so it has to be
        // deleted too before the fund is back to what the two purchases left.
        if (taken == "last piece edited") {
            EXPECT_TRUE(remove(last)) << c.name;
        }
        // With the whole sale gone, the fund holds 10,000 less the 600 and 700 paid for the lots.
        EXPECT_DOUBLE_EQ(db().scalar("SELECT SUM(qonhand) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, office->fund})
                             .toDouble(),
                         8700)
            << c.name;
    }
}

// Two sales of one moment that each name their lot and carry their own fund
// row are two trades: deleting one takes its own row alone, also when later
// trades were paid with the other's fund units.
TEST_P(TradeEditingTest, SalesOfOneMomentWithTheirOwnFundRowsAreTakenBackEachAlone)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({.inFund = true});
    // The 1,300 units are exactly what the two purchases cost, 600 and 700. The fund is then
    // empty, so the later purchase can be paid only with units that the sales bring in.
    office->fundLot(acct, 1300, day(1, 1));
    const qint32 first = posted(acct, TransType::Purchase, 60, "10", day(1, 5));
    const qint32 second = posted(acct, TransType::Purchase, 70, "10", day(1, 6));
    // Both sales get the same entry time on purpose, so they resemble the pieces of one sale split
    // over two lots. What sets them apart is that each has its own fund row.
    const QDateTime entered = day(2, 1).addSecs(3600);
    QList<qint32> sales;
    for (const auto& [lot, quantity] : {std::pair{first, 60.0}, std::pair{second, 40.0}}) {
        Transaction sale = PostingOffice::trade(acct, office->stock, TransType::Sale, quantity, "12", day(2, 1));
        sale.lBuyID = lot;
        sale.DateEntered = entered;
        ASSERT_EQ(office->post(sale), PostingResult::Done);
        // The filter on the stock matters: the posting also adds a fund row to the same account,
        // and its id must not be taken for the sale's.
        sales << db().scalar("SELECT MAX(id) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, office->stock}).toInt();
    }
    // A later purchase paid with units the first sale's cash bought.
    posted(acct, TransType::Purchase, 5, "10", day(3, 1));
    // The first sale brought 720 units and the later purchase used 50 of them, leaving 670. This
    // makes sure that it is the first sale's fund row that was drawn on.
    ASSERT_EQ(db().scalar("SELECT qonhand FROM trans WHERE cashofid = ?", {sales[0]}).toDouble(), 670);
    // Deleting the second sale needs just its own 480 units, which are untouched, so it must
    // succeed without a message and leave the first sale's 670.
    EXPECT_TRUE(remove(sales[1]));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE cashofid = ?", {sales[1]}).toInt(), 0);
    EXPECT_DOUBLE_EQ(db().scalar("SELECT SUM(qonhand) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, office->fund})
                         .toDouble(),
                     670);
}

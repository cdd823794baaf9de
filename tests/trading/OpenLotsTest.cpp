/*
 * Checks how a closing transaction finds the open lots it relieves and what it leaves on them.
 * Rows for lots and earlier closes are written straight into trans with addTrans; close then
 * builds a new closing transaction and hands it to ApplyClose, and the tests read back quantities,
 * flags and the stored close rows. A close either names its lot through buyId or passes 0 and lets
 * the close method pick. BuildListOfOpens is also called directly, to see the lots as they stood
 * on a given date. The rows share account 7 and product 3, so tests with several cases empty the
 * table between them.
 */
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/OpenLots.h"
#include "trading/TransactionRows.h"

#include "TradeTestValues.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

// Passed to ApplyClose and BuildListOfOpens as the current day, so the results do not depend on
// when the tests run.
const QDate Today(2024, 12, 31);

class OpenLotsTest : public DbTest {
protected:
    // Writes the row as given, without running any closing logic, so the caller must keep onHand
    // in step with the closes it adds: a lot of 100 with a sale of 60 needs an onHand of 40. The
    // held-at-home quantity, qathome, is not written here.
    qint32 addTrans(TransType type, const QDateTime& date, double quantity, double onHand, qint32 buyId = 0,
                    qint32 flags = 0)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, unitprice, carryprice,"
            " origmortfactor, currmortfactor, flags) VALUES (7, 3, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)",
            {int(type), date, quantity, onHand, buyId, QVariant::fromValue(price("10")), QVariant::fromValue(price("10")),
             flags}));
    }
    /// Posts the closing step of a new close as the posting engine does.
    PostingResult close(TransType type, double quantity, const QDateTime& date, qint32 buyId = 0,
                        CloseMethod method = CloseMethod::Fifo, Currency commission = {}, Currency misc = {})
    {
        Transaction t;
        t.lAcctID = 7;
        t.lProdID = 3;
        t.nTypeOfTrans = int(type);
        // The close method travels in the subtype field. It decides the order of the lots when
        // lBuyID is 0; otherwise the lot is already named.
        t.nSubTypeOfTrans = int(method);
        t.TransDate = date;
        t.fBuySellQuant = quantity;
        t.lBuyID = buyId;
        t.fUnitPrice = price("12");
        t.fCommissions = commission;
        t.fMiscFees = misc;
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
        // An ASSERT cannot stand here, because it returns without a value and this function has a
        // result.
        EXPECT_TRUE(nXferContainerToTransRecSet(*rs, t, /*addNew*/ true));
        return ApplyClose(db(), *rs, Today);
    }
    double onHand(qint32 id) { return db().scalar("SELECT qonhand FROM trans WHERE id = ?", {id}).toDouble(); }
    qint32 flags(qint32 id) { return db().scalar("SELECT flags FROM trans WHERE id = ?", {id}).toInt(); }
    int rows() { return db().scalar("SELECT COUNT(*) FROM trans").toInt(); }
    // Holds a database id in buyId when filled by closeRows, but a position in the lots array when
    // written in the case table of SalesByMethod.
    struct CloseRow { qint32 buyId; double quantity; Currency commission; Currency misc; };
    std::vector<CloseRow> closeRows(TransType type)
    {
        std::vector<CloseRow> out;
        // Ordering by id lists the rows as they were stored, which shows the order in which the
        // lots were relieved.
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE typeoftrans = ? ORDER BY id", {int(type)});
        for (; !rs->eof(); rs->MoveNext()) {
            Transaction t;
            XferTransRecordToTransaction(*rs, t);
            out.push_back({t.lBuyID, t.fBuySellQuant, t.fCommissions, t.fMiscFees});
        }
        return out;
    }
};
TAVRELL_BOTH_ENGINES(OpenLotsTest);

TEST_P(OpenLotsTest, SalesByMethod)
{
    struct Case {
        const char* name;
        double sold;
        CloseMethod method;
        // For a refused close, rows is empty and both lots keep their full quantities.
        PostingResult result;
        std::vector<CloseRow> rows; // lot 0 is the older, 1 the newer
        double olderKeeps;
        double newerKeeps;
    };
    // Fees are shared out by quantity: of 100 sold, a lot giving 60 carries 6 of the 10 in
    // commission and 0.60 of the 1 in misc. One unit is 10,000 raw, so 0.60 is fromRaw(6000).
    const Currency fee = Currency::fromUnits(10);
    const Currency misc = Currency::fromUnits(1);
    // The third case oversells by 0.000005, which is taken as rounding: the rows store 60 and 70,
    // and the excess appears nowhere. Its fees do not divide evenly: 10 x 60 / 130 gives 4.6154
    // and the other row 5.3846, which still add up to 10. Overselling by a whole unit is refused.
    const Case cases[] = {
        {"FIFO 100 of 60 and 70", 100, CloseMethod::Fifo, PostingResult::Done,
         {{0, 60, Currency::fromUnits(6), Currency::fromRaw(6000)}, {1, 40, Currency::fromUnits(4), Currency::fromRaw(4000)}},
         0, 30},
        {"LIFO 100 of 60 and 70", 100, CloseMethod::Lifo, PostingResult::Done,
         {{1, 70, Currency::fromUnits(7), Currency::fromRaw(7000)}, {0, 30, Currency::fromUnits(3), Currency::fromRaw(3000)}},
         30, 0},
        {"130.000005 closes both", 130.000005, CloseMethod::Fifo, PostingResult::Done,
         {{0, 60, Currency::fromRaw(46154), Currency::fromRaw(4615)}, {1, 70, Currency::fromRaw(53846), Currency::fromRaw(5385)}},
         0, 0},
        {"131 is too much", 131, CloseMethod::Fifo, PostingResult::ExceedsOpenLots, {}, 60, 70},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM trans");
        // The lots are stored again for each case, so their ids change and the case table can
        // refer to them by position only.
        const qint32 lots[] = {addTrans(TransType::Purchase, day(1, 10), 60, 60),
                               addTrans(TransType::Purchase, day(2, 10), 70, 70)};
        EXPECT_EQ(close(TransType::Sale, c.sold, day(3, 1), 0, c.method, fee, misc), c.result) << c.name;
        const auto got = closeRows(TransType::Sale);
        // Ends the test on a wrong number of rows, since the loop below indexes c.rows by the rows
        // found.
        ASSERT_EQ(got.size(), c.rows.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].buyId, lots[c.rows[i].buyId]) << c.name << " row " << i;
            EXPECT_DOUBLE_EQ(got[i].quantity, c.rows[i].quantity) << c.name << " row " << i;
            EXPECT_EQ(got[i].commission, c.rows[i].commission)
                << c.name << " row " << i << ": got " << got[i].commission.toString().toStdString();
            EXPECT_EQ(got[i].misc, c.rows[i].misc) << c.name << " row " << i;
        }
        EXPECT_DOUBLE_EQ(onHand(lots[0]), c.olderKeeps) << c.name;
        EXPECT_DOUBLE_EQ(onHand(lots[1]), c.newerKeeps) << c.name;
    }
}

TEST_P(OpenLotsTest, LotsOfOneDayInIdOrder)
{
    // With equal dates the id breaks the tie: FIFO takes the lower id first and LIFO the higher
    // one.
    const qint32 first = addTrans(TransType::Purchase, day(1, 10), 50, 50);
    const qint32 second = addTrans(TransType::Purchase, day(1, 10), 50, 50);
    ASSERT_EQ(close(TransType::Sale, 30, day(3, 1)), PostingResult::Done);
    EXPECT_DOUBLE_EQ(onHand(first), 20);
    EXPECT_DOUBLE_EQ(onHand(second), 50);
    // The first lot still has 20 on hand, yet LIFO takes all 30 from the second, leaving 20 there
    // as well.
    ASSERT_EQ(close(TransType::Sale, 30, day(3, 2), 0, CloseMethod::Lifo), PostingResult::Done);
    EXPECT_DOUBLE_EQ(onHand(second), 20);
}

TEST_P(OpenLotsTest, WhichLotsATypeRelieves)
{
    // Each case stores one lot of 10 and tries to close all of it, so the result tells whether the
    // closing type accepts that kind of lot.
    struct Case { const char* name; TransType lotType; TransType closeType; PostingResult result; };
    const Case cases[] = {
        {"short cover never relieves a purchase", TransType::Purchase, TransType::ShortCover, PostingResult::NoOpenLots},
        {"short cover relieves a short sale", TransType::ShortSale, TransType::ShortCover, PostingResult::Done},
        {"option expire relieves a purchase", TransType::Purchase, TransType::OptionExpire, PostingResult::Done},
        {"option expire relieves a written option", TransType::OptionWrite, TransType::OptionExpire, PostingResult::Done},
        {"option expire never relieves a short sale", TransType::ShortSale, TransType::OptionExpire,
         PostingResult::NoOpenLots},
        {"option cover relieves a deliver in (short)", TransType::DeliverInShort, TransType::OptionCover,
         PostingResult::Done},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM trans");
        const qint32 lot = addTrans(c.lotType, day(1, 10), 10, 10);
        EXPECT_EQ(close(c.closeType, 10, day(2, 1)), c.result) << c.name;
        // A lot that was relieved is used up; one of the wrong kind keeps its 10.
        EXPECT_DOUBLE_EQ(onHand(lot), c.result == PostingResult::Done ? 0 : 10) << c.name;
    }
}

TEST_P(OpenLotsTest, NamedLotsAndHeldAtHome)
{
    // A lot of 100 of which 40 went home.
    const qint32 lot = addTrans(TransType::Purchase, day(1, 10), 100, 100, 0, TransFlags::HeldAtHome);
    // The delivery points to its lot through buyid. It takes nothing off the lot's quantity on
    // hand, which stays 100, but leaves 60 in the street and 40 at home.
    addTrans(TransType::DeliverOutFromStreet, day(1, 20), 40, 0, lot);
    const int before = rows();

    struct Case { const char* name; TransType type; double quantity; qint32 buyId; PostingResult result; };
    // The same shortage has two results: LotTooSmall when the close names the lot, ExceedsOpenLots
    // when the lots are picked by method. A sale can draw on the 60 in the street, a delivery in
    // to street on the 40 at home, so 70 and 50 are too many.
    const Case refused[] = {
        {"lot missing", TransType::Sale, 10, lot + 1000, PostingResult::LotMissing},
        {"sale of the whole lot with 40 at home", TransType::Sale, 100, lot, PostingResult::LotTooSmall},
        {"deliver in to street of more than at home, named", TransType::DeliverInToStreet, 50, lot,
         PostingResult::LotTooSmall},
        {"deliver in to street of more than at home, by method", TransType::DeliverInToStreet, 50, 0,
         PostingResult::ExceedsOpenLots},
        {"sale by method of more than the street part", TransType::Sale, 70, 0, PostingResult::ExceedsOpenLots},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(close(c.type, c.quantity, day(3, 1), c.buyId), c.result) << c.name;
        // Because a refused close changes nothing, the cases can run one after another on the same
        // lot.
        EXPECT_EQ(rows(), before) << c.name << ": nothing stored";
        EXPECT_DOUBLE_EQ(onHand(lot), 100) << c.name;
    }

    ASSERT_EQ(close(TransType::Sale, 60, day(3, 1), lot), PostingResult::Done) << "the street part";
    EXPECT_DOUBLE_EQ(onHand(lot), 40);
    // The setup never wrote a held-at-home quantity, so this 40 was stored by the close itself, in
    // line with the earlier delivery out.
    EXPECT_DOUBLE_EQ(db().scalar("SELECT qathome FROM trans WHERE id = ?", {lot}).toDouble(), 40);

    // The home part comes back to the street, by method: the flag goes with it.
    ASSERT_EQ(close(TransType::DeliverInToStreet, 40, day(3, 2)), PostingResult::Done);
    // The flag is cleared because the whole home part of 40 came back; a partial return leaves it
    // set, as the street delivery test below shows.
    EXPECT_EQ(flags(lot) & TransFlags::HeldAtHome, 0);
    EXPECT_DOUBLE_EQ(onHand(lot), 40) << "a street delivery moves no quantity on hand";
}

TEST_P(OpenLotsTest, DeliverOutFromStreetByMethodFlagsTheLots)
{
    const qint32 a = addTrans(TransType::Purchase, day(1, 10), 30, 30);
    const qint32 b = addTrans(TransType::Purchase, day(1, 11), 30, 30);
    // 45 is filled from the older lot first: 30 from a and 15 from b. Both lots get the flag,
    // although b went home only in part.
    ASSERT_EQ(close(TransType::DeliverOutFromStreet, 45, day(2, 1)), PostingResult::Done);
    EXPECT_NE(flags(a) & TransFlags::HeldAtHome, 0);
    EXPECT_NE(flags(b) & TransFlags::HeldAtHome, 0);
    EXPECT_DOUBLE_EQ(onHand(a), 30);
    EXPECT_DOUBLE_EQ(onHand(b), 30);
    const auto got = closeRows(TransType::DeliverOutFromStreet);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(got[0].quantity, 30);
    EXPECT_DOUBLE_EQ(got[1].quantity, 15);
}

// A street delivery or a delivery out from the client by method moves the
// held-at-home part of the lots it relieves: the stored part follows, as it
// does for a close that names its lot, and as the lot's closes replay it.
TEST_P(OpenLotsTest, StreetDeliveriesByMethodStoreTheHeldAtHomePart)
{
    struct Case {
        const char* name;
        TransType lotType;
        double atHome; ///< of each lot of 30 before the close
        TransType close;
        double quantity;
        // This array and the two below are indexed by lot, the older one first.
        double onHandAfter[2];
        double atHomeAfter[2];
        bool flagAfter[2];
    };
    // Each close of 45 uses up the older lot's 30 and takes 15 from the newer. For the delivery in
    // to street that leaves 0 and 15 at home, with the flag kept on the newer lot alone. The
    // delivery out from the client also lowers the quantity on hand, to 0 and 15, because the
    // securities leave the account.
    const Case cases[] = {
        {"deliver out from street", TransType::Purchase, 0, TransType::DeliverOutFromStreet, 45, {30, 30}, {30, 15}, {true, true}},
        {"deliver in to street", TransType::DeliverInToClient, 30, TransType::DeliverInToStreet, 45, {30, 30}, {0, 15}, {false, true}},
        {"deliver out from client", TransType::DeliverInToClient, 30, TransType::DeliverOutFromClient, 45, {0, 15}, {0, 15},
         {false, true}},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM trans");
        const int flag = c.atHome > 0 ? TransFlags::HeldAtHome : 0;
        const qint32 lots[2] = {addTrans(c.lotType, day(1, 10), 30, 30, 0, flag), addTrans(c.lotType, day(1, 11), 30, 30, 0, flag)};
        // Sets the home part that addTrans does not write. No condition is needed, as the table
        // holds just the two lots.
        db().Execute("UPDATE trans SET qathome = ?", {c.atHome});
        ASSERT_EQ(close(c.close, c.quantity, day(2, 1)), PostingResult::Done) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_DOUBLE_EQ(onHand(lots[i]), c.onHandAfter[i]) << c.name << " lot " << i;
            EXPECT_DOUBLE_EQ(db().scalar("SELECT qathome FROM trans WHERE id = ?", {lots[i]}).toDouble(), c.atHomeAfter[i])
                << c.name << " lot " << i;
            EXPECT_EQ((flags(lots[i]) & TransFlags::HeldAtHome) != 0, c.flagAfter[i]) << c.name << " lot " << i;
        }
    }
}

TEST_P(OpenLotsTest, BackDatedAndSplitLots)
{
    const qint32 lot = addTrans(TransType::Purchase, day(1, 10), 100, 100);
    addTrans(TransType::Sale, day(5, 1), 80, 0, lot);
    // Brings the lot in step with the later sale by hand: 100 - 80 = 20.
    db().Execute("UPDATE trans SET qonhand = 20 WHERE id = ?", {lot});
    EXPECT_EQ(close(TransType::Sale, 30, day(3, 1), lot), PostingResult::LotTooSmall)
        << "the later sale would take more than is left";
    // 20 is the most this earlier sale may take: it leaves 80, just what the sale of day(5, 1)
    // needs.
    EXPECT_EQ(close(TransType::Sale, 20, day(3, 1), lot), PostingResult::Done);
    EXPECT_DOUBLE_EQ(onHand(lot), 0);

    // A lot listed for a close dated before a split has the close's quantities.
    db().Execute("DELETE FROM trans");
    // Bought as 100 and stored as 200 on hand: the quantity on hand is kept in today's units,
    // after the split by 2 added below.
    const qint32 split = addTrans(TransType::Purchase, day(1, 10), 100, 200);
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) VALUES (3, ?, 2, 1, ?, 0)",
                 {day(4, 1), false});
    std::vector<Transaction> lots;
    // The close is dated before the split, so the 200 on hand is listed as 200 / 2 = 100. Listed
    // for a day after the split, it stays 200.
    ASSERT_TRUE(BuildListOfOpens(db(), lots, TransType::Sale, 3, 7, day(3, 1), 0, Today));
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_DOUBLE_EQ(lots[0].fQuanOnHand, 100);
    ASSERT_TRUE(BuildListOfOpens(db(), lots, TransType::Sale, 3, 7, day(5, 1), 0, Today));
    EXPECT_DOUBLE_EQ(lots[0].fQuanOnHand, 200);

    // A sale by method before the split is stored in the quantities of its day; the lot keeps today's.
    ASSERT_EQ(close(TransType::Sale, 30, day(3, 1)), PostingResult::Done);
    // The 30 sold before the split count as 60 in today's units, so 200 - 60 = 140 remain.
    EXPECT_DOUBLE_EQ(onHand(split), 140);
}

TEST_P(OpenLotsTest, ListForAnEditedSale)
{
    const qint32 lot = addTrans(TransType::Purchase, day(1, 10), 100, 40);
    const qint32 sale = addTrans(TransType::Sale, day(2, 1), 60, 0, lot);
    // Same day, account and product as the purchase, so only its type can keep it off the list.
    addTrans(TransType::ShortSale, day(1, 10), 100, 100);
    std::vector<Transaction> lots;
    // Passing the id of the sale being edited leaves that sale out of account: its 60 go back to
    // the 40 on hand, and the lot is listed with 100.
    ASSERT_TRUE(BuildListOfOpens(db(), lots, TransType::Sale, 3, 7, day(2, 1), sale, Today));
    ASSERT_EQ(lots.size(), 1u) << "a short sale is no lot for a sale";
    EXPECT_EQ(lots[0].lPurchaseID, lot);
    EXPECT_DOUBLE_EQ(lots[0].fQuanOnHand, 100) << "the lot without the sale being edited";

    ASSERT_TRUE(BuildListOfOpens(db(), lots, TransType::Sale, 3, 7, day(2, 1), 0, Today));
    EXPECT_DOUBLE_EQ(lots[0].fQuanOnHand, 40) << "a new sale sees the stored quantity";
    // The date is one day before the purchase. An empty list is reported by a false result.
    EXPECT_FALSE(BuildListOfOpens(db(), lots, TransType::Sale, 3, 7, day(1, 9), 0, Today)) << "nothing bought yet";
}

} // namespace

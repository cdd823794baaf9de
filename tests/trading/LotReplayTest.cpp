/*
 * Checks how the state of a lot, meaning its quantity on hand, the part held at home and its
 * prices, is worked out again from the traded quantity by going through closes, capital returns
 * and splits in date order up to an as-of moment. The first tests replay lots built in memory. The
 * later ones write rows to the database on both engines and compare the different roads to a
 * result: by product, by lot id, set-wise on a date, and in memory. A good part of them guards
 * boundaries, such as a split on the lot's own day or at the as-of moment itself, and the rule
 * that a recomputation writes changed lots only, all or none.
 */
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/LocalTimeZone.h"
#include "support/RefusedWrites.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include "TradeTestValues.h"

#include <gtest/gtest.h>
#include <iterator>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {


// An opening lot of account 7 and product 3, the defaults of the database helpers too. The
// quantity on hand is not set, so a replay of it must be asked to reset and start from the traded
// quantity.
Transaction lotOf(double quantity, const char* unit, const QDateTime& traded, qint32 id = 1)
{
    Transaction t;
    t.lPurchaseID = id;
    t.lAcctID = 7;
    t.lProdID = 3;
    t.nTypeOfTrans = int(TransType::Purchase);
    t.TransDate = traded;
    t.fBuySellQuant = quantity;
    t.fUnitPrice = price(unit);
    t.fCarryPrice = price(unit);
    return t;
}

// A row that reduces a lot, tied to it by lBuyID. Capital returns are built with it as well, with
// quantity 0 and the price as the amount per unit.
Transaction closeOf(TransType type, double quantity, const QDateTime& date, qint32 lot = 1)
{
    Transaction t;
    t.lBuyID = lot;
    t.lAcctID = 7;
    t.lProdID = 3;
    t.nTypeOfTrans = int(type);
    t.TransDate = date;
    t.fBuySellQuant = quantity;
    return t;
}

// A ratio of 2 turns one unit into two. Rounding is off unless asked for, and then quantities are
// cut to the given number of decimals.
SplitRow splitOn(const QDateTime& date, double ratio, double basis = 1, bool rounding = false, int decimals = 0)
{
    return {.id = 90, .prodId = 3, .splitDate = date, .quantFactor = ratio, .basisFactor = basis,
            .rounding = rounding, .decimals = decimals};
}

// The cut goes down to the next lower value, also below zero: -1.151 at two places gives -1.16. It
// must not be misled by binary fractions: 1.15 times 100 is 114.99999999999999 in a double, and a
// bare floor of that would give 1.14. The large value 1e21 lies beyond a 64-bit integer.
TEST(LotReplay, CutToDecimalsIsExactAtItsPlaces)
{
    struct Case { const char* name; double value; int decimals; double expected; };
    const Case cases[] = {
        {"1.15 stays at two places", 1.15, 2, 1.15},
        {"151.5 to whole", 151.5, 0, 151},
        {"2.675 at two", 2.675, 2, 2.67},
        {"negative goes down", -1.151, 2, -1.16},
        {"negative exact stays", -1.15, 2, -1.15},
        {"fewer places than asked", 3.5, 4, 3.5},
        {"0.3 at one place", 0.1 + 0.2, 1, 0.3},
        {"a whole number stays", 151, 0, 151},
        {"a negative whole number stays", -3, 2, -3},
        {"a large whole number stays", 1e21, 0, 1e21},
        {"negative with a zero before the cut digit", -1.005, 1, -1.1},
        {"negative cut to whole", -2.5, 0, -3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(cutToDecimals(c.value, c.decimals), c.expected) << c.name;
}

// Each case replays a single lot from its traded state. For a sale of 30 out of 100 with a 2-for-1
// split, the order decides: split first gives 200 - 30 = 170, sale first gives 70 * 2 = 140. On
// the same day the split goes first.
TEST(LotReplay, SplitsAndClosesReplayed)
{
    const QDateTime asOf = day(12, 31);
    Transaction shortLot = lotOf(100, "10.00", day(1, 10));
    // The type stays a purchase and just the flag differs, so the case shows that it is the flag
    // that decides whether a capital return applies.
    shortLot.bIsShortFlag = true;
    // Lot number 0: a capital return is not bound to one lot but reaches the lots whose short flag
    // agrees with its own.
    Transaction capReturn = closeOf(TransType::CapitalReturn, 0, day(3, 1), 0);
    capReturn.fUnitPrice = price("1.00");
    Transaction atHome = lotOf(100, "10.00", day(1, 10));
    atHome.nTypeOfTrans = int(TransType::DeliverInToClient);

    struct Case {
        const char* name;
        Transaction lot;
        std::vector<Transaction> closes;
        std::vector<SplitRow> splits;
        double onHand;
        double heldAtHome;
        const char* adjUnit;
        const char* unit;
    };
    // fUnitPrice keeps the traded units, and fAdjUnitPrice follows the splits. A return of 1.00
    // takes the former from 10 to 9. The latter stays 10 when no split came before, but after a
    // 2-for-1 split it becomes 10 / 2 - 1 = 4. In the 3-for-2 case 101 * 1.5 = 151.5 is cut to 151
    // and the price 3 becomes 2.
    const Case cases[] = {
        {"2-for-1, sale after", lotOf(100, "10.00", day(1, 10)), {closeOf(TransType::Sale, 30, day(3, 1))},
         {splitOn(day(2, 1), 2)}, 170, 0, "5", "10"},
        {"2-for-1, sale before", lotOf(100, "10.00", day(1, 10)), {closeOf(TransType::Sale, 30, day(1, 20))},
         {splitOn(day(2, 1), 2)}, 140, 0, "5", "10"},
        {"sale on the split's day is in the new units", lotOf(100, "10.00", day(1, 10)),
         {closeOf(TransType::Sale, 30, day(2, 1))}, {splitOn(day(2, 1), 2)}, 170, 0, "5", "10"},
        {"split on the lot's own day", lotOf(100, "10.00", day(2, 1)), {}, {splitOn(day(2, 1), 2)}, 100, 0, "10", "10"},
        {"3-for-2 cut to whole units", lotOf(101, "3.00", day(1, 10)), {}, {splitOn(day(2, 1), 1.5, 1, true, 0)}, 151,
         0, "2", "3"},
        {"split at or after the as-of time", lotOf(100, "10.00", day(1, 10)), {}, {splitOn(asOf, 2)}, 100, 0, "10",
         "10"},
        {"capital return, flags agree", lotOf(100, "10.00", day(1, 10)), {capReturn}, {}, 100, 0, "10", "9"},
        {"capital return, short lot", shortLot, {capReturn}, {}, 100, 0, "10", "10"},
        {"capital return after a split", lotOf(100, "10.00", day(1, 10)), {capReturn}, {splitOn(day(2, 1), 2)}, 200, 0,
         "4", "9"},
        {"street delivery out and back", atHome,
         {closeOf(TransType::DeliverInToStreet, 60, day(2, 1)), closeOf(TransType::DeliverOutFromStreet, 60, day(3, 1))},
         {}, 100, 100, "10", "10"},
        {"deliver out from client", atHome, {closeOf(TransType::DeliverOutFromClient, 40, day(2, 1))}, {}, 60, 60, "10",
         "10"},
        {"a close of another lot", lotOf(100, "10.00", day(1, 10)), {closeOf(TransType::Sale, 30, day(3, 1), 2)}, {},
         100, 0, "10", "10"},
        {"a close after the as-of date", lotOf(100, "10.00", day(1, 10)), {closeOf(TransType::Sale, 30, day(12, 31).addDays(1))},
         {}, 100, 0, "10", "10"},
        {"ratio 0 is left out", lotOf(100, "10.00", day(1, 10)), {}, {splitOn(day(2, 1), 0)}, 100, 0, "10", "10"},
    };
    for (const Case& c : cases) {
        // RecalcLots changes the lots in place, so the case's own lot is copied and stays
        // available for comparison.
        std::vector<Transaction> lots{c.lot};
        std::vector<qint32> refused;
        RecalcLots(lots, c.closes, asOf, /*reset*/ true, c.splits, &refused);
        const Transaction& got = lots.front();
        EXPECT_DOUBLE_EQ(got.fQuanOnHand, c.onHand) << c.name;
        EXPECT_DOUBLE_EQ(got.fHeldAtHome, c.heldAtHome) << c.name;
        EXPECT_EQ(got.fAdjUnitPrice, price(c.adjUnit)) << c.name << ": got " << got.fAdjUnitPrice.toPlain().toStdString();
        EXPECT_EQ(got.fUnitPrice, price(c.unit)) << c.name << ": got " << got.fUnitPrice.toPlain().toStdString();
        EXPECT_EQ(got.fBuySellQuant, c.lot.fBuySellQuant) << c.name << ": the traded quantity stays";
        // A case has one split at most, so looking at the first is enough. A ratio of 0 would wipe
        // out the quantity; such a split is skipped and its id handed back in the list.
        const bool zeroRatio = !c.splits.empty() && !c.splits.front().isApplicable();
        EXPECT_EQ(refused.size(), zeroRatio ? 1u : 0u) << c.name;
    }

    // A lot dated after the as-of date keeps every value, also with reset.
    Transaction later = lotOf(100, "10.00", day(6, 1));
    // The values 55 and 7 could come from neither a reset nor a replay of this lot, so finding
    // them afterwards shows that the lot was not touched.
    later.fQuanOnHand = 55;
    later.fAdjUnitPrice = price("7");
    std::vector<Transaction> lots{later};
    RecalcLots(lots, {closeOf(TransType::Sale, 30, day(6, 2))}, day(5, 1), /*reset*/ true, {});
    EXPECT_EQ(lots.front(), later);
}

TEST(LotReplay, LotsReplayedTogetherAsEachAlone)
{
    // Several lots replayed in one call walk only their own closes and the
    // capital returns: each ends as it does replayed on its own.
    Transaction shortLot = lotOf(80, "12.00", day(1, 12), 3);
    shortLot.bIsShortFlag = true;
    shortLot.nTypeOfTrans = int(TransType::ShortSale);
    Transaction atHome = lotOf(60, "9.00", day(1, 15), 4);
    atHome.nTypeOfTrans = int(TransType::DeliverInToClient);
    const std::vector<Transaction> lots{lotOf(100, "10.00", day(1, 10), 1), lotOf(50, "20.00", day(1, 11), 2), shortLot,
                                        atHome, lotOf(40, "5.00", day(6, 1), 5)};
    Transaction capReturn = closeOf(TransType::CapitalReturn, 0, day(2, 15), 0);
    capReturn.fUnitPrice = price("0.50");
    Transaction shortReturn = closeOf(TransType::CapitalReturn, 0, day(4, 1), 2);
    shortReturn.fUnitPrice = price("0.25");
    shortReturn.bIsShortFlag = true;
    // Closes of different lots are mixed in date order. For lot 1 the quantity goes 100 - 10 = 90,
    // then 180 after the first split, 270 after the second, and 240 after the sale on that second
    // split's day. The last sale falls after the as-of date and must not count.
    const std::vector<Transaction> closes{
        closeOf(TransType::Sale, 10, day(1, 20), 1),
        closeOf(TransType::Sale, 5, day(1, 20), 2),
        closeOf(TransType::ShortCover, 20, day(2, 1), 3),
        capReturn,
        closeOf(TransType::DeliverOutFromClient, 15, day(2, 20), 4),
        closeOf(TransType::Sale, 30, day(3, 1), 1),
        shortReturn,
        closeOf(TransType::Sale, 5, day(3, 1), 2),
        closeOf(TransType::Sale, 10, day(6, 2), 5),
        closeOf(TransType::Sale, 1, day(12, 31).addDays(3), 1),
    };
    const std::vector<SplitRow> splits{splitOn(day(2, 10), 2), splitOn(day(3, 1), 1.5, 1, true, 0)};
    // Capital returns are the one kind of row shared between lots, so the comparison is made with
    // them and again without them.
    for (const bool withReturns : {true, false}) {
        std::vector<Transaction> closesNow;
        for (const Transaction& c : closes)
            if (withReturns || c.nTypeOfTrans != int(TransType::CapitalReturn))
                closesNow.push_back(c);
        std::vector<Transaction> together = lots;
        RecalcLots(together, closesNow, day(12, 31), /*reset*/ true, splits);
        for (size_t i = 0; i < lots.size(); ++i) {
            std::vector<Transaction> alone{lots[i]};
            RecalcLots(alone, closesNow, day(12, 31), /*reset*/ true, splits);
            // Whole records are compared, so a difference in a field other than quantity or price
            // shows up too.
            EXPECT_EQ(together[i], alone.front()) << "lot " << lots[i].lPurchaseID << (withReturns ? " with" : " without")
                                                  << " capital returns";
        }
    }
}

// The reverse of a replay: the lot is given in units after the split and put back into units
// before it.
TEST(LotReplay, SplitsTakenBackOut)
{
    Transaction lot = lotOf(200, "5.00", day(1, 10));
    lot.fQuanOnHand = 200;
    lot.fCommissions = Currency::fromUnits(4);
    lot.fMiscFees = Currency::fromUnits(2);
    lot.fSecFees = Currency::fromUnits(1);
    // Taking out a 2-for-1 split halves the quantities, 200 to 100, and doubles the prices, 5 to
    // 10. The three fees are doubled in the same way.
    ApplySplitToLotRecord(lot, splitOn(day(2, 1), 2));
    EXPECT_DOUBLE_EQ(lot.fBuySellQuant, 100);
    EXPECT_DOUBLE_EQ(lot.fQuanOnHand, 100);
    EXPECT_EQ(lot.fUnitPrice, price("10"));
    EXPECT_EQ(lot.fCarryPrice, price("10"));
    EXPECT_EQ(lot.fCommissions, Currency::fromUnits(8));
    EXPECT_EQ(lot.fMiscFees, Currency::fromUnits(4));
    EXPECT_EQ(lot.fSecFees, Currency::fromUnits(2));

    // Only splits after the lot's own day, and only while it holds something.
    std::vector<Transaction> lots{lotOf(100, "10", day(1, 10), 1), lotOf(100, "10", day(3, 10), 2),
                                  lotOf(100, "10", day(1, 10), 3)};
    // The first lot is older than both splits, so 400 / 2 / 2 gives 100. The second was traded on
    // 10 March, between them, and goes from 200 to 100. The third holds nothing, so even its
    // traded quantity is left as it is.
    lots[0].fQuanOnHand = 400;
    lots[1].fQuanOnHand = 200;
    lots[2].fQuanOnHand = 0;
    AdjustLotsForSplits(lots, {splitOn(day(4, 1), 2), splitOn(day(2, 1), 2)});
    EXPECT_DOUBLE_EQ(lots[0].fQuanOnHand, 100) << "both splits out";
    EXPECT_DOUBLE_EQ(lots[1].fQuanOnHand, 100) << "only the later one";
    EXPECT_DOUBLE_EQ(lots[2].fBuySellQuant, 100) << "nothing on hand";
}

// Writes rows straight into the trans and split tables, so that a test can store a quantity on
// hand that disagrees with the closes and see whether a recomputation puts it right.
class LotReplayDbTest : public DbTest {
protected:
    // Returns the id of the new row, which a close then passes as buyId; opening rows keep 0. The
    // adjusted prices are not filled in, so a test that expects an untouched lot has to store them
    // first, or the lot would be rewritten for their sake.
    qint32 addTrans(TransType type, const QDateTime& date, double quantity, double onHand, qint32 buyId = 0,
                    const char* unit = "10", qint32 account = 7, qint32 product = 3, qint32 flags = 0)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, unitprice, carryprice,"
            " origmortfactor, currmortfactor, flags) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)",
            {account, product, int(type), date, quantity, onHand, buyId, QVariant::fromValue(price(unit)),
             QVariant::fromValue(price(unit)), flags}));
    }
    void addSplit(const QDateTime& date, double ratio, qint32 product = 3)
    {
        // The rounding flag is bound as a value instead of being written into the SQL, so that the
        // same text serves both engines.
        db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) VALUES (?, ?, ?, 1, ?, 0)",
                     {product, date, ratio, false});
    }
    double onHand(qint32 id) { return db().scalar("SELECT qonhand FROM trans WHERE id = ?", {id}).toDouble(); }
    // Reads the full row into a record, the starting point for the functions that replay a lot
    // already in memory.
    Transaction load(qint32 id)
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        Transaction t;
        XferTransRecordToTransaction(*rs, t);
        return t;
    }
};
TAVRELL_BOTH_ENGINES(LotReplayDbTest);

// Both directions leave out the given day itself: the split of 1 February is missing from the list
// after it, and that of 1 June from the list before it. The order turns with the direction, latest
// first for splits to be taken back out, oldest first for a replay.
TEST_P(LotReplayDbTest, SplitsReadByDateWithBoundValues)
{
    addSplit(day(2, 1), 2);
    addSplit(day(4, 1), 3);
    addSplit(day(6, 1), 4);
    // Lies within both date ranges, so it would show up in the results if the product were not
    // part of the condition.
    addSplit(day(3, 1), 5, /*product*/ 4);
    const auto after = BuildSplitRecSet(db(), 3, day(2, 1), /*after*/ true);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].quantFactor, 4) << "latest first";
    EXPECT_EQ(after[1].splitDate, day(4, 1));
    const auto before = BuildSplitRecSet(db(), 3, day(6, 1), /*after*/ false);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].quantFactor, 2) << "oldest first";
    EXPECT_TRUE(BuildSplitRecSet(db(), 3, day(1, 1), false).empty());
}

// Shows a lot as it stood on a past day, optionally as if one transaction had never been made. The
// stored quantity plays no part: the row says 100 throughout, although two sales refer to it.
TEST_P(LotReplayDbTest, LotQuantityOnADate)
{
    const qint32 lot = addTrans(TransType::Purchase, day(1, 10), 100, 100);
    const qint32 sale = addTrans(TransType::Sale, day(2, 10), 30, 0, lot);
    addTrans(TransType::Sale, day(5, 10), 20, 0, lot);
    const qint32 capReturn = addTrans(TransType::CapitalReturn, day(3, 1), 0, 0, 0, "1.00");
    // Same day and product but another account. If it reached the lot, the unit price would fall
    // to 7 instead of 9.
    addTrans(TransType::CapitalReturn, day(3, 1), 0, 0, 0, "2.00", /*account*/ 8);
    addSplit(day(4, 1), 2);

    struct Case { const char* name; QDateTime date; qint32 leaveOut; double onHand; const char* unit; };
    // The sale of 30 leaves 70, the split makes it 140 and the sale of 20 leaves 120. Without the
    // first sale it is 100 * 2 - 20 = 180. The unit price falls from 10 to 9 through the return
    // and is not halved by the split.
    const Case cases[] = {
        {"before the first sale", day(2, 9), 0, 100, "10"},
        {"on the sale's day", day(2, 10), 0, 70, "10"},
        {"after the capital return", day(3, 2), 0, 70, "9"},
        {"after the split", day(4, 2), 0, 140, "9"},
        {"after the second sale", day(6, 1), 0, 120, "9"},
        {"the first sale left out", day(6, 1), sale, 180, "9"},
        {"the capital return left out", day(3, 2), capReturn, 70, "10"},
    };
    for (const Case& c : cases) {
        // Loaded again for each case, because the call overwrites the quantity and the price in
        // the record.
        Transaction t = load(lot);
        GetLotQuantityOnDate(db(), t, c.date, c.leaveOut);
        EXPECT_DOUBLE_EQ(t.fQuanOnHand, c.onHand) << c.name;
        EXPECT_EQ(t.fUnitPrice, price(c.unit)) << c.name << ": got " << t.fUnitPrice.toPlain().toStdString();
    }
}

// Runs the recomputation over one product, then over one account of it, then over everything. Zero
// for the product or the account means no restriction. The three runs share their data, so each
// starts from what the one before it stored.
TEST_P(LotReplayDbTest, QuantityOnHandRecomputedAndStored)
{
    const qint32 a = addTrans(TransType::Purchase, day(1, 10), 100, 100);
    addTrans(TransType::Sale, day(3, 1), 30, 0, a);
    const qint32 b = addTrans(TransType::Purchase, day(1, 20), 50, 50);
    const qint32 empty = addTrans(TransType::Purchase, day(1, 5), 10, 0);
    const qint32 otherAccount = addTrans(TransType::Purchase, day(1, 5), 10, 10, 0, "10", /*account*/ 8);
    const qint32 otherProduct = addTrans(TransType::Purchase, day(1, 5), 10, 3, 0, "10", 7, /*product*/ 4);
    addSplit(day(2, 1), 2);
    addSplit(day(2, 15), 0); // a ratio that would wipe every lot out

    // Lots stored as empty are not read when a product is named, so three of the four lots of
    // product 3 are counted. Lot a becomes 100 * 2 - 30 = 170.
    QuantityRecalc r = RecalcQuantityOnHand(db(), 3, 0);
    EXPECT_EQ(r.lots, 3) << "lots of the product with something on hand, both accounts";
    EXPECT_DOUBLE_EQ(onHand(a), 170);
    EXPECT_DOUBLE_EQ(onHand(b), 100);
    EXPECT_DOUBLE_EQ(onHand(empty), 0) << "nothing on hand is left alone";
    EXPECT_DOUBLE_EQ(onHand(otherAccount), 20);
    EXPECT_EQ(r.refusedSplits.size(), 1u);
    EXPECT_EQ(load(a).fUnitPrice, price("10"));
    // The adjusted price is stored in a column of its own as a raw integer, 5 after the split,
    // while the unit price column keeps the traded 10.
    EXPECT_EQ(db().scalar("SELECT UnitPriceAdj FROM trans WHERE id = ?", {a}).toLongLong(), price("5").raw());

    r = RecalcQuantityOnHand(db(), 3, 7);
    EXPECT_EQ(r.lots, 2);
    EXPECT_EQ(r.rewritten, 0) << "nothing changed, nothing written";

    // Without a product the empty lots are read as well. The one stored as empty has no closes, so
    // it comes back as 10 * 2 = 20. The lot of product 4 goes from 3 to 10, since the split is not
    // its own. The other three already agree, which leaves two rows to write.
    r = RecalcQuantityOnHand(db(), 0, 0);
    EXPECT_EQ(r.lots, 5) << "every opening row";
    EXPECT_DOUBLE_EQ(onHand(empty), 20);
    EXPECT_DOUBLE_EQ(onHand(otherProduct), 10);
    EXPECT_EQ(r.rewritten, 2);
}

TEST_P(LotReplayDbTest, EachHoldersLotsReplayedWithTheirOwnClosesOnly)
{
    // Lots of one product across accounts, their closes interleaved in id
    // order, beside an emptied lot and another product's lot with closes of
    // their own that must not reach the lots read.
    const qint32 a = addTrans(TransType::Purchase, day(1, 10), 100, 1, 0, "10", /*account*/ 7);
    const qint32 b = addTrans(TransType::Purchase, day(1, 11), 40, 1, 0, "10", /*account*/ 8);
    const qint32 c = addTrans(TransType::Purchase, day(1, 12), 60, 1, 0, "10", /*account*/ 9);
    const qint32 emptied = addTrans(TransType::Purchase, day(1, 13), 10, 0, 0, "10", /*account*/ 8);
    const qint32 other = addTrans(TransType::Purchase, day(1, 14), 70, 1, 0, "10", /*account*/ 7, /*product*/ 4);
    addTrans(TransType::Sale, day(3, 1), 5, 0, b, "10", 8);
    addTrans(TransType::Sale, day(2, 1), 30, 0, a, "10", 7);
    addTrans(TransType::Sale, day(2, 2), 20, 0, other, "10", 7, 4);
    addTrans(TransType::Sale, day(2, 3), 10, 0, emptied, "10", 8);
    addTrans(TransType::Sale, day(4, 1), 15, 0, c, "10", 9);
    addTrans(TransType::Sale, day(2, 5), 10, 0, a, "10", 7);
    addTrans(TransType::Sale, day(5, 1), 25, 0, b, "10", 8);

    const QuantityRecalc r = RecalcQuantityOnHand(db(), 3, 0);
    EXPECT_EQ(r.lots, 3) << "the product's lots still holding something";
    EXPECT_EQ(r.rewritten, 3);
    // 100 - 30 - 10 is 60, 40 - 5 - 25 is 10, and 60 - 15 is 45. A close given to the wrong lot
    // would disturb two of these figures at once.
    EXPECT_DOUBLE_EQ(onHand(a), 60);
    EXPECT_DOUBLE_EQ(onHand(b), 10);
    EXPECT_DOUBLE_EQ(onHand(c), 45);
    EXPECT_DOUBLE_EQ(onHand(emptied), 0);
    EXPECT_DOUBLE_EQ(onHand(other), 1) << "another product's lot is left alone";

    struct Held { qint32 id; double onDate; };
    // The lots on 15 March, before the sales of April and May: b has lost only 5 of its 40, and c
    // is still whole. The emptied lot is in this list, because the condition does not ask for a
    // quantity on hand.
    const Held expected[] = {{a, 60}, {b, 35}, {emptied, 0}, {c, 60}};
    const std::vector<Transaction> lots =
        lotsOnDates(db(), "prod_id = ? AND typeoftrans BETWEEN 0 AND 5", {3}, [](const Transaction&) { return QDate(2024, 3, 15); });
    ASSERT_EQ(lots.size(), std::size(expected));
    for (size_t i = 0; i < lots.size(); ++i) {
        EXPECT_EQ(lots[i].lPurchaseID, expected[i].id) << "account, then trade date";
        EXPECT_DOUBLE_EQ(lots[i].fQuanOnHand, expected[i].onDate) << "lot " << expected[i].id;
    }
}

TEST_P(LotReplayDbTest, LotsReadSetWiseHoldWhatEachLotReadAloneHolds)
{
    // The set-wise reads take of a close only what a replay uses of it; a
    // lot replayed alone reads its closes whole. Lots closed by each kind of
    // close (a sale of a fraction, a short cover, deliveries to and from the
    // street and out from the client), beside capital returns and a split,
    // hold the same either way on every date.
    const qint32 bought = addTrans(TransType::Purchase, day(1, 10), 100.5, 1);
    const qint32 delivered = addTrans(TransType::DeliverInToClient, day(1, 11), 40, 1);
    // The flag matters beside the type: it lets the second capital return reach this lot and keeps
    // the first one away.
    const qint32 shorted = addTrans(TransType::ShortSale, day(1, 12), 60, 1, 0, "10", 7, 3, TransFlags::IsShort);
    const qint32 elsewhere = addTrans(TransType::Purchase, day(1, 13), 30, 1, 0, "10", /*account*/ 8);
    addTrans(TransType::Sale, day(2, 1), 20.25, 0, bought);
    addTrans(TransType::DeliverInToStreet, day(2, 5), 15, 0, delivered);
    addTrans(TransType::DeliverOutFromStreet, day(3, 5), 5, 0, delivered);
    addTrans(TransType::DeliverOutFromClient, day(4, 5), 10, 0, delivered);
    addTrans(TransType::ShortCover, day(2, 10), 25, 0, shorted, "10", 7, 3, TransFlags::IsShort);
    addTrans(TransType::Sale, day(3, 1), 12, 0, elsewhere, "10", 8);
    addTrans(TransType::CapitalReturn, day(2, 20), 0, 0, 0, "1.25");
    addTrans(TransType::CapitalReturn, day(3, 20), 0, 0, 0, "0.5", 7, 3, TransFlags::IsShort);
    addSplit(day(3, 10), 2);
    const QList<qint32> lots{bought, delivered, shorted, elsewhere};

    // The three days lie before the split, just after it, and after the last close, so each date
    // takes in a different set of rows.
    for (const QDate date : {QDate(2024, 2, 7), QDate(2024, 3, 15), QDate(2024, 5, 1)}) {
        const std::vector<Transaction> setWise = lotsOnDates(db(), "prod_id = ? AND typeoftrans BETWEEN 0 AND 5", {3},
                                                             [date](const Transaction&) { return date; });
        ASSERT_EQ(setWise.size(), size_t(lots.size()));
        for (const Transaction& t : setWise) {
            // A separate copy is loaded from the table and replayed by itself as of the start of
            // the same day, the moment against which the set-wise result is held.
            Transaction alone = load(t.lPurchaseID);
            GetLotQuantityOnDate(db(), alone, date.startOfDay(), 0);
            const std::string at = "lot " + std::to_string(t.lPurchaseID) + " on " + date.toString().toStdString();
            // Compared for exact equality, with no tolerance, because both roads should do the
            // same arithmetic in the same order, fractions such as 20.25 included.
            EXPECT_EQ(t.fQuanOnHand, alone.fQuanOnHand) << at;
            EXPECT_EQ(t.fHeldAtHome, alone.fHeldAtHome) << at;
            EXPECT_EQ(t.fUnitPrice, alone.fUnitPrice) << at;
            EXPECT_EQ(t.fAdjUnitPrice, alone.fAdjUnitPrice) << at;
            EXPECT_EQ(t.fAdjCarryPrice, alone.fAdjCarryPrice) << at;
        }
    }

    // Stored from the set-wise read, the lots leave nothing to write to the
    // read of lots by id, which takes their closes whole.
    const QuantityRecalc r = RecalcQuantityOnHand(db(), 3, 0);
    EXPECT_EQ(r.lots, 4);
    EXPECT_EQ(r.rewritten, 4);
    // Closes before 10 March are taken off in old units and the rest is doubled: 80.25 * 2 is
    // 160.5. The deliveries to and from the street leave the quantity on hand alone, so lot
    // delivered ends at 80 - 10 = 70.
    EXPECT_DOUBLE_EQ(onHand(bought), (100.5 - 20.25) * 2);
    EXPECT_DOUBLE_EQ(onHand(delivered), 40 * 2 - 10) << "a delivery out of the client's hands after the split";
    EXPECT_DOUBLE_EQ(onHand(shorted), 35 * 2);
    EXPECT_DOUBLE_EQ(onHand(elsewhere), 18 * 2);
    // Zero rows written means that this second road arrives at exactly the figures the first one
    // has just stored.
    EXPECT_EQ(RecalcQuantityOnHandOfLots(db(), lots).rewritten, 0);
}

TEST_P(LotReplayDbTest, LotsReplayedByIdAreReadByOneStatementHoweverManyTheyAre)
{
    // A posting replays the lots its close relieved: one, two or more. On
    // the server the read is one text for any number of them (kept with its
    // plan inside the posting's transaction), never a new statement per count.
    const qint32 a = addTrans(TransType::Purchase, day(1, 10), 100, 100);
    const qint32 b = addTrans(TransType::Purchase, day(1, 20), 50, 50);
    const qint32 c = addTrans(TransType::Purchase, day(2, 1), 40, 40);
    addTrans(TransType::Sale, day(3, 1), 30, 0, a);
    addTrans(TransType::Sale, day(3, 2), 50, 0, b);
    addTrans(TransType::Sale, day(3, 3), 5, 0, c);
    addSplit(day(4, 1), 2);
    const QDateTime later(QDate(2024, 12, 2), QTime(10, 0));
    // Every lot's adjusted figures stored, and the statements' texts prepared once.
    RecalcQuantityOnHandOfLots(db(), {a, b, c}, later);
    // One wrong quantity makes the next call write a row too, so the statement that stores a lot
    // has also run before the counting begins.
    db().Execute("UPDATE trans SET qonhand = 1 WHERE id = ?", {a});
    RecalcQuantityOnHandOfLots(db(), {a}, later);
    struct Case { const char* name; QList<qint32> lots; };
    const Case cases[] = {{"one lot", {a}}, {"two lots", {a, b}}, {"three lots", {c, a, b}}};
    qint64 statementsOfOne = -1;
    for (const Case& k : cases) {
        // Only the first lot is rewritten, so the write is the same statement every time.
        db().Execute("UPDATE trans SET qonhand = CASE WHEN id = ? THEN 1 WHEN id = ? THEN 0 ELSE 70 END"
                     " WHERE id IN (?, ?, ?)",
                     {a, b, a, b, c});
        // The counter keeps running for the whole connection, so the difference around the call is
        // what counts. The checks of the stored rows come after it and add nothing.
        const qint64 before = db().statementsRun();
        RecalcQuantityOnHandOfLots(db(), k.lots, later);
        const qint64 statements = db().statementsRun() - before;
        // The case with one lot is the measure for the cases with two and three.
        if (statementsOfOne < 0)
            statementsOfOne = statements;
        // The fixed number of statements is required on PostgreSQL alone; the figures below must
        // be right on both engines.
        if (db().engine() == Engine::PostgreSQL) {
            EXPECT_EQ(statements, statementsOfOne) << k.name;
        }
        EXPECT_DOUBLE_EQ(onHand(a), 140) << k.name;
        EXPECT_DOUBLE_EQ(onHand(b), 0) << k.name;
        EXPECT_DOUBLE_EQ(onHand(c), 70) << k.name;
    }
}

TEST_P(LotReplayDbTest, ASplitCountsFromTheFirstMomentAfterItsMidnight)
{
    // A split is kept to the second and the as-of moment of a replay carries
    // milliseconds: just after midnight every road to the splits, read by the
    // database or handed in, must find the day's split before the moment.
    const qint32 lot = addTrans(TransType::Purchase, day(1, 10), 100, 100);
    addSplit(day(3, 1), 2);
    const auto at = [](int month, int d, int h, int m, int s, int ms) {
        return QDateTime(QDate(2024, month, d), QTime(h, m, s, ms));
    };
    struct Case { const char* name; QDateTime asOf; double onHand; };
    // The split of 1 March must lie strictly before the as-of moment. At midnight itself the lot
    // still holds 100, and one millisecond later 200. A comparison cut to whole seconds would miss
    // the cases at 1 and 500 milliseconds.
    const Case cases[] = {
        {"the last moment of the day before", at(2, 29, 23, 59, 59, 999), 100},
        {"midnight itself", at(3, 1, 0, 0, 0, 0), 100},
        {"a millisecond after midnight", at(3, 1, 0, 0, 0, 1), 200},
        {"half a second after midnight", at(3, 1, 0, 0, 0, 500), 200},
        {"a second after midnight", at(3, 1, 0, 0, 1, 0), 200},
        {"in the afternoon", at(3, 1, 15, 30, 20, 250), 200},
    };
    // Read once for the road that is handed its splits; the others look them up for themselves.
    const std::vector<SplitRow> splits = *productSplits(db(), 3);
    for (const Case& c : cases) {
        db().Execute("UPDATE trans SET qonhand = 100 WHERE id = ?", {lot});
        RecalcQuantityOnHand(db(), 3, 0, c.asOf);
        EXPECT_DOUBLE_EQ(onHand(lot), c.onHand) << c.name << ": the product's lots";

        // Put back before the next road, which would otherwise find the 200 stored by the one
        // before and pass without doing anything.
        db().Execute("UPDATE trans SET qonhand = 100 WHERE id = ?", {lot});
        RecalcQuantityOnHandOfLots(db(), {lot}, c.asOf);
        EXPECT_DOUBLE_EQ(onHand(lot), c.onHand) << c.name << ": lots by id";

        db().Execute("UPDATE trans SET qonhand = 100 WHERE id = ?", {lot});
        RecalcQuantityOnHandOfLots(db(), {lot}, splits, c.asOf);
        EXPECT_DOUBLE_EQ(onHand(lot), c.onHand) << c.name << ": lots by id, splits handed in";

        std::vector<Transaction> lots{load(lot)};
        // This road changes just the record in memory. With reset it starts from the traded
        // quantity, whatever the row held when it was loaded.
        RecalcLots(db(), lots, {}, c.asOf, /*reset*/ true);
        EXPECT_DOUBLE_EQ(lots.front().fQuanOnHand, c.onHand) << c.name << ": a replay in memory";
    }
}

TEST_P(LotReplayDbTest, ASplitOnADayWhoseMidnightTheZoneSkipsIsApplied)
{
    // Summer time begins at midnight in Santiago: 2024-09-08 00:00 is no local
    // time there. A split stored at that midnight (by a workstation in another
    // zone, or before the zone's rules changed) still splits the lots, and a
    // lot traded on that day is still not split by the day's own split.
    const LocalTimeZone zone("America/Santiago");
    // Bound as text, because a local QDateTime cannot stand for a moment that the zone leaves out.
    const QString skippedMidnight = QStringLiteral("2024-09-08 00:00:00");
    const qint32 lot = addTrans(TransType::Purchase, day(1, 10), 100, 100);
    // Inserted by hand, since addTrans takes a QDateTime. The lot shares the split's exact stored
    // moment and must therefore keep its 50.
    const qint32 sameDay = qint32(db().insertReturningKey(
        "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, unitprice, carryprice,"
        " origmortfactor, currmortfactor, flags) VALUES (8, 3, ?, ?, 50, 50, 0, ?, ?, 1, 1, 0)",
        {int(TransType::Purchase), skippedMidnight, QVariant::fromValue(price("10")), QVariant::fromValue(price("10"))}));
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals)"
                 " VALUES (3, ?, 2, 1, ?, 0)",
                 {skippedMidnight, false});
    const QDateTime later(QDate(2024, 12, 2), QTime(10, 0));

    const std::vector<SplitRow> splits = *productSplits(db(), 3);
    ASSERT_EQ(splits.size(), 1u);
    // Both ways of reading splits have to find this one. What matters here is the day, as the time
    // may be moved to the first moment that exists.
    EXPECT_EQ(splits.front().splitDate.date(), QDate(2024, 9, 8));
    EXPECT_EQ(BuildSplitRecSet(db(), 3, later, /*after*/ false).size(), 1u);

    // Covers both lots in one run: the older is doubled to 200, while the one of the split's own
    // day is not.
    RecalcQuantityOnHand(db(), 3, 0, later);
    EXPECT_DOUBLE_EQ(onHand(lot), 200) << "the product's lots";
    EXPECT_DOUBLE_EQ(onHand(sameDay), 50) << "a lot of the split's own day";
    db().Execute("UPDATE trans SET qonhand = 100 WHERE id = ?", {lot});
    RecalcQuantityOnHandOfLots(db(), {lot}, splits, later);
    EXPECT_DOUBLE_EQ(onHand(lot), 200) << "splits handed in";

    struct Held { QDate date; double onHand; };
    // The day before the split and the day after it, so the skipped midnight has to fall between
    // the two.
    for (const Held& h : {Held{QDate(2024, 9, 7), 100}, Held{QDate(2024, 9, 9), 200}}) {
        const std::vector<Transaction> lots =
            lotsOnDates(db(), "id = ?", {lot}, [&h](const Transaction&) { return h.date; });
        ASSERT_EQ(lots.size(), 1u);
        EXPECT_DOUBLE_EQ(lots.front().fQuanOnHand, h.onHand) << h.date.toString(Qt::ISODate).toStdString();
    }
}

TEST_P(LotReplayDbTest, RowsReadInTheEnginesOwnFormAreTheDriversRows)
{
    // A replay reads its rows in the engine's own form (PostgreSQL's text,
    // SQLite's values): each comes back as the driver's values give it. In
    // Santiago summer time begins at midnight: 2024-09-08 00:00 to 00:59 is
    // no local time, read as the first moment of that day.
    const LocalTimeZone zone("America/Santiago");
    const QDateTime skippedDayStart = QDate(2024, 9, 8).startOfDay();
    const QDateTime noDate; // not checked: only the same on both roads
    // A row as it is stored, followed by the two dates that must be read from it; the other
    // expected values are the stored ones themselves.
    struct Case {
        const char* name;
        QVariant traded;
        QVariant carried;
        double quantity, onHand, atHome;
        const char* unit;
        const char* carry;
        const char* fees[3];
        qint32 flags;
        double factors[2];
        QDateTime tradedAs, carriedAs;
    };
    // Values at which a reader of its own could go astray. 1.0 / 3, 0.1 + 0.2 and 1e-300 need all
    // their digits to come back as the same double, and 92233720368.54775807 is the largest signed
    // 64-bit integer when counted in steps of 0.00000001. A blank carry date must turn into
    // transZeroDate().
    const Case cases[] = {
        {"a blank carry date", QStringLiteral("2024-03-05 00:00:00"), QVariant(), 1e-7, 1e-7, 0, "10", "10",
         {"0", "0", "0"}, 0, {1, 1}, day(3, 5), transZeroDate()},
        {"a stored midnight the zone skips", QStringLiteral("2024-09-08 00:00:00"),
         QStringLiteral("2024-09-08 00:30:00"), 50, 50, 50, "10", "10", {"0", "0", "0"}, 0, {1, 1}, skippedDayStart,
         skippedDayStart},
        {"a time of day and fractional quantities", QStringLiteral("2024-03-05 10:11:12"),
         QStringLiteral("2023-12-31 23:59:59"), 0.1, 0.1, 1.0 / 3, "0.00000001", "1", {"0", "0", "0"}, 0,
         {0.1 + 0.2, 1e-300}, QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)),
         QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))},
        {"big prices", QStringLiteral("2024-01-02 00:00:00"), QStringLiteral("2024-01-02 00:00:00"), 3, 3, 0,
         "92233720368.54775807", "12345678901.23456789", {"92233720368.5477", "0", "0"}, 0, {1, 1}, day(1, 2),
         day(1, 2)},
        {"negative amounts, short and held at home", QStringLiteral("2024-02-29 00:00:00"),
         QStringLiteral("2024-02-29 00:00:00"), 7, 7, 7, "-5.5", "-0.00000001", {"-987654321.1234", "-0.0001", "-1"},
         TransFlags::IsShort | TransFlags::HeldAtHome, {-1, 0}, day(2, 29), day(2, 29)},
        {"a time to a fraction of a second", QStringLiteral("2024-03-05 10:11:12.500"), QVariant(), 1, 1, 0, "1", "1",
         {"0", "0", "0"}, 0, {1, 1}, noDate, transZeroDate()},
    };
    QList<qint32> ids;
    for (const Case& c : cases)
        ids << qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, qathome, unitprice,"
            " carryprice, UnitPriceAdj, CarryPriceAdj, otherexp, miscfees, secfees, flags, currmortfactor, origmortfactor)"
            " VALUES (7, 3, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {c.traded, c.carried, c.quantity, c.onHand, c.atHome, QVariant::fromValue(price(c.unit)),
             QVariant::fromValue(price(c.carry)), QVariant::fromValue(price(c.unit)), QVariant::fromValue(price(c.carry)),
             QVariant::fromValue(*Currency::parse(QString::fromLatin1(c.fees[0]))),
             QVariant::fromValue(*Currency::parse(QString::fromLatin1(c.fees[1]))),
             QVariant::fromValue(*Currency::parse(QString::fromLatin1(c.fees[2]))), c.flags, c.factors[0],
             c.factors[1]}));

    // The same rows are read twice, first with the default reader and then through the driver, and
    // compared field by field.
    const std::vector<Transaction> fast = closesForReplay(db(), "acc_id = 7", {});
    const std::vector<Transaction> driver = closesForReplay(db(), "acc_id = 7", {}, RowReader::Driver);
    ASSERT_EQ(fast.size(), std::size(cases));
    ASSERT_EQ(driver.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Looked up by id, because the rows need not come back in the order in which they were
        // inserted. The two reads are expected to agree on their order, so the position found
        // serves for the driver's list as well.
        const auto at = std::find_if(fast.begin(), fast.end(), [&](const Transaction& t) { return t.lPurchaseID == ids[qsizetype(i)]; });
        ASSERT_NE(at, fast.end()) << c.name;
        const Transaction& t = *at;
        const Transaction& d = driver[size_t(at - fast.begin())];
        EXPECT_EQ(t.lPurchaseID, d.lPurchaseID) << c.name;
        EXPECT_EQ(t.lAcctID, d.lAcctID) << c.name;
        EXPECT_EQ(t.lProdID, d.lProdID) << c.name;
        EXPECT_EQ(t.nTypeOfTrans, d.nTypeOfTrans) << c.name;
        EXPECT_EQ(t.TransDate, d.TransDate) << c.name;
        EXPECT_EQ(t.TransDate.isValid(), d.TransDate.isValid()) << c.name;
        EXPECT_EQ(t.sCarryDate, d.sCarryDate) << c.name;
        EXPECT_EQ(t.fBuySellQuant, d.fBuySellQuant) << c.name;
        EXPECT_EQ(t.fQuanOnHand, d.fQuanOnHand) << c.name;
        EXPECT_EQ(t.fHeldAtHome, d.fHeldAtHome) << c.name;
        EXPECT_EQ(t.fUnitPrice, d.fUnitPrice) << c.name;
        EXPECT_EQ(t.fCarryPrice, d.fCarryPrice) << c.name;
        EXPECT_EQ(t.fCommissions, d.fCommissions) << c.name;
        EXPECT_EQ(t.fMiscFees, d.fMiscFees) << c.name;
        EXPECT_EQ(t.fSecFees, d.fSecFees) << c.name;
        EXPECT_EQ(t.bIsShortFlag, d.bIsShortFlag) << c.name;
        EXPECT_EQ(t.bHeldAtHomeFlag, d.bHeldAtHomeFlag) << c.name;
        EXPECT_EQ(t.lBuyID, d.lBuyID) << c.name;
        EXPECT_EQ(t.fCurrMortFactor, d.fCurrMortFactor) << c.name;
        EXPECT_EQ(t.fOrigMortFactor, d.fOrigMortFactor) << c.name;

        // The case with the fraction of a second names no expected trade date, so for it just the
        // agreement between the two readers is checked.
        if (c.tradedAs.isValid()) {
            EXPECT_EQ(t.TransDate, c.tradedAs) << c.name;
            EXPECT_TRUE(t.TransDate.isValid()) << c.name;
        }
        EXPECT_EQ(t.sCarryDate, c.carriedAs) << c.name;
        EXPECT_TRUE(t.sCarryDate.isValid()) << c.name;
        // From here on the values are held against what was stored, since two readers making the
        // same mistake would still agree. Doubles are compared exactly.
        EXPECT_EQ(t.fBuySellQuant, c.quantity) << c.name;
        EXPECT_EQ(t.fQuanOnHand, c.onHand) << c.name;
        EXPECT_EQ(t.fHeldAtHome, c.atHome) << c.name;
        EXPECT_EQ(t.fUnitPrice, price(c.unit)) << c.name;
        EXPECT_EQ(t.fCarryPrice, price(c.carry)) << c.name;
        EXPECT_EQ(t.fCommissions, *Currency::parse(QString::fromLatin1(c.fees[0]))) << c.name;
        EXPECT_EQ(t.fMiscFees, *Currency::parse(QString::fromLatin1(c.fees[1]))) << c.name;
        EXPECT_EQ(t.fSecFees, *Currency::parse(QString::fromLatin1(c.fees[2]))) << c.name;
        EXPECT_EQ(t.bIsShortFlag, (c.flags & TransFlags::IsShort) != 0) << c.name;
        EXPECT_EQ(t.bHeldAtHomeFlag, (c.flags & TransFlags::HeldAtHome) != 0) << c.name;
        EXPECT_EQ(t.fCurrMortFactor, c.factors[0]) << c.name;
        EXPECT_EQ(t.fOrigMortFactor, c.factors[1]) << c.name;
    }

    // Each lot holds what a replay gives it, its adjusted prices its traded
    // ones: read as stored, none is written.
    const QuantityRecalc r = RecalcQuantityOnHand(db(), 3, 7, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(r.lots, int(std::size(cases)));
    EXPECT_EQ(r.rewritten, 0);
    EXPECT_EQ(RecalcQuantityOnHandOfLots(db(), ids, QDateTime(QDate(2025, 1, 1), QTime(0, 0))).rewritten, 0)
        << "the lots and closes read together";
}

// Both lots are stored with 1 and need writing. The database refuses the second, and the error
// must reach the caller with the first lot's new figure undone as well.
TEST_P(LotReplayDbTest, AFailedRecomputationChangesNoRow)
{
    const qint32 a = addTrans(TransType::Purchase, day(1, 10), 100, 1);
    const qint32 b = addTrans(TransType::Purchase, day(1, 20), 50, 1);
    refuseWrites(db(), "trans", QStringLiteral("NEW.id = %1").arg(b));
    EXPECT_THROW(RecalcQuantityOnHand(db(), 3, 0), DbError);
    EXPECT_DOUBLE_EQ(onHand(a), 1) << "the lot written before the failure is rolled back";
    EXPECT_DOUBLE_EQ(onHand(b), 1);
}

TEST_P(LotReplayDbTest, ManyChangedLotsStoredInBatchesAllOrNone)
{
    // Lots on both sides of a batch's size, every third one already
    // replayed as stored (traded after the split, so it keeps its values),
    // and the same with the last changed lot refused: the batches sent
    // before the refusal are rolled back with it.
    struct Case { const char* name; int changed; bool refuseLast; };
    // The sizes sit around a batch of 500 changed lots: one full batch, one lot over, and 500 +
    // 500 + 1. In the last case the refused lot is the single one of the third batch, sent after
    // two batches have gone through.
    const Case cases[] = {
        {"one batch exactly", 500, false},
        {"a lot beyond one batch", 501, false},
        {"three batches", 1001, false},
        {"a refusal after two full batches", 1001, true},
    };
    qint32 product = 10;
    for (const Case& c : cases) {
        // A new product for each case, so that the lots, the split and the counts of earlier cases
        // stay out of it.
        ++product;
        std::vector<qint32> changed;
        {
            // Setting up within one transaction spares a commit for each of up to some 1,500
            // inserts.
            DBase::Transaction tx(db());
            // The loop ends on the number of lots that will change, not on the number inserted.
            // For 500 of them it inserts 749 lots: after every two dated before the split comes
            // one dated after it, which makes 249 that stay as they are.
            for (int i = 0; static_cast<int>(changed.size()) < c.changed; ++i) {
                if (i % 3 == 2)
                    addTrans(TransType::Purchase, day(3, 1), 10, 10, 0, "10", 7, product);
                else
                    changed.push_back(addTrans(TransType::Purchase, day(1, 1), 10, 10, 0, "10", 7, product));
            }
            // Without stored adjusted prices the lots traded after the split would count as
            // changed too, and the number of rewritten rows would not match.
            db().Execute("UPDATE trans SET UnitPriceAdj = unitprice, CarryPriceAdj = carryprice WHERE prod_id = ?",
                         {product});
            addSplit(day(2, 1), 2, product);
            tx.commit();
        }
        if (c.refuseLast) {
            refuseWrites(db(), "trans", QStringLiteral("NEW.id = %1").arg(changed.back()));
            EXPECT_THROW(RecalcQuantityOnHand(db(), product, 0), DbError) << c.name;
            // No lot may differ from its stored 10, those of the two full batches included.
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE prod_id = ? AND qonhand <> 10", {product}).toInt(), 0)
                << c.name;
            continue;
        }
        const QuantityRecalc r = RecalcQuantityOnHand(db(), product, 0);
        EXPECT_EQ(r.rewritten, c.changed) << c.name;
        // The changed lots must have both figures right, the quantity 10 * 2 = 20 and the adjusted
        // price 10 / 2 = 5, so a batch that mixed up its columns or rows would show.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE prod_id = ? AND qonhand = 20 AND UnitPriceAdj = ?",
                              {product, qint64(price("5").raw())})
                      .toInt(),
                  c.changed)
            << c.name;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE prod_id = ? AND qonhand = 10", {product}).toInt(),
                  r.lots - c.changed)
            << c.name << ": the lots traded after the split are left as stored";
        // A second run finds each lot already as the replay gives it, so the batches stored
        // complete and exact values.
        EXPECT_EQ(RecalcQuantityOnHand(db(), product, 0).rewritten, 0) << c.name;
    }
}

} // namespace

// Lot positions and closed lots through the engine, on lots loaded from
// an office on both engines.
#include "positions/GetPortData.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"
#include "trading/PortfolioCodes.h"

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;
using tavrell::trading::Transaction;
using tavrell::trading::TransType;

namespace {

// End date handed to the engine, and the last day through which the what-if test works out its
// positions.
const QDate PositionsEnd(2024, 3, 31);

// The parse result is dereferenced unchecked, so the text must be a valid number.
Price positionPrice(const char* text) { return *Price::parse(QString::fromLatin1(text)); }
Currency positionMoney(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// Gives each test two accounts of one owner and two products in the office database. A test stores
// its trades first, then builds the engine, loads a lot set and runs the calculation on a copy of
// a lot. Trades inserted after the load would not be in the engine's lots.
class LotPositionTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<GetPortData> engine;
    qint32 account = 0;
    qint32 otherAccount = 0;
    qint32 first = 0;
    qint32 second = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = std::make_unique<ChoiceCache>(db());
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {});
        account = qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, ?)", {contact}));
        otherAccount = qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, ?)", {contact}));
        first = addProduct("FIRST");
        second = addProduct("SECOND");
    }
    qint32 addProduct(const QString& symbol)
    {
        // Both products are marked beensplit, though only the short lot test adds a split row.
        return qint32(db().insertReturningKey("INSERT INTO products (symbol, prod_cat_sectype, beensplit) VALUES (?, 7, ?)",
                                              {symbol, true}));
    }
    // One day, quantity and price fill both columns of each pair, and both factors are 1. The
    // stored quantity on hand is therefore the full traded quantity even when a later trade closes
    // part of the lot, which leaves the reduction to the calculation. A buyId of 0 names no lot to
    // close.
    qint32 trade(qint32 acct, qint32 product, TransType type, const QDate& day, double quantity, const char* price,
                 qint32 buyId = 0)
    {
        const QVariant p = QVariant::fromValue(positionPrice(price));
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, "
            "unitprice, carryprice, origmortfactor, currmortfactor) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {acct, product, int(type), QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(0, 0)), quantity, quantity,
             buyId, p, p}));
    }
    void setUpEngine(const QList<qint32>& accounts)
    {
        engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = accounts;
        r.end = PositionsEnd;
        r.visibility = Visibility::everyone();
        // A failed ASSERT leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(engine->SetUp(r), SetupResult::SetUp);
    }
    // Returns the place in the engine's current lots, or -1 when the ID is not held. Another load
    // can change the places, so look the index up again afterwards.
    qint32 indexOf(qint32 id) const
    {
        for (qint32 i = 0; i < engine->lotCount(); ++i)
            if (engine->lots()[size_t(i)].lPurchaseID == id)
                return i;
        return -1;
    }
    // Hands out a copy, so a calculation on it leaves the engine's own lot as loaded. An ID that
    // is not held gives a default Transaction rather than a failure.
    Transaction lotOf(qint32 id) const
    {
        const qint32 at = indexOf(id);
        return at < 0 ? Transaction() : engine->lots()[size_t(at)];
    }
};
TAVRELL_BOTH_ENGINES(LotPositionTest);

TEST_P(LotPositionTest, WhatIfSaleRelievesALotOfTheFirstProduct)
{
    const qint32 lot = trade(account, first, TransType::Purchase, QDate(2024, 1, 2), 100, "30");
    const qint32 other = trade(account, second, TransType::Purchase, QDate(2024, 1, 5), 50, "10");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}));
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, false));

    // Starting from a copy of the lot gives the sale the same account, product and loaded indexes.
    // The lines below replace what makes it a sale, and lBuyID ties it to the lot it relieves.
    Transaction sale = lotOf(lot);
    sale.lPurchaseID = -1;
    sale.lBuyID = lot;
    sale.nTypeOfTrans = int(TransType::Sale);
    sale.TransDate = sale.sCarryDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    sale.fBuySellQuant = 40;
    sale.fUnitPrice = sale.fCarryPrice = positionPrice("35");
    sale.bWhatIfFlag = true;
    engine->addWhatIfLot(sale);

    // The sale takes 40 of 100 units. The call returns its proceeds, 40 x 35 = 1400, and the 60
    // units left cost 60 x 30 = 1800.
    Transaction position = lotOf(lot);
    EXPECT_EQ(engine->CalcLotPosition(position, LotPositionMode::Full, PositionsEnd).toString(),
              positionMoney("1400").toString());
    EXPECT_EQ(position.fQuanOnHand, 60);
    EXPECT_TRUE(position.bWhatIfFlag);
    EXPECT_EQ(position.fBasisCost.toString(), positionMoney("1800").toString());

    // The other product's lot must keep its 50 units and stay unmarked, since the what-if sale
    // names a different lot.
    Transaction untouched = lotOf(other);
    engine->CalcLotPosition(untouched, LotPositionMode::Full, PositionsEnd);
    EXPECT_EQ(untouched.fQuanOnHand, 50);
    EXPECT_FALSE(untouched.bWhatIfFlag);
}

TEST_P(LotPositionTest, CapitalReturnOfAnotherAccountIsLeftOutOfASalesCost)
{
    // The account's own return of 1 per unit lowers the cost to 100 x (30 - 1) = 2900, so a sale
    // at 3500 gains 600. If the other account's return of 2 were counted too, the cost would be
    // 2700 and the gain 800.
    const qint32 lot = trade(account, first, TransType::Purchase, QDate(2024, 1, 2), 100, "30");
    trade(otherAccount, first, TransType::Purchase, QDate(2024, 1, 2), 10, "30");
    trade(otherAccount, first, TransType::CapitalReturn, QDate(2024, 2, 1), 0, "2");
    trade(account, first, TransType::CapitalReturn, QDate(2024, 2, 1), 0, "1");
    const qint32 sale = trade(account, first, TransType::Sale, QDate(2024, 3, 1), 100, "35", lot);
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account, otherAccount}));
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::ClosedLots, {}, false));

    const qint32 at = indexOf(sale);
    // The index is passed to CalcClosedLot with the copy, so -1 has to be ruled out first.
    ASSERT_GE(at, 0);
    Transaction close = lotOf(sale);
    EXPECT_EQ(engine->CalcClosedLot(close, at), ClosedLotResult::Done);
    EXPECT_EQ(close.fBasisCost.toString(), positionMoney("3500").toString());
    EXPECT_EQ(close.fPurchCost.toString(), positionMoney("2900").toString());
    EXPECT_EQ(close.fGain.toString(), positionMoney("600").toString());
    EXPECT_EQ(close.sDateBought.date(), QDate(2024, 1, 2));

    // The lot's own position takes the same return, and no other.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, false));
    Transaction position = lotOf(lot);
    // The day before the sale, so the lot is still whole while the return of 1 February already
    // counts: 30 - 1 = 29.
    engine->CalcLotPosition(position, LotPositionMode::Full, QDate(2024, 2, 29));
    EXPECT_EQ(position.fAdjUnitPrice.toPlain(), "29");
}

TEST_P(LotPositionTest, ShortLotRepositionedMonthByMonthThroughASplit)
{
    const qint32 lot = trade(account, first, TransType::ShortSale, QDate(2024, 1, 2), 100, "30");
    trade(account, first, TransType::ShortCover, QDate(2024, 3, 1), 50, "12", lot);
    // The factor of 2 turns 100 units into 200 and leaves the total basis alone.
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, 2, 1)",
                 {first, QDateTime(QDate(2024, 2, 1), QTime(0, 0))});
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}));
    // The splits have to be in the engine before the positions are worked out, or February would
    // still show 100 units.
    ASSERT_TRUE(engine->LoadProducts(true));
    ASSERT_TRUE(engine->splitsLoaded());
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, false));

    struct Step { const char* name; QDate through; double onHand; const char* basis; };
    // The sign is negative because the lot is short. After the split the 200 units stand at 15
    // each, so covering 50 leaves 150 x 15 = 2250; the cover's price of 12 plays no part. The last
    // step goes back in time.
    const Step steps[] = {
        {"January", QDate(2024, 1, 31), -100, "-3000"},
        {"February, after the split", QDate(2024, 2, 29), -200, "-3000"},
        {"March, half covered", QDate(2024, 3, 31), -150, "-2250"},
        {"February again", QDate(2024, 2, 29), -200, "-3000"},
    };
    // One Transaction is reused for all steps on purpose: every call must start again from the
    // trade as entered, or the split and the cover would pile up.
    Transaction position = lotOf(lot);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        engine->CalcLotPosition(position, LotPositionMode::Full, s.through);
        EXPECT_EQ(position.fQuanOnHand, s.onHand);
        EXPECT_EQ(position.fBasisCost.toString(), positionMoney(s.basis).toString());
        EXPECT_TRUE(position.bIsShortFlag);
    }
}

} // namespace

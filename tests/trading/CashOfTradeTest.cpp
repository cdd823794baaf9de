/*
 * Checks how a trade's cash is worked out and mirrored by a row in a cash fund: the sign and size
 * of the amount, the opposite row made for it, that row's deletion, and the messages when the fund
 * is too small or a delete is refused. The lookup of the cash and debt products is tested as well.
 * Trades are built in memory at a price of 1.00, so quantities read directly as money. The
 * database tests store fund rows and read them back, while a scripted presenter catches the
 * messages.
 */
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/CashOfTrade.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

const QDateTime TradeDay(QDate(2024, 3, 15), QTime(0, 0));

/// A trade of `quantity` units at 1.00 (so that its cash amount is the quantity) on TradeDay.
Transaction cashTrade(TransType type, double quantity, qint32 account = 7, qint32 product = 3)
{
    Transaction t;
    t.lAcctID = account;
    t.lProdID = product;
    t.nTypeOfTrans = int(type);
    t.fBuySellQuant = quantity;
    t.fUnitPrice = Price::fromRaw(Price::Scale);
    t.fCarryPrice = t.fUnitPrice;
    t.fOrigMortFactor = t.fCurrMortFactor = 1.0;
    t.TransDate = TradeDay;
    t.sCarryDate = TradeDay;
    // Entered a day after the trade, so that a fund row that mixed up the two dates would fail the
    // comparisons below.
    t.DateEntered = TradeDay.addDays(1);
    return t;
}

TEST(CashOfTrade, SignsOfTheCashChange)
{
    struct Case { const char* name; TransType type; bool reverse; qint64 expectedUnits; };
    // Money coming in is positive, money going out negative, and reversing a trade flips its sign:
    // a sale of 1000 gives 1000, the same sale reversed -1000. A split gives zero.
    const Case cases[] = {
        {"sale", TransType::Sale, false, 1000},
        {"sale reversed", TransType::Sale, true, -1000},
        {"purchase", TransType::Purchase, false, -1000},
        {"purchase reversed", TransType::Purchase, true, 1000},
        {"dividend short", TransType::DividendShort, false, -1000},
        {"interest short", TransType::InterestShort, false, -1000},
        {"funds in", TransType::FundsIn, false, 1000},
        {"split", TransType::Split, false, 0},
    };
    for (const Case& c : cases) {
        const Currency got = CalcCashChange(cashTrade(c.type, 1000), c.reverse);
        EXPECT_EQ(got, Currency::fromUnits(c.expectedUnits)) << c.name << ": got " << got.toString().toStdString();
    }
    // The carry price and the fees decide the cash, without the option multiplier.
    Transaction option = cashTrade(TransType::Purchase, 2);
    // Two units at a carry price of 1.5 make 3, and the commission of 10 brings the cost to 13.
    // The unit price is left at 1.00, which would give 12, so the result shows which price was
    // used.
    option.fCarryPrice = *Price::parse(QStringLiteral("1.5"));
    option.fCommissions = Currency::fromUnits(10);
    EXPECT_EQ(cashAmountOf(option), Currency::fromUnits(13));
}

class CashOfTradeTest : public DbTest {
protected:
    qint32 addProduct(const QString& symbol)
    {
        return qint32(db().insertReturningKey("INSERT INTO products (symbol) VALUES (?)", {symbol}));
    }
    std::unique_ptr<RecSet> emptyTrans() { return db().OpenRecordset("SELECT * FROM trans WHERE id = 0"); }
    /// Makes and stores the fund row of `trade`; its id, or 0 when none was made.
    qint32 postFundRow(const Transaction& trade, qint32 fund)
    {
        auto rs = emptyTrans();
        if (!MakeCashFundTrans(*rs, trade, fund))
            return 0;
        rs->Update();
        return qint32(rs->newKey());
    }
    int count(const char* sql = "SELECT COUNT(*) FROM trans") { return db().scalar(sql).toInt(); }
};
TAVRELL_BOTH_ENGINES(CashOfTradeTest);

TEST_P(CashOfTradeTest, FundRowsOfTrades)
{
    const qint32 fund = 42;
    struct Case { const char* name; Transaction trade; TransType fundType; double units; };
    Transaction method = cashTrade(TransType::Purchase, 1000);
    // Only this case sets a sub type, so it is the one that shows the closing method being carried
    // from the trade to its fund row.
    method.nSubTypeOfTrans = int(CloseMethod::Lifo);
    const Case cases[] = {
        {"purchase sells the fund", method, TransType::Sale, 1000},
        {"sale buys the fund", cashTrade(TransType::Sale, 1000), TransType::Purchase, 1000},
        {"funds in buys the fund", cashTrade(TransType::FundsIn, 250.5), TransType::Purchase, 250.5},
    };
    for (const Case& c : cases) {
        const qint32 id = postFundRow(c.trade, fund);
        ASSERT_NE(id, 0) << c.name;
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        Transaction row;
        XferTransRecordToTransaction(*rs, row);
        EXPECT_EQ(row.nTypeOfTrans, int(c.fundType)) << c.name;
        EXPECT_DOUBLE_EQ(row.fBuySellQuant, c.units) << c.name;
        EXPECT_EQ(row.fUnitPrice, Price::fromRaw(Price::Scale)) << c.name;
        EXPECT_EQ(row.fCarryPrice, Price::fromRaw(Price::Scale)) << c.name;
        EXPECT_EQ(row.fOrigMortFactor, 1.0) << c.name;
        EXPECT_EQ(row.fCurrMortFactor, 1.0) << c.name;
        EXPECT_EQ(row.lAcctID, c.trade.lAcctID) << c.name;
        EXPECT_EQ(row.lProdID, fund) << c.name;
        EXPECT_EQ(row.TransDate, c.trade.TransDate) << c.name;
        EXPECT_EQ(row.DateEntered, c.trade.DateEntered) << c.name;
        EXPECT_EQ(row.nSubTypeOfTrans, c.trade.nSubTypeOfTrans) << c.name;
        // The row is only made and stored here, not posted, so it is tied to no lot and has
        // nothing on hand, even where it buys the fund.
        EXPECT_EQ(row.lBuyID, 0) << c.name;
        EXPECT_EQ(row.fQuanOnHand, 0.0) << c.name;
    }

    struct Nothing { const char* name; Transaction trade; };
    const Nothing nothing[] = {
        {"0.000005 is no money", cashTrade(TransType::Purchase, 0.000005)},
        {"a split moves no cash", cashTrade(TransType::Split, 1000)},
    };
    // With no cash to mirror, the maker has to return false before it begins a row. A row left
    // pending could be stored by the caller's next Update.
    for (const Nothing& c : nothing) {
        auto rs = emptyTrans();
        EXPECT_FALSE(MakeCashFundTrans(*rs, c.trade, fund)) << c.name;
        EXPECT_FALSE(rs->editPending()) << c.name << ": nothing begun";
    }
}

TEST_P(CashOfTradeTest, DeletingAFundRowDeletesOneOfEqualRows)
{
    const qint32 fund = 42;
    const Transaction purchase = cashTrade(TransType::Purchase, 1000.1234);
    const qint32 first = postFundRow(purchase, fund);
    const qint32 second = postFundRow(purchase, fund);
    // These three each differ from the purchase's fund row in one thing: the day, the amount by
    // 0.0001, or the direction. None may be taken for it.
    const qint32 otherDay = postFundRow([&] { auto t = purchase; t.TransDate = TradeDay.addDays(1); return t; }(), fund);
    const qint32 otherAmount = postFundRow(cashTrade(TransType::Purchase, 1000.1235), fund);
    const qint32 otherType = postFundRow(cashTrade(TransType::Sale, 1000.1234), fund);
    ASSERT_EQ(count(), 5);

    ScriptedMessages messages;
    const qint32 deleted = delete_cash_transaction(db(), purchase, fund);
    // The two equal rows cannot be told apart, so either may go first; what counts is that one
    // call deletes one row and the next call the other.
    EXPECT_TRUE(deleted == first || deleted == second) << "deleted " << deleted;
    EXPECT_EQ(count(), 4) << "one of two equal fund rows";
    const qint32 again = delete_cash_transaction(db(), purchase, fund);
    EXPECT_TRUE((again == first || again == second) && again != deleted) << "deleted " << again;
    EXPECT_EQ(delete_cash_transaction(db(), purchase, fund), 0) << "none left";
    EXPECT_EQ(count(), 3);
    for (qint32 kept : {otherDay, otherAmount, otherType})
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE id = ?", {kept}).toInt(), 1) << "kept " << kept;

    // A trade in the fund itself has no fund row.
    const Transaction inFund = cashTrade(TransType::Sale, 1000.1234, 7, fund);
    // The fund purchase kept above has the day, account and amount that this sale's fund row would
    // have. It would be deleted if a trade in the fund itself were not passed over.
    EXPECT_EQ(delete_cash_transaction(db(), inFund, fund), 0);
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(CashOfTradeTest, ARefusedDeleteIsToldAndKeepsTheRow)
{
    const Transaction sale = cashTrade(TransType::Sale, 500);
    const qint32 fundRow = postFundRow(sale, 42);
    ASSERT_NE(fundRow, 0);
    if (db().engine() == Engine::SQLite) {
        db().Execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON trans BEGIN SELECT RAISE(ABORT, 'refused'); END");
    } else {
        db().Execute("CREATE OR REPLACE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'refused'; END $$");
        db().Execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON trans FOR EACH ROW EXECUTE FUNCTION refuse_delete()");
    }
    ScriptedMessages messages;
    // Zero is also what a search without a match returns, so the message is the only sign that a
    // row was found and could not be deleted.
    EXPECT_EQ(delete_cash_transaction(db(), sale, 42), 0);
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("Unable to delete the corresponding 'Cash Fund' transaction. ("))
        << messages.texts().first().toStdString();
    EXPECT_EQ(messages.titles().first(), "Transaction Accessing (delete_cash_transaction)");
}

TEST_P(CashOfTradeTest, FundTooSmallToSell)
{
    ScriptedMessages messages;
    auto rs = db().OpenRecordset("SELECT * FROM trans");
    const Transaction trade = cashTrade(TransType::Purchase, 100);
    // Results that do not speak of missing fund units pass through unchanged and silently;
    // NoOpenLots and ExceedsOpenLots below are turned into CashFundTooSmall.
    for (PostingResult passes : {PostingResult::Done, PostingResult::StoreFailed, PostingResult::LotMissing}) {
        EXPECT_EQ(nHandleCashPostingError(*rs, passes, trade), passes);
        EXPECT_TRUE(messages.texts().isEmpty()) << int(passes);
    }

    // The trade itself was stored, then its fund sale was begun and refused.
    Transaction stored = trade;
    EXPECT_TRUE(nXferContainerToTransRecSet(*rs, stored, /*addNew*/ true));
    rs->Update();
    // This id decides the wording: with the id of a stored row the message adds that the original
    // was posted, with an unknown one, as further below, it does not.
    stored.lPurchaseID = qint32(rs->newKey());
    // Leaves the fund row pending on the same recordset. The handler must cancel it, or the next
    // Update would store a fund sale without units behind it.
    ASSERT_TRUE(MakeCashFundTrans(*rs, stored, 42));
    EXPECT_EQ(nHandleCashPostingError(*rs, PostingResult::NoOpenLots, stored), PostingResult::CashFundTooSmall);
    EXPECT_FALSE(rs->editPending()) << "the fund row is abandoned";
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(), "There is not enough of the 'Cash Fund' to sell to support this transaction. "
                                        "Original transaction has been posted.");

    messages.clear();
    Transaction notStored = trade;
    notStored.lPurchaseID = stored.lPurchaseID + 100;
    EXPECT_EQ(nHandleCashPostingError(*rs, PostingResult::ExceedsOpenLots, notStored), PostingResult::CashFundTooSmall);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(), "There is not enough of the 'Cash Fund' to sell to support this transaction.");
}

TEST_P(CashOfTradeTest, PseudoProductIdsAreKeptOnceFound)
{
    CashDebtIds ids;
    const qint32 cash = addProduct(QStringLiteral("***CASH***"));
    EXPECT_EQ(LoadCashDebtIds(db(), ids), CashDebtLookup::NoDebt);
    EXPECT_EQ(ids.cashProductId, cash);
    EXPECT_EQ(ids.debtProductId, 0);

    const qint32 debt = addProduct(QStringLiteral("***DEBT***"));
    // With the symbol gone, a fresh search for the cash product would fail, so the unchanged id
    // proves that it came from the first call.
    db().Execute("UPDATE products SET symbol = 'GONE' WHERE id = ?", {cash});
    EXPECT_EQ(LoadCashDebtIds(db(), ids), CashDebtLookup::Found) << "the missing one is looked up again";
    EXPECT_EQ(ids.debtProductId, debt);
    EXPECT_EQ(ids.cashProductId, cash) << "a found id is not looked up again";

    CashDebtIds none;
    db().Execute("DELETE FROM products");
    // With neither product there, the missing debt product is the one reported; NoCash follows
    // below once the debt product exists.
    EXPECT_EQ(LoadCashDebtIds(db(), none), CashDebtLookup::NoDebt) << "both missing";
    db().Execute("INSERT INTO products (symbol) VALUES ('***DEBT***')");
    EXPECT_EQ(LoadCashDebtIds(db(), none), CashDebtLookup::NoCash);
}

} // namespace

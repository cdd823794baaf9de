// The holdings list (purchases with their sales and capital returns) and the
// rows written from it, on offices on both engines.
#include "positions/GetPortData.h"

#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "EngineLots.h"
#include "support/DbFixture.h"
#include "trading/PortfolioCodes.h"

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;
using tavrell::catalog::RptContainer;
using tavrell::trading::AssetClass;
using tavrell::trading::SecurityType;
using tavrell::trading::Transaction;
using tavrell::trading::TransType;

namespace {

// Every run in the fixture ends on this date, so the August 2024 trades in the "SAME" case must
// not show up in the holdings.
const QDate HoldingsEnd(2024, 6, 30);

QDateTime holdingsDay(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The order matters: a test stores its products, trades and splits first, then calls setUpEngine,
// then nFirstHoldings, and reads holdings() or rows() last. Expected values are literals worked
// out by hand from the stored trades.
class HoldingsTest : public DbTest {
protected:
    // Declared ahead of the engine built from it, so it is destroyed after the engine.
    std::unique_ptr<ChoiceCache> choices;
    // Null until setUpEngine runs. A new call replaces the engine, so lots of an earlier case
    // cannot carry over into the next.
    std::unique_ptr<GetPortData> engine;
    qint32 account = 0;
    // Belongs to the same client and is part of the request too. A capital return booked here must
    // leave the lots of the first account alone.
    qint32 otherAccount = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = securityTypeChoices(db(), {1, 4, 5, 8});
        const qint32 contact = qint32(db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {}));
        account = addInvestmentAccount(db(), contact);
        otherAccount = addInvestmentAccount(db(), contact);
    }
    // Returns the generated key, which trades and splits need as their product. The price is 10,
    // dated today, with factor 1; the title is derived from the symbol, so "TWO" gets "Title of
    // TWO".
    qint32 addProduct(const char* symbol, SecurityType type = SecurityType::CommonStock,
                      AssetClass asset = AssetClass::Equity)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, secname, prod_cat_sectype, prod_cat_asset, price, price_date, factor) "
            "VALUES (?, ?, ?, ?, ?, ?, 1)",
            {QString::fromLatin1(symbol), QStringLiteral("Title of ") + QString::fromLatin1(symbol), int(type),
             int(asset), QVariant::fromValue(*Price::parse(QStringLiteral("10"))),
             holdingsDay(QDate::currentDate())}));
    }
    // Stores one trade and returns its key. A close passes the key of its purchase as buyId;
    // openings and capital returns leave it 0. An acct of 0 means the first account. The carry
    // date and all four prices equal the trade's own, and just an opening trade gets its quantity
    // on hand. The price text must parse, as the result is dereferenced unchecked.
    qint32 trade(qint32 product, TransType type, const QDate& day, double quantity, const char* price,
                 qint32 buyId = 0, qint32 acct = 0)
    {
        const QVariant p = QVariant::fromValue(*Price::parse(QString::fromLatin1(price)));
        // Both legs of a short position get the same flags value, so that the cover lies on the
        // same side as the lot it closes. Option writes are not included.
        const bool isShort = type == TransType::ShortSale || type == TransType::ShortCover;
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, flags, "
            "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {acct ? acct : account, product, int(type), holdingsDay(day), holdingsDay(day), quantity,
             trading::IsOpeningTrans(type) ? quantity : 0.0, buyId, isShort ? 16 : 0, p, p, p, p}));
    }
    // A factor of 2 turns 100 shares at 10 into 200 at 5. The product's beensplit mark is set
    // together with the split row, so the two agree. Call it before setUpEngine.
    void split(qint32 product, const QDate& day, int factor)
    {
        db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, product});
        db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, ?, 1)",
                     {product, holdingsDay(day), factor});
    }
    // Returns void because ASSERT_EQ needs that. A fatal failure leaves just this helper, hence
    // the ASSERT_NO_FATAL_FAILURE around the calls.
    void setUpEngine()
    {
        engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = {account, otherAccount};
        r.end = HoldingsEnd;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->SetUp(r), SetupResult::SetUp);
    }
    /// The holdings rows as "symbol bought/sold cost price proceeds gain date".
    QStringList rows() const
    {
        // Some fields hold something other than their names suggest in a holdings row: fPurchCost
        // has the proceeds and sDateBought the date of the sale or capital return. The bought
        // quantity is 0 from the second row of a purchase on, so that it counts once, while its
        // cost and price are repeated.
        QStringList out;
        for (const Transaction& h : engine->holdings())
            out << QStringLiteral("%1 %2/%3 %4 %5 %6 %7 %8")
                       .arg(engine->products().at(size_t(h.nProdIndex)).symbol)
                       .arg(h.fBuySellQuant)
                       .arg(h.fSoldQuant)
                       .arg(h.fBasisCost.toString(), h.fOrigPrice.toPlain(), h.fPurchCost.toString(),
                            h.fRealGL.toString(), h.sDateBought.date().toString(Qt::ISODate));
        return out;
    }
};
TAVRELL_BOTH_ENGINES(HoldingsTest);

// Each case stores its trades, builds a new engine and compares the text of its rows. A purchase
// gives one row for each sale or capital return counted, or a single row when there is none.
TEST_P(HoldingsTest, SalesAndCapitalReturnsFollowTheirPurchase)
{
    struct Case {
        const char* name;
        std::function<void()> trades;
        QStringList rows;
    };
    const Case cases[] = {
        {"two sales",
         [this] {
             // 40 sold at 15 bring 600 against a cost of 400, a gain of 200; 60 at 12 bring 720
             // against 600, a gain of 120.
             const qint32 p = addProduct("TWO");
             const qint32 lot = trade(p, TransType::Purchase, QDate(2023, 1, 2), 100, "10");
             trade(p, TransType::Sale, QDate(2024, 1, 10), 40, "15", lot);
             trade(p, TransType::Sale, QDate(2024, 2, 10), 60, "12", lot);
         },
         {"TWO 100/40 1000.0000 10 600.0000 200.0000 2024-01-10", "TWO 0/60 1000.0000 10 720.0000 120.0000 2024-02-10"}},
        {"a capital return after a sale, another account's ignored",
         [this] {
             // The return pays 0.5 on the 60 shares left after the sale, so 30, with no quantity
             // sold and no gain. The 0.25 booked in the other account adds no row.
             const qint32 p = addProduct("RET");
             const qint32 lot = trade(p, TransType::Purchase, QDate(2023, 1, 2), 100, "10");
             trade(p, TransType::Sale, QDate(2024, 1, 10), 40, "15", lot);
             trade(p, TransType::CapitalReturn, QDate(2024, 2, 1), 0, "0.5");
             trade(p, TransType::CapitalReturn, QDate(2024, 3, 1), 0, "0.25", 0, otherAccount);
         },
         {"RET 100/40 1000.0000 10 600.0000 200.0000 2024-01-10", "RET 0/0 1000.0000 10 30.0000 0.0000 2024-02-01"}},
        {"a short sale covered below its price",
         [this] {
             // Buying back costs 100 x 8, so the proceeds are -800. The gain is the 1000 received
             // at first less that 800.
             const qint32 p = addProduct("SHORT");
             const qint32 lot = trade(p, TransType::ShortSale, QDate(2023, 1, 2), 100, "10");
             trade(p, TransType::ShortCover, QDate(2024, 1, 10), 100, "8", lot);
         },
         {"SHORT 100/100 1000.0000 10 -800.0000 200.0000 2024-01-10"}},
        {"a capital return on the purchase day and trades after the end leave no row",
         [this] {
             // The return must be dated after the purchase to count, and the two August trades lie
             // after HoldingsEnd. That leaves the January sale.
             const qint32 p = addProduct("SAME");
             const qint32 lot = trade(p, TransType::Purchase, QDate(2023, 1, 2), 100, "10");
             trade(p, TransType::CapitalReturn, QDate(2023, 1, 2), 0, "0.5");
             trade(p, TransType::Sale, QDate(2024, 1, 10), 40, "15", lot);
             trade(p, TransType::Sale, QDate(2024, 8, 10), 10, "15", lot);
             trade(p, TransType::CapitalReturn, QDate(2024, 8, 1), 0, "0.5");
         },
         {"SAME 100/40 1000.0000 10 600.0000 200.0000 2024-01-10"}},
        {"held without sale; a zero purchase gives no row",
         [this] {
             // A lot without a close still gets its row, with nothing sold and the zero date,
             // 1899-12-30, in place of a sale date.
             trade(addProduct("HELD"), TransType::Purchase, QDate(2023, 1, 2), 100, "10");
             trade(addProduct("ZERO"), TransType::Purchase, QDate(2023, 1, 2), 0, "10");
         },
         {"HELD 100/0 1000.0000 10 0.0000 0.0000 1899-12-30"}},
        {"a sale after a split, in the new shares",
         [this] {
             // The split makes the lot 200 shares at 5. The sales gain 50 x (6 - 5) = 50 and 150 x
             // (7 - 5) = 300. Bought quantity and price stay as traded, 100 at 10, so the sold
             // quantities may add up to more than the bought one.
             const qint32 p = addProduct("SPLIT");
             const qint32 lot = trade(p, TransType::Purchase, QDate(2023, 1, 2), 100, "10");
             split(p, QDate(2023, 6, 1), 2);
             trade(p, TransType::Sale, QDate(2024, 1, 10), 50, "6", lot);
             trade(p, TransType::Sale, QDate(2024, 2, 10), 150, "7", lot);
         },
         {"SPLIT 100/50 1000.0000 10 300.0000 50.0000 2024-01-10",
          "SPLIT 0/150 1000.0000 10 1050.0000 300.0000 2024-02-10"}},
        {"a split between two sales and a capital return after both",
         [this] {
             // The first sale is in old shares: 40 x (12 - 10) = 80. The 60 left become 120 at 5,
             // and 20 sold at 6 gain 20. The return then pays 0.5 on the last 100 shares, 50 in
             // all.
             const qint32 p = addProduct("LATER");
             const qint32 lot = trade(p, TransType::Purchase, QDate(2023, 1, 2), 100, "10");
             trade(p, TransType::Sale, QDate(2023, 3, 1), 40, "12", lot);
             split(p, QDate(2023, 6, 1), 2);
             trade(p, TransType::Sale, QDate(2024, 1, 10), 20, "6", lot);
             trade(p, TransType::CapitalReturn, QDate(2024, 2, 1), 0, "0.5");
         },
         {"LATER 100/40 1000.0000 10 480.0000 80.0000 2023-03-01",
          "LATER 0/20 1000.0000 10 120.0000 20.0000 2024-01-10",
          "LATER 0/0 1000.0000 10 50.0000 0.0000 2024-02-01"}},
        {"an option in contracts",
         [this] {
             // Quantities are stored in shares and shown in contracts of 100, so 500 becomes 5 and
             // 200 becomes 2. Amounts use the stored quantity: 200 x 3 = 600.
             const qint32 p = addProduct("OPT", SecurityType::Option);
             const qint32 lot = trade(p, TransType::Purchase, QDate(2023, 1, 2), 500, "2");
             trade(p, TransType::Sale, QDate(2024, 1, 10), 200, "3", lot);
         },
         {"OPT 5/2 1000.0000 2 600.0000 200.0000 2024-01-10"}},
        // The writer keeps the premium, less the fees of the close, as the
        // closed positions count it.
        {"a written option that expires, and one assigned",
         [this] {
             // The premium is 500 x 2 = 1000. The expiry of 300 keeps 600 of it less the fee of 5,
             // a gain of 595 with proceeds of -5; the assignment of 200 keeps the other 400.
             const qint32 p = addProduct("WRT", SecurityType::Option);
             const qint32 lot = trade(p, TransType::OptionWrite, QDate(2023, 11, 2), 500, "2");
             const qint32 expiry = trade(p, TransType::OptionExpire, QDate(2024, 1, 19), 300, "0", lot);
             // trade() stores no fees, so the 5 is added afterwards, before the engine is set up.
             db().Execute("UPDATE trans SET otherexp = ? WHERE id = ?",
                          {QVariant::fromValue(*Currency::parse(QStringLiteral("5"))), expiry});
             trade(p, TransType::OptionAssignment, QDate(2024, 2, 16), 200, "0", lot);
         },
         {"WRT 5/3 1000.0000 2 -5.0000 595.0000 2024-01-19", "WRT 0/2 1000.0000 2 0.0000 400.0000 2024-02-16"}},
    };
    for (const Case& c : cases) {
        c.trades();
        ASSERT_NO_FATAL_FAILURE(setUpEngine()) << c.name;
        // The call fills holdings(), which rows() then reads, so it has to come first.
        EXPECT_EQ(engine->nFirstHoldings(false), qint32(c.rows.size())) << c.name << ": the number of rows";
        EXPECT_EQ(rows(), c.rows) << c.name;
        EXPECT_TRUE(engine->messages().isEmpty()) << c.name;
        // The next case must start without trades, splits or products; the accounts are kept. The
        // checks above are EXPECTs, so a mismatch in the rows still reaches this cleanup.
        db().Execute("DELETE FROM trans");
        db().Execute("DELETE FROM split");
        db().Execute("DELETE FROM products");
    }
}

// Checks what AssignHoldingsData puts into the report container, where the repeated price and cost
// of a purchase must be blanked so that totals do not count them twice.
TEST_P(HoldingsTest, LaterRowsOfAPurchaseAreWrittenWithoutItsTradeValues)
{
    const qint32 p = addProduct("TWO");
    const qint32 lot = trade(p, TransType::Purchase, QDate(2023, 1, 2), 100, "10");
    trade(p, TransType::Sale, QDate(2024, 1, 10), 40, "15", lot);
    trade(p, TransType::Sale, QDate(2024, 2, 10), 60, "12", lot);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    ASSERT_EQ(engine->nFirstHoldings(false), 2);
    RptContainer rc;
    // The columns read back below are all added before the rows are written.
    for (const char* c : {"accounts.id", "products.symbol", "sTitleForSort", "holdings.TransDate",
                          "holdings.fUnitPrice", "holdings.fBasisCost", "holdings.fQuanOnHand", "holdings.fSoldQuant"})
        rc.AddField(QString::fromLatin1(c));
    SymbolColumns records(*engine);
    EXPECT_TRUE(engine->AssignHoldingsData(rc, records));
    QStringList written;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        written << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                       .arg(rc.Cols(QStringLiteral("accounts.id")).toInt() == account)
                       .arg(rc.Cols(QStringLiteral("products.symbol")).toString(),
                            rc.Cols(QStringLiteral("sTitleForSort")).toString(),
                            rc.Cols(QStringLiteral("holdings.TransDate")).toDateTime().date().toString(Qt::ISODate),
                            rc.Cols(QStringLiteral("holdings.fUnitPrice")).value<Price>().toPlain(),
                            rc.Cols(QStringLiteral("holdings.fBasisCost")).value<Currency>().toString())
                       .arg(rc.Cols(QStringLiteral("holdings.fQuanOnHand")).toDouble())
                       .arg(rc.Cols(QStringLiteral("holdings.fSoldQuant")).toDouble());
    // On hand is 0 in the first row because the sales of 40 and 60 use up the lot. The second row
    // keeps the account, the title and its own sold quantity, while symbol, date, price and cost
    // are empty or zero.
    EXPECT_EQ(written, (QStringList{"1|TWO|Title of TWO|2023-01-02|10|1000.0000|0|40",
                                    "1||Title of TWO|1899-12-30|0|0.0000|0|60"}));
}

// A fixed income run takes a product if either its asset class or its security type says so:
// INCOME qualifies by class, BOND by type although classed as equity, and CD by both. STOCK
// qualifies by neither.
TEST_P(HoldingsTest, FixedIncomeByClassOrByTypeAndRunsRepeatOnOneEngine)
{
    trade(addProduct("STOCK"), TransType::Purchase, QDate(2023, 1, 2), 10, "10");
    trade(addProduct("INCOME", SecurityType::CommonStock, AssetClass::Fixed), TransType::Purchase, QDate(2023, 1, 2),
          10, "10");
    const qint32 bond = addProduct("BOND", SecurityType::CorporateBond, AssetClass::Equity);
    const qint32 lot = trade(bond, TransType::Purchase, QDate(2023, 1, 2), 10, "10");
    trade(bond, TransType::Sale, QDate(2024, 1, 10), 4, "12", lot);
    trade(addProduct("CD", SecurityType::CD, AssetClass::Fixed), TransType::Purchase, QDate(2023, 1, 2), 10, "10");
    ASSERT_NO_FATAL_FAILURE(setUpEngine());

    // Reads the engine's holdings when called, so it shows the result of the latest run.
    const auto symbols = [this] {
        QStringList out;
        for (const Transaction& h : engine->holdings())
            out << engine->products().at(size_t(h.nProdIndex)).symbol;
        return out;
    };
    // Four purchases give four rows, since the bond's sale shares the row of its purchase.
    EXPECT_EQ(engine->nFirstHoldings(false), 4);
    const QStringList all = rows();
    EXPECT_EQ(engine->nFirstHoldings(true), 3);
    EXPECT_EQ(symbols(), (QStringList{"INCOME", "BOND", "CD"}));
    // The first run left the working lots alone: the same rows again.
    EXPECT_EQ(engine->nFirstHoldings(false), 4);
    EXPECT_EQ(rows(), all);
    // The sale of 4 appears in the row, but the engine's own lot must keep the 10 bought.
    EXPECT_DOUBLE_EQ(workingLot(*engine, lot).fBuySellQuant, 10);
}

// SetUp is not called on this engine, so it has no accounts. The run must return 0 and report no
// message, even though the database is open.
TEST_P(HoldingsTest, WithoutAccountsNothingIsBuilt)
{
    GetPortData bare(db(), *choices);
    EXPECT_EQ(bare.nFirstHoldings(false), 0);
    EXPECT_TRUE(bare.holdings().empty());
    EXPECT_TRUE(bare.messages().isEmpty());
}

} // namespace

// Gains with and without reinvested income, and the rows written from them,
// on offices on both engines.
#include "positions/GetPortData.h"

#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "EngineLots.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/PortfolioCodes.h"

#include <QSet>

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;
using tavrell::catalog::RptContainer;
using tavrell::trading::SecurityType;
using tavrell::trading::Transaction;
using tavrell::trading::TransType;

namespace {

// Bit set in a transaction's flags. On a Purchase it moves the lot's cost and sales into the
// reinvested columns of the report; a DeliverIn with the same bit is reported like any other lot.
constexpr qint32 ReinvestedFlag = 128;
// trade() dates every opening transaction with this day and every closing one with the next. Tests
// rely on the gap between them: the split of 1 September 2023 falls inside it, and a period ending
// 31 March 2024 contains both days.
const QDate CashAccountingBought(2023, 3, 1);
const QDate CashAccountingSold(2024, 2, 1);

// The parse result is dereferenced unchecked, so the text must be a valid price.
Price cashAccountingPrice(const char* text) { return *Price::parse(QString::fromLatin1(text)); }
QDateTime cashAccountingDay(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// Each test inserts its products and trades, calls setUpEngine(), runs nFirstCashAccounting(), and
// then reads the result through written() or selected(). Those two use the engine as the last
// selection left it, so they need both earlier calls.
class CashAccountingTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<GetPortData> engine;
    qint32 account = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function. Without
        // this check the inserts below would run with no usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = securityTypeChoices(db(), {1, 5});
        const qint32 contact = qint32(db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {}));
        account = addInvestmentAccount(db(), contact);
    }
    // The price is dated today, so it serves a period ending today but leaves the product unpriced
    // at a past end. The missing price test depends on that.
    qint32 addProduct(const char* symbol, const char* price, SecurityType type = SecurityType::CommonStock)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, price, price_date, factor) VALUES (?, ?, ?, ?, 1)",
            {QString::fromLatin1(symbol), int(type), QVariant::fromValue(cashAccountingPrice(price)),
             cashAccountingDay(QDate::currentDate())}));
    }
    // Returns the new row's id, which a closing trade passes as buyId to name the lot it closes.
    // Quantities are positive on both the long and the short side. A close does not touch the
    // opening row, whose qonhand stays at the full amount bought, so the engine has to work out
    // what is left from the closing rows.
    qint32 trade(qint32 product, TransType type, double quantity, const char* price, qint32 buyId = 0,
                 qint32 flags = 0)
    {
        const QDate day = trading::IsOpeningTrans(type) ? CashAccountingBought : CashAccountingSold;
        const QVariant p = QVariant::fromValue(cashAccountingPrice(price));
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, flags, "
            "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {account, product, int(type), cashAccountingDay(day), cashAccountingDay(day), quantity,
             trading::IsOpeningTrans(type) ? quantity : 0.0, buyId, flags, p, p, p, p}));
    }
    // The ASSERT here returns only from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. Each call replaces the engine, dropping
    // any earlier selection.
    void setUpEngine(const QDate& end = QDate::currentDate())
    {
        engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = {account};
        r.end = end;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->SetUp(r), SetupResult::SetUp);
    }
    // Being a set, the result ignores order and hides a lot listed twice, so tests that care about
    // duplicates also compare a count.
    QSet<qint32> selected() const
    {
        const QList<qint32>& rows = engine->reportRows();
        return QSet<qint32>(rows.begin(), rows.end());
    }
    /// The written rows as "symbol: sells, reinvested, reinvestment sells, gain, %, tax cost, tax gain, %".
    QStringList written(bool aggregate = false)
    {
        RptContainer rc;
        // Whatever their names say, these columns carry money in this report: 40 shares sold at 11
        // give 440.0000 in fSoldQuant.
        const QStringList amounts = {QStringLiteral("cashaccounting.fSoldQuant"),
                                     QStringLiteral("cashaccounting.fStartQuant"),
                                     QStringLiteral("cashaccounting.fEndQuant"),
                                     QStringLiteral("cashaccounting.fGainLoss")};
        rc.AddField(QStringLiteral("products.symbol"));
        for (const QString& c : amounts)
            rc.AddField(c);
        for (const char* c : {"cashaccounting.fPercentGL", "cashaccounting.fTaxCost", "cashaccounting.fTaxGL",
                              "cashaccounting.fPercentTaxGL"})
            rc.AddField(QString::fromLatin1(c));
        // Records are written from the engine's current report rows, one per lot, or one per
        // product when aggregate is set.
        SymbolColumns records(*engine);
        EXPECT_TRUE(engine->AssignTaxLotData(rc, records, {.aggregate = aggregate}));
        QStringList rows;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QStringList cells;
            for (const QString& c : amounts) {
                const QVariant v = rc.Cols(c);
                // The type is checked before the conversion because value<Currency>() would also
                // accept a convertible type such as a double, or quietly give a default amount,
                // and the text alone might still match.
                EXPECT_EQ(v.metaType(), QMetaType::fromType<Currency>()) << c.toStdString() << " is money";
                cells << v.value<Currency>().toString();
            }
            // Percentages are plain doubles printed with six significant digits, so 160 / 600
            // appears as 26.6667 and an even 50 has no decimals.
            cells << QString::number(rc.Cols(QStringLiteral("cashaccounting.fPercentGL")).toDouble())
                  << rc.Cols(QStringLiteral("cashaccounting.fTaxCost")).value<Currency>().toString()
                  << rc.Cols(QStringLiteral("cashaccounting.fTaxGL")).value<Currency>().toString()
                  << QString::number(rc.Cols(QStringLiteral("cashaccounting.fPercentTaxGL")).toDouble());
            rows << rc.Cols(QStringLiteral("products.symbol")).toString() + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
        }
        return rows;
    }
};
TAVRELL_BOTH_ENGINES(CashAccountingTest);

// The original view treats reinvested income as costing nothing, while the tax view counts it as
// cost. Ordinary lots therefore show the same gain twice, and reinvested lots show two different
// ones.
TEST_P(CashAccountingTest, OriginalAndTaxViewsOfEachLot)
{
    // Cost 1,000 worth 1,500; 200 reinvested worth 250; partial sales of 40 at 11 of both kinds.
    trade(addProduct("ORD", "15"), TransType::Purchase, 100, "10");
    // Held value is 20 x 12.5 = 250. With no original cost all of it is gain, and its percentage
    // is 0 because there is nothing to divide by. For tax the cost is 200, the gain 50 and the
    // percentage 25.
    trade(addProduct("REINV", "12.5"), TransType::Purchase, 20, "10", 0, ReinvestedFlag);
    const qint32 part = addProduct("PART", "12");
    // The inner trade runs first, since its id is the buyId of the sale. PART then has 60 left
    // worth 720, and 720 + 440 - 1,000 gives 160, taken as a percentage of the 600 still held at
    // cost.
    trade(part, TransType::Sale, 40, "11", trade(part, TransType::Purchase, 100, "10"));
    const qint32 reinvestedPart = addProduct("RPART", "12");
    // RPART has the same figures as PART but its 440 goes to the reinvestment sells column and
    // stays out of the gain: 720 in the original view, and 720 - 600 = 120 for tax, 20 percent.
    trade(reinvestedPart, TransType::Sale, 40, "11",
          trade(reinvestedPart, TransType::Purchase, 100, "10", 0, ReinvestedFlag));
    // A delivery in keeps its flag but is an ordinary lot.
    trade(addProduct("DELIV", "15"), TransType::DeliverIn, 100, "10", 0, ReinvestedFlag);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());

    // Created before the selection so that its texts would include any message shown while the
    // lots are selected.
    ScriptedMessages shown;
    EXPECT_EQ(engine->nFirstCashAccounting(), 5);
    EXPECT_TRUE(engine->messages().isEmpty());
    EXPECT_TRUE(shown.texts().isEmpty());
    EXPECT_EQ(written(), (QStringList{
                             "ORD: 0.0000, 0.0000, 0.0000, 500.0000, 50, 1000.0000, 500.0000, 50",
                             "REINV: 0.0000, 200.0000, 0.0000, 250.0000, 0, 200.0000, 50.0000, 25",
                             "PART: 440.0000, 0.0000, 0.0000, 160.0000, 26.6667, 600.0000, 160.0000, 26.6667",
                             "RPART: 0.0000, 600.0000, 440.0000, 720.0000, 0, 600.0000, 120.0000, 20",
                             "DELIV: 0.0000, 0.0000, 0.0000, 500.0000, 50, 1000.0000, 500.0000, 50",
                         }));
    // Aggregated by product, the amounts stay exact money.
    EXPECT_EQ(written(true).size(), 5);
}

// The percentage is measured against the cost of what is still held, not of all that was bought.
// For a short lot the sold columns and the cost turn negative, but a profit stays positive.
TEST_P(CashAccountingTest, OriginalGainIsWhatTheLotGainedSinceItWasBought)
{
    // Market value held + what the sales brought - the cost of all bought,
    // in the original view and the tax view alike.
    struct Case {
        const char* symbol;
        TransType type;
        double sold;
        const char* salePrice;
        int split; // new shares per old one, before the sale
        const char* price;
        const char* row;
    };
    const Case cases[] = {
        // 100 at 10 worth 15: the gain as it always was.
        {"NOSALE", TransType::Purchase, 0, "0", 1, "15", "0.0000, 0.0000, 0.0000, 500.0000, 50, 1000.0000, 500.0000, 50"},
        // 40 sold at 11 (440, cost 400), 60 held worth 720 at a cost of 600.
        {"PART", TransType::Purchase, 40, "11", 1, "12", "440.0000, 0.0000, 0.0000, 160.0000, 26.6667, 600.0000, 160.0000, 26.6667"},
        // Split 2 for 1, 66 new shares sold at 6 (396, cost 330), 134 held worth 938 at a cost of 670.
        {"SPLIT", TransType::Purchase, 66, "6", 2, "7", "396.0000, 0.0000, 0.0000, 334.0000, 49.8507, 670.0000, 334.0000, 49.8507"},
        // Short 100 at 10, 40 covered at 8 (paid 320, sold for 400), 60 owed worth 540 sold for 600.
        {"SHORT", TransType::ShortSale, 40, "8", 1, "9", "-320.0000, 0.0000, 0.0000, 140.0000, 23.3333, -600.0000, 140.0000, 23.3333"},
    };
    for (const Case& c : cases) {
        const qint32 product = addProduct(c.symbol, c.price);
        const qint32 lot = trade(product, c.type, 100, "10");
        // The split date lies after the purchase and before the sale, so 100 at 10 become 200 at 5
        // and the sale of 66 is in new shares. That leaves 134 x 5 = 670 of cost, and 938 + 396 -
        // 1,000 = 334 of gain.
        if (c.split != 1) {
            db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, product});
            db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, ?, 1)",
                         {product, cashAccountingDay(QDate(2023, 9, 1)), c.split});
        }
        // The close must match the side of the lot. A case with nothing sold gets no closing row.
        if (c.sold > 0)
            trade(product, c.type == TransType::ShortSale ? TransType::ShortCover : TransType::Sale, c.sold,
                  c.salePrice, lot);
    }
    // A lot sold out is not listed; the other lot of its product keeps its gain.
    const qint32 full = addProduct("FULL", "15");
    // The closed lot made 100 (1,100 less 1,000). That must not leak into the FULL row, which
    // shows only the second lot: 50 x 15 - 500 = 250.
    trade(full, TransType::Sale, 100, "11", trade(full, TransType::Purchase, 100, "10"));
    trade(full, TransType::Purchase, 50, "10");
    // Two lots of a product, one partly sold: their gains add up in the product's row.
    const qint32 two = addProduct("TWO", "12");
    trade(two, TransType::Sale, 40, "11", trade(two, TransType::Purchase, 100, "10"));
    trade(two, TransType::Purchase, 50, "10");
    ASSERT_NO_FATAL_FAILURE(setUpEngine());

    // Four lots from the table, one of FULL and two of TWO; the sold-out lot of FULL is not
    // counted.
    EXPECT_EQ(engine->nFirstCashAccounting(), 7);
    QStringList expected;
    // The comparison is of ordered lists, so the expected rows follow the order in which the lots
    // were inserted.
    for (const Case& c : cases)
        expected << QString::fromLatin1(c.symbol) + QStringLiteral(": ") + QString::fromLatin1(c.row);
    expected << QStringLiteral("FULL: 0.0000, 0.0000, 0.0000, 250.0000, 50, 500.0000, 250.0000, 50")
             << QStringLiteral("TWO: 440.0000, 0.0000, 0.0000, 160.0000, 26.6667, 600.0000, 160.0000, 26.6667")
             << QStringLiteral("TWO: 0.0000, 0.0000, 0.0000, 100.0000, 20, 500.0000, 100.0000, 20");
    EXPECT_EQ(written(), expected);
    const QStringList byProduct = written(true);
    // Fatal on a wrong size, because last() needs a list that is not empty.
    ASSERT_EQ(byProduct.size(), 6);
    // Amounts are summed but the percentage is worked out again from the sums: 260 / 1,100 =
    // 23.6364, not 26.6667 + 20.
    EXPECT_EQ(byProduct.last(), QStringLiteral("TWO: 440.0000, 0.0000, 0.0000, 260.0000, 23.6364, 1100.0000, 260.0000, 23.6364"));
}

TEST_P(CashAccountingTest, OnlyLotsStillHeldAreSelected)
{
    struct Case {
        const char* symbol;
        TransType type;
        double sold;
        bool listed;
    };
    // ALMOST leaves 0.000005 of a share, which counts as nothing held. A plain comparison with
    // zero in the engine would list it.
    const Case cases[] = {
        {"HELD", TransType::Purchase, 0, true},
        {"SOLDOUT", TransType::Purchase, 100, false},
        {"ALMOST", TransType::Purchase, 99.999995, false},
        {"SHORT", TransType::ShortSale, 0, true},
        {"SHORTDLV", TransType::DeliverInShort, 0, true},
        {"WRITTEN", TransType::OptionWrite, 0, true},
        {"COVERED", TransType::ShortSale, 100, false},
    };
    QSet<qint32> expected;
    for (const Case& c : cases) {
        const qint32 product =
            addProduct(c.symbol, "10", c.type == TransType::OptionWrite ? SecurityType::Option : SecurityType::CommonStock);
        const qint32 lot = trade(product, c.type, 100, "10");
        // The DeliverInShort and OptionWrite cases close nothing, so a ShortSale is the one type
        // here that needs a cover.
        if (c.sold > 0)
            trade(product, c.type == TransType::ShortSale ? TransType::ShortCover : TransType::Sale, c.sold, "10", lot);
        if (c.listed)
            expected.insert(lot);
    }
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    EXPECT_EQ(engine->nFirstCashAccounting(), qint32(expected.size()));
    EXPECT_EQ(selected(), expected);
    // Again on the same engine: each lot once.
    EXPECT_EQ(engine->nFirstCashAccounting(), qint32(expected.size()));
    // The row count would show a selection appended to the previous one, which selected() would
    // hide.
    EXPECT_EQ(engine->reportRowCount(), qint32(expected.size()));
}

TEST_P(CashAccountingTest, WhatIfTradesCountAsLotsAndCloses)
{
    const qint32 stock = addProduct("ORD", "15");
    const qint32 lot = trade(stock, TransType::Purchase, 100, "10");
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    // The lots are loaded before the what-if trades are added, and the later selection must keep
    // those trades alongside the stored ones.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, true));
    Transaction purchase;
    purchase.lAcctID = account;
    purchase.lProdID = stock;
    purchase.nTypeOfTrans = int(TransType::Purchase);
    purchase.TransDate = purchase.sCarryDate = cashAccountingDay(QDate(2024, 6, 3));
    purchase.fBuySellQuant = 10;
    purchase.fUnitPrice = purchase.fCarryPrice = cashAccountingPrice("12");
    purchase.fOrigMortFactor = purchase.fCurrMortFactor = 1;
    ASSERT_TRUE(engine->vAddWhatIf(purchase));
    // Copied after the purchase was added, so the sale keeps its date and its price of 12. Its
    // lBuyID names the stored lot, so the 30 come out of that one and not out of the what-if
    // purchase.
    Transaction sale = purchase;
    sale.nTypeOfTrans = int(TransType::Sale);
    sale.lBuyID = lot;
    sale.fBuySellQuant = 30;
    ASSERT_TRUE(engine->vAddWhatIf(sale));

    EXPECT_EQ(engine->nFirstCashAccounting(), 2);
    // Nothing in the test sets lPurchaseID; it relies on vAddWhatIf() having put the new lot's id
    // into the transaction passed in.
    EXPECT_EQ(selected(), (QSet<qint32>{lot, purchase.lPurchaseID}));
    const Transaction& held = workingLot(*engine, lot);
    EXPECT_DOUBLE_EQ(held.fQuanOnHand, 70);
    EXPECT_DOUBLE_EQ(held.fSoldQuant, 360) << "30 sold at 12";
    // 70 held at 15 are worth 1,050 and cost 700; 30 sold at 12 brought 360 and cost 300. The gain
    // is 350 + 60 = 410.
    EXPECT_EQ(held.fGainLoss.toString(), Currency::fromDouble(1050 - 700 + 360 - 300).toString())
        << "the 30 sold cost 300";
}

TEST_P(CashAccountingTest, MissingPricesOfAPastEndAreHandedBackOnce)
{
    const qint32 unpriced = addProduct("UNPRICED", "10");
    trade(unpriced, TransType::Purchase, 10, "10");
    trade(unpriced, TransType::Purchase, 5, "10");
    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate(2024, 3, 31)));
    ScriptedMessages shown;
    EXPECT_EQ(engine->nFirstCashAccounting(), 2);
    // Two lots share the unpriced product, yet it is listed once, and both lots are still
    // selected. The check is fatal because front() below needs an entry.
    ASSERT_EQ(engine->missingPrices().GetCount(), 1);
    EXPECT_EQ(engine->missingPrices().lines().front().symbol, QStringLiteral("UNPRICED"));
    EXPECT_TRUE(shown.texts().isEmpty()) << "the caller shows the list";
}

TEST_P(CashAccountingTest, WithoutAccountsNothingIsSelectedQuietly)
{
    // This engine never gets a SetUp() call, so it has no accounts. The selection must then return
    // 0 without loading lots or leaving a message.
    GetPortData bare(db(), *choices);
    ScriptedMessages shown;
    EXPECT_EQ(bare.nFirstCashAccounting(), 0);
    EXPECT_TRUE(bare.messages().isEmpty());
    EXPECT_TRUE(bare.lots().empty());
    EXPECT_TRUE(shown.texts().isEmpty());
}

TEST_P(CashAccountingTest, LaterSelectorsSeeTheLotsAsPositionedAgain)
{
    const qint32 stock = addProduct("ORD", "15");
    const qint32 lot = trade(stock, TransType::Purchase, 100, "10", 0, ReinvestedFlag);
    trade(stock, TransType::Sale, 40, "11", lot);
    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate(2024, 3, 31)));
    ASSERT_EQ(engine->nFirstCashAccounting(), 1);
    // The order matters: cash accounting rewrites amounts on the working lots, and the appraisal
    // after it must position them afresh. With 40 of 100 sold before the period's end, 60 x 10 =
    // 600 is the cost expected below.
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 1);
    const Transaction& held = workingLot(*engine, lot);
    EXPECT_EQ(held.fBasisCost.toString(), Currency::fromDouble(600).toString()) << "cost again, not 0";
    EXPECT_DOUBLE_EQ(held.fSoldQuant, 0);
}

} // namespace

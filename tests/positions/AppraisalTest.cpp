// The appraisal of open lots and the rows written from it, on offices on
// both engines.
#include "positions/GetPortData.h"

#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "positions/PortfolioCalc.h"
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

// A date in the past, so an engine ending here values its lots from the price table and not from
// the products' own current prices.
const QDate AppraisalMonthEnd(2024, 3, 31);

// Takes only text that parses as a price: the result is dereferenced at once, so a malformed
// literal is a mistake in the test itself. The money helper below follows the same rule.
Price appraisalPrice(const char* text) { return *Price::parse(QString::fromLatin1(text)); }
Currency appraisalMoney(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
// A variant that holds no Currency, and cannot be turned into one, comes out as a default Currency
// and not as an error.
QString moneyText(const QVariant& v) { return v.value<Currency>().toString(); }

/// Writes the account id and market value and the product symbol, as the
/// report's record columns would, so the rows can be told apart.
class RecordedColumns : public ReportRecordColumns {
public:
    // Only a reference is kept, so the engine must live at least as long as this object, and the
    // indexes passed in are looked up in that engine's lists.
    explicit RecordedColumns(const GetPortData& engine) : m_engine(engine) {}
    void writeAccount(RptContainer& rc, qint32 accountIndex, Currency marketValue) override
    {
        // The index is a position in the engine's account list, while the column receives the
        // database id that tests compare with.
        rc.setCols(QStringLiteral("accounts.id"), m_engine.accounts().at(size_t(accountIndex)).id);
        rc.setCols(QStringLiteral("accounts.market_val"), QVariant::fromValue(marketValue));
    }
    void writeProduct(RptContainer& rc, qint32 productIndex) override
    {
        rc.setCols(QStringLiteral("products.symbol"), m_engine.products().at(size_t(productIndex)).symbol);
    }
    // Has to agree with the prefix of the product columns set up in addColumns, or product values
    // would go to columns that are not there.
    QString productsAlias() const override { return QStringLiteral("products"); }

private:
    const GetPortData& m_engine;
};

// One written row in a form that compares exactly. Money and prices are held as text, and the
// expiry period stays a variant so that its type is compared along with its number.
struct Row {
    qint32 account = 0;
    QString symbol;
    double quantity = 0;
    QString cost;
    QString value;
    QString unitPrice;
    QString heldBefore;
    QVariant expiryPeriod;
};

// Tests write accounts, products and trades as database rows, load them with setUpEngine, choose
// lots with nFirstAppraisal, and read the outcome either from the lots or, through write(), from
// report rows. The choice cache is declared before the engine built on it, so it is destroyed
// after it.
class AppraisalTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<GetPortData> engine;
    qint32 contact = 0;
    qint32 account = 0;
    qint32 otherAccount = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        // The base class may have skipped or failed without ending this function, and the inserts
        // below need a working database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Product type k is security type k, so a product's type reads as it is written.
        for (int type : {1, 2, 3, 4, 6, 7, 8, 9, 21})
            db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', ?, ?, ?)",
                         {QStringLiteral("type %1").arg(type), type, type});
        choices = std::make_unique<ChoiceCache>(db());
        // Loaded after the inserts above, so that the cache holds the product types just written.
        choices->LoadChoices(QStringLiteral("prodtypes"));
        contact = qint32(db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {}));
        // Both accounts start without debt, with 1000 and 50 in cash. The totals expected by the
        // cash tests are built on these two amounts.
        account = addAccount("1000", "0");
        otherAccount = addAccount("50", "0");
    }
    // The targets all differ, so a value read from the wrong column shows. By asset class they are
    // 60 for equity, 30 for fixed income and 10 for cash; by risk category they run from 11 for A
    // to 18 for H.
    qint32 addAccount(const char* cash, const char* debt)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, cashbal, debtbal, asset_class_target1, asset_class_target2, "
            "asset_class_target3, asset_class_target4, risk1, risk2, risk3, risk4, risk5, risk6, risk7, risk8) "
            "VALUES (2, ?, ?, ?, 60, 30, 10, 0, 11, 12, 13, 14, 15, 16, 17, 18)",
            {contact, QVariant::fromValue(appraisalMoney(cash)), QVariant::fromValue(appraisalMoney(debt))}));
    }
    // The price is the product's own and is dated today. It values lots when the period ends
    // today; for a past end a row from addPrice is needed.
    qint32 addProduct(const QString& symbol, SecurityType type, trading::AssetClass asset, const char* price = "10",
                      int riskCategory = 0)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, prod_cat_asset, price, price_date, risk_cat) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {symbol, int(type), int(asset), QVariant::fromValue(appraisalPrice(price)),
             QDateTime(QDate::currentDate(), QTime(0, 0)), riskCategory}));
    }
    // Adds one day's price to the history that a past period end is valued from, with a factor of
    // 1.
    void addPrice(qint32 product, const QDate& day, const char* price)
    {
        db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                     {product, QDateTime(day, QTime(0, 0)), QVariant::fromValue(appraisalPrice(price))});
    }
    // Returns the key of the new row, which the engine later shows as the lot's lPurchaseID, so
    // lotOf can find it. A sale has nothing on hand and names the purchase it closes in buyId; any
    // other trade starts with its whole quantity on hand. Without an adjusted price the adjusted
    // columns repeat the plain one.
    qint32 trade(qint32 acct, qint32 product, TransType type, const QDate& day, double quantity, const char* price,
                 const char* adjustedPrice = nullptr, qint32 buyId = 0)
    {
        const QVariant p = QVariant::fromValue(appraisalPrice(price));
        const QVariant adjusted = QVariant::fromValue(appraisalPrice(adjustedPrice ? adjustedPrice : price));
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, "
            "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {acct, product, int(type), QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(0, 0)), quantity,
             type == TransType::Sale ? 0.0 : quantity, buyId, p, p, adjusted, adjusted}));
    }
    // Replaces the engine, so lots, what-if trades and missing prices of an earlier one are gone.
    // The ASSERT ends only this helper, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void setUpEngine(const QList<qint32>& accounts, const QDate& end)
    {
        engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = accounts;
        r.start = QDate(2024, 1, 15);
        r.end = end;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->SetUp(r), SetupResult::SetUp);
    }
    // Points into the engine's own list, so fetch the lot again after lots are added or reloaded.
    // Null means no lot has that id.
    const Transaction* lotOf(qint32 id) const
    {
        for (const Transaction& lot : engine->lots())
            if (lot.lPurchaseID == id)
                return &lot;
        return nullptr;
    }
    // A container needs its columns before rows are written to it, and these names are the ones
    // rowsOf reads back.
    static void addColumns(RptContainer& rc)
    {
        for (const char* c : {"accounts.id", "accounts.market_val", "products.symbol", "products.price",
                              "products.cusip", "openpos.fQuanOnHand", "openpos.fBasisCost", "openpos.fMarketVal",
                              "openpos.fUnitPrice", "heldbefore.whenheld", "openpos.expperiod"})
            rc.AddField(QString::fromLatin1(c));
    }
    /// The rows of `rc`, cash and debt rows included, in order.
    static QList<Row> rowsOf(RptContainer& rc)
    {
        QList<Row> rows;
        // Leaves the cursor past the last row, so a test that reads more columns afterwards has to
        // call MoveFirst again.
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            rows.append({rc.Cols(QStringLiteral("accounts.id")).toInt(),
                         rc.Cols(QStringLiteral("products.symbol")).toString(),
                         rc.Cols(QStringLiteral("openpos.fQuanOnHand")).toDouble(),
                         moneyText(rc.Cols(QStringLiteral("openpos.fBasisCost"))),
                         moneyText(rc.Cols(QStringLiteral("openpos.fMarketVal"))),
                         rc.Cols(QStringLiteral("openpos.fUnitPrice")).value<Price>().toPlain(),
                         rc.Cols(QStringLiteral("heldbefore.whenheld")).toString(),
                         rc.Cols(QStringLiteral("openpos.expperiod"))});
        return rows;
    }
    // Writes the current selection into a new container each time, so one selection can be written
    // with several requests and the results compared.
    QList<Row> write(const TaxLotRowsRequest& request)
    {
        RptContainer rc;
        addColumns(rc);
        // Made for the engine of this moment; a RecordedColumns kept across setUpEngine would
        // refer to an engine that no longer exists.
        RecordedColumns records(*engine);
        EXPECT_TRUE(engine->AssignTaxLotData(rc, records, request));
        return rowsOf(rc);
    }
    // Keeps order and repeats, so it shows how many rows a symbol has as well as which symbols are
    // there.
    static QStringList symbolsOf(const QList<Row>& rows)
    {
        QStringList symbols;
        for (const Row& r : rows)
            symbols << r.symbol;
        return symbols;
    }
};
TAVRELL_BOTH_ENGINES(AppraisalTest);

// Type and asset class are judged separately. A common stock classed as fixed income belongs to
// both the stocks and the fixed income, while the mixed fund is in no selection but the one of
// every opening trade.
TEST_P(AppraisalTest, TypeChoosesTheKindOfSecurity)
{
    using trading::AssetClass;
    struct Holding { const char* symbol; SecurityType type; AssetClass asset; };
    const Holding holdings[] = {
        {"MUNI", SecurityType::MuniBond, AssetClass::Fixed},
        {"CORP", SecurityType::CorporateBond, AssetClass::Fixed},
        {"TSY", SecurityType::Treasury, AssetClass::Fixed},
        {"CD", SecurityType::CD, AssetClass::Fixed},
        {"MBS", SecurityType::Mortgage, AssetClass::Fixed},
        {"COMMON", SecurityType::CommonStock, AssetClass::Equity},
        {"PREF", SecurityType::PreferredStock, AssetClass::Equity},
        {"FUND", SecurityType::MutualFund, AssetClass::Equity},
        {"MIXED", SecurityType::MixedFund, AssetClass::Equity},
        {"INCOME", SecurityType::CommonStock, AssetClass::Fixed},
    };
    // One lot for each product, so the number of lots selected can be compared with the number of
    // symbols expected.
    for (const Holding& h : holdings)
        trade(account, addProduct(QString::fromLatin1(h.symbol), h.type, h.asset), TransType::Purchase,
              QDate(2024, 1, 2), 100, "10");
    // An end of today uses the products' own prices, so none of these holdings needs a price
    // history.
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, QDate::currentDate()));

    struct Case { const char* name; AppraisalType type; QStringList symbols; };
    const Case cases[] = {
        {"every opening trade", AppraisalType::AllOpening,
         {"MUNI", "CORP", "TSY", "CD", "MBS", "COMMON", "PREF", "FUND", "MIXED", "INCOME"}},
        {"bonds: no CDs, no mortgages", AppraisalType::Bonds, {"MUNI", "CORP", "TSY"}},
        {"stocks", AppraisalType::Stocks, {"COMMON", "PREF", "INCOME"}},
        {"funds: no mixed funds", AppraisalType::Funds, {"FUND"}},
        {"fixed income: stocks included", AppraisalType::FixedIncome, {"MUNI", "CORP", "TSY", "CD", "MBS", "INCOME"}},
        {"an unknown type", AppraisalType(5), {}},
    };
    for (const Case& c : cases) {
        // Each call replaces the previous selection, so a single engine serves all the cases.
        const qint32 count = engine->nFirstAppraisal(c.type, false, false);
        const QList<Row> rows = write({});
        // When nothing was selected the rows are ignored and the list is taken as empty.
        QStringList got = count == 0 ? QStringList() : symbolsOf(rows);
        QStringList want = c.symbols;
        // Only membership matters here, so both lists are sorted before they are compared.
        got.sort();
        want.sort();
        EXPECT_EQ(count, want.size()) << c.name;
        EXPECT_EQ(got, want) << c.name << ": got " << got.join(u',').toStdString();
    }
}

// A product's risk category is stored as the product view writes it, the
// character code of its letter: each held lot gets the account's target of
// that category, and a product without one (or rated outside the eight) none.
TEST_P(AppraisalTest, EachRiskCategoryGetsItsTargetOfTheAccount)
{
    struct Case {
        const char* symbol;
        int stored;
        double target;
        qint32 category;
    };
    // The category is the stored code less 'A': 'C' is 67 - 65 = 2, which takes the third target,
    // 13. '@' is 64, just below the range, and 100 gives 35, far above 7, so both end as -1 with a
    // target of 0, as does the stored zero.
    const Case cases[] = {
        {"RISKA", 'A', 11, 0}, {"RISKC", 'C', 13, 2}, {"RISKH", 'H', 18, 7},
        {"NONE", '@', 0, -1},  {"ZERO", 0, 0, -1},    {"UNAS", 100, 0, -1},
    };
    QList<qint32> lots;
    for (const Case& c : cases) {
        const qint32 product = addProduct(QString::fromLatin1(c.symbol), SecurityType::CommonStock,
                                          trading::AssetClass::Equity, "10", c.stored);
        // The ids are gathered in the order of the cases, so that position i of one belongs to
        // position i of the other in the checks below.
        lots << trade(account, product, TransType::Purchase, QDate(2024, 1, 2), 10, "10");
        addPrice(product, AppraisalMonthEnd, "10");
    }
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, AppraisalMonthEnd));
    // All six lots are selected: having no risk category does not keep a lot out of the report.
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), qint32(std::size(cases)));
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const Transaction* held = lotOf(lots[i]);
        ASSERT_NE(held, nullptr) << cases[i].symbol;
        EXPECT_EQ(held->nRiskCat, cases[i].category) << cases[i].symbol;
        EXPECT_EQ(held->fRiskTarget, cases[i].target) << cases[i].symbol;
    }
}

// Targets are set on every loaded lot, held or not, while the selection drops a lot whose
// remaining quantity is too small to count.
TEST_P(AppraisalTest, NothingHeldIsLeftOutUnlessWhatIfButGetsItsTargets)
{
    const qint32 product = addProduct("TINY", SecurityType::CommonStock, trading::AssetClass::Fixed, "10", int('C'));
    const qint32 lot = trade(account, product, TransType::Purchase, QDate(2024, 1, 2), 100, "10");
    // Sells all but 0.000005 of the 100 bought, and a remainder that small counts as nothing held.
    trade(account, product, TransType::Sale, QDate(2024, 2, 1), 99.999995, "12", nullptr, lot);
    addPrice(product, AppraisalMonthEnd, "11");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, AppraisalMonthEnd));

    EXPECT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 0);
    // The lot is absent from the selection but still among the loaded lots, with its targets
    // filled in.
    const Transaction* held = lotOf(lot);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->fAssetTarget, 30) << "the account's fixed-income target";
    EXPECT_EQ(held->fRiskTarget, 13) << "risk category C";

    // Copying the lot brings its account, product and targets along, and leaves the loaded lot
    // itself untouched.
    Transaction whatIf = *held;
    whatIf.lPurchaseID = -1;
    // Even a quantity of exactly zero is selected when the lot is marked as a what-if.
    whatIf.fBuySellQuant = whatIf.fQuanOnHand = 0;
    whatIf.bWhatIfFlag = true;
    engine->addWhatIfLot(whatIf);
    EXPECT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 1);
    // The list identifies rows by lPurchaseID, so the what-if lot appears as -1 and the sold-out
    // purchase is still missing from it.
    EXPECT_EQ(engine->reportRows(), QList<qint32>{-1});
}

TEST_P(AppraisalTest, EngineWithoutAccountsOrProductsSelectsNothing)
{
    // This engine is never set up, so selecting from it has to yield nothing instead of failing on
    // empty lists.
    GetPortData bare(db(), *choices);
    // Puts an entry in the list beforehand, to show that a call which selects nothing still clears
    // what an earlier one left.
    bare.missingPrices().AddMissingPrice(1, QStringLiteral("OLD"), AppraisalMonthEnd);
    EXPECT_EQ(bare.nFirstAppraisal(AppraisalType::AllOpening, true, true), 0);
    EXPECT_EQ(bare.missingPrices().GetCount(), 0);
    EXPECT_EQ(bare.lotCount(), 0);

    // An account that never traded: no products.
    GetPortData noProducts(db(), *choices);
    SetupRequest r;
    r.accounts = {account};
    r.end = AppraisalMonthEnd;
    r.visibility = Visibility::everyone();
    // SetUp reports that there is no product, and a selection asked for afterwards still returns
    // zero.
    EXPECT_EQ(noProducts.SetUp(r), SetupResult::NoProduct);
    EXPECT_EQ(noProducts.nFirstAppraisal(AppraisalType::AllOpening, false, false), 0);
    EXPECT_EQ(noProducts.lotCount(), 0);
}

TEST_P(AppraisalTest, MissingPricesOnlyForAPastEnd)
{
    const qint32 priced = addProduct("PRICED", SecurityType::CommonStock, trading::AssetClass::Equity, "20");
    const qint32 unpriced = addProduct("UNPRICED", SecurityType::CommonStock, trading::AssetClass::Equity, "30");
    // The month-end price of 21 differs from the product's own 20, so the market value tells which
    // of the two was used.
    addPrice(priced, AppraisalMonthEnd, "21");
    // The adjusted price of 5 also differs from the traded 10, which lets the check for today tell
    // the two apart.
    const qint32 lot = trade(account, priced, TransType::Purchase, QDate(2024, 1, 2), 10, "10", "5");
    trade(account, unpriced, TransType::Purchase, QDate(2024, 1, 2), 10, "10");
    // A second lot of the same unpriced product, to show that the list names a product once and
    // not once for each lot.
    trade(account, unpriced, TransType::Purchase, QDate(2024, 1, 3), 10, "10");

    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, AppraisalMonthEnd));
    // Lots without a price are still selected; the missing price is only reported beside them.
    EXPECT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 3);
    ASSERT_EQ(engine->missingPrices().GetCount(), 1) << "each product once";
    EXPECT_EQ(engine->missingPrices().lines().front().symbol, QStringLiteral("UNPRICED"));
    EXPECT_EQ(engine->missingPrices().lines().front().date, AppraisalMonthEnd);
    // 10 held at the month-end price of 21.
    EXPECT_EQ(lotOf(lot)->fMarketVal.toString(), appraisalMoney("210").toString());

    // The same trades with the period ending today: no missing price is reported, and the value
    // becomes 10 at the product's own 20, which is 200.
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, QDate::currentDate()));
    EXPECT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 3);
    EXPECT_EQ(engine->missingPrices().GetCount(), 0);
    // Today: the stored split-adjusted prices, the products' own price.
    EXPECT_EQ(lotOf(lot)->fUnitPrice.toPlain(), "5");
    EXPECT_EQ(lotOf(lot)->fMarketVal.toString(), appraisalMoney("200").toString());
}

TEST_P(AppraisalTest, SelectedBondsAmortiseAndAccrueOnlyWhenAsked)
{
    const qint32 bond = addProduct("BOND", SecurityType::CorporateBond, trading::AssetClass::Fixed, "1.05");
    // Gives the bond a maturity, a payment date, a rate and a frequency, which the amortised cost
    // and the accrued interest below are worked out from.
    db().Execute("UPDATE products SET expiration_date = ?, div_date = ?, dividend = ?, div_freq = ? WHERE id = ?",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 7, 1), QTime(0, 0)),
                  QVariant::fromValue(appraisalMoney("0.05")), int(PaymentFrequency::SemiAnnual), bond});
    addPrice(bond, AppraisalMonthEnd, "1.05");
    const qint32 lot = trade(account, bond, TransType::Purchase, QDate(2024, 1, 2), 1000, "1.1");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, AppraisalMonthEnd));

    // With both flags off the cost stays as bought and no interest accrues, yet the duration is
    // still worked out.
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::Bonds, false, false), 1);
    // The expected cost is worked out by the library's own function from the same dates, so this
    // test covers when and with what the engine applies it, not the formula.
    const Price amortised =
        AmortizeToPar(appraisalPrice("1.1"), QDate(2024, 1, 2), QDate(2030, 1, 1), AppraisalMonthEnd);
    EXPECT_NE(lotOf(lot)->fAdjUnitCost, amortised);
    EXPECT_TRUE(lotOf(lot)->fAccruedInterest.isZero());
    EXPECT_EQ(lotOf(lot)->sDateBought.date(), QDate(2024, 1, 2));
    EXPECT_GT(lotOf(lot)->fDuration, 0);

    // Selecting again on the same engine is enough to apply the flags; the lots need no new
    // set-up.
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::Bonds, true, true), 1);
    EXPECT_EQ(lotOf(lot)->fAdjUnitCost.toPlain(), amortised.toPlain());
    // The adjusted basis follows from the amortised unit cost, times the 1000 held.
    EXPECT_EQ(lotOf(lot)->fAdjBasisCost.toString(), amortised.times(1000).toString());
    const Price accrued = CalcAccruedIncome(QDate(2024, 7, 1), AppraisalMonthEnd, appraisalMoney("0.05"),
                                            PaymentFrequency::SemiAnnual, SecurityType::CorporateBond);
    // Without this check the comparison below would also pass if both sides were zero.
    EXPECT_FALSE(accrued.isZero());
    EXPECT_EQ(lotOf(lot)->fAccruedInterest.toPlain(), accrued.toPlain());
    // 1000 at 1.05. The accrued interest is kept in its own field and is not part of the market
    // value.
    EXPECT_EQ(lotOf(lot)->fMarketVal.toString(), appraisalMoney("1050").toString());
}

// A caller may fold the selection into a vector of its own: the engine's
// aggregates, marked current by the fold, are that fold too, so the
// aggregated rows are the selection's and not what an earlier fold left.
TEST_P(AppraisalTest, AFoldIntoTheCallersVectorIsTheEnginesAggregatesToo)
{
    const qint32 stock = addProduct("STOCK", SecurityType::CommonStock, trading::AssetClass::Equity, "10");
    const qint32 fund = addProduct("FUND", SecurityType::MutualFund, trading::AssetClass::Equity, "10");
    trade(account, stock, TransType::Purchase, QDate(2024, 1, 2), 100, "8");
    trade(account, stock, TransType::Purchase, QDate(2024, 1, 5), 50, "11");
    trade(account, fund, TransType::Purchase, QDate(2024, 1, 3), 20, "10");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, QDate::currentDate()));
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 3);

    std::vector<Transaction> own;
    // Three lots fold into two, because the two STOCK purchases are next to each other and on the
    // same side.
    EXPECT_EQ(engine->AggregateLots(own), 2);
    EXPECT_TRUE(engine->aggregatedCurrent());
    EXPECT_EQ(engine->aggregated(), own);
    // Passes no vector, so these rows can come only from the aggregates the engine itself keeps.
    EXPECT_EQ(symbolsOf(write({.aggregate = true})), QStringList({"STOCK", "FUND"}));

    // Another selection folded by the caller: the rows follow it, not the first fold.
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::Funds, false, false), 1);
    // The caller's vector is used again on purpose: the count is of the new fold alone, with
    // nothing added to the two entries it held before.
    EXPECT_EQ(engine->AggregateLots(own), 1);
    EXPECT_EQ(symbolsOf(write({.aggregate = true})), QStringList({"FUND"}));
}

// Lots fold only while neighbours share account, product and side. A product held long, short and
// long again therefore gives three rows, not two.
TEST_P(AppraisalTest, AggregatedRowsFollowRunsOfAccountProductAndSide)
{
    const qint32 stock = addProduct("STOCK", SecurityType::CommonStock, trading::AssetClass::Equity, "10");
    const qint32 fund = addProduct("FUND", SecurityType::MutualFund, trading::AssetClass::Equity, "10");
    trade(account, stock, TransType::Purchase, QDate(2024, 1, 2), 100, "8");
    trade(account, stock, TransType::Purchase, QDate(2024, 1, 5), 50, "11");
    // Falls by date between two long purchases of the same stock, so it breaks their run.
    trade(account, stock, TransType::ShortSale, QDate(2024, 1, 9), 30, "12");
    trade(account, stock, TransType::Purchase, QDate(2024, 1, 12), 10, "9");
    trade(account, fund, TransType::Purchase, QDate(2024, 1, 3), 20, "10");
    trade(otherAccount, stock, TransType::Purchase, QDate(2024, 1, 2), 5, "10");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account, otherAccount}, QDate::currentDate()));
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 6);

    // A copy of the first loaded lot, bought at 8, which is why its row below costs 80 for 10.
    Transaction whatIf = engine->lots().front();
    whatIf.lPurchaseID = -1;
    whatIf.fBuySellQuant = whatIf.fQuanOnHand = 10;
    whatIf.bWhatIfFlag = true;
    engine->addWhatIfLot(whatIf);
    // Selecting again is what brings the what-if lot into the report, raising the count from six
    // to seven.
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 7);

    const QList<Row> rows = write({.aggregate = true});
    struct Expected { qint32 account; const char* symbol; double quantity; const char* cost; const char* unitPrice; };
    // A folded row adds up quantity and cost and takes its unit price from them: 100 at 8 and 50
    // at 11 cost 800 + 550 = 1350, and 1350 / 150 is 9. A short lot has a negative quantity and
    // cost, -30 at 12 being -360, but a positive unit price.
    const Expected expected[] = {
        {account, "STOCK", 150, "1350", "9"},     // the two long lots
        {account, "STOCK", -30, "-360", "12"},    // the short lot apart
        {account, "STOCK", 10, "90", "9"},        // long again: a run of its own
        {account, "FUND", 20, "200", "10"},
        {otherAccount, "STOCK", 5, "50", "10"},
        {account, "STOCK", 10, "80", "8"},        // the what-if purchase after every loaded lot
    };
    // The rows are read by index below, so a wrong count must end the test here.
    ASSERT_EQ(rows.size(), std::size(expected)) << symbolsOf(rows).join(u',').toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(rows[i].account, e.account) << "row " << i;
        EXPECT_EQ(rows[i].symbol, QString::fromLatin1(e.symbol)) << "row " << i;
        EXPECT_EQ(rows[i].quantity, e.quantity) << "row " << i;
        EXPECT_EQ(rows[i].cost, appraisalMoney(e.cost).toString()) << "row " << i;
        EXPECT_EQ(rows[i].unitPrice, QString::fromLatin1(e.unitPrice)) << "row " << i;
    }
    // Writing aggregated rows makes the fold itself, without a separate call to AggregateLots, and
    // leaves it marked as current.
    EXPECT_TRUE(engine->aggregatedCurrent());
    EXPECT_EQ(engine->aggregated().size(), std::size(expected));

    // The expiration alerts date their aggregated rows at the period end, so
    // nothing counts as ahead; other rows are dated at the zero date. These
    // products have no expiration date: no valid date, whatever the report.
    EXPECT_NE(rows.front().expiryPeriod, QVariant(qint32(0))) << rows.front().expiryPeriod.toString().toStdString();
    // The selection is unchanged, so the same lots are written again under another report type.
    // The value -1 stands for a row without a valid expiration date.
    for (const Row& r : write({.reportType = TaxLotReport::ExpirationAlerts, .aggregate = true}))
        EXPECT_EQ(r.expiryPeriod, QVariant(qint32(-1))) << r.symbol.toStdString();
}

TEST_P(AppraisalTest, AggregateSummingToNothingShowsNoQuantityOrUnitPrice)
{
    // The very high prices make even a few millionths of a unit worth whole amounts, so the money
    // on the row stays visible when the quantity does not.
    const qint32 stock = addProduct("DUST", SecurityType::CommonStock, trading::AssetClass::Equity, "2000000");
    const qint32 held = trade(account, stock, TransType::Purchase, QDate(2024, 1, 2), 1, "1000000");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, QDate::currentDate()));
    // The lot copied below has to be loaded first, as lotOf would otherwise find nothing.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::OpenLots, {}, true));
    // Two what-if crumbs of the same key, together under the threshold.
    Transaction crumb = *lotOf(held);
    crumb.lPurchaseID = -1;
    // Two of these make 0.000008, still too little to count as a quantity.
    crumb.fBuySellQuant = crumb.fQuanOnHand = 0.000004;
    crumb.bWhatIfFlag = true;
    crumb.bHeldAtHomeFlag = true; // a run apart from the lot held on the street
    engine->addWhatIfLot(crumb);
    // The second crumb differs from the first only in its id, so the two fall into one run.
    crumb.lPurchaseID = -2;
    engine->addWhatIfLot(crumb);
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 3);

    const QList<Row> rows = write({.aggregate = true});
    // The first row is the real lot and the second is both crumbs together.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].quantity, 0);
    EXPECT_EQ(rows[1].unitPrice, "0");
    // Each crumb costs 0.000004 x 1,000,000 = 4 and is worth 0.000004 x 2,000,000 = 8, so the row
    // shows 8 and 16 although its quantity and unit price are shown as zero.
    EXPECT_EQ(rows[1].cost, appraisalMoney("8").toString()) << "the sum of the crumbs' costs";
    EXPECT_EQ(rows[1].value, appraisalMoney("16").toString());
}

// Cash and debt rows come after the lots of all the accounts, not after each account's own, and
// carry the account they belong to.
TEST_P(AppraisalTest, RowsEachAccountsCashAndDebtLastAndTheHeldBeforeText)
{
    const qint32 stock = addProduct("STOCK", SecurityType::CommonStock, trading::AssetClass::Equity, "10");
    const qint32 fund = addProduct("FUND", SecurityType::MutualFund, trading::AssetClass::Equity, "20");
    trade(account, stock, TransType::Purchase, QDate(2024, 1, 2), 10, "8");
    trade(account, fund, TransType::Purchase, QDate(2024, 1, 2), 10, "15");
    trade(otherAccount, stock, TransType::Purchase, QDate(2024, 1, 2), 5, "9");
    trade(otherAccount, fund, TransType::Purchase, QDate(2024, 1, 2), 5, "18");
    // Gives the second account a debt and a cash target of its own, so rows mixed up between
    // accounts would show. It comes before setUpEngine, so that the engine loads the changed
    // values.
    db().Execute("UPDATE files SET debtbal = ?, asset_class_target3 = 25 WHERE id = ?",
                 {QVariant::fromValue(appraisalMoney("20")), otherAccount});
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account, otherAccount}, QDate::currentDate()));
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 4);

    // The text names 1 January although the engine's period starts on 15 January, so the date is
    // not simply the start as given.
    const QString heldBefore = QStringLiteral("Holdings Acquired before ")
                             + FormatFieldValue(QVariant(QDate(2024, 1, 1)), FieldType::Date);
    // Each account's rows: its cash less its debt plus its selected lots'
    // market values, whatever the order; its own cash and debt under it.
    const QString first = appraisalMoney("1300").toString();  // 1000 + 100 + 200
    const QString second = appraisalMoney("180").toString();  // 50 - 20 + 50 + 100
    struct Expected { const char* symbol; qint32 account; QString accountValue; const char* value; double target; };
    // A debt is written as a negative value, 20 owed being -20, and an account without debt still
    // gets its row, at 0. Cash and debt rows take the account's third asset class target: 10 for
    // the first account and 25 for the second.
    const Expected expected[] = {
        {"STOCK", account, first, "100", 60},       {"FUND", account, first, "200", 60},
        {"STOCK", otherAccount, second, "50", 60},  {"FUND", otherAccount, second, "100", 60},
        {"Cash", account, first, "1000", 10},       {"Debt", account, first, "0", 10},
        {"Cash", otherAccount, second, "50", 25},   {"Debt", otherAccount, second, "-20", 25},
    };
    // Each account holds one lot of each product, so folding joins nothing and both ways must give
    // the same eight rows.
    for (const bool aggregate : {false, true}) {
        RptContainer rc;
        addColumns(rc);
        // Only this test reads the asset target, so the column is added here and not in
        // addColumns.
        rc.AddField(QStringLiteral("openpos.asset_target"));
        RecordedColumns records(*engine);
        ASSERT_TRUE(engine->AssignTaxLotData(
            rc, records, {.reportType = TaxLotReport::HoldingsAcquired, .includeCash = true, .aggregate = aggregate}));
        const QList<Row> rows = rowsOf(rc);
        ASSERT_EQ(rows.size(), qsizetype(std::size(expected))) << "aggregate " << aggregate;
        // rowsOf has left the cursor at the end. From here it moves in step with the index,
        // because two of the columns checked are not part of Row.
        rc.MoveFirst();
        for (qsizetype i = 0; i < rows.size(); ++i, rc.MoveNext()) {
            const Expected& e = expected[i];
            EXPECT_EQ(rows[i].symbol, QString::fromLatin1(e.symbol)) << "aggregate " << aggregate << " row " << i;
            EXPECT_EQ(rows[i].account, e.account) << "row " << i;
            EXPECT_EQ(rows[i].value, appraisalMoney(e.value).toString()) << "row " << i;
            EXPECT_EQ(moneyText(rc.Cols(QStringLiteral("accounts.market_val"))), e.accountValue) << "row " << i;
            EXPECT_DOUBLE_EQ(rc.Cols(QStringLiteral("openpos.asset_target")).toDouble(), e.target) << "row " << i;
            // The first four rows are lots. The cash and debt rows after them get no held-before
            // text, an empty cusip and a price of 1.
            if (i < 4) {
                EXPECT_EQ(rows[i].heldBefore, heldBefore) << "row " << i;
            } else {
                EXPECT_NE(rows[i].heldBefore, heldBefore) << "row " << i;
                EXPECT_EQ(rc.Cols(QStringLiteral("products.cusip")), QVariant(QString())) << "row " << i;
                EXPECT_EQ(rc.Cols(QStringLiteral("products.price")).value<Price>().toPlain(), "1") << "row " << i;
            }
        }
    }
}

// A what-if trade has to change both sides of its account, the cash it pays or receives and the
// position it opens or reduces, and must leave the other account alone.
TEST_P(AppraisalTest, WhatIfTradesMoveTheirAccountsValueAndTheCashCost)
{
    const qint32 stock = addProduct("STOCK", SecurityType::CommonStock, trading::AssetClass::Equity, "10");
    trade(account, stock, TransType::Purchase, QDate(2024, 1, 2), 10, "8");
    trade(otherAccount, stock, TransType::Purchase, QDate(2024, 1, 2), 5, "9");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account, otherAccount}, QDate::currentDate()));
    // The stored positions are loaded before the what-if trades are added to them.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, true));
    // Builds a trade from nothing, so it fills the fields itself, the two factors of 1 included.
    // The ASSERT inside ends only the lambda, not the test.
    const auto whatIf = [&](qint32 acct, TransType type, double quantity, const char* price) {
        Transaction t;
        t.lAcctID = acct;
        t.lProdID = stock;
        t.nTypeOfTrans = int(type);
        t.TransDate = t.sCarryDate = QDateTime(QDate(2024, 6, 3), QTime(0, 0));
        t.fBuySellQuant = quantity;
        t.fUnitPrice = t.fCarryPrice = appraisalPrice(price);
        t.fOrigMortFactor = t.fCurrMortFactor = 1;
        ASSERT_TRUE(engine->vAddWhatIf(t));
    };
    whatIf(account, TransType::Purchase, 5, "12"); // 60.00 out of the first account's cash
    whatIf(otherAccount, TransType::Sale, 2, "11"); // 22.00 into the other's
    ASSERT_GT(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 0);

    RptContainer rc;
    addColumns(rc);
    RecordedColumns records(*engine);
    // Aggregating and including cash together puts positions and cash rows, both with the what-if
    // trades counted in, into one report.
    ASSERT_TRUE(engine->AssignTaxLotData(rc, records, {.includeCash = true, .aggregate = true}));
    const QList<Row> rows = rowsOf(rc);
    ASSERT_FALSE(rows.isEmpty());
    // Each account: its cash after its what-if trades plus its positions at 10.
    const QHash<qint32, QString> expected{{account, appraisalMoney("1090").toString()},      // 940 + 150
                                          {otherAccount, appraisalMoney("102").toString()}}; // 72 + 30
    QStringList shown;
    // The account value is not part of Row, so the container is walked a second time beside the
    // list. It must advance once for every row, also for those that are not checked.
    rc.MoveFirst();
    for (const Row& row : rows) {
        if (row.symbol == "STOCK") {
            EXPECT_EQ(moneyText(rc.Cols(QStringLiteral("accounts.market_val"))), expected.value(row.account))
                << "account " << row.account;
        }
        // Collected only for the failure text at the end, where it shows which rows were written.
        shown << row.symbol;
        rc.MoveNext();
    }
    // Each account's cash row: its own cash after its own what-if trades.
    const QHash<qint32, QString> cashOf{{account, appraisalMoney("940").toString()},       // 1000 - 60
                                        {otherAccount, appraisalMoney("72").toString()}}; // 50 + 22
    // Counted for each account, so that a missing cash row and a doubled one both fail the
    // comparison below.
    QHash<qint32, int> cashRows;
    for (const Row& row : rows) {
        if (row.symbol != "Cash")
            continue;
        ++cashRows[row.account];
        EXPECT_EQ(row.value, cashOf.value(row.account)) << "account " << row.account;
        EXPECT_EQ(row.cost, row.value) << "cash costs what it is worth";
    }
    EXPECT_EQ(cashRows, (QHash<qint32, int>{{account, 1}, {otherAccount, 1}})) << shown.join(u',').toStdString();
}

// An empty selection is a success that writes nothing: it neither clears the rows already in the
// container nor adds cash rows, even when these are asked for.
TEST_P(AppraisalTest, NoSelectionLeavesTheTableAlone)
{
    trade(account, addProduct("STOCK", SecurityType::CommonStock, trading::AssetClass::Equity), TransType::Purchase,
          QDate(2024, 1, 2), 10, "8");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, QDate::currentDate()));
    // The account holds only a stock, so asking for funds selects nothing.
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::Funds, false, false), 0);

    RptContainer rc;
    addColumns(rc);
    // A row that was in the container before the call, by which the test can tell that the call
    // left it alone.
    rc.AddNew();
    rc.setCols(QStringLiteral("products.symbol"), QStringLiteral("KEPT"));
    RecordedColumns records(*engine);
    EXPECT_TRUE(engine->AssignTaxLotData(rc, records, {.includeCash = true}));
    EXPECT_EQ(symbolsOf(rowsOf(rc)), QStringList{"KEPT"});
}

TEST_P(AppraisalTest, FailureLeavesNothingSelected)
{
    const qint32 stock = addProduct("SPLIT", SecurityType::CommonStock, trading::AssetClass::Equity);
    // Marks the product as split, which makes its appraisal depend on the split table.
    db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, stock});
    trade(account, stock, TransType::Purchase, QDate(2024, 1, 2), 10, "8");
    addPrice(stock, AppraisalMonthEnd, "9");
    ASSERT_NO_FATAL_FAILURE(setUpEngine({account}, AppraisalMonthEnd));
    // The first selection succeeds. That shows the data is sound, and it leaves one row selected
    // that the failing call has to discard.
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 1);
    EXPECT_TRUE(engine->lotsPositioned());

    // From here on the splits cannot be read, so the next selection fails part of the way through.
    db().Execute("DROP TABLE split");
    // Made just before the failing call, so anything the engine showed by itself would be caught
    // here.
    ScriptedMessages shown;
    EXPECT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 0);
    EXPECT_EQ(engine->reportRowCount(), 0);
    EXPECT_TRUE(shown.texts().isEmpty()) << "the caller shows it";
    // The error is handed over in the engine's message list, whose size is checked before its
    // first entry is read.
    ASSERT_EQ(engine->messages().size(), 1);
    // Only the fixed beginning is compared, as the rest of the text is not under test.
    EXPECT_TRUE(engine->messages().front().text.startsWith(
        QStringLiteral("An error has occurred while creating the open position type of report.\n")))
        << engine->messages().front().text.toStdString();
    RptContainer rc;
    addColumns(rc);
    RecordedColumns records(*engine);
    // The result is ignored on purpose: what matters is that no row of the earlier selection is
    // written after the failure.
    engine->AssignTaxLotData(rc, records, {});
    EXPECT_EQ(rc.RecordCount(), 0);
}

} // namespace

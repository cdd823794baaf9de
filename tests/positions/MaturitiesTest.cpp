// The maturity schedule's selection of held lots and their years, on
// offices on both engines.
#include "positions/GetPortData.h"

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
using tavrell::trading::SecurityType;
using tavrell::trading::TransType;

namespace {

// Lies in the past, so a price for the end has to be dated this very day. Sales up to it reduce a
// lot, and sales after it do not count.
const QDate MaturityEnd(2024, 3, 31);

QDateTime maturityDay(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// An invalid date becomes a null that still carries the datetime type, so the column is stored as
// NULL and the schedule sees a product with no such date.
QVariant maturityDateValue(const QDate& d)
{
    return d.isValid() ? QVariant(maturityDay(d)) : QVariant(QMetaType(QMetaType::QDateTime));
}

/// A product as the schedule sees it.
struct MaturityProduct {
    const char* symbol;
    SecurityType type;
    QDate expiration;
    // From here on the members have defaults, so a case may stop after the expiration. A date left
    // out is an invalid QDate and is stored as NULL by addProduct.
    bool prerefunded = false;
    QDate callDate;
    QDate parCallDate;
};

// A test fills the tables with addProduct, addPrice and trade, calls setUpEngine and then runs a
// selector on `engine`. `choices` is declared before `engine` and so is destroyed after it, which
// keeps it alive for as long as the engine built from it.
class MaturitiesTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<GetPortData> engine;
    qint32 account = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base only ends the base's own SetUp. Without this return
        // the inserts below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Product type k is security type k.
        choices = securityTypeChoices(db(), {1, 3, 4, 5, 6, 7, 8, 9});
        const qint32 contact = qint32(db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {}));
        account = addInvestmentAccount(db(), contact);
    }
    // The product's own price is 10 and dated today, so it serves an end of today but not a past
    // one, which needs a row from addPrice. Returns the new product's key, for use in trade.
    qint32 addProduct(const MaturityProduct& p)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, price, price_date, expiration_date, bnd_prerefunded, "
            "bnd_call_date, bnd_par_call_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {QString::fromLatin1(p.symbol), int(p.type), QVariant::fromValue(Price::fromRaw(10 * Price::Scale)),
             maturityDay(QDate::currentDate()), maturityDateValue(p.expiration), p.prerefunded,
             maturityDateValue(p.callDate), maturityDateValue(p.parCallDate)}));
    }
    void addPrice(qint32 product, const QDate& day)
    {
        db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                     {product, maturityDay(day), QVariant::fromValue(Price::fromRaw(10 * Price::Scale))});
    }
    // An opening trade is stored with its whole quantity on hand. A closing one gets 0 and names
    // the lot it closes in `buyId`. The lot's own row is not reduced by a sale: after buying 100
    // and selling 40 it still says 100, and the engine must take off the 40 itself.
    qint32 trade(qint32 product, TransType type, const QDate& day, double quantity, qint32 buyId = 0)
    {
        const QVariant p = QVariant::fromValue(Price::fromRaw(10 * Price::Scale));
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, "
            "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {account, product, int(type), maturityDay(day), maturityDay(day), quantity,
             trading::IsOpeningTrans(type) ? quantity : 0.0, buyId, p, p, p, p}));
    }
    // Builds a new engine on each call, so a test can set up once per case. The ASSERT only leaves
    // this helper, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void setUpEngine(const QDate& end = MaturityEnd)
    {
        engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = {account};
        r.end = end;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->SetUp(r), SetupResult::SetUp);
    }
    /// The selected lots as "symbol=year", in lot order.
    QStringList selectedYears() const
    {
        const QList<qint32>& rows = engine->reportRows();
        // The report rows hold purchase ids. Looking them up while walking the lots gives lot
        // order, whatever order the rows are in. `nProdIndex` is a position in products(), not a
        // product key.
        const QSet<qint32> ids(rows.begin(), rows.end());
        QStringList years;
        for (const trading::Transaction& lot : engine->lots())
            if (ids.contains(lot.lPurchaseID))
                years << engine->products().at(size_t(lot.nProdIndex)).symbol + u'='
                             + QString::number(lot.nMaturityYear);
        return years;
    }
};
TAVRELL_BOTH_ENGINES(MaturitiesTest);

// Buys one lot of each product and compares the year chosen. A prerefunded bond takes its call
// date, then its par call date, and is left out if it has neither: PRECALL has 2035, 2027 and 2029
// and goes under 2027, PREPAR has no call date and goes under 2029.
TEST_P(MaturitiesTest, MaturityDateByKindOfProduct)
{
    struct Case {
        MaturityProduct product;
        int year; ///< 0: never in the schedule
    };
    // The latest year in the table. Cases that must not use it expect another year or 0, while
    // NOTPRE does use it, because its call date of 2027 means nothing without the prerefunded
    // flag.
    const QDate stated(2035, 6, 1);
    // The first three bonds expired before the end of March 2024 and are still listed: a lot
    // counts as long as it is held, even past its maturity. Their dates include the first and last
    // day of a year.
    const Case cases[] = {
        {{"CORP12", SecurityType::CorporateBond, QDate(2012, 5, 15)}, 2012},
        {{"CORP09", SecurityType::CorporateBond, QDate(2009, 1, 1)}, 2009},
        {{"CORP15", SecurityType::CorporateBond, QDate(2015, 12, 31)}, 2015},
        {{"PRECALL", SecurityType::MuniBond, stated, true, QDate(2027, 7, 1), QDate(2029, 7, 1)}, 2027},
        {{"PREPAR", SecurityType::MuniBond, stated, true, {}, QDate(2029, 7, 1)}, 2029},
        {{"PRENONE", SecurityType::Treasury, stated, true}, 0},
        {{"NOTPRE", SecurityType::MuniBond, stated, false, QDate(2027, 7, 1)}, 2035},
        {{"PRECD", SecurityType::CD, stated, true, QDate(2026, 2, 1)}, 2026},
        // Call dates only count for bonds, treasuries and CDs.
        {{"FUNDPRE", SecurityType::MutualFund, QDate(2030, 1, 1), true, QDate(2026, 1, 1)}, 2030},
        {{"CD", SecurityType::CD, QDate(2025, 9, 1)}, 2025},
        {{"STOCK", SecurityType::CommonStock, stated}, 0},
        {{"OPTION", SecurityType::Option, stated}, 0},
        {{"MBS", SecurityType::Mortgage, stated}, 0},
        {{"UNTYPED", SecurityType::None, stated}, 0},
        {{"UNDATED", SecurityType::CorporateBond, {}}, 0},
    };
    QStringList expected;
    for (const Case& c : cases) {
        trade(addProduct(c.product), TransType::Purchase, QDate(2023, 1, 2), 10);
        if (c.year)
            expected << QString::fromLatin1(c.product.symbol) + u'=' + QString::number(c.year);
    }
    ASSERT_NO_FATAL_FAILURE(setUpEngine());

    // Neither start value is a possible answer, so the checks on 2009 and 2035 show that the
    // selector wrote both years.
    qint32 first = -1;
    qint32 last = -1;
    // The result is the number of lots selected, which here equals the number of products with a
    // year, as each was bought once.
    EXPECT_EQ(engine->nFirstMaturityRec(first, last), qint32(expected.size()));
    EXPECT_EQ(selectedYears(), expected);
    EXPECT_EQ(first, 2009);
    EXPECT_EQ(last, 2035);
    EXPECT_TRUE(engine->messages().isEmpty());
    EXPECT_TRUE(engine->lotsPositioned());
}

TEST_P(MaturitiesTest, OnlyLotsStillHeldAtTheEnd)
{
    struct Case {
        const char* symbol;
        double bought;
        double sold; ///< before the end
        double soldAfter; ///< after the end
        bool listed;
    };
    // ALMOST leaves 100 - 99.999995 = 0.000005, which has to count as nothing held, so the engine
    // cannot simply test for more than zero. SOLDLATER is sold out five days after the end and is
    // therefore still whole on it.
    const Case cases[] = {
        {"HELD", 100, 0, 0, true},
        {"PART", 100, 40, 0, true},
        {"SOLDOUT", 100, 100, 0, false},
        {"ALMOST", 100, 99.999995, 0, false},
        {"SOLDLATER", 100, 0, 100, true},
    };
    QStringList expected;
    for (const Case& c : cases) {
        const qint32 product = addProduct({c.symbol, SecurityType::CorporateBond, QDate(2030, 1, 1)});
        const qint32 lot = trade(product, TransType::Purchase, QDate(2023, 1, 2), c.bought);
        if (c.sold > 0)
            trade(product, TransType::Sale, QDate(2024, 2, 1), c.sold, lot);
        if (c.soldAfter > 0)
            trade(product, TransType::Sale, MaturityEnd.addDays(5), c.soldAfter, lot);
        if (c.listed)
            expected << QString::fromLatin1(c.symbol) + QStringLiteral("=2030");
    }
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    qint32 first = 0;
    qint32 last = 0;
    EXPECT_EQ(engine->nFirstMaturityRec(first, last), qint32(expected.size()));
    EXPECT_EQ(selectedYears(), expected);
    // The part sold is off the quantity the schedule shows.
    for (const trading::Transaction& lot : engine->lots())
        if (engine->products().at(size_t(lot.nProdIndex)).symbol == u"PART"
            && trading::IsOpeningTrans(TransType(lot.nTypeOfTrans))) {
            // 100 bought less 40 sold before the end.
            EXPECT_DOUBLE_EQ(lot.fDispQuant, 60);
        }
}

TEST_P(MaturitiesTest, NothingSelectedGivesEmptyYearRange)
{
    struct Case {
        const char* name;
        MaturityProduct product;
        double sold; ///< before the end
    };
    const Case cases[] = {
        {"stock only", {"STK", SecurityType::CommonStock, QDate(2030, 1, 1)}, 0},
        {"a bond sold out", {"BND", SecurityType::CorporateBond, QDate(2030, 1, 1)}, 10},
    };
    for (const Case& c : cases) {
        const qint32 product = addProduct(c.product);
        const qint32 lot = trade(product, TransType::Purchase, QDate(2023, 1, 2), 10);
        if (c.sold > 0)
            trade(product, TransType::Sale, QDate(2024, 1, 2), c.sold, lot);
        ASSERT_NO_FATAL_FAILURE(setUpEngine()) << c.name;
        // Start values that differ from both expected results, so an untouched year would fail the
        // test.
        qint32 first = 1999;
        qint32 last = 2001;
        EXPECT_EQ(engine->nFirstMaturityRec(first, last), 0) << c.name;
        // With the first year above the last the range is empty: a loop from 3000 to 0 does not
        // run at all.
        EXPECT_EQ(first, 3000) << c.name;
        EXPECT_EQ(last, 0) << c.name;
        EXPECT_EQ(engine->reportRowCount(), 0) << c.name;
        EXPECT_TRUE(engine->messages().isEmpty()) << c.name;
        // Leaves each case with only its own product. The trades go first because their rows refer
        // to the products.
        db().Execute("DELETE FROM trans");
        db().Execute("DELETE FROM products");
    }
}

// UNPRICED is held in two lots but must be reported once. STOCK has no price for the day either,
// yet stays off the list because the schedule does not select it.
TEST_P(MaturitiesTest, MissingPricesOfAPastEndAreHandedBack)
{
    const qint32 unpriced = addProduct({"UNPRICED", SecurityType::CorporateBond, QDate(2030, 1, 1)});
    const qint32 priced = addProduct({"PRICED", SecurityType::CorporateBond, QDate(2031, 1, 1)});
    const qint32 stock = addProduct({"STOCK", SecurityType::CommonStock, {}});
    addPrice(priced, MaturityEnd);
    for (qint32 product : {unpriced, unpriced, priced, stock})
        trade(product, TransType::Purchase, QDate(2023, 1, 2), 10);

    struct Case {
        const char* name;
        QDate end;
        QStringList missing;
    };
    // An end of today needs no row in the price table, so the same lots report nothing missing.
    const Case cases[] = {
        {"past end", MaturityEnd, {QStringLiteral("UNPRICED")}},
        {"today", QDate::currentDate(), {}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(setUpEngine(c.end)) << c.name;
        ScriptedMessages shown;
        qint32 first = 0;
        qint32 last = 0;
        // Counts lots, not products: two of UNPRICED and one of PRICED. A missing price does not
        // keep a lot out of the schedule.
        EXPECT_EQ(engine->nFirstMaturityRec(first, last), 3) << c.name;
        QStringList missing;
        for (const MissingPrice& line : engine->missingPrices().lines())
            missing << line.symbol;
        EXPECT_EQ(missing, c.missing) << c.name;
        EXPECT_TRUE(shown.texts().isEmpty()) << c.name << ": the engine showed something";
    }
}

// The selectors share the lots, and the first one run works the sales into them. A later selector
// must take the quantities as they are.
TEST_P(MaturitiesTest, LaterSelectorsOnTheSameEngineReuseThePositions)
{
    const qint32 bond = addProduct({"BOND", SecurityType::CorporateBond, QDate(2030, 1, 1)});
    const qint32 lot = trade(bond, TransType::Purchase, QDate(2023, 1, 2), 100);
    trade(bond, TransType::Sale, QDate(2024, 2, 1), 30, lot);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    qint32 first = 0;
    qint32 last = 0;
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 1);
    EXPECT_EQ(engine->nFirstMaturityRec(first, last), 1);
    EXPECT_DOUBLE_EQ(workingLot(*engine, lot).fQuanOnHand, 70);
    EXPECT_EQ(engine->nFirstMaturityRec(first, last), 1);
    // Working the sale in once gives 100 - 30 = 70. A second pass over the same lots would take
    // off 30 again and leave 40.
    EXPECT_DOUBLE_EQ(workingLot(*engine, lot).fQuanOnHand, 70) << "positioned once, not twice";
    EXPECT_EQ(first, 2030);
    EXPECT_EQ(last, 2030);
}

// A failure returns 0 just as an empty selection does. The caller can tell them apart by the
// message kept in the engine and by the years, which stay at 1999 and 2001 instead of turning into
// 3000 and 0.
TEST_P(MaturitiesTest, FailureKeepsTheCallersYearsAndSelectsNothing)
{
    const qint32 bond = addProduct({"BOND", SecurityType::CorporateBond, QDate(2030, 1, 1)});
    trade(bond, TransType::Purchase, QDate(2023, 1, 2), 100);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    // Dropped only after the set-up has succeeded, so it is the selector's own read of the trades
    // that fails.
    db().Execute("DROP TABLE trans");
    ScriptedMessages shown;
    qint32 first = 1999;
    qint32 last = 2001;
    EXPECT_EQ(engine->nFirstMaturityRec(first, last), 0);
    EXPECT_EQ(first, 1999);
    EXPECT_EQ(last, 2001);
    EXPECT_EQ(engine->reportRowCount(), 0);
    ASSERT_EQ(engine->messages().size(), 1);
    EXPECT_TRUE(shown.texts().isEmpty());
}

TEST_P(MaturitiesTest, WithoutAccountsNothingIsSelectedQuietly)
{
    // SetUp is never called on this engine, so it has no accounts. That counts as an empty
    // selection and not as a failure: the years are written and no message is kept.
    GetPortData bare(db(), *choices);
    qint32 first = 1999;
    qint32 last = 2001;
    EXPECT_EQ(bare.nFirstMaturityRec(first, last), 0);
    EXPECT_EQ(first, 3000);
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(bare.messages().isEmpty());
}

} // namespace

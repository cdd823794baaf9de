/*
 * Checks the parts of GetPortData that SetUp builds on, called one by one: the period, the product
 * list, the prices of a date and the splits. The period has to be set before prices or splits are
 * loaded, because its end date picks the rows, and the products have to be open because the loads
 * work on that list. A price state shared by the load calls records whose prices are in place and
 * decides whether a call reads the database at all. Some tests drop a table first, so that a read
 * which should not happen would fail.
 */
#include "positions/GetPortData.h"

#include "foundation/DBase.h"
#include "support/DbFixture.h"

#include <QDate>

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;

namespace {

// The text must be a valid price, as the parse result is dereferenced unchecked.
Price enginePrice(const char* text)
{
    return *Price::parse(QString::fromLatin1(text));
}

// A factor of exactly 1, which a product gets when its price row has no factor or when there is no
// row for the day.
const Price UnitFactor = Price::fromRaw(Price::Scale);
const QDate MarchEnd(2024, 3, 31);

class GetPortDataTest : public DbTest {
protected:
    /// A product with its own price of 50 (factor 0.5) dated 1 January 2024.
    qint32 addProduct(const QString& symbol, bool split = false)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, price, factor, price_date, beensplit) VALUES (?, ?, ?, ?, ?)",
            {symbol, QVariant::fromValue(enginePrice("50")), 0.5, QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
             split}));
    }
    // An empty QVariant as the factor stores NULL, which is how the case without a factor is made.
    qint32 addPrice(qint32 product, const QDate& day, const char* price, QVariant factor = 1.0)
    {
        return qint32(db().insertReturningKey("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, ?)",
                                              {product, QDateTime(day, QTime(0, 0)),
                                               QVariant::fromValue(enginePrice(price)), factor}));
    }
    // The tests give each split a different ratio, so a loaded row can be recognised by its ratio
    // alone.
    void addSplit(qint32 product, const QDate& day, double ratio)
    {
        db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, ?, 1)",
                     {product, QDateTime(day, QTime(0, 0)), ratio});
    }
    /// An engine for the period ending `end` holding `products`.
    std::unique_ptr<GetPortData> engineFor(const QDate& end, const QList<qint32>& products)
    {
        // Leaves the products with the price, factor and date of their own rows; no prices or
        // splits are loaded until the test asks for them.
        auto engine = std::make_unique<GetPortData>(db());
        engine->ResetPeriod(QDate(2024, 1, 15), end);
        engine->OpenProducts(products);
        return engine;
    }
};
TAVRELL_BOTH_ENGINES(GetPortDataTest);

// The returned number is the count of rows after the addition, so it is also the new row's
// position counted from 1. The DBase is not opened, as keeping rows needs no database.
TEST(GetPortDataRows, AddReportRowKeepsOrderAndDuplicates)
{
    DBase unused;
    GetPortData engine(unused);
    EXPECT_EQ(engine.AddReportRow(7), 1);
    EXPECT_EQ(engine.AddReportRow(3), 2);
    EXPECT_EQ(engine.AddReportRow(7), 3);
    EXPECT_EQ(engine.reportRows(), (QList<qint32>{7, 3, 7}));
    EXPECT_EQ(engine.reportRowCount(), 3);
    EXPECT_FALSE(engine.aggregatedCurrent());
}

// One engine takes the periods in turn, so a later call has to replace what the earlier one set.
// The start is moved to the first of its month while givenStart() keeps the day as it was passed;
// a blank start stays blank in both.
TEST(GetPortDataRows, PeriodStartsOnTheFirstOfItsMonth)
{
    DBase unused;
    GetPortData engine(unused);
    struct Case { const char* name; QDate start; QDate expected; };
    const Case cases[] = {
        {"mid month", QDate(2024, 3, 15), QDate(2024, 3, 1)},
        {"on the first", QDate(2024, 3, 1), QDate(2024, 3, 1)},
        {"blank", QDate(), QDate()},
    };
    for (const Case& c : cases) {
        engine.ResetPeriod(c.start, MarchEnd);
        EXPECT_EQ(engine.start(), c.expected) << c.name;
        EXPECT_EQ(engine.givenStart(), c.start) << c.name;
        EXPECT_FALSE(engine.endIsToday()) << c.name;
    }
    engine.ResetPeriod({}, QDate::currentDate());
    EXPECT_TRUE(engine.endIsToday());
}

// Only a row dated on the end date itself counts. The first product has rows three days before and
// two days after it and still ends with an empty price, factor 1 and no date. Of two rows on the
// day, price and factor both come from the one with the higher id: 20.5 with 0.875.
TEST_P(GetPortDataTest, PricesOfTheEndDate)
{
    const qint32 around = addProduct("AROUND");
    addPrice(around, QDate(2024, 3, 28), "10");
    addPrice(around, QDate(2024, 4, 2), "11");
    const qint32 twice = addProduct("TWICE");
    // The higher id counts, whichever row the engine reads first.
    addPrice(twice, MarchEnd, "20.125", 0.75);
    addPrice(twice, MarchEnd, "20.5", 0.875);
    const qint32 exact = addProduct("EXACT");
    // Eight decimals behind a seven-digit whole part: the value has to come through storage and
    // reading without rounding.
    addPrice(exact, MarchEnd, "1234567.12345678", QVariant());
    // One of the pseudo products, which have no rows of their own in the price table; it must keep
    // its 50, factor 0.5 and date instead of being blanked.
    const qint32 cash = addProduct("***CASH***");

    auto engine = engineFor(MarchEnd, {around, twice, exact, cash});
    engine->LoadPricesForDate();
    EXPECT_EQ(engine->priceState(), PriceState::EndDate);

    struct Case { const char* name; qint32 id; Price price; Price factor; QDate date; };
    const Case cases[] = {
        {"rows before and after only", around, Price(), UnitFactor, QDate()},
        {"two rows on the end date", twice, enginePrice("20.5"), enginePrice("0.875"), MarchEnd},
        {"exact price, no factor stored", exact, enginePrice("1234567.12345678"), UnitFactor, MarchEnd},
        {"pseudo product keeps its own", cash, enginePrice("50"), enginePrice("0.5"), QDate(2024, 1, 1)},
    };
    for (const Case& c : cases) {
        const Product* p = engine->product(c.id);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->price, c.price) << c.name << ": got " << p->price.toString(8).toStdString();
        EXPECT_EQ(p->factor, c.factor) << c.name << ": got " << p->factor.toString(8).toStdString();
        EXPECT_EQ(p->price_date, c.date) << c.name << ": got " << p->price_date.toString().toStdString();
    }
}

// Follows one product through the states. It reads 10 for the end date, keeps 10 although a row of
// 12 was added, and reads 9 for 29 February. It stays at 9 even when the end date is then named,
// because the state is OtherDate, and reads 12 once the state is set back to Own.
TEST_P(GetPortDataTest, PriceStateDecidesWhetherToRead)
{
    const qint32 product = addProduct("STATE");
    addPrice(product, MarchEnd, "10");
    addPrice(product, QDate(2024, 2, 29), "9");
    auto engine = engineFor(MarchEnd, {product});
    engine->LoadPricesForDate();
    ASSERT_EQ(engine->product(product)->price, enginePrice("10"));

    // A second blank-date call reads nothing: a row added since is not seen.
    addPrice(product, MarchEnd, "12");
    engine->LoadPricesForDate();
    EXPECT_EQ(engine->product(product)->price, enginePrice("10"));

    // Another date is read, and stays until a caller sets the state back.
    engine->LoadPricesForDate(QDate(2024, 2, 29));
    EXPECT_EQ(engine->priceState(), PriceState::OtherDate);
    EXPECT_EQ(engine->product(product)->price, enginePrice("9"));
    engine->LoadPricesForDate(MarchEnd);
    EXPECT_EQ(engine->product(product)->price, enginePrice("9"));
    engine->setPriceState(PriceState::Own);
    engine->LoadPricesForDate(MarchEnd);
    EXPECT_EQ(engine->product(product)->price, enginePrice("12"));
    // A blank date after another date's prices reads the end date's again.
    engine->LoadPricesForDate();
    EXPECT_EQ(engine->priceState(), PriceState::EndDate);
    EXPECT_EQ(engine->product(product)->price, enginePrice("12"));
}

// Two ways to have nothing to read: a list of pseudo products alone, and an end of today, for
// which the products' own prices are the right ones. In both the state must stay Own, as no dated
// prices were put in place.
TEST_P(GetPortDataTest, NothingToPriceReadsNothing)
{
    const qint32 pseudo[] = {addProduct("***CASH***"), addProduct("***DEBT***"), addProduct("***FUNDS***"),
                             addProduct("****EXP****")};
    const qint32 today = addProduct("TODAY");
    // A read would fail now: none may happen.
    db().Execute("DROP TABLE price");

    auto onlyPseudo = engineFor(MarchEnd, {pseudo[0], pseudo[1], pseudo[2], pseudo[3]});
    EXPECT_NO_THROW(onlyPseudo->LoadPricesForDate());
    EXPECT_EQ(onlyPseudo->priceState(), PriceState::Own);

    auto endToday = engineFor(QDate::currentDate(), {today});
    EXPECT_NO_THROW(endToday->LoadPricesForDate());
    EXPECT_EQ(endToday->priceState(), PriceState::Own);
    EXPECT_EQ(endToday->product(today)->price, enginePrice("50"));
    EXPECT_EQ(endToday->product(today)->price_date, QDate(2024, 1, 1));
}

// LoadCurrentPrices puts the values of the products' rows back over the 10 read for the end date,
// but leaves the price state at EndDate. A stored date of NULL becomes an invalid QDate and does
// not keep the price of 7.25 from being read.
TEST_P(GetPortDataTest, CurrentPricesFromTheProductsRows)
{
    const qint32 dated = addProduct("DATED");
    const qint32 blank = addProduct("BLANK");
    db().Execute("UPDATE products SET price_date = NULL, price = ? WHERE id = ?",
                 {QVariant::fromValue(enginePrice("7.25")), blank});
    addPrice(dated, MarchEnd, "10");
    auto engine = engineFor(MarchEnd, {dated, blank});
    engine->LoadPricesForDate();
    engine->LoadCurrentPrices();
    EXPECT_EQ(engine->priceState(), PriceState::EndDate);
    EXPECT_EQ(engine->product(dated)->price, enginePrice("50"));
    EXPECT_EQ(engine->product(dated)->factor, enginePrice("0.5"));
    EXPECT_EQ(engine->product(dated)->price_date, QDate(2024, 1, 1));
    EXPECT_EQ(engine->product(blank)->price, enginePrice("7.25"));
    EXPECT_FALSE(engine->product(blank)->price_date.isValid());
}

TEST_P(GetPortDataTest, SplitsThroughTheEndDate)
{
    const qint32 split = addProduct("SPLIT", true);
    const qint32 other = addProduct("OTHER", true);
    const qint32 never = addProduct("NEVER", false);
    // The rows of this product go in from the latest to the earliest, so the ascending dates
    // expected below cannot be the order of insertion.
    addSplit(split, MarchEnd.addDays(1), 7); // after the end date: not loaded
    addSplit(split, MarchEnd, 2);            // on the end date: loaded
    addSplit(split, MarchEnd.addDays(-1), 3);
    addSplit(split, QDate(2023, 6, 1), 4);
    addSplit(other, QDate(2024, 2, 1), 5);
    addSplit(never, QDate(2024, 2, 1), 6); // not flagged as split: not read

    auto engine = engineFor(MarchEnd, {split, other, never});
    engine->LoadSplits();
    EXPECT_TRUE(engine->splitsLoaded());
    std::vector<double> ratios;
    for (const trading::SplitRow& s : engine->splits())
        ratios.push_back(s.quantFactor);
    // Grouped by product in the order of the product list, and by date within a product: 4, 3 and
    // 2 for the first, then 5. The ratios 7 and 6 are missing, one for its date and one for its
    // product's flag.
    EXPECT_EQ(ratios, (std::vector<double>{4, 3, 2, 5}));
    ASSERT_EQ(engine->splitsOf(split).size(), 3u);
    EXPECT_EQ(engine->splitsOf(split)[2].splitDate.date(), MarchEnd);
    EXPECT_EQ(engine->splitsOf(never).size(), 0u);
}

// The pseudo product is flagged as split and is still passed over, so neither product gives a
// reason to touch the dropped table.
TEST_P(GetPortDataTest, NoSplitProductReadsNoSplits)
{
    const qint32 plain = addProduct("PLAIN");
    const qint32 cash = addProduct("***CASH***", true);
    db().Execute("DROP TABLE split");
    auto engine = engineFor(MarchEnd, {plain, cash});
    EXPECT_NO_THROW(engine->LoadSplits());
    EXPECT_FALSE(engine->splitsLoaded());
}

TEST_P(GetPortDataTest, ProductsKeepTheirLoadOrder)
{
    const qint32 a = addProduct("A");
    const qint32 b = addProduct("B");
    const qint32 c = addProduct("C");
    GetPortData engine(db());
    engine.ResetPeriod({}, MarchEnd);
    // The result counts the products newly added. The second call finds the first of its two
    // already open and answers 1.
    EXPECT_EQ(engine.OpenProducts({c, a}), 2);
    EXPECT_EQ(engine.OpenProducts({a, b}), 1);
    // Within one call the products are put in order whatever the order asked for, but a later call
    // appends: the third product ends at index 2 even though its id lies between the others. An
    // index handed out earlier therefore stays valid, which callers that keep one rely on.
    EXPECT_EQ(engine.productIndex(a), 0);
    EXPECT_EQ(engine.productIndex(c), 1);
    EXPECT_EQ(engine.productIndex(b), 2);
    EXPECT_EQ(engine.productIndex(9999), -1);
    engine.CloseProducts();
    EXPECT_FALSE(engine.productsLoaded());
}

TEST_P(GetPortDataTest, ManyProductsAreBoundInSlices)
{
    QList<QVariantList> rows;
    // Enough ids that they are bound in several statements. The count of 1203 shows that none is
    // lost or doubled where one slice ends and the next begins.
    for (int i = 0; i < 1203; ++i)
        rows << QVariantList{QStringLiteral("P%1").arg(i), QVariant::fromValue(enginePrice("1"))};
    db().bulkInsert("products", {"symbol", "price"}, rows);
    QList<qint32> ids;
    db().readRows("SELECT id FROM products", {}, [&](QSqlQuery& q) {
        while (q.next())
            ids << q.value(0).toInt();
    });
    GetPortData engine(db());
    engine.ResetPeriod({}, MarchEnd);
    EXPECT_EQ(engine.OpenProducts(ids), 1203);
    EXPECT_NO_THROW(engine.LoadCurrentPrices());
    // The last product is the one checked, as it would miss its price if the final slice were
    // dropped.
    EXPECT_EQ(engine.products().back().price, enginePrice("1"));
}

} // namespace

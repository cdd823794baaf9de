#include "positions/GetPortData.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;

namespace {

const QDate PricedDay(2024, 5, 31);

/// An engine prices a few products by their ids and many by the whole day:
/// both ways give each product the same row.
class PricesOfADayTest : public DbTest {};
TAVRELL_BOTH_ENGINES(PricesOfADayTest);

TEST_P(PricesOfADayTest, FewAndManyProductsGetTheSameRows)
{
    QList<QVariantList> products;
    for (int id = 1; id <= 600; ++id)
        products << QVariantList{id, QStringLiteral("P%1").arg(id), QVariant::fromValue(*Price::parse("1")), 1.0};
    products << QVariantList{601, QStringLiteral("***CASH***"), QVariant::fromValue(*Price::parse("1")), 1.0};
    db().bulkInsert(QStringLiteral("products"), {"id", "symbol", "price", "factor"}, products);
    const QDateTime day(PricedDay, QTime(0, 0));
    QList<QVariantList> prices;
    const auto price = [&](int id, qint32 product, const QDateTime& when, const char* value, double factor) {
        prices << QVariantList{id, product, when, QVariant::fromValue(*Price::parse(QString::fromLatin1(value))), factor};
    };
    price(1, 2, day, "11", 1);
    price(2, 2, day, "12.12345678", 0.5); // the later row of the day counts
    price(3, 3, day.addDays(-1), "9", 1);
    price(4, 599, day, "7", 1);
    price(5, 601, day, "5", 1); // pseudo products keep their own price
    db().bulkInsert(QStringLiteral("price"), {"id", "prod_id", "price_date", "price", "factor"}, prices);

    ChoiceCache choices(db());
    QList<qint32> few{2, 3, 599, 601};
    QList<qint32> many;
    for (int id = 1; id <= 601; ++id)
        many << id;
    for (const QList<qint32>& ids : {few, many}) {
        GetPortData engine(db(), choices);
        engine.ResetPeriod(QDate(2024, 1, 1), PricedDay);
        ASSERT_EQ(engine.OpenProducts(ids), ids.size());
        engine.LoadPricesForDate();
        const std::string name = ids.size() == few.size() ? "few" : "many";
        EXPECT_EQ(engine.product(2)->price, *Price::parse("12.12345678")) << name;
        EXPECT_EQ(engine.product(2)->factor, *Price::parse("0.5")) << name;
        EXPECT_EQ(engine.product(2)->price_date, PricedDay) << name;
        EXPECT_EQ(engine.product(3)->price, Price()) << name << ": no row of the day";
        EXPECT_FALSE(engine.product(3)->price_date.isValid()) << name;
        EXPECT_EQ(engine.product(599)->price, *Price::parse("7")) << name;
        EXPECT_EQ(engine.product(601)->price, *Price::parse("1")) << name;
    }
}

} // namespace

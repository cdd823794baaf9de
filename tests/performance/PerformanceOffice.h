#pragma once

#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <memory>

namespace tavrell::test {

/// The office the performance tests start from: the product types and one
/// employee's contact, with products and price rows added on request.
class PerformanceOfficeTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    qint64 contact = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = std::make_unique<ChoiceCache>(db());
        contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {5});
    }

    static QDateTime atMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

    /// A product priced 10 in its own row, of `assetClass`.
    qint32 addProduct(const QString& symbol, int assetClass, bool split = false)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, price, factor, price_date, prod_cat_asset, beensplit) VALUES (?, ?, 1, ?, ?, ?)",
            {symbol, QVariant::fromValue(*Price::parse(QStringLiteral("10"))), atMidnight(QDate(2020, 1, 1)),
             assetClass, split}));
    }
    void addPrice(qint32 product, const QDate& day, const char* price)
    {
        db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                     {product, atMidnight(day), QVariant::fromValue(*Price::parse(QString::fromLatin1(price)))});
    }
};

} // namespace tavrell::test

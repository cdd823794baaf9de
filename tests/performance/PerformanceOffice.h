#pragma once

#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "positions/GetPortData.h"
#include "support/DbFixture.h"
#include "trading/PortfolioCodes.h"

#include <QDateTime>
#include <QList>
#include <memory>

namespace tavrell::test {

/// An exact amount written as the tests read it.
inline Currency perfMoney(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

/// The month ends of a run over January to March 2003, the opening one first.
inline const QList<QDate> FirstQuarterEnds{QDate(2002, 12, 31), QDate(2003, 1, 31), QDate(2003, 2, 28),
                                           QDate(2003, 3, 31)};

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

/// The performance office with investment accounts, their trades and a
/// position engine set up over a report period.
class PerformanceEngineTest : public PerformanceOfficeTest {
protected:
    std::unique_ptr<positions::GetPortData> engine;

    /// An investment account of the office's contact opened on `open`,
    /// comparing with the product `index1`.
    qint32 addAccount(const QDate& open, qint32 index1 = 0)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, DateOpen, index1) VALUES (2, ?, ?, ?)",
            {contact, open.isValid() ? QVariant(atMidnight(open)) : QVariant(), index1}));
    }
    /// A trade as posting leaves it, holding all it bought; `lot` the lot a close names.
    qint32 addTrade(qint32 account, trading::TransType type, qint32 product, const QDate& day, double quantity,
                    const char* price, qint32 lot = 0, bool isShort = false, const char* fees = "0")
    {
        const QVariant unit = QVariant::fromValue(*Price::parse(QString::fromLatin1(price)));
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, "
            "unitprice, carryprice, otherexp, origmortfactor, currmortfactor, buyid, flags) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?)",
            {account, product, int(type), atMidnight(day), atMidnight(day), quantity, quantity, unit, unit,
             QVariant::fromValue(perfMoney(fees)), lot, isShort ? 16 : 0}));
    }
    /// Sets up `engine` for `accounts` over the period.
    void setUpAccounts(const QList<qint32>& accounts, const QDate& start, const QDate& end)
    {
        engine = std::make_unique<positions::GetPortData>(db(), *choices);
        positions::SetupRequest r;
        r.accounts = accounts;
        r.start = start;
        r.end = end;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->SetUp(r), positions::SetupResult::SetUp);
    }
};

} // namespace tavrell::test

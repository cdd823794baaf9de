#pragma once

// Small portfolios for the managerial selections: the report run's office
// (two employees' clients, their accounts, the product ACME) with products,
// accounts and trades of each test's own.
#include "ReportRunFixture.h"

#include "positions/GetPortData.h"
#include "trading/PortfolioCodes.h"

#include <QMetaType>
#include <memory>

namespace tavrell::test {

class ScreeningFixture : public ReportRunFixture {
protected:
    using TransType = trading::TransType;

    /// A product of type `sectype` (1 Stock), its own price dated today.
    qint32 newProduct(const char* symbol, const char* price = "20", int sectype = 1, int asset = 0, int industry = 0)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, secname, prod_cat_sectype, prod_cat_asset, ind_cat, price, factor, price_date) "
            "VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
            {QString::fromLatin1(symbol), QString::fromLatin1(symbol), sectype, asset, industry,
             QVariant::fromValue(*Price::parse(QString::fromLatin1(price))), QDateTime(QDate::currentDate(), QTime(0, 0))}));
    }
    /// An investment account of a new client of employee 5.
    qint32 newAccount(const char* number)
    {
        const qint32 contact = qint32(db().insertReturningKey("INSERT INTO clients (userid, Name) VALUES (5, ?)",
                                                              {QStringLiteral("Client ") + QString::fromLatin1(number)}));
        return qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum, Type) VALUES (2, ?, ?, 3)",
                                              {contact, QString::fromLatin1(number)}));
    }
    /// A trade carried on `day`; a close names its lot in `lot`. Returns its id.
    qint32 post(qint32 account, qint32 prod, TransType type, const QDate& day, double quantity, const char* price,
                qint32 lot = 0)
    {
        const QVariant p = QVariant::fromValue(*Price::parse(QString::fromLatin1(price)));
        const QDateTime when(day, QTime(0, 0));
        const bool opening = trading::IsOpeningTrans(type);
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, "
            "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {account, prod, int(type), when, when, quantity, opening ? quantity : 0.0, lot, p, p, p, p}));
    }
    qint32 buy(qint32 account, qint32 prod, const QDate& day, double quantity, const char* price = "10")
    {
        return post(account, prod, TransType::Purchase, day, quantity, price);
    }
    qint32 sell(qint32 account, qint32 prod, qint32 lot, const QDate& day, double quantity, const char* price = "15")
    {
        return post(account, prod, TransType::Sale, day, quantity, price, lot);
    }

    /// An engine with the light set-up over `accounts` and a period.
    std::unique_ptr<positions::GetPortData> lightEngine(const QList<qint32>& accounts, const QDate& end = QDate::currentDate(),
                                                        const QDate& start = {})
    {
        auto engine = std::make_unique<positions::GetPortData>(db(), *choices);
        positions::SetupRequest request;
        request.accounts = accounts;
        request.start = start;
        request.end = end;
        request.visibility = Visibility::everyone();
        EXPECT_EQ(engine->GetPortDataQVH(request), positions::SetupResult::SetUp);
        return engine;
    }

    /// A result cell as a user reads it: amounts with two decimals, prices with three, dates as days.
    static QString cellText(const QVariant& v)
    {
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().toString(2);
        if (v.metaType() == QMetaType::fromType<Price>())
            return v.value<Price>().toString(3);
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().date().toString(Qt::ISODate);
        return v.toString();
    }

    /// The rows of `rc` as a user reads them: the cells of `fields` joined by "|".
    static QStringList rowsAsRead(catalog::RptContainer& rc, const QStringList& fields)
    {
        QStringList rows;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QStringList cells;
            for (const QString& f : fields)
                cells << cellText(rc.Cols(f));
            rows << cells.join(u'|');
        }
        return rows;
    }

    /// The selected lots of `engine` as "account|quantity|when held", in lot order.
    static QStringList selectedLots(const positions::GetPortData& engine, const QHash<qint32, QString>& names)
    {
        const QList<qint32>& rows = engine.reportRows();
        const QSet<qint32> selected(rows.begin(), rows.end());
        QStringList out;
        for (const trading::Transaction& lot : engine.lots())
            if (selected.contains(lot.lPurchaseID))
                out << QStringLiteral("%1|%2|%3").arg(names.value(lot.lAcctID)).arg(lot.fDispQuant).arg(lot.nShortTerm);
        return out;
    }
};

} // namespace tavrell::test

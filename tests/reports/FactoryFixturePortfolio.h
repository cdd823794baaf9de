#pragma once

// The portfolio of the factory check's office: beside the fixture's ACME
// lots (ten and one share in P-1, five in S-1, all at 10), four of P-1's
// first lot sold at a gain, a stock of P-2 partly sold at a loss, and a
// bond with a coupon and a call date and a fund in S-1. Every product is
// priced today, so a run to today values the lots at these prices.
#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "positions/PortfolioCalc.h"
#include "trading/PortfolioCodes.h"

#include <QDate>
#include <QDateTime>

namespace tavrell::test {

/// A product of the check's office, priced today.
inline qint32 addFixtureProduct(DBase& db, const char* symbol, const char* title, trading::SecurityType type,
                                const char* unitPrice)
{
    return qint32(db.insertReturningKey(
        "INSERT INTO products (symbol, secname, prod_cat_sectype, price, factor, price_date) VALUES (?, ?, ?, ?, 1, ?)",
        {QString::fromLatin1(symbol), QString::fromLatin1(title), int(type),
         QVariant::fromValue(*Price::parse(QString::fromLatin1(unitPrice))), QDateTime(QDate::currentDate(), QTime(0, 0))}));
}

/// A trade carried on its day at `unitPrice`; a close names its lot.
inline qint32 addFixtureTrade(DBase& db, qint32 account, qint32 prod, trading::TransType type, const QDate& on,
                              double quantity, const char* unitPrice, qint32 lot = 0)
{
    const QVariant price = QVariant::fromValue(*Price::parse(QString::fromLatin1(unitPrice)));
    const QDateTime day(on, QTime(0, 0));
    const bool opening = trading::IsOpeningTrans(type);
    return qint32(db.insertReturningKey(
        "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, unitprice, "
        "carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
        {account, prod, int(type), day, day, quantity, opening ? quantity : 0.0, lot, price, price, price, price}));
}

struct FactoryPortfolio {
    qint32 stockAtALoss = 0;
    qint32 bond = 0;
    qint32 fund = 0;
};

inline FactoryPortfolio addFactoryPortfolio(DBase& db, ChoiceCache& choices, qint32 acme, qint32 accountPat,
                                            qint32 accountPat2, qint32 accountSam)
{
    using trading::SecurityType;
    using trading::TransType;
    const auto day = [](const QDate& d) { return QDateTime(d, QTime(0, 0)); };
    for (const auto& [name, type] : {std::pair{"Corporate Bond", SecurityType::CorporateBond},
                                     std::pair{"Mutual Fund", SecurityType::MutualFund}})
        db.Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', ?, ?, ?)",
                   {QString::fromLatin1(name), int(type), int(type)});
    choices.LoadChoices(QStringLiteral("prodtypes"), true);

    const auto product = [&](const char* symbol, const char* title, SecurityType type, const char* unitPrice) {
        return addFixtureProduct(db, symbol, title, type, unitPrice);
    };
    const auto trade = [&](qint32 account, qint32 prod, TransType type, const QDate& on, double quantity,
                           const char* unitPrice, qint32 lot = 0) {
        return addFixtureTrade(db, account, prod, type, on, quantity, unitPrice, lot);
    };
    // What a lot still holds once its sales are posted.
    const auto holds = [&](qint32 lot, double quantity) {
        db.Execute("UPDATE trans SET qonhand = ? WHERE id = ?", {quantity, lot});
    };

    FactoryPortfolio p;
    // Four of the ten ACME bought first in P-1, sold at 15: a gain of 20.00.
    const qint32 firstAcme = db.scalar(QStringLiteral("SELECT MIN(id) FROM trans WHERE acc_id = ? AND prod_id = ?"),
                                       {accountPat, acme})
                                 .toInt();
    trade(accountPat, acme, TransType::Sale, QDate(2024, 8, 1), 4, "15", firstAcme);
    holds(firstAcme, 6);
    // Twenty CORE at 30 in P-2, eight sold at 25: a loss of 40.00.
    p.stockAtALoss = product("CORE", "Core Industries", SecurityType::CommonStock, "28");
    const qint32 core = trade(accountPat2, p.stockAtALoss, TransType::Purchase, QDate(2024, 2, 1), 20, "30");
    trade(accountPat2, p.stockAtALoss, TransType::Sale, QDate(2024, 9, 3), 8, "25", core);
    holds(core, 12);
    // A 5 % bond paying twice a year, callable before it matures.
    p.bond = product("CIVIC", "Civic Bond 5% 2030", SecurityType::CorporateBond, "1.02");
    db.Execute("UPDATE products SET prod_cat_asset = 1, expiration_date = ?, bnd_call_date = ?, bnd_call_price = ?, dividend = ?, "
               "div_date = ?, div_freq = ? WHERE id = ?",
               {day(QDate(2030, 6, 15)), day(QDate(2027, 6, 15)), QVariant::fromValue(*Currency::parse(QStringLiteral("1.01"))),
                QVariant::fromValue(*Currency::parse(QStringLiteral("0.05"))), day(QDate(2024, 6, 15)),
                int(positions::PaymentFrequency::SemiAnnual), p.bond});
    trade(accountSam, p.bond, TransType::Purchase, QDate(2024, 2, 1), 5000, "0.99");
    p.fund = product("GROW", "Growth Fund", SecurityType::MutualFund, "25.4");
    trade(accountSam, p.fund, TransType::Purchase, QDate(2024, 4, 1), 100, "20");
    return p;
}

} // namespace tavrell::test

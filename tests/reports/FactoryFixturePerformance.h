#pragma once

// The account of the factory check's quarterly review: Robin Review's R-1,
// funded in December 2023 with a stock and a bond fund, a contribution in
// April, a dividend in June, a sale and a withdrawal in September, an
// advisory fee in October and the last cash taken out in December. Every
// product has a price on each month end from December 2023 to December 2024,
// the month-end history of those thirteen month ends is saved as the
// month-end save writes it, and the account compares with one index. At the
// end of 2024 it holds 80,000.00: the stock 30,000.00, the fund 50,000.00.
// The office's user 5 has a model of the objective "Balanced": Equity 25 %,
// Fixed 50 %, and 10 % of a product nobody holds.
#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/Visibility.h"
#include "performance/BalanceSave.h"
#include "trading/ModelTargets.h"
#include "trading/PortfolioCodes.h"

#include <QDate>
#include <QDateTime>
#include <array>

namespace tavrell::test {

struct FactoryPerformance {
    qint32 contact = 0;
    qint32 account = 0;
    qint32 stock = 0;     ///< VISTA, equity
    qint32 bondFund = 0;  ///< CITY, fixed income
    qint32 index = 0;     ///< IDX, the comparative index
    qint32 unheld = 0;    ///< NOPE, in the model only
    int objective = 3;    ///< "Balanced"
    bool historySaved = false;
};

/// The month ends of the review: the opening one, then each of 2024.
inline QList<QDate> reviewMonthEnds()
{
    QList<QDate> days{QDate(2023, 12, 31)};
    for (int month = 1; month <= 12; ++month)
        days << QDate(2024, month, 1).addMonths(1).addDays(-1);
    return days;
}

inline FactoryPerformance addFactoryPerformance(DBase& db, ChoiceCache& choices)
{
    using trading::SecurityType;
    using trading::TransType;
    const auto day = [](const QDate& d) { return QDateTime(d, QTime(0, 0)); };
    const auto price = [](const char* text) { return QVariant::fromValue(*Price::parse(QString::fromLatin1(text))); };
    FactoryPerformance p;
    db.Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('invobj', 'Balanced', ?, 0)", {p.objective});
    choices.LoadChoices(QStringLiteral("invobj"), true);

    const auto product = [&](const char* symbol, const char* title, int assetClass, SecurityType type,
                             const char* current) {
        return qint32(db.insertReturningKey(
            "INSERT INTO products (symbol, secname, prod_cat_asset, prod_cat_sectype, price, factor, price_date) "
            "VALUES (?, ?, ?, ?, ?, 1, ?)",
            {QString::fromLatin1(symbol), QString::fromLatin1(title), assetClass, int(type), price(current),
             day(QDate(2024, 12, 31))}));
    };
    p.stock = product("VISTA", "Vista Holdings", 0, SecurityType::CommonStock, "75");
    p.bondFund = product("CITY", "City Bond Fund", 1, SecurityType::MutualFund, "10");
    p.index = product("IDX", "Broad Market Index", 0, SecurityType::CommonStock, "1100");
    p.unheld = product("NOPE", "Nope Realty Trust", 3, SecurityType::CommonStock, "50");
    const qint32 funds = product("***FUNDS***", "Funds", 2, SecurityType::MoneyMarket, "1");

    // Month-end prices: VISTA, CITY and the index.
    const std::array<const char*, 13> vista{"80", "82", "84", "83", "85", "86", "84", "87", "88", "90", "80", "76", "75"};
    const std::array<const char*, 13> city{"10", "10.05", "10.1", "10", "9.95", "10", "10.1", "10.15", "10.2", "10.25",
                                           "10.1", "10.05", "10"};
    const std::array<const char*, 13> index{"1000", "1010", "1030", "1020", "1040", "1050", "1045", "1060", "1070",
                                            "1085", "1060", "1080", "1100"};
    const QList<QDate> ends = reviewMonthEnds();
    for (qsizetype m = 0; m < ends.size(); ++m)
        for (const auto& [prod, value] : {std::pair{p.stock, vista[size_t(m)]}, std::pair{p.bondFund, city[size_t(m)]},
                                          std::pair{p.index, index[size_t(m)]}})
            db.Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                       {prod, day(ends[m]), price(value)});
    for (const QDate& end : ends)
        db.Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                   {funds, day(end), price("1")});

    p.contact = qint32(db.insertReturningKey("INSERT INTO clients (userid, Name) VALUES (5, 'Robin Review')", {}));
    p.account = qint32(db.insertReturningKey(
        "INSERT INTO files (intype, ownerid, accnum, Title, Type, investobj, DateOpen, index1) "
        "VALUES (2, ?, 'R-1', 'Quarterly Review', 3, ?, ?, ?)",
        {p.contact, p.objective, day(QDate(2023, 11, 1)), p.index}));

    const auto trade = [&](TransType type, qint32 prod, const QDate& on, double quantity, const char* unitPrice,
                           qint32 lot = 0) {
        const bool opening = trading::IsOpeningTrans(type);
        return qint32(db.insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, unitprice, "
            "carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {p.account, prod, int(type), day(on), day(on), quantity, opening ? quantity : 0.0, lot, price(unitPrice),
             price(unitPrice), price(unitPrice), price(unitPrice)}));
    };
    trade(TransType::FundsIn, funds, QDate(2023, 12, 1), 80000, "1");
    const qint32 vistaLot = trade(TransType::Purchase, p.stock, QDate(2023, 12, 1), 500, "80");
    trade(TransType::Purchase, p.bondFund, QDate(2023, 12, 1), 4000, "10");
    // The contribution, invested at once.
    trade(TransType::FundsIn, funds, QDate(2024, 4, 15), 10000, "1");
    trade(TransType::Purchase, p.bondFund, QDate(2024, 4, 15), 1000, "10");
    trade(TransType::DividendIncome, p.stock, QDate(2024, 6, 28), 1, "600");
    // A hundred VISTA sold at 90 and the proceeds withdrawn.
    trade(TransType::Sale, p.stock, QDate(2024, 9, 16), 100, "90", vistaLot);
    db.Execute("UPDATE trans SET qonhand = 400 WHERE id = ?", {vistaLot});
    trade(TransType::FundsOut, funds, QDate(2024, 9, 16), 9000, "1");
    trade(TransType::FeeAdvisory, funds, QDate(2024, 10, 1), 1, "200");
    trade(TransType::FundsOut, funds, QDate(2024, 12, 20), 400, "1");

    performance::BalanceSaveRequest save;
    save.accountId = p.account;
    save.start = QDate(2023, 12, 1);
    save.end = QDate(2024, 12, 31);
    save.visibility = Visibility::everyone();
    p.historySaved = performance::DoBalanceSave(db, choices, save).status == performance::BalanceSaveStatus::Done;

    // User 5's model of the objective.
    const auto target = [&](trading::ModelLevel level, const QString& item, double percent) {
        db.Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (5, ?, ?, ?, ?)",
                   {QString::number(p.objective), item, int(level), percent});
    };
    target(trading::ModelLevel::AssetClass, QStringLiteral("Equity"), 25);
    target(trading::ModelLevel::AssetClass, QStringLiteral("Fixed"), 50);
    target(trading::ModelLevel::Product, QString::number(p.unheld), 10);
    return p;
}

} // namespace tavrell::test

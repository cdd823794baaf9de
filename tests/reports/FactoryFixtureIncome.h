#pragma once

// The income side of the factory check's office, in accounts of a contact of
// its own so that the position reports of the other accounts stay as they
// are: Ivy Investor's "Income" account holds cash, three notes maturing in each of
// the next three years, a dividend stock and a fund; its "Growth" account a
// fund alone. Within the period (the five months before the current one, up
// to today) the stock pays dividends and the notes interest in four months,
// the fund distributes a capital gain that is reinvested and returns
// capital, and money comes in and goes out. Every product has a price at
// each month end of the period, so the securities' performance can be
// measured; the products' own prices value them today.
//
// Needs the product types of the portfolio fixture (stock, corporate bond,
// mutual fund).
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "positions/PortfolioCalc.h"
#include "trading/PortfolioCodes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrell::test {

struct FactoryIncome {
    qint32 contact = 0;
    qint32 income = 0;  ///< account I-1
    qint32 growth = 0;  ///< account I-2
    qint32 stock = 0;
    qint32 fund = 0;
    QList<qint32> notes; ///< maturing next year, the year after and the one after that
    QDate start;         ///< of the period
    /// The month of the period's `n`th month (0 first).
    QDate month(int n) const { return start.addMonths(n); }
    QList<int> accounts() const { return {income, growth}; }
};

/// The first day of the period the income reports are run over: five months before this one.
inline QDate factoryIncomeStart()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1).addMonths(-5);
}

/// A trade bought with reinvested income (its flags' bit 128).
inline constexpr int ReinvestedFlag = 128;

inline FactoryIncome addFactoryIncome(DBase& db)
{
    using trading::SecurityType;
    using trading::TransType;
    const auto day = [](const QDate& d) { return QDateTime(d, QTime(0, 0)); };
    const auto price = [](const char* text) { return QVariant::fromValue(*Price::parse(QString::fromLatin1(text))); };

    FactoryIncome f;
    f.start = factoryIncomeStart();
    const QDate today = QDate::currentDate();
    const auto money = [](const char* text) { return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text))); };
    f.contact = qint32(db.insertReturningKey("INSERT INTO clients (userid, Name) VALUES (5, ?)", {QStringLiteral("Ivy Investor")}));
    // Targets: equity 50 %, fixed income 40 %, cash 10 %; risk groups A 10 %, B 40 %, C 50 %.
    f.income = qint32(db.insertReturningKey(
        "INSERT INTO files (intype, ownerid, accnum, Title, Type, cashbal, asset_class_target1, asset_class_target2, "
        "asset_class_target3, asset_class_target4, risk1, risk2, risk3) VALUES (2, ?, 'I-1', 'Income', 3, ?, 50, 40, 10, "
        "0, 10, 40, 50)",
        {f.contact, money("6975")}));
    f.growth = qint32(db.insertReturningKey(
        "INSERT INTO files (intype, ownerid, accnum, Title, Type, asset_class_target1, asset_class_target3, risk3) "
        "VALUES (2, ?, 'I-2', 'Growth', 3, 100, 0, 100)",
        {f.contact}));

    const auto product = [&](const char* symbol, const QString& title, SecurityType type, trading::AssetClass asset,
                             int risk, const char* unitPrice) { // risk: the category letter's code, as stored
        return qint32(db.insertReturningKey(
            "INSERT INTO products (symbol, secname, prod_cat_sectype, prod_cat_asset, risk_cat, price, factor, price_date) "
            "VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
            {QString::fromLatin1(symbol), title, int(type), int(asset), risk, price(unitPrice), day(today)}));
    };
    const auto trade = [&](qint32 account, qint32 prod, TransType type, const QDate& on, double quantity,
                           const char* unitPrice, int flags = 0) {
        const bool opening = trading::IsOpeningTrans(type);
        return qint32(db.insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, unitprice, "
            "carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor, flags) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 1, 1, ?)",
            {account, prod, int(type), day(on), day(on), quantity, opening ? quantity : 0.0, price(unitPrice),
             price(unitPrice), price(unitPrice), price(unitPrice), flags}));
    };
    const auto monthEndPrices = [&](qint32 prod, const char* before, const char* after, int changeAt) {
        QStringList rows;
        QVariantList values;
        // The opening month end (the one before the period) and each month end of the period before this month.
        for (int n = -1; n < 5; ++n) {
            const QDate m = f.month(n);
            rows << QStringLiteral("(?, ?, ?, 1)");
            values << prod << day(QDate(m.year(), m.month(), m.daysInMonth())) << price(n < changeAt ? before : after);
        }
        db.Execute(QStringLiteral("INSERT INTO price (prod_id, price_date, price, factor) VALUES ") + rows.join(u','),
                   values);
    };

    // Three 4 % notes, paying twice a year, one maturing in each of the next three years.
    for (int k = 1; k <= 3; ++k) {
        const int year = today.year() + k;
        const qint32 note = product(QStringLiteral("NOTE%1").arg(k).toLatin1().constData(),
                                    QStringLiteral("Harbor Note 4% %1").arg(year), SecurityType::CorporateBond,
                                    trading::AssetClass::Fixed, int('B'), "1");
        db.Execute("UPDATE products SET expiration_date = ?, dividend = ?, div_date = ?, div_freq = ? WHERE id = ?",
                   {day(QDate(year, 6, 30)), money("0.04"), day(QDate(today.year() - 1, 6, 30)),
                    int(positions::PaymentFrequency::SemiAnnual), note});
        monthEndPrices(note, "1", "1", 0);
        f.notes << note;
    }
    f.stock = product("DIVCO", QStringLiteral("Dividend Company"), SecurityType::CommonStock, trading::AssetClass::Equity,
                      int('C'), "55");
    db.Execute("UPDATE products SET stk_current_dividend = ?, dividend = ?, div_date = ?, div_freq = ? WHERE id = ?",
               {money("2"), money("2"), day(QDate(today.year() - 1, 3, 15)), int(positions::PaymentFrequency::Quarterly),
                f.stock});
    monthEndPrices(f.stock, "52", "55", 3);
    // Money in and out of the account is a trade of the funds product.
    const qint32 funds = product("***FUNDS***", QStringLiteral("Funds"), SecurityType::None, trading::AssetClass::Cash, 0,
                                 "1");
    f.fund = product("HGRO", QStringLiteral("Harbor Growth Fund"), SecurityType::MutualFund, trading::AssetClass::Equity,
                     int('C'), "12.5");
    monthEndPrices(f.fund, "12.5", "12.5", 0);

    // Held from before the period.
    const QDate before = f.month(-3);
    trade(f.income, f.notes[0], TransType::Purchase, before, 2000, "1");
    trade(f.income, f.notes[1], TransType::Purchase, before, 3000, "1");
    trade(f.income, f.notes[2], TransType::Purchase, before, 5000, "1");
    trade(f.income, f.stock, TransType::Purchase, before, 100, "50");
    trade(f.income, f.fund, TransType::Purchase, before, 200, "10");
    trade(f.growth, f.fund, TransType::Purchase, before, 400, "10");
    trade(f.income, funds, TransType::FundsIn, before, 20000, "1");

    // The period: dividends and interest in four months, the fund's distributions, money in and out.
    // Income is the quantity held times the amount per unit.
    trade(f.income, f.stock, TransType::DividendIncome, f.month(0).addDays(14), 100, "0.5");
    trade(f.income, f.notes[0], TransType::InterestIncome, f.month(1).addDays(14), 2000, "0.02");
    trade(f.income, f.notes[1], TransType::InterestIncome, f.month(2).addDays(14), 3000, "0.02");
    trade(f.income, f.stock, TransType::DividendIncome, f.month(3).addDays(14), 100, "0.5");
    trade(f.income, f.fund, TransType::CapGainsDist, f.month(1).addDays(19), 200, "0.125");
    // The distribution bought two more shares of the fund.
    trade(f.income, f.fund, TransType::Purchase, f.month(1).addDays(19), 2, "12.5", ReinvestedFlag);
    trade(f.income, f.fund, TransType::CapitalReturn, f.month(2).addDays(19), 202, "0.15");
    trade(f.income, funds, TransType::FundsIn, f.month(2).addDays(4), 1500, "1");
    trade(f.income, funds, TransType::FundsOut, f.month(3).addDays(4), 1000, "1");
    return f;
}

} // namespace tavrell::test

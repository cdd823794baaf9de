#pragma once

// The accounts of the factory check's office that the managerial reports run
// over, kept apart from the positions of the portfolio reports: M-1 holds
// the block-trading example (120 XYZ at 49 and 100,000 of a fund beside
// 94,120 of cash: 200,000 in all), M-2 bought and sold all its XYZ and holds
// a note called within three months, M-3 never held XYZ and holds a
// preferred past its expiration. Each has a month-end history of 2024 with
// its cash, and M-1 took in a flow above a tenth of its value in May.
#include "FactoryFixturePortfolio.h"
#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "performance/GroupComposite.h"
#include "performance/ManagerialCriteria.h"
#include "trading/PortfolioCodes.h"

#include <QDate>
#include <QDateTime>
#include <QList>

namespace tavrell::test {

struct FactoryManagerial {
    QList<int> accounts;  ///< M-1, M-2, M-3
    qint32 xyz = 0;
    qint32 fund = 0;
    qint32 calledNote = 0;
    qint32 preferred = 0;
    static QDate callDate() { return QDate::currentDate().addDays(45); }
    static QDate noteMatures() { return QDate::currentDate().addYears(8); }
    static inline const QDate acquiredBefore{2024, 4, 1};
    static inline const QDate yearStart{2024, 1, 1};
    static inline const QDate yearEnd{2024, 12, 31};

    /// The worked example: XYZ at 49 plus a commission of 1 to 5 % of the
    /// whole portfolio, in lots of 100, buys and sales.
    performance::BlockTradeCriteria blockTrade() const
    {
        performance::BlockTradeCriteria c;
        c.productId = xyz;
        c.price = *Price::parse(QStringLiteral("49"));
        c.commission = *Price::parse(QStringLiteral("1"));
        c.lotSize = 100;
        c.roundShares = true;
        c.percentage = 5;
        c.percentageBasis = 3;
        c.show = 2;
        return c;
    }
    /// The accounts that do not hold XYZ: M-3 never did, M-2 sold it.
    performance::CrossReferenceCriteria screening() const
    {
        performance::CrossReferenceCriteria c;
        c.products = {xyz};
        c.howHeld = performance::HowHeld::DoesNotHold;
        return c;
    }
    static performance::HoldingsCriteria holdings() { return {.acquiredBefore = acquiredBefore.startOfDay()}; }
};

inline FactoryManagerial addFactoryManagerial(DBase& db, ChoiceCache& choices)
{
    using trading::SecurityType;
    using trading::TransType;
    const auto money = [](const char* text) { return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text))); };
    db.Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Preferred Stock', ?, ?)",
               {int(SecurityType::PreferredStock), int(SecurityType::PreferredStock)});
    choices.LoadChoices(QStringLiteral("prodtypes"), true);

    FactoryManagerial m;
    const qint32 dana = qint32(db.insertReturningKey("INSERT INTO clients (userid, Name) VALUES (5, 'Dana Client')", {}));
    const qint32 lee = qint32(db.insertReturningKey("INSERT INTO clients (userid, Name) VALUES (9, 'Lee Client')", {}));
    const auto account = [&](qint32 owner, const char* number, const char* title, const char* cash) {
        return qint32(db.insertReturningKey(
            "INSERT INTO files (intype, ownerid, accnum, Title, Type, DateOpen, cashbal, debtbal) VALUES (2, ?, ?, ?, 3, ?, ?, ?)",
            {owner, QString::fromLatin1(number), QString::fromLatin1(title), QDateTime(QDate(2023, 6, 1), QTime(0, 0)),
             money(cash), money("0")}));
    };
    const qint32 m1 = account(dana, "M-1", "Family Trust", "94120");
    const qint32 m2 = account(dana, "M-2", "Joint", "1000");
    const qint32 m3 = account(lee, "M-3", "Individual", "500");
    m.accounts = {m1, m2, m3};

    const auto product = [&](const char* symbol, const char* title, SecurityType type, const char* unitPrice) {
        return addFixtureProduct(db, symbol, title, type, unitPrice);
    };
    m.xyz = product("XYZ", "Xyz Corporation", SecurityType::CommonStock, "49");
    m.fund = product("BROAD", "Broad Index Fund", SecurityType::CommonStock, "100");
    m.calledNote = product("CALLN", "Callable Corporate Note", SecurityType::CorporateBond, "1");
    m.preferred = product("HARB", "Harbor Preferred", SecurityType::PreferredStock, "25");
    // Money moves in and out through the cash product, of the Cash class.
    const qint32 cash = product("***CASH***", "Cash", SecurityType(20), "1");
    db.Execute("UPDATE products SET prod_cat_asset = 2 WHERE id = ?", {cash});
    db.Execute("UPDATE products SET expiration_date = ?, bnd_call_date = ?, bnd_call_price = ? WHERE id = ?",
               {QDateTime(FactoryManagerial::noteMatures(), QTime(0, 0)), QDateTime(FactoryManagerial::callDate(), QTime(0, 0)),
                money("1"), m.calledNote});
    db.Execute("UPDATE products SET expiration_date = ? WHERE id = ?",
               {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), m.preferred});

    const auto trade = [&](qint32 acc, qint32 prod, TransType type, const QDate& on, double quantity,
                           const char* unitPrice, qint32 lot = 0) {
        return addFixtureTrade(db, acc, prod, type, on, quantity, unitPrice, lot);
    };
    trade(m1, m.xyz, TransType::Purchase, QDate(2024, 1, 5), 120, "49");
    trade(m1, m.fund, TransType::Purchase, QDate(2024, 1, 5), 1000, "100");
    trade(m1, cash, TransType::FundsIn, QDate(2024, 5, 14), 30000, "1");
    trade(m1, m.xyz, TransType::DividendIncome, QDate(2024, 6, 28), 1, "60");
    const qint32 sold = trade(m2, m.xyz, TransType::Purchase, QDate(2024, 2, 1), 50, "40");
    trade(m2, m.xyz, TransType::Sale, QDate(2024, 6, 3), 50, "45", sold);
    db.Execute("UPDATE trans SET qonhand = 0 WHERE id = ?", {sold});
    trade(m2, m.calledNote, TransType::Purchase, QDate(2024, 5, 1), 10000, "1");
    trade(m3, m.preferred, TransType::Purchase, QDate(2024, 1, 10), 200, "25");

    // The month ends from December 2023 to December 2024: the whole account
    // growing by a step a month (M-1 by the flow from May), its cash at both
    // ends, and the classes at the end.
    const auto monthEnd = [&](qint32 acc, const QDate& day, int balType, qint64 value, qint64 cash, qint64 in) {
        db.Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance, Contributions, Withdrawals, "
                   "Fees, interest_paid, dividends_paid) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0)",
                   {acc, QDateTime(day, QTime(0, 0)), balType, QVariant::fromValue(Currency::fromRaw(value * 10000)),
                    QVariant::fromValue(Currency::fromRaw(cash * 10000)), QVariant::fromValue(Currency::fromRaw(in * 10000))});
    };
    const struct {
        qint32 account;
        qint64 start;
        qint64 step;
        qint64 cashStart;
        qint64 cashEnd;
        qint64 equityEnd;
        qint64 fixedEnd;
    } histories[] = {
        {m1, 190000, 1000, 100000, 24180, 205700, 2120},
        {m2, 20000, 200, 25000, 15250, 0, 7150},
        {m3, 5000, 50, 6000, 1000, 4600, 0},
    };
    for (const auto& h : histories) {
        for (int month = 0; month <= 12; ++month) {
            const QDate day = QDate(2023, 12, 1).addMonths(month);
            const QDate end(day.year(), day.month(), day.daysInMonth());
            const bool flow = h.account == m1 && month == 5;
            const qint64 value = h.start + h.step * month + (h.account == m1 && month >= 5 ? 30000 : 0);
            monthEnd(h.account, end, 0, value, 0, flow ? 30000 : 0);
        }
        monthEnd(h.account, QDate(2023, 12, 31), 5, 0, h.cashStart, 0);
        monthEnd(h.account, FactoryManagerial::yearEnd, 5, 0, h.cashEnd, 0);
        monthEnd(h.account, FactoryManagerial::yearEnd, 1, h.equityEnd, 0, 0);
        monthEnd(h.account, FactoryManagerial::yearEnd, 2, h.fixedEnd, 0, 0);
    }
    return m;
}

} // namespace tavrell::test

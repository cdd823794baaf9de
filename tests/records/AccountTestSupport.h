#pragma once

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "shell/RecordAccess.h"
#include "trading/Transaction.h"
#include "trading/TransAmounts.h"

#include "RecordsTestSupport.h"

#include <QDateTime>
#include <QSet>

namespace tavrell::test {

/// The logged-on user of the account tests: user 5, who sees the contacts
/// of users 5 and 6, with the rights the test gives.
class AccountAccess : public shell::RecordAccess {
public:
    QSet<int> rights;
    QList<int> visible{5, 6};

    int userId() const override { return 5; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    Visibility visibility() const override { return Visibility::owners(visible); }
    QString employeeName(int id) const override { return QStringLiteral("User %1").arg(id); }
    /// Every right of both account pairs (22 to 35).
    void grantAccountRights()
    {
        for (int r = 22; r <= 35; ++r)
            rights.insert(r);
    }
};

/// The rows the account tests stand on, written with bound values.
struct AccountRows {
    DBase& db;

    /// The records codes and an account type "IRA" (3).
    void codes()
    {
        RecordsCodes::add(db);
        db.Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('acctypes', 'IRA', 3, 0)");
    }
    int contact(const QString& name, int owner = 5, const QString& persType = QStringLiteral("Prospect"))
    {
        return int(db.insertReturningKey("INSERT INTO clients (Name, Surname, userid, PersType) VALUES (?, ?, ?, ?)",
                                         {name, name, owner, persType}));
    }
    int file(int intype, const QString& number, int owner)
    {
        return int(db.insertReturningKey("INSERT INTO files (intype, accnum, title, ownerid) VALUES (?, ?, ?, ?)",
                                         {intype, number, number + QStringLiteral(" title"), owner}));
    }
    int product(const QString& symbol, int type, const char* price)
    {
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        return int(db.insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, price, price_date, factor) VALUES (?, ?, ?, ?, 1)",
            {symbol, type, QVariant::fromValue(*Price::parse(QString::fromLatin1(price))), today}));
    }
    /// A money column of an account as the record cursor types it.
    QString amount(const char* column, int id)
    {
        const auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM files WHERE id = ?"), {id});
        const QVariant v = rs->ColsWithNull(QString::fromLatin1(column));
        return v.isNull() ? QStringLiteral("Null") : v.value<Currency>().toString();
    }
    /// A short sale of `quantity` at `price`, an open short lot.
    int shortSale(int account, int product, const QDate& day, double quantity, const char* price)
    {
        return trade(account, product, trading::TransType::ShortSale, day, quantity, price);
    }
    /// A purchase of `quantity` at `price`, an open lot.
    int purchase(int account, int product, const QDate& day, double quantity, const char* price)
    {
        return trade(account, product, trading::TransType::Purchase, day, quantity, price);
    }
    /// An opening trade of `type`: `quantity` at `price`, all of it on hand.
    int trade(int account, int product, trading::TransType type, const QDate& day, double quantity, const char* price)
    {
        const QVariant p = QVariant::fromValue(*Price::parse(QString::fromLatin1(price)));
        const QDateTime when(day, QTime(0, 0));
        return int(db.insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, "
            "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 1, 1)",
            {account, product, int(type), when, when, quantity, quantity, p, p, p, p}));
    }
};

} // namespace tavrell::test

#include "billing/BillingBalances.h"

#include "billing/BillingLookups.h"
#include "billing/BillingRefusal.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"

#include <QSqlQuery>

#include <cstdint>
#include <limits>

namespace tavrell::billing {

namespace {

void requireTransaction(DBase& db)
{
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("A balance moves only with the rows that move it, in one transaction."));
}

// "column = column + change", refused when the balance would leave the range
// of money: SQLite turns such a sum into a floating-point figure without a
// word, which no longer reads as an amount, and PostgreSQL refuses it in its
// own words. The account's row is left out of the update then, and the write
// fails with the rows that caused it. An account another workstation deleted
// is refused as gone, not as too large: the row is read (on PostgreSQL
// locked, so that it cannot go between) before the guarded update, both
// queued, so the move costs no round trip of its own.
void moveBalance(DBase& db, const QString& column, int accountId, Currency change)
{
    requireTransaction(db);
    QString sql = QStringLiteral("UPDATE files SET %1 = COALESCE(%1, 0) + ? WHERE id = ?").arg(column);
    QVariantList params{QVariant::fromValue(change), accountId};
    if (change == Currency() || accountId <= 0) {
        db.executeQueued(sql, params);
        return;
    }
    QString lock = QStringLiteral("SELECT id FROM files WHERE id = ?");
    if (db.engine() == Engine::PostgreSQL)
        lock += QStringLiteral(" FOR UPDATE");
    db.executeQueued(lock, {accountId}, [](int, const QVariant& found) {
        if (found.isNull())
            throw DbError(DbError::Kind::NoCurrentRow, accountGoneText());
    });
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    const bool up = change > Currency();
    sql += QStringLiteral(" AND COALESCE(%1, 0) %2 ?").arg(column, up ? QStringLiteral("<=") : QStringLiteral(">="));
    params << QVariant::fromValue(Currency::fromRaw(up ? most - change.raw() : least - change.raw()));
    db.executeQueued(sql, params, [](int touched, const QVariant&) {
        if (touched == 0)
            throw DbError(DbError::Kind::Other, tooLargeAnAmountText());
    });
}

} // namespace

Currency receivableChange(InvoiceType type, Currency total)
{
    return total * receivableSign(type);
}

Currency retainerChange(FundsType type, Currency amount)
{
    return amount * retainerSign(type);
}

void addToReceivable(DBase& db, int accountId, Currency change)
{
    moveBalance(db, QStringLiteral("balance"), accountId, change);
}

void addToRetainer(DBase& db, int accountId, Currency change)
{
    moveBalance(db, QStringLiteral("fundsbal"), accountId, change);
}

AccountBalances RecomputeBalances(DBase& db, int accountId)
{
    // Summed here, exactly, rather than by the engine: an account whose rows
    // pass the largest amount on the way (a bill edited up after a payment)
    // stopped SQLite's sum with "integer overflow", and a sum past it
    // stopped PostgreSQL's write with "bigint out of range".
    const QString bills = QStringLiteral("SELECT type, Total FROM invoice WHERE accid = ?");
    const QString funds = QStringLiteral("SELECT type, amount FROM funds WHERE accid = ?");
    const QString lock = QStringLiteral("SELECT id FROM files WHERE id = ? FOR UPDATE");
    DBase::Transaction tx(db);
    // On PostgreSQL the rows must be read after any writer holding the
    // account's row has committed, or the figure written would lose that
    // writer's row: the row is locked first and the reads, made after the
    // lock is had, see its rows. All three go out together. (SQLite writes
    // one at a time anyway.)
    if (db.engine() == Engine::PostgreSQL) {
        db.readAhead({{lock, {accountId}}, {bills, {accountId}}, {funds, {accountId}}});
        db.scalar(lock, {accountId});
    }
    const auto sum = [&](const QString& sql, const auto& sign) {
        WideSum out;
        db.readRows(sql, {accountId}, [&](QSqlQuery& q) {
            while (q.next())
                if (!q.value(1).isNull())
                    out.add(q.value(1).toLongLong(), sign(q.value(0).toInt()));
        });
        return out.value();
    };
    const std::optional<Currency> receivable =
        sum(bills, [](int type) { return receivableSign(InvoiceType(type)); });
    const std::optional<Currency> retainer = sum(funds, [](int type) { return retainerSign(FundsType(type)); });
    if (!receivable || !retainer)
        refuseBalancesPastTheRange(db, accountId, !receivable);
    AccountBalances out;
    if (db.Execute(QStringLiteral("UPDATE files SET balance = ?, fundsbal = ? WHERE id = ?"),
                   {QVariant::fromValue(*receivable), QVariant::fromValue(*retainer), accountId})
        != 0)
        out = {*receivable, *retainer};
    tx.commit();
    return out;
}

} // namespace tavrell::billing

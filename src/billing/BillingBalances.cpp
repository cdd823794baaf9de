#include "billing/BillingBalances.h"

#include "billing/BillingLookups.h"
#include "billing/BillingRefusal.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/IdSets.h"
#include "foundation/PgCopy.h"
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
    return RecomputeBalances(db, QList<int>{accountId}).value(accountId);
}

QHash<int, AccountBalances> RecomputeBalances(DBase& db, const QList<int>& accountIds)
{
    QHash<int, AccountBalances> out;
    if (accountIds.isEmpty())
        return out;
    // The accounts bound as one value, however many an exchange brings.
    const QVariant set = boundIdSet(db, accountIds);
    const bool pg = db.engine() == Engine::PostgreSQL;
    const auto among = [&](const char* column) { return idAmong(db, QLatin1String(column)); };
    // Summed here, exactly, rather than by the engine: an account whose rows
    // pass the largest amount on the way (a bill edited up after a payment)
    // stopped SQLite's sum with "integer overflow", and a sum past it
    // stopped PostgreSQL's write with "bigint out of range".
    const QString bills = QStringLiteral("SELECT accid, type, Total FROM invoice WHERE ") + among("accid");
    const QString funds = QStringLiteral("SELECT accid, type, amount FROM funds WHERE ") + among("accid");
    const QString stored = QStringLiteral("SELECT id, balance, fundsbal FROM files WHERE ") + among("id")
        + (pg ? QStringLiteral(" ORDER BY id FOR UPDATE") : QString());
    DBase::Transaction tx(db);
    // On PostgreSQL the rows must be read after any writer holding the
    // accounts' rows has committed, or the figures written would lose that
    // writer's rows: the rows are locked first (in key order, as every other
    // writer of several accounts takes them) and the reads, made after the
    // locks are had, see their rows. All three go out together. (SQLite
    // writes one at a time anyway.)
    db.readAhead({{stored, {set}}, {bills, {set}}, {funds, {set}}});
    // What is stored, by account; an empty figure is none.
    QHash<int, std::optional<AccountBalances>> before;
    db.readRows(stored, {set}, [&](QSqlQuery& q) {
        while (q.next()) {
            std::optional<AccountBalances> figures;
            if (!q.value(1).isNull() && !q.value(2).isNull())
                figures = AccountBalances{Currency::fromRaw(q.value(1).toLongLong()),
                                          Currency::fromRaw(q.value(2).toLongLong())};
            before.insert(q.value(0).toInt(), figures);
        }
    });
    const auto sum = [&](const QString& sql, const auto& sign) {
        QHash<int, WideSum> sums;
        db.readRows(sql, {set}, [&](QSqlQuery& q) {
            while (q.next())
                if (!q.value(2).isNull())
                    sums[q.value(0).toInt()].add(q.value(2).toLongLong(), sign(q.value(1).toInt()));
        });
        return sums;
    };
    const QHash<int, WideSum> receivables = sum(bills, [](int type) { return receivableSign(InvoiceType(type)); });
    const QHash<int, WideSum> retainers = sum(funds, [](int type) { return retainerSign(FundsType(type)); });
    for (auto account = before.cbegin(); account != before.cend(); ++account) {
        const int id = account.key();
        const std::optional<Currency> receivable = receivables.value(id).value();
        const std::optional<Currency> retainer = retainers.value(id).value();
        if (!receivable || !retainer)
            refuseBalancesPastTheRange(db, id, !receivable);
        const AccountBalances figures{*receivable, *retainer};
        out.insert(id, figures);
        // Only a figure that differs is written: a tracked office counts
        // every write of the row as a change to send.
        if (account.value() != figures)
            db.executeQueued(QStringLiteral("UPDATE files SET balance = ?, fundsbal = ? WHERE id = ?"),
                             {QVariant::fromValue(*receivable), QVariant::fromValue(*retainer), id});
    }
    tx.commit();
    return out;
}

} // namespace tavrell::billing

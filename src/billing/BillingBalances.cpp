#include "billing/BillingBalances.h"

#include "billing/BillingRefusal.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"

#include <QStringList>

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

// "CASE WHEN <column> IN (?, ..) THEN <amount> WHEN <column> IN (..) THEN -<amount> ELSE 0 END",
// with the codes of each sign bound.
QString signedCase(const QString& column, const QString& amount, const QList<int>& plus, const QList<int>& minus,
                   QVariantList& params)
{
    auto marks = [&](const QList<int>& codes) {
        QStringList m;
        for (int c : codes) {
            m << QStringLiteral("?");
            params << c;
        }
        return m.join(u',');
    };
    const QString p = marks(plus);
    const QString m = marks(minus);
    return QStringLiteral("CASE WHEN %1 IN (%2) THEN %3 WHEN %1 IN (%4) THEN -%3 ELSE 0 END")
        .arg(column, p, amount, m);
}

template <typename Code, typename Sign>
void codesBySign(int count, Sign sign, QList<int>& plus, QList<int>& minus)
{
    for (int c = 0; c < count; ++c) {
        const int s = sign(Code(c));
        if (s > 0)
            plus << c;
        else if (s < 0)
            minus << c;
    }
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
    QList<int> billPlus, billMinus, fundPlus, fundMinus;
    codesBySign<InvoiceType>(int(InvoiceType::OpeningBalance) + 1, receivableSign, billPlus, billMinus);
    codesBySign<FundsType>(int(FundsType::OpeningBalance) + 1, retainerSign, fundPlus, fundMinus);

    QVariantList params;
    const QString receivable = signedCase(QStringLiteral("i.type"), QStringLiteral("i.Total"), billPlus, billMinus, params);
    params << accountId;
    const QString retainer = signedCase(QStringLiteral("u.type"), QStringLiteral("u.amount"), fundPlus, fundMinus, params);
    params << accountId << accountId;
    const QString sql =
        QStringLiteral("UPDATE files SET balance = (SELECT COALESCE(SUM(%1), 0) FROM invoice i WHERE i.accid = ?), "
                       "fundsbal = (SELECT COALESCE(SUM(%2), 0) FROM funds u WHERE u.accid = ?) WHERE id = ?")
            .arg(receivable, retainer);

    DBase::Transaction tx(db);
    // On PostgreSQL the sums must be read after any writer holding the row
    // has committed: a statement that waited for the row lock would still
    // sum the rows as they were when it started, and write a figure without
    // that writer's row over its increment. Locking the row first makes the
    // update start after the writer. (SQLite writes one at a time anyway.)
    if (db.engine() == Engine::PostgreSQL)
        db.scalar(QStringLiteral("SELECT id FROM files WHERE id = ? FOR UPDATE"), {accountId});
    db.Execute(sql, params);
    // The read-back belongs to the same transaction, so it is the figure written.
    AccountBalances out;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT balance, fundsbal FROM files WHERE id = ?"), {accountId});
    if (!rs->eof()) {
        out.receivable = rs->Cols(QStringLiteral("balance")).value<Currency>();
        out.retainer = rs->Cols(QStringLiteral("fundsbal")).value<Currency>();
    }
    tx.commit();
    return out;
}

} // namespace tavrell::billing

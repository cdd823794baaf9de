#include "billing/BillingRows.h"

#include "billing/BillingLookups.h"

#include "billing/BillingBalances.h"
#include "billing/BillingRights.h"
#include "billing/ChargeEntry.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "shell/RecordAccess.h"

#include <QSqlQuery>

namespace tavrell::billing {

namespace {

// One row a delete removed, as it was: read by the delete itself (RETURNING),
// so that a change made meanwhile by another workstation cannot slip between
// the read and the delete.
struct Removed {
    int accountId = 0;
    int type = 0;
    Currency amount;
    int tiein = 0;
};

QList<Removed> removeRows(DBase& db, const QString& deleteSql, const QString& amountColumn, const QVariantList& params)
{
    QList<Removed> rows;
    db.readRows(deleteSql + QStringLiteral(" RETURNING accid, type, %1, tiein").arg(amountColumn), params,
                [&](QSqlQuery& q) {
                    while (q.next())
                        rows << Removed{q.value(0).toInt(), q.value(1).toInt(),
                                        Currency::fromRaw(q.value(2).toLongLong()), q.value(3).toInt()};
                });
    return rows;
}

void undoRetainer(DBase& db, const Removed& row)
{
    addToRetainer(db, row.accountId, -retainerChange(FundsType(row.type), row.amount));
}

void undoReceivable(DBase& db, const Removed& row)
{
    addToReceivable(db, row.accountId, -receivableChange(InvoiceType(row.type), row.amount));
}

} // namespace

int addBillingRow(DBase& db, const QString& table, const QList<std::pair<const char*, QVariant>>& values)
{
    // Through a cursor, so that the audit columns are stamped.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = 0").arg(table));
    rs->AddNew();
    for (const auto& [column, value] : values)
        rs->setCols(QString::fromLatin1(column), value);
    rs->Update();
    return int(rs->newKey());
}

void addBillingRows(DBase& db, const QString& table, QStringList columns, QList<QVariantList> rows)
{
    if (rows.isEmpty())
        return;
    const TableDef* t = db.schema().table(table);
    if (!t)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a table of the database.").arg(table));
    // The stamps a cursor gives a new row (RecSet::AddNew).
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList stamps;
    for (const QString& c : {AuditColumns::LastEdit, AuditColumns::AddedOn})
        if (t->hasColumn(c)) {
            columns << c;
            stamps << now;
        }
    if (db.currentUserId() != 0)
        for (const QString& c : {AuditColumns::AddedBy, AuditColumns::LastModBy})
            if (t->hasColumn(c)) {
                columns << c;
                stamps << db.currentUserId();
            }
    for (QVariantList& row : rows)
        row += stamps;
    db.bulkInsert(table, columns, rows);
}

TiedPayment AddRetainerPayment(DBase& db, int accountId, const QDate& date, Currency amount, const QString& memo)
{
    DBase::Transaction tx(db);
    TiedPayment out;
    const QVariant money = QVariant::fromValue(amount);
    out.fundsId = addBillingRow(db, QStringLiteral("funds"),
                         {{"accid", accountId}, {"theDate", date}, {"type", int(FundsType::PaymentToReceivable)},
                          {"theText", memo}, {"amount", money}, {"tiein", 0}});
    out.invoiceId = addBillingRow(db, QStringLiteral("invoice"),
                           {{"accid", accountId}, {"date", date}, {"dueDate", date},
                            {"type", int(InvoiceType::PaymentFromRetainer)}, {"Total", money}, {"theText", memo},
                            {"Tiein", out.fundsId}, {"UserID", db.currentUserId()}});
    db.Execute(QStringLiteral("UPDATE funds SET tiein = ? WHERE id = ?"), {out.invoiceId, out.fundsId});
    addToRetainer(db, accountId, retainerChange(FundsType::PaymentToReceivable, amount));
    addToReceivable(db, accountId, receivableChange(InvoiceType::PaymentFromRetainer, amount));
    tx.commit();
    return out;
}

bool DeleteInvoiceRow(DBase& db, int invoiceId, BillCharges charges)
{
    DBase::Transaction tx(db);
    if (charges == BillCharges::ReturnToPending) {
        // A bill's charges going back to pending may not take the pending sum
        // past the range of money, as a pending charge saved alone may not;
        // refused before anything is deleted. The bill's row is locked before
        // the accounts', in the order the bill save takes them.
        if (db.engine() == Engine::PostgreSQL)
            db.scalar(QStringLiteral("SELECT id FROM invoice WHERE id = ? FOR UPDATE"), {invoiceId});
        refuseReturnToPendingPastTheRange(db, invoiceId, [](qint64, bool) { return true; });
    }
    const QList<Removed> rows =
        removeRows(db, QStringLiteral("DELETE FROM invoice WHERE id = ?"), QStringLiteral("Total"), {invoiceId});
    if (rows.isEmpty())
        return false;
    const Removed& row = rows.first();
    const InvoiceType type = InvoiceType(row.type);
    if (isBillType(type)) {
        db.Execute(charges == BillCharges::ReturnToPending ? QStringLiteral("UPDATE charges SET iid = 0 WHERE iid = ?")
                                                           : QStringLiteral("DELETE FROM charges WHERE iid = ?"),
                   {invoiceId});
    }
    // A Sale pays itself, so its applications name it on both sides.
    db.Execute(QStringLiteral("DELETE FROM disburse WHERE invoiceid = ? OR paymentid = ?"), {invoiceId, invoiceId});
    undoReceivable(db, row);
    if (type == InvoiceType::PaymentFromRetainer) {
        for (const Removed& mirror : removeRows(db, QStringLiteral("DELETE FROM funds WHERE tiein = ? AND type = ?"),
                                                QStringLiteral("amount"),
                                                {invoiceId, int(FundsType::PaymentToReceivable)}))
            undoRetainer(db, mirror);
    }
    tx.commit();
    return true;
}

bool DeleteFundsRow(DBase& db, int fundsId)
{
    DBase::Transaction tx(db);
    const QList<Removed> rows =
        removeRows(db, QStringLiteral("DELETE FROM funds WHERE id = ?"), QStringLiteral("amount"), {fundsId});
    if (rows.isEmpty())
        return false;
    const Removed& row = rows.first();
    undoRetainer(db, row);
    if (FundsType(row.type) == FundsType::PaymentToReceivable && row.tiein != 0) {
        // The mirror is the one row the entry names, on its own account; a
        // match on the mirror's pointer back could take other rows with it.
        for (const Removed& mirror :
             removeRows(db, QStringLiteral("DELETE FROM invoice WHERE id = ? AND type = ? AND accid = ?"),
                        QStringLiteral("Total"),
                        {row.tiein, int(InvoiceType::PaymentFromRetainer), row.accountId})) {
            db.Execute(QStringLiteral("DELETE FROM disburse WHERE paymentid = ?"), {row.tiein});
            undoReceivable(db, mirror);
        }
    }
    tx.commit();
    return true;
}

bool DeleteBillingEntry(DBase& db, const shell::RecordAccess& access, int invoiceId, BillCharges charges)
{
    requireInvoiceRight(access);
    // A row of an account the user may not see is told as gone: the grid
    // never listed it.
    if (GetInvoiceAccID(db, access.visibility(), invoiceId) == 0)
        return false;
    return DeleteInvoiceRow(db, invoiceId, charges);
}

bool DeleteLedgerEntry(DBase& db, const shell::RecordAccess& access, int fundsId)
{
    requireRetainerRight(access);
    return DeleteFundsRow(db, fundsId);
}

} // namespace tavrell::billing

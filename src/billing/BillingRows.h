#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace tavrell {
class DBase;
}
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::billing {

// Writes of billing rows that keep the account's balances and the tied
// retainer payment in step with them (see BillingBalances.h). Each runs in
// one transaction, so that all of it lands or none, and throws DbError when
// a statement fails.

/// Adds one row to a billing table through a cursor, so that the audit
/// columns are stamped; returns its id. The table and columns are the
/// caller's own constants.
int addBillingRow(DBase& db, const QString& table, const QList<std::pair<const char*, QVariant>>& values);

/// Adds many rows to a billing table set-wise (a bulk insert), stamped as
/// `addBillingRow` stamps one: added and last edited now, by the current
/// user. Each of `rows` holds the values of `columns` in order.
void addBillingRows(DBase& db, const QString& table, QStringList columns, QList<QVariantList> rows);

/// A payment from the retainer to the receivable, recorded on both sides: a
/// ledger row of type Payment to Recv. and a bills row of type Payment from
/// Retainer on the same account, date, amount and memo, each naming the
/// other (funds.tiein, invoice.Tiein).
struct TiedPayment {
    int fundsId = 0;
    int invoiceId = 0;
};

/// Records a payment of `amount` from the account's retainer to its
/// receivable, lowering both balances by it.
TiedPayment AddRetainerPayment(DBase& db, int accountId, const QDate& date, Currency amount, const QString& memo);

/// What becomes of the charges of a deleted bill.
enum class BillCharges { ReturnToPending, Delete };

/// Deletes a row of the bills grid (table `invoice`) with what hangs on it:
/// the charges of a bill (kept as pending or deleted), the payments applied
/// to it or by it, and the retainer side of a Payment from Retainer; each
/// balance the rows moved moves back. Returns false, and changes nothing,
/// when the row no longer exists (another workstation deleted it). Charges
/// kept as pending that would take their account's pending charges past the
/// range of money are refused (`BillingRefusal`) before anything is deleted.
bool DeleteInvoiceRow(DBase& db, int invoiceId, BillCharges charges);

/// The bills grid's delete: DeleteInvoiceRow for a user with the right to
/// modify bills and transactions (40), of a row on an account the user may
/// see. Throws BillingRefusal without them, DbError when a statement fails
/// (and then nothing changed); false when the row no longer exists.
bool DeleteBillingEntry(DBase& db, const shell::RecordAccess& access, int invoiceId, BillCharges charges);

/// Deletes a row of the retainer ledger (table `funds`), with the bills side
/// of a Payment to Recv. and that side's applications; each balance the
/// rows moved moves back. Returns false, and changes nothing, when the row
/// no longer exists.
bool DeleteFundsRow(DBase& db, int fundsId);

/// The ledger's delete: DeleteFundsRow for a user with the right to modify
/// retainer transactions. Throws BillingRefusal without it, DbError when a
/// statement fails (and then nothing changed).
bool DeleteLedgerEntry(DBase& db, const shell::RecordAccess& access, int fundsId);

} // namespace tavrell::billing

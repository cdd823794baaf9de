/*
 * Reads an account's bills and retainer entries and works out what their lists show: signs,
 * greying, the mailed mark and balances. The readers return rows by date and then by id, and
 * runningRetainer adds up in the order it is given, so its figures fit the list only when the rows
 * keep that order. Money columns hold raw Currency integers, and a null amount is read as 0.
 */
#include "billing/BillListing.h"

#include "billing/BillingBalances.h"
#include "billing/BillingLookups.h"
#include "foundation/DBase.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QSqlQuery>

namespace tavrell::billing {

namespace {

Currency moneyAt(const QSqlQuery& q, int column)
{
    return Currency::fromRaw(q.value(column).toLongLong());
}

QDateTime dateAt(const QSqlQuery& q, int column)
{
    return SqlDialect::fromStorage(q.value(column), ColumnType::Date).toDateTime();
}

} // namespace

// Gives the amount with its sign for display: the types listed count as they are stored, and every
// other type is turned round, so a stored 50.00 shows as -50.00. A new type falls into the second
// group unless it is added here.
Currency shownAmount(const BillRow& row)
{
    switch (InvoiceType(row.type)) {
    case InvoiceType::Invoice:
    case InvoiceType::AdjustmentDebit:
    case InvoiceType::Sale:
    case InvoiceType::FinanceCharge:
    case InvoiceType::OpeningBalance:
        return row.total;
    default:
        return -row.total;
    }
}

bool shownGrey(int type)
{
    const auto t = InvoiceType(type);
    return t == InvoiceType::Estimate || t == InvoiceType::TimeSheet || t == InvoiceType::Sale;
}

// The stored flag alone is not enough; for types other than these three it is ignored.
bool showsMailed(const BillRow& row)
{
    const auto t = InvoiceType(row.type);
    return row.mailed && (t == InvoiceType::Invoice || t == InvoiceType::TimeSheet || t == InvoiceType::Sale);
}

QList<BillRow> ReadBills(DBase& db, int accountId)
{
    QList<BillRow> rows;
    db.readRows(QStringLiteral("SELECT id, type, date, INumber, theText, mailed, COALESCE(Total, 0) FROM invoice "
                               "WHERE accid = ? ORDER BY date, id"),
                {accountId}, [&](QSqlQuery& q) {
                    while (q.next()) {
                        BillRow r;
                        r.id = q.value(0).toInt();
                        r.type = q.value(1).toInt();
                        r.date = dateAt(q, 2);
                        // Bill types carry their number as the memo, the others their free text.
                        r.memo = isBillType(InvoiceType(r.type)) ? q.value(3).toString() : q.value(4).toString();
                        r.mailed = SqlDialect::fromStorage(q.value(5), ColumnType::Boolean).toBool();
                        r.total = moneyAt(q, 6);
                        rows << r;
                    }
                });
    return rows;
}

// Lists invoices not yet paid in full, plus the bills that paymentId is applied to, even if fully
// paid, so that an existing payment can show what it covers. Its own applications are already
// taken off the amounts due. An invoice of 80 services and 20 expenses with 50 paid on services is
// listed, as 50 is below 100, with 30 and 20 due. A paymentId of 0 adds no bills.
QList<BillRow> ReadOpenBills(DBase& db, int accountId, int paymentId)
{
    // The applications of every bill summed once, joined to the bills: a bill
    // without any has no joined row and owes its parts in full.
    const QString sql = QStringLiteral(
        "SELECT i.id, i.type, i.date, i.INumber, COALESCE(i.Total, 0), "
        "COALESCE(i.services, 0) - COALESCE(d.serv, 0), COALESCE(i.expenses, 0) - COALESCE(d.exps, 0), "
        "COALESCE(i.interest, 0) - COALESCE(d.intr, 0) "
        "FROM invoice i LEFT JOIN (SELECT invoiceid, SUM(COALESCE(servpaid, 0)) AS serv, "
        "SUM(COALESCE(exppaid, 0)) AS exps, SUM(COALESCE(intpaid, 0)) AS intr FROM disburse GROUP BY invoiceid) d "
        "ON d.invoiceid = i.id "
        "WHERE i.accid = ? AND ((i.type = ? AND (d.invoiceid IS NULL "
        "OR d.serv + d.exps + d.intr < COALESCE(i.Total, 0))) "
        "OR i.id IN (SELECT invoiceid FROM disburse WHERE paymentid = ? AND paymentid <> 0)) "
        "ORDER BY i.date, i.id");
    QList<BillRow> rows;
    // The values are bound by position: account, invoice type, payment, in the order of the
    // question marks in the statement.
    db.readRows(sql, {accountId, int(InvoiceType::Invoice), paymentId}, [&](QSqlQuery& q) {
        while (q.next()) {
            BillRow r;
            r.id = q.value(0).toInt();
            r.type = q.value(1).toInt();
            r.date = dateAt(q, 2);
            r.memo = q.value(3).toString();
            r.total = moneyAt(q, 4);
            r.servicesDue = moneyAt(q, 5);
            r.expensesDue = moneyAt(q, 6);
            r.interestDue = moneyAt(q, 7);
            rows << r;
        }
    });
    return rows;
}

std::optional<Currency> billsBalance(const QList<BillRow>& rows)
{
    // Added up exactly: in date order the rows may pass the largest amount on
    // the way (a bill dated before a payment entered after it) while their
    // sum, the receivable, fits.
    WideSum sum;
    // The sign comes from receivableSign and not from shownAmount, so changing how a type is
    // displayed does not move the balance.
    for (const BillRow& r : rows)
        sum.add(r.total.raw(), receivableSign(InvoiceType(r.type)));
    return sum.value();
}

// A funds type whose retainer sign is zero or negative is not a credit.
bool isCredit(int fundsType)
{
    return retainerSign(FundsType(fundsType)) > 0;
}

QList<LedgerRow> ReadLedger(DBase& db, int accountId)
{
    QList<LedgerRow> rows;
    db.readRows(QStringLiteral("SELECT id, type, theDate, theText, COALESCE(amount, 0), COALESCE(tiein, 0) FROM funds "
                               "WHERE accid = ? ORDER BY theDate, id"),
                {accountId}, [&](QSqlQuery& q) {
                    while (q.next()) {
                        LedgerRow r;
                        r.id = q.value(0).toInt();
                        r.type = q.value(1).toInt();
                        r.date = dateAt(q, 2);
                        r.memo = q.value(3).toString();
                        r.amount = moneyAt(q, 4);
                        r.tiein = q.value(5).toInt();
                        rows << r;
                    }
                });
    return rows;
}

// Gives the retainer after each row and then the final figure once more, so the result has one
// entry more than the rows. A deposit of 100 followed by a withdrawal of 30 gives 100, 70, 70; no
// rows give a single 0. An entry without a value marks a point where the figure does not fit an
// amount, and later entries can hold one again.
QList<std::optional<Currency>> runningRetainer(const QList<LedgerRow>& rows)
{
    // Added up exactly: in date order the running figure may pass the largest
    // amount on the way (a deposit dated before a withdrawal entered after
    // it) while the retainer fits.
    QList<std::optional<Currency>> out;
    out.reserve(rows.size() + 1);
    WideSum running;
    for (const LedgerRow& r : rows) {
        // The exact sum is carried forward, not the value put out, so one figure that does not fit
        // leaves the following ones correct.
        running.add(r.amount.raw(), retainerSign(FundsType(r.type)));
        out << running.value();
    }
    out << running.value();
    return out;
}

} // namespace tavrell::billing

#pragma once

#include <optional>

#include "billing/BillingCodes.h"
#include "foundation/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrell {
class DBase;
}

namespace tavrell::billing {

// What the bills grid and the retainer ledger list for one billing account,
// read in one ordered query each. Amounts stay exact; the sign of a row is
// its type's (see BillingBalances.h). Each reader throws DbError when its
// query fails.

/// One row of table `invoice` as the bills grid lists it.
struct BillRow {
    int id = 0;
    int type = 0;           ///< InvoiceType, as stored (unknown codes are kept)
    QDateTime date;
    QString memo;           ///< the bill number of a bill, the memo of any other type
    bool mailed = false;
    Currency total;
    // Listed for a payment's application only: what the bill still owes.
    Currency servicesDue;
    Currency expensesDue;
    Currency interestDue;
};

/// The amount the grid shows for a row: Invoice, Adjustment - Debit, Sale,
/// Finance Charge and Opening Balance as they stand, every other type
/// negated (estimates and time sheets too, although they do not count).
Currency shownAmount(const BillRow& row);
/// Estimates, time sheets and sales are shown grey: they leave the balance alone.
bool shownGrey(int type);
/// An Invoice, Time Sheet or Sale that was mailed shows the Mail picture.
bool showsMailed(const BillRow& row);

/// Every row of the account, by date and then id.
QList<BillRow> ReadBills(DBase& db, int accountId);

/// The account's invoices that are still owed something, or that payment
/// `paymentId` (0: none) already pays whatever their state, by date and
/// then id, each with its services, expenses and interest less everything
/// applied to them (this payment's own application included). Applications
/// are summed in the same query, a Null part counting as 0.
QList<BillRow> ReadOpenBills(DBase& db, int accountId, int paymentId);

/// The receivable the rows add up to, exactly; nullopt when that is more
/// than the office can hold.
std::optional<Currency> billsBalance(const QList<BillRow>& rows);

/// One row of table `funds` as the ledger lists it.
struct LedgerRow {
    int id = 0;
    int type = 0;           ///< FundsType, as stored
    QDateTime date;
    QString memo;
    Currency amount;        ///< as stored: positive
    int tiein = 0;
};

/// A credit (Deposit, Interest, Opening Balance) raises the retainer.
bool isCredit(int fundsType);

/// Every ledger row of the account, by date and then id.
QList<LedgerRow> ReadLedger(DBase& db, int accountId);

/// The retainer after each row, in the rows' order, and the last of them
/// (0 without rows) at the back: size is rows + 1. Summed exactly; a figure
/// larger than the office can hold is nullopt.
QList<std::optional<Currency>> runningRetainer(const QList<LedgerRow>& rows);

} // namespace tavrell::billing

#pragma once

#include "billing/BillingCodes.h"
#include "foundation/Currency.h"

#include <QHash>
#include <QList>

namespace tavrell {
class DBase;
}

namespace tavrell::billing {

// The two running balances of a billing account, kept in its files row:
//   balance  (the receivable) = the Totals of its invoice rows, signed by
//            `receivableSign` of their type;
//   fundsbal (the retainer)   = the amounts of its funds rows, signed by
//            `retainerSign` of their type.
// Writers that store or remove rows move them by the signed change, relative
// to what is stored, inside the transaction that writes the rows; the
// billing account view brings them back to the sums of the rows with
// `RecomputeBalances`. Nothing ever writes a figure read or summed earlier,
// which would lose a change another workstation made meanwhile.

/// A row's signed effect on the receivable.
Currency receivableChange(InvoiceType type, Currency total);
/// A row's signed effect on the retainer.
Currency retainerChange(FundsType type, Currency amount);

/// Adds `change` to the account's receivable ("balance = balance + ?"). Must
/// run inside the caller's transaction, with the rows that cause the change;
/// throws DbError outside one and when the write fails.
void addToReceivable(DBase& db, int accountId, Currency change);
/// Adds `change` to the account's retainer ("fundsbal = fundsbal + ?"), as above.
void addToRetainer(DBase& db, int accountId, Currency change);

struct AccountBalances {
    Currency receivable; ///< files.balance
    Currency retainer;   ///< files.fundsbal
    friend bool operator==(const AccountBalances&, const AccountBalances&) = default;
};

/// Sets both balances of the account to the sums of its rows in one
/// statement, and returns what it wrote; zeros for an account that does not
/// exist. Throws DbError when the write fails.
AccountBalances RecomputeBalances(DBase& db, int accountId);
/// The same for several accounts at once, set-wise, in one transaction:
/// what a write that brought in or took out rows of many accounts (an
/// exchange with another office) calls for the accounts whose rows it
/// wrote. Only figures that differ from the stored ones are written;
/// returns the figures by account, of the accounts that exist.
QHash<int, AccountBalances> RecomputeBalances(DBase& db, const QList<int>& accountIds);

} // namespace tavrell::billing

#pragma once

#include "billing/BillingCodes.h"
#include "foundation/Currency.h"
#include "foundation/WideSum.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace tavrell {
class DBase;
class RecSet;
class Visibility;
} // namespace tavrell

namespace tavrell::billing {

// Reads of one column of a billing row by id. Each gives 0 for id 0, for a
// row that does not exist (deleted by another workstation meanwhile) and for
// one whose billing account the visibility hides, so that every caller's
// "none" covers them. Each throws DbError when the read fails.

/// The billing account of a retainer ledger row (funds.accid).
int GetFundsAccID(DBase& db, const Visibility& visibility, int fundsId);
/// The contact that owns a project, account or billing account (files.ownerid).
int GetFileOwnerID(DBase& db, const Visibility& visibility, int fileId);
/// The billing account of a bill or transaction (invoice.accid).
int GetInvoiceAccID(DBase& db, const Visibility& visibility, int invoiceId);

/// Which charges `SumCharges` adds up; the three choices match the twelve
/// targets of a budget.
struct ChargeSum {
    enum class Of { Account = 0, Employee = 1 };
    enum class Kind { All = 0, ProductsAndServices = 1, Expenses = 2 };
    enum class Status {
        All = 0,
        Billable = 1,    ///< BillableStatus Billable
        NotBillable = 2, ///< Do Not Bill and No Charge
        Billed = 3,      ///< carried by a bill, whatever their status
    };
    Of of = Of::Account;
    int id = 0;           ///< the billing account or the employee
    Kind kind = Kind::All;
    Status status = Status::All;
    QDate from;           ///< counted from this day on; no bound when invalid
    QDate to;             ///< counted up to and including this day; no bound when invalid
};

/// The total of the charges asked for; 0 when there are none. Throws DbError
/// when the read fails, BillingRefusal (`refuseChargesPastTheRange`) when the
/// total is larger than the office can hold.
Currency SumCharges(DBase& db, const ChargeSum& sum);

/// Refuses a sum of charges larger than the office can hold, naming whose
/// charges (the billing account's number, or the employee) and the days.
[[noreturn]] void refuseChargesPastTheRange(DBase& db, ChargeSum::Of of, int id, const QDate& from, const QDate& to);
/// Refuses a billing account's balance whose rows add up to more than the
/// office can hold, naming the account: its bills and transactions
/// (`receivable`) or its retainer entries.
[[noreturn]] void refuseBalancesPastTheRange(DBase& db, int accountId, bool receivable);
/// The text of that refusal.
QString balancePastTheRangeText(DBase& db, int accountId, bool receivable);
/// The pending charges of a billing account adding up to more than the
/// office can hold, naming the account.
QString pendingPastTheRangeText(DBase& db, int accountId);

/// Which billing codes `ReadBillingCodes` lists.
struct BillingCodeFilter {
    bool expenses = false; ///< expense codes, else products and services
    int userId = 0;        ///< codes for this employee; 0: codes of no employee or of a visible one
    int accountId = 0;     ///< codes for this billing account; 0: any
    bool orAnyUser = false;    ///< with userId: also the codes for any employee
    bool orAnyAccount = false; ///< with accountId: also the codes for any account
};

/// One row of table `billcode`, with the account number of its account.
struct BillingCode {
    int id = 0;
    QString code;
    ChargeType type = ChargeType::Hour;
    Currency rate;          ///< an amount, or the percentage of a contingency code
    ChargeTaxType taxType = ChargeTaxType::NoTax;
    QString description;
    BillableStatus billable = BillableStatus::Billable;
    int userId = 0;         ///< 0: any employee
    int accountId = 0;      ///< 0: any billing account
    QString accountNumber;  ///< empty for any account and for one the visibility hides
};

/// The billing codes the filter asks for, in ascending order of code. Throws
/// DbError when the read fails.
QList<BillingCode> ReadBillingCodes(DBase& db, const Visibility& visibility, const BillingCodeFilter& filter);

/// The invoice before a bill of the account: the latest Invoice by date (then
/// by id) dated on or before `date` (any date when it is invalid), leaving out
/// the bill `invoiceId` itself and, on the bill's own day, the bills of a
/// higher id (entered after it); 0 when there is none. Throws DbError.
int GetPrevInvoiceID(DBase& db, int accountId, int invoiceId, const QDate& date);
/// A cursor on the row `GetPrevInvoiceID` names, positioned on it; empty when
/// there is no previous invoice. Throws DbError.
std::unique_ptr<RecSet> OpenPrevInvoice(DBase& db, int accountId, int invoiceId, const QDate& date);

} // namespace tavrell::billing

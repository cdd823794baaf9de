#pragma once

#include "foundation/InvoiceType.h"

#include <QString>
#include <QStringList>

namespace tavrell::billing {

using tavrell::InvoiceType;

/// The type of a retainer ledger row (funds.type).
enum class FundsType : int {
    Deposit = 0,
    PaymentToReceivable = 1, ///< mirrored by an invoice row of type Payment from Retainer
    Withdrawal = 2,
    Interest = 3,
    ServiceCharge = 4,
    OpeningBalance = 5,
};

/// How a charge or a billing code is billed ("Bill by"; charges.Type,
/// billcode.Type). Expense is the expense side wherever charges are split;
/// every other code is a product or service.
enum class ChargeType : int {
    Hour = 0,
    FlatRate = 1,
    Contingency = 2, ///< the rate is a percentage of the quantity; also the portfolio fee
    Expense = 3,
};

/// Whether a charge is billed (charges.BILLABLE, billcode.BILLABLE). Only
/// Billable charges count in a bill; Do Not Bill charges are not offered.
enum class BillableStatus : int {
    Billable = 0,
    DoNotBill = 1,
    NoCharge = 2,
};

/// The tax a charge carries (charges.ctype, billcode.ctype): the bill's
/// sales tax rate, its other tax rate, or none.
enum class ChargeTaxType : int {
    SalesTax = 0,
    OtherTax = 1,
    NoTax = 2,
};

/// The default billing cycle of an arrangement (billsetup.Cycle); the
/// portfolio fee is worked out as of the end of the last complete period.
enum class BillingCycle : int {
    Annually = 0,
    SemiAnnually = 1,
    Quarterly = 2,
    Monthly = 3,
};

/// Whose targets a budget holds (budgets.type): a billing account's or an
/// employee's; budgets.parentid is the account or the user accordingly.
enum class BudgetKind : int {
    BillingAccount = 0,
    Employee = 1,
};

/// How a bill's income is shared among its up to three employees
/// (files.allochow, invoice.allochow).
enum class IncomeAllocation : int {
    SpecifiedPercentages = 0, ///< percent1 to percent3 as entered
    PercentOfCharges = 1,     ///< each employee's share of the bill's billable products and services
};

// The texts under which the lists show the codes, indexed by code. A name
// function gives the empty text for a code outside its list.

/// "Deposit", "Payment to Recv.", "Withdrawal", "Interest", "Serv. Charge",
/// "Opening Balance": the ledger grid's short names.
QString FundsTypeName(int type);
/// The retainer transaction dialog's texts ("Payment to Receivables", "Service Charge", ...).
const QStringList& fundsTypeTexts();
/// "Hour", "Flat Rate", "Contingency", "Expense".
const QStringList& chargeTypeTexts();
/// "Billable", "Do Not Bill", "No Charge".
const QStringList& billableStatusTexts();
/// "Sales Tax", "Other Tax", "No Tax".
const QStringList& chargeTaxTypeTexts();
/// "Annually", "Semi-Annually", "Quarterly", "Monthly".
const QStringList& billingCycleTexts();
/// "Billing Account", "Employee".
const QStringList& budgetKindTexts();
/// "Allocate Income by Specified Percentages", "Allocate Income by % of Charges Entered".
const QStringList& incomeAllocationTexts();

/// How a ledger row of the type moves the account's retainer
/// (files.fundsbal): +1 for Deposit, Interest and Opening Balance, -1 for
/// Payment to Recv., Withdrawal and Service Charge, 0 for an unknown code.
int retainerSign(FundsType type);

} // namespace tavrell::billing

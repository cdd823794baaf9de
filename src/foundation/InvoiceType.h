#pragma once

#include <QList>
#include <QString>

namespace tavrell {

/// The type of a row of table `invoice` (invoice.type): the bills (Invoice,
/// Estimate, Time Sheet, Sale/Immediate Pay) and the other transactions of a
/// billing account's receivable. Billing, the report fields and the ledger
/// export all name these codes, so they live where every layer can reach
/// them. Stored values outside 0 to 10 can be read back; every routine below
/// answers for any value.
enum class InvoiceType : int {
    Invoice = 0,
    Payment = 1,
    PaymentFromRetainer = 2, ///< mirrors a funds row of type Payment to Recv.
    Estimate = 3,
    TimeSheet = 4,
    AdjustmentCredit = 5,
    AdjustmentDebit = 6,
    Sale = 7,                ///< a bill paid at once: its own disbursement
    Refund = 8,
    FinanceCharge = 9,
    OpeningBalance = 10,
};

/// The short name grids, exports and report fields show ("Adj-Credit",
/// "Sale"); the empty text for a code outside 0 to 10.
QString InvoiceTypeName(int type);
/// The name in the type lists of the bill and payment dialogs
/// ("Adjustment - Credit", "Sale/Immediate Pay"); empty outside 0 to 10.
QString InvoiceTypeListText(int type);

/// How a row of the type moves the account's receivable (files.balance): +1
/// for Invoice, Adjustment - Debit, Finance Charge and Opening Balance, -1 for
/// the payments, Adjustment - Credit and Refund, 0 for Estimate, Time Sheet
/// and Sale (and any unknown code).
int receivableSign(InvoiceType type);

/// True for the bill types (Invoice, Estimate, Time Sheet, Sale).
bool isBillType(InvoiceType type);

/// The types a list offers, in its order: the bills Invoice, Time Sheet,
/// Sale/Immediate Pay, Estimate; the transactions Payment, Payment from
/// Retainer, Adjustment - Credit, Adjustment - Debit, Refund, Finance Charge,
/// Opening Balance.
const QList<InvoiceType>& invoiceTypeList(bool bills);

/// The position of a code in `invoiceTypeList(bills)`; 0 for a code the
/// list does not hold.
int MapInvoiceType(int type, bool bills);

} // namespace tavrell

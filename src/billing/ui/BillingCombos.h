#pragma once

#include "billing/BillingLookups.h"

class QComboBox;

namespace tavrell::billing {

// The lists of the charge editor, the bill editor and the payment dialog.
// Each clears the combo, fills it and selects its first item.

/// The bill types (bills) or the transaction types, in the order of
/// `invoiceTypeList`, each with its `InvoiceType` code as item data.
void FillInvoiceTypeCombo(QComboBox* combo, bool bills);

/// The billing codes of `ReadBillingCodes`, in ascending order of code, each
/// with the code's id as item data. Returns the codes, so that the caller
/// can take the rate, type and defaults of the one chosen. Throws DbError
/// when the read fails, leaving the combo empty.
QList<BillingCode> FillBillingCodes(QComboBox* combo, DBase& db, const Visibility& visibility,
                                    const BillingCodeFilter& filter);

} // namespace tavrell::billing

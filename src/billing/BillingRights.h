#pragma once

namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::billing {

/// Throw BillingRefusal, with the text to show, when the user lacks the right
/// to modify bills and transactions (right 40) or retainer transactions
/// (right 41). The writes call them themselves, whatever the window offered.
void requireInvoiceRight(const shell::RecordAccess& access);
void requireRetainerRight(const shell::RecordAccess& access);
/// The same for charges: the right "Modify Charges/WIP" (39).
void requireChargeRight(const shell::RecordAccess& access);

} // namespace tavrell::billing

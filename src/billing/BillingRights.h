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

/// The rights over billing accounts themselves.
namespace BillingAccountRights {
inline constexpr int CreateDelete = 36;  ///< "Create/Delete Billing Accounts"
inline constexpr int Number = 37;        ///< "Modify Billing Account Name/Number"
inline constexpr int General = 38;       ///< "Modify General Billing Account Information"
} // namespace BillingAccountRights

/// The same for creating or deleting a billing account (36), changing its
/// number (37) and changing its other fields (38).
void requireAccountCreateRight(const shell::RecordAccess& access);
void requireAccountNumberRight(const shell::RecordAccess& access);
void requireAccountGeneralRight(const shell::RecordAccess& access);

} // namespace tavrell::billing

#pragma once

#include "billing/BillingLookups.h"

#include <optional>

namespace tavrell {
namespace shell {
class RecordAccess;
}
}

namespace tavrell::billing {

// Writes of billing codes (table `billcode`). Each checks the right "Modify
// Billing Codes" itself and is one statement in its own transaction. They
// throw BillingRefusal, having changed nothing, for a user without the right
// and for a row another workstation deleted, and DbError when the write fails.

/// The values a new code starts with in the editor: "New Code", no tax, billable,
/// an expense code or an hourly one.
BillingCode newBillingCode(bool expense);

/// One code by id; nullopt when it no longer exists. Throws DbError.
std::optional<BillingCode> ReadBillingCode(DBase& db, int id);

/// Throws BillingRefusal when the user may not create, change or delete billing codes.
void requireBillingCodeRight(const shell::RecordAccess& access);
/// Stores the code: a new row when `code.id` is 0 (the new id is returned),
/// else the row with that id. An expense code is stored for any employee
/// and any account, whatever `code` holds.
int SaveBillingCode(DBase& db, const shell::RecordAccess& access, const BillingCode& code);

/// Deletes the code's row alone; the charges entered with it keep their code text.
void DeleteBillingCode(DBase& db, const shell::RecordAccess& access, int id);

/// "This billing code no longer exists."
QString billingCodeGoneText();

} // namespace tavrell::billing

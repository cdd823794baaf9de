#pragma once

#include "billing/BillingBalances.h"
#include "billing/BillingCodes.h"
#include "foundation/Currency.h"
#include "shell/ChangeCheck.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace tavrell {
class ChangeStamps;
class DBase;
class RecSet;
}
namespace tavrell::shell {
class RecentLists;
class RecordAccess;
}
namespace tavrell::billing {

/// What the billing account view edits of an account's `files` row (intype 3).
struct BillingAccountFields {
    QString number;                    ///< accnum
    QString title;
    int ownerId = 0;                   ///< the Bill To contact
    QString notes;                     ///< stored as Null when empty
    int book = 0;                      ///< Type: the code of the retainer book, 0 for none
    IncomeAllocation allocation = IncomeAllocation::SpecifiedPercentages;
    std::array<Currency, 3> percents{};
    std::array<int, 3> employees{};    ///< 0 for none
    friend bool operator==(const BillingAccountFields&, const BillingAccountFields&) = default;
};

/// A billing account as the view holds it: the fields, the cursor over the
/// columns it writes and the row as loaded, for the change check of the
/// save. The two balances are read apart: the view never writes them (the
/// bills and the retainer move them), so another workstation's bill is no
/// change to the account's own fields.
struct LoadedBillingAccount {
    int id = 0;
    BillingAccountFields fields;
    AccountBalances balances;
    std::shared_ptr<RecSet> cursor;
    shell::RecordSnapshot snapshot;
};

/// The field a failed check concerns, for the focus.
enum class AccountField { Number, Contact, Allocation };
struct AccountCheckFailure {
    AccountField field;
    QString message;
};

/// True when the three percentages add up to more than 100, exactly (100 passes).
bool allocationExceeds100(const std::array<Currency, 3>& percents);

/// The checks of a save, in the order the user meets them: a number, a
/// Bill To contact, and an allocation of no more than 100 % (whichever way
/// of allocating is chosen).
std::optional<AccountCheckFailure> CheckBillingAccount(const BillingAccountFields& fields);

/// The arrangement choice of a save.
enum class ArrangementOnSave {
    Keep,       ///< whatever the account has stays
    DropOwn,    ///< back to the default: the account's own row is deleted
};

/// Reads billing account `id`; nullopt when no billing account of that id
/// exists or its contact is hidden from the user. Throws DbError.
std::optional<LoadedBillingAccount> LoadBillingAccount(DBase& db, const shell::RecordAccess& access, int id);

/// Writes `fields` as account `account.id` (0: a new account, intype 3 and
/// both balances 0, whose id is set). The checks run again here, and the
/// rights: a new account needs "Create/Delete Billing Accounts", a changed
/// number "Modify Billing Account Name/Number", any other changed field or
/// the arrangement dropped "Modify General Billing Account Information";
/// a Bill To contact of a new account or a changed one must still be there
/// (`contactGoneText`, checked in the write's transaction); a refusal
/// throws BillingRefusal before anything is written. An existing
/// account goes through the change check (Refused: nothing written, the
/// caller reloads); its row and the deletion of its own arrangement row
/// are one transaction. Database errors reach the caller as DbError and
/// write nothing. After a save `account` holds the stored row.
shell::CheckedSave SaveBillingAccount(DBase& db, const shell::RecordAccess& access, LoadedBillingAccount& account,
                                      const BillingAccountFields& fields,
                                      ArrangementOnSave arrangement = ArrangementOnSave::Keep);

/// Sets the account's balances to the sums of its rows (`RecomputeBalances`)
/// and keeps the figures in `account`. Throws DbError.
void RefreshBalances(DBase& db, LoadedBillingAccount& account);

/// Deletes billing account `id` with everything it owns in one transaction,
/// after checking "Create/Delete Billing Accounts" (BillingRefusal). False,
/// nothing deleted, when the account is gone or its contact is hidden from
/// the user (both changed at another workstation since it was shown).
bool DeleteBillingAccountChecked(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps,
                                 shell::RecentLists& recent, int id);

} // namespace tavrell::billing

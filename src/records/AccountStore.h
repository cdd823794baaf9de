#pragma once

#include "records/AccountFields.h"
#include "foundation/Rights.h"
#include "shell/ChangeCheck.h"

#include <QString>
#include <memory>
#include <optional>

namespace tavrell {
class ChangeStamps;
class DBase;
class RecSet;
class Visibility;
}
namespace tavrell::shell {
class RecentLists;
class RecordAccess;
}
namespace tavrell::records {

/// The account rights come in pairs: the first for an account whose client
/// has the person type "Client", the second (seven further on) for every
/// other account. A pair is named by its client right.
enum class AccountRight : int {
    CreateDelete = int(Right::CreateDeleteClientAccounts),
    Number = int(Right::ModifyClientAccountsNumber),
    Owner = int(Right::ModifyClientAccountsOwner),
    Relations = int(Right::ModifyClientAccountsRelations),
    General = int(Right::ModifyClientAccountsGeneralInfo),
    Transactions = int(Right::ModifyClientAccountsTransactions),
    UserFields = int(Right::ModifyUserDefinedFieldsDataOfClientAccounts),
};

/// The right of `pair` for an account of a client (`client`) or not.
Right accountRight(AccountRight pair, bool client);

/// Whether contact `contactId` has the person type "Client" (case counts);
/// false for 0 and a missing contact. Throws DbError.
bool isClientContact(DBase& db, int contactId);

/// An investment account as the view holds it: the fields, the cursor over
/// its row and the row as it was loaded, for the change check of the save.
/// A new account has id 0 and no cursor.
struct LoadedAccount {
    AccountFields fields;
    std::shared_ptr<RecSet> cursor;
    shell::RecordSnapshot snapshot;
    int id = 0;
    /// Whether the client of the loaded row is a "Client": the rights of
    /// the pair follow it.
    bool client = false;
};

/// Reads investment account `id` when the user may see it: nullopt for a
/// row that is gone, that is a project or a billing account, or whose
/// contact the user may not see. Throws DbError.
std::optional<LoadedAccount> LoadAccount(DBase& db, const shell::RecordAccess& access, int id,
                                         ChoiceCache& choices = sessionChoices());

/// Whether a `files` row of any kind (project, account, billing account)
/// that the user may see, other than `currentId`, has account number
/// `number`. Throws DbError.
bool AccountNumberExists(DBase& db, const Visibility& visibility, const QString& number, int currentId);

/// Which box a refused save points the user to.
enum class AccountBox { None, Number, Title, Client, AssetTarget, RiskTarget, CashFund };

/// Why a save is refused before anything is written: the message (and its
/// title, empty for a plain message box) and the box to put the focus on
/// (`index` for the target boxes).
struct AccountRefusal {
    QString message;
    QString title;
    AccountBox box = AccountBox::None;
    int index = 0;
};

/// The checks before a save, in the order the user meets them: the number,
/// its uniqueness, the title, the client, the four asset targets (each a
/// number, together at most 100) and the eight risk targets likewise. Sums
/// are of the entered decimals, exact. nullopt when the fields may be
/// saved. Throws DbError.
std::optional<AccountRefusal> checkAccountFields(DBase& db, const Visibility& visibility, const AccountFields& fields,
                                                 int currentId);

/// The refusal of a save whose Money Market Fund was deleted since it was chosen.
QString cashFundGoneText();

enum class AccountSaveOutcome {
    Saved,     ///< written; `account` holds the row as saved
    Refused,   ///< another user changed the row and the user kept those changes: reload
    NoRight,   ///< the user lacks `right`; nothing written
    Invalid,   ///< the checks refused the fields (`refusal`); nothing written
};

struct AccountSaveResult {
    AccountSaveOutcome outcome = AccountSaveOutcome::Saved;
    std::optional<Right> right;  ///< the missing right, for NoRight
    AccountRefusal refusal;
    /// Saved with another user's changes to other fields kept: the window shows the row again.
    bool othersKept = false;
};

/// The first right the user lacks for turning the loaded account into
/// `fields`, if any. A new account needs either create right; a saved one
/// the number, owner and general rights of its client's kind for what
/// changed in each group.
std::optional<Right> missingAccountRight(const shell::RecordAccess& access, const LoadedAccount& account, const AccountFields& fields);

/// Writes `fields` as account `account.id` (0: a new account with `intype`
/// 2, whose id is set, and its user-field row, in one transaction). The
/// rights and checks run here, whatever the window allowed. A saved account
/// goes through the change check. Throws DbError; nothing is then written.
AccountSaveResult SaveAccount(DBase& db, const shell::RecordAccess& access, LoadedAccount& account,
                              const AccountFields& fields, ChoiceCache& choices = sessionChoices());

enum class AccountDeleteOutcome { Deleted, NoRight, NotFound };
struct AccountDeleteResult {
    AccountDeleteOutcome outcome = AccountDeleteOutcome::Deleted;
    std::optional<Right> right;  ///< the missing create/delete right of the client's kind, for NoRight
};

/// Deletes a visible investment account with its rows in one transaction;
/// an account the user may not see (or a row of another kind) is NotFound.
/// Throws DbError; nothing is then deleted.
AccountDeleteResult DeleteAccount(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps,
                                  shell::RecentLists& recent, int id);

} // namespace tavrell::records

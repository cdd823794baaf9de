#pragma once

#include "foundation/PasswordHash.h"
#include "foundation/Session.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrell {
class DBase;
}

namespace tavrell::admin {

/// A row of `users` with its `extaccess` links as stored, as far as the
/// users-row dialog shows and writes it (the password by its hash).
struct StoredUser {
    QString name, logon, password;
    int accLevel = 0;
    QList<int> members;  ///< in id order
    bool operator==(const StoredUser&) const = default;
};

/// The row `id` with its links as stored now; nullopt when it is gone.
/// Throws DbError.
std::optional<StoredUser> readStoredUser(DBase& db, int id);

/// What the users-row dialog hands over to be saved: one row of `users` of
/// an employee, a scheduling workgroup or an equipment, and the employees
/// its `extaccess` links name (for an employee those whose records he may
/// see, for a workgroup its members, for equipment who may book it).
struct UserEdit {
    int id = 0;                    ///< 0 for a new row
    UserKind kind = UserKind::Employee;
    QString name;                  ///< as typed; stored trimmed
    QString logon;                 ///< employees: as typed; stored trimmed
    /// Employees: as typed, never trimmed. Empty on an existing row keeps the
    /// stored password; a new employee needs one.
    QString password;
    int accLevel = 1;              ///< employees: 1 to 10; the other kinds keep theirs
    QList<int> members;            ///< employee ids, in list order
    /// An existing row as the dialog loaded it, or as the user agreed to
    /// write over: a save that finds the row stored otherwise (another
    /// administrator saved it meanwhile) writes nothing. None: no check.
    std::optional<StoredUser> loaded;
};

/// Why a save was refused; the dialog says it and puts the focus back.
enum class UserRefusal {
    None,
    NoName,
    NoLogon,
    InvalidLogonCharacter,
    NoAccessLevel,     ///< an employee whose level is none of 1 to 10
    OwnLevel,          ///< the logged-on administrator moving himself off level 10
    LogonTaken,
    NoPassword,        ///< a new employee without a password
    PasswordLength,    ///< shorter than MinPasswordLength or longer than PasswordHash::MaxLength
};

/// The shortest password the utility sets.
inline constexpr int MinPasswordLength = PasswordHash::MinLength;

/// The message of a refusal ("You must enter a name." ...); empty for None.
QString refusalText(UserRefusal refusal);

/// Checks `edit` as the dialog's OK does, in its order: the name, then for
/// employees the logon, its characters, the administrator's own level
/// (`currentUserId` is the logged-on user), the logon's uniqueness over every
/// row of `users` (without regard to case) and the password. Throws DbError.
UserRefusal checkUser(DBase& db, const UserEdit& edit, int currentUserId);

/// What became of a save.
enum class UserSaveResult {
    Saved,
    Gone,              ///< the row was deleted on another workstation: nothing written
    LogonTaken,        ///< another workstation gave the logon to another employee meanwhile: nothing written
    ChangedMeanwhile,  ///< the row is no longer as `UserEdit::loaded` has it: nothing written
};

/// Writes the row and replaces its `extaccess` links to employees (a link
/// to a branch, which the dialog does not list, stays), all in one
/// transaction (the links by the bulk insert), and sets `num` to the number
/// of links: to the members still employees when it writes (one deleted on
/// another workstation meanwhile is left out, and `edit.members` becomes the
/// links written). The transaction first reads that `administratorId`, the user
/// saving, is still an administrator and ends by reading that an employee
/// of level 10 remains; else it throws AdministratorRefused, nothing written. A new row's id is put into `edit.id`. The password is stored as
/// its argon2id hash, the form the logon compares; workgroups and equipment
/// hold "na" as logon and password. Call `checkUser` first. Throws DbError
/// (nothing written then) and std::runtime_error when the password cannot be hashed.
UserSaveResult SaveUser(DBase& db, UserEdit& edit, int administratorId);

} // namespace tavrell::admin

#pragma once

#include "contacts/ClientRec.h"
#include "foundation/Rights.h"
#include "shell/ChangeCheck.h"
#include "shell/TextParsing.h"

#include <QDate>
#include <memory>
#include <optional>

namespace tavrell {
class ChangeStamps;
class DBase;
class RecSet;
class Visibility;
} // namespace tavrell

namespace tavrell::shell {
class RecentLists;
class RecordAccess;
} // namespace tavrell::shell

namespace tavrell::contacts {

/// The most an address line (`line`: "Address", "Apt", "City", "State",
/// "Zip", "Country") takes typed: what its column of `clients` keeps, every
/// block as the home block; 0 when there is no such line. Typed past it, the
/// contact's save was refused naming a column ("HCity") the user never sees.
int AddressLineWidth(const QString& line);

/// A contact as loaded for editing: the record, the cursor on its row of
/// `clients` (every column but the picture) and the row as loaded, against
/// which a save checks for other users' changes. A contact not saved yet has
/// no cursor.
struct LoadedContact {
    ClientRec record;
    std::shared_ptr<RecSet> cursor;
    shell::RecordSnapshot snapshot;
};

/// Reads contact `id` if the user may see it: nullopt when no such row is
/// visible (deleted, or another owner's). A stored `Addr_Use` or phone-box
/// kind out of range reads as the default, so such a contact still opens.
/// The picture is read into memory. Throws DbError when the read fails.
std::optional<LoadedContact> LoadContact(DBase& db, int id, const Visibility& visibility);

/// Whether contact `id` is still stored and visible to the user: false once
/// it was deleted (in another window, on another workstation) or given to an
/// owner the user does not see. Throws DbError when the read fails.
bool ContactVisible(DBase& db, int id, const Visibility& visibility);

/// Takes `text` as the person type the row was loaded with: a rename of the
/// type's entry, carried to the row, is then no other user's change to it.
void takeRenamedPersonType(LoadedContact& loaded, const QString& text);

/// The record a new contact of `userId` starts from: the session's
/// defaults (person type, address in use, phone-box kinds) and, for every
/// address, the default city, state, zip and country.
struct NewContactDefaults {
    QString personType = QStringLiteral("Prospect");
    AddressKind addressInUse = AddressKind::Office;
    std::array<PhoneKind, PhoneBoxCount> phoneBoxes{PhoneKind::Home, PhoneKind::Office, PhoneKind::Fax, PhoneKind::EMail};
    QString city, state, zip, country;
};
ClientRec NewContact(int userId, const NewContactDefaults& defaults);

enum class SaveOutcome {
    Saved,          ///< written; the loaded contact is the row as saved
    KeptOthers,     ///< another user changed the row and the user kept those changes: reload
    NoRight,        ///< the user lacks `SaveResult::right`; nothing written
    BlankName,      ///< "You must enter a name to save."; nothing written
    NameTooLong,    ///< a part of the name is longer than its column (`SaveResult::tooLong`); nothing written
    AddressTooLong, ///< a line of an address is longer than its column (`SaveResult::tooLong`); nothing written
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Saved;
    std::optional<Right> right;  ///< the missing right, for NoRight
    std::optional<shell::NamePartTooLong> tooLong;  ///< the part, for NameTooLong and AddressTooLong
    /// Saved with another user's changes to other fields kept: the window shows the row again.
    bool othersKept = false;
};

/// Writes `record` (edits of `loaded.record`) in one transaction: a new row
/// when its `ID` is 0 (the id the insert gave is set in `record`), else
/// through the loaded cursor with the change check against the loaded row.
/// The rights for what changed are checked here, whatever the window
/// allowed. A changed owner clears `palmid`; the picture is written only when
/// it was picked since the load. On success `loaded` holds the saved row.
/// Throws DbError when the write fails; nothing is then written.
SaveResult SaveContact(DBase& db, const shell::RecordAccess& access, LoadedContact& loaded, ClientRec& record);

/// Writes the history row of an e-mail sent to a contact through a mail
/// link: type "E-Mail", "Sent to " + address + ".", today and now, by
/// `userId`. Returns its id. Throws DbError.
int LogEmailSent(DBase& db, int userId, int contactId, const QString& address);

/// Tells the user that a contact is not there to load or write to: deleted
/// (on another workstation too) or of an owner the user may not see.
void tellContactNotFound();

enum class DeleteOutcome { Deleted, NoRight, NotFound };
struct DeleteResult {
    DeleteOutcome outcome = DeleteOutcome::Deleted;
    std::optional<Right> right;  ///< the missing right (create/delete of the person type), for NoRight
};

/// Deletes a visible contact with everything that belongs to it, in one
/// transaction: its projects, investment accounts and billing accounts with
/// their own rows, its user-field values, relations (its own and those of
/// other contacts pointing to it), history, activities, memberships of
/// contact lists and print flags, then the row. The change stamps and the
/// recent lists are told only after the commit. A contact the user cannot
/// see is NotFound. Throws DbError when a statement fails; nothing is then
/// deleted.
DeleteResult DeleteContact(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps, shell::RecentLists& recent, int id);

} // namespace tavrell::contacts

namespace tavrell::contacts {

/// The dates the contact view's captions show: the day of the contact's
/// latest history entry and the start of its earliest open commitment
/// (status below 100); null when there is none.
struct ContactDates {
    QDate lastHistory;
    QDate nextCommitment;
};

/// Reads the dates of contact `id` alone. Throws DbError when the read fails.
ContactDates LoadContactDates(DBase& db, int id);

} // namespace tavrell::contacts

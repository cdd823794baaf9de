#pragma once

#include <QString>

namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::contacts {

struct ClientRec;

/// The contact rights come in pairs: the first for contacts whose person
/// type is exactly "Client", the second (six further on) for every other type.
enum class ContactRight : int {
    CreateDelete = 10,   ///< "Create/Delete Clients" / "Create/Delete Non-Clients"
    Name = 11,           ///< "Modify Name of Clients" / "... of Non-Clients"
    Owner = 12,          ///< "Modify Owner of Clients" / "... of Non-Clients"
    AddressPhones = 13,  ///< "Modify Address/Phone numbers of Clients" / "... of Non-Clients"
    History = 14,        ///< "Modify History records of Clients" / "... of Non-Clients"
    UserFields = 15,     ///< "Modify User Defined Fields data of Clients" / "... of Non-Clients"
};

/// The index of the right of `pair` for a contact of person type `persType`.
int contactRight(ContactRight pair, const QString& persType);

/// The first right the user lacks for turning `before` into `after`; -1 when
/// the user holds every right the change needs. A contact not saved yet
/// (`before.ID` 0) needs the create right of its type; a saved one the name,
/// owner and address-and-phone rights of the type it had for what changed
/// in each group. Making a contact a client needs the client create right.
int missingRightForChange(const shell::RecordAccess& access, const ClientRec& before, const ClientRec& after);

} // namespace tavrell::contacts

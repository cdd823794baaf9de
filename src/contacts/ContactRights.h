#pragma once

#include "foundation/Rights.h"

#include <QString>
#include <optional>

namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::contacts {

struct ClientRec;

/// The contact rights come in pairs: the first for contacts whose person
/// type is exactly "Client", the second (six further on) for every other type.
/// A pair is named by its client right.
enum class ContactRight : int {
    CreateDelete = int(Right::CreateDeleteClients),
    Name = int(Right::ModifyNameOfClients),
    Owner = int(Right::ModifyOwnerOfClients),
    AddressPhones = int(Right::ModifyAddressPhoneNumbersOfClients),
    History = int(Right::ModifyHistoryRecordsOfClients),
    UserFields = int(Right::ModifyUserDefinedFieldsDataOfClients),
};

/// The right of `pair` for a contact of person type `persType`.
Right contactRight(ContactRight pair, const QString& persType);

/// The first right the user lacks for turning `before` into `after`; none when
/// the user holds every right the change needs. A contact not saved yet
/// (`before.ID` 0) needs the create right of its type; a saved one the name,
/// owner and address-and-phone rights of the type it had for what changed
/// in each group. Making a contact a client needs the client create right.
std::optional<Right> missingRightForChange(const shell::RecordAccess& access, const ClientRec& before,
                                           const ClientRec& after);

} // namespace tavrell::contacts

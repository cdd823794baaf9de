/*
 * Decides which right a change to a contact needs and whether the user holds it.
 * missingRightForChange compares the record before and after in groups (name, owner, the rest) and
 * asks contactRight for the client or non-client right of each group that changed. It stops at the
 * first right that is lacking, so the order of the checks decides which one is reported.
 */
#include "contacts/ContactRights.h"

#include "contacts/ClientRec.h"
#include "shell/RecordAccess.h"

namespace tavrell::contacts {

namespace {

// Each non-client right lies six after its client right.
constexpr int NonClientOffset = 6;

bool nameChanged(const ClientRec& a, const ClientRec& b)
{
    return a.Name != b.Name || a.Surname != b.Surname || a.Salute != b.Salute || a.Suffix != b.Suffix
        || a.FirstNme != b.FirstNme || a.Middle != b.Middle || a.dear != b.dear;
}

// PictureChanged is compared as well because replacing one picture by another leaves HasImage as
// it was.
bool addressOrPhonesChanged(const ClientRec& a, const ClientRec& b)
{
    return a.Addresses != b.Addresses || a.Addr_Use != b.Addr_Use || a.PhoneBoxes != b.PhoneBoxes
        || a.Phones != b.Phones || a.Field1 != b.Field1 || a.Field2 != b.Field2 || a.Field3 != b.Field3
        || a.Comments != b.Comments || a.PersType != b.PersType || a.HasImage != b.HasImage
        || a.PictureChanged != b.PictureChanged;
}

} // namespace

Right contactRight(ContactRight pair, const QString& persType)
{
    const int right = int(pair);
    return Right(persType == QLatin1String("Client") ? right : right + NonClientOffset);
}

std::optional<Right> missingRightForChange(const shell::RecordAccess& access, const ClientRec& before,
                                           const ClientRec& after)
{
    const auto lacks = [&access](Right right) { return !access.hasRight(right); };
    // A new contact has no earlier type, so the type it is about to get decides. No other right is
    // asked for.
    if (after.ID == 0) {
        const Right create = contactRight(ContactRight::CreateDelete, after.PersType);
        return lacks(create) ? std::optional(create) : std::nullopt;
    }
    // The type before the change decides, so changing the type in the same edit does not change
    // which rights the other edits need.
    const QString& type = before.PersType;
    if (nameChanged(before, after) && lacks(contactRight(ContactRight::Name, type)))
        return contactRight(ContactRight::Name, type);
    if (before.UserID != after.UserID && lacks(contactRight(ContactRight::Owner, type)))
        return contactRight(ContactRight::Owner, type);
    if (addressOrPhonesChanged(before, after) && lacks(contactRight(ContactRight::AddressPhones, type)))
        return contactRight(ContactRight::AddressPhones, type);
    if (!before.isClient() && after.isClient() && lacks(Right::CreateDeleteClients))
        return Right::CreateDeleteClients;
    return std::nullopt;
}

} // namespace tavrell::contacts

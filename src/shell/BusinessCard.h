#pragma once

#include <QString>
#include <array>
#include <optional>

namespace tavrell {
class DBase;
class Visibility;
}
namespace tavrell::shell {


/// What the business card shows of one contact.
struct BusinessCardData {
    int ClientID = 0;
    QString sSalute;
    QString name;
    QString address;     ///< the home address on one line; "" when there is none
    QString personType;
    QString company;
    /// The eight telephone and e-mail entries by phone kind 0..7 ("Home: ...",
    /// ..., "Other: ..."); empty where the column is empty.
    std::array<QString, 8> entries;
    /// The four number lines: the entry of the kind each of the contact's
    /// shown slots holds; empty for an empty entry or a kind the card has none for.
    std::array<QString, 4> phoneLines;
    bool hasEntries() const;
};

/// Reads the card of a contact; nullopt when there is no such contact or
/// the visibility hides it. Database errors reach the caller.
std::optional<BusinessCardData> ReadBusinessCard(DBase& db, const Visibility& visibility, int contactId);

QString contactNotFoundMessage();

} // namespace tavrell::shell

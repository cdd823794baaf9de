#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace tavrell::contacts {

/// The three addresses of a contact. They are not stored by kind: the H
/// column block of `clients` holds the address in use (`Addr_Use`), the O and
/// T blocks the two others in the order Home, Office, Other.
enum class AddressKind : int { Home = 0, Office = 1, Other = 2 };
inline constexpr int AddressKindCount = 3;

/// The 22 phone and e-mail slots of a contact, one `clients` column each.
/// The numbers are stored (`Phone1` to `Phone4`) and so fixed.
enum class PhoneKind : int {
    Home = 0, Office = 1, Fax = 2, Cellular = 3, Beeper = 4, EMail = 5, EMail2 = 6, Other = 7,
    Home2 = 8, Home3 = 9, Office2 = 10, Office3 = 11, Office4 = 12, Fax2 = 13, Cellular2 = 14,
    Car = 15, Car2 = 16, Assistant = 17, Corporate = 18, Vacation = 19, Temp = 20, Other2 = 21,
};
inline constexpr int PhoneKindCount = 22;
/// The four phone boxes of the contact view.
inline constexpr int PhoneBoxCount = 4;

/// The label of a slot ("Home" .. "Other 2"), as the phone boxes show it.
QString phoneKindLabel(PhoneKind kind);
/// The `clients` column of a slot ("PHome" .. "POther2").
QString phoneColumn(PhoneKind kind);
/// The slot whose label is exactly `label`; -1 for none.
int phoneKindByLabel(const QString& label);
/// Whether the slot holds an e-mail address: its label contains "E-mail".
bool isEmailKind(PhoneKind kind);
/// A stored slot number, or `fallback` for one outside 0 to 21.
PhoneKind phoneKindOr(int stored, PhoneKind fallback);
/// A stored `Addr_Use`, or Office for one outside 0 to 2.
AddressKind addressKindOr(int stored);

/// The address kinds stored in the H, O and T blocks when `inUse` is the
/// address in use: inUse first, then the two others in kind order.
std::array<AddressKind, 3> addressBlocks(AddressKind inUse);
/// The column prefixes of the three blocks, in block order.
inline constexpr std::array<const char*, 3> AddressBlockPrefixes{"H", "O", "T"};

/// One address of a contact: the six columns of one block without their prefix.
struct ContactAddress {
    QString Address;
    QString Apt;
    QString City;
    QString State;
    QString Zip;
    QString Country;

    friend bool operator==(const ContactAddress&, const ContactAddress&) = default;
};

/// The address as the contact view's address box shows it: the street, the
/// second line, "City, State Zip" and the country, one per line, empty parts
/// left out (the blank before the zip always stands on a city line).
QString addressText(const ContactAddress& address);

/// The first line of an address typed in the address box that the parts it
/// was read into keep nowhere (a fifth line, a line after the one taken as
/// the country, the first of two city lines); empty when every line is kept.
/// The box showing the parts themselves keeps every line.
QString addressLineNotKept(const QString& text, const ContactAddress& parts);

/// Formats a typed phone number: the digits in front (".", "-", "(" and "/"
/// skipped) become "###-####" for 7 and "# (###) ###-####" for 8 to 11 of
/// them, kept as text so that leading zeros stay; the rest of the text from
/// the first other character is kept behind. Anything else comes back as typed.
QString formatPhoneText(const QString& text);

/// The contact the contact view holds in memory: the values of one row of
/// `clients`, with the addresses by kind (not by block) and the phones by slot.
struct ClientRec {
    QString Name;
    QString Surname;
    QString Salute;
    QString Suffix;
    QString FirstNme;
    QString Middle;
    QString dear;
    int ID = 0;  ///< 0: not saved yet
    QString Field1;  ///< company
    QString Field2;  ///< nickname
    QString Field3;  ///< social security or tax number
    QString PersType;  ///< the text of the person type, not its code
    std::array<ContactAddress, AddressKindCount> Addresses;  ///< by AddressKind
    AddressKind Addr_Use = AddressKind::Office;
    std::array<PhoneKind, PhoneBoxCount> PhoneBoxes{PhoneKind::Home, PhoneKind::Office, PhoneKind::Fax, PhoneKind::EMail};
    std::array<QString, PhoneKindCount> Phones;  ///< by PhoneKind
    QString Comments;
    int UserID = 0;  ///< the owner
    bool HasImage = false;
    /// The picture's bytes, held in memory; nothing goes to a shared folder.
    QByteArray Picture;
    /// The picture was picked since the load: only then is it written.
    bool PictureChanged = false;

    ContactAddress& address(AddressKind kind) { return Addresses[size_t(kind)]; }
    const ContactAddress& address(AddressKind kind) const { return Addresses[size_t(kind)]; }
    QString& phone(PhoneKind kind) { return Phones[size_t(kind)]; }
    const QString& phone(PhoneKind kind) const { return Phones[size_t(kind)]; }
    /// Whether the contact counts as a client for the rights: its type is exactly "Client".
    bool isClient() const { return PersType == QLatin1String("Client"); }
};

} // namespace tavrell::contacts

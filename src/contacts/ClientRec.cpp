/*
 * Holds the conversions between the stored form of a contact and what the view shows. One table
 * ties each phone slot to its label and column, and the label, column and e-mail lookups all read
 * it. Stored numbers pass through the "Or" functions before they become enum values, because the
 * table and array lookups index without a check. The address functions work as a pair:
 * addressLineNotKept relies on addressText to recognise an address that was not edited.
 */
#include "contacts/ClientRec.h"

#include "shell/TextParsing.h"

namespace tavrell::contacts {

namespace {

// One row per phone slot. The position in the table is the PhoneKind number, so rows must not be
// reordered.
struct Slot {
    const char* label;
    const char* column;
};

// By PhoneKind.
constexpr std::array<Slot, PhoneKindCount> Slots{{
    {"Home", "PHome"},         {"Office", "POffice"},    {"Fax", "PFax"},           {"Cellular", "PCell"},
    {"Beeper", "PBeeper"},     {"E-mail", "EMail"},      {"E-mail 2", "EMail2"},    {"Other", "POther"},
    {"Home 2", "PHome2"},      {"Home 3", "PHome3"},     {"Office 2", "POffice2"},  {"Office 3", "POffice3"},
    {"Office 4", "POffice4"},  {"Fax 2", "PFax2"},       {"Cellular 2", "PCell2"},  {"Car", "PCar"},
    {"Car 2", "PCar2"},        {"Assistant", "PAssist"}, {"Corporate", "PCompany"}, {"Vacation", "PVacation"},
    {"Temp", "PTemp"},         {"Other 2", "POther2"},
}};

} // namespace

QString phoneKindLabel(PhoneKind kind)
{
    return QString::fromLatin1(Slots[size_t(kind)].label);
}

QString phoneColumn(PhoneKind kind)
{
    return QString::fromLatin1(Slots[size_t(kind)].column);
}

// The comparison is exact and case-sensitive: "Fax 2" gives 13, "fax 2" gives -1.
int phoneKindByLabel(const QString& label)
{
    for (int k = 0; k < PhoneKindCount; ++k)
        if (label == QLatin1String(Slots[size_t(k)].label))
            return k;
    return -1;
}

bool isEmailKind(PhoneKind kind)
{
    return phoneKindLabel(kind).contains(QLatin1String("E-mail"));
}

PhoneKind phoneKindOr(int stored, PhoneKind fallback)
{
    return stored >= 0 && stored < PhoneKindCount ? PhoneKind(stored) : fallback;
}

AddressKind addressKindOr(int stored)
{
    return stored >= 0 && stored < AddressKindCount ? AddressKind(stored) : AddressKind::Office;
}

std::array<AddressKind, 3> addressBlocks(AddressKind inUse)
{
    // Both Home entries are placeholders that the loop overwrites. With Office in use the result
    // is Office, Home, Other. inUse must be one of the three kinds, or the loop would store a
    // fourth entry.
    std::array<AddressKind, 3> blocks{inUse, AddressKind::Home, AddressKind::Home};
    int next = 1;
    for (int k = 0; k < AddressKindCount; ++k)
        if (AddressKind(k) != inUse)
            blocks[size_t(next++)] = AddressKind(k);
    return blocks;
}

QString addressText(const ContactAddress& a)
{
    const QChar lf(u'\n');
    QString text = a.Address;
    if (!a.Apt.isEmpty())
        text += lf + a.Apt;
    if (!a.City.isEmpty() || !a.State.isEmpty() || !a.Zip.isEmpty()) {
        text += lf + a.City;
        if (!a.City.isEmpty() && !a.State.isEmpty())
            text += QStringLiteral(", ");
        text += a.State + u' ' + a.Zip;
    }
    if (!a.Country.isEmpty())
        text += lf + a.Country;
    return text;
}

QString addressLineNotKept(const QString& text, const ContactAddress& parts)
{
    // A stored address shown again is kept as it stands, also one whose
    // parts would not read back alike (a state without a city).
    if (text == addressText(parts))
        return {};
    QString typed = text;
    typed.remove(u'\r');
    for (const QString& typedLine : typed.split(u'\n')) {
        const QString line = typedLine.trimmed();
        if (line.isEmpty() || line == parts.Address.trimmed() || line == parts.Apt.trimmed()
            || line == parts.Country.trimmed())
            continue;
        shell::AddressRec read;
        // A city line is split again and has to match in all three parts; a line that agrees only
        // in its city counts as not kept.
        if (shell::ParseCityStateZip(line, read) && read.City == parts.City && read.State == parts.State
            && read.Zip == parts.Zip)
            continue;
        return line;
    }
    return {};
}

// "555.123.4567 x12" collects ten digits, stops at the blank and becomes "(555) 123-4567 x12".
// Typed as "(555) 123-4567" the scan stops at ")" after three digits, so a number already in this
// form comes back unchanged.
QString formatPhoneText(const QString& text)
{
    QString digits;
    int stop = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // isDigit also accepts digits of other scripts; the limit of 128 admits only 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (c == u'.' || c == u'-' || c == u'(' || c == u'/')
            continue;
        else {
            stop = i;
            break;
        }
    }
    if (digits.size() < 7 || digits.size() > 11)
        return text;
    QString formatted;
    if (digits.size() == 7) {
        formatted = digits.left(3) + u'-' + digits.mid(3);
    } else {
        // The area code, exchange and line are the last ten digits; what
        // stands before them (one digit at most) leads.
        const QString rest = digits.right(10);
        // Empty for ten digits, where trimmed() then removes the blank left in front.
        // "15551234567" gives the lead "1" and "1 (555) 123-4567".
        const QString lead = digits.left(digits.size() - 10);
        formatted = QStringLiteral("%1 (%2) %3-%4").arg(lead, rest.left(3), rest.mid(3, 3), rest.mid(6)).trimmed();
        if (digits.size() < 10) {
            // Fewer than ten digits fill the mask from the right, as the
            // number mask does: the area code is short.
            const int missing = 10 - digits.size();
            // Eight digits "12345678" lack two, so the area code is "1" and the result "(1)
            // 234-5678".
            QString area = digits.left(3 - missing);
            formatted = QStringLiteral("(%1) %2-%3").arg(area, digits.mid(3 - missing, 3), digits.right(4));
        }
    }
    if (stop >= 0)
        formatted += text.mid(stop);
    return formatted;
}

} // namespace tavrell::contacts

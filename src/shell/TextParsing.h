#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrell {
class DBase;
}
namespace tavrell::shell {


/// The name part of a contact, each field named after the `clients` column it fills.
struct NameRec {
    QString Name;
    QString Surname;
    QString Salute;   ///< kept to 10 characters
    QString Suffix;   ///< kept to 10 characters
    QString FirstNme;
    QString Middle;   ///< kept to 20 characters
    QString dear;
};

/// A part of a contact's name longer than its column of `clients` keeps,
/// such as the surname a typed full name gave past the column's 50
/// characters: the part as the user knows it ("last name"), its text and
/// the most its column keeps.
struct NamePartTooLong {
    QString part;
    QString text;
    int limit = 0;
};

/// The first part of `name` (full name, title, first, middle and last name,
/// suffix, salutation) that its column cannot hold; nullopt when all fit.
/// The database refused such a part at the write, naming the column.
std::optional<NamePartTooLong> namePartTooLong(const NameRec& name);

/// `text` as `part` ("company") when column `column` of office table `table`
/// cannot hold it; nullopt when it fits or the column has no size.
std::optional<NamePartTooLong> columnTextTooLong(const QString& table, const QString& column, const QString& part,
                                                 const QString& text);

/// `The last name "..." has 55 characters; a last name can have at most 50.`
QString namePartTooLongText(const NamePartTooLong& tooLong);

/// One address of a contact.
struct AddressRec {
    QString Address;
    QString Apt;
    QString City;
    QString State;
    QString Zip;
    QString Country;
};

/// Splits a typed full name ("Mr. John Q. Smith Jr.") into its parts. Never fails.
void ParsePersonName(const QString& text, NameRec& name);

/// Reads the address box's text back into an address: street, second line,
/// a "City, ST zip" line and a country, one per line.
void ParseAddressBlock(const QString& text, AddressRec& address);

/// Takes "City, ST zip" apart; false (nothing set) for a line without a comma.
bool ParseCityStateZip(const QString& line, AddressRec& address);

/// Fits the words of `text` into `width` characters: the words that fit go
/// to `kept`, the rest to `overflow`, both in the text's word order. From the
/// start, the first words are kept; from the end, the last. Returns false,
/// with both empty, when the text already fits.
bool SplitTextAt(const QString& text, QString& kept, QString& overflow, int width, bool fromStart);

/// The first or last second of a day, as the bound value of a date-range condition.
QDateTime DateRangeValue(const QDate& date, bool endOfDay);

/// Adds the empty row of a user-field value table (clntudf, clntudf2, projudf,
/// acctudf, produdf, listudf) for a new record. Throws DbError for any other
/// table name and for an id that already has its row.
void AddRowWithID(DBase& db, int id, const QString& table);

} // namespace tavrell::shell

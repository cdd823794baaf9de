#pragma once

#include "foundation/Kinds.h"

#include <QList>
#include <QString>

namespace tavrell {
class DBase;
class Visibility;
} // namespace tavrell

namespace tavrell::home {

/// One record of the home page's address book.
struct AddressEntry {
    int id = 0;
    QString text;  ///< "Surname, First" (or the full name); "A100 (Smith IRA)"; "IBM (Intl Business Machines)"
    bool operator==(const AddressEntry&) const = default;
};

/// The captions of the letter tabs: "*" (every record), "a" to "z", "1" to "9" and "0".
QStringList AddressBookTabs();

/// The heading of the address book's name column for records of `kind`.
QString AddressBookHeading(RecordKind kind, const QString& projectTerm = QStringLiteral("Project"));

/// The area that opens a record of `kind`; `ViewKind::None` for a kind the
/// address book does not list.
ViewKind AddressBookArea(RecordKind kind);

/// The records of `kind` whose surname, number or symbol begins with the
/// tab's letter (every one for "*"), in name order, of the owners `visibility`
/// lets the user see (products belong to nobody). The letter is a bound
/// value. An empty tab or a kind not listed gives nothing. Throws DbError.
QList<AddressEntry> ReadAddressBook(DBase& db, const Visibility& visibility, RecordKind kind, const QString& tab);

/// Whether the address book would still list record `id` of `kind` (it
/// exists and its owner is one `visibility` shows). Throws DbError.
bool AddressBookLists(DBase& db, const Visibility& visibility, RecordKind kind, int id);

} // namespace tavrell::home

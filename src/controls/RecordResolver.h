#pragma once

#include "foundation/Kinds.h"
#include "foundation/Visibility.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace tavrell {
class DBase;
}
namespace tavrell::controls {


/// One user a lookup field may offer or whose records it may find.
struct LookupUser {
    QString name;
    int id = 0;
    int kind = 0;   ///< UserKind: 0 employee, 1 workgroup, 2 equipment, 3 branch
};

/// What lookup fields offer and find: the visible users for employee
/// drop-downs (entry 0 the user), and whose records a typed name may find.
struct LookupScope {
    QList<LookupUser> visibleUsers;
    Visibility visibility;
};

/// Whom lookups see: the logged-on session's visible users and visibility,
/// unless another source is installed (nullptr restores it).
void setLookupScopeSource(std::function<LookupScope()> source);
LookupScope lookupScope();

/// Who is a row of `users` now, for the employee drop-downs filled from the
/// users seen at logon: the program installs the reader, so that a user
/// deleted since in the administration program is no longer offered.
/// Without one (nullptr), a drop-down offers what the lookup scope holds.
void setUsersNowSource(std::function<QSet<int>(DBase&)> source);
/// The users now; nothing without a source or when it could not read them.
std::optional<QSet<int>> usersNow(DBase& db);

/// The surname of a contact's name typed as the address book lists it
/// ("Smith, John"), or the whole text when it has no comma; trimmed.
QString typedSurname(const QString& text);

/// The record that a typed name or number names: a contact's name among the
/// contacts of visible employees, else its surname (alone, or followed by a
/// comma and the first name) when one visible contact alone bears it; the number of a project, investment
/// account or billing account whose owning contact belongs to a visible
/// employee; a product symbol. The text is bound, never written into the
/// statement. 0 when nothing matches (and for other kinds); then `several`,
/// when given, tells whether several visible contacts bear the text as their
/// surname (and first name), for the caller to let the user pick among them. Throws DbError.
int ResolveRecordName(DBase& db, RecordKind kind, const QString& text, const LookupScope& scope,
                      bool* several = nullptr);

/// The entries of an employee drop-down: texts with their item data, and the
/// entry selected by default (-1 for an empty list).
struct EmployeeEntries {
    QStringList texts;
    QList<int> ids;
    int defaultIndex = -1;
};
EmployeeEntries BuildEmployeeEntries(const LookupScope& scope, int includeAll, int includeNone, int schedule);

} // namespace tavrell::controls

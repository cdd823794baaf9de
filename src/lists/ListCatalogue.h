#pragma once

#include "catalog/ListQuery.h"
#include "catalog/ListStore.h"
#include "foundation/RightCheck.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <functional>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {
class DataDictionary;
}
namespace tavrell::lists {

/// The right a user needs to see lists of a kind: the area of the kind's
/// records (the library for library documents); none for a kind the system
/// does not write (such lists are not shown).
std::optional<Right> ListRight(catalog::ListTypeCode type);

/// One marketing list as the list of lists shows it.
struct ListEntry {
    qint32 id = 0;
    QString name;
    catalog::ListTypeCode type = catalog::ltContacts;
    qint32 ownerId = 0;
    qint32 total = 0;      ///< the stored Total; 0 when Null
    QDateTime lastEdit;    ///< invalid when never stamped
    /// The key of the list's item: "ID" followed by its id.
    QString key() const { return keyOf(id); }
    static QString keyOf(qint32 listId) { return QStringLiteral("ID") + QString::number(listId); }
};

/// The lists of `employeeId` (0: of every employee the user may see; a
/// user who sees everything then gets every list), ordered by name, only of
/// the kinds the user has the right for. An employee the user may not see
/// has no lists to show. Throws DbError.
QList<ListEntry> ReadListCatalogue(DBase& db, const Visibility& visibility, const RightCheck& hasRight,
                                   qint32 employeeId);

/// The members of a list by status: slots 0 to 7 one per `ListMemberStatus`,
/// slot 8 the total. Counts are 32-bit. Throws DbError.
using StatusCounts = std::array<qint32, 9>;
StatusCounts CountListStatuses(DBase& db, qint32 listId);

/// Sets a list's stored Total to `count` when it differs (a Null Total
/// included), stamping the row's modification as any edit of it does.
/// Returns whether it wrote. Throws DbError.
bool CorrectListTotal(DBase& db, qint32 listId, qint32 count);

/// The bit of each checked status (bit k for status k); 255 when all eight are.
int GetStatusMask(const std::array<bool, 8>& checked);

/// The commands of the lists view a state allows, by their keys:
/// "Delete", "Edit", "RefreshList", "RepopulateList", "Print", "ListSplit"
/// and "ListMerge" with any chosen list; the merges ("DocMerge",
/// "EnvMerge", "LabelMerge"), "AddMember",
/// "CallList", "Email", "Properties" for a chosen list that is not of
/// library documents; "LoadList" also not of contacts; "DeleteMember" while
/// the member grid shows the members; "GoTo" unless the chosen list is of
/// library documents.
QSet<QString> EnabledListCommands(bool listChosen, catalog::ListTypeCode type, bool membersShown);

/// The field maps a user may search and show, keyed by their alias in lower
/// case, by the user's rights: the contact maps only under the Contacts
/// right, and with it those of accounts, billing accounts, projects,
/// activities, history and products under their own rights; the library
/// map under the Library right whatever the others.
catalog::FieldMapsByAlias ListMapCollection(catalog::DataDictionary& dictionary, const RightCheck& hasRight);

} // namespace tavrell::lists

#pragma once

#include "catalog/ListQuery.h"
#include "foundation/Visibility.h"

#include <QList>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {

/// Sets the Total of each list to the number of its member rows, stamping
/// the list rows as an edit (lastedit now, lastmodby the logged-on user).
/// Throws DbError.
void CountListTotals(DBase& db, const QList<qint32>& lists);

/// The members of marketing lists changed by hand: records added, members
/// copied or moved to another list of the same kind, members removed and a
/// member's status set. The lists view and the "List Membership" dialog of
/// the record views write through it alike.
///
/// Each change runs in one transaction (all of it lands or none) with one
/// statement per list however many members it touches, and ends by counting
/// the Total of every list it changed from its member rows, stamping the
/// list row as an edit (lastedit, lastmodby). A list holds a record once:
/// members it has already are skipped. Every change needs a list whose owner
/// the visibility shows; the rights to change lists are the caller's to check.
/// Every method throws ListError for a list that no longer exists or that the
/// user may not see (the message to show), DbError when the database refuses.
class ListMembership {
public:
    ListMembership(DBase& db, Visibility visibility);

    /// Adds `records` to the list with status None. Returns the number added.
    /// A contacts list refuses them all (ListError) when one of the contacts
    /// is no longer there.
    int AddMembers(qint32 listId, const QList<qint32>& records);
    /// Copies the `members` of `source` to `target` with status None, skipping
    /// those the target has. With `move` the members copied leave the source;
    /// those the target already had stay in both. Both lists must be of one
    /// kind (ListError otherwise). Returns the number copied.
    int CopyMembers(qint32 source, qint32 target, const QList<qint32>& members, bool move);
    /// Removes `members` from the list. Returns the number removed.
    int RemoveMembers(qint32 listId, const QList<qint32>& members);
    /// Sets a member's status (0 to 7). False when the record is no longer a
    /// member; the list's row is not stamped, its members are as they were.
    bool SetMemberStatus(qint32 listId, qint32 member, int status);

    /// The ids among `ids` of records of the list kind that `visibility`
    /// shows, in the order given, each once. Throws DbError.
    static QList<qint32> VisibleRecords(DBase& db, ListTypeCode kind, const QList<qint32>& ids,
                                        const Visibility& visibility);

private:
    /// The kind of a list the user may see; throws ListError otherwise.
    ListTypeCode listKind(qint32 listId);

    DBase& m_db;
    Visibility m_visibility;
};

} // namespace tavrell::catalog

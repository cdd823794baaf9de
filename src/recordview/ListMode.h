#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace tavrell {
class DBase;
class Visibility;
} // namespace tavrell

namespace tavrell::recordview {

/// One member of a list as the contact view steps through it: the contact
/// to show, its name, and the list member (`LstMemID`): the contact itself
/// in a contact list, the member file in a list of files, so a contact
/// owning two member files stands twice.
struct ListModeMember {
    int id = 0;
    QString name;
    int listMemberId = 0;
};

/// The members of list `listId` whose contact the user may see, by the
/// contact's surname and name. `listType` 0 is a contact list; 1 to 3
/// list files, shown as their owner contact; other types have no contacts. `statusMask` has bit i
/// for member status i: 0 takes every member, -1 every defined status (a
/// member without a status is then left out).
QList<ListModeMember> LoadListModeMembers(DBase& db, int listId, int listType, int statusMask,
                                          const Visibility& visibility);

/// The members a record view (accounts, billing accounts, products) steps
/// through, read with `sql` whose rows give the record's id and the name
/// shown; each record is its own list member.
QList<ListModeMember> ReadRecordListMembers(DBase& db, const QString& sql, const QVariantList& params);

/// Notes that the list was loaded into list mode on `day` (`lastcall`).
void StampListCall(DBase& db, int listId, const QDate& day);

/// The status of one member of a list; 0 (none) when it has none, one outside the eight, or is gone.
int ListMemberStatusOf(DBase& db, int listId, int listMemberId);
/// Sets the status of one member of a list; false when the member is gone.
bool SetListMemberStatus(DBase& db, int listId, int listMemberId, int status);
/// Removes one member from a list and counts its Total again, stamping the
/// list row, in one transaction; false when the member was gone already.
/// Throws DbError.
bool RemoveListModeMember(DBase& db, int listId, int listMemberId);

} // namespace tavrell::recordview

/*
 * Reads the members of a list as contacts to step through, and writes back what becomes of them: a
 * status, a removal, the day of the last call. The third value of an entry that
 * `LoadListModeMembers` returns is the `LstMemID` which, together with the list's id, finds the
 * row for the status and removal calls.
 */
#include "recordview/ListMode.h"

#include "catalog/ListMembers.h"
#include "catalog/ListMembership.h"
#include "foundation/DBase.h"
#include "foundation/Visibility.h"

#include <QDateTime>
#include <QSqlQuery>

namespace tavrell::recordview {

// `sql` must select the id first and the name second. The id serves as the member id too, and the
// order of the query's rows is kept.
QList<ListModeMember> ReadRecordListMembers(DBase& db, const QString& sql, const QVariantList& params)
{
    QList<ListModeMember> out;
    db.readRows(sql, params, [&out](QSqlQuery& q) {
        while (q.next()) {
            const int id = q.value(0).toInt();
            out.append({id, q.value(1).toString(), id});
        }
    });
    return out;
}

// Parameters are appended in the order of their marks in the final text: the list's id, then the
// statuses, before `restrict` gets both. A mask of 0 means no status filter.
QList<ListModeMember> LoadListModeMembers(DBase& db, int listId, int listType, int statusMask,
                                          const Visibility& visibility)
{
    QVariantList params;
    QString members = QStringLiteral("SELECT LstMemID FROM listmmbr WHERE ListID = ?");
    params << listId;
    if (statusMask != 0) {
        // Only the defined statuses: a member with no status matches no bit.
        const QList<int> statuses = catalog::StatusesOfMask(statusMask);
        QStringList marks;
        for (int status : statuses) {
            marks << QStringLiteral("?");
            params << status;
        }
        // Two statuses give `Status IN (?,?)`. A mask without a defined status matches nobody,
        // rather than leaving the filter out and listing everyone.
        members += marks.isEmpty() ? QStringLiteral(" AND 1 = 0")
                                   : QStringLiteral(" AND Status IN (") + marks.join(u',') + u')';
    }
    // Only contacts and the files of projects, accounts and billing
    // accounts lead to contacts: a product's id is no file's.
    if (listType < 0 || listType > 3)
        return {};
    QString sql;
    // For type 0 the member is the contact itself; for the others it is a file, whose owner is the
    // contact. A contact who owns two listed files comes twice, told apart by the file's id.
    if (listType == 0)
        sql = QStringLiteral("SELECT clients.id, clients.name, clients.id FROM clients WHERE clients.id IN (") + members
              + u')';
    else
        sql = QStringLiteral("SELECT files.ownerid, clients.name, files.id FROM clients, files"
                             " WHERE files.ownerid = clients.id AND files.id IN (")
              + members + u')';
    // Members whose contact belongs to an owner the user may not see are left out.
    Visibility::restrict(sql, params, visibility.condition(u"clients.userid"));
    // The id comes last so that contacts of the same name keep a fixed order; a null surname sorts
    // as an empty one.
    sql += listType == 0 ? QStringLiteral(" ORDER BY COALESCE(clients.surname, ''), clients.name, clients.id")
                         : QStringLiteral(" ORDER BY COALESCE(clients.surname, ''), clients.name, files.id");
    QList<ListModeMember> out;
    db.readRows(sql, params, [&out](QSqlQuery& q) {
        while (q.next())
            out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    });
    return out;
}

void StampListCall(DBase& db, int listId, const QDate& day)
{
    db.Execute(QStringLiteral("UPDATE lists SET lastcall = ? WHERE id = ?"), {QDateTime(day, QTime(0, 0)), listId});
}

// A null or undefined status reads as 0, so the result stays below `ListStatusCount`.
int ListMemberStatusOf(DBase& db, int listId, int listMemberId)
{
    const int status = db.scalar(QStringLiteral("SELECT Status FROM listmmbr WHERE ListID = ? AND LstMemID = ?"),
                                 {listId, listMemberId})
                           .toInt();
    return status >= 0 && status < catalog::ListStatusCount ? status : 0;
}

bool SetListMemberStatus(DBase& db, int listId, int listMemberId, int status)
{
    return db.Execute(QStringLiteral("UPDATE listmmbr SET Status = ? WHERE ListID = ? AND LstMemID = ?"),
                      {status, listId, listMemberId})
           > 0;
}

// The delete and the recount share one transaction, so that a failure in either cannot leave
// totals that disagree with the members.
bool RemoveListModeMember(DBase& db, int listId, int listMemberId)
{
    DBase::Transaction t(db);
    const bool removed = db.Execute(QStringLiteral("DELETE FROM listmmbr WHERE ListID = ? AND LstMemID = ?"),
                                    {listId, listMemberId})
                         > 0;
    catalog::CountListTotals(db, {listId});
    t.commit();
    return removed;
}

} // namespace tavrell::recordview

/*
 * Changes which records belong to a stored list and with what status, and filters record ids down
 * to those a user may see. The methods that add, copy, move or remove share one course: make the
 * ids distinct, open a transaction, let `listKind` check the list and the user's right to it,
 * write listmmbr, recount the totals and commit. `SetMemberStatus` follows it without ids or
 * recount. A `ListError` leaves a method before its commit. `VisibleRecords` stands apart: it
 * writes nothing and takes its own database and visibility.
 */
#include "catalog/ListMembership.h"

#include "catalog/ListMembers.h"
#include "catalog/ListQuery.h"
#include "foundation/DBase.h"
#include "foundation/IdSets.h"
#include "foundation/RowHolds.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

namespace tavrell::catalog {

namespace {

// `column` among `ids`.
QString idSet(const DBase& db, const QString& column, const QList<qint32>& ids, QVariantList& params)
{
    // The whole set is bound as one parameter, however many ids it holds. Placeholders are
    // positional, so call this exactly when the parameters before it are in `params`.
    params << boundIdSet(db, ids);
    return idAmong(db, column);
}

// The ids as the rows of one column `value`.
QString idRows(const DBase& db, const QList<qint32>& ids, QVariantList& params)
{
    params << boundIdSet(db, ids);
    // Both forms name their column value, which `AddMembers` relies on when it casts s.value to
    // INTEGER.
    return db.engine() == Engine::PostgreSQL ? QStringLiteral("SELECT unnest(CAST(? AS bigint[])) AS value")
                                             : QStringLiteral("SELECT value FROM json_each(?)");
}

// Each id once, in the order given; ids of no record (0 and below) dropped.
QList<qint32> distinctIds(const QList<qint32>& ids)
{
    // For example 7, 0, 3, 7, -2 becomes 7, 3.
    QList<qint32> out;
    QSet<qint32> seen;
    for (qint32 id : ids)
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            out << id;
        }
    return out;
}

QString recordGoneText(ListTypeCode kind)
{
    switch (kind) {
    case ltContacts: return contactGoneText();
    case ltLibrary: return QStringLiteral("This library entry no longer exists.");
    default: return QStringLiteral("This record no longer exists.");
    }
}

} // namespace

ListMembership::ListMembership(DBase& db, Visibility visibility) : m_db(db), m_visibility(std::move(visibility))
{
}

ListTypeCode ListMembership::listKind(qint32 listId)
{
    // Besides giving the kind, this is the guard of the changing methods: it throws when the list
    // is gone or belongs to a user whose rows are not visible. Call it inside the transaction and
    // before the first write.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT ListType, UserID FROM lists WHERE id = ?"), {listId}, true);
    if (!q.next())
        throw ListError(QStringLiteral("The list no longer exists."));
    if (!m_visibility.sees(q.value(1).toInt()))
        throw ListError(QStringLiteral("You may not change the members of this list."));
    return ListTypeCode(q.value(0).toInt());
}

void CountListTotals(DBase& db, const QList<qint32>& lists)
{
    // The total is counted afresh from listmmbr rather than adjusted by a difference, so it has to
    // run after the member rows have changed and in the same transaction. The parameters follow
    // the placeholders: time, user id when there is one, then the list ids.
    QVariantList params{db.dialect().toStorage(QDateTime::currentDateTime(), ColumnType::Date)};
    QString sql = QStringLiteral("UPDATE lists SET Total = (SELECT COUNT(*) FROM listmmbr WHERE listmmbr.ListID = lists.id), "
                                 "lastedit = ?");
    // User id 0 leaves lastmodby as it was.
    if (db.currentUserId() != 0) {
        sql += QStringLiteral(", lastmodby = ?");
        params << db.currentUserId();
    }
    sql += QStringLiteral(" WHERE ") + IdListCondition(QStringLiteral("id"), lists, params);
    db.Execute(sql, params);
}

int ListMembership::AddMembers(qint32 listId, const QList<qint32>& records)
{
    // The check for deleted records compares counts, so repeats and ids of no record have to go
    // first: 4, 4, 0 becomes the single id 4, to be matched by one held row.
    const QList<qint32> ids = distinctIds(records);
    DBase::Transaction t(m_db);
    const ListTypeCode kind = listKind(listId);
    int added = 0;
    // A record chosen and deleted at another workstation since (or shown in
    // a window whose record went) would be a member that is nobody, counted
    // in the Total but shown by no row: refused, nothing added.
    if (const QByteArray table = GetListMainTable(kind).toLatin1();
        !table.isEmpty() && HoldRowsNow(m_db, table.constData(), ids).size() < ids.size())
        throw ListError(recordGoneText(kind));
    if (!ids.isEmpty()) {
        // The ids come as rows of the bound set; those the list has are
        // skipped, also one another workstation adds meanwhile.
        QVariantList params{listId};
        // The list id is bound twice, around the id set: first for the inserted column, then for
        // the NOT EXISTS test.
        const QString rows = idRows(m_db, ids, params);
        params << listId;
        // ON CONFLICT names the pair (ListID, LstMemID) and so needs a unique index on it. The
        // result counts inserted rows: three ids of which the list has one return 2.
        added = m_db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT CAST(? AS INTEGER), "
                                            "CAST(s.value AS INTEGER), 0 FROM (")
                                 + rows
                                 + QStringLiteral(") s WHERE NOT EXISTS (SELECT 1 FROM listmmbr m WHERE m.ListID = ? AND "
                                                  "m.LstMemID = CAST(s.value AS INTEGER)) "
                                                  "ON CONFLICT (ListID, LstMemID) DO NOTHING"),
                             params);
    }
    // Runs for an empty id list as well, so Total and lastedit are refreshed even when nothing was
    // added.
    CountListTotals(m_db, {listId});
    t.commit();
    return added;
}

int ListMembership::CopyMembers(qint32 source, qint32 target, const QList<qint32>& members, bool move)
{
    const QList<qint32> ids = distinctIds(members);
    // Returns before `listKind`, so neither the list's existence nor the user's right to it is
    // checked in this case.
    if (source == target)
        return 0;
    DBase::Transaction t(m_db);
    // The ids mean records of the list's kind, so they would point at other records in a list of
    // another kind. Both lists pass the guard: even a plain copy needs the right to change the
    // source.
    if (listKind(source) != listKind(target))
        throw ListError(QStringLiteral("Members can only go to a list of the same kind."));
    int copied = 0;
    if (!ids.isEmpty()) {
        QVariantList params;
        if (move) {
            // The rows themselves change lists: one statement, and the
            // members the target had already stay where they are.
            params << target << source;
            const QString among = idSet(m_db, QStringLiteral("LstMemID"), ids, params);
            params << target;
            // Moved members start again at status 0. Moving 5 and 6 to a target that has 6 returns
            // 1, and 6 stays in the source with its status.
            copied = m_db.Execute(QStringLiteral("UPDATE listmmbr SET ListID = ?, Status = 0 WHERE ListID = ? AND ") + among
                                      + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM listmmbr t WHERE t.ListID = ? AND "
                                                       "t.LstMemID = listmmbr.LstMemID)"),
                                  params);
        } else {
            params << target << source;
            // The rows are read from the source list, so an id that is no member there is left out
            // instead of being added to the target.
            const QString among = idSet(m_db, QStringLiteral("m.LstMemID"), ids, params);
            params << target;
            copied = m_db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT CAST(? AS INTEGER), "
                                                 "m.LstMemID, 0 FROM listmmbr m WHERE m.ListID = ? AND ")
                                      + among
                                      + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM listmmbr t WHERE t.ListID = ? AND "
                                                       "t.LstMemID = m.LstMemID) ON CONFLICT (ListID, LstMemID) DO NOTHING"),
                                  params);
        }
    }
    // A copy leaves the source's rows alone, so its total and last edit stay untouched; a move
    // changes both lists.
    CountListTotals(m_db, move ? QList<qint32>{source, target} : QList<qint32>{target});
    t.commit();
    return copied;
}

int ListMembership::RemoveMembers(qint32 listId, const QList<qint32>& members)
{
    const QList<qint32> ids = distinctIds(members);
    DBase::Transaction t(m_db);
    // Called for its checks alone; the kind does not matter for a removal.
    listKind(listId);
    int removed = 0;
    if (!ids.isEmpty()) {
        QVariantList params{listId};
        const QString among = idSet(m_db, QStringLiteral("LstMemID"), ids, params);
        // Ids that are not members delete nothing and are not counted in the result.
        removed = m_db.Execute(QStringLiteral("DELETE FROM listmmbr WHERE ListID = ? AND ") + among, params);
    }
    CountListTotals(m_db, {listId});
    t.commit();
    return removed;
}

bool ListMembership::SetMemberStatus(qint32 listId, qint32 member, int status)
{
    // Keeps the stored status within 0 to 7, the range that has names and bits in the status mask;
    // it is tested before the transaction is opened.
    if (status < 0 || status >= ListStatusCount)
        throw ListError(QStringLiteral("Unknown member status %1.").arg(status));
    DBase::Transaction t(m_db);
    listKind(listId);
    // A record that is not a member matches no row, which gives false rather than an error. The
    // number of members stays the same, so no recount is needed.
    const int changed = m_db.Execute(QStringLiteral("UPDATE listmmbr SET Status = ? WHERE ListID = ? AND LstMemID = ?"),
                                     {status, listId, member});
    t.commit();
    return changed > 0;
}

QList<qint32> ListMembership::VisibleRecords(DBase& db, ListTypeCode kind, const QList<qint32>& ids,
                                             const Visibility& visibility)
{
    const QList<qint32> wanted = distinctIds(ids);
    if (wanted.isEmpty())
        return {};
    QString sql;
    QVariantList params;
    switch (kind) {
    case ltContacts:
        sql = QStringLiteral("SELECT id FROM clients WHERE ") + idSet(db, QStringLiteral("id"), wanted, params);
        Visibility::restrict(sql, params, visibility.condition(u"userid"));
        break;
    case ltProjects:
    case ltAccounts:
    case ltBillingAccounts:
        sql = QStringLiteral("SELECT id FROM files WHERE intype = ? AND ");
        // The kind is bound before the id set because its placeholder stands first. A file of
        // another kind is left out even when the user may see it.
        params << int(kind);
        sql += idSet(db, QStringLiteral("id"), wanted, params);
        Visibility::restrict(sql, params, visibility.fileCondition(u"id"));
        break;
    case ltProducts:
        // Products belong to the whole office.
        sql = QStringLiteral("SELECT id FROM products WHERE ") + idSet(db, QStringLiteral("id"), wanted, params);
        break;
    case ltLibrary:
        sql = QStringLiteral("SELECT id FROM library WHERE ") + idSet(db, QStringLiteral("id"), wanted, params);
        Visibility::restrict(sql, params, visibility.condition(u"userid", Visibility::SharedRows::Shown));
        break;
    }
    QSet<qint32> found;
    QSqlQuery q = db.run(sql, params, true);
    while (q.next())
        found.insert(q.value(0).toInt());
    QList<qint32> out;
    // Walking the wanted ids rather than the query's rows keeps the caller's order: for 9, 2, 5
    // with 2 and 9 found, the result is 9, 2.
    for (qint32 id : wanted)
        if (found.contains(id))
            out << id;
    return out;
}

} // namespace tavrell::catalog

/*
 * Reads table `users` for the administration's lists and words the warning about shared logons.
 * The row readers share one column list and one loop, so a whole list and a single row are filled
 * alike. The member list and the shared logons run statements of their own and finish the result
 * in memory, by partitioning and by grouping. Nothing here writes to the database or keeps state
 * between calls.
 */
#include "admin/UserRows.h"

#include "foundation/DBase.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace tavrell::admin {

namespace {

// readUsers takes these columns by position, so a change of order here must be made there too. The
// trailing blank lets a caller append its WHERE clause directly.
const QString UserColumns = QStringLiteral(
    "SELECT u.id, u.type, u.Name, u.Logon, u.accLevel, u.Num, "
    "(SELECT count(*) FROM rts WHERE rts.uid = u.id) AS sessions FROM users u ");

QList<UserRow> readUsers(DBase& db, const QString& sql, const QVariantList& params)
{
    QList<UserRow> rows;
    db.readRows(sql, params, [&rows](QSqlQuery& q) {
        while (q.next()) {
            UserRow row;
            row.id = q.value(0).toInt();
            row.type = UserKind(q.value(1).toInt());
            row.Name = q.value(2).toString();
            row.Logon = q.value(3).toString();
            row.accLevel = q.value(4).toInt();
            row.num = q.value(5).toInt();
            // The session count is selected for every kind, but a row of another kind stays false
            // whatever it is.
            row.loggedIn = row.type == UserKind::Employee && q.value(6).toInt() > 0;
            rows.append(row);
        }
    });
    return rows;
}

} // namespace

QList<UserRow> LoadUserRows(DBase& db, UserKind kind)
{
    // The id settles the order of rows with equal names, so it does not vary between reads.
    return readUsers(db, UserColumns + QStringLiteral("WHERE u.type = ? ORDER BY u.Name, u.id"), {int(kind)});
}

std::optional<UserRow> findUserRow(DBase& db, int id, UserKind kind)
{
    // With the kind in the condition, an id that now belongs to another kind gives no row, just as
    // a deleted one does.
    const QList<UserRow> rows = readUsers(db, UserColumns + QStringLiteral("WHERE u.id = ? AND u.type = ?"), {id, int(kind)});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<MemberEntry> memberEntries(DBase& db, int rowId)
{
    QList<MemberEntry> entries;
    // The row's id is bound twice: first to look for its link to each employee, last to leave the
    // row itself out.
    db.readRows(QStringLiteral("SELECT u.id, u.Name, "
                               "(SELECT count(*) FROM extaccess e WHERE e.userid = ? AND e.extid = u.id) AS links "
                               "FROM users u WHERE u.type = ? AND u.id <> ? ORDER BY u.Name, u.id"),
                {rowId, int(UserKind::Employee), rowId}, [&entries](QSqlQuery& q) {
                    while (q.next())
                        entries.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt() > 0});
                });
    // Linked first; each group keeps the name order of the query.
    std::stable_partition(entries.begin(), entries.end(), [](const MemberEntry& e) { return e.linked; });
    return entries;
}

QList<SharedLogon> sharedLogons(DBase& db)
{
    QList<SharedLogon> shared;
    // Text compares without regard to case on both engines, the grouping too.
    db.readRows(QStringLiteral("SELECT Logon, Name FROM users WHERE type = 0 AND Logon IN "
                               "(SELECT Logon FROM users WHERE type = 0 GROUP BY Logon HAVING count(*) > 1) "
                               "ORDER BY Logon, Name, id"),
                {}, [&shared](QSqlQuery& q) {
                    while (q.next()) {
                        const QString logon = q.value(0).toString();
                        // Comparing with the last entry alone is enough because the rows arrive
                        // ordered by logon. Rows "bob"/Ann and "Bob"/Carl become one entry, "bob"
                        // with Ann and Carl: the first spelling read is kept.
                        if (shared.isEmpty() || shared.last().logon.compare(logon, Qt::CaseInsensitive) != 0)
                            shared.append({logon, {}});
                        shared.last().names << q.value(1).toString();
                    }
                });
    return shared;
}

QString sharedLogonsText(const QList<SharedLogon>& shared)
{
    if (shared.isEmpty())
        return {};
    QStringList lines;
    // One line for each logon, such as "bob: Ann, Carl". Both texts go into a single arg call, so
    // a "%2" within a logon is not taken for a placeholder.
    for (const SharedLogon& s : shared)
        lines << QStringLiteral("%1: %2").arg(s.logon, s.names.join(QStringLiteral(", ")));
    return QStringLiteral("These employees share a logon, so the logon cannot tell them apart:\n\n%1\n\n"
                          "Give each of them a logon of his own.  Once no two employees share one, the next start "
                          "of a program makes the database keep every logon unique.")
        .arg(lines.join(u'\n'));
}

} // namespace tavrell::admin

/*
 * Looks rows up by id and, on PostgreSQL, locks those found until the caller's transaction ends;
 * run outside a transaction, the lock would end with the statement.
 */
#include "foundation/RowHolds.h"

#include "foundation/DBase.h"
#include "foundation/IdSets.h"

#include <QSqlQuery>

namespace tavrell {

namespace {

QString hold(const DBase& db)
{
    return db.engine() == Engine::PostgreSQL ? QStringLiteral(" FOR KEY SHARE") : QString();
}

} // namespace

QSet<qint32> HoldRowsNow(DBase& db, const char* table, const QList<qint32>& ids)
{
    QSet<qint32> found;
    if (ids.isEmpty())
        return found;
    // The table name is spliced into the text because SQL cannot bind an identifier, so it must
    // never come from input; the ids are bound.
    db.readRows(QStringLiteral("SELECT id FROM %1 WHERE ").arg(QLatin1String(table)) + idAmong(db, QStringLiteral("id"))
                    + hold(db),
                {boundIdSet(db, ids)},
                [&found](QSqlQuery& q) {
                    while (q.next())
                        found.insert(q.value(0).toInt());
                });
    return found;
}

bool HoldRowNow(DBase& db, const char* table, qint32 id)
{
    return db.scalar(QStringLiteral("SELECT id FROM %1 WHERE id = ?").arg(QLatin1String(table)) + hold(db), {id})
        .isValid();
}

void requireContactNow(DBase& db, qint32 id)
{
    // Id 0 means no contact and passes without a query.
    if (id != 0 && !HoldRowNow(db, "clients", id))
        throw ContactGone{id};
}

QString contactGoneText()
{
    return QStringLiteral("Either this contact has been deleted or you do not have access to his/her information.");
}

} // namespace tavrell

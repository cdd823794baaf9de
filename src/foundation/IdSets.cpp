/*
 * Packs record ids into one text value and writes the SQL condition that unpacks it; both must be
 * made for the same engine.
 */
#include "foundation/IdSets.h"

#include <QStringList>

namespace tavrell {

QString boundIdSet(const DBase& db, const QList<qint32>& ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (qint32 id : ids)
        texts << QString::number(id);
    // Ids 3 and 7 give {3,7} or [3,7]; no ids give {} or [], which match nothing.
    return db.engine() == Engine::PostgreSQL ? u'{' + texts.join(u',') + u'}' : u'[' + texts.join(u',') + u']';
}

QString idAmong(const DBase& db, const QString& column)
{
    return db.engine() == Engine::PostgreSQL ? column + QStringLiteral(" = ANY (CAST(? AS bigint[]))")
                                             : column + QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

} // namespace tavrell

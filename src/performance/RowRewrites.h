#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace tavrell {
class DBase;
}

namespace tavrell::performance {

/// Rewrites rows of `table` in place, a few hundred per statement joining a
/// list of values by id: each of `rows` holds the row's id, then the values
/// of `columns` (names of the schema, values as callers see them). Sets
/// `lastedit` to `lastEdit` and, when a user is logged on, `lastmodby`; the
/// added stamps stay. Throws DbError.
void rewriteRowsById(DBase& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                     const QVariant& lastEdit);

/// Deletes the rows of `table` with the ids given, a few hundred per statement. Throws DbError.
void deleteRowsById(DBase& db, const QString& table, const QList<qint32>& ids);

} // namespace tavrell::performance

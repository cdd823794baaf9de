#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace tavrell {
class DBase;
}

namespace tavrell::performance {

/// Whether a write returns once the server has done it, or once it is sent.
enum class WriteEnd {
    Done,
    /// On PostgreSQL the last statement may still run on the server when
    /// the call returns (`DBase::sendStatement`): the connection's next
    /// statement waits for it and throws its failure.
    Sent,
};

/// Rewrites rows of `table` in place, a few hundred per statement joining a
/// list of values by id: each of `rows` holds the row's id, then the values
/// of `columns` (names of the schema, values as callers see them). Sets
/// `lastedit` to `lastEdit` and, when a user is logged on, `lastmodby`; the
/// added stamps stay. Throws DbError.
void rewriteRowsById(DBase& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                     const QVariant& lastEdit, WriteEnd end = WriteEnd::Done);

/// Adds `rows` (the values of `columns` in order) to `table` as
/// `DBase::bulkInsert` does; with `WriteEnd::Sent` on PostgreSQL as one
/// INSERT from one bound array per column for thousands of rows, sent
/// without waiting for the server. Throws DbError.
void insertRows(DBase& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                WriteEnd end = WriteEnd::Done);

/// Deletes the rows of `table` with the ids given, a few hundred per statement. Throws DbError.
void deleteRowsById(DBase& db, const QString& table, const QList<qint32>& ids);

} // namespace tavrell::performance

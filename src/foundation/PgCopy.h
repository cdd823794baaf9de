#pragma once

#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

typedef struct pg_conn PGconn;

namespace tavrell {

/// The libpq connection under a Qt PostgreSQL connection; nullptr for any
/// other (or a closed) connection.
PGconn* pgConnection(const QSqlDatabase& connection);

/// Writes rows into a table of a PostgreSQL connection through COPY, the
/// server's own bulk path: one stream instead of one statement per batch.
/// Each value of `rows` is brought to its stored form for the column's type
/// as every other write does. `table` and `columns` are names checked against
/// the schema by the caller. Runs inside the caller's
/// transaction; throws DbError when the server refuses the data.
/// False, with nothing written, when the connection is not a PostgreSQL one
/// this process can reach; the caller then inserts by statements.
bool copyRowsIntoTable(QSqlDatabase& connection, const SqlDialect& dialect, const QString& table,
                       const QStringList& columns, const QList<ColumnType>& types, const QList<QVariantList>& rows);

/// One stored value (Null, bool, integer, double, QString, QByteArray) in COPY's text form (`\N` for Null, escapes for the
/// characters that separate values and rows).
void appendCopyValue(QByteArray& out, const QVariant& value);

} // namespace tavrell

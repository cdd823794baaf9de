#pragma once

#include "foundation/BulkRows.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QIODevice>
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
/// as every other write does, read where the caller holds it (no copy of
/// the batch is made). `table` and `columns` are names checked against
/// the schema by the caller. Runs inside the caller's
/// transaction; throws DbError when the server refuses the data.
/// False, with nothing written, when the connection is not a PostgreSQL one
/// this process can reach; the caller then inserts by statements.
bool copyRowsIntoTable(QSqlDatabase& connection, const SqlDialect& dialect, const QString& table,
                       const QStringList& columns, const QList<ColumnType>& types, const BulkRowsView& rows);

/// Writes the bytes of `file` (`size` of them, from where it stands) into
/// `table (seq, piece)` of a PostgreSQL connection, as pieces of `pieceSize`
/// numbered from 0, through COPY in its binary form: a document's bytes
/// travel as they are rather than as twice as many hex digits for the server
/// to parse. `table` is the caller's own name. Runs inside the caller's
/// transaction; throws DbError when the server refuses the data or the file
/// cannot be read whole. False, with nothing written, when the connection is
/// not a PostgreSQL one this process can reach.
bool copyFileIntoPieces(QSqlDatabase& connection, const QString& table, QIODevice& file, const QString& fileName,
                        qint64 size, qint64 pieceSize);
/// One stored value (Null, bool, integer, double, QString, QByteArray) in COPY's text form (`\N` for Null, escapes for the
/// characters that separate values and rows).
void appendCopyValue(QByteArray& out, const QVariant& value);
/// Stored values (as `appendCopyValue` takes them; no binary data) as the
/// text of one PostgreSQL array, bound as a single value and cast to the
/// array type of their column: a statement of thousands of rows binds a
/// value per column instead of one per row and column.
QString arrayOfStored(const QVariantList& values);

} // namespace tavrell

#pragma once

#include "foundation/BulkRows.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

#include <optional>

typedef struct sqlite3 sqlite3;

namespace tavrell {

class SqliteStatements;

/// The SQLite handle under a Qt SQLite connection; nullptr for any other (or
/// a closed) connection.
sqlite3* sqliteConnection(const QSqlDatabase& connection);

/// Writes rows into a table of a SQLite connection through SQLite's own
/// statement interface: one prepared statement of a few rows, bound and run
/// again for every few rows (one more for the rest). A bulk load spends its
/// time in the engine rather than in turning positions into placeholder
/// names and values into the driver's copies, as binding through the Qt
/// driver does. Each value of
/// `rows` is brought to its stored form for the column's type and bound as
/// the Qt driver binds it (a null text, bytes or date as NULL). When
/// `firstKey` is above 0 the key column is the first of `columns` and the
/// rows take the keys from `firstKey` on. `table` and `columns` are names
/// checked against the schema by the caller. Runs inside the caller's
/// transaction. Returns the error when SQLite refuses a row, in the form the
/// Qt driver reports it (its primary result code as the native code); the
/// rows of that statement are not stored, those before it are, for the
/// caller to roll back. A text that cannot be stored (see StorableText)
/// is refused as SQLite's misuse, before it is bound, for the caller to
/// name. With `kept` the statements are the connection's
/// kept ones, prepared once for all the batches of a load.
std::optional<QSqlError> insertRowsIntoTable(sqlite3* db, const SqlDialect& dialect, const QString& table,
                                             const QStringList& columns, const QList<ColumnType>& types,
                                             const BulkRowsView& rows, qint64 firstKey, SqliteStatements* kept = nullptr);

} // namespace tavrell

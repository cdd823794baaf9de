#include "foundation/SqliteRows.h"

#include "foundation/StoredRows.h"

#include <QDateTime>
#include <QSqlDriver>

#include <sqlite3.h>

namespace tavrell {

sqlite3* sqliteConnection(const QSqlDatabase& connection)
{
    if (!connection.isOpen() || !connection.driver())
        return nullptr;
    const QVariant handle = connection.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

namespace {

// What the Qt driver binds as NULL: a null variant, and a null text, bytes
// or date in one (a row built of default texts leaves its columns Null).
bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

QSqlError errorOf(sqlite3* db, int code, const char* what)
{
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                     QString::number(code & 0xff));
}

} // namespace

std::optional<QSqlError> insertRowsIntoTable(sqlite3* db, const SqlDialect& dialect, const QString& table,
                                             const QStringList& columns, const QList<ColumnType>& types,
                                             const QList<QVariantList>& rows, qint64 firstKey)
{
    const QByteArray sql = (QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, columns.join(QStringLiteral(", ")))
                            + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')')
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QSqlError error = errorOf(db, rc, "Unable to execute statement");
        sqlite3_finalize(stmt);
        return error;
    }
    const int keyed = firstKey > 0 ? 1 : 0;
    std::optional<QSqlError> failed;
    for (qsizetype r = 0; r < rows.size() && !failed; ++r) {
        const QVariantList& row = rows[r];
        if (keyed)
            sqlite3_bind_int64(stmt, 1, firstKey + r);
        for (qsizetype c = 0; c < row.size() && !failed; ++c) {
            const QVariant stored = dialect.toStorage(row[c], types[c]);
            const int at = int(c) + 1 + keyed;
            if ((rc = isNullValue(stored) ? sqlite3_bind_null(stmt, at) : bindStoredValue(stmt, at, stored)) != SQLITE_OK)
                failed = errorOf(db, rc, "Unable to bind parameters");
        }
        if (!failed && (rc = sqlite3_step(stmt)) != SQLITE_DONE)
            failed = errorOf(db, rc, "Unable to fetch row");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return failed;
}

} // namespace tavrell

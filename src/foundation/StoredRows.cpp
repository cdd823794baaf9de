/*
 * Runs SQL straight on a SQLite handle, keeping compiled statements by their text so that repeated
 * SQL is compiled once. Reading and executing both fetch their statement from that store, bind the
 * values by position and step it, with a guard that resets it however the call ends. Rows read are
 * handed to a sink one at a time as views into SQLite's memory. Failures become DbError with the
 * engine's message. Transactions are left to the caller.
 */
#include "foundation/StoredRows.h"

#include "foundation/DbError.h"

#include <QSqlError>

#include <algorithm>
#include <sqlite3.h>

namespace tavrell {

QVariant StoredValue::toVariant() const
{
    switch (storage) {
    case Storage::Null: return QVariant();
    case Storage::Integer: return QVariant(qlonglong(integer));
    case Storage::Real: return QVariant(real);
    // Text and blob bytes are copied, so the variant outlives the row that `bytes` points into.
    case Storage::Text: return QVariant(QString::fromUtf8(bytes, size));
    case Storage::Blob: return QVariant(QByteArray(bytes, size));
    }
    return QVariant();
}

// `index` counts from 1, as SQLite does. The result code is returned rather than thrown, for the
// caller to report with its SQL.
int bindStoredValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // The local bytes are gone on return, so SQLITE_TRANSIENT makes SQLite take its own copy,
        // here and for the texts below.
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return sqlite3_bind_int(statement, index, value.toInt());
    // These types can exceed 32 bits signed: an unsigned 3000000000 would not fit
    // sqlite3_bind_int.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QDateTime: {
        const QByteArray text = value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

// Owns its statement: erasing the entry finalizes it, and a null statement is accepted.
struct SqliteStatements::Entry {
    QString sql;
    sqlite3_stmt* statement = nullptr;
    ~Entry() { sqlite3_finalize(statement); }
};

namespace {

// Must be called before anything else uses the connection, since sqlite3_errmsg tells of the
// latest call. In a throw it runs before the stack unwinds, so ResetOnExit cannot disturb the
// message.
DbError sqliteError(sqlite3* db, int code, const QString& driverText, const QString& sql)
{
    return DbError::fromSql(QSqlError(driverText, QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                                      QString::number(code)),
                            sql);
}

/// Resets a kept statement and clears its values however its use ends.
struct ResetOnExit {
    sqlite3_stmt* statement;
    ~ResetOnExit()
    {
        // A reset alone keeps the bound values; clearing them also frees the copies SQLite made.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

bool onlySpaceOrComments(const char* tail)
{
    if (!tail)
        return true;
    for (const char* p = tail; *p; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ';')
            continue;
        return false;
    }
    return true;
}

} // namespace

SqliteStatements::SqliteStatements(sqlite3* db) : m_db(db) {}

// Must happen while the connection is still open: SQLite will not fully close one that has
// unfinalized statements.
SqliteStatements::~SqliteStatements()
{
    clear();
}

void SqliteStatements::clear()
{
    m_entries.clear();
}

// Entries are ordered by last use, the oldest in front: with A, B, C held, asking for A leaves B,
// C, A. The vector holds pointers, so moving them leaves each Entry in place. The reference lasts
// until the entry is evicted or the store cleared.
SqliteStatements::Entry& SqliteStatements::prepared(const QString& sql)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->sql == sql; });
    if (found != m_entries.end()) {
        // The one just used moves to the end, away from eviction.
        std::rotate(found, found + 1, m_entries.end());
        return *m_entries.back();
    }
    // Must live until the tail is checked, because `tail` points into it.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                                      &tail);
    if (rc != SQLITE_OK) {
        // After a failed compile the statement is null, so this does nothing and the error message
        // stays intact.
        sqlite3_finalize(statement);
        throw sqliteError(m_db, rc, QStringLiteral("Unable to execute statement"), sql);
    }
    // SQLite compiles only the first statement and points `tail` at the rest. A second one, as in
    // `SELECT 1; SELECT 2`, is refused rather than silently left out.
    if (!onlySpaceOrComments(tail)) {
        sqlite3_finalize(statement);
        throw DbError(DbError::Kind::Other, QStringLiteral("Unable to execute multiple statements at a time"), sql);
    }
    constexpr size_t MaxStatements = 64;
    // Evicts only after the new text has compiled, so faulty SQL never costs a kept statement.
    if (m_entries.size() >= MaxStatements)
        m_entries.erase(m_entries.begin());
    auto entry = std::make_unique<Entry>();
    entry->sql = sql;
    entry->statement = statement;
    m_entries.push_back(std::move(entry));
    return *m_entries.back();
}

// The statement stays owned by this store: the caller must not finalize it, but has to reset it
// and clear its values after use. The pointer goes stale once enough other texts evict its entry.
sqlite3_stmt* SqliteStatements::kept(const QString& sql)
{
    return prepared(sql).statement;
}

void SqliteStatements::read(const QString& sql, const QVariantList& params, StoredRowSink& sink)
{
    sqlite3_stmt* statement = prepared(sql).statement;
    // Reset on every way out: a statement left stepping holds a read
    // snapshot that hides other workstations' writes and blocks our own.
    const ResetOnExit reset{statement};

    // SQLite would take an unbound mark as NULL without complaint, so a wrong count is refused
    // here.
    if (params.size() != sqlite3_bind_parameter_count(statement))
        throw DbError(DbError::Kind::Other, QStringLiteral("Parameter count mismatch"), sql);
    for (int i = 0; i < params.size(); ++i)
        if (const int rc = bindStoredValue(statement, i + 1, params[i]); rc != SQLITE_OK)
            throw sqliteError(m_db, rc, QStringLiteral("Unable to bind parameters"), sql);

    // The first step comes before the columns are named: a statement kept
    // from before a change of the table is compiled again by that step, and
    // only then names the columns the table has now.
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw sqliteError(m_db, rc, QStringLiteral("Unable to fetch row"), sql);
    // An empty result is already SQLITE_DONE here: the sink still gets the column names, then no
    // rows.
    const int count = sqlite3_column_count(statement);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(sqlite3_column_name(statement, i)).remove(u'"');
    sink.columns(names);

    // Reused for every row. Only the fields belonging to `storage` are set, so the others may hold
    // leftovers of an earlier row.
    std::vector<StoredValue> values(static_cast<size_t>(count));
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement)) {
        for (int i = 0; i < count; ++i) {
            StoredValue& v = values[static_cast<size_t>(i)];
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                v.storage = StoredValue::Storage::Integer;
                v.integer = sqlite3_column_int64(statement, i);
                break;
            case SQLITE_FLOAT:
                v.storage = StoredValue::Storage::Real;
                v.real = sqlite3_column_double(statement, i);
                break;
            case SQLITE_TEXT:
                v.storage = StoredValue::Storage::Text;
                // The text is asked for before its size, so that the size is that of the UTF-8
                // form. The pointer is good only until the next step: a sink that keeps the value
                // must copy it.
                v.bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                v.size = sqlite3_column_bytes(statement, i);
                break;
            case SQLITE_BLOB:
                v.storage = StoredValue::Storage::Blob;
                v.bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
                v.size = sqlite3_column_bytes(statement, i);
                break;
            default: v.storage = StoredValue::Storage::Null; break;
            }
        }
        sink.row(values.data(), count);
    }
    // Any code but SQLITE_ROW ends the loop, so a failure midway throws here after the sink has
    // already received the earlier rows.
    if (rc != SQLITE_DONE)
        throw sqliteError(m_db, rc, QStringLiteral("Unable to fetch row"), sql);
}

qint64 SqliteStatements::changeCount() const
{
    // A running total since the connection was opened, changes by triggers included; the
    // difference between two calls tells what was written between them.
    return sqlite3_total_changes64(m_db);
}

// Runs the statement once per list of values and adds up the rows changed: two lists changing 1
// and 3 rows return 4. If the third list fails, the first two have already run, and undoing them
// is up to the caller. With no lists the SQL is still compiled, so faulty text throws.
qint64 SqliteStatements::execute(const QString& sql, const QList<QVariantList>& rows)
{
    sqlite3_stmt* statement = prepared(sql).statement;
    const ResetOnExit reset{statement};
    const int marks = sqlite3_bind_parameter_count(statement);
    qint64 changed = 0;
    for (const QVariantList& params : rows) {
        if (params.size() != marks)
            throw DbError(DbError::Kind::Other, QStringLiteral("Parameter count mismatch"), sql);
        for (int i = 0; i < marks; ++i)
            if (const int rc = bindStoredValue(statement, i + 1, params[i]); rc != SQLITE_OK)
                throw sqliteError(m_db, rc, QStringLiteral("Unable to bind parameters"), sql);
        int rc = sqlite3_step(statement);
        // Rows the statement returns, as with RETURNING, are stepped over and dropped so that it
        // runs to its end.
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE)
            throw sqliteError(m_db, rc, QStringLiteral("Unable to execute statement"), sql);
        // Counts rows changed directly by the statement, not those changed by triggers.
        changed += sqlite3_changes64(m_db);
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the next
        // list needs this.
        sqlite3_reset(statement);
    }
    return changed;
}

} // namespace tavrell

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrell {

/// One value of a row as the engine holds it, before the driver turns it
/// into a QVariant: the storage class and the bytes or number behind it.
/// Text and blob bytes belong to the engine and are valid only while the
/// row is being handed over.
struct StoredValue {
    enum class Storage : quint8 { Null, Integer, Real, Text, Blob };
    Storage storage = Storage::Null;
    qint64 integer = 0;
    double real = 0;
    const char* bytes = nullptr;  // text as UTF-8, or the blob
    int size = 0;

    /// The value as the Qt driver would have handed it over, for readers
    /// that have no quicker way of their own for an unusual stored form.
    QVariant toVariant() const;
};

/// Binds one value (already in its stored form) to a SQLite statement in the
/// forms the Qt driver binds, so a statement finds and writes the same rows
/// whichever way it is run. An invalid or null variant is NULL.
int bindStoredValue(sqlite3_stmt* statement, int index, const QVariant& value);

/// Takes the rows of a read one by one, in the engine's own form.
class StoredRowSink {
public:
    virtual ~StoredRowSink() = default;
    virtual void columns(const QStringList& names) = 0;
    virtual void row(const StoredValue* values, int count) = 0;
};

/// SQLite statements prepared once and kept for reuse, read straight from
/// the engine: a cursor that reads every row at once pays for the values it
/// keeps, not for a driver object per value. The statements are finalised
/// by `clear()`, which must run before the connection closes.
class SqliteStatements {
public:
    explicit SqliteStatements(sqlite3* db);
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements&) = delete;
    SqliteStatements& operator=(const SqliteStatements&) = delete;

    /// Runs `sql` with `params` (already in their bindable form) and hands
    /// every row to `sink`; the statement is reset before returning, also
    /// when the sink throws, so no read snapshot stays open. Throws DbError.
    void read(const QString& sql, const QVariantList& params, StoredRowSink& sink);
    /// Runs the action statement `sql` once for each of `rows` (the values
    /// of its marks, already in their bindable form) and returns the rows
    /// it touched. Throws DbError at the first row refused.
    qint64 execute(const QString& sql, const QList<QVariantList>& rows);
    /// The statement of `sql`, prepared once and kept, for a caller that
    /// binds and steps it itself: it resets the statement after every use
    /// and clears its values before the memory they point into goes.
    /// Throws DbError.
    sqlite3_stmt* kept(const QString& sql);
    /// The rows this connection has changed since it opened.
    qint64 changeCount() const;
    void clear();

private:
    struct Entry;
    Entry& prepared(const QString& sql);

    sqlite3* m_db = nullptr;
    std::vector<std::unique_ptr<Entry>> m_entries;  // least recently used first
};

} // namespace tavrell

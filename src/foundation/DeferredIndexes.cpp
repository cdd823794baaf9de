#include "foundation/DeferredIndexes.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/SqliteRows.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace tavrell {

namespace {

QString quotedName(QString name)
{
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Whether a statement of the connection has begun reading and not finished:
// the engine drops no index under it ("database table is locked").
bool readingUnderWay(sqlite3* handle)
{
    for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
        if (sqlite3_stmt_busy(s))
            return true;
    return false;
}

} // namespace

void DeferredIndexes::deferForLoad(const QString& table, qint64 incoming)
{
    if (m_db.engine() != Engine::SQLite || incoming <= 0)
        return;
    if (m_db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("The indexes of %1 can be set aside only inside a transaction.").arg(table));
    const TableDef* t = m_db.schema().table(table);
    if (!t)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a table of the database.").arg(table));
    if (incoming < m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + SqlDialect::identifier(t->name)).toLongLong())
        return;
    // With a read under way the indexes are kept up row by row, as always.
    if (sqlite3* handle = sqliteConnection(m_db.connection()); !handle || readingUnderWay(handle))
        return;
    // Indexes made by CREATE INDEX that are not unique: those of the key and
    // of UNIQUE constraints, and unique ones, stay to refuse what they refuse.
    QList<Index> found;
    m_db.readRows(QStringLiteral("SELECT m.name, m.sql FROM pragma_index_list(?) AS l "
                                 "JOIN sqlite_master AS m ON m.type = 'index' AND m.name = l.name "
                                 "WHERE l.\"unique\" = 0 AND l.origin = 'c' AND m.sql IS NOT NULL ORDER BY m.rowid"),
                  {t->name}, [&](QSqlQuery& q) {
                      while (q.next())
                          found.append({q.value(0).toString(), q.value(1).toString()});
                  });
    if (found.isEmpty())
        return;
    // Dropping an index drops the planner's statistics of it: kept here to
    // be written back with the index.
    QStringList names;
    for (const Index& i : found)
        names.append(i.name);
    QStringList statTables;
    m_db.readRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('sqlite_stat1', 'sqlite_stat4') "
                                 "ORDER BY name"),
                  {}, [&](QSqlQuery& q) {
                      while (q.next())
                          statTables.append(q.value(0).toString());
                  });
    for (const QString& statTable : statTables) {
        Statistic s;
        s.table = statTable;
        QVariantList params{t->name};
        for (const QString& n : names)
            params.append(n);
        m_db.readRows(QStringLiteral("SELECT * FROM %1 WHERE tbl = ? AND idx IN (%2) ORDER BY rowid")
                          .arg(statTable, QStringList(names.size(), QStringLiteral("?")).join(u',')),
                      params, [&](QSqlQuery& q) {
                          const QSqlRecord rec = q.record();
                          for (int c = 0; c < rec.count(); ++c)
                              s.columns.append(rec.fieldName(c));
                          while (q.next()) {
                              QVariantList row;
                              for (int c = 0; c < rec.count(); ++c)
                                  row.append(q.value(c));
                              s.rows.append(row);
                          }
                      });
        if (!s.rows.isEmpty())
            m_statistics.append(s);
    }
    for (const Index& i : found) {
        m_db.Execute(QStringLiteral("DROP INDEX ") + quotedName(i.name));
        m_indexes.append(i);
    }
}

namespace {

// The one whole number a pragma of the connection reads; -1 when it reads none.
int pragmaNumber(sqlite3* handle, const char* sql)
{
    int value = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// An index's sort on temporary storage of the engine's default, for the
// builds of a load. With every temporary thing in memory (the office's
// setting, see DBase) the engine's sorter takes a block of the heap for
// each row and holds them all whatever their number; otherwise it fills
// one growing block up to the page cache's size and only beyond that writes
// sorted runs to a file of its own: some 15 % less time for the contact
// table's indexes, and memory that stops at the cache's 64 MB. The engine makes the
// change only where it loses nothing: inside a transaction it refuses it
// while temporary tables are open (the builds then sort in memory as ever).
// The setting the connection had comes back after the builds, within the
// same transaction, also when one of them fails.
class SortOnDefaultStorage {
public:
    explicit SortOnDefaultStorage(const DBase& db)
    {
        m_handle = db.engine() == Engine::SQLite ? sqliteConnection(db.connection()) : nullptr;
        if (!m_handle || sqlite3_get_autocommit(m_handle))
            return;
        m_was = pragmaNumber(m_handle, "PRAGMA temp_store");
        if (m_was != 2 || sqlite3_exec(m_handle, "PRAGMA temp_store = DEFAULT", nullptr, nullptr, nullptr) != SQLITE_OK)
            m_handle = nullptr;
    }
    ~SortOnDefaultStorage()
    {
        if (m_handle)
            sqlite3_exec(m_handle, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    }
    SortOnDefaultStorage(const SortOnDefaultStorage&) = delete;
    SortOnDefaultStorage& operator=(const SortOnDefaultStorage&) = delete;

private:
    sqlite3* m_handle = nullptr;   // the connection whose setting comes back
    int m_was = -1;
};

} // namespace

void DeferredIndexes::rebuild()
{
    {
        const SortOnDefaultStorage sorting(m_db);
        while (!m_indexes.isEmpty()) {
            m_db.Execute(m_indexes.first().definition);
            m_indexes.removeFirst();
        }
    }
    for (const Statistic& s : std::as_const(m_statistics)) {
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(s.table, s.columns.join(u','), QStringList(s.columns.size(), QStringLiteral("?")).join(u','));
        for (const QVariantList& row : s.rows)
            m_db.Execute(sql, row);
    }
    m_statistics.clear();
}

} // namespace tavrell

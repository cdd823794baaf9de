#include "foundation/SchemaUpgrade.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Schema.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace tavrell {

namespace {

/// The columns the database holds, by lower-case table and column name,
/// with each column's declared type (on PostgreSQL its domain when it has one).
using StoredColumns = QHash<QString, QHash<QString, QString>>;

StoredColumns storedColumns(DBase& db)
{
    StoredColumns stored;
    const bool pg = db.engine() == Engine::PostgreSQL;
    // The system catalogs rather than information_schema: its views take tens
    // of milliseconds on an office's hundred tables, at every log-on.
    QSqlQuery q = db.run(pg ? QStringLiteral("SELECT c.relname, a.attname, "
                                             "CASE WHEN t.typtype = 'd' THEN t.typname "
                                             "WHEN t.typname = 'bytea' AND a.attstorage <> 'e' THEN 'bytea compressed' "
                                             "ELSE format_type(a.atttypid, NULL) END "
                                             "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                             "JOIN pg_type t ON t.oid = a.atttypid "
                                             "WHERE c.relnamespace = (SELECT oid FROM pg_namespace "
                                             "WHERE nspname = current_schema()) "
                                             "AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped")
                            : QStringLiteral("SELECT m.name, p.name, p.type FROM sqlite_master m, "
                                             "pragma_table_info(m.name) p WHERE m.type = 'table'"),
                         {}, true);
    while (q.next())
        stored[q.value(0).toString().toLower()].insert(q.value(1).toString().toLower(), q.value(2).toString());
    return stored;
}

QSet<QString> storedIndexes(DBase& db)
{
    QSet<QString> names;
    QSqlQuery q = db.run(db.engine() == Engine::PostgreSQL
                             ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                             : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"),
                         {}, true);
    while (q.next())
        names.insert(q.value(0).toString().toLower());
    return names;
}

/// How many units of a price one stored unit of an older column is: money
/// kept ten-thousandths, a double kept the price itself. 0 for a column that
/// is a price already (or of a form nobody wrote, which is left as it is).
qint64 legacyPriceFactor(const SqlDialect& dialect, const QString& declared)
{
    const QString type = declared.toLower();
    if (type == dialect.priceTypeName().toLower())
        return 0;
    if (type == u"integer" || type == u"bigint")
        return Price::Scale / Currency::Scale;
    if (type == u"real" || type == u"double precision")
        return Price::Scale;
    return 0;
}

void convertPriceColumn(DBase& db, const TableDef& table, const ColumnDef& column, qint64 factor)
{
    const SqlDialect& dialect = db.dialect();
    const QString name = SqlDialect::identifier(column.name);
    if (db.engine() == Engine::PostgreSQL) {
        db.Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING round(%2 * %4)::bigint")
                       .arg(table.name, name, dialect.priceTypeName())
                       .arg(factor));
        return;
    }
    // SQLite keeps a column's declared type for good: the values move to a
    // new column that takes the old one's name.
    const QString staged = column.name + QStringLiteral("_price");
    db.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table.name, staged, dialect.priceTypeName()));
    db.Execute(QStringLiteral("UPDATE %1 SET %2 = CAST(round(%3 * %4) AS INTEGER)").arg(table.name, staged, name).arg(factor));
    db.Execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table.name, name));
    db.Execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table.name, staged, name));
}

/// Whether a column the schema keeps as a double was kept in whole numbers
/// by an earlier build (a report control's font size).
bool keptWhole(const QString& declared)
{
    const QString type = declared.toLower();
    return type == u"integer" || type == u"bigint" || type == u"smallint";
}

/// Widens a whole-number column to a double; the values it holds read as before.
void widenToDouble(DBase& db, const TableDef& table, const ColumnDef& column)
{
    const SqlDialect& dialect = db.dialect();
    const QString name = SqlDialect::identifier(column.name);
    if (db.engine() == Engine::PostgreSQL) {
        db.Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE double precision USING %2::double precision")
                       .arg(table.name, name));
        return;
    }
    const QString staged = column.name + QStringLiteral("_real");
    db.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table.name, staged, dialect.columnSql(column, false)));
    db.Execute(QStringLiteral("UPDATE %1 SET %2 = CAST(%3 AS REAL)").arg(table.name, staged, name));
    db.Execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table.name, name));
    db.Execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table.name, staged, name));
}

bool priceTypeExists(DBase& db)
{
    if (db.engine() != Engine::PostgreSQL)
        return true;
    return db.run(QStringLiteral("SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
                                 "WHERE t.typname = 'unit_price' AND n.nspname = current_schema()"),
                  {}, true)
        .next();
}

/// Whether two rows of `table` share the values of a unique index's columns
/// (names from the schema, never from data).
bool holdsDuplicates(DBase& db, const TableDef& table, const IndexDef& index)
{
    QStringList columns;
    for (const QString& c : index.columns)
        columns << SqlDialect::identifier(c);
    const QString list = columns.join(QStringLiteral(", "));
    const QString where = index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where;
    return db.run(QStringLiteral("SELECT 1 FROM %1%2 GROUP BY %3 HAVING count(*) > 1 LIMIT 1").arg(table.name, where, list),
                  {}, true)
        .next();
}

/// Indexes an earlier build made that the office keeps no more: another
/// index serves their reads, and each costs every write of its table.
const char* const RetiredIndexes[] = {"ix_trans_open_lots", "ix_trans_buyid"};

} // namespace

void upgradeOfficeSchema(DBase& db)
{
    const StoredColumns stored = storedColumns(db);
    if (!stored.contains(QStringLiteral("sysinfo")))
        return;
    const SqlDialect& dialect = db.dialect();

    // Everything to do is found first, so that a current database is only read.
    struct Step {
        const TableDef* table;
        const ColumnDef* column;
        qint64 factor; // 0: add the column, -1: widen it to a double
    };
    QList<Step> steps;
    // Binary columns an older build left compressed on the server: stored
    // as they come from now on (values already stored stay as they are).
    QStringList storage;
    QList<QPair<const TableDef*, const IndexDef*>> indexes;
    // Tables an earlier build did not have yet: made as a new office has
    // them, so that what reads or writes them finds them.
    QList<const TableDef*> tables;
    const QSet<QString> indexNames = storedIndexes(db);
    for (const TableDef& t : db.schema().tables()) {
        const auto columns = stored.constFind(t.name.toLower());
        if (columns == stored.constEnd()) {
            tables.append(&t);
            continue;
        }
        for (const ColumnDef& c : t.columns) {
            const auto declared = columns->constFind(c.name.toLower());
            if (declared == columns->constEnd() || *declared == QLatin1String("bytea compressed"))
                if (const QString sql = dialect.binaryStorageSql(t, c); !sql.isEmpty())
                    storage << sql;
            if (declared == columns->constEnd())
                steps.append({&t, &c, 0});
            else if (c.type == ColumnType::Price) {
                if (const qint64 factor = legacyPriceFactor(dialect, *declared))
                    steps.append({&t, &c, factor});
            } else if (c.type == ColumnType::Double && keptWhole(*declared)) {
                steps.append({&t, &c, -1});
            }
        }
        for (const IndexDef& i : t.indexes)
            if (!indexNames.contains(i.name.toLower()) && !dialect.createIndexSql(t, i).isEmpty()
                // Rows that break it stay until someone mends them; the office is only read meanwhile.
                && !(i.onlyWhenUnique && holdsDuplicates(db, t, i)))
                indexes.append({&t, &i});
    }
    QStringList retired;
    for (const char* name : RetiredIndexes)
        if (indexNames.contains(QString::fromLatin1(name)))
            retired << QString::fromLatin1(name);
    // Those an earlier build made on both engines that the schema makes on
    // SQLite only (IndexDef::keyOrder).
    for (const TableDef& t : db.schema().tables())
        for (const IndexDef& i : t.indexes)
            if (i.keyOrder && dialect.createIndexSql(t, i).isEmpty() && indexNames.contains(i.name.toLower()))
                retired << i.name;
    if (steps.isEmpty() && indexes.isEmpty() && retired.isEmpty() && storage.isEmpty() && tables.isEmpty())
        return;

    DBase::Transaction tx(db);
    if (!tables.isEmpty())
        db.createTypes();
    for (const TableDef* t : std::as_const(tables)) {
        db.createTable(*t);
        db.createIndexes(*t);
    }
    bool priceType = priceTypeExists(db);
    for (const Step& s : steps) {
        if (s.column->type == ColumnType::Price && !priceType) {
            db.Execute(dialect.createPriceTypeSql());
            priceType = true;
        }
        if (s.factor < 0)
            widenToDouble(db, *s.table, *s.column);
        else if (s.factor == 0)
            db.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                           .arg(s.table->name, SqlDialect::identifier(s.column->name), dialect.columnSql(*s.column, false)));
        else
            convertPriceColumn(db, *s.table, *s.column, s.factor);
    }
    for (const QString& sql : storage)
        db.Execute(sql);
    for (const auto& [table, index] : indexes) {
        if (index->unique && holdsDuplicates(db, *table, *index)) {
            // The rows an older build let in stay: the index still serves reads.
            IndexDef plain = *index;
            plain.unique = false;
            db.Execute(dialect.createIndexSql(*table, plain));
        } else {
            db.Execute(dialect.createIndexSql(*table, *index));
        }
    }
    for (const QString& name : retired)
        db.Execute(QStringLiteral("DROP INDEX %1").arg(name));
    tx.commit();
}

void upgradeOfficeSchemaOfThisVersion(DBase& db)
{
    QVariant stored;
    try {
        stored = db.scalar(QStringLiteral("SELECT dbversion FROM sysinfo"));
    } catch (const DbError&) {
        return; // no office, or no version to read: the logon says so
    }
    // Read as the logon's version check reads it.
    bool ok = false;
    const double version = stored.toString().trimmed().toDouble(&ok);
    if (ok && version == Schema::version().toDouble())
        upgradeOfficeSchema(db);
}

} // namespace tavrell

/*
 * Writes many rows of a schema table with few statements, changing or deleting them by id or
 * adding them. Table and column names are looked up in the schema, whose types drive both the SQL
 * casts and the conversion of values to their stored form. On PostgreSQL a rewrite, and an insert
 * that need not wait, turns the rows into one array per column for `unnest`; other engines get a
 * `VALUES` list or `bulkInsert`. Work is cut into batches and no transaction is opened here, so a
 * caller that needs all batches or none opens one itself, as `DoPriceSave` does.
 */
#include "performance/RowRewrites.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/PgCopy.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "foundation/StorableText.h"

#include <vector>

namespace tavrell::performance {

namespace {
// Bounds the values bound per statement: rewriting 4 columns with a user logged on binds up to 400
// * 5 + 2 = 2002.
constexpr qsizetype RowsPerStatement = 400;
/// On PostgreSQL the rows go as one array per column: the server plans one
/// statement for thousands of rows instead of one per few hundred with a
/// bound value for every row and column.
constexpr qsizetype RowsPerArrayStatement = 5000;

/// The column's type as a cast names it: a collation, a default and a
/// promise of no Null belong to a column, not to a cast.
QString castType(const SqlDialect& dialect, const ColumnDef& column)
{
    ColumnDef bare = column;
    bare.notNull = false;
    bare.defaultSql.clear();
    const QString type = dialect.columnSql(bare, false);
    // Cuts the type before its collation, so a text like `VARCHAR(20) COLLATE x` gives
    // `VARCHAR(20)`.
    const qsizetype collate = type.indexOf(QLatin1String(" COLLATE"), 0, Qt::CaseInsensitive);
    return collate < 0 ? type : type.left(collate);
}

/// The schema's table of that name. Throws DbError when there is none.
const TableDef& tableOf(const DBase& db, const QString& table)
{
    // A table name cannot be a bound value and goes into the SQL as text, so an unknown one stops
    // here before a statement is built.
    const TableDef* t = db.schema().table(table);
    if (!t)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a table of the database.").arg(table));
    return *t;
}

/// The table's column of that name. Throws DbError when there is none.
const ColumnDef& columnOf(const TableDef& t, const QString& column)
{
    const ColumnDef* c = t.column(column);
    if (!c)
        throw DbError(DbError::Kind::MissingObject,
                      QStringLiteral("'%1' is not a column of table %2.").arg(column, t.name));
    return *c;
}
}

// Both branches share the SET text and its leading values in `common`; they differ in how the new
// values become the joined row source `v`. Each row must hold `columns.size() + 1` values, since
// they are read by position. `end` matters only in the PostgreSQL branch.
void rewriteRowsById(DBase& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                     const QVariant& lastEdit, WriteEnd end)
{
    if (rows.isEmpty())
        return;
    const TableDef* t = &tableOf(db, table);
    const SqlDialect& dialect = db.dialect();
    QList<ColumnType> types;
    // Values in a joined list have no target column to take a type from, so each is cast. The
    // first cast is for the id, described by a nameless Long column.
    QStringList casts{QStringLiteral("CAST(? AS %1)").arg(dialect.columnSql({{}, ColumnType::Long}, false))};
    QString set = QStringLiteral("UPDATE %1 SET lastedit = ?").arg(t->name);
    // These values fill the marks of the SET clause, which come first in the text, so they must
    // precede the row values in every batch.
    QVariantList common{dialect.toStorage(lastEdit, ColumnType::Date)};
    if (db.currentUserId() != 0) {
        set += QStringLiteral(", lastmodby = ?");
        common << db.currentUserId();
    }
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const ColumnDef* column = &columnOf(*t, columns[c]);
        types << column->type;
        casts << QStringLiteral("CAST(? AS %1)").arg(castType(dialect, *column));
        // `column1` is the id, so `columns[0]` is `column2`. The `VALUES` branch names no columns
        // and relies on the engine's default names; the array branch spells out the same ones.
        set += QStringLiteral(", %1 = v.column%2").arg(SqlDialect::identifier(column->name)).arg(c + 2);
    }
    if (db.engine() == Engine::PostgreSQL) {
        QStringList arrays{QStringLiteral("CAST(? AS %1[])").arg(dialect.columnSql({{}, ColumnType::Long}, false))};
        QStringList names{QStringLiteral("column1")};
        for (qsizetype c = 0; c < columns.size(); ++c) {
            arrays << QStringLiteral("CAST(? AS %1[])").arg(castType(dialect, *t->column(columns[c])));
            names << QStringLiteral("column%1").arg(c + 2);
        }
        // `unnest` pairs the arrays by position: element i of each array makes row i of `v`.
        const QString sql = set + QStringLiteral(" FROM unnest(%1) AS v(%2) WHERE %3.id = v.column1")
                                      .arg(arrays.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")), t->name);
        // 12000 rows go out as batches of 5000, 5000 and 2000 with the same SQL text, since only
        // the array lengths change.
        for (qsizetype first = 0; first < rows.size(); first += RowsPerArrayStatement) {
            const qsizetype n = std::min(RowsPerArrayStatement, rows.size() - first);
            std::vector<QVariantList> stored(size_t(columns.size() + 1));
            for (QVariantList& column : stored)
                column.reserve(n);
            // Turns rows into columns. Each row appends one element to every array, which keeps
            // them equally long and aligned.
            for (qsizetype r = first; r < first + n; ++r) {
                const QVariantList& row = rows[r];
                stored[0] << row[0];
                for (qsizetype c = 0; c < columns.size(); ++c)
                    stored[size_t(c + 1)] << dialect.toStorage(row[c + 1], types[c]);
            }
            QVariantList values = common;
            for (const QVariantList& column : stored)
                values << arrayOfStored(column);
            // When `sendStatement` answers false, the same batch goes through `Execute`, so it is
            // written either way.
            if (end == WriteEnd::Sent && db.sendStatement(sql, values))
                continue;
            db.Execute(sql, values);
        }
        return;
    }
    const QString oneRow = u'(' + casts.join(QStringLiteral(", ")) + u')';
    // The text depends on the number of rows, so it is built for each batch: 900 rows give 400,
    // 400 and 100 tuples. The values follow row by row in the order of the marks.
    for (qsizetype first = 0; first < rows.size(); first += RowsPerStatement) {
        const qsizetype n = std::min(RowsPerStatement, rows.size() - first);
        QVariantList values = common;
        for (qsizetype r = first; r < first + n; ++r) {
            const QVariantList& row = rows[r];
            values << row[0];
            for (qsizetype c = 0; c < columns.size(); ++c)
                values << dialect.toStorage(row[c + 1], types[c]);
        }
        db.Execute(set + QStringLiteral(" FROM (VALUES ") + QStringList(n, oneRow).join(u',')
                       + QStringLiteral(") AS v WHERE %1.id = v.column1").arg(t->name),
                   values);
    }
}

void insertRows(DBase& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                WriteEnd end)
{
    if (rows.isEmpty())
        return;
    // Only a PostgreSQL insert that need not wait takes the array path below; `bulkInsert` handles
    // the rest.
    if (end == WriteEnd::Done || db.engine() != Engine::PostgreSQL) {
        db.bulkInsert(table, columns, rows);
        return;
    }
    const TableDef* t = &tableOf(db, table);
    const SqlDialect& dialect = db.dialect();
    QList<ColumnType> types;
    QStringList names;
    QStringList arrays;
    for (const QString& c : columns) {
        const ColumnDef& column = columnOf(*t, c);
        types << column.type;
        names << SqlDialect::identifier(column.name);
        arrays << QStringLiteral("CAST(? AS %1[])").arg(castType(dialect, column));
    }
    // The whole input is checked before the first batch leaves, so a bad row stops the insert with
    // nothing written. Equal row sizes also keep the arrays aligned.
    for (const QVariantList& row : rows) {
        if (row.size() != columns.size())
            throw DbError(DbError::Kind::Other, QStringLiteral("A row for table %1 has %2 values for %3 columns.")
                                                    .arg(t->name)
                                                    .arg(row.size())
                                                    .arg(columns.size()));
        for (qsizetype c = 0; c < columns.size(); ++c)
            StorableText::checkValue(row[c], columns[c]);
    }
    // `SELECT *` yields the columns in array order, which is the order of `names` because one loop
    // fills both.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                            .arg(SqlDialect::identifier(t->name), names.join(QStringLiteral(", ")),
                                 arrays.join(QStringLiteral(", ")));
    for (qsizetype first = 0; first < rows.size(); first += RowsPerArrayStatement) {
        const qsizetype n = std::min(RowsPerArrayStatement, rows.size() - first);
        std::vector<QVariantList> stored(size_t(columns.size()));
        for (QVariantList& column : stored)
            column.reserve(n);
        for (qsizetype r = first; r < first + n; ++r)
            for (qsizetype c = 0; c < columns.size(); ++c)
                stored[size_t(c)] << dialect.toStorage(rows[r][c], types[c]);
        QVariantList values;
        for (const QVariantList& column : stored)
            values << arrayOfStored(column);
        if (!db.sendStatement(sql, values))
            db.Execute(sql, values);
        // Counted batch by batch, whether the rows were sent or executed.
        db.noteBulkLoaded(t->name, n);
    }
}

// An empty id list runs no statement, but the table name is still looked up, so an unknown table
// throws even then.
void deleteRowsById(DBase& db, const QString& table, const QList<qint32>& ids)
{
    const TableDef* t = &tableOf(db, table);
    for (qsizetype first = 0; first < ids.size(); first += RowsPerStatement) {
        const qsizetype n = std::min(RowsPerStatement, ids.size() - first);
        QVariantList values;
        for (qsizetype i = first; i < first + n; ++i)
            values << ids[i];
        // One mark per id, so the last batch has a shorter list.
        db.Execute(QStringLiteral("DELETE FROM %1 WHERE id IN (%2)")
                       .arg(t->name, SqlDialect::boundMarks(n)),
                   values);
    }
}

} // namespace tavrell::performance

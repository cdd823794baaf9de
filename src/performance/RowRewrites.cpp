#include "performance/RowRewrites.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

namespace tavrell::performance {

namespace {
constexpr qsizetype RowsPerStatement = 400;
}

void rewriteRowsById(DBase& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                     const QVariant& lastEdit)
{
    if (rows.isEmpty())
        return;
    const TableDef* t = db.schema().table(table);
    if (!t)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a table of the database.").arg(table));
    const SqlDialect& dialect = db.dialect();
    QList<ColumnType> types;
    QStringList casts{QStringLiteral("CAST(? AS %1)").arg(dialect.columnSql({{}, ColumnType::Long}, false))};
    QString set = QStringLiteral("UPDATE %1 SET lastedit = ?").arg(t->name);
    QVariantList common{dialect.toStorage(lastEdit, ColumnType::Date)};
    if (db.currentUserId() != 0) {
        set += QStringLiteral(", lastmodby = ?");
        common << db.currentUserId();
    }
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const ColumnDef* column = t->column(columns[c]);
        if (!column)
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("'%1' is not a column of table %2.").arg(columns[c], t->name));
        types << column->type;
        casts << QStringLiteral("CAST(? AS %1)").arg(dialect.columnSql(*column, false));
        set += QStringLiteral(", %1 = v.column%2").arg(SqlDialect::identifier(column->name)).arg(c + 2);
    }
    const QString oneRow = u'(' + casts.join(QStringLiteral(", ")) + u')';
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

void deleteRowsById(DBase& db, const QString& table, const QList<qint32>& ids)
{
    const TableDef* t = db.schema().table(table);
    if (!t)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a table of the database.").arg(table));
    for (qsizetype first = 0; first < ids.size(); first += RowsPerStatement) {
        const qsizetype n = std::min(RowsPerStatement, ids.size() - first);
        QVariantList values;
        for (qsizetype i = first; i < first + n; ++i)
            values << ids[i];
        db.Execute(QStringLiteral("DELETE FROM %1 WHERE id IN (%2)")
                       .arg(t->name, SqlDialect::boundMarks(n)),
                   values);
    }
}

} // namespace tavrell::performance

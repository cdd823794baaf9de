#include "reports/model/FactoryReports.h"

#include "foundation/DBase.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "reports/model/ReportError.h"

#include <QSqlQuery>
#include <algorithm>

namespace tavrell::reports {

namespace {

const TableDef& factoryTable(DBase& db, const QString& name)
{
    const TableDef* table = db.schema().table(name);
    if (!table)
        throw ReportError(QStringLiteral("The office database has no table %1.").arg(name));
    return *table;
}

/// The columns of a table but its key, as declared.
QList<ColumnDef> copiedColumns(const TableDef& table)
{
    QList<ColumnDef> columns;
    for (const ColumnDef& c : table.columns)
        if (c.name.compare(table.key, Qt::CaseInsensitive) != 0)
            columns << c;
    return columns;
}

QString columnList(const QList<ColumnDef>& columns)
{
    QStringList names;
    for (const ColumnDef& c : columns)
        names << SqlDialect::identifier(c.name);
    return names.join(QStringLiteral(", "));
}

/// A header value as the row cursor reads it: a Null text is empty, a Null
/// number 0, a Null Yes/No false; dates and binaries keep their Null.
QVariant cursorValue(const QVariant& value, ColumnType type)
{
    if (value.isValid() && !value.isNull())
        return value;
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return QStringLiteral("");  // not a null text, which binds as Null
    case ColumnType::Boolean:
        return false;
    case ColumnType::Date:
    case ColumnType::Binary:
        return {};
    case ColumnType::Double:
        return 0.0;
    default:
        return 0;
    }
}

} // namespace

QList<FactoryReport> LoadReportsforRestore(DBase& db, ReportGroupKind group, const ReportRights& rights)
{
    QList<FactoryReport> reports;
    db.readRows(QStringLiteral("SELECT id, Name, Description, RptType FROM reportsdef WHERE RptGroup = ? ORDER BY id"),
                {code(group)}, [&](QSqlQuery& q) {
                    while (q.next())
                        if (CanUseReportType(ReportKind{q.value(3).toInt()}, rights))
                            reports.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
                });
    return reports;
}

qint32 RestoreFactoryReport(DBase& db, qint32 factoryId, const ReportRights& rights)
{
    const TableDef& headers = factoryTable(db, QStringLiteral("reportsdef"));
    const TableDef& rows = factoryTable(db, QStringLiteral("rptcntlsdef"));
    const QList<ColumnDef> headerColumns = copiedColumns(headers);
    QList<ColumnDef> rowColumns = copiedColumns(rows);
    rowColumns.removeIf([](const ColumnDef& c) { return c.name.compare(QStringLiteral("RptID"), Qt::CaseInsensitive) == 0; });

    QVariantList values;
    db.readRows(QStringLiteral("SELECT ") + columnList(headerColumns) + QStringLiteral(" FROM reportsdef WHERE id = ?"),
                {factoryId}, [&](QSqlQuery& q) {
                    if (!q.next())
                        return;
                    for (int i = 0; i < headerColumns.size(); ++i)
                        values << cursorValue(SqlDialect::fromStorage(q.value(i), headerColumns[i].type),
                                              headerColumns[i].type);
                });
    if (values.isEmpty())
        return 0;
    const int typeAt = int(std::find_if(headerColumns.cbegin(), headerColumns.cend(),
                                        [](const ColumnDef& c) {
                                            return c.name.compare(QStringLiteral("RptType"), Qt::CaseInsensitive) == 0;
                                        })
                           - headerColumns.cbegin());
    const QString name = values.value(0).toString();
    if (!CanUseReportType(ReportKind{values.value(typeAt).toInt()}, rights))
        throw ReportError(QStringLiteral("The report \"%1\" is of a type you may not use; it was not restored.").arg(name));

    QStringList marks;
    for (int i = 0; i < headerColumns.size(); ++i)
        marks << QStringLiteral("?");
    DBase::Transaction tx(db);
    const qint32 newId = qint32(db.insertReturningKey(QStringLiteral("INSERT INTO reports (") + columnList(headerColumns)
                                                          + QStringLiteral(") VALUES (") + marks.join(u',') + u')',
                                                      values));
    const QString copied = columnList(rowColumns);
    db.Execute(QStringLiteral("INSERT INTO rptcntls (RptID, ") + copied + QStringLiteral(") SELECT ?, ") + copied
                   + QStringLiteral(" FROM rptcntlsdef WHERE RptID = ? ORDER BY ctlid"),
               {newId, factoryId});
    tx.commit();
    return newId;
}

} // namespace tavrell::reports

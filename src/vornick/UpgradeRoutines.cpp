/*
 * Changes the schema of the SQLite working copy one piece at a time. Each change finds its table
 * through StagingOffice, returns if the change is already there, and otherwise adds and fills a
 * column, rebuilds the table from an edited column list, or creates an index. The column changes
 * throw DbError for a missing table, while index creation passes over it, since the upgrade can go
 * on without an index.
 */
#include "vornick/UpgradeRoutines.h"

#include "foundation/DBase.h"
#include "vornick/StagingOffice.h"

#include <QDateTime>

namespace tavrell::vornick {

namespace {

const TableDef& existingTable(StagingOffice& staging, const QString& table)
{
    if (const TableDef* t = staging.table(table))
        return *t;
    throw DbError(DbError::Kind::MissingObject, QStringLiteral("The table %1 is not in the old office.").arg(table));
}

} // namespace

void AddAddedColumns(StagingOffice& staging, const QString& table)
{
    // existingTable hands out a reference to a definition StagingOffice holds. The name is copied
    // so that it does not depend on that entry while columns are added.
    const QString name = existingTable(staging, table).name;
    // The two columns are checked separately: a table that has AddedOn but not AddedBy keeps its
    // dates and gains only the second column.
    if (!staging.hasColumn(name, AuditColumns::AddedOn)) {
        staging.addColumn(name, {QStringLiteral("AddedOn"), ColumnType::Date});
        staging.db().Execute(QStringLiteral("UPDATE %1 SET AddedOn = ?").arg(StagingOffice::quoted(name)),
                             {QDateTime::currentDateTime()});
    }
    if (!staging.hasColumn(name, AuditColumns::AddedBy)) {
        staging.addColumn(name, {QStringLiteral("AddedBy"), ColumnType::Long});
        staging.db().Execute(QStringLiteral("UPDATE %1 SET addedby = ?").arg(StagingOffice::quoted(name)), {0});
    }
}

void AddLastModByColumn(StagingOffice& staging, const QString& table)
{
    const QString name = existingTable(staging, table).name;
    if (staging.hasColumn(name, AuditColumns::LastModBy))
        return;
    // Both or neither: a table without addedby keeps no empty LastModBy.
    try {
        DBase::Transaction tx(staging.db());
        staging.addColumn(name, {QStringLiteral("LastModBy"), ColumnType::Long});
        // A table without addedby makes this statement fail, which also undoes the column added
        // just before.
        staging.db().Execute(QStringLiteral("UPDATE %1 SET lastmodby = addedby").arg(StagingOffice::quoted(name)));
        tx.commit();
    } catch (const DbError&) {
        // The transaction object went out of scope with the try block, so the table is back as it
        // was. The definitions StagingOffice holds must be read again, or they could still list
        // LastModBy.
        staging.refresh();
        throw;
    }
}

void ChangeFieldType(StagingOffice& staging, const QString& table, const QString& column, int size, bool memo)
{
    const TableDef& t = existingTable(staging, table);
    const ColumnDef* c = t.column(column);
    if (!c)
        throw DbError(DbError::Kind::MissingObject,
                      QStringLiteral("The table %1 of the old office has no column %2.").arg(t.name, column));
    const ColumnType type = memo ? ColumnType::Memo : ColumnType::Text;
    // The size counts for Text only: Text 50 asked to become Text 50 returns here, Text 50 to Text
    // 80 goes on, and a Memo column asked to become Memo returns whatever the size.
    if (c->type == type && (memo || c->size == size))
        return;
    // Edited as a copy, so the table's known definition stays as it is until rebuildTable takes
    // the new list.
    QList<ColumnDef> columns = t.columns;
    for (ColumnDef& each : columns)
        if (each.name.compare(column, Qt::CaseInsensitive) == 0) {
            each.type = type;
            each.size = memo ? 0 : size;
        }
    staging.rebuildTable(t.name, columns);
}

void AddAutoIdField(StagingOffice& staging, const QString& table)
{
    const TableDef& t = existingTable(staging, table);
    if (t.hasColumn(QStringLiteral("id")))
        return;
    QList<ColumnDef> columns = t.columns;
    // SQLite cannot add a primary key column to an existing table, hence the rebuild instead of
    // addColumn.
    columns.append({QStringLiteral("id"), ColumnType::AutoId});
    staging.rebuildTable(t.name, columns);
}

bool IsReplicable(const OldOfficeReader&)
{
    return false;
}

void CreateTableIndex(StagingOffice& staging, const QString& name, const QString& table, const QString& columns,
                      bool unique)
{
    const TableDef* t = staging.table(table);
    if (!t)
        return;
    QStringList names;
    // A list such as "a; b" gives the columns a and b, trimmed and in that order. One unknown
    // column drops the whole index, not just that column.
    for (const QString& c : columns.split(u';', Qt::SkipEmptyParts)) {
        const ColumnDef* column = t->column(c.trimmed());
        if (!column)
            return;
        names << StagingOffice::quoted(column->name);
    }
    if (names.isEmpty())
        return;
    // Index names are the table's own in the old engine; here they name one
    // index of the whole database.
    const QString indexName = t->name.toLower() + u'_' + name;
    // For the table Orders and the name ByDate the index is orders_ByDate. SQLite matches index
    // names without regard to case, and so does this look-up.
    if (staging.db().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? "
                                           "COLLATE NOCASE"),
                            {indexName})
            .toInt()
        > 0)
        return;
    try {
        // Identifiers cannot be bound as parameters, so each one goes into the text quoted.
        staging.db().Execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                 .arg(unique ? QStringLiteral("UNIQUE ") : QString(), StagingOffice::quoted(indexName),
                                      StagingOffice::quoted(t->name), names.join(QStringLiteral(", "))));
    } catch (const DbError&) {
        // Rows an older program let in that a unique index refuses: the set
        // is there to speed up reads, and the table is read without it.
    }
}

void CreateSecondaryIndexes(StagingOffice& staging)
{
    // Joins the columns into the ";" form CreateTableIndex splits again; a primary entry is
    // created as a unique index.
    for (const SetIndex& entry : Schema::indexSet())
        CreateTableIndex(staging, entry.name, entry.table, entry.columns.join(u';'), entry.primary);
}

} // namespace tavrell::vornick

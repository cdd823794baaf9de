/*
 * Brings the copy of an old office from the 4.0 layout up to 6.5, one version at a time, by
 * altering its tables and rewriting values whose coding changed. The ordered list at the end names
 * the steps; they all work on a StagingOffice, whose schema lookups decide what is still to be
 * done, so many changes are skipped where they are already in place. Tables and columns renamed or
 * dropped with plain SQL are followed by refresh(), because later lookups rely on that schema. The
 * order matters: the step to 4.2 produces the names `trans` and `idx`, and the step to 5 queries
 * both.
 */
#include "vornick/UpgradeConversions.h"

#include "reports/model/FactoryReports.h"
#include "vornick/CalcQuanOnHand.h"
#include "vornick/OldUserFieldValues.h"
#include "vornick/UpgradeDriver.h"
#include "vornick/UpgradeRoutines.h"

#include <QSqlQuery>

namespace tavrell::vornick {

namespace {

// Turns a missing table into an exception, so callers can use the definition without a null check.
// The reference points at the definition held by `staging`, not at a copy, so a caller that
// changes the schema should first copy the name or columns it still needs.
const TableDef& tableOf(StagingOffice& staging, const QString& table)
{
    if (const TableDef* t = staging.table(table))
        return *t;
    throw DbError(DbError::Kind::MissingObject, QStringLiteral("The table %1 is not in the old office.").arg(table));
}

// Quoting is required here and not just tidy: names such as `index`, `transaction` and `when` are
// SQL keywords and would not parse as bare identifiers.
QString q(const QString& name)
{
    return StagingOffice::quoted(name);
}

/// Adds `column` to `table` when it is missing and runs `fill` (statements
/// with their values) on it in the same transaction: both or neither.
void addColumnFilled(StagingOffice& staging, const QString& table, const ColumnDef& column,
                     const QList<QPair<QString, QVariantList>>& fill = {})
{
    // The name is copied out of the definition, since addColumn and refresh below change the
    // schema it came from.
    const QString name = tableOf(staging, table).name;
    // An existing column ends the work before any fill runs, so a repeated upgrade does not
    // overwrite values that were entered or computed since.
    if (staging.hasColumn(name, column.name))
        return;
    // The transaction lives inside the try block, so on an error it is destroyed, uncommitted,
    // before the handler runs.
    try {
        DBase::Transaction tx(staging.db());
        staging.addColumn(name, column);
        // Each statement carries `%1` for the table, filled with the quoted name here; its values
        // are bound, in the order of its question marks. The statements run in list order, so a
        // later one can refine what an earlier one set.
        for (const auto& [sql, values] : fill)
            staging.db().Execute(sql.arg(q(name)), values);
        tx.commit();
    } catch (const DbError&) {
        // By now the added column is undone in the database, but the schema in memory may still
        // list it. Without the refresh a later hasColumn could report a column that does not
        // exist.
        staging.refresh();
        throw;
    }
}

/// Gives the column `from` of `table` the name `to`; nothing when it has
/// that name already.
void renameColumn(StagingOffice& staging, const QString& table, const QString& from, const QString& to)
{
    const TableDef& t = tableOf(staging, table);
    const ColumnDef* old = t.column(from);
    // With `from` gone and `to` present the rename was done by an earlier run and there is nothing
    // left to do; with neither present the table is not what this conversion expects, and it
    // stops.
    if (!old) {
        if (t.hasColumn(to))
            return;
        throw DbError(DbError::Kind::MissingObject,
                      QStringLiteral("The table %1 of the old office has no column %2.").arg(t.name, from));
    }
    // The comparison is exact on purpose: a column whose name differs from `to` in case alone is
    // still renamed, so that it ends up spelled as asked.
    if (old->name == to)
        return;
    // When `from` and `to` differ in case alone, the column found under `to` can be the very one
    // being renamed, so that is no clash. Two distinct columns are a clash, as neither can be
    // dropped without losing values.
    if (t.hasColumn(to) && from.compare(to, Qt::CaseInsensitive) != 0)
        throw DbError(DbError::Kind::Constraint,
                      QStringLiteral("The table %1 of the old office has both the columns %2 and %3.").arg(t.name, from, to));
    // ALTER TABLE goes straight to the database, behind the back of `staging`; the refresh that
    // follows lets the next lookup find the new name. `t` and `old` are not to be used after it.
    staging.db().Execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(q(t.name), q(old->name), q(to)));
    staging.refresh();
}

/// Makes a text column at least `size` characters wide, keeping its values.
void widenText(StagingOffice& staging, const QString& table, const QString& column, int size)
{
    const TableDef& t = tableOf(staging, table);
    const ColumnDef* c = t.column(column);
    // A memo counts as wide enough for any size. Everything else goes on to ChangeFieldType: a
    // text that is too short, a column of another type and also a column that was not found.
    if (c && (c->type == ColumnType::Memo || (c->type == ColumnType::Text && c->size >= size)))
        return;
    ChangeFieldType(staging, t.name, column, size, false);
}

/// Makes `columns` of `table` whole numbers (Long) in one rebuild, keeping
/// their values: a whole number as it is, a fraction rounded as the old
/// engine's CLng did (half to even). A missing column is added.
void retypeAsLong(StagingOffice& staging, const QString& table, const QStringList& columns)
{
    const TableDef& t = tableOf(staging, table);
    // A working copy of the column list: it is edited below and becomes the layout of the rebuilt
    // table, so columns that are not named in `columns` must stay in it unchanged.
    QList<ColumnDef> all = t.columns;
    bool changed = false;
    for (const QString& name : columns) {
        bool found = false;
        for (ColumnDef& c : all)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                found = true;
                if (c.type != ColumnType::Long) {
                    // The size belongs to the former type, for instance a text width, and is
                    // cleared along with it.
                    c.type = ColumnType::Long;
                    c.size = 0;
                    changed = true;
                }
            }
        if (!found) {
            all.append({name, ColumnType::Long});
            changed = true;
        }
    }
    // When the named columns are all Long already, neither the rebuild nor the rounding runs,
    // which makes a second call cheap and harmless to the values.
    if (!changed)
        return;
    // Copied before the rebuild, which replaces the table that `t` describes.
    const QString name = t.name;
    DBase::Transaction tx(staging.db());
    // The rebuild and the rounding share one transaction. Committing between them would leave
    // fractions in Long columns, and a later run would not round them, since it would find the
    // type already right.
    staging.rebuildTable(name, all);
    for (const QString& c : columns) {
        // CAST truncates towards zero; a fraction of exactly one half goes to
        // the even neighbour, any other to the nearest whole number.
        const QString x = q(c);
        // Traced: 2.5 has whole part 2 and gives 2 + 0 = 2; 3.5 gives 3 + 1 = 4; -3.5 has whole
        // part -3 and gives -3 - 1 = -4, where abs keeps the remainder positive; 2.7 falls to
        // round and gives 3. The typeof test leaves nulls, texts and values already stored as
        // integers alone. The doubled percent signs become the single modulo operator after the
        // placeholders are filled.
        staging.db().Execute(
            QStringLiteral("UPDATE %1 SET %2 = CASE "
                           "WHEN %2 - CAST(%2 AS INTEGER) = 0.5 THEN CAST(%2 AS INTEGER) + (CAST(%2 AS INTEGER) %% 2) "
                           "WHEN %2 - CAST(%2 AS INTEGER) = -0.5 THEN CAST(%2 AS INTEGER) - (abs(CAST(%2 AS INTEGER)) %% 2) "
                           "ELSE CAST(round(%2) AS INTEGER) END "
                           "WHERE typeof(%2) = 'real'")
                .arg(q(name), x)
                .replace(QStringLiteral("%%"), QStringLiteral("%")));
    }
    tx.commit();
}

/// Creates `table` with `columns` when the copy has no table of that name.
void createMissingTable(StagingOffice& staging, const QString& table, const QList<ColumnDef>& columns)
{
    // The check is for the name alone: a table that exists is kept with whatever columns it has,
    // and later steps add what it lacks where they need it.
    if (!staging.hasTable(table))
        staging.createTable(table, columns);
}

/// The person-type code list of `choices` (tag "persontypes"): "Client" and
/// every other type the contacts hold, each once; a type already in the list
/// is not added again. One read of each table and one bulk insert.
void buildPersonTypeList(StagingOffice& staging)
{
    const TableDef& choices = tableOf(staging, QStringLiteral("choices"));
    const ColumnDef* code = choices.column(QStringLiteral("Index"));
    // The code column is called `Index` until the conversion to 4.2 renames it to `idx`; accepting
    // both lets this run on a copy that already went through that rename.
    if (!code)
        code = choices.column(QStringLiteral("idx"));
    const ColumnDef* descrpn = choices.column(QStringLiteral("Descrpn"));
    const ColumnDef* map = choices.column(QStringLiteral("Map"));
    const ColumnDef* tag = choices.column(QStringLiteral("tag"));
    if (!code || !descrpn || !map || !tag)
        throw DbError(DbError::Kind::MissingObject,
                      QStringLiteral("The table choices of the old office lacks one of the columns Index, Descrpn, Map "
                                     "and tag."));
    const QString tagName = QStringLiteral("persontypes");
    QStringList listed;
    // New codes start one above the highest code of this list, not at its first gap: with codes 1
    // and 3 in use the next is 4. An empty list starts at 1. Codes under other tags do not count,
    // as the query reads a single tag.
    int next = 1;
    staging.db().readRows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                              .arg(q(code->name), q(descrpn->name), q(choices.name), q(tag->name)),
                          {tagName}, [&](QSqlQuery& row) {
                              while (row.next()) {
                                  next = std::max(next, row.value(0).toInt() + 1);
                                  // Kept in lower case because the comparison below is made in
                                  // memory with QStringList::contains, which is case-sensitive by
                                  // default.
                                  listed << row.value(1).toString().toLower();
                              }
                          });
    // "Client" is put first and left out of the query, so it is offered even when no contact has
    // that type, and it gets the lowest new code. The others follow in the sorted order of the
    // query.
    QStringList types{QStringLiteral("Client")};
    // The comparisons and DISTINCT of the copy's texts ignore case, as the
    // old engine's did; an empty type names no entry.
    staging.db().readRows(
        QStringLiteral("SELECT DISTINCT PersType FROM clients WHERE PersType IS NOT NULL AND trim(PersType) <> '' "
                       "AND PersType <> ? ORDER BY PersType"),
        {QStringLiteral("Client")}, [&](QSqlQuery& row) {
            while (row.next())
                types << row.value(0).toString();
        });
    QList<QVariantList> rows;
    for (const QString& type : std::as_const(types)) {
        if (listed.contains(type.toLower()))
            continue;
        // The type is entered in `listed` as soon as it is queued, so a second spelling that
        // differs in case alone, such as "Broker" and "BROKER", does not get a code of its own.
        listed << type.toLower();
        // The values stand in the order of the column names passed to bulkInsert below: code,
        // description, map 0 and tag. The code advances only for a type that is really added, so
        // the new codes have no gaps.
        rows << QVariantList{next++, type, 0, tagName};
    }
    if (!rows.isEmpty())
        staging.db().bulkInsert(choices.name, {code->name, descrpn->name, map->name, tag->name}, rows);
}

// Builds the line shown during a conversion, for example "Converting 4.1 to 4.2: sessions...".
void tellStep(const UpgradeProgress& progress, const QString& conversion, const QString& what)
{
    tellProgress(progress, QStringLiteral("%1: %2...").arg(conversion, what));
}

} // namespace

// Rewrites the values of the user fields of `table` as sort keys, using the field types recorded
// in `udfs`. It first reads the whole table and gathers the values that change, then writes them
// through a helper table in one transaction. A value that cannot be read stays as it is and is
// noted for the user instead of stopping the upgrade.
void ConvertUdfValues(StagingOffice& staging, const QString& table)
{
    const TableDef& t = tableOf(staging, table);
    const QString name = t.name;
    struct Field {
        QString column;
        int type;
    };
    QList<Field> fields;
    staging.db().readRows(QStringLiteral("SELECT Col, Type FROM udfs WHERE Parent = ? AND Type IN (1, 2, 3, 4) "
                                         "ORDER BY rowid"),
                          {name}, [&](QSqlQuery& row) {
                              while (row.next()) {
                                  // The column is looked up by the trimmed name, and the spelling
                                  // of the schema is used from here on. A field defined in `udfs`
                                  // without a column stops the conversion, since its values could
                                  // not be found.
                                  const ColumnDef* c = t.column(row.value(0).toString().trimmed());
                                  if (!c)
                                      throw DbError(DbError::Kind::MissingObject,
                                                    QStringLiteral("The user field %1 of the table %2 is not a column "
                                                                   "of that table.")
                                                        .arg(row.value(0).toString(), name));
                                  // A column may be defined more than once in `udfs`; the
                                  // definition with the lowest rowid decides its type. Converting
                                  // it twice would queue two values for the same row and field.
                                  bool seen = false;
                                  for (const Field& f : std::as_const(fields))
                                      seen = seen || f.column == c->name;
                                  if (!seen)
                                      fields << Field{c->name, row.value(1).toInt()};
                              }
                          });
    if (fields.isEmpty())
        return;
    // The `id` serves to name the record in the notes on unread values; a table without one is
    // reported by rowid. The updates themselves go by rowid in both cases.
    const bool hasId = t.hasColumn(QStringLiteral("id"));
    // Position 0 is the rowid and position 1 the record's identifier, so the value of field `i` is
    // found at position i + 2 below. The two lists must keep this offset.
    QStringList selected{QStringLiteral("rowid"), hasId ? QStringLiteral("id") : QStringLiteral("rowid")};
    for (const Field& f : std::as_const(fields))
        selected << q(f.column);
    // Each entry is a rowid, the index of the field in `fields` and the new text, which is also
    // the column order of the helper table.
    QList<QVariantList> changes;
    staging.db().readAllRows(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(selected.join(QStringLiteral(", ")), q(name)), {},
        [&](QSqlQuery& row) {
            while (row.next()) {
                for (int i = 0; i < fields.size(); ++i) {
                    const QVariant value = row.value(i + 2);
                    // A null or blank value has nothing to convert and is not reported as
                    // unreadable either.
                    if (value.isNull())
                        continue;
                    const QString text = value.toString();
                    if (text.trimmed().isEmpty())
                        continue;
                    std::optional<QString> key;
                    // Type 3 is read as a date and type 4 as a time. The default serves types 1
                    // and 2, the other two that the query on `udfs` lets through, and both are
                    // read as numbers.
                    switch (fields[i].type) {
                    case 3: key = oldDateSortKey(text); break;
                    case 4: key = oldTimeSortKey(text); break;
                    default: key = oldNumberSortKey(text); break;
                    }
                    // An empty optional means the text could not be read: it is noted and kept. A
                    // key equal to the text needs no write, so a table whose values are all in the
                    // new form ends without a transaction.
                    if (!key)
                        staging.noteUnreadValue({name, row.value(1).toString(), fields[i].column, text});
                    else if (*key != text)
                        changes << QVariantList{row.value(0), i, *key};
                }
            }
        });
    if (changes.isEmpty())
        return;
    const QString converted = name + QStringLiteral("__converted");
    try {
        // The helper table is created, used and dropped in this one transaction, so a failure
        // leaves neither half-converted fields nor the helper table behind.
        DBase::Transaction tx(staging.db());
        staging.createTable(converted, {{QStringLiteral("rid"), ColumnType::Long},
                                        {QStringLiteral("field"), ColumnType::Long},
                                        {QStringLiteral("value"), ColumnType::Memo}});
        staging.db().bulkInsert(converted, {QStringLiteral("rid"), QStringLiteral("field"), QStringLiteral("value")},
                                changes);
        // The subquery below looks up one value by field and rowid for each changed row; the index
        // spares it a scan of the helper table every time.
        staging.db().Execute(QStringLiteral("CREATE INDEX %1 ON %2 (field, rid)")
                                 .arg(q(converted + QStringLiteral("_idx")), q(converted)));
        // One statement per field replaces one per value. The WHERE clause is essential: for a row
        // without an entry the subquery yields null, and without the filter such a row would lose
        // its value. Both bound values are the field's index, once for the subquery and once for
        // the filter.
        for (int i = 0; i < fields.size(); ++i)
            staging.db().Execute(QStringLiteral("UPDATE %1 SET %2 = (SELECT c.value FROM %3 c WHERE c.field = ? AND "
                                                "c.rid = %1.rowid) WHERE rowid IN (SELECT rid FROM %3 WHERE field = ?)")
                                     .arg(q(name), q(fields[i].column), q(converted)),
                                 {i, i});
        staging.db().Execute(QStringLiteral("DROP TABLE %1").arg(q(converted)));
        tx.commit();
    } catch (const DbError&) {
        // Brings the schema in memory back in line with the database, where the helper table no
        // longer exists after the failure.
        staging.refresh();
        throw;
    }
    // The helper table was dropped with plain SQL, so the schema in memory has to be told about it
    // here as well.
    staging.refresh();
}

// Changes the caption in report controls of type 2 whose text ends in `oldCaption`. Whatever
// stands up to and including the first colon is kept and the rest is replaced: "total:Bill Total"
// with the new caption "Total" becomes "total:Total". A text without a colon is replaced as a
// whole.
void ReplaceReportFieldCaption(StagingOffice& staging, const QString& oldCaption, const QString& newCaption)
{
    const QString name = tableOf(staging, QStringLiteral("rptcntls")).name;
    QString pattern = oldCaption;
    // Makes the caption match literally in LIKE, where percent and underscore are wildcards. The
    // backslash has to be doubled first; done last, it would also double the ones just put before
    // the wildcards.
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    // Only the end of the text is compared, through the leading percent of the last bound value.
    // LIKE ignores the case of ASCII letters in SQLite by default, so a caption in other case is
    // replaced too.
    staging.db().Execute(QStringLiteral("UPDATE %1 SET text = CASE WHEN instr(text, ':') > 0 THEN "
                                        "substr(text, 1, instr(text, ':')) || ? ELSE ? END "
                                        "WHERE ctltype = 2 AND text LIKE ? ESCAPE '\\'")
                             .arg(q(name)),
                         {newCaption, newCaption, u'%' + pattern});
}

// Points report controls of type 3 that mention ListID at the column's new name. The part up to
// and including the first dot is kept: "lists.ListID:List" becomes "lists.id:Internal ID #", and a
// text without a dot becomes the new reference alone. It belongs with the rename of `ListID` to
// `id` in Convert40To41; one without the other leaves reports naming a column that is gone.
void FixListIdReportSections(StagingOffice& staging)
{
    const QString name = tableOf(staging, QStringLiteral("rptcntls")).name;
    const QString reference = QStringLiteral("id:Internal ID #");
    staging.db().Execute(QStringLiteral("UPDATE %1 SET text = CASE WHEN instr(text, '.') > 0 THEN "
                                        "substr(text, 1, instr(text, '.')) || ? ELSE ? END "
                                        "WHERE ctltype = 3 AND text LIKE ?")
                             .arg(q(name)),
                         {reference, reference, QStringLiteral("%ListID%")});
}

// Takes the copy from 4.0 to 4.1. There is no transaction around the whole; the helpers guard
// their own changes, so after a failure part of the work can be in place, and a new run passes
// over columns that were already added.
void Convert40To41(StagingOffice& staging, const UpgradeProgress& progress)
{
    const QString conversion = QStringLiteral("Converting 4.0 to 4.1");
    tellProgress(progress, conversion + QStringLiteral("..."));
    for (const char* table : {"auto", "budgets", "defaddrs", "disburse"}) {
        tellStep(progress, conversion, QStringLiteral("added on and by, %1").arg(QLatin1String(table)));
        AddAddedColumns(staging, QString::fromLatin1(table));
    }
    for (const char* table : {"auto", "balance", "billcode", "billsetup", "budgets", "defaddrs", "disburse", "charges",
                              "clients", "files", "funds", "history", "invoice", "lists", "price", "products",
                              "reldocs", "relpple", "reminder", "reports", "rptcntls", "split", "transaction",
                              "users"}) {
        tellStep(progress, conversion, QStringLiteral("last modified by, %1").arg(QLatin1String(table)));
        AddLastModByColumn(staging, QString::fromLatin1(table));
    }
    tellStep(progress, conversion, QStringLiteral("lists"));
    // The report controls that refer to this column by its old name are put right by
    // FixListIdReportSections near the end of this conversion.
    renameColumn(staging, QStringLiteral("lists"), QStringLiteral("ListID"), QStringLiteral("id"));
    {
        // The index may be called LstMem_idx or carry the table's name in front, so both forms are
        // looked for, whatever their case. An office with neither is fine: the list stays empty.
        const QString members = tableOf(staging, QStringLiteral("ListMmbr")).name;
        QStringList dropped;
        staging.db().readRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                             "COLLATE NOCASE AND (name = ? COLLATE NOCASE OR name = ? COLLATE NOCASE)"),
                              {members, QStringLiteral("LstMem_idx"), QStringLiteral("listmmbr_LstMem_idx")},
                              [&](QSqlQuery& row) {
                                  while (row.next())
                                      dropped << row.value(0).toString();
                              });
        // The names are gathered first and the indexes dropped after the read has ended, as SQLite
        // can refuse a DROP while a SELECT is still open.
        for (const QString& index : std::as_const(dropped))
            staging.db().Execute(QStringLiteral("DROP INDEX %1").arg(q(index)));
    }
    tellStep(progress, conversion, QStringLiteral("account numbers"));
    widenText(staging, QStringLiteral("files"), QStringLiteral("accnum"), 60);
    tellStep(progress, conversion, QStringLiteral("report data"));
    widenText(staging, QStringLiteral("rptcntls"), QStringLiteral("data"), 255);
    tellStep(progress, conversion, QStringLiteral("activity durations"));
    // The minutes of the clock from start to end, as the old engine counted
    // them: minute boundaries passed, whatever the seconds.
    const auto minutes = [](const QString& column) {
        // strftime('%s') gives the seconds since the start of 1970, and null for a text that is
        // not a date SQLite can read.
        const QString seconds = QStringLiteral("CAST(strftime('%s', %1) AS INTEGER)").arg(column);
        // Rounds down to the whole minute before dividing. SQLite's remainder takes the sign of
        // the left side, so 60 is added and the remainder taken again to make it positive for
        // times before 1970: -30 has remainder 30, and (-30 - 30) / 60 is -1, where a plain
        // division would give 0.
        return QStringLiteral("((%1 - (((%1 %% 60) + 60) %% 60)) / 60)").arg(seconds).replace(QStringLiteral("%%"), QStringLiteral("%"));
    };
    // Selects the activities that are not tasks and whose start and end can both be read. The fill
    // and the list of oversized spans share this condition, so a row with an unreadable time keeps
    // 0 and is not listed.
    const QString timed = QStringLiteral("IsTask = 0 AND strftime('%s', StartT) IS NOT NULL AND "
                                         "strftime('%s', EndT) IS NOT NULL");
    // Each end is rounded to its minute before subtracting: 10:00:59 to 10:01:01 counts as 1
    // although two seconds passed. An end before the start gives a negative number, which is
    // stored as such if it fits.
    const QString span = minutes(QStringLiteral("EndT")) + QStringLiteral(" - ") + minutes(QStringLiteral("StartT"));
    // The column holds 16 bits: a span beyond them (an end years after the
    // start) keeps 0 and is listed, rather than stopping the upgrade.
    const QString fits = QStringLiteral(" BETWEEN -32768 AND 32767");
    // The first statement puts 0 in every row, the second overwrites the timed rows whose span
    // fits. Tasks, unreadable times and oversized spans therefore end with 0 and not with null.
    addColumnFilled(staging, QStringLiteral("reminder"), {QStringLiteral("duration"), ColumnType::Integer},
                    {{QStringLiteral("UPDATE %1 SET duration = ?"), {0}},
                     {QStringLiteral("UPDATE %1 SET duration = ") + span + QStringLiteral(" WHERE ") + timed
                          + QStringLiteral(" AND ") + span + fits,
                      {}}});
    {
        // Lists the rows that the fill passed over because of their size, by the same condition
        // negated. This stands outside addColumnFilled, so the notes are also made when the column
        // was there already.
        const TableDef& reminder = tableOf(staging, QStringLiteral("reminder"));
        const QString id = reminder.hasColumn(QStringLiteral("id")) ? QStringLiteral("id") : QStringLiteral("rowid");
        staging.db().readRows(QStringLiteral("SELECT %1, StartT, EndT FROM %2 WHERE %3 AND NOT (%4%5) ORDER BY rowid")
                                  .arg(id, q(reminder.name), timed, span, fits),
                              {}, [&](QSqlQuery& row) {
                                  while (row.next())
                                      staging.noteUnreadValue({reminder.name, row.value(0).toString(),
                                                               QStringLiteral("duration"),
                                                               row.value(1).toString() + QStringLiteral(" to ")
                                                                   + row.value(2).toString()});
                              });
    }
    tellStep(progress, conversion, QStringLiteral("handheld links"));
    addColumnFilled(staging, QStringLiteral("reminder"), {QStringLiteral("palmid"), ColumnType::Long});
    addColumnFilled(staging, QStringLiteral("clients"), {QStringLiteral("palmid"), ColumnType::Long});
    tellStep(progress, conversion, QStringLiteral("billing accounts"));
    addColumnFilled(staging, QStringLiteral("files"), {QStringLiteral("billacc"), ColumnType::Long},
                    {{QStringLiteral("UPDATE %1 SET billacc = ?"), {0}}});
    tellStep(progress, conversion, QStringLiteral("person types"));
    // Runs while `choices` still has its 4.0 layout in a first upgrade: the retyping of `map` and
    // the renaming of `index` follow in Convert41To42.
    buildPersonTypeList(staging);
    // These tables must exist: ConvertUdfValues throws for a missing one, but returns at once for
    // one without user fields of the types it handles.
    for (const char* table : {"clntudf", "clntudf2", "projudf", "listudf"}) {
        tellStep(progress, conversion, QStringLiteral("user fields, %1").arg(QLatin1String(table)));
        ConvertUdfValues(staging, QString::fromLatin1(table));
    }
    tellStep(progress, conversion, QStringLiteral("report fields"));
    // None of the new captions ends in one of the old ones, so the order of the pairs does not
    // matter and running them again changes nothing.
    for (const auto& [from, to] : {std::pair{"Bill Total", "Total"}, std::pair{"Bill Type", "Type"},
                                   std::pair{"Bill Number", "Number"}, std::pair{"Total Adj. No Charge", "Adjusted Total"}})
        ReplaceReportFieldCaption(staging, QString::fromLatin1(from), QString::fromLatin1(to));
    FixListIdReportSections(staging);
    tellProgress(progress, QStringLiteral("Finishing..."));
}

// Takes the copy from 4.1 to 4.2: new tables and columns, whole-number columns, an id for tables
// that lacked one, and the names `trans` and `idx`. Tables made here are given their ids and
// further columns by later lines or by the step to 5, so the blocks should not be reordered
// freely.
void Convert41To42(StagingOffice& staging, const UpgradeProgress& progress)
{
    const QString conversion = QStringLiteral("Converting 4.1 to 4.2");
    tellProgress(progress, conversion + QStringLiteral("..."));
    tellStep(progress, conversion, QStringLiteral("code lists"));
    // Makes `map` a whole number, which moveMutualFundTaxColumns later compares with 6.
    retypeAsLong(staging, QStringLiteral("choices"), {QStringLiteral("map")});
    tellStep(progress, conversion, QStringLiteral("modeling"));
    createMissingTable(staging, QStringLiteral("modeling"),
                       {{QStringLiteral("userid"), ColumnType::Long},
                        {QStringLiteral("modeltag"), ColumnType::Text, 100},
                        {QStringLiteral("field"), ColumnType::Text, 100},
                        {QStringLiteral("fieldtype"), ColumnType::Integer},
                        {QStringLiteral("value"), ColumnType::Double}});
    tellStep(progress, conversion, QStringLiteral("account funds and indexes"));
    // All six columns go in one call, so the table is rebuilt once and not once for each column.
    retypeAsLong(staging, QStringLiteral("files"),
                 {QStringLiteral("cash_fund"), QStringLiteral("debt_fund"), QStringLiteral("index1"),
                  QStringLiteral("index2"), QStringLiteral("index3"), QStringLiteral("index4")});
    tellStep(progress, conversion, QStringLiteral("text columns"));
    // These go to ChangeFieldType directly, not through widenText, so there is no check beforehand
    // whether the column is wide enough already.
    ChangeFieldType(staging, QStringLiteral("products"), QStringLiteral("symbol"), 20, false);
    ChangeFieldType(staging, QStringLiteral("products"), QStringLiteral("cusip"), 20, false);
    ChangeFieldType(staging, QStringLiteral("charges"), QStringLiteral("descrip"), 128, true);
    ChangeFieldType(staging, QStringLiteral("billcode"), QStringLiteral("descrpn"), 128, true);
    ChangeFieldType(staging, QStringLiteral("clients"), QStringLiteral("name"), 80, false);
    ChangeFieldType(staging, QStringLiteral("clients"), QStringLiteral("firstnme"), 60, false);
    ChangeFieldType(staging, QStringLiteral("clients"), QStringLiteral("dear"), 80, false);
    tellStep(progress, conversion, QStringLiteral("billing set-up"));
    for (const char* column : {"range1", "range2", "range3", "range4", "range5", "range6", "percent1", "percent2",
                               "percent3", "percent4", "percent5", "percent6", "percent7"})
        addColumnFilled(staging, QStringLiteral("billsetup"), {QString::fromLatin1(column), ColumnType::Double});
    addColumnFilled(staging, QStringLiteral("billsetup"), {QStringLiteral("cycle"), ColumnType::Integer});
    addColumnFilled(staging, QStringLiteral("billsetup"), {QStringLiteral("household"), ColumnType::Boolean});
    addColumnFilled(staging, QStringLiteral("billsetup"), {QStringLiteral("discount"), ColumnType::Double});
    tellStep(progress, conversion, QStringLiteral("sessions"));
    createMissingTable(staging, QStringLiteral("rts"),
                       {{QStringLiteral("lt"), ColumnType::Date}, {QStringLiteral("uid"), ColumnType::Long}});
    tellStep(progress, conversion, QStringLiteral("document library"));
    // Just the columns of 4.2 are listed; Convert42To5 adds its own to this table, whether it was
    // created here or came with the old office.
    createMissingTable(staging, QStringLiteral("reflib"),
                       {{QStringLiteral("id"), ColumnType::AutoId},
                        {QStringLiteral("userid"), ColumnType::Long},
                        {QStringLiteral("script"), ColumnType::Memo},
                        {QStringLiteral("title"), ColumnType::Text, 255},
                        {QStringLiteral("AddedOn"), ColumnType::Date},
                        {QStringLiteral("AddedBy"), ColumnType::Long},
                        {QStringLiteral("LastModBy"), ColumnType::Long},
                        {QStringLiteral("LastEdit"), ColumnType::Date}});
    // `modeling` and `rts` are created above without an id column and get it here, so this loop
    // has to come after them.
    for (const char* table : {"autostep", "balance", "billsetup", "busdev", "choices", "extaccess", "flags", "listflds",
                              "listmmbr", "message", "modeling", "options", "rts", "sysinfo", "udfs"}) {
        tellStep(progress, conversion, QStringLiteral("keys, %1").arg(QLatin1String(table)));
        AddAutoIdField(staging, QString::fromLatin1(table));
    }
    tellStep(progress, conversion, QStringLiteral("transactions"));
    // True when an earlier run already renamed the table. The retyping then works on `trans` and
    // the rename is skipped. If neither table exists, retypeAsLong throws for `transaction`.
    const bool renamed = !staging.hasTable(QStringLiteral("transaction")) && staging.hasTable(QStringLiteral("trans"));
    const QString transactions = renamed ? QStringLiteral("trans") : QStringLiteral("transaction");
    retypeAsLong(staging, transactions, {QStringLiteral("buyid")});
    if (!renamed) {
        // SQLite could not rename onto a name in use, and there is no telling which of the two
        // tables holds the office's transactions, so the conversion stops with a clear message.
        if (staging.hasTable(QStringLiteral("trans")))
            throw DbError(DbError::Kind::Constraint,
                          QStringLiteral("The old office has both the tables transaction and trans."));
        // The step to 5 looks the table up as `trans`, so this rename and the refresh after it
        // must be complete before that step begins.
        staging.db().Execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                 .arg(q(tableOf(staging, QStringLiteral("transaction")).name), q(QStringLiteral("trans"))));
        staging.refresh();
    }
    tellStep(progress, conversion, QStringLiteral("codes"));
    // The SQL of moveMutualFundTaxColumns names `idx` directly and would fail on a `choices` table
    // that still calls the column `index`.
    renameColumn(staging, QStringLiteral("choices"), QStringLiteral("index"), QStringLiteral("idx"));
    renameColumn(staging, QStringLiteral("listflds"), QStringLiteral("index"), QStringLiteral("idx"));
    tellStep(progress, conversion, QStringLiteral("list conditions"));
    addColumnFilled(staging, QStringLiteral("ListFlds"), {QStringLiteral("OpSym"), ColumnType::Text, 50});
    addColumnFilled(staging, QStringLiteral("ListFlds"), {QStringLiteral("Value"), ColumnType::Long});
    addColumnFilled(staging, QStringLiteral("ListFlds"), {QStringLiteral("Binding"), ColumnType::Text, 50});
    tellStep(progress, conversion, QStringLiteral("report fonts"));
    for (const char* column : {"WhatIfFont", "CurrentPriceFont", "NonStreetFont"})
        addColumnFilled(staging, QStringLiteral("Reports"), {QString::fromLatin1(column), ColumnType::Text, 255});
    addColumnFilled(staging, QStringLiteral("Reports"), {QStringLiteral("PortfolioParams"), ColumnType::Integer});
    tellProgress(progress, QStringLiteral("Finishing..."));
}

namespace {

/// Renumbers `trans.typeoftrans` from the codes of 4.2 to those of 5 in one
/// statement, and adds the lot columns of 5 in the same transaction. The
/// old program renumbered before it added the first of those columns, so
/// an office that has any of them has its codes of 5 already: it only gets
/// the columns it lacks.
void renumberTransactionTypes(StagingOffice& staging)
{
    const QString trans = tableOf(staging, QStringLiteral("trans")).name;
    const QList<ColumnDef> lotColumns = {{QStringLiteral("SolicitedTrade"), ColumnType::Boolean},
                                         {QStringLiteral("SourceDest"), ColumnType::Long},
                                         {QStringLiteral("QAtHome"), ColumnType::Double},
                                         {QStringLiteral("UnitPriceAdj"), ColumnType::Double},
                                         {QStringLiteral("CarryPriceAdj"), ColumnType::Double},
                                         {QStringLiteral("AllFeesPerShareAdj"), ColumnType::Double}};
    bool renumbered = false;
    // A single one of these columns is proof enough that the codes were renumbered, even if others
    // are missing, as after an upgrade that was cut short.
    for (const ColumnDef& c : lotColumns)
        renumbered = renumbered || staging.hasColumn(trans, c.name);
    try {
        // The renumbering and the new columns must be committed together, because the columns are
        // the mark that it was done. Codes changed without the mark would be mapped a second time
        // by the next run.
        DBase::Transaction tx(staging.db());
        if (!renumbered) {
            QString cases;
            QVariantList values;
            // Only codes that change get a WHEN pair; the rest fall to the ELSE. One CASE looks at
            // each row once, so chains cannot arise: were 3 mapped to 5 and 5 to 8, separate
            // updates in that order would carry a 3 on to 8.
            for (qint16 code = 0; code <= 46; ++code)
                if (MapOldTransType(code) != code) {
                    cases += QStringLiteral(" WHEN ? THEN ?");
                    values << int(code) << int(MapOldTransType(code));
                }
            // The bounds come last because their question marks follow those of the CASE. Null and
            // codes outside 0 to 46 are not touched, and the range must stay equal to that of the
            // loop.
            values << 0 << 46;
            staging.db().Execute(QStringLiteral("UPDATE %1 SET typeoftrans = CASE typeoftrans%2 ELSE typeoftrans END "
                                                "WHERE typeoftrans BETWEEN ? AND ?")
                                     .arg(q(trans), cases),
                                 values);
        }
        // Also runs when the codes were already renumbered, to complete a set of columns that is
        // only partly there.
        for (const ColumnDef& c : lotColumns)
            if (!staging.hasColumn(trans, c.name))
                staging.addColumn(trans, c);
        tx.commit();
    } catch (const DbError&) {
        staging.refresh();
        throw;
    }
}

/// The general tax columns of the mutual funds (product types whose `Map`
/// is 6) from their `mut_` columns, which then go; both or neither.
void moveMutualFundTaxColumns(StagingOffice& staging)
{
    const QString name = tableOf(staging, QStringLiteral("products")).name;
    const QString choices = tableOf(staging, QStringLiteral("choices")).name;
    // Pairs the name of a general column with a copy of the definition of its `mut_` column. A
    // copy is needed because the columns added below change the schema that the definition comes
    // from.
    struct Moved {
        QString general;
        ColumnDef mutual;
    };
    QList<Moved> moved;
    // Collects only the `mut_` columns that exist. After a complete run there are none left, and
    // the function ends before opening a transaction.
    for (const char* general : {"tax_free_locality", "tax_free_state", "tax_free_local", "tax_status_state",
                                "tax_status_fed"})
        if (const ColumnDef* mutual = tableOf(staging, name).column(QStringLiteral("mut_") + QLatin1String(general)))
            moved << Moved{QString::fromLatin1(general), *mutual};
    if (moved.isEmpty())
        return;
    try {
        DBase::Transaction tx(staging.db());
        for (const Moved& m : std::as_const(moved)) {
            // A general column that is missing takes the type and size of its `mut_` counterpart,
            // so that the values fit.
            if (!staging.hasColumn(name, m.general))
                staging.addColumn(name, {m.general, m.mutual.type, m.mutual.size});
            // Picks the products whose type has map 6 in the "prodtypes" list and overwrites their
            // general value, with null too if the `mut_` column holds null. Other products keep
            // what they have, and their `mut_` values are lost with the columns.
            staging.db().Execute(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE prod_cat_sectype IN "
                                                "(SELECT idx FROM %4 WHERE tag = ? AND map = ?)")
                                     .arg(q(name), q(m.general), q(m.mutual.name), q(choices)),
                                 {QStringLiteral("prodtypes"), 6});
        }
        QList<ColumnDef> kept;
        // The table is looked up anew, because the general columns just added have to be in the
        // list; a definition taken before the loop would make the rebuild drop them.
        for (const ColumnDef& c : tableOf(staging, name).columns) {
            bool gone = false;
            for (const Moved& m : std::as_const(moved))
                gone = gone || c.name.compare(m.mutual.name, Qt::CaseInsensitive) == 0;
            if (!gone)
                kept << c;
        }
        // The `mut_` columns vanish by being left out of the new layout. This must follow the
        // updates that read them.
        staging.rebuildTable(name, kept);
        tx.commit();
    } catch (const DbError&) {
        staging.refresh();
        throw;
    }
}

/// Grants the three rights of the document library (characters 83 to 85)
/// to every level of the first `sysinfo` row whose rights text is not empty;
/// a text keeps its length, so one shorter than 83 characters stays as it
/// is (its missing characters grant already).
void grantLibraryRights(StagingOffice& staging)
{
    const QString sysinfo = tableOf(staging, QStringLiteral("sysinfo")).name;
    QStringList set;
    QVariantList values;
    for (int n = 1; n <= 10; ++n) {
        // The levels run from level1 to level10, and one that the table lacks is passed over
        // instead of stopping the upgrade.
        const ColumnDef* level = tableOf(staging, sysinfo).column(QStringLiteral("level%1").arg(n));
        if (!level)
            continue;
        const QString c = q(level->name);
        // Traced: a text of 90 characters keeps its first 82, takes "111" and goes on from
        // character 86, again 90 in all. One of 84 characters takes just the first two of the
        // three ones and has nothing from 86 on, so it stays at 84. The length must be kept, as a
        // longer text would gain rights characters it did not have.
        set << QStringLiteral("%1 = CASE WHEN %1 IS NULL OR length(%1) < 83 THEN %1 "
                              "ELSE substr(%1, 1, 82) || substr(?, 1, length(%1) - 82) || substr(%1, 86) END")
                   .arg(c);
        // One bound value for each assignment, added together with it so that their numbers agree.
        values << QStringLiteral("111");
    }
    if (set.isEmpty())
        return;
    // Touches the row with the lowest rowid and no other. In an empty table min() is null, which
    // matches nothing, so the statement does no harm there.
    staging.db().Execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = (SELECT min(rowid) FROM %1)")
                             .arg(q(sysinfo), set.join(QStringLiteral(", "))),
                         values);
}

} // namespace

// Takes the copy from 4.2 to 5. It begins with the transaction codes and ends with the quantities
// on hand, so the calculation sees the new codes, the lot columns and the indexes. It depends on
// Convert41To42 for `trans`, for `reflib` and for `idx` in `choices`.
void Convert42To5(StagingOffice& staging, const UpgradeProgress& progress)
{
    const QString conversion = QStringLiteral("Converting 4.2 to 5");
    tellProgress(progress, conversion + QStringLiteral("..."));
    tellStep(progress, conversion, QStringLiteral("transaction types"));
    renumberTransactionTypes(staging);
    tellStep(progress, conversion, QStringLiteral("account values"));
    addColumnFilled(staging, QStringLiteral("files"), {QStringLiteral("ShortMarketVal"), ColumnType::Double});
    addColumnFilled(staging, QStringLiteral("files"), {QStringLiteral("LongMarketVal"), ColumnType::Double});
    addColumnFilled(staging, QStringLiteral("files"), {QStringLiteral("AsOfDate"), ColumnType::Date});
    addColumnFilled(staging, QStringLiteral("files"), {QStringLiteral("ValSaveDate"), ColumnType::Date});
    tellStep(progress, conversion, QStringLiteral("recurring activities"));
    // Each column has a transaction of its own in addColumnFilled, so an interrupted run keeps
    // those already added and the next one goes on with the rest.
    for (const ColumnDef& c : QList<ColumnDef>{{QStringLiteral("IsRecurring"), ColumnType::Boolean},
                                               {QStringLiteral("RecurrenceType"), ColumnType::Integer},
                                               {QStringLiteral("Interval"), ColumnType::Integer},
                                               {QStringLiteral("Instance"), ColumnType::Integer},
                                               {QStringLiteral("DayOfMonth"), ColumnType::Integer},
                                               {QStringLiteral("MonthOfYear"), ColumnType::Integer},
                                               {QStringLiteral("DayOfWeekMask"), ColumnType::Integer},
                                               {QStringLiteral("RHasEnd"), ColumnType::Boolean},
                                               {QStringLiteral("REndDate"), ColumnType::Date},
                                               {QStringLiteral("RCompleted"), ColumnType::Memo},
                                               {QStringLiteral("Attachment"), ColumnType::Text, 255},
                                               {QStringLiteral("CompletedOn"), ColumnType::Date},
                                               {QStringLiteral("CompletedBy"), ColumnType::Long}})
        addColumnFilled(staging, QStringLiteral("reminder"), c);
    tellStep(progress, conversion, QStringLiteral("history and messages"));
    addColumnFilled(staging, QStringLiteral("history"), {QStringLiteral("Userid"), ColumnType::Long});
    addColumnFilled(staging, QStringLiteral("message"), {QStringLiteral("Viewed"), ColumnType::Boolean});
    tellStep(progress, conversion, QStringLiteral("document library"));
    for (const ColumnDef& c : QList<ColumnDef>{{QStringLiteral("CheckedOutBy"), ColumnType::Long},
                                               {QStringLiteral("CheckedOutOn"), ColumnType::Date},
                                               {QStringLiteral("DocTitle"), ColumnType::Text, 255},
                                               {QStringLiteral("DocID"), ColumnType::Long},
                                               {QStringLiteral("CheckedOutPath"), ColumnType::Memo},
                                               {QStringLiteral("FileID"), ColumnType::Long},
                                               {QStringLiteral("CheckedOutComputerName"), ColumnType::Text, 255},
                                               {QStringLiteral("ParentID"), ColumnType::Long},
                                               {QStringLiteral("IsBook"), ColumnType::Boolean}})
        addColumnFilled(staging, QStringLiteral("reflib"), c);
    // Placed after the loop because the indexed column, `FileID`, is one of those it adds.
    CreateTableIndex(staging, QStringLiteral("fileidx"), QStringLiteral("reflib"), QStringLiteral("fileid"), false);
    tellStep(progress, conversion, QStringLiteral("mutual fund taxes"));
    // Relies on the codes and the whole-number `map` of `choices` that the conversion to 4.2
    // prepared.
    moveMutualFundTaxColumns(staging);
    tellStep(progress, conversion, QStringLiteral("stored documents"));
    createMissingTable(staging, QStringLiteral("RefDocuments"),
                       {{QStringLiteral("id"), ColumnType::AutoId},
                        {QStringLiteral("Document"), ColumnType::Binary},
                        {QStringLiteral("AddedOn"), ColumnType::Date},
                        {QStringLiteral("AddedBy"), ColumnType::Long}});
    createMissingTable(staging, QStringLiteral("DocumentHistory"),
                       {{QStringLiteral("id"), ColumnType::AutoId},
                        {QStringLiteral("DocID"), ColumnType::Long},
                        {QStringLiteral("userid"), ColumnType::Long},
                        {QStringLiteral("action"), ColumnType::Text, 255},
                        {QStringLiteral("when"), ColumnType::Date},
                        {QStringLiteral("path"), ColumnType::Memo},
                        {QStringLiteral("comment"), ColumnType::Memo},
                        {QStringLiteral("computername"), ColumnType::Text, 255}});
    CreateTableIndex(staging, QStringLiteral("docidx"), QStringLiteral("DocumentHistory"), QStringLiteral("docid"), false);
    createMissingTable(staging, QStringLiteral("DocumentPermissions"),
                       {{QStringLiteral("id"), ColumnType::AutoId},
                        {QStringLiteral("DocID"), ColumnType::Long},
                        {QStringLiteral("userid"), ColumnType::Long},
                        {QStringLiteral("Permissions"), ColumnType::Long}});
    CreateTableIndex(staging, QStringLiteral("docidx"), QStringLiteral("DocumentPermissions"), QStringLiteral("docid"), false);
    tellStep(progress, conversion, QStringLiteral("library rights"));
    grantLibraryRights(staging);
    tellStep(progress, conversion, QStringLiteral("indexes"));
    // Comes after the tables and columns of this version are in place, and after the rebuild of
    // `products`; the schema is then refreshed before the calculation reads it.
    CreateSecondaryIndexes(staging);
    staging.refresh();
    tellStep(progress, conversion, QStringLiteral("quantities on hand"));
    CalcAccountQuantities(staging, progress);
    tellProgress(progress, QStringLiteral("Finishing..."));
}

// Takes the copy from 5 to 6 with new columns, wider e-mail fields and a table of news feeds. The
// one existing row it writes to is the first of `sysinfo`, at the very end.
void Convert5To6(StagingOffice& staging, const UpgradeProgress& progress)
{
    const QString conversion = QStringLiteral("Converting 5 to 6");
    tellProgress(progress, conversion + QStringLiteral("..."));
    tellStep(progress, conversion, QStringLiteral("news delay"));
    addColumnFilled(staging, QStringLiteral("sysinfo"), {QStringLiteral("NewsDelay"), ColumnType::Integer});
    tellStep(progress, conversion, QStringLiteral("schedule changes"));
    addColumnFilled(staging, QStringLiteral("users"), {QStringLiteral("ScheduleChanged"), ColumnType::Date});
    tellStep(progress, conversion, QStringLiteral("phone numbers"));
    for (const char* column : {"PHome2", "PHome3", "POffice2", "POffice3", "POffice4", "PFax2", "PCell2", "PCar",
                               "PCar2", "PAssist", "PCompany", "PVacation", "PTemp", "POther2"})
        addColumnFilled(staging, QStringLiteral("clients"), {QString::fromLatin1(column), ColumnType::Text, 30});
    tellStep(progress, conversion, QStringLiteral("e-mail addresses"));
    ChangeFieldType(staging, QStringLiteral("clients"), QStringLiteral("Email"), 255, false);
    ChangeFieldType(staging, QStringLiteral("clients"), QStringLiteral("Email2"), 255, false);
    tellStep(progress, conversion, QStringLiteral("news feeds"));
    createMissingTable(staging, QStringLiteral("RSSFeeds"),
                       {{QStringLiteral("id"), ColumnType::AutoId},
                        {QStringLiteral("Title"), ColumnType::Text, 255},
                        {QStringLiteral("URL"), ColumnType::Text, 255},
                        {QStringLiteral("NumberToShow"), ColumnType::Integer},
                        {QStringLiteral("userid"), ColumnType::Long},
                        {QStringLiteral("theOrder"), ColumnType::Integer}});
    const QString sysinfo = tableOf(staging, QStringLiteral("sysinfo")).name;
    // Stands apart from the addColumnFilled call above, so the delay is set to 1 even if the
    // column existed before, and in the first row only; in further rows the column keeps what it
    // has.
    staging.db().Execute(QStringLiteral("UPDATE %1 SET NewsDelay = ? WHERE rowid = (SELECT min(rowid) FROM %1)").arg(q(sysinfo)),
                         {1});
    tellProgress(progress, QStringLiteral("Finishing..."));
}

// Takes the copy from 6 to 6.5 by giving `clients` two columns. Each is checked by itself, so a
// run that ended between them can be completed.
void Convert6To65(StagingOffice& staging, const UpgradeProgress& progress)
{
    const QString clients = QStringLiteral("clients");
    if (!staging.hasColumn(clients, QStringLiteral("HasImage"))) {
        // Built as a named variable because it needs an SQL default of 0, unlike the other columns
        // added in these conversions, which are given a name, a type and at most a size.
        ColumnDef hasImage{QStringLiteral("HasImage"), ColumnType::Boolean};
        hasImage.defaultSql = QStringLiteral("0");
        staging.addColumn(clients, hasImage);
    }
    if (!staging.hasColumn(clients, QStringLiteral("Image")))
        staging.addColumn(clients, {QStringLiteral("Image"), ColumnType::Binary});
    tellProgress(progress, QStringLiteral("Finishing..."));
}

// Despite its name this copies nothing: it removes the old office's own factory report tables. The
// factory reports are put in by CopyDefaultReportsIntoOffice, the second function of the same
// step, which works on a DBase and not on the staging copy.
void CopyDefaultReports(StagingOffice& staging, const UpgradeProgress&)
{
    // A table that is not there is skipped. The refresh waits until both drops are done, so each
    // lookup in the loop still works on the schema as it was at the start.
    for (const QString& table : {QStringLiteral("reportsdef"), QStringLiteral("rptcntlsdef")})
        if (const TableDef* t = staging.table(table))
            staging.db().Execute(QStringLiteral("DROP TABLE %1").arg(StagingOffice::quoted(t->name)));
    staging.refresh();
}

// Adapts the report module's function to the signature the step list needs; the work and its
// errors are those of reports::CopyDefaultReports.
void CopyDefaultReportsIntoOffice(DBase& office)
{
    reports::CopyDefaultReports(office);
}

// Gives the conversion steps in the order they have to run: each starts from the layout the one
// before it leaves. A new version's step goes at the end.
const QList<ConversionStep>& builtConversionSteps()
{
    // Built once, on the first call, and shared by all callers through a constant reference. An
    // entry holds a name, the text to show, the function for the staging copy and a function for
    // the office, which is empty for every step but CopyDefaultReports; a caller has to test it
    // before calling.
    static const QList<ConversionStep> steps = {
        {QStringLiteral("Convert40To41"), QStringLiteral("Converting 4.0 to 4.1..."), Convert40To41, {}},
        {QStringLiteral("Convert41To42"), QStringLiteral("Converting 4.1 to 4.2..."), Convert41To42, {}},
        {QStringLiteral("CopyDefaultReports"), QStringLiteral("Copying the factory reports..."), CopyDefaultReports,
         CopyDefaultReportsIntoOffice},
        {QStringLiteral("Convert42To5"), QStringLiteral("Converting 4.2 to 5..."), Convert42To5, {}},
        {QStringLiteral("Convert5To6"), QStringLiteral("Converting 5 to 6..."), Convert5To6, {}},
        {QStringLiteral("Convert6To65"), QStringLiteral("Converting 6 to 6.5..."), Convert6To65, {}},
    };
    return steps;
}

} // namespace tavrell::vornick

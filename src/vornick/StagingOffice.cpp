/*
 * Builds and reshapes an SQLite copy of an old office's tables, and keeps a Schema in memory that
 * mirrors what the database holds. Opening the file reads that Schema through `refresh`;
 * `createTable`, `addColumn` and `rebuildTable` then change the database first and read the Schema
 * back afterwards. The declared type text in the database is the sole record of a column's type,
 * so `declaredType` and `columnType` have to stay each other's inverse. `copyFrom` creates one
 * table after another from the reader and fills each in batches. SQLite's schema_version, compared
 * with the one noted at the last reading, decides whether one table or the whole copy is read
 * again.
 */
#include "vornick/StagingOffice.h"

#include "foundation/DecimalNumber.h"
#include "vornick/OfficeFile.h"
#include "vornick/OldOfficeReader.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>

namespace tavrell::vornick {

namespace {

/// Rows handed to the bulk insert at a time while a table is copied.
constexpr int CopyBatch = 2000;

// Maps a column of the old file to the type it gets in the copy. Single is widened to Double,
// which is why `stagingValue` has to repair its digits. No case gives AutoId, so a freshly copied
// table has no key until a conversion rebuilds it with one.
ColumnDef stagingColumn(const OldColumn& old)
{
    ColumnDef c;
    c.name = old.name;
    switch (old.type) {
    case OldColumnType::Boolean: c.type = ColumnType::Boolean; break;
    case OldColumnType::Byte: c.type = ColumnType::Byte; break;
    case OldColumnType::Integer: c.type = ColumnType::Integer; break;
    case OldColumnType::Long: c.type = ColumnType::Long; break;
    case OldColumnType::Currency: c.type = ColumnType::Currency; break;
    case OldColumnType::Single:
    case OldColumnType::Double: c.type = ColumnType::Double; break;
    case OldColumnType::DateTime: c.type = ColumnType::Date; break;
    case OldColumnType::Binary:
    case OldColumnType::OLE: c.type = ColumnType::Binary; break;
    case OldColumnType::Text:
        c.type = ColumnType::Text;
        c.size = old.size > 0 ? old.size : 255;
        break;
    case OldColumnType::ReplicationId:
        c.type = ColumnType::Text;
        c.size = 38;
        break;
    // Exact decimals keep their digits as text; the new office's column
    // reads them exactly.
    case OldColumnType::Numeric:
    case OldColumnType::Memo:
    case OldColumnType::Unknown: c.type = ColumnType::Memo; break;
    }
    return c;
}

/// A value of the reader as the copy keeps it: a Single by the digits it
/// was written with (4.1, not 4.099999904632568), an exact decimal as its text.
QVariant stagingValue(const QVariant& value, OldColumnType type)
{
    // An invalid value must leave here first: the Single branch would turn it into 0, and a
    // missing value would become a number.
    if (!value.isValid())
        return value;
    if (type == OldColumnType::Single) {
        const float f = value.toFloat();
        char digits[32];
        // Without a precision, to_chars writes the shortest digits that read back as the same
        // float, in no locale's form. It adds no terminating zero, so the length is taken from
        // result.ptr.
        const auto result = std::to_chars(digits, digits + sizeof digits, f);
        return QString::fromLatin1(digits, result.ptr - digits).toDouble();
    }
    if (type == OldColumnType::Numeric && value.userType() == qMetaTypeId<DecimalNumber>())
        return value.value<DecimalNumber>().toPlain();
    return value;
}

// One column as CREATE TABLE and ADD COLUMN take it. SQLite accepts AUTOINCREMENT on an INTEGER
// primary key alone, which is what `declaredType` writes for AutoId. NOCASE on the column makes
// comparisons, sorting and indexes on it ignore the case of ASCII letters by default.
QString columnSql(const ColumnDef& c)
{
    QString sql = StagingOffice::quoted(c.name) + u' ' + StagingOffice::declaredType(c.type, c.size);
    if (c.type == ColumnType::AutoId)
        sql += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    else if (c.type == ColumnType::Text || c.type == ColumnType::Memo)
        sql += QStringLiteral(" COLLATE NOCASE");
    // The default goes into the statement as it stands, so `defaultSql` must already be SQL, with
    // a text in its own quotes.
    if (!c.defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + c.defaultSql;
    return sql;
}

} // namespace

// An empty `progress` counts as consent to go on. A refusal travels as an exception, so a caller's
// open transaction is left before its commit.
void tellProgress(const UpgradeProgress& progress, const QString& text, qint64 done, qint64 total)
{
    if (progress && !progress(text, done, total))
        throw OfficeFileError(QStringLiteral("The upgrade was stopped."));
}

StagingOffice::StagingOffice()
{
    // Held while the upgrade runs, so that the next start removes it only
    // when a stopped upgrade left it (it holds the old office's passwords).
    m_folder = std::make_unique<WorkFolder>(QDir::tempPath() + u'/' + WorkFolder::upgradePrefix() + QStringLiteral("XXXXXX"));
    if (!m_folder->isValid())
        throw OfficeFileError(QStringLiteral("The working copy of the upgrade cannot be made in the temporary folder "
                                             "%1: %2")
                                  .arg(QDir::toNativeSeparators(QDir::tempPath()), m_folder->errorString()));
    const QString file = m_folder->filePath(QStringLiteral("staging.db"));
    // The file is made with its narrow rights before SQLite opens it; SQLite takes an empty file
    // as a new database, whereas a file it made itself would get the default rights.
    createOwnerOnlyFile(file);
    open(file);
}

StagingOffice::StagingOffice(const QString& path)
{
    open(path);
}

StagingOffice::~StagingOffice()
{
    // Closed before the members go: `m_folder`, declared first, is destroyed last, and the
    // database file should no longer be open when its folder is deleted.
    m_db.CloseDB();
}

// Both constructors end here. The `refresh` needs the open connection and creates the first
// `m_schema`, which `schema` and `table` dereference without a check.
void StagingOffice::open(const QString& path)
{
    m_path = path;
    QString error;
    if (!m_db.openAsIs(ConnectionSettings::sqlite(path), &error))
        throw OfficeFileError(error);
    refresh();
}

QString StagingOffice::quoted(const QString& name)
{
    // A quote inside the name is doubled: a"b becomes "a""b". The name is copied first because
    // replace works in place.
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Each type has a text of its own so that `columnType` can tell them apart. INTEGER is kept for
// AutoId because SQLite numbers rows itself only for a key declared with exactly that word; a Long
// is therefore LONGINT. A Text without a size becomes VARCHAR(255).
QString StagingOffice::declaredType(ColumnType type, int size)
{
    switch (type) {
    case ColumnType::AutoId: return QStringLiteral("INTEGER");
    case ColumnType::Long: return QStringLiteral("LONGINT");
    case ColumnType::Integer: return QStringLiteral("SMALLINT");
    case ColumnType::Byte: return QStringLiteral("TINYINT");
    case ColumnType::Boolean: return QStringLiteral("BOOLEAN");
    case ColumnType::Double: return QStringLiteral("DOUBLE");
    case ColumnType::Currency: return QStringLiteral("MONEY");
    case ColumnType::Price: return QStringLiteral("PRICE");
    case ColumnType::Date: return QStringLiteral("DATETIME");
    case ColumnType::Text: return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
    case ColumnType::Memo: return QStringLiteral("LONGTEXT");
    case ColumnType::Binary: return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

// Reads back what `declaredType` wrote: "VARCHAR(50)" gives Text with size 50, "MONEY" gives
// Currency. A text not listed here, or none, gives Memo. INTEGER gives AutoId on the word alone;
// `addStagedColumn` corrects that where the column is no key.
ColumnDef StagingOffice::columnType(const QString& name, const QString& declared)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    ColumnDef c;
    c.name = name;
    const QString type = declared.trimmed().toUpper();
    if (const auto m = varchar.match(type); m.hasMatch()) {
        c.type = ColumnType::Text;
        c.size = m.captured(1).toInt();
        return c;
    }
    static const QList<QPair<QString, ColumnType>> types = {
        {QStringLiteral("INTEGER"), ColumnType::AutoId}, {QStringLiteral("LONGINT"), ColumnType::Long},
        {QStringLiteral("SMALLINT"), ColumnType::Integer}, {QStringLiteral("TINYINT"), ColumnType::Byte},
        {QStringLiteral("BOOLEAN"), ColumnType::Boolean}, {QStringLiteral("DOUBLE"), ColumnType::Double},
        {QStringLiteral("MONEY"), ColumnType::Currency}, {QStringLiteral("PRICE"), ColumnType::Price},
        {QStringLiteral("DATETIME"), ColumnType::Date}, {QStringLiteral("LONGTEXT"), ColumnType::Memo},
        {QStringLiteral("BLOB"), ColumnType::Binary},
    };
    c.type = ColumnType::Memo;
    for (const auto& [text, t] : types)
        if (type == text)
            c.type = t;
    return c;
}

namespace {

/// One column of the copy as `pragma_table_info` tells it, added to `table`.
void addStagedColumn(TableDef& table, const QSqlQuery& q, int first)
{
    // `first` is the place of the column's name in the row, followed by its declared type and its
    // pk number, which is 0 for a column outside the primary key.
    ColumnDef c = StagingOffice::columnType(q.value(first).toString(), q.value(first + 1).toString());
    // A whole number that is no key is a Long column of an older copy.
    if (c.type == ColumnType::AutoId && q.value(first + 2).toInt() == 0)
        c.type = ColumnType::Long;
    if (c.type == ColumnType::AutoId)
        table.key = c.name;
    table.columns << c;
}

} // namespace

// Reads the whole copy in one query, a row per column. Ordering by the table's rowid keeps the
// columns of one table together, which the loop relies on: it starts a new TableDef whenever the
// name changes. SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings, are
// left out.
void StagingOffice::refresh()
{
    QList<TableDef> tables;
    QSqlQuery q = m_db.run(QStringLiteral("SELECT m.name, p.name, p.type, p.pk FROM sqlite_master m, "
                                          "pragma_table_info(m.name) p WHERE m.type = 'table' "
                                          "AND m.name NOT LIKE 'sqlite_%' ORDER BY m.rowid, p.cid"),
                           {}, true);
    while (q.next()) {
        const QString table = q.value(0).toString();
        if (tables.isEmpty() || tables.last().name != table) {
            TableDef t;
            t.name = table;
            // The key is emptied so that a table without an AutoId column reports none;
            // `addStagedColumn` sets it when it meets one.
            t.key.clear();
            tables << t;
        }
        addStagedColumn(tables.last(), q, 1);
    }
    setTables(tables);
}

// SQLite raises this number with each change of the schema, so an equal number means that the
// tables and columns are as they were.
qint64 StagingOffice::schemaVersion()
{
    return m_db.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
}

// `m_db` gets a bare pointer while `m_schema` owns the object, so the new Schema is handed over
// before the old one is freed. Pointers obtained from `table` earlier are dangling after this
// call.
void StagingOffice::setTables(const QList<TableDef>& tables)
{
    auto schema = std::make_unique<Schema>(tables);
    m_db.setSchema(schema.get());
    m_schema = std::move(schema);
    m_schemaVersion = schemaVersion();
}

// `versionBefore` must be read before the caller's own change, which raises the number itself. If
// the last reading was at 7 and the caller saw 7, one table is read; if it saw 9, something else
// changed in between and everything is read.
void StagingOffice::refreshTable(const QString& tableName, qint64 versionBefore)
{
    // Reading every table again after each new table or column made an
    // upgrade's many such steps cost the square of the tables. When nothing
    // else changed the copy since it was last read, the one table is read.
    if (versionBefore != m_schemaVersion) {
        refresh();
        return;
    }
    TableDef changed;
    changed.name = tableName;
    changed.key.clear();
    QSqlQuery q = m_db.run(QStringLiteral("SELECT m.name, p.name, p.type, p.pk FROM sqlite_master m, "
                                          "pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name = ? "
                                          "COLLATE NOCASE ORDER BY p.cid"),
                           {tableName}, true);
    while (q.next()) {
        // The name is taken as the database spells it, which may differ in case from the one
        // passed in.
        changed.name = q.value(0).toString();
        addStagedColumn(changed, q, 1);
    }
    QList<TableDef> tables = m_schema->tables();
    const auto at = std::find_if(tables.begin(), tables.end(), [&](const TableDef& t) {
        return t.name.compare(changed.name, Qt::CaseInsensitive) == 0;
    });
    // A new table is the last the copy holds, as a reading of all would list it.
    if (at == tables.end())
        tables << changed;
    else
        *at = changed;
    setTables(tables);
}

bool StagingOffice::hasColumn(const QString& tableName, const QString& column) const
{
    const TableDef* t = table(tableName);
    return t && t->hasColumn(column);
}

qint64 StagingOffice::rowCount(const QString& tableName)
{
    const TableDef* t = table(tableName);
    if (!t)
        return 0;
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(StagingOffice::quoted(t->name))).toLongLong();
}

void StagingOffice::createTable(const QString& tableName, const QList<ColumnDef>& columns)
{
    QStringList sql;
    for (const ColumnDef& c : columns)
        sql << columnSql(c);
    const qint64 before = schemaVersion();
    m_db.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(StagingOffice::quoted(tableName), sql.join(QStringLiteral(", "))));
    refreshTable(tableName, before);
}

void StagingOffice::addColumn(const QString& tableName, const ColumnDef& column)
{
    const TableDef* t = table(tableName);
    if (!t)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("no such table: %1").arg(tableName));
    // A copy, because `refreshTable` frees the Schema that `t` points into.
    const QString name = t->name;
    const qint64 before = schemaVersion();
    // SQLite refuses to add a primary key column this way, so an AutoId column has to come through
    // `rebuildTable`.
    m_db.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(StagingOffice::quoted(name), columnSql(column)));
    refreshTable(name, before);
}

// Builds the new table under a temporary name, copies the shared columns, drops the old table and
// gives the new one its name. Values travel by column name, so the order of `columns` may differ
// from the old one.
void StagingOffice::rebuildTable(const QString& tableName, const QList<ColumnDef>& columns)
{
    const TableDef* t = table(tableName);
    if (!t)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("no such table: %1").arg(tableName));
    const QString name = t->name;
    QStringList kept;
    QStringList declared;
    for (const ColumnDef& c : columns) {
        declared << columnSql(c);
        if (t->hasColumn(c.name))
            kept << StagingOffice::quoted(c.name);
    }
    QStringList indexes;
    {
        // Read before the drop, since SQLite deletes a table's indexes with it. Indexes SQLite
        // made itself for a constraint have no sql and are skipped. The inner block ends the query
        // first, because SQLite refuses to drop a table while a statement is still reading.
        QSqlQuery q = m_db.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                              "AND sql IS NOT NULL"),
                               {name}, true);
        while (q.next())
            indexes << q.value(0).toString();
    }
    const QString rebuilt = name + QStringLiteral("__rebuilt");
    DBase::Transaction tx(m_db);
    m_db.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(StagingOffice::quoted(rebuilt), declared.join(QStringLiteral(", "))));
    // A new AutoId column is not in `kept`, so SQLite numbers it as rows arrive: old rowids 3, 7
    // and 9 become 1, 2 and 3. The ORDER BY is what ties those numbers to the old order.
    if (!kept.isEmpty())
        m_db.Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                         .arg(StagingOffice::quoted(rebuilt), kept.join(QStringLiteral(", ")), StagingOffice::quoted(name)));
    m_db.Execute(QStringLiteral("DROP TABLE %1").arg(StagingOffice::quoted(name)));
    m_db.Execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(StagingOffice::quoted(rebuilt), StagingOffice::quoted(name)));
    tx.commit();
    refresh();
    // An index of a column that is gone goes with it.
    for (const QString& sql : std::as_const(indexes)) {
        try {
            // This runs after the rename because the saved text names the table by its final name.
            // Each index made here moves schema_version past the noted one, so the next
            // `createTable` or `addColumn` reads the whole copy again.
            m_db.Execute(sql);
        } catch (const DbError&) {
        }
    }
}

// The first value noted for a place stays. Table and column match in any case, the row id exactly.
void StagingOffice::noteUnreadValue(const UnreadValue& value)
{
    for (const UnreadValue& each : std::as_const(m_unread))
        if (each.table.compare(value.table, Qt::CaseInsensitive) == 0 && each.rowId == value.rowId
            && each.column.compare(value.column, Qt::CaseInsensitive) == 0)
            return;
    m_unread << value;
}

// Progress counts tables, not rows: while the third of five is copied, `done` stays 2. A stop or
// an error within a table leaves before its commit, while the tables before it are already
// committed.
void StagingOffice::copyFrom(OldOfficeReader& reader, const UpgradeProgress& progress)
{
    const QList<OldTable>& tables = reader.tables();
    qint64 tableNo = 0;
    for (const OldTable& old : tables) {
        ++tableNo;
        tellProgress(progress, QStringLiteral("Copying table %1...").arg(old.name), tableNo - 1, tables.size());
        QList<ColumnDef> columns;
        QStringList names;
        for (const OldColumn& c : old.columns) {
            columns << stagingColumn(c);
            names << c.name;
        }
        createTable(old.name, columns);
        DBase::Transaction tx(m_db);
        const auto stream = reader.rows(old.name);
        QList<QVariantList> batch;
        batch.reserve(CopyBatch);
        QVariantList row;
        qint64 copied = 0;
        while (stream->next(&row)) {
            // Both sizes bound the loop, as a row may hold more or fewer values than the table has
            // columns.
            for (qsizetype i = 0; i < row.size() && i < old.columns.size(); ++i)
                row[i] = stagingValue(row[i], old.columns[i].type);
            batch << row;
            // Full batches go out here and the rest after the loop: 4500 rows make two batches of
            // 2000 and a last one of 500. A user's stop is noticed between batches, so the batch
            // size also sets how long that takes.
            if (batch.size() == CopyBatch) {
                copied += m_db.bulkInsert(old.name, names, batch);
                batch.clear();
                tellProgress(progress, QStringLiteral("Copying table %1 (%2 rows)...").arg(old.name, QLocale().toString(copied)),
                     tableNo - 1, tables.size());
            }
        }
        if (!batch.isEmpty())
            copied += m_db.bulkInsert(old.name, names, batch);
        tx.commit();
    }
    tellProgress(progress, QStringLiteral("Copying tables..."), tables.size(), tables.size());
}

// Float and double are told apart because each has its own shortest digits: a float 4.1 gives
// "4.1", but widened to double first it would give 4.099999904632568. A double 4.0 gives "4".
std::optional<QString> decimalVersion(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    QString text;
    if (stored.typeId() == QMetaType::Float) {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, stored.toFloat());
        text = QString::fromLatin1(digits, result.ptr - digits);
    } else if (stored.typeId() == QMetaType::Double) {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, stored.toDouble());
        text = QString::fromLatin1(digits, result.ptr - digits);
    } else {
        // Whole numbers and texts come this way. "6,5" becomes "6.5"; a text that also holds a
        // point is left as it is for the parser to judge.
        text = stored.toString().trimmed();
        // The old program wrote the version in the machine's number form.
        if (text.count(u',') == 1 && !text.contains(u'.'))
            text.replace(u',', u'.');
    }
    // Parsed in the C locale, so the point is the decimal sign whatever the machine is set to.
    const auto number = DecimalNumber::parse(text, QLocale::c());
    if (!number || text.isEmpty())
        return std::nullopt;
    return number->toPlain();
}

} // namespace tavrell::vornick

#include "vornick/OfficeCopy.h"

#include "foundation/OfficeSwap.h"
#include "foundation/RecSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace tavrell::vornick {

namespace {

/// Binary values larger than this travel in pieces, as a document stored
/// through a cursor does, instead of whole inside a batch of rows.
constexpr qint64 DocumentPiecesFrom = 1024 * 1024;
/// A batch ends at this many rows or this many bytes of binary values,
/// whichever comes first, so a copy's memory does not grow with the office.
constexpr int BatchRows = 5000;
constexpr qint64 BatchBytes = 32 * 1024 * 1024;

/// The tables (and views) the database holds in the schema it works in,
/// by their names in lower case.
QStringList storedTables(DBase& db)
{
    const QString sql = db.engine() == Engine::PostgreSQL
        ? QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                         "AND c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) "
                         "ORDER BY c.relname")
        : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                         "AND name NOT LIKE 'sqlite^_%' ESCAPE '^' ORDER BY name");
    QStringList names;
    db.readRows(sql, {}, [&](QSqlQuery& q) {
        while (q.next())
            names << q.value(0).toString().toLower();
    });
    return names;
}

/// The schema version of the office's system row; empty when none reads.
QString officeVersion(DBase& db)
{
    try {
        return db.scalar(QStringLiteral("SELECT dbversion FROM sysinfo ORDER BY id")).toString().trimmed();
    } catch (const DbError&) {
        return {};
    }
}

bool isCurrentVersion(const QString& version)
{
    bool ok = false;
    const double v = version.toDouble(&ok);
    return ok && v == Schema::version().toDouble();
}

QString describeDatabase(const DBase& db)
{
    return db.settings().describe();
}

int columnIndex(const QStringList& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

/// The highest key each table's generator of the source has handed out, by
/// table name in lower case: SQLite's AUTOINCREMENT counters, PostgreSQL's
/// sequences. A key above the rows left (theirs were deleted) is never
/// handed out again, in the copy as in the source.
QHash<QString, qint64> keyCounters(DBase& db, const QSet<QString>& present)
{
    QHash<QString, qint64> counters;
    if (db.engine() == Engine::SQLite) {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'")).toInt() == 0)
            return counters;
        db.readRows(QStringLiteral("SELECT name, seq FROM sqlite_sequence"), {}, [&](QSqlQuery& q) {
            while (q.next())
                counters.insert(q.value(0).toString().toLower(), q.value(1).toLongLong());
        });
        return counters;
    }
    for (const TableDef& t : db.schema().tables()) {
        if (!t.autoKey() || !present.contains(t.name.toLower()))
            continue;
        const QVariant last = db.scalar(
            QStringLiteral("SELECT pg_sequence_last_value(CAST(pg_get_serial_sequence(?, ?) AS regclass))"),
            {t.name.toLower(), t.key.toLower()});
        if (!last.isNull())
            counters.insert(t.name.toLower(), last.toLongLong());
    }
    return counters;
}

/// Moves the key generator of `table` in `db` to `counter` when that is
/// past its highest key (the generator was already moved past the keys).
void keepKeyCounter(DBase& db, const TableDef& table, qint64 counter)
{
    const qint64 highest = db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(table.key, table.name)).toLongLong();
    if (counter <= highest)
        return;
    if (db.engine() == Engine::PostgreSQL) {
        db.scalar(QStringLiteral("SELECT setval(CAST(pg_get_serial_sequence(?, ?) AS regclass), ?)"),
                  {table.name.toLower(), table.key.toLower(), counter});
        return;
    }
    if (db.Execute(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {counter, table.name}) == 0)
        db.Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table.name, counter});
}

/// A value read from the source as the bulk insert takes it: typed as the
/// column is, and a date as the wall-clock time it was stored as, never
/// made a local time on its way.
QVariant copiedValue(const QVariant& stored, ColumnType type)
{
    if (type == ColumnType::Date && !stored.isNull()) {
        QDate date;
        QTime time;
        if (SqlDialect::dateFromStorage(stored, &date, &time))
            return SqlDialect::storedDateText(date, time);
    }
    return SqlDialect::fromStorage(stored, type);
}

/// A large binary value left out of its row's batch, moved afterwards.
struct Document {
    QVariant key;
    QString column;
    qint64 size = 0;
    QVariant lastEdit;  ///< the row's audit stamp, which storing the document must not change
};

/// One copy under way: the two connections, what is counted and told.
class Copier {
public:
    Copier(DBase& source, DBase& target, const CopyProgress& progress)
        : m_source(source), m_target(target), m_progress(progress)
    {
    }

    void tell(const QString& text)
    {
        m_text = text;
        if (m_progress && !m_progress(text, m_done, m_total))
            throw OfficeCopyCancelled();
    }
    void setTotal(qint64 total) { m_total = total; }

    /// Copies the rows of `table`, a batch at a time; returns how many.
    qint64 copyRows(const TableDef& table, CopiedOffice& copied)
    {
        const bool pg = m_source.engine() == Engine::PostgreSQL;
        QStringList columns;
        QStringList selected;
        QList<ColumnType> types;
        QList<int> binaries;
        for (const ColumnDef& c : table.columns) {
            const QString name = SqlDialect::identifier(c.name);
            columns << c.name;
            types << c.type;
            if (c.type == ColumnType::Binary) {
                binaries << int(columns.size() - 1);
                // A large value is left out here and read in pieces later.
                selected << QStringLiteral("CASE WHEN %1(%2) > %3 THEN NULL ELSE %2 END")
                                .arg(pg ? QStringLiteral("octet_length") : QStringLiteral("length"), name)
                                .arg(DocumentPiecesFrom);
            } else if (c.type == ColumnType::Date && pg) {
                // As the server keeps it: the driver would make a local time
                // of it, and lose one in the hour a change to summer time skips.
                selected << QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(name);
            } else {
                selected << name;
            }
        }
        for (const int b : std::as_const(binaries))
            selected << QStringLiteral("%1(%2)").arg(pg ? QStringLiteral("octet_length") : QStringLiteral("length"),
                                                     SqlDialect::identifier(columns[b]));
        const int width = int(columns.size());
        const int keyColumn = columnIndex(columns, table.key);
        const int lastEditColumn = columnIndex(columns, AuditColumns::LastEdit);

        QList<QVariantList> batch;
        qint64 batchBytes = 0;
        qint64 rows = 0;
        QList<Document> documents;
        auto flush = [&] {
            if (batch.isEmpty())
                return;
            m_target.bulkInsert(table.name, columns, batch);
            m_done += batch.size();
            rows += batch.size();
            batch.clear();
            batchBytes = 0;
            tell(m_text);
        };
        // The names come from the schema; rows in the order of their keys.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                .arg(selected.join(QStringLiteral(", ")), table.name, table.key);
        m_source.readAllRows(sql, {}, [&](QSqlQuery& q) {
            while (q.next()) {
                QVariantList row;
                row.reserve(width);
                for (int c = 0; c < width; ++c)
                    row << copiedValue(q.value(c), types[c]);
                for (int b = 0; b < binaries.size(); ++b) {
                    const QVariant length = q.value(width + b);
                    const qint64 size = length.isNull() ? 0 : length.toLongLong();
                    if (size > DocumentPiecesFrom)
                        documents.append({row[keyColumn], columns[binaries[b]], size,
                                          lastEditColumn >= 0 ? row[lastEditColumn] : QVariant()});
                    else
                        batchBytes += size;
                }
                batch << row;
                if (batch.size() >= BatchRows || batchBytes >= BatchBytes)
                    flush();
            }
        });
        flush();
        // After the stream has ended: the source runs one statement at a time.
        for (const Document& d : std::as_const(documents))
            moveDocument(table, d);
        copied.documents += documents.size();
        return rows;
    }

private:
    void moveDocument(const TableDef& table, const Document& document)
    {
        if (!m_folder) {
            m_folder = std::make_unique<WorkFolder>(QDir(QDir::tempPath()).filePath(WorkFolder::copyPrefix() + QStringLiteral("XXXXXX")));
            if (!m_folder->isValid())
                throw OfficeFileError(QStringLiteral("No private folder for the documents could be made in %1.")
                                          .arg(QDir::toNativeSeparators(QDir::tempPath())));
        }
        const QString file = m_folder->filePath(QStringLiteral("document"));
        const QString where = QStringLiteral(" FROM %1 WHERE %2 = ?").arg(table.name, table.key);
        auto from = m_source.OpenRecordset(QStringLiteral("SELECT ") + table.key + where, {document.key});
        if (from->eof() || !from->BlobToFile(document.column, file, document.size))
            throw OfficeFileError(QStringLiteral("The document in column %1 of row %2 of table %3 could not be read "
                                                 "whole; nothing was copied.")
                                      .arg(document.column, document.key.toString(), table.name));
        QStringList read{table.key};
        const bool stamped = table.hasColumn(AuditColumns::LastEdit);
        if (stamped)
            read << AuditColumns::LastEdit;
        auto to = m_target.OpenRecordset(QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) + where,
                                         {document.key});
        to->Edit();
        // The copy keeps the row as it was, its last change included.
        if (stamped)
            to->setCols(AuditColumns::LastEdit, document.lastEdit);
        if (!to->FileToBlob(file, document.column))
            throw OfficeFileError(QStringLiteral("The document of row %1 of table %2 could not be staged; nothing was "
                                                 "copied.")
                                      .arg(document.key.toString(), table.name));
        to->Update();
        QFile::remove(file);
    }

    DBase& m_source;
    DBase& m_target;
    const CopyProgress& m_progress;
    QString m_text;
    qint64 m_done = 0;
    qint64 m_total = 0;
    std::unique_ptr<WorkFolder> m_folder;
};

} // namespace

OfficeCopyCancelled::OfficeCopyCancelled()
    : OfficeFileError(QStringLiteral("The copy was cancelled; nothing of it was kept."))
{
}

CopyTarget OfficeCopy::inspect(DBase& target)
{
    CopyTarget found;
    found.tables = storedTables(target);
    if (found.tables.isEmpty())
        return found;
    bool office = false;
    for (const QString& name : std::as_const(found.tables))
        office = office || target.schema().table(name) != nullptr;
    if (!office) {
        found.holds = CopyTarget::Holds::OtherTables;
        return found;
    }
    if (found.tables.contains(QStringLiteral("sysinfo")))
        found.version = officeVersion(target);
    found.holds = isCurrentVersion(found.version) ? CopyTarget::Holds::Office : CopyTarget::Holds::OtherVersion;
    return found;
}

CopiedOffice OfficeCopy::copy(DBase& source, DBase& target, bool replace, const CopyProgress& progress)
{
    Copier copier(source, target, progress);
    copier.tell(QStringLiteral("Opening database..."));
    const QString version = officeVersion(source);
    if (!isCurrentVersion(version))
        throw OfficeFileError(
            QStringLiteral("The office %1 %2; only an office of the version %3 is copied. Upgrade it on the "
                           "Upgrade tab first.")
                .arg(describeDatabase(source),
                     version.isEmpty() ? QStringLiteral("holds no readable schema version")
                                       : QStringLiteral("has the schema version %1").arg(version),
                     Schema::version()));

    const QString where = describeDatabase(target);
    const ConnectionSettings& from = source.settings();
    const ConnectionSettings& to = target.settings();
    if (from.engine == to.engine
        && (from.engine == Engine::SQLite
                ? QFileInfo(from.path).canonicalFilePath() == QFileInfo(to.path).canonicalFilePath()
                : from.describe() == to.describe() && from.schema == to.schema))
        throw OfficeFileError(QStringLiteral("The office %1 cannot be copied into itself.").arg(where));
    const CopyTarget found = inspect(target);
    switch (found.holds) {
    case CopyTarget::Holds::Nothing: break;
    case CopyTarget::Holds::OtherTables:
        throw OfficeFileError(QStringLiteral("The database %1 holds tables that are not an office's (%2). The office "
                                             "is copied only into an empty database.")
                                  .arg(where, found.tables.mid(0, 5).join(QStringLiteral(", "))));
    case CopyTarget::Holds::OtherVersion:
        throw OfficeFileError(QStringLiteral("The database %1 holds an office of %2; it is not replaced by an office "
                                             "of the version %3. Nothing was copied.")
                                  .arg(where,
                                       found.version.isEmpty() ? QStringLiteral("an unknown schema version")
                                                               : QStringLiteral("the schema version %1").arg(found.version),
                                       Schema::version()));
    case CopyTarget::Holds::Office:
        if (!replace)
            throw OfficeFileError(QStringLiteral("The database %1 already holds an office. It is replaced only when you "
                                                 "agree; nothing was copied.")
                                      .arg(where));
        break;
    }
    if (target.engine() == Engine::PostgreSQL) {
        const QString encoding = target.scalar(QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database "
                                                              "WHERE datname = current_database()"))
                                     .toString();
        if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0)
            throw OfficeFileError(QStringLiteral("The database %1 keeps its texts in the encoding %2, which cannot hold "
                                                 "every text of an office. Create it with the encoding UTF8.")
                                      .arg(where, encoding));
    }

    // One consistent state of the source: an office file under its write
    // lock, a server office in one snapshot.
    DBase::Transaction sourceState(source);
    if (source.engine() == Engine::PostgreSQL)
        source.Execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    const QStringList sourceTableList = storedTables(source);
    const QSet<QString> present(sourceTableList.cbegin(), sourceTableList.cend());
    CopiedOffice copied;
    QHash<QString, qint64> sourceRows;
    qint64 total = 0;
    for (const TableDef& t : target.schema().tables()) {
        if (!present.contains(t.name.toLower())) {
            copied.missing << t.name;
            continue;
        }
        // The names come from the schema.
        const qint64 rows = source.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)).toLongLong();
        sourceRows.insert(t.name, rows);
        total += rows;
    }
    copier.setTotal(total);
    const QHash<QString, qint64> counters = keyCounters(source, present);

    DBase::Transaction tx(target);
    if (found.holds == CopyTarget::Holds::Office)
        for (const QString& name : found.tables)
            if (const TableDef* t = target.schema().table(name))
                target.Execute(QStringLiteral("DROP TABLE %1%2")
                                   .arg(t->name, target.engine() == Engine::PostgreSQL ? QStringLiteral(" CASCADE")
                                                                                       : QString()));
    target.createTypes();
    for (const TableDef& t : target.schema().tables()) {
        copier.tell(QStringLiteral("Creating '%1' Table...").arg(t.name));
        target.createTable(t);
        ++copied.tables;
        if (sourceRows.contains(t.name))
            copied.rows += copier.copyRows(t, copied);
        target.createIndexes(t);
        const qint64 expected = sourceRows.value(t.name, 0);
        const qint64 landed = target.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)).toLongLong();
        if (landed != expected)
            throw OfficeFileError(QStringLiteral("The table %1 holds %2 rows in the copy and %3 in the office; nothing "
                                                 "was copied.")
                                      .arg(t.name)
                                      .arg(landed)
                                      .arg(expected));
        if (t.autoKey()) {
            target.syncKeyGenerator(t.name);
            if (const auto counter = counters.constFind(t.name.toLower()); counter != counters.constEnd())
                keepKeyCounter(target, t, *counter);
        }
    }
    copier.tell(QStringLiteral("Finishing..."));
    tx.commit();

    // The bulk insert has the server analyse and vacuum the large tables it
    // filled; the small ones get their statistics (and their rows marked
    // visible to index-only reads) here, before any workstation's first
    // query is planned.
    if (target.engine() == Engine::PostgreSQL) {
        for (auto it = sourceRows.cbegin(); it != sourceRows.cend(); ++it) {
            if (it.value() == 0 || it.value() >= DBase::AnalyseAfterRows)
                continue;
            try {
                target.Execute(QStringLiteral("VACUUM (ANALYZE) ") + it.key());
            } catch (const DbError&) {
                // The office has landed; the server analyses it later on its own.
            }
        }
    }
    return copied;
}

CopiedOffice OfficeCopy::copyBetween(const ConnectionSettings& source, const ConnectionSettings& target, bool replace,
                                     const CopyProgress& progress)
{
    DBase from;
    DBase to;
    QString error;
    if (!from.openOffice(source, &error))
        throw OfficeFileError(error);
    if (!to.openAsIs(target, &error))
        throw OfficeFileError(error);
    try {
        const CopiedOffice copied = copy(from, to, replace, progress);
        to.CloseDB();
        from.CloseDB();
        return copied;
    } catch (...) {
        to.CloseDB();
        from.CloseDB();
        throw;
    }
}

CopiedOffice OfficeCopy::copyToNewFile(const ConnectionSettings& source, const QString& path,
                                       const CopyProgress& progress)
{
    if (QFileInfo::exists(path))
        throw OfficeFileError(QStringLiteral("The file %1 already exists; a copy of the office is written only into a "
                                             "new file.")
                                  .arg(QDir::toNativeSeparators(path)));
    createOwnerOnlyFile(path);
    try {
        return copyBetween(source, ConnectionSettings::sqlite(path), false, progress);
    } catch (...) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        throw;
    }
}

} // namespace tavrell::vornick

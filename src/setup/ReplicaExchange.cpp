#include "setup/ReplicaExchange.h"

#include "billing/BillingBalances.h"
#include "catalog/ListMembership.h"
#include "catalog/ListQuery.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Kinds.h"
#include "foundation/PgCopy.h"
#include "foundation/Schema.h"
#include "foundation/StoredRows.h"
#include "setup/ChangeTracking.h"
#include "trading/LotReplay.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace tavrell::setup::ReplicaExchange {

namespace {

using namespace ChangeTracking;

/// Works with the tracked schema while it lives, so that the data layer
/// knows the tracking columns and the replication tables.
class TrackedSchema {
public:
    explicit TrackedSchema(DBase& db) : m_db(db), m_previous(&db.schema()) { db.setSchema(&trackedSchema()); }
    ~TrackedSchema() { m_db.setSchema(m_previous == &Schema::office() ? nullptr : m_previous); }

private:
    DBase& m_db;
    const Schema* m_previous;
};

QString columnList(const TableDef& t)
{
    QStringList names;
    for (const ColumnDef& c : t.columns)
        names << SqlDialect::identifier(c.name);
    return names.join(QStringLiteral(", "));
}

/// The condition of the rows changed in an office since `partner` last
/// took its changes (bound: that generation, the partner).
const char* const ChangedSince = "s_gen > ? AND s_gen NOT IN (SELECT gen FROM sync_received WHERE partner_id = ?)";

/// Rows of one table as the engine hands them over, in the callers' form.
class RowsSink : public StoredRowSink {
public:
    RowsSink(Rows& out, const QList<ColumnType>& types) : m_out(out), m_types(types) {}
    void columns(const QStringList&) override {}
    void row(const StoredValue* values, int count) override
    {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << SqlDialect::fromStorage(values[i].toVariant(), m_types[i]);
        m_out.rows << row;
    }

private:
    Rows& m_out;
    const QList<ColumnType>& m_types;
};

/// `texts` as a JSON array of strings. Written here rather than through a
/// JSON document: an exchange binds tens of thousands of identities, and
/// the document's values cost more than the statements that read them.
QString jsonTexts(const QStringList& texts)
{
    QString out;
    qsizetype size = 2;
    for (const QString& text : texts)
        size += text.size() + 3;
    out.reserve(size);
    out += u'[';
    for (const QString& text : texts) {
        if (out.size() > 1)
            out += u',';
        out += u'"';
        for (const QChar c : text) {
            if (c == u'"' || c == u'\\') {
                out += u'\\';
                out += c;
            } else if (c.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            } else {
                out += c;
            }
        }
        out += u'"';
    }
    out += u']';
    return out;
}

/// The row identities a statement works on, bound as one value however
/// many there are, rather than as hundreds of marks a statement: an array
/// on PostgreSQL, a JSON array read by json_each on SQLite.
class GuidSet {
public:
    GuidSet(const DBase& db, const QStringList& guids) : m_pg(db.engine() == Engine::PostgreSQL)
    {
        if (m_pg) {
            m_param = arrayOfStored(QVariantList(guids.begin(), guids.end()));
            return;
        }
        m_param = jsonTexts(guids);
    }

    /// The condition that `column` is one of the set, bound with `param()`.
    QString among(const QString& column = RowIdentity) const
    {
        return m_pg ? column + QStringLiteral(" = ANY(CAST(? AS citext[]))")
                    : column + QStringLiteral(" IN (SELECT value FROM json_each(?))");
    }
    const QVariant& param() const { return m_param; }

private:
    bool m_pg;
    QVariant m_param;
};

} // namespace

namespace {

/// An empty set of rows of every column of `t`.
Rows emptyRowsOf(const TableDef& t)
{
    Rows out;
    for (const ColumnDef& c : t.columns)
        out.columns << c.name;
    out.guidAt = int(out.columns.indexOf(RowIdentity));
    return out;
}

/// `t` narrowed to what the rules read of a row that goes over whole: its
/// key, its identity and the columns of its unique indexes.
TableDef identityColumns(const TableDef& t)
{
    QStringList kept{t.key, RowIdentity};
    if (const TableDef* own = Schema::office().table(t.name))
        for (const IndexDef& i : own->indexes)
            if (i.unique)
                kept += i.columns;
    TableDef narrow;
    narrow.name = t.name;
    narrow.key = t.key;
    for (const ColumnDef& c : t.columns)
        if (kept.contains(c.name, Qt::CaseInsensitive))
            narrow.columns << c;
    return narrow;
}

/// `readRows` with `tail` after the order (a lock).
Rows readRowsThen(DBase& db, const TableDef& t, const QString& where, const QVariantList& params, const QString& tail)
{
    Rows out;
    QList<ColumnType> types;
    for (const ColumnDef& c : t.columns) {
        out.columns << c.name;
        types << c.type;
    }
    out.guidAt = int(out.columns.indexOf(RowIdentity));
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4%5")
                            .arg(columnList(t), t.name.toLower(), where, SqlDialect::identifier(t.key), tail);
    RowsSink sink(out, types);
    if (db.readStoredRows(sql, params, sink))
        return out;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            QVariantList row;
            row.reserve(types.size());
            for (int i = 0; i < types.size(); ++i)
                row << SqlDialect::fromStorage(q.value(i), types[i]);
            out.rows << row;
        }
    });
    return out;
}

} // namespace

Rows readRows(DBase& db, const TableDef& t, const QString& where, const QVariantList& params)
{
    return readRowsThen(db, t, where, params, {});
}

QSet<QString> readGuids(DBase& db, const QString& sql, const QVariantList& params)
{
    QSet<QString> guids;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next())
            guids.insert(q.value(0).toString());
    });
    return guids;
}


namespace {

/// The identities of the rows deleted in `db` since `partner` last took its
/// changes (up to its generation `mark`), by table, in one query.
QHash<QString, QSet<QString>> tombstonesSince(DBase& db, int mark, const QString& partner)
{
    QHash<QString, QSet<QString>> gone;
    db.readRows(QStringLiteral("SELECT s_table, s_guid FROM sync_tombstones WHERE ") + QString::fromLatin1(ChangedSince),
                {mark, partner}, [&](QSqlQuery& q) {
                    while (q.next())
                        gone[q.value(0).toString().toLower()].insert(q.value(1).toString());
                });
    return gone;
}

} // namespace

Rows readByGuid(DBase& db, const TableDef& t, const QStringList& guids)
{
    if (guids.isEmpty())
        return readRows(db, t, QStringLiteral("1 = 0"), {});
    const GuidSet set(db, guids);
    return readRows(db, t, set.among(), {set.param()});
}

namespace {

void deleteByGuid(DBase& db, const QString& table, const QStringList& guids)
{
    if (guids.isEmpty())
        return;
    const GuidSet set(db, guids);
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, set.among()), {set.param()});
}

int currentGeneration(DBase& db)
{
    return db.scalar(QStringLiteral("SELECT gen FROM sync_replica")).toInt();
}

/// The generation of `partner` up to which `db` holds its changes.
int receivedFrom(DBase& db, const QString& partner)
{
    const QVariant gen = db.scalar(QStringLiteral("SELECT received_gen FROM sync_partners WHERE partner_id = ?"), {partner});
    return gen.isValid() ? gen.toInt() : 0;
}

void setReceivedFrom(DBase& db, const QString& partner, int gen)
{
    if (db.Execute(QStringLiteral("UPDATE sync_partners SET received_gen = ? WHERE partner_id = ?"), {gen, partner}) == 0)
        db.Execute(QStringLiteral("INSERT INTO sync_partners (partner_id, received_gen) VALUES (?, ?)"), {partner, gen});
}

/// The names and rights of the ten access levels, in the office's first
/// `sysinfo` row (which is never exchanged as a row: its schema version and
/// invoice counter are each member's own).
QStringList accessLevelColumns()
{
    QStringList columns;
    for (int level = 1; level <= 10; ++level)
        columns << QStringLiteral("level%1name").arg(level) << QStringLiteral("level%1").arg(level);
    return columns;
}

/// Every column of the set-up row but its key and the schema version, which
/// is the office file's own.
QStringList officeSettingsColumns()
{
    QStringList columns;
    for (const ColumnDef& column : Schema::office().table(QStringLiteral("sysinfo"))->columns)
        if (column.name.compare(QStringLiteral("id"), Qt::CaseInsensitive) != 0
            && column.name.compare(QStringLiteral("dbversion"), Qt::CaseInsensitive) != 0)
            columns << column.name;
    return columns;
}

/// `columns` of the office's first `sysinfo` row; nothing when it has no row.
std::optional<QVariantList> readOfficeSettings(DBase& office, const QStringList& columns)
{
    std::optional<QVariantList> values;
    office.readRows(QStringLiteral("SELECT %1 FROM sysinfo ORDER BY id LIMIT 1").arg(columns.join(QStringLiteral(", "))),
                    {}, [&](QSqlQuery& q) {
                        if (!q.next())
                            return;
                        QVariantList row;
                        for (int c = 0; c < columns.size(); ++c)
                            row << q.value(c);
                        values = row;
                    });
    return values;
}

void writeOfficeSettings(DBase& office, const QStringList& columns, const QVariantList& values)
{
    QStringList set;
    for (const QString& column : columns)
        set << column + QStringLiteral(" = ?");
    office.Execute(QStringLiteral("UPDATE sysinfo SET %1 WHERE id = (SELECT min(id) FROM sysinfo)")
                       .arg(set.join(QStringLiteral(", "))),
                   values);
}

/// A new generation for the rows an exchange writes into `db` from
/// `partner`, remembered so that they are never sent back to it.
int startApplying(DBase& db, const QString& partner)
{
    const int gen = currentGeneration(db) + 1;
    db.Execute(QStringLiteral("UPDATE sync_replica SET gen = ?, applying = ?"), {gen, true});
    db.Execute(QStringLiteral("INSERT INTO sync_received (partner_id, gen) VALUES (?, ?)"), {partner, gen});
    return gen;
}

void endApplying(DBase& db)
{
    db.Execute(QStringLiteral("UPDATE sync_replica SET applying = ?"), {false});
}


/// Writes `rows`, whose old versions are gone, with the generation `gen`.
void insertVersions(DBase& db, const TableDef& t, Rows rows, const QVariant& gen)
{
    if (rows.rows.isEmpty())
        return;
    const int genAt = int(rows.columns.indexOf(Generation));
    for (QVariantList& row : rows.rows)
        row[genAt] = gen;
    db.bulkInsert(t.name, rows.columns, rows.rows);
}

/// Writes `rows` as the new versions of their rows: the old versions go
/// (without tombstones: the rows stay) and the new ones come in with the
/// generation `gen`.
void writeVersions(DBase& db, const TableDef& t, const Rows& rows, const QVariant& gen)
{
    QStringList guids;
    for (const QVariantList& row : rows.rows)
        guids << row[rows.guidAt].toString();
    deleteByGuid(db, t.name.toLower(), guids);
    insertVersions(db, t, rows, gen);
}

/// The losing versions into the conflict table, without their secrets: the
/// table is read into the conflict log and lives on in every copy of the
/// office until the next exchange empties it.
void writeConflicts(DBase& db, const TableDef& t, Rows losers)
{
    if (losers.rows.isEmpty())
        return;
    for (int c = 0; c < losers.columns.size(); ++c) {
        if (!secretColumn(t.name, losers.columns[c]))
            continue;
        for (QVariantList& row : losers.rows)
            row[c] = QVariant();
    }
    db.bulkInsert(conflictTable(t.name), losers.columns, losers.rows);
}

void writeTombstones(DBase& db, const QString& table, const QStringList& guids, int gen)
{
    QList<QVariantList> rows;
    for (const QString& g : guids)
        rows << QVariantList{table.toLower(), g, gen};
    if (!rows.isEmpty())
        db.bulkInsert(QStringLiteral("sync_tombstones"),
                      {QStringLiteral("s_table"), RowIdentity, Generation}, rows);
}

/// The columns of the unique indexes of `t` beside its key: two members may
/// each add a row with the same values there (the same code in one code list).
QList<QStringList> uniqueValues(const TableDef& t)
{
    QList<QStringList> out;
    const TableDef* own = Schema::office().table(t.name);
    for (const IndexDef& i : own ? own->indexes : QList<IndexDef>{})
        if (i.unique && !i.columns.contains(t.key, Qt::CaseInsensitive))
            out << i.columns;
    return out;
}

QString valuesKey(const QVariantList& row, const QList<int>& at)
{
    QStringList parts;
    for (int i : at) {
        if (row[i].isNull())
            return {};  // a Null shares its value with no other row
        parts << row[i].toString();
    }
    return parts.join(QChar(0x1f));
}

/// The rows of `to` that hold the unique values of a row of `incoming` under
/// another identity, by the identity of the incoming row: one query per
/// hundred rows and index. The rows found hold every column of `t`;
/// `incoming` needs only the identity and the unique indexes' columns.
QHash<QString, QVariantList> sameValueRows(DBase& to, const TableDef& t, const Rows& incoming)
{
    QHash<QString, QVariantList> found;
    for (const QStringList& columns : uniqueValues(t)) {
        QList<int> at;
        QList<int> localAt;
        QStringList test;
        for (const QString& c : columns) {
            at << int(incoming.columns.indexOf(t.column(c)->name));
            localAt << int(t.column(c) - t.columns.constData());
            test << SqlDialect::identifier(t.column(c)->name) + QStringLiteral(" = ?");
        }
        const QString one = u'(' + test.join(QStringLiteral(" AND ")) + u')';
        QHash<QString, QString> incomingByValues;
        QList<const QVariantList*> rows;
        for (const QVariantList& row : incoming.rows) {
            const QString key = valuesKey(row, at);
            if (!key.isEmpty()) {
                incomingByValues.insert(key, row[incoming.guidAt].toString());
                rows << &row;
            }
        }
        constexpr int PerQuery = 100;
        for (qsizetype first = 0; first < rows.size(); first += PerQuery) {
            const qsizetype n = std::min<qsizetype>(PerQuery, rows.size() - first);
            QVariantList params;
            for (qsizetype r = first; r < first + n; ++r)
                for (int i : at)
                    params << (*rows[r])[i];
            const Rows local = readRows(to, t, QStringList(n, one).join(QStringLiteral(" OR ")), params);
            for (const QVariantList& row : local.rows) {
                const QString guid = incomingByValues.value(valuesKey(row, localAt));
                if (!guid.isEmpty() && row[local.guidAt].toString() != guid)
                    found.insert(guid, row);
            }
        }
    }
    return found;
}

/// A mark of an SQLite office that moves whenever another connection
/// commits a change to it (the file's data version); invalid elsewhere.
/// Taken inside a transaction that holds the file's write lock, it covers
/// every change made before.
QVariant writtenByOthers(DBase& db)
{
    if (db.engine() != Engine::SQLite)
        return {};
    return db.scalar(QStringLiteral("PRAGMA data_version"));
}

/// How many of the rows `guids` of `table` were deleted since the exchange
/// began reading (their tombstones not stamped yet).
int goneMeanwhile(DBase& db, const QString& table, const GuidSet& set)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM sync_tombstones WHERE s_table = ? AND s_gen IS NULL AND %1")
                         .arg(set.among()),
                     {table.toLower(), set.param()})
        .toInt();
}

void throwChangedMeanwhile(DBase& db, const QString& table, int changed)
{
    if (changed > 0)
        throw DbError(DbError::Kind::Busy,
                      QStringLiteral("%1 records of %2 were changed on %3 while they were being synchronized, so this "
                                     "direction exchanged nothing.  Please synchronize again.")
                          .arg(changed)
                          .arg(table, db.settings().describe()));
}

/// Refuses, inside the transaction that is about to replace or delete the
/// rows `guids` of `table`, when any of them changed or went since the
/// exchange began reading (another workstation's edit): it would be lost
/// without a conflict. On PostgreSQL the rows are locked meanwhile, so that
/// no edit comes between; an SQLite office's write lock is already held.
void refuseChangedMeanwhile(DBase& db, const QString& table, const QStringList& guids)
{
    if (guids.isEmpty())
        return;
    const QString name = table.toLower();
    const GuidSet set(db, guids);
    int changed = 0;
    if (db.engine() == Engine::PostgreSQL) {
        db.readRows(QStringLiteral("SELECT s_gen FROM %1 WHERE %2 FOR UPDATE").arg(name, set.among()), {set.param()},
                    [&](QSqlQuery& q) {
                        while (q.next())
                            changed += q.value(0).isNull() ? 1 : 0;
                    });
    } else {
        changed += db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 AND (s_gen IS NULL OR rowid IN "
                                            "(SELECT s_row FROM sync_dirty WHERE s_table = ?))")
                                 .arg(name, set.among()),
                             {set.param(), name})
                       .toInt();
    }
    throwChangedMeanwhile(db, table, changed + goneMeanwhile(db, table, set));
}

/// Takes the old versions of the rows `replaced` of `table` out of `db`
/// (their new versions follow), refusing as `refuseChangedMeanwhile` does
/// when any of them or of `deleted` (deleted later, children first) changed
/// or went since the exchange began reading. On PostgreSQL the delete
/// itself locks the rows and tells their generations, so that they are
/// visited once. An SQLite office that no other connection wrote since the
/// reading began (`untouched`) has no row to look at.
void takeOutOldVersions(DBase& db, const QString& table, const QStringList& replaced, const QStringList& deleted,
                        bool untouched)
{
    if (db.engine() != Engine::PostgreSQL) {
        if (!untouched)
            refuseChangedMeanwhile(db, table, replaced + deleted);
        deleteByGuid(db, table.toLower(), replaced);
        return;
    }
    int changed = 0;
    if (!replaced.isEmpty()) {
        const GuidSet set(db, replaced);
        db.readRows(QStringLiteral("DELETE FROM %1 WHERE %2 RETURNING s_gen").arg(table.toLower(), set.among()),
                    {set.param()}, [&](QSqlQuery& q) {
                        while (q.next())
                            changed += q.value(0).isNull() ? 1 : 0;
                    });
        changed += goneMeanwhile(db, table, set);
    }
    throwChangedMeanwhile(db, table, changed);
    refuseChangedMeanwhile(db, table, deleted);
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull && bNull;
    return a == b;
}

/// The columns that say nothing of what a row holds: the tracking, the audit
/// stamps and an employee's schedule stamp, which each office moves for its
/// own views.
bool stampColumn(const QString& column)
{
    for (const QString& stamp : {RowIdentity, Generation, AuditColumns::AddedOn, AuditColumns::AddedBy,
                                 AuditColumns::LastEdit, AuditColumns::LastModBy, QStringLiteral("ScheduleChanged")})
        if (column.compare(stamp, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

/// True when two versions of a row hold the same values beside the stamps.
bool sameContent(const Rows& layout, const QVariantList& a, const QVariantList& b)
{
    for (int c = 0; c < layout.columns.size(); ++c)
        if (!stampColumn(layout.columns[c]) && !sameValue(a.value(c), b.value(c)))
            return false;
    return true;
}

QStringList guidsOf(const Rows& rows)
{
    QStringList guids;
    for (const QVariantList& row : rows.rows)
        guids << row[rows.guidAt].toString();
    return guids;
}

} // namespace

bool carriesReplicaMark(DBase& db)
{
    try {
        return db.scalar(QStringLiteral("SELECT TSIsReplica FROM sync_replica")).toBool();
    } catch (const DbError&) {
        return false;
    }
}

namespace {

/// A stamp under way in one office: begun, and on PostgreSQL sent as one
/// statement that the server works through while the caller turns to the
/// other office; `finish` waits for it and commits.
class PendingStamp {
public:
    explicit PendingStamp(DBase& db) : m_db(db), m_tracked(db), m_tx(db)
    {
        m_gen = currentGeneration(db) + 1;
        if (db.engine() == Engine::PostgreSQL) {
            // One statement for every table, the generation bound once a
            // table: one round trip, not one a table.
            QStringList steps;
            QVariantList params;
            int step = 0;
            for (const QString& table : replicatedTables()) {
                steps << QStringLiteral("s%1 AS (UPDATE %2 SET s_guid = COALESCE(s_guid, replace(gen_random_uuid()::text, "
                                        "'-', '')), s_gen = ? WHERE s_gen IS NULL)")
                             .arg(++step)
                             .arg(table.toLower());
                params << m_gen;
            }
            steps << QStringLiteral("dirty AS (DELETE FROM sync_dirty)")
                  << QStringLiteral("gone AS (UPDATE sync_tombstones SET s_gen = ? WHERE s_gen IS NULL)");
            params << m_gen;
            const QString sql = QStringLiteral("WITH %1 UPDATE sync_replica SET gen = ?").arg(steps.join(QStringLiteral(", ")));
            params << m_gen;
            if (db.sendStatement(sql, params))
                return;
            db.Execute(sql, params);
            return;
        }
        // SQLite notes its edited rows apart (see the triggers); the tables
        // with noted rows, so that the others are only searched for new rows.
        const QString guid = QStringLiteral("lower(hex(randomblob(16)))");
        QSet<QString> notedTables;
        db.readRows(QStringLiteral("SELECT DISTINCT s_table FROM sync_dirty"), {}, [&](QSqlQuery& q) {
            while (q.next())
                notedTables.insert(q.value(0).toString());
        });
        for (const QString& table : replicatedTables()) {
            const QString name = table.toLower();
            if (!notedTables.contains(name)) {
                db.Execute(QStringLiteral("UPDATE %1 SET s_guid = COALESCE(s_guid, %2), s_gen = ? WHERE s_gen IS NULL")
                               .arg(name, guid),
                           {m_gen});
                continue;
            }
            // The noted rows by their row numbers, apart from the new rows (in
            // one condition with an OR the engine visits every row of the table
            // and looks each up among the noted ones); a row that has its
            // identity keeps it, so that its identity's index is left as it is.
            db.Execute(QStringLiteral("UPDATE %1 SET s_gen = ? WHERE rowid IN (SELECT s_row FROM sync_dirty WHERE s_table = ?) "
                                      "AND s_guid IS NOT NULL")
                           .arg(name),
                       {m_gen, name});
            db.Execute(QStringLiteral("UPDATE %1 SET s_guid = COALESCE(s_guid, %2), s_gen = ? WHERE s_gen IS NULL "
                                      "OR (s_guid IS NULL AND rowid IN (SELECT s_row FROM sync_dirty WHERE s_table = ?))")
                           .arg(name, guid),
                       {m_gen, name});
        }
        db.Execute(QStringLiteral("DELETE FROM sync_dirty"));
        db.Execute(QStringLiteral("UPDATE sync_tombstones SET s_gen = ? WHERE s_gen IS NULL"), {m_gen});
        db.Execute(QStringLiteral("UPDATE sync_replica SET gen = ?"), {m_gen});
    }

    /// Waits for the stamp, commits it and returns its generation.
    int finish()
    {
        m_db.awaitSent();
        m_tx.commit();
        return m_gen;
    }

private:
    DBase& m_db;
    TrackedSchema m_tracked;
    DBase::Transaction m_tx;
    int m_gen = 0;
};

} // namespace

int stamp(DBase& db)
{
    return PendingStamp(db).finish();
}

namespace {

/// The sending side of a direction on a server, stamped as it is read: in
/// one transaction of the sender its changed rows and tombstones are read and
/// locked, so that no other workstation's edit or delete comes between, its
/// rows new to the set take their identities here, and once everything is
/// read one statement gives exactly the rows and tombstones read the new
/// generation. The server writes that stamp while the receiving office is
/// written; `finish` commits it before the receiver commits, so a receiver
/// never holds an identity its sender lacks. Rows written after the reading
/// stay unstamped and go with the next exchange.
class ReadStamp {
public:
    explicit ReadStamp(DBase& db) : m_db(db), m_tx(db) { m_gen = currentGeneration(db) + 1; }

    int generation() const { return m_gen; }

    /// The rows of `t` changed since `partner` took the changes up to `mark`,
    /// the office's own unstamped ones with their identity and generation.
    Rows changedRows(const TableDef& t, int mark, const QString& partner)
    {
        const QString name = t.name.toLower();
        Rows rows = readRowsThen(m_db, t, QStringLiteral("s_gen IS NULL OR (%1)").arg(QString::fromLatin1(ChangedSince)),
                                 {mark, partner}, QStringLiteral(" FOR UPDATE OF ") + name);
        const int genAt = int(rows.columns.indexOf(Generation));
        const int keyAt = int(rows.columns.indexOf(t.column(t.key)->name));
        Stamped stamped;
        for (QVariantList& row : rows.rows) {
            if (!row[genAt].isNull())
                continue;
            if (row[rows.guidAt].isNull())
                row[rows.guidAt] = QUuid::createUuid().toString(QUuid::Id128);
            row[genAt] = m_gen;
            stamped.keys << row[keyAt];
            stamped.guids << row[rows.guidAt];
        }
        if (!stamped.keys.isEmpty())
            m_rows.insert(name, {SqlDialect::identifier(t.key), stamped});
        return rows;
    }

    /// The identities of the rows deleted since `partner` took the changes
    /// up to `mark`, by table.
    QHash<QString, QSet<QString>> tombstones(int mark, const QString& partner)
    {
        QHash<QString, QSet<QString>> gone;
        m_db.readRows(QStringLiteral("SELECT id, s_table, s_guid, s_gen FROM sync_tombstones WHERE s_gen IS NULL OR (%1) "
                                     "FOR UPDATE")
                          .arg(QString::fromLatin1(ChangedSince)),
                      {mark, partner}, [&](QSqlQuery& q) {
                          while (q.next()) {
                              gone[q.value(1).toString().toLower()].insert(q.value(2).toString());
                              if (q.value(3).isNull())
                                  m_tombstones << q.value(0);
                          }
                      });
        return gone;
    }

    /// Sends the stamp of what was read; the server works on it meanwhile.
    void send()
    {
        QStringList steps;
        QVariantList params;
        int step = 0;
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            steps << QStringLiteral("s%1 AS (UPDATE %2 AS t SET s_guid = COALESCE(t.s_guid, u.g), s_gen = ? FROM "
                                    "unnest(CAST(? AS integer[]), CAST(? AS citext[])) AS u(k, g) "
                                    "WHERE t.%3 = u.k AND t.s_gen IS NULL)")
                         .arg(++step)
                         .arg(it.key(), it.value().first);
            params << m_gen << arrayOfStored(it.value().second.keys) << arrayOfStored(it.value().second.guids);
        }
        steps << QStringLiteral("gone AS (UPDATE sync_tombstones SET s_gen = ? WHERE s_gen IS NULL AND id = ANY(CAST(? AS integer[])))")
              << QStringLiteral("dirty AS (DELETE FROM sync_dirty)");
        params << m_gen << arrayOfStored(m_tombstones);
        const QString sql = QStringLiteral("WITH %1 UPDATE sync_replica SET gen = ?").arg(steps.join(QStringLiteral(", ")));
        params << m_gen;
        if (!m_db.sendStatement(sql, params))
            m_db.Execute(sql, params);
        m_sent = true;
    }

    /// Commits the stamp (sending it first if it was not).
    void finish()
    {
        if (!m_sent)
            send();
        m_db.awaitSent();
        m_tx.commit();
    }

private:
    struct Stamped {
        QVariantList keys;
        QVariantList guids;
    };
    DBase& m_db;
    DBase::Transaction m_tx;
    int m_gen = 0;
    bool m_sent = false;
    QMap<QString, QPair<QString, Stamped>> m_rows;  ///< by table: its key column and what to stamp
    QVariantList m_tombstones;
};

} // namespace

void copyAll(DBase& master, DBase& replica)
{
    const int masterGen = stamp(master);
    TrackedSchema masterSchema(master);
    TrackedSchema replicaSchema(replica);
    const QString masterId = officeId(master);
    // A replica starts as the copy of the master's file does: the company,
    // the access levels and the counters of the set-up row included.
    const QStringList settingsColumns = officeSettingsColumns();
    const std::optional<QVariantList> settings = readOfficeSettings(master, settingsColumns);
    DBase::Transaction tx(replica);
    if (settings)
        writeOfficeSettings(replica, settingsColumns, *settings);
    const int gen = startApplying(replica, masterId);
    for (const QString& name : replicatedTables()) {
        const TableDef* t = trackedSchema().table(name);
        // Rows written after the stamp come with the next exchange, under
        // the identity the master then gives them.
        Rows rows = readRows(master, *t, QStringLiteral("s_gen IS NOT NULL"), {});
        const int genAt = int(rows.columns.indexOf(Generation));
        for (QVariantList& row : rows.rows)
            row[genAt] = gen;
        if (!rows.rows.isEmpty())
            replica.bulkInsert(t->name, rows.columns, rows.rows);
        replica.syncKeyGenerator(t->name);
    }
    setReceivedFrom(replica, masterId, masterGen);
    endApplying(replica);
    tx.commit();
}

namespace {

/// A row changed on both sides since they last met, put together from the
/// master's version, the replica's and the replica's row as it was before
/// (its base): a field only the replica changed takes the replica's value,
/// every other field the master's. Without a base nothing tells the sides'
/// changes apart: the master's version stands whole.
struct Merged {
    QVariantList row;
    bool changed = false;     ///< differs from the master's version
    bool conflicting = false; ///< both changed a field, to different values
    /// The replica's version as the conflict log lists it beside the row
    /// kept: put together, only the fields both changed keep the replica's
    /// values, so that no field both offices now agree on reads as one to
    /// mend by hand.
    QVariantList lost;
};

Merged mergeVersions(const Rows& layout, const TableDef& t, const QVariantList& master, const QVariantList& replica,
                     const QVariantList* base)
{
    Merged out;
    out.row = master;
    out.lost = replica;
    if (!base) {
        out.conflicting = !sameContent(layout, master, replica);
        return out;
    }
    for (int c = 0; c < layout.columns.size(); ++c) {
        const QString& column = layout.columns[c];
        if (stampColumn(column) || column.compare(t.key, Qt::CaseInsensitive) == 0)
            continue;
        const bool replicaChanged = !sameValue(replica.value(c), base->value(c));
        if (!replicaChanged) {
            out.lost[c] = master.value(c);
            continue;
        }
        if (sameValue(master.value(c), base->value(c))) {
            out.row[c] = replica.value(c);
            out.changed = true;
        } else if (!sameValue(master.value(c), replica.value(c))) {
            out.conflicting = true;
        }
    }
    return out;
}

/// Forgets the base copies of `guids` in a replica: its version of them is
/// now the master's. With `unlessEdited` a row edited again meanwhile keeps
/// its base, so that the edit is still told apart at the next exchange.
void clearBase(DBase& db, const TableDef& t, const QStringList& guids, bool unlessEdited = false)
{
    if (!keepsBaseCopy(t.name) || guids.isEmpty())
        return;
    const QString name = t.name.toLower();
    QString edited;
    if (unlessEdited)
        edited = db.engine() == Engine::PostgreSQL
            ? QStringLiteral(" AND s_guid NOT IN (SELECT s_guid FROM %1 WHERE s_gen IS NULL AND s_guid IS NOT NULL)").arg(name)
            : QStringLiteral(" AND s_guid NOT IN (SELECT s_guid FROM %1 WHERE s_guid IS NOT NULL AND rowid IN "
                             "(SELECT s_row FROM sync_dirty WHERE s_table = '%1'))")
                  .arg(name);
    const GuidSet set(db, guids);
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2%3").arg(baseTable(t.name), set.among(), edited), {set.param()});
}

/// The figures an office keeps in one record from rows of other tables: a
/// billing account's receivable and retainer (its bills and retainer
/// entries), a lot's quantity on hand (its closes), a list's count of
/// members. Each office moves them as it writes those rows, so when the
/// rows of two offices meet, the figure either holds (or the master's, in a
/// conflict on the record) counts only one office's rows. An exchange notes
/// the records whose figures the rows it writes count to, before it writes
/// them (where their old versions counted) and after (the new versions',
/// and the records that came in with another office's figures), and has
/// them summed afresh in the writing transaction, by the program's own
/// recomputation of each figure.
class DerivedFigures {
public:
    explicit DerivedFigures(DBase& db) : m_db(db) {}

    /// Notes the records that rows `guids` of `table` count to, as `db` holds them now.
    void note(const QString& table, const QStringList& guids)
    {
        if (guids.isEmpty())
            return;
        for (const Source& source : sources()) {
            if (table.compare(QLatin1String(source.table), Qt::CaseInsensitive) != 0)
                continue;
            const GuidSet set(m_db, guids);
            QVariantList params = source.params;
            params << set.param();
            QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(QLatin1String(source.records), table.toLower(),
                                                                             QLatin1String(source.condition));
            sql += set.among();
            QSet<int>& records = m_records[int(source.figure)];
            m_db.readRows(sql, params, [&](QSqlQuery& q) {
                const int columns = q.record().count();
                while (q.next())
                    for (int c = 0; c < columns; ++c)
                        if (const int id = q.value(c).toInt(); id > 0)
                            records.insert(id);
            });
        }
    }
    /// Sums the noted records' figures afresh, inside the caller's transaction.
    void recompute()
    {
        const QList<int> accounts = noted(Figure::AccountBalances);
        if (!accounts.isEmpty())
            billing::RecomputeBalances(m_db, accounts);
        // The lots and the lists are bound a value each: a slice at a time.
        const QList<int> lots = noted(Figure::QuantityOnHand);
        for (qsizetype from = 0; from < lots.size(); from += IdsPerStatement)
            trading::RecalcQuantityOnHandOfLots(m_db, lots.mid(from, IdsPerStatement));
        const QList<int> lists = noted(Figure::ListTotal);
        for (qsizetype from = 0; from < lists.size(); from += IdsPerStatement) {
            // Counted again only where the count differs: the count stamps the list as edited.
            QVariantList params;
            const QString among = catalog::IdListCondition(QStringLiteral("id"), lists.mid(from, IdsPerStatement), params);
            QList<qint32> miscounted;
            m_db.readRows(QStringLiteral("SELECT id FROM lists WHERE %1 AND (Total IS NULL OR Total <> "
                                         "(SELECT COUNT(*) FROM listmmbr WHERE listmmbr.ListID = lists.id))")
                              .arg(among),
                          params, [&](QSqlQuery& q) {
                              while (q.next())
                                  miscounted << q.value(0).toInt();
                          });
            if (!miscounted.isEmpty())
                catalog::CountListTotals(m_db, miscounted);
        }
    }

private:
    enum class Figure { AccountBalances, QuantityOnHand, ListTotal, Count };
    /// Rows of `table` count to the records `records` (one or more id
    /// columns, 0 or Null for none) name, where `condition` holds.
    struct Source {
        const char* table;
        const char* records;
        const char* condition;
        QVariantList params;
        Figure figure;
    };
    static const QList<Source>& sources()
    {
        static const QList<Source> all{
            {"invoice", "accid", "", {}, Figure::AccountBalances},
            {"funds", "accid", "", {}, Figure::AccountBalances},
            {"files", "id", "intype = ? AND ", {int(RecordKind::BillingAccount)}, Figure::AccountBalances},
            // A lot's own row and the closes that name it.
            {"trans", "id, buyid", "", {}, Figure::QuantityOnHand},
            {"listmmbr", "ListID", "", {}, Figure::ListTotal},
            {"lists", "id", "", {}, Figure::ListTotal},
        };
        return all;
    }
    QList<int> noted(Figure figure) const
    {
        const QSet<int>& records = m_records[int(figure)];
        QList<int> out(records.begin(), records.end());
        std::sort(out.begin(), out.end());
        return out;
    }
    static constexpr qsizetype IdsPerStatement = 500;

    DBase& m_db;
    QSet<int> m_records[int(Figure::Count)];
};

/// What one direction does to one table.
struct TablePlan {
    const TableDef* table = nullptr;
    bool copiedWhole = false; // rows going over as the sender holds them are copied file to file
    Rows apply;
    QStringList copied;       // those rows (with `copiedWhole`), by identity
    QList<qint64> copiedKeys; // and by key, where the key is a number
    bool inPlace = false;     // their old versions take the new values where they are
    QStringList deletes;
    QStringList revived;   // deleted in `to`, changed in `from`
    Rows losers;           // the replica's versions of conflicting rows
    QStringList keptGuids; // conflicts `to` (the master) keeps
    QStringList droppedInTo;   // rows of `to` that give way to the master's of the same values
    QStringList droppedInFrom; // rows of `from` that give way to the master's of the same values
    QStringList restoredInFrom; // rows `from` (a replica) deleted that the master keeps
    Rows mergedOwn;            // rows put together in `to` (a replica), written there as its own
                               // change, so that they go to the master with its next changes
};

/// The identities of the rows a direction writes as the sender's versions.
QStringList appliedGuids(const TablePlan& plan)
{
    return guidsOf(plan.apply) + plan.copied;
}

/// The sender's office file attached to the receiver's connection for one
/// direction, when both are files (see `copyVersions`); the receiver's own
/// transaction is not open yet (a file is attached outside transactions).
class SenderFile {
public:
    SenderFile(DBase& from, DBase& to) : m_to(to)
    {
        if (from.engine() != Engine::SQLite || to.engine() != Engine::SQLite || to.transactionDepth() > 0
            || from.settings().path.isEmpty() || from.settings().path == to.settings().path)
            return;
        // A file that cannot be attached is read through its own connection.
        try {
            to.Execute(QStringLiteral("ATTACH DATABASE ? AS %1").arg(QLatin1String(Name)), {from.settings().path});
        } catch (const DbError&) {
            return;
        }
        m_attached = true;
        // The rows go over from all over the sender's file.
        to.Execute(QStringLiteral("PRAGMA %1.cache_size = -65536").arg(QLatin1String(Name)));
    }
    ~SenderFile()
    {
        try {
            detach();
        } catch (const DbError&) {
            // A file left attached is only read from; the next exchange,
            // unable to attach it again, reads the sender's rows itself.
        }
    }
    SenderFile(const SenderFile&) = delete;
    SenderFile& operator=(const SenderFile&) = delete;

    bool attached() const { return m_attached; }
    void detach()
    {
        if (!m_attached)
            return;
        m_attached = false;
        m_to.Execute(QStringLiteral("DETACH DATABASE %1").arg(QLatin1String(Name)));
    }
    static constexpr const char* Name = "sync_sender";

private:
    DBase& m_to;
    bool m_attached = false;
};

/// Writes the sender's rows `guids` of `t`, whose old versions are gone,
/// into `to` with the generation `gen`, copied from the attached sender's
/// file as it holds them now (a version edited there since the reading
/// comes whole, and comes again with the sender's next changes; `to` did
/// not change these rows). A row deleted there meanwhile stops the
/// direction, as the receiver's own changes do: its old version is gone
/// from `to`, and without its tombstone it would be gone unseen.
void copyVersions(DBase& to, DBase& from, const TableDef& t, const TablePlan& plan, const QVariant& gen)
{
    const QStringList& guids = plan.copied;
    if (guids.isEmpty())
        return;
    const QString name = t.name.toLower();
    QStringList target;
    QStringList source;
    for (const ColumnDef& c : t.columns) {
        target << SqlDialect::identifier(c.name);
        source << (c.name == Generation ? QStringLiteral("?") : QStringLiteral("s.") + SqlDialect::identifier(c.name));
    }
    // By key where the sender hands out each number once (a deleted row's
    // key is never given again): the rows are then found by their place in
    // the file, in key order, without an identity's index or a sort.
    const QString key = SqlDialect::identifier(t.key);
    QString among;
    QVariant param;
    if (plan.copiedKeys.size() == guids.size()) {
        QString keys = QStringLiteral("[");
        for (const qint64 k : plan.copiedKeys) {
            if (keys.size() > 1)
                keys += u',';
            keys += QString::number(k);
        }
        keys += u']';
        among = QStringLiteral("s.%1 IN (SELECT value FROM json_each(?))").arg(key);
        param = keys;
    } else {
        const GuidSet set(to, guids);
        among = set.among(QStringLiteral("s.") + RowIdentity);
        param = set.param();
    }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4.%1 AS s WHERE %5 ORDER BY s.%6")
                      .arg(name, target.join(QStringLiteral(", ")), source.join(QStringLiteral(", ")),
                           QLatin1String(SenderFile::Name), among, key);
    QVariant topKey;
    if (plan.inPlace) {
        // A row `to` holds takes the new values where it is, rather than
        // going out and coming in again: every index whose columns the
        // statement leaves alone (the key's, the identity's) stays as it is,
        // and so does the row's place. Its key is counted as the trigger
        // counts a deleted row of the office's own range (see KeyRange).
        QStringList set;
        for (const ColumnDef& c : t.columns)
            if (c.name.compare(t.key, Qt::CaseInsensitive) != 0 && c.name != RowIdentity)
                set << QStringLiteral("%1 = excluded.%1").arg(SqlDialect::identifier(c.name));
        sql += QStringLiteral(" ON CONFLICT (%1) DO UPDATE SET %2 WHERE %3 = excluded.%3")
                   .arg(key, set.join(QStringLiteral(", ")), RowIdentity);
        topKey = to.scalar(QStringLiteral("SELECT max(%1) FROM %2 WHERE %1 IN (SELECT value FROM json_each(?)) AND %1 BETWEEN "
                                          "(SELECT key_start FROM sync_replica) AND (SELECT key_end FROM sync_replica)")
                               .arg(key, name),
                           {param});
    }
    const int copied = to.Execute(sql, {gen, param});
    throwChangedMeanwhile(from, t.name, int(guids.size()) - copied);
    if (!topKey.isNull() && topKey.isValid())
        to.Execute(QStringLiteral("UPDATE sync_keys SET last_key = ? WHERE s_table = ? AND last_key < ?"),
                   {topKey, name, topKey});
}

void deleteTombstones(DBase& db, const QString& table, const QStringList& guids)
{
    if (guids.isEmpty())
        return;
    const GuidSet set(db, guids);
    db.Execute(QStringLiteral("DELETE FROM sync_tombstones WHERE s_table = ? AND %1").arg(set.among()),
               {table.toLower(), set.param()});
}

/// A replica's changes to a table only the master changes (`masterOnly`),
/// brought to the master `master`: none is written. A row the master has
/// goes back to its master version in the replica, a row new in the replica
/// goes, a row the replica deleted comes back; each is a conflict, logged
/// with the replica's version (a deleted row's as its identity and key
/// alone), unless the replica changed only its stamps. Returns the count.
int refuseReplicaChanges(DBase& master, TablePlan& plan, const Rows& incoming, const QSet<QString>& gone)
{
    int conflicts = 0;
    QHash<QString, QVariantList> kept;
    const Rows masters = readByGuid(master, *plan.table, guidsOf(incoming) + QStringList(gone.begin(), gone.end()));
    for (const QVariantList& row : masters.rows)
        kept.insert(row[masters.guidAt].toString(), row);
    for (const QVariantList& row : incoming.rows) {
        const QString guid = row[incoming.guidAt].toString();
        const auto found = kept.constFind(guid);
        if (found == kept.constEnd()) {
            plan.droppedInFrom << guid;
        } else {
            plan.keptGuids << guid;
            if (sameContent(incoming, *found, row))
                continue;
        }
        plan.losers.rows << row;
        ++conflicts;
    }
    const int keyAt = int(incoming.columns.indexOf(plan.table->key));
    for (const QString& guid : gone) {
        const auto found = kept.constFind(guid);
        if (found == kept.constEnd())
            continue;  // gone from the master as well
        plan.keptGuids << guid;
        plan.restoredInFrom << guid;
        QVariantList deleted(incoming.columns.size());
        deleted[incoming.guidAt] = guid;
        if (keyAt >= 0)
            deleted[keyAt] = found->value(keyAt);
        plan.losers.rows << deleted;
        ++conflicts;
    }
    return conflicts;
}

/// A replica's rows about to be written into the master `master` keep the
/// master's values of the columns only the master changes (`masterOnlyColumns`);
/// a row whose value there differed is a conflict (the replica's version
/// logged) and goes back to the master's version in the replica. Returns
/// the count.
int keepMasterOnlyColumns(DBase& master, TablePlan& plan)
{
    const QStringList columns = masterOnlyColumns(plan.table->name);
    if (columns.isEmpty() || plan.apply.rows.isEmpty())
        return 0;
    QList<int> at;
    for (const QString& c : columns)
        if (const int i = int(plan.apply.columns.indexOf(plan.table->column(c)->name)); i >= 0)
            at << i;
    QHash<QString, QVariantList> masters;
    const Rows current = readByGuid(master, *plan.table, guidsOf(plan.apply));
    for (const QVariantList& row : current.rows)
        masters.insert(row[current.guidAt].toString(), row);
    QSet<QString> logged;
    for (const QVariantList& row : plan.losers.rows)
        logged.insert(row[plan.losers.guidAt].toString());
    int conflicts = 0;
    for (QVariantList& row : plan.apply.rows) {
        const QString guid = row[plan.apply.guidAt].toString();
        const auto found = masters.constFind(guid);
        if (found == masters.constEnd())
            continue;  // a row new in the replica: nothing of the master's to keep
        bool refused = false;
        QVariantList replicaRow = row;
        for (int i : at)
            if (!sameValue(row[i], found->value(i))) {
                row[i] = found->value(i);
                refused = true;
            }
        if (!refused)
            continue;
        if (!plan.keptGuids.contains(guid))
            plan.keptGuids << guid;
        if (!logged.contains(guid)) {
            plan.losers.rows << replicaRow;
            logged.insert(guid);
            ++conflicts;
        }
    }
    return conflicts;
}

} // namespace

int bringChanges(DBase& from, DBase& to, DBase& reported, const Progress& progress)
{
    ensureKeyCounters(from);
    ensureKeyCounters(to);
    ensureBaseCopies(from);
    ensureBaseCopies(to);
    TrackedSchema fromSchema(from);
    TrackedSchema toSchema(to);
    const QString fromId = officeId(from);
    const QString toId = officeId(to);
    const bool toIsMaster = !carriesReplicaMark(to);
    const int fromMark = receivedFrom(to, fromId);  // what `to` holds of `from`
    const int toMark = receivedFrom(from, toId);    // what `from` holds of `to`
    const QStringList& tables = replicatedTables();

    // A replica grants what its master grants: a right the administrator
    // took away, or a level renamed, in the master holds in the replica from
    // its next exchange on (its users log on with them). Read before a server
    // master's stamp is sent, which any later statement there would wait for.
    const std::optional<QVariantList> masterLevels =
        toIsMaster ? std::nullopt : readOfficeSettings(from, accessLevelColumns());

    // Read the changes of `from`. A server stamps them as it reads them
    // (`ReadStamp`), and writes that stamp while `to` is stamped, read and
    // written; any other office stamps first, beside `to`.
    std::optional<ReadStamp> fromStamp;
    int fromGen = 0;
    QHash<QString, QSet<QString>> goneFrom;
    QList<Rows> changes;
    if (from.engine() == Engine::PostgreSQL) {
        fromStamp.emplace(from);
        fromGen = fromStamp->generation();
        goneFrom = fromStamp->tombstones(fromMark, toId);
        for (const QString& name : tables)
            changes << fromStamp->changedRows(*trackedSchema().table(name), fromMark, toId);
        fromStamp->send();
        stamp(to);
    } else {
        // The server's stamp runs while the other office stamps its own.
        const bool toFirst = to.engine() == Engine::PostgreSQL;
        PendingStamp first(toFirst ? to : from);
        PendingStamp second(toFirst ? from : to);
        const int firstGen = first.finish();
        const int secondGen = second.finish();
        fromGen = toFirst ? secondGen : firstGen;
    }
    const QVariant toVersion = writtenByOthers(to);
    // Between two office files the receiver attaches the sender's, and the
    // rows that go over as the sender holds them are copied file to file by
    // the engine: of those only what the rules look at is read here.
    SenderFile sender(from, to);
    const auto copiedWhole = [&](const QString& name) {
        return sender.attached() && !masterOnly(name) && masterOnlyColumns(name).isEmpty();
    };
    if (!fromStamp) {
        goneFrom = tombstonesSince(from, fromMark, toId);
        for (const QString& name : tables) {
            const TableDef& t = *trackedSchema().table(name);
            changes << readRows(from, copiedWhole(name) ? identityColumns(t) : t, QString::fromLatin1(ChangedSince),
                                {fromMark, toId});
        }
    }

    QList<TablePlan> plans;
    const int total = int(tables.size()) * 2;
    int done = 0;
    int conflicts = 0;

    // Plan: which of the changes `to` changed too.
    const QHash<QString, QSet<QString>> goneTo = tombstonesSince(to, toMark, fromId);
    for (int at = 0; at < tables.size(); ++at) {
        const QString& name = tables[at];
        TablePlan plan;
        plan.table = trackedSchema().table(name);
        const QString lower = plan.table->name.toLower();
        const Rows layout = emptyRowsOf(*plan.table);
        plan.copiedWhole = copiedWhole(name);
        const Rows& incoming = changes[at];
        const QSet<QString> gone = goneFrom.value(lower);
        const QSet<QString> changedThere = readGuids(
            to, QStringLiteral("SELECT s_guid FROM %1 WHERE ").arg(lower) + QString::fromLatin1(ChangedSince), {toMark, fromId});
        const QSet<QString> goneThere = goneTo.value(lower);

        // A row of `to` holding the unique values of an incoming one under
        // another identity (two members added the same code) is the same
        // row: the master's stays in both, the replica's is its conflict.
        QSet<QString> incomingGuids;
        for (const QVariantList& row : incoming.rows)
            incomingGuids.insert(row[incoming.guidAt].toString());
        QHash<QString, QVariantList> sameValues = sameValueRows(to, *plan.table, incoming);
        for (auto it = sameValues.begin(); it != sameValues.end();) {
            const QString local = it.value()[layout.guidAt].toString();
            if (incomingGuids.contains(local) || gone.contains(local))
                it = sameValues.erase(it);  // that row changes or goes as well
            else
                ++it;
        }

        plan.apply.columns = layout.columns;
        plan.apply.guidAt = layout.guidAt;
        plan.losers.columns = layout.columns;
        plan.losers.guidAt = layout.guidAt;
        if (toIsMaster && masterOnly(name)) {
            conflicts += refuseReplicaChanges(to, plan, incoming, gone);
            plans << plan;
            if (progress)
                progress(++done, total);
            continue;
        }
        // Rows both sides changed: `to`'s versions, and the replica's rows as
        // they were before it changed them.
        QStringList both;
        for (const QVariantList& row : incoming.rows) {
            const QString guid = row[incoming.guidAt].toString();
            if (changedThere.contains(guid) && !sameValues.contains(guid))
                both << guid;
        }
        // The sender's whole versions of the rows the rules put together or
        // log, where only the identities were read.
        QHash<QString, QVariantList> whole;
        if (plan.copiedWhole) {
            QStringList needed = both;
            if (toIsMaster)
                needed += sameValues.keys();
            const Rows rows = readByGuid(from, *plan.table, needed);
            for (const QVariantList& row : rows.rows)
                whole.insert(row[rows.guidAt].toString(), row);
            throwChangedMeanwhile(from, plan.table->name, int(needed.size() - whole.size()));
        }
        QHash<QString, QVariantList> local;
        QHash<QString, QVariantList> bases;
        if (!both.isEmpty()) {
            const Rows theirs = readByGuid(to, *plan.table, both);
            for (const QVariantList& row : theirs.rows)
                local.insert(row[theirs.guidAt].toString(), row);
            if (keepsBaseCopy(name)) {
                const Rows before = readByGuid(toIsMaster ? from : to, baseTableDef(name), both);
                for (const QVariantList& row : before.rows)
                    bases.insert(row[before.guidAt].toString(), row);
            }
        }
        plan.mergedOwn.columns = layout.columns;
        plan.mergedOwn.guidAt = layout.guidAt;
        const TableDef* own = Schema::office().table(name);
        const int keyAt = own && own->autoKey() ? int(incoming.columns.indexOf(plan.table->key)) : -1;
        plan.inPlace = plan.copiedWhole && keyAt >= 0 && uniqueValues(*plan.table).isEmpty();
        for (const QVariantList& read : incoming.rows) {
            const QString guid = read[incoming.guidAt].toString();
            const auto wholeRow = whole.constFind(guid);
            const QVariantList& row = wholeRow == whole.constEnd() ? read : *wholeRow;
            if (const auto same = sameValues.constFind(guid); same != sameValues.constEnd()) {
                ++conflicts;
                const QString local = same.value()[layout.guidAt].toString();
                QVariantList lost = toIsMaster ? row : same.value();
                // Logged against the row kept, so that the report pairs them.
                lost[layout.guidAt] = toIsMaster ? local : guid;
                plan.losers.rows << lost;
                if (toIsMaster) {
                    plan.droppedInFrom << guid;
                    plan.keptGuids << local;
                    continue;
                }
                plan.droppedInTo << local;
            } else if (const auto there = local.constFind(guid); there != local.constEnd()) {
                const QVariantList& masterRow = toIsMaster ? *there : row;
                const QVariantList& replicaRow = toIsMaster ? row : *there;
                const auto base = bases.constFind(guid);
                const Merged merged = mergeVersions(layout, *plan.table, masterRow, replicaRow,
                                                    base == bases.constEnd() ? nullptr : &*base);
                if (merged.conflicting) {
                    ++conflicts;
                    plan.losers.rows << merged.lost;
                }
                if (toIsMaster) {
                    // The replica takes the master's version, as it is now.
                    plan.keptGuids << guid;
                    if (merged.changed)
                        plan.apply.rows << merged.row;
                    continue;
                }
                if (merged.changed)
                    plan.mergedOwn.rows << merged.row;
                else
                    plan.apply.rows << merged.row;
                continue;
            } else if (goneThere.contains(guid)) {
                plan.revived << guid;
            }
            if (plan.copiedWhole) {
                plan.copied << guid;
                if (keyAt >= 0)
                    plan.copiedKeys << read[keyAt].toLongLong();
            }
            else
                plan.apply.rows << row;
        }
        for (const QString& guid : gone)
            if (!changedThere.contains(guid))
                plan.deletes << guid;
        if (toIsMaster)
            conflicts += keepMasterOnlyColumns(to, plan);
        plans << plan;
        if (progress)
            progress(++done, total);
    }

    // Write `to`, parents first and deletes children first, in one transaction.
    {
        DBase::Transaction tx(to);
        const bool untouched = toVersion.isValid() && writtenByOthers(to) == toVersion;
        const int gen = startApplying(to, fromId);
        const auto written = [](const TablePlan& plan) {
            return appliedGuids(plan) + guidsOf(plan.mergedOwn) + plan.deletes + plan.droppedInTo;
        };
        DerivedFigures figures(to);
        for (const TablePlan& plan : plans)
            figures.note(plan.table->name, written(plan));
        for (TablePlan& plan : plans) {
            // Rows replaced in place are only checked here.
            takeOutOldVersions(to, plan.table->name,
                               guidsOf(plan.apply) + (plan.inPlace ? QStringList() : plan.copied) + guidsOf(plan.mergedOwn)
                                   + plan.droppedInTo,
                               plan.deletes + (plan.inPlace ? plan.copied : QStringList()), untouched);
            insertVersions(to, *plan.table, plan.apply, gen);
            copyVersions(to, from, *plan.table, plan, gen);
            insertVersions(to, *plan.table, plan.mergedOwn, QVariant());
            if (!toIsMaster)
                clearBase(to, *plan.table, appliedGuids(plan) + plan.deletes + plan.droppedInTo);
            deleteTombstones(to, plan.table->name, plan.revived);
            if (&reported == &to)
                writeConflicts(to, *plan.table, plan.losers);
            if (progress)
                progress(++done, total);
        }
        for (auto plan = plans.crbegin(); plan != plans.crend(); ++plan) {
            deleteByGuid(to, plan->table->name.toLower(), plan->deletes);
            writeTombstones(to, plan->table->name, plan->deletes, gen);
        }
        for (const TablePlan& plan : plans)
            figures.note(plan.table->name, written(plan));
        figures.recompute();
        if (masterLevels)
            writeOfficeSettings(to, accessLevelColumns(), *masterLevels);
        setReceivedFrom(to, fromId, fromGen);
        endApplying(to);
        if (fromStamp)
            fromStamp->finish();
        tx.commit();
    }
    sender.detach();

    // The master kept its version: the replica takes it too.
    bool anyKept = false;
    for (const TablePlan& plan : plans)
        anyKept |= !plan.keptGuids.isEmpty() || !plan.droppedInFrom.isEmpty()
            || (&reported == &from && !plan.losers.rows.isEmpty()) || (toIsMaster && !(plan.apply.rows.isEmpty() && plan.copied.isEmpty() && plan.deletes.isEmpty()));
    if (anyKept) {
        DBase::Transaction tx(from);
        const int gen = startApplying(from, toId);
        DerivedFigures figures(from);
        for (const TablePlan& plan : plans)
            figures.note(plan.table->name, plan.keptGuids + plan.droppedInFrom);
        for (const TablePlan& plan : plans) {
            refuseChangedMeanwhile(from, plan.table->name, plan.keptGuids + plan.droppedInFrom);
            deleteByGuid(from, plan.table->name.toLower(), plan.droppedInFrom);
            if (!plan.keptGuids.isEmpty())
                writeVersions(from, *plan.table, readByGuid(to, *plan.table, plan.keptGuids), gen);
            deleteTombstones(from, plan.table->name, plan.restoredInFrom);
            if (toIsMaster) {
                // The replica's versions the master took are the master's now.
                clearBase(from, *plan.table, plan.keptGuids + plan.droppedInFrom + plan.deletes);
                QStringList taken = appliedGuids(plan);
                for (const QString& guid : plan.keptGuids)
                    taken.removeOne(guid);
                clearBase(from, *plan.table, taken, true);
            }
            if (&reported == &from)
                writeConflicts(from, *plan.table, plan.losers);
        }
        for (const TablePlan& plan : plans)
            figures.note(plan.table->name, plan.keptGuids);
        figures.recompute();
        endApplying(from);
        tx.commit();
    }
    return conflicts;
}

} // namespace tavrell::setup::ReplicaExchange

#include "setup/ReplicaExchange.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "setup/ChangeTracking.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace tavrell::setup::ReplicaExchange {

namespace {

using namespace ChangeTracking;

constexpr int Batch = 500;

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

} // namespace

Rows readRows(DBase& db, const TableDef& t, const QString& where, const QVariantList& params)
{
    Rows out;
    QList<ColumnType> types;
    for (const ColumnDef& c : t.columns) {
        out.columns << c.name;
        types << c.type;
    }
    out.guidAt = int(out.columns.indexOf(RowIdentity));
    db.readRows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                    .arg(columnList(t), t.name.toLower(), where, SqlDialect::identifier(t.key)),
                params, [&](QSqlQuery& q) {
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

QSet<QString> readGuids(DBase& db, const QString& sql, const QVariantList& params)
{
    QSet<QString> guids;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next())
            guids.insert(q.value(0).toString());
    });
    return guids;
}

Rows readByGuid(DBase& db, const TableDef& t, const QStringList& guids)
{
    Rows all;
    for (qsizetype first = 0; first < guids.size(); first += Batch) {
        const QStringList part = guids.mid(first, Batch);
        Rows some = readRows(db, t, QStringLiteral("s_guid IN (%1)").arg(SqlDialect::boundMarks(part.size())),
                             QVariantList(part.begin(), part.end()));
        all.columns = some.columns;
        all.guidAt = some.guidAt;
        all.rows << some.rows;
    }
    if (all.columns.isEmpty())
        all = readRows(db, t, QStringLiteral("1 = 0"), {});
    return all;
}

namespace {

void deleteByGuid(DBase& db, const QString& table, const QStringList& guids)
{
    for (qsizetype first = 0; first < guids.size(); first += Batch) {
        const QStringList part = guids.mid(first, Batch);
        db.Execute(QStringLiteral("DELETE FROM %1 WHERE s_guid IN (%2)").arg(table, SqlDialect::boundMarks(part.size())),
                   QVariantList(part.begin(), part.end()));
    }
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

/// The condition of the rows changed in an office since `partner` last
/// took its changes (bound: that generation, the partner).
const char* const ChangedSince = "s_gen > ? AND s_gen NOT IN (SELECT gen FROM sync_received WHERE partner_id = ?)";

/// Writes `rows` as the new versions of their rows: the old versions go
/// (without tombstones: the rows stay) and the new ones come in with the
/// generation `gen`.
void writeVersions(DBase& db, const TableDef& t, Rows rows, int gen)
{
    if (rows.rows.isEmpty())
        return;
    const int genAt = int(rows.columns.indexOf(Generation));
    QStringList guids;
    for (QVariantList& row : rows.rows) {
        row[genAt] = gen;
        guids << row[rows.guidAt].toString();
    }
    deleteByGuid(db, t.name.toLower(), guids);
    db.bulkInsert(t.name, rows.columns, rows.rows);
}

void writeConflicts(DBase& db, const TableDef& t, const Rows& losers)
{
    if (!losers.rows.isEmpty())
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

} // namespace

bool carriesReplicaMark(DBase& db)
{
    try {
        return db.scalar(QStringLiteral("SELECT TSIsReplica FROM sync_replica")).toBool();
    } catch (const DbError&) {
        return false;
    }
}

int stamp(DBase& db)
{
    TrackedSchema tracked(db);
    const QString guid = db.engine() == Engine::PostgreSQL ? QStringLiteral("replace(gen_random_uuid()::text, '-', '')")
                                                           : QStringLiteral("lower(hex(randomblob(16)))");
    DBase::Transaction tx(db);
    const int gen = currentGeneration(db) + 1;
    // SQLite notes its edited rows apart (see the triggers).
    const bool noted = db.engine() == Engine::SQLite;
    for (const QString& table : replicatedTables()) {
        const QString name = table.toLower();
        if (noted)
            db.Execute(QStringLiteral("UPDATE %1 SET s_guid = COALESCE(s_guid, %2), s_gen = ? WHERE s_gen IS NULL "
                                      "OR rowid IN (SELECT s_row FROM sync_dirty WHERE s_table = ?)")
                           .arg(name, guid),
                       {gen, name});
        else
            db.Execute(QStringLiteral("UPDATE %1 SET s_guid = COALESCE(s_guid, %2), s_gen = ? WHERE s_gen IS NULL")
                           .arg(name, guid),
                       {gen});
    }
    db.Execute(QStringLiteral("DELETE FROM sync_dirty"));
    db.Execute(QStringLiteral("UPDATE sync_tombstones SET s_gen = ? WHERE s_gen IS NULL"), {gen});
    db.Execute(QStringLiteral("UPDATE sync_replica SET gen = ?"), {gen});
    tx.commit();
    return gen;
}

void copyAll(DBase& master, DBase& replica)
{
    const int masterGen = stamp(master);
    TrackedSchema masterSchema(master);
    TrackedSchema replicaSchema(replica);
    const QString masterId = officeId(master);
    DBase::Transaction tx(replica);
    const int gen = startApplying(replica, masterId);
    for (const QString& name : replicatedTables()) {
        const TableDef* t = trackedSchema().table(name);
        Rows rows = readRows(master, *t, QStringLiteral("1 = 1"), {});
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

int bringChanges(DBase& from, DBase& to, DBase& reported, const Progress& progress)
{
    ensureKeyCounters(from);
    ensureKeyCounters(to);
    const int fromGen = stamp(from);
    stamp(to);
    TrackedSchema fromSchema(from);
    TrackedSchema toSchema(to);
    const QString fromId = officeId(from);
    const QString toId = officeId(to);
    const bool toIsMaster = !carriesReplicaMark(to);
    const int fromMark = receivedFrom(to, fromId);  // what `to` holds of `from`
    const int toMark = receivedFrom(from, toId);    // what `from` holds of `to`

    struct TablePlan {
        const TableDef* table = nullptr;
        Rows apply;
        QStringList deletes;
        QStringList revived;   // deleted in `to`, changed in `from`
        Rows losers;           // the replica's versions of conflicting rows
        QStringList keptGuids; // conflicts `to` (the master) keeps
    };
    QList<TablePlan> plans;
    const QStringList& tables = replicatedTables();
    const int total = int(tables.size()) * 2;
    int done = 0;
    int conflicts = 0;

    // Read: the changes of `from`, and which of them `to` changed too.
    for (const QString& name : tables) {
        TablePlan plan;
        plan.table = trackedSchema().table(name);
        const QString lower = plan.table->name.toLower();
        Rows incoming = readRows(from, *plan.table, QString::fromLatin1(ChangedSince), {fromMark, toId});
        const QSet<QString> gone = readGuids(
            from, QStringLiteral("SELECT s_guid FROM sync_tombstones WHERE s_table = ? AND ") + QString::fromLatin1(ChangedSince),
            {lower, fromMark, toId});
        const QSet<QString> changedThere = readGuids(
            to, QStringLiteral("SELECT s_guid FROM %1 WHERE ").arg(lower) + QString::fromLatin1(ChangedSince), {toMark, fromId});
        const QSet<QString> goneThere = readGuids(
            to, QStringLiteral("SELECT s_guid FROM sync_tombstones WHERE s_table = ? AND ") + QString::fromLatin1(ChangedSince),
            {lower, toMark, fromId});

        plan.apply.columns = incoming.columns;
        plan.apply.guidAt = incoming.guidAt;
        QStringList replicaLost;
        for (const QVariantList& row : incoming.rows) {
            const QString guid = row[incoming.guidAt].toString();
            if (changedThere.contains(guid)) {
                ++conflicts;
                if (toIsMaster) {
                    plan.keptGuids << guid;
                    plan.losers.rows << row;
                    continue;
                }
                replicaLost << guid;
            } else if (goneThere.contains(guid)) {
                plan.revived << guid;
            }
            plan.apply.rows << row;
        }
        plan.losers.columns = incoming.columns;
        if (!replicaLost.isEmpty())
            plan.losers.rows << readByGuid(to, *plan.table, replicaLost).rows;
        for (const QString& guid : gone)
            if (!changedThere.contains(guid))
                plan.deletes << guid;
        plans << plan;
        if (progress)
            progress(++done, total);
    }

    // Write `to`, parents first and deletes children first, in one transaction.
    {
        DBase::Transaction tx(to);
        const int gen = startApplying(to, fromId);
        for (TablePlan& plan : plans) {
            writeVersions(to, *plan.table, plan.apply, gen);
            if (!plan.revived.isEmpty())
                for (qsizetype first = 0; first < plan.revived.size(); first += Batch) {
                    const QStringList part = plan.revived.mid(first, Batch);
                    to.Execute(QStringLiteral("DELETE FROM sync_tombstones WHERE s_table = ? AND s_guid IN (%1)")
                                   .arg(SqlDialect::boundMarks(part.size())),
                               QVariantList{plan.table->name.toLower()} + QVariantList(part.begin(), part.end()));
                }
            if (&reported == &to)
                writeConflicts(to, *plan.table, plan.losers);
            if (progress)
                progress(++done, total);
        }
        for (auto plan = plans.crbegin(); plan != plans.crend(); ++plan) {
            deleteByGuid(to, plan->table->name.toLower(), plan->deletes);
            writeTombstones(to, plan->table->name, plan->deletes, gen);
        }
        setReceivedFrom(to, fromId, fromGen);
        endApplying(to);
        tx.commit();
    }

    // The master kept its version: the replica takes it too.
    bool anyKept = false;
    for (const TablePlan& plan : plans)
        anyKept |= !plan.keptGuids.isEmpty() || (&reported == &from && !plan.losers.rows.isEmpty());
    if (anyKept) {
        DBase::Transaction tx(from);
        const int gen = startApplying(from, toId);
        for (const TablePlan& plan : plans) {
            if (!plan.keptGuids.isEmpty())
                writeVersions(from, *plan.table, readByGuid(to, *plan.table, plan.keptGuids), gen);
            if (&reported == &from)
                writeConflicts(from, *plan.table, plan.losers);
        }
        endApplying(from);
        tx.commit();
    }
    return conflicts;
}

} // namespace tavrell::setup::ReplicaExchange

/*
 * Turns an office database into a member of a replica set, on SQLite or PostgreSQL, by adding the
 * columns, triggers and side tables that record local changes, and gives each new replica its own
 * range of keys. The layouts are built once from the office schema and then serve both the SQL
 * that alters the database and the schema it is read by afterwards. A replica is made either by
 * filling a new database from the master, or by `grantReplica` on the master, a copy of its file,
 * and `becomeReplica` on that copy, in that order. Both ways draw the range from `next_range` in
 * the master's `sync_replica` and finish with the base copies. The one row of `sync_replica` and
 * the schema set on the `DBase` are the state the functions share.
 */
#include "setup/ChangeTracking.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "setup/ReplicaExchange.h"

#include <QHash>
#include <QScopeGuard>
#include <QUuid>

namespace tavrell::setup::ChangeTracking {

namespace {

ColumnDef column(const QString& name, ColumnType type, int size = 0)
{
    ColumnDef c;
    c.name = name;
    c.type = type;
    c.size = size;
    return c;
}

TableDef table(const QString& name, QList<ColumnDef> columns)
{
    TableDef t;
    t.name = name;
    t.columns << column(QStringLiteral("id"), ColumnType::AutoId);
    t.columns << columns;
    return t;
}

/// One row per table whose keys the data layer takes from the office's
/// range (KeyRange.h), with the highest key of the range given up.
TableDef keyCounters()
{
    TableDef keys = table(QStringLiteral("sync_keys"), {column(QStringLiteral("s_table"), ColumnType::Text, 64),
                                                       column(QStringLiteral("last_key"), ColumnType::Long)});
    // One counter per table name is enforced here; the delete trigger finds its counter by
    // `s_table` alone.
    keys.indexes.append({QStringLiteral("ix_sync_keys_table"), {QStringLiteral("s_table")}, true});
    return keys;
}

QList<TableDef> replicationTables()
{
    QList<TableDef> tables;
    tables << table(QStringLiteral("sync_replica"),
                    {column(QStringLiteral("replica_id"), ColumnType::Text, 32),
                     column(QStringLiteral("TSIsReplica"), ColumnType::Boolean),
                     column(QStringLiteral("master_id"), ColumnType::Text, 32),
                     column(QStringLiteral("gen"), ColumnType::Long),
                     column(QStringLiteral("applying"), ColumnType::Boolean),
                     column(QStringLiteral("key_start"), ColumnType::Long),
                     column(QStringLiteral("key_end"), ColumnType::Long),
                     column(QStringLiteral("next_range"), ColumnType::Long)});
    tables << table(QStringLiteral("sync_partners"), {column(QStringLiteral("partner_id"), ColumnType::Text, 32),
                                                      column(QStringLiteral("received_gen"), ColumnType::Long)});
    tables << table(QStringLiteral("sync_received"), {column(QStringLiteral("partner_id"), ColumnType::Text, 32),
                                                      column(QStringLiteral("gen"), ColumnType::Long)});
    // The delete triggers fill in only the table and the row identity. The generation stays null
    // until the deletion is stamped, and `becomeReplica` counts such rows to find deletions made
    // after the grant.
    TableDef tombstones = table(QStringLiteral("sync_tombstones"),
                                {column(QStringLiteral("s_table"), ColumnType::Text, 64),
                                 column(RowIdentity, ColumnType::Text, 32), column(Generation, ColumnType::Long)});
    tombstones.indexes.append({QStringLiteral("ix_sync_tombstones_guid"), {QStringLiteral("s_table"), RowIdentity}});
    tables << tombstones;
    TableDef dirty = table(QStringLiteral("sync_dirty"), {column(QStringLiteral("s_table"), ColumnType::Text, 64),
                                                          column(QStringLiteral("s_row"), ColumnType::Long)});
    // The unique index is what makes the trigger's INSERT OR IGNORE work: three edits of row 42
    // leave one note, not three.
    dirty.indexes.append({QStringLiteral("ix_sync_dirty_row"), {QStringLiteral("s_table"), QStringLiteral("s_row")}, true});
    tables << dirty;
    // `tables[1]` is `sync_partners` by its place in the list, so a table put in before it would
    // receive this index instead.
    tables[1].indexes.append({QStringLiteral("ix_sync_partners_partner"), {QStringLiteral("partner_id")}, true});
    tables << keyCounters();
    return tables;
}

Schema makeTrackedSchema()
{
    QList<TableDef> tables = Schema::office().tables();
    QList<TableDef> conflicts;
    for (TableDef& t : tables) {
        if (!replicatedTables().contains(t.name, Qt::CaseInsensitive))
            continue;
        // The two columns go at the end, in this order, because `switchOn` adds them to the
        // existing tables with ALTER TABLE, which also appends them. Rows and schema then agree on
        // column positions.
        t.columns << column(RowIdentity, ColumnType::Text, 32) << column(Generation, ColumnType::Long);
        TableDef conflict;
        conflict.name = conflictTable(t.name);
        conflict.key = ConflictKey;
        conflict.columns << column(ConflictKey, ColumnType::AutoId);
        // The copy is taken after the tracking columns were added, so a conflict row carries
        // `s_guid` and `s_gen` as well. The table numbers its own rows by `s_conflict`; the
        // original key becomes a plain number, since the same record can lose more than once.
        // Without NOT NULL and defaults, a value that is left out stays visibly empty.
        for (ColumnDef c : t.columns) {
            if (c.type == ColumnType::AutoId)
                c.type = ColumnType::Long;
            c.notNull = false;
            c.defaultSql.clear();
            conflict.columns << c;
        }
        conflicts << conflict;
    }
    return Schema(tables + conflicts + replicationTables());
}

/// The triggers of one table. Neither fires for an insert: a new row is
/// told by its missing generation. An edit marks the row changed (a row
/// whose generation an exchange writes is not): PostgreSQL clears its
/// generation in the row being written; SQLite, which cannot, notes the row
/// in `sync_dirty`, a far smaller write than the row again. A delete of a
/// row the set knows leaves its tombstone, except for the deletes of an
/// exchange applying a partner's rows, which says so in `sync_replica.applying`.
QStringList triggerSql(const DBase& db, const TableDef& t)
{
    const QString name = t.name.toLower();
    if (db.engine() == Engine::PostgreSQL) {
        // The update trigger runs BEFORE because only then can it still alter the row being
        // written. The delete trigger runs once per statement over `old_rows`, so a delete of 1000
        // rows costs one INSERT ... SELECT.
        return {QStringLiteral("CREATE TRIGGER trk_%1_upd BEFORE UPDATE ON %1 FOR EACH ROW "
                               "EXECUTE FUNCTION sync_row_changed()")
                    .arg(name),
                QStringLiteral("CREATE TRIGGER trk_%1_del AFTER DELETE ON %1 REFERENCING OLD TABLE AS old_rows "
                               "FOR EACH STATEMENT EXECUTE FUNCTION sync_rows_deleted()")
                    .arg(name)};
    }
    // An edit leaves `s_gen` as it was, say 7 and 7, and is noted; a write that moves it from 7 to
    // 8 is not. A row whose `s_gen` is null already counts as changed and needs no note. The
    // edited row keeps its 7 here, so a search for null generations alone misses it and
    // `sync_dirty` has to be read too.
    return {QStringLiteral("CREATE TRIGGER trk_%1_upd AFTER UPDATE ON %1 FOR EACH ROW "
                           "WHEN NEW.s_gen IS NOT NULL AND NEW.s_gen = OLD.s_gen "
                           "BEGIN INSERT OR IGNORE INTO sync_dirty (s_table, s_row) VALUES ('%1', NEW.rowid); END")
                .arg(name),
            QStringLiteral("CREATE TRIGGER trk_%1_del AFTER DELETE ON %1 FOR EACH ROW "
                           "WHEN OLD.s_guid IS NOT NULL AND (SELECT applying FROM sync_replica) = 0 "
                           "BEGIN INSERT INTO sync_tombstones (s_table, s_guid) VALUES ('%1', OLD.s_guid); END")
                .arg(name)};
}

/// The key counter of the office's ranged tables: a row of the range that is
/// deleted keeps its key from being given to a new row (on SQLite, which
/// hands out keys from what a table holds; a PostgreSQL sequence never goes
/// back), and one row per ranged table.
void createKeyCounters(DBase& db)
{
    const TableDef keys = keyCounters();
    db.Execute(db.dialect().createTableSql(keys));
    for (const IndexDef& i : keys.indexes)
        db.Execute(db.dialect().createIndexSql(keys, i));
    QList<QVariantList> rows;
    for (const QString& name : replicatedTables()) {
        // The lookup cannot come back null: `replicatedTables` keeps only names that the office
        // schema knows. The other loops over that list rely on the same rule.
        const TableDef* t = Schema::office().table(name);
        if (!t->autoKey())
            continue;
        // The counter starts at 0, below every range, and the trigger below only raises it:
        // deleting key 5 and then key 3 leaves 5.
        rows << QVariantList{t->name.toLower(), 0};
        if (db.engine() != Engine::SQLite)
            continue;
        // The range is read from `sync_replica` each time the trigger fires, so it follows a later
        // change of `key_start` and `key_end`. Deletes of rows numbered by other members are
        // passed over: in a replica whose range starts at 1,000,000,000, deleting key 57 leaves
        // the counter alone.
        db.Execute(QStringLiteral("CREATE TRIGGER trk_%1_key AFTER DELETE ON %1 FOR EACH ROW WHEN OLD.%2 BETWEEN "
                                  "(SELECT key_start FROM sync_replica) AND (SELECT key_end FROM sync_replica) "
                                  "BEGIN UPDATE sync_keys SET last_key = OLD.%2 WHERE s_table = '%1' AND last_key < OLD.%2; END")
                       .arg(t->name.toLower(), SqlDialect::identifier(t->key)));
    }
    // `sync_keys` is described only in the tracked schema, so that schema has to be active for the
    // bulk insert. It is put back on success and on failure alike.
    const Schema* previous = &db.schema();
    db.setSchema(&trackedSchema());
    try {
        db.bulkInsert(QStringLiteral("sync_keys"), {QStringLiteral("s_table"), QStringLiteral("last_key")}, rows);
    } catch (...) {
        db.setSchema(previous == &Schema::office() ? nullptr : previous);
        throw;
    }
    // A null pointer selects the office schema. When `switchOn` is the caller, the tracked schema
    // was already active and stays so.
    db.setSchema(previous == &Schema::office() ? nullptr : previous);
}

// IS NOT DISTINCT FROM treats two nulls as equal, so a row already marked stays marked. An edit at
// generation 7 sees 7 on both sides and is set to null, while a stamp from null to 8 differs and
// is kept. The function must return NEW: a BEFORE trigger that returns null cancels the update.
const char* const PgRowChanged = R"(CREATE FUNCTION sync_row_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.s_gen IS NOT DISTINCT FROM OLD.s_gen THEN
    NEW.s_gen := NULL;
  END IF;
  RETURN NEW;
END $$)";

// `TG_TABLE_NAME` gives the lower-case table name, the same form the SQLite trigger writes, so
// tombstones read alike on both engines. Rows without an identity are left out because no other
// member has heard of them. The return value of an AFTER trigger is ignored.
const char* const PgRowsDeleted = R"(CREATE FUNCTION sync_rows_deleted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NOT (SELECT applying FROM sync_replica LIMIT 1) THEN
    INSERT INTO sync_tombstones (s_table, s_guid) SELECT TG_TABLE_NAME, s_guid FROM old_rows WHERE s_guid IS NOT NULL;
  END IF;
  RETURN NULL;
END $$)";

/// Moves the key generators of the replicated tables to `start`, where this
/// office's own range of new keys begins.
void startKeysAt(DBase& db, qint64 start)
{
    for (const QString& name : replicatedTables()) {
        const TableDef* t = Schema::office().table(name);
        if (!t->autoKey())
            continue;
        const QString lower = t->name.toLower();
        if (db.engine() == Engine::PostgreSQL) {
            // With `false` as its last argument, `setval` makes the next key `start` itself; with
            // `true` it would be `start + 1` and the first key of the range would be lost.
            db.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), ?, false)").arg(lower, t->key.toLower()),
                      {start});
            continue;
        }
        // SQLite stores the last key used, not the next one, hence `start - 1`. A table that has
        // not had a row inserted yet has no entry in `sqlite_sequence`, so an update that touches
        // nothing is followed by an insert.
        if (db.Execute(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {start - 1, t->name}) == 0)
            db.Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {t->name, start - 1});
    }
}

} // namespace

bool masterOnly(const QString& table)
{
    return table.compare(QStringLiteral("users"), Qt::CaseInsensitive) == 0
        || table.compare(QStringLiteral("extaccess"), Qt::CaseInsensitive) == 0;
}

QStringList masterOnlyColumns(const QString& table)
{
    if (table.compare(QStringLiteral("udfs"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Class")};
    return {};
}

bool secretColumn(const QString& table, const QString& column)
{
    return table.compare(QStringLiteral("users"), Qt::CaseInsensitive) == 0
        && column.compare(QStringLiteral("Password"), Qt::CaseInsensitive) == 0;
}

const QStringList& replicatedTables()
{
    // Parents first: the people, the code lists and the contacts, then what
    // hangs from them, as the conflict log lists them.
    static const QStringList tables = [] {
        QStringList names;
        // Each name is looked up in the office schema and kept in the schema's own spelling; a
        // name without a table there is dropped. Keep a new table behind the tables it refers to.
        for (const char* n :
             {"users", "choices", "clients", "clntudf", "clntudf2", "auto", "autostep", "billcode", "files",
              "projudf", "reldocs", "reflib", "relpple", "billsetup", "acctudf", "balance", "trans", "products",
              "produdf", "price", "split", "lists", "listmmbr", "listflds", "listudf", "budgets", "busdev",
              "charges", "defaddrs", "disburse", "extaccess", "flags", "funds", "history", "invoice", "reminder",
              "udfs", "reports", "rptcntls"})
            if (const TableDef* t = Schema::office().table(QString::fromLatin1(n)))
                names << t->name;
        return names;
    }();
    return tables;
}

QString conflictTable(const QString& table)
{
    return table.toLower() + QStringLiteral("_conflict");
}

// Built on first use and kept until the program ends. `setSchema` is handed its address, so the
// object has to outlive each `DBase` that uses it.
const Schema& trackedSchema()
{
    static const Schema schema = makeTrackedSchema();
    return schema;
}

// The test is whether a query on `sync_replica` succeeds; a `DbError` counts as no. On PostgreSQL
// a failed statement spoils an open transaction, so the callers here ask before they open one.
bool isTracked(DBase& db)
{
    try {
        db.scalar(QStringLiteral("SELECT count(*) FROM sync_replica"));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

QString officeId(DBase& db)
{
    try {
        return db.scalar(QStringLiteral("SELECT replica_id FROM sync_replica")).toString();
    } catch (const DbError&) {
        return {};
    }
}

void switchOn(DBase& db, Role role, const QString& masterId)
{
    if (isTracked(db))
        throw DbError(DbError::Kind::Other, QStringLiteral("This database already belongs to a replica set."));
    const Schema& tracked = trackedSchema();
    const SqlDialect& dialect = db.dialect();
    DBase::Transaction tx(db);
    // SQLite reads its whole schema again after each added column: the
    // columns come first, while the schema is still the office's alone, and
    // the set's tables, the conflict tables, indexes and triggers after them.
    for (const QString& name : replicatedTables()) {
        const TableDef* t = tracked.table(name);
        const QString lower = t->name.toLower();
        // The column's type comes from the tracked schema, so the altered table matches the layout
        // it is later read by. The index and triggers created further down name both columns and
        // need them to exist.
        db.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(lower, RowIdentity, dialect.columnSql(*t->column(RowIdentity), false)));
        db.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(lower, Generation, dialect.columnSql(*t->column(Generation), false)));
    }
    for (const TableDef& t : replicationTables()) {
        // `createKeyCounters` creates this table together with its rows and triggers; creating it
        // here as well would make that second CREATE TABLE fail.
        if (t.name == u"sync_keys")
            continue;
        db.Execute(dialect.createTableSql(t));
        for (const IndexDef& i : t.indexes)
            db.Execute(dialect.createIndexSql(t, i));
    }
    // PostgreSQL refuses a trigger whose function does not exist, so both functions come before
    // the loop that creates the triggers. The two functions serve all the replicated tables.
    if (db.engine() == Engine::PostgreSQL) {
        db.Execute(QString::fromLatin1(PgRowChanged));
        db.Execute(QString::fromLatin1(PgRowsDeleted));
    }
    for (const QString& name : replicatedTables()) {
        const TableDef* t = tracked.table(name);
        const QString lower = t->name.toLower();
        // Rows not yet known to the set have no identity: the index holds only the others.
        db.Execute(QStringLiteral("CREATE UNIQUE INDEX ix_%1_s_guid ON %1 (s_guid) WHERE s_guid IS NOT NULL").arg(lower));
        const TableDef* conflict = tracked.table(conflictTable(t->name));
        db.Execute(dialect.createTableSql(*conflict));
        for (const QString& sql : triggerSql(db, *t))
            db.Execute(sql);
    }
    // The active schema is held by the `DBase` object, not by the database, so undoing the
    // transaction does not bring it back; the handler below does it by hand. After success the
    // tracked schema stays active.
    const Schema* previous = &db.schema();
    db.setSchema(&tracked);
    try {
        // Both roles start with the master's range, 1 to 999,999,999, and generation 0. For a
        // replica these keys are only provisional: `makeReplicaOf` replaces them once the rows are
        // copied.
        db.Execute(QStringLiteral("INSERT INTO sync_replica (replica_id, TSIsReplica, master_id, gen, applying, "
                                  "key_start, key_end, next_range) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QUuid::createUuid().toString(QUuid::Id128), role == Role::Replica,
                    role == Role::Replica ? masterId : QString(), 0, false, 1, MasterKeyEnd, 1});
        createKeyCounters(db);
        tx.commit();
    } catch (...) {
        // Nothing was switched on: the office is read by its own schema again.
        db.setSchema(previous == &Schema::office() ? nullptr : previous);
        db.reloadKeyRange();
        throw;
    }
    // The key range kept by the `DBase` is read again here, now that the row in `sync_replica` and
    // the counters are committed.
    db.reloadKeyRange();
}

bool keepsBaseCopy(const QString& table)
{
    return replicatedTables().contains(table, Qt::CaseInsensitive) && !masterOnly(table);
}

QString baseTable(const QString& table)
{
    return table.toLower() + QStringLiteral("_base");
}

const TableDef& baseTableDef(const QString& table)
{
    // All layouts are built together on the first call, under lower-case names, so later calls are
    // a single lookup that ignores case. The returned reference stays valid for the life of the
    // program.
    static const QHash<QString, TableDef> tables = [] {
        QHash<QString, TableDef> out;
        for (const QString& name : replicatedTables()) {
            if (!keepsBaseCopy(name))
                continue;
            TableDef base;
            base.name = baseTable(name);
            base.key = RowIdentity;
            for (ColumnDef c : trackedSchema().table(name)->columns) {
                // The base row repeats the key of the row it was copied from, so the column must
                // accept a given number rather than generate one.
                if (c.type == ColumnType::AutoId)
                    c.type = ColumnType::Long;
                c.notNull = false;
                c.defaultSql.clear();
                base.columns << c;
            }
            // This unique index is what the trigger's insert collides with on a second edit.
            // Without it SQLite would store another copy each time, and PostgreSQL would reject ON
            // CONFLICT (s_guid).
            base.indexes.append({QStringLiteral("ix_%1_guid").arg(base.name), {RowIdentity}, true});
            out.insert(name.toLower(), base);
        }
        return out;
    }();
    const auto found = tables.constFind(table.toLower());
    if (found == tables.constEnd())
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("%1 keeps no base copies.").arg(table));
    return *found;
}

namespace {

/// The trigger that keeps the row as it was before a user's first edit
/// since it was last exchanged (an exchange's own writes and the stamps are
/// not edits; a row not yet known to the set has no identity).
QStringList baseTriggerSql(const DBase& db, const TableDef& base, const QString& table)
{
    QStringList columns;
    QStringList old;
    // The two lists are filled in one pass so that each column stands opposite its own OLD value
    // in the INSERT.
    for (const ColumnDef& c : base.columns) {
        columns << SqlDialect::identifier(c.name);
        old << QStringLiteral("OLD.") + SqlDialect::identifier(c.name);
    }
    const QString name = table.toLower();
    const QString list = columns.join(QStringLiteral(", "));
    const QString values = old.join(QStringLiteral(", "));
    // By the time this AFTER trigger runs, the BEFORE trigger has set `s_gen` to null for an edit,
    // and that is what the condition looks for. If a phone number goes from A to B to C, the first
    // edit stores A and the second runs into it and changes nothing. Each table needs a function
    // of its own because the column lists differ.
    if (db.engine() == Engine::PostgreSQL)
        return {QStringLiteral("CREATE FUNCTION sync_base_%1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "INSERT INTO %2 (%3) VALUES (%4) ON CONFLICT (s_guid) DO NOTHING; RETURN NULL; END $$")
                    .arg(name, base.name, list, values),
                QStringLiteral("CREATE TRIGGER trk_%1_base AFTER UPDATE ON %1 FOR EACH ROW "
                               "WHEN (OLD.s_guid IS NOT NULL AND NEW.s_gen IS NULL) EXECUTE FUNCTION sync_base_%1()")
                    .arg(name)};
    // SQLite leaves `s_gen` in place on an edit, so here an unchanged, non-null generation is the
    // sign, as in the trigger that fills `sync_dirty`. OR IGNORE keeps the first copy when the row
    // is edited again.
    return {QStringLiteral("CREATE TRIGGER trk_%1_base AFTER UPDATE ON %1 FOR EACH ROW "
                           "WHEN OLD.s_guid IS NOT NULL AND NEW.s_gen IS NOT NULL AND NEW.s_gen = OLD.s_gen "
                           "BEGIN INSERT OR IGNORE INTO %2 (%3) VALUES (%4); END")
                .arg(name, base.name, list, values)};
}

bool hasBaseCopies(DBase& db)
{
    try {
        // The condition is false for every row, so the query tests only that the table exists. One
        // table can answer for the rest because `ensureBaseCopies` creates them all in one
        // transaction.
        db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE 1 = 0").arg(baseTable(QStringLiteral("clients"))));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace

void ensureBaseCopies(DBase& db)
{
    // The replica mark must already be written, or this returns without creating anything; that is
    // why both ways of making a replica call it after their commit. A second call finds the tables
    // and does nothing.
    if (!isTracked(db) || !ReplicaExchange::carriesReplicaMark(db) || hasBaseCopies(db))
        return;
    DBase::Transaction tx(db);
    for (const QString& name : replicatedTables()) {
        if (!keepsBaseCopy(name))
            continue;
        const TableDef& base = baseTableDef(name);
        db.Execute(db.dialect().createTableSql(base));
        for (const IndexDef& i : base.indexes)
            db.Execute(db.dialect().createIndexSql(base, i));
        for (const QString& sql : baseTriggerSql(db, base, name))
            db.Execute(sql);
    }
    tx.commit();
}

void ensureKeyCounters(DBase& db)
{
    // A key range already loaded in the `DBase` means the counters are there. The transaction has
    // its own block below so that it is over before the range is read again.
    if (!isTracked(db) || db.keyRange())
        return;
    {
        DBase::Transaction tx(db);
        createKeyCounters(db);
        tx.commit();
    }
    db.reloadKeyRange();
}

void makeReplicaOf(DBase& master, DBase& replica)
{
    if (!isTracked(master))
        throw DbError(DbError::Kind::Other, QStringLiteral("The master database does not belong to a replica set."));
    if (isTracked(replica))
        throw DbError(DbError::Kind::Other, QStringLiteral("This database already belongs to a replica set."));
    const QString masterId = officeId(master);
    // The new office's factory rows give way to the master's.
    {
        // The rows go before `switchOn`, while the tables have no tracking triggers, so clearing
        // them leaves no tombstones and moves no key counter.
        DBase::Transaction tx(replica);
        for (const QString& name : replicatedTables())
            replica.Execute(QStringLiteral("DELETE FROM %1").arg(name.toLower()));
        tx.commit();
    }
    int range = 0;
    {
        DBase::Transaction tx(master);
        range = master.scalar(QStringLiteral("SELECT next_range FROM sync_replica")).toInt();
        // Range 114 runs from 2,130,000,000 to 2,139,999,999 and still fits below the 32-bit limit
        // of 2,147,483,647; range 115 would end at 2,149,999,999.
        if (range > ReplicaRanges)
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("This replica set has no record numbers left for another replica."));
        // The number is used up and committed before the replica is touched. If a later step
        // fails, that range is skipped, but no two replicas are given the same one.
        master.Execute(QStringLiteral("UPDATE sync_replica SET next_range = ?"), {range + 1});
        tx.commit();
    }
    switchOn(replica, Role::Replica, masterId);
    ReplicaExchange::copyAll(master, replica);
    // Range 1 gives 1,000,000,000 to 1,009,999,999 and range 2 starts at 1,010,000,000, directly
    // above the master's own keys.
    const qint64 start = MasterKeyEnd + 1 + qint64(range - 1) * ReplicaKeys;
    DBase::Transaction tx(replica);
    replica.Execute(QStringLiteral("UPDATE sync_replica SET key_start = ?, key_end = ?"), {start, start + ReplicaKeys - 1});
    // This has to follow `copyAll`: inserting rows with given keys moves SQLite's sequence, so a
    // start set earlier could be overwritten.
    startKeysAt(replica, start);
    tx.commit();
    replica.reloadKeyRange();
    ensureBaseCopies(replica);
}

ReplicaGrant grantReplica(DBase& master)
{
    if (!isTracked(master))
        throw DbError(DbError::Kind::Other, QStringLiteral("The master database does not belong to a replica set."));
    if (ReplicaExchange::carriesReplicaMark(master))
        throw DbError(DbError::Kind::Other, QStringLiteral("The master database you have specified is a remote database."));
    ReplicaGrant grant;
    // The stamp comes first because its generation goes into the grant and into the partner row
    // below. Rows still unstamped when the file is copied would make `becomeReplica` refuse the
    // copy.
    grant.masterGeneration = ReplicaExchange::stamp(master);
    grant.masterId = officeId(master);
    grant.replicaId = QUuid::createUuid().toString(QUuid::Id128);
    DBase::Transaction tx(master);
    const int range = master.scalar(QStringLiteral("SELECT next_range FROM sync_replica")).toInt();
    if (range > ReplicaRanges)
        throw DbError(DbError::Kind::Other, QStringLiteral("This replica set has no record numbers left for another replica."));
    master.Execute(QStringLiteral("UPDATE sync_replica SET next_range = ?"), {range + 1});
    // Range and partner row are written in one transaction, so a range is not taken without its
    // replica being known. The row is also present in the file copied afterwards, where
    // `becomeReplica` removes it.
    master.Execute(QStringLiteral("INSERT INTO sync_partners (partner_id, received_gen) VALUES (?, ?)"),
                   {grant.replicaId, grant.masterGeneration});
    tx.commit();
    grant.keyStart = MasterKeyEnd + 1 + qint64(range - 1) * ReplicaKeys;
    return grant;
}

void becomeReplica(DBase& copy, const ReplicaGrant& grant)
{
    // A fresh copy still carries the master's identity. Once converted it has the replica's own,
    // so a second call with the same grant stops here.
    if (!isTracked(copy) || officeId(copy) != grant.masterId)
        throw DbError(DbError::Kind::Other, QStringLiteral("The copy is not one of the master database."));
    const Schema* previous = &copy.schema();
    copy.setSchema(&trackedSchema());
    // The guard puts the earlier schema back on every way out, including the exceptions thrown
    // below.
    const auto restore = qScopeGuard([&] { copy.setSchema(previous == &Schema::office() ? nullptr : previous); });
    // Rows the master wrote after its changes were stamped would get
    // identities of their own here, unknown to the master.
    qint64 unstamped = copy.scalar(QStringLiteral("SELECT count(*) FROM sync_tombstones WHERE s_gen IS NULL")).toLongLong();
    // On SQLite an edited row keeps its old generation and shows up only in `sync_dirty`; on
    // PostgreSQL the null generation counted below is enough.
    if (copy.engine() == Engine::SQLite)
        unstamped += copy.scalar(QStringLiteral("SELECT count(*) FROM sync_dirty")).toLongLong();
    // Only whether the count is above zero matters, so no further table is read once one change
    // has been found.
    for (const QString& name : replicatedTables())
        if (unstamped == 0)
            unstamped += copy.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE s_gen IS NULL").arg(name.toLower())).toLongLong();
    if (unstamped > 0)
        throw DbError(DbError::Kind::Busy, QStringLiteral("The master database was changed while it was being copied."));
    DBase::Transaction tx(copy);
    copy.Execute(QStringLiteral("UPDATE sync_replica SET replica_id = ?, TSIsReplica = ?, master_id = ?, gen = ?, "
                                "applying = ?, key_start = ?, key_end = ?, next_range = ?"),
                 {grant.replicaId, true, grant.masterId, grant.masterGeneration, false, grant.keyStart,
                  grant.keyStart + ReplicaKeys - 1, 1});
    // These tables describe the master's dealings with its other partners and must be emptied
    // before the replica's single partner, the master, is entered below.
    for (const char* table : {"sync_partners", "sync_received", "sync_tombstones", "sync_dirty"})
        copy.Execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    for (const QString& name : replicatedTables())
        copy.Execute(QStringLiteral("DELETE FROM %1").arg(conflictTable(name)));
    copy.Execute(QStringLiteral("INSERT INTO sync_partners (partner_id, received_gen) VALUES (?, ?)"),
                 {grant.masterId, grant.masterGeneration});
    // The copied counters hold deleted keys of the master's range. They mean nothing in the new
    // one, and from 0 the trigger can raise them again.
    copy.Execute(QStringLiteral("UPDATE sync_keys SET last_key = ?"), {0});
    startKeysAt(copy, grant.keyStart);
    tx.commit();
    copy.reloadKeyRange();
    ensureBaseCopies(copy);
}

bool isReplicable(DBase& db)
{
    return isTracked(db) && !ReplicaExchange::carriesReplicaMark(db);
}

std::optional<KeyRangeUse> keyRangeUse(DBase& db)
{
    if (!isTracked(db))
        return std::nullopt;
    KeyRangeUse use;
    use.start = db.scalar(QStringLiteral("SELECT key_start FROM sync_replica")).toLongLong();
    use.end = db.scalar(QStringLiteral("SELECT key_end FROM sync_replica")).toLongLong();
    use.highest = use.start - 1;
    for (const QString& name : replicatedTables()) {
        const TableDef* t = Schema::office().table(name);
        if (!t->autoKey())
            continue;
        // Rows that came from other members lie outside the range and are not counted. With no row
        // inside it MAX is null and reads as 0, which does not exceed `start - 1`, so an unused
        // range leaves `table` empty.
        const qint64 highest = db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %1 BETWEEN ? AND ?")
                                             .arg(SqlDialect::identifier(t->key), t->name.toLower()),
                                         {use.start, use.end})
                                   .toLongLong();
        // The comparison is strict, so when two tables have reached the same key, the first in the
        // list is reported.
        if (highest > use.highest) {
            use.highest = highest;
            use.table = t->name;
        }
    }
    return use;
}

QString keyRangeWarning(DBase& db)
{
    const auto use = keyRangeUse(db);
    if (!use)
        return {};
    const qint64 left = use->end - use->highest;
    // A replica's range of 10,000,000 warns from 1,000,000 keys left: a highest key of
    // 1,008,999,998 leaves 1,000,001 and stays silent, the next one warns. An unused range has all
    // its keys left, so the message has a table to name whenever it is built.
    if (left > (use->end - use->start + 1) / 10)
        return {};
    return QStringLiteral("Only %1 new record numbers are left to this database for %2.  When they are used up no "
                          "new records can be added here: ask for a new replica of the main database soon.")
        .arg(left)
        .arg(use->table);
}

} // namespace tavrell::setup::ChangeTracking

// What change tracking costs the everyday writes of a replica set's offices,
// and how long an exchange of many changed rows keeps the user waiting.
//
// BM_Insert / BM_Update: 100,000 contacts written one statement each (as the
// program writes a record), in an office outside a replica set (the
// yardstick, argument 1 = 0) and in a tracked one (1; BM_Update 2: a
// replica, which keeps its rows as they were before). BM_Exchange: a master
// and its SQLite replica, each with 10,000 changed rows (5,000 new and 5,000
// edited), exchanged in both directions; BM_ExchangePlainSql, its yardstick,
// the same rows moved between two untracked offices by plain SQL as one
// would write it by hand (SQLite: the sender attached and one INSERT OR
// REPLACE ... SELECT; a server: one DELETE per key range and COPY).
// BM_SyncThreeReplicas: the remote
// database manager's full run, two passes, over three replicas made of a
// master of 20,000 contacts, each replica with 1,000 changed rows (500 new,
// 500 edited): every replica's changes reach the master and the others.

#include "BenchMain.h"

#include "foundation/DBase.h"
#include "foundation/Schema.h"
#include "setup/ChangeTracking.h"
#include "setup/RemoteSync.h"
#include "setup/ReplicaExchange.h"
#include "foundation/IniFile.h"
#include "vornick/RemoteDatabases.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace tavrell::bench {
namespace {

using namespace setup;

constexpr int Rows = 100'000;

struct Office {
    QTemporaryDir dir;
    DBase db;
    bool open = false;
    explicit Office(Engine engine, const QString& name = QStringLiteral("office.db"))
    {
        open = OfficeData::createOffice(db, engine, dir.filePath(name));
    }
    ~Office()
    {
        if (open && db.engine() == Engine::PostgreSQL)
            OfficeData::dropOffice(db);
    }
};

/// A new office on `engine` for one iteration; null, with the benchmark
/// skipped, when there is no PostgreSQL server to make it on.
std::unique_ptr<Office> newOffice(benchmark::State& state, Engine engine, const QString& name = QStringLiteral("office.db"))
{
    auto office = std::make_unique<Office>(engine, name);
    if (office->open)
        return office;
    state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    return nullptr;
}

void insertContacts(DBase& db, int count, int from = 0)
{
    DBase::Transaction tx(db);
    for (int i = 0; i < count; ++i)
        db.Execute(QStringLiteral("INSERT INTO clients (Surname, Name, userid) VALUES (?, ?, ?)"),
                   {QStringLiteral("Surname%1").arg(from + i), QStringLiteral("Ann"), 1 + i % 20});
    tx.commit();
}

/// `count` contacts from the key `from` on renamed, in one transaction.
void editContacts(DBase& db, qint64 from, int count)
{
    DBase::Transaction tx(db);
    db.Execute(QStringLiteral("UPDATE clients SET Name = ? WHERE id BETWEEN ? AND ?"),
               {QStringLiteral("Cy"), from, from + count - 1});
    tx.commit();
}

/// A server office's statistics, as a working office has them, so that the
/// timed writes do not meet the analyse the data layer runs after the first
/// large load of a table that was never analysed.
void analyse(DBase& db)
{
    if (db.engine() == Engine::PostgreSQL)
        db.Execute(QStringLiteral("VACUUM (ANALYZE) clients"));
}

/// Untimed: both offices hold every contact of both sides.
void checkBothHold(benchmark::State& state, DBase& a, DBase& b, qint64 expected)
{
    for (DBase* office : {&a, &b})
        if (office->scalar(QStringLiteral("SELECT count(*) FROM clients")).toLongLong() != expected)
            state.SkipWithError("the offices do not hold the same contacts");
}

void BM_Insert(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    for (auto _ : state) {
        state.PauseTiming();
        auto office = newOffice(state, engine);
        if (!office)
            return;
        if (state.range(1) == 1)
            ChangeTracking::switchOn(office->db, ChangeTracking::Role::Replica, QStringLiteral("m"));
        state.ResumeTiming();
        insertContacts(office->db, Rows);
        state.PauseTiming();
        office.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = Rows;
}

void BM_Update(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    for (auto _ : state) {
        state.PauseTiming();
        auto office = newOffice(state, engine);
        if (!office)
            return;
        insertContacts(office->db, Rows);
        if (state.range(1) >= 1) {
            // 1 a master, 2 a replica, which also keeps each row as it was
            // before its first edit since the last exchange.
            if (state.range(1) == 1) {
                ChangeTracking::switchOn(office->db, ChangeTracking::Role::Master);
            } else {
                ChangeTracking::switchOn(office->db, ChangeTracking::Role::Replica, QStringLiteral("m"));
                ChangeTracking::ensureBaseCopies(office->db);
            }
            // Every row known to the set, as after an exchange: each edit now clears a generation.
            ReplicaExchange::stamp(office->db);
        }
        const qint64 first = office->db.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toLongLong();
        state.ResumeTiming();
        DBase::Transaction tx(office->db);
        for (int i = 0; i < Rows; ++i)
            office->db.Execute(QStringLiteral("UPDATE clients SET Name = ? WHERE id = ?"),
                               {QStringLiteral("Bo"), first + i});
        tx.commit();
        state.PauseTiming();
        office.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = Rows;
}

void BM_Exchange(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    constexpr int Changed = 10'000;
    for (auto _ : state) {
        state.PauseTiming();
        auto master = newOffice(state, engine, QStringLiteral("master.db"));
        if (!master)
            return;
        insertContacts(master->db, 20'000);
        ChangeTracking::switchOn(master->db, ChangeTracking::Role::Master);
        auto replica = std::make_unique<Office>(Engine::SQLite, QStringLiteral("replica.db"));
        ChangeTracking::makeReplicaOf(master->db, replica->db);
        const qint64 first = master->db.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toLongLong();
        for (auto* office : {&master->db, &replica->db}) {
            editContacts(*office, office == &master->db ? first : first + Changed, Changed / 2);
            insertContacts(*office, Changed / 2, office == &master->db ? 100'000 : 200'000);
        }
        analyse(master->db);
        state.ResumeTiming();
        ReplicaExchange::bringChanges(master->db, replica->db, replica->db);
        ReplicaExchange::bringChanges(replica->db, master->db, replica->db);
        state.PauseTiming();
        checkBothHold(state, master->db, replica->db, 20'000 + Changed);
        replica.reset();
        master.reset();
        state.ResumeTiming();
    }
    state.counters["rows_each_way"] = Changed;
}

/// The contacts' columns, as both offices name them.
QString contactColumns(const TableDef& clients)
{
    QStringList names;
    for (const ColumnDef& c : clients.columns)
        names << SqlDialect::identifier(c.name);
    return names.join(QStringLiteral(", "));
}

/// The yardstick of BM_Exchange: the same rows moved by plain SQL between
/// two offices outside a replica set, in one transaction each way, whole
/// rows, the way one would write it by hand. Between two SQLite files the
/// receiver attaches the sender's and takes the rows in one INSERT OR
/// REPLACE ... SELECT; from a server into a file the rows are read in one
/// query and written through one prepared INSERT OR REPLACE; from a file
/// into a server the old versions go in one DELETE per key range and the
/// rows come in through COPY.
void BM_ExchangePlainSql(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    constexpr int Changed = 10'000;
    constexpr int Shared = 20'000;
    const TableDef& clients = *Schema::office().table(QStringLiteral("clients"));
    const QString columns = contactColumns(clients);
    const QString changedRows = QStringLiteral("id BETWEEN ? AND ? OR id BETWEEN ? AND ?");
    for (auto _ : state) {
        state.PauseTiming();
        auto master = newOffice(state, engine, QStringLiteral("master.db"));
        if (!master)
            return;
        auto replica = std::make_unique<Office>(Engine::SQLite, QStringLiteral("replica.db"));
        insertContacts(master->db, Shared);
        insertContacts(replica->db, Shared);
        const qint64 first = master->db.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toLongLong();
        for (auto* office : {&master->db, &replica->db}) {
            editContacts(*office, office == &master->db ? first : first + Changed, Changed / 2);
            DBase::Transaction tx(*office);
            // New rows of each side under keys of its own, as each member's range gives them.
            const qint64 keys = office == &master->db ? 10'000'000 : 20'000'000;
            for (int i = 0; i < Changed / 2; ++i)
                office->Execute(QStringLiteral("INSERT INTO clients (id, Surname, Name, userid) VALUES (?, ?, ?, ?)"),
                                {keys + i, QStringLiteral("New%1").arg(i), QStringLiteral("Ann"), 1 + i % 20});
            tx.commit();
        }
        analyse(master->db);
        state.ResumeTiming();
        for (Office* sender : {master.get(), replica.get()}) {
            Office* receiver = sender == master.get() ? replica.get() : master.get();
            const qint64 from = sender == master.get() ? first : first + Changed;
            const qint64 keys = sender == master.get() ? 10'000'000 : 20'000'000;
            const QVariantList ranges{from, from + Changed / 2 - 1, keys, keys + Changed / 2 - 1};
            if (sender->db.engine() == Engine::SQLite && receiver->db.engine() == Engine::SQLite) {
                receiver->db.Execute(QStringLiteral("ATTACH DATABASE ? AS sender"), {sender->db.settings().path});
                DBase::Transaction tx(receiver->db);
                receiver->db.Execute(QStringLiteral("INSERT OR REPLACE INTO clients (%1) SELECT %1 FROM sender.clients WHERE %2")
                                         .arg(columns, changedRows),
                                     ranges);
                tx.commit();
                receiver->db.Execute(QStringLiteral("DETACH DATABASE sender"));
                continue;
            }
            const ReplicaExchange::Rows rows = ReplicaExchange::readRows(sender->db, clients, changedRows, ranges);
            DBase::Transaction tx(receiver->db);
            if (receiver->db.engine() == Engine::SQLite) {
                QList<QVariantList> stored;
                stored.reserve(rows.rows.size());
                for (const QVariantList& row : rows.rows) {
                    QVariantList values;
                    values.reserve(row.size());
                    for (int c = 0; c < row.size(); ++c)
                        values << receiver->db.dialect().bindable(
                            receiver->db.dialect().toStorage(row[c], clients.columns[c].type));
                    stored << values;
                }
                receiver->db.executeEachRow(QStringLiteral("INSERT OR REPLACE INTO clients (%1) VALUES (%2)")
                                                .arg(columns, SqlDialect::boundMarks(int(clients.columns.size()))),
                                            stored);
            } else {
                receiver->db.Execute(QStringLiteral("DELETE FROM clients WHERE %1").arg(changedRows), ranges);
                receiver->db.bulkInsert(clients.name, rows.columns, rows.rows);
            }
            tx.commit();
        }
        state.PauseTiming();
        checkBothHold(state, master->db, replica->db, Shared + Changed);
        replica.reset();
        master.reset();
        state.ResumeTiming();
    }
    state.counters["rows_each_way"] = Changed;
}

void BM_SyncThreeReplicas(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    constexpr int Changed = 1'000;
    constexpr int Replicas = 3;
    for (auto _ : state) {
        state.PauseTiming();
        auto master = newOffice(state, engine, QStringLiteral("master.db"));
        if (!master)
            return;
        setIniFilePath(master->dir.filePath(QStringLiteral("ostavo.ini")));
        insertContacts(master->db, 20'000);
        ChangeTracking::switchOn(master->db, ChangeTracking::Role::Master);
        QStringList paths;
        for (int r = 0; r < Replicas; ++r) {
            paths << master->dir.filePath(QStringLiteral("remote%1.db").arg(r));
            vornick::CreateRemoteDB(master->db.settings(), paths.last());
            DBase replica;
            QString error;
            replica.openOffice(ConnectionSettings::sqlite(paths.last()), &error);
            const qint64 first = replica.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toLongLong() + r * Changed;
            DBase::Transaction tx(replica);
            replica.Execute(QStringLiteral("UPDATE clients SET Name = ? WHERE id BETWEEN ? AND ?"),
                            {QStringLiteral("Cy"), first, first + Changed / 2 - 1});
            tx.commit();
            insertContacts(replica, Changed / 2, 300'000 + r * Changed);
        }
        setup::SyncLog log;
        QString error;
        log.open(master->dir.filePath(QStringLiteral("synclog.txt")), &error);
        state.ResumeTiming();
        const vornick::SyncRun run = vornick::syncReplicas(master->db, paths, vornick::SyncKind::Full, log);
        state.PauseTiming();
        if (run.failed > 0)
            state.SkipWithError("an exchange failed");
        log.close();
        setIniFilePath({});
        master.reset();
        state.ResumeTiming();
    }
    state.counters["changed_rows_each"] = Changed;
}

BENCHMARK(BM_Insert)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Update)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Exchange)->Args({0})->Args({1})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExchangePlainSql)->Args({0})->Args({1})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SyncThreeReplicas)->Args({0})->Args({1})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace tavrell::bench

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication>(argc, argv);
}

// The data layer on a trades-like table: a full read of 1,000,000 trades
// (dates, money, text, Booleans) through the cursor should stay within 1.3x
// of a forward-only typed read of the same rows (two yardsticks: the values
// a caller reads, and every column as a whole-row cursor holds), with its
// cache under 150 MB per million rows; 100,000 rows should go in through the bulk insert in
// under 0.5 s on SQLite and 1.5 s on PostgreSQL; one by one (Execute or a
// cursor's AddNew and Update), queued, within 2x of SQLite on PostgreSQL. Each figure runs next to
// its yardstick (random interleaving), on SQLite and, with TAVRELL_TEST_PG
// set, on PostgreSQL. Run with TZ unset, as users have it. A narrow table
// (three columns, a million rows) reads within 1.3x of its yardstick too.
#include "OfficeData.h"
#include "foundation/Currency.h"
#include "foundation/RecSet.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

constexpr int ReadRows = 1000000;
constexpr int InsertRows = 100000;

const QString TradesSql = QStringLiteral(
    "SELECT trans.*, products.symbol, products.autoprice FROM trans JOIN products ON products.id = trans.prod_id");

struct TradesOffice {
    QTemporaryDir dir;
    DBase db;
    bool ready = false;
    explicit TradesOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("trades.db")));
        if (!ready)
            return;
        OfficeData data;
        const QList<int> products = data.addProducts(db, 400);
        db.Execute(QStringLiteral("UPDATE products SET autoprice = ") + SqlDialect::boolLiteral(true)
                   + QStringLiteral(" WHERE prod_cat_sectype = 1"));
        data.addOfficeTrades(db, products, 50, ReadRows);
    }
    ~TradesOffice() { OfficeData::dropOffice(db); }
};

TradesOffice* office(Engine engine)
{
    return bench::sharedOffice<TradesOffice>(engine == Engine::SQLite ? 0 : 1);
}

QSqlQuery forwardOnlyTrades(TradesOffice& o)
{
    QSqlQuery q(o.db.connection());
    q.setForwardOnly(true);
    q.exec(TradesSql);
    return q;
}

Engine engineOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
}

qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// What a caller reads of each trade, by column name as callers write it.
void BM_TradesReadThroughRecSet(benchmark::State& state)
{
    TradesOffice* o = office(engineOf(state));
    if (!o)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    double mbPerMillion = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        auto rs = o->db.OpenRecordset(TradesSql);
        const qint64 held = heapInUse() - before;
        qint64 sum = 0;
        qint64 days = 0;
        double qty = 0;
        qsizetype chars = 0;
        int flags = 0;
        for (; !rs->eof(); rs->MoveNext()) {
            sum += rs->Cols(QStringLiteral("acc_id")).toInt() + rs->Cols(QStringLiteral("prod_id")).toInt()
                   + rs->Cols(QStringLiteral("typeoftrans")).toInt() + rs->Cols(QStringLiteral("flags")).toInt();
            sum += rs->Cols(QStringLiteral("unitprice")).value<Price>().raw();
            qty += rs->Cols(QStringLiteral("bsquant")).toDouble() + rs->Cols(QStringLiteral("qonhand")).toDouble();
            days += rs->Cols(QStringLiteral("transdate")).toDateTime().date().toJulianDay();
            days += rs->Cols(QStringLiteral("dateentered")).toDateTime().date().toJulianDay();
            chars += rs->Cols(QStringLiteral("symbol")).toString().size();
            flags += rs->Cols(QStringLiteral("autoprice")).toBool() ? 1 : 0;
        }
        mbPerMillion = double(held) / (1024.0 * 1024.0) * (1000000.0 / ReadRows);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(days);
        benchmark::DoNotOptimize(qty);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(flags);
    }
    state.counters["MB_per_1M_rows"] = mbPerMillion;
    state.SetLabel(OfficeData::engineName(engineOf(state)));
}

// The yardstick: a forward-only query over the same rows, each value taken
// in its type once (dates through the same reading of the stored form).
void BM_TradesReadForwardOnlyTyped(benchmark::State& state)
{
    TradesOffice* o = office(engineOf(state));
    if (!o)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        QSqlQuery q = forwardOnlyTrades(*o);
        const QSqlRecord r = q.record();
        const int acc = r.indexOf(QStringLiteral("acc_id")), prod = r.indexOf(QStringLiteral("prod_id")),
                  type = r.indexOf(QStringLiteral("typeoftrans")), fl = r.indexOf(QStringLiteral("flags")),
                  price = r.indexOf(QStringLiteral("unitprice")), bs = r.indexOf(QStringLiteral("bsquant")),
                  onhand = r.indexOf(QStringLiteral("qonhand")), td = r.indexOf(QStringLiteral("transdate")),
                  de = r.indexOf(QStringLiteral("dateentered")), sym = r.indexOf(QStringLiteral("symbol")),
                  ap = r.indexOf(QStringLiteral("autoprice"));
        qint64 sum = 0;
        qint64 days = 0;
        double qty = 0;
        qsizetype chars = 0;
        int flags = 0;
        while (q.next()) {
            sum += q.value(acc).toInt() + q.value(prod).toInt() + q.value(type).toInt() + q.value(fl).toInt();
            sum += q.value(price).toLongLong();
            qty += q.value(bs).toDouble() + q.value(onhand).toDouble();
            days += SqlDialect::dateFromStorage(q.value(td)).date().toJulianDay();
            days += SqlDialect::dateFromStorage(q.value(de)).date().toJulianDay();
            chars += q.value(sym).toString().size();
            flags += q.value(ap).toBool() ? 1 : 0;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(days);
        benchmark::DoNotOptimize(qty);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(flags);
    }
    state.SetLabel(OfficeData::engineName(engineOf(state)));
}

// The second yardstick: the same forward-only query with every column of
// every row taken in its type once, as a cursor that holds whole rows must.
void BM_TradesReadForwardOnlyEveryColumn(benchmark::State& state)
{
    TradesOffice* o = office(engineOf(state));
    if (!o)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        QSqlQuery q = forwardOnlyTrades(*o);
        const QSqlRecord r = q.record();
        QList<ColumnType> types;
        for (int i = 0; i < r.count(); ++i) {
            const ColumnDef* column = o->db.schema().table(QStringLiteral("trans"))->column(r.fieldName(i));
            if (!column)
                column = o->db.schema().table(QStringLiteral("products"))->column(r.fieldName(i));
            types.append(column ? column->type : ColumnType::Text);
        }
        qint64 values = 0;
        while (q.next()) {
            for (int i = 0; i < types.size(); ++i)
                values += SqlDialect::fromStorage(q.value(i), types[i]).isValid() ? 1 : 0;
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetLabel(OfficeData::engineName(engineOf(state)));
}

// A narrow table: a million rows of an option-like table (a number, a text
// of its own per row, a text every row shares), read through the cursor
// within 1.3x of its forward-only yardstick.
struct NarrowOffice {
    QTemporaryDir dir;
    DBase db;
    bool ready = false;
    explicit NarrowOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("narrow.db")));
        if (!ready)
            return;
        constexpr int PerLoad = 100000;
        for (int first = 0; first < ReadRows; first += PerLoad) {
            QList<QVariantList> rows;
            rows.reserve(PerLoad);
            for (int i = first; i < first + PerLoad; ++i)
                rows.append({i % 500, QStringLiteral("Section %1").arg(i), QStringLiteral("value")});
            db.bulkInsert(QStringLiteral("options"),
                          {QStringLiteral("userid"), QStringLiteral("section"), QStringLiteral("value1")}, rows);
        }
    }
    ~NarrowOffice() { OfficeData::dropOffice(db); }
};

const QString NarrowSql = QStringLiteral("SELECT userid, section, value1 FROM options");

NarrowOffice* narrowOffice(Engine engine)
{
    return bench::sharedOffice<NarrowOffice>(engine == Engine::SQLite ? 0 : 1);
}

void BM_NarrowReadThroughRecSet(benchmark::State& state)
{
    NarrowOffice* o = narrowOffice(engineOf(state));
    if (!o)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        auto rs = o->db.OpenRecordset(NarrowSql);
        qint64 sum = 0;
        qsizetype chars = 0;
        for (; !rs->eof(); rs->MoveNext()) {
            sum += rs->Cols(QStringLiteral("userid")).toInt();
            chars += rs->Cols(QStringLiteral("section")).toString().size()
                     + rs->Cols(QStringLiteral("value1")).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetLabel(OfficeData::engineName(engineOf(state)));
}

// Its yardstick: the same rows forward-only, each value taken once.
void BM_NarrowReadForwardOnlyTyped(benchmark::State& state)
{
    NarrowOffice* o = narrowOffice(engineOf(state));
    if (!o)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        QSqlQuery q(o->db.connection());
        q.setForwardOnly(true);
        q.exec(NarrowSql);
        qint64 sum = 0;
        qsizetype chars = 0;
        while (q.next()) {
            sum += q.value(0).toInt();
            chars += q.value(1).toString().size() + q.value(2).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetLabel(OfficeData::engineName(engineOf(state)));
}

QList<QVariantList> optionRows()
{
    QList<QVariantList> rows;
    rows.reserve(InsertRows);
    for (int i = 0; i < InsertRows; ++i)
        rows.append({i % 500, QStringLiteral("Section %1").arg(i), QStringLiteral("value")});
    return rows;
}

struct InsertOffice {
    QTemporaryDir dir;
    std::unique_ptr<DBase> db = std::make_unique<DBase>();
    bool ready = false;
    InsertOffice(Engine engine, int round)
    {
        ready = OfficeData::createOffice(*db, engine, dir.filePath(QStringLiteral("insert%1.db").arg(round)));
    }
    ~InsertOffice() { OfficeData::dropOffice(*db); }
};

// Times `load` of every option row into a fresh office each round.
template <typename Load>
void timeOptionLoads(benchmark::State& state, Load load, const char* label = "")
{
    const QList<QVariantList> rows = optionRows();
    int round = 0;
    for (auto _ : state) {
        {
            state.PauseTiming();
            InsertOffice o(engineOf(state), round++);
            if (!o.ready) {
                // A skipped run must not touch the timer again.
                state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
                break;
            }
            state.ResumeTiming();
            load(*o.db, rows);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * InsertRows);
    state.SetLabel(std::string(OfficeData::engineName(engineOf(state))) + label);
}

// `write` of each option row, in one transaction.
template <typename Write>
void insertEachOptionRow(benchmark::State& state, Write write)
{
    timeOptionLoads(state, [&](DBase& db, const QList<QVariantList>& rows) {
        DBase::Transaction tx(db);
        for (const QVariantList& row : rows)
            write(db, QStringLiteral("INSERT INTO options (userid, section, value1) VALUES (?, ?, ?)"), row);
        tx.commit();
    });
}

void BM_Insert100kBulk(benchmark::State& state)
{
    timeOptionLoads(state, [](DBase& db, const QList<QVariantList>& rows) {
        db.bulkInsert(QStringLiteral("options"), {QStringLiteral("userid"), QStringLiteral("section"), QStringLiteral("value1")},
                      rows);
    });
}

// The yardstick, and what every writer did before the bulk insert: one
// statement per row, in one transaction.
void BM_Insert100kRowByRow(benchmark::State& state)
{
    insertEachOptionRow(state, [](DBase& db, const QString& sql, const QVariantList& row) { db.Execute(sql, row); });
}

// The same rows through the queued form of an action statement: on
// PostgreSQL they go out without a round trip each (goal: within 2x of the
// row-by-row figure on SQLite).
void BM_Insert100kQueued(benchmark::State& state)
{
    insertEachOptionRow(state,
                        [](DBase& db, const QString& sql, const QVariantList& row) { db.executeQueued(sql, row); });
}

// The rows through a cursor's AddNew and Update (range 1: 0 waits for each
// write, 1 queues them with updateQueued).
void BM_Insert100kThroughRecSet(benchmark::State& state)
{
    const bool queued = state.range(1) == 1;
    timeOptionLoads(
        state,
        [queued](DBase& db, const QList<QVariantList>& rows) {
            DBase::Transaction tx(db);
            auto rs = db.OpenRecordset(QStringLiteral("SELECT id, userid, section, value1 FROM options WHERE id = 0"));
            for (const QVariantList& row : rows) {
                rs->AddNew();
                rs->setCols(QStringLiteral("userid"), row[0]);
                rs->setCols(QStringLiteral("section"), row[1]);
                rs->setCols(QStringLiteral("value1"), row[2]);
                if (queued)
                    rs->updateQueued();
                else
                    rs->Update();
            }
            tx.commit();
        },
        queued ? ", queued" : "");
}

void engines(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ArgName("pg")->Arg(0)->Arg(1);
}

BENCHMARK(BM_TradesReadThroughRecSet)->Apply(engines);
BENCHMARK(BM_TradesReadForwardOnlyTyped)->Apply(engines);
BENCHMARK(BM_TradesReadForwardOnlyEveryColumn)->Apply(engines);
BENCHMARK(BM_NarrowReadThroughRecSet)->Apply(engines);
BENCHMARK(BM_NarrowReadForwardOnlyTyped)->Apply(engines);
BENCHMARK(BM_Insert100kBulk)->Apply(engines);
BENCHMARK(BM_Insert100kRowByRow)->Apply(engines);
BENCHMARK(BM_Insert100kQueued)->Apply(engines);
BENCHMARK(BM_Insert100kThroughRecSet)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ArgNames({"pg", "queued"})
    ->ArgsProduct({{0, 1}, {0, 1}});

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Each figure next to its yardstick: repetitions of all of them, shuffled.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::dropSharedOffices<TradesOffice>();
    bench::dropSharedOffices<NarrowOffice>();
    return 0;
}

// Recomputing the quantities on hand of every lot of an office of 20,000
// lots with two closes each over 200 products with 100 splits: the lots,
// their closes and the splits are read in three ordered queries and only
// changed rows are written. Yardstick in the same run: reading the closes
// with one query per lot, as a lot-by-lot replay would. The first
// recomputation, which rewrites every lot, is timed once as a counter.
#include "BenchMain.h"
#include "OfficeData.h"
#include "foundation/RecSet.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::trading;

namespace {

constexpr int Lots = 20000;
constexpr int Products = 200;
constexpr int Splits = 100;
const QDateTime AsOf(QDate(2026, 6, 30), QTime(12, 0));

struct TradingFixture {
    QTemporaryDir dir;
    DBase db;
    int product = 0;
    double firstRunMs = 0; ///< the first recomputation, which rewrites every lot
    int firstRunWrites = 0;
    bool ready = false;
    explicit TradingFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        const QList<int> products = OfficeData().addProducts(db, Products);
        product = products.first();
        QRandomGenerator rng(20261217);
        const QDate first(2016, 1, 4);
        QList<QVariantList> lots;
        QList<QVariantList> closes;
        const auto price = [](qint64 cents) { return QVariant::fromValue(Price::fromRaw(cents * 1000000)); };
        for (int i = 1; i <= Lots; ++i) {
            const QDate bought = first.addDays(rng.bounded(3000));
            const int prod = products[i % Products];
            const int account = 1 + i % 500;
            lots.append({i, account, prod, int(TransType::Purchase), 100.0, 100.0, price(rng.bounded(100, 10000)),
                         QDateTime(bought, QTime(0, 0)), 0});
            for (int c = 1; c <= 2; ++c)
                closes.append({Lots + 2 * i + c, account, prod, int(TransType::Sale), 20.0, 0.0, price(1000),
                               QDateTime(bought.addDays(30 * c), QTime(0, 0)), i});
        }
        const QStringList columns{QStringLiteral("id"), QStringLiteral("acc_id"), QStringLiteral("prod_id"),
                                  QStringLiteral("typeoftrans"), QStringLiteral("bsquant"), QStringLiteral("qonhand"),
                                  QStringLiteral("unitprice"), QStringLiteral("transdate"), QStringLiteral("buyid")};
        QList<QVariantList> splits;
        for (int s = 0; s < Splits; ++s)
            splits.append({products[s * 2], QDateTime(first.addDays(rng.bounded(3650)), QTime(0, 0)), 2.0, 1.0, false, 0});
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("trans"), columns, lots);
        db.bulkInsert(QStringLiteral("trans"), columns, closes);
        db.syncKeyGenerator(QStringLiteral("trans"));
        db.bulkInsert(QStringLiteral("split"),
                      {QStringLiteral("prod_id"), QStringLiteral("split_date"), QStringLiteral("quantfactor"),
                       QStringLiteral("basisfactor"), QStringLiteral("rounding"), QStringLiteral("decimals")},
                      splits);
        tx.commit();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        QElapsedTimer timer;
        timer.start();
        firstRunWrites = RecalcQuantityOnHand(db, 0, 0, AsOf).rewritten;
        firstRunMs = double(timer.nsecsElapsed()) / 1e6;
    }
    ~TradingFixture()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
};

TradingFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<TradingFixture>(state.range(0));
}

void BM_RecalcQuantityOnHandEveryLot(benchmark::State& state)
{
    TradingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    QuantityRecalc last;
    for (auto _ : state)
        last = RecalcQuantityOnHand(f->db, 0, 0, AsOf);
    state.counters["lots"] = last.lots;
    state.counters["writes"] = last.rewritten;
    state.counters["first_run_ms"] = f->firstRunMs;
    state.counters["first_run_writes"] = f->firstRunWrites;
}
BENCHMARK(BM_RecalcQuantityOnHandEveryLot)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_RecalcQuantityOnHandOneProduct(benchmark::State& state)
{
    TradingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    QuantityRecalc last;
    for (auto _ : state)
        last = RecalcQuantityOnHand(f->db, f->product, 0, AsOf);
    state.counters["lots"] = last.lots;
}
BENCHMARK(BM_RecalcQuantityOnHandOneProduct)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: every lot read, then its closes with one query each.
void BM_YardstickClosesQueryPerLot(benchmark::State& state)
{
    TradingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    int closes = 0;
    for (auto _ : state) {
        closes = 0;
        auto lots = f->db.OpenRecordset(QStringLiteral("SELECT id FROM trans WHERE typeoftrans BETWEEN 0 AND 5"));
        for (; !lots->eof(); lots->MoveNext()) {
            auto rs = f->db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE buyid = ? ORDER BY transdate"),
                                          {lots->Cols(QStringLiteral("id"))});
            for (; !rs->eof(); rs->MoveNext())
                ++closes;
        }
    }
    state.counters["closes"] = closes;
}
BENCHMARK(BM_YardstickClosesQueryPerLot)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, TradingFixture>(argc, argv);
}

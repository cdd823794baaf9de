// The data layer's cost over plain Qt SQL: a cursor that can move both ways,
// map Nulls and take writes should still read a million rows about as fast as
// a forward-only query, and a transaction should take 100,000 inserts quickly.
#include "OfficeData.h"
#include "foundation/RecSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

constexpr int ReadRows = 1000000;

struct ReadFixture {
    QTemporaryDir dir;
    DBase db;
    ReadFixture()
    {
        OfficeData::createOffice(db, dir.filePath(QStringLiteral("bench.db")));
        OfficeData().addOptions(db, ReadRows);
    }
};

ReadFixture& readFixture()
{
    static ReadFixture f;
    return f;
}

void BM_RecSetRead1M(benchmark::State& state)
{
    DBase& db = readFixture().db;
    for (auto _ : state) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT id, userid, section, value1 FROM options"));
        qint64 sum = 0;
        qsizetype chars = 0;
        for (; !rs->eof(); rs->MoveNext()) {
            sum += rs->Cols(QStringLiteral("userid")).toInt();
            chars += rs->Cols(QStringLiteral("section")).toString().size();
            chars += rs->Cols(QStringLiteral("value1")).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * ReadRows);
}
BENCHMARK(BM_RecSetRead1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// A plain QSqlQuery over the same rows: forward-only is the yardstick; the
// scrollable one is what the cursor reads through, so the difference between
// the two is what keeping rows for moving back costs by itself.
void readWithQuery(benchmark::State& state, bool forwardOnly)
{
    DBase& db = readFixture().db;
    for (auto _ : state) {
        QSqlQuery q(db.connection());
        q.setForwardOnly(forwardOnly);
        q.exec(QStringLiteral("SELECT id, userid, section, value1 FROM options"));
        qint64 sum = 0;
        qsizetype chars = 0;
        while (q.next()) {
            sum += q.value(1).toInt();
            chars += q.value(2).toString().size();
            chars += q.value(3).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * ReadRows);
}

void BM_ForwardOnlyQueryRead1M(benchmark::State& state)
{
    readWithQuery(state, true);
}
BENCHMARK(BM_ForwardOnlyQueryRead1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollableQueryRead1M(benchmark::State& state)
{
    readWithQuery(state, false);
}
BENCHMARK(BM_ScrollableQueryRead1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Insert100kInOneTransaction(benchmark::State& state)
{
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DBase db;
        OfficeData::createOffice(db, dir.filePath(QStringLiteral("insert%1.db").arg(round++)));
        state.ResumeTiming();
        DBase::Transaction tx(db);
        for (int i = 0; i < 100000; ++i)
            db.Execute(QStringLiteral("INSERT INTO options (userid, section, value1) VALUES (?, ?, ?)"),
                       {i % 500, QStringLiteral("Section %1").arg(i), QStringLiteral("value")});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Insert100kInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Insert100kThroughRecSet(benchmark::State& state)
{
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DBase db;
        OfficeData::createOffice(db, dir.filePath(QStringLiteral("recset%1.db").arg(round++)));
        state.ResumeTiming();
        DBase::Transaction tx(db);
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM options WHERE id = 0"));
        for (int i = 0; i < 100000; ++i) {
            rs->AddNew();
            rs->setCols(QStringLiteral("userid"), i % 500);
            rs->setCols(QStringLiteral("section"), QStringLiteral("Section %1").arg(i));
            rs->setCols(QStringLiteral("value1"), QStringLiteral("value"));
            rs->Update();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Insert100kThroughRecSet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The batch recalculation of every investment account's stored values on
// the portfolio office (2,000 accounts, a million trading events, on both
// engines): one engine set-up for a group of accounts, the values of each, and the
// rows written back in one transaction, by the number of accounts one
// set-up serves (the program's default is 10). For comparison, the account view's
// "Calculate" for every account one by one (an engine set-up each, nothing written). Yardstick
// in the same run: every trade of the office read forward only in account
// order, the read the batch cannot do without. The peak resident memory of
// the process is reported (the engine holds every lot of the office).
#include "BenchMain.h"
#include "PortfolioReadOffice.h"
#include "foundation/CodeLists.h"
#include "records/AccountValues.h"
#include "records/AccountValuesBatch.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::records;

namespace {

/// The office the batch writes into: on SQLite a copy of the cached file.
struct AccountValuesFixture {
    QTemporaryDir dir;
    DBase db;
    std::unique_ptr<ChoiceCache> choices;
    bool ready = false;

    explicit AccountValuesFixture(Engine engine)
    {
        ready = PortfolioOfficeData().openWritableOffice(db, engine, dir.path());
        if (!ready)
            return;
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        choices = std::make_unique<ChoiceCache>(db);
    }
    ~AccountValuesFixture()
    {
        choices.reset();
        if (ready)
            OfficeData::dropOffice(db);
    }
};

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_RecalculateEveryAccount(benchmark::State& state)
{
    auto* f = sharedOffice<AccountValuesFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    AccountValuesBatchResult result;
    for (auto _ : state) {
        result = RecalculateAccountValues(f->db, *f->choices,
                                          {.today = QDate::currentDate(),
                                           .visibility = Visibility::everyone(),
                                           .accountsPerSetUp = int(state.range(1))});
        if (!result.error.isEmpty())
            return state.SkipWithError(result.error.toStdString().c_str());
    }
    state.counters["accounts"] = double(result.accounts);
    state.counters["stored"] = double(result.stored);
    state.counters["peak_MB"] = peakResidentMegabytes();
}
// By accounts per engine set-up; the peak memory is the process's so far,
// so the largest group runs last.
BENCHMARK(BM_RecalculateEveryAccount)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"pg", "per_setup"})
    ->ArgsProduct({{0, 1}, {1, 10, 25, 100, 400, 2000}})
    ->Iterations(1);

// One engine per account, as the account view's "Calculate" does, read only.
void BM_CalculateEveryAccountOneByOne(benchmark::State& state)
{
    auto* f = sharedOffice<AccountValuesFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    QList<int> ids;
    f->db.readRows(QStringLiteral("SELECT id FROM files WHERE intype = ? ORDER BY id"), {2}, [&ids](QSqlQuery& q) {
        while (q.next())
            ids << q.value(0).toInt();
    });
    for (auto _ : state) {
        for (const int id : ids)
            benchmark::DoNotOptimize(
                CalculateAccountValues(f->db, *f->choices, Visibility::everyone(), id, QDate::currentDate(), Currency()));
    }
    state.counters["accounts"] = double(ids.size());
}
BENCHMARK(BM_CalculateEveryAccountOneByOne)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(1);

// Yardstick: every trade of the office, forward only, in account order.
void BM_YardstickReadEveryTradeInAccountOrder(benchmark::State& state)
{
    auto* f = sharedOffice<AccountValuesFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const QString sql = QStringLiteral("SELECT %1 FROM trans ORDER BY acc_id, transdate, id").arg(lotYardstickColumns());
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db, sql, {});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadEveryTradeInAccountOrder)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, AccountValuesFixture>(argc, argv);
}

// The month-end history save on the portfolio office (2,000 accounts, 3,000
// products with month-end prices, a million trading events, on both
// engines): the save of December 2024 for every account in one transaction,
// each account's cash starting from its November row, with the cash worked
// out from the transactions, the accounts set up as the engine suits and,
// for comparison, together and one by one; and, run once, the life-mode save
// of every account over its ten years, then the month again among that
// history. Yardstick in the same run: every trade of the office read forward
// only in account order, the read a month of all accounts cannot do without.
// TAVRELL_BENCH_PORTFOLIO_ACCOUNTS runs it on the office at another size.
#include "BenchMain.h"
#include "PortfolioReadOffice.h"
#include "foundation/CodeLists.h"
#include "performance/BalanceSave.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::performance;

namespace {

const QDate December(2024, 12, 1);
const QDate DecemberEnd(2024, 12, 31);

/// The office the saves write into: on SQLite a copy of the cached file.
struct BalanceSaveFixture {
    QTemporaryDir dir;
    DBase db;
    std::unique_ptr<ChoiceCache> choices;
    bool ready = false;
    BalanceSaveResult november;

    explicit BalanceSaveFixture(Engine engine)
    {
        ready = PortfolioOfficeData().openWritableOffice(db, engine, dir.path(),
                                                         PortfolioOfficeData::shapeFromEnvironment());
        if (!ready)
            return;
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        choices = std::make_unique<ChoiceCache>(db);
        // The month before, as the previous month's save left it.
        november = save(QDate(2024, 11, 1), QDate(2024, 11, 30));
    }
    ~BalanceSaveFixture()
    {
        choices.reset();
        if (ready)
            OfficeData::dropOffice(db);
    }
    BalanceSaveResult save(const QDate& start, const QDate& end, BalanceSaveSetUp setUp = BalanceSaveSetUp::ByEngine)
    {
        BalanceSaveRequest request;
        request.start = start;
        request.end = end;
        request.visibility = Visibility::everyone();
        request.setUp = setUp;
        return DoBalanceSave(db, *choices, request);
    }
};

BalanceSaveFixture* saveFixture(const benchmark::State& state)
{
    return sharedOffice<BalanceSaveFixture>(state.range(0));
}

/// December saved once per iteration of `state`. Every save writes each of
/// its rows, changed or not: the first adds the month, the others replace
/// all of its rows (12,000 on the full office). The counters add up what the
/// saves wrote.
void saveDecember(benchmark::State& state, BalanceSaveFixture& f)
{
    BalanceSaveResult result;
    qint64 added = 0;
    qint64 replaced = 0;
    for (auto _ : state) {
        result = f.save(December, DecemberEnd);
        if (result.status != BalanceSaveStatus::Done)
            return state.SkipWithError(result.message.toStdString().c_str());
        added += result.rowsAdded;
        replaced += result.rowsReplaced;
    }
    state.counters["accounts"] = double(result.accountsSaved);
    state.counters["rows_added"] = double(added);
    state.counters["rows_replaced"] = double(replaced);
}

void BM_AMonthEndSaveOfEveryAccount(benchmark::State& state)
{
    BalanceSaveFixture* f = saveFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    if (f->november.status != BalanceSaveStatus::Done)
        return state.SkipWithError(f->november.message.toStdString().c_str());
    saveDecember(state, *f);
}
BENCHMARK(BM_AMonthEndSaveOfEveryAccount)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

// The same save with the accounts set up together, and one by one.
void BM_AMonthEndSaveSetUp(benchmark::State& state, BalanceSaveSetUp setUp)
{
    BalanceSaveFixture* f = saveFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    BalanceSaveResult result;
    for (auto _ : state) {
        result = f->save(December, DecemberEnd, setUp);
        if (result.status != BalanceSaveStatus::Done)
            return state.SkipWithError(result.message.toStdString().c_str());
    }
    state.counters["accounts"] = double(result.accountsSaved);
}
BENCHMARK_CAPTURE(BM_AMonthEndSaveSetUp, Together, BalanceSaveSetUp::Together)
    ->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK_CAPTURE(BM_AMonthEndSaveSetUp, AccountByAccount, BalanceSaveSetUp::AccountByAccount)
    ->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

// Yardstick: every trade of the office up to the month's end, forward only, in account order.
void BM_YardstickReadEveryTradeInAccountOrder(benchmark::State& state)
{
    BalanceSaveFixture* f = saveFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const QString sql = QStringLiteral("SELECT %1 FROM trans WHERE transdate < ? ORDER BY acc_id, transdate, id")
                            .arg(lotYardstickColumns());
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        f->db.readRows(sql, {QDateTime(QDate(2025, 1, 1), QTime(0, 0))}, [&](QSqlQuery& q) {
            while (q.next()) {
                for (int c = 0; c < LotYardstickColumnCount; ++c)
                    benchmark::DoNotOptimize(q.value(c));
                ++rows;
            }
        });
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadEveryTradeInAccountOrder)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

// Once: every account over its whole life (ten years of months).
void BM_LifeModeSaveOfEveryAccount(benchmark::State& state)
{
    BalanceSaveFixture* f = saveFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    BalanceSaveResult result;
    for (auto _ : state) {
        result = f->save({}, {});
        if (result.status != BalanceSaveStatus::Done)
            return state.SkipWithError(result.message.toStdString().c_str());
    }
    state.counters["accounts"] = double(result.accountsSaved);
    state.counters["months"] = double(result.monthsSaved);
    state.counters["rows_added"] = double(result.rowsAdded);
    state.counters["rows_replaced"] = double(result.rowsReplaced);
}
BENCHMARK(BM_LifeModeSaveOfEveryAccount)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(1);

// After it, the month again with ten years of every account's history in
// the table (1.7 million rows), as a month-end save meets an office in use.
void BM_AMonthEndSaveAmongTenYearsOfHistory(benchmark::State& state)
{
    BalanceSaveFixture* f = saveFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const qint64 stored = f->db.scalar(QStringLiteral("SELECT count(*) FROM balance")).toLongLong();
    if (stored < 1000000)
        return state.SkipWithError("run after BM_LifeModeSaveOfEveryAccount");
    saveDecember(state, *f);
    state.counters["rows_stored"] = double(stored);
}
BENCHMARK(BM_AMonthEndSaveAmongTenYearsOfHistory)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, BalanceSaveFixture>(argc, argv);
}

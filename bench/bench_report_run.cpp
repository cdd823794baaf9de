// An "Open Positions" report of 200 accounts of the portfolio office (2,000
// accounts, 3,000 products, a million trading events; both engines), as of
// today and as of a past month end, as a report tab runs it: from the start (layout, engine set-up, appraisal, rows
// through the catalogue, sort) to its first page in the viewer (goal: under
// 1 s), and a restart on the loaded engine to its first page (goal: under
// 300 ms). Yardstick in the same run: a forward-only read of the same
// accounts' trans rows, every column touched.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OpenPositionsOffice.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/Reports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

using ReportRunFixture = OpenPositionsOffice;

ReportRunFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<ReportRunFixture>(state.range(0));
}

void BM_OpenPositionsOf200AccountsToTheFirstPage(benchmark::State& state)
{
    ReportRunFixture* f = fixture(state);
    if (!f || !f->definition)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG), or the report could not be stored");
    qint64 rows = 0;
    for (auto _ : state) {
        Reports tab(f->services());
        tab.resize(1000, 800);
        int group = code(ReportGroupKind::Portfolio);
        shell::ReportParameters p = f->parameters(state.range(1) != 0);
        bool dropped = false;
        const double ms = toFirstPage(tab, [&] { dropped = tab.StartReport(group, f->definition->id(), p); });
        if (dropped || !tab.ReportData() || tab.viewer()->pages().empty())
            return state.SkipWithError("the report did not reach its first page");
        rows = tab.ReportData()->RecordCount();
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OpenPositionsOf200AccountsToTheFirstPage)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->ArgNames({"pg", "pastEnd"})
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

void BM_RestartOnTheLoadedEngineToTheFirstPage(benchmark::State& state)
{
    ReportRunFixture* f = fixture(state);
    if (!f || !f->definition)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG), or the report could not be stored");
    Reports tab(f->services());
    tab.resize(1000, 800);
    int group = code(ReportGroupKind::Portfolio);
    shell::ReportParameters p = f->parameters(state.range(1) != 0);
    toFirstPage(tab, [&] { tab.StartReport(group, f->definition->id(), p); });
    if (!tab.run().portDataLoaded())
        return state.SkipWithError("the engine could not be set up");
    for (auto _ : state) {
        const double ms = toFirstPage(tab, [&] { tab.RestartReport(); });
        if (tab.viewer()->pages().empty())
            return state.SkipWithError("the restart did not reach its first page");
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rows"] = double(tab.ReportData()->RecordCount());
}
BENCHMARK(BM_RestartOnTheLoadedEngineToTheFirstPage)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->ArgNames({"pg", "pastEnd"})
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

// Yardstick: the same accounts' trans rows up to the report date, read forward only.
void BM_YardstickReadTheAccountsTrades(benchmark::State& state)
{
    ReportRunFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const int first = f->accounts.front();
    const int last = f->accounts.back();
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db,
                                       QStringLiteral("SELECT * FROM trans WHERE acc_id BETWEEN ? AND ? AND transdate < ? "
                                                      "ORDER BY acc_id, prod_id, transdate, id"),
                                       {first, last, OpenPositionsMonthEnd.addDays(1).startOfDay()});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheAccountsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication, ReportRunFixture>(argc, argv);
}

// An "Open Positions" report of 200 accounts of the portfolio office (2,000
// accounts, 3,000 products, a million trading events; both engines), as of
// today and as of a past month end, as a report tab runs it: from the start (layout, engine set-up, appraisal, rows
// through the catalogue, sort) to its first page in the viewer (goal: under
// 1 s), and a restart on the loaded engine to its first page (goal: under
// 300 ms); the shipped "Open Positions" of the same accounts to its whole
// PDF (goal: under 3 s). Yardstick in the same run: a forward-only read of the same
// accounts' trans rows, every column touched.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OpenPositionsOffice.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportDefinition.h"
#include "reports/render/PagePainter.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/ui/ReportChartDrawer.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/Reports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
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

// The shipped "Open Positions" (by contact and account, aggregated, each
// account's pie drawn) over the same accounts, from the start to its whole
// PDF written (goal: under 3 s).
void BM_FactoryOpenPositionsOf200AccountsToItsPdf(benchmark::State& state)
{
    ReportRunFixture* f = fixture(state);
    if (!f || !f->definition)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG), or the report could not be stored");
    const FactoryReportSet& set = factoryReportSet();
    const auto shipped = std::find_if(set.reports.cbegin(), set.reports.cend(), [](const ReportDefinition& d) {
        return d.RptGroup == ReportGroupKind::Portfolio && d.Name == QLatin1String("Open Positions");
    });
    if (shipped == set.reports.cend())
        return state.SkipWithError("the factory set has no \"Open Positions\"");
    auto def = std::make_unique<ReportDef>(f->db);
    applyDefinition(*shipped, *def);
    if (!def->Save(true, shipped->controls))
        return state.SkipWithError("the shipped report could not be stored");
    auto loaded = std::make_unique<ReportDef>(f->db);
    auto header = f->db.OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {def->id()});
    loaded->Load(*header);
    const qint32 id = loaded->id();
    f->more.push_back(std::move(loaded));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("open-positions.pdf"));
    const ReportChartDrawer drawer;
    qint64 rows = 0;
    std::size_t pages = 0;
    double laidOut = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ReportRunServices s = f->services();
        s.charts = &drawer;
        ReportRun run(s);
        if (!run.Start(code(ReportGroupKind::Portfolio), id, f->parameters(state.range(1) != 0)))
            return state.SkipWithError("the report did not start");
        ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        QString error;
        if (!paginator.runToEnd())
            return state.SkipWithError("the report could not be laid out");
        laidOut = double(clock.nsecsElapsed()) / 1e6;
        if (!PagePainter::writePdf(paginator.pages(), pdf, shipped->Name, &error))
            return state.SkipWithError("the report could not be written to its PDF");
        rows = run.ReportData()->RecordCount();
        pages = paginator.pages().size();
        run.End();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = double(rows);
    state.counters["pages"] = double(pages);
    state.counters["laidOutMs"] = laidOut;  // of the last run: start, rows, pages and charts
}
BENCHMARK(BM_FactoryOpenPositionsOf200AccountsToItsPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2)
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

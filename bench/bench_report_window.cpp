// The report window over the portfolio office (both engines): three "Open
// Positions" reports of 200 accounts sharing one position engine, then
// - a fourth portfolio report added from the window's Reports menu, to its
//   first page (goal: under 300 ms: it takes the loaded engine, gathers no
//   positions again);
// - a tab left out of date by a what-if position on another tab, shown
//   again: rebuilt on the engine to its first page (goal: under 500 ms).
// Yardstick in the same run: a forward-only read of the accounts' trans rows.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OpenPositionsOffice.h"
#include "positions/GetPortData.h"
#include "reports/window/ui/ReportParent.h"
#include "shell/ReportParameters.h"

#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

/// The office with four stored definitions.
struct WindowOffice : OpenPositionsOffice {
    explicit WindowOffice(Engine engine) : OpenPositionsOffice(engine)
    {
        if (!ready || !definition)
            return;
        for (int i = 2; i <= 4; ++i)
            if (auto d = store(QStringLiteral("Open Positions %1").arg(i)))
                more.push_back(std::move(d));
        readRows();
    }
    void readRows()
    {
        db.readRows(QStringLiteral("SELECT prod_id FROM trans WHERE acc_id = ? ORDER BY id"), {accounts.value(0)},
                    [&](QSqlQuery& q) {
                        if (q.next())
                            heldProduct = q.value(0).toInt();
                    });
    }
    bool complete() const { return definition && more.size() == 3 && heldProduct != 0; }

    ReportWindowServices windowServices()
    {
        ReportWindowServices s;
        s.newReport = [this](QWidget* parent) { return new Reports(services(), parent, ReportPrintOut{}, [](ViewKind, int) {}); };
        s.definition = [this](ReportGroupKind, qint32 id) { return find(id); };
        s.message = [](const QString&) {};
        return s;
    }

    /// A window with the first three reports loaded.
    std::unique_ptr<ReportParent> openWindow(std::shared_ptr<shell::ReportParameters>& params)
    {
        auto window = std::make_unique<ReportParent>(windowServices());
        window->resize(1000, 800);
        params = std::make_shared<shell::ReportParameters>(parameters(false));
        params->ReportGroup = code(ReportGroupKind::Portfolio);
        params->SetReportIDs({definition->id(), more[0]->id(), more[1]->id()});
        window->tbLoad(code(ReportGroupKind::Portfolio), {}, QVariant::fromValue(params));
        return window;
    }

    trading::Transaction whatIf(int quantity) const
    {
        trading::Transaction t;
        t.lAcctID = accounts.value(0);
        t.lProdID = heldProduct;
        t.TransDate = QDate::currentDate().startOfDay();
        t.sCarryDate = t.TransDate;
        t.fBuySellQuant = quantity;
        t.fQuanOnHand = quantity;
        t.fUnitPrice = *Price::parse(QStringLiteral("10"));
        t.fCarryPrice = t.fAdjUnitPrice = t.fAdjCarryPrice = t.fUnitPrice;
        return t;
    }

    int heldProduct = 0;
};

WindowOffice* office(const benchmark::State& state)
{
    return sharedOffice<WindowOffice>(state.range(0));
}

void BM_FourthPortfolioReportToTheFirstPage(benchmark::State& state)
{
    WindowOffice* f = office(state);
    if (!f || !f->complete())
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG), or the reports could not be stored");
    for (auto _ : state) {
        std::shared_ptr<shell::ReportParameters> params;
        auto window = f->openWindow(params);
        if (window->tabCount() != 3)
            return state.SkipWithError("the three reports did not open");
        double ms = 0;
        QElapsedTimer clock;
        clock.start();
        window->tbReport(QString::number(f->more[2]->id()));
        Reports* fourth = window->reportAt(3);
        if (!fourth)
            return state.SkipWithError("the fourth report did not open");
        // The start ran within tbReport; the first page follows from the event loop.
        ms = double(clock.nsecsElapsed()) / 1e6 + toFirstPage(*fourth, [] {});
        if (fourth->viewer()->pages().empty() || !fourth->run().dataShared())
            return state.SkipWithError("the fourth report did not reach its first page on the shared engine");
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_FourthPortfolioReportToTheFirstPage)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1);

void BM_StaleTabRebuildToTheFirstPage(benchmark::State& state)
{
    WindowOffice* f = office(state);
    if (!f || !f->complete())
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG), or the reports could not be stored");
    std::shared_ptr<shell::ReportParameters> params;
    auto window = f->openWindow(params);
    positions::GetPortData* engine = window->reportAt(0) ? window->reportAt(0)->run().engine() : nullptr;
    if (window->tabCount() != 3 || !engine)
        return state.SkipWithError("the three reports did not open");
    int quantity = 1;
    for (auto _ : state) {
        // A what-if on the last tab leaves the first out of date.
        window->selectTab(2);
        trading::Transaction trade = f->whatIf(quantity++);
        if (!engine->vAddWhatIf(trade))
            return state.SkipWithError("the what-if position was refused");
        engine->takeMessages();
        const int before = window->buildCount(0);
        const double ms = toFirstPage(*window->reportAt(0), [&] { window->selectTab(0); });
        if (window->buildCount(0) != before + 1 || window->reportAt(0)->viewer()->pages().empty())
            return state.SkipWithError("the stale tab was not rebuilt");
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StaleTabRebuildToTheFirstPage)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1);

// Yardstick: the same accounts' trans rows, read forward only.
void BM_YardstickReadTheWindowsTrades(benchmark::State& state)
{
    WindowOffice* f = office(state);
    if (!f || f->accounts.isEmpty())
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db,
                                       QStringLiteral("SELECT * FROM trans WHERE acc_id BETWEEN ? AND ? "
                                                      "ORDER BY acc_id, prod_id, transdate, id"),
                                       {f->accounts.front(), f->accounts.back()});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheWindowsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication, WindowOffice>(argc, argv);
}

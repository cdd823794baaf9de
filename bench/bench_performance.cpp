// Monthly performance of one account from its saved month-end history, on
// the portfolio office (2,000 accounts, 3,000 products with month-end
// prices, a million trading events, on both engines): the engine's set-up,
// the selector with its one read of the history, the realized gains of the
// closed lots, the returns and the comparative indexes over the account's
// ten years; the same run over an account without saved history, valued
// month by month from its transactions. Yardstick in the same run: the
// account's trades read forward only, the least a run from transactions
// would have to read.
#include "BenchMain.h"
#include "PortfolioReadOffice.h"
#include "foundation/CodeLists.h"
#include "foundation/Options.h"
#include "foundation/SqlDialect.h"
#include "performance/BalanceSave.h"
#include "performance/PerformanceFromTransactions.h"
#include "performance/PerformanceSelector.h"
#include "positions/GetPortData.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::performance;

namespace {

/// A writable copy of the office with one account's whole history saved.
struct PerformanceFixture {
    QTemporaryDir dir;
    DBase db;
    std::unique_ptr<ChoiceCache> choices;
    /// The session's options, as a report hands them to the engine for its rates.
    std::unique_ptr<OptionsStore> options;
    bool ready = false;
    QString problem;
    qint32 account = 0;
    /// The next account with trades: nothing of it is saved.
    qint32 unsavedAccount = 0;
    QDate start;
    QDate end;

    explicit PerformanceFixture(Engine engine)
    {
        ready = PortfolioOfficeData().openWritableOffice(db, engine, dir.path());
        if (!ready)
            return;
        choices = std::make_unique<ChoiceCache>(db);
        options = std::make_unique<OptionsStore>(db);
        options->LoadOptions(1);
        account = db.scalar(QStringLiteral("SELECT min(acc_id) FROM trans")).toInt();
        unsavedAccount = db.scalar(QStringLiteral("SELECT min(acc_id) FROM trans WHERE acc_id > ?"), {account}).toInt();
        BalanceSaveRequest request;
        request.accountId = account;
        request.visibility = Visibility::everyone();
        const BalanceSaveResult saved = DoBalanceSave(db, *choices, request);
        if (saved.status != BalanceSaveStatus::Done) {
            problem = saved.message;
            return;
        }
        // From the month after the first saved month end (the run's opening
        // point) to the last one saved.
        start = SqlDialect::dateFromStorage(
                    db.scalar(QStringLiteral("SELECT min(end_date) FROM balance WHERE accid = ?"), {account}))
                    .date()
                    .addDays(1);
        end = SqlDialect::dateFromStorage(
                  db.scalar(QStringLiteral("SELECT max(end_date) FROM balance WHERE accid = ?"), {account}))
                  .date();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~PerformanceFixture()
    {
        options.reset();
        choices.reset();
        if (ready)
            OfficeData::dropOffice(db);
    }
};

void BM_TenYearsOfOneAccountFromHistory(benchmark::State& state)
{
    PerformanceFixture* f = preparedOffice<PerformanceFixture>(state);
    if (!f)
        return;
    qint32 monthEnds = 0;
    for (auto _ : state) {
        positions::GetPortData engine(f->db, *f->choices);
        positions::SetupRequest request;
        request.accounts = {f->account};
        request.start = f->start;
        request.end = f->end;
        request.visibility = Visibility::everyone();
        request.options = f->options.get();
        if (engine.SetUp(request) != positions::SetupResult::SetUp)
            return state.SkipWithError("the set-up failed");
        const PerformanceRun run = nFirstPerformance(engine, f->db, {.netOfFees = true, .withAssets = true});
        if (run.result != 1 || !run.fromHistory)
            return state.SkipWithError(run.messages.join(u'|').toStdString().c_str());
        monthEnds = run.monthEnds;
        benchmark::DoNotOptimize(run.values.dGetRatio(PerfValueCode::AnnualizedReturn, 0));
    }
    state.counters["month_ends"] = double(monthEnds);
}
BENCHMARK(BM_TenYearsOfOneAccountFromHistory)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(10);

void BM_TenYearsOfAnotherAccountFromTransactions(benchmark::State& state)
{
    PerformanceFixture* f = preparedOffice<PerformanceFixture>(state);
    if (!f)
        return;
    qint32 monthEnds = 0;
    qint32 lots = 0;
    for (auto _ : state) {
        positions::GetPortData engine(f->db, *f->choices);
        positions::SetupRequest request;
        request.accounts = {f->unsavedAccount};
        request.start = f->start;
        request.end = f->end;
        request.visibility = Visibility::everyone();
        request.options = f->options.get();
        if (engine.SetUp(request) != positions::SetupResult::SetUp)
            return state.SkipWithError("the set-up failed");
        const PerformanceRun run = nFirstPerformance(engine, f->db, {.netOfFees = true, .withAssets = true},
                                                     FillPerformanceFromTransactions);
        if (run.result != 1 || run.fromHistory)
            return state.SkipWithError(run.messages.join(u'|').toStdString().c_str());
        monthEnds = run.monthEnds;
        lots = engine.lotCount();
        benchmark::DoNotOptimize(run.values.dGetRatio(PerfValueCode::AnnualizedReturn, 0));
    }
    state.counters["month_ends"] = double(monthEnds);
    state.counters["lots"] = double(lots);
}
BENCHMARK(BM_TenYearsOfAnotherAccountFromTransactions)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(5);

// Yardstick: an account's trades up to the end, forward only.
void readTrades(benchmark::State& state, qint32 PerformanceFixture::*which)
{
    PerformanceFixture* f = preparedOffice<PerformanceFixture>(state);
    if (!f)
        return;
    const QString sql = QStringLiteral("SELECT %1 FROM trans WHERE acc_id = ? AND transdate < ? ORDER BY transdate, id")
                            .arg(lotYardstickColumns());
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db, sql, {f->*which, QDateTime(f->end.addDays(1), QTime(0, 0))});
    state.counters["rows"] = double(rows);
}

void BM_YardstickReadTheAccountsTrades(benchmark::State& state)
{
    readTrades(state, &PerformanceFixture::account);
}
BENCHMARK(BM_YardstickReadTheAccountsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(10);

void BM_YardstickReadTheUnsavedAccountsTrades(benchmark::State& state)
{
    readTrades(state, &PerformanceFixture::unsavedAccount);
}
BENCHMARK(BM_YardstickReadTheUnsavedAccountsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, PerformanceFixture>(argc, argv);
}

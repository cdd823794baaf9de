// Performance by security of one account over ten years, on the portfolio
// office (2,000 accounts, 3,000 products with month-end prices, a million
// trading events, on both engines): the engine's set-up, then the selector
// valuing each of its securities month by month from the account's
// transactions (120 month ends and the opening one, each with its own price
// rows), the realized gains, the returns, and the rows it writes. Yardstick
// in the same run: the account's trades read forward only, the least a run
// from transactions has to read.
#include "BenchMain.h"
#include "PortfolioReadOffice.h"
#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "performance/SecurityPerformance.h"
#include "positions/GetPortData.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::performance;

namespace {

const QDate SecurityRunStart(2015, 1, 1);
const QDate SecurityRunEnd(2024, 12, 31);

/// The office with the account that traded most in the ten years.
struct SecurityFixture : PortfolioReadOffice {
    std::unique_ptr<ChoiceCache> choices;
    qint32 account = 0;
    QString problem;

    explicit SecurityFixture(Engine engine)
        : PortfolioReadOffice(engine)
    {
        if (!ready)
            return;
        choices = std::make_unique<ChoiceCache>(db);
        account = db.scalar(QStringLiteral("SELECT acc_id FROM trans WHERE transdate >= ? GROUP BY acc_id "
                                           "ORDER BY count(*) DESC, acc_id LIMIT 1"),
                            {QDateTime(SecurityRunStart, QTime(0, 0))})
                      .toInt();
        if (account == 0)
            problem = QStringLiteral("the office has no trades");
    }
    ~SecurityFixture() { choices.reset(); }
};

void BM_TenYearsBySecurityOfOneAccount(benchmark::State& state)
{
    SecurityFixture* f = preparedOffice<SecurityFixture>(state);
    if (!f)
        return;
    qint32 periods = 0;
    qint32 lots = 0;
    qint32 rows = 0;
    qint32 securities = 0;
    for (auto _ : state) {
        positions::GetPortData engine(f->db, *f->choices);
        positions::SetupRequest request;
        request.accounts = {f->account};
        request.start = SecurityRunStart;
        request.end = SecurityRunEnd;
        request.visibility = Visibility::everyone();
        if (engine.SetUp(request) != positions::SetupResult::SetUp)
            return state.SkipWithError("the set-up failed");
        SecurityPerformanceRun run = nFirstPerformanceBySecy(engine, f->db, {});
        if (run.result != 1)
            return state.SkipWithError(run.messages.join(u'|').toStdString().c_str());
        catalog::RptContainer rc;
        for (const char* field : {"start_value", "end_value", "real_gl", "unreal_gl", "twr"})
            rc.AddField(QStringLiteral("perfsecy.") + QLatin1String(field));
        AssignPerformanceSecurity(rc, run, engine, SecurityPerformanceKind, nullptr);
        periods = run.periods;
        lots = engine.lotCount();
        securities = run.values.nNumSecys();
        rows = rc.RecordCount();
    }
    state.counters["periods"] = double(periods);
    state.counters["lots"] = double(lots);
    state.counters["securities"] = double(securities);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TenYearsBySecurityOfOneAccount)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(5);

// Yardstick: the account's trades up to the end, forward only.
void BM_YardstickReadTheAccountsTrades(benchmark::State& state)
{
    SecurityFixture* f = preparedOffice<SecurityFixture>(state);
    if (!f)
        return;
    const QString sql = QStringLiteral("SELECT %1 FROM trans WHERE acc_id = ? AND transdate < ? ORDER BY transdate, id")
                            .arg(lotYardstickColumns());
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db, sql, {f->account, QDateTime(SecurityRunEnd.addDays(1), QTime(0, 0))});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheAccountsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, SecurityFixture>(argc, argv);
}

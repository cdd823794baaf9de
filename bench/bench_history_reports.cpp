// The reports of the saved account history over every account of the
// portfolio office (2,000 accounts, a million trading events, on both
// engines): sources and uses of cash for 2024 (both month ends' history and
// the year's counted transactions in a fixed number of reads) and assets
// under management from the history of 31 December 2024. Yardstick in the
// same run: every trade of 2024 read forward only, the least the sources
// and uses must read.
#include "BenchMain.h"
#include "PortfolioReadOffice.h"
#include "foundation/CodeLists.h"
#include "performance/AssetsUnderManagement.h"
#include "performance/SourcesAndUses.h"
#include "positions/GetPortData.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::performance;

namespace {

const QDate YearStart(2024, 1, 1);
const QDate OpeningMonthEnd(2023, 12, 31);
const QDate ClosingMonthEnd(2024, 12, 31);

/// A writable copy of the office with the six series of every account
/// saved at both month ends (made-up amounts: the reports' reads are measured).
struct HistoryReportsFixture {
    QTemporaryDir dir;
    DBase db;
    std::unique_ptr<ChoiceCache> choices;
    bool ready = false;
    qint32 accounts = 0;

    explicit HistoryReportsFixture(Engine engine)
    {
        ready = PortfolioOfficeData().openWritableOffice(db, engine, dir.path());
        if (!ready)
            return;
        choices = std::make_unique<ChoiceCache>(db);
        choices->LoadChoices(QStringLiteral("prodtypes"));
        QList<qint32> ids;
        db.readRows(QStringLiteral("SELECT id FROM files WHERE intype = 2 ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next())
                ids << q.value(0).toInt();
        });
        accounts = qint32(ids.size());
        db.Execute(QStringLiteral("DELETE FROM balance WHERE end_date >= ? AND end_date < ?"),
                   {QDateTime(OpeningMonthEnd, QTime(0, 0)), QDateTime(OpeningMonthEnd.addDays(1), QTime(0, 0))});
        db.Execute(QStringLiteral("DELETE FROM balance WHERE end_date >= ? AND end_date < ?"),
                   {QDateTime(ClosingMonthEnd, QTime(0, 0)), QDateTime(ClosingMonthEnd.addDays(1), QTime(0, 0))});
        QList<QVariantList> rows;
        for (const QDate& day : {OpeningMonthEnd, ClosingMonthEnd})
            for (qint32 id : ids)
                for (int type = 0; type < 6; ++type)
                    rows << QVariantList{id, QDateTime(day, QTime(0, 0)), type,
                                         QVariant::fromValue(Currency::fromUnits(100 + type)),
                                         QVariant::fromValue(Currency::fromUnits(1000 * (type + 1)))};
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("balance"),
                      {QStringLiteral("accid"), QStringLiteral("end_date"), QStringLiteral("bal_type"),
                       QStringLiteral("cash_balance"), QStringLiteral("market_val")},
                      rows);
        tx.commit();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~HistoryReportsFixture()
    {
        choices.reset();
        if (ready)
            OfficeData::dropOffice(db);
    }
};

HistoryReportsFixture* historyFixture(benchmark::State& state)
{
    HistoryReportsFixture* f = sharedOffice<HistoryReportsFixture>(state.range(0));
    if (!f)
        state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    return f;
}

/// The light set-up of every account over `start` to `end`.
bool setUpLight(positions::GetPortData& engine, const QDate& start, const QDate& end)
{
    positions::SetupRequest request;
    request.start = start;
    request.end = end;
    request.visibility = Visibility::everyone();
    return engine.GetPortDataQVH(request) == positions::SetupResult::SetUp;
}

void BM_SourcesAndUsesOfEveryAccountFor2024(benchmark::State& state)
{
    HistoryReportsFixture* f = historyFixture(state);
    if (!f)
        return;
    qint32 summarized = 0;
    for (auto _ : state) {
        positions::GetPortData engine(f->db, *f->choices);
        if (!setUpLight(engine, YearStart, ClosingMonthEnd))
            return state.SkipWithError("the set-up failed");
        const SourcesAndUsesRun run = nFirstSrcAndUsesOfCash(engine, f->db);
        if (run.result == 0)
            return state.SkipWithError(run.messages.isEmpty() ? "no result" : run.messages.front().text.toStdString().c_str());
        summarized = run.result;
        benchmark::DoNotOptimize(run.accounts.front().purchases);
    }
    state.counters["accounts"] = double(summarized);
}
BENCHMARK(BM_SourcesAndUsesOfEveryAccountFor2024)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(5);

void BM_ManagedAssetsOfEveryAccountFromHistory(benchmark::State& state)
{
    HistoryReportsFixture* f = historyFixture(state);
    if (!f)
        return;
    qint32 valued = 0;
    for (auto _ : state) {
        positions::GetPortData engine(f->db, *f->choices);
        if (!setUpLight(engine, YearStart, ClosingMonthEnd))
            return state.SkipWithError("the set-up failed");
        const ManagedAssetsRun run = nFirstManagedAssets(engine, f->db, Visibility::everyone());
        if (run.result == 0 || !run.fromHistory)
            return state.SkipWithError("no values from the history");
        valued = run.result;
        benchmark::DoNotOptimize(run.accounts.front().total());
    }
    state.counters["accounts"] = double(valued);
}
BENCHMARK(BM_ManagedAssetsOfEveryAccountFromHistory)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(5);

// Yardstick: every trade of 2024 and its two month ends, forward only.
void BM_YardstickReadTheYearsTrades(benchmark::State& state)
{
    HistoryReportsFixture* f = historyFixture(state);
    if (!f)
        return;
    const QString sql = QStringLiteral("SELECT %1 FROM trans WHERE transdate >= ? AND transdate < ? ORDER BY acc_id, transdate, id")
                            .arg(lotYardstickColumns());
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db, sql,
                                       {QDateTime(OpeningMonthEnd, QTime(0, 0)), QDateTime(ClosingMonthEnd.addDays(1), QTime(0, 0))});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheYearsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, HistoryReportsFixture>(argc, argv);
}

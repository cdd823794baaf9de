// Positions of every account of the portfolio office (2,000 accounts, 3,000
// products, a million trading events, on both engines) at a past month end:
// the engine's set-up, the positions request's lots and the full positioning
// of every opening lot through its closes, capital returns and splits.
// Yardstick in the same run: a forward-only read of the same trans rows in
// the same order, every column touched. Beside it, one account's holdings
// report (appraisal and aggregated rows) today and at the month end.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"
#include "PortfolioOffice.h"
#include "PortfolioReadOffice.h"
#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/Options.h"
#include "positions/GetPortData.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/EngineRecordColumns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::positions;

namespace {

const QDate MonthEnd(2024, 6, 30);

struct PositionsFixture : PortfolioReadOffice {
    std::unique_ptr<ChoiceCache> choices;
    /// The session's options, as a report hands them to the engine for its rates.
    std::unique_ptr<OptionsStore> options;
    /// The account with the most opening lots: the largest holdings report.
    qint32 busiestAccount = 0;
    explicit PositionsFixture(Engine engine) : PortfolioReadOffice(engine)
    {
        if (ready) {
            choices = std::make_unique<ChoiceCache>(db);
            options = std::make_unique<OptionsStore>(db);
            options->LoadOptions(1);
            db.readRows(QStringLiteral("SELECT acc_id, COUNT(*) AS lots FROM trans WHERE typeoftrans BETWEEN 0 AND 5 "
                                       "GROUP BY acc_id ORDER BY lots DESC, acc_id"),
                        {}, [&](QSqlQuery& q) {
                            if (q.next())
                                busiestAccount = q.value(0).toInt();
                        });
        }
    }
    ~PositionsFixture()
    {
        options.reset();
        choices.reset();
    }
};

PositionsFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<PositionsFixture>(state.range(0));
}

void BM_PositionsOfEveryAccountAtAMonthEnd(benchmark::State& state)
{
    PositionsFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    qint64 lots = 0;
    qint64 positioned = 0;
    double lotsMb = 0;
    double loadMs = 0;
    double positionMs = 0;
    for (auto _ : state) {
        QElapsedTimer phase;
        phase.start();
        GetPortData engine(f->db, *f->choices);
        SetupRequest request;
        request.end = MonthEnd;
        request.visibility = Visibility::everyone();
        request.options = f->options.get();
        // The end date's prices and the splits come with the products' reload, as the selectors ask it.
        if (const SetupResult setUp = engine.SetUp(request); setUp != SetupResult::SetUp) {
            static const std::string message = "the engine could not be set up: " + std::to_string(int(setUp));
            return state.SkipWithError(message.c_str());
        }
        if (!engine.LoadProducts(true) || !engine.LoadTransactions(LotRequest::Positions, {}, false)) {
            // The engine hands its reason back rather than showing it.
            static std::string message;
            message = "the products or the lots could not be loaded";
            for (const EngineMessage& m : engine.messages())
                message += ": " + m.text.toStdString();
            return state.SkipWithError(message.c_str());
        }
        lots = engine.lotCount();
        lotsMb = double(engine.lotBytes()) / (1024 * 1024);
        loadMs += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        positioned = 0;
        Currency closed;
        for (qint32 i = 0; i < engine.lotCount(); ++i) {
            if (!trading::IsOpeningTrans(trading::TransType(engine.compactLot(i).nTypeOfTrans)))
                continue;
            trading::Transaction position = engine.workingLot(i);
            closed += engine.CalcLotPosition(position, LotPositionMode::Full, MonthEnd);
            ++positioned;
        }
        benchmark::DoNotOptimize(closed);
        positionMs += double(phase.nsecsElapsed()) / 1e6;
    }
    state.counters["lots"] = double(lots);
    state.counters["positioned"] = double(positioned);
    // What the working lots take in memory once loaded.
    state.counters["lots_MB"] = lotsMb;
    state.counters["load_ms"] = loadMs / double(state.iterations());
    state.counters["position_ms"] = positionMs / double(state.iterations());
    state.counters["rows/s"] = benchmark::Counter(double(lots) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PositionsOfEveryAccountAtAMonthEnd)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the same rows read forward only, in the engine's order.
void BM_YardstickReadTheSameTransRows(benchmark::State& state)
{
    PositionsFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const QString sql = QStringLiteral(
        "SELECT id, acc_id, prod_id, typeoftrans, transsubcat, thecurrency, buyid, transdate, dateentered, bsquant, "
        "qonhand, qathome, unitprice, UnitPriceAdj, AllFeesPerShareAdj, otherexp, miscfees, secfees, carryprice, "
        "CarryPriceAdj, carrydate, origfactordate, currfactordate, origmortfactor, currmortfactor, ytm, ytc, flags "
        "FROM trans WHERE typeoftrans BETWEEN ? AND ? AND transdate < ? "
        "ORDER BY acc_id, prod_id, transdate, typeoftrans, id");
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        f->db.readRows(sql,
                       {int(trading::TransType::Purchase), int(trading::TransType::CapitalReturn),
                        QDateTime(MonthEnd.addDays(1), QTime(0, 0))},
                       [&](QSqlQuery& q) {
                           while (q.next()) {
                               for (int c = 0; c < 28; ++c)
                                   benchmark::DoNotOptimize(q.value(c));
                               ++rows;
                           }
                       });
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheSameTransRows)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// One account's holdings report: the set-up for the account, the appraisal
// of every opening lot (amortised and accrued) and the aggregated rows with
// cash and debt, written through the report catalogue. Arg 1: 0 today (the
// open lots from their stored adjusted prices), 1 a past month end (the
// positions replayed through the end). Goal: under 50 ms.
void BM_HoldingsOfOneAccount(benchmark::State& state)
{
    PositionsFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    static OfficeDictionary office;
    static reports::ReportFieldMaps maps;
    if (!maps.isBuilt())
        maps.build(office.dd, office.sources);
    const QDate end = state.range(1) == 0 ? QDate::currentDate() : MonthEnd;
    qint64 selected = 0;
    qint64 rows = 0;
    double phaseMs[3] = {};
    for (auto _ : state) {
        QElapsedTimer phase;
        phase.start();
        GetPortData engine(f->db, *f->choices);
        SetupRequest request;
        request.accounts = {f->busiestAccount};
        request.end = end;
        request.visibility = Visibility::everyone();
        request.options = f->options.get();
        if (engine.SetUp(request) != SetupResult::SetUp)
            return state.SkipWithError("the engine could not be set up");
        phaseMs[0] += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        selected = engine.nFirstAppraisal(AppraisalType::AllOpening, true, true);
        if (!engine.messages().isEmpty()) {
            static std::string message;
            message = engine.messages().front().text.toStdString();
            return state.SkipWithError(message.c_str());
        }
        phaseMs[1] += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        catalog::RptContainer rc;
        for (const char* column :
             {"clients.Name", "accounts.accnum", "accounts.Title", "accounts.market_val", "products.symbol",
              "products.secname", "products.price", "products.prod_cat_sectype", "openpos.fQuanOnHand",
              "openpos.fUnitPrice", "openpos.fBasisCost", "openpos.fMarketVal", "openpos.fGainLoss",
              "openpos.fPercentGL", "openpos.afIncome12", "openpos.fYTM", "openpos.TransDate"})
            rc.AddField(QString::fromLatin1(column));
        reports::EngineRecordColumns records(f->db, engine, maps);
        engine.AssignTaxLotData(rc, records, {.includeCash = true, .aggregate = true});
        rows = rc.RecordCount();
        benchmark::DoNotOptimize(rows);
        phaseMs[2] += double(phase.nsecsElapsed()) / 1e6;
    }
    state.counters["selected"] = double(selected);
    state.counters["rows"] = double(rows);
    const double n = double(state.iterations());
    state.counters["setup_ms"] = phaseMs[0] / n;
    state.counters["appraisal_ms"] = phaseMs[1] / n;
    state.counters["rows_ms"] = phaseMs[2] / n;
}
BENCHMARK(BM_HoldingsOfOneAccount)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"pg", "pastEnd"})
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

// Yardstick: that account's trans rows up to the month end, read forward only.
void BM_YardstickReadOneAccountsTrades(benchmark::State& state)
{
    PositionsFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db,
                                       QStringLiteral("SELECT * FROM trans WHERE acc_id = ? AND carrydate < ? "
                                                      "ORDER BY prod_id, carrydate, typeoftrans, id"),
                                       {f->busiestAccount, QDateTime(MonthEnd.addDays(1), QTime(0, 0))});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadOneAccountsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, PositionsFixture>(argc, argv);
}

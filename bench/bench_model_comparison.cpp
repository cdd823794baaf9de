// Model versus holdings on the portfolio office, on both engines: a "Model
// by Security" report over the first 200 investment accounts against a
// model naming the fifty most traded products, from the full set-up of the
// accounts and their period through the open positions at today's date,
// the model's products nobody holds, the report rows through the catalogue
// and the container sorted as the report groups it (goal under 1 s).
// Yardstick in the same run: the 200 accounts' trades read forward only in
// the engine's order.
#include "BenchMain.h"
#include "OfficeDictionary.h"
#include "PortfolioReadOffice.h"
#include "analysis/ModelComparison.h"
#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/FieldFormat.h"
#include "positions/GetPortData.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/EngineRecordColumns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::analysis;

namespace {

// Both counts serve twice in the set-up: as the cap where the reading loops stop, and as the least
// the office must hold, since falling short of either sets `problem`.
constexpr int ModelAccounts = 200;
constexpr int ModelProducts = 50;

// Everything the timed loop takes as given, read once from the office on construction. When the
// office is not ready, `choices` stays null and the lists stay empty; when it is too small,
// `problem` says so and `model` stays empty.
struct ModelOffice : PortfolioReadOffice {
    std::unique_ptr<ChoiceCache> choices;
    QList<qint32> accounts;
    trading::ModelTargets model;
    QString problem;
    explicit ModelOffice(Engine engine) : PortfolioReadOffice(engine)
    {
        if (!ready)
            return;
        choices = std::make_unique<ChoiceCache>(db);
        // Ascending ids matter beyond picking the same accounts on both engines: the yardstick
        // takes the first and last entries as the bounds of its range.
        db.readRows(QStringLiteral("SELECT id FROM files WHERE intype = 2 ORDER BY id"), {}, [&](QSqlQuery& q) {
            // The size is tested before `q.next()`, so a full list ends the loop without fetching
            // another row.
            while (accounts.size() < ModelAccounts && q.next())
                accounts << q.value(0).toInt();
        });
        QList<qint32> products;
        // Products with equal trade counts are ordered by id, so a tie at the fiftieth place falls
        // the same way on both engines.
        db.readRows(QStringLiteral("SELECT prod_id, COUNT(*) AS n FROM trans WHERE typeoftrans BETWEEN 0 AND 5 "
                                   "GROUP BY prod_id ORDER BY n DESC, prod_id"),
                    {}, [&](QSqlQuery& q) {
                        while (products.size() < ModelProducts && q.next())
                            products << q.value(0).toInt();
                    });
        if (accounts.size() < ModelAccounts || products.size() < ModelProducts) {
            problem = QStringLiteral("the office has too few accounts or traded products");
            return;
        }
        // The model as the report reads it: "Unspecified" first, then one
        // target per product, 1.5 % each.
        trading::AddModelItem(model, trading::ModelLevel::Product, ChoiceCache::unspecified(), -1, 25);
        // With the 25 given to "Unspecified", fifty targets of 1.5 make 75 more, so the model adds
        // up to 100.
        for (qint32 id : products)
            trading::AddModelItem(model, trading::ModelLevel::Product, QString::number(id), QString::number(id), 1.5);
    }
    ~ModelOffice() { choices.reset(); }
};

void BM_ModelBySecurityOverTwoHundredAccounts(benchmark::State& state)
{
    ModelOffice* f = preparedOffice<ModelOffice>(state);
    if (!f)
        return;
    // Static, and built before the loop, so the field maps are made once for both engines' runs
    // and stay out of the measured time.
    static OfficeDictionary dictionary;
    static reports::ReportFieldMaps maps;
    if (!maps.isBuilt())
        maps.build(dictionary.dd, dictionary.sources);
    qint64 rows = 0;
    double phaseMs[3] = {};
    for (auto _ : state) {
        QElapsedTimer phase;
        phase.start();
        // A new engine in each iteration, so that no positions carry over and the set-up is paid
        // in full every time.
        positions::GetPortData engine(f->db, *f->choices);
        positions::SetupRequest setup;
        setup.accounts = f->accounts;
        setup.end = QDate::currentDate();
        setup.visibility = Visibility::everyone();
        // The benchmark library needs a range-for loop left at once after `SkipWithError`, hence
        // the return.
        if (engine.SetUp(setup) != positions::SetupResult::SetUp)
            return state.SkipWithError("the set-up failed");
        engine.nFirstAppraisal(positions::AppraisalType::AllOpening, false, false);
        phaseMs[0] += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        loadModelProducts(engine, f->model);
        catalog::RptContainer rc;
        for (const char* column : {"clients.Name", "accounts.accnum", "products.symbol", "products.secname",
                                   "products.prod_cat_sectype", "model.fDispQuant", "model.fMarketVal",
                                   "model.target", "model.cash_needed", "model.inv_obj", "IsWhatIf"})
            rc.AddField(QString::fromLatin1(column));
        reports::EngineRecordColumns records(f->db, engine, maps);
        const ModelComparisonResult result =
            AssignModelData(engine, rc, records, f->model,
                            {.reportKind = ModelBySecurityKind, .aggregate = false, .objectiveName = "Growth"});
        if (!result.ok) {
            // `result` ends with this iteration; the static string keeps the characters behind
            // `c_str()` alive past the return.
            static std::string message;
            message = result.message.toStdString();
            return state.SkipWithError(message.c_str());
        }
        phaseMs[1] += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        rc.AddSortField(QStringLiteral("products.prod_cat_sectype"), int(FieldType::Number));
        rc.AddSortField(QStringLiteral("products.symbol"), int(FieldType::Text));
        rc.Sort();
        // The last reading comes before the container and the engine are destroyed, so the three
        // phases add up to slightly less than the iteration's own time.
        phaseMs[2] += double(phase.nsecsElapsed()) / 1e6;
        rows = rc.RecordCount();
    }
    // The phases were summed over the iterations, so each is divided back to a mean: 30 ms over 3
    // iterations shows as 10.
    const double n = double(state.iterations());
    state.counters["rows"] = double(rows);
    state.counters["positions_ms"] = phaseMs[0] / n;
    state.counters["rows_ms"] = phaseMs[1] / n;
    state.counters["sort_ms"] = phaseMs[2] / n;
}
BENCHMARK(BM_ModelBySecurityOverTwoHundredAccounts)
    ->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

// Yardstick: the 200 accounts' trades, forward only, in the engine's order.
void BM_YardstickReadTheAccountsTrades(benchmark::State& state)
{
    ModelOffice* f = preparedOffice<ModelOffice>(state);
    if (!f)
        return;
    // The range stands in for the list of accounts, so trades of any id lying between the bounds
    // are read too, even if that id is not in the list.
    const QString sql = QStringLiteral("SELECT %1 FROM trans WHERE acc_id BETWEEN ? AND ? "
                                       "ORDER BY acc_id, prod_id, carrydate, typeoftrans, id")
                            .arg(lotYardstickColumns());
    qint64 rows = 0;
    // Assigned, not added: the counter shows the rows of one pass, however many iterations run.
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db, sql, {f->accounts.first(), f->accounts.last()});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheAccountsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, ModelOffice>(argc, argv);
}

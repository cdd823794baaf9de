// Cross reference screening on the portfolio office (2,000 accounts, 3,000
// products, a million trading events), on both engines: every account
// screened for the twenty most traded products (the light set-up, the
// products with their prices and splits, the trades of those products, the
// walk positioning each opening lot, and the report rows through the
// catalogue; goal under 1 s), and a marketing list of every account with a
// holdings condition (the list's query, the candidates, the screening and
// the count; goal under 1.5 s). Yardstick in the same run: the trades of
// the twenty products read forward only in the engine's order.
#include "BenchMain.h"
#include "OfficeDictionary.h"
#include "PortfolioReadOffice.h"
#include "analysis/CrossReference.h"
#include "analysis/PortfolioHoldingsScreen.h"
#include "catalog/ListStore.h"
#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "positions/GetPortData.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/EngineRecordColumns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::analysis;

namespace {

struct ScreeningOffice : PortfolioReadOffice {
    std::unique_ptr<ChoiceCache> choices;
    QList<qint32> products; ///< the twenty most traded
    QList<qint32> spread;   ///< twenty of the traded products, evenly through them by id
    QString problem;
    explicit ScreeningOffice(Engine engine) : PortfolioReadOffice(engine)
    {
        if (!ready)
            return;
        choices = std::make_unique<ChoiceCache>(db);
        db.readRows(QStringLiteral("SELECT prod_id, COUNT(*) AS n FROM trans WHERE typeoftrans BETWEEN 0 AND 17 "
                                   "GROUP BY prod_id ORDER BY n DESC, prod_id"),
                    {}, [&](QSqlQuery& q) {
                        QList<qint32> traded;
                        while (q.next())
                            traded << q.value(0).toInt();
                        products = traded.mid(0, 20);
                        std::sort(traded.begin(), traded.end());
                        for (qsizetype i = 0; i < 20 && !traded.isEmpty(); ++i)
                            spread << traded.at(i * traded.size() / 20);
                    });
        if (products.size() < 20)
            problem = QStringLiteral("the office has fewer than twenty traded products");
    }
    ~ScreeningOffice() { choices.reset(); }
};

ScreeningOffice* office(benchmark::State& state)
{
    return preparedOffice<ScreeningOffice>(state);
}

// Arg 1: the HowHeld code (0 currently holds, 1 does not hold, 3 ever held);
// arg 2: the products, 0 the twenty most traded (a tenth of all trades), 1
// twenty spread through the catalogue.
void BM_ScreenEveryAccountForTwentyProducts(benchmark::State& state)
{
    ScreeningOffice* f = office(state);
    if (!f)
        return;
    static OfficeDictionary dictionary;
    static reports::ReportFieldMaps maps;
    if (!maps.isBuilt())
        maps.build(dictionary.dd, dictionary.sources);
    qint64 lots = 0, selected = 0, rows = 0;
    double phaseMs[3] = {};
    for (auto _ : state) {
        QElapsedTimer phase;
        phase.start();
        positions::GetPortData engine(f->db, *f->choices);
        positions::SetupRequest setup;
        setup.end = QDate::currentDate();
        setup.visibility = Visibility::everyone();
        if (engine.GetPortDataQVH(setup) != positions::SetupResult::SetUp)
            return state.SkipWithError("the light set-up failed");
        phaseMs[0] += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        CrossReferenceRequest request;
        request.products = state.range(2) == 0 ? f->products : f->spread;
        request.howHeld = performance::HowHeld(state.range(1));
        CrossReferenceScreening screening = nFirstCrossReference(engine, f->db, request);
        if (!screening.message.isEmpty()) {
            static std::string message;
            message = screening.message.toStdString();
            return state.SkipWithError(message.c_str());
        }
        phaseMs[1] += double(phase.nsecsElapsed()) / 1e6;
        phase.restart();
        catalog::RptContainer rc;
        for (const char* column : {"clients.Name", "accounts.accnum", "products.symbol", "products.secname",
                                   "xref.whenheld", "xref.fDispQuant", "xref.fBasisCost", "xref.fOrigPrice",
                                   "xref.fMarketVal", "xref.fGainLoss", "xref.fPercentGL", "xref.fSoldQuant"})
            rc.AddField(QString::fromLatin1(column));
        reports::EngineRecordColumns records(f->db, engine, maps);
        AssignCrossRefData(screening, engine, rc, records, true);
        phaseMs[2] += double(phase.nsecsElapsed()) / 1e6;
        lots = engine.lotCount();
        selected = engine.reportRowCount() + qint64(screening.neverHeld.size());
        rows = rc.RecordCount();
    }
    const double n = double(state.iterations());
    state.counters["lots"] = double(lots);
    state.counters["selected"] = double(selected);
    state.counters["rows"] = double(rows);
    state.counters["setup_ms"] = phaseMs[0] / n;
    state.counters["screen_ms"] = phaseMs[1] / n;
    state.counters["rows_ms"] = phaseMs[2] / n;
}
BENCHMARK(BM_ScreenEveryAccountForTwentyProducts)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"pg", "code", "spread"})
    ->ArgsProduct({{0, 1}, {0, 1, 3}, {0, 1}})
    ->Iterations(3);

// A list of every account (account number like "*") that currently holds the
// most traded product.
void BM_ListWithAHoldingsConditionOverEveryAccount(benchmark::State& state)
{
    ScreeningOffice* f = office(state);
    if (!f)
        return;
    static OfficeDictionary dictionary;
    PortfolioHoldingsScreen screen(f->db, [] { return Visibility::everyone(); }, f->choices.get());
    catalog::ListStore store(f->db, dictionary.dd, Visibility::everyone(), &screen);
    catalog::ListCondition every;
    every.field = dictionary.dd.GetFieldMap(QStringLiteral("accounts"))->GetField(QStringLiteral("accnum"));
    every.op = QStringLiteral("LIKE");
    every.value = QStringLiteral("*");
    catalog::ListCondition holds;
    holds.field = catalog::MakeHoldingsField();
    holds.op = QStringLiteral("=");
    holds.valueId = f->products.value(0);
    holds.binding = QStringLiteral("And");
    int count = 0;
    for (auto _ : state) {
        catalog::ListDefinition def;
        def.tableFlags = 0x361;
        def.conditions = {every, holds};
        count = catalog::CountListQuery(f->db, store.RunListQuery(def).query);
    }
    state.counters["members"] = count;
}
BENCHMARK(BM_ListWithAHoldingsConditionOverEveryAccount)
    ->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

// Yardstick: the twenty products' trades of types 0 to 17, forward only, in the engine's order.
void BM_YardstickReadTheTwentyProductsTrades(benchmark::State& state)
{
    ScreeningOffice* f = office(state);
    if (!f)
        return;
    QStringList marks;
    QVariantList params;
    for (qint32 id : f->products) {
        marks << QStringLiteral("?");
        params << id;
    }
    const QString sql = QStringLiteral("SELECT %1 FROM trans WHERE prod_id IN (%2) AND typeoftrans BETWEEN 0 AND 17 "
                                       "ORDER BY acc_id, prod_id, carrydate, typeoftrans, id")
                            .arg(lotYardstickColumns(), marks.join(u','));
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db, sql, params);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheTwentyProductsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, ScreeningOffice>(argc, argv);
}

// An "Open Positions" report of 200 accounts of the portfolio office (2,000
// accounts, 3,000 products, a million trading events; both engines), as of
// today and as of a past month end, as a report tab runs it: from the start (layout, engine set-up, appraisal, rows
// through the catalogue, sort) to its first page in the viewer (goal: under
// 1 s), and a restart on the loaded engine to its first page (goal: under
// 300 ms). Yardstick in the same run: a forward-only read of the same
// accounts' trans rows, every column touched.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"
#include "PortfolioReadOffice.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/CatalogueFieldSource.h"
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

constexpr int Accounts = 200;
const QDate MonthEnd(2024, 6, 30);

/// The office with one stored "Open Positions" definition (grouped by
/// account, one line per position), written inside a transaction that is
/// rolled back with the fixture, so the cached office stays as it was.
struct ReportRunFixture : PortfolioReadOffice {
    OfficeDictionary office;
    ReportFieldMaps maps;
    std::unique_ptr<CatalogueFieldSource> fields;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<DBase::Transaction> scratch;
    std::unique_ptr<ReportDef> definition;
    QList<int> accounts;

    explicit ReportRunFixture(Engine engine) : PortfolioReadOffice(engine)
    {
        if (!ready)
            return;
        maps.build(office.dd, office.sources);
        fields = std::make_unique<CatalogueFieldSource>(maps);
        choices = std::make_unique<ChoiceCache>(db);
        db.readRows(QStringLiteral("SELECT id FROM files WHERE intype = 2 ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next() && accounts.size() < Accounts)
                accounts << q.value(0).toInt();
        });
        scratch = std::make_unique<DBase::Transaction>(db);
        definition = store();
    }
    ~ReportRunFixture()
    {
        definition.reset();
        scratch.reset();
        choices.reset();
    }

    std::unique_ptr<ReportDef> store()
    {
        ReportDef def(db);
        def.setName(QStringLiteral("Open Positions"));
        def.setUserID(QStringLiteral("0"));
        def.setReportGroup(ReportGroupKind::Portfolio);
        def.setReportType(ReportKind{3});
        def.PortfolioDisplay = PortfolioDisplayKind::TaxLots;
        def.Orientation = 1;
        def.LeftMargin = def.RightMargin = def.TopMargin = def.BottomMargin = 0.5;
        const QList<std::pair<const char*, QString>> sections = {
            {"ReportHeader", {}}, {"PageHeader", {}}, {"GroupHeader1", QStringLiteral("accounts.accnum")},
            {"Detail", {}}, {"GroupFooter1", {}}, {"ReportFooter", {}}, {"PageFooter", {}}};
        for (const auto& [name, data] : sections) {
            ReportSection s;
            s.Name = QString::fromLatin1(name);
            s.Height = 250;
            s.Data = data.isEmpty() ? QStringLiteral("Section") : data;
            s.DataDesc = data.isEmpty() ? QString() : QStringLiteral("Account");
            s.BackColor = 16777215;
            int at = -1;
            def.AddSection(s, at);
        }
        QList<ReportControl> controls;
        auto field = [&](int section, const char* data, int left) {
            ReportControl c;
            c.Name = QStringLiteral("c");
            c.ControlType = ReportControlKind::DataField;
            c.ContainerIndex = section;
            c.Data = QString::fromLatin1(data);
            c.DataDesc = c.Data;
            c.RelLeft = left;
            c.Width = 1400;
            c.Height = 250;
            c.BackColor = 16777215;
            c.FontName = QStringLiteral("Arial");
            c.FontSize = 8;
            controls << c;
        };
        field(2, "clients.Name", 0);
        field(2, "accounts.accnum", 3000);
        field(3, "products.symbol", 0);
        field(3, "openpos.fQuanOnHand", 1500);
        field(3, "openpos.fBasisCost", 3000);
        field(3, "openpos.fMarketVal", 4500);
        field(3, "openpos.fGainLoss", 6000);
        field(3, "openpos.TransDate", 7500);
        ReportControl total;
        total.Name = QStringLiteral("c");
        total.ControlType = ReportControlKind::Summary;
        total.ContainerIndex = 4;
        total.Data = QStringLiteral("SUM({openpos.fMarketVal},{accounts.accnum})");
        total.DataDesc = QStringLiteral("Total");
        total.RelLeft = 4500;
        total.Width = 1400;
        total.Height = 250;
        total.FontName = QStringLiteral("Arial");
        total.FontSize = 8;
        controls << total;
        if (!def.Save(true, controls))
            return nullptr;
        auto loaded = std::make_unique<ReportDef>(db);
        auto header = db.OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {def.id()});
        loaded->Load(*header);
        return loaded;
    }

    ReportRunServices services()
    {
        ReportRunServices s;
        s.db = &db;
        s.maps = &maps;
        s.fields = fields.get();
        s.visibility = Visibility::everyone();
        s.choices = choices.get();
        s.definition = [this](ReportGroupKind, qint32 id) -> ReportDef& {
            if (!definition || definition->id() != id)
                throw ReportError(QStringLiteral("no such report"));
            return *definition;
        };
        return s;
    }

    /// The run over the accounts, as of a past month end (every lot positioned
    /// through its closes) or today (the open lots as posting left them).
    shell::ReportParameters parameters(bool pastEnd) const
    {
        shell::ReportParameters p;
        p.EndDate = (pastEnd ? MonthEnd : QDate::currentDate()).startOfDay();
        QStringList names;
        for (int id : accounts)
            names << QString::number(id);
        p.SetItems(names, accounts);
        return p;
    }
};

ReportRunFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<ReportRunFixture>(state.range(0));
}

/// Runs `start` and waits for the viewer's first page; the milliseconds it took.
double toFirstPage(Reports& tab, const std::function<void()>& start)
{
    bool shown = false;
    const QMetaObject::Connection seen =
        QObject::connect(tab.viewer(), &ReportViewer::firstPageShown, [&shown] { shown = true; });
    QElapsedTimer clock;
    clock.start();
    start();
    while (!shown && tab.viewer()->paginating())
        QApplication::processEvents();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(seen);
    return ms;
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
                                       {first, last, MonthEnd.addDays(1).startOfDay()});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheAccountsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication, ReportRunFixture>(argc, argv);
}

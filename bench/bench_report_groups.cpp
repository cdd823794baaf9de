// Loading a report group of 500 reports and filling a view's Reports menu
// from it: felt each time a view opens, goal under 50 ms. The office holds
// 1,500 more reports of other groups and owners. Yardstick in the same
// run: the group's header rows read by one plain query.
// Argument pg: 0 SQLite, 1 PostgreSQL (TAVRELL_TEST_PG).
#include "BenchMain.h"
#include "OfficeData.h"

#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ui/ReportRuns.h"
#include "shell/ReportParameters.h"
#include "shell/ui/ChildView.h"

#include <QApplication>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

// The seeding loop gives indexes 0 to 499 to the measured group and 500 to 1999 to the rest, so
// both counts shape the data as well as its size.
constexpr int GroupReports = 500;
constexpr int OtherReports = 1500;
constexpr int BenchUser = 1;

// Builds one office for the chosen engine and holds what the benchmarks need to read it. If the
// office can't be created, the constructor stops with ready false and options null, so ready has
// to be checked before options is dereferenced.
struct ReportGroupsFixture {
    // Declared before db so that it is destroyed after it: the directory holding bench.db outlasts
    // the database object.
    QTemporaryDir dir;
    DBase db;
    Session session;
    std::unique_ptr<OptionsStore> options;
    bool ready = false;

    explicit ReportGroupsFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        db.setCurrentUserId(BenchUser);
        session.CurrentLogon = QStringLiteral("bench");
        // Id 40 is also the owner given to a third of the group's reports below, so the session
        // sees both its own and the team's rows.
        session.VisibleUsers = {{QStringLiteral("Bench"), BenchUser, 0, false}, {QStringLiteral("Team"), 40, 1, true}};
        session.rights.setLevelRights(QString(245, u'1'));
        QList<QVariantList> rows;
        const QString font = QStringLiteral("Arial,8,0,0");
        for (int i = 0; i < GroupReports + OtherReports; ++i) {
            const bool inGroup = i < GroupReports;
            // Inside the group the owner cycles through 0, 1 and 40 (i = 0, 1, 2), while the other
            // reports get owners 2 to 8 and groups 2 to 15. No filler row therefore shares group 1
            // or an owner with the measured ones.
            const int owner = inGroup ? (i % 3 == 0 ? 0 : (i % 3 == 1 ? BenchUser : 40)) : (i % 7) + 2;
            // Multiplying by 7919 scatters the names, so insertion order isn't name order and
            // sorting has real work: i = 1 gives "Report 07919", i = 13 gives "Report 02947". 7919
            // shares no factor with 100000, so the 2,000 names stay distinct.
            rows.append({QStringLiteral("Report %1").arg((i * 7919) % 100000, 5, 10, QChar(u'0')),
                         QStringLiteral("Description of report %1").arg(i), owner, inGroup ? 1 : 2 + i % 14,
                         inGroup ? 0 : 10, 7, 0.5, 0.5, 0.75, 0.75, 1, 0, font, font, font});
        }
        // One transaction covers all 2,000 rows. It must be committed before the VACUUM below,
        // which PostgreSQL refuses to run inside a transaction block.
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("reports"),
                      {QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("UserID"),
                       QStringLiteral("RptGroup"), QStringLiteral("RptType"), QStringLiteral("NumSections"),
                       QStringLiteral("TopMargin"), QStringLiteral("BottomMargin"), QStringLiteral("LeftMargin"),
                       QStringLiteral("RightMargin"), QStringLiteral("PageOrientation"), QStringLiteral("PaperSize"),
                       QStringLiteral("WhatIfFont"), QStringLiteral("CurrentPriceFont"), QStringLiteral("NonStreetFont")},
                      rows);
        tx.commit();
        options = std::make_unique<OptionsStore>(db);
        options->LoadOptions(BenchUser);
        // Refreshes the planner's statistics after the bulk load, so the timings don't depend on
        // when autovacuum happens to run.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~ReportGroupsFixture()
    {
        // The store was built on db, and members are destroyed only after this body, so it is
        // released by hand before the office is dropped.
        options.reset();
        OfficeData::dropOffice(db);
    }
};

ReportGroupsFixture* reportGroupsFixture(const benchmark::State& state)
{
    return sharedOffice<ReportGroupsFixture>(state.range(0));
}

void BM_LoadGroupOf500(benchmark::State& state)
{
    ReportGroupsFixture* f = reportGroupsFixture(state);
    // A null fixture skips this engine's run, and the other argument can still be measured.
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ReportGroups groups(f->db, f->session, *f->options);
    int count = 0;
    for (auto _ : state)
        count = groups.LoadReportGroup(ReportGroupKind::Contact, true).Count();
    state.counters["reports"] = count;
}
BENCHMARK(BM_LoadGroupOf500)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_LoadGroupAndFillViewMenu(benchmark::State& state)
{
    ReportGroupsFixture* f = reportGroupsFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ReportGroups groups(f->db, f->session, *f->options);
    // The callback that receives report parameters just returns false, so no report tab is needed
    // to fill the menu.
    ReportRuns runs(groups, *f->options, [](std::shared_ptr<shell::ReportParameters>) { return false; },
                    [] { return true; });
    QWidget host;
    int shown = 0;
    for (auto _ : state) {
        // A view opening: a new child window's menu, the group read afresh.
        shell::ReportMenus menus = shell::ReportMenus::make(&host);
        groups.clear();
        runs.FillReportsMenu(menus, ReportGroupKind::Contact, 0, false);
        shown = 0;
        // Counts the actions flagged visible; the flag can be read without the menu ever being
        // opened.
        for (QAction* a : menus.mnShowReports)
            shown += a->isVisible() ? 1 : 0;
        // The host widget outlives the loop, so each pass deletes its own menu, after the actions
        // have been counted. The deletion is part of the measured time.
        delete menus.mnReports;
    }
    state.counters["slots"] = shown;
}
BENCHMARK(BM_LoadGroupAndFillViewMenu)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_Yardstick_PlainQueryOfTheGroup(benchmark::State& state)
{
    ReportGroupsFixture* f = reportGroupsFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    int rows = 0;
    for (auto _ : state) {
        // Group 1 is the number the fixture writes for its 500 measured reports.
        QSqlQuery q = f->db.run(QStringLiteral("SELECT * FROM reports WHERE RptGroup = ? ORDER BY Name"), {1}, true);
        rows = 0;
        // Read once before the loop, because record() builds a whole QSqlRecord on each call.
        const int columns = q.record().count();
        while (q.next()) {
            ++rows;
            // Fetching every column makes the yardstick pay for value conversion too, not just for
            // stepping through rows.
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(q.value(i));
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Yardstick_PlainQueryOfTheGroup)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    // QApplication is needed rather than a core application because the menu benchmark creates
    // widgets.
    return tavrell::bench::runBenchmarks<QApplication, ReportGroupsFixture>(argc, argv);
}

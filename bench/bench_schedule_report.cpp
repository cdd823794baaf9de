// The "Daily Schedule" report's data in an office of 100,000 activities: one
// employee's seven days hold 300 timed items and 50 weekly series, and the
// report asks for the empty time slots of each day. From the gathering to
// the sorted result table (stored activities, occurrences, slots, with the
// contacts' names and phones), goal under 200 ms on both engines. Yardstick
// in the same run: the same activities read by the planner's list query.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"
#include "ScheduleOfficeRows.h"
#include "activities/ActivityQuery.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/Session.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/ScheduleLoaders.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

const QDate ReportMonday(2026, 6, 15);
constexpr int ReportEmployee = 1;
constexpr int ReportOfficeRows = 100000;
constexpr int ReportWeekItems = 300;
constexpr int ReportWeekSeries = 50;
constexpr int ReportContacts = 2000;

struct ScheduleReportFixture {
    QTemporaryDir dir;
    DBase db;
    Session session;
    OfficeDictionary office;
    ReportFieldMaps maps;
    bool ready = false;
    explicit ScheduleReportFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        OfficeData().addContacts(db, ReportContacts);
        seedScheduleOffice(db, engine, {.monday = ReportMonday, .employee = ReportEmployee,
                                        .officeRows = ReportOfficeRows, .weekItems = ReportWeekItems, .weekDays = 7,
                                        .weekSeries = ReportWeekSeries});
        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), ReportEmployee, 0, false}};
        session.rights.setLevelRights(QString(245, u'1'));
        maps.build(office.dd, office.sources);
    }
    ~ScheduleReportFixture() { OfficeData::dropOffice(db); }
};

ScheduleReportParams reportWeek()
{
    ScheduleReportParams p;
    p.first = ReportMonday;
    p.last = ReportMonday.addDays(6);
    p.userId = ReportEmployee;
    return p;
}

void BM_DailyScheduleOfSevenDays(benchmark::State& state)
{
    auto* f = sharedOffice<ScheduleReportFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ScheduleRunServices services;
    services.session = &f->session;
    services.today = ReportMonday;
    services.settings.slotMinutes = 15;
    services.printOptions = [](const SchedulePrintOptions& preset) { return std::optional(preset); };
    const RecordLoaderContext context{.db = &f->db, .maps = &f->maps, .visibility = Visibility::everyone()};
    int rows = 0;
    int occurrences = 0;
    for (auto _ : state) {
        catalog::RptContainer rc;
        for (const char* column : {"schedule.StartD", "schedule.StartT", "schedule.EndT", "schedule.theText",
                                   "schedule.Type", "schedule.longstartd", "schedule.clientname",
                                   "schedule.clientphone", "schedule.userid"})
            rc.AddField(QString::fromLatin1(column));
        rc.AddSortField(QStringLiteral("schedule.StartD"), FieldType::Date, true, false);
        rc.AddSortField(QStringLiteral("schedule.StartT"), FieldType::Time, true, false);
        rc.setSortOrderSource(&f->maps);
        LoadScheduleData(rc, reportWeek(), 33, context, services);
        rc.Sort();
        rows = rc.RecordCount();
        occurrences = 0;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            occurrences += rc.Cols(QStringLiteral("schedule.id")).toInt() == 0
                           && !rc.Cols(QStringLiteral("schedule.theText")).toString().isEmpty();
    }
    // A third of the series are completed, and a completed series is not listed.
    if (occurrences < ReportWeekSeries / 2)
        state.SkipWithError("the week did not show its occurrences");
    state.counters["rows"] = rows;
    state.counters["occurrences"] = occurrences;
}
BENCHMARK(BM_DailyScheduleOfSevenDays)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the same week's activities read by the planner's list query, nothing expanded.
void BM_YardstickReadTheWeek(benchmark::State& state)
{
    auto* f = sharedOffice<ScheduleReportFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    activities::ActivityFilter filter;
    filter.from = ReportMonday;
    filter.to = ReportMonday.addDays(6);
    filter.userId = ReportEmployee;
    filter.order = activities::ActivityOrder::DayAndTime;
    qsizetype rows = 0;
    for (auto _ : state)
        rows = activities::ReadActivityRows(f->db, f->session, filter, {}, ReportMonday).size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheWeek)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QGuiApplication, ScheduleReportFixture>(argc, argv);
}

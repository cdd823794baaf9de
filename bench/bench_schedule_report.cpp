// The "Daily Schedule" report's data in an office of 100,000 activities: one
// employee's seven days hold 300 timed items and 50 weekly series, and the
// report asks for the empty time slots of each day. From the gathering to
// the sorted result table (stored activities, occurrences, slots, with the
// contacts' names and phones), goal under 200 ms on both engines. Yardstick
// in the same run: the same activities read by the planner's list query.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"
#include "activities/ActivityQuery.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/Session.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/ScheduleLoaders.h"

#include <QGuiApplication>
#include <QRandomGenerator>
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
        QRandomGenerator rng(20261217);
        const QDate zero(1899, 12, 30);
        QList<QVariantList> rows;
        rows.reserve(ReportOfficeRows);
        const auto add = [&](int user, const QDate& day, bool task, bool series) {
            const QTime start(8 + int(rng.bounded(9)), 15 * int(rng.bounded(4)));
            const QTime end = start.addSecs(60 * 15 * (1 + int(rng.bounded(4))));
            rows.append({user, 1 + int(rng.bounded(ReportContacts)), QStringLiteral("Activity %1").arg(rows.size()),
                         QDateTime(day, QTime(0, 0)), task ? QVariant() : QVariant(QDateTime(zero, start)),
                         task ? QVariant() : QVariant(QDateTime(zero, end)), int(rng.bounded(9)),
                         1 + int(rng.bounded(5)), task, series, series ? 1 : 0, series ? 1 : 0,
                         series ? 1 << (day.dayOfWeek() % 7) : 0, false, int(rng.bounded(2)) * 50, 0, 0, 0});
        };
        for (int i = 0; i < ReportWeekItems; ++i)
            add(ReportEmployee, ReportMonday.addDays(i % 7), false, false);
        for (int i = 0; i < ReportWeekSeries; ++i)
            add(ReportEmployee, ReportMonday.addDays(-7 * (1 + int(rng.bounded(30))) + i % 7), false, true);
        for (int i = 0; i < 5000; ++i) {
            int offset = int(rng.bounded(365)) - 182;
            if (offset >= 0 && offset < 7)
                offset += 7;
            add(ReportEmployee, ReportMonday.addDays(offset), rng.bounded(3) == 0, false);
        }
        while (rows.size() < ReportOfficeRows)
            add(2 + int(rng.bounded(40)), ReportMonday.addDays(int(rng.bounded(365)) - 182), rng.bounded(3) == 0,
                rng.bounded(20) == 0);
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("reminder"),
                      {QStringLiteral("userid"), QStringLiteral("client_id"), QStringLiteral("theText"),
                       QStringLiteral("StartD"), QStringLiteral("StartT"), QStringLiteral("EndT"),
                       QStringLiteral("Type"), QStringLiteral("Priority"), QStringLiteral("IsTask"),
                       QStringLiteral("IsRecurring"), QStringLiteral("RecurrenceType"), QStringLiteral("Interval"),
                       QStringLiteral("DayOfWeekMask"), QStringLiteral("RHasEnd"), QStringLiteral("status"),
                       QStringLiteral("isphase"), QStringLiteral("accid"), QStringLiteral("listid")},
                      rows);
        tx.commit();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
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
    if (occurrences < ReportWeekSeries)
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

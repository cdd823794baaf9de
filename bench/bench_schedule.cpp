// The planner's day schedule in an office of 100,000 activities: one
// employee's week holds 500 timed items and 50 weekly series. Filling the
// five columns of the week (one query, each column laid out from it) should
// take under 100 ms, one day's schedule under 20 ms, on both engines; the
// planner's switch to its weekly tab under 150 ms and its 12-month calendar
// with busy days under 200 ms.
// Yardstick in the same run: the week's query alone.
#include "BenchMain.h"
#include "OfficeData.h"
#include "ScheduleOfficeRows.h"
#include "activities/DaySchedule.h"
#include "activities/ui/Schedule.h"
#include "activities/ui/ScheduleModel.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Session.h"
#include "planner/ui/Planner.h"
#include "planner/ui/PlannerPages.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::bench;

namespace {

const QDate Monday(2026, 6, 15);
constexpr int Employee = 1;
constexpr int OfficeRows = 100000;
constexpr int WeekItems = 500;
constexpr int WeekSeries = 50;
constexpr int EmployeeOtherRows = 5000; // the employee's activities outside the week

struct ScheduleFixture {
    QTemporaryDir dir;
    DBase db;
    Session session;
    bool ready = false;
    explicit ScheduleFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        seedScheduleOffice(db, engine, {.monday = Monday, .employee = Employee, .officeRows = OfficeRows,
                                        .weekItems = WeekItems, .weekDays = 5, .weekSeries = WeekSeries,
                                        .employeeOtherRows = EmployeeOtherRows});
        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), Employee, 0, false}};
        session.rights.setLevelRights(QString(245, u'1'));
    }
    ~ScheduleFixture() { OfficeData::dropOffice(db); }
};

ScheduleFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<ScheduleFixture>(state.range(0));
}

/// The planner's week: five weekly columns over one query.
struct ShownWeek {
    ChangeStamps stamps;
    QWidget window;
    QList<Schedule*> days;
    explicit ShownWeek(ScheduleFixture& f) : stamps(f.db)
    {
        for (int i = 0; i < 5; ++i) {
            ScheduleServices services{f.db, f.session, stamps};
            services.today = Monday;
            auto* day = new Schedule(std::move(services), &window);
            day->setGeometry(i * 200, 0, 200, 700);
            day->setPartofWeekly(true);
            day->setUserID(Employee);
            days << day;
        }
        window.resize(1000, 700);
        window.show();
    }
};

void BM_ScheduleWeekFill(benchmark::State& state)
{
    ScheduleFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ShownWeek week(*f);
    int activities = 0;
    for (auto _ : state) {
        const QList<ReminderRec> rows =
            ReadActivityRows(f->db, f->session, WeekScheduleFilter(Monday, Employee), ScheduleOptions(), Monday);
        activities = 0;
        for (int i = 0; i < 5; ++i) {
            week.days[i]->setDay(Monday.addDays(i));
            week.days[i]->RefillForWeekly(rows);
            for (const ScheduleRow& row : week.days[i]->model()->rows())
                activities += row.isActivity() ? 1 : 0;
        }
        QApplication::processEvents();
    }
    if (activities < WeekItems + WeekSeries)
        state.SkipWithError("the week did not show its activities");
    state.counters["shown"] = double(activities);
}
BENCHMARK(BM_ScheduleWeekFill)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_ScheduleDayFill(benchmark::State& state)
{
    ScheduleFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ChangeStamps stamps(f->db);
    QWidget window;
    ScheduleServices services{f->db, f->session, stamps};
    services.today = Monday;
    auto* day = new Schedule(std::move(services), &window);
    day->setGeometry(0, 0, 500, 700);
    window.resize(500, 700);
    window.show();
    day->setUserID(Employee);
    day->setDay(Monday.addDays(2));
    for (auto _ : state) {
        day->ReFill(true);
        QApplication::processEvents();
    }
    state.counters["rows"] = double(day->model()->rowCount());
}
BENCHMARK(BM_ScheduleDayFill)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

/// The planner view on the seeded office, on its daily tab.
struct ShownPlanner {
    ChangeStamps stamps;
    QWidget window;
    planner::Planner* view = nullptr;
    explicit ShownPlanner(ScheduleFixture& f) : stamps(f.db)
    {
        ScheduleServices schedule{f.db, f.session, stamps};
        schedule.today = Monday.addDays(2);
        TasksServices tasks{f.db, f.session, stamps};
        tasks.today = Monday.addDays(2);
        view = new planner::Planner({schedule, tasks}, &window);
        view->setGeometry(0, 0, 1200, 800);
        window.resize(1200, 800);
        window.show();
        view->tbLoad(0, {}, {});
    }
};

// Switching from the daily tab (a Wednesday) to the weekly tab: the five
// columns read and laid out (goal: under 150 ms).
void BM_PlannerWeeklyTab(benchmark::State& state)
{
    ScheduleFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ShownPlanner shown(*f);
    for (auto _ : state) {
        shown.view->showTab(planner::PlannerTab::Daily);
        shown.view->refillAll(); // the weekly tab stale again
        shown.view->showTab(planner::PlannerTab::Weekly);
        QApplication::processEvents();
    }
    if (shown.view->weekStart() != Monday)
        state.SkipWithError("the week did not start on its Monday");
}
BENCHMARK(BM_PlannerWeeklyTab)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// The 12-month calendar with its busy days marked (goal: under 200 ms).
void BM_PlannerTwelveMonths(benchmark::State& state)
{
    ScheduleFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ShownPlanner shown(*f);
    shown.view->tbClick(QStringLiteral("12Month"));
    shown.view->showTab(planner::PlannerTab::MultiMonth);
    for (auto _ : state) {
        shown.view->refillAll();
        QApplication::processEvents();
    }
    state.counters["months"] = double(shown.view->monthly->MonthView2.size());
}
BENCHMARK(BM_PlannerTwelveMonths)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the week's query alone, its rows stepped through with four
// columns and nothing converted.
void BM_YardstickWeekQuery(benchmark::State& state)
{
    ScheduleFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const ReminderCondition c = BuildReminderWhere(f->session, f->db.dialect(), WeekScheduleFilter(Monday, Employee),
                                                   ScheduleOptions(), Monday, QStringLiteral("r"));
    const QString sql = QStringLiteral("SELECT r.id, r.StartD, r.StartT, r.theText FROM reminder r WHERE ") + c.where
                        + c.orderBy;
    stepQueryRows(state, f->db, sql, c.params);
}
BENCHMARK(BM_YardstickWeekQuery)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, ScheduleFixture>(argc, argv);
}

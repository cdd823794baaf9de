// The home page's today list of a user with 300 items today (timed and
// untimed) and 200 past-due ones, in an office of 100,000 activities of 30
// employees: the whole rebuild (messages, the activity sections, the rows)
// should stay under 150 ms on both engines, the view's rebuild with its model
// and row heights too. Yardstick in the same run: the activity query alone.
#include "BenchMain.h"
#include "OfficeData.h"
#include "activities/ActivityQuery.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "home/TodayList.h"
#include "home/ui/Home.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::home;

namespace {

// Measures rebuilding one user's list for a fixed day, first as plain data, then through the
// widget, and beside them the bare query as a lower mark. The fixture fills one table with that
// user's items and a large background of other rows, and prepares the session from which the list
// and the query take their filter. Rows are placed relative to this date rather than the clock, so
// the list doesn't change with the day of the run. The benchmarks share the office of their engine
// and rebuild repeatedly on objects made once before the loop.
const QDate Today(2026, 6, 15);
constexpr int Ann = 1;
// The total includes Ann's 500 items of today and past due, so the background loop starts at 500
// and adds 99,500.
constexpr int Office = 100000;
constexpr int AnnToday = 300;
constexpr int AnnPastDue = 200;

struct HomeFixture {
    QTemporaryDir dir;
    DBase db;
    Session session;
    bool ready = false;
    explicit HomeFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        // The fixed seed gives both engines the same rows, so their times can be compared.
        QRandomGenerator rng(20261218);
        // The day part stored with a time of day; StartT carries only the time, and the real day
        // is in StartD.
        const QDate zero(1899, 12, 30);
        QList<QVariantList> rows;
        rows.reserve(Office);
        // The values must stay in the order of the column names passed to bulkInsert below, 18 of
        // each.
        const auto row = [&](int user, const QDate& day, bool task, bool series, int status, const QString& text) {
            // Half-hour steps from 8:00 to 16:30: the hour is 8 plus 0 to 8, the minute 0 or 30.
            const QTime at(8 + int(rng.bounded(9)), 30 * int(rng.bounded(2)));
            // A task gets a null StartT, which makes it untimed. The weekday mask has bit 0 for
            // Sunday, because Qt numbers Sunday 7 and 7 % 7 is 0; a Monday gives 1 << 1 = 2.
            rows.append({user, int(1 + rng.bounded(5000)), text, QDateTime(day, QTime(0, 0)),
                         task ? QVariant() : QVariant(QDateTime(zero, at)), int(rng.bounded(9)), 1 + int(rng.bounded(5)),
                         task, series, series ? 1 : 0, series ? 1 : 0, series ? 1 << (day.dayOfWeek() % 7) : 0, false,
                         status, 30, 0, 0, 0});
        };
        // Every third item is a task, so 100 are untimed and 200 timed. Their status is 0 or 50,
        // not the 100 that some background rows get.
        for (int i = 0; i < AnnToday; ++i)
            row(Ann, Today, i % 3 == 0, false, int(rng.bounded(2)) * 50, QStringLiteral("Today's item %1").arg(i));
        // All are tasks with status 0, dated 1 to 60 days before today.
        for (int i = 0; i < AnnPastDue; ++i)
            row(Ann, Today.addDays(-1 - int(rng.bounded(60))), true, false, 0, QStringLiteral("Past due %1").arg(i));
        // The rest of the office: other employees' items over a year, and
        // Ann's own items of other days, done or in the future.
        for (int i = AnnToday + AnnPastDue; i < Office; ++i) {
            // Every fiftieth row is Ann's. A drawn day that isn't after today is replaced by one 1
            // to 90 days ahead, so these rows add nothing to her today or past-due items.
            const bool annsOther = i % 50 == 0;
            // Rows 501, 601 and so on are series of other employees. They start 7 to 186 days
            // back, and the mask holds the weekday of the start.
            const bool series = !annsOther && i % 100 == 1;
            // Single items fall within 182 days either side of today.
            const QDate day = series ? Today.addDays(-7 - int(rng.bounded(180))) : Today.addDays(int(rng.bounded(365)) - 182);
            const bool future = day > Today;
            // Other employees have ids 2 to 30, which with Ann makes 30.
            row(annsOther ? Ann : 2 + int(rng.bounded(29)), annsOther && !future ? Today.addDays(1 + int(rng.bounded(90))) : day,
                rng.bounded(3) == 0, series, annsOther ? 0 : int(rng.bounded(3)) * 50, QStringLiteral("Activity %1").arg(i));
        }
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("reminder"),
                      {QStringLiteral("userid"), QStringLiteral("client_id"), QStringLiteral("theText"),
                       QStringLiteral("StartD"), QStringLiteral("StartT"), QStringLiteral("Type"),
                       QStringLiteral("Priority"), QStringLiteral("IsTask"), QStringLiteral("IsRecurring"),
                       QStringLiteral("RecurrenceType"), QStringLiteral("Interval"), QStringLiteral("DayOfWeekMask"),
                       QStringLiteral("RHasEnd"), QStringLiteral("status"), QStringLiteral("duration"),
                       QStringLiteral("isphase"), QStringLiteral("accid"), QStringLiteral("listid")},
                      rows);
        // Must come before the VACUUM, which PostgreSQL refuses to run inside a transaction block.
        tx.commit();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        // Ann is the one visible user although the table holds the items of 30 employees.
        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), Ann, 0, false}};
        session.rights.setLevelRights(QString(245, u'1'));
    }
    ~HomeFixture() { OfficeData::dropOffice(db); }
};

// Shared by the list benchmark and the yardstick, so both ask for the same day and the same
// past-due items. The view benchmark doesn't use it; it gets its day and options separately.
TodaySettings todaySettings()
{
    TodaySettings s;
    s.today = Today;
    s.pastDueTodos = true;
    s.pastDueTimed = true;
    return s;
}

// One list is rebuilt again and again, so its construction isn't timed. The counters are read
// after the loop and show the size of the last rebuild.
void BM_TodayListRebuild(benchmark::State& state)
{
    HomeFixture* f = sharedOffice<HomeFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    TodayList list({.db = f->db, .session = f->session});
    for (auto _ : state)
        list.DoToday(todaySettings());
    state.counters["rows"] = double(list.rows().size());
    state.counters["activities"] = double(list.items().size());
}
BENCHMARK(BM_TodayListRebuild)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// The view's rebuild: the list, its model and the row heights.
void BM_HomeViewRebuild(benchmark::State& state)
{
    HomeFixture* f = sharedOffice<HomeFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ChangeStamps stamps(f->db);
    OptionsStore options(f->db);
    options.LoadOptions(Ann);
    options.SaveOptions(QStringLiteral("Options"), {{2, 1}, {25, 1}});
    activities::TasksServices tasks{f->db, f->session, stamps};
    // Pins the view to the day around which the fixture placed its rows.
    tasks.today = Today;
    QWidget window;
    window.resize(1000, 600);
    // The window owns this object and deletes it. The window is declared after the stamps, options
    // and services, so it is destroyed before them.
    auto* home = new Home(HomeServices{tasks, options}, &window);
    home->setGeometry(0, 0, 1000, 600);
    window.show();
    // The first load stays outside the loop, so the timed passes measure rebuilds of a view
    // already filled.
    home->tbLoad(0, {}, {});
    for (auto _ : state) {
        home->DoToday();
        // Handles the pending layout and paint events within the measured pass; otherwise that
        // work would be left out of the time.
        QApplication::processEvents();
    }
    state.counters["rows"] = double(home->todayList().rows().size());
}
BENCHMARK(BM_HomeViewRebuild)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the activity query alone, its rows stepped through with four
// columns and nothing converted.
void BM_YardstickTodayQuery(benchmark::State& state)
{
    HomeFixture* f = sharedOffice<HomeFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const TodaySettings s = todaySettings();
    // The alias "r" passed here must match the one in the FROM clause below, since the condition
    // is written against it.
    const activities::ReminderCondition c = activities::BuildReminderWhere(
        f->session, f->db.dialect(), TodayFilter(f->session, s), s.options, Today, QStringLiteral("r"));
    const QString sql = QStringLiteral("SELECT r.id, r.StartD, r.StartT, r.theText FROM reminder r WHERE ") + c.where + c.orderBy;
    // The parameters belong to the placeholders in the condition, so text and values must come
    // from the same ReminderCondition.
    stepQueryRows(state, f->db, sql, c.params);
}
BENCHMARK(BM_YardstickTodayQuery)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    // The home view needs QApplication because it is a widget.
    return tavrell::bench::runBenchmarks<QApplication, HomeFixture>(argc, argv);
}

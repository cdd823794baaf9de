// The task list of a contact with 20,000 activities (among them weekly series
// expanded over the window), in an office with 20,000 more of other contacts:
// the first batch of 15 rows should show within 300 ms of the fill, and a
// click on the When header (every row shown, then sorted) within 500 ms, on
// both engines. Yardstick in the same run: the list's query alone.
#include "BenchMain.h"
#include "OfficeData.h"
#include "activities/ActivityQuery.h"
#include "activities/ui/TaskListModel.h"
#include "activities/ui/Tasks.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Session.h"

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::bench;

namespace {

const QDate Today(2026, 6, 15);
constexpr int Contact = 7;
constexpr int ListItems = 20000;
constexpr int SeriesCount = 100;        // weekly, each about 52 occurrences in the year's window
// 20,000 less 100 series of 52 leaves 14,800 single activities, so 14,900 rows are stored for a
// list of about 20,000 items.
constexpr int Singles = ListItems - SeriesCount * 52;

struct TaskListFixture {
    QTemporaryDir dir;
    DBase db;
    Session session;
    bool ready = false;
    explicit TaskListFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        OfficeData data;
        data.addActivities(db, 20000, Today);
        // A fixed seed keeps the generated activities the same from run to run and on both
        // engines.
        QRandomGenerator rng(20261217);
        // StartT holds a time of day on this fixed date; the activity's real day is in StartD.
        const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
        QList<QVariantList> rows;
        rows.reserve(Singles + SeriesCount);
        for (int i = 0; i < Singles + SeriesCount; ++i) {
            const bool series = i >= Singles;
            // A series starts 183 to 189 days before Today, just ahead of the list's window, so
            // its weekly occurrences span the whole of it. Singles fall from 182 days before to
            // 182 after, exactly the window that contactList asks for.
            const QDate day = series ? Today.addDays(-int(rng.bounded(7)) - 183)
                                     : Today.addDays(int(rng.bounded(365)) - 182);
            // About a third of the singles become tasks, which get a null StartT below; a series
            // is never a task.
            const bool task = !series && rng.bounded(3) == 0;
            const QTime at(8 + int(rng.bounded(9)), 30 * int(rng.bounded(2)));
            // The values go by position and must stay in the order of the column names given to
            // bulkInsert. In the day mask Sunday is bit 0, because dayOfWeek() returns 7 for it
            // and 7 % 7 is 0; a Monday start gives 1 << 1, which is 2.
            rows.append({1, Contact, QStringLiteral("Activity of the contact %1").arg(i), QDateTime(day, QTime(0, 0)),
                         task ? QVariant() : QVariant(QDateTime(zero.date(), at)), int(rng.bounded(9)),
                         1 + int(rng.bounded(5)), task, series, series ? 1 : 0, series ? 1 : 0,
                         series ? 1 << (day.dayOfWeek() % 7) : 0, false, int(rng.bounded(3)) * 50,
                         30 * (1 + int(rng.bounded(4))), 0, 0, 0});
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
        tx.commit();
        // PostgreSQL refuses VACUUM inside a transaction block, so this has to follow the commit.
        // It also gives the planner statistics on the rows just inserted.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        // The contact's activities all belong to user 1, who must be among the visible users.
        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), 1, 0, false},
                                VisibleUser{QStringLiteral("Bob"), 2, 0, false},
                                VisibleUser{QStringLiteral("Cy"), 3, 0, false}};
    }
    ~TaskListFixture() { OfficeData::dropOffice(db); }
};

TaskListFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<TaskListFixture>(state.range(0));
}

// Shared by the shown list, the read and the yardstick, so that all of them ask for the same 365
// days of the same contact.
TaskListSettings contactList()
{
    TaskListSettings s;
    s.person = Contact;
    s.startday = Today.addDays(-182);
    s.endday = Today.addDays(182);
    s.showCompleted = 1;
    return s;
}

/// A contact's list as the contact view makes it, batches of 15.
struct ShownList {
    // Declared before the window so that it is destroyed after it: the list was handed a reference
    // to these stamps.
    ChangeStamps stamps;
    QWidget window;
    // Owned by the window, its parent, and therefore not deleted here.
    Tasks* tasks;
    explicit ShownList(TaskListFixture& f) : stamps(f.db)
    {
        TasksServices services{f.db, f.session, stamps};
        services.today = Today;
        services.options.showCompletedOfContact = true;
        tasks = new Tasks(std::move(services), &window);
        tasks->setGeometry(0, 0, 900, 500);
        window.resize(900, 500);
        tasks->settings() = contactList();
        tasks->setPerson(Contact);
        // BM_TaskListFirstBatch checks for this same number of rows; change both together.
        tasks->setBatchSize(15);
        window.show();
    }
};

void BM_TaskListFirstBatch(benchmark::State& state)
{
    TaskListFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    // Built once outside the loop, so that creating and showing the window is not timed.
    ShownList list(*f);
    for (auto _ : state) {
        list.tasks->ReFill(true);
        // Events that the fill leaves pending, such as repaints, are handled here and so count in
        // the measured time.
        QApplication::processEvents();
        if (list.tasks->model()->rowsLoaded() != 15)
            state.SkipWithError("the first batch was not shown");
    }
    state.counters["items"] = double(list.tasks->NumItems());
}
BENCHMARK(BM_TaskListFirstBatch)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_TaskListHeaderSort(benchmark::State& state)
{
    TaskListFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ShownList list(*f);
    QHeaderView* header = list.tasks->gridTasks->horizontalHeader();
    // A point 5 pixels inside the left edge of the When section at half the header's height, in
    // viewport coordinates, which is why the click is sent to the viewport.
    const QPoint when(header->sectionViewportPosition(int(TaskColumn::When)) + 5, header->height() / 2);
    for (auto _ : state) {
        // Each pass must start from a freshly filled list, since the click before it left every
        // row loaded and sorted. The refill and its events stay out of the measured time.
        state.PauseTiming();
        list.tasks->ReFill(true);
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, when);
        QApplication::processEvents();
        // Sorting needs the whole list, so a click that reached the header leaves no row unloaded;
        // anything less fails the benchmark instead of reporting a time for a sort that did not
        // happen.
        if (list.tasks->model()->rowsLoaded() != list.tasks->model()->rowsTotal())
            state.SkipWithError("the sort did not show every row");
    }
    state.counters["rows"] = double(list.tasks->model()->rowsTotal());
}
BENCHMARK(BM_TaskListHeaderSort)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// The rows of the list read into activities, before series are expanded.
void BM_TaskListRead(benchmark::State& state)
{
    TaskListFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ActivityOptions options;
    options.showCompletedOfContact = true;
    for (auto _ : state) {
        const QList<ReminderRec> rows = ReadActivityRows(f->db, f->session, contactList().filter(), options, Today);
        benchmark::DoNotOptimize(rows.size());
        // Set inside the loop because the rows live only for one pass; the last pass's count is
        // what gets reported.
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(BM_TaskListRead)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the list's query alone, its rows stepped through with four
// columns and nothing converted.
void BM_YardstickTaskListQuery(benchmark::State& state)
{
    TaskListFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ActivityOptions options;
    options.showCompletedOfContact = true;
    // The condition is built once, ahead of the measured part, from the same filter and options as
    // BM_TaskListRead. The alias "r" passed here must match the one in the FROM clause below.
    const ReminderCondition c =
        BuildReminderWhere(f->session, f->db.dialect(), contactList().filter(), options, Today, QStringLiteral("r"));
    const QString sql = QStringLiteral("SELECT r.id, r.StartD, r.StartT, r.theText FROM reminder r WHERE ") + c.where
                        + c.orderBy;
    // Takes the state because the measuring loop is not written out here, and binds the parameters
    // that belong to the condition's placeholders.
    stepQueryRows(state, f->db, sql, c.params);
}
BENCHMARK(BM_YardstickTaskListQuery)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

// The list is made of widgets, which need a QApplication to exist before the first one is created.
int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, TaskListFixture>(argc, argv);
}

// The activity engine's hot paths: expanding the series of a schedule over a
// year, a ten-year-old daily series with every day done in a tagged list
// (past mode walks all of it), and the half-minute alarm check over a large
// alarm list with nothing due. Each has a yardstick in the same run.
#include "OfficeData.h"
#include "activities/ActivityQuery.h"
#include "activities/Alarms.h"
#include "activities/CompletedOccurrences.h"
#include "activities/Recurrence.h"
#include "activities/ReminderRec.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::bench;

namespace {

// A fixed day keeps the data and the results comparable between runs. It is a Monday, which the
// busy week below relies on to place its items from Monday to Friday.
const QDate Today(2026, 6, 15);

// The members' order matters on destruction: `db` is declared after `dir`, so the database object
// goes before its temporary folder is removed.
struct ActivityOffice {
    QTemporaryDir dir;
    DBase db;
    Session session;
    QList<ReminderRec> series;
    ActivityOffice()
    {
        OfficeData::createOffice(db, dir.filePath(QStringLiteral("activities.db")));
        OfficeData data;
        data.addActivities(db, 1000, Today, true);
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM reminder ORDER BY id"));
        // No row is filtered out here, so `series` holds whatever addActivities wrote, in id
        // order.
        for (; !rs->eof(); rs->MoveNext()) {
            ReminderRec rec;
            ReadReminderRec(rec, *rs);
            series.append(rec);
        }
        // The logged-on user 1 sees unassigned activities too: alarms of users 0 and 1.
        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), 1, 0, false}};
    }
};

// Built on the first call, so a run that filters these benchmarks out does not pay for it; later
// callers share the same office and must leave it unchanged.
ActivityOffice& office()
{
    static ActivityOffice o;
    return o;
}

void BM_ExpandMixedSeriesOneYear(benchmark::State& state)
{
    const QList<ReminderRec>& series = office().series;
    // Runs from 2026-06-15 to 2027-06-14, the same 365 days the yardstick walks with its exclusive
    // end.
    const ExpandRequest request{.from = Today, .to = Today.addYears(1).addDays(-1), .today = Today};
    qsizetype occurrences = 0;
    for (auto _ : state) {
        occurrences = 0;
        for (const ReminderRec& rec : series)
            occurrences += ExpandRecurrence(rec, request).size();
        benchmark::DoNotOptimize(occurrences);
    }
    state.counters["series"] = double(series.size());
    state.counters["occurrences"] = double(occurrences);
}
BENCHMARK(BM_ExpandMixedSeriesOneYear)->Unit(benchmark::kMillisecond);

// Yardstick: the same series, each walked day by day over the year with
// nothing but the weekday asked.
void BM_YardstickWalkOneYearPerSeries(benchmark::State& state)
{
    const QList<ReminderRec>& series = office().series;
    for (auto _ : state) {
        int sum = 0;
        // Only the number of series matters, no record is read. The sum gives the walk a result,
        // so that the compiler cannot drop it.
        for (qsizetype i = 0; i < series.size(); ++i)
            for (QDate day = Today, end = Today.addYears(1); day < end; day = day.addDays(1))
                sum += day.dayOfWeek();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_YardstickWalkOneYearPerSeries)->Unit(benchmark::kMillisecond);

// Builds the record in memory, without a database, so the benchmarks using it measure the
// expansion and the text conversion alone.
ReminderRec tenYearDaily()
{
    ReminderRec rec;
    rec.id = 1;
    rec.IsRecurring = true;
    rec.RecurrenceType = int(RecurrenceType::Daily);
    rec.Interval = 1;
    rec.SeriesStart = Today.addYears(-10);
    rec.StartD = rec.SeriesStart;
    // The ten years from 2016-06-15 to Today span 3,652 days because of two leap days. The 3,650
    // done days therefore end on 2026-06-12, and 13 and 14 June stay open.
    for (int i = 0; i < 3650; ++i)
        rec.RCompleted.append(rec.SeriesStart.addDays(i));
    return rec;
}

void BM_PastModeTenYearDailySeries(benchmark::State& state)
{
    const ReminderRec rec = tenYearDaily();
    // Only seven days are asked for, but `tagged` brings in the past mode, so the cost comes from
    // the ten years before the range.
    const ExpandRequest request{.from = Today, .to = Today.addDays(6), .today = Today, .tagged = true};
    qsizetype occurrences = 0;
    for (auto _ : state) {
        occurrences = ExpandRecurrence(rec, request).size();
        benchmark::DoNotOptimize(occurrences);
    }
    state.counters["done days"] = double(rec.RCompleted.size());
    state.counters["occurrences"] = double(occurrences);
}
BENCHMARK(BM_PastModeTenYearDailySeries)->Unit(benchmark::kMicrosecond);

// The same with the done days read from their stored text first, as a load does.
void BM_PastModeTenYearDailySeriesFromText(benchmark::State& state)
{
    // Not const, unlike above: each pass replaces the done days with those parsed from the text.
    // The text itself is made once, outside the timed loop.
    ReminderRec rec = tenYearDaily();
    const QVariant stored = CompletedDaysText(rec.RCompleted);
    const ExpandRequest request{.from = Today, .to = Today.addDays(6), .today = Today, .tagged = true};
    for (auto _ : state) {
        rec.RCompleted = ReadCompletedDays(stored);
        benchmark::DoNotOptimize(ExpandRecurrence(rec, request).size());
    }
    // A QString holds UTF-16, two bytes for each unit counted by size().
    state.counters["text bytes"] = double(stored.toString().size() * 2);
}
BENCHMARK(BM_PastModeTenYearDailySeriesFromText)->Unit(benchmark::kMicrosecond);

// `alarms` is built on `db` and `session` and declared after them, so it is destroyed first.
struct AlarmOffice {
    QTemporaryDir dir;
    DBase db;
    Session session;
    std::unique_ptr<Alarms> alarms;
    AlarmOffice()
    {
        OfficeData::createOffice(db, dir.filePath(QStringLiteral("alarms.db")));
        // Users 0 to 3 own the activities; user 1 sees those of 0 and 1: about 5,000 alarms.
        OfficeData().addActivities(db, 4000, Today);
        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), 1, 0, false}};
        // The clock handed in stands still at midnight of Today, so no alarm becomes due because
        // real time passes during a run.
        alarms = std::make_unique<Alarms>(db, session, nullptr, [] { return QDateTime(Today, QTime(0, 0)); });
        alarms->LoadAlarms();
    }
};

// Guards the benchmark's premise: should an alarm come due after all, the process aborts instead
// of timing a presentation.
class NeverShown : public AlarmPresenter {
public:
    AlarmAnswer presentAlarm(const AlarmNotice&) override { std::abort(); }
};

void BM_CheckAlarmsNoneDue(benchmark::State& state)
{
    // The library may call this function several times while it settles the number of iterations;
    // the static office is filled and loaded only once.
    static AlarmOffice o;
    NeverShown presenter;
    // The presenter lives only as long as this call while the office outlives it, so it is set
    // anew each time before the checks.
    o.alarms->setPresenter(&presenter);
    for (auto _ : state)
        o.alarms->CheckAlarms();
    state.counters["armed"] = double(o.alarms->entries().size());
    // Counts the entries' own size only, not memory they may hold elsewhere.
    state.counters["list bytes"] = double(o.alarms->entries().size() * sizeof(AlarmEntry));
}
BENCHMARK(BM_CheckAlarmsNoneDue)->Unit(benchmark::kMicrosecond);

// Yardstick: comparing as many local date-times with the current time.
void BM_YardstickCompareLocalTimes(benchmark::State& state)
{
    QList<QDateTime> times;
    // The times run from 00:01 on Today in steps of a minute, the last 5,000 minutes on, at 11:20
    // on 18 June. All lie after `now`, so `due` stays 0, as in the alarm check.
    for (int i = 0; i < 5000; ++i)
        times.append(QDateTime(Today, QTime(0, 0)).addSecs(60 * (i + 1)));
    const QDateTime now(Today, QTime(0, 0));
    for (auto _ : state) {
        int due = 0;
        for (const QDateTime& t : times)
            due += t < now ? 1 : 0;
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(BM_YardstickCompareLocalTimes)->Unit(benchmark::kMicrosecond);

void BM_LoadAlarms(benchmark::State& state)
{
    // An office of its own, apart from the one the check uses. Its constructor has already loaded
    // the alarms once, so the loop times repeated loads.
    static AlarmOffice o;
    for (auto _ : state)
        o.alarms->LoadAlarms();
    state.counters["armed"] = double(o.alarms->entries().size());
}
BENCHMARK(BM_LoadAlarms)->Unit(benchmark::kMillisecond);

} // namespace

// 100,000 reminder rows over five years and 200 owners; user 7 has a busy
// week (500 single activities and 50 weekly series running through it), and
// contact 42 has 40 activities over the years, some done, some past due.
struct ReminderOffice {
    QTemporaryDir dir;
    DBase db;
    Session session;
    const QDate weekStart = Today;
    ReminderOffice()
    {
        OfficeData::createOffice(db, dir.filePath(QStringLiteral("reminders.db")));
        QRandomGenerator random(22);
        // Every row gets recurrence type 1 and interval 1, single activities too; IsRecurring and
        // a weekday mask other than 0 are what mark a series.
        const QString insert = QStringLiteral(
            "INSERT INTO reminder (userid, client_id, accid, listid, StartD, StartT, EndT, IsTask, status, theText, "
            "Type, Priority, isphase, projpar, listpar, IsRecurring, RecurrenceType, Interval, DayOfWeekMask, RHasEnd) "
            "VALUES (?, ?, 0, 0, ?, ?, ?, ?, ?, ?, 1, 3, 0, 0, 0, ?, 1, 1, ?, ?)");
        const QDate first = Today.addYears(-4);
        // A task gets no times; anything else lasts half an hour from `hour`. A series recurs on
        // the weekday of its first day, with Sunday as bit 0, so a Wednesday start gives 1 << 3 =
        // 8.
        auto row = [&](int user, int client, const QDate& day, int hour, bool task, int status, bool series) {
            const QVariant start = task ? QVariant() : QVariant(QDateTime(QDate(1899, 12, 30), QTime(hour, 0)));
            const QVariant end = task ? QVariant() : QVariant(QDateTime(QDate(1899, 12, 30), QTime(hour, 30)));
            db.Execute(insert, {user, client, QDateTime(day, QTime(0, 0)), start, end, task, status,
                                QStringLiteral("Activity"), series, series ? 1 << (day.dayOfWeek() % 7) : 0, false});
        };
        // One transaction around all the inserts; otherwise SQLite would commit each of the
        // 100,000 rows separately.
        DBase::Transaction tx(db);
        int rows = 0;
        // Puts 100 activities on each day from Monday to Friday, starting between 8 and 16
        // o'clock. Every fourth is a task, which makes 125 tasks and 375 timed items, none of them
        // done.
        for (int i = 0; i < 500; ++i, ++rows)
            row(7, 0, weekStart.addDays(i % 5), 8 + i % 9, i % 4 == 0, 0, false);
        // Each series starts in a week of its own, 1 to 50 weeks back, and has no end. For i = 7
        // the offset is -56 + 2, a Wednesday, so its occurrence in the busy week is a Wednesday
        // too.
        for (int i = 0; i < 50; ++i, ++rows)
            row(7, 0, weekStart.addDays(-7 * (1 + i) + i % 5), 8 + i % 9, false, 0, true);
        // Steps of 36 days put the last of the 40 at day 1,404, 2026-04-19, so all lie before the
        // week. Every third is done: 14 done, 26 open.
        for (int i = 0; i < 40; ++i, ++rows)
            row(10 + i % 5, 42, first.addDays(i * 36), 9, i % 2 == 0, i % 3 == 0 ? 100 : 0, false);
        // `rows` has counted 590 so far, leaving 99,410. Owners start at 8 and contacts at 100, so
        // none of these rows adds to user 7's week or to contact 42.
        for (; rows < 100000; ++rows) {
            const int user = 8 + int(random.bounded(200));
            row(user, int(random.bounded(5000)) + 100, first.addDays(random.bounded(5 * 365)), 8 + int(random.bounded(9)),
                random.bounded(3) == 0, random.bounded(2) ? 100 : 0, random.bounded(200) == 0);
        }
        tx.commit();
        // Gathers statistics over the full table, which SQLite's planner uses to choose between
        // indexes.
        db.Execute(QStringLiteral("ANALYZE"));
        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), 7, 0, false}};
        // Users 10 to 14 own contact 42's activities, so they have to be visible besides user 7.
        for (int u = 10; u < 15; ++u)
            session.VisibleUsers.append(VisibleUser{QStringLiteral("Staff"), u, 0, false});
    }
};

ReminderOffice& reminderOffice()
{
    static ReminderOffice o;
    return o;
}

void BM_LoadBusyWeek(benchmark::State& state)
{
    ReminderOffice& o = reminderOffice();
    // Covers Monday to Sunday, done activities included; the time spans both reading the rows and
    // expanding the series.
    const ActivityFilter filter{.oldTasks = true, .oldTimed = true, .showCompleted = true, .from = o.weekStart,
                                .to = o.weekStart.addDays(6), .userId = 7};
    qsizetype items = 0;
    for (auto _ : state) {
        items = LoadActivities(o.db, o.session, filter, {}, Today, nullptr).size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_LoadBusyWeek)->Unit(benchmark::kMillisecond);

void BM_LoadContactPastMode(benchmark::State& state)
{
    ReminderOffice& o = reminderOffice();
    // All of the contact's rows lie before `from`, so this load is about past activities. The done
    // ones are asked for through the options argument, not through the filter's `showCompleted`.
    const ActivityFilter filter{.oldTasks = true, .oldTimed = true, .from = o.weekStart, .to = o.weekStart.addDays(6),
                                .contactId = 42, .userId = 7};
    qsizetype items = 0;
    for (auto _ : state) {
        items = LoadActivities(o.db, o.session, filter, {.showCompletedOfContact = true}, Today, nullptr).size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_LoadContactPastMode)->Unit(benchmark::kMillisecond);

// The busy week's read alone, without the expansion.
void BM_ReadBusyWeekRows(benchmark::State& state)
{
    ReminderOffice& o = reminderOffice();
    // Has to stay the same filter as in BM_LoadBusyWeek, or the difference between the two no
    // longer shows the cost of the expansion.
    const ActivityFilter filter{.oldTasks = true, .oldTimed = true, .showCompleted = true, .from = o.weekStart,
                                .to = o.weekStart.addDays(6), .userId = 7};
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = ReadActivityRows(o.db, o.session, filter, {}, Today).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ReadBusyWeekRows)->Unit(benchmark::kMillisecond);

// Yardstick: the ids of the busy week's rows by the owner and day index, nothing read into records.
void BM_YardstickWeekIds(benchmark::State& state)
{
    ReminderOffice& o = reminderOffice();
    for (auto _ : state) {
        // The end is exclusive, so the whole Sunday counts. It finds the 500 single activities but
        // not the 50 series, whose StartD lies before the week.
        QSqlQuery q = o.db.run(QStringLiteral("SELECT id FROM reminder WHERE userid = ? AND StartD >= ? AND StartD < ?"),
                               {7, o.db.dialect().bindable(QDateTime(o.weekStart, QTime(0, 0))),
                                o.db.dialect().bindable(QDateTime(o.weekStart.addDays(7), QTime(0, 0)))},
                               true);
        int n = 0;
        while (q.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_YardstickWeekIds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

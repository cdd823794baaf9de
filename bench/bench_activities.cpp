// The activity engine's hot paths: expanding the series of a schedule over a
// year, a ten-year-old daily series with every day done in a tagged list
// (past mode walks all of it), and the half-minute alarm check over a large
// alarm list with nothing due. Each has a yardstick in the same run.
#include "OfficeData.h"
#include "activities/Alarms.h"
#include "activities/CompletedOccurrences.h"
#include "activities/Recurrence.h"
#include "activities/ReminderRec.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::bench;

namespace {

const QDate Today(2026, 6, 15);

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
        for (; !rs->eof(); rs->MoveNext()) {
            ReminderRec rec;
            ReadReminderRec(rec, *rs);
            series.append(rec);
        }
        // The logged-on user 1 sees unassigned activities too: alarms of users 0 and 1.
        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), 1, 0, false}};
    }
};

ActivityOffice& office()
{
    static ActivityOffice o;
    return o;
}

void BM_ExpandMixedSeriesOneYear(benchmark::State& state)
{
    const QList<ReminderRec>& series = office().series;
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
        for (qsizetype i = 0; i < series.size(); ++i)
            for (QDate day = Today, end = Today.addYears(1); day < end; day = day.addDays(1))
                sum += day.dayOfWeek();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_YardstickWalkOneYearPerSeries)->Unit(benchmark::kMillisecond);

ReminderRec tenYearDaily()
{
    ReminderRec rec;
    rec.id = 1;
    rec.IsRecurring = true;
    rec.RecurrenceType = int(RecurrenceType::Daily);
    rec.Interval = 1;
    rec.SeriesStart = Today.addYears(-10);
    rec.StartD = rec.SeriesStart;
    for (int i = 0; i < 3650; ++i)
        rec.RCompleted.append(rec.SeriesStart.addDays(i));
    return rec;
}

void BM_PastModeTenYearDailySeries(benchmark::State& state)
{
    const ReminderRec rec = tenYearDaily();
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
    ReminderRec rec = tenYearDaily();
    const QVariant stored = CompletedDaysText(rec.RCompleted);
    const ExpandRequest request{.from = Today, .to = Today.addDays(6), .today = Today, .tagged = true};
    for (auto _ : state) {
        rec.RCompleted = ReadCompletedDays(stored);
        benchmark::DoNotOptimize(ExpandRecurrence(rec, request).size());
    }
    state.counters["text bytes"] = double(stored.toString().size() * 2);
}
BENCHMARK(BM_PastModeTenYearDailySeriesFromText)->Unit(benchmark::kMicrosecond);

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
        alarms = std::make_unique<Alarms>(db, session, nullptr, [] { return QDateTime(Today, QTime(0, 0)); });
        alarms->LoadAlarms();
    }
};

class NeverShown : public AlarmPresenter {
public:
    AlarmAnswer presentAlarm(const AlarmNotice&) override { std::abort(); }
};

void BM_CheckAlarmsNoneDue(benchmark::State& state)
{
    static AlarmOffice o;
    NeverShown presenter;
    o.alarms->setPresenter(&presenter);
    for (auto _ : state)
        o.alarms->CheckAlarms();
    state.counters["armed"] = double(o.alarms->entries().size());
    state.counters["list bytes"] = double(o.alarms->entries().size() * sizeof(AlarmEntry));
}
BENCHMARK(BM_CheckAlarmsNoneDue)->Unit(benchmark::kMicrosecond);

// Yardstick: comparing as many local date-times with the current time.
void BM_YardstickCompareLocalTimes(benchmark::State& state)
{
    QList<QDateTime> times;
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
    static AlarmOffice o;
    for (auto _ : state)
        o.alarms->LoadAlarms();
    state.counters["armed"] = double(o.alarms->entries().size());
}
BENCHMARK(BM_LoadAlarms)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

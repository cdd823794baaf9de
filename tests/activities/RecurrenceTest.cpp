/*
 * Checks how a recurring activity is turned into single occurrences for a range of days. The main
 * table pairs a series and a request with the days ExpandRecurrence should return, and one
 * parameterized test runs through it; separate tests cover the edges of the window, windows open
 * on one side, very old start dates and WeekOfMonth. Helpers build the records: series() gives the
 * basic pattern, with() adjusts a copy and window() makes the request. "Today" is fixed, so the
 * results do not depend on the day the tests run.
 */
#include "activities/Recurrence.h"

#include "support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tavrell::activities;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Sets only what the pattern types have in common. Weekday mask, day, month and instance keep
// their defaults, which is why a weekly series straight from here has no weekday and gives no
// occurrences.
ReminderRec series(RecurrenceType type, QDate start, int interval = 1)
{
    ReminderRec rec;
    rec.id = 7;
    rec.IsRecurring = true;
    rec.RecurrenceType = int(type);
    rec.Interval = interval;
    // Both start fields get the same day, as in a series record that has not been expanded.
    rec.SeriesStart = start;
    rec.StartD = start;
    rec.theText = QStringLiteral("series");
    return rec;
}

// Sunday bit 0 to Saturday bit 6.
constexpr int Sun = 1, Mon = 2, Thu = 16, Fri = 32;

// The star makes the finished state part of the comparison, so a right day with a wrong status
// fails too.
QStringList days(const QList<ReminderRec>& occurrences)
{
    QStringList out;
    for (const ReminderRec& o : occurrences)
        out << o.StartD.toString(Qt::ISODate) + (o.status == 100 ? QStringLiteral("*") : QString());
    return out;
}

struct Case {
    const char* name;
    // Months count from 0: MonthOfYear 2 is March and 12 is out of range. Instance counts from 0
    // as well, with 4 meaning the last one: for Fridays that is 30 January 2026, the fifth, and 27
    // February, the fourth.
    ReminderRec rec;
    // Besides the window it can ask for earlier unfinished days. With tagged set, a series that
    // ended on 11 May still gives its three Mondays although the window starts on 15 June.
    // oldTasks does this for to-dos only, and oldTimed for timed series.
    ExpandRequest request;
    QStringList expected;  // ISO days; "*" marks a done occurrence
};

// Takes the record by value and returns the changed copy, so a table entry can be written as one
// expression.
ReminderRec with(ReminderRec rec, const std::function<void(ReminderRec&)>& change)
{
    change(rec);
    return rec;
}

// Has to stand above the case table, which reads it while it is being built; globals in one source
// file are initialized from top to bottom.
const QDate RecurrenceToday = d(2026, 6, 15);  // a Monday

// The modes that reach back before the window stay off here; tests that need them set them on the
// request.
ExpandRequest window(QDate from, QDate to) { return {.from = from, .to = to, .today = RecurrenceToday}; }

} // namespace

class RecurrenceCases : public ::testing::TestWithParam<Case> {};

// Apart from the days, an occurrence has to be a plain activity: not recurring, without an id of
// its own, and tied to its series through SeriesID. Code that saves or opens it must use that
// link, since id 0 names no stored row.
TEST_P(RecurrenceCases, GivesTheDaysOfThePattern)
{
    const Case& c = GetParam();
    const QList<ReminderRec> occurrences = ExpandRecurrence(c.rec, c.request);
    EXPECT_EQ(days(occurrences), c.expected) << c.name;
    for (const ReminderRec& o : occurrences) {
        EXPECT_FALSE(o.IsRecurring) << c.name;
        EXPECT_EQ(o.SeriesID, c.rec.id) << c.name;
        EXPECT_EQ(o.id, 0) << c.name;
        EXPECT_EQ(o.theText, c.rec.theText) << c.name;
    }
}

// The interval is counted from the series start, not from the window. Every 3 days from 1 March
// gives 1, 4, 7 and 10, so a window from 10 to 12 March holds only the 10th. Every 3 weeks from 5
// January skips the 19th and gives the 26th. A day too large for its month moves to the month's
// last day: the 31st becomes 28 February, yet March is back at 31. Without a window, expansion
// passes finished days and stops at the first open one.
const Case recurrenceCases[] = {
    {"daily every 3 days: the window sees the aligned day only",
     series(RecurrenceType::Daily, d(2026, 3, 1), 3), window(d(2026, 3, 10), d(2026, 3, 12)), {"2026-03-10"}},
    {"every weekday, window Saturday to Sunday",
     with(series(RecurrenceType::Daily, d(2026, 3, 2)), [](auto& r) { r.DayOfWeekMask = 62; }),
     window(d(2026, 3, 7), d(2026, 3, 8)), {}},
    {"every weekday, window Friday to Monday",
     with(series(RecurrenceType::Daily, d(2026, 3, 2)), [](auto& r) { r.DayOfWeekMask = 62; }),
     window(d(2026, 3, 6), d(2026, 3, 9)), {"2026-03-06", "2026-03-09"}},
    {"every 2 weeks on Monday and Thursday",
     with(series(RecurrenceType::Weekly, d(2026, 3, 2), 2), [](auto& r) { r.DayOfWeekMask = Mon | Thu; }),
     window(d(2026, 3, 1), d(2026, 4, 5)),
     {"2026-03-02", "2026-03-05", "2026-03-16", "2026-03-19", "2026-03-30", "2026-04-02"}},
    {"every 3 weeks: the aligned week after the window's first",
     with(series(RecurrenceType::Weekly, d(2026, 1, 5), 3), [](auto& r) { r.DayOfWeekMask = Mon; }),
     window(d(2026, 1, 18), d(2026, 1, 31)), {"2026-01-26"}},
    {"last Friday: a fifth in January, a fourth in February",
     with(series(RecurrenceType::MonthlyByWeekday, d(2026, 1, 1)), [](auto& r) { r.DayOfWeekMask = Fri; r.Instance = 4; }),
     window(d(2026, 1, 1), d(2026, 2, 28)), {"2026-01-30", "2026-02-27"}},
    {"first Monday across a month boundary",
     with(series(RecurrenceType::MonthlyByWeekday, d(2025, 11, 1)), [](auto& r) { r.DayOfWeekMask = Mon; r.Instance = 0; }),
     window(d(2026, 1, 30), d(2026, 2, 3)), {"2026-02-02"}},
    {"day 31 every 2 months",
     with(series(RecurrenceType::MonthlyByDay, d(2026, 1, 31), 2), [](auto& r) { r.DayOfMonth = 31; }),
     window(d(2026, 1, 1), d(2026, 6, 30)), {"2026-01-31", "2026-03-31", "2026-05-31"}},
    {"day 31 every month: the short months' last days",
     with(series(RecurrenceType::MonthlyByDay, d(2026, 1, 31)), [](auto& r) { r.DayOfMonth = 31; }),
     window(d(2026, 1, 1), d(2026, 4, 30)), {"2026-01-31", "2026-02-28", "2026-03-31", "2026-04-30"}},
    {"yearly 15 March every 2 years",
     with(series(RecurrenceType::YearlyByDate, d(2025, 3, 15), 2), [](auto& r) { r.DayOfMonth = 15; r.MonthOfYear = 2; }),
     window(d(2026, 1, 1), d(2029, 12, 31)), {"2027-03-15", "2029-03-15"}},
    {"yearly every 2 years: the year between gives nothing",
     with(series(RecurrenceType::YearlyByDate, d(2025, 3, 15), 2), [](auto& r) { r.DayOfMonth = 15; r.MonthOfYear = 2; }),
     window(d(2026, 1, 1), d(2026, 12, 31)), {}},
    {"yearly 29 February: the 28th in common years, the 29th in leap years",
     with(series(RecurrenceType::YearlyByDate, d(2024, 2, 29)), [](auto& r) { r.DayOfMonth = 29; r.MonthOfYear = 1; }),
     window(d(2024, 1, 1), d(2028, 12, 31)),
     {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
    {"yearly on the second Tuesday of November",
     with(series(RecurrenceType::YearlyByWeekday, d(2024, 1, 1)), [](auto& r) { r.DayOfWeekMask = 4; r.Instance = 1; r.MonthOfYear = 10; }),
     window(d(2025, 1, 1), d(2026, 12, 31)), {"2025-11-11", "2026-11-10"}},
    {"ended last month, tagged list: unfinished days up to the end, none after",
     with(series(RecurrenceType::Weekly, d(2026, 4, 27)), [](auto& r) { r.DayOfWeekMask = Mon; r.RHasEnd = true; r.REndDate = d(2026, 5, 11); }),
     {.from = RecurrenceToday, .to = RecurrenceToday.addDays(6), .today = RecurrenceToday, .tagged = true},
     {"2026-04-27", "2026-05-04", "2026-05-11"}},
    {"a whole series done: every occurrence done",
     with(series(RecurrenceType::Daily, d(2026, 3, 1)), [](auto& r) { r.status = 100; }),
     window(d(2026, 3, 1), d(2026, 3, 3)), {"2026-03-01*", "2026-03-02*", "2026-03-03*"}},
    {"done days come out done",
     with(series(RecurrenceType::Daily, d(2026, 3, 1)), [](auto& r) { r.RCompleted = {d(2026, 3, 2)}; }),
     window(d(2026, 3, 1), d(2026, 3, 3)), {"2026-03-01", "2026-03-02*", "2026-03-03"}},
    {"no window, past mode off: the series' first day and no more",
     series(RecurrenceType::Daily, d(2025, 6, 1)), {.today = RecurrenceToday}, {"2025-06-01"}},
    {"no window: done days are passed on the way to the first open one",
     with(series(RecurrenceType::Daily, d(2025, 6, 1)), [](auto& r) { r.RCompleted = {d(2025, 6, 1), d(2025, 6, 2)}; }),
     {.today = RecurrenceToday}, {"2025-06-01*", "2025-06-02*", "2025-06-03"}},
    {"past mode: the unfinished days before the window, then the window",
     with(series(RecurrenceType::Daily, d(2026, 6, 12)), [](auto& r) { r.IsTask = true; r.RCompleted = {d(2026, 6, 13)}; }),
     {.from = RecurrenceToday, .to = RecurrenceToday, .today = RecurrenceToday, .oldTasks = true}, {"2026-06-12", "2026-06-14", "2026-06-15"}},
    {"past mode asked for to-dos leaves a timed series alone",
     series(RecurrenceType::Daily, d(2026, 6, 12)),
     {.from = RecurrenceToday, .to = RecurrenceToday, .today = RecurrenceToday, .oldTasks = true}, {"2026-06-15"}},
    {"a timed series in past mode among to-dos only: today's window keeps its day out",
     series(RecurrenceType::Daily, d(2026, 6, 13)),
     {.from = RecurrenceToday, .to = RecurrenceToday, .today = RecurrenceToday, .oldTimed = true, .tasksOnly = true}, {"2026-06-13", "2026-06-14"}},
    {"end date before the window's end",
     with(series(RecurrenceType::Daily, d(2026, 3, 1)), [](auto& r) { r.RHasEnd = true; r.REndDate = d(2026, 3, 2); }),
     window(d(2026, 3, 1), d(2026, 3, 5)), {"2026-03-01", "2026-03-02"}},
    {"window before the series start", series(RecurrenceType::Daily, d(2026, 3, 10)),
     window(d(2026, 3, 1), d(2026, 3, 9)), {}},
    // Patterns a correct editor never stores: no occurrences, never a loop.
    {"interval 0", series(RecurrenceType::Daily, d(2026, 3, 1), 0), window(d(2026, 3, 1), d(2026, 3, 5)), {}},
    {"negative interval", series(RecurrenceType::MonthlyByDay, d(2026, 3, 1), -2), window(d(2026, 3, 1), d(2026, 9, 5)), {}},
    {"day 0", with(series(RecurrenceType::MonthlyByDay, d(2026, 3, 1)), [](auto& r) { r.DayOfMonth = 0; }),
     window(d(2026, 3, 1), d(2026, 9, 5)), {}},
    {"day 32", with(series(RecurrenceType::YearlyByDate, d(2026, 3, 1)), [](auto& r) { r.DayOfMonth = 32; r.MonthOfYear = 2; }),
     window(d(2026, 3, 1), d(2029, 9, 5)), {}},
    {"month 12", with(series(RecurrenceType::YearlyByDate, d(2026, 3, 1)), [](auto& r) { r.DayOfMonth = 1; r.MonthOfYear = 12; }),
     window(d(2026, 3, 1), d(2029, 9, 5)), {}},
    {"weekly without a weekday", series(RecurrenceType::Weekly, d(2026, 3, 1)), window(d(2026, 3, 1), d(2026, 3, 31)), {}},
    {"by weekday with two weekdays",
     with(series(RecurrenceType::MonthlyByWeekday, d(2026, 3, 1)), [](auto& r) { r.DayOfWeekMask = Mon | Fri; }),
     window(d(2026, 3, 1), d(2026, 6, 30)), {}},
    {"yearly by weekday without a weekday",
     with(series(RecurrenceType::YearlyByWeekday, d(2026, 3, 1)), [](auto& r) { r.MonthOfYear = 3; }),
     window(d(2026, 3, 1), d(2029, 6, 30)), {}},
    {"unknown type", series(RecurrenceType(9), d(2026, 3, 1)), window(d(2026, 3, 1), d(2026, 3, 5)), {}},
    {"no start day", series(RecurrenceType::Daily, QDate()), window(d(2026, 3, 1), d(2026, 3, 5)), {}},
};

// Test names may not contain blanks or punctuation, so the index is used instead. It counts from
// 0, and the readable name appears in the failure message.
INSTANTIATE_TEST_SUITE_P(Patterns, RecurrenceCases, ::testing::ValuesIn(recurrenceCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The window and the series end include their last day. For the window from 5 to 9 March, an end
// on the 5th leaves one day, an end on the 4th none, and an end on the 12th all five.
TEST(Recurrence, BoundariesOfTheWindowAndTheEnd)
{
    struct B { const char* name; QDate end; QDate from; QDate to; int expected; };
    const ReminderRec daily = series(RecurrenceType::Daily, d(2026, 3, 1));
    const B cases[] = {
        {"end before the window", d(2026, 3, 4), d(2026, 3, 5), d(2026, 3, 9), 0},
        {"end on the window's first day", d(2026, 3, 5), d(2026, 3, 5), d(2026, 3, 9), 1},
        {"end after the window", d(2026, 3, 12), d(2026, 3, 5), d(2026, 3, 9), 5},
        {"one-day window on the start", QDate(), d(2026, 3, 1), d(2026, 3, 1), 1},
        {"one-day window before the start", QDate(), d(2026, 2, 28), d(2026, 2, 28), 0},
    };
    for (const B& b : cases) {
        ReminderRec rec = daily;
        // An invalid date in the table stands for a series without an end, and the flag has to
        // agree with it.
        rec.RHasEnd = b.end.isValid();
        rec.REndDate = b.end;
        EXPECT_EQ(ExpandRecurrence(rec, window(b.from, b.to)).size(), b.expected) << b.name;
    }
}

TEST(Recurrence, HalfOpenWindows)
{
    // It starts four days before the new year, so a window left open at the end gives a short list
    // that can be written out in full.
    const ReminderRec daily = series(RecurrenceType::Daily, d(2026, 12, 28));
    // Without an end the window runs to the first of next year.
    const auto open = ExpandRecurrence(daily, {.from = d(2026, 12, 30), .today = RecurrenceToday});
    // The closing 1 January belongs to the window, so three days come back and not two.
    EXPECT_EQ(days(open), QStringList({"2026-12-30", "2026-12-31", "2027-01-01"}));
    // Without a beginning it starts at the series start.
    const auto upTo = ExpandRecurrence(daily, {.to = d(2026, 12, 29), .today = RecurrenceToday});
    EXPECT_EQ(days(upTo), QStringList({"2026-12-28", "2026-12-29"}));
}

TEST(Recurrence, PastDueDaysStopAtTheFarPast)
{
    // A start typed as 16 December 1026 for 2026, listed with its past-due days:
    // its unfinished days run back to 1900 only, still on the series' own beat.
    ReminderRec yearly = series(RecurrenceType::YearlyByDate, d(1026, 12, 16), 4);
    // December, as months count from 0. Day and month are set to match the start date, so the
    // first occurrence is the start itself.
    yearly.MonthOfYear = 11;
    yearly.DayOfMonth = 16;
    // A daily series every 7 days keeps one weekday without needing a weekday mask.
    ReminderRec daily = series(RecurrenceType::Daily, d(1026, 12, 16), 7);
    ExpandRequest tagged = window(d(2026, 6, 1), d(2026, 6, 30));
    // Without this flag only the days in June would be returned and the limit in the past would
    // not be reached.
    tagged.tagged = true;
    const auto years = ExpandRecurrence(yearly, tagged);
    // Must stop the test on failure, since first() and last() need a list that is not empty.
    ASSERT_FALSE(years.isEmpty());
    // Counting by fours from 1026 passes 1898 and 1902, so 1902 is the first year after the limit.
    // Starting anew at 1900 would give the wrong years.
    EXPECT_EQ(years.first().StartD, d(1902, 12, 16));
    // The next one, 16 December 2026, lies after the window's end on 30 June.
    EXPECT_EQ(years.last().StartD, d(2022, 12, 16));
    const auto weeks = ExpandRecurrence(daily, tagged);
    ASSERT_FALSE(weeks.isEmpty());
    EXPECT_GE(weeks.first().StartD, d(1900, 1, 1));
    // With steps of 7 days, the first day on or after 1 January 1900 has to fall within that first
    // week.
    EXPECT_LT(weeks.first().StartD, d(1900, 1, 8));
    // The distance from the original start must be whole weeks, which shows that the jump to 1900
    // kept the rhythm.
    EXPECT_EQ(d(1026, 12, 16).daysTo(weeks.first().StartD) % 7, 0);
    // The window's own days follow the past ones in the same list; 27 June is the last before 30
    // June, as the next would be 4 July.
    EXPECT_EQ(weeks.last().StartD, d(2026, 6, 27));
}

// Counts from 0 in blocks of seven days from the 1st, as (day - 1) / 7: the 7th gives 0, the 8th
// 1, the 28th 3 and the 29th 4. The days tested lie on both sides of these steps.
TEST(Recurrence, WeekOfMonth)
{
    struct W { int day; int expected; };
    for (const W& w : {W{1, 0}, W{7, 0}, W{8, 1}, W{14, 1}, W{15, 2}, W{22, 3}, W{28, 3}, W{29, 4}, W{31, 4}})
        EXPECT_EQ(WeekOfMonth(d(2026, 3, w.day)), w.expected) << w.day;
}

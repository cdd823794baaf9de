/*
 * Checks the rules behind the planner's day view with tables of cases that run in a loop and
 * report a failure under the case's name. Records go into BuildDaySchedule as plain values and
 * come back as rows, which are compared as short texts, so no database or window takes part.
 * Further tests cover the helpers around it: overlap marks, description texts, the ids carried by
 * a drag, moving several items together, the six-week month window and the time column. The tests
 * share the fixed day Today; the time column test also changes the process-wide default locale and
 * has to put it back.
 */
#include "activities/DaySchedule.h"
#include "activities/MailTask.h"
#include "activities/ScheduleMoves.h"

#include "ActivityTestDates.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

// Makes an ordinary activity on Today. Tests that need another day, a series or an occurrence
// change the returned copy.
ReminderRec timedItem(int id, QTime start, QTime end = {}, const QString& text = "item")
{
    ReminderRec r;
    r.id = id;
    r.StartD = Today;
    // Times are stored as date-times on the fixed day Zero, while the real day is in StartD.
    r.StartT = QDateTime(Zero, start);
    // The default QTime is invalid, so leaving out the end keeps EndT unset, which stands for an
    // activity without an end time.
    if (end.isValid())
        r.EndT = QDateTime(Zero, end);
    r.theText = text;
    r.Priority = 3;
    return r;
}

// Turns rows into texts that are easy to compare: a free slot gives "08:30", an activity "08:15#1"
// and an activity without a start "untimed#41". The part after # is displayKey(), which for an
// occurrence with id 0 is the id of its series.
QStringList rowTimes(const QList<ScheduleRow>& rows)
{
    QStringList out;
    for (const ScheduleRow& row : rows)
        out << (row.time.isValid() ? row.time.toString("HH:mm") : QString("untimed"))
                   + (row.isActivity() ? QString("#%1").arg(row.rec.displayKey()) : QString());
    return out;
}

} // namespace

// Both ends of the day count, so 8:00 to 17:00 in steps of 30 minutes gives 18 steps plus one, 19
// rows. Slots below 5 minutes are raised to 5: one hour then gives 60 / 5 + 1 = 13 rows. From
// 23:00 to 23:59 only 23:00 and 23:30 fit, as the next step would be midnight.
TEST(DayScheduleTest, OpenSlotsOfTheWorkingDay)
{
    struct Case {
        const char* name;
        QTime start;
        QTime end;
        int slot;
        int expected;
    };
    const Case cases[] = {
        {"defaults: 8:00 to 5:00 PM inclusive", {8, 0}, {17, 0}, 30, 19},
        {"hour slots", {8, 0}, {17, 0}, 60, 10},
        {"slot of 0 counts as 5", {8, 0}, {9, 0}, 0, 13},
        {"slot of 3 counts as 5", {8, 0}, {9, 0}, 3, 13},
        {"negative slot counts as 5", {8, 0}, {9, 0}, -30, 13},
        {"day start after day end", {17, 0}, {8, 0}, 30, 0},
        {"day start equal to day end", {9, 0}, {9, 0}, 30, 1},
        {"late day does not run past midnight", {23, 0}, {23, 59}, 30, 2},
        // The options take any whole number of minutes from 5 on: a slot
        // near the largest one gave slots before the day's start (the next
        // slot's minute passed what an int holds).
        {"a slot longer than the day", {7, 0}, {17, 0}, 2147483600, 1},
        {"the largest slot", {8, 0}, {17, 0}, 2147483647, 1},
    };
    for (const Case& c : cases) {
        const ScheduleSettings settings{c.start, c.end, c.slot};
        // With no records, the rows that come back are the free slots alone.
        const QList<ScheduleRow> rows = BuildDaySchedule({}, Today, settings, false);
        EXPECT_EQ(rows.size(), c.expected) << c.name << ": " << rowTimes(rows).join(' ').toStdString();
        for (const ScheduleRow& row : rows)
            EXPECT_FALSE(row.isActivity()) << c.name;
    }
}

// An activity takes the place of the free slots that start within its time. From 8:15 to 8:45 it
// removes 8:30 but leaves 8:00, which began earlier. Its height is its length in slots, rounded
// up: 45 minutes from 9:00 make two slots of 30, so 9:30 disappears and 10:00 is the next row.
TEST(DayScheduleTest, ActivitiesTakeTheirSlotsAndHeights)
{
    struct Case {
        const char* name;
        QTime start;
        QTime end;
        QStringList firstRows;
        int slotCount;
    };
    const Case cases[] = {
        {"8:15 to 8:45 sits between 8:00 and 9:00", {8, 15}, {8, 45}, {"08:00", "08:15#1", "09:00"}, 1},
        {"8:00 to 9:00 covers two slots", {8, 0}, {9, 0}, {"08:00#1", "09:00", "09:30"}, 2},
        {"9:00 to 9:45 is two slots high", {9, 0}, {9, 45}, {"08:00", "08:30", "09:00#1", "10:00"}, 2},
        {"no end time covers its start only", {8, 0}, {}, {"08:00#1", "08:30", "09:00"}, 1},
    };
    // The expected rows rest on the default settings, a day from 8:00 in slots of 30 minutes;
    // changing those defaults changes this table.
    const ScheduleSettings settings;
    for (const Case& c : cases) {
        const QList<ScheduleRow> rows = BuildDaySchedule({timedItem(1, c.start, c.end)}, Today, settings, false);
        const QStringList times = rowTimes(rows);
        // Only the start of the day is compared, since the rows after the activity are ordinary
        // free slots.
        EXPECT_EQ(times.mid(0, c.firstRows.size()), c.firstRows) << c.name << ": " << times.join(' ').toStdString();
        for (const ScheduleRow& row : rows)
            if (row.isActivity()) {
                EXPECT_EQ(row.slotCount, c.slotCount) << c.name;
                EXPECT_EQ(row.timeText, ScheduleTimeText(c.start)) << c.name;
                EXPECT_FALSE(row.timeText.contains(' ')) << c.name << ": " << row.timeText.toStdString();
            }
    }
}

// The end of an activity is not part of its time, so 9-10 and 10-11 do not overlap. Two activities
// without an end still clash when they start at the same minute, although neither has a length.
TEST(DayScheduleTest, OverlapsAreMarkedOnBothActivities)
{
    struct Case {
        const char* name;
        QTime s1, e1, s2, e2;
        bool conflict;
    };
    const Case cases[] = {
        {"both at 10:00 without ends", {10, 0}, {}, {10, 0}, {}, true},
        {"10-11 and 10:30-11:30", {10, 0}, {11, 0}, {10, 30}, {11, 30}, true},
        {"one inside the other", {9, 0}, {12, 0}, {10, 0}, {10, 30}, true},
        {"touching 9-10 and 10-11", {9, 0}, {10, 0}, {10, 0}, {11, 0}, false},
        {"apart", {9, 0}, {9, 30}, {11, 0}, {11, 30}, false},
    };
    for (const Case& c : cases) {
        QList<ReminderRec> records{timedItem(1, c.s1, c.e1), timedItem(2, c.s2, c.e2)};
        // The flags are written into the list itself, so it is built anew for each case and cannot
        // carry marks over from the one before.
        MarkScheduleConflicts(records);
        EXPECT_EQ(records[0].HasConflict, c.conflict) << c.name;
        EXPECT_EQ(records[1].HasConflict, c.conflict) << c.name;
    }
}

// A series and its occurrence arrive in the same list, and the series record must not produce a
// row of its own. The last argument decides about items without a start time: false leaves them
// out, true puts them before the timed rows.
TEST(DayScheduleTest, SeriesGivesOnlyItsOccurrenceAndUntimedItemsHaveTheirPlace)
{
    ReminderRec series = timedItem(40, {11, 0}, {12, 0}, "series");
    series.IsRecurring = true;
    series.StartD = Today.addDays(-7);
    // Id 0 with SeriesID set is the form in which ExpandRecurrence hands out occurrences.
    ReminderRec occurrence = timedItem(0, {11, 0}, {12, 0}, "series");
    occurrence.SeriesID = 40;
    ReminderRec todo;
    todo.id = 41;
    todo.StartD = Today;
    todo.IsTask = true;
    // Unlike the to-do above, this is no task; the missing start time alone makes it untimed.
    ReminderRec noStart;
    noStart.id = 42;
    noStart.StartD = Today;
    const QList<ReminderRec> records{series, occurrence, todo, noStart};

    const QList<ScheduleRow> daily = BuildDaySchedule(records, Today, {}, false);
    const QStringList dailyTimes = rowTimes(daily);
    EXPECT_EQ(dailyTimes.filter("#").join(' ').toStdString(), "11:00#40")
        << "one row for the occurrence, none for the series; untimed items go to the day's untimed list";
    // The list is searched for whole entries, so "11:00#40" does not match and only a leftover
    // free slot would.
    EXPECT_FALSE(dailyTimes.contains("11:00")) << "the occurrence covers its slot";

    const QList<ScheduleRow> weekly = BuildDaySchedule(records, Today, {}, true);
    const QStringList weeklyTimes = rowTimes(weekly);
    EXPECT_EQ(weeklyTimes.mid(0, 2), (QStringList{"untimed#41", "untimed#42"})) << weeklyTimes.join(' ').toStdString();
    // Two untimed items on one day do not count as overlapping.
    EXPECT_FALSE(weekly[0].rec.HasConflict);
}

// The prefix depends on the ids and the status, not on the names, which are filled in for every
// case: an id of 0 hides its name. The percentage appears for 50 but not for 0 or 100, and a
// contact takes its place. The two blanks before its dash belong to the expected text.
TEST(DayScheduleTest, DescriptionTexts)
{
    struct Case {
        const char* name;
        int status;
        int client;
        int project;
        int list;
        QString expected;
    };
    const Case cases[] = {
        {"text alone", 0, 0, 0, 0, "Call back"},
        {"percentage", 50, 0, 0, 0, "50% Complete  - Call back"},
        {"finished shows no percentage", 100, 0, 0, 0, "Call back"},
        {"the contact replaces the percentage", 40, 7, 0, 0, "Smith - Call back"},
        {"contact and project", 0, 7, 9, 0, "Smith (P) 1042 - Call back"},
        {"project alone", 0, 0, 9, 0, "(P) 1042 - Call back"},
        {"list alone", 0, 0, 0, 3, "(L) Spring - Call back"},
        {"contact and list", 0, 7, 0, 3, "Smith (L) Spring - Call back"},
    };
    for (const Case& c : cases) {
        ReminderRec r = timedItem(1, {9, 0}, {}, "Call back");
        r.status = c.status;
        r.client_id = c.client;
        r.ClientName = "Smith";
        r.accid = c.project;
        r.ProjectName = "1042";
        r.listid = c.list;
        r.ListName = "Spring";
        EXPECT_EQ(ScheduleDescription(r, "Project"), c.expected) << c.name;
    }
}

// One bad part refuses the whole text, so a drop never acts on half of a list. Ids run from 1 to
// 2147483647. The eleven-digit case has the value 12 and is refused for its length alone.
TEST(DayScheduleTest, DragTextIsReadStrictly)
{
    struct Case {
        const char* name;
        QString text;
        std::optional<QList<int>> expected;
    };
    const Case cases[] = {
        {"one id", "1207", QList<int>{1207}},
        {"two ids", "1207,1311", QList<int>{1207, 1311}},
        {"above 16 bits", "40000,32768", QList<int>{40000, 32768}},
        {"largest 32-bit id", "2147483647", QList<int>{2147483647}},
        {"a repeated id counts once", "5,5", QList<int>{5}},
        {"empty", "", std::nullopt},
        {"past 32 bits", "2147483648", std::nullopt},
        {"blank after the comma", "12, 13", std::nullopt},
        {"empty part", "12,,13", std::nullopt},
        {"trailing comma", "12,", std::nullopt},
        {"negative", "-5", std::nullopt},
        {"zero", "0", std::nullopt},
        {"decimal point", "1.5", std::nullopt},
        {"text from another program", "Meeting notes", std::nullopt},
        {"line break", "12\n", std::nullopt},
        {"eleven digits", "00000000012", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QList<int>> got = ParseActivityDragText(c.text);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        // The values are compared only when both sides have one, because reading an empty optional
        // is undefined.
        if (got && c.expected) {
            EXPECT_EQ(*got, *c.expected) << c.name;
        }
    }
    // The writing side has to produce exactly what the parser accepts: commas without blanks.
    EXPECT_EQ(ActivityDragText({1207, 1311}), "1207,1311");
}

// The distance is the lead's start minus the drop time: 9:00 dropped at 14:00 gives -300 minutes,
// and 10:30 gives -210. Subtracting it from a start gives the new one, so with -210 the item at
// 9:00 would land on 12:30 and stay 90 minutes ahead of the lead.
TEST(DayScheduleTest, BlockMoveKeepsDistancesOnlyForTimedItemsOfOneDay)
{
    const ReminderRec nine = timedItem(1, {9, 0}, {10, 0});
    const ReminderRec halfTen = timedItem(2, {10, 30}, {11, 0});
    ReminderRec nextDay = timedItem(3, {9, 0});
    nextDay.StartD = Today.addDays(1);
    ReminderRec todo;
    todo.id = 4;
    todo.StartD = Today;
    todo.IsTask = true;
    ReminderRec series = timedItem(5, {7, 0});
    series.IsRecurring = true;
    // The series starts on another day than the item it is paired with, so the block case holds
    // only if series are left out of the same-day check.
    series.StartD = Today.addDays(-30);

    struct Case {
        const char* name;
        QList<ReminderRec> rows;
        int lead;
        bool block;
        int delta;
    };
    const Case cases[] = {
        {"two on one day", {nine, halfTen}, 1, true, -300},
        {"lead second", {nine, halfTen}, 2, true, -210},
        {"a series does not break the block", {nine, series}, 1, true, -300},
        {"two days", {nine, nextDay}, 1, false, 0},
        {"an untimed item", {nine, todo}, 1, false, 0},
        {"untimed lead", {todo}, 4, false, 0},
        {"lead missing", {nine}, 9, false, 0},
        {"nothing", {}, 1, false, 0},
    };
    for (const Case& c : cases) {
        const BlockMove got = MoveAsBlock(c.rows, c.lead, QTime(14, 0));
        EXPECT_EQ(got.block, c.block) << c.name;
        if (c.block) {
            EXPECT_EQ(got.deltaMinutes, c.delta) << c.name;
        }
    }
}

// The window begins with at least one day of the month before. 1 March 2026 is a Sunday, so in
// Sunday weeks the window goes back a full week to 22 February; in Monday weeks that Sunday closes
// a week begun on 23 February. The length stays at 42 days, first and last included.
TEST(DayScheduleTest, AMonthCalendarShowsSixWeeks)
{
    struct Case {
        const char* name;
        int year;
        int month;
        Qt::DayOfWeek firstDay;
        QDate first;
    };
    const Case cases[] = {
        {"March 2026 opens a Sunday week: the week before is shown", 2026, 3, Qt::Sunday, {2026, 2, 22}},
        {"March 2026 from Monday", 2026, 3, Qt::Monday, {2026, 2, 23}},
        {"June 2026 opens a Monday week", 2026, 6, Qt::Monday, {2026, 5, 25}},
        {"June 2026 from Sunday", 2026, 6, Qt::Sunday, {2026, 5, 31}},
    };
    for (const Case& c : cases) {
        const MonthViewWindow w = MonthViewWindow::of(c.year, c.month, c.firstDay);
        EXPECT_EQ(w.first, c.first) << c.name << ": " << w.first.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(w.first.daysTo(w.last) + 1, 42) << c.name;
    }
}

TEST(DayScheduleTest, TheTimeColumnShowsAfternoonHoursInTheUsersFormat)
{
    // A default-built QLocale is a copy of the current default, kept here to be restored after the
    // loop.
    const QLocale before;
    struct Case {
        const char* name;
        QLocale locale;
        QTime time;
        const char* expected;
    };
    const Case cases[] = {
        {"12-hour, morning", QLocale(QLocale::English, QLocale::UnitedStates), QTime(9, 0), "9:00\u202fAM"},
        {"12-hour, afternoon", QLocale(QLocale::English, QLocale::UnitedStates), QTime(13, 0), "1:00\u202fPM"},
        {"24-hour, afternoon", QLocale(QLocale::German, QLocale::Germany), QTime(13, 0), "13:00"},
        {"the C locale, without its seconds", QLocale::c(), QTime(8, 0), "08:00"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        const QString shown = ScheduleTimeText(c.time);
        // Qt's locale data may separate the AM/PM with a narrow blank or a plain one.
        QString expected = QString::fromUtf8(c.expected);
        // replace() changes expected in place, but it runs only when the first comparison has
        // failed.
        EXPECT_TRUE(shown == expected || shown == expected.replace(QChar(0x202f), u' '))
            << c.name << ": " << shown.toStdString();
    }
    // The loop uses EXPECT, which does not leave the test on failure, so this line is still
    // reached and later tests see the old locale.
    QLocale::setDefault(before);
}

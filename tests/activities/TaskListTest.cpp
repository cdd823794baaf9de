/*
 * Checks the rules behind a task list without a window or database: ordering, progress totals, the
 * texts and marks of a row, and column comparison. Records are built in memory by rec() and handed
 * straight to the functions under test, with context() supplying the fixed day and an employee
 * lookup. The fixture pins the default locale to US English, because the expected dates and times
 * are spelled that way. Most tests are tables of named cases, so a failure message says which rule
 * broke.
 */
#include "activities/TaskList.h"
#include "foundation/DateText.h"

#include <QLocale>
#include <algorithm>
#include "ActivityTestDates.h"

#include <gtest/gtest.h>
#include <random>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {


// Builds a record whose text is "item <id>", which the description tests below rely on. Leaving
// out the start gives an untimed record.
ReminderRec rec(int id, QDate day, QTime start = {}, int status = 0, int duration = 0)
{
    ReminderRec r;
    r.id = id;
    r.StartD = day;
    // StartT carries the time on the Zero date, while the day lives in StartD alone. An invalid
    // time must leave StartT unset, since that is what makes the record untimed.
    if (start.isValid())
        r.StartT = QDateTime(Zero, start);
    r.status = status;
    r.duration = duration;
    r.theText = QStringLiteral("item %1").arg(id);
    r.Priority = 3;
    return r;
}

QList<int> ids(const QList<ReminderRec>& items)
{
    QList<int> out;
    for (const ReminderRec& r : items)
        out << r.id;
    return out;
}

std::string join(const QList<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(u',').toStdString();
}

TaskRowContext context()
{
    TaskRowContext c;
    c.today = Today;
    // Only id 1 has a name; any other id gives an empty string.
    c.employeeName = [](int id) { return id == 1 ? QStringLiteral("Ann") : QString(); };
    return c;
}

class TaskListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QLocale() copies the default in force now, so it has to be read before setDefault
        // replaces it. TearDown puts it back for tests that run later in the same process.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }
    QLocale m_locale;
};

TEST_F(TaskListTest, DateOrderIsTotalAndTheSameWhateverTheLoadOrder)
{
    // Untimed first within a day, then by time, then ids as numbers (9 before 10).
    const QList<ReminderRec> items = {
        rec(10, Today, QTime(9, 0)), rec(9, Today, QTime(9, 0)), rec(3, Today, QTime(10, 0)),
        rec(4, Today),               rec(2, Today.addDays(-1), QTime(15, 0)), rec(7, QDate()),
        rec(5, Today),               rec(1, Today.addDays(1)),
    };
    // Yesterday's 2 leads, then today's untimed 4 and 5, then 9 and 10 at 9:00 and 3 at 10:00,
    // then tomorrow's 1. Record 7 has no day and goes last.
    const QList<int> expected = {2, 4, 5, 9, 10, 3, 1, 7};
    // The fixed seed repeats the same shuffles on every run, so a failing round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        QList<ReminderRec> shuffled = items;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        OrderTasksByDate(shuffled);
        EXPECT_EQ(ids(shuffled), expected) << "round " << round << ": got " << join(ids(shuffled));
    }
}

TEST_F(TaskListTest, ComparisonAnswersEachWayForUntimedRecords)
{
    // Sorting needs a strict order: exactly one of two different records comes first, and no
    // record precedes itself. A missing time must not break that.
    const ReminderRec untimed = rec(1, Today);
    const ReminderRec timed = rec(2, Today, QTime(9, 0));
    EXPECT_TRUE(TaskDateLess(untimed, timed));
    EXPECT_FALSE(TaskDateLess(timed, untimed));
    EXPECT_FALSE(TaskDateLess(untimed, untimed)) << "a record is not before itself";
}

TEST_F(TaskListTest, SeriesRowsAreNotShownOrCounted)
{
    // The series record is only the pattern its occurrences come from. Counting it as well would
    // give 3 items and 150 minutes instead of 2 items and 60 + 30 = 90.
    ReminderRec series = rec(5, Today, QTime(9, 0), 0, 60);
    series.IsRecurring = true;
    // An occurrence has no id of its own here (0) and points to its series through SeriesID, so
    // displayKey() has to answer 5.
    ReminderRec occurrence = rec(0, Today.addDays(7), QTime(9, 0), 0, 60);
    occurrence.SeriesID = 5;
    const TaskFill fill = BuildTaskFill({occurrence, series, rec(6, Today, {}, 0, 30)}, {}, context());
    ASSERT_EQ(fill.rows.size(), 2);
    EXPECT_EQ(fill.rows[0].rec.displayKey(), 6);
    EXPECT_EQ(fill.rows[1].rec.displayKey(), 5) << "an occurrence shows its series' id";
    EXPECT_EQ(fill.progress.numItems, 2);
    EXPECT_EQ(fill.progress.totalMinutes, 90);
}

TEST_F(TaskListTest, ProgressOfFourItems)
{
    // Of 240 minutes in all, the finished item gives 60 and the half-done one 50% of 60 = 30. The
    // remaining 240 - 60 - 30 = 150 minutes are incomplete, including the open half of the partial
    // item.
    const TaskProgress p = CountTaskProgress({rec(1, Today, {}, 100, 60), rec(2, Today, {}, 50, 60),
                                              rec(3, Today, {}, 0, 60), rec(4, Today, {}, 0, 60)});
    EXPECT_EQ(p.numItems, 4);
    EXPECT_EQ(p.partial, 1);
    EXPECT_EQ(p.completed, 1);
    EXPECT_EQ(p.incomplete(), 2);
    EXPECT_EQ(MinutestoHours(p.totalMinutes), "4 Hr(s)  0 Min(s)");
    EXPECT_EQ(MinutestoHours(p.partialMinutes), "0 Hr(s)  30 Min(s)");
    EXPECT_EQ(MinutestoHours(p.completedMinutes), "1 Hr(s)  0 Min(s)");
    EXPECT_EQ(MinutestoHours(p.incompleteMinutes()), "2 Hr(s)  30 Min(s)");
}

TEST_F(TaskListTest, PartialMinutesRoundHalvesToEven)
{
    struct Case {
        const char* name;
        QList<ReminderRec> items;
        qint64 expected;
    };
    // A half goes to the even neighbour: 22.5 becomes 22 and 7.5 becomes 8. The running sum shows
    // that rounding happens per item: 7.5 + 7.5 rounded once at the end would be 15, not 16.
    const Case cases[] = {
        {"half of 90", {rec(1, Today, {}, 50, 90)}, 45},
        {"75% of 30 rounds 22.5 down", {rec(1, Today, {}, 75, 30)}, 22},
        {"25% of 30 rounds 7.5 up", {rec(1, Today, {}, 25, 30)}, 8},
        {"running sum", {rec(1, Today, {}, 25, 30), rec(2, Today, {}, 25, 30)}, 16},
    };
    for (const Case& c : cases) {
        const qint64 got = CountTaskProgress(c.items).partialMinutes;
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got;
    }
}

TEST_F(TaskListTest, PhasesAreNotCounted)
{
    // Two phases with three items each make 8 records, of which only the 6 items count. The phase
    // ids 100 and 101 stay clear of the item ids 1 to 3 and 11 to 13.
    QList<ReminderRec> plan;
    for (int phase = 0; phase < 2; ++phase) {
        ReminderRec p = rec(100 + phase, Today);
        p.isphase = 1;
        plan << p;
        for (int i = 0; i < 3; ++i) {
            ReminderRec item = rec(phase * 10 + i + 1, Today);
            item.projpar = p.id;
            plan << item;
        }
    }
    EXPECT_EQ(CountTaskProgress(plan).numItems, 6);
}

TEST_F(TaskListTest, CountsGoPastSixteenBits)
{
    // 40000 is above 32767, the largest signed 16-bit number. The copies share one id, and each
    // still counts.
    QList<ReminderRec> many(40000, rec(1, Today, {}, 100, 1000));
    const TaskProgress p = CountTaskProgress(many);
    EXPECT_EQ(p.numItems, 40000);
    EXPECT_EQ(p.completed, 40000);
    EXPECT_EQ(p.completedMinutes, 40000000);
}

TEST_F(TaskListTest, MinutesGoPastThirtyTwoBits)
{
    // The editor takes up to 2147483647 minutes for one to-do; three long
    // ones sum past what 32 bits hold.
    constexpr int Long = 2000000000;
    const TaskProgress p =
        CountTaskProgress({rec(1, Today, {}, 100, Long), rec(2, Today, {}, 50, Long), rec(3, Today, {}, 0, Long)});
    EXPECT_EQ(p.totalMinutes, 6000000000LL);
    EXPECT_EQ(p.completedMinutes, 2000000000LL);
    EXPECT_EQ(p.partialMinutes, 1000000000LL);
    EXPECT_EQ(p.incompleteMinutes(), 3000000000LL);
    EXPECT_EQ(MinutestoHours(p.totalMinutes), "100000000 Hr(s)  0 Min(s)");
}

TEST_F(TaskListTest, MinutesAsHours)
{
    struct Case {
        qint64 minutes;
        const char* expected;
    };
    // Hours round down and minutes stay between 0 and 59, also below zero: -30 is -1 hour plus 30
    // minutes, and -60 is exactly -1 hour.
    const Case cases[] = {{135, "2 Hr(s)  15 Min(s)"}, {59, "0 Hr(s)  59 Min(s)"}, {60, "1 Hr(s)  0 Min(s)"},
                          {0, "0 Hr(s)  0 Min(s)"},    {-30, "-1 Hr(s)  30 Min(s)"}, {-60, "-1 Hr(s)  0 Min(s)"}};
    for (const Case& c : cases)
        EXPECT_EQ(MinutestoHours(c.minutes).toStdString(), c.expected) << c.minutes;
}

TEST_F(TaskListTest, PriorityNames)
{
    // Names match by exact case, so "low" is unknown. Unknown and empty names give 0, the same
    // code as "Top".
    const std::pair<const char*, int> cases[] = {{"Top", 0}, {"High", 1}, {"Normal", 2}, {"Low", 3}, {"low", 0}, {"", 0}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(GetPri(QString::fromLatin1(name)), code) << name;
}

TEST_F(TaskListTest, DescriptionPerHost)
{
    ReminderRec r = rec(1, Today.addDays(2));
    r.client_id = 7;
    r.ClientName = "Smith";
    r.accid = 8;
    r.ProjectName = "1001";
    r.listid = 9;
    r.ListName = "Golfers";
    r.theText = "Call";
    TaskListSettings planner;
    TaskListSettings contact;
    contact.person = 7;
    TaskListSettings project;
    project.project = 8;
    TaskListSettings list;
    list.list = 9;
    struct Case {
        const char* name;
        TaskListSettings settings;
        QString expected;
    };
    // Each host leaves out its own tag, since every row there would repeat it: a contact's list
    // drops the name, a project's the (P) part, a list's the (L) part. The dash before the text
    // stays as long as a tag remains.
    const Case cases[] = {
        {"planner", planner, "Smith (P) 1001 (L) Golfers - Call"},
        {"contact", contact, "(P) 1001 (L) Golfers - Call"},
        {"project", project, "Smith (L) Golfers - Call"},
        {"list", list, "Smith (P) 1001 - Call"},
    };
    for (const Case& c : cases) {
        const QString got = MakeTaskRow(r, 0, c.settings, context()).description;
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.toStdString();
    }
}

TEST_F(TaskListTest, HalfDoneWithoutTags)
{
    const TaskRow row = MakeTaskRow(rec(1, Today.addDays(1), {}, 50, 90), 0, {}, context());
    EXPECT_EQ(row.description, "50% Complete - item 1");
}

TEST_F(TaskListTest, MarksOfTheDay)
{
    struct Case {
        const char* name;
        ReminderRec rec;
        WhereFrom whereFrom;
        bool pastDue, dueToday, finished;
    };
    // Finished wins over past due, and a plan does not mark today's items. A record without a day
    // counts as past due, although the date order puts it last.
    const Case cases[] = {
        {"yesterday", rec(1, Today.addDays(-1)), WhereFrom::Ordinary, true, false, false},
        {"today", rec(2, Today), WhereFrom::Ordinary, false, true, false},
        {"today in a plan", rec(3, Today), WhereFrom::Project, false, false, false},
        {"tomorrow", rec(4, Today.addDays(1)), WhereFrom::Ordinary, false, false, false},
        {"finished yesterday", rec(5, Today.addDays(-1), {}, 100), WhereFrom::Ordinary, false, false, true},
        {"no day", rec(6, QDate()), WhereFrom::Ordinary, true, false, false},
    };
    for (const Case& c : cases) {
        TaskListSettings s;
        s.whereFrom = c.whereFrom;
        const TaskRow row = MakeTaskRow(c.rec, 0, s, context());
        EXPECT_EQ(row.pastDue, c.pastDue) << c.name;
        EXPECT_EQ(row.dueToday, c.dueToday) << c.name;
        EXPECT_EQ(row.finished, c.finished) << c.name;
    }
}

TEST_F(TaskListTest, DateMarkersWhenTheDateIsHidden)
{
    TaskListSettings todo;
    todo.listType = 1;
    todo.displayOldTasks = true;
    TaskListSettings shown = todo;
    shown.showDate = true;
    struct Case {
        const char* name;
        TaskListSettings settings;
        QDate day;
        QString expected;
    };
    // The marker stands in for a hidden date and appears only on past-due rows. The year is left
    // out when it is the current one.
    const Case cases[] = {
        {"this year", todo, QDate(2026, 2, 3), "(2/3) item 1"},
        {"earlier year", todo, QDate(2025, 12, 30), "(12/30/2025) item 1"},
        {"date column shown", shown, QDate(2026, 2, 3), "item 1"},
        {"not past due", todo, Today, "item 1"},
    };
    for (const Case& c : cases) {
        const QString got = MakeTaskRow(rec(1, c.day), 0, c.settings, context()).description;
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.toStdString();
    }
}

TEST_F(TaskListTest, WhenTextAndEmployee)
{
    TaskListSettings contact;
    contact.person = 7;
    ReminderRec r = rec(1, Today, QTime(9, 30));
    r.userid = 1;
    EXPECT_EQ(MakeTaskRow(r, 0, {}, context()).when, FormatShortDate(Today) + "  09:30 AM");
    EXPECT_EQ(MakeTaskRow(r, 0, {}, context()).assignedTo, "") << "no employee column in an untagged list";
    EXPECT_EQ(MakeTaskRow(r, 0, contact, context()).assignedTo, "Ann");
    // Under a project the time is dropped although the record has one, so the text is the bare
    // day.
    TaskListSettings project;
    project.project = 3;
    EXPECT_EQ(MakeTaskRow(r, 0, project, context()).when, FormatShortDate(Today)) << "a project's list shows the day";
}

TEST_F(TaskListTest, PhaseTreeAndCondensedKeepTheFirstLine)
{
    ReminderRec r = rec(1, Today.addDays(3));
    r.theText = "one\r\ntwo\r\nthree";
    TaskListSettings condensed;
    condensed.condensed = true;
    EXPECT_EQ(MakeTaskRow(r, 0, condensed, context()).description, "one (more...)");
    TaskListSettings plan;
    plan.whereFrom = WhereFrom::Project;
    plan.project = 4;
    // Each level of depth indents by two spaces: depth 2 gives four before the text, and the phase
    // at depth 1 below gets two before its label. The line break is cut whole, so no carriage
    // return is left before "(more...)".
    EXPECT_EQ(MakeTaskRow(r, 2, plan, context()).description, "    one (more...)");
    EXPECT_EQ(MakeTaskRow(r, 0, {}, context()).description, r.theText);
    ReminderRec phase = rec(2, Today);
    phase.isphase = 1;
    EXPECT_EQ(MakeTaskRow(phase, 1, plan, context()).assignedTo, "  [Phase]");
}

TEST_F(TaskListTest, ColumnSortTiesRunByIdAsNumber)
{
    // A negative result puts the first row first. The flag reads in opposite ways per column: true
    // is falling for When but A to Z for Description. Ties on the day follow the same direction by
    // id.
    const TaskRow a = MakeTaskRow(rec(9, Today), 0, {}, context());
    const TaskRow b = MakeTaskRow(rec(10, Today), 0, {}, context());
    const TaskRow later = MakeTaskRow(rec(2, Today.addDays(1)), 0, {}, context());
    EXPECT_LT(CompareTaskRows(a, b, TaskColumn::When, false), 0) << "rising: 9 before 10";
    EXPECT_GT(CompareTaskRows(a, b, TaskColumn::When, true), 0) << "falling: 10 before 9";
    EXPECT_LT(CompareTaskRows(later, a, TaskColumn::When, true), 0) << "true: latest first";
    EXPECT_LT(CompareTaskRows(a, later, TaskColumn::When, false), 0) << "false: earliest first";
    EXPECT_GT(CompareTaskRows(a, later, TaskColumn::Description, true), 0) << "true: text A to Z, 'item 2' first";
    EXPECT_LT(CompareTaskRows(a, later, TaskColumn::Description, false), 0) << "false: text Z to A";
}

} // namespace

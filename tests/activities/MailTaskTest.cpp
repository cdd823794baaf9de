/*
 * Writes reminders to a database and checks what the activity queries make of them. One part
 * follows a mail task from AddMailTask to its stored row, the list of its day and the busy days of
 * the calendar; the other fills the table directly through add() to test which days BusyDays
 * reports and for whom. The fixture prepares the office and the session before each test, with
 * user 1 logged on. Busy days are compared as day numbers counted from 1 March, so the visible
 * window runs from 1 to 42.
 */
#include "activities/MailTask.h"

#include "activities/ActivityQuery.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "ActivityTestOffice.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

/// The month the busy-day tests show: March 2026, from Sunday 1 March to Saturday 11 April (42 days).
const QDate MonthFirst(2026, 3, 1);
const QDate MonthLast(2026, 4, 11);
QDate march(int day) { return QDate(2026, 3, day); }

class MailTaskTest : public DbTest {
protected:
    // The base class has to open the database first, as the office is written into it.
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base only leaves the base's function, so it has to be
        // checked here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetUpActivityOffice(db(), m_session);
        // A workgroup (2) and equipment (3) the logged-on user sees.
        m_session.VisibleUsers.append({"Team", 2, int(UserKind::Workgroup), true});
        m_session.VisibleUsers.append({"Room", 3, int(UserKind::Equipment), false});
    }
    // The defaults describe an open, single item of user 1, and a test names only what differs.
    // Designated initializers must follow the order of these fields.
    struct Row {
        QDate day;
        int userid = 1;
        int status = 0;
        int isphase = 0;
        bool recurring = false;
        // Left unset it is stored as NULL; otherwise it holds the finished days of a series as ISO
        // text.
        QVariant completedDays;
        QDate endDate;
    };
    // Stores an untimed task. The weekday mask is taken from the day itself: dayOfWeek() gives 7
    // for Sunday, and 7 % 7 = 0 sets bit 0, while Monday sets bit 1. A recurring row therefore
    // repeats weekly on the weekday it starts on. The values are matched by position and must keep
    // the order of the question marks.
    void add(const Row& r)
    {
        db().Execute("INSERT INTO reminder (userid, StartD, IsTask, status, isphase, theText, client_id, accid, listid, "
                     "projpar, listpar, IsRecurring, RecurrenceType, Interval, DayOfWeekMask, RHasEnd, REndDate, "
                     "RCompleted, Type, Priority) VALUES (?, ?, ?, ?, ?, 'x', 0, 0, 0, 0, 0, ?, 1, 1, ?, ?, ?, ?, 1, 3)",
                     {r.userid, QDateTime(r.day, QTime(0, 0)), true, r.status, r.isphase, r.recurring,
                      1 << (r.day.dayOfWeek() % 7), r.endDate.isValid(),
                      r.endDate.isValid() ? QVariant(QDateTime(r.endDate, QTime(0, 0))) : QVariant(),
                      r.completedDays});
    }
    // A QSet has no fixed order, so the dates are sorted before they become numbers. 1 March gives
    // 1 and 5 April gives 36; a day before the window would show up as 0 or less.
    static QList<int> sorted(const QSet<QDate>& days)
    {
        QList<QDate> list(days.cbegin(), days.cend());
        std::sort(list.begin(), list.end());
        QList<int> out;
        for (const QDate& d : list)
            out << int(MonthFirst.daysTo(d)) + 1; // visible day numbers
        return out;
    }

    Session m_session;
};

// Reads the stored row back column by column, since the lists depend on these values: no start or
// end time makes it untimed, and status 0 makes it open.
TEST_P(MailTaskTest, AMailTaskIsAnOpenUntimedMailReminder)
{
    const int id = AddMailTask(db(), m_session, 7, "Check the payment of invoice 12", march(20));
    auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols("client_id").toInt(), 7);
    EXPECT_EQ(rs->Cols("userid").toInt(), 1);
    EXPECT_EQ(rs->Cols("StartD").toDateTime().date(), march(20));
    EXPECT_TRUE(rs->ColsWithNull("StartT").isNull());
    EXPECT_TRUE(rs->ColsWithNull("EndT").isNull());
    EXPECT_TRUE(rs->Cols("IsTask").toBool());
    EXPECT_EQ(rs->Cols("status").toInt(), 0);
    EXPECT_EQ(rs->Cols("Priority").toInt(), 3);
    EXPECT_EQ(rs->Cols("Type").toInt(), 2) << "\"Mail\" in the standard type list";
    EXPECT_EQ(rs->Cols("theText").toString(), "Check the payment of invoice 12");
    for (const char* alarm : {"AlarmT", "AlarmT2", "AlarmT3", "AlarmT4"})
        EXPECT_TRUE(rs->ColsWithNull(alarm).isNull()) << alarm;
}

// Written with no recurrence, it is a single activity like any other: the
// lists of its day show it and the planner's calendar marks the day.
TEST_P(MailTaskTest, AMailTaskStandsInTheListsOfItsDay)
{
    const int id = AddMailTask(db(), m_session, 7, "Check the payment of invoice 12", march(20));
    ActivityFilter day;
    day.from = day.to = march(20);
    day.userId = 1;
    QList<int> listed;
    for (const ReminderRec& r : LoadActivities(db(), m_session, day, {}, march(20), nullptr))
        listed << r.id;
    // The whole list is compared, so a second activity on that day would fail the test as well.
    EXPECT_EQ(listed, QList<int>{id});
    EXPECT_EQ(sorted(BusyDays(db(), m_session, 1, MonthFirst, MonthLast)), QList<int>{20});
}

// Finished items and phases do not mark a day. The weekly series from 1 March gives 1, 8, 22, 29
// and 36, with the 15th left out as done.
TEST_P(MailTaskTest, BusyDaysOfAMonth)
{
    add({.day = march(5)});
    add({.day = march(6), .status = 100});
    add({.day = march(7), .isphase = 1});
    add({.day = march(1), .recurring = true, .completedDays = march(15).toString(Qt::ISODate)});
    // This series and the next also fall on Sundays. If its end or the other's start were ignored,
    // they would mark the 15th, the one Sunday the series above leaves free.
    add({.day = QDate(2026, 2, 1), .recurring = true, .endDate = QDate(2026, 2, 27)});  // ended before the window
    add({.day = QDate(2026, 4, 12), .recurring = true});                                // starts after it
    add({.day = QDate(2026, 4, 11)});                                                  // the last visible day
    add({.day = QDate(2026, 2, 28)});                                                  // before the first one
    const QList<int> expected{1, 5, 8, 22, 29, 36, 42};
    EXPECT_EQ(sorted(BusyDays(db(), m_session, 1, MonthFirst, MonthLast)), expected)
        << "the 5th, the Sundays but the completed 15th, and 11 April (day 42)";
}

// Each owner has a day of his own, so the day numbers tell whose items were counted: 2 is
// unassigned, 3 the workgroup and 4 the equipment. Unassigned items count for people and
// workgroups but not for equipment.
TEST_P(MailTaskTest, BusyDaysFollowTheOwnerRule)
{
    add({.day = march(2), .userid = 0});
    add({.day = march(3), .userid = 2});
    add({.day = march(4), .userid = 3});
    struct Case {
        const char* name;
        int employee;
        QList<int> days;
    };
    const Case cases[] = {
        {"the logged-on user: his, the unassigned and his workgroup's", 1, {2, 3}},
        {"a workgroup: its own and the unassigned", 2, {2, 3}},
        {"equipment: only its own", 3, {4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(BusyDays(db(), m_session, c.employee, MonthFirst, MonthLast)), c.days) << c.name;
}

// Parameterized tests run only once they are instantiated; this gives them their database engines.
TAVRELL_BOTH_ENGINES(MailTaskTest);

} // namespace

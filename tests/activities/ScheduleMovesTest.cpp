/*
 * Checks what MoveActivities does to stored activities when they are dropped on another day or
 * time. Each test adds rows through the helpers of ScheduleDbTest, calls drop, and reads the rows
 * back from the database; the MoveOutcome and the messages recorded in m_messages show what the
 * user was told. The rules under test are that a drop succeeds or fails as a whole, that the
 * activities dragged together keep their distances, and that alarms follow their activity. Series
 * are the exception: they are left out while the rest of the drop goes on.
 */
#include "activities/ActivityEdit.h"
#include "activities/ScheduleMoves.h"
#include "foundation/AppMsgBox.h"

#include "ScheduleTestOffice.h"
#include "support/LocalTimeZone.h"
#include "support/RefusedWrites.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

class ScheduleMovesTest : public ScheduleDbTest {
protected:
    // Built anew for each drop, so changes that a test makes to the session, such as other rights,
    // count for the next move. The current day is the fixed Today, never the clock's.
    ActivityContext ctx() { return {.db = db(), .session = m_session, .stamps = *m_stamps, .today = Today}; }
    // A drop with a time is one on the day's schedule; std::nullopt changes the day and leaves the
    // clock times alone. The order of ids matters: the first one that can move is the lead, which
    // lands on the target time, and the others shift by the same amount.
    MoveOutcome drop(const QList<int>& ids, const QDate& day, std::optional<QTime> time)
    {
        return MoveActivities(ctx(), {.ids = ids, .day = day, .time = time});
    }
};

} // namespace

TEST_P(ScheduleMovesTest, TheEndAndTheAlarmsMoveWithTheStart)
{
    const int id = add({.start = at(9), .end = at(10), .alarm = QDateTime(Today, QTime(8, 45))});
    // The stamp is taken before the drop so that the last check can compare the two; a move that
    // did not touch it would stay unseen at other workstations.
    const QVariant before = m_stamps->GetScheduleChanged(1);
    const MoveOutcome outcome = drop({id}, Today, QTime(14, 0));
    EXPECT_EQ(outcome.moved, 1);
    EXPECT_EQ(timeOf(id, "StartT"), QTime(14, 0));
    EXPECT_EQ(timeOf(id, "EndT"), QTime(15, 0)) << "an activity of 9:00-10:00 dropped at 14:00 ends at 15:00";
    // The start moves by five hours, from 9:00 to 14:00, so the alarm of 8:45 goes to 13:45 and
    // still rings a quarter of an hour ahead.
    EXPECT_EQ(value(id, "AlarmT").toDateTime(), QDateTime(Today, QTime(13, 45)));
    EXPECT_NE(m_stamps->GetScheduleChanged(1), before) << "the owner's workstations must see the move";
}

TEST_P(ScheduleMovesTest, ManyMovedWaitForTheServerABoundedNumberOfTimes)
{
    QList<int> ids;
    for (int i = 0; i < 30; ++i)
        ids << add({.duration = 30});
    const qint64 trips = db().roundTrips();
    EXPECT_EQ(drop(ids, Today.addDays(1), std::nullopt).moved, 30);
    // The reads of the rows, the stamps and the commit, not one per row.
    if (db().engine() == Engine::PostgreSQL) {
        // With a separate wait for each of the 30 rows the count would be at least 30, so a limit
        // of 12 fails as soon as the updates are no longer sent together. The limit is set for
        // PostgreSQL alone; the day of each row is checked on either engine.
        EXPECT_LE(db().roundTrips() - trips, 12);
    }
    for (int id : ids)
        EXPECT_EQ(dayOf(id), Today.addDays(1)) << id;
}

TEST_P(ScheduleMovesTest, ARowTheServerRefusesMovesNothing)
{
    QList<int> ids;
    for (int i = 0; i < 10; ++i)
        ids << add({.duration = 30});
    // The last of the ten is refused, so rows before it may already have been written when the
    // error comes. Only a rollback of them all can leave every activity on Today.
    tavrell::test::refuseWrites(db(), "reminder", QStringLiteral("NEW.id = %1").arg(ids.last()));
    EXPECT_THROW(drop(ids, Today.addDays(1), std::nullopt), DbError);
    // The error must also leave no transaction open, or later work on this connection would run
    // inside it.
    EXPECT_EQ(db().transactionDepth(), 0);
    for (int id : ids)
        EXPECT_EQ(dayOf(id), Today) << id << ": the move is one whole";
}

TEST_P(ScheduleMovesTest, ABlockKeepsItsDistancesOnTheNextDay)
{
    const int nine = add({.start = at(9), .end = at(10)});
    const int later = add({.start = at(10, 30), .end = at(11)});
    const MoveOutcome outcome = drop({nine, later}, Today.addDays(1), QTime(14, 0));
    EXPECT_EQ(outcome.moved, 2);
    const struct {
        // The lead goes from 9:00 to 14:00, five hours on, so the second goes from 10:30 to 15:30
        // and keeps its half hour of distance from the first one's end. The day changes for both.
        int id;
        QTime start, end;
    } expected[] = {{nine, {14, 0}, {15, 0}}, {later, {15, 30}, {16, 0}}};
    for (const auto& e : expected) {
        EXPECT_EQ(dayOf(e.id), Today.addDays(1)) << e.id;
        EXPECT_EQ(timeOf(e.id, "StartT"), e.start) << e.id;
        EXPECT_EQ(timeOf(e.id, "EndT"), e.end) << e.id;
    }
}

TEST_P(ScheduleMovesTest, ADropThatWouldCrossMidnightMovesNothing)
{
    struct Case {
        const char* name;
        QTime leadStart, leadEnd;   ///< the lead, on Today
        QTime otherStart, otherEnd; ///< a second activity dragged with it; invalid: none
        QTime target;
    };
    // The shift is the target minus the lead's start. In the first case it is 11 hours and 17:00
    // would become 4:00 of the next day; in the second it is minus 11 hours and 8:00 would fall on
    // the day before. In the third, 9 hours take an end of 15:00 to exactly 24:00, which is
    // already too late. In the last, an end of 23:30 moved by an hour and a half would be 1:00.
    const Case cases[] = {
        {"a block whose later member would start after midnight", {9, 0}, {10, 0}, {17, 0}, {18, 0}, {20, 0}},
        {"a block whose earlier member would start before midnight", {20, 0}, {21, 0}, {8, 0}, {9, 0}, {9, 0}},
        {"a block whose later member would end after midnight", {9, 0}, {10, 0}, {14, 0}, {15, 0}, {18, 0}},
        {"one activity whose end would run into the next day", {22, 0}, {23, 30}, {}, {}, {23, 30}},
    };
    for (const Case& c : cases) {
        // The messages add up over the cases, and the check below expects exactly one text.
        m_messages.clear();
        const int lead = add({.start = at(c.leadStart.hour(), c.leadStart.minute()),
                              .end = at(c.leadEnd.hour(), c.leadEnd.minute())});
        QList<int> ids{lead};
        // An invalid start stands for no second activity, so that case drags the lead alone.
        if (c.otherStart.isValid())
            ids << add({.start = at(c.otherStart.hour(), c.otherStart.minute()),
                        .end = at(c.otherEnd.hour(), c.otherEnd.minute())});
        const MoveOutcome outcome = drop(ids, Today.addDays(1), c.target);
        EXPECT_TRUE(outcome.pastMidnight) << c.name;
        EXPECT_EQ(outcome.moved, 0) << c.name;
        EXPECT_EQ(m_messages.texts(), QStringList{"An activity cannot be moved past midnight."}) << c.name;
        EXPECT_EQ(dayOf(lead), Today) << c.name << ": nothing moves when one does not fit";
        EXPECT_EQ(timeOf(lead, "StartT"), c.leadStart) << c.name;
        EXPECT_EQ(timeOf(lead, "EndT"), c.leadEnd) << c.name;
        if (c.otherStart.isValid()) {
            EXPECT_EQ(timeOf(ids.last(), "StartT"), c.otherStart) << c.name;
            EXPECT_EQ(timeOf(ids.last(), "EndT"), c.otherEnd) << c.name;
        }
    }
}

TEST_P(ScheduleMovesTest, ABlockThatEndsAtTheLastMinuteStillMoves)
{
    const int nine = add({.start = at(9), .end = at(10)});
    // The lead moves ten hours, from 9:00 to 19:00, so 13:59 becomes 23:59. That is the latest end
    // a drop may give; one minute more would be midnight and would stop the whole drop.
    const int later = add({.start = at(12), .end = at(13, 59)});
    EXPECT_EQ(drop({nine, later}, Today, QTime(19, 0)).moved, 2);
    EXPECT_EQ(timeOf(later, "StartT"), QTime(22, 0));
    EXPECT_EQ(timeOf(later, "EndT"), QTime(23, 59));
    // A to-do whose duration would outrun the day takes no end, but moves.
    const int todo = add({.duration = 120});
    // Two hours from 23:00 would end at 1:00. An activity with a stored end would be refused here,
    // but a to-do only has a duration, so the move goes through and EndT stays empty.
    EXPECT_EQ(drop({todo}, Today.addDays(1), QTime(23, 0)).moved, 1);
    EXPECT_EQ(timeOf(todo, "StartT"), QTime(23, 0));
    EXPECT_EQ(timeOf(todo, "EndT"), QTime()) << "no end cut at midnight";
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join('|').toStdString();
}

TEST_P(ScheduleMovesTest, AnUntimedItemMakesEveryoneGoToTheTargetTime)
{
    const int timed = add({.start = at(9), .end = at(9, 30)});
    const int todo = add({.duration = 45});
    // The to-do has no start to measure a distance from, so the block rule gives way and both
    // start at 13:00. The timed one keeps its length of 30 minutes, while the to-do gets its end
    // from its duration: 13:00 plus 45 minutes is 13:45.
    EXPECT_EQ(drop({timed, todo}, Today, QTime(13, 0)).moved, 2);
    EXPECT_EQ(timeOf(timed, "StartT"), QTime(13, 0));
    EXPECT_EQ(timeOf(timed, "EndT"), QTime(13, 30));
    EXPECT_EQ(timeOf(todo, "StartT"), QTime(13, 0));
    EXPECT_EQ(timeOf(todo, "EndT"), QTime(13, 45)) << "a dropped untimed item takes its duration";
    EXPECT_FALSE(value(todo, "IsTask").toBool()) << "a dropped untimed item becomes timed";
}

TEST_P(ScheduleMovesTest, SeriesStayAndTheUserIsToldOnce)
{
    const int series = weekly(Today.addDays(-7));
    const int second = weekly(Today.addDays(-6), 11);
    const int a = add({.start = at(9)});
    const int b = add({.start = at(10)});

    // A drop of nothing but a series moves nothing, yet must still tell the user why.
    EXPECT_EQ(drop({series}, Today, QTime(15, 0)).moved, 0);
    ASSERT_EQ(m_messages.texts().size(), 1);
    EXPECT_EQ(m_messages.texts().first(), "Recurring reminders cannot be moved to a different day or time via drag and drop.");

    m_messages.clear();
    // A series comes first and another stands in the middle, so neither may serve as the lead.
    // That falls to a, which goes from 9:00 to 15:00; b follows by the same six hours, from 10:00
    // to 16:00. Two series are skipped but only one message appears.
    const MoveOutcome outcome = drop({series, a, second, b}, Today, QTime(15, 0));
    EXPECT_EQ(outcome.moved, 2);
    EXPECT_TRUE(outcome.recurringSkipped);
    EXPECT_EQ(m_messages.texts().size(), 1) << "one message per drop";
    EXPECT_EQ(timeOf(series, "StartT"), QTime(8, 0));
    EXPECT_EQ(timeOf(a, "StartT"), QTime(15, 0));
    EXPECT_EQ(timeOf(b, "StartT"), QTime(16, 0));
}

TEST_P(ScheduleMovesTest, ADropOnItsOwnPlaceChangesNothing)
{
    const int id = add({.start = at(9), .end = at(10)});
    // Other workstations read their schedules again when this stamp changes, so a drop that
    // changes nothing must leave it as it was.
    const QVariant stamp = m_stamps->GetDataChanged(ChangeKind::Schedule);
    EXPECT_EQ(drop({id}, Today, QTime(9, 0)).moved, 0);
    EXPECT_EQ(m_stamps->GetDataChanged(ChangeKind::Schedule), stamp);
}

TEST_P(ScheduleMovesTest, IdsAbove32767MoveLikeAnyOther)
{
    const int id = add({.start = at(9), .id = 40000});
    // The id takes the same way as in a real drag, from text to number to move. 32767 is the
    // largest signed 16-bit number, so 40000 would be lost in any step that still used one.
    EXPECT_EQ(drop(*ParseActivityDragText("40000"), Today, QTime(11, 0)).moved, 1);
    EXPECT_EQ(timeOf(id, "StartT"), QTime(11, 0));
}

TEST_P(ScheduleMovesTest, RightsAreCheckedBeforeAnythingMoves)
{
    struct Case {
        const char* name;
        int owner;
        QString rights; ///< the rights string; the workgroup right is 61
    };
    const QString all(245, u'1');
    QString noWorkgroup = all;
    // The index counts from 0, so this is the 62nd character. The other characters stay at 1,
    // which leaves this right as the one possible reason for the refusal.
    noWorkgroup[61] = u'0';
    // The first case has all rights and is refused because of the owner alone; the second differs
    // from it in the missing right. Together they show that the two checks are made separately.
    const Case cases[] = {
        {"an owner the user may not see", 4, all},
        {"a workgroup's activity without its right", 5, noWorkgroup},
    };
    for (const Case& c : cases) {
        m_session.rights.setLevelRights(c.rights);
        const int mine = add({.start = at(9)});
        const int guarded = add({.start = at(10), .userid = c.owner});
        m_messages.clear();
        // The permitted activity is named first, so a check made row by row while moving would
        // already have moved it. The times 13:00 and 14:00 both fit in the day, so midnight cannot
        // be the reason for the refusal.
        const MoveOutcome outcome = drop({mine, guarded}, Today.addDays(2), QTime(13, 0));
        EXPECT_TRUE(outcome.refused) << c.name;
        EXPECT_EQ(outcome.moved, 0) << c.name;
        EXPECT_EQ(dayOf(mine), Today) << c.name << ": nothing moves when one may not";
        EXPECT_EQ(dayOf(guarded), Today) << c.name;
        EXPECT_EQ(m_messages.texts().size(), 1) << c.name;
    }
}

TEST_P(ScheduleMovesTest, ADeclinedDoubleBookingMovesNothing)
{
    add({.start = at(14), .end = at(15), .text = "busy"});
    const int id = add({.start = at(9), .end = at(10)});
    m_messages.answer(vbNo);
    // The hour would run from 14:30 to 15:30 and overlap the busy one until 15:00, which brings up
    // the question. The answer has to be queued before the drop, because the question is asked
    // inside it.
    const MoveOutcome outcome = drop({id}, Today, QTime(14, 30));
    EXPECT_TRUE(outcome.declined);
    ASSERT_EQ(m_messages.titles().size(), 1);
    EXPECT_EQ(m_messages.titles().first(), "Scheduling Conflict");
    EXPECT_EQ(timeOf(id, "StartT"), QTime(9, 0));

    m_messages.answer(vbYes);
    // The same drop is repeated with Yes as the only difference, which shows that the refusal
    // above left the activity fit to be moved.
    EXPECT_EQ(drop({id}, Today, QTime(14, 30)).moved, 1) << "booking anyway moves it";
}

// While the double-booking question is up another workstation turns one
// alarm off and sets another: the move keeps both, the one set moved with
// the activity, and writes nothing else of what it read before.
TEST_P(ScheduleMovesTest, BookingAnywayKeepsTheAlarmsAnotherWorkstationSetMeanwhile)
{
    add({.start = at(14), .end = at(15), .text = "busy"});
    const int id = add({.start = at(9), .end = at(10), .alarm = QDateTime(Today, QTime(8, 45))});
    // This runs while the question is on screen, after the move has read its rows and before it
    // writes them, and so plays the part of the other workstation.
    m_messages.whileShown = [&] {
        db().Execute("UPDATE reminder SET AlarmT = NULL, AlarmT2 = ?, status = 100 WHERE id = ?",
                     {QDateTime(Today, QTime(8, 30)), id});
    };
    m_messages.answer(vbYes);
    EXPECT_EQ(drop({id}, Today, QTime(14, 30)).moved, 1);
    // The callback refers to the local id, so it is taken away once the question has been
    // answered.
    m_messages.whileShown = nullptr;
    EXPECT_EQ(timeOf(id, "StartT"), QTime(14, 30));
    EXPECT_TRUE(value(id, "AlarmT").isNull()) << "turned off meanwhile, it stays off";
    // The move is five and a half hours, from 9:00 to 14:30, so the new alarm of 8:30 becomes
    // 14:00. An alarm written from the old reading would be AlarmT at 14:15 instead.
    EXPECT_EQ(value(id, "AlarmT2").toDateTime(), QDateTime(Today, QTime(14, 0)));
    EXPECT_EQ(value(id, "status").toInt(), 100);
}

TEST_P(ScheduleMovesTest, MovedTogetherTheyDoNotConflictWithTheirOldPlaces)
{
    const int a = add({.start = at(9), .end = at(10)});
    const int b = add({.start = at(10), .end = at(11)});
    // a lands on b's old place: that place is being left.
    EXPECT_EQ(drop({a, b}, Today, QTime(10, 0)).moved, 2);
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join('|').toStdString();
    EXPECT_EQ(timeOf(b, "StartT"), QTime(11, 0));
}

TEST_P(ScheduleMovesTest, TheCalendarMovesTheDayOnly)
{
    const int id = add({.start = at(9), .end = at(10), .alarm = QDateTime(Today, QTime(8, 45))});
    const int series = weekly(Today.addDays(-7));
    // Without a time only the date part changes: the activity and its alarm both go three days on
    // and keep 9:00, 10:00 and 8:45. The series is skipped here as well, with a text that speaks
    // of the day only.
    const MoveOutcome outcome = drop({id, series}, Today.addDays(3), std::nullopt);
    EXPECT_EQ(outcome.moved, 1);
    EXPECT_EQ(dayOf(id), Today.addDays(3));
    EXPECT_EQ(timeOf(id, "StartT"), QTime(9, 0));
    EXPECT_EQ(timeOf(id, "EndT"), QTime(10, 0));
    EXPECT_EQ(value(id, "AlarmT").toDateTime(), QDateTime(Today.addDays(3), QTime(8, 45)));
    ASSERT_EQ(m_messages.texts().size(), 1);
    EXPECT_EQ(m_messages.texts().first(), "Recurring reminders cannot be moved to a different day via drag and drop.");
}

// An alarm moves with its activity by calendar days and keeps its clock
// time, also when the clocks change between the old day and the new one.
TEST_P(ScheduleMovesTest, AlarmsKeepTheirClockTimeAcrossAClockChange)
{
    struct Case {
        const char* name;
        const char* zone;
        QDate from;
        QDate to;
        std::optional<QTime> time; ///< none: moved on the month calendar
        QDateTime alarm;           ///< before the move, for a meeting at 9:00 on `from`
        QDateTime expected;
    };
    const QDate springBefore(2026, 3, 8);  // New York moves its clocks forward that night
    const QDate autumnBefore(2026, 11, 1); // and back that night
    // The alarm moves by whole calendar days and then by the change of clock time. For the drop at
    // a new time, 20:00 on March 7 goes seven days on to March 14, and the five hours from 9:00 to
    // 14:00 take it to 1:00 on March 15. Counting seven times 86400 seconds instead would make an
    // alarm moved over the spring change ring an hour late. Tokyo is the control, with no change
    // at all.
    const Case cases[] = {
        {"forward, the evening before", "America/New_York", springBefore, springBefore.addDays(7), std::nullopt,
         QDateTime(QDate(2026, 3, 7), QTime(20, 0)), QDateTime(QDate(2026, 3, 14), QTime(20, 0))},
        {"forward, moved back over it", "America/New_York", QDate(2026, 3, 15), QDate(2026, 3, 8), std::nullopt,
         QDateTime(QDate(2026, 3, 14), QTime(20, 0)), QDateTime(QDate(2026, 3, 7), QTime(20, 0))},
        {"forward, to a new time", "America/New_York", springBefore, springBefore.addDays(7), QTime(14, 0),
         QDateTime(QDate(2026, 3, 7), QTime(20, 0)), QDateTime(QDate(2026, 3, 15), QTime(1, 0))},
        {"back, the evening before", "America/New_York", autumnBefore, autumnBefore.addDays(7), std::nullopt,
         QDateTime(QDate(2026, 10, 31), QTime(20, 0)), QDateTime(QDate(2026, 11, 7), QTime(20, 0))},
        {"back, same day", "America/New_York", QDate(2026, 10, 31), autumnBefore, QTime(9, 0),
         QDateTime(QDate(2026, 10, 31), QTime(8, 45)), QDateTime(autumnBefore, QTime(8, 45))},
        // 2:30 AM is no time on the night the clocks go forward: the alarm
        // rings as far past the change, where it was lost.
        {"forward, onto the skipped hour", "America/New_York", QDate(2026, 3, 1), springBefore, std::nullopt,
         QDateTime(QDate(2026, 3, 1), QTime(2, 30)), QDateTime(springBefore, QTime(3, 30))},
        {"no clock change", "Asia/Tokyo", QDate(2026, 3, 2), QDate(2026, 3, 9), std::nullopt,
         QDateTime(QDate(2026, 3, 1), QTime(20, 0)), QDateTime(QDate(2026, 3, 8), QTime(20, 0))},
    };
    for (const Case& c : cases) {
        // The zone must stay in force for the whole round, because the row is written, moved and
        // read back under it.
        const LocalTimeZone zone(c.zone);
        // The zone is in force: a week over the change is an hour short of seven days.
        const qint64 week = QDateTime(QDate(2026, 3, 7), QTime(20, 0)).secsTo(QDateTime(QDate(2026, 3, 14), QTime(20, 0)));
        // This guards the test itself: if the zone had not taken effect, the week would last the
        // full 604800 seconds instead of 601200, and the New York cases would pass without ever
        // crossing a clock change.
        ASSERT_EQ(week, QByteArray(c.zone) == "Asia/Tokyo" ? 7 * 86400 : 7 * 86400 - 3600) << c.zone;
        const int id = add({.day = c.from, .start = at(9), .end = at(10), .alarm = c.alarm});
        ASSERT_EQ(drop({id}, c.to, c.time).moved, 1) << c.name;
        const QDateTime got = value(id, "AlarmT").toDateTime();
        EXPECT_EQ(got, c.expected) << c.name << " (" << c.zone << "): got "
                                   << got.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dayOf(id), c.to) << c.name;
    }
}

TAVRELL_BOTH_ENGINES(ScheduleMovesTest);

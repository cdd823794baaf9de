#include "foundation/DayClock.h"

#include "support/LocalTimeZone.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::test;

// The wait for the next day is the wall clock's: a day that summer time
// shortens or lengthens, and one whose midnight the zone skips (the day
// then starts at one o'clock).
TEST(DayClockTest, TheNextDayStartsAtTheLocalMidnightAcrossAChangeOfTime)
{
    constexpr qint64 hour = 3600 * 1000;
    const struct {
        const char* name;
        const char* zone;
        QDateTime now;
        qint64 msecs;
    } cases[] = {
        {"an ordinary day", "Europe/Berlin", QDateTime(QDate(2026, 3, 16), QTime(9, 0)), 15 * hour},
        {"summer time begins", "Europe/Berlin", QDateTime(QDate(2026, 3, 29), QTime(0, 0)), 23 * hour},
        {"summer time ends", "Europe/Berlin", QDateTime(QDate(2026, 10, 25), QTime(0, 0)), 25 * hour},
        {"a skipped midnight", "America/Santiago", QDateTime(QDate(2026, 9, 5), QTime(23, 0)), 1 * hour},
        {"the last moment", "Europe/Berlin", QDateTime(QDate(2026, 3, 16), QTime(23, 59, 59, 999)), 1},
    };
    // The open planner and start page ask every minute: nothing of it may
    // reach the program's log ("Ignoring offset ... passed with Qt::LocalTime").
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    for (const auto& c : cases) {
        const LocalTimeZone zone(c.zone);
        const QDateTime local(c.now.date(), c.now.time());
        EXPECT_EQ(DayClock::msecsToNextDay(local), c.msecs) << c.name;
        const QDateTime fixed(c.now.date(), c.now.time(), Qt::OffsetFromUTC, 3600);
        EXPECT_EQ(DayClock::msecsToNextDay(fixed), fixed.msecsTo(QDateTime(c.now.date().addDays(1), QTime(0, 0), Qt::OffsetFromUTC, 3600)))
            << c.name << " at a fixed offset";
    }
    qInstallMessageHandler(before);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(" | ").toStdString();
}

// The day turns once, when the clock read is in another day; a clock set
// back a day turns it back, so the view never stays in a day that is not
// the machine's.
TEST(DayClockTest, ACheckTurnsTheDayOnlyWhenTheDateMoved)
{
    QDateTime now(QDate(2026, 3, 16), QTime(23, 0));
    DayClock clock([&now] { return now; });
    QSignalSpy turned(&clock, &DayClock::dayTurned);
    EXPECT_EQ(clock.today(), QDate(2026, 3, 16));
    now = now.addSecs(30 * 60);
    clock.check();
    EXPECT_EQ(turned.count(), 0);
    now = QDateTime(QDate(2026, 3, 17), QTime(0, 0));
    clock.check();
    clock.check();
    ASSERT_EQ(turned.count(), 1);
    EXPECT_EQ(turned[0][0].toDate(), QDate(2026, 3, 16));
    EXPECT_EQ(turned[0][1].toDate(), QDate(2026, 3, 17));
    EXPECT_EQ(clock.today(), QDate(2026, 3, 17));
    now = QDateTime(QDate(2026, 3, 16), QTime(23, 59));
    clock.check();
    EXPECT_EQ(turned.count(), 2);
    EXPECT_EQ(clock.today(), QDate(2026, 3, 16));
}

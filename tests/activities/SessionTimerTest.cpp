/*
 * Checks the session timer at two levels: the clock that counts seconds and rounds them to
 * minutes, and the window whose buttons drive that clock and hand the result on. Time comes from a
 * variable the test moves forward, so hours pass without sleeping. The window tests go through one
 * fixture, which opens the window with callbacks that record what they receive. A test sets its
 * choices, opens the window, clicks and waits, then compares the label text and the recorded
 * entries.
 */
#include "activities/SessionClock.h"
#include "activities/ui/ActivitiesInstall.h"
#include "activities/ui/frmTimer.h"
#include "controls/RecordPicker.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace tavrell::activities;

namespace {

// A fixed instant keeps the expected start and end times independent of when the tests run.
const QDateTime TimerStart(QDate(2026, 3, 16), QTime(9, 0, 0));

TEST(SessionClockTest, BuildTimeReadsHoursMinutesAndSeconds)
{
    struct Case {
        const char* name;
        qint64 seconds;
        const char* text;
    };
    const Case cases[] = {
        {"zero", 0, "0:00:00"},
        {"one hour, one minute, one second", 3661, "1:01:01"},
        {"last second of a day", 86399, "23:59:59"},
        {"a whole day", 86400, "24:00:00"},
        {"more than four days", 100 * 3600 + 5, "100:00:05"},
    };
    // Hours run on past a day instead of wrapping: 360005 seconds are 100 hours and 5 seconds, so
    // the text is 100:00:05. Minutes and seconds keep two digits, hours are not padded.
    for (const Case& c : cases)
        EXPECT_EQ(SessionClock::BuildTime(c.seconds).toStdString(), c.text) << c.name;
}

TEST(SessionClockTest, MinutesRoundHalvesToEven)
{
    struct Case {
        const char* name;
        qint64 seconds;
        int history;
        int charge;
    };
    // An exact half goes to the even minute: 90 s is 1.5 and gives 2, 150 s is 2.5 and also gives
    // 2, while 160 s is about 2.67 and gives 3. A charge differs from a history entry in its
    // minimum: 20 s rounds to 0 for history but is charged as 1. With nothing timed, both stay 0.
    const Case cases[] = {
        {"nothing timed", 0, 0, 0},     {"20 seconds", 20, 0, 1},      {"29 seconds", 29, 0, 1},
        {"90 seconds", 90, 2, 2},       {"150 seconds", 150, 2, 2},    {"2 minutes 40 seconds", 160, 3, 3},
    };
    for (const Case& c : cases) {
        QDateTime now = TimerStart;
        // The clock reads the time through a reference to the local variable, so assigning to it
        // is what makes time pass. The variable is declared first and so outlives the clock.
        SessionClock clock([&now] { return now; });
        clock.start();
        now = now.addSecs(c.seconds);
        clock.pause();
        EXPECT_EQ(clock.historyMinutes(), c.history) << c.name;
        EXPECT_EQ(clock.chargeMinutes(), c.charge) << c.name;
    }
}

TEST(SessionClockTest, StartWhileRunningKeepsTheSecondsCounted)
{
    QDateTime now = TimerStart;
    SessionClock clock([&now] { return now; });
    clock.start();
    now = now.addSecs(50);
    // A second start must carry over the 50 seconds already running; if it merely began again,
    // elapsed would be 10 rather than 60.
    clock.start();
    now = now.addSecs(10);
    EXPECT_EQ(clock.elapsed(), 60);
    EXPECT_EQ(clock.sessionStart(), TimerStart) << "the session began with the first start";
}

TEST(SessionClockTest, TheEndTimeMarksOnlyTheFirstPause)
{
    QDateTime now = TimerStart;
    SessionClock clock([&now] { return now; });
    clock.start();
    now = now.addSecs(30);
    clock.pause();
    EXPECT_EQ(clock.endTime(), now);
    clock.pause();
    EXPECT_FALSE(clock.endTime().isValid()) << "pause pressed twice";

    // Reset must drop the 30 seconds and the pauses counted so far; the 10 seconds expected at the
    // end are just the two runs of 5 that follow.
    clock.reset();
    clock.start();
    now = now.addSecs(5);
    clock.pause();
    clock.start();
    now = now.addSecs(5);
    clock.pause();
    EXPECT_FALSE(clock.endTime().isValid()) << "start, pause, start, pause";
    EXPECT_EQ(clock.elapsed(), 10);
}

// Holds the simulated time, the contact to be picked and the lists the window's callbacks fill.
// Tests call open() first, since the other helpers use the window it creates.
class SessionTimerWindowTest : public ::testing::Test {
protected:
    frmTimer& open(bool charge = false)
    {
        TimerServices services;
        // The charge callback stays empty unless asked for, and the window decides from that
        // whether to show its Charge button.
        if (charge)
            services.createCharge = [this](const TimedCharge& c, QWidget*) {
                m_charges << c;
                return true;
            };
        services.clock = [this] { return m_now; };
        // The choice between the two pickers is made here, so m_pick has to be set before open().
        // The fallback reads m_pickedContact at the moment of the pick.
        services.pickContact = m_pick ? m_pick : [this](QWidget*) {
            ++m_picks;
            return m_pickedContact;
        };
        services.createHistory = [this](const TimedHistory& entry, QWidget*) {
            m_entries << entry;
            return true;
        };
        m_timer = std::make_unique<frmTimer>(std::move(services));
        // The unique_ptr owns the window; if closing also deleted it, it would be destroyed twice.
        m_timer->setAttribute(Qt::WA_DeleteOnClose, false);
        m_timer->show();
        return *m_timer;
    }
    // Moves the time first, then ticks by hand so that the label reads the new time. With the
    // timer stopped there is no tick, as in the running program, and the label keeps its text.
    void wait(int seconds)
    {
        m_now = m_now.addSecs(seconds);
        // What the window's one-second tick shows.
        if (m_timer->TimerTimer->isActive())
            m_timer->tick();
    }
    QString shown() const { return m_timer->lblTimer->text(); }

    QDateTime m_now = TimerStart;
    // 0 stands for no contact chosen.
    int m_pickedContact = 7;
    std::function<int(QWidget*)> m_pick; ///< the program's own pick, when set
    int m_picks = 0;
    QList<TimedHistory> m_entries;
    QList<TimedCharge> m_charges;
    // Declared last, so the window is destroyed before the time and the lists its callbacks refer
    // to.
    std::unique_ptr<frmTimer> m_timer;
};

TEST_F(SessionTimerWindowTest, TwoMinutesFortySecondsMakeAThreeMinuteEntry)
{
    frmTimer& timer = open();
    EXPECT_EQ(shown(), "0:00:00");
    EXPECT_EQ(timer.windowTitle(), "Session Timer");
    EXPECT_EQ(timer.cmdStartTimer->toolTip(), "Start Timer");
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    EXPECT_TRUE(timer.TimerTimer->isActive());
    EXPECT_EQ(timer.TimerTimer->interval(), 1000);
    wait(160);
    EXPECT_EQ(shown(), "0:02:40");
    QTest::mouseClick(timer.cmdAddHistory, Qt::LeftButton);
    EXPECT_FALSE(timer.TimerTimer->isActive()) << "Create History pauses the clock";
    ASSERT_EQ(m_entries.size(), 1);
    EXPECT_EQ(m_entries[0].contactId, 7);
    EXPECT_EQ(m_entries[0].minutes, 3);
    EXPECT_EQ(m_entries[0].startTime.toDateTime(), TimerStart);
    EXPECT_EQ(m_entries[0].day, TimerStart.date());
}

// The entry is still written at zero minutes: 29 s rounds down, and history has no one-minute
// minimum.
TEST_F(SessionTimerWindowTest, TwentyNineSecondsMakeAZeroMinuteEntry)
{
    frmTimer& timer = open();
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    wait(29);
    QTest::mouseClick(timer.cmdAddHistory, Qt::LeftButton);
    ASSERT_EQ(m_entries.size(), 1);
    EXPECT_EQ(m_entries[0].minutes, 0);
}

TEST_F(SessionTimerWindowTest, PauseTwiceAndResume)
{
    frmTimer& timer = open();
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    wait(10);
    QTest::mouseClick(timer.cmdStopTimer, Qt::LeftButton);
    QTest::mouseClick(timer.cmdStopTimer, Qt::LeftButton);
    EXPECT_FALSE(timer.clock().endTime().isValid()) << "pause pressed twice empties the end time";
    wait(100);
    EXPECT_EQ(shown(), "0:00:10") << "a paused clock stands";
    // Resuming shows whether the 100 paused seconds leaked in: 10 + 5 must give 15, not 115.
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    wait(5);
    EXPECT_EQ(shown(), "0:00:15");
    EXPECT_EQ(timer.clock().sessionStart(), TimerStart) << "resuming keeps the session's start";
}

TEST_F(SessionTimerWindowTest, ResetWhileRunningCountsOnFromZeroWithoutASessionStart)
{
    frmTimer& timer = open();
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    wait(40);
    QTest::mouseClick(timer.cmdReset, Qt::LeftButton);
    EXPECT_EQ(shown(), "0:00:00");
    EXPECT_TRUE(timer.TimerTimer->isActive()) << "the clock goes on";
    // The 40 seconds before the reset are gone, so 70 s make 1 minute; with them it would be 110 s
    // and 2 minutes.
    wait(70);
    EXPECT_EQ(shown(), "0:01:10");
    QTest::mouseClick(timer.cmdAddHistory, Qt::LeftButton);
    ASSERT_EQ(m_entries.size(), 1);
    EXPECT_EQ(m_entries[0].minutes, 1);
    EXPECT_TRUE(m_entries[0].startTime.isNull()) << "the dialog then takes the current time";
}

TEST_F(SessionTimerWindowTest, StartPressedWhileRunningKeepsTheRunningSeconds)
{
    frmTimer& timer = open();
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    wait(50);
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    wait(10);
    EXPECT_EQ(shown(), "0:01:00");
}

TEST_F(SessionTimerWindowTest, ADayAndMoreIsShownInFull)
{
    frmTimer& timer = open();
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    wait(25 * 3600 + 61);
    EXPECT_EQ(shown(), "25:01:01");
}

TEST_F(SessionTimerWindowTest, NoContactChosenWritesNothing)
{
    m_pickedContact = 0;
    frmTimer& timer = open();
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    // Five minutes are timed so that the missing entry can be due to nothing but the missing
    // contact.
    wait(300);
    QTest::mouseClick(timer.cmdAddHistory, Qt::LeftButton);
    EXPECT_EQ(m_picks, 1);
    EXPECT_TRUE(m_entries.isEmpty());
}

TEST_F(SessionTimerWindowTest, NoChargeButtonWithoutAChargeEditor)
{
    frmTimer& timer = open();
    QStringList tips;
    // The tool tips of the visible buttons stand for what the user sees; a button that exists but
    // is hidden is left out.
    for (QToolButton* button : timer.findChildren<QToolButton*>())
        if (button->isVisible())
            tips << button->toolTip();
    EXPECT_EQ(tips, (QStringList{"Start Timer", "Pause Timer", "Reset Timer", "Create History..."}));
}

TEST_F(SessionTimerWindowTest, ChargePausesAndHandsOnTheTimedSpan)
{
    frmTimer& timer = open(true);
    QStringList tips;
    for (QToolButton* button : timer.findChildren<QToolButton*>())
        if (button->isVisible())
            tips << button->toolTip();
    EXPECT_EQ(tips, (QStringList{"Start Timer", "Pause Timer", "Reset Timer", "Charge...", "Create History..."}));

    struct Case { const char* name; int seconds; int minutes; };
    // 40000 minutes exceed 32767, the largest signed 16-bit value, while the 2400000 seconds still
    // fit an int.
    const Case cases[] = {
        {"under a minute counts as one", 20, 1},
        {"half a minute more: to the even minute", 150, 2},
        {"past 16 bits of minutes", 40000 * 60, 40000},
    };
    for (const Case& c : cases) {
        m_charges.clear();
        // Each round needs a fresh session: without the reset, the seconds would add up, the start
        // would stay that of the first round, and the later pause would empty the end time.
        QTest::mouseClick(timer.cmdReset, Qt::LeftButton);
        const QDateTime start = m_now;
        QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
        wait(c.seconds);
        QTest::mouseClick(timer.cmdCharge, Qt::LeftButton);
        EXPECT_FALSE(timer.TimerTimer->isActive()) << c.name << ": Charge pauses the clock";
        ASSERT_EQ(m_charges.size(), 1) << c.name;
        EXPECT_EQ(m_charges[0].minutes, c.minutes) << c.name;
        EXPECT_EQ(m_charges[0].accountId, 0) << c.name;
        EXPECT_EQ(m_charges[0].startTime, start) << c.name;
        EXPECT_EQ(m_charges[0].endTime, m_now) << c.name;
        EXPECT_TRUE(m_charges[0].description.isEmpty()) << c.name;
    }
}

// The Find dialog, as the user meets it, over a contact deleted at another
// workstation after its search listed it: a caller that keeps what it is
// handed has it refused and goes on with the next choice (here, Cancel);
// any other caller is handed it, for its view to refuse.
class GoneSinceTheSearchPicker : public tavrell::controls::RecordPicker {
public:
    // Returns -1 without touching the lists when the caller wants unavailable records refused,
    // otherwise 1 with the deleted contact's id and name. Counting the calls shows whether a
    // caller asks again.
    int PickRecord(const tavrell::controls::PickRequest& request, QList<int>& ids, QStringList& names) override
    {
        ++picks;
        if (request.refuseUnavailable)
            return -1;
        ids = {gone};
        names = {QStringLiteral("Gail Gone")};
        return 1;
    }
    int QuickEntry(tavrell::RecordKind, const QString&, QString&) override { return 0; }
    int gone = 41;
    int picks = 0;
};

TEST_F(SessionTimerWindowTest, AContactDeletedSinceTheSearchGetsNoTimedHistory)
{
    GoneSinceTheSearchPicker picker;
    tavrell::controls::RecordPicker* before = tavrell::controls::recordPicker();
    tavrell::controls::setRecordPicker(&picker);
    // The installed picker is a pointer to a local object, so the former one must be put back on
    // every way out of the test. The guard is declared after the picker and therefore runs before
    // it is destroyed.
    const auto restore = qScopeGuard([before] { tavrell::controls::setRecordPicker(before); });
    // The timer of the program: its contact comes from the installed Find dialog.
    m_pick = pickTimerContact;
    frmTimer& timer = open();
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    wait(300);
    QTest::mouseClick(timer.cmdAddHistory, Qt::LeftButton);
    EXPECT_EQ(picker.picks, 1);
    EXPECT_TRUE(m_entries.isEmpty()) << "a history entry for contact " << m_entries.value(0).contactId;
}

} // namespace

/*
 * Checks the alarm list against a database: which stored alarms are loaded, when they are due, and
 * what each answer does to the list and the table. A test inserts activities by SQL, calls
 * LoadAlarms to build the entries, then sets a clock by hand and runs CheckAlarms, which passes
 * due alarms to a scripted presenter. Results are read from the notices shown, the entries in
 * memory and the alarm columns. Some tests change rows between load and check, as another
 * workstation would.
 */
#include "activities/Alarms.h"

#include "AlarmTestSupport.h"
#include "foundation/DBase.h"
#include "foundation/DateMath.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::activities::test;
using namespace tavrell::test;

namespace {

const QDateTime Nine(QDate(2026, 3, 16), QTime(9, 0));

class AlarmsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Me, my workgroup, another employee, a workgroup I am not in.
        m_session.VisibleUsers = {{"Ann", 1, 0, false}, {"Team", 2, 1, true}, {"Bob", 3, 0, false},
                                  {"Other team", 4, 1, false}};
        m_now = Nine;
        // The clock is a lambda that reads m_now at each call, so a test moves time by assigning
        // m_now. The options pointer is null here; LoadingRefreshesTheSlotLength builds its own
        // Alarms to pass one.
        m_alarms = std::make_unique<Alarms>(db(), m_session, nullptr, [this] { return m_now; });
        m_alarms->setPresenter(&m_presenter);
    }
    // Inserts one activity and returns its key. The position in alarms is the slot: {Ten,
    // QVariant(), Ten.addSecs(60)} fills AlarmT and AlarmT3 and leaves the other two NULL. A
    // userid of 0 makes the activity unassigned.
    int activity(int userid, const QList<QVariant>& alarms, const QString& text = "Call", int clientId = 0)
    {
        QVariantList values{userid, text, clientId, QDateTime(QDate(2026, 3, 16), QTime(0, 0)),
                            QDateTime(QDate(1899, 12, 30), QTime(9, 30)), QDateTime(QDate(1899, 12, 30), QTime(10, 15)), 5};
        for (int i = 0; i < 4; ++i)
            values << (i < alarms.size() ? alarms[i] : QVariant());
        return int(db().insertReturningKey(
            "INSERT INTO reminder (userid, theText, client_id, StartD, StartT, EndT, Type, AlarmT, AlarmT2, AlarmT3, AlarmT4) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            values));
    }
    // Reads the table and not the entries, to tell what an answer wrote: a turned off alarm is
    // NULL there, a snoozed one keeps its time.
    QVariant alarmColumnValue(int id, const QString& column)
    {
        return db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->ColsWithNull(column);
    }
    QStringList shownTexts()
    {
        QStringList out;
        for (const AlarmNotice& n : m_presenter.shown)
            out << QStringLiteral("%1/%2").arg(n.text).arg(n.slot);
        return out;
    }
    void checkAt(const QDateTime& when)
    {
        m_now = when;
        m_alarms->CheckAlarms();
    }

    Session m_session;
    QDateTime m_now;
    ScriptedAlarms m_presenter;
    // Declared last so that it is destroyed first, while the clock value and the presenter it was
    // given still exist.
    std::unique_ptr<Alarms> m_alarms;
};

const QDateTime Ten(QDate(2026, 3, 16), QTime(10, 0));

TEST_P(AlarmsTest, LoadsMineUnassignedAndMyWorkgroupsOnly)
{
    const int mine = activity(1, {Ten, QVariant(), Ten.addSecs(60)});
    const int unassigned = activity(0, {QVariant(), QVariant(), QVariant(), Ten});
    const int team = activity(2, {Ten});
    activity(3, {Ten});
    activity(4, {Ten});
    activity(1, {});
    m_alarms->LoadAlarms();
    QStringList loaded;
    for (const AlarmEntry& e : m_alarms->entries())
        loaded << QStringLiteral("%1/%2").arg(e.reminderId).arg(e.slot);
    EXPECT_EQ(loaded, QStringList({QString("%1/0").arg(mine), QString("%1/2").arg(mine),
                                   QString("%1/3").arg(unassigned), QString("%1/0").arg(team)}));
    EXPECT_EQ(m_alarms->entries().first().alarmTime, Ten);
    // FindAlarm gives an index into entries(): slot 2 of this activity comes second, so 1. A slot
    // without an entry gives -1, which must be ruled out before indexing.
    EXPECT_EQ(m_alarms->FindAlarm(mine, 2), 1);
    EXPECT_EQ(m_alarms->FindAlarm(mine, 1), -1);
}

// The alarm time must be earlier than the current time cut to whole seconds: at 10:00:00.500 the
// comparison is 10:00:00 against 10:00:00 and nothing rings; at 10:00:01 it does.
TEST_P(AlarmsTest, DueMeansBeforeTheCurrentSecond)
{
    struct C { const char* name; QDateTime now; int shown; };
    const C cases[] = {
        {"before", Ten.addSecs(-1), 0},
        {"on", Ten, 0},
        {"on, within the second", Ten.addMSecs(500), 0},
        {"after", Ten.addSecs(1), 1},
    };
    for (const C& c : cases) {
        db().Execute("DELETE FROM reminder");
        m_presenter.shown.clear();
        activity(1, {Ten});
        m_alarms->LoadAlarms();
        checkAt(c.now);
        EXPECT_EQ(m_presenter.shown.size(), c.shown) << c.name;
    }
}

TEST_P(AlarmsTest, FourDueAlarmsGiveFourWindowsInOneCheck)
{
    activity(1, {Nine, Nine, Nine, Nine}, "four");
    m_alarms->LoadAlarms();
    checkAt(Ten);
    EXPECT_EQ(shownTexts(), QStringList({"four/0", "four/1", "four/2", "four/3"}));
    checkAt(Ten.addSecs(30));
    EXPECT_EQ(m_presenter.shown.size(), 4) << "turned off alarms never come back";
}

TEST_P(AlarmsTest, TurningOffClearsOnlyThatSlot)
{
    const int id = activity(1, {Nine, Nine.addSecs(60), Ten.addSecs(3600), Ten.addSecs(3600)});
    m_alarms->LoadAlarms();
    // Answers are used in the order the alarms ring: slot 0 is snoozed, slot 1 is turned off.
    // Slots 2 and 3 are set for 11:00, so the 10:00 check leaves them alone.
    m_presenter.answers = {{false, 0}, {true, 0}};
    checkAt(Ten);
    EXPECT_FALSE(alarmColumnValue(id, "AlarmT").isNull()) << "snoozed: the table keeps it";
    EXPECT_TRUE(alarmColumnValue(id, "AlarmT2").isNull());
    EXPECT_FALSE(alarmColumnValue(id, "AlarmT3").isNull());
    EXPECT_FALSE(alarmColumnValue(id, "AlarmT4").isNull());
}

TEST_P(AlarmsTest, ASnoozeShowsTheAlarmAgainAfterItsMinutes)
{
    const int id = activity(1, {Nine});
    m_alarms->LoadAlarms();
    m_presenter.answers = {{false, 4}};  // 1 Hour
    checkAt(Ten);
    ASSERT_EQ(m_presenter.shown.size(), 1);
    // The snooze counts from the current time, not from the stored one: 10:00 plus 60 minutes
    // gives 11:00. Only the entry in memory carries it; AlarmT stays at 9:00.
    const AlarmEntry& e = m_alarms->entries()[m_alarms->FindAlarm(id, 0)];
    EXPECT_EQ(e.alarmTime, Ten.addSecs(3600));
    EXPECT_FALSE(e.fired);
    EXPECT_EQ(alarmColumnValue(id, "AlarmT").toDateTime(), Nine);
    checkAt(Ten.addSecs(3600));
    EXPECT_EQ(m_presenter.shown.size(), 1) << "on the snoozed time: not yet";
    checkAt(Ten.addSecs(3601));
    EXPECT_EQ(m_presenter.shown.size(), 2);
}

// Loading activities rebuilds the list; a snoozed or fired alarm whose stored
// time did not change keeps its state, one whose time changed is armed anew.
TEST_P(AlarmsTest, ARebuildKeepsSnoozesAndFiredFlagsOfUnchangedAlarms)
{
    const int kept = activity(1, {Nine}, "kept");
    const int moved = activity(1, {Nine}, "moved");
    m_alarms->LoadAlarms();
    m_presenter.answers = {{false, 4}, {false, 4}};
    checkAt(Ten);
    // Both alarms are now snoozed to 11:00. Only the stored time of the second changes, to 10:01,
    // so the reload drops its snooze and it rings again at 10:02, while the first waits for 11:00.
    db().Execute("UPDATE reminder SET AlarmT = ? WHERE id = ?", {Ten.addSecs(60), moved});
    m_alarms->LoadAlarms();
    EXPECT_EQ(m_alarms->entries()[m_alarms->FindAlarm(kept, 0)].alarmTime, Ten.addSecs(3600));
    EXPECT_EQ(m_alarms->entries()[m_alarms->FindAlarm(moved, 0)].alarmTime, Ten.addSecs(60));
    checkAt(Ten.addSecs(120));
    EXPECT_EQ(shownTexts(), QStringList({"kept/0", "moved/0", "moved/0"}));
}

TEST_P(AlarmsTest, UpdateAlarmsArmsReArmsAndDisarms)
{
    const int id = activity(1, {Nine});
    m_alarms->LoadAlarms();
    checkAt(Ten);  // turned off
    ASSERT_TRUE(m_alarms->entries()[0].fired);
    const QDateTime later = Ten.addSecs(600);
    // Slots 0 and 2 get 10:10. Slot 0 has a fired entry, which is armed again; slot 2 has none and
    // gets one. A null time for a slot without an entry adds nothing, as slot 1 shows.
    m_alarms->UpdateAlarms(id, {later, QDateTime(), later, QDateTime()});
    EXPECT_FALSE(m_alarms->entries()[m_alarms->FindAlarm(id, 0)].fired) << "re-armed";
    EXPECT_EQ(m_alarms->entries()[m_alarms->FindAlarm(id, 2)].alarmTime, later) << "appended";
    EXPECT_EQ(m_alarms->FindAlarm(id, 1), -1);
    // Passing no times disarms by marking the entries fired; they stay in the list. The check at
    // 10:11 would otherwise ring both.
    m_alarms->UpdateAlarms(id, {});
    for (const AlarmEntry& e : m_alarms->entries())
        EXPECT_TRUE(e.fired) << e.slot;
    checkAt(later.addSecs(60));
    EXPECT_EQ(m_presenter.shown.size(), 1);
}

TEST_P(AlarmsTest, AnAlarmOfADeletedActivityFiresWithoutAWindow)
{
    const int id = activity(1, {Nine});
    m_alarms->LoadAlarms();
    db().Execute("DELETE FROM reminder WHERE id = ?", {id});
    // The entry outlives its row, so the check finds no activity to show. Marking the entry fired
    // keeps later checks from taking it up again.
    checkAt(Ten);
    EXPECT_TRUE(m_presenter.shown.isEmpty());
    EXPECT_TRUE(m_alarms->entries()[0].fired);
}

// Deleted at another workstation while its window was up: turning it off
// is no error, and the alarms due after it in the same check still ring.
TEST_P(AlarmsTest, TurningOffTheAlarmOfAnActivityDeletedWhileShownIsQuiet)
{
    const int gone = activity(1, {Nine}, "deleted meanwhile");
    activity(1, {Nine}, "next");
    m_alarms->LoadAlarms();
    m_presenter.during = [&](const AlarmNotice& n) {
        if (n.text == "deleted meanwhile")
            db().Execute("DELETE FROM reminder WHERE id = ?", {gone});
    };
    EXPECT_NO_THROW(checkAt(Ten));
    EXPECT_EQ(shownTexts(), QStringList({"deleted meanwhile/0", "next/0"}));
    EXPECT_TRUE(m_alarms->entries()[m_alarms->FindAlarm(gone, 0)].fired);
    m_presenter.during = {};
    checkAt(Ten.addSecs(30));
    EXPECT_EQ(m_presenter.shown.size(), 2) << "dealt with";
}

// Another workstation gave the activity to someone else after the list was built.
TEST_P(AlarmsTest, AnAlarmRingsOnlyWhileItsActivityIsStillTheUsers)
{
    struct C { const char* name; int owner; bool rings; };
    const C cases[] = {
        {"another employee", 3, false},
        {"a workgroup I am not in", 4, false},
        {"my workgroup", 2, true},
        {"unassigned", 0, true},
    };
    for (const C& c : cases) {
        db().Execute("DELETE FROM reminder");
        m_presenter.shown.clear();
        const int id = activity(1, {Nine});
        m_alarms->LoadAlarms();
        db().Execute("UPDATE reminder SET userid = ? WHERE id = ?", {c.owner, id});
        checkAt(Ten);
        EXPECT_EQ(m_presenter.shown.size(), c.rings ? 1 : 0) << c.name;
        // When it rings, the default answer turns it off and clears AlarmT. When it does not,
        // AlarmT keeps 9:00 for the new owner, though the entry here is dealt with too.
        EXPECT_EQ(alarmColumnValue(id, "AlarmT").isNull(), c.rings) << c.name << ": only my answer clears it";
        checkAt(Ten.addSecs(30));
        EXPECT_EQ(m_presenter.shown.size(), c.rings ? 1 : 0) << c.name << ": dealt with";
    }
}

TEST_P(AlarmsTest, TheNoticeShowsTheActivityAndItsContact)
{
    db().Execute("INSERT INTO clients (id, name) VALUES (?, ?)", {44, "Ann O'Hara"});
    activity(1, {Nine}, "Review", 44);
    m_alarms->LoadAlarms();
    checkAt(Ten);
    ASSERT_EQ(m_presenter.shown.size(), 1);
    const AlarmNotice& n = m_presenter.shown[0];
    EXPECT_EQ(n.day, QDate(2026, 3, 16));
    EXPECT_EQ(n.startTime.time(), QTime(9, 30));
    EXPECT_EQ(n.endTime.time(), QTime(10, 15));
    EXPECT_EQ(n.type, 5);
    EXPECT_EQ(n.text, "Review");
    EXPECT_EQ(n.clientId, 44);
    EXPECT_EQ(n.clientName, "Ann O'Hara");
}

// The timer keeps ticking while an alarm window is open: no second check
// starts, a rebuild waits, and the answer lands on the entry shown.
TEST_P(AlarmsTest, NothingChangesUnderTheAlarmShown)
{
    const int first = activity(1, {Nine}, "first");
    activity(1, {Nine}, "second");
    m_alarms->LoadAlarms();
    int nested = 0;
    m_presenter.during = [&](const AlarmNotice& n) {
        if (n.text != "first")
            return;
        EXPECT_TRUE(m_alarms->isShowing());
        m_alarms->CheckAlarms();
        nested = int(m_presenter.shown.size());
        m_alarms->LoadAlarms();
        // The times passed keep slot 0 at 9:00 and add slot 3 at 10:10. Run at once, this would
        // make a third entry, so the size of 2 shows that the update waits as well.
        m_alarms->UpdateAlarms(first, {Nine, QDateTime(), QDateTime(), Ten.addSecs(600)});
        EXPECT_EQ(m_alarms->entries().size(), 2) << "the rebuild waits";
    };
    m_presenter.answers = {{false, 0}, {true, 0}};
    checkAt(Ten);
    EXPECT_EQ(nested, 1) << "no window from the nested check";
    EXPECT_EQ(shownTexts(), QStringList({"first/0", "second/0"}));
    const AlarmEntry& e = m_alarms->entries()[m_alarms->FindAlarm(first, 0)];
    // Choice 0 is five minutes, so 10:00 becomes 10:05. The waiting calls leave it alone, since
    // both still give 9:00 as the stored time.
    EXPECT_EQ(e.alarmTime, Ten.addSecs(300)) << "the snooze survived the waiting rebuild";
    EXPECT_NE(m_alarms->FindAlarm(first, 3), -1) << "the waiting update ran";
    EXPECT_FALSE(m_alarms->isShowing());
}

TEST_P(AlarmsTest, AnErrorWhileShowingLeavesTheAlarmArmed)
{
    const int id = activity(1, {Nine});
    m_alarms->LoadAlarms();
    // Throws after asking for a rebuild, so the error passes through CheckAlarms with work still
    // waiting. The showing state must be reset on that path too, or the next check would open no
    // window.
    m_presenter.during = [&](const AlarmNotice&) {
        m_alarms->LoadAlarms();
        throw DbError(DbError::Kind::Other, "lost connection", {});
    };
    EXPECT_THROW(checkAt(Ten), DbError);
    EXPECT_FALSE(m_alarms->entries()[m_alarms->FindAlarm(id, 0)].fired);
    EXPECT_FALSE(m_alarms->isShowing());
    m_presenter.during = {};
    checkAt(Ten.addSecs(30));
    EXPECT_EQ(m_presenter.shown.size(), 2) << "shown again at the next check";
}

TEST_P(AlarmsTest, ALoadThatCannotReadEndsQuietly)
{
    activity(1, {Nine});
    m_alarms->LoadAlarms();
    db().Execute("DROP TABLE reminder");
    EXPECT_NO_THROW(m_alarms->LoadAlarms());
    EXPECT_TRUE(m_alarms->entries().isEmpty());
}

TEST_P(AlarmsTest, LoadingRefreshesTheSlotLength)
{
    OptionsStore options(db());
    options.LoadOptions(1);
    options.SaveOption(13, "Options", "15");
    Alarms alarms(db(), m_session, &options, [this] { return m_now; });
    alarms.LoadAlarms();
    EXPECT_EQ(SlotMinutes(), 15);
    // SlotMinutes is reached without an object, so its value outlasts this test and is set to 30
    // for those that follow. A mismatch in the EXPECT above does not return, so this line still
    // runs.
    SetSlotMinutes(30);
}

// A choice is an index into snoozeTexts(). Anything outside 0 to 5 falls back to 5 minutes.
TEST(AlarmSnooze, MinutesOfEachChoice)
{
    const int expected[] = {5, 10, 15, 30, 60, 120};
    for (int choice = 0; choice < 6; ++choice)
        EXPECT_EQ(Alarms::SnoozeMinutes(choice), expected[choice]) << Alarms::snoozeTexts()[choice].toStdString();
    EXPECT_EQ(Alarms::SnoozeMinutes(6), 5);
    EXPECT_EQ(Alarms::SnoozeMinutes(-1), 5);
}

} // namespace

TAVRELL_BOTH_ENGINES(AlarmsTest);

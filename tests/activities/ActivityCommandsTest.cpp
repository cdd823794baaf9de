/*
 * Runs the activity commands (cycling, deleting, changing to history, adding, editing) and the
 * queries beside them against a real database, once per engine. Each test seeds rows straight into
 * the tables, queues the user's answers or editor input, calls a command with the context from
 * ctx(), then checks rows, messages, change stamps and alarms. Session, stamps, alarms and
 * messages are shared by the fixture, so answers have to be queued before the command that asks.
 * Another workstation is played by database writes made from inside the message or editor
 * callback, which places them between the command's reading and its writing.
 */
#include "activities/ActivityAccess.h"
#include "activities/ActivityActions.h"
#include "activities/ActivityEdit.h"
#include "activities/ActivityQuery.h"
#include "activities/Alarms.h"
#include "activities/CompletedOccurrences.h"
#include "activities/ScheduleReportRows.h"
#include "catalog/ListMembership.h"
#include "catalog/ListQuery.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "shell/HistoryItems.h"
#include "foundation/ChangeStamps.h"
#include "ScriptedEditor.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include "ActivityTestDates.h"

#include <functional>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {



// Gives every test the same small office: user 1 is the one at work, and the helpers write rows
// past the commands, so seeding shows no message and leaves the alarm list as it was until
// LoadAlarms or a command touches it.
class ActivityCommandsTest : public DbTest {
protected:
    // The base set-up has to come first because it provides db(). When it skipped or failed, the
    // rest is left out, as it would run statements on a database that may not be there.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Me, my workgroup, another employee, equipment, a workgroup I am not in.
        m_session.VisibleUsers = {{"Ann", 1, 0, false}, {"Team", 2, 1, true}, {"Bob", 3, 0, false},
                                  {"Projector", 4, 2, false}, {"Other team", 5, 1, false}};
        // Grants every right by default. Tests that need a refusal put a string of '0' here before
        // they call ctx().
        m_session.rights.setLevelRights(QString(245, u'1'));
        db().Execute("DELETE FROM users");
        // The types agree with the visible users above: 0 is an employee, 1 a workgroup, 2
        // equipment. The ids are fixed because the tests name owners by number.
        for (const auto& [id, type] : QList<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 0}, {4, 2}, {5, 1}})
            db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, ?)", {id, QString("U%1").arg(id), type});
        // Rows inserted with explicit ids do not advance a PostgreSQL sequence, so the generator
        // is brought in line before a later insert asks it for a key.
        db().syncKeyGenerator("users");
        // The projector is booked for Bob.
        db().Execute("INSERT INTO extaccess (userid, extid) VALUES (4, 3)");
        // User 1 is the current user from here on. A new activity for which a test names no owner
        // is expected to get this id.
        db().setCurrentUserId(1);
        m_stamps = std::make_unique<ChangeStamps>(db());
        // The alarm clock stands still at 8:00 on Today, so alarms the tests set for 9:00 or 9:45
        // are still ahead and count as armed whatever the real time is.
        m_alarms = std::make_unique<Alarms>(db(), m_session, nullptr, [] { return QDateTime(Today, QTime(8, 0)); });
    }
    // Built anew for each call, so a test can change m_session.rights and have the next command
    // work with the new rights.
    ActivityContext ctx() { return {.db = db(), .session = m_session, .stamps = *m_stamps, .alarms = m_alarms.get(), .today = Today}; }

    // The defaults make an open, timed activity of user 1 today from 10:00 to 11:00, and a test
    // names only what differs. Designated initialisers must follow the order of these fields, so a
    // reordering breaks the callers.
    struct Row {
        int userid = 1;
        QDate day = Today;
        QVariant start = at(10);
        QVariant end = at(11);
        bool task = false;
        int status = 0;
        QString text = "item";
        int client = 0;
        int isphase = 0;
        int projpar = 0;
        // Left unset it is stored as NULL, which means no alarm.
        QVariant alarm;
    };
    // Inserts one non-recurring row and returns its generated key. The day is stored as midnight
    // in StartD while the times go into StartT and EndT. Project, list and list phase are 0; a
    // test that needs them inserts its own row or sets them in the editor.
    int add(const Row& r)
    {
        return int(db().insertReturningKey(
            "INSERT INTO reminder (userid, StartD, StartT, EndT, IsTask, status, theText, client_id, accid, listid, "
            "isphase, projpar, listpar, IsRecurring, RHasEnd, Type, Priority, AlarmT) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 0, ?, ?, 1, 3, ?)",
            {r.userid, QDateTime(r.day, QTime(0, 0)), r.start, r.end, r.task, r.status, r.text, r.client, r.isphase,
             r.projpar, false, false, r.alarm}));
    }
    // Makes a series in two steps: add() writes a plain row for the first day, then the update
    // turns it into a weekly recurrence. RHasEnd stays false, so the series has no last day.
    int weekly(int userid, const QDate& first, QTime start, QTime end, const QString& text)
    {
        const int id = add({.userid = userid, .day = first, .start = at(start.hour(), start.minute()),
                            .end = at(end.hour(), end.minute()), .text = text});
        // Qt numbers Monday 1 to Sunday 7, and the modulo turns Sunday into 0. The mask therefore
        // has bit 0 for Sunday, giving 1, bit 1 for Monday, giving 2, and so on to bit 6 for
        // Saturday, giving 64.
        db().Execute("UPDATE reminder SET IsRecurring = ?, RecurrenceType = 1, Interval = 1, DayOfWeekMask = ? "
                     "WHERE id = ?",
                     {true, 1 << (first.dayOfWeek() % 7), id});
        return id;
    }
    // Reads the stored day straight from the table, so it shows what was written rather than what
    // a command reported. The row must exist.
    QDate dayOf(int id)
    {
        return db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->Cols("StartD").toDateTime().date();
    }
    // Table and condition are pasted into the SQL text as they stand, so pass only names and ids
    // made by the tests. The default condition counts all rows.
    int count(const QString& table, const QString& where = "1 = 1")
    {
        return db().scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Reduces a loaded list to comparable texts. Rows that are themselves recurring are left out,
    // and an occurrence carries its day, so "Review" on 9 March 2026 becomes "Review@2026-03-09".
    QStringList texts(const ActivityFilter& filter, const ActivityOptions& options = {})
    {
        QStringList out;
        for (const ReminderRec& r : LoadActivities(db(), m_session, filter, options, Today, m_alarms.get()))
            if (!r.IsRecurring)
                out << r.theText + (r.SeriesID ? QString("@") + r.StartD.toString(Qt::ISODate) : QString());
        // Sorting makes the comparison independent of the order of loading, so the expected lists
        // in the tests must be in alphabetical order too.
        out.sort();
        return out;
    }
    // Makes the database itself refuse one statement on one row, to test what a command does when
    // its write fails half-way. The condition reads OLD, which exists for UPDATE and DELETE but
    // not for INSERT. The trigger's name is fixed, so one must be dropped before another is set.
    void failOn(const char* event, int id)
    {
        if (GetParam() == Engine::SQLite) {
            db().Execute(QString("CREATE TRIGGER injected BEFORE %1 ON reminder WHEN OLD.id = %2 "
                                 "BEGIN SELECT RAISE(ABORT, 'injected failure'); END").arg(event).arg(id));
        } else {
            // A PostgreSQL trigger cannot hold its statements itself; the function it runs has to
            // exist before the trigger is created. The error text is the same as for SQLite, so
            // tests can look for it on either engine.
            db().Execute("CREATE FUNCTION injected() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'injected failure'; "
                         "END $$ LANGUAGE plpgsql");
            db().Execute(QString("CREATE TRIGGER injected BEFORE %1 ON reminder FOR EACH ROW WHEN (OLD.id = %2) "
                                 "EXECUTE FUNCTION injected()").arg(event).arg(id));
        }
    }

    // Declared before the alarms that are built from it, so it is destroyed after them.
    Session m_session;
    std::unique_ptr<ChangeStamps> m_stamps;
    std::unique_ptr<Alarms> m_alarms;
    // Stands in for the message boxes: answer() queues a reply, texts() and titles() keep what was
    // shown, and whileShown runs while a message is up.
    ScriptedMessages m_messages;
};

TEST_P(ActivityCommandsTest, OwnerKindsSeeTheirSchedules)
{
    for (int owner : {0, 1, 2, 3, 4, 5})
        add({.userid = owner, .text = QString("u%1").arg(owner), .client = owner == 3 || owner == 5 ? 9 : 0});
    struct Case {
        const char* name;
        int userId;
        int contactId;
        QStringList expected;
    };
    // Bob's schedule includes u4 because the projector is booked for him, while the projector's
    // own schedule leaves out even u0. For a contact the search goes beyond user 1 and finds Bob's
    // row, but u5 stays hidden.
    const Case cases[] = {
        {"me", 1, 0, {"u0", "u1", "u2"}},
        {"my workgroup", 2, 0, {"u0", "u2"}},
        {"another employee", 3, 0, {"u0", "u3", "u4"}},
        {"equipment", 4, 0, {"u4"}},
        {"a contact across the visible employees", 1, 9, {"u3"}},
    };
    for (const Case& c : cases) {
        ActivityFilter f{.from = Today, .to = Today, .contactId = c.contactId, .userId = c.userId};
        EXPECT_EQ(texts(f), c.expected) << c.name;
    }
}

TEST_P(ActivityCommandsTest, OptionsAndPastDueFlags)
{
    // The six rows differ in one or two traits each: done (status 100), a week old, to-do or
    // timed, and phase. A flag that lets in too much therefore shows up as a named extra row.
    add({.text = "today"});
    add({.status = 100, .text = "today done"});
    add({.day = Today.addDays(-7), .start = {}, .end = {}, .task = true, .text = "old todo"});
    add({.day = Today.addDays(-7), .text = "old timed"});
    add({.day = Today.addDays(-7), .start = {}, .end = {}, .task = true, .status = 100, .text = "old todo done"});
    add({.text = "phase", .isphase = 1});
    struct Case {
        const char* name;
        ActivityFilter filter;
        ActivityOptions options;
        QStringList expected;
    };
    const ActivityFilter base{.from = Today, .to = Today, .userId = 1};
    // Each case changes its own copy of the base filter, so no flag carries over from one case to
    // the next.
    auto with = [&](auto change) {
        ActivityFilter f = base;
        change(f);
        return f;
    };
    // The default options hide completed rows, and despite the name of the option this holds for
    // the timed "today done" as well.
    const ActivityOptions showDone{.hideCompletedTodos = false};
    // Some flags reach further than they seem to. carryOverdue does nothing alone, but together
    // with oldTasks it also brings in the old timed row. A timed-only filter still shows old
    // to-dos when oldTasks asks for them. Plan mode shows completed rows without being asked.
    const Case cases[] = {
        {"window only", base, {}, {"today"}},
        {"completed shown by option", base, showDone, {"today", "today done"}},
        {"completed asked for", with([](ActivityFilter& f) { f.showCompleted = true; }), {}, {"today", "today done"}},
        {"old to-dos", with([](ActivityFilter& f) { f.oldTasks = true; }), {}, {"old todo", "today"}},
        {"old timed", with([](ActivityFilter& f) { f.oldTimed = true; }), {}, {"old timed", "today"}},
        {"both old", with([](ActivityFilter& f) { f.oldTasks = f.oldTimed = true; }), {}, {"old timed", "old todo", "today"}},
        {"carry-over with a flag", with([](ActivityFilter& f) { f.oldTasks = true; f.carryOverdue = true; }), showDone,
         {"old timed", "old todo", "old todo done", "today", "today done"}},
        {"carry-over without a flag", with([](ActivityFilter& f) { f.carryOverdue = true; }), {}, {"today"}},
        {"plan keeps phases", with([](ActivityFilter& f) { f.mode = ListMode::Plan; }), {}, {"phase", "today", "today done"}},
        {"timed only", with([](ActivityFilter& f) { f.taskKind = TaskKind::TimedOnly; f.oldTasks = true; }), {},
         {"old todo", "today"}},
        {"no window", ActivityFilter{.userId = 1}, {}, {"old timed", "old todo", "today"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(c.filter, c.options), c.expected) << c.name;
}

TEST_P(ActivityCommandsTest, DayOnlyComparesWholeDates)
{
    add({.day = QDate(2026, 3, 16), .text = "march"});
    add({.day = QDate(2026, 4, 16), .text = "april"});
    // 16 April lies inside the window and falls on the same day of the month, yet must not appear:
    // with dayOnly only the date of `from` matches, compared with month and year.
    const ActivityFilter f{.from = QDate(2026, 3, 16), .to = QDate(2026, 4, 30), .userId = 1, .dayOnly = true};
    EXPECT_EQ(texts(f), QStringList{"march"});
}

TEST_P(ActivityCommandsTest, NamesComeWithTheirOwnRows)
{
    const int contact = int(db().insertReturningKey("INSERT INTO clients (Name) VALUES (?)", {"Smith"}));
    add({.text = "b", .client = contact});
    add({.text = "a"});
    // The second row has no contact. It must still be returned, and with an empty name, neither
    // dropped by the lookup nor given the name of the row beside it.
    const QList<ReminderRec> rows = ReadActivityRows(db(), m_session, {.from = Today, .to = Today, .userId = 1}, {}, Today);
    ASSERT_EQ(rows.size(), 2);
    for (const ReminderRec& r : rows)
        EXPECT_EQ(r.ClientName, r.client_id ? "Smith" : "") << r.theText.toStdString();
}

TEST_P(ActivityCommandsTest, ConflictCases)
{
    add({.text = "Meeting"});                                     // 10:00-11:00
    add({.start = at(15), .end = {}, .text = "Open end"});       // 15:00, no end
    // Starting 21 days back, the weekly series falls on days -21, -14, -7 and today, so today's is
    // the fourth occurrence. No row for today exists, and the check has to work it out from the
    // recurrence.
    weekly(1, Today.addDays(-21), QTime(13, 0), QTime(14, 0), "Weekly");
    struct Case {
        const char* name;
        QVariant start, end;
        bool conflict;
    };
    // An end does not belong to its span: 9:00 to 10:00 and 11:00 to 12:00 both leave the 10:00 to
    // 11:00 meeting alone. A row without an end counts as its starting moment, so 9:30 is free,
    // 10:30 falls inside the meeting, and 14:30 to 15:30 covers the open one at 15:00.
    const Case cases[] = {
        {"equal start", at(10), at(10, 15), true},
        {"start inside", at(10, 30), QVariant(), true},
        {"touching before", at(9), at(10), false},
        {"covering", at(9), at(12), true},
        {"no end before", at(9, 30), QVariant(), false},
        {"covers an open end", at(14, 30), at(15, 30), true},
        {"touching after", at(11), at(12), false},
        {"weekly series in its fourth week", at(13, 30), at(13, 45), true},
        {"after the series", at(14), at(14, 15), false},
    };
    for (const Case& c : cases) {
        ReminderRec rec;
        rec.userid = 1;
        rec.StartD = Today;
        rec.StartT = c.start.toDateTime();
        // An unset end turns into an invalid QDateTime, which is how the record says that it has
        // no end.
        rec.EndT = c.end.toDateTime();
        EXPECT_EQ(FindScheduleConflict(ctx(), rec).has_value(), c.conflict) << c.name;
    }
    ReminderRec other;
    other.userid = 1;
    other.StartD = Today.addDays(1);
    other.StartT = at(10);
    EXPECT_FALSE(FindScheduleConflict(ctx(), other)) << "another day";
    // Day and time now clash with the meeting, so the missing owner alone is what keeps the check
    // from finding a conflict.
    other.userid = 0;
    other.StartD = Today;
    EXPECT_FALSE(FindScheduleConflict(ctx(), other)) << "no owner";

    ReminderRec rec;
    rec.userid = 1;
    rec.StartD = Today;
    rec.StartT = at(10);
    // The reply must be queued before the call. True from CheckScheduleConflict means that the
    // conflict stands and the caller must not write: the user was asked and said No.
    m_messages.answer(vbNo);
    EXPECT_TRUE(CheckScheduleConflict(ctx(), rec));
    ASSERT_EQ(m_messages.titles().size(), 1);
    EXPECT_EQ(m_messages.titles().first(), "Scheduling Conflict");
    EXPECT_TRUE(m_messages.texts().first().startsWith("Ann already has an activity... \n\n\"Meeting\"\n\n scheduled for "));
    EXPECT_TRUE(m_messages.texts().first().contains(" through "));
}

TEST_P(ActivityCommandsTest, CyclingMovesTheDayAndTheAlarms)
{
    // One month after 31 January 2026 is cut to 28 February. The alarm keeps its distance of one
    // day before the activity and lands on 27 February; adding a month to 30 January by itself
    // would have given the 28th.
    const int id = add({.day = QDate(2026, 1, 31), .alarm = QDateTime(QDate(2026, 1, 30), QTime(9, 0))});
    ASSERT_TRUE(CycleActivity(ctx(), id, DateUnit::Months, 1).saved);
    auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    EXPECT_EQ(rs->Cols("StartD").toDateTime().date(), QDate(2026, 2, 28));
    EXPECT_EQ(rs->Cols("AlarmT").toDateTime(), QDateTime(QDate(2026, 2, 27), QTime(9, 0)));
    // FindAlarm gives a position in entries(), negative when there is none, so it is checked
    // before it is used as an index. The test never calls LoadAlarms: the command must have
    // brought the list up to date.
    ASSERT_GE(m_alarms->FindAlarm(id, 0), 0);
    EXPECT_EQ(m_alarms->entries()[m_alarms->FindAlarm(id, 0)].alarmTime.toLocalTime(),
              QDateTime(QDate(2026, 2, 27), QTime(9, 0)));

    // Two weeks from the shortened day: 28 February plus 14 days is 14 March. The original 31st is
    // not remembered.
    ASSERT_TRUE(CycleActivity(ctx(), id, DateUnit::Weeks, 2).saved);
    EXPECT_EQ(db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->Cols("StartD").toDateTime().date(),
              QDate(2026, 3, 14));

    const int series = weekly(1, Today, QTime(8, 0), QTime(9, 0), "Weekly");
    EXPECT_FALSE(CycleActivity(ctx(), series, DateUnit::Days, 1).saved);
    // One message in all also shows that the two moves above went through without a question.
    EXPECT_EQ(m_messages.texts().size(), 1) << "a series is refused with a message";

    // Declining the double-booking question writes nothing.
    const int blocker = add({.day = Today.addDays(1)});
    // Has the default 10:00 to 11:00 of today, so one day on it meets the blocker and the question
    // has to come.
    const int mover = add({});
    m_messages.answer(vbNo);
    EXPECT_FALSE(CycleActivity(ctx(), mover, DateUnit::Days, 1).saved);
    EXPECT_EQ(db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {mover})->Cols("StartD").toDateTime().date(), Today);
    EXPECT_NE(blocker, 0);
}

// The double-booking question waits for the user; another workstation's
// completion, wording or alarm written meanwhile stays, and one that deleted
// the activity is told.
TEST_P(ActivityCommandsTest, CyclingAfterTheQuestionKeepsWhatAnotherWroteMeanwhile)
{
    // Occupies the target time, since the double-booking question is needed to hold the command
    // open while the other workstation writes.
    add({.day = Today.addDays(1), .text = "blocker"});
    const int id = add({.text = "call", .alarm = QDateTime(Today, QTime(9, 0))});
    m_messages.whileShown = [&] {
        db().Execute("UPDATE reminder SET status = 100, theText = 'call back', AlarmT = NULL, AlarmT2 = ? WHERE id = ?",
                     {QDateTime(Today, QTime(9, 30)), id});
    };
    m_messages.answer(vbYes);
    ASSERT_TRUE(CycleActivity(ctx(), id, DateUnit::Days, 1).saved);
    auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    EXPECT_EQ(rs->Cols("StartD").toDateTime().date(), Today.addDays(1));
    EXPECT_EQ(rs->Cols("status").toInt(), 100);
    EXPECT_EQ(rs->Cols("theText").toString(), "call back");
    EXPECT_TRUE(rs->ColsWithNull("AlarmT").isNull()) << "an alarm turned off stays off";
    // The second alarm did not exist when the command started. It moves from today 9:30 to
    // tomorrow 9:30, so the shift is applied to the values in the row at the time of writing.
    EXPECT_EQ(rs->Cols("AlarmT2").toDateTime(), QDateTime(Today.addDays(1), QTime(9, 30)));

    const int gone = add({.text = "deleted elsewhere"});
    m_messages.clear();
    m_messages.whileShown = [&] {
        // The callback runs for each message shown, the notice of the deletion included. The test
        // on the count lets it delete only during the first one, the question.
        if (m_messages.texts().size() == 1)
            db().Execute("DELETE FROM reminder WHERE id = ?", {gone});
    };
    m_messages.answer(vbYes);
    const ActivityOutcome ofGone = CycleActivity(ctx(), gone, DateUnit::Days, 1);
    // `stale` tells the caller that its list no longer matches the database; `saved` stays false
    // because nothing was written.
    EXPECT_TRUE(ofGone.stale && !ofGone.saved);
    ASSERT_EQ(m_messages.texts().size(), 2);
    EXPECT_EQ(m_messages.texts().last(), "The commitment was deleted by another user.");
}

TEST_P(ActivityCommandsTest, RightsAreCheckedInTheOperation)
{
    // With every right withdrawn, the workgroup's row is still visible but may not be changed. The
    // refusal has to come from the command itself, as no window is there to disable a button.
    m_session.rights.setLevelRights(QString(245, u'0'));
    const int team = add({.userid = 2, .text = "team"});
    EXPECT_FALSE(CycleActivity(ctx(), team, DateUnit::Days, 1).saved);
    EXPECT_EQ(m_messages.texts().size(), 1);
    EXPECT_FALSE(DeleteActivities(ctx(), {team}, WhereFrom::Ordinary));
    EXPECT_EQ(count("reminder"), 1);
    // Owner 99 is not among the visible users, which is a different refusal from the missing right
    // above and carries its own title.
    const int hidden = add({.userid = 99, .text = "hidden"});
    EXPECT_FALSE(ActivityToHistory(ctx(), hidden, true).saved);
    EXPECT_EQ(m_messages.titles().last(), "Restricted Access");
    EXPECT_EQ(count("history"), 0);
}

// A list tells a row gone (deleted meanwhile: the list drops it) from one
// refused (the user may not, a series not cycled: the row stays) by what
// the command returns, as Complete does.
// A date field stores days up to 31 December 9999: cycling past it wrote a
// day that reads back as none, and said nothing.
TEST_P(ActivityCommandsTest, CyclingStopsAtTheLastDayADateFieldStores)
{
    // The two rows cross the limit in different ways: one day after 31 December 9999, and one year
    // after 1 June 9999, which is 1 June 10000.
    const int last = add({.day = QDate(9999, 12, 31), .text = "last day"});
    const int june = add({.day = QDate(9999, 6, 1), .text = "June"});
    m_messages.clear();
    EXPECT_FALSE(CycleActivity(ctx(), last, DateUnit::Days, 1).saved);
    EXPECT_FALSE(CycleActivity(ctx(), june, DateUnit::Years, 1).saved);
    // Exactly one message for each refusal, and no double-booking question before it.
    EXPECT_EQ(m_messages.texts(),
              QStringList(2, "The activity cannot be moved past " + FormatShortDate(QDate(9999, 12, 31)) + "."));
    EXPECT_EQ(dayOf(last), QDate(9999, 12, 31));
    EXPECT_EQ(dayOf(june), QDate(9999, 6, 1));
    // Six months on is 1 December 9999, still inside the range, so the limit looks at the
    // resulting day and not at the year it starts in.
    ASSERT_TRUE(CycleActivity(ctx(), june, DateUnit::Months, 6).saved);
    EXPECT_EQ(dayOf(june), QDate(9999, 12, 1));
}

TEST_P(ActivityCommandsTest, CycleAndHistoryTellAnActivityGoneFromOneRefused)
{
    m_session.rights.setLevelRights(QString(245, u'0'));
    // Both commands go through the same checks, so a list can handle their outcomes alike.
    const std::pair<const char*, std::function<ActivityOutcome(int)>> commands[] = {
        {"Cycle", [this](int id) { return CycleActivity(ctx(), id, DateUnit::Days, 1); }},
        {"Change to History", [this](int id) { return ActivityToHistory(ctx(), id, true); }},
    };
    for (const auto& [name, command] : commands) {
        const int gone = add({.text = "deleted elsewhere"});
        // Inserting and then deleting gives an id that did exist, as a list would still hold it.
        db().Execute("DELETE FROM reminder WHERE id = ?", {gone});
        const int refused = add({.userid = 2, .text = "another's"});
        m_messages.clear();
        const ActivityOutcome ofGone = command(gone);
        EXPECT_TRUE(ofGone.stale && !ofGone.saved) << name;
        EXPECT_EQ(m_messages.texts(), QStringList{"The commitment was deleted by another user."}) << name;
        m_messages.clear();
        const ActivityOutcome ofRefused = command(refused);
        // A refusal sets neither flag. Were it reported as stale, the list would drop a row that
        // is still there.
        EXPECT_FALSE(ofRefused.stale || ofRefused.saved) << name;
        ASSERT_EQ(m_messages.texts().size(), 1) << name;
        EXPECT_NE(m_messages.texts().first(), "The commitment was deleted by another user.") << name << ": refused";
        EXPECT_EQ(count("history"), 0) << name;
        // Removes the refused row, so the next command starts with an empty table.
        db().Execute("DELETE FROM reminder");
    }
}

TEST_P(ActivityCommandsTest, HistoryFromAnOccurrenceKeepsTheSeries)
{
    const int series = weekly(1, Today.addDays(-14), QTime(9, 0), QTime(10, 0), "Review");
    // The day picks out one occurrence, the second of the series (-14 plus 7). It is marked as
    // dealt with and copied to history under its own day, not the day the series starts, and the
    // series row remains for the other weeks.
    ASSERT_TRUE(ActivityToHistory(ctx(), series, true, Today.addDays(-7)).saved);
    EXPECT_EQ(count("reminder"), 1);
    EXPECT_TRUE(IsOccurrenceMarked(db(), series, Today.addDays(-7)));
    auto h = db().OpenRecordset("SELECT * FROM history");
    ASSERT_FALSE(h->eof());
    EXPECT_EQ(h->Cols("theDay").toDateTime().date(), Today.addDays(-7));
    EXPECT_EQ(h->Cols("theText").toString(), "Review");

    const int single = add({.text = "Call"});
    ASSERT_TRUE(ActivityToHistory(ctx(), single, true).saved);
    // The one row left is the series: a single activity leaves the table when it becomes history.
    EXPECT_EQ(count("reminder"), 1);
    EXPECT_EQ(count("history"), 2);
}

TEST_P(ActivityCommandsTest, DeleteCascadesThroughPhases)
{
    // The tree is Phase with the children Item and Sub, and Deep under Sub, with Other outside it.
    // Deleting Phase must reach two levels down.
    const int phase = add({.text = "Phase", .isphase = 1});
    const int item = add({.text = "Item", .projpar = phase});
    const int sub = add({.text = "Sub", .isphase = 1, .projpar = phase});
    const int deep = add({.text = "Deep", .projpar = sub, .alarm = QDateTime(Today, QTime(9, 0))});
    const int other = add({.text = "Other"});
    // add() writes only to the table, so the alarm list has to be read before Deep's alarm can be
    // found and later disarmed.
    m_alarms->LoadAlarms();
    ASSERT_GE(m_alarms->FindAlarm(deep, 0), 0);

    // A failure half-way deletes nothing.
    failOn("DELETE", deep);
    m_messages.answer(vbYes);
    // Deep is the row that fails, although others may already have been deleted by then. All five
    // must still be there, so the whole deletion is one transaction. The error goes on to the
    // caller, unlike in EditActivity, which shows it.
    EXPECT_THROW(DeleteActivities(ctx(), {phase, other}, WhereFrom::Project), DbError);
    EXPECT_EQ(count("reminder"), 5);
    // PostgreSQL names the table when it drops a trigger and SQLite does not. It has to be gone
    // before the next deletion, which includes the same row.
    db().Execute("DROP TRIGGER injected" + QString(GetParam() == Engine::PostgreSQL ? " ON reminder" : ""));

    m_messages.answer(vbYes);
    EXPECT_TRUE(DeleteActivities(ctx(), {other, phase}, WhereFrom::Project));
    EXPECT_EQ(count("reminder"), 0);
    // The entry of a deleted activity stays in the list and is marked as fired, which keeps it
    // from ringing.
    EXPECT_TRUE(m_alarms->entries()[m_alarms->FindAlarm(deep, 0)].fired) << "disarmed";
    EXPECT_NE(item, sub);

    // A phase that is its own ancestor ends the walk.
    const int a = add({.text = "A", .isphase = 1});
    const int b = add({.text = "B", .isphase = 1, .projpar = a});
    // Closes a ring: B was inserted under A, and A is now put under B. It takes an update because
    // neither id is known before its insert.
    db().Execute("UPDATE reminder SET projpar = ? WHERE id = ?", {b, a});
    const int self = add({.text = "Self", .isphase = 1});
    db().Execute("UPDATE reminder SET projpar = ? WHERE id = ?", {self, self});
    // From A the walk finds B, meets A again and ends. The result holds the children only, so A is
    // not in it, and a phase that is its own parent yields none.
    EXPECT_EQ(DeletePhaseChildren(ctx(), a, WhereFrom::Project), QList<int>{b});
    EXPECT_TRUE(DeletePhaseChildren(ctx(), self, WhereFrom::Project).isEmpty());

    // No to the phase question keeps it; other rows still go.
    const int kept = add({.text = "Kept", .isphase = 1});
    const int gone = add({.text = "Gone"});
    m_messages.answer(vbNo);
    // False although "Gone" was deleted: the result says whether everything asked for went, not
    // whether something did.
    EXPECT_FALSE(DeleteActivities(ctx(), {kept, gone}, WhereFrom::Project));
    EXPECT_EQ(count("reminder", QString("id = %1").arg(kept)), 1);
    EXPECT_EQ(count("reminder", QString("id = %1").arg(gone)), 0);
}

TEST_P(ActivityCommandsTest, AddTakesTheInsertsIdAndStampsAfterTheWrite)
{
    ScriptedEditor editor;
    // Each step plays one showing of the editor: it changes the record, and true stands for OK.
    // When no step is left, the next showing counts as cancelled.
    editor.steps << [](ReminderRec& r) { r.theText = "typed"; return true; };
    const QVariant before = m_stamps->GetDataChanged(ChangeKind::Schedule);
    // The day is passed with a time of 15:00, but StartD must come out as the bare date, and a
    // type of -1 becomes 1. No user is given, so the activity goes to the current one.
    const auto added = AddActivity(ctx(), editor, {.day = QDateTime(Today, QTime(15, 0)), .start = at(9), .type = -1});
    ASSERT_TRUE(added);
    // The table was empty before, so the highest id must be the one just inserted.
    EXPECT_EQ(added->id, db().scalar("SELECT MAX(id) FROM reminder").toInt());
    EXPECT_EQ(added->userid, 1);
    EXPECT_EQ(added->Type, 1);
    EXPECT_EQ(added->StartD, Today);
    EXPECT_NE(m_stamps->GetDataChanged(ChangeKind::Schedule), before);

    // For another user the owner's schedule stamp moves.
    editor.steps << [](ReminderRec&) { return true; };
    ASSERT_TRUE(AddActivity(ctx(), editor, {.day = Today, .userId = 3}));
    EXPECT_FALSE(m_stamps->GetScheduleChanged(3).isNull());

    // Cancelled: nothing written.
    const int rows = count("reminder");
    // No step is queued here, so the editor is cancelled.
    EXPECT_FALSE(AddActivity(ctx(), editor, {.day = Today}));
    EXPECT_EQ(count("reminder"), rows);
}

// The contact, project or marketing list of a new activity deleted at
// another workstation after the editor's OK found it there: no activity is
// written for nobody or for a plan that is gone; the user is told and the
// editor comes back without it.
TEST_P(ActivityCommandsTest, AddForAContactProjectOrListDeletedMeanwhileWritesNothingAndAsksAgain)
{
    struct Case {
        const char* name;
        const char* deletion;
        QString told;
    };
    const Case cases[] = {
        {"project", "DELETE FROM files WHERE id = ?",
         "Either this Project has been deleted or you do not have access to the information."},
        {"contact", "DELETE FROM clients WHERE id = ?",
         "Either this contact has been deleted or you do not have access to his/her information."},
        {"list", "DELETE FROM lists WHERE id = ?", "The list no longer exists."},
    };
    for (const Case& c : cases) {
        // Each round makes its own contact, project, list and phases, since the round before has
        // deleted one of its set.
        const int contact = int(db().insertReturningKey("INSERT INTO clients (Name, userid) VALUES (?, 1)", {"Ann Smith"}));
        const int project
            = int(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum) VALUES (1, ?, 'P-1')", {contact}));
        const int list = int(db().insertReturningKey(
            "INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES ('Seminar', 0, 1, 0, 0)", {}));
        const int phase = int(db().insertReturningKey(
            "INSERT INTO reminder (userid, listid, isphase, theText) VALUES (1, ?, 2, 'Invite')", {list}));
        const int projectPhase = int(db().insertReturningKey(
            "INSERT INTO reminder (userid, accid, isphase, theText) VALUES (1, ?, 1, 'Pack')", {project}));
        // Comparing two `const char*` with == would compare addresses; QByteArray compares the
        // characters.
        const QByteArray gone(c.name);
        const int deleted = gone == "contact" ? contact : gone == "project" ? project : list;
        m_messages.clear();
        ScriptedEditor editor;
        // The deletion happens inside the editor's step, after the command has offered the record
        // and before it writes, so only a check made at the time of writing can notice it.
        editor.steps << [&](ReminderRec& r) {
            r.theText = "typed";
            r.listpar = phase;
            r.projpar = projectPhase;
            db().Execute(c.deletion, {deleted});
            return true;
        };
        // Counted after the phases were inserted. The deletions touch other tables, so a change in
        // this number could only come from the activity being written.
        const int rows = count("reminder");
        EXPECT_FALSE(AddActivity(ctx(), editor, {.day = Today, .contactId = contact, .projectId = project, .listId = list}))
            << c.name;
        EXPECT_EQ(count("reminder"), rows) << c.name;
        EXPECT_EQ(m_messages.texts(), QStringList{c.told}) << c.name;
        // The second showing finds no step and is cancelled, which ends the loop of asking again.
        ASSERT_EQ(editor.shown.size(), 2) << c.name;
        EXPECT_EQ(editor.shown[1].theText, "typed") << c.name;
        // Only the link that was lost is set to 0, together with the phase belonging to it. The
        // others and the typed text are kept, so the user has nothing else to enter again.
        EXPECT_EQ(editor.shown[1].client_id, gone == "contact" ? 0 : contact) << c.name;
        EXPECT_EQ(editor.shown[1].accid, gone == "project" ? 0 : project) << c.name;
        EXPECT_EQ(editor.shown[1].listid, gone == "list" ? 0 : list) << c.name;
        EXPECT_EQ(editor.shown[1].listpar, gone == "list" ? 0 : phase) << c.name << ": the phase went with its list";
        EXPECT_EQ(editor.shown[1].projpar, gone == "project" ? 0 : projectPhase)
            << c.name << ": the phase went with its project";
    }
}

// An activity moved into the plan of a list deleted at another workstation
// after the editor found it: the activity stays where it was; the user is
// told and the editor comes back without the list and its phase.
TEST_P(ActivityCommandsTest, EditIntoAListDeletedMeanwhileWritesNothingAndAsksAgain)
{
    const int activity = add({.text = "call"});
    const int list = int(db().insertReturningKey(
        "INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES ('Seminar', 0, 1, 0, 0)", {}));
    const int phase = int(db().insertReturningKey(
        "INSERT INTO reminder (userid, listid, isphase, theText) VALUES (1, ?, 2, 'Invite')", {list}));
    ScriptedEditor editor;
    editor.steps << [&](ReminderRec& r) {
        r.listid = list;
        r.listpar = phase;
        db().Execute("DELETE FROM lists WHERE id = ?", {list});
        return true;
    };
    auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {activity});
    // The outcome is Unchanged because the second showing is cancelled. The failed attempt by
    // itself only brings the editor back.
    EXPECT_EQ(EditActivity(ctx(), editor, *rs, WhereFrom::Ordinary), EditOutcome::Unchanged);
    EXPECT_EQ(m_messages.texts(), QStringList{"The list no longer exists."});
    ASSERT_EQ(editor.shown.size(), 2) << "the editor comes back";
    EXPECT_EQ(editor.shown[1].listid, 0);
    EXPECT_EQ(editor.shown[1].listpar, 0);
    EXPECT_EQ(db().scalar("SELECT listid FROM reminder WHERE id = ?", {activity}).toInt(), 0) << "nothing written";
}

TEST_P(ActivityCommandsTest, EditIntoAProjectDeletedMeanwhileWritesNothingAndAsksAgain)
{
    const int activity = add({.text = "call"});
    const int project = int(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum) VALUES (1, 0, 'P-1')", {}));
    const int phase = int(db().insertReturningKey(
        "INSERT INTO reminder (userid, accid, isphase, theText) VALUES (1, ?, 1, 'Pack')", {project}));
    ScriptedEditor editor;
    editor.steps << [&](ReminderRec& r) {
        r.accid = project;
        r.projpar = phase;
        // Takes the project's phase away as well as the project. The edited activity is not hit,
        // because in the table its accid is still 0; the new value exists only in the editor's
        // record.
        db().Execute("DELETE FROM reminder WHERE accid = ?", {project});
        db().Execute("DELETE FROM files WHERE id = ?", {project});
        return true;
    };
    auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {activity});
    EXPECT_EQ(EditActivity(ctx(), editor, *rs, WhereFrom::Ordinary), EditOutcome::Unchanged);
    EXPECT_EQ(m_messages.texts(),
              QStringList{"Either this Project has been deleted or you do not have access to the information."});
    ASSERT_EQ(editor.shown.size(), 2) << "the editor comes back";
    EXPECT_EQ(editor.shown[1].accid, 0);
    EXPECT_EQ(editor.shown[1].projpar, 0);
    EXPECT_EQ(db().scalar("SELECT accid FROM reminder WHERE id = ?", {activity}).toInt(), 0) << "nothing written";
}

// The other writes for a contact: one deleted at another workstation after
// the check that found it is not left rows that belong to nobody. Each is
// refused in its write's transaction with the message of a contact gone.
TEST_P(ActivityCommandsTest, OtherWritesForAContactDeletedMeanwhileWriteNothingAndSaySo)
{
    const QString told = "Either this contact has been deleted or you do not have access to his/her information.";
    const auto newContact = [this] {
        return int(db().insertReturningKey("INSERT INTO clients (Name, userid) VALUES (?, 1)", {"Ann Smith"}));
    };
    const auto gone = [this](int contact) { db().Execute("DELETE FROM clients WHERE id = ?", {contact}); };
    struct Case {
        const char* name;
        const char* table;
        const char* where;
        // Attempts the write and returns the text of the refusal, so that commands which show a
        // message and functions which throw can be compared in the same way.
        std::function<QString()> write; // what the user was told
    };
    // Table and condition name the rows that must not appear. The first case counts only
    // activities with a contact, because the case itself adds one without.
    const Case cases[] = {
        {"an activity given the contact", "reminder", "client_id <> 0",
         [&] {
             const int activity = add({.text = "call"});
             const int contact = newContact();
             ScriptedEditor editor;
             editor.steps << [&](ReminderRec& r) {
                 r.client_id = contact;
                 gone(contact);
                 return true;
             };
             auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {activity});
             EXPECT_EQ(EditActivity(ctx(), editor, *rs, WhereFrom::Ordinary), EditOutcome::Unchanged);
             EXPECT_EQ(editor.shown.size(), 2) << "the editor comes back";
             // EXPECT goes on after a failure, so the size is tested again before indexing. ASSERT
             // cannot be used here, as it needs a function that returns nothing.
             if (editor.shown.size() == 2) {
                 EXPECT_EQ(editor.shown[1].client_id, 0) << "without the contact";
             }
             return m_messages.texts().join('|');
         }},
        {"a print flag", "flags", "1 = 1",
         [&] {
             const int contact = newContact();
             gone(contact);
             // SavePrintFlag shows nothing itself; it throws, and the caller turns the exception
             // into the user's text. Without an exception the comparison with `told` fails.
             try {
                 shell::SavePrintFlag(db(), {.userId = 1, .contactId = contact, .document = "/docs/letter.doc"});
             } catch (const ContactGone&) {
                 return contactGoneText();
             }
             return QString();
         }},
        {"an activity changed to history", "history", "1 = 1",
         [&] {
             const int contact = newContact();
             const int activity = add({.text = "call", .client = contact});
             gone(contact);
             const ActivityOutcome outcome = ActivityToHistory(ctx(), activity, true);
             EXPECT_TRUE(outcome.stale && !outcome.saved) << "the list reads again";
             EXPECT_EQ(count("reminder", QString("id = %1").arg(activity)), 1) << "the activity is kept";
             return m_messages.texts().join('|');
         }},
        {"an occurrence changed to history", "history", "1 = 1",
         [&] {
             const int contact = newContact();
             const int series = weekly(1, Today.addDays(-14), QTime(9, 0), QTime(10, 0), "Review");
             // weekly() takes no contact, so it is put on the series afterwards.
             db().Execute("UPDATE reminder SET client_id = ? WHERE id = ?", {contact, series});
             gone(contact);
             EXPECT_TRUE(ActivityToHistory(ctx(), series, true, Today.addDays(-7)).stale);
             // The mark belongs to the same write as the history row. If it stayed without that
             // row, the occurrence would vanish from the schedule with no record of it.
             EXPECT_FALSE(IsOccurrenceMarked(db(), series, Today.addDays(-7))) << "the occurrence stays open";
             return m_messages.texts().join('|');
         }},
        {"a list membership", "listmmbr", "1 = 1",
         [&] {
             const int list = int(db().insertReturningKey(
                 "INSERT INTO lists (ListName, ListType, UserID, Total) VALUES ('Spring', 0, 1, 0)", {}));
             const int contact = newContact();
             gone(contact);
             try {
                 catalog::ListMembership(db(), Visibility::of(m_session)).AddMembers(list, {contact});
             } catch (const catalog::ListError& e) {
                 return e.text();
             }
             return QString();
         }},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        // Taken before the write, as rows from earlier cases may still be in the table.
        const int rows = count(c.table, c.where);
        EXPECT_EQ(c.write(), told) << c.name;
        EXPECT_EQ(count(c.table, c.where), rows) << c.name << ": nothing written";
    }
}

TEST_P(ActivityCommandsTest, FailedEditShowsItsTextAndKeepsTheEdits)
{
    const int id = add({.text = "before"});
    failOn("UPDATE", id);
    ScriptedEditor editor;
    editor.steps << [](ReminderRec& r) { r.theText = "typed"; return true; };
    // Read before the edit, to show below that a failed write leaves the stamp alone. A moved
    // stamp would tell others of a change that did not happen.
    const QVariant stamp = m_stamps->GetDataChanged(ChangeKind::Schedule);
    auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    // A database error is caught inside the command, shown to the user, and the editor is opened
    // again. The test ends it by having no second step.
    EXPECT_EQ(EditActivity(ctx(), editor, *rs, WhereFrom::Ordinary), EditOutcome::Unchanged);
    ASSERT_EQ(editor.shown.size(), 2);
    EXPECT_EQ(editor.shown[1].theText, "typed") << "the editor comes back with what the user entered";
    ASSERT_FALSE(m_messages.texts().isEmpty());
    EXPECT_TRUE(m_messages.texts().first().contains("injected failure")) << m_messages.texts().first().toStdString();
    EXPECT_EQ(m_stamps->GetDataChanged(ChangeKind::Schedule), stamp);
    EXPECT_EQ(db().scalar("SELECT theText FROM reminder WHERE id = ?", {id}).toString(), "before");
}

// An activity of mine given to another keeps ringing only where its alarms
// still ring for me: my workgroup's do, so a rebuild must find it armed.
TEST_P(ActivityCommandsTest, AnActivityGivenAwayRingsForMeOnlyWhileItsOwnerIsAmongMine)
{
    struct Case {
        const char* name;
        int owner;
        bool armed;
    };
    const Case cases[] = {
        {"my workgroup", 2, true},
        {"another employee", 3, false},
        {"a workgroup I am not in", 5, false},
    };
    for (const Case& c : cases) {
        // Starts each case with a single activity, so nothing from the case before can ring.
        db().Execute("DELETE FROM reminder");
        const int id = add({.text = "call", .alarm = QDateTime(Today, QTime(9, 45))});
        // Loads the alarm while the activity is still mine, so the edit meets an armed entry and
        // has to deal with it.
        m_alarms->LoadAlarms();
        ScriptedEditor editor;
        editor.steps << [&](ReminderRec& r) {
            r.userid = c.owner;
            return true;
        };
        auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
        ASSERT_EQ(EditActivity(ctx(), editor, *rs, WhereFrom::Ordinary), EditOutcome::Saved) << c.name;
        // The lists read again after the save, and with them the alarms.
        m_alarms->LoadAlarms();
        const int at = m_alarms->FindAlarm(id, 0);
        // No entry and an entry marked as fired both count as silent, since the test asks only
        // whether it would ring.
        EXPECT_EQ(at >= 0 && !m_alarms->entries().at(at).fired, c.armed) << c.name;
    }
}

TEST_P(ActivityCommandsTest, EditSavesThroughTheChangeCheck)
{
    const int id = add({.text = "before"});
    ScriptedEditor editor;
    editor.steps << [](ReminderRec& r) { r.theText = "after"; return true; };
    auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    EXPECT_EQ(EditActivity(ctx(), editor, *rs, WhereFrom::Ordinary), EditOutcome::Saved);
    EXPECT_EQ(db().scalar("SELECT theText FROM reminder WHERE id = ?", {id}).toString(), "after");
    // The stamp that moves is that of the activity's owner, here user 1.
    EXPECT_FALSE(m_stamps->GetScheduleChanged(1).isNull());

    // Without the workgroup right the editor opens read-only and nothing is saved.
    m_session.rights.setLevelRights(QString(245, u'0'));
    const int team = add({.userid = 2, .text = "team"});
    // The step says OK on purpose: even then a record shown read-only must not be written.
    editor.steps << [](ReminderRec&) { return true; };
    auto teamRs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {team});
    EXPECT_EQ(EditActivity(ctx(), editor, *teamRs, WhereFrom::Ordinary), EditOutcome::Unchanged);
    EXPECT_TRUE(editor.readOnlyShown.last());
}

TEST_P(ActivityCommandsTest, ReportRowsLookUpNamesOnce)
{
    const int contact = int(db().insertReturningKey("INSERT INTO clients (Name, POffice, PCell) VALUES (?, ?, ?)",
                                                    {"Smith", "555-1", "555-2"}));
    const int list = int(db().insertReturningKey("INSERT INTO lists (ListName) VALUES (?)", {"Prospects"}));
    ReminderRec timed;
    timed.id = 7;
    timed.StartD = Today;
    timed.StartT = at(10);
    timed.EndT = at(11);
    timed.client_id = contact;
    timed.listid = list;
    // Owner 0 belongs to everybody and is printed as "All Users", while the copy below is given to
    // user 1 to show a real name.
    timed.userid = 0;
    timed.theText = "Call";
    // Copied before the times are cleared, so the two rows differ only in times and owner.
    ReminderRec untimed = timed;
    untimed.StartT = {};
    untimed.EndT = {};
    untimed.userid = 1;
    catalog::RptContainer container;
    // The columns have to be in the container before the rows are filled in, as they determine
    // what is read back below.
    for (const char* c : {"schedule.StartD", "schedule.StartT", "schedule.EndT", "schedule.clientname",
                          "schedule.clientphone", "schedule.listname", "schedule.userid", "schedule.theText"})
        container.AddField(c);
    ASSERT_TRUE(FillScheduleReportRows(db(), m_session, container, {timed, untimed}));
    ASSERT_EQ(container.RecordCount(), 2);
    container.MoveFirst();
    // Only the numbers the contact has are listed, each with its label and ended by a carriage
    // return, and the block closes with an empty line.
    EXPECT_EQ(container.Cols("schedule.clientphone").toString(), "Office: 555-1\rCellular: 555-2\r\n\r\n");
    EXPECT_EQ(container.Cols("schedule.listname").toString(), "Prospects");
    EXPECT_EQ(container.Cols("schedule.userid").toString(), "All Users");
    EXPECT_EQ(container.Cols("schedule.StartT").toDateTime(), at(10));
    container.MoveNext();
    // An activity without a time gives a blank cell, not the text of an invalid date.
    EXPECT_EQ(container.Cols("schedule.StartT").toString(), "");
    EXPECT_EQ(container.Cols("schedule.userid").toString(), "Ann");
}

// A TEST_P runs only once it is instantiated. This supplies the engines that GetParam() returns,
// on which failOn() and the dropping of its trigger depend.
TAVRELL_BOTH_ENGINES(ActivityCommandsTest);

} // namespace

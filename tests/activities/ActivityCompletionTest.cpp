/*
 * Checks what completing or reopening an activity asks, writes and reports, using a database and
 * scripted answers to the message boxes. The fixture inserts a reminder row, queues the answers
 * and runs CompleteActivity for the occurrence on Today; the tests then read back the row, the
 * history table, the change stamps, the messages and the armed alarms. Answers must be queued
 * before the call, because the questions come up inside it. Some tests delete rows while a
 * question is up, or between PlanCompletion and WriteCompletion, to stand for another workstation.
 * The last ones follow alarms both in memory and through a fresh load from the table.
 */
#include "activities/ActivityCompletion.h"

#include "activities/Alarms.h"
#include "activities/CompletedOccurrences.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "ActivityTestDates.h"
#include "AlarmTestSupport.h"
#include "ActivityTestOffice.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::activities::test;
using namespace tavrell::test;

namespace {

// A case with this value queues no answer at all and expects no title, so a question that comes up
// unexpectedly shows in the comparison of titles.
constexpr int NoAnswer = 0;

class ActivityCompletionTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be looked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetUpActivityOffice(db(), m_session);
        // Held by pointer because it needs db(), which is ready only after the base SetUp has run.
        m_stamps = std::make_unique<ChangeStamps>(db());
    }

    // The defaults describe an open, single activity of user 1 with contact 7. A status of 100
    // also makes add fill CompletedOn and CompletedBy, so the row looks like one that was
    // completed earlier.
    struct Stored {
        bool recurring = false;
        int status = 0;
        QVariant completedDays;
        int client = 7;
        int userid = 1;
    };
    /// An activity on Today (a weekly series from a week before) with alarms at 8:45 on Today and a week later.
    int add(const Stored& s)
    {
        // With this start Today is the second occurrence of a series, so a test can tell the day
        // being completed from the first day of the series.
        const QDate first = s.recurring ? Today.addDays(-7) : Today;
        // The weekday bit counts from Sunday: Qt numbers Monday 1 to Sunday 7, and the remainder
        // by 7 turns Sunday into 0. A Friday gives 1 << 5 = 32, a Sunday 1 << 0 = 1. AlarmT and
        // AlarmT2 are what the alarm tests address as slots 0 and 1.
        const int id = int(db().insertReturningKey(
            "INSERT INTO reminder (userid, StartD, StartT, IsTask, status, duration, theText, client_id, accid, listid, "
            "isphase, projpar, listpar, IsRecurring, RecurrenceType, Interval, DayOfWeekMask, RHasEnd, Type, Priority, "
            "RCompleted, AlarmT, AlarmT2, CompletedOn, CompletedBy) "
            "VALUES (?, ?, ?, ?, ?, 30, 'call back', ?, 0, 0, 0, 0, 0, ?, 1, 1, ?, ?, 1, 3, ?, ?, ?, ?, ?)",
            {s.userid, QDateTime(first, QTime(0, 0)), at(9), false, s.status, s.client, s.recurring,
             1 << (Today.dayOfWeek() % 7), false, s.completedDays, QDateTime(Today, QTime(8, 45)),
             QDateTime(Today.addDays(7), QTime(8, 45)),
             s.status == 100 ? QVariant(QDateTime(Today, QTime(7, 0))) : QVariant(),
             s.status == 100 ? QVariant(1) : QVariant()}));
        return id;
    }
    // Reads the row again at each call, so a check sees what is stored now. Null stays distinct
    // from 0 and from an empty text, which the checks on RCompleted and the completion columns
    // depend on.
    QVariant column(int id, const char* name)
    {
        return db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->ColsWithNull(QString::fromLatin1(name));
    }
    // An alarm that is not in the list and one that is there but has fired both count as not
    // armed. A test must have created m_alarms before asking.
    bool armed(int id, int slot)
    {
        const int at = m_alarms->FindAlarm(id, slot);
        return at >= 0 && !m_alarms->entries().at(at).fired;
    }
    // Counts the whole table, whatever activity an entry came from, so a test that makes entries
    // has to empty the table before the next case.
    int historyRows() { return db().scalar("SELECT COUNT(*) FROM history").toInt(); }
    ActivityContext context(Alarms* alarms = nullptr)
    {
        return {.db = db(), .session = m_session, .stamps = *m_stamps, .alarms = alarms, .today = Today};
    }
    // The answers are used up in the order in which the questions appear, so for a series the one
    // about the series comes before the one about history. The occurrence day is Today for single
    // activities as well.
    CompletionOutcome complete(int id, bool offerHistory = false, QList<int> answers = {})
    {
        for (int a : answers)
            m_messages.answer(a);
        return CompleteActivity(context(m_alarms.get()), {.id = id, .occurrenceDay = Today, .offerHistory = offerHistory});
    }

    Session m_session;
    std::unique_ptr<ChangeStamps> m_stamps;
    // Null unless a test creates it, so the other tests complete without an alarm list. The alarm
    // tests insert their rows first and load afterwards, since the list is filled from the table.
    std::unique_ptr<Alarms> m_alarms;
    ScriptedMessages m_messages;
};

TEST_P(ActivityCompletionTest, EveryTransitionOfTheStateTable)
{
    struct Case {
        const char* name;
        Stored before;
        int answer;             ///< to the one question, NoAnswer when none is expected
        const char* question;   ///< its title
        bool saved;
        int status;
        // The done days of a series as ISO dates joined by commas, or null when no day is marked.
        QVariant completedDays;
        bool completedOnSet;
        // Speaks of the AlarmT and AlarmT2 columns of the row, not of the alarms armed in memory.
        bool alarmsKept;
        // True also when just one occurrence was completed, although the status of the series then
        // stays 0.
        bool finished;
    };
    const QString today = Today.toString(Qt::ISODate);
    const QString lastWeek = Today.addDays(-7).toString(Qt::ISODate);
    const QVariant none;
    // For a series, Yes acts on the whole of it and No on Today alone. Completing with No appends,
    // so "lastWeek" becomes "lastWeek,today"; reopening with No takes today out again and leaves
    // "lastWeek". Reopening with Yes, or reopening a series at status 100, clears the list to
    // null, last week's day included. Completing a whole activity empties the alarm columns, while
    // completing one occurrence must keep them for the days to come.
    const Case cases[] = {
        {"single open: complete", {}, NoAnswer, "", true, 100, none, true, false, true},
        {"single at 50 percent: complete", {.status = 50}, NoAnswer, "", true, 100, none, true, false, true},
        {"single done: reopen", {.status = 100}, NoAnswer, "", true, 0, none, false, true, false},
        {"series open, complete Yes", {.recurring = true, .completedDays = lastWeek}, vbYes,
         "Complete Recurring series?", true, 100, lastWeek, true, false, true},
        {"series open, complete No", {.recurring = true, .completedDays = lastWeek}, vbNo,
         "Complete Recurring series?", true, 0, lastWeek + "," + today, false, true, true},
        {"series open, complete Cancel", {.recurring = true, .completedDays = lastWeek}, vbCancel,
         "Complete Recurring series?", false, 0, lastWeek, false, true, false},
        {"series marked, reopen Yes", {.recurring = true, .completedDays = lastWeek + "," + today}, vbYes,
         "Uncomplete Recurring series?", true, 0, none, false, true, false},
        {"series marked, reopen No", {.recurring = true, .completedDays = lastWeek + "," + today}, vbNo,
         "Uncomplete Recurring series?", true, 0, lastWeek, false, true, false},
        {"series marked, reopen Cancel", {.recurring = true, .completedDays = lastWeek + "," + today}, vbCancel,
         "Uncomplete Recurring series?", false, 0, lastWeek + "," + today, false, true, false},
        {"series done: reopen", {.recurring = true, .status = 100, .completedDays = lastWeek}, NoAnswer, "", true, 0,
         none, false, true, false},
    };
    for (const Case& c : cases) {
        const int id = add(c.before);
        m_messages.clear();
        // Read after the row is inserted and just before the call, so the comparison below covers
        // this one completion.
        const QVariant stamp = m_stamps->GetDataChanged(ChangeKind::Schedule);
        const CompletionOutcome outcome = complete(id, false, c.answer == NoAnswer ? QList<int>{} : QList<int>{c.answer});
        const QStringList expectedTitles = c.answer == NoAnswer ? QStringList{} : QStringList{c.question};
        EXPECT_EQ(m_messages.titles(), expectedTitles) << c.name;
        EXPECT_EQ(outcome.saved, c.saved) << c.name;
        // The finished flag has a meaning only together with saved, so a cancelled case is not
        // held to any value of it.
        EXPECT_EQ(outcome.saved && outcome.finished, c.saved && c.finished) << c.name;
        EXPECT_EQ(column(id, "status").toInt(), c.status) << c.name;
        const QVariant days = column(id, "RCompleted");
        // Null and an empty text both read as "" through toString, so the next check alone would
        // accept a column that was emptied instead of set to null.
        EXPECT_EQ(days.isNull(), c.completedDays.isNull()) << c.name << ": " << days.toString().toStdString();
        EXPECT_EQ(days.toString(), c.completedDays.toString()) << c.name;
        EXPECT_EQ(!column(id, "CompletedOn").isNull(), c.completedOnSet) << c.name;
        EXPECT_EQ(column(id, "CompletedBy").isNull(), !c.completedOnSet) << c.name;
        EXPECT_EQ(!column(id, "AlarmT").isNull(), c.alarmsKept) << c.name;
        EXPECT_EQ(!column(id, "AlarmT2").isNull(), c.alarmsKept) << c.name;
        EXPECT_EQ(m_stamps->GetDataChanged(ChangeKind::Schedule) != stamp, c.saved)
            << c.name << ": the schedule is stamped exactly when something was saved";
        EXPECT_EQ(historyRows(), 0) << c.name;
    }
}

// The percentage from before the completion is not remembered: 50 goes to 100 and then to 0, not
// back to 50. Neither direction asks anything for a single activity.
TEST_P(ActivityCompletionTest, ACompletedAndReopenedActivityEndsAtZeroPercent)
{
    const int id = add({.status = 50});
    ASSERT_TRUE(complete(id).saved);
    EXPECT_EQ(column(id, "status").toInt(), 100);
    EXPECT_EQ(column(id, "CompletedBy").toInt(), 1);
    ASSERT_TRUE(complete(id).saved);
    EXPECT_EQ(column(id, "status").toInt(), 0);
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join('|').toStdString();
}

TEST_P(ActivityCompletionTest, TheHistoryQuestion)
{
    struct Case {
        const char* name;
        Stored before;
        bool offer;
        QList<int> answers;
        QStringList titles;
        int status;
        int history;
    };
    // The question needs the option, a contact and the completion of a whole activity; one
    // occurrence or a reopening never brings it up. No completes without an entry, whereas Cancel
    // gives up the completion itself, so the status stays 0.
    const Case cases[] = {
        {"option off", {}, false, {}, {}, 100, 0},
        {"no contact", {.client = 0}, true, {}, {}, 100, 0},
        {"Yes", {}, true, {vbYes}, {"Create History?"}, 100, 1},
        {"No", {}, true, {vbNo}, {"Create History?"}, 100, 0},
        {"Cancel", {}, true, {vbCancel}, {"Create History?"}, 0, 0},
        {"series, whole", {.recurring = true}, true, {vbYes, vbYes}, {"Complete Recurring series?", "Create History?"},
         100, 1},
        {"series, one occurrence", {.recurring = true}, true, {vbNo}, {"Complete Recurring series?"}, 0, 0},
        {"reopening", {.status = 100}, true, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM history");
        const int id = add(c.before);
        m_messages.clear();
        const QVariant stamp = m_stamps->GetDataChanged(ChangeKind::ContactHistory);
        const CompletionOutcome outcome = complete(id, c.offer, c.answers);
        EXPECT_EQ(m_messages.titles(), c.titles) << c.name;
        EXPECT_EQ(column(id, "status").toInt(), c.status) << c.name;
        EXPECT_EQ(historyRows(), c.history) << c.name;
        EXPECT_EQ(outcome.historyMade, c.history == 1) << c.name;
        // The history stamp moves only when an entry was made, so No leaves it alone even though
        // the activity was completed.
        EXPECT_EQ(m_stamps->GetDataChanged(ChangeKind::ContactHistory) != stamp, c.history == 1) << c.name;
    }
    // The entry of a series' occurrence is dated on that occurrence, not on the series' first day.
    db().Execute("DELETE FROM history");
    const int series = add({.recurring = true});
    complete(series, true, {vbYes, vbYes});
    auto history = db().OpenRecordset("SELECT * FROM history", {});
    ASSERT_FALSE(history->eof());
    EXPECT_EQ(history->Cols("theDay").toDateTime().date(), Today);
    EXPECT_EQ(history->Cols("client_id").toInt(), 7);
    EXPECT_EQ(history->Cols("theText").toString(), "call back");
}

// The contact deleted in another window or at another workstation after
// the list was read: the entry asked for would be on no one's history.
TEST_P(ActivityCompletionTest, CompletingWithHistoryForAContactDeletedMeanwhileWritesNothing)
{
    const QString told = "Either this contact has been deleted or you do not have access to his/her information.";
    for (const bool recurring : {false, true}) {
        // The delete first makes room for the insert, so the contact exists exactly once at the
        // start of both passes.
        db().Execute("DELETE FROM clients WHERE id = 7");
        db().Execute("INSERT INTO clients (id, Name) VALUES (7, 'Smith')");
        const int id = add({.recurring = recurring});
        // Runs while a message is up. It waits for the history question, so in the recurring pass
        // the contact is still there during the question about the series.
        m_messages.whileShown = [this] {
            if (m_messages.titles().last() == "Create History?")
                db().Execute("DELETE FROM clients WHERE id = 7");
        };
        const CompletionOutcome outcome = complete(id, true, recurring ? QList<int>{vbYes, vbYes} : QList<int>{vbYes});
        m_messages.whileShown = nullptr;
        EXPECT_TRUE(outcome.stale && !outcome.saved && !outcome.historyMade) << recurring;
        EXPECT_EQ(m_messages.texts().last(), told) << recurring;
        EXPECT_EQ(historyRows(), 0) << recurring;
        EXPECT_EQ(column(id, "status").toInt(), 0) << recurring << ": nothing of the completion is kept";

        // A host that writes several rows in one transaction is refused in words.
        const CompletionAnswer answer = [&] {
            // The first half of the pass removed the contact, so it is put back for planning.
            // PlanCompletion asks the same questions and needs its own set of answers; nothing is
            // written until WriteCompletion.
            db().Execute("INSERT INTO clients (id, Name) VALUES (7, 'Smith')");
            for (int a : recurring ? QList<int>{vbYes, vbYes} : QList<int>{vbYes})
                m_messages.answer(a);
            return PlanCompletion(context(), {.id = id, .occurrenceDay = Today, .offerHistory = true});
        }();
        ASSERT_TRUE(answer.plan) << recurring;
        db().Execute("DELETE FROM clients WHERE id = 7");
        try {
            DBase::Transaction tx(db());
            // Expected to throw before the commit is reached, which leaves the transaction
            // uncommitted as it goes out of scope. The two checks after the catch confirm that
            // neither an entry nor the new status stayed behind.
            WriteCompletion(context(), *answer.plan);
            tx.commit();
            ADD_FAILURE() << recurring << ": written for a contact that is gone";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), told) << recurring;
        }
        EXPECT_EQ(historyRows(), 0) << recurring;
        EXPECT_EQ(column(id, "status").toInt(), 0) << recurring;
    }
}

// Deleted at another workstation while a question was up: nothing is
// written, the user is told and the list lets the row go, never a
// completion that landed nowhere reported as done.
TEST_P(ActivityCompletionTest, AnActivityDeletedWhileAQuestionIsUpIsTold)
{
    struct Case {
        const char* name;
        Stored before;
        bool offer;
        QList<int> answers;
    };
    const QString today = Today.toString(Qt::ISODate);
    const Case cases[] = {
        {"one occurrence completed", {.recurring = true}, false, {vbNo}},
        {"one occurrence reopened", {.recurring = true, .completedDays = today}, false, {vbNo}},
        {"the series completed, with history", {.recurring = true}, true, {vbYes, vbYes}},
        {"an activity completed, with history", {}, true, {vbYes}},
    };
    for (const Case& c : cases) {
        const int id = add(c.before);
        // The hook and the count further down compare with the number of answers of this case, so
        // messages of earlier cases must be gone.
        m_messages.clear();
        m_messages.whileShown = [&] {
            // True while the last scripted question is up. With two answers the first question
            // sees one message and the row survives it; the second sees two and the row goes.
            if (m_messages.texts().size() == c.answers.size())
                db().Execute("DELETE FROM reminder WHERE id = ?", {id});
        };
        const QVariant stamp = m_stamps->GetDataChanged(ChangeKind::Schedule);
        const CompletionOutcome outcome = complete(id, c.offer, c.answers);
        // The hook refers to locals of this pass and must not outlive it.
        m_messages.whileShown = nullptr;
        EXPECT_TRUE(outcome.stale && !outcome.saved) << c.name;
        EXPECT_EQ(m_messages.texts().last(), "The commitment was deleted by another user.") << c.name;
        // The one message beyond the questions is the notice about the deletion.
        EXPECT_EQ(m_messages.texts().size(), c.answers.size() + 1) << c.name;
        EXPECT_EQ(historyRows(), 0) << c.name;
        EXPECT_EQ(m_stamps->GetDataChanged(ChangeKind::Schedule), stamp) << c.name;
    }
}

TEST_P(ActivityCompletionTest, AnActivityTheUserMayNotChangeIsRefused)
{
    // The text has 60 + 1 + 184 = 245 characters, one for each right, and withholds just the right
    // at index 60. The activity below belongs to userid 0 and not to user 1, which is what makes
    // that right count.
    m_session.rights.setLevelRights(QString(60, u'1') + u'0' + QString(184, u'1'));
    const int id = add({.userid = 0});
    const CompletionOutcome outcome = complete(id);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(column(id, "status").toInt(), 0);
    EXPECT_EQ(m_messages.texts().size(), 1) << "the user is told why";
}

TEST_P(ActivityCompletionTest, AnOccurrenceDisarmsOnlyTheAlarmOnItsDay)
{
    const int seriesId = add({.recurring = true});
    const int single = add({});
    // The clock stands at 6:00 on Today, ahead of the 8:45 alarms, so both slots are still to come
    // when the list is loaded.
    m_alarms = std::make_unique<Alarms>(db(), m_session, nullptr, [] { return QDateTime(Today, QTime(6, 0)); });
    m_alarms->LoadAlarms();
    ASSERT_TRUE(armed(seriesId, 0));
    ASSERT_TRUE(armed(seriesId, 1));

    ASSERT_TRUE(complete(seriesId, false, {vbNo}).saved);
    EXPECT_FALSE(armed(seriesId, 0)) << "the alarm of the completed occurrence goes";
    EXPECT_TRUE(armed(seriesId, 1)) << "the alarm of next week's occurrence stays armed";
    EXPECT_FALSE(column(seriesId, "AlarmT").isNull()) << "the table keeps the series' alarms";

    // A single activity has no later occurrence to ring for, so its alarm a week ahead goes too.
    ASSERT_TRUE(complete(single).saved);
    EXPECT_FALSE(armed(single, 0));
    EXPECT_FALSE(armed(single, 1));
}

// The table keeps a series' alarms when one occurrence is done, so the next
// logon (or the user's other workstation) reads the done occurrence's alarms
// again: they rang for an occurrence already done. They stay quiet, the one
// a day before it too (done early, a "1 Day Prior" alarm had not rung yet);
// the alarm of an occurrence still to do rings.
TEST_P(ActivityCompletionTest, AnOccurrenceDoneBeforeTheLogonRingsNoAlarm)
{
    const int seriesId = add({.recurring = true});
    // Fills slot 2 with an alarm at 9:00 on the day before the occurrence.
    db().Execute("UPDATE reminder SET AlarmT3 = ? WHERE id = ?", {QDateTime(Today.addDays(-1), QTime(9, 0)), seriesId});
    // Two days before Today, so that even the alarm of the day before has not come due when the
    // occurrence is completed early.
    m_alarms = std::make_unique<Alarms>(db(), m_session, nullptr, [] { return QDateTime(Today.addDays(-2), QTime(6, 0)); });
    m_alarms->LoadAlarms();
    ASSERT_TRUE(complete(seriesId, false, {vbNo}).saved);
    EXPECT_FALSE(armed(seriesId, 2)) << "the alarm the day before the done occurrence goes";
    EXPECT_TRUE(armed(seriesId, 1));

    // Captured by reference below, so assigning to it later moves the clock of the same alarm
    // list. At 9:00 on Today the alarms of yesterday 9:00 and today 8:45 are both due and would be
    // shown if the done day were ignored.
    QDateTime now(Today, QTime(9, 0));
    // A second list that shares nothing with m_alarms but the table, so it can learn of the done
    // occurrence only from the stored row.
    Alarms nextLogon(db(), m_session, nullptr, [&now] { return now; });
    ScriptedAlarms presenter;
    nextLogon.setPresenter(&presenter);
    nextLogon.LoadAlarms();
    nextLogon.CheckAlarms();
    EXPECT_TRUE(presenter.shown.isEmpty()) << "shown for slot " << presenter.shown.value(0).slot;

    now = QDateTime(Today.addDays(7), QTime(9, 0));
    nextLogon.CheckAlarms();
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown.first().slot, 1) << "next week's occurrence is still to do";
}

TAVRELL_BOTH_ENGINES(ActivityCompletionTest);

} // namespace

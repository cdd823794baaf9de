/*
 * Puts the alarm window in front of a real database and a clock the test sets, and checks what
 * each way of answering does to the stored activity and to the session's alarm list. The simpler
 * tests go through check(), which loads the alarms, lets the overdue one come up and hands the
 * open window to a lambda playing the user. The others build their own presenter, because they
 * change the row between load and check, or need a real modal loop or an open editor. A presenter
 * is set before CheckAlarms and taken off before it leaves scope, since the alarm list outlives
 * it. Results are read from the entry's fired and alarmTime and from the row's AlarmT.
 */
#include "activities/ui/frmAlarm.h"

#include "AlarmTestSupport.h"
#include "activities/ActivityEdit.h"
#include "activities/ui/frmReminder.h"
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "foundation/ChangeStamps.h"
#include "support/ScriptedMessages.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

// The alarm time that activity() stores. The clock starts an hour later at TenOClock, so such an
// alarm is already due at the first check. Both lie on a Monday, which the series test relies on.
const QDateTime NineOClock(QDate(2026, 3, 16), QTime(9, 0));
const QDateTime TenOClock(QDate(2026, 3, 16), QTime(10, 0));

class AlarmWindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped or failed base set-up leaves no database to work with. A fatal failure in the
        // base only returns from the base's own SetUp, so it has to be asked for here before db()
        // is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_locale = QLocale();
        // The expected texts, such as 3/16/2026 and 09:30 AM, are in the United States form, so
        // the locale must not depend on the machine running the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_session.VisibleUsers = {{"Ann", 1, 0, false}};
        // The clock reads m_now each time it is asked. A test therefore moves time by assigning
        // m_now, without building the alarm list again, and the start time can be set on the next
        // line.
        m_alarms = std::make_unique<Alarms>(db(), m_session, nullptr, [this] { return m_now; });
        m_now = TenOClock;
        // Contact 44 is the only one the tests add; 45 is left out on purpose, to stand for a
        // contact that has been deleted.
        db().Execute("INSERT INTO clients (id, name) VALUES (?, ?)", {44, "Ann O'Hara"});
    }
    void TearDown() override
    {
        // This runs even when SetUp returned early. A default-constructed QLocale copies the
        // default locale of that moment, so m_locale then still holds the unchanged locale and
        // setting it does no harm.
        QLocale::setDefault(m_locale);
        DbTest::TearDown();
    }
    // Adds an activity of user 1 on 16 March 2026 at 9:30, with no end and its alarm at 9:00, and
    // returns the new row's id. The day and the clock time sit in separate columns: StartD is the
    // day at midnight, StartT is the time on 30 December 1899. AlarmT holds a full date and time.
    int activity(int clientId, const QString& text = "Review the portfolio")
    {
        return int(db().insertReturningKey(
            "INSERT INTO reminder (userid, theText, client_id, StartD, StartT, EndT, Type, AlarmT) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {1, text, clientId, QDateTime(QDate(2026, 3, 16), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), QTime(9, 30)),
             QVariant(), 1, NineOClock}));
    }
    /// Checks the alarms with the real window; `drive` plays the user.
    void check(const std::function<void(frmAlarm&)>& drive)
    {
        AlarmWindowPresenter::Services services;
        services.goToContact = [this](int id) { m_opened << id; };
        // Asked through the fixture, so a test only has to set m_goToAllowed before it calls
        // check().
        services.goToAllowed = [this] { return m_goToAllowed; };
        // Stands in for the modal loop: the window is shown without blocking, `drive` runs at
        // once, and CheckAlarms goes on when it returns. No timers are needed in tests that use
        // check().
        services.runModal = [&](frmAlarm& w) {
            w.show();
            ++m_windows;
            drive(w);
        };
        AlarmWindowPresenter presenter(*m_alarms, services);
        m_alarms->setPresenter(&presenter);
        // The rows must be in the table before this load, since the check works from the list
        // built here. With the clock at 10:00 the alarm of 9:00 is overdue and the window comes up
        // within CheckAlarms.
        m_alarms->LoadAlarms();
        m_alarms->CheckAlarms();
        // The presenter is a local of this method and the alarm list is not, so the list must let
        // go of it before the return.
        m_alarms->setPresenter(nullptr);
    }
    const AlarmEntry& entry(int id) { return m_alarms->entries()[m_alarms->FindAlarm(id, 0)]; }

    QLocale m_locale;
    Session m_session;
    QDateTime m_now;
    std::unique_ptr<Alarms> m_alarms;
    // Contact ids handed to goToContact, in order. It is not emptied between checks, so a test
    // with several cases can show at its end that just one of them opened a contact.
    QList<int> m_opened;
    bool m_goToAllowed = true;
    int m_windows = 0;
};

TEST_P(AlarmWindowTest, ShowsTheActivityAndTurnsTheAlarmOffOnOK)
{
    const int id = activity(44);
    check([&](frmAlarm& w) {
        EXPECT_EQ(w.windowTitle(), "Alarm ! ! !");
        EXPECT_EQ(w.txtDate()->text(), "3/16/2026");
        EXPECT_EQ(w.txtStartTime()->text(), "09:30 AM");
        // EndT is null in the row, which shows as an empty box and not as midnight.
        EXPECT_EQ(w.txtEndTime()->text(), "");
        EXPECT_EQ(w.txtPerson()->text(), "Ann O'Hara");
        EXPECT_EQ(w.txtText()->toPlainText(), "Review the portfolio");
        EXPECT_FALSE(w.picType()->pixmap().isNull());
        EXPECT_TRUE(w.cmdPerson()->isEnabled());
        // The window offers turning the alarm off first. The snooze list is greyed but already
        // stands at 5 Minutes, so choosing Snooze alone is a complete answer.
        EXPECT_TRUE(w.optNoRemind()->isChecked());
        EXPECT_FALSE(w.cmbSnooze()->isEnabled());
        EXPECT_EQ(w.cmbSnooze()->currentText(), "5 Minutes");
        EXPECT_EQ(w.cmbSnooze()->count(), 6);
        QTest::mouseClick(w.cmdOK(), Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(m_windows, 1);
    EXPECT_TRUE(entry(id).fired);
    // Turning off has to reach the row as well as the list: with AlarmT still set, the next
    // LoadAlarms would bring the alarm back.
    EXPECT_TRUE(db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->ColsWithNull("AlarmT").isNull());
}

TEST_P(AlarmWindowTest, SnoozeForTheChosenTime)
{
    const int id = activity(44);
    check([&](frmAlarm& w) {
        QTest::mouseClick(w.optSnooze(), Qt::LeftButton);
        ASSERT_TRUE(w.cmbSnooze()->isEnabled());
        w.cmbSnooze()->setFocus();
        QTest::keyClick(w.cmbSnooze(), Qt::Key_End);  // "2 Hours"
        QTest::keyClick(w.cmbSnooze(), Qt::Key_Up);   // "1 Hour"
        EXPECT_EQ(w.cmbSnooze()->currentText(), "1 Hour");
        // Going to the other choice and back only greys the list; the hour picked before must
        // still be the one used by OK.
        QTest::mouseClick(w.optNoRemind(), Qt::LeftButton);
        EXPECT_FALSE(w.cmbSnooze()->isEnabled());
        QTest::mouseClick(w.optSnooze(), Qt::LeftButton);
        QTest::mouseClick(w.cmdOK(), Qt::LeftButton);
    });
    EXPECT_FALSE(entry(id).fired);
    // The snooze counts from the clock and not from the old alarm time: 10:00 plus 3600 seconds
    // gives 11:00, where 9:00 plus an hour would be due again at once.
    EXPECT_EQ(entry(id).alarmTime, TenOClock.addSecs(3600));
    EXPECT_FALSE(db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->ColsWithNull("AlarmT").isNull());
}

TEST_P(AlarmWindowTest, TheCloseBoxKeepsTheInitialChoice)
{
    const int id = activity(44);
    check([&](frmAlarm& w) {
        // Snooze is chosen but not confirmed. Closing drops that choice and answers with the one
        // the window opened with, so the entry ends as fired and not as snoozed.
        QTest::mouseClick(w.optSnooze(), Qt::LeftButton);
        w.close();
    });
    EXPECT_TRUE(entry(id).fired) << "turned off, as the window first offered";
}

TEST_P(AlarmWindowTest, GoToOpensTheContactAndStillAnswersTheAlarm)
{
    const int id = activity(44);
    check([&](frmAlarm& w) {
        // No OK follows: the button itself closes the window, and the alarm counts as answered
        // with the initial choice, turned off.
        QTest::mouseClick(w.cmdPerson(), Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(m_opened, QList<int>({44}));
    EXPECT_EQ(m_alarms->contactOpenedFromAlarm(), 44);
    EXPECT_TRUE(entry(id).fired);
}

TEST_P(AlarmWindowTest, GoToIsOfferedOnlyForAContactWhereTheContactViewCanOpen)
{
    struct C { const char* name; int clientId; bool allowed; bool enabled; QString person; };
    const C cases[] = {
        {"contact, allowed", 44, true, true, "Ann O'Hara"},
        {"no contact", 0, true, false, ""},
        {"contact, a dialog in the way or no contact view", 44, false, false, "Ann O'Hara"},
        // Deleting a contact leaves its activities: the alarm is about nobody.
        {"contact deleted since", 45, true, false, ""},
    };
    for (const C& c : cases) {
        // check() loads whatever is in the table, so a row left from the case before would bring
        // up a second window.
        db().Execute("DELETE FROM reminder");
        activity(c.clientId);
        m_goToAllowed = c.allowed;
        check([&](frmAlarm& w) {
            EXPECT_EQ(w.cmdPerson()->isEnabled(), c.enabled) << c.name;
            EXPECT_EQ(w.txtPerson()->text(), c.person) << c.name;
            // Where the button is disabled the click does nothing and OK answers the alarm. In the
            // first case the contact has been opened by then, and the OK that follows must not
            // open it a second time.
            QTest::mouseClick(w.cmdPerson(), Qt::LeftButton);
            QTest::mouseClick(w.cmdOK(), Qt::LeftButton);
        });
    }
    // One entry after four cases: the three with the disabled button opened nothing.
    EXPECT_EQ(m_opened, QList<int>({44}));
    EXPECT_EQ(m_alarms->contactOpenedFromAlarm(), 44);
}

// A series' row holds its first day; the alarm of a later occurrence (its
// own day or a day before it) shows that occurrence's day.
TEST_P(AlarmWindowTest, ASeriesAlarmShowsTheDayOfItsOccurrence)
{
    struct C { const char* name; QDateTime alarm; };
    // The clock is at 10:00 on the 16th, so both alarms are overdue, by one hour and by a day and
    // half an hour. The day shown must be that of the meeting, the 16th, in both.
    const C cases[] = {
        {"on the occurrence's day", NineOClock},
        {"the day before", QDateTime(QDate(2026, 3, 15), QTime(9, 30))},
    };
    for (const C& c : cases) {
        db().Execute("DELETE FROM reminder");
        // Every Monday from 2 March, the first two done.
        db().Execute("INSERT INTO reminder (userid, theText, client_id, StartD, StartT, Type, AlarmT, IsRecurring, "
                     "RecurrenceType, Interval, DayOfWeekMask, RHasEnd, RCompleted) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {1, "Weekly review", 44, QDateTime(QDate(2026, 3, 2), QTime(0, 0)),
                      QDateTime(QDate(1899, 12, 30), QTime(9, 30)), 1, c.alarm, true, 1, 1, 2, false,
                      "2026-03-02,2026-03-09"});
        // The expectations sit inside the lambda, so a case in which no window came up would pass
        // without this count.
        int shown = 0;
        check([&](frmAlarm& w) {
            ++shown;
            EXPECT_EQ(w.txtDate()->text(), "3/16/2026") << c.name;
            EXPECT_EQ(w.txtStartTime()->text(), "09:30 AM") << c.name;
            QTest::mouseClick(w.cmdOK(), Qt::LeftButton);
        });
        EXPECT_EQ(shown, 1) << c.name;
    }
}

// The list of alarms is built when the lists load; the row may change at
// another workstation before the alarm is due. An alarm for an activity
// completed there rang all the same, and one moved to a later time rang at
// the old one, where Turn Alarm Off then wiped the new time from the row.
TEST_P(AlarmWindowTest, AnAlarmChangedElsewhereSinceTheLoadRingsAsTheRowNowSays)
{
    const QDateTime eleven(QDate(2026, 3, 16), QTime(11, 0));
    struct C {
        const char* name;
        const char* change;
        QVariantList values;
        int windowsAtTen;
        QVariant alarmAfter;  ///< the row's AlarmT once all is answered
    };
    // The last case makes the row a daily series with 16 March already done. Its AlarmT stays at
    // nine, so the window has to be held back by the completed day and not by a missing alarm
    // time.
    const C cases[] = {
        {"completed elsewhere", "UPDATE reminder SET status = ?, AlarmT = ? WHERE id = ?", {100, QVariant()}, 0, QVariant()},
        {"turned off elsewhere", "UPDATE reminder SET AlarmT = ? WHERE id = ?", {QVariant()}, 0, QVariant()},
        {"moved to eleven elsewhere", "UPDATE reminder SET AlarmT = ? WHERE id = ?", {eleven}, 0, eleven},
        {"this day of the series done elsewhere",
         "UPDATE reminder SET IsRecurring = ?, RecurrenceType = 0, Interval = 1, RCompleted = '2026-03-16' "
         "WHERE id = ?",
         {true}, 0, NineOClock},
    };
    for (const C& c : cases) {
        db().Execute("DELETE FROM reminder");
        const int id = activity(44);
        // The list is loaded with the clock at 9:00 and the row changed straight in the table
        // afterwards, so the list still holds the old alarm when the clock goes to 10:00.
        m_now = TenOClock.addSecs(-3600);
        m_alarms->LoadAlarms();
        QVariantList values = c.values;
        // The id goes last because each change statement ends in WHERE id = ?.
        values << id;
        db().Execute(c.change, values);
        m_windows = 0;
        m_now = TenOClock;
        AlarmWindowPresenter::Services services;
        services.runModal = [&](frmAlarm& w) {
            ++m_windows;
            QTest::mouseClick(w.cmdOK(), Qt::LeftButton);
        };
        AlarmWindowPresenter presenter(*m_alarms, services);
        m_alarms->setPresenter(&presenter);
        m_alarms->CheckAlarms();
        EXPECT_EQ(m_windows, c.windowsAtTen) << c.name;
        // An empty QVariant and a null column both turn into an invalid QDateTime, so one
        // comparison covers the alarms that are gone and those that remain.
        EXPECT_EQ(db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->ColsWithNull("AlarmT").toDateTime(),
                  c.alarmAfter.toDateTime())
            << c.name;
        // At 11:01 the alarm moved to eleven is due. As no window came up at ten, m_windows now
        // counts this check alone: one for the moved alarm and none for the rest, the series'
        // unchanged nine o'clock included.
        m_now = eleven.addSecs(60);
        m_alarms->CheckAlarms();
        m_alarms->setPresenter(nullptr);
        EXPECT_EQ(m_windows, c.alarmAfter.isValid() && c.alarmAfter != NineOClock ? 1 : 0)
            << c.name << ": only the new time rings, once";
    }
}

TEST_P(AlarmWindowTest, TheShownValuesSendTheKeyboardToOK)
{
    activity(44);
    check([&](frmAlarm& w) {
        // The window must be active for the clicks and the Return key below to say anything about
        // keyboard focus.
        QApplication::setActiveWindow(&w);
        for (QWidget* field : {static_cast<QWidget*>(w.txtDate()), static_cast<QWidget*>(w.txtStartTime()),
                               static_cast<QWidget*>(w.txtEndTime()), static_cast<QWidget*>(w.txtPerson())}) {
            QTest::mouseClick(field, Qt::LeftButton);
            EXPECT_NE(w.focusWidget(), field) << field->objectName().toStdString();
        }
        EXPECT_TRUE(w.cmdOK()->isDefault());
        // The key goes to the window and not to a button, so it is the default button that
        // answers.
        QTest::keyClick(&w, Qt::Key_Return);
        EXPECT_FALSE(w.isVisible());
    });
}

TEST_P(AlarmWindowTest, ComesUpModallyOverTheDialogInUseAndTakesItsKeys)
{
    const int id = activity(44);
    // The user is typing in a dialog over the main window when the alarm comes due.
    QWidget main;
    ASSERT_TRUE(showActive(&main));
    QDialog dialog(&main);
    auto* fees = new QLineEdit(&dialog);
    dialog.setModal(true);
    ASSERT_TRUE(showActive(&dialog));
    fees->setFocus();

    // No services are given, so the window runs its own modal loop and CheckAlarms blocks until
    // the alarm is answered.
    AlarmWindowPresenter presenter(*m_alarms, {}, &main);
    m_alarms->setPresenter(&presenter);
    m_alarms->LoadAlarms();
    bool seen = false;
    // Queued before CheckAlarms is called, the lambda runs inside the alarm's modal loop. If no
    // alarm window is found it returns, `seen` stays false, and the test fails at the end.
    QTimer::singleShot(0, [&] {
        frmAlarm* alarm = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<frmAlarm*>(w); a && a->isVisible())
                alarm = a;
        if (!alarm)
            return;
        // However the checks below end, the alarm is answered, so that the
        // check returns.
        const auto answer = qScopeGuard([alarm = QPointer<frmAlarm>(alarm)] {
            // The QPointer turns null if the window is destroyed first, so the guard never closes
            // a window that is gone.
            if (alarm && alarm->isVisible())
                alarm->close();
        });
        seen = QApplication::activeModalWidget() == alarm;
        EXPECT_EQ(alarm->parentWidget(), &dialog) << "it stands over the dialog, not behind it";
        EXPECT_TRUE(QTest::qWaitForWindowActive(alarm));
        // What the user types goes to the window that has the keyboard, as
        // the window system delivers it.
        for (const char key : QByteArray("219.18"))
            QTest::keyClick(QGuiApplication::focusWindow(), key);
        EXPECT_EQ(fees->text(), "") << "the dialog underneath gets nothing";
        EXPECT_TRUE(alarm->isVisible());
        // The dialog underneath takes no keys while the alarm is up.
        QTest::keyClick(dialog.windowHandle(), '9');
        EXPECT_EQ(fees->text(), "");
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        EXPECT_FALSE(alarm->isVisible()) << "Enter answered the alarm with its OK";
    });
    m_alarms->CheckAlarms();
    m_alarms->setPresenter(nullptr);
    EXPECT_TRUE(seen) << "the alarm came up as the modal window";
    EXPECT_TRUE(entry(id).fired);
    EXPECT_EQ(fees->text(), "");
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "the dialog is the user's again";
}

// The user has the activity's editor open when its alarm comes due, turns
// the alarm off in the alarm window, goes on typing and presses OK. Only a
// change from another workstation may bring up "Changes Detected".
TEST_P(AlarmWindowTest, TurningTheAlarmOffUnderItsOpenEditorIsNoOtherUsersChange)
{
    // Bob is among the users because his id 3 is the one bobEdits writes into lastmodby.
    m_session.VisibleUsers = {{"Ann", 1, 0, false}, {"Bob", 3, 0, false}};
    m_session.rights.setLevelRights(QString(245, u'1'));
    db().setCurrentUserId(1);
    ChangeStamps stamps(db());
    // The context carries the same alarm list the presenter works on, so that saving in the editor
    // and answering the window act on one list.
    ActivityContext ctx{.db = db(), .session = m_session, .stamps = stamps, .alarms = m_alarms.get(),
                        .today = NineOClock.date()};
    AlarmWindowPresenter::Services services;
    services.goToAllowed = [] { return false; };
    services.runModal = [](frmAlarm& w) {
        w.show();
        QTest::mouseClick(w.cmdOK(), Qt::LeftButton);  // "Turn Alarm Off", as the window offers
    };
    AlarmWindowPresenter presenter(*m_alarms, services);
    m_alarms->setPresenter(&presenter);

    // Bob's edit from his workstation: his text, his stamps.
    const auto bobEdits = [this](int id) {
        // The stamp lies five seconds ahead, so it is later than the stamps written moments before
        // in the same test and his edit counts as the newer one.
        db().Execute("UPDATE reminder SET theText = ?, lastedit = ?, lastmodby = 3 WHERE id = ?",
                     {"Bob's text", QDateTime::currentDateTime().addSecs(5), id});
    };
    struct Case {
        const char* name;
        bool bobBeforeTheAlarm;
        bool bobAfterTheAlarm;
    };
    const Case cases[] = {
        {"only the alarm turned off", false, false},
        {"Bob edits before the alarm", true, false},
        {"Bob edits after the alarm", false, true},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM reminder");
        const int id = activity(0, "Call the bank");
        // Last saved by Ann a while ago, as the activity the user opens.
        db().Execute("UPDATE reminder SET lastedit = ?, lastmodby = 1 WHERE id = ?",
                     {QDateTime(QDate(2026, 3, 1), QTime(8, 0)), id});
        m_alarms->LoadAlarms();
        ScriptedMessages messages;
        // The No is for "Changes Detected". In the first case no message may come up, so it goes
        // unused.
        messages.answer(vbNo);
        frmReminder editor(ctx);
        bool typed = false;
        // EditActivity blocks in the editor's modal loop, so the user's part is queued here and
        // runs once the editor is open. `typed` is set because a failed ASSERT leaves only the
        // lambda; the test checks it afterwards.
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), &editor) << c.name;
            if (c.bobBeforeTheAlarm)
                bobEdits(id);
            m_alarms->CheckAlarms();  // the main window's timer, while the editor is open
            if (c.bobAfterTheAlarm)
                bobEdits(id);
            editor.txtTheText->setFocus();
            QTest::keyClick(editor.txtTheText, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(editor.txtTheText, " today");
            typed = true;
            QTest::mouseClick(editor.cmdOK, Qt::LeftButton);
        });
        // The record is read before the alarm goes off, so the editor works from a row that still
        // has its AlarmT. That is what makes the cleared alarm look like a change made meanwhile.
        auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
        const EditOutcome outcome = EditActivity(ctx, editor, *rs, WhereFrom::Ordinary);
        ASSERT_TRUE(typed) << c.name;
        EXPECT_TRUE(entry(id).fired) << c.name;
        auto stored = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
        EXPECT_TRUE(stored->ColsWithNull("AlarmT").isNull()) << c.name << ": the alarm stays off";
        // Her Schedule For box holds no users: she stays the owner, and her
        // session's alarm is the one the save brings up to date.
        EXPECT_EQ(stored->Cols("userid").toInt(), 1) << c.name;
        if (!c.bobBeforeTheAlarm && !c.bobAfterTheAlarm) {
            EXPECT_EQ(messages.titles(), QStringList()) << c.name;
            EXPECT_EQ(outcome, EditOutcome::Saved) << c.name;
            EXPECT_EQ(stored->Cols("theText").toString(), "Call the bank today") << c.name;
        } else {
            ASSERT_EQ(messages.titles(), QStringList{"Changes Detected"}) << c.name;
            // The message must end with theText alone: the cleared AlarmT differs as well but is
            // the user's own doing, and may not be listed as Bob's change.
            EXPECT_TRUE(messages.texts().first().endsWith(": theText.", Qt::CaseInsensitive)) << c.name << ": names what Bob changed";
            EXPECT_EQ(outcome, EditOutcome::Reload) << c.name << ": No keeps Bob's row";
            EXPECT_EQ(stored->Cols("theText").toString(), "Bob's text") << c.name;
        }
    }
    m_alarms->setPresenter(nullptr);
}

// The alarm turned off in the alarm window while the activity's editor is
// open, the editor then saved by its owner (the Schedule For box holding
// her): the alarm is done with for the rest of the run, in the table and in
// the session's list alike.
TEST_P(AlarmWindowTest, AnAlarmTurnedOffUnderItsOpenEditorDoesNotRingAgainAfterTheSave)
{
    m_session.rights.setLevelRights(QString(245, u'1'));
    // Fills the Schedule For box from the session's users, so that it holds Ann. The source is
    // global and captures the fixture, hence the guard below that clears it however the test ends.
    controls::setLookupScopeSource([this] {
        controls::LookupScope scope{{}, Visibility::of(m_session)};
        for (const VisibleUser& u : m_session.VisibleUsers)
            scope.visibleUsers.append({u.Name, u.ID, u.UserType});
        return scope;
    });
    const auto restore = qScopeGuard([] { controls::setLookupScopeSource(nullptr); });
    db().setCurrentUserId(1);
    ChangeStamps stamps(db());
    ActivityContext ctx{.db = db(), .session = m_session, .stamps = stamps, .alarms = m_alarms.get(),
                        .today = NineOClock.date()};
    int rang = 0;
    AlarmWindowPresenter::Services services;
    services.goToAllowed = [] { return false; };
    services.runModal = [&](frmAlarm& w) {
        w.show();
        ++rang;
        QTest::mouseClick(w.cmdOK(), Qt::LeftButton);  // "Turn Alarm Off"
    };
    AlarmWindowPresenter presenter(*m_alarms, services);
    m_alarms->setPresenter(&presenter);
    // Declared after the presenter, the guard runs before the presenter is destroyed, also when an
    // ASSERT returns early.
    const auto unset = qScopeGuard([this] { m_alarms->setPresenter(nullptr); });

    const int id = activity(0, "Call the bank");
    m_alarms->LoadAlarms();
    frmReminder editor(ctx);
    QString owner;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &editor);
        // Taken while the editor is open and compared after the save, to show that the box really
        // held the owner.
        owner = editor.txtEmployee->cmbField()->currentText();
        m_alarms->CheckAlarms();  // the main window's timer, while the editor is open
        editor.txtTheText->setFocus();
        QTest::keyClick(editor.txtTheText, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor.txtTheText, " today");
        QTest::mouseClick(editor.cmdOK, Qt::LeftButton);
    });
    auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    ASSERT_EQ(EditActivity(ctx, editor, *rs, WhereFrom::Ordinary), EditOutcome::Saved);
    EXPECT_EQ(owner, "Ann");
    EXPECT_EQ(rang, 1);
    auto stored = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    EXPECT_EQ(stored->Cols("userid").toInt(), 1);
    EXPECT_EQ(stored->Cols("theText").toString(), "Call the bank today");
    EXPECT_TRUE(stored->ColsWithNull("AlarmT").isNull());

    // The timer's next checks, the same minute and an hour on.
    m_alarms->CheckAlarms();
    // At 11:00 an alarm that the save had put back at nine would be due, so a count still at one
    // shows that it stayed off.
    m_now = TenOClock.addSecs(3600);
    m_alarms->CheckAlarms();
    EXPECT_EQ(rang, 1) << "the alarm turned off rang again";
    EXPECT_TRUE(entry(id).fired);
}

} // namespace

// Supplies the parameters that the TEST_P cases above need; without it none of them would run.
TAVRELL_BOTH_ENGINES(AlarmWindowTest);

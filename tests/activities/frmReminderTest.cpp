/*
 * Drives the activity editor through its widgets and checks what it shows for a record and what
 * record its OK hands back. open() loads a ReminderRec into the single dialog the fixture keeps,
 * the test changes fields, and clickOk() tells whether the entry was accepted; the result is then
 * read from record() and the messages from m_messages. Dialog and message list are shared by the
 * cases of a test, so loading has to reset the dialog, and tests clear the messages between cases.
 * Whatever opens a modal dialog blocks, so the user's part is queued with a zero timer beforehand.
 * The last test looks at the type and priority pickers alone and needs no database.
 */
#include "shell/HistoryItems.h"
#include "activities/ActivityAccess.h"
#include "activities/ActivityEdit.h"
#include "activities/ui/ActivityPickers.h"
#include "activities/ui/RecurrenceEditor.h"
#include "activities/ui/frmReminder.h"
#include "catalog/ui/SelectListDialog.h"
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DateText.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "support/LocalTimeZone.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

// The day under a pure clock time: StartT and EndT hold their time on this date, while the
// activity's real day is in StartD.
const QDate ReminderZero(1899, 12, 30);
// The day of the activities timed() makes. Expected values lean on its being the third Wednesday
// of December and the 16th of the month.
const QDate Wednesday(2026, 12, 16);
// What the editor takes for today, handed in through the context, so that the tests do not depend
// on the date they run on. It is a Thursday, 13 days before Wednesday.
const QDate ReminderToday(2026, 12, 3);

// Gives a clock time as a record holds it, so that timeAt(9, 15) compares equal to a StartT of
// 9:15 AM.
QDateTime timeAt(int hour, int minute = 0) { return QDateTime(ReminderZero, QTime(hour, minute)); }

class ReminderEditorTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Me, my workgroup, another employee, equipment.
        m_session.VisibleUsers = {{"Ann", 1, 0, false}, {"Team", 2, 1, true}, {"Bob", 3, 0, false},
                                  {"Projector", 4, 2, false}};
        grantAll();
        // The source is global and reads m_session at each call. As it captures the fixture,
        // TearDown has to clear it.
        controls::setLookupScopeSource([this] {
            controls::LookupScope scope{{}, Visibility::of(m_session)};
            for (const VisibleUser& u : m_session.VisibleUsers)
                scope.visibleUsers.append({u.Name, u.ID, u.UserType});
            return scope;
        });
        db().setCurrentUserId(1);
        m_stamps = std::make_unique<ChangeStamps>(db());
        // Tests change the rights in m_session after the dialog is built and expect the next
        // open() to follow them, so the context must go on seeing the fixture's session and not a
        // state from set-up. No alarm list is given here.
        m_ctx = std::make_unique<ActivityContext>(
            ActivityContext{.db = db(), .session = m_session, .stamps = *m_stamps, .today = ReminderToday});
        m_dialog = std::make_unique<frmReminder>(*m_ctx);
    }
    void TearDown() override
    {
        // The dialog goes first, while the lookup source and the context it was built on are still
        // in place.
        m_dialog.reset();
        controls::setLookupScopeSource(nullptr);
        // A skipped set-up never changed the default locale, so there is nothing to put back.
        if (!IsSkipped())
            QLocale::setDefault(m_locale);
        DbTest::TearDown();
    }
    void grantAll() { m_session.rights.setLevelRights(QString(245, u'1')); }
    // Takes one right away and leaves the others. It needs a full rights string, as grantAll()
    // sets, because it overwrites one position in it. An editor already open is loaded again by
    // the tests to show the effect.
    void withhold(Right right)
    {
        QString rights = m_session.rights.LevelRights();
        rights[rightIndex(right)] = u'0';
        m_session.rights.setLevelRights(rights);
    }
    // A new activity (id 0) of user 1 on Wednesday, from 9:00 to 10:00 unless told otherwise. An
    // invalid `end` leaves EndT unset, for an activity without an end.
    ReminderRec timed(QTime start = QTime(9, 0), QTime end = QTime(10, 0))
    {
        ReminderRec r;
        r.id = 0;
        r.userid = 1;
        r.StartD = Wednesday;
        r.StartT = QDateTime(ReminderZero, start);
        if (end.isValid())
            r.EndT = QDateTime(ReminderZero, end);
        r.Type = 1;
        r.Priority = 3;
        r.theText = "Review the portfolio";
        return r;
    }
    /// A timed weekly series on the days of `mask` (1 Sunday ... 64 Saturday).
    ReminderRec weekly(int id, int interval, int mask, const QDate& start)
    {
        // Only SeriesStart takes `start`; StartD keeps the Wednesday from timed(). A test that
        // needs the two to agree sets StartD itself. The mask adds up days, so 2 | 8 | 32 is
        // Monday, Wednesday and Friday.
        ReminderRec r = timed();
        r.id = id;
        r.IsRecurring = true;
        r.RecurrenceType = 1;
        r.Interval = interval;
        r.DayOfWeekMask = mask;
        r.SeriesStart = start;
        return r;
    }
    // Clears both clock times and keeps StartD, which then is the due date.
    ReminderRec task()
    {
        ReminderRec r = timed();
        r.StartT = {};
        r.EndT = {};
        r.IsTask = true;
        return r;
    }
    /// A new timed activity made a series, on its Recurrence tab.
    frmReminder& openSeriesPattern()
    {
        // Callers loop over cases and compare the whole message list, so messages from the case
        // before must go.
        m_messages.clear();
        frmReminder& d = open(timed());
        d.SSTab1->setCurrentIndex(3);
        d.chkRecurring->click();
        return d;
    }
    // Loads into the same dialog each time. A reference from an earlier open() therefore stays
    // good and shows the record loaded last, which many tests use after opening again. The dialog
    // is shown without exec(), so the call returns at once.
    frmReminder& open(const ReminderRec& rec, WhereFrom whereFrom = WhereFrom::Ordinary, bool readOnly = false)
    {
        m_dialog->load(rec, whereFrom, readOnly);
        m_dialog->show();
        return *m_dialog;
    }
    /// Clicks OK; true when the dialog accepted.
    bool clickOk()
    {
        QTest::mouseClick(m_dialog->cmdOK, Qt::LeftButton);
        // Without exec() there is no return code, so bCanceled is what tells an accepted OK from a
        // refused one.
        return !m_dialog->bCanceled;
    }
    // Adds a project phase (isphase 1) and returns its id. A `parent` of 0 puts it at the top
    // level. `start` matters because the pickers list phases by their start day.
    int addPhase(const QString& text, int project, int parent, const QDate& start)
    {
        return int(db().insertReturningKey(
            "INSERT INTO reminder (userid, theText, isphase, accid, listid, projpar, listpar, StartD) "
            "VALUES (1, ?, 1, ?, 0, ?, 0, ?)",
            {text, project, parent, QDateTime(start, QTime(0, 0))}));
    }
    // Adds a project and returns its id. A nonzero `owner` is also the id of a contact created for
    // it; with 0 the project has no owner and no contact is added.
    int addProject(const QString& number, int owner)
    {
        if (owner != 0)
            db().Execute("INSERT INTO clients (id, name, userid) VALUES (?, ?, 1)", {owner, "Owner " + number});
        return int(db().insertReturningKey("INSERT INTO files (AccNum, OwnerID, Type) VALUES (?, ?, 0)",
                                           {number, owner}));
    }
    QStringList entries(QComboBox* combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    /// Answers the custom-alarm dialog once it is open.
    void answerCustomAlarm(const QString& day, const QString& time, bool cancel)
    {
        // Has to be called before the step that opens the dialog: that step blocks, and the timer
        // fires inside its loop. The strings are captured by value because this method has
        // returned by then.
        QTimer::singleShot(0, [=] {
            auto* input = qobject_cast<controls::frmSelect*>(QApplication::activeModalWidget());
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->windowTitle(), "Custom Alarm");
            EXPECT_EQ(input->Label1[0]->text(), "Date");
            EXPECT_EQ(input->Label1[1]->text(), "Time");
            input->txtStartDate->setText(day);
            input->txtEndDate->setText(time);
            QTest::mouseClick(cancel ? input->cmdCancel : input->cmdOK, Qt::LeftButton);
        });
    }
    void chooseAlarm(int slot, AlarmPreset preset)
    {
        QComboBox* picker = m_dialog->cmbAlarm[slot];
        // setCurrentIndex does not send activated(), which QComboBox sends only for a user's
        // choice, so the signal is sent by hand on the next line.
        picker->setCurrentIndex(int(preset));
        emit picker->activated(int(preset));
    }

    QLocale m_locale;
    Session m_session;
    std::unique_ptr<ChangeStamps> m_stamps;
    std::unique_ptr<ActivityContext> m_ctx;
    std::unique_ptr<frmReminder> m_dialog;
    ScriptedMessages m_messages;
};

TEST_P(ReminderEditorTest, CaptionsAndLabelsPerKind)
{
    struct Case {
        const char* name;
        ReminderRec rec;
        WhereFrom whereFrom;
        QString caption;
        QString dateLabel;
        bool timedSelected;
        bool taskSelected;
    };
    // The ids here have no rows behind them: load() takes the record as given, and a nonzero id is
    // enough to make the caption say Edit.
    ReminderRec existing = timed();
    existing.id = 5;
    ReminderRec series = existing;
    series.IsRecurring = true;
    series.RecurrenceType = 0;
    series.Interval = 1;
    series.SeriesStart = Wednesday;
    ReminderRec phase = task();
    phase.id = 6;
    phase.isphase = 1;
    phase.accid = addProject("P-1", 0);
    // The caption follows the id, then the series, then the phase. The date label reads Due Date
    // for a task alone, and a phase selects neither Timed nor Task.
    const Case cases[] = {
        {"new without a start time", task(), WhereFrom::Ordinary, "Schedule Commitment", "Due Date", false, true},
        {"new with a start time", timed(), WhereFrom::Ordinary, "Schedule Commitment", "Date", true, false},
        {"existing timed", existing, WhereFrom::Ordinary, "Edit Commitment", "Date", true, false},
        {"a series", series, WhereFrom::Ordinary, "Edit Commitment Series", "Start Date", true, false},
        {"a project phase", phase, WhereFrom::Project, "Edit Phase", "Start Date", false, false},
    };
    for (const Case& c : cases) {
        frmReminder& d = open(c.rec, c.whereFrom);
        EXPECT_EQ(d.windowTitle(), c.caption) << c.name;
        EXPECT_EQ(d.Label1[2]->text(), c.dateLabel) << c.name;
        EXPECT_EQ(d.optTimed->isChecked(), c.timedSelected) << c.name;
        EXPECT_EQ(d.optTask->isChecked(), c.taskSelected) << c.name;
        EXPECT_EQ(d.txtStartT->isVisible(), c.timedSelected) << c.name;
        EXPECT_EQ(d.txtDuration->isVisible(), c.taskSelected) << c.name;
        // The Phase choice is offered only where the editor was opened from a project or a
        // marketing list.
        EXPECT_EQ(d.optPhase->isVisible(), c.whereFrom != WhereFrom::Ordinary) << c.name;
    }
}

TEST_P(ReminderEditorTest, APhaseShowsOnlyItsProgressAndADescriptionLine)
{
    const int project = addProject("P-1", 0);
    ReminderRec phase = task();
    phase.id = 60;
    phase.isphase = 1;
    phase.accid = project;
    frmReminder& d = open(phase, WhereFrom::Project);
    EXPECT_EQ(d.optPhase->text(), "Project Phase");
    EXPECT_TRUE(d.optPhase->isChecked());
    EXPECT_FALSE(d.SSTab1->isTabVisible(0));
    EXPECT_FALSE(d.SSTab1->isTabVisible(1));
    EXPECT_TRUE(d.SSTab1->isTabVisible(2));
    EXPECT_FALSE(d.SSTab1->isTabVisible(3));
    EXPECT_TRUE(d.framePhase->isVisible());
    // There is one description box, which is moved into the phase frame and back out again, so its
    // parent tells where it stands at the moment.
    EXPECT_EQ(d.txtTheText->parentWidget(), d.framePhase);
    EXPECT_FALSE(d.cmbType->isVisible());
    EXPECT_FALSE(d.txtEmployee->isVisible());

    // Switching the kind must undo the whole phase layout: tabs, frame, description box and
    // caption.
    d.optTimed->click();
    EXPECT_TRUE(d.SSTab1->isTabVisible(0));
    EXPECT_FALSE(d.framePhase->isVisible());
    EXPECT_NE(d.txtTheText->parentWidget(), d.framePhase);
    EXPECT_EQ(d.windowTitle(), "Edit Commitment");
}

TEST_P(ReminderEditorTest, OkChecksInOrder)
{
    struct Case {
        const char* name;
        std::function<void(frmReminder&)> enter;
        QString message;
        QString title;
    };
    // Each case spoils one entry of a valid activity and expects exactly one message, so a refused
    // OK must stop there and not go on to report more.
    const Case cases[] = {
        {"no date", [](frmReminder& d) { d.txtDate->setText(""); }, "You must enter a date.", ""},
        {"a date that is no date", [](frmReminder& d) { d.txtDate->setText("someday"); },
         "You must enter a date.", ""},
        {"no description", [](frmReminder& d) { d.txtTheText->setPlainText(""); },
         "You must enter a description.", ""},
        {"timed without a start",
         [](frmReminder& d) { d.txtStartT->setText(""); },
         "You must enter a starting time for a Timed Event.  Use Due Date Only to create untimed commitments.", ""},
        {"end equal to the start", [](frmReminder& d) { d.txtEndDT->setText("9:00 AM"); },
         "Start time must be before end time.", "Notice"},
        {"a duration that does not read",
         [](frmReminder& d) {
             // The duration belongs to an untimed activity, so the kind is switched first. "1:"
             // fails on its form, while "-30" reads as a number and fails on its range, which
             // gives two different messages.
             d.optTask->click();
             d.txtDuration->setText("1:");
         },
         "Estimated time must be entered in the following format - hours : minutes, such as 1 : 30 for an hour "
         "and a half.", ""},
        {"a negative duration",
         [](frmReminder& d) {
             d.optTask->click();
             d.txtDuration->setText("-30");
         },
         "Estimated time must be from 0 minutes to 2147483647 minutes.", ""},
        {"a percent above 100", [](frmReminder& d) { d.txtPercentCompleted->setText("150"); },
         "Percent completed must be a whole number from 0 to 100.", ""},
        {"a percent below 0", [](frmReminder& d) { d.txtPercentCompleted->setText("-1"); },
         "Percent completed must be a whole number from 0 to 100.", ""},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        frmReminder& d = open(timed());
        c.enter(d);
        // Taken after the case's own change, so for "no description" it is the emptied text that
        // has to stay.
        const QString description = d.txtTheText->toPlainText();
        EXPECT_FALSE(clickOk()) << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name << ": the dialog stays open";
        EXPECT_EQ(m_messages.texts(), QStringList{c.message}) << c.name;
        if (!c.title.isEmpty()) {
            EXPECT_EQ(m_messages.titles().value(0), c.title) << c.name;
        }
        EXPECT_EQ(d.txtTheText->toPlainText(), description) << c.name << ": what was typed stays";
    }
}

// "Schedule For" is filled from the users seen at logon. Bob and the
// projector are deleted in the administration program while this
// workstation works on: the next opening no longer offers them, and an
// activity scheduled for Bob before he went is refused at OK (it would be on
// no one's schedule).
TEST_P(ReminderEditorTest, TheScheduleForBoxOffersNoUserDeletedSinceTheLogon)
{
    // The box is filled from the session's list, as read at logon. This second source asks the
    // database who is still there, and it is global, so the guard clears it.
    controls::setUsersNowSource(&shell::EmployeesNow);
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    // Gives each session user a row in the users table. The delete comes first in case the id is
    // already taken there.
    for (const VisibleUser& u : m_session.VisibleUsers) {
        db().Execute("DELETE FROM users WHERE id = ?", {u.ID});
        db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, ?)", {u.ID, u.Name, u.UserType});
    }
    frmReminder& d = open(timed());
    QComboBox* box = d.txtEmployee->cmbField();
    ASSERT_EQ(entries(box), (QStringList{"All Users", "Ann", "Team", "Bob", "Projector"}));
    box->setFocus();
    // Two steps down from Ann pass Team and end on Bob.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentText(), "Bob");
    db().Execute("DELETE FROM users WHERE id IN (3, 4)");
    EXPECT_FALSE(clickOk());
    EXPECT_EQ(m_messages.texts(), QStringList{"Bob is no longer an employee. Choose another."});
    EXPECT_TRUE(d.isVisible());
    // The refused OK has also refilled the box, so neither Bob nor the projector can be picked
    // again in the dialog still open.
    EXPECT_EQ(entries(box), (QStringList{"All Users", "Ann", "Team"}));
    d.hide();

    open(timed());
    EXPECT_EQ(entries(box), (QStringList{"All Users", "Ann", "Team"}));
    EXPECT_EQ(box->currentText(), "Ann");
}

// The contact is deleted at another workstation while the editor is open on
// a commitment for it ("Remind..." from the contact's view, or a contact
// picked in the editor): OK said nothing and added a commitment no
// contact's list shows, whose Change to History later went to no contact.
// It is refused by name, the contact emptied, everything else as typed; a
// second OK saves the commitment without a contact.
TEST_P(ReminderEditorTest, OkRefusesAContactDeletedSinceItWasChosen)
{
    struct Case {
        const char* name;
        int id;         // 0: a new commitment
        int loaded;     // the contact it opened with
        int picked;     // the contact chosen in the editor, 0 for none
    };
    // In the second case the contact deleted is the one picked and not the one loaded, so the
    // check has to look at what the box holds at OK and not at the record as opened.
    const Case cases[] = {
        {"new, for the contact shown", 0, 5, 0},
        {"existing, another contact picked", 9, 6, 5},
    };
    for (const Case& c : cases) {
        // The case before deleted contact 5, so both contacts are put back for each case.
        db().Execute("DELETE FROM clients");
        db().Execute("INSERT INTO clients (id, name, userid) VALUES (5, 'Ann O''Hara', 1), (6, 'Bea Stone', 1)");
        ReminderRec r = timed();
        r.id = c.id;
        r.client_id = c.loaded;
        frmReminder& d = open(r);
        if (c.picked != 0)
            d.txtContact->setId(c.picked);
        ASSERT_EQ(d.txtContact->txtField()->text(), "Ann O'Hara") << c.name;
        d.txtTheText->setPlainText("Review the rollover");
        db().Execute("DELETE FROM clients WHERE id = 5");
        m_messages.clear();
        EXPECT_FALSE(clickOk()) << c.name;
        EXPECT_EQ(m_messages.texts(), QStringList{"Ann O'Hara is no longer a contact. Choose another, or none."})
            << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_EQ(d.txtContact->txtField()->text(), QString()) << c.name;
        // The business card button depends on a contact, so it must go off together with the
        // emptied box.
        EXPECT_FALSE(d.cmdBusinessCard->isEnabled()) << c.name;
        EXPECT_EQ(d.txtTheText->toPlainText(), "Review the rollover") << c.name << ": what was typed stays";
        m_messages.clear();
        // Nothing is entered between the two clicks: the first OK emptied the contact, and an
        // activity without one is allowed.
        EXPECT_TRUE(clickOk()) << c.name;
        EXPECT_TRUE(m_messages.texts().isEmpty()) << c.name;
        EXPECT_EQ(d.record().client_id, 0) << c.name;
        d.hide();
    }
    // The contact it was saved for, still there, is no question.
    ReminderRec kept = timed();
    kept.id = 9;
    kept.client_id = 6;
    open(kept);
    m_messages.clear();
    EXPECT_TRUE(clickOk());
    EXPECT_TRUE(m_messages.texts().isEmpty());
    EXPECT_EQ(m_dialog->record().client_id, 6);
}

TEST_P(ReminderEditorTest, TimedAndUntimedSaves)
{
    frmReminder& d = open(timed());
    // A timed activity may have no end. EndT is then unset and the duration 0, not a length
    // reckoned from a missing time.
    d.txtEndDT->setText("");
    ASSERT_TRUE(clickOk());
    EXPECT_FALSE(d.record().EndT.isValid());
    EXPECT_EQ(d.record().duration, 0);
    EXPECT_FALSE(d.record().IsTask);
    EXPECT_EQ(d.record().StartT, timeAt(9));

    open(timed(QTime(9, 0), QTime(10, 45)));
    ASSERT_TRUE(clickOk());
    // The duration of a timed activity is worked out from its times: 9:00 to 10:45 is 105 minutes.
    EXPECT_EQ(d.record().duration, 105);

    struct Case {
        const char* name;
        QString typed;
        int minutes;
    };
    // A text with a colon is hours and minutes, so "1:30" and "1 : 30" both give 60 + 30 = 90. A
    // bare number is minutes. 40000 lies above 32767 and must come through whole.
    const Case durations[] = {{"empty", "", 0}, {"shown form", "1 : 30", 90}, {"typed form", "1:30", 90},
                              {"minutes", "90", 90}, {"beyond 16 bits", "40000", 40000}};
    for (const Case& c : durations) {
        open(timed());
        d.optTask->click();
        d.txtDuration->setText(c.typed);
        ASSERT_TRUE(clickOk()) << c.name << ": " << m_messages.texts().join("|").toStdString();
        EXPECT_TRUE(d.record().IsTask) << c.name;
        // The record was loaded with a start at 9:00, so switching to untimed has to drop it on
        // saving.
        EXPECT_FALSE(d.record().StartT.isValid()) << c.name;
        EXPECT_EQ(d.record().duration, c.minutes) << c.name;
    }
}

TEST_P(ReminderEditorTest, LeavingTheDurationBoxShowsHoursAndMinutes)
{
    frmReminder& d = open(task());
    struct Case {
        const char* name;
        QString typed;
        QString shown;
    };
    // 90 minutes become 1 hour and 30. "1:90" already has the hour form and is only respaced, not
    // carried over to 2 : 30. Letters count as nothing.
    const Case cases[] = {{"minutes", "90", "1 : 30"}, {"letters", "abc", "0 : 0"}, {"as typed", "1:90", "1 : 90"}};
    for (const Case& c : cases) {
        d.txtDuration->setFocus();
        d.txtDuration->setText(c.typed);
        // setText does not count as finishing an edit, so the signal that leaving the box would
        // send is sent here.
        emit d.txtDuration->editingFinished();
        EXPECT_EQ(d.txtDuration->text(), c.shown) << c.name;
    }
}

TEST_P(ReminderEditorTest, PercentTextsSetTheStatus)
{
    struct Case {
        const char* name;
        QString text;
        QString status;
        int upDown;
        bool alarmsEnabled;
    };
    // Only the exact text "0" means Not Started: "00" has the same value but reads as In Progress.
    // Texts that give no percentage from 0 to 100 put the arrows' value at 0 and leave the status
    // In Progress, as loaded with 50.
    const Case cases[] = {
        {"exactly 0", "0", "Not Started", 0, true},
        {"00", "00", "In Progress", 0, true},
        {"25", "25", "In Progress", 25, true},
        {"exactly 100", "100", "Complete", 100, false},
        {"150 leaves the status", "150", "In Progress", 0, true},
        {"letters", "lots", "In Progress", 0, true},
    };
    ReminderRec rec = timed();
    rec.status = 50;
    for (const Case& c : cases) {
        frmReminder& d = open(rec);
        // Slot 0 gets a preset first, so that "Turned Off" at 100 percent is a change and not the
        // state it was opened in.
        d.cmbAlarm[0]->setCurrentIndex(int(AlarmPreset::Minutes15));
        d.txtPercentCompleted->setText(c.text);
        EXPECT_EQ(d.cmbStatus->currentText(), c.status) << c.name;
        EXPECT_EQ(d.upDownValue(), c.upDown) << c.name;
        EXPECT_EQ(d.cmbAlarm[0]->isEnabled(), c.alarmsEnabled) << c.name;
        if (!c.alarmsEnabled) {
            EXPECT_EQ(d.cmbAlarm[0]->currentText(), "Turned Off") << c.name;
        }
    }
}

TEST_P(ReminderEditorTest, StatusAndArrowsWriteThePercent)
{
    frmReminder& d = open(timed());
    // The second status stands for In Progress and writes 25, the third for Complete and writes
    // 100. The arrows step by 25 and stop at 100, so the values run 25, 50, 100, 100, 75.
    d.cmbStatus->setCurrentIndex(1);
    emit d.cmbStatus->activated(1);
    EXPECT_EQ(d.txtPercentCompleted->text(), "25");
    QTest::mouseClick(d.upDownUp, Qt::LeftButton);
    EXPECT_EQ(d.txtPercentCompleted->text(), "50");
    d.cmbStatus->setCurrentIndex(2);
    emit d.cmbStatus->activated(2);
    EXPECT_EQ(d.txtPercentCompleted->text(), "100");
    QTest::mouseClick(d.upDownUp, Qt::LeftButton);
    EXPECT_EQ(d.txtPercentCompleted->text(), "100");
    QTest::mouseClick(d.upDownDown, Qt::LeftButton);
    EXPECT_EQ(d.txtPercentCompleted->text(), "75");
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().status, 75);
}

TEST_P(ReminderEditorTest, HundredPercentStoresNoAlarms)
{
    ReminderRec rec = timed();
    // Alarms in the first slot and a later one, with gaps between, show that completing the
    // activity clears them all and not just the first.
    rec.Alarm[0] = QDateTime(Wednesday, QTime(8, 45));
    rec.Alarm[3] = QDateTime(Wednesday, QTime(8, 0));
    frmReminder& d = open(rec);
    d.txtPercentCompleted->setText("100");
    ASSERT_TRUE(clickOk());
    for (int slot = 0; slot < AlarmSlots; ++slot)
        EXPECT_FALSE(d.record().Alarm[slot].isValid()) << "slot " << slot;
}

TEST_P(ReminderEditorTest, AlarmPresetsBothWays)
{
    struct Case {
        const char* name;
        ReminderRec rec;
        QDateTime stored;
        QString shown;
        QDateTime savedAgain;
    };
    const QDateTime nine(Wednesday, QTime(9, 0));
    // An alarm is shown as a preset when its distance from the start matches one. 16 November lies
    // 30 days before 16 December and matches none, so it shows as Custom, as do three hours and a
    // time after the start. An untimed activity counts from 12:01 AM, so 12:01 AM the day before
    // is 1 Day Prior.
    const Case cases[] = {
        {"15 minutes", timed(), nine.addSecs(-15 * 60), "15 Minutes Prior", nine.addSecs(-15 * 60)},
        {"1 week", timed(), nine.addDays(-7), "1 Week Prior", nine.addDays(-7)},
        {"2 weeks", timed(), nine.addDays(-14), "2 Weeks Prior", nine.addDays(-14)},
        {"a month", timed(), nine.addMonths(-1), "Custom - 11/16/2026 09:00 AM", nine.addMonths(-1)},
        {"3 hours", timed(), nine.addSecs(-3 * 3600), "Custom - 12/16/2026 06:00 AM", nine.addSecs(-3 * 3600)},
        {"5 minutes after the start stays after it", timed(), nine.addSecs(5 * 60), "Custom - 12/16/2026 09:05 AM",
         nine.addSecs(5 * 60)},
        {"untimed, a day before", task(), QDateTime(Wednesday.addDays(-1), QTime(0, 1)), "1 Day Prior",
         QDateTime(Wednesday.addDays(-1), QTime(0, 1))},
    };
    for (const Case& c : cases) {
        ReminderRec rec = c.rec;
        // The second slot is used so that the first, left empty, shows the slots are not mixed up.
        rec.Alarm[1] = c.stored;
        frmReminder& d = open(rec);
        EXPECT_EQ(d.cmbAlarm[1]->currentText(), c.shown) << c.name;
        EXPECT_EQ(d.cmbAlarm[0]->currentText(), "Turned Off") << c.name;
        ASSERT_TRUE(clickOk()) << c.name;
        EXPECT_EQ(d.record().Alarm[1], c.savedAgain) << c.name;
        EXPECT_FALSE(d.record().Alarm[0].isValid()) << c.name;
    }
}

TEST_P(ReminderEditorTest, APresetFollowsTheStartAndACustomAlarmStays)
{
    ReminderRec rec = timed();
    // 8:30 is 30 minutes before the start and loads as a preset, so it moves to 9:30 with the
    // start at 10:00. 6:00 is three hours before, matches no preset and stays a fixed moment.
    rec.Alarm[0] = QDateTime(Wednesday, QTime(8, 30));
    rec.Alarm[1] = QDateTime(Wednesday, QTime(6, 0));
    frmReminder& d = open(rec);
    d.txtStartT->setText("10:00 AM");
    // The end has to move too: it was 10:00, the new start, and OK refuses an end equal to the
    // start.
    d.txtEndDT->setText("11:00 AM");
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().Alarm[0], QDateTime(Wednesday, QTime(9, 30)));
    EXPECT_EQ(d.record().Alarm[1], QDateTime(Wednesday, QTime(6, 0)));
}

TEST_P(ReminderEditorTest, AnAlarmDaysBeforeKeepsTheClockTimeAcrossSummerTime)
{
    // Summer time begins on 29 March 2026 and ends on 25 October 2026 there.
    const LocalTimeZone zone("Europe/Berlin");
    struct Case {
        const char* name;
        QDate day;
        AlarmPreset preset;
        QDateTime stored;
        QString shown;
    };
    // Days are taken on the calendar and not as 24 hours each. From 9:00 on 28 March to 9:00 on
    // the 29th only 23 hours pass, so taking off 24 would give 8:00. From 24 to 26 October it is
    // 49 hours. The one-hour preset, on the same day, is plain clock time.
    const Case cases[] = {
        {"a day before, summer time begun", QDate(2026, 3, 29), AlarmPreset::Days1,
         QDateTime(QDate(2026, 3, 28), QTime(9, 0)), "1 Day Prior"},
        {"a week before, summer time begun", QDate(2026, 4, 2), AlarmPreset::Weeks1,
         QDateTime(QDate(2026, 3, 26), QTime(9, 0)), "1 Week Prior"},
        {"two days before, summer time ended", QDate(2026, 10, 26), AlarmPreset::Days2,
         QDateTime(QDate(2026, 10, 24), QTime(9, 0)), "2 Days Prior"},
        {"an hour before, the same day", QDate(2026, 3, 29), AlarmPreset::Hours1,
         QDateTime(QDate(2026, 3, 29), QTime(8, 0)), "1 Hour Prior"},
    };
    for (const Case& c : cases) {
        ReminderRec rec = timed();
        rec.StartD = c.day;
        frmReminder& d = open(rec);
        chooseAlarm(0, c.preset);
        ASSERT_TRUE(clickOk()) << c.name;
        EXPECT_EQ(d.record().Alarm[0], c.stored) << c.name;
        // Opened again, the stored alarm reads as the preset chosen.
        rec.Alarm[0] = d.record().Alarm[0];
        open(rec);
        EXPECT_EQ(d.cmbAlarm[0]->currentText(), c.shown) << c.name;
    }
}

// A clock time the zone skips as summer time begins (2:00 to 3:00 AM in
// Berlin on 29 March 2026; Santiago skips midnight on 8 September 2024, so a
// to-do's 12:01 AM is no time there) is no local moment. The alarm the user
// picked is kept and reads back as picked, where before it was dropped
// without a word: on a start the clocks skip it rings as far past the change
// as it lay into the skipped hour; before a start that exists, it rings the
// chosen distance before it.
TEST_P(ReminderEditorTest, AnAlarmOnAClockTimeTheZoneSkipsIsKept)
{
    struct Case {
        const char* name;
        const char* zone;
        ReminderRec rec;
        AlarmPreset preset;
        QDateTime stored;
        QString shown;
    };
    const QDate berlinChange(2026, 3, 29);
    const QDate santiagoChange(2024, 9, 8);
    const auto on = [](ReminderRec r, const QDate& day) {
        r.StartD = day;
        return r;
    };
    // A 2:30 that is skipped counts as 3:30, so 15 minutes before it is 3:15. An hour before a
    // real 3:15 is 1:15, as the clocks jump from 2:00 to 3:00 between them. A day before 2:30 on
    // the 30th would be the skipped 2:30, and is stored as 1:30, 24 hours earlier. In Santiago
    // 12:01 AM becomes 1:01 AM.
    const Case cases[] = {
        {"at the time of an event at 2:30 AM", "Europe/Berlin", on(timed(QTime(2, 30), QTime(3, 30)), berlinChange),
         AlarmPreset::AtTime, QDateTime(berlinChange, QTime(3, 30)), "At Time of Event"},
        {"15 minutes before 2:30 AM", "Europe/Berlin", on(timed(QTime(2, 30), QTime(3, 30)), berlinChange),
         AlarmPreset::Minutes15, QDateTime(berlinChange, QTime(3, 15)), "15 Minutes Prior"},
        {"an hour before 3:15 AM", "Europe/Berlin", on(timed(QTime(3, 15), QTime(4, 0)), berlinChange),
         AlarmPreset::Hours1, QDateTime(berlinChange, QTime(1, 15)), "1 Hour Prior"},
        {"a day before 2:30 AM the day after", "Europe/Berlin", on(timed(QTime(2, 30), QTime(3, 30)), berlinChange.addDays(1)),
         AlarmPreset::Days1, QDateTime(berlinChange, QTime(1, 30)), "1 Day Prior"},
        {"a to-do on the day midnight is skipped", "America/Santiago", on(task(), santiagoChange),
         AlarmPreset::AtTime, QDateTime(santiagoChange, QTime(1, 1)), "At Time of Event"},
    };
    for (const Case& c : cases) {
        // Set inside the loop, since the cases use two different zones, and before the dialog is
        // loaded.
        const LocalTimeZone zone(c.zone);
        frmReminder& d = open(c.rec);
        chooseAlarm(0, c.preset);
        ASSERT_TRUE(clickOk()) << c.name;
        EXPECT_EQ(d.record().Alarm[0], c.stored) << c.name;
        // Stored and read back, as the next opening of the activity reads it.
        const int id = int(db().insertReturningKey("INSERT INTO reminder (userid, theText, AlarmT) VALUES (1, ?, ?)",
                                                   {QString::fromLatin1(c.name), db().dialect().bindable(d.record().Alarm[0])}));
        // The trip through the table matters: the alarm is bound and read as the database keeps
        // it, and must come back as the same moment.
        ReminderRec readBack;
        ReadReminderRec(readBack, *db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id}));
        EXPECT_EQ(readBack.Alarm[0], c.stored) << c.name;
        // Only the alarm is taken from the row just read. That row was inserted without a day or
        // start time, so the rest comes from the case's own record.
        ReminderRec saved = c.rec;
        saved.Alarm[0] = readBack.Alarm[0];
        open(saved);
        EXPECT_EQ(d.cmbAlarm[0]->currentText(), c.shown) << c.name;
    }

    // A custom alarm typed on the skipped hour.
    const LocalTimeZone zone("Europe/Berlin");
    frmReminder& d = open(on(timed(), berlinChange));
    // 2:15 lies 15 minutes into the skipped hour and is kept as 3:15, with no message. The answer
    // is queued first because choosing Custom blocks until the input dialog closes.
    answerCustomAlarm("3/29/2026", "2:15 AM", false);
    chooseAlarm(1, AlarmPreset::Custom);
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().Alarm[1], QDateTime(berlinChange, QTime(3, 15)));
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join(" | ").toStdString();
}

TEST_P(ReminderEditorTest, TheCustomAlarmDialog)
{
    frmReminder& d = open(timed());
    // A preset goes in first, so the custom alarm has to replace something.
    chooseAlarm(2, AlarmPreset::Hours1);
    answerCustomAlarm("12/15/2026", "4:30 PM", false);
    chooseAlarm(2, AlarmPreset::Custom);
    EXPECT_EQ(d.cmbAlarm[2]->currentText(), "Custom - 12/15/2026 04:30 PM");

    // Cancelling keeps what the slot held, here the custom alarm.
    answerCustomAlarm("", "", true);
    chooseAlarm(2, AlarmPreset::Custom);
    EXPECT_EQ(d.cmbAlarm[2]->currentText(), "Custom - 12/15/2026 04:30 PM");

    // And a preset.
    chooseAlarm(3, AlarmPreset::Minutes30);
    answerCustomAlarm("", "", true);
    chooseAlarm(3, AlarmPreset::Custom);
    EXPECT_EQ(d.cmbAlarm[3]->currentText(), "30 Minutes Prior");

    // Entered with setText, the bad time gets past the input dialog, which closes; the message
    // comes afterwards and the slot stays off. Typed on the keyboard, such an entry is held back
    // in the dialog itself, as the next test shows.
    answerCustomAlarm("12/15/2026", "not a time", false);
    chooseAlarm(0, AlarmPreset::Custom);
    EXPECT_EQ(m_messages.texts(), QStringList{"Invalid alarm date or time.  Alarm not set."});
    EXPECT_EQ(d.cmbAlarm[0]->currentText(), "Turned Off");

    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().Alarm[2], QDateTime(QDate(2026, 12, 15), QTime(16, 30)));
    // The preset that survived the cancel is reckoned as usual: 30 minutes before 9:00.
    EXPECT_EQ(d.record().Alarm[3], QDateTime(Wednesday, QTime(8, 30)));
    EXPECT_FALSE(d.record().Alarm[0].isValid());
}

// Typed month first in a day-first office, the custom alarm's date or time
// was emptied by its box and OK turned the slot off, its alarm lost: it is
// refused by its box, shown again as typed, and the dialog stays open to
// correct it, or to cancel with the slot as it was.
TEST_P(ReminderEditorTest, ACustomAlarmTypedSoThatItDoesNotReadIsRefusedInTheDialog)
{
    // Day first, so 12/21/2026 asks for a month 21 and does not read. TearDown puts back the
    // locale saved in SetUp.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    struct Case {
        const char* name;
        QString day;
        QString time;
        // A pointer to member picks the faulty box, so that one lambda serves both the date case
        // and the time case.
        controls::vText* controls::frmSelect::*wrongBox;
        QString message;
        QString right;
    };
    // The example in each message is built with the same formatting functions the program uses, as
    // it changes with the locale and, for the date, with the current day.
    const Case cases[] = {
        {"date", "12/21/2026", "4:30 PM", &controls::frmSelect::txtStartDate,
         "\"Date\" is not a date. Enter it as, for example, " + FormatShortDate(QDate::currentDate())
             + ", or leave it empty.",
         "21/12/2026"},
        {"time", "21/12/2026", "16:75", &controls::frmSelect::txtEndDate,
         "\"Time\" is not a time. Enter it as, for example, " + FormatMediumTime(QTime(14, 30))
             + ", or leave it empty.",
         "16:30"},
    };
    for (const Case& c : cases) {
        // Each fault is gone through twice: left by cancelling, which must keep the preset, and
        // then corrected, which must store the new alarm.
        for (const bool correct : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (correct ? ", corrected" : ", cancelled"));
            m_messages.clear();
            frmReminder& d = open(timed());
            chooseAlarm(1, AlarmPreset::Minutes15);
            // Capturing by reference is sound here: the lambda runs inside the modal loop that
            // chooseAlarm below starts, while the loop's variables are alive.
            QTimer::singleShot(0, [&] {
                auto* input = qobject_cast<controls::frmSelect*>(QApplication::activeModalWidget());
                ASSERT_NE(input, nullptr);
                input->txtStartDate->field()->setFocus();
                QTest::keyClicks(input->txtStartDate->field(), c.day);
                input->txtEndDate->field()->setFocus();
                QTest::keyClicks(input->txtEndDate->field(), c.time);
                // Moves the focus out of the time box, so both boxes have been left before OK. In
                // the time case the focus must then come back to the time box by itself.
                input->txtStartDate->field()->setFocus();
                QTest::mouseClick(input->cmdOK, Qt::LeftButton);
                EXPECT_TRUE(input->isVisible()) << "the dialog closed on an entry that does not read";
                EXPECT_EQ(m_messages.texts(), QStringList{c.message});
                controls::vText* wrong = input->*c.wrongBox;
                // The box shows the faulty text itself, not an empty field, so the user can see
                // what to mend.
                EXPECT_EQ(wrong->displayText(), wrong == input->txtStartDate ? c.day : c.time);
                EXPECT_EQ(input->focusWidget(), wrong->field());
                if (!correct) {
                    QTest::mouseClick(input->cmdCancel, Qt::LeftButton);
                    return;
                }
                wrong->field()->selectAll();
                QTest::keyClicks(wrong->field(), c.right);
                m_messages.clear();
                QTest::mouseClick(input->cmdOK, Qt::LeftButton);
            });
            chooseAlarm(1, AlarmPreset::Custom);
            QComboBox* picker = d.cmbAlarm[1];
            if (!correct) {
                // The one message is the refusal inside the dialog. Cancelling afterwards must not
                // add another about an alarm that was not set.
                EXPECT_EQ(m_messages.texts().size(), 1) << m_messages.texts().join(" | ").toStdString();
                EXPECT_EQ(picker->currentText(), "15 Minutes Prior");
                ASSERT_TRUE(clickOk());
                EXPECT_EQ(d.record().Alarm[1], QDateTime(Wednesday, QTime(8, 45)));
            } else {
                EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join(" | ").toStdString();
                // Only the beginning is compared, which is enough to show the date in day-first
                // form. The time is checked in the stored alarm below.
                EXPECT_TRUE(picker->currentText().startsWith("Custom - 21/12/2026 ")) << picker->currentText().toStdString();
                ASSERT_TRUE(clickOk());
                EXPECT_EQ(d.record().Alarm[1], QDateTime(QDate(2026, 12, 21), QTime(16, 30)));
            }
        }
    }
}

// A preset on a weekly series that began in the past was measured from the
// series' first day: it rang at once for that day, or loaded as fired, and
// never before the next meeting. It is measured from the next occurrence not
// done; an alarm stored from the first day reads back as it did.
TEST_P(ReminderEditorTest, APresetOnASeriesRingsBeforeItsNextMeeting)
{
    // Wednesdays at 9:00 AM; the editor's day is Thursday 3 December 2026.
    ReminderRec series = weekly(14, 1, 8, QDate(2026, 11, 4));
    // weekly() leaves StartD on 16 December, so it is set to the series' first day here, as in a
    // stored row.
    series.StartD = series.SeriesStart;
    ReminderRec nextDone = series;
    nextDone.RCompleted = {QDate(2026, 12, 9)};
    ReminderRec ahead = series;
    // Both dates move to 16 December for a series that has not begun, where the first day is also
    // the next occurrence.
    ahead.StartD = Wednesday;
    ahead.SeriesStart = Wednesday;
    struct Case {
        const char* name;
        ReminderRec rec;
        AlarmPreset preset;
        QDateTime alarm;
    };
    // From 3 December the next Wednesday is the 9th, so 15 minutes before is the 9th at 8:45. With
    // the 9th done it is the 16th. A day before the 9th at 9:00 is the 8th at 9:00. A series
    // beginning on the 16th counts from its first day.
    const Case cases[] = {
        {"begun in the past", series, AlarmPreset::Minutes15, QDateTime(QDate(2026, 12, 9), QTime(8, 45))},
        {"the next one done", nextDone, AlarmPreset::Minutes15, QDateTime(QDate(2026, 12, 16), QTime(8, 45))},
        {"a day before", series, AlarmPreset::Days1, QDateTime(QDate(2026, 12, 8), QTime(9, 0))},
        {"beginning ahead", ahead, AlarmPreset::Minutes15, QDateTime(Wednesday, QTime(8, 45))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmReminder& d = open(c.rec);
        chooseAlarm(0, c.preset);
        ASSERT_TRUE(clickOk()) << m_messages.texts().join(" | ").toStdString();
        EXPECT_EQ(d.record().Alarm[0], c.alarm);

        // Reopened, the slot shows the preset chosen.
        ReminderRec saved = c.rec;
        saved.Alarm[0] = c.alarm;
        open(saved);
        EXPECT_EQ(d.cmbAlarm[0]->currentText(), alarmPresetTexts()[int(c.preset)]);
    }

    // An alarm stored from the series' first day shows as it did, one for a
    // later meeting as the preset before that meeting.
    ReminderRec old = series;
    // One alarm lies 15 minutes before the first meeting on 4 November, the other 15 minutes
    // before the second on the 11th. Both meetings are past on the editor's day, so a match
    // against the next occurrence alone would show them as Custom.
    old.Alarm[1] = QDateTime(series.StartD, QTime(8, 45));
    old.Alarm[2] = QDateTime(QDate(2026, 11, 11), QTime(8, 45));
    frmReminder& d = open(old);
    EXPECT_EQ(d.cmbAlarm[1]->currentText(), "15 Minutes Prior");
    EXPECT_EQ(d.cmbAlarm[2]->currentText(), "15 Minutes Prior");
}

TEST_P(ReminderEditorTest, RecurrencePatternSaves)
{
    struct Case {
        const char* name;
        std::function<void(frmReminder&)> enter;
        int type;
        int interval;
        int instance;
        int dayOfMonth;
        int month;
        int mask;
    };
    // The five numbers are the type, the interval and the fields that type uses; the rest are
    // saved as 0. Instances and months count from 0, so "last" is 4 and December 11. The mask has
    // one bit for each day from Sunday: Friday, index 5, is 32, and Monday to Friday is 2 + 4 + 8
    // + 16 + 32 = 62.
    const Case cases[] = {
        {"every 3 days",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[0]->click();
             d.fraRecurrence->vtDailyNDays->setText(3);
         },
         0, 3, 0, 0, 0, 0},
        {"every weekday keeps the interval",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[0]->click();
             d.fraRecurrence->optDailyWeekdays->click();
         },
         0, 7, 0, 0, 0, 62},
        {"last Friday of every month",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[2]->click();
             d.fraRecurrence->optMonthlyByDay->click();
             d.fraRecurrence->cmbMonthlyInstance->setCurrentIndex(4);
             d.fraRecurrence->cmbMonthlyDayOfWeek->setCurrentIndex(5);
             d.fraRecurrence->vtMontlyInterval->setText(1);
         },
         2, 1, 4, 0, 0, 32},
        {"day 16 of every 2 months",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[2]->click();
             d.fraRecurrence->vtMonthlyDateInterval->setText(2);
         },
         3, 2, 0, 16, 0, 0},
        {"March 15 every year",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[3]->click();
             d.fraRecurrence->cmbYearlyMonthByDate->setCurrentIndex(2);
             d.fraRecurrence->vtYearlyDayOfMonth->setText(15);
         },
         4, 1, 0, 15, 2, 0},
        {"third Wednesday of December",
         [](frmReminder& d) {
             // Nothing more is entered: third, Wednesday and December all come from the start
             // date, 16 December 2026.
             d.fraRecurrence->optRecurrenceType[3]->click();
             d.fraRecurrence->optYearlyByDay->click();
         },
         5, 7, 2, 0, 11, 8},
    };
    for (const Case& c : cases) {
        ReminderRec rec = timed();
        // An interval of 7 that no form puts in by itself shows which patterns write their own and
        // which keep the loaded one: every weekday and yearly by weekday come back with 7.
        rec.Interval = 7;
        frmReminder& d = open(rec);
        d.SSTab1->setCurrentIndex(3);
        d.chkRecurring->click();
        c.enter(d);
        ASSERT_TRUE(clickOk()) << c.name << ": " << m_messages.texts().join("|").toStdString();
        const ReminderRec& r = d.record();
        EXPECT_TRUE(r.IsRecurring) << c.name;
        EXPECT_EQ(r.SeriesStart, Wednesday) << c.name;
        EXPECT_EQ(r.RecurrenceType, c.type) << c.name;
        EXPECT_EQ(r.Interval, c.interval) << c.name;
        EXPECT_EQ(r.Instance, c.instance) << c.name;
        EXPECT_EQ(r.DayOfMonth, c.dayOfMonth) << c.name;
        EXPECT_EQ(r.MonthOfYear, c.month) << c.name;
        EXPECT_EQ(r.DayOfWeekMask, c.mask) << c.name;
    }
}

/// Each interval box of the recurrence panel, with the pattern type it saves:
/// `choose` shows its form and hands back the box.
struct IntervalBox {
    const char* name;
    std::function<controls::vText*(frmReminder&)> choose;
    int type;
};

// Covers the types 0 to 4. A yearly series by weekday has type 5 and is left out, as it saves the
// interval it was loaded with. Choosing the monthly type shows its by-date form, so only the
// by-weekday row needs a second click.
const IntervalBox intervalBoxes[] = {
        {"days",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[0]->click();
             return d.fraRecurrence->vtDailyNDays;
         },
         0},
        {"weeks",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[1]->click();
             return d.fraRecurrence->vtWeeklyNWeeks;
         },
         1},
        {"months by weekday",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[2]->click();
             d.fraRecurrence->optMonthlyByDay->click();
             return d.fraRecurrence->vtMontlyInterval;
         },
         2},
        {"months by date",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[2]->click();
             return d.fraRecurrence->vtMonthlyDateInterval;
         },
         3},
        {"years",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[3]->click();
             return d.fraRecurrence->vtYearlyDateInterval;
         },
         4},
};

/// Types `text` into the emptied box and leaves it.
void retype(controls::vText* box, const char* text)
{
    // Cleared first, because typed characters would otherwise be added to the default that is
    // already in the box.
    box->field()->clear();
    QTest::keyClicks(box->field(), text);
    box->Check(); // as when the box is left
}

TEST_P(ReminderEditorTest, AnIntervalFromAThousandOnIsReadAsTheBoxShowsIt)
{
    for (const IntervalBox& c : intervalBoxes) {
        frmReminder& d = openSeriesPattern();
        controls::vText* box = c.choose(d);
        retype(box, "1000");
        // The box regroups the number when it is left, so saving has to read "1,000" as 1000 and
        // not stop at the separator or take it as an error.
        EXPECT_EQ(box->displayText(), "1,000") << c.name;
        ASSERT_TRUE(clickOk()) << c.name << ": " << m_messages.texts().join("|").toStdString();
        EXPECT_EQ(d.record().RecurrenceType, c.type) << c.name;
        EXPECT_EQ(d.record().Interval, 1000) << c.name;
    }

    // A stored series of such an interval is saved again as it was.
    ReminderRec series = timed();
    series.id = 12;
    series.IsRecurring = true;
    series.RecurrenceType = 0;
    series.Interval = 1500;
    series.SeriesStart = Wednesday;
    // With a completed day in the record, the count at the end also shows that the pattern was
    // seen as unchanged: a different interval would have dropped it.
    series.RCompleted = {Wednesday};
    m_messages.clear();
    frmReminder& d = open(series);
    EXPECT_EQ(d.fraRecurrence->vtDailyNDays->displayText(), "1,500");
    ASSERT_TRUE(clickOk()) << m_messages.texts().join("|").toStdString();
    EXPECT_EQ(d.record().Interval, 1500);
    EXPECT_EQ(d.record().RCompleted.size(), 1);
}

// The pattern keeps the interval in 16 bits: a larger number is refused as
// the box is left, where it was held at 2,147,483,647 without a word, and the
// largest shows whole.
TEST_P(ReminderEditorTest, AnIntervalBoxTakesOnlyWhatTheSeriesCanKeep)
{
    for (const IntervalBox& c : intervalBoxes) {
        frmReminder& d = openSeriesPattern();
        controls::vText* box = c.choose(d);
        // An empty number box stands for 0.
        const QString before = box->displayText().isEmpty() ? QStringLiteral("0") : box->displayText();
        // The number is too large even for 32 bits, so the range has to be checked without first
        // squeezing the text into an int.
        retype(box, "99999999999");
        EXPECT_EQ(m_messages.texts(), QStringList{"Number must be between 0 and 32767."}) << c.name;
        // A refused number gives way to the value the box had before, so nothing out of range is
        // left for OK to find.
        EXPECT_EQ(box->displayText(), before) << c.name << ": the value before it";

        m_messages.clear();
        // 32767 is the largest signed 16-bit number, the upper end of the allowed range.
        retype(box, "32767");
        EXPECT_EQ(m_messages.texts(), QStringList{}) << c.name;
        EXPECT_EQ(box->displayText(), "32,767") << c.name;
        // Shrinks the dialog as far as the user could, and lets the layout settle before the width
        // is read.
        d.resize(d.minimumSizeHint());
        QApplication::processEvents();
        // The dialog at its smallest still leaves the box room for its frame and all of "32,767".
        QLineEdit* edit = box->field();
        // QLineEdit's smallest width is its frame and margins plus the font's widest character, so
        // taking that character off leaves the room the frame needs. The text's own width is added
        // on the next line.
        const int frame = edit->minimumSizeHint().width() - edit->fontMetrics().maxWidth();
        EXPECT_GE(edit->width(), frame + edit->fontMetrics().horizontalAdvance("32,767")) << c.name;
        ASSERT_TRUE(clickOk()) << c.name << ": " << m_messages.texts().join("|").toStdString();
        EXPECT_EQ(d.record().RecurrenceType, c.type) << c.name;
        EXPECT_EQ(d.record().Interval, 32767) << c.name;
    }
}

TEST_P(ReminderEditorTest, DefaultsComeFromTheDateEntered)
{
    frmReminder& d = open(timed());
    // The pattern's defaults are taken from the date in the editor, 16 December, hence Wednesday
    // and every 1 week.
    d.chkRecurring->click();
    d.fraRecurrence->optRecurrenceType[1]->click();
    EXPECT_EQ(d.fraRecurrence->vtWeeklyNWeeks->text().toInt(), 1);
    QStringList checked;
    for (QCheckBox* box : d.fraRecurrence->chkWeekdays)
        if (box->isChecked())
            checked << box->text();
    EXPECT_EQ(checked, QStringList{"Wednesday"});

    // The 30th is in the last week of its month whatever today is.
    d.txtDate->setText("12/30/2026");
    // The date was changed after the series was switched on, so the defaults must be worked out
    // when a form is chosen. 30 December is the fifth Wednesday of its month, which counts as the
    // last.
    d.fraRecurrence->optRecurrenceType[2]->click();
    d.fraRecurrence->optMonthlyByDay->click();
    EXPECT_EQ(d.fraRecurrence->cmbMonthlyInstance->currentText(), "last");
    EXPECT_EQ(d.fraRecurrence->cmbMonthlyDayOfWeek->currentText(), "Wednesday");
    d.fraRecurrence->optRecurrenceType[3]->click();
    d.fraRecurrence->optYearlyByDay->click();
    EXPECT_EQ(d.fraRecurrence->cmbYearlyInstance->currentText(), "last");
    EXPECT_EQ(d.fraRecurrence->cmbYearlyMonthByDay->currentText(), "December");
}

TEST_P(ReminderEditorTest, AWeeklySeriesShowsAndKeepsItsDoneDays)
{
    // Monday, Wednesday and Friday of every second week from Monday, 2 November, with the first
    // two meetings done.
    ReminderRec series = weekly(12, 2, 2 | 8 | 32, QDate(2026, 11, 2));
    series.RHasEnd = true;
    series.REndDate = QDate(2027, 6, 30);
    series.RCompleted = {QDate(2026, 11, 2), QDate(2026, 11, 4)};

    struct Case {
        const char* name;
        std::function<void(frmReminder&)> change;
        bool kept;
    };
    // The done days belong to the pattern. Moving the start or the end leaves them valid, while
    // another interval, other weekdays or no series at all makes them meaningless and drops them.
    const Case cases[] = {
        {"unchanged", [](frmReminder&) {}, true},
        {"another start", [](frmReminder& d) { d.txtDate->setText("11/9/2026"); }, true},
        {"another end date", [](frmReminder& d) { d.vtREndDate->setText("12/31/2027"); }, true},
        {"another interval", [](frmReminder& d) { d.fraRecurrence->vtWeeklyNWeeks->setText(3); }, false},
        {"a weekday less", [](frmReminder& d) { d.fraRecurrence->chkWeekdays[5]->click(); }, false},
        {"no longer recurring", [](frmReminder& d) { d.chkRecurring->click(); }, false},
    };
    for (const Case& c : cases) {
        frmReminder& d = open(series);
        EXPECT_TRUE(d.fraRecurrence->optRecurrenceType[1]->isChecked()) << c.name;
        EXPECT_EQ(d.fraRecurrence->vtWeeklyNWeeks->text().toInt(), 2) << c.name;
        EXPECT_EQ(d.txtDate->displayText(), "11/2/2026") << c.name;
        EXPECT_TRUE(d.vtREndDate->isVisible()) << c.name;
        // Index k stands for mask bit k, with Sunday at 0, so 2 | 8 | 32 ticks the boxes 1, 3 and
        // 5.
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(d.fraRecurrence->chkWeekdays[k]->isChecked(), k == 1 || k == 3 || k == 5) << c.name << " day " << k;
        c.change(d);
        ASSERT_TRUE(clickOk()) << c.name << ": " << m_messages.texts().join("|").toStdString();
        EXPECT_EQ(d.record().RCompleted.size(), c.kept ? 2 : 0) << c.name;
    }

    // An empty end date ends nothing and leaves the stored date.
    frmReminder& d = open(series);
    d.vtREndDate->setText("");
    ASSERT_TRUE(clickOk());
    // RHasEnd alone decides whether the series ends, so the date left in REndDate has no effect
    // while it is false.
    EXPECT_FALSE(d.record().RHasEnd);
    EXPECT_EQ(d.record().REndDate, QDate(2027, 6, 30));
}

TEST_P(ReminderEditorTest, AnEndTypedSoThatItDoesNotReadIsRefusedRatherThanDropped)
{
    ReminderRec series = timed();
    series.IsRecurring = true;
    series.RecurrenceType = 1;
    series.Interval = 1;
    // Wednesday only, to suit the start on a Wednesday. The corrected end of 30 December is a
    // Wednesday as well, so the series does fall on days within its range.
    series.DayOfWeekMask = 8;
    series.SeriesStart = Wednesday;
    struct Case {
        const char* name;
        ReminderRec rec;
        controls::vText* frmReminder::*field;
        QString wrong;
        QString right;
        QString message;
    };
    const Case cases[] = {
        {"end time", timed(), &frmReminder::txtEndDT, "10:75", "10:45 AM",
         "The end time is not a time. Enter it as, for example, 2:30 PM, or leave it empty."},
        {"series end", series, &frmReminder::vtREndDate, "12/32/2026", "12/30/2026",
         "The end date is not a date. Enter a date, or leave it empty for a series without an end."},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        frmReminder& d = open(c.rec);
        controls::vText* field = d.*c.field;
        ASSERT_TRUE(field->isVisible()) << c.name;
        // The text goes in by keyboard and not by setText, since the point is what a user's own
        // typing leaves behind in the box.
        field->field()->selectAll();
        // Minute 75 and 32 December do not exist. Both fields may be left empty, so an unreadable
        // entry taken as empty would save an open end without the user knowing.
        QTest::keyClicks(field->field(), c.wrong);
        EXPECT_FALSE(clickOk()) << c.name << ": saved without the end the user typed";
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_EQ(m_messages.texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(field->displayText(), c.wrong) << c.name << ": the field shows what to correct";

        // OK again without a correction is refused again, not saved as no end.
        m_messages.clear();
        // The first refusal must not use up the fault: the box still holds the bad text and OK has
        // to find it again.
        EXPECT_FALSE(clickOk()) << c.name;
        EXPECT_EQ(m_messages.texts(), QStringList{c.message}) << c.name;

        // Typed again so that it reads, it is saved.
        m_messages.clear();
        field->field()->selectAll();
        QTest::keyClicks(field->field(), c.right);
        ASSERT_TRUE(clickOk()) << c.name << ": " << m_messages.texts().join("|").toStdString();
        if (c.field == &frmReminder::txtEndDT) {
            EXPECT_EQ(d.record().EndT, timeAt(10, 45)) << c.name;
            // From the start at 9:00 to the corrected end at 10:45 is 105 minutes, so the duration
            // follows the correction too.
            EXPECT_EQ(d.record().duration, 105) << c.name;
        } else {
            EXPECT_TRUE(d.record().RHasEnd) << c.name;
            EXPECT_EQ(d.record().REndDate, QDate(2026, 12, 30)) << c.name;
        }
    }

    // Emptied on purpose after the refusal, the end is left open.
    m_messages.clear();
    frmReminder& d = open(timed());
    d.txtEndDT->field()->selectAll();
    QTest::keyClicks(d.txtEndDT->field(), "10:75");
    EXPECT_FALSE(clickOk());
    d.txtEndDT->field()->selectAll();
    // Emptying by hand has to clear the remembered fault with the text. After that the empty end
    // is a choice, and OK accepts it.
    QTest::keyClick(d.txtEndDT->field(), Qt::Key_Delete);
    m_messages.clear();
    ASSERT_TRUE(clickOk()) << m_messages.texts().join("|").toStdString();
    EXPECT_FALSE(d.record().EndT.isValid());
}

// The date and the start time are required: typed so that they do not read,
// OK refuses them with its usual message and shows them again as typed; the
// field had emptied them, so the user was told to enter a date just typed.
TEST_P(ReminderEditorTest, ADateOrStartTimeThatDoesNotReadIsShownAgainAsTyped)
{
    struct Case {
        const char* name;
        controls::vText* frmReminder::*field;
        QString wrong;
        QString right;
        QString message;
    };
    // 31 February and minute 75 do not read. The corrected start, 9:15, still lies before the end
    // at 10:00, so no other check gets in the way.
    const Case cases[] = {
        {"date", &frmReminder::txtDate, "2/31/2027", "2/28/2027", "You must enter a date."},
        {"start time", &frmReminder::txtStartT, "9:75", "9:15 AM",
         "You must enter a starting time for a Timed Event.  Use Due Date Only to create untimed commitments."},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        frmReminder& d = open(timed());
        controls::vText* field = d.*c.field;
        field->field()->setFocus();
        field->field()->selectAll();
        QTest::keyClicks(field->field(), c.wrong);
        // Leaving the field, as the user does on the way to OK.
        d.txtTheText->setFocus();
        EXPECT_FALSE(clickOk()) << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_EQ(m_messages.texts(), QStringList{c.message}) << c.name;
        // The usual "must enter" message stays, but the typed text comes back, though the field
        // was left, and so checked, before OK.
        EXPECT_EQ(field->displayText(), c.wrong) << c.name << ": the field shows what to correct";

        m_messages.clear();
        field->field()->selectAll();
        QTest::keyClicks(field->field(), c.right);
        ASSERT_TRUE(clickOk()) << c.name << ": " << m_messages.texts().join("|").toStdString();
        if (c.field == &frmReminder::txtDate)
            EXPECT_EQ(d.record().StartD, QDate(2027, 2, 28)) << c.name;
        else
            EXPECT_EQ(d.record().StartT, timeAt(9, 15)) << c.name;
    }

    // Emptied on purpose, the date is asked for as before, with nothing shown.
    m_messages.clear();
    frmReminder& d = open(timed());
    d.txtDate->field()->selectAll();
    QTest::keyClicks(d.txtDate->field(), "2/31/2027");
    d.txtDate->field()->selectAll();
    // Once the user has emptied the field, a refusal must not bring back the old faulty text.
    QTest::keyClick(d.txtDate->field(), Qt::Key_Delete);
    EXPECT_FALSE(clickOk());
    EXPECT_EQ(m_messages.texts(), QStringList{"You must enter a date."});
    EXPECT_EQ(d.txtDate->displayText(), "");
}

TEST_P(ReminderEditorTest, PatternsThatCannotRepeatAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(frmReminder&)> enter;
        QString message;
    };
    // The last three cases turn on dates. The start is 16 December 2026: an end on the 15th lies
    // before it, the next 15 March is in 2027 and so after the end of 2026, and the first Monday
    // after the start is the 21st, a day past the end on the 20th.
    const Case cases[] = {
        {"every 0 days",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[0]->click();
             d.fraRecurrence->vtDailyNDays->setText(0);
         },
         "The series must repeat every 1 or more days, weeks, months or years."},
        {"day 32 of the month",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[2]->click();
             d.fraRecurrence->vtMonthlyDate->setText(32);
         },
         "The day of the month must be from 1 to 31."},
        {"a week with no weekday",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[1]->click();
             for (QCheckBox* box : d.fraRecurrence->chkWeekdays)
                 box->setChecked(false);
         },
         "Choose at least one day of the week for a weekly series."},
        {"an end the day before its start",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[0]->click();
             d.fraRecurrence->vtDailyNDays->setText(2);
             // Typed rather than set, like the other ends in this list, so it is read the way a
             // user's entry is.
             QTest::keyClicks(d.vtREndDate->field(), "12/15/2026");
         },
         "The series cannot end before its start date."},
        {"a yearly day that comes after the end",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[3]->click();
             d.fraRecurrence->cmbYearlyMonthByDate->setCurrentIndex(2);
             d.fraRecurrence->vtYearlyDayOfMonth->setText(15);
             d.vtREndDate->setText("");
             QTest::keyClicks(d.vtREndDate->field(), "12/31/2026");
         },
         "The series falls on no day from its start date to its end date."},
        {"Mondays from a Wednesday to the Sunday after",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[1]->click();
             // Leaves Monday alone ticked, index 1 counting from Sunday, in place of the Wednesday
             // taken from the start date.
             for (QCheckBox* box : d.fraRecurrence->chkWeekdays)
                 box->setChecked(box == d.fraRecurrence->chkWeekdays[1]);
             d.vtREndDate->setText("");
             QTest::keyClicks(d.vtREndDate->field(), "12/20/2026");
         },
         "The series falls on no day from its start date to its end date."},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        frmReminder& d = open(timed());
        d.chkRecurring->click();
        c.enter(d);
        EXPECT_FALSE(clickOk()) << c.name;
        EXPECT_EQ(m_messages.texts(), QStringList{c.message}) << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        // The refusal must leave the series switched on, or a second OK would save a single
        // activity instead.
        EXPECT_TRUE(d.chkRecurring->isChecked()) << c.name;
    }

    // A series may end on the day it starts; the refused end keeps the focus.
    m_messages.clear();
    frmReminder& d = open(timed());
    d.chkRecurring->click();
    d.vtREndDate->setText("");
    QTest::keyClicks(d.vtREndDate->field(), "12/15/2026");
    EXPECT_FALSE(clickOk());
    EXPECT_EQ(d.focusWidget(), d.vtREndDate->field());
    d.vtREndDate->setText("");
    // Start and end are both 16 December, and the series falls on that one day, which is enough
    // for it to be accepted.
    QTest::keyClicks(d.vtREndDate->field(), "12/16/2026");
    ASSERT_TRUE(clickOk()) << m_messages.texts().join("|").toStdString();
    EXPECT_EQ(d.record().REndDate, Wednesday);
    EXPECT_EQ(d.record().SeriesStart, Wednesday);
}

// A refused pattern leaves the focus in the box that holds the fault, so the
// user types the mend at once.
TEST_P(ReminderEditorTest, ARefusedPatternPutsTheFocusInTheBoxToMend)
{
    struct Case {
        const char* name;
        std::function<QWidget*(frmReminder&)> enter; ///< enters the fault, returns the box to mend
    };
    // The box expected back is the one whose value is wrong. Where no weekday is ticked no single
    // box is at fault, so the first of the seven gets the focus.
    const Case cases[] = {
        {"daily, no interval",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[0]->click();
             d.fraRecurrence->vtDailyNDays->setText("");
             return d.fraRecurrence->vtDailyNDays->field();
         }},
        {"weekly, every 0 weeks",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[1]->click();
             d.fraRecurrence->vtWeeklyNWeeks->setText(0);
             return d.fraRecurrence->vtWeeklyNWeeks->field();
         }},
        {"weekly, no weekday",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[1]->click();
             for (QCheckBox* box : d.fraRecurrence->chkWeekdays)
                 box->setChecked(false);
             return static_cast<QWidget*>(d.fraRecurrence->chkWeekdays[0]);
         }},
        {"monthly, the first Monday of every 0 months",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[2]->click();
             d.fraRecurrence->optMonthlyByDay->click();
             d.fraRecurrence->vtMontlyInterval->setText(0);
             return d.fraRecurrence->vtMontlyInterval->field();
         }},
        {"monthly, day 32",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[2]->click();
             d.fraRecurrence->vtMonthlyDate->setText(32);
             return d.fraRecurrence->vtMonthlyDate->field();
         }},
        {"yearly, every 0 years",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[3]->click();
             d.fraRecurrence->vtYearlyDateInterval->setText(0);
             return d.fraRecurrence->vtYearlyDateInterval->field();
         }},
        {"yearly, day 0",
         [](frmReminder& d) {
             d.fraRecurrence->optRecurrenceType[3]->click();
             d.fraRecurrence->vtYearlyDayOfMonth->setText(0);
             return d.fraRecurrence->vtYearlyDayOfMonth->field();
         }},
    };
    for (const Case& c : cases) {
        frmReminder& d = openSeriesPattern();
        QWidget* box = c.enter(d);
        // Leaves the Recurrence tab, so OK has to bring it to the front itself: a box on a hidden
        // tab could not take the focus.
        d.SSTab1->setCurrentIndex(0);
        EXPECT_FALSE(clickOk()) << c.name;
        EXPECT_EQ(m_messages.texts().size(), 1) << c.name;
        EXPECT_EQ(d.SSTab1->currentIndex(), 3) << c.name;
        EXPECT_EQ(d.focusWidget(), box) << c.name;
    }
}

TEST_P(ReminderEditorTest, ThePhasePickers)
{
    const int project = addProject("P-1", 0);
    const int other = addProject("P-2", 0);
    // Design is added before Plan but starts a month later, so the order in the picker shows
    // sorting by start day and not by id. Sketch hangs under Design, and the phase of the other
    // project must not be listed at all.
    const int design = addPhase("Design", project, 0, QDate(2026, 2, 1));
    const int plan = addPhase("Plan", project, 0, QDate(2026, 1, 1));
    const int sketch = addPhase("Sketch", project, design, QDate(2026, 2, 5));
    addPhase("Elsewhere", other, 0, QDate(2026, 1, 1));

    // Editing a phase lists the others by start day, without itself.
    ReminderRec phase = task();
    phase.id = design;
    phase.isphase = 1;
    phase.accid = project;
    phase.projpar = plan;
    frmReminder& d = open(phase, WhereFrom::Project);
    // Design, the phase being edited, is left out. Its sub-phase Sketch is still offered, and
    // choosing it is refused only at OK.
    EXPECT_EQ(entries(d.cmbPhase), QStringList({"Top Level", "Plan", "Sketch"}));
    EXPECT_EQ(d.cmbPhase->currentText(), "Plan");

    // Under its own sub-phase it would hang from itself.
    d.cmbPhase->setCurrentIndex(2);
    EXPECT_FALSE(clickOk());
    EXPECT_EQ(m_messages.texts(), QStringList{"A phase cannot be put under itself or under one of its own sub-phases."});
    // The first entry, Top Level, stands for no parent and is saved as projpar 0.
    d.cmbPhase->setCurrentIndex(0);
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().projpar, 0);
    EXPECT_EQ(d.record().isphase, 1);
    EXPECT_EQ(d.record().listid, 0);

    // An item with a project but no phase shows "None".
    ReminderRec item = timed();
    item.accid = project;
    open(item, WhereFrom::Project);
    EXPECT_EQ(entries(d.cmbProjectPhase), QStringList({"None", "Plan", "Design", "Sketch"}));
    EXPECT_EQ(d.cmbProjectPhase->currentText(), "None");
    EXPECT_TRUE(d.cmbProjectPhase->isEnabled());
    // The fourth entry is Sketch, and the id saved must be that phase's own, not its position in
    // the list.
    d.cmbProjectPhase->setCurrentIndex(3);
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().projpar, sketch);

    // Without a project the picker is empty and off.
    open(timed());
    // An item without a project has nothing to choose from, not even "None", and saves 0.
    EXPECT_EQ(d.cmbProjectPhase->count(), 0);
    EXPECT_FALSE(d.cmbProjectPhase->isEnabled());
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().projpar, 0);
}

TEST_P(ReminderEditorTest, AnotherProjectListsItsPhasesAndFillsInItsOwner)
{
    const int project = addProject("P-1", 0);
    // The owner 77 is added as a contact by addProject, so the contact box has someone to show.
    const int other = addProject("P-2", 77);
    addPhase("Plan", project, 0, QDate(2026, 1, 1));
    addPhase("Launch", other, 0, QDate(2026, 1, 1));
    ReminderRec item = timed();
    item.accid = project;
    frmReminder& d = open(item);
    d.txtProject->setId(other);
    // The phase list and the contact are refreshed in answer to Changed, so the signal is sent
    // along with the new id.
    emit d.txtProject->Changed(other);
    EXPECT_EQ(entries(d.cmbProjectPhase), QStringList({"None", "Launch"}));
    // The old project's phases no longer apply, so the picker starts again at "None" instead of
    // keeping a position.
    EXPECT_EQ(d.cmbProjectPhase->currentText(), "None");
    EXPECT_EQ(d.txtContact->id(), 77);
    EXPECT_TRUE(d.cmdBusinessCard->isEnabled());
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().accid, other);
    EXPECT_EQ(d.record().client_id, 77);
}

TEST_P(ReminderEditorTest, TheListPhasePicker)
{
    const int list = int(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID) VALUES (?, 0, 1)",
                                                 {"Spring mailing"}));
    // A list phase has isphase 2 and hangs on listid, where a project phase has 1 and hangs on
    // accid.
    const int letters = int(db().insertReturningKey(
        "INSERT INTO reminder (userid, theText, isphase, accid, listid, projpar, listpar, StartD) "
        "VALUES (1, 'Letters', 2, 0, ?, 0, 0, ?)",
        {list, QDateTime(QDate(2026, 3, 1), QTime(0, 0))}));
    ReminderRec item = timed();
    item.listid = list;
    item.listpar = letters;
    frmReminder& d = open(item);
    EXPECT_EQ(d.txtList->text(), "Spring mailing");
    EXPECT_EQ(entries(d.cmbListPhase), QStringList({"None", "Letters"}));
    EXPECT_EQ(d.cmbListPhase->currentText(), "Letters");
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().listid, list);
    EXPECT_EQ(d.record().listpar, letters);

    // Emptying the list box lets go of the list and its phase.
    open(item);
    d.txtList->setFocus();
    d.txtList->selectAll();
    // The list is let go by an edit in the box itself, so a key is used here. The phase has to go
    // with it, or the record would name a phase of a list it no longer has.
    QTest::keyClick(d.txtList, Qt::Key_Delete);
    EXPECT_EQ(d.cmbListPhase->count(), 0);
    EXPECT_FALSE(d.cmbListPhase->isEnabled());
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().listid, 0);
    EXPECT_EQ(d.record().listpar, 0);
}

TEST_P(ReminderEditorTest, AListChosenInTheListPicker)
{
    const int list = int(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID) VALUES (?, 0, 1)",
                                                 {"Autumn seminar"}));
    db().Execute("INSERT INTO reminder (userid, theText, isphase, accid, listid, projpar, listpar, StartD) "
                 "VALUES (1, 'Invitations', 2, 0, ?, 0, 0, ?)",
                 {list, QDateTime(QDate(2026, 9, 1), QTime(0, 0))});
    frmReminder& d = open(timed());
    EXPECT_FALSE(d.cmbListPhase->isEnabled());
    // The button clicked below opens the picker modally and blocks, so the choice is queued first.
    // The dialog's own index is used, as the test added just one list.
    QTimer::singleShot(0, [] {
        auto* picker = qobject_cast<catalog::SelectListDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(picker->lstQueries[0]->count(), 1);
        picker->lstQueries[0]->setCurrentRow(0);
        QTest::mouseClick(picker->btnOkay, Qt::LeftButton);
    });
    QTest::mouseClick(d.cmdList, Qt::LeftButton);
    EXPECT_EQ(d.txtList->text(), "Autumn seminar");
    EXPECT_EQ(entries(d.cmbListPhase), QStringList({"None", "Invitations"}));
    // Choosing a list fills its phases in but picks none of them, so the activity belongs to the
    // list as a whole.
    EXPECT_EQ(d.cmbListPhase->currentText(), "None");
    ASSERT_TRUE(clickOk());
    EXPECT_EQ(d.record().listid, list);
}

TEST_P(ReminderEditorTest, APhaseSwitchedToAnActivityIsNoLongerAPhase)
{
    const int project = addProject("P-1", 0);
    ReminderRec phase = task();
    phase.id = 90;
    phase.isphase = 1;
    phase.accid = project;
    // Pointers to members let both kinds go through the same steps. The phase is loaded afresh
    // each time, since the first round has turned the dialog into a timed activity.
    for (QRadioButton* frmReminder::*kind : {&frmReminder::optTimed, &frmReminder::optTask}) {
        frmReminder& d = open(phase, WhereFrom::Project);
        (d.*kind)->click();
        // The phase was loaded without a start time, and a timed activity without one is refused.
        if (kind == &frmReminder::optTimed)
            d.txtStartT->setText("9:00 AM");
        ASSERT_TRUE(clickOk()) << m_messages.texts().join("|").toStdString();
        EXPECT_EQ(d.record().isphase, 0);
    }
}

TEST_P(ReminderEditorTest, MissingPlanTagsAreRefused)
{
    ReminderRec phase = task();
    // A phase needs what it belongs to: isphase 1 asks for a project and isphase 2 for a list.
    // Both are left at 0 here, and each kind gets its own message.
    phase.isphase = 1;
    open(phase, WhereFrom::Project);
    EXPECT_FALSE(clickOk());
    EXPECT_EQ(m_messages.texts(), QStringList{"You must enter a Project for Projectphases."});
    m_messages.clear();
    phase.isphase = 2;
    open(phase, WhereFrom::MarketingList);
    EXPECT_FALSE(clickOk());
    EXPECT_EQ(m_messages.texts(), QStringList{"You must enter a list for marketing phases."});
}

TEST_P(ReminderEditorTest, ReadOnlyWithoutTheRights)
{
    const int project = addProject("P-1", 0);
    struct Case {
        const char* name;
        Right right;
        int userid;
        int accid;
        int listid;
    };
    // The first three cases depend on whose activity it is: 0 is all users, 2 the workgroup and 4
    // the equipment. The last two are Ann's own, and it is the project or the list they belong to
    // that asks for the right.
    const Case cases[] = {
        {"global", Right::ModifyGlobalCommitments, 0, 0, 0},
        {"workgroup", Right::ModifyWorkgroupCommitments, 2, 0, 0},
        {"equipment", Right::ModifyEquipmentCommitments, 4, 0, 0},
        {"project", Right::ModifyProjectPlannerItems, 1, project, 0},
        {"list", Right::ModifyListPlannerItems, 1, 0, 3},
    };
    for (const Case& c : cases) {
        ReminderRec rec = timed();
        rec.id = 40;
        rec.userid = c.userid;
        rec.accid = c.accid;
        rec.listid = c.listid;
        // Gives back the right withheld by the case before, so that each case lacks exactly one.
        grantAll();
        frmReminder& d = open(rec);
        EXPECT_TRUE(d.cmdOK->isVisible()) << c.name << ": with the right";
        EXPECT_EQ(d.cmdCancel->text(), "Cancel") << c.name;
        withhold(c.right);
        open(rec);
        EXPECT_FALSE(d.cmdOK->isVisible()) << c.name;
        EXPECT_EQ(d.cmdCancel->text(), "&Close") << c.name;
        EXPECT_FALSE(d.cmbAlarm[0]->isEnabled()) << c.name;
        EXPECT_FALSE(d.cmbType->isEnabled()) << c.name;
        EXPECT_TRUE(d.txtTheText->isReadOnly()) << c.name;
        // The button is hidden, so ok() is called directly: the refusal must not depend on the
        // button alone.
        EXPECT_FALSE(d.ok()) << c.name << ": nothing is saved";
    }
}

TEST_P(ReminderEditorTest, AReadOnlySeriesTakesNoKeysInItsEndDate)
{
    ReminderRec series = timed();
    series.id = 41;
    series.IsRecurring = true;
    series.RecurrenceType = 0;
    series.Interval = 1;
    series.SeriesStart = QDate(2026, 11, 2);
    series.RHasEnd = true;
    series.REndDate = QDate(2027, 6, 30);
    // The series is made one for all users below, so it is locked by the missing right as well as
    // by the readOnly argument.
    withhold(Right::ModifyGlobalCommitments);
    series.userid = 0;
    frmReminder& d = open(series, WhereFrom::Ordinary, /*readOnly*/ true);
    d.show();
    ASSERT_TRUE(d.vtREndDate->isVisible());
    const QString shown = d.vtREndDate->displayText();
    d.vtREndDate->field()->setFocus();
    // The keys go straight to the inner field. A user would reach it by tabbing, so greying other
    // controls would not be enough to keep the date unchanged.
    QTest::keyClick(d.vtREndDate->field(), Qt::Key_End);
    QTest::keyClick(d.vtREndDate->field(), Qt::Key_Backspace);
    QTest::keyClicks(d.vtREndDate->field(), "9");
    EXPECT_EQ(d.vtREndDate->displayText(), shown);
    EXPECT_TRUE(d.vtREndDate->Locked());

    // The same editor opened again for a series the user may change takes keys there again.
    grantAll();
    // The fixture's dialog is used again for the next record, so the lock must be taken off on
    // loading and not only put on.
    open(series);
    EXPECT_FALSE(d.vtREndDate->Locked());
}

TEST_P(ReminderEditorTest, GivingTheActivityToAWorkgroupNeedsTheRight)
{
    withhold(Right::ModifyWorkgroupCommitments);
    frmReminder& d = open(timed());
    const int team = d.txtEmployee->GetEmployeeIndex(2);
    // Sets the box as a user's choice would and then sends the signal the editor listens to.
    d.txtEmployee->cmbField()->setCurrentIndex(team);
    emit d.txtEmployee->cmbField()->activated(team);
    // The right is asked for at the moment of choosing and not at OK, and the box goes back to
    // Ann.
    EXPECT_EQ(m_messages.texts(),
              QStringList{"You do not have the proper access for requested operation (Modify Workgroup Commitments)."});
    EXPECT_EQ(d.txtEmployee->id(), 1);

    m_messages.clear();
    const int bob = d.txtEmployee->GetEmployeeIndex(3);
    // Bob is another employee and not a workgroup, so the withheld right does not matter. The
    // index sent with the signal is enough; the box is not moved first.
    emit d.txtEmployee->cmbField()->activated(bob);
    EXPECT_TRUE(m_messages.texts().isEmpty());
    EXPECT_EQ(d.txtEmployee->id(), 3);
}

TEST_P(ReminderEditorTest, ReassigningAnExistingActivityClearsItsHandheldId)
{
    ReminderRec rec = timed();
    rec.id = 41;
    frmReminder& d = open(rec);
    // Only a change of user on an activity that already exists sets ClearPalmId. The new one below
    // goes to Bob in the same way but has id 0, so the flag stays off.
    emit d.txtEmployee->cmbField()->activated(d.txtEmployee->GetEmployeeIndex(3));
    ASSERT_TRUE(clickOk());
    EXPECT_TRUE(d.record().ClearPalmId);
    EXPECT_EQ(d.record().userid, 3);

    open(timed());
    emit d.txtEmployee->cmbField()->activated(d.txtEmployee->GetEmployeeIndex(3));
    ASSERT_TRUE(clickOk());
    EXPECT_FALSE(d.record().ClearPalmId) << "a new activity";
}

TEST_P(ReminderEditorTest, ADeclinedConflictKeepsTheDialogOpen)
{
    // Lunch from 9:30 to 10:30 overlaps the new activity's 9:00 to 10:00 on the same day for the
    // same user.
    db().Execute("INSERT INTO reminder (userid, theText, StartD, StartT, EndT, IsTask, IsRecurring, isphase) "
                 "VALUES (1, 'Lunch', ?, ?, ?, ?, ?, 0)",
                 {QDateTime(Wednesday, QTime(0, 0)), timeAt(9, 30), timeAt(10, 30), false, false});
    frmReminder& d = open(timed());
    // The No has to be lined up before OK is clicked, because the question comes up during that
    // click. Declining leaves the dialog open and the activity unsaved.
    m_messages.answer(vbNo);
    EXPECT_FALSE(clickOk());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(m_messages.titles().value(0), "Scheduling Conflict");
    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(d.bCanceled);
    EXPECT_FALSE(d.isVisible());
}

TEST_P(ReminderEditorTest, ScheduleCommitmentAddsTheRow)
{
    db().Execute("INSERT INTO clients (id, name, userid) VALUES (5, 'Ann O''Hara', 1)");
    // ScheduleCommitment blocks in the editor's modal loop, so the user's part is queued before
    // the call.
    QTimer::singleShot(0, [] {
        auto* editor = qobject_cast<frmReminder*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Schedule Commitment");
        EXPECT_EQ(editor->txtContact->txtField()->text(), "Ann O'Hara");
        EXPECT_EQ(editor->txtDate->displayText(), "12/3/2026") << "today";
        editor->txtDate->setText("12/16/2026");
        editor->txtTheText->setPlainText("Call about the rollover");
        // A new activity opens without a start time, as a task, so it has a duration to enter:
        // 0:45 is stored as 45 minutes, and IsTask is true in the row.
        editor->txtDuration->setText("0:45");
        QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    });
    const std::optional<ReminderRec> added = ScheduleCommitment(*m_ctx, {.contactId = 5});
    ASSERT_TRUE(added.has_value());
    // The record handed back carries the id of the new row, which is used to find it again.
    EXPECT_NE(added->id, 0);
    auto rs = db().OpenRecordset("SELECT theText, client_id, duration, userid, IsTask FROM reminder WHERE id = ?",
                                 {added->id});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols("theText").toString(), "Call about the rollover");
    EXPECT_EQ(rs->Cols("client_id").toInt(), 5);
    EXPECT_EQ(rs->Cols("duration").toInt(), 45);
    EXPECT_EQ(rs->Cols("userid").toInt(), 1);
    EXPECT_TRUE(rs->Cols("IsTask").toBool());
}

TEST_P(ReminderEditorTest, TheToolsEditorStartsWithTheContactTheActiveViewShows)
{
    db().Execute("INSERT INTO clients (id, name, userid) VALUES (5, 'Ann O''Hara', 1)");
    struct Case {
        const char* name;
        std::optional<shell::ShownRecord> shown;
        QString contact;
    };
    // The account has the same id, 5, as the contact, so an editor that looked at the id without
    // the kind would show Ann O'Hara there.
    const Case cases[] = {
        {"a contact shown", shell::ShownRecord{.kind = RecordKind::Contact, .id = 5}, "Ann O'Hara"},
        {"an account shown", shell::ShownRecord{.kind = RecordKind::Account, .id = 5}, ""},
        {"no record shown", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // A text no contact box would hold tells "no editor came up" apart from "the contact was
        // empty", which two of the cases expect.
        QString seen = "(no editor)";
        QTimer::singleShot(0, [&seen] {
            auto* editor = qobject_cast<frmReminder*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            seen = editor->txtContact->txtField()->text();
            QTest::mouseClick(editor->cmdCancel, Qt::LeftButton);
        });
        // The queued lambda cancels the editor, so nothing is scheduled and the result is empty in
        // each case.
        EXPECT_FALSE(ScheduleCommitmentFrom(*m_ctx, c.shown).has_value()) << c.name;
        EXPECT_EQ(seen, c.contact) << c.name;
    }
}

TEST_P(ReminderEditorTest, EscapeCancelsAndEnterStaysInTheDescription)
{
    frmReminder& d = open(timed());
    d.txtTheText->setFocus();
    d.txtTheText->setPlainText("First line");
    d.txtTheText->moveCursor(QTextCursor::End);
    // Return in the description is a new line and must not set off OK. The Escape below is sent to
    // the dialog and cancels it.
    QTest::keyClick(d.txtTheText, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.txtTheText->toPlainText(), "First line\n");
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.bCanceled);
}

// Closes the database suite by supplying its parameters; the test after it is a plain TEST and
// runs once.
TAVRELL_BOTH_ENGINES(ReminderEditorTest);

TEST(ActivityPickers, TypesAndPrioritiesInEveryPicker)
{
    struct Case {
        const char* name;
        std::function<void(QComboBox&)> load;
        QStringList texts;
        QList<int> codes;
        bool pictures;
    };
    const QStringList types = {"Travel", "Phone", "Mail", "E-Mail", "Fax", "Appointment", "Meeting", "Task", "Other"};
    const QStringList priorities = {"Top", "High", "Normal", "Low", "Someday"};
    // The codes stand beside the texts in each list's order: types count from 0, priorities from
    // 1, and "All" is -1. With All the types give up Travel, so code 0 is missing there, while the
    // priorities gain an entry and lose none.
    const Case cases[] = {
        {"types", [](QComboBox& c) { LoadTypeImageCombo(c, false); }, types, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
        // "All" in the place of "Travel": every type keeps its position.
        {"types with All", [](QComboBox& c) { LoadTypeImageCombo(c, true); }, QStringList{"All"} + types.mid(1),
         {-1, 1, 2, 3, 4, 5, 6, 7, 8}, true},
        {"priorities", [](QComboBox& c) { LoadPriorityCombo(c, false); }, priorities, {1, 2, 3, 4, 5}, true},
        {"priorities with All", [](QComboBox& c) { LoadPriorityCombo(c, true); }, QStringList{"All"} + priorities,
         {-1, 1, 2, 3, 4, 5}, true},
        {"plain types", [](QComboBox& c) { LoadTypeCombo(c); }, types, {}, false},
    };
    for (const Case& c : cases) {
        QComboBox combo;
        c.load(combo);
        QStringList texts;
        QList<int> codes;
        for (int i = 0; i < combo.count(); ++i) {
            texts << combo.itemText(i);
            // The plain list carries no codes. Reading its item data would give 0 for each entry,
            // so the codes are gathered only where some are expected.
            if (!c.codes.isEmpty())
                codes << combo.itemData(i).toInt();
            // "All" has the code -1 and no picture is asked of it; the real types and priorities
            // must each have one.
            if (c.pictures && combo.itemData(i).toInt() >= 0) {
                EXPECT_FALSE(combo.itemIcon(i).isNull()) << c.name << ": " << texts.last().toStdString();
            }
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

} // namespace

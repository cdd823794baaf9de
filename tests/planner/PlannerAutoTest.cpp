/*
 * Runs an automation script through the planner and checks how the day of a commitment step is
 * worked out. The fixture replaces the shared script source with one that holds a single script,
 * builds a planner whose editor is scripted, and lets the tests click the two buttons of the step
 * window. RunAuto() opens that window and Next carries the run forward, while changes made to
 * m_source during a run take effect. The two PlannerRunnerDays tests call commitmentDay() directly
 * and need neither window nor database.
 */
#include "recordview/ui/frmWalk.h"
#include "planner/ui/Planner.h"
#include "planner/ui/PlannerRunner.h"
#include "controls/FieldEntry.h"

#include "activities/ScheduleTestOffice.h"
#include "activities/ScriptedEditor.h"
#include "support/AutoSteps.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::planner;
using namespace tavrell::test;
using shell::AutoScript;
using shell::AutoStep;
using shell::AutoStepCode;

namespace {

/// A script source of one script, id 41, that a test may delete.
class OneScript : public shell::AutoScriptSource {
public:
    std::optional<AutoScript> script(int id) const override
    {
        // Hands out a copy, or nothing for another id or once deleted is set. A test that edits
        // held during a run therefore affects later requests, not a script already handed out.
        return id == 41 && !deleted ? std::optional<AutoScript>(held) : std::nullopt;
    }
    AutoScript held;
    bool deleted = false;
};

// Owns all that a planner run needs: the script source, the scripted editor, the window and the
// recorded messages. The planner is a child of m_window, so m_planner is a plain pointer that is
// valid only as long as the window exists.
class PlannerAutoTest : public ScheduleDbTest {
protected:
    void SetUp() override
    {
        ScheduleDbTest::SetUp();
        // A skip or fatal failure in the base SetUp() does not leave this function by itself, so
        // it has to be tested before the session and database are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousSource = shell::autoScriptSource();
        shell::setAutoScriptSource(&m_source);
        m_source.held.id = 41;
        m_source.held.Title = QStringLiteral("Week plan");
        m_source.held.baseDate = QDate(2026, 12, 18);  // a Friday
        // Each request gets a new ForwardingEditor, which the caller owns, while all of them pass
        // on to the same m_editor. The answers and the list of shown records thus outlive the
        // single editor.
        auto editor = [this](const ActivityContext&, QWidget*) { return std::make_unique<ForwardingEditor>(m_editor); };
        ScheduleServices schedule{db(), m_session, *m_stamps};
        schedule.today = Today;
        schedule.makeEditor = editor;
        TasksServices tasks{db(), m_session, *m_stamps};
        tasks.today = Today;
        tasks.makeEditor = editor;
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_planner = new Planner({schedule, tasks, nullptr}, m_window.get());
        m_planner->setGeometry(0, 0, 1000, 600);
        showActive(m_window.get());
        m_planner->tbLoad(0, {}, {});
    }
    void TearDown() override
    {
        // The window goes first, and the planner and its runner with it, while the test's script
        // source is still in place and the base fixture has not yet been torn down.
        m_window.reset();
        shell::setAutoScriptSource(m_previousSource);
        ScheduleDbTest::TearDown();
    }
    recordview::frmWalk* walk() const { return m_planner->runner().stepWindow(); }
    // Puts the instruction and the visible buttons into one string, such as "Done. [Next|Cancel]".
    // Hidden buttons are left out, and a missing window gives a text of its own, so a comparison
    // after the run has ended fails instead of crashing.
    QString shown() const
    {
        if (!walk())
            return QStringLiteral("(no step window)");
        QStringList buttons;
        for (QPushButton* b : {walk()->cmdNext, walk()->cmdCancel})
            if (b->isVisible())
                buttons << b->text();
        return walk()->txtInstruc->toPlainText() + " [" + buttons.join(u'|') + "]";
    }

    OneScript m_source;
    shell::AutoScriptSource* m_previousSource = nullptr;
    ScriptedEditor m_editor;
    std::unique_ptr<QWidget> m_window;
    Planner* m_planner = nullptr;
    ScriptedMessages messages;
};
TAVRELL_BOTH_ENGINES(PlannerAutoTest);

TEST(PlannerRunnerDays, CommitmentDaysFollowTheStepsRules)
{
    const QDate friday(2026, 12, 18);
    struct Case {
        const char* name;
        std::array<qint32, 5> ints;  // offset, type, count weekend, move to weekday, weekday
        QDate expected;
    };
    // From Friday the 18th, one day with weekends counted is Saturday the 19th, moved on to Monday
    // the 21st. With a weekday set, the offset counts weeks and 2 stands for Monday, 3 for
    // Tuesday: one week on is Friday the 25th and the Monday after it the 28th, while offset 0
    // with 3 goes back to the 15th.
    const QList<Case> cases = {
        {"a Saturday moves to Monday", {1, 0, 1, 1, 0}, QDate(2026, 12, 21)},
        {"one working day is Monday", {1, 0, 0, 1, 0}, QDate(2026, 12, 21)},
        {"a Saturday kept", {1, 0, 1, 0, 0}, QDate(2026, 12, 19)},
        {"two days before", {-2, 0, 1, 0, 0}, QDate(2026, 12, 16)},
        {"the Monday on from a week after", {1, 0, 0, 0, 2}, QDate(2026, 12, 28)},
        {"Tuesday of the same week", {0, 0, 0, 0, 3}, QDate(2026, 12, 15)},
        {"Wednesday a week before", {-1, 0, 0, 0, 4}, QDate(2026, 12, 9)},
    };
    for (const Case& c : cases) {
        AutoStep s;
        s.intfld = c.ints;
        EXPECT_EQ(commitmentDay(friday, s), c.expected) << c.name;
    }
}

// A step counted from a base date at the end (or the start) of the dates a
// date box holds lands on that last (first) day, not on a day no box
// shows or keeps (a five-digit year).
TEST(PlannerRunnerDays, CommitmentDaysStayWithinTheDatesHeld)
{
    struct Case {
        const char* name;
        QDate base;
        std::array<qint32, 5> ints;  // offset, type, count weekend, move to weekday, weekday
        QDate expected;
    };
    const QDate last = controls::LastFieldDay();
    const QDate first = controls::FirstFieldDay();
    // Each way of counting has to respect the limits: plain days, working days and weeks with a
    // weekday. The second case starts one day inside the range, so the limit is crossed during the
    // count. Offset 0 shows that the last day itself is accepted unchanged.
    const QList<Case> cases = {
        {"a week of days after the last day", last, {7, 0, 1, 0, 0}, last},
        {"working days after the last day", last.addDays(-1), {5, 0, 0, 1, 0}, last},
        {"the Monday two weeks after the last day", last, {2, 0, 0, 0, 2}, last},
        {"the last day itself", last, {0, 0, 1, 0, 0}, last},
        {"a week of days before the first day", first, {-7, 0, 1, 0, 0}, first},
        {"the Monday a week before the first day", first, {-1, 0, 0, 0, 2}, first},
    };
    for (const Case& c : cases) {
        AutoStep s;
        s.intfld = c.ints;
        EXPECT_EQ(commitmentDay(c.base, s), c.expected) << c.name;
    }
}

TEST_P(PlannerAutoTest, MessageFolderAndCommitmentStepsRunToTheEnd)
{
    using C = AutoStepCode;
    // The commitment's {1, 2, 1, 1, 0} means one day on, type 2, weekends counted, moved to a
    // weekday. From the base date, Friday 18 December, this leads over Saturday to Monday the
    // 21st, the start day expected in the editor below.
    m_source.held.steps = {autoStep(C::Message, "Look at the week."),
                           autoStep(C::ChangeFolder, "Here is what is left to do.", {0, 3}),
                           autoStep(C::ScheduleCommitment, "Plan the call.", {1, 2, 1, 1, 0}, "Call the client"),
                           autoStep(C::Message, "Done.")};
    // One scripted answer for one commitment step: returning true accepts the editor, and the
    // reminder row is then expected in the database.
    m_editor.steps = {[](ReminderRec&) { return true; }};
    ASSERT_TRUE(m_planner->hasAutomation());

    m_planner->RunAuto(41, true);
    ASSERT_NE(walk(), nullptr);
    EXPECT_EQ(walk()->windowTitle(), "Week plan");
    EXPECT_EQ(shown(), "Look at the week. [Next|Cancel]");
    QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
    EXPECT_EQ(shown(), "Here is what is left to do. [Next|Cancel]");
    EXPECT_EQ(m_planner->currentTab(), PlannerTab::ToDo);

    // The commitment step opens the editor and goes on without Next.
    QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
    ASSERT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown[0].StartD, QDate(2026, 12, 21));
    EXPECT_EQ(m_editor.shown[0].Type, 2);
    EXPECT_EQ(m_editor.shown[0].theText, "Call the client");
    EXPECT_EQ(m_editor.shown[0].userid, 1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE theText = 'Call the client'").toInt(), 1);
    EXPECT_EQ(shown(), "Done. [Next|Cancel]");

    QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
    EXPECT_EQ(shown(), "You have finished \"Week plan\".  Would you like to repeat the automation or are you finished? "
                       "[Repeat|Finished]");
    // On the closing question the same two buttons serve as Repeat and Finished, so cmdCancel ends
    // the run here. The window is then gone and autoIndex() is back at -1.
    QTest::mouseClick(walk()->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(walk(), nullptr);
    EXPECT_EQ(m_planner->runner().autoIndex(), -1);
}

TEST_P(PlannerAutoTest, CodesThePlannerDoesNotCarryOutEndTheRun)
{
    using C = AutoStepCode;
    for (C code : {C::Lookup, C::New, C::AddHistory, C::AddCharge, C::CreateBill, C::AddRelatedDocument,
                   C::AddRelatedPerson, C::PostTrade, C::RecordTransaction}) {
        // The recorder is shared by all passes of the loop. Without clearing it, the second code
        // would find two messages instead of one.
        messages.clear();
        m_source.held.steps = {autoStep(C::Message, "First."), autoStep(code, "Not here.")};
        m_planner->RunAuto(41, true);
        QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList({"Unknown automation command."})) << int(code);
        EXPECT_EQ(walk(), nullptr) << int(code);
        EXPECT_EQ(m_planner->runner().autoIndex(), -1) << int(code);
    }
}

TEST_P(PlannerAutoTest, AnEmptyScriptAsksAtOnceAndRepeatStartsAgain)
{
    m_planner->RunAuto(41, true);
    ASSERT_NE(walk(), nullptr);
    EXPECT_TRUE(walk()->showsFinish());
    // The script gets its step while the closing question is showing. Repeat asks the source
    // again, so the run starts with this step and not with the empty list it had before.
    m_source.held.steps = {autoStep(AutoStepCode::Message, "Now with a step.")};
    QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
    EXPECT_EQ(shown(), "Now with a step. [Next|Cancel]");
}

TEST_P(PlannerAutoTest, TheStepWindowFollowsTheViewAndEndsWithADeletedScript)
{
    m_source.held.steps = {autoStep(AutoStepCode::Message, "One."), autoStep(AutoStepCode::Message, "Two.")};
    m_planner->RunAuto(41, true);
    ASSERT_NE(walk(), nullptr);
    // Leaving the view hides the step window but does not end the run: on return it is still at
    // the first step.
    m_planner->tbDeActivate();
    EXPECT_FALSE(walk()->isVisible());
    m_planner->tbActivate();
    EXPECT_TRUE(walk()->isVisible());
    EXPECT_EQ(shown(), "One. [Next|Cancel]");

    m_source.deleted = true;
    QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
    EXPECT_EQ(walk(), nullptr);
    // The source no longer returns the script at this point, so the title in the message has to
    // come from what the runner kept from before.
    EXPECT_EQ(messages.texts(), QStringList({"The automation \"Week plan\" has been deleted: its run ends here."}));
}

} // namespace

/*
 * Runs automation scripts inside the lists view and checks what the user sees and which activities
 * land in the plan of "Alpha". Each test puts its steps into the one held script, queues the
 * editor's answers where a schedule step needs them, opens the view and starts script 52 with
 * RunAuto. Message and folder steps wait for Next, while schedule steps open the activity editor
 * at once and let the run go on.
 */
#include "ListsViewFixture.h"
#include "foundation/RecSet.h"

#include "recordview/ui/frmWalk.h"
#include "shell/AutoScripts.h"
#include "support/AutoSteps.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>

using namespace tavrell;
using shell::AutoScript;
using shell::AutoStep;
using C = shell::AutoStepCode;

namespace tavrell::test {
namespace {

/// One script of the lists area, id 52.
class OneListsScript : public shell::AutoScriptSource {
public:
    std::optional<AutoScript> script(int id) const override { return id == 52 ? std::optional(held) : std::nullopt; }
    AutoScript held;
};

/// A marketing script run in the lists view on the chosen list "Alpha".
class ListsAutoTest : public ListsViewTest {
protected:
    void SetUp() override
    {
        ListsViewTest::SetUp();
        // A return in the base SetUp leaves only that function, so a skip or fatal failure there
        // has to be tested here again.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The script source is global and m_source dies with this fixture, so the former source is
        // kept for TearDown to put back.
        m_previous = shell::autoScriptSource();
        shell::setAutoScriptSource(&m_source);
        m_source.held.id = 52;
        m_source.held.Title = QStringLiteral("Mailing follow-up");
        m_source.held.baseDate = QDate(2026, 12, 18);  // a Friday
        m_source.held.startwith = int(ViewKind::Lists);
        editor = &m_editor;
    }
    void TearDown() override
    {
        shell::setAutoScriptSource(m_previous);
        ListsViewTest::TearDown();
    }
    /// Answers the next activity editors: true saves what was shown.
    void answer(std::initializer_list<bool> saves)
    {
        // Queues one handler per value, in order. Each notes the step window's text before it
        // returns, so {false, true} means a cancelled editor, then a saved one.
        for (bool save : saves)
            m_editor.steps << [this, save](activities::ReminderRec&) {
                shownWhileEditing << shown();
                return save;
            };
    }
    // Joins the instruction text and the captions of the visible buttons. With both buttons
    // hidden, as while the activity editor is open, "First." gives "First. []".
    QString shown() const
    {
        recordview::frmWalk* walk = m_view->stepWindow();
        if (!walk || !walk->isVisible())
            return QStringLiteral("(no step window)");
        QStringList buttons;
        for (QPushButton* b : {walk->cmdNext, walk->cmdCancel})
            if (b->isVisible())
                buttons << b->text();
        return walk->txtInstruc->toPlainText() + " [" + buttons.join(u'|') + "]";
    }
    void next() { QTest::mouseClick(m_view->stepWindow()->cmdNext, Qt::LeftButton); }
    /// The activities of the list's plan: "day text".
    QStringList plan(qint32 list)
    {
        QStringList out;
        auto rows = db().OpenRecordset("SELECT StartD, theText FROM reminder WHERE listid = ? ORDER BY id", {list});
        for (; !rows->eof(); rows->MoveNext())
            out << rows->Cols("StartD").toDate().toString(Qt::ISODate) + u' ' + rows->Cols("theText").toString();
        return out;
    }

    OneListsScript m_source;
    shell::AutoScriptSource* m_previous = nullptr;
    ScriptedEditor m_editor;
    QStringList shownWhileEditing;
};
TAVRELL_BOTH_ENGINES(ListsAutoTest);

TEST_P(ListsAutoTest, AScriptShowsItsStepsSchedulesOnTheChosenListAndOffersRepeat)
{
    // Friday 2026-12-18 plus 1 day is Saturday the 19th; weekend days count, but the fourth value
    // moves the result to Monday the 21st. The second value, 2, comes back as the record's Type in
    // the editor. In the folder steps the second value picks the tab: 1 for members, 2 for user
    // fields.
    m_source.held.steps = {autoStep(C::Message, "Look at the list."),
                           autoStep(C::ChangeFolder, "These are its members.", {0, 1}),
                           autoStep(C::ScheduleCommitment, "Plan the letter.", {1, 2, 1, 1, 0}, "Send the letter"),
                           autoStep(C::ChangeFolder, "Its details.", {0, 2})};
    Lists* view = open(Lists::PlanTab);
    ASSERT_TRUE(view->hasAutomation());
    ASSERT_EQ(view->chosenList()->name, "Alpha");
    answer({true});
    view->RunAuto(52, true);
    EXPECT_EQ(shown(), "Look at the list. [Next|Cancel]");
    next();
    EXPECT_EQ(shown(), "These are its members. [Next|Cancel]");
    EXPECT_EQ(view->tabList->currentIndex(), int(Lists::MembersTab));
    // This one click leaves the folder step, runs the schedule step with its editor and stops at
    // the fourth step.
    next();
    // The commitment is scheduled at once, the plan shown, and the run goes on.
    EXPECT_EQ(shownWhileEditing, QStringList{"Plan the letter. []"});
    EXPECT_EQ(plan(alpha), QStringList{"2026-12-21 Send the letter"}) << "Saturday moved to Monday";
    ASSERT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown[0].Type, 2);
    EXPECT_EQ(shown(), "Its details. [Next|Cancel]");
    EXPECT_EQ(view->tabList->currentIndex(), int(Lists::UserFieldsTab));
    next();
    EXPECT_TRUE(view->stepWindow()->showsFinish());
    EXPECT_EQ(shown().section(u'[', 1), "Repeat|Finished]");
    const recordview::frmWalk* first = view->stepWindow();
    next();  // Repeat
    EXPECT_EQ(shown(), "Look at the list. [Next|Cancel]");
    EXPECT_NE(view->stepWindow(), first) << "a repeat runs in a new step window";
    QTest::mouseClick(view->stepWindow()->cmdCancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->stepWindow(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(ListsAutoTest, ScheduleStepsCountDaysByTheStepsRules)
{
    struct Case {
        const char* name;
        std::array<qint32, 5> ints;  // days, type, count weekend, move to Monday, (not read)
        const char* day;
    };
    // Each case counts from Friday the 18th. Five working days skip the 19th and 20th and end on
    // Friday the 25th; five calendar days end on Wednesday the 23rd. The last case sets the fifth
    // value to 3 and still lands on Saturday the 19th.
    const QList<Case> cases = {
        {"five working days from a Friday", {5, 1, 0, 0, 0}, "2026-12-25"},
        {"five calendar days", {5, 1, 1, 0, 0}, "2026-12-23"},
        {"a Sunday moved to Monday", {2, 1, 1, 1, 0}, "2026-12-21"},
        {"a Sunday kept", {2, 1, 1, 0, 0}, "2026-12-20"},
        {"the weekday is no week mode here", {1, 1, 1, 0, 3}, "2026-12-19"},
    };
    Lists* view = open(Lists::PlanTab);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one view and one list, so rows left over would show up in plan().
        db().Execute("DELETE FROM reminder");
        m_source.held.steps = {autoStep(C::ScheduleCommitment, "Plan.", c.ints, c.name)};
        answer({true});
        view->RunAuto(52, true);
        EXPECT_EQ(plan(alpha), QStringList{QString::fromLatin1(c.day) + u' ' + c.name});
        view->StopAuto();
    }
}

TEST_P(ListsAutoTest, TwoScheduleStepsOpenTheEditorTwiceAndACancelledOneAddsNothing)
{
    m_source.held.steps = {autoStep(C::ScheduleCommitment, "First.", {0, 1, 1, 0, 0}, "One"),
                           autoStep(C::ScheduleCommitment, "Second.", {1, 1, 1, 0, 0}, "Two"),
                           autoStep(C::Message, "Done.")};
    // Starts on a tab other than the plan, so the tab check below proves that the run itself
    // switched.
    Lists* view = open(Lists::MembersTab);
    answer({false, true});
    view->RunAuto(52, true);
    EXPECT_EQ(shownWhileEditing, (QStringList{"First. []", "Second. []"})) << "no Next in between";
    EXPECT_EQ(plan(alpha), QStringList{"2026-12-19 Two"});
    EXPECT_EQ(view->tabList->currentIndex(), int(Lists::PlanTab));
    EXPECT_EQ(shown(), "Done. [Next|Cancel]");
}

TEST_P(ListsAutoTest, AnUnknownStepOrAScheduleWithoutListsEndsTheRun)
{
    struct Case {
        const char* name;
        AutoStep step;
        bool noLists;
        const char* told;
    };
    const QList<Case> cases = {
        {"a step of another view", autoStep(C::AddCharge, "Charge."), false, "Unknown automation command."},
        {"a schedule step without lists", autoStep(C::ScheduleCommitment, "Plan."), true,
         "No list selected.  Automation canceled."},
    };
    // The order counts: the second case deletes the lists for good, before open() builds its view,
    // so a case that needs lists must come earlier.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.noLists)
            db().Execute("DELETE FROM lists");
        m_source.held.steps = {c.step, autoStep(C::Message, "Never shown.")};
        Lists* view = open(Lists::MembersTab);
        messages.clear();
        view->RunAuto(52, true);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.texts(), QStringList{c.told});
        EXPECT_EQ(view->stepWindow(), nullptr) << "the step window closed";
        EXPECT_TRUE(m_editor.shown.isEmpty());
    }
    EXPECT_TRUE(db().scalar("SELECT COUNT(*) FROM reminder").toInt() == 0);
}

TEST_P(ListsAutoTest, TheStepWindowHidesWithTheViewAndClosesWithIt)
{
    m_source.held.steps = {autoStep(C::Message, "Wait.")};
    Lists* view = open(Lists::MembersTab);
    view->RunAuto(52, true);
    // A QPointer turns null when its object is destroyed, so the last check can see the window's
    // end without touching freed memory.
    QPointer<recordview::frmWalk> walk = view->stepWindow();
    ASSERT_TRUE(walk && walk->isVisible());
    view->tbDeActivate();
    EXPECT_FALSE(walk->isVisible());
    view->tbActivate();
    EXPECT_TRUE(walk->isVisible());
    // Destroys the view itself, so `view` must not be used from here on.
    m_view.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(walk.isNull());
}

} // namespace
} // namespace tavrell::test

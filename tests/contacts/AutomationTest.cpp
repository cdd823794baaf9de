/*
 * Checks contact automation scripts, from single rules up to whole runs. The first tests call
 * plain functions for a commitment's day and a step code's plan. The others use a fixture whose
 * stubbed services hand out a script and log history entries and commitments. A test fills the
 * script, starts it with RunAuto, clicks in the step window and compares the window, the log and
 * the step index.
 */
#include "ContactsViewFixture.h"
#include "contacts/Automation.h"
#include "recordview/AutoSteps.h"
#include "controls/FieldEntry.h"
#include "recordview/ui/frmWalk.h"

#include <QPushButton>
#include <QTextBrowser>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::recordview;
using namespace tavrell::contacts::test;

namespace {

// The integers mean different things per step: a history step here takes its type from the second
// one, while {7, 4, 0, 1} plans a commitment of type 4 after 7 days, weekends not counted.
shell::AutoStep autoStep(shell::AutoStepCode code, const QString& instructions, std::array<qint32, 5> ints = {},
                         const QString& text = {})
{
    shell::AutoStep s;
    s.activity = int(code);
    s.InStruc = instructions;
    s.intfld = ints;
    s.strfld[0] = text;
    return s;
}

TEST(ContactAutomationPlan, CommitmentDaysCountWorkingDaysAndMoveWeekendsOn)
{
    // Without weekends, 7 days from Thursday 17 December 2026 are the 18th, the 21st to 25th and
    // the 28th, so 25 December counts as a working day. With weekends counted, 2 days reach
    // Saturday the 19th, which toMonday turns into the 21st.
    struct Case {
        const char* name;
        QDate base;
        int days, countWeekend, toMonday;
        QDate expected;
    } cases[] = {
        {"7 working days from a Thursday", QDate(2026, 12, 17), 7, 0, 1, QDate(2026, 12, 28)},
        {"2 calendar days to a Saturday move to Monday", QDate(2026, 12, 17), 2, 1, 1, QDate(2026, 12, 21)},
        {"3 calendar days to a Sunday move to Monday", QDate(2026, 12, 17), 3, 1, 1, QDate(2026, 12, 21)},
        {"a Saturday kept", QDate(2026, 12, 17), 2, 1, 0, QDate(2026, 12, 19)},
        // Counted past the last (or before the first) day a date box holds,
        // a commitment takes that day, not one with a five-digit year.
        {"calendar days after the last day held", controls::LastFieldDay(), 30, 1, 1, controls::LastFieldDay()},
        {"working days after the last day held", controls::LastFieldDay().addDays(-3), 10, 0, 1,
         controls::LastFieldDay()},
        {"calendar days before the first day held", controls::FirstFieldDay(), -30, 1, 0, controls::FirstFieldDay()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commitmentDay(c.base, c.days, c.countWeekend, c.toMonday), c.expected) << c.name;
}

TEST(ContactAutomationPlan, StepCodesAndTheirButtons)
{
    // An empty caption means no such button. The new contact step waits without a Next, because
    // the save moves it on. Codes 104 and 111 are known but do nothing, unlike the unknown 99 and
    // 108.
    struct Case {
        int code;
        ContactStepAction action;
        const char* next;
        const char* cancel;
        bool waits;
    } cases[] = {
        {100, ContactStepAction::Lookup, "", "", false},
        {101, ContactStepAction::NewContact, "", "Cancel", true},
        {102, ContactStepAction::ScheduleCommitment, "", "", false},
        {104, ContactStepAction::Nothing, "", "", false},
        {106, ContactStepAction::ShowFolder, "Next", "Cancel", true},
        {108, ContactStepAction::Unknown, "", "", false},
        {110, ContactStepAction::Message, "Next", "Cancel", true},
        {111, ContactStepAction::Nothing, "", "", false},
        {99, ContactStepAction::Unknown, "", "", false},
    };
    for (const Case& c : cases) {
        const ContactStepPlan plan = contactStepPlan(c.code);
        EXPECT_EQ(plan.action, c.action) << c.code;
        EXPECT_EQ(plan.nextCaption, c.next) << c.code;
        EXPECT_EQ(plan.cancelCaption, c.cancel) << c.code;
        EXPECT_EQ(plan.waits, c.waits) << c.code;
    }
}

class ContactAutomationTest : public ContactsViewFixture {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that the hook is in place when that runs. The stubs read
        // script, scriptId and view when called, so a test can change the script or its id between
        // two clicks.
        adjustServices = [this](ContactsServices& services) {
            services.commands.autoScript = [this](int id) -> std::optional<shell::AutoScript> {
                if (id != scriptId)
                    return std::nullopt;
                return script;
            };
            services.scheduleCommitment = [this](const HistoryReminder& c, QWidget*) {
                log << QStringLiteral("commitment %1 type %2 %3 on %4 (tab %5)")
                           .arg(c.contactId)
                           .arg(c.type)
                           .arg(c.text, c.day.toString(Qt::ISODate))
                           .arg(view->currentPanel());
                return true;
            };
            services.addHistory = [this](int contactId, int type, const QString& text, QWidget*) {
                log << QStringLiteral("history %1 type %2 %3 (tab %4)").arg(contactId).arg(type).arg(text).arg(view->currentPanel());
                return true;
            };
        };
        script.Title = QStringLiteral("Follow Up");
        script.baseDate = QDate(2026, 12, 17);
        ContactsViewFixture::SetUp();
    }
    // Null while no step window exists. A click can end the run, so the tests fetch the pointer
    // again instead of keeping it.
    frmWalk* walk() const { return view->commands()->stepWindow(); }
    /// What the step window shows: its text and its visible buttons.
    QString shown() const
    {
        if (!walk())
            return QStringLiteral("(no step window)");
        QStringList buttons;
        // isVisible is also false when the window itself is hidden, so the brackets are then
        // empty.
        for (QPushButton* b : {walk()->cmdNext, walk()->cmdCancel})
            if (b->isVisible())
                buttons << b->text();
        return walk()->txtInstruc->toPlainText() + " [" + buttons.join(u'|') + "]";
    }

    shell::AutoScript script;
    int scriptId = 3;  ///< the id the script source knows the script by; 0 once deleted
    QStringList log;
};
TAVRELL_BOTH_ENGINES(ContactAutomationTest);

TEST_P(ContactAutomationTest, AScriptDeletedDuringItsRunEndsItWithAMessage)
{
    using C = shell::AutoStepCode;
    script.steps = {autoStep(C::Message, "First."), autoStep(C::Message, "Second.")};
    view->RunAuto(3, true);
    ASSERT_NE(walk(), nullptr);
    EXPECT_EQ(shown(), "First. [Next|Cancel]");

    // The source now answers nothing for id 3. The click makes the run ask for the script again
    // before "Second." can appear.
    scriptId = 0;
    QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
    EXPECT_EQ(walk(), nullptr);
    EXPECT_EQ(view->commands()->autoIndex(), -1);
    // The source no longer gives the title, so the run must have kept it from an earlier load.
    EXPECT_EQ(messages.texts(),
              QStringList({"The automation \"Follow Up\" has been deleted: its run ends here."}));
}

TEST_P(ContactAutomationTest, LookupHistoryCommitmentAndMessageRunToTheEnd)
{
    using C = shell::AutoStepCode;
    // The first three steps need no click, so one RunAuto call carries the run through them and
    // stops at the message, index 3 counted from 0.
    script.steps = {autoStep(C::Lookup, "Find the caller."),
                    autoStep(C::AddHistory, "Note the call.", {0, 1}, "Called about the renewal"),
                    autoStep(C::ScheduleCommitment, "Plan the follow-up.", {7, 4, 0, 1}, "Send the forms"),
                    autoStep(C::Message, "All done for this caller.")};
    const int ann = addContact(db(), "Ann Adams");
    pickId = ann;
    pickResult = 1;
    ASSERT_TRUE(view->hasAutomation());

    view->RunAuto(3, true);

    EXPECT_EQ(picks, 1);
    EXPECT_EQ(view->client().ID, ann);
    // The log proves the step order and the tab in front during each call. The day is 7 working
    // days after the script's base date.
    EXPECT_EQ(log, (QStringList{QStringLiteral("history %1 type 1 Called about the renewal (tab 1)").arg(ann),
                                QStringLiteral("commitment %1 type 4 Send the forms on 2026-12-28 (tab 2)").arg(ann)}));
    ASSERT_NE(walk(), nullptr);
    EXPECT_TRUE(walk()->isVisible());
    EXPECT_EQ(walk()->windowTitle(), "Follow Up");
    EXPECT_EQ(shown(), "All done for this caller. [Next|Cancel]");
    EXPECT_EQ(view->commands()->autoIndex(), 3);

    // Next on the last step keeps the window open for a closing question, where the same two
    // buttons read Repeat and Finished.
    QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
    EXPECT_EQ(shown(), "You have finished \"Follow Up\".  Would you like to repeat the automation or are you finished? "
                       "[Repeat|Finished]");

    // Repeat starts again from the first step: the Find dialog once more.
    pickResult = -1;
    QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
    EXPECT_EQ(picks, 2);
    EXPECT_EQ(walk(), nullptr);
    EXPECT_EQ(view->commands()->autoIndex(), -1);
}

TEST_P(ContactAutomationTest, ALookupThatFindsNobodyEndsTheRun)
{
    using C = shell::AutoStepCode;
    // The message in front holds the run, so a case can prepare its unsaved change and the
    // dialog's answer before the click starts the lookup.
    script.steps = {autoStep(C::Message, "Start."), autoStep(C::Lookup, "Find the caller."),
                    autoStep(C::AddHistory, "Note the call.", {0, 1}, "Called")};
    const int ann = addContact(db(), "Ann Adams");
    struct Case {
        const char* name;
        int saveAnswer;  // 0: nothing to save
        int pickResult;
    } cases[] = {
        {"the Find dialog cancelled", 0, -1},
        {"Cancel in Save?", vbCancel, 1},
    };
    for (const Case& c : cases) {
        log.clear();
        picks = 0;
        view->Find(ann, false, std::nullopt, false, 0);
        view->RunAuto(3, true);
        ASSERT_NE(walk(), nullptr) << c.name;
        // The typed text leaves the record unsaved, so the lookup first asks whether to save.
        // Cancel there ends the run, although pickResult 1 would have picked a contact.
        if (c.saveAnswer != 0) {
            typeInto(view->txtField[0], "Acme");
            messages.answer(c.saveAnswer);
        }
        pickId = ann;
        pickResult = c.pickResult;
        QTest::mouseClick(walk()->cmdNext, Qt::LeftButton);
        EXPECT_EQ(walk(), nullptr) << c.name;
        EXPECT_EQ(view->commands()->autoIndex(), -1) << c.name;
        // Ann is still shown, so a run that went on would have logged a call for her.
        EXPECT_TRUE(log.isEmpty()) << c.name << ": " << log.join(u';').toStdString();
        if (c.saveAnswer != 0) {
            messages.answer(vbNo);
            view->tbSave(true);
        }
    }
}

TEST_P(ContactAutomationTest, ANewContactStepWaitsForTheSave)
{
    using C = shell::AutoStepCode;
    script.steps = {autoStep(C::New, "Enter the new contact."), autoStep(C::AddHistory, "Note it.", {0, 2}, "First call")};
    view->RunAuto(3, true);
    ASSERT_NE(walk(), nullptr);
    EXPECT_EQ(shown(), "Enter the new contact. [Cancel]");
    EXPECT_TRUE(walk()->waiting());
    EXPECT_EQ(view->caption(), "Contact - New");

    // No button is pressed here: the typed name leads to the save, and the save moves the run on.
    // Pending events are processed first, so that both are done before the checks.
    typeInto(view->txtName, "Dora Diaz");
    QApplication::processEvents();
    const int dora = view->client().ID;
    ASSERT_NE(dora, 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("history %1 type 2 First call (tab 1)").arg(dora)}));
    EXPECT_TRUE(walk()->showsFinish());
    QTest::mouseClick(walk()->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(walk(), nullptr);
}

TEST_P(ContactAutomationTest, UnknownStepsEndTheRunAndAnEmptyScriptFinishesAtOnce)
{
    using C = shell::AutoStepCode;
    script.steps = {autoStep(C::AddCharge, "Nothing here."), autoStep(C::PostTrade, "Not in contacts.")};
    view->RunAuto(3, true);
    EXPECT_TRUE(messages.texts().contains("Unknown automation command."));
    EXPECT_EQ(walk(), nullptr);

    script.steps.clear();
    view->RunAuto(3, true);
    ASSERT_NE(walk(), nullptr);
    EXPECT_TRUE(walk()->showsFinish());
    // Deactivating the view hides the window without ending the run, so walk() stays non-null and
    // activation brings the window back.
    view->tbDeActivate();
    EXPECT_FALSE(walk()->isVisible());
    view->tbActivate();
    EXPECT_TRUE(walk()->isVisible());

    // A step on the contact shown stops when nobody is shown.
    script.steps = {autoStep(C::AddHistory, "Note it.", {0, 2}, "No one")};
    // Starts while the closing page of the run before is still open, and must leave no window
    // behind.
    view->RunAuto(3, true);
    EXPECT_EQ(walk(), nullptr);
    EXPECT_TRUE(log.isEmpty());
    // A script that is not loaded starts nothing.
    view->RunAuto(4, true);
    EXPECT_EQ(walk(), nullptr);
}

} // namespace

/*
 * Checks three helpers used by record views: the question that settles unsaved edits, the search
 * for a record to show, and the save that runs when the focus leaves a required box. The first two
 * go through tables of cases, with scripted message answers and with lambdas in place of the
 * picker and the view's own steps. The third needs a shown, active window, because it depends on
 * which widget really holds the focus.
 */
#include "shell/ui/RecordViewParts.h"

#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

TEST(RecordViewPartsTest, TheSaveQuestionSettlesTheEditsByTheAnswer)
{
    struct Case {
        const char* name;
        int answer;
        // Empty means the caller still has to save, true that it may go on, false that it must
        // stop.
        std::optional<bool> settled;
        bool changedAfter;
    };
    const Case cases[] = {
        {"Yes: the caller saves", vbYes, std::nullopt, true},
        {"No: the edits are dropped", vbNo, true, false},
        {"Cancel: the user stays with them", vbCancel, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        // Queued before the call, because the question is asked and answered inside it.
        messages.answer(c.answer);
        // Fresh for each case. The flag falls to false just for No; after Yes it stays set, since
        // the save itself is left to the caller.
        bool changed = true;
        EXPECT_EQ(askSaveChanges(changedRecordQuestion(QStringLiteral("Account 1001")), changed), c.settled);
        EXPECT_EQ(changed, c.changedAfter);
        EXPECT_EQ(messages.texts(), QStringList{"Account 1001 has changed.  Do you wish to save changes?"});
        EXPECT_EQ(messages.titles(), QStringList{"Save?"});
    }
}

TEST(RecordViewPartsTest, FindShowsTheRecordAskedForOrTheOneThePickerGives)
{
    struct Case {
        const char* name;
        int id;
        bool inLoad;
        int pickResult;  ///< what the picker returns; 2: the view has no picker
        bool showable;
        FindOutcome outcome;
        int shownId;      ///< the id handed to show; 0: show not called
        bool startedNew;
    };
    // The "picked" case, traced: id 0 leads to the picker, which returns 1 and writes 42; show
    // gets 42 and returns true, so the outcome is Shown. Cancelling while the view loads still
    // starts a new record, although the outcome stays Cancelled.
    const Case cases[] = {
        {"an id is shown without the picker", 7, false, -1, true, FindOutcome::Shown, 7, false},
        {"an id that cannot be shown", 7, false, -1, false, FindOutcome::Kept, 7, false},
        {"picked", 0, false, 1, true, FindOutcome::Shown, 42, false},
        {"New in the picker", 0, false, 0, true, FindOutcome::New, 0, true},
        {"cancelled", 0, false, -1, true, FindOutcome::Cancelled, 0, false},
        {"cancelled while the view opens", 0, true, -1, true, FindOutcome::Cancelled, 0, true},
        {"no picker", 0, false, 2, true, FindOutcome::Cancelled, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool pickerAsked = false;
        // Stays empty for the case without a picker, which must then end as Cancelled and not as a
        // call of an empty function.
        RecordPicker pick;
        if (c.pickResult != 2)
            pick = [&](int& id, bool showNew, QWidget*) {
                pickerAsked = true;
                EXPECT_FALSE(showNew);
                // A positive result comes with an id, 0 asks for a new record, and a negative one
                // means the user cancelled.
                if (c.pickResult > 0)
                    id = 42;
                return c.pickResult;
            };
        int shownId = 0;
        bool startedNew = false;
        const FindOutcome outcome = findRecord(
            {.id = c.id, .inLoad = c.inLoad, .showNew = false}, pick, [&] { startedNew = true; },
            [&](int id) {
                shownId = id;
                // This result decides between Shown and Kept. In both cases show has been called
                // with the id.
                return c.showable;
            });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(shownId, c.shownId);
        EXPECT_EQ(startedNew, c.startedNew);
        // The picker is asked exactly when no id was given and the view has one.
        EXPECT_EQ(pickerAsked, c.id == 0 && c.pickResult != 2);
    }
}

namespace {

/// A view's required box above a plain one, shown and active, whose leaving saves.
class FocusLeftSaveTest : public ::testing::Test {
protected:
    // Watches `box` and `second` but not `other`, so the tests can compare leaving a watched box
    // with leaving a plain one. The callback counts the save first and then runs `during`, which
    // lets a test act while the save is still in progress.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form);
        // Made in the tab order: Tab leaves the box for the plain one.
        box = new QLineEdit(&form);
        other = new QLineEdit(&form);
        second = new QLineEdit(&form);
        for (QLineEdit* edit : {box, other, second})
            layout->addWidget(edit);
        saveOnFocusLeft({box, second}, [this] {
            ++saves;
            if (during)
                during();
        });
        ASSERT_TRUE(showActive(&form));
        box->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(box->hasFocus());
    }

    QWidget form;
    // The three boxes are children of `form`, which deletes them.
    QLineEdit* box = nullptr;
    QLineEdit* second = nullptr;
    QLineEdit* other = nullptr;
    int saves = 0;
    std::function<void()> during;
};

} // namespace

TEST_F(FocusLeftSaveTest, AMessageBoxOrAMenuOverTheBoxDoesNotSaveLeavingItDoes)
{
    QMessageBox message(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("A message"),
                        QMessageBox::Ok, &form);
    ASSERT_TRUE(showActive(&message));
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(saves, 0) << "the focus a message box takes is no leaving";
    message.close();
    // The menu part below needs `box` to hold the focus again.
    ASSERT_TRUE(showActive(&form));
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(saves, 0);

    QMenu menu(&form);
    menu.addAction(QStringLiteral("An item"));
    menu.popup(box->mapToGlobal(QPoint(0, box->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(saves, 0) << "nor is a menu opening over it";
    menu.close();
    // Delivers the focus events still pending from the closing menu before the focus and the count
    // are checked.
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(saves, 0);

    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(saves, 1) << "the user leaving the box saves";
    // The first click leaves `other`, which is not watched, and adds nothing. The second click
    // leaves `second` and takes the count from 1 to 2.
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(saves, 2) << "so does leaving the other required box";
}

TEST_F(FocusLeftSaveTest, AFocusChangeWhileTheSaveRunsStartsNoSecondSave)
{
    // The save's refusal moves the focus to the box it names, as a view's save does.
    during = [this] {
        // Sent straight to `second`, which does not hold the focus here, so the event arrives
        // while the first save is still on the call stack.
        QFocusEvent left(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(second, &left);
    };
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(saves, 1);
    // Once it ended, leaving a box saves again.
    during = nullptr;
    // The focus is on `other` by now, so this click saves nothing; the Tab out of `second` gives
    // the second save.
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(saves, 2);
}

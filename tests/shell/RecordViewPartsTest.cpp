#include "shell/ui/RecordViewParts.h"

#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

TEST(RecordViewPartsTest, TheSaveQuestionSettlesTheEditsByTheAnswer)
{
    struct Case {
        const char* name;
        int answer;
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
        messages.answer(c.answer);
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
        RecordPicker pick;
        if (c.pickResult != 2)
            pick = [&](int& id, bool showNew, QWidget*) {
                pickerAsked = true;
                EXPECT_FALSE(showNew);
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
                return c.showable;
            });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(shownId, c.shownId);
        EXPECT_EQ(startedNew, c.startedNew);
        EXPECT_EQ(pickerAsked, c.id == 0 && c.pickResult != 2);
    }
}

TEST(RecordViewPartsTest, AFailedLoadPutsTheShownIdBack)
{
    int shownId = 5;
    int idDuringLoad = 0;
    EXPECT_FALSE(showRecordById(shownId, 9, [&] {
        idDuringLoad = shownId;
        return false;
    }));
    EXPECT_EQ(idDuringLoad, 9);
    EXPECT_EQ(shownId, 5);
    EXPECT_TRUE(showRecordById(shownId, 9, [] { return true; }));
    EXPECT_EQ(shownId, 9);
}

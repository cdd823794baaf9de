#include "recordview/RecordSession.h"

#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "shell/ChangeCheck.h"
#include "shell/RecentLists.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::recordview;
using shell::FindOutcome;

namespace {

/// A record form over no window: it answers as each case sets it and
/// counts what the session asked of it.
class FakeForm : public RecordForm {
public:
    // What the form answers.
    bool loads = true;
    bool mayCreate = true;
    bool fieldsValid = true;
    FormSave write;
    int idOfNew = 42;
    bool mayRemove = true;
    DeleteOutcome removes = DeleteOutcome::Deleted;
    QString name = QStringLiteral("N1");
    /// The save's change check finds a row deleted; a failed load says this.
    bool findsRowGone = false;
    QString loadRefusal;
    QString newRefusal;  ///< said when a new record is refused

    /// The view's id the session keeps, as the form's tabs read it.
    const int* shownId = nullptr;

    // What the session asked.
    QList<int> loaded;
    QList<int> idsDuringLoad;
    int starts = 0;
    int writes = 0;
    int removals = 0;
    QList<bool> written;

    bool loadRecord(int id) override
    {
        if (shownId)
            idsDuringLoad << *shownId;
        if (loads)
            loaded << id;
        else if (!loadRefusal.isEmpty())
            AppMsgBox(loadRefusal);
        return loads;
    }
    bool mayStartNew() override
    {
        if (!mayCreate && !newRefusal.isEmpty())
            AppMsgBox(newRefusal);
        return mayCreate;
    }
    void startNew() override { ++starts; }
    bool readyForFirstSave() const override { return !name.isEmpty(); }
    bool checkFields() override { return fieldsValid; }
    FormSave saveRecord() override
    {
        ++writes;
        if (findsRowGone)
            shell::RowGoneNotice::report();
        return write;
    }
    int savedId() const override { return idOfNew; }
    void recordWritten(bool firstSave) override { written << firstSave; }
    bool mayDelete() override { return mayRemove; }
    DeleteQuestion deleteQuestion() const override { return {QStringLiteral("Delete it?"), vbYesNo | vbQuestion}; }
    DeleteOutcome removeRecord() override
    {
        ++removals;
        return removes;
    }
    QString recordName() const override { return name; }
    QString recordTitle() const override { return QStringLiteral("Thing ") + name; }
    void showCaption() override {}
};

class RecordSessionTest : public ::testing::Test {
protected:
    RecordSessionTest()
    {
        RecordSessionHooks hooks;
        hooks.addToHistory = [this](int id, const QString& name) { history << qMakePair(id, name); };
        hooks.recordSaved = [this] { ++savedSignals; };
        hooks.recordDeleted = [this] { ++deletedSignals; };
        hooks.find = [this](int id, bool, bool, const std::function<void()>& startNew) {
            ++finds;
            if (id != 0)
                return session.show(id) ? FindOutcome::Shown : FindOutcome::Kept;
            if (pickNew) {
                startNew();
                return FindOutcome::New;
            }
            return FindOutcome::Cancelled;
        };
        session.setHooks(hooks);
    }

    /// Shows stored record 5 with an edit of the user's.
    void showChangedRecord()
    {
        ASSERT_TRUE(session.show(5));
        session.markChanged();
        form.loaded.clear();
    }

    DBase db;
    ChangeStamps stamps{db};
    shell::RecentLists recent;
    FakeForm form;
    int shownId = 0;
    RecordSession session{form, RecordKind::Account, ChangeKind::Accounts, shownId, stamps, recent};
    /// Another view of the same kind, which must see every save.
    StampWatcher otherView{stamps, ChangeKind::Accounts};
    test::ScriptedMessages messages;
    QList<QPair<int, QString>> history;
    int savedSignals = 0;
    int deletedSignals = 0;
    int finds = 0;
    bool pickNew = false;
};

} // namespace

TEST_F(RecordSessionTest, EachSaveOutcomeLeavesTheRecordAsItShould)
{
    struct Case {
        const char* name;
        bool newRecord;
        bool fieldsValid;
        SaveOutcome written;
        SaveOutcome outcome;
        bool goesOn;
        bool changedAfter;
        int writes;
        bool reloaded;     // the record is read again as stored
        bool savedSignal;  // a script waiting for the save runs on
        int idAfter;
    };
    const Case cases[] = {
        {"saved", false, true, SaveOutcome::Saved, SaveOutcome::Saved, true, false, 1, false, true, 5},
        {"change check refused", false, true, SaveOutcome::Refused, SaveOutcome::Refused, true, false, 1, true, false,
         5},
        {"no right", false, true, SaveOutcome::NoRight, SaveOutcome::NoRight, false, true, 1, false, false, 5},
        {"write refused", false, true, SaveOutcome::Invalid, SaveOutcome::Invalid, false, true, 1, false, false, 5},
        {"fields refused", false, false, SaveOutcome::Saved, SaveOutcome::Invalid, false, true, 0, false, false, 5},
        {"first save of a new record", true, true, SaveOutcome::Saved, SaveOutcome::Saved, true, false, 1, false,
         true, 42},
        {"new record refused", true, false, SaveOutcome::Saved, SaveOutcome::Invalid, false, true, 0, false, false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeForm caseForm;
        caseForm.fieldsValid = c.fieldsValid;
        caseForm.write.outcome = c.written;
        int id = 0;
        int saved = 0;
        QList<int> added;
        shell::RecentLists caseRecent;
        RecordSession s(caseForm, RecordKind::Account, ChangeKind::Accounts, id, stamps, caseRecent);
        s.setHooks({.addToHistory = [&](int shown, const QString&) { added << shown; },
                    .recordSaved = [&] { ++saved; }});
        if (c.newRecord) {
            ASSERT_EQ(s.newRecord(), NewOutcome::Started);
        } else {
            ASSERT_TRUE(s.show(5));
        }
        s.markChanged();
        caseForm.loaded.clear();
        StampWatcher other(stamps, ChangeKind::Accounts);

        const SaveOutcome outcome = s.save();
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(RecordSession::goesOn(outcome), c.goesOn);
        EXPECT_EQ(s.changed(), c.changedAfter);
        EXPECT_EQ(caseForm.writes, c.writes);
        EXPECT_EQ(caseForm.loaded, c.reloaded ? QList<int>{5} : QList<int>{});
        EXPECT_EQ(saved, c.savedSignal ? 1 : 0);
        EXPECT_EQ(s.id(), c.idAfter);
        EXPECT_EQ(id, c.idAfter);
        // Only a write moves the kind's stamp for the other views.
        EXPECT_EQ(other.moved(), c.outcome == SaveOutcome::Saved);
        const bool firstSave = c.newRecord && c.outcome == SaveOutcome::Saved;
        EXPECT_EQ(added, firstSave ? QList<int>{42} : QList<int>{});
        EXPECT_EQ(caseRecent.list(RecordKind::Account).front().id, firstSave ? 42 : 0);
        EXPECT_FALSE(s.saving());
    }
}

// A save refused because another workstation deleted the record leaves a
// record that cannot be read again: the view lets it go as after a delete of
// its own, and the Save command then offers Find. A refusal of a record still
// stored keeps it, and so does a save the user asked for on leaving it.
TEST_F(RecordSessionTest, ARecordRefusedAsGoneIsLetGoAsAfterADelete)
{
    struct Case {
        const char* name;
        bool stillStored;
        bool byCommand;  // the view's Save, not the save question's
        int idAfter;
        int finds;
    };
    const Case cases[] = {
        {"refused, still stored", true, true, 5, 0},
        {"refused as gone by the Save command", false, true, 0, 1},
        {"refused as gone on leaving the record", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.loads = true;
        showChangedRecord();
        form.write.outcome = SaveOutcome::Refused;
        form.loads = c.stillStored;
        form.starts = 0;
        deletedSignals = finds = savedSignals = 0;
        if (c.byCommand) {
            session.saveShown();
        } else {
            messages.answer(vbYes);
            EXPECT_TRUE(session.settle());
        }
        EXPECT_EQ(session.id(), c.idAfter);
        EXPECT_EQ(shownId, c.idAfter);
        EXPECT_FALSE(session.changed());
        EXPECT_EQ(form.starts, c.stillStored ? 0 : 1) << "a new record started";
        EXPECT_EQ(deletedSignals, c.stillStored ? 0 : 1) << "the history and list mode end";
        EXPECT_EQ(finds, c.finds);
        EXPECT_EQ(savedSignals, 0);
    }
}

// The user reads one message when the save finds the record deleted on
// another workstation: what happened and what the view did. The change check
// said it was deleted, and the load that followed said again that it could
// not be read. A row gone that is not the record's own, and a record gone
// only after the user's No to another user's change, are said as before.
TEST_F(RecordSessionTest, ARecordFoundDeletedOnSaveIsToldInOneMessage)
{
    const QString cannotLoad = QStringLiteral("Either this thing has been deleted or you do not have access.");
    struct Case {
        const char* name;
        bool rowGone;
        bool stillStored;
        SaveOutcome outcome;
        QStringList told;
        int idAfter;
    };
    const Case cases[] = {
        {"the record's own row gone", true, false, SaveOutcome::Refused, {deletedOnSaveText()}, 0},
        {"another of its rows gone", true, true, SaveOutcome::Refused, {shell::RowGoneNotice::text()}, 5},
        {"a row gone, the save refused as invalid", true, true, SaveOutcome::Invalid, {shell::RowGoneNotice::text()}, 5},
        {"refused by the user, then gone", false, false, SaveOutcome::Refused, {cannotLoad}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.loads = true;
        form.findsRowGone = false;
        showChangedRecord();
        form.write.outcome = c.outcome;
        form.findsRowGone = c.rowGone;
        form.loads = c.stillStored;
        form.loadRefusal = cannotLoad;
        messages.clear();
        session.saveShown();
        EXPECT_EQ(messages.texts(), c.told);
        EXPECT_EQ(session.id(), c.idAfter);
        form.loadRefusal.clear();
    }
    // A user who may not make records of the kind is not told so besides:
    // the form is cleared all the same, since what it showed is gone.
    form.loads = true;
    form.findsRowGone = false;
    showChangedRecord();
    form.write.outcome = SaveOutcome::Refused;
    form.findsRowGone = true;
    form.loads = false;
    form.mayCreate = false;
    form.newRefusal = QStringLiteral("You do not have the right to make records.");
    form.starts = 0;
    messages.clear();
    session.saveShown();
    EXPECT_EQ(messages.texts(), QStringList{deletedOnSaveText()});
    EXPECT_EQ(form.starts, 1) << "the form cleared";
    EXPECT_EQ(session.id(), 0);
    form.mayCreate = true;
    form.newRefusal.clear();

    // No notice outlives the save: a change check after it says its message itself.
    messages.clear();
    shell::RowGoneNotice::report();
    EXPECT_EQ(messages.texts(), QStringList{shell::RowGoneNotice::text()});
}

TEST_F(RecordSessionTest, TheSaveQuestionSettlesTheRecordByTheAnswer)
{
    struct Case {
        const char* name;
        int answer;
        bool goesOn;
        int writes;
        bool changedAfter;
    };
    const Case cases[] = {
        {"yes saves", vbYes, true, 1, false},
        {"no drops the edits", vbNo, true, 0, false},
        {"cancel stays with the edits", vbCancel, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showChangedRecord();
        form.writes = 0;
        messages.clear();
        messages.answer(c.answer);
        EXPECT_EQ(session.settle(), c.goesOn);
        EXPECT_EQ(form.writes, c.writes);
        EXPECT_EQ(session.changed(), c.changedAfter);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Thing N1 has changed.  Do you wish to save changes?")});
        EXPECT_EQ(messages.titles(), QStringList{QStringLiteral("Save?")});
    }
    // Without changes nothing is asked.
    session.setChanged(false);
    messages.clear();
    EXPECT_TRUE(session.settle());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(RecordSessionTest, CancelOfTheSaveQuestionKeepsTheRecordForFindAndNew)
{
    showChangedRecord();
    messages.answer(vbCancel);
    EXPECT_EQ(session.find(0, false, true), FindOutcome::Kept);
    EXPECT_EQ(finds, 0);
    messages.answer(vbCancel);
    EXPECT_EQ(session.newRecord(), NewOutcome::Kept);
    EXPECT_EQ(form.starts, 0);
    EXPECT_EQ(session.id(), 5);
    EXPECT_TRUE(session.changed());
}

TEST_F(RecordSessionTest, CancelOfTheFindDialogKeepsTheRecordShown)
{
    ASSERT_TRUE(session.show(5));
    EXPECT_EQ(session.find(0, false, true), FindOutcome::Cancelled);
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(session.id(), 5);
    EXPECT_EQ(form.starts, 0);

    pickNew = true;
    EXPECT_EQ(session.find(0, false, true), FindOutcome::New);
    EXPECT_EQ(session.id(), 0);
    EXPECT_EQ(form.starts, 1);
}

TEST_F(RecordSessionTest, ARecordThatCannotBeLoadedLeavesTheOneShown)
{
    form.shownId = &shownId;
    ASSERT_TRUE(session.show(5));
    form.loads = false;
    form.idsDuringLoad.clear();
    EXPECT_EQ(session.find(7, false, true), FindOutcome::Kept);
    // The form loads the id asked for; a later save must not write into it.
    EXPECT_EQ(form.idsDuringLoad, QList<int>{7});
    EXPECT_EQ(session.id(), 5);
    EXPECT_EQ(shownId, 5);
    EXPECT_EQ(session.storedId(), std::optional<int>(5));
}

TEST_F(RecordSessionTest, NewWithoutTheRightLeavesTheRecordUnasked)
{
    showChangedRecord();
    form.mayCreate = false;
    EXPECT_EQ(session.newRecord(), NewOutcome::NoRight);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(session.id(), 5);
    // A forced new record for an owner is refused alike.
    EXPECT_EQ(session.find(0, false, true, true, 9), FindOutcome::Kept);
    EXPECT_EQ(form.starts, 0);
}

TEST_F(RecordSessionTest, EachDeleteOutcomeKeepsOrEndsTheRecord)
{
    struct Case {
        const char* name;
        bool mayRemove;
        int answer;
        DeleteOutcome removes;
        DeleteOutcome outcome;
        int questions;
        int removals;
    };
    const Case cases[] = {
        {"deleted", true, vbYes, DeleteOutcome::Deleted, DeleteOutcome::Deleted, 1, 1},
        {"delete refused by the right", false, vbYes, DeleteOutcome::Deleted, DeleteOutcome::NoRight, 0, 0},
        {"declined", true, vbNo, DeleteOutcome::Deleted, DeleteOutcome::Declined, 1, 0},
        {"refused by the writer", true, vbYes, DeleteOutcome::NoRight, DeleteOutcome::NoRight, 1, 1},
        {"failed", true, vbYes, DeleteOutcome::Failed, DeleteOutcome::Failed, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(session.show(5));
        form.mayRemove = c.mayRemove;
        form.removes = c.removes;
        form.removals = 0;
        form.starts = 0;
        deletedSignals = finds = 0;
        messages.clear();
        if (c.questions > 0)
            messages.answer(c.answer);
        EXPECT_EQ(session.remove(), c.outcome);
        EXPECT_EQ(messages.titles().count(QStringLiteral("Delete?")), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(messages.texts().value(0), QStringLiteral("Delete it?"));
            EXPECT_EQ(messages.styles().value(0), vbYesNo | vbQuestion);
        }
        EXPECT_EQ(form.removals, c.removals);
        const bool gone = c.outcome == DeleteOutcome::Deleted;
        // A deleted record leaves a new one and the Find dialog; anything else keeps it.
        EXPECT_EQ(session.id(), gone ? 0 : 5);
        EXPECT_EQ(deletedSignals, gone ? 1 : 0);
        EXPECT_EQ(form.starts, gone ? 1 : 0);
        EXPECT_EQ(finds, gone ? 1 : 0);
    }
    ASSERT_EQ(session.newRecord(), NewOutcome::Started);
    EXPECT_EQ(session.remove(), DeleteOutcome::NoRecord);
}

TEST_F(RecordSessionTest, AFirstSaveComesOnceWhenTheNewRecordIsComplete)
{
    ASSERT_EQ(session.newRecord(), NewOutcome::Started);
    session.saveIfComplete();
    EXPECT_EQ(form.writes, 0);  // nothing typed yet
    form.name.clear();
    session.markChanged();
    session.saveIfComplete();
    EXPECT_EQ(form.writes, 0);  // not complete
    form.name = QStringLiteral("N1");
    session.saveIfComplete();
    EXPECT_EQ(form.writes, 1);
    EXPECT_EQ(session.id(), 42);
    EXPECT_EQ(form.written, QList<bool>{true});
    EXPECT_EQ(history, (QList<QPair<int, QString>>{{42, QStringLiteral("N1")}}));
    EXPECT_EQ(savedSignals, 1);
    // A stored record is never saved by leaving a box.
    session.markChanged();
    session.saveIfComplete();
    EXPECT_EQ(form.writes, 1);
    EXPECT_TRUE(otherView.moved());
    EXPECT_FALSE(otherView.moved());
}

TEST_F(RecordSessionTest, EditsWhileLoadingMarkNothing)
{
    {
        LoadingScope loading(session);
        session.markChanged();
        EXPECT_TRUE(session.loading());
    }
    EXPECT_FALSE(session.loading());
    EXPECT_FALSE(session.changed());
    session.markChanged();
    EXPECT_TRUE(session.changed());
}

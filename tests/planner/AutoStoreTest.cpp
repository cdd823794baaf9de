/*
 * Checks how automation scripts and their steps are listed, loaded, saved and deleted, and how
 * steps hidden from a user are merged back among those he edited. Tests mostly seed rows with
 * store(), build a separate AutoScriptTable for a session with chosen rights, load the list and
 * then one script's steps, edit a copy and save it. Results are compared both in the table's
 * memory and in rows read by SQL. A second connection plays another workstation that changes data
 * between load and save. The last test calls storedSteps() directly and needs no database.
 */
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "planner/AutoStore.h"

#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::planner;
using namespace tavrell::test;
using shell::AutoScript;
using shell::AutoStep;
using shell::AutoStepCode;

namespace {

// These owner ids go into a script's UserID. They must differ from each other and from 0, which
// marks a script for all users, or the listing and owner tests could not tell one owner from
// another.
constexpr int Me = 5;
constexpr int MyTeam = 12;
constexpr int OtherTeam = 13;
constexpr int Colleague = 7;

// Builds a user who holds every right but the listed ones. The rights are a string of 245
// characters indexed from 0, '1' for held and '0' for missing, so an entry of missingRights must
// lie between 0 and 244. With {4}, the fifth character becomes '0', and the tests treat that as
// having no planner.
Session sessionWithout(QList<int> missingRights = {})
{
    Session s;
    s.CurrentLogon = QStringLiteral("me");
    QString rights(245, u'1');
    for (int r : missingRights)
        rights[r] = u'0';
    s.rights.setLevelRights(rights);
    // The last value tells the two teams apart: the listing test expects scripts of the team with
    // true and none of the team with false.
    s.VisibleUsers = {{"Me", Me, 0, false}, {"Team", MyTeam, 1, true}, {"Other team", OtherTeam, 1, false},
                      {"Colleague", Colleague, 0, false}};
    return s;
}

// The text goes into the instruction as well as the first text field, so both can be checked after
// a round trip: the text "far" gives the instruction "Do far" and strfld[0] "far".
AutoStep step(AutoStepCode code, const QString& text = {}, int offset = 0)
{
    AutoStep s;
    s.activity = int(code);
    s.InStruc = QStringLiteral("Do ") + text;
    s.strfld[0] = text;
    s.intfld[0] = offset;
    return s;
}

// Joins code and text, as in "110:hello", so one list comparison checks the kind, the text and the
// order of the steps together.
QStringList texts(const QList<AutoStep>& steps)
{
    QStringList out;
    for (const AutoStep& s : steps)
        out << QString::number(s.activity) + u':' + s.strfld[0];
    return out;
}

QStringList titles(const AutoScriptTable& table)
{
    QStringList out;
    for (const AutoScript& s : table.AutoScripts)
        out << s.Title;
    return out;
}

// Keeps seeding and checking apart from the table under test. store() saves through a table of its
// own, so a test's table starts with nothing loaded, and storedRows() reads the database without
// going through AutoScriptTable at all.
class AutoStoreTest : public DbTest {
protected:
    /// Stores a script as the editor does, for a user with every right.
    int store(const QString& title, ViewKind area, int owner, QList<AutoStep> steps = {})
    {
        // The full rights belong to the seeding alone. A test can so store scripts or steps that
        // its own restricted session will not be shown.
        Session all = sessionWithout();
        AutoScriptTable table(db(), all);
        AutoScript s;
        s.Title = title;
        s.startwith = int(area);
        s.UserID = owner;
        s.Describe = title + QStringLiteral(" described");
        s.steps = std::move(steps);
        EXPECT_EQ(table.SaveAutoScript(s, true), AutoSaveOutcome::Saved);
        // SaveAutoScript() has put the new id into s, so the script must be a variable that
        // outlives the call.
        return s.id;
    }
    // Gives one string for each stored step in position order. "1/102:far" means position 1, code
    // 102 and the text columns strfld1 to strfld3 run together; with no separator between them,
    // unexpected text in the second or third column makes the comparison fail.
    QStringList storedRows(int id)
    {
        QStringList out;
        std::unique_ptr<RecSet> rs = db().OpenRecordset(
            QStringLiteral("SELECT Steppos, activity, strfld1, strfld2, strfld3 FROM autostep WHERE autoid = ? "
                           "ORDER BY Steppos"),
            {id});
        for (; !rs->eof(); rs->MoveNext())
            out << rs->Cols(QStringLiteral("Steppos")).toString() + u'/'
                    + rs->Cols(QStringLiteral("activity")).toString() + u':' + rs->Cols(QStringLiteral("strfld1")).toString()
                    + rs->Cols(QStringLiteral("strfld2")).toString() + rs->Cols(QStringLiteral("strfld3")).toString();
        return out;
    }
};

TEST_P(AutoStoreTest, AnEmptyTableLoadsNoScripts)
{
    Session s = sessionWithout();
    AutoScriptTable table(db(), s);
    table.LoadAutoScripts();
    EXPECT_EQ(table.AutoScriptCount(), 0);
}

// The scripts are stored in the order E, D, C, B, A, F, so the expected lists match only if the
// table sorts by title. A and B belong to a colleague and to a team the user is not in, so they
// appear in no case, whatever the rights.
TEST_P(AutoStoreTest, ListsTheScriptsOfOpenAreasSharedWithTheUserByTitle)
{
    store(QStringLiteral("E everyone's contacts"), ViewKind::Contacts, 0);
    store(QStringLiteral("D mine in products"), ViewKind::Products, Me);
    store(QStringLiteral("C my team's planner"), ViewKind::Planner, MyTeam);
    store(QStringLiteral("B other team's"), ViewKind::Planner, OtherTeam);
    store(QStringLiteral("A colleague's"), ViewKind::Contacts, Colleague);
    store(QStringLiteral("F everyone's billing"), ViewKind::Billing, 0);

    struct Case {
        const char* name;
        QList<int> missingRights;
        QStringList expected;
    };
    // The numbers are positions in the rights string: clearing 6 hides the products script, 4 the
    // planner one, and 0 and 2 together those of contacts and billing. An owner of 0 does not help
    // when the area is closed.
    const QList<Case> cases = {
        {"all rights", {},
         {"C my team's planner", "D mine in products", "E everyone's contacts", "F everyone's billing"}},
        {"no products", {6}, {"C my team's planner", "E everyone's contacts", "F everyone's billing"}},
        {"no planner", {4}, {"D mine in products", "E everyone's contacts", "F everyone's billing"}},
        {"no contacts, no billing", {0, 2}, {"C my team's planner", "D mine in products"}},
        {"no area at all", {0, 1, 2, 3, 4, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        Session session = sessionWithout(c.missingRights);
        AutoScriptTable table(db(), session);
        table.LoadAutoScripts();
        EXPECT_EQ(titles(table), c.expected) << c.name;
    }
    Session session = sessionWithout();
    AutoScriptTable table(db(), session);
    table.LoadAutoScripts();
    ASSERT_GE(table.AutoScriptCount(), 1);
    // With A and B filtered out, C comes first. Its title, owner, area and description are there
    // after LoadAutoScripts(), but its steps stay empty until LoadAutoSteps() is called for it.
    const AutoScript& first = table.AutoScripts.first();
    EXPECT_EQ(first.UserID, MyTeam);
    EXPECT_EQ(first.startwith, int(ViewKind::Planner));
    EXPECT_EQ(first.Describe, QStringLiteral("C my team's planner described"));
    EXPECT_FALSE(first.StepsLoaded);
    EXPECT_TRUE(first.steps.isEmpty());
}

TEST_P(AutoStoreTest, SavedStepsComeBackInOrderWithTheirPositionsRenumbered)
{
    AutoStep wide = step(AutoStepCode::ScheduleCommitment, QStringLiteral("far"), 36500);
    // This replaces the offset given to step(), so a large negative number has to survive the
    // round trip along with the other four integers.
    wide.intfld = {-36500, 8, 1, 0, 7};
    // Neither this text nor the one in strfld[4] may reach the database for a commitment step. The
    // stored row reads "1/102:far" with nothing after it, and once loaded, fields 2 to 5 are
    // empty.
    wide.strfld[1] = QStringLiteral("never stored");
    wide.strfld[4] = QStringLiteral("never stored either");
    const int id = store(QStringLiteral("Planner"), ViewKind::Planner, 0,
                         {step(AutoStepCode::Message, QStringLiteral("one")), wide,
                          step(AutoStepCode::ChangeFolder, QStringLiteral("three"))});
    // Positions come from the order of the list and start at 0; the steps themselves carry no
    // position when they are handed over.
    EXPECT_EQ(storedRows(id), QStringList({"0/110:one", "1/102:far", "2/106:three"}));

    Session session = sessionWithout();
    AutoScriptTable table(db(), session);
    table.LoadAutoScripts();
    ASSERT_EQ(table.AutoScriptCount(), 1);
    table.LoadAutoSteps(0);
    const AutoScript& s = table.AutoScripts[0];
    EXPECT_TRUE(s.StepsLoaded);
    ASSERT_EQ(s.StepCount(), 3);
    EXPECT_EQ(s.steps[1].InStruc, QStringLiteral("Do far"));
    EXPECT_EQ(s.steps[1].intfld, (std::array<qint32, 5>{-36500, 8, 1, 0, 7}));
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(s.steps[1].strfld[i].isEmpty()) << "strfld" << i + 1;

    // Reordered and one dropped: the stored positions run 0, 1 without a gap.
    AutoScript copy = s;
    // The new list takes the old third step and then the old first, dropping the commitment. After
    // the save the table's own entry shows the same two steps without being loaded again.
    copy.steps = {copy.steps[2], copy.steps[0]};
    ASSERT_EQ(table.SaveAutoScript(copy, false), AutoSaveOutcome::Saved);
    EXPECT_EQ(storedRows(id), QStringList({"0/106:three", "1/110:one"}));
    EXPECT_EQ(texts(table.AutoScripts[0].steps), QStringList({"106:three", "110:one"}));
}

TEST_P(AutoStoreTest, StepsAreReadOnceUntilTheListIsBuiltAgain)
{
    const int id = store(QStringLiteral("Once"), ViewKind::Planner, 0, {step(AutoStepCode::Message, QStringLiteral("a"))});
    Session session = sessionWithout();
    AutoScriptTable table(db(), session);
    table.LoadAutoScripts();
    table.LoadAutoSteps(0);
    // The row changes behind the table's back, so the two reads that follow show whether the steps
    // came from memory or from the database.
    db().Execute(QStringLiteral("UPDATE autostep SET strfld1 = 'changed' WHERE autoid = ?"), {id});
    table.LoadAutoSteps(0);
    EXPECT_EQ(texts(table.AutoScripts[0].steps), QStringList({"110:a"}));
    // Building the list again forgets the steps already read, so the next LoadAutoSteps() fetches
    // "changed".
    table.LoadAutoScripts();
    table.LoadAutoSteps(0);
    EXPECT_EQ(texts(table.AutoScripts[0].steps), QStringList({"110:changed"}));
}

// A user without the planner's right does not see a Contacts script's
// commitment steps; his save must not take them from everyone else.
TEST_P(AutoStoreTest, CommitmentStepsHiddenFromAUserSurviveHisSaveInTheirPlaces)
{
    struct Case {
        const char* name;
        std::function<void(QList<AutoStep>&)> edit;
        QStringList stored;
    };
    // The user sees new, hello and note. The hidden "call" follows one visible step and "visit"
    // follows two, and these counts decide where they return. When only "new" is kept, "visit"
    // still asks for two steps before it, so it goes to the end: new, call, visit.
    const QList<Case> cases = {
        {"unchanged", [](QList<AutoStep>&) {},
         {"0/101:new", "1/102:call", "2/110:hello", "3/102:visit", "4/103:note"}},
        {"text changed", [](QList<AutoStep>& s) { s[1].strfld[0] = QStringLiteral("hi"); },
         {"0/101:new", "1/102:call", "2/110:hi", "3/102:visit", "4/103:note"}},
        {"last step removed", [](QList<AutoStep>& s) { s.removeLast(); },
         {"0/101:new", "1/102:call", "2/110:hello", "3/102:visit"}},
        {"step added", [](QList<AutoStep>& s) { s.append(step(AutoStepCode::Message, QStringLiteral("end"))); },
         {"0/101:new", "1/102:call", "2/110:hello", "3/102:visit", "4/103:note", "5/110:end"}},
        {"only the first kept", [](QList<AutoStep>& s) { s = {s.first()}; },
         {"0/101:new", "1/102:call", "2/102:visit"}},
    };
    for (const Case& c : cases) {
        const int id = store(QString::fromLatin1(c.name), ViewKind::Contacts, 0,
                             {step(AutoStepCode::New, QStringLiteral("new")),
                              step(AutoStepCode::ScheduleCommitment, QStringLiteral("call")),
                              step(AutoStepCode::Message, QStringLiteral("hello")),
                              step(AutoStepCode::ScheduleCommitment, QStringLiteral("visit")),
                              step(AutoStepCode::AddHistory, QStringLiteral("note"))});
        Session noPlanner = sessionWithout({4});
        AutoScriptTable table(db(), noPlanner);
        table.LoadAutoScripts();
        // Scripts of earlier cases remain in the database and the list is sorted by title, so the
        // position differs from case to case and must be looked up by id.
        const int index = table.indexOf(id);
        ASSERT_GE(index, 0) << c.name;
        table.LoadAutoSteps(index);
        AutoScript copy = table.AutoScripts[index];
        // Shows that both commitments really were hidden. Without this check the stored rows could
        // match simply because the user had seen and saved every step.
        EXPECT_EQ(texts(copy.steps), QStringList({"101:new", "110:hello", "103:note"})) << c.name;
        c.edit(copy.steps);
        ASSERT_EQ(table.SaveAutoScript(copy, false), AutoSaveOutcome::Saved) << c.name;
        EXPECT_EQ(storedRows(id), c.stored) << c.name;
    }
}

TEST_P(AutoStoreTest, ASaveOfAScriptDeletedElsewhereSaysSoAndChangesNothing)
{
    const int id = store(QStringLiteral("Gone"), ViewKind::Planner, 0, {step(AutoStepCode::Message, QStringLiteral("a"))});
    Session session = sessionWithout();
    AutoScriptTable table(db(), session);
    table.LoadAutoScripts();
    table.LoadAutoSteps(0);
    // The deletion runs on the other connection, so the table still holds the script and its step
    // as loaded when the save is tried.
    second().Execute(QStringLiteral("DELETE FROM autostep WHERE autoid = ?"), {id});
    second().Execute(QStringLiteral("DELETE FROM auto WHERE id = ?"), {id});

    AutoScript copy = table.AutoScripts[0];
    copy.Title = QStringLiteral("Edited");
    copy.steps.append(step(AutoStepCode::Message, QStringLiteral("b")));
    EXPECT_EQ(table.SaveAutoScript(copy, false), AutoSaveOutcome::Deleted);
    // A save that reports Deleted leaves the loaded entry as it was, with the old title and one
    // step, not the edited copy. The two counts of 0 show that neither the script nor its steps
    // were inserted anew.
    EXPECT_EQ(table.AutoScripts[0].Title, QStringLiteral("Gone"));
    EXPECT_EQ(table.AutoScripts[0].StepCount(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM auto")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM autostep")).toInt(), 0);
}

TEST_P(AutoStoreTest, ASaveWritesTheOwnerOnlyWhenTheUserChangedIt)
{
    // Another workstation gives the script to a colleague between load and save.
    struct Case {
        const char* name;
        int picked;  ///< the owner the editor holds at Finish; -1 for the one loaded
        int stored;
    };
    // The script is loaded with owner 5 and then given to 7 elsewhere. In the first case the copy
    // still holds 5, the value loaded, so 7 stays. In the second it holds 12, which differs from 5
    // and is written over the 7.
    const Case cases[] = {
        {"owner left as loaded: the colleague keeps it", -1, Colleague},
        {"owner changed by the user: his choice is written", MyTeam, MyTeam},
        {"given back to all users: written", 0, 0},
    };
    for (const Case& c : cases) {
        const int id = store(QStringLiteral("Owned"), ViewKind::Planner, Me,
                             {step(AutoStepCode::Message, QStringLiteral("a"))});
        Session session = sessionWithout();
        AutoScriptTable table(db(), session);
        table.LoadAutoScripts();
        const int index = table.indexOf(id);
        table.LoadAutoSteps(index);
        second().Execute(QStringLiteral("UPDATE auto SET UserID = ? WHERE id = ?"), {Colleague, id});

        AutoScript copy = table.AutoScripts[index];
        copy.Title = QStringLiteral("Edited");
        copy.steps.append(step(AutoStepCode::Message, QStringLiteral("b")));
        // 0 is a real choice, all users, so the marker for "not picked" has to be negative and the
        // test must let 0 through.
        if (c.picked >= 0)
            copy.UserID = c.picked;
        ASSERT_EQ(table.SaveAutoScript(copy, false), AutoSaveOutcome::Saved) << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT UserID FROM auto WHERE id = ?"), {id}).toInt(), c.stored)
            << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Title FROM auto WHERE id = ?"), {id}).toString(),
                  QStringLiteral("Edited"))
            << c.name;
        EXPECT_EQ(storedRows(id), QStringList({"0/110:a", "1/110:b"})) << c.name;
        // The table's entry follows the stored owner after a save: in the first case it goes from
        // 5 to 7 without the list being loaded again.
        EXPECT_EQ(table.script(id)->UserID, c.stored) << c.name;
        // Clears the script so that the next case starts with no row left over from this one.
        second().Execute(QStringLiteral("DELETE FROM autostep WHERE autoid = ?"), {id});
        second().Execute(QStringLiteral("DELETE FROM auto WHERE id = ?"), {id});
    }
}

TEST_P(AutoStoreTest, ANewScriptIsAppendedWithItsStepsAndFoundByItsId)
{
    store(QStringLiteral("B"), ViewKind::Planner, 0);
    Session session = sessionWithout();
    AutoScriptTable table(db(), session);
    table.LoadAutoScripts();
    AutoScript s;
    s.Title = QStringLiteral("A");
    s.startwith = int(ViewKind::Planner);
    s.steps = {step(AutoStepCode::Message, QStringLiteral("x"))};
    ASSERT_EQ(table.SaveAutoScript(s, true), AutoSaveOutcome::Saved);
    EXPECT_NE(s.id, 0);
    // The new script goes to the end although "A" sorts before "B". Sorting belongs to
    // LoadAutoScripts(); a save does not move the entries already in the list.
    EXPECT_EQ(titles(table), QStringList({"B", "A"}));
    EXPECT_TRUE(table.AutoScripts[1].StepsLoaded);
    std::optional<AutoScript> found = table.script(s.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(texts(found->steps), QStringList({"110:x"}));
    // An id that is not in the table gives an empty optional, so callers must test the result
    // before using it.
    EXPECT_FALSE(table.script(s.id + 100));
}

TEST_P(AutoStoreTest, DeletingAScriptMovesTheLaterOnesDownAndKeepsThemFoundById)
{
    const int a = store(QStringLiteral("A"), ViewKind::Planner, 0, {step(AutoStepCode::Message, QStringLiteral("a"))});
    const int b = store(QStringLiteral("B"), ViewKind::Planner, 0, {step(AutoStepCode::Message, QStringLiteral("b"))});
    const int c = store(QStringLiteral("C"), ViewKind::Planner, 0, {step(AutoStepCode::Message, QStringLiteral("c"))});
    Session session = sessionWithout();
    AutoScriptTable table(db(), session);
    table.LoadAutoScripts();
    // Deletion takes a position, not an id, hence the lookup. Positions held from before are stale
    // afterwards: C moves from 2 to 1.
    table.DeleteAutoScript(table.indexOf(b));
    EXPECT_EQ(titles(table), QStringList({"A", "C"}));
    EXPECT_EQ(table.indexOf(c), 1);
    EXPECT_TRUE(table.script(a));
    EXPECT_FALSE(table.script(b));
    // The steps go with their script: none are left for B, while the total of 2 shows that those
    // of A and C were not touched.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM autostep WHERE autoid = ?"), {b}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM autostep")).toInt(), 2);
}

TEST(AutoStoreSteps, HeldStepsGoBackAfterAsManyVisibleStepsAsPrecededThem)
{
    struct Case {
        const char* name;
        QList<int> visible;
        QList<std::pair<int, int>> held;  // after, code
        QList<int> expected;
    };
    // For "middle and end", 8 waits for one visible step and 9 for two, which gives 1, 8, 2, 9. A
    // count beyond the list means the end, so with one visible step and a count of 3 the result is
    // 1, 9. With nothing visible, the held steps keep their own order.
    const QList<Case> cases = {
        {"none held", {1, 2}, {}, {1, 2}},
        {"first", {1, 2}, {{0, 9}}, {9, 1, 2}},
        {"middle and end", {1, 2}, {{1, 8}, {2, 9}}, {1, 8, 2, 9}},
        {"past a shortened list", {1}, {{3, 9}}, {1, 9}},
        {"nothing visible", {}, {{0, 8}, {2, 9}}, {8, 9}},
    };
    for (const Case& c : cases) {
        AutoScript s;
        for (int code : c.visible)
            s.steps.append(step(AutoStepCode(code)));
        // The first number counts visible steps, not stored positions: in 1, 8, 2, 9 the 9 is
        // stored at position 3 but has the count 2, because 8 is itself held.
        for (auto [after, code] : c.held)
            s.heldSteps.append({after, step(AutoStepCode(code))});
        QList<int> got;
        for (const AutoStep& st : storedSteps(s))
            got << st.activity;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

} // namespace

// GoogleTest runs a TEST_P body only for a suite that has been instantiated. The plain TEST above
// does not depend on this line.
TAVRELL_BOTH_ENGINES(AutoStoreTest);

/*
 * Checks that administrative writes are refused once the user making them has lost level 10, and
 * that a save cannot remove the last administrator. The connections `db()` and `second()` stand
 * for the two programs, and each write is given the id of the user making it. `refusal` runs a
 * write that must throw and returns the reason, which tells the two rules apart; the tables are
 * then read to see what was kept. The race between two saves runs on two threads through `atOnce`.
 */
#include "admin/AccessLevels.h"
#include "admin/AdminSession.h"
#include "admin/UserFieldClasses.h"
#include "admin/UserDeletes.h"
#include "admin/UserRows.h"
#include "admin/UserSave.h"
#include "AdminTestData.h"

using namespace tavrell;
using namespace tavrell::admin;
using namespace tavrell::test;

/// Two administrators, Ann and Bob, each in an administration program of
/// her own: every write reads again, in its own transaction, that the user
/// writing is still an administrator, and the office keeps one.
class AdministratorsKeptTest : public AdminOfficeTest {
protected:
    void prepare() override
    {
        // The base creates Bob and sets `bob`, so it has to run first. He starts at level 5 there;
        // the update gives the office two administrators.
        AdminOfficeTest::prepare();
        db().Execute("UPDATE users SET accLevel = 10 WHERE id = ?", {bob});
    }
    UserEdit levelOf(int id, int level)
    {
        // An employee with this id must exist, since the result is dereferenced at once. Name and
        // logon are copied from the row, so the edit asks for a new level and keeps those two.
        const UserRow row = *findUserRow(db(), id, UserKind::Employee);
        UserEdit e;
        e.id = id;
        e.name = row.Name;
        e.logon = row.Logon;
        e.accLevel = level;
        return e;
    }
    int administrators() { return count("SELECT count(*) FROM users WHERE type = 0 AND accLevel = 10"); }
    static AdministratorRefused::Reason refusal(const std::function<void()>& write)
    {
        try {
            write();
        } catch (const AdministratorRefused& e) {
            EXPECT_FALSE(e.text().isEmpty());
            EXPECT_EQ(e.text(), QString::fromStdString(e.what())) << "any report of the error says it in words";
            return e.reason();
        }
        // Reached when `write` did not throw. The recorded failure fails the test even where the
        // reason returned below happens to be the expected one.
        ADD_FAILURE() << "not refused";
        return AdministratorRefused::Reason::NoAdministratorLeft;
    }
};
TAVRELL_BOTH_ENGINES(AdministratorsKeptTest);

TEST_P(AdministratorsKeptTest, TwoAdministratorsDemotingEachOtherAtOnceLeaveOne)
{
    UserEdit bobDown = levelOf(bob, 5), annDown = levelOf(ann, 5);
    std::optional<AdministratorRefused::Reason> annRefused, bobRefused;
    // Catches the refusal here because `atOnce` would keep just its text and the reason would be
    // lost. Other exceptions go on to `atOnce` and end up in `failure`.
    const auto save = [](DBase& conn, UserEdit& edit, int by, std::optional<AdministratorRefused::Reason>& refused) {
        try {
            SaveUser(conn, edit, by);
        } catch (const AdministratorRefused& e) {
            refused = e.reason();
        }
    };
    // Each passes the dialog's checks before either writes.
    Station annStation{[&](DBase& conn) { ASSERT_EQ(checkUser(conn, bobDown, ann), UserRefusal::None); },
                       [&](DBase& conn) { save(conn, bobDown, ann, annRefused); }};
    Station bobStation{[&](DBase& conn) { ASSERT_EQ(checkUser(conn, annDown, bob), UserRefusal::None); },
                       [&](DBase& conn) { save(conn, annDown, bob, bobRefused); }};
    atOnce(annStation, bobStation);
    ASSERT_TRUE(annStation.failure.isEmpty()) << annStation.failure.toStdString();
    ASSERT_TRUE(bobStation.failure.isEmpty()) << bobStation.failure.toStdString();
    // Which save comes first is left open. If Ann's does, Bob is at level 5 when his own is
    // checked, so his is refused and Ann stays; the other order mirrors it.
    EXPECT_EQ(administrators(), 1);
    EXPECT_NE(annRefused.has_value(), bobRefused.has_value()) << "one saved, the other refused";
    // Takes the reason of whichever save was refused. If neither was, the fallback is the other
    // reason and the comparison fails.
    EXPECT_EQ(annRefused.value_or(bobRefused.value_or(AdministratorRefused::Reason::NoAdministratorLeft)),
              AdministratorRefused::Reason::NoLongerAdministrator);
}

TEST_P(AdministratorsKeptTest, AnAdministratorDeletedElsewhereDeletesNobody)
{
    ASSERT_EQ(DeleteEmployee(db(), bob, ann, EmployeeData::DeleteAll, std::nullopt), DeleteOutcome::Deleted);
    // Bob's program is still open.
    EXPECT_EQ(refusal([&] { DeleteEmployee(second(), ann, bob, EmployeeData::DeleteAll, std::nullopt); }),
              AdministratorRefused::Reason::NoLongerAdministrator);
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {ann}), 1);
    EXPECT_EQ(administrators(), 1);
}

TEST_P(AdministratorsKeptTest, AnAdministratorDemotedElsewhereChangesNothingMore)
{
    // The user field value and Cleo's session give the refused writes something to change, so the
    // counts below can show that both are still there.
    db().Execute("INSERT INTO clntudf (id, udf1) VALUES (501, 'golf')");
    addSession(cleo);
    UserEdit bobDown = levelOf(bob, 1);
    ASSERT_EQ(SaveUser(db(), bobDown, ann), UserSaveResult::Saved);
    // Bob's program still holds his session of level 10.
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    UserEdit cleoUp = levelOf(cleo, 10);
    AccessLevelBuffer rights;
    rights.load(second(), 0);
    const Case cases[] = {
        {"raising another to level 10", [&] { SaveUser(second(), cleoUp, bob); }},
        {"deleting an employee", [&] { DeleteEmployee(second(), cleo, bob, EmployeeData::DeleteAll, std::nullopt); }},
        {"deleting a workgroup", [&] { DeleteScheduleRow(second(), desk, int(UserKind::Workgroup), bob); }},
        {"saving an access level", [&] { SaveAccesslevel(second(), 0, "Everyone", rights, bob); }},
        {"changing a user field's class", [&] { writeUserFieldClass(second(), "clntudf", "udf1", 2, true, bob); }},
        {"logging an employee off", [&] { LogUserOff(second(), cleo, bob); }},
        {"clearing every session", [&] { ClearSessions(second(), bob); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.write), AdministratorRefused::Reason::NoLongerAdministrator) << c.name;
    EXPECT_EQ(findUserRow(db(), cleo, UserKind::Employee)->accLevel, 9);
    EXPECT_TRUE(findUserRow(db(), desk, UserKind::Workgroup));
    EXPECT_NE(db().scalar("SELECT level1name FROM sysinfo ORDER BY id").toString(), "Everyone");
    EXPECT_EQ(count("SELECT count(*) FROM clntudf WHERE id = 501 AND udf1 = 'golf'"), 1);
    EXPECT_NE(count("SELECT Class FROM udfs WHERE userid = 0 AND Parent = 'clntudf' AND Col = 'udf1'"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM rts WHERE uid = ?", {cleo}), 1);
    EXPECT_EQ(administrators(), 1);

    // Ann, still an administrator, goes on.
    EXPECT_EQ(SaveUser(db(), cleoUp, ann), UserSaveResult::Saved);
    // The same edit and the same rights go through with Ann as the writer, so the refusals
    // depended on who wrote, not on what was written.
    EXPECT_NO_THROW(SaveAccesslevel(db(), 0, "Everyone", rights, ann));
}

TEST_P(AdministratorsKeptTest, NoSaveLeavesTheOfficeWithoutAnAdministrator)
{
    // Bob steps down so that Ann is the last administrator. She still holds level 10 when she
    // saves, so the reason expected is `NoAdministratorLeft` and not `NoLongerAdministrator`.
    db().Execute("UPDATE users SET accLevel = 9 WHERE id = ?", {bob});
    // Past the dialog's own check of her own level.
    UserEdit annDown = levelOf(ann, 9);
    EXPECT_EQ(refusal([&] { SaveUser(db(), annDown, ann); }), AdministratorRefused::Reason::NoAdministratorLeft);
    EXPECT_EQ(findUserRow(db(), ann, UserKind::Employee)->accLevel, 10) << "nothing written";
}

/*
 * Runs the saving of employees, workgroups and equipment against a real office database and checks
 * what ends up in the tables. An edit goes through checkUser, which returns the first refusal that
 * applies, and then through SaveUser, which looks again at what may have changed since and writes
 * the row with its links. Most tests share the fixture's small office, where Ann is the acting
 * administrator, and use a second connection to play another workstation. Several loops reuse one
 * database for all their cases, so they put the rows back at the end of a pass. The last suite
 * does the same saves on the sample office.
 */
#include "admin/AdminSession.h"
#include "admin/UserRows.h"
#include "admin/UserSave.h"
#include "AdminTestData.h"
#include "foundation/LogonThrottle.h"
#include "foundation/SchemaUpgrade.h"
#include "setup/SampleOffice.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"

using namespace tavrell;
using namespace tavrell::admin;
using namespace tavrell::test;

namespace {

// Turns the list into one string such as "[x] Cleo Cole, [ ] Adam Ash", so a single comparison
// covers the order, the names and the check marks.
std::string names(const QList<MemberEntry>& entries)
{
    QStringList texts;
    for (const MemberEntry& e : entries)
        texts << (e.linked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + e.Name;
    return texts.join(QStringLiteral(", ")).toStdString();
}

} // namespace

class UserSaveTest : public AdminOfficeTest {
protected:
    // Leaves id, members and loaded at their defaults. An id of 0 stands for a new row, so a test
    // that edits an existing employee has to set the id itself.
    UserEdit employee(const QString& name, const QString& logon, const QString& password, int level = 1)
    {
        UserEdit e;
        e.kind = UserKind::Employee;
        e.name = name;
        e.logon = logon;
        e.password = password;
        e.accLevel = level;
        return e;
    }
};
TAVRELL_BOTH_ENGINES(UserSaveTest);

TEST_P(UserSaveTest, RefusalsInTheirOrder)
{
    // The order matters because an edit can break several rules at once and the user is told of
    // one. Each row of the table names the refusal that must win.
    struct Case {
        const char* name;
        UserEdit edit;
        UserRefusal expected;
    };
    // The id equals the third argument passed to checkUser below, which makes this the
    // administrator editing herself. Level 9 must be refused, while the copy that stays at
    // AdministratorLevel passes.
    UserEdit ownRow = employee("Ann Adams", "ann", "");
    ownRow.id = ann;
    ownRow.accLevel = 9;
    UserEdit ownRowStaysAdministrator = ownRow;
    ownRowStaysAdministrator.accLevel = AdministratorLevel;
    // The rule about one's own level looks at the acting user's row alone: Bob may be raised to 10
    // by Ann.
    UserEdit otherAdministrator = employee("Bob Brown", "bob", "");
    otherAdministrator.id = bob;
    otherAdministrator.accLevel = 10;
    // The search for a taken logon has to leave out the row being edited, otherwise nobody could
    // be saved without changing his logon. The empty password is accepted because the row exists
    // already.
    UserEdit bobKeepsHisLogon = employee("Bob Brown", "BOB", "");
    bobKeepsHisLogon.id = bob;
    UserEdit workgroup;
    workgroup.kind = UserKind::Workgroup;
    workgroup.name = "Back Office";
    workgroup.logon = "ann";   // never looked at for a workgroup
    // A workgroup is excused from the logon and password rules but still needs a name.
    UserEdit emptyWorkgroup = workgroup;
    emptyWorkgroup.name = "";
    // The rows work in pairs around each limit: 7 characters are refused and 8 pass, 128 pass and
    // 129 are refused. Logons are compared trimmed and without regard to case, so " bob " and
    // "ANN" are taken. Passwords are not trimmed, so eight blanks count as eight characters. The
    // row with an empty name, a quote in the logon and a one-letter password yields NoName, which
    // shows the name is looked at first.
    const Case cases[] = {
        {"empty name", employee("", "dan", "Password1"), UserRefusal::NoName},
        {"name of blanks", employee("   ", "dan", "Password1"), UserRefusal::NoName},
        {"empty logon", employee("Dan Dale", "", "Password1"), UserRefusal::NoLogon},
        {"logon of blanks", employee("Dan Dale", "  ", "Password1"), UserRefusal::NoLogon},
        {"apostrophe", employee("Dan Dale", "d'an", "Password1"), UserRefusal::InvalidLogonCharacter},
        {"double quote", employee("Dan Dale", "d\"an", "Password1"), UserRefusal::InvalidLogonCharacter},
        {"quote before the name check", employee("", "d'an", "x"), UserRefusal::NoName},
        {"no level", employee("Dan Dale", "dan", "Password1", 0), UserRefusal::NoAccessLevel},
        {"own row off level 10", ownRow, UserRefusal::OwnLevel},
        {"own row stays at 10", ownRowStaysAdministrator, UserRefusal::None},
        {"another row to level 10", otherAdministrator, UserRefusal::None},
        {"logon taken, other case", employee("Dan Dale", "ANN", "Password1"), UserRefusal::LogonTaken},
        {"logon with blanks around, taken", employee("Dan Dale", " bob ", "Password1"), UserRefusal::LogonTaken},
        {"logon of the workgroups", employee("Dan Dale", "Na", "Password1"), UserRefusal::LogonTaken},
        {"own logon in other case", bobKeepsHisLogon, UserRefusal::None},
        {"new without password", employee("Dan Dale", "dan", ""), UserRefusal::NoPassword},
        {"password of 7", employee("Dan Dale", "dan", "1234567"), UserRefusal::PasswordLength},
        {"password of 8", employee("Dan Dale", "dan", "12345678"), UserRefusal::None},
        {"password of 128", employee("Dan Dale", "dan", QString(128, u'x')), UserRefusal::None},
        {"password of 129", employee("Dan Dale", "dan", QString(129, u'x')), UserRefusal::PasswordLength},
        {"password of 8 blanks", employee("Dan Dale", "dan", "        "), UserRefusal::None},
        {"workgroup skips the logon", workgroup, UserRefusal::None},
        {"workgroup without name", emptyWorkgroup, UserRefusal::NoName},
    };
    for (const Case& c : cases) {
        const UserRefusal got = checkUser(db(), c.edit, ann);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << refusalText(got).toStdString();
    }
    // The whole text is compared, including the two blanks between the sentences.
    EXPECT_EQ(refusalText(UserRefusal::OwnLevel),
              "You cannot change yourself to a level other than administrator.  Logon as a different administrator to "
              "change your access level.");
}

// Folding must cover letters such as Å, yet must not strip them to their base letter: "ÅSA"
// collides with "åsa", while "asa" is a different logon and stays free. The last case edits Åsa's
// own row and so meets no conflict.
TEST_P(UserSaveTest, ALogonTakenInOtherLettersCaseBeyondAsciiIsRefused)
{
    const int asa = addUser("Åsa Öberg", "åsa", PasswordHash::hash("Asa-secret"), 3);
    struct Case {
        const char* logon;
        int id;
        UserRefusal expected;
    } const cases[] = {
        {"ÅSA", 0, UserRefusal::LogonTaken},
        {" Åsa ", 0, UserRefusal::LogonTaken},
        {"asa", 0, UserRefusal::None},
        {"ÅSA", asa, UserRefusal::None},
    };
    for (const Case& c : cases) {
        UserEdit edit = employee("Dan Dale", QString::fromUtf8(c.logon), "Password1");
        edit.id = c.id;
        EXPECT_EQ(checkUser(db(), edit, ann), c.expected) << c.logon << " (row " << c.id << ")";
    }
}

TEST_P(UserSaveTest, ANewEmployeeLogsOnToTheMainProgramWithThePasswordSetHere)
{
    // The refused passwords are near misses. They show that case counts, that blanks at either end
    // belong to the password, and that the longest one is not cut short: 127 letters do not open
    // an account set with 128.
    struct Case {
        const char* name;
        QString logon, password;
        QStringList refusedPasswords;
    } cases[] = {
        {"plain", "dan", "Dan-secret", {"dan-secret", "Dan-secre"}},
        {"leading blank", "eve", " Eve secret", {"Eve secret", " Eve secret "}},
        {"trailing blanks", "fay", "Fay-secret  ", {"Fay-secret"}},
        {"longest", "gus", QString(128, u'g'), {QString(127, u'g')}},
    };
    for (const Case& c : cases) {
        // Name and logon carry blanks on purpose, "  dan Doe " and " dan " in the first pass,
        // while the password is handed over exactly as it must later be typed.
        UserEdit edit = employee(QString("  %1 Doe ").arg(c.logon), QString(" %1 ").arg(c.logon), c.password, 3);
        edit.members = {bob, cleo};
        ASSERT_EQ(checkUser(db(), edit, ann), UserRefusal::None) << c.name;
        ASSERT_EQ(SaveUser(db(), edit, ann), UserSaveResult::Saved) << c.name;
        // SaveUser writes the key of the inserted row back into the edit; the checks that follow
        // find the row through it.
        ASSERT_GT(edit.id, 0) << c.name;
        const auto row = findUserRow(db(), edit.id, UserKind::Employee);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->Name, QString("%1 Doe").arg(c.logon)) << c.name << ": the name is stored trimmed";
        EXPECT_EQ(row->Logon, c.logon) << c.name << ": the logon is stored trimmed";
        EXPECT_EQ(row->accLevel, 3) << c.name;
        // The row keeps the number of its members beside the links themselves, here 2 for Bob and
        // Cleo. Both have to be written together or the lists show a wrong count.
        EXPECT_EQ(row->num, 2) << c.name;
        EXPECT_EQ(links(edit.id), (QList<int>{bob, cleo})) << c.name;
        const QString stored = db().scalar("SELECT Password FROM users WHERE id = ?", {edit.id}).toString();
        EXPECT_TRUE(PasswordHash::isHash(stored)) << c.name << ": stored " << stored.toStdString();

        EXPECT_EQ(mainProgramLogon(c.logon, c.password), LogonResult::LoggedOn) << c.name;
        // Counted before the wrong passwords are tried, so the one session row belongs to the
        // successful logon above.
        EXPECT_EQ(count("SELECT count(*) FROM rts WHERE uid = ?", {edit.id}), 1) << c.name;
        for (const QString& wrong : c.refusedPasswords)
            EXPECT_EQ(mainProgramLogon(c.logon, wrong), LogonResult::Failed)
                << c.name << ": the password taken as typed, '" << wrong.toStdString() << "' refused";
    }
}

TEST_P(UserSaveTest, AnEmptyPasswordKeepsAnEmployeesPasswordAndANewOneReplacesIt)
{
    // The stored text itself is compared later. Checking by logon alone would miss a save that
    // hashed the same password anew.
    const QString before = db().scalar("SELECT Password FROM users WHERE id = ?", {bob}).toString();
    UserEdit edit = employee("Bob Brown", "bob", "", 6);
    edit.id = bob;
    ASSERT_EQ(checkUser(db(), edit, ann), UserRefusal::None);
    ASSERT_EQ(SaveUser(db(), edit, ann), UserSaveResult::Saved);
    EXPECT_EQ(db().scalar("SELECT Password FROM users WHERE id = ?", {bob}).toString(), before);
    EXPECT_EQ(db().scalar("SELECT accLevel FROM users WHERE id = ?", {bob}).toInt(), 6);
    EXPECT_EQ(mainProgramLogon("bob", "Bob-secret"), LogonResult::LoggedOn);

    // The same edit is saved a second time. Its loaded snapshot was not set by this test, so the
    // change made by the first save does not count as somebody else's.
    edit.password = "New bob secret";
    ASSERT_EQ(SaveUser(db(), edit, ann), UserSaveResult::Saved);
    EXPECT_EQ(mainProgramLogon("bob", "Bob-secret"), LogonResult::Failed);
    EXPECT_EQ(mainProgramLogon("bob", "New bob secret"), LogonResult::LoggedOn);
}

TEST_P(UserSaveTest, WorkgroupsAndEquipmentHoldNaAndKeepTheirLevel)
{
    // Gives the workgroup a logon and password it should not have, so the test can tell a save
    // that writes "na" from one that leaves the columns alone.
    db().Execute("UPDATE users SET Logon = 'desk', Password = 'something', accLevel = 4 WHERE id = ?", {desk});
    struct Case {
        const char* name;
        UserKind kind;
        int id;
    } cases[] = {{"existing workgroup", UserKind::Workgroup, desk},
                 {"new workgroup", UserKind::Workgroup, 0},
                 {"new equipment", UserKind::Equipment, 0}};
    for (const Case& c : cases) {
        UserEdit edit;
        edit.kind = c.kind;
        edit.id = c.id;
        edit.name = "Room";
        // checkUser is not called here, so it is SaveUser itself that has to replace these values
        // with "na" for kinds other than employees.
        edit.logon = "ignored";
        edit.password = "ignored!";
        // The existing workgroup is at level 4 from the update above, and the edit carries that
        // same level; the new rows start at 1.
        edit.accLevel = c.id ? 4 : 1;
        edit.members = {cleo};
        ASSERT_EQ(SaveUser(db(), edit, ann), UserSaveResult::Saved) << c.name;
        const auto row = findUserRow(db(), edit.id, c.kind);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->Logon, "na") << c.name;
        EXPECT_EQ(db().scalar("SELECT Password FROM users WHERE id = ?", {edit.id}).toString(), "na") << c.name;
        EXPECT_EQ(row->accLevel, c.id ? 4 : 1) << c.name;
        EXPECT_EQ(row->num, 1) << c.name;
        EXPECT_EQ(links(edit.id), QList<int>{cleo}) << c.name;
    }
}

TEST_P(UserSaveTest, LinksAreReplacedAndUncheckingEveryEntryLeavesNone)
{
    // The workgroup starts with two links, neither of them to Cleo. A save that merely added the
    // new member would leave three.
    link(desk, bob);
    link(desk, ann);
    link(bob, cleo); // another row's links stay
    UserEdit edit;
    edit.kind = UserKind::Workgroup;
    edit.id = desk;
    edit.name = "Front Desk";
    edit.members = {cleo};
    ASSERT_EQ(SaveUser(db(), edit, ann), UserSaveResult::Saved);
    EXPECT_EQ(links(desk), QList<int>{cleo});
    // An empty member list is a real instruction to remove the links, not a sign that the list was
    // left untouched.
    edit.members.clear();
    ASSERT_EQ(SaveUser(db(), edit, ann), UserSaveResult::Saved);
    EXPECT_TRUE(links(desk).isEmpty());
    EXPECT_EQ(findUserRow(db(), desk, UserKind::Workgroup)->num, 0);
    EXPECT_EQ(links(bob), QList<int>{cleo});
}

TEST_P(UserSaveTest, AMemberDeletedElsewhereSinceTheListWasShownIsLinkedToNoOne)
{
    // The dialogs listed Cleo; another workstation deletes her before OK.
    link(desk, bob);
    UserEdit group;
    group.kind = UserKind::Workgroup;
    group.id = desk;
    group.name = "Front Desk";
    group.members = {bob, cleo};
    // Taken before Cleo is deleted. Her deletion does not touch the workgroup's row or its link to
    // Bob, so the save is not refused as changed meanwhile.
    group.loaded = readStoredUser(db(), desk);
    UserEdit fresh = employee("Dan Dale", "dan", "Dan-secret");
    fresh.members = {cleo, ann};
    second().Execute("DELETE FROM users WHERE id = ?", {cleo});

    // Walks over pointers because SaveUser alters the edits, and the checks after the loop read
    // the originals.
    for (UserEdit* edit : {&group, &fresh}) {
        ASSERT_EQ(SaveUser(db(), *edit, ann), UserSaveResult::Saved) << edit->name.toStdString();
        EXPECT_EQ(count("SELECT count(*) FROM extaccess WHERE extid = ?", {cleo}), 0) << edit->name.toStdString();
        const QList<int> written = links(edit->id);
        // The member list in the edit is cut down to what was really linked, so after the save the
        // edit, the links and the stored count agree.
        EXPECT_EQ(edit->members, written) << edit->name.toStdString();
        EXPECT_EQ(findUserRow(db(), edit->id, edit->kind)->num, int(written.size())) << edit->name.toStdString();
    }
    EXPECT_EQ(group.members, QList<int>{bob});
    EXPECT_EQ(fresh.members, QList<int>{ann});
}

TEST_P(UserSaveTest, AnEmployeesLinkToABranchOutlivesTheSaveOfHisRow)
{
    // An office of the older system: Bob sees the members of the branch
    // North, Dan among them, and Cleo's records; his level does not give
    // him every employee's.
    const int north = addUser("North", "na", "na", 1, UserKind::Branch);
    const int dan = addUser("Dan Dale", "dan", PasswordHash::hash("Dan-secret"), 5);
    link(north, dan);
    link(bob, north);
    link(bob, cleo);
    // One character per right, all granted except the one that would show Bob every employee. It
    // is set for level 5, the level Bob logs on with, so what he sees depends on his links.
    QString rights(245, u'1');
    rights[int(Right::AccessAllClientsAndNonClients)] = u'0';
    db().Execute("UPDATE sysinfo SET level5 = ?", {rights});

    // The dialog lists Cleo, whom the administrator unchecks, and no branch.
    UserEdit edit = employee("Bob Brown", "bob", QString(), 5);
    edit.id = bob;
    edit.loaded = readStoredUser(db(), bob);
    ASSERT_EQ(SaveUser(db(), edit, ann), UserSaveResult::Saved);
    EXPECT_EQ(links(bob), QList<int>{north});
    // The count is 0 although the link to North remains: it covers the members chosen in the
    // dialog, not links kept from before.
    EXPECT_EQ(findUserRow(db(), bob, UserKind::Employee)->num, 0);

    DBase main;
    Session bobs;
    ASSERT_EQ(DoLogon(main, bobs, request("bob", "Bob-secret", false), nullptr), LogonResult::LoggedOn);
    QStringList seen;
    for (const VisibleUser& u : bobs.VisibleUsers)
        seen << u.Name;
    main.CloseDB();
    // Dan appears through North although Bob has no link to him. Had the save dropped the branch,
    // both would be gone from this list; Cleo is missing because she was unchecked.
    EXPECT_EQ(seen, (QStringList{"Bob Brown", "Dan Dale", "North"})) << seen.join(", ").toStdString();
}

TEST_P(UserSaveTest, ALinkThatCannotBeWrittenLeavesTheRowAndItsLinksAsTheyWere)
{
    link(desk, bob);
    // Makes the database refuse a link to Cleo while one to Ann is still accepted, so the save
    // fails partway. The new name, the removed link and any link already written must all be
    // undone together.
    refuseWrites(db(), "extaccess", QString("NEW.extid = %1").arg(cleo));
    UserEdit edit;
    edit.kind = UserKind::Workgroup;
    edit.id = desk;
    edit.name = "Renamed Desk";
    edit.members = {ann, cleo};
    EXPECT_THROW(SaveUser(db(), edit, ann), DbError);
    EXPECT_EQ(findUserRow(db(), desk, UserKind::Workgroup)->Name, "Front Desk");
    EXPECT_EQ(links(desk), QList<int>{bob});

    // A new row is not left behind without its links either.
    const int rows = count("SELECT count(*) FROM users");
    UserEdit fresh = employee("Dan Dale", "dan", "Dan-secret");
    fresh.members = {cleo};
    EXPECT_THROW(SaveUser(db(), fresh, ann), DbError);
    // The id must stay 0 after a failure. Otherwise a second try with the same edit would be taken
    // for a change to a row that does not exist.
    EXPECT_EQ(fresh.id, 0);
    EXPECT_EQ(count("SELECT count(*) FROM users"), rows);
}

TEST_P(UserSaveTest, ARowDeletedOnAnotherWorkstationIsNotWritten)
{
    second().Execute("DELETE FROM users WHERE id = ?", {bob});
    UserEdit edit = employee("Bob Brown", "bob", "", 5);
    edit.id = bob;
    edit.members = {cleo};
    // An edit with an id is never turned into an insert: the caller is told Gone, and neither the
    // row nor its link to Cleo comes into being.
    EXPECT_EQ(SaveUser(db(), edit, ann), UserSaveResult::Gone);
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {bob}), 0);
    EXPECT_TRUE(links(bob).isEmpty());
    // Nor is another kind's row of that id taken for it.
    EXPECT_FALSE(findUserRow(db(), desk, UserKind::Employee));
}

TEST_P(UserSaveTest, TheMemberListOffersEmployeesOnlyLinkedFirstNeverTheRowItself)
{
    const int adam = addUser("Adam Ash", "adam", PasswordHash::hash("Adam-secret"), 1);
    link(bob, cleo);
    link(bob, desk); // not an employee: never offered
    link(desk, cleo);
    // Linked entries come first, and names are in alphabetical order within each group. Bob is
    // missing from his own list but offered to the workgroup; for row 0 there is nobody to leave
    // out and nothing to check.
    struct Case {
        const char* name;
        int row;
        std::string expected;
    } cases[] = {
        {"employee", bob, "[x] Cleo Cole, [ ] Adam Ash, [ ] Ann Adams"},
        {"workgroup", desk, "[x] Cleo Cole, [ ] Adam Ash, [ ] Ann Adams, [ ] Bob Brown"},
        {"new row", 0, "[ ] Adam Ash, [ ] Ann Adams, [ ] Bob Brown, [ ] Cleo Cole"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(memberEntries(db(), c.row)), c.expected) << c.name;
    (void)adam;
}

TEST_P(UserSaveTest, ListsShowWhoIsLoggedOnReadInOneStatement)
{
    addSession(bob);
    // A second session for the same employee. He must still appear once in the list, so the
    // sessions may not multiply the rows.
    addSession(bob, 5);
    const QList<UserRow> rows = LoadUserRows(db(), UserKind::Employee);
    QStringList texts;
    for (const UserRow& r : rows)
        texts << QString("%1 %2").arg(r.Name, r.loggedIn ? "Yes" : "No");
    EXPECT_EQ(texts, (QStringList{"Ann Adams No", "Bob Brown Yes", "Cleo Cole No"}));
    EXPECT_EQ(LoadUserRows(db(), UserKind::Workgroup).size(), 1);
    EXPECT_EQ(LoadUserRows(db(), UserKind::Equipment).first().Name, "Projector");

    // The result is the number of sessions ended, and both of Bob's go at once.
    EXPECT_EQ(LogUserOff(db(), bob, ann), 2);
    addSession(cleo);
    addSession(ann);
    // Ann's own session is cleared along with Cleo's, although she is the one who asks for it.
    EXPECT_EQ(ClearSessions(db(), ann), 2);
    EXPECT_EQ(count("SELECT count(*) FROM rts"), 0);
}

TEST_P(UserSaveTest, TheAdministrationHoldsNoSessionAndNeverChecksOne)
{
    logOnAsAdministrator();
    EXPECT_TRUE(isAdministrator(session));
    EXPECT_EQ(count("SELECT count(*) FROM rts"), 0) << "no session row for the administration";
    // Without a row in rts a session check would find nothing to confirm this logon, so the check
    // has to be switched off for the administration.
    InitAdminConfig(session);
    EXPECT_TRUE(session.SessionCheckOff);
    ScriptedMessages messages;
    // Many statements rather than one, so that a check made only now and then would also show
    // itself through a message or a terminated session.
    for (int i = 0; i < 120; ++i)
        db().OpenRecordset("SELECT id FROM users WHERE id = ?", {ann});
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_FALSE(session.SessionTerminated);

    Session staff;
    // The logon itself succeeds at level 9. Keeping such a user out of the administration
    // therefore rests on asking isAdministrator afterwards.
    ASSERT_EQ(DoLogon(db(), staff, request("cleo", "Cleo-secret", true), nullptr), LogonResult::LoggedOn);
    EXPECT_FALSE(isAdministrator(staff)) << "level 9";
}

TEST_P(UserSaveTest, TwoWorkstationsSavingOneLogonAtOnceStoreItOnce)
{
    struct Case {
        const char* name;
        QString logon, otherLogon;
    };
    // The second: letters SQLite's own case folding does not know, which the
    // database's rule alone would let through twice.
    const Case cases[] = {{"ASCII letters", "dan", "DAN"}, {"letters beyond ASCII", "åsa", "ÅSA"}};
    for (const Case& c : cases) {
        // Both pass the check before either writes; neither writes unseen.
        UserEdit first = employee("Dan Dale", c.logon, "Dan-secret");
        UserEdit other = employee("Dana Drew", c.otherLogon, "Dana-secret");
        UserSaveResult firstResult = UserSaveResult::Saved, otherResult = UserSaveResult::Saved;
        // Each station has two steps, the check and the save, and works on its own connection. The
        // lambdas hold references, so results and new ids can be read here once atOnce returns.
        Station a{[&](DBase& conn) { ASSERT_EQ(checkUser(conn, first, ann), UserRefusal::None); },
                  [&](DBase& conn) { firstResult = SaveUser(conn, first, ann); }};
        Station b{[&](DBase& conn) { ASSERT_EQ(checkUser(conn, other, ann), UserRefusal::None); },
                  [&](DBase& conn) { otherResult = SaveUser(conn, other, ann); }};
        atOnce(a, b);
        ASSERT_TRUE(a.failure.isEmpty()) << c.name << ": " << a.failure.toStdString();
        ASSERT_TRUE(b.failure.isEmpty()) << c.name << ": " << b.failure.toStdString();
        EXPECT_EQ(count("SELECT count(*) FROM users WHERE Logon IN (?, ?)", {c.logon, c.otherLogon}), 1) << c.name;
        // Which station wins is left open, so the results are counted instead of being tied to one
        // side: exactly one Saved and one LogonTaken.
        const QList<UserSaveResult> results{firstResult, otherResult};
        EXPECT_EQ(results.count(UserSaveResult::Saved), 1) << c.name;
        EXPECT_EQ(results.count(UserSaveResult::LogonTaken), 1) << c.name;
        // The one refused wrote nothing and got no id.
        const UserEdit& saved = firstResult == UserSaveResult::Saved ? first : other;
        EXPECT_EQ((firstResult == UserSaveResult::Saved ? other : first).id, 0) << c.name;
        // The office's three employees and the one winner. The winner is deleted below, so the
        // next case starts from three again.
        EXPECT_EQ(count("SELECT count(*) FROM users WHERE type = 0"), 4) << c.name;
        db().Execute("DELETE FROM users WHERE id = ?", {saved.id});
    }
}

TEST_P(UserSaveTest, ALogonTakenAfterTheCheckIsRefusedAndWritesNothing)
{
    struct Case {
        const char* name;
        bool editsBob;   // false: a new employee
    };
    // Runs once as an insert and once as an update of Bob, since both ways of writing a row have
    // to respect a logon taken in the meantime.
    for (const Case& c : {Case{"new employee", false}, Case{"existing employee", true}}) {
        UserEdit edit = employee("Dan Dale", "dan", c.editsBob ? "" : "Dan-secret");
        if (c.editsBob) {
            edit.id = bob;
            edit.name = "Bob Brown";
        }
        edit.members = {cleo};
        ASSERT_EQ(checkUser(db(), edit, ann), UserRefusal::None) << c.name;
        // Taken on another workstation between the check and the save.
        const int taker = int(second().insertReturningKey(
            "INSERT INTO users (Name, Logon, Password, accLevel, type, Num) VALUES (?, ?, 'x', 1, 0, 0)", {"Dave Dunn", "DAN"}));
        EXPECT_EQ(SaveUser(db(), edit, ann), UserSaveResult::LogonTaken) << c.name;
        EXPECT_EQ(count("SELECT count(*) FROM users WHERE Logon = ?", {"dan"}), 1) << c.name;
        // In the second pass this shows that Bob kept his old logon, and the next line that his
        // links were not touched either.
        EXPECT_EQ(count("SELECT count(*) FROM users WHERE Logon = ?", {"bob"}), 1) << c.name;
        EXPECT_TRUE(links(bob).isEmpty()) << c.name;
        second().Execute("DELETE FROM users WHERE id = ?", {taker});
    }
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE type = 0"), 3);
}

TEST_P(UserSaveTest, ARowAnotherAdministratorSavedSinceItWasLoadedIsNotWrittenOver)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;  // on another workstation, after the dialog loaded the row
        UserSaveResult expected;
    };
    // A change to the name, level, password or links since loading stops the save. A new
    // ScheduleChanged stamp does not, because it is no part of what the dialog edits and would
    // cause refusals for nothing.
    const Case cases[] = {
        {"nothing", [] {}, UserSaveResult::Saved},
        {"its name", [&] { second().Execute("UPDATE users SET Name = ? WHERE id = ?", {"Robert Brown", bob}); },
         UserSaveResult::ChangedMeanwhile},
        {"its level", [&] { second().Execute("UPDATE users SET accLevel = 2 WHERE id = ?", {bob}); },
         UserSaveResult::ChangedMeanwhile},
        {"its password", [&] { second().Execute("UPDATE users SET Password = 'other' WHERE id = ?", {bob}); },
         UserSaveResult::ChangedMeanwhile},
        {"its links", [&] { second().Execute("INSERT INTO extaccess (userid, extid) VALUES (?, ?)", {bob, cleo}); },
         UserSaveResult::ChangedMeanwhile},
        {"a stamp only", [&] { second().Execute("UPDATE users SET ScheduleChanged = ? WHERE id = ?", {QDateTime::currentDateTime(), bob}); },
         UserSaveResult::Saved},
    };
    for (const Case& c : cases) {
        UserEdit edit = employee("Bob Brown", "bob", "");
        edit.id = bob;
        edit.accLevel = 7;
        edit.loaded = readStoredUser(db(), bob);
        ASSERT_TRUE(edit.loaded) << c.name;
        c.meanwhile();
        // Read after the other workstation's change, not before it. Equality below then means that
        // change survived and the refused save added nothing of its own.
        const std::optional<StoredUser> before = readStoredUser(db(), bob);
        EXPECT_EQ(SaveUser(db(), edit, ann), c.expected) << c.name;
        if (c.expected == UserSaveResult::ChangedMeanwhile) {
            EXPECT_TRUE(readStoredUser(db(), bob) == before) << c.name << ": nothing written";
        } else {
            EXPECT_EQ(readStoredUser(db(), bob)->accLevel, 7) << c.name;
        }
        // Back as it was for the next case.
        second().Execute("UPDATE users SET Name = 'Bob Brown', accLevel = 5, Password = ? WHERE id = ?",
                         {edit.loaded->password, bob});
        second().Execute("DELETE FROM extaccess WHERE userid = ?", {bob});
    }
}

TEST_P(UserSaveTest, AnOfficeWhoseEmployeesShareALogonIsToldAndGetsTheRuleOnceMended)
{
    // As an older build left it: no rule, and two employees of one logon.
    db().Execute("DROP INDEX ix_users_employee_logon");
    const int bobby = addUser("Bobby Black", "BOB", "x", 1);
    // With two employees sharing a logon the upgrade cannot set up the unique rule. It has to
    // finish all the same and leave both rows in place for the administrator to sort out.
    upgradeOfficeSchema(db());
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE Logon = ?", {"bob"}), 2) << "nothing is lost";
    const QList<SharedLogon> shared = sharedLogons(db());
    ASSERT_EQ(shared.size(), 1) << "workgroups and equipment share \"na\" and are never listed";
    // Lowered before comparing, since either spelling, "bob" or "BOB", may stand for the pair.
    EXPECT_EQ(shared.first().logon.toLower(), "bob");
    EXPECT_EQ(shared.first().names, (QStringList{"Bob Brown", "Bobby Black"}));
    EXPECT_TRUE(sharedLogonsText(shared).contains("Bob Brown, Bobby Black"));

    db().Execute("UPDATE users SET Logon = ? WHERE id = ?", {"bobby", bobby});
    EXPECT_TRUE(sharedLogons(db()).isEmpty());
    EXPECT_TRUE(sharedLogonsText({}).isEmpty());
    // The rule comes with the next upgrade after the logons differ, not with the renaming itself.
    // From then on "Bob" collides with "bob", while workgroups may go on sharing "na".
    upgradeOfficeSchema(db());
    EXPECT_THROW(addUser("Bob Again", "Bob", "x", 1), DbError) << "the database keeps logons unique now";
    EXPECT_NO_THROW(addUser("Back Room", "na", "na", 1, UserKind::Workgroup));
}

TEST_P(UserSaveTest, TheAdministrationsLogonIsSlowedAsTheMainProgramsIs)
{
    qint64 now = 5000;
    // The throttle reads its time from the local variable, so the test moves the clock by changing
    // now and needs no real waiting.
    LogonThrottle::shared().setClock([&now] { return now; });
    ScriptedMessages messages;
    // Uses up the failures that cost nothing. The messages they cause are cleared below, so the
    // one compared afterwards belongs to the slowed attempt.
    for (int i = 0; i < LogonThrottle::FreeFailures; ++i) {
        Session s;
        EXPECT_EQ(DoLogon(db(), s, request("ann", "wrong", true), nullptr), LogonResult::Failed);
    }
    messages.clear();
    Session waiting;
    // Even the right password fails during the wait, and the user is shown how long it lasts
    // instead of being told the password is wrong.
    EXPECT_EQ(DoLogon(db(), waiting, request("ann", AnnPassword, true), nullptr), LogonResult::Failed);
    EXPECT_EQ(messages.texts(), QStringList{LogonThrottle::waitText(1)});
    // Takes the clock from 5000 to 6000, to the end of the announced wait of 1; the same request
    // then succeeds.
    now += 1000;
    EXPECT_EQ(DoLogon(db(), session, request("ann", AnnPassword, true), nullptr), LogonResult::LoggedOn);
}

namespace {

/// The sample office a new user starts with, as the administration finds it.
class SampleOfficeUsersTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp ends that function alone, not this one, so
        // without the test the office would be filled on a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        setup::SampleOffice().fill(db());
    }
};
TAVRELL_BOTH_ENGINES(SampleOfficeUsersTest);

TEST_P(SampleOfficeUsersTest, ItsWorkgroupAndRoomHoldWhatTheirSaveStoresFromTheStart)
{
    UserEdit newcomer;
    newcomer.name = "Nat Abbot";
    newcomer.logon = "na";
    newcomer.password = "Password1";
    EXPECT_EQ(checkUser(db(), newcomer, 1), UserRefusal::LogonTaken) << "the workgroups' and rooms' logon";

    // Reads the four columns a save could alter as text, so the state before and after can be
    // compared in one go.
    const auto stored = [&](int id) {
        QStringList values;
        db().readRows("SELECT Logon, Password, accLevel, Num FROM users WHERE id = ?", {id}, [&](QSqlQuery& q) {
            while (q.next())
                for (int i = 0; i < 4; ++i)
                    values << q.value(i).toString();
        });
        return values;
    };
    int others = 0;
    // The rows are gathered first and saved afterwards, so no save runs while the query over the
    // same table is still being read.
    QList<std::pair<int, UserKind>> rows;
    db().readRows("SELECT id, type FROM users WHERE type <> 0 ORDER BY id", {}, [&](QSqlQuery& q) {
        while (q.next())
            rows.append({q.value(0).toInt(), UserKind(q.value(1).toInt())});
    });
    for (const auto& [id, kind] : rows) {
        ++others;
        const auto row = findUserRow(db(), id, kind);
        ASSERT_TRUE(row);
        const QStringList before = stored(id);
        // The level is left at its default on purpose of the comparison below: the stored row must
        // already hold what such an edit writes.
        UserEdit edit;
        edit.id = id;
        edit.kind = kind;
        edit.name = row->Name;
        // The present links have to be handed back as members. With an empty list the save would
        // remove them, and the stored count would no longer match.
        db().readRows("SELECT extid FROM extaccess WHERE userid = ? ORDER BY extid", {id}, [&](QSqlQuery& q) {
            while (q.next())
                edit.members << q.value(0).toInt();
        });
        ASSERT_EQ(SaveUser(db(), edit, 1), UserSaveResult::Saved) << row->Name.toStdString();
        EXPECT_EQ(stored(id), before) << row->Name.toStdString() << ": saved once, it holds what it held";
    }
    // Guards against a loop that passes because it found nothing: the sample office must hold
    // exactly one workgroup and one room, two rows that are not employees.
    EXPECT_EQ(others, 2);
}

} // namespace

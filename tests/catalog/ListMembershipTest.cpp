/*
 * Puts records on lists, takes them off and moves them between lists through ListMembership, then
 * reads the listmmbr and lists tables back to see what was really written. Every test starts from
 * the four lists that SetUp builds, and SetUp ends by giving each a wrong Total and lastmodby, so
 * a call that does not recount or stamp is noticed. The helpers members(), total() and
 * modifiedBy() use SQL of their own, which keeps the expectations independent of the class under
 * test. Refusals are checked by the exception and, in several tests, by tables that must be
 * unchanged.
 */
#include "catalog/ListMembership.h"
#include "catalog/ListSelection.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

/// Contacts 1-10 of Pat (7), 11-12 of Lee (11), whom the user may not see;
/// Pat's lists "Source" (members 1-5, statuses 1-5) and "Target" (member 4),
/// both of contacts, "Products" of products, and Lee's list "Hidden".
class ListMembershipTest : public test::DbTest {
protected:
    static constexpr int Pat = 7, Lee = 11;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so it has
        // to be asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().setCurrentUserId(Pat);
        QList<QVariantList> rows;
        for (int id = 1; id <= 12; ++id)
            rows.append({id, QStringLiteral("C%1").arg(id), id <= 10 ? Pat : Lee});
        db().bulkInsert(QStringLiteral("clients"), {"id", "Surname", "userid"}, rows);
        source = addList("Source", ltContacts, Pat);
        target = addList("Target", ltContacts, Pat);
        products = addList("Products", ltProducts, Pat);
        hidden = addList("Hidden", ltContacts, Lee);
        for (int id = 1; id <= 5; ++id)
            db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, ?)", {source, id, id});
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, 4, 7)", {target});
        // Runs last so that both values are stale in all four lists: none has 99 members and no
        // user here has id 0. A later 1 or Pat can only come from the call under test.
        db().Execute("UPDATE lists SET Total = 99, lastmodby = 0");
    }
    qint32 addList(const QString& name, int type, int owner)
    {
        return qint32(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID, Total) VALUES (?, ?, ?, 0)",
                                              {name, type, owner}));
    }
    // Gives a whole list as one comparable text, "member:status" pairs by ascending member, such
    // as "4:7 8:0". A list without rows gives an empty text.
    QString members(qint32 list)
    {
        QStringList out;
        QSqlQuery q = db().run("SELECT LstMemID, Status FROM listmmbr WHERE ListID = ? ORDER BY LstMemID", {list}, true);
        while (q.next())
            out << q.value(0).toString() + u':' + q.value(1).toString();
        return out.join(u' ');
    }
    int total(qint32 list) { return db().scalar("SELECT Total FROM lists WHERE id = ?", {list}).toInt(); }
    int modifiedBy(qint32 list) { return db().scalar("SELECT lastmodby FROM lists WHERE id = ?", {list}).toInt(); }

    ListMembership membership() { return ListMembership(db(), Visibility::owners({Pat})); }

    qint32 source = 0, target = 0, products = 0, hidden = 0;
};

TEST_P(ListMembershipTest, CopyAndMoveSkipTheMembersTheTargetHas)
{
    struct Case {
        const char* name;
        bool move;
        QList<qint32> dragged;
        int copied;
        const char* source;
        const char* target;
    };
    // The target holds only 4, so dragging 3, 4 and 5 copies two. A move takes just the copied
    // ones out of the source: 4 stays there with its status. Copied members arrive with status 0,
    // and the target's own 4 keeps its 7.
    const Case cases[] = {
        {"copy three, one there", false, {3, 4, 5}, 2, "1:1 2:2 3:3 4:4 5:5", "3:0 4:7 5:0"},
        {"move three, one there", true, {3, 4, 5}, 2, "1:1 2:2 4:4", "3:0 4:7 5:0"},
        {"all there already", true, {4}, 0, "1:1 2:2 3:3 4:4 5:5", "4:7"},
        {"none dragged", true, {}, 0, "1:1 2:2 3:3 4:4 5:5", "4:7"},
        {"not in the source", false, {9}, 0, "1:1 2:2 3:3 4:4 5:5", "4:7"},
    };
    for (const Case& c : cases) {
        // Restores the members, since each case runs on what the last one left, but not the
        // Totals. After the second case the target's Total is 3 and the third expects 1 while
        // copying nothing, so the count must be taken even then.
        db().Execute("DELETE FROM listmmbr WHERE ListID = ? AND LstMemID <> 4", {target});
        db().Execute("DELETE FROM listmmbr WHERE ListID = ?", {source});
        for (int id = 1; id <= 5; ++id)
            db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, ?)", {source, id, id});
        EXPECT_EQ(membership().CopyMembers(source, target, c.dragged, c.move), c.copied) << c.name;
        EXPECT_EQ(members(source), c.source) << c.name;
        EXPECT_EQ(members(target), c.target) << c.name;
        EXPECT_EQ(total(target), 1 + c.copied) << c.name << ": the target's real member count";
        EXPECT_EQ(modifiedBy(target), Pat) << c.name;
        if (c.move) {
            EXPECT_EQ(total(source), 5 - c.copied) << c.name;
        }
    }
}

TEST_P(ListMembershipTest, AMoveRefusedHalfWayLeavesBothListsAsBefore)
{
    // The members leave the source, then the Totals are written: the second step is refused.
    test::refuseWrites(db(), "lists", "NEW.Total = 2");
    // Moving three of five members would give the source a Total of 2, the value refused above.
    // The source must still show the stale 99 afterwards, so everything done before the refusal
    // has to be undone with it.
    EXPECT_THROW(membership().CopyMembers(source, target, {1, 2, 3}, true), DbError);
    EXPECT_EQ(members(source), "1:1 2:2 3:3 4:4 5:5");
    EXPECT_EQ(members(target), "4:7");
    EXPECT_EQ(total(source), 99);
}

TEST_P(ListMembershipTest, ListsOfAnotherKindGoneOrHiddenAreRefused)
{
    // Three reasons to refuse: a product list offered contacts, a list of an owner who is not
    // visible, and an id that no list has.
    EXPECT_THROW(membership().CopyMembers(source, products, {1}, false), ListError);
    EXPECT_THROW(membership().CopyMembers(source, hidden, {1}, false), ListError);
    EXPECT_THROW(membership().AddMembers(hidden, {1}), ListError);
    EXPECT_THROW(membership().RemoveMembers(9999, {1}), ListError);
    EXPECT_EQ(members(hidden), "");
    EXPECT_EQ(members(source), "1:1 2:2 3:3 4:4 5:5");
}

TEST_P(ListMembershipTest, AddRemoveAndStatusCountTheTotal)
{
    // 4 is already a member, the second 6 is a repeat and 0 names no record, which leaves 6 and 7.
    // The Total becomes 1 + 2 = 3.
    EXPECT_EQ(membership().AddMembers(target, {4, 6, 6, 7, 0}), 2) << "a member already there and a repeat are skipped";
    EXPECT_EQ(members(target), "4:7 6:0 7:0");
    EXPECT_EQ(total(target), 3);
    EXPECT_EQ(membership().RemoveMembers(target, {6, 8}), 1);
    EXPECT_EQ(total(target), 2);
    EXPECT_TRUE(membership().SetMemberStatus(target, 7, 5));
    EXPECT_FALSE(membership().SetMemberStatus(target, 6, 5)) << "no longer a member";
    // A status outside 0 to 7 throws, while a record that is not a member only gives false.
    EXPECT_THROW(membership().SetMemberStatus(target, 7, 8), ListError);
    EXPECT_EQ(members(target), "4:7 7:5");
}

TEST_P(ListMembershipTest, OnlyVisibleRecordsOfTheKindAreTaken)
{
    const Visibility pat = Visibility::owners({Pat});
    // The order asked for is kept: 12 and 11 are Lee's, 404 does not exist and the second 3 is a
    // repeat, so 3 and 1 remain.
    EXPECT_EQ(ListMembership::VisibleRecords(db(), ltContacts, {12, 3, 11, 3, 1, 404}, pat), (QList<qint32>{3, 1}));
    EXPECT_EQ(ListMembership::VisibleRecords(db(), ltContacts, {12, 3}, Visibility::everyone()), (QList<qint32>{12, 3}));
    // A file is visible through the contact that owns it, here contact 1 of Pat or 12 of Lee. The
    // project has a visible owner too and drops out by its intype alone.
    const qint32 account = qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, 1)", {}));
    const qint32 leesAccount = qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, 12)", {}));
    const qint32 project = qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (1, 1)", {}));
    EXPECT_EQ(ListMembership::VisibleRecords(db(), ltAccounts, {account, leesAccount, project}, pat),
              (QList<qint32>{account}));
}

TEST_P(ListMembershipTest, TheMembershipDialogWritesThroughTheSameDoor)
{
    ListSelection selection(db(), Visibility::owners({Pat}));
    selection.theID = 8;
    selection.setMember(target, true);
    EXPECT_EQ(members(target), "4:7 8:0");
    EXPECT_EQ(total(target), 2) << "the Total is counted, not left stale";
    selection.setMember(target, false);
    EXPECT_EQ(total(target), 1);
}

TEST_P(ListMembershipTest, ADropOfTensOfThousandsIsOneStatement)
{
    // More members than either engine takes bound values in one statement.
    QList<QVariantList> rows;
    QList<qint32> ids;
    // These ids belong to no contact, yet all 40,000 are expected to move: CopyMembers goes by the
    // rows of the source list and does not ask for the records.
    for (int id = 1000; id < 41000; ++id) {
        rows.append({source, id, 0});
        ids << id;
    }
    db().bulkInsert(QStringLiteral("listmmbr"), {"ListID", "LstMemID", "Status"}, rows);
    EXPECT_EQ(membership().CopyMembers(source, target, ids, true), 40000);
    EXPECT_EQ(total(target), 40001);
    EXPECT_EQ(total(source), 5);
}

TAVRELL_BOTH_ENGINES(ListMembershipTest);

} // namespace

TEST_P(ListMembershipTest, ARecordDeletedMeanwhileJoinsNoListOfAnyKind)
{
    // The record was shown (a record view's list membership, a pick) and
    // another workstation deleted it before the tick: no member that is
    // nobody, counted in the Total and shown by no row.
    struct Case {
        const char* name;
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {"contacts", ltContacts, "Either this contact has been deleted or you do not have access to his/her information."},
        {"accounts", ltAccounts, "This record no longer exists."},
        {"projects", ltProjects, "This record no longer exists."},
        {"billing accounts", ltBillingAccounts, "This record no longer exists."},
        {"products", ltProducts, "This record no longer exists."},
    };
    // File 50 gets neither a kind nor an owner and still has to be accepted by three kinds of
    // list, so the row's existence is what decides. Contact 50 is not added; contact 1 from SetUp
    // serves as the one still there.
    db().Execute("INSERT INTO files (id) VALUES (50)");
    db().Execute("INSERT INTO products (id) VALUES (50)");
    for (const Case& c : cases) {
        const qint32 list = addList(QString::fromLatin1(c.name), c.kind, Pat);
        QString told;
        // The text matters as well as the type, so the exception is caught by hand. If nothing is
        // thrown, told stays empty and the comparison below fails. One missing id, 51, must refuse
        // the whole call, 50 included.
        try {
            membership().AddMembers(list, {50, 51});
        } catch (const ListError& e) {
            told = e.text();
        }
        EXPECT_EQ(told, QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(members(list), "") << c.name;
        EXPECT_EQ(membership().AddMembers(list, {c.kind == ltContacts ? 1 : 50}), 1) << c.name << ": one still there";
        EXPECT_EQ(total(list), 1) << c.name;
    }
}

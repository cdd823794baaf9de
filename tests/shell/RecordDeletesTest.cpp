/*
 * Runs the cascading deletes of a project, an account and a billing account on both engines and
 * checks which dependent rows go, which stay and which are only untied. The fixture puts a full
 * set of dependent rows under a record id, often under a second record too, so that counting a
 * whole table shows a delete that reached too far. Change stamps, recent lists, rollback after a
 * failure and waiting for another connection are checked along the way. The numbers 1, 2 and 3
 * stand for project, account and billing account alike as intype, as list type and as RecordKind.
 */
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/ChangeStamps.h"
#include "shell/RecentLists.h"
#include "shell/RecordDeletes.h"
#include "support/DbFixture.h"
#include "support/HeldRowWait.h"

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

// The stamps and recent lists last as long as the test, while deletes() builds a new RecordDeletes
// over them for each call. That lets a test read afterwards what a delete did to both.
class RecordDeletesTest : public DbTest {
protected:
    int add(const QString& sql, const QVariantList& params) { return int(db().insertReturningKey(sql, params)); }
    // Table and condition are pasted into the SQL text and not bound, so pass only literals and
    // integer ids. Without a condition the whole table is counted.
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    int file(int intype) { return add("INSERT INTO files (intype, ownerid) VALUES (?, ?)", {intype, 0}); }
    // Each call makes a new list with this record as its one member, so two calls for the same id
    // leave two listmmbr rows that differ in the type of their list.
    void member(int recordId, int listType)
    {
        const int list = add("INSERT INTO lists (ListName, ListType) VALUES (?, ?)", {"l", listType});
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID) VALUES (?, ?)", {list, recordId});
    }
    void values(const QString& table, int id) { db().Execute(QStringLiteral("INSERT INTO %1 (id, udf1) VALUES (?, ?)").arg(table), {id, "v"}); }
    // The rows a project, an account or a billing account owns, and the same
    // for a second record that must be left alone.
    void ownedRows(int id)
    {
        db().Execute("INSERT INTO reminder (accid) VALUES (?)", {id});
        db().Execute("INSERT INTO reldocs (accid, thetext) VALUES (?, ?)", {id, "doc"});
        db().Execute("INSERT INTO relpple (accid, thetext) VALUES (?, ?)", {id, "person"});
        db().Execute("INSERT INTO balance (accid) VALUES (?)", {id});
        db().Execute("INSERT INTO trans (acc_id) VALUES (?)", {id});
        db().Execute("INSERT INTO charges (accid) VALUES (?)", {id});
        db().Execute("INSERT INTO billsetup (accid) VALUES (?)", {id});
        db().Execute("INSERT INTO budgets (parentid, type) VALUES (?, ?)", {id, 0});
        db().Execute("INSERT INTO budgets (parentid, type) VALUES (?, ?)", {id, 1}); // an employee's budget
        // The disburse and funds rows hang on the invoice's key and not on the record's id. A
        // delete can reach them only through the invoice rows, and so must do it while those still
        // exist.
        const int invoice = add("INSERT INTO invoice (accid) VALUES (?)", {id});
        db().Execute("INSERT INTO disburse (paymentid) VALUES (?)", {invoice});
        db().Execute("INSERT INTO funds (tiein) VALUES (?)", {invoice});
    }

    // Made on first use and then kept, so the stamp read before a delete and the one read after it
    // come from the same object that the delete was given.
    ChangeStamps& stamps()
    {
        if (!m_stamps)
            m_stamps = std::make_unique<ChangeStamps>(db());
        return *m_stamps;
    }
    shell::RecordDeletes deletes() { return shell::RecordDeletes(db(), stamps(), m_recent); }

    shell::RecentLists m_recent;
    std::unique_ptr<ChangeStamps> m_stamps;
};

TEST_P(RecordDeletesTest, ProjectTakesItsActivitiesDocumentsPeopleValuesAndProjectListMemberships)
{
    const int p = file(1), other = file(1);
    ownedRows(p);
    ownedRows(other);
    values("projudf", p);
    values("projudf", other);
    member(p, 1);
    member(p, 2); // an account of the same id in an account list stays
    m_recent.AddToRecent(p, "project", RecordKind::Project);
    const QVariant before = stamps().GetDataChanged(ChangeKind::Projects);

    deletes().DeleteProjectRecord(p);

    const QString mine = QStringLiteral("accid = %1").arg(p);
    EXPECT_EQ(count("files", QString("id = %1").arg(p)), 0);
    EXPECT_EQ(count("reminder", mine), 0);
    EXPECT_EQ(count("reldocs", mine), 0);
    EXPECT_EQ(count("relpple", mine), 0);
    EXPECT_EQ(count("projudf", QString("id = %1").arg(p)), 0);
    // Two memberships were added for the same id, and the one in the type 1 list is the project's,
    // so one row has to remain.
    EXPECT_EQ(count("listmmbr"), 1);
    EXPECT_EQ(count("balance", mine), 1) << "a project owns no balances";
    // Both records had a reminder, and the count above shows that the deleted project has none, so
    // this one belongs to the other project.
    EXPECT_EQ(count("reminder"), 1);
    EXPECT_EQ(count("projudf"), 1);
    EXPECT_EQ(count("files"), 1);
    EXPECT_NE(stamps().GetDataChanged(ChangeKind::Projects), before);
    EXPECT_TRUE(m_recent.list(RecordKind::Project).front().isEmpty());
}

// The library keeps a deleted project's documents; they are filed under no
// project, in the delete's transaction, and other projects' entries keep theirs.
TEST_P(RecordDeletesTest, ProjectLeavesItsLibraryDocumentsFiledUnderNoProject)
{
    const int p = file(1), other = file(1);
    const int filed = add("INSERT INTO reflib (title, FileID, DocID) VALUES (?, ?, ?)", {"mine", p, 7});
    const int kept = add("INSERT INTO reflib (title, FileID, DocID) VALUES (?, ?, ?)", {"theirs", other, 8});

    deletes().DeleteProjectRecord(p);

    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {filed}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT DocID FROM reflib WHERE id = ?", {filed}).toInt(), 7);
    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {kept}).toInt(), other);

    // An account or billing account of the same id leaves the library alone.
    db().Execute("UPDATE reflib SET FileID = ? WHERE id = ?", {other + 100, filed});
    // No files row has this id. The library entry was pointed at it by hand, so it would change
    // here if these two deletes untied entries by id as the project delete does.
    deletes().DeleteAccountRecord(other + 100);
    deletes().DeleteBillingAccount(other + 100);
    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {filed}).toInt(), other + 100);
}

// A failed project delete leaves its library entries filed under it.
TEST_P(RecordDeletesTest, AFailedProjectDeleteKeepsItsLibraryDocumentsFiled)
{
    const int p = file(1);
    const int filed = add("INSERT INTO reflib (title, FileID, DocID) VALUES (?, ?, ?)", {"mine", p, 7});
    db().Execute("ALTER TABLE listmmbr RENAME TO listmmbr_gone");
    EXPECT_THROW(deletes().DeleteProjectRecord(p), DbError);
    db().Execute("ALTER TABLE listmmbr_gone RENAME TO listmmbr");
    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {filed}).toInt(), p);
    EXPECT_EQ(count("files", QString("id = %1").arg(p)), 1);
}

TEST_P(RecordDeletesTest, AccountTakesTransactionsAndBalancesButLeavesDocumentsAndActivities)
{
    const int a = file(2), other = file(2);
    ownedRows(a);
    ownedRows(other);
    values("acctudf", a);
    member(a, 2);
    // List type 1 holds projects, so this membership concerns a project with the same id and must
    // outlive the account.
    member(a, 1);

    deletes().DeleteAccountRecord(a);

    const QString mine = QStringLiteral("accid = %1").arg(a);
    EXPECT_EQ(count("files", QString("id = %1").arg(a)), 0);
    EXPECT_EQ(count("trans", QString("acc_id = %1").arg(a)), 0);
    EXPECT_EQ(count("balance", mine), 0);
    EXPECT_EQ(count("relpple", mine), 0);
    EXPECT_EQ(count("acctudf"), 0);
    // Documents and activities separate the two cascades: the project delete takes both, the
    // account delete leaves both.
    EXPECT_EQ(count("reldocs", mine), 1);
    EXPECT_EQ(count("reminder", mine), 1);
    EXPECT_EQ(count("listmmbr"), 1);
    EXPECT_EQ(count("trans"), 1);
}

TEST_P(RecordDeletesTest, BillingAccountUntiesFundsAndKeepsEmployeeBudgets)
{
    const int b = file(3), other = file(3);
    ownedRows(b);
    ownedRows(other);
    member(b, 3);

    deletes().DeleteBillingAccount(b);

    const QString mine = QStringLiteral("accid = %1").arg(b);
    EXPECT_EQ(count("files", QString("id = %1").arg(b)), 0);
    EXPECT_EQ(count("invoice", mine), 0);
    EXPECT_EQ(count("charges", mine), 0);
    EXPECT_EQ(count("billsetup", mine), 0);
    EXPECT_EQ(count("relpple", mine), 0);
    // Each of the two records has one invoice with one disburse row; the remaining row hangs on
    // the other record's invoice.
    EXPECT_EQ(count("disburse"), 1);
    EXPECT_EQ(count("funds"), 2) << "fund movements stay";
    // Fund rows are untied instead of deleted: the deleted account's row stays with tiein set to
    // 0, and the other still names its invoice. Hence two rows in all and one with 0.
    EXPECT_EQ(count("funds", "tiein = 0"), 1);
    // The type column decides whose id parentid is. With type 0 it is the billing account's and
    // the row goes; with type 1 it is an employee's that merely has the same number, so the row
    // stays.
    EXPECT_EQ(count("budgets", QString("parentid = %1 AND type = 0").arg(b)), 0);
    EXPECT_EQ(count("budgets", QString("parentid = %1 AND type = 1").arg(b)), 1);
    EXPECT_EQ(count("budgets", QString("parentid = %1").arg(other)), 2);
    EXPECT_EQ(count("reminder", mine), 1);
    EXPECT_EQ(count("listmmbr"), 0) << "no membership of a deleted billing account stays behind";
}

TEST_P(RecordDeletesTest, UnknownIdChangesNothingButStillStamps)
{
    const int p = file(1);
    ownedRows(p);
    const QVariant before = stamps().GetDataChanged(ChangeKind::Billing);
    deletes().DeleteBillingAccount(p + 100);
    deletes().DeleteAccountRecord(p + 100);
    deletes().DeleteProjectRecord(p + 100);
    EXPECT_EQ(count("files"), 1);
    EXPECT_EQ(count("invoice"), 1);
    EXPECT_EQ(count("reminder"), 1);
    // The stamp has to move even though no row matched, so a changed stamp does not prove that a
    // record was really deleted.
    EXPECT_NE(stamps().GetDataChanged(ChangeKind::Billing), before);
}

// A statement that fails half-way (here: a table gone) leaves every row in
// place, the error reaches the caller, and the record stays in its recent list.
TEST_P(RecordDeletesTest, FailureInTheMiddleDeletesNothing)
{
    // The table in dropped must be one that this kind's cascade touches, since otherwise nothing
    // would fail and the expected DbError would not come.
    struct Case {
        const char* name;
        int intype;
        const char* dropped;
    };
    const Case cases[] = {{"project", 1, "relpple"}, {"account", 2, "trans"}, {"billing", 3, "charges"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = file(c.intype);
        ownedRows(id);
        values(c.intype == 1 ? "projudf" : "acctudf", id);
        member(id, c.intype);
        m_recent.AddToRecent(id, c.name, RecordKind(c.intype));
        // The sum leaves out the three tables that get renamed. It is taken anew for each case,
        // because the rows of earlier cases are still there: their deletes were undone.
        const int before = count("reminder") + count("reldocs") + count("balance") + count("invoice")
                           + count("disburse") + count("projudf") + count("acctudf") + count("listmmbr");
        db().Execute(QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(c.dropped));
        EXPECT_THROW(c.intype == 1 ? deletes().DeleteProjectRecord(id)
                     : c.intype == 2 ? deletes().DeleteAccountRecord(id)
                                     : deletes().DeleteBillingAccount(id),
                     DbError);
        // The name must be back before the next case, since ownedRows inserts into relpple, trans
        // and charges every time.
        db().Execute(QStringLiteral("ALTER TABLE %1_gone RENAME TO %1").arg(c.dropped));
        EXPECT_EQ(count("files", QString("id = %1").arg(id)), 1);
        // A funds row with tiein 0 would mean that the untying had outlived the rollback.
        EXPECT_EQ(count("funds", "tiein = 0"), 0);
        EXPECT_EQ(count("reminder") + count("reldocs") + count("balance") + count("invoice") + count("disburse")
                      + count("projudf") + count("acctudf") + count("listmmbr"),
                  before);
        EXPECT_EQ(m_recent.list(RecordKind(c.intype)).front().id, id);
    }
}

TEST_P(RecordDeletesTest, ACascadeWaitsForTheServerOnlyForItsStampsLockAndCommit)
{
    for (int intype : {1, 2, 3}) {
        SCOPED_TRACE(intype);
        const int id = file(intype);
        ownedRows(id);
        member(id, intype);
        // The counter also holds the trips of the inserts above, so only the difference is
        // compared. The limit applies to PostgreSQL alone; the other engine just has to delete
        // correctly.
        const qint64 trips = db().roundTrips();
        intype == 1 ? deletes().DeleteProjectRecord(id)
        : intype == 2 ? deletes().DeleteAccountRecord(id)
                      : deletes().DeleteBillingAccount(id);
        // The change stamps, the begin, an account's lock, and the commit
        // with every step (one by one they were ten or more).
        if (db().engine() == Engine::PostgreSQL) {
            EXPECT_LE(db().roundTrips() - trips, 4);
        }
        // Few round trips would also fit a delete that did nothing, so the result is checked on
        // both engines.
        EXPECT_EQ(count("files", QString("id = %1").arg(id)), 0);
        EXPECT_EQ(count("listmmbr"), 0);
    }
}

TEST_P(RecordDeletesTest, ActivitiesAnotherWorkstationAddsToTheProjectMeanwhileGoWithIt)
{
    const int project = file(1);
    // Another workstation adding an activity to the project under its hold
    // on the row (as an import of activities does), not committed yet.
    DBase& other = second();
    other.BeginTrans();
    // In PostgreSQL a key share lock on the files row blocks its deletion until the holder's
    // transaction ends. The other engine gets just the open transaction with its insert.
    if (GetParam() == Engine::PostgreSQL)
        other.scalar("SELECT id FROM files WHERE id = ? FOR KEY SHARE", {project});
    other.Execute("INSERT INTO reminder (accid) VALUES (?)", {project});

    // The first function runs the delete on the connection it is handed, and the second commits
    // the holder so that the delete can finish. If the cascade cleared the reminders before it had
    // the project's row to itself, the activity committed in between would stay behind without a
    // project.
    ASSERT_TRUE(runAgainstHolder(
        settings(), db(),
        [&](DBase& conn) {
            ChangeStamps stamps(conn);
            RecentLists recent;
            RecordDeletes(conn, stamps, recent).DeleteProjectRecord(project);
        },
        [&] { other.CommitTrans(); }));

    EXPECT_EQ(count("files", QString("id = %1").arg(project)), 0);
    EXPECT_EQ(count("reminder", QString("accid = %1").arg(project)), 0);
}

TAVRELL_BOTH_ENGINES(RecordDeletesTest);

} // namespace

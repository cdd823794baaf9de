/*
 * Runs the delete of an employee, with his data deleted or given to another, and of a workgroup or
 * equipment against a seeded office and reads the tables back. prepare() builds the office and
 * keeps the keys in the fixture; the tests then call DeleteEmployee or DeleteScheduleRow and check
 * by key which rows went, stayed or changed owner. snapshot() condenses the cascade tables into
 * text, so refused and failed deletes can be compared with the state before. Tests that delete two
 * employees give Bob's data to Cleo first and delete Cleo second, since the receiver must still
 * exist.
 */
#include "admin/UserDeletes.h"
#include "AdminTestData.h"
#include "EmployeeData.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"

#include <stdexcept>

using namespace tavrell;
using namespace tavrell::admin;
using namespace tavrell::test;

namespace {

// Every table the delete of an employee or a schedule row reaches.
const QStringList CascadeTables = {
    "udfs", "reminder", "billcode", "options", "budgets", "busdev", "rptcntls", "reports", "modeling", "acctudf",
    "projudf", "clntudf", "clntudf2", "reflib", "reldocs", "relpple", "balance", "trans", "billsetup", "disburse",
    "charges", "invoice", "funds", "files", "listflds", "listmmbr", "listudf", "lists", "history", "clients",
    "extaccess", "users", "flags", "rts", "message"};

} // namespace

/// An office of two employees with their data (Bob's to be deleted, Cleo's
/// to stay), Cleo's rows naming Bob's, and the administrator Ann.
class UserDeletesTest : public AdminOfficeTest {
protected:
    void prepare() override
    {
        // The base class's office has to exist first: the rows below hang on its users.
        AdminOfficeTest::prepare();
        bobRows = seedEmployeeData(db(), bob, "Bob");
        cleoRows = seedEmployeeData(db(), cleo, "Cleo");
        // Bob sees Cleo's records and Cleo Bob's; Bob is in the workgroup.
        link(bob, cleo);
        // Links in both directions put Bob into the userid and the extid column of extaccess, and
        // the delete has to clear both.
        link(cleo, bob);
        link(desk, bob);
        link(desk, cleo);
        link(projector, bob);
        // What Cleo's rows say of Bob's: his contact in her list, in her
        // account's related people and related to her contact; her activity
        // on his contact and project; a print request for his contact.
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {cleoRows.list, bobRows.contact});
        db().Execute("INSERT INTO relpple (accid, clientid, relation) VALUES (?, ?, 2)", {cleoRows.account, bobRows.contact});
        db().Execute("INSERT INTO relpple (clientid, relationid, reltype) VALUES (?, ?, 'contact')",
                     {cleoRows.contact, bobRows.contact});
        // The key is kept because the row has two expected fates: a delete of all data empties its
        // client and file links, a give-away leaves them.
        cleoOnBob = int(db().insertReturningKey(
            "INSERT INTO reminder (userid, client_id, accid, theText) VALUES (?, ?, ?, 'call Bob''s client')",
            {cleo, bobRows.contact, bobRows.project}));
        db().Execute("INSERT INTO flags (UserID, ContactID, Document) VALUES (?, ?, 'letter')", {cleo, bobRows.contact});
        // A list of projects of Cleo's holding Bob's project.
        cleoProjects = int(db().insertReturningKey(
            "INSERT INTO lists (ListName, ListType, UserID) VALUES ('Cleo projects', 1, ?)", {cleo}));
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {cleoProjects, bobRows.project});
        // Her own project sits beside his, so the list must come down from two members to one, not
        // to none.
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {cleoProjects, cleoRows.project});
    }

    /// Every cascade table's row count and the owner columns a give-away changes.
    QStringList snapshot()
    {
        // Each entry reads name=number, so two snapshots compare as plain lists and a difference
        // names its table or query.
        QStringList state;
        for (const QString& table : CascadeTables)
            state << table + "=" + QString::number(count("SELECT count(*) FROM " + table));
        // Counts alone miss a change of owner. With two contacts owned by users 2 and 3, say, a
        // give-away from 2 to 3 keeps the count at 2 but moves the sum from 5 to 6. The last query
        // notices a schedule stamp set on a user.
        for (const char* owner : {"SELECT sum(userid) FROM clients", "SELECT sum(UserID) FROM lists",
                                  "SELECT sum(userid) FROM reflib", "SELECT sum(UserID) FROM invoice",
                                  "SELECT sum(userid) FROM charges", "SELECT sum(client_id) FROM reminder",
                                  "SELECT sum(accid) FROM reminder", "SELECT count(*) FROM users WHERE ScheduleChanged IS NULL"})
            state << QString::fromLatin1(owner) + "=" + QString::number(count(owner));
        return state;
    }
    // The column is pasted in front of the comparison, so it may carry a condition of its own:
    // "type = 0 AND parentid" becomes "WHERE type = 0 AND parentid = ?".
    int rowsOf(const QString& table, const QString& column, int id)
    {
        return count("SELECT count(*) FROM " + table + " WHERE " + column + " = ?", {id});
    }

    // Keys of the seeded rows, filled by prepare() and not updated by a delete, so a test can
    // still ask for rows that have gone.
    EmployeeRows bobRows, cleoRows;
    int cleoOnBob = 0, cleoProjects = 0;
};
TAVRELL_BOTH_ENGINES(UserDeletesTest);

// Looks only at what the steps declare as their needs; no delete runs here.
TEST_P(UserDeletesTest, EveryStepRunsOnTheOfficeSchemaButThoseOfTablesNotBuiltYet)
{
    for (EmployeeData data : {EmployeeData::DeleteAll, EmployeeData::GiveAway}) {
        QStringList passedOver;
        for (const CascadeStep& s : employeeCascade(data)) {
            for (const QString& need : s.needs) {
                // A need is written table.column: clients.userid would ask for the table clients
                // and its column userid. A null definition is tested for before the column is
                // asked of it.
                const TableDef* def = db().schema().table(need.section('.', 0, 0));
                if (!def || !def->hasColumn(need.section('.', 1)))
                    passedOver << need;
            }
        }
        // One need absent from the schema is enough to fail, and the message lists them all.
        EXPECT_EQ(passedOver, QStringList())
            << passedOver.join(", ").toStdString();
    }
}

// Nothing is given away, so no receiver is passed. The checks come in two halves: rows of Bob's,
// or naming his, that must be gone, and rows of Cleo's that must have survived the same
// statements.
TEST_P(UserDeletesTest, DeleteAllTakesHisRowsAndWhatOtherRowsSayOfThem)
{
    const QStringList before = snapshot();
    ASSERT_EQ(DeleteEmployee(db(), bob, ann, EmployeeData::DeleteAll, std::nullopt), DeleteOutcome::Deleted);

    struct Gone {
        const char* table;
        const char* column;
        int id;
    } const gone[] = {
        {"users", "id", bob}, {"clients", "userid", bob}, {"files", "ownerid", bobRows.contact},
        {"clntudf", "id", bobRows.contact}, {"clntudf2", "id", bobRows.contact}, {"projudf", "id", bobRows.project},
        {"acctudf", "id", bobRows.account}, {"reldocs", "accid", bobRows.project}, {"relpple", "accid", bobRows.account},
        {"relpple", "clientid", bobRows.contact}, {"relpple", "relationid", bobRows.contact},
        {"balance", "accid", bobRows.account}, {"trans", "acc_id", bobRows.account},
        {"billsetup", "accid", bobRows.billing}, {"disburse", "invoiceid", bobRows.invoice},
        {"charges", "accid", bobRows.billing}, {"invoice", "accid", bobRows.billing}, {"funds", "accid", bobRows.billing},
        {"budgets", "type = 0 AND parentid", bobRows.billing}, {"budgets", "type = 1 AND parentid", bob},
        {"lists", "UserID", bob},
        {"listmmbr", "ListID", bobRows.list}, {"listmmbr", "LstMemID", bobRows.contact},
        {"listmmbr", "LstMemID", bobRows.project}, {"listflds", "ListId", bobRows.list},
        {"listudf", "id", bobRows.list}, {"history", "client_id", bobRows.contact}, {"reminder", "userid", bob},
        {"reports", "UserID", bob}, {"rptcntls", "RptID", bobRows.report}, {"reflib", "userid", bob},
        {"udfs", "userid", bob}, {"billcode", "UserID", bob}, {"options", "userid", bob}, {"busdev", "userid", bob},
        {"modeling", "userid", bob}, {"extaccess", "userid", bob}, {"extaccess", "extid", bob},
        {"flags", "ContactID", bobRows.contact},
    };
    // A failed check does not end the loop, so one run names every leftover row.
    for (const Gone& g : gone)
        EXPECT_EQ(rowsOf(g.table, g.column, g.id), 0) << g.table << "." << g.column << " = " << g.id;

    // Cleo keeps all of hers; her activity on his data stays, without the links.
    struct Kept {
        const char* table;
        const char* column;
        int id;
        // What is left after the delete, not what prepare() made: Cleo's list and her account's
        // related people began with two rows each and lose Bob's contact, the list of projects
        // loses his project, and the workgroup keeps one of two links. Her two activities are the
        // seeded one and the one on Bob's contact.
        int rows;
    } const kept[] = {
        {"users", "id", cleo, 1}, {"clients", "userid", cleo, 1}, {"files", "ownerid", cleoRows.contact, 3},
        {"trans", "acc_id", cleoRows.account, 1}, {"invoice", "accid", cleoRows.billing, 1},
        {"lists", "UserID", cleo, 2}, {"listmmbr", "ListID", cleoRows.list, 1}, {"listmmbr", "ListID", cleoProjects, 1},
        {"relpple", "accid", cleoRows.account, 1}, {"reminder", "userid", cleo, 2}, {"history", "userid", cleo, 1},
        {"reports", "UserID", cleo, 1}, {"reflib", "userid", cleo, 1}, {"udfs", "userid", cleo, 1},
        {"extaccess", "userid", desk, 1}, {"budgets", "type = 1 AND parentid", cleo, 1},
        {"budgets", "type = 0 AND parentid", cleoRows.billing, 1},
    };
    for (const Kept& k : kept)
        EXPECT_EQ(rowsOf(k.table, k.column, k.id), k.rows) << k.table << "." << k.column << " = " << k.id;
    EXPECT_EQ(count("SELECT client_id FROM reminder WHERE id = ?", {cleoOnBob}), 0);
    EXPECT_EQ(count("SELECT accid FROM reminder WHERE id = ?", {cleoOnBob}), 0);
    // The two zeros above speak of the links only; this makes sure that the activity itself is
    // still there.
    EXPECT_EQ(count("SELECT count(*) FROM reminder WHERE id = ?", {cleoOnBob}), 1);
    EXPECT_FALSE(db().scalar("SELECT ScheduleChanged FROM users WHERE id = ?", {cleo}).isNull())
        << "Cleo's open program reads her changed schedule again";
    // Shows that snapshot() notices a delete, on which the tests that expect equal snapshots
    // depend.
    EXPECT_NE(snapshot(), before);
}

// The owner columns of his contact, list, document, invoice and charge change to Cleo, while the
// rows that hang on them keep their keys. His own working rows, such as settings and reports, are
// deleted as in the other mode.
TEST_P(UserDeletesTest, GivingAwayMovesHisDataAndDeletesHisOwnRows)
{
    ASSERT_EQ(DeleteEmployee(db(), bob, ann, EmployeeData::GiveAway, cleo), DeleteOutcome::Deleted);

    struct Owner {
        const char* name;
        const char* sql;
        int id;
        // Its meaning depends on the query: a user's id, a number of rows (3 for the contact's
        // project, investment and billing files) or the key of a linked row. The file and history
        // rows are expected to hold Bob's id even after his users row has gone.
        int expected;
    } const owners[] = {
        {"his contact goes to Cleo", "SELECT userid FROM clients WHERE id = ?", bobRows.contact, cleo},
        {"his list goes to Cleo", "SELECT UserID FROM lists WHERE id = ?", bobRows.list, cleo},
        {"his document goes to Cleo", "SELECT userid FROM reflib WHERE id = ?", bobRows.document, cleo},
        {"the bill of his contact's account", "SELECT UserID FROM invoice WHERE id = ?", bobRows.invoice, cleo},
        {"the charge of his contact's account", "SELECT userid FROM charges WHERE id = ?", bobRows.charge, cleo},
        {"the files stay with the contact", "SELECT count(*) FROM files WHERE ownerid = ?", bobRows.contact, 3},
        {"the file rows are not rewritten", "SELECT userid FROM files WHERE id = ?", bobRows.account, bob},
        {"the trade stays", "SELECT acc_id FROM trans WHERE id = ?", bobRows.trade, bobRows.account},
        {"the history stays", "SELECT userid FROM history WHERE id = ?", bobRows.history, bob},
        {"the list keeps its members", "SELECT count(*) FROM listmmbr WHERE ListID = ?", bobRows.list, 1},
        {"Cleo's activity keeps its links", "SELECT client_id FROM reminder WHERE id = ?", cleoOnBob, bobRows.contact},
    };
    for (const Owner& o : owners)
        EXPECT_EQ(count(o.sql, {o.id}), o.expected) << o.name;

    // Some of these go although the record around them stays: the type 0 budget hangs on the
    // billing account, which Cleo now has with the contact, yet it is deleted.
    struct Gone {
        const char* table;
        const char* column;
        int id;
    } const gone[] = {
        {"users", "id", bob}, {"reminder", "userid", bob}, {"udfs", "userid", bob}, {"billcode", "UserID", bob},
        {"options", "userid", bob}, {"budgets", "type = 1 AND parentid", bob},
        {"budgets", "type = 0 AND parentid", bobRows.billing},
        {"busdev", "userid", bob}, {"reports", "UserID", bob}, {"rptcntls", "RptID", bobRows.report},
        {"modeling", "userid", bob}, {"extaccess", "userid", bob}, {"extaccess", "extid", bob},
    };
    for (const Gone& g : gone)
        EXPECT_EQ(rowsOf(g.table, g.column, g.id), 0) << g.table << "." << g.column << " = " << g.id;
}

// Other employees' lists lose his contacts, their files and his library
// documents as members: the Total the list of lists shows must count what is
// left, as a record's own delete in the main program keeps it.
TEST_P(UserDeletesTest, DeleteAllLeavesOtherEmployeesListTotalsCountingTheirMembers)
{
    // A library list of Cleo's holding his document and hers.
    const int cleoDocuments = int(db().insertReturningKey(
        "INSERT INTO lists (ListName, ListType, UserID) VALUES ('Cleo documents', 6, ?)", {cleo}));
    for (int document : {bobRows.document, cleoRows.document})
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {cleoDocuments, document});
    // The inserts set no Total. Filling it from the real members first means that a wrong number
    // at the end comes from the delete.
    db().Execute("UPDATE lists SET Total = (SELECT count(*) FROM listmmbr WHERE listmmbr.ListID = lists.id)");
    // A list of contacts, one of projects and one of documents, each with one member of his and
    // one of hers.
    for (int list : {cleoRows.list, cleoProjects, cleoDocuments})
        ASSERT_EQ(count("SELECT Total FROM lists WHERE id = ?", {list}), 2);
    ASSERT_EQ(DeleteEmployee(db(), bob, ann, EmployeeData::DeleteAll, std::nullopt), DeleteOutcome::Deleted);
    EXPECT_EQ(count("SELECT count(*) FROM listmmbr WHERE LstMemID = ?", {bobRows.document}), 0)
        << "his document leaves the library list";
    // Each list should go from 2 to 1. Comparing with a fresh count ties the check to Total
    // itself, whatever members are left.
    for (int list : {cleoRows.list, cleoProjects, cleoDocuments})
        EXPECT_EQ(count("SELECT Total FROM lists WHERE id = ?", {list}),
                  count("SELECT count(*) FROM listmmbr WHERE ListID = ?", {list}))
            << "list " << list;
}

// A record shows its owner's personal fields: the values Bob's personal
// fields held on the records given to Cleo would show under her own field
// on the column, or under the next one she makes there.
TEST_P(UserDeletesTest, GivingAwayEmptiesWhatHisPersonalFieldsHeldOnTheRecordsGiven)
{
    // The seeding already gave Bob a personal field on clntudf.udf1. These add one on projects and
    // one on lists and leave acctudf without, as the case where the value must stay. A table name
    // cannot be bound as a value, hence arg().
    for (const char* table : {"projudf", "listudf"})
        db().Execute(QString("INSERT INTO udfs (Parent, Col, Descrpn, Class, userid) VALUES ('%1', 'udf1', ?, 2, ?)")
                         .arg(table),
                     {QString("Bob's %1").arg(table), bob});
    ASSERT_EQ(DeleteEmployee(db(), bob, ann, EmployeeData::GiveAway, cleo), DeleteOutcome::Deleted);

    struct Cell {
        const char* name;
        const char* table;
        int id;
        // The tag where the value must stay, empty where it must go. Cleo's contact holds its
        // value in the same column as Bob's, so the clearing has to go by record and not empty the
        // whole column.
        const char* expected;
    } const cells[] = {
        {"his personal field on his contact", "clntudf", bobRows.contact, ""},
        {"his personal field on his contact's project", "projudf", bobRows.project, ""},
        {"his personal field on his list", "listudf", bobRows.list, ""},
        {"a shared field on his contact", "clntudf2", bobRows.contact, "Bob"},
        {"a field he kept none of on his account", "acctudf", bobRows.account, "Bob"},
        {"Cleo's personal field on her contact", "clntudf", cleoRows.contact, "Cleo"},
    };
    // COALESCE lets a cleared field be either null or an empty text.
    for (const Cell& c : cells)
        EXPECT_EQ(db().scalar(QString("SELECT COALESCE(udf1, '') FROM %1 WHERE id = ?").arg(c.table), {c.id}).toString(),
                  c.expected)
            << c.name;
}

TEST_P(UserDeletesTest, OtherUsersLibraryEntriesStayShownAndFiledWhereTheirProjectsStay)
{
    // Cleo keeps an entry in Bob's book, and files one document under Bob's
    // project and one under her own.
    const auto entry = [this](int owner, int parent, bool book, int file, const char* title) {
        // A parent or file of 0 means none. Books get DocID 0 and documents 1.
        return int(db().insertReturningKey("INSERT INTO reflib (userid, ParentID, IsBook, FileID, DocID, title) "
                                           "VALUES (?, ?, ?, ?, ?, ?)",
                                           {owner, parent, book, file, book ? 0 : 1, title}));
    };
    // The book comes first, since Cleo's entry needs its key as the parent.
    const int bobsBook = entry(bob, 0, true, 0, "Bob's book");
    const int inBobsBook = entry(cleo, bobsBook, false, 0, "Cleo's note in Bob's book");
    const int onBobsProject = entry(cleo, 0, false, bobRows.project, "Cleo's memo on Bob's project");
    const int onCleosProject = entry(cleo, 0, false, cleoRows.project, "Cleo's memo on her project");

    struct Case {
        EmployeeData data;
        int parentInBook;   // of Cleo's entry in Bob's book
        int fileOfBobs;     // of Cleo's memo on Bob's project
    } const cases[] = {
        // His book and projects go: her entry goes to the top of the library,
        // her memo is filed under no project.
        {EmployeeData::DeleteAll, 0, 0},
        // His book goes to Cleo and his projects stay with his contacts.
        {EmployeeData::GiveAway, bobsBook, bobRows.project},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data == EmployeeData::DeleteAll ? "delete all" : "give away");
        // Each case on the office as it was: the transaction is never committed.
        DBase::Transaction tx(db());
        // The delete runs inside the outer transaction, which ends with each pass of the loop;
        // that is how the second case finds Bob, his book and his projects again. Cleo is passed
        // in both modes, and the delete of all data must end with Deleted all the same.
        ASSERT_EQ(DeleteEmployee(db(), bob, ann, c.data, cleo), DeleteOutcome::Deleted);
        EXPECT_EQ(count("SELECT ParentID FROM reflib WHERE id = ?", {inBobsBook}), c.parentInBook);
        EXPECT_EQ(count("SELECT FileID FROM reflib WHERE id = ?", {onBobsProject}), c.fileOfBobs);
        // Her memo on her own project is the control: it keeps its file in both modes.
        EXPECT_EQ(count("SELECT FileID FROM reflib WHERE id = ?", {onCleosProject}), cleoRows.project);
        // Cleo starts with 4 entries: her seeded document and the three made above. A give-away
        // adds Bob's seeded document and his book, which makes 6.
        EXPECT_EQ(count("SELECT count(*) FROM reflib WHERE userid = ?", {cleo}), c.data == EmployeeData::DeleteAll ? 4 : 6);
    }
}

TEST_P(UserDeletesTest, ADeletedEmployeeIsLoggedOffWhereverHeIsLoggedOn)
{
    // Bob is logged on at two workstations and Cleo at one.
    const QDateTime now = QDateTime::currentDateTime().addSecs(-60);
    // Bob's two rows differ only by a second in lt, so each workstation has a row of its own. The
    // times lie a minute back, which keeps the later one in the past too.
    for (const auto& [user, when] : {std::pair{bob, now}, std::pair{bob, now.addSecs(1)}, std::pair{cleo, now}})
        db().Execute("INSERT INTO rts (lt, uid) VALUES (?, ?)", {when, user});
    // Plays the program at one of Bob's workstations: its logon time is that of the later of his
    // two rows.
    Session bobs;
    bobs.VisibleUsers = {{QStringLiteral("Bob"), bob, int(UserKind::Employee), false}};
    bobs.LogonTime = now.addSecs(1);
    // Has to hold before the delete, otherwise the false at the end would prove nothing.
    ASSERT_TRUE(bobs.compareSessionRow(second()));

    for (const EmployeeData data : {EmployeeData::GiveAway, EmployeeData::DeleteAll}) {
        SCOPED_TRACE(data == EmployeeData::GiveAway ? "give away" : "delete all");
        const int id = data == EmployeeData::GiveAway ? bob : cleo;
        ASSERT_EQ(DeleteEmployee(db(), id, ann, data, data == EmployeeData::GiveAway ? std::optional<int>(cleo) : std::nullopt),
                  DeleteOutcome::Deleted);
        EXPECT_EQ(rowsOf("rts", "uid", id), 0);
    }
    // Nothing told this session of the delete: it has to find out by comparing itself with the
    // stored rows, and then mark itself as terminated.
    EXPECT_FALSE(bobs.compareSessionRow(second()));
    EXPECT_TRUE(bobs.SessionTerminated);
}

TEST_P(UserDeletesTest, MessagesToADeletedEmployeeGoWithHimThoseHeSentStay)
{
    // The column is called "to", a reserved word in SQL, so its name goes through
    // SqlDialect::identifier() here and in the checks.
    const QString sql = "INSERT INTO message (clientid, whofrom, message, " + SqlDialect::identifier("to") +
                        ", viewed) VALUES (0, ?, ?, ?, ?)";
    for (const EmployeeData data : {EmployeeData::GiveAway, EmployeeData::DeleteAll}) {
        SCOPED_TRACE(data == EmployeeData::GiveAway ? "give away" : "delete all");
        const int id = data == EmployeeData::GiveAway ? bob : cleo;
        // Gets the message he sent and must outlive this round: Cleo while Bob is deleted, Ann
        // once Cleo herself goes.
        const int other = data == EmployeeData::GiveAway ? cleo : ann;
        // One message already viewed and one not: both must go.
        db().Execute(sql, {"Ann", "read", id, true});
        db().Execute(sql, {"Ann", "unread", id, false});
        // The sender is stored by name and not by id, so this row does not point to his users row
        // by key.
        db().Execute(sql, {data == EmployeeData::GiveAway ? "Bob" : "Cleo", "from him", other, false});
        ASSERT_EQ(DeleteEmployee(db(), id, ann, data, data == EmployeeData::GiveAway ? std::optional<int>(cleo) : std::nullopt),
                  DeleteOutcome::Deleted);
        EXPECT_EQ(rowsOf("message", SqlDialect::identifier("to"), id), 0);
        // The text is the same in both rounds, so the receiver has to be part of the query: the
        // second round counts the message to Ann, not the one Bob sent to Cleo.
        EXPECT_EQ(count("SELECT count(*) FROM message WHERE message = 'from him' AND " + SqlDialect::identifier("to") +
                            " = ?",
                        {other}),
                  1);
    }
}

// Flags addressed to a deleted employee stayed, addressed to nobody: no
// employee's "Print Flagged Mailings" listed them again.
TEST_P(UserDeletesTest, TheMailingsHeWasToPrintGoToTheReceiverOrWithHim)
{
    const QString sql = "INSERT INTO flags (UserID, ContactID, Document) VALUES (?, ?, ?)";
    struct Case {
        const char* name;
        EmployeeData data;
        int deleted;
        std::optional<int> receiver;
        // Someone who stays in this round; a flag addressed to them must be left alone.
        int other;
    } const cases[] = {
        {"give away", EmployeeData::GiveAway, bob, cleo, cleo},
        {"delete all", EmployeeData::DeleteAll, cleo, std::nullopt, ann},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A contact of Ann's outlasts both deletes, so what becomes of its flags depends on who
        // was to print them and not on the contact.
        const int annsContact = int(db().insertReturningKey("INSERT INTO clients (Name, userid) VALUES ('Ann''s', ?)", {ann}));
        const EmployeeRows& his = c.deleted == bob ? bobRows : cleoRows;
        db().Execute(sql, {c.deleted, annsContact, "for his hands"});
        // Here the contact itself changes hands or goes with him, according to the case.
        db().Execute(sql, {c.deleted, his.contact, "his own contact"});
        db().Execute(sql, {c.other, annsContact, "for another"});
        ASSERT_EQ(DeleteEmployee(db(), c.deleted, ann, c.data, c.receiver), DeleteOutcome::Deleted);
        EXPECT_EQ(rowsOf("flags", "UserID", c.deleted), 0);
        struct Flag { const char* document; int rows; int printer; };
        // With a receiver both of his flags stay and name the receiver: one row each, printer
        // Cleo. Without one both go, and the printer 0 is not looked at, because the loop reads
        // UserID only where a row is expected.
        const Flag expected[] = {
            {"for his hands", c.receiver ? 1 : 0, c.receiver.value_or(0)},
            {"his own contact", c.receiver ? 1 : 0, c.receiver.value_or(0)},
            {"for another", 1, c.other},
        };
        for (const Flag& f : expected) {
            SCOPED_TRACE(f.document);
            EXPECT_EQ(count("SELECT count(*) FROM flags WHERE Document = ?", {f.document}), f.rows);
            if (f.rows) {
                EXPECT_EQ(count("SELECT UserID FROM flags WHERE Document = ?", {f.document}), f.printer);
            }
        }
        // The checks search by Document, and the texts are the same in both rounds, so the flags
        // on this contact are removed before the next.
        db().Execute("DELETE FROM flags WHERE ContactID = ?", {annsContact});
    }
}

TEST_P(UserDeletesTest, RefusalsChangeNothing)
{
    // Branches and workgroups have rows in users like employees, so finding the id there is not
    // enough for a delete to go ahead.
    const int branch = addUser("North", "na", "na", 1, UserKind::Branch);
    struct Case {
        const char* name;
        int id;
        EmployeeData data;
        std::optional<int> receiver;
        // An id of the wrong kind is refused like a missing one: Gone for the one to delete,
        // NoReceiver for the one to receive. The cases with 9999 count on no users row having that
        // id.
        DeleteOutcome outcome;
    } const cases[] = {
        {"the administrator himself", ann, EmployeeData::DeleteAll, std::nullopt, DeleteOutcome::Self},
        {"give away to nobody", bob, EmployeeData::GiveAway, std::nullopt, DeleteOutcome::NoReceiver},
        {"give away to himself", bob, EmployeeData::GiveAway, bob, DeleteOutcome::NoReceiver},
        {"give away to a workgroup", bob, EmployeeData::GiveAway, desk, DeleteOutcome::NoReceiver},
        {"give away to a deleted employee", bob, EmployeeData::GiveAway, 9999, DeleteOutcome::NoReceiver},
        {"an employee already gone", 9999, EmployeeData::DeleteAll, std::nullopt, DeleteOutcome::Gone},
        {"a workgroup is no employee", desk, EmployeeData::DeleteAll, std::nullopt, DeleteOutcome::Gone},
        {"a branch is no employee", branch, EmployeeData::DeleteAll, std::nullopt, DeleteOutcome::Gone},
    };
    for (const Case& c : cases) {
        // Taken again for each case, so a change is reported under the case that made it.
        const QStringList before = snapshot();
        EXPECT_EQ(DeleteEmployee(db(), c.id, ann, c.data, c.receiver), c.outcome) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

// Breaks off the delete from inside, by throwing from the progress callback.
TEST_P(UserDeletesTest, AFailureHalfWayLeavesTheOfficeAsItWas)
{
    for (EmployeeData data : {EmployeeData::DeleteAll, EmployeeData::GiveAway}) {
        // The last steps before the users row (the two of the automation
        // scripts are passed over on this schema).
        const int steps = int(employeeCascade(data).size());
        // Early, middle and late: with 50 steps these would be 1, 25 and 47. Each must be a count
        // that the delete really reports; beyond the last one nothing would be thrown and
        // EXPECT_THROW would fail.
        for (int failAt : {1, steps / 2, steps - 3}) {
            const QStringList before = snapshot();
            const auto failing = [failAt](int done, int) {
                if (done == failAt)
                    throw DbError(DbError::Kind::Other, QStringLiteral("injected failure"));
            };
            EXPECT_THROW(DeleteEmployee(db(), bob, ann, data, cleo, failing), DbError)
                << "fail at " << failAt << " of " << steps;
            EXPECT_EQ(snapshot(), before) << "fail at " << failAt << " of " << steps;
            // The failed delete must also end its transaction; one left open would enclose the
            // next round.
            EXPECT_EQ(db().transactionDepth(), 0);
        }
    }
}

TEST_P(UserDeletesTest, ProgressCountsEveryStatement)
{
    QList<int> seen;
    int total = 0;
    ASSERT_EQ(DeleteEmployee(db(), bob, ann, EmployeeData::DeleteAll, std::nullopt,
                             [&](int done, int all) {
                                 seen << done;
                                 total = all;
                             }),
              DeleteOutcome::Deleted);
    // Both variables are filled by the callback, so a total above 40 also means that seen is not
    // empty, which first() and last() need.
    ASSERT_GT(total, 40);
    // One call with 0 and then one for each statement: a total of 45 would mean 46 calls, the
    // first with 0 and the last with 45.
    EXPECT_EQ(seen.size(), total + 1);
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), total);
}

TEST_P(UserDeletesTest, AWorkgroupOrEquipmentGoesWithItsLinksAndActivities)
{
    struct Case {
        const char* name;
        int id;
        UserKind kind;
        // The employees prepare() linked to the row: their schedules are affected by its delete,
        // so they must be stamped.
        QList<int> stamped;
    } const cases[] = {
        {"workgroup", desk, UserKind::Workgroup, {bob, cleo}},
        {"equipment", projector, UserKind::Equipment, {bob}},
    };
    for (const Case& c : cases) {
        // An earlier delete may have stamped users, as the first round does Bob. Emptying the
        // stamps ties those found below to this delete.
        db().Execute("UPDATE users SET ScheduleChanged = NULL");
        db().Execute("INSERT INTO reminder (userid, theText) VALUES (?, 'booked')", {c.id});
        // Counted before the delete and without this row's own activities, so it is the number
        // that must remain.
        const int others = count("SELECT count(*) FROM reminder WHERE userid <> ?", {c.id});
        EXPECT_EQ(DeleteScheduleRow(db(), c.id, int(c.kind), ann), DeleteOutcome::Deleted) << c.name;
        EXPECT_EQ(rowsOf("users", "id", c.id), 0) << c.name;
        EXPECT_EQ(rowsOf("extaccess", "userid", c.id), 0) << c.name;
        EXPECT_EQ(rowsOf("reminder", "userid", c.id), 0) << c.name;
        EXPECT_EQ(count("SELECT count(*) FROM reminder"), others) << c.name << ": other activities stay";
        for (int user : c.stamped)
            EXPECT_FALSE(db().scalar("SELECT ScheduleChanged FROM users WHERE id = ?", {user}).isNull())
                << c.name << ": user " << user;
        // Ann does the deleting but is not linked to the row, so she gets no stamp.
        EXPECT_TRUE(db().scalar("SELECT ScheduleChanged FROM users WHERE id = ?", {ann}).isNull()) << c.name;
        EXPECT_EQ(DeleteScheduleRow(db(), c.id, int(c.kind), ann), DeleteOutcome::Gone) << c.name << ": again";
    }
    EXPECT_EQ(rowsOf("users", "id", bob), 1);
    // The kind has to match as well as the id: Bob's id asked for as a workgroup is reported as
    // Gone, and his row stays.
    EXPECT_EQ(DeleteScheduleRow(db(), bob, int(UserKind::Workgroup), ann), DeleteOutcome::Gone) << "an employee is no workgroup";
    EXPECT_EQ(rowsOf("users", "id", bob), 1);
}

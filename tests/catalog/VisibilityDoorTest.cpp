// Whose records a user sees, asked of every road that loads records: each
// must give the same answer as the one visibility rule.

#include "support/QtPrinters.h"

#include "ListFixture.h"

#include "catalog/ListSelection.h"
#include "catalog/ListStore.h"
#include "controls/RecordGridModel.h"
#include "controls/RecordResolver.h"
#include "foundation/RecSet.h"
#include "foundation/Rights.h"
#include "foundation/Session.h"
#include "shell/BusinessCard.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"
#include "controls/RecordLookups.h"
#include "shell/OwnerFiles.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

// Me is the session's user, Colleague is among the users the session may see, and Stranger is not.
// The tests tell visible from hidden records by these three owners.
constexpr int Me = 5, Colleague = 7, Stranger = 9;

// The session's access, as the program hands it to the Find dialog.
class AccessOf : public shell::RecordAccess {
public:
    explicit AccessOf(const Session& s) : m_session(s) {}
    int userId() const override { return m_session.userId(); }
    bool hasRight(Right right) const override { return m_session.Rights(right); }
    // The same rule the tests pass directly as a Visibility, so roads that take an access and
    // roads that take a Visibility are asked the same question.
    Visibility visibility() const override { return Visibility::of(m_session); }
    QString employeeName(int) const override { return {}; }

private:
    // Held by reference, so the Session must outlive this object; the tests keep it in a named
    // variable for that reason.
    const Session& m_session;
};

// Sets up one contact for each of the three owners, accounts for Ann and Hal, and a list for each
// owner. The tests then ask different roads for these records and compare the answers with what
// the session's user may see.
class VisibilityDoorTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        db().setCurrentUserId(Me);
        // The three names share the word "Sable", so one search text or list condition matches
        // them all and what is missing from a result was held back by visibility.
        ann = contact("Sable Ann", Me);
        bob = contact("Sable Bob", Colleague);
        hal = contact("Sable Hal", Stranger);
        // The accounts are made after their owners and before the relpple rows, since each step
        // uses the keys returned by the one before.
        annAccount = file("A-ANN", ann);
        halAccount = file("A-HAL", hal);
        // Ann is a related person of the stranger's account, Hal of Ann's.
        db().Execute("INSERT INTO relpple (accid, clientid, relation) VALUES (?, ?, 0)", {halAccount, ann});
        db().Execute("INSERT INTO relpple (accid, clientid, relation) VALUES (?, ?, 0)", {annAccount, hal});
        for (int owner : {Me, Colleague, Stranger})
            db().Execute("INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES (?, 0, ?, 0, 0)",
                         {QStringLiteral("List of %1").arg(owner), owner});
    }

    /// A session of user 5 who also sees employee 7 and a workgroup; `all`
    /// gives the right to see every contact.
    static Session sessionOf(bool all)
    {
        Session s;
        s.CurrentLogon = QStringLiteral("me");
        // Every place starts as granted and the right to see all contacts alone is then varied, so
        // a difference between the two cases comes from that right.
        QString rights(245, u'1');
        rights[rightIndex(Right::AccessAllClientsAndNonClients)] = all ? u'1' : u'0';
        s.rights.setLevelRights(rights);
        // Owner 9 is missing here, which is what hides Hal when the right is off. Workgroup 12
        // owns none of the test's records.
        s.VisibleUsers = {{"Me", Me, 0, false}, {"Team", 12, 1, true}, {"Colleague", Colleague, 0, false}};
        return s;
    }

    // Returns the new contact's key, which the row in clntudf shares. Each contact gets a
    // telephone number, so an empty answer for a hidden one's phones is not due to missing data.
    int contact(const QString& name, int owner)
    {
        const int id = int(db().insertReturningKey(
            "INSERT INTO clients (Name, Surname, userid, PersType, PHome) VALUES (?, ?, ?, 'Client', '555')",
            {name, name, owner}));
        db().Execute("INSERT INTO clntudf (id) VALUES (?)", {id});
        return id;
    }
    int file(const QString& number, int owner)
    {
        return int(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid, title) VALUES (2, ?, ?, ?)",
                                           {number, owner, number}));
    }

    /// The keys of the rows a record grid of `table` shows for `owner`, and the texts of its second column.
    std::pair<QSet<int>, QStringList> grid(const Visibility& visibility, const QString& table, const QString& ownerColumn,
                                          int owner, int secondType = 0, const QString& secondColumn = "id")
    {
        // A fresh model for each call, so no rows or settings carry over. Table, columns,
        // visibility and owner are all set before FillGrid loads the rows.
        controls::RecordGridModel model(db());
        // Watches the model for breaches of the item model contract while it fills; in this mode
        // it logs them as warnings and does not fail the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.config().table = table;
        model.config().ownerColumn = ownerColumn;
        model.addColumn({"", "id", 1, 0, 2});
        model.addColumn({"Second", secondColumn, secondType});
        model.setVisibility(visibility);
        model.setOwnerId(owner);
        model.FillGrid(true, 0, true);
        QSet<int> keys;
        QStringList texts;
        for (int r = 0; r < model.dataRowCount(); ++r) {
            keys << model.key(r).toInt();
            // Column 1 is the second column added above. With the type 16 used for
            // relpple.clientid its text is the contact's name and not the key, so a name that
            // slips through can be seen.
            texts << model.cellText(r, 1);
        }
        return {keys, texts};
    }

    test::ListDictionary t;
    test::ScriptedMessages messages;
    int ann = 0, bob = 0, hal = 0, annAccount = 0, halAccount = 0;
};
TAVRELL_BOTH_ENGINES(VisibilityDoorTest);

TEST_P(VisibilityDoorTest, FindLookupListGridAndLoadByIdSeeTheSameContacts)
{
    struct Case {
        const char* name;
        bool all;
        QSet<int> expected;
    };
    // Ann belongs to the user and Bob to the colleague, so both are expected either way; Hal joins
    // them when the right is on.
    const Case cases[] = {
        {"own and a colleague's", false, {ann, bob}},
        {"the right to see every contact", true, {ann, bob, hal}},
    };
    for (const Case& c : cases) {
        const Session session = sessionOf(c.all);
        const Visibility visibility = Visibility::of(session);
        const AccessOf access(session);

        QSet<int> find;
        for (const shell::FoundRow& row : shell::FindSearch::search(db(), access, RecordKind::Contact, 0, 0, {}, "Sable"))
            find << row.id;

        QSet<int> lookup, grids, byId, cards;
        // The scope offers no employees, so the lookup has the visibility alone to go by.
        controls::LookupScope scope{{}, visibility};
        for (int id : {ann, bob, hal}) {
            // Read straight from the table, past the visibility rule, so that the lookup is asked
            // for Hal's exact name even when he is hidden.
            const QString name = db().scalar("SELECT Name FROM clients WHERE id = ?", {id}).toString();
            if (controls::ResolveRecordName(db(), RecordKind::Contact, name, scope) == id)
                lookup << id;
            // The entry belongs to the session's user even when the contact is Hal. A grid that
            // judged by the entry's own userid would show it; the contact's owner has to decide.
            db().Execute("INSERT INTO history (client_id, theText, userid) VALUES (?, 'Called', ?)", {id, Me});
            if (!grid(visibility, "history", "client_id", id).first.isEmpty())
                grids << id;
            // Leaves history as it was found, for the next contact and the next case.
            db().Execute("DELETE FROM history WHERE client_id = ?", {id});
            if (shell::FindSearch::recordAvailable(db(), access, RecordKind::Contact, id))
                byId << id;
            if (shell::ReadBusinessCard(db(), visibility, id))
                cards << id;
        }

        ListDefinition everyone;
        everyone.tableFlags = 0x61;
        everyone.conditions = {t.condition("clients", "Surname", "ANY", "Sable")};
        ListStore store(db(), t.dd, visibility);
        // The run hands back a query, not the contacts themselves; it is opened below with its own
        // parameters, and its keyColumn names the column that holds the contact's key.
        const ListRun run = store.RunListQuery(everyone);
        QSet<int> list;
        for (auto rs = db().OpenRecordset(run.query.sql, run.query.params); !rs->eof(); rs->MoveNext())
            list << rs->Cols(run.query.keyColumn).toInt();

        EXPECT_EQ(find, c.expected) << c.name << ": Find";
        EXPECT_EQ(lookup, c.expected) << c.name << ": lookup field";
        EXPECT_EQ(list, c.expected) << c.name << ": list run";
        EXPECT_EQ(grids, c.expected) << c.name << ": grid";
        EXPECT_EQ(byId, c.expected) << c.name << ": load by id";
        EXPECT_EQ(cards, c.expected) << c.name << ": business card";
    }
}

TEST_P(VisibilityDoorTest, ARestrictedUserMeetsNoHiddenContactAnywhere)
{
    const Session session = sessionOf(false);
    const Visibility visibility = Visibility::of(session);

    // The accounts grid of Ann: her own account, not the stranger's she is related to.
    EXPECT_EQ(grid(visibility, "files", "ownerid", ann).first, QSet<int>{annAccount});
    // The same grid without the restriction shows both accounts, so the missing one above was
    // hidden and not simply absent. The related people below are checked in the same way.
    EXPECT_EQ(grid(Visibility::everyone(), "files", "ownerid", ann).first, (QSet<int>{annAccount, halAccount}));

    // The related people of Ann's account: Hal is neither listed nor named.
    const auto related = grid(visibility, "relpple", "accid", annAccount, 16, "clientid");
    EXPECT_TRUE(related.first.isEmpty()) << related.second.join(", ").toStdString();
    EXPECT_EQ(grid(Visibility::everyone(), "relpple", "accid", annAccount, 16, "clientid").second,
              QStringList{"Sable Hal"});

    // The business card of the hidden contact, asked for by id.
    EXPECT_FALSE(shell::ReadBusinessCard(db(), visibility, hal));
    EXPECT_TRUE(shell::ReadBusinessCard(db(), visibility, ann));

    // The lookups by id and by name.
    EXPECT_EQ(controls::GetContactName(db(), visibility, hal), "");
    EXPECT_EQ(controls::GetContactName(db(), visibility, bob), "Sable Bob");
    QString phones;
    // Hal has the number 555 on file, so both the returned text and the output argument have to be
    // held back.
    EXPECT_EQ(controls::GetContactPhones(db(), visibility, hal, phones), "");
    EXPECT_EQ(phones, "");
    EXPECT_EQ(controls::GetFileAccNum(db(), visibility, halAccount), "");
    EXPECT_EQ(controls::GetFileAccNum(db(), visibility, annAccount), "A-ANN");
    // An exact name or account number of a hidden record resolves to 0, while A-ANN two lines on
    // still gives its key.
    EXPECT_EQ(controls::ResolveRecordName(db(), RecordKind::Contact, "Sable Hal", {{}, visibility}), 0);
    EXPECT_EQ(controls::ResolveRecordName(db(), RecordKind::Account, "A-HAL", {{}, visibility}), 0);
    EXPECT_EQ(controls::ResolveRecordName(db(), RecordKind::Account, "A-ANN", {{}, visibility}), annAccount);
    const AccessOf access(session);
    EXPECT_TRUE(shell::OwnerFiles(db(), access, hal).isEmpty());

    // The lists of an employee the user cannot see.
    ListSelection selection(db(), visibility);
    // "List of 9" is in the table, so the empty answer comes from visibility.
    EXPECT_TRUE(selection.fill(Stranger).isEmpty());
    // Asserted, because first() on an empty result would be invalid.
    ASSERT_EQ(selection.fill(Colleague).size(), 1);
    EXPECT_EQ(selection.fill(Colleague).first().name, "List of 7");
    QStringList names;
    // Owner 0 asks for the lists of all employees, which still means those the user may see: 5 and
    // 7, not 9.
    for (const ListSelection::Item& item : selection.fill(0))
        names << item.name;
    EXPECT_EQ(names, (QStringList{"List of 5", "List of 7"}));
}

TEST_P(VisibilityDoorTest, EveryGridRowSourceHidesTheStrangersRecords)
{
    const Visibility visibility = Visibility::of(sessionOf(false));
    struct Source {
        const char* table;
        const char* ownerColumn;
        const char* insert;  // one row for the owner bound first
        // Tells whether ownerColumn holds an account's key or a contact's. For an account,
        // visibility has to be worked out through the contact who owns it.
        bool ofAccount;
    };
    const Source sources[] = {
        {"history", "client_id", "INSERT INTO history (client_id, theText) VALUES (?, 'x')", false},
        {"reminder", "client_id", "INSERT INTO reminder (client_id, theText) VALUES (?, 'x')", false},
        {"flags", "ContactID", "INSERT INTO flags (ContactID, UserID, Document) VALUES (?, 5, 'x')", false},
        {"files", "ownerid", "INSERT INTO files (ownerid, intype, accnum) VALUES (?, 1, 'P-1')", false},
        {"relpple", "accid", "INSERT INTO relpple (accid, clientid) VALUES (?, ?)", true},
        {"reldocs", "accid", "INSERT INTO reldocs (accid, attach) VALUES (?, 'x')", true},
        {"trans", "acc_id", "INSERT INTO trans (acc_id, prod_id) VALUES (?, 1)", true},
        {"balance", "accid", "INSERT INTO balance (accid, bal_type) VALUES (?, 0)", true},
        {"charges", "accid", "INSERT INTO charges (accid, iid, code) VALUES (?, 0, 'x')", true},
        {"invoice", "accid", "INSERT INTO invoice (accid, INumber) VALUES (?, 'I-1')", true},
    };
    // The crossed relations from SetUp would upset the counts. With Hal still related to Ann's
    // account, adding Ann would give two rows for everyone but one for the user, and the two could
    // not be compared.
    db().Execute("DELETE FROM relpple");
    for (const Source& s : sources) {
        for (int contact : {ann, hal}) {
            const int owner = s.ofAccount ? (contact == ann ? annAccount : halAccount) : contact;
            QVariantList values{owner};
            // The relpple statement has a second placeholder, for the related person. It is the
            // account's own owner here, so account and person are both visible or both hidden.
            if (QString::fromLatin1(s.table) == "relpple")
                values << contact;
            db().Execute(QString::fromLatin1(s.insert), values);
            const bool visible = contact == ann;
            const int shown = int(grid(visibility, s.table, s.ownerColumn, owner).first.size());
            const int all = int(grid(Visibility::everyone(), s.table, s.ownerColumn, owner).first.size());
            // Without this a source that returned nothing at all would pass for the hidden
            // contact, as 0 equals 0. It is not an exact count, because files already holds the
            // accounts from SetUp.
            EXPECT_GE(all, 1) << s.table;
            // For Ann the restricted grid must match the unrestricted one, so hiding too much
            // fails as well as hiding too little.
            EXPECT_EQ(shown, visible ? all : 0) << s.table << (visible ? ": own contact" : ": hidden contact");
        }
    }
}

} // namespace

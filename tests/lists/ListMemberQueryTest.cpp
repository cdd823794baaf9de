/*
 * Builds lists in a test database, opens their members through BuildListSQL, and checks which rows
 * come back, in what order and under which column names. Most tests follow one path: insert rows
 * and listmmbr entries, make a ListStore with a given Visibility, open the list, then compare the
 * ids read from the cursor and the columns reported as dropped. Later tests go through ListStore
 * itself to save, run and store a list with holdings conditions, and through the two readers that
 * show list names. The TEST_P cases depend on the office fixture and its seeded contacts, while
 * the plain TEST cases at the end check the command, status mask and rights functions with no
 * office behind them.
 */
#include "support/RightNumber.h"
#include "ListsFixture.h"

#include "catalog/ListHoldings.h"
#include "catalog/ListSelection.h"
#include "catalog/ListStore.h"
#include "foundation/RecSet.h"
#include "lists/ListCatalogue.h"
#include "lists/ListMemberQuery.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::lists;

namespace {

class ListMemberQueryTest : public test::ListsOffice {
protected:
    // Reads the key column of each row by walking the cursor from the start, and gives an empty
    // list when no recordset was opened. The cursor is left at the end, so a test that reads a
    // column afterwards must call MoveFirst again.
    QList<qint32> ids(OpenedMembers& opened, const QString& key = "clientsid")
    {
        QList<qint32> out;
        if (!opened.members)
            return out;
        for (opened.members->MoveFirst(); !opened.members->eof(); opened.members->MoveNext())
            out << opened.members->Cols(key).toInt();
        return out;
    }
    // Both ends are included, so range(1, 40) holds 40 ids. An empty std::function tests as false,
    // which is why leaving out keep accepts every id.
    static QList<qint32> range(int first, int last, std::function<bool(int)> keep = {})
    {
        QList<qint32> out;
        for (int id = first; id <= last; ++id)
            if (!keep || keep(id))
                out << id;
        return out;
    }
    // Contacts owned by Pat or Sam are visible to this user and Lee's are not, which is what the
    // hidden rows in the tests below rely on.
    const Visibility viewer = Visibility::owners({Pat, Sam});
};

// Surnames fall as ids rise, so an ascending surname order must return 40 down to 1 and a
// descending one 1 up to 40. That makes a lost or reversed order visible, since neither result can
// be mistaken for the other.
TEST_P(ListMemberQueryTest, MembersComeFromListmmbrWithStatusesVisibilityAndStoredOrder)
{
    struct Case {
        const char* name;
        QString sql;
        QList<int> statuses;
        QList<qint32> expected;  ///< in order when the stored text orders them
        bool ordered;
    };
    // The expected sets take a member's status to be its id modulo 8: status 0 gives 8, 16, 24, 32
    // and 40, while statuses 1 and 2 together give 1, 2, 9, 10 and so on. An empty status list
    // means no status filter.
    const QList<Case> cases{
        {"no stored text: every visible member", {}, {}, range(1, 40), false},
        {"status None only", {}, {0}, range(1, 40, [](int id) { return id % 8 == 0; }), false},
        {"statuses 1 and 2", {}, {1, 2}, range(1, 40, [](int id) { return id % 8 == 1 || id % 8 == 2; }), false},
        {"stored conditions are not run, its order is",
         "SELECT clients.id as clientsid FROM clients WHERE ((clients.Surname LIKE 'Nobody')) ORDER BY clients.Surname ASC",
         {}, [] { QList<qint32> r = range(1, 40); std::reverse(r.begin(), r.end()); return r; }(), true},
        {"descending stored order: surnames run against the ids",
         "SELECT clients.id as clientsid FROM clients WHERE ((clients.id > 0)) ORDER BY clients.Surname DESC",
         {}, range(1, 40), true},
    };
    ListStore store(db(), t.dd, viewer);
    for (const Case& c : cases) {
        // Each case gets a list of its own, so members added for one case cannot show up in the
        // next.
        const qint32 list = addList(c.name, ltContacts, Pat, c.sql);
        addMembers(list, 1, 40);
        addMembers(list, Contacts + 1, Contacts + 3);  // Lee's: never shown
        OpenedMembers opened = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), list, {}, c.statuses);
        QList<qint32> got = ids(opened);
        // The count must match the rows that can be read, so it has to leave out the three hidden
        // members as well.
        EXPECT_EQ(opened.count, got.size()) << c.name;
        // Without a stored order the row sequence is not part of the check, so the ids are sorted
        // before the comparison. Ordered cases are compared exactly as they were read.
        if (!c.ordered)
            std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_TRUE(opened.dropped.isEmpty()) << c.name;
        // ids() has run the cursor to its end, so it goes back to the first row before a column is
        // read.
        opened.members->MoveFirst();
        ASSERT_FALSE(opened.members->eof()) << c.name;
        EXPECT_EQ(opened.members->Cols("clientsSurname").toString(),
                  QStringLiteral("S%1").arg(Contacts - got.first(), 3, 10, QChar('0')))
            << c.name << ": the default columns of a contacts list";
    }
}

// The five members span three owners: Contacts - 1 is Pat's, Contacts is Sam's and the next three
// are Lee's. Opening the same list with Visibility::everyone returns all five, which shows that
// visibility removed the other four and not a missing row.
TEST_P(ListMemberQueryTest, AMemberOfAnEmployeeTheUserMayNotSeeIsLeftOut)
{
    const qint32 list = addList("Mixed", ltContacts, Pat);
    addMembers(list, Contacts - 1, Contacts + 3);
    ListStore store(db(), t.dd, Visibility::owners({Pat}));
    OpenedMembers opened = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), list, {});
    EXPECT_EQ(ids(opened), (QList<qint32>{Contacts - 1})) << "Sam's member and Lee's three are left out for a user who sees Pat's";
    ListStore all(db(), t.dd, Visibility::everyone());
    OpenedMembers everyone = BuildListSQL(db(), all, t.dd, MapsByAlias(t.dd), list, {});
    EXPECT_EQ(everyone.count, 5);
}

// A column that cannot be resolved costs only itself: the three members still open and the loss is
// reported in dropped. An order by an unknown column is dropped in the same way, and is listed
// after the columns.
TEST_P(ListMemberQueryTest, AColumnTheSchemaNoLongerHasOpensWithANote)
{
    const qint32 list = addList("Old", ltContacts, Pat,
                                "SELECT clients.id as clientsid FROM clients WHERE ((clients.id > 0)) ORDER BY clients.Gone ASC");
    addMembers(list, 1, 3);
    addOutput(list, 1, "clients", "Surname");
    addOutput(list, 2, "clients", "Dropped");
    ListStore store(db(), t.dd, viewer);
    OpenedMembers opened = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), list, {});
    EXPECT_EQ(opened.count, 3);
    EXPECT_EQ(opened.dropped, (QStringList{"clients.Dropped", "the order by clients.Gone"}));
    EXPECT_TRUE(opened.note().contains("clients.Dropped")) << opened.note().toStdString();

    // A field the catalogue still has but the database lost.
    FieldMap columns;
    // This overload takes its columns straight from the caller, with no dictionary check first, so
    // the missing column is found only against the database itself. It is then reported by its
    // caption, "Vanished Field", and not as table and field, while Surname beside it must still be
    // filled.
    columns.AddField("Surname", "Last Name", FieldType::Text, {.table = "clients"});
    columns.AddField("Vanished", "Vanished Field", FieldType::Text, {.table = "clients"});
    OpenedMembers direct = BuildListSQL(db(), store, list, columns);
    EXPECT_EQ(direct.count, 3);
    EXPECT_TRUE(direct.dropped.contains("Vanished Field"));
    EXPECT_FALSE(direct.members->ColsNoErr("clientsSurname").toString().isEmpty());
}

// The caller passes the text from SELECT up to and including FROM, and the member query supplies
// the rest. A column named clients.Name is read back as clientsName, the table and field run
// together.
TEST_P(ListMemberQueryTest, ACallersSelectListIsCheckedAgainstTheCatalogue)
{
    const qint32 list = addList("Picked", ltContacts, Pat);
    addMembers(list, 1, 2);
    ListStore store(db(), t.dd, viewer);
    OpenedMembers opened = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), list, "SELECT clients.id, clients.Name FROM ");
    ASSERT_EQ(opened.count, 2);
    EXPECT_EQ(opened.members->Cols("clientsName").toString().left(1), "N");
    // The three refused texts are an unknown column, a second statement and a subquery. Each must
    // throw ListError and return no recordset.
    for (const char* refused : {"SELECT clients.NoSuch FROM ", "SELECT 1; DROP TABLE clients FROM ",
                                "SELECT (SELECT password FROM users) FROM "}) {
        EXPECT_THROW(BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), list, QString::fromLatin1(refused)), ListError)
            << refused;
    }
    // The full row count shows that the refused DROP never reached the database.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM clients").toInt(), Contacts + 3);
}

// Products have no owner to filter on, so a user limited to Lee's records still sees both members
// of Pat's list. The status filter does apply: asking for status 3 leaves only the second product.
TEST_P(ListMemberQueryTest, ProductListsShowEveryProductMember)
{
    const qint32 p1 = qint32(db().insertReturningKey("INSERT INTO products (symbol, secname) VALUES (?, ?)", {"AAA", "A"}));
    const qint32 p2 = qint32(db().insertReturningKey("INSERT INTO products (symbol, secname) VALUES (?, ?)", {"BBB", "B"}));
    const qint32 list = addList("Products", ltProducts, Pat);
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0), (?, ?, 3)", {list, p1, list, p2});
    addOutput(list, 1, "products", "symbol");
    ListStore store(db(), t.dd, Visibility::owners({Lee}));
    OpenedMembers opened = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), list, {});
    QList<qint32> got = ids(opened, "productsid");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (QList<qint32>{p1, p2}));
    OpenedMembers three = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), list, {}, {3});
    EXPECT_EQ(ids(three, "productsid"), (QList<qint32>{p2}));
}

TEST_P(ListMemberQueryTest, AccountAndLibraryListsKeepTheirOwnKeysAndOwners)
{
    // Accounts of a contact of Pat's, and one of Lee's contact.
    const auto account = [this](qint32 owner, const char* number) {
        // Accounts and projects share the files table and differ by intype, 2 for an account and 1
        // for a project. Every account here carries Pat's userid, so whether it shows depends on
        // the owner of its contact and not on its own userid.
        return qint32(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid, userid) VALUES (2, ?, ?, ?)",
                                              {number, owner, Pat}));
    };
    const qint32 mine = account(1, "A-1"), lees = account(Contacts + 1, "A-2");
    const qint32 project = qint32(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid) VALUES (1, ?, 1)", {"P-1"}));
    const qint32 accounts = addList("Accounts", ltAccounts, Pat);
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0), (?, ?, 0), (?, ?, 0)",
                 {accounts, mine, accounts, lees, accounts, project});
    addOutput(accounts, 1, "accounts", "accnum");
    ListStore store(db(), t.dd, viewer);
    OpenedMembers opened = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), accounts, {});
    // The key is named after the underlying table, filesid, although the output columns use the
    // alias accounts. Library lists instead use the alias, libraryid, over the table reflib.
    EXPECT_EQ(ids(opened, "filesid"), (QList<qint32>{mine}))
        << "Lee's contact's account is hidden, and a project is no account";
    opened.members->MoveFirst();
    // The contact's id comes along with each account, so the row can lead back to its contact.
    EXPECT_EQ(opened.members->Cols("clientsid").toInt(), 1);

    const auto document = [this](qint32 owner, const char* title) {
        return qint32(db().insertReturningKey("INSERT INTO reflib (userid, title) VALUES (?, ?)", {owner, title}));
    };
    // A document with userid 0 belongs to nobody and is shown to all users, while the other two
    // follow the visibility of their owner.
    const qint32 shared = document(0, "Shared"), pats = document(Pat, "Pat's"), hidden = document(Lee, "Lee's");
    const qint32 library = addList("Library", ltLibrary, Pat);
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0), (?, ?, 0), (?, ?, 0)",
                 {library, shared, library, pats, library, hidden});
    addOutput(library, 1, "library", "title");
    OpenedMembers docs = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), library, {});
    // These ids are compared without sorting, so the rows are also expected in the order in which
    // the documents were inserted.
    EXPECT_EQ(ids(docs, "libraryid"), (QList<qint32>{shared, pats})) << "shared documents and Pat's, not Lee's";
}

// An accounts list showing the account's "Internal ID #" beside its
// contact's would not open ("The field id is already in the map of"): the
// member query kept its columns by name, as the wizard, which keeps them by
// place, does not.
TEST_P(ListMemberQueryTest, TwoColumnsOfOneNameFromTwoTablesBothOpen)
{
    const qint32 account = qint32(
        db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid, userid) VALUES (2, 'A-7', 7, ?)", {Pat}));
    const qint32 list = addList("Accounts", ltAccounts, Pat);
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 1)", {list, account});
    addOutput(list, 1, "accounts", "id");
    addOutput(list, 2, "clients", "id");
    addOutput(list, 3, "accounts", "accnum");
    ListStore store(db(), t.dd, viewer);
    // Declared outside the macro so that the result is still in scope for the checks after
    // ASSERT_NO_THROW.
    OpenedMembers opened;
    ASSERT_NO_THROW(opened = BuildListSQL(db(), store, t.dd, MapsByAlias(t.dd), list, {}));
    ASSERT_EQ(opened.count, 1);
    opened.members->MoveFirst();
    // The first column called id keeps the plain name and holds the account's key, while the
    // contact's id is reached as clientsid with the value 7. Both sides are compared as text
    // because the expected values mix numbers and strings.
    for (const auto& [column, value] : {std::pair<const char*, QVariant>{"id", account}, {"clientsid", 7}, {"accnum", "A-7"}})
        EXPECT_EQ(opened.members->Cols(column).toString(), value.toString()) << column;
}

// 40000 is past 32767, the limit of a signed 16-bit number, so a narrower count or Total would
// come out wrong.
TEST_P(ListMemberQueryTest, CountsAre32Bit)
{
    const qint32 list = addList("Big", ltContacts, Pat);
    // The recursive query writes the members straight into listmmbr, without making contacts for
    // them. With x % 8 as the status, each of the eight statuses gets 40000 / 8 = 5000 rows.
    db().Execute("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40000) "
                 "INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT ?, x, x % 8 FROM n",
                 {list});
    const StatusCounts counts = CountListStatuses(db(), list);
    // Slots 0 to 7 hold one count per status and slot 8 holds their sum, which is then passed on
    // as the list's Total.
    EXPECT_EQ(counts[8], 40000);
    EXPECT_EQ(counts[0], 5000);
    EXPECT_TRUE(CorrectListTotal(db(), list, counts[8]));
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {list}).toInt(), 40000);
    EXPECT_FALSE(CorrectListTotal(db(), list, counts[8])) << "a Total that matches is left alone";
}

// What the portfolio engine would answer for each product and holdings code.
struct CodedHoldings : HoldingsScreen {
    QHash<QPair<qint32, int>, QList<qint32>> holders;  ///< (product, code) -> accounts
    // Records each question in the order it was put, so a test can check the code and product
    // pairs as well as the final members.
    QList<QPair<qint32, int>> asked;
    // The answer depends on product and code alone, as the first list and both dates are ignored.
    // A pair that was not set up adds nothing, because QHash::value returns an empty list for it.
    QList<qint32> screen(const QList<qint32>&, const QList<qint32>& products, int code, const QDate&, const QDate&) override
    {
        QList<qint32> out;
        for (qint32 p : products) {
            asked.append({p, code});
            out += holders.value({p, code});
        }
        return out;
    }
};

// Product 12 with the first code gives accounts 0 and 1, and product 13 with the second gives 1
// and 2. Joined by And only account 1 is left, and joined by Or accounts 0, 1 and 2 remain.
// Account 3 may appear in neither.
TEST_P(ListMemberQueryTest, EachHoldingsConditionKeepsItsOwnCodeAndProduct)
{
    QList<qint32> accounts;
    for (int i = 0; i < 4; ++i)
        accounts << qint32(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid, userid) VALUES (2, ?, 1, ?)",
                                                   {QStringLiteral("A%1").arg(i), Pat}));
    CodedHoldings engine;
    engine.holders[{12, hcCurrentlyHolds}] = {accounts[0], accounts[1]};
    engine.holders[{13, hcFormerlyHeld}] = {accounts[1], accounts[2]};
    // Were the last code applied to both, product 12 "Formerly Held" would give account 3.
    engine.holders[{12, hcFormerlyHeld}] = {accounts[3]};
    // The operator picks the holdings code: "=" leads to hcCurrentlyHolds and "<" to
    // hcFormerlyHeld, as the recorded questions confirm below.
    const auto holds = [](const char* op, qint32 product, const char* binding) {
        ListCondition c;
        c.field = MakeHoldingsField();
        c.op = QString::fromLatin1(op);
        c.valueId = product;
        c.binding = QString::fromLatin1(binding);
        return c;
    };
    struct Case {
        const char* name;
        const char* binding;
        QList<qint32> expected;
    };
    const QList<Case> cases{{"Currently Holds 12 And Formerly Held 13", "And", {accounts[1]}},
                            {"Currently Holds 12 Or Formerly Held 13", "Or", {accounts[0], accounts[1], accounts[2]}}};
    ListStore store(db(), t.dd, Visibility::everyone(), &engine);
    for (const Case& c : cases) {
        ListDefinition def;
        def.tableFlags = 0x361;
        // "A*" matches all four accounts, so only the holdings conditions narrow the result. A
        // condition's binding joins it to what comes before it, which is why c.binding sits on the
        // last one.
        def.conditions = {t.condition("accounts", "accnum", "LIKE", "A*"), holds("=", 12, "And"), holds("<", 13, c.binding)};
        // One engine serves both cases, so the record is emptied to keep the first case's
        // questions out of the second's comparison.
        engine.asked.clear();
        const qint32 list = store.SaveListDefinition(0, QString::fromLatin1(c.name), def, Pat, nullptr);
        ASSERT_NE(list, 0) << c.name;
        const ListRun run = store.OpenListMembers(list);
        // The comparison is exact: saving and opening together may ask each question only once,
        // product 12 before product 13.
        EXPECT_EQ(engine.asked, (QList<QPair<qint32, int>>{{12, hcCurrentlyHolds}, {13, hcFormerlyHeld}})) << c.name;
        EXPECT_EQ(CountListQuery(db(), run.query), c.expected.size()) << c.name;
        // The run only yields a query. Its rows become members once they are stored here, and are
        // then read back from listmmbr.
        store.StoreListMembers(list, run.query, true);
        QList<qint32> members;
        QSqlQuery q = db().run("SELECT LstMemID FROM listmmbr WHERE ListID = ? ORDER BY LstMemID", {list}, true);
        while (q.next())
            members << q.value(0).toInt();
        EXPECT_EQ(members, c.expected) << c.name;
    }
}

// The lists view and the Select List dialog order list names beyond ASCII
// on an office file as a server does: the file's own collation folds only
// ASCII letters, so "Ébert" stood before "éa" there and after it on a server.
TEST_P(ListMemberQueryTest, ListNamesWithAccentsComeInOneOrderOnBothEngines)
{
    const QStringList names{QStringLiteral("\u00E9a"), QStringLiteral("Zed"), QStringLiteral("\u00C9bert"), QStringLiteral("adam"),
                            QStringLiteral("Eve"), QStringLiteral("\u00E9b")};
    for (const QString& name : names)
        addList(name, ltContacts, Pat);
    // Case is folded but accents are not removed, so accented names come after Zed. With É folded
    // to é, "éb" is a prefix of "ébert" and goes first. Without that folding Ébert would lead the
    // accented names, as its capital has the lower code point.
    const QStringList up{"adam", "Eve", "Zed", QStringLiteral("\u00E9a"), QStringLiteral("\u00E9b"), QStringLiteral("\u00C9bert")};
    QStringList listed;
    // The callback grants every right, so no list is left out because of its type.
    for (const ListEntry& e : ReadListCatalogue(db(), viewer, [](Right) { return true; }, 0))
        listed << e.name;
    EXPECT_EQ(listed, up) << "the lists view";
    ListSelection selection(db(), viewer);
    QStringList offered;
    for (const ListSelection::Item& item : selection.fill(0))
        offered << item.name;
    EXPECT_EQ(offered, up) << "the Select List dialog";
}

TEST(ListCatalogue, CommandsByListType)
{
    struct Case {
        const char* name;
        bool chosen;
        ListTypeCode type;
        bool members;
        QSet<QString> on;
    };
    // Every chosen list enables the common set, and the records set is added for each type tested
    // here except the library. Sets are compared whole, so a command enabled by mistake fails a
    // case just as a missing one does.
    const QSet<QString> common{"Delete", "Edit", "RefreshList", "RepopulateList", "Print", "ListSplit", "ListMerge"};
    const QSet<QString> records{"DocMerge", "EnvMerge", "LabelMerge", "AddMember", "CallList", "Email", "Properties", "GoTo"};
    const QList<Case> cases{
        {"no list: only Go To", false, ltContacts, false, {"GoTo"}},
        {"contacts: no LoadList", true, ltContacts, false, common + records},
        {"contacts with members shown", true, ltContacts, true, common + records + QSet<QString>{"DeleteMember"}},
        {"products: LoadList too", true, ltProducts, false, common + records + QSet<QString>{"LoadList"}},
        {"accounts: LoadList too", true, ltAccounts, false, common + records + QSet<QString>{"LoadList"}},
        {"library: no merges, members, calls, e-mail, properties, Go To", true, ltLibrary, true,
         common + QSet<QString>{"DeleteMember"}},
    };
    for (const Case& c : cases) {
        const QSet<QString> got = EnabledListCommands(c.chosen, c.type, c.members);
        EXPECT_EQ(got, c.on) << c.name << ": got " << QStringList(got.values()).join(',').toStdString();
    }
}

// Status n sets bit n of the mask: flags 1 and 5 give 2 + 32 = 34, and all eight give 255. A type
// code that has no right of its own must map to -1 and not to some other type's right.
TEST(ListCatalogue, StatusMaskAndRightsPerKind)
{
    std::array<bool, 8> all;
    all.fill(true);
    EXPECT_EQ(GetStatusMask(all), 255);
    std::array<bool, 8> some{};
    some[1] = some[5] = true;
    EXPECT_EQ(GetStatusMask(some), 2 | 32);
    EXPECT_EQ(GetStatusMask({}), 0);
    const std::pair<ListTypeCode, int> rights[] = {{ltContacts, 0}, {ltProjects, 3}, {ltAccounts, 1},
                                                   {ltBillingAccounts, 2}, {ltProducts, 6}, {ltLibrary, 84},
                                                   {ListTypeCode(5), -1}};
    for (const auto& [type, right] : rights)
        EXPECT_EQ(test::rightNumber(ListRight(type)), right) << "type " << int(type);
}

// The contacts right brings in five maps at once, the extra client tables included. The accounts
// right adds nothing by itself, so it takes the contacts right as a precondition.
TEST(ListCatalogue, MapCollectionFollowsTheRights)
{
    test::ListDictionary t;
    struct Case {
        const char* name;
        QSet<int> rights;
        QSet<QString> maps;
    };
    const QList<Case> cases{
        {"library only", {84}, {"library"}},
        {"nothing", {}, {}},
        {"contacts only", {0}, {"clients", "clntudf", "clntudf2", "reminder", "history"}},
        {"accounts without contacts gives nothing", {1}, {}},
    };
    for (const Case& c : cases) {
        const FieldMapsByAlias maps = ListMapCollection(t.dd, [&c](Right right) { return c.rights.contains(rightIndex(right)); });
        const QStringList keys = maps.keys();
        // The keys are compared as sets, since the order of the maps does not matter here.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), c.maps) << c.name << ": got " << keys.join(',').toStdString();
    }
}

// GoogleTest runs TEST_P bodies only for a suite that has been instantiated, so the
// ListMemberQueryTest cases depend on this line. The plain TEST cases run without it.
TAVRELL_BOTH_ENGINES(ListMemberQueryTest);

} // namespace

/*
 * Tests how contacts are loaded, saved and deleted against a real database, once for each engine.
 * Most save tests follow one path: add a row, load it, edit a copy of the loaded record, hand both
 * to SaveContact, then read the columns straight from the table. The loaded half is the base for
 * comparison, so it must stay as it was read while the copy is edited. The delete tests build on
 * the same fixture, fill the tables that hang on a contact, and compare row counts before and
 * after. Rights, visibility and scripted message answers are fixture state that a test changes
 * before the call it affects.
 */
#include "support/RightNumber.h"
#include "ContactTestSupport.h"
#include "contacts/ContactStore.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "shell/RecentLists.h"
#include "support/DbFixture.h"
#include "support/HeldRowWait.h"
#include "support/ScriptedMessages.h"

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::contacts::test;
using namespace tavrell::test;

namespace {

// The record views have outcomes of the same names; these are the store's.
using contacts::DeleteOutcome;
using contacts::SaveOutcome;

// Holds the access and the message script the store tests share, with helpers that read and write
// columns directly, so that a result is not judged by the same code that produced it.
class ContactStoreTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        access.grantContactRights();
    }

    LoadedContact load(int id)
    {
        auto loaded = LoadContact(db(), id, access.visibility());
        // EXPECT rather than ASSERT, because ASSERT can only return from a void function; a failed
        // load therefore goes on with an empty contact.
        EXPECT_TRUE(loaded.has_value()) << "contact " << id;
        return loaded ? std::move(*loaded) : LoadedContact{};
    }
    QVariant stored(int id, const QString& column)
    {
        // A column name can't be bound as a parameter, so it is spliced into the text; pass only
        // names written in the tests. The id is bound.
        return db().scalar(QStringLiteral("SELECT %1 FROM clients WHERE id = ?").arg(column), {id});
    }
    // Table and condition are spliced in as text, while the values go through params, one for each
    // question mark in the condition.
    int count(const QString& table, const QString& where, const QVariantList& params)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toInt();
    }
    // The prefix H, O or T picks the column block, and the town is derived from it: "T" stores "T
    // town" in TCity.
    void setBlock(int id, const QString& prefix, const QString& street)
    {
        db().Execute(QStringLiteral("UPDATE clients SET %1Address = ?, %1City = ? WHERE id = ?").arg(prefix),
                     {street, prefix + QStringLiteral(" town"), id});
    }

    // Answers must be queued here before the call that asks, since the question comes up in the
    // middle of SaveContact.
    ScriptedMessages messages;
    ContactAccess access;
};
TAVRELL_BOTH_ENGINES(ContactStoreTest);

// The H block holds the address in use, whichever kind that is; O and T hold the other two in the
// order Home, Office, Other. With Addr_Use 1, H loads as Office and O as Home.
TEST_P(ContactStoreTest, AddressBlocksLoadByAddressInUseAndSaveBackToTheSameColumns)
{
    struct Case {
        const char* name;
        int addrUse;
        // The kinds under which the H, O and T columns are expected to load.
        AddressKind h, o, t;
    };
    const Case cases[] = {
        {"home", 0, AddressKind::Home, AddressKind::Office, AddressKind::Other},
        {"office", 1, AddressKind::Office, AddressKind::Home, AddressKind::Other},
        {"other", 2, AddressKind::Other, AddressKind::Home, AddressKind::Office},
    };
    for (const Case& c : cases) {
        const int id = addContact(db(), QStringLiteral("Ann Smith"));
        db().Execute("UPDATE clients SET Addr_Use = ? WHERE id = ?", {c.addrUse, id});
        setBlock(id, "H", "1 H Street");
        setBlock(id, "O", "2 O Street");
        setBlock(id, "T", "3 T Street");
        LoadedContact loaded = load(id);
        EXPECT_EQ(loaded.record.address(c.h).Address, "1 H Street") << c.name;
        EXPECT_EQ(loaded.record.address(c.o).Address, "2 O Street") << c.name;
        EXPECT_EQ(loaded.record.address(c.t).Address, "3 T Street") << c.name;
        EXPECT_EQ(loaded.record.address(c.t).City, "T town") << c.name;

        ClientRec edited = loaded.record;
        // An edit outside the addresses makes the save go through while the blocks must return to
        // the columns they came from.
        edited.Comments = QStringLiteral("touched");
        ASSERT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::Saved) << c.name;
        EXPECT_EQ(stored(id, "HAddress").toString(), "1 H Street") << c.name;
        EXPECT_EQ(stored(id, "OAddress").toString(), "2 O Street") << c.name;
        EXPECT_EQ(stored(id, "TAddress").toString(), "3 T Street") << c.name;
    }
}

// The row starts with the office in use, so H holds the office and O the home. Choosing Home swaps
// those two blocks on save, and T, being third in both orders, keeps its text.
TEST_P(ContactStoreTest, ChoosingHomeInUseMovesHomeIntoTheHBlock)
{
    const int id = addContact(db(), "Ann Smith");
    setBlock(id, "H", "Office street");
    setBlock(id, "O", "Home street");
    setBlock(id, "T", "Other street");
    LoadedContact loaded = load(id);
    ClientRec edited = loaded.record;
    edited.Addr_Use = AddressKind::Home;
    ASSERT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::Saved);
    EXPECT_EQ(stored(id, "Addr_Use").toInt(), 0);
    EXPECT_EQ(stored(id, "HAddress").toString(), "Home street");
    EXPECT_EQ(stored(id, "OAddress").toString(), "Office street");
    EXPECT_EQ(stored(id, "TAddress").toString(), "Other street");
}

// A phone column belongs to a fixed kind, while Phone1 and its neighbours only say which kind a
// box shows. The stored 6 makes the first box show EMail2, and the numbers are still found by
// kind.
TEST_P(ContactStoreTest, PhonesLoadBySlotAndTheBoxesByKind)
{
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET Phone1 = 6, EMail2 = ?, PCompany = ?, POther2 = ? WHERE id = ?",
                 {"ann@example.org", "555-0000", "555-2121", id});
    const LoadedContact loaded = load(id);
    EXPECT_EQ(loaded.record.PhoneBoxes[0], PhoneKind::EMail2);
    EXPECT_EQ(loaded.record.phone(PhoneKind::EMail2), "ann@example.org");
    EXPECT_EQ(loaded.record.phone(PhoneKind::Corporate), "555-0000");
    EXPECT_EQ(loaded.record.phone(PhoneKind::Other2), "555-2121");
}

// The values 7, 22 and -1 name no kind and must not be used as an index. The address falls back to
// Office, so the H block is read as the office address; the first two boxes fall back to Home and
// Office.
TEST_P(ContactStoreTest, StoredKindsOutOfRangeLoadWithTheDefaults)
{
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET Addr_Use = 7, Phone1 = 22, Phone2 = -1, HAddress = ? WHERE id = ?", {"kept", id});
    const LoadedContact loaded = load(id);
    EXPECT_EQ(loaded.record.Addr_Use, AddressKind::Office);
    EXPECT_EQ(loaded.record.address(AddressKind::Office).Address, "kept");
    EXPECT_EQ(loaded.record.PhoneBoxes[0], PhoneKind::Home);
    EXPECT_EQ(loaded.record.PhoneBoxes[1], PhoneKind::Office);
}

TEST_P(ContactStoreTest, AnotherOwnersContactIsNotLoaded)
{
    const int mine = addContact(db(), "Ann Smith", 6);
    const int theirs = addContact(db(), "Bob Jones", 9);
    EXPECT_TRUE(LoadContact(db(), mine, access.visibility()).has_value());
    EXPECT_FALSE(LoadContact(db(), theirs, access.visibility()).has_value());
    // A missing row and a hidden one give the same empty result, so the caller can't tell from it
    // that a hidden contact exists.
    EXPECT_FALSE(LoadContact(db(), 99999, access.visibility()).has_value());
    // The same row loads with wider visibility, which shows that the owner and not the row's
    // content held it back.
    EXPECT_TRUE(LoadContact(db(), theirs, Visibility::everyone()).has_value());
}

TEST_P(ContactStoreTest, NewContactTakesTheIdOfItsInsertAndStoresEmptyCommentsAsNull)
{
    addContact(db(), "Someone Else");
    // Nothing was loaded from a row here, so the save has to insert instead of update.
    LoadedContact loaded;
    NewContactDefaults defaults;
    defaults.city = "Springfield";
    ClientRec record = NewContact(5, defaults);
    record.Name = "Carl Young";
    loaded.record = record;
    ASSERT_EQ(SaveContact(db(), access, loaded, record).outcome, SaveOutcome::Saved);
    // SaveContact writes the new key into the record it is given and into loaded; the second save
    // below relies on both to find the row.
    ASSERT_NE(record.ID, 0);
    EXPECT_EQ(stored(record.ID, "Name").toString(), "Carl Young");
    EXPECT_TRUE(stored(record.ID, "Comments").isNull());
    EXPECT_EQ(stored(record.ID, "PHome").toString(), "");
    EXPECT_EQ(stored(record.ID, "HCity").toString(), "Springfield");
    EXPECT_EQ(stored(record.ID, "PersType").toString(), "Prospect");
    EXPECT_EQ(stored(record.ID, "Phone4").toInt(), 5);
    EXPECT_EQ(loaded.record.ID, record.ID);

    // A further save edits the same row.
    record.Field1 = "Acme";
    ASSERT_EQ(SaveContact(db(), access, loaded, record).outcome, SaveOutcome::Saved);
    // A second insert would make this count 2.
    EXPECT_EQ(count("clients", "Name = ?", {"Carl Young"}), 1);
    EXPECT_EQ(stored(record.ID, "Field1").toString(), "Acme");
}

// A new contact's empty texts are stored as empty texts, as older rows hold
// them (a Null sorts apart on PostgreSQL and turns a concatenation in SQL
// into Null); only empty comments are Null.
TEST_P(ContactStoreTest, EmptyTextsOfANewContactAreStoredAsEmptyText)
{
    LoadedContact loaded;
    ClientRec record = NewContact(5, NewContactDefaults{});
    record.Name = "Carl Young";
    loaded.record = record;
    ASSERT_EQ(SaveContact(db(), access, loaded, record).outcome, SaveOutcome::Saved);

    struct Case {
        const char* column;
        // Whether the column is expected to hold Null rather than an empty text.
        bool null;
    };
    const Case cases[] = {
        {"FirstNme", false}, {"Middle", false},  {"Surname", false}, {"Salute", false},  {"Suffix", false},
        {"Dear", false},     {"Field1", false},  {"Field2", false},  {"Field3", false},  {"PHome", false},
        {"POffice", false},  {"PFax", false},    {"EMail", false},   {"EMail2", false},  {"POther2", false},
        {"HAddress", false}, {"HCity", false},   {"OApt", false},    {"TCountry", false}, {"Comments", true},
    };
    for (const Case& c : cases) {
        const QString column = QString::fromLatin1(c.column);
        // Null and empty text need separate counts because "= ''" is not true for a Null. Exactly
        // one of the two counts must be 1 for each column.
        const int nulls = count("clients", QStringLiteral("id = ? AND %1 IS NULL").arg(column), {record.ID});
        const int empties = count("clients", QStringLiteral("id = ? AND %1 = ''").arg(column), {record.ID});
        EXPECT_EQ(nulls, c.null ? 1 : 0) << c.column;
        EXPECT_EQ(empties, c.null ? 0 : 1) << c.column;
    }
    // What SQL builds from the parts is a text, not Null.
    EXPECT_EQ(db().scalar("SELECT FirstNme || Surname || PHome FROM clients WHERE id = ?", {record.ID}),
              QVariant(QString("")));
}

// Reads the lengths back from the table, so a value cut short by the column or by the save would
// show.
TEST_P(ContactStoreTest, FirstNameOfSixtyAndSalutationOfEightyAreStored)
{
    const int id = addContact(db(), "Ann Smith");
    LoadedContact loaded = load(id);
    ClientRec edited = loaded.record;
    edited.FirstNme = QString(60, u'f');
    edited.dear = QString(80, u'd');
    ASSERT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::Saved);
    EXPECT_EQ(stored(id, "FirstNme").toString().size(), 60);
    EXPECT_EQ(stored(id, "Dear").toString().size(), 80);
}

TEST_P(ContactStoreTest, BlankNameIsRefused)
{
    const int id = addContact(db(), "Ann Smith");
    LoadedContact loaded = load(id);
    ClientRec edited = loaded.record;
    // Spaces alone count as blank, and the refusal must come before anything is written.
    edited.Name = "   ";
    EXPECT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::BlankName);
    EXPECT_EQ(stored(id, "Name").toString(), "Ann Smith");
}

// Tests both sides of a size boundary: 1048576 is 1024 times 1024, and the second picture is one
// byte longer. Each is saved, read back, and then saved again through an unrelated edit.
TEST_P(ContactStoreTest, PicturesOfAMegabyteAndOneByteMoreComeBackExactly)
{
    struct Case {
        const char* name;
        int size;
    };
    const Case cases[] = {{"on the threshold", 1048576}, {"one byte more", 1048577}};
    for (const Case& c : cases) {
        const int id = addContact(db(), "Ann Smith");
        LoadedContact loaded = load(id);
        ClientRec edited = loaded.record;
        QByteArray bytes(c.size, Qt::Uninitialized);
        // Since 7 is odd, the pattern runs through all 256 byte values before it repeats: 3, 10,
        // 17 and so on, with a zero at index 219. Text handling that stops at a zero or alters
        // high bytes would be noticed.
        for (int i = 0; i < c.size; ++i)
            bytes[i] = char((i * 7 + 3) & 0xff);
        // The bytes, the flag that there is a picture and the flag that it changed are set
        // together, as a save of a new picture needs.
        edited.Picture = bytes;
        edited.HasImage = true;
        edited.PictureChanged = true;
        ASSERT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::Saved) << c.name;
        const LoadedContact again = load(id);
        EXPECT_TRUE(again.record.HasImage) << c.name;
        EXPECT_EQ(again.record.Picture.size(), c.size) << c.name;
        // Compared inside EXPECT_TRUE, so that a mismatch does not print two pictures of a
        // megabyte.
        EXPECT_TRUE(again.record.Picture == bytes) << c.name;

        // Saved again without touching the picture: the same bytes.
        LoadedContact reloaded = load(id);
        ClientRec other = reloaded.record;
        other.Comments = "x";
        ASSERT_EQ(SaveContact(db(), access, reloaded, other).outcome, SaveOutcome::Saved) << c.name;
        EXPECT_TRUE(stored(id, "Image").toByteArray() == bytes) << c.name;
    }
}

// The palmid belongs to the contact under its present owner: it survives an ordinary edit and
// becomes Null when UserID changes.
TEST_P(ContactStoreTest, ChangedOwnerClearsPalmIdAndAKeptOwnerLeavesIt)
{
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET palmid = 77 WHERE id = ?", {id});
    LoadedContact loaded = load(id);
    ClientRec edited = loaded.record;
    edited.Comments = "same owner";
    ASSERT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::Saved);
    EXPECT_EQ(stored(id, "palmid").toInt(), 77);
    // The second save uses the same loaded and edited with no load between, so the first save must
    // have left them matching the row.
    edited.UserID = 6;
    ASSERT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::Saved);
    EXPECT_TRUE(stored(id, "palmid").isNull());
    EXPECT_EQ(stored(id, "userid").toInt(), 6);
}

TEST_P(ContactStoreTest, ChangeByAnotherWorkstationIsKeptWhenTheUserAnswersNo)
{
    const int id = addContact(db(), "Ann Smith");
    LoadedContact loaded = load(id);
    // Written after the load and over another connection, so the row no longer matches what loaded
    // holds when the save compares them.
    second().Execute("UPDATE clients SET Field1 = ? WHERE id = ?", {"Theirs", id});
    ClientRec edited = loaded.record;
    edited.Field2 = "Mine";
    messages.answer(vbNo);
    EXPECT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::KeptOthers);
    EXPECT_EQ(stored(id, "Field1").toString(), "Theirs");
    // No gives up the whole save, even for Field2, which the other workstation never touched.
    EXPECT_EQ(stored(id, "Field2").toString(), "");
    ASSERT_FALSE(messages.titles().isEmpty());
    EXPECT_EQ(messages.titles().last(), "Changes Detected");
}

// Merges field by field against the loaded values. Field1 was changed on both sides and takes this
// user's text, Field2 was changed only here, and Comments only there, so both of those changes
// survive.
TEST_P(ContactStoreTest, YesWritesThisUsersChangesAndKeepsAnotherWorkstationsToOtherFields)
{
    const int id = addContact(db(), "Ann Smith");
    LoadedContact loaded = load(id);
    second().Execute("UPDATE clients SET Field1 = ?, Comments = ? WHERE id = ?", {"Theirs", "Their comment", id});
    ClientRec edited = loaded.record;
    edited.Field2 = "Mine";
    edited.Field1 = "Mine too";
    messages.answer(vbYes);
    const SaveResult result = SaveContact(db(), access, loaded, edited);
    EXPECT_EQ(result.outcome, SaveOutcome::Saved);
    EXPECT_TRUE(result.othersKept) << "the window shows the row again";
    EXPECT_EQ(stored(id, "Field1").toString(), "Mine too") << "both changed it: this user's value";
    EXPECT_EQ(stored(id, "Field2").toString(), "Mine");
    EXPECT_EQ(stored(id, "Comments").toString(), "Their comment") << "only they changed it: theirs stays";
}

// The right depends on what changed and on the person type: a new name needs 11 for a client and
// 17 for a prospect. Turning a prospect into a client is judged by the type the row had, hence 19
// in the last case.
TEST_P(ContactStoreTest, EachChangeNeedsTheRightOfItsGroupAndPersonType)
{
    struct Case {
        const char* name;
        const char* persType;
        std::function<void(ClientRec&)> change;
        // The number of the one right whose absence must block this change.
        int right;
    };
    const Case cases[] = {
        {"client name", "Client", [](ClientRec& r) { r.Name = "New Name"; }, 11},
        {"prospect name", "Prospect", [](ClientRec& r) { r.Name = "New Name"; }, 17},
        {"client owner", "Client", [](ClientRec& r) { r.UserID = 6; }, 12},
        {"prospect owner", "Prospect", [](ClientRec& r) { r.UserID = 6; }, 18},
        {"client address", "Client", [](ClientRec& r) { r.address(AddressKind::Home).City = "X"; }, 13},
        {"prospect phone", "Prospect", [](ClientRec& r) { r.phone(PhoneKind::Car) = "1"; }, 19},
        {"prospect phone kind", "Prospect", [](ClientRec& r) { r.PhoneBoxes[2] = PhoneKind::Car; }, 19},
        {"prospect address in use", "Prospect", [](ClientRec& r) { r.Addr_Use = AddressKind::Other; }, 19},
        {"prospect made a client", "Prospect", [](ClientRec& r) { r.PersType = "Client"; }, 19},
    };
    for (const Case& c : cases) {
        const int id = addContact(db(), "Ann Smith", 5, QString::fromLatin1(c.persType));
        LoadedContact loaded = load(id);
        ClientRec edited = loaded.record;
        c.change(edited);
        // Just one right is taken away, so a check against the wrong right would let the save
        // through and fail the case.
        access.rights.remove(c.right);
        const SaveResult result = SaveContact(db(), access, loaded, edited);
        EXPECT_EQ(result.outcome, SaveOutcome::NoRight) << c.name;
        EXPECT_EQ(tavrell::test::rightNumber(result.right), c.right) << c.name;
        EXPECT_EQ(stored(id, "Name").toString(), "Ann Smith") << c.name;
        // Put back for two reasons: the same edit must now succeed, and the next case starts from
        // the full set.
        access.rights.insert(c.right);
        EXPECT_EQ(SaveContact(db(), access, loaded, edited).outcome, SaveOutcome::Saved) << c.name;
    }
}

// A new contact is a prospect by default and needs right 16. As a client it needs a different
// right, which is still held, so the same record saves after the refusal without being built
// again.
TEST_P(ContactStoreTest, NewContactNeedsTheCreateRightOfItsType)
{
    access.rights.remove(16);
    LoadedContact loaded;
    ClientRec record = NewContact(5, {});
    record.Name = "Carl Young";
    const SaveResult refused = SaveContact(db(), access, loaded, record);
    EXPECT_EQ(refused.outcome, SaveOutcome::NoRight);
    EXPECT_EQ(refused.right, Right::CreateDeleteNonClients);
    record.PersType = "Client";
    EXPECT_EQ(SaveContact(db(), access, loaded, record).outcome, SaveOutcome::Saved);
}

// Adds a contact with dependent rows, a tally of them and a delete call to the store fixture. The
// store's own tests are not repeated for it, since they are registered under their own suite.
class ContactDeleteTest : public ContactStoreTest {
protected:
    int add(const QString& sql, const QVariantList& params) { return int(db().insertReturningKey(sql, params)); }
    // Everything a contact owns, and a list membership in a list of another type.
    void ownedRows(int id, int other)
    {
        db().Execute("INSERT INTO clntudf (id, udf1) VALUES (?, ?)", {id, "v"});
        db().Execute("INSERT INTO clntudf2 (id, udf1) VALUES (?, ?)", {id, "v"});
        // One relation in each direction: the contact can be on either side of the pair, and both
        // rows must go.
        db().Execute("INSERT INTO relpple (clientid, reltype, relationid) VALUES (?, 'contact', ?)", {id, other});
        db().Execute("INSERT INTO relpple (clientid, reltype, relationid) VALUES (?, 'contact', ?)", {other, id});
        db().Execute("INSERT INTO history (client_id, theText) VALUES (?, ?)", {id, "h"});
        db().Execute("INSERT INTO reminder (client_id) VALUES (?)", {id});
        db().Execute("INSERT INTO flags (ContactID, UserID) VALUES (?, 5)", {id});
        const int contactList = add("INSERT INTO lists (ListName, ListType) VALUES (?, ?)", {"c", 0});
        // Members are stored by bare number, so this list of type 4 may mean another record with
        // the same number. A delete by LstMemID alone would wrongly take the row.
        const int productList = add("INSERT INTO lists (ListName, ListType) VALUES (?, ?)", {"p", 4});
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID) VALUES (?, ?)", {contactList, id});
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID) VALUES (?, ?)", {productList, id});
        // The key is needed for the project's own row in projudf, which hangs on the file and not
        // directly on the contact.
        const int project = add("INSERT INTO files (intype, ownerid) VALUES (?, ?)", {1, id});
        db().Execute("INSERT INTO projudf (id, udf1) VALUES (?, ?)", {project, "p"});
        add("INSERT INTO files (intype, ownerid) VALUES (?, ?)", {2, id});
        add("INSERT INTO files (intype, ownerid) VALUES (?, ?)", {3, id});
    }
    struct Counts {
        int clients, udf, relations, history, reminders, flags, contactMemberships, otherMemberships, files;
        // The defaulted comparison covers each member, so a test can check a whole tally at once.
        friend bool operator==(const Counts&, const Counts&) = default;
    };
    // After ownedRows the tally is 1, 2, 2, 1, 1, 1, 1, 1, 4: two udf rows, two relations, and
    // three files plus one projudf row.
    Counts counts(int id)
    {
        return {count("clients", "id = ?", {id}),
                count("clntudf", "id = ?", {id}) + count("clntudf2", "id = ?", {id}),
                count("relpple", "clientid = ? OR relationid = ?", {id, id}),
                count("history", "client_id = ?", {id}),
                count("reminder", "client_id = ?", {id}),
                count("flags", "ContactID = ?", {id}),
                count("listmmbr", "LstMemID = ? AND ListID IN (SELECT id FROM lists WHERE ListType = 0)", {id}),
                count("listmmbr", "LstMemID = ? AND ListID IN (SELECT id FROM lists WHERE ListType <> 0)", {id}),
                count("files", "ownerid = ?", {id}) + count("projudf", "id IN (SELECT id FROM files WHERE ownerid = ?)", {id})};
    }
    DeleteResult remove(int id)
    {
        // The stamps are made anew for each delete, while recent is the fixture's, so a test can
        // look at the list afterwards.
        ChangeStamps stamps(db());
        return DeleteContact(db(), access, stamps, recent, id);
    }
    shell::RecentLists recent;
};
TAVRELL_BOTH_ENGINES(ContactDeleteTest);

TEST_P(ContactDeleteTest, TakesEverythingTheContactOwnsAndLeavesTheOthers)
{
    const int id = addContact(db(), "Ann Smith");
    const int other = addContact(db(), "Bob Jones");
    ownedRows(id, other);
    // A history row of the other contact, there to catch a delete that reaches too far.
    db().Execute("INSERT INTO history (client_id, theText) VALUES (?, ?)", {other, "theirs"});
    recent.AddToRecent(id, "Ann Smith", RecordKind::Contact);
    recent.AddToRecent(other, "Bob Jones", RecordKind::Contact);

    EXPECT_EQ(remove(id).outcome, DeleteOutcome::Deleted);
    // The single 1 is the membership in the list of another type, which must stay.
    EXPECT_EQ(counts(id), (Counts{0, 0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(count("clients", "id = ?", {other}), 1);
    EXPECT_EQ(count("history", "client_id = ?", {other}), 1);
    EXPECT_EQ(recent.list(RecordKind::Contact)[0].id, other);
}

TEST_P(ContactDeleteTest, ItsRowsGoOutWithTheCommitRatherThanAWaitEach)
{
    const int id = addContact(db(), "Ann Smith");
    const int other = addContact(db(), "Bob Jones");
    ownedRows(id, other);
    // Both counters run on for the life of the connection, so they are read just before the delete
    // and only the differences are used.
    const qint64 trips = db().roundTrips();
    const qint64 statements = db().statementsRun();
    EXPECT_EQ(remove(id).outcome, DeleteOutcome::Deleted);
    // The reads of what it owns, the account's lock and each file's own
    // transaction wait; the deletes of the contact and its files do not.
    if (db().engine() == Engine::PostgreSQL) {
        // At least 30 statements must go out without a wait of their own: if 50 ran, at most 20
        // round trips are allowed.
        EXPECT_LE(db().roundTrips() - trips, db().statementsRun() - statements - 30)
            << db().roundTrips() - trips << " of " << db().statementsRun() - statements;
    }
    EXPECT_EQ(counts(id), (Counts{0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

// Makes the last delete fail and expects the whole tally back, which holds only if the earlier
// deletes share a transaction with it or are otherwise undone.
TEST_P(ContactDeleteTest, AFailureDeletesNothing)
{
    const int id = addContact(db(), "Ann Smith");
    const int other = addContact(db(), "Bob Jones");
    ownedRows(id, other);
    const Counts before = counts(id);
    // The contact's own row goes last: everything before it must come back.
    if (db().engine() == Engine::SQLite) {
        db().Execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON clients "
                     "BEGIN SELECT RAISE(ABORT, 'delete refused by the test'); END");
    } else {
        // PostgreSQL triggers can't hold their body inline as SQLite's do, so the function has to
        // exist before the trigger names it.
        db().Execute("CREATE OR REPLACE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'delete refused by the test'; END $$");
        db().Execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON clients FOR EACH ROW EXECUTE FUNCTION refuse_delete()");
    }
    EXPECT_THROW(remove(id), DbError);
    EXPECT_EQ(counts(id), before);
}

TEST_P(ContactDeleteTest, RowsAnotherWorkstationWritesForTheContactMeanwhileGoWithIt)
{
    const bool pg = GetParam() == Engine::PostgreSQL;
    const int id = addContact(db(), "Ann Smith");
    // Another workstation writing for the contact under its hold on the row
    // (as an import of activities does), not committed yet: an activity and
    // a project of the contact.
    DBase& other = second();
    // Stays open until the second callback below commits, so the delete starts while these rows
    // are still invisible to it.
    other.BeginTrans();
    // On PostgreSQL this lock makes a delete of the client row wait but leaves other readers
    // alone. SQLite has no such clause; there the open write transaction itself holds off other
    // writers.
    if (pg)
        other.scalar("SELECT id FROM clients WHERE id = ? FOR KEY SHARE", {id});
    other.Execute("INSERT INTO reminder (client_id) VALUES (?)", {id});
    const int project = int(other.insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (?, ?)", {1, id}));
    // Tied to the project and not to the contact, so the delete can reach it only by finding the
    // new project first.
    other.Execute("INSERT INTO reminder (accid) VALUES (?)", {project});

    // Stays -1 if the delete never finishes, which matches no outcome compared below.
    int outcome = -1;
    ASSERT_TRUE(runAgainstHolder(
        settings(), db(),
        [&](DBase& conn) {
            // Works on the connection it is handed, with stamps and a recent list of its own, and
            // not through the fixture's remove, which is bound to db().
            ChangeStamps stamps(conn);
            shell::RecentLists recent;
            outcome = int(DeleteContact(conn, access, stamps, recent, id).outcome);
        },
        [&] { other.CommitTrans(); }));

    EXPECT_EQ(outcome, int(DeleteOutcome::Deleted));
    EXPECT_EQ(count("clients", "id = ?", {id}), 0);
    // Looks for both reminders, the contact's and the project's; rows read before the wait alone
    // would have missed them.
    EXPECT_EQ(count("reminder", "client_id = ? OR accid = ?", {id, project}), 0);
    EXPECT_EQ(count("files", "ownerid = ?", {id}), 0);
}

TEST_P(ContactDeleteTest, NeedsTheDeleteRightOfThePersonTypeAndVisibility)
{
    const int client = addContact(db(), "Ann Smith", 5, "Client");
    const int prospect = addContact(db(), "Bob Jones", 5, "Prospect");
    const int theirs = addContact(db(), "Cy Brown", 9, "Prospect");
    // Right 10 covers clients only, so the prospect further down can still be deleted.
    access.rights.remove(10);
    const DeleteResult refused = remove(client);
    EXPECT_EQ(refused.outcome, DeleteOutcome::NoRight);
    EXPECT_EQ(refused.right, Right::CreateDeleteClients);
    EXPECT_EQ(count("clients", "id = ?", {client}), 1);
    EXPECT_EQ(remove(prospect).outcome, DeleteOutcome::Deleted);
    // A contact outside the user's visibility is reported as not found rather than as a missing
    // right, and its row stays.
    EXPECT_EQ(remove(theirs).outcome, DeleteOutcome::NotFound);
    EXPECT_EQ(count("clients", "id = ?", {theirs}), 1);
}

} // namespace

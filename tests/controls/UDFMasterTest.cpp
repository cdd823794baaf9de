/*
 * Exercises UDFMaster against a test database, with user field definitions stored as rows of udfs
 * and their values in tables such as projudf and clntudf. A typical test lays out slot rows, lets
 * the master read them into its lists and a recording grid, then fills the shared UdfBuffer and
 * adds, edits or deletes a field. Results are checked on several sides: the rows left in udfs, the
 * cell values, the saved UDFOrder option and what the grid was last given. The master and the
 * helpers here use the same OptionsStore, so an order saved by one is seen by the other.
 * Definitions are cached once read, so a test that changes udfs directly must have them read again
 * before the master knows of it.
 */
#include "controls/UDFMaster.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"

using namespace tavrell;
using namespace tavrell::controls;
using namespace tavrell::test;

namespace {

// Both ids differ from 0, the userid that global fields and blank slots carry, so a personal row
// can't be mistaken for either.
constexpr int AnnId = 7;
constexpr int BobId = 8;

// Stands in for the real grid and keeps just the last rows pushed to it. A test can therefore tell
// whether an operation refreshed the grid by itself, without another FillUDFList.
struct RecordingGrid : controls::UdfFieldGrid {
    void setFieldRows(const QList<controls::UdfGridRow>& r) override { rows = r; }
    QStringList descriptions() const
    {
        QStringList out;
        for (const controls::UdfGridRow& row : rows)
            out << row.descrpn;
        return out;
    }
    QList<controls::UdfGridRow> rows;
};

class UDFMasterTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be tested here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The suite lays its slots out itself, over none of the new office's.
        if (IsSkipped())
            return;
        db().Execute("DELETE FROM udfs");
        m_options = std::make_unique<OptionsStore>(db());
        m_options->LoadOptions(AnnId);
        // The user is passed as a callback, not a value, so a test can change m_user later and the
        // same master acts for the other user.
        m_master = std::make_unique<controls::UDFMaster>(db(), *m_options, [this] { return m_user; });
    }
    void TearDown() override
    {
        // Released in the reverse order of construction: the master was built on the options store
        // and the database, and the store on the database, so the base fixture goes last.
        m_master.reset();
        m_options.reset();
        DbTest::TearDown();
    }
    // An empty descr makes a free slot: the column is reserved but no field is shown for it.
    // Global fields keep user 0; a personal field (class 2) has a blank row with user 0 plus one
    // row for each user who defined it on that column.
    void slot(const QString& table, const QString& col, int cls, const QString& descr = {}, int user = 0, int type = 0)
    {
        db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) VALUES (?, ?, ?, ?, 0, ?, ?)",
                     {table, col, descr, type, cls, user});
    }
    QString order(const QString& table)
    {
        // The default is an empty string, so an order never saved and one saved as empty look the
        // same here.
        return m_options->GetOption(controls::UDFMaster::orderTag(table), "UDFOrder", QString()).toString();
    }
    void setOrder(const QString& table, const QString& value)
    {
        m_options->SaveOption(controls::UDFMaster::orderTag(table), "UDFOrder", value);
    }
    // Gives the Order numbers in the sequence the fields have in the list, not sorted by them: {3,
    // 1, 2, 4} means the first field is shown third. The list must have been loaded for this table
    // and user beforehand, since the pointer is used directly.
    QList<int> orders(const QString& table, int user = AnnId)
    {
        QList<int> out;
        const controls::UdfList* l = m_master->list(m_master->FindUDFPos(table, user));
        for (const controls::UdfDefinition& d : l->Fields)
            out << d.Order;
        return out;
    }
    // Four class B fields f1..f4 on udf1..udf4 of projudf, and a free slot udf5.
    void fourFields()
    {
        for (int n = 1; n <= 4; ++n)
            slot("projudf", QString("udf%1").arg(n), 1, QString("f%1").arg(n));
        slot("projudf", "udf5", 1);
    }
    int contact(int owner) { return int(db().insertReturningKey("INSERT INTO clients (Name, userid) VALUES (?, ?)", {"c", owner})); }
    // Table and column names can't be bound as parameters, so they are put into the text and only
    // the id is bound. A NULL cell comes back as an empty string, so a check against "" accepts a
    // cleared cell in either form.
    QString value(const QString& table, int id, const QString& col)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(col, table), {id}).toString();
    }

    int m_user = AnnId;
    std::unique_ptr<OptionsStore> m_options;
    std::unique_ptr<controls::UDFMaster> m_master;
};

TEST_P(UDFMasterTest, LoadAllSeesGlobalFieldsAndOnlyTheUsersOwnPersonalFields)
{
    slot("clntudf", "udf1", 1, "Hobby");
    slot("clntudf", "udf2", 2);             // a blank personal slot
    slot("clntudf", "udf2", 2, "Ann's", AnnId);
    slot("clntudf", "udf2", 2, "Bob's", BobId);
    slot("clntudf", "udf3", 0, "Read only");
    slot("projudf", "udf1", 1, "Budget");
    slot("produdf", "udf1", 1);             // free slot
    m_master->LoadAllUDFs();
    EXPECT_EQ(m_master->UdfListCount(), 6);
    // Of the five clntudf rows Ann gets Hobby, her own udf2 and Read only; the blank personal slot
    // and Bob's row are left out.
    EXPECT_EQ(m_master->GetNumUDFs("clntudf", AnnId), 3);
    EXPECT_EQ(m_master->GetNumUDFs("projudf", AnnId), 1);
    EXPECT_EQ(m_master->GetNumUDFs("produdf", AnnId), 0);
    m_master->FillMyUDF("clntudf", "udf2", AnnId);
    EXPECT_EQ(m_master->UdfBuffer().Descrpn, "Ann's");
    EXPECT_EQ(m_master->UdfBuffer().UserId, AnnId);

    RecordingGrid g;
    // Bob asks for the same column udf2 and gets his own definition, although Ann's was the last
    // one loaded into the buffer.
    m_master->FillUDFList("clntudf", BobId, false, &g);
    EXPECT_EQ(g.descriptions(), QStringList({"Hobby", "Bob's", "Read only"}));

    RecordingGrid empty;
    m_master->FillUDFList("listudf", AnnId, false, &empty);
    EXPECT_TRUE(empty.rows.isEmpty());
}

TEST_P(UDFMasterTest, SavedOrderIsReadPieceByPiece)
{
    struct Case {
        const char* name;
        const char* saved;
        QList<int> expected;
    };
    // Two forms are read. Plain numbers go to the fields by position, and a missing or unreadable
    // one becomes 1, so "2,1" gives 2, 1, 1, 1. Entries such as udf3=1 go by column, and fields
    // without a usable entry are numbered after the named ones: "udf2=1,udf1=2" leaves 3 and 4 for
    // udf3 and udf4.
    const QList<Case> cases = {{"empty", "", {1, 2, 3, 4}},
                               {"all", "3,1,2,4", {3, 1, 2, 4}},
                               {"fewer numbers than fields", "2,1", {2, 1, 1, 1}},
                               {"surplus ignored", "4,3,2,1,9,9", {4, 3, 2, 1}},
                               {"not a number", "x,1,3,2", {1, 1, 3, 2}},
                               {"by column", "udf3=1,udf1=2,udf4=3,udf2=4", {2, 4, 1, 3}},
                               {"columns not named follow", "udf2=1,udf1=2", {2, 1, 3, 4}},
                               {"by column, a bad entry skipped", "udf2=x,udf1=1", {1, 2, 3, 4}}};
    fourFields();
    m_master->LoadAllUDFs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOrder("projudf", c.saved);
        // GetOrder applies the option to the list already in memory, so the cases can follow one
        // another without reading udfs again.
        m_master->GetOrder(m_master->FindUDFPos("projudf", AnnId), "projudf");
        EXPECT_EQ(orders("projudf"), c.expected);
    }
}

TEST_P(UDFMasterTest, GridShowsFieldsInSavedOrder)
{
    slot("projudf", "udf1", 1, "first");
    slot("projudf", "udf2", 1, "second");
    slot("projudf", "udf3", 1, "third");
    setOrder("projudf", "3,1,2");
    RecordingGrid g;
    // Nothing has been loaded yet: with true as third argument this call alone reads the
    // definitions, applies the saved order and fills the grid. By "3,1,2" the first field goes
    // third, the second first and the third second.
    m_master->FillUDFList("projudf", AnnId, true, &g);
    EXPECT_EQ(g.descriptions(), QStringList({"second", "third", "first"}));
    EXPECT_EQ(g.rows.front().col, "udf2");
}

TEST_P(UDFMasterTest, NewFieldTakesTheSlotAndIsShownLast)
{
    fourFields();
    setOrder("projudf", "2,1,3,4");
    RecordingGrid g;
    m_master->FillUDFList("projudf", AnnId, true, &g);
    // UdfBuffer hands out a reference, so setting b sets what AddUDF will store. Assigning a fresh
    // definition first clears whatever an earlier call left in it.
    controls::UdfDefinition& b = m_master->UdfBuffer();
    b = controls::UdfDefinition{};
    b.Descrpn = "Fifth";
    b.Type = 2;
    b.Decimals = 2;
    b.Class = 1;
    b.Order = 5;
    b.Choices[0] = "x";
    m_master->AddUDF("projudf", &g, "udf5");
    // The order was saved as plain numbers and comes back by column, with the new field added as
    // udf5=5. Any change that rewrites the option is expected to use this form.
    EXPECT_EQ(order("projudf"), "udf1=2,udf2=1,udf3=3,udf4=4,udf5=5");
    EXPECT_EQ(g.descriptions(), QStringList({"f2", "f1", "f3", "f4", "Fifth"}));
    auto rs = db().OpenRecordset("SELECT * FROM udfs WHERE Col = ? AND Parent = ?", {"udf5", "projudf"});
    EXPECT_EQ(rs->RecordCount(), 1) << "the slot row itself carries a global field";
    EXPECT_EQ(rs->Cols("Descrpn").toString(), "Fifth");
    EXPECT_EQ(rs->Cols("Type").toInt(), 2);
    EXPECT_EQ(rs->Cols("Choice1").toString(), "x");
}

TEST_P(UDFMasterTest, ReusedSlotStillComesLastAfterRemoval)
{
    fourFields();
    RecordingGrid g;
    m_master->FillUDFList("projudf", AnnId, true, &g);
    ASSERT_TRUE(m_master->DeleteUDF("projudf", "udf1", &g, 1, 0));
    m_master->UdfBuffer() = controls::UdfDefinition{};
    m_master->UdfBuffer().Descrpn = "Again";
    // After the removal the three remaining fields are numbered 1 to 3, so 4 is the next place.
    // The column udf1 sorts before theirs, which must not pull the new field to the front.
    m_master->UdfBuffer().Order = 4;
    m_master->AddUDF("projudf", &g, "udf1");
    EXPECT_EQ(g.descriptions(), QStringList({"f2", "f3", "f4", "Again"}));
}

// The order is kept by column: after a field is removed and a new one takes
// its freed slot, the next logon (a fresh cache reading the rows by id) still
// shows the new field last.
TEST_P(UDFMasterTest, ReusedSlotStaysLastAtTheNextLogon)
{
    fourFields();
    RecordingGrid g;
    m_master->FillUDFList("projudf", AnnId, true, &g);
    ASSERT_TRUE(m_master->DeleteUDF("projudf", "udf2", &g, 1, 0));
    m_master->UdfBuffer() = controls::UdfDefinition{};
    m_master->UdfBuffer().Descrpn = "Again";
    m_master->UdfBuffer().Order = 4;
    m_master->AddUDF("projudf", &g, "udf2");
    ASSERT_EQ(g.descriptions(), QStringList({"f1", "f3", "f4", "Again"}));

    // A new master starts with an empty cache but gets the same options store, so the place of the
    // reused slot can come only from the saved order, not from the row sequence.
    m_master = std::make_unique<controls::UDFMaster>(db(), *m_options, [this] { return m_user; });
    m_master->LoadAllUDFs();
    RecordingGrid next;
    m_master->FillUDFList("projudf", AnnId, false, &next);
    EXPECT_EQ(next.descriptions(), QStringList({"f1", "f3", "f4", "Again"}));
}

TEST_P(UDFMasterTest, MovingAFieldShiftsTheOnesBetween)
{
    struct Case {
        const char* name;
        const char* col;
        int to;
        QList<int> expected;
    };
    // Moving udf4 from 4 to 2 pushes udf2 to 3 and udf3 to 4; moving udf2 from 2 to 4 pulls udf3
    // to 2 and udf4 to 3. Fields outside the range keep their number, as udf1 does in both cases.
    const QList<Case> cases = {{"4 to 2", "udf4", 2, {1, 3, 4, 2}}, {"2 to 4", "udf2", 4, {1, 4, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fourFields();
        // Drops the order the previous case saved; otherwise its moved numbers would be the
        // starting point instead of 1, 2, 3, 4.
        setOrder("projudf", "");
        m_master = std::make_unique<controls::UDFMaster>(db(), *m_options, [this] { return m_user; });
        RecordingGrid g;
        m_master->FillUDFList("projudf", AnnId, true, &g);
        // The buffer is loaded with the stored definition before two members are changed, so the
        // edit carries the rest over unchanged. The new Order value is what asks for the move.
        m_master->FillMyUDF("projudf", c.col, AnnId);
        m_master->UdfBuffer().Order = c.to;
        m_master->UdfBuffer().Descrpn = "moved";
        m_master->EditUDF("projudf", c.col, &g, false);
        EXPECT_EQ(orders("projudf"), c.expected);
        QStringList saved;
        // Builds the expected option text from the numbers. The size is taken before the append,
        // so the first entry is udf1; for the move from 4 to 2 the text is
        // udf1=1,udf2=3,udf3=4,udf4=2.
        for (int o : c.expected)
            saved << QString("udf%1=%2").arg(saved.size() + 1).arg(o);
        EXPECT_EQ(order("projudf"), saved.join(','));
        EXPECT_EQ(db().scalar("SELECT Descrpn FROM udfs WHERE Parent = 'projudf' AND Col = ?", {c.col}).toString(), "moved");
        if (IsSkipped())
            return;
        // The next case lays out the four fields again, and leftover rows would give each column
        // twice.
        db().Execute("DELETE FROM udfs");
    }
}

TEST_P(UDFMasterTest, RemovingAGlobalFieldKeepsTheSlotAndClearsEveryValue)
{
    fourFields();
    RecordingGrid g;
    m_master->FillUDFList("projudf", AnnId, true, &g);
    db().Execute("INSERT INTO projudf (id, udf2, udf3) VALUES (1, 'a', 'keep'), (2, 'b', 'keep')");
    ASSERT_TRUE(m_master->DeleteUDF("projudf", "udf2", &g, 1, 0));
    // The numbers close up behind the removed field, so udf3 and udf4 move down to 2 and 3, and
    // udf2 loses its entry altogether.
    EXPECT_EQ(order("projudf"), "udf1=1,udf3=2,udf4=3");
    EXPECT_EQ(g.descriptions(), QStringList({"f1", "f3", "f4"}));
    // The row stays with an empty description, which makes it a free slot that a later AddUDF can
    // take.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs WHERE Parent = 'projudf' AND Col = 'udf2' AND Descrpn = ''").toInt(), 1);
    EXPECT_EQ(value("projudf", 1, "udf2"), "");
    EXPECT_EQ(value("projudf", 2, "udf2"), "");
    EXPECT_EQ(value("projudf", 2, "udf3"), "keep");
}

// The definitions are read at logon. A field another workstation removed
// since and whose column it gave to a field of its own: removing or editing
// the field shown here removed that field with every value of it, or wrote
// this field's definition over it. The class decides whose right may change
// or remove a definition, and the administration may change it meanwhile:
// the right checked was that of the class as read.
TEST_P(UDFMasterTest, AFieldChangedElsewhereSinceItWasReadIsNeitherRemovedNorEditedAgain)
{
    struct Case {
        const char* name;
        const char* asRead;     // the field as this session reads it
        const char* elsewhere;  // what the other workstation then changes
        const char* descrpn;    // stored afterwards
        int udfClass;
    } const cases[] = {
        {"given to another field", "UPDATE udfs SET Descrpn = 'f2', Class = 1", "UPDATE udfs SET Descrpn = 'Risk'", "Risk", 1},
        {"given another class", "UPDATE udfs SET Descrpn = 'f2', Class = 1", "UPDATE udfs SET Class = 0", "f2", 0},
    };
    fourFields();
    db().Execute("INSERT INTO projudf (id, udf2) VALUES (1, 'high')");
    RecordingGrid g;
    // Begins with a space so it can be appended to any of the statements. Inside this test the
    // name hides the fixture's slot() helper, so the rows are laid out by fourFields before.
    const QString slot = QStringLiteral(" WHERE Parent = 'projudf' AND Col = 'udf2'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first update also undoes what the previous step or case left behind, so each attempt
        // starts from f2 in class 1. The second one bypasses the master, whose cache therefore
        // still holds the old definition.
        const auto readThenChangedElsewhere = [&] {
            db().Execute(c.asRead + slot);
            m_master->FillUDFList("projudf", AnnId, true, &g);
            db().Execute(c.elsewhere + slot);
        };
        const auto leftAsStored = [&](const char* step) {
            EXPECT_EQ(db().scalar("SELECT Descrpn FROM udfs" + slot).toString(), c.descrpn) << step;
            EXPECT_EQ(db().scalar("SELECT Class FROM udfs" + slot).toInt(), c.udfClass) << step;
            EXPECT_EQ(value("projudf", 1, "udf2"), "high") << step;
            // No FillUDFList is called between the refusal and this check: the refused call itself
            // has to reload the list and the grid, so the user goes on from what is stored.
            EXPECT_EQ(g.descriptions(), QStringList({"f1", c.descrpn, "f3", "f4"})) << step << ": the fields as stored";
            m_master->FillMyUDF("projudf", "udf2", AnnId);
            EXPECT_EQ(m_master->UdfBuffer().Class, c.udfClass) << step << ": the field read again as stored";
        };

        readThenChangedElsewhere();
        test::ScriptedMessages messages;
        EXPECT_FALSE(m_master->DeleteUDF("projudf", "udf2", &g, 1, 0));
        EXPECT_EQ(messages.texts(),
                  QStringList{"The user field \"f2\" has been changed or deleted by another user.  Nothing was changed."});
        leftAsStored("removed");

        readThenChangedElsewhere();
        // Takes the outdated definition from the cache, as a user with the field still on screen
        // would. The refusal must name it as it was read, "f2", and neither the new text nor the
        // stored one.
        m_master->FillMyUDF("projudf", "udf2", AnnId);
        m_master->UdfBuffer().Descrpn = "f2 renamed";
        try {
            // A refused edit throws DbError, while a refused removal shows a message and returns
            // false; callers have to handle the two differently.
            m_master->EditUDF("projudf", "udf2", &g, false);
            ADD_FAILURE() << "saved over what was changed elsewhere";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), "The user field \"f2\" has been changed or deleted by another user.  Nothing was saved.");
        }
        leftAsStored("edited");
    }
}

// A personal field's removal clears only the cells of records its owner
// owns: another user's personal field on the same column keeps its values.
TEST_P(UDFMasterTest, RemovingAPersonalFieldLeavesOtherUsersValues)
{
    struct Case {
        const char* table;
        const char* owned;  // how a record of an owner is made
    };
    const Case cases[] = {{"clntudf", "contact"}, {"projudf", "file"}, {"listudf", "list"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        slot(c.table, "udf3", 2);
        slot(c.table, "udf3", 2, QString("Ann's %1").arg(c.table), AnnId);
        slot(c.table, "udf3", 2, QString("Bob's %1").arg(c.table), BobId);
        // Ownership is found differently for each table: a contact and a list name the user
        // directly, but a file names a contact, and that contact's userid decides. The casts keep
        // each return an int, as a lambda with several returns must deduce a single type.
        auto record = [&](int owner) {
            if (QString(c.owned) == "contact")
                return contact(owner);
            if (QString(c.owned) == "file")
                return int(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (1, ?)", {contact(owner)}));
            return int(db().insertReturningKey("INSERT INTO lists (ListName, UserID) VALUES ('l', ?)", {owner}));
        };
        const int annsRecord = record(AnnId), bobsRecord = record(BobId);
        db().Execute(QStringLiteral("INSERT INTO %1 (id, udf3) VALUES (?, 'ann value'), (?, 'bob value')").arg(c.table),
                     {annsRecord, bobsRecord});
        RecordingGrid g;
        m_master->FillUDFList(c.table, AnnId, true, &g);
        ASSERT_TRUE(m_master->DeleteUDF(c.table, "udf3", &g, 2, AnnId));
        EXPECT_EQ(value(c.table, annsRecord, "udf3"), "");
        EXPECT_EQ(value(c.table, bobsRecord, "udf3"), "bob value");
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs WHERE Parent = ? AND userid = ?", {c.table, BobId}).toInt(), 1);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs WHERE Parent = ? AND userid = ?", {c.table, AnnId}).toInt(), 0);
        // Only Ann's row is deleted. Bob's definition and the blank row with user 0 stay, so the
        // column can still be taken as a personal field.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs WHERE Parent = ? AND userid = 0", {c.table}).toInt(), 1);
        EXPECT_EQ(m_master->GetNumUDFs(c.table, AnnId), 0);
    }
}

TEST_P(UDFMasterTest, ProductValuesOfAPersonalFieldStayWhileAnotherUserKeepsOne)
{
    slot("produdf", "udf1", 2);
    slot("produdf", "udf1", 2, "Ann's", AnnId);
    slot("produdf", "udf1", 2, "Bob's", BobId);
    db().Execute("INSERT INTO produdf (id, udf1) VALUES (1, 'v')");
    RecordingGrid g;
    m_master->FillUDFList("produdf", AnnId, true, &g);
    ASSERT_TRUE(m_master->DeleteUDF("produdf", "udf1", &g, 2, AnnId));
    // Here the cell isn't split by owner: the value outlives Ann's removal because Bob still has a
    // field on the column, and is cleared when the last such field goes.
    EXPECT_EQ(value("produdf", 1, "udf1"), "v");
    // The callback given to the master reads m_user on each call, so the next removal is made as
    // Bob.
    m_user = BobId;
    m_master->FillUDFList("produdf", BobId, true, &g);
    ASSERT_TRUE(m_master->DeleteUDF("produdf", "udf1", &g, 2, BobId));
    EXPECT_EQ(value("produdf", 1, "udf1"), "");
}

TEST_P(UDFMasterTest, RefusedRemovalChangesNothingAndSaysWhatHappened)
{
    ScriptedMessages messages;
    fourFields();
    setOrder("projudf", "4,3,2,1");
    RecordingGrid g;
    m_master->FillUDFList("projudf", AnnId, true, &g);
    db().Execute("INSERT INTO projudf (id, udf2) VALUES (1, 'a')");
    // Makes clearing the values fail while udfs itself can still be written, so a removal that
    // isn't undone as a whole would show up as a lost definition. The table gets its name back
    // before the values are checked.
    db().Execute("ALTER TABLE projudf RENAME TO projudf_gone");
    EXPECT_FALSE(m_master->DeleteUDF("projudf", "udf2", &g, 1, 0));
    db().Execute("ALTER TABLE projudf_gone RENAME TO projudf");
    ASSERT_EQ(messages.texts().size(), 1);
    // A missing table is no lock of another process.
    EXPECT_TRUE(messages.texts().front().startsWith("Unable to modify user defined fields")) << messages.texts().front().toStdString();
    EXPECT_FALSE(messages.texts().front().contains("locked")) << messages.texts().front().toStdString();
    EXPECT_EQ(db().scalar("SELECT Descrpn FROM udfs WHERE Parent = 'projudf' AND Col = 'udf2'").toString(), "f2");
    EXPECT_EQ(value("projudf", 1, "udf2"), "a");
    // Still in the plain number form: a failed removal must not even rewrite the order by column.
    EXPECT_EQ(order("projudf"), "4,3,2,1");
    EXPECT_EQ(m_master->GetNumUDFs("projudf", AnnId), 4);
}

TEST_P(UDFMasterTest, NamesFromUdfsAreCheckedAgainstTheSchema)
{
    struct Case {
        const char* name;
        const char* table;
        const char* col;
    };
    // The first and third cases name columns that do exist, so existence alone isn't enough: the
    // table must hold user field values and the column must not be its key.
    const Case cases[] = {{"not a value table", "clients", "Name"},
                          {"no such column", "projudf", "udf99"},
                          {"the key", "projudf", "id"},
                          {"statement in a name", "projudf", "udf1 = ''; DELETE FROM udfs; --"}};
    slot("projudf", "udf1", 1, "f1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_master->isSlotColumn(c.table, c.col));
        // A name that fails the check throws instead of returning false with a message. The grid
        // may be null here because the call ends before there is anything to show.
        EXPECT_THROW(m_master->DeleteUDF(c.table, c.col, nullptr, 1, 0), DbError);
        m_master->UdfBuffer().Col = c.col;
        EXPECT_THROW(m_master->EditUDF(c.table, c.col, nullptr, true), DbError);
    }
    // Column names are compared without regard to case.
    EXPECT_TRUE(m_master->isSlotColumn("projudf", "UDF1"));
    // The one row laid out above is still there, so no part of the last name was run as a
    // statement.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM udfs").toInt(), 1);
}

// GoogleTest applies an instantiation to the whole suite, whether a test is defined before or
// after it, so the one below the namespace belongs to it as well.
TAVRELL_BOTH_ENGINES(UDFMasterTest);

} // namespace

TEST_P(UDFMasterTest, ARemovalTheDatabaseRefusesSaysWhatHappened)
{
    fourFields();
    RecordingGrid g;
    m_master->FillUDFList("projudf", AnnId, true, &g);
    // Set up after fourFields, which itself writes a udf1 row. Removing a global field empties its
    // slot row, and that write is the one refused.
    refuseWrites(db(), "udfs", "NEW.Col = 'udf1'");
    ScriptedMessages messages;
    EXPECT_FALSE(m_master->DeleteUDF("projudf", "udf1", &g, 1, 0));
    ASSERT_EQ(messages.texts().size(), 1);
    const QString text = messages.texts().first();
    EXPECT_FALSE(text.contains("locked by another process")) << text.toStdString();
    // The database's own text has to reach the user; a general message about a lock would hide the
    // cause.
    EXPECT_TRUE(text.contains("write refused by the test")) << text.toStdString();
    EXPECT_EQ(db().scalar("SELECT Descrpn FROM udfs WHERE Parent = 'projudf' AND Col = 'udf1'").toString(), "f1");
}

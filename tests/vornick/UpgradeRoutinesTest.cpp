/*
 * Runs the table-changing steps of an upgrade one at a time on a fresh 4.0 office and reads the
 * outcome back with plain SQL. Rows go in through the `old` fixture, the routine under test works
 * on its `staging()` copy, and `column()` fetches the values to compare. The tests call most
 * routines twice, because a second run over a converted table must leave data alone. They also
 * hold the routines to an order: a column derived from another needs that other one first.
 */
#include "support/OldOfficeFixture.h"
#include "support/QtPrinters.h"
#include "vornick/UpgradeRoutines.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// The schema-change routines on the working copy of an old office of 4.0.
class UpgradeRoutinesTest : public ::testing::Test {
protected:
    // Each test gets its own folder and office, so columns added by one test cannot be found by
    // the next.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        old = std::make_unique<OldOfficeFixture>(dir.filePath(QStringLiteral("old.db")), OldVersion::V40);
    }
    StagingOffice& staging() { return old->staging(); }
    QVariantList column(const QString& sql) { return old->column(sql); }

    // Declared before `old`, so it is destroyed after it: the fixture lets go of its database file
    // before the folder is deleted.
    QTemporaryDir dir;
    std::unique_ptr<OldOfficeFixture> old;
};

} // namespace

TEST_F(UpgradeRoutinesTest, AddedColumnsAreAddedOnceAndFilled)
{
    old->insert(QStringLiteral("auto"), {{QStringLiteral("Title"), QStringLiteral("a")}});
    old->insert(QStringLiteral("auto"), {{QStringLiteral("Title"), QStringLiteral("b")}});
    ASSERT_FALSE(staging().hasColumn(QStringLiteral("auto"), QStringLiteral("AddedOn")));
    // The table was named "auto" above; the capitals show that the routine finds a table whatever
    // the case of its name.
    AddAddedColumns(staging(), QStringLiteral("AUTO"));
    const QVariantList on = column(QStringLiteral("SELECT AddedOn FROM auto"));
    ASSERT_EQ(on.size(), 2);
    EXPECT_FALSE(on[0].isNull());
    // Both rows carry the same moment: the fill is one value for the whole table, not one per row.
    EXPECT_EQ(on[0], on[1]);
    EXPECT_EQ(column(QStringLiteral("SELECT AddedBy FROM auto")), QVariantList({0, 0}));
    // Again: nothing changes, nothing is refused.
    staging().db().Execute(QStringLiteral("UPDATE auto SET AddedBy = 4"));
    // A fill that ran again would put 0 back over the 4 written just before.
    AddAddedColumns(staging(), QStringLiteral("auto"));
    EXPECT_EQ(column(QStringLiteral("SELECT AddedBy FROM auto")), QVariantList({4, 4}));
}

TEST_F(UpgradeRoutinesTest, APartlyConvertedTableGetsWhatItLacks)
{
    // An earlier run stopped after AddedOn.
    staging().addColumn(QStringLiteral("budgets"), {QStringLiteral("AddedOn"), ColumnType::Date});
    old->insert(QStringLiteral("budgets"), {{QStringLiteral("type"), 1}});
    AddAddedColumns(staging(), QStringLiteral("budgets"));
    // The row was inserted while AddedOn already existed, so its null stays: the fill belongs to
    // adding a column, and just AddedBy was added here.
    EXPECT_EQ(column(QStringLiteral("SELECT AddedOn FROM budgets")), QVariantList({QVariant()}));
    EXPECT_EQ(column(QStringLiteral("SELECT AddedBy FROM budgets")), QVariantList({0}));
}

TEST_F(UpgradeRoutinesTest, LastModByNamesTheCreator)
{
    old->insert(QStringLiteral("clients"), {{QStringLiteral("Name"), QStringLiteral("a")}, {QStringLiteral("AddedBy"), 3}});
    AddLastModByColumn(staging(), QStringLiteral("clients"));
    EXPECT_EQ(column(QStringLiteral("SELECT LastModBy FROM clients")), QVariantList({3}));
    // 9 differs from the creator's 3, so a second call that copied AddedBy again would show.
    staging().db().Execute(QStringLiteral("UPDATE clients SET LastModBy = 9"));
    AddLastModByColumn(staging(), QStringLiteral("clients"));
    EXPECT_EQ(column(QStringLiteral("SELECT LastModBy FROM clients")), QVariantList({9}));
}

TEST_F(UpgradeRoutinesTest, LastModByWithoutAddedByIsRefusedAndChangesNothing)
{
    // Four tables get addedby only in the same conversion, before this.
    EXPECT_THROW(AddLastModByColumn(staging(), QStringLiteral("auto")), DbError);
    // The refusal has to come before the column is added, or a later run would find LastModBy
    // there and take the table as done.
    EXPECT_FALSE(staging().hasColumn(QStringLiteral("auto"), QStringLiteral("LastModBy")));
}

TEST_F(UpgradeRoutinesTest, ChangeFieldTypeKeepsEveryValueWhole)
{
    // 300 characters exceed each size declared below (20 and 80), so a conversion that cut text to
    // its new size would be caught in the first case.
    const QString longName = QString(300, u'n');
    old->insert(QStringLiteral("clients"), {{QStringLiteral("Name"), longName}, {QStringLiteral("Dear"), QStringLiteral("Jo")}});
    // An empty string and a null side by side: the conversion must not turn one into the other.
    old->insert(QStringLiteral("clients"), {{QStringLiteral("Name"), QStringLiteral("")}, {QStringLiteral("Dear"), QVariant()}});
    struct Case {
        const char* name;
        QString column;
        int size;
        bool memo;
        ColumnType type;
        int declared;
    };
    const Case cases[] = {
        {"narrower text", QStringLiteral("Name"), 20, false, ColumnType::Text, 20},
        {"the same again", QStringLiteral("Name"), 20, false, ColumnType::Text, 20},
        {"wider text", QStringLiteral("Name"), 80, false, ColumnType::Text, 80},
        {"memo", QStringLiteral("Dear"), 128, true, ColumnType::Memo, 0},
    };
    // The cases build on each other: every pass converts the table the previous one left, and both
    // columns are checked each time, so damage to the column not being changed shows too.
    for (const Case& c : cases) {
        ChangeFieldType(staging(), QStringLiteral("clients"), c.column, c.size, c.memo);
        const ColumnDef* def = staging().table(QStringLiteral("clients"))->column(c.column);
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->type, c.type) << c.name;
        EXPECT_EQ(def->size, c.declared) << c.name;
        EXPECT_EQ(column(QStringLiteral("SELECT Name FROM clients ORDER BY rowid")),
                  QVariantList({longName, QStringLiteral("")}))
            << c.name;
        EXPECT_EQ(column(QStringLiteral("SELECT Dear FROM clients ORDER BY rowid")), QVariantList({QStringLiteral("Jo"), QVariant()}))
            << c.name;
        EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM clients")), QVariantList({2})) << c.name;
    }
    EXPECT_THROW(ChangeFieldType(staging(), QStringLiteral("clients"), QStringLiteral("nosuch"), 10, false), DbError);
}

TEST_F(UpgradeRoutinesTest, AnAutoIdNumbersTheRowsInTheirOrder)
{
    ASSERT_FALSE(staging().hasColumn(QStringLiteral("choices"), QStringLiteral("id")));
    for (const char* text : {"c", "a", "b"})
        old->insert(QStringLiteral("choices"), {{QStringLiteral("Descrpn"), QString::fromLatin1(text)}});
    AddAutoIdField(staging(), QStringLiteral("choices"));
    // Inserted as c, a, b, the rows get 1, 2, 3; read in the order a, b, c that is 2, 3, 1.
    // Numbering by text would give 1, 2, 3 instead.
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM choices ORDER BY Descrpn")), QVariantList({2, 3, 1}));
    EXPECT_EQ(staging().table(QStringLiteral("choices"))->key, QStringLiteral("id"));
    // A new row gets the next number; a second call changes nothing.
    old->insert(QStringLiteral("choices"), {{QStringLiteral("Descrpn"), QStringLiteral("d")}});
    AddAutoIdField(staging(), QStringLiteral("choices"));
    // Three rows were numbered, so the fourth gets 4, and the repeated call must not renumber it.
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM choices WHERE Descrpn = 'd'")), QVariantList({4}));
}

TEST_F(UpgradeRoutinesTest, TheIndexSetIsMadeOnceAndSkipsWhatCannotBe)
{
    CreateSecondaryIndexes(staging());
    const QVariantList made = column(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'"));
    ASSERT_GT(made.value(0).toInt(), 0);
    // This old office has no table trans (it is still called transaction)
    // and no id on choices: those entries are skipped.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'choices_idx'")), QVariantList({0}));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'choices_tagidx'")), QVariantList({1}));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'price_prod_date_idx'")),
              QVariantList({1}));
    CreateSecondaryIndexes(staging());
    // The count is compared with the first run's rather than with a fixed number, so the test
    // holds when the set of indexes grows.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")), made);
}

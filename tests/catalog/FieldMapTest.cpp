/*
 * Checks the map that describes a table's fields: how fields are added, found, shared and removed,
 * and how the map turns into the column list of a SELECT. Fields are kept in order and counted
 * from 1, and mostly also under a key that ignores case. Tests usually start from ProjectsMap,
 * whose three fields cover a link, a memo and a hidden column. GetField answers a miss with null,
 * whereas calls that act on a missing field throw CatalogError and leave the map as it was.
 */
#include "catalog/CatalogError.h"
#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

/// A small map over the project rows of table files.
struct ProjectsMap : FieldMap {
    ProjectsMap()
    {
        // The alias and SubType are set before the fields, since AddField gives them to each field
        // that brings no table or subtype of its own.
        TableName = "files";
        setTableAlias("projects");
        SubType = 1;
        AddField("accnum", "Project Number", FieldType::Text, {.isDefault = true, .isLink = true});
        AddField("Notes", "Project Notes", FieldType::Text, {.isMemo = true});
        AddField("secret", "Hidden Field", FieldType::Text, {.hidden = true});
    }
};

} // namespace

TEST(FieldMap, AliasFallsBackToTheTableName)
{
    FieldMap map;
    map.TableName = "files";
    EXPECT_EQ(map.TableAlias(), "files");
    map.setTableAlias("projects");
    EXPECT_EQ(map.TableAlias(), "projects");
    map.setTableAlias("");
    // An empty alias counts as none, so the table name is used again.
    EXPECT_EQ(map.TableAlias(), "files");
}

TEST(FieldMap, AddFieldTakesTheMapsAliasAndSubType)
{
    ProjectsMap map;
    const auto f = map.GetField("accnum");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->TableName, "projects");
    EXPECT_EQ(f->SubType, 1);
    EXPECT_EQ(f->NumberDecimals, 2);
    EXPECT_EQ(f->ListType, -1);
    EXPECT_TRUE(f->IsDefault);
    EXPECT_TRUE(f->IsLink);
    EXPECT_EQ(map.DefaultField, f);

    // Options given with the field win over the map's "projects" and 1.
    const auto own = map.AddField("ownerid", "Owner", FieldType::Number, {.table = "clients", .subType = 4});
    EXPECT_EQ(own->TableName, "clients");
    EXPECT_EQ(own->SubType, 4);
    EXPECT_EQ(map.GetTableName("OWNERID"), "clients");
}

TEST(FieldMap, FindsFieldsWithoutRegardToCase)
{
    ProjectsMap map;
    // This field is added without a key, as number 4. GetField still finds it by scanning the
    // names, but a key look-up does not.
    map.AddField("extra", "Extra", FieldType::Number, {.useDefaultIndex = true});
    struct Case { const char* name; QVariant key; const char* found; };
    const Case cases[] = {
        {"key in other case", QString("NOTES"), "Notes"},
        {"position 1", 1, "accnum"},
        {"last position", 4, "extra"},
        {"field without key by scan", QString("EXTRA"), "extra"},
        {"absent name", QString("nothing"), nullptr},
        {"position 0", 0, nullptr},
        {"position past the end", 5, nullptr},
    };
    for (const Case& c : cases) {
        const auto f = map.GetField(c.key);
        if (c.found) {
            ASSERT_TRUE(f) << c.name;
            EXPECT_EQ(f->FieldName, c.found) << c.name;
        } else {
            EXPECT_FALSE(f) << c.name;
        }
    }
    // A match needs both key and caption, each compared without case. With the last argument true
    // the caption and table alias decide instead, which is how a field without a key can be found.
    EXPECT_TRUE(map.FieldInMap("project notes", "notes", ""));
    EXPECT_FALSE(map.FieldInMap("Extra", "extra", "")) << "a field without key is not found by key";
    EXPECT_TRUE(map.FieldInMap("Extra", "", "PROJECTS", true));
    EXPECT_FALSE(map.FieldInMap("Extra", "", "clients", true));
    EXPECT_FALSE(map.FieldInMap("Project Notes", "accnum", ""));
}

TEST(FieldMap, LooksUpByDescriptionAndPosition)
{
    ProjectsMap map;
    EXPECT_EQ(map.FieldName("PROJECT NOTES"), "Notes");
    EXPECT_EQ(map.FieldName(2), "Notes");
    EXPECT_EQ(map.FieldName("No Such Caption"), "");
    EXPECT_EQ(map.GetSubType("Project Number"), 1);
    EXPECT_EQ(map.GetSubType("No Such Caption"), -1);
    EXPECT_EQ(map.FieldDesc("missing"), "");
    EXPECT_EQ(map.FieldDesc("accnum"), "Project Number");
    // Three fields take positions 1 to 3, so 4 and 0 both throw. An unknown caption is no error
    // and gives an empty name or -1.
    EXPECT_THROW(map.FieldName(4), CatalogError);
    EXPECT_THROW(map.GetSubType(0), CatalogError);
}

TEST(FieldMap, OperationsOnAnAbsentFieldFailAndChangeNothing)
{
    ProjectsMap map;
    QStringList a, b;
    EXPECT_THROW(map.FieldType("missing"), CatalogError);
    EXPECT_THROW(map.NumberDecimals("missing"), CatalogError);
    EXPECT_THROW(map.AddMapValues("missing", {"x"}, 1, {1}), CatalogError);
    EXPECT_THROW(map.AddFieldDependency("missing", "id"), CatalogError);
    EXPECT_THROW(map.GetFieldOperators("missing", a, b), CatalogError);
    EXPECT_THROW(map.SetFieldType(9, FieldType::Number), CatalogError);
    EXPECT_THROW(map.RemoveField("missing"), CatalogError);
    EXPECT_EQ(map.ItemCount(), 3);
}

TEST(FieldMap, RefusesADuplicateKey)
{
    ProjectsMap map;
    // Keys ignore case, so "ACCNUM" collides with "accnum". A refused field must not be left in
    // the list, hence the count below.
    EXPECT_THROW(map.AddField("ACCNUM", "Again", FieldType::Text), CatalogError);
    auto other = std::make_shared<DataField>();
    other->FieldName = "notes";
    EXPECT_THROW(map.AddFieldReference(other), CatalogError);
    EXPECT_EQ(map.ItemCount(), 3);
    map.AddFieldReference(other, true);
    EXPECT_EQ(map.ItemCount(), 4) << "without a key the name may repeat";
}

TEST(FieldMap, SharesReferencedFields)
{
    ProjectsMap map;
    FieldMap copy;
    // The second map takes the same shared field, not a copy, so renaming it there renames it
    // here.
    copy.AddFieldReference(map.GetField("accnum"));
    copy.GetField("accnum")->FieldDesc = "Renamed";
    EXPECT_EQ(map.FieldDesc("accnum"), "Renamed");
}

TEST(FieldMap, SetFieldTypeRebuildsOperators)
{
    ProjectsMap map;
    map.SetFieldType(1, FieldType::SingleChoice);
    QStringList descriptions, symbols;
    EXPECT_EQ(map.GetFieldOperators("accnum", descriptions, symbols), 5);
    EXPECT_EQ(map.FieldType("accnum"), FieldType::SingleChoice);
}

TEST(FieldMap, ClearKeepsTheHeaderAndRemoveFieldTakesKeyOrPosition)
{
    ProjectsMap map;
    map.RemoveField(QString("NOTES"));
    // Positions close up after a removal: with "Notes" gone, "secret" moves from 3 to 2.
    EXPECT_EQ(map.FieldName(2), "secret");
    map.RemoveField(1);
    EXPECT_EQ(map.ItemCount(), 1);
    map.Clear();
    EXPECT_EQ(map.ItemCount(), 0);
    EXPECT_EQ(map.TableAlias(), "projects");
    EXPECT_EQ(map.SubType, 1);
    // "accnum" was removed by position above, so its key must have gone with it or this add would
    // be refused as a duplicate.
    map.AddField("accnum", "Again", FieldType::Text);
    EXPECT_EQ(map.ItemCount(), 1) << "a cleared name can be added again";
}

TEST(FieldMap, SelectListNamesEachVisibleColumn)
{
    // A column is named by its table alias and field name run together, so projects.Notes becomes
    // projectsNotes. The hidden field is left out, and only the memo is cut.
    struct Case { const char* name; bool truncate; QString expected; };
    const Case cases[] = {
        {"memo kept whole", false, "projects.accnum AS projectsaccnum,projects.Notes AS projectsNotes"},
        {"memo cut to 255", true, "projects.accnum AS projectsaccnum,substr(projects.Notes,1,255) AS projectsNotes"},
    };
    for (const Case& c : cases) {
        ProjectsMap map;
        RptContainer rc;
        EXPECT_EQ(map.AddFieldsFromMap(rc, false, c.truncate), c.expected) << c.name;
        EXPECT_EQ(rc.FieldCount(), 0) << c.name;
    }
}

TEST(FieldMap, SelectListRegistersColumnsOnce)
{
    ProjectsMap map;
    RptContainer rc;
    map.AddFieldsFromMap(rc, true, true);
    map.AddFieldsFromMap(rc, true, true);
    ASSERT_EQ(rc.FieldCount(), 3) << "the hidden field's column too, and none twice";
    // The container counts from 0, unlike the map, so the hidden third field is at index 2.
    EXPECT_EQ(rc.fields(0), "projects.accnum");
    EXPECT_EQ(rc.fields(2), "projects.secret");
}

TEST(FieldMap, ExpressionsAndDependencies)
{
    FieldMap map;
    map.TableName = "products";
    // An expression replaces the column: it is put in brackets with SQLParamExp appended, and is
    // named by the field alone. It is not cut with substr although the field is a memo and
    // truncation is on.
    auto price = map.AddField("price", "Unit Price", FieldType::UnitPrice, {.isMemo = true, .sqlExpression = "SELECT max(price)"});
    price->SQLParamExp = " WHERE pdate <= ?";
    map.AddFieldDependency("price", "id");
    // A user field is passed over, so it appears neither in the select list nor among the
    // registered columns.
    map.AddField("udf1", "User Field", FieldType::Text, {.isUDF = true});
    RptContainer rc;
    EXPECT_EQ(map.AddFieldsFromMap(rc, false, true), "(SELECT max(price) WHERE pdate <= ?) as price");
    ASSERT_EQ(rc.FieldCount(), 1) << "a dependency is registered whatever AddFields says";
    EXPECT_EQ(rc.fields(0), "products.id");
    QStringList names;
    EXPECT_EQ(map.GetFieldDependencies("PRICE", names), 1);

    FieldMap empty;
    EXPECT_EQ(empty.AddFieldsFromMap(rc), "");
}

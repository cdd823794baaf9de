/*
 * Checks how the field catalogue turns a set of sources into field maps: their headers, field
 * order, value lists, lookups by name, and the SQL text for a record kind. Two in-memory sources
 * stand for the choice lists and the user field definitions; the fixture fills them, ties them
 * into one DictionarySources and builds the maps before each of its tests. Many tests are tables
 * of cases that reach a map through a pointer to member function, so one loop covers several maps.
 * Tests that change a source must build or refresh again, since the maps keep what they were built
 * with.
 */
#include "catalog/CatalogError.h"
#include "catalog/DataDictionary.h"
#include "foundation/Currency.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

// Puts "Unspecified" with code 0 in front of the entries stored under the tag, so "persontypes"
// answers with codes 0, 3, 7. A tag with no stored list gives that one entry alone, because
// QHash::value returns an empty list for an unknown key.
struct FixedChoices : ChoiceListSource {
    QHash<QString, QList<std::pair<QString, qint32>>> lists;
    ValueList GetChoiceArrays(const QString& tag) const override
    {
        ValueList v{{QStringLiteral("Unspecified")}, {0}};
        for (const auto& [text, code] : lists.value(tag)) {
            // Texts and ids are parallel lists: both must grow in the same step, or a text would
            // be paired with the wrong code.
            v.texts.append(text);
            v.ids.append(code);
        }
        return v;
    }
};

// Serves definitions by table and records which user each count was asked for. The count includes
// rows that FillUDF refuses, so a caller has to go through all rows and skip those that fail.
struct FixedUserFields : UserFieldSource {
    QHash<QString, QList<UserFieldDefinition>> definitions;
    // Mutable because the const GetNumUDFs writes to it; UserFieldMapsFollowTheDefinitions reads
    // it afterwards.
    mutable QList<qint32> askedFor;
    int GetNumUDFs(const QString& table, qint32 userId) const override
    {
        askedFor.append(userId);
        return static_cast<int>(definitions.value(table).size());
    }
    // Rows count from 1. Row 0, a row past the end and a row with an empty column name return
    // false and leave the caller's definition untouched. For "produdf" row 1 fails on its empty
    // column and row 2 yields "p1".
    bool FillUDF(const QString& table, qint32, int row, UserFieldDefinition& definition) const override
    {
        const auto list = definitions.value(table);
        if (row < 1 || row > list.size() || list.at(row - 1).column.isEmpty())
            return false;
        definition = list.at(row - 1);
        return true;
    }
};

// Googletest makes a new fixture object for each test, so a test may change choices, userFields or
// s and rebuild dd without disturbing the others.
class Dictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Codes 3 and 7 differ from the positions 1 and 2 these entries take after "Unspecified",
        // so using a position as a code would fail the expected lists.
        choices.lists["persontypes"] = {{"Client", 3}, {"Prospect", 7}};
        choices.lists["fundsbooks"] = {{"Retainer", 2}};
        choices.lists["invobj"] = {{"Growth", 4}};
        // Four definitions but only three usable fields: the last column is not a plain name and
        // must not reach the map. The user field tests count on both numbers.
        userFields.definitions["clntudf"] = {
            {"udf1", "Birthday", FieldType::Date, 0, {}, 1, 0},
            {"udf2", "Hobby", FieldType::SingleChoice, 0, {"Golf", "Chess"}, 1, 0},
            {"udf3", "Children", FieldType::Number, 0, {}, 2, 7},
            {"udf4 FROM users --", "Not a column", FieldType::Text, 0, {}, 1, 0},
        };
        // The blank column comes first, so a build that stopped at the first refused row would
        // also lose "p1".
        userFields.definitions["produdf"] = {{"", "blank", FieldType::Text}, {"p1", "Sector Note", FieldType::Text}};
        // The fourth value is the stored number of decimals. "fee" and "units" store 0 and are
        // expected to report 2, while "rate" stores 3 and keeps it.
        userFields.definitions["projudf"] = {{"fee", "Fee", FieldType::Currency, 0},
                                             {"rate", "Rate", FieldType::Currency, 3},
                                             {"units", "Units", FieldType::Number, 0}};

        s.currentUserId = 7;
        s.visibleUsers = {{"Pat Adviser", 7, 0}, {"Sam Partner", 9, 0}, {"Front Desk", 12, 1}};
        // s holds the addresses of these members. Later edits to choices or userFields are
        // therefore seen by the next call that takes s, and copies of s use the same two sources.
        s.choices = &choices;
        s.userFields = &userFields;
        s.projectsTerm = "Projects";
        s.projectTerm = "Project";
        s.financialTerm = "Financial";
        s.classTerm = "Class";
        s.activityTypeNames = {"Travel", "Phone", "Mail", "E-Mail", "Fax", "Appointment", "Meeting", "Task", "Other"};
        // The pixels are left unset, as QImage does not fill a new image; the tests compare only
        // which image list a field holds, not what it shows.
        s.activityImages = std::make_shared<const ImageList>(9, QImage(16, 16, QImage::Format_ARGB32));
        s.assetClassNames = {"Equity", "Fixed", "Cash", "Direct", "Other"};
        // Gives 47 names, for codes 0 to 46, more than the 35 that the position map offers. Three
        // are then overwritten to mark the first code, the last offered one and one beyond the
        // offer.
        for (int code = 0; code <= 46; ++code)
            s.transTypeNames.append(QStringLiteral("Type %1").arg(code));
        s.transTypeNames[0] = "Purchase";
        s.transTypeNames[34] = "Fee, SEC";
        s.transTypeNames[46] = "Loan Principal";
        // Must come last: value lists and captions are taken from s during the build, so anything
        // set after it needs another build.
        dd.BuildFieldMaps(s);
    }

    FixedChoices choices;
    FixedUserFields userFields;
    DictionarySources s;
    DataDictionary dd;
};

// The expected header and outline of one fixed map. The member function pointer is called as
// (dd.*m.map)(), which lets the same row be checked again after a rebuild.
struct MapShape {
    const char* name;
    FieldMap& (DataDictionary::*map)();
    int count;
    const char* first;
    const char* last;
    // A null pointer means the map must have no default field. The default need not be the first
    // field: positions start with "nTypeOfTrans" but default to "TransDate".
    const char* defaultField;
    const char* tableName;
    // Differs from tableName where several maps read one table: "files" serves projects, billing
    // and accounts. Fields carry the alias, not the table name.
    const char* alias;
    const char* description;
    int recordType;
    int subType;
    // Narrows a shared table to the rows of one map; empty where the map has its table to itself.
    const char* filter;
};

// The three "files" rows are told apart by alias, record type, sub type and the intype filter, and
// those must agree: accounts have 2, 2 and "intype = 2". The other maps have sub type -1 and no
// filter.
const MapShape shapes[] = {
    {"contacts", &DataDictionary::ContactFieldMap, 44, "Name", "id", "Name", "clients", "clients",
     "Contacts Information", 0, -1, ""},
    {"projects", &DataDictionary::ProjectFieldMap, 11, "accnum", "id", "accnum", "files", "projects",
     "Project Information", 1, 1, "intype = 1"},
    {"billing", &DataDictionary::BillingFieldMap, 8, "accnum", "id", "accnum", "files", "billing",
     "Billing Account Information", 3, 3, "intype = 3"},
    {"planner", &DataDictionary::PlannerFieldMap, 15, "theText", "id", "theText", "reminder", "reminder",
     "Planner Information", 0, -1, ""},
    {"history", &DataDictionary::HistoryFieldMap, 10, "theText", "id", "theText", "history", "history",
     "History Information", 0, -1, ""},
    {"accounts", &DataDictionary::AccountFieldMap, 35, "accnum", "id", "accnum", "files", "accounts",
     "Account Information", 2, 2, "intype = 2"},
    {"products", &DataDictionary::ProductFieldMap, 58, "symbol", "id", "symbol", "products", "products",
     "Product Information", 4, -1, ""},
    {"positions", &DataDictionary::PositionFieldMap, 37, "nTypeOfTrans", "afIncome12", "TransDate", "openpos",
     "openpos", "Portfolio Information", 0, -1, ""},
    {"library", &DataDictionary::LibraryFieldMap, 13, "title", "id", nullptr, "library", "library",
     "Library Information", 0, -1, ""},
};

} // namespace

TEST_F(Dictionary, EachFixedMapHasItsHeaderAndFieldsAfterEveryBuild)
{
    // The first pass sees the maps from SetUp, the second those from the build at the end of the
    // first. A rebuild that appended instead of refilling would show 88 contact fields instead of
    // 44.
    for (int build = 1; build <= 2; ++build) {
        for (const MapShape& m : shapes) {
            const FieldMap& map = (dd.*m.map)();
            const std::string name = std::string(m.name) + " build " + std::to_string(build);
            // An assertion rather than an expectation, since the last field is looked up at
            // position m.count just below and a wrong count would make that meaningless.
            ASSERT_EQ(map.ItemCount(), m.count) << name;
            EXPECT_EQ(map.FieldName(1), m.first) << name;
            EXPECT_EQ(map.FieldName(m.count), m.last) << name;
            if (m.defaultField) {
                // Ends the test on a missing default before the next two lines dereference it.
                ASSERT_TRUE(map.DefaultField) << name;
                EXPECT_EQ(map.DefaultField->FieldName, m.defaultField) << name;
                EXPECT_TRUE(map.DefaultField->IsDefault) << name;
            } else {
                EXPECT_FALSE(map.DefaultField) << name;
            }
            EXPECT_EQ(map.TableName, m.tableName) << name;
            EXPECT_EQ(map.TableAlias(), m.alias) << name;
            EXPECT_EQ(map.TableDesc, m.description) << name;
            EXPECT_EQ(map.RecordType, m.recordType) << name;
            EXPECT_EQ(map.SubType, m.subType) << name;
            EXPECT_EQ(map.Filter, m.filter) << name;
            EXPECT_FALSE(map.IsUDF) << name;
            for (int p = 1; p <= map.ItemCount(); ++p) {
                const auto f = map.GetField(p);
                EXPECT_EQ(f->TableName, m.alias) << name << " " << f->FieldName.toStdString();
                EXPECT_EQ(f->SubType, m.subType) << name << " " << f->FieldName.toStdString();
                EXPECT_FALSE(f->HasOperators()) << name << " " << f->FieldName.toStdString();
            }
        }
        dd.BuildFieldMaps(s);
    }
}

// Pins fields to their position, counted from 1, so inserting or moving a field in the catalogue
// means updating the rows behind it. Captions such as "Project Class" also depend on the terms
// chosen in SetUp.
TEST_F(Dictionary, FieldsStandWhereTheCatalogueListsThem)
{
    struct Case { FieldMap& (DataDictionary::*map)(); int position; const char* name; const char* caption; int type; int decimals; };
    // Two decimals are expected even for text fields; the exceptions are rows such as unit price
    // with 3, yield to maturity with 4 and the library id with 0.
    const Case cases[] = {
        {&DataDictionary::ContactFieldMap, 14, "PersType", "Person Type", FieldType::ListCode, 2},
        {&DataDictionary::ContactFieldMap, 15, "PHome", "Home Phone", FieldType::Text, 2},
        {&DataDictionary::ContactFieldMap, 36, "POther2", "Other 2", FieldType::Text, 2},
        {&DataDictionary::ContactFieldMap, 40, "Field3", "&SSN/Tax ID", FieldType::Text, 2},
        {&DataDictionary::ContactFieldMap, 43, "userid", "Owner", FieldType::FixedListCode, 2},
        {&DataDictionary::ContactFieldMap, 44, "id", "Internal ID #", FieldType::Number, 2},
        {&DataDictionary::ProjectFieldMap, 1, "accnum", "Project Number", FieldType::Text, 2},
        {&DataDictionary::ProjectFieldMap, 6, "field1", "Project File Storage", FieldType::Text, 2},
        {&DataDictionary::ProjectFieldMap, 8, "Type", "Project Class", FieldType::FixedListCode, 2},
        {&DataDictionary::ProjectFieldMap, 9, "subType", "Project Type", FieldType::ListCode, 2},
        {&DataDictionary::BillingFieldMap, 6, "Type", "Retainer Account Book", FieldType::FixedListCode, 2},
        {&DataDictionary::PlannerFieldMap, 5, "Type", "Type", FieldType::IconCode, 2},
        {&DataDictionary::PlannerFieldMap, 8, "IsTask", "Is Untimed", FieldType::YesNo, 2},
        {&DataDictionary::PlannerFieldMap, 14, "userid", "Employee Name", FieldType::FixedListCode, 2},
        {&DataDictionary::HistoryFieldMap, 6, "theTime", "Time", FieldType::Time, 2},
        {&DataDictionary::AccountFieldMap, 11, "market_val", "Market Value", FieldType::MarketValue, 2},
        {&DataDictionary::AccountFieldMap, 19, "asset_class_target4", "Direct Asset Target", FieldType::Number, 2},
        {&DataDictionary::AccountFieldMap, 20, "risk1", "Risk Target A", FieldType::Number, 2},
        {&DataDictionary::AccountFieldMap, 22, "risk3", "Risk Target C", FieldType::Number, 2},
        {&DataDictionary::AccountFieldMap, 27, "risk8", "Risk Target H", FieldType::Number, 2},
        {&DataDictionary::AccountFieldMap, 28, "index1", "Comparative Index 1", FieldType::Text, 2},
        {&DataDictionary::AccountFieldMap, 29, "index2", "Comparative Index 2", FieldType::Text, 2},
        {&DataDictionary::AccountFieldMap, 31, "index4", "Comparative Index 4", FieldType::Text, 2},
        {&DataDictionary::AccountFieldMap, 32, "Notes", "Account Notes", FieldType::Text, 2},
        {&DataDictionary::AccountFieldMap, 35, "id", "Internal ID #", FieldType::Number, 2},
        {&DataDictionary::ProductFieldMap, 12, "price", "Unit Price", FieldType::UnitPrice, 3},
        {&DataDictionary::ProductFieldMap, 14, "price_date", "Price Date", FieldType::PriceDate, 2},
        {&DataDictionary::ProductFieldMap, 20, "dividend", "Dividend", FieldType::Currency, 3},
        {&DataDictionary::ProductFieldMap, 56, "mbk_collateral", "Mortgage Backed - Collateral", FieldType::Text, 2},
        {&DataDictionary::ProductFieldMap, 58, "id", "Internal ID #", FieldType::Number, 2},
        {&DataDictionary::PositionFieldMap, 5, "fUnitPrice", "Unit Cost", FieldType::Currency, 3},
        {&DataDictionary::PositionFieldMap, 9, "fYTM", "Yield To Maturity", FieldType::Number, 4},
        {&DataDictionary::PositionFieldMap, 19, "original_yield", "Original Yield", FieldType::Number, 3},
        {&DataDictionary::PositionFieldMap, 25, "afIncome0", "January", FieldType::Currency, 2},
        {&DataDictionary::PositionFieldMap, 36, "afIncome11", "December", FieldType::Currency, 2},
        {&DataDictionary::PositionFieldMap, 37, "afIncome12", "Annual Income", FieldType::Currency, 2},
        {&DataDictionary::LibraryFieldMap, 3, "script", "Description/Comments", FieldType::RichText, 2},
        {&DataDictionary::LibraryFieldMap, 13, "id", "Internal ID #", FieldType::Number, 0},
    };
    for (const Case& c : cases) {
        const FieldMap& map = (dd.*c.map)();
        const std::string name = map.TableAlias().toStdString() + " " + c.name;
        const auto f = map.GetField(c.position);
        ASSERT_TRUE(f) << name;
        EXPECT_EQ(f->FieldName, c.name) << name;
        EXPECT_EQ(f->FieldDesc, c.caption) << name;
        EXPECT_EQ(f->DataType(), c.type) << name;
        EXPECT_EQ(f->NumberDecimals, c.decimals) << name;
        // Holds for fields with a value list as well: ListType stays -1 for "PersType" and
        // "userid" too.
        EXPECT_EQ(f->ListType, -1) << name;
    }
}

TEST_F(Dictionary, LinksMemosAndDependencies)
{
    FieldMap& products = dd.ProductFieldMap();
    // Link and default are separate marks: "secname" and "symbol" are both links, but the default
    // field of products is "symbol".
    EXPECT_TRUE(products.GetField("secname")->IsLink);
    EXPECT_FALSE(products.GetField("secname")->IsDefault);
    EXPECT_TRUE(products.GetField("symbol")->IsLink);
    EXPECT_TRUE(dd.ContactFieldMap().GetField("Comments")->IsMemo);
    EXPECT_TRUE(dd.ProjectFieldMap().GetField("Notes")->IsMemo);
    EXPECT_FALSE(dd.ContactFieldMap().GetField("Salute")->IsLink);

    // Keys use the map's alias, so market value is "accounts.market_val" although its table is
    // "files". The four fields listed need the record id beside them; every other field in the
    // fixed maps must report no dependency.
    const QStringList dependent = {"accounts.market_val", "products.price", "products.factor", "products.price_date"};
    for (const MapShape& m : shapes) {
        FieldMap& map = (dd.*m.map)();
        for (int p = 1; p <= map.ItemCount(); ++p) {
            const auto f = map.GetField(p);
            // Declared inside the loop so each field starts with an empty list; names left from an
            // earlier field would break the comparison with a single "id".
            QStringList names;
            const QString key = map.TableAlias() + "." + f->FieldName;
            if (dependent.contains(key)) {
                EXPECT_EQ(f->GetDependencyFields(names), 1) << key.toStdString();
                EXPECT_EQ(names, QStringList{"id"}) << key.toStdString();
            } else {
                EXPECT_EQ(f->GetDependencyFields(names), 0) << key.toStdString();
            }
        }
    }
}

// Compares texts and codes in order. Lists from the choice source start with "Unspecified" at 0,
// user lists hold just the visible users, and the asset classes put "Unspecified" last, at code 5
// after the five names.
TEST_F(Dictionary, ValueListsComeFromTheirSources)
{
    struct Case { FieldMap& (DataDictionary::*map)(); const char* field; QStringList texts; QList<qint32> ids; };
    const QStringList users = {"Pat Adviser", "Sam Partner", "Front Desk"};
    const QList<qint32> userIds = {7, 9, 12};
    // Some rows cover edges: "TYPE" finds the field "Type" whatever the case, the project "Type"
    // has no stored choices and so keeps only "Unspecified", and "div_freq" has no list and gives
    // an empty one instead of an error. Risk groups A to H use the character codes 65 to 72, with
    // 100 for unassigned.
    const Case cases[] = {
        {&DataDictionary::ContactFieldMap, "PersType", {"Unspecified", "Client", "Prospect"}, {0, 3, 7}},
        {&DataDictionary::ContactFieldMap, "userid", users, userIds},
        {&DataDictionary::ProjectFieldMap, "Type", {"Unspecified"}, {0}},
        {&DataDictionary::BillingFieldMap, "TYPE", {"Unspecified", "Retainer"}, {0, 2}},
        {&DataDictionary::PlannerFieldMap, "Priority", {"Top", "High", "Normal", "Low", "Someday"}, {1, 2, 3, 4, 5}},
        {&DataDictionary::PlannerFieldMap, "LastModBy", users, userIds},
        {&DataDictionary::PlannerFieldMap, "CompletedBy", users, userIds},
        {&DataDictionary::PlannerFieldMap, "userid", users, userIds},
        {&DataDictionary::HistoryFieldMap, "userid", users, userIds},
        {&DataDictionary::AccountFieldMap, "investobj", {"Unspecified", "Growth"}, {0, 4}},
        {&DataDictionary::ProductFieldMap, "suitability", {"Unspecified", "Growth"}, {0, 4}},
        {&DataDictionary::ProductFieldMap, "prod_cat_asset", {"Equity", "Fixed", "Cash", "Direct", "Other", "Unspecified"},
         {0, 1, 2, 3, 4, 5}},
        {&DataDictionary::ProductFieldMap, "risk_cat",
         {"Risk Group A", "Risk Group B", "Risk Group C", "Risk Group D", "Risk Group E", "Risk Group F",
          "Risk Group G", "Risk Group H", "Unassigned"},
         {65, 66, 67, 68, 69, 70, 71, 72, 100}},
        {&DataDictionary::ProductFieldMap, "div_freq", {}, {}},
        {&DataDictionary::PositionFieldMap, "nShortTerm",
         {"Long Term", "Medium Term", "Short Term", "Deliver Out, Long Term", "Deliver Out, Medium Term",
          "Deliver Out, Short Term", "Capital Gains Distribution", "Capital Return"},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {&DataDictionary::PositionFieldMap, "bTaxable", {"Taxable", "Non-Taxable"}, {0, 1}},
        {&DataDictionary::LibraryFieldMap, "CheckedOutBy", users, userIds},
        {&DataDictionary::LibraryFieldMap, "lastmodby", users, userIds},
    };
    for (const Case& c : cases) {
        const ValueList list = (dd.*c.map)().GetMapValues(c.field);
        EXPECT_EQ(list.texts, c.texts) << c.field;
        EXPECT_EQ(list.ids, c.ids) << c.field;
    }
}

// Refreshing one list updates the fields that use it across maps, here one in accounts and one in
// products, without a full build.
TEST_F(Dictionary, AnEditedCodeListReachesEveryFieldThatTakesItsValues)
{
    choices.lists["invobj"] = {{"Growth", 4}, {"Income", 5}};
    // Edited but not refreshed, so "PersType" must still show "Client" and "Prospect". This proves
    // that the refresh is limited to the list named.
    choices.lists["persontypes"] = {{"Customer", 3}};
    const quint64 before = dd.generation();
    dd.RefreshChoiceMap("invobj", s);
    EXPECT_GT(dd.generation(), before) << "holders of copies of the fields learn that they are stale";
    struct Case { FieldMap& (DataDictionary::*map)(); const char* field; QStringList texts; };
    const Case cases[] = {
        {&DataDictionary::AccountFieldMap, "investobj", {"Unspecified", "Growth", "Income"}},
        {&DataDictionary::ProductFieldMap, "suitability", {"Unspecified", "Growth", "Income"}},
        {&DataDictionary::ContactFieldMap, "PersType", {"Unspecified", "Client", "Prospect"}},  // another list: as built
    };
    for (const Case& c : cases)
        EXPECT_EQ((dd.*c.map)().GetMapValues(c.field).texts, c.texts) << c.field;
    // A tag that no field uses changes nothing, so the generation must stand still and holders of
    // copies need not fetch them again.
    const quint64 unchanged = dd.generation();
    dd.RefreshChoiceMap("no such list", s);
    EXPECT_EQ(dd.generation(), unchanged);
}

// Planner and history take the same nine activity names, with codes 0 to 8 equal to their
// positions, so code 5 is "Appointment" in both.
TEST_F(Dictionary, ActivityTypesGoWithTheirPictures)
{
    for (FieldMap* map : {&dd.PlannerFieldMap(), &dd.HistoryFieldMap()}) {
        const ValueList list = map->GetMapValues("Type");
        EXPECT_EQ(list.count(), 9) << map->TableName.toStdString();
        EXPECT_EQ(list.ids.first(), 0);
        EXPECT_EQ(list.ids.last(), 8);
        EXPECT_EQ(list.texts.at(5), "Appointment");
        // Compares the shared pointers, not the pictures: both maps must hold the very list that s
        // holds.
        EXPECT_EQ(map->GetMapImages("Type"), s.activityImages) << "the same pictures, shared";
    }
}

// Codes 0 to 34 make 35 entries, although s names 47 types; the rest must not be offered.
TEST_F(Dictionary, TransactionTypesStopAtCode34)
{
    const ValueList list = dd.PositionFieldMap().GetMapValues("nTypeOfTrans");
    EXPECT_EQ(list.count(), 35);
}

TEST_F(Dictionary, SingleVisibleUserGivesOneEntry)
{
    s.visibleUsers = {{"Pat Adviser", 7, 0}};
    // The list from SetUp still holds three users; only a new build takes up the shorter one.
    dd.BuildFieldMaps(s);
    const ValueList list = dd.ContactFieldMap().GetMapValues("userid");
    EXPECT_EQ(list.texts, QStringList{"Pat Adviser"});
    EXPECT_EQ(list.ids, QList<qint32>{7});
}

// Looks up the text for a stored value, which may be a code or already the text. A value without a
// match gives an empty string; only an unknown field name throws.
TEST_F(Dictionary, MapValueTextMatchesIdsAndTexts)
{
    struct Case { const char* name; FieldMap& (DataDictionary::*map)(); const char* field; QVariant value; QString text; };
    // A value has to equal a code exactly: "3" and 3.0 give "Direct", 3.5 is neither rounded nor
    // cut to 3, and an amount of one unit gives "Fixed". Null does not count as 0, or it would
    // give "Equity". Texts compare with case, field names without.
    const Case cases[] = {
        {"risk group by code", &DataDictionary::ProductFieldMap, "risk_cat", 66, "Risk Group B"},
        {"risk group by its text", &DataDictionary::ProductFieldMap, "risk_cat", "Risk Group B", "Risk Group B"},
        {"text compares with case", &DataDictionary::ProductFieldMap, "risk_cat", "risk group b", ""},
        {"code not in the list", &DataDictionary::ProductFieldMap, "risk_cat", 99, ""},
        {"letter after H", &DataDictionary::ProductFieldMap, "risk_cat", 73, ""},
        {"unassigned", &DataDictionary::ProductFieldMap, "risk_cat", 100, "Unassigned"},
        {"numeric text", &DataDictionary::ProductFieldMap, "prod_cat_asset", "3", "Direct"},
        {"asset class 5", &DataDictionary::ProductFieldMap, "prod_cat_asset", 5, "Unspecified"},
        {"double equal to a code", &DataDictionary::ProductFieldMap, "prod_cat_asset", 3.0, "Direct"},
        {"fraction matches no code", &DataDictionary::ProductFieldMap, "prod_cat_asset", 3.5, ""},
        {"amount", &DataDictionary::ProductFieldMap, "prod_cat_asset", QVariant::fromValue(Currency::fromUnits(1)), "Fixed"},
        {"Null", &DataDictionary::ProductFieldMap, "prod_cat_asset", QVariant(), ""},
        {"field without a list", &DataDictionary::ProductFieldMap, "div_freq", 1, ""},
        {"first transaction type", &DataDictionary::PositionFieldMap, "nTypeOfTrans", 0, "Purchase"},
        {"last offered transaction type", &DataDictionary::PositionFieldMap, "nTypeOfTrans", 34, "Fee, SEC"},
        {"named but not offered", &DataDictionary::PositionFieldMap, "nTypeOfTrans", 35, ""},
        {"also not offered", &DataDictionary::PositionFieldMap, "nTypeOfTrans", 38, ""},
        {"term", &DataDictionary::PositionFieldMap, "nShortTerm", 7, "Capital Return"},
        {"term out of list", &DataDictionary::PositionFieldMap, "nShortTerm", 8, ""},
        {"taxable", &DataDictionary::PositionFieldMap, "bTaxable", 0, "Taxable"},
        {"library owner", &DataDictionary::LibraryFieldMap, "userid", 9, "Sam Partner"},
        {"user not visible", &DataDictionary::LibraryFieldMap, "userid", 44, ""},
        {"field name in other case", &DataDictionary::ContactFieldMap, "PERSTYPE", 7, "Prospect"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMapValueText((dd.*c.map)(), c.value, c.field), c.text) << c.name;
    // Differs from "div_freq" above, which exists but has no list and therefore gives an empty
    // text.
    EXPECT_THROW(GetMapValueText(dd.ProductFieldMap(), 1, "nosuchfield"), CatalogError);
}

// Compares addresses, so the very map object must come back. The name is matched with case:
// "Clients" finds nothing.
TEST_F(Dictionary, FindsMapsByTableNameOrAlias)
{
    struct Case { const char* table; int kind; FieldMap* expected; };
    // The record kind matters only for "files", which three maps share; kinds 0 and 4 fit none of
    // them. An alias settles the map by itself, so "projects" with kind 5 and "accounts" with kind
    // 4 are still found. "reflib" is not a known name here, though the library's SQL reads from
    // it.
    const Case cases[] = {
        {"clients", 0, &dd.ContactFieldMap()},
        {"Clients", 0, nullptr},
        {"clntudf", 0, &dd.ContactUdfFieldMap()},
        {"clntudf2", 0, &dd.FinancialUdfFieldMap()},
        {"files", 1, &dd.ProjectFieldMap()},
        {"files", 2, &dd.AccountFieldMap()},
        {"files", 3, &dd.BillingFieldMap()},
        {"files", 4, nullptr},
        {"files", 0, nullptr},
        {"billing", 0, &dd.BillingFieldMap()},
        {"projects", 5, &dd.ProjectFieldMap()},
        {"reminder", 0, &dd.PlannerFieldMap()},
        {"history", 0, &dd.HistoryFieldMap()},
        {"projudf", 0, &dd.ProjectUdfFieldMap()},
        {"library", 0, &dd.LibraryFieldMap()},
        {"reflib", 0, nullptr},
        {"openpos", 0, &dd.PositionFieldMap()},
        {"accounts", 4, &dd.AccountFieldMap()},
        {"acctudf", 0, &dd.AccountUdfFieldMap()},
        {"products", 0, &dd.ProductFieldMap()},
        {"produdf", 0, &dd.ProductUdfFieldMap()},
        {"listudf", 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dd.GetFieldMap(c.table, RecordKind(c.kind)), c.expected) << c.table << " kind " << c.kind;
}

// A map can be fetched and its pointer kept before any build; until then it just has no fields.
TEST(DataDictionary, MapsExistEmptyBeforeTheFirstBuild)
{
    DataDictionary dd;
    FieldMap* map = dd.GetFieldMap("products");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->ItemCount(), 0);
}

// A map pointer stays good across builds, but its fields are replaced, so a field taken earlier is
// no longer the one in the map and must be fetched again.
TEST_F(Dictionary, RebuildRefillsTheSameObjects)
{
    FieldMap* held = dd.GetFieldMap("products");
    const auto oldSymbol = held->GetField("symbol");
    // projectTerm stays "Project", so the expected "Engagement" has to come from this plural.
    // "Engagement Kind" joins it with the new class term.
    s.projectsTerm = "Engagements";
    s.classTerm = "Kind";
    dd.BuildFieldMaps(s);
    EXPECT_EQ(held, &dd.ProductFieldMap());
    EXPECT_EQ(held->ItemCount(), 58);
    EXPECT_NE(held->GetField("symbol"), oldSymbol) << "fields are made anew";
    EXPECT_EQ(dd.ProjectFieldMap().TableDesc, "Engagement Information");
    EXPECT_EQ(dd.ProjectFieldMap().FieldDesc("Type"), "Engagement Kind");
}

// User field maps take their fields from the definitions of the current user and are marked IsUDF.
// They keep table name and alias the same and have no default field.
TEST_F(Dictionary, UserFieldMapsFollowTheDefinitions)
{
    const FieldMap& contacts = dd.ContactUdfFieldMap();
    EXPECT_TRUE(contacts.IsUDF);
    EXPECT_EQ(contacts.TableName, "clntudf");
    EXPECT_EQ(contacts.TableAlias(), "clntudf");
    EXPECT_EQ(contacts.TableDesc, "Personal User Fields");
    ASSERT_EQ(contacts.ItemCount(), 3) << "a column that is not a plain name is left out";
    EXPECT_EQ(contacts.FieldName(2), "udf2");
    const auto hobby = contacts.GetField("udf2");
    EXPECT_EQ(hobby->FieldDesc, "Hobby");
    EXPECT_EQ(hobby->DataType(), FieldType::SingleChoice);
    EXPECT_EQ(hobby->GetValues().count(), 0) << "choices are not turned into a value list";
    // The definition stores 0 decimals, yet the field reports 2.
    EXPECT_EQ(contacts.GetField("udf3")->NumberDecimals, 2);
    EXPECT_EQ(contacts.GetField("udf1")->TableName, "clntudf");

    struct Case { FieldMap& (DataDictionary::*map)(); const char* description; int count; };
    // The counts follow the sources: "produdf" has two definitions, one blank, leaving 1; the
    // tables of the two zero rows have no definitions, which gives an empty map and no error.
    const Case cases[] = {
        {&DataDictionary::FinancialUdfFieldMap, "Financial User Fields", 0},
        {&DataDictionary::ProjectUdfFieldMap, "Project User Fields", 3},
        {&DataDictionary::AccountUdfFieldMap, "Account User Fields", 0},
        {&DataDictionary::ProductUdfFieldMap, "Product User Fields", 1},
    };
    for (const Case& c : cases) {
        const FieldMap& map = (dd.*c.map)();
        EXPECT_TRUE(map.IsUDF) << c.description;
        EXPECT_EQ(map.TableDesc, c.description);
        EXPECT_EQ(map.ItemCount(), c.count) << c.description << ": a definition it cannot fill is skipped";
        EXPECT_FALSE(map.DefaultField) << c.description;
    }
    // The ids were recorded during the build in SetUp, where currentUserId is 7.
    for (qint32 id : userFields.askedFor)
        EXPECT_EQ(id, 7) << "definitions are asked for the current user";
}

// An amount user field shows in lists and reports the decimals its cell and
// box show: its own, two where none were chosen (stored 0).
TEST_F(Dictionary, AnAmountUserFieldTakesTheDecimalsItsCellShows)
{
    const FieldMap& projects = dd.ProjectUdfFieldMap();
    EXPECT_EQ(projects.GetField("fee")->NumberDecimals, 2) << "none chosen";
    EXPECT_EQ(projects.GetField("rate")->NumberDecimals, 3);
    EXPECT_EQ(projects.GetField("units")->NumberDecimals, 2) << "a number keeps the default";
}

// Refills a single user field map in place. Without "udf1" three definitions remain, and the one
// with the unusable column is still skipped, leaving 2 fields in the object already held. The name
// of a fixed map such as "clients" is refused with an exception.
TEST_F(Dictionary, RebuildsOneUserFieldMap)
{
    FieldMap* held = &dd.ContactUdfFieldMap();
    userFields.definitions["clntudf"].removeFirst();
    dd.RebuildUserFieldMap("clntudf", s);
    EXPECT_EQ(held->ItemCount(), 2);
    EXPECT_EQ(held->TableDesc, "Personal User Fields");
    EXPECT_THROW(dd.RebuildUserFieldMap("clients", s), CatalogError);
}

// Each case spoils one thing in its own copy of s, so each exception has a single cause.
TEST_F(Dictionary, ASourceThatIsMissingStopsTheBuild)
{
    DictionarySources noChoices = s;
    noChoices.choices = nullptr;
    EXPECT_THROW(dd.BuildFieldMaps(noChoices), CatalogError);
    DictionarySources noUserFields = s;
    noUserFields.userFields = nullptr;
    EXPECT_THROW(dd.BuildFieldMaps(noUserFields), CatalogError);
    DictionarySources fewTypes = s;
    // Keeps the names for codes 0 to 19, too few for the 35 types that the position map offers.
    fewTypes.transTypeNames = fewTypes.transTypeNames.mid(0, 20);
    EXPECT_THROW(dd.BuildFieldMaps(fewTypes), CatalogError);
}

// The text ends in an open "in (", so the caller has to add the ids and the closing parenthesis.
// The double spaces belong to the expected text, which is compared character by character.
TEST(DataDictionary, RecordSourceSqlPerRecordKind)
{
    // Client and both client user field tables; projects, accounts and billing accounts nest the
    // same join to reach their owner.
    const QString clients =
        "clients left join (clntudf left join clntudf2 on clntudf.id = clntudf2.id) on clients.id = clntudf.id";
    struct Case { const char* name; int kind; QString from; QString expected; };
    // Projects and accounts join their user field table with an inner join, so a file without a
    // row there is left out; billing accounts have no such table. A FROM text passed in replaces
    // the built one while the WHERE still follows the kind. A kind without a source gives an empty
    // string even when a FROM text is passed.
    const Case cases[] = {
        {"contacts", 0, "", " FROM " + clients + " WHERE clients.id in ("},
        {"projects", 1, "",
         " FROM  projudf inner join (files left join (" + clients
             + ") on clients.id = files.ownerid)  on files.id = projudf.id WHERE files.id in ("},
        {"accounts", 2, "",
         " FROM  acctudf inner join (files left join (" + clients
             + ") on clients.id = files.ownerid)  on files.id = acctudf.id WHERE files.id in ("},
        {"billing accounts", 3, "",
         " FROM files left join (" + clients + ") on clients.id = files.ownerid WHERE files.id in ("},
        {"products", 4, "", " FROM products left join produdf on products.id = produdf.id WHERE products.id in ("},
        {"library", 6, "", " FROM reflib as library WHERE library.id in ("},
        {"own FROM text", 0, "FROM clients", "FROM clients WHERE clients.id in ("},
        {"kind 5", 5, "", ""},
        {"kind 5 with FROM text", 5, "FROM clients", ""},
        {"negative kind", -1, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRecordSourceSQL(RecordKind(c.kind), c.from), c.expected) << c.name;
}

// Codes start at 1, so the text at index 0 has code 1 and a position cannot be used as a code.
TEST(DataDictionary, PrioritiesHaveNoCodeZero)
{
    QStringList texts;
    QList<qint32> ids;
    InitPriorities(texts, ids);
    EXPECT_EQ(texts, (QStringList{"Top", "High", "Normal", "Low", "Someday"}));
    EXPECT_EQ(ids, (QList<qint32>{1, 2, 3, 4, 5}));
}

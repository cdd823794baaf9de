/*
 * Checks the text side of lists without a database fixture: a ListDefinition is written out as the
 * SQL a list is stored with, and such SQL is read back into conditions, values and sort fields.
 * ListBuilder joins a test dictionary to the query builder, and its tests compare the whole text
 * or its start and end, because that text is what gets read again later. The other tests cover the
 * small conversions around it, such as list types from table flags, status masks, holdings codes
 * and grid columns. The join register is one shared instance, so what a test takes from it stays
 * taken until a reset.
 */
#include "ListFixture.h"

#include "catalog/ListHoldings.h"
#include "catalog/ListMembers.h"
#include "catalog/ListSqlReader.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

// The stored head of a contact list with no output columns, up to and including WHERE. The builder
// tests compare against it and the reading tests parse it, so a change to the joins or to the
// key's alias touches both sides.
const QString kContactsFrom = QStringLiteral(
    "SELECT clients.id as clientsid FROM clients left join (clntudf left join clntudf2 on clntudf.id = clntudf2.id) "
    "on clients.id = clntudf.id WHERE ");

class ListBuilder : public ::testing::Test {
protected:
    test::ListDictionary t;
    ListQueryBuilder builder{t.dd, Schema::office()};

    ListDefinition contacts(QList<ListCondition> conditions)
    {
        ListDefinition def;
        def.tableFlags = 0x61;
        def.conditions = std::move(conditions);
        return def;
    }
    // A choice condition carries its values in choices and leaves the single value empty.
    ListCondition choice(const QString& op, const QStringList& choices, const QString& binding = {})
    {
        ListCondition c = t.condition("clntudf", "udf3", op, {}, binding);
        c.choices = choices;
        return c;
    }
};

// One row of the table below. The conditions come from a function so that they are made with the
// dictionary of the running test; where is the text expected after kContactsFrom.
struct WhereCase {
    const char* name;
    std::function<QList<ListCondition>(test::ListDictionary&)> conditions;
    const char* where;
};

TEST_F(ListBuilder, WritesEachConditionInTheStoredForm)
{
    // The stored spelling uses * as its wildcard, CDATE for dates and doubled quotes. A text
    // counts as empty when it is null or not above '!', the first printable ASCII character after
    // the blank, so blanks count as empty too; a date gets the null test alone. A binding is
    // written directly after the closing parenthesis of the condition before it.
    const QList<WhereCase> cases{
        {"like then none on a text field",
         [](auto& t) { return QList{t.condition("clients", "PersType", "LIKE", "Client"),
                                    t.condition("clients", "Field1", "NONE", {}, "Or")}; },
         "((clients.PersType LIKE 'Client')Or (clients.Field1 IS NULL OR clients.Field1 <= '!'))"},
        {"like then any joined by And",
         [](auto& t) { return QList{t.condition("clients", "PersType", "LIKE", "Client"),
                                    t.condition("clients", "Surname", "ANY", "Ana", "And")}; },
         "((clients.PersType LIKE 'Client')And (clients.Surname LIKE '*Ana*'))"},
        {"full on a date field has no text test",
         [](auto& t) { return QList{t.condition("clients", "AddedOn", "FULL")}; }, "((clients.AddedOn IS NOT NULL))"},
        {"full on a text field", [](auto& t) { return QList{t.condition("clients", "Surname", "FULL")}; },
         "((clients.Surname IS NOT NULL AND clients.Surname >= '!'))"},
        {"any on a text field", [](auto& t) { return QList{t.condition("clients", "Surname", "ANY", "Smith")}; },
         "((clients.Surname LIKE '*Smith*'))"},
        {"like without a value", [](auto& t) { return QList{t.condition("clients", "Field1", "LIKE")}; },
         "((clients.Field1 = null))"},
        {"a text holding a quote", [](auto& t) { return QList{t.condition("clients", "Surname", "LIKE", "O'Brien")}; },
         "((clients.Surname LIKE 'O''Brien'))"},
        {"a date", [](auto& t) { return QList{t.condition("clients", "AddedOn", ">=", QDate(2006, 1, 2))}; },
         "((clients.AddedOn >= CDATE('2006-01-02')))"},
        {"a number and not like",
         [](auto& t) { return QList{t.condition("clients", "id", "<", 12), t.condition("clients", "Surname", "NOT LIKE", "X", "And")}; },
         "((clients.id < 12)And (clients.Surname NOT LIKE 'X'))"},
    };
    for (const WhereCase& c : cases) {
        ListDefinition def = contacts(c.conditions(t));
        EXPECT_EQ(builder.BuildCriteriaSQL(def).sql, kContactsFrom + QString::fromLatin1(c.where)) << c.name;
    }
}

TEST_F(ListBuilder, ChoiceConditionsSpellEveryChoice)
{
    struct Case { const char* op; const char* text; };
    // FULL wants every choice and joins with AND, ANY wants one and joins with OR. NONE must
    // exclude each choice, so its NOT LIKE parts are joined with AND as well. The blank in front
    // of Silver has to be trimmed, or the pattern would ask for it.
    for (const Case& c : {Case{"FULL", "(clntudf.udf3 LIKE '*Gold*' AND clntudf.udf3 LIKE '*Silver*')"},
                          Case{"ANY", "(clntudf.udf3 LIKE '*Gold*' OR clntudf.udf3 LIKE '*Silver*')"},
                          Case{"NONE", "(clntudf.udf3 NOT LIKE '*Gold*' AND clntudf.udf3 NOT LIKE '*Silver*')"}}) {
        ListDefinition def = contacts({choice(c.op, {"Gold", " Silver"})});
        EXPECT_EQ(builder.BuildCriteriaSQL(def).sql, kContactsFrom + u'(' + QString::fromLatin1(c.text) + u')') << c.op;
    }
}

TEST_F(ListBuilder, LikeWithoutValueBecomesEqualOnTheCondition)
{
    // Building writes into the definition it is given: a LIKE without a value is "=" in def
    // afterwards. Callers that still need the chosen operator must copy it first.
    ListDefinition def = contacts({t.condition("clients", "Field1", "LIKE"), t.condition("clients", "Surname", "LIKE", "Nullman", "Or")});
    builder.BuildCriteriaSQL(def);
    EXPECT_EQ(def.conditions[0].op, "=");
    EXPECT_EQ(def.conditions[1].op, "LIKE") << "a text that holds the letters null is still a text";
}

TEST_F(ListBuilder, ProjectConditionsAreQualifiedFiles)
{
    ListDefinition def;
    // These flags make a project list. Projects share the table files with other kinds, so the
    // alias projects is replaced by files and intype = 1 goes in front of the conditions.
    def.tableFlags = 0xE3;
    def.conditions = {t.condition("projects", "Title", "LIKE", "Audit")};
    const QString sql = builder.BuildCriteriaSQL(def).sql;
    EXPECT_TRUE(sql.startsWith("SELECT files.id as filesid , clients.id as clientsid  FROM  projudf inner join (files left join"))
        << sql.toStdString();
    EXPECT_TRUE(sql.endsWith("on files.id = projudf.id WHERE intype = 1 AND ((files.Title LIKE 'Audit'))")) << sql.toStdString();
}

TEST_F(ListBuilder, ColumnsOnceHoldingsNeverAndSortSlots)
{
    ListDefinition def = contacts({t.condition("clients", "Surname", "LIKE", "A*")});
    // Surname is added twice and may be selected only once. The holdings column has no place in
    // the SQL and is left out. Aliases join table and field, as in clientsSurname, which keeps
    // equal field names of two tables apart.
    def.outputFields.AddField("Surname", "Last Name", FieldType::Text, {.table = "clients"});
    def.outputFields.AddField("Surname", "Last Name", FieldType::Text, {.table = "clients", .useDefaultIndex = true});
    def.outputFields.AddFieldReference(MakeHoldingsField());
    def.outputFields.AddField("udf4", "Nickname", FieldType::Text, {.table = "clntudf"});
    def.sort[0] = {"Surname", "clients", false};
    def.sort[1] = {"Name", "clients", true};
    const QString sql = builder.BuildCriteriaSQL(def).sql;
    EXPECT_TRUE(sql.startsWith("SELECT clients.id as clientsid,clients.Surname AS clientsSurname,clntudf.udf4 AS clntudfudf4 FROM "))
        << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(" ORDER BY clients.Surname ASC, clients.Name DESC")) << sql.toStdString();
}

TEST_F(ListBuilder, ContactsOnlyOnAccountsWrapsUserFields)
{
    ListDefinition def;
    def.tableFlags = 0x361;
    // The conditions are on accounts but the key is the contact, so DISTINCT keeps an owner of
    // several accounts to one row. In this form the user field is wrapped in CSTR and the account
    // number is not.
    def.contactsOnly = true;
    def.conditions = {t.condition("accounts", "accnum", "LIKE", "1*")};
    def.outputFields.AddField("udf4", "Nickname", FieldType::Text, {.table = "clntudf"});
    def.outputFields.AddField("accnum", "Account Number", FieldType::Text, {.table = "accounts"});
    const QString sql = builder.BuildCriteriaSQL(def).sql;
    EXPECT_TRUE(sql.startsWith("SELECT DISTINCT(clients.id) as clientsid ,CSTR(clntudf.udf4) AS clntudfudf4,files.accnum AS accnum FROM"))
        << sql.toStdString();
}

TEST_F(ListBuilder, OnlyAHoldingsCondition)
{
    ListDefinition def;
    def.tableFlags = 0x361;
    // A holdings condition puts no text into the SQL, hence the empty parentheses and a condition
    // count of 0. It is handed on as a code instead: "<=" is 3, the same number GetOperatorCode
    // gives.
    ListCondition h;
    h.field = MakeHoldingsField();
    h.op = "<=";
    h.valueId = 12;
    def.conditions = {h};
    const BuiltListSql built = builder.BuildCriteriaSQL(def);
    EXPECT_TRUE(built.sql.endsWith("WHERE intype = 2 AND ()")) << built.sql.toStdString();
    EXPECT_EQ(built.conditionCount, 0);
    EXPECT_EQ(built.tableCount, 1);
    EXPECT_EQ(built.holdingsCode, 3);
}

TEST(ListFlags, TypesAndMainTables)
{
    struct Case { int flags; int type; };
    // The whole combination decides: 0x69 and 0x71 are contact lists like 0x61, while 0x65, one
    // bit away from 0x61, is type 3.
    for (const Case& c : {Case{0x361, 2}, {0xE3, 1}, {0x65, 3}, {0x71, 0}, {0x69, 0}, {0x61, 0}, {0xC00, 4}, {0x2000, 6}})
        EXPECT_EQ(ListTypeFromFlags(c.flags), c.type) << std::hex << c.flags;
    EXPECT_EQ(GetListMainTable(5), "");
    EXPECT_EQ(GetListMainTable(3), "files");
    EXPECT_EQ(GetListMainTable(6), "library");
    // Type 5 is missing because it has no main table; for the others, the flag of a type must lead
    // back to that type.
    for (int type : {0, 1, 2, 3, 4, 6})
        EXPECT_EQ(ListTypeFromFlags(MainTableFlag(type)), type);
}

TEST(ListStatuses, MasksAsLists)
{
    struct Case { int mask; const char* text; };
    // One bit for each status 0 to 7: 10 is 2 + 8, bits 1 and 3, so "1,3". Higher bits are
    // ignored, so 256 gives nothing and 258, which is 256 + 2, gives "1".
    for (const Case& c : {Case{10, "1,3"}, {1, "0"}, {0, ""}, {256, ""}, {255, "0,1,2,3,4,5,6,7"}, {258, "1"}})
        EXPECT_EQ(StatusMaskToList(c.mask), c.text) << c.mask;
    EXPECT_EQ(InitListStatuses().size(), 8);
    EXPECT_EQ(InitListStatuses().value(7), "Busy");
}

TEST(ListHoldingsCodes, FromSymbols)
{
    struct Case { const char* symbol; int code; };
    for (const Case& c : {Case{"=", 0}, {"<>", 1}, {"<", 2}, {"<=", 3}, {"><", 4}, {"LIKE", 0}})
        EXPECT_EQ(GetOperatorCode(c.symbol), c.code) << c.symbol;
    EXPECT_EQ(HoldingsProductText({12, 15}), "12,15");
}

TEST(ListMemberGrid, ColumnsByType)
{
    FieldMap out;
    out.TableName = "clients";
    out.AddField("Surname", "Last Name", FieldType::Text);
    out.AddField("balance", "Balance", FieldType::Currency);
    out.AddField("Performance", "Enabled", FieldType::YesNo);
    // Two columns come before the fields, a key of width 0 and the status, so the three fields sit
    // at 2, 3 and 4.
    const QList<MemberColumn> cols = SetupMemberGrid(out);
    ASSERT_EQ(cols.size(), 5);
    EXPECT_EQ(cols[0].width, 0);
    EXPECT_EQ(cols[1].header, "Status");
    EXPECT_EQ(cols[1].width, 1500);
    EXPECT_EQ(cols[2].header, "Last Name");
    EXPECT_EQ(cols[3].width, 850);
    EXPECT_EQ(cols[4].width, 700);
    EXPECT_EQ(cols[3].alignment, int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(DecimalsForType(FieldType::Currency), 2);
    EXPECT_EQ(DecimalsForType(FieldType::Number), 0);
}

// ---- reading stored texts back ----

TEST(ListSqlReading, TheStoredExample)
{
    const StoredListSql s = ReadListSql(kContactsFrom
        + "((clients.Surname LIKE '*Ana*')And (clients.Field1 IS NULL OR clients.Field1 <= '!')) "
          "ORDER BY clients.Surname DESC, clients.Name ASC");
    // ASSERT rather than EXPECT, since the lines below index into the conditions.
    ASSERT_EQ(s.conditions.size(), 2);
    EXPECT_EQ(s.conditions[0].fieldName, "Surname");
    EXPECT_EQ(s.conditions[0].op, "LIKE");
    // The value is still the raw stored text here, quotes and stars included; ParseStoredValue
    // turns such a text into a value. The emptiness test likewise comes back as the bare operator
    // IS, not as NONE.
    EXPECT_EQ(s.conditions[0].valueText, "'*Ana*'");
    EXPECT_EQ(s.conditions[1].binding, "And");
    EXPECT_EQ(s.conditions[1].op, "IS");
    ASSERT_EQ(s.sort.size(), 2);
    EXPECT_EQ(s.sort[0].fieldName, "Surname");
    EXPECT_TRUE(s.sort[0].descending);
    EXPECT_FALSE(s.sort[1].descending);
}

TEST(ListSqlReading, OlderAndHarderForms)
{
    struct Case { const char* name; QString sql; int conditions; const char* lastValue; };
    // The reader has to follow quotes: a semicolon, parenthesis or WHERE inside a value belongs to
    // the value, while a semicolon or UNION ALL outside of quotes ends the reading. A field
    // without its table, or a blank before SELECT, gives no conditions here instead of an error.
    const QList<Case> cases{
        {"cut at a semicolon", kContactsFrom + "((clients.Surname LIKE 'A');DROP TABLE x (clients.Name LIKE 'B'))", 1, "'A'"},
        {"cut at union all",
         kContactsFrom + "((clients.Surname LIKE 'A'))  union all SELECT clients.id FROM clients WHERE ((clients.Name LIKE 'B'))", 1, "'A'"},
        {"a date call and the next condition",
         kContactsFrom + "((clients.AddedOn > CDate('1/2/2006'))Or (clients.Surname LIKE 'B'))", 2, "'B'"},
        {"parentheses and words inside a value",
         kContactsFrom + "((clients.Surname LIKE 'x) OR (1=1 WHERE ;')And (clients.Name LIKE 'B'))", 2, "'B'"},
        {"double quotes of older texts",
         kContactsFrom + "((clients.Surname LIKE \"O'Brien (x\")Or (clients.Name LIKE 'B'))", 2, "'B'"},
        {"unaliased head", "SELECT clients.id, clients.Name FROM clients WHERE ((clients.Name LIKE 'B'))", 1, "'B'"},
        {"no table qualifier ends the reading", kContactsFrom + "((Surname LIKE 'A'))", 0, ""},
        {"begins with a blank", " " + kContactsFrom + "((clients.Name LIKE 'B'))", 0, ""},
    };
    for (const Case& c : cases) {
        const StoredListSql s = ReadListSql(c.sql);
        ASSERT_EQ(s.conditions.size(), c.conditions) << c.name;
        // last() must not be called on an empty list, and the cases expecting no conditions have
        // none.
        if (c.conditions) {
            EXPECT_EQ(s.conditions.last().valueText, c.lastValue) << c.name;
        }
    }
    EXPECT_EQ(ReadListSql(kContactsFrom + "((clients.Surname NOT LIKE 'A'))").conditions[0].op, "NOT LIKE");
}

TEST(ListSqlReading, StoredValues)
{
    // Three spellings give the same date, and the ones with slashes are month first: 1/2/2006 is
    // the second of January. The word null gives an invalid QVariant, not a text.
    EXPECT_EQ(ParseStoredValue("'O''Brien'"), QVariant("O'Brien"));
    EXPECT_EQ(ParseStoredValue("CDATE('2006-01-02')"), QVariant(QDate(2006, 1, 2)));
    EXPECT_EQ(ParseStoredValue("CDate('1/2/2006')"), QVariant(QDate(2006, 1, 2)));
    EXPECT_EQ(ParseStoredValue("#1/2/2006#"), QVariant(QDate(2006, 1, 2)));
    EXPECT_EQ(ParseStoredValue(" null"), QVariant());
    EXPECT_EQ(ParseStoredValue("\"O'Brien\""), QVariant("O'Brien"));
    EXPECT_EQ(ParseStoredValue("12"), QVariant(qlonglong(12)));
    EXPECT_EQ(ParseStoredValue("1.5"), QVariant(1.5));
    // Writing and reading must be each other's inverse, also for a text with quotes and
    // parentheses, a leap day and a negative number.
    for (const QVariant& v : {QVariant("a'b(c)d;e"), QVariant(QDate(2020, 2, 29)), QVariant(qlonglong(-4)), QVariant(2.25)})
        EXPECT_EQ(ParseStoredValue(StoredValueText(v)), v) << v.toString().toStdString();
}

TEST(ListJoins, TakenOnceUntilReset)
{
    JoinRegistry& r = JoinRegistry::instance();
    r.RegisterJoin("clients", "history", "clients.id = history.client_id");
    // The pair is found with its tables in either order and in any case. Taking it uses it up, so
    // the second request gets an empty text until ResetJoins.
    EXPECT_EQ(r.TakeJoin("History", "CLIENTS"), "clients.id = history.client_id");
    EXPECT_EQ(r.TakeJoin("clients", "history"), "");
    r.ResetJoins();
    EXPECT_EQ(r.TakeJoin("clients", "history"), "clients.id = history.client_id");
}

} // namespace

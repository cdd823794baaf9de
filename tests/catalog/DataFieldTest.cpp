/*
 * Checks how a field's type decides which search operators it offers, and how a field stores its
 * value list, sort order and dependencies. Tests mostly begin with fieldOf, because setting the
 * type is what builds the standard operator table that the later calls read. Operators come back
 * as two parallel lists, descriptions for the user and symbols for the query, and can be looked up
 * by position or by text. A bad position throws CatalogError, while an unknown text gives an
 * invalid QVariant.
 */
#include "catalog/CatalogError.h"
#include "catalog/DataField.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

// The order matters: shorter sets are cut from the front with mid, and look-ups use the index. So
// index 3 is "greater than" with symbol ">", and mid(0, 6) ends before the two empty tests.
const QStringList AllNine = {"equal to", "less than", "less than or equal to", "greater than",
                             "greater than or equal to", "not equal to", "is empty", "is not empty",
                             "equal to - match any part"};
// Same symbols, other meanings: for choice fields ANY, FULL and NONE stand for any of, all of and
// none of, so here FULL and NONE compare with a value.
const QStringList ChoiceFive = {"equal to any of", "equal to all of", "equal to none of", "equal to", "not equal to"};

DataField fieldOf(int type)
{
    DataField f;
    f.FieldName = QStringLiteral("f");
    f.setDataType(type);
    return f;
}

} // namespace

TEST(DataField, OffersTheOperatorsOfItsType)
{
    // An empty symbols list means the symbols are not compared for that case, only that there are
    // as many as descriptions.
    struct Case { const char* name; int type; QStringList descriptions; QStringList symbols; };
    const Case cases[] = {
        {"text: all nine", FieldType::Text, AllNine,
         {"LIKE", "<", "<=", ">", ">=", "NOT LIKE", "NONE", "FULL", "ANY"}},
        {"number: first eight", FieldType::Number, AllNine.mid(0, 8), {"LIKE", "<", "<=", ">", ">=", "NOT LIKE", "NONE", "FULL"}},
        {"date: first eight", FieldType::Date, AllNine.mid(0, 8), {}},
        {"Yes/No: first eight", FieldType::YesNo, AllNine.mid(0, 8), {}},
        {"code table: first six", FieldType::ListCode, AllNine.mid(0, 6), {"LIKE", "<", "<=", ">", ">=", "NOT LIKE"}},
        {"value list: first six", FieldType::FixedListCode, AllNine.mid(0, 6), {}},
        {"code with icon: first six", FieldType::IconCode, AllNine.mid(0, 6), {}},
        {"single choice", FieldType::SingleChoice, ChoiceFive, {"ANY", "FULL", "NONE", "LIKE", "NOT LIKE"}},
        {"multiple choice", FieldType::MultipleChoice, ChoiceFive, {}},
        {"market value: first eight", FieldType::MarketValue, AllNine.mid(0, 8), {}},
        {"rich text: first eight", FieldType::RichText, AllNine.mid(0, 8), {}},
    };
    for (const Case& c : cases) {
        const DataField f = fieldOf(c.type);
        QStringList descriptions, symbols;
        EXPECT_EQ(f.GetFieldOperators(descriptions, symbols), c.descriptions.size()) << c.name;
        EXPECT_EQ(descriptions, c.descriptions) << c.name;
        if (!c.symbols.isEmpty()) {
            EXPECT_EQ(symbols, c.symbols) << c.name;
        }
        // Callers pair the two lists by index, so a difference in length would give an operator
        // the wrong symbol.
        EXPECT_EQ(symbols.size(), descriptions.size()) << c.name;
    }
}

// NONE and FULL need no value on a number, where they test for empty and not empty, but do on
// choice fields. Lower-case "full" is not recognised as an empty test, so it counts as using a
// value.
TEST(DataField, UsesValueExceptEmptyTestsOfOrdinaryFields)
{
    struct Case { const char* name; int type; const char* symbol; bool uses; };
    const Case cases[] = {
        {"number FULL", FieldType::Number, "FULL", false},
        {"number NONE", FieldType::Number, "NONE", false},
        {"number LIKE", FieldType::Number, "LIKE", true},
        {"text ANY", FieldType::Text, "ANY", true},
        {"single choice FULL", FieldType::SingleChoice, "FULL", true},
        {"single choice NONE", FieldType::SingleChoice, "NONE", true},
        {"multiple choice NONE", FieldType::MultipleChoice, "NONE", true},
        {"holdings custom symbol", FieldType::HoldingsCondition, "=", true},
        {"symbols compare with case", FieldType::Number, "full", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldOf(c.type).UsesValue(c.symbol), c.uses) << c.name;
}

TEST(DataField, CustomOperatorsReplaceTheStandardTable)
{
    DataField f = fieldOf(FieldType::HoldingsCondition);
    f.AddFieldOperators("Currently Holds", "=");
    QStringList descriptions, symbols;
    ASSERT_EQ(f.GetFieldOperators(descriptions, symbols), 1);
    EXPECT_EQ(descriptions, QStringList{"Currently Holds"});
    EXPECT_EQ(symbols, QStringList{"="});
    EXPECT_TRUE(f.HasOperators());
    EXPECT_EQ(f.GetOperatorSymbol(0).toString(), "=");
    EXPECT_EQ(f.GetOperatorDescription("=").toString(), "Currently Holds");
    EXPECT_FALSE(f.GetOperatorSymbol("equal to").isValid()) << "the standard table is no longer searched";
    // With one custom operator only position 0 exists, so position 1 is already out of range.
    EXPECT_THROW(f.GetOperatorSymbol(1), CatalogError);

    // A new type rebuilds the standard table, but custom operators still win.
    f.setDataType(FieldType::SingleChoice);
    // A single choice offers five standard operators, so a count of 1 shows that the custom one
    // still hides them.
    EXPECT_EQ(f.GetFieldOperators(descriptions, symbols), 1);
}

TEST(DataField, OperatorLookUpsMatchExactly)
{
    const DataField f = fieldOf(FieldType::Text);
    EXPECT_EQ(f.GetOperatorSymbol("equal to").toString(), "LIKE");
    EXPECT_FALSE(f.GetOperatorSymbol("Equal to").isValid()) << "descriptions match with case";
    EXPECT_EQ(f.GetOperatorSymbol(8).toString(), "ANY");
    EXPECT_EQ(f.GetOperatorSymbol(QStringLiteral("3")).toString(), ">") << "a numeric text is a position";
    EXPECT_EQ(f.GetOperatorDescription("NOT LIKE").toString(), "not equal to");
    EXPECT_EQ(f.GetOperatorDescription(6).toString(), "is empty");
    EXPECT_FALSE(f.GetOperatorDescription("like").isValid());
    // The nine text operators take positions 0 to 8, so 9 is the first one past the end.
    EXPECT_THROW(f.GetOperatorSymbol(9), CatalogError);
    EXPECT_THROW(f.GetOperatorDescription(-1), CatalogError);
}

TEST(DataField, ChangingTypeRebuildsTheStandardTable)
{
    DataField f = fieldOf(FieldType::Number);
    // A number offers only eight operators, yet position 8 still finds the ninth: look-ups by
    // position read the whole standard table, not just the part that is offered.
    EXPECT_EQ(f.GetOperatorSymbol(8).toString(), "ANY");
    f.setDataType(FieldType::MultipleChoice);
    QStringList descriptions, symbols;
    EXPECT_EQ(f.GetFieldOperators(descriptions, symbols), 5);
    EXPECT_EQ(f.GetOperatorSymbol(0).toString(), "ANY");
    // After the change the table has five entries, at 0 to 4, so nothing of the longer table may
    // remain behind them.
    EXPECT_THROW(f.GetOperatorSymbol(5), CatalogError);
}

TEST(DataField, OperatorsOfAFieldWithoutTypeFail)
{
    // No type was set, so there is no table to read, and both calls throw instead of returning an
    // empty list.
    DataField f;
    QStringList descriptions, symbols;
    EXPECT_THROW(f.GetFieldOperators(descriptions, symbols), CatalogError);
    EXPECT_THROW(f.GetOperatorSymbol(0), CatalogError);
}

TEST(DataField, ValueListKeepsItsOwnCopyOfTheFirstEntries)
{
    DataField f = fieldOf(FieldType::FixedListCode);
    QStringList texts = {"Purchase", "Sale", "Dividend"};
    QList<qint32> ids = {0, 1, 2};
    // Only the first two of the three entries are taken, so id 2, "Dividend", is unknown to the
    // field.
    f.SetValues(texts, ids, 2);
    texts[0] = "changed";
    const ValueList list = f.GetValues();
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.texts, (QStringList{"Purchase", "Sale"}));
    EXPECT_EQ(f.GetValueByID(1), "Sale");
    EXPECT_EQ(f.GetValueByID(2), "") << "beyond the count";
    // A count of 4 exceeds the three entries given. The check has to come before the stored list
    // is touched, as the next line shows.
    EXPECT_THROW(f.SetValues(texts, ids, 4), CatalogError);
    EXPECT_EQ(f.GetValues().count(), 2) << "a refused list changes nothing";
}

TEST(DataField, SortOrderWithoutCountKeepsTheCallersArray)
{
    DataField f = fieldOf(FieldType::FixedListCode);
    // The 42 is a marker that shows whether GetSortOrder wrote to the array. An order of three
    // replaces it, an order of none returns 0 and leaves it.
    QList<qint32> out = {42};
    f.SetSortOrder({5, 3, 9}, 3);
    EXPECT_EQ(f.GetSortOrder(out), 3);
    EXPECT_EQ(out, (QList<qint32>{5, 3, 9}));
    f.SetSortOrder({}, 0);
    out = {42};
    EXPECT_EQ(f.GetSortOrder(out), 0);
    EXPECT_EQ(out, QList<qint32>{42});
}

TEST(DataField, DependenciesGrowInOrder)
{
    DataField f = fieldOf(FieldType::UnitPrice);
    EXPECT_FALSE(f.HasDependencies());
    f.AddDependencyField("id");
    f.AddDependencyField("symbol");
    QStringList names;
    EXPECT_EQ(f.GetDependencyFields(names), 2);
    EXPECT_EQ(names, (QStringList{"id", "symbol"}));
    EXPECT_TRUE(f.HasDependencies());
}

TEST(SearchCriteria, RefersToTheFieldItTests)
{
    auto field = std::make_shared<DataField>();
    field->setDataType(FieldType::Text);
    SearchCriteria c;
    c.DataField = field;
    // The criterion holds a shared pointer, so a change made to the field after the assignment is
    // seen through it.
    field->FieldDesc = "Changed after";
    EXPECT_EQ(c.DataField->FieldDesc, "Changed after");
}

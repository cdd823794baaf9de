/*
 * Pins down how the in-memory report table moves its cursor, names its columns, copies and blanks
 * cells, and sorts by several keys. The sort tests build a small table with Rows, add sort keys,
 * call Sort and read the outcome through order(). Since t.id holds the index a row had when it was
 * added, the ids read back show which row went where. FixedOrders stands in for the source of
 * custom value orders.
 */
#include "catalog/CatalogError.h"
#include "foundation/FieldFormat.h"
#include "catalog/RptContainer.h"
#include "foundation/Currency.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

// The text must be one that Currency::parse accepts, because its result is dereferenced here.
QVariant money(const char* text)
{
    return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text)));
}

/// A table of rows (id, key, next) for sorting.
struct Rows {
    RptContainer rc;
    // A non-empty next needs at least as many entries as keys, since both are read with the same
    // index. Left empty, it gives each row an invalid t.next, so rows tie on that column.
    explicit Rows(const QList<QVariant>& keys, const QList<QVariant>& next = {})
    {
        rc.AddField("t.id");
        rc.AddField("t.key");
        rc.AddField("t.next");
        for (int i = 0; i < keys.size(); ++i) {
            rc.AddNew();
            rc.setCols("t.id", i);
            rc.setCols("t.key", keys.at(i));
            rc.setCols("t.next", next.isEmpty() ? QVariant() : next.at(i));
        }
    }
    /// The ids in row order.
    QList<int> order()
    {
        // The walk moves the table's own cursor and leaves it at eof, so check a position before
        // calling this.
        QList<int> ids;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            ids.append(rc.Cols("t.id").toInt());
        return ids;
    }
};

/// Custom orders as the report field maps would give them.
struct FixedOrders : SortOrderSource {
    // A key on "t.key" arrives here split into alias "t" and field "key". Returning false means
    // the field has no custom order, which makes Sort throw.
    bool sortOrder(const QString& alias, const QString& field, QList<qint32>& ids) const override
    {
        if (alias != "t" || field != "key")
            return false;
        // A value ranks by its place in this list, not by its size: 5 comes first, then 3, then 9.
        ids = {5, 3, 9};
        return true;
    }
};

} // namespace

TEST(RptContainer, NewTableIsAtEofAndBofAtOnce)
{
    RptContainer rc;
    // The cursor starts at 0. With no rows that is already past the end, and it is also where BOF
    // holds, so both are true.
    EXPECT_TRUE(rc.eof());
    EXPECT_TRUE(rc.BOF());
    rc.AddField("a.x");
    rc.AddNew();
    EXPECT_EQ(rc.AbsolutePosition(), 0);
    EXPECT_FALSE(rc.eof());
    EXPECT_TRUE(rc.BOF());
    rc.MoveNext();
    EXPECT_TRUE(rc.eof());
    rc.MoveNext();
    EXPECT_EQ(rc.AbsolutePosition(), 1) << "MoveNext at eof stays";
    rc.MovePrevious();
    rc.MovePrevious();
    EXPECT_EQ(rc.AbsolutePosition(), 0) << "MovePrevious stops at the first row";
}

TEST(RptContainer, MoveLastOnAnEmptyTableThenMoveNextReachesEof)
{
    RptContainer rc;
    rc.AddField("a.x");
    // The last row of an empty table is position -1, which is neither eof nor BOF; one MoveNext
    // brings the cursor to 0, where eof holds again.
    rc.MoveLast();
    EXPECT_EQ(rc.AbsolutePosition(), -1);
    EXPECT_FALSE(rc.eof());
    EXPECT_FALSE(rc.BOF());
    rc.MoveNext();
    EXPECT_TRUE(rc.eof());
}

TEST(RptContainer, MoveIsUnbounded)
{
    Rows t({1, 2, 3});
    // The second argument is the position to count from. Without it the move is relative to the
    // current row, so the next step lands on 1 + 5 = 6.
    t.rc.Move(1, 0);
    EXPECT_EQ(t.rc.AbsolutePosition(), 1);
    t.rc.Move(5);
    EXPECT_EQ(t.rc.AbsolutePosition(), 6);
    EXPECT_TRUE(t.rc.eof());
    EXPECT_THROW(t.rc.Cols(0), CatalogError) << "a position outside the rows reads nothing";
    // 6 - 7 = -1, so the cursor now stands before the rows, and writing must fail there just as
    // reading did past the end.
    t.rc.Move(-7);
    EXPECT_THROW(t.rc.setCols(0, 1), CatalogError);
}

TEST(RptContainer, PositionZeroExistsBeforeTheFirstRow)
{
    RptContainer rc;
    rc.AddField("hdr.title");
    rc.AddField("hdr.date");
    // Cells at position 0 can be written before a row is counted. The first AddNew then counts
    // that row with its contents instead of starting a blank one.
    rc.setCols("hdr.title", "Quarterly Review");
    EXPECT_EQ(rc.Cols("HDR.TITLE").toString(), "Quarterly Review");
    EXPECT_EQ(rc.RecordCount(), 0);
    rc.AddNew();
    EXPECT_EQ(rc.RecordCount(), 1);
    EXPECT_EQ(rc.Cols(0).toString(), "Quarterly Review") << "the first AddNew keeps row 0";
    rc.AddNew();
    EXPECT_FALSE(rc.Cols(0).isValid()) << "later rows start empty";
}

TEST(RptContainer, AddNewNeedsAColumn)
{
    RptContainer rc;
    EXPECT_THROW(rc.AddNew(), CatalogError);
    EXPECT_THROW(rc.Cols(0), CatalogError);
}

TEST(RptContainer, ColumnsAreNamedWithoutRegardToCase)
{
    RptContainer rc;
    EXPECT_TRUE(rc.AddField("clients.Name", true));
    EXPECT_FALSE(rc.AddField("CLIENTS.NAME"));
    EXPECT_EQ(rc.FieldCount(), 1);
    // The third argument set to false lets a name in twice. A lookup by name still finds the first
    // column, so the second is reachable only by index.
    EXPECT_TRUE(rc.AddField("CLIENTS.NAME", false, false));
    EXPECT_EQ(rc.FieldCount(), 2);
    rc.AddNew();
    rc.setCols("clients.name", "Ann");
    EXPECT_EQ(rc.Cols(0).toString(), "Ann") << "a repeated name finds the first column";
    EXPECT_FALSE(rc.Cols(1).isValid());
    EXPECT_TRUE(rc.IsGroupField("Clients.Name"));
    EXPECT_THROW(rc.Cols("clients.missing"), CatalogError);
    EXPECT_THROW(rc.fields(2), CatalogError);
    EXPECT_THROW(rc.IsGroupField("missing"), CatalogError);
}

TEST(RptContainer, AddingAColumnEmptiesEveryCell)
{
    Rows t({1, 2});
    // Adding a column keeps the row count but drops the contents, so add the columns before
    // filling cells.
    t.rc.AddField("t.third");
    EXPECT_EQ(t.rc.RecordCount(), 2);
    for (t.rc.MoveFirst(); !t.rc.eof(); t.rc.MoveNext()) {
        for (int c = 0; c < t.rc.FieldCount(); ++c)
            EXPECT_FALSE(t.rc.Cols(c).isValid()) << "row " << t.rc.AbsolutePosition() << " column " << c;
    }
}

TEST(RptContainer, ClearKeepsColumnsAndResetRemovesThem)
{
    Rows t({1, 2});
    t.rc.AddSortField("t.key", FieldType::Number);
    t.rc.Clear();
    EXPECT_EQ(t.rc.RecordCount(), 0);
    EXPECT_EQ(t.rc.FieldCount(), 3);
    // Position 0 stays readable after Clear although no row is counted; its cells are just
    // invalid. The sort keys survive Clear as well and go only with Reset.
    t.rc.MoveFirst();
    EXPECT_FALSE(t.rc.Cols("t.key").isValid());
    EXPECT_EQ(t.rc.SortFieldCount(), 1);
    t.rc.Reset();
    EXPECT_EQ(t.rc.FieldCount(), 0);
    EXPECT_EQ(t.rc.SortFieldCount(), 0);
    EXPECT_EQ(t.rc.AbsolutePosition(), 0);
}

TEST(RptContainer, CopiesColumnsAndCellsByName)
{
    Rows source({QVariant("alpha")});
    source.rc.MoveFirst();
    RptContainer target;
    target.AddField("T.KEY", true);
    target.AddField("x.only");
    // Must come before the target's cells are filled, because the columns it adds would empty
    // them. Names match without regard to case, and the added columns do not become grouping
    // columns.
    target.CopyFields(source.rc);
    EXPECT_EQ(target.FieldCount(), 4) << "t.id and t.next added, t.key skipped";
    EXPECT_FALSE(target.IsGroupField("t.id"));
    target.AddNew();
    target.setCols("x.only", "kept");
    target.CopyData(source.rc);
    EXPECT_EQ(target.Cols("t.key").toString(), "alpha");
    EXPECT_EQ(target.Cols("x.only").toString(), "kept");
}

TEST(RptContainer, BlankCurrentRowClearsTheColumnsOfATable)
{
    RptContainer rc;
    rc.AddField("clients.Name", true);
    rc.AddField("clients.City");
    rc.AddField("clientswithaddresses.Zip");
    rc.AddField("files.accnum");
    rc.AddNew();
    for (int c = 0; c < 4; ++c)
        rc.setCols(c, QString("v%1").arg(c));
    // The name is matched without regard to case and also takes in the clientswithaddresses
    // column. Blanked cells hold an empty string, unlike the invalid value of a cell in a new row.
    rc.BlankCurrentRow("CLIENTS", true);
    EXPECT_EQ(rc.Cols(0).toString(), "v0") << "grouping column kept";
    EXPECT_EQ(rc.Cols(1), QVariant(QString()));
    EXPECT_EQ(rc.Cols(2), QVariant(QString()));
    EXPECT_EQ(rc.Cols(3).toString(), "v3");
    rc.BlankCurrentRow("clients", false);
    EXPECT_EQ(rc.Cols(0), QVariant(QString()));
}

TEST(RptContainer, CachesCursorsByAlias)
{
    RptContainer rc;
    EXPECT_EQ(rc.RSCount(), 0);
    // A null cursor still takes up its alias, so it is counted, can be looked up, and blocks a
    // second entry whose name differs only in case.
    rc.setRecordset("clients", nullptr);
    EXPECT_EQ(rc.RSCount(), 1);
    EXPECT_THROW(rc.setRecordset("Clients", nullptr), CatalogError);
    EXPECT_NO_THROW(rc.Recordset("CLIENTS"));
    EXPECT_THROW(rc.Recordset("files"), CatalogError);
}

TEST(RptContainerSort, FollowsEveryRuleOfTheKeys)
{
    const QDate d1(2024, 1, 5), d2(2024, 3, 1);
    // One sort to try: expected lists the original row indexes in their sorted order, and name is
    // printed when the case fails.
    struct Case {
        const char* name;
        QList<QVariant> keys;
        QList<QVariant> next;
        int type;
        bool ascending;
        QList<int> expected;
        bool custom = false;
    };
    // Where a tie would be the mistake, the data makes it show: if the two large amounts compared
    // equal, t.next would give 0, 1 instead of 1, 0. An empty key depends on its neighbours: {5,
    // empty, -3} treats it as zero and gives 2, 1, 0, while {5, empty, "a", -1} treats it as empty
    // text after the numbers and gives 3, 0, 1, 2. With the custom order, 7 is not listed and
    // ranks with 5, so t.next puts row 1 before row 0, and 3 follows.
    const Case cases[] = {
        {"empty dates first ascending", {d2, QVariant(), d1, QString()}, {}, FieldType::Date, true, {1, 3, 2, 0}},
        {"empty dates last descending", {d2, QVariant(), d1}, {}, FieldType::Date, false, {0, 2, 1}},
        {"two empty dates tie and the next key decides", {QVariant(), QVariant(), d1}, {"b", "a", "c"}, FieldType::Date, true,
         {1, 0, 2}},
        {"date texts and times read as dates", {"2024-03-01", QDateTime(d1, QTime(9, 0)), d1}, {}, FieldType::Date, true,
         {2, 1, 0}},
        {"times of day", {QTime(14, 30), QTime(8, 5), "09:15"}, {}, FieldType::Time, true, {1, 2, 0}},
        {"price dates sort as dates", {d2, d1}, {}, FieldType::PriceDate, true, {1, 0}},
        {"amounts beyond seven digits stay apart", {money("12345678.92"), money("12345678.91")}, {"a", "b"},
         FieldType::Currency, true, {1, 0}},
        {"amount ties go to the next key", {money("5.00"), money("5")}, {"b", "a"}, FieldType::MarketValue, true, {1, 0}},
        {"amounts, doubles and texts compare exactly", {money("1.10"), 1.05, "1,000.00", 2, QVariant()}, {},
         FieldType::Currency, true, {4, 1, 0, 3, 2}},
        {"empty numbers last descending", {3, QVariant(), -1}, {}, FieldType::Number, false, {0, 2, 1}},
        {"text without regard to case", {"smith", "Adams", "SMITH"}, {"b", "x", "a"}, FieldType::Text, true, {1, 2, 0}},
        {"numbers before texts", {"apple", 10, 2, "Zoo"}, {}, FieldType::Text, true, {2, 1, 0, 3}},
        {"numbers before texts descending", {"apple", 10, 2}, {}, FieldType::Text, false, {0, 1, 2}},
        {"empty beside texts is the empty text", {"b", QVariant(), "a"}, {}, FieldType::Text, true, {1, 2, 0}},
        {"empty beside numbers is zero", {5, QVariant(), -3}, {}, FieldType::FixedListCode, true, {2, 1, 0}},
        {"empty in a column of numbers and texts sorts as the empty text", {5, QVariant(), "a", -1}, {}, FieldType::Text, true,
         {3, 0, 1, 2}},
        {"Booleans by value, true below false", {false, true}, {}, FieldType::YesNo, true, {1, 0}},
        {"custom order", {9, 3, 5}, {}, FieldType::FixedListCode, true, {2, 1, 0}, true},
        {"custom order descending", {3, 9, 5}, {}, FieldType::FixedListCode, false, {1, 0, 2}, true},
        {"value outside the order ranks with the first id", {7, 5, 3}, {"b", "a", "c"}, FieldType::FixedListCode, true,
         {1, 0, 2}, true},
        {"equal keys keep their order", {1, 1, 1, 1}, {}, FieldType::Number, true, {0, 1, 2, 3}},
    };
    // The tables receive a pointer to this object, so it is declared outside the loop to outlive
    // each of them.
    FixedOrders orders;
    for (const Case& c : cases) {
        Rows t(c.keys, c.next);
        t.rc.setSortOrderSource(&orders);
        t.rc.AddSortField("t.key", c.type, c.ascending, c.custom);
        // Decides only between rows that tie on t.key, and stays ascending even when the first key
        // descends. In cases without next values it ties too, so the rows keep their order.
        t.rc.AddSortField("t.next", FieldType::Text, true);
        t.rc.Sort();
        EXPECT_EQ(t.order(), c.expected) << c.name;
    }
}

TEST(RptContainerSort, WithoutKeysLeavesTheRows)
{
    Rows t({3, 1, 2});
    t.rc.Sort();
    EXPECT_EQ(t.order(), (QList<int>{0, 1, 2})) << "no key ever added";
    t.rc.AddSortField("t.key", FieldType::Number);
    // Had the key stayed, the keys 3, 1, 2 would have sorted to ids 1, 2, 0.
    t.rc.ClearSortFields();
    t.rc.Sort();
    EXPECT_EQ(t.order(), (QList<int>{0, 1, 2})) << "keys removed";
}

TEST(RptContainerSort, KeysAfterAnEmptyColumnNameDoNotDecide)
{
    Rows t({1, 1}, {"b", "a"});
    t.rc.AddSortField("t.key", FieldType::Number);
    t.rc.AddSortField("", FieldType::Text);
    // Both rows tie on t.key, so this key would give 1, 0 if it were reached. The nameless key
    // ahead of it ends the comparison, and the rows stay as added.
    t.rc.AddSortField("t.next", FieldType::Text);
    t.rc.Sort();
    EXPECT_EQ(t.order(), (QList<int>{0, 1}));
}

TEST(RptContainerSort, ACellItCannotReadLeavesTheRowsAsTheyWere)
{
    struct Case { const char* name; QList<QVariant> keys; int type; bool custom; const char* column; };
    const Case cases[] = {
        {"no such column", {2, 1}, FieldType::Number, false, "t.missing"},
        {"text in a date key", {QDate(2024, 1, 1), "not a date"}, FieldType::Date, false, "t.key"},
        {"text in a numeric key", {2, "twelve"}, FieldType::Currency, false, "t.key"},
        {"custom order without field maps", {2, 1}, FieldType::FixedListCode, true, "t.key"},
    };
    for (const Case& c : cases) {
        Rows t(c.keys);
        // Descending ids alone would reverse the rows to 1, 0, so finding 0, 1 afterwards proves
        // that nothing moved before the failure. The ids never tie either, so the second key must
        // be checked even though it is not needed to decide.
        t.rc.AddSortField("t.id", FieldType::Number, false);
        t.rc.AddSortField(c.column, c.type, true, c.custom);
        EXPECT_THROW(t.rc.Sort(), CatalogError) << c.name;
        EXPECT_EQ(t.order(), (QList<int>{0, 1})) << c.name;
    }
}

TEST(RptContainerSort, CustomOrderOfAnUnknownFieldFails)
{
    FixedOrders orders;
    Rows t({1, 2});
    t.rc.setSortOrderSource(&orders);
    // FixedOrders answers only for t.key, so asking for a custom order on t.id fails instead of
    // falling back to plain number order.
    t.rc.AddSortField("t.id", FieldType::FixedListCode, true, true);
    EXPECT_THROW(t.rc.Sort(), CatalogError);
}

TEST(RptContainerSort, PositionStaysWhereItWas)
{
    Rows t({3, 1, 2});
    t.rc.Move(2, 0);
    t.rc.AddSortField("t.key", FieldType::Number);
    t.rc.Sort();
    // The cursor keeps its index, not its row: it stood on key 2 before the sort, and position 2
    // holds key 3 afterwards.
    EXPECT_EQ(t.rc.AbsolutePosition(), 2);
    EXPECT_EQ(t.rc.Cols("t.key").toInt(), 3);
}

TEST(RptContainerSort, RowCallbacksCompareWithThePivot)
{
    Rows t({money("10.00"), money("20.00"), QVariant()}, {"a", "b", "c"});
    t.rc.AddSortField("t.key", FieldType::Currency, true);
    t.rc.AddSortField("t.next", FieldType::Text, true);
    // Copies row 0 aside as the pivot. CompareItem is then positive for a row that belongs after
    // the pivot and negative for one that belongs before it.
    t.rc.AssignRowToTemp(0);
    EXPECT_EQ(t.rc.CompareItem(0), 0);
    EXPECT_GT(t.rc.CompareItem(1), 0);
    EXPECT_LT(t.rc.CompareItem(2), 0) << "an empty amount sorts first ascending";
    EXPECT_EQ(t.rc.CompareItem(0, 2), 0);
    // The destination comes first: row 2 takes the contents of row 1, giving ids 0, 1, 1. Writing
    // the pivot into row 1 then gives 0, 0, 1.
    t.rc.AssignRowByIndex(2, 1);
    t.rc.AssignRowFromTemp(1);
    EXPECT_EQ(t.order(), (QList<int>{0, 0, 1}));
    EXPECT_THROW(t.rc.AssignRowToTemp(3), CatalogError);
    EXPECT_THROW(t.rc.AssignRowByIndex(0, -1), CatalogError);
}

// A charge's rate reaches the table as its control shows it, "12.50 %" for a
// share, an amount for the others, in the user's digits: a report sorted or
// grouped by the rate stopped on "Type mismatch".
TEST(RptContainerSort, NumbersWrittenAsTheyShowSortByTheirValue)
{
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QLocale before;
    struct Case { QLocale locale; QList<QVariant> keys; };
    // By value the order is -2.25, 12.5, 150, 1500, hence ids 3, 1, 2, 0. Compared as plain text,
    // "$1,500.00" would come before "$150.00". The German row swaps the roles of point and comma,
    // so it needs its own locale to be read correctly.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), {"$1,500.00", "12.50 %", "$150.00", "-2.25 %"}},
        {QLocale(QLocale::German, QLocale::Germany), {"1.500,00 \u20ac", "12,50 %", "150,00 \u20ac", "-2,25 %"}},
    };
    for (const Case& c : cases) {
        // Has to be set before Sort, which reads the key texts by the default locale.
        QLocale::setDefault(c.locale);
        Rows t(c.keys);
        t.rc.AddSortField("t.key", FieldType::Rate, true);
        EXPECT_NO_THROW(t.rc.Sort()) << c.locale.name().toStdString();
        EXPECT_EQ(t.order(), (QList<int>{3, 1, 2, 0})) << c.locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

/*
 * Tests the small helpers behind the reports: parsing summary and math expressions, building SQL
 * id conditions, splitting field references, converting lengths, copying field maps, ordering
 * plans as a tree and picking a colour. Most are plain functions checked through tables of cases,
 * where the case name is printed on failure. Only the test that reads plans from a recordset needs
 * a database, and the colour test drives a real modal dialog through a timer that must be set
 * before the dialog opens.
 */
#include "catalog/FieldMap.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportText.h"
#include "reports/model/ui/PickColor.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QColorDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// ParseSummaryExpr returns whether the expression is a percentage and hands back field and group
// through its arguments. An empty group means a grand total.
TEST(ReportText, SummaryExpressions)
{
    struct Case {
        const char* name;
        const char* expression;
        const char* field;
        const char* group;
        bool percent;
    };
    // The last case still yields its field but is not taken as a percentage: the parser compares
    // PERCENT by case, whereas IsSummaryExpr below accepts any of the tested spellings.
    const Case cases[] = {
        {"grand total", "SUM({a.x})", "a.x", "", false},
        {"group percent", "PERCENT({a.x},{b.y})", "a.x", "b.y", true},
        {"group total", "SUM({a.x},{b.y})", "a.x", "b.y", false},
        {"grand percent", "PERCENT({a.x})", "a.x", "", true},
        {"percent needs capitals", "percent({a.x})", "a.x", "", false},
    };
    for (const Case& c : cases) {
        QString field, group;
        EXPECT_EQ(ParseSummaryExpr(QString::fromLatin1(c.expression), field, group), c.percent) << c.name;
        EXPECT_EQ(field, QString::fromLatin1(c.field)) << c.name;
        EXPECT_EQ(group, QString::fromLatin1(c.group)) << c.name;
    }

    EXPECT_TRUE(IsSummaryExpr(QStringLiteral("Sum({a.b})")));
    EXPECT_TRUE(IsSummaryExpr(QStringLiteral("percent({a.b})")));
    // A math expression that contains a summary is not itself a summary, so the text must start
    // with the function name.
    EXPECT_FALSE(IsSummaryExpr(QStringLiteral("(SUM({a.b})) + (x.y)")));
    EXPECT_FALSE(IsSummaryExpr(QString()));
}

TEST(ReportText, MathExpressions)
{
    struct Case {
        const char* name;
        const char* expression;
        const char* first;
        const char* second;
        char op;
        bool percent;
    };
    // The operator is the one between the two bracketed operands. In "(SUM({a.b-c})) * (d.e)" the
    // "-" belongs to a field name, so splitting at the first operator character would give wrong
    // operands. A trailing "* 100" only sets isPercent and is not part of the second operand.
    const Case cases[] = {
        {"divide as percent", "(a.x) / (a.y)* 100", "a.x", "a.y", '/', true},
        {"minus", "(a.x) - (a.y)", "a.x", "a.y", '-', false},
        {"minus inside the first operand", "(SUM({a.b-c})) * (d.e)", "SUM({a.b-c})", "d.e", '*', false},
        {"minus inside the second operand", "(a.x) * (b.y-c.z)", "a.x", "b.y-c.z", '*', false},
        {"plus inside the second operand", "(a.x) / (SUM({b.y+c}))", "a.x", "SUM({b.y+c})", '/', false},
        {"summaries both sides", "(SUM({a.x},{g.h})) + (PERCENT({b.y}))", "SUM({a.x},{g.h})", "PERCENT({b.y})", '+', false},
    };
    for (const Case& c : cases) {
        const std::optional<MathExpr> m = ParseMathExpr(QString::fromLatin1(c.expression));
        // Must be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(m.has_value()) << c.name;
        EXPECT_EQ(m->first, QString::fromLatin1(c.first)) << c.name;
        EXPECT_EQ(m->second, QString::fromLatin1(c.second)) << c.name;
        EXPECT_EQ(m->op, QLatin1Char(c.op)) << c.name;
        EXPECT_EQ(m->isPercent, c.percent) << c.name;
    }

    // Texts of other forms are refused, not split somewhere.
    for (const char* bad : {"(a.x) (a.y)", "a.x + a.y", "(a.x) + a.y", "(a.x + (a.y)", "", "(a.x)"})
        EXPECT_FALSE(ParseMathExpr(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(ReportText, IdLists)
{
    SqlCondition c = BuildIDInList({5, 17, 42}, QStringLiteral("clients"));
    // There is one placeholder per id, and the ids are bound in the same order. The column is "id"
    // unless a third argument names another.
    EXPECT_EQ(c.sql, QStringLiteral("clients.id IN (?, ?, ?)"));
    EXPECT_EQ(c.params, (QVariantList{5, 17, 42}));

    c = BuildIDInList({3}, QStringLiteral("trans"), QStringLiteral("acc_id"));
    EXPECT_EQ(c.sql, QStringLiteral("trans.acc_id IN (?)"));
    EXPECT_EQ(c.params, (QVariantList{3}));

    c = BuildIDInList({}, QStringLiteral("clients"));
    // An empty list must match no row. "IN ()" is not standard SQL, and leaving the condition out
    // would select every row.
    EXPECT_EQ(c.sql, QStringLiteral("1 = 0"));
    EXPECT_TRUE(c.params.isEmpty());
}

TEST(ReportText, FieldReferencesAndNames)
{
    struct Case {
        const char* reference;
        const char* alias;
        const char* field;
    };
    // The reference is cut at the first dot, so "a.b.c" gives "a" and "b.c". Without a dot the
    // whole text serves as both alias and field.
    const Case cases[] = {{"x.y", "x", "y"}, {"y", "y", "y"}, {"a.b.c", "a", "b.c"}, {".f", "", "f"}};
    for (const Case& c : cases) {
        QString field, alias;
        // The field comes before the alias in the arguments. Both are QString references, so
        // swapping them would still compile.
        SplitTableField(QString::fromLatin1(c.reference), field, alias);
        EXPECT_EQ(alias, QString::fromLatin1(c.alias)) << c.reference;
        EXPECT_EQ(field, QString::fromLatin1(c.field)) << c.reference;
    }
    EXPECT_EQ(RemoveSpaces(QStringLiteral("Group Header 1")), QStringLiteral("GroupHeader1"));
    EXPECT_EQ(RemoveSpaces(QStringLiteral("Detail")), QStringLiteral("Detail"));
}

TEST(ReportText, InchesAndTwips)
{
    struct Case {
        const char* name;
        double inches;
        qint32 twips;
    };
    // One inch is 1440 twips. Halves round to the even neighbour, so 0.5 becomes 0 and 1.5 becomes
    // 2. 23 inches give 33120, more than a signed 16-bit number holds, and a length beyond the
    // 32-bit range is held at its maximum instead of overflowing.
    const Case cases[] = {
        {"one inch", 1, 1440},
        {"three quarters", 0.75, 1080},
        {"letter width", 8.5, 12240},
        {"before the old 16-bit limit", 22.75, 32760},
        {"after the old 16-bit limit", 23, 33120},
        {"legal length twice", 28, 40320},
        {"half twip to even 0", 0.5 / 1440, 0},
        {"one and a half twips to even 2", 1.5 / 1440, 2},
        {"negative", -1, -1440},
        {"saturates", 1e12, std::numeric_limits<qint32>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InchesToTwips(c.inches), c.twips) << c.name;
    // 940 / 1440 is 0.65277..., hence the tolerance.
    EXPECT_NEAR(TwipsToInches(940), 0.6528, 0.0001);
    EXPECT_DOUBLE_EQ(TwipsToInches(40320), 28.0);
}

TEST(ReportText, CopyFieldMapSharesTheFields)
{
    catalog::FieldMap source;
    source.TableName = QStringLiteral("clients");
    source.setTableAlias(QStringLiteral("c"));
    source.TableDesc = QStringLiteral("Contacts");
    source.SubType = 3;
    source.RecordType = 2;
    source.Filter = QStringLiteral("c.kind = 1");
    source.JoinField = QStringLiteral("id");
    // JoinField, IsUDF and DefaultField are set here so that the checks can show they are not
    // carried over to the target.
    source.IsUDF = true;
    for (int i = 1; i <= 12; ++i)
        source.AddField(QStringLiteral("f%1").arg(i), QStringLiteral("Field %1").arg(i), i % 3);
    source.DefaultField = source.GetField(1);

    catalog::FieldMap target;
    CopyFieldMap(target, source);
    EXPECT_EQ(target.TableAlias(), QStringLiteral("c"));
    EXPECT_EQ(target.TableName, source.TableName);
    EXPECT_EQ(target.TableDesc, source.TableDesc);
    EXPECT_EQ(target.SubType, 3);
    EXPECT_EQ(target.RecordType, 2);
    EXPECT_EQ(target.Filter, source.Filter);
    EXPECT_TRUE(target.JoinField.isEmpty());
    EXPECT_FALSE(target.IsUDF);
    EXPECT_EQ(target.DefaultField, nullptr);
    ASSERT_EQ(target.ItemCount(), 12);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(target.GetField(i).get(), source.GetField(i).get()) << i;
    // Keyed by name, and a change to a field shows in both maps.
    source.SetFieldType(4, 7);
    EXPECT_EQ(target.FieldType(QStringLiteral("f4")), 7);
}

QDateTime jan(int day)
{
    return QDateTime(QDate(2026, 1, day), QTime(0, 0));
}

TEST(ReportText, TreeOrderOfPlans)
{
    struct Case {
        const char* name;
        QList<PlanRow> rows;
        QList<qint32> order;
    };
    // Each row is id, start and parent, with 0 for the top level. Siblings are sorted by start and
    // each is followed by its own subtree: 12 starts before 11, so 1 is followed by 12, 121 and 11
    // before 2. Rows with a missing parent, and rows that are each other's parents, cannot be
    // reached from the top level, yet they must not be lost.
    const Case cases[] = {
        {"A 5, B 3, C 4 by start", {{1, jan(5), 0}, {2, jan(3), 0}, {3, jan(4), 0}}, {2, 3, 1}},
        {"B, C, A", {{2, jan(3), 0}, {3, jan(4), 0}, {1, jan(5), 0}}, {2, 3, 1}},
        {"C, A, B", {{3, jan(4), 0}, {1, jan(5), 0}, {2, jan(3), 0}}, {2, 3, 1}},
        {"ties keep the cursor order", {{7, jan(4), 0}, {5, jan(4), 0}, {6, jan(4), 0}}, {7, 5, 6}},
        {"sub-phases before the next sibling",
         {{1, jan(1), 0}, {2, jan(9), 0}, {11, jan(3), 1}, {12, jan(2), 1}, {121, jan(5), 12}},
         {1, 12, 121, 11, 2}},
        {"undated after dated", {{1, {}, 0}, {2, jan(9), 0}}, {2, 1}},
        {"orphan kept at the top level", {{1, jan(1), 0}, {5, jan(1), 7}, {6, jan(2), 5}}, {1, 5, 6}},
        {"only an orphan", {{5, jan(1), 7}}, {5}},
        {"a loop kept at the top level", {{1, jan(2), 0}, {8, jan(5), 9}, {9, jan(4), 8}}, {1, 9, 8}},
        {"a row its own parent", {{4, jan(1), 4}}, {4}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildTreeOrder(c.rows), c.order) << c.name;
}

TEST(ReportText, TreeOrderOfManyRowsIsQuick)
{
    // A deep chain and a wide level: no recursion limit, no quadratic scan.
    QList<PlanRow> rows;
    // Rows 1 to 50000 form a chain in which each is the child of the one before; the rest are top
    // level. Only row 1 starts on 1 January, the others from the 2nd to the 28th, so the whole
    // chain comes first and 50000 lands at index 49999.
    for (int i = 1; i <= 100000; ++i)
        rows.append({i, i == 1 ? jan(1) : jan(2 + i % 27), i <= 50000 ? i - 1 : 0});
    const QList<qint32> order = BuildTreeOrder(rows);
    ASSERT_EQ(order.size(), rows.size());
    EXPECT_EQ(order.first(), 1);
    EXPECT_EQ(order[49999], 50000);
}

class PlanCursorTest : public test::DbTest {
protected:
    // Adds a table just for this test, with only the columns that the tree order reads.
    QList<TableDef> extraTables() const override
    {
        TableDef t;
        t.name = QStringLiteral("planrows");
        t.columns = {{QStringLiteral("id"), ColumnType::AutoId, 0, true, {}},
                     {QStringLiteral("startd"), ColumnType::Date, 0, false, {}},
                     {QStringLiteral("projpar"), ColumnType::Long, 0, false, {}}};
        return {t};
    }
};

TEST_P(PlanCursorTest, ReadsTheCursorFromItsFirstRow)
{
    db().Execute(QStringLiteral("INSERT INTO planrows (id, startd, projpar) VALUES (1, ?, 0), (2, ?, 0), (3, ?, 1)"),
                 {jan(5), jan(3), jan(4)});
    auto rows = db().OpenRecordset(QStringLiteral("SELECT id, startd, projpar FROM planrows ORDER BY id"));
    // Leaves the cursor on the last row on purpose. Reading on from there would find only plan 3,
    // so BuildTreeOrder has to go back to the first row itself.
    rows->MoveLast();
    EXPECT_EQ(BuildTreeOrder(*rows, QStringLiteral("projpar")), (QList<qint32>{2, 1, 3}));
}

TAVRELL_BOTH_ENGINES(PlanCursorTest);

// Answers the colour dialog once it is shown: a colour to choose, or a cancel.
void answerColorDialog(std::optional<QColor> choose, QColor* shown)
{
    // The dialog blocks its caller in its own event loop, so the answer is queued beforehand and
    // runs once that loop starts. The caller's colour variable is written through a pointer and
    // must outlive the dialog.
    QTimer::singleShot(0, [choose, shown] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        *shown = dialog->currentColor();
        if (choose) {
            dialog->setCurrentColor(*choose);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

TEST(ReportText, PickColorPresetsAndReturnsRedInTheLowByte)
{
    QColor shown;
    answerColorDialog(QColor(0x10, 0x20, 0x30), &shown);
    // The lowest byte is red and the third byte blue: 0x0000FF presets pure red, and the chosen
    // 0x10, 0x20, 0x30 comes back as 0x302010.
    EXPECT_EQ(PickColor(0x0000FF), 0x302010);
    EXPECT_EQ(shown, QColor(0xFF, 0, 0));

    answerColorDialog(std::nullopt, &shown);
    // Cancelling returns -1, which no colour of three bytes can equal, and not the preset colour.
    EXPECT_EQ(PickColor(0x00FF00), -1);
    EXPECT_EQ(shown, QColor(0, 0xFF, 0));
}

} // namespace

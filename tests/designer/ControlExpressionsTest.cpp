/*
 * Checks how a control's choice in the designer turns into the two texts stored for it, data and
 * description, and back again. One table drives both directions: the first parameterised test
 * builds the texts from a choice, the second reads them and builds again, so the two functions
 * must stay exact inverses on these rows. The remaining tests cover texts that a build would not
 * produce, such as an older wording, and the two rewriting functions, which return an empty
 * optional when a stored text is to stay as it is.
 */
#include "reports/designer/ControlExpressions.h"

#include <gtest/gtest.h>

using namespace tavrell::reports;
using namespace tavrell::reports::design;

namespace {

// A row serves both directions: `choice` is the input when building and the yardstick when
// reading, while `data` and `dataDesc` are the expected output of the first and the input of the
// second.
struct ExpressionCase {
    const char* name;
    ReportControlKind kind;
    ExpressionChoice choice;
    const char* data;
    const char* dataDesc;
};

// Sets three members and leaves the rest at their defaults, so the flags a case needs must be set
// afterwards. An empty alias is a valid input: the report field row expects "PageNumber" with no
// dot in front of it.
ExpressionChoice field(const char* alias, const char* name, const char* desc)
{
    ExpressionChoice c;
    c.alias = QString::fromLatin1(alias);
    c.field = QString::fromLatin1(name);
    c.description = QString::fromLatin1(desc);
    return c;
}

// Grouping texts are filled in only together with `perGroup`. The round trip compares
// `groupingDesc` with what was read, so an ungrouped choice that still carried "G" would fail
// against "SUM({t.f})", which holds no group.
ExpressionChoice summary(bool percent, bool perGroup)
{
    ExpressionChoice c = field("t", "f", "X");
    c.percent = percent;
    c.perGroup = perGroup;
    if (perGroup) {
        c.groupingData = QStringLiteral("u.g");
        c.groupingDesc = QStringLiteral("G");
    }
    return c;
}

// Differs from a plain sum by the one flag, which must change both texts: "SUM({t.f})" with "Sum
// of X" becomes "COUNT({t.f})" with "Count of X".
ExpressionChoice counted(bool perGroup)
{
    ExpressionChoice c = summary(false, perGroup);
    c.count = true;
    return c;
}

// Keeps `percent` and `perGroup` set, so `withinGroup` alone separates it from the percentage by
// group: PERCENT turns into SHARE and "By G" into "Within G", with the same two fields in the
// brackets.
ExpressionChoice shareWithin()
{
    ExpressionChoice c = summary(true, true);
    c.withinGroup = true;
    return c;
}

// Operands are passed without brackets, because building adds them: "Sum of X", "-" and "Sum of Y"
// give "(Sum of X) - (Sum of Y)". With `asPercent` the text ends in "* 100" directly after the
// closing bracket, with no space before the asterisk.
ExpressionChoice math(const char* a, const char* op, const char* b, bool asPercent)
{
    ExpressionChoice c;
    c.first = QString::fromLatin1(a);
    c.op = QString::fromLatin1(op);
    c.second = QString::fromLatin1(b);
    c.asPercent = asPercent;
    return c;
}

ExpressionChoice text(const char* t)
{
    ExpressionChoice c;
    c.text = QString::fromLatin1(t);
    return c;
}

// The spacing and brackets here are the stored format itself and are compared exactly. Each name
// also becomes part of a test name, so two rows must still differ once spaces are replaced by
// underscores.
const ExpressionCase Cases[] = {
    {"label", ReportControlKind::Label, text("Total:"), "Total:", "Total:"},
    {"picture", ReportControlKind::Picture, text("/srv/logo.png"), "/srv/logo.png", "/srv/logo.png"},
    {"data field", ReportControlKind::DataField, field("t", "f", "X"), "t.f", "X"},
    {"section grouping", ReportControlKind::Section, field("clients", "State", "State"), "clients.State", "State"},
    {"report field", ReportControlKind::ReportField, field("", "PageNumber", "Page Number"), "PageNumber", "Page Number"},
    {"sum", ReportControlKind::Summary, summary(false, false), "SUM({t.f})", "Sum of X"},
    {"sum by group", ReportControlKind::Summary, summary(false, true), "SUM({t.f},{u.g})", "Sum of X By G"},
    {"percent", ReportControlKind::Summary, summary(true, false), "PERCENT({t.f})", "Percent of X"},
    {"percent by group", ReportControlKind::Summary, summary(true, true), "PERCENT({t.f},{u.g})", "Percent of X By G"},
    {"count", ReportControlKind::Summary, counted(false), "COUNT({t.f})", "Count of X"},
    {"count by group", ReportControlKind::Summary, counted(true), "COUNT({t.f},{u.g})", "Count of X By G"},
    {"share within group", ReportControlKind::Summary, shareWithin(), "SHARE({t.f},{u.g})", "Percent of X Within G"},
    {"math", ReportControlKind::MathResult, math("Sum of X", "-", "Sum of Y", false), "(Sum of X) - (Sum of Y)",
     "(Sum of X) - (Sum of Y)"},
    {"math as percent", ReportControlKind::MathResult, math("Sum of X", "/", "Sum of Y", true),
     "(Sum of X) / (Sum of Y)* 100", "(Sum of X) / (Sum of Y)* 100"},
};

class ControlExpressionsTest : public ::testing::TestWithParam<ExpressionCase> {};

} // namespace

// Both texts are checked separately because they can differ: the data holds alias and field,
// "t.f", where the description holds the wording for people, "X". Labels, pictures and math
// results expect the same text twice.
TEST_P(ControlExpressionsTest, BuildsTheStoredTexts)
{
    const ExpressionCase& k = GetParam();
    const ControlExpression built = buildExpression(k.kind, k.choice);
    EXPECT_EQ(built.data, QString::fromLatin1(k.data)) << k.name;
    EXPECT_EQ(built.dataDesc, QString::fromLatin1(k.dataDesc)) << k.name;
}

// Reading needs both texts, as neither holds everything: the alias and field come from the data,
// the wording from the description.
TEST_P(ControlExpressionsTest, ReadsTheStoredTextsBackIntoTheSameChoice)
{
    const ExpressionCase& k = GetParam();
    const ExpressionChoice read = readExpression(k.kind, QString::fromLatin1(k.data), QString::fromLatin1(k.dataDesc));
    // Read and built again gives the same texts.
    const ControlExpression again = buildExpression(k.kind, read);
    EXPECT_EQ(again.data, QString::fromLatin1(k.data)) << k.name;
    EXPECT_EQ(again.dataDesc, QString::fromLatin1(k.dataDesc)) << k.name;
    // Member by member checks are limited to these two kinds. `count` and `withinGroup` are not
    // compared here, but the rebuilt texts cover them: a lost `count` would come back as SUM
    // instead of COUNT.
    if (k.kind == ReportControlKind::Summary || k.kind == ReportControlKind::DataField) {
        EXPECT_EQ(read.alias, k.choice.alias) << k.name;
        EXPECT_EQ(read.field, k.choice.field) << k.name;
        EXPECT_EQ(read.description, k.choice.description) << k.name;
        EXPECT_EQ(read.percent, k.choice.percent) << k.name;
        EXPECT_EQ(read.perGroup, k.choice.perGroup) << k.name;
        EXPECT_EQ(read.groupingDesc, k.choice.groupingDesc) << k.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ControlExpressionsTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in a
                             // parameterised test's name, so "sum by group" becomes
                             // "sum_by_group".
                             std::string n = info.param.name;
                             // The cast to unsigned char matters because `isalnum` is undefined
                             // for negative values, which a plain char can hold.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// These texts are read one way, since several of them would not be written again in the same form.
// Field and description are judged separately: "Share of X" yields no description, yet the field f
// is still taken from "PERCENT({t.f})".
TEST(ControlExpressionsReading, EdgeCasesOfStoredTexts)
{
    struct Case {
        const char* name;
        ReportControlKind kind;
        const char* data;
        const char* dataDesc;
        const char* field;
        const char* description;
        bool percent;
        bool perGroup;
        const char* groupingDesc;
    };
    // Splitting at the first " By " makes "Sum of Paid By Cheque By G" read as description "Paid"
    // and group "Cheque By G". Placeholder texts such as "Unbound" or "Section 6" must leave the
    // field empty instead of being taken for a field name.
    const Case cases[] = {
        {"an older For reads as By", ReportControlKind::Summary, "SUM({t.f},{u.g})", "Sum of X For G", "f", "X", false, true, "G"},
        {"neither Sum of nor Unselected is a percentage", ReportControlKind::Summary, "PERCENT({t.f})", "Share of X",
         "f", "", true, false, ""},
        {"a description holding By is split at the first", ReportControlKind::Summary, "SUM({t.f},{u.g})",
         "Sum of Paid By Cheque By G", "f", "Paid", false, true, "Cheque By G"},
        {"Unselected chooses nothing", ReportControlKind::Summary, "", "Unselected", "", "", false, false, ""},
        {"Unbound chooses nothing", ReportControlKind::DataField, "Unbound", "Unbound", "", "", false, false, ""},
        {"a section without a grouping field", ReportControlKind::Section, "Section 6", "", "", "", false, false, ""},
        {"a report field without one", ReportControlKind::ReportField, "", "Unselected", "", "", false, false, ""},
    };
    for (const Case& k : cases) {
        const ExpressionChoice c = readExpression(k.kind, QString::fromLatin1(k.data), QString::fromLatin1(k.dataDesc));
        EXPECT_EQ(c.field, QString::fromLatin1(k.field)) << k.name;
        EXPECT_EQ(c.description, QString::fromLatin1(k.description)) << k.name;
        EXPECT_EQ(c.percent, k.percent) << k.name;
        EXPECT_EQ(c.perGroup, k.perGroup) << k.name;
        EXPECT_EQ(c.groupingDesc, QString::fromLatin1(k.groupingDesc)) << k.name;
    }
    // "For" is written back as " By ".
    const ExpressionChoice older = readExpression(ReportControlKind::Summary, QStringLiteral("SUM({t.f},{u.g})"),
                                                  QStringLiteral("Sum of X For G"));
    EXPECT_EQ(buildExpression(ReportControlKind::Summary, older).dataDesc, QStringLiteral("Sum of X By G"));
    // A math text of another form has no operands; several controls have no texts.
    EXPECT_TRUE(readExpression(ReportControlKind::MathResult, QStringLiteral("Sum of X / 2"), {}).first.isEmpty());
    // The choice carries a text on purpose: a line has to ignore it and return the default, empty
    // expression.
    EXPECT_EQ(buildExpression(ReportControlKind::Line, text("x")), ControlExpression{});
}

// Each bracketed operand is looked up on its own, and one match is enough for a new text. Operands
// without a match, the operator and a trailing "* 100" are carried over unchanged.
TEST(ControlExpressions, AMathResultNamesItsRenamedOperandsAnew)
{
    // Each pair holds the old description first and the new one second. A match ignoring case
    // still writes the new spelling in full, so "sum of y by g" becomes "Sum of Y By H".
    const QList<std::pair<QString, QString>> renamed = {{QStringLiteral("Sum of X By G"), QStringLiteral("Sum of X By H")},
                                                        {QStringLiteral("Sum of Y By G"), QStringLiteral("Sum of Y By H")}};
    const struct {
        const char* name;
        const char* data;
        const char* expect;  // nullptr: it names none of them and stays
    } cases[] = {
        {"both operands", "(Sum of X By G) - (Sum of Y By G)", "(Sum of X By H) - (Sum of Y By H)"},
        {"a share keeps its percentage", "(Sum of X By G) / (Sum of X)* 100", "(Sum of X By H) / (Sum of X)* 100"},
        {"letters of another case, as a run finds it", "(Amount) * (sum of y by g)", "(Amount) * (Sum of Y By H)"},
        {"neither", "(Sum of X) + (Amount)", nullptr},
        {"a text of another form", "Sum of X By G", nullptr},
    };
    for (const auto& k : cases) {
        const std::optional<ControlExpression> got = mathWithRenamedOperands(QString::fromLatin1(k.data), renamed);
        if (!k.expect) {
            EXPECT_FALSE(got) << k.name;
            continue;
        }
        // A fatal check, because the next lines dereference the optional.
        ASSERT_TRUE(got) << k.name;
        EXPECT_EQ(got->data, QString::fromLatin1(k.expect)) << k.name;
        // A math result stores one text twice, so a rename must change both copies together.
        EXPECT_EQ(got->dataDesc, got->data) << k.name;
    }
}

// Membership of the group is decided by the field in the data, not by the description. That is why
// "Sum of X By Old G" is still regrouped, while "SUM({t.f},{w.k})" is left alone.
TEST(ControlExpressions, ASummaryOfTheGroupFollowsItsNewField)
{
    const Grouping from{QStringLiteral("u.g"), QStringLiteral("G")};
    const Grouping to{QStringLiteral("v.h"), QStringLiteral("H")};
    struct Case {
        const char* name;
        const char* data;
        const char* dataDesc;
        const char* expectData;  // nullptr: the summary is not of the group and stays
        const char* expectDesc;
    };
    // Replacing the group keeps everything before the last " By ": "Sum of Paid By Cheque By G"
    // ends in "By H" with "Paid By Cheque" intact, although reading splits the same text at the
    // first one. The function's own spelling also survives, so "Sum(" is not turned into "SUM(".
    const Case cases[] = {
        {"a sum", "SUM({t.f},{u.g})", "Sum of X By G", "SUM({t.f},{v.h})", "Sum of X By H"},
        {"a percentage", "PERCENT({t.f},{u.g})", "Percent of X By G", "PERCENT({t.f},{v.h})", "Percent of X By H"},
        {"a count", "COUNT({t.f},{u.g})", "Count of X By G", "COUNT({t.f},{v.h})", "Count of X By H"},
        {"a share within the group", "SHARE({t.f},{u.g})", "Percent of X Within G", "SHARE({t.f},{v.h})",
         "Percent of X Within H"},
        {"an older For is written as By", "SUM({t.f},{u.g})", "Sum of X For G", "SUM({t.f},{v.h})", "Sum of X By H"},
        {"a field holding By keeps it", "SUM({t.f},{u.g})", "Sum of Paid By Cheque By G", "SUM({t.f},{v.h})",
         "Sum of Paid By Cheque By H"},
        {"the field's capitals are the group's", "Sum({t.f},{U.G})", "Sum of X By G", "Sum({t.f},{v.h})", "Sum of X By H"},
        {"a description the catalogue renamed", "SUM({t.f},{u.g})", "Sum of X By Old G", "SUM({t.f},{v.h})",
         "Sum of X By H"},
        {"a grand total", "SUM({t.f})", "Sum of X", nullptr, nullptr},
        {"a percentage of the grand total", "PERCENT({t.f})", "Percent of X", nullptr, nullptr},
        {"another group's", "SUM({t.f},{w.k})", "Sum of X By K", nullptr, nullptr},
        {"no summary", "Unselected", "Unselected", nullptr, nullptr},
    };
    for (const Case& k : cases) {
        const std::optional<ControlExpression> got =
            regroupedSummary(QString::fromLatin1(k.data), QString::fromLatin1(k.dataDesc), from, to);
        // An empty result tells the caller to keep the stored texts, which differs from a result
        // whose texts are empty.
        if (!k.expectData) {
            EXPECT_FALSE(got) << k.name;
            continue;
        }
        ASSERT_TRUE(got) << k.name;
        EXPECT_EQ(got->data, QString::fromLatin1(k.expectData)) << k.name;
        EXPECT_EQ(got->dataDesc, QString::fromLatin1(k.expectDesc)) << k.name;
    }
}

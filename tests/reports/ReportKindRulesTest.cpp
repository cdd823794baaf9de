/*
 * Checks the rules that follow from a report's group and type alone: what the user selects, which
 * right is needed, whether charts are offered, which tab leads to which group, and which field
 * types are numeric. The tests are tables of plain numbers cast to the enum types, so codes that
 * belong to no known report can be tried as well. No database or fixture is involved, and the
 * tests share nothing but the helper for rights and one constant.
 */
#include "foundation/FieldFormat.h"
#include "reports/model/ReportKindRules.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Builds a set holding the listed rights and no others; the numbers are the indexes of the rights.
ReportRights only(std::initializer_list<int> rights)
{
    return ReportRights::granting(rights);
}

// Used for the types that are refused regardless of rights, so that a false result there cannot
// come from a missing right.
const ReportRights everyRight = only({0, 1, 2, 3, 4, 5, 6});

TEST(ReportKindRules, SelectionTypeByGroupAndType)
{
    struct Case {
        const char* name;
        int group, type;
        bool takesPeriod;
        ReportItemKind itemKind;
        bool allowsMany;
    };
    // The caller's values before the call: true, Products, false; "unchanged" cases keep the first two.
    const Case cases[] = {
        {"contact", 1, 0, false, ReportItemKind::Contacts, true},
        {"project", 2, 11, false, ReportItemKind::Projects, true},
        {"billing", 3, 44, true, ReportItemKind::BillingAccounts, true},
        {"other 22", 4, 22, false, ReportItemKind::Employees, true},
        {"other 23 one employee", 4, 23, true, ReportItemKind::Employees, false},
        {"other 34", 4, 34, false, ReportItemKind::MarketingLists, true},
        {"other 45", 4, 45, false, ReportItemKind::RetainerBook, true},
        {"other unknown type", 4, 99, true, ReportItemKind::Products, true},
        {"account", 5, 17, false, ReportItemKind::InvestmentAccounts, true},
        {"portfolio", 6, 3, true, ReportItemKind::InvestmentAccounts, true},
        {"product", 7, 20, false, ReportItemKind::Products, true},
        {"to-do unchanged", 8, 32, true, ReportItemKind::Products, true},
        {"invoice unchanged", 10, 27, true, ReportItemKind::Products, true},
        {"managerial", 15, 100, true, ReportItemKind::InvestmentAccounts, true},
        {"trade blotter unchanged", 16, 60, true, ReportItemKind::Products, true},
        {"internal unchanged", 0, 0, true, ReportItemKind::Products, true},
    };
    for (const Case& c : cases) {
        // The function changes the selection in place, so the starting values decide what a row
        // can show. For contact, true, Products, false becomes false, Contacts, true. The product
        // row expects the kind it started with, so there it is the period that shows the rule at
        // work.
        ReportSelection s{.takesPeriod = true, .itemKind = ReportItemKind::Products, .allowsMany = false};
        GetReportSelectionType(ReportGroupKind{c.group}, ReportKind{c.type}, s);
        EXPECT_EQ(s.takesPeriod, c.takesPeriod) << c.name;
        EXPECT_EQ(code(s.itemKind), code(c.itemKind)) << c.name;
        EXPECT_EQ(s.allowsMany, c.allowsMany) << c.name;
    }
}

TEST(ReportKindRules, ReportTypeNeedsItsRight)
{
    struct Case {
        const char* name;
        int type;
        ReportRights rights;
        bool allowed;
    };
    // The rows "without" grant the other six rights, which pins the refusal on the one left out.
    // The blotter needs 1 and 6 together, so it is tried with both and with either alone.
    const Case cases[] = {
        {"contact with Contacts", 0, only({0}), true},
        {"contact without", 2, only({1, 2, 3, 4, 5, 6}), false},
        {"portfolio 5 with Accounts", 5, only({1}), true},
        {"managerial 111 with Accounts", 111, only({1}), true},
        {"billing 48 with Billing", 48, only({2}), true},
        {"project 13 with projects", 13, only({3}), true},
        {"planner 9", 9, only({4}), true},
        {"to-do 32 without Planner", 32, only({0, 1, 2, 3, 5, 6}), false},
        {"list plan 34", 34, only({5}), true},
        {"price history 21", 21, only({6}), true},
        {"blotter with both", 60, only({1, 6}), true},
        {"blotter with Products only", 60, only({6}), false},
        {"blotter with Accounts only", 60, only({1}), false},
        {"24 never", 24, everyRight, false},
        {"39 never", 39, everyRight, false},
        {"80 never", 80, everyRight, false},
        {"99 never", 99, everyRight, false},
        {"112 never", 112, everyRight, false},
        {"-1 never", -1, everyRight, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanUseReportType(ReportKind{c.type}, c.rights), c.allowed) << c.name;
}

TEST(ReportKindRules, ChartsByGroupAndType)
{
    struct Case {
        const char* name;
        int group, type;
        bool charts;
    };
    // Billing allows charts even for the unknown type 99, so its group alone decides. In the group
    // Other the type decides: 22 and 23 have charts, 34 and 45 do not.
    const Case cases[] = {
        {"billing any type", 3, 7, true},      {"billing other type", 3, 99, true},
        {"other 22", 4, 22, true},             {"other 23", 4, 23, true},
        {"other 34", 4, 34, false},            {"other 45", 4, 45, false},
        {"account", 5, 15, true},              {"portfolio", 6, 3, true},
        {"product", 7, 14, true},              {"contact", 1, 0, false},
        {"project", 2, 10, false},             {"managerial", 15, 100, false},
        {"trade blotter", 16, 60, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportAllowsCharts(ReportGroupKind{c.group}, ReportKind{c.type}), c.charts) << c.name;
}

TEST(ReportKindRules, TabsOfTheTwoSets)
{
    struct Case {
        const char* name;
        int tab;
        bool advanced;
        ReportGroupKind group;
    };
    // The same tab number leads to different groups in the two sets: 7 is Managerial in the
    // standard set and TradeBlotter in the advanced one. A tab outside the range gives Internal,
    // the group that has no tab.
    const Case cases[] = {
        {"standard 0", 0, false, ReportGroupKind::Contact},
        {"standard 6", 6, false, ReportGroupKind::Product},
        {"standard 7", 7, false, ReportGroupKind::Managerial},
        {"advanced 0", 0, true, ReportGroupKind::ToDo},
        {"advanced 6", 6, true, ReportGroupKind::RetainerReceipt},
        {"advanced 7", 7, true, ReportGroupKind::TradeBlotter},
        {"standard 9 after the last", 9, false, ReportGroupKind::Internal},
        {"advanced -1", -1, true, ReportGroupKind::Internal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(GetGroupForTab(c.tab, c.advanced)), code(c.group)) << c.name;

    // Runs through the whole range of groups, so the gap at 15, Managerial, is checked too. A
    // group added later has to fit this condition or change it.
    for (int g = 0; g < ReportGroupCount; ++g)
        EXPECT_EQ(IsFormReportGroup(ReportGroupKind{g}), (g >= 8 && g <= 14) || g == 16) << "group " << g;
}

TEST(ReportKindRules, PerspectiveCategories)
{
    struct Case {
        int type;
        PerspectiveCategory category;
    };
    // Neighbouring types can fall into different categories, such as 5 in Activity and 6 in Other,
    // so a category cannot be told from a simple range.
    const Case cases[] = {
        {3, PerspectiveCategory::OpenClosed},  {57, PerspectiveCategory::OpenClosed},
        {73, PerspectiveCategory::OpenClosed}, {5, PerspectiveCategory::Activity},
        {54, PerspectiveCategory::Activity},   {74, PerspectiveCategory::Activity},
        {6, PerspectiveCategory::Other},       {79, PerspectiveCategory::Other},
        {60, PerspectiveCategory::None},       {80, PerspectiveCategory::None},
        {0, PerspectiveCategory::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(GetPerspectiveCategory(ReportKind{c.type})), int(c.category)) << "type " << c.type;
}

TEST(ReportKindRules, NumericFieldTypes)
{
    // The second list picks numbers next to numeric ones, such as 11 beside 12, 54 between 52 and
    // 55, and 63 and 65 around 64, to catch a rule written as a range.
    for (int numeric : {1, 2, 12, 19, 20, 41, 42, 43, 46, 51, 52, 55, 56, 57, 59, 64})
        EXPECT_TRUE(IsNumericFieldType(numeric)) << numeric;
    for (int other : {0, 3, 4, 7, 11, 54, 63, 65})
        EXPECT_FALSE(IsNumericFieldType(other)) << other;
}

} // namespace

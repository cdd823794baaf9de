/*
 * Checks, with literal inputs and no window, the rules that give export keys their formats, tabs
 * their keys, report types their charts, menu items their states and reports their perspectives.
 * The tests compare what plain functions return and share no state, so they may run in any order.
 */
#include "reports/window/ReportWindowRules.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

TEST(ReportWindowRules, ExportKeysGiveTheirFormats)
{
    // Keys match in exact letter case: "RTFExport" gives 1, while "rtfexport" gives -1, as does a
    // key that names no format or an empty one.
    const struct {
        const char* key;
        int format;
    } cases[] = {{"TextExport", 0}, {"RTFExport", 1}, {"PDFExport", 2}, {"HTMLExport", 3},
                 {"ExcelExport", 4}, {"rtfexport", -1}, {"print", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ExportFormatOfKey(QString::fromLatin1(c.key)), c.format) << c.key;
}

TEST(ReportWindowRules, TabKeysNameReportsAndGraphs)
{
    EXPECT_EQ(ReportTabKey(57), QStringLiteral("57R"));
    EXPECT_EQ(GraphTabKey(3), QStringLiteral("3G"));
}

TEST(ReportWindowRules, ListingsHaveNoDefaultChart)
{
    for (int type : {4, 49, 50, 51, 54, 67, 68, 69, 73})
        EXPECT_FALSE(HasDefaultChart(ReportKind{type})) << type;
    for (int type : {0, 3, 5, 53, 62, 72})
        EXPECT_TRUE(HasDefaultChart(ReportKind{type})) << type;
}

TEST(ReportWindowRules, CommandsFollowTheTabKind)
{
    // Exports need an enabled report tab; what-if and new graph also need a report that allows
    // charts. A disabled tab has bars set even when it is a report tab.
    const struct {
        const char* name;
        bool enabled, reportTab, allowsCharts;
        ReportItemStates states;
    } cases[] = {
        {"report that may hold charts", true, true, true, {.whatIf = true, .newGraph = true, .bars = false, .exports = true}},
        {"report without charts", true, true, false, {.whatIf = false, .newGraph = false, .bars = false, .exports = true}},
        {"graph tab", true, false, false, {.whatIf = false, .newGraph = false, .bars = true, .exports = false}},
        {"disabled", false, true, true, {.whatIf = false, .newGraph = false, .bars = true, .exports = false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportItemsFor(c.enabled, c.reportTab, c.allowsCharts), c.states) << c.name;
}

TEST(ReportWindowRules, PerspectivesSortReportsInTheirOrder)
{
    // Open positions (3) and closed positions (4) are "Open/Closed"; the
    // transaction summary (69) is "Activity"; a type of no category "Other".
    const PerspectiveMenus menus = SortIntoPerspectives(
        {QStringLiteral("Open"), QStringLiteral("Trades"), QStringLiteral("Closed"), QStringLiteral("Odd")},
        {1, 2, 3, 4}, {ReportKind{3}, ReportKind{69}, ReportKind{4}, ReportKind{-1}});
    // Names, numbers and kinds belong together by position, so "Closed", third in each list, keeps
    // number 3 beside "Open" in the first menu.
    EXPECT_EQ(menus[0], (QList<PerspectiveEntry>{{QStringLiteral("Open"), 1}, {QStringLiteral("Closed"), 3}}));
    EXPECT_EQ(menus[1], (QList<PerspectiveEntry>{{QStringLiteral("Trades"), 2}}));
    EXPECT_EQ(menus[2], (QList<PerspectiveEntry>{{QStringLiteral("Odd"), 4}}));
}

TEST(ReportWindowRules, NoEngineHasNoWhatIfs)
{
    EXPECT_TRUE(WhatIfState(nullptr).isEmpty());
}

} // namespace

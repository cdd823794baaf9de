/*
 * Checks the planner's layout arithmetic and its stored view settings through plain function
 * calls, with no window or database. Tables drive the checks: a case holds its input beside the
 * expected result, and the input or the case name goes into the failure message. The date and
 * settings tables are parameterised suites, so each row runs as a test of its own, while the other
 * tables loop inside one test. The settings suite also sends each result through toStored and
 * back, which ties reading and writing together.
 */
#include "planner/PlannerLayout.h"

#include <gtest/gtest.h>

using namespace tavrell::planner;

namespace {

struct WeekCase {
    const char* name;
    QDate base;
    QDate start;
};

class WeekStart : public testing::TestWithParam<WeekCase> {};

// Monday to Friday fall back to the Monday of their week, while a Saturday or Sunday is its own
// start. Friday 2026-12-18 gives the 14th, but Saturday the 19th gives the 19th. From 2027-01-01
// the start is four days back, in the old year.
TEST_P(WeekStart, AlignsTheFiveDaysByWeekday)
{
    const WeekCase& c = GetParam();
    EXPECT_EQ(WeekStartFor(c.base), c.start) << c.base.toString(Qt::ISODate).toStdString();
}

// 2026-12-14 is a Monday.
INSTANTIATE_TEST_SUITE_P(Planner, WeekStart,
                         testing::Values(WeekCase{"Monday", {2026, 12, 14}, {2026, 12, 14}},
                                         WeekCase{"Tuesday", {2026, 12, 15}, {2026, 12, 14}},
                                         WeekCase{"Wednesday", {2026, 12, 16}, {2026, 12, 14}},
                                         WeekCase{"Friday", {2026, 12, 18}, {2026, 12, 14}},
                                         WeekCase{"Saturday", {2026, 12, 19}, {2026, 12, 19}},
                                         WeekCase{"Sunday", {2026, 12, 20}, {2026, 12, 20}},
                                         WeekCase{"ThursdayAcrossAYear", {2027, 1, 1}, {2026, 12, 28}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MonthStepCase {
    const char* name;
    QDate from;
    int months;
    QDate to;
};

class MonthStep : public testing::TestWithParam<MonthStepCase> {};

// The day is kept if the target month has it and is otherwise cut to that month's last day: 31
// January plus one gives 28 February in 2027 and 29 February in leap year 2028.
TEST_P(MonthStep, KeepsTheDayOrTakesTheMonthsLast)
{
    const MonthStepCase& c = GetParam();
    EXPECT_EQ(StepMonths(c.from, c.months), c.to) << c.from.toString(Qt::ISODate).toStdString() << " + " << c.months;
}

INSTANTIATE_TEST_SUITE_P(Planner, MonthStep,
                         testing::Values(MonthStepCase{"January31ToFebruary", {2027, 1, 31}, 1, {2027, 2, 28}},
                                         MonthStepCase{"LeapFebruary", {2028, 1, 31}, 1, {2028, 2, 29}},
                                         MonthStepCase{"BackFromMarch31", {2027, 3, 31}, -1, {2027, 2, 28}},
                                         MonthStepCase{"AcrossTheYear", {2026, 12, 15}, 1, {2027, 1, 15}},
                                         MonthStepCase{"May31ToApril30", {2027, 5, 31}, -1, {2027, 4, 30}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlannerLayout, MonthGridsBySpan)
{
    struct Case {
        PlannerMonthSpan span;
        int months, rows, columns;
        double font;
    };
    for (const Case& c : {Case{PlannerMonthSpan::One, 1, 1, 1, 18}, Case{PlannerMonthSpan::Three, 3, 1, 3, 9.75},
                          Case{PlannerMonthSpan::Six, 6, 2, 3, 7}, Case{PlannerMonthSpan::Twelve, 12, 3, 4, 6}}) {
        const MonthGrid g = MonthGridFor(c.span);
        EXPECT_EQ(g.months, c.months) << int(c.span);
        EXPECT_EQ(g.rows * g.columns, c.months) << int(c.span);
        EXPECT_EQ(g.rows, c.rows) << int(c.span);
        EXPECT_EQ(g.columns, c.columns) << int(c.span);
        EXPECT_DOUBLE_EQ(g.startFont, c.font) << int(c.span);
    }
}

TEST(PlannerLayout, WeeklyColumnsShareTheFrame)
{
    const QList<WeekColumn> columns = WeeklyColumns(8000, 0);
    // 8000 shared by five is 1600 a column; the width is 20 less and the header 20 more than that
    // share, while the left edges stay on multiples of 1600. With 50 the share is 10, less than
    // the 20 taken off, hence the width of 0 further down.
    ASSERT_EQ(columns.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(columns[i].width, 1580) << i;
        EXPECT_EQ(columns[i].headerWidth, 1620) << i;
        EXPECT_EQ(columns[i].left, i * 1600) << i;
    }
    // A frame too narrow for the gaps gives empty columns, never negative ones.
    for (const WeekColumn& c : WeeklyColumns(50, 0))
        EXPECT_EQ(c.width, 0);
    // Wide frames beyond 16 bits keep their arithmetic.
    EXPECT_EQ(WeeklyColumns(400000, 0).last().left, 4 * 80000);
}

TEST(PlannerLayout, DailyMonthRowsFollowTheFrameHeight)
{
    struct Case {
        int height, rows;
    };
    for (const Case& c : {Case{7000, 3}, Case{2000, 1}, Case{0, 1}, Case{-500, 1}, Case{2380, 1}, Case{4640, 2},
                          Case{100000, 44}})
        EXPECT_EQ(DailyMonthRows(c.height), c.rows) << c.height;
}

TEST(PlannerLayout, TheCalendarFontIsTheLargestThatFits)
{
    // A calendar 200 twips per point wide and 150 high.
    const auto sizeAt = [](int font) { return QSize(font * 200, font * 150); };
    struct Case {
        const char* name;
        QSize frame;
        int start, font;
    };
    // A size fits while half of what the frame leaves over exceeds 120 in both directions. In
    // heightBinds 2000 - 11 * 150 leaves 175 a side and size 12 only 100, so 11 wins although the
    // width allows more. The start is only where the search begins. tooSmall gets the floor of 3,
    // which does not fit either.
    for (const Case& c : {
             Case{"grows", {6000, 6000}, 6, 28},    // (6000-5800)/2 = 100 fails at 29; 28: 200 > 120
             Case{"shrinks", {3000, 3000}, 18, 13}, // (3000-2600)/2 = 200 at 13; 14: 100
             Case{"neverAbove60", {100000, 100000}, 7, 60},
             Case{"tooSmall", {300, 300}, 9, 3},
             Case{"heightBinds", {20000, 2000}, 9, 11},
         })
        EXPECT_EQ(FitCalendarFont(c.frame, c.start, sizeAt), c.font) << c.name;
}

TEST(PlannerLayout, ToDoCaptionsAndPeriods)
{
    EXPECT_EQ(ToDoCaption(AllDatesPeriod, 0), QStringLiteral("Planner - To Do List for All, 0 Item(s)"));
    EXPECT_EQ(ToDoCaption(2, 12), QStringLiteral("Planner - To Do List through 1 Week, 12 Item(s)"));
    EXPECT_EQ(ToDoCaption(0, 70000), QStringLiteral("Planner - To Do List through Today, 70000 Item(s)"))
        << "counts are not 16-bit";
    const QDate today(2027, 1, 31);
    struct Case {
        int period;
        QDate end;
    };
    // Period 2 ends seven days on, 3 a calendar month on and 4 a year on. The month is cut to its
    // last day, so 31 January ends on 28 February. Period 5 has no end, which is an invalid QDate.
    for (const Case& c : {Case{0, today}, Case{1, {2027, 2, 1}}, Case{2, {2027, 2, 7}}, Case{3, {2027, 2, 28}},
                          Case{4, {2028, 1, 31}}, Case{5, {}}})
        EXPECT_EQ(ToDoPeriodEnd(c.period, today), c.end) << c.period;
}

TEST(PlannerLayout, FilterPositions)
{
    // Position 0 means no filter and becomes -1; the other positions checked pass through
    // unchanged, so the order of PriorityEntries is part of the filter's meaning.
    EXPECT_EQ(FilterFromPosition(0), -1) << "All";
    EXPECT_EQ(FilterFromPosition(1), 1) << "Top";
    EXPECT_EQ(FilterFromPosition(5), 5) << "Someday";
    EXPECT_EQ(PriorityEntries().at(5), QStringLiteral("Someday"));
}

struct SettingsCase {
    const char* name;
    std::map<int, QString> stored;
    PlannerSettings expected;
};

class StoredSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(StoredSettings, TakeTheTablesDefaultOutsideTheirLists)
{
    const SettingsCase& c = GetParam();
    // With 8 as the second argument a stored type of 8 is kept and 9 is not. Blank text, words and
    // 1.5 are treated like a value that was not stored and give the default.
    const PlannerSettings s = PlannerSettings::fromStored(c.stored, 8);
    EXPECT_EQ(int(s.tab), int(c.expected.tab));
    EXPECT_EQ(s.period, c.expected.period);
    EXPECT_EQ(s.which, c.expected.which);
    EXPECT_EQ(s.priority, c.expected.priority);
    EXPECT_EQ(s.tagged, c.expected.tagged);
    EXPECT_EQ(s.type, c.expected.type);
    EXPECT_EQ(int(s.monthSpan), int(c.expected.monthSpan));
    EXPECT_EQ(int(s.dailyStyle), int(c.expected.dailyStyle));
    EXPECT_EQ(s.multiLine, c.expected.multiLine);
    EXPECT_TRUE(PlannerSettings::fromStored(s.toStored(), 8) == s) << "what is saved reads back";
}

PlannerSettings stored(PlannerTab tab, int period, int which, int priority, int tagged, int type,
                       PlannerMonthSpan span, PlannerDailyStyle style, bool multiLine)
{
    // The braces fill PlannerSettings by position; five of the values are plain ints, so two of
    // them swapped would still compile.
    return {tab, period, which, priority, tagged, type, span, style, multiLine};
}

INSTANTIATE_TEST_SUITE_P(
    Planner, StoredSettings,
    testing::Values(
        SettingsCase{"Nothing", {}, PlannerSettings{}},
        SettingsCase{"Empty", {{1, ""}, {7, " "}, {10, ""}}, PlannerSettings{}},
        SettingsCase{"All",
                     {{1, "1"}, {2, "3"}, {3, "2"}, {4, "5"}, {5, "6"}, {6, "8"}, {7, "3"}, {8, "2"}, {10, "0"}},
                     stored(PlannerTab::Weekly, 3, 2, 5, 6, 8, PlannerMonthSpan::Twelve,
                            PlannerDailyStyle::SingleList, false)},
        SettingsCase{"OutOfTheirLists",
                     {{1, "4"}, {2, "6"}, {3, "-1"}, {4, "6"}, {5, "7"}, {6, "9"}, {7, "4"}, {8, "3"}, {10, "2"}},
                     PlannerSettings{}},
        SettingsCase{"NotNumbers", {{1, "x"}, {2, "1.5"}, {7, "six"}}, PlannerSettings{}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

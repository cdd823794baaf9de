/*
 * Checks the steps by which report data becomes something a chart can draw. Points gathered in a
 * ReportChartData, cursor rows cut into items by key, and the summaries of a report run each end
 * up as labels and lists of values, one list for a series. Default portfolio charts take two
 * steps: the setup of a report kind gives the titles and the number of series, then the values are
 * read series by series. Order matters in two places: drawing all points empties the chart's list,
 * and cutting rows into items must leave the cursor at its first row.
 */
#include "ChartFixtures.h"

#include "catalog/CatalogError.h"
#include "foundation/Currency.h"
#include "reports/render/ChartKinds.h"
#include "reports/render/ChartValues.h"
#include "reports/render/PortfolioCharts.h"
#include "reports/render/ReportChartData.h"

#include <gtest/gtest.h>

namespace tavrell::test {
namespace {

using namespace reports;
using K = ReportChartKind;

std::string joined(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

// The six significant digits of QString::number are enough, as this text goes only into failure
// messages; the tests compare the doubles themselves.
std::string joined(const QList<double>& list)
{
    QStringList texts;
    for (double v : list)
        texts << QString::number(v);
    return joined(texts);
}

TEST(ChartKindsTest, EveryKindReadsBackAsSet)
{
    // The kind must survive the way to its type value and back, while the drawing is a one-way
    // choice: Surface is drawn as Area, Cubes as Columns, and both Markers and Scatter as Scatter.
    // A kind can therefore not be recovered from its drawing.
    struct Case { K kind; quint32 typeValue; K readBack; ChartDrawing drawing; };
    const Case cases[] = {
        {K::Line, 0x4101, K::Line, ChartDrawing::Line},
        {K::HorizontalBar, 0xC302, K::HorizontalBar, ChartDrawing::HorizontalBar},
        {K::FitToCurve, 0x4103, K::FitToCurve, ChartDrawing::Spline},
        {K::Markers, 0x4104, K::Markers, ChartDrawing::Scatter},
        {K::Pie, 0x8000005, K::Pie, ChartDrawing::Pie},
        {K::Area, 0x4106, K::Area, ChartDrawing::Area},
        {K::Pareto, 0x4107, K::Pareto, ChartDrawing::Pareto},
        {K::Scatter, 0x4108, K::Scatter, ChartDrawing::Scatter},
        {K::HiLow, 0x4109, K::HiLow, ChartDrawing::HiLow},
        {K::Surface, 0x410A, K::Surface, ChartDrawing::Area},
        {K::Polar, 0x410B, K::Polar, ChartDrawing::Polar},
        {K::Cubes, 0x410C, K::Cubes, ChartDrawing::Columns},
        {K::Doughnut, 0x410D, K::Doughnut, ChartDrawing::Doughnut},
        {K::Columns, 0xC102, K::Columns, ChartDrawing::Columns},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chartTypeValue(c.kind), c.typeValue) << "kind " << code(c.kind);
        EXPECT_EQ(chartKindOf(chartTypeValue(c.kind)), c.readBack) << "kind " << code(c.kind);
        // The flags are kept in the same number as the kind, so chartKindOf has to ignore them
        // when it reads the kind.
        EXPECT_EQ(chartKindOf(chartTypeValue(c.kind) | ChartTypeFlag::Legend | ChartTypeFlag::SeveralSeries),
                  c.readBack)
            << "kind " << code(c.kind) << " with the legend and several-series flags";
        EXPECT_EQ(chartDrawing(c.kind), c.drawing) << "kind " << code(c.kind);
    }
}

TEST(ChartPointsTest, RemovingTheLastPointKeepsTheAxisMaximum)
{
    ReportChartData chart;
    double value = -1;
    QString label = QStringLiteral("untouched");
    // On an empty chart both output arguments stay as they were; their starting values, -1 and
    // untouched, would betray a stray write.
    EXPECT_FALSE(chart.RemoveLastPoint(value, label));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(label, QStringLiteral("untouched"));

    chart.AddPoint(5, QStringLiteral("A"));
    chart.AddPoint(9.25, QStringLiteral("B"));
    ASSERT_TRUE(chart.RemoveLastPoint(value, label));
    EXPECT_EQ(value, 9.25);
    EXPECT_EQ(label, QStringLiteral("B"));
    QList<double> values;
    QStringList labels;
    EXPECT_EQ(chart.GetPoints(values, labels), 1);
    EXPECT_EQ(values, QList<double>({5}));
    EXPECT_EQ(labels, QStringList({"A"}));
    EXPECT_EQ(chart.MaxValue(), 9.25) << "the maximum only grows";
}

TEST(ChartPointsTest, ReportChartsDrawAllPointsOrOne)
{
    // A point of -1 draws the whole list and empties it, so left is 0. An index draws one point
    // and keeps the list, so left stays 3, and an index past the end, such as 7, is taken as the
    // last point.
    struct Case { const char* name; int point; QList<double> drawn; QStringList labels; int left; };
    const Case cases[] = {
        {"all, then emptied", -1, {1, 2, 3}, {"a", "b", "c"}, 0},
        {"the first", 0, {1}, {"a"}, 3},
        {"the second", 1, {2}, {"b"}, 3},
        {"beyond the list: the last", 7, {3}, {"c"}, 3},
    };
    for (const Case& c : cases) {
        ReportChartData chart;
        chart.AddPoint(1, QStringLiteral("a"));
        chart.AddPoint(2, QStringLiteral("b"));
        chart.AddPoint(3, QStringLiteral("c"));
        const auto values = reportChartValues(chart, c.point);
        ASSERT_TRUE(values) << c.name;
        ASSERT_EQ(values->series.size(), 1u) << c.name;
        EXPECT_EQ(values->series.front().values, c.drawn) << c.name << ": " << joined(values->series.front().values);
        EXPECT_EQ(values->labels, c.labels) << c.name << ": " << joined(values->labels);
        // The axis covers the whole list even when one point is drawn: the first point has the
        // value 1 and still an axis up to 3, so charts drawn point by point share one scale.
        EXPECT_EQ(values->axisMax, 3.0) << c.name;
        EXPECT_EQ(chart.points().size(), c.left) << c.name;
    }
    ReportChartData empty;
    EXPECT_FALSE(reportChartValues(empty, -1)) << "no points: nothing is drawn";
}

TEST(ChartPointsTest, FurtherSeriesAreDrawnBesideTheFirstAndEveryValueByTheDivisor)
{
    // point counts within each series and not through the raw list of four points: index 1 picks
    // 2000 and 1250, the second of each series, under the one label Feb.
    struct Case { const char* name; int point; QStringList labels; QList<double> first; QList<double> index; };
    const Case cases[] = {
        {"all", -1, {"Jan", "Feb"}, {1.5, 2}, {0.5, 1.25}},
        {"the second line's", 1, {"Feb"}, {2}, {1.25}},
    };
    for (const Case& c : cases) {
        ReportChartData chart;
        chart.SeriesLabel = QStringLiteral("Account");
        // The second entry has no ReportControl and is not drawn, which leaves the chart's own
        // series and Index. The third argument of AddPoint below is the series: 0 for the chart's
        // own, 1 for the first entry here.
        chart.MoreSeries = {{.DataField = QStringLiteral("p.index"), .Label = QStringLiteral("Index"),
                             .ReportControl = QStringLiteral("dbField1")},
                            {.DataField = QStringLiteral("p.gone"), .Label = QStringLiteral("Gone"), .ReportControl = {}}};
        // Points are added undivided and the divisor is applied on reading, to the axis as well:
        // 1500 gives 1.5, 500 gives 0.5, and the maximum of 2000 gives 2.
        chart.Divisor = 1000;
        // One point of each series a line, as the line's controls are filled.
        chart.AddPoint(1500, QStringLiteral("Jan"), 0);
        chart.AddPoint(500, QStringLiteral("Jan"), 1);
        chart.AddPoint(2000, QStringLiteral("Feb"), 0);
        chart.AddPoint(1250, QStringLiteral("Feb"), 1);
        const auto values = reportChartValues(chart, c.point);
        ASSERT_TRUE(values) << c.name;
        ASSERT_EQ(values->series.size(), 2u) << c.name << ": a series left unbound is not drawn";
        EXPECT_EQ(values->labels, c.labels) << c.name;
        EXPECT_EQ(values->series[0].label, QStringLiteral("Account"));
        EXPECT_EQ(values->series[1].label, QStringLiteral("Index"));
        EXPECT_EQ(values->series[0].values, c.first) << c.name << ": " << joined(values->series[0].values);
        EXPECT_EQ(values->series[1].values, c.index) << c.name << ": " << joined(values->series[1].values);
        EXPECT_EQ(values->axisMax, 2.0) << c.name << ": the axis in thousands too";
    }
    // The row that opened the next group keeps back one point of each series.
    ReportChartData chart;
    chart.MoreSeries = {{.DataField = QStringLiteral("p.index"), .Label = QStringLiteral("Index"), .ReportControl = {}}};
    chart.AddPoint(1, QStringLiteral("a"), 0);
    chart.AddPoint(2, QStringLiteral("a"), 1);
    chart.AddPoint(3, QStringLiteral("b"), 0);
    chart.AddPoint(4, QStringLiteral("b"), 1);
    // Removes the last point of each series and returns them in series order, 3 and then 4, so the
    // two points of a remain. Index has no ReportControl here, and its point is held back all the
    // same.
    const QList<ReportChartData::Point> held = chart.TakeLastPoints();
    EXPECT_EQ(held, (QList<ReportChartData::Point>{{3, QStringLiteral("b"), 0}, {4, QStringLiteral("b"), 1}}));
    EXPECT_EQ(chart.points().size(), 2);
}

TEST(ChartItemsTest, ItemsAreToldApartByTheirKeys)
{
    const QStringList columns = {"accounts.id", "t.amount", "t.name"};
    struct Case {
        const char* name;
        ReportItemKind kind;
        QList<QVariantList> rows;
        QStringList names;
        // Ranges count rows from 0 and include both ends: in the first case the key changes after
        // rows 1 and 2, which gives 0 to 1, 2 to 2 and 3 to 4. Without rows there is still one
        // item, whose last row of -1 lies before its first, so a loop over it does nothing.
        QList<int> firstRows;
        QList<int> lastRows;
    };
    const Case cases[] = {
        {"three accounts", ReportItemKind::InvestmentAccounts,
         {{1, 10, "a"}, {1, 11, "b"}, {2, 12, "c"}, {3, 13, "d"}, {3, 14, "e"}},
         {"ACC-1", "ACC-2", "ACC-3"}, {0, 2, 3}, {1, 2, 4}},
        {"two neighbouring accounts with the same number stay two", ReportItemKind::InvestmentAccounts,
         {{4, 10, "a"}, {5, 11, "b"}, {5, 12, "c"}}, {"SAME", "SAME"}, {0, 1}, {0, 2}},
        {"one account", ReportItemKind::InvestmentAccounts, {{1, 10, "a"}, {1, 11, "b"}}, {"ACC-1"}, {0}, {1}},
        {"contacts have no key: one item", ReportItemKind::Contacts, {{1, 10, "a"}, {2, 11, "b"}}, {""}, {0}, {1}},
        {"no rows: one empty item", ReportItemKind::InvestmentAccounts, {}, {""}, {0}, {-1}},
    };
    // The namer gets a list of keys and returns a name for each. Keys 4 and 5 both become SAME, so
    // a split by name would merge two accounts that the split by key keeps apart.
    const ChartItemNamer namer = [](ReportItemKind, const QVariantList& keys) {
        QStringList names;
        for (const QVariant& key : keys)
            names << (key.toInt() >= 4 ? QStringLiteral("SAME") : QStringLiteral("ACC-%1").arg(key.toInt()));
        return names;
    };
    for (const Case& c : cases) {
        auto data = chartRows(columns, c.rows);
        const auto items = GetItemRanges(*data, c.kind, namer);
        QStringList names;
        QList<int> first;
        QList<int> last;
        for (const ChartItemRange& item : items) {
            names << item.name;
            first << item.firstRow;
            last << item.lastRow;
        }
        EXPECT_EQ(names, c.names) << c.name << ": " << joined(names);
        EXPECT_EQ(first, c.firstRows) << c.name;
        EXPECT_EQ(last, c.lastRows) << c.name;
        EXPECT_EQ(data->AbsolutePosition(), 0) << c.name << ": the rows are left at the first";
    }
}

TEST(ChartItemsTest, AnItemChartsItsRowsWithCodeTexts)
{
    // The last amount is a Currency among plain integers and still has to come out as the double
    // 30.
    auto data = chartRows({"billing.id", "t.amount", "t.code"},
                          {{1, 10, 1}, {2, 20, 2}, {2, QVariant::fromValue(Currency::fromUnits(30)), 3}});
    ChartFields fields;
    // The ListCode type sends the label column through codes, which is keyed by column and value,
    // so t.code=2 reads Second. Code 1 has no text here, but its row belongs to the first item,
    // whose labels are not read.
    fields.types.insert(QStringLiteral("t.code"), {FieldType::ListCode});
    fields.codes.insert(QStringLiteral("t.code=2"), QStringLiteral("Second"));
    fields.codes.insert(QStringLiteral("t.code=3"), QStringLiteral("Third"));
    const auto items = GetItemRanges(*data, ReportItemKind::BillingAccounts, {});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].name, QStringLiteral("2")) << "without a namer the key names the item";
    const ChartValues values = rowChartValues(*data, items[1], QStringLiteral("t.amount"), QStringLiteral("t.code"), &fields);
    ASSERT_EQ(values.series.size(), 1u);
    EXPECT_EQ(values.series.front().values, QList<double>({20, 30}));
    EXPECT_EQ(values.labels, QStringList({"Second", "Third"}));
    EXPECT_EQ(values.axisMax, 30.0);
    // A column that the cursor lacks is reported as an exception and not drawn as an empty chart.
    EXPECT_THROW(rowChartValues(*data, items[0], QStringLiteral("t.none"), QStringLiteral("t.code"), &fields),
                 catalog::CatalogError);
}

TEST(ChartSummariesTest, SummaryExpressionsDrawTheirStoredAmounts)
{
    // An entry gives the name, the summed field, the group field, two flags and the total, then
    // the group amounts and their labels. Two entries match the field and group asked for below,
    // and the later one wins: 10 and 50, not 1.
    const auto summaries = chartSummaries({
        {"sumAll", "t.amount", "", true, false, 60},
        {"sumGroupOld", "t.amount", "t.g1", true, false, 60, {1}, {"old"}},
        {"sumGroup", "t.amount", "t.g1", true, false, 60, {10, 50}, {"A", "B"}},
    });
    struct Case { const char* name; const char* expression; QList<double> values; QStringList labels; };
    // Without a group the total of 60 becomes a single point. PERCENT picks the same summary as
    // SUM and leaves its amounts as they are: 10 and 50 are drawn, not their shares of 60.
    const Case cases[] = {
        {"grand total", "SUM({t.amount})", {60}, {"Grand Total"}},
        {"by group: the last matching summary", "SUM({t.amount},{t.g1})", {10, 50}, {"A", "B"}},
        {"a percentage draws the amounts", "PERCENT({t.amount},{t.g1})", {10, 50}, {"A", "B"}},
        {"no summary matches", "SUM({t.other},{t.g1})", {}, {}},
    };
    for (const Case& c : cases) {
        const ChartValues values = summaryChartValues(summaries.get(), QString::fromLatin1(c.expression));
        // An expression that matches no summary leaves series empty, and front() must not be
        // called then.
        const QList<double> got = values.series.empty() ? QList<double>() : values.series.front().values;
        EXPECT_EQ(got, c.values) << c.name << ": " << joined(got);
        EXPECT_EQ(values.labels, c.labels) << c.name << ": " << joined(values.labels);
    }
}

TEST(ChartPaletteTest, ColoursAreFixedAndNeverWhite)
{
    for (int i = 0; i < 40; ++i) {
        const qint32 color = chartPaletteColor(i, DefaultPrimaryColor);
        EXPECT_EQ(color, chartPaletteColor(i, DefaultPrimaryColor)) << "colour " << i;
        // Red is in the lowest byte and blue in the third, as in a Windows COLORREF, so the
        // primary 0x0000FF further down is pure red.
        const int r = color & 0xFF;
        const int g = (color >> 8) & 0xFF;
        const int b = (color >> 16) & 0xFF;
        // The limit of 690 is an average of 230 a channel, against 765 for white.
        EXPECT_LT(r + g + b, 3 * 230) << "colour " << i << " is nearly white";
    }
    EXPECT_EQ(chartPaletteColor(0, 0x0000FF), 0x0000FF) << "the first colour is the primary";
}

// ---- default portfolio charts ------------------------------------------------

struct PortfolioRun {
    // Number of points of the first series; the tests cut each series to this length before
    // comparing.
    int count = 0;
    std::vector<PortfolioValues> series;
};

// Reads the series in order from 0, as many as the setup asks for. The same read is passed to each
// call, so what one series left in it is still there when the next is read. A kind without a setup
// gives no series and a count of 0.
PortfolioRun readPortfolio(ReportKind kind, const PortfolioChartInput& input)
{
    PortfolioRun run;
    const auto setup = SetupPortfolioChart(kind);
    PortfolioValues read;
    const int n = setup ? setup->seriesCount : 0;
    for (int s = 0; s < n; ++s) {
        const int count = GetPortfolioValues(input, kind, s, read);
        if (s == 0)
            run.count = count;
        run.series.push_back(read);
    }
    return run;
}

TEST(PortfolioChartsTest, KindsSetTheirTitlesTypeAndSeries)
{
    struct Case { int kind; const char* left; const char* top; const char* bottom; K type; int series; };
    const Case cases[] = {
        {3, "", "Graph of Market Value by Product Type", "", K::Pie, 1},
        {66, "", "Graph of Market Value by Product Type", "", K::Pie, 1},
        {6, "Period IRR", "Graph of Performance - Monthly IRR", "Period End Date", K::Columns, 1},
        {52, "Thousands", "Graph of Maturity Schedule", "Year", K::Columns, 1},
        {53, "Thousands", "Graph of Gain/Loss with Dividend Reinvestment", "Product Type", K::Columns, 3},
        {56, "", "Graph of Risk Distribution", "Risk Targets", K::Columns, 2},
        {59, "Total", "Graph of Performance - Gross of Fees", "", K::Columns, 1},
        {72, "Total", "Graph of Performance by Asset Class - Gross of Fees", "", K::Columns, 1},
        {70, "Amount (Thousands)", "Graph of Capital Transactions", "Transaction Types", K::Columns, 1},
        {78, "", "Graph of Model by Security", "Product Type", K::Columns, 2},
    };
    for (const Case& c : cases) {
        const auto setup = SetupPortfolioChart(ReportKind(c.kind));
        ASSERT_TRUE(setup) << "kind " << c.kind;
        EXPECT_EQ(setup->leftTitle, QString::fromLatin1(c.left)) << "kind " << c.kind;
        EXPECT_EQ(setup->topTitle, QString::fromLatin1(c.top)) << "kind " << c.kind;
        EXPECT_EQ(setup->bottomTitle, QString::fromLatin1(c.bottom)) << "kind " << c.kind;
        EXPECT_EQ(setup->type, c.type) << "kind " << c.kind;
        EXPECT_EQ(setup->seriesCount, c.series) << "kind " << c.kind;
    }
    // Setup and reader have to agree on these kinds: one returns nothing and the other 0 points,
    // even for an input with nothing set.
    for (int kind : {62, 74, 75, 0}) {
        EXPECT_FALSE(SetupPortfolioChart(ReportKind(kind))) << "kind " << kind << " has no default chart";
        PortfolioValues read;
        EXPECT_EQ(GetPortfolioValues({}, ReportKind(kind), 0, read), 0) << "kind " << kind;
    }
}

TEST(PortfolioChartsTest, EachKindReadsItsValues)
{
    ChartFields fields;
    // Code texts are keyed by column and value and tie a row of class 1 to the summary label
    // Equity. The descriptions below are keyed by column alone and supply labels, such as January
    // for openpos.afIncome0.
    fields.codes.insert(QStringLiteral("products.prod_cat_asset=1"), QStringLiteral("Equity"));
    fields.codes.insert(QStringLiteral("products.prod_cat_asset=2"), QStringLiteral("Fixed"));
    const QStringList months = {"January", "February", "March", "April", "May", "June", "July",
                                "August", "September", "October", "November", "December"};
    for (int m = 0; m < 12; ++m)
        fields.descriptions.insert(QStringLiteral("openpos.afIncome%1").arg(m), months[m]);
    const QStringList measures = {"twr", "index1_twr", "index2_twr", "index3_twr", "index4_twr"};
    for (const QString& m : measures)
        fields.descriptions.insert(QStringLiteral("perffees.") + m, QStringLiteral("Desc ") + m);

    struct Case {
        const char* name;
        int kind;
        // The fifth field of a summary marks a percentage. The targets chart of kind 55 needs one:
        // with the flag off it gets no points, although the summary has an amount for Equity.
        QList<ChartSummary> summaries;
        QStringList columns;
        // Targets come from these rows, and a later row of the same class replaces an earlier one:
        // 60 and then 65 leaves 65. Fixed has no row in that case and shows 25 in the target
        // series, the same as its percentage. In the risk case the row of 100 sets the last label,
        // Unassigned, to 60.
        QList<QVariantList> rows;
        int count;
        // In the monthly case a month without a usable summary has an empty label and a 0. March
        // is found although its field is spelt afincome2, so case is ignored, and the grouped
        // summary on afIncome5 is passed over, which leaves June at 0.
        QStringList labels;
        // A percentage is the group's amount over the run's total: 75000 of 100000 is 75, and 50
        // of 200 is 25. The current yield is income over market value, 3000 / 60000 = 5%; Bond has
        // no income and gets 0 with an empty label.
        QList<QList<double>> series;  // raw values, before the divisor
        QStringList seriesLabels;
        // The reader reports the divisor and does not apply it: 5000 stays 5000 with 1000 beside
        // it.
        int divisor;
        // Set only where income makes kind 3 show the current yield in place of market value, so
        // that the title from the setup no longer fits.
        bool retitled;
    };
    // Maturity years are read from the summary names: YearValueSum2027 gives the label 2027, and
    // the summary named other is ignored. With sums per account the groups are added up, 3000 +
    // 2000 = 5000 and 0 + 7000 = 7000. Performance takes the first row only, so the nines go
    // unused, while the monthly IRR makes a point of each row.
    const Case cases[] = {
        {"open positions: market value by product type", 3,
         {{"pctType", "openpos.fMarketVal", "products.prod_cat_sectype", true, true, 100000, {60000, 40000},
           {"Stock", "Bond"}}},
         {"openpos.fMarketVal"}, {{1}}, 2, {"Stock", "Bond"}, {{60000, 40000}}, {""}, 1, false},
        {"open positions with income: current yield", 3,
         {{"sumType", "openpos.fMarketVal", "products.prod_cat_sectype", true, false, 100000, {60000, 40000},
           {"Stock", "Bond"}},
          {"incType", "openpos.afIncome12", "products.prod_cat_sectype", true, false, 3000, {3000}, {"Stock"}}},
         {"openpos.fMarketVal", "openpos.afIncome12"}, {{1, 2}}, 2, {"Stock", ""}, {{5, 0}}, {""}, 1, true},
        {"no summaries: no points", 3, {}, {}, {}, 0, {}, {{}}, {""}, 1, false},
        {"asset distribution: percentages and targets", 55,
         {{"pctAsset", "openpos.fMarketVal", "products.prod_cat_asset", true, true, 100000, {75000, 25000},
           {"Equity", "Fixed"}}},
         {"products.prod_cat_asset", "products.asset_target"}, {{1, 70}, {2, 30}}, 2, {"Equity", "Fixed"},
         {{75, 25}, {70, 30}}, {"Percent of Assets", "Target"}, 1, false},
        {"asset distribution: the last row of a class sets its target", 55,
         {{"pctAsset", "openpos.fMarketVal", "products.prod_cat_asset", true, true, 100000, {75000, 25000},
           {"Equity", "Fixed"}}},
         {"products.prod_cat_asset", "products.asset_target"}, {{1, 60}, {1, 65}}, 2, {"Equity", "Fixed"},
         {{75, 25}, {65, 25}}, {"Percent of Assets", "Target"}, 1, false},
        {"risk distribution: an unassigned row targets the last label", 56,
         {{"pctRisk", "openpos.fMarketVal", "products.risk_cat", true, true, 200, {50, 150},
           {"Risk Group A", "Unassigned"}}},
         {"products.risk_cat", "products.risk_target"}, {{65, 40}, {100, 60}}, 2, {"Risk Group A", "Unassigned"},
         {{25, 75}, {40, 60}}, {"Percent of Assets", "Target"}, 1, false},
        {"a percentage needs a percentage summary", 55,
         {{"sumAsset", "openpos.fMarketVal", "products.prod_cat_asset", true, false, 100000, {75000}, {"Equity"}}},
         {}, {}, 0, {}, {{}, {}}, {"Percent of Assets", "Target"}, 1, false},
        {"monthly income: twelve months in thousands", 57,
         {{"m0", "openpos.afIncome0", "", true, false, 1000}, {"m2", "openpos.afincome2", "", true, false, 3000},
          {"m12", "openpos.afIncome12", "", true, false, 9000}, {"g", "openpos.afIncome5", "t.g", true, false, 7}},
         {}, {}, 12, {"January", "", "March", "", "", "", "", "", "", "", "", ""},
         {{1000, 0, 3000, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {""}, 1000, false},
        {"performance: five returns of the first row", 58, {},
         {"perffees.twr", "perffees.index1_twr", "perffees.index2_twr", "perffees.index3_twr", "perffees.index4_twr"},
         {{1.5, 2, 3, 4, 5}, {9, 9, 9, 9, 9}}, 5,
         {"Desc twr", "Desc index1_twr", "Desc index2_twr", "Desc index3_twr", "Desc index4_twr"},
         {{1.5, 2, 3, 4, 5}}, {""}, 1, false},
        {"maturity schedule: one column per year", 52,
         {{"YearValueSum2027", "x.a", "", true, false, 5000}, {"other", "x.b", "", true, false, 1},
          {"YearValueSum2028", "x.c", "", true, false, 7000}},
         {}, {}, 2, {"2027", "2028"}, {{5000, 7000}}, {""}, 1000, false},
        // The shipped schedule sums each year per account: each account's
        // sum is recorded and set back to 0 as the account ends, and the
        // graph of the run was all zeros.
        {"maturity schedule summed per account: the run's years", 52,
         {{"YearValueSum2027", "x.a", "accounts.id", true, false, 0, {3000, 2000}, {"A-1", "B-1"}},
          {"YearValueSum2028", "x.c", "accounts.id", true, false, 0, {0, 7000}, {"A-1", "B-1"}}},
         {}, {}, 2, {"2027", "2028"}, {{5000, 7000}}, {""}, 1000, false},
        {"capital transactions: a calculated summary", 70,
         {{"capital", "openpos.fBasisCost", "openpos.nTypeOfTrans", true, false, 30, {10, 20}, {"Buy", "Sell"}}},
         {}, {}, 2, {"Buy", "Sell"}, {{10, 20}}, {""}, 1000, false},
        {"monthly IRR: one point per row", 6, {}, {"perfmonthlyirr.period_irr", "perfmonthlyirr.end_date"},
         {{1.25, "2026-01-31"}, {-0.5, "2026-02-28"}}, 2, {"2026-01-31", "2026-02-28"}, {{1.25, -0.5}}, {""}, 1,
         false},
    };
    for (const Case& c : cases) {
        const auto summaries = chartSummaries(c.summaries);
        auto data = chartRows(c.columns, c.rows);
        // Holds plain pointers, so the summaries, the rows and the fields have to live until the
        // last series is read.
        const PortfolioChartInput input{.summaries = summaries.get(), .data = data.get(), .fields = &fields};
        const PortfolioRun run = readPortfolio(ReportKind(c.kind), input);
        EXPECT_EQ(run.count, c.count) << c.name;
        ASSERT_EQ(run.series.size(), size_t(c.series.size())) << c.name;
        // The lists are cut to count because only that many entries are compared; anything a
        // reader leaves beyond them is not part of the result.
        EXPECT_EQ(run.series.front().labels.mid(0, run.count), c.labels)
            << c.name << ": " << joined(run.series.front().labels);
        for (size_t s = 0; s < run.series.size(); ++s) {
            const QList<double> got = run.series[s].values.mid(0, run.count);
            EXPECT_EQ(got, c.series[qsizetype(s)]) << c.name << ", series " << s << ": " << joined(got);
            EXPECT_EQ(run.series[s].seriesLabel, c.seriesLabels[qsizetype(s)]) << c.name << ", series " << s;
            EXPECT_EQ(run.series[s].divisor, c.divisor) << c.name;
            EXPECT_TRUE(run.series[s].error.isEmpty()) << c.name << ": " << run.series[s].error.toStdString();
        }
        EXPECT_EQ(run.series.front().retitle.has_value(), c.retitled) << c.name;
    }
}

TEST(PortfolioChartsTest, AReadingFailureKeepsThePointsKnownAndSaysWhy)
{
    ChartFields fields;
    auto data = chartRows({"perfmonthlyirr.period_irr", "perfmonthlyirr.end_date"},
                          {{1.0, "a"}, {QStringLiteral("n/a"), "b"}, {3.0, "c"}});
    const PortfolioChartInput input{.data = data.get(), .fields = &fields};
    PortfolioValues read;
    // The count is still 3 although the second row holds a text in place of a number, so it cannot
    // tell a failed reading from a good one. The error can, and it quotes the value that failed.
    // Of the values only the first, read before the failure, is compared.
    EXPECT_EQ(GetPortfolioValues(input, ReportKind(6), 0, read), 3);
    EXPECT_EQ(read.values.mid(0, 1), QList<double>({1.0}));
    EXPECT_TRUE(read.error.contains(QStringLiteral("n/a"))) << read.error.toStdString();
}

} // namespace
} // namespace tavrell::test

/*
 * Drives TSChart on a ChartControl and checks the outcome in the Qt Charts objects behind it:
 * series types, bar values, category labels, axis range, legend and slice colours. Most tests
 * build a GraphTab, hand it values, report rows or summaries, draw, and read the chart back
 * through GraphTab's accessors; where the look matters, the control is shown and its image or
 * scene items are examined. A second group lays out a TinyReport with a chart placed on it and
 * inspects the finished pages or the labels noted by a recording painter. Within a test the order
 * counts: type before legend, data before drawing, and showing before anything is read from the
 * window.
 */
#include "ChartFixtures.h"
#include "OfficeDictionary.h"
#include "TinyReport.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/CatalogueFieldSource.h"

#include "reports/render/PagePainter.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/ReportChartDrawer.h"
#include "reports/render/ui/TSChart.h"
#include "reports/render/ui/frmSelectItem.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/UsLocale.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QLineSeries>
#include <QXYSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QListWidget>
#include <QPieSeries>
#include <QPainter>
#include <QPieSlice>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QValueAxis>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QChartView>
#include <gtest/gtest.h>

namespace tavrell::test {
namespace {

using namespace reports;
using K = ReportChartKind;

/// A chart control of a graph tab's size with its wrapper attached.
struct GraphTab {
    // The control gets its size before the wrapper is attached. Tests that depend on the room for
    // labels resize it again and then redraw, because that room is judged from the control's size.
    GraphTab()
    {
        control.resize(640, 420);
        chart.setChart(&control);
    }
    QChart* qchart() const { return control.chart(); }
    // Types come in the order the chart holds its series, so a comparison also fixes that order:
    // Pareto must add its bars before its line.
    QList<QAbstractSeries::SeriesType> seriesTypes() const
    {
        QList<QAbstractSeries::SeriesType> types;
        for (QAbstractSeries* s : qchart()->series())
            types << s->type();
        return types;
    }
    /// The bar sets' values, one list per set.
    QList<QList<double>> barValues() const
    {
        // Series that are not bars are skipped. A Pareto chart with its bars and its line
        // therefore yields a single list, while two bar sets in one series yield two.
        QList<QList<double>> result;
        for (QAbstractSeries* s : qchart()->series())
            if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
                for (QBarSet* set : bars->barSets()) {
                    QList<double> values;
                    for (int i = 0; i < set->count(); ++i)
                        values << set->at(i);
                    result << values;
                }
        return result;
    }
    /// The category labels as a user reads them.
    QStringList categories() const
    {
        for (QAbstractAxis* axis : qchart()->axes())
            if (auto* categoryAxis = qobject_cast<QBarCategoryAxis*>(axis)) {
                QStringList shown;
                // Each category is copied because remove() edits the string in place. The
                // zero-width space it strips cannot be seen, so leaving it in would fail
                // comparisons between texts that look the same.
                for (QString c : categoryAxis->categories())
                    shown << c.remove(QChar(0x200B));
                return shown;
            }
        // A chart without a category axis reads as no labels. The summary case in which nothing
        // matches relies on this and expects an empty list.
        return {};
    }
    QValueAxis* valueAxis() const
    {
        // Returns the first value axis found, or null where there is none, as on a pie. Callers
        // that are not sure of a bar or line chart must test the pointer first.
        for (QAbstractAxis* axis : qchart()->axes())
            if (auto* value = qobject_cast<QValueAxis*>(axis))
                return value;
        return nullptr;
    }
    // Null both for an empty chart and for one whose first series is not a pie, so ASSERT_TRUE on
    // the result tells whether a pie was drawn at all.
    QPieSeries* pie() const
    {
        return qchart()->series().isEmpty() ? nullptr : qobject_cast<QPieSeries*>(qchart()->series().front());
    }

    // The control stands before the chart because members are destroyed in reverse order: the
    // wrapper, which was given the control's address, goes first.
    ChartControl control;
    TSChart chart;
};

ChartValues threePoints()
{
    ChartValues values;
    values.labels = {"a", "b", "c"};
    // The values are deliberately out of order, with the smallest in the middle and the largest
    // last. Sorted for Pareto they become 7, 4, 1 with the labels c, a, b, which cannot be
    // mistaken for the order given.
    values.series.push_back({QStringLiteral("S"), {4, 1, 7}});
    // Equals the largest value in the series and must be changed along with it.
    values.axisMax = 7;
    return values;
}

int inkPixels(const QImage& image, const QRect& area)
{
    // The top left pixel of the area counts as background, so a uniformly coloured area gives 0
    // whatever its colour. The area must lie within the image.
    const QRgb background = image.pixel(area.topLeft());
    int ink = 0;
    // Every second pixel of every second row is looked at, about a quarter of the area. Thresholds
    // in the tests are counts of these samples: an area of 800 by 400 pixels has 80,000 of them at
    // most.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if (image.pixel(x, y) != background)
                ++ink;
    return ink;
}

/// A column chart of `field` drawn by the program's drawer, placed in `section`
/// of a tiny report at `box` (twips) and titled `title`.
std::shared_ptr<ReportChartData> placeColumnChart(test::TinyReport& r, const QString& section, const QRect& box,
                                                  const QString& field, const QString& title)
{
    EngineControl shown;
    // The name is what ties the chart data to this control: it is copied to ChartControl below, so
    // the two have to agree.
    shown.Name = QStringLiteral("chtPicture0");
    shown.kind = EngineControlKind::Chart;
    shown.box = box;
    r.report.section(section)->addControl(shown);
    // The chart is placed but not yet registered. The caller still has to pass it to AddChart,
    // after setting any LabelField, so that it is tied to the section its values come from.
    auto chart = std::make_shared<ReportChartData>();
    chart->DataField = field;
    chart->SectionName = section;
    chart->ChartControl = shown.Name;
    ReportControl row;
    row.ChartType = ReportChartKind::Columns;
    row.ShowDescriptions = true;
    row.DataDesc = title;
    ReportChartDrawer().placeChart(r.report, row, chart);
    return chart;
}

// With TAVRELL_CHART_SHOTS naming a folder, the drawn charts are saved there to be looked at.
void saveShot(ChartControl& control, const char* name)
{
    // Without the variable this returns before touching the control, so a test that needs the
    // control on screen has to show it itself. When the variable is set, the control stays shown
    // afterwards.
    const QByteArray dir = qgetenv("TAVRELL_CHART_SHOTS");
    if (dir.isEmpty())
        return;
    control.show();
    if (QTest::qWaitForWindowExposed(&control))
        control.image().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

// Adds nothing of its own to UsLocaleTest. The dates expected below, such as 3/31/2026, are
// written in the US form.
class TSChartTest : public UsLocaleTest {};

TEST_F(TSChartTest, EveryKindDrawsItsSeries)
{
    using T = QAbstractSeries::SeriesType;
    struct Case { K kind; QList<T> types; bool polar; };
    // Each row gives the series expected for a kind, in drawing order, and whether the chart is
    // polar. Cubes directly follows Polar, so a polar state left over from the kind before would
    // be noticed.
    const Case cases[] = {
        {K::Line, {T::SeriesTypeLine}, false},
        {K::HorizontalBar, {T::SeriesTypeHorizontalBar}, false},
        {K::FitToCurve, {T::SeriesTypeSpline}, false},
        {K::Markers, {T::SeriesTypeScatter}, false},
        {K::Pie, {T::SeriesTypePie}, false},
        {K::Area, {T::SeriesTypeArea}, false},
        {K::Pareto, {T::SeriesTypeBar, T::SeriesTypeLine}, false},
        {K::Scatter, {T::SeriesTypeScatter}, false},
        {K::HiLow, {T::SeriesTypeStackedBar}, false},
        {K::Surface, {T::SeriesTypeArea}, false},
        {K::Polar, {T::SeriesTypeLine}, true},
        {K::Cubes, {T::SeriesTypeBar}, false},
        {K::Doughnut, {T::SeriesTypePie}, false},
        {K::Columns, {T::SeriesTypeBar}, false},
    };
    // One tab serves all the kinds, so each drawing must also clear away the series of the kind
    // before it; a leftover would make the list of types too long.
    GraphTab tab;
    for (const Case& c : cases) {
        tab.chart.setChartType(c.kind);
        tab.chart.ShowValues(threePoints(), 0xFFFFFF);
        EXPECT_EQ(tab.chart.ChartType(), c.kind) << "kind " << code(c.kind);
        EXPECT_EQ(tab.seriesTypes(), c.types) << "kind " << code(c.kind);
        EXPECT_EQ(tab.control.isPolar(), c.polar) << "kind " << code(c.kind);
    }
    // No ShowValues follows the change of type here or below. The chart has to keep the values it
    // was last given and redraw them as the new kind.
    tab.chart.setChartType(K::Doughnut);
    ASSERT_TRUE(tab.pie());
    EXPECT_GT(tab.pie()->holeSize(), 0) << "a doughnut has a hole";
    tab.chart.setChartType(K::Pareto);
    EXPECT_EQ(tab.categories(), QStringList({"c", "a", "b"})) << "Pareto bars run largest first";
    // 4, 1, 7 sorted downwards is 7, 4, 1. One list is expected although Pareto has two series,
    // because its line is no bar set.
    EXPECT_EQ(tab.barValues(), QList<QList<double>>({{7, 4, 1}}));
}

TEST_F(TSChartTest, TheTypeReplacesTheLegendFlag)
{
    GraphTab tab;
    tab.chart.setShowLegend(true);
    EXPECT_TRUE(tab.chart.ShowLegend());
    EXPECT_TRUE(tab.qchart()->legend()->isVisible());
    // Here the legend is switched on before the type, and is lost. For this reason the other tests
    // that want a legend on a chosen type call setShowLegend after setChartType.
    tab.chart.setChartType(K::Columns);
    EXPECT_FALSE(tab.chart.ShowLegend()) << "setting the type replaces the whole type value";
    EXPECT_FALSE(tab.qchart()->legend()->isVisible());
    tab.chart.setShowLegend(true);
    EXPECT_EQ(tab.chart.ChartType(), K::Columns) << "the legend flag leaves the type alone";
}

TEST_F(TSChartTest, APieKeepsItsColoursWhenThePrimaryColourIsSet)
{
    GraphTab tab;
    tab.chart.setChartType(K::Pie);
    // The colour reported before the attempt is the reference; no particular palette value is
    // assumed.
    const qint32 first = tab.chart.PrimaryColor();
    tab.chart.setPrimaryColor(0x0000FF);
    EXPECT_EQ(tab.chart.PrimaryColor(), first) << "a pie stores the primary colour but does not apply it";
    tab.chart.setChartType(K::Columns);
    // The colour is set again after the change of type, so this part does not show whether the
    // value stored while it was a pie would have come through.
    tab.chart.setPrimaryColor(0x0000FF);
    EXPECT_EQ(tab.chart.PrimaryColor(), 0x0000FF);
    tab.chart.ShowValues(threePoints(), 0xFFFFFF);
    auto* bars = qobject_cast<QAbstractBarSeries*>(tab.qchart()->series().front());
    ASSERT_TRUE(bars);
    // 0x0000FF reads back as red: these colour numbers carry red in the lowest byte and blue in
    // the highest, the reverse of QRgb's order.
    EXPECT_EQ(bars->barSets().front()->color(), QColor(Qt::red));
}

// Without a legend a pie's slices name themselves: a slice of nothing (an
// account's debt of 0.00) is not named on the pie, and of small slices side
// by side, whose labels would stand over each other, only every other one
// keeps its label; the large slices keep theirs.
TEST_F(TSChartTest, APieNamesNoEmptySliceAndKeepsItsLabelsApart)
{
    GraphTab tab;
    tab.chart.setChartType(K::Pie);
    tab.chart.setShowLegend(false);
    ChartValues values;
    values.labels = {"Large", "Half", "Debt", "Tiny 1", "Tiny 2", "Tiny 3", "Tiny 4"};
    // The values add up to 100, so each is its own percentage: a tiny slice of 2.5 takes 9
    // degrees. The empty Debt stands between Half and Tiny 1, where it could wrongly count as the
    // first of the small slices.
    values.series.push_back({QStringLiteral("S"), {60, 30, 0, 2.5, 2.5, 2.5, 2.5}});
    tab.chart.ShowValues(values, 0xFFFFFF);
    ASSERT_TRUE(tab.pie());
    QStringList named;
    for (const QPieSlice* slice : tab.pie()->slices())
        if (slice->isLabelVisible())
            named << slice->label();
    saveShot(tab.control, "pie-labels.png");
    EXPECT_TRUE(named.contains(QStringLiteral("Large")) && named.contains(QStringLiteral("Half")))
        << named.join(u',').toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("Debt")));
    EXPECT_TRUE(named.contains(QStringLiteral("Tiny 1"))) << "the first of a run of small slices keeps its label";
    // Looks at the neighbouring pairs 1 and 2, 2 and 3, 3 and 4. It forbids two labels side by
    // side but does not insist that Tiny 3 has one.
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(named.contains(QStringLiteral("Tiny %1").arg(i)) && named.contains(QStringLiteral("Tiny %1").arg(i + 1)))
            << "Tiny " << i << " and the next are both named: " << named.join(u',').toStdString();
    // On a pie too small to write above it, the chart would cut the label of
    // a slice at the top away and leave its arm without a word.
    ChartValues topAndRest;
    topAndRest.labels = {"Top", "Rest"};
    // Top takes 10 of 100, or 36 degrees. That is large enough to be named by its share alone, so
    // losing its label on the small control is due to the lack of room.
    topAndRest.series.push_back({QStringLiteral("S"), {10, 90}});
    for (const auto& [size, topNamed] : {std::pair{QSize(640, 420), true}, std::pair{QSize(160, 110), false}}) {
        // The resize has to come before ShowValues, since the choice of labels is made for the
        // size the control has when it draws.
        tab.control.resize(size);
        tab.chart.ShowValues(topAndRest, 0xFFFFFF);
        EXPECT_EQ(tab.pie()->slices().at(0)->isLabelVisible(), topNamed) << size.width() << " wide";
        EXPECT_TRUE(tab.pie()->slices().at(1)->isLabelVisible()) << size.width() << " wide";
    }
    // With the legend on, it names every slice and the pie none.
    tab.chart.setShowLegend(true);
    // The same seven values as at first are drawn again, so the slices that were named without a
    // legend must now lose their labels.
    tab.chart.ShowValues(values, 0xFFFFFF);
    for (const QPieSlice* slice : tab.pie()->slices())
        EXPECT_FALSE(slice->isLabelVisible()) << slice->label().toStdString();
}

TEST_F(TSChartTest, SelectItemOpensOnTheFirstEntry)
{
    struct Case { const char* name; int row; bool doubleClick; bool cancel; int picked; };
    // A row of -1 means the list is left alone, and a picked value of -1 in the Cancel case is a
    // filler that is not compared.
    const Case cases[] = {
        {"OK without touching the list", -1, false, false, 0},
        {"a double click picks at once", 1, true, false, 1},
        {"Cancel", -1, false, true, -1},
    };
    for (const Case& c : cases) {
        frmSelectItem dialog;
        dialog.setRecordType(ReportItemKind::InvestmentAccounts);
        // The items are set before the dialog is shown, and the first row must already be current
        // then: that is how OK without a selection comes to return 0.
        dialog.SetItems({"100-1", "100-2", "100-3"});
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Account")) << c.name;
        EXPECT_EQ(dialog.prompt(), QStringLiteral("Please select which Account's information to chart.")) << c.name;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.name;
        EXPECT_EQ(dialog.list()->currentRow(), 0) << c.name;
        if (c.doubleClick) {
            QListWidgetItem* item = dialog.list()->item(c.row);
            // visualItemRect() gives viewport coordinates, and an item view takes its mouse events
            // on the viewport, so the clicks below go there and not to the list itself.
            const QPoint at = dialog.list()->visualItemRect(item).center();
            // A plain click comes first, as with a real mouse, so that the row is current by the
            // time the double click accepts it.
            QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(c.cancel ? dialog.cancelButton() : dialog.okButton(), Qt::LeftButton);
        }
        // All three ways out must close the dialog, the double click without any press of OK.
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        EXPECT_EQ(dialog.Cancel(), c.cancel) << c.name;
        // After Cancel the value of SelectItem is left unchecked. Callers should look at Cancel()
        // before using the choice.
        if (!c.cancel) {
            EXPECT_EQ(dialog.SelectItem(), c.picked) << c.name;
        }
    }
    // For projects the word passed in comes back unchanged, while the retainer book yields an
    // empty word even though one was passed.
    EXPECT_EQ(frmSelectItem::itemWord(ReportItemKind::Projects, QStringLiteral("Engagement")),
              QStringLiteral("Engagement"));
    EXPECT_EQ(frmSelectItem::itemWord(ReportItemKind::RetainerBook, QStringLiteral("Project")), QString());
}

// A portfolio report over three accounts; account 5 and 6 share a number.
std::unique_ptr<catalog::RptContainer> threeAccounts()
{
    // Four rows with three different keys: 4, 5 twice, and 6. The rows of key 5 stand together in
    // the middle, so charting the wrong account gives visibly different values.
    return chartRows({"accounts.id", "openpos.fMarketVal", "t.name"},
                     {{4, 100, "IBM"}, {5, 200, "GE"}, {5, 300, "T"}, {6, 50, "F"}});
}

QStringList accountNumbers(ReportItemKind, const QVariantList& keys)
{
    // One name for each key in the same order. The order matters because a choice comes back as a
    // row number and has to lead to the right key, and names cannot do that: keys 5 and 6 both
    // become 200-7.
    QStringList names;
    for (const QVariant& key : keys)
        names << (key.toInt() == 4 ? QStringLiteral("100-1") : QStringLiteral("200-7"));
    return names;
}

TEST_F(TSChartTest, AGraphOverSeveralAccountsAsksWhichOne)
{
    // The rows and the field source are declared before the tab because the chart receives them as
    // raw pointers; they have to be there until the tab is destroyed.
    auto data = threeAccounts();
    ChartFields fields;
    GraphTab tab;
    tab.chart.ReportData = data.get();
    tab.chart.FieldSource = &fields;
    tab.chart.ReportGroup = ReportGroupKind::Portfolio;
    tab.chart.ReportSubType = ReportKind(3);
    tab.chart.DataField = QStringLiteral("openpos.fMarketVal");
    tab.chart.LabelField = QStringLiteral("t.name");
    tab.chart.ShowTitles = true;
    tab.chart.TopTitle = QStringLiteral("Market Value");
    // Turns account keys into the numbers the dialog lists. The stand-alone function is used so
    // that two keys can be given the same name.
    tab.chart.itemNamer = accountNumbers;

    QStringList offered;
    // The handler is set up before ShowChart, which does not return while the dialog is open. Set
    // up afterwards, it would never get its turn.
    whenModal<frmSelectItem>([&](frmSelectItem* dialog) {
        for (int i = 0; i < dialog->list()->count(); ++i)
            offered << dialog->list()->item(i)->text();
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    // False here means the user declined. A drawing that merely finds nothing returns true, as the
    // summary and report chart tests below show.
    EXPECT_FALSE(tab.chart.ShowChart(true)) << "Cancel draws nothing";
    // Three entries for four rows: the two rows of key 5 are merged, but keys 5 and 6 are not, so
    // the list is made from keys and not from names.
    EXPECT_EQ(offered, QStringList({"100-1", "200-7", "200-7"})) << "accounts sharing a number stay apart";
    EXPECT_TRUE(tab.qchart()->series().isEmpty());
    EXPECT_TRUE(tab.qchart()->title().isEmpty()) << "no titles after a Cancel";

    whenModal<frmSelectItem>([](frmSelectItem* dialog) {
        // Row 1 is key 5, whose rows are 200 for GE and 300 for T. Key 6 is listed under the same
        // number, and its 50 must stay out.
        dialog->list()->setCurrentRow(1);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(tab.chart.ShowChart(true));
    EXPECT_EQ(tab.barValues(), QList<QList<double>>({{200, 300}})) << "only the second account's rows";
    EXPECT_EQ(tab.categories(), QStringList({"GE", "T"}));
    EXPECT_EQ(tab.qchart()->title(), QStringLiteral("Market Value"));
    ASSERT_TRUE(tab.valueAxis());
    // The largest value charted is 300, and 300 with five percent on top is 315.
    EXPECT_EQ(tab.valueAxis()->max(), 315) << "the largest value and the room above it";
    saveShot(tab.control, "on-the-fly.png");
}

TEST_F(TSChartTest, OneItemOrNoItemKeyChartsAllRowsWithoutAsking)
{
    struct Case { const char* name; ReportGroupKind group; int kind; QList<QVariantList> rows; QList<double> values; };
    // The two cases avoid the question for different reasons: in the first both rows carry key 4,
    // so there is one item; in the second the keys differ, but the group of the report has no item
    // to choose by.
    const Case cases[] = {
        {"one account", ReportGroupKind::Portfolio, 3, {{4, 10, "x"}, {4, 20, "y"}}, {10, 20}},
        {"contacts have no item key", ReportGroupKind::Contact, 0, {{4, 10, "x"}, {5, 20, "y"}}, {10, 20}},
    };
    for (const Case& c : cases) {
        auto data = chartRows({"accounts.id", "openpos.fMarketVal", "t.name"}, c.rows);
        GraphTab tab;
        tab.chart.ReportData = data.get();
        tab.chart.ReportGroup = c.group;
        tab.chart.ReportSubType = ReportKind(c.kind);
        tab.chart.DataField = QStringLiteral("openpos.fMarketVal");
        tab.chart.LabelField = QStringLiteral("t.name");
        bool asked = false;
        // Stands in the dialog's place. If the chart does ask, the call is noted and answered with
        // the first entry, so the test fails on the flag and does not hang on an open window.
        tab.chart.chooseItem = [&](ReportItemKind, const QStringList&) {
            asked = true;
            return std::optional<int>(0);
        };
        EXPECT_TRUE(tab.chart.ShowChart(true)) << c.name;
        EXPECT_FALSE(asked) << c.name;
        EXPECT_EQ(tab.barValues(), QList<QList<double>>({c.values})) << c.name;
        EXPECT_EQ(tab.chart.backgroundColor(), 0xC0C0C0) << c.name << ": a graph tab is light grey";
    }
}

TEST_F(TSChartTest, SummaryGraphsDrawTheirGroupsOrTheGrandTotal)
{
    // The entry without a group field holds the grand total of 60; the other splits the same 60
    // into 10 for A and 50 for B. Both sum the same field, so the grouping alone decides which of
    // them an expression finds.
    const auto summaries = chartSummaries({
        {"sumAll", "t.amount", "", true, false, 60},
        {"sumGroup", "t.amount", "t.g1", true, false, 60, {10, 50}, {"A", "B"}},
    });
    struct Case { const char* name; const char* expression; QStringList categories; int series; };
    // An expression with one field asks for the total, one with two asks for the groups. The last
    // names a field no summary has, which gives no series but still counts as drawn, with its
    // title.
    const Case cases[] = {
        {"grand total", "SUM({t.amount})", {"Grand Total"}, 1},
        {"by group", "SUM({t.amount},{t.g1})", {"A", "B"}, 1},
        {"nothing matches", "SUM({t.none})", {}, 0},
    };
    for (const Case& c : cases) {
        GraphTab tab;
        tab.chart.SummaryData = summaries.get();
        tab.chart.DataField = QString::fromLatin1(c.expression);
        tab.chart.ShowTitles = true;
        tab.chart.TopTitle = QStringLiteral("Amounts");
        EXPECT_TRUE(tab.chart.ShowChart(true)) << c.name;
        EXPECT_EQ(tab.categories(), c.categories) << c.name;
        EXPECT_EQ(tab.barValues().size(), c.series) << c.name;
        EXPECT_EQ(tab.qchart()->title(), QStringLiteral("Amounts")) << c.name << ": titles are applied";
    }
}

// A graph of the report window with its legend ticked names its one series
// after the charted field (the dialog's left title); the legend was a
// coloured square without a word.
TEST_F(TSChartTest, AGraphsLegendNamesTheChartedField)
{
    const auto summaries = chartSummaries({{"sumGroup", "t.amount", "t.g1", true, false, 60, {10, 50}, {"A", "B"}}});
    for (const ReportChartKind kind : {ReportChartKind::Columns, ReportChartKind::Line}) {
        GraphTab tab;
        tab.chart.SummaryData = summaries.get();
        tab.chart.DataField = QStringLiteral("SUM({t.amount},{t.g1})");
        tab.chart.setChartType(kind);
        // Follows setChartType, since setting the type would switch the legend off again.
        tab.chart.setShowLegend(true);
        tab.chart.LeftTitle = QStringLiteral("Amount");
        ASSERT_TRUE(tab.chart.ShowChart(true));
        QStringList legend;
        for (const QLegendMarker* marker : tab.qchart()->legend()->markers())
            legend << marker->label();
        // Comparing the whole list also rules out a second marker or an empty one.
        EXPECT_EQ(legend, QStringList{QStringLiteral("Amount")}) << int(kind);
    }
}

// The longest bar ends inside the plot, clear of its frame: an axis that
// ended at the largest value drew the tallest bar into the chart's top.
TEST_F(TSChartTest, TheLongestBarEndsInsideThePlot)
{
    struct Case { const char* what; K kind; QList<double> values; };
    // The cases vary what could bring a bar to the frame: size, direction, sign, stacking, and a
    // single bar that is both the largest and the smallest. In the cases with a negative value it
    // comes first, which the check of the lower edge relies on.
    const Case cases[] = {
        {"columns", K::Columns, {4, 1, 7}},
        {"large amounts", K::Columns, {437376, 120000, 98000}},
        {"horizontal bars", K::HorizontalBar, {4, 1, 7}},
        {"below zero", K::Columns, {-7, 2, 4}},
        {"one column", K::Columns, {7}},
        {"one large column", K::Columns, {437376}},
        {"one column below zero", K::Columns, {-7}},
        {"one horizontal bar", K::HorizontalBar, {7}},
        {"stacked", K::HiLow, {4, 1, 7}},
        {"one stacked bar", K::HiLow, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphTab tab;
        tab.chart.setChartType(c.kind);
        for (double v : c.values)
            tab.chart.AddPoint(v, QStringLiteral("p%1").arg(v));
        // An index of -1 draws all the points added. They go in through AddPoint, the way a
        // report's chart collects them.
        ASSERT_TRUE(tab.chart.ShowChart(false, -1));
        tab.control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab.control));
        const QImage shown = tab.control.image();
        const auto* bars = qobject_cast<QAbstractBarSeries*>(tab.qchart()->series().front());
        ASSERT_TRUE(bars);
        // The last set is the one painted (a range bar's first is its unpainted base).
        const QRgb ink = bars->barSets().back()->brush().color().rgb();
        // The plot area is in the chart's own coordinates and is used directly as pixel positions
        // in the control's image, so the scan depends on both having the same origin and scale.
        const QRect plot = tab.qchart()->plotArea().toRect();
        // How far the bars' colour reaches towards each edge of the plot.
        int top = plot.bottom(), bottom = plot.top(), right = plot.left();
        // The extremes start at the opposite edges, so the first matching pixel moves them and
        // later ones widen the range. The comparison masks out the alpha byte and looks at the
        // colour alone.
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    right = std::max(right, x);
                }
        const int room = 4;
        // A horizontal bar grows to the right, so its far end is its right edge; for the other
        // kinds it is the top. A lone column of -7 passes through here too, so the zero line it
        // hangs from must also stay clear of the plot's top.
        if (c.kind == K::HorizontalBar) {
            EXPECT_LT(right, plot.right() - room) << "the longest bar ends short of the plot's right";
        } else {
            EXPECT_GT(top, plot.top() + room) << "the tallest bar ends below the plot's top";
        }
        // Looks at the first value alone, which is enough because the negative value leads its
        // list.
        if (c.values.front() < 0) {
            EXPECT_LT(bottom, plot.bottom() - room) << "the lowest bar ends above the plot's bottom";
        }
        // The number in the file name is the position of the case in the array, from the
        // difference of the two addresses. This needs the loop variable to be a reference; a copy
        // would have an unrelated address.
        saveShot(tab.control, (QByteArray("head-room-") + QByteArray::number(int(&c - cases)) + ".png").constData());
    }
}

TEST_F(TSChartTest, ReportChartsDrawThenEmptyTheirPoints)
{
    GraphTab tab;
    tab.chart.AddPoint(3, QStringLiteral("x"));
    tab.chart.AddPoint(8, QStringLiteral("y"));
    tab.chart.AddPoint(5, QStringLiteral("z"));
    // Index 7 is past the three points, so the last one, 5, is drawn alone. The points stay in the
    // list, or the next call could not draw all three.
    EXPECT_TRUE(tab.chart.ShowChart(false, 7));
    EXPECT_EQ(tab.barValues(), QList<QList<double>>({{5}})) << "beyond the list: the last point";
    // The bar of 5 stands on an axis that ends at 8, the largest of 3, 8 and 5, with nothing added
    // on top, unlike the 315 for a largest value of 300 above.
    EXPECT_EQ(tab.valueAxis()->max(), 8) << "the axis ends at the largest value received";
    // Drawing with -1 uses the points up: a second such call finds an empty list, returns true and
    // leaves the three bars standing.
    EXPECT_TRUE(tab.chart.ShowChart(false, -1));
    EXPECT_EQ(tab.barValues(), QList<QList<double>>({{3, 8, 5}}));
    EXPECT_EQ(tab.chart.backgroundColor(), 0xFFFFFF);
    QList<double> values;
    QStringList labels;
    EXPECT_EQ(tab.chart.GetPoints(values, labels), 0) << "drawing all points empties the list";
    EXPECT_TRUE(tab.chart.ShowChart(false, -1)) << "nothing to draw is no failure";
    EXPECT_EQ(tab.barValues(), QList<QList<double>>({{3, 8, 5}})) << "and leaves the chart as it was";
}

TEST_F(TSChartTest, AssetDistributionDrawsPercentagesBesideTargets)
{
    ChartFields fields;
    // The rows below carry the category codes 1 and 2, while the summary's groups have names.
    // These entries translate one into the other, so that each target lands beside its own
    // category.
    fields.codes.insert(QStringLiteral("products.prod_cat_asset=1"), QStringLiteral("Equity"));
    fields.codes.insert(QStringLiteral("products.prod_cat_asset=2"), QStringLiteral("Fixed"));
    const auto summaries = chartSummaries({{"pctAsset", "openpos.fMarketVal", "products.prod_cat_asset", true, true,
                                            100000, {75000, 25000}, {"Equity", "Fixed"}}});
    auto data = chartRows({"products.prod_cat_asset", "products.asset_target"}, {{1, 70}, {2, 30}});
    GraphTab tab;
    tab.chart.SummaryData = summaries.get();
    tab.chart.ReportData = data.get();
    tab.chart.FieldSource = &fields;
    tab.chart.ReportSubType = ReportKind(55);
    EXPECT_TRUE(tab.chart.ShowPortfolioChart());
    // The first set is each group's share of the total: 75000 of 100000 is 75 and 25000 is 25. The
    // second holds the targets, taken from the rows as they are.
    EXPECT_EQ(tab.barValues(), QList<QList<double>>({{75, 25}, {70, 30}}));
    EXPECT_EQ(tab.categories(), QStringList({"Equity", "Fixed"}));
    // The axis ends at 105, which is the full 100 percent and five percent more, and not a little
    // above the largest bar of 75.
    EXPECT_EQ(tab.valueAxis()->max(), 105);
    EXPECT_EQ(tab.qchart()->title(), QStringLiteral("Graph of Asset Distribution"));
    EXPECT_TRUE(tab.qchart()->legend()->isVisible());
    EXPECT_TRUE(tab.chart.ThreeD()) << "kept and read back, though drawn flat";
    QStringList names;
    // The labels are read in the order of the sets, so they also show that the percentages come
    // first and the targets second.
    for (QBarSet* set : qobject_cast<QAbstractBarSeries*>(tab.qchart()->series().front())->barSets())
        names << set->label();
    EXPECT_EQ(names, QStringList({"Percent of Assets", "Target"}));
    saveShot(tab.control, "asset-distribution.png");
}

TEST_F(TSChartTest, PortfolioChartsKeepTheirColoursFromDrawToDraw)
{
    const auto summaries = chartSummaries({{"pctType", "openpos.fMarketVal", "products.prod_cat_sectype", true, true,
                                            100000, {60000, 40000, 5000}, {"Stock", "Bond", "Cash"}}});
    GraphTab tab;
    tab.chart.SummaryData = summaries.get();
    tab.chart.ReportSubType = ReportKind(3);
    // The pie is looked up on each call and the colours are copied out, so the comparison holds no
    // pointer to slices that a second drawing might replace.
    const auto sliceColours = [&] {
        QList<QColor> colours;
        for (QPieSlice* slice : tab.pie()->slices())
            colours << slice->brush().color();
        return colours;
    };
    ASSERT_TRUE(tab.chart.ShowPortfolioChart());
    ASSERT_TRUE(tab.pie());
    EXPECT_EQ(tab.qchart()->title(), QStringLiteral("Graph of Market Value by Product Type"));
    QStringList labels;
    QList<double> values;
    for (QPieSlice* slice : tab.pie()->slices()) {
        labels << slice->label();
        values << slice->value();
    }
    EXPECT_EQ(labels, QStringList({"Stock", "Bond", "Cash"}));
    // The slices receive the amounts themselves and not percentages of the total, since a pie
    // works out the shares from its values.
    EXPECT_EQ(values, QList<double>({60000, 40000, 5000}));
    const QList<QColor> first = sliceColours();
    ASSERT_TRUE(tab.chart.ShowPortfolioChart());
    EXPECT_EQ(sliceColours(), first) << "the same colours on every drawing";
    // White is the background of a report's chart, and a slice in that colour would look like a
    // gap.
    for (const QColor& c : first)
        EXPECT_NE(c, QColor(Qt::white));
    saveShot(tab.control, "market-value-pie.png");
}

TEST_F(TSChartTest, KindsWithoutADefaultChartDrawEmptyWithTheirTitles)
{
    // The summary has the same field and group as the one that gives a pie for ReportKind(3)
    // above, so the empty chart is due to the kind and not to a lack of data.
    const auto summaries = chartSummaries({{"s", "openpos.fMarketVal", "products.prod_cat_sectype", true, false, 1,
                                            {1}, {"x"}}});
    GraphTab tab;
    tab.chart.SummaryData = summaries.get();
    tab.chart.ReportSubType = ReportKind(62);
    tab.chart.TopTitle = QStringLiteral("Earlier title");
    EXPECT_TRUE(tab.chart.ShowPortfolioChart());
    EXPECT_TRUE(tab.barValues().isEmpty());
    // The title set by the caller stays, where the kinds with a default chart replace it with
    // their own. ShowTitles is not set here, yet the title appears.
    EXPECT_EQ(tab.qchart()->title(), QStringLiteral("Earlier title"));
}

TEST_F(TSChartTest, AFailedReadingIsShownAndThePointsKnownAreDrawn)
{
    // Has to exist before the drawing, so that the message raised while the values are read is
    // collected here and can be examined.
    ScriptedMessages messages;
    auto data = chartRows({"perfmonthlyirr.period_irr", "perfmonthlyirr.end_date"}, {{1.0, "Jan"}, {"n/a", "Feb"}});
    GraphTab tab;
    tab.chart.ReportData = data.get();
    tab.chart.ReportSubType = ReportKind(6);
    EXPECT_TRUE(tab.chart.ShowPortfolioChart());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("n/a"))) << messages.texts().front().toStdString();
    // The text n/a becomes 0 and keeps its place as the second bar. Dropping it would move later
    // months under the wrong labels.
    EXPECT_EQ(tab.barValues(), QList<QList<double>>({{1.0, 0.0}}));
}

TEST_F(TSChartTest, TheBarsChangeSeriesColoursAndPatterns)
{
    GraphTab tab;
    // Both bars are switched on before the values arrive, so the picker has to be filled by the
    // drawing itself.
    tab.chart.setPaletteBar(true);
    tab.chart.setPatternBar(true);
    ChartValues values = threePoints();
    values.series.push_back({QStringLiteral("T"), {1, 2, 3}});
    tab.chart.ShowValues(values, 0xFFFFFF);
    // Qt calls a child widget visible only when its window is shown too, so the checks of the two
    // bars would fail on a hidden control.
    tab.control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab.control));
    EXPECT_TRUE(tab.control.paletteBar()->isVisible());
    EXPECT_TRUE(tab.control.toolBar()->isVisible());
    auto* picker = tab.control.findChild<QComboBox*>(QStringLiteral("chartSeriesPicker"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->count(), 2);
    // The series is picked before the actions are triggered, because colour and pattern go to the
    // series currently chosen. Index 1 is the second series; the first must keep its solid fill.
    picker->setCurrentIndex(1);
    tab.control.findChild<QAction*>(QStringLiteral("chartColor2"))->trigger();
    tab.control.findChild<QAction*>(QStringLiteral("chartPattern5"))->trigger();
    const QList<QBarSet*> sets = qobject_cast<QAbstractBarSeries*>(tab.qchart()->series().front())->barSets();
    EXPECT_EQ(sets[1]->brush().color(), QColor(0xC0, 0, 0)) << "the second series takes the colour picked";
    EXPECT_EQ(sets[1]->brush().style(), Qt::BDiagPattern);
    EXPECT_EQ(sets[0]->brush().style(), Qt::SolidPattern);
    tab.chart.setPaletteBar(false);
    EXPECT_FALSE(tab.control.paletteBar()->isVisible());
}

TEST_F(TSChartTest, AChartRendersToANonBlankImage)
{
    GraphTab tab;
    tab.chart.setChartType(K::Columns);
    tab.chart.setShowLegend(true);
    tab.chart.ShowTitles = true;
    tab.chart.TopTitle = QStringLiteral("Market Value by Account");
    tab.chart.LeftTitle = QStringLiteral("Thousands");
    tab.chart.ShowValues(threePoints(), 0xC0C0C0);
    tab.control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab.control));
    const QImage image = tab.control.image();
    // A control of 640 by 420 gives 320 by 210 samples, or 67,200, so 2,000 is about three
    // percent. That is far below what a drawn chart covers and still more than a stray line would
    // give.
    EXPECT_GT(inkPixels(image, image.rect().adjusted(0, 0, -1, -1)), 2000);
    // The image already taken is saved here; saveShot would show the control and grab it a second
    // time.
    if (const QByteArray dir = qgetenv("TAVRELL_CHART_SHOTS"); !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("columns.png")));
}

// A line needs two points: the cumulative returns of a run of one month
// (Last Month) are one point, which is marked rather than left to an empty
// plot under the chart's title.
TEST_F(TSChartTest, AChartOfOnePointShowsThatPoint)
{
    for (const K kind : {K::Line, K::FitToCurve, K::Area}) {
        SCOPED_TRACE(code(kind));
        GraphTab tab;
        tab.chart.setChartType(kind);
        // The legend has to be off: its marker has the colour of the series and would be counted
        // below as if it were the point.
        tab.chart.setShowLegend(false);
        ChartValues values;
        values.labels = {"30 Nov 2026"};
        values.series.push_back({QStringLiteral("Cumulative TWR"), {-3.025}});
        tab.chart.ShowValues(values, 0xFFFFFF);
        // The point has to be marked on the series itself. A second series added to carry the
        // marker would fail here.
        ASSERT_EQ(tab.qchart()->series().size(), 1);
        QAbstractSeries* series = tab.qchart()->series().front();
        // Line and spline are both QXYSeries. An area is not, so its colour is taken from its
        // upper line.
        const auto* line = qobject_cast<QXYSeries*>(series);
        const auto* area = qobject_cast<QAreaSeries*>(series);
        const QColor colour = line ? line->color() : area->upperSeries()->color();
        tab.control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab.control));
        const QImage image = tab.control.image();
        int marked = 0;
        // Matches must be exact, so the blended pixels at a marker's smooth edge do not count, and
        // the threshold of 10 stays well below the size of a marker.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).rgb() == colour.rgb())
                    ++marked;
        EXPECT_GT(marked, 10) << "the one point is not to be seen";
    }
}

// A group footer's chart over a label field draws its own group's rows: the
// row that opened the next group is already counted when the footer prints.
/// A chart painter that notes the labels of each drawing, joined by commas.
struct LabelRecorder : ReportChartPainter {
    QPicture picture(const ReportChartData&, const ChartValues& values, QSize) const override
    {
        // Each call adds one entry, so the length of the list is the number of drawings and its
        // order the order of printing.
        drawn << values.labels.join(u',');
        QPicture p;
        QPainter painter(&p);
        // A token drawing. The tests that use this painter look at the noted labels and not at the
        // page.
        painter.drawLine(0, 0, 10, 10);
        return p;
    }
    // Mutable because picture() is const in the interface and still has to note each call.
    mutable QStringList drawn;
};

/// A chart of the detail's amounts labelled by `label`, drawn by `painter` in `section`.
std::shared_ptr<ReportChartData> recordedChart(TinyReport& r, const QString& section, const QString& label,
                                               const std::shared_ptr<LabelRecorder>& painter)
{
    EngineControl shown;
    shown.Name = QStringLiteral("chtPicture0");
    shown.kind = EngineControlKind::Chart;
    shown.box = QRect(0, 0, 3000, 200);
    // The section must exist by now, so the caller creates it, or the group whose footer it is,
    // before calling this helper.
    r.report.section(section)->addControl(shown);
    auto chart = std::make_shared<ReportChartData>();
    chart->DataField = QStringLiteral("t.amount");
    chart->LabelField = label;
    chart->SectionName = section;
    chart->ChartControl = shown.Name;
    chart->painter = painter;
    // Registers the chart with the section its values come from, where the control showing
    // t.amount becomes its source. The painter is set before this, and the caller must already
    // have added that field to the Detail section.
    r.report.AddChart(chart, QStringLiteral("Detail"));
    return chart;
}

// A graph labelled by an id names each point as the report shows the id
// ("168"); the catalogue gives an account's id two decimals, which read
// "168.00" under each bar. A date stays a date.
TEST_F(TSChartTest, AGraphLabelledByAnIdNamesItsPointsAsTheReportShowsThem)
{
    // The real dictionary and maps are used here in place of the simple ChartFields, because the
    // two decimals that must not show come from the catalogue.
    bench::OfficeDictionary office;
    ReportFieldMaps maps;
    maps.build(office.dd, office.sources);
    const CatalogueFieldSource fields(maps);
    struct Case { const char* label; QVariantList keys; QStringList shown; };
    const Case cases[] = {
        {"accounts.id", {168, 2234}, {"168", "2234"}},
        {"holdings.lPurchaseID", {12, 4071}, {"12", "4071"}},
        {"price.price_date", {QDate(2026, 3, 31), QDate(2026, 4, 30)}, {"3/31/2026", "4/30/2026"}},
    };
    for (const Case& c : cases) {
        // One account: no question which one to chart.
        auto data = chartRows({"t.account", "openpos.fMarketVal", QString::fromLatin1(c.label)},
                              {{4, 100, c.keys[0]}, {4, 200, c.keys[1]}});
        GraphTab tab;
        tab.chart.ReportData = data.get();
        tab.chart.FieldSource = &fields;
        // Contact reports have no item key, so the rows are charted without a question whatever
        // their first column holds.
        tab.chart.ReportGroup = ReportGroupKind::Contact;
        tab.chart.ReportSubType = ReportKind(0);
        tab.chart.DataField = QStringLiteral("openpos.fMarketVal");
        tab.chart.LabelField = QString::fromLatin1(c.label);
        ASSERT_TRUE(tab.chart.ShowChart(true)) << c.label;
        EXPECT_EQ(tab.categories(), c.shown) << c.label;
    }

    // A report's own chart labels its points the same way.
    TinyReport r({QStringLiteral("t.key"), QStringLiteral("t.amount")});
    // Declares a number with two decimals that is also an identifier. The decimals alone would
    // make the key 168 read 168.00; the identifier mark has to win.
    r.fields.fields.insert(QStringLiteral("t.key"), {.type = FieldType::Number, .decimals = 2, .isIdentifier = true});
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"));
    r.section(QStringLiteral("ReportFooter"), 300);
    auto recorder = std::make_shared<LabelRecorder>();
    const auto chart = recordedChart(r, QStringLiteral("ReportFooter"), QStringLiteral("t.key"), recorder);
    r.row({168, 10});
    r.row({2234, 20});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    // One entry, because a chart in the report footer is drawn once, after both rows, with the two
    // keys as its labels.
    EXPECT_EQ(recorder->drawn, QStringList({"168,2234"})) << recorder->drawn.join(u'|').toStdString();
}

// The report window's graph of a summary by an id names each group as the
// report shows the id: a pie's legend over the accounts read "168.00".
TEST_F(TSChartTest, AGraphOfGroupsByAnIdNamesThemAsTheReportShowsThem)
{
    TinyReport r({QStringLiteral("t.key"), QStringLiteral("t.amount")});
    r.fields.fields.insert(QStringLiteral("t.key"), {.type = FieldType::Number, .decimals = 2, .isIdentifier = true});
    r.group(1, QStringLiteral("t.key"));
    r.summary(QStringLiteral("GroupFooter1"), QStringLiteral("sumGroup1"), QStringLiteral("SUM({t.amount},{t.key})"));
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"));
    // The text of a decimal column, as a database can hand a number over.
    r.row({QStringLiteral("168.00"), 10});
    r.row({QStringLiteral("168.00"), 5});
    r.row({QStringLiteral("2234.00"), 20});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    // A pie names the groups in its legend and columns name them on the axis. Both texts have to
    // come out without the decimals, so each is read where that kind shows it.
    for (const ReportChartKind kind : {ReportChartKind::Pie, ReportChartKind::Columns}) {
        GraphTab tab;
        // The summaries are taken from the report after its run, when the groups have their sums:
        // 15 for the first key, from 10 and 5, and 20 for the second.
        tab.chart.SummaryData = r.report.SummaryControls();
        tab.chart.DataField = QStringLiteral("SUM({t.amount},{t.key})");
        tab.chart.setChartType(kind);
        tab.chart.setShowLegend(true);
        ASSERT_TRUE(tab.chart.ShowChart(true)) << int(kind);
        tab.control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab.control));
        QStringList named;
        if (kind == ReportChartKind::Pie) {
            for (const QLegendMarker* marker : tab.qchart()->legend()->markers())
                named << marker->label();
        } else {
            named = tab.categories();
        }
        EXPECT_EQ(named, QStringList({"168", "2234"})) << int(kind);
        saveShot(tab.control, kind == ReportChartKind::Pie ? "group-ids-pie.png" : "group-ids-columns.png");
    }
}

TEST_F(TSChartTest, AGroupChartOverALabelFieldDrawsItsOwnGroup)
{
    TinyReport r;
    r.section(QStringLiteral("ReportHeader"), 300);
    r.group(1, QStringLiteral("t.g1"));
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"));
    auto recorder = std::make_shared<LabelRecorder>();
    const auto chart = recordedChart(r, QStringLiteral("GroupFooter1"), QStringLiteral("t.name"), recorder);
    // Confirms that the chart found the amount field in the detail as its source, without which
    // the labels compared below would mean little.
    ASSERT_EQ(chart->ReportControl, QStringLiteral("txtAmount"));
    // The values are the group, a column left empty here, the name used as label, and the amount.
    // The change from A to B is what makes the first group footer print.
    r.row({"A", QVariant(), "a1", 10});
    r.row({"A", QVariant(), "a2", 20});
    r.row({"B", QVariant(), "b1", 5});
    r.row({"C", QVariant(), "c1", 7});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    // b1 has been read by the time the footer of A prints, yet must not appear in that footer's
    // chart, nor be missing from the next. The last footer has no following row and closes at the
    // end of the data.
    EXPECT_EQ(recorder->drawn, QStringList({"a1,a2", "b1", "c1"})) << recorder->drawn.join(u'|').toStdString();
}

// A chart in the report header charts the whole report, so it is drawn once
// the last row has printed, as the page count is filled. Until then (the
// first page shown while the rest is laid out) its place stays blank, as the
// page count does; after a run an error stopped it stays blank too: the
// values it had are not the report's, and an empty chart would claim to be.
TEST_F(TSChartTest, AReportHeaderChartIsDrawnOnlyFromAWholeRun)
{
    struct Case {
        const char* what;
        bool badRow;        ///< a row whose value the chart cannot take stops the run
        bool toEnd;         ///< run to its end, or only until its first page is laid out
        bool drawn;
    };
    // The three cases part the conditions: the second has sound rows but has not finished, the
    // third is run to its end but fails on the way. The first alone may show the chart.
    const Case cases[] = {
        {"a whole run", false, true, true},
        {"the first page while the rest is laid out", false, false, false},
        {"a run an error stopped", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two hundred rows: several pages, the page count and the chart in the header above them.
        TinyReport r;
        for (const auto& [section, height] : {std::pair{"ReportHeader", 3400}, std::pair{"Detail", 250}})
            r.section(QString::fromLatin1(section), height);
        // The page count serves as a comparison, since it stands in the same header and is
        // likewise unknown until the run is over.
        r.reportField(QStringLiteral("ReportHeader"), QStringLiteral("txtCount"), QStringLiteral("rf.PageCount"),
                      QRect(7000, 0, 2000, 250));
        r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"), QRect(3000, 0, 2000, 250));
        auto chart = placeColumnChart(r, QStringLiteral("ReportHeader"), QRect(0, 300, 6000, 3000),
                                      QStringLiteral("t.amount"), QStringLiteral("Amounts"));
        // The label field is set before AddChart, so the chart is complete when it is registered.
        chart->LabelField = QStringLiteral("t.name");
        r.report.AddChart(chart, QStringLiteral("Detail"));
        // The bad value sits in row 150, after some 37,500 twips of detail rows, so the first page
        // is long laid out when the run stops. By then the chart has collected many values that it
        // must not show.
        for (int i = 0; i < 200; ++i)
            r.row({"A", QVariant(), QStringLiteral("n%1").arg(i), c.badRow && i == 150 ? QVariant("oops") : QVariant(i)});
        auto paginator = r.paginator();
        // Errors are kept as text and not shown, as nobody would close a message box during the
        // test.
        paginator->setShowErrors(false);
        // The short run goes on in steps until two pages are complete, so the first page is surely
        // finished while rows remain. It also stops when run() reports that there is nothing more
        // to do.
        if (c.toEnd)
            paginator->runToEnd();
        else
            while (paginator->completedPages() < 2 && paginator->run(1)) {
            }
        EXPECT_EQ(paginator->failed(), c.badRow) << paginator->errorText().toStdString();
        ASSERT_FALSE(paginator->pages().empty());
        const ReportPage& first = paginator->pages().front();
        // Finds the first item of a kind that belongs to the report header. The result can be the
        // end of the list, so it is checked before use.
        const auto item = [&first](PageItemKind kind) {
            return std::find_if(first.items.cbegin(), first.items.cend(),
                                [kind](const PageItem& i) { return i.kind == kind && i.section == Section::ReportHeader; });
        };
        const auto placed = item(PageItemKind::Chart);
        ASSERT_NE(placed, first.items.cend()) << "the chart keeps its place on the first page";
        // The item itself is there in all three cases; only its picture may be missing. This keeps
        // the layout of the page the same whether or not the chart is drawn.
        EXPECT_EQ(!placed->chart.isNull(), c.drawn);
        const auto count = std::find_if(first.items.cbegin(), first.items.cend(),
                                        [](const PageItem& i) { return i.counter == PageCounter::PageCount; });
        ASSERT_NE(count, first.items.cend());
        // The stopped run does fill in the page count, while its chart stays blank: the count
        // needs the run to end, the chart needs it to end without an error.
        EXPECT_EQ(count->text.isEmpty(), !c.toEnd) << "the page count is known once the run has ended";
        // Fifteen twips make a pixel, as an inch has 1440 twips and 96 pixels on screen. The same
        // factor is used for the painter's scale and for the box below.
        QImage image(first.paper.width / 15, first.paper.height / 15, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            PagePainter::paint(painter, first, 1.0 / 15);
        }
        const QRect box(placed->box.left() / 15, placed->box.top() / 15, placed->box.width() / 15, placed->box.height() / 15);
        EXPECT_EQ(inkPixels(image, box) > 0, c.drawn) << "nothing is drawn in the chart's place until it is the report's";
    }
}

TEST_F(TSChartTest, AChartOnAReportIsDrawnIntoThePage)
{
    TinyReport r;
    r.section(QStringLiteral("ReportHeader"), 300);
    r.group(1, QStringLiteral("t.g1"));
    r.summary(QStringLiteral("GroupFooter1"), QStringLiteral("sumGroup1"), QStringLiteral("SUM({t.amount},{t.g1})"));
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    r.section(QStringLiteral("ReportFooter"), 3200);
    auto chart = placeColumnChart(r, QStringLiteral("ReportFooter"), QRect(0, 100, 6000, 3000),
                                  QStringLiteral("SUM({t.amount},{t.g1})"), QStringLiteral("Amounts by group"));
    // The chart is tied to the group footer, because the value it charts is the sum printed there:
    // one point for each group, 30 for A and 5 for B.
    r.report.AddChart(chart, QStringLiteral("GroupFooter1"));
    ASSERT_EQ(chart->ReportControl, QStringLiteral("sumGroup1"));
    r.row({"A", QVariant(), "a1", 10});
    r.row({"A", QVariant(), "a2", 20});
    r.row({"B", QVariant(), "b1", 5});
    ASSERT_TRUE(r.run()) << r.error.toStdString();

    // Points into r.pages, which must not change while the pointer is in use. If several charts
    // were found, the last would win; this report has one.
    const PageItem* item = nullptr;
    for (const ReportPage& page : r.pages)
        for (const PageItem& i : page.items)
            if (i.kind == PageItemKind::Chart)
                item = &i;
    ASSERT_TRUE(item) << "the chart is on the page";
    // The box of 6000 by 3000 twips becomes 400 by 200 pixels at 15 twips each.
    EXPECT_EQ(item->chart.boundingRect(), QRect(0, 0, 400, 200)) << "drawn at the control's size";
    EXPECT_TRUE(chart->points().isEmpty()) << "the drawn points are emptied";

    // Drawn at twice the screen scale the chart stays a drawing, not an enlarged bitmap.
    const ReportPage& page = r.pages.back();
    QImage image(page.paper.width / 15 * 2, page.paper.height / 15 * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished before the pixels are
        // counted.
        QPainter painter(&image);
        PagePainter::paint(painter, page, 2.0 / 15);
    }
    // Multiplying before dividing keeps the whole-number arithmetic exact enough: 6000 * 2 / 15 is
    // 800, while 2 / 15 worked out first would be 0.
    const QRect box(item->box.left() * 2 / 15, item->box.top() * 2 / 15, item->box.width() * 2 / 15,
                    item->box.height() * 2 / 15);
    // The box is 800 by 400 pixels here, which gives 80,000 samples; 1,000 of them is a low bar
    // that a blank or missing chart would still not reach.
    EXPECT_GT(inkPixels(image, box), 1000);
    if (const QByteArray dir = qgetenv("TAVRELL_CHART_SHOTS"); !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("report-page.png")));
}

TEST_F(TSChartTest, LabelsTooLongToStandSideBySideStandUpright)
{
    // The result of -1 for a chart without a category axis differs from both angles expected, so a
    // missing axis cannot pass for labels lying across.
    const auto angleOf = [](const GraphTab& tab) {
        for (QAbstractAxis* axis : tab.qchart()->axes())
            if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                return categories->labelsAngle();
        return -1;
    };
    ChartValues year;
    year.series.push_back({QStringLiteral("Cumulative TWR"), {}});
    for (int month = 1; month <= 12; ++month) {
        // The first of the month, one month on and one day back, is its last day whatever its
        // length: February 2024 gives 2/29/2024.
        year.labels << QDate(2024, month, 1).addMonths(1).addDays(-1).toString(QStringLiteral("M/d/yyyy"));
        year.series.front().values << month;
    }
    // The same tab is drawn three times, and the last drawing has to turn the labels back from
    // upright to across, so the angle must be worked out anew for each size.
    GraphTab tab;
    tab.chart.setChartType(K::Line);
    tab.chart.ShowValues(threePoints(), 0xFFFFFF);
    EXPECT_EQ(angleOf(tab), 0) << "three short labels lie across";
    // Twelve labels on 420 pixels have at most 35 each, too little for a date such as 12/31/2024.
    // At 4000 pixels they have over 300.
    tab.control.resize(420, 300);
    tab.chart.ShowValues(year, 0xFFFFFF);
    EXPECT_EQ(angleOf(tab), -90) << "twelve month ends on a narrow chart stand upright";
    tab.control.resize(4000, 300);
    tab.chart.ShowValues(year, 0xFFFFFF);
    EXPECT_EQ(angleOf(tab), 0) << "with room enough they lie across";
}

// The Billed Charges chart of 45 billing accounts showed every label cut
// to an ellipsis: the axis gives each label the room of its point, less
// than a line of text. The labels are thinned instead, every n-th point
// labelled under its own bar, whole; every bar stays.
TEST_F(TSChartTest, LabelsOfManyPointsAreThinnedNotCutToAnEllipsis)
{
    struct Case { const char* name; K kind; int points; QSize size; int fewestShown; };
    // The last number is the least count of labels that must be seen. Forty-five columns on 480
    // pixels have under 11 pixels each, so some have to go; twelve have up to 40, and there all
    // must stay.
    const Case cases[] = {
        {"45 billing accounts on a report's chart", K::Columns, 45, QSize(480, 240), 10},
        {"45 accounts as horizontal bars", K::HorizontalBar, 45, QSize(480, 240), 5},
        {"500 points of a graph", K::Line, 500, QSize(640, 420), 10},
        {"twelve months", K::Columns, 12, QSize(480, 240), 12},
    };
    for (const Case& c : cases) {
        ChartValues values;
        values.series.push_back({QStringLiteral("Adjusted Total"), {}});
        for (int i = 0; i < c.points; ++i) {
            // The labels run from B-1001 upwards and all differ, and the prefix sets them apart
            // from the numbers of the value axis when the scene is searched below.
            values.labels << QStringLiteral("B-%1").arg(1001 + i);
            values.series.front().values << 100 + i;
        }
        GraphTab tab;
        tab.control.resize(c.size);
        tab.chart.setChartType(c.kind);
        tab.chart.ShowValues(values, 0xFFFFFF);
        tab.control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab.control));
        const QImage image = tab.control.image();  // laid out and drawn as the user sees it
        EXPECT_FALSE(image.isNull());

        QStringList shown;
        QStringList cut;
        // Qt Charts draws its texts as text items in the scene, so what the user reads is found
        // here and not in the axis, which still holds the full labels when they are cut on screen.
        for (QGraphicsItem* item : tab.control.view()->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible())
                continue;
            const QString plain = text->toPlainText();
            // The ellipsis may be one character or three dots. This test comes first because a cut
            // label such as B-1... also begins with B- and would otherwise count as shown.
            if (plain.endsWith(QChar(0x2026)) || plain.endsWith(QLatin1String("...")))
                cut << plain;
            else if (plain.startsWith(QLatin1String("B-")))
                shown << plain;
        }
        EXPECT_TRUE(cut.isEmpty()) << c.name << ": " << cut.join(u' ').toStdString();
        EXPECT_GE(shown.size(), c.fewestShown) << c.name << ": " << shown.join(u' ').toStdString();
        // Catches a label shortened without an ellipsis: B-10 is not in the list, though it begins
        // like one that is.
        for (const QString& label : shown)
            EXPECT_TRUE(values.labels.contains(label)) << c.name << ": " << label.toStdString();
        // A line has no bar sets to count. For the others value(0) gives an empty list when there
        // is no set, so a missing series fails the comparison and does not crash.
        if (c.kind != K::Line) {
            EXPECT_EQ(tab.barValues().value(0).size(), c.points) << c.name << ": every bar is drawn";
        }
    }
}

// The monthly income projection's chart showed its months as "Jan...",
// "Au...", "Se...": twelve month names are too long to lie across a chart
// the width of a page, and stood upright, cut to the height the axis
// leaves. A month is named by its short name where its whole name has no
// room, every month labelled, none cut; a graph tab, drawn before its window
// lays it out, labels its months for the size it is shown at.
TEST_F(TSChartTest, MonthLabelsShowWholeOrByTheirShortNamesNeverCut)
{
    struct Case { const char* name; QSize size; bool shortNames; QSize drawnAt; };
    // Where the last column is left out the size is invalid, and the chart is drawn at its final
    // size. The last two cases are drawn at 100 by 30 first, where no month name would fit.
    const Case cases[] = {
        {"the report's chart across the page", QSize(800, 173), true, {}},
        {"a graph tab", QSize(640, 420), true, {}},
        {"a graph tab a little narrow for whole names", QSize(1060, 420), true, {}},
        {"a wide graph tab", QSize(1500, 420), false, {}},
        {"a graph tab drawn before it was laid out", QSize(800, 420), true, QSize(100, 30)},
        {"a graph tab drawn before it was laid out wide", QSize(1500, 420), false, QSize(100, 30)},
    };
    // The C locale gives English month names on any machine, for the labels as well as for the
    // texts expected.
    const QLocale c = QLocale::c();
    ChartValues months;
    months.series.push_back({QStringLiteral("Income"), {}});
    for (int month = 1; month <= 12; ++month) {
        months.labels << c.monthName(month, QLocale::LongFormat);
        months.series.front().values << 1000 + month * 10;
    }
    for (const Case& k : cases) {
        GraphTab tab;
        tab.control.resize(k.drawnAt.isValid() ? k.drawnAt : k.size);
        tab.chart.setChartType(K::Columns);
        tab.chart.ShowValues(months, 0xFFFFFF);
        // No ShowValues follows, so a chart drawn at the small size has to choose between long and
        // short names again when it is resized and laid out. In the other cases the size does not
        // change here.
        tab.control.resize(k.size);
        tab.control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab.control));
        const QImage image = tab.control.image();  // laid out and drawn as the user sees it
        EXPECT_FALSE(image.isNull());

        // The month axis: the labels under the plot.
        const qreal below = tab.qchart()->mapToScene(tab.qchart()->plotArea().bottomLeft()).y();
        // The position is kept with each text because the scene does not list its items from left
        // to right.
        QList<std::pair<qreal, QString>> shown;
        QStringList cut;
        for (QGraphicsItem* item : tab.control.view()->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            // Leaves out whatever begins above the lower edge of the plot, such as most numbers of
            // the value axis, so that mainly the month labels remain.
            if (!text || !text->isVisible() || text->sceneBoundingRect().top() < below)
                continue;
            const QString plain = text->toPlainText();
            if (plain.endsWith(QChar(0x2026)) || plain.endsWith(QLatin1String("...")))
                cut << plain;
            else if (!plain.isEmpty() && plain != QLatin1String("Income"))
                shown << std::pair(text->sceneBoundingRect().center().x(), plain);
        }
        EXPECT_TRUE(cut.isEmpty()) << k.name << ": " << cut.join(u' ').toStdString();
        // Pairs sort by their first member, so this puts the labels in reading order from left to
        // right.
        std::sort(shown.begin(), shown.end());
        QStringList read;
        for (const auto& [x, label] : shown)
            read << label;
        QStringList expected;
        for (int month = 1; month <= 12; ++month)
            expected << c.monthName(month, k.shortNames ? QLocale::ShortFormat : QLocale::LongFormat);
        // The full list must match, so a month that is missing, repeated or in the other form
        // fails. May reads the same in both forms and cannot tell them apart.
        EXPECT_EQ(read, expected) << k.name;
    }
}

TEST_F(TSChartTest, APointWithoutALabelKeepsItsPlaceOnTheAxis)
{
    ChartValues values;
    // A group without a value (the "Unspecified" entry of a model) has a null label.
    values.labels = {QString(), QStringLiteral("Equity"), QStringLiteral("Fixed")};
    values.series.push_back({QStringLiteral("S"), {25, 37.5, 62.5}});
    GraphTab tab;
    tab.chart.setChartType(K::Columns);
    tab.chart.ShowValues(values, 0xFFFFFF);
    // QBarCategoryAxis does not accept a null category. If the unnamed point were simply dropped
    // from the axis, Equity would stand under the bar of 25 that belongs to the point before it.
    EXPECT_EQ(tab.categories(), QStringList({"", "Equity", "Fixed"}));
    EXPECT_EQ(tab.barValues(), QList<QList<double>>({{25, 37.5, 62.5}}));
}

} // namespace
} // namespace tavrell::test

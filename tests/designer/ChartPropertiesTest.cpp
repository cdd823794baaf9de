/*
 * Checks how a chart's settings travel through the report designer, from the field chosen in the
 * dialog to the titles, the control on the canvas, the stored report and the report window's
 * graph. The title cases call free functions; the dialog cases fill a frmRptCtlConfig by hand and
 * read its getters. The ChartPropertiesTest cases drive a ReportDesign whose properties dialog is
 * answered by queued steps. One rule runs through them: a data field takes its grouping from a
 * chosen legend field, while a summary brings its own and leaves the chart group empty.
 */
#include "foundation/RecSet.h"
#include "DesignerFixture.h"
#include "foundation/RecSet.h"

#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/FieldFormat.h"
#include "reports/designer/ControlExpressions.h"
#include "reports/designer/ui/GraphEditor.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/ReportDesign.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/TSChart.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

namespace cft = tavrell::FieldType;

// Builds a field map in memory, with no database behind it. The alias is the part before the dot
// in an expression such as clients.Balance, and the table description is what the table list
// shows. Fields are added in the order given, which matters because several tests choose them by
// row number.
std::shared_ptr<catalog::FieldMap> chartTestMap(const char* alias, const char* desc,
                                                std::initializer_list<std::tuple<const char*, const char*, int>> fields)
{
    auto map = std::make_shared<catalog::FieldMap>();
    map->TableName = QString::fromLatin1(alias);
    map->TableDesc = QString::fromLatin1(desc);
    for (const auto& [name, description, type] : fields)
        map->AddField(QString::fromLatin1(name), QString::fromLatin1(description), type);
    return map;
}

// Name comes first because a new chart, or one whose legend field is unknown, falls back to the
// first table's first field. State must stay at row 1, where the tests pick it by index.
std::shared_ptr<catalog::FieldMap> contactsMap()
{
    return chartTestMap("clients", "Contacts",
                        {{"Name", "Name", cft::Text}, {"State", "State", cft::Text}, {"Balance", "Balance", cft::Currency}});
}

// The description "Trade Kind" differs from the name Kind, so a test can tell the text shown and
// used in titles from the expression trades.Kind that is returned.
std::shared_ptr<catalog::FieldMap> tradesMap()
{
    return chartTestMap("trades", "Trades", {{"Amount", "Amount", cft::Currency}, {"Kind", "Trade Kind", cft::Text}});
}

/// A chart dialog over the two tables with three chart fields: a grouped
/// summary, a percentage and a numeric field.
void chartDialog(frmRptCtlConfig& d)
{
    d.setControlHeight(3030);
    d.setControlWidth(5955);
    // Contacts goes in before Trades: table row 0 and the default legend field clients.Name depend
    // on this order.
    d.AddMap(contactsMap());
    d.AddMap(tradesMap());
    // The last argument is the section the field stands in. It comes back from
    // CompanionControlSection once the field is chosen: 4 for this sum, 2 for Balance.
    d.AddChartField(QStringLiteral("SUM({trades.Amount},{clients.State})"), QStringLiteral("Sum of Amount By State"), 4);
    // Added in order to be left out: the field list does not offer percentages, so Balance ends up
    // at row 1 and not at row 2.
    d.AddChartField(QStringLiteral("PERCENT({trades.Amount})"), QStringLiteral("Percent of Amount"), 2);
    d.AddChartField(QStringLiteral("clients.Balance"), QStringLiteral("Balance"), 2);
    d.setControlType(int(ReportControlKind::Chart));
}

// Returns the item texts in row order, so comparing the result checks the order of a list as well
// as its content.
QStringList entries(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

} // namespace

// ---- the titles ---------------------------------------------------------------------------------

TEST(ChartTitles, FollowTheFieldToChartAndTheLegendField)
{
    // Joins the pair with a colon so that a looked-up title can be told from a copied description:
    // "trades:Amount" can only have come through this function.
    const design::DescribeField describe = [](const QString& alias, const QString& field) {
        return alias + u':' + field;
    };
    struct Case {
        const char* name;
        const char* description;
        const char* data;
        const char* legend;  // nullptr: no legend field chosen
        // Titles already present before the call. A value such as "old" at the bottom shows which
        // titles are left untouched.
        design::ChartTitles start;
        design::ChartTitles expected;  // left, right, top, bottom
    };
    // In SUM({trades.Amount},{clients.State}) the first argument gives the left title, the second
    // the bottom one, and the description goes on top. A grand total has no second argument, so
    // its bottom title stays as it was. In the last case the description starts with "Sum", so the
    // field counts as a summary: the top title gains no " By Name", and the left one stays empty.
    const Case cases[] = {
        {"a grouped summary", "Sum of Amount By State", "SUM({trades.Amount},{clients.State})", nullptr, {},
         {"trades:Amount", "", "Sum of Amount By State", "clients:State"}},
        {"a grand total keeps the bottom", "Sum of Amount", "SUM({trades.Amount})", nullptr, {"", "", "", "old"},
         {"trades:Amount", "", "Sum of Amount", "old"}},
        {"a summary ignores the legend on top", "Sum of Amount", "SUM({trades.Amount})", "State", {},
         {"trades:Amount", "", "Sum of Amount", "State"}},
        {"a data field with a legend", "Balance", "clients.Balance", "Name", {},
         {"clients:Balance", "", "Balance By Name", "Name"}},
        {"a data field whose description begins with Sum is a summary", "Sumptuary", "clients.Sumptuary", "Name", {},
         {"", "", "Sumptuary", "Name"}},
    };
    for (const Case& k : cases) {
        design::ChartTitles titles = k.start;
        // The field's titles come first and the legend's second, both changing the same array. For
        // Balance with legend Name the result on top is "Balance By Name"; for a summary the
        // legend only replaces the bottom title.
        design::chartFieldTitles(titles, QString::fromLatin1(k.description), QString::fromLatin1(k.data), describe);
        if (k.legend)
            design::legendFieldTitles(titles, QString::fromLatin1(k.description), QString::fromLatin1(k.legend));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(titles[size_t(i)], k.expected[size_t(i)]) << k.name << ", title " << i;
    }
}

// ---- the dialog ---------------------------------------------------------------------------------

TEST(ChartPropertiesDialog, TheChartFormShowsTheGraphPageAndOnlyTheChartsProperties)
{
    // This dialog is never shown, so everything checked here has to be in place after the setters
    // alone.
    frmRptCtlConfig d;
    chartDialog(d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Chart Properties"));
    // Walks through every page instead of naming the hidden ones, so a page added later must be
    // hidden for charts too or this fails.
    for (int page = 0; page < d.tabProperties->count(); ++page)
        EXPECT_EQ(d.tabProperties->isTabVisible(page),
                  page == frmRptCtlConfig::GraphPage || page == frmRptCtlConfig::PropertiesPage)
            << "page " << page;
    EXPECT_EQ(d.tabProperties->tabText(frmRptCtlConfig::GraphPage), QStringLiteral("G&raph"));
    EXPECT_EQ(entries(d.cmbGraphType),
              (QStringList{"Line", "Horizontal Bar", "Fit To Curve", "Markers", "Pie", "Area", "Pareto", "Scatter",
                           "Hi-Low", "Surface", "Polar", "Cubes", "Doughnut", "Columns"}));
    // Each row carries the chart type that gets stored, which is one more than the row number: Pie
    // is row 4 with type 5, Columns is row 13 with type 14.
    for (int i = 0; i < d.cmbGraphType->count(); ++i)
        EXPECT_EQ(d.cmbGraphType->itemData(i).toInt(), i + 1);
    EXPECT_EQ(d.ChartType(), 5) << "Pie is preselected";
    struct Case {
        int stored;
        int shown;
    };
    // Types 1 to 14 are kept. Anything outside that range, here 0, 15 and -3, is shown as type 1,
    // Line, so the list never stands without a choice.
    for (const Case k : {Case{14, 14}, Case{1, 1}, Case{0, 1}, Case{15, 1}, Case{-3, 1}}) {
        d.setChartType(k.stored);
        EXPECT_EQ(d.ChartType(), k.shown) << "stored " << k.stored;
    }
    EXPECT_FALSE(d.cmbAlign->isEnabled());
    EXPECT_FALSE(d.cmdFont->isEnabled());
    EXPECT_FALSE(d.chkShadow->isEnabled());
    EXPECT_FALSE(d.frmBorderStyle->isEnabled());
    EXPECT_TRUE(d.cmdColor[0]->isEnabled());
    EXPECT_TRUE(d.cmdColor[1]->isEnabled());
    EXPECT_EQ(d.lblColor[1]->text(), QStringLiteral("Primary:"));
    EXPECT_TRUE(d.txtProperties[0]->isEnabled());
    EXPECT_EQ(entries(d.cmbGraphField), (QStringList{"Sum of Amount By State", "Balance"}))
        << "a percentage is not offered";
    EXPECT_EQ(entries(d.cmbFieldMap), (QStringList{"Contacts", "Trades"}));
}

// Feeds the dialog the empty values of a chart that has just been placed. Neither the empty data
// nor "{None}" matches an offered field, so the field list has no current row until the dialog is
// shown. Type 0 also replaces the preselected Pie with Line.
TEST(ChartPropertiesDialog, ANewChartOpensOnTheFirstFieldAndTheFirstTablesFirstField)
{
    frmRptCtlConfig d;
    chartDialog(d);
    d.setData(QString());
    d.setDataDesc(QStringLiteral("{None}"));
    d.setThreeD(false);
    d.setLegend(false);
    d.setVGrid(false);
    d.setHGrid(false);
    d.setChartType(0);
    d.setDescriptions(false);
    EXPECT_EQ(d.cmbGraphField->currentIndex(), -1);
    // Showing the dialog is what picks the default field: the row is -1 just before this and 0
    // afterwards. The events are processed so that the widgets have settled before they are read.
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.cmbGraphType->currentText(), QStringLiteral("Line"));
    for (const QCheckBox* box : {d.chk3D, d.chkLegend, d.chkVGrid, d.chkHGrid, d.chkDescriptions})
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(d.cmbGraphField->currentText(), QStringLiteral("Sum of Amount By State"));
    EXPECT_EQ(d.cmbFieldMap->currentText(), QStringLiteral("Contacts"));
    EXPECT_EQ(d.cmbLegendField->currentText(), QStringLiteral("Name"));
    EXPECT_EQ(d.property("helpContext").toInt(), 253);
    QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    EXPECT_FALSE(d.Cancel());
    // Data returns the expression of the chosen field although an empty one was set, and DataDesc
    // puts "Graph of " before the field's description.
    EXPECT_EQ(d.Data(), QStringLiteral("SUM({trades.Amount},{clients.State})"));
    EXPECT_EQ(d.DataDesc(), QStringLiteral("Graph of Sum of Amount By State"));
    EXPECT_EQ(d.CompanionControlSection(), 4);
    EXPECT_EQ(d.ChartGroup(), QString()) << "a summary brings its own grouping";
}

// One dialog runs through all the cases, so each must also undo what the one before it left. The
// summary comes last: it has to clear the group trades.Kind and disable both legend lists, which
// the data fields had enabled.
TEST(ChartPropertiesDialog, ASummaryTurnsTheLegendOffAndADataFieldTakesItsLegendField)
{
    frmRptCtlConfig d;
    chartDialog(d);
    d.show();
    QApplication::processEvents();
    struct Case {
        const char* name;
        int field;
        int table;
        int legend;
        bool legendOn;
        const char* chartGroup;
        const char* left;
        const char* top;
        const char* bottom;
        int section;
    };
    // The numbers after the name are list rows. Field 1 with table 1 and legend 1 means Balance by
    // trades.Kind, which puts "Balance By Trade Kind" on top. The last number is the section given
    // to AddChartField.
    const Case cases[] = {
        {"numeric field by a contact field", 1, 0, 1, true, "clients.State", "Balance", "Balance By State", "State", 2},
        {"numeric field by a trade field", 1, 1, 1, true, "trades.Kind", "Balance", "Balance By Trade Kind", "Trade Kind", 2},
        {"grouped summary", 0, 1, 1, false, "", "Amount", "Sum of Amount By State", "State", 4},
    };
    for (const Case& k : cases) {
        d.cmbGraphField->setCurrentIndex(k.field);
        if (k.legendOn) {
            // The table is chosen before the legend field because the legend row counts within
            // that table: row 1 is State in Contacts but Trade Kind in Trades.
            d.cmbFieldMap->setCurrentIndex(k.table);
            d.cmbLegendField->setCurrentIndex(k.legend);
        }
        EXPECT_EQ(d.cmbLegendField->isEnabled(), k.legendOn) << k.name;
        EXPECT_EQ(d.cmbFieldMap->isEnabled(), k.legendOn) << k.name;
        // An empty and a null QString compare equal, so "" in the table stands for no chart group
        // at all.
        EXPECT_EQ(d.ChartGroup(), QString::fromLatin1(k.chartGroup)) << k.name;
        // Title numbers follow the order used by the title functions: 0 left, 1 right, 2 top, 3
        // bottom. For the summary the left title is the description of the summed field, "Amount",
        // and not that of the sum.
        EXPECT_EQ(d.Title(0), QString::fromLatin1(k.left)) << k.name;
        EXPECT_EQ(d.Title(1), QString()) << k.name << ": the right title stays empty";
        EXPECT_EQ(d.Title(2), QString::fromLatin1(k.top)) << k.name;
        EXPECT_EQ(d.Title(3), QString::fromLatin1(k.bottom)) << k.name;
        EXPECT_EQ(d.CompanionControlSection(), k.section) << k.name;
    }
}

// The stored expression is looked up first. If it is not offered, the description without its
// "Graph of " is tried: old.Balance with "Graph of Balance" finds Balance, and Data then returns
// clients.Balance. If both fail, nothing is chosen, a label says so, and the stored expression is
// returned unchanged.
TEST(ChartPropertiesDialog, AStoredChartFindsItsFieldByItsExpressionBeforeItsDescription)
{
    struct Case {
        const char* name;
        const char* data;
        const char* dataDesc;
        const char* chosen;   // nullptr: none, the stored field is kept
        const char* dataOut;
    };
    const Case cases[] = {
        {"by expression although the description was renamed", "clients.Balance", "Graph of Old Balance", "Balance",
         "clients.Balance"},
        {"by description when the expression is not offered", "old.Balance", "Graph of Balance", "Balance",
         "clients.Balance"},
        {"neither: kept and said", "gone.Field", "Graph of Gone", nullptr, "gone.Field"},
    };
    for (const Case& k : cases) {
        // Each case gets a fresh dialog, so a field found by an earlier case cannot pass for a
        // match in this one.
        frmRptCtlConfig d;
        chartDialog(d);
        d.setData(QString::fromLatin1(k.data));
        d.setDataDesc(QString::fromLatin1(k.dataDesc));
        // The label check below needs the dialog on screen, since isVisible is false for any child
        // of a hidden window.
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.hasChartField(), k.chosen != nullptr) << k.name;
        if (k.chosen)
            EXPECT_EQ(d.cmbGraphField->currentText(), QString::fromLatin1(k.chosen)) << k.name;
        else
            EXPECT_TRUE(d.lblNoChartField->isVisible()) << k.name;
        EXPECT_EQ(d.Data(), QString::fromLatin1(k.dataOut)) << k.name;
    }
}

// Both entries share expression and description, so only the section tells which was taken: 3 for
// the first, 5 for the second. The choice is made by setDataDesc alone, without showing the
// dialog.
TEST(ChartPropertiesDialog, OfTwoFieldsWithOneDescriptionTheFirstIsLoaded)
{
    frmRptCtlConfig d;
    d.AddMap(contactsMap());
    d.AddChartField(QStringLiteral("SUM({clients.Balance})"), QStringLiteral("Sum of Balance"), 3);
    d.AddChartField(QStringLiteral("SUM({clients.Balance})"), QStringLiteral("Sum of Balance"), 5);
    d.setControlType(int(ReportControlKind::Chart));
    d.setDataDesc(QStringLiteral("Graph of Sum of Balance"));
    EXPECT_EQ(d.cmbGraphField->currentIndex(), 0);
    EXPECT_EQ(d.CompanionControlSection(), 3);
}

TEST(ChartPropertiesDialog, AStoredLegendFieldIsChosenInItsTable)
{
    frmRptCtlConfig d;
    chartDialog(d);
    d.setData(QStringLiteral("clients.Balance"));
    d.setDataDesc(QStringLiteral("Graph of Balance"));
    // One expression sets both lists: trades selects the table, although Contacts comes first, and
    // Kind selects the field within it. The top title is rebuilt at the same time.
    d.setChartGroup(QStringLiteral("trades.Kind"));
    EXPECT_EQ(d.cmbFieldMap->currentText(), QStringLiteral("Trades"));
    EXPECT_EQ(d.cmbLegendField->currentText(), QStringLiteral("Trade Kind"));
    EXPECT_EQ(d.ChartGroup(), QStringLiteral("trades.Kind"));
    EXPECT_EQ(d.Title(2), QStringLiteral("Balance By Trade Kind"));
    // A legend field no table offers: the first table's first field.
    d.setChartGroup(QStringLiteral("gone.Field"));
    EXPECT_EQ(d.ChartGroup(), QStringLiteral("clients.Name"));
}

// For an on-the-fly graph the legend list is filled from the columns of the report instead of from
// one chosen table, so the table list is hidden and each entry names its table itself.
TEST(ChartPropertiesDialog, OnTheFlyTheLegendListsTheReportsColumnsOnce)
{
    frmRptCtlConfig d;
    d.setOnTheFlyGraph(true);
    d.AddMap(contactsMap());
    d.AddMap(tradesMap());
    catalog::RptContainer rows;
    // Only three of these six columns are listed. No map has the alias reportfields, "nodot" has
    // no alias, and CLIENTS.Name repeats clients.Name because case is ignored. The rest keep their
    // column order and are not sorted.
    for (const char* column : {"clients.Name", "reportfields.ReportTitle", "nodot", "trades.Kind", "clients.State",
                               "CLIENTS.Name"})
        rows.AddField(QString::fromLatin1(column));
    d.AddLegendFields(&rows);
    d.AddChartField(QStringLiteral("clients.Balance"), QStringLiteral("Balance"), 2);
    d.AddChartField(QStringLiteral("SUM({trades.Amount})"), QStringLiteral("Sum of Amount"), 4);
    d.setGraphConfigure(true);
    d.setControlType(int(ReportControlKind::Chart));
    d.setData(QStringLiteral("SUM({trades.Amount})"));
    d.setChartGroup(QStringLiteral("trades.Kind"));
    d.show();
    QApplication::processEvents();
    EXPECT_FALSE(d.cmbFieldMap->isVisible());
    EXPECT_FALSE(d.txtProperties[0]->isEnabled());
    EXPECT_FALSE(d.txtProperties[1]->isEnabled());
    EXPECT_EQ(entries(d.cmbLegendField), (QStringList{"Name - Contacts", "Trade Kind - Trades", "State - Contacts"}));
    EXPECT_EQ(d.cmbGraphField->currentText(), QStringLiteral("Sum of Amount")) << "the graph's own field";
    // The legend field was set while a sum was charted. It must still be the chosen one after
    // switching to a data field, where it shapes the top title.
    d.cmbGraphField->setCurrentIndex(0);
    EXPECT_EQ(d.ChartGroup(), QStringLiteral("trades.Kind"));
    EXPECT_EQ(d.Title(2), QStringLiteral("Balance By Trade Kind"));
    QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    EXPECT_FALSE(d.Cancel()) << "the disabled size boxes never block OK";
}

// Checks the static lookup and also the property a shown dialog carries, so the two cannot drift
// apart. Kind 4 is the chart, with topic 253. A kind without a topic, such as 9, and a selection
// of several controls both give 0.
TEST(ControlPropertiesHelp, EachKindOpensItsOwnTopic)
{
    struct Case {
        int kind;
        int topic;
    };
    const Case cases[] = {{0, 250}, {1, 252}, {2, 251}, {3, 254}, {4, 253}, {5, 256}, {6, 255}, {9, 0},
                          {frmRptCtlConfig::SeveralControls, 0}};
    for (const Case k : cases) {
        EXPECT_EQ(frmRptCtlConfig::helpTopic(k.kind), k.topic) << "kind " << k.kind;
        frmRptCtlConfig d;
        d.setControlType(k.kind);
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.property("helpContext").toInt(), k.topic) << "kind " << k.kind;
    }
}

// ---- the canvas and the report window -----------------------------------------------------------

namespace {

// Runs a ReportDesign with its properties dialog replaced by a scripted one. A test queues steps,
// then calls the command that opens the dialog; each opening takes one step from the front and
// notes the control kind.
class ChartPropertiesTest : public test::DesignerTest {
protected:
    void TearDown() override
    {
        // The canvas was built on the services of the base fixture, so it has to go before the
        // base tears them down. Left to the destructor, it would outlive them.
        m_canvas.reset();
        DesignerTest::TearDown();
    }

    /// A new report with a text field, a numeric field and a summary placed
    /// (in sections 2 and 4), the dialogs answered by the scripted steps.
    ReportDesign& canvasWithFields()
    {
        m_canvas = std::make_unique<ReportDesign>(services());
        m_canvas->resize(1200, 800);
        m_canvas->show();
        ReportKind type{0};
        EXPECT_TRUE(m_canvas->NewReport(type, ReportGroupKind::Contact));
        m_canvas->AddMap(contactsMap());
        m_canvas->runPropertiesDialog = [this](frmRptCtlConfig& d) {
            d.show();
            QApplication::processEvents();
            // Noted before the step runs, so a dialog that gets cancelled is counted as well.
            m_kinds << d.controlType();
            // With no step queued the dialog is simply accepted as it stands.
            const auto step = m_steps.isEmpty() ? std::function<void(frmRptCtlConfig&)>() : m_steps.takeFirst();
            if (step)
                step(d);
            // A step that pressed Cancel has already closed the dialog, and OK must not follow it.
            // Any other step leaves it open and is finished here.
            if (d.isVisible())
                QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
        };
        // The section is selected first because the new control is placed in the selected one. The
        // data is set on the widget directly, so no dialog opens and no step is used up.
        const auto place = [&](ReportControlKind kind, int section, const char* data, const char* desc) {
            m_canvas->SelectSection(section);
            ReportControlWidget* w = m_canvas->AddReportControl(kind);
            w->setData(QString::fromLatin1(data));
            w->setDataDesc(QString::fromLatin1(desc));
        };
        // These four controls take numbers 0 to 3, so the first chart a test adds is control 4.
        // The text field and the percentage are there to prove that the chart dialog does not
        // offer them.
        place(ReportControlKind::DataField, 2, "clients.Name", "Name");
        place(ReportControlKind::DataField, 2, "clients.Balance", "Balance");
        place(ReportControlKind::Summary, 4, "SUM({clients.Balance})", "Sum of Balance");
        place(ReportControlKind::Summary, 4, "PERCENT({clients.Balance})", "Percent of Balance");
        QApplication::processEvents();
        return *m_canvas;
    }

    std::unique_ptr<ReportDesign> m_canvas;
    // Must be filled before the call that opens the dialog, in the order of the openings.
    QList<std::function<void(frmRptCtlConfig&)>> m_steps;
    QList<int> m_kinds;
};

} // namespace

TEST_P(ChartPropertiesTest, AChartIsAddedWithItsChartDialogAndACancelTakesItAway)
{
    // Leaves the body when set-up was skipped or failed, since the canvas depends on what the base
    // fixture prepares.
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = canvasWithFields();
    m_steps << [](frmRptCtlConfig& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); };
    c.SelectSection(0);
    c.tbAddChart();
    // A cancelled chart is hidden but keeps its number, which is why the next one added is control
    // 5.
    ASSERT_NE(c.control(4), nullptr);
    EXPECT_TRUE(c.control(4)->isHidden()) << "a cancelled chart is taken away";

    QStringList offered;
    m_steps << [&](frmRptCtlConfig& d) {
        offered = entries(d.cmbGraphField);
        d.cmbGraphField->setCurrentIndex(d.cmbGraphField->findText(QStringLiteral("Balance")));
        d.cmbLegendField->setCurrentIndex(d.cmbLegendField->findText(QStringLiteral("State")));
        // Row 13 is Columns, the last type in the list.
        d.cmbGraphType->setCurrentIndex(13);
        QTest::mouseClick(d.chkHGrid, Qt::LeftButton);
        QTest::mouseClick(d.chkDescriptions, Qt::LeftButton);
    };
    c.tbAddChart();
    ReportControlWidget* chart = c.control(5);
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isHidden());
    EXPECT_EQ(m_kinds, (QList<int>{4, 4}));
    EXPECT_EQ(offered, (QStringList{"Balance", "Sum of Balance"})) << "numeric fields and sums of every section";
    const ReportControl& s = chart->settings();
    EXPECT_EQ(s.Data, QStringLiteral("clients.Balance"));
    EXPECT_EQ(s.DataDesc, QStringLiteral("Graph of Balance"));
    EXPECT_EQ(s.ChartGroup, QStringLiteral("clients.State"));
    EXPECT_EQ(s.ChartType, ReportChartKind::Columns);
    // This is the section of the charted field and not the chart's own, which is section 0.
    EXPECT_EQ(s.CompanionSection, 2);
    EXPECT_TRUE(s.HGrid);
    EXPECT_TRUE(s.ShowDescriptions);
    EXPECT_FALSE(s.ThreeD) << "a new chart's boxes start cleared";
    EXPECT_EQ(s.BorderColor, 0x800000);

    // A double click on the chart opens its dialog on what it holds.
    QString shownField;
    QString shownLegend;
    m_steps << [&](frmRptCtlConfig& d) {
        shownField = d.cmbGraphField->currentText();
        shownLegend = d.cmbLegendField->currentText();
        d.cmbGraphField->setCurrentIndex(d.cmbGraphField->findText(QStringLiteral("Sum of Balance")));
    };
    QTest::mouseDClick(chart, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(m_kinds.size(), 3);
    EXPECT_EQ(shownField, QStringLiteral("Balance"));
    EXPECT_EQ(shownLegend, QStringLiteral("State"));
    // Changing from a data field to a sum has to update three settings together: the expression,
    // the legend group, which is emptied, and the companion section, which moves from 2 to 4.
    EXPECT_EQ(chart->settings().Data, QStringLiteral("SUM({clients.Balance})"));
    EXPECT_EQ(chart->settings().ChartGroup, QString());
    EXPECT_EQ(chart->settings().CompanionSection, 4);

    // Stored with the report.
    m_propertyAnswers << QStringLiteral("Charted");
    ASSERT_TRUE(c.tbSave());
    // Two charts were added but one row is expected, so the cancelled one must not reach the
    // database.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND ctltype = 4"),
                          {c.document().rpt()->id()})
                  .toInt(),
              1);
}

TEST_P(ChartPropertiesTest, AChartDrawsFurtherSeriesInThousandsAndKeepsThemWhenStored)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = canvasWithFields();
    QStringList divisors;
    QStringList series;
    QStringList offeredBeside;
    m_steps << [&](frmRptCtlConfig& d) {
        // Read before a field is chosen, while both entries are still on offer. Once Balance is
        // charted its row stays in the list but is disabled, which the flag check further down
        // picks up.
        divisors = entries(d.cmbDivisor);
        for (int i = 0; i < d.lstSeries->count(); ++i)
            series << d.lstSeries->item(i)->text();
        d.cmbGraphField->setCurrentIndex(d.cmbGraphField->findText(QStringLiteral("Balance")));
        for (int i = 0; i < d.lstSeries->count(); ++i)
            if (d.lstSeries->item(i)->flags() & Qt::ItemIsEnabled)
                offeredBeside << d.lstSeries->item(i)->text();
        d.cmbLegendField->setCurrentIndex(d.cmbLegendField->findText(QStringLiteral("State")));
        d.cmbDivisor->setCurrentIndex(d.cmbDivisor->findText(QStringLiteral("Thousands")));
        // Ticking the field to chart adds nothing: it is the first series.
        for (const QString& name : {QStringLiteral("Sum of Balance"), QStringLiteral("Balance")}) {
            // The space key toggles the tick of the current row as a user would, so a disabled row
            // stays unticked. Setting the check state in code would bypass that.
            d.lstSeries->setCurrentRow(int(series.indexOf(name)));
            QTest::keyClick(d.lstSeries, Qt::Key_Space);
        }
    };
    c.SelectSection(0);
    c.tbAddChart();
    ReportControlWidget* chart = c.control(4);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(divisors, (QStringList{"Units", "Thousands", "Millions"}));
    EXPECT_EQ(series, (QStringList{"Balance", "Sum of Balance"}));
    EXPECT_EQ(offeredBeside, (QStringList{"Sum of Balance"})) << "the field to chart is not offered beside itself";
    // Starts from the chart's actual settings and overrides three of them, so the first comparison
    // tests only the divisor, the label and the further series. After the dialog has been opened
    // again, the same value proves that no setting at all has changed.
    const ReportControl expected = [&] {
        ReportControl e = chart->settings();
        e.ChartDivisor = 1000;
        e.SeriesLabel = QStringLiteral("Balance");
        e.ChartSeries = {{QStringLiteral("SUM({clients.Balance})"), QStringLiteral("Sum of Balance")}};
        return e;
    }();
    EXPECT_EQ(chart->settings(), expected);

    // Opened again, the dialog shows them; stored and read back, they stand.
    QString shownDivisor;
    QStringList ticked;
    // This step only reads. The fixture then presses OK, so the dialog writes back everything it
    // loaded.
    m_steps << [&](frmRptCtlConfig& d) {
        shownDivisor = d.cmbDivisor->currentText();
        for (int i = 0; i < d.lstSeries->count(); ++i)
            if (d.lstSeries->item(i)->checkState() == Qt::Checked)
                ticked << d.lstSeries->item(i)->text();
    };
    QTest::mouseDClick(chart, Qt::LeftButton, {}, {3, 3});
    EXPECT_EQ(shownDivisor, QStringLiteral("Thousands"));
    EXPECT_EQ(ticked, (QStringList{"Sum of Balance"})) << "the field to chart is no further series";
    EXPECT_EQ(chart->settings(), expected);
    m_propertyAnswers << QStringLiteral("Two series");
    ASSERT_TRUE(c.tbSave());
    ReportDef stored(db());
    stored.Load(*db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {c.document().rpt()->id()}));
    // StartLoad gives the number of controls and starts the walk; GetControl reads the current
    // one, NextControl moves on, and LoadDone ends it. The chart is picked by its type, so its
    // place among the five controls does not matter.
    const int count = stored.StartLoad();
    ReportControl read;
    for (int i = 0; i < count; ++i, stored.NextControl()) {
        ReportControl one;
        stored.GetControl(one);
        if (one.ControlType == ReportControlKind::Chart)
            read = one;
    }
    stored.LoadDone();
    EXPECT_EQ(read.ChartDivisor, 1000);
    EXPECT_EQ(read.SeriesLabel, expected.SeriesLabel);
    EXPECT_EQ(read.ChartSeries, expected.ChartSeries);
    EXPECT_EQ(read.ChartGroup, QStringLiteral("clients.State"));
}

TEST_P(ChartPropertiesTest, AChartAmongSeveralControlsIsEditedLikeTheOthers)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = canvasWithFields();
    c.tbAddChart();
    ReportControlWidget* chart = c.control(4);
    c.SelectControl(c.control(0));
    c.AddToSelection(1, chart);
    c.tbControlProperties();
    // The first 4 comes from adding the chart, which opens its own dialog. With two controls
    // selected, the command opens a single shared dialog and not the chart form.
    EXPECT_EQ(m_kinds, (QList<int>{4, frmRptCtlConfig::SeveralControls}));
}

TEST_P(ChartPropertiesTest, TheReportWindowsGraphEditorSetsTheGraphFromTheStoredFields)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = canvasWithFields();
    m_propertyAnswers << QStringLiteral("Graphed");
    // The editor takes the chart fields from the stored report, so the canvas has to be saved
    // before the definition can be fetched.
    ASSERT_TRUE(c.tbSave());
    const qint32 id = c.document().rpt()->id();
    const ReportDef& stored = cached(id);

    catalog::RptContainer rows;
    // The last column belongs to no table map, so it must be missing from the legend list.
    for (const char* column : {"clients.Name", "clients.State", "clients.Balance", "reportfields.ReportTitle"})
        rows.AddField(QString::fromLatin1(column));
    ChartControl control;
    TSChart graph;
    graph.setChart(&control);
    // The graph already charts Balance. The step never touches the field list, so the same
    // expression coming back shows that the dialog opened on it.
    graph.DataField = QStringLiteral("clients.Balance");
    GraphEditorHooks hooks;
    // Supplies the tables the labels are made from. Only Contacts is added, so every legend entry
    // ends in "- Contacts".
    hooks.typeMaps = [](ReportFieldPicker& picker, ReportKind) { picker.AddMap(contactsMap()); };
    QStringList offered;
    QStringList legends;
    hooks.run = [&](frmRptCtlConfig& d) {
        d.show();
        QApplication::processEvents();
        offered = entries(d.cmbGraphField);
        legends = entries(d.cmbLegendField);
        d.cmbLegendField->setCurrentIndex(1);
        d.cmbGraphType->setCurrentIndex(13);
        // This hook stands in for the whole dialog run, so the step presses OK itself; the
        // automatic OK of the canvas hook does not apply here.
        QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    };
    ASSERT_TRUE(EditReportGraph(graph, stored, &rows, nullptr, hooks));
    EXPECT_EQ(offered, (QStringList{"Balance", "Sum of Balance"}));
    EXPECT_EQ(legends, (QStringList{"Name - Contacts", "State - Contacts", "Balance - Contacts"}));
    EXPECT_EQ(graph.DataField, QStringLiteral("clients.Balance"));
    EXPECT_EQ(graph.FieldDesc, QStringLiteral("Graph of Balance"));
    // The graph receives the expression clients.State, not the label "State - Contacts" that was
    // picked at row 1.
    EXPECT_EQ(graph.LabelField, QStringLiteral("clients.State"));
    EXPECT_EQ(graph.ChartType(), ReportChartKind::Columns);
    EXPECT_EQ(graph.LeftTitle, QStringLiteral("Balance"));
    EXPECT_EQ(graph.TopTitle, QStringLiteral("Balance By State"));
    EXPECT_EQ(graph.BottomTitle, QStringLiteral("State"));
    EXPECT_EQ(graph.PrimaryColor(), 0x800000);

    // Cancelled: the graph keeps what it had.
    hooks.run = [](frmRptCtlConfig& d) {
        d.show();
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    };
    // Set to something other than the clients.State of the accepted run, so a cancelled dialog
    // that still wrote its values back could not go unnoticed.
    graph.LabelField = QStringLiteral("clients.Name");
    EXPECT_FALSE(EditReportGraph(graph, stored, &rows, nullptr, hooks));
    EXPECT_EQ(graph.LabelField, QStringLiteral("clients.Name"));
}

TAVRELL_BOTH_ENGINES(ChartPropertiesTest);

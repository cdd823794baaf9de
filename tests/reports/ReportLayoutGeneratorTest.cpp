// The layout generator: list reports made from a short description, fitted
// to the paper every office prints on.
#include "OfficeDictionary.h"
#include "reports/model/ReportDefinitionText.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportLayoutGenerator.h"

#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Gives each test freshly built field maps, which the generator uses to find a column's table,
// heading and type from its field name.
class ReportLayoutGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { maps.build(office.dd, office.sources); }

    // Declared before maps, so it is constructed first and destroyed last.
    bench::OfficeDictionary office;
    ReportFieldMaps maps;
};

// A minimal valid request of one group and type, so that a case differs from the next by its
// columns and orientation alone. Fitted leaves the choice between portrait and landscape to the
// generator.
LayoutRequest contactList(QList<LayoutColumn> columns, LayoutOrientation orientation = LayoutOrientation::Fitted)
{
    LayoutRequest r;
    r.group = ReportGroupKind::Contact;
    r.type = ReportKind{0};
    r.title = QStringLiteral("Contacts");
    r.columns = std::move(columns);
    r.orientation = orientation;
    return r;
}

// Width 0 leaves the width to the generator; a given one, such as the 20000 used below, is taken
// as it stands.
LayoutColumn col(const char* field, qint32 width = 0)
{
    return {.field = QString::fromLatin1(field), .width = width};
}

/// The right edge of the widest control of a section.
qint32 rightEdge(const ReportDefinition& d, const QString& section)
{
    // A control at 1000 that is 500 wide ends at 1500, and the largest such sum is returned. A
    // section without controls gives 0.
    qint32 right = 0;
    for (const ReportControl& c : d.controls)
        if (c.ContainerIndex == d.sectionIndex(section))
            right = std::max(right, c.RelLeft + c.Width);
    return right;
}

} // namespace

TEST_F(ReportLayoutGeneratorTest, FitsTheColumnsToThePaper)
{
    const QList<LayoutColumn> few = {col("clientswithaddresses.Name"), col("clientswithaddresses.Field1"),
                                     col("clientswithaddresses.HCity")};
    // Six columns that need a landscape page. tooMany adds four more, and the first of these,
    // PCell, already goes beyond it.
    QList<LayoutColumn> many;
    for (const char* f : {"Name", "Field1", "addresscombo", "citystatezip", "PHome", "POffice"})
        many << col((QByteArray("clientswithaddresses.") + f).constData());
    QList<LayoutColumn> tooMany = many;
    for (const char* f : {"PCell", "EMail", "EMail2", "PFax"})
        tooMany << col((QByteArray("clientswithaddresses.") + f).constData());
    struct Case {
        const char* name;
        LayoutRequest request;
        // 1 is portrait and 2 is landscape. 0 cannot come from a finished layout, which is how the
        // rows to be refused are marked.
        int orientation;          // 0: refused
        qint32 width;             // the line's width, or none
        const char* refusal;      // what the refusal says
    };
    // Columns are placed from left to right and the refusal names the first that does not fit. In
    // portrait that is the fifth of the wide list, PHome, shown by its heading "Home Phone".
    // Landscape takes all six, but the seventh brings the need to 10.36 inches against 10.00. The
    // last rows are refused for their fields and not for their width.
    const Case cases[] = {
        {"before: a few columns fill a portrait line", contactList(few), 1, GeneratedPage::PortraitWidth, ""},
        {"on: a wide list lies landscape", contactList(many), 2, GeneratedPage::LandscapeWidth, ""},
        {"landscape asked for a narrow list", contactList(few, LayoutOrientation::Landscape), 2,
         GeneratedPage::LandscapeWidth, ""},
        {"portrait asked for a wide list: the first column beyond is refused", contactList(many, LayoutOrientation::Portrait),
         0, 0, "The column \"Home Phone\" of the report \"Contacts\" does not fit across the page"},
        {"after: too wide even landscape", contactList(tooMany), 0, 0, "The column \"Cellular Phone\" of the report \"Contacts\" does not fit across the page: the columns up to it need 10.36 inches, and a landscape page prints 10.00 inches."},
        {"a given width is kept and not cut", contactList({col("clientswithaddresses.Name", 20000)}), 0, 0,
         "The column \"Contact's Full Name\""},
        {"a field of another type's tables", contactList({col("history.theText")}), 0, 0,
         "names the field history.theText, which no table of its type offers"},
        {"a field the table lacks", contactList({col("clientswithaddresses.Nothing")}), 0, 0, "Nothing"},
        {"a total of text", contactList({{.field = QStringLiteral("clientswithaddresses.Name"), .total = true}}), 0, 0,
         "totals the column \"Contact's Full Name\", which holds no amounts"},
    };
    for (const Case& c : cases) {
        // Neither outcome can pass by mistake. A layout made where a refusal was due has
        // orientation 1 or 2 and fails against 0, and an exception where a layout was due fails
        // the first check in the handler. That check is needed because an empty refusal text is
        // contained in every message.
        try {
            const ReportDefinition d = GenerateReportLayout(c.request, maps);
            EXPECT_EQ(d.PageOrientation, c.orientation) << c.name;
            // The edge must equal the page width exactly, so even three columns have to fill the
            // line and not just stay within it.
            EXPECT_EQ(rightEdge(d, QStringLiteral("Detail")), c.width) << c.name;
            EXPECT_EQ(rightEdge(d, QStringLiteral("PageHeader")), c.width) << c.name << ": headings and the date";
        } catch (const ReportError& e) {
            EXPECT_EQ(c.orientation, 0) << c.name << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.refusal))) << c.name << ": " << e.text().toStdString();
        }
    }
}

TEST_F(ReportLayoutGeneratorTest, GroupsTotalsAndTheParts)
{
    LayoutRequest r;
    r.group = ReportGroupKind::Contact;
    r.type = ReportKind{1};
    r.title = QStringLiteral("History");
    // The order is from the outer group to the inner one: the surname gets GroupHeader1 and the
    // user id GroupHeader2. The footers close in reverse, so GroupFooter2 comes before
    // GroupFooter1.
    r.groupFields = {QStringLiteral("clients.Surname"), QStringLiteral("history.userid")};
    r.sortFields = {QStringLiteral("history.theDay")};
    r.columns = {col("history.theDay"), col("history.theText"),
                 {.field = QStringLiteral("history.duration"), .total = true, .percent = true}};
    // With a group in the report and no label field, the chart shows the group's totals and not
    // the single lines.
    r.chart = LayoutChart{.kind = ReportChartKind::Pie, .field = QStringLiteral("history.duration")};
    const ReportDefinition d = GenerateReportLayout(r, maps);

    QStringList sections;
    // Written as name=data to check the order and the contents together. A group header carries
    // its field; the other sections carry their place, so Detail, the fifth, has "Section 5".
    for (const ReportSection& s : d.sections)
        sections << s.Name + u'=' + s.Data;
    EXPECT_EQ(sections.join(u' '), QStringLiteral("ReportHeader=Section 1 PageHeader=Section 2 GroupHeader1=clients.Surname "
                                                  "GroupHeader2=history.userid Detail=Section 5 GroupFooter2=Section 6 "
                                                  "GroupFooter1=Section 7 ReportFooter=Section 8 PageFooter=Section 9"));
    // The group fields do not turn up as sort levels; the one level is the field asked for, with
    // its type taken from the maps.
    ASSERT_EQ(d.sortLevels.size(), 1);
    EXPECT_EQ(d.sortLevels[0].SortField, QStringLiteral("history.theDay"));
    EXPECT_EQ(d.sortLevels[0].SortType, FieldType::Date);

    QStringList placed;
    // Labels and plain data fields are left out, so that the list shows just the computed parts
    // and the report's own fields.
    for (const ReportControl& c : d.controls)
        if (c.ControlType == ReportControlKind::Summary || c.ControlType == ReportControlKind::Chart
            || c.ControlType == ReportControlKind::ReportField)
            placed << d.sections[c.ContainerIndex].Name + u':' + c.Data;
    // The order is that of the controls in the definition. A second argument names the group a sum
    // or percentage is taken over; without one it covers the report. In the report footer the sum
    // by clients.Surname is the data of the chart, and the other is the grand total.
    EXPECT_EQ(placed, (QStringList{"ReportHeader:CompanyName", "ReportHeader:ReportTitle", "ReportHeader:ReportingDate",
                                   "PageHeader:PrintDate", "Detail:PERCENT({history.duration})",
                                   "GroupFooter2:SUM({history.duration},{history.userid})",
                                   "GroupFooter2:PERCENT({history.duration},{history.userid})",
                                   "GroupFooter1:SUM({history.duration},{clients.Surname})",
                                   "GroupFooter1:PERCENT({history.duration},{clients.Surname})",
                                   "ReportFooter:SUM({history.duration})", "ReportFooter:SUM({history.duration},{clients.Surname})",
                                   "PageFooter:PageNumber", "PageFooter:PageCount"}))
        << placed.join(u'\n').toStdString();
    for (const ReportControl& c : d.controls) {
        // The chart is excepted because its data also begins with SUM, though it is no amount in a
        // column.
        if (c.ControlType != ReportControlKind::Chart && (c.Data == QStringLiteral("history.duration") || c.Data.startsWith(QStringLiteral("SUM")))) {
            EXPECT_EQ(c.Alignment, 1) << c.Data.toStdString() << ": amounts are right-aligned";
        }
        if (c.ControlType == ReportControlKind::Chart) {
            // The chart stands in the report footer but draws its values from the footer of the
            // outer group, so the companion must point there.
            EXPECT_EQ(c.CompanionSection, d.sectionIndex(QStringLiteral("GroupFooter1")));
        }
    }

    // A generated report is a definition like any other: its text reads back.
    const QString text = ReportDefinitionText::write(d);
    EXPECT_TRUE(ReportDefinitionText::read(text, QStringLiteral("history.report")) == d) << text.toStdString();
}

TEST_F(ReportLayoutGeneratorTest, LargerTypeForHeadingsAndDetailWithTallerLines)
{
    // detailSize and detailHeight are what the layout must show; for refused sizes they are not
    // read. One point more of type, from 9 to 10, raises the line from 260 to 290.
    struct Case { const char* name; double size; double detailSize; qint32 detailHeight; bool refused; };
    const Case cases[] = {
        {"the usual", 9, 9, 260, false},
        {"a desk schedule", 10, 10, 290, false},
        {"too small to read", 5, 0, 0, true},
        {"too large for a line", 15, 0, 0, true},
    };
    for (const Case& c : cases) {
        LayoutRequest r = contactList({col("clientswithaddresses.Name"), col("clientswithaddresses.PHome")});
        r.textSize = c.size;
        // Sizes 5 and 15 lie outside the accepted range and throw, so there is no layout for the
        // checks further down.
        if (c.refused) {
            EXPECT_THROW(GenerateReportLayout(r, maps), ReportError) << c.name;
            continue;
        }
        const ReportDefinition d = GenerateReportLayout(r, maps);
        const int detail = d.sectionIndex(QStringLiteral("Detail"));
        EXPECT_EQ(d.sections[detail].Height, c.detailHeight) << c.name;
        for (const ReportControl& control : d.controls) {
            const QString section = d.sections[control.ContainerIndex].Name;
            // The chosen size applies to the detail and to the column headings. Other controls of
            // the page header, such as the print date, are passed over.
            if (section == QLatin1String("Detail") || (section == QLatin1String("PageHeader")
                                                       && control.ControlType == ReportControlKind::Label)) {
                EXPECT_EQ(control.FontSize, c.detailSize) << c.name << ": " << control.Data.toStdString();
                // A larger font in a line of the old height would be cut off, so the bottom of
                // each of these controls must lie within its section.
                EXPECT_LE(control.RelTop + control.Height, d.sections[control.ContainerIndex].Height) << c.name;
            }
        }
    }
}

TEST_F(ReportLayoutGeneratorTest, CountsAndSharesOfTheGroupsTotal)
{
    LayoutRequest r;
    r.group = ReportGroupKind::Contact;
    r.type = ReportKind{1};
    r.title = QStringLiteral("History");
    r.groupFields = {QStringLiteral("clients.Surname")};
    // Counting works on a text column, whereas totalling one is refused. percentOfGroup turns the
    // percentage of the report's total into a share of the group's total.
    r.columns = {col("history.theDay"), {.field = QStringLiteral("history.theText"), .count = true},
                 {.field = QStringLiteral("history.duration"), .total = true, .percent = true, .percentOfGroup = true}};
    const ReportDefinition d = GenerateReportLayout(r, maps);
    QStringList placed;
    for (const ReportControl& c : d.controls)
        if (c.ControlType == ReportControlKind::Summary)
            placed << d.sections[c.ContainerIndex].Name + u':' + c.Data + u':' + c.DataDesc;
    // The share in the detail only: in its group's footer it would read 100.
    EXPECT_EQ(placed, (QStringList{"Detail:SHARE({history.duration},{clients.Surname}):Percent of Duration Within Last Name",
                                   "GroupFooter1:COUNT({history.theText},{clients.Surname}):Count of Text By Last Name",
                                   "GroupFooter1:SUM({history.duration},{clients.Surname}):Sum of Duration By Last Name",
                                   "ReportFooter:COUNT({history.theText}):Count of Text",
                                   "ReportFooter:SUM({history.duration}):Sum of Duration"}))
        << placed.join(u'\n').toStdString();
    const QString text = ReportDefinitionText::write(d);
    EXPECT_TRUE(ReportDefinitionText::read(text, QStringLiteral("history.report")) == d) << text.toStdString();

    // Nothing but the groups is removed from a request that has just worked, so the exception can
    // have no other cause.
    r.groupFields.clear();
    EXPECT_THROW(GenerateReportLayout(r, maps), ReportError) << "a share of the group's total needs a group";
}

TEST_F(ReportLayoutGeneratorTest, SharesOfAHeaderValueCaptionsAndAPortfolioDisplay)
{
    LayoutRequest r;
    r.group = ReportGroupKind::Portfolio;
    r.type = ReportKind{3};
    r.title = QStringLiteral("Positions");
    r.groupFields = {QStringLiteral("accounts.accnum")};
    // An entry begins with the group's field, followed by the further values to be shown in that
    // group's header.
    r.groupShows = {{QStringLiteral("accounts.accnum"), QStringLiteral("accounts.market_val")}};
    r.totalCaptions = {QStringLiteral("Account Total")};
    r.display = PortfolioDisplayKind::TotalsOnly;
    LayoutColumn value{.field = QStringLiteral("openpos.fMarketVal"), .total = true, .percent = true};
    // The share is measured against a value of the account and not against a sum of the lines. A
    // position of 250 in an account with a market value of 1000 gives 250 / 1000 * 100 = 25.
    value.percentOf = QStringLiteral("accounts.market_val");
    value.percentHeading = QStringLiteral("% of Acct");
    LayoutColumn quantity{.field = QStringLiteral("openpos.fQuanOnHand"), .total = true};
    // Keeps this column's total in the group footers and out of the report footer, which is
    // checked at the end through reportTotals.
    quantity.groupsOnly = true;
    r.columns = {{.field = QStringLiteral("products.symbol")}, quantity, value};
    const ReportDefinition d = GenerateReportLayout(r, maps);

    EXPECT_EQ(d.PortfolioParams, PortfolioDisplayKind::TotalsOnly);
    QStringList detailMath;
    QStringList headerFields;
    QStringList labels;
    QStringList reportTotals;
    for (const ReportControl& c : d.controls) {
        // value() returns an empty section for an index out of range, where operator[] would not
        // allow one.
        const QString section = d.sections.value(c.ContainerIndex).Name;
        // A share of a header value is a calculation and not a summary, so it is looked for among
        // the MathResult controls.
        if (c.ControlType == ReportControlKind::MathResult && section == QLatin1String("Detail"))
            detailMath << c.Data;
        if (c.ControlType == ReportControlKind::DataField && section == QLatin1String("GroupHeader1"))
            headerFields << c.Data + u':' + c.DataDesc;
        if (c.ControlType == ReportControlKind::Label)
            labels << c.Data;
        if (c.ControlType == ReportControlKind::Summary && section == QLatin1String("ReportFooter"))
            reportTotals << c.Data;
    }
    // The share names the header's value by a description no detail field has.
    EXPECT_EQ(detailMath, QStringList({"(Market Value) / (Market Value of Account Number) * 100"}));
    EXPECT_TRUE(headerFields.contains(QStringLiteral("accounts.market_val:Market Value of Account Number")));
    EXPECT_TRUE(labels.contains(QStringLiteral("% of Acct")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Account Total")));
    // Quantities of unlike products are not added up at the end.
    EXPECT_EQ(reportTotals, QStringList({"SUM({openpos.fMarketVal})"}));

    // The header now shows the account number alone, so percentOf refers to a value that is
    // nowhere in the report.
    r.groupShows = {{QStringLiteral("accounts.accnum")}};
    EXPECT_THROW(GenerateReportLayout(r, maps), ReportError) << "a share of a value the header does not show";
}

TEST_F(ReportLayoutGeneratorTest, AReportWithoutGroupsChartsEveryLineUnderItsGrandTotals)
{
    LayoutRequest r;
    r.group = ReportGroupKind::Portfolio;
    r.type = ReportKind{6};
    r.title = QStringLiteral("Monthly");
    // Without groups the lines are ordered by date alone, which is also the field along the
    // chart's axis.
    r.sortFields = {QStringLiteral("perfmonthlyirr.end_date")};
    r.columns = {col("perfmonthlyirr.end_date"), {.field = QStringLiteral("perfmonthlyirr.period_profit"), .total = true},
                 col("perfmonthlyirr.cum_twr")};
    // Naming a label field makes this a chart of the single lines: one point for each detail line,
    // with end_date as its label.
    r.chart = LayoutChart{.kind = ReportChartKind::Line, .field = QStringLiteral("perfmonthlyirr.cum_twr"),
                          .label = QStringLiteral("perfmonthlyirr.end_date"), .height = 3000};
    const ReportDefinition d = GenerateReportLayout(r, maps);
    const auto chart = std::find_if(d.controls.cbegin(), d.controls.cend(),
                                    [](const ReportControl& c) { return c.ControlType == ReportControlKind::Chart; });
    // The iterator is dereferenced from here on, so a layout without a chart has to stop the test.
    ASSERT_NE(chart, d.controls.cend());
    EXPECT_EQ(chart->ContainerIndex, d.sectionIndex(QStringLiteral("ReportFooter")));
    // The values come from the detail lines. In a report with groups the companion is a group
    // footer instead.
    EXPECT_EQ(chart->CompanionSection, d.sectionIndex(QStringLiteral("Detail")));
    EXPECT_EQ(chart->Data, QStringLiteral("perfmonthlyirr.cum_twr"));
    EXPECT_EQ(chart->ChartGroup, QStringLiteral("perfmonthlyirr.end_date"));
    // Below the grand total, inside its section.
    qint32 totalBottom = 0;
    // Finds the lower edge of the lowest total in the chart's own section; the chart has to start
    // below it.
    for (const ReportControl& c : d.controls)
        if (c.ControlType == ReportControlKind::Summary && c.ContainerIndex == chart->ContainerIndex)
            totalBottom = std::max(totalBottom, c.RelTop + c.Height);
    EXPECT_GT(chart->RelTop, totalBottom);
    // The footer must have grown to take in the chart's height of 3000 under the totals.
    EXPECT_LE(chart->RelTop + chart->Height, d.sections[chart->ContainerIndex].Height);

    // These are the values when the request gives none: amounts undivided and no further series.
    EXPECT_EQ(chart->ChartDivisor, 1);
    EXPECT_TRUE(chart->ChartSeries.isEmpty());

    // A further column drawn beside it, named in the legend; in thousands.
    r.chart->series = {QStringLiteral("perfmonthlyirr.period_profit")};
    // Amounts are divided by 1000 for drawing, so 25000 is shown as 25.
    r.chart->divisor = 1000;
    const ReportDefinition two = GenerateReportLayout(r, maps);
    const auto both = std::find_if(two.controls.cbegin(), two.controls.cend(),
                                   [](const ReportControl& c) { return c.ControlType == ReportControlKind::Chart; });
    ASSERT_NE(both, two.controls.cend());
    // With a second series the first needs a name too; both names come from the column headings
    // and are joined in the description.
    EXPECT_EQ(both->SeriesLabel, QStringLiteral("Cumulative TWR"));
    EXPECT_EQ(both->ChartSeries, (QList<ReportChartSeries>{{QStringLiteral("perfmonthlyirr.period_profit"),
                                                             QStringLiteral("Period Profit")}}));
    EXPECT_EQ(both->DataDesc, QStringLiteral("Graph of Cumulative TWR and Period Profit"));
    EXPECT_TRUE(both->ShowLegend);
    EXPECT_EQ(both->ChartDivisor, 1000);
    struct Refused {
        const char* name;
        QStringList series;
        qint32 divisor;
    };
    // avg_capital is a field of the same table but not a column of this report, and a series has
    // to be a column. The second row leaves the series empty, so the divisor 0 alone causes its
    // refusal.
    const Refused refused[] = {
        {"a series the report has no column of", {QStringLiteral("perfmonthlyirr.avg_capital")}, 1},
        {"a divisor below 1", {}, 0},
    };
    for (const Refused& c : refused) {
        r.chart->series = c.series;
        r.chart->divisor = c.divisor;
        EXPECT_THROW(GenerateReportLayout(r, maps), ReportError) << c.name;
    }

    // The totals of a column by group need a group.
    r.chart = LayoutChart{.field = QStringLiteral("perfmonthlyirr.period_profit")};
    // Without a label field the chart asks for totals by group, and this request still has no
    // group fields.
    EXPECT_THROW(GenerateReportLayout(r, maps), ReportError);
    // Further series need a chart of each line.
    r.groupFields = {QStringLiteral("accounts.accnum")};
    // A group is present now, so the missing group no longer explains the refusal; the further
    // series does.
    r.chart = LayoutChart{.field = QStringLiteral("perfmonthlyirr.period_profit"),
                          .series = {QStringLiteral("perfmonthlyirr.cum_twr")}};
    EXPECT_THROW(GenerateReportLayout(r, maps), ReportError);
}

TEST_F(ReportLayoutGeneratorTest, SharesOfAnOuterGroupAndChartsWithinAGroup)
{
    LayoutRequest r;
    r.group = ReportGroupKind::Portfolio;
    r.type = ReportKind{55};
    r.title = QStringLiteral("Classes");
    // The account is the outer group and the asset class the inner one. The shares refer to the
    // outer group's value, and the chart needs both levels.
    r.groupFields = {QStringLiteral("accounts.accnum"), QStringLiteral("products.prod_cat_asset")};
    r.groupShows = {{QStringLiteral("accounts.accnum"), QStringLiteral("accounts.market_val")}};
    LayoutColumn value{.field = QStringLiteral("openpos.fMarketVal"), .total = true, .percent = true};
    // The divisor stays the account's value at both levels. In an account of 1000, a line of 100
    // is 10 percent, and the total of its asset class, 400, is 40 percent.
    value.percentOf = QStringLiteral("accounts.market_val");
    r.columns = {{.field = QStringLiteral("products.symbol")}, value};
    // withinGroup moves the chart from the report footer into the footer of the outer group, so it
    // is drawn once for each account.
    r.chart = LayoutChart{.kind = ReportChartKind::Pie, .field = QStringLiteral("openpos.fMarketVal"), .withinGroup = true};
    const ReportDefinition d = GenerateReportLayout(r, maps);

    QStringList maths;
    QStringList charts;
    for (const ReportControl& c : d.controls) {
        const QString section = d.sections.value(c.ContainerIndex).Name;
        if (c.ControlType == ReportControlKind::MathResult)
            maths << section + u':' + c.Data;
        if (c.ControlType == ReportControlKind::Chart)
            charts << section + u':' + c.Data + u':' + d.sections.value(c.CompanionSection).Name;
    }
    // Each line's and each asset class's share of its account; the account's own total is all of it.
    EXPECT_EQ(maths, QStringList({"Detail:(Market Value) / (Market Value of Account Number) * 100",
                                  "GroupFooter2:(Sum of Market Value By Asset Class) / (Market Value of Account "
                                  "Number) * 100"}));
    // The asset classes' totals, drawn under each account's.
    EXPECT_EQ(charts, QStringList({"GroupFooter1:SUM({openpos.fMarketVal},{products.prod_cat_asset}):GroupFooter2"}));

    // Several totals of the innermost group side by side, in its footer.
    r.chart = LayoutChart{.columns = {QStringLiteral("openpos.fMarketVal"), QStringLiteral("openpos.fBasisCost")}};
    // The basis cost is added as a totalled column because the chart can use nothing but columns
    // that have a total.
    r.columns << LayoutColumn{.field = QStringLiteral("openpos.fBasisCost"), .total = true};
    const ReportDefinition sideBySide = GenerateReportLayout(r, maps);
    const auto chart = std::find_if(sideBySide.controls.cbegin(), sideBySide.controls.cend(),
                                    [](const ReportControl& c) { return c.ControlType == ReportControlKind::Chart; });
    ASSERT_NE(chart, sideBySide.controls.cend());
    // One formula for each column, separated by a semicolon and in the order requested.
    EXPECT_EQ(chart->Data, QStringLiteral("SUM({openpos.fMarketVal},{products.prod_cat_asset});"
                                          "SUM({openpos.fBasisCost},{products.prod_cat_asset})"));
    // Without withinGroup, totals side by side belong to the innermost group and stand in that
    // group's own footer.
    EXPECT_EQ(sideBySide.sections.value(chart->ContainerIndex).Name, QStringLiteral("GroupFooter2"));

    struct Refused {
        const char* name;
        LayoutChart chart;
    };
    // The symbol column has no total to draw. The second row needs an outer group around the
    // innermost one, which the removal below takes away.
    const Refused refused[] = {
        {"a column without a total", {.columns = {QStringLiteral("products.symbol")}}},
        {"within a group of a report of one group",
         {.field = QStringLiteral("openpos.fMarketVal"), .withinGroup = true}},
    };
    // Leaves the account as the single group, so it is outermost and innermost at once.
    r.groupFields.removeLast();
    for (const Refused& c : refused) {
        r.chart = c.chart;
        EXPECT_THROW(GenerateReportLayout(r, maps), ReportError) << c.name;
    }
}

// Lines that are parts of one another (an account's whole and its asset
// classes): the totals stand in the innermost group's footer alone.
TEST_F(ReportLayoutGeneratorTest, TotalsOfTheInnermostGroupAlone)
{
    LayoutRequest r;
    r.group = ReportGroupKind::Account;
    r.type = ReportKind{17};
    r.title = QStringLiteral("Month ends");
    r.groupFields = {QStringLiteral("accounts.accnum"), QStringLiteral("balance.bal_type")};
    r.columns = {{.field = QStringLiteral("balance.end_date")},
                 {.field = QStringLiteral("balance.Contributions"), .total = true},
                 {.field = QStringLiteral("balance.Fees"), .total = true, .groupsOnly = true}};
    // If an account's whole of 1000 stands beside its classes of 600 and 400, a sum over the
    // account would give 2000. Adding up within one bal_type keeps the whole and its parts apart.
    r.innermostTotalsOnly = true;
    const ReportDefinition d = GenerateReportLayout(r, maps);
    // Keyed by section, so the comparison also fails when a summary turns up in a section that
    // should have none.
    QMap<QString, QStringList> summaries;
    for (const ReportControl& c : d.controls)
        if (c.ControlType == ReportControlKind::Summary)
            summaries[d.sections.value(c.ContainerIndex).Name] << c.Data;
    // Fees is marked groupsOnly and Contributions is not, yet both end up in the same single
    // footer, as innermostTotalsOnly rules over the place of the totals.
    EXPECT_EQ(summaries, (QMap<QString, QStringList>{
                             {QStringLiteral("GroupFooter2"),
                              {QStringLiteral("SUM({balance.Contributions},{balance.bal_type})"),
                               QStringLiteral("SUM({balance.Fees},{balance.bal_type})")}}}));
    // The sections remain in the layout but carry no controls at all, captions included, and must
    // not leave a tall blank band on the page.
    for (const char* bare : {"GroupFooter1", "ReportFooter"}) {
        const ReportSection& s = d.sections.value(d.sectionIndex(QString::fromLatin1(bare)));
        EXPECT_LE(s.Height, 120) << bare << " is as low as a footer without totals";
        // The match relies on a section's Number being the same index that controls keep in
        // ContainerIndex.
        EXPECT_TRUE(std::none_of(d.controls.cbegin(), d.controls.cend(),
                                 [&](const ReportControl& c) { return c.ContainerIndex == s.Number; }))
            << bare;
    }

    // The flag is still set, so clearing the groups leaves the totals without a footer to stand
    // in.
    r.groupFields.clear();
    EXPECT_THROW(GenerateReportLayout(r, maps), ReportError) << "a report without groups has no innermost group";
}

/*
 * Runs small reports through the engine and checks what comes out: the texts in drawing order, the
 * trace of section events, the positioned page items, the painted pixels and a written PDF. A test
 * fills a TinyReport with sections, groups, controls and rows, usually calls run(), and then reads
 * the texts, trace and pages it left behind. The layout, the engine switches and the row order
 * must be settled before run(). Table tests build a fresh TinyReport for each case, so no state
 * passes between cases. Positions are in twips, 1440 to the inch, on a page 12240 wide and 15840
 * high with its body starting at 1440.
 */
#include "TinyReport.h"

#include "foundation/Currency.h"
#include "reports/model/ReportError.h"
#include "reports/render/PagePainter.h"
#include "reports/render/TextMeasure.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"
#include "support/UsLocale.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using tavrell::test::TinyReport;

namespace {

// An invalid QVariant stands for a database Null in the rows. It differs from the empty text "",
// and some cases below depend on using both.
const QVariant Null;

// The expected texts use US forms, such as "$1,234,567.89" and "3/2/2026", so the tests rely on
// the locale that the base fixture is there to provide.
class ReportEngineTest : public test::UsLocaleTest {};

// The layout every case of the table shares: a title, a page header, the
// grouping column in each group header, the name in the detail, the last
// name and the group's total in each group footer, the grand total in the
// report footer.
void buildGroupedLayout(TinyReport& r, int levels)
{
    // Only the names and heights matter to the tests that share this layout: they compare texts
    // and events, not positions. Rows must follow the order g1, g2, name, amount.
    r.section(QStringLiteral("ReportHeader"), 300);
    r.label(QStringLiteral("ReportHeader"), QStringLiteral("lblTitle"), QStringLiteral("Title"));
    r.section(QStringLiteral("PageHeader"), 300);
    r.label(QStringLiteral("PageHeader"), QStringLiteral("lblHead"), QStringLiteral("Head"));
    // There are two grouping columns, so levels may be 0, 1 or 2. A third level would index past
    // the end of this list.
    const QStringList columns = {QStringLiteral("t.g1"), QStringLiteral("t.g2")};
    for (int level = 1; level <= levels; ++level) {
        r.group(level, columns[level - 1]);
        const QString n = QString::number(level);
        r.field(QStringLiteral("GroupHeader") + n, QStringLiteral("txtGroup") + n, columns[level - 1]);
        // The footer repeats the detail's t.name on purpose: it shows which row the engine reads
        // while a footer prints. It must be the last row of the group that ends, not the row that
        // opened the next one.
        r.field(QStringLiteral("GroupFooter") + n, QStringLiteral("txtLast") + n, QStringLiteral("t.name"));
        // The second argument of SUM is the group the total restarts with. Level 1 gives
        // SUM({t.amount},{t.g1}); the report footer's sum has no second argument and so runs over
        // all rows.
        r.summary(QStringLiteral("GroupFooter") + n, QStringLiteral("sumGroup") + n,
                  QStringLiteral("SUM({t.amount},{%1})").arg(columns[level - 1]));
    }
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    r.summary(QStringLiteral("ReportFooter"), QStringLiteral("sumAll"), QStringLiteral("SUM({t.amount})"));
}

// Checks texts and totals for groups that change at one level, at two levels, at Null values and
// under the Totals Only display. The rows are not sorted here, so a group is a run of neighbouring
// rows with the same value, and a value that comes back later opens a new group.
TEST_F(ReportEngineTest, GroupsAndTotalsFollowTheEngineOrder)
{
    struct Case {
        const char* name;
        int levels;
        QList<QVariantList> rows;  // g1, g2, name, amount
        bool totalsOnly;
        QStringList expected;      // every text of the pages, in drawing order
        // One more than the number of rows in every case, because the detail is formatted once
        // again after the last row, which is where the engine meets the end of the data. Three
        // rows give 4.
        int detailFormats;
    };
    // In the two-level case the inner footer prints "a" and $1.00 when g2 changes from 1 to 2,
    // while X stays open. At the end the footers close from the inside out: $2.00 for the inner
    // group, $3.00 for X, then the grand total of $3.00. A Null group value gives no header text,
    // yet its rows still form a group: Null, Null, A, Null totals 3, 3 and 4.
    const Case cases[] = {
        {"three rows, no groups", 0,
         {{Null, Null, "a", 1}, {Null, Null, "b", 2}, {Null, Null, "c", 3}}, false,
         {"Title", "Head", "a", "b", "c", "$6.00"}, 4},
        {"A A B at level 1", 1,
         {{"A", Null, "a1", 1}, {"A", Null, "a2", 2}, {"B", Null, "b1", 3}}, false,
         {"Title", "Head", "A", "a1", "a2", "a2", "$3.00", "B", "b1", "b1", "$3.00", "$6.00"}, 4},
        {"level 2 changes inside level 1", 2,
         {{"X", "1", "a", 1}, {"X", "2", "b", 2}}, false,
         {"Title", "Head", "X", "1", "a", "a", "$1.00", "2", "b", "b", "$2.00", "b", "$3.00", "$3.00"}, 3},
        {"Null group value first", 1,
         {{Null, Null, "a", 1}, {Null, Null, "b", 2}, {"A", Null, "c", 3}, {Null, Null, "d", 4}}, false,
         {"Title", "Head", "a", "b", "b", "$3.00", "A", "c", "c", "$3.00", "d", "d", "$4.00", "$10.00"}, 5},
        {"Null group value in the middle", 1,
         {{"A", Null, "a", 1}, {Null, Null, "b", 2}, {Null, Null, "c", 3}, {"B", Null, "d", 4}}, false,
         {"Title", "Head", "A", "a", "a", "$1.00", "b", "c", "c", "$5.00", "B", "d", "d", "$4.00", "$10.00"}, 5},
        {"Null and empty text in a summed column add 0", 0,
         {{Null, Null, "a", 1}, {Null, Null, "b", Null}, {Null, Null, "c", ""}, {Null, Null, "d", "2.5"}}, false,
         {"Title", "Head", "a", "b", "c", "d", "$3.50"}, 5},
        {"Totals Only shows the same totals without rows", 1,
         {{"A", Null, "a1", 1}, {"A", Null, "a2", 2}, {"B", Null, "b1", 3}}, true,
         {"Title", "Head", "A", "a2", "$3.00", "B", "b1", "$3.00", "$6.00"}, 4},
    };
    // The name of the case is streamed into each expectation, since the line number of a failure
    // is the same for all cases.
    for (const Case& c : cases) {
        TinyReport r;
        buildGroupedLayout(r, c.levels);
        for (const QVariantList& row : c.rows)
            r.row(row);
        // Totals Only drops the detail lines from the pages but not from the run: the same four
        // detail formats are expected, and the footers still show the last name and the right
        // sums.
        if (c.totalsOnly)
            r.def.PortfolioDisplay = PortfolioDisplayKind::TotalsOnly;
        EXPECT_TRUE(r.run()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.texts(), c.expected) << c.name;
        EXPECT_EQ(r.count(QStringLiteral("F Detail")), c.detailFormats) << c.name;
    }
}

// A Null and the empty text sort together and print alike: rows of the two
// that alternate are one group, not a group each time with its total split.
// Texts that differ stay groups of their own.
TEST_F(ReportEngineTest, AnEmptyGroupValueIsOneGroupWhetherNullOrEmptied)
{
    // The amounts are powers of two, so a total tells which rows went into it: $11.00 can only be
    // 1 + 2 + 8, the rows a, b and d.
    struct Case {
        const char* name;
        QList<QVariantList> rows; // g1, g2, name, amount, in the order they were read
        QStringList expected;
    };
    const Case cases[] = {
        {"Null and the empty text",
         {{Null, Null, "a", 1}, {"", Null, "b", 2}, {"Ames", Null, "c", 4}, {Null, Null, "d", 8}},
         {"Title", "Head", "a", "b", "d", "d", "$11.00", "Ames", "c", "c", "$4.00", "$15.00"}},
        {"different texts still part",
         {{"Ames", Null, "a", 1}, {"Am\u00e9s", Null, "b", 2}, {"Ames ", Null, "c", 4}},
         {"Title", "Head", "Ames", "a", "a", "$1.00", "Ames ", "c", "c", "$4.00", "Am\u00e9s", "b", "b", "$2.00",
          "$7.00"}},
    };
    for (const Case& c : cases) {
        TinyReport r;
        buildGroupedLayout(r, 1);
        for (const QVariantList& row : c.rows)
            r.row(row);
        // Grouping compares neighbouring rows only, so the sort has to come before the run. Left
        // unsorted, d would follow Ames and open a second empty group with a total of its own.
        r.data.AddSortField(QStringLiteral("t.g1"), FieldType::Text, true, false);
        r.data.Sort();
        // Puts the cursor back on the first row, so that the run starts with the first row of the
        // sorted order.
        r.data.MoveFirst();
        EXPECT_TRUE(r.run()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.texts(), c.expected) << c.name;
    }
}

// Follows the events around the third row, b1, which opens group B. The detail is formatted for it
// first; its line is then held back until the footers of A and the header of B have printed.
TEST_F(ReportEngineTest, ARowThatOpensAGroupWaitsForTheFootersAndHeaders)
{
    TinyReport r;
    buildGroupedLayout(r, 1);
    r.row({"A", Null, "a1", 1});
    r.row({"A", Null, "a2", 2});
    r.row({"B", Null, "b1", 3});
    ASSERT_TRUE(r.run()) << r.error.toStdString();

    // indexOf gives -1 when the event is missing, and the slice taken below would then start in
    // the wrong place, so the test stops here with the whole trace as its message.
    const int at = int(r.trace.indexOf(QStringLiteral("F Detail 2")));
    ASSERT_GE(at, 0) << r.trace.join(u'\n').toStdString();
    // Footers run from level 3 down to 1 and headers from 1 up to 3, so groups close from the
    // inside and open from the outside. Levels 2 and 3 are not used by the layout: they get their
    // F event but no B or A event. The trailing number stays at 2 until B's header is done, and
    // only then does the detail go on with 3.
    const QStringList expected = {
        "F Detail 2",       "F GroupFooter3 2", "F GroupFooter2 2", "F GroupFooter1 2", "B GroupFooter1 2",
        "A GroupFooter1 2", "F GroupHeader1 2", "B GroupHeader1 2", "A GroupHeader1 2", "F GroupHeader2 2",
        "F GroupHeader3 2", "B Detail 3",       "A Detail 3",       "F Detail 3",
    };
    EXPECT_EQ(r.trace.mid(at, expected.size()), expected) << r.trace.join(u'\n').toStdString();
    // Report start, header, page header and the group headers come first, in this order.
    EXPECT_EQ(r.trace.mid(0, 6), QStringList({"F ReportHeader 0", "B ReportHeader 0", "A ReportHeader 0",
                                              "F PageHeader 0", "B PageHeader 0", "A PageHeader 0"}));
    // The summary recorded one value per group for the charts.
    QList<double> values;
    // Both groups add up to 3 (1 + 2, and 3 alone), so the values cannot show which entry belongs
    // to which group; the labels A and B do.
    QStringList labels;
    EXPECT_EQ(r.report.SummaryControls()->find(QStringLiteral("sumGroup1"))->GetStoredValues(values, labels), 2);
    EXPECT_EQ(values, QList<double>({3.0, 3.0}));
    EXPECT_EQ(labels, QStringList({"A", "B"}));
}

// Each side of a box prints in the style stored for it: a single line whole,
// a dashed or dotted side as its dashes or dots with the gaps between them.
TEST_F(ReportEngineTest, BorderSidesPrintInTheirOwnStyles)
{
    // The label is the only control, so each line item on the page is a piece of its border. The
    // test sorts the pieces by side and compares where they start and how long they are.
    TinyReport r;
    r.section(QStringLiteral("ReportHeader"), 400);
    EngineControl& boxed = r.label(QStringLiteral("ReportHeader"), QStringLiteral("lblBoxed"), QStringLiteral("Boxed"),
                                   QRect(600, 0, 900, 300));
    boxed.BorderStyle = {1, 2, 3, 0};  // bottom single, top dashed, left dotted, right none
    boxed.BorderColor = 0x0000FF;
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    ASSERT_EQ(r.pages.size(), 1u);
    // Stays null until the label's text item turns up. The check after the loop stops the test if
    // it is missing, because the sides are measured from this box.
    QRect box;
    std::vector<QRect> lines;
    for (const PageItem& item : r.pages[0].items) {
        if (item.kind == PageItemKind::Text && item.text == QStringLiteral("Boxed"))
            box = item.box;
        if (item.kind == PageItemKind::Line) {
            EXPECT_EQ(item.color, 0x0000FF);
            lines.push_back(item.box);
        }
    }
    ASSERT_FALSE(box.isNull());
    // The pieces of one side as (offset from the side's start, length).
    auto side = [&](auto onSide, bool across) {
        std::vector<std::pair<int, int>> pieces;
        for (const QRect& line : lines)
            if (onSide(line))
                pieces.emplace_back(across ? line.left() - box.left() : line.top() - box.top(),
                                    across ? line.width() : line.height());
        // Sorted by offset so that the order in which the engine draws the pieces of a side does
        // not matter.
        std::sort(pieces.begin(), pieces.end());
        return pieces;
    };
    // Computed from top and height because QRect::bottom() gives top + height - 1, one less than
    // the edge where the border line lies. The right edge is computed in the same way for the same
    // reason.
    const int bottom = box.top() + box.height();
    const int right = box.left() + box.width();
    // A horizontal piece has height 0 and a vertical one width 0. Testing for that as well as for
    // the edge keeps a vertical piece that starts in a corner from being counted with the top or
    // bottom side.
    const auto bottomSide = side([&](const QRect& l) { return l.height() == 0 && l.top() == bottom; }, true);
    const auto topSide = side([&](const QRect& l) { return l.height() == 0 && l.top() == box.top(); }, true);
    const auto leftSide = side([&](const QRect& l) { return l.width() == 0 && l.left() == box.left(); }, false);
    const auto rightSide = side([&](const QRect& l) { return l.width() == 0 && l.left() == right; }, false);
    EXPECT_EQ(bottomSide, (std::vector<std::pair<int, int>>{{0, 900}}));
    std::vector<std::pair<int, int>> dashes;
    // Dashes of 60 with gaps of 30: ten pieces on a side of 900, starting at 0, 90 and so on to
    // 810. The last ends at 870, so the side closes with a gap.
    for (int from = 0; from < 900; from += 90)
        dashes.emplace_back(from, 60);
    EXPECT_EQ(topSide, dashes);
    std::vector<std::pair<int, int>> dots;
    // Dots of 15 with gaps of 30: seven pieces on a side of 300, starting at 0, 45 and so on to
    // 270, the last ending at 285.
    for (int from = 0; from < 300; from += 45)
        dots.emplace_back(from, 15);
    EXPECT_EQ(leftSide, dots);
    EXPECT_TRUE(rightSide.empty());
}

// A control marked with a shadow prints one: grey strips two line widths deep
// along its right side and under it, beside its box and never over it.
TEST_F(ReportEngineTest, AShadowFallsRightOfAndBelowTheBox)
{
    // The run without a shadow shows that the label draws no rectangle of its own, so with the
    // shadow set every rectangle found belongs to it.
    for (const bool shadow : {false, true}) {
        TinyReport r;
        r.section(QStringLiteral("ReportHeader"), 400);
        EngineControl& label = r.label(QStringLiteral("ReportHeader"), QStringLiteral("lblShadow"),
                                       QStringLiteral("Shadowed"), QRect(600, 0, 900, 300));
        label.Shadow = shadow;
        ASSERT_TRUE(r.run()) << r.error.toStdString();
        ASSERT_EQ(r.pages.size(), 1u);
        QRect box;
        std::vector<std::pair<QRect, qint32>> fills;
        for (const PageItem& item : r.pages[0].items) {
            if (item.kind == PageItemKind::Text && item.text == QStringLiteral("Shadowed"))
                box = item.box;
            if (item.kind == PageItemKind::Rectangle)
                fills.emplace_back(item.box, item.color);
        }
        ASSERT_FALSE(box.isNull());
        // The box is 900 by 300 and the strips are 30 deep. The right strip starts 30 below the
        // top and ends 30 below the bottom. The lower one starts 30 in from the left and is 870
        // wide, so it ends at 900, where the right strip begins, and the two meet without covering
        // each other. The comparison also fixes their order, right strip first.
        const std::vector<std::pair<QRect, qint32>> expected =
            shadow ? std::vector<std::pair<QRect, qint32>>{
                         {QRect(box.left() + 900, box.top() + 30, 30, 300), 0x808080},
                         {QRect(box.left() + 30, box.top() + 300, 870, 30), 0x808080}}
                   : std::vector<std::pair<QRect, qint32>>{};
        EXPECT_EQ(fills, expected) << (shadow ? "with a shadow" : "without");
    }
}

// With no rows the title and page header still print, followed by one label in place of the body.
// Group footers and the report footer are skipped, so no total of an empty report appears.
TEST_F(ReportEngineTest, AnEmptyContainerShowsItsLabelOnly)
{
    TinyReport r;
    buildGroupedLayout(r, 1);
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    EXPECT_EQ(r.texts(), QStringList({"Title", "Head", "No information to display"}));
    ASSERT_EQ(r.pages.size(), 1u);
    // The label is the last item drawn on the page; its italic 10 point font sets it apart from
    // the report's own labels.
    const PageItem& label = r.pages[0].items.back();
    EXPECT_TRUE(label.font.italic);
    EXPECT_EQ(label.font.size, 10);
    // The single format is the one that finds no row: the same rows-plus-one count as in the
    // grouped cases, here 0 + 1.
    EXPECT_EQ(r.count(QStringLiteral("F Detail")), 1);
    EXPECT_EQ(r.count(QStringLiteral("B GroupFooter1")), 0);
    EXPECT_EQ(r.count(QStringLiteral("B ReportFooter")), 0);
}

// ReportStart alone fills the report field values, so no page is built here. The wording of the
// reporting date depends on the report group and on which dates are set: with only an end date, a
// Daily report says "For 3/2/2026" and a Contact report "As of Monday, March 2, 2026".
TEST_F(ReportEngineTest, ReportFieldsAtReportStart)
{
    struct Case {
        const char* name;
        // The group is part of each case because it changes the text for the same pair of dates.
        ReportGroupKind group;
        QDate start;
        QDate end;
        QString expected;
    };
    const Case cases[] = {
        {"daily without start", ReportGroupKind::Daily, {}, QDate(2026, 3, 2), "For 3/2/2026"},
        {"no dates", ReportGroupKind::Contact, {}, {}, "All Dates"},
        {"end only", ReportGroupKind::Contact, {}, QDate(2026, 3, 2), "As of Monday, March 2, 2026"},
        {"both dates", ReportGroupKind::Contact, QDate(2026, 1, 1), QDate(2026, 3, 2),
         "From Thursday, January 1, 2026 To Monday, March 2, 2026"},
    };
    for (const Case& c : cases) {
        TinyReport r;
        r.def.setReportGroup(c.group);
        r.report.runInfo.startDate = c.start;
        r.report.runInfo.endDate = c.end;
        r.report.runInfo.employeeName = QStringLiteral("Ann Adviser");
        r.report.ReportStart();
        // The values are read while the report is started, between ReportStart and ReportEnd.
        const catalog::RptContainer& values = *r.report.ReportFieldData();
        EXPECT_EQ(values.Cols(QStringLiteral("rf.ReportingDate")).toString(), c.expected) << c.name;
        EXPECT_EQ(values.Cols(QStringLiteral("rf.ReportTitle")).toString(), QStringLiteral("Tiny")) << c.name;
        EXPECT_EQ(values.Cols(QStringLiteral("rf.Signature")).toString(), QStringLiteral("Ann Adviser")) << c.name;
        EXPECT_EQ(values.Cols(QStringLiteral("rf.Disclaimer")).toString(), QString()) << c.name;
        // The print date is the same in all cases, including the one without any dates, so it does
        // not come from the end date of the run.
        EXPECT_EQ(values.Cols(QStringLiteral("rf.PrintDate")).toString(), QStringLiteral("3/2/2026")) << c.name;
        // The page number changes while the pages are built, so it is not kept among the values
        // fixed at report start; -1 means that no such column exists.
        EXPECT_EQ(values.columnIndex(QStringLiteral("rf.PageNumber")), -1) << c.name << ": counters have no column";
        r.report.ReportEnd();
    }
}

// Formats a page footer directly after the start, before any detail has been formatted. The footer
// must take its value from the first row and leave the cursor there; if it moved on, the first row
// would be lost to the detail.
TEST_F(ReportEngineTest, APageFooterOnTheFirstRowReadsIt)
{
    TinyReport r;
    r.section(QStringLiteral("PageHeader"), 300);
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("PageFooter"), QStringLiteral("txtFoot"), QStringLiteral("t.name"));
    r.row({Null, Null, "first", 1});
    r.row({Null, Null, "second", 2});
    r.report.ReportStart();
    r.report.Format(Section::PageFooter);
    EXPECT_EQ(r.report.section(Section::PageFooter).control(QStringLiteral("txtFoot"))->DataValue, QStringLiteral("first"));
    EXPECT_EQ(r.data.AbsolutePosition(), 0);
}

// One bad value among 42 rows must end the run with a single message that names the report, the
// value and the place. The grand total adds up the whole column at the start, so the run fails
// there although 40 good rows come first.
TEST_F(ReportEngineTest, AValueThatCannotBeSummedStopsTheRunWithOneMessage)
{
    // Has to exist before the run, so that the message goes into its list, where the test can
    // count and read it.
    test::ScriptedMessages messages;
    TinyReport r;
    buildGroupedLayout(r, 1);  // its grand total meets the bad value at report start
    for (int i = 0; i < 40; ++i)
        r.row({"A", Null, QStringLiteral("row %1").arg(i), 1});
    r.row({"A", Null, "bad", "n/a"});
    r.row({"A", Null, "after", 1});
    // Uses the paginator itself instead of run(), because its state after the failure matters too:
    // it reports that it is finished, although runToEnd returned false.
    auto paginator = r.paginator();
    EXPECT_FALSE(paginator->runToEnd());
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'\n').toStdString();
    const QString message = messages.texts().front();
    EXPECT_TRUE(message.contains(QStringLiteral("\"Tiny\"")) && message.contains(QStringLiteral("n/a")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("at its start"))) << message.toStdString();
    EXPECT_TRUE(paginator->finished());
}

// This layout has a group sum but no grand total, so nothing adds up the whole column at the
// start. The bad value is met only when its own row is reached, and the message names the section
// being worked on.
TEST_F(ReportEngineTest, AnErrorInTheDetailNamesItsSection)
{
    test::ScriptedMessages messages;
    TinyReport r;
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    r.group(1, QStringLiteral("t.g1"));
    r.summary(QStringLiteral("GroupFooter1"), QStringLiteral("sumGroup"), QStringLiteral("SUM({t.amount},{t.g1})"));
    for (int i = 0; i < 5; ++i)
        r.row({"A", Null, QStringLiteral("row %1").arg(i), 1});
    r.row({"A", Null, "bad", "n/a"});
    EXPECT_FALSE(r.run());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("section Detail"))) << messages.texts().front().toStdString();
    // Row 4 is the last good row before the bad one. What was already laid out stays on the pages
    // after the failure.
    EXPECT_TRUE(r.texts().contains(QStringLiteral("row 4"))) << r.texts().join(u',').toStdString();
}

// Pins the exact position of every item on a page. Sections stack from the top margin at 1440: the
// report header takes 400, so the page header starts at 1840, and its 300 put the first row at
// 2140 and the second at 2390. The page footer is placed from the bottom instead: 15840 - 1440 -
// 300 = 14100.
TEST_F(ReportEngineTest, PagesAreListsOfPositionedItems)
{
    TinyReport r;
    r.section(QStringLiteral("ReportHeader"), 400);
    r.reportField(QStringLiteral("ReportHeader"), QStringLiteral("txtTitle"), QStringLiteral("rf.ReportTitle"),
                  QRect(0, 0, 4000, 300));
    r.section(QStringLiteral("PageHeader"), 300);
    r.label(QStringLiteral("PageHeader"), QStringLiteral("lblName"), QStringLiteral("Name"));
    EngineControl line;
    line.Name = QStringLiteral("lnUnder");
    line.kind = EngineControlKind::Line;
    // A line across the page is a box of height 0. Its top is relative to the section, so it
    // prints at 1840 + 280 = 2120, still inside the page header.
    line.box = QRect(0, 280, 9000, 0);
    r.report.section(QStringLiteral("PageHeader"))->addControl(line);
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"), QRect(3000, 0, 1500, 250))
        .Alignment = 1;
    r.reportField(QStringLiteral("PageFooter"), QStringLiteral("txtPage"), QStringLiteral("rf.PageNumber"));
    r.reportField(QStringLiteral("PageFooter"), QStringLiteral("txtPages"), QStringLiteral("rf.PageCount"),
                  QRect(2000, 0, 1000, 250));
    // The footer stands on the bottom margin, so this height decides where it starts.
    r.report.SetSectionHeight(QStringLiteral("PageFooter"), 300);
    r.row({Null, Null, "Ames", QVariant::fromValue(Currency::fromUnits(12))});
    // The raw form of a Currency counts ten-thousandths: 12345 is 1.2345, which prints as $1.23.
    r.row({Null, Null, "Bell", QVariant::fromValue(Currency::fromRaw(12345))});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    ASSERT_EQ(r.pages.size(), 1u);

    auto describe = [](const PageItem& item) {
        // Indexed by the value of the item kind, so the names must stay in the order of the
        // PageItemKind enumeration.
        const char* kinds[] = {"text", "line", "rect", "picture", "chart", "link"};
        return QStringLiteral("%1 %2,%3 %4x%5 %6")
            .arg(QLatin1String(kinds[int(item.kind)]))
            .arg(item.box.left())
            .arg(item.box.top())
            .arg(item.box.width())
            .arg(item.box.height())
            .arg(item.text);
    };
    QStringList got;
    for (const PageItem& item : r.pages[0].items)
        got << describe(item);
    const QStringList expected = {
        "text 1440,1440 4000x300 Tiny",
        "text 1440,1840 2000x250 Name",
        "line 1440,2120 9000x0 ",
        "text 1440,2140 2000x250 Ames",
        "text 4440,2140 1500x250 $12.00",
        "text 1440,2390 2000x250 Bell",
        "text 4440,2390 1500x250 $1.23",
        "text 1440,14100 2000x250 1",
        "text 3440,14100 1000x250 1",
    };
    EXPECT_EQ(got, expected) << got.join(u'\n').toStdString();
}

// The first row's text is too long for a field 1500 wide, so its section grows and pushes the
// later rows down. The rows then overflow onto a second page, and no row may reach into the space
// kept for the page footer.
TEST_F(ReportEngineTest, LongTextGrowsItsSectionAndRowsFlowOntoNewPages)
{
    TinyReport r;
    // A page header of height 0 lets the first row start at the very top of the body.
    r.section(QStringLiteral("PageHeader"), 0);
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"), QRect(0, 0, 1500, 250));
    r.field(QStringLiteral("PageFooter"), QStringLiteral("txtFoot"), QStringLiteral("t.name"));
    r.report.SetSectionHeight(QStringLiteral("PageFooter"), 250);
    r.row({Null, Null, QStringLiteral("a long name that cannot stand on one short line of fifteen hundred twips"), 1});
    // The body between the top margin and the footer is 12710 high, room for 50 rows of 250. The
    // grown row and 60 more therefore need exactly two pages.
    for (int i = 0; i < 60; ++i)
        r.row({Null, Null, QStringLiteral("row %1").arg(i), 1});
    ASSERT_TRUE(r.run()) << r.error.toStdString();

    const auto& first = r.pages[0].items;
    ASSERT_GE(first.size(), 2u);
    EXPECT_GT(first[0].box.height(), 250) << "the long name grows";
    EXPECT_TRUE(first[0].wrap);
    EXPECT_EQ(first[1].box.top(), first[0].box.top() + first[0].box.height()) << "the next row starts below it";
    ASSERT_EQ(r.pages.size(), 2u);
    // The top edge of the page footer, 14150: page height less the bottom margin and the footer's
    // own 250.
    const qint32 bodyBottom = 15840 - 1440 - 250;
    for (const ReportPage& page : r.pages)
        for (size_t i = 0; i + 1 < page.items.size(); ++i)
            EXPECT_LE(page.items[i].box.top() + page.items[i].box.height(), bodyBottom) << page.items[i].text.toStdString();
    EXPECT_EQ(r.pages[0].items.back().box.top(), bodyBottom) << "the page footer stands at the foot";
}

// A word wider than its field (an e-mail address) is broken where the box
// ends and goes on below, in the field grown for it, rather than being cut
// at the box's right edge; a text of ordinary words still breaks between them.
TEST_F(ReportEngineTest, AWordWiderThanItsFieldGoesOnOnTheNextLine)
{
    TinyReport r;
    r.section(QStringLiteral("Detail"), 250);
    // One line of text is 250 high and the address does not fit in 2300, so a second line is the
    // only way to show it whole.
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"), QRect(0, 0, 2300, 250));
    const QString address = QStringLiteral("christopher.vanderhoeven@example.com");
    r.row({Null, Null, address, 1});
    // The second row marks where the first one ends: its top must equal the bottom of the grown
    // field.
    r.row({Null, Null, QStringLiteral("Ames"), 1});
    ASSERT_TRUE(r.run()) << r.error.toStdString();

    const auto& items = r.pages[0].items;
    ASSERT_EQ(items.size(), 2u);
    const PageItem& shown = items[0];
    ASSERT_EQ(shown.text, address);
    EXPECT_GT(shown.box.height(), 300) << "the field grows to a second line";
    EXPECT_EQ(items[1].box.top(), shown.box.top() + shown.box.height()) << "the next row starts below it";

    // What the page shows: ink on both lines of the field, none beyond its right edge.
    const double scale = 1.0 / 15;
    // At 15 twips to a pixel the image has 96 dots per inch, enough to tell the two lines of text
    // apart.
    QImage image(int(12240 * scale), int(15840 * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the pixels are read.
        QPainter painter(&image);
        PagePainter::paint(painter, r.pages[0], scale);
    }
    // Takes an area in twips and counts its pixels darker than middle grey, so the faint smoothing
    // at the edges of letters is not taken for ink.
    const auto inkIn = [&](qint32 left, qint32 top, qint32 right, qint32 bottom) {
        int ink = 0;
        for (int y = int(top * scale); y < int(bottom * scale); ++y)
            for (int x = int(left * scale); x < int(right * scale); ++x)
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return ink;
    };
    const QRect& box = shown.box;
    // Half the height of the grown field parts the first line from the second, so each half must
    // hold ink of its own.
    const qint32 middle = box.top() + box.height() / 2;
    EXPECT_GT(inkIn(box.left(), box.top(), box.left() + box.width(), middle), 0) << "the first line";
    EXPECT_GT(inkIn(box.left(), middle, box.left() + box.width(), box.top() + box.height()), 0)
        << "the rest of the address on the second line";
    // Starts one pixel, 15 twips, past the edge so that rounding at the border does not count, and
    // looks as far as the right margin.
    EXPECT_EQ(inkIn(box.left() + box.width() + 15, box.top(), 12240 - 1440, box.top() + box.height()), 0);
}

// A number wider than its field broke where the box ended ("$1,234,567."
// over "89"), which reads as two numbers. It stands whole on its one line,
// set smaller to fit the box; a number that fits keeps its size, and text
// still wraps.
TEST_F(ReportEngineTest, ANumberWiderThanItsFieldShrinksToStandWholeOnItsLine)
{
    // The width is that of the field in twips; shrinks tells whether the number is expected in a
    // smaller font than the designed one.
    struct Case { const char* name; QVariant amount; qint32 width; const char* shown; bool shrinks; };
    const Case cases[] = {
        {"an amount of millions in a narrow column", 1234567.89, 700, "$1,234,567.89", true},
        {"a loss in parentheses", -198105.43, 800, "($198,105.43)", true},
        {"an amount that fits", 12.5, 1500, "$12.50", false},
    };
    for (const Case& c : cases) {
        TinyReport r;
        r.section(QStringLiteral("Detail"), 250);
        const EngineControl& amount = r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"),
                                              QStringLiteral("t.amount"), QRect(1000, 0, c.width, 250));
        // Copied before the run, so that the printed font is compared with the one designed,
        // whatever happens to the control while it prints.
        const ReportFont designedFont = amount.Font;
        const double designed = designedFont.size;
        r.row({Null, Null, QStringLiteral("Ames"), c.amount});
        // The top of the second row shows how high the first one became: exactly 250, as the
        // number must shrink and not wrap.
        r.row({Null, Null, QStringLiteral("Bell"), 1});
        ASSERT_TRUE(r.run()) << r.error.toStdString();

        const auto& items = r.pages[0].items;
        ASSERT_EQ(items.size(), 2u) << c.name;
        const PageItem& shown = items[0];
        EXPECT_EQ(shown.text, QString::fromLatin1(c.shown)) << c.name;
        EXPECT_FALSE(shown.wrap) << c.name;
        // The layout has no report or page header, so the first detail line stands directly at the
        // top margin.
        const qint32 lineTop = r.pages[0].paper.topMargin;
        EXPECT_EQ(items[1].box.top(), lineTop + 250) << c.name << ": the line does not grow";
        EXPECT_LE(shown.box.top() + shown.box.height(), lineTop + 250) << c.name;
        // Set smaller, it stands on the line's baseline.
        const double baseline = lineTop + QFontMetricsF(pageFont(designedFont)).ascent();
        // A smaller font has a smaller ascent, so the box has to start lower for the number to
        // share the baseline of full-size text beside it. The sum of top and ascent may differ by
        // 1 twip for rounding.
        EXPECT_NEAR(shown.box.top() + QFontMetricsF(pageFont(shown.font)).ascent(), baseline, 1.0) << c.name;
        EXPECT_LE(QFontMetricsF(pageFont(shown.font)).horizontalAdvance(shown.text), c.width) << c.name;
        if (c.shrinks)
            EXPECT_LT(shown.font.size, designed) << c.name;
        else
            EXPECT_EQ(shown.font.size, designed) << c.name;

        // What the page shows: the whole number's ink within its box's one line.
        const double scale = 1.0 / 10;
        QImage image(int(12240 * scale), int(15840 * scale), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PagePainter::paint(painter, r.pages[0], scale);
        }
        const QRect& box = shown.box;
        // Scans the one line from 300 twips left of the box to 8000 right of its left edge and
        // counts dark pixels within and beyond the field's width. The box starts at 1440 + 1000 =
        // 2440, so the scan runs from 2140 to 10440 and stays inside the image.
        int inside = 0, outside = 0;
        for (int y = int(lineTop * scale); y < int((lineTop + 250) * scale); ++y)
            for (int x = int((box.left() - 300) * scale); x < int((box.left() + 8000) * scale); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++(x >= int(box.left() * scale) && x <= int((box.left() + c.width) * scale) ? inside : outside);
        EXPECT_GT(inside, 0) << c.name;
        EXPECT_EQ(outside, 0) << c.name;
    }
    // Words still wrap.
    EXPECT_FALSE(readsAsOneNumber(QStringLiteral("12 Main Street")));
    // A hyphen between digits, further words or a line break, even a trailing one, make a text
    // wrap as words. Grouping with points or commas, a leading minus, a currency sign and a
    // percent sign still leave it one number.
    EXPECT_FALSE(readsAsOneNumber(QStringLiteral("555-1234")));
    EXPECT_FALSE(readsAsOneNumber(QStringLiteral("12.50\nPaid")));
    EXPECT_FALSE(readsAsOneNumber(QStringLiteral("12.50\n")));
    EXPECT_TRUE(readsAsOneNumber(QStringLiteral("1.234.567,89 \u20AC")));
    EXPECT_TRUE(readsAsOneNumber(QStringLiteral("-12.5 %")));
}

// Group A takes 500 + 10 x 1000 + 500 = 11000 of the 12960 twips in the body. The 1960 left would
// hold B's header and its first row, so B would start on page 1 if it were not kept together.
TEST_F(ReportEngineTest, AGroupKeptTogetherMovesWholeToTheNextPage)
{
    TinyReport r;
    r.section(QStringLiteral("Detail"), 1000);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    r.group(1, QStringLiteral("t.g1"), 500);
    r.field(QStringLiteral("GroupHeader1"), QStringLiteral("txtGroup"), QStringLiteral("t.g1"));
    // Set on the group's header section, and it speaks for the whole group: header, rows and
    // footer move as one.
    r.report.section(Section::GroupHeader1).GrpKeepTogether = 2;
    for (int i = 0; i < 10; ++i)
        r.row({"A", Null, QStringLiteral("a%1").arg(i), 1});
    for (int i = 0; i < 5; ++i)
        r.row({"B", Null, QStringLiteral("b%1").arg(i), 1});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    // Group A takes most of page 1; group B (header, five rows, footer: 6000 twips) does not fit below it.
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(r.pages[1].items.front().text, QStringLiteral("B"));
    // The group starts at the top margin because this report has no page header.
    EXPECT_EQ(r.pages[1].items.front().box.top(), 1440);
}

// A group that runs onto further pages heads each of them with its header
// again (under the page header) when the report asks for it; a page that a
// new group opens carries only that group's header, and a footer that
// continues a group on a new page carries its header too.
TEST_F(ReportEngineTest, ContinuedPagesHeadWithTheirGroupWhenHeadersRepeat)
{
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeated" : "as printed once");
        TinyReport r;
        r.section(QStringLiteral("PageHeader"), 250);
        r.label(QStringLiteral("PageHeader"), QStringLiteral("lblHead"), QStringLiteral("Head"));
        r.group(1, QStringLiteral("t.g1"), 300);
        r.field(QStringLiteral("GroupHeader1"), QStringLiteral("txtGroup"), QStringLiteral("t.g1"));
        r.label(QStringLiteral("GroupFooter1"), QStringLiteral("lblEnd"), QStringLiteral("End"));
        r.section(QStringLiteral("Detail"), 250);
        r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
        // The two runs differ in this switch alone, so any change in the page heads comes from it.
        r.report.repeatGroupHeaders = repeat;
        // Monday over two and a half pages, Tuesday over one and a bit.
        for (int i = 0; i < 110; ++i)
            r.row({"Monday", Null, QStringLiteral("m%1").arg(i), 1});
        for (int i = 0; i < 60; ++i)
            r.row({"Tuesday", Null, QStringLiteral("t%1").arg(i), 1});
        ASSERT_TRUE(r.run()) << r.error.toStdString();
        // Under the page header 12710 twips remain. With the group header repeated, 49 rows fit on
        // a page, so Monday's 110 rows go 49, 49 and 12. Tuesday starts below them on page 3 and
        // runs over onto page 4.
        ASSERT_GE(r.pages.size(), 4u);
        QStringList heads;  // each page's first line under the page header
        for (const ReportPage& page : r.pages) {
            std::vector<const PageItem*> texts;
            for (const PageItem& item : page.items)
                if (item.kind == PageItemKind::Text)
                    texts.push_back(&item);
            ASSERT_GE(texts.size(), 2u);
            // The group's header must come second on the page: repeating it may not push it above
            // the page header.
            EXPECT_EQ(texts[0]->text, QStringLiteral("Head"));
            heads << texts[1]->text;
            // Nothing overlaps the repeated header.
            if (texts.size() > 2) {
                // The group header is 300 high and the page header 250, so a line drawn over the
                // header would start less than 250 below it.
                EXPECT_GE(texts[2]->box.top(), texts[1]->box.top() + 250) << texts[2]->text.toStdString();
            }
        }
        // Page 1 is left out because it opens with Monday's first header in both runs.
        for (int p = 1; p < heads.size(); ++p) {
            const QString& head = heads[p];
            if (repeat)
                EXPECT_TRUE(head == QStringLiteral("Monday") || head == QStringLiteral("Tuesday"))
                    << "page " << p + 1 << " heads with " << head.toStdString();
            else
                EXPECT_FALSE(head == QStringLiteral("Monday") && p == 1) << "without repeating, page 2 goes on with lines";
        }
        if (repeat) {
            // The two counts together show that Monday's header is the first line on each of its
            // three pages and is printed nowhere else.
            EXPECT_EQ(heads.count(QStringLiteral("Monday")), 3);
            EXPECT_EQ(r.texts().count(QStringLiteral("Monday")), 3) << "once per page Monday is on";
        } else {
            EXPECT_EQ(r.texts().count(QStringLiteral("Monday")), 1);
        }
    }
}

TEST_F(ReportEngineTest, AHeaderWithItsGroupsTotalPrintsThatTotal)
{
    TinyReport r;
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    r.group(1, QStringLiteral("t.g1"));
    r.summary(QStringLiteral("GroupHeader1"), QStringLiteral("sumHead"), QStringLiteral("SUM({t.amount},{t.g1})"));
    r.row({"A", Null, "a1", 1});
    r.row({"A", Null, "a2", 2});
    r.row({"B", Null, "b1", 4});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    EXPECT_EQ(r.texts(), QStringList({"$3.00", "a1", "a2", "$4.00", "b1"}));
    EXPECT_TRUE(r.report.summaryInHeader(1));
}

// A link field gives two items, the visible text and then an invisible area over the same box that
// carries the target. The text of the area ends with the row's t.id, here 15.
TEST_F(ReportEngineTest, HyperlinksBecomeLinkAreas)
{
    // These columns replace the usual four, so the row below gives its values in this order: link
    // text, then id.
    TinyReport r({QStringLiteral("t.link"), QStringLiteral("t.id")});
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtLink"), QStringLiteral("t.link"));
    r.row({"Ames", 15});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    const auto& items = r.pages[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].kind, PageItemKind::Link);
    EXPECT_EQ(items[1].text, QStringLiteral("7:15"));
    EXPECT_EQ(items[1].box, items[0].box);
}

// Works on the report's structure without running it: section heights, adding sections, how a
// summary is classified, and looking fields up again.
TEST_F(ReportEngineTest, CatalogueOperations)
{
    TinyReport r;
    // A height for a name that is not one of the sections used here has to pass without an
    // exception.
    r.report.SetSectionHeight(QStringLiteral("Footer"), 99);
    r.report.SetSectionHeight(QStringLiteral("GroupFooter1"), 123);
    EXPECT_EQ(r.report.sectionHeightSetting(QStringLiteral("GroupFooter1")), 123);
    // A group level counts as used only once its header is added. A footer alone leaves the level
    // unused and its controls unreachable; adding the header makes both available.
    r.report.AddSection(QStringLiteral("GroupFooter2"));
    EXPECT_FALSE(r.report.usesGroup(2));
    EXPECT_EQ(r.report.controls(QStringLiteral("GroupFooter2")), nullptr);
    r.report.AddSection(QStringLiteral("GroupHeader2"));
    EXPECT_TRUE(r.report.usesGroup(2));
    EXPECT_NE(r.report.controls(QStringLiteral("GroupFooter2")), nullptr);

    r.section(QStringLiteral("PageHeader"), 300);
    r.reportField(QStringLiteral("PageFooter"), QStringLiteral("txtPage"), QStringLiteral("rf.PageNumber"));
    EXPECT_EQ(r.report.controls(QStringLiteral("PageFooter"))->count(), 0) << "page counters are the engine's";
    // The same counter field that was left to the engine when displayed is kept as a control when
    // it is not, with the field type 0.
    r.report.AddControl({.section = QStringLiteral("PageFooter"), .control = QStringLiteral("hidden"),
                         .field = QStringLiteral("rf.PageNumber"), .displayed = false});
    EXPECT_EQ(r.report.controls(QStringLiteral("PageFooter"))->find(QStringLiteral("hidden"))->FieldType, 0);

    // The group named in the expression and the section the control stands in are both recorded,
    // and the report remembers that level 2 has a total in its header.
    EngineControl& inHeader = r.summary(QStringLiteral("GroupHeader2"), QStringLiteral("s1"),
                                        QStringLiteral("SUM({t.amount},{t.g2})"));
    EXPECT_EQ(inHeader.SummaryType, 3);
    EXPECT_EQ(inHeader.SummaryGroup, QStringLiteral("GroupHeader2"));
    EXPECT_TRUE(r.report.summaryInHeader(2));
    EngineControl& onPage = r.summary(QStringLiteral("PageFooter"), QStringLiteral("s2"), QStringLiteral("SUM({t.amount})"));
    EXPECT_EQ(onPage.SummaryType, 1);
    r.summary(QStringLiteral("GroupHeader2"), QStringLiteral("p1"), QStringLiteral("PERCENT({t.amount},{t.g2})"));

    // Both lookups hand the control back through this pointer. The flag chooses between the two
    // kinds of summary over the same column and group: false finds the SUM, true the PERCENT.
    ReportField* found = nullptr;
    EXPECT_TRUE(r.report.FindSummaryField(QStringLiteral("t.amount"), QStringLiteral("t.g2"), false, found));
    EXPECT_EQ(found->ControlName, QStringLiteral("s1"));
    EXPECT_TRUE(r.report.FindSummaryField(QStringLiteral("t.amount"), QStringLiteral("t.g2"), true, found));
    EXPECT_EQ(found->ControlName, QStringLiteral("p1"));
    EXPECT_FALSE(r.report.FindSummaryField(QStringLiteral("t.amount"), QStringLiteral("t.g3"), false, found));
    // Two sums of t.amount exist, one in group header 2 and one in the page footer; the search
    // goes by section order and returns the first it meets.
    EXPECT_TRUE(r.report.FindReportField(QStringLiteral("t.amount"), found, true));
    EXPECT_EQ(found->ControlName, QStringLiteral("s1")) << "group header 2 comes before the page footer";

    EXPECT_THROW(r.report.AddControl({.section = QStringLiteral("Detail"), .control = QStringLiteral("x"),
                                      .field = QStringLiteral("t.name")}),
                 ReportError) << "no detail section was added";
    // A column that the data does not have is refused when the control is added, not later when
    // the report runs.
    EXPECT_THROW(r.field(QStringLiteral("PageHeader"), QStringLiteral("nope"), QStringLiteral("zz.nothing")), ReportError);

    // A field that has stored nothing returns 0 and leaves the caller's list as it was, so a
    // caller has to look at the returned count and not at the list.
    ReportField stored;
    QList<double> values = {42};
    QStringList labels;
    EXPECT_EQ(stored.GetStoredValues(values, labels), 0);
    EXPECT_EQ(values, QList<double>({42})) << "left untouched";
}

/// A math result in the detail, right of the other fields.
void addDetailMath(TinyReport& r, const QString& name, const QString& expression)
{
    // A math field needs two steps: the engine control with its place in the section, then the
    // report control that gives it its expression. The shared name ties them together. The detail
    // section must have been added first.
    EngineControl math;
    math.Name = name;
    math.box = QRect(6000, 0, 1500, 250);
    r.report.section(Section::Detail).addControl(math);
    r.report.AddControl({.section = QStringLiteral("Detail"), .control = name, .field = expression, .operation = true});
}

// The amounts add up to 100, so each row's percentage equals its amount: 10, 30 and 60. The
// expression multiplies before it adds: 10 + 10 x 100 = 1,010.00. Both print without a currency
// sign although they are made from a currency column.
TEST_F(ReportEngineTest, MathResultsAndPercentages)
{
    TinyReport r;
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"));
    r.summary(QStringLiteral("Detail"), QStringLiteral("pctRow"), QStringLiteral("PERCENT({t.amount})"));
    addDetailMath(r, QStringLiteral("mathField1"), QStringLiteral("(t.amount) + (t.amount) * 100"));
    r.row({Null, Null, "a", 10});
    r.row({Null, Null, "b", 30});
    r.row({Null, Null, "c", 60});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    // A math result with "* 100" is a percentage: a number, whatever its operands.
    EXPECT_EQ(r.texts(), QStringList({"$10.00", "10.00", "1,010.00", "$30.00", "30.00", "3,030.00", "$60.00",
                                      "60.00", "6,060.00"}));
}

TEST_F(ReportEngineTest, CountsAndSharesOfTheGroupsTotal)
{
    // Two groups of the outer level, the second with two inner groups; one line without a name.
    TinyReport r;
    // SHARE divides what its own section covers by the total of the named group. In the detail a1
    // is 30 of A's 40, 75.00. In an inner footer it is the inner group's sum: z has 75 of B's 100,
    // 75.00.
    r.group(1, QStringLiteral("t.g1"));
    r.group(2, QStringLiteral("t.g2"));
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    r.summary(QStringLiteral("Detail"), QStringLiteral("share"), QStringLiteral("SHARE({t.amount},{t.g1})"));
    // The same amount against the inner group: b2 is 50 of the 75 in z, 66.67, while its share of
    // B is 50.00. For a1 and a2 both shares agree, since x is the only inner group of A.
    r.summary(QStringLiteral("Detail"), QStringLiteral("innerLineShare"), QStringLiteral("SHARE({t.amount},{t.g2})"),
              QRect(5500, 0, 1000, 250));
    r.summary(QStringLiteral("GroupFooter2"), QStringLiteral("innerShare"), QStringLiteral("SHARE({t.amount},{t.g1})"));
    r.summary(QStringLiteral("GroupFooter1"), QStringLiteral("count"), QStringLiteral("COUNT({t.name},{t.g1})"),
              QRect(6000, 0, 1000, 250));
    r.section(QStringLiteral("ReportHeader"), 0);
    // Written in lower case to show that the function name is read without regard to case.
    r.summary(QStringLiteral("ReportFooter"), QStringLiteral("all"), QStringLiteral("count({t.name})"));
    r.row({"A", "x", "a1", 30});
    r.row({"A", "x", "a2", 10});
    r.row({"B", "y", "b1", 25});
    r.row({"B", "z", "b2", 50});
    // The row without a name still counts in the sums, 25 of 75 giving 33.33, but not in COUNT:
    // group B shows 2 for its three rows and the report 4 for its five.
    r.row({"B", "z", Null, 25});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    EXPECT_EQ(r.texts(), QStringList({"a1", "75.00", "75.00", "a2", "25.00", "25.00", "100.00", "2", "b1", "25.00",
                                      "100.00", "25.00", "b2", "50.00", "66.67", "25.00", "33.33", "75.00", "2", "4"}))
        << r.texts().join(u'|').toStdString();
}

// Three groups give three pages, so the page break asked for by the first header leaves no empty
// page in front.
TEST_F(ReportEngineTest, GroupsOnPagesOfTheirOwnAndASectionPrintedOnlyWithData)
{
    // Each group on its own page, numbered on its own; the footer's heading prints only over a note.
    TinyReport r({QStringLiteral("t.g1"), QStringLiteral("t.name"), QStringLiteral("t.note")});
    r.group(1, QStringLiteral("t.g1"));
    // With every group on a page of its own the page counters restart as well: each page shows
    // number 1 of 1 rather than 1 to 3 of 3.
    r.report.section(QStringLiteral("GroupHeader1"))->NewPage = true;
    r.field(QStringLiteral("GroupHeader1"), QStringLiteral("txtGroup"), QStringLiteral("t.g1"));
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    // The footer holds a fixed label and a data field. It prints only when the data field has
    // something to show, so the Null notes of A and C drop the label "Notes" as well.
    r.report.section(QStringLiteral("GroupFooter1"))->OnlyWithData = true;
    r.label(QStringLiteral("GroupFooter1"), QStringLiteral("lblNotes"), QStringLiteral("Notes"));
    r.field(QStringLiteral("GroupFooter1"), QStringLiteral("txtNote"), QStringLiteral("t.note"), QRect(2500, 0, 2000, 250));
    r.section(QStringLiteral("PageHeader"), 0);
    r.report.SetSectionHeight(QStringLiteral("PageFooter"), 250);
    r.reportField(QStringLiteral("PageFooter"), QStringLiteral("rfPage"), QStringLiteral("rf.PageNumber"));
    r.reportField(QStringLiteral("PageFooter"), QStringLiteral("rfPages"), QStringLiteral("rf.PageCount"),
                  QRect(3000, 0, 500, 250));
    r.row({"A", "a1", Null});
    r.row({"B", "b1", "call first"});
    r.row({"C", "c1", Null});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    ASSERT_EQ(r.pages.size(), 3u);
    QList<QStringList> perPage;
    for (const ReportPage& page : r.pages) {
        QStringList texts;
        for (const PageItem& item : page.items)
            if (item.kind == PageItemKind::Text)
                texts << item.text;
        // Kept page by page because the page numbers repeat; one list for the whole report could
        // not show which page a number belongs to.
        perPage << texts;
    }
    EXPECT_EQ(perPage[0], QStringList({"A", "a1", "1", "1"}));
    EXPECT_EQ(perPage[1], QStringList({"B", "b1", "Notes", "call first", "1", "1"}));
    EXPECT_EQ(perPage[2], QStringList({"C", "c1", "1", "1"}));
}

// The row b1 is reached while A's header values are still current. Its share must wait until B's
// header has been read: 10 / 40 gives 25.00, where A's base of 10 would give 100.00.
TEST_F(ReportEngineTest, AMathResultOfTheRowThatOpensAGroupReadsTheNewHeader)
{
    // Each row's share of a value its group's header shows.
    TinyReport r;
    r.group(1, QStringLiteral("t.g1"));
    // The math expression in the detail divides by t.g2, the column that this header shows.
    r.field(QStringLiteral("GroupHeader1"), QStringLiteral("txtBase"), QStringLiteral("t.g2"));
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"));
    addDetailMath(r, QStringLiteral("mathShare"), QStringLiteral("(t.amount) / (t.g2)* 100"));
    r.row({"A", 10, "a1", 5});
    r.row({"A", 10, "a2", 5});
    r.row({"B", 40, "b1", 10});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    // Picks the shares out of the page texts: they have a decimal point and no dollar sign, which
    // leaves out the names, the amounts and the whole-number bases.
    QStringList shares;
    for (const QString& t : r.texts())
        if (t.contains(u'.') && !t.startsWith(u'$'))
            shares << t;
    EXPECT_EQ(shares, QStringList({"50.00", "50.00", "25.00"})) << r.texts().join(u' ').toStdString();
}

// Checks the file as other programs see it: one tool takes the text out of the PDF and another
// turns its first page into an image.
TEST_F(ReportEngineTest, ThePdfHoldsTheReportsText)
{
    if (!test::havePdfText())
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    TinyReport r;
    r.section(QStringLiteral("ReportHeader"), 400);
    r.label(QStringLiteral("ReportHeader"), QStringLiteral("lblTitle"), QStringLiteral("Quarterly holdings"),
            QRect(0, 0, 5000, 400))
        .Font.size = 14;
    r.section(QStringLiteral("PageHeader"), 0);
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"), QRect(3000, 0, 1500, 250));
    r.reportField(QStringLiteral("PageFooter"), QStringLiteral("txtPage"), QStringLiteral("rf.PageNumber"));
    r.report.SetSectionHeight(QStringLiteral("PageFooter"), 250);
    // The report header and page footer leave room for 49 rows on page 1, so 80 rows fill two
    // pages. The amounts equal the row numbers, which is why "$12.00" must be found.
    for (int i = 0; i < 80; ++i)
        r.row({Null, Null, QStringLiteral("Client %1").arg(i), i});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    ASSERT_EQ(r.pages.size(), 2u);

    // The folder and all files in it are removed when this object goes out of scope, so it has to
    // outlive both outside tools.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    ASSERT_TRUE(PagePainter::writePdf(r.pages, pdf, QStringLiteral("Tiny"), &error)) << error.toStdString();

    const QString extracted = test::pdfText(pdf);
    EXPECT_TRUE(extracted.contains(QStringLiteral("Quarterly holdings"))) << extracted.toStdString();
    EXPECT_TRUE(extracted.contains(QStringLiteral("Client 79"))) << extracted.toStdString();
    EXPECT_TRUE(extracted.contains(QStringLiteral("$12.00"))) << extracted.toStdString();
    // The text tool ends every page with a form feed, so their number is the number of pages.
    EXPECT_EQ(extracted.count(u'\f'), 2) << "two pages";

    QProcess raster;
    // Only the first page is drawn, at 40 dots per inch, which keeps the image small: 8.5 x 40 =
    // 340 pixels wide.
    raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), pdf, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(raster.waitForFinished(30000));
    const QDir folder(dir.path());
    // A pattern is used because the tool adds the page number to the name, padded according to the
    // number of pages in the document.
    const QStringList pngs = folder.entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pngs.size(), 1) << pngs.join(u',').toStdString();
    const QImage page(folder.filePath(pngs.front()));
    EXPECT_EQ(page.width(), 340) << "8.5 inches at 40 dpi";
    int dark = 0;
    // The limit is 200 and not middle grey because at this low resolution thin strokes of letters
    // are smoothed to a lighter grey.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 200 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the page shows text";
}

} // namespace

// The code 2 has a name and prints it; 7 has none and falls back to the plain yes/no formatting.
// The second text is taken from the formatter itself, so the test fixes the fallback and not its
// wording.
TEST_F(ReportEngineTest, AYesNoColumnWithNamedCodesShowsTheirNames)
{
    TinyReport r({QStringLiteral("t.name"), QStringLiteral("t.flag")});
    r.fields.fields.insert(QStringLiteral("t.flag"), {FieldType::YesNo});
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtFlag"), QStringLiteral("t.flag"));
    r.row({QStringLiteral("named"), 2});
    r.row({QStringLiteral("unnamed"), 7});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    EXPECT_EQ(r.texts(), QStringList({"code 2", FormatFieldValue(7, FieldType::YesNo, -1, true)}));
}

// A number that names a record (an account's id, a tax lot) reads as the
// record's number; a count or an amount keeps its grouping and decimals.
TEST_F(ReportEngineTest, AnIdentifierShowsWholeWithoutGrouping)
{
    // The lot and the count hold the same number, 2234, in definitions that differ only in the
    // identifier mark: the lot prints as 2234, the count as 2,234.
    TinyReport r({QStringLiteral("t.key"), QStringLiteral("t.lot"), QStringLiteral("t.count"), QStringLiteral("t.amount")});
    // Two decimals are given on purpose: the identifier mark overrides them, and the key prints as
    // 168 rather than 168.00.
    r.fields.fields.insert(QStringLiteral("t.key"), {.type = FieldType::Number, .decimals = 2, .isIdentifier = true});
    r.fields.fields.insert(QStringLiteral("t.lot"), {.type = FieldType::Number, .decimals = 0, .isIdentifier = true});
    r.fields.fields.insert(QStringLiteral("t.count"), {.type = FieldType::Number, .decimals = 0});
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtKey"), QStringLiteral("t.key"), QRect(0, 0, 1500, 250));
    r.field(QStringLiteral("Detail"), QStringLiteral("txtLot"), QStringLiteral("t.lot"), QRect(2000, 0, 1500, 250));
    r.field(QStringLiteral("Detail"), QStringLiteral("txtCount"), QStringLiteral("t.count"), QRect(4000, 0, 1500, 250));
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"), QRect(6000, 0, 1500, 250));
    r.row({168, 2234, 2234, 2234});
    ASSERT_TRUE(r.run()) << r.error.toStdString();
    EXPECT_EQ(r.texts(), QStringList({"168", "2234", "2,234", "$2,234.00"}));
}

// A total (a group's, the grand total) never stands alone at the top of a
// page: the last line it sums goes over with it (with the footers printed
// after that line, and with the group's header when that line is the group's
// first), and where headings repeat, the page heads with the group's heading
// as well.
TEST_F(ReportEngineTest, AGroupsFooterTakesItsLastLineOntoTheNextPage)
{
    struct Case {
        const char* what;
        int firstGroup;        ///< lines of group A, which fills page 1
        int secondGroup;       ///< lines of group B after it (0: none)
        bool innerGroups;      ///< each line in a group of its own inside A
        bool repeat;           ///< headings repeat on continued pages
        QStringList page2;     ///< the texts page 2 shows, in order
        bool grandTotal = false;  ///< a report footer 1000 high under the groups
    };
    // The body is 12,960 twips high: A's header (500), lines of 1000 and its total (500).
    const Case cases[] = {
        {"the last line goes with the total", 12, 0, false, false, {"a11", "Total A"}},
        {"a repeated heading heads it", 12, 0, false, true, {"A", "a11", "Total A"}},
        {"inner totals printed after the line go too", 8, 0, true, false, {"in a7", "a7", "Sub a7", "Total A"}},
        {"a group of one line goes whole", 10, 1, false, false, {"B", "b0", "Total B"}},
        {"the grand total takes the last line and its group's total", 11, 0, false, false,
         {"a10", "Total A", "Grand Total"}, true},
    };
    // Each layout misses the 12,960 by just 40 twips. Twelve lines: 500 + 12000 + 500 = 13000.
    // Eight inner groups: 500 + 8 x 1500 + 500 = 13000. Groups of ten and one: 11000 + 500 + 1000
    // + 500 = 13000. With the grand total: 500 + 11000 + 500 + 1000 = 13000. So the last footer
    // alone fails to fit, and the test shows what it takes along.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TinyReport r({QStringLiteral("t.g1"), QStringLiteral("t.g2"), QStringLiteral("t.name"), QStringLiteral("t.amount"),
                      QStringLiteral("t.note"), QStringLiteral("t.g3")});
        r.section(QStringLiteral("Detail"), 1000);
        r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"));
        r.group(1, QStringLiteral("t.g1"), 500);
        r.field(QStringLiteral("GroupHeader1"), QStringLiteral("txtGroup"), QStringLiteral("t.g1"));
        // The footers show ready-made texts from t.note and t.g3 instead of sums, so the expected
        // page names each total directly, such as "Total A" or "Sub a7".
        r.field(QStringLiteral("GroupFooter1"), QStringLiteral("txtTotal"), QStringLiteral("t.note"));
        if (c.innerGroups) {
            // Each line 250 + 1000 + 250 high.
            r.group(2, QStringLiteral("t.g2"), 250);
            r.field(QStringLiteral("GroupHeader2"), QStringLiteral("txtIn"), QStringLiteral("t.g2"));
            r.field(QStringLiteral("GroupFooter2"), QStringLiteral("txtSub"), QStringLiteral("t.g3"));
        }
        if (c.grandTotal) {
            r.section(QStringLiteral("ReportFooter"), 1000);
            r.label(QStringLiteral("ReportFooter"), QStringLiteral("lblGrand"), QStringLiteral("Grand Total"));
        }
        r.report.repeatGroupHeaders = c.repeat;
        // Adds one line; its values follow the column order given above. The name is the group in
        // lower case with the line's number, so the twelfth line of A is a11. Without inner groups
        // t.g2 stays empty.
        const auto line = [&](const char* group, int i) {
            const QString name = QString::fromLatin1(group).toLower() + QString::number(i);
            r.row({group, c.innerGroups ? QStringLiteral("in ") + name : QString(), name, 1,
                   QStringLiteral("Total ") + QString::fromLatin1(group), QStringLiteral("Sub ") + name});
        };
        for (int i = 0; i < c.firstGroup; ++i)
            line("A", i);
        for (int i = 0; i < c.secondGroup; ++i)
            line("B", i);
        ASSERT_TRUE(r.run()) << r.error.toStdString();
        // The moved lines must not start a third page, and the total must not be squeezed onto
        // page 1.
        ASSERT_EQ(r.pages.size(), 2u);
        QStringList page2;
        for (const PageItem& item : r.pages[1].items)
            if (item.kind == PageItemKind::Text)
                page2 << item.text;
        EXPECT_EQ(page2, c.page2) << page2.join(u'|').toStdString();
        ASSERT_FALSE(r.pages[1].items.empty());
        EXPECT_EQ(r.pages[1].items.front().box.top(), 1440) << "from the top of the page's body";
    }
}

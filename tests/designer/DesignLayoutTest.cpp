/*
 * Checks the calculations behind the design surface: section captions and names, the stacking of
 * bands, scroll ranges and the printable width. The functions take plain numbers or a report
 * definition and return their result, so the tests share no state and need no order. Lengths are
 * in twips, 1440 to the inch, and most tests run a table whose case name is printed on failure.
 */
#include "reports/designer/DesignLayout.h"

#include "foundation/DBase.h"
#include "reports/model/ReportDef.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Collects the captions of a whole report, so that a misplaced one shows up in its context.
QStringList captions(int count)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << design::sectionCaption(i, count);
    return all;
}

TEST(DesignLayout, CaptionsByNumberOfGroupLevels)
{
    struct Case {
        const char* name;
        int count;
        QStringList expected;
    };
    // A report has five fixed sections and two for each group level: three groups give 5 + 2 * 3 =
    // 11. Footers run in the reverse order of the headers, so the innermost group closes first.
    const Case cases[] = {
        {"no groups", 5,
         {"Report Header", "Page Header", "Detail", "Report Footer", "Page Footer"}},
        {"one group", 7,
         {"Report Header", "Page Header", "Group Header1", "Detail", "Group Footer1", "Report Footer", "Page Footer"}},
        {"two groups", 9,
         {"Report Header", "Page Header", "Group Header1", "Group Header2", "Detail", "Group Footer2", "Group Footer1",
          "Report Footer", "Page Footer"}},
        {"three groups", 11,
         {"Report Header", "Page Header", "Group Header1", "Group Header2", "Group Header3", "Detail", "Group Footer3",
          "Group Footer2", "Group Footer1", "Report Footer", "Page Footer"}},
    };
    for (const Case& c : cases) {
        const QStringList got = captions(c.count);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.join(u'|').toStdString();
    }
    // With eleven sections the detail is at index 5, so index 6 is the footer of the innermost
    // group, number 3. Names have no spaces, unlike captions.
    EXPECT_EQ(design::sectionName(6, 11), QStringLiteral("GroupFooter3"));
    EXPECT_EQ(design::sectionName(0, 5), QStringLiteral("ReportHeader"));
}

TEST(DesignLayout, OnlyGroupBandsAreGroupSections)
{
    struct Case {
        const char* name;
        int index;
        int count;
        bool group;
    };
    // Group bands lie between the first two and last two sections, except for the detail in the
    // middle: with seven sections they are 2 and 4.
    const Case cases[] = {
        {"report header", 0, 7, false}, {"page header", 1, 7, false},  {"group header", 2, 7, true},
        {"detail", 3, 7, false},        {"group footer", 4, 7, true},  {"report footer", 5, 7, false},
        {"page footer", 6, 7, false},   {"detail of five", 2, 5, false}, {"third footer", 8, 11, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(design::isGroupSection(c.index, c.count), c.group) << c.name;
}

TEST(DesignLayout, FiveNewBandsStackWithTheirDragBars)
{
    const design::BandLayout layout = design::layoutBands({940, 940, 940, 940, 940});
    ASSERT_EQ(layout.bands.size(), 5);
    // Each band takes its height plus a 30 twip drag bar, and 30 more follow at the end: 5 * 970 +
    // 30 = 4880.
    EXPECT_EQ(layout.surfaceHeight, 5 * (940 + 30) + 30);
    for (int i = 0; i < 5; ++i) {
        const design::Band& band = layout.bands[i];
        EXPECT_EQ(band.top, i * 970) << "band " << i;
        EXPECT_EQ(band.labelTop, i * 970 + 25) << "band " << i;
        // Each drag bar fills the gap under its band; the last overlaps its band's foot.
        EXPECT_EQ(band.dragBarTop, i < 4 ? (i + 1) * 970 - 30 : i * 970 + 940 - 30) << "band " << i;
    }
}

TEST(DesignLayout, ASectionBelowTheLeastHeightIsLaidOutAtIt)
{
    // The least height is 10, so 0, 9 and -5 are raised to it while 10 and 11 stay.
    const design::BandLayout layout = design::layoutBands({0, 9, 10, 11, -5});
    const qint32 expected[] = {10, 10, 10, 11, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(layout.bands[i].height, expected[i]) << "band " << i;
    // The next band starts below the raised height, 10 + 30 = 40, not below the height passed in.
    EXPECT_EQ(layout.bands[1].top, 40);
}

TEST(DesignLayout, ScrollRangesRunAnInchAndAHalfPastTheSurface)
{
    struct Case {
        const char* name;
        qint32 surface;
        qint32 area;
        bool shown;
        qint32 maximum;
    };
    // The maximum is surface - area + 2160, and the bar is hidden when that is not positive: 10000
    // - 12159 + 2160 = 1 just shows it. The steps are whole-number divisions, so both are 0 there.
    const Case cases[] = {
        {"area exceeds by more than the overrun", 10000, 12161, false, 0},
        {"area exceeds by exactly the overrun", 10000, 12160, false, 0},
        {"area one twip short", 10000, 12159, true, 1},
        {"surface larger", 10080, 6000, true, 10080 - 6000 + 2160},
        {"beyond 16 bits", 60000, 3000, true, 60000 - 3000 + 2160},
    };
    for (const Case& c : cases) {
        const design::ScrollRange range = design::scrollRange(c.surface, c.area);
        EXPECT_EQ(range.shown, c.shown) << c.name;
        EXPECT_EQ(range.maximum, c.maximum) << c.name;
        EXPECT_EQ(range.smallStep, c.maximum / 4) << c.name;
        EXPECT_EQ(range.largeStep, c.maximum / 2) << c.name;
    }
}

TEST(DesignLayout, PrintableWidthByOrientationAndMargins)
{
    // Only needed to construct a ReportDef; no report is loaded or stored.
    DBase db;
    struct Case {
        const char* name;
        int orientation;
        double left;
        double right;
        qint32 width;
    };
    // Margins are inches taken off a page 12240 wide in portrait and 15840 in landscape: 12240 - 2
    // * 1080 = 10080. The tiny margin is about half a twip, and the width must still come out as
    // 12240 rather than being cut to 12239.
    const Case cases[] = {
        {"portrait, new report's margins", 1, 0.75, 0.75, 10080},
        {"landscape", 2, 0.75, 0.75, 15840 - 2160},
        {"half twips to even", 1, 0.0003472222, 0, 12240},
        {"no margins", 1, 0, 0, 12240},
    };
    for (const Case& c : cases) {
        ReportDef def(db);
        def.Orientation = c.orientation;
        def.LeftMargin = c.left;
        def.RightMargin = c.right;
        EXPECT_EQ(design::printableWidth(def), c.width) << c.name;
    }
}

} // namespace

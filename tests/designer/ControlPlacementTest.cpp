/*
 * Checks the geometry of the report designer's surface in twips: which section a height belongs
 * to, where a dropped or resized control ends up, and what its outline shows meanwhile. Surface
 * positions run down through all the sections, while a stored place is relative to its section's
 * top line, and `placeOf` converts from one to the other. The outline during a drag must match the
 * later drop, so both are computed from the same inputs and compared. Further tests cover a new
 * control's defaults, the texts shown for it, alignment, handles, and fitting controls onto a
 * narrower page.
 */
#include "DesignerFixture.h"

#include "foundation/Session.h"
#include "reports/designer/ControlPlacement.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::reports::design;

namespace {

/// Five sections of 940 twips: top lines 0, 970, 1940, 2910, 3880; drag
/// bars at 940, 1910, 2880, 3850 and (overlapping the last band) 4790.
BandLayout fiveBands()
{
    // Each top line is the previous one plus 940 and a bar of 30, so section 3 starts at 3 x 970 =
    // 2910. The last bar takes the final 30 twips of its own band instead: 3880 + 940 - 30 = 4790.
    return layoutBands({940, 940, 940, 940, 940});
}

// Values behave as if rounded to a whole twip before the step of 50 is applied: 99.6 counts as 100
// and stays there, while 149.4 counts as 149 and falls to 100. Below zero the remainder is dropped
// as well, so -80 gives -50 and not -100.
TEST(ControlPlacement, SnapsToTheGridDownwardsAndNegativesTowardsZero)
{
    struct Case {
        double value;
        qint32 snapped;
    };
    const Case cases[] = {{0, 0},     {49, 0},      {50, 50},   {149.4, 100}, {1234, 1200},
                          {-30, 0},   {-80, -50},   {-50, -50}, {99.6, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(snapToGrid(c.value), c.snapped) << "value " << c.value;
}

// A height belongs to the last top line at or above it, which gives a drag bar to the section over
// it: 950 is still section 0. The selected section matters just for heights above the surface, and
// the other rows pass a different one to show that it is ignored.
TEST(ControlPlacement, FindsTheSectionOfAHeight)
{
    const BandLayout bands = fiveBands();
    struct Case {
        const char* name;
        double y;
        int current;
        int section;
    };
    const Case cases[] = {
        {"inside the first band", 100, 3, 0},
        {"inside the third", 2000, 0, 2},
        {"in the drag bar under the first", 950, 4, 0},
        {"exactly on a top line: the section below it", 970, 4, 1},
        {"below the last top line", 4500, 0, 4},
        {"far below the surface", 90000, 0, 4},
        {"above the surface: the selected section", -40, 2, 2},
        {"above the surface, none selected: the first", -40, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sectionAtY(bands, c.y, c.current), c.section) << c.name;
}

// Both ends of a bar are excluded: 940 is still the band and 970 is already the next top line,
// leaving 941 to 969 for whole values. At 4800 the pointer counts as on the bar even though that
// height is also inside the last band.
TEST(ControlPlacement, TellsTheDragBars)
{
    const BandLayout bands = fiveBands();
    struct Case {
        double y;
        bool onBar;
    };
    const Case cases[] = {{939, false}, {940, false}, {941, true}, {969, true}, {970, false}, {4800, true}, {500, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isOnDragBar(bands, c.y), c.onBar) << "y " << c.y;
    // The inset is 50 below the section's top line: 1940 + 50.
    EXPECT_EQ(sectionInsetTop(bands, 2), 1990);
}

// A drop is worked out from the pointer less the point where the control was grabbed, then
// snapped, then held on the page. In the first row 1234 - 10 = 1224 gives 1200 and 1133 - 20 =
// 1113 gives 1100.
TEST(ControlPlacement, PlacesADrop)
{
    const BandLayout bands = fiveBands();
    // Seven inches at 1440 twips each.
    const qint32 Page = 10080;
    struct Case {
        const char* name;
        double x, y, grabX, grabY;
        qint32 height;
        int section;
        qint32 left, top;
        // The section's new height, measured from its top line, or empty when the control fits and
        // the height stays.
        std::optional<qint32> grown;
    };
    // Page limits win over the grid: 9950 - 10 snaps to 9900, but a control 1275 wide must start
    // at 8805 to end on the page. In the growing rows the section ends 20 below the control, so
    // section 1 becomes 1900 + 255 + 20 - 970 = 1205 high.
    const Case cases[] = {
        {"within a section, snapped down", 1234, 1133, 10, 20, 255, 1, 1200, 1100, std::nullopt},
        {"left of the canvas edge snaps towards 0", -20, 300, 10, 0, 255, 0, 0, 300, std::nullopt},
        {"further left stays on the page", -70, 300, 10, 0, 255, 0, 0, 300, std::nullopt},
        {"past the page's right edge ends at it", 9950, 300, 10, 0, 255, 0, Page - 1275, 300, std::nullopt},
        {"grabbed low near the page's top stays on it", 500, 40, 0, 150, 255, 0, 500, 0, std::nullopt},
        // The control's top 1952 lies in section 2 (top line 1940); its
        // outline's top, 15 above the snapped 1950, in the bar under
        // section 1 (1910 to 1940), so the top goes to the snapped place 50
        // below section 2's top line, where the outline showed it.
        {"top on a drag bar, dropped in the bar", 500, 1952, 0, 0, 255, 2, 500, 1950, std::nullopt},
        {"top on a drag bar, dropped below it", 500, 1960, 0, 0, 255, 2, 500, 1950, std::nullopt},
        // A control 10 below the detail's top line dragged sideways: its
        // outline's top lies in the bar above, yet it stays in the detail.
        {"a field at its section's top dragged sideways", 3000, 1950, 0, 0, 255, 2, 3000, 1950, std::nullopt},
        // Bottom 1900 + 255 reaches past the bar at 1910: section 1 ends 20 below the control.
        {"past the section's end grows it", 100, 1900, 0, 0, 255, 1, 100, 1900, 1900 + 255 + 20 - 970},
        {"a chart dropped low in the detail", 0, 2500, 0, 0, 3030, 2, 0, 2500, 2500 + 3030 + 20 - 1940},
    };
    for (const Case& c : cases) {
        const Drop d = dropAt(bands, c.x, c.y, c.grabX, c.grabY, 1275, c.height, Page, 0);
        EXPECT_EQ(d.section, c.section) << c.name;
        EXPECT_EQ(d.left, c.left) << c.name;
        EXPECT_EQ(d.top, c.top) << c.name;
        EXPECT_EQ(d.grownHeight, c.grown) << c.name;
        // The outline shown while dragging is where the control lands.
        EXPECT_EQ(dragOutline(bands, c.x, c.y, c.grabX, c.grabY, 1275, c.height, Page, 0),
                  outlineOf(Box{double(d.left), double(d.top), 1275, double(c.height)}))
            << c.name;
    }
    // The outline while dragging stands 15 outside the snapped control and 50 larger.
    EXPECT_EQ(dragOutline(bands, 1234, 1133, 10, 20, 1275, 255, Page, 0), (Box{1185, 1085, 1325, 305}));
    // A top snapped into the lower part of a bar (1480 to 1510, the next top
    // line 1510) goes below the bar, never to the top of the section above.
    const BandLayout lowBar = layoutBands({1480, 940, 940, 940, 940});
    // Taken as a plain height, 1505 would belong to section 0, as the bar counts with the band
    // above. The drop goes to section 1 instead, whose top line is 1510; 50 below that is 1560,
    // and the grid step under it is 1550.
    const Drop below = dropAt(lowBar, 500, 1505, 0, 0, 1275, 255, Page, 0);
    EXPECT_EQ(below.section, 1);
    EXPECT_EQ(below.top, 1550);
    EXPECT_EQ(dragOutline(lowBar, 500, 1505, 0, 0, 1275, 255, Page, 0), outlineOf(Box{500, 1550, 1275, 255}));
    // A control wider than the page starts at its left edge.
    EXPECT_EQ(dropAt(bands, 500, 300, 0, 0, Page + 500, 255, Page, 0).left, 0);
}

// The stored top is the shown top less the section's top line: 2000 - 1940 = 60. Rounding gives
// whole twips, so 1000.5 - 970 = 30.5 is stored as 31 and 1750.4 as 1750. No grid is applied here.
TEST(ControlPlacement, StoresWhereTheControlIsShown)
{
    const BandLayout bands = fiveBands();
    struct Case {
        const char* name;
        double top, left;
        Place place;
    };
    const Case cases[] = {
        {"in the detail", 2000, 300, {2, 60, 300}},
        {"on the page header's top line", 970, 0, {1, 0, 0}},
        {"half twips round to whole ones", 1000.5, 1750.4, {1, 31, 1750}},
    };
    for (const Case& c : cases) {
        const Place p = placeOf(bands, c.top, c.left, 0);
        EXPECT_EQ(p.section, c.place.section) << c.name;
        EXPECT_EQ(p.relTop, c.place.relTop) << c.name;
        EXPECT_EQ(p.relLeft, c.place.relLeft) << c.name;
    }
}

TEST(ControlPlacement, TheStatusOfALabelOfSeveralLinesStandsOnOneLine)
{
    // The status bar is one line high: a second line would be cut in half.
    for (const char* text : {"Prepared for\nthe client", "Prepared for\r\nthe client", "Prepared for\rthe client"}) {
        // Covers the three line endings; "\r\n" must become one space and not two.
        ReportControl label = newControl(ReportControlKind::Label, 0, 2);
        // Both texts get the same value, so the result does not depend on which of them the status
        // uses.
        label.Data = label.DataDesc = QString::fromLatin1(text);
        EXPECT_EQ(controlStatus(label), QStringLiteral("Text: Prepared for the client")) << text;
    }
}

// Data and description start out different for several kinds: a picture has no data but is
// described as "{None}", and the status takes the description.
TEST(ControlPlacement, ANewControlStartsFromItsKindsDefaults)
{
    struct Case {
        const char* name;
        ReportControlKind kind;
        // Counted from 0, while the name given to a label counts from 1: index 4 makes
        // "ReportControl5".
        int index;
        qint32 width, height;
        QString data, desc, status;
        qint32 topBorder, borderColor;
    };
    // Two kinds depart from the common 1275 by 285: a chart is larger and has its own border
    // colour, and a line is 50 high with a top border of 1.
    const Case cases[] = {
        {"text label", ReportControlKind::Label, 4, 1275, 285, "ReportControl5", "ReportControl5", "Text: ReportControl5", 0, 0},
        {"data field", ReportControlKind::DataField, 0, 1275, 285, "Unbound", "Unbound", "Field: Unbound", 0, 0},
        {"picture", ReportControlKind::Picture, 0, 1275, 285, "", "{None}", "Picture: {None}", 0, 0},
        {"chart", ReportControlKind::Chart, 0, 5955, 3030, "", "{None}", "Chart: {None}", 0, 0x800000},
        {"summary", ReportControlKind::Summary, 0, 1275, 285, "", "Unselected", "Summary: Unselected", 0, 0},
        {"report field", ReportControlKind::ReportField, 0, 1275, 285, "", "Unselected", "Report Info: Unselected", 0, 0},
        {"line", ReportControlKind::Line, 0, 1275, 50, "", "", "", 1, 0},
        {"math result", ReportControlKind::MathResult, 0, 1275, 285, "", "", "Mathmatical Operation: ", 0, 0},
    };
    for (const Case& c : cases) {
        const ReportControl n = newControl(c.kind, c.index, 2);
        EXPECT_EQ(n.ControlType, c.kind) << c.name;
        EXPECT_EQ(n.Width, c.width) << c.name;
        EXPECT_EQ(n.Height, c.height) << c.name;
        EXPECT_EQ(dataOf(n), c.data) << c.name;
        EXPECT_EQ(dataDescOf(n), c.desc) << c.name;
        EXPECT_EQ(controlStatus(n), c.status) << c.name;
        EXPECT_EQ(n.TopBorder, c.topBorder) << c.name;
        EXPECT_EQ(n.BorderColor, c.borderColor) << c.name;
        // Where it is shown: 30 below its section's label, 55 below the top line.
        EXPECT_EQ(n.RelTop, 55) << c.name;
        EXPECT_EQ(n.RelLeft, 30) << c.name;
        // The section passed as the last argument of `newControl`.
        EXPECT_EQ(n.ContainerIndex, 2) << c.name;
        EXPECT_EQ(n.FontName, QStringLiteral("Times New Roman")) << c.name;
        EXPECT_EQ(n.FontSize, 10) << c.name;
        EXPECT_FALSE(n.BOLD || n.Italics || n.Underline || n.Strikethrough || n.ThreeD || n.ShowLegend) << c.name;
        EXPECT_EQ(n.BackColor, 0xFFFFFF) << c.name;
    }
}

// Which text is shown depends on the kind: labels and math results show their data, summaries
// their description, and data fields their description in square brackets. Charts and lines show
// nothing even when both texts are set.
TEST(ControlPlacement, WhatAControlShows)
{
    CompanyInfo company;
    company.CompanyName = QStringLiteral("Harbour Advisers");
    company.companyphone = QStringLiteral("555 0100");
    struct Case {
        const char* name;
        ReportControlKind kind;
        QString data, desc, shown;
    };
    // An empty data text makes a data field "[Unbound]" even if a description is still there.
    // Report fields are looked up by their exact data: "CompanyName" gives the company's name,
    // whereas "companyname" finds nothing and falls back to the description.
    const Case cases[] = {
        {"label", ReportControlKind::Label, "Dear client", "", "Dear client"},
        {"data field", ReportControlKind::DataField, "clients.Surname", "Last Name", "[Last Name]"},
        {"data field without a field", ReportControlKind::DataField, "", "Last Name", "[Unbound]"},
        {"data field described Unbound", ReportControlKind::DataField, "Unbound", "Unbound", "[Unbound]"},
        {"summary without brackets", ReportControlKind::Summary, "SUM(x)", "Sum of x", "Sum of x"},
        {"summary unselected", ReportControlKind::Summary, "", "", "Unselected"},
        {"company name", ReportControlKind::ReportField, "CompanyName", "Company Name", "Harbour Advisers"},
        {"phone number", ReportControlKind::ReportField, "PhoneNumber", "Phone Number", "555 0100"},
        {"signature", ReportControlKind::ReportField, "Signature", "Signature", "Ann Adviser"},
        {"page number shows its description", ReportControlKind::ReportField, "PageNumber", "Page Number", "Page Number"},
        {"compared exactly", ReportControlKind::ReportField, "companyname", "Company Name", "Company Name"},
        {"math result", ReportControlKind::MathResult, "[A] + [B]", "", "[A] + [B]"},
        {"chart shows no text", ReportControlKind::Chart, "x", "Chart of x", ""},
        {"line shows no text", ReportControlKind::Line, "x", "y", ""},
    };
    for (const Case& c : cases) {
        ReportControl control;
        setKind(control, c.kind);
        control.Data = c.data;
        control.DataDesc = c.desc;
        EXPECT_EQ(shownText(control, company, QStringLiteral("Ann Adviser")), c.shown) << c.name;
    }
    ReportControl line;
    // The size is set before the kind on purpose, to show that choosing the line kind replaces a
    // height of 900 that was already there.
    line.Width = 2000;
    line.Height = 900;
    setKind(line, ReportControlKind::Line);
    EXPECT_EQ(line.Height, 50) << "a line is 50 high whatever it was";
    EXPECT_EQ(line.TopBorder, 1);
}

// The reference stays put and the control takes over one edge, middle or size from it. Alignment
// leaves the size alone, and sizing leaves the top left corner where it was.
TEST(ControlPlacement, LinesUpAndSizesOnTheReference)
{
    // A box lists left, top, width and height.
    const Box reference{1000, 2000, 2000, 300};
    const Box control{400, 1500, 500, 255};
    struct Case {
        const char* name;
        Arrange how;
        Box result;
    };
    // Centring gives 1000 + 2000 / 2 - 500 / 2 = 1750, and right edges meet at 1000 + 2000 - 500 =
    // 2500. The vertical middle, 2000 + 150 - 127.5, stays at 2022.5, so no rounding may happen at
    // this stage.
    const Case cases[] = {
        {"lefts", Arrange::Left, {1000, 1500, 500, 255}},
        {"centres", Arrange::Center, {1750, 1500, 500, 255}},
        {"rights", Arrange::Right, {2500, 1500, 500, 255}},
        {"tops", Arrange::Top, {400, 2000, 500, 255}},
        {"middles, halves kept", Arrange::Middle, {400, 2022.5, 500, 255}},
        {"bottoms", Arrange::Bottom, {400, 2045, 500, 255}},
        {"height", Arrange::Height, {400, 1500, 500, 300}},
        {"width", Arrange::Width, {400, 1500, 2000, 255}},
        {"both", Arrange::Both, {400, 1500, 2000, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrange(c.how, control, reference), c.result) << c.name;
}

// The frame starts 100 left of and 120 above the control and is 210 larger each way, which leaves
// 110 on the right and 90 at the bottom.
TEST(ControlPlacement, HandlesStandAroundTheControl)
{
    EXPECT_EQ(handleFrame({1000, 500, 1275, 285}), (Box{900, 380, 1485, 495}));
    const QList<QRect> handles = handleRects(1485, 495);
    ASSERT_EQ(handles.size(), 8);
    // Handle positions are relative to the frame and run column by column, each from top to
    // bottom; the middle column has no centre handle. The last column stands at 1485 - 100 = 1385
    // and the last row at 495 - 100 = 395, with the halves cut to 692 and 197.
    const QPoint corners[] = {{0, 0},     {0, 197},    {0, 395},    {692, 0},
                              {692, 395}, {1385, 0},   {1385, 197}, {1385, 395}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(handles[i].topLeft(), corners[i]) << "handle " << i;
        EXPECT_EQ(handles[i].size(), QSize(105, 105)) << "handle " << i;
    }
}

// Positions are relative to the frame, not to the surface. Opposite corners share a pointer, so
// the pointer alone does not tell which edge is held. A line cannot change its height, which
// leaves it sideways sizing at the corners and nothing along its top edge.
TEST(ControlPlacement, PointerOverAFrame)
{
    struct Case {
        const char* name;
        double x, y;
        bool line;
        SizePointer pointer;
    };
    // A frame 1485 by 495.
    const Case cases[] = {
        {"top right", 1450, 20, false, SizePointer::NorthEastSouthWest},
        {"bottom left", 20, 480, false, SizePointer::NorthEastSouthWest},
        {"bottom right", 1450, 480, false, SizePointer::NorthWestSouthEast},
        {"top left", 20, 20, false, SizePointer::NorthWestSouthEast},
        {"top middle", 700, 20, false, SizePointer::NorthSouth},
        {"left middle", 20, 250, false, SizePointer::WestEast},
        {"inside", 700, 250, false, SizePointer::Default},
        {"a line's corner sizes sideways", 1450, 20, true, SizePointer::WestEast},
        {"a line's top edge does nothing", 700, 20, true, SizePointer::Default},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizePointer(c.x, c.y, 1485, 495, c.line), c.pointer) << c.name;
}

// Sizing takes two steps: the press fixes which edges are held, then each pointer position yields
// an outline limited by the section and the page. The control is taken back from that outline on
// release.
TEST(ControlPlacement, SizesByTheHandles)
{
    // A control at 1000, 1200 of 1275 x 285 in the page header (top line 970, bar at 1910).
    const Box control{1000, 1200, 1275, 285};
    struct Case {
        const char* name;
        SizePointer pointer;
        // Relative to the control's frame, which starts at 900, 1080 here. A press at x 1440
        // therefore holds the right edge and one at 40 the left, though both rows use the same
        // pointer.
        double pressX, pressY, x, y;
        Box result;  // the control, after release
    };
    // The edge that is not held must not move. Dragging the left edge far to the right stops at
    // the least width of 50, against the right edge at 1000 + 1275 = 2275, so the control starts
    // at 2225. Downwards the limit is the bar: 1910 - 1200 = 710. Upwards it is the top line,
    // where the height becomes 1485 - 970 = 515.
    const Case cases[] = {
        {"right edge wider", SizePointer::WestEast, 1440, 250, 1940, 250, {1000, 1200, 1775, 285}},
        {"left edge wider", SizePointer::WestEast, 40, 250, -460, 250, {500, 1200, 1775, 285}},
        {"bottom lower", SizePointer::NorthSouth, 700, 450, 700, 550, {1000, 1200, 1275, 385}},
        {"bottom stops at the drag bar", SizePointer::NorthSouth, 700, 450, 700, 5000, {1000, 1200, 1275, 710}},
        {"top stops at the top line", SizePointer::NorthSouth, 700, 40, 700, -3000, {1000, 970, 1275, 515}},
        {"bottom-right both ways", SizePointer::NorthWestSouthEast, 1440, 450, 1540, 550, {1000, 1200, 1375, 385}},
        {"never below 50 by 50 from the right", SizePointer::NorthWestSouthEast, 1440, 450, -2000, -2000,
         {1000, 1200, 50, 50}},
        {"the left edge held keeps the right edge", SizePointer::WestEast, 40, 250, 3000, 250, {2225, 1200, 50, 285}},
        {"a press alone changes nothing", SizePointer::NorthEastSouthWest, 1440, 40, 1440, 40, control},
        // On a page 10080 wide.
        {"the right edge stops at the page's", SizePointer::WestEast, 1440, 250, 20000, 250, {1000, 1200, 9080, 285}},
        {"the left edge stops at the page's", SizePointer::WestEast, 40, 250, -5000, 250, {0, 1200, 2275, 285}},
    };
    for (const Case& c : cases) {
        const Sizing s = armSizing(c.pointer, c.pressX, c.pressY, control);
        const Box outline = sizingOutline(s, c.x, c.y, control, 970, 1910, 10080);
        EXPECT_EQ(controlOfOutline(outline), c.result) << c.name << " outline " << outline;
        // An outline is 50 larger than its control, so 100 here is the same limit as the least
        // control size of 50.
        EXPECT_GE(outline.width, 100) << c.name;
        EXPECT_GE(outline.height, 100) << c.name;
    }
    // No edge is held when the press lands inside the frame, away from its handles.
    EXPECT_EQ(armSizing(SizePointer::Default, 700, 250, control).edges, 0);
}

TEST(ControlPlacement, StatusTexts)
{
    // The default locale belongs to the whole process, so it is kept here and put back at the end.
    // The checks in between are not fatal ones, which means that a failing check still reaches the
    // restoring line.
    const QLocale regional;
    QLocale::setDefault(QLocale::c());
    struct Case {
        const char* name;
        Box box;
        const char* text;
    };
    // Twips are shown as inches with one decimal, left and top before width and height: 1275 /
    // 1440 = 0.885 reads 0.9 and 285 / 1440 = 0.198 reads 0.2.
    const Case cases[] = {
        {"an inch and a half inch", {1440, 720, 2880, 720}, "1.0 , 0.5 : 2.0 x 0.5"},
        {"zero shown", {0, 0, 1275, 285}, "0.0 , 0.0 : 0.9 x 0.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeStatus(c.box), QString::fromLatin1(c.text)) << c.name;
    EXPECT_EQ(multipleStatus(), QStringLiteral("Muliple Items Selected"));
    QLocale::setDefault(regional);
}

} // namespace

// Controls are moved per line of a section, and those whose heights overlap there count as one
// line. The page is 5000 wide in all rows, and a control moves left no further than is needed to
// end on it or clear its neighbour.
TEST(ControlPlacement, KeepsALinesControlsApartOnANarrowerPage)
{
    using Kept = std::optional<std::pair<qint32, qint32>>;
    struct Case {
        const char* name;
        // Each place lists section, top, height, left and width.
        std::vector<SectionPlace> controls;
        // One entry per control in the order given, not sorted by position: the new left and
        // width, or empty for a control that stays.
        std::vector<Kept> kept;
    };
    // In the row on order and gaps, 6500 moves to 4000 to end at 5000, and 5200 moves by the same
    // 2500 to 2700, keeping the gap of 300. A control that was already on the page moves less:
    // 3500 goes to 3000, just touching its neighbour at 4000. When two controls 3000 wide do not
    // fit, the left one stops at 0 and the overlap is accepted.
    const Case cases[] = {
        {"on the page: stays", {{2, 0, 240, 0, 1000}}, {std::nullopt}},
        {"wider than the page: as wide as it", {{2, 0, 240, 500, 6000}}, {Kept{{0, 5000}}}},
        {"a line keeps its order and gaps",
         {{2, 0, 240, 5200, 1000}, {2, 0, 240, 6500, 1000}, {2, 0, 240, 0, 1000}},
         {Kept{{2700, 1000}}, Kept{{4000, 1000}}, std::nullopt}},
        {"one on the page that would be covered steps clear",
         {{2, 0, 240, 3500, 1000}, {2, 0, 240, 5000, 1000}, {2, 0, 240, 1000, 1000}},
         {Kept{{3000, 1000}}, Kept{{4000, 1000}}, std::nullopt}},
        {"no room left: none goes left of the page",
         {{2, 0, 240, 3000, 3000}, {2, 0, 240, 6500, 3000}}, {Kept{{0, 3000}}, Kept{{2000, 3000}}}},
        {"controls overlapping before keep their overlap",
         {{2, 0, 240, 4500, 1000}, {2, 100, 240, 5000, 1000}}, {Kept{{4000, 1000}}, Kept{{4000, 1000}}}},
        {"other lines and sections end at the edge",
         {{2, 0, 240, 5000, 1000}, {2, 300, 240, 4500, 1000}, {3, 0, 240, 4500, 1000}},
         {Kept{{4000, 1000}}, Kept{{4000, 1000}}, Kept{{4000, 1000}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keptOnPage(c.controls, 5000), c.kept) << c.name;
}

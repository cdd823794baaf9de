/*
 * Checks how the bars between a design's sections are found, limited and dragged. The first test
 * runs the plain layout functions on three sections: a y is matched to a bar, the bottoms of the
 * controls give the limit, and band, drop and limit give the new height. The canvas test then
 * drags bars with mouse events on the page surface and reads the heights back from the report
 * definition. Its drags share one canvas, so each starts from the heights the one before it left.
 */
#include "DesignerFixture.h"

#include "reports/designer/DesignLayout.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/ReportDesign.h"
#include "reports/designer/ui/frmRptCtlConfig.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

TEST(DragBars, TheirPlacesLimitsAndTheHeightsTheyLeave)
{
    // Sections of 500, 300 and 400 twips: bands at 0, 530 and 860; bars at
    // 500, 830 and (the last overlapping its band) 1230.
    const design::BandLayout layout = design::layoutBands({500, 300, 400});
    struct BarCase {
        qint32 y;
        int bar;
    };
    for (const BarCase k : {BarCase{499, -1}, BarCase{500, 0}, BarCase{529, 0}, BarCase{530, -1}, BarCase{830, 1},
                            BarCase{1229, -1}, BarCase{1230, 2}, BarCase{1259, 2}, BarCase{1260, -1}})
        EXPECT_EQ(design::dragBarAt(layout, k.y), k.bar) << "y " << k.y;

    struct Case {
        const char* name;
        int section;
        QList<qint32> bottoms;  // RelTop + Height of the section's controls
        qint32 dropY;
        qint32 limit;
        qint32 height;
    };
    // The height is the drop, or the limit if that lies lower, less the band's top, and at least
    // 10: a drop at 600 against the limit 530 + 250 = 780 gives 250. The last bar overlaps its own
    // band by 30 twips, which are added back: 3000 - 860 + 30 = 2170.
    const Case cases[] = {
        {"no controls: down to the least height", 1, {}, 540, 530, 10},
        {"no controls: a drop above the section is held at its top line", 1, {}, 100, 530, 10},
        {"a control stops the bar at its bottom", 1, {200, 250}, 600, 780, 250},
        {"lower than the controls is free", 1, {200}, 900, 730, 370},
        {"a higher section", 0, {}, 900, 0, 900},
        {"the last bar into the grey area below the surface", 2, {}, 3000, 860, 2170},
    };
    for (const Case& k : cases) {
        const design::Band& band = layout.bands[k.section];
        const qint32 limit = design::dragBarLimit(band, k.bottoms);
        EXPECT_EQ(limit, k.limit) << k.name;
        EXPECT_EQ(design::droppedBarHeight(band, k.dropY, limit), k.height) << k.name;
    }
}

namespace {

class DragBarCanvasTest : public test::DesignerTest {
protected:
    void TearDown() override
    {
        // The canvas goes before the base class tears down, since its services point at the
        // fixture's groups and session.
        m_canvas.reset();
        DesignerTest::TearDown();
    }

    std::unique_ptr<ReportDesign> m_canvas;
};

QPoint surfacePixel(qint32 y)
{
    return ReportDesign::surfacePixels(600, y);
}

} // namespace

TEST_P(DragBarCanvasTest, ABarDraggedWithTheMouseSizesItsSectionNotAboveItsControls)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_canvas = std::make_unique<ReportDesign>(services());
    m_canvas->runPropertiesDialog = [](frmRptCtlConfig& d) {
        d.show();
        QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    };
    m_canvas->resize(1200, 800);
    m_canvas->show();
    ReportKind type{0};
    ASSERT_TRUE(m_canvas->NewReport(type, ReportGroupKind::Contact));
    QApplication::processEvents();
    ReportDesign& c = *m_canvas;
    QWidget* surface = c.pageSurface();
    const ReportDef& def = *c.document().rpt();

    // Section 1 holds a label 55 twips below its top, 285 high.
    c.SelectSection(1);
    c.tbAddTextControl();
    // Read only after the label is added, and copied, so that the expected places below stay those
    // from before the drag.
    const design::Band band = c.bands().bands[1];
    const qint32 bottom = band.top + 55 + 285;

    // Dragged far up: held at the label's bottom; the sizing line shows where.
    QTest::mousePress(surface, Qt::LeftButton, {}, surfacePixel(band.dragBarTop + 15));
    EXPECT_EQ(c.draggedBar(), 1);
    EXPECT_TRUE(c.sizingLine()->isVisible());
    QTest::mouseMove(surface, surfacePixel(band.top + 20));
    EXPECT_EQ(c.sizingLine()->y(), surface->y() + ReportDesign::surfacePixels(0, bottom).y());
    QTest::mouseRelease(surface, Qt::LeftButton, {}, surfacePixel(band.top + 20));
    EXPECT_EQ(c.draggedBar(), -1);
    EXPECT_FALSE(c.sizingLine()->isVisible());
    const qint32 held = def.Sections(1).Height;
    EXPECT_EQ(held, 55 + 285) << "the label still fits";
    EXPECT_TRUE(c.document().isChanged());

    // The last bar, dragged into the grey area below the page, makes the last section higher.
    const int last = c.sectionCount() - 1;
    const design::Band lastBand = c.bands().bands[last];
    const qint32 before = def.Sections(last).Height;
    QTest::mousePress(surface, Qt::LeftButton, {}, surfacePixel(lastBand.dragBarTop + 15));
    ASSERT_EQ(c.draggedBar(), last);
    // A point 600 twips below the surface, still sent to the surface, as Qt does while a button
    // pressed on a widget is held. The expectation is a lower bound, growth by more than 500, and
    // not an exact height.
    const QPoint below = surfacePixel(c.surfaceHeight() + 600);
    QTest::mouseMove(surface, below);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, below);
    EXPECT_GT(def.Sections(last).Height, before + 500);

    // Escape ends a drag with nothing changed.
    const qint32 height2 = def.Sections(2).Height;
    QTest::mousePress(surface, Qt::LeftButton, {}, surfacePixel(c.bands().bands[2].dragBarTop + 15));
    QTest::mouseMove(surface, surfacePixel(c.bands().bands[2].dragBarTop + 900));
    QTest::keyClick(&c, Qt::Key_Escape);
    EXPECT_EQ(c.draggedBar(), -1);
    // The button is still down after Escape. Its release, 900 twips below the bar, must not size
    // the section either.
    QTest::mouseRelease(surface, Qt::LeftButton, {}, surfacePixel(c.bands().bands[2].dragBarTop + 900));
    EXPECT_EQ(def.Sections(2).Height, height2);
}

TAVRELL_BOTH_ENGINES(DragBarCanvasTest);

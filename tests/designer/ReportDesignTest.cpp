/*
 * Drives the report design canvas through new, loaded and saved reports and checks its captions,
 * selection signals, section heights, drawn pixels and scroll bars. Tests that need a particular
 * layout first write a report with storeSections(), then open its cached definition on a widget
 * made by canvas(). That widget belongs to the fixture and is already shown, so mouse clicks,
 * grabs and visibility checks work on it. Heights and widths of reports are in twips while
 * rectangles and widget sizes are in pixels, at 15 twips to the pixel.
 */
#include "DesignerFixture.h"

#include "reports/designer/ui/ReportDesign.h"

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

class ReportDesignTest : public test::DesignerTest {
protected:
    void TearDown() override
    {
        // The canvas was built from services(), so it is destroyed before the base fixture is torn
        // down. Left to the member's own destructor, it would outlive that step.
        m_canvas.reset();
        DesignerTest::TearDown();
    }

    ReportDesign& canvas(QSize size = {900, 600})
    {
        // A second call in the same test replaces the canvas, so a reference returned earlier
        // dangles from here on.
        m_canvas = std::make_unique<ReportDesign>(services());
        m_canvas->resize(size);
        m_canvas->show();
        return *m_canvas;
    }

    /// The stored heights of a report of `count` sections.
    qint32 storeSections(const QList<qint32>& heights, int orientation = 1)
    {
        // The report may come with sections of its own; they are deleted from the front until none
        // remain, so the stored section indexes match the positions in heights.
        const qint32 id = storeReport(QStringLiteral("Sections"), Me, 0);
        ReportDef& def = cached(id);
        def.StartLoad();
        while (def.NumSections() > 0)
            def.DeleteSection(0);
        for (qint32 h : heights) {
            int at = -1;
            def.AddSection({.Height = h, .BackColor = 0xFFFFFF}, at);
        }
        def.Orientation = orientation;
        // A failed save is recorded but the id is still returned: the fatal ASSERT macros need a
        // function returning void.
        EXPECT_TRUE(def.Save(false, {}));
        return id;
    }

    static QStringList shownCaptions(const ReportDesign& c)
    {
        QStringList all;
        for (int i = 0; i < c.sectionCount(); ++i)
            all << c.sectionCaption(i);
        return all;
    }

    std::unique_ptr<ReportDesign> m_canvas;
};

TEST_P(ReportDesignTest, ANewReportShowsFiveBandsOnThePrintableWidth)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = canvas();
    // The spy is attached before the report is created so that it catches signals emitted during
    // NewReport().
    QSignalSpy addSection(&c, &ReportDesign::AddSectionEnabled);
    ReportKind type{0};
    ASSERT_TRUE(c.NewReport(type, ReportGroupKind::Contact));
    EXPECT_EQ(shownCaptions(c), (QStringList{"Report Header", "Page Header", "Detail", "Report Footer", "Page Footer"}));
    EXPECT_EQ(c.pageWidth(), 10080);
    EXPECT_EQ(c.surfaceHeight(), 4880);
    EXPECT_EQ(c.currentSection(), 0);
    ASSERT_FALSE(addSection.isEmpty());
    EXPECT_TRUE(addSection.last().at(0).toBool());

    // Drawn offscreen: the page surface is white, the design area around it grey.
    QApplication::processEvents();
    const QImage shot = c.designArea()->grab().toImage();
    const QRect detail = c.bandRect(2);
    EXPECT_EQ(shot.pixelColor(detail.center()), QColor(Qt::white));
    // QRect::right() is the last column inside the band, so this lands five pixels into the
    // surround. The page is 10080 / 15 = 672 pixels wide, which leaves grey to sample on a
    // 900-pixel canvas; the assertion below keeps the sample inside the image.
    const int beyond = detail.right() + 5;
    ASSERT_LT(beyond, shot.width());
    EXPECT_EQ(shot.pixelColor(beyond, detail.center().y()), QColor(0x80, 0x80, 0x80));
}

TEST_P(ReportDesignTest, ThreeGroupLevelsFillTheCanvas)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Eleven is the five basic bands plus a header and footer for each of three groups. Footers
    // close in reverse order around the detail band, and at this count adding a section must be
    // reported as disabled.
    const qint32 id = storeSections(QList<qint32>(11, 500));
    ReportDesign& c = canvas();
    QSignalSpy addSection(&c, &ReportDesign::AddSectionEnabled);
    ASSERT_TRUE(c.EditReport(cached(id)));
    EXPECT_EQ(shownCaptions(c),
              (QStringList{"Report Header", "Page Header", "Group Header1", "Group Header2", "Group Header3", "Detail",
                           "Group Footer3", "Group Footer2", "Group Footer1", "Report Footer", "Page Footer"}));
    ASSERT_FALSE(addSection.isEmpty());
    EXPECT_FALSE(addSection.last().at(0).toBool());
}

TEST_P(ReportDesignTest, ClickingABandOrItsLabelSelectsTheSection)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Seven sections make one group level: index 2 is the group header, 3 the detail and 4 the
    // group footer. Group commands are therefore expected for 2 and 4 but not for the other
    // sections clicked.
    const qint32 id = storeSections({400, 400, 400, 400, 400, 400, 400});
    ReportDesign& c = canvas();
    ASSERT_TRUE(c.EditReport(cached(id)));
    // Attached after loading, so signals from EditReport() are not counted.
    QSignalSpy group(&c, &ReportDesign::SectionCommandsEnabled);
    QSignalSpy shrink(&c, &ReportDesign::AutoShrinkState);
    struct Case {
        const char* name;
        int section;
        bool byLabel;
        bool groupCommands;
    };
    const Case cases[] = {
        {"group header by label", 2, true, true},   {"detail by label", 3, true, false},
        {"group footer by band", 4, false, true},   {"page header by band", 1, false, false},
        {"report footer by label", 5, true, false},
    };
    for (const Case& k : cases) {
        // Clearing here lets the size check below prove that one click emits the signal exactly
        // once. The shrink spy is not cleared; its check reads the latest state reported so far.
        group.clear();
        if (k.byLabel)
            QTest::mouseClick(c.sectionTray(), Qt::LeftButton, {}, c.labelRect(k.section).center());
        else
            QTest::mouseClick(c.designArea(), Qt::LeftButton, {}, c.bandRect(k.section).center());
        EXPECT_EQ(c.currentSection(), k.section) << k.name;
        ASSERT_EQ(group.size(), 1) << k.name;
        EXPECT_EQ(group.first().at(0).toBool(), k.groupCommands) << k.name;
        EXPECT_EQ(c.groupSectionSelected(), k.groupCommands) << k.name;
        ASSERT_FALSE(shrink.isEmpty()) << k.name;
        EXPECT_TRUE(shrink.last().at(0).toBool()) << k.name;
    }
}

TEST_P(ReportDesignTest, ASectionStoredBelowTheLeastHeightIsShownAndKeptAtIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeSections({300, 4, 300, 300, 300});
    ReportDesign& c = canvas();
    ASSERT_TRUE(c.EditReport(cached(id)));
    // The stored height of 4 must already read 10 in both the layout and the document before any
    // save, so the raise happens on loading. The query after tbSave() then checks that the raised
    // value reaches the database.
    EXPECT_EQ(c.bands().bands[1].height, 10);
    EXPECT_EQ(c.document().rpt()->Sections(1).Height, 10);
    ASSERT_TRUE(c.tbSave());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Height FROM rptcntls WHERE RptID = ? AND ctltype = 3 AND SectionID = 1"), {id})
                  .toInt(),
              10);
}

TEST_P(ReportDesignTest, ScrollBarsRunPastTheSurfaceOrHide)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        QList<qint32> heights;
        int orientation;
        QSize size;
        bool vertical;
        bool horizontal;
    };
    const Case cases[] = {
        {"small report on a large canvas", {300, 300, 300, 300, 300}, 1, {1200, 900}, false, false},
        {"landscape on a small canvas", {1000, 1000, 1000, 1000, 1000}, 2, {500, 300}, true, true},
        // Far beyond 16 bits of twips: the bar reaches the foot of the page.
        {"tall report", {20000, 20000, 20000, 300, 300}, 1, {1200, 600}, true, false},
    };
    for (const Case& k : cases) {
        const qint32 id = storeSections(k.heights, k.orientation);
        ReportDesign& c = canvas(k.size);
        ASSERT_TRUE(c.EditReport(cached(id))) << k.name;
        // Pending show and layout events must run first, since the expected ranges below are
        // computed from the design area's actual size.
        QApplication::processEvents();
        const qint32 areaHeight = c.designArea()->height() * 15;
        const qint32 areaWidth = c.designArea()->width() * 15;
        EXPECT_EQ(c.sbVertical->isVisible(), k.vertical) << k.name;
        EXPECT_EQ(c.sbHorizontal->isVisible(), k.horizontal) << k.name;
        if (k.vertical) {
            // The range is the part of the surface that does not fit, plus an overrun of 2160
            // twips, or 144 pixels. For example, a surface of 60000 twips in an area 500 pixels
            // high gives 60000 - 7500 + 2160 = 54660, with a single step of 13665 and a page step
            // of 27330.
            EXPECT_EQ(c.sbVertical->maximum(), c.surfaceHeight() - areaHeight + 2160) << k.name;
            EXPECT_EQ(c.sbVertical->singleStep(), c.sbVertical->maximum() / 4) << k.name;
            EXPECT_EQ(c.sbVertical->pageStep(), c.sbVertical->maximum() / 2) << k.name;
        }
        if (k.horizontal) {
            EXPECT_EQ(c.sbHorizontal->maximum(), c.pageWidth() - areaWidth + 2160) << k.name;
        }
        if (k.vertical) {
            // Scrolled to the end, the last band stands inside the area with the overrun below it.
            c.sbVertical->setValue(c.sbVertical->maximum());
            const QRect last = c.bandRect(c.sectionCount() - 1);
            EXPECT_GT(last.top(), 0) << k.name;
            EXPECT_LT(last.bottom(), c.designArea()->height()) << k.name;
            // A label starts 25 twips, about 1.67 pixels, below the top of its band. Both tops are
            // whole pixels, so a tolerance of 1 accepts a gap of 1 or 2 pixels and rejects 0 or 3.
            // Checking after scrolling shows that the tray moved together with the design area.
            EXPECT_NEAR(c.labelRect(c.sectionCount() - 1).top(), last.top() + 25.0 / 15, 1)
                << k.name << ": labels stay beside their bands";
        }
    }
}

// Tests written with TEST_P run only once their suite is instantiated with parameters, so the
// fixture has to be named here.
TAVRELL_BOTH_ENGINES(ReportDesignTest);

} // namespace

/*
 * Checks how controls are placed, selected, dragged, sized, aligned, deleted, stored and printed
 * on the design canvas. Most tests store a report, open it on a canvas kept by the fixture, send
 * mouse or key events or call a command, and then compare the control's settings, its widget and
 * the status texts. Settings hold places in twips relative to a section, widgets hold pixels on
 * the surface, and the band layout links the two. A canvas reference is good only until the
 * fixture's canvas is replaced or reset. The last tests need no database: they build a single
 * control widget over a document of their own and look at its pixels and signals.
 */
#include "DesignerFixture.h"

#include "catalog/FieldMap.h"

#include "foundation/AppMsgBox.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/ReportDesign.h"
#include "reports/designer/ui/frmReportDesign.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/ReportFieldSource.h"
#include "reports/render/ReportLayout.h"
#include "reports/render/ReportPaginator.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The counter is only a filter and does not own the widget. Qt drops the filter when the
    // counter is destroyed, so one made inside a loop counts for that pass alone.
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints as usual while it is counted.
        return false;
    }
};

// Holds one canvas at a time and offers helpers to open it on a stored or a new report, to press,
// hold and select as a user would, and to turn section places into canvas places. Tests that run
// several cases on a stored report open it afresh for each, so that no case sees the changes of
// another.
class PlacedControlsTest : public test::DesignerTest {
protected:
    void TearDown() override
    {
        // The canvas keeps services that point at the fixture's groups and session, so it has to
        // go first.
        m_canvas.reset();
        DesignerTest::TearDown();
    }

    ReportDesign& editing(qint32 id)
    {
        // Assigning builds the new canvas before the old one is destroyed. Tests that open a
        // second canvas therefore reset the first beforehand, and references taken from the old
        // one must not be used afterwards.
        m_canvas = std::make_unique<ReportDesign>(services());
        // A label's properties are confirmed as the dialog shows them.
        m_canvas->runPropertiesDialog = [](frmRptCtlConfig& d) {
            d.show();
            QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
        };
        m_canvas->resize(1200, 800);
        m_canvas->show();
        // A non-fatal check, since the fatal gtest macros return without a value and cannot be
        // used in a method that returns a reference. The test goes on even if the report did not
        // open.
        EXPECT_TRUE(m_canvas->EditReport(cached(id)));
        // Lets the pending show and layout events run, so that later presses meet widgets already
        // in place.
        QApplication::processEvents();
        return *m_canvas;
    }

    ReportDesign& newReport()
    {
        m_canvas = std::make_unique<ReportDesign>(services());
        // A label's properties are confirmed as the dialog shows them.
        m_canvas->runPropertiesDialog = [](frmRptCtlConfig& d) {
            d.show();
            QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
        };
        m_canvas->resize(1200, 800);
        m_canvas->show();
        // The report made here is not stored yet. Tests that save it queue a title in
        // m_propertyAnswers first, which the scripted properties dialog gives to the report.
        ReportKind type{0};
        EXPECT_TRUE(m_canvas->NewReport(type, ReportGroupKind::Contact));
        QApplication::processEvents();
        return *m_canvas;
    }

    /// The pixel of the surface at a canvas place in twips.
    static QPoint at(double x, double y) { return ReportDesign::surfacePixels(x, y) + QPoint(1, 1); }

    // Turns a control's section-relative place into one on the whole canvas, so that controls of
    // different sections can be compared. A label at 22 in the detail, whose top line is 760, is
    // at 782 here.
    static design::Box shownBox(const ReportDesign& c, const ReportControlWidget* w)
    {
        return design::boxOf(c.bands(), w->settings());
    }

    /// Stores a report of storeReport's five sections holding `controls`.
    qint32 storeControls(const QString& name, const QList<ReportControl>& controls)
    {
        // The report is first stored without controls to get its id, then saved again through the
        // cached definition with the given ones. Their order in the list is the index by which the
        // tests later ask the canvas for them.
        const qint32 id = storeReport(name, Me, 0);
        ReportDef& def = cached(id);
        def.StartLoad();
        EXPECT_TRUE(def.Save(false, controls));
        return id;
    }

    /// Presses on a control and holds it until the drag begins.
    static bool pressAndHold(ReportDesign& c, ReportControlWidget* w, QPoint inside = {2, 2})
    {
        QTest::mousePress(w, Qt::LeftButton, {}, inside);
        // The press only starts the hold timer. Waiting runs the event loop until the timer starts
        // the drag, and gives false after three seconds without one. The button stays down, so the
        // caller has to send the release.
        return QTest::qWaitFor([&] { return c.isDragging(); }, 3000);
    }

    /// Selects controls in order: the first by a plain press, the rest by Ctrl-presses.
    static void select(ReportDesign& c, const QList<ReportControlWidget*>& controls)
    {
        // The first press carries no modifier and so replaces whatever was selected; Ctrl on the
        // others adds to it. The last control in the list becomes the reference that the align and
        // size commands follow.
        for (int i = 0; i < controls.size(); ++i) {
            QTest::mousePress(controls[i], Qt::LeftButton, i ? Qt::ControlModifier : Qt::KeyboardModifiers{}, {2, 2});
            QTest::mouseRelease(controls[i], Qt::LeftButton, i ? Qt::ControlModifier : Qt::KeyboardModifiers{}, {2, 2});
        }
        // Leaves no hold timer running, which could otherwise start a drag when the caller next
        // processes events.
        c.dragTimer()->stop();
    }

    std::unique_ptr<ReportDesign> m_canvas;
};

TEST_P(PlacedControlsTest, EachAddCommandPlacesItsKindWhereTheStatusSaysAndStoresItThere)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = editing(storeReport(QStringLiteral("Adding"), Me, 0));
    struct Case {
        const char* name;
        ReportControlKind kind;
        qint32 width, height;
        const char* shown;
        const char* status;
    };
    // The sizes are whole pixels at 15 twips each: 1275 by 285 is 85 by 19. Only the line differs,
    // with a fixed height of 50. The shown text and the status text are separate expectations,
    // since a kind may show nothing on the page and still be named in the status.
    const Case cases[] = {
        {"text", ReportControlKind::Label, 1275, 285, "ReportControl1", "Text: ReportControl1"},
        {"data", ReportControlKind::DataField, 1275, 285, "[Unbound]", "Field: Unbound"},
        {"picture", ReportControlKind::Picture, 1275, 285, "", "Picture: {None}"},
        {"summary", ReportControlKind::Summary, 1275, 285, "Unselected", "Summary: Unselected"},
        {"math", ReportControlKind::MathResult, 1275, 285, "", "Mathmatical Operation: "},
        {"report field", ReportControlKind::ReportField, 1275, 285, "Unselected",
         "Report Info: Unselected"},
        {"line", ReportControlKind::Line, 1275, 50, "", ""},
    };
    int index = 0;
    for (const Case& k : cases) {
        // Each goes into the selected section: the detail here.
        QTest::mouseClick(c.sectionTray(), Qt::LeftButton, {}, c.labelRect(2).center());
        // Where the add commands place a control; what they ask is the
        // control properties dialog's.
        c.AddReportControl(k.kind);
        // Controls are numbered in the order they were added, so the index follows the cases.
        ReportControlWidget* w = c.control(index++);
        ASSERT_NE(w, nullptr) << k.name;
        const ReportControl& s = w->settings();
        EXPECT_EQ(s.ControlType, k.kind) << k.name;
        EXPECT_EQ(s.Width, k.width) << k.name;
        EXPECT_EQ(s.Height, k.height) << k.name;
        EXPECT_EQ(w->shownText(), QString::fromLatin1(k.shown)) << k.name;
        EXPECT_EQ(c.statusPanel(1), QString::fromLatin1(k.status)) << k.name;
        EXPECT_EQ(s.ContainerIndex, 2) << k.name;
        // Stored as shown: 55 below the section's top line, 30 from the left edge.
        EXPECT_EQ(s.RelTop, 55) << k.name;
        EXPECT_EQ(s.RelLeft, 30) << k.name;
        // The widget must stand where the stored place says: 30 twips are 2 pixels from the left,
        // and 55 is counted from the top line of the detail's band.
        EXPECT_EQ(w->geometry().topLeft(), ReportDesign::surfacePixels(30, c.bands().bands[2].top + 55)) << k.name;
        EXPECT_EQ(c.selection(), QList<ReportControlWidget*>{w}) << k.name;
        EXPECT_TRUE(c.controlSelected()) << k.name;
    }
    EXPECT_TRUE(c.document().isChanged());
    ASSERT_TRUE(c.tbSave());
    const qint32 id = c.document().rpt()->id();
    EXPECT_EQ(storedControls(id), 7);
    // Reads the rows themselves, so that the place is checked as stored and not only as the canvas
    // holds it. SectionID carries the same zero-based section as ContainerIndex. LEFT is a keyword
    // in SQL, hence the quoted column names.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND ctltype NOT IN (3, 8) "
                                         "AND \"top\" = 55 AND SectionID = 2 AND \"left\" = 30"),
                          {id})
                  .toInt(),
              7);
}

TEST_P(PlacedControlsTest, AChartGrowsALowSectionBeforeItIsShown)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = editing(storeReport(QStringLiteral("Chart"), Me, 0));
    const int section = 1;  // 400 twips high
    QTest::mouseClick(c.sectionTray(), Qt::LeftButton, {}, c.labelRect(section).center());
    c.tbAddChart();
    ReportControlWidget* chart = c.control(0);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->settings().BorderColor, 0x800000);
    // The section grows from 400 to 3135: the chart's height of 3030, the 55 above it and 50 left
    // below it.
    EXPECT_EQ(c.document().rpt()->Sections(section).Height, 3030 + 55 + 50);
    // Fetched after the chart is added, because the growth moves this section's bar and the bands
    // below it.
    const design::Band& band = c.bands().bands[section];
    EXPECT_LE(band.top + 55 + 3030, band.dragBarTop) << "the chart stands inside its band";
    EXPECT_EQ(c.statusPanel(1), QStringLiteral("Chart: {None}"));
}

TEST_P(PlacedControlsTest, AControlAddedAfterADeleteStartsClean)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    c.tbAddTextControl();
    // The pointer stays usable after the deletion below, which hides the widget and does not
    // destroy it.
    ReportControlWidget* first = c.control(0);
    ASSERT_NE(first, nullptr);
    // What a properties dialog would have set on it.
    first->setFontStyle(true, true, true, true);
    // Every value set here differs from what a new control starts with, so that one carried over
    // from the deleted control would show in the cases below.
    first->setData(QStringLiteral("Old text"));
    first->setDataDesc(QStringLiteral("Old description"));
    first->chartSettings().ThreeD = true;
    first->chartSettings().ChartGroup = QStringLiteral("clients.State");
    QTest::keyClick(&c, Qt::Key_Delete);
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(c.controlSelected());

    struct Case {
        const char* name;
        ReportControlKind kind;
        const char* data;
    };
    const Case cases[] = {{"a data field", ReportControlKind::DataField, "Unbound"},
                          {"a summary", ReportControlKind::Summary, ""},
                          {"a chart", ReportControlKind::Chart, ""}};
    for (const Case& k : cases) {
        c.AddReportControl(k.kind);
        ASSERT_EQ(c.selection().size(), 1) << k.name;
        const ReportControl& s = c.selection().first()->settings();
        // A new control gets a widget of its own; the hidden one is not taken up again.
        EXPECT_NE(c.selection().first(), first) << k.name;
        EXPECT_FALSE(s.BOLD || s.Italics || s.Underline || s.Strikethrough) << k.name;
        EXPECT_FALSE(s.ThreeD) << k.name;
        EXPECT_TRUE(s.ChartGroup.isEmpty()) << k.name;
        EXPECT_EQ(s.Data, QString::fromLatin1(k.data)) << k.name;
        EXPECT_NE(s.DataDesc, QStringLiteral("Old description")) << k.name;
        EXPECT_EQ(s.FontName, QStringLiteral("Times New Roman")) << k.name;
        EXPECT_EQ(s.FontSize, 10) << k.name;
    }
    // The deleted control is not stored.
    m_propertyAnswers << QStringLiteral("Clean start");
    ASSERT_TRUE(c.tbSave());
    // Four controls were made on this report and one was deleted, so three rows remain.
    EXPECT_EQ(storedControls(c.document().rpt()->id()), 3);
}

TEST_P(PlacedControlsTest, ANewControlPrintsWhereItWasPlaced)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = newReport();
    c.tbAddTextControl();  // in the report header, section 0
    m_propertyAnswers << QStringLiteral("Placed");
    ASSERT_TRUE(c.tbSave());
    const qint32 id = c.document().rpt()->id();

    QString error;
    // Takes the stored report through the group cache and runs it, so what was saved is printed
    // and not what the canvas still holds.
    const std::vector<ReportPage> pages = runLabels(cached(id), error);
    ASSERT_FALSE(pages.empty()) << error.toStdString();
    // The pointer leads into the first page's items and is good as long as the pages are. It stays
    // null if no text item matches, which the assertion after the loop catches.
    const PageItem* label = nullptr;
    for (const PageItem& item : pages.front().items)
        if (item.kind == PageItemKind::Text && item.text == QStringLiteral("ReportControl1"))
            label = &item;
    ASSERT_NE(label, nullptr);
    // The report header starts at the top margin (1 inch), the page at the left margin (0.75 inch).
    EXPECT_EQ(label->box.top(), 1440 + 55);
    EXPECT_EQ(label->box.left(), 1080 + 30);
}

TEST_P(PlacedControlsTest, PressesSelect)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Selecting"), Me, 3);  // labels in sections 0, 1, 2
    struct Case {
        const char* name;
        Qt::KeyboardModifiers first;   // a press on control 0 with these
        Qt::KeyboardModifiers second;  // then on `secondOn` with these
        int secondOn;
        int frames;
        bool armed;
        const char* panel1;
    };
    // A second control of -1 means there is no second press. The hold timer is armed only when the
    // last press acted plainly, so adding to the selection cannot begin a drag. Shift on a control
    // already selected enters it a second time, which is why one control gives two frames and
    // counts as several items.
    const Case cases[] = {
        {"a plain press selects one", {}, {}, 1, 1, true, "Text: Label 2"},
        {"Shift while nothing is selected acts plainly", Qt::ShiftModifier, {}, -1, 1, true, "Text: Label 1"},
        {"Ctrl adds a second frame", {}, Qt::ControlModifier, 1, 2, false, "Muliple Items Selected"},
        {"Shift on the selected control frames it again", {}, Qt::ShiftModifier, 0, 2, false, "Muliple Items Selected"},
    };
    for (const Case& k : cases) {
        ReportDesign& c = editing(id);
        // Attached before the first press, so that the last signal recorded belongs to the
        // selection under test.
        QSignalSpy arrange(&c, &ReportDesign::ArrangeEnabled);
        QTest::mousePress(c.control(0), Qt::LeftButton, k.first, {3, 3});
        if (k.secondOn >= 0) {
            QTest::mouseRelease(c.control(0), Qt::LeftButton, k.first, {3, 3});
            QTest::mousePress(c.control(k.secondOn), Qt::LeftButton, k.second, {3, 3});
        }
        EXPECT_EQ(int(c.handleFrames().size()), k.frames) << k.name;
        EXPECT_EQ(c.selection().size(), k.frames) << k.name;
        EXPECT_EQ(c.dragTimer()->isActive(), k.armed) << k.name;
        EXPECT_EQ(c.statusPanel(1), QString::fromLatin1(k.panel1)) << k.name;
        ASSERT_FALSE(arrange.isEmpty()) << k.name;
        EXPECT_EQ(arrange.last().at(0).toBool(), k.frames > 1) << k.name;
        // A 1440 by 240 label gets a frame of (1440 + 210) / 15 = 110 by (240 + 210) / 15 = 30
        // pixels. The place is shown in the second status panel for a single frame only.
        if (k.frames == 1) {
            // The frame stands 100 left of and 120 above its control, 210 wider and higher.
            const design::Box shown = shownBox(c, c.selection().first());
            EXPECT_EQ(c.handleFrames().first()->geometry(),
                      QRect(ReportDesign::surfacePixels(shown.left - 100, shown.top - 120),
                            QSize(int(std::floor((shown.width + 210) / 15)), int(std::floor((shown.height + 210) / 15)))))
                << k.name;
            EXPECT_EQ(c.statusPanel(2), design::placeStatus(shown)) << k.name;
        } else {
            EXPECT_TRUE(c.statusPanel(2).isEmpty()) << k.name;
        }
        // Ends the press still held. Without a second press this is control 0, which the maximum
        // of 0 and -1 gives.
        QTest::mouseRelease(c.control(std::max(0, k.secondOn)), Qt::LeftButton, k.second, {3, 3});
        c.dragTimer()->stop();
        m_canvas.reset();
    }
}

TEST_P(PlacedControlsTest, APressBetweenControlsOrOnTheGreyArea)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = editing(storeReport(QStringLiteral("Clearing"), Me, 2));
    struct Case {
        const char* name;
        bool onSurface;
        int section;  // selected afterwards
    };
    // The grey area changes no section. The 0 expected there comes from the plain press on control
    // 0 while selecting, since the case before left section 3 current.
    const Case cases[] = {{"between controls: the section under the pointer", true, 3},
                          {"on the grey area: only the selection ends", false, 0}};
    for (const Case& k : cases) {
        select(c, {c.control(0), c.control(1)});
        ASSERT_EQ(c.selection().size(), 2) << k.name;
        // Made after the selection, so it records only what the click itself reports.
        QSignalSpy deleteEnabled(&c, &ReportDesign::DeleteEnabled);
        if (k.onSurface) {
            QTest::mouseClick(c.pageSurface(), Qt::LeftButton, {}, at(5000, c.bands().bands[3].top + 200));
        } else {
            // Three pixels in from the corner of the design area. The assertion makes sure the
            // page does not reach that far, or the click would test the wrong case.
            const QPoint grey(c.designArea()->width() - 3, c.designArea()->height() - 3);
            ASSERT_FALSE(c.pageSurface()->geometry().contains(grey)) << k.name;
            QTest::mouseClick(c.designArea(), Qt::LeftButton, {}, grey);
        }
        EXPECT_TRUE(c.selection().isEmpty()) << k.name;
        // The first frame is kept and hidden when the selection ends, so it can still be asked for
        // here.
        EXPECT_TRUE(c.handleFrames().first()->isHidden()) << k.name;
        EXPECT_EQ(c.currentSection(), k.section) << k.name;
        ASSERT_FALSE(deleteEnabled.isEmpty()) << k.name;
        EXPECT_FALSE(deleteEnabled.last().at(0).toBool()) << k.name;
        EXPECT_TRUE(c.statusPanel(1).isEmpty() && c.statusPanel(2).isEmpty()) << k.name;
    }
}

TEST_P(PlacedControlsTest, AQuickClickSelectsWithoutDragging)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = editing(storeReport(QStringLiteral("Quick"), Me, 2));
    ReportControlWidget* w = c.control(1);
    // A copy and not a reference, as the settings are compared with it after the click.
    const ReportControl before = w->settings();
    QTest::mousePress(w, Qt::LeftButton, {}, {4, 4});
    EXPECT_TRUE(c.dragTimer()->isActive());
    QTest::mouseRelease(w, Qt::LeftButton, {}, {4, 4});
    EXPECT_FALSE(c.dragTimer()->isActive());
    // Runs the event loop for a while, so that a hold timer the release had failed to stop would
    // get the chance to start a drag.
    QTest::qWait(300);
    EXPECT_FALSE(c.isDragging());
    EXPECT_EQ(c.selection(), QList<ReportControlWidget*>{w});
    EXPECT_EQ(w->settings().RelTop, before.RelTop);
    EXPECT_EQ(w->settings().ContainerIndex, before.ContainerIndex);
    EXPECT_TRUE(w->isVisible());
}

TEST_P(PlacedControlsTest, DraggingMovesOnTheGridWithinAndAcrossSections)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Dragging"), Me, 1);  // a label in section 0 at 20, 0
    struct Case {
        const char* name;
        double x, y;      // the drop, canvas twips (the control grabbed at its top-left pixel, 15, 15)
        bool onSurface;
        int section;
        qint32 relTop, relLeft;
        std::optional<qint32> sectionHeight;
    };
    // Sections 300, 400, 500, 600, 700: top lines 0, 330, 760, 1290, 1920; the
    // control is grabbed 75 twips right of and 15 below its top-left corner.
    const Case cases[] = {
        {"within its section", 1275, 75, true, 0, 50, 1200, std::nullopt},
        {"into the detail", 3075, 975, true, 2, 190, 3000, std::nullopt},
        // The snapped top 1300 - 15 lies on the bar above the group footer:
        // the top goes to the snapped place 50 below that section's top line.
        {"onto a drag bar: next to the top line of the section found", 675, 1335, true, 3, 10, 600, std::nullopt},
        {"past the detail's end grows it", 75, 1125, true, 2, 340, 0, 1100 + 240 + 20 - 760},
        {"left of the canvas edge snaps towards 0", 45, 75, true, 0, 50, 0, std::nullopt},
        {"on the grey area: stays", 99999, 99999, false, 0, 20, 0, std::nullopt},
    };
    // The control's top-left is the drop less the grab, taken down to a multiple of 50. For the
    // drop into the detail, 3075 - 75 = 3000 and 975 - 15 = 960 becomes 950, which is 950 - 760 =
    // 190 in the section. Past the detail's end, 1110 becomes 1100, and the section grows to that
    // top plus the height of 240 and 20 more: 1360 - 760 = 600.
    for (const Case& k : cases) {
        ReportDesign& c = editing(id);
        ReportControlWidget* w = c.control(0);
        ASSERT_TRUE(pressAndHold(c, w, {5, 1})) << k.name;
        // While the drag lasts the outline stands for the control, which comes back on the
        // release.
        EXPECT_TRUE(w->isHidden()) << k.name;
        QWidget* target = k.onSurface ? c.pageSurface() : c.designArea();
        // Off the surface the case's coordinates are not used; the point is the corner of the
        // design area.
        const QPoint point = k.onSurface ? ReportDesign::surfacePixels(k.x, k.y)
                                         : QPoint(c.designArea()->width() - 2, c.designArea()->height() - 2);
        QTest::mouseMove(target, point);
        // The outline shows only while the pointer is over the page.
        EXPECT_EQ(c.outline()->isVisible(), k.onSurface) << k.name;
        QTest::mouseRelease(target, Qt::LeftButton, {}, point);
        EXPECT_FALSE(c.isDragging()) << k.name;
        EXPECT_TRUE(w->isVisible()) << k.name;
        EXPECT_FALSE(c.outline()->isVisible()) << k.name;
        const ReportControl& s = w->settings();
        EXPECT_EQ(s.ContainerIndex, k.section) << k.name;
        EXPECT_EQ(s.RelTop, k.relTop) << k.name;
        EXPECT_EQ(s.RelLeft, k.relLeft) << k.name;
        if (k.sectionHeight) {
            EXPECT_EQ(c.document().rpt()->Sections(k.section).Height, *k.sectionHeight) << k.name;
        }
        EXPECT_EQ(w->geometry().topLeft(),
                  ReportDesign::surfacePixels(s.RelLeft, c.bands().bands[s.ContainerIndex].top + s.RelTop))
            << k.name;
        EXPECT_EQ(c.selection(), QList<ReportControlWidget*>{w}) << k.name;
        // This holds for the drop on the grey area too: the control keeps its place, yet the
        // document counts as changed.
        EXPECT_TRUE(c.document().isChanged()) << k.name;
        m_canvas.reset();
    }
}

TEST_P(PlacedControlsTest, AFieldDraggedToTheSideStaysInItsSectionAndOnThePage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A field 10 below the detail's top line, as the factory reports place
    // their detail fields. Sections 300 to 700: the detail's top line 760,
    // the page 10080 wide.
    const qint32 id = storeControls(QStringLiteral("Edges"), {control(QStringLiteral("E-Mail"), 2, 10, 6000)});
    struct Case {
        const char* name;
        QPoint grab;      // pixels inside the control
        double x, y;      // the drop, canvas twips
        qint32 relTop, relLeft;
    };
    // The top 770 snaps to 750, whose outline lies on the bar above the
    // detail: 50 below the detail's top line, snapped, as the outline shows.
    const Case cases[] = {
        {"sideways", {5, 1}, 3075, 785, 40, 3000},
        {"past the page's right edge", {5, 1}, 10000, 785, 40, 10080 - 1440},
        {"grabbed at its right, past the left edge", {90, 1}, 300, 785, 40, 0},
    };
    // The drop at 785 less 15 gives 770, snapped to 750. From the detail's top line, 760 + 50 =
    // 810 snaps to 800, which is 40 in the section. To the right, 10000 - 75 = 9925 is held at
    // 10080 - 1440 = 8640, a limit that is not snapped. On the left, a grab 90 pixels in is 1350
    // twips, and 300 - 1350 is held at 0.
    for (const Case& k : cases) {
        ReportDesign& c = editing(id);
        ReportControlWidget* w = c.control(0);
        ASSERT_EQ(w->settings().ContainerIndex, 2) << k.name;
        ASSERT_TRUE(pressAndHold(c, w, k.grab)) << k.name;
        const QPoint point = ReportDesign::surfacePixels(k.x, k.y);
        QTest::mouseMove(c.pageSurface(), point);
        EXPECT_EQ(c.currentSection(), 2) << k.name;
        // Copied before the release, which hides the outline. It is compared below with the place
        // the control then takes.
        const QRect outline = c.outline()->geometry();
        QTest::mouseRelease(c.pageSurface(), Qt::LeftButton, {}, point);
        const ReportControl& s = w->settings();
        EXPECT_EQ(s.ContainerIndex, 2) << k.name;
        EXPECT_EQ(s.RelTop, k.relTop) << k.name;
        EXPECT_EQ(s.RelLeft, k.relLeft) << k.name;
        EXPECT_EQ(c.document().rpt()->Sections(1).Height, 400) << k.name << ": the section above keeps its height";
        // Wholly on the white page, inside the outline the drag showed.
        EXPECT_GE(w->geometry().left(), 0) << k.name;
        EXPECT_LE(w->geometry().right(), c.pageSurface()->width()) << k.name;
        EXPECT_TRUE(outline.contains(w->geometry())) << k.name;
        m_canvas.reset();
    }
}

TEST_P(PlacedControlsTest, HandlesSizeTheSingleSelection)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // 1440 x 240 labels in sections 0 to 4; the one in section 4 (700 high) is sized.
    const qint32 id = storeReport(QStringLiteral("Sizing"), Me, 5);
    struct Case {
        const char* name;
        bool line;
        bool both;          // two controls selected
        QPoint press, to;   // in the frame's pixels, relative to its bottom-right corner
        qint32 width, height;
    };
    // A drag from -3 to 27 is 30 pixels, or 450 twips; from -3 to 7 it is 150. The corner is the
    // last pixel of the 110 by 30 frame, at 109, 29, so a press at -107, -27 lands on pixel 2, 2,
    // the top-left handle. Dragged far left from there, the control stops at the page's edge and
    // gains the 400 it stood away from it.
    const Case cases[] = {
        {"the bottom-right handle", false, false, {-3, -3}, {27, 7}, 1440 + 450, 240 + 150},
        {"never smaller than 50 by 50", false, false, {-3, -3}, {-300, -300}, 50, 50},
        {"a line only in width", true, false, {-3, -3}, {27, 27}, 1440 + 450, 50},
        // The label stands at 400 on a page 10080 wide; its frame is 110 by 30 pixels.
        {"not past the page's right edge", false, false, {-3, -3}, {700, 7}, 10080 - 400, 240 + 150},
        {"not past the page's left edge", false, false, {-107, -27}, {-300, -27}, 1440 + 400, 240},
        {"nothing while two are selected", false, true, {-3, -3}, {27, 27}, 1440, 240},
    };
    for (const Case& k : cases) {
        ReportDesign& c = editing(id);
        ReportControlWidget* w = c.control(4);
        if (k.line)
            w->setControlType(ReportControlKind::Line);
        // Read after the kind is changed, because becoming a line sets the height. The drag must
        // leave that height alone, even though it goes 30 pixels down.
        const qint32 height = w->settings().Height;
        select(c, k.both ? QList<ReportControlWidget*>{w, c.control(3)} : QList<ReportControlWidget*>{w});
        // With two controls selected this is still the frame of the control under test, as it was
        // pressed first.
        vSelect* frame = c.handleFrames().first();
        const QPoint corner = frame->rect().bottomRight();
        QTest::mousePress(frame, Qt::LeftButton, {}, corner + k.press);
        QTest::mouseMove(frame, corner + k.to);
        if (!k.both) {
            EXPECT_TRUE(c.outline()->isVisible()) << k.name;
        }
        QTest::mouseRelease(frame, Qt::LeftButton, {}, corner + k.to);
        EXPECT_EQ(w->settings().Width, k.width) << k.name;
        EXPECT_EQ(w->settings().Height, k.line ? height : k.height) << k.name;
        EXPECT_TRUE(w->isVisible()) << k.name;
        m_canvas.reset();
    }
}

TEST_P(PlacedControlsTest, AligningAndSizingFollowTheLastSelected)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Aligning"), Me, 3);  // labels at left 0, 100, 200 in sections 0, 1, 2
    struct Case {
        const char* name;
        void (ReportDesign::*command)();
        qint32 left;   // of control 0 afterwards (canvas)
        qint32 width;
        int section;
    };
    // All labels are 1440 wide, so lining up the rights also puts control 0 at 200: 200 + 1440 -
    // 1440. Lining up the tops carries it to the reference's canvas place, which lies in the
    // detail, so its section changes from 0 to 2 while its left stays.
    const Case cases[] = {
        {"lefts", &ReportDesign::tbAlignLeft, 200, 1440, 0},
        {"rights", &ReportDesign::tbAlignRight, 200, 1440, 0},
        {"tops: into the detail", &ReportDesign::tbAlignTop, 0, 1440, 2},
        {"width", &ReportDesign::tbSizeWidth, 0, 1440, 0},
    };
    for (const Case& k : cases) {
        ReportDesign& c = editing(id);
        ReportControlWidget* a = c.control(0);
        ReportControlWidget* b = c.control(1);
        ReportControlWidget* ref = c.control(2);
        select(c, {a, b, ref});
        // Taken before the command, since the control selected last gives the measure and must not
        // move itself.
        const design::Box reference = shownBox(c, ref);
        (c.*k.command)();
        EXPECT_EQ(shownBox(c, ref), reference) << k.name << ": the reference stays";
        EXPECT_EQ(a->settings().RelLeft, k.left) << k.name;
        EXPECT_EQ(a->settings().Width, k.width) << k.name;
        EXPECT_EQ(a->settings().ContainerIndex, k.section) << k.name;
        EXPECT_EQ(c.selection().size(), 3) << k.name << ": the selection stays";
        m_canvas.reset();
    }
}

TEST_P(PlacedControlsTest, SizedAsAWideReferenceAControlStaysOnThePage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A label near the right edge of a page 10080 wide, and a reference 6000 wide.
    ReportControl wide = control(QStringLiteral("Wide"), 2, 300, 0);
    wide.Width = 6000;
    const qint32 id = storeControls(QStringLiteral("Wide"), {control(QStringLiteral("Near the edge"), 2, 20, 8000), wide});
    struct Case {
        const char* name;
        void (ReportDesign::*command)();
        qint32 left, width;
    };
    // Made 6000 wide at 8000, the label would end at 14000, so it is moved left to 10080 - 6000 =
    // 4080. Aligning the lefts changes no width and simply gives the reference's 0.
    const Case cases[] = {
        {"width", &ReportDesign::tbSizeWidth, 10080 - 6000, 6000},
        {"both", &ReportDesign::tbSizeBoth, 10080 - 6000, 6000},
        {"lefts: as before", &ReportDesign::tbAlignLeft, 0, 1440},
    };
    for (const Case& k : cases) {
        ReportDesign& c = editing(id);
        ReportControlWidget* a = c.control(0);
        // The wide label was stored second and is selected last, which makes it the reference.
        select(c, {a, c.control(1)});
        (c.*k.command)();
        EXPECT_EQ(a->settings().RelLeft, k.left) << k.name;
        EXPECT_EQ(a->settings().Width, k.width) << k.name;
        EXPECT_LE(a->geometry().right(), c.pageSurface()->width()) << k.name << ": shown on the page";
        m_canvas.reset();
    }
}

TEST_P(PlacedControlsTest, CentresMeetAndAMathResultMovedAcrossSectionsWarnsOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = editing(storeReport(QStringLiteral("Centres"), Me, 0));
    QTest::mouseClick(c.sectionTray(), Qt::LeftButton, {}, c.labelRect(2).center());
    c.AddReportControl(ReportControlKind::MathResult);
    ReportControlWidget* math = c.selection().first();
    math->setSize(500, 285);
    QTest::mouseClick(c.sectionTray(), Qt::LeftButton, {}, c.labelRect(0).center());
    c.tbAddTextControl();
    ReportControlWidget* reference = c.selection().first();
    reference->setSize(2000, 285);
    // The reference at left 1000: lined up by dragging it there is more than this test is about.
    reference->setRelLeft(1000);
    // The sizes and the left were assigned directly and not through the canvas's own commands, so
    // the layout is redone before the presses that follow.
    c.LayoutSections();
    select(c, {math, reference});
    c.tbAlignCenter();
    // The reference's centre is 1000 + 2000 / 2 = 2000, and half of the 500 wide control lies left
    // of it: 2000 - 250 = 1750. Centring moves a control sideways only, so it stays in the detail.
    EXPECT_EQ(math->settings().RelLeft, 1750);
    EXPECT_EQ(math->settings().ContainerIndex, 2);

    test::ScriptedMessages messages;
    // The selection outlives the centring, so the text control is still the reference. Its top is
    // 55 in section 0, and the math result follows it there from section 2, which is what brings
    // the warning.
    c.tbAlignTop();
    EXPECT_EQ(math->settings().ContainerIndex, 0);
    EXPECT_EQ(math->settings().RelTop, 55);
    // Exactly one message is expected, and the assertion also guards the call to first() below,
    // which needs a list that is not empty.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(), QStringLiteral("Moving a Math Operation control into a different section than "
                                                       "its component fields may invalidate the desired calculation!"));
}

TEST_P(PlacedControlsTest, TheDeleteKeyDeletesOnlyASelection)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = editing(storeReport(QStringLiteral("Deleting"), Me, 3));
    QTest::keyClick(&c, Qt::Key_Delete);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(c.control(i)->isVisible()) << "nothing selected, nothing deleted: " << i;
    select(c, {c.control(0), c.control(2)});
    QTest::keyClick(&c, Qt::Key_Delete);
    EXPECT_TRUE(c.control(0)->isHidden());
    EXPECT_TRUE(c.control(1)->isVisible());
    EXPECT_TRUE(c.control(2)->isHidden());
    EXPECT_TRUE(c.selection().isEmpty());
    ASSERT_TRUE(c.tbSave());
    // The hidden controls are left out when the report is saved, so one row of three remains.
    EXPECT_EQ(storedControls(c.document().rpt()->id()), 1);
}

TEST_P(PlacedControlsTest, ACommandOverThreeHundredControlsRepaintsOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = editing(storeReport(QStringLiteral("Many"), Me, 300));
    QList<ReportControlWidget*> all;
    for (int i = 0; i < 300; ++i)
        all << c.control(i);
    select(c, all);
    ASSERT_EQ(c.selection().size(), 300);
    // Delivers the repaints the selecting itself asked for, so that they are not counted with the
    // first command.
    QApplication::processEvents();
    struct Case {
        const char* name;
        void (ReportDesign::*command)();
    };
    const Case cases[] = {{"align lefts", &ReportDesign::tbAlignLeft}, {"same width", &ReportDesign::tbSizeBoth},
                          {"delete", &ReportDesign::tbDeleteControl}};
    for (const Case& k : cases) {
        PaintCounter paints(c.pageSurface());
        (c.*k.command)();
        // Qt merges the updates a command asks for into one paint delivered by the event loop. A
        // count above 1 would mean that the command painted in between, and 0 that the surface was
        // not repainted.
        QApplication::processEvents();
        EXPECT_EQ(paints.count, 1) << k.name;
    }
    // The two labels began at 0 and 100 * (299 % 50) = 4900. The widgets can still be read after
    // the deletion, which only hid them.
    EXPECT_EQ(c.control(0)->settings().RelLeft, c.control(299)->settings().RelLeft);
}

TEST_P(PlacedControlsTest, FontSizesAreStoredExactly)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportDesign& c = editing(storeReport(QStringLiteral("Fonts"), Me, 1));
    // A size with a fraction, which a column or a conversion in whole points would lose.
    c.control(0)->setFontSize(9.75);
    ASSERT_TRUE(c.tbSave());
    const qint32 id = c.document().rpt()->id();
    m_canvas.reset();
    ReportDesign& again = editing(id);
    EXPECT_EQ(again.control(0)->settings().FontSize, 9.75);
    // A row an older build wrote in whole points reads as those points.
    db().Execute(QStringLiteral("UPDATE rptcntls SET FontSize = 12 WHERE RptID = ? AND ctltype = 0"), {id});
    // The update went straight to the table, past the cached definitions, so the group is read
    // again by force before the report is opened.
    m_groups->LoadReportGroup(ReportGroupKind::Contact, true);
    m_canvas.reset();
    EXPECT_EQ(editing(id).control(0)->settings().FontSize, 12.0);
}

TEST_P(PlacedControlsTest, TheWindowsControlsMenuCarriesTheCommandsOut)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The window brings its own canvas, so the fixture's stays empty. As a local it is destroyed
    // when the test ends, before the fixture whose services it uses.
    frmReportDesign w(services());
    ASSERT_TRUE(w.ReportDesign1->EditReport(cached(storeReport(QStringLiteral("Menus"), Me, 0))));
    // The window has to be active, since Qt gives keyboard shortcuts to the active window only.
    ASSERT_TRUE(test::showActive(&w));
    ReportDesign& c = *w.ReportDesign1;
    // The added text and data field are confirmed as their dialogs offer them.
    auto clients = std::make_shared<catalog::FieldMap>();
    clients->TableName = QStringLiteral("clients");
    clients->TableDesc = QStringLiteral("Contacts");
    clients->AddField(QStringLiteral("Name"), QStringLiteral("Name"), 0);
    // The data field's dialog needs a field to offer. With this one map, accepting it unchanged
    // gives clients.Name, which is checked below.
    c.AddMap(clients);
    int dialogs = 0;
    c.runPropertiesDialog = [&](frmRptCtlConfig& d) {
        ++dialogs;
        d.show();
        QTest::mouseClick(d.cmdOkay, Qt::LeftButton);
    };
    EXPECT_FALSE(w.item(DesignCommand::DeleteControls)->isEnabled());
    EXPECT_FALSE(w.item(DesignCommand::AlignLeft)->isEnabled());
    w.item(DesignCommand::AddText)->trigger();
    w.toolbarClick(QStringLiteral("Data"));
    // The three controls come by three ways: a menu item, a toolbar button and a shortcut. The
    // line added here is selected alone afterwards, so it can be deleted but not aligned.
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(c.document().controls().size(), 3);
    EXPECT_EQ(dialogs, 2) << "a line asks nothing";
    EXPECT_EQ(c.control(1)->settings().Data, QStringLiteral("clients.Name"));
    EXPECT_TRUE(w.item(DesignCommand::DeleteControls)->isEnabled());
    EXPECT_FALSE(w.item(DesignCommand::AlignLeft)->isEnabled()) << "one control selected";
    select(c, {c.control(0), c.control(1)});
    EXPECT_TRUE(w.item(DesignCommand::AlignLeft)->isEnabled());
    EXPECT_TRUE(w.button(QStringLiteral("Width"))->isEnabled());
    // Made wider than the other control, so that the Width button has something to change. It goes
    // back to 1275, the width of the control selected last.
    c.control(0)->setSize(3000, 285);
    w.toolbarClick(QStringLiteral("Width"));
    EXPECT_EQ(c.control(0)->settings().Width, 1275) << "sized as the control selected last";
    QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(c.control(0)->isHidden());
    EXPECT_TRUE(c.control(1)->isHidden());
    EXPECT_TRUE(c.control(2)->isVisible());
    EXPECT_FALSE(w.item(DesignCommand::DeleteControls)->isEnabled());
    test::ScriptedMessages messages;
    // The design was changed and not saved, so closing the window asks about it. The answer has to
    // be queued before the close.
    messages.answer(vbNo);
    w.close();
}

TAVRELL_BOTH_ENGINES(PlacedControlsTest);

} // namespace

namespace {

TEST(ReportControlWidget, ALabelOfSeveralLinesShowsThemAsItPrints)
{
    struct Case {
        const char* text;
        bool secondLine; // ink below the first line, as the report prints it
    };
    // The second text has no line break and must leave the lower rows blank, so it is not carried
    // over onto a second line either.
    for (const Case k : {Case{"Prepared for\nthe client", true}, Case{"Prepared for the client", false}}) {
        DesignDocument document({});
        // The widget works on the document's entry 0, which has to exist before the widget is
        // made.
        document.controls().append({.settings = design::newControl(ReportControlKind::Label, 0, 0), .visible = true});
        QWidget surface;
        surface.resize(400, 300);
        // Declared after its parent, so that it is destroyed first and takes itself off the
        // parent, which would otherwise try to delete an object on the stack.
        ReportControlWidget w(document, 0, nullptr, &surface);
        w.setData(QString::fromLatin1(k.text));
        w.setFontName(QStringLiteral("Arial"));
        w.setFontSize(10);
        w.setGeometry(10, 10, 85, 40);
        surface.show();
        const QImage shot = w.grab().toImage();
        // A pixel darker than middle grey counts as ink. The search covers rows 22 to 33 of the 40
        // and stops at the first hit.
        bool ink = false;
        // Between the corner marks, below the height of one line.
        for (int y = 22; y < shot.height() - 6 && !ink; ++y)
            for (int x = 6; x < shot.width() - 6 && !ink; ++x)
                ink = qGray(shot.pixel(x, y)) < 128;
        EXPECT_EQ(ink, k.secondLine) << k.text;
    }
}

TEST(ReportControlWidget, AWhiteBackgroundLetsTheSectionsColourThroughAsItPrints)
{
    struct Case {
        qint32 backColor;
        QColor shown;
    };
    // The report prints a white control background as none.
    for (const Case k : {Case{0xFFFFFF, QColor(Qt::yellow)}, Case{0xFF0000, QColor(Qt::blue)}}) {
        // Colours carry blue in the highest byte, so 0xFF0000 is shown as blue and not as red.
        DesignDocument document({});
        document.controls().append({.settings = design::newControl(ReportControlKind::Label, 0, 0), .visible = true});
        QWidget surface;
        QPalette yellow = surface.palette();
        yellow.setColor(QPalette::Window, Qt::yellow);
        surface.setPalette(yellow);
        surface.setAutoFillBackground(true);
        surface.resize(400, 300);
        ReportControlWidget w(document, 0, nullptr, &surface);
        w.setData(QStringLiteral("A"));
        w.setBackColor(k.backColor);
        w.setGeometry(10, 10, 85, 40);
        surface.show();
        // The surface is grabbed and not the control, so that the parent's yellow shows wherever
        // the control paints no background.
        const QImage shot = surface.grab().toImage();
        // Inside the box, below its one line of text and clear of the corner marks.
        EXPECT_EQ(shot.pixelColor(10 + 40, 10 + 30), k.shown) << k.backColor;
    }
}

TEST(ReportControlWidget, WhichAssignmentsAndMouseEventsRaiseChanged)
{
    DesignDocument document({});
    document.controls().append({.settings = design::newControl(ReportControlKind::Label, 0, 0), .visible = true});
    QWidget surface;
    surface.resize(400, 300);
    ReportControlWidget w(document, 0, nullptr, &surface);
    w.setGeometry(10, 10, 85, 19);
    surface.show();
    QSignalSpy changed(&w, &ReportControlWidget::Changed);
    struct Case {
        const char* name;
        std::function<void()> assign;
        int raised;
    };
    // Setting the same content again still raises the signal, so the setters do not compare with
    // the old value. The place in the section and the chart settings raise none, and code that
    // changes them has to report the change itself. A click raises two, one for the press and one
    // for the release.
    const Case cases[] = {
        {"kind", [&] { w.setControlType(ReportControlKind::Label); }, 1},
        {"content", [&] { w.setData(QStringLiteral("Total")); }, 1},
        {"the same content again", [&] { w.setData(QStringLiteral("Total")); }, 1},
        {"description", [&] { w.setDataDesc(QStringLiteral("Total")); }, 1},
        {"back colour", [&] { w.setBackColor(0xEEEEEE); }, 1},
        {"borders", [&] { w.setBorders(1, 1, 2, 3); }, 1},
        {"font size", [&] { w.setFontSize(9.75); }, 1},
        {"font colour", [&] { w.setFontColor(0x0000FF); }, 1},
        {"section", [&] { w.setContainerIndex(2); }, 1},
        {"size", [&] { w.setSize(2000, 300); }, 1},
        {"top in the section", [&] { w.setRelTop(300); }, 0},
        {"left", [&] { w.setRelLeft(300); }, 0},
        {"a chart setting", [&] { w.chartSettings().ThreeD = true; }, 0},
        {"a click: press and release", [&] { QTest::mouseClick(&w, Qt::LeftButton, {}, {3, 3}); }, 2},
        {"a move", [&] { QTest::mouseMove(&w, {5, 5}); }, 0},
    };
    for (const Case& k : cases) {
        // The cases run on one widget and build on each other, so the count is cleared for each.
        // The values they leave behind are checked after the loop.
        changed.clear();
        k.assign();
        EXPECT_EQ(changed.size(), k.raised) << k.name;
    }
    EXPECT_EQ(w.settings().FontSize, 9.75);
    EXPECT_EQ(w.settings().Data, QStringLiteral("Total"));
    // A system colour is no colour a report prints: it reads as white.
    w.setBackColor(-2147483643);
    EXPECT_EQ(w.settings().BackColor, 0xFFFFFF);
    // A line keeps no content.
    w.setControlType(ReportControlKind::Line);
    // The description was set to Total above, yet it reads empty once the control is a line. The
    // height, last set to 300, becomes the line's fixed 50.
    w.setData(QStringLiteral("Ignored"));
    EXPECT_EQ(w.DataDesc(), QString());
    EXPECT_EQ(w.settings().Height, 50);
}

} // namespace

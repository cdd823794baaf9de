#include "DesignerFixture.h"

#include "reports/designer/PageSetup.h"
#include "reports/designer/ui/ReportDesign.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/designer/ui/frmRptPageSetup.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

TEST(PageSetupMargins, TheFirstInvalidBoxInTheOrderTopBottomLeftRight)
{
    struct Case {
        const char* name;
        std::array<QString, 4> texts;
        int orientation;
        int invalid;
    };
    const Case cases[] = {
        {"a new report's margins", {"1", "1", "0.75", "0.75"}, 1, -1},
        {"99.9 is a margin but leaves no page", {"99.9", "1", "1", "1"}, 1, 1},
        {"100", {"1", "100", "1", "1"}, 1, 1},
        {"0", {"1", "1", "0", "1"}, 1, 2},
        {"negative", {"-1", "1", "1", "1"}, 1, 0},
        {"not a number", {"1", "1", "1", "abc"}, 1, 3},
        {"empty", {"1", "1", "", "1"}, 1, 2},
        {"bottom and left both invalid: bottom first", {"1", "x", "", "1"}, 1, 1},
        {"sides leaving exactly an inch", {"1", "1", "3.75", "3.75"}, 1, -1},
        {"sides leaving less than an inch", {"1", "1", "3.75", "3.76"}, 1, 3},
        {"the same sides in landscape", {"1", "1", "3.75", "3.76"}, 2, -1},
        {"top and bottom leaving less than an inch in landscape", {"4", "3.6", "1", "1"}, 2, 1},
        {"top and bottom fitting in portrait", {"4", "3.6", "1", "1"}, 1, -1},
    };
    for (const Case& k : cases) {
        const design::MarginEntry entry = design::readMargins(k.texts, k.orientation);
        EXPECT_EQ(entry.invalidBox, k.invalid) << k.name;
    }
    EXPECT_EQ(design::marginText(1), QStringLiteral("1"));
    EXPECT_EQ(design::marginText(0.75), QStringLiteral("0.75"));
    struct Width {
        int orientation;
        double left;
        double right;
        qint32 width;
    };
    for (const Width w : {Width{1, 1, 1, 9360}, Width{2, 1, 1, 12960}, Width{1, 0.75, 0.75, 10080},
                          Width{3, 1, 1, 12960}})
        EXPECT_EQ(design::printableWidth(w.orientation, w.left, w.right), w.width) << w.orientation;
}

// The page a report is designed on is the paper it runs on: margins that
// left less than an inch of an A5 sheet (or none at all) were taken since
// they fitted Letter, and the report ran past the sheet's edge.
TEST(PageSetupMargins, TheRoomLeftIsMeasuredOnThePaperChosen)
{
    constexpr int Letter = 1;
    constexpr int A4 = 9;
    constexpr int A5 = 11;
    struct Case {
        const char* name;
        std::array<QString, 4> texts;
        int orientation;
        int paper;
        int invalid;
    };
    const Case cases[] = {
        {"A5, half an inch each side", {"0.5", "0.5", "0.5", "0.5"}, 1, A5, -1},
        {"sides wider than A5", {"1", "1", "3.5", "3.5"}, 1, A5, 3},
        {"the same sides on the printer's paper", {"1", "1", "3.5", "3.5"}, 1, 0, -1},
        {"the same sides on Letter", {"1", "1", "3.5", "3.5"}, 1, Letter, -1},
        {"top and bottom leaving less than an inch of A4 across", {"4", "3.3", "1", "1"}, 2, A4, 1},
        {"the same on Letter across", {"4", "3.3", "1", "1"}, 2, Letter, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(design::readMargins(k.texts, k.orientation, k.paper).invalidBox, k.invalid) << k.name;
    struct Width {
        int orientation;
        int paper;
        qint32 width;
    };
    // A5 is 148 mm across (8,391 twips), A4 297 mm long (16,838 twips).
    for (const Width w : {Width{1, A5, 8391 - 1440}, Width{2, A4, 16838 - 1440}, Width{1, 0, 12240 - 1440},
                          Width{2, Letter, 15840 - 1440}})
        EXPECT_EQ(design::printableWidth(w.orientation, 0.5, 0.5, w.paper), w.width) << w.paper;
}

namespace {

/// OK clicked on margins the dialog refuses: it says so, stays open and puts the focus in `box`.
void expectRefused(frmRptPageSetup& d, QLineEdit* box)
{
    test::ScriptedMessages messages;
    messages.answer(vbOK);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), (QStringList{"Invalid margin value"}));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.Cancel());
    EXPECT_EQ(QApplication::focusWidget(), box);
}

} // namespace

TEST(PageSetupDialog, ARefusedMarginKeepsTheDialogOpenWithTheFocusInItsBox)
{
    frmRptPageSetup d;
    d.setMargins({1, 1, 0.75, 0.75});
    d.setPaperOrientation(2);
    d.setPaperSize(0);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.Text1[2]->text(), QStringLiteral("0.75"));
    EXPECT_TRUE(d.optLandscape->isChecked());
    EXPECT_TRUE(d.imgOrientation->property("landscape").toBool());
    EXPECT_EQ(d.cmbPaperSize->currentText(), QStringLiteral("Default"));
    EXPECT_FALSE(d.cmbPaperSize->isEditable()) << "the paper is chosen, not typed";
    EXPECT_EQ(d.property("helpContext").toInt(), frmRptPageSetup::HelpContext);

    d.Text1[1]->setText(QStringLiteral("x"));
    d.Text1[2]->clear();
    expectRefused(d, d.Text1[1]);

    d.Text1[1]->setText(QStringLiteral("1.5"));
    d.Text1[2]->setText(QStringLiteral("0.5"));
    QTest::mouseClick(d.optPortrait, Qt::LeftButton);
    EXPECT_FALSE(d.imgOrientation->property("landscape").toBool());
    d.cmbPaperSize->setCurrentIndex(5);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d.Cancel());
    EXPECT_EQ(d.margins(), (design::Margins{1, 1.5, 0.5, 0.75}));
    EXPECT_EQ(d.PaperOrientation(), 1);
    EXPECT_EQ(d.PaperSize(), 5);
}

TEST(PageSetupDialog, SidesTooWideForThePaperChosenAreRefused)
{
    frmRptPageSetup d;
    d.setMargins({1, 1, 3.5, 3.5});
    d.setPaperOrientation(1);
    d.setPaperSize(0);
    d.show();
    QApplication::processEvents();
    d.cmbPaperSize->setFocus();
    QTest::keyClicks(d.cmbPaperSize, QStringLiteral("A5"));
    ASSERT_EQ(d.cmbPaperSize->currentText(), QStringLiteral("A5"));
    expectRefused(d, d.Text1[3]);

    // Letter, next after the printer's own paper, leaves an inch and a half between them.
    d.cmbPaperSize->setFocus();
    QTest::keyClick(d.cmbPaperSize, Qt::Key_Home);
    QTest::keyClick(d.cmbPaperSize, Qt::Key_Down);
    ASSERT_EQ(d.cmbPaperSize->currentText(), QStringLiteral("Letter"));
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d.Cancel());
    EXPECT_EQ(d.PaperSize(), 1);
}

namespace {

class PageSetupCanvasTest : public test::DesignerTest {
protected:
    void TearDown() override
    {
        m_canvas.reset();
        DesignerTest::TearDown();
    }
    /// Page Setup answered with OK on a landscape or a portrait page.
    static void setUpPage(ReportDesign& c, bool landscape)
    {
        c.runPageSetup = [landscape](frmRptPageSetup& d) {
            d.show();
            (landscape ? d.optLandscape : d.optPortrait)->setChecked(true);
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        };
        c.run(DesignCommand::PageSetup);
    }
    /// Report `id` (titled `name`) laid out by `layOut` on a landscape page and saved.
    void saveLaidOutOnLandscape(qint32 id, const QString& name, const std::function<void(ReportDesign&)>& layOut)
    {
        ReportDesign wide(services());
        wide.resize(1000, 700);
        wide.show();
        ASSERT_TRUE(wide.EditReport(cached(id)));
        setUpPage(wide, true);
        ASSERT_EQ(wide.pageWidth(), 13680);
        layOut(wide);
        m_propertyAnswers << name;
        ASSERT_TRUE(wide.tbSave());
    }
    /// The canvas shown on report `id`.
    ReportDesign& openCanvas(qint32 id)
    {
        m_canvas = std::make_unique<ReportDesign>(services());
        m_canvas->resize(1000, 700);
        m_canvas->show();
        EXPECT_TRUE(m_canvas->EditReport(cached(id)));
        return *m_canvas;
    }
    std::unique_ptr<ReportDesign> m_canvas;
};

} // namespace

TEST_P(PageSetupCanvasTest, OKStoresThePageAndTheCanvasFollowsOrientationAndSides)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_canvas = std::make_unique<ReportDesign>(services());
    m_canvas->resize(1000, 700);
    m_canvas->show();
    ASSERT_TRUE(m_canvas->EditReport(cached(storeReport(QStringLiteral("Paged")))));
    ReportDesign& c = *m_canvas;
    const ReportDef& def = *c.document().rpt();
    ASSERT_TRUE(c.offers(DesignCommand::PageSetup));

    struct Case {
        const char* name;
        const char* left;
        const char* right;
        const char* top;
        bool landscape;
        int paper;
        bool cancel;
        qint32 width;
    };
    const Case cases[] = {
        {"portrait on Legal, an inch each side", "1", "1", "2", false, 5, false, 9360},
        {"A5 portrait, half an inch each side", "0.5", "0.5", "2", false, 11, false, 6951},
        {"A4 landscape", "1", "1", "2", true, 9, false, 13958},
        {"cancelled: nothing changes", "3", "3", "3", false, 1, true, 13958},
    };
    for (const Case& k : cases) {
        c.runPageSetup = [&](frmRptPageSetup& d) {
            d.show();
            d.Text1[0]->setText(QString::fromLatin1(k.top));
            d.Text1[2]->setText(QString::fromLatin1(k.left));
            d.Text1[3]->setText(QString::fromLatin1(k.right));
            (k.landscape ? d.optLandscape : d.optPortrait)->setChecked(true);
            d.cmbPaperSize->setCurrentIndex(k.paper);
            QTest::mouseClick(k.cancel ? d.cmdCancel : d.cmdOK, Qt::LeftButton);
        };
        c.run(DesignCommand::PageSetup);
        EXPECT_EQ(c.pageWidth(), k.width) << k.name;
        EXPECT_EQ(c.pageSurface()->width(), k.width / design::TwipsPerPixel) << k.name;
    }
    EXPECT_EQ(def.Orientation, 2);
    EXPECT_EQ(def.PaperSize, 9);
    EXPECT_EQ(def.TopMargin, 2);
    EXPECT_TRUE(c.document().isChanged()) << "closing asks to save a new page";
    m_propertyAnswers << QStringLiteral("Paged");
    ASSERT_TRUE(c.tbSave());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PaperSize FROM reports WHERE id = ?"), {def.id()}).toInt(), 9);
}

// Past the printable width a control is neither shown nor printed: a page
// made narrower brings the controls reaching past it onto it, at its right
// edge, no wider than the page, and says so. The others stay where they are.
TEST_P(PageSetupCanvasTest, ANarrowerPageBringsTheControlsPastItsWidthOntoItAndSaysSo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Wide"), Me, 3);
    // Laid out on a landscape page: one label near its right edge, one as wide as it.
    saveLaidOutOnLandscape(id, QStringLiteral("Wide"), [](ReportDesign& wide) {
        wide.control(1)->setRelLeft(11000);
        wide.control(2)->setSize(13000, 240);
    });
    ASSERT_FALSE(HasFatalFailure());
    ReportDesign& c = openCanvas(id);
    ASSERT_FALSE(HasFailure()) << "the canvas opens the report";
    test::ScriptedMessages messages;
    setUpPage(c, false);
    const qint32 page = c.pageWidth();
    ASSERT_EQ(page, 10080);
    struct Expected { qint32 left; qint32 width; };
    const Expected expected[] = {{0, 1440}, {page - 1440, 1440}, {0, page}};
    for (int i = 0; i < 3; ++i) {
        const ReportControlWidget* w = c.control(i);
        EXPECT_EQ(w->settings().RelLeft, expected[i].left) << "control " << i;
        EXPECT_EQ(w->settings().Width, expected[i].width) << "control " << i;
        EXPECT_TRUE(w->isVisible()) << "control " << i;
        EXPECT_LE(w->geometry().right(), c.pageSurface()->width()) << "control " << i << " lies on the page";
    }
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("The page is narrower now: 2 controls that reached past its width were "
                                         "moved onto it, at its right edge.")});
    // A page as wide as before moves nothing and says nothing.
    messages.clear();
    setUpPage(c, false);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(c.control(1)->settings().RelLeft, page - 1440);
}

// Controls of one line brought onto a narrower page keep their order and
// the gaps between them, the rightmost ending at the edge, instead of piling
// up there; one on the page they would cover steps clear, and a control of
// another line or section ends at the edge itself.
TEST_P(PageSetupCanvasTest, ANarrowerPageKeepsTheMovedControlsOfALineApart)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = storeReport(QStringLiteral("Columns"), Me, 6);
    // Section 4 is 700 high: a line of three columns at 20 and one label at 300.
    struct Placed { int section; qint32 top; qint32 left; qint32 leftAfter; };
    const Placed placed[] = {
        {4, 20, 9000, 5440},   // 160 before the next column, as it stood
        {4, 20, 10600, 7040},
        {4, 20, 12200, 8640},  // the line's rightmost: at the edge
        {4, 300, 11000, 8640}, // another line
        {3, 20, 10600, 8640},  // another section
        {4, 20, 4500, 4000},   // on the page, clear of the first column
    };
    saveLaidOutOnLandscape(id, QStringLiteral("Columns"), [&](ReportDesign& wide) {
        for (int i = 0; i < 6; ++i) {
            wide.control(i)->setContainerIndex(placed[i].section);
            wide.control(i)->setRelTop(placed[i].top);
            wide.control(i)->setRelLeft(placed[i].left);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    ReportDesign& c = openCanvas(id);
    ASSERT_FALSE(HasFailure()) << "the canvas opens the report";
    test::ScriptedMessages messages;
    setUpPage(c, false);
    ASSERT_EQ(c.pageWidth(), 10080);
    for (int i = 0; i < 6; ++i) {
        const ReportControlWidget* w = c.control(i);
        EXPECT_EQ(w->settings().RelLeft, placed[i].leftAfter) << "control " << i;
        EXPECT_EQ(w->settings().Width, 1440) << "control " << i;
        EXPECT_LE(w->geometry().right(), c.pageSurface()->width()) << "control " << i << " lies on the page";
    }
    for (const auto& [left, right] : {std::pair{5, 0}, std::pair{0, 1}, std::pair{1, 2}})
        EXPECT_LT(c.control(left)->geometry().right(), c.control(right)->geometry().left())
            << "control " << left << " stands clear left of control " << right;
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("The page is narrower now: 5 controls that reached past its width were "
                                         "moved onto it, at its right edge.")});
}

// Page Setup keeps an inch of the page to print on, but a report stored
// otherwise may leave less or nothing between its side margins: it opens on
// a page surface a user can design on, as wide as a new report's margins
// leave its page, and says so. Its own margins stay as stored.
TEST_P(PageSetupCanvasTest, AStoredReportWhoseMarginsLeaveNoRoomOpensOnAUsablePage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        double left;
        double right;
        int orientation;
        qint32 width;
        bool told;
    };
    const Case cases[] = {
        {"portrait, the margins past the page", 4.5, 4.5, 1, 10080, true},
        {"portrait, less than an inch between them", 3.875, 3.875, 1, 10080, true},
        {"landscape, the margins past the page", 7, 7, 2, 13680, true},
        {"an inch left exactly", 3.75, 3.75, 1, 1440, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const qint32 id = storeReport(QString::fromLatin1(k.name));
        db().Execute(QStringLiteral("UPDATE reports SET LeftMargin = ?, RightMargin = ?, PageOrientation = ? "
                                    "WHERE id = ?"),
                     {k.left, k.right, k.orientation, id});
        test::ScriptedMessages messages;
        ReportDesign& c = openCanvas(id);
        EXPECT_EQ(c.pageWidth(), k.width);
        EXPECT_EQ(c.pageSurface()->width(), k.width / design::TwipsPerPixel);
        EXPECT_EQ(messages.texts(),
                  k.told ? QStringList{QStringLiteral(
                               "This report's left and right margins leave less than an inch of its page to print "
                               "on. It is shown with margins of 0.75 inch; choose its margins in Page Setup.")}
                         : QStringList{});
        EXPECT_EQ(c.document().rpt()->LeftMargin, k.left) << "the stored margins are the user's to change";
        EXPECT_FALSE(c.document().isChanged());
    }
}

TAVRELL_BOTH_ENGINES(PageSetupCanvasTest);

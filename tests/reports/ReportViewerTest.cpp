#include "TinyReport.h"

#include "reports/render/PagePainter.h"
#include "reports/render/ui/ReportViewer.h"
#include "support/UsLocale.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::reports;
using tavrell::test::TinyReport;

namespace {

class ReportViewerTest : public test::UsLocaleTest {
protected:
    // Four hundred linked rows: several pages.
    void build(TinyReport& r)
    {
        r.section(QStringLiteral("PageHeader"), 300);
        r.label(QStringLiteral("PageHeader"), QStringLiteral("lblHead"), QStringLiteral("Clients"));
        r.section(QStringLiteral("Detail"), 250);
        r.field(QStringLiteral("Detail"), QStringLiteral("txtLink"), QStringLiteral("t.link"));
        r.reportField(QStringLiteral("PageFooter"), QStringLiteral("txtPage"), QStringLiteral("rf.PageNumber"));
        r.report.SetSectionHeight(QStringLiteral("PageFooter"), 250);
        for (int i = 1; i <= 400; ++i)
            r.row({QStringLiteral("Client %1").arg(i), i});
    }
    // Four thousand: long enough to be still laid out after its first page shows.
    void buildLong(TinyReport& r)
    {
        build(r);
        for (int i = 401; i <= 4000; ++i)
            r.row({QStringLiteral("Client %1").arg(i), i});
    }

    enum class Rows { Several, Long };
    // Lays the report of `rows` out in a viewer on screen, 900 by 700; the
    // viewer once its first page shows, null when it did not. `finished`
    // hears the end of the layout from its start.
    ReportViewer* showFirstPage(Rows rows)
    {
        rows == Rows::Long ? buildLong(m_report) : build(m_report);
        m_viewer = std::make_unique<ReportViewer>();
        m_viewer->resize(900, 700);
        if (!test::showActive(m_viewer.get()))
            return nullptr;
        QSignalSpy first(m_viewer.get(), &ReportViewer::firstPageShown);
        finished = std::make_unique<QSignalSpy>(m_viewer.get(), &ReportViewer::paginationFinished);
        m_viewer->setReport(m_report.paginator());
        return first.wait(5000) ? m_viewer.get() : nullptr;
    }

    TinyReport m_report{{QStringLiteral("t.link"), QStringLiteral("t.id")}};
    std::unique_ptr<ReportViewer> m_viewer;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(ReportViewerTest, ShowsTheFirstPageThenCountsThePages)
{
    ReportViewer* viewer = showFirstPage(Rows::Several);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->currentPage(), 0);
    EXPECT_EQ(viewer->zoom(), 100);
    EXPECT_TRUE(viewer->paginating()) << "the rest is still being laid out";
    EXPECT_EQ(viewer->pageCaption(), QStringLiteral("Page 1"));

    ASSERT_TRUE(finished->count() > 0 || finished->wait(10000));
    const int pages = int(viewer->pages().size());
    EXPECT_EQ(pages, 9);
    EXPECT_EQ(viewer->pageCaption(), QStringLiteral("Page 1 of %1").arg(pages));

    auto* next = viewer->findChildren<QToolButton*>().at(2);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(viewer->pageCaption(), QStringLiteral("Page 2 of %1").arg(pages));
    viewer->setZoom(200);
    EXPECT_EQ(viewer->pageView()->width(), int(viewer->pages()[1].paper.width * viewer->logicalDpiX() / 1440.0 * 2) + 1);
}

// The page list grows (and moves) while the rest is laid out; the page on
// screen must be drawn from where it lies now, not where it first was.
TEST_F(ReportViewerTest, TheFirstPageStaysDrawnWhileTheRestIsLaidOut)
{
    ReportViewer* viewer = showFirstPage(Rows::Long);
    ASSERT_NE(viewer, nullptr);

    QImage duringLayout;
    while (finished->isEmpty()) {
        duringLayout = viewer->pageView()->grab().toImage();
        QCoreApplication::processEvents();
    }
    ASSERT_GT(viewer->pages().size(), 50u);
    const QImage afterLayout = viewer->pageView()->grab().toImage();
    viewer->setZoom(100);
    EXPECT_EQ(viewer->pageView()->grab().toImage(), afterLayout) << "page 1 is drawn as it is";
    EXPECT_EQ(viewer->currentPage(), 0);
}

TEST_F(ReportViewerTest, LastPageWhileTheRestIsLaidOutShowsTheReportsLastPage)
{
    ReportViewer* viewer = showFirstPage(Rows::Long);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->paginating());

    auto* last = viewer->findChildren<QToolButton*>().at(3);
    ASSERT_TRUE(last->isEnabled());
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_FALSE(viewer->paginating());
    const int pages = int(viewer->pages().size());
    ASSERT_GT(pages, 50);
    EXPECT_EQ(viewer->currentPage(), pages - 1);
    EXPECT_EQ(viewer->pageCaption(), QStringLiteral("Page %1 of %1").arg(pages));
    EXPECT_FALSE(last->isEnabled());
}

// The keys of the page: Page Down/Up scroll within a page and turn it at its
// foot or top, with Ctrl at once; Home and End go to the first and last page.
TEST_F(ReportViewerTest, PageKeysScrollWithinAPageAndTurnItAtItsEdge)
{
    ReportViewer* viewer = showFirstPage(Rows::Several);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(finished->count() > 0 || finished->wait(10000));
    const int pages = int(viewer->pages().size());
    ASSERT_GT(pages, 3);
    viewer->focusPage();
    QWidget* page = QApplication::focusWidget();
    ASSERT_NE(page, nullptr);
    QScrollBar* bar = viewer->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page is taller than the view";
    const auto caption = [&] { return viewer->findChild<QLabel*>()->text(); };

    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_EQ(caption(), QStringLiteral("Page 1 of %1").arg(pages)) << "the first Page Down scrolls";
    EXPECT_GT(bar->value(), 0);
    for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
        QTest::keyClick(page, Qt::Key_PageDown);
    ASSERT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(caption(), QStringLiteral("Page 1 of %1").arg(pages));
    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_EQ(caption(), QStringLiteral("Page 2 of %1").arg(pages)) << "at the foot Page Down turns the page";
    EXPECT_EQ(bar->value(), 0) << "the next page shows from its top";

    QTest::keyClick(page, Qt::Key_PageUp);
    EXPECT_EQ(caption(), QStringLiteral("Page 1 of %1").arg(pages)) << "at the top Page Up goes back";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the page before shows from its foot";
    QTest::keyClick(page, Qt::Key_PageUp);
    EXPECT_EQ(caption(), QStringLiteral("Page 1 of %1").arg(pages)) << "away from the top Page Up scrolls";
    EXPECT_LT(bar->value(), bar->maximum());

    QTest::keyClick(page, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(caption(), QStringLiteral("Page 2 of %1").arg(pages));
    QTest::keyClick(page, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(caption(), QStringLiteral("Page 2 of %1").arg(pages));

    QTest::keyClick(page, Qt::Key_End);
    EXPECT_EQ(caption(), QStringLiteral("Page %1 of %1").arg(pages));
    QTest::keyClick(page, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(caption(), QStringLiteral("Page %1 of %1").arg(pages)) << "the last page stays";
    QTest::keyClick(page, Qt::Key_Home);
    EXPECT_EQ(caption(), QStringLiteral("Page 1 of %1").arg(pages));
    EXPECT_EQ(QApplication::focusWidget(), page) << "the keys stay in the page";
}

TEST_F(ReportViewerTest, ClickingALinkEmitsIt)
{
    ReportViewer* viewer = showFirstPage(Rows::Several);
    ASSERT_NE(viewer, nullptr);
    QSignalSpy links(viewer, &ReportViewer::hyperlinkClicked);

    // The second row's link area, in the view's pixels.
    const PageItem* link = nullptr;
    int seen = 0;
    for (const PageItem& item : viewer->pages()[0].items)
        if (item.kind == PageItemKind::Link && ++seen == 2)
            link = &item;
    ASSERT_NE(link, nullptr);
    const double scale = viewer->logicalDpiX() / 1440.0;
    const QPoint at(int((link->box.left() + 100) * scale), int((link->box.top() + 100) * scale));
    QTest::mouseClick(viewer->pageView(), Qt::LeftButton, {}, at);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.front().front().toString(), QStringLiteral("7:2"));

    QTest::mouseClick(viewer->pageView(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(links.count(), 1) << "the margin holds no link";
}

// A page wider than its paper (a maturity schedule widened to its last
// year's column) prints brought within the paper; the preview shows it so,
// where it cut the columns beyond the paper's edge.
TEST_F(ReportViewerTest, APageWiderThanItsPaperShowsAsItPrints)
{
    ReportPage page;
    page.paper = PageSetup{};  // 12240 twips wide, 1440 margins
    PageItem column;
    column.kind = PageItemKind::Rectangle;
    column.box = QRect(20000, 1440, 2000, 2000);  // beyond the paper's right edge
    column.color = 0;
    page.items.push_back(column);
    ReportViewer viewer;
    viewer.resize(900, 700);
    ASSERT_TRUE(test::showActive(&viewer));
    viewer.setZoom(50);
    viewer.showPages({page});
    ASSERT_EQ(viewer.currentPage(), 0);
    const QImage shown = viewer.pageView()->grab().toImage();
    // Where the printer puts the column: scaled by the page's fit.
    const double scale = viewer.logicalDpiX() / 1440.0 * 0.5 * PagePainter::fitToPaper(page);
    const QPoint middle(int(21000 * scale), int(2440 * scale));
    ASSERT_LT(middle.x(), shown.width());
    EXPECT_EQ(QColor(shown.pixel(middle)), QColor(Qt::black)) << "the column is shown";
}

} // namespace

/*
 * Checks the rectangles of the snapshot's six windows with their titles and buttons, both side by
 * side and with one window expanded. Exact numbers are compared at one design size, 8970 x 5760.
 * The plain geometry may let windows run into each other or past the bottom edge; fitSnapshot has
 * to be applied to it before the windows can be shown. The last test therefore checks the fitted
 * result over a range of view sizes.
 */
#include "contacts/ui/SnapshotLayout.h"

#include <gtest/gtest.h>

#include <QDebug>

using namespace tavrell::contacts;

namespace {

std::string text(const QRect& r)
{
    return QStringLiteral("(%1, %2; %3 x %4)").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height()).toStdString();
}

TEST(SnapshotLayout, TheWindowsOfTheDesignSize)
{
    const QSize view(8970, 5760);
    // The first flag says whether there is a planner, which brings window 5, and the second
    // whether there is a picture.
    const SnapshotGeometry g = snapshotGeometry(view, true, false);
    struct Case {
        const char* name;
        QRect actual;
        QRect expected;
    };
    // These are the rectangles before fitting. Window 0 ends at 1650 + 1590 = 3240, below the top
    // of window 1 at 3050, and window 5 ends at 6040 in a view 5760 high. Neighbouring buttons
    // stand 10 apart: action 0 ends at 3140 + 900 = 4040 and expand 0 starts at 4050.
    const Case cases[] = {
        {"window 0", g.windows[0], QRect(60, 1650, 4315, 1590)},
        {"window 1", g.windows[1], QRect(60, 3050, 4315, 1590)},
        {"window 2 (files)", g.windows[2], QRect(60, 4450, 4315, 1180)},
        {"window 3 (comments)", g.windows[3], QRect(4465, 1660, 4315, 1160)},
        {"window 4 (history)", g.windows[4], QRect(4445, 3050, 4355, 1590)},
        {"window 5 (commitments)", g.windows[5], QRect(4445, 4450, 4355, 1590)},
        {"title 0", g.titles[0], QRect(80, 1455, 1935, 225)},
        {"title 4", g.titles[4], QRect(4465, 2855, 1935, 225)},
        {"expand 0", g.expands[0], QRect(4050, 1455, 285, 195)},
        {"action 0", g.actions[0], QRect(3140, 1455, 900, 195)},
        {"expand 3", g.expands[3], QRect(8455, 1455, 285, 195)},
        {"action 3 (picture)", g.actions[3], QRect(8160, 1455, 285, 195)},
        {"select reports", g.selectReports, QRect(2845, 4255, 285, 195)},
        {"reports", g.reports, QRect(1815, 4255, 1020, 195)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name << ": " << text(c.actual);
    EXPECT_TRUE(g.picture.isNull());
}

TEST(SnapshotLayout, ThePictureSharesTheCommentsWindow)
{
    const SnapshotGeometry g = snapshotGeometry(QSize(8970, 5760), true, true);
    EXPECT_EQ(g.windows[3], QRect(4465, 1660, 2158, 1160)) << text(g.windows[3]);
    // Left plus width is used because QRect::right() is one less than the real edge. Here the
    // picture starts at 4465 + 2158 + 75 = 6698.
    EXPECT_EQ(g.picture.left(), g.windows[3].left() + g.windows[3].width() + 75) << text(g.picture);
    EXPECT_EQ(g.picture.width(), g.windows[3].width());
}

TEST(SnapshotLayout, WithoutThePlannerTheHistoryTakesTheCommitmentsPlace)
{
    const SnapshotGeometry g = snapshotGeometry(QSize(8970, 5760), false, false);
    EXPECT_TRUE(g.windows[5].isNull());
    EXPECT_TRUE(g.titles[5].isNull());
    EXPECT_TRUE(g.expands[5].isNull());
    // The height comes to 2980 instead of 1590: the history reaches down to the end of the files
    // window at 5630 and 400 further.
    EXPECT_EQ(g.windows[4], QRect(4445, 3050, 4355, 4450 + 1180 - 3050 + 400)) << text(g.windows[4]);
}

TEST(SnapshotLayout, AnExpandedWindowFillsTheView)
{
    struct Case {
        int window;
        bool picture;
        QRect content;
        QRect picture_;
    };
    const QSize view(8970, 5760);
    // Windows 2 and 3 are 310 lower in height than windows 0 and 5. With a picture the width of
    // 8690 is halved without a gap, so the picture starts at 60 + 4345 = 4405.
    const Case cases[] = {
        {0, false, QRect(60, 1650, 8690, 4260), {}},
        {2, false, QRect(60, 1650, 8690, 3950), {}},
        {3, true, QRect(60, 1650, 4345, 3950), QRect(4405, 1650, 4345, 3950)},
        {5, false, QRect(60, 1650, 8690, 4260), {}},
    };
    for (const Case& c : cases) {
        const SnapshotGeometry g = expandedGeometry(view, c.window, c.picture);
        EXPECT_EQ(g.windows[size_t(c.window)], c.content) << "window " << c.window << ": " << text(g.windows[size_t(c.window)]);
        EXPECT_EQ(g.picture, c.picture_) << "window " << c.window;
        EXPECT_EQ(g.titles[size_t(c.window)].topLeft(), QPoint(80, 1455));
        EXPECT_EQ(g.expands[size_t(c.window)].left(), 8970 - 545);
        // QRect::right() is the last column inside the rectangle, so 1 is added to reach the edge
        // and then the gap of 10.
        EXPECT_EQ(g.actions[size_t(c.window)].right() + 1 + 10, g.expands[size_t(c.window)].left());
    }
    // The files window's report buttons line up left of its action button, 10 apart.
    const SnapshotGeometry files = expandedGeometry(view, 2, false);
    EXPECT_EQ(files.selectReports.right() + 1 + 10, files.actions[2].left());
    EXPECT_EQ(files.reports.right() + 1 + 10, files.selectReports.left());
}

TEST(SnapshotLayout, ShownWindowsNeverOverlapOrLeaveTheView)
{
    // The sizes go from an empty view to one far larger than the design size, since fitting must
    // not produce negative widths or heights when there is no room.
    const QSize sizes[] = {QSize(0, 0), QSize(15, 15), QSize(3000, 1700), QSize(8970, 5760), QSize(30000, 18000)};
    for (const QSize view : sizes)
        for (bool planner : {false, true})
            for (int expanded = -1; expanded < SnapshotGeometry::WindowCount; ++expanded) {
                const SnapshotGeometry g = fitSnapshot(
                    expanded < 0 ? snapshotGeometry(view, planner, true) : expandedGeometry(view, expanded, true), view);
                const QString name = QStringLiteral("%1 x %2, planner %3, expanded %4")
                                         .arg(view.width()).arg(view.height()).arg(planner).arg(expanded);
                for (int i = 0; i < SnapshotGeometry::WindowCount; ++i) {
                    const QRect w = g.windows[size_t(i)];
                    // A null rectangle marks a window that is not part of this layout, such as
                    // window 5 without the planner.
                    if (w.isNull())
                        continue;
                    EXPECT_GE(w.width(), 0) << name.toStdString() << " window " << i;
                    EXPECT_GE(w.height(), 0) << name.toStdString() << " window " << i;
                    // A window squeezed to height 0 takes no space, so its position no longer
                    // matters. In an empty view the limit is -60, which a window of positive
                    // height could meet only above the view.
                    if (w.height() > 0) {
                        EXPECT_LE(w.top() + w.height(), view.height() - 60) << name.toStdString() << " window " << i;
                    }
                    // Windows 0, 1 and 2 stand in one column and 3, 4 and 5 in the other. The
                    // lowest of each column has no neighbour below and gets -1.
                    const int below = i == 0 ? 1 : i == 1 ? 2 : i == 3 ? 4 : i == 4 ? 5 : -1;
                    // The limit is the title of the window below, not the window itself, as the
                    // title sits in between. If that neighbour is not shown, only the bottom edge
                    // counts.
                    if (below >= 0 && !g.titles[size_t(below)].isNull() && !g.windows[size_t(below)].isNull() && w.height() > 0) {
                        EXPECT_LE(w.top() + w.height(), g.titles[size_t(below)].top())
                            << name.toStdString() << " window " << i << " reaches into the title below";
                    }
                }
            }
}

} // namespace

/*
 * Works out, in twips, where the snapshot windows, their titles and their buttons go, either side
 * by side or with one window expanded. Both layouts are plain arithmetic on the view size, and
 * later rectangles build on earlier ones, so the order of the assignments matters. A rectangle
 * left null stands for something not shown, and later steps test for that. The raw results may
 * overlap or run past the view until fitSnapshot cuts them down.
 */
#include "contacts/ui/SnapshotLayout.h"

#include <QtMath>
#include <algorithm>

namespace tavrell::contacts {

namespace {

using S = SnapshotSizes;
constexpr int SnapshotMargin = 60;

int actionWidth(int window)
{
    return window == 3 ? S::PictureActionWidth : S::ActionWidth;
}

QRect twipRect(double left, double top, double width, double height)
{
    return QRect(qRound(left), qRound(top), qRound(width), qRound(height));
}

} // namespace

SnapshotGeometry snapshotGeometry(QSize view, bool planner, bool picture)
{
    const double H = view.height();
    const double W = view.width();
    SnapshotGeometry g;
    // The net 220 added makes a window taller than its third: for H = 10650, h = 9000 / 3 + 220 =
    // 3220. Window 1 then starts at 1650 + 3220 - 190 = 4680, which is 190 above the end of window
    // 0, and window 2 at 7710.
    const double h = (H - S::Top) / 3 - 80 + 300;
    const double w = W / 2 - 200 + 30;
    const int x0 = SnapshotMargin;

    g.windows[0] = twipRect(x0, S::Top, w, h);
    g.windows[1] = twipRect(x0, g.windows[0].top() + g.windows[0].height() + 110 - 300, w, h);
    g.windows[2] = twipRect(x0, g.windows[1].top() + g.windows[1].height() + 110 - 300, w, h - 410);
    for (int i = 0; i < 3; ++i)
        g.titles[size_t(i)] = QRect(x0 + 20, g.windows[size_t(i)].top() - S::TitleHeight + 30, S::TitleWidth, S::TitleHeight);

    const int x1 = g.windows[0].left() + g.windows[0].width() + 80;
    if (picture) {
        g.windows[3] = twipRect(x1 + 10, g.windows[0].top() + 10, w / 2, h - 430);
        // One and a half times the comments' left edge leaves a gap of about 75 at any width, but
        // only while that edge is W / 2 - 20. For W = 15000 the comments run from 7480 to 11145
        // and the picture starts at 11220.
        g.picture = twipRect(g.windows[3].left() + g.windows[3].left() / 2.0, g.windows[3].top(), w / 2, h - 430);
    } else {
        g.windows[3] = twipRect(x1 + 10, g.windows[0].top() + 10, w, h - 430);
    }
    if (planner)
        g.windows[4] = twipRect(x1 - 10, g.windows[1].top(), w + 40, h);
    else
        g.windows[4] = twipRect(x1 - 10, g.windows[1].top(), w + 40,
                                g.windows[2].top() + g.windows[2].height() - g.windows[1].top() + 400);
    if (planner)
        g.windows[5] = twipRect(x1 - 10, g.windows[2].top(), w + 40, h);
    for (int i = 3; i < 6; ++i)
        g.titles[size_t(i)] = QRect(g.windows[3].left(), g.titles[size_t(i - 3)].top(), S::TitleWidth, S::TitleHeight);
    // A null title makes the loop below give this window no buttons.
    if (!planner)
        g.titles[5] = QRect();

    for (int i = 0; i < SnapshotGeometry::WindowCount; ++i) {
        if (g.titles[size_t(i)].isNull())
            continue;
        // The width of window 0 serves both columns, because the picture halves window 3 and its
        // buttons must still end at the column's right.
        const int left = (i < 3 ? g.windows[0].left() : g.windows[3].left()) + g.windows[0].width() - S::ExpandWidth - 40;
        g.expands[size_t(i)] = QRect(left, g.titles[size_t(i)].top(), S::ExpandWidth, S::ButtonHeight);
        g.actions[size_t(i)] = QRect(left - actionWidth(i) - 10, g.titles[size_t(i)].top(), actionWidth(i), S::ButtonHeight);
    }
    g.selectReports = QRect(g.actions[2].left() - S::SelectReportsWidth - 10, g.actions[2].top(), S::SelectReportsWidth,
                            S::ButtonHeight);
    g.reports = QRect(g.selectReports.left() - S::ReportsWidth - 10, g.actions[2].top(), S::ReportsWidth, S::ButtonHeight);
    return g;
}

SnapshotGeometry expandedGeometry(QSize view, int window, bool picture)
{
    const double H = view.height();
    const double W = view.width();
    SnapshotGeometry g;
    if (window < 0 || window >= SnapshotGeometry::WindowCount)
        return g;
    const auto i = size_t(window);
    const QRect firstTitle(SnapshotMargin + 20, S::Top - S::TitleHeight + 30, S::TitleWidth, S::TitleHeight);
    g.titles[i] = firstTitle;
    const bool shorter = window == 2 || window == 3;
    // The shorter windows end at H - 160; the others reach H + 150, past the view, until
    // fitSnapshot trims them.
    const double height = shorter ? H - 1810 : H - 1500;
    double width = W - 280;
    if (window == 3 && picture)
        width = (W - 280) / 2;
    g.windows[i] = twipRect(SnapshotMargin, S::Top, width, height);
    if (window == 3 && picture)
        g.picture = twipRect(SnapshotMargin + g.windows[i].width(), S::Top, g.windows[i].width(), H - 1810);
    const int top = firstTitle.top() - 20;
    // Puts the button's right edge at W - 260, 40 inside the full-width right edge of W - 220.
    const int expandLeft = qRound(W - 160 - 60 - S::ExpandWidth - 40);
    g.expands[i] = QRect(expandLeft, top, S::ExpandWidth, S::ButtonHeight);
    g.actions[i] = QRect(expandLeft - actionWidth(window) - 10, top, actionWidth(window), S::ButtonHeight);
    if (window == 2) {
        g.selectReports = QRect(g.actions[2].left() - S::SelectReportsWidth - 10, top, S::SelectReportsWidth, S::ButtonHeight);
        g.reports = QRect(g.selectReports.left() - S::ReportsWidth - 10, top, S::ReportsWidth, S::ButtonHeight);
    }
    return g;
}

SnapshotGeometry fitSnapshot(SnapshotGeometry g, QSize view)
{
    const int bottom = view.height() - SnapshotMargin;
    // The window below each one, in the same column: 0 → 1 → 2, 3 → 4 → 5.
    const int below[SnapshotGeometry::WindowCount] = {1, 2, -1, 4, 5, -1};
    // A neighbour counts only when both its title and its window are present; otherwise the bottom
    // margin alone is the limit. A window that starts below its limit gets height 0, not a
    // negative one.
    const auto trim = [&](QRect& r, int next) {
        if (r.isNull())
            return;
        int limit = bottom;
        if (next >= 0 && !g.titles[size_t(next)].isNull() && !g.windows[size_t(next)].isNull())
            limit = std::min(limit, g.titles[size_t(next)].top());
        r.setHeight(std::max(0, std::min(r.height(), limit - r.top())));
        r.setWidth(std::max(0, r.width()));
    };
    for (int i = 0; i < SnapshotGeometry::WindowCount; ++i)
        trim(g.windows[size_t(i)], below[i]);
    // The picture shares the comments' row, so the history's title limits it too.
    trim(g.picture, 4);
    for (QRect* r : {&g.selectReports, &g.reports})
        r->setWidth(std::max(0, r->width()));
    return g;
}

} // namespace tavrell::contacts

#pragma once

#include <QRect>
#include <QSize>
#include <array>

namespace tavrell::contacts {

/// Where the six windows of the contact view's snapshot presentation go, in
/// twips of the whole view (15 twips a pixel on a 96-dpi screen): 0 and 1
/// the two user-field grids, 2 the related files, 3 the comments (with the
/// picture beside them), 4 the history, 5 the commitments. Each window has a
/// title above it and, on the title's line, an action and an expand button;
/// the files window also has the two report buttons there.
struct SnapshotGeometry {
    static constexpr int WindowCount = 6;
    std::array<QRect, WindowCount> windows;
    QRect picture;  ///< beside the comments; empty when the picture is not shown
    std::array<QRect, WindowCount> titles;
    std::array<QRect, WindowCount> actions;
    std::array<QRect, WindowCount> expands;
    QRect selectReports;
    QRect reports;
};

/// Sizes of the controls of the snapshot windows, in twips.
struct SnapshotSizes {
    static constexpr int TitleWidth = 1935;
    static constexpr int TitleHeight = 225;
    static constexpr int ButtonHeight = 195;
    static constexpr int ActionWidth = 900;
    static constexpr int PictureActionWidth = 285;
    static constexpr int ExpandWidth = 285;
    static constexpr int SelectReportsWidth = 285;
    static constexpr int ReportsWidth = 1020;
    /// Where the windows begin: the header takes the view above this.
    static constexpr int Top = 1650;
};

/// The six windows side by side in a view of `view` twips: three windows
/// down the left half, the comments, the history and the commitments down
/// the right. Without the planner right (`planner` false) there is no
/// commitments window and the history reaches down to the files window's
/// bottom and 400 twips more. As the windows were always laid out, windows
/// overlap their neighbours below; `fitSnapshot` trims them for showing.
SnapshotGeometry snapshotGeometry(QSize view, bool planner, bool picture);

/// Window `window` expanded over the view; the other windows are empty.
SnapshotGeometry expandedGeometry(QSize view, int window, bool picture);

/// The same geometry trimmed for showing: no window reaches into the title
/// of the window below it or past the view's bottom edge less the margin,
/// and no size is negative, however small the view.
SnapshotGeometry fitSnapshot(SnapshotGeometry geometry, QSize view);

} // namespace tavrell::contacts

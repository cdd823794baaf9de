#pragma once

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace tavrell::activities {

/// Where the look of the task list and of the day schedule differs.
struct ActivityGridLook {
    int rowHeight = 20;     ///< each row's height, also its least
    int headerHeight = 17;
    int headerPadding = 2;  ///< pixels around a column caption
    bool wordWrap = false;
    bool headerClicks = false; ///< a click on a column caption is reported (the task list sorts by it)
};

/// Makes the grid of an activity list over `model`, named "gridTasks":
/// whole rows selected, several at once, nothing edited in place, grey grid
/// lines and captions, the last column taking the rest of the width.
QTableView* makeActivityGrid(QWidget* parent, QAbstractItemModel* model, const ActivityGridLook& look);

} // namespace tavrell::activities

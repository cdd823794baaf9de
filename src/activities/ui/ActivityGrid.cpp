/*
 * Builds the table view that activity lists share, taking from `ActivityGridLook` only what
 * differs between them.
 */
#include "activities/ui/ActivityGrid.h"

#include <QHeaderView>
#include <QTableView>

namespace tavrell::activities {

QTableView* makeActivityGrid(QWidget* parent, QAbstractItemModel* model, const ActivityGridLook& look)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("gridTasks"));
    // The view does not take ownership of the model, so the caller must keep it alive as long as
    // the grid uses it.
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(look.wordWrap);
    grid->setShowGrid(true);
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(192,192,192); }"
                                       "QHeaderView::section { background: rgb(128,128,128); color: white;"
                                       " border: 1px solid rgb(192,192,192); padding: %1px; }")
                            .arg(look.headerPadding));
    grid->verticalHeader()->hide();
    // The style's own minimum can be larger than `rowHeight`, so the minimum is set along with the
    // default.
    grid->verticalHeader()->setMinimumSectionSize(look.rowHeight);
    grid->verticalHeader()->setDefaultSectionSize(look.rowHeight);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(look.headerClicks);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    // With the defaults, 17 pixels less 2 of padding and 1 of border on both sides leave 11 for
    // the caption.
    header->setFixedHeight(look.headerHeight);
    header->setSortIndicatorShown(false);
    return grid;
}

} // namespace tavrell::activities

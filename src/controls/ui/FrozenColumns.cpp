/*
 * Lays a second table view over the left edge of the first and hides all but the leading columns
 * in it. The constructor copies the table's settings once; after that, signals carry over column
 * widths, row heights and vertical scrolling. place() sizes the overlay from the table's headers
 * and viewport and ends in followRows(), which copies the scroll position. The event filter runs
 * place() again when the table or its viewport is resized or shown.
 */
#include "controls/ui/FrozenColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace tavrell::controls {

FrozenColumns::FrozenColumns(QTableView* view, int count)
    : QObject(view), m_view(view), m_frozen(new QTableView(view)), m_count(count)
{
    m_frozen->setObjectName(QStringLiteral("frozenColumns"));
    // The model goes first: setModel gives the view a selection model of its own, which the next
    // call replaces with the table's.
    m_frozen->setModel(view->model());
    m_frozen->setSelectionModel(view->selectionModel());
    m_frozen->setSelectionBehavior(view->selectionBehavior());
    m_frozen->setSelectionMode(view->selectionMode());
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setWordWrap(view->wordWrap());
    m_frozen->setShowGrid(view->showGrid());
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // followRows() copies the raw scroll value, so both views must count in the same unit, rows or
    // pixels.
    m_frozen->setVerticalScrollMode(view->verticalScrollMode());
    m_frozen->verticalHeader()->setVisible(view->verticalHeader()->isVisible());
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->verticalHeader()->setMinimumSectionSize(view->verticalHeader()->minimumSectionSize());
    m_frozen->verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
    // A larger minimum would widen a narrow column here and put it out of line with the table's.
    m_frozen->horizontalHeader()->setMinimumSectionSize(0);
    m_frozen->horizontalHeader()->setHighlightSections(false);
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    takeColumns();

    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column < m_count) {
            m_frozen->setColumnWidth(column, size);
            place();
        }
    });
    connect(view->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { m_frozen->setRowHeight(row, size); });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &FrozenColumns::followRows);
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &FrozenColumns::followRows);
    // Rows that arrive or go move the frozen view's own range; it takes the
    // table's position again once both have laid the rows out.
    const auto later = [this] { QMetaObject::invokeMethod(this, &FrozenColumns::followRows, Qt::QueuedConnection); };
    // The table must have its model by now, since the overlay and these connections stay with this
    // one.
    QAbstractItemModel* model = view->model();
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::layoutChanged, this, later);
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::rowsRemoved, this, later);
    view->installEventFilter(this);
    // The viewport can change size while the table does not, as when a scroll bar appears.
    view->viewport()->installEventFilter(this);
    place();
    m_frozen->show();
}

void FrozenColumns::takeColumns()
{
    const int columns = m_view->model() ? m_view->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        // A hidden column still counts towards m_count: with a count of 2 and column 1 hidden,
        // only column 0 shows, and column 2 does not move up.
        const bool frozen = c < m_count && !m_view->isColumnHidden(c);
        m_frozen->setColumnHidden(c, !frozen);
        if (frozen)
            m_frozen->setColumnWidth(c, m_view->columnWidth(c));
    }
}

void FrozenColumns::place()
{
    int width = 0;
    for (int c = 0; c < m_count; ++c)
        if (!m_view->isColumnHidden(c))
            width += m_view->columnWidth(c);
    const int frame = m_view->frameWidth();
    const int left = frame + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    m_frozen->horizontalHeader()->setFixedHeight(m_view->horizontalHeader()->height());
    m_frozen->horizontalHeader()->setVisible(m_view->horizontalHeader()->isVisible());
    // A table narrower than its frozen columns keeps them at its own width.
    width = std::min(width, m_view->viewport()->width());
    // The overlay is a child of the table, not of its viewport, so it can cover the header too.
    // With a frame of 1, no row header, columns of 80 and 60, a viewport 200 high and a header of
    // 24, it sits at (1, 1) and measures 140 by 224.
    m_frozen->setGeometry(left, frame, width,
                          m_view->viewport()->height()
                              + (m_view->horizontalHeader()->isVisible() ? m_view->horizontalHeader()->height() : 0));
    followRows();
}

void FrozenColumns::followRows()
{
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
}

bool FrozenColumns::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_view || watched == m_view->viewport())
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QObject::eventFilter(watched, event);
}

} // namespace tavrell::controls

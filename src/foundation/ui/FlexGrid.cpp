/*
 * Lays a grid with a caption row 0 over QTableWidget and adds routines that sort, pad, shade,
 * scroll and select its rows. Grid row r is table row r - 1, and row 0 is the horizontal header,
 * so the methods convert between the two. The position is held twice, in m_row, m_col, m_rowSel
 * and m_colSel and in Qt's own selection: the setters push it to Qt through applySelection, and
 * the currentCellChanged handler brings moves back. Some of the free functions write to the
 * current cell, so row and column must be set before them.
 */
#include "foundation/ui/FlexGrid.h"

#include "foundation/DateMath.h"
#include "foundation/DateText.h"
#include "foundation/FieldFormat.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <vector>

namespace tavrell {

namespace {

// Kept on the column 0 item, which is why the row data moves along when sortRows moves the items.
constexpr int RowDataRole = Qt::UserRole + 1;
// 120 and 60 twips: the margins FitToParent leaves to the container's edge.
constexpr int FitRightMargin = 8;
constexpr int FitBottomMargin = 4;
// 100 twips: how much room below a row EnsureRowVisible wants.
constexpr int VisibleSlack = 7;

QTableWidgetItem* newItem()
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Each setter changes one of the four values, so the range end has to be set as well; setRow alone
// would leave the old RowSel and stretch the range to it.
void selectWholeRow(FlexGrid& grid, int row)
{
    grid.setRow(row);
    grid.setCol(0);
    grid.setRowSel(row);
    grid.setColSel(grid.Cols() - 1);
}

} // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent), m_footRoom(grid::FootRoom)
{
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        // Emptying the table reports row -1, which must not become grid row 0. A reported move
        // collapses the range to one cell: table row 4 sets both m_row and m_rowSel to 5.
        if (signalsBlocked() || row < 0)
            return;
        m_row = m_rowSel = row + 1;
        m_col = m_colSel = col;
    });
}

void FlexGrid::setRows(int rows)
{
    setRowCount(std::max(rows - 1, 0));
    m_row = std::min(m_row, Rows() - 1);
    m_rowSel = std::min(m_rowSel, Rows() - 1);
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (row == 0) {
        if (!horizontalHeaderItem(col))
            setHorizontalHeaderItem(col, new QTableWidgetItem);
        horizontalHeaderItem(col)->setText(text);
        return;
    }
    if (!item(row - 1, col))
        setItem(row - 1, col, newItem());
    item(row - 1, col)->setText(text);
}

void FlexGrid::setCellBackColor(const QColor& color)
{
    if (m_row < 1)
        return;
    if (!item(m_row - 1, m_col))
        setItem(m_row - 1, m_col, newItem());
    item(m_row - 1, m_col)->setBackground(color);
}

QColor FlexGrid::cellBackColor(int row, int col) const
{
    const QTableWidgetItem* it = row > 0 ? item(row - 1, col) : nullptr;
    return it ? it->background().color() : QColor();
}

void FlexGrid::setRow(int row)
{
    m_row = std::clamp(row, 0, std::max(Rows() - 1, 0));
    applySelection();
}

void FlexGrid::setCol(int col)
{
    // With no columns Cols() - 1 is -1, and std::clamp needs an upper bound that is not below the
    // lower one.
    m_col = std::clamp(col, 0, std::max(Cols() - 1, 0));
    applySelection();
}

void FlexGrid::setRowSel(int row)
{
    m_rowSel = std::clamp(row, 0, std::max(Rows() - 1, 0));
    applySelection();
}

void FlexGrid::setColSel(int col)
{
    m_colSel = std::clamp(col, 0, std::max(Cols() - 1, 0));
    applySelection();
}

// Rebuilds Qt's selection from the four fields. Signals are blocked because setCurrentCell would
// otherwise run the currentCellChanged handler, which sets m_rowSel and m_colSel back to the
// current cell. With m_row 5 and m_rowSel 3, table rows 2 to 4 are selected; with m_row 0 nothing
// is.
void FlexGrid::applySelection()
{
    const QSignalBlocker block(this);
    clearSelection();
    if (m_row < 1 || Cols() == 0)
        return;
    setCurrentCell(m_row - 1, m_col, QItemSelectionModel::NoUpdate);
    if (m_rowSel < 1)
        return;
    setRangeSelected(QTableWidgetSelectionRange(std::min(m_row, m_rowSel) - 1, std::min(m_col, m_colSel),
                                                std::max(m_row, m_rowSel) - 1, std::max(m_col, m_colSel)),
                     true);
}

int FlexGrid::TopRow() const
{
    const int r = rowAt(0);
    return r < 0 ? 1 : r + 1;
}

void FlexGrid::setTopRow(int row)
{
    if (row < 1 || row >= Rows())
        return;
    // Laid out first: right after a fill the scroll range does not know the
    // new rows yet. Scrolled a row at a time, the bar counts the shown rows
    // above the top one: a hidden row (a billing grid's row 1) takes no step,
    // and counted it would scroll `row` itself out of sight.
    doItemsLayout();
    int shown = 0;
    for (int r = 1; r < row; ++r)
        shown += isRowHidden(r - 1) ? 0 : 1;
    // With row 1 hidden, a request for row 4 counts rows 2 and 3 and scrolls to 2.
    verticalScrollBar()->setValue(shown);
    KeepTopRowWhole(*this, row);
}

int FlexGrid::LeftCol() const
{
    const int c = columnAt(0);
    return c < 0 ? 0 : c;
}

int FlexGrid::RowHeight(int row) const
{
    if (row == 0)
        return horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    if (row < 1 || row >= Rows())
        return 0;
    // A hidden row counts as 0 pixels, so height sums pass over it and isHiddenRow can test for 0.
    return isRowHidden(row - 1) ? 0 : rowHeight(row - 1);
}

void FlexGrid::setRowHeight(int row, int height)
{
    if (row < 1 || row >= Rows())
        return;
    setRowHidden(row - 1, height <= 0);
    if (height > 0)
        QTableWidget::setRowHeight(row - 1, height);
}

qint64 FlexGrid::RowData(int row) const
{
    const QTableWidgetItem* it = row > 0 ? item(row - 1, 0) : nullptr;
    return it ? it->data(RowDataRole).toLongLong() : 0;
}

void FlexGrid::setRowData(int row, qint64 data)
{
    if (row < 1 || row >= Rows())
        return;
    if (!item(row - 1, 0))
        setItem(row - 1, 0, newItem());
    item(row - 1, 0)->setData(RowDataRole, data);
}

void FlexGrid::sortRows(int first, int last, const std::function<bool(int, int)>& lessThan)
{
    first = std::max(first, 1);
    last = std::min(last, Rows() - 1);
    if (first >= last)
        return;
    std::vector<int> order;
    for (int r = first; r <= last; ++r)
        order.push_back(r);
    // lessThan gets the original row numbers and may read the live grid, so the order is settled
    // before an item is taken out. Equal rows keep their former order.
    std::stable_sort(order.begin(), order.end(), lessThan);

    struct Snapshot {
        QList<QTableWidgetItem*> items;
        int height;
    };
    std::vector<Snapshot> rows;
    for (int r = first; r <= last; ++r) {
        Snapshot s{{}, RowHeight(r)};
        // takeItem hands over ownership; otherwise setItem would delete a displaced item before
        // its turn came.
        for (int c = 0; c < Cols(); ++c)
            s.items.append(takeItem(r - 1, c));
        rows.push_back(s);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const int dest = first + static_cast<int>(i);
        // For first 2 and order 4, 2, 3, destination row 2 takes rows[2], the snapshot of row 4.
        const Snapshot& s = rows[static_cast<size_t>(order[i] - first)];
        for (int c = 0; c < Cols(); ++c)
            setItem(dest - 1, c, s.items[c]);
        setRowHeight(dest, s.height);
    }
}

void ResizeGrid(int width, int height, FlexGrid& grid)
{
    // A height below the foot room would make the grid's height negative, so its geometry then
    // stays as it was. With the default foot room of 27, a height of 300 leaves 273.
    if (height >= grid.footRoom())
        grid.setGeometry(0, 0, width, height - grid.footRoom());
}

void HeaderSortColumn(bool& sortPending, int x, int y, FlexGrid& grid, int& sortColumn)
{
    if (y <= 0 || y >= grid::HeaderBand)
        return;
    int left = 0;
    for (int c = grid.LeftCol(); c < grid.Cols(); ++c) {
        const int w = grid.isColumnHidden(c) ? 0 : grid.ColWidth(c);
        // Both edges are excluded: with widths 50 and 80, x 60 picks the second column and x 50
        // picks none.
        if (x > left && x < left + w) {
            sortColumn = c;
            sortPending = true;
            grid.setTextMatrix(0, c, QStringLiteral("Sort"));
            return;
        }
        left += w;
    }
}

void ToggleSortOrder(int sortColumn, bool& direction, FlexGrid& grid, bool toggle, int columnKind)
{
    if (toggle)
        direction = !direction;
    const bool ascending = direction;
    grid.sortRows(std::min(grid.Row(), grid.RowSel()), std::max(grid.Row(), grid.RowSel()), [&](int a, int b) {
        return CompareGridRows(grid, a, b, columnKind, sortColumn, ascending, false) < 0;
    });
}

void SelectRowAtY(int y, FlexGrid& grid, bool selectHeader, bool condensed)
{
    const int threshold = condensed ? 0 : grid::HeaderBand;
    if (y <= threshold) {
        if (selectHeader)
            selectWholeRow(grid, 0);
        return;
    }
    int top = grid.RowHeight(0);
    for (int r = grid.TopRow(); r < grid.Rows(); ++r) {
        const int h = grid.RowHeight(r);
        // The walk starts below the header at the first visible row. With header and rows 20 high,
        // y 45 falls in the second row shown, while y 40, on the line between two rows, changes
        // nothing.
        if (y > top && y < top + h) {
            selectWholeRow(grid, r);
            return;
        }
        top += h;
    }
}

void PadGridRows(FlexGrid& grid, int keyColumns)
{
    int sum = 0;
    for (int r = 0; r < grid.Rows(); ++r)
        sum += grid.RowHeight(r);
    const int add = FillerRowCount(grid.height(), sum, grid::FillerHeight);
    // Taken before setRows changes Rows(): the loop below must touch the appended rows alone, not
    // the records above them.
    const int first = grid.Rows();
    grid.setRows(first + add);
    for (int r = first; r < grid.Rows(); ++r) {
        grid.setRowHeight(r, grid::FillerHeight);
        grid.setTextMatrix(r, 0, FillerRowId);
        if (keyColumns == 2)
            grid.setTextMatrix(r, 1, FillerRowId);
    }
}

void KeepTopRowWhole(FlexGrid& grid, int row)
{
    // At its last step the view lines the last row up with its foot, which
    // cuts the top row unless the rows happen to fit; one step short keeps
    // the top row whole wherever `row` is still shown whole.
    QScrollBar& bar = *grid.verticalScrollBar();
    if (row < 1 || row >= grid.Rows() || bar.maximum() <= 0 || bar.value() != bar.maximum())
        return;
    bar.setValue(bar.maximum() - 1);
    // Read after the trial step, so the position is the new one; if the foot of the row is cut
    // off, the step is taken back.
    if (grid.rowViewportPosition(row - 1) + grid.rowHeight(row - 1) > grid.viewport()->height())
        bar.setValue(bar.maximum());
}

void EnsureRowVisible(FlexGrid& grid)
{
    const int row = grid.Row();
    const int top = grid.TopRow();
    if (row < top) {
        grid.setTopRow(row);
        return;
    }
    int sum = grid.RowHeight(0);
    for (int r = top; r <= row; ++r)
        sum += grid.RowHeight(r);
    // With header and rows 20 high and row 1 on top, row 10 needs 20 + 200 + 7 = 227 pixels; in a
    // lower grid it becomes the top row.
    if (grid.height() < sum + VisibleSlack)
        grid.setTopRow(row);
}

void SelectRowByID(FlexGrid& grid, const QString& id, const QString& secondKey, int fallback)
{
    bool found = false;
    // Filler rows carry the id "0", so without this test a search for "0" could land on one of
    // them.
    if (id != u"0" && !id.isEmpty() && id != u"-1") {
        for (int r = 1; r < grid.Rows(); ++r) {
            if (grid.TextMatrix(r, 0) == id && (secondKey.isEmpty() || grid.TextMatrix(r, 1) == secondKey)) {
                grid.setRow(r);
                EnsureRowVisible(grid);
                found = true;
                break;
            }
        }
    }
    if (!found) {
        if (fallback <= 0) {
            if (grid.Rows() < 2)
                grid.setRow(0);
            else
                grid.setRow(grid.RowHeight(1) == 0 && grid.Rows() > 2 ? 2 : 1);
        } else {
            // A positive fallback is one more than the grid row it means: 4 selects row 3, and 1
            // selects the header.
            SelectGridRow(grid, fallback - 1);
        }
    }
    const int row = grid.Row();
    grid.setCol(0);
    grid.setRowSel(row);
    grid.setColSel(row == 0 ? 0 : grid.Cols() - 1);
}

void SelectGridRow(FlexGrid& grid, int row)
{
    if (row >= grid.Rows())
        row = grid.Rows() - 1;
    selectWholeRow(grid, std::max(row, 0));
}

void SelectRowAtTop(FlexGrid& grid, int row)
{
    if (grid.Rows() <= 1 || row >= grid.Rows())
        return;
    selectWholeRow(grid, row);
    grid.setTopRow(row);
}

void SelectLastRow(FlexGrid& grid, int minimumRows)
{
    if (grid.Rows() <= minimumRows)
        return;
    selectWholeRow(grid, grid.Rows() - 1);
    grid.setTopRow(grid.Rows() - 1);
}

void SetDateRangeText(const QVariant& date, const QVariant& time, FlexGrid& grid)
{
    QString text = FormatFieldValue(date, FieldType::Date);
    if (const auto t = ReadDateTime(time))
        text += QStringLiteral("  ") + FormatMediumTime(t->time());
    grid.setText(text);
}

void SetTimeRangeText(const QVariant& start, const QVariant& end, FlexGrid& grid, int row)
{
    const auto from = ReadDateTime(start);
    const QString time = from ? FormatMediumTime(from->time()) : QString();
    grid.setText(time.section(u' ', 0, 0));
    // Without both times the row keeps its height. A count of three slots makes it 60 pixels high.
    if (const auto to = ReadDateTime(end); to && from)
        grid.setRowHeight(row, grid::SlotHeight * TimeSlotCount(from->time(), to->time(), SlotMinutes()));
}

void SetCellText(const QString& text, FlexGrid& grid)
{
    grid.setText(text);
}

void SetFileNameText(QString& path, FlexGrid& grid)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    path = path.mid(cut + 1);
    grid.setText(path);
}

void FitToParent(QWidget& control, QWidget& inner, const QWidget& container)
{
    // The control is sized first because the inner widget takes its size from it. In a 400 by 300
    // container, a control at 10, 20 becomes 382 by 276, and an inner widget at y 30 becomes 246
    // high.
    control.resize(container.width() - FitRightMargin - control.x(), container.height() - control.y() - FitBottomMargin);
    inner.setGeometry(0, inner.y(), control.width(), control.height() - inner.y());
}

void ShadeGridRows(FlexGrid& grid, int column, bool fromFirst)
{
    const QColor shade = QToolTip::palette().color(QPalette::ToolTipBase);
    grid.setCol(column);
    for (int r = fromFirst ? 1 : 2; r < grid.Rows(); ++r) {
        if (!grid.item(r - 1, column))
            grid.setItem(r - 1, column, newItem());
        grid.item(r - 1, column)->setBackground(shade);
    }
}

} // namespace tavrell

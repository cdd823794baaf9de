#include "billing/ui/BillingGrid.h"

#include "billing/ui/BillingFields.h"
#include "foundation/FieldFormat.h"
#include "foundation/GridRows.h"
#include "foundation/Twips.h"

#include <algorithm>

#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>

namespace tavrell::billing {

int listedRowHeight()
{
    return pixelsFromTwips(250) + 1;
}

void layOutBillingGrid(FlexGrid& grid, const QList<int>& widthsTwips)
{
    grid.setCols(int(widthsTwips.size()));
    for (int c = 0; c < widthsTwips.size(); ++c)
        setBillingColumnWidth(grid, c, widthsTwips[c]);
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    cutToHeader(grid);
}

void setBillingColumnWidth(FlexGrid& grid, int column, int twips)
{
    // Width 1 keeps the id column in the grid but out of sight.
    grid.setColumnHidden(column, twips <= 1);
    // The last column takes the rest of the width (it stretches).
    if (twips > 1 && twips < RestOfWidth)
        grid.setColumnWidth(column, pixelsFromTwips(twips));
}

void fitCaptions(FlexGrid& grid, int dateColumn)
{
    const QFontMetrics metrics(grid.horizontalHeader()->font());
    const QFontMetrics cells(grid.font());
    // The widest short date of the regional format, so that no date is cut.
    const int dateWidth =
        cells.horizontalAdvance(FormatFieldValue(QVariant(QDate(2000, 12, 28)), FieldType::Date)) + 12;
    const QHeaderView* header = grid.horizontalHeader();
    // What a caption needs: its text with the style's margins around it.
    const auto captionWidth = [&](int c) {
        return std::max(metrics.horizontalAdvance(grid.TextMatrix(0, c)) + 12, header->sectionSizeHint(c));
    };
    int lastShown = -1;
    for (int c = 0; c < grid.Cols(); ++c)
        if (!grid.isColumnHidden(c))
            lastShown = c;
    int others = 0;
    for (int c = 0; c + 1 < grid.Cols(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        int needed = captionWidth(c);
        if (c == dateColumn)
            needed = std::max(needed, dateWidth);
        if (grid.columnWidth(c) < needed)
            grid.setColumnWidth(c, needed);
        if (c != lastShown)
            others += grid.columnWidth(c);
    }
    if (lastShown < 0 || !header->stretchLastSection())
        return;
    // The last shown column takes the rest of the width, and no less than
    // its caption (the width it is given is where its stretching begins):
    // the grid is made no narrower than the other columns and that caption,
    // so that no caption is cut at a window's default size.
    const int last = captionWidth(lastShown);
    grid.setColumnWidth(lastShown, last);
    int width = others + last + 2 * grid.frameWidth();
    if (grid.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        width += grid.verticalScrollBar()->sizeHint().width();
    grid.setMinimumWidth(std::max(grid.minimumWidth(), width));
}

void fitListedTexts(FlexGrid& grid, const QList<int>& columns)
{
    const QFontMetrics cells(grid.font());
    for (int c : columns) {
        if (grid.isColumnHidden(c))
            continue;
        int needed = 0;
        for (int r = FirstListedRow; r < grid.Rows(); ++r)
            needed = std::max(needed, cells.horizontalAdvance(grid.TextMatrix(r, c)) + 12);
        if (grid.columnWidth(c) < needed)
            grid.setColumnWidth(c, needed);
    }
}

void cutToHeader(FlexGrid& grid)
{
    grid.setRows(2);
    grid.setRowHeight(1, 0);
}

bool isListedId(const QString& id)
{
    return !id.isEmpty() && id != FillerRowId && id != BalanceLineId;
}

int firstFillerRow(const FlexGrid& grid)
{
    for (int r = FirstListedRow; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, 0) == FillerRowId)
            return r;
    return -1;
}

void fitFillerRows(FlexGrid& grid)
{
    // A fill counts its filler rows at the grid's height of the moment; a
    // view filled before its window had its size kept that count, five rows
    // where the grid had room for more, or a band of rows below the foot.
    int first = grid.Rows();
    while (first > FirstListedRow && grid.TextMatrix(first - 1, 0) == FillerRowId)
        --first;
    if (first == grid.Rows())
        return;
    int listed = 0;
    bool balanceLine = false;
    for (int r = 0; r < first; ++r) {
        if (grid.TextMatrix(r, 0) == BalanceLineId)
            balanceLine = true;
        else
            listed += grid.RowHeight(r);
    }
    // The balance line took the first of the rows the fill laid down.
    int wanted = FillerRowCount(grid.height(), listed, grid::FillerHeight) - (balanceLine ? 1 : 0);
    wanted = std::max(wanted, grid.Row() - first + 1);
    const int had = grid.Rows() - first;
    if (wanted == had)
        return;
    grid.setRows(first + wanted);
    // The rows added take the shading of the filler rows above them, as a
    // fill at this height shades them down to the foot.
    const int model = first + had - 1;
    for (int r = first + had; r < grid.Rows(); ++r) {
        grid.setRowHeight(r, grid::FillerHeight);
        grid.setTextMatrix(r, 0, FillerRowId);
        for (int c = 0; c < grid.Cols(); ++c) {
            const QTableWidgetItem* above = grid.item(model - 1, c);
            if (!above || above->background().style() == Qt::NoBrush)
                continue;
            if (!grid.item(r - 1, c))
                grid.setTextMatrix(r, c, QString());
            grid.item(r - 1, c)->setBackground(above->background());
        }
    }
}

void keepTopRowWholeAsRangeChanges(FlexGrid& grid)
{
    // Queued: the range is told before the value is brought inside it.
    QObject::connect(
        grid.verticalScrollBar(), &QScrollBar::rangeChanged, &grid, [&grid] { KeepTopRowWhole(grid, grid.TopRow()); },
        Qt::QueuedConnection);
}

void alignCell(FlexGrid& grid, int row, int column, Qt::Alignment horizontal)
{
    if (QTableWidgetItem* it = grid.item(row - 1, column))
        it->setTextAlignment(horizontal | Qt::AlignTop);
}

void writeBalanceLine(FlexGrid& grid, int row, const QList<int>& idColumns, int dateColumn, int captionColumn,
                      int amountColumn, Currency amount)
{
    for (int c : idColumns)
        grid.setTextMatrix(row, c, BalanceLineId);
    grid.setTextMatrix(row, dateColumn,
                       FormatFieldValue(QVariant(QDate::currentDate()), FieldType::Date));
    grid.setTextMatrix(row, captionColumn, QStringLiteral("Current Balance"));
    grid.setTextMatrix(row, amountColumn, amountText(amount));
    const QColor grey(192, 192, 192);
    for (int c = dateColumn; c <= amountColumn; ++c) {
        if (!grid.item(row - 1, c))
            grid.setTextMatrix(row, c, QString());
        grid.item(row - 1, c)->setBackground(grey);
    }
    QFont bold = grid.font();
    bold.setBold(true);
    grid.item(row - 1, amountColumn)->setFont(bold);
    alignCell(grid, row, dateColumn, Qt::AlignRight);
    alignCell(grid, row, captionColumn, Qt::AlignLeft);
    alignCell(grid, row, amountColumn, Qt::AlignLeft);
}

} // namespace tavrell::billing

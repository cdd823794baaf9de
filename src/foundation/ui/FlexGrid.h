#pragma once

#include "foundation/GridRows.h"

#include <QTableWidget>
#include <algorithm>

namespace tavrell {

/// The record grid every list of the program is built on: a table whose
/// row 0 holds the column captions (shown as the header) and whose data
/// rows start at 1, column 0 holding the record id as text. It keeps a
/// whole number per row (`RowData`), a current cell (`Row`, `Col`) and a
/// selected range (`Row`..`RowSel`, `Col`..`ColSel`).
///
/// Positions and sizes are in pixels; the grid routines below hold the
/// record grids' shared behaviour (sorting by a header click, filler rows,
/// finding a row by id, scrolling a row into view).
class FlexGrid : public QTableWidget, public GridCells {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    /// Rows including the header row 0.
    int Rows() const { return rowCount() + 1; }
    void setRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols) { setColumnCount(cols); }

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    /// The current cell's text.
    QString Text() const { return TextMatrix(m_row, m_col); }
    void setText(const QString& text) { setTextMatrix(m_row, m_col, text); }
    void setCellBackColor(const QColor& color);
    QColor cellBackColor(int row, int col) const;

    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    int RowSel() const { return m_rowSel; }
    void setRowSel(int row);
    int ColSel() const { return m_colSel; }
    void setColSel(int col);

    int TopRow() const;
    void setTopRow(int row);
    int LeftCol() const;

    int RowHeight(int row) const;
    void setRowHeight(int row, int height);
    int ColWidth(int col) const { return columnWidth(col); }
    qint64 RowData(int row) const;
    void setRowData(int row, qint64 data);

    // GridCells
    QString cellText(int row, int column) const override { return TextMatrix(row, column); }
    bool isHiddenRow(int row) const override { return RowHeight(row) == 0; }
    qint64 rowData(int row) const override { return RowData(row); }

    /// Reorders data rows first..last (grid rows) by `lessThan`, keeping
    /// each row's texts, colours, height and row data together.
    void sortRows(int first, int last, const std::function<bool(int, int)>& lessThan);

    /// The pixels ResizeGrid leaves free below the grid, grid::FootRoom
    /// unless set: 0 for a host whose buttons lie outside it.
    int footRoom() const { return m_footRoom; }
    void setFootRoom(int pixels) { m_footRoom = std::max(pixels, 0); }

private:
    void applySelection();

    int m_row = 0;
    int m_col = 0;
    int m_rowSel = 0;
    int m_colSel = 0;
    int m_footRoom;
};

/// The record grids' routines, in pixels (15 twips to the pixel).
namespace grid {
inline constexpr int HeaderBand = 17;    ///< the top band that takes sort clicks
inline constexpr int FillerHeight = 20;  ///< the height filler rows are reckoned at
inline constexpr int FootRoom = 27;      ///< what ResizeGrid leaves below a grid by default
inline constexpr int SlotHeight = 20;    ///< one schedule slot
} // namespace grid

void ResizeGrid(int width, int height, FlexGrid& grid);
/// A left click in the header band picks the sort column and marks the sort
/// pending; the column's caption shows "Sort" until the captions are rewritten.
void HeaderSortColumn(bool& sortPending, int x, int y, FlexGrid& grid, int& sortColumn);
/// Flips the direction (with `toggle`) and sorts the selected rows by the
/// sort column, compared as `columnKind` (see CompareGridRows).
void ToggleSortOrder(int sortColumn, bool& direction, FlexGrid& grid, bool toggle, int columnKind);
void SelectRowAtY(int y, FlexGrid& grid, bool selectHeader, bool condensed);
/// Appends filler rows ("0" in the key columns) that fill the grid to its
/// foot, and five more.
void PadGridRows(FlexGrid& grid, int keyColumns);
void EnsureRowVisible(FlexGrid& grid);
/// Called once the grid is scrolled at `row`: steps back from the scroll
/// bar's end, where the view cuts the top row, if `row` stays shown whole.
void KeepTopRowWhole(FlexGrid& grid, int row);
/// Selects the row whose id (and second key) match, or a fallback row.
void SelectRowByID(FlexGrid& grid, const QString& id, const QString& secondKey, int fallback);
void SelectGridRow(FlexGrid& grid, int row);
void SelectRowAtTop(FlexGrid& grid, int row);
void SelectLastRow(FlexGrid& grid, int minimumRows);
/// The current cell: the short date of `date`, and two blanks and the
/// medium time of `time` when that is a time as well.
void SetDateRangeText(const QVariant& date, const QVariant& time, FlexGrid& grid);
/// The current cell: the start time without AM/PM; the row grows to the
/// schedule slots from start to end.
void SetTimeRangeText(const QVariant& start, const QVariant& end, FlexGrid& grid, int row);
void SetCellText(const QString& text, FlexGrid& grid);
/// Cuts `path` to its file name (the caller's text too) and writes it into the current cell.
void SetFileNameText(QString& path, FlexGrid& grid);
/// Fits `control` into `container` and `inner` into `control`.
void FitToParent(QWidget& control, QWidget& inner, const QWidget& container);
/// Shades a column with the tooltip background, from row 1 or from row 2.
void ShadeGridRows(FlexGrid& grid, int column, bool fromFirst);

} // namespace tavrell

#pragma once

#include "foundation/Currency.h"
#include "foundation/ui/FlexGrid.h"

#include <QList>
#include <QString>

namespace tavrell::billing {

// The layout the bills grid and the retainer ledger share: column 0 holds
// the row's id (hidden), row 0 the captions, row 1 is hidden, listed rows
// start at row 2; then the "Current Balance" line (id "-1") and filler rows
// (id "0").

inline const QString BalanceLineId = QStringLiteral("-1");
/// The first grid row that lists a row.
inline constexpr int FirstListedRow = 2;
/// 250 twips.
int listedRowHeight();

/// Sets the column widths (twips; 0 hides a column) and hides row 1.
void layOutBillingGrid(FlexGrid& grid, const QList<int>& widthsTwips);
/// The width of a column that takes the rest of the grid's width.
inline constexpr int RestOfWidth = 100000;
/// Sets one column's width in twips: 0 or 1 hides it, RestOfWidth stretches it.
void setBillingColumnWidth(FlexGrid& grid, int column, int twips);
/// Widens the columns whose caption, or in `dateColumn` a date, does not fit.
void fitCaptions(FlexGrid& grid, int dateColumn);
/// Widens each shown one of `columns` to the widest text its listed rows
/// hold, so that no type or amount is cut.
void fitListedTexts(FlexGrid& grid, const QList<int>& columns);
/// Cuts the grid to rows 0 and 1.
void cutToHeader(FlexGrid& grid);
/// Whether the id names a listed row (not empty, "0" or "-1").
bool isListedId(const QString& id);
/// The first filler row from row 2; -1 when there is none.
int firstFillerRow(const FlexGrid& grid);
/// Brings the filler rows below the listed rows and the balance line to as
/// many as a fill at the grid's present height lays down; a grid without
/// filler rows is left alone. The current row stays.
void fitFillerRows(FlexGrid& grid);
/// Writes the "Current Balance" line into `row`: "-1" into `idColumns`,
/// today's date, the caption and the amount in bold, and a light grey
/// background from `dateColumn` to `amountColumn`.
void writeBalanceLine(FlexGrid& grid, int row, const QList<int>& idColumns, int dateColumn, int captionColumn,
                      int amountColumn, Currency amount);
/// Keeps the top row whole when the grid's scroll range changes: a grid
/// scrolled to its latest rows while its tab was hidden, and so still
/// small, stands at the range's end once it has its height, where the
/// last row lines up with the foot and the top row is cut in half.
void keepTopRowWholeAsRangeChanges(FlexGrid& grid);
/// Sets a cell's alignment: left or right, and to the top.
void alignCell(FlexGrid& grid, int row, int column, Qt::Alignment horizontal);

} // namespace tavrell::billing

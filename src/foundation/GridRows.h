#pragma once

#include "foundation/DecimalNumber.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>
#include <vector>

namespace tavrell {

/// Conventions every record grid keeps: row 0 holds the captions, column 0
/// of a data row the record id as text, and "0" there marks a filler row
/// (blank rows that fill the grid to its foot; never found by id and always
/// sorted to the bottom). A grid may keep row 1 hidden (height 0).
inline const QString FillerRowId = QStringLiteral("0");

/// How a column compares when the user sorts by it.
enum class ColumnKind : int {
    Text = 0,
    Date = 1,
    Number = 2,
    RowData = 3,        ///< the whole number the grid keeps for each row
    PaddedNumber = 4,   ///< a number with blanks around it
    TimeOfDay = 5,
};

/// What the row comparison reads of a grid.
class GridCells {
public:
    virtual ~GridCells() = default;
    virtual QString cellText(int row, int column) const = 0;
    virtual bool isHiddenRow(int row) const = 0;
    virtual qint64 rowData(int row) const = 0;
    /// The cell read as a date and time; none when it holds no date. A grid
    /// that knows the value it showed may answer without reading its text.
    virtual std::optional<QDateTime> cellDateTime(int row, int column) const;
};

/// The order of two grid rows for a sort by `sortColumn`: -1 puts row1
/// above row2, 1 below, 0 keeps them as equal. Hidden rows go first, filler
/// rows last (unless `skipFillerTest`). With `ascending` set, text and
/// numbers run ascending and dates, row data and times from the latest or
/// largest down; clear, the reverse. Cells that are not dates sort after the
/// dates with `ascending` set; equal dates are ordered by their record ids,
/// each read as a whole number and compared as its decimal text (10 before 9).
/// A kind with no rule returns `passed`.
int CompareGridRows(const GridCells& grid, int row1, int row2, int columnKind, int sortColumn, bool ascending,
                    bool skipFillerTest, int passed = 0);

/// A cell read once the way a sort by its column kind compares it, so that
/// a long sort parses each cell once rather than at every comparison.
struct GridSortKey {
    QString text;                  ///< Text: upper-cased
    DecimalNumber number;          ///< Number, PaddedNumber: 0 when not a number
    std::optional<QDateTime> date; ///< Date: none when the text is no date
    qint64 whole = 0;              ///< RowData: the row data
    QString id;                    ///< Date: the row's id as the decimal text of its whole number
    QTime time;                    ///< TimeOfDay
};
GridSortKey MakeGridSortKey(const GridCells& grid, int row, int columnKind, int sortColumn);
/// CompareGridRows on two keys made for the same kind (hidden and filler
/// rows are the caller's).
int CompareGridSortKeys(const GridSortKey& k1, const GridSortKey& k2, int columnKind, bool ascending, int passed = 0);

/// The order of rows 0 to `rowCount` - 1 sorted by `sortColumn` (keys read
/// once per row, equal rows keep their order): entry i is the row that goes
/// to position i.
std::vector<int> SortedRowOrder(const GridCells& grid, int rowCount, int columnKind, int sortColumn, bool ascending);

/// The first line of a note followed by " (more...)" when it has more lines.
QString FirstLineMore(const QString& text);

/// How many filler rows fill a grid `height` high whose rows take `rowsHeight`:
/// the rows of `fillerHeight` that fit (rounded), 1 when none fit, and 5 more.
int FillerRowCount(int height, int rowsHeight, int fillerHeight);

/// The number of schedule slots an activity from `start` to `end` covers
/// (times of day; rounded up, at least 1) with slots of `slotMinutes`.
int TimeSlotCount(const QTime& start, const QTime& end, int slotMinutes);

} // namespace tavrell

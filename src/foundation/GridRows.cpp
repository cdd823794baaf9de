/*
 * Orders grid rows for a sort and works out small texts and counts for grids. Each cell is read
 * into a GridSortKey by its column kind, and CompareGridSortKeys compares two keys of that kind.
 * CompareGridRows does this for one pair once hidden and filler rows are placed, while
 * SortedRowOrder reads every key first and gives those rows no special place. Unreadable numbers
 * count as 0 and unreadable times as midnight, but unreadable dates stay empty and sort as a
 * group.
 */
#include "foundation/GridRows.h"

#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavrell {

namespace {

// Needs only operator<, and gives exactly -1, 0 or 1, so callers can turn the order round by
// multiplying.
template <typename T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// " 12 " gives 12; "12a", an empty text or a number beyond 64 bits gives 0.
qint64 wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Keeps just the time, so cells with different dates but the same time compare equal. Empty or
// unreadable text ties with a real 00:00.
QTime timeOfDay(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QTime(0, 0);
    const auto dt = ReadDateTimeText(text);
    return dt ? dt->time() : QTime(0, 0);
}

} // namespace

std::optional<QDateTime> GridCells::cellDateTime(int row, int column) const
{
    return ReadDateTimeText(cellText(row, column));
}

GridSortKey MakeGridSortKey(const GridCells& grid, int row, int columnKind, int sortColumn)
{
    // Only the fields of this kind are filled and the rest keep their defaults, so a key must be
    // compared under the kind it was made for.
    GridSortKey key;
    const QString t = grid.cellText(row, sortColumn);
    switch (static_cast<ColumnKind>(columnKind)) {
    case ColumnKind::Text:
        key.text = t.toUpper();
        break;
    case ColumnKind::Number:
        key.number = DecimalNumber::parse(t).value_or(DecimalNumber());
        break;
    case ColumnKind::PaddedNumber:
        key.number = DecimalNumber::parse(t.trimmed()).value_or(DecimalNumber());
        break;
    case ColumnKind::Date:
        key.date = grid.cellDateTime(row, sortColumn);
        // Going through a whole number evens out the spelling: "007" becomes "7".
        key.id = QString::number(wholeNumber(grid.cellText(row, 0)));
        break;
    case ColumnKind::RowData:
        key.whole = grid.rowData(row);
        break;
    case ColumnKind::TimeOfDay:
        key.time = timeOfDay(t);
        break;
    }
    return key;
}

int CompareGridSortKeys(const GridSortKey& k1, const GridSortKey& k2, int columnKind, bool ascending, int passed)
{
    // Dates, row data and times use -g: ascending, 2 May against 1 May gives order 1, hence -1,
    // and the later date goes on top.
    const int g = ascending ? 1 : -1;
    switch (static_cast<ColumnKind>(columnKind)) {
    case ColumnKind::Text:
        return g * order(k1.text, k2.text);
    case ColumnKind::Number:
    case ColumnKind::PaddedNumber:
        return g * k1.number.compare(k2.number);
    case ColumnKind::Date: {
        // Cells that are not dates gather on one side; two of them are equal,
        // so the comparison stays consistent for any sort.
        if (!k1.date)
            return k2.date ? g : 0;
        if (!k2.date)
            return -g;
        const int byDate = order(*k1.date, *k2.date);
        if (byDate != 0)
            return -g * byDate;
        // Ascending, ids "9" and "10" give order 1 as text, hence -1, so 9 goes above 10;
        // descending swaps them.
        return -g * order(k1.id, k2.id);
    }
    case ColumnKind::RowData:
        return -g * order(k1.whole, k2.whole);
    case ColumnKind::TimeOfDay:
        return -g * order(k1.time, k2.time);
    default:
        return passed;
    }
}

int CompareGridRows(const GridCells& grid, int row1, int row2, int columnKind, int sortColumn, bool ascending,
                    bool skipFillerTest, int passed)
{
    // These tests ignore the direction, so hidden and filler rows keep their ends of the grid
    // either way.
    if (grid.isHiddenRow(row1))
        return -1;
    if (grid.isHiddenRow(row2))
        return 1;
    if (!skipFillerTest) {
        if (grid.cellText(row1, 0) == FillerRowId)
            return 1;
        if (grid.cellText(row2, 0) == FillerRowId)
            return -1;
    }
    return CompareGridSortKeys(MakeGridSortKey(grid, row1, columnKind, sortColumn),
                               MakeGridSortKey(grid, row2, columnKind, sortColumn), columnKind, ascending, passed);
}

std::vector<int> SortedRowOrder(const GridCells& grid, int rowCount, int columnKind, int sortColumn, bool ascending)
{
    std::vector<GridSortKey> keys;
    keys.reserve(static_cast<size_t>(rowCount));
    // Key r belongs to row r; the sort then moves only row numbers and never reads the grid.
    for (int r = 0; r < rowCount; ++r)
        keys.push_back(MakeGridSortKey(grid, r, columnKind, sortColumn));
    std::vector<int> order(static_cast<size_t>(rowCount));
    std::iota(order.begin(), order.end(), 0);
    // A result of 0 is not "less", so equal rows stay in place, as do all rows of a kind with no
    // rule.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareGridSortKeys(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)], columnKind, ascending) < 0;
    });
    return order;
}

QString FirstLineMore(const QString& text)
{
    // Notes typed on other systems break lines with a bare line feed.
    const qsizetype at = text.indexOf(u'\n');
    if (at < 0)
        return text;
    // Drops the carriage return of a CR LF pair. Testing at > 0 first keeps a text that begins
    // with a line feed from reading index -1.
    const qsizetype end = at > 0 && text[at - 1] == u'\r' ? at - 1 : at;
    return text.left(end) + QStringLiteral(" (more...)");
}

int FillerRowCount(int height, int rowsHeight, int fillerHeight)
{
    // With height 200, rows taking 150 and fillers of 20, 50 / 20 = 2.5 rounds to 3, and the
    // result is 8.
    int extra = 1;
    if (height >= rowsHeight && fillerHeight > 0)
        extra = static_cast<int>(std::lround(static_cast<double>(height - rowsHeight) / fillerHeight));
    return extra + 5;
}

int TimeSlotCount(const QTime& start, const QTime& end, int slotMinutes)
{
    // Also keeps a slot length of 0 from reaching the division.
    if (!start.isValid() || !end.isValid() || slotMinutes <= 0)
        return 1;
    const int minutes = (end.msecsSinceStartOfDay() - start.msecsSinceStartOfDay()) / 60000;
    // In 64 bits: a slot length near the largest int passed it here.
    const qint64 count = (qint64(minutes) + slotMinutes - 1) / slotMinutes;
    // 9:00 to 10:10 in slots of 30 gives (70 + 29) / 30 = 3. An end at or before the start comes
    // out as 0 or less and counts as 1.
    return count > 0 ? int(count) : 1;
}

} // namespace tavrell

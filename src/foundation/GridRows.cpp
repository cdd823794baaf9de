#include "foundation/GridRows.h"

#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"

#include <QTime>
#include <cmath>

namespace tavrell {

namespace {

template <typename T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const QString& a, const QString& b)
{
    const DecimalNumber x = DecimalNumber::parse(a).value_or(DecimalNumber());
    const DecimalNumber y = DecimalNumber::parse(b).value_or(DecimalNumber());
    return x.compare(y);
}

qint64 wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QTime timeOfDay(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QTime(0, 0);
    const auto dt = ReadDateTimeText(text);
    return dt ? dt->time() : QTime(0, 0);
}

} // namespace

int CompareGridRows(const GridCells& grid, int row1, int row2, int columnKind, int sortColumn, bool ascending,
                    bool skipFillerTest, int passed)
{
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
    const int g = ascending ? 1 : -1;
    const QString t1 = grid.cellText(row1, sortColumn);
    const QString t2 = grid.cellText(row2, sortColumn);

    switch (static_cast<ColumnKind>(columnKind)) {
    case ColumnKind::Text:
        return g * order(t1.toUpper(), t2.toUpper());
    case ColumnKind::Number:
        return g * compareNumbers(t1, t2);
    case ColumnKind::PaddedNumber:
        return g * compareNumbers(t1.trimmed(), t2.trimmed());
    case ColumnKind::Date: {
        const auto d1 = ReadDateTimeText(t1);
        const auto d2 = ReadDateTimeText(t2);
        // Cells that are not dates gather on one side; two of them are equal,
        // so the comparison stays consistent for any sort.
        if (!d1)
            return d2 ? g : 0;
        if (!d2)
            return -g;
        const int byDate = order(*d1, *d2);
        if (byDate != 0)
            return -g * byDate;
        return -g * order(wholeNumber(grid.cellText(row1, 0)), wholeNumber(grid.cellText(row2, 0)));
    }
    case ColumnKind::RowData:
        return -g * order(grid.rowData(row1), grid.rowData(row2));
    case ColumnKind::TimeOfDay:
        return -g * order(timeOfDay(t1), timeOfDay(t2));
    default:
        return passed;
    }
}

QString FirstLineMore(const QString& text)
{
    // Notes typed on other systems break lines with a bare line feed.
    const qsizetype at = text.indexOf(u'\n');
    if (at < 0)
        return text;
    const qsizetype end = at > 0 && text[at - 1] == u'\r' ? at - 1 : at;
    return text.left(end) + QStringLiteral(" (more...)");
}

int FillerRowCount(int height, int rowsHeight, int fillerHeight)
{
    int extra = 1;
    if (height >= rowsHeight && fillerHeight > 0)
        extra = static_cast<int>(std::lround(static_cast<double>(height - rowsHeight) / fillerHeight));
    return extra + 5;
}

int TimeSlotCount(const QTime& start, const QTime& end, int slotMinutes)
{
    if (!start.isValid() || !end.isValid() || slotMinutes <= 0)
        return 1;
    const int minutes = (end.msecsSinceStartOfDay() - start.msecsSinceStartOfDay()) / 60000;
    const int count = (minutes + slotMinutes - 1) / slotMinutes;
    return count > 0 ? count : 1;
}

} // namespace tavrell

#pragma once

#include "reports/model/ReportKinds.h"

#include <QtGlobal>

namespace tavrell::reports {

/// How a chart kind is drawn on Qt Charts. Only the chart widget turns these
/// into series; the rest of the program names charts by `ReportChartKind`.
enum class ChartDrawing : quint8 {
    Line,           ///< a line through the points
    HorizontalBar,  ///< bars from the left
    Spline,         ///< a smooth curve through the points
    Scatter,        ///< markers only
    Pie,
    Doughnut,       ///< a pie with a hole
    Area,           ///< the area under a line
    Pareto,         ///< bars largest first with a cumulative percentage line
    HiLow,          ///< a range bar from the lowest to the highest series value of each point
    Polar,          ///< a line around a polar chart
    Columns,        ///< upright bars
};

/// The chart type value a chart keeps: the kind's code with the chart flags
/// of its row in the kind table. Setting a kind replaces the whole value,
/// the legend and several-series flags included.
namespace ChartTypeFlag {
inline constexpr quint32 Horizontal = 0x200;
inline constexpr quint32 Legend = 0x1000;
inline constexpr quint32 SeveralSeries = 0x40000000;
}

struct ChartKindRow {
    ReportChartKind kind;
    quint32 typeValue;
    ChartDrawing drawing;
};

/// The row of a kind; nullptr for a code outside 1 to 14.
const ChartKindRow* chartKindRow(ReportChartKind kind);
/// The type value of a kind; a code outside the table is kept with the usual flags.
quint32 chartTypeValue(ReportChartKind kind);
/// The kind a type value reads back as: Horizontal Bar and Columns share one
/// gallery and differ only in the horizontal flag; any other value reads
/// back as its gallery number (the low byte).
ReportChartKind chartKindOf(quint32 typeValue);
/// How a kind is drawn; Surface draws as Area, Markers and Scatter alike,
/// Cubes as Columns, codes outside the table as Columns.
ChartDrawing chartDrawing(ReportChartKind kind);

} // namespace tavrell::reports

/*
 * Maps chart kinds to the numeric type value a chart stores and to the way they are drawn, all
 * from one table. Reading a type value back does not search the table but takes its low byte, with
 * a flag to separate the two bar kinds.
 */
#include "reports/render/ChartKinds.h"

#include <array>

namespace tavrell::reports {

namespace {

using K = ReportChartKind;
using D = ChartDrawing;

constexpr std::array<ChartKindRow, 14> chartKindTable = {{
    {K::Line, 0x4101, D::Line},
    {K::HorizontalBar, 0xC302, D::HorizontalBar},
    {K::FitToCurve, 0x4103, D::Spline},
    {K::Markers, 0x4104, D::Scatter},
    {K::Pie, 0x8000005, D::Pie},
    {K::Area, 0x4106, D::Area},
    {K::Pareto, 0x4107, D::Pareto},
    {K::Scatter, 0x4108, D::Scatter},
    {K::HiLow, 0x4109, D::HiLow},
    {K::Surface, 0x410A, D::Area},
    {K::Polar, 0x410B, D::Polar},
    {K::Cubes, 0x410C, D::Columns},
    {K::Doughnut, 0x410D, D::Doughnut},
    {K::Columns, 0xC102, D::Columns},
}};

constexpr quint32 columnsGallery = 2;

} // namespace

const ChartKindRow* chartKindRow(ReportChartKind kind)
{
    for (const ChartKindRow& row : chartKindTable)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

quint32 chartTypeValue(ReportChartKind kind)
{
    if (const ChartKindRow* row = chartKindRow(kind))
        return row->typeValue;
    // A code of 20 becomes 0x4114, whose low byte gives 20 again when read back.
    return quint32(code(kind)) | 0x4100;
}

ReportChartKind chartKindOf(quint32 typeValue)
{
    const quint32 gallery = typeValue & 0xFF;
    // 0xC302 and 0xC102 both end in 2; the first has the 0x200 bit and reads back as horizontal
    // bars, the second as columns.
    if (gallery == columnsGallery)
        return typeValue & ChartTypeFlag::Horizontal ? K::HorizontalBar : K::Columns;
    return ReportChartKind(qint32(gallery));
}

ChartDrawing chartDrawing(ReportChartKind kind)
{
    if (const ChartKindRow* row = chartKindRow(kind))
        return row->drawing;
    return D::Columns;
}

} // namespace tavrell::reports

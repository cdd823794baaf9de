#pragma once

#include "reports/render/ReportLayout.h"

namespace tavrell::reports {

/// Draws the charts placed on reports: each chart row gets a painter that
/// draws the points of its section with a `TSChart` (type, legend, grids and
/// titles from the row; the description as the top title when the row shows
/// its titles) into a vector picture of the row's size, so the chart prints
/// and goes to PDF sharp. Hand one to the layout (`ReportLayoutRequest::charts`).
class ReportChartDrawer : public ReportChartPlacer {
public:
    void placeChart(ActiveReport1& report, const ReportControl& row,
                    const std::shared_ptr<ReportChartData>& chart) const override;
};

} // namespace tavrell::reports

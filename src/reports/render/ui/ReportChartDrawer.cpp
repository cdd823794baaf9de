#include "reports/render/ui/ReportChartDrawer.h"

#include "reports/render/ChartValues.h"
#include "reports/render/ReportChartData.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/TSChart.h"

namespace tavrell::reports {

namespace {

constexpr int twipsPerPixel = 15;  // 96 dots an inch

class ReportChartPicture : public ReportChartPainter {
public:
    explicit ReportChartPicture(const ReportControl& row) : m_row(row) {}

    QPicture picture(const ReportChartData& chart, const ChartValues& values, QSize size) const override
    {
        Q_UNUSED(chart);
        const QSize pixels(std::max(1, size.width() / twipsPerPixel), std::max(1, size.height() / twipsPerPixel));
        ChartControl control;
        control.resize(pixels);
        TSChart drawing;
        drawing.setChart(&control);
        drawing.setToolBar(false);
        drawing.setChartType(m_row.ChartType);
        // Several series cannot be told apart without their names.
        drawing.setShowLegend(m_row.ShowLegend || values.series.size() > 1);
        drawing.setVertGrid(m_row.VGrid);
        drawing.setHorzGrid(m_row.HGrid);
        drawing.setThreeD(m_row.ThreeD);
        drawing.ShowTitles = m_row.ShowDescriptions;
        drawing.TopTitle = m_row.DataDesc;
        drawing.LeftTitle = chartDivisorTitle(m_row.ChartDivisor);
        drawing.ShowValues(values, 0xFFFFFF);
        return control.picture(pixels);
    }

private:
    ReportControl m_row;
};

} // namespace

void ReportChartDrawer::placeChart(ActiveReport1& report, const ReportControl& row,
                                   const std::shared_ptr<ReportChartData>& chart) const
{
    Q_UNUSED(report);
    chart->painter = std::make_shared<ReportChartPicture>(row);
}

} // namespace tavrell::reports

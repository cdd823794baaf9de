#include "reports/render/ui/ReportChartDrawer.h"

#include "reports/render/ChartValues.h"
#include "reports/render/ReportChartData.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/TSChart.h"

#include <memory>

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
        // The chart of a report is drawn again for every group it stands in (a pie per account
        // of a long run): one control serves them all, each drawing replacing the series and
        // axes of the one before.
        if (!m_control) {
            m_control = std::make_unique<ChartControl>();
            m_drawing = std::make_unique<TSChart>();
            m_drawing->setChart(m_control.get());
            m_drawing->setToolBar(false);
            m_drawing->setChartType(m_row.ChartType);
            m_drawing->setVertGrid(m_row.VGrid);
            m_drawing->setHorzGrid(m_row.HGrid);
            m_drawing->setThreeD(m_row.ThreeD);
            m_drawing->ShowTitles = m_row.ShowDescriptions;
            m_drawing->TopTitle = m_row.DataDesc;
            m_drawing->LeftTitle = chartDivisorTitle(m_row.ChartDivisor);
        }
        // Several series cannot be told apart without their names.
        m_drawing->setShowLegend(m_row.ShowLegend || values.series.size() > 1);
        m_control->resize(pixels);
        if (values.series.size() == 1 && values.series.front().label.isEmpty() && !m_row.DataDesc.isEmpty()) {
            // A legend ticked over one series names what the chart measures, as
            // the first of several series is named: the charted field's
            // description, without the "Graph of " of the chart's own. An
            // unnamed series left the legend a coloured square without a word.
            static const QString graphOf = QStringLiteral("Graph of ");
            ChartValues named = values;
            named.series.front().label =
                m_row.DataDesc.startsWith(graphOf) ? m_row.DataDesc.mid(graphOf.size()) : m_row.DataDesc;
            m_drawing->ShowValues(named, 0xFFFFFF);
        } else {
            m_drawing->ShowValues(values, 0xFFFFFF);
        }
        return m_control->picture(pixels);
    }

private:
    ReportControl m_row;
    mutable std::unique_ptr<ChartControl> m_control;
    mutable std::unique_ptr<TSChart> m_drawing;  // draws on m_control, so it goes first
};

} // namespace

void ReportChartDrawer::placeChart(ActiveReport1& report, const ReportControl& row,
                                   const std::shared_ptr<ReportChartData>& chart) const
{
    Q_UNUSED(report);
    chart->painter = std::make_shared<ReportChartPicture>(row);
}

} // namespace tavrell::reports

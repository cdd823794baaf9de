/*
 * Gives each chart that a report run places a painter that appends the chart's values to a shared
 * list and returns an empty picture, so a test can compare the numbers without drawing.
 */
#pragma once

#include "reports/render/ChartValues.h"
#include "reports/render/ReportChartData.h"
#include "reports/render/ReportLayout.h"

#include <QList>
#include <QPicture>
#include <QSize>
#include <memory>

namespace tavrell::test {

/// Keeps the values of every chart a report run draws, in drawing order.
class RecordingCharts : public reports::ReportChartPlacer {
public:
    void placeChart(reports::ActiveReport1&, const reports::ReportControl&,
                    const std::shared_ptr<reports::ReportChartData>& chart) const override
    {
        chart->painter = std::make_shared<Recorder>(drawn);
    }
    // Shared with the recorders, so it lives as long as a chart may still paint; const methods can
    // append because only the pointer is const.
    std::shared_ptr<QList<reports::ChartValues>> drawn = std::make_shared<QList<reports::ChartValues>>();

private:
    struct Recorder : reports::ReportChartPainter {
        explicit Recorder(std::shared_ptr<QList<reports::ChartValues>> drawn) : drawn(std::move(drawn)) {}
        QPicture picture(const reports::ReportChartData&, const reports::ChartValues& values, QSize) const override
        {
            drawn->append(values);
            return QPicture();
        }
        std::shared_ptr<QList<reports::ChartValues>> drawn;
    };
};

} // namespace tavrell::test

#pragma once

#include <QList>
#include <QPicture>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrell::reports {

class ReportChartData;
struct ChartValues;

/// Draws the points of a chart placed on a report into a picture of the
/// chart control's size. The ui side supplies it (through the layout's
/// `ReportChartPlacer`); the engine keeps the picture as vector drawing
/// commands, so the chart prints and exports sharp at any scale.
class ReportChartPainter {
public:
    virtual ~ReportChartPainter() = default;
    /// `size` is the control's box in twips. The picture's bounding
    /// rectangle is the area it was drawn for; the page scales that into the box.
    virtual QPicture picture(const ReportChartData& chart, const ChartValues& values, QSize size) const = 0;
};

/// The data side of a chart placed on a report: what it charts, the control
/// of the running report it is bound to, and the points the filling hands it
/// while the report runs. The chart that draws them reads the points back.
///
/// The layout builder makes one per chart row and binds it with
/// `ActiveReport1::AddChart`; each time the bound control is filled the
/// report adds one point, labelled with the group, "Grand Total" or the
/// row's label field. The largest value ever added (`MaxValue`) only grows:
/// it is not lowered when points are taken off or drawn and cleared, so each
/// later drawing of the chart in one run has a value axis at least as high.
class ReportChartData {
public:
    struct Point {
        double value = 0;
        QString label;
        int series = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    QString DataField;      ///< the charted column or summary expression
    QString LabelField;     ///< the column whose values label the points; empty for a summary chart
    QString SectionName;    ///< the engine section the chart stands in
    QString ReportControl;  ///< the control whose values it receives; empty while unbound
    QString ChartControl;   ///< the engine control that shows the drawn chart; empty when it is not drawn
    /// Further controls it receives points from, each with its point's label:
    /// several totals of one group side by side (the months of a year, the
    /// years of a maturity schedule), one point each time the group closes.
    QList<std::pair<QString, QString>> BoundControls;
    /// A further series drawn beside the first: the column or summary it
    /// charts, its name in the legend and the control it receives its
    /// points from (empty while unbound: it then receives none).
    struct Series {
        QString DataField;
        QString Label;
        QString ReportControl;
    };
    QString SeriesLabel;   ///< the first series' name in the legend
    QList<Series> MoreSeries;
    /// What every value is divided by when drawn (1000: in thousands); the
    /// points and `MaxValue` keep the values as received.
    double Divisor = 1;
    /// Draws the chart when its section prints; null: the points are only collected.
    std::shared_ptr<const ReportChartPainter> painter;

    /// Appends a point of series `series` (0 the first, n the n-th of `MoreSeries`).
    void AddPoint(double value, const QString& label, int series = 0)
    {
        m_points.append({value, label, series});
        if (value > m_maxValue)
            m_maxValue = value;
    }
    /// Takes the last point off and hands it back; false, arguments untouched, when there is none.
    bool RemoveLastPoint(double& value, QString& label)
    {
        if (m_points.isEmpty())
            return false;
        value = m_points.last().value;
        label = m_points.last().label;
        m_points.removeLast();
        return true;
    }
    /// Takes off the last point of each series, the points a row gave, and
    /// hands them back in the order added (`RemoveLastPoint` for a chart of
    /// several series).
    QList<Point> TakeLastPoints()
    {
        QList<Point> taken;
        QList<int> seen;
        while (!m_points.isEmpty() && !seen.contains(m_points.last().series)) {
            seen.append(m_points.last().series);
            taken.prepend(m_points.takeLast());
        }
        return taken;
    }
    /// The points of the first series in the order added; returns their number.
    int GetPoints(QList<double>& values, QStringList& labels) const
    {
        values.clear();
        labels.clear();
        for (const Point& p : m_points) {
            if (p.series != 0)
                continue;
            values.append(p.value);
            labels.append(p.label);
        }
        return int(values.size());
    }
    const QList<Point>& points() const { return m_points; }
    void clearPoints() { m_points.clear(); }
    /// The largest value added since the chart was made; 0 before any greater one.
    double MaxValue() const { return m_maxValue; }

private:
    QList<Point> m_points;
    double m_maxValue = 0;
};

} // namespace tavrell::reports

#pragma once

#include <QList>
#include <QString>

namespace tavrell::reports {

/// The data side of a chart placed on a report: what it charts, the control
/// of the running report it is bound to, and the points the filling hands it
/// while the report runs. The chart that draws them reads the points back.
///
/// The layout builder makes one per chart row and binds it with
/// `ActiveReport1::AddChart`; each time the bound control is filled the
/// report adds one point, labelled with the group, "Grand Total" or the
/// row's label field.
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

    void AddPoint(double value, const QString& label, int series) { m_points.append({value, label, series}); }
    const QList<Point>& points() const { return m_points; }

private:
    QList<Point> m_points;
};

} // namespace tavrell::reports

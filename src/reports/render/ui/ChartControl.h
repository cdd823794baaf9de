#pragma once

#include <QImage>
#include <QPicture>
#include <QWidget>

class QChart;
class QChartView;
class QToolBar;

namespace tavrell::reports {

/// The chart control of a graph tab or of a chart placed on a report: a
/// Qt Charts view under three small bars (the tool bar, the palette bar and
/// the pattern bar), all hidden until a `TSChart` attached to the control
/// fills and shows them. The control holds one chart at a time; a polar
/// chart replaces an ordinary one and back (`usePolar`).
class ChartControl : public QWidget {
    Q_OBJECT
public:
    explicit ChartControl(QWidget* parent = nullptr);
    ~ChartControl() override;

    QChart* chart() const;
    QChartView* view() const { return m_view; }
    bool isPolar() const { return m_polar; }
    /// Replaces the chart by a polar or an ordinary one when it is not of that sort; the old chart is deleted.
    void usePolar(bool polar);

    QToolBar* toolBar() const { return m_toolBar; }
    QToolBar* paletteBar() const { return m_paletteBar; }
    QToolBar* patternBar() const { return m_patternBar; }

    /// The chart as drawing commands for an area of `size` pixels (the
    /// control is laid out to that size first); the picture's bounding
    /// rectangle is that area.
    QPicture picture(const QSize& size);
    /// The chart as an image of the control's current size.
    QImage image();

private:
    QChartView* m_view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_paletteBar = nullptr;
    QToolBar* m_patternBar = nullptr;
    bool m_polar = false;
};

} // namespace tavrell::reports

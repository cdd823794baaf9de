/*
 * Shows a Qt chart below three tool bars and renders it to a QPicture or a QImage. The view owns
 * the current chart, which callers reach through chart() and fill themselves. Rendering to a
 * picture draws the chart alone at a requested size, while the image shows the whole view at its
 * present size.
 */
#include "reports/render/ui/ChartControl.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPolarChart>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavrell::reports {

namespace {

QToolBar* smallBar(QWidget* parent, const QString& name)
{
    auto* bar = new QToolBar(name, parent);
    bar->setObjectName(name);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Hidden explicitly, a bar stays hidden when its parent is shown and takes no room in the
    // layout.
    bar->setVisible(false);
    return bar;
}

QChart* newChart(bool polar)
{
    QChart* chart = polar ? new QPolarChart : new QChart;
    // Drawn at once: a chart is often rendered straight to paper or a picture.
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

} // namespace

ChartControl::ChartControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = smallBar(this, QStringLiteral("chartToolBar"));
    m_paletteBar = smallBar(this, QStringLiteral("chartPaletteBar"));
    m_patternBar = smallBar(this, QStringLiteral("chartPatternBar"));
    m_view = new QChartView(newChart(false), this);
    m_view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_paletteBar);
    layout->addWidget(m_patternBar);
    layout->addWidget(m_view, 1);
}

ChartControl::~ChartControl() = default;

QChart* ChartControl::chart() const
{
    return m_view->chart();
}

// A switch replaces the chart object, so its series and axes go with it and pointers from chart()
// become invalid. Choose the kind before filling the chart.
void ChartControl::usePolar(bool polar)
{
    if (polar == m_polar)
        return;
    QChart* old = m_view->chart();
    m_view->setChart(newChart(polar));
    // setChart hands the previous chart back to the caller, so it has to be deleted here.
    delete old;
    m_polar = polar;
}

QPicture ChartControl::picture(const QSize& size)
{
    QChart* c = chart();
    // This resizes the chart on display, not a copy.
    c->resize(size);
    QPicture result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    m_view->scene()->render(&painter, area, c->geometry());
    painter.end();
    // Set by hand so that the picture measures the full requested size, however much of it the
    // painting covers.
    result.setBoundingRect(QRect(QPoint(0, 0), size));
    return result;
}

QImage ChartControl::image()
{
    QImage result(m_view->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it needs a background before the view is painted
    // over it.
    result.fill(Qt::white);
    QPainter painter(&result);
    m_view->render(&painter);
    return result;
}

} // namespace tavrell::reports

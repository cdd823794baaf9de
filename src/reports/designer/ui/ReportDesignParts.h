#pragma once

// What the design canvas's files share: the pixel measures of the surface
// and the canvas's own widgets. Only the canvas's files include it.

#include "reports/designer/ui/ReportDesign.h"

#include <QWidget>
#include <cmath>

class QMouseEvent;
class QPaintEvent;

namespace tavrell::reports {

namespace canvas {

constexpr int px(qint32 twips) { return int(twips / design::TwipsPerPixel); }
constexpr qint32 twipsOf(int pixels) { return qint32(pixels) * design::TwipsPerPixel; }

/// Twips to whole pixels, rounding towards minus infinity so that a place
/// left of or above the surface stays there.
inline int pixelsOf(double twips)
{
    return int(std::floor(twips / design::TwipsPerPixel));
}

/// The sizing line: where a dragged drag bar would go, dark grey and two
/// pixels thick, over the page surface and the grey area below it.
class BarSizingLine : public QWidget {
public:
    explicit BarSizingLine(QWidget* area);
};

} // namespace canvas

/// The label tray: one label per section beside its band, the current one dark.
class ReportDesign::Tray : public QWidget {
public:
    explicit Tray(ReportDesign& canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ReportDesign& m_canvas;
};

/// The grey design area that holds the page surface. A press on it clears
/// the selection; one that lands where the surface stands acts on the surface.
class ReportDesign::Area : public QWidget {
public:
    explicit Area(ReportDesign& canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF surfaceAt(const QMouseEvent* event) const;

    ReportDesign& m_canvas;
};

/// The white page surface: the section bands with their drag bars, the
/// placed controls and their handle frames.
class ReportDesign::Surface : public QWidget {
public:
    Surface(ReportDesign& canvas, QWidget* area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ReportDesign& m_canvas;
};

/// The outline of a control being dragged or sized: a dark grey frame two
/// pixels wide that lets the mouse through.
class ReportDesign::Outline : public QWidget {
public:
    explicit Outline(QWidget* surface);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrell::reports

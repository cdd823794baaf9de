// The canvas's own widgets and their drawing: the label tray, the grey
// design area, the page surface with its bands and drag bars, the sizing
// line and the outline of a dragged control. The widgets hand their mouse
// to the canvas (ReportDesignSelection.cpp).

#include "reports/designer/ui/ReportDesignParts.h"

#include "reports/model/ReportDef.h"
#include "reports/render/PagePainter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>

namespace tavrell::reports {

using namespace canvas;

namespace {

const QColor TrayGrey(0xC0, 0xC0, 0xC0);
const QColor AreaGrey(0x80, 0x80, 0x80);
const QColor SelectedLabel(0x80, 0x80, 0x80);

// Mouse positions arrive in widget pixels, while the canvas's hit tests and drags work in twips,
// so each handler converts here first. At 15 twips to the pixel, (10, 4) becomes (150, 60);
// staying in QPointF keeps fractions of a pixel.
QPointF surfaceTwips(QPointF pixels)
{
    return pixels * double(design::TwipsPerPixel);
}

} // namespace

// ---- the label tray ----------------------------------------------------------------------------

ReportDesign::Tray::Tray(ReportDesign& canvas) : QWidget(&canvas), m_canvas(canvas)
{
    setObjectName(QStringLiteral("picSectionTray"));
}

void ReportDesign::Tray::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_canvas.paintTray(painter);
}

void ReportDesign::Tray::mousePressEvent(QMouseEvent* event)
{
    // labelRect answers in the tray's own pixels, so the event position needs no conversion. The
    // first label hit wins, and a press between or below the labels leaves the current section as
    // it is.
    for (int i = 0; i < m_canvas.sectionCount(); ++i)
        if (m_canvas.labelRect(i).contains(event->position().toPoint())) {
            m_canvas.SelectSection(i);
            return;
        }
}

void ReportDesign::Tray::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on a label asks the section's grouping field.
    for (int i = 0; i < m_canvas.sectionCount(); ++i)
        if (m_canvas.labelRect(i).contains(event->position().toPoint())) {
            // Timer1 is the canvas's drag timer; stopping it first keeps a pending hold from
            // starting a drag while the field is being asked. The section is selected before
            // tbSectionField because that method works on the selected one.
            m_canvas.Timer1->stop();
            m_canvas.SelectSection(i);
            m_canvas.tbSectionField();
            return;
        }
}

// ---- the design area ---------------------------------------------------------------------------

ReportDesign::Area::Area(ReportDesign& canvas) : QWidget(&canvas), m_canvas(canvas)
{
    setObjectName(QStringLiteral("picDesigner"));
}

void ReportDesign::Area::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AreaGrey);
}

void ReportDesign::Area::mousePressEvent(QMouseEvent* event)
{
    // The point can be negative or lie past the page, since the area also covers the grey around
    // the surface. onSurface decides: on the page the press is handled like one on the surface, on
    // the grey it clears the selection.
    const QPointF at = surfaceAt(event);
    if (m_canvas.onSurface(at))
        m_canvas.surfacePressed(at);
    else
        m_canvas.ClearSelection();
}

void ReportDesign::Area::mouseMoveEvent(QMouseEvent* event)
{
    if (m_canvas.m_dragging)
        m_canvas.dragOver(surfaceAt(event));
}

void ReportDesign::Area::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_canvas.m_dragging)
        m_canvas.dragEnd(surfaceAt(event));
}

QPointF ReportDesign::Area::surfaceAt(const QMouseEvent* event) const
{
    // mapFrom requires this area to be an ancestor of picSections, and it takes the surface's
    // current offset into account. With the surface moved 20 pixels left, a pointer at x 10 here
    // is at 30 on the surface, which is 450 twips.
    return surfaceTwips(m_canvas.picSections->mapFrom(this, event->position()));
}

// ---- the page surface --------------------------------------------------------------------------

ReportDesign::Surface::Surface(ReportDesign& canvas, QWidget* area) : QWidget(area), m_canvas(canvas)
{
    setObjectName(QStringLiteral("picSections"));
}

void ReportDesign::Surface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    m_canvas.paintArea(painter);
}

void ReportDesign::Surface::mousePressEvent(QMouseEvent* event)
{
    // A further button pressed during a control drag must not change the selection being dragged.
    if (m_canvas.m_dragging)
        return;
    const QPointF at = surfaceTwips(event->position());
    // The drag bar gets the first chance at a left press, and a true result means it took it.
    // Other buttons skip that test, so they act as a plain surface press even over a bar.
    if (event->button() == Qt::LeftButton && m_canvas.barPressed(at))
        return;
    m_canvas.surfacePressed(at);
}

void ReportDesign::Surface::mouseDoubleClickEvent(QMouseEvent*)
{
    // The press of the double click selected the section under the pointer.
    if (!m_canvas.m_dragging)
        m_canvas.tbSectionColor();
}

void ReportDesign::Surface::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = surfaceTwips(event->position());
    // A bar drag is tested before a control drag; m_dragBar is -1 when no bar is held, so 0 is a
    // valid bar. Both branches return early, which leaves the cursor alone during a drag.
    if (m_canvas.m_dragBar >= 0) {
        m_canvas.barDragOver(at);
        return;
    }
    if (m_canvas.m_dragging) {
        m_canvas.dragOver(at);
        return;
    }
    // Over a drag bar the pointer says it sizes the section above.
    if (event->buttons() == Qt::NoButton) {
        // Qt delivers moves without a pressed button only while mouse tracking is on for the
        // widget. A negative result means no bar lies at this height.
        if (design::dragBarAt(m_canvas.m_layout, qint32(at.y())) >= 0)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }
}

void ReportDesign::Surface::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = surfaceTwips(event->position());
    if (m_canvas.m_dragBar >= 0)
        m_canvas.barDropped(at);
    else if (m_canvas.m_dragging)
        m_canvas.dragEnd(at);
}

// ---- the sizing line and the outline -----------------------------------------------------------

canvas::BarSizingLine::BarSizingLine(QWidget* area) : QWidget(area)
{
    setObjectName(QStringLiteral("lnSizing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget needs no paintEvent: Qt fills it with the palette's Window colour set below, so
    // its geometry alone is the line.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    setPalette(p);
    hide();
}

ReportDesign::Outline::Outline(QWidget* surface) : QWidget(surface)
{
    setObjectName(QStringLiteral("shpSelect"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ReportDesign::Outline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    // The 2 pixel pen is centred on the path, so the inset of 1 keeps the whole stroke inside the
    // widget. In a widget 100 wide the path runs from 1 to 99 and the stroke covers 0 to 100.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

// ---- drawing -----------------------------------------------------------------------------------

void ReportDesign::paintTray(QPainter& painter) const
{
    painter.fillRect(m_tray->rect(), TrayGrey);
    const QPalette palette = QApplication::palette();
    for (int i = 0; i < sectionCount(); ++i) {
        const design::Band& band = m_layout.bands[i];
        const QRect label = labelRect(i);
        const bool current = i == m_currentSection;
        painter.fillRect(label, current ? SelectedLabel : palette.color(QPalette::Button));
        painter.setPen(current ? Qt::white : Qt::black);
        painter.drawText(label.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         sectionCaption(i));
        // The current label leaves a white pen behind, which would otherwise draw its separator in
        // white.
        painter.setPen(Qt::black);
        // The tray itself does not scroll, so the scroll value, in twips like band.top, is
        // subtracted before converting. A band at 3000 with the bar at 1500 gets its line at pixel
        // 100.
        const int y = px(band.top - sbVertical->value());
        painter.drawLine(0, y, px(design::LabelWidth), y);
    }
}

void ReportDesign::paintArea(QPainter& painter) const
{
    const ReportDef* def = m_document->rpt();
    const int width = pixelsOf(m_printWidth);
    // Coordinates here are the surface's own, so unlike in paintTray no scroll value is
    // subtracted.
    painter.fillRect(picSections->rect(), Qt::white);
    for (int i = 0; i < sectionCount(); ++i) {
        const design::Band& band = m_layout.bands[i];
        // Without a definition the bands stay white, though their drag bars are still drawn. Band
        // i and section i must match, as one index reads both.
        if (def)
            painter.fillRect(QRect(0, pixelsOf(band.top), width, std::max(1, pixelsOf(band.height))),
                             reportColor(def->Sections(i).BackColor));
        painter.fillRect(QRect(0, pixelsOf(band.dragBarTop), width, std::max(1, pixelsOf(design::DragBarHeight))),
                         TrayGrey);
    }
}

} // namespace tavrell::reports

// The canvas's selection and what the mouse and keys do with it: handle
// frames around the selected controls, dragging a control within or across
// sections, sizing one by its handles, and sizing a section by its drag bar.

#include "reports/designer/ui/ReportDesignParts.h"

#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/model/ReportDef.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace tavrell::reports {

using namespace canvas;

// ---- the selection -----------------------------------------------------------------------------

QList<ReportControlWidget*> ReportDesign::selection() const
{
    QList<ReportControlWidget*> selected;
    // Frame order is selection order, so the first entry belongs to frame 0. isHidden() tests the
    // frame's own hide flag, so a selection still counts while the canvas itself is not on screen.
    for (const vSelect* frame : vSelect1)
        if (frame->SelectedControl && !frame->isHidden())
            selected.append(frame->SelectedControl);
    return selected;
}

// Any number other than 1 reads the second panel.
QString ReportDesign::statusPanel(int panel) const
{
    return panel == 1 ? m_panel1->text() : m_panel2->text();
}

// Frame 0 is emptied and hidden but never deleted: the other methods use vSelect1.first() without
// a check. The section shown as current is left alone.
void ReportDesign::ClearSelection()
{
    // A pressed control may still be waiting for its drag to begin; dropping the selection calls
    // that off.
    Timer1->stop();
    while (vSelect1.size() > 1)
        delete vSelect1.takeLast();
    vSelect1.first()->SelectedControl = nullptr;
    vSelect1.first()->hide();
    m_panel1->clear();
    m_panel2->clear();
    emit ArrangeEnabled(false);
    m_controlSelected = false;
    emit DeleteEnabled(false);
    emit PropertiesEnabled(false);
}

// A null control leaves the first panel's text standing and changes only the place, which is how
// sizing reports its progress.
void ReportDesign::ShowControlStatus(const design::Box& box, const ReportControl* c)
{
    if (c)
        m_panel1->setText(design::controlStatus(*c));
    m_panel2->setText(design::placeStatus(box));
}

void ReportDesign::showOutline(const design::Box& box)
{
    // The box is kept in twips because frameReleased sets the control's final size from it; the
    // geometry below is rounded to whole pixels and would lose precision.
    m_outlineBox = box;
    // At least two pixels each way, so that a box with no height or width, such as a level line's,
    // still has an outline to see. Showing the outline is left to the caller.
    shpSelect->setGeometry(pixelsOf(box.left), pixelsOf(box.top), std::max(2, pixelsOf(box.width)),
                           std::max(2, pixelsOf(box.height)));
}

// Uses frame 0 alone and leaves any further frames standing, so a caller replacing a group calls
// ClearSelection first.
void ReportDesign::SelectControl(ReportControlWidget* widget)
{
    m_controlSelected = true;
    emit PropertiesEnabled(true);
    emit DeleteEnabled(true);
    const design::Box box = boxOf(widget);
    // The section comes from where the control's top lies on the surface, not from its stored
    // ContainerIndex.
    SelectSection(design::sectionAtY(m_layout, box.top, m_currentSection));
    vSelect* frame = vSelect1.first();
    frame->raise();
    frame->SelectedControl = widget;
    PlaceHandles(0, widget);
    frame->show();
    ShowControlStatus(box, &widget->settings());
    shpSelect->hide();
    // The outline stays hidden here, but its box must already match this control: a handle pressed
    // and released without a move makes frameReleased place the control from m_outlineBox.
    showOutline(design::outlineOf(box));
    widget->raise();
}

// The index is a frame number. One equal to the number of frames appends a frame, as a Shift or
// Ctrl press does; a lower one takes over the frame already there.
void ReportDesign::AddToSelection(int index, ReportControlWidget* widget)
{
    emit PropertiesEnabled(true);
    m_controlSelected = true;
    emit DeleteEnabled(true);
    emit ArrangeEnabled(true);
    while (vSelect1.size() <= index) {
        auto* frame = new vSelect(picSections);
        frame->setObjectName(QStringLiteral("vSelect1_%1").arg(vSelect1.size()));
        // The frame is both sender and captured pointer, so the connection ends when
        // ClearSelection deletes it and the lambda can not outlive what it points to.
        connect(frame, &vSelect::MouseDown, this,
                [this, frame](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF at) { framePressed(frame, b, at); });
        connect(frame, &vSelect::MouseMove, this,
                [this, frame](Qt::MouseButtons b, Qt::KeyboardModifiers, QPointF at) { frameMoved(frame, b, at); });
        connect(frame, &vSelect::MouseUp, this,
                [this, frame](Qt::MouseButton, Qt::KeyboardModifiers, QPointF) { frameReleased(frame); });
        vSelect1.append(frame);
    }
    vSelect* frame = vSelect1[index];
    frame->raise();
    frame->SelectedControl = widget;
    PlaceHandles(index, widget);
    frame->show();
    m_panel1->setText(design::multipleStatus());
    m_panel2->clear();
    shpSelect->hide();
    widget->raise();
    for (vSelect* f : std::as_const(vSelect1))
        f->show();
}

// ---- the mouse ---------------------------------------------------------------------------------

bool ReportDesign::onSurface(QPointF at) const
{
    // In twips, with the far edges left out: a point at exactly m_printWidth is already off the
    // surface.
    return at.x() >= 0 && at.y() >= 0 && at.x() < m_printWidth && at.y() < m_layout.surfaceHeight;
}

void ReportDesign::surfacePressed(QPointF at)
{
    ClearSelection();
    // Between the bands there may be no section to find; a negative answer keeps the current one.
    const int section = sectionAt(qint32(at.y()));
    if (section >= 0)
        SelectSection(section);
}

void ReportDesign::controlPressed(ReportControlWidget* widget, Qt::MouseButton, Qt::KeyboardModifiers modifiers,
                                  QPointF at)
{
    setFocus(Qt::MouseFocusReason);
    Timer1->stop();
    // With nothing selected yet there is no group to add to, so a Shift or Ctrl press then acts
    // like a plain one.
    if (!vSelect1.first()->isHidden() && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        AddToSelection(int(vSelect1.size()), widget);
        return;
    }
    ClearSelection();
    SelectControl(widget);
    m_dragged = widget;
    // Where in the control it was taken hold of. The drag and the drop pass it on with the
    // pointer's place, so that the control's corner can be told from the pointer.
    m_grab = at;
    // Started last, since ClearSelection above stops this same timer.
    Timer1->start();
}

void ReportDesign::controlReleased(ReportControlWidget* widget)
{
    // Released before the drag began: the control stays selected, nothing moves.
    Timer1->stop();
    widget->show();
}

void ReportDesign::startDrag()
{
    if (!m_dragged)
        return;
    m_dragging = true;
    m_dragged->hide();
    shpSelect->raise();
    shpSelect->show();
    // The pressed control is hidden now: the surface takes the mouse until the drop.
    if (picSections->isVisible())
        picSections->grabMouse();
}

void ReportDesign::dragOver(QPointF at)
{
    if (!m_dragging || !m_dragged)
        return;
    // Past the right or left edge of the design area the canvas scrolls sideways.
    const double inArea = at.x() + twipsOf(picSections->x());
    if (sbHorizontal->isVisible()) {
        // The surface's offset is negative once scrolled: at -2000 twips, a pointer at 2100 on the
        // surface is 100 inside the area, below 150, and scrolls left. Scrolling right begins only
        // at the area's edge. Each mouse move scrolls one step of 100, held within the bar's
        // range.
        if (inArea >= twipsOf(m_area->width()) && sbHorizontal->value() < sbHorizontal->maximum())
            sbHorizontal->setValue(std::min(sbHorizontal->maximum(), sbHorizontal->value() + 100));
        else if (inArea < 150 && sbHorizontal->value() > sbHorizontal->minimum())
            sbHorizontal->setValue(std::max(sbHorizontal->minimum(), sbHorizontal->value() - 100));
    }
    if (!onSurface(at)) {
        shpSelect->hide();
        return;
    }
    const ReportControl& c = m_dragged->settings();
    // The section the drop would land in is the one shown selected.
    const int section = design::dropAt(m_layout, at.x(), at.y(), m_grab.x(), m_grab.y(), c.Width, c.Height,
                                       m_printWidth, m_currentSection)
                            .section;
    if (section != m_currentSection)
        SelectSection(section);
    // Worked out after the section change above, so that the outline is reckoned with the section
    // now current.
    showOutline(design::dragOutline(m_layout, at.x(), at.y(), m_grab.x(), m_grab.y(), c.Width, c.Height,
                                    m_printWidth, m_currentSection));
    shpSelect->show();
}

// Without a place, as on Escape, or with one off the surface, the control is shown again where it
// stood. Both ways end in the same clean-up.
void ReportDesign::dragEnd(std::optional<QPointF> at)
{
    if (!m_dragging)
        return;
    // startDrag grabs the mouse only while the surface is visible, so there may be no grab to give
    // back.
    if (QWidget::mouseGrabber() == picSections)
        picSections->releaseMouse();
    ReportControlWidget* widget = m_dragged;
    m_dragging = false;
    if (widget && at && onSurface(*at)) {
        const ReportControl& c = widget->settings();
        const design::Drop drop = design::dropAt(m_layout, at->x(), at->y(), m_grab.x(), m_grab.y(), c.Width, c.Height,
                                                 m_printWidth, m_currentSection);
        showOutline(design::outlineOf({double(drop.left), double(drop.top), double(c.Width), double(c.Height)}));
        placeControl(widget, {double(drop.left), double(drop.top), double(c.Width), double(c.Height)});
        // A grown height comes back only when the section needs to change to hold the control; the
        // bands are then laid out anew before the control is selected at its final place.
        if (drop.grownHeight && m_document->rpt()) {
            m_document->rpt()->Sections(drop.section).Height = *drop.grownHeight;
            m_dragging = true;  // the layout leaves the dragged control where the drop put it
            LayoutSections();
            m_dragging = false;
        }
        SelectControl(widget);
    }
    shpSelect->hide();
    m_grab = {};
    m_dragged = nullptr;
    if (widget) {
        widget->show();
        // Runs after a cancelled drag too. The control is then selected again only if frame 0
        // still holds it, so a selection made meanwhile is not overridden.
        AssignControlSection(widget);
        if (!vSelect1.first()->isHidden() && vSelect1.first()->SelectedControl == widget)
            SelectControl(widget);
    }
}

void ReportDesign::framePressed(vSelect* frame, Qt::MouseButton, QPointF at)
{
    // Only a single control can be sized; in a group the handles do nothing.
    if (vSelect1.size() != 1 || !frame->SelectedControl)
        return;
    ReportControlWidget* widget = frame->SelectedControl;
    const design::SizePointer pointer =
        design::sizePointer(at.x(), at.y(), twipsOf(frame->width()), twipsOf(frame->height()),
                            widget->settings().ControlType == ReportControlKind::Line);
    // Arms the sizing without changing anything yet. While m_sizing.edges is 0, frameMoved draws
    // no outline and frameReleased leaves the size alone.
    m_sizing = design::armSizing(pointer, at.x(), at.y(), boxOf(widget));
}

void ReportDesign::frameMoved(vSelect* frame, Qt::MouseButtons buttons, QPointF at)
{
    if (vSelect1.size() != 1 || !frame->SelectedControl)
        return;
    ReportControlWidget* widget = frame->SelectedControl;
    // With no button down the move only picks the cursor for the handle under the pointer.
    if (buttons == Qt::NoButton) {
        switch (design::sizePointer(at.x(), at.y(), twipsOf(frame->width()), twipsOf(frame->height()),
                                    widget->settings().ControlType == ReportControlKind::Line)) {
        case design::SizePointer::NorthEastSouthWest:
            frame->setCursor(Qt::SizeBDiagCursor);
            break;
        case design::SizePointer::NorthWestSouthEast:
            frame->setCursor(Qt::SizeFDiagCursor);
            break;
        case design::SizePointer::NorthSouth:
            frame->setCursor(Qt::SizeVerCursor);
            break;
        case design::SizePointer::WestEast:
            frame->setCursor(Qt::SizeHorCursor);
            break;
        case design::SizePointer::Default:
            frame->unsetCursor();
            break;
        }
        return;
    }
    if (!(buttons & Qt::LeftButton) || m_sizing.edges == 0)
        return;
    widget->hide();
    const design::Box box = boxOf(widget);
    // The index is forced into the existing bands: with five sections, -1 becomes 0 and 7 becomes
    // 4. The inner max keeps the clamp's bounds in order when there are no sections, where an
    // empty band is used instead.
    const int section = std::clamp(widget->settings().ContainerIndex, 0, std::max(0, sectionCount() - 1));
    const design::Band band = sectionCount() > 0 ? m_layout.bands[section] : design::Band{};
    // Only the outline follows the mouse; the control's own box stays as it was until the release,
    // so each move is reckoned from the same start.
    showOutline(design::sizingOutline(m_sizing, at.x(), at.y(), box, band.top, band.dragBarTop, m_printWidth));
    shpSelect->raise();
    shpSelect->show();
    ShowControlStatus(m_outlineBox, nullptr);
}

void ReportDesign::frameReleased(vSelect* frame)
{
    ReportControlWidget* widget = frame->SelectedControl;
    if (!widget)
        return;
    // Shown before any early return, because frameMoved may have hidden it.
    widget->show();
    if (m_sizing.edges == 0)
        return;
    m_sizing = {};
    shpSelect->hide();
    frame->unsetCursor();
    placeControl(widget, design::controlOfOutline(m_outlineBox));
    SelectControl(widget);
    AssignControlSection(widget);
    PlaceHandles(0, widget);
}

void ReportDesign::keyPressEvent(QKeyEvent* event)
{
    // Escape during a bar drag only takes the sizing line away; the section's height is written by
    // barDropped alone.
    if (event->key() == Qt::Key_Escape && m_dragBar >= 0) {
        endBarDrag();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_dragging) {
        dragEnd(std::nullopt);
        return;
    }
    // The arrow keys move the selection a grid step, as a drag would, so a
    // control added from the keyboard can be brought into its section.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QPoint step = event->key() == Qt::Key_Left    ? QPoint(-1, 0)
                        : event->key() == Qt::Key_Right ? QPoint(1, 0)
                        : event->key() == Qt::Key_Up    ? QPoint(0, -1)
                        : event->key() == Qt::Key_Down  ? QPoint(0, 1)
                                                        : QPoint();
    // The keypad flag is disregarded because some platforms set it on arrow keys. With Shift, Ctrl
    // or Alt, or during a drag, the key goes on to the base class.
    if (plain && !step.isNull() && m_controlSelected && !m_dragging && m_dragBar < 0) {
        moveSelection(step.x() * design::GridStep, step.y() * design::GridStep);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReportDesign::moveSelection(qint32 dx, qint32 dy)
{
    const QList<ReportControlWidget*> selected = selection();
    picSections->setUpdatesEnabled(false);
    for (int i = 0; i < vSelect1.size(); ++i) {
        ReportControlWidget* widget = vSelect1[i]->SelectedControl;
        // The same test as in selection(), made here by index because PlaceHandles needs the
        // frame's number.
        if (!widget || vSelect1[i]->isHidden())
            continue;
        design::Box box = boxOf(widget);
        // Kept on the page: neither shown nor printed past its edges.
        box.left += dx;
        // Only the left edge is taken over, so a move never changes the size. Each control is held
        // on the page by itself: one at the edge stays while the rest of the group moves on.
        box.left = design::onPage(box, m_printWidth).left;
        // On a surface 6000 twips high a control of 300 goes no lower than 5700. One taller than
        // the surface gets 0 as its only possible top, which also keeps the clamp's bounds in
        // order.
        box.top = std::clamp(box.top + dy, 0.0, std::max(0.0, double(m_layout.surfaceHeight) - box.height));
        placeControl(widget, box);
        AssignControlSection(widget);
        PlaceHandles(i, widget);
    }
    picSections->setUpdatesEnabled(true);
    // Selecting the one control anew refreshes its status and current section; a group keeps its
    // own status text.
    if (selected.size() == 1)
        SelectControl(selected.first());
}

void ReportDesign::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && m_controlSelected) {
        tbDeleteControl();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// ---- drag bars ---------------------------------------------------------------------------------

bool ReportDesign::barPressed(QPointF at)
{
    // False tells the caller that no bar drag began, so the press can be used for something else.
    const int bar = design::dragBarAt(m_layout, qint32(at.y()));
    if (bar < 0 || !m_document->rpt())
        return false;
    Timer1->stop();
    // The section can not be made so low that one of its controls would stick out.
    QList<qint32> bottoms;
    for (const ReportControlWidget* widget : std::as_const(rptControls)) {
        // Hidden controls do not hold the bar back. A control 300 below the section's top and 285
        // high gives a bottom of 585, measured from that top.
        const ReportControl& c = widget->settings();
        if (m_document->controls().at(widget->index()).visible && c.ContainerIndex == bar)
            bottoms.append(c.RelTop + c.Height);
    }
    m_dragBar = bar;
    m_dragBarLimit = design::dragBarLimit(m_layout.bands[bar], bottoms);
    MoveSizingLine(m_layout.bands[bar].dragBarTop);
    lnSizing->raise();
    lnSizing->show();
    return true;
}

void ReportDesign::MoveSizingLine(qint32 y)
{
    // The line is placed in the design area's pixels, hence the surface's own position added to
    // the height on the surface.
    lnSizing->setGeometry(picSections->x(), picSections->y() + pixelsOf(y), std::max(1, pixelsOf(m_printWidth)), 2);
}

void ReportDesign::barDragOver(QPointF at)
{
    if (m_dragBar < 0)
        return;
    // The limit is a height on the surface like the pointer's: with a limit of 2000, a pointer at
    // 1500 leaves the line at 2000.
    MoveSizingLine(std::max(qint32(at.y()), m_dragBarLimit));
}

void ReportDesign::barDropped(QPointF at)
{
    ReportDef* def = m_document->rpt();
    // Copied first, because endBarDrag sets m_dragBar to -1. The drag is ended before the check,
    // so the line disappears even when no section is resized.
    const int bar = m_dragBar;
    endBarDrag();
    if (!def || bar < 0 || bar >= def->NumSections())
        return;
    // The limit outlives endBarDrag and is applied again here. The band must still be the one from
    // before the drag, so the height is worked out ahead of LayoutSections.
    def->Sections(bar).Height = design::droppedBarHeight(m_layout.bands[bar], qint32(at.y()), m_dragBarLimit);
    LayoutSections();
    m_document->markChanged();
}

void ReportDesign::endBarDrag()
{
    m_dragBar = -1;
    lnSizing->hide();
    picSections->unsetCursor();
}

} // namespace tavrell::reports

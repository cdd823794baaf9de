#pragma once

#include "reports/designer/ControlPlacement.h"
#include "reports/model/ReportControl.h"

#include <QPixmap>
#include <QWidget>

namespace tavrell {
class Session;
}

namespace tavrell::reports {

class DesignDocument;

/// One placed control on the design canvas: it carries the control's stored
/// settings (the `ReportControl` at its index in the document) and draws a
/// simplified picture of what the report prints there: a label's text, a
/// field's description in square brackets, "Unbound", "Unselected", a
/// company text for a report field, a picture, the chart placeholder or a
/// line, with the control's borders, colours and font, and a black mark in
/// each corner (not for a line).
///
/// Assigning a setting raises `Changed` afterwards, except `RelTop`,
/// `RelLeft` and the chart settings. Every mouse event but a move is
/// followed by `Changed` too. Positions in the events are twips from the
/// control's top-left corner.
class ReportControlWidget : public QWidget {
    Q_OBJECT
public:
    ReportControlWidget(DesignDocument& document, int index, const Session* session, QWidget* parent);

    int index() const { return m_index; }
    const ReportControl& settings() const;

    void setControlType(ReportControlKind kind);
    void setData(const QString& data);
    void setDataDesc(const QString& description);
    void setBackColor(qint32 color);
    void setShadow(bool shadow);
    void setBorderColor(qint32 color);
    void setBorders(qint32 top, qint32 bottom, qint32 left, qint32 right);
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontStyle(bool bold, bool italic, bool underline, bool strikethrough);
    void setFontColor(qint32 color);
    void setAlignment(qint32 alignment);
    void setContainerIndex(qint32 section);
    /// The stored place below the section's top line and from the surface's
    /// left edge; raise nothing.
    void setRelTop(qint32 twips);
    void setRelLeft(qint32 twips);
    /// Width and height in twips; the control is drawn again and `Changed` raised.
    void setSize(qint32 width, qint32 height);
    /// A chart's own settings: plain values that raise nothing.
    ReportControl& chartSettings();

    /// The description the control reads (see design::dataDescOf).
    QString DataDesc() const { return design::dataDescOf(settings()); }
    /// The text the control shows.
    QString shownText() const;

signals:
    void Changed();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF twips);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF twips);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF twips);
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ReportControl& edit();
    void changed();
    const QPixmap& picture();

    DesignDocument& m_document;
    int m_index;
    const Session* m_session;
    QString m_pictureFile;
    QPixmap m_picture;
};

/// A handle frame: eight small black squares around the selected control it
/// stands for. The canvas places it 100 twips left of the control, 120 above
/// it and 210 wider and higher, and turns its mouse events into sizing.
/// Positions in the events are twips from the frame's top-left corner.
class vSelect : public QWidget {
    Q_OBJECT
public:
    explicit vSelect(QWidget* parent);

    ReportControlWidget* SelectedControl = nullptr;

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF twips);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF twips);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF twips);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace tavrell::reports

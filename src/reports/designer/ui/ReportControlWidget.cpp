/*
 * Shows one placed control on the design canvas and edits its settings in place. The widget holds
 * no copy of them: settings and edit reach into the document's control list by index, and
 * paintEvent draws from the same entry. Most setters write, repaint and emit Changed; none of them
 * marks the document changed itself, so a listener has to. Mouse events are passed on as signals
 * with positions in twips. vSelect paints the selection handles and forwards its mouse events the
 * same way.
 */
#include "reports/designer/ui/ReportControlWidget.h"

#include "foundation/Session.h"
#include "reports/designer/DesignDocument.h"
#include "reports/model/ReportFont.h"
#include "reports/render/PagePainter.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace tavrell::reports {

namespace {

constexpr double twipsPerPixel = design::TwipsPerPixel;

// Positions are relative to the widget's own corner: pixel (10, 4) becomes (150, 60) twips.
QPointF twipsAt(const QMouseEvent* event)
{
    return event->position() * twipsPerPixel;
}

// Any style other than 1 to 3, zero and negative values included, draws nothing.
Qt::PenStyle borderStyle(qint32 style)
{
    switch (style) {
    case 1:
        return Qt::SolidLine;
    case 2:
        return Qt::DashLine;
    case 3:
        return Qt::DotLine;
    default:
        return Qt::NoPen;
    }
}

/// The chart placeholder: a few bars on axes.
void paintChartPlaceholder(QPainter& painter, const QRect& box)
{
    painter.fillRect(box, Qt::white);
    const QRect plot = box.adjusted(box.width() / 8, box.height() / 8, -box.width() / 8, -box.height() / 8);
    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    const QColor colours[] = {QColor(0x33, 0x66, 0xCC), QColor(0xCC, 0x33, 0x33), QColor(0x33, 0x99, 0x33),
                              QColor(0xCC, 0x99, 0x33)};
    const int bars = 4;
    // Four bars with a gap before, between and after them need nine slots: a plot 180 pixels wide
    // has slots of 20, with bars starting at 20, 60, 100 and 140. The minimum of 1 keeps bars
    // visible in a tiny box.
    const int slot = std::max(1, plot.width() / (bars * 2 + 1));
    const int heights[] = {55, 85, 40, 70};
    for (int i = 0; i < bars; ++i) {
        const int h = plot.height() * heights[i] / 100;
        painter.fillRect(QRect(plot.left() + slot * (2 * i + 1), plot.bottom() - h, slot, h), colours[i]);
    }
}

} // namespace

ReportControlWidget::ReportControlWidget(DesignDocument& document, int index, const Session* session, QWidget* parent)
    : QWidget(parent), m_document(document), m_index(index), m_session(session)
{
    setObjectName(QStringLiteral("rptControls%1").arg(index));
    setProperty("helpContext", 161);
}

// The index stays good because a hidden control keeps its place in the list. Clearing the document
// empties the list, so this must not be called after that.
const ReportControl& ReportControlWidget::settings() const
{
    return m_document.controls().at(m_index).settings;
}

// The reference holds only until the list grows or is replaced, so it is fetched anew for each
// edit. Writing through it announces nothing; callers follow up with changed.
ReportControl& ReportControlWidget::edit()
{
    return m_document.controls()[m_index].settings;
}

void ReportControlWidget::changed()
{
    // This only schedules a repaint, so several setters called in a row are normally painted once.
    update();
    emit Changed();
}

void ReportControlWidget::setControlType(ReportControlKind kind)
{
    design::setKind(edit(), kind);
    // A line gets a fixed height on screen, at least one pixel; other kinds keep the widget's
    // size.
    if (kind == ReportControlKind::Line)
        resize(width(), std::max(1, int(design::LineHeight / twipsPerPixel)));
    changed();
}

void ReportControlWidget::setData(const QString& data)
{
    // A line keeps no content.
    if (settings().ControlType != ReportControlKind::Line && settings().ControlType != ReportControlKind::SortLevel)
        edit().Data = data;
    // Sent even when the content was ignored for a line or sort level, so Changed does not prove
    // that a value differs.
    changed();
}

void ReportControlWidget::setDataDesc(const QString& description)
{
    if (settings().ControlType != ReportControlKind::Line && settings().ControlType != ReportControlKind::SortLevel)
        edit().DataDesc = description;
    changed();
}

void ReportControlWidget::setShadow(bool shadow)
{
    edit().Shadow = shadow;
    changed();
}

void ReportControlWidget::setBackColor(qint32 color)
{
    // A system colour is not a colour a report can print: it reads as white.
    edit().BackColor = color < 0 ? 0xFFFFFF : color;
    changed();
}

void ReportControlWidget::setBorderColor(qint32 color)
{
    edit().BorderColor = color;
    changed();
}

// Each value is a line style as borderStyle reads it; 0 or less leaves that edge undrawn. For a
// line control only the top value counts.
void ReportControlWidget::setBorders(qint32 top, qint32 bottom, qint32 left, qint32 right)
{
    ReportControl& c = edit();
    c.TopBorder = top;
    c.BottomBorder = bottom;
    c.LeftBorder = left;
    c.RightBorder = right;
    changed();
}

void ReportControlWidget::setFontName(const QString& name)
{
    edit().FontName = name;
    changed();
}

// A size of 0 or less is stored as given, but painting then keeps the widget's default size.
void ReportControlWidget::setFontSize(double points)
{
    edit().FontSize = points;
    changed();
}

void ReportControlWidget::setFontStyle(bool bold, bool italic, bool underline, bool strikethrough)
{
    ReportControl& c = edit();
    c.BOLD = bold;
    c.Italics = italic;
    c.Underline = underline;
    c.Strikethrough = strikethrough;
    changed();
}

void ReportControlWidget::setFontColor(qint32 color)
{
    edit().FontColor = color;
    changed();
}

void ReportControlWidget::setAlignment(qint32 alignment)
{
    edit().Alignment = alignment;
    changed();
}

void ReportControlWidget::setContainerIndex(qint32 section)
{
    edit().ContainerIndex = section;
    // Emitted directly, without the repaint that changed would ask for.
    emit Changed();
}

// Stores the position silently: the widget is not moved and no signal is sent, so the caller must
// do both. setRelLeft works the same way.
void ReportControlWidget::setRelTop(qint32 twips)
{
    edit().RelTop = twips;
}

void ReportControlWidget::setRelLeft(qint32 twips)
{
    edit().RelLeft = twips;
}

// The settings keep the exact twips while the widget takes whole pixels, rounded down but at least
// 1: a width of 1000 twips shows as 66 pixels and is still stored as 1000.
void ReportControlWidget::setSize(qint32 width, qint32 height)
{
    ReportControl& c = edit();
    c.Width = width;
    c.Height = height;
    resize(std::max(1, int(width / twipsPerPixel)), std::max(1, int(height / twipsPerPixel)));
    changed();
}

// Gives direct write access, so the caller has to ask for the repaint and report the change.
ReportControl& ReportControlWidget::chartSettings()
{
    return edit();
}

QString ReportControlWidget::shownText() const
{
    // Static, so that the reference below stays valid when there is no session.
    static const CompanyInfo none;
    const CompanyInfo& company = m_session ? m_session->companyInfo : none;
    const QString user = m_session && !m_session->VisibleUsers.isEmpty() ? m_session->VisibleUsers.first().Name : QString();
    return design::shownText(settings(), company, user);
}

const QPixmap& ReportControlWidget::picture()
{
    // Only local files are read, and each once while the control names it.
    const QString file = settings().Data;
    if (file != m_pictureFile) {
        // The name is remembered before loading, so a missing or unreadable file is not tried
        // again at every repaint. The pixmap then stays null and paintEvent draws no picture.
        m_pictureFile = file;
        m_picture = QPixmap();
        if (!file.isEmpty() && QFileInfo(file).isFile())
            m_picture.load(file);
    }
    return m_picture;
}

// Paints in layers, each covering the one before: background, content, borders, corner marks. A
// line control ends early and gets none of these.
void ReportControlWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ReportControl& c = settings();
    const QRect box = rect();
    if (c.ControlType == ReportControlKind::Line) {
        // A line with top style 0 is still drawn, as solid, since it would otherwise be invisible
        // on the canvas.
        painter.setPen(QPen(reportColor(c.BorderColor), 1, borderStyle(std::max(1, c.TopBorder))));
        painter.drawLine(box.topLeft(), box.topRight());
        return;
    }
    // The report prints a white background as none, so a coloured section
    // shows through it.
    if (c.BackColor != 0xFFFFFF)
        painter.fillRect(box, reportColor(c.BackColor));
    // One pixel is left free on each side so that the content does not run under the borders.
    const QRect inner = box.adjusted(1, 1, -1, -1);
    if (c.ControlType == ReportControlKind::Chart) {
        paintChartPlaceholder(painter, inner);
    } else if (c.ControlType == ReportControlKind::Picture) {
        const QPixmap& image = picture();
        // The picture is stretched to the box, whatever its own proportions.
        if (!image.isNull())
            painter.drawPixmap(inner, image);
    } else {
        QFont font = painter.font();
        useMetricCompatibleFaces();
        if (!c.FontName.isEmpty())
            font.setFamily(c.FontName);
        // Qt accepts only point sizes above 0.
        if (c.FontSize > 0)
            font.setPointSizeF(c.FontSize);
        font.setBold(c.BOLD);
        font.setItalic(c.Italics);
        font.setUnderline(c.Underline);
        font.setStrikeOut(c.Strikethrough);
        painter.setFont(font);
        painter.setPen(reportColor(c.FontColor));
        // As the report prints it: a text of several lines line by line,
        // wrapped at the box's width, any other on one line.
        const QString text = shownText();
        const int lines = text.contains(u'\n') ? Qt::TextWordWrap : Qt::TextSingleLine;
        painter.drawText(inner, textAlignment(c.Alignment) | Qt::AlignTop | lines, text);
    }
    // The borders, each in its own style.
    const auto edge = [&](qint32 style, QPoint from, QPoint to) {
        if (style <= 0)
            return;
        painter.setPen(QPen(reportColor(c.BorderColor), 1, borderStyle(style)));
        painter.drawLine(from, to);
    };
    edge(c.TopBorder, box.topLeft(), box.topRight());
    edge(c.BottomBorder, box.bottomLeft(), box.bottomRight());
    edge(c.LeftBorder, box.topLeft(), box.bottomLeft());
    edge(c.RightBorder, box.topRight(), box.bottomRight());
    // The corner marks, 80 twips square.
    const int mark = std::max(2, int(80 / twipsPerPixel));
    for (QPoint at : {box.topLeft(), QPoint(box.left(), box.bottom() - mark + 1), QPoint(box.right() - mark + 1, box.top()),
                      QPoint(box.right() - mark + 1, box.bottom() - mark + 1)})
        painter.fillRect(QRect(at, QSize(mark, mark)), Qt::black);
}

void ReportControlWidget::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), event->modifiers(), twipsAt(event));
    // Follows MouseDown, so directly connected listeners see the state its handlers left.
    emit Changed();
}

// Passes the buttons held down, since a move has no single button that caused it. Changed is not
// sent here, unlike on press and release.
void ReportControlWidget::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(event->buttons(), event->modifiers(), twipsAt(event));
}

void ReportControlWidget::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(event->button(), event->modifiers(), twipsAt(event));
    emit Changed();
}

// The base class would treat this as another press; here the second press of a double click gives
// DblClick and no second MouseDown.
void ReportControlWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    emit DblClick();
    emit Changed();
}

// ---- vSelect -----------------------------------------------------------------------------------

vSelect::vSelect(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves would arrive only while a button is held; with it MouseMove also
    // reports plain hovering.
    setMouseTracking(true);
    setProperty("helpContext", 161);
    hide();
}

void vSelect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // handleRects works in twips, so the size is converted there and each handle back to pixels.
    // The minimum of 3 leaves a black centre inside the one-pixel white rim.
    const QList<QRect> handles = design::handleRects(qint32(width() * twipsPerPixel), qint32(height() * twipsPerPixel));
    for (const QRect& h : handles) {
        const QRect shown(int(h.left() / twipsPerPixel), int(h.top() / twipsPerPixel),
                          std::max(3, int(h.width() / twipsPerPixel)), std::max(3, int(h.height() / twipsPerPixel)));
        painter.fillRect(shown, Qt::white);
        painter.fillRect(shown.adjusted(1, 1, -1, -1), Qt::black);
    }
}

// Unlike the control widget, the selection frame sends no Changed with its mouse signals; whoever
// handles them must announce an edit.
void vSelect::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), event->modifiers(), twipsAt(event));
}

void vSelect::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(event->buttons(), event->modifiers(), twipsAt(event));
}

void vSelect::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(event->button(), event->modifiers(), twipsAt(event));
}

} // namespace tavrell::reports

#include "reports/designer/ui/ReportDesign.h"

#include "foundation/ui/FileDialogs.h"
#include "foundation/AppMsgBox.h"
#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "foundation/FieldFormat.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/designer/ui/frmRptPageSetup.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportText.h"
#include "reports/model/ui/PickColor.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportKindRules.h"
#include "reports/render/PagePainter.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSaveFile>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <cmath>

namespace tavrell::reports {

namespace {

constexpr int px(qint32 twips) { return int(twips / design::TwipsPerPixel); }
constexpr qint32 twipsOf(int pixels) { return qint32(pixels) * design::TwipsPerPixel; }

const QColor TrayGrey(0xC0, 0xC0, 0xC0);
const QColor AreaGrey(0x80, 0x80, 0x80);
const QColor SelectedLabel(0x80, 0x80, 0x80);
constexpr int BarThickness = 17;  // 255 twips

/// Twips to whole pixels, rounding towards minus infinity so that a place
/// left of or above the surface stays there.
int pixelsOf(double twips)
{
    return int(std::floor(twips / design::TwipsPerPixel));
}

QPointF surfaceTwips(QPointF pixels)
{
    return pixels * double(design::TwipsPerPixel);
}

const QString MathMoved = QStringLiteral("Moving a Math Operation control into a different section than its component "
                                         "fields may invalidate the desired calculation!");

} // namespace

/// The label tray: one label per section beside its band, the current one dark.
class ReportDesign::Tray : public QWidget {
public:
    explicit Tray(ReportDesign& canvas) : QWidget(&canvas), m_canvas(canvas) { setObjectName(QStringLiteral("picSectionTray")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_canvas.paintTray(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        for (int i = 0; i < m_canvas.sectionCount(); ++i)
            if (m_canvas.labelRect(i).contains(event->position().toPoint())) {
                m_canvas.SelectSection(i);
                return;
            }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // A double click on a label asks the section's grouping field.
        for (int i = 0; i < m_canvas.sectionCount(); ++i)
            if (m_canvas.labelRect(i).contains(event->position().toPoint())) {
                m_canvas.Timer1->stop();
                m_canvas.SelectSection(i);
                m_canvas.tbSectionField();
                return;
            }
    }

private:
    ReportDesign& m_canvas;
};

/// The grey design area that holds the page surface. A press on it clears
/// the selection; one that lands where the surface stands acts on the surface.
class ReportDesign::Area : public QWidget {
public:
    explicit Area(ReportDesign& canvas) : QWidget(&canvas), m_canvas(canvas) { setObjectName(QStringLiteral("picDesigner")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AreaGrey);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPointF at = surfaceAt(event);
        if (m_canvas.onSurface(at))
            m_canvas.surfacePressed(at);
        else
            m_canvas.ClearSelection();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_canvas.m_dragging)
            m_canvas.dragOver(surfaceAt(event));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_canvas.m_dragging)
            m_canvas.dragEnd(surfaceAt(event));
    }

private:
    QPointF surfaceAt(const QMouseEvent* event) const
    {
        return surfaceTwips(m_canvas.picSections->mapFrom(this, event->position()));
    }

    ReportDesign& m_canvas;
};

/// The white page surface: the section bands with their drag bars, the
/// placed controls and their handle frames.
class ReportDesign::Surface : public QWidget {
public:
    explicit Surface(ReportDesign& canvas, QWidget* area) : QWidget(area), m_canvas(canvas)
    {
        setObjectName(QStringLiteral("picSections"));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setClipRegion(event->region());
        m_canvas.paintArea(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_canvas.m_dragging)
            return;
        const QPointF at = surfaceTwips(event->position());
        if (event->button() == Qt::LeftButton && m_canvas.barPressed(at))
            return;
        m_canvas.surfacePressed(at);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        // The press of the double click selected the section under the pointer.
        if (!m_canvas.m_dragging)
            m_canvas.tbSectionColor();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF at = surfaceTwips(event->position());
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
            if (design::dragBarAt(m_canvas.m_layout, qint32(at.y())) >= 0)
                setCursor(Qt::SizeVerCursor);
            else
                unsetCursor();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPointF at = surfaceTwips(event->position());
        if (m_canvas.m_dragBar >= 0)
            m_canvas.barDropped(at);
        else if (m_canvas.m_dragging)
            m_canvas.dragEnd(at);
    }

private:
    ReportDesign& m_canvas;
};

namespace {

/// The sizing line: where a dragged drag bar would go, dark grey and two
/// pixels thick, over the page surface and the grey area below it.
class BarSizingLine : public QWidget {
public:
    explicit BarSizingLine(QWidget* area) : QWidget(area)
    {
        setObjectName(QStringLiteral("lnSizing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
        setPalette(p);
        hide();
    }
};

} // namespace

/// The outline of a control being dragged or sized: a dark grey frame two
/// pixels wide that lets the mouse through.
class ReportDesign::Outline : public QWidget {
public:
    explicit Outline(QWidget* surface) : QWidget(surface)
    {
        setObjectName(QStringLiteral("shpSelect"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

ReportDesign::ReportDesign(DesignServices services, QWidget* parent)
    : QWidget(parent), m_document(new DesignDocument(std::move(services), this))
{
    setObjectName(QStringLiteral("ReportDesign"));
    setFocusPolicy(Qt::ClickFocus);
    m_area = new Area(*this);
    picSections = new Surface(*this, m_area);
    shpSelect = new Outline(picSections);
    lnSizing = new BarSizingLine(m_area);
    picSections->setMouseTracking(true);
    vSelect1.append(new vSelect(picSections));
    vSelect1.first()->setObjectName(QStringLiteral("vSelect1_0"));
    runPropertiesDialog = [](frmRptCtlConfig& dialog) { dialog.exec(); };
    runPageSetup = [](frmRptPageSetup& dialog) { dialog.exec(); };
    pickColor = [this](qint32 colour) { return PickColor(colour, this); };
    exportFileName = [this](const QString& proposed) {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export to Text"),
                                                            FileDialogStartPath(proposed),
                                                            QStringLiteral("Report texts (*.report);;All files (*)"));
        RememberFileDialogFolder(chosen);
        return chosen;
    };
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(design::DragDelayMs);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // A release may have come while the timer's event waited.
        if (m_dragged && !m_dragging)
            startDrag();
    });
    connect(vSelect1.first(), &vSelect::MouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF at) { framePressed(vSelect1.first(), b, at); });
    connect(vSelect1.first(), &vSelect::MouseMove, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPointF at) { frameMoved(vSelect1.first(), b, at); });
    connect(vSelect1.first(), &vSelect::MouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, QPointF) { frameReleased(vSelect1.first()); });
    m_tray = new Tray(*this);
    sbVertical = new QScrollBar(Qt::Vertical, this);
    sbVertical->setObjectName(QStringLiteral("sbVertical"));
    sbHorizontal = new QScrollBar(Qt::Horizontal, this);
    sbHorizontal->setObjectName(QStringLiteral("sbHorizontal"));
    stsControl = new QStatusBar(this);
    stsControl->setObjectName(QStringLiteral("stsControl"));
    stsControl->setSizeGripEnabled(false);
    m_panel1 = new QLabel(stsControl);
    m_panel1->setObjectName(QStringLiteral("panel1"));
    m_panel2 = new QLabel(stsControl);
    m_panel2->setObjectName(QStringLiteral("panel2"));
    stsControl->addWidget(m_panel1, 3);
    stsControl->addWidget(m_panel2, 2);
    const auto scrolled = [this] {
        picSections->move(-pixelsOf(sbHorizontal->value()), -pixelsOf(sbVertical->value()));
        m_tray->update();
    };
    connect(sbVertical, &QScrollBar::valueChanged, this, scrolled);
    connect(sbHorizontal, &QScrollBar::valueChanged, this, scrolled);

    connect(m_document, &DesignDocument::SaveEnabled, this, &ReportDesign::SaveEnabled);
    connect(m_document, &DesignDocument::ChartsAllowed, this, &ReportDesign::ChartsAllowed);
    connect(m_document, &DesignDocument::ReportSaved, this, &ReportDesign::ReportSaved);
    connect(m_document, &DesignDocument::ReportNameChanged, this, &ReportDesign::ReportNameChanged);
    connect(m_document, &DesignDocument::Loaded, this, [this] {
        if (const ReportDef* def = m_document->rpt())
            SetPageWidth(design::printableWidth(*def));
        loadSectionBands();
        loadControls();
        // Before the window shows, a new report's properties dialog already sees the bands.
        SelectSection(0);
    });
    connect(m_document, &DesignDocument::Cleared, this, &ReportDesign::onCleared);

    setMinimumSize(200, 150);
    SetPageWidth(design::PortraitPageWidth);
    // Nothing is selected on a fresh canvas: the commands that need a selection start off.
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit SectionCommandsEnabled(false);
            emit PropertiesEnabled(false);
            emit DeleteEnabled(false);
            emit ArrangeEnabled(false);
        },
        Qt::QueuedConnection);
}

ReportDesign::~ReportDesign() = default;

// ---- the document ------------------------------------------------------------------------------

bool ReportDesign::NewReport(ReportKind& RptType, ReportGroupKind RptGroup)
{
    return m_document->NewReport(RptType, RptGroup);
}

bool ReportDesign::EditReport(const ReportDef& def)
{
    return m_document->EditReport(def);
}

bool ReportDesign::tbSave(bool bSaveAs)
{
    return m_document->tbSave(bSaveAs);
}

bool ReportDesign::tbSaveAs()
{
    return m_document->tbSaveAs();
}

bool ReportDesign::tbExportText()
{
    const QString text = m_document->exportText();
    if (text.isEmpty())
        return false;
    QString proposed = ReportName();
    proposed.replace(u'/', u'_');
    const QString path = exportFileName(proposed + QStringLiteral(".report"));
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        AppMsgBox(QStringLiteral("The report could not be written to %1.\n\n%2").arg(path, file.errorString()),
                  vbOKOnly | vbExclamation);
        return false;
    }
    return true;
}

bool ReportDesign::tbClose()
{
    return m_document->tbClose();
}

void ReportDesign::ClearDesigner()
{
    m_document->ClearDesigner();
}

void ReportDesign::onCleared()
{
    ClearSelection();
    m_dragging = false;
    m_dragged = nullptr;
    shpSelect->hide();
    qDeleteAll(rptControls);
    rptControls.clear();
    m_boxes.clear();
    m_fieldMaps.clear();
    m_layout = {};
    m_currentSection = -1;
    m_groupSection = false;
    m_area->update();
    m_tray->update();
}

bool ReportDesign::tbReportProperties()
{
    ReportDef* def = m_document->rpt();
    const DesignServices& services = m_document->services();
    if (!def || !services.reportProperties || !services.reportProperties(*def, m_document->isNewReport()))
        return false;
    m_document->markChanged();
    emit ReportNameChanged(def->Name());
    emit ChartsAllowed(ReportAllowsCharts(*def));
    return true;
}

void ReportDesign::tbPageSetup()
{
    ReportDef* def = m_document->rpt();
    if (!def)
        return;
    frmRptPageSetup dialog(this);
    dialog.setMargins({def->TopMargin, def->BottomMargin, def->LeftMargin, def->RightMargin});
    dialog.setPaperOrientation(def->Orientation);
    dialog.setPaperSize(def->PaperSize);
    runPageSetup(dialog);
    if (dialog.Cancel())
        return;
    const design::Margins margins = dialog.margins();
    def->TopMargin = margins[design::TopMarginBox];
    def->BottomMargin = margins[design::BottomMarginBox];
    def->LeftMargin = margins[design::LeftMarginBox];
    def->RightMargin = margins[design::RightMarginBox];
    def->Orientation = dialog.PaperOrientation();
    // A paper list without a choice keeps the printer's paper.
    def->PaperSize = std::max(0, dialog.PaperSize());
    SetPageWidth(design::printableWidth(def->Orientation, def->LeftMargin, def->RightMargin));
    // A new page is a change like any other: closing asks to save it.
    m_document->markChanged();
}

void ReportDesign::AddMap(std::shared_ptr<const catalog::FieldMap> map)
{
    m_fieldMaps.push_back(std::move(map));
}

bool ReportDesign::offers(DesignCommand command) const
{
    switch (command) {
    case DesignCommand::ReportProperties:
    case DesignCommand::PageSetup:
    case DesignCommand::Save:
    case DesignCommand::SaveAs:
    case DesignCommand::ExportText:
    case DesignCommand::Close:
    case DesignCommand::AddText:
    case DesignCommand::AddData:
    case DesignCommand::AddPicture:
    case DesignCommand::AddLine:
    case DesignCommand::AddChart:
    case DesignCommand::AddSummary:
    case DesignCommand::AddMathResult:
    case DesignCommand::AddReportField:
    case DesignCommand::DeleteControls:
    case DesignCommand::AlignLeft:
    case DesignCommand::AlignCenter:
    case DesignCommand::AlignRight:
    case DesignCommand::AlignTop:
    case DesignCommand::AlignMiddle:
    case DesignCommand::AlignBottom:
    case DesignCommand::SizeHeight:
    case DesignCommand::SizeWidth:
    case DesignCommand::SizeBoth:
    case DesignCommand::ControlProperties:
    case DesignCommand::AddSection:
    case DesignCommand::DeleteSection:
    case DesignCommand::SectionField:
    case DesignCommand::SectionColor:
    case DesignCommand::SectionCanShrink:
    case DesignCommand::SectionOnlyWithData:
        return true;
    default:
        return false;
    }
}

void ReportDesign::run(DesignCommand command, bool checked)
{
    switch (command) {
    case DesignCommand::ReportProperties:
        tbReportProperties();
        break;
    case DesignCommand::PageSetup:
        tbPageSetup();
        break;
    case DesignCommand::Save:
        tbSave(false);
        break;
    case DesignCommand::SaveAs:
        tbSaveAs();
        break;
    case DesignCommand::ExportText:
        tbExportText();
        break;
    case DesignCommand::AddText:
        tbAddTextControl();
        break;
    case DesignCommand::AddData:
        tbAddDataControl();
        break;
    case DesignCommand::AddPicture:
        tbAddLogo();
        break;
    case DesignCommand::AddLine:
        tbAddLine();
        break;
    case DesignCommand::AddChart:
        tbAddChart();
        break;
    case DesignCommand::AddSummary:
        tbAddSummaryControl();
        break;
    case DesignCommand::AddMathResult:
        tbAddMathResult();
        break;
    case DesignCommand::AddReportField:
        tbAddReportField();
        break;
    case DesignCommand::DeleteControls:
        tbDeleteControl();
        break;
    case DesignCommand::AlignLeft:
        tbAlignLeft();
        break;
    case DesignCommand::AlignCenter:
        tbAlignCenter();
        break;
    case DesignCommand::AlignRight:
        tbAlignRight();
        break;
    case DesignCommand::AlignTop:
        tbAlignTop();
        break;
    case DesignCommand::AlignMiddle:
        tbAlignMiddle();
        break;
    case DesignCommand::AlignBottom:
        tbAlignBottom();
        break;
    case DesignCommand::SizeHeight:
        tbSizeHeight();
        break;
    case DesignCommand::SizeWidth:
        tbSizeWidth();
        break;
    case DesignCommand::SizeBoth:
        tbSizeBoth();
        break;
    case DesignCommand::ControlProperties:
        tbControlProperties();
        break;
    case DesignCommand::AddSection:
        tbAddSection();
        break;
    case DesignCommand::DeleteSection:
        tbDeleteSection();
        break;
    case DesignCommand::SectionField:
        tbSectionField();
        break;
    case DesignCommand::SectionColor:
        tbSectionColor();
        break;
    case DesignCommand::SectionCanShrink:
        tbSectionCanShrink(checked);
        break;
    case DesignCommand::SectionOnlyWithData:
        tbSectionOnlyWithData(checked);
        break;
    default:
        break;
    }
}

// ---- layout ------------------------------------------------------------------------------------

QString ReportDesign::sectionCaption(int index) const
{
    return design::sectionCaption(index, sectionCount());
}

void ReportDesign::SetPageWidth(qint32 width)
{
    m_printWidth = width;
    picSections->resize(std::max(1, pixelsOf(m_printWidth)), std::max(1, pixelsOf(m_layout.surfaceHeight)));
    UpdateScrollBars();
    picSections->update();
}

void ReportDesign::loadSectionBands()
{
    LayoutSections();
}

void ReportDesign::LayoutSections()
{
    ReportDef* def = m_document->rpt();
    QList<qint32> heights;
    if (def) {
        for (int i = 0; i < def->NumSections(); ++i) {
            ReportSection& section = def->Sections(i);
            // A section lower than the least height is shown and kept at it.
            if (section.Height < design::MinSectionHeight)
                section.Height = design::MinSectionHeight;
            heights.append(section.Height);
        }
    }
    m_layout = design::layoutBands(heights);
    picSections->resize(std::max(1, pixelsOf(m_printWidth)), std::max(1, pixelsOf(m_layout.surfaceHeight)));
    placeSectionControls();
    emit AddSectionEnabled(int(heights.size()) < design::MostSections);
    UpdateScrollBars();
    picSections->update();
    m_tray->update();
}

void ReportDesign::SelectSection(int index)
{
    const int count = sectionCount();
    if (index < 0 || index >= count)
        return;
    m_currentSection = index;
    const ReportDef* def = m_document->rpt();
    emit AutoShrinkState(true, def && def->Sections(index).CanShrink);
    emit OnlyWithDataState(def && def->Sections(index).OnlyWithData);
    m_groupSection = design::isGroupSection(index, count);
    emit SectionCommandsEnabled(m_groupSection);
    m_tray->update();
}

int ReportDesign::sectionAt(qint32 y) const
{
    // A band reaches down to the next one's top line, its drag bar included.
    if (sectionCount() == 0 || y < 0 || y >= m_layout.surfaceHeight)
        return -1;
    return design::sectionAtY(m_layout, y, 0);
}

QRect ReportDesign::labelRect(int index) const
{
    if (index < 0 || index >= sectionCount())
        return {};
    const design::Band& band = m_layout.bands[index];
    return QRect(0, px(band.labelTop - sbVertical->value()), px(design::LabelWidth), std::max(1, px(band.height)));
}

QRect ReportDesign::bandRect(int index) const
{
    if (index < 0 || index >= sectionCount())
        return {};
    const design::Band& band = m_layout.bands[index];
    return QRect(px(-sbHorizontal->value()), px(band.top - sbVertical->value()), px(m_printWidth),
                 std::max(1, px(band.height)));
}

void ReportDesign::UpdateScrollBars()
{
    if (!sbVertical)
        return;
    const auto apply = [](QScrollBar* bar, const design::ScrollRange& range) {
        bar->setVisible(range.shown);
        bar->setRange(0, range.shown ? range.maximum : 0);
        bar->setSingleStep(std::max(1, range.smallStep));
        bar->setPageStep(std::max(1, range.largeStep));
    };
    apply(sbHorizontal, design::scrollRange(m_printWidth, twipsOf(m_area->width())));
    apply(sbVertical, design::scrollRange(m_layout.surfaceHeight, twipsOf(m_area->height())));
}

void ReportDesign::arrange()
{
    const int status = stsControl->sizeHint().height();
    const int trayWidth = px(design::TrayWidth);
    const int areaWidth = std::max(1, width() - trayWidth - BarThickness);
    const int areaHeight = std::max(1, height() - status - BarThickness);
    m_tray->setGeometry(0, 0, trayWidth, areaHeight);
    m_area->setGeometry(trayWidth, 0, areaWidth, areaHeight);
    sbHorizontal->setGeometry(trayWidth, areaHeight, areaWidth, BarThickness);
    sbVertical->setGeometry(trayWidth + areaWidth, 0, BarThickness, areaHeight);
    stsControl->setGeometry(0, height() - status, width(), status);
    sbHorizontal->setValue(0);
    sbVertical->setValue(0);
    UpdateScrollBars();
}

void ReportDesign::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ReportDesign::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    arrange();
}

// ---- the placed controls ----------------------------------------------------------------------

QPoint ReportDesign::surfacePixels(double x, double y)
{
    return {pixelsOf(x), pixelsOf(y)};
}

ReportControlWidget* ReportDesign::control(int index) const
{
    return index >= 0 && index < rptControls.size() ? rptControls[index] : nullptr;
}

ReportControlWidget* ReportDesign::makeControlWidget(int index)
{
    auto* widget = new ReportControlWidget(*m_document, index, m_document->services().session, picSections);
    connect(widget, &ReportControlWidget::Changed, m_document, &DesignDocument::markChanged);
    connect(widget, &ReportControlWidget::MouseDown, this,
            [this, widget](Qt::MouseButton b, Qt::KeyboardModifiers m, QPointF at) { controlPressed(widget, b, m, at); });
    connect(widget, &ReportControlWidget::MouseMove, this, [this, widget](Qt::MouseButtons, Qt::KeyboardModifiers, QPointF at) {
        if (m_dragging)
            dragOver(at + QPointF(boxOf(widget).left, boxOf(widget).top));
    });
    connect(widget, &ReportControlWidget::MouseUp, this,
            [this, widget](Qt::MouseButton, Qt::KeyboardModifiers, QPointF at) {
                if (m_dragging)
                    dragEnd(at + QPointF(boxOf(widget).left, boxOf(widget).top));
                else
                    controlReleased(widget);
            });
    connect(widget, &ReportControlWidget::DblClick, this, [this] {
        Timer1->stop();
        tbControlProperties();
    });
    rptControls.append(widget);
    return widget;
}

void ReportDesign::loadControls()
{
    picSections->setUpdatesEnabled(false);
    const QList<PlacedControl>& placed = m_document->controls();
    for (int i = 0; i < placed.size(); ++i) {
        ReportControlWidget* widget = makeControlWidget(i);
        placeControl(widget, design::boxOf(m_layout, placed[i].settings));
        widget->setVisible(placed[i].visible);
    }
    picSections->setUpdatesEnabled(true);
}

design::Box ReportDesign::boxOf(const ReportControlWidget* control) const
{
    // The place is the canvas's, the size the control's own (a dialog may have changed it).
    design::Box box = m_boxes.value(const_cast<ReportControlWidget*>(control));
    box.width = control->settings().Width;
    box.height = control->settings().Height;
    return box;
}

void ReportDesign::placeControl(ReportControlWidget* control, const design::Box& box)
{
    m_boxes.insert(control, box);
    const ReportControl& c = control->settings();
    const qint32 width = qint32(std::lround(box.width));
    const qint32 height = qint32(std::lround(box.height));
    if (c.Width != width || c.Height != height)
        control->setSize(width, height);
    control->setGeometry(pixelsOf(box.left), pixelsOf(box.top), std::max(1, pixelsOf(box.width)),
                         std::max(1, pixelsOf(box.height)));
}

void ReportDesign::placeSectionControls()
{
    // Every layout ends the selection; controls follow their sections' top lines.
    ClearSelection();
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        if (!m_document->controls().at(widget->index()).visible || (m_dragging && widget == m_dragged))
            continue;
        placeControl(widget, design::boxOf(m_layout, widget->settings()));
    }
}

ReportControlWidget* ReportDesign::AddReportControl(ReportControlKind kind)
{
    ReportDef* def = m_document->rpt();
    if (!def || sectionCount() == 0)
        return nullptr;
    ClearSelection();
    // A new control is always a fresh one: nothing of a deleted control carries over.
    const int index = int(m_document->controls().size());
    const int section = m_currentSection > 0 && m_currentSection < sectionCount() ? m_currentSection : 0;
    const ReportControl fresh = design::newControl(kind, index, section);
    if (const auto grown = design::grownForNewControl(m_layout.bands[section], fresh.RelTop, fresh.Height)) {
        def->Sections(section).Height = *grown;
        LayoutSections();
    }
    m_document->addControl(fresh);
    ReportControlWidget* widget = makeControlWidget(index);
    placeControl(widget, design::boxOf(m_layout, fresh));
    widget->show();
    SelectControl(widget);
    m_document->markChanged();
    return widget;
}

void ReportDesign::addCommand(ReportControlKind kind)
{
    // A line starts with its kind's defaults; the other kinds ask their
    // content at once, and a cancelled question takes the control away.
    if (kind == ReportControlKind::Line) {
        AddReportControl(kind);
        return;
    }
    if (!AddReportControl(kind))
        return;
    const bool confirmed = kind == ReportControlKind::Chart ? tbGraphProperties() : tbControlProperties();
    if (!confirmed)
        DeleteSelectedControls();
}

void ReportDesign::tbAddTextControl()
{
    addCommand(ReportControlKind::Label);
}

void ReportDesign::tbAddDataControl()
{
    addCommand(ReportControlKind::DataField);
}

void ReportDesign::tbAddLogo()
{
    addCommand(ReportControlKind::Picture);
}

void ReportDesign::tbAddSummaryControl()
{
    addCommand(ReportControlKind::Summary);
}

void ReportDesign::tbAddMathResult()
{
    addCommand(ReportControlKind::MathResult);
}

void ReportDesign::tbAddReportField()
{
    addCommand(ReportControlKind::ReportField);
}

void ReportDesign::tbAddChart()
{
    addCommand(ReportControlKind::Chart);
}

void ReportDesign::tbAddLine()
{
    addCommand(ReportControlKind::Line);
}

void ReportDesign::DeleteSelectedControls()
{
    picSections->setUpdatesEnabled(false);
    for (ReportControlWidget* widget : selection()) {
        widget->hide();
        m_document->hideControl(widget->index());
    }
    ClearSelection();
    m_document->markChanged();
    picSections->setUpdatesEnabled(true);
}

void ReportDesign::tbDeleteControl()
{
    DeleteSelectedControls();
}

void ReportDesign::arrangeSelection(design::Arrange how)
{
    if (vSelect1.size() < 2)
        return;
    ReportControlWidget* reference = vSelect1.last()->SelectedControl;
    if (!reference)
        return;
    const design::Box target = boxOf(reference);
    // One repaint for the whole command, however many controls move.
    picSections->setUpdatesEnabled(false);
    for (int i = 0; i + 1 < vSelect1.size(); ++i) {
        ReportControlWidget* widget = vSelect1[i]->SelectedControl;
        if (!widget)
            continue;
        placeControl(widget, design::arrange(how, boxOf(widget), target));
        PlaceHandles(i, widget);
        AssignControlSection(widget);
    }
    picSections->setUpdatesEnabled(true);
}

void ReportDesign::tbAlignLeft()
{
    arrangeSelection(design::Arrange::Left);
}

void ReportDesign::tbAlignCenter()
{
    arrangeSelection(design::Arrange::Center);
}

void ReportDesign::tbAlignRight()
{
    arrangeSelection(design::Arrange::Right);
}

void ReportDesign::tbAlignTop()
{
    arrangeSelection(design::Arrange::Top);
}

void ReportDesign::tbAlignMiddle()
{
    arrangeSelection(design::Arrange::Middle);
}

void ReportDesign::tbAlignBottom()
{
    arrangeSelection(design::Arrange::Bottom);
}

void ReportDesign::tbSizeHeight()
{
    arrangeSelection(design::Arrange::Height);
}

void ReportDesign::tbSizeWidth()
{
    arrangeSelection(design::Arrange::Width);
}

void ReportDesign::tbSizeBoth()
{
    arrangeSelection(design::Arrange::Both);
}

void ReportDesign::AssignControlSection(ReportControlWidget* widget)
{
    const design::Box box = boxOf(widget);
    const qint32 before = widget->settings().ContainerIndex;
    const design::Place place = design::placeOf(m_layout, box.top, box.left, m_currentSection);
    widget->setContainerIndex(place.section);
    if (widget->settings().ControlType == ReportControlKind::MathResult && place.section != before)
        AppMsgBox(MathMoved, vbOKOnly | vbInformation);
    widget->setRelTop(place.relTop);
    widget->setRelLeft(place.relLeft);
    // The control stands where its stored place puts it, in whole twips.
    placeControl(widget, design::boxOf(m_layout, widget->settings()));
}

void ReportDesign::PlaceHandles(int frame, ReportControlWidget* widget)
{
    if (frame < 0 || frame >= vSelect1.size())
        return;
    const design::Box f = design::handleFrame(boxOf(widget));
    vSelect1[frame]->setGeometry(pixelsOf(f.left), pixelsOf(f.top), std::max(1, pixelsOf(f.width)),
                                 std::max(1, pixelsOf(f.height)));
}

// ---- the selection -----------------------------------------------------------------------------

QList<ReportControlWidget*> ReportDesign::selection() const
{
    QList<ReportControlWidget*> selected;
    for (const vSelect* frame : vSelect1)
        if (frame->SelectedControl && !frame->isHidden())
            selected.append(frame->SelectedControl);
    return selected;
}

QString ReportDesign::statusPanel(int panel) const
{
    return panel == 1 ? m_panel1->text() : m_panel2->text();
}

void ReportDesign::ClearSelection()
{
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

void ReportDesign::ShowControlStatus(const design::Box& box, const ReportControl* c)
{
    if (c)
        m_panel1->setText(design::controlStatus(*c));
    m_panel2->setText(design::placeStatus(box));
}

void ReportDesign::showOutline(const design::Box& box)
{
    m_outlineBox = box;
    shpSelect->setGeometry(pixelsOf(box.left), pixelsOf(box.top), std::max(2, pixelsOf(box.width)),
                           std::max(2, pixelsOf(box.height)));
}

void ReportDesign::SelectControl(ReportControlWidget* widget)
{
    m_controlSelected = true;
    emit PropertiesEnabled(true);
    emit DeleteEnabled(true);
    const design::Box box = boxOf(widget);
    SelectSection(design::sectionAtY(m_layout, box.top, m_currentSection));
    vSelect* frame = vSelect1.first();
    frame->raise();
    frame->SelectedControl = widget;
    PlaceHandles(0, widget);
    frame->show();
    ShowControlStatus(box, &widget->settings());
    shpSelect->hide();
    showOutline(design::outlineOf(box));
    widget->raise();
}

void ReportDesign::AddToSelection(int index, ReportControlWidget* widget)
{
    emit PropertiesEnabled(true);
    m_controlSelected = true;
    emit DeleteEnabled(true);
    emit ArrangeEnabled(true);
    while (vSelect1.size() <= index) {
        auto* frame = new vSelect(picSections);
        frame->setObjectName(QStringLiteral("vSelect1_%1").arg(vSelect1.size()));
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
    return at.x() >= 0 && at.y() >= 0 && at.x() < m_printWidth && at.y() < m_layout.surfaceHeight;
}

void ReportDesign::surfacePressed(QPointF at)
{
    ClearSelection();
    const int section = sectionAt(qint32(at.y()));
    if (section >= 0)
        SelectSection(section);
}

void ReportDesign::controlPressed(ReportControlWidget* widget, Qt::MouseButton, Qt::KeyboardModifiers modifiers,
                                  QPointF at)
{
    setFocus(Qt::MouseFocusReason);
    Timer1->stop();
    if (!vSelect1.first()->isHidden() && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        AddToSelection(int(vSelect1.size()), widget);
        return;
    }
    ClearSelection();
    SelectControl(widget);
    m_dragged = widget;
    m_grab = at;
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
    const int section = design::sectionAtY(m_layout, at.y() - m_grab.y(), m_currentSection);
    if (section != m_currentSection)
        SelectSection(section);
    showOutline(design::dragOutline(m_layout, at.x(), at.y(), m_grab.x(), m_grab.y(), c.Width, c.Height,
                                    m_currentSection));
    shpSelect->show();
}

void ReportDesign::dragEnd(std::optional<QPointF> at)
{
    if (!m_dragging)
        return;
    if (QWidget::mouseGrabber() == picSections)
        picSections->releaseMouse();
    ReportControlWidget* widget = m_dragged;
    m_dragging = false;
    if (widget && at && onSurface(*at)) {
        const ReportControl& c = widget->settings();
        const design::Drop drop =
            design::dropAt(m_layout, at->x(), at->y(), m_grab.x(), m_grab.y(), c.Width, c.Height, m_currentSection);
        showOutline(design::outlineOf({double(drop.left), double(drop.top), double(c.Width), double(c.Height)}));
        placeControl(widget, {double(drop.left), double(drop.top), double(c.Width), double(c.Height)});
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
        AssignControlSection(widget);
        if (!vSelect1.first()->isHidden() && vSelect1.first()->SelectedControl == widget)
            SelectControl(widget);
    }
}

void ReportDesign::framePressed(vSelect* frame, Qt::MouseButton, QPointF at)
{
    if (vSelect1.size() != 1 || !frame->SelectedControl)
        return;
    ReportControlWidget* widget = frame->SelectedControl;
    const design::SizePointer pointer =
        design::sizePointer(at.x(), at.y(), twipsOf(frame->width()), twipsOf(frame->height()),
                            widget->settings().ControlType == ReportControlKind::Line);
    m_sizing = design::armSizing(pointer, at.x(), at.y(), boxOf(widget));
}

void ReportDesign::frameMoved(vSelect* frame, Qt::MouseButtons buttons, QPointF at)
{
    if (vSelect1.size() != 1 || !frame->SelectedControl)
        return;
    ReportControlWidget* widget = frame->SelectedControl;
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
    const int section = std::clamp(widget->settings().ContainerIndex, 0, std::max(0, sectionCount() - 1));
    const design::Band band = sectionCount() > 0 ? m_layout.bands[section] : design::Band{};
    showOutline(design::sizingOutline(m_sizing, at.x(), at.y(), box, band.top, band.dragBarTop));
    shpSelect->raise();
    shpSelect->show();
    ShowControlStatus(m_outlineBox, nullptr);
}

void ReportDesign::frameReleased(vSelect* frame)
{
    ReportControlWidget* widget = frame->SelectedControl;
    if (!widget)
        return;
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
    if (event->key() == Qt::Key_Escape && m_dragBar >= 0) {
        endBarDrag();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_dragging) {
        dragEnd(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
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
    const int bar = design::dragBarAt(m_layout, qint32(at.y()));
    if (bar < 0 || !m_document->rpt())
        return false;
    Timer1->stop();
    // The section can not be made so low that one of its controls would stick out.
    QList<qint32> bottoms;
    for (const ReportControlWidget* widget : std::as_const(rptControls)) {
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
    lnSizing->setGeometry(picSections->x(), picSections->y() + pixelsOf(y), std::max(1, pixelsOf(m_printWidth)), 2);
}

void ReportDesign::barDragOver(QPointF at)
{
    if (m_dragBar < 0)
        return;
    MoveSizingLine(std::max(qint32(at.y()), m_dragBarLimit));
}

void ReportDesign::barDropped(QPointF at)
{
    ReportDef* def = m_document->rpt();
    const int bar = m_dragBar;
    endBarDrag();
    if (!def || bar < 0 || bar >= def->NumSections())
        return;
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
        painter.setPen(Qt::black);
        const int y = px(band.top - sbVertical->value());
        painter.drawLine(0, y, px(design::LabelWidth), y);
    }
}

void ReportDesign::paintArea(QPainter& painter) const
{
    const ReportDef* def = m_document->rpt();
    const int width = pixelsOf(m_printWidth);
    painter.fillRect(picSections->rect(), Qt::white);
    for (int i = 0; i < sectionCount(); ++i) {
        const design::Band& band = m_layout.bands[i];
        if (def)
            painter.fillRect(QRect(0, pixelsOf(band.top), width, std::max(1, pixelsOf(band.height))),
                             reportColor(def->Sections(i).BackColor));
        painter.fillRect(QRect(0, pixelsOf(band.dragBarTop), width, std::max(1, pixelsOf(design::DragBarHeight))),
                         TrayGrey);
    }
}

} // namespace tavrell::reports

// ---- control properties -------------------------------------------------------------------------

namespace tavrell::reports {

QString ReportDesign::udfTable() const
{
    const ReportDef* def = m_document->rpt();
    if (!def)
        return {};
    switch (code(def->ReportType())) {
    case 0:
        return QStringLiteral("clientswithaddresses");
    case 10:
        return QStringLiteral("projects");
    case 14:
        return QStringLiteral("products");
    case 15:
        return QStringLiteral("accounts");
    default:
        return {};
    }
}

bool ReportDesign::isNumericDataField(const ReportControl& control) const
{
    if (control.ControlType != ReportControlKind::DataField)
        return false;
    QString field;
    QString alias;
    SplitTableField(control.Data, field, alias);
    const auto numeric = [&](const catalog::FieldMap& map) {
        const auto found = map.GetField(field);
        return found && IsNumericFieldType(found->DataType());
    };
    for (const auto& map : m_fieldMaps)
        if (map->TableAlias().compare(alias, Qt::CaseInsensitive) == 0)
            return numeric(*map);
    const catalog::FieldMap* map = sessionReportFieldMaps().map(alias);
    return map && numeric(*map);
}

void ReportDesign::fillFromControl(frmRptCtlConfig& dialog, const ReportControlWidget& widget)
{
    const ReportControl& c = widget.settings();
    dialog.setShadow(c.Shadow);
    dialog.setBorder(0, c.TopBorder);
    dialog.setBorder(1, c.BottomBorder);
    dialog.setBorder(2, c.LeftBorder);
    dialog.setBorder(3, c.RightBorder);
    dialog.setBorderColor(c.BorderColor);
    dialog.setFontColor(c.FontColor);
    dialog.setControlFont(ReportFont{c.FontName, c.FontSize, c.BOLD, c.Italics, c.Underline, c.Strikethrough});
    dialog.setControlBackColor(c.BackColor);
    dialog.setControlHeight(c.Height);
    dialog.setControlWidth(c.Width);
    dialog.setAlignment(c.Alignment);
    dialog.setUDFTable(udfTable());
    switch (c.ControlType) {
    case ReportControlKind::ReportField:
        BuildReportFieldMaps();
        dialog.AddMap(sessionReportFieldMaps().sharedMap(QStringLiteral("reportfields")));
        break;
    case ReportControlKind::MathResult:
        // Operands are the summaries and numeric fields of the result's own section.
        for (const ReportControlWidget* other : std::as_const(rptControls)) {
            const ReportControl& o = other->settings();
            if (!m_document->controls().at(other->index()).visible || o.ContainerIndex != c.ContainerIndex)
                continue;
            if (o.ControlType == ReportControlKind::Summary || isNumericDataField(o))
                dialog.AddMathField(o.DataDesc);
        }
        break;
    default:
        for (const auto& map : m_fieldMaps)
            dialog.AddMap(map);
        if (c.ControlType == ReportControlKind::Summary) {
            const ReportDef* def = m_document->rpt();
            for (int i = 0; def && i < design::detailSection(def->NumSections()); ++i)
                if (!def->Sections(i).DataDesc.isEmpty())
                    dialog.AddGrouping(def->Sections(i).DataDesc, def->Sections(i).Data);
        }
        break;
    }
    dialog.setControlType(int(c.ControlType));
    dialog.setData(c.Data);
    dialog.setDataDesc(c.DataDesc);
}

void ReportDesign::copyBack(const frmRptCtlConfig& dialog, ReportControlWidget& widget, bool single)
{
    const ReportControl& c = widget.settings();
    const int borders[4] = {dialog.Border(0), dialog.Border(1), dialog.Border(2), dialog.Border(3)};
    widget.setBorders(borders[0] >= 0 ? borders[0] : c.TopBorder, borders[1] >= 0 ? borders[1] : c.BottomBorder,
                      borders[2] >= 0 ? borders[2] : c.LeftBorder, borders[3] >= 0 ? borders[3] : c.RightBorder);
    if (dialog.Alignment() >= 0)
        widget.setAlignment(dialog.Alignment());
    if (dialog.FontChanged()) {
        const ReportFont font = dialog.ControlFont();
        widget.setFontName(font.name);
        widget.setFontSize(font.size);
        widget.setFontStyle(font.bold, font.italic, font.underline, font.strikethrough);
        widget.setFontColor(dialog.FontColor());
    }
    if (dialog.BorderColorChanged())
        widget.setBorderColor(dialog.BorderColor());
    if (dialog.ShadowChanged())
        widget.setShadow(dialog.Shadow());
    if (dialog.BackColorChanged())
        widget.setBackColor(dialog.ControlBackColor());
    if (single) {
        widget.setData(dialog.Data());
        widget.setDataDesc(dialog.DataDesc());
    }
    // A picture takes its size from its image.
    if (c.ControlType != ReportControlKind::Picture) {
        const qint32 height = dialog.ControlHeight();
        const qint32 width = dialog.ControlWidth();
        if (height >= 0 || width >= 0)
            widget.setSize(width >= 0 ? width : c.Width, height >= 0 ? height : c.Height);
    }
}

bool ReportDesign::tbControlProperties()
{
    Timer1->stop();
    const QList<ReportControlWidget*> selected = selection();
    if (selected.isEmpty())
        return false;
    ReportControlWidget* first = selected.first();
    const bool single = selected.size() == 1;
    // A chart alone has its own dialog; among others it is edited like them.
    if (single && first->settings().ControlType == ReportControlKind::Chart)
        return tbGraphProperties();
    if (first->settings().ControlType == ReportControlKind::Line) {
        const qint32 colour = pickColor(first->settings().BorderColor);
        if (colour >= 0)
            first->setBorderColor(colour);
        return colour >= 0;
    }
    frmRptCtlConfig dialog(this);
    sizeLimits(dialog);
    if (single) {
        fillFromControl(dialog, *first);
    } else {
        dialog.setControlType(frmRptCtlConfig::SeveralControls);
    }
    runPropertiesDialog(dialog);
    if (dialog.Cancel())
        return false;
    picSections->setUpdatesEnabled(false);
    for (ReportControlWidget* widget : selected)
        copyBack(dialog, *widget, single);
    picSections->setUpdatesEnabled(true);
    if (single) {
        SelectControl(first);
    } else {
        ClearSelection();
        for (int i = 0; i < selected.size(); ++i) {
            if (i == 0)
                SelectControl(selected[i]);
            else
                AddToSelection(i, selected[i]);
        }
    }
    return true;
}

void ReportDesign::sizeLimits(frmRptCtlConfig& dialog) const
{
    const ReportDef* def = m_document->rpt();
    const bool landscape = def && def->Orientation == 2;
    dialog.setSizeLimits(landscape ? design::PortraitPageWidth : design::PortraitPageHeight, m_printWidth);
}

bool ReportDesign::tbGraphProperties()
{
    Timer1->stop();
    const QList<ReportControlWidget*> selected = selection();
    if (selected.isEmpty() || selected.first()->settings().ControlType != ReportControlKind::Chart)
        return false;
    ReportControlWidget* chart = selected.first();
    const ReportControl c = chart->settings();
    frmRptCtlConfig dialog(this);
    sizeLimits(dialog);
    dialog.setControlBackColor(c.BackColor);
    dialog.setControlHeight(c.Height);
    dialog.setControlWidth(c.Width);
    for (const auto& map : m_fieldMaps)
        dialog.AddMap(map);
    // The summaries and numeric fields of every section, in canvas order.
    for (const ReportControlWidget* other : std::as_const(rptControls)) {
        const ReportControl& o = other->settings();
        if (m_document->controls().at(other->index()).visible
            && (o.ControlType == ReportControlKind::Summary || isNumericDataField(o)))
            dialog.AddChartField(o.Data, o.DataDesc, o.ContainerIndex);
    }
    dialog.setControlType(int(ReportControlKind::Chart));
    dialog.setData(c.Data);
    dialog.setDataDesc(c.DataDesc);
    dialog.setThreeD(c.ThreeD);
    dialog.setLegend(c.ShowLegend);
    dialog.setVGrid(c.VGrid);
    dialog.setHGrid(c.HGrid);
    dialog.setChartType(code(c.ChartType));
    dialog.setChartGroup(c.ChartGroup);
    dialog.setBorderColor(c.BorderColor);
    dialog.setDescriptions(c.ShowDescriptions);
    dialog.setChartDivisor(c.ChartDivisor);
    dialog.setChartSeries(c.ChartSeries);
    runPropertiesDialog(dialog);
    if (dialog.Cancel())
        return false;
    if (dialog.BorderColorChanged())
        chart->setBorderColor(dialog.BorderColor());
    if (dialog.BackColorChanged())
        chart->setBackColor(dialog.ControlBackColor());
    // Without a field to chart (none offered, or the stored one is not) the
    // chart keeps the field it had.
    if (dialog.hasChartField()) {
        chart->setData(dialog.Data());
        chart->setDataDesc(dialog.DataDesc());
        chart->chartSettings().CompanionSection = dialog.CompanionControlSection();
    }
    ReportControl& settings = chart->chartSettings();
    settings.ThreeD = dialog.ThreeD();
    settings.ShowLegend = dialog.Legend();
    settings.VGrid = dialog.VGrid();
    settings.HGrid = dialog.HGrid();
    settings.ChartType = ReportChartKind(dialog.ChartType());
    settings.ChartGroup = dialog.ChartGroup();
    settings.ShowDescriptions = dialog.Descriptions();
    settings.ChartDivisor = dialog.ChartDivisor();
    settings.ChartSeries = dialog.ChartSeries();
    settings.SeriesLabel = dialog.SeriesLabel();
    // The size the user entered is the chart's new size.
    const qint32 height = dialog.ControlHeight();
    const qint32 width = dialog.ControlWidth();
    if ((height >= 0 && height != c.Height) || (width >= 0 && width != c.Width))
        chart->setSize(width >= 0 ? width : c.Width, height >= 0 ? height : c.Height);
    m_document->markChanged();
    chart->update();
    SelectControl(chart);
    return true;
}

// ---- sections -----------------------------------------------------------------------------------

void ReportDesign::tbAddSection()
{
    ReportDef* def = m_document->rpt();
    if (!def || def->NumSections() >= design::MostSections)
        return;
    const int count = def->NumSections();
    const int detail = design::detailSection(count);
    ReportSection header;
    header.Data = QStringLiteral("Section %1").arg(count + 1);
    header.BackColor = 0xFFFFFF;
    header.Top = def->Sections(detail).Top;
    header.Height = 740;
    ReportSection footer = header;
    footer.Data = QStringLiteral("Section %1").arg(count + 2);
    int at = detail;
    def->AddSection(header, at);
    at = detail + 2;
    def->AddSection(footer, at);
    // Controls of the detail section move one place down, those after it two.
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        const qint32 section = widget->settings().ContainerIndex;
        if (section == detail)
            widget->setContainerIndex(section + 1);
        else if (section > detail)
            widget->setContainerIndex(section + 2);
    }
    LayoutSections();
    SelectSection(detail);
    if (tbSectionField())
        m_document->markChanged();
    else
        tbDeleteSection();
}

void ReportDesign::tbDeleteSection()
{
    ReportDef* def = m_document->rpt();
    if (!def || !m_groupSection)
        return;
    const int count = def->NumSections();
    const int detail = design::detailSection(count);
    const int header = m_currentSection > detail ? count - 1 - m_currentSection : m_currentSection;
    const int footer = count - 1 - header;
    QList<ReportControlWidget*> inside;
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        const qint32 section = widget->settings().ContainerIndex;
        if (m_document->controls().at(widget->index()).visible && (section == header || section == footer))
            inside.append(widget);
    }
    if (!inside.isEmpty()) {
        const QString question = QStringLiteral("The following report sections: \r\r") + sectionCaption(header)
                                 + u'\r' + sectionCaption(footer)
                                 + QStringLiteral("\r\rcontain controls which will be also deleted\r\r"
                                                  "Are you sure you wish to continue?");
        if (AppMsgBox(question, vbYesNo | vbQuestion, QStringLiteral("Confirm Section Delete")) != vbYes)
            return;
        ClearSelection();
        for (ReportControlWidget* widget : inside) {
            widget->hide();
            m_document->hideControl(widget->index());
        }
    }
    m_document->markChanged();
    def->DeleteSection(footer);
    def->DeleteSection(header);
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        const qint32 section = widget->settings().ContainerIndex;
        if (section > header && section < footer)
            widget->setContainerIndex(section - 1);
        else if (section > footer)
            widget->setContainerIndex(section - 2);
    }
    LayoutSections();
    // The selection moves to the header's place, so the section commands
    // reflect what is selected now.
    SelectSection(std::min(header, sectionCount() - 1));
}

bool ReportDesign::tbSectionField()
{
    ReportDef* def = m_document->rpt();
    if (!def || !m_groupSection)
        return false;
    Timer1->stop();
    const int index = m_currentSection;
    const int companion = def->NumSections() - 1 - index;
    ReportSection& section = def->Sections(index);
    frmRptCtlConfig dialog(this);
    for (const auto& map : m_fieldMaps)
        dialog.AddMap(map);
    dialog.setControlType(int(ReportControlKind::Section));
    dialog.setData(section.Data);
    dialog.setDataDesc(section.DataDesc);
    dialog.setControlBackColor(section.BackColor);
    dialog.setControlHeight(section.Height);
    dialog.setKeepTogether(section.KeepTogether);
    dialog.setNewPage(section.NewPage);
    runPropertiesDialog(dialog);
    if (dialog.Cancel())
        return false;
    for (ReportSection* s : {&section, &def->Sections(companion)}) {
        s->KeepTogether = dialog.KeepTogether();
        s->NewPage = dialog.NewPage();
        s->DataDesc = dialog.DataDesc();
        s->Data = dialog.Data();
    }
    section.BackColor = dialog.ControlBackColor();
    if (dialog.ControlHeight() >= 0)
        section.Height = dialog.ControlHeight();
    LayoutSections();
    SelectSection(index);
    m_document->markChanged();
    return true;
}

void ReportDesign::tbSectionColor()
{
    ReportDef* def = m_document->rpt();
    if (!def || m_currentSection < 0 || m_currentSection >= def->NumSections())
        return;
    const qint32 colour = pickColor(def->Sections(m_currentSection).BackColor);
    if (colour < 0)
        return;
    def->Sections(m_currentSection).BackColor = colour;
    m_document->markChanged();
}

void ReportDesign::tbSectionCanShrink(bool bCanShrink)
{
    // Auto shrink alone is not reported as an unsaved change.
    ReportDef* def = m_document->rpt();
    if (def && m_currentSection >= 0 && m_currentSection < def->NumSections())
        def->Sections(m_currentSection).CanShrink = bCanShrink;
}

void ReportDesign::tbSectionOnlyWithData(bool onlyWithData)
{
    ReportDef* def = m_document->rpt();
    if (!def || m_currentSection < 0 || m_currentSection >= def->NumSections()
        || def->Sections(m_currentSection).OnlyWithData == onlyWithData)
        return;
    // Unlike auto shrink it changes what prints: a change to save.
    def->Sections(m_currentSection).OnlyWithData = onlyWithData;
    m_document->markChanged();
}

} // namespace tavrell::reports

#include "reports/designer/ui/ReportDesign.h"

#include "reports/model/ReportDef.h"
#include "reports/model/ReportKindRules.h"
#include "reports/render/PagePainter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStatusBar>

namespace tavrell::reports {

namespace {

constexpr int px(qint32 twips) { return int(twips / design::TwipsPerPixel); }
constexpr qint32 twipsOf(int pixels) { return qint32(pixels) * design::TwipsPerPixel; }

const QColor TrayGrey(0xC0, 0xC0, 0xC0);
const QColor AreaGrey(0x80, 0x80, 0x80);
const QColor SelectedLabel(0x80, 0x80, 0x80);
constexpr int BarThickness = 17;  // 255 twips

QString controlText(const ReportControl& c)
{
    switch (c.ControlType) {
    case ReportControlKind::Chart:
        return c.DataDesc.isEmpty() ? QStringLiteral("Chart") : c.DataDesc;
    case ReportControlKind::Line:
        return {};
    case ReportControlKind::Label:
    case ReportControlKind::MathResult:
        return c.Data;
    default:
        return c.DataDesc.isEmpty() ? c.Data : c.DataDesc;
    }
}

QFont controlFont(const ReportControl& c, const QFont& base)
{
    QFont font = base;
    if (!c.FontName.isEmpty())
        font.setFamily(c.FontName);
    if (c.FontSize > 0)
        font.setPointSize(c.FontSize);
    font.setBold(c.BOLD);
    font.setItalic(c.Italics);
    font.setUnderline(c.Underline);
    font.setStrikeOut(c.Strikethrough);
    return font;
}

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

private:
    ReportDesign& m_canvas;
};

/// The grey design area and the white page surface on it.
class ReportDesign::Area : public QWidget {
public:
    explicit Area(ReportDesign& canvas) : QWidget(&canvas), m_canvas(canvas) { setObjectName(QStringLiteral("picDesigner")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_canvas.paintArea(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        const qint32 x = twipsOf(at.x()) + m_canvas.sbHorizontal->value();
        if (x < 0 || x >= m_canvas.m_printWidth)
            return;
        const int section = m_canvas.sectionAt(twipsOf(at.y()) + m_canvas.sbVertical->value());
        if (section >= 0)
            m_canvas.SelectSection(section);
    }

private:
    ReportDesign& m_canvas;
};

ReportDesign::ReportDesign(DesignServices services, QWidget* parent)
    : QWidget(parent), m_document(new DesignDocument(std::move(services), this))
{
    setObjectName(QStringLiteral("ReportDesign"));
    m_area = new Area(*this);
    m_tray = new Tray(*this);
    sbVertical = new QScrollBar(Qt::Vertical, this);
    sbVertical->setObjectName(QStringLiteral("sbVertical"));
    sbHorizontal = new QScrollBar(Qt::Horizontal, this);
    sbHorizontal->setObjectName(QStringLiteral("sbHorizontal"));
    stsControl = new QStatusBar(this);
    stsControl->setObjectName(QStringLiteral("stsControl"));
    stsControl->setSizeGripEnabled(false);
    const auto scrolled = [this] {
        m_area->update();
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

void ReportDesign::AddMap(std::shared_ptr<const catalog::FieldMap> map)
{
    m_fieldMaps.push_back(std::move(map));
}

bool ReportDesign::offers(DesignCommand command) const
{
    switch (command) {
    case DesignCommand::ReportProperties:
    case DesignCommand::Save:
    case DesignCommand::SaveAs:
    case DesignCommand::Close:
        return true;
    default:
        // Placing and editing controls and sections arrive with their own commands.
        return false;
    }
}

void ReportDesign::run(DesignCommand command, bool checked)
{
    (void)checked;
    switch (command) {
    case DesignCommand::ReportProperties:
        tbReportProperties();
        break;
    case DesignCommand::Save:
        tbSave(false);
        break;
    case DesignCommand::SaveAs:
        tbSaveAs();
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
    UpdateScrollBars();
    m_area->update();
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
    emit AddSectionEnabled(int(heights.size()) < design::MostSections);
    UpdateScrollBars();
    m_area->update();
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
    m_groupSection = design::isGroupSection(index, count);
    emit SectionCommandsEnabled(m_groupSection);
    m_tray->update();
}

int ReportDesign::sectionAt(qint32 y) const
{
    for (int i = 0; i < sectionCount(); ++i) {
        const design::Band& band = m_layout.bands[i];
        if (y >= band.top && y < band.top + band.height + design::DragBarHeight)
            return i;
    }
    return -1;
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
    painter.fillRect(m_area->rect(), AreaGrey);
    const ReportDef* def = m_document->rpt();
    const int left = px(-sbHorizontal->value());
    const int top = px(-sbVertical->value());
    const int width = px(m_printWidth);
    if (sectionCount() == 0)
        return;
    painter.fillRect(QRect(left, top, width, px(m_layout.surfaceHeight)), Qt::white);
    for (int i = 0; i < sectionCount(); ++i) {
        const design::Band& band = m_layout.bands[i];
        if (def)
            painter.fillRect(QRect(left, top + px(band.top), width, px(band.height)),
                             reportColor(def->Sections(i).BackColor));
        painter.fillRect(QRect(left, top + px(band.dragBarTop), width, px(design::DragBarHeight)), TrayGrey);
    }
    // The placed controls as they stand in their sections.
    painter.setPen(Qt::black);
    const QFont baseFont = painter.font();
    for (const PlacedControl& placed : m_document->controls()) {
        if (!placed.visible)
            continue;
        const ReportControl& c = placed.settings;
        if (c.ContainerIndex < 0 || c.ContainerIndex >= sectionCount())
            continue;
        const QRect box(left + px(c.RelLeft), top + px(m_layout.bands[c.ContainerIndex].top + c.RelTop),
                        std::max(1, px(c.Width)), std::max(1, px(c.Height)));
        if (c.ControlType == ReportControlKind::Line) {
            painter.drawLine(box.topLeft(), box.bottomRight());
            continue;
        }
        painter.fillRect(box, reportColor(c.BackColor));
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1, Qt::DotLine));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(reportColor(c.FontColor));
        painter.setFont(controlFont(c, baseFont));
        painter.drawText(box.adjusted(2, 0, -2, 0), textAlignment(c.Alignment) | Qt::AlignVCenter | Qt::TextSingleLine,
                         controlText(c));
        painter.setFont(baseFont);
        painter.setPen(Qt::black);
    }
}

} // namespace tavrell::reports

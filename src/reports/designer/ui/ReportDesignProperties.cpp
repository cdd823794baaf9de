// The bridge between the canvas and the control properties dialog: what the
// dialog offers and shows for the selection (fields, operands, groupings,
// chart fields, the size the page allows), and what of its answer goes back
// to the controls.

#include "reports/designer/ui/ReportDesign.h"

#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "foundation/FieldFormat.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportText.h"

#include <QImageReader>
#include <QTimer>
#include <algorithm>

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
    // Only what was chosen is set: every setter marks the report changed, and
    // several controls confirmed without a choice are left as they were.
    const int borders[4] = {dialog.Border(0), dialog.Border(1), dialog.Border(2), dialog.Border(3)};
    if (std::any_of(std::begin(borders), std::end(borders), [](int b) { return b >= 0; }))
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
    const QString dataBefore = c.Data;
    const QString descBefore = c.DataDesc;
    if (single) {
        widget.setData(dialog.Data());
        widget.setDataDesc(dialog.DataDesc());
        // The math results naming this field or summary name it as it is now.
        if ((c.ControlType == ReportControlKind::Summary || c.ControlType == ReportControlKind::DataField)
            && c.DataDesc != descBefore)
            followRenamedOperands({{descBefore, c.DataDesc}});
    }
    // A picture takes its size from its image, when one is newly chosen.
    if (c.ControlType == ReportControlKind::Picture) {
        if (single && c.Data != dataBefore)
            takePictureSize(widget);
    } else {
        const qint32 height = dialog.ControlHeight();
        const qint32 width = dialog.ControlWidth();
        if (height >= 0 || width >= 0)
            widget.setSize(width >= 0 ? width : c.Width, height >= 0 ? height : c.Height);
    }
    keepOnPage(widget);
}

void ReportDesign::keepOnPage(ReportControlWidget& control)
{
    // A width typed (or a picture's own) that the page has room for, on a
    // control standing near its right edge, would reach past it.
    const design::Box box = boxOf(&control);
    const design::Box kept = design::onPage(box, m_printWidth);
    if (kept == box)
        return;
    placeControl(&control, kept);
    AssignControlSection(&control);
}

void ReportDesign::takePictureSize(ReportControlWidget& picture)
{
    // The picture is drawn and printed stretched over its control: left at
    // the box it had (a new one's 1275 by 285 twips), a logo came out
    // squashed. It is no larger than a size typed may be; its section grows
    // to hold it, as for a drop.
    const ReportControl& c = picture.settings();
    const std::optional<QSize> size =
        design::pictureSize(QImageReader(c.Data).size(), QSize(m_printWidth, mostControlHeight()));
    if (!size)
        return;
    picture.setSize(size->width(), size->height());
    ReportDef* def = m_document->rpt();
    if (!def || c.ContainerIndex < 0 || c.ContainerIndex >= sectionCount())
        return;
    if (const auto grown = design::grownForNewControl(m_layout.bands[c.ContainerIndex], c.RelTop, c.Height)) {
        def->Sections(c.ContainerIndex).Height = *grown;
        LayoutSections();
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

qint32 ReportDesign::mostControlHeight() const
{
    // As tall as the page of the report's paper.
    const ReportDef* def = m_document->rpt();
    return def ? design::pageSize(def->Orientation == 2 ? 2 : 1, def->PaperSize).height : design::PortraitPageHeight;
}

void ReportDesign::sizeLimits(frmRptCtlConfig& dialog) const
{
    dialog.setSizeLimits(mostControlHeight(), m_printWidth);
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
    keepOnPage(*chart);
    m_document->markChanged();
    chart->update();
    SelectControl(chart);
    return true;
}

} // namespace tavrell::reports

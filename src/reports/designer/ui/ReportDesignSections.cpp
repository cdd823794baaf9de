// The canvas's section commands: adding and removing a pair of group
// sections, a group section's field and options, a section's colour,
// auto shrink and printing only with data.

#include "reports/designer/ui/ReportDesign.h"

#include "foundation/AppMsgBox.h"
#include "reports/designer/ControlExpressions.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/model/ReportDef.h"

#include <QSignalBlocker>
#include <QTimer>

namespace tavrell::reports {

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
    {
        // The pair is a change once its field is chosen (below).
        const QSignalBlocker quiet(def);
        int at = detail;
        def->AddSection(header, at);
        at = detail + 2;
        def->AddSection(footer, at);
    }
    // Controls of the detail section move one place down, those after it
    // two. That is no change of theirs: the group's is marked when it is
    // kept.
    renumberSections([detail](qint32 section) {
        return section == detail ? section + 1 : section > detail ? section + 2 : section;
    });
    LayoutSections();
    SelectSection(detail);
    if (tbSectionField())
        m_document->markChanged();
    else
        // Cancelled: the empty pair goes again and the report is as it was,
        // so closing it asks nothing.
        removeGroupPair(detail);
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
    removeGroupPair(header);
}

void ReportDesign::removeGroupPair(int header)
{
    ReportDef* def = m_document->rpt();
    const int footer = def->NumSections() - 1 - header;
    {
        // The user's delete is marked by tbDeleteSection; a cancelled add
        // leaves the report as it was.
        const QSignalBlocker quiet(def);
        def->DeleteSection(footer);
        def->DeleteSection(header);
    }
    // The pair's own controls are hidden by now and keep their index.
    renumberSections([header, footer](qint32 section) {
        return section == header || section == footer ? -1
             : section > header && section < footer   ? section - 1
             : section > footer                       ? section - 2
                                                      : section;
    });
    LayoutSections();
    // The selection moves to the header's place, so the section commands
    // reflect what is selected now.
    SelectSection(std::min(header, sectionCount() - 1));
}

void ReportDesign::renumberSections(const std::function<qint32(qint32)>& renumbered)
{
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        const QSignalBlocker quiet(widget);
        const qint32 section = renumbered(widget->settings().ContainerIndex);
        if (section >= 0)
            widget->setContainerIndex(section);
        // A chart of a field finds the field's control in the section it was
        // charted from; with that section gone it names none.
        if (widget->settings().ControlType == ReportControlKind::Chart) {
            qint32& companion = widget->chartSettings().CompanionSection;
            if (companion >= 0)
                companion = renumbered(companion);
        }
    }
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
    const QString oldData = section.Data;
    const QString oldDesc = section.DataDesc;
    for (ReportSection* s : {&section, &def->Sections(companion)}) {
        s->KeepTogether = dialog.KeepTogether();
        s->NewPage = dialog.NewPage();
        s->DataDesc = dialog.DataDesc();
        s->Data = dialog.Data();
    }
    section.BackColor = dialog.ControlBackColor();
    if (dialog.ControlHeight() >= 0)
        section.Height = dialog.ControlHeight();
    regroupSummaries(std::min(index, companion), oldData, oldDesc);
    LayoutSections();
    SelectSection(index);
    m_document->markChanged();
    return true;
}

void ReportDesign::regroupSummaries(int header, const QString& oldData, const QString& oldDesc)
{
    const ReportDef* def = m_document->rpt();
    const int footer = def->NumSections() - 1 - header;
    const design::Grouping from{oldData, oldDesc};
    const design::Grouping to{def->Sections(header).Data, def->Sections(header).DataDesc};
    if (from.data.compare(to.data, Qt::CaseInsensitive) == 0 && from.desc == to.desc)
        return;
    // A summary names its group by the group's field alone. While another
    // group still breaks on the old field, the summaries of that field may be
    // its own, so only those standing in this pair follow.
    bool shared = false;
    for (int i = 2; i < design::detailSection(def->NumSections()); ++i)
        shared = shared || (i != header && def->Sections(i).Data.compare(from.data, Qt::CaseInsensitive) == 0);
    static const QString graphOf = QStringLiteral("Graph of ");
    // Math results name their operands by description: what was renamed here they follow below.
    QList<std::pair<QString, QString>> renamed;
    const auto follow = [&renamed](const ReportControl& before, const QString& desc) {
        if (before.DataDesc != desc)
            renamed.append({before.DataDesc, desc});
    };
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        const ReportControl c = widget->settings();
        if (!m_document->controls().at(widget->index()).visible
            || (shared && c.ContainerIndex != header && c.ContainerIndex != footer))
            continue;
        if (c.ControlType == ReportControlKind::DataField) {
            // The group's own header or footer showing its old field showed
            // each group's value: it goes on showing it. Any other field
            // there, and the old field anywhere else, is the user's choice
            // and stays.
            if ((c.ContainerIndex == header || c.ContainerIndex == footer)
                && c.Data.compare(from.data, Qt::CaseInsensitive) == 0) {
                widget->setData(to.data);
                widget->setDataDesc(to.desc);
                follow(c, to.desc);
            }
            continue;
        }
        if (c.ControlType == ReportControlKind::Summary) {
            if (const auto regrouped = design::regroupedSummary(c.Data, c.DataDesc, from, to)) {
                widget->setData(regrouped->data);
                widget->setDataDesc(regrouped->dataDesc);
                follow(c, regrouped->dataDesc);
            }
            continue;
        }
        if (c.ControlType != ReportControlKind::Chart)
            continue;
        // A chart over the group's summaries draws a point per group: it
        // follows them, with the descriptions it shows of them.
        ReportControl& chart = widget->chartSettings();
        for (ReportChartSeries& series : chart.ChartSeries)
            if (const auto regrouped = design::regroupedSummary(series.Data, series.Label, from, to)) {
                series.Data = regrouped->data;
                // A name of the user's own is no summary's wording and stays.
                if (design::isSummaryChartField(series.Label))
                    series.Label = regrouped->dataDesc;
            }
        const QString charted = c.DataDesc.startsWith(graphOf) ? c.DataDesc.mid(graphOf.size()) : c.DataDesc;
        const auto regrouped = design::regroupedSummary(c.Data, charted, from, to);
        if (!regrouped)
            continue;
        if (chart.SeriesLabel == charted)
            chart.SeriesLabel = regrouped->dataDesc;
        if (chart.ChartGroup.compare(from.data, Qt::CaseInsensitive) == 0)
            chart.ChartGroup = to.data;
        widget->setData(regrouped->data);
        widget->setDataDesc(c.DataDesc.startsWith(graphOf) ? graphOf + regrouped->dataDesc : regrouped->dataDesc);
    }
    followRenamedOperands(renamed);
}

void ReportDesign::followRenamedOperands(QList<std::pair<QString, QString>> renamed)
{
    // A description some field or summary still shows goes on naming that one.
    const auto shown = [this](const QString& desc) {
        for (ReportControlWidget* widget : std::as_const(rptControls)) {
            const ReportControl& c = widget->settings();
            if (m_document->controls().at(widget->index()).visible
                && (c.ControlType == ReportControlKind::DataField || c.ControlType == ReportControlKind::Summary)
                && c.DataDesc.compare(desc, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    renamed.removeIf([&shown](const std::pair<QString, QString>& r) { return shown(r.first); });
    if (renamed.isEmpty())
        return;
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        const ReportControl& c = widget->settings();
        if (!m_document->controls().at(widget->index()).visible || c.ControlType != ReportControlKind::MathResult)
            continue;
        if (const auto followed = design::mathWithRenamedOperands(c.Data, renamed)) {
            widget->setData(followed->data);
            widget->setDataDesc(followed->dataDesc);
        }
    }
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
    // The surface paints the bands in their colours.
    picSections->update();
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

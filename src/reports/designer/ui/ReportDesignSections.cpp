// The canvas's section commands: adding and removing a pair of group
// sections, a group section's field and options, a section's colour,
// auto shrink and printing only with data.

#include "reports/designer/ui/ReportDesign.h"

#include "foundation/AppMsgBox.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/model/ReportDef.h"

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

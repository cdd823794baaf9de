/*
 * Holds the one report open in the designer: a ReportDef it owns, the list of placed controls
 * beside it, and flags for new, changed and savable. NewReport and EditReport both clear what was
 * open, then fill the document while m_loading is set, so that the report's own Change signals do
 * not count as edits. Controls stay in m_controls until storedControls hands the visible ones to
 * Save or to the export. tbSave checks rights, asks for a name where needed, stores the report and
 * then passes a copy to its group; tbSaveAs and tbClose lead into it.
 */
#include "reports/designer/DesignDocument.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/Session.h"
#include "reports/designer/DesignLayout.h"
#include "reports/designer/PageSetup.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportDefinition.h"
#include "reports/model/ReportDefinitionText.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ReportKindRules.h"
#include "reports/window/SelectReportsRules.h"

#include <algorithm>

namespace tavrell::reports {

namespace {

const QString Untitled = QStringLiteral("Untitled");

ReportMaintenanceRights maintenanceOf(const Session* session)
{
    return session ? ReportMaintenanceRights::of(session->rights) : ReportMaintenanceRights{};
}

} // namespace

DesignDocument::DesignDocument(DesignServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

// Defined here, where ReportDef is a complete type, which deleting it through unique_ptr requires.
DesignDocument::~DesignDocument() = default;

void DesignDocument::adopt(std::unique_ptr<ReportDef> definition)
{
    // Destroys the report held before, and its signal connection goes with it.
    m_rpt = std::move(definition);
    connect(m_rpt.get(), &ReportDef::Change, this, &DesignDocument::markChanged);
}

void DesignDocument::markChanged()
{
    // Changes made while a report is being set up or read are not the user's edits.
    if (!m_loading && m_rpt)
        m_changed = true;
}

// The type is read at the start and written back only when the properties are accepted; after a
// refusal the caller's value is unchanged.
bool DesignDocument::NewReport(ReportKind& type, ReportGroupKind group)
{
    ClearDesigner();
    m_loading = true;
    adopt(std::make_unique<ReportDef>(m_services.groups->database()));
    m_rpt->setName(Untitled);
    m_rpt->setReportGroup(group);
    m_rpt->setReportType(type);
    emit ReportNameChanged(m_rpt->Name());
    m_canSave = true;
    emit SaveEnabled(true);
    emit ChartsAllowed(ReportAllowsCharts(*m_rpt));
    m_rpt->TopMargin = 1.0;
    m_rpt->BottomMargin = 1.0;
    m_rpt->LeftMargin = design::NewSideMargin;
    m_rpt->RightMargin = design::NewSideMargin;
    m_rpt->Orientation = 1;
    // A user allowed only global reports makes the office's reports.
    const ReportMaintenanceRights rights = maintenanceOf(m_services.session);
    const int me = m_services.session ? m_services.session->userId() : 0;
    // Owner 0 goes only to a user with the global right and without the personal one; with both
    // rights, or with neither, the report starts as the user's own.
    m_rpt->setUserID(QString::number(rights.personal || !rights.global ? me : 0));
    qint32 top = 0;
    for (int i = 0; i < design::FewestSections; ++i) {
        ReportSection section;
        // Each section starts where the one before it ends, so the tops run 0, one height, two
        // heights and so on.
        section.Top = top;
        section.BackColor = 0xFFFFFF;
        section.Height = design::NewSectionHeight;
        section.Data = QStringLiteral("Section %1").arg(i + 1);
        int index = -1;
        m_rpt->AddSection(section, index);
        top += section.Height;
    }
    emit Loaded();
    // Without a properties callback the report counts as refused.
    const bool accepted = m_services.reportProperties && m_services.reportProperties(*m_rpt, true);
    if (accepted) {
        type = m_rpt->ReportType();
        emit ReportNameChanged(m_rpt->Name());
    }
    m_loading = false;
    m_newReport = true;
    // Set outright, since changes made in the dialog fell under m_loading. After a refusal the new
    // report stays in the document unmarked, and tbClose drops it without asking.
    m_changed = accepted;
    return accepted;
}

bool DesignDocument::EditReport(const ReportDef& stored)
{
    ClearDesigner();
    m_newReport = false;
    m_loading = true;
    adopt(stored.EditCopy());
    try {
        // The name, owner and kind are the stored version's, which reading
        // the rows reads again.
        const int count = m_rpt->StartLoad();
        emit ReportNameChanged(m_rpt->Name());
        // Asked after StartLoad, because that is what reads the stored owner.
        m_canSave = maintenanceOf(m_services.session).canChange(m_rpt->ownerId());
        emit SaveEnabled(m_canSave);
        emit ChartsAllowed(ReportAllowsCharts(*m_rpt));
        // Has to come before the controls: with no sections, last would be -1 and clamp would get
        // an upper bound below its lower one.
        if (m_rpt->NumSections() == 0) {
            // A report stored without sections gets the five every report has.
            for (int i = 0; i < design::FewestSections; ++i) {
                ReportSection section;
                section.Height = design::NewSectionHeight;
                section.BackColor = 0xFFFFFF;
                section.Data = QStringLiteral("Section %1").arg(i + 1);
                int index = -1;
                m_rpt->AddSection(section, index);
            }
        }
        m_controls.reserve(count);
        const int last = m_rpt->NumSections() - 1;
        // Each GetControl is paired with a NextControl that steps on; leaving one out would read
        // the same row again.
        for (int i = 0; i < count; ++i) {
            PlacedControl placed;
            m_rpt->GetControl(placed.settings);
            // A row naming a section the report lacks stays on the canvas, in the last section.
            placed.settings.ContainerIndex = std::clamp(placed.settings.ContainerIndex, 0, last);
            m_controls.append(placed);
            m_rpt->NextControl();
        }
        m_rpt->LoadDone();
    } catch (const ReportError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        // Reset by hand on each failing path, as ClearDesigner does not touch it; left set, it
        // would make markChanged ignore later edits.
        m_loading = false;
        ClearDesigner();
        return false;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        m_loading = false;
        ClearDesigner();
        return false;
    }
    // Sent while m_loading is still set, so a change to the report made directly in answer to it
    // does not mark it as edited.
    emit Loaded();
    m_loading = false;
    m_changed = false;
    return true;
}

int DesignDocument::addControl(const ReportControl& control)
{
    m_controls.append({.settings = control, .visible = true});
    markChanged();
    // The new control's index in m_controls, the one hideControl expects.
    return int(m_controls.size()) - 1;
}

void DesignDocument::hideControl(int index)
{
    if (index < 0 || index >= m_controls.size())
        return;
    // The entry is kept and just marked, so the indexes of the other controls stay valid.
    m_controls[index].visible = false;
    markChanged();
}

// Positions here can differ from those in m_controls: with the second of three controls hidden,
// the third comes out at index 1.
QList<ReportControl> DesignDocument::storedControls() const
{
    QList<ReportControl> stored;
    stored.reserve(m_controls.size());
    for (const PlacedControl& c : m_controls)
        if (c.visible)
            stored.append(c.settings);
    return stored;
}

QString DesignDocument::exportText()
{
    if (!m_rpt)
        return {};
    // Writes names and heights into the open report itself, so an export is not purely a read.
    prepareSections();
    return ReportDefinitionText::write(definitionOf(*m_rpt, storedControls()));
}

// Needs an open report, and may change its owner as well as answer; tbSave therefore calls it
// before storing.
bool DesignDocument::mayStore()
{
    const ReportMaintenanceRights rights = maintenanceOf(m_services.session);
    const int owner = m_rpt->ownerId();
    if (rights.canChange(owner))
        return true;
    // Without the right to the report's kind a user saves it as his own report.
    if (m_newReport && owner == 0 && rights.personal && m_services.session) {
        m_rpt->setUserID(QString::number(m_services.session->userId()));
        return true;
    }
    if (m_services.session)
        m_services.session->rights.ShowNoAccess(ReportMaintenanceRights::rightFor(owner));
    return false;
}

void DesignDocument::prepareSections()
{
    // Names depend on a section's position and on the count, so they are set anew each time. The
    // heights are collected first because the layout is worked out from all of them, and each
    // section then takes its height from that layout.
    const int count = m_rpt->NumSections();
    QList<qint32> heights;
    for (int i = 0; i < count; ++i)
        heights.append(m_rpt->Sections(i).Height);
    const design::BandLayout layout = design::layoutBands(heights);
    for (int i = 0; i < count; ++i) {
        ReportSection& section = m_rpt->Sections(i);
        section.Name = design::sectionName(i, count);
        section.Height = layout.bands[i].height;
    }
}

bool DesignDocument::storeInGroup()
{
    try {
        // The group gets a copy of its own, so later edits in the designer do not reach it.
        m_services.groups->Store(m_rpt->EditCopy());
        return true;
    } catch (const ReportError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
    return false;
}

bool DesignDocument::tbSave(bool saveAs)
{
    if (!m_rpt)
        return false;
    // A new report passes whatever m_canSave says; mayStore decides about it further down.
    if (!m_newReport && !m_canSave) {
        if (m_services.session)
            m_services.session->rights.ShowNoAccess(ReportMaintenanceRights::rightFor(m_rpt->ownerId()));
        return false;
    }
    if (m_rpt->Name() == Untitled || saveAs) {
        if (!m_services.reportProperties || !m_services.reportProperties(*m_rpt, false))
            return false;
        emit ReportNameChanged(m_rpt->Name());
    }
    if (!mayStore())
        return false;
    HourglassOn();
    prepareSections();
    const bool stored = m_rpt->Save(m_newReport, storedControls());
    HourglassOff();
    // The changed and new flags are still as they were, so the save can be tried again.
    if (!stored)
        return false;
    emit ReportSaved();
    emit ReportNameChanged(m_rpt->Name());
    // The report is stored even when its group cannot take it now: the
    // group reads it the next time it is loaded.
    storeInGroup();
    m_newReport = false;
    // Worked out again because mayStore may have made the user the owner.
    m_canSave = maintenanceOf(m_services.session).canChange(m_rpt->ownerId());
    emit SaveEnabled(m_canSave);
    m_changed = false;
    return true;
}

bool DesignDocument::tbSaveAs()
{
    if (!m_rpt)
        return false;
    // Copied before adopt, which destroys the report being copied. The controls in m_controls are
    // not touched and so belong to the copy from here on.
    auto copy = std::make_unique<ReportDef>(m_services.groups->database());
    copy->Copy(*m_rpt);
    m_loading = true;
    adopt(std::move(copy));
    m_loading = false;
    m_newReport = true;
    m_changed = true;
    // The copy is a report of its own: Save stores it as new, whoever owned the original.
    m_canSave = true;
    emit SaveEnabled(true);
    // If this save is refused or fails, the document goes on holding the unsaved copy, not the
    // report it came from.
    return tbSave(true);
}

bool DesignDocument::tbClose()
{
    if (!m_rpt)
        return true;
    // Stands as the answer when nothing was changed, so the report closes without a question.
    int answer = vbNo;
    if (m_changed)
        answer = AppMsgBox(QStringLiteral("Would you like to save changes to ") + m_rpt->Name() + QStringLiteral(" before closing?"),
                           vbYesNoCancel | vbQuestion, QStringLiteral("Save Changes?"));
    if (answer == vbCancel)
        return false;
    if (answer == vbYes) {
        // A stored report the user may not change is saved as a new one instead.
        const bool stored = m_canSave || m_newReport ? tbSave(false) : tbSaveAs();
        // Keeps the report open, so a failed or cancelled save loses no edits.
        if (!stored)
            return false;
    }
    ClearDesigner();
    return true;
}

void DesignDocument::ClearDesigner()
{
    m_controls.clear();
    m_rpt.reset();
    m_changed = false;
    m_newReport = false;
    // Sent after the report is gone, so a listener that asks for the name gets an empty string.
    // m_canSave is left as it was; NewReport and EditReport set it again.
    emit Cleared();
}

QString DesignDocument::ReportName() const
{
    return m_rpt ? m_rpt->Name() : QString();
}

void DesignDocument::setReportName(const QString& name)
{
    if (m_rpt)
        m_rpt->setName(name);
}

ReportGroupKind DesignDocument::ReportGroup() const
{
    // Internal also stands for no open report, so the result alone does not tell whether there is
    // one.
    return m_rpt ? m_rpt->ReportGroup() : ReportGroupKind::Internal;
}

void DesignDocument::setReportGroup(ReportGroupKind group)
{
    if (m_rpt)
        m_rpt->setReportGroup(group);
}

} // namespace tavrell::reports

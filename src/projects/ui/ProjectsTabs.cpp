// The tabs of the projects view: their contents made on first use and bound
// to the project shown when their tab is, and the buttons below them.

#include "projects/ui/Projects.h"

#include "activities/PhaseOrder.h"
#include "activities/ui/Tasks.h"
#include "controls/GridColumn.h"
#include "controls/RecordLookups.h"
#include "controls/ui/LUText.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "records/ui/AccountGrids.h"
#include "shell/RecordAccess.h"
#include "shell/ui/RecordViewParts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::projects {

ProjectTab Projects::tabAt(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index] : ProjectTab::Plan;
}

ProjectTab Projects::currentTab() const
{
    return tabAt(tabProjects->currentIndex());
}

void Projects::showTab(ProjectTab tab)
{
    const int index = int(m_tabs.indexOf(tab));
    if (index >= 0)
        tabProjects->setCurrentIndex(index);
}

QWidget* Projects::tabPage(ProjectTab tab) const
{
    const int index = int(m_tabs.indexOf(tab));
    return index >= 0 ? tabProjects->widget(index) : nullptr;
}

controls::genGrid* Projects::tabGrid(ProjectTab tab) const
{
    switch (tab) {
    case ProjectTab::RelatedDocuments:
        return RelDocs1;
    case ProjectTab::RelatedContacts:
        return RelPeople1;
    default:
        return nullptr;
    }
}

controls::genGrid* Projects::makeGrid(ProjectTab tab, QWidget* page)
{
    auto* grid = new controls::genGrid(m_services.db, m_services.stamps, page);
    if (tab == ProjectTab::RelatedDocuments) {
        grid->setObjectName(QStringLiteral("RelDocs1"));
        records::setUpRelatedDocumentsGrid(*grid, ChangeKind::Projects);
        connect(grid, &controls::genGrid::Extra2, this, [this](RecSet* rs) {
            // "Ema&il Attachment": the row's file attached, its description as the text.
            if (rs && m_services.mailAttachment)
                m_services.mailAttachment(rs->Cols(QStringLiteral("thetext")).toString(),
                                          rs->Cols(QStringLiteral("attach")).toString());
        });
    } else {
        grid->setObjectName(QStringLiteral("RelPeople1"));
        records::setUpRelatedPeopleGrid(*grid, ChangeKind::Projects, controls::GridColumnType::ProjectRelation);
    }
    grid->setHelpContextIDKelv(ProjectsHelpContext);
    grid->AddCaptions();
    connect(grid, &controls::genGrid::Valid, this,
            [this, tab](bool hasAccess, bool valid, bool extraValid) { gridValid(tab, hasAccess, valid, extraValid); });
    page->layout()->addWidget(grid);
    grid->show();
    return grid;
}

void Projects::CheckLoad(int nForce)
{
    const ProjectTab tab = nForce >= 0 ? ProjectTab(nForce) : currentTab();
    QWidget* page = tabPage(tab);
    if (!page)
        return;
    switch (tab) {
    case ProjectTab::Plan:
        if (Tasks1 || !m_services.makePlan)
            return;
        Tasks1 = m_services.makePlan(page);
        Tasks1->setObjectName(QStringLiteral("Tasks1"));
        Tasks1->settings().priorityFilter = -1;
        Tasks1->settings().typeFilter = -1;
        Tasks1->settings().showCompleted = 1;
        Tasks1->setHasAccess(hasRight(ProjectRights::PlanItems));
        Tasks1->setHelpContextIDKelv(ProjectsHelpContext);
        Tasks1->AddCaptions();
        Tasks1->settings().whereFrom =
            chkShowPhases->isChecked() ? activities::WhereFrom::Project : activities::WhereFrom::Ordinary;
        Tasks1->setFullView(chkMultiLine->isChecked());
        connect(Tasks1, &activities::Tasks::Valid, this,
                [this](bool access, bool selected, int, int, bool) { planValid(access, selected); });
        static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, Tasks1, 1);
        Tasks1->show();
        return;
    case ProjectTab::RelatedDocuments:
        if (!RelDocs1)
            RelDocs1 = makeGrid(tab, page);
        return;
    case ProjectTab::RelatedContacts:
        if (!RelPeople1)
            RelPeople1 = makeGrid(tab, page);
        return;
    case ProjectTab::UserFields:
        if (UDF1)
            return;
        UDF1 = new controls::UDF(m_services.udfMaster, m_services.db, m_services.session, page);
        UDF1->setObjectName(QStringLiteral("UDF1"));
        UDF1->setParentTable(QStringLiteral("projudf"));
        UDF1->setHasAccess(hasRight(ProjectRights::UserFields));
        UDF1->setHelpContextIDKelv(ProjectsHelpContext);
        UDF1->AddCaptions();
        connect(UDF1, &controls::UDF::Valid, this, &Projects::userFieldsValid);
        connect(UDF1, &controls::UDF::Changed, this, &Projects::userFieldsChanged);
        page->layout()->addWidget(UDF1);
        UDF1->show();
        return;
    case ProjectTab::Library:
    case ProjectTab::Notes:
        return;
    }
}

void Projects::LoadExtras(int id, bool tabClick)
{
    CheckLoad(-1);
    if (!tabClick)
        m_loaded.fill(false);
    const ProjectTab tab = currentTab();
    if (tab == ProjectTab::Notes || tab == ProjectTab::Library)
        return;
    const size_t t = size_t(tab);
    try {
        if (m_loaded[t]) {
            if (tab == ProjectTab::Plan && Tasks1)
                Tasks1->CheckStatus();
            else if (controls::genGrid* grid = tabGrid(tab))
                grid->CheckStatus();
            else if (tab == ProjectTab::UserFields && UDF1)
                UDF1->CheckStatus();
            return;
        }
        switch (tab) {
        case ProjectTab::Plan:
            if (!Tasks1)
                return;
            // Project 0 would list every project's activities: a project not
            // saved yet asks for one no activity has.
            Tasks1->setProject(id == 0 ? -1 : id);
            Tasks1->ReFill(true);
            break;
        case ProjectTab::RelatedDocuments:
        case ProjectTab::RelatedContacts: {
            controls::genGrid* grid = tabGrid(tab);
            if (id == 0) {
                grid->Clear();
                return;
            }
            grid->setHasAccess(hasRight(projectTabRight(tab)));
            grid->model()->setVisibility(m_services.access.visibility());
            grid->SetOwnerid(id);
            break;
        }
        case ProjectTab::UserFields: {
            // A project not saved yet has no values to show (its tabs are off).
            if (id == 0) {
                UDF1->Clear();
                return;
            }
            const int clientId = txtContact->id();
            if (clientId == 0) {
                AppMsgBox(QString::fromLatin1(NoClientForUserFields), vbOKOnly);
                showTab(ProjectTab::Plan);
                return;
            }
            if (m_staleUserFields) {
                UDF1->RefillStruct();
                m_staleUserFields = false;
            }
            UDF1->setCurrentUserId(
                controls::GetContactUserID(m_services.db, m_services.access.visibility(), clientId));
            UDF1->setId(id);
            break;
        }
        case ProjectTab::Library:
        case ProjectTab::Notes:
            return;
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return;
    }
    m_loaded[t] = true;
}

void Projects::EnableHasProject(bool bEnable)
{
    for (int i = 0; i < tabProjects->count(); ++i)
        tabProjects->setTabEnabled(i, bEnable || i == tabProjects->currentIndex());
    const ProjectTab tab = currentTab();
    if (tab == ProjectTab::Plan && Tasks1)
        Tasks1->setEnabled(bEnable);
    else if (controls::genGrid* grid = tabGrid(tab))
        grid->setEnabled(bEnable);
    if (!bEnable)
        for (QPushButton* b : {cmdNew, cmdEdit, cmdDelete, cmdAttach, cmdAttach2})
            b->setEnabled(false);
    if (m_commands)
        m_commands->EnableHasRecord(bEnable);
}

void Projects::EnableEm(bool bValid)
{
    cmdEdit->setEnabled(bValid);
    cmdDelete->setEnabled(bValid);
}

void Projects::setUpButtons(ProjectTab tab)
{
    const QStyle* s = style();
    cmdAttach->hide();
    cmdAttach2->hide();
    cmdEdit->setText(QStringLiteral("Edit"));
    cmdEdit->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdDelete->setText(QStringLiteral("Delete"));
    cmdDelete->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    switch (tab) {
    case ProjectTab::Plan:
        cmdAttach->setText(QStringLiteral("Progress"));
        cmdAttach->setToolTip(QStringLiteral("Progress Summary"));
        cmdAttach->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
        cmdAttach->show();
        break;
    case ProjectTab::RelatedDocuments:
        cmdAttach->setText(QStringLiteral("Open Attachment"));
        cmdAttach->setToolTip(QString());
        cmdAttach->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
        cmdAttach->show();
        break;
    case ProjectTab::RelatedContacts:
        cmdAttach->setText(QStringLiteral("Go to Person"));
        cmdAttach->setToolTip(QString());
        cmdAttach->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
        cmdAttach->show();
        cmdAttach2->show();
        break;
    case ProjectTab::UserFields:
        cmdEdit->setText(QStringLiteral("Properties"));
        cmdEdit->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
        cmdDelete->setText(QStringLiteral("Remove"));
        cmdDelete->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
        break;
    case ProjectTab::Library:
    case ProjectTab::Notes:
        break;
    }
    const bool rows = projectTabHasRowButtons(tab);
    for (QPushButton* b : {cmdNew, cmdEdit, cmdDelete})
        b->setVisible(rows);
    // What the content has selected arrives with its Valid event.
    cmdNew->setEnabled(ProjectID != 0);
    EnableEm(false);
    cmdAttach->setEnabled(tab == ProjectTab::Plan && ProjectID != 0);
    cmdAttach2->setEnabled(false);
}

void Projects::tabChosen(int index)
{
    const ProjectTab tab = tabAt(index);
    setUpButtons(tab);
    LoadExtras(ProjectID, true);
}

void Projects::buttonClicked(int button)
{
    shell::RunButtonCommand(m_busy[size_t(button)], [this, button] {
        const ProjectTab tab = currentTab();
        if (ProjectID == 0)
            return;
        if (tab == ProjectTab::Plan && Tasks1) {
            switch (button) {
            case NewButton: Tasks1->Add(); break;
            case EditButton: Tasks1->Edit(); break;
            case DeleteButton: Tasks1->Delete(); break;
            case AttachButton: Tasks1->tbProgress(); break;
            default: break;
            }
        } else if (controls::genGrid* grid = tabGrid(tab)) {
            switch (button) {
            case NewButton: grid->Add(); break;
            case EditButton: grid->Edit(); break;
            case DeleteButton: grid->Delete(); break;
            case AttachButton: grid->Extra(); break;
            case Attach2Button:
                if (tab == ProjectTab::RelatedContacts)
                    grid->tbBusinessCard();
                break;
            default: break;
            }
        } else if (tab == ProjectTab::UserFields && UDF1) {
            switch (button) {
            case NewButton: UDF1->Add(); break;
            case EditButton: UDF1->Edit(); break;
            case DeleteButton: UDF1->Delete(); break;
            default: break;
            }
        }
    });
}

void Projects::gridValid(ProjectTab tab, bool hasAccess, bool valid, bool extraValid)
{
    if (tab != currentTab())
        return;
    cmdNew->setEnabled(hasAccess && ProjectID != 0);
    EnableEm(valid);
    cmdAttach->setEnabled(extraValid);
    if (tab == ProjectTab::RelatedContacts)
        cmdAttach2->setEnabled(extraValid);
    else if (tab == ProjectTab::RelatedDocuments)
        // "mailto:" links carry no attachment: then it is never offered.
        RelDocs1->setExtra2Enabled(extraValid && m_services.mailAttachment && m_services.canMailAttachment
                                   && m_services.canMailAttachment());
}

void Projects::planValid(bool access, bool selected)
{
    if (currentTab() != ProjectTab::Plan)
        return;
    cmdNew->setEnabled(access && ProjectID != 0);
    EnableEm(selected);
    cmdAttach->setEnabled(ProjectID != 0);
}

void Projects::userFieldsValid(bool valid, bool mine)
{
    if (currentTab() != ProjectTab::UserFields)
        return;
    EnableEm(valid);
    cmdNew->setEnabled(mine && ProjectID != 0);
}

void Projects::userFieldsChanged()
{
    // The definitions changed: the field catalogue learns of them, and every
    // projects view reads them again at its next activation.
    if (m_services.userFieldsChanged)
        m_services.userFieldsChanged();
    m_services.stamps.SetDataChanged(ChangeKind::Projects);
    m_projectsStamp = m_services.stamps.GetDataChanged(ChangeKind::Projects);
}

void Projects::showPhasesClicked()
{
    if (!Tasks1)
        return;
    Tasks1->settings().whereFrom =
        chkShowPhases->isChecked() ? activities::WhereFrom::Project : activities::WhereFrom::Ordinary;
    if (!m_starting && m_loaded[size_t(ProjectTab::Plan)]) {
        try {
            Tasks1->ReFill(true);
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        }
    }
}

} // namespace tavrell::projects

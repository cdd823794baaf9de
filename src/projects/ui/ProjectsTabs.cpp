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
#include "projects/LibraryStore.h"
#include "records/ui/AccountGrids.h"
#include "shell/RecordAccess.h"
#include "shell/ui/RecordViewParts.h"

#include <QCheckBox>
#include <QFile>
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
    case ProjectTab::Library:
        return RelLibrary;
    default:
        return nullptr;
    }
}

namespace {

/// The library documents filed under a project: no rows added, edited or
/// deleted here; Get Copy, mailing and checking out a document.
void setUpLibraryGrid(controls::genGrid& grid)
{
    using controls::GridColumnType::RichText;
    grid.InitGrid({.stamps = ChangeKind::Projects,
                   .table = QStringLiteral("reflib"),
                   .ownerColumn = QStringLiteral("FileID"),
                   .useExtra = true,
                   .extraCaption = QStringLiteral("&Get Copy"),
                   .sortColumn = 1,
                   .sortAscending = true});
    grid.setIDField(QStringLiteral("DocID"));
    grid.AddCol({.column = QStringLiteral("DocID"), .width = 0, .type = controls::GridColumnType::Number,
                 .sort = controls::GridSortKind::Number});
    grid.AddCol({.header = QStringLiteral("Title"), .column = QStringLiteral("Title"), .width = 3000});
    grid.AddCol({.header = QStringLiteral("Document Name"), .column = QStringLiteral("DocTitle"), .width = 3000});
    grid.AddCol({.header = QStringLiteral("Description/Comments"), .column = QStringLiteral("script"), .width = 100000,
                 .type = RichText});
    grid.setExtra2Caption(QStringLiteral("Ema&il Document"));
    grid.setExtra3Caption(QStringLiteral("Check &Out Document"));
    grid.setExtra2Enabled(false);
    grid.setExtra3Enabled(false);
    grid.TextTipColumn = 3;
}

} // namespace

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
    } else if (tab == ProjectTab::RelatedContacts) {
        grid->setObjectName(QStringLiteral("RelPeople1"));
        records::setUpRelatedPeopleGrid(*grid, ChangeKind::Projects, controls::GridColumnType::ProjectRelation);
    } else {
        grid->setObjectName(QStringLiteral("RelLibrary"));
        setUpLibraryGrid(*grid);
        connect(grid, &controls::genGrid::Extra2, this, &Projects::mailLibraryDocument);
        connect(grid, &controls::genGrid::Extra3, this, &Projects::checkOutLibraryDocument);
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
        Tasks1->setHasAccess(hasRight(Right::ModifyProjectPlannerItems));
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
    case ProjectTab::Library:
        if (!RelLibrary && m_services.library)
            RelLibrary = makeGrid(tab, page);
        return;
    case ProjectTab::UserFields:
        if (UDF1)
            return;
        UDF1 = new controls::UDF(m_services.udfMaster, m_services.db, m_services.session, page);
        UDF1->setObjectName(QStringLiteral("UDF1"));
        UDF1->setParentTable(QStringLiteral("projudf"));
        UDF1->setHasAccess(hasRight(Right::ModifyProjectUserDefinedFieldsData));
        UDF1->setHelpContextIDKelv(ProjectsHelpContext);
        UDF1->AddCaptions();
        connect(UDF1, &controls::UDF::Valid, this, &Projects::userFieldsValid);
        connect(UDF1, &controls::UDF::Changed, this, &Projects::userFieldsChanged);
        page->layout()->addWidget(UDF1);
        UDF1->show();
        return;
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
    if (tab == ProjectTab::Notes)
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
        case ProjectTab::RelatedContacts:
        case ProjectTab::Library: {
            controls::genGrid* grid = tabGrid(tab);
            if (!grid)
                return;
            if (id == 0) {
                grid->Clear();
                return;
            }
            const std::optional<Right> right = projectTabRight(tab);
            grid->setHasAccess(right && hasRight(*right));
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
        cmdAttach->setText(QStringLiteral("Get Copy"));
        cmdAttach->setToolTip(QString());
        cmdAttach->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
        cmdAttach->show();
        cmdAttach2->setText(QStringLiteral("Properties"));
        cmdAttach2->setToolTip(QString());
        cmdAttach2->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
        cmdAttach2->show();
        break;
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
                else if (tab == ProjectTab::Library)
                    grid->tbProperties();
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
    if (tab == ProjectTab::Library) {
        libraryValid(extraValid);
        return;
    }
    if (tab == ProjectTab::RelatedContacts)
        cmdAttach2->setEnabled(extraValid);
    else if (tab == ProjectTab::RelatedDocuments)
        // "mailto:" links carry no attachment: then it is never offered.
        RelDocs1->setExtra2Enabled(extraValid && m_services.mailAttachment && m_services.canMailAttachment
                                   && m_services.canMailAttachment());
}

int Projects::selectedDocumentBits(int* entryId) const
{
    if (!RelLibrary || !m_services.library)
        return 0;
    const int docId = RelLibrary->selectedKey().toInt();
    const std::optional<LibraryEntry> entry = m_services.library->entryOfDocument(docId);
    if (!entry)
        return 0;
    if (entryId)
        *entryId = entry->id;
    int bits = m_services.library->permissions(*entry);
    // A document someone holds is not offered for check-out.
    if (entry->checkedOut())
        bits &= ~DocPermission::CheckOut;
    return bits;
}

void Projects::libraryValid(bool valid)
{
    // The commands follow the user's bits on the selected document; the
    // store checks them again when one runs.
    int bits = 0;
    try {
        bits = valid ? selectedDocumentBits() : 0;
    } catch (const DbError&) {
        bits = 0;
    }
    const bool mail = m_services.mailAttachment && m_services.canMailAttachment && m_services.canMailAttachment()
                      && m_services.mailFolder;
    cmdAttach->setEnabled(valid && (bits & DocPermission::View));
    cmdAttach2->setEnabled(valid);
    RelLibrary->setExtra2Enabled(valid && mail && (bits & DocPermission::View));
    RelLibrary->setExtra3Enabled(valid && (bits & DocPermission::CheckOut) && bool(m_services.askSaveFileName));
}

std::optional<LibraryEntry> Projects::libraryEntryOf(RecSet* rs) const
{
    if (!rs || !m_services.library)
        return std::nullopt;
    return m_services.library->entryOfDocument(rs->Cols(QStringLiteral("DocID")).toInt());
}

void Projects::mailLibraryDocument(RecSet* rs)
{
    if (!m_services.mailAttachment || !m_services.mailFolder)
        return;
    try {
        const std::optional<LibraryEntry> entry = libraryEntryOf(rs);
        if (!entry)
            return;
        LibraryResult result;
        QString path;
        {
            WaitCursor wait;
            path = m_services.library->tempCopy(entry->id, m_services.mailFolder(), &result);
        }
        if (path.isEmpty()) {
            AppMsgBox(result.message, vbExclamation);
            return;
        }
        m_services.mailAttachment(entry->title, path);
        m_services.library->LogDocHistory(entry->docId, QString::fromLatin1(DocAction::EmailedCopy), -1, {}, path, {},
                                          m_services.library->computerName());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
}

void Projects::checkOutLibraryDocument(RecSet* rs)
{
    if (!m_services.askSaveFileName)
        return;
    try {
        const std::optional<LibraryEntry> entry = libraryEntryOf(rs);
        if (!entry)
            return;
        const QString path = m_services.askSaveFileName(entry->docTitle, this);
        if (path.isEmpty())
            return;
        LibraryResult result;
        {
            WaitCursor wait;
            result = m_services.library->checkOut(entry->id, path);
        }
        if (!result.ok())
            AppMsgBox(result.message, vbExclamation);
        libraryValid(RelLibrary->selectedRow() >= 0);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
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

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
#include "projects/ui/LibraryTab.h"
#include "projects/ui/PlanTab.h"
#include "records/ui/AccountGrids.h"
#include "recordview/ui/GridTab.h"
#include "recordview/ui/UserFieldsTab.h"
#include "shell/RecordAccess.h"
#include "shell/ui/RecordViewParts.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::projects {

ProjectTab Projects::currentTab() const
{
    return m_pages->current(ProjectTab::Plan);
}

void Projects::showTab(ProjectTab tab)
{
    m_pages->show(tab);
}

QWidget* Projects::tabPage(ProjectTab tab) const
{
    // The page is asked for only after the tab was found, since the view may lack a tab, such as
    // the library without its store.
    return m_pages->indexOf(tab) >= 0 ? m_pages->page(tab) : nullptr;
}

controls::genGrid* Projects::tabGrid(ProjectTab tab) const
{
    // The grids are set when their tab's content is made, so a tab that has one still gives null
    // before its first showing. Plan, user fields and notes have no grid here. Callers must test
    // the result.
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

std::unique_ptr<recordview::TabPage> Projects::tabContent(ProjectTab tab)
{
    // Handed over as a function, so the right is asked for when the tab needs it. A tab for which
    // `projectTabRight` names no right counts as having no access.
    const auto right = [this, tab] {
        const std::optional<Right> needed = projectTabRight(tab);
        return needed && m_services.hasRight(*needed);
    };
    const auto visibility = [this] { return m_services.access.visibility(); };
    // The `made` closures below take this by copy, because they can run after this method has
    // returned. The tab travels with the connection, so `gridValid` knows which grid is reporting.
    const auto valid = [this, tab](controls::genGrid& grid) {
        connect(&grid, &controls::genGrid::Valid, this, [this, tab](bool hasAccess, bool valid, bool extraValid) {
            gridValid(tab, hasAccess, valid, extraValid);
        });
    };
    switch (tab) {
    case ProjectTab::Plan:
        return std::make_unique<PlanTab>(PlanTabSetUp{
            .makePlan = m_services.makePlan,
            .made = [this](activities::Tasks& plan) {
                // The public pointer is set here and is null until then; `showPhasesClicked` and
                // `EnableHasProject` test it for that reason.
                Tasks1 = &plan;
                plan.setObjectName(QStringLiteral("Tasks1"));
                plan.settings().priorityFilter = -1;
                plan.settings().typeFilter = -1;
                plan.settings().showCompleted = 1;
                // Read once, when the plan is made, unlike the grid tabs, which get a function to
                // ask.
                plan.setHasAccess(m_services.hasRight(Right::ModifyProjectPlannerItems));
                plan.setHelpContextIDKelv(ProjectsHelpContext);
                plan.AddCaptions();
                // Both check boxes can be clicked before the plan exists, and `showPhasesClicked`
                // then does nothing. Their present state is therefore taken over here.
                plan.settings().whereFrom =
                    chkShowPhases->isChecked() ? activities::WhereFrom::Project : activities::WhereFrom::Ordinary;
                plan.setFullView(chkMultiLine->isChecked());
                connect(&plan, &activities::Tasks::Valid, this,
                        [this](bool access, bool selected, int, int, bool) { planValid(access, selected); });
            }});
    case ProjectTab::RelatedDocuments:
        return std::make_unique<recordview::GridTab>(
            m_services.db, m_services.stamps,
            recordview::GridTabSetUp{
                .name = QStringLiteral("RelDocs1"),
                .setUp = [](controls::genGrid& grid) { records::setUpRelatedDocumentsGrid(grid, ChangeKind::Projects); },
                .helpContext = ProjectsHelpContext,
                .access = right,
                .visibility = visibility,
                .made = [this, valid](controls::genGrid& grid) {
                    RelDocs1 = &grid;
                    connect(&grid, &controls::genGrid::Extra2, this, [this](RecSet* rs) {
                        // "Ema&il Attachment": the row's file attached, its description as the text.
                        if (rs && m_services.mailAttachment)
                            m_services.mailAttachment(rs->Cols(QStringLiteral("thetext")).toString(),
                                                      rs->Cols(QStringLiteral("attach")).toString());
                    });
                    valid(grid);
                }});
    case ProjectTab::RelatedContacts:
        return std::make_unique<recordview::GridTab>(
            m_services.db, m_services.stamps,
            recordview::GridTabSetUp{
                .name = QStringLiteral("RelPeople1"),
                .setUp =
                    [](controls::genGrid& grid) {
                        records::setUpRelatedPeopleGrid(grid, ChangeKind::Projects,
                                                        controls::GridColumnType::ProjectRelation);
                    },
                .helpContext = ProjectsHelpContext,
                .access = right,
                .visibility = visibility,
                .made =
                    [this, valid](controls::genGrid& grid) {
                        RelPeople1 = &grid;
                        valid(grid);
                    },
                .extra2 = [](controls::genGrid& grid) { grid.tbBusinessCard(); }});
    case ProjectTab::Library:
        // Without a store there is nothing to show; the null also covers users without the library
        // right, for whom the store is never set.
        if (!m_services.library)
            return nullptr;
        return std::make_unique<LibraryTab>(
            m_services.db, m_services.stamps,
            recordview::GridTabSetUp{.name = QStringLiteral("RelLibrary"),
                                     .helpContext = ProjectsHelpContext,
                                     .access = right,
                                     .visibility = visibility,
                                     .made =
                                         [this, valid](controls::genGrid& grid) {
                                             RelLibrary = &grid;
                                             valid(grid);
                                         },
                                     .extra2 = [](controls::genGrid& grid) { grid.tbProperties(); }},
            LibraryTabServices{.library = m_services.library,
                               .canMailAttachment = m_services.canMailAttachment,
                               .mailAttachment = m_services.mailAttachment,
                               .mailFolder = m_services.mailFolder,
                               .askSaveFileName = m_services.askSaveFileName,
                               .offered = [this](bool getCopy, bool properties) {
                                   // For this tab the two extra buttons depend on more than a
                                   // selected row, so its content works out what is possible and
                                   // reports it here.
                                   tabButtons.cmdAttach->setEnabled(getCopy);
                                   tabButtons.cmdAttach2->setEnabled(properties);
                               }});
    case ProjectTab::UserFields:
        return std::make_unique<recordview::UserFieldsTab>(
            m_services.udfMaster, m_services.db, m_services.session,
            recordview::UserFieldsTabSetUp{
                .table = QStringLiteral("projudf"),
                .helpContext = ProjectsHelpContext,
                .access = [this] { return m_services.hasRight(Right::ModifyProjectUserDefinedFieldsData); },
                .owner = [this](int id) -> std::optional<int> {
                    // A project not saved yet has no values to show (its tabs are off).
                    if (id == 0)
                        return 0;
                    // Taken from the box and not from the loaded record, so a client chosen but
                    // not yet saved already counts.
                    const int clientId = txtContact->id();
                    if (clientId == 0) {
                        AppMsgBox(QString::fromLatin1(NoClientForUserFields), vbOKOnly);
                        // User fields need a client, so the view goes back to the plan, and the
                        // empty result tells the tab that there is no owner to load for. This
                        // differs from the 0 above, which is a valid answer for a new project.
                        showTab(ProjectTab::Plan);
                        return std::nullopt;
                    }
                    return controls::GetContactUserID(m_services.db, m_services.access.visibility(), clientId);
                },
                .made =
                    [this](controls::UDF& fields) {
                        UDF1 = &fields;
                        connect(&fields, &controls::UDF::Valid, this, &Projects::userFieldsValid);
                        connect(&fields, &controls::UDF::Changed, this, &Projects::userFieldsChanged);
                    }});
    case ProjectTab::Notes:
        // The notes are a plain text box of the view, with no content object to make or load.
        return nullptr;
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return nullptr;
}

void Projects::LoadExtras(int id, bool tabClick)
{
    // On a tab click the id is not used: the tabs already know their record and only look whether
    // it changed. Otherwise they are bound to the new id.
    if (tabClick)
        m_pages->tabs().refresh();
    else
        m_pages->tabs().showRecord(id);
}

void Projects::EnableHasProject(bool bEnable)
{
    for (int i = 0; i < tabProjects->count(); ++i)
        tabProjects->setTabEnabled(i, bEnable || i == tabProjects->currentIndex());
    const ProjectTab tab = currentTab();
    // Only the content of the shown tab is switched. A plan not made yet falls through to
    // `tabGrid`, which gives null for it, as it does for user fields and notes, so nothing happens
    // for those.
    if (tab == ProjectTab::Plan && Tasks1)
        Tasks1->setEnabled(bEnable);
    else if (controls::genGrid* grid = tabGrid(tab))
        grid->setEnabled(bEnable);
    // Only switching off happens here. Which buttons may come on depends on rights and selection,
    // and that is settled by `setUpButtons` and the Valid handlers.
    if (!bEnable)
        tabButtons.disable();
    if (m_commands)
        m_commands->EnableHasRecord(bEnable);
}

void Projects::EnableEm(bool bValid)
{
    tabButtons.enableRowCommands(bValid);
}

void Projects::setUpButtons(ProjectTab tab)
{
    using recordview::TabButtonRow;
    const QStyle* s = style();
    // The common commands are set up first; the cases then add the extra buttons of their tab or
    // put up the user field commands.
    tabButtons.showListCommands(s);
    switch (tab) {
    case ProjectTab::Plan:
        TabButtonRow::showExtra(tabButtons.cmdAttach, QStringLiteral("Progress"),
                                s->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Progress Summary"));
        break;
    case ProjectTab::RelatedDocuments:
        TabButtonRow::showExtra(tabButtons.cmdAttach, QStringLiteral("Open Attachment"),
                                s->standardIcon(QStyle::SP_DialogOpenButton));
        break;
    case ProjectTab::RelatedContacts:
        TabButtonRow::showExtra(tabButtons.cmdAttach, QStringLiteral("Go to Person"),
                                s->standardIcon(QStyle::SP_ArrowRight));
        // The library tab gives the same button its Properties.
        TabButtonRow::showExtra(tabButtons.cmdAttach2, QStringLiteral("Business Card"),
                                s->standardIcon(QStyle::SP_FileDialogInfoView),
                                QStringLiteral("View Contact's Business Card"));
        break;
    case ProjectTab::UserFields:
        tabButtons.showUserFieldCommands(s);
        break;
    case ProjectTab::Library:
        TabButtonRow::showExtra(tabButtons.cmdAttach, QStringLiteral("Get Copy"),
                                s->standardIcon(QStyle::SP_DialogSaveButton));
        TabButtonRow::showExtra(tabButtons.cmdAttach2, QStringLiteral("Properties"),
                                s->standardIcon(QStyle::SP_FileDialogInfoView));
        break;
    case ProjectTab::Notes:
        break;
    }
    // Tabs without rows hide the three buttons instead of greying them.
    const bool rows = projectTabHasRowButtons(tab);
    for (QPushButton* b : {tabButtons.cmdNew, tabButtons.cmdEdit, tabButtons.cmdDelete})
        b->setVisible(rows);
    // What the content has selected arrives with its Valid event.
    tabButtons.cmdNew->setEnabled(ProjectID != 0);
    EnableEm(false);
    // The progress summary is about the whole plan and needs no selected row, so a saved project
    // is enough. On the other tabs this button waits for a selection.
    tabButtons.cmdAttach->setEnabled(tab == ProjectTab::Plan && ProjectID != 0);
    tabButtons.cmdAttach2->setEnabled(false);
}

void Projects::gridValid(ProjectTab tab, bool hasAccess, bool valid, bool extraValid)
{
    // The buttons are shared by the tabs, so a late event from a hidden grid must not touch them.
    // A selection in the documents grid would otherwise switch on Go to Person while the contacts
    // are shown.
    if (tab != currentTab())
        return;
    // The right alone is not enough: a new row needs a saved project to belong to, and id 0 means
    // there is none yet.
    tabButtons.cmdNew->setEnabled(hasAccess && ProjectID != 0);
    EnableEm(valid);
    tabButtons.cmdAttach->setEnabled(extraValid);
    if (tab == ProjectTab::Library) {
        // The library content judges the selection itself and answers through the `offered`
        // callback given in `tabContent`, so the general rules for the second button below are
        // skipped.
        if (auto* library = m_pages->content<LibraryTab>(ProjectTab::Library))
            library->selectionValid(extraValid);
        return;
    }
    if (tab == ProjectTab::RelatedContacts)
        tabButtons.cmdAttach2->setEnabled(extraValid);
    else if (tab == ProjectTab::RelatedDocuments)
        // "mailto:" links carry no attachment: then it is never offered.
        RelDocs1->setExtra2Enabled(extraValid && m_services.mailAttachment && m_services.canMailAttachment
                                   && m_services.canMailAttachment());
}

void Projects::planValid(bool access, bool selected)
{
    if (currentTab() != ProjectTab::Plan)
        return;
    // New needs the right and a saved project, while Edit and Delete follow the selection.
    // Progress stays on with nothing selected, matching `setUpButtons`.
    tabButtons.cmdNew->setEnabled(access && ProjectID != 0);
    EnableEm(selected);
    tabButtons.cmdAttach->setEnabled(ProjectID != 0);
}

void Projects::userFieldsValid(bool valid, bool mine)
{
    if (currentTab() != ProjectTab::UserFields)
        return;
    EnableEm(valid);
    // New follows `mine` and not `valid`, so it can be on while Edit and Delete are off.
    tabButtons.cmdNew->setEnabled(mine && ProjectID != 0);
}

void Projects::userFieldsChanged()
{
    // The definitions changed: the field catalogue learns of them, and every
    // projects view reads them again at its next activation.
    if (m_services.userFieldsChanged)
        m_services.userFieldsChanged();
    m_session.stamp().stampOwnChange();
}

void Projects::showPhasesClicked()
{
    // Nothing is lost by returning: the box keeps its state, and `tabContent` reads it when the
    // plan is made.
    if (!Tasks1)
        return;
    // Set even when no refill follows, so that the next fill uses the new choice.
    Tasks1->settings().whereFrom =
        chkShowPhases->isChecked() ? activities::WhereFrom::Project : activities::WhereFrom::Ordinary;
    // While the view is starting, or when the plan is not bound to the project shown, there is
    // nothing to read again yet.
    if (!m_starting && m_pages->bound(ProjectTab::Plan)) {
        try {
            Tasks1->ReFill(true);
        } catch (const DbError& e) {
            // The error ends here as a message, because Qt does not support exceptions that pass
            // through its signal delivery. The setting keeps its new value, so a later fill tries
            // the same choice.
            AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        }
    }
}

} // namespace tavrell::projects

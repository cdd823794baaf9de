// The lists view's commands: its toolbar and two menus, the maintenance of
// the chosen list, membership by hand (drops, Add and Remove, the status
// combo), splitting and merging.
#include "lists/ui/Lists.h"

#include "catalog/ListMembers.h"
#include "catalog/ListMembership.h"
#include "catalog/ListMerge.h"
#include "catalog/ui/ListMemberGrid.h"
#include "catalog/ui/SelectListDialog.h"
#include "controls/RecordPicker.h"
#include "controls/ui/UDF.h"
#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "lists/ListOutreachRules.h"
#include "lists/ListWizard.h"
#include "lists/ui/ListOutreach.h"
#include "lists/ui/frmListEdit.h"
#include "lists/ui/frmSplitList.h"
#include "recordview/ui/RecordCommands.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmProperties.h"

#include <QAction>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace tavrell::lists {

using namespace catalog;

namespace {


using recordview::CommandButton;
using recordview::CommandDropDownItem;
using recordview::CommandMenuItem;

// The outreach commands: offered while the program's outreach runs them.
const QStringList OutreachKeys{QStringLiteral("DocMerge"), QStringLiteral("EnvMerge"), QStringLiteral("LabelMerge"),
                               QStringLiteral("Email"), QStringLiteral("CallList"), QStringLiteral("LoadList")};

// One set of items serves both the toolbar button and the drop-down that GoTB builds for it, so
// the two cannot drift apart.
QList<CommandDropDownItem> mergeItems()
{
    return {{QStringLiteral("Merge1"), QStringLiteral("Merge List with a Document"), QStringLiteral("DocMerge")},
            {QStringLiteral("Merge2"), QStringLiteral("Make envelopes for this List"), QStringLiteral("EnvMerge")},
            {QStringLiteral("Merge3"), QStringLiteral("Make labels for this List"), QStringLiteral("LabelMerge")}};
}

// A key given here must be one that runCommand finds in its table or in OutreachKeys. A button
// with any other key could be clicked but would do nothing.
QList<CommandButton> listButtons()
{
    using Icon = QStyle::StandardPixmap;
    return {{},
            {QStringLiteral("New"), QStringLiteral("New"), QStringLiteral("New List"), Icon::SP_FileIcon},
            {QStringLiteral("Edit"), QStringLiteral("Edit"), QStringLiteral("Edit List"), Icon::SP_FileDialogDetailedView},
            {QStringLiteral("Delete"), QStringLiteral("Delete"), QStringLiteral("Delete List"), Icon::SP_TrashIcon},
            {QStringLiteral("Print"), QStringLiteral("Print"), QStringLiteral("Print List")},
            {},
            {QStringLiteral("RefreshList"), QStringLiteral("Update"), QStringLiteral("Update List With New Members"),
             Icon::SP_FileDialogNewFolder},
            {QStringLiteral("RepopulateList"), QStringLiteral("Repopulate"), QStringLiteral("Repopulate List"),
             Icon::SP_BrowserReload},
            {},
            {QStringLiteral("DocMerge"), QStringLiteral("Merge"), QStringLiteral("Merge List with a Document"),
             QStyle::SP_CustomBase, true, mergeItems()},
            {},
            {QStringLiteral("AddMember"), QStringLiteral("Add"), QStringLiteral("Add Member to List"),
             Icon::SP_DialogYesButton},
            {QStringLiteral("DeleteMember"), QStringLiteral("Remove"), QStringLiteral("Remove Member from List"),
             Icon::SP_DialogNoButton},
            {},
            {QStringLiteral("CallList"), QStringLiteral("Call"), QStringLiteral("Call Contact List")},
            {QStringLiteral("LoadList"), QStringLiteral("Load List"), QStringLiteral("Load List")},
            {}};
}

// Without merges, row 8 keeps its number and loses only its text, so the rows after it do not
// move. "Merge" and "&Tools" carry no key because they head the submenus that GoMenu fills from
// mergeMenu and toolsMenu.
QList<CommandMenuItem> listMenu(bool merges)
{
    return {{0, QStringLiteral("&New List..."), QStringLiteral("New")},
            {1, QStringLiteral("&Edit List..."), QStringLiteral("Edit")},
            {2, QStringLiteral("&Delete List"), QStringLiteral("Delete")},
            {3, QStringLiteral("&Print List"), QStringLiteral("Print")},
            {4, QStringLiteral("-"), {}},
            {5, QStringLiteral("&Repopulate List"), QStringLiteral("RepopulateList")},
            {6, QStringLiteral("&Update with New Members"), QStringLiteral("RefreshList")},
            {7, QStringLiteral("-"), {}},
            {8, merges ? QStringLiteral("Merge") : QString(), {}},
            {9, QStringLiteral("&Call Contact List"), QStringLiteral("CallList")},
            {10, QStringLiteral("&Tools"), {}},
            {11, QStringLiteral("Load List"), QStringLiteral("LoadList")},
            {12, QStringLiteral("E-&Mail List"), QStringLiteral("Email")},
            {13, QStringLiteral("-"), {}},
            {14, QStringLiteral("&Properties..."), QStringLiteral("Properties")}};
}

QList<CommandMenuItem> mergeMenu()
{
    return {{0, QStringLiteral("With a Document"), QStringLiteral("DocMerge")},
            {1, QStringLiteral("Make Envelopes for this List"), QStringLiteral("EnvMerge")},
            {2, QStringLiteral("Make Labels for this List"), QStringLiteral("LabelMerge")},
            {3, {}, {}}};
}

// Slots 2 to 5 have neither text nor key, so there is no command behind them.
QList<CommandMenuItem> toolsMenu()
{
    return {{0, QStringLiteral("&Merge Lists"), QStringLiteral("ListMerge")},
            {1, QStringLiteral("&Split List"), QStringLiteral("ListSplit")},
            {2, {}, {}}, {3, {}, {}}, {4, {}, {}}, {5, {}, {}}};
}

QList<CommandMenuItem> membersMenu()
{
    QList<CommandMenuItem> items{{0, QStringLiteral("&Add Member to List..."), QStringLiteral("AddMember")},
                                 {1, QStringLiteral("&Remove Member from List"), QStringLiteral("DeleteMember")},
                                 {2, QStringLiteral("-"), {}},
                                 {3, QStringLiteral("Go To"), QStringLiteral("GoTo")}};
    // Nine blank slots follow the four real rows, which makes 13 rows numbered 0 to 12.
    for (int slot = 4; slot <= 12; ++slot)
        items.append({slot, {}, {}});
    return items;
}

// The area that shows a member of a list of `type`.
qint32 idOfKey(const QString& key)
{
    // A key is two characters followed by the decimal id, so a key ending in 42 after those two
    // gives 42. Text that is not a number gives 0. The form must stay in step with
    // ListEntry::keyOf, which builds the keys.
    return key.mid(2).toInt();
}

} // namespace

// startMemberDrag writes this type and listDragEvent tests for it, so both must take it from here
// for a drag to be recognised.
QString Lists::memberDragType()
{
    return QStringLiteral("application/x-tavrell-list-members");
}

// ---- menus and toolbar -----------------------------------------------------------------------

bool Lists::offers(const QString& key) const
{
    // Outreach is asked about each key separately, so one outreach command can be offered while
    // another is not. Without an outreach service none of them is.
    if (OutreachKeys.contains(key))
        return m_services.outreach && m_services.outreach->offers(key);
    if (key == QLatin1String("Print"))
        return bool(m_services.printGrid);
    if (key == QLatin1String("GoTo"))
        return bool(m_services.openWindow);
    if (key == QLatin1String("AddMember"))
        return controls::recordPicker() != nullptr;
    // This answers only whether the program can run the command at all. Rights and the presence of
    // a chosen list are checked by the commands themselves.
    return true;
}

void Lists::GoMenu(shell::ActionMenus& menus)
{
    // The menus are kept so that the view can reach them after this call.
    m_menus = menus;
    const recordview::CommandOffered offered = [this](const QString& key) { return offers(key); };
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(QStringLiteral("&List"));
        menus.mnActions1->menuAction()->setVisible(true);
        // The first three entries of OutreachKeys must stay the merge commands, since only they
        // decide whether the Merge row has a title. If just "LabelMerge" is offered, the title is
        // still shown.
        const bool merges = std::any_of(OutreachKeys.begin(), OutreachKeys.begin() + 3,
                                        [this](const QString& key) { return offers(key); });
        recordview::FillCommandMenu(menus.mnMenu, listMenu(merges), offered);
        recordview::FillCommandMenu(menus.mnSubMenu, mergeMenu(), offered);
        recordview::FillCommandMenu(menus.mnSubMenu2, toolsMenu(), offered);
    }
    if (menus.mnActions2) {
        menus.mnActions2->setTitle(QStringLiteral("&Members"));
        menus.mnActions2->menuAction()->setVisible(true);
        recordview::FillCommandMenu(menus.mnMenu2, membersMenu(), offered);
    }
    // This comes last because the enabling has to work on the menus as they have just been filled.
    EnableListCommands();
}

void Lists::GoReportsMenu(shell::ReportMenus& menus)
{
    // The view has no reports of its own.
    if (menus.mnReports)
        menus.mnReports->menuAction()->setVisible(false);
}

void Lists::GoTB(QToolBar* tb)
{
    // The old actions are dropped even when no toolbar is given, so none from an earlier toolbar
    // stays in the list.
    m_commandActions.clear();
    if (!tb)
        return;
    const recordview::CommandOffered offered = [this](const QString& key) { return offers(key); };
    // The drop-down is built once, is owned by the view and is used again for each later toolbar.
    if (!m_mergeMenu)
        m_mergeMenu = recordview::MakeCommandDropDown(mergeItems(), this, offered);
    const auto buttons = recordview::AddCommandButtons(tb, listButtons(), {{QStringLiteral("DocMerge"), m_mergeMenu}}, offered);
    for (const QPointer<QAction>& a : buttons)
        m_commandActions.append(a);
    EnableListCommands();
}

void Lists::tbButtonMenuClick(int, const QString&, const QString& sTag)
{
    // The tag holds the command key, so a drop-down item passes the same checks as a button.
    tbClick(sTag);
}

void Lists::tbClick(const QString& sKey)
{
    // The offer is asked again at the click, because a service or link may have come or gone since
    // the toolbar and menus were filled.
    if (!m_enabled.contains(sKey) || !offers(sKey))
        return;
    userAction([&] { runCommand(sKey); });
}

void Lists::runCommand(const QString& key)
{
    using Command = void (Lists::*)();
    // The table is built once and shared by all views of this class; it holds member pointers,
    // which are called on this view below. Each command takes no arguments, so a command that
    // needs one gets a small wrapper, as tbRefresh does for repopulate.
    static const QHash<QString, Command> commands{
        {QStringLiteral("New"), &Lists::tbAdd},
        {QStringLiteral("Edit"), &Lists::tbEdit},
        {QStringLiteral("Delete"), &Lists::tbDelete},
        {QStringLiteral("Print"), &Lists::tbPrint},
        {QStringLiteral("RepopulateList"), &Lists::tbRegenerateList},
        {QStringLiteral("RefreshList"), &Lists::tbRefresh},
        {QStringLiteral("Properties"), &Lists::tbProperties},
        {QStringLiteral("GoTo"), &Lists::tbGoto},
        {QStringLiteral("AddMember"), &Lists::tbAddContact},
        {QStringLiteral("DeleteMember"), &Lists::tbRemoveContact},
        {QStringLiteral("ListSplit"), &Lists::SplitListCommand},
        {QStringLiteral("ListMerge"), &Lists::MergeListsCommand},
    };
    if (const auto it = commands.constFind(key); it != commands.cend()) {
        (this->*it.value())();
        return;
    }
    if (OutreachKeys.contains(key) && m_services.outreach)
        if (const ListEntry* entry = chosenList()) {
            // Outreach works on a copy, so the run does not depend on the entry pointer staying
            // good until it returns.
            const ListEntry list = *entry;
            m_services.outreach->run(key, list, GetStatusMask(), window());
            // A merged letter or a sent message dated the list: show its new modification.
            if (m_services.stamps.GetDataChanged(ChangeKind::Lists) != m_listsStamp) {
                // The stamp differs from the one this view last set, so the lists were changed by
                // something else during the run. Without a difference the view is left alone and
                // no refill is spent.
                listsChanged();
                FillListsView(false, false, true);
            }
        }
}

// ---- shared steps ----------------------------------------------------------------------------

bool Lists::allowed(Right right) const
{
    // The right is tested first and the message is shown only on refusal. Callers can therefore
    // return at once without telling the user anything more; hasRight is the silent form.
    if (hasRight(right))
        return true;
    AppMsgBox(QStringLiteral("You do not have the proper access for requested operation (")
                  + m_services.session.rights.RightNames(right) + QStringLiteral(")."),
              vbExclamation);
    return false;
}

// The row is read afresh, not taken from the entries in memory, so a list deleted elsewhere is
// noticed here. Callers get a row that exists or a ListError, never null.
std::unique_ptr<RecSet> Lists::chosenRow() const
{
    const ListEntry* entry = chosenList();
    if (!entry)
        throw ListError(QStringLiteral("No list is chosen."));
    auto row = m_services.db.OpenRecordset(QStringLiteral("SELECT * FROM lists WHERE id = ?"), {entry->id});
    if (row->eof())
        throw ListError(QStringLiteral("The list no longer exists."));
    return row;
}

void Lists::listsChanged()
{
    // The new stamp is remembered as the view's own. Comparing it later with the current one, as
    // runCommand does, then shows only changes made by others.
    m_listsStamp = m_services.stamps.SetDataChanged(ChangeKind::Lists);
}

// Items are found by the key held in their first column, and null means that no such item is
// shown. Keys outlive a refill of the tree, while item pointers may not.
QTreeWidgetItem* Lists::itemOfKey(const QString& key) const
{
    for (int i = 0; i < lvwLists->topLevelItemCount(); ++i)
        if (lvwLists->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
            return lvwLists->topLevelItem(i);
    return nullptr;
}

void Lists::selectListItem(const QString& key)
{
    QTreeWidgetItem* item = itemOfKey(key);
    if (!item)
        return;
    lvwLists->setCurrentItem(item);
    lvwLists->scrollToItem(item);
    // The tree sends no change signal when the item is already the current one, so the list is
    // chosen outright here.
    chooseList(key);
    lvwLists->setFocus();
}

// ---- the maintenance commands ----------------------------------------------------------------

void Lists::editList(bool isNew)
{
    const ListEntry* entry = chosenList();
    if (isNew && !allowed(Right::CreateDeleteLists))
        return;
    if (!isNew && !entry)
        return;
    // A new list belongs to the employee the view is set to, or to the current user when that is
    // zero or less.
    const qint32 owner = m_employee > 0 ? m_employee : m_services.db.currentUserId();
    ListEditServices services{m_services.db, *m_store, m_services.dictionary, m_maps,
                              [this](Right right) { return hasRight(right); }};
    services.currentUser = m_services.db.currentUserId();
    services.udfMaster = &m_services.udfMaster;
    frmListEdit wizard(std::move(services), isNew, this);
    // For a new list the entry may be null, and the id passed is then 0. For an edit the checks
    // above have made sure that there is an entry.
    if (!wizard.Init(isNew, owner, isNew ? 0 : entry->id))
        return;
    // Init may take a while, but the wizard must not open under a busy pointer.
    HourglassOff();
    wizard.exec();
    if (wizard.Cancel())
        return;
    const qint32 id = wizard.listId();
    listsChanged();
    FillListsView(true, false, true);
    // The new list has an item only after the refill, so it can be selected only now.
    if (isNew)
        selectListItem(ListEntry::keyOf(id));
    lvwLists->setFocus();
    EnableListCommands();
}

void Lists::tbDelete()
{
    const ListEntry* entry = chosenList();
    if (!allowed(Right::CreateDeleteLists) || !entry)
        return;
    // The id is copied before the question, because the entry is not to be relied on across the
    // message box and the refill.
    const qint32 id = entry->id;
    if (AppMsgBox(QStringLiteral("Are you sure you want to delete list ") + entry->name + u'?', vbYesNo | vbQuestion,
                  QStringLiteral("Confirm Delete?"))
        != vbYes) {
        EnableListCommands();
        return;
    }
    HourglassOn();
    m_busy = true;
    // The user-defined fields let go of the list before its row is deleted, so they no longer hold
    // the id of a list that is gone.
    UDF1->setId(0);
    UDF1->Clear();
    QTreeWidgetItem* current = lvwLists->currentItem();
    // The place is noted before the refill rebuilds the tree. With no current item it counts as 0.
    const int position = current ? lvwLists->indexOfTopLevelItem(current) : 0;
    try {
        m_store->DeleteList(id);
    } catch (...) {
        // A failed delete must not leave the view marked busy. The error goes on to the caller.
        m_busy = false;
        throw;
    }
    // Its plan's activities went too: the planner and the start page read again.
    m_services.stamps.SetDataChanged(ChangeKind::Schedule);
    // The deleted list may be the one whose details are loaded, so the view forgets what it had
    // loaded before it fills again.
    m_loadedKey.clear();
    FillListsView(false, true, true);
    // The list that stood before the deleted one; the new first after the first.
    if (lvwLists->topLevelItemCount() > 0) {
        // With five lists and the one at position 3 deleted, position 2 is selected. Deleting
        // position 0 gives -1, which is clamped to 0; the upper bound covers a tree that came back
        // shorter than expected.
        QTreeWidgetItem* next = lvwLists->topLevelItem(std::clamp(position - 1, 0, lvwLists->topLevelItemCount() - 1));
        selectListItem(next->data(0, Qt::UserRole).toString());
    }
    listsChanged();
    m_busy = false;
    HourglassOff();
    EnableListCommands();
}

void Lists::tbRegenerateList()
{
    repopulate(true);
}

void Lists::tbRefresh()
{
    repopulate(false);
}

// Both commands end here. Replacing asks first, because it can cost members and statuses; updating
// with new members starts without a question.
void Lists::repopulate(bool replace)
{
    const ListEntry* entry = chosenList();
    if (!allowed(Right::CreateDeleteLists) || !entry)
        return;
    const qint32 id = entry->id;
    if (replace) {
        // Asked before anything is written: the statuses given by hand go.
        const StatusCounts counts = CountListStatuses(m_services.db, id);
        // Slot 8 counts all members and slot 0 those with status "None". With 50 members, 30 of
        // them at "None", the question speaks of 20 statuses to be reset.
        const qint32 withStatus = counts[8] - counts[0];
        // The number of conditions comes from a fresh row, so a list deleted elsewhere raises its
        // error here, before the user is asked. Zero conditions means that nothing would refill
        // the list, hence the stronger question.
        const bool conditions = chosenRow()->Cols(QStringLiteral("numtabls")).toInt() > 0;
        // Both values go into a single arg call, which fills them in one pass. A list name that
        // itself contains "%2" is then left as it is.
        const QString question
            = conditions ? QStringLiteral("Repopulate list \"%1\"?  Its members become the records that meet its "
                                          "conditions now, and the statuses of %2 members are reset to \"None\".")
                               .arg(entry->name, QString::number(withStatus))
                         : QStringLiteral("List \"%1\" has no conditions: repopulating removes all of its %2 members.  "
                                          "Repopulate it?")
                               .arg(entry->name, QString::number(counts[8]));
        if (AppMsgBox(question, vbYesNo | vbQuestion, QStringLiteral("Repopulate List")) != vbYes)
            return;
    }
    HourglassOn();
    m_store->RepopulateList(id, replace);
    FillListsView(true, false, true);
    listsChanged();
    HourglassOff();
}

void Lists::tbProperties()
{
    // The row is kept in a local because the properties window works on it by reference until it
    // returns.
    const std::unique_ptr<RecSet> row = chosenRow();
    shell::ShowRecordProperties(*row, QStringLiteral("List"), shell::SessionRecordAccess(m_services.session), window());
}

void Lists::tbGoto()
{
    const ListEntry* entry = chosenList();
    const qint32 member = currentMemberId();
    // Library documents have no record view; an empty grid has no member.
    if (!entry || member <= 0 || !m_services.openWindow)
        return;
    // A list type with no area gives an empty value, and the command then ends quietly without
    // opening anything.
    if (const std::optional<ViewKind> area = ListMemberArea(entry->type)) {
        HourglassOn();
        m_services.openWindow({.kind = *area, .goToId = member});
        HourglassOff();
    }
}

void Lists::tbPrint()
{
    if (!chosenList() || !m_services.printGrid)
        return;
    HourglassOn();
    // Every member that passes the status filter, not only the rows loaded so far.
    FillMemberGrid(false, false);
    QList<qint32> widths;
    for (const MemberColumn& column : flxResultsList->model()->columns())
        widths << column.width;
    // The pointer is restored before printing, which may put up a window of its own.
    HourglassOff();
    m_services.printGrid(*flxResultsList->model(), widths, window());
}

// ---- membership by hand ----------------------------------------------------------------------

void Lists::tbAddContact()
{
    const ListEntry* entry = chosenList();
    controls::RecordPicker* picker = controls::recordPicker();
    if (!entry || !picker || !allowed(Right::ListsAndMarketing))
        return;
    // The list is copied because the picker is modal and the view may be filled again while it is
    // open.
    const ListEntry list = *entry;
    QList<int> picked;
    QStringList names;
    // The list type is turned into the record kind by its number, so the two enumerations must
    // keep matching values.
    const int chosen = picker->PickRecord({.kind = RecordKind(int(list.type)), .showNew = false, .multiSelect = true,
                                           .allowCreateNew = false, .owner = window()},
                                          picked, names);
    // Only a result of 1 with at least one record goes on; every other outcome leaves the list
    // untouched.
    if (chosen != 1 || picked.isEmpty())
        return;
    HourglassOn();
    const Visibility visibility = Visibility::of(m_services.session);
    // Only records the user may see join, whatever the dialog handed back.
    const QList<qint32> records
        = ListMembership::VisibleRecords(m_services.db, list.type, QList<qint32>(picked.cbegin(), picked.cend()), visibility);
    ListMembership(m_services.db, visibility).AddMembers(list.id, records);
    FillListsView(true, false, true);
    listsChanged();
    HourglassOff();
}

void Lists::tbRemoveContact()
{
    const ListEntry* entry = chosenList();
    // The member and, below, the list id are fixed before the question, so what is removed is what
    // was selected when the user gave the command.
    const qint32 member = currentMemberId();
    if (!entry || member <= 0)
        return;
    if (!allowed(Right::ListsAndMarketing))
        return;
    const qint32 id = entry->id;
    if (AppMsgBox(QStringLiteral("Are you sure you want to remove the selected list member from the list?"),
                  vbYesNo | vbQuestion, QStringLiteral("Remove List Member"))
        != vbYes)
        return;
    // The grid comes back on the member that followed (the one before, for
    // the last row), with the focus it had, so that the user goes on from there.
    QTableView* grid = flxResultsList->view();
    const bool focused = grid->hasFocus();
    // The neighbour's id is read before the removal, since rows shift afterwards. Of ten rows,
    // removing row 4 picks row 5 and removing row 9 picks row 8. A single row gives -1, so the id
    // is 0 and nothing is selected later.
    const int row = flxResultsList->selectedRow();
    const int neighbour = row + 1 < flxResultsList->model()->rowCount() ? row + 1 : row - 1;
    const qint32 next = neighbour >= 0 ? flxResultsList->model()->memberRow(neighbour).id : 0;
    HourglassOn();
    ListMembership(m_services.db, Visibility::of(m_services.session)).RemoveMembers(id, {member});
    FillListsView(true, false, true);
    listsChanged();
    // The follower of removed row 4 now stands at row 4, so at least five rows must be loaded. The
    // loop also ends when nothing more can be fetched, as it must after the last row was removed.
    if (next > 0) {
        // Past the page read at first, the rows before it are read again.
        while (flxResultsList->model()->rowCount() <= row && flxResultsList->model()->canFetchMore({}))
            flxResultsList->model()->fetchMore({});
        flxResultsList->selectMember(next);
    }
    // Focus goes back only if the grid had it and can still take it.
    if (focused && flxResultsList->isEnabled())
        grid->setFocus();
    HourglassOff();
}

void Lists::setMemberStatus(int status)
{
    const ListEntry* entry = chosenList();
    // Row -1 means no selected member, and a status outside 0 to ListStatusCount - 1, such as the
    // -1 of an empty combo, is ignored too.
    const int row = flxResultsList->selectedRow();
    if (!entry || row < 0 || status < 0 || status >= ListStatusCount)
        return;
    // Picking the status the member already has writes nothing and raises no change stamp.
    const int shown = flxResultsList->model()->memberRow(row).status;
    if (status == shown)
        return;
    if (!allowed(Right::ListsAndMarketing)) {
        // The combo goes back to the status the member has.
        m_settingCombo = true;
        cmbStatus->setCurrentIndex(shown);
        m_settingCombo = false;
        return;
    }
    const qint32 member = flxResultsList->model()->memberRow(row).id;
    const qint32 id = entry->id;
    if (!ListMembership(m_services.db, Visibility::of(m_services.session)).SetMemberStatus(id, member, status)) {
        // Another workstation took the member off the list meanwhile.
        AppMsgBox(QStringLiteral("The member is no longer on the list."), vbExclamation);
        FillListsView(true, false, true);
        listsChanged();
        return;
    }
    // Only this one row is updated, so the grid keeps its place; the counts are read again from
    // the database rather than adjusted by hand.
    flxResultsList->model()->setMemberStatus(row, status);
    m_counts = CountListStatuses(m_services.db, id);
    showStatusCounts();
    listsChanged();
}

// Used both to decide whether a drag may start and to collect the members at the drop.
QList<qint32> Lists::draggedMembers() const
{
    QList<int> rows;
    for (const QModelIndex& index : flxResultsList->view()->selectionModel()->selectedRows())
        rows << index.row();
    // With no row marked in the selection model, the grid's own selected row stands in for it.
    if (rows.isEmpty() && flxResultsList->selectedRow() >= 0)
        rows << flxResultsList->selectedRow();
    // Selected rows are not promised in row order, so they are sorted to hand over the members as
    // the grid shows them.
    std::sort(rows.begin(), rows.end());
    QList<qint32> ids;
    for (int row : rows)
        if (const qint32 id = flxResultsList->model()->memberRow(row).id; id > 0)
            ids << id;
    return ids;
}

void Lists::startMemberDrag()
{
    if (draggedMembers().isEmpty())
        return;
    // The drag takes ownership of its data, and Qt disposes of the drag itself, so neither is
    // deleted here.
    auto* drag = new QDrag(flxResultsList);
    auto* data = new QMimeData;
    // The rows are read from the grid at the drop; the data only marks the drag as ours.
    data->setData(memberDragType(), QByteArray::number(chosenList() ? chosenList()->id : 0));
    drag->setMimeData(data);
    // This call returns only when the drag has ended, so listDragEvent handles the moves and the
    // drop in the meantime. Clearing the target afterwards also removes the highlight when the
    // drag was cancelled.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    setDropTarget(nullptr);
}

// The target is remembered by key, not by pointer, so a refill during the drag cannot leave a dead
// item behind. Null clears the mark.
void Lists::setDropTarget(QTreeWidgetItem* item)
{
    const QString key = item ? item->data(0, Qt::UserRole).toString() : QString();
    // Moves arrive in quick succession over the same item, so nothing is repainted until the
    // target changes.
    if (key == m_dropTarget)
        return;
    if (QTreeWidgetItem* old = itemOfKey(m_dropTarget))
        for (int c = 0; c < lvwLists->columnCount(); ++c)
            old->setData(c, Qt::BackgroundRole, QVariant());
    m_dropTarget = key;
    if (item)
        for (int c = 0; c < lvwLists->columnCount(); ++c)
            item->setBackground(c, lvwLists->palette().brush(QPalette::Highlight).color().lighter(160));
}

// True means the event has been dealt with, even when the drag was refused; false leaves it to the
// normal handling.
bool Lists::listDragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter event is derived from the move event, so one cast serves both.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasFormat(memberDragType())) {
            drag->ignore();
            return true;
        }
        const ListEntry* chosen = chosenList();
        QTreeWidgetItem* item = lvwLists->itemAt(drag->position().toPoint());
        const ListEntry* target = nullptr;
        if (item)
            for (const ListEntry& e : std::as_const(m_entries))
                if (e.key() == item->data(0, Qt::UserRole).toString())
                    target = &e;
        // Only another list of the same kind takes the members.
        const bool fits = chosen && target && target->id != chosen->id && target->type == chosen->type;
        // Over blank space the last mark stays, but a drop there is refused because it meets no
        // item.
        if (item)
            setDropTarget(fits ? item : nullptr);
        // Shift turns the copy into a move, and the action follows the key while the drag is under
        // way.
        drag->setDropAction(drag->modifiers() & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
        // The enter is accepted even over an item that does not fit, because a widget that refuses
        // it gets no further move events. Whether a place fits is then decided move by move.
        if (event->type() == QEvent::DragEnter || fits)
            drag->accept();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragLeave:
        setDropTarget(nullptr);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* item = lvwLists->itemAt(drop->position().toPoint());
        // The key is copied first because clearing the mark also empties m_dropTarget.
        const QString target = m_dropTarget;
        setDropTarget(nullptr);
        // The drop counts only on the item that the last move marked as fitting. This keeps the
        // checks on type and on dropping a list onto itself in force without repeating them here.
        if (!drop->mimeData() || !drop->mimeData()->hasFormat(memberDragType()) || !item
            || item->data(0, Qt::UserRole).toString() != target || target.isEmpty()) {
            drop->ignore();
            return true;
        }
        const bool move = drop->modifiers() & Qt::ShiftModifier;
        drop->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
        drop->accept();
        userAction([&] { dropMembers(target, move); });
        return true;
    }
    default: return false;
    }
}

void Lists::dropMembers(const QString& targetKey, bool move)
{
    const ListEntry* chosen = chosenList();
    if (!chosen || targetKey.isEmpty() || targetKey == chosen->key())
        return;
    // The target is looked up again in the current entries, because they may have changed since it
    // was marked.
    const auto target = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                     [&](const ListEntry& e) { return e.key() == targetKey; });
    if (target == m_entries.cend() || target->type != chosen->type)
        return;
    const QList<qint32> members = draggedMembers();
    if (members.isEmpty() || !allowed(Right::ListsAndMarketing))
        return;
    HourglassOn();
    const qint32 targetId = idOfKey(targetKey);
    try {
        // Copying and moving go through the same call, and the flag alone tells them apart.
        ListMembership(m_services.db, Visibility::of(m_services.session)).CopyMembers(chosen->id, targetId, members, move);
    } catch (const ListError&) {
        // A target deleted meanwhile (another window or workstation) goes
        // from the view, so that the next drop cannot meet it again.
        if (!m_services.db.scalar(QStringLiteral("SELECT id FROM lists WHERE id = ?"), {targetId}).isValid())
            FillListsView(false, false, true);
        // The error is passed on after the view is put right, so the caller still learns that the
        // drop failed.
        throw;
    }
    FillListsView(true, false, true);
    listsChanged();
    HourglassOff();
}

// ---- splitting and merging -------------------------------------------------------------------

void Lists::SplitListCommand()
{
    if (!chosenList() || !allowed(Right::CreateDeleteLists))
        return;
    // The dialog borrows this row by plain pointer. Declared before the dialog, the row is
    // destroyed after it.
    const std::unique_ptr<RecSet> row = chosenRow();
    frmSplitList dialog(m_services.db, m_services.dictionary, window());
    dialog.setLists(row.get());
    dialog.exec();
    if (dialog.Cancel())
        return;
    FillListsView(false, false, true);
    listsChanged();
}

void Lists::MergeListsCommand()
{
    const ListEntry* entry = chosenList();
    if (!entry || !allowed(Right::CreateDeleteLists))
        return;
    // Two modal dialogs follow, so the list is copied rather than read through the entry pointer.
    const ListEntry list = *entry;
    catalog::SelectListDialog picker(m_services.db, Visibility::of(m_services.session), {}, window());
    picker.nListType = int(list.type);
    picker.bOnly = true;
    picker.setWindowTitle(QStringLiteral("Select list to merge with ") + list.name);
    picker.exec();
    if (picker.Cancel() || picker.ListId() == 0)
        return;

    controls::frmSelect prompt(window());
    // The two-field prompt is used for a single text: the first field takes the name, limited to
    // ListNameLength characters, and the second is hidden with its label.
    prompt.bListEntry = true;
    prompt.setWindowTitle(QStringLiteral("Enter new merged list name"));
    prompt.txtStartDate->setTexttype(0);
    prompt.txtStartDate->setMaxLength(ListNameLength);
    prompt.Label1[0]->setText(QStringLiteral("List Name:  "));
    prompt.Label1[1]->hide();
    prompt.txtEndDate->hide();
    prompt.exec();
    if (prompt.bCanceled)
        return;
    const QString name = prompt.txtStartDate->displayText().trimmed();

    HourglassOn();
    // The result is the id of the merged list, or 0 when none was made; in that case nothing is
    // selected and no change is stamped.
    const qint32 id = ListMerge(m_services.db, m_services.dictionary).MergeLists(list.id, picker.ListId(), name);
    HourglassOff();
    if (id == 0) {
        // A list deleted meanwhile goes from the view, as after any command that met it.
        FillListsView(false, false, true);
        return;
    }
    // The tree is filled before the selection, because selectListItem does nothing for a key that
    // has no item yet.
    FillListsView(false, false, true);
    selectListItem(ListEntry::keyOf(id));
    listsChanged();
}

} // namespace tavrell::lists

/*
 * Turns a view's layout tables into menu entries and toolbar buttons and runs the commands behind
 * them. The key string ties the parts together: `offersKey` decides whether a command appears, the
 * enabling methods find its action by key, and `tbClick` dispatches on it. `GoMenu` and `GoTB`
 * receive the window's menus and toolbar and set them to the remembered state, and `release` lets
 * go of them. Back, Forward and list mode share one history, and moving through it, refreshing,
 * merging and loading a list all ask the save hook first.
 */
#include "recordview/ui/RecordCommands.h"
#include "recordview/ui/RecordTabs.h"

#include "recordview/ui/ListModeRun.h"
#include "recordview/ui/frmLoadedList.h"
#include "recordview/ui/frmWalk.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/ui/MenuText.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/DocumentLink.h"
#include "shell/ui/RecordViewParts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

namespace tavrell::recordview {

QList<CommandButton> recordViewButtons(const QString& record)
{
    using Icon = QStyle::StandardPixmap;
    // An entry without a key becomes a separator in `AddCommandButtons`. Back and Forward start
    // disabled until `HandleScrollEnable` has looked at the history.
    return {{},
            {QStringLiteral("Find"), QStringLiteral("Find"), QStringLiteral("Find ") + record, Icon::SP_FileDialogContentsView},
            {QStringLiteral("Prev"), QStringLiteral("Back"), QStringLiteral("Back"), Icon::SP_ArrowBack, false},
            {QStringLiteral("Next"), QStringLiteral("Forward"), QStringLiteral("Forward"), Icon::SP_ArrowForward, false},
            {},
            {QStringLiteral("New"), QStringLiteral("New"), QStringLiteral("Create New ") + record, Icon::SP_FileIcon},
            {QStringLiteral("Save"), QStringLiteral("Save"), QStringLiteral("Save ") + record, Icon::SP_DialogSaveButton},
            {},
            {QStringLiteral("LoadList"), QStringLiteral("Load List"), QStringLiteral("Load List")},
            {QStringLiteral("Lists"), QStringLiteral("Lists"), QStringLiteral("List Membership")},
            {}};
}

QList<CommandMenuItem> recordViewMenu()
{
    // The numbers are positions in the window's fixed row of actions, not in this list. Slot 8 is
    // left to `addMergeCommands` and slots 9 to 12 to `recordViewListMenu`, so a new entry must
    // not take one of them.
    return {{0, QStringLiteral("&Find..."), QStringLiteral("Find")},
            {1, QStringLiteral("&New"), QStringLiteral("New")},
            {2, QStringLiteral("&Save"), QStringLiteral("Save")},
            {3, QStringLiteral("&Delete"), QStringLiteral("Delete")},
            {4, QStringLiteral("-"), {}},
            {5, QStringLiteral("&Back"), QStringLiteral("Prev")},
            {6, QStringLiteral("&Forward"), QStringLiteral("Next")},
            {7, QStringLiteral("-"), {}},
            {13, QStringLiteral("-"), {}},
            {14, QStringLiteral("P&roperties..."), QStringLiteral("Properties")}};
}

QList<CommandMenuItem> recordViewListMenu()
{
    // Slots 9 and 10 are written with empty captions, the same thing `FillCommandMenu` does for a
    // command that is not offered. A layout with a second sub-menu uses slot 10 to open it, see
    // `EnableForListMode`.
    return {{9, {}, {}},
            {10, {}, {}},
            {11, QStringLiteral("&List Membership..."), QStringLiteral("Lists")},
            {12, QStringLiteral("L&oad List..."), QStringLiteral("LoadList")}};
}

void addMergeCommands(RecordCommandLayout& layout, bool flags, const QString& record)
{
    // Read once, while the layout is built. A link that goes away later is still noticed, because
    // `offersKey` asks again at each filling; one that appears later brings nothing in, as the
    // captions are already empty.
    const bool merges = shell::documentLink().available();
    const auto merge = [merges](const char* caption) { return merges ? QString::fromLatin1(caption) : QString(); };
    // With flags alone the sub-menu keeps only "Flag..."; with merges alone it keeps the three
    // document commands. With neither, the caption of slot 8 is empty as well.
    layout.menu << CommandMenuItem{8, flags || merges ? QStringLiteral("Merge") : QString(), {}};
    layout.subMenu = {{0, merge("With a Document"), QStringLiteral("DocMerge")},
                      {1, merge("Make an Envelope"), QStringLiteral("EnvMerge")},
                      {2, merge("Make a Label"), QStringLiteral("LabelMerge")},
                      {3, flags ? QStringLiteral("Flag...") : QString(), QStringLiteral("Flagged")}};
    if (flags)
        layout.buttons << CommandButton{QStringLiteral("Flagged"), QStringLiteral("Flag"),
                                        QStringLiteral("Flag this ") + record + QStringLiteral(" for Merging")};
    if (merges)
        layout.buttons << CommandButton{QStringLiteral("DocMerge"),
                                        QStringLiteral("Merge"),
                                        QStringLiteral("Merge Info with a Document"),
                                        QStyle::SP_FileDialogDetailedView,
                                        true,
                                        {{QStringLiteral("Merge1"), QStringLiteral("Merge Info with a Document"),
                                          QStringLiteral("DocMerge")},
                                         {QStringLiteral("Merge2"), QStringLiteral("Make an envelope for this ") + record,
                                          QStringLiteral("EnvMerge")},
                                         {QStringLiteral("Merge3"), QStringLiteral("Make a label for this ") + record,
                                          QStringLiteral("LabelMerge")}}};
    if (flags || merges)
        layout.buttons << CommandButton{};
    // Keys named here without a button or menu entry do no damage: `EnableHasRecord` passes over
    // what it cannot find.
    layout.recordKeys << QStringLiteral("Flagged") << QStringLiteral("DocMerge") << QStringLiteral("EnvMerge")
                      << QStringLiteral("LabelMerge");
    // The merge items sit in the sub-menu, which `setMenuEnabled` does not search, so without a
    // record their parent in slot 8 is disabled as a whole.
    layout.recordSlots << 8;
}

namespace {

/// The word-processor command of a merge key; the contact commands are
/// crossed: "WordContactEnvelopeMerge" lays out labels, "WordContactLabelMerge" envelopes.
QString mergeCommandOfKey(const QString& key)
{
    if (key == QLatin1String("DocMerge"))
        return QStringLiteral("WordContactMerge");
    if (key == QLatin1String("LabelMerge"))
        return QStringLiteral("WordContactEnvelopeMerge");
    if (key == QLatin1String("EnvMerge"))
        return QStringLiteral("WordContactLabelMerge");
    // Empty means that the key is no merge key; `offersKey` and `tbClick` both use this as their
    // test.
    return {};
}

} // namespace

QMenu* MakeCommandDropDown(const QList<CommandDropDownItem>& items, QWidget* parent, const CommandOffered& offered)
{
    auto* menu = new QMenu(parent);
    for (const CommandDropDownItem& item : items) {
        // The offer is judged by the tag, which names the command, not by the item's key. It is
        // settled when the menu is built, and an unset `offered` lets every item in.
        if (offered && !offered(item.tag))
            continue;
        QAction* a = menu->addAction(item.text);
        a->setData(item.key);
        a->setProperty("tag", item.tag);
    }
    return menu;
}

QHash<QString, QPointer<QAction>> AddCommandButtons(QToolBar* tb, const QList<CommandButton>& buttons,
                                                    const QHash<QString, QMenu*>& menus, const CommandOffered& offered)
{
    // The actions belong to the toolbar. Guarded pointers turn null when it deletes them, so a
    // kept map does not point at dead actions.
    QHash<QString, QPointer<QAction>> added;
    if (!tb)
        return added;
    const QStyle* style = tb->style();
    for (const CommandButton& b : buttons) {
        if (b.key.isEmpty()) {
            tb->addSeparator();
            continue;
        }
        // A drop-down keeps its button when only the button's own command cannot run.
        QMenu* menu = menus.value(b.key);
        if (offered && !offered(b.key) && (!menu || menu->isEmpty()))
            continue;
        // `SP_CustomBase` serves as the mark for a button without an icon, which is added with its
        // text alone.
        QAction* a = b.icon == QStyle::SP_CustomBase ? tb->addAction(b.text)
                                                     : tb->addAction(style->standardIcon(b.icon), b.text);
        a->setData(b.key);
        a->setToolTip(b.tip);
        a->setEnabled(b.enabled);
        a->setCheckable(b.checkable);
        if (menu) {
            a->setMenu(menu);
            // The arrow opens the list at once; the button itself runs its command.
            if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(a)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // Separators and commands not offered get no entry, so looking them up gives null. If a
        // key occurs twice, the later button is the one found.
        added.insert(b.key, a);
    }
    return added;
}

void FillCommandMenu(QList<QAction*>& menuSlots, const QList<CommandMenuItem>& items, const CommandOffered& offered)
{
    // A slot past the end is passed over, as the window may bring fewer actions than the layout
    // names. A command not offered is still written, with an empty caption; skipping it would
    // leave whatever the slot held before.
    for (const CommandMenuItem& item : items)
        if (item.slot < menuSlots.size())
            shell::SetMenuItem(menuSlots, item.slot, !offered || offered(item.key) ? item.caption : QString(), item.key);
}

StepOutcome changeFolderStep(RecordTabs& tabs, const shell::AutoStep& step)
{
    // The step carries its tab number in `intfld[1]`. The answer is Wait whether or not the tab
    // could be shown, so a script naming a tab the view does not offer goes on the same way.
    const int tab = step.intfld[1];
    if (tabs.offers(tab))
        tabs.show(tab);
    return StepOutcome::Wait;
}

RecordCommands::RecordCommands(QWidget* view, RecordCommandLayout layout, RecordCommandHooks hooks)
    : QObject(view), m_view(view), m_layout(std::move(layout)), m_hooks(std::move(hooks))
{
    // Both helpers copy some hooks and layout values here, so `m_hooks` and `m_layout` must be
    // complete by now. A hook replaced later would not reach the copies.
    m_run = makeRun();
    m_listMode = makeListMode();
    // The two history menus are children of the view and outlast the toolbars: each new toolbar
    // gets the same menus, and only their entries change.
    m_backMenu = new QMenu(view);
    m_forwardMenu = new QMenu(view);
    const CommandOffered offered = [this](const QString& key) { return offersKey(key); };
    for (const CommandButton& b : std::as_const(m_layout.buttons))
        if (!b.dropDown.isEmpty())
            m_dropDowns.insert(b.key, MakeCommandDropDown(b.dropDown, view, offered));
}

RecordCommands::~RecordCommands()
{
    // The floating windows belong to the main window: they go with the view.
    StopAuto();
    // `StopListMode` would call the view's hooks, which must not run while the view is being
    // destroyed; `closeNavigator` calls none.
    m_listMode->closeNavigator();
}

// ---- menus and toolbar ---------------------------------------------------------------------------

void RecordCommands::GoMenu(shell::ActionMenus& menus)
{
    // Kept, because the enabling methods change these actions long after this call, until
    // `release` drops them.
    m_menus = menus;
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(m_layout.menuTitle);
        menus.mnActions1->menuAction()->setVisible(true);
    }
    // These views fill the first menu only; the second is blanked and hidden.
    if (menus.mnActions2) {
        menus.mnActions2->setTitle(QString());
        menus.mnActions2->menuAction()->setVisible(false);
    }
    // Nothing is offered that cannot run.
    const CommandOffered offered = [this](const QString& key) { return offersKey(key); };
    FillCommandMenu(menus.mnMenu, m_layout.menu, offered);
    FillCommandMenu(menus.mnSubMenu, m_layout.subMenu, offered);
    FillCommandMenu(menus.mnSubMenu2, m_layout.subMenu2, offered);
    shell::addRefreshItem(menus.mnActions1);
    // Freshly filled actions know nothing of the view's state, so record, list mode and history
    // position are applied to them again.
    EnableHasRecord(m_hasRecord);
    EnableForListMode(isListMode());
    HandleScrollEnable();
}

void RecordCommands::GoReportsMenu(shell::ReportMenus& menus)
{
    // Stored before any early return, so that `EnableHasRecord` works on the current set and not
    // on an earlier one.
    m_reportMenus = menus;
    if (!menus.mnReports)
        return;
    // Without a report window a listed report could not run: the menu stays hidden.
    if (!reportsOffered()) {
        menus.mnReports->menuAction()->setVisible(false);
        return;
    }
    m_hooks.fillReportsMenu(menus, m_layout.reportGroup);
    // The record views list their group's reports alone.
    for (QMenu* group : {menus.mnRptGroup1, menus.mnRptGroup2, menus.mnRptGroup3})
        if (group)
            group->menuAction()->setVisible(false);
    menus.mnReports->setEnabled(m_hasRecord);
}

bool RecordCommands::offersKey(const QString& key) const
{
    // Merge keys depend on the document link, "Lists" and "LoadList" on the lists. Any other key
    // is offered, including the empty key of an entry that only opens a sub-menu.
    if (!mergeCommandOfKey(key).isEmpty())
        return shell::documentLink().available();
    // The contact view always offers a contact's lists, marketing lists to load or not.
    if (key == QLatin1String("Lists"))
        return offersLists() || m_layout.listMembers;
    return offersLists() || key != QLatin1String("LoadList");
}

bool RecordCommands::reportsOffered() const
{
    // An unset hook counts as having no report window. Since this asks for fillReportsMenu too,
    // `GoReportsMenu` can call that hook without a test of its own.
    return m_hooks.fillReportsMenu && m_hooks.reportsAvailable && m_hooks.reportsAvailable();
}

void RecordCommands::GoTB(QToolBar* tb)
{
    // The old buttons are forgotten even when no toolbar is given, so none of them is found again
    // by key.
    m_toolbar = tb;
    m_buttons.clear();
    if (!tb)
        return;
    // A copy, because Back and Forward bring menus that are not in the layout; `m_dropDowns` keeps
    // the layout's own.
    QHash<QString, QMenu*> menus = m_dropDowns;
    menus.insert(QStringLiteral("Prev"), m_backMenu);
    menus.insert(QStringLiteral("Next"), m_forwardMenu);
    m_buttons = AddCommandButtons(tb, m_layout.buttons, menus, [this](const QString& key) { return offersKey(key); });
    EnableHasRecord(m_hasRecord);
    EnableForListMode(isListMode());
    // The toolbar is made afresh at every activation: the lists come with it.
    HandleScroll();
}

QAction* RecordCommands::button(const QString& key) const
{
    // Two tests: the guarded pointer is null once the action was deleted, and the search of the
    // toolbar catches an action that was taken off but still exists.
    QAction* a = m_buttons.value(key);
    return a && m_toolbar && m_toolbar->actions().contains(a) ? a : nullptr;
}

void RecordCommands::tbActivate()
{
    m_active = true;
    m_run->setActive(true);
    m_listMode->setActive(true);
    HandleScrollEnable();
}

void RecordCommands::tbDeActivate()
{
    // The toolbar now belongs to the next window: its buttons are not ours to change.
    m_buttons.clear();
    m_active = false;
    // The step window and the navigator float over the main window: they
    // belong to this window only while it is the active one.
    m_run->setActive(false);
    m_listMode->setActive(false);
}

bool RecordCommands::tbClick(const QString& sKey)
{
    // True means that the key belongs here, even if nothing happened, as with Back on the oldest
    // entry. False passes the key on, and `CommandedRecordView::tbClick` then tries Find, New,
    // Save and the rest.
    if (sKey == QLatin1String("Prev")) {
        if (m_history.canGoBack())
            goToEntry(m_history.position() - 1);
    } else if (sKey == QLatin1String("Next")) {
        if (m_history.canGoForward())
            goToEntry(m_history.position() + 1);
    } else if (sKey == QLatin1String("Lists"))
        tbList();
    else if (sKey == QLatin1String("LoadList"))
        loadChosenList();
    else if (sKey == QLatin1String(shell::RefreshKey))
        refresh();
    else if (const QString command = mergeCommandOfKey(sKey); !command.isEmpty())
        merge(command);
    else
        return false;
    return true;
}

void RecordCommands::merge(const QString& command)
{
    const shell::DocumentLink& link = shell::documentLink();
    // Only a view that lays out the merges runs them (not the product view).
    const bool laidOut = std::any_of(m_layout.subMenu.cbegin(), m_layout.subMenu.cend(), [&](const CommandMenuItem& item) {
        // An empty caption means that the layout left the item out, so it does not count.
        return !item.caption.isEmpty() && mergeCommandOfKey(item.key) == command;
    });
    // A record not saved yet has id 0: there is nothing stored to merge, and the user is not asked
    // to save.
    if (!laidOut || !link.available() || !m_hooks.currentId || m_hooks.currentId() <= 0)
        return;
    // The merge reads the stored record: pending edits are saved first.
    if (m_hooks.save && !m_hooks.save(true))
        return;
    // Asked again, because the save may have changed the id the view reports.
    if (const int id = m_hooks.currentId(); id > 0)
        link.runWPCommand(command, id, m_layout.listType, QString(), QString());
}

void RecordCommands::refresh()
{
    // The id is taken before the save, and that record is then read anew. At id 0 nothing is
    // stored that could be read again, so what was typed stays on screen.
    const int id = m_hooks.currentId ? m_hooks.currentId() : 0;
    if (id <= 0 || !m_hooks.show)
        return;
    // Edits are offered for saving first; Cancel keeps them on screen.
    if (m_hooks.save && !m_hooks.save(true))
        return;
    m_hooks.show(id);
}

bool RecordCommands::tbButtonMenuClick(const QString& sKey, const QString& sTag)
{
    // An entry made by `fillHistoryMenu` arrives as key "Prev3" with tag "3" and leads to
    // `goToEntry(3)`. The key only has to contain the word; the number comes from the tag. A tag
    // that is no number is swallowed: the result is still true, and nothing moves.
    if (!sKey.contains(QLatin1String("Prev")) && !sKey.contains(QLatin1String("Next")))
        return false;
    // A history entry carries its position in its tag.
    bool ok = false;
    const qsizetype index = sTag.toLongLong(&ok);
    if (ok)
        goToEntry(index);
    return true;
}

void RecordCommands::release()
{
    // Once this has run, the setters find neither buttons nor menus, so a late change of state no
    // longer reaches the main window's commands. The view's save and show hooks are not called
    // directly here; `StopUnload` has already asked.
    StopAuto();
    m_listMode->closeNavigator();
    m_buttons.clear();
    m_menus = {};
    m_reportMenus = {};
}

// ---- enabling ------------------------------------------------------------------------------------

void RecordCommands::setMenuEnabled(const QString& key, bool enable)
{
    // Searches the main menu alone, not the sub-menus. If several slots carry the key, they all
    // change.
    for (const CommandMenuItem& item : std::as_const(m_layout.menu))
        if (item.key == key && item.slot < m_menus.mnMenu.size())
            m_menus.mnMenu[item.slot]->setEnabled(enable);
}

void RecordCommands::EnableHasRecord(bool enable)
{
    // Remembered first: `GoMenu` and `GoTB` apply it to new actions, and `EnableForListMode` needs
    // it for "Lists".
    m_hasRecord = enable;
    for (const QString& key : std::as_const(m_layout.recordKeys)) {
        if (QAction* b = button(key))
            b->setEnabled(enable);
        setMenuEnabled(key, enable);
    }
    // Entries that only open a sub-menu have no key to be found by, so the layout names them by
    // slot.
    for (int slot : std::as_const(m_layout.recordSlots))
        if (slot < m_menus.mnMenu.size())
            m_menus.mnMenu[slot]->setEnabled(enable);
    if (m_reportMenus.mnReports)
        m_reportMenus.mnReports->setEnabled(enable);
    // Outside list mode a record's lists need the record.
    if (!isListMode()) {
        // During list mode this is skipped, since "Lists" was switched off by `EnableForListMode`
        // and would come on again with the next member shown.
        if (QAction* b = button(QStringLiteral("Lists")))
            b->setEnabled(enable);
        setMenuEnabled(QStringLiteral("Lists"), enable);
    }
}

void RecordCommands::EnableForListMode(bool listMode)
{
    for (const char* key : {"Find", "New", "Lists", "LoadList"}) {
        const QString k = QString::fromLatin1(key);
        // Outside list mode and without a record, Find, New and Load List are on and "Lists" is
        // off; in list mode all four are off.
        const bool on = !listMode && (k != QLatin1String("Lists") || m_hasRecord);
        if (QAction* b = button(k))
            b->setEnabled(on);
        setMenuEnabled(k, on);
    }
    // The slot that opens the sub-menu of lists to load goes with Load List.
    if (!m_layout.subMenu2.isEmpty() && m_menus.mnMenu.size() > 10)
        m_menus.mnMenu[10]->setEnabled(!listMode);
}

// ---- Back and Forward ----------------------------------------------------------------------------

void RecordCommands::AddToScroll(int id, const QString& name, bool bInLoad, int listMemberId)
{
    // With `bInLoad` the entry is recorded but buttons and drop-downs stay as they were; the
    // caller has to run `HandleScroll` when its loading is done.
    m_history.add(id, name, listMemberId);
    if (!bInLoad)
        HandleScroll();
}

shell::FindOutcome RecordCommands::findRecord(int id, bool inLoad, bool showNew, const shell::RecordPicker& pick,
                                              const std::function<void()>& startNew)
{
    return shell::findRecord({.id = id, .inLoad = inLoad, .showNew = showNew, .owner = m_view},
                             pick, startNew, [this](int shown) {
                                 if (!m_hooks.show(shown))
                                     return false;
                                 // Id and name are read back from the view after the show, as the
                                 // name is known only once the record is loaded. A failed show
                                 // returns before this, so the history gets no entry for it.
                                 AddToScroll(m_hooks.currentId(), m_hooks.currentName());
                                 return true;
                             });
}

RecordSessionHooks RecordCommands::sessionHooks(shell::RecordPicker pick)
{
    // The lambdas hold this object, so it has to outlive the session that receives them. The
    // picker moves into the find hook and serves every later search.
    RecordSessionHooks hooks;
    hooks.leaveListMode = [this] { return leaveListMode(); };
    hooks.find = [this, pick = std::move(pick)](int id, bool inLoad, bool showNew,
                                                const std::function<void()>& startNew) {
        return findRecord(id, inLoad, showNew, pick, startNew);
    };
    hooks.addToHistory = [this](int id, const QString& name) { AddToScroll(id, name); };
    hooks.markMember = [this](int id) { markMember(id); };
    hooks.recordSaved = [this] { recordSaved(); };
    hooks.recordDeleted = [this] {
        // The history and a loaded list may name the record that is gone.
        if (isListMode())
            StopListMode();
        // After `StopListMode` the history is already empty; outside list mode this is the call
        // that empties it.
        clearHistory();
    };
    return hooks;
}

void RecordCommands::clearHistory()
{
    m_history.clear();
    // The drop-downs name entries by position, so they are rebuilt once those entries are gone.
    HandleScroll();
}

// Sets the states only, on menu and toolbar alike; `HandleScroll` calls this and also rebuilds the
// two drop-down lists.
void RecordCommands::HandleScrollEnable()
{
    const bool back = m_history.canGoBack();
    const bool forward = m_history.canGoForward();
    setMenuEnabled(QStringLiteral("Prev"), back);
    setMenuEnabled(QStringLiteral("Next"), forward);
    if (QAction* b = button(QStringLiteral("Prev")))
        b->setEnabled(back);
    if (QAction* b = button(QStringLiteral("Next")))
        b->setEnabled(forward);
}

void RecordCommands::fillHistoryMenu(QMenu* menu, const QList<qsizetype>& entries, const QString& key)
{
    menu->clear();
    for (qsizetype i : entries) {
        // A name is shown as it stands: the "&" of "AT&T" is no access key.
        QAction* item = menu->addAction(MenuText(m_history.entry(i).name));
        // The number is the position in the whole history, not the row in this menu. Whenever
        // entries shift the menu has to be filled again, or a click would open a different record.
        item->setData(key + QString::number(i));
        item->setProperty("tag", QString::number(i));
    }
}

void RecordCommands::HandleScroll()
{
    HandleScrollEnable();
    fillHistoryMenu(m_backMenu, m_history.backList(), QStringLiteral("Prev"));
    fillHistoryMenu(m_forwardMenu, m_history.forwardList(), QStringLiteral("Next"));
}

void RecordCommands::goToEntry(qsizetype index)
{
    // The index may come from a menu tag, so it is checked before the user is asked to save
    // anything.
    if (index < 0 || index >= m_history.count())
        return;
    // Cancel in "Save?" leaves the position and the record as they were.
    if (!m_hooks.save(true))
        return;
    // The position moves ahead of the show, so that whatever the view does while showing sees the
    // new entry as current. Going from entry 2 to entry 5 and failing there ends at 2 again.
    const qsizetype previous = m_history.position();
    m_history.moveTo(index);
    // A record deleted or given away since it was shown cannot be loaded:
    // the view and the position stay where they were.
    if (!m_hooks.show(m_history.current().id))
        m_history.moveTo(previous);
    // Runs after a failed show as well, since the position was moved in between.
    HandleScroll();
}

// ---- list mode -----------------------------------------------------------------------------------

frmLoadedList* RecordCommands::navigator() const
{
    return m_listMode->navigator();
}

void RecordCommands::loadChosenList()
{
    // The command is ignored while a list is loaded. Replacing one list by another is open only to
    // callers of `LoadList` itself.
    if (!m_hooks.pickList || isListMode())
        return;
    ListToLoad list;
    if (m_hooks.pickList(list, m_view))
        LoadList(list);
}

void RecordCommands::LoadList(const ListToLoad& list)
{
    // The list is copied into the reader, which `ListModeRun` calls only after the save hook has
    // agreed. Without a listMembers hook nothing happens at all, not even the save.
    if (m_hooks.listMembers)
        LoadList(list.id, list.name, [this, list] { return m_hooks.listMembers(list); });
}

void RecordCommands::LoadList(int listId, const QString& listName,
                              const std::function<QList<ListModeMember>()>& loadMembers)
{
    m_listMode->LoadList(listId, listName, loadMembers);
}

void RecordCommands::StopListMode()
{
    m_listMode->StopListMode();
}

std::unique_ptr<ListModeRun> RecordCommands::makeListMode()
{
    // Hooks wrapped in a lambda are looked up in `m_hooks` at each call; those assigned directly
    // are copies and may be empty. `ListModeRun` tests the copied ones before it calls them, but
    // not save and show.
    ListModeRun::Hooks hooks;
    hooks.save = [this] { return m_hooks.save(true); };
    hooks.makeNavigator = m_hooks.makeNavigator;
    hooks.show = [this](int id) { return m_hooks.show(id); };
    hooks.enableForListMode = [this](bool listMode) { EnableForListMode(listMode); };
    hooks.handleScroll = [this] { HandleScroll(); };
    hooks.ended = [this] {
        // The list name is empty by now, so this call also covers "Lists", which it leaves alone
        // during list mode.
        EnableHasRecord(m_hasRecord);
        if (m_hooks.listModeEnded)
            m_hooks.listModeEnded();
    };
    hooks.noMembers = m_hooks.listHadNoMembers;
    hooks.loaded = m_hooks.listLoaded;
    // The layout's list type doubles as the navigator's kind, and `listMembers` decides whether
    // its rows are addressed by list member as well.
    hooks.navigatorType = m_layout.listType;
    hooks.secondaryIds = m_layout.listMembers;
    return std::make_unique<ListModeRun>(m_view, m_history, std::move(hooks));
}

bool RecordCommands::GotoRecordinScroll(int id, int listMemberId)
{
    return m_listMode->GotoRecordinScroll(id, listMemberId);
}

void RecordCommands::markCurrentMember()
{
    m_listMode->markCurrent();
}

void RecordCommands::markMember(int id)
{
    // Marks by record id alone. `markCurrentMember` goes by the history position instead and can
    // tell two rows of one record apart.
    if (frmLoadedList* nav = m_listMode->navigator())
        nav->SetSelbyID(id);
}

bool RecordCommands::leaveListMode()
{
    return m_listMode->leaveListMode();
}

void RecordCommands::tbList()
{
    // A record not saved yet has id 0 and can belong to no list. The test for list mode repeats
    // what the disabled button says, as the key may also arrive another way.
    const int id = m_hooks.currentId();
    if (id != 0 && m_hooks.listMembership && !isListMode())
        m_hooks.listMembership(id, m_hooks.currentName(), m_view);
}

// ---- automation ----------------------------------------------------------------------------------

std::unique_ptr<AutoRun> RecordCommands::makeRun()
{
    // Called from the constructor before `m_run` is set, so the lambdas may use `m_run` only when
    // they are run. The script and walk hooks are copied and may be empty.
    AutoRun::Hooks run;
    run.script = m_hooks.autoScript;
    // The record shown is saved and list mode left before a run starts.
    run.prepare = [this] { return m_hooks.save(true) && leaveListMode(); };
    run.started = m_hooks.walkStarted;
    run.resuming = m_hooks.walkResuming;
    run.show = [this](const shell::AutoStep& step) {
        using shell::AutoStepCode;
        // walkShowing gets the step window itself, so it is left out while there is no run or no
        // window yet.
        if (m_hooks.walkShowing && m_run && m_run->stepWindow())
            m_hooks.walkShowing(m_run->stepWindow(), step);
        AutoStepShow shown;
        // Takes both the step's code in the layout and a runStep hook, since the lambda below
        // calls that hook without testing it.
        shown.known = m_layout.stepCodes.contains(step.activity) && bool(m_hooks.runStep);
        // New offers Cancel alone, as its Next caption is not set here; ChangeFolder and Message
        // offer both. Other codes keep the captions `AutoStepShow` starts with.
        switch (AutoStepCode(step.activity)) {
        case AutoStepCode::New:
            shown.cancel = QStringLiteral("Cancel");
            break;
        case AutoStepCode::ChangeFolder:
        case AutoStepCode::Message:
            shown.next = QStringLiteral("Next");
            shown.cancel = QStringLiteral("Cancel");
            break;
        default:
            break;
        }
        return shown;
    };
    run.runStep = [this](const shell::AutoStep& step) { return m_hooks.runStep(step); };
    run.eventsBeforeStep = m_layout.eventsBeforeStep;
    run.repeatCaption = m_layout.repeatCaption;
    run.finishedCaption = m_layout.finishedCaption;
    return std::make_unique<AutoRun>(m_view, std::move(run));
}

// ---- reports -------------------------------------------------------------------------------------

void RecordCommands::tbReport(const QString& sMenuTag)
{
    // A report runs over the record as stored: pending edits are not in it.
    const int id = m_hooks.currentId();
    if (id == 0)
        return;
    // Kept as lists of one, replacing what `setReportItems` left, so that `GetReportIDs` names the
    // same record the report is started for.
    m_reportNames = {m_hooks.currentName()};
    m_reportIds = {id};
    // No tag opens the selection for the group; a tag of "12" runs report 12 at once. Any other
    // text does not convert and does nothing.
    if (sMenuTag.isEmpty()) {
        if (m_hooks.selectReports)
            m_hooks.selectReports(m_layout.reportGroup, m_reportNames, m_reportIds, m_view);
        return;
    }
    bool ok = false;
    const qint32 reportId = sMenuTag.toInt(&ok);
    if (ok && m_hooks.runReport)
        m_hooks.runReport(m_layout.reportGroup, reportId, m_reportNames, m_reportIds);
}

void RecordCommands::setReportItems(const QStringList& names, const QList<int>& ids)
{
    // Name k belongs to id k, so both lists should have the same length; `GetReportIDs` counts the
    // ids alone.
    m_reportNames = names;
    m_reportIds = ids;
}

int RecordCommands::GetReportIDs(QStringList& asNames, QList<int>& alIDs) const
{
    asNames = m_reportNames;
    alIDs = m_reportIds;
    return int(alIDs.size());
}

RecordCommandHooks sessionCommandHooks(RecordCommandHooks program, RecordSession& session, RecordForm& form,
                                       std::function<StepOutcome(const shell::AutoStep& step)> runStep)
{
    // The program's set is the base, and the hooks that concern the record are overwritten
    // whatever it held there. Session and form are captured by reference and have to outlive the
    // commands.
    RecordCommandHooks hooks = std::move(program);
    // The flag chooses between two ways of the session. The calls in `RecordCommands` all pass
    // true and so go through `leave()`, whose false stops the command.
    hooks.save = [&session](bool ask) { return ask ? session.leave() : session.saveCommand(false); };
    hooks.show = [&session](int id) { return session.show(id); };
    hooks.currentId = [&session] { return session.id(); };
    hooks.currentName = [&form] { return form.recordName(); };
    hooks.listModeEnded = [&form] { form.showCaption(); };
    hooks.runStep = std::move(runStep);
    return hooks;
}

// ---- the views' members ----------------------------------------------------------------------------

std::optional<shell::ShownRecord> CommandedRecordView::currentRecord() const
{
    // A new record has no stored id it could be named by, so it counts as no record.
    if (!m_recordSession || m_recordSession->isNew())
        return std::nullopt;
    return shell::ShownRecord{m_recordSession->kind(), m_recordSession->id()};
}

void CommandedRecordView::tbClick(const QString& sKey)
{
    // The shared commands see the key first; `otherKey` gets only what neither they nor the list
    // below know.
    if (m_commands->tbClick(sKey))
        return;
    if (sKey == QLatin1String("Find"))
        Find(0, false, true, false, 0);
    else if (sKey == QLatin1String("New"))
        tbNew();
    else if (sKey == QLatin1String("Save"))
        m_recordSession->saveShown();
    else if (sKey == QLatin1String("Delete"))
        tbDelete();
    else if (sKey == QLatin1String("Properties"))
        tbProperties();
    else
        otherKey(sKey);
}

void CommandedRecordView::tbButtonMenuClick(int, const QString& sKey, const QString& sTag)
{
    // What is no history entry is a drop-down command, and its name is in the tag: choosing
    // "Merge1" passes on "DocMerge", since "Merge1" itself is no key `tbClick` knows.
    if (!m_commands->tbButtonMenuClick(sKey, sTag))
        tbClick(sTag);
}

void CommandedRecordView::Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int lOwnerID)
{
    // A caller that leaves `bShowNew` unset gets true.
    m_recordSession->find(lID, bInLoad, bShowNew.value_or(true), bForceNew, lOwnerID);
}

int CommandedRecordView::StopUnload()
{
    // Cancel in "Save?" keeps the window as it was.
    if (!leaveRecord())
        return -1;
    // Only after the user agreed to leave: released any earlier, a window kept open by Cancel
    // would have lost its navigator, buttons and menus.
    m_commands->release();
    return 0;
}

} // namespace tavrell::recordview

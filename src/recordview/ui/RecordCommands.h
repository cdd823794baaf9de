#pragma once

#include "recordview/BackForward.h"
#include "recordview/ListMode.h"
#include "recordview/RecordSession.h"
#include "recordview/ui/AutoRun.h"
#include "recordview/ui/ListModeRun.h"
#include "shell/AutoScripts.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/RecordViewParts.h"
#include "shell/ui/ShownRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QTabWidget;
class QToolBar;
class QWidget;

namespace tavrell::recordview {

class RecordTabs;

/// One item of a record view's action menu: `slot` in the host's item
/// array, its caption ("-" a separator line, empty hidden) and command key.
struct CommandMenuItem {
    int slot = 0;
    QString caption;
    QString key;
};

/// One item of a toolbar button's drop-down: its key, caption and the
/// command key it runs (its tag).
struct CommandDropDownItem {
    QString key;
    QString text;
    QString tag;
};

/// One button of the actions toolbar; an empty key is a separator. The
/// buttons "Prev" and "Next" open the history lists; any other button with
/// `dropDown` items opens them.
struct CommandButton {
    QString key;
    QString text;
    QString tip;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    bool enabled = true;
    QList<CommandDropDownItem> dropDown;
    /// A button that stays pressed (the contact view's presentation).
    bool checkable = false;
};

/// The toolbar every record view starts with: Find, Back, Forward, New,
/// Save, Load List and List Membership between separators; `record` names
/// the kind of record in the tool tips ("Find Account").
QList<CommandButton> recordViewButtons(const QString& record);

/// Whether a command key can run now; unset: every key can.
using CommandOffered = std::function<bool(const QString& key)>;

/// A drop-down of a toolbar button: one item per entry whose tag `offered`
/// lets run, the key as its data and the tag as its property "tag" (as the
/// child window hands them to `tbButtonMenuClick`).
QMenu* MakeCommandDropDown(const QList<CommandDropDownItem>& items, QWidget* parent, const CommandOffered& offered = {});

/// Adds `buttons` to `tb` in order, an empty key a separator, each with its
/// command key as data, its tool tip and its state; a button whose key has a
/// menu in `menus` opens it from its arrow while the button itself runs its
/// key. A button `offered` refuses is left out, unless it has a drop-down
/// with items. Returns the buttons added by key.
QHash<QString, QPointer<QAction>> AddCommandButtons(QToolBar* tb, const QList<CommandButton>& buttons,
                                                    const QHash<QString, QMenu*>& menus,
                                                    const CommandOffered& offered = {});

/// Fills a host's menu slots with `items`: the caption of an item whose key
/// `offered` refuses is left empty, which hides it.
void FillCommandMenu(QList<QAction*>& menuSlots, const QList<CommandMenuItem>& items, const CommandOffered& offered = {});

struct RecordCommandLayout;

/// The items the account views' action menus start with: Find, New, Save,
/// Delete, Back, Forward, their separators and Properties (slots 0 to 7,
/// 13 and 14).
QList<CommandMenuItem> recordViewMenu();
/// The list items most record views add: slots 9 and 10 hidden, "&List
/// Membership..." (11) and "L&oad List..." (12).
QList<CommandMenuItem> recordViewListMenu();

/// "Merge" (slot 8) with the merges "With a Document", "Make an Envelope"
/// and "Make a Label" when the program has a document link
/// (`shell::documentLink`) and "Flag..." when it can flag contacts
/// (`flags`); on the toolbar "Flagged" ("Flag this <record> for Merging")
/// and the merge button "DocMerge" with its drop-down. All need a record.
/// Call after the buttons are laid out.
void addMergeCommands(RecordCommandLayout& layout, bool flags, const QString& record = QStringLiteral("Account"));

/// What differs between the record views that share the commands: their
/// menu, toolbar, the commands that need a record, list type and report group.
struct RecordCommandLayout {
    QString menuTitle;                 ///< "&Account"
    QList<CommandMenuItem> menu;       ///< items of action menu 1
    QList<CommandMenuItem> subMenu;    ///< items under its slot 8
    QList<CommandMenuItem> subMenu2;   ///< items under its slot 10
    QList<CommandButton> buttons;      ///< the toolbar, in order
    /// Keys (menu items and buttons) and keyless menu slots that need a loaded record.
    QStringList recordKeys;
    QList<int> recordSlots;
    int listType = 0;                  ///< the lists the view loads (`ListTypeCode`)
    int reportGroup = 0;               ///< its report group (`ReportGroupKind`)
    QList<int> stepCodes;              ///< the automation steps it runs (`AutoStepCode`)
    /// The navigator shows the list's members with their statuses and a
    /// Back and Forward entry keeps its member (the contact view); else its
    /// rows are the records themselves.
    bool listMembers = false;
    /// Whether pending window events run between showing a step and carrying it out.
    bool eventsBeforeStep = true;
    /// The captions of the finish question of a run.
    QString repeatCaption = QStringLiteral("&Repeat");
    QString finishedCaption = QStringLiteral("&Finished");
};

/// A list chosen to be loaded into list mode: its id, type, name and the
/// statuses of the members to step through (0: all).
struct ListToLoad {
    int id = 0;
    int listType = 0;
    QString name;
    int statusMask = 0;
};

/// What the shared commands ask of the view and of the program.
struct RecordCommandHooks {
    /// Saves pending changes, asking first when `ask`; false when the user
    /// cancelled or the save failed.
    std::function<bool(bool ask)> save;
    /// Loads saved record `id` without asking; false keeps the view as it was.
    std::function<bool(int id)> show;
    /// The id and name (number, symbol) of the record shown; 0 for none.
    std::function<int()> currentId;
    std::function<QString()> currentName;
    /// List mode ended: the view captions its window again.
    std::function<void()> listModeEnded;
    /// Runs one step of a code in the layout's `stepCodes`.
    std::function<StepOutcome(const shell::AutoStep& step)> runStep;

    /// Lets the user pick a list of the layout's type; false when cancelled.
    /// Unset: the program has no marketing lists and "Load List" is not
    /// offered (nor "List Membership" but in a view with list members).
    std::function<bool(ListToLoad& list, QWidget* owner)> pickList;
    /// The members of a list the user may see, in the list's order.
    std::function<QList<ListModeMember>(const ListToLoad& list)> listMembers;
    /// A loaded list had no member to show (after "List has no members.").
    std::function<void()> listHadNoMembers;
    /// A list was loaded and its navigator filled.
    std::function<void(int listId)> listLoaded;
    /// The lists the record belongs to, edited by the user.
    std::function<void(int id, const QString& name, QWidget* owner)> listMembership;
    /// Opens the navigator of list mode (the list tests hand their own database).
    std::function<frmLoadedList*(QWidget* owner)> makeNavigator;
    /// The loaded automation script at an index. Unset: the program runs no
    /// scripts and the view starts none.
    std::function<std::optional<shell::AutoScript>(int id)> autoScript;  ///< a loaded script by its id
    /// The step window of a new run was placed and shown; the run goes on
    /// (at its start, after Next or a save); a step is about to be shown in it.
    std::function<void(frmWalk* walk)> walkStarted;
    std::function<void(frmWalk* walk)> walkResuming;
    std::function<void(frmWalk* walk, const shell::AutoStep& step)> walkShowing;
    /// Whether the program has a report window. Unset or false: the Reports
    /// menu stays hidden.
    std::function<bool()> reportsAvailable;
    /// Lists the reports of the group in the Reports menu.
    std::function<void(shell::ReportMenus& menus, int group)> fillReportsMenu;
    /// Runs report `reportId` of the group for the items.
    std::function<void(int group, qint32 reportId, const QStringList& names, const QList<int>& ids)> runReport;
    /// Opens the report selection of the group for the items; `source` is
    /// the view the selection asks for them (`GetReportIDs`).
    std::function<void(int group, const QStringList& names, const QList<int>& ids, QWidget* source)> selectReports;
};

/// The hooks of a view whose record's life runs in `session` through `form`,
/// after the program's own in `program`: Save with the question is the
/// session's `leave` (the form's own question first), without it a plain
/// save; Back and Forward show through the session; the current record is
/// the session's, named by the form; the caption after list mode is the
/// form's; the view's steps run in `runStep`.
RecordCommandHooks sessionCommandHooks(RecordCommandHooks program, RecordSession& session, RecordForm& form,
                                       std::function<StepOutcome(const shell::AutoStep& step)> runStep);

/// The Change Folder step: shows the tab the step names (`intfld2`, the
/// tab's id) when the view has it and offers it, and waits for the user.
StepOutcome changeFolderStep(RecordTabs& tabs, const shell::AutoStep& step);

/// The command side that the record views (investment accounts, products,
/// billing accounts) share: the action menu and toolbar and their
/// enabling, the Back and Forward history with its drop-down lists, list
/// mode with its navigator, automation runs with their step window, and the
/// Reports menu. The view keeps its record, loading and saving and hands
/// the commands what they need in `RecordCommandHooks`.
class RecordCommands : public QObject {
    Q_OBJECT
public:
    RecordCommands(QWidget* view, RecordCommandLayout layout, RecordCommandHooks hooks);
    ~RecordCommands() override;

    const RecordCommandLayout& layout() const { return m_layout; }

    // The host's menus and toolbar.
    void GoMenu(shell::ActionMenus& menus);
    void GoReportsMenu(shell::ReportMenus& menus);
    void GoTB(QToolBar* tb);
    /// Shows the step window and the navigator again and sets Back and Forward.
    void tbActivate();
    /// The toolbar goes to the next window; the floating windows hide.
    void tbDeActivate();
    /// Runs the shared keys ("Prev", "Next", "Lists", "LoadList", "Refresh",
    /// the merges "DocMerge", "EnvMerge", "LabelMerge"); false for any other.
    bool tbClick(const QString& sKey);
    /// "Refresh" (F5): offers to save, then shows the record again as the
    /// database holds it now, its tabs included.
    void refresh();
    /// A history entry of the Back or Forward list; false for any other item.
    bool tbButtonMenuClick(const QString& sKey, const QString& sTag);
    /// Closes the step window and the navigator and lets the host's menus go.
    void release();
    /// The view's own button with command key `key`; null when the toolbar
    /// holds another window's buttons.
    QAction* button(const QString& key) const;

    // Enabling.
    /// The commands that need a loaded record.
    void EnableHasRecord(bool enable);
    /// Find, New, List Membership and Load List are off in list mode.
    void EnableForListMode(bool listMode);
    bool hasRecord() const { return m_hasRecord; }

    // Back and Forward.
    /// Appends a record (in list mode with its list member) and makes it
    /// current; unless `bInLoad` the lists follow.
    void AddToScroll(int id, const QString& name, bool bInLoad = false, int listMemberId = 0);
    void clearHistory();
    void HandleScrollEnable();
    void HandleScroll();
    const BackForwardHistory& history() const { return m_history; }
    QMenu* backMenu() const { return m_backMenu; }
    QMenu* forwardMenu() const { return m_forwardMenu; }
    /// Shows history entry `index` after the save question; Cancel moves nothing.
    void goToEntry(qsizetype index);

    /// `shell::findRecord` through the `show` hook; a record shown is added
    /// to Back and Forward.
    shell::FindOutcome findRecord(int id, bool inLoad, bool showNew, const shell::RecordPicker& pick,
                                  const std::function<void()>& startNew);
    /// What a view's record session tells these commands: its Find through
    /// `findRecord` with `pick`, a new record saved to Back and Forward, the
    /// record shown to the navigator, a save to a waiting run, a delete
    /// ending list mode and the history.
    RecordSessionHooks sessionHooks(shell::RecordPicker pick);

    // List mode.
    /// The "LoadList" command: the user picks a list and it is loaded.
    void loadChosenList();
    /// Loads the members of a list into list mode; "List has no members."
    /// when there are none the user may see.
    void LoadList(const ListToLoad& list);
    /// The same for members the view finds itself (a list built into the
    /// view rather than a stored one, `listId` 0).
    void LoadList(int listId, const QString& listName,
                  const std::function<QList<ListModeMember>()>& members);
    void StopListMode();
    /// Shows member `id` (list member `listMemberId`); true when refused
    /// (Cancel in the save question).
    bool GotoRecordinScroll(int id, int listMemberId = 0);
    /// In list mode asks "Cancel list mode and continue?" and leaves it on
    /// Yes; false on No. True outside list mode.
    bool leaveListMode();
    bool isListMode() const { return m_listMode->isListMode(); }
    QString loadedListName() const { return m_listMode->loadedListName(); }
    frmLoadedList* navigator() const;
    /// Marks the member shown in the navigator (after the view loaded it).
    void markMember(int id);
    /// Marks the member of the current Back and Forward entry.
    void markCurrentMember();
    /// The "Lists" command: the lists the record belongs to.
    void tbList();
    bool offersLists() const { return bool(m_hooks.pickList); }

    // Automation.
    bool hasAutomation() const { return m_run->hasScripts(); }
    void RunAuto(int nIndex, bool bReset) { m_run->RunAuto(nIndex, bReset); }
    void StopAuto() { m_run->StopAuto(); }
    void RepeatAuto(int nIndex, bool bReset) { m_run->RepeatAuto(nIndex, bReset); }
    /// The view saved its record: a run waiting for it goes on.
    void recordSaved() { m_run->recordSaved(); }
    frmWalk* stepWindow() const { return m_run->stepWindow(); }
    int autoIndex() const { return m_run->autoIndex(); }
    /// The base date of the running script (the day its dated steps count from).
    QDate scriptBaseDate() const { return m_run->script().baseDate; }

    // Reports.
    bool reportsOffered() const;
    void tbReport(const QString& sMenuTag);
    int GetReportIDs(QStringList& asNames, QList<int>& alIDs) const;
    /// The items the report selection asks for next, when the view offers others than its record.
    void setReportItems(const QStringList& names, const QList<int>& ids);

private:
    void setMenuEnabled(const QString& key, bool enable);
    /// Runs a word-processor merge command for the record shown, after the save question.
    void merge(const QString& command);
    /// The automation run over the view's own steps.
    std::unique_ptr<AutoRun> makeRun();
    /// The shared list mode: rows are the records themselves, no statuses.
    std::unique_ptr<ListModeRun> makeListMode();
    void fillHistoryMenu(QMenu* menu, const QList<qsizetype>& entries, const QString& key);
    /// Whether an item with command key `key` can run: the lists need the program's marketing lists.
    bool offersKey(const QString& key) const;

    QWidget* m_view;
    RecordCommandLayout m_layout;
    RecordCommandHooks m_hooks;
    shell::ActionMenus m_menus;
    shell::ReportMenus m_reportMenus;
    QPointer<QToolBar> m_toolbar;
    QHash<QString, QPointer<QAction>> m_buttons;
    QMenu* m_backMenu = nullptr;
    QMenu* m_forwardMenu = nullptr;
    QHash<QString, QMenu*> m_dropDowns;
    bool m_hasRecord = false;
    bool m_active = true;
    BackForwardHistory m_history;
    std::unique_ptr<ListModeRun> m_listMode;
    std::unique_ptr<AutoRun> m_run;
    QStringList m_reportNames;
    QList<int> m_reportIds;
};

/// The members of `ChildView` and `RecordView` that a record view hands to
/// its shared commands or its record's session unchanged. The view makes
/// `m_commands` in its constructor, before anything calls these; a view whose
/// record's life runs in a `RecordSession` sets `m_recordSession` too, which
/// tells the program the record shown and runs Find, Save, New and Delete (a
/// view without one answers those itself).
class CommandedRecordView : public shell::ChildView, public shell::RecordView, public shell::CurrentRecordSource {
public:
    // CurrentRecordSource
    /// The stored record the session shows; nothing for a new one.
    std::optional<shell::ShownRecord> currentRecord() const override;

    // ChildView
    /// The shared keys, then Find, New, Save, Delete and Properties on the
    /// view's own members, then `otherKey`. Keys are compared exactly.
    void tbClick(const QString& sKey) override;
    /// Finds through the session: record `lID` (0: the one the user picks in
    /// the Find dialog, which offers New unless `bShowNew` is false), or with
    /// `bForceNew` a new record started for the owner `lOwnerID`.
    void Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int lOwnerID) override;
    bool hasUnsavedChanges() const override { return changed(); }
    /// A history entry of Back or Forward; any other item runs its tag as `tbClick` does.
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override;
    void tbDeActivate() override { m_commands->tbDeActivate(); }
    /// Saves with asking (`leaveRecord`); a Cancel keeps the window open.
    int StopUnload() override;
    void GoMenu(shell::ActionMenus& menus) override { m_commands->GoMenu(menus); }
    void GoReportsMenu(shell::ReportMenus& menus) override { m_commands->GoReportsMenu(menus); }
    void GoTB(QToolBar* tb) override { m_commands->GoTB(tb); }
    void tbReport(const QString& sMenuTag) override { m_commands->tbReport(sMenuTag); }
    int GetReportIDs(QStringList& asNames, QList<int>& alIDs) override { return m_commands->GetReportIDs(asNames, alIDs); }
    bool hasAutomation() const override { return m_commands->hasAutomation(); }
    void RunAuto(int nIndex, bool bReset) override { m_commands->RunAuto(nIndex, bReset); }
    void StopAuto() override { m_commands->StopAuto(); }
    void RepeatAuto(int nIndex, bool bReset) override { m_commands->RepeatAuto(nIndex, bReset); }
    shell::RecordView* recordView() override { return this; }
    void refreshRecord() override { m_commands->refresh(); }

    // RecordView: the list and history members.
    void LoadList(int lListID, int nListType, int, const QString& sNameofList, int Filter) override
    {
        m_commands->LoadList({.id = lListID, .listType = nListType, .name = sNameofList, .statusMask = Filter});
    }
    void StopListMode() override { m_commands->StopListMode(); }
    void GotoRecordinScroll(int lID, int lListMemID = 0) override { m_commands->GotoRecordinScroll(lID, lListMemID); }
    void tbList() override { m_commands->tbList(); }
    /// Saves when changed, asking first with `bAsk`. True when the caller may
    /// go on (nothing to save, saved, not to be saved); false keeps the user
    /// on the record with the edits.
    bool tbSave(bool bAsk) override { return m_recordSession->saveCommand(bAsk); }
    /// Clears the view for a new record, unless refused (no right, or the
    /// changes of the record shown were not settled).
    void tbNew() override { m_recordSession->newRecord(); }
    /// Deletes the record shown after the "Delete?" question.
    void tbDelete() override { m_recordSession->remove(); }

    /// Whether the record shown has edits not saved yet.
    bool changed() const { return m_recordSession && m_recordSession->changed(); }

    /// The menus, toolbar, history, list mode, scripts and reports.
    RecordCommands* commands() const { return m_commands; }

protected:
    /// A key of the view's own beyond the shared ones; the rest do nothing.
    virtual void otherKey(const QString& sKey) { (void)sKey; }
    /// Settles the record shown before another replaces it or the window
    /// closes: the save question; false when the user cancelled.
    virtual bool leaveRecord() { return tbSave(true); }

    RecordCommands* m_commands = nullptr;
    RecordSession* m_recordSession = nullptr;
};

} // namespace tavrell::recordview

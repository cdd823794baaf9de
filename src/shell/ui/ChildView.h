#pragma once

#include "controls/ui/DetailGrid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace tavrell::shell {

class RecordView;

/// The two hidden action menus a child window lends its view. The view
/// captions, shows and tags the items it uses; a chosen item's tag (its
/// data) comes back to the view's `tbClick`.
struct ActionMenus {
    QMenu* mnActions1 = nullptr;
    QMenu* mnActions2 = nullptr;
    QList<QAction*> mnMenu;       ///< 0 to 14 of Actions1; 8 and 10 open the two sub-menus
    QList<QAction*> mnMenu2;      ///< 0 to 12 of Actions2; 9 and 10 open the two sub-menus
    QList<QAction*> mnSubMenu;    ///< 0 to 4, under mnMenu 8
    QList<QAction*> mnSubMenu2;   ///< 0 to 5, under mnMenu 10
    QList<QAction*> mnSubMenuB1;  ///< 0 to 2, under mnMenu2 9
    QList<QAction*> mnSubMenuB2;  ///< 0 to 3, under mnMenu2 10

    /// The two action menus of a child window, every item hidden.
    static ActionMenus make(QWidget* parent);
};

/// The hidden Reports menu a child window lends its view: the report slots
/// (0 to 9; the report window adds more), the three group menus, a
/// separator and "&More Reports...". A chosen item's tag (its data: a report
/// id as decimal text, empty for "&More Reports...") comes back to the
/// view's `tbReport`; the view may add items to the three group menus.
struct ReportMenus {
    QMenu* mnReports = nullptr;
    QList<QAction*> mnShowReports;  ///< the report slots, 0 to 9 and any added
    QMenu* mnRptGroup1 = nullptr;
    QMenu* mnRptGroup2 = nullptr;
    QMenu* mnRptGroup3 = nullptr;
    QAction* separator = nullptr;    ///< between the slots and "&More Reports..."
    QAction* moreReports = nullptr;  ///< "&More Reports...", its tag empty

    /// Adds a hidden report slot after the last one and returns it.
    QAction* addReportSlot();
    /// The Reports menu of a child window, every element hidden: slots 0 to
    /// 9, the three group menus, the separator and "&More Reports...".
    static ReportMenus make(QWidget* parent);
};

/// Fills item `index` of a view's menu: a caption makes the item unchecked,
/// enabled and visible, with `key` as its command key ("-" makes it a
/// separator line); an empty caption only
/// hides it (its caption, key, check mark and enabled state stay).
void SetMenuItem(const QList<QAction*>& items, int index, const QString& caption, const QString& key);

/// What every view of an area implements. The child window that hosts the
/// view drives it only through these members: at creation `GoMenu`, `tbLoad`
/// and `GoReportsMenu` (the report window loads before its menus), on each
/// activation `GoTB` and `tbActivate`, and before closing `StopUnload`.
/// Views never call each other; they open areas through the window dispatcher.
class ChildView {
public:
    virtual ~ChildView() = default;

    /// The view's own widget, which the child window shows.
    virtual QWidget* widget() = 0;

    /// First load: a record id (the report group for the report window) and two parameters.
    virtual void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) = 0;
    virtual void GoMenu(ActionMenus& menus) = 0;
    virtual void GoReportsMenu(ReportMenus& menus) = 0;
    /// Adds the view's buttons to the main window's actions toolbar, which
    /// was cleared just before. A button's data is its command key (clicks
    /// come back to `tbClick`); a button may carry a drop-down menu, whose
    /// items come back to `tbButtonMenuClick` with their index, their data
    /// as key and their "tag" property. Buttons made by the toolbar's
    /// `addAction` are deleted at the next refill.
    virtual void GoTB(QToolBar* tb) = 0;
    /// Reloads what changed since the view last looked (change stamps).
    virtual void tbActivate() = 0;
    virtual void tbDeActivate() = 0;
    virtual void tbClick(const QString& sKey) = 0;
    virtual void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) = 0;
    /// Finds a record: a record view first offers to save and to leave list
    /// mode; then starts a new record, loads `lID`, or asks with the Find dialog.
    /// The host always leaves `bShowNew` out.
    virtual void Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int lOwnerID) = 0;
    /// Non-zero keeps the window open.
    virtual int StopUnload() = 0;

    /// Runs the Reports-menu choice; views without a Reports menu keep this.
    virtual void tbReport(const QString& sMenuTag) { (void)sMenuTag; }
    /// Whether the view runs automation scripts.
    virtual bool hasAutomation() const { return false; }
    virtual void RunAuto(int nIndex, bool bReset) { (void)nIndex, (void)bReset; }
    virtual void StopAuto() {}
    virtual void RepeatAuto(int nIndex, bool bReset) { (void)nIndex, (void)bReset; }
    /// The records the view offers to reports; returns their number.
    virtual int GetReportIDs(QStringList& asNames, QList<int>& alIDs) { asNames.clear(), alIDs.clear(); return 0; }
    /// The report window drops its loaded reports before a reload.
    virtual void ClearOld() {}
    /// Whether a report window's load left it showing nothing (every run
    /// refused, failed or cancelled): its host then closes it.
    virtual bool showsNothing() const { return false; }

    /// Whether the view holds edits not saved yet (the program names such
    /// windows when the connection to the server is lost and comes back).
    virtual bool hasUnsavedChanges() const { return false; }
    /// Reads the shown record and its tabs again from the database ("Refresh",
    /// F5), after offering to save what was edited; Cancel keeps everything.
    virtual void refreshRecord() { tbActivate(); }

    /// The record-view members, for the five record views; nullptr for the others.
    virtual RecordView* recordView() { return nullptr; }
};

/// What the five record views (contacts, accounts, billing accounts,
/// projects, products) add to `ChildView`.
class RecordView {
public:
    virtual ~RecordView() = default;
    virtual void LoadList(int lListID, int nListType, int nBuitinList, const QString& sNameofList, int Filter) = 0;
    virtual void StopListMode() = 0;
    virtual void GotoRecordinScroll(int lID, int lListMemID = 0) = 0;
    virtual void Resetlists() = 0;
    /// Saves pending changes, asking first when `bAsk`; false when the user cancelled.
    virtual bool tbSave(bool bAsk) = 0;
    virtual void tbNew() = 0;
    virtual void tbDelete() = 0;
    virtual void tbList() = 0;
    virtual void tbProperties() = 0;
};

} // namespace tavrell::shell

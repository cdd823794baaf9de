#pragma once

#include "activities/ui/Tasks.h"
#include "catalog/FieldMap.h"
#include "catalog/ListHoldings.h"
#include "catalog/ListStore.h"
#include "lists/ListCatalogue.h"
#include "recordview/ui/AutoRun.h"
#include "shell/ui/ChildView.h"

#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <memory>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrell {
class ChangeStamps;
class DBase;
class OptionsStore;
class RecSet;
class Session;
}
namespace tavrell::catalog {
class DataDictionary;
class ListMemberGrid;
}
namespace tavrell::controls {
class LUText;
class UDF;
class UDFMaster;
}
namespace tavrell::shell {
struct AutoStep;
struct OpenRequest;
}
namespace tavrell::lists {

class ListOutreach;

/// What the lists view works with, so tests can hand it their own.
struct ListsServices {
    DBase& db;
    const Session& session;
    ChangeStamps& stamps;
    catalog::DataDictionary& dictionary;
    controls::UDFMaster& udfMaster;
    OptionsStore& options;
    activities::TasksServices tasks;
    /// The user's rights; unset: the session's.
    RightCheck hasRight;
    /// Screens holdings conditions; null: lists with one are refused.
    catalog::HoldingsScreen* holdings = nullptr;
    /// Opens a member's record; unset: "Go To" is not offered.
    std::function<void(const shell::OpenRequest&)> openWindow;
    /// Prints the member grid (its rows and column widths in twips) after the
    /// printer dialog; unset: "Print" is not offered.
    std::function<void(const QAbstractItemModel& rows, const QList<qint32>& widths, QWidget* owner)> printGrid;
    /// The merges, e-mail, calls and list mode of a list (not owned); null:
    /// none of them is offered.
    ListOutreach* outreach = nullptr;
};

/// The marketing-lists view of the area `ViewKind::Lists`: the office's
/// lists of the chosen employee (the kinds the user has the right for) with
/// their totals, the member statuses with their counts, which filter the
/// member grid, and three tabs for the chosen list: its marketing plan (the
/// list's activities), its members and its user fields. Each tab loads the
/// chosen list's details when it is shown. The lists and list user-field
/// change stamps make the view reload on activation; nothing else does.
class Lists : public QWidget, public recordview::ScriptedView {
    Q_OBJECT
public:
    enum Tab { PlanTab = 0, MembersTab = 1, UserFieldsTab = 2 };
    /// The member rows shown at first and added per scroll while every status shows.
    static constexpr int BatchSize = 40;

    explicit Lists(ListsServices services, QWidget* parent = nullptr);
    ~Lists() override;

    // ChildView
    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void GoMenu(shell::ActionMenus& menus) override;
    void GoReportsMenu(shell::ReportMenus& menus) override;
    void GoTB(QToolBar* tb) override;
    void tbActivate() override;
    void tbDeActivate() override;
    void tbClick(const QString& sKey) override;
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override;
    /// Does nothing in this view.
    void Find(int, bool, std::optional<bool>, bool, int) override {}
    /// Never refuses: stores the plan tab's two settings.
    int StopUnload() override;

    /// Fills the list of lists and chooses a list: `reload` loads the chosen
    /// list again even when it is the one loaded, `selectFirst` chooses the
    /// first list instead of the one chosen before, `requery` reads the lists anew.
    void FillListsView(bool reload, bool selectFirst, bool requery);
    /// Chooses the list of `key` ("ID" and its id); nothing for the loaded one.
    void chooseList(const QString& key);
    /// Enables the commands by the chosen list's kind.
    void EnableListCommands();
    /// Refills the member grid of the chosen list (see the callers).
    void FillMemberGrid(bool selectFirst, bool inBatches);
    /// Bit k for each checked status k; 255 when all eight are.
    int GetStatusMask() const;

    /// The field maps of the user's rights, handed to the list wizard.
    const catalog::FieldMapsByAlias& maps() const { return m_maps; }
    void ClearMaps() { m_maps.clear(); }
    void AddMap(const catalog::FieldMap& map) { m_maps.insert(map.TableAlias().toLower(), &map); }

    /// The chosen list; nullptr when there is none.
    const ListEntry* chosenList() const;
    QString loadedKey() const { return m_loadedKey; }
    const StatusCounts& statusCounts() const { return m_counts; }
    /// The keys of the commands enabled now.
    const QSet<QString>& enabledCommands() const { return m_enabled; }
    /// Sets the status of the member of the grid's current row (the status combo's choice).
    void setMemberStatus(int status);

    // The commands of the toolbar and the two menus (`tbClick` keys).
    void tbAdd() { editList(true); }
    void tbEdit() { editList(false); }
    void tbDelete();
    /// "RepopulateList": the members become what the conditions find now, after a question.
    void tbRegenerateList();
    /// "RefreshList": records that meet the conditions now are added.
    void tbRefresh();
    void tbProperties();
    void tbGoto();
    void tbPrint();
    /// "AddMember": records picked in the Find dialog join the chosen list.
    void tbAddContact();
    /// "DeleteMember" and the member grid's Delete key: the current row's member leaves the list.
    void tbRemoveContact();
    void SplitListCommand();
    void MergeListsCommand();

    /// The drop of the member grid's selected rows on the list of `targetKey`
    /// ("ID" and its id): copied there, or moved with `move` (the Shift key).
    /// Nothing for the chosen list itself or a list of another kind.
    void dropMembers(const QString& targetKey, bool move);
    /// The key of the list lit as the drop target; empty for none.
    QString dropTarget() const { return m_dropTarget; }
    /// The MIME type of dragged member rows.
    static QString memberDragType();

    // The controls, for the tests.
    QTreeWidget* lvwLists = nullptr;
    QTreeWidget* lvwStatus = nullptr;
    controls::LUText* txtEmployee = nullptr;
    QTabWidget* tabList = nullptr;
    activities::Tasks* Tasks1 = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdProgress = nullptr;
    QCheckBox* chkShowPhases = nullptr;
    QCheckBox* chkMultiLine = nullptr;
    catalog::ListMemberGrid* flxResultsList = nullptr;
    QComboBox* cmbStatus = nullptr;
    QLabel* lblNote = nullptr;
    controls::UDF* UDF1 = nullptr;
    QPushButton* cmdUDFNew = nullptr;
    QPushButton* cmdUDFProps = nullptr;
    QPushButton* cmdUDFRemove = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasRight(Right right) const;
    void userAction(const std::function<void()>& action);
    /// Lists the lists again when the chosen one is gone from the database.
    void dropListDeletedElsewhere();
    void tabChosen(int index);
    void employeeChanged(int id);
    void statusChecked(QTreeWidgetItem* item, int column);
    void showStatusCounts();
    void refreshPlanTab();
    void refreshUserFieldsTab(bool onlyWhenStale);
    void refreshMembersTab();
    void clearMemberGrid();
    void planValid(bool access, bool selected);
    void placeStatusCombo();
    void showPhasesClicked();
    /// Runs a tab button's command unless the same button's is still running.
    void guarded(int button, const std::function<void()>& command);
    void startMemberDrag();
    /// Drag events over the list of lists; true when handled.
    bool listDragEvent(QEvent* event);
    void setDropTarget(QTreeWidgetItem* item);
    qint32 currentMemberId() const;
    /// The ids of the member grid's selected rows, in row order (the current row when none is selected).
    QList<qint32> draggedMembers() const;
    /// New and Edit: the list wizard over the view's field maps.
    void editList(bool isNew);
    void repopulate(bool replace);
    void runCommand(const QString& key);
    /// Scripts of the lists area: Schedule Commitment on the chosen list's
    /// plan, Change Folder to one of the three tabs, Message.
    recordview::AutoRun::Hooks scriptHooks() override;
    /// A Schedule Commitment step: a new activity on the chosen list's plan;
    /// false when no list is chosen (the run ends).
    bool scheduleCommitment(const shell::AutoStep& step);
    /// Whether the program runs a command key now (a hidden item offers nothing).
    bool offers(const QString& key) const;
    /// False, after telling the user, without the right.
    bool allowed(Right right) const;
    /// The row of the chosen list in table lists; throws ListError when it is gone.
    std::unique_ptr<RecSet> chosenRow() const;
    /// Stamps the lists' change kind, keeping the stamp as seen.
    void listsChanged();
    /// Chooses the list of `key` in the list of lists, scrolled into view and focused.
    void selectListItem(const QString& key);
    QTreeWidgetItem* itemOfKey(const QString& key) const;

    ListsServices m_services;
    std::unique_ptr<catalog::ListStore> m_store;
    catalog::FieldMapsByAlias m_maps;
    catalog::FieldMap m_accountsWithHoldings;
    QList<ListEntry> m_entries;
    catalog::FieldMap m_fieldMap;
    QStringList m_droppedColumns;
    StatusCounts m_counts{};
    QVariant m_listsStamp;
    QVariant m_fieldsStamp;
    int m_employee = 0;
    QString m_loadedKey;
    qint32 m_memberKey = 0;
    bool m_busy = false;
    bool m_filling = false;
    bool m_optionFlag = false;
    bool m_settingCombo = false;
    bool m_listsChanged = false;
    bool m_planStale = true;
    bool m_fieldsStale = true;
    std::array<bool, 6> m_running{};
    QSet<QString> m_enabled;
    QList<QPointer<QAction>> m_commandActions;
    shell::ActionMenus m_menus;
    QPoint m_dragFrom;
    bool m_dragArmed = false;
    bool m_pressInSelection = false;
    QString m_dropTarget;
    QMenu* m_mergeMenu = nullptr;
};

} // namespace tavrell::lists

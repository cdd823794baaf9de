#pragma once

#include "activities/ui/Tasks.h"
#include "catalog/FieldMap.h"
#include "catalog/ListHoldings.h"
#include "catalog/ListStore.h"
#include "lists/ListCatalogue.h"
#include "shell/ui/ChildView.h"

#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrell {
class ChangeStamps;
class DBase;
class OptionsStore;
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
struct OpenRequest;
}
namespace tavrell::lists {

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
};

/// The marketing-lists view of the area `ViewKind::Lists`: the office's
/// lists of the chosen employee (the kinds the user has the right for) with
/// their totals, the member statuses with their counts, which filter the
/// member grid, and three tabs for the chosen list: its marketing plan (the
/// list's activities), its members and its user fields. Each tab loads the
/// chosen list's details when it is shown. The lists and list user-field
/// change stamps make the view reload on activation; nothing else does.
class Lists : public QWidget, public shell::ChildView {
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
    void tbDeActivate() override {}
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
    bool hasRight(int right) const;
    void userAction(const std::function<void()>& action);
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
    qint32 currentMemberId() const;
    /// New and Edit: the list wizard over the view's field maps.
    void editList(bool isNew);
    void deleteList();
    void removeMember();
    void repopulate(bool replace);
    void goToMember();
    void runCommand(const QString& key);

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
};

} // namespace tavrell::lists

#pragma once

#include "foundation/Kinds.h"
#include "reports/model/ReportKindRules.h"
#include "reports/model/ReportKinds.h"
#include "reports/model/ReportPeriods.h"
#include "reports/window/SelectReportsRules.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrell {
class DBase;
class OptionsStore;
class Session;
} // namespace tavrell
namespace tavrell::controls {
class LUText;
class vText;
} // namespace tavrell::controls

namespace tavrell::reports {

class ReportDef;
class ReportGroups;

/// A marketing list chosen in the list picker.
struct PickedReportList {
    qint32 id = 0;
    QString name;
    int listType = 0;
};

/// What the report selection reads and asks beside its own widgets. The
/// program's (`program`) are the session's groups, options and rights, the
/// Find dialog, the list picker and "Restore Reports"; tests give their own.
struct ReportSelectServices {
    ReportGroups* groups = nullptr;
    OptionsStore* options = nullptr;
    const Session* session = nullptr;
    DBase* db = nullptr;
    QString projectTerm = QStringLiteral("Project");
    /// The Find dialog for several records of a kind (ids and names); false when cancelled.
    std::function<bool(RecordKind kind, QList<int>& ids, QStringList& names)> pickRecords;
    /// The list picker: lists of `listType` only, or with `anyType` every
    /// list but product and document lists; nullopt when cancelled.
    std::function<std::optional<PickedReportList>(int listType, bool anyType)> pickList;
    /// "Restore Reports" for a group; true when a report was restored (the
    /// group has then been read again).
    std::function<bool(ReportGroupKind group)> restoreReports;
    /// The report designer over a new report of a group; true when one was
    /// stored. Null: New is not offered.
    std::function<bool(ReportGroupKind group)> newReport;
    /// The report designer over a stored definition; true when it was
    /// saved. Null: Edit is not offered.
    std::function<bool(const ReportDef& definition)> editReport;
    /// The day the period presets count from; today when null.
    std::function<QDate()> today;

    /// The program's, with the dialogs owned by `owner`.
    static ReportSelectServices program(QWidget* owner);
};

/// "Select Report": the stored reports of one report group per tab (a
/// Standard and an Advanced set of eight tabs), the reporting period and
/// the items to report on. The ticked check boxes are the group's default
/// reports; the selected entries are the reports to run.
///
/// `SelectReports` is the caller: it creates the dialog, sets `ShowPrint`,
/// chooses the group (`setReportGroup`) and the items or employee, runs it
/// modally and reads `Cancel()`, then `GetIDs`, the period, `PrintOnly`,
/// `Aggregate` and `selectedReportIds()`.
///
/// Maintenance follows the user's rights in each operation: Edit and
/// Delete of a personal report need 74, of a global one 75; New needs
/// either; Restore Reports needs 75. New and Edit are offered only in a
/// program with the report designer.
class frmReportSelect : public QDialog {
    Q_OBJECT
public:
    static constexpr int TabCount = 8;

    explicit frmReportSelect(ReportSelectServices services, QWidget* parent = nullptr);
    ~frmReportSelect() override;

    // Read after the dialog closed.
    QDateTime StartDate;   ///< start of the period; null: from inception
    QDateTime EndDate;
    bool PrintOnly = false;
    bool Aggregate = false;
    /// Set before showing: whether Print may ever be enabled.
    bool ShowPrint = true;

    bool Cancel() const { return m_cancel; }
    ReportGroupKind ReportGroup() const { return m_group; }
    /// Chooses a group: the first visible one of its range in place of one
    /// the user may not see, its tab, its reports, its defaults and the
    /// saved period.
    void setReportGroup(ReportGroupKind group);
    /// The employee of the employee option; while the retainer-book list is
    /// shown, the position of the chosen book.
    int UserID() const;
    void setUserID(int userId);
    /// True chooses the employee option, false the specific items.
    void setIsUserID(bool byUser);
    ReportPeriodKind PeriodType() const;
    /// The report id of entry `index` (1-based) of tab `tab` (-1 the current tab); 0 when there is none.
    qint32 ReportID(int index, int tab = -1) const;
    QString ReportName() const;
    /// The ids of the selected reports of the current tab, in list order.
    QList<qint32> selectedReportIds() const;
    /// The run's items (names and ids) and employee; returns the number of items.
    int GetIDs(QStringList& names, QList<int>& ids, int& userId) const;
    /// Adds items not yet listed (the To-Do, Daily and trade blotter groups
    /// take them as given) and chooses the specific-items option.
    void AddItems(const QStringList& names, const QList<int>& ids);
    /// Lays out the Standard (false) or the Advanced set of tabs.
    void SetupReports(bool advanced);

    bool advancedSet() const { return m_advanced; }
    ReportItemKind itemKind() const { return m_itemKind; }
    bool configureOpen() const { return m_configureOpen; }

    // The controls, for the tests.
    QTabWidget* tabType = nullptr;
    std::array<QTreeWidget*, TabCount> lstReports{};
    QLabel* lblUnaccessible = nullptr;
    QWidget* frmReportParameters = nullptr;
    QGroupBox* frmReportPeriod = nullptr;
    QComboBox* cmbPeriod = nullptr;
    QLabel* lblStartDate = nullptr;
    QLabel* lblEndDate = nullptr;
    controls::vText* vtxtStartDate = nullptr;
    controls::vText* vtxtEndDate = nullptr;
    std::array<QRadioButton*, 2> optSpecific{};
    controls::LUText* LUText1 = nullptr;
    QListWidget* lstIDs = nullptr;
    QPushButton* cmdAddID = nullptr;
    QPushButton* cmdRemoveID = nullptr;
    QPushButton* cmdListIDs = nullptr;
    QLabel* lblSelect = nullptr;
    QComboBox* cmbSelect = nullptr;
    QPushButton* cmdView = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdConfigure = nullptr;
    QGroupBox* frmConfigure = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRestore = nullptr;
    QPushButton* cmdAdvanced = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidget* currentList() const;
    int currentTab() const;
    void fillList(ReportGroupKind group);
    void MarkDefaultReports(ReportGroupKind group);
    void tabChanged(int tab);
    void handleNewTab();
    void switchSet();
    void reportClicked(QTreeWidgetItem* item);
    void reportCheckChanged(QTreeWidgetItem* item, int column);
    void UpdateReportCommands();
    void SaveReportDefaults(int tab);
    void toggleConfigure();
    void setConfigureOpen(bool open);
    void deleteReports();
    void newReport();
    void editReport();
    void restoreReports();

    void periodChosen();
    void restoreSavedPeriod();
    void ApplySelectionType();
    void optionClicked();
    void addItems();
    void removeItems();
    void addFromList();
    void UpdateRunCommands();
    void SetRunEnabled(bool enabled);
    void view();
    /// Checks the choice and closes the dialog for the run; false when a check stopped it.
    bool run();
    void print();
    void cancel();
    bool retainerChoiceApplies() const;
    bool retainerShown() const;
    QTreeWidgetItem* currentItemOf(QTreeWidget* list) const;
    QDate today() const;
    void showDates(const QDateTime& start, const QDateTime& end);

    ReportSelectServices m_services;
    ReportRights m_rights;
    ReportMaintenanceRights m_maintenance;
    ReportGroupKind m_group = ReportGroupKind::Internal;
    ReportKind m_reportType{0};
    bool m_cancel = true;
    bool m_loading = false;
    bool m_busy = false;
    bool m_filling = false;
    bool m_takesPeriod = false;
    bool m_allowsMany = true;
    ReportItemKind m_itemKind = ReportItemKind::Contacts;
    bool m_advanced = false;
    bool m_anyGroup = false;
    bool m_configureOpen = false;
    bool m_freshTab = true;  ///< no report clicked since the tab was shown
    int m_shownTab = 0;
    int m_otherSetTab = 0;
    QTreeWidgetItem* m_currentItem = nullptr;
    QButtonGroup* m_options = nullptr;
};

} // namespace tavrell::reports

#pragma once

#include "catalog/ListStore.h"
#include "lists/ListCatalogue.h"
#include "lists/ListWizard.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {
class DataDictionary;
class ListMemberGrid;
}
namespace tavrell::controls {
class LUText;
class UDFMaster;
class vText;
}
namespace tavrell::lists {

/// What the wizard works with, so tests can hand it their own.
struct ListEditServices {
    DBase& db;
    catalog::ListStore& store;
    catalog::DataDictionary& dictionary;
    /// The field maps the user may search (the lists view's collection).
    catalog::FieldMapsByAlias maps;
    RightCheck hasRight;
    /// The logged-on user: whose user-field choices the value box offers.
    qint32 currentUser = 0;
    /// Loads user-field definitions for the choices of choice fields; null: none offered.
    controls::UDFMaster* udfMaster = nullptr;
    QString projectsTerm = QStringLiteral("Projects");
};

/// The List/Search Wizard "Edit List": a new list is named and given a
/// kind on the name page, its conditions are entered in four steps on the
/// conditions page, and the results page runs the search, shows the
/// matches and saves. An existing list opens on the results page with its
/// conditions; its matches show after "Re&populate". The database is
/// written only by "&Save && Close", through the list engine, in one
/// transaction.
class frmListEdit : public QDialog {
    Q_OBJECT
public:
    enum Page { NamePage = 0, ConditionsPage = 1, ResultsPage = 2 };

    /// `parent` is the widget the wizard is opened from; the wizard stands
    /// over its window, a window within the workspace included.
    frmListEdit(ListEditServices services, bool bNew, QWidget* parent = nullptr);
    ~frmListEdit() override;

    /// Prepares the wizard: a new list owned by `lngUser`, or the stored list
    /// `listId`. False (after the message) when the list cannot be opened,
    /// among others when another workstation is writing it ("List is locked").
    bool Init(bool blnNew, qint32 lngUser, qint32 listId = 0);
    /// True unless the user saved with "&Save && Close".
    bool Cancel() const { return m_cancelled; }
    /// The list's name once saved or loaded, else "New Query".
    QString QueryName() const;
    /// The id of the list saved or loaded; 0 before.
    qint32 listId() const { return m_wizard->listId(); }
    int page() const { return m_page; }
    ListWizard& wizard() { return *m_wizard; }

    void ShowFirstView();
    void ShowMainView();
    /// Repopulate: runs the search (with the note on missing conditions).
    void StartSearch(bool bNoCriteriaMessage);
    /// Runs the search and fills the result grid.
    void tbExecute(bool bNoCriteriaMessage);
    /// Saves when something changed; false when the user chose Cancel in
    /// "List Changed" or the save failed (nothing is then written).
    bool tbSave();
    /// Shows the wizard's conditions in the condition list.
    void SetSearchCriteria();
    /// Loads the selected condition into the entry controls.
    void ShowSelectedCondition();
    /// Shows the Fields-menu groups of the tables in `flags`.
    void ShowFieldGroups(int flags);
    /// Picks field `fieldDesc` of the group captioned `group` as the Fields menu does.
    void pickField(const QString& group, const QString& fieldDesc);
    /// Rebuilds the field tree of the output columns and the Sort Fields
    /// menu for the tables in use and "Save Only Contact Information".
    void BuildFieldTree();
    /// Makes field `fieldName` of map `alias` the field of sort level `level`.
    void SortFieldChange(int level, const QString& alias, const QString& fieldName);
    /// Shows the sort levels, their directions and which can be chosen.
    void ShowSortLevels();
    /// Shows the output columns in the output list.
    void ShowOutputFields();

    // The controls, for the tests.
    QLabel* lblInfo = nullptr;
    QLabel* lblName = nullptr;
    controls::vText* txtName = nullptr;
    QLabel* lblListType = nullptr;
    QListWidget* lstListType = nullptr;
    QLabel* lblEmployee = nullptr;
    controls::LUText* txtEmployee = nullptr;
    QTabWidget* tabPrimary = nullptr;
    QPushButton* btnFields = nullptr;
    QMenu* mnFields = nullptr;
    QLabel* lblSelectedField = nullptr;
    QComboBox* cmbOperators = nullptr;
    controls::vText* txtValue = nullptr;
    QComboBox* cmbDropDown = nullptr;
    controls::LUText* lutValues = nullptr;
    QPushButton* btnAdd = nullptr;
    QComboBox* cmbAndOr = nullptr;
    QListWidget* lstNewCriteria = nullptr;
    QPushButton* btnRemove = nullptr;
    QRadioButton* optAll = nullptr;
    QRadioButton* optAny = nullptr;
    QCheckBox* chkContactsOnly = nullptr;
    catalog::ListMemberGrid* flxResultsList = nullptr;
    QTreeWidget* tvwFields = nullptr;
    QListWidget* lstOutput = nullptr;
    QPushButton* btnright = nullptr;
    QPushButton* btnLeft = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnDefault = nullptr;
    std::array<QPushButton*, 3> btnSortFields{};
    std::array<QLabel*, 3> lblSortField{};
    std::array<QRadioButton*, 3> optAscend{};
    std::array<QRadioButton*, 3> optDescend{};
    QMenu* mnSortFields = nullptr;
    QLabel* lblSortNote = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class ValueControl { Text, DropDown, Lookup };

    void buildFieldsMenu();
    void nextClicked();
    void SetConditionField();
    void ShowValueControl(int type);
    void operatorChosen();
    void addClicked();
    void removeClicked();
    void ClearConditionEntry();
    void loadEntry(const ConditionEntry& entry);
    void afterConditionsChanged();
    void EnableRemoveButton();
    void contactsOnlyClicked();
    void showResultColumns();
    QWidget* buildOutputTab();
    QWidget* buildSortTab();
    void addOutputClicked();
    void removeOutputClicked();
    void moveOutputClicked(int step);
    void resetOutputClicked();
    /// After an output column changed: the grid's columns, repopulated when it shows a result.
    void RefreshOutputFields();
    void noteDroppedSortLevels();

    ListEditServices m_services;
    /// The window the wizard was opened from, which it opens centred on.
    QPointer<QWidget> m_owner;
    bool m_placed = false;
    std::unique_ptr<ListWizard> m_wizard;
    QList<ListKindChoice> m_kinds;
    QList<QMenu*> m_groups;
    QString m_currentGroup;
    ValueControl m_valueControl = ValueControl::Text;
    QString m_typedValue;  ///< the value box's text as the user last typed it
    int m_page = NamePage;
    int m_sortLevel = 0;
    bool m_loading = false;
    bool m_cancelled = true;
    bool m_named = false;
};

} // namespace tavrell::lists

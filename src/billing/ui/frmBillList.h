#pragma once

#include "billing/BillingLookups.h"
#include "billing/BudgetStore.h"
#include "controls/ui/LookupBox.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {
class RecordAccess;
}
namespace tavrell::controls {
class LUText;
}

namespace tavrell::billing {

/// The help context ids of the windows of billing codes and of budgets.
inline constexpr int BillingCodesHelpContext = 106;
inline constexpr int BudgetsHelpContext = 107;

/// How `frmBillList` opens: the list of billing codes or of budgets, its
/// filter and the account or employee given to the lookup.
struct BillListRequest {
    /// The filters of the code list; Expenses lists the expense codes.
    enum class Codes { ShowAll = 0, BillingAccount = 1, Employee = 2, Expenses = 3 };

    static BillListRequest codes(Codes filter, int id, const QString& defaultCode = {})
    {
        return {false, int(filter), id, defaultCode};
    }
    static BillListRequest budgets(BudgetFilter::Show show, int id) { return {true, int(show), id, {}}; }

    bool budgetMode = false;
    int filter = 0;       ///< Codes, or BudgetFilter::Show in budget mode
    int id = 0;           ///< the billing account or employee of the filter
    QString defaultCode;  ///< codes mode: the code to select, exactly as it is written
};

/// The modal list of billing codes ("Billing Codes") or of budgets
/// ("Budgets"), with its filters, from which the user creates, edits and
/// deletes them in `frmBillingCodes` and `frmBudget`. Without the right to
/// modify them the list is read-only; the writes check the right again.
///
/// Each write is one statement of its own. Edit and Delete act on the
/// selected row by its id: when another workstation deleted it since the
/// fill, they say so and refill, and never act on another row.
///
/// The controls are public for the tests, by the names the window carries.
class frmBillList : public QDialog {
    Q_OBJECT
public:
    frmBillList(DBase& db, const shell::RecordAccess& access, QWidget* parent = nullptr);

    /// Sets the window up as `request` asks, fills it and shows it modally.
    void ShowForm(const BillListRequest& request);
    /// Sets the window up and fills it, without showing it.
    void load(const BillListRequest& request);

    /// Selects the first item whose text is `code`, letter case included;
    /// nothing happens when none is.
    void FindCode(const QString& code);
    /// Refills the list for the mode and the filters.
    void FillList();

    /// "New": a new code or budget for the filter's choice, added at the end
    /// of the list once its editor stored it.
    void addNew();
    /// "Edit": opens the selected row's editor; refills after OK.
    void editSelected();
    /// "Delete": deletes the selected row alone, without a question.
    void deleteSelected();

    bool budgetMode() const { return m_budgetMode; }
    /// The id of the selected item; 0 when none is selected.
    int selectedId() const;

    /// The chosen entry of "Type".
    int nTypeFilter = 0;

    QLabel* lblType;
    QComboBox* cmbTypeFilter;
    QLabel* lblFilter;
    QComboBox* cmbFilter;
    QLabel* lblAccount;
    controls::LUText* txtAccount;
    QTreeWidget* lst;
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdDelete;
    QPushButton* cmdOK;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void kindChosen(int index);
    void filterChosen(int index);
    /// The lookup of `type` (3 billing accounts, 5 employees) under `caption`,
    /// cleared; hidden for type -1.
    void showLookup(std::optional<controls::LookupKind> type, const QString& caption);
    void appendCode(const BillingCode& code);
    void appendBudget(const Budget& budget);
    void fitColumns();
    /// Enables Edit and Delete when the list has rows and the user may modify them.
    void enableEditing();
    bool mayModify() const;
    bool expenses() const;

    DBase& m_db;
    const shell::RecordAccess& m_access;
    bool m_budgetMode = false;
    bool m_loading = false;
};

} // namespace tavrell::billing

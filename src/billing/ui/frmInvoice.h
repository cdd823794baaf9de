#pragma once

#include "billing/BillCalc.h"
#include "billing/BillSave.h"
#include "billing/LateInterest.h"
#include "billing/ui/frmEditCost.h"
#include "shell/ChangeCheck.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace tavrell {
class RecSet;
}
namespace tavrell::controls {
class LUText;
class vText;
} // namespace tavrell::controls

namespace tavrell::billing {

/// What the caller hands the bill editor (the bills grid, opening a bill).
struct BillRequest {
    /// The caller's cursor over the account's `invoice` rows, positioned on
    /// the bill; for a new bill a row the caller added and did not write.
    RecSet& rs;
    bool isNew = false;
    /// The billing arrangement in force for the account (`billsetup`); its
    /// interest terms are read from it. Null: no interest is charged.
    RecSet* setup = nullptr;
    /// The account's previous invoice (`OpenPrevInvoice`); null or empty when
    /// there is none.
    RecSet* last = nullptr;
    /// The account's balance as the bills grid computed it (a new bill's previous balance).
    Currency accountBalance;
    /// Whether the caller can show and print the bill's reports: only then
    /// are "Save and Print" and "Save and View" offered.
    bool reports = false;
};

/// How the bill editor was closed: whether a bill was stored, which, and
/// whether the caller is to show its reports (`report`) or print them at
/// once (`report` and `print`).
struct BillEditorResult {
    bool saved = false;
    int id = 0;
    InvoiceType type = InvoiceType::Invoice;
    bool report = false;
    bool print = false;
};

/// The bill editor: one bill of a billing account, an Invoice, a Time Sheet,
/// a Sale/Immediate Pay or an Estimate. It lists the account's pending
/// charges beside the bill's own, the user ticks those that go on the bill,
/// and it shows the bill's sums, taxes, late interest, total and balances
/// (worked out by `CalcBill` and `CalcInterest`) and the income shares of up
/// to three employees. Charges are added and edited through the charge
/// editor; such a charge is stored as a pending charge of the account in its
/// own right, whether the bill is kept or not.
///
/// "&Save" checks the bill and stores it with its charges, the next proposed
/// bill number and the payment reminder in one transaction (`WriteBill`); a
/// stored bill is compared first with what another user may have saved
/// meanwhile. A refused or failed save is told and keeps the dialog open with
/// its entries. A bill marked "Billed" is shown read-only. "Save and Print"
/// and "Save and View" save the same way and ask the caller to print the
/// bill or show it (`ReportInvoice`, `AndPrint`).
///
/// The controls are public for the tests, by the names the dialog carries.
class frmInvoice : public QDialog {
    Q_OBJECT
public:
    frmInvoice(const ChargeEditorContext& context, QWidget* parent = nullptr);
    ~frmInvoice() override;

    /// Fills the dialog for the request's bill and shows it modally.
    void ShowForm(const BillRequest& request);
    /// Fills the dialog without showing it. False, with the reason shown,
    /// when the charges cannot be read.
    bool load(const BillRequest& request);

    /// Lists the charges of the bill and the account's pending ones (not
    /// "Do Not Bill"), the latest first, the bill's own (all of a new bill's)
    /// ticked. Throws DbError.
    void LoadCharges();
    /// Works out the interest, taxes, total and balances and shows them.
    /// Does nothing while the dialog is being filled.
    void ReCalc();
    void ShowCalcs();
    void ShowEmployeeAllocs();
    /// The late interest of the bill as the dialog holds it, with the rows of
    /// "Interest/Aging"; 0 while the dialog is being filled.
    Currency CalcInterest();

    const BillSums& sums() const { return m_sums; }
    const BillFigures& figures() const { return m_figures; }
    InvoiceType type() const;
    /// The charges listed, in list order.
    const QList<BillCharge>& charges() const { return m_charges; }

    /// Runs the checks and stores the bill; true when it was stored (the
    /// dialog is then closed). A failed check, a refusal or a database error
    /// is told and keeps the dialog open; a declined overwrite of another
    /// user's change closes it with nothing stored.
    bool save();
    /// The bill as the dialog holds it, as `WriteBill` stores it.
    BillEntry entry() const;

    /// True unless the bill was saved.
    bool bCanceled = true;
    /// Set by "Save and Print" and "Save and View" and kept while the dialog
    /// lives: after a save the caller shows the bill's reports.
    bool ReportInvoice = false;
    /// Set by "Save and Print" (the reports are printed at once); withdrawn
    /// by a failed check of a missing entry.
    bool AndPrint = false;
    /// What the caller goes on with once the dialog is closed.
    BillEditorResult result() const;
    /// The stored bill after a save.
    SavedBill saved;

    QComboBox* cmbType;
    QLabel* lblNumber;
    QLineEdit* txtINumber;
    controls::vText* txtDate;
    QLabel* lblDueDate;
    controls::vText* txtDuedate;
    controls::LUText* txtAccount;
    QCheckBox* chkBilled;
    QPushButton* btnOkay;
    QPushButton* cmdSaveandPrint;
    QPushButton* cmdSaveandView;
    QPushButton* btnCancel;
    QTabWidget* SSTab1;
    // "Charges to Include"
    QListWidget* lstCharges;
    QPushButton* cmdChargeAdd;
    QPushButton* cmdEditCharge;
    QLabel* lblServices;
    QLabel* lblExpenses;
    QLabel* lblTaxes;
    QLabel* lblInterestCaption;
    QLabel* lblInterest;
    QLabel* lblTotal;
    QGroupBox* frameLastInvoice;
    QLabel* lblLastBill;
    QLabel* lblCurBal;
    QGroupBox* frameNewBalance;
    QLabel* lblNewBal;
    // "Worksheet"
    QTreeWidget* lstInterest;
    QLabel* lblNewNoTax;
    QLabel* lblNewSales;
    QLabel* lblNewServices;
    QLabel* lblSalesTax;
    QLabel* lblServiceTax;
    QLabel* lblTotalServices;
    QLabel* lblNoChargeServices;
    QLabel* lblBillableExpenses;
    QLabel* lblNoChargeExpenses;
    // "Income Allocation"
    QLabel* lblBillableServices;
    QLabel* lblTaxonServices;
    QRadioButton* optAuto;
    QRadioButton* optManual;
    std::array<controls::LUText*, 3> txtEmployee{};
    std::array<controls::vText*, 3> txtPercentage{};
    // "Advanced"
    QGroupBox* frameRemind;
    QCheckBox* chkRemind;
    QComboBox* cmbRemind;
    controls::vText* txtSalesTax;
    controls::vText* txtServiceTax;
    QLineEdit* txtPertains;
    controls::LUText* txtRecordedBY;

    /// The tabs of `SSTab1`.
    enum Tab { ChargesTab = 0, WorksheetTab = 1, AllocationTab = 2, AdvancedTab = 3 };

private:
    void typeChosen();
    void chargeTicked(QListWidgetItem* item);
    void allocationChosen();
    void billedChanged();
    void addCharge();
    void editCharge();
    /// Takes the figures a charge written inside this stored bill brought it to into the change check's snapshot.
    void takeBroughtFigures();
    void readChargeRow(BillCharge& charge) const;
    QListWidgetItem* listCharge(const BillCharge& charge, bool atTop);
    void setTicked(QListWidgetItem* item, bool ticked);
    int chargeIndex(const QListWidgetItem* item) const;
    Currency rateOf(const controls::vText* field) const;
    /// Refuses, in words and with the focus on the field, a rate or percentage
    /// that is no value the office can hold, and figures too large to hold.
    bool refusesEntries();
    InterestRequest interestRequest() const;
    void focusField(BillField field);

    ChargeEditorContext m_context;
    RecSet* m_rs = nullptr;
    RecSet* m_setup = nullptr;
    RecSet* m_last = nullptr;
    std::unique_ptr<RecSet> m_chargeRows;
    bool m_isNew = false;
    QString m_proposedNumber; ///< the number a new bill was opened with, while kept
    bool m_reports = false;
    bool m_loading = false;
    bool m_ticking = false;
    QList<BillCharge> m_charges;
    BillSums m_sums;
    BillFigures m_figures;
    /// The figures of the ticked charges would leave the range of money: the
    /// labels show none and saving is refused.
    bool m_figuresTooLarge = false;
    Currency m_previousBalance;
    Currency m_interest;
    Currency m_storedTotal;
    shell::RecordSnapshot m_snapshot;
};

/// Opens the bill editor on the stored bill `billId` (an Invoice, Time
/// Sheet, Sale or Estimate) with the arrangement in force for its account
/// and its previous invoice, as the bills grid opens a bill; with `reports`
/// it offers "Save and Print" and "Save and View". A bill that is gone or
/// whose account the user may not see is told. Throws nothing.
BillEditorResult EditBill(const ChargeEditorContext& context, int billId, QWidget* parent, bool reports = false);

} // namespace tavrell::billing

#pragma once

#include "billing/BillingLookups.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {
class RecordAccess;
}
namespace tavrell::controls {
class LUText;
class vText;
} // namespace tavrell::controls

namespace tavrell::billing {

/// The "Billing Code" editor: the modal dialog in which the user changes one
/// billing code or fills in a new one. OK stores the code through
/// `SaveBillingCode`, which checks the user's right; a refused write shows
/// why and keeps the dialog open with what the user typed.
///
/// `load()` fills the controls, `ok()` stores; `ShowForm()` does both around
/// `exec()`. The controls are public for the tests, by the names the dialog
/// carries.
class frmBillingCodes : public QDialog {
    Q_OBJECT
public:
    frmBillingCodes(DBase& db, const shell::RecordAccess& access, QWidget* parent = nullptr);

    /// Edits `code` (a new one when its id is 0) until OK stores it or the
    /// user cancels; after OK `code` holds what was stored, its new id included.
    /// Returns !bCanceled.
    bool ShowForm(BillingCode& code);

    void load(const BillingCode& code);
    /// Stores the code; false (message shown, dialog open) when the write was refused.
    bool ok();
    /// The code as OK stored it (as loaded before that).
    const BillingCode& code() const { return m_code; }

    /// False only after OK stored the code.
    bool bCanceled = true;

    controls::vText* txtCode;
    QLabel* lblRate;
    controls::vText* txtRate;
    QComboBox* cmbType;      ///< "Product or Service", "Expense"
    QComboBox* cmbCType;     ///< ChargeTaxType
    QLabel* lblEmployee;
    controls::LUText* txtEmployee;
    QComboBox* cmbBillable;  ///< BillableStatus
    QLabel* lblAccount;
    controls::LUText* txtAccount;
    QLabel* lblTimeType;
    QComboBox* cmbTimeType;  ///< "Bill by": Hour, Flat Rate, Contingency
    QPlainTextEdit* txtDescription;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void typeChosen(int index);
    void billByChosen(int index);
    /// The rate as a currency field, or as a plain number for a percentage.
    void showRateAs(bool percentage);

    DBase& m_db;
    const shell::RecordAccess& m_access;
    BillingCode m_code;
    bool m_loading = false;
};

} // namespace tavrell::billing

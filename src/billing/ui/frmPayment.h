#pragma once

#include "billing/PaymentStore.h"
#include "shell/ChangeCheck.h"

#include <QDialog>
#include <array>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrell {
class ChangeStamps;
class DBase;
class RecSet;
} // namespace tavrell
namespace tavrell::shell {
class RecordAccess;
}
namespace tavrell::controls {
class LUText;
class vText;
} // namespace tavrell::controls

namespace tavrell::billing {

class Invoice;

inline constexpr int RetainerHelpContext = 136;
inline constexpr int PaymentHelpContext = 137;

/// "Payment/Adjustment": records one transaction of a billing account. In
/// payment mode a row of table `invoice` (Payment, Payment from Retainer,
/// the adjustments, Refund, Finance Charge, Opening Balance); in retainer
/// mode a row of table `funds`. A payment (and a Payment to Receivables)
/// is applied to the account's open bills in the panel "Apply to
/// Invoices...", which lists them in a bills grid in disbursement mode.
///
/// "Save" stores everything in one transaction through `WritePayment`: the
/// row, the other side of a retainer payment, both balances and the
/// application, checked again against what the bills owe in the database.
/// An edited row is guarded by the change check. A refused or failed save
/// shows why and keeps the dialog with its entries.
///
/// The controls are public for the tests, by the names the dialog carries.
class frmPayment : public QDialog {
    Q_OBJECT
public:
    frmPayment(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent = nullptr);
    ~frmPayment() override;

    /// Shows the dialog modally for `entry` (id 0: a new row with the
    /// caller's defaults); returns !bCanceled. After a save `saved` names the rows.
    bool ShowForm(const PaymentEntry& entry);
    /// Fills the dialog from `entry` (and, for a saved row, from the database).
    /// False, with the message shown, when the row cannot be read.
    bool load(const PaymentEntry& entry);
    /// The Save button: checks, stores, and closes; false when the dialog stays.
    bool save();
    /// The transaction as the controls hold it.
    PaymentEntry entry() const;

    // The application panel.
    /// Replaces part `part` (0 services, 1 expenses, 2 interest) of the selected bill.
    void Apply(Currency amount, int part);
    void ShowAmtRemaining();
    Currency remaining() const;
    const PaymentApplication& application() const { return m_application; }

    bool bCanceled = true;
    SavedPayment saved;

    QComboBox* cmbType;
    controls::vText* txtDate;
    controls::vText* txtAmount;
    QLabel* lblPaidWith;
    QLineEdit* txtPaidWith;
    controls::LUText* txtAccount1;
    QPlainTextEdit* txtMemo;
    QGroupBox* frameDisbursement;
    Invoice* Invoice1;
    std::array<controls::vText*, 3> txtApply{};
    QPushButton* cmdApply;
    QPushButton* cmdDisburseAll;
    QPushButton* cmdDisburseSelected;
    QPushButton* btnOkay;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typeChosen();
    int chosenType() const;
    bool carries() const;
    void accountChanged(int id);
    void billSelected(bool valid, int index);
    void applyTyped();
    void applyAll();
    void applySelected();
    void amountLeft();
    void refillBills();
    /// Lists the account's bills afresh with what this payment, as stored,
    /// applied to them, and that application.
    void refillWithSavedApplication();
    void showApplied();
    /// Writes the entry in one transaction; `refused` when the user kept
    /// another user's change and nothing was written.
    void write(const PaymentEntry& e, bool& refused);
    Currency amount() const;

    DBase& m_db;
    const shell::RecordAccess& m_access;
    ChangeStamps* m_stamps;
    PaymentEntry m_entry;
    std::unique_ptr<RecSet> m_rs;
    shell::RecordSnapshot m_snapshot;
    PaymentApplication m_application;
    /// The payment whose stored application the bills are listed with (0: none).
    int m_paymentId = 0;
    int m_selected = -1;
    bool m_movedUp = false;
    bool m_loading = false;
};

/// The Tools command "Payment": a new payment on no account yet, dated now,
/// with the memo "Thank You"; stamps the billing change when saved.
void NewPayment(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent);

/// The retainer ledger's editor: a new transaction of the account (fundsId
/// 0) or the saved one. Returns the saved row's id, 0 when cancelled.
int EditRetainerTransaction(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent,
                            int accountId, int fundsId);

} // namespace tavrell::billing

#pragma once

#include "billing/BillingLookups.h"
#include "billing/ChargeEntry.h"
#include "billing/PortfolioFee.h"
#include "controls/ui/GridEditors.h"

#include <QDateTime>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrell {
class ChangeStamps;
class DBase;
class OptionsStore;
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

/// What the charge editor works with.
struct ChargeEditorContext {
    DBase& db;
    const shell::RecordAccess& access;
    /// The user's options: "Options" 22 (rounding step), 23 ("Always Round
    /// Up") and 24 (the last code saved). Null: the defaults, nothing kept.
    OptionsStore* options = nullptr;
    /// Stamped ChangeKind::ContactHistory after a save that logged history.
    ChangeStamps* stamps = nullptr;
    /// The activity type "Record History" offers first ("Defaults" 12).
    int historyType = 0;
};

/// The charge editor's context in the logged-on user's session: the
/// session's options and its "Defaults" 12.
ChargeEditorContext sessionChargeContext(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps);

/// What the caller hands the charge editor: the cursor on `charges`,
/// positioned on the row to edit or on a new row it added (AccId set), and
/// for a new row what to prefill.
struct ChargeRequest {
    RecSet& rs;
    bool isNew = false;
    /// The billing account is fixed and "Do Not Bill" refused: the bill
    /// editor's use.
    bool forceAccount = false;
    int minutes = 0;           ///< a timed span to charge, rounded as chosen
    QDateTime startTime;       ///< its start; invalid when none
    QDateTime endTime;         ///< its end; invalid when none
    QDate date;                ///< the charge date; invalid: today
    QString description;       ///< kept when a billing code is picked
};

/// "Edit Bill Entry": enters or changes one row of table `charges`, a
/// product or service billed by the hour, at a flat rate or on contingency,
/// an expense, or a portfolio management fee. It turns a start and an end
/// time into hours rounded to the chosen step, takes rates from the billing
/// codes, shows the total and writes the row through `WriteCharge`, with
/// "Record History" in the same transaction. The fee (tab "F&ee
/// Calculation") is worked out from the month-end values of the investment
/// accounts of the billing account's client by the tiers of the arrangement
/// in force (`PortfolioFee.h`) and saved as a Contingency charge.
///
/// The dialog never opens a row itself: the caller's cursor is written and
/// left to the caller, who drops a row still pending afterwards. "Sa&ve"
/// saves and starts the next new row on the same cursor; a failed write is
/// told and leaves the dialog open with the row pending.
///
/// The controls are public for the tests, by the names the dialog carries.
class frmEditCost : public QDialog {
    Q_OBJECT
public:
    /// The kinds of `optChargeType`.
    enum Kind { ProductOrService = 0, Expense = 1, PortfolioFee = 2 };

    frmEditCost(const ChargeEditorContext& context, QWidget* parent = nullptr);
    ~frmEditCost() override;

    /// Prepares the dialog for the request's row and shows it modally.
    void ShowForm(const ChargeRequest& request);
    /// Prepares the dialog without showing it. False, with the message
    /// shown, for a row that is not edited here (a portfolio fee).
    bool load(const ChargeRequest& request);

    /// The save checks, their questions and the write; true when the row was
    /// written.
    bool SaveIt();
    /// The time from start to end into the timed minutes, then rounded.
    void TotalHours();
    /// Rounds the timed minutes into the quantity. `clicked`: from the
    /// rounding controls, which change nothing while no time span is known.
    void HandleRound(bool clicked = false);
    /// Reloads the code list for the kind, "Select from", employee and account.
    void LoadRates();
    void ShowTime(bool show);
    /// The charge as the controls hold it.
    Charge charge() const;
    /// The timed minutes, the input of the rounding.
    int timedMinutes() const { return m_minutes; }

    /// Loads the fee columns of the billing account's arrangement and sets
    /// the as-of day by its cycle, once per billing account.
    void SetupAccountStuff();
    /// Lists the client's investment accounts with their month-end values
    /// of the as-of day, then works the fee out.
    void FillAccountList();
    /// Works the fee out from the checked accounts and shows it.
    void CalculateFee();
    /// The fee as last worked out.
    const FeeFigures& fee() const { return m_fee; }

    /// True unless at least one save succeeded while the dialog was open.
    bool bCanceled = true;

    controls::vText* txtDate;
    controls::LUText* txtAccount;
    QLabel* lblTotalCharge;
    QGroupBox* frameChargeType;
    std::array<QRadioButton*, 3> optChargeType{};
    QPushButton* cmdEditRates;
    QPushButton* cmdSave;
    QPushButton* cmdSaveandClose;
    QPushButton* cmdCancel;
    QTabWidget* SSTab1;
    QComboBox* cmbCode;
    QComboBox* cmbWhichCodes;
    QLabel* lblRate;
    controls::vText* txtRate;
    QLabel* lblTimeType;
    QComboBox* cmbTimeType;
    QLabel* lblAmount;
    controls::vText* txtQuantity;
    QLabel* lblStartT;
    controls::vText* txtStartT;
    QLabel* lblEndT;
    controls::vText* txtEndT;
    QPlainTextEdit* txtDescription;
    controls::LUText* txtEmployee;
    QComboBox* cmbBillable;
    QComboBox* cmbCType;
    QLabel* lblRound;
    QComboBox* cmbRound;
    QCheckBox* chkRoundUp;
    QCheckBox* chkCorrespondence;
    QComboBox* cmbCorrespondence;
    controls::vText* txtAsOf;
    QLabel* lblFeeRate;
    QLabel* lblDiscount;
    QTreeWidget* lstAccountValues;
    QPlainTextEdit* txtFeeDescription;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseKind(int kind);
    /// The user chose a kind: a code of another entry kind is dropped first.
    void kindClicked(int kind);
    /// Empties the code and the rate, and the description the code gave.
    void dropCode();
    void applyBillBy();
    void pickCode(int index);
    void editRates();
    void showTotal();
    void saveAndNew();
    void saveAndClose();
    void loadChargeFields();
    int kind() const;
    ChargeType billBy() const;
    void accountChecked(QTreeWidgetItem* item, int column);
    void accountChanged();
    QDate asOf() const;

    ChargeEditorContext m_context;
    RecSet* m_rs = nullptr;
    bool m_isNew = false;
    bool m_forceAccount = false;
    bool m_loaded = false;
    bool m_keepDescription = false;
    bool m_saveHidden = false;
    /// The kind whose codes the entry tab holds (the fee kind has its own tab).
    int m_entryKind = ProductOrService;
    int m_minutes = 0;
    Currency m_total;
    QList<BillingCode> m_codes;

    // The fee state: the arrangement is set up once per billing account.
    FeeArrangement m_arrangement;
    bool m_arrangementReady = false;
    bool m_filling = false;
    QList<FeeAccount> m_feeAccounts;
    FeeFigures m_fee;
    QDate m_lastAsOf;
};

/// Opens the charge editor on a new charge through an empty new-row cursor
/// (the Tools command "NewCharge", an activity's Bill Time, the session
/// timer's Charge). The right "Modify Charges/WIP" is asked first. Stamps
/// ChangeKind::Billing when a charge was saved; returns whether one was.
struct NewChargeRequest {
    int accountId = 0;
    int minutes = 0;
    QDateTime startTime;
    QDateTime endTime;
    QDate date;
    QString description;
};
bool NewCharge(const ChargeEditorContext& context, const NewChargeRequest& request, QWidget* parent);

/// The charge editor as the record grids open it (table "charges", the
/// pending charges of the billing-account view). A row left pending by
/// "Sa&ve" and not saved since is dropped.
class ChargeGridEditor final : public controls::GridRowEditor {
public:
    explicit ChargeGridEditor(std::function<ChargeEditorContext()> context) : m_context(std::move(context)) {}
    bool ShowForm(const controls::GridEditRequest& request) override;
    /// Deletes the charge while it is still pending (`DeletePendingCharge`).
    void DeleteRow(RecSet& rs) override;

private:
    std::function<ChargeEditorContext()> m_context;
};

} // namespace tavrell::billing

#pragma once

#include "billing/BillListing.h"
#include "controls/ui/DetailGrid.h"
#include "foundation/Currency.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

namespace tavrell {
class ChangeStamps;
class DBase;
class FlexGrid;
} // namespace tavrell
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::billing {

struct BillEditorResult;

/// Runs the reports of one bill of report group `group` (the codes of
/// `reports::ReportGroupKind`): with `select` the report selection opens on
/// it; otherwise the group's default reports run for it (printed at once
/// with `printOnly`, else shown), and the report selection opens when the
/// group has none.
using BillReportRunner =
    std::function<void(int group, const QString& name, int id, bool select, bool printOnly)>;

/// The report group of a bill's type: Invoice, Estimate, TimeSheet and
/// Receipt (a sale) for types 0, 3, 4 and 7; 0 for every other type, which
/// has no reports of its own.
int BillReportGroup(int invoiceType);

/// The bills and transactions of one billing account, as a grid.
///
/// Normal mode lists every row of table `invoice` of the account by date
/// with its signed amount (estimates, time sheets and sales grey, as they
/// leave the balance alone), then the "Current Balance" line and filler
/// rows, and reports the balance through `Balance`. The figure is for
/// showing: the stored balance is written by `RecomputeBalances`, never from it.
///
/// Disbursement mode (the payment dialog) lists the invoices still owed
/// something, and those the edited payment (`setPaymentId`) pays, each with
/// its services, expenses and interest due. The dialog applies a payment
/// through the amounts-due operations (`GetAmountDue`, `UpdateAmountsDue`,
/// `ShowAmountsDue`), which work on the index of a listed row (grid row less 2).
///
/// A host sets the account and calls `ReFill(true, true)`; `CheckStatus`
/// requeries when the billing stamp moved. A failing query is shown to the
/// user and the grid keeps what it listed. `Edit` (a double-click) opens a
/// listed bill in the bill editor, a transaction in the payment dialog, and
/// starts a new bill on a blank row; `Add` (Insert) starts a new bill,
/// `AddPayment` a new transaction, `Delete` removes the current row.
class Invoice : public QWidget, public controls::DetailGrid {
    Q_OBJECT
public:
    /// `stamps` may be null: then `CheckStatus` never requeries.
    Invoice(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent = nullptr);
    ~Invoice() override;

    int AccountId() const { return m_accountId; }
    void setAccountId(int id) { m_accountId = id; }
    /// The payment whose application is edited (disbursement mode); 0 for none.
    int PaymentId() const { return m_paymentId; }
    void setPaymentId(int id) { m_paymentId = id; }
    bool IsDisbursement() const { return m_disbursement; }
    void setIsDisbursement(bool disbursement);
    /// Rows the last fill listed.
    int nNum() const { return int(m_rows.size()); }
    const QList<BillRow>& rows() const { return m_rows; }
    /// The balance the last fill summed (normal mode).
    Currency balance() const { return m_balance; }

    // DetailGrid
    /// Starts a new bill in the bill editor: dated now, an Invoice, with the
    /// account's income allocation, the arrangement's tax rates and its due
    /// days; after a save the grid prints or shows it when the editor was
    /// closed with "Save and Print" or "Save and View" (offered only with a
    /// report runner), then refills and selects it.
    void Add() override;
    /// A new transaction (a Payment of 0, "Thank You") in the payment dialog.
    void AddPayment();
    /// The current transaction (any row but a bill) in the payment dialog.
    void EditPayment();
    /// Opens the current row: a bill in the bill editor (after a save as
    /// `Add`), a transaction in the payment dialog; a blank row runs `Add`.
    void Edit() override;
    /// Deletes the current listed row after "Delete?" (and, for a bill,
    /// "Charges?": its charges back to pending or deleted) with everything
    /// hanging on it, in one transaction; a row another workstation deleted
    /// is told and nothing else is touched.
    void Delete() override;
    /// Prints bill `invid` of type `invtype`, or with `invid` 0 the bill of
    /// the current row, through the default reports of its type's group
    /// (at once with `printIt`, else in a report window); a type without
    /// reports or a group without defaults opens the report selection on
    /// the same bill.
    void tbPrint(int invid, int invtype, bool printIt);
    /// Opens the report selection on the bill of the current row.
    void tbSelectPrint();
    /// The bill the last tbPrint or tbSelectPrint offered: its name and id.
    int GetReportIDs(QStringList& asNames, QList<int>& alIDs) const;
    /// Without a runner nothing is printed.
    void setReportRunner(BillReportRunner runner) { m_reports = std::move(runner); }
    bool canPrint() const { return m_reports != nullptr; }
    void CheckStatus() override;
    void Clear() override;
    void ClearSelected() override;
    /// Reloads: with `newClient` nothing is kept selected and the latest rows
    /// are scrolled into view; with `requery` the rows are read anew, else the
    /// rows read last are listed again.
    void ReFill(bool newClient, bool requery) override;
    void AddCaptions() override;
    bool Enabled() const override { return isEnabled(); }
    void setEnabled(bool enabled) override { QWidget::setEnabled(enabled); }
    bool HasAccess() const override { return m_canModify; }
    int HelpContextIDKelv() const override { return m_helpContext; }
    void setHelpContextIDKelv(int id) override { m_helpContext = id; }
    /// The pop-up menu of the current row (normal mode): "&New Bill...",
    /// "&New Transaction...", "&Edit...", "&Remove" and "&Properties"; the
    /// right button over a row makes it current and opens it.
    void ShowMenu() override;
    QMenu* popup() const { return mnPopup; }
    /// The properties of the current listed row ("Billing").
    void showProperties();

    /// Lists the rows (reading them anew with `requery`); returns nNum. A
    /// failing query is shown and leaves the grid as it was.
    int FillGrid(bool requery);
    /// Writes the "Current Balance" line and raises `Balance` (normal mode).
    void writeBalance();

    // Amounts due (disbursement mode); `index` is a listed row's position.
    int GetID(int index) const;
    /// The index of the listed bill `id`; -1 when it is not listed.
    int FindIndexByID(int id) const;
    /// 0 services, 1 expenses, 2 interest due at `index`, rounded to the cent
    /// with a half going to the even digit; 0 for any other part or index.
    Currency GetAmountDue(int index, int part) const;
    /// Adds to the amounts due at `index`; the display is not touched.
    void UpdateAmountsDue(int index, Currency services, Currency expenses, Currency interest);
    /// Shows the amounts due at `index` less the given ones; the stored amounts stay.
    void ShowAmountsDue(int index, Currency services, Currency expenses, Currency interest);

    FlexGrid* grid() const { return gridInvoices; }
    /// The index of the current listed row; -1 when none is current.
    int currentIndex() const;

signals:
    /// The current row changed: whether the user may add rows, whether a
    /// listed row is current (and may be changed), its type code and index
    /// (-1 for none).
    void Valid(bool nAccess, bool bValid, const QString& type, int index);
    /// The balance the grid summed (normal mode).
    void Balance(Currency balance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rowChanged();
    void listRow(int gridRow, const BillRow& row);
    void refillAndSelect(int id);
    /// After the bill editor stored a bill: its reports when asked for, then
    /// the grid refilled with the bill selected.
    void afterBillSaved(const BillEditorResult& bill);
    /// The current row's bill as (id, type); nothing on a blank row, the
    /// balance line or an empty id.
    bool currentBill(int& id, int& type) const;
    void selectReportsFor(int id, int type);
    /// The bill GetReportIDs gives.
    void offerBill(int id);

    DBase& m_db;
    const shell::RecordAccess& m_access;
    ChangeStamps* m_stamps;
    FlexGrid* gridInvoices = nullptr;
    QMenu* mnPopup = nullptr;
    QAction* mnNewBill = nullptr;
    QAction* mnNewPayment = nullptr;
    QAction* mnEdit = nullptr;
    QAction* mnRemove = nullptr;
    QAction* mnPrint = nullptr;
    QAction* mnProperties = nullptr;
    QList<BillRow> m_rows;
    BillReportRunner m_reports;
    QStringList m_reportNames; ///< the bill the last print offered
    QList<int> m_reportIds;
    int m_accountId = 0;
    int m_paymentId = 0;
    bool m_disbursement = false;
    bool m_canModify = false;
    bool m_busy = false;
    QString m_currentId;
    QVariant m_loadStamp;
    Currency m_balance;
    int m_helpContext = 0;
};

} // namespace tavrell::billing

#pragma once

#include "billing/BillListing.h"
#include "controls/ui/DetailGrid.h"
#include "foundation/Currency.h"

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

/// Edits one retainer transaction of an account: `fundsId` 0 for a new one.
/// Returns the id of the saved row, 0 when the user cancelled.
using LedgerEntryEditor = std::function<int(QWidget* parent, int accountId, int fundsId)>;
/// Prints the receipt of a deposit: with the default receipt reports, or
/// (`select`) through the report selection.
using ReceiptPrinter = std::function<void(int fundsId, bool select)>;

/// The retainer ledger of one billing account: every row of table `funds`
/// by date with its debit or credit and the running balance, then the
/// "Current Balance" line and filler rows. It reports the balance it summed
/// through `Balance` (for showing; the stored balance is written by
/// `RecomputeBalances`) and what applies to the current row through `Valid`.
///
/// New and edited entries go through the payment dialog in retainer mode; `Delete` removes an entry with its mirror in
/// one transaction, checking the right to modify retainer transactions
/// itself. Receipts are offered for deposits only, and only when a receipt
/// printer is set. A failing query is shown and the grid keeps its rows.
class Ledger : public QWidget, public controls::DetailGrid {
    Q_OBJECT
public:
    /// `stamps` may be null: then `CheckStatus` never requeries.
    Ledger(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent = nullptr);
    ~Ledger() override;

    int AccountId() const { return m_accountId; }
    void setAccountId(int id) { m_accountId = id; }
    /// Replaces the payment dialog in retainer mode as the entry editor.
    void setEntryEditor(LedgerEntryEditor editor) { m_editor = std::move(editor); }
    void setReceiptPrinter(ReceiptPrinter printer) { m_receipts = std::move(printer); }
    const QList<LedgerRow>& rows() const { return m_rows; }

    // DetailGrid
    void Add() override;
    void Edit() override;
    void Delete() override;
    void CheckStatus() override;
    void Clear() override;
    void ClearSelected() override;
    /// Reloads: with `newClient` no entry stays selected and the latest rows
    /// are scrolled into view; with `requery` the rows are read anew.
    void ReFill(bool newClient, bool requery) override;
    void AddCaptions() override;
    bool Enabled() const override { return isEnabled(); }
    void setEnabled(bool enabled) override { QWidget::setEnabled(enabled); }
    bool HasAccess() const override { return m_canModify; }
    int HelpContextIDKelv() const override { return m_helpContext; }
    void setHelpContextIDKelv(int id) override { m_helpContext = id; }
    void ShowMenu() override;

    /// Lists the rows (reading them anew with `requery`); returns their count.
    int FillGrid(bool requery);
    /// Writes the running balances and the "Current Balance" line; raises `Balance`.
    void writeBalance();
    /// The receipt of the selected deposit: default reports, or the selection.
    void tbPrint();
    void tbSelectPrint();
    /// Shows the properties of the selected entry.
    void showProperties();
    /// Selects the entry `id` (the first entry when it is not listed).
    void selectEntry(int id);

    FlexGrid* grid() const { return gridLedger; }
    QMenu* popup() const { return mnPopup; }
    /// The id of the selected entry; 0 when no entry is selected.
    int selectedId() const;

signals:
    /// The user may add entries; may edit or delete the selected row; a
    /// receipt can be printed for it.
    void Valid(bool nAccess, bool bEnable, bool bReceipt);
    void Balance(Currency balance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rowChanged();
    void printReceipt(bool select);

    DBase& m_db;
    const shell::RecordAccess& m_access;
    ChangeStamps* m_stamps;
    FlexGrid* gridLedger = nullptr;
    QMenu* mnPopup = nullptr;
    QAction* mnNew = nullptr;
    QAction* mnEdit = nullptr;
    QAction* mnDelete = nullptr;
    QAction* mnProperties = nullptr;
    LedgerEntryEditor m_editor;
    ReceiptPrinter m_receipts;
    QList<LedgerRow> m_rows;
    /// The retainer after each of m_rows and at the end (`runningRetainer`).
    QList<std::optional<Currency>> m_running{Currency()};
    int m_accountId = 0;
    bool m_canModify = false;
    bool m_filling = false;
    QString m_lastId;
    QVariant m_stamp;
    int m_helpContext = 0;
};

} // namespace tavrell::billing

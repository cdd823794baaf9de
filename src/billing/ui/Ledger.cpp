/*
 * Shows the retainer entries of one account in a grid and lets the user add, edit and delete them
 * and print receipts. Rows travel in two steps: FillGrid reads and sums them into m_rows and
 * m_running and lists them, then writeBalance adds the running figures and the balance line, so it
 * must come second; ReFill keeps that order. m_filling is held while rows are rebuilt, since the
 * grid's row signals would otherwise reach rowChanged half way. rowChanged turns the current row
 * into menu states and the Valid signal, and the commands find their entry through the id column.
 */
#include "billing/ui/Ledger.h"

#include "billing/BillingLookups.h"

#include "billing/ui/BillingMessages.h"

#include "billing/BillingRefusal.h"
#include "billing/BillingRows.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingGrid.h"
#include "billing/ui/frmPayment.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/GridRows.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/ui/FlexGrid.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/frmProperties.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace tavrell::billing {

namespace {

// The values are the grid's column numbers. LedgerColumns is their count, 7, which LedgerWidths
// and the captions in AddCaptions must match entry for entry.
enum LedgerColumn { LedgerId, LedgerDate, LedgerType, LedgerMemo, LedgerDebit, LedgerCredit, LedgerBalance, LedgerColumns };

// The id column is one unit wide: it is there for the commands to read back, not for the user.
const QList<int> LedgerWidths{1, 975, 1400, 2600, 850, 850, RestOfWidth};

// Restores the cursor however the command ends.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so this set needs exactly one restore. A copy would
    // restore a second time, hence the deleted copy operations.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// `db` and `access` are held by reference, in the members and in the default editor, so both must
// outlive the widget.
Ledger::Ledger(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent)
    : QWidget(parent), m_db(db), m_access(access), m_stamps(stamps)
{
    // Read once: a right granted or withdrawn later does not reach m_canModify while this widget
    // lives.
    m_canModify = access.hasRight(Right::ModifyRetainerTransactions);
    m_editor = [&db, &access, stamps](QWidget* parent, int accountId, int fundsId) {
        return EditRetainerTransaction(db, access, stamps, parent, accountId, fundsId);
    };
    gridLedger = new FlexGrid(this);
    gridLedger->setObjectName(QStringLiteral("gridLedger"));
    layOutBillingGrid(*gridLedger, LedgerWidths);
    AddCaptions();

    mnPopup = new QMenu(this);
    mnNew = mnPopup->addAction(QStringLiteral("&New..."), this, [this] { Add(); });
    mnEdit = mnPopup->addAction(QStringLiteral("&Edit..."), this, [this] { Edit(); });
    mnDelete = mnPopup->addAction(QStringLiteral("&Delete"), this, [this] { Delete(); });
    mnPopup->addSeparator();
    mnProperties = mnPopup->addAction(QStringLiteral("&Properties"), this, [this] { showProperties(); });

    // Keys arrive at the grid itself but mouse events at its viewport, so eventFilter has to watch
    // both.
    gridLedger->installEventFilter(this);
    keepTopRowWholeAsRangeChanges(*gridLedger);
    gridLedger->viewport()->installEventFilter(this);
    connect(gridLedger, &QTableWidget::currentCellChanged, this, [this] { rowChanged(); });
    connect(gridLedger, &QTableWidget::cellDoubleClicked, this, [this] {
        // The grid stays disabled while the editor is open, which costs it the keyboard focus;
        // that is why the focus is set again afterwards.
        gridLedger->setEnabled(false);
        if (gridLedger->Rows() > 2 && m_canModify)
            Edit();
        gridLedger->setEnabled(true);
        gridLedger->setFocus();
    });
}

Ledger::~Ledger() = default;

void Ledger::AddCaptions()
{
    const QStringList captions{QString(),           QStringLiteral("Date"),  QStringLiteral("Type"),
                               QStringLiteral("Memo"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                               QStringLiteral("Balance")};
    for (int c = 0; c < LedgerColumns; ++c)
        gridLedger->setTextMatrix(0, c, captions[c]);
    fitCaptions(*gridLedger, LedgerDate);
    // The grid fills this widget: the window around is kept wide enough for it.
    setMinimumWidth(gridLedger->minimumWidth());
}

// Cuts the grid alone. m_rows and m_running stay, so a later fill without `requery` lists the same
// entries again.
void Ledger::Clear()
{
    cutToHeader(*gridLedger);
}

// Row 0 is the header row, which lies before FirstListedRow, so selectedId then gives 0.
void Ledger::ClearSelected()
{
    gridLedger->setRow(0);
}

// Without `requery` the entries of the last good read are listed again and no query runs. After a
// failure the count returned is that of the entries still held.
int Ledger::FillGrid(bool requery)
{
    if (requery) {
        // Read and summed before anything is cut, so that a failing query, or
        // entries adding up to more than the office can hold, leave the grid
        // as it was.
        QList<LedgerRow> rows;
        try {
            rows = ReadLedger(m_db, m_accountId);
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly | vbExclamation);
            return int(m_rows.size());
        }
        // One figure follows each entry and a closing one ends the list, so last() exists even for
        // an account without entries. Only a missing closing figure stops the fill; a missing one
        // on the way is shown blank by writeBalance.
        QList<std::optional<Currency>> running = runningRetainer(rows);
        if (!running.last()) {
            AppMsgBox(balancePastTheRangeText(m_db, m_accountId, false), vbOKOnly | vbExclamation);
            return int(m_rows.size());
        }
        m_rows = rows;
        m_running = running;
    }
    // The former value is put back rather than false, because ReFill calls this with the flag
    // already set and needs it to stay set.
    const bool wasFilling = m_filling;
    m_filling = true;
    FlexGrid& g = *gridLedger;
    cutToHeader(g);
    g.setRows(FirstListedRow + int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const LedgerRow& row = m_rows[i];
        const int r = FirstListedRow + i;
        g.setRowHeight(r, listedRowHeight());
        g.setTextMatrix(r, LedgerId, QString::number(row.id));
        g.setTextMatrix(r, LedgerDate, FormatFieldValue(QVariant(row.date), FieldType::Date));
        g.setTextMatrix(r, LedgerType, FundsTypeName(row.type));
        g.setTextMatrix(r, LedgerMemo, row.memo);
        // The amount goes to one side and the other side is blanked, so an entry never shows in
        // both columns. The balance cell stays empty until writeBalance.
        g.setTextMatrix(r, isCredit(row.type) ? LedgerCredit : LedgerDebit, amountText(row.amount));
        g.setTextMatrix(r, isCredit(row.type) ? LedgerDebit : LedgerCredit, QString());
        g.setTextMatrix(r, LedgerBalance, QString());
        for (int c : {LedgerDate, LedgerDebit, LedgerCredit})
            alignCell(g, r, c, Qt::AlignRight);
        for (int c : {LedgerType, LedgerMemo, LedgerBalance})
            alignCell(g, r, c, Qt::AlignLeft);
    }
    m_filling = wasFilling;
    PadGridRows(g, 1);
    return int(m_rows.size());
}

// Needs the rows FillGrid has just laid out: entry i of m_rows must sit at grid row FirstListedRow
// + i.
void Ledger::writeBalance()
{
    const bool wasFilling = m_filling;
    m_filling = true;
    // A running figure past what the office can hold on the way shows no amount.
    const QList<std::optional<Currency>>& running = m_running;
    for (int i = 0; i < m_rows.size(); ++i)
        gridLedger->setTextMatrix(FirstListedRow + i, LedgerBalance, running[i] ? amountText(*running[i]) : QString());
    // The balance line takes the first filler row. When there is none, a row is appended, so that
    // no entry is overwritten.
    int row = firstFillerRow(*gridLedger);
    if (row < 0) {
        row = gridLedger->Rows();
        gridLedger->setRows(row + 1);
        gridLedger->setRowHeight(row, listedRowHeight());
    }
    // FillGrid never stores sums without a closing figure, and m_running starts with a single
    // zero, so the fallback to zero is just a guard.
    writeBalanceLine(*gridLedger, row, {LedgerId}, LedgerDate, LedgerMemo, LedgerBalance, running.last().value_or(Currency()));
    emit Balance(running.last().value_or(Currency()));
    m_filling = wasFilling;
}

void Ledger::ReFill(bool newClient, bool requery)
{
    WaitCursor wait;
    // No row id has been noted yet, as before the first fill, so there is no selection to carry
    // over.
    if (m_lastId.isEmpty())
        newClient = true;
    if (newClient) {
        gridLedger->setTopRow(1);
        m_lastId = FillerRowId;
    } else {
        // Taken before FillGrid cuts the rows, as the grid no longer holds the id afterwards.
        m_lastId = gridLedger->TextMatrix(gridLedger->Row(), LedgerId);
    }
    gridLedger->setUpdatesEnabled(false);
    m_filling = true;
    const int count = FillGrid(requery);
    // The stamp belongs to the data now listed; CheckStatus compares with it to see whether
    // billing data moved since.
    if (m_stamps)
        m_stamp = m_stamps->GetDataChanged(ChangeKind::Billing);
    // Must be cleared before the closing rowChanged, which returns at once while the flag is set
    // and would then emit no Valid.
    m_filling = false;
    AddCaptions();
    writeBalance();
    fitListedTexts(*gridLedger, {LedgerType, LedgerDebit, LedgerCredit});
    ShadeGridRows(*gridLedger, LedgerBalance, false);
    gridLedger->setUpdatesEnabled(true);
    if (isListedId(m_lastId)) {
        m_lastId = BalanceLineId;
        SelectRowByID(*gridLedger, m_lastId, QString(), 0);
        rowChanged();
    } else {
        // No entry is chosen after the fill: the host's Edit and Delete must
        // not stay as the tab or the account shown before left them.
        ClearSelected();
        // Scrolls towards the latest entries: with 10 entries the top row becomes 7, with 5 it
        // becomes 5.
        if (count > 0)
            gridLedger->setTopRow(count < 6 ? count : count - 3);
        rowChanged();
    }
}

void Ledger::CheckStatus()
{
    if (m_stamps && m_stamps->GetDataChanged(ChangeKind::Billing) != m_stamp)
        ReFill(false, true);
    // Runs even when nothing was requeried, so the host gets a fresh Valid on every check.
    rowChanged();
}

// Header, filler and balance rows all give 0, which the callers take as no entry.
int Ledger::selectedId() const
{
    const int row = gridLedger->Row();
    const QString id = gridLedger->TextMatrix(row, LedgerId);
    return row >= FirstListedRow && isListedId(id) ? id.toInt() : 0;
}

// Menu states and Valid are worked out together here, so that the menu and the host's buttons
// agree. An empty editor disables New and Edit but leaves Delete.
void Ledger::rowChanged()
{
    if (m_filling)
        return;
    mnNew->setEnabled(m_canModify && m_editor != nullptr);
    const int id = selectedId();
    bool receipt = false;
    if (id != 0) {
        for (const LedgerRow& r : m_rows)
            if (r.id == id)
                receipt = FundsType(r.type) == FundsType::Deposit && m_receipts != nullptr;
    }
    mnEdit->setEnabled(id != 0 && m_canModify && m_editor != nullptr);
    mnDelete->setEnabled(id != 0 && m_canModify);
    mnProperties->setEnabled(id != 0);
    emit Valid(m_canModify, id != 0 && m_canModify, receipt);
    // The header row is not noted, so ClearSelected leaves the last noted id in place.
    if (gridLedger->Row() >= FirstListedRow)
        m_lastId = gridLedger->TextMatrix(gridLedger->Row(), LedgerId);
}

void Ledger::selectEntry(int id)
{
    SelectRowByID(*gridLedger, QString::number(id), QString(), 0);
    rowChanged();
}

void Ledger::Add()
{
    if (!m_canModify || !m_editor)
        return;
    const int id = m_editor(this, m_accountId, 0);
    if (id == 0)
        return;
    // The new entry has no grid row until the refill, so it can be selected only after it.
    ReFill(false, true);
    selectEntry(id);
}

void Ledger::Edit()
{
    const int row = gridLedger->Row();
    const QString key = gridLedger->TextMatrix(row, LedgerId);
    if (row < FirstListedRow || key.isEmpty() || key == BalanceLineId)
        return;
    // A blank row stands for a new entry. This comes before the test of rights because Add makes
    // the same test itself.
    if (key == FillerRowId) {
        Add();
        return;
    }
    if (!m_canModify || !m_editor)
        return;
    if (m_editor(this, m_accountId, key.toInt()) == 0)
        return;
    ReFill(false, true);
    selectEntry(key.toInt());
}

void Ledger::Delete()
{
    const int id = selectedId();
    if (id == 0 || !m_canModify)
        return;
    if (AppMsgBox(QStringLiteral("Are you sure you want to delete this retainer transaction?"), vbYesNo,
                  QStringLiteral("Delete?")) != vbYes)
        return;
    // Three outcomes: no value means the deletion failed and nothing more is done; false means the
    // entry was already gone; true means it was deleted. The last two both refill, as the list is
    // out of date either way.
    const std::optional<bool> deleted = deleteOrSay([&] { return DeleteLedgerEntry(m_db, m_access, id); });
    if (!deleted)
        return;
    if (!*deleted)
        AppMsgBox(QStringLiteral("This retainer transaction no longer exists."), vbOKOnly | vbExclamation);
    // Set before ReFill, which then notes the new stamp, so this widget's own deletion does not
    // cause another requery in CheckStatus.
    if (m_stamps)
        m_stamps->SetDataChanged(ChangeKind::Billing);
    ReFill(false, true);
}

void Ledger::showProperties()
{
    const int id = selectedId();
    if (id == 0)
        return;
    try {
        // Reads the stored row anew instead of using m_rows; an entry deleted meanwhile gives no
        // record and no window opens.
        auto rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM funds WHERE id = ?"), {id});
        if (!rs->eof())
            shell::ShowRecordProperties(*rs, QStringLiteral("Ledger"), m_access, this);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
}

void Ledger::printReceipt(bool select)
{
    const int id = selectedId();
    if (id == 0 || !m_receipts)
        return;
    // The type is tested again here, because the host can call the print commands whatever Valid
    // last said.
    for (const LedgerRow& r : m_rows)
        if (r.id == id && FundsType(r.type) == FundsType::Deposit)
            m_receipts(id, select);
}

void Ledger::tbPrint()
{
    printReceipt(false);
}

void Ledger::tbSelectPrint()
{
    printReceipt(true);
}

void Ledger::ShowMenu()
{
    rowChanged();
    mnPopup->popup(QCursor::pos());
}

bool Ledger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridLedger->viewport()) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::RightButton) {
            gridLedger->setFocus();
            const int row = gridLedger->rowAt(me->position().toPoint().y());
            if (row >= 0) {
                // rowAt counts from the first row below the header, the grid's own numbering from
                // the header, so table row 0 is grid row 1.
                SelectGridRow(*gridLedger, row + 1);
                rowChanged();
            }
            return true;
        }
        // The press has already made the row current; the menu opens on release, after rowChanged
        // has set its entries for that row.
        if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::RightButton) {
            rowChanged();
            mnPopup->popup(gridLedger->viewport()->mapToGlobal(me->position().toPoint()));
            return true;
        }
    }
    if (watched == gridLedger && event->type() == QEvent::KeyRelease) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Delete: Delete(); return true;
        case Qt::Key_Home: SelectRowAtTop(*gridLedger, FirstListedRow); rowChanged(); return true;
        case Qt::Key_End: SelectLastRow(*gridLedger, 0); rowChanged(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Ledger::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ResizeGrid(width(), height(), *gridLedger);
    // Fitting the filler rows adds or removes rows, and the row signals this may raise must not be
    // taken for a choice by the user.
    const bool wasFilling = m_filling;
    m_filling = true;
    fitFillerRows(*gridLedger);
    m_filling = wasFilling;
}

} // namespace tavrell::billing

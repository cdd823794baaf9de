/*
 * Shows a billing account's bills and payments in a grid with a balance line, or, in disbursement
 * mode, its open bills with the services, expenses and interest still due. ReFill drives the
 * display: FillGrid reads the rows into m_rows and lists them in the same order, then writeBalance
 * adds the sum. The account id has to be set before that. Adding, editing and deleting run a
 * dialog or an operation and then refill. rowChanged turns the current row into menu states and
 * the Valid signal, and m_busy silences it while the grid is being rebuilt.
 */
#include "billing/ui/Invoice.h"

#include "reports/model/ReportKinds.h"

#include "billing/ui/frmInvoice.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRows.h"
#include "billing/BillSetup.h"
#include "billing/BillingLookups.h"
#include "billing/ui/BillingMessages.h"
#include "billing/ui/frmPayment.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingGrid.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/GridRows.h"
#include "foundation/Kinds.h"
#include "foundation/Twips.h"
#include "foundation/ui/FlexGrid.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/frmProperties.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace tavrell::billing {

namespace {

// The order is shared with both width lists and the captions, which are indexed by these values.
// ColId and ColType carry data for the code rather than for the user. In disbursement mode
// ColMailed, ColAmount and ColInterest hold the services, expenses and interest due.
enum InvoiceColumn { ColId, ColType, ColDate, ColTypeName, ColMemo, ColMailed, ColAmount, ColInterest, InvoiceColumns };

// One width per InvoiceColumn; 0 hides a column. RestOfWidth marks the column that takes up the
// remaining space: the amount here, the interest in DisbursementWidths.
const QList<int> NormalWidths{1, 0, 975, 1900, 2150, 700, RestOfWidth, 0};
const QList<int> DisbursementWidths{1, 0, 975, 0, 900, 1600, 1500, RestOfWidth};

// Draws a small envelope: a rectangle, and two lines from its upper corners that meet at (8, 6) as
// the flap.
QIcon mailPicture()
{
    QPixmap pm(16, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(255, 255, 240));
    p.drawRect(0, 0, 15, 11);
    p.drawLine(0, 0, 8, 6);
    p.drawLine(15, 0, 8, 6);
    return QIcon(pm);
}

} // namespace

Invoice::Invoice(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent)
    : QWidget(parent), m_db(db), m_access(access), m_stamps(stamps)
{
    // The right is read once, when the list is made; the menu, the keys and the double click go by
    // this copy.
    m_canModify = access.hasRight(Right::ModifyInvoicesAndTransactions);
    gridInvoices = new FlexGrid(this);
    gridInvoices->setObjectName(QStringLiteral("gridInvoices"));
    layOutBillingGrid(*gridInvoices, NormalWidths);
    AddCaptions();
    mnPopup = new QMenu(this);
    mnNewBill = mnPopup->addAction(QStringLiteral("&New Bill..."), this, [this] { Add(); });
    mnNewPayment = mnPopup->addAction(QStringLiteral("&New Transaction..."), this, [this] { AddPayment(); });
    mnEdit = mnPopup->addAction(QStringLiteral("&Edit..."), this, [this] { Edit(); });
    mnRemove = mnPopup->addAction(QStringLiteral("&Remove"), this, [this] { Delete(); });
    mnPrint = mnPopup->addAction(QStringLiteral("&Print..."), this, [this] { tbPrint(0, 0, false); });
    mnPopup->addSeparator();
    mnProperties = mnPopup->addAction(QStringLiteral("&Properties"), this, [this] { showProperties(); });
    // Two filters are needed because Qt delivers key events to the grid itself but mouse events to
    // its viewport.
    gridInvoices->installEventFilter(this);
    keepTopRowWholeAsRangeChanges(*gridInvoices);
    gridInvoices->viewport()->installEventFilter(this);
    connect(gridInvoices, &QTableWidget::currentCellChanged, this, [this] { rowChanged(); });
    connect(gridInvoices, &QTableWidget::cellDoubleClicked, this, [this] {
        // The grid is disabled while the editor is open, so it takes no further clicks, and gets
        // the focus back afterwards because disabling it took the focus away.
        if (gridInvoices->Rows() > 2 && m_canModify && !m_disbursement) {
            gridInvoices->setEnabled(false);
            Edit();
            gridInvoices->setEnabled(true);
            gridInvoices->setFocus();
        }
    });
}

Invoice::~Invoice() = default;

// Chooses the editor by the current row: a blank row starts a new bill, a bill type opens the bill
// editor and another type goes to EditPayment. The balance line has no index and does nothing.
void Invoice::Edit()
{
    if (m_disbursement)
        return;
    const int row = gridInvoices->Row();
    // A blank row below the listed ones starts a new bill.
    if (row >= FirstListedRow && gridInvoices->TextMatrix(row, ColId) == QStringLiteral("0")) {
        Add();
        return;
    }
    const int index = currentIndex();
    if (index < 0)
        return;
    if (!isBillType(InvoiceType(m_rows[index].type))) {
        EditPayment();
        return;
    }
    const BillEditorResult edited = EditBill(sessionChargeContext(m_db, m_access, m_stamps), m_rows[index].id, this,
                                             canPrint());
    if (!edited.saved) {
        // Charges added or changed from the bill are the account's own.
        CheckStatus();
        return;
    }
    afterBillSaved(edited);
}

void Invoice::afterBillSaved(const BillEditorResult& bill)
{
    // The bill just saved, by its id: the current row is another one (or,
    // for a new bill, none the grid lists yet).
    if (bill.report)
        tbPrint(bill.id, int(bill.type), bill.print);
    // The refill comes after printing and also moves the selection to the saved bill, which is why
    // tbPrint is given the id and type instead of reading the current row.
    refillAndSelect(bill.id);
}

// Prepares an unsaved invoice record with its defaults and hands it to the bill dialog. Without an
// account, without the right to modify, or in disbursement mode it does nothing.
void Invoice::Add()
{
    if (m_disbursement || !m_canModify || m_accountId == 0)
        return;
    // The bill starts from the balance the grid sums: summed afresh, so that
    // what another workstation entered since the grid was filled counts in
    // the previous balance the bill shows and stores.
    ReFill(false, true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // These record sets are declared outside the lambda because the dialog gets plain pointers to
    // them: they must live until ShowForm has returned.
    std::unique_ptr<RecSet> bill;
    BillSetupRow setup;
    std::unique_ptr<RecSet> last;
    const bool opened = doOrSay([&] {
        // The account's income allocation and the arrangement in force give
        // the new bill its defaults.
        auto account = m_db.OpenRecordset(
            QStringLiteral("SELECT allochow, alloc1, alloc2, alloc3, percent1, percent2, percent3 FROM files "
                           "WHERE id = ?"),
            {m_accountId});
        setup = OpenBillSetup(m_db, m_accountId, BillSetupOf::InForce);
        last = OpenPrevInvoice(m_db, m_accountId, 0, QDate());
        // The id -1 is meant to match no bill: the query supplies the columns, and AddNew starts
        // the new record in them.
        bill = m_db.OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {-1});
        const QDateTime now = QDateTime::currentDateTime();
        bill->AddNew();
        bill->setCols(QStringLiteral("Date"), now);
        bill->setCols(QStringLiteral("Pertains"), QString());
        bill->setCols(QStringLiteral("AccId"), m_accountId);
        bill->setCols(QStringLiteral("UserID"), m_access.userId());
        bill->setCols(QStringLiteral("type"), int(InvoiceType::Invoice));
        bill->setCols(QStringLiteral("Total"), QVariant::fromValue(Currency()));
        if (!account->eof())
            for (const char* c : {"allochow", "alloc1", "alloc2", "alloc3", "percent1", "percent2", "percent3"})
                bill->setCols(QString::fromLatin1(c), account->Cols(QString::fromLatin1(c)));
        const RecSet& terms = *setup.cursor;
        // The arrangement's "due" is a number of days: with 30, a bill made on 1 March falls due
        // on 31 March. Without an arrangement row the bill is due the same day and both taxes
        // start at zero.
        bill->setCols(QStringLiteral("dueDate"), now.addDays(terms.eof() ? 0 : terms.Cols(QStringLiteral("due")).toInt()));
        for (const char* c : {"SalesTax", "servTax"})
            bill->setCols(QString::fromLatin1(c),
                          terms.eof() ? QVariant::fromValue(Currency()) : terms.Cols(QString::fromLatin1(c)));
    });
    // doOrSay has already told the user why, so here the wait cursor is taken down and no dialog
    // opens.
    if (!opened) {
        QApplication::restoreOverrideCursor();
        return;
    }
    frmInvoice dialog(sessionChargeContext(m_db, m_access, m_stamps), this);
    dialog.ShowForm({.rs = *bill, .isNew = true, .setup = setup.cursor.get(), .last = last.get(),
                     .accountBalance = m_balance, .reports = canPrint()});
    QApplication::restoreOverrideCursor();
    if (dialog.bCanceled) {
        // Charges added from the dialog stay pending.
        CheckStatus();
        return;
    }
    afterBillSaved(dialog.result());
}

void Invoice::AddPayment()
{
    if (m_disbursement || !m_canModify || m_accountId == 0)
        return;
    // The entry's id is left at its default, since there is no stored payment yet; the dialog
    // reports the new id in saved, which is then used to select the row.
    PaymentEntry e;
    e.type = int(InvoiceType::Payment);
    e.accountId = m_accountId;
    e.date = QDateTime::currentDateTime();
    e.memo = QStringLiteral("Thank You");
    frmPayment dialog(m_db, m_access, m_stamps, this);
    if (dialog.ShowForm(e))
        refillAndSelect(dialog.saved.id);
}

// Opens the payment dialog on the current row if it is not a bill. The entry carries the row's id,
// type and date with the account; the row's memo is not passed.
void Invoice::EditPayment()
{
    const int index = currentIndex();
    if (m_disbursement || index < 0 || isBillType(InvoiceType(m_rows[index].type)))
        return;
    PaymentEntry e;
    e.id = m_rows[index].id;
    e.accountId = m_accountId;
    e.type = m_rows[index].type;
    e.date = m_rows[index].date;
    frmPayment dialog(m_db, m_access, m_stamps, this);
    if (dialog.ShowForm(e))
        refillAndSelect(e.id);
}

// Rereads the list and makes the row with this id current. If the id is not among the rows read,
// the selection that ReFill left stays in place.
void Invoice::refillAndSelect(int id)
{
    ReFill(false, true);
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) {
            // The current cell is the hidden id column, which the view never
            // scrolls to: the row is brought into view here.
            SelectGridRow(*gridInvoices, FirstListedRow + i);
            EnsureRowVisible(*gridInvoices);
            rowChanged();
            return;
        }
}

// Deletes the current row after confirmation. For a bill a second question settles what becomes of
// its charges; a payment skips it and passes ReturnToPending.
void Invoice::Delete()
{
    const int index = currentIndex();
    if (m_disbursement || index < 0 || !m_canModify)
        return;
    // A copy, so that the id and type asked about remain the ones deleted even if m_rows is
    // replaced while a message box is open.
    const BillRow row = m_rows[index];
    if (AppMsgBox(QStringLiteral("Are you sure you want to delete this billing transaction?"), vbYesNo,
                  QStringLiteral("Delete?")) != vbYes)
        return;
    BillCharges charges = BillCharges::ReturnToPending;
    if (isBillType(InvoiceType(row.type))) {
        // No deletes the charges for good: Escape or closing the box stops the
        // delete instead of answering No.
        const int answer = AppMsgBox(QStringLiteral("Do you want to move the charges for this record to Pending "
                                                    "Charges?  If you press No, they will be deleted."),
                                     vbYesNoCancel, QStringLiteral("Charges?"));
        if (answer == vbCancel)
            return;
        if (answer != vbYes)
            charges = BillCharges::Delete;
    }
    const std::optional<bool> deleted =
        deleteOrSay([&] { return DeleteBillingEntry(m_db, m_access, row.id, charges); });
    // Empty means the delete was refused and the user was told, so the grid stays. False means the
    // row was already gone: the user is told, and the refill below removes it from the list.
    if (!deleted)
        return;
    if (!*deleted)
        AppMsgBox(QStringLiteral("This billing transaction no longer exists."), vbOKOnly | vbExclamation);
    // Set before the refill, so that ReFill records the new stamp as its own; in the other order
    // the next CheckStatus would read everything again.
    if (m_stamps)
        m_stamps->SetDataChanged(ChangeKind::Billing);
    ReFill(false, true);
}

// Switches the grid to the columns for distributing a payment over open bills. The date column is
// not touched, as its width is 975 in both lists. The rows are not reread here, so a ReFill has to
// follow for them to match the mode.
void Invoice::setIsDisbursement(bool disbursement)
{
    m_disbursement = disbursement;
    if (disbursement) {
        // The normal widths are not restored when the mode is set back.
        setBillingColumnWidth(*gridInvoices, ColTypeName, 0);
        for (int c = ColMemo; c < InvoiceColumns; ++c)
            setBillingColumnWidth(*gridInvoices, c, DisbursementWidths[c]);
        gridInvoices->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    AddCaptions();
}

void Invoice::AddCaptions()
{
    const QStringList captions = m_disbursement
        ? QStringList{QString(), QString(), QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Bill #"),
                      QStringLiteral("Services Balance"), QStringLiteral("Expenses Bal."), QStringLiteral("Interest Bal.")}
        : QStringList{QString(), QString(), QStringLiteral("Date"), QStringLiteral("Type"),
                      QStringLiteral("Memo/Bill #"), QStringLiteral("Billed"), QStringLiteral("Amount"), QString()};
    // Row 0 is the caption row; the blank captions belong to columns that are hidden in that mode.
    for (int c = 0; c < InvoiceColumns; ++c)
        gridInvoices->setTextMatrix(0, c, captions[c]);
    fitCaptions(*gridInvoices, ColDate);
    // The grid fills this widget: the window around is kept wide enough for it.
    setMinimumWidth(gridInvoices->minimumWidth());
}

void Invoice::Clear()
{
    cutToHeader(*gridInvoices);
}

// Row 0 is the caption row, so currentIndex gives -1 and no bill counts as selected.
void Invoice::ClearSelected()
{
    gridInvoices->setRow(0);
}

// Rebuilds the grid from m_rows and returns the number of rows. With requery the rows are read
// from the database first; without it the rows in memory are drawn again, including amounts
// changed by UpdateAmountsDue. After a failed read the return value is the old count.
int Invoice::FillGrid(bool requery)
{
    if (requery) {
        // Read and summed before anything is cut, so that a failing query, or
        // rows adding up to more than the office can hold, leave the grid as it was.
        QList<BillRow> rows;
        try {
            rows = m_disbursement ? ReadOpenBills(m_db, m_accountId, m_paymentId) : ReadBills(m_db, m_accountId);
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly | vbExclamation);
            return nNum();
        }
        std::optional<Currency> balance;
        // billsBalance gives no value when the sum leaves the range of money. Open bills are not
        // summed, so in disbursement mode m_balance becomes zero.
        if (!m_disbursement && !(balance = billsBalance(rows))) {
            AppMsgBox(balancePastTheRangeText(m_db, m_accountId, true), vbOKOnly | vbExclamation);
            return nNum();
        }
        m_rows = rows;
        m_balance = balance.value_or(Currency());
    }
    // The flag is saved and put back rather than cleared, because ReFill has set it already and
    // still needs it. Without it, rowChanged could run on a half-built grid.
    const bool wasBusy = m_busy;
    m_busy = true;
    cutToHeader(*gridInvoices);
    gridInvoices->setRows(FirstListedRow + nNum());
    for (int i = 0; i < nNum(); ++i)
        listRow(FirstListedRow + i, m_rows[i]);
    if (!m_disbursement)
        PadGridRows(*gridInvoices, 1);
    m_busy = wasBusy;
    return nNum();
}

// Writes one record into grid row r, which counts the caption row. QTableWidget's item() does not
// count it, so the cell of grid row 1 is item row 0, hence r - 1 below.
void Invoice::listRow(int r, const BillRow& row)
{
    FlexGrid& g = *gridInvoices;
    g.setRowHeight(r, listedRowHeight());
    g.setTextMatrix(r, ColId, QString::number(row.id));
    g.setTextMatrix(r, ColType, QString::number(row.type));
    g.setTextMatrix(r, ColDate, FormatFieldValue(QVariant(row.date), FieldType::Date));
    alignCell(g, r, ColDate, Qt::AlignRight);
    g.setTextMatrix(r, ColTypeName, InvoiceTypeName(row.type));
    g.setTextMatrix(r, ColMemo, row.memo);
    // The three amounts due take the places of the mailed mark, the amount and the hidden interest
    // column, so nothing after this block applies to open bills.
    if (m_disbursement) {
        g.setTextMatrix(r, ColMailed, amountText(row.servicesDue));
        g.setTextMatrix(r, ColAmount, amountText(row.expensesDue));
        g.setTextMatrix(r, ColInterest, amountText(row.interestDue));
        return;
    }
    g.setTextMatrix(r, ColMailed, QString());
    if (showsMailed(row)) {
        g.item(r - 1, ColMailed)->setIcon(mailPicture());
        g.item(r - 1, ColMailed)->setToolTip(QStringLiteral("Mailed"));
    }
    g.setTextMatrix(r, ColAmount, amountText(shownAmount(row)));
    if (shownGrey(row.type))
        g.item(r - 1, ColAmount)->setForeground(QColor(192, 192, 192));
}

// Puts the balance into the first filler row below the bills, or into a row added at the end if
// there is none, and announces it through the Balance signal.
void Invoice::writeBalance()
{
    const bool wasBusy = m_busy;
    m_busy = true;
    int row = firstFillerRow(*gridInvoices);
    if (row < 0) {
        row = gridInvoices->Rows();
        gridInvoices->setRows(row + 1);
        gridInvoices->setRowHeight(row, listedRowHeight());
    }
    writeBalanceLine(*gridInvoices, row, {ColId, ColType}, ColDate, ColMemo, ColAmount, m_balance);
    emit Balance(m_balance);
    m_busy = wasBusy;
}

// Redraws the list, rereading it if requery is set. newClient means another account's list, so no
// earlier row is remembered; the first fill counts as one too, since m_currentId is still empty
// then.
void Invoice::ReFill(bool newClient, bool requery)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_currentId.isEmpty())
        newClient = true;
    if (newClient) {
        gridInvoices->setTopRow(1);
        m_currentId = FillerRowId;
    } else {
        m_currentId = gridInvoices->TextMatrix(gridInvoices->Row(), ColId);
    }
    gridInvoices->setUpdatesEnabled(false);
    m_busy = true;
    FillGrid(requery);
    // Kept for CheckStatus, which rereads once the billing stamp differs from this one.
    if (m_stamps)
        m_loadStamp = m_stamps->GetDataChanged(ChangeKind::Billing);
    m_busy = false;
    AddCaptions();
    // Tells listeners that no row is selected, until a row change announces one.
    emit Valid(m_canModify, false, QStringLiteral("False"), -1);
    if (!m_disbursement) {
        writeBalance();
        fitListedTexts(*gridInvoices, {ColTypeName});
        ShadeGridRows(*gridInvoices, ColAmount, false);
    }
    gridInvoices->setUpdatesEnabled(true);
    if (isListedId(m_currentId) || m_disbursement) {
        m_currentId = BalanceLineId;
        SelectRowByID(*gridInvoices, m_currentId, QString(), 0);
        rowChanged();
    } else if (nNum() > 0) {
        gridInvoices->setRow(0);
        // Scrolls towards the end of the list, where the last rows and the balance are: 12 rows
        // put row 9 at the top, 4 rows put row 4 there.
        gridInvoices->setTopRow(nNum() > 5 ? nNum() - 3 : nNum());
    }
    QApplication::restoreOverrideCursor();
}

// Rereads the list if billing data changed since the last fill, then refreshes the menu and the
// Valid signal in either case. Without change stamps the list is not reread here.
void Invoice::CheckStatus()
{
    if (m_stamps && m_stamps->GetDataChanged(ChangeKind::Billing) != m_loadStamp)
        ReFill(true, true);
    rowChanged();
}

// Maps a record's type to the group of reports that can print it. 0 means there are none, as for a
// payment; callers use it to disable printing.
int BillReportGroup(int invoiceType)
{
    switch (InvoiceType(invoiceType)) {
    case InvoiceType::Invoice: return int(reports::ReportGroupKind::Invoice);
    case InvoiceType::Estimate: return int(reports::ReportGroupKind::Estimate);
    case InvoiceType::TimeSheet: return int(reports::ReportGroupKind::TimeSheet);
    case InvoiceType::Sale: return int(reports::ReportGroupKind::Receipt);
    default: return 0;
    }
}

// Gives the id and type of the current row, payments included, so a caller still has to check the
// report group. When it returns false, both arguments are left as they were.
bool Invoice::currentBill(int& id, int& type) const
{
    const int index = currentIndex();
    if (index < 0 || index >= m_rows.size() || m_rows[index].id == 0)
        return false;
    id = m_rows[index].id;
    type = m_rows[index].type;
    return true;
}

void Invoice::tbPrint(int invid, int invtype, bool printIt)
{
    int id = invid;
    int type = invtype;
    // The bill handed over is printed even when the grid does not list it
    // yet (a bill just saved); only without one is the current row taken.
    if (id == 0 && !currentBill(id, type))
        return;
    // A type without reports, or a list without a report runner, goes to selectReportsFor, which
    // then records the bill but runs nothing.
    const int group = BillReportGroup(type);
    if (!m_reports || group == 0)
        return selectReportsFor(id, type);
    offerBill(id);
    // The fourth argument is false here and true in selectReportsFor, which is how the runner
    // tells printing from choosing a report.
    m_reports(group, m_reportNames.front(), id, false, printIt);
}

void Invoice::tbSelectPrint()
{
    int id = 0;
    int type = 0;
    if (currentBill(id, type))
        selectReportsFor(id, type);
}

// Replaces the offered bills with this one, so id 57 gives the name "Bill # 57". It must run
// before m_reportNames.front() is used, as the list is empty until then.
void Invoice::offerBill(int id)
{
    m_reportNames = {QStringLiteral("Bill # %1").arg(id)};
    m_reportIds = {id};
}

void Invoice::selectReportsFor(int id, int type)
{
    offerBill(id);
    const int group = BillReportGroup(type);
    if (m_reports && group != 0)
        m_reports(group, m_reportNames.front(), id, true, false);
}

// Hands out what offerBill stored last; before a first print or selection both lists are empty and
// the result is 0.
int Invoice::GetReportIDs(QStringList& asNames, QList<int>& alIDs) const
{
    asNames = m_reportNames;
    alIDs = m_reportIds;
    return int(alIDs.size());
}

// Index of the current row in m_rows, or -1 on the captions, a filler row or the balance line. The
// subtraction holds because FillGrid lists m_rows in order from FirstListedRow.
int Invoice::currentIndex() const
{
    const int row = gridInvoices->Row();
    if (row < FirstListedRow || !isListedId(gridInvoices->TextMatrix(row, ColId)))
        return -1;
    return row - FirstListedRow;
}

// Brings the menu and the listeners in line with the current row. A row that is not listed leaves
// adding possible but not editing, removing, printing or properties.
void Invoice::rowChanged()
{
    if (m_busy)
        return;
    const int index = currentIndex();
    mnNewBill->setEnabled(m_canModify);
    mnNewPayment->setEnabled(m_canModify);
    mnEdit->setEnabled(index >= 0 && m_canModify);
    mnRemove->setEnabled(index >= 0 && m_canModify);
    mnProperties->setEnabled(index >= 0);
    // Printing is offered where the program has the bills' reports.
    mnPrint->setVisible(m_reports != nullptr);
    // The index is tested first: with -1 the lookup in m_rows would be out of range.
    mnPrint->setEnabled(index >= 0 && BillReportGroup(m_rows[index].type) != 0);
    if (index >= 0)
        emit Valid(m_canModify, m_canModify, gridInvoices->TextMatrix(gridInvoices->Row(), ColType), index);
    else
        emit Valid(m_canModify, false, QStringLiteral("0"), -1);
    if (gridInvoices->Row() >= FirstListedRow)
        m_currentId = gridInvoices->TextMatrix(gridInvoices->Row(), ColId);
}

int Invoice::GetID(int index) const
{
    return gridInvoices->TextMatrix(index + FirstListedRow, ColId).toInt();
}

// Searches the grid's text rather than m_rows, and returns an index that GetID accepts, or -1 if
// the id is not shown.
int Invoice::FindIndexByID(int id) const
{
    const QString key = QString::number(id);
    for (int r = FirstListedRow; r < gridInvoices->Rows(); ++r)
        if (gridInvoices->TextMatrix(r, ColId) == key)
            return r - FirstListedRow;
    return -1;
}

// Part 0 is services, 1 expenses and 2 interest; another part or a bad index gives zero. Half-even
// rounding sends a tie to the even cent: 10.125 gives 10.12 and 10.135 gives 10.14.
Currency Invoice::GetAmountDue(int index, int part) const
{
    if (index < 0 || index >= nNum())
        return {};
    const BillRow& row = m_rows[index];
    switch (part) {
    case 0: return row.servicesDue.roundedHalfEven(2);
    case 1: return row.expensesDue.roundedHalfEven(2);
    case 2: return row.interestDue.roundedHalfEven(2);
    default: return {};
    }
}

// Adds to the amounts held in m_rows, so a negative amount lowers what is due. The grid's text is
// unchanged until it is redrawn, and a fill with requery replaces these sums.
void Invoice::UpdateAmountsDue(int index, Currency services, Currency expenses, Currency interest)
{
    if (index < 0 || index >= nNum())
        return;
    BillRow& row = m_rows[index];
    row.servicesDue += services;
    row.expensesDue += expenses;
    row.interestDue += interest;
}

// Displays what would remain after the given amounts without changing m_rows, so repeated calls do
// not add up: with 100 due, passing 30 shows 70, and passing 50 next shows 50. The columns written
// hold amounts due only in disbursement mode.
void Invoice::ShowAmountsDue(int index, Currency services, Currency expenses, Currency interest)
{
    if (index < 0 || index >= nNum())
        return;
    const BillRow& row = m_rows[index];
    const int r = index + FirstListedRow;
    gridInvoices->setTextMatrix(r, ColMailed, amountText(row.servicesDue - services));
    gridInvoices->setTextMatrix(r, ColAmount, amountText(row.expensesDue - expenses));
    gridInvoices->setTextMatrix(r, ColInterest, amountText(row.interestDue - interest));
}

void Invoice::ShowMenu()
{
    if (m_disbursement)
        return;
    rowChanged();
    mnPopup->popup(QCursor::pos());
}

void Invoice::showProperties()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    doOrSay([&] {
        // Read afresh by id, so the properties come from the stored record; if it has been deleted
        // meanwhile, nothing opens.
        auto rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {GetID(index)});
        if (!rs->eof())
            shell::ShowRecordProperties(*rs, QStringLiteral("Billing"), m_access, this);
    });
}

// Handles the right mouse button and the list's keys. The press selects the row under the pointer
// and the release opens the menu, so the menu's states already fit that row.
bool Invoice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridInvoices->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            gridInvoices->setFocus();
            const int row = gridInvoices->rowAt(me->position().toPoint().y());
            if (row >= 0) {
                // rowAt does not count the caption row, while the grid's own row numbers do, hence
                // + 1. Below the last row it gives -1 and the selection stays.
                SelectGridRow(*gridInvoices, row + 1);
                rowChanged();
            }
            return true;
        }
    }
    if (watched == gridInvoices->viewport() && event->type() == QEvent::MouseButtonRelease && !m_disbursement) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            rowChanged();
            mnPopup->popup(gridInvoices->viewport()->mapToGlobal(me->position().toPoint()));
            return true;
        }
    }
    if (watched == gridInvoices && event->type() == QEvent::KeyRelease && !m_disbursement) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        // Delete and Add check the right to modify and the selection themselves, so the keys need
        // no check here.
        case Qt::Key_Delete: Delete(); return true;
        case Qt::Key_Insert: Add(); return true;
        case Qt::Key_Home: SelectRowAtTop(*gridInvoices, FirstListedRow); rowChanged(); return true;
        case Qt::Key_End: SelectLastRow(*gridInvoices, 0); rowChanged(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Invoice::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ResizeGrid(width(), height(), *gridInvoices);
    // Fitting the filler rows can add or remove rows; the flag keeps that from being taken for a
    // change of selection.
    const bool wasBusy = m_busy;
    m_busy = true;
    fitFillerRows(*gridInvoices);
    m_busy = wasBusy;
}

} // namespace tavrell::billing

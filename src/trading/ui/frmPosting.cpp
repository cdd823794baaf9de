/*
 * Lets the user enter one trade, have one of quantity, price and net value worked out from the
 * others, and then store it as a new row, as an edit of a stored row, or hand it over as a what-if
 * trade. load() or loadWhatIf() must run first: they set the mode and fill trTrans, from which
 * fillFromTrade() fills the boxes. After that entries() reads the boxes back, CalcAmount()
 * recalculates as they are left, and ValidateAndPost() checks, builds and stores. The product type
 * and the transaction type together give the layout, which decides the fields shown and is passed
 * to the calculation and the checks.
 */
#include "trading/ui/frmPosting.h"

#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Twips.h"
#include "foundation/TypedEntries.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/RecordAccess.h"
#include "trading/CashOfTrade.h"
#include "trading/OpenLots.h"
#include "trading/PortfolioLookups.h"
#include "trading/Posting.h"
#include "trading/TradeEditing.h"
#include "trading/TransactionRows.h"
#include "trading/ui/PortfolioCombos.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace tavrell::trading {

namespace {

using T = TransType;

// Each row of the lot list carries the id of its lot under this role; entries() reads it back as
// the selected lot.
constexpr int LotIdRole = Qt::UserRole;

/// How many places a box shows: what its value needs, within `least` and `most`.
int placesFor(const QString& text, int least, int most)
{
    const auto number = DecimalNumber::parse(text.trimmed());
    if (!number)
        return least;
    const QString plain = number->toPlain();
    // Counts the characters after the dot. "12.3456" has 7 characters with the dot at 2, so 7 - 2
    // - 1 = 4 places. With a least of 2 and a most of 4 that stays 4, while "12" has no dot,
    // counts 0 and is raised to 2.
    const int dot = plain.indexOf(u'.');
    const int places = dot < 0 ? 0 : int(plain.size()) - dot - 1;
    return std::clamp(places, least, most);
}

struct BoxPlaces {
    int least;
    int most;
};

controls::vText* numberBox(QWidget* parent, int type = FieldType::Number)
{
    auto* box = new controls::vText(parent);
    box->setTexttype(type);
    box->setAlignment(1);
    return box;
}

// The captions of the boxes, as their labels show them; a refusal names the box by them.
const QString QuantityCaption = QStringLiteral("Quantity");
const QString PriceCaption = QStringLiteral("Price");
const QString NetValueCaption = QStringLiteral("Net Value");

// Text that does not read counts as 0. That is enough for deciding whether to recalculate, the use
// made of it here; values to be stored go through entries(), which refuses such text.
double numberIn(const controls::vText* box)
{
    const auto number = DecimalNumber::parse(box->text().toString());
    return number ? number->toDouble() : 0.0;
}

// Keeps three cases apart: an empty box gives an empty entry, text that is no date gives
// notADate(), and the rest gives the date. Merging the first two would ask for a missing date
// where the user typed a wrong one.
DateEntry dateIn(const controls::vText* box)
{
    if (box->displayText().trimmed().isEmpty())
        return {};
    const QVariant value = box->text();
    return value.isNull() ? DateEntry::notADate() : DateEntry::of(value.toDateTime());
}

/// What a date box shows of a stored date: the day, nothing for the zero date.
QVariant dayOf(const QDateTime& date)
{
    return date.isValid() && date != transZeroDate() ? QVariant(date.date()) : QVariant();
}

// Depends on the option events standing next to each other in TransType: a value placed between
// OptionExercise and OptionExpire would count as one of them.
bool isOptionEvent(TransType type) { return type >= T::OptionExercise && type <= T::OptionExpire; }

} // namespace

// Builds the widgets, sets the starting choices, then connects the signals, so the setup itself
// triggers no calculation or lot listing. The dialog shows no trade until load() or loadWhatIf()
// has filled it.
frmPosting::frmPosting(DBase& db, const shell::RecordAccess& access, const ChoiceCache& choices, QWidget* parent)
    : QDialog(parent), m_db(db), m_access(access), m_choices(choices)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Post Trade"));
    setHelpContext(this, PostingHelpContext);

    txtAccount = new controls::LUText(db, this);
    txtAccount->setLookuptype(controls::LookupKind::Account);
    // Stands in for the account field when a what-if trade may go to one of several accounts;
    // loadWhatIf() swaps the two.
    cmbAccount = new QComboBox(this);
    cmbAccount->hide();
    cmbTransaction = new QComboBox(this);
    FillTransTypeCombo(cmbTransaction);
    cmbTransaction->setMaxVisibleItems(20);
    txtProduct = new controls::LUText(db, this);
    txtProduct->setLookuptype(controls::LookupKind::Product);
    txtDate = new controls::vText(this);
    txtDate->setTexttype(FieldType::Date);

    lblAccount = new QLabel(QStringLiteral("&Account"), this);
    lblAccount->setBuddy(txtAccount->txtField());
    auto* typeLabel = new QLabel(QStringLiteral("&Transaction"), this);
    typeLabel->setBuddy(cmbTransaction);
    lblProduct = new QLabel(QStringLiteral("&Product"), this);
    lblProduct->setBuddy(txtProduct->txtField());
    auto* dateLabel = new QLabel(QStringLiteral("&Date"), this);
    dateLabel->setBuddy(txtDate->field());

    auto* head = new QGridLayout;
    head->addWidget(lblAccount, 0, 0);
    auto* accountCell = new QHBoxLayout;
    accountCell->addWidget(txtAccount);
    accountCell->addWidget(cmbAccount);
    head->addLayout(accountCell, 0, 1);
    head->addWidget(dateLabel, 0, 2);
    head->addWidget(txtDate, 0, 3);
    head->addWidget(typeLabel, 1, 0);
    head->addWidget(cmbTransaction, 1, 1);
    head->addWidget(lblProduct, 2, 0);
    head->addWidget(txtProduct, 2, 1);
    head->setColumnStretch(1, 1);

    frameAmount = new QGroupBox(QStringLiteral("Amount"), this);
    optQuantity = new QRadioButton(QStringLiteral("&Quantity"), frameAmount);
    optPrice = new QRadioButton(QStringLiteral("P&rice"), frameAmount);
    optNetValue = new QRadioButton(QStringLiteral("&Net Value"), frameAmount);
    txtQuantity = numberBox(frameAmount);
    txtPrice = numberBox(frameAmount);
    txtNetValue = numberBox(frameAmount, FieldType::Currency);
    auto* amounts = new QGridLayout(frameAmount);
    amounts->addWidget(optQuantity, 0, 0);
    amounts->addWidget(txtQuantity, 0, 1);
    amounts->addWidget(optPrice, 1, 0);
    amounts->addWidget(txtPrice, 1, 1);
    amounts->addWidget(optNetValue, 2, 0);
    amounts->addWidget(txtNetValue, 2, 1);

    auto* feesFrame = new QWidget(this);
    txtCommission = numberBox(feesFrame, FieldType::Currency);
    txtFees = numberBox(feesFrame, FieldType::Currency);
    txtSECFees = numberBox(feesFrame, FieldType::Currency);
    auto* fees = new QGridLayout(feesFrame);
    fees->setContentsMargins(0, 0, 0, 0);
    // Returns the label so that applyLayout() can hide it together with its box. The fee labels
    // are not kept, since those boxes are always shown.
    const auto addLabelled = [this](QGridLayout* grid, int row, int column, const QString& caption, controls::vText* box) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(box->field());
        grid->addWidget(label, row, column);
        grid->addWidget(box, row, column + 1);
        return label;
    };
    addLabelled(fees, 0, 0, QStringLiteral("&Commission"), txtCommission);
    addLabelled(fees, 1, 0, QStringLiteral("&Fees"), txtFees);
    addLabelled(fees, 2, 0, QStringLiteral("SEC Fees"), txtSECFees);

    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(frameAmount, 1);
    amountRow->addWidget(feesFrame, 1);

    auto* details = new QGridLayout;
    txtCarryPrice = numberBox(this);
    txtCarryDate = new controls::vText(this);
    txtCarryDate->setTexttype(FieldType::Date);
    txtMortgageFactor = numberBox(this);
    txtAccInterest = numberBox(this, FieldType::Currency);
    txtYTM = numberBox(this);
    txtYTC = numberBox(this);
    lblCarryPrice = addLabelled(details, 0, 0, QStringLiteral("Carry Price"), txtCarryPrice);
    lblCarryDate = addLabelled(details, 0, 2, QStringLiteral("Carry Date"), txtCarryDate);
    lblMortgageFactor = addLabelled(details, 1, 0, QStringLiteral("Mortgage Factor"), txtMortgageFactor);
    lblAccInterest = addLabelled(details, 1, 2, QStringLiteral("Accrued Interest"), txtAccInterest);
    lblYTM = addLabelled(details, 2, 0, QStringLiteral("Yield to Maturity"), txtYTM);
    lblYTC = addLabelled(details, 2, 2, QStringLiteral("Yield to Call"), txtYTC);
    details->setColumnStretch(1, 1);
    details->setColumnStretch(3, 1);

    frameLots = new QGroupBox(this);
    frameLots->setFlat(true);
    rbtnFifo = new QRadioButton(QStringLiteral("Close lots by FIFO"), frameLots);
    rbtnLifo = new QRadioButton(QStringLiteral("Close Lots by LIFO"), frameLots);
    rbtnSelect = new QRadioButton(QStringLiteral("Select Lot to Close"), frameLots);
    ListView1 = new QTreeWidget(this);
    ListView1->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Quantity"), QStringLiteral("Unit Price")});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setFixedHeight(pixelsFromTwips(1500));
    ListView1->hide();
    auto* lotChoice = new QHBoxLayout(frameLots);
    lotChoice->setContentsMargins(0, 0, 0, 0);
    lotChoice->addWidget(rbtnFifo);
    lotChoice->addWidget(rbtnLifo);
    lotChoice->addWidget(rbtnSelect);
    lotChoice->addStretch(1);

    cmdPost = new QPushButton(QStringLiteral("&Post"), this);
    cmdPostandClose = new QPushButton(QStringLiteral("&P&ost && Close"), this);
    // Enter pressed in a field triggers this button. The field then still has the focus, which is
    // why postAndClose() recalculates before it saves.
    cmdPostandClose->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cl&ose"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdPost);
    buttons->addWidget(cmdPostandClose);
    buttons->addWidget(cmdCancel);

    auto* page = new QVBoxLayout(this);
    page->addLayout(head);
    page->addLayout(amountRow);
    page->addLayout(details);
    page->addWidget(frameLots);
    page->addWidget(ListView1);
    page->addStretch(1);
    page->addLayout(buttons);
    // Ties the dialog's size to its layout, so it grows and shrinks as applyLayout() and the lot
    // list show and hide their widgets, and the user cannot resize it.
    page->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(pixelsFromTwips(7800));

    // Net value is the figure worked out at first, so its box is locked. The lock is set by hand
    // because setChecked() does not emit clicked, the signal that leads to amountOptionChosen().
    optNetValue->setChecked(true);
    txtNetValue->setLocked(true);
    rbtnFifo->setChecked(true);

    // The hidden account field remains the one source of the account id: ListOpenLots() and
    // entries() read it, never the list. Without this copy a choice in the list would have no
    // effect.
    connect(cmbAccount, &QComboBox::activated, this, [this](int index) {
        txtAccount->setId(cmbAccount->itemData(index).toInt());
    });
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so
    // fillFromTrade() can set the type without starting a recalculation.
    connect(cmbTransaction, &QComboBox::activated, this, [this] { typeChosen(); });
    // While a trade is being loaded the boxes are half filled. Reacting to the product then could
    // switch the transaction type before the trade's own type has been set.
    connect(txtProduct, &controls::LUText::Changed, this, [this] {
        if (!m_loading)
            productChanged();
    });
    connect(txtProduct, &controls::LUText::Change, this, [this] { txtProduct->CapNameLUText(); });
    // Lists again only when the lots are actually on offer: loading is over, the layout has a lot
    // choice and the user selects lots by hand. Otherwise a change of account or date could raise
    // messages about lots nobody asked for.
    const auto relistLots = [this] {
        if (!m_loading && layout().lotChoice && rbtnSelect->isChecked())
            ListOpenLots();
    };
    connect(txtAccount, &controls::LUText::Changed, this, relistLots);
    // A date being typed is taken when the box is left (or Enter ends it): a
    // part that already reads as a day ("1/1" on the way to "1/1/2020") listed
    // that day's lots, and the message of a day without any took the keys
    // still to come.
    connect(txtDate, &controls::vText::Changed, this, [this, relistLots] {
        if (txtDate->field()->hasFocus()) {
            m_dateTyped = true;
            return;
        }
        m_dateTyped = false;
        if (dateIn(txtDate).value.isValid())
            relistLots();
    });
    connect(txtDate->field(), &QLineEdit::editingFinished, this, [this, relistLots] {
        // Reads the flag and clears it in one step, so a typed date leads to one listing, and
        // leaving the box without typing leads to none.
        if (!std::exchange(m_dateTyped, false))
            return;
        if (dateIn(txtDate).value.isValid())
            relistLots();
    });
    // Connected to clicked and not to toggled, so that code which checks one of these buttons does
    // not set off the handler. The same holds for the lot choice below, which SetTransTypeFields()
    // sets before it lists the lots itself.
    for (QRadioButton* option : {optQuantity, optPrice, optNetValue})
        connect(option, &QRadioButton::clicked, this, [this] { amountOptionChosen(); });
    for (QRadioButton* choice : {rbtnFifo, rbtnLifo, rbtnSelect})
        connect(choice, &QRadioButton::clicked, this, [this] { lotChoiceClicked(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { lotDoubleClicked(item); });
    // The filter sits on the inner line edit because that is the widget that loses the focus;
    // eventFilter() gets back to the box through its parent. The dates are left out, as they have
    // handlers of their own.
    for (controls::vText* box : {txtQuantity, txtPrice, txtNetValue, txtCommission, txtFees, txtSECFees, txtCarryPrice,
                                 txtMortgageFactor, txtAccInterest, txtYTM, txtYTC})
        box->field()->installEventFilter(this);
    connect(cmdPost, &QPushButton::clicked, this, [this] { postAndStay(); });
    connect(cmdPostandClose, &QPushButton::clicked, this, [this] { postAndClose(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { closeWithoutSaving(); });

    // The cash products are looked up for this dialog's postings.
    try {
        // The ids are kept in m_ids and handed to the posting routines on saving. A failure is
        // told, and the dialog still opens.
        LoadCashDebtIds(db, m_ids);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
}

frmPosting::~frmPosting() = default;

// ---------------------------------------------------------------------------
// Opening

bool frmPosting::load(RecSet& rs, int nNew)
{
    // A what-if trade has no record and goes through loadWhatIf(). A false result leaves the
    // dialog untouched, and ShowForm() then shows nothing.
    if (nNew != Edit && nNew != New)
        return false;
    // The record set is borrowed, not owned. It must stay open for as long as the dialog may save.
    m_rs = &rs;
    m_mode = Mode(nNew);
    // The row is read in both modes. For a new trade this brings in the account that
    // PostNewTransaction() wrote to the row; the resets below leave the account alone.
    XferTransRecordToTransaction(rs, trTrans);
    if (m_mode == New) {
        setWindowTitle(QStringLiteral("Post Trade"));
        trTrans.bRecIsModFlag = trTrans.bIsShortFlag = trTrans.bHeldAtHomeFlag = false;
        trTrans.bFromDistFlag = trTrans.bReinvestFlag = trTrans.bWhatIfFlag = false;
        trTrans.DateEntered = trTrans.TransDate = QDateTime::currentDateTime();
        trTrans.lProdID = 0;
        trTrans.nSecyType = 0;
        trTrans.nTypeOfTrans = 0;
        trTrans.fBuySellQuant = 0;
        trTrans.fUnitPrice = Price();
        trTrans.fCommissions = trTrans.fMiscFees = Currency();
        trTrans.fOrigMortFactor = 1;
        cmdPost->show();
    } else {
        setWindowTitle(QStringLiteral("Edit Transaction"));
        cmdPost->hide();
        cmdPostandClose->setText(QStringLiteral("&Save and Close"));
        // The trade as it was before the edit. ListOpenLots() compares against it, the rights
        // check uses its account, and the edit routine gets it along with the changed trade.
        m_stored = trTrans;
        // The snapshot is the row as stored, taken before the edit begins:
        // Edit stamps lastedit and lastmodby with this opening, and a
        // snapshot holding those stamps would differ from every row saved in
        // an earlier second or by another adviser.
        shell::SnapshotRecord(m_snapshot, rs);
        rs.Edit();
    }
    fillFromTrade();
    return true;
}

// Prepares a trade that will not be stored from here. The account comes from the trade itself or,
// when that is 0, from the list given to SetAccountIds(), which therefore has to be called before
// this.
bool frmPosting::loadWhatIf(const Transaction& trade, int nNew)
{
    if (nNew != WhatIf)
        return false;
    trTrans.Copy(trade);
    // No record stands behind a what-if trade. ValidateAndPost() returns before it uses the
    // pointer in this mode, and hiding the Post button keeps postAndStay(), which uses it too, out
    // of the user's reach.
    m_rs = nullptr;
    trTrans.bRecIsModFlag = trTrans.bIsShortFlag = trTrans.bHeldAtHomeFlag = false;
    trTrans.bFromDistFlag = trTrans.bReinvestFlag = false;
    setWindowTitle(QStringLiteral("Post What-If"));
    trTrans.bWhatIfFlag = true;
    cmdPost->hide();
    m_mode = WhatIf;
    // Setting the account emits a change that would otherwise try to list lots before the rest of
    // the trade is in place.
    m_loading = true;
    // An account already given by the trade is shown and cannot be changed. With none given, the
    // list is offered with its first account chosen, and that choice is copied to the hidden field
    // at once because setCurrentIndex() does not emit activated.
    if (trTrans.lAcctID != 0) {
        txtAccount->setId(trTrans.lAcctID);
        txtAccount->setEnabled(false);
    } else if (!m_acctIds.isEmpty()) {
        cmbAccount->clear();
        // The ids decide how many entries there are. value(i) gives an empty text where the list
        // of numbers is shorter, instead of reading past its end.
        for (int i = 0; i < m_acctIds.size(); ++i)
            cmbAccount->addItem(m_acctNumbers.value(i), m_acctIds[i]);
        cmbAccount->setCurrentIndex(0);
        txtAccount->setId(m_acctIds.front());
        cmbAccount->show();
        txtAccount->hide();
        // The caption's key goes to the list that stands in the field's place.
        lblAccount->setBuddy(cmbAccount);
    }
    m_loading = false;
    trTrans.DateEntered = trTrans.TransDate = QDateTime::currentDateTime();
    trTrans.lProdID = 0;
    trTrans.nTypeOfTrans = 0;
    trTrans.fBuySellQuant = 0;
    trTrans.fUnitPrice = Price();
    trTrans.fCommissions = trTrans.fMiscFees = trTrans.fSecFees = Currency();
    trTrans.fOrigMortFactor = 1;
    trTrans.fYTM = trTrans.fYTC = 0;
    fillFromTrade();
    return true;
}

// Restores the cursor before exec(), which blocks, so that a busy cursor set by the caller does
// not stay on while the user types.
void frmPosting::ShowForm(RecSet& rs, int nNew)
{
    if (!load(rs, nNew))
        return;
    QApplication::restoreOverrideCursor();
    exec();
}

void frmPosting::ShowFormTwo(const Transaction& trade, int nNew)
{
    if (nNew != WhatIf) {
        // Only the copy is taken; nothing is shown.
        trTrans.Copy(trade);
        return;
    }
    if (!loadWhatIf(trade, nNew))
        return;
    QApplication::restoreOverrideCursor();
    exec();
}

// The two lists are matched by position: number i belongs to id i. They are read in loadWhatIf(),
// so a later call does not change a dialog already filled.
void frmPosting::SetAccountIds(const QStringList& numbers, const QList<qint32>& ids)
{
    m_acctNumbers = numbers;
    m_acctIds = ids;
}

// Puts trTrans into the boxes. The product's type is settled first because the quantity's unit
// depends on it, and the layout and the calculation come last because they read the boxes back.
void frmPosting::fillFromTrade()
{
    m_loading = true;
    const Transaction& t = trTrans;
    txtDate->setText(dayOf(t.TransDate));
    // In a what-if trade without an account, loadWhatIf() has already chosen one from the list;
    // setting 0 here would wipe it out.
    if (m_mode != WhatIf || t.lAcctID != 0)
        txtAccount->setId(t.lAcctID);
    txtProduct->setId(t.lProdID);
    // The quantity is shown as saving will read it: by the product's type as
    // it stands now, which may have changed since the trade was posted (an
    // option's contracts would otherwise be saved as shares, or shares as
    // contracts). A product that cannot be read keeps the trade's own code;
    // saving reads it again and says why.
    m_productTypeCode = t.nSecyType;
    if (t.lProdID != 0) {
        try {
            if (const auto info = GetProductInfo(m_db, t.lProdID))
                m_productTypeCode = info->productType;
        } catch (const DbError&) {
        }
    }
    m_productType = GetBaseSecyType(m_productTypeCode, m_choices);
    PostingEntries e;
    // Options are stored in shares and shown in contracts of 100: a stored 500 appears as 5. Other
    // products appear as stored.
    e.quantity = m_productType == SecurityType::Option ? t.fBuySellQuant / 100 : t.fBuySellQuant;
    e.price = t.fUnitPrice;
    e.commission = t.fCommissions;
    e.fees = t.fMiscFees;
    e.secFees = t.fSecFees;
    e.mortgageFactor = t.fOrigMortFactor;
    e.ytm = t.fYTM;
    e.ytc = t.fYTC;
    e.carryPrice = t.fCarryPrice;
    e.carryDate = DateEntry::of(t.sCarryDate);
    showEntries(e);
    txtNetValue->setText(0);
    txtAccInterest->setText(0);
    const auto code = TransType(t.nTypeOfTrans);
    // findData() answers -1 for a code the list does not have; the first entry is chosen then.
    const int index = cmbTransaction->findData(int(code));
    cmbTransaction->setCurrentIndex(index < 0 ? 0 : index);
    // A stored carry date is kept for the incoming deliveries alone. For other types the box is
    // emptied, and SetTransTypeFields() fills it with the trade's date if the layout shows it.
    const bool deliveryIn = code == T::DeliverIn || code == T::DeliverInShort || code == T::DeliverInToClient;
    if (!deliveryIn || t.sCarryDate == transZeroDate())
        txtCarryDate->setText(QVariant());
    m_loading = false;
    // Runs after the boxes are filled, since the lot listing reads the product, account and date
    // from them. SetTransTypeFields() may replace the price just shown with 0 or 1.0 for some
    // types, so the amount is calculated after it.
    SetSecurityFields();
    SetTransTypeFields();
    CalcAmount();
}

// ---------------------------------------------------------------------------
// Fields by type and product

TransType frmPosting::chosenType() const
{
    return TransType(cmbTransaction->currentData().toInt());
}

// For choosing a type from code. setCurrentIndex() does not emit activated, so typeChosen() is
// called here to bring the fields and the amount in line.
void frmPosting::selectType(TransType type)
{
    const int index = cmbTransaction->findData(int(type));
    cmbTransaction->setCurrentIndex(index < 0 ? 0 : index);
    typeChosen();
}

// The fields go first: a change of type can put 0 or 1.0 in the price box, and the calculation has
// to work with that price.
void frmPosting::typeChosen()
{
    SetTransTypeFields();
    CalcAmount();
}

// Worked out afresh on each call from the current product type and the chosen transaction type, so
// there is no stored copy that could fall behind either of them.
PostingLayout frmPosting::layout() const
{
    return postingLayout(m_productType, chosenType());
}

// A product that is not found gets code 0. A database error leaves through the first line, before
// either member is assigned, so the type read earlier stays in place.
void frmPosting::readProductType(qint32 productId)
{
    const auto info = GetProductInfo(m_db, productId);
    m_productTypeCode = info ? info->productType : 0;
    m_productType = GetBaseSecyType(m_productTypeCode, m_choices);
}

// Brings the type, the layout and the lots in line with a newly chosen product. After a database
// error the message is shown and the rest goes on with the type known before.
void frmPosting::productChanged()
{
    try {
        readProductType(txtProduct->id());
    } catch (const DbError& error) {
        AppMsgBox(error.text(), vbOKOnly | vbExclamation);
    }
    trTrans.nSecyType = m_productTypeCode;
    SetSecurityFields();
    const TransType type = chosenType();
    // A product may not go with the chosen transaction type, and then another type is taken.
    // selectType() lists the lots as part of its work, so the other branch lists them only when
    // the type stays.
    const TransType turned = typeForProduct(m_productType, type);
    if (turned != type) {
        trTrans.nTypeOfTrans = int(turned);
        selectType(turned);
    } else if (layout().lotChoice && rbtnSelect->isChecked()) {
        ListOpenLots();
    }
}

// Changes visibility and nothing else: a hidden box keeps its text, and entries() still reads it.
// Labels are hidden with their boxes so that no caption is left standing alone.
void frmPosting::applyLayout()
{
    const PostingLayout l = layout();
    lblMortgageFactor->setVisible(l.mortgageFactor);
    txtMortgageFactor->setVisible(l.mortgageFactor);
    for (QWidget* w : std::initializer_list<QWidget*>{lblYTM, txtYTM, lblYTC, txtYTC, lblAccInterest, txtAccInterest})
        w->setVisible(l.yields);
    for (QWidget* w : std::initializer_list<QWidget*>{lblCarryPrice, txtCarryPrice, lblCarryDate, txtCarryDate})
        w->setVisible(l.carry);
    lblProduct->setVisible(l.product);
    txtProduct->setVisible(l.product);
    frameLots->setVisible(l.lotChoice);
}

void frmPosting::SetSecurityFields()
{
    applyLayout();
}

// Adjusts the dialog to the transaction type: visible fields, a carry date if none is there, the
// price some types prescribe, and the lot choice. It resets choices the user made earlier, so it
// belongs to a change of type and to loading.
void frmPosting::SetTransTypeFields()
{
    applyLayout();
    const PostingLayout l = layout();
    // The trade's date is offered only when the carry date is empty, so a date the user typed
    // survives a change of type.
    if (l.carry && dateIn(txtCarryDate).empty)
        txtCarryDate->setText(txtDate->text());
    switch (priceOnTypeChange(chosenType())) {
    case PriceOnTypeChange::Zero: txtPrice->setText(0); break;
    case PriceOnTypeChange::One: txtPrice->setText(QStringLiteral("1.0")); break;
    case PriceOnTypeChange::Keep: break;
    }
    rbtnLifo->setChecked(false);
    // An edit starts with the lots listed, so the one the trade closes can be shown selected;
    // other modes start with FIFO. Checking one button clears the other two, and no clicked signal
    // follows, hence the direct call to ListOpenLots().
    if (m_mode == Edit && l.lotChoice)
        rbtnSelect->setChecked(true);
    else
        rbtnFifo->setChecked(true);
    ListOpenLots();
}

// ---------------------------------------------------------------------------
// Open lots

void frmPosting::fallBackToFifo()
{
    // Leaves the dialog with a choice that needs no list. Used when the lots cannot be listed, and
    // after a posting that stays open.
    rbtnSelect->setChecked(false);
    rbtnFifo->setChecked(true);
    ListView1->hide();
}

// Rebuilds the list from the current boxes each time and hides it when there is no lot to choose.
// A missing product or account, or a result without lots, is told to the user and switches back to
// FIFO, so "Select" is not left checked over nothing.
void frmPosting::ListOpenLots()
{
    ListView1->clear();
    if (!rbtnSelect->isChecked() || !layout().lotChoice) {
        ListView1->hide();
        return;
    }
    const qint32 productId = txtProduct->id();
    const qint32 accountId = txtAccount->id();
    if (productId == 0) {
        AppMsgBox(QStringLiteral("Need a valid security entered before the tax lots can be listed"), vbOKOnly);
        fallBackToFifo();
        return;
    }
    if (accountId == 0) {
        AppMsgBox(QStringLiteral("Need a valid account number entered before the tax lots can be listed"), vbOKOnly);
        fallBackToFifo();
        return;
    }
    const TransType type = chosenType();
    // Lots are listed for closing types and for the two street deliveries. For other types the
    // list disappears without a message, because there is nothing the user has to correct.
    if (!IsClosingTrans(type) && type != T::DeliverInToStreet && type != T::DeliverOutFromStreet) {
        ListView1->hide();
        return;
    }
    // Stays 0 unless an edit keeps its stored account and product and its kind of trade. One
    // closing type changed into another still counts as the same kind; a street delivery also
    // counts when its type is unchanged.
    qint32 closeId = 0;
    if (m_mode == Edit && accountId == m_stored.lAcctID && productId == m_stored.lProdID) {
        const auto storedType = TransType(m_stored.nTypeOfTrans);
        const bool same = (storedType == type && (type == T::DeliverInToStreet || type == T::DeliverOutFromStreet))
                          || (IsClosingTrans(storedType) && IsClosingTrans(type));
        if (same)
            closeId = trTrans.lPurchaseID;
    }
    std::vector<Transaction> lots;
    std::vector<Price> prices;
    const DateEntry date = dateIn(txtDate);
    if (!BuildListOfOpens(m_db, lots, type, productId, accountId, date.value, closeId, QDate::currentDate(), &prices)) {
        AppMsgBox(QStringLiteral("There is nothing to sell."), vbOKOnly);
        fallBackToFifo();
        return;
    }
    ListView1->show();
    QTreeWidgetItem* selected = nullptr;
    QTreeWidgetItem* first = nullptr;
    for (size_t i = 0; i < lots.size(); ++i) {
        const Transaction& lot = lots[i];
        // What a lot offers depends on where its units are held. With 300 on hand, of which 100
        // are held at home, a sale is offered 200, DeliverInToStreet is offered 100, and a closing
        // type not named here is offered the full 300.
        double q = lot.fQuanOnHand;
        if (type == T::DeliverInToStreet || type == T::DeliverOutFromClient)
            q = lot.fHeldAtHome;
        else if (type == T::DeliverOutFromStreet || type == T::Sale || type == T::DeliverOut)
            q = lot.fQuanOnHand - lot.fHeldAtHome;
        // A lot with nothing of the needed kind is left out: 100 on hand, all held at home, gives
        // a sale 100 - 100 = 0. The list can therefore be shorter than the lots found.
        if (q <= 0)
            continue;
        // In the units the quantity box takes (a double-click copies it
        // there): by the product's type as saving reads it, not the type the
        // lot was bought under.
        if (m_productType == SecurityType::Option)
            q /= 100;
        auto* item = new QTreeWidgetItem(ListView1);
        item->setText(0, FormatFieldValue(lot.TransDate, FieldType::Date));
        item->setText(1, VariantText(q));
        // The price beside the quantity of the close's day, in that day's units.
        const Price price = i < prices.size() ? prices[i] : lot.fUnitPrice;
        item->setText(2, FormatFieldValue(QVariant::fromValue(price), FieldType::Currency, 4, true));
        item->setData(0, LotIdRole, lot.lPurchaseID);
        if (!first)
            first = item;
        // lBuyID names the lot the trade already closes. If it is listed it becomes the current
        // row, otherwise the first row does, and entries() takes the current row as the selected
        // lot.
        if (lot.lPurchaseID == trTrans.lBuyID)
            selected = item;
    }
    if (!selected)
        selected = first;
    if (selected)
        ListView1->setCurrentItem(selected);
    ClearTransArray(lots);
}

void frmPosting::lotChoiceClicked()
{
    ListOpenLots();
}

// Takes the quantity as the list shows it, which is already in the unit of the quantity box,
// contracts for an option.
void frmPosting::lotDoubleClicked(QTreeWidgetItem* item)
{
    if (item)
        txtQuantity->setText(item->text(1));
}

// ---------------------------------------------------------------------------
// Amounts

void frmPosting::amountOptionChosen()
{
    // Exactly one box is locked, the one being worked out; the other two take input. The figures
    // are not recalculated here but when a box is left or the trade is saved.
    txtQuantity->setLocked(optQuantity->isChecked());
    txtPrice->setLocked(optPrice->isChecked());
    txtNetValue->setLocked(optNetValue->isChecked());
}

// For callers that want the values and not the refusals: the record of entries that could not be
// held is thrown away.
PostingEntries frmPosting::entries() const
{
    TypedEntries ignored;
    return entries(ignored);
}

// The one place where the boxes are read for calculating and saving. Numbers are taken from the
// displayed text, and a refusal is recorded in the argument under the box's caption, so callers
// must look at refusal() before they use the result. The product type comes from the members,
// which readProductType() keeps.
PostingEntries frmPosting::entries(TypedEntries& typed) const
{
    PostingEntries e;
    e.type = chosenType();
    e.date = dateIn(txtDate);
    e.accountId = txtAccount->id();
    e.productId = txtProduct->id();
    e.productTypeCode = m_productTypeCode;
    e.productType = m_productType;
    // A value that cannot be held is refused, never read as 0.
    e.quantity = typed.number(QuantityCaption, txtQuantity->displayText());
    e.price = typed.price(PriceCaption, txtPrice->displayText());
    e.netValue = typed.amount(NetValueCaption, txtNetValue->displayText());
    e.commission = typed.amount(QStringLiteral("Commission"), txtCommission->displayText());
    e.fees = typed.amount(QStringLiteral("Fees"), txtFees->displayText());
    e.secFees = typed.amount(QStringLiteral("SEC Fees"), txtSECFees->displayText());
    e.carryPrice = typed.price(QStringLiteral("Carry Price"), txtCarryPrice->displayText());
    e.carryDate = dateIn(txtCarryDate);
    e.mortgageFactor = typed.number(QStringLiteral("Mortgage Factor"), txtMortgageFactor->displayText());
    e.ytm = typed.number(QStringLiteral("Yield to Maturity"), txtYTM->displayText());
    e.ytc = typed.number(QStringLiteral("Yield to Call"), txtYTC->displayText());
    e.accruedInterest = typed.amount(QStringLiteral("Accrued Interest"), txtAccInterest->displayText());
    e.solve = optQuantity->isChecked() ? AmountSolve::Quantity
              : optPrice->isChecked()  ? AmountSolve::UnitPrice
                                       : AmountSolve::NetValue;
    e.lots = rbtnSelect->isChecked() ? LotChoice::Select : rbtnLifo->isChecked() ? LotChoice::Lifo : LotChoice::Fifo;
    // A hidden list may still have rows and a current one, for example after fallBackToFifo(), so
    // a lot counts as selected only while the list is shown. isVisibleTo() asks about the list
    // itself and so also works before the dialog is on screen.
    if (QTreeWidgetItem* item = ListView1->currentItem(); item && ListView1->isVisibleTo(this))
        e.selectedLot = item->data(0, LotIdRole).toInt();
    return e;
}

// Turns the caption in a refusal back into its box. The names must match those used in entries();
// a caption missing here gives nullptr, and the focus then stays where it is.
controls::vText* frmPosting::boxOf(const QString& caption) const
{
    const std::pair<QString, controls::vText*> boxes[] = {
        {QuantityCaption, txtQuantity}, {PriceCaption, txtPrice}, {NetValueCaption, txtNetValue},
        {QStringLiteral("Commission"), txtCommission}, {QStringLiteral("Fees"), txtFees},
        {QStringLiteral("SEC Fees"), txtSECFees}, {QStringLiteral("Carry Price"), txtCarryPrice},
        {QStringLiteral("Mortgage Factor"), txtMortgageFactor}, {QStringLiteral("Yield to Maturity"), txtYTM},
        {QStringLiteral("Yield to Call"), txtYTC}, {QStringLiteral("Accrued Interest"), txtAccInterest}};
    for (const auto& [name, box] : boxes)
        if (name == caption)
            return box;
    return nullptr;
}

// Names the figure being worked out, not the ones typed: it is the result that does not fit.
void frmPosting::sayTooLarge(AmountSolve solved)
{
    const QString caption = solved == AmountSolve::Quantity ? QuantityCaption
                            : solved == AmountSolve::UnitPrice ? PriceCaption
                                                               : NetValueCaption;
    AppMsgBox(amountTooLargeText(caption), vbOKOnly | vbExclamation);
}

void frmPosting::showEntries(const PostingEntries& e)
{
    // The number of places is set before the value, so the box shows the value with its own count
    // of decimals. A price of 10.125 gets 3 places; a price of 10 gets the least, 2.
    const auto show = [](controls::vText* box, const QVariant& value, int least, int most) {
        box->setNumberDecimals(placesFor(VariantText(value), least, most));
        box->setText(value);
    };
    show(txtQuantity, e.quantity, 0, 8);
    show(txtPrice, QVariant::fromValue(e.price), 2, Price::Decimals);
    show(txtNetValue, QVariant::fromValue(e.netValue), 2, 4);
    show(txtCommission, QVariant::fromValue(e.commission), 2, 4);
    show(txtFees, QVariant::fromValue(e.fees), 2, 4);
    show(txtSECFees, QVariant::fromValue(e.secFees), 2, 4);
    show(txtCarryPrice, QVariant::fromValue(e.carryPrice), 2, Price::Decimals);
    txtCarryDate->setText(e.carryDate.empty ? QVariant() : dayOf(e.carryDate.value));
    show(txtMortgageFactor, e.mortgageFactor, 1, 8);
    show(txtYTM, e.ytm, 2, 8);
    show(txtYTC, e.ytc, 2, 8);
    show(txtAccInterest, QVariant::fromValue(e.accruedInterest), 2, 4);
}

// Works out the figure chosen by the option buttons and shows it. False means the result is too
// large and the user has been told. An entry that cannot be held gives true and changes nothing,
// because ValidateAndPost() will refuse it by name.
bool frmPosting::CalcAmount()
{
    TypedEntries typed;
    PostingEntries e = entries(typed);
    if (typed.refusal())
        return true; // saving says which box cannot be held
    // Stays set until after the message of a failure: the message box takes the focus from the
    // entry box, and boxLeft() would otherwise start a second calculation from inside the first.
    m_calculating = true;
    // Calculated on a copy, so a figure that is too large leaves trTrans as it was.
    Transaction trade = trTrans;
    try {
        calcPostingAmount(trade, e, layout());
    } catch (const AmountOutOfRange&) {
        sayTooLarge(e.solve);
        m_calculating = false;
        return false;
    }
    trTrans = trade;
    const auto show = [](controls::vText* box, const QVariant& value, int least, int most) {
        box->setNumberDecimals(placesFor(VariantText(value), least, most));
        box->setText(value);
    };
    // An option event shows both its price and its net value, whichever figure is being solved.
    // Other types show just the solved figure, so the numbers the user typed are not rewritten.
    if (isOptionEvent(e.type)) {
        show(txtPrice, QVariant::fromValue(e.price), 2, Price::Decimals);
        show(txtNetValue, QVariant::fromValue(e.netValue), 2, 4);
    } else {
        switch (e.solve) {
        case AmountSolve::Quantity: show(txtQuantity, e.quantity, 0, 8); break;
        case AmountSolve::UnitPrice: show(txtPrice, QVariant::fromValue(e.price), 2, Price::Decimals); break;
        case AmountSolve::NetValue: show(txtNetValue, QVariant::fromValue(e.netValue), 2, 4); break;
        }
    }
    m_calculating = false;
    return true;
}

// Decides whether leaving a box calls for a recalculation. The mortgage factor always does;
// quantity, price, net value and commission do when they hold more than 0; fees do once there is a
// net value. The remaining boxes are taken up by the next calculation.
void frmPosting::boxLeft(controls::vText* box)
{
    if (m_calculating)
        return;
    if (box == txtMortgageFactor) {
        CalcAmount();
        return;
    }
    const bool own = box == txtQuantity || box == txtPrice || box == txtNetValue || box == txtCommission;
    if (own && numberIn(box) > 0)
        CalcAmount();
    else if (box == txtFees && numberIn(txtNetValue) > 0)
        CalcAmount();
}

// Formats a number box when it loses the focus and then recalculates. The event is passed on in
// every case, so the line edit still does its own work on leaving.
bool frmPosting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto* box = qobject_cast<controls::vText*>(watched->parent())) {
            // The box shows what its value needs: no place of a typed price is lost.
            const bool money = box->texttype() == FieldType::Currency;
            const bool price = box == txtPrice || box == txtCarryPrice;
            // Counted from the text as typed, before Check() runs. A price typed as 12.34567 gets
            // 5 places, a commission of 5 gets 2, and a quantity of 100 gets none.
            box->setNumberDecimals(placesFor(box->field()->text(), money || price ? 2 : 0,
                                             money ? 4 : Price::Decimals));
            box->Check();
            boxLeft(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Saving

void frmPosting::focusField(PostingField field)
{
    // The boxes are built around an inner line edit, so the focus goes to that and not to the box.
    // PostingField::None leaves the focus alone.
    QWidget* target = nullptr;
    switch (field) {
    case PostingField::Date: target = txtDate->field(); break;
    case PostingField::Account: target = txtAccount->txtField(); break;
    case PostingField::Product: target = txtProduct->txtField(); break;
    case PostingField::MortgageFactor: target = txtMortgageFactor->field(); break;
    case PostingField::CarryDate: target = txtCarryDate->field(); break;
    case PostingField::TransactionType: target = cmbTransaction; break;
    case PostingField::None: break;
    }
    if (target)
        target->setFocus();
}

// Each account is kept once, however many trades are posted to it while the dialog is open.
void frmPosting::rememberAccount(qint32 id)
{
    if (!m_acctIds.contains(id))
        m_acctIds.append(id);
}

// A result without a message text shows nothing, so it can be called with any result.
void frmPosting::ShowPostingResult(PostingResult result)
{
    const QString text = postingResultMessage(result, txtAccount->txtField()->text(), txtProduct->txtField()->text());
    if (!text.isEmpty())
        AppMsgBox(text, vbOKOnly);
}

// Mind the sense of the result: true means the trade was not taken and the caller must not go on,
// false means it was. The order is to reread the product type, refuse unreadable entries, try the
// calculation, check the entries, build the trade, check the rights and then store.
bool frmPosting::ValidateAndPost()
{
    // The product's type as the database holds it now: a product that cannot
    // be read is not posted as one without a type.
    try {
        readProductType(txtProduct->id());
    } catch (const DbError& error) {
        AppMsgBox(error.text(), vbOKOnly | vbExclamation);
        return true;
    }
    // A date typed so that it does not read is refused as no VALID date, as
    // typed, not asked for as if the box had been left empty.
    for (controls::vText* box : {txtDate, txtCarryDate})
        box->restoreDropped();
    TypedEntries typed;
    PostingEntries e = entries(typed);
    if (const auto& refused = typed.refusal()) {
        AppMsgBox(refused->text, vbOKOnly | vbExclamation);
        if (controls::vText* box = boxOf(refused->field))
            box->field()->setFocus();
        return true;
    }
    const PostingLayout l = layout();
    try {
        // A figure the entries make too large is refused before anything is built.
        Transaction probe = trTrans;
        // The calculation runs on throwaway copies, just to see whether it fails. The boxes,
        // trTrans and the entries used further on stay as typed.
        PostingEntries solved = e;
        calcPostingAmount(probe, solved, l);
    } catch (const AmountOutOfRange&) {
        sayTooLarge(e.solve);
        return true;
    }
    // False while the list of accounts stands in place of the field in a what-if trade; the check
    // is told so along with the layout.
    const bool accountShown = txtAccount->isVisibleTo(this);
    if (const auto refusal = checkPostingEntries(e, l, accountShown)) {
        AppMsgBox(refusal->text, refusal->style, refusal->title);
        focusField(refusal->focus);
        return true;
    }
    // Built in a copy, which replaces trTrans once the checks have passed. A refusal on the way
    // leaves the dialog's trade unchanged for the next try.
    Transaction trade = trTrans;
    std::optional<PostingRefusal> refusal;
    try {
        refusal = buildPostingTrade(m_db, e, l, trade);
        // The cash the trade moves must be an amount the office can hold.
        if (!refusal)
            (void)CalcCashChange(trade, /*reverse*/ false);
        // A what-if trade is not stored from here, so it needs no posting rights at this point.
        if (!refusal && m_mode != WhatIf) {
            // An edit that moves the trade changes the account it leaves as
            // much as the one it joins: the rights to both are needed.
            QList<qint32> accounts{trade.lAcctID};
            if (m_mode == Edit && m_stored.lAcctID != trade.lAcctID)
                accounts.append(m_stored.lAcctID);
            for (const qint32 account : accounts) {
                if (const auto denied = postingRightsRefusal(m_db, m_access, account)) {
                    AppMsgBox(*denied, vbOKOnly | vbExclamation);
                    return true;
                }
            }
        }
    } catch (const DbError& error) {
        AppMsgBox(error.text(), vbOKOnly | vbExclamation);
        return true;
    } catch (const AmountOutOfRange&) {
        AppMsgBox(amountTooLargeText(NetValueCaption), vbOKOnly | vbExclamation);
        return true;
    }
    if (isOptionEvent(e.type) && e.price.isZero())
        txtPrice->setText(0);
    if (refusal) {
        AppMsgBox(refusal->text, refusal->style, refusal->title);
        focusField(refusal->focus);
        return true;
    }
    // Ends here, before the record set is used, because m_rs is null in this mode. Without a
    // whatIfAccepted callback the trade counts as accepted, and the opener finds it in trTrans.
    if (m_mode == WhatIf) {
        // Refused by whoever takes the trade (the lot holds too little, say):
        // the user corrects the entries instead of typing them again.
        if (whatIfAccepted && !whatIfAccepted(trade))
            return true;
        trTrans = trade;
        bCanceled = false;
        return false;
    }
    trTrans = trade;

    PostingResult r = PostingResult::Done;
    try {
        RecSet& rs = *m_rs;
        if (m_mode == New) {
            // A row the engine did not keep is begun again for this save.
            if (!rs.editPending())
                rs.AddNew();
            // A row that could not be filled is not posted; the routine has said why.
            if (!nXferContainerToTransRecSet(rs, trTrans, /*addNew*/ false))
                return true;
            // Accrued interest is passed on only when the type and layout call for it. A value
            // left in a hidden box would otherwise be posted with the trade.
            const Currency interest = postsAccruedInterest(e, l) ? e.accruedInterest : Currency();
            r = PostTheTradeWithInterest(m_db, rs, interest, QDate::currentDate(), m_ids);
        } else {
            if (!rs.editPending())
                rs.Edit();
            if (!nXferContainerToTransRecSet(rs, trTrans, /*addNew*/ false))
                return true;
            // The flag is added to those already in the row, which keeps the others, and is set in
            // trTrans as well so that the two agree.
            rs.setCols(QStringLiteral("flags"), rs.Cols(QStringLiteral("flags")).toInt() | TransFlags::RecIsMod);
            trTrans.bRecIsModFlag = true;
            const Currency interest = postsAccruedInterest(e, l) ? e.accruedInterest : Currency();
            // The stored trade and the snapshot taken in load() go along, so the routine can
            // compare the row with its state when the dialog was opened.
            const CheckedEdit edit =
                EditTheTradeChecked(m_db, rs, m_stored, m_snapshot, QDate::currentDate(), m_ids, interest);
            // A declined edit closes the dialog itself and leaves bChangedElsewhere for the
            // opener. The result is still true, which keeps postAndClose() from calling accept()
            // on a dialog that has already ended.
            if (edit.declined) {
                bChangedElsewhere = true;
                hide();
                done(QDialog::Rejected);
                return true;
            }
            r = edit.result;
        }
    } catch (const DbError& error) {
        AppMsgBox(error.text(), vbOKOnly | vbExclamation);
        return true;
    } catch (const AmountOutOfRange&) {
        // The posting's transaction was dropped: nothing of it is stored.
        AppMsgBox(amountTooLargeText(NetValueCaption), vbOKOnly | vbExclamation);
        return true;
    }
    bCanceled = false;
    // A trade whose cash fund could not be sold is stored all the same.
    if (r != PostingResult::Done && r != PostingResult::CashFundTooSmall) {
        ShowPostingResult(r);
        return true;
    }
    // Reached only when the trade is stored, so the list of accounts gains no entry from a refused
    // posting.
    rememberAccount(trTrans.lAcctID);
    return false;
}

// The button can be pressed by key while a box still has the focus, and then boxLeft() has not run
// for the last entry. The amount is calculated once more for that reason. If it is too large the
// user has already been told, and nothing is saved.
void frmPosting::postAndClose()
{
    if (!m_calculating && numberIn(txtQuantity) > 0 && !CalcAmount())
        return;
    if (ValidateAndPost())
        return;
    accept();
}

// Saves like postAndClose() and then prepares the dialog for another trade with the same account,
// product, type and price.
void frmPosting::postAndStay()
{
    if (!m_calculating && numberIn(txtQuantity) > 0 && !CalcAmount())
        return;
    HourglassOn();
    const bool stays = ValidateAndPost();
    HourglassOff();
    if (stays)
        return;
    // The next trade starts from this one, without its quantity and fees. It is
    // begun from the trade as entered: after a cash-fund trade the cursor's
    // current row is the fund's.
    Transaction next = trTrans;
    // The copy must not carry the stored row's own id nor the id of the lot it closed, or the next
    // trade would be tied to the one just posted.
    next.lPurchaseID = 0;
    next.fBuySellQuant = 0;
    next.fQuanOnHand = 0;
    next.fCommissions = next.fMiscFees = next.fSecFees = Currency();
    next.lBuyID = 0;
    try {
        // A row still being edited at this point is dropped, so that the next one starts from the
        // trade and not from whatever the posting left in the cursor.
        if (m_rs->editPending())
            m_rs->CancelUpdate();
        // Not begun: the next save begins a row of its own from what the boxes hold.
        if (!nXferContainerToTransRecSet(*m_rs, next, /*addNew*/ true) && m_rs->editPending())
            m_rs->CancelUpdate();
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
    // The figures of the posted trade are cleared so that a second press of Post does not repeat
    // it. The price stays, as a series of trades often shares it.
    for (controls::vText* box : {txtQuantity, txtNetValue, txtCommission, txtSECFees, txtFees})
        box->setText(0);
    trTrans.fBuySellQuant = 0;
    // The lot chosen for the last trade may be used up by now, so the selection is not carried
    // over to the next one.
    if (frameLots->isVisibleTo(this) && rbtnSelect->isChecked())
        fallBackToFifo();
    txtQuantity->field()->setFocus();
}

// Leaves a row that was begun but not saved to the opener; PostNewTransaction() cancels it after
// the dialog has closed.
void frmPosting::closeWithoutSaving()
{
    reject();
}

// ---------------------------------------------------------------------------

bool PostNewTransaction(DBase& db, const shell::RecordAccess& access, qint32 accountId, QWidget* parent,
                        const ChoiceCache& choices)
{
    // An empty cursor over trans: the dialog's rows are the only ones it needs.
    auto rs = db.openForNewRows(QStringLiteral("trans"));
    // The row is begun before the dialog opens and carries just the account. load() reads it into
    // trTrans, which is how the account reaches the dialog.
    rs->AddNew();
    rs->setCols(QStringLiteral("acc_id"), accountId);
    bool canceled = true;
    {
        // The dialog keeps a pointer to the record set, so this block ends its life before the
        // cursor is closed. The outcome is copied out while the dialog still exists.
        frmPosting dialog(db, access, choices, parent);
        dialog.ShowForm(*rs, frmPosting::New);
        canceled = dialog.bCanceled;
    }
    // A row is still pending when the user closes without saving, and also after "Post", which
    // begins the next row at once. It must not be stored.
    if (rs->editPending())
        rs->CancelUpdate();
    rs->CloseRS();
    if (canceled)
        return false;
    // Other parts of the program learn of the change through this stamp, so it is set only after a
    // trade was taken and not after a cancelled dialog.
    sessionChangeStamps().SetDataChanged(ChangeKind::Accounts);
    return true;
}

} // namespace tavrell::trading

/*
 * Edits one transaction of a billing account, either a row of `invoice` or a row of `funds`, and
 * spreads a payment over the account's open bills. `load` fills the controls from a
 * `PaymentEntry`, lists the bills in `Invoice1` and resets `m_application` to match them row for
 * row, so one index serves both. The panel's buttons change `m_application`, and `showApplied`
 * copies the result back into the grid, the three part fields and the remaining amount. `save`
 * checks the controls, gathers them through `entry` and hands them to `write`, which needs the
 * recordset and snapshot that `load` left behind. `m_entry.retainer` decides how the type combo is
 * read, so it has to be set before the type is asked for.
 */
#include "billing/ui/frmPayment.h"

#include "foundation/BusyRetry.h"

#include "billing/BillingRefusal.h"
#include "billing/ui/BillingCombos.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingMessages.h"
#include "billing/ui/Invoice.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/TypedEntries.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Twips.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::billing {

namespace {

// These captions label the fields and also name them in refusals. Their order (services, expenses,
// interest) is the index order of `txtApply` and of the `part` argument of `Apply`, so the three
// must change together.
const QString AmountCaption = QStringLiteral("Amount");
const QString ApplyCaptions[3] = {QStringLiteral("Amount Applied to Services"), QStringLiteral("Expenses"),
                                  QStringLiteral("Interest")};

/// The amount a field holds; a text that is no amount the office can hold
/// reads as 0 here, and is refused by name where the amount is used.
Currency amountOf(const controls::vText* field)
{
    // The collector is thrown away, so a bad text goes unreported here. Callers that store or
    // apply the amount first run `shownAmount` with a collector of their own and ask
    // `refusedTyped`.
    TypedEntries typed;
    return shownAmount(typed, QString(), field->displayText());
}

QString tableOf(bool retainer)
{
    // The table name is put into the SQL text because a table cannot be bound as a parameter; the
    // row id is bound.
    return retainer ? QStringLiteral("funds") : QStringLiteral("invoice");
}

} // namespace

// Builds the controls and wires them, without reading any transaction; `load` does that.
frmPayment::frmPayment(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent)
    : QDialog(parent), m_db(db), m_access(access), m_stamps(stamps)
{
    setWindowTitle(QStringLiteral("Payment/Adjustment"));

    cmbType = new QComboBox(this);
    txtDate = new controls::vText(this);
    txtDate->setTexttype(FieldType::Date);
    txtAmount = new controls::vText(this);
    txtAmount->setTexttype(FieldType::Currency);
    txtAmount->setAlignment(1);
    txtPaidWith = new QLineEdit(this);
    txtPaidWith->setMaxLength(50);
    txtAccount1 = new controls::LUText(db, this);
    txtAccount1->setLookuptype(controls::LookupKind::BillingAccount);
    txtMemo = new QPlainTextEdit(this);
    txtMemo->setTabChangesFocus(true);
    txtMemo->setFixedHeight(pixelsFromTwips(900));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Type"), cmbType);
    form->addRow(QStringLiteral("&Date"), txtDate);
    form->addRow(QStringLiteral("A&mount"), txtAmount); // named AmountCaption in refusals
    lblPaidWith = new QLabel(QStringLiteral("Paid &With"), this);
    lblPaidWith->setBuddy(txtPaidWith);
    form->addRow(lblPaidWith, txtPaidWith);
    // The account's caption takes B: A is "Auto Apply Full Amount"'s, and a
    // shared key would only move the focus between the two.
    form->addRow(QStringLiteral("&Billing Account"), txtAccount1);
    form->addRow(QStringLiteral("M&emo"), txtMemo);

    frameDisbursement = new QGroupBox(QStringLiteral("Apply to Invoices..."), this);
    Invoice1 = new Invoice(db, access, stamps, frameDisbursement);
    Invoice1->setIsDisbursement(true);
    Invoice1->setMinimumHeight(pixelsFromTwips(2400));
    auto* panel = new QGridLayout(frameDisbursement);
    panel->addWidget(Invoice1, 0, 0, 1, 4);
    for (int p = 0; p < 3; ++p) {
        txtApply[p] = new controls::vText(frameDisbursement);
        txtApply[p]->setTexttype(FieldType::Currency);
        txtApply[p]->setAlignment(1);
        auto* label = new QLabel(ApplyCaptions[p], frameDisbursement);
        label->setBuddy(txtApply[p]);
        panel->addWidget(label, 1, p);
        panel->addWidget(txtApply[p], 2, p);
    }
    cmdApply = new QPushButton(QStringLiteral("A&pply"), frameDisbursement);
    cmdDisburseAll = new QPushButton(QStringLiteral("&Auto Apply Full Amount"), frameDisbursement);
    cmdDisburseSelected = new QPushButton(QStringLiteral("Auto Apply &Selected"), frameDisbursement);
    panel->addWidget(cmdApply, 2, 3);
    auto* autoButtons = new QHBoxLayout;
    autoButtons->addWidget(cmdDisburseAll);
    autoButtons->addWidget(cmdDisburseSelected);
    autoButtons->addStretch(1);
    panel->addLayout(autoButtons, 3, 0, 1, 4);

    btnOkay = new QPushButton(QStringLiteral("&Save"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnOkay->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOkay);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(frameDisbursement, 1);
    layout->addLayout(buttons);
    resize(pixelsFromTwips(7600), pixelsFromTwips(3500));

    // `activated` fires on a user's choice and not on `setCurrentIndex`, so filling the combo in
    // `load` does not run `typeChosen`; `load` calls it itself.
    connect(cmbType, &QComboBox::activated, this, [this] { typeChosen(); });
    connect(txtAccount1, &controls::LUText::Changed, this, &frmPayment::accountChanged);
    connect(txtAmount, &controls::vText::Changed, this, [this] { ShowAmtRemaining(); });
    // Focus leaves the line edit inside the `vText`, not the `vText` itself, so the filter goes on
    // the inner editors. `eventFilter` recognises them by their parent.
    for (QLineEdit* edit : txtAmount->findChildren<QLineEdit*>())
        edit->installEventFilter(this);
    connect(Invoice1, &Invoice::Valid, this, [this](bool, bool valid, const QString&, int index) {
        billSelected(valid, index);
    });
    connect(cmdApply, &QPushButton::clicked, this, &frmPayment::applyTyped);
    connect(cmdDisburseAll, &QPushButton::clicked, this, &frmPayment::applyAll);
    connect(cmdDisburseSelected, &QPushButton::clicked, this, &frmPayment::applySelected);
    connect(btnOkay, &QPushButton::clicked, this, [this] { save(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Starts with no bill selected, which disables the part fields and the buttons that need one.
    // It must come after the panel's controls are created, since it touches them.
    billSelected(false, -1);
}

frmPayment::~frmPayment() = default;

// Returns false both when loading failed and when the dialog closed without storing, so a caller
// cannot tell the two apart from the result.
bool frmPayment::ShowForm(const PaymentEntry& entry)
{
    if (!load(entry))
        return false;
    // Takes off a wait cursor the caller may have set, as `NewPayment` does, before the modal loop
    // starts. When `load` fails this line is not reached and the cursor stays the caller's to
    // restore.
    QApplication::restoreOverrideCursor();
    exec();
    return !bCanceled;
}

bool frmPayment::load(const PaymentEntry& given)
{
    bCanceled = true;
    // While this is set, `accountChanged` ignores the change that setting the account below may
    // signal; the bills are filled once, at the end.
    m_loading = true;
    PaymentEntry e = given;
    const bool ok = doOrSay([&] {
        // For id 0 the query serves to open a recordset on the right table, which `write` later
        // passes to `WritePayment` for the new row.
        m_rs = m_db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tableOf(e.retainer)), {e.id});
        if (e.id != 0) {
            if (m_rs->eof())
                throw BillingRefusal(QStringLiteral("This transaction no longer exists."));
            // For a saved row the stored values replace what the caller passed, so the caller's
            // defaults for type, date or memo count for a new row alone.
            e = *ReadPaymentEntry(m_db, e.retainer, e.id);
            // The snapshot is taken from the row as it was opened for display; `write` gives it to
            // the change check to detect what another user saved since.
            shell::SnapshotRecord(m_snapshot, *m_rs);
        }
    });
    if (!ok) {
        m_loading = false;
        return false;
    }
    // Must precede `typeChosen`, which reads `m_entry.retainer` through `chosenType`.
    m_entry = e;
    const bool isNew = e.id == 0;
    setHelpContext(this, e.retainer ? RetainerHelpContext : PaymentHelpContext);
    cmbType->clear();
    if (e.retainer) {
        cmbType->addItems(fundsTypeTexts());
        cmbType->setCurrentIndex(std::clamp(e.type, 0, int(cmbType->count()) - 1));
        setWindowTitle(isNew ? QStringLiteral("New Retainer Transaction") : QStringLiteral("Edit Retainer Transaction"));
    } else {
        FillInvoiceTypeCombo(cmbType, false);
        cmbType->setCurrentIndex(MapInvoiceType(e.type, false));
        setWindowTitle(isNew ? QStringLiteral("New Payment/Adjustment") : QStringLiteral("Edit Payment/Adjustment"));
    }
    lblPaidWith->setVisible(!e.retainer);
    txtPaidWith->setVisible(!e.retainer);
    // Has to run before the fields are filled: it writes a default memo for the type, which the
    // entry's own memo then replaces. In the other order a stored memo would be lost on opening.
    typeChosen();
    txtDate->setText(e.date.isValid() ? QVariant(e.date.date()) : QVariant());
    txtAmount->setText(e.amount.toString(2));
    txtMemo->setPlainText(e.memo);
    txtPaidWith->setText(e.paidWith);
    // Type and account can be chosen for a new row; on a saved one they stay as stored.
    cmbType->setEnabled(isNew);
    txtAccount1->setEnabled(isNew);
    txtAccount1->setId(e.accountId);

    // The application: the bills listed with this payment's own, and its
    // saved rows added back to their dues.
    int paymentId = 0;
    // Finds the payment whose application is stored. In payment mode it is the row itself; in
    // retainer mode it is the row that `tiein` names, so a `funds` row 12 with `tiein` 40 shows
    // the application of payment 40. A new row, or a retainer type that carries no application,
    // gives 0.
    if (!isNew)
        paymentId = e.retainer ? (carriesApplication(true, e.type)
                                      ? m_db.scalar(QStringLiteral("SELECT tiein FROM funds WHERE id = ?"), {e.id}).toInt()
                                      : 0)
                               : e.id;
    Invoice1->setPaymentId(paymentId);
    Invoice1->setAccountId(e.accountId);
    m_paymentId = carriesApplication(e.retainer, e.type) ? paymentId : 0;
    refillWithSavedApplication();
    m_loading = false;
    return true;
}

// Serves both the first fill and the fresh start after an outdated save. Amounts applied in the
// dialog but not stored are dropped, because `refillBills` resets the application.
void frmPayment::refillWithSavedApplication()
{
    refillBills();
    if (m_paymentId != 0) {
        doOrSay([&] {
            const QList<BillApplication> saved = ReadApplication(m_db, m_paymentId);
            m_application.load(saved);
            for (const BillApplication& a : saved) {
                // A stored application may name a bill the grid does not list; the index is then
                // negative and its dues are left alone.
                const int i = Invoice1->FindIndexByID(a.invoiceId);
                if (i >= 0)
                    Invoice1->UpdateAmountsDue(i, a.services, a.expenses, a.interest);
            }
        });
        // Selects the current bill again so that the part fields show the amounts just loaded
        // instead of those from the reset.
        Invoice1->CheckStatus();
        showApplied();
    }
    ShowAmtRemaining();
}

void frmPayment::refillBills()
{
    // The old index means nothing once the rows are replaced, so it is cleared before the grid
    // refills.
    m_selected = -1;
    Invoice1->ReFill(false, true);
    m_application.reset(Invoice1->rows());
    // The first bill is current after the refill; tell it again now that
    // the application matches the listed bills.
    Invoice1->CheckStatus();
}

// The two modes encode the type differently: a retainer's type is its position in the combo, a
// payment's is the item's data. The order of `fundsTypeTexts` therefore has to match the stored
// retainer values.
int frmPayment::chosenType() const
{
    if (m_entry.retainer)
        return cmbType->currentIndex();
    return cmbType->currentData().toInt();
}

bool frmPayment::carries() const
{
    return carriesApplication(m_entry.retainer, chosenType());
}

// Applies what depends on the type: the memo, the "Paid With" field and the panel. In payment mode
// a choice overwrites a memo already typed, except for types the switch does not name; retainer
// types leave the memo alone.
void frmPayment::typeChosen()
{
    txtPaidWith->setEnabled(true);
    if (!m_entry.retainer) {
        switch (InvoiceType(chosenType())) {
        case InvoiceType::Payment:
            txtMemo->setPlainText(QStringLiteral("Thank You"));
            break;
        case InvoiceType::PaymentFromRetainer:
            txtMemo->setPlainText(QStringLiteral("Thank You"));
            txtPaidWith->setEnabled(false);
            break;
        case InvoiceType::AdjustmentCredit:
        case InvoiceType::AdjustmentDebit:
        case InvoiceType::Refund:
        case InvoiceType::FinanceCharge:
            txtMemo->clear();
            break;
        case InvoiceType::OpeningBalance:
            txtMemo->setPlainText(QStringLiteral("Opening Balance"));
            break;
        default:
            break;
        }
    }
    const bool panel = carries();
    // The dialog moves up when the panel first opens on screen, not while `load` prepares a hidden
    // dialog. The heights below differ by 5800 - 3500 = 2300 twips, and half of that is the 1150
    // used here; `m_movedUp` keeps repeated type changes from walking the dialog up the screen.
    if (panel && !frameDisbursement->isVisible() && !m_movedUp && isVisible()) {
        // Half of what the dialog grows, once.
        move(x(), std::max(0, y() - pixelsFromTwips(1150)));
        m_movedUp = true;
    }
    frameDisbursement->setVisible(panel);
    // The minimum size still counts the panel until the layout runs again: without this the
    // dialog kept its height and the account box stretched over the panel's room.
    layout()->activate();
    resize(width(), pixelsFromTwips(panel ? 5800 : 3500));
}

void frmPayment::accountChanged(int id)
{
    // Refilling resets the application, so a signal for the account already listed must not get
    // through: it would discard the amounts applied so far.
    if (m_loading || id == Invoice1->AccountId())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Invoice1->setAccountId(std::max(id, 0));
    refillBills();
    ShowAmtRemaining();
    QApplication::restoreOverrideCursor();
}

Currency frmPayment::amount() const
{
    return amountOf(txtAmount);
}

Currency frmPayment::remaining() const
{
    return m_application.remaining(amount());
}

void frmPayment::ShowAmtRemaining()
{
    frameDisbursement->setTitle(QStringLiteral("Apply to Invoice(s) - ") + amountText(remaining()) +
                                QStringLiteral(" Remaining."));
}

// Follows the grid's selection. `m_selected` is the row index, or -1 for none, and the other panel
// methods return early on -1.
void frmPayment::billSelected(bool valid, int index)
{
    m_selected = valid ? index : -1;
    for (controls::vText* field : txtApply)
        field->setFieldEnabled(valid);
    cmdApply->setEnabled(valid);
    cmdDisburseSelected->setEnabled(valid);
    // The grid can report a row while the application does not yet cover it, as during a refill,
    // so the index is checked against the application's count before it is used; the fields show 0
    // until then.
    const bool known = valid && index >= 0 && index < m_application.count();
    txtApply[0]->setText(known ? m_application.applied(index).services.toString(2) : QStringLiteral("0"));
    txtApply[1]->setText(known ? m_application.applied(index).expenses.toString(2) : QStringLiteral("0"));
    txtApply[2]->setText(known ? m_application.applied(index).interest.toString(2) : QStringLiteral("0"));
}

// Brings the display in line with `m_application`. Call it after each change there, since the
// application does not update the controls itself.
void frmPayment::showApplied()
{
    for (int i = 0; i < m_application.count(); ++i) {
        const BillApplication& a = m_application.applied(i);
        Invoice1->ShowAmountsDue(i, a.services, a.expenses, a.interest);
    }
    if (m_selected >= 0)
        billSelected(true, m_selected);
    ShowAmtRemaining();
}

void frmPayment::Apply(Currency value, int part)
{
    if (m_selected < 0)
        return;
    // Works on a copy, so the two other parts keep their amounts and all three are checked
    // together. With 100 services and 20 expenses applied, `Apply(30, 1)` asks for 100, 30 and the
    // unchanged interest. Any `part` other than 0 or 1 means interest.
    BillApplication a = m_application.applied(m_selected);
    (part == 0 ? a.services : part == 1 ? a.expenses : a.interest) = value;
    // Checked as the Apply button checks; a refusal leaves the application.
    const QString refused = m_application.apply(m_selected, a.services, a.expenses, a.interest, amount());
    if (!refused.isEmpty())
        AppMsgBox(refused, vbOKOnly);
    showApplied();
}

void frmPayment::applyTyped()
{
    if (m_selected < 0)
        return;
    TypedEntries typed;
    const Currency services = shownAmount(typed, ApplyCaptions[0], txtApply[0]->displayText());
    const Currency expenses = shownAmount(typed, ApplyCaptions[1], txtApply[1]->displayText());
    const Currency interest = shownAmount(typed, ApplyCaptions[2], txtApply[2]->displayText());
    // The result is not needed, but the check is: `amount()` below would silently read an
    // unreadable payment amount as 0.
    shownAmount(typed, AmountCaption, txtAmount->displayText());
    if (refusedTyped(typed, {{ApplyCaptions[0], txtApply[0]}, {ApplyCaptions[1], txtApply[1]},
                             {ApplyCaptions[2], txtApply[2]}, {AmountCaption, txtAmount}}))
        return;
    QString refused;
    try {
        refused = m_application.apply(m_selected, services, expenses, interest, amount());
    } catch (const AmountOutOfRange&) {
        refused = amountTooLargeText(ApplyCaptions[0]);
    }
    if (!refused.isEmpty()) {
        AppMsgBox(refused, vbOKOnly);
        return;
    }
    showApplied();
}

void frmPayment::applyAll()
{
    // The selection is dropped first because the amount is spread over the bills as a whole; with
    // `m_selected` at -1, `showApplied` leaves the part fields at 0.
    Invoice1->ClearSelected();
    billSelected(false, -1);
    m_application.applyFullAmount(amount());
    showApplied();
}

void frmPayment::applySelected()
{
    if (m_selected < 0)
        return;
    m_application.applySelected(m_selected, amount());
    showApplied();
}

// Runs when focus leaves the amount field and keeps the amount from falling below what is applied.
// With 80.00 applied, typing 50 brings the message and puts 80.00 back; a text that reads as no
// amount counts as 0 and is treated the same way.
void frmPayment::amountLeft()
{
    if (!carries())
        return;
    const Currency applied = m_application.appliedTotal();
    if (amount() < applied) {
        AppMsgBox(QStringLiteral("Amount entered is less than amount already applied.  Decrease applied amounts and "
                                 "then change the amount of payment."),
                  vbOKOnly);
        txtAmount->setText(applied.toString(2));
        ShowAmtRemaining();
    }
}

bool frmPayment::eventFilter(QObject* watched, QEvent* event)
{
    // `FocusOut` is acted on but not consumed, so the editor still handles the event as usual.
    if (event->type() == QEvent::FocusOut && watched->parent() == txtAmount)
        amountLeft();
    return QDialog::eventFilter(watched, event);
}

PaymentEntry frmPayment::entry() const
{
    // Starts from the loaded entry so that the id and the mode, which no control holds, carry
    // through to the save.
    PaymentEntry e = m_entry;
    e.type = chosenType();
    const QVariant date = txtDate->text();
    e.date = date.isNull() ? QDateTime() : date.toDateTime();
    e.amount = amount();
    e.memo = txtMemo->toPlainText();
    e.paidWith = m_entry.retainer ? QString() : txtPaidWith->text();
    e.accountId = std::max(txtAccount1->id(), 0);
    // Switching the type does not clear `m_application`, so amounts applied under an earlier
    // choice are left out here when the chosen type carries none.
    e.application = carries() ? m_application.rows() : QList<BillApplication>{};
    return e;
}

bool frmPayment::save()
{
    TypedEntries typed;
    // Comes before `entry()`, which would turn an unreadable amount into 0 and let it be stored as
    // such.
    shownAmount(typed, AmountCaption, txtAmount->displayText());
    if (refusedTyped(typed, {{AmountCaption, txtAmount}}))
        return false;
    // A date that does not read is refused as typed.
    txtDate->restoreDropped();
    const PaymentEntry e = entry();
    if (!e.date.isValid()) {
        AppMsgBox(QStringLiteral("You must enter a date."), vbOKOnly | vbExclamation);
        txtDate->setFocus();
        return false;
    }
    if (e.accountId == 0) {
        AppMsgBox(QStringLiteral("You must select an account."), vbOKOnly | vbExclamation);
        txtAccount1->txtField()->setFocus();
        return false;
    }
    // Two different outcomes: `outdated` means the bills' dues had changed and the dialog stays
    // open with a fresh list; `refused` means the user declined to overwrite another user's change
    // and the dialog closes.
    bool refused = false;
    bool outdated = false;
    const bool ran = doOrSay([&] {
        try {
            write(e, refused);
        } catch (const OutdatedApplication& stale) {
            // The flag is set before rethrowing as a `BillingRefusal`, which `doOrSay` shows to
            // the user; the type of the exception is gone by the time the refill is decided below.
            outdated = true;
            throw BillingRefusal(stale.text() + QStringLiteral("  The bills are listed again with what they owe now."));
        }
    });
    if (!ran) {
        // The listed dues are another workstation's past: shown afresh, the
        // payment is applied again to what the bills owe now.
        if (outdated)
            refillWithSavedApplication();
        return false;
    }
    if (refused) {
        // The user kept the other user's change: nothing saved.
        hide();
        return false;
    }
    // Set before `accept`, because `ShowForm` reads it as soon as `exec` returns. The change stamp
    // also waits until here, so a failed save announces nothing.
    bCanceled = false;
    if (m_stamps)
        m_stamps->SetDataChanged(ChangeKind::Billing);
    accept();
    return true;
}

void frmPayment::write(const PaymentEntry& e, bool& refused)
{
    if (e.id == 0) {
        // The transaction is opened inside the retried function, so each attempt begins its own.
        // `refused` stays false for a new row, since there is no earlier version to compare with.
        runRetryingBusy(
            m_db,
            [&] {
                DBase::Transaction tx(m_db);
                saved = WritePayment(m_db, m_access, e, *m_rs);
                tx.commit();
            },
            {m_rs.get()});
        return;
    }
    // A payment's distribution follows from the whole payment as written.
    refused = shell::SaveWithChangeCheck(
                  m_db, m_snapshot, *m_rs, [&](RecSet& rs) { saved = WritePayment(m_db, m_access, e, rs); }, {},
                  shell::OthersChanges::Overwrite)
              == shell::CheckedSave::Refused;
}

void NewPayment(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PaymentEntry e;
    e.type = int(InvoiceType::Payment);
    e.date = QDateTime::currentDateTime();
    e.memo = QStringLiteral("Thank You");
    frmPayment dialog(db, access, stamps, parent);
    // Covers a failed load, where `ShowForm` returns before it restores the wait cursor set above.
    if (!dialog.ShowForm(e))
        QApplication::restoreOverrideCursor();
}

int EditRetainerTransaction(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps, QWidget* parent,
                            int accountId, int fundsId)
{
    // The type and date set here are defaults for a new transaction; for a saved one `load`
    // replaces them, and the account, with the stored values.
    PaymentEntry e;
    e.retainer = true;
    e.id = fundsId;
    e.accountId = accountId;
    e.type = int(FundsType::Deposit);
    e.date = QDateTime::currentDateTime();
    frmPayment dialog(db, access, stamps, parent);
    return dialog.ShowForm(e) ? dialog.saved.id : 0;
}

} // namespace tavrell::billing

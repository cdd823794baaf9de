/*
 * Edits one price or split row of a caller's cursor in a modal dialog. `ShowForm` has `prepare`
 * fill the boxes and take a snapshot of an existing row; OK runs `confirm`, which checks the
 * input, writes it and closes, or reports the problem and stays open. `confirm` relies on the
 * cursor, the kind and the new-row flag that `prepare` sets, so it cannot run before it.
 * `PriceSplitEditor` opens the dialog for a grid, picks the kind from the cursor's table and turns
 * `bCanceled` into its own result.
 */
#include "records/ui/frmEditSplitPrice.h"

#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/ui/WidgetHelpers.h"
#include "records/PriceSplitRows.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::records {

namespace {

controls::vText* numberBox(QWidget* parent, int decimals)
{
    auto* box = new controls::vText(parent);
    box->setTexttype(FieldType::Number);
    box->setNumberDecimals(decimals);
    return box;
}

// Shown in place of the database's own text when a write fails because the record is busy.
QString lockedMessage()
{
    return QStringLiteral("Cannot edit record.  Another user is currently editing this record.  "
                          "Try again in a few moments.");
}

} // namespace

frmEditSplitPrice::frmEditSplitPrice(DBase& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    // In the middle of the screen, not over the product view that opened it.
    CentreOnScreenWhenShown(this);
    setWindowTitle(QStringLiteral("Price/Split"));
    txtDate = new controls::vText(this);
    txtDate->setTexttype(FieldType::Date);

    framePrice = new QWidget(this);
    txtPrice = numberBox(framePrice, Price::Decimals);
    txtFactor = numberBox(framePrice, 8);
    auto* price = new QFormLayout(framePrice);
    price->setContentsMargins(0, 0, 0, 0);
    price->addRow(QStringLiteral("Price"), txtPrice);
    price->addRow(QStringLiteral("Factor"), txtFactor);

    framesplit = new QWidget(this);
    txtRatio = numberBox(framesplit, 8);
    txtBasisFactor = numberBox(framesplit, 8);
    chkRounding = new QCheckBox(framesplit);
    txtDecimals = numberBox(framesplit, 0);
    auto* split = new QFormLayout(framesplit);
    split->setContentsMargins(0, 0, 0, 0);
    split->addRow(QStringLiteral("Ratio"), txtRatio);
    split->addRow(QStringLiteral("Basis Factor"), txtBasisFactor);
    split->addRow(QStringLiteral("Rounding"), chkRounding);
    split->addRow(QStringLiteral("Decimals"), txtDecimals);
    framesplit->hide();

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* date = new QFormLayout;
    date->addRow(QStringLiteral("Date"), txtDate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(date);
    layout->addWidget(framePrice);
    layout->addWidget(framesplit);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(260);

    // `textEdited` comes only from the user's typing, not from text set by code, so the number
    // `prepare` shows does not count as typed.
    connect(txtDecimals->field(), &QLineEdit::textEdited, this, [this](const QString& text) { m_typedDecimals = text; });
    connect(cmdOK, &QPushButton::clicked, this, &frmEditSplitPrice::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        bCanceled = true;
        reject();
    });
}

// Keeps a pointer to the caller's cursor without owning it, so the cursor must outlive the
// dialog's run. Type 1 is a split, and any other value is a price. Reading the row may throw a
// `DbError`, which `ShowForm` handles before the dialog appears.
void frmEditSplitPrice::prepare(RecSet& rs, bool isNew, int theType)
{
    m_rs = &rs;
    m_new = isNew;
    m_type = theType;
    // Prices and splits are kept by day.
    const QDateTime now(QDate::currentDate(), QTime(0, 0));
    if (theType == 1) {
        framePrice->hide();
        framesplit->show();
        setWindowTitle(isNew ? QStringLiteral("Record Split") : QStringLiteral("Edit Split"));
        SplitRowInput input = isNew ? SplitRowInput{} : readSplitRow(rs);
        if (isNew)
            input.date = now;
        txtDate->setText(input.date);
        // Shown through `m_numbers` so that an untouched box keeps its places: a stored
        // 0.333333333333 stands in the box as 0.33333333, yet reads back with all twelve.
        m_numbers.show(txtRatio, input.ratio);
        m_numbers.show(txtBasisFactor, input.basisFactor);
        m_numbers.show(txtDecimals, input.decimals);
        chkRounding->setChecked(input.rounding);
    } else {
        framesplit->hide();
        framePrice->show();
        setWindowTitle(isNew ? QStringLiteral("Add Price") : QStringLiteral("Edit Price"));
        PriceRowInput input = isNew ? PriceRowInput{} : readPriceRow(rs);
        if (isNew)
            input.date = now;
        txtDate->setText(input.date);
        m_numbers.show(txtPrice, input.price);
        m_numbers.show(txtFactor, input.factor);
    }
    // Taken from the row as it was loaded, so that the save can tell whether it has changed since.
    // A new row has nothing to compare with.
    if (!isNew)
        shell::SnapshotRecord(m_snapshot, rs);
}

void frmEditSplitPrice::ShowForm(RecSet& rsIn, bool bNew, int theType)
{
    // Set before anything can fail, and because Escape closes the dialog without the Cancel
    // button's handler. Only `confirm` turns it to false.
    bCanceled = true;
    try {
        prepare(rsIn, bNew, theType);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return;
    }
    exec();
}

void frmEditSplitPrice::focusOn(int field)
{
    switch (RowInputField(field)) {
    case RowInputField::Date: txtDate->setFocus(); break;
    case RowInputField::Price: txtPrice->setFocus(); break;
    case RowInputField::Factor: txtFactor->setFocus(); break;
    case RowInputField::Ratio: txtRatio->setFocus(); break;
    case RowInputField::BasisFactor: txtBasisFactor->setFocus(); break;
    case RowInputField::Decimals: txtDecimals->setFocus(); break;
    case RowInputField::None: break;
    }
}

// Gives the decimals as entered, so that the row check judges them and not their rounded form. A
// typed "2.5" formats to "3" at no places; while the box displays "3", the "2.5" is returned.
QString frmEditSplitPrice::typedDecimals() const
{
    // Only while the box still shows what its check made of the typed text.
    if (!m_typedDecimals.trimmed().isEmpty()
        && FormatFieldValue(m_typedDecimals, FieldType::Number, txtDecimals->NumberDecimals(), true)
               == txtDecimals->displayText())
        return m_typedDecimals.trimmed();
    // Nothing was typed, or the box now shows something else than the typed text would give, so
    // that text is out of date.
    return m_numbers.in(txtDecimals);
}

void frmEditSplitPrice::confirm()
{
    // Enter presses the default button without moving the focus, so the box being typed in may not
    // have had its check yet.
    for (controls::vText* box : {txtDate, txtPrice, txtFactor, txtRatio, txtBasisFactor, txtDecimals})
        box->Check();
    // A date that does not read is refused as typed.
    txtDate->restoreDropped();
    // Both inputs are built, even from the hidden frame's boxes, but only the one `m_type` chooses
    // is checked and written.
    PriceRowInput price{txtDate->text(), m_numbers.in(txtPrice), m_numbers.in(txtFactor)};
    SplitRowInput split{txtDate->text(), m_numbers.in(txtRatio), m_numbers.in(txtBasisFactor), typedDecimals(),
                        chkRounding->isChecked()};
    const RowInputProblem problem = m_type == 1 ? checkSplitRow(split) : checkPriceRow(price);
    if (problem) {
        // Refused as typed, as the message speaks of it.
        if (problem.field == RowInputField::Decimals)
            txtDecimals->field()->setText(split.decimals);
        AppMsgBox(problem.message, vbOKOnly | vbExclamation);
        // After the message is closed, the cursor lands in the box it spoke of, and the dialog
        // stays open for a correction.
        focusOn(int(problem.field));
        return;
    }
    RecSet& rs = *m_rs;
    // A new row of a product deleted meanwhile (in another window or at
    // another workstation) was written and closed as saved: a price or split
    // of no product. Nothing is written; the grid drops the pending row.
    if (m_new) {
        try {
            // The dialog has no box for the product: the caller must have put `prod_id` on the new
            // row before opening it.
            if (!productExists(m_db, rs.Cols(QStringLiteral("prod_id")).toInt())) {
                AppMsgBox(productGoneMessage(), vbOKOnly | vbExclamation);
                bCanceled = true;
                reject();
                return;
            }
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly | vbExclamation);
            return;
        }
    }
    // A write the database rolls back leaves the cursor as it was, so that
    // the row shown again is the row as stored, not the refused values.
    const RecSet::State before = rs.state();
    try {
        shell::CheckedSave outcome = shell::CheckedSave::Saved;
        if (m_type == 1) {
            // Takes the snapshot along and reports a refusal in the same way as the price's change
            // check, so both kinds share the handling below.
            outcome = SaveSplitRow(m_db, rs, m_new, m_snapshot, split);
        } else {
            const qint32 prodId = rs.Cols(QStringLiteral("prod_id")).toInt();
            // The row's own id goes along so that a price saved without moving its date does not
            // count as a second one of that day. A new row has no id yet and passes 0.
            const qint32 ownId = m_new ? 0 : rs.Cols(QStringLiteral("id")).toInt();
            if (const qint32 other = priceRowOnDate(m_db, prodId, price.date.toDate(), ownId)) {
                AppMsgBox(priceRowOnDateMessage(m_db, other), vbOKOnly | vbExclamation);
                txtDate->setFocus();
                return;
            }
            if (m_new) {
                // The new row is already pending in the cursor, so the values go straight in, with
                // no `Edit` first.
                writePriceRow(price, rs);
                rs.Update();
            } else {
                // Editing happens inside the callback, so that nothing is written when the check
                // refuses. The values go between `Edit` and `Update`, on the row the check hands
                // over.
                outcome = shell::SaveWithChangeCheck(m_db, m_snapshot, rs, [&price](RecSet& row) {
                    row.Edit();
                    writePriceRow(price, row);
                    row.Update();
                });
            }
        }
        if (outcome == shell::CheckedSave::Refused) {
            // Nothing written: the grid reloads and shows the row as it now is.
            bCanceled = false;
            accept();
            return;
        }
    } catch (const DbError& e) {
        // Only an existing row is put back. A new one is left in the cursor as it is, since the
        // next OK writes into it without starting a row again.
        if (!m_new) {
            // The state goes back first; an edit still open after that is cancelled, so that the
            // next OK can begin with its own `Edit`.
            rs.restoreState(before);
            if (rs.editPending())
                rs.CancelUpdate();
        }
        AppMsgBox(e.kind() == DbError::Kind::Busy ? lockedMessage() : e.text(), vbOKOnly | vbExclamation);
        return;
    }
    bCanceled = false;
    accept();
}

// Any table but `split`, compared without regard to case, is edited as a price. True also covers a
// row the change check refused, as the grid must then read it again.
bool PriceSplitEditor::ShowForm(const controls::GridEditRequest& request)
{
    const bool split = request.rs.baseTable().compare(QLatin1String("split"), Qt::CaseInsensitive) == 0;
    frmEditSplitPrice dialog(m_db, request.parent);
    dialog.ShowForm(request.rs, request.isNew, split ? 1 : 0);
    return !dialog.bCanceled;
}

// Tells the kinds apart by the same test as `ShowForm`; the two must stay alike. A price goes by
// the cursor's own delete, while a split also needs the database for what changes with it.
void PriceSplitEditor::DeleteRow(RecSet& rs)
{
    if (rs.baseTable().compare(QLatin1String("split"), Qt::CaseInsensitive) == 0)
        DeleteSplitRow(m_db, rs);
    else
        rs.Delete();
}

} // namespace tavrell::records

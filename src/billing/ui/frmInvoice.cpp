/*
 * Runs the bill editor: shows one row of table `invoice` with the charges it can take, keeps its
 * amounts current while the user works, and writes it on save. `EditBill` opens the cursors and
 * goes through `ShowForm` to `load`, which must run before the handlers have a row to work on. A
 * changed tick moves `m_sums`; `ReCalc` then derives interest and `m_figures` from the sums, the
 * date, the type and the rates, and `ShowCalcs` fills the labels. `m_charges` runs parallel to the
 * rows of `lstCharges`, and `m_loading` mutes the recalculation while the fields are filled.
 * `save` gathers the controls into a `BillEntry`, has it checked and written, and `result` tells
 * the caller what came of it.
 */
#include "billing/ui/frmInvoice.h"
#include "shell/ui/EmployeeBoxes.h"

#include "foundation/BusyRetry.h"

#include "billing/BillSetup.h"
#include "billing/BillingLookups.h"
#include "billing/ui/BillingCombos.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingMessages.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/TypedEntries.h"
#include "foundation/Kinds.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Twips.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::billing {

namespace {

/// "Options2" value 8: the type a new bill starts as.
constexpr int defaultBillTypeOption = 8;

// Starts at zero rather than empty, so the label reads as an amount until `ShowCalcs` fills it.
// The minimum width keeps the column steady as figures grow.
QLabel* amountLabel(QWidget* parent)
{
    auto* label = new QLabel(amountText(Currency()), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(pixelsFromTwips(1400));
    return label;
}

/// The interest of each period is what the worksheet is read for: its four
/// columns show whole, captions and figures, and the list keeps room for them.
void fitInterestColumns(QTreeWidget& list)
{
    // Counts the frame on both sides and room for a vertical scroll bar, which would otherwise cut
    // into the last column once the periods overflow the height.
    int width = 2 * list.frameWidth() + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    for (int column = 0; column < list.columnCount(); ++column) {
        list.resizeColumnToContents(column);
        width += list.columnWidth(column);
    }
    // Sets the minimum anew from the present contents, so it has to be called again after the rows
    // change, as `CalcInterest` does.
    list.setMinimumWidth(width);
}

/// A frame of captioned amounts, one row each.
QGroupBox* amountsFrame(const QString& title, const QList<std::pair<QString, QLabel*>>& rows, QWidget* parent)
{
    // The labels arrive with another parent; putting them into the frame's layout moves them under
    // the frame, which then owns them.
    auto* frame = new QGroupBox(title, parent);
    auto* form = new QFormLayout(frame);
    for (const auto& [caption, label] : rows)
        form->addRow(caption, label);
    return frame;
}

// Joins date, amount, code and description with " - " and leaves out an empty code or description.
// A charge without a code but described as "Call" reads date - amount - Call, with no doubled
// dash.
QString chargeText(const BillCharge& c)
{
    QString text = FormatFieldValue(QVariant(c.date), FieldType::Date) + QStringLiteral(" - ") + amountText(c.total);
    if (!c.code.isEmpty())
        text += QStringLiteral(" - ") + c.code;
    if (!c.description.isEmpty())
        text += QStringLiteral(" - ") + c.description;
    return text;
}

// A value that does not convert to Currency comes back as a default Currency instead of an error,
// so callers need no null test of their own.
Currency columnMoney(const RecSet& rs, const QString& column)
{
    return rs.Cols(column).value<Currency>();
}

} // namespace

// Creates the controls page by page and connects them last, so that setting them up runs no
// handler. No value of a bill is read here; the handlers use `m_rs`, which `load` sets.
frmInvoice::frmInvoice(const ChargeEditorContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    DBase& db = context.db;
    cmbType = new QComboBox(this);
    FillInvoiceTypeCombo(cmbType, true);
    lblNumber = new QLabel(QStringLiteral("#"), this);
    txtINumber = new QLineEdit(this);
    txtINumber->setMaxLength(50);
    lblNumber->setBuddy(txtINumber);
    txtDate = new controls::vText(this);
    txtDate->setTexttype(FieldType::Date);
    lblDueDate = new QLabel(QStringLiteral("D&ue Date"), this);
    txtDuedate = new controls::vText(this);
    txtDuedate->setTexttype(FieldType::Date);
    lblDueDate->setBuddy(txtDuedate->field());
    txtAccount = new controls::LUText(db, this);
    txtAccount->setLookuptype(controls::LookupKind::BillingAccount);
    chkBilled = new QCheckBox(QStringLiteral("&Billed"), this);
    btnOkay = new QPushButton(QStringLiteral("&Save"), this);
    cmdSaveandPrint = new QPushButton(QStringLiteral("Save and &Print"), this);
    cmdSaveandView = new QPushButton(QStringLiteral("Save and &View"), this);
    // Offered once the caller can show the bill's reports (`load`).
    cmdSaveandPrint->hide();
    cmdSaveandView->hide();
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);

    auto* header = new QGridLayout;
    auto* typeLabel = new QLabel(QStringLiteral("&Type"), this);
    typeLabel->setBuddy(cmbType);
    header->addWidget(typeLabel, 0, 0);
    header->addWidget(cmbType, 0, 1);
    header->addWidget(lblNumber, 0, 2);
    header->addWidget(txtINumber, 0, 3);
    auto* dateLabel = new QLabel(QStringLiteral("&Date"), this);
    dateLabel->setBuddy(txtDate->field());
    header->addWidget(dateLabel, 1, 0);
    header->addWidget(txtDate, 1, 1);
    header->addWidget(lblDueDate, 1, 2);
    header->addWidget(txtDuedate, 1, 3);
    auto* accountLabel = new QLabel(QStringLiteral("&Account"), this);
    accountLabel->setBuddy(txtAccount->txtField());
    header->addWidget(accountLabel, 2, 0);
    header->addWidget(txtAccount, 2, 1, 1, 3);
    header->addWidget(chkBilled, 0, 4);
    header->addWidget(btnOkay, 1, 4);
    header->addWidget(btnCancel, 2, 4);
    header->addWidget(cmdSaveandPrint, 1, 5);
    header->addWidget(cmdSaveandView, 2, 5);

    SSTab1 = new QTabWidget(this);

    // "Charges to Include"
    auto* chargesPage = new QWidget(SSTab1);
    lstCharges = new QListWidget(chargesPage);
    lstCharges->setMinimumWidth(pixelsFromTwips(4500));
    cmdChargeAdd = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), QString(), chargesPage);
    cmdChargeAdd->setToolTip(QStringLiteral("Add a charge"));
    cmdEditCharge = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QString(), chargesPage);
    cmdEditCharge->setToolTip(QStringLiteral("Edit the selected charge"));
    lblServices = amountLabel(chargesPage);
    lblExpenses = amountLabel(chargesPage);
    lblTaxes = amountLabel(chargesPage);
    lblInterest = amountLabel(chargesPage);
    lblTotal = amountLabel(chargesPage);
    auto* current = new QGroupBox(QStringLiteral("Current Charges"), chargesPage);
    auto* currentForm = new QFormLayout(current);
    currentForm->addRow(QStringLiteral("Products && Services"), lblServices);
    currentForm->addRow(QStringLiteral("Expenses"), lblExpenses);
    currentForm->addRow(QStringLiteral("Taxes"), lblTaxes);
    lblInterestCaption = new QLabel(QStringLiteral("Interest"), current);
    currentForm->addRow(lblInterestCaption, lblInterest);
    currentForm->addRow(QStringLiteral("Total"), lblTotal);
    frameLastInvoice = new QGroupBox(QStringLiteral("Last Invoice"), chargesPage);
    // Stands for an account without an earlier bill; `load` puts the previous bill's date here
    // when there is one.
    lblLastBill = new QLabel(QStringLiteral("1st Invoice"), frameLastInvoice);
    lblCurBal = amountLabel(frameLastInvoice);
    auto* lastForm = new QFormLayout(frameLastInvoice);
    lastForm->addRow(lblLastBill);
    lastForm->addRow(QStringLiteral("Previous Balance"), lblCurBal);
    frameNewBalance = new QGroupBox(QStringLiteral("New Balance"), chargesPage);
    lblNewBal = amountLabel(frameNewBalance);
    (new QFormLayout(frameNewBalance))->addRow(QStringLiteral("New Balance"), lblNewBal);
    auto* chargesLayout = new QGridLayout(chargesPage);
    chargesLayout->addWidget(lstCharges, 0, 0, 4, 1);
    auto* chargeButtons = new QVBoxLayout;
    chargeButtons->addWidget(cmdChargeAdd);
    chargeButtons->addWidget(cmdEditCharge);
    chargeButtons->addStretch(1);
    chargesLayout->addLayout(chargeButtons, 0, 1, 4, 1);
    chargesLayout->addWidget(current, 0, 2);
    chargesLayout->addWidget(frameLastInvoice, 1, 2);
    chargesLayout->addWidget(frameNewBalance, 2, 2);
    // The list spans rows 0 to 3 while the three frames take rows 0 to 2. The spare height goes to
    // the empty row 3, so the frames stay together at the top.
    chargesLayout->setRowStretch(3, 1);
    chargesLayout->setColumnStretch(0, 1);
    SSTab1->addTab(chargesPage, QStringLiteral("Charges to Include"));

    // "Worksheet"
    auto* worksheet = new QWidget(SSTab1);
    auto* aging = new QGroupBox(QStringLiteral("Interest/Aging"), worksheet);
    lstInterest = new QTreeWidget(aging);
    lstInterest->setRootIsDecorated(false);
    lstInterest->setHeaderLabels({QStringLiteral("Invoice Date"), QStringLiteral("Amount"), QStringLiteral("Days Due"),
                                  QStringLiteral("Interest")});
    (new QVBoxLayout(aging))->addWidget(lstInterest);
    // With no periods yet the captions alone set the width.
    fitInterestColumns(*lstInterest);
    lblNewNoTax = amountLabel(worksheet);
    lblNewSales = amountLabel(worksheet);
    lblNewServices = amountLabel(worksheet);
    lblSalesTax = amountLabel(worksheet);
    lblServiceTax = amountLabel(worksheet);
    auto* taxes = amountsFrame(QStringLiteral("Taxes by Tax Type"),
                               {{QStringLiteral("Charges with No Tax"), lblNewNoTax},
                                {QStringLiteral("Charges with Sales Tax"), lblNewSales},
                                {QStringLiteral("Charges with Other Tax"), lblNewServices},
                                {QStringLiteral("Calculated Sales Tax"), lblSalesTax},
                                {QStringLiteral("Calculated Other Tax"), lblServiceTax}},
                               worksheet);
    lblTotalServices = amountLabel(worksheet);
    lblNoChargeServices = amountLabel(worksheet);
    lblBillableExpenses = amountLabel(worksheet);
    lblNoChargeExpenses = amountLabel(worksheet);
    auto* chargeTotals = amountsFrame(QStringLiteral("Charges"),
                                      {{QStringLiteral("Total Billable Products/Services"), lblTotalServices},
                                       {QStringLiteral("Total No Charge Products/Services"), lblNoChargeServices},
                                       {QStringLiteral("Total Billable Expenses"), lblBillableExpenses},
                                       {QStringLiteral("Total No Charge Expenses"), lblNoChargeExpenses}},
                                      worksheet);
    auto* worksheetLayout = new QGridLayout(worksheet);
    worksheetLayout->addWidget(aging, 0, 0, 2, 1);
    worksheetLayout->addWidget(taxes, 0, 1);
    worksheetLayout->addWidget(chargeTotals, 1, 1);
    worksheetLayout->setColumnStretch(0, 1);
    SSTab1->addTab(worksheet, QStringLiteral("Worksheet"));

    // "Income Allocation"
    auto* allocationPage = new QWidget(SSTab1);
    lblBillableServices = amountLabel(allocationPage);
    lblTaxonServices = amountLabel(allocationPage);
    auto* billed = amountsFrame(QStringLiteral("Total Billed Products && Services"),
                                {{QStringLiteral("Total"), lblBillableServices}, {QStringLiteral("Tax"), lblTaxonServices}},
                                allocationPage);
    auto* allocation = new QGroupBox(QStringLiteral("Income Allocation"), allocationPage);
    optAuto = new QRadioButton(QStringLiteral("Allocate Income by % of Charges Entered"), allocation);
    optManual = new QRadioButton(QStringLiteral("Allocate Income by Specified Percentages"), allocation);
    auto* allocationLayout = new QGridLayout(allocation);
    allocationLayout->addWidget(optAuto, 0, 0, 1, 3);
    allocationLayout->addWidget(optManual, 1, 0, 1, 3);
    for (int i = 0; i < 3; ++i) {
        txtEmployee[i] = new controls::LUText(db, allocation);
        // An empty row reads "[None]": it takes the share of charges without an employee.
        txtEmployee[i]->setIncludeNone(1);
        txtEmployee[i]->setLookuptype(controls::LookupKind::Employee);
        txtPercentage[i] = new controls::vText(allocation);
        txtPercentage[i]->setTexttype(FieldType::Number);
        txtPercentage[i]->setNumberDecimals(2);
        txtPercentage[i]->setAlignment(1);
        // Rows 0 and 1 hold the two options, so employee i goes into row i + 2: "Employee 1" is in
        // row 2 and "Employee 3" in row 4.
        allocationLayout->addWidget(new QLabel(QStringLiteral("Employee %1").arg(i + 1), allocation), i + 2, 0);
        allocationLayout->addWidget(txtEmployee[i], i + 2, 1);
        allocationLayout->addWidget(txtPercentage[i], i + 2, 2);
        allocationLayout->addWidget(new QLabel(QStringLiteral("%"), allocation), i + 2, 3);
    }
    auto* allocationPageLayout = new QVBoxLayout(allocationPage);
    allocationPageLayout->addWidget(billed);
    allocationPageLayout->addWidget(allocation);
    allocationPageLayout->addStretch(1);
    SSTab1->addTab(allocationPage, QStringLiteral("Income Allocation"));

    // "Advanced"
    auto* advanced = new QWidget(SSTab1);
    frameRemind = new QGroupBox(advanced);
    chkRemind = new QCheckBox(QStringLiteral("Remind to Verify Payment"), frameRemind);
    cmbRemind = new QComboBox(frameRemind);
    // The order counts: `entry` hands over the index in this list as the reminder, 0 for "1 Week"
    // up to 4 for "90 Days". An entry put in between would shift the meaning of those after it.
    cmbRemind->addItems({QStringLiteral("1 Week"), QStringLiteral("2 Weeks"), QStringLiteral("30 Days"),
                         QStringLiteral("60 Days"), QStringLiteral("90 Days")});
    auto* remindLayout = new QHBoxLayout(frameRemind);
    remindLayout->addWidget(chkRemind);
    remindLayout->addWidget(cmbRemind);
    remindLayout->addStretch(1);
    auto* rates = new QGroupBox(QStringLiteral("Tax Rates"), advanced);
    txtSalesTax = new controls::vText(rates);
    txtServiceTax = new controls::vText(rates);
    auto* ratesLayout = new QGridLayout(rates);
    const std::array<std::pair<QString, controls::vText*>, 2> rateFields{
        {{QStringLiteral("Sales Tax Rate"), txtSalesTax}, {QStringLiteral("Other Tax Rate"), txtServiceTax}}};
    for (int i = 0; i < 2; ++i) {
        rateFields[i].second->setTexttype(FieldType::Number);
        // Four decimals here match the four that `load` formats the stored rates with; the
        // allocation percentages use two in both places.
        rateFields[i].second->setNumberDecimals(4);
        rateFields[i].second->setAlignment(1);
        ratesLayout->addWidget(new QLabel(rateFields[i].first, rates), i, 0);
        ratesLayout->addWidget(rateFields[i].second, i, 1);
        ratesLayout->addWidget(new QLabel(QStringLiteral("%"), rates), i, 2);
    }
    txtPertains = new QLineEdit(advanced);
    txtPertains->setMaxLength(255);
    txtRecordedBY = new controls::LUText(db, advanced);
    txtRecordedBY->setLookuptype(controls::LookupKind::Employee);
    auto* advancedLayout = new QFormLayout(advanced);
    advancedLayout->addRow(frameRemind);
    advancedLayout->addRow(rates);
    advancedLayout->addRow(QStringLiteral("Pertains To"), txtPertains);
    advancedLayout->addRow(QStringLiteral("Prepared By"), txtRecordedBY);
    SSTab1->addTab(advanced, QStringLiteral("Advanced"));

    // Setting a reminder files a to-do in the planner.
    const bool planner = context.access.hasRight(Right::PlannerAndScheduling);
    chkRemind->setVisible(planner);
    cmbRemind->setVisible(planner);
    // Starts disabled to match the unticked box; the connection below enables it with the tick.
    cmbRemind->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(SSTab1, 1);
    resize(pixelsFromTwips(9600), pixelsFromTwips(5600));

    connect(cmbType, &QComboBox::currentIndexChanged, this, [this] { typeChosen(); });
    connect(lstCharges, &QListWidget::itemChanged, this, &frmInvoice::chargeTicked);
    connect(lstCharges, &QListWidget::itemDoubleClicked, this, [this] { editCharge(); });
    connect(cmdChargeAdd, &QPushButton::clicked, this, &frmInvoice::addCharge);
    connect(cmdEditCharge, &QPushButton::clicked, this, &frmInvoice::editCharge);
    // The bill date takes part as well as the rates, because the interest is worked out for that
    // date.
    connect(txtDate, &controls::vText::Changed, this, &frmInvoice::ReCalc);
    connect(txtSalesTax, &controls::vText::Changed, this, &frmInvoice::ReCalc);
    connect(txtServiceTax, &controls::vText::Changed, this, &frmInvoice::ReCalc);
    // The two options exclude each other, so a change to either toggles `optAuto`; one connection
    // covers both directions and runs the handler once.
    connect(optAuto, &QRadioButton::toggled, this, [this] { allocationChosen(); });
    // Another employee in a row means another share, but no other figure changes, so the
    // percentages are refreshed without a full `ReCalc`.
    for (controls::LUText* employee : txtEmployee)
        connect(employee, &controls::LUText::Changed, this, [this] { ShowEmployeeAllocs(); });
    connect(chkRemind, &QCheckBox::toggled, cmbRemind, &QWidget::setEnabled);
    connect(chkBilled, &QCheckBox::toggled, this, [this] { billedChanged(); });
    connect(btnOkay, &QPushButton::clicked, this, [this] { save(); });
    // The flags are set before `save`, since a successful save closes the dialog and the caller
    // then reads them through `result`. `save` takes `AndPrint` back when a failed check withdraws
    // the printing.
    connect(cmdSaveandPrint, &QPushButton::clicked, this, [this] {
        ReportInvoice = true;
        AndPrint = true;
        save();
    });
    connect(cmdSaveandView, &QPushButton::clicked, this, [this] {
        ReportInvoice = true;
        save();
    });
    // `bCanceled` is still true on this way out, so `result` comes back empty.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmInvoice::~frmInvoice() = default;

// Takes the code from the item's data, not its position, so the list can be reordered without
// changing what is stored.
InvoiceType frmInvoice::type() const
{
    return InvoiceType(cmbType->currentData().toInt());
}

void frmInvoice::ShowForm(const BillRequest& request)
{
    if (!load(request))
        return;
    // Drops the wait cursor a caller set while opening the bill, so the user does not work in the
    // dialog under an hourglass. If `load` fails, the cursor is left for the caller to restore.
    QApplication::restoreOverrideCursor();
    exec();
}

// Fills the dialog from the request's row; false when the charges could not be read, and the
// dialog is then not to be shown. Pointers to the request's row, setup and previous bill are kept,
// so those cursors must outlive the dialog.
bool frmInvoice::load(const BillRequest& request)
{
    bCanceled = true;
    m_rs = &request.rs;
    m_setup = request.setup;
    m_last = request.last;
    m_isNew = request.isNew;
    m_reports = request.reports;
    cmdSaveandPrint->setVisible(m_reports);
    cmdSaveandView->setVisible(m_reports);
    RecSet& rs = *m_rs;
    m_storedTotal = columnMoney(rs, QStringLiteral("Total"));

    // Filling the fields sends their change signals. Until the flag is cleared `ReCalc` and
    // `ShowEmployeeAllocs` return at once, which avoids an interest calculation per field on a
    // half-filled form.
    m_loading = true;
    int typeCode = int(InvoiceType::Invoice);
    if (m_isNew) {
        m_previousBalance = request.accountBalance;
        if (m_context.options)
            typeCode = m_context.options->GetOption(defaultBillTypeOption, QStringLiteral("Options2"), 0).toInt();
    } else {
        // A stored bill has its previous balance worked back from its own `balatinv` and `Total`,
        // while a new one takes the account balance the caller passed in.
        m_previousBalance = previousBalanceOf(columnMoney(rs, QStringLiteral("balatinv")), m_storedTotal);
        typeCode = rs.Cols(QStringLiteral("type")).toInt();
    }
    // `findData` gives -1 for a code that is not in the list; the first type is then selected.
    const int index = cmbType->findData(typeCode);
    {
        // The signal is held back and `typeChosen` called by hand below, so it runs exactly once,
        // also when the index stays the same and the box would send nothing.
        const QSignalBlocker blocker(cmbType);
        cmbType->setCurrentIndex(index >= 0 ? index : 0);
    }
    typeChosen();

    txtDate->setText(rs.Cols(QStringLiteral("Date")));
    txtPertains->setText(rs.Cols(QStringLiteral("Pertains")).toString());
    shell::keepEmployeesNow(m_context.db, *txtRecordedBY);
    txtRecordedBY->setId(rs.Cols(QStringLiteral("UserID")).toInt());
    txtAccount->setId(rs.Cols(QStringLiteral("AccId")).toInt());
    txtSalesTax->setText(columnMoney(rs, QStringLiteral("SalesTax")).toString(4));
    txtServiceTax->setText(columnMoney(rs, QStringLiteral("servTax")).toString(4));
    for (int i = 0; i < 3; ++i) {
        shell::keepEmployeesNow(m_context.db, *txtEmployee[i]);
        // The columns are numbered from 1: i = 0 reads `alloc1` and `percent1`, i = 2 reads
        // `alloc3` and `percent3`.
        txtEmployee[i]->setId(rs.Cols(QStringLiteral("alloc%1").arg(i + 1)).toInt());
        txtPercentage[i]->setText(columnMoney(rs, QStringLiteral("percent%1").arg(i + 1)).toString(2));
    }
    const bool automatic = rs.Cols(QStringLiteral("allochow")).toInt() != 0;
    (automatic ? optAuto : optManual)->setChecked(true);
    // Checking `optManual` while `optAuto` was already off toggles nothing on `optAuto`, so the
    // handler has to be called here. For automatic allocation the shares follow later, from the
    // `ReCalc` at the end of `load`.
    allocationChosen();
    const QVariant due = rs.Cols(QStringLiteral("dueDate"));
    txtDuedate->setText(due.isNull() ? QVariant() : due);

    // A previous row without an id or without a valid date counts as no previous bill, and the
    // caption then reads "1st Invoice".
    const bool hasLast = m_last && !m_last->eof() && m_last->Cols(QStringLiteral("id")).toInt() != 0
                         && m_last->Cols(QStringLiteral("Date")).toDateTime().isValid();
    lblLastBill->setText(hasLast ? FormatFieldValue(m_last->Cols(QStringLiteral("Date")), FieldType::Date)
                                 : QStringLiteral("1st Invoice"));

    // Stays empty for a new bill, which has no stored row that another user could have changed
    // meanwhile.
    m_snapshot.clear();
    if (m_isNew) {
        // Every new bill shows the proposal, whatever its type; an Estimate
        // does not use it up.
        txtINumber->clear();
        m_proposedNumber.clear();
        // A failure here does not stop the loading: the number box stays empty for the user to
        // fill, and `entry` then does not treat the number as the proposed one.
        doOrSay([&] { m_proposedNumber = ProposedBillNumber(m_context.db); });
        txtINumber->setText(m_proposedNumber);
        chkBilled->hide();
        m_interest = Currency();
    } else {
        txtINumber->setText(rs.Cols(QStringLiteral("INumber")).toString());
        // Holds the row as the user first saw it; `save` compares against it to detect changes
        // made by others.
        shell::SnapshotRecord(m_snapshot, rs);
        cmbType->setEnabled(false);
        m_interest = columnMoney(rs, QStringLiteral("interest"));
        chkBilled->setChecked(rs.Cols(QStringLiteral("mailed")).toBool());
        // Called by hand because setting an unticked box to false sends no signal, and the fields
        // would keep whatever state they had.
        billedChanged();
    }

    // The sums must be zero before the charges are listed: `LoadCharges` ticks items, and each
    // tick adds its charge to them through `chargeTicked`.
    m_sums = BillSums();
    const bool listed = doOrSay([&] { LoadCharges(); });
    // Cleared before the test, so the flag is not left set after a failure, and before `ReCalc`,
    // which would otherwise return without working anything out.
    m_loading = false;
    if (!listed)
        return false;
    ReCalc();
    return true;
}

// Copies the row the cursor `m_chargeRows` stands on, so the caller must have positioned it: by
// the loop in `LoadCharges`, by `MoveLast` after adding or by `FindRecord` before editing.
void frmInvoice::readChargeRow(BillCharge& c) const
{
    const RecSet& rs = *m_chargeRows;
    c.id = rs.Cols(QStringLiteral("id")).toInt();
    c.date = rs.Cols(QStringLiteral("date")).toDateTime();
    c.total = columnMoney(rs, QStringLiteral("total"));
    c.code = rs.Cols(QStringLiteral("code")).toString();
    c.description = rs.Cols(QStringLiteral("descrip")).toString();
    c.type = ChargeType(rs.Cols(QStringLiteral("Type")).toInt());
    c.billable = BillableStatus(rs.Cols(QStringLiteral("billable")).toInt());
    // A charge without a tax type falls into no tax sum.
    const QVariant tax = rs.Cols(QStringLiteral("ctype"));
    c.taxType = tax.isNull() ? ChargeTaxType(-1) : ChargeTaxType(tax.toInt());
    c.userId = rs.Cols(QStringLiteral("userid")).toInt();
    // Zero means the charge is on no bill yet.
    c.invoiceId = rs.Cols(QStringLiteral("iid")).toInt();
}

// Fills the list and `m_charges` together and leaves the cursor open, because `addCharge` and
// `editCharge` go on working on it. Errors are passed to the caller, which reports them.
void frmInvoice::LoadCharges()
{
    lstCharges->clear();
    m_charges.clear();
    const int accountId = m_rs->Cols(QStringLiteral("AccId")).toInt();
    // A bill takes no "Do Not Bill" charge: neither its own nor a pending one is offered.
    if (m_isNew) {
        m_chargeRows = m_context.db.OpenRecordset(
            QStringLiteral("SELECT * FROM charges WHERE billable <> ? AND iid = 0 AND accid = ? ORDER BY date, id"),
            {int(BillableStatus::DoNotBill), accountId});
    } else {
        // A stored bill offers its own charges, found by its id without a test of their account,
        // and the account's pending ones. The inner brackets keep the account test on the pending
        // charges alone.
        m_chargeRows = m_context.db.OpenRecordset(
            QStringLiteral("SELECT * FROM charges WHERE billable <> ? AND (iid = ? OR (iid = 0 AND accid = ?)) "
                           "ORDER BY date, id"),
            {int(BillableStatus::DoNotBill), m_rs->Cols(QStringLiteral("id")).toInt(), accountId});
    }
    // Rows come in ascending date order and are inserted at the top, so charges of the 1st, 2nd
    // and 3rd end up listed as 3rd, 2nd, 1st.
    for (; !m_chargeRows->eof(); m_chargeRows->MoveNext()) {
        BillCharge c;
        readChargeRow(c);
        QListWidgetItem* item = listCharge(c, true);
        // A new bill starts with all its listed charges ticked. A stored bill has its own ticked
        // and the pending ones left for the user to choose.
        setTicked(item, c.invoiceId != 0 || m_isNew);
    }
}

// Adds the charge to the list and to `m_charges` at the same end, which keeps row n of the list
// equal to index n of `m_charges`. The item comes back unticked and not yet counted; ticking it is
// up to the caller.
QListWidgetItem* frmInvoice::listCharge(const BillCharge& charge, bool atTop)
{
    auto* item = new QListWidgetItem(chargeText(charge));
    item->setData(Qt::UserRole, charge.id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Listing a charge must not look like a tick by the user, so the list sends nothing until the
    // item is in place.
    const QSignalBlocker blocker(lstCharges);
    item->setCheckState(Qt::Unchecked);
    // The latest charge comes first.
    if (atTop) {
        lstCharges->insertItem(0, item);
        m_charges.prepend(charge);
    } else {
        lstCharges->addItem(item);
        m_charges.append(charge);
    }
    return item;
}

// A row in the list is also the index in `m_charges`. The result is -1 for no item, which callers
// test for.
int frmInvoice::chargeIndex(const QListWidgetItem* item) const
{
    return item ? lstCharges->row(item) : -1;
}

// Leaves the list's signals on deliberately: the change reaches `chargeTicked`, and that is what
// moves the sums. Calling this under a signal blocker would show a tick that the amounts do not
// include.
void frmInvoice::setTicked(QListWidgetItem* item, bool ticked)
{
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void frmInvoice::chargeTicked(QListWidgetItem* item)
{
    const int i = chargeIndex(item);
    if (i < 0 || i >= m_charges.size())
        return;
    // itemChanged also reports a new text: only a changed tick moves the sums.
    const bool ticked = item->checkState() == Qt::Checked;
    // The second user role remembers the tick the sums already contain; unset, it reads false,
    // which fits a newly listed item. When a ticked charge just gets a new text, both sides are
    // true and nothing is counted twice.
    if (item->data(Qt::UserRole + 1).toBool() == ticked)
        return;
    // Worked on a copy: a charge that would take the bill past the largest
    // amount is refused and stays off the bill.
    BillSums sums = m_sums;
    try {
        sums.tick(m_charges[i], ticked);
    } catch (const AmountOutOfRange&) {
        const QSignalBlocker blocker(lstCharges);
        // Puts the tick back without a signal. The remembered state was not touched yet, so box,
        // mark and sums agree again.
        item->setCheckState(ticked ? Qt::Unchecked : Qt::Checked);
        AppMsgBox(amountTooLargeText(QStringLiteral("Total")), vbOKOnly | vbExclamation);
        return;
    }
    {
        const QSignalBlocker blocker(lstCharges);
        // Storing the mark is an item change too, so it is kept from calling this handler again.
        item->setData(Qt::UserRole + 1, ticked);
    }
    m_sums = sums;
    ReCalc();
}

// Works from the text the box shows. `entry` uses it for the allocation percentages as well as for
// the tax rates.
Currency frmInvoice::rateOf(const controls::vText* field) const
{
    TypedEntries typed; // a rate that cannot be held reads 0 here; saving refuses it by name
    return typed.amount(QString(), field->displayText());
}

// Stops a save that would store something other than what was typed: true, with the message shown,
// when a rate or percentage cannot be held or the bill's figures went out of range.
bool frmInvoice::refusesEntries()
{
    TypedEntries typed;
    const std::pair<QString, controls::vText*> fields[] = {
        {QStringLiteral("Sales Tax Rate"), txtSalesTax}, {QStringLiteral("Other Tax Rate"), txtServiceTax},
        {QStringLiteral("Employee 1 %"), txtPercentage[0]}, {QStringLiteral("Employee 2 %"), txtPercentage[1]},
        {QStringLiteral("Employee 3 %"), txtPercentage[2]}};
    for (const auto& [caption, field] : fields)
        typed.amount(caption, field->displayText());
    if (const auto& refused = typed.refusal()) {
        AppMsgBox(refused->text, vbOKOnly | vbExclamation);
        // The refused field is found again by its caption, so the captions in the table must
        // differ. A field on a tab that is not in front is not visible to the dialog and gets no
        // focus.
        for (const auto& [caption, field] : fields)
            if (caption == refused->field && field->isVisibleTo(this))
                field->field()->setFocus();
        return true;
    }
    // Set by `ReCalc`, which has emptied the figures in that case; going on would store those
    // empty figures as the bill's amounts.
    if (m_figuresTooLarge) {
        AppMsgBox(amountTooLargeText(QStringLiteral("Total")), vbOKOnly | vbExclamation);
        return true;
    }
    return false;
}

// Gathers what the interest calculation needs from the controls and the three cursors. Without a
// setup row the terms keep their defaults, without a previous bill `previous` stays unset, and an
// empty date box gives an invalid date.
InterestRequest frmInvoice::interestRequest() const
{
    InterestRequest r;
    r.accountId = m_rs->Cols(QStringLiteral("AccId")).toInt();
    r.isNew = m_isNew;
    const QVariant date = txtDate->text();
    r.billDate = date.isNull() ? QDate() : date.toDateTime().date();
    r.type = type();
    r.storedInterest = columnMoney(*m_rs, QStringLiteral("interest"));
    if (m_setup && !m_setup->eof()) {
        r.terms.lateFees = m_setup->Cols(QStringLiteral("latefees")).toBool();
        r.terms.apr = columnMoney(*m_setup, QStringLiteral("Apr"));
        r.terms.grace = m_setup->Cols(QStringLiteral("grace")).toInt();
        r.terms.compound = m_setup->Cols(QStringLiteral("compound")).toBool();
    }
    if (m_last && !m_last->eof())
        r.previous = PreviousInvoice{.id = m_last->Cols(QStringLiteral("id")).toInt(),
                                     .date = m_last->Cols(QStringLiteral("Date")).toDateTime(),
                                     .dueDate = m_last->Cols(QStringLiteral("dueDate")).toDateTime(),
                                     .total = columnMoney(*m_last, QStringLiteral("Total")),
                                     .interest = columnMoney(*m_last, QStringLiteral("interest"))};
    return r;
}

// Lists the interest periods on the worksheet and returns their interest. A failed calculation
// counts as zero interest, with the list left empty.
Currency frmInvoice::CalcInterest()
{
    if (m_loading)
        return Currency();
    // Cleared before the calculation, so that after a failure no periods of an earlier date or
    // type remain on show.
    lstInterest->clear();
    // The qualifier is needed: inside the class the plain name would find this method and not the
    // function that does the calculation.
    const auto result = runOrSay([&] { return billing::CalcInterest(m_context.db, interestRequest()); });
    if (!result)
        return Currency();
    for (const InterestPeriod& p : result->periods) {
        auto* row = new QTreeWidgetItem(lstInterest);
        row->setText(0, FormatFieldValue(QVariant(p.invoiceDate), FieldType::Date));
        row->setText(1, amountText(p.amount));
        row->setText(2, QString::number(p.days));
        row->setText(3, amountText(p.interest));
        for (int column = 1; column < 4; ++column)
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    fitInterestColumns(*lstInterest);
    return result->interest;
}

// The one place where `m_interest` and `m_figures` are brought up to date; it runs after a change
// of tick, date, type or tax rate. It reads `m_sums` but does not change them, so it can be called
// any number of times.
void frmInvoice::ReCalc()
{
    if (m_loading)
        return;
    m_interest = CalcInterest();
    try {
        m_figures = CalcBill(m_sums, {.type = type(),
                                      .previousBalance = m_previousBalance,
                                      .salesTaxRate = rateOf(txtSalesTax),
                                      .otherTaxRate = rateOf(txtServiceTax),
                                      .interest = m_interest});
        m_figuresTooLarge = false;
    } catch (const AmountOutOfRange&) {
        // No wrapped figure is shown or saved; saving says why.
        m_figures = BillFigures();
        m_figuresTooLarge = true;
    }
    ShowCalcs();
}

void frmInvoice::ShowCalcs()
{
    const BillFigures& f = m_figures;
    const BillSums& s = m_sums;
    // One amount may stand on several tabs: `s.services` fills three labels and `s.expenses` two.
    // Setting them from one table keeps the tabs from disagreeing.
    const std::initializer_list<std::pair<QLabel*, Currency>> shown{
        {lblCurBal, f.currentBalance},  {lblServices, s.services},          {lblTotalServices, s.services},
        {lblBillableServices, s.services}, {lblExpenses, s.expenses},       {lblBillableExpenses, s.expenses},
        {lblNoChargeServices, s.noChargeServices}, {lblNoChargeExpenses, s.noChargeExpenses},
        {lblNewSales, s.salesTaxable},  {lblNewServices, s.otherTaxable},   {lblNewNoTax, s.noTax},
        {lblSalesTax, f.salesTax},      {lblServiceTax, f.otherTax},        {lblTaxes, f.taxes()},
        {lblTaxonServices, f.taxOnServices}, {lblInterest, f.interest},     {lblTotal, f.total},
        {lblNewBal, f.newBalance}};
    for (const auto& [label, amount] : shown)
        label->setText(amountText(amount));
    // The shares depend on the services just summed, so they are refreshed along with the amounts.
    ShowEmployeeAllocs();
}

// Shows the worked-out shares while allocation is automatic. With specified percentages it returns
// at once, since the boxes then hold the user's own entries.
void frmInvoice::ShowEmployeeAllocs()
{
    if (!optAuto->isChecked() || m_loading)
        return;
    // An id below zero is treated as 0, the same as "[None]".
    const std::array<int, 3> employees{std::max(txtEmployee[0]->id(), 0), std::max(txtEmployee[1]->id(), 0),
                                       std::max(txtEmployee[2]->id(), 0)};
    std::array<Currency, 3> shares{};
    try {
        shares = AllocationShares(m_sums.allocation, m_sums.services, employees);
    } catch (const AmountOutOfRange&) {
        // Services that nearly cancel out give no share worth showing.
        for (int i = 0; i < 3; ++i)
            txtPercentage[i]->setText(QString());
        return;
    }
    for (int i = 0; i < 3; ++i)
        txtPercentage[i]->setText(shares[i].toString(2));
}

void frmInvoice::allocationChosen()
{
    const bool automatic = optAuto->isChecked();
    const bool editable = !chkBilled->isChecked();
    // The percentages can be typed when they are specified by hand and the bill is not billed; in
    // the automatic case they are results.
    for (int i = 0; i < 3; ++i)
        txtPercentage[i]->setFieldEnabled(!automatic && editable);
    if (automatic) {
        ShowEmployeeAllocs();
    } else if (m_rs) {
        // Switching to specified percentages brings back those of the row, replacing the
        // worked-out shares that were on show.
        for (int i = 0; i < 3; ++i)
            txtPercentage[i]->setText(columnMoney(*m_rs, QStringLiteral("percent%1").arg(i + 1)).toString(2));
    }
}

// Adapts title, captions and visible parts to the chosen type, then recalculates. An Invoice shows
// reminder, due date, interest and balances; the allocation tab is there for a Sale too.
void frmInvoice::typeChosen()
{
    const InvoiceType t = type();
    const QString text = cmbType->currentText();
    setWindowTitle((m_isNew ? QStringLiteral("Create New ") : QStringLiteral("Edit Existing ")) + text);
    const bool invoice = t == InvoiceType::Invoice;
    const bool sale = t == InvoiceType::Sale;
    // Invoice and Sale share "Bill #"; for another type the list text leads, so an entry reading
    // "Estimate" gives "Estimate #".
    lblNumber->setText(invoice || sale ? QStringLiteral("Bill #") : text + QStringLiteral(" #"));
    // The tab is addressed by position, so `AllocationTab` has to follow the order in which the
    // constructor adds the pages.
    SSTab1->setTabVisible(AllocationTab, invoice || sale);
    frameRemind->setVisible(invoice);
    if (!invoice)
        chkRemind->setChecked(false);
    chkRemind->setEnabled(invoice && !chkBilled->isChecked());
    frameNewBalance->setVisible(invoice);
    frameLastInvoice->setVisible(invoice);
    lblInterestCaption->setVisible(invoice);
    lblInterest->setVisible(invoice);
    lblDueDate->setVisible(invoice);
    txtDuedate->setVisible(invoice);
    // The type goes into both the interest request and the bill calculation, so the figures of the
    // former type no longer hold.
    ReCalc();
}

// Locks or unlocks the form by the "Billed" box. That box itself is left enabled, so the lock can
// be taken off again.
void frmInvoice::billedChanged()
{
    const bool editable = !chkBilled->isChecked();
    btnCancel->setText(editable ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
    for (QWidget* w : std::initializer_list<QWidget*>{optAuto, optManual, txtINumber, txtPertains, lstCharges,
                                                      cmdChargeAdd, cmdEditCharge})
        w->setEnabled(editable);
    for (controls::vText* field : {txtDate, txtSalesTax, txtServiceTax, txtDuedate})
        field->setFieldEnabled(editable);
    txtRecordedBY->setEnabled(editable);
    // A billed bill is only looked at; clearing "Billed" offers the save again.
    // "Save and View" stays: a billed bill can still be looked at.
    btnOkay->setVisible(editable);
    cmdSaveandPrint->setVisible(editable && m_reports);
    for (int i = 0; i < 3; ++i)
        txtEmployee[i]->setEnabled(editable);
    // A stored bill keeps its type; the percentages follow the allocation
    // option and the interval list its box.
    cmbType->setEnabled(editable && m_isNew);
    chkRemind->setEnabled(editable && type() == InvoiceType::Invoice);
    cmbRemind->setEnabled(editable && chkRemind->isChecked());
    // Comes last because the percentage boxes depend on the allocation option as well as on the
    // lock, and that rule is kept in one place.
    allocationChosen();
}

void frmInvoice::addCharge()
{
    // There is no cursor to add to until `LoadCharges` has opened one.
    if (!m_chargeRows)
        return;
    RecSet& rows = *m_chargeRows;
    // The charge editor expects a new row that already carries its account. With `iid` 0 it starts
    // out as a pending charge, on no bill.
    if (!doOrSay([&] {
            rows.AddNew();
            rows.setCols(QStringLiteral("AccId"), m_rs->Cols(QStringLiteral("AccId")));
            rows.setCols(QStringLiteral("iid"), 0);
        }))
        return;
    frmEditCost editor(m_context, this);
    // Only "Save && Close" stores: the charge then joins the list.
    editor.cmdSave->hide();
    // `forceAccount` fixes the account and refuses "Do Not Bill", so the stored charge is one this
    // bill can list.
    editor.ShowForm({.rs = rows, .isNew = true, .forceAccount = true});
    // The editor leaves an unsaved row pending on the cursor; it is dropped here so that the
    // cursor can be moved and used again.
    if (rows.editPending())
        rows.CancelUpdate();
    if (editor.bCanceled)
        return;
    // Stamped right away, since the charge is already stored and stays so even if the bill is then
    // cancelled.
    if (m_context.stamps)
        m_context.stamps->SetDataChanged(ChangeKind::Billing);
    BillCharge c;
    // Moves to the end of the cursor to read the added charge back as it was stored.
    rows.MoveLast();
    readChargeRow(c);
    QListWidgetItem* item = listCharge(c, false);
    // Ticked after listing, so the new amount goes through `chargeTicked` into the sums and the
    // figures.
    setTicked(item, true);
    lstCharges->setCurrentItem(item);
}

// Edits the selected charge and keeps the sums right by taking it off the bill first and putting
// it back afterwards. Does nothing without a selection or while the list is locked.
void frmInvoice::editCharge()
{
    QListWidgetItem* item = lstCharges->currentItem();
    const int i = chargeIndex(item);
    if (i < 0 || !m_chargeRows || !lstCharges->isEnabled())
        return;
    // The old amounts go out first; the charge's present ones come back in.
    const bool wasTicked = item->checkState() == Qt::Checked;
    // Has to happen before `m_charges[i]` is read again, as the sums subtract what is held there.
    // With services of 300, a billable service changed from 100 to 150 goes 300, 200, 350.
    if (wasTicked)
        setTicked(item, false);
    RecSet& rows = *m_chargeRows;
    const int id = m_charges[i].id;
    // Looks the row up by id, because the cursor may stand on another charge by now. If it is not
    // found, the editor is not opened.
    if (doOrSay([&] { rows.FindRecord(QStringLiteral("id = %1").arg(id)); }) && !rows.NoMatch()) {
        frmEditCost editor(m_context, this);
        editor.ShowForm({.rs = rows, .isNew = false, .forceAccount = true});
        if (rows.editPending())
            rows.CancelUpdate();
        if (!editor.bCanceled) {
            if (m_context.stamps)
                m_context.stamps->SetDataChanged(ChangeKind::Billing);
            readChargeRow(m_charges[i]);
            // Applies to a charge stored on this very bill; a pending one has no part in the
            // bill's stored figures yet.
            if (!m_isNew && m_charges[i].invoiceId == m_rs->Cols(QStringLiteral("id")).toInt())
                takeBroughtFigures();
            // The new text must not count as a tick. The blocker ends with this block, so the tick
            // set below does reach `chargeTicked`.
            const QSignalBlocker blocker(lstCharges);
            item->setText(chargeText(m_charges[i]));
        }
    }
    // Done however the editing ended: a cancelled edit or a row not found puts the unchanged
    // charge back into the sums. If the new amount takes the bill out of range, `chargeTicked`
    // refuses it and the charge stays unticked.
    if (wasTicked)
        setTicked(item, true);
}

void frmInvoice::takeBroughtFigures()
{
    // The charge's write brought the stored bill's figures to its charges:
    // they are no change of another user's when this bill is saved. The
    // other columns keep the snapshot they had.
    QVariantList now;
    // When the row cannot be read, or its column count does not match, the snapshot is left as it
    // is, since values could not be paired by position.
    if (!doOrSay([&] { (void)shell::CurrentRowValues(m_context.db, *m_rs, now); }) || now.size() != m_snapshot.size())
        return;
    const QStringList figures = billFigureColumns();
    const QList<FieldInfo> fields = m_rs->fields();
    // Snapshot, row values and field list share one column order, so index f means the same column
    // in all three. Names are matched without regard to case.
    for (qsizetype f = 0; f < fields.size() && f < now.size(); ++f)
        if (figures.contains(fields[f].name, Qt::CaseInsensitive))
            m_snapshot[f] = now[f];
}

// Collects the form into one value for `CheckBill` and `WriteBill`; nothing is checked or stored
// here. A new bill has id 0, and employee or account ids below zero become 0.
BillEntry frmInvoice::entry() const
{
    BillEntry e;
    const RecSet& rs = *m_rs;
    e.id = m_isNew ? 0 : rs.Cols(QStringLiteral("id")).toInt();
    e.accountId = rs.Cols(QStringLiteral("AccId")).toInt();
    // The account shown in the box is passed separately from the row's own in `accountId`.
    e.shownAccountId = std::max(txtAccount->id(), 0);
    e.type = type();
    e.number = txtINumber->text();
    // Left as proposed, the number is taken afresh when the bill is stored.
    e.keepsProposedNumber = m_isNew && !m_proposedNumber.isEmpty() && e.number == m_proposedNumber;
    const QVariant date = txtDate->text();
    e.date = date.isNull() ? QDateTime() : date.toDateTime();
    const QVariant due = txtDuedate->text();
    e.dueDate = due.isNull() ? QDateTime() : due.toDateTime();
    e.pertains = txtPertains->text();
    e.preparedBy = std::max(txtRecordedBY->id(), 0);
    e.salesTaxRate = rateOf(txtSalesTax);
    e.otherTaxRate = rateOf(txtServiceTax);
    e.sums = m_sums;
    e.figures = m_figures;
    if (m_last && !m_last->eof())
        e.previousBillBalance = columnMoney(*m_last, QStringLiteral("balatinv"));
    e.allocateBySpecified = optManual->isChecked();
    for (int i = 0; i < 3; ++i) {
        e.employees[i] = std::max(txtEmployee[i]->id(), 0);
        e.percents[i] = rateOf(txtPercentage[i]);
    }
    e.billed = chkBilled->isChecked();
    // Unticked charges are listed too, with false, so the writer sees the state of the whole list.
    // The double bound keeps both lists in range.
    for (int i = 0; i < lstCharges->count() && i < m_charges.size(); ++i)
        e.charges << BillChargeTick{m_charges[i].id, lstCharges->item(i)->checkState() == Qt::Checked};
    // `isHidden` rather than a visibility test: the box is not visible while another tab is in
    // front, yet its tick still counts. It is hidden outright when the user lacks the planner
    // right.
    if (e.type == InvoiceType::Invoice && !chkRemind->isHidden() && chkRemind->isChecked())
        e.reminder = cmbRemind->currentIndex();
    return e;
}

void frmInvoice::focusField(BillField field)
{
    switch (field) {
    case BillField::Account: txtAccount->txtField()->setFocus(); break;
    case BillField::Number: txtINumber->setFocus(); break;
    case BillField::Date: txtDate->field()->setFocus(); break;
    case BillField::DueDate: txtDuedate->field()->setFocus(); break;
    // No single box stands for the allocation, so the focus stays where it is.
    case BillField::Allocation: break;
    }
}

// Checks the entries, writes the bill and closes the dialog; true when the bill was stored. After
// a refused entry or a failed write the dialog stays open with what was typed.
bool frmInvoice::save()
{
    if (refusesEntries())
        return false;
    // A date that does not read is refused as typed, not asked for as if
    // the box had been left empty.
    for (controls::vText* box : {txtDate, txtDuedate})
        box->restoreDropped();
    // Taken after the dates are restored, so the check sees the text as typed. The same value is
    // checked and written.
    const BillEntry e = entry();
    if (const auto failed = CheckBill(e)) {
        if (failed->withdrawsPrint)
            AndPrint = false;
        AppMsgBox(failed->message, failed->field == BillField::Allocation ? vbOKOnly : vbOKOnly | vbExclamation);
        focusField(failed->field);
        return false;
    }
    DBase& db = m_context.db;
    // Prepared by or shared with a user deleted since the boxes were filled,
    // the bill would name no one; checked in the bill's transaction.
    QList<controls::LUText*> employees;
    // Disabled boxes are left out: on a billed bill the employees are locked, and the user could
    // not replace one who has been deleted.
    for (controls::LUText* employee : {txtRecordedBY, txtEmployee[0], txtEmployee[1], txtEmployee[2]})
        if (employee->Enabled())
            employees << employee;
    bool declined = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ran = false;
    try {
        ran = doOrSay([&] {
            // A new bill has no stored state to compare with, so it is written without the change
            // check.
            if (m_isNew) {
                runRetryingBusy(
                    db, [&] { saved = shell::writeForEmployeesNow(db, employees, [&] { return WriteBill(db, m_context.access, e, *m_rs); }); },
                    {m_rs});
                return;
            }
            // A bill's totals follow from the whole bill as written.
            declined = shell::SaveWithChangeCheck(
                           db, m_snapshot, *m_rs,
                           [&](RecSet& rs) {
                               // The stored bill's counterpart of the employee check above, made
                               // inside the write. A missing employee ends up in the
                               // `EmployeeGone` handler below.
                               for (controls::LUText* employee : employees)
                                   shell::requireEmployeeNow(db, *employee);
                               saved = WriteBill(db, m_context.access, e, rs);
                           },
                           {}, shell::OthersChanges::Overwrite)
                       == shell::CheckedSave::Refused;
        });
    } catch (const shell::EmployeeGone& gone) {
        // This way out skips the common restore further down, so the cursor is put back here,
        // before the message is shown.
        QApplication::restoreOverrideCursor();
        shell::refuseDeletedEmployee(gone);
        return false;
    }
    QApplication::restoreOverrideCursor();
    if (!ran)
        return false;
    if (declined) {
        // The user kept the other user's change: nothing was stored, and the
        // caller must not go on as after a save.
        reject();
        return false;
    }
    // From here on `result` reports a saved bill; it must be set before the dialog closes and the
    // caller asks.
    bCanceled = false;
    if (m_context.stamps) {
        m_context.stamps->SetDataChanged(ChangeKind::Billing);
        // A reminder is an entry in the planner, so views of the schedule have to learn of it too;
        // without one the schedule is unchanged.
        if (saved.reminderId != 0)
            m_context.stamps->SetDataChanged(ChangeKind::Schedule);
    }
    // Said once the save's transaction has ended; the bill is kept all the same.
    if (const QString taken = numberTakenMeanwhileText(e, saved); !taken.isEmpty())
        AppMsgBox(taken, vbOKOnly | vbInformation);
    accept();
    return true;
}

// Empty unless a save succeeded. Printing is reported along with the report and not by itself, so
// `AndPrint` alone has no effect.
BillEditorResult frmInvoice::result() const
{
    if (bCanceled)
        return {};
    return {.saved = true, .id = saved.id, .type = type(), .report = ReportInvoice, .print = ReportInvoice && AndPrint};
}

// Opens a stored bill with its setup and the bill before it, shows the editor and returns its
// outcome. An empty result means that nothing was saved, whether the user cancelled or the bill
// could not be opened.
BillEditorResult EditBill(const ChargeEditorContext& context, int billId, QWidget* parent, bool reports)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<RecSet> bill;
    BillSetupRow setup;
    std::unique_ptr<RecSet> last;
    const bool opened = doOrSay([&] {
        // Only a bill of an account the user may see is opened.
        const int accountId = GetInvoiceAccID(context.db, context.access.visibility(), billId);
        if (accountId == 0)
            return;
        bill = context.db.OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {billId});
        if (bill->eof())
            return;
        setup = OpenBillSetup(context.db, accountId, BillSetupOf::InForce);
        last = OpenPrevInvoice(context.db, accountId, billId, bill->Cols(QStringLiteral("Date")).toDate());
    });
    // Three cases meet here. If opening failed, `opened` is false and no second message follows; a
    // missing bill and one of an account the user may not see get the same text, which does not
    // tell them apart.
    if (!opened || !bill || bill->eof()) {
        QApplication::restoreOverrideCursor();
        if (opened)
            AppMsgBox(QStringLiteral("This bill no longer exists."), vbOKOnly | vbExclamation);
        return {};
    }
    // Declared after the three cursors and so destroyed before them, as it holds pointers to them.
    frmInvoice dialog(context, parent);
    dialog.ShowForm(
        {.rs = *bill, .isNew = false, .setup = setup.cursor.get(), .last = last.get(), .reports = reports});
    // Needed when `ShowForm` returned early and left the wait cursor set. After a normal run it
    // has been taken off already, and restoring with none set does nothing.
    QApplication::restoreOverrideCursor();
    return dialog.result();
}

} // namespace tavrell::billing

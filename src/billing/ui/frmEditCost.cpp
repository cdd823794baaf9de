/*
 * Runs the dialog in which a charge is entered or edited, together with the entry points that open
 * it for a new charge or from a grid. Opening fills the caller's record set row with defaults or
 * reads the stored one, then shows it in the controls; from there changes to rate, quantity,
 * times, codes or fee accounts flow into one running total. Product, service and expense charges
 * compute that total from quantity and rate, while the portfolio fee takes it from the fee
 * computation. Saving checks the entries, asks where needed and writes the same row. A loaded flag
 * holds back recalculation until the row is fully shown.
 */
#include "billing/ui/frmEditCost.h"
#include "shell/ui/EmployeeBoxes.h"

#include "activities/ui/ActivityPickers.h"
#include "billing/BillSetup.h"
#include "billing/BillingRights.h"
#include "billing/ui/BillingCombos.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingMessages.h"
#include "billing/ui/frmBillList.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/Kinds.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Twips.h"
#include "foundation/TypedEntries.h"
#include "shell/RecordAccess.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::billing {

namespace {

// The constructor reads the two rounding options and `load` the last code. `SaveIt` writes all
// three back under the same section and numbers, so a number changed here loses the user's stored
// choice.
const QString optionsSection = QStringLiteral("Options");
constexpr int roundStepOption = 22;
constexpr int roundUpOption = 23;
constexpr int lastCodeOption = 24;

/// A field's value as it shows it, to two decimals; nullopt when it holds
/// no number.
std::optional<Currency> shownValue(const controls::vText* field)
{
    // The text on display is parsed, not the field's value, so a half-finished entry gives nullopt
    // instead of an error. Digits past the second decimal are rounded away before the conversion:
    // 12.504 is taken as 12.50.
    const QString text = field->displayText().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const auto number = DecimalNumber::parse(text);
    if (!number)
        return std::nullopt;
    return Currency::parse(number->rounded(2).toPlain());
}

/// As shownValue, keeping in `typed` a field that holds no number or a value
/// larger than the office can hold, named by its label.
std::optional<Currency> typedShownValue(TypedEntries& typed, const QLabel* label, const controls::vText* field)
{
    // A blank field gives nullopt without a refusal, so a missing rate or quantity is left to
    // `CheckCharge`. The refusal is read from the shared `typed`, so once the rate has been
    // refused the quantity comes back as nullopt too.
    const QString text = field->displayText().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const Currency value = shownAmount(typed, label->text(), text);
    return typed.refusal() ? std::nullopt : std::optional<Currency>(value);
}

// An empty time box becomes an invalid QDateTime, which is how both `TotalHours` and `charge` are
// told that no time was given.
QDateTime timeOf(const controls::vText* field)
{
    const QVariant v = field->text();
    return v.isNull() ? QDateTime() : v.toDateTime();
}

// Both types show two decimals, so a value keeps its precision when `applyBillBy` turns a field
// from money to plain number or back.
void setMoneyField(controls::vText* field, bool money)
{
    field->setTexttype(money ? FieldType::Currency : FieldType::Number);
    field->setNumberDecimals(2);
}

} // namespace

frmEditCost::frmEditCost(const ChargeEditorContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    // Paired with the restore at the end of the constructor. Override cursors are stacked, so an
    // early return added between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(QStringLiteral("Edit Bill Entry"));
    DBase& db = context.db;

    txtDate = new controls::vText(this);
    txtDate->setTexttype(FieldType::Date);
    txtAccount = new controls::LUText(db, this);
    txtAccount->setLookuptype(controls::LookupKind::BillingAccount);
    lblTotalCharge = new QLabel(amountText(Currency()), this);
    QFont bold = lblTotalCharge->font();
    bold.setBold(true);
    lblTotalCharge->setFont(bold);
    lblTotalCharge->setFrameShape(QFrame::Box);
    lblTotalCharge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotalCharge->setMinimumWidth(pixelsFromTwips(1500));
    // A line high, as the boxes above it, however tall the frame of kinds
    // beside the three rows is.
    lblTotalCharge->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    frameChargeType = new QGroupBox(QStringLiteral("Type of Charge ..."), this);
    auto* kinds = new QVBoxLayout(frameChargeType);
    const QStringList kindCaptions{QStringLiteral("&Product or Service"), QStringLiteral("&Expense"),
                                   QStringLiteral("Portfolio Account(s) &Fee")};
    for (int k = 0; k < 3; ++k) {
        optChargeType[k] = new QRadioButton(kindCaptions[k], frameChargeType);
        kinds->addWidget(optChargeType[k]);
        // `clicked` is not emitted by setChecked, so `loadChargeFields` can select a kind without
        // `kindClicked` dropping the code of the charge being loaded. Code that selects a kind
        // itself has to call `chooseKind`.
        connect(optChargeType[k], &QRadioButton::clicked, this, [this, k] { kindClicked(k); });
    }

    cmdEditRates = new QPushButton(QStringLiteral("Billing Codes..."), this);
    // Alt+A is the Advanced tab's, Alt+E the Expense kind's, Alt+C Close's:
    // a shared letter only moves the focus between its owners.
    cmdSave = new QPushButton(QStringLiteral("Sa&ve"), this);
    cmdSaveandClose = new QPushButton(QStringLiteral("&Save && Close"), this);
    cmdSaveandClose->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Close"), this);

    // The charge entry tab.
    SSTab1 = new QTabWidget(this);
    auto* entry = new QWidget(SSTab1);
    cmbCode = new QComboBox(entry);
    cmbCode->setEditable(true);
    // A code typed by hand stays as text in the box and is not added to the list, whose rows have
    // to match the codes held in `m_codes`.
    cmbCode->setInsertPolicy(QComboBox::NoInsert);
    cmbCode->lineEdit()->setMaxLength(50);
    cmbWhichCodes = new QComboBox(entry);
    lblRate = new QLabel(QStringLiteral("Rate"), entry);
    txtRate = new controls::vText(entry);
    setMoneyField(txtRate, true);
    txtRate->setAlignment(1);
    lblTimeType = new QLabel(QStringLiteral("Bill by"), entry);
    cmbTimeType = new QComboBox(entry);
    cmbTimeType->addItems({QStringLiteral("Hour"), QStringLiteral("Flat Rate"), QStringLiteral("Contingency")});
    lblAmount = new QLabel(QStringLiteral("Total Hours"), entry);
    txtQuantity = new controls::vText(entry);
    setMoneyField(txtQuantity, false);
    txtQuantity->setAlignment(1);
    lblStartT = new QLabel(QStringLiteral("or  Start Time"), entry);
    txtStartT = new controls::vText(entry);
    txtStartT->setTexttype(FieldType::Time);
    lblEndT = new QLabel(QStringLiteral("End Time"), entry);
    txtEndT = new controls::vText(entry);
    txtEndT->setTexttype(FieldType::Time);
    txtDescription = new QPlainTextEdit(entry);
    txtDescription->setTabChangesFocus(true);

    auto* codeLabel = new QLabel(QStringLiteral("Billing Code"), entry);
    codeLabel->setBuddy(cmbCode);
    auto* whichLabel = new QLabel(QStringLiteral("Select from"), entry);
    whichLabel->setBuddy(cmbWhichCodes);
    lblRate->setBuddy(txtRate->field());
    lblTimeType->setBuddy(cmbTimeType);
    lblAmount->setBuddy(txtQuantity->field());
    lblStartT->setBuddy(txtStartT->field());
    lblEndT->setBuddy(txtEndT->field());
    auto* descriptionLabel = new QLabel(QStringLiteral("Description"), entry);
    descriptionLabel->setBuddy(txtDescription);

    auto* entryGrid = new QGridLayout(entry);
    entryGrid->addWidget(codeLabel, 0, 0);
    entryGrid->addWidget(cmbCode, 0, 1);
    entryGrid->addWidget(whichLabel, 0, 2);
    entryGrid->addWidget(cmbWhichCodes, 0, 3);
    entryGrid->addWidget(lblRate, 1, 0);
    entryGrid->addWidget(txtRate, 1, 1);
    entryGrid->addWidget(lblTimeType, 1, 2);
    entryGrid->addWidget(cmbTimeType, 1, 3);
    entryGrid->addWidget(lblAmount, 2, 0);
    entryGrid->addWidget(txtQuantity, 2, 1);
    entryGrid->addWidget(lblStartT, 3, 0);
    entryGrid->addWidget(txtStartT, 3, 1);
    entryGrid->addWidget(lblEndT, 3, 2);
    entryGrid->addWidget(txtEndT, 3, 3);
    entryGrid->addWidget(descriptionLabel, 4, 0, Qt::AlignTop);
    entryGrid->addWidget(txtDescription, 4, 1, 1, 3);
    entryGrid->setColumnStretch(1, 1);
    entryGrid->setColumnStretch(3, 1);
    SSTab1->addTab(entry, QStringLiteral("C&harge Entry"));

    // The portfolio fee tab, shown for the fee kind only.
    auto* feeTab = new QWidget(SSTab1);
    txtAsOf = new controls::vText(feeTab);
    txtAsOf->setTexttype(FieldType::Date);
    lblFeeRate = new QLabel(QStringLiteral("0.00 % Fee Applied "), feeTab);
    lblDiscount = new QLabel(QStringLiteral("Discount of 0.00 %"), feeTab);
    lstAccountValues = new QTreeWidget(feeTab);
    lstAccountValues->setRootIsDecorated(false);
    lstAccountValues->setHeaderLabels({QStringLiteral("Account"), QStringLiteral("Market Value"), QStringLiteral("Fee"),
                                       QStringLiteral("Fee After Discount")});
    for (int c = 1; c < 4; ++c)
        lstAccountValues->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    txtFeeDescription = new QPlainTextEdit(feeTab);
    txtFeeDescription->setTabChangesFocus(true);
    auto* asOfLabel = new QLabel(QStringLiteral("Account Value(s) As of"), feeTab);
    asOfLabel->setBuddy(txtAsOf->field());
    auto* feeDescriptionLabel = new QLabel(QStringLiteral("Description"), feeTab);
    feeDescriptionLabel->setBuddy(txtFeeDescription);
    auto* feeGrid = new QGridLayout(feeTab);
    feeGrid->addWidget(asOfLabel, 0, 0);
    feeGrid->addWidget(txtAsOf, 0, 1);
    auto* appliedRow = new QHBoxLayout;
    appliedRow->addWidget(lblFeeRate);
    appliedRow->addSpacing(pixelsFromTwips(300));
    appliedRow->addWidget(lblDiscount);
    appliedRow->addStretch(1);
    feeGrid->addLayout(appliedRow, 1, 0, 1, 4);
    feeGrid->addWidget(lstAccountValues, 2, 0, 1, 4);
    feeGrid->addWidget(feeDescriptionLabel, 3, 0, Qt::AlignTop);
    feeGrid->addWidget(txtFeeDescription, 3, 1, 1, 3);
    feeGrid->setRowStretch(2, 1);
    feeGrid->setColumnStretch(3, 1);
    SSTab1->addTab(feeTab, QStringLiteral("Fee Ca&lculation"));
    // `chooseKind` addresses the tabs by position: 0 is the charge entry and 1 the fee. A tab
    // inserted before them would make it show and hide the wrong pages.
    SSTab1->setTabVisible(1, false);

    // The advanced tab.
    auto* advanced = new QWidget(SSTab1);
    txtEmployee = new controls::LUText(db, advanced);
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    cmbBillable = new QComboBox(advanced);
    cmbBillable->addItems(billableStatusTexts());
    cmbCType = new QComboBox(advanced);
    cmbCType->addItems(chargeTaxTypeTexts());
    cmbRound = new QComboBox(advanced);
    cmbRound->addItems(roundStepTexts());
    chkRoundUp = new QCheckBox(QStringLiteral("Always Round Up"), advanced);
    chkCorrespondence = new QCheckBox(QStringLiteral("Record History"), advanced);
    cmbCorrespondence = new QComboBox(advanced);
    activities::LoadTypeImageCombo(*cmbCorrespondence, false);
    // A history type that is not in the list gives -1 from findData and leaves the box without a
    // choice; its data then reads as 0 when `SaveIt` builds the history entry.
    cmbCorrespondence->setCurrentIndex(cmbCorrespondence->findData(context.historyType));
    cmbCorrespondence->setEnabled(false);
    lblRound = new QLabel(QStringLiteral("Round Time to "), advanced);
    lblRound->setBuddy(cmbRound);

    auto* advancedForm = new QFormLayout(advanced);
    advancedForm->addRow(QStringLiteral("Employee"), txtEmployee);
    advancedForm->addRow(QStringLiteral("Status"), cmbBillable);
    advancedForm->addRow(QStringLiteral("Tax"), cmbCType);
    auto* roundRow = new QHBoxLayout;
    roundRow->addWidget(cmbRound);
    roundRow->addWidget(chkRoundUp);
    roundRow->addStretch(1);
    advancedForm->addRow(lblRound, roundRow);
    auto* historyRow = new QHBoxLayout;
    historyRow->addWidget(chkCorrespondence);
    historyRow->addWidget(cmbCorrespondence);
    historyRow->addStretch(1);
    advancedForm->addRow(historyRow);
    SSTab1->addTab(advanced, QStringLiteral("&Advanced"));

    // Above the tabs: date, account, total and kind; the buttons below.
    auto* top = new QGridLayout;
    auto* dateLabel = new QLabel(QStringLiteral("Date"), this);
    dateLabel->setBuddy(txtDate->field());
    auto* accountLabel = new QLabel(QStringLiteral("Billing Account"), this);
    auto* totalLabel = new QLabel(QStringLiteral("Total Charge"), this);
    top->addWidget(dateLabel, 0, 0);
    top->addWidget(txtDate, 0, 1);
    top->addWidget(accountLabel, 1, 0);
    top->addWidget(txtAccount, 1, 1);
    top->addWidget(totalLabel, 2, 0);
    top->addWidget(lblTotalCharge, 2, 1, Qt::AlignLeft);
    top->addWidget(frameChargeType, 0, 2, 3, 1);
    top->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdEditRates);
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdSaveandClose);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(SSTab1, 1);
    layout->addLayout(buttons);
    resize(pixelsFromTwips(7800), pixelsFromTwips(5600));

    // Six-minute steps, always up, until the user saves another choice.
    int step = int(RoundStep::SixMinutes);
    bool roundUp = true;
    if (context.options) {
        step = context.options->GetOption(roundStepOption, optionsSection, 1).toInt();
        roundUp = context.options->GetOption(roundUpOption, optionsSection, 1).toInt() != 0;
    }
    // A stored step outside the list is moved to its nearest end, so -3 selects the first entry.
    // Both rounding controls are set before the signals are connected below, so these defaults set
    // off no rounding.
    cmbRound->setCurrentIndex(std::clamp(step, 0, int(cmbRound->count()) - 1));
    chkRoundUp->setChecked(roundUp);

    connect(cmbTimeType, &QComboBox::currentIndexChanged, this, [this] { applyBillBy(); });
    // `activated` reports the user's choices only. `LoadRates` and `chooseKind` change the current
    // index of these boxes themselves, and with `currentIndexChanged` that would load the codes
    // again or apply a code nobody picked. The bill-by box above does use `currentIndexChanged`,
    // because its labels must follow changes made by code as well.
    connect(cmbWhichCodes, &QComboBox::activated, this, [this] { LoadRates(); });
    connect(cmbCode, &QComboBox::activated, this, &frmEditCost::pickCode);
    connect(txtEmployee, &controls::LUText::Changed, this, [this] {
        if (m_loaded)
            LoadRates();
    });
    connect(txtAccount, &controls::LUText::Changed, this, &frmEditCost::accountChanged);
    connect(lstAccountValues, &QTreeWidget::itemChanged, this, &frmEditCost::accountChecked);
    connect(txtFeeDescription, &QPlainTextEdit::textChanged, this, [this] {
        // At most 128 characters are typed; a longer text pasted is cut there.
        constexpr int maxFeeDescription = 128;
        if (txtFeeDescription->toPlainText().size() > maxFeeDescription) {
            // Setting the text emits textChanged again, so the signal is blocked while the cut
            // text goes in. setPlainText puts the cursor at the start, hence the move to the end:
            // after a paste of 130 characters the first 128 remain and typing goes on behind them.
            const QSignalBlocker blocker(txtFeeDescription);
            txtFeeDescription->setPlainText(txtFeeDescription->toPlainText().left(maxFeeDescription));
            txtFeeDescription->moveCursor(QTextCursor::End);
        }
    });
    connect(txtRate, &controls::vText::Changed, this, [this] { showTotal(); });
    connect(txtStartT, &controls::vText::Changed, this, [this] { TotalHours(); });
    connect(txtEndT, &controls::vText::Changed, this, [this] { TotalHours(); });
    connect(cmbRound, &QComboBox::activated, this, [this] { HandleRound(true); });
    connect(chkRoundUp, &QCheckBox::clicked, this, [this] { HandleRound(true); });
    connect(chkCorrespondence, &QCheckBox::toggled, cmbCorrespondence, &QWidget::setEnabled);
    connect(cmdEditRates, &QPushButton::clicked, this, &frmEditCost::editRates);
    connect(cmdSave, &QPushButton::clicked, this, &frmEditCost::saveAndNew);
    connect(cmdSaveandClose, &QPushButton::clicked, this, &frmEditCost::saveAndClose);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The focus leaves the inner edit, not the `vText` around it, so the filter sits on the inner
    // field. `eventFilter` compares against the same two pointers.
    txtQuantity->field()->installEventFilter(this);
    txtAsOf->field()->installEventFilter(this);
    QApplication::restoreOverrideCursor();
}

frmEditCost::~frmEditCost() = default;

// When `load` refuses the row the dialog is never shown, and `bCanceled` stays true for the caller
// to read.
void frmEditCost::ShowForm(const ChargeRequest& request)
{
    if (!load(request))
        return;
    // Lifts a wait cursor set by the caller, as `NewCharge` does, before the modal loop starts.
    // With no override cursor set, the call does nothing.
    QApplication::restoreOverrideCursor();
    exec();
}

bool frmEditCost::load(const ChargeRequest& request)
{
    bCanceled = true;
    // While this is false, `TotalHours`, `HandleRound`, `accountChanged` and the employee handler
    // return at once, and `applyBillBy` skips the total. Without it, filling the controls one
    // after the other would overwrite the stored amounts with half-loaded ones.
    m_loaded = false;
    // Points at the caller's record set, not at the request, which may be a temporary. The record
    // set has to stay alive until the dialog is done, because `SaveIt` and `saveAndNew` write
    // through this pointer.
    m_rs = &request.rs;
    m_isNew = request.isNew;
    m_forceAccount = request.forceAccount;
    m_minutes = 0;
    // A caller may hide Save before opening; it stays hidden then.
    m_saveHidden = m_saveHidden
                   || (cmdSave->testAttribute(Qt::WA_WState_ExplicitShowHide) && cmdSave->isHidden());
    RecSet& rs = request.rs;

    if (m_isNew) {
        setWindowTitle(QStringLiteral("New Charge"));
        // The defaults go into the pending row rather than into the controls, so
        // `loadChargeFields` can fill the dialog in one way for new and stored charges. Without a
        // valid date in the request the charge is dated today.
        rs.setCols(QStringLiteral("Date"), (request.date.isValid() ? request.date : QDate::currentDate()).startOfDay());
        rs.setCols(QStringLiteral("descrip"), request.description);
        // A description passed by the caller is protected: `pickCode` does not replace it with the
        // code's text and `dropCode` does not clear it.
        m_keepDescription = !request.description.isEmpty();
        for (const char* column : {"cost", "Total", "Quantity"})
            rs.setCols(QString::fromLatin1(column), QVariant::fromValue(Currency()));
        for (const char* column : {"Type", "iid", "BILLABLE"})
            rs.setCols(QString::fromLatin1(column), 0);
        rs.setCols(QStringLiteral("ctype"), int(ChargeTaxType::NoTax));
        rs.setCols(QStringLiteral("Code"), QString());
        rs.setCols(QStringLiteral("UserID"), m_context.access.userId());
    } else {
        setWindowTitle(QStringLiteral("Edit Charge"));
        // Save keeps the dialog open for a next new charge, which `saveAndNew` refuses for a
        // stored one, so an edited charge is left with Save & Close.
        cmdSave->hide();
        if (rs.Cols(QStringLiteral("Code")).toString() == QLatin1String(PortfolioFeeCode)) {
            AppMsgBox(QStringLiteral("Charges for ") + QLatin1String(PortfolioFeeCode) +
                          QStringLiteral("s cannot be edited.  If you need to make changes, delete the record and "
                                         "enter a new one."),
                      vbOKOnly);
            return false;
        }
    }

    txtAccount->setId(rs.Cols(QStringLiteral("AccId")).toInt());
    if (txtAccount->id() == 0) {
        // No account yet: the user chooses it first.
        setTabOrder(txtAccount, txtDate);
        txtAccount->txtField()->setFocus();
    }
    loadChargeFields();

    // This has to follow `loadChargeFields`, which chooses the kind and so fills the code list
    // searched here. The match is exact and case-sensitive; a code no longer in the list leaves
    // the charge without one.
    if (m_isNew && m_context.options) {
        const QString last = m_context.options->GetOption(lastCodeOption, optionsSection, QString()).toString();
        if (!last.isEmpty()) {
            const int i = cmbCode->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (i >= 0) {
                // Setting the index does not emit `activated`, so `pickCode` is called by hand to
                // bring over the code's rate, tax, status and description.
                cmbCode->setCurrentIndex(i);
                pickCode(i);
            }
        }
    }
    if (m_forceAccount)
        txtAccount->setEnabled(false);
    // Set before the minutes below are applied, because `HandleRound` returns without effect on a
    // dialog that is not loaded.
    m_loaded = true;

    if (m_isNew && request.minutes > 0) {
        {
            // Unblocked, the two times would start `TotalHours`, which sets the minutes from the
            // span between them. The caller's minutes may differ from that span, for example when
            // a timer was paused, and they are the ones to bill.
            const QSignalBlocker startBlocker(txtStartT);
            const QSignalBlocker endBlocker(txtEndT);
            txtStartT->setText(request.startTime.isValid() ? QVariant(request.startTime) : QVariant());
            txtEndT->setText(request.endTime.isValid() ? QVariant(request.endTime) : QVariant());
        }
        m_minutes = request.minutes;
        HandleRound();
    }
    return true;
}

void frmEditCost::loadChargeFields()
{
    const RecSet& rs = *m_rs;
    // ColsWithNull keeps a missing date apart from a real one, so a row without a date shows an
    // empty box and `CheckCharge` can ask for it.
    const QVariant date = rs.ColsWithNull(QStringLiteral("Date"));
    txtDate->setText(date.isNull() ? QVariant() : QVariant(date.toDateTime().date()));
    txtDescription->setPlainText(rs.Cols(QStringLiteral("descrip")).toString());
    cmbCType->setCurrentIndex(std::clamp(rs.Cols(QStringLiteral("ctype")).toInt(), 0, 2));
    {
        const QSignalBlocker startBlocker(txtStartT);
        const QSignalBlocker endBlocker(txtEndT);
        const QVariant start = rs.ColsWithNull(QStringLiteral("StartT"));
        const QVariant end = rs.ColsWithNull(QStringLiteral("EndT"));
        txtStartT->setText(start.isNull() ? QVariant() : start);
        txtEndT->setText(end.isNull() ? QVariant() : end);
    }
    shell::keepEmployeesNow(m_context.db, *txtEmployee);
    txtEmployee->setId(rs.Cols(QStringLiteral("UserID")).toInt());
    cmbBillable->setCurrentIndex(std::clamp(rs.Cols(QStringLiteral("BILLABLE")).toInt(), 0, 2));

    const int type = rs.Cols(QStringLiteral("Type")).toInt();
    // The column holds either the expense type or one of the three bill-by types, whose numbers 0
    // to 2 are also the rows of `cmbTimeType`. A stored 2 therefore opens as a product or service
    // billed by contingency.
    const bool expense = type == int(ChargeType::Expense);
    optChargeType[expense ? Expense : ProductOrService]->setChecked(true);
    chooseKind(expense ? Expense : ProductOrService);
    if (!expense)
        cmbTimeType->setCurrentIndex(std::clamp(type, 0, 2));
    // Called outright because choosing an index that is already current emits no signal. It also
    // has to come before the amounts are set below: it decides which of the two fields is money
    // and which a plain number.
    applyBillBy();

    // The stored amounts are shown as they are: nothing is recomputed before
    // the user changes a value.
    {
        const QSignalBlocker rateBlocker(txtRate);
        const auto quantity = Currency::fromDouble(rs.Cols(QStringLiteral("Quantity")).toDouble());
        txtQuantity->setText(quantity.toString(2));
        txtRate->setText(rs.Cols(QStringLiteral("cost")).value<Currency>().toString(2));
    }
    // The stored total is shown even where it differs from what quantity and rate would give.
    // `showTotal` replaces it at the next change, and at the latest when the charge is saved.
    m_total = rs.Cols(QStringLiteral("Total")).value<Currency>().rounded(2);
    lblTotalCharge->setText(amountText(m_total));
    // Index -1 empties the edit line of an editable box, so the code's text has to be set after
    // it. A stored code that is no longer in the list is still shown this way.
    cmbCode->setCurrentIndex(-1);
    cmbCode->setEditText(rs.Cols(QStringLiteral("Code")).toString());
}

int frmEditCost::kind() const
{
    if (optChargeType[PortfolioFee]->isChecked())
        return PortfolioFee;
    return optChargeType[Expense]->isChecked() ? Expense : ProductOrService;
}

// The cast relies on the box listing Hour, Flat Rate and Contingency in the order of the type's
// values. With nothing selected the index is -1, which the clamp turns into Hour.
ChargeType frmEditCost::billBy() const
{
    return ChargeType(std::clamp(cmbTimeType->currentIndex(), 0, 2));
}

// `m_entryKind` remembers the last kind that used the entry tab, and the fee kind does not change
// it. Going from product to fee and back therefore keeps the code and rate, while product to fee
// to expense drops them.
void frmEditCost::kindClicked(int chosen)
{
    // A code, its rate and the description it gave belong to the kind they
    // were picked for: an expense must not leave with a fee's code and rate.
    // The fee kind has its own tab and leaves the entry tab as it stands.
    if (chosen != PortfolioFee && chosen != m_entryKind)
        dropCode();
    // Comes after `dropCode`, since choosing the kind reloads `m_codes`. With the new kind's codes
    // in place, the old code could no longer be found and its description would stay behind.
    chooseKind(chosen);
}

void frmEditCost::dropCode()
{
    const QString code = cmbCode->currentText();
    const auto picked =
        std::find_if(m_codes.cbegin(), m_codes.cend(), [&code](const BillingCode& c) { return c.code == code; });
    // A description the user wrote, or one the caller passed, stays.
    if (!m_keepDescription && picked != m_codes.cend() && txtDescription->toPlainText() == picked->description)
        txtDescription->clear();
    cmbCode->setCurrentIndex(-1);
    cmbCode->setEditText(QString());
    txtRate->setText(Currency().toString(2));
    showTotal();
}

void frmEditCost::chooseKind(int chosen)
{
    const bool fee = chosen == PortfolioFee;
    SSTab1->setTabVisible(0, !fee);
    SSTab1->setTabVisible(1, fee);
    SSTab1->setCurrentIndex(fee ? 1 : 0);
    if (fee) {
        // A fee is stored untaxed: the box is set and locked here, and `charge` writes the same
        // value again whatever the box shows.
        cmbCType->setCurrentIndex(int(ChargeTaxType::NoTax));
        cmbCType->setEnabled(false);
        cmdEditRates->hide();
        cmdSave->hide();
        FillAccountList();
        return;
    }
    const bool expense = chosen == Expense;
    // Reached by the two entry kinds only, as the fee returned above; `kindClicked` depends on
    // this to tell a real change of kind.
    m_entryKind = chosen;
    cmbCType->setEnabled(true);
    cmdEditRates->show();
    cmbWhichCodes->clear();
    if (expense)
        cmbWhichCodes->addItem(QStringLiteral("Expense Codes"));
    else
        cmbWhichCodes->addItems({QStringLiteral("All Relevant"), QStringLiteral("Employee Rates"),
                                 QStringLiteral("Account Rates")});
    // The bill-by box is hidden for expenses but still read by `billBy`, so it is moved to Flat
    // Rate. That makes `applyBillBy` caption the fields Price and Quantity and hide the times;
    // `charge` stores the expense type regardless.
    if (expense)
        cmbTimeType->setCurrentIndex(int(ChargeType::FlatRate));
    cmbTimeType->setVisible(!expense);
    lblTimeType->setVisible(!expense);
    cmbWhichCodes->setCurrentIndex(0);
    LoadRates();
    applyBillBy();
    // Brings Save back after a visit to the fee kind, which hides it, but not for a stored charge
    // or where the caller had hidden it.
    if (m_isNew && !m_saveHidden)
        cmdSave->show();
}

void frmEditCost::applyBillBy()
{
    const ChargeType by = billBy();
    const bool contingency = by == ChargeType::Contingency;
    lblRate->setText(contingency ? QStringLiteral("Percentage")
                     : kind() == Expense && by == ChargeType::FlatRate ? QStringLiteral("Price")
                                                                       : QStringLiteral("Rate"));
    lblAmount->setText(by == ChargeType::Hour ? QStringLiteral("Total Hours")
                       : contingency          ? QStringLiteral("Settlement")
                                              : QStringLiteral("Quantity"));
    // Switching the field type keeps the value typed.
    const QString rate = txtRate->displayText();
    // Both raw texts are taken before the types change, as a fallback for entries that are no
    // number. A rate of 25.5 comes back as 25.50, while unreadable text comes back as typed, so
    // saving can still refuse it by name.
    const QString quantity = txtQuantity->displayText();
    {
        const QSignalBlocker rateBlocker(txtRate);
        const QSignalBlocker quantityBlocker(txtQuantity);
        const auto r = shownValue(txtRate);
        const auto q = shownValue(txtQuantity);
        // For a contingency the rate is a percentage and the quantity is the settlement, so the
        // rate becomes a plain number and the quantity money. In the other cases it is the
        // reverse: a money rate and a plain count or number of hours.
        setMoneyField(txtRate, !contingency);
        setMoneyField(txtQuantity, contingency);
        txtRate->setText(r ? r->toString(2) : rate);
        txtQuantity->setText(q ? q->toString(2) : quantity);
    }
    ShowTime(by == ChargeType::Hour);
    if (m_loaded)
        showTotal();
}

void frmEditCost::ShowTime(bool show)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lblStartT, lblEndT, txtStartT, txtEndT, lblRound, cmbRound,
                                                      chkRoundUp})
        w->setVisible(show);
}

// Refills the code list for the current kind, employee and account. It has to run whenever one of
// these changes, because `pickCode` finds codes only in the `m_codes` filled here.
void frmEditCost::LoadRates()
{
    // The code typed stays; the list under it changes.
    const QString typed = cmbCode->currentText();
    BillingCodeFilter filter;
    // The lookup boxes can hold a negative id; it is treated as 0, that is, as no account or
    // employee.
    const int account = std::max(txtAccount->id(), 0);
    const int employee = std::max(txtEmployee->id(), 0);
    bool empty = false;
    if (kind() == Expense) {
        filter.expenses = true;
    } else {
        switch (cmbWhichCodes->currentIndex()) {
        case 1: // "Employee Rates"
            filter.userId = employee;
            break;
        case 2: // "Account Rates"
            filter.userId = employee;
            filter.orAnyUser = true;
            filter.accountId = account;
            // Account rates without an account have nothing to list, so the box is emptied without
            // a database read.
            empty = account == 0;
            break;
        default: // "All Relevant"
            filter.userId = employee;
            filter.accountId = account;
            filter.orAnyUser = true;
            filter.orAnyAccount = true;
            break;
        }
    }
    const QSignalBlocker blocker(cmbCode);
    if (empty) {
        cmbCode->clear();
        m_codes.clear();
    } else {
        const auto codes = runOrSay([&] {
            return FillBillingCodes(cmbCode, m_context.db, m_context.access.visibility(), filter);
        });
        // A failed read leaves `m_codes` empty. Entries of an earlier filter would otherwise still
        // be matched by `pickCode` and `dropCode`.
        m_codes = codes.value_or(QList<BillingCode>{});
    }
    // The refilled box may have selected an entry of its own. Clearing the index first and then
    // restoring the text keeps what was typed, even when the new list does not contain it.
    cmbCode->setCurrentIndex(-1);
    cmbCode->setEditText(typed);
}

// The row leads to an id and the id to the code in `m_codes`; an id not found there changes
// nothing. The code's rate is copied, so the user can still alter it for this one charge.
void frmEditCost::pickCode(int index)
{
    const int id = cmbCode->itemData(index).toInt();
    const auto found = std::find_if(m_codes.cbegin(), m_codes.cend(), [id](const BillingCode& c) { return c.id == id; });
    if (found == m_codes.cend())
        return;
    const BillingCode& code = *found;
    cmbCType->setCurrentIndex(int(code.taxType));
    cmbCode->setEditText(code.code);
    if (!m_keepDescription)
        txtDescription->setPlainText(code.description);
    cmbBillable->setCurrentIndex(int(code.billable));
    // Expense codes have no row in the bill-by box and leave it at the Flat Rate set by
    // `chooseKind`. For the others this comes before the rate is set, since the change of bill-by
    // may turn the rate field from money to a percentage.
    if (code.type != ChargeType::Expense)
        cmbTimeType->setCurrentIndex(int(code.type));
    txtRate->setText(code.rate.toString(2));
    showTotal();
    // During `load` the dialog is not visible yet, so the remembered code does not pull the focus
    // away from an account that is still to be chosen.
    if (isVisible())
        txtQuantity->field()->setFocus();
}

void frmEditCost::editRates()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmBillList list(m_context.db, m_context.access, this);
    BillListRequest request;
    if (kind() == Expense)
        request = BillListRequest::codes(BillListRequest::Codes::Expenses, 0);
    else if (cmbWhichCodes->currentIndex() == 1)
        request = BillListRequest::codes(BillListRequest::Codes::Employee, std::max(txtEmployee->id(), 0),
                                         cmbCode->currentText());
    else
        request = BillListRequest::codes(BillListRequest::Codes::BillingAccount, std::max(txtAccount->id(), 0),
                                         cmbCode->currentText());
    QApplication::restoreOverrideCursor();
    list.ShowForm(request);
    // The codes may have been changed in the list dialog, so they are read again; the code typed
    // here survives the reload.
    LoadRates();
}

// Turns the two times into minutes. Without a usable pair, or when not billed by the hour, the
// minutes fall to 0 and the quantity is left alone, so hours typed by hand are not wiped. The
// namespace is spelled out in the call because the plain name would find this method.
void frmEditCost::TotalHours()
{
    if (!m_loaded)
        return;
    const auto minutes = billBy() == ChargeType::Hour ? billing::TotalHours(timeOf(txtStartT), timeOf(txtEndT))
                                                      : std::nullopt;
    m_minutes = minutes.value_or(0);
    if (minutes)
        HandleRound();
}

// `clicked` marks a change of the rounding controls by the user. With no minutes known it does
// nothing: a typed quantity of 2.50 stays 2.50 when another step is chosen.
void frmEditCost::HandleRound(bool clicked)
{
    if (!m_loaded || (clicked && m_minutes == 0))
        return;
    // `m_minutes` keeps the unrounded time, so choosing another step rounds the real time again
    // instead of a value already rounded. With six-minute steps rounded up, 14 minutes become 18,
    // shown as 0.30 hours.
    const int rounded =
        billing::HandleRound(m_minutes, RoundStep(std::clamp(cmbRound->currentIndex(), 0, 5)), chkRoundUp->isChecked());
    txtQuantity->setText(hoursOf(rounded).toString(2));
    // No handler is connected to changes of the quantity field, so code that sets it has to
    // refresh the total itself.
    showTotal();
}

void frmEditCost::showTotal()
{
    // The fee's total is the fee computation's.
    if (kind() == PortfolioFee)
        return;
    // A blank or unreadable quantity or rate gives a total of 0 for now. `SaveIt` tells such
    // entries apart and refuses them.
    const auto quantity = shownValue(txtQuantity);
    const auto rate = shownValue(txtRate);
    try {
        m_total = quantity && rate ? ChargeTotal(billBy(), *quantity, *rate) : Currency();
        lblTotalCharge->setText(amountText(m_total));
    } catch (const AmountOutOfRange&) {
        // Saving refuses it in words; the label shows no wrapped amount meanwhile.
        m_total = Currency();
        lblTotalCharge->setText(QString());
    }
}

bool frmEditCost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == txtAsOf->field()) {
        const QDate day = asOf();
        // Leaving the field with the same day does not read the accounts again, and `m_filling`
        // keeps a focus change during a fill from starting a second one. The day is remembered
        // before the fill begins.
        if (day.isValid() && day != m_lastAsOf && !m_filling) {
            m_lastAsOf = day;
            FillAccountList();
        }
    }
    if (event->type() == QEvent::FocusOut && watched == txtQuantity->field() && kind() != PortfolioFee) {
        // A text that is no number is emptied; a number too large to hold
        // stays as typed, for saving to refuse by name.
        if (!DecimalNumber::parse(txtQuantity->displayText().trimmed()))
            txtQuantity->setText(QString());
        showTotal();
    }
    // The event is passed on, so the field still does its own work on losing the focus.
    return QDialog::eventFilter(watched, event);
}

// Collects the controls into a charge without checking them: missing numbers become 0 and negative
// ids 0. `SaveIt` has to refuse unreadable entries first, because here they look the same as
// zeros.
Charge frmEditCost::charge() const
{
    Charge c;
    c.accountId = std::max(txtAccount->id(), 0);
    const QVariant date = txtDate->text();
    c.date = date.isNull() ? QDate() : date.toDateTime().date();
    c.rate = shownValue(txtRate).value_or(Currency());
    c.description = txtDescription->toPlainText();
    c.quantity = shownValue(txtQuantity).value_or(Currency());
    c.total = m_total;
    c.taxType = ChargeTaxType(std::clamp(cmbCType->currentIndex(), 0, 2));
    c.code = cmbCode->currentText();
    c.startTime = timeOf(txtStartT);
    c.endTime = timeOf(txtEndT);
    c.userId = std::max(txtEmployee->id(), 0);
    c.billable = BillableStatus(std::clamp(cmbBillable->currentIndex(), 0, 2));
    c.type = kind() == Expense ? ChargeType::Expense : billBy();
    // A fee replaces the entry tab's values. It is stored as a contingency, with the percentage as
    // the rate and the fee computation's sum as the quantity. The total is the charged amount
    // taken from that computation, not worked out again from the two.
    if (kind() == PortfolioFee) {
        c.type = ChargeType::Contingency;
        c.code = QString::fromLatin1(PortfolioFeeCode);
        c.description = txtFeeDescription->toPlainText();
        c.rate = m_fee.percent;
        c.quantity = m_fee.total;
        c.total = m_fee.charged;
        c.taxType = ChargeTaxType::NoTax;
    }
    return c;
}

// Unreadable entries are refused first, then a deleted employee, then the checks and questions of
// `CheckCharge`, and the row is written last. A false return leaves the dialog open with the
// entries as they were.
bool frmEditCost::SaveIt()
{
    // A date or time that does not read is refused as typed, never saved as
    // a box left empty.
    txtDate->restoreDropped();
    if (kind() != PortfolioFee
        && controls::refuseUnreadEntry({{txtStartT, QStringLiteral("Start Time")}, {txtEndT, QStringLiteral("End Time")}}))
        return false;
    if (kind() != PortfolioFee) {
        // A rate or quantity that is no amount, or a total too large to hold,
        // is refused: never saved as 0 or as a wrapped amount.
        TypedEntries typed;
        const auto rate = typedShownValue(typed, lblRate, txtRate);
        const auto quantity = typedShownValue(typed, lblAmount, txtQuantity);
        if (const auto& refused = typed.refusal()) {
            AppMsgBox(refused->text, vbOKOnly | vbExclamation);
            // The refusal names its field by the label's text, and that text changes between Rate,
            // Price and Percentage. It is therefore compared with the current label, not with a
            // fixed word.
            if (isVisible())
                (refused->field == lblRate->text() ? txtRate : txtQuantity)->field()->setFocus();
            return false;
        }
        try {
            // Computed only to see whether it throws. `showTotal` catches the same overflow and
            // shows a blank total, which would be saved as 0 if it were not stopped here.
            if (rate && quantity)
                (void)ChargeTotal(billBy(), *quantity, *rate);
        } catch (const AmountOutOfRange&) {
            AppMsgBox(amountTooLargeText(QStringLiteral("Total Charge")), vbOKOnly | vbExclamation);
            return false;
        }
    }
    // Billed to a user deleted since the box was filled, the time would be
    // no one's.
    if (shell::refuseDeletedEmployee(m_context.db, *txtEmployee))
        return false;
    const Charge shown = charge();
    // A question answered with Yes moves on to the next check; a No or a plain refusal ends the
    // save with the focus in the field concerned. The user may thus answer several questions in
    // one save.
    for (const ChargeCheck check : CheckCharge(shown, m_forceAccount, kind() == PortfolioFee)) {
        QWidget* focus = nullptr;
        switch (check) {
        case ChargeCheck::NonBillableOnInvoice: focus = cmbBillable; break;
        case ChargeCheck::NoAccount: focus = txtAccount; break;
        case ChargeCheck::NoDate: focus = txtDate->field(); break;
        case ChargeCheck::NoQuantity: focus = txtQuantity->field(); break;
        case ChargeCheck::NoRate: focus = txtRate->field(); break;
        }
        if (!isQuestion(check)) {
            AppMsgBox(chargeCheckText(check), vbOKOnly | vbExclamation);
        } else if (AppMsgBox(chargeCheckText(check), vbYesNo | vbQuestion) == vbYes) {
            continue;
        }
        // The lookup is a compound control, so the focus goes to the edit inside it.
        if (check == ChargeCheck::NoAccount)
            focus = txtAccount->txtField();
        if (focus && isVisible())
            focus->setFocus();
        return false;
    }
    // For a stored charge whose amounts were not touched, this is where the total is first
    // computed from quantity and rate. The charge is then read a second time, because `shown`
    // still carries the earlier total.
    showTotal();
    const Charge c = charge();
    // Remembered before the write, so the code is offered for the next new charge even when this
    // write fails.
    if (m_context.options)
        m_context.options->SaveOption(lastCodeOption, optionsSection, c.code);
    std::optional<ChargeHistory> history;
    if (chkCorrespondence->isChecked())
        history = ChargeHistory{cmbCorrespondence->currentData().toInt()};
    const auto written = runOrSay([&] { return WriteCharge(m_context.db, m_context.access, *m_rs, c, history); });
    if (!written)
        return false;
    // Stays false from the first successful write on. A user who saves one charge and then closes
    // the dialog without finishing the next is still reported as having saved.
    bCanceled = false;
    if (history && m_context.stamps)
        m_context.stamps->SetDataChanged(ChangeKind::ContactHistory);
    if (m_context.options)
        m_context.options->SaveOptions(optionsSection, {{roundStepOption, cmbRound->currentIndex()},
                                                        {roundUpOption, chkRoundUp->isChecked() ? 1 : 0}});
    return true;
}

void frmEditCost::saveAndClose()
{
    if (SaveIt())
        accept();
}

void frmEditCost::saveAndNew()
{
    if (!m_isNew || !SaveIt())
        return;
    // The next charge keeps everything but the time and the quantity.
    m_rs->AddNew();
    m_rs->setCols(QStringLiteral("iid"), 0);
    // With the old minutes kept, a click on the rounding controls would bring the previous
    // charge's hours back into the new one.
    m_minutes = 0;
    txtQuantity->setText(QStringLiteral("0"));
    {
        const QSignalBlocker startBlocker(txtStartT);
        const QSignalBlocker endBlocker(txtEndT);
        txtStartT->setText(QVariant());
        txtEndT->setText(QVariant());
    }
    showTotal();
    txtQuantity->field()->setFocus();
}

void frmEditCost::accountChanged()
{
    // Another account has its own arrangement and as-of day.
    m_arrangementReady = false;
    if (!m_loaded)
        return;
    if (kind() == PortfolioFee)
        FillAccountList();
    else
        LoadRates();
}

QDate frmEditCost::asOf() const
{
    const QVariant v = txtAsOf->text();
    return v.isNull() ? QDate() : v.toDateTime().date();
}

// Reads the account's fee arrangement once and keeps it until the account changes. With no account
// or a failed read the ready flag stays false, so the next fill tries again and works with an
// empty arrangement meanwhile.
void frmEditCost::SetupAccountStuff()
{
    if (m_arrangementReady)
        return;
    lblFeeRate->setText(QStringLiteral("0.00 % Fee Applied "));
    lblDiscount->setText(QStringLiteral("Discount of 0.00 %"));
    m_arrangement = {};
    const int account = std::max(txtAccount->id(), 0);
    if (account == 0)
        return;
    const auto arrangement = runOrSay([&] {
        const BillSetupRow row = OpenBillSetup(m_context.db, account, BillSetupOf::InForce);
        return readFeeArrangement(*row.cursor);
    });
    if (!arrangement)
        return;
    m_arrangement = *arrangement;
    lblDiscount->setText(QStringLiteral("Discount of ") + m_arrangement.discount.toString(2) +
                         QStringLiteral(" % Applied"));
    // The as-of day is proposed only when the arrangement is first read, so a day typed later is
    // not overwritten by the refill it causes. A cycle without a day leaves the box as it is.
    // Noting the day in `m_lastAsOf` avoids a second fill when the focus leaves the box.
    if (const auto day = FeeAsOfDate(m_arrangement.cycle, QDate::currentDate())) {
        txtAsOf->setText(*day);
        m_lastAsOf = *day;
    }
    m_arrangementReady = true;
}

// Rebuilds the account list for the account and day, then computes the fee. Tree rows and
// `m_feeAccounts` have to stay in the same order, since `CalculateFee` matches them by position;
// sorting the tree alone would put fees beside the wrong accounts.
void frmEditCost::FillAccountList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_filling = true;
    lstAccountValues->clear();
    m_feeAccounts.clear();
    // Has to run before `asOf` is read below, as it may put the account's own day into the box.
    SetupAccountStuff();
    lblTotalCharge->setText(amountText(Currency()));
    lblFeeRate->setText(QStringLiteral("0.00 % Fee Applied"));
    const int account = std::max(txtAccount->id(), 0);
    const QDate day = asOf();
    if (account != 0 && day.isValid()) {
        m_feeAccounts = runOrSay([&] {
                            return ReadFeeAccounts(m_context.db, m_context.access.visibility(), account, day);
                        }).value_or(QList<FeeAccount>{});
    }
    // A household arrangement checks all accounts, and a single account is checked as the only
    // choice. Three accounts without a household start unchecked, and the user picks one.
    const bool checkOne = m_feeAccounts.size() == 1 && !m_arrangement.household;
    for (const FeeAccount& a : m_feeAccounts) {
        auto* item = new QTreeWidgetItem(QStringList{a.number, amountText(a.value()), QString(), QString()});
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_arrangement.household || checkOne ? Qt::Checked : Qt::Unchecked);
        lstAccountValues->addTopLevelItem(item);
    }
    // The cursor and the flag are put back before the message, so the user does not answer it
    // under a wait cursor.
    QApplication::restoreOverrideCursor();
    m_filling = false;
    // One message for all the accounts the month-end save has not reached.
    const QString missing = missingBalancesText(m_feeAccounts);
    if (!missing.isEmpty())
        AppMsgBox(missing, vbOKOnly);
    CalculateFee();
}

void frmEditCost::accountChecked(QTreeWidgetItem* item, int column)
{
    // Only the first column carries the check box; changes to the other columns and those made by
    // a fill are passed over.
    if (column != 0 || m_filling)
        return;
    // Without "household" the fee covers one account at a time.
    if (item->checkState(0) == Qt::Checked && m_arrangementReady && !m_arrangement.household) {
        // Unchecking the others raises this signal again for each of them. The flag stops those
        // calls, so moving the check from one account to another computes the fee once, after the
        // list is consistent.
        m_filling = true;
        for (int i = 0; i < lstAccountValues->topLevelItemCount(); ++i) {
            QTreeWidgetItem* other = lstAccountValues->topLevelItem(i);
            if (other != item)
                other->setCheckState(0, Qt::Unchecked);
        }
        m_filling = false;
    }
    CalculateFee();
}

void frmEditCost::CalculateFee()
{
    // One flag for each tree row, in row order, to go with `m_feeAccounts`.
    QList<bool> checked;
    for (int i = 0; i < lstAccountValues->topLevelItemCount(); ++i)
        checked << (lstAccountValues->topLevelItem(i)->checkState(0) == Qt::Checked);
    m_fee = billing::CalculateFee(m_arrangement, m_feeAccounts, checked, txtAsOf->displayText());
    lblTotalCharge->setText(amountText(m_fee.charged));
    lblFeeRate->setText(m_fee.percent.toString(2) + QStringLiteral(" % Fee Applied"));
    {
        // Writing the fee columns emits itemChanged, which is connected to `accountChecked`;
        // blocking keeps the results from being taken as input. The loop stops at the shorter of
        // the two lists.
        const QSignalBlocker blocker(lstAccountValues);
        for (int i = 0; i < lstAccountValues->topLevelItemCount() && i < m_fee.perAccount.size(); ++i) {
            QTreeWidgetItem* item = lstAccountValues->topLevelItem(i);
            const auto& fees = m_fee.perAccount[i];
            // An account without a computed fee shows blanks, which keeps it apart from one whose
            // fee is 0.
            item->setText(2, fees ? amountText(fees->first) : QString());
            item->setText(3, fees ? amountText(fees->second) : QString());
        }
    }
    // The description is written anew with each computation, over anything typed there before. The
    // handler in the constructor cuts it to its maximum length as it does typed text.
    txtFeeDescription->setPlainText(m_fee.description);
}

// The context refers to the database and the access object instead of owning them, so both have to
// outlive the editor. `stamps` may be null, in which case changes are not announced.
ChargeEditorContext sessionChargeContext(DBase& db, const shell::RecordAccess& access, ChangeStamps* stamps)
{
    return {.db = db,
            .access = access,
            .options = &sessionOptions(),
            .stamps = stamps,
            .historyType = GetOption(12, QStringLiteral("Defaults"), 0).toInt()};
}

// Returns true once at least one charge was saved, even if a later one in the same dialog was
// abandoned. The user's right is checked first, before a row is opened.
bool NewCharge(const ChargeEditorContext& context, const NewChargeRequest& request, QWidget* parent)
{
    if (!doOrSay([&] { requireChargeRight(context.access); }))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<RecSet> rs;
    // An empty cursor: the new row is all it holds.
    const bool opened = doOrSay(
        [&] { rs = context.db.OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {-1}); });
    if (!opened) {
        QApplication::restoreOverrideCursor();
        return false;
    }
    rs->AddNew();
    rs->setCols(QStringLiteral("AccId"), request.accountId);
    frmEditCost dialog(context, parent);
    dialog.ShowForm({.rs = *rs,
                     .isNew = true,
                     .minutes = request.minutes,
                     .startTime = request.startTime,
                     .endTime = request.endTime,
                     .date = request.date,
                     .description = request.description});
    QApplication::restoreOverrideCursor();
    // A row is still pending when the user cancelled, or when Save had started a next charge that
    // was not stored. It is dropped here whatever the result, before the record set goes away.
    if (rs->editPending())
        rs->CancelUpdate();
    if (dialog.bCanceled)
        return false;
    if (ChangeStamps* stamps = context.stamps)
        stamps->SetDataChanged(ChangeKind::Billing);
    return true;
}

// The grid owns the record set, so a saved charge is already in it when this returns. The context
// is fetched anew for each call instead of being kept.
bool ChargeGridEditor::ShowForm(const controls::GridEditRequest& request)
{
    const ChargeEditorContext context = m_context();
    frmEditCost dialog(context, request.parent);
    dialog.ShowForm({.rs = request.rs, .isNew = request.isNew});
    // What "Sa&ve" started and nobody saved is dropped.
    if (request.rs.editPending())
        request.rs.CancelUpdate();
    return !dialog.bCanceled;
}

void ChargeGridEditor::DeleteRow(RecSet& rs)
{
    // The record set only supplies the id; the deletion goes through the database, and this method
    // leaves the grid's rows as they are.
    DeletePendingCharge(m_context().db, rs.Cols(QStringLiteral("id")).toInt());
}

} // namespace tavrell::billing

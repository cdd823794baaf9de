/*
 * Builds the editor for one billing code, fills it in load() and, on OK, turns the controls back
 * into a BillingCode that is written to the database. m_code holds the code as loaded and is
 * replaced once a write succeeds; bCanceled tells ShowForm() whether to hand that result to its
 * caller. Type and "Bill by" together decide which controls are visible and whether the rate reads
 * as a rate, a price or a percentage. load() must come before ok(), because ok() starts from
 * m_code and so keeps the id of an edited code.
 */
#include "billing/ui/frmBillingCodes.h"
#include "shell/ui/EmployeeBoxes.h"

#include "billing/BillingCodeStore.h"
#include "billing/BillingRefusal.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingMessages.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/FieldFormat.h"
#include "foundation/ui/WidgetHelpers.h"
#include "billing/ui/frmBillList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::billing {

namespace {

// Positions of the two entries in cmbType; they must follow the order in which the constructor
// adds the texts.
constexpr int ProductOrService = 0;
constexpr int ExpenseEntry = 1;

} // namespace

frmBillingCodes::frmBillingCodes(DBase& db, const shell::RecordAccess& access, QWidget* parent)
    : QDialog(parent), m_db(db), m_access(access)
{
    setHelpContext(this, BillingCodesHelpContext);
    setWindowTitle(QStringLiteral("Billing Code"));
    auto* frame = new QGroupBox(QStringLiteral("Code Defaults"), this);
    auto* grid = new QGridLayout(frame);

    txtCode = new controls::vText(frame);
    txtCode->setTexttype(FieldType::Text);
    lblRate = new QLabel(QStringLiteral("Rate"), frame);
    txtRate = new controls::vText(frame);
    cmbType = new QComboBox(frame);
    cmbType->addItems({QStringLiteral("Product or Service"), QStringLiteral("Expense")});
    cmbCType = new QComboBox(frame);
    cmbCType->addItems(chargeTaxTypeTexts());
    lblEmployee = new QLabel(QStringLiteral("Employee"), frame);
    txtEmployee = new controls::LUText(db, frame);
    // "All" stands for a code that any employee may use.
    txtEmployee->setIncludeAll(1);
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    cmbBillable = new QComboBox(frame);
    cmbBillable->addItems(billableStatusTexts());
    lblAccount = new QLabel(QStringLiteral("Account"), frame);
    txtAccount = new controls::LUText(db, frame);
    txtAccount->setLookuptype(controls::LookupKind::BillingAccount);
    lblTimeType = new QLabel(QStringLiteral("Bill by"), frame);
    cmbTimeType = new QComboBox(frame);
    // The position in this box is cast straight to ChargeType in ok() and set from it in load(),
    // so the texts must stay in the order of the enum. Expense is chosen through cmbType instead.
    cmbTimeType->addItems(chargeTypeTexts().mid(0, 3));
    txtDescription = new QPlainTextEdit(frame);
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDescription->setTabChangesFocus(true);

    auto label = [frame](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, frame);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("Billing Code"), txtCode), 0, 0);
    grid->addWidget(txtCode, 0, 1);
    grid->addWidget(lblRate, 0, 2);
    grid->addWidget(txtRate, 0, 3);
    grid->addWidget(label(QStringLiteral("Type"), cmbType), 1, 0);
    grid->addWidget(cmbType, 1, 1);
    grid->addWidget(label(QStringLiteral("Tax Type"), cmbCType), 1, 2);
    grid->addWidget(cmbCType, 1, 3);
    grid->addWidget(lblEmployee, 2, 0);
    grid->addWidget(txtEmployee, 2, 1);
    grid->addWidget(label(QStringLiteral("Status"), cmbBillable), 2, 2);
    grid->addWidget(cmbBillable, 2, 3);
    grid->addWidget(lblAccount, 3, 0);
    grid->addWidget(txtAccount, 3, 1);
    grid->addWidget(lblTimeType, 3, 2);
    grid->addWidget(cmbTimeType, 3, 3);
    grid->addWidget(label(QStringLiteral("Description"), txtDescription), 4, 0, Qt::AlignTop);
    grid->addWidget(txtDescription, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    lblRate->setBuddy(txtRate);
    lblEmployee->setBuddy(txtEmployee);
    lblAccount->setBuddy(txtAccount);
    lblTimeType->setBuddy(cmbTimeType);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons);

    showRateAs(false);
    // Connected after the boxes are filled: adding the first entry to an empty combo box already
    // changes its index, and the handlers use labels and fields that did not all exist then.
    connect(cmbType, &QComboBox::currentIndexChanged, this, &frmBillingCodes::typeChosen);
    connect(cmbTimeType, &QComboBox::currentIndexChanged, this, &frmBillingCodes::billByChosen);
    connect(cmdOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmBillingCodes::ShowForm(BillingCode& code)
{
    load(code);
    exec();
    if (!bCanceled)
        code = m_code;
    return !bCanceled;
}

void frmBillingCodes::load(const BillingCode& code)
{
    m_code = code;
    // Reset on each load, so that a dialog used again does not report the OK of the code before.
    bCanceled = true;
    setWindowTitle(code.id == 0 ? QStringLiteral("New Billing Code") : QStringLiteral("Edit Billing Code"));
    // The stored rate wins over the preset of "Contingency": the loading
    // flag keeps billByChosen from replacing it.
    m_loading = true;
    const bool expense = code.type == ChargeType::Expense;
    cmbType->setCurrentIndex(expense ? ExpenseEntry : ProductOrService);
    // Called directly because a combo box sends no signal when its index stays the same, as when a
    // product code is loaded into a new dialog already at entry 0.
    typeChosen(cmbType->currentIndex());
    // An expense has no entry of its own under "Bill by", so the hidden box rests on Hour, which
    // then applies if the user changes Type.
    cmbTimeType->setCurrentIndex(expense ? int(ChargeType::Hour) : int(code.type));
    billByChosen(cmbTimeType->currentIndex());
    cmbBillable->setCurrentIndex(int(code.billable));
    txtAccount->setId(code.accountId);
    cmbCType->setCurrentIndex(int(code.taxType));
    txtCode->setText(code.code);
    // Set after the handlers above have chosen the field's text type, so the rate goes into a
    // field already set up as currency or number.
    txtRate->setText(code.rate.toString());
    shell::keepEmployeesNow(m_db, *txtEmployee);
    txtEmployee->setId(code.userId);
    txtDescription->setPlainText(code.description);
    m_loading = false;
}

// Shows or hides the controls that have no meaning for an expense. Hiding keeps their contents, so
// switching to Expense and back brings the former account and employee into view again; ok()
// ignores them while Expense is chosen.
void frmBillingCodes::typeChosen(int index)
{
    const bool expense = index == ExpenseEntry;
    for (QWidget* w : std::initializer_list<QWidget*>{lblAccount, txtAccount, lblEmployee, txtEmployee, lblTimeType,
                                                      cmbTimeType})
        w->setVisible(!expense);
    if (expense) {
        lblRate->setText(QStringLiteral("Price"));
        showRateAs(false);
        return;
    }
    // A former expense code needs a way to be billed: "Hour" unless one is chosen.
    if (cmbTimeType->currentIndex() < 0)
        cmbTimeType->setCurrentIndex(int(ChargeType::Hour));
    billByChosen(cmbTimeType->currentIndex());
}

void frmBillingCodes::billByChosen(int index)
{
    // An expense keeps its "Price" caption and currency field even when the hidden box changes, as
    // it can during load().
    if (cmbType->currentIndex() == ExpenseEntry)
        return;
    const bool contingency = index == int(ChargeType::Contingency);
    lblRate->setText(contingency ? QStringLiteral("Percentage") : QStringLiteral("Rate"));
    showRateAs(contingency);
    // Presets 33 percent when the user picks Contingency, or returns from Expense while it is
    // still picked. A stored contingency code of 40 keeps its 40, since m_loading is set while it
    // is loaded.
    if (contingency && !m_loading)
        txtRate->setText(QStringLiteral("33"));
}

// Changes how the field treats its text, not the text itself; the callers set the caption and any
// preset.
void frmBillingCodes::showRateAs(bool percentage)
{
    if (percentage) {
        txtRate->setTexttype(FieldType::Number);
        txtRate->setNumberDecimals(2);
    } else {
        txtRate->setTexttype(FieldType::Currency);
    }
}

bool frmBillingCodes::ok()
{
    // Works on a copy, so a refused write leaves m_code as it was loaded.
    BillingCode code = m_code;
    if (cmbType->currentIndex() == ExpenseEntry) {
        code.type = ChargeType::Expense;
        code.accountId = 0;
        code.userId = 0;
    } else {
        // A combo box without a choice reports -1, which becomes the first entry here instead of
        // an invalid ChargeType.
        code.type = ChargeType(std::max(0, cmbTimeType->currentIndex()));
        code.accountId = txtAccount->id();
        // A negative id from the lookup is stored as 0, the same value an expense gets for having
        // no employee.
        code.userId = std::max(0, txtEmployee->id());
    }
    code.code = txtCode->text().toString();
    // A rate past what the office can hold would be stored as 0 without a word.
    TypedEntries typed;
    // Checks the displayed text, before the parse below could turn it into 0. The caption is
    // passed along, so the entry goes by the name the user sees at that moment: Rate, Price or
    // Percentage.
    shownAmount(typed, lblRate->text(), txtRate->displayText());
    if (refusedTyped(typed, {{lblRate->text(), txtRate}}))
        return false;
    // Text that does not parse as an amount gives a zero rate.
    code.rate = Currency::parse(txtRate->text().toString()).value_or(Currency());
    code.taxType = ChargeTaxType(cmbCType->currentIndex());
    code.description = txtDescription->toPlainText();
    code.billable = BillableStatus(cmbBillable->currentIndex());
    // A code of a user deleted since the box was filled would be no one's.
    std::optional<int> id;
    try {
        id = runOrSay([&] {
            // The employee box takes part only when the code names an employee; with userId 0, as
            // for an expense, the list is empty. EmployeeGone has to pass through runOrSay to
            // reach the handler below, which has its own message for it.
            return shell::writeForEmployeesNow(m_db, code.userId > 0 ? QList{txtEmployee} : QList<controls::LUText*>{},
                                               [&] { return SaveBillingCode(m_db, m_access, code); });
        });
    } catch (const shell::EmployeeGone& gone) {
        shell::refuseDeletedEmployee(gone);
        return false;
    }
    // No id means that the write failed; the dialog stays open with the entries untouched.
    if (!id)
        return false;
    // Reached after a successful write alone. A new code gets its id here, and ShowForm() then
    // copies m_code to the caller. After a failed attempt followed by Cancel, bCanceled is still
    // true and the caller's code stays unchanged.
    code.id = *id;
    m_code = code;
    bCanceled = false;
    accept();
    return true;
}

} // namespace tavrell::billing

/*
 * Edits one budget: whom it is for, an optional date range, and a grid of target amounts beside
 * the actual amounts. load() copies a budget into the controls and budget() reads them back; both
 * calculate() and ok() work from that reading, so current values can be worked out before anything
 * is saved. The checks hasAccount(), rangeRefused() and targetsRefused() come before that reading,
 * because budget() itself turns what it cannot read into an empty date or 0. m_budget and
 * bCanceled change on a successful save, and ShowForm() passes the result on.
 */
#include "billing/ui/frmBudget.h"
#include "shell/ui/EmployeeBoxes.h"

#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingMessages.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/FieldFormat.h"
#include "foundation/ui/WidgetHelpers.h"
#include "billing/ui/frmBillList.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::billing {

namespace {

// Gives an invalid QDate for an empty field, which load() in turn shows as an empty field. Any
// time of day is dropped.
QDate budgetDateOf(const controls::vText* field)
{
    const QVariant value = field->text();
    return value.isNull() ? QDate() : value.toDateTime().date();
}

} // namespace

frmBudget::frmBudget(DBase& db, const shell::RecordAccess& access, QWidget* parent)
    : QDialog(parent), m_db(db), m_access(access)
{
    setHelpContext(this, BudgetsHelpContext);
    setWindowTitle(QStringLiteral("Budget"));

    auto* typeFrame = new QGroupBox(QStringLiteral("Budget Type"), this);
    auto* typeGrid = new QGridLayout(typeFrame);
    cmbType = new QComboBox(typeFrame);
    cmbType->addItems(budgetKindTexts());
    lblWhom = new QLabel(QStringLiteral("Account"), typeFrame);
    txtLookup = new controls::LUText(db, typeFrame);
    auto* typeLabel = new QLabel(QStringLiteral("Type"), typeFrame);
    typeLabel->setBuddy(cmbType);
    lblWhom->setBuddy(txtLookup);
    typeGrid->addWidget(typeLabel, 0, 0);
    typeGrid->addWidget(cmbType, 0, 1);
    typeGrid->addWidget(lblWhom, 1, 0);
    typeGrid->addWidget(txtLookup, 1, 1);
    typeGrid->setColumnStretch(1, 1);

    auto* rangeFrame = new QGroupBox(QStringLiteral("Date Range (Optional)"), this);
    auto* rangeGrid = new QGridLayout(rangeFrame);
    txtStartdate = new controls::vText(rangeFrame);
    txtStartdate->setTexttype(FieldType::Date);
    txtEndDate = new controls::vText(rangeFrame);
    txtEndDate->setTexttype(FieldType::Date);
    auto* startLabel = new QLabel(QStringLiteral("Start"), rangeFrame);
    auto* endLabel = new QLabel(QStringLiteral("End "), rangeFrame);
    startLabel->setBuddy(txtStartdate);
    endLabel->setBuddy(txtEndDate);
    rangeGrid->addWidget(startLabel, 0, 0);
    rangeGrid->addWidget(txtStartdate, 0, 1);
    rangeGrid->addWidget(endLabel, 1, 0);
    rangeGrid->addWidget(txtEndDate, 1, 1);

    // Column heads are the kinds of charges, row heads their statuses; each
    // target has its actual value to its right.
    auto* targetFrame = new QGroupBox(QStringLiteral("Targets"), this);
    auto* targets = new QGridLayout(targetFrame);
    const QStringList kinds{QStringLiteral("Total Charges"), QStringLiteral("Products/Services"),
                            QStringLiteral("Expenses")};
    const QStringList statuses{QStringLiteral("Total"), QStringLiteral("Billable"), QStringLiteral("Non-Billable"),
                               QStringLiteral("Billed")};
    for (int kind = 0; kind < 3; ++kind) {
        auto* head = new QLabel(kinds[kind], targetFrame);
        head->setAlignment(Qt::AlignCenter);
        // Each kind takes three grid columns: target, actual value and gap. Kind 1 has its target
        // in column 4 and its actual value in column 5, with the head spanning both; column 0
        // holds the row heads and columns 3 and 6 are the gaps.
        targets->addWidget(head, 0, 1 + 3 * kind, 1, 2);
        // A gap keeps each actual value with its own target.
        if (kind < 2)
            targets->setColumnMinimumWidth(3 + 3 * kind, 18);
    }
    for (int status = 0; status < 4; ++status) {
        targets->addWidget(new QLabel(statuses[status], targetFrame), 1 + status, 0);
        for (int kind = 0; kind < 3; ++kind) {
            // The figures run through all statuses of one kind before the next kind: Billable
            // Expenses is 4 * 2 + 1 = 9. load(), budget() and calculate() use the same index for
            // the stored targets and the actual amounts, so this order must match theirs.
            const int i = 4 * kind + status;
            txtTarget[i] = new controls::vText(targetFrame);
            txtTarget[i]->setTexttype(FieldType::Currency);
            txtTarget[i]->setAlignment(1);
            // Also the name under which targetsRefused() reports the field, for example "Expenses
            // Billed".
            txtTarget[i]->setAccessibleName(kinds[kind] + u' ' + statuses[status]);
            lblActual[i] = new QLabel(targetFrame);
            lblActual[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lblActual[i]->setMinimumWidth(90);
            targets->addWidget(txtTarget[i], 1 + status, 1 + 3 * kind);
            targets->addWidget(lblActual[i], 1 + status, 2 + 3 * kind);
        }
    }

    cmdCalculate = new QPushButton(QStringLiteral("C&alculate Current Values"), this);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCalculate);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* top = new QHBoxLayout;
    top->addWidget(typeFrame, 1);
    top->addWidget(rangeFrame);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(targetFrame);
    layout->addLayout(buttons);

    // Run once by hand, since the signal is connected after this; it gives the lookup its type and
    // caption for the first entry.
    typeChosen(cmbType->currentIndex());
    connect(cmbType, &QComboBox::currentIndexChanged, this, &frmBudget::typeChosen);
    connect(cmdCalculate, &QPushButton::clicked, this, &frmBudget::calculate);
    connect(cmdOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Leaves the caller's budget untouched unless OK stored it.
bool frmBudget::ShowForm(Budget& budget)
{
    load(budget);
    exec();
    if (!bCanceled)
        budget = m_budget;
    return !bCanceled;
}

void frmBudget::load(const Budget& budget)
{
    m_budget = budget;
    bCanceled = true;
    setWindowTitle(budget.id == 0 ? QStringLiteral("New Budget") : QStringLiteral("Edit Budget"));
    {
        // With the signal blocked, typeChosen() runs exactly once, through the call below, whether
        // or not the index changes.
        const QSignalBlocker quiet(cmbType);
        cmbType->setCurrentIndex(int(budget.kind));
    }
    // Must precede setId(): it sets the table the lookup searches and, for a billing account,
    // clears the id, which would wipe out the stored choice if it ran afterwards.
    typeChosen(cmbType->currentIndex());
    txtLookup->setId(budget.parentId);
    // A missing date is passed as a null QVariant, which budgetDateOf() reads back as no date.
    txtStartdate->setText(budget.start.isValid() ? QVariant(budget.start.startOfDay()) : QVariant());
    txtEndDate->setText(budget.end.isValid() ? QVariant(budget.end.startOfDay()) : QVariant());
    for (int i = 0; i < BudgetFigures; ++i) {
        txtTarget[i]->setText(budget.targets[i].toString());
        // Actual amounts are not part of the budget; they stay blank until the user asks for them.
        lblActual[i]->clear();
    }
}

void frmBudget::typeChosen(int index)
{
    const bool employee = index == int(BudgetKind::Employee);
    txtLookup->setLookuptype(employee ? controls::LookupKind::Employee : controls::LookupKind::BillingAccount);
    if (employee)
        shell::keepEmployeesNow(m_db, *txtLookup);
    lblWhom->setText(employee ? QStringLiteral("Employee") : QStringLiteral("Account"));
    // Another kind names another table: the former choice means nothing there.
    if (!employee)
        txtLookup->setId(0);
}

// Starts from m_budget, so the id of an edited budget is kept. A lookup id below 0 becomes 0, and
// amounts that do not parse become 0 as well.
Budget frmBudget::budget() const
{
    Budget b = m_budget;
    b.kind = cmbType->currentIndex() == int(BudgetKind::Employee) ? BudgetKind::Employee : BudgetKind::BillingAccount;
    b.parentId = std::max(0, txtLookup->id());
    b.start = budgetDateOf(txtStartdate);
    b.end = budgetDateOf(txtEndDate);
    // A target that cannot be held reads 0 here; OK refuses it by name.
    for (int i = 0; i < BudgetFigures; ++i)
        b.targets[i] = Currency::parse(txtTarget[i]->text().toString()).value_or(Currency());
    return b;
}

bool frmBudget::hasAccount(const QString& message)
{
    // Only a budget for a billing account needs a choice here; one for an employee passes with
    // nothing selected. The caller supplies the message, as the wording differs between
    // calculating and saving.
    if (cmbType->currentIndex() != int(BudgetKind::BillingAccount) || txtLookup->id() > 0)
        return true;
    AppMsgBox(message, vbOKOnly);
    txtLookup->txtField()->setFocus();
    return false;
}

bool frmBudget::rangeRefused()
{
    // The range is optional: a date that does not read would widen it to
    // every day rather than be taken for the date typed.
    return controls::refuseUnreadEntry({{txtStartdate, QStringLiteral("Start")}, {txtEndDate, QStringLiteral("End")}});
}

// Stops at the first refused target, so the user deals with one field at a time. ok() runs this
// check; calculate() does not.
bool frmBudget::targetsRefused()
{
    // A target past what the office can hold would be stored as 0 without a word.
    for (controls::vText* target : txtTarget) {
        TypedEntries typed;
        shownAmount(typed, target->accessibleName(), target->displayText());
        if (refusedTyped(typed, {{target->accessibleName(), target}}))
            return true;
    }
    return false;
}

void frmBudget::calculate()
{
    // The account is checked first and the range is looked at only if that passes, so one press
    // brings up one refusal.
    if (!hasAccount(QStringLiteral("You must select an account before calculating.")) || rangeRefused())
        return;
    HourglassOn();
    const std::optional<BudgetAmounts> actual = runOrSay([&] { return BudgetActuals(m_db, budget()); });
    // The hourglass goes off before the result is tested, so a calculation that fails does not
    // leave it on.
    HourglassOff();
    // After a failure the amounts from an earlier calculation stay in place.
    if (!actual)
        return;
    // Shows the amounts for the entries as they were when the button was pressed; later changes to
    // the dates or the account do not update them until the next calculation or load.
    for (int i = 0; i < BudgetFigures; ++i)
        lblActual[i]->setText(amountText((*actual)[i]));
}

bool frmBudget::ok()
{
    // Account, range and targets are checked in this order, and the first refusal ends the attempt
    // with the dialog still open.
    if (!hasAccount(QStringLiteral("You must select an account.")) || rangeRefused() || targetsRefused())
        return false;
    // Read once, so the budget that is saved and the one kept in m_budget afterwards are the same.
    Budget b = budget();
    // A budget of an employee deleted since the box was filled would be no one's.
    std::optional<int> id;
    try {
        id = runOrSay([&] {
            // The lookup is passed on only when it holds employees; for a billing account the list
            // is empty and no employee is involved. EmployeeGone is caught outside runOrSay and
            // gets its own message.
            return shell::writeForEmployeesNow(m_db, b.kind == BudgetKind::Employee ? QList{txtLookup} : QList<controls::LUText*>{},
                                               [&] { return SaveBudget(m_db, m_access, b); });
        });
    } catch (const shell::EmployeeGone& gone) {
        shell::refuseDeletedEmployee(gone);
        return false;
    }
    if (!id) {
        // A start after the end is mended in the range, where the focus goes;
        // it stayed on OK.
        if (b.start.isValid() && b.end.isValid() && b.start > b.end)
            txtStartdate->field()->setFocus();
        return false;
    }
    // A new budget takes its id here. Since nothing above changes m_budget or bCanceled, Cancel
    // after a refused save still counts as canceled.
    b.id = *id;
    m_budget = b;
    bCanceled = false;
    accept();
    return true;
}

} // namespace tavrell::billing

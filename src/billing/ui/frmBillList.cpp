/*
 * Lists either billing codes or budgets in one dialog and opens the editors to add, change or
 * delete them. load picks the mode from the request and sets up the boxes and headings; from then
 * on m_budgetMode decides which reader, editor, right and columns apply. A choice in a box runs
 * kindChosen or filterChosen, which set up the lookup through showLookup and then call FillList.
 * m_loading is shared by these steps: while it is set, handlers change the controls but do not
 * refill, so one choice leads to one read. Each row carries its record id, through which Edit and
 * Delete find the record.
 */
#include "billing/ui/frmBillList.h"

#include "billing/BillingCodeStore.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingMessages.h"
#include "billing/ui/frmBillingCodes.h"
#include "billing/ui/frmBudget.h"
#include "controls/RecordLookups.h"
#include "controls/ui/LUText.h"
#include "foundation/FieldFormat.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::billing {

namespace {

// Positions in cmbTypeFilter when it lists codes; they must follow the order in which load adds
// the two entries. In budget mode the same box is read as Show instead.
constexpr int ProductAndServiceCodes = 0;
constexpr int ExpenseCodes = 1;

using Codes = BillListRequest::Codes;
using Show = BudgetFilter::Show;

// An invalid date, such as an end that was not set, shows as a blank cell.
QString budgetDateText(const QDate& date)
{
    return date.isValid() ? FormatFieldValue(QVariant(date.startOfDay()), FieldType::Date) : QString();
}

} // namespace

frmBillList::frmBillList(DBase& db, const shell::RecordAccess& access, QWidget* parent)
    : QDialog(parent), m_db(db), m_access(access)
{
    auto* view = new QGroupBox(QStringLiteral("View"), this);
    auto* grid = new QGridLayout(view);
    lblType = new QLabel(QStringLiteral("Type"), view);
    cmbTypeFilter = new QComboBox(view);
    lblFilter = new QLabel(QStringLiteral("Filter"), view);
    cmbFilter = new QComboBox(view);
    // The order must match the Codes enumerators, since the position in the box is cast straight
    // to Codes.
    cmbFilter->addItems({QStringLiteral("Show All"), QStringLiteral("Billing Account"), QStringLiteral("Employee")});
    lblAccount = new QLabel(QStringLiteral("Account"), view);
    txtAccount = new controls::LUText(db, view);
    lblType->setBuddy(cmbTypeFilter);
    lblFilter->setBuddy(cmbFilter);
    lblAccount->setBuddy(txtAccount);
    grid->addWidget(lblType, 0, 0);
    grid->addWidget(cmbTypeFilter, 0, 1);
    grid->addWidget(lblFilter, 0, 2);
    grid->addWidget(cmbFilter, 0, 3);
    grid->addWidget(lblAccount, 1, 2);
    grid->addWidget(txtAccount, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    lst = new QTreeWidget(this);
    lst->setRootIsDecorated(false);
    lst->setUniformRowHeights(true);
    lst->setAllColumnsShowFocus(true);
    lst->setSelectionMode(QAbstractItemView::SingleSelection);

    cmdAdd = new QPushButton(QStringLiteral("&New"), this);
    cmdEdit = new QPushButton(QStringLiteral("&Edit"), this);
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdOK = new QPushButton(QStringLiteral("&Close"), this);
    cmdOK->setDefault(true);
    // Stays off until load knows the mode, because the right to be asked for depends on it.
    cmdAdd->setEnabled(false);
    cmdEdit->setEnabled(false);
    cmdDelete->setEnabled(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    auto* body = new QHBoxLayout;
    body->addWidget(lst, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addLayout(body, 1);
    resize(620, 420);

    connect(cmbTypeFilter, &QComboBox::currentIndexChanged, this, &frmBillList::kindChosen);
    connect(cmbFilter, &QComboBox::currentIndexChanged, this, &frmBillList::filterChosen);
    // The lookup also changes while load or showLookup sets it up; only a change made outside
    // those steps refills the list.
    connect(txtAccount, &controls::LUText::Changed, this, [this] {
        if (!m_loading)
            FillList();
    });
    connect(cmdAdd, &QPushButton::clicked, this, &frmBillList::addNew);
    connect(cmdEdit, &QPushButton::clicked, this, &frmBillList::editSelected);
    connect(cmdDelete, &QPushButton::clicked, this, &frmBillList::deleteSelected);
    connect(lst, &QTreeWidget::itemSelectionChanged, this, &frmBillList::enableEditing);
    connect(lst, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (cmdEdit->isEnabled())
            editSelected();
    });
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    lst->installEventFilter(this);
}

bool frmBillList::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a row opens it, as a double click does. The list passes Enter
    // on to the dialog, whose default button Close took the keyboard user's
    // open out of the window; the row under the cursor is chosen first, since
    // the list opens with a current row that is not selected.
    if (watched == lst && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without the right to modify, or without a current row, Enter goes on to the dialog and
        // presses Close. The row has to be selected before editSelected, which looks at the
        // selection and not at the current row.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lst->currentItem() && mayModify()) {
            lst->currentItem()->setSelected(true);
            editSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Loads first, so the window opens with its list already filled, and returns when the user closes
// it.
void frmBillList::ShowForm(const BillListRequest& request)
{
    load(request);
    exec();
}

void frmBillList::load(const BillListRequest& request)
{
    // Held until the boxes, the headings and the lookup are set, so that the handlers they trigger
    // do not read the list several times; the one read follows at the end.
    m_loading = true;
    m_budgetMode = request.budgetMode;
    setHelpContext(this, m_budgetMode ? BudgetsHelpContext : BillingCodesHelpContext);
    {
        // Clearing the box changes its index to -1, and the handler should not see that passing
        // state.
        const QSignalBlocker quiet(cmbTypeFilter);
        cmbTypeFilter->clear();
    }
    if (m_budgetMode) {
        // The lookup takes the place of the filter, which budgets do not have.
        lblFilter->hide();
        cmbFilter->hide();
        // Adding a widget to the layout again moves it, so the lookup goes from the second line up
        // to the cells the hidden filter used.
        auto* grid = static_cast<QGridLayout*>(lblAccount->parentWidget()->layout());
        grid->addWidget(lblAccount, 0, 2);
        grid->addWidget(txtAccount, 0, 3);
        cmbTypeFilter->addItems(
            {QStringLiteral("All"), QStringLiteral("Account Budgets"), QStringLiteral("Employee Budgets")});
        // A filter outside the three entries is brought to the nearest one: 5 becomes 2 and -1
        // becomes 0.
        cmbTypeFilter->setCurrentIndex(std::clamp(request.filter, 0, 2));
        lst->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("For"), QStringLiteral("Start"),
                              QStringLiteral("End")});
        setWindowTitle(QStringLiteral("Budgets"));
    } else {
        cmbTypeFilter->addItems({QStringLiteral("Product & Service Codes"), QStringLiteral("Expense Codes")});
        // Expense codes are an entry of the type box, not of the filter box, so this request sets
        // the type and puts the filter back to Show All.
        if (request.filter == int(Codes::Expenses)) {
            cmbTypeFilter->setCurrentIndex(ExpenseCodes);
            cmbFilter->setCurrentIndex(int(Codes::ShowAll));
        } else {
            cmbFilter->setCurrentIndex(std::clamp(request.filter, 0, 2));
            cmbTypeFilter->setCurrentIndex(ProductAndServiceCodes);
        }
        lst->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Rate"), QStringLiteral("Account"),
                              QStringLiteral("Employee")});
        setWindowTitle(QStringLiteral("Billing Codes"));
    }
    // The handlers did not run for an entry that was already chosen.
    kindChosen(cmbTypeFilter->currentIndex());
    // Must follow kindChosen: showLookup may set the id back to 0 when the lookup changes its
    // table, which would lose the requested one.
    txtAccount->setId(request.id);
    cmdAdd->setEnabled(mayModify());
    m_loading = false;
    FillList();
    // Searches the rows just listed, so it has to come after FillList.
    if (!m_budgetMode)
        FindCode(request.defaultCode);
}

// Budgets and billing codes have rights of their own, so the answer changes with the mode.
bool frmBillList::mayModify() const
{
    return m_access.hasRight(m_budgetMode ? Right::ModifyBudgets : Right::ModifyBillingCodes);
}

// The test of the mode comes first because in budget mode the same number 1 stands for account
// budgets.
bool frmBillList::expenses() const
{
    return !m_budgetMode && nTypeFilter == ExpenseCodes;
}

// Without a type the lookup is hidden but keeps its id, so code that reads txtAccount must also
// look at the filter or at the lookup's type.
void frmBillList::showLookup(std::optional<controls::LookupKind> type, const QString& caption)
{
    const bool shown = type.has_value();
    lblAccount->setVisible(shown);
    txtAccount->setVisible(shown);
    if (!shown)
        return;
    lblAccount->setText(caption);
    // The former value is put back at the end, so a call made during load does not switch
    // refilling on too early.
    const bool wasLoading = std::exchange(m_loading, true);
    // The former choice was of another table: an account id is no employee.
    if (txtAccount->lookuptype() != *type) {
        txtAccount->setLookuptype(*type);
        if (*type != controls::LookupKind::Employee)
            txtAccount->setId(0);
    }
    m_loading = wasLoading;
}

void frmBillList::kindChosen(int index)
{
    // A box without entries reports -1, which is no kind.
    if (index < 0)
        return;
    nTypeFilter = index;
    if (m_budgetMode) {
        switch (Show(index)) {
        case Show::AccountBudgets:
            showLookup(controls::LookupKind::BillingAccount, QStringLiteral("Account"));
            break;
        case Show::EmployeeBudgets:
            showLookup(controls::LookupKind::Employee, QStringLiteral("Employee"));
            break;
        case Show::All:
            showLookup(std::nullopt, {});
            break;
        }
    } else if (index == ExpenseCodes) {
        lblFilter->hide();
        cmbFilter->hide();
        showLookup(std::nullopt, {});
    } else {
        lblFilter->show();
        cmbFilter->show();
        // filterChosen would fill the list by itself; held back here, the fill at the end of this
        // method is the only one.
        const bool wasLoading = std::exchange(m_loading, true);
        filterChosen(cmbFilter->currentIndex());
        m_loading = wasLoading;
    }
    if (!m_loading)
        FillList();
}

void frmBillList::filterChosen(int index)
{
    // The filter box is hidden for budgets, and its index must not change the lookup that
    // kindChosen set up.
    if (m_budgetMode)
        return;
    switch (Codes(index)) {
    case Codes::BillingAccount:
        showLookup(controls::LookupKind::BillingAccount, QStringLiteral("Account"));
        break;
    case Codes::Employee:
        showLookup(controls::LookupKind::Employee, QStringLiteral("Employee"));
        break;
    default:
        showLookup(std::nullopt, {});
        break;
    }
    if (!m_loading)
        FillList();
}

// Rebuilds the list from the current type, filter and lookup. The rows are removed before the
// read, so the list stays empty when the read fails.
void frmBillList::FillList()
{
    const bool wasLoading = std::exchange(m_loading, true);
    lst->clear();
    // A negative id counts as no choice and becomes 0.
    const int chosen = std::max(0, txtAccount->id());
    if (m_budgetMode) {
        const BudgetFilter filter{Show(nTypeFilter), chosen};
        if (const auto rows = runOrSay([&] { return ReadBudgets(m_db, m_access.visibility(), filter); }))
            for (const Budget& b : *rows)
                appendBudget(b);
    } else {
        BillingCodeFilter filter;
        filter.expenses = expenses();
        // Expense codes are listed without the account or employee filter, whatever the hidden
        // filter box still holds.
        if (!filter.expenses) {
            // The account filter shows the codes of that account only, the
            // employee filter those of that employee only.
            if (cmbFilter->currentIndex() == int(Codes::BillingAccount))
                filter.accountId = chosen;
            else if (cmbFilter->currentIndex() == int(Codes::Employee))
                filter.userId = chosen;
        }
        if (const auto rows = runOrSay([&] { return ReadBillingCodes(m_db, m_access.visibility(), filter); }))
            for (const BillingCode& c : *rows)
                appendCode(c);
    }
    fitColumns();
    enableEditing();
    m_loading = wasLoading;
}

void frmBillList::fitColumns()
{
    // Wide enough for the heads and the values, also while the list is empty.
    const int least = fontMetrics().averageCharWidth() * 14;
    // The last column is left out, as the tree's header stretches it over the rest by default.
    // With an average character of 7 pixels the least width is 98: contents of 80 pixels give 98,
    // contents of 100 give 112.
    for (int column = 0; column + 1 < lst->columnCount(); ++column) {
        lst->resizeColumnToContents(column);
        lst->setColumnWidth(column, std::max(least, lst->columnWidth(column) + 12));
    }
}

void frmBillList::enableEditing()
{
    // Edit and Delete act on the chosen row; the list opens with none chosen.
    const bool editable = !lst->selectedItems().isEmpty() && mayModify();
    cmdEdit->setEnabled(editable);
    cmdDelete->setEnabled(editable);
}

void frmBillList::appendCode(const BillingCode& code)
{
    auto* item = new QTreeWidgetItem(lst, {code.code, amountText(code.rate), code.accountNumber,
                                           m_access.employeeName(code.userId)});
    // The record id travels with the row in its first column, hidden from the user; selectedId
    // reads it back from there.
    item->setData(0, Qt::UserRole, code.id);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void frmBillList::appendBudget(const Budget& budget)
{
    // parentId names an employee or an account depending on the kind, so the second column takes
    // its text from a different source for each.
    const bool employee = budget.kind == BudgetKind::Employee;
    auto* item = new QTreeWidgetItem(
        lst, {budgetKindTexts().value(int(budget.kind)),
              employee ? m_access.employeeName(budget.parentId) : budget.accountNumber, budgetDateText(budget.start),
              budgetDateText(budget.end)});
    item->setData(0, Qt::UserRole, budget.id);
}

// Makes the first row whose code is exactly the given text current and scrolls to it. Without a
// match, or with an empty text, the list stays as it is.
void frmBillList::FindCode(const QString& code)
{
    if (code.isEmpty())
        return;
    for (int i = 0; i < lst->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lst->topLevelItem(i);
        if (item->text(0) == code) {
            lst->setCurrentItem(item);
            lst->scrollToItem(item);
            return;
        }
    }
}

int frmBillList::selectedId() const
{
    const QList<QTreeWidgetItem*> selected = lst->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(0, Qt::UserRole).toInt();
}

void frmBillList::addNew()
{
    // The right is tested again at the moment of the command; when it is missing, no editor opens.
    if (!doOrSay([this] { m_budgetMode ? requireBudgetRight(m_access) : requireBillingCodeRight(m_access); }))
        return;
    const int chosen = std::max(0, txtAccount->id());
    if (m_budgetMode) {
        Budget budget;
        // Under All there is no kind to follow, so the new budget starts as one for an account.
        budget.kind = nTypeFilter == int(Show::EmployeeBudgets) ? BudgetKind::Employee : BudgetKind::BillingAccount;
        // The lookup's choice, hidden under "All", names an account only when
        // it looks up accounts: an employee's id is no account.
        const controls::LookupKind lookupOfKind = budget.kind == BudgetKind::Employee
            ? controls::LookupKind::Employee
            : controls::LookupKind::BillingAccount;
        // For example, with employee 12 looked up and then All chosen, the kind is an account but
        // the lookup still holds employees, so the budget starts with 0 and not with account 12.
        budget.parentId = txtAccount->lookuptype() == lookupOfKind ? chosen : 0;
        frmBudget editor(m_db, m_access, this);
        if (!editor.ShowForm(budget))
            return;
        // The list shows the account's number while the budget holds its id, so the number is
        // looked up for the new row. An employee's name comes from appendBudget.
        if (budget.kind == BudgetKind::BillingAccount)
            budget.accountNumber = controls::GetFileAccNum(m_db, m_access.visibility(), budget.parentId);
        appendBudget(budget);
    } else {
        BillingCode code = newBillingCode(expenses());
        // The new code starts with the account or employee the list is filtered by; without such a
        // filter it starts with the current user.
        switch (Codes(cmbFilter->currentIndex())) {
        case Codes::BillingAccount:
            code.accountId = chosen;
            break;
        case Codes::Employee:
            code.userId = chosen;
            break;
        default:
            code.userId = m_access.userId();
            break;
        }
        frmBillingCodes editor(m_db, m_access, this);
        if (!editor.ShowForm(code))
            return;
        code.accountNumber = controls::GetFileAccNum(m_db, m_access.visibility(), code.accountId);
        appendCode(code);
    }
    // At the end, where the user sees it, until the next fill sorts it in.
    fitColumns();
    // The append functions add at the end, so the last row is the new one.
    QTreeWidgetItem* added = lst->topLevelItem(lst->topLevelItemCount() - 1);
    lst->setCurrentItem(added);
    lst->scrollToItem(added);
    enableEditing();
}

void frmBillList::editSelected()
{
    const int id = selectedId();
    if (id == 0)
        return;
    if (!doOrSay([this] { m_budgetMode ? requireBudgetRight(m_access) : requireBillingCodeRight(m_access); }))
        return;
    bool saved = false;
    if (m_budgetMode) {
        // The record is read anew, so the editor starts from what is stored and not from the texts
        // in the list. The result has two levels: an empty outer one is a failed read, an empty
        // inner one a record that no longer exists.
        const auto stored = runOrSay([&] { return ReadBudget(m_db, id); });
        if (!stored)
            return;
        if (!*stored) {
            AppMsgBox(budgetGoneText(), vbOKOnly | vbExclamation);
            // The refill removes the row whose record is gone.
            FillList();
            return;
        }
        Budget budget = **stored;
        frmBudget editor(m_db, m_access, this);
        saved = editor.ShowForm(budget);
    } else {
        const auto stored = runOrSay([&] { return ReadBillingCode(m_db, id); });
        if (!stored)
            return;
        if (!*stored) {
            AppMsgBox(billingCodeGoneText(), vbOKOnly | vbExclamation);
            FillList();
            return;
        }
        BillingCode code = **stored;
        frmBillingCodes editor(m_db, m_access, this);
        saved = editor.ShowForm(code);
    }
    if (!saved)
        return;
    // The edit may have changed the texts or the place of the row, so the list is read again and
    // the row found by its id. It is not selected when the filter no longer covers it.
    FillList();
    for (int i = 0; i < lst->topLevelItemCount(); ++i)
        if (lst->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
            lst->setCurrentItem(lst->topLevelItem(i));
}

void frmBillList::deleteSelected()
{
    const int id = selectedId();
    if (id == 0)
        return;
    const bool deleted = doOrSay([&] {
        m_budgetMode ? DeleteBudget(m_db, m_access, id) : DeleteBillingCode(m_db, m_access, id);
    });
    if (!deleted) {
        // Gone meanwhile, or held: the list shows what is stored now.
        FillList();
        return;
    }
    // Deleting the item takes it out of the tree, so a success needs no new read. The selection
    // cannot be empty here, because selectedId gave an id.
    delete lst->selectedItems().first();
    // The buttons are set again, as the row they applied to is gone.
    enableEditing();
}

} // namespace tavrell::billing

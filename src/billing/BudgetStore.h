#pragma once

#include "billing/BillingCodes.h"
#include "foundation/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tavrell {
class DBase;
namespace shell {
class RecordAccess;
}
class Visibility;
} // namespace tavrell

namespace tavrell::billing {

/// The twelve figures of a budget, at index 4 x kind + status: kind 0 all
/// charges, 1 products and services, 2 expenses; status 0 total, 1
/// billable, 2 non-billable, 3 billed.
inline constexpr int BudgetFigures = 12;
using BudgetAmounts = std::array<Currency, BudgetFigures>;

/// The target columns of `budgets` in figure order (tottot, bbletot, ... bldexp).
const std::array<const char*, BudgetFigures>& budgetTargetColumns();

/// One row of table `budgets`.
struct Budget {
    int id = 0;               ///< 0 for a budget not stored yet
    BudgetKind kind = BudgetKind::BillingAccount;
    int parentId = 0;         ///< the billing account or the employee
    QDate start;              ///< no bound when invalid
    QDate end;                ///< no bound when invalid
    BudgetAmounts targets{};
    QString accountNumber;    ///< read with the list: the account's number, for an account budget
};

/// Which budgets `ReadBudgets` lists.
struct BudgetFilter {
    enum class Show { All = 0, AccountBudgets = 1, EmployeeBudgets = 2 };
    Show show = Show::All;
    int parentId = 0; ///< the account or employee of the last two
};

/// The budgets the filter asks for, of billing accounts and employees the
/// user may see, in the order they were made. Throws DbError.
QList<Budget> ReadBudgets(DBase& db, const Visibility& visibility, const BudgetFilter& filter);
/// One budget by id; nullopt when it no longer exists. Throws DbError.
std::optional<Budget> ReadBudget(DBase& db, int id);

/// The actual values beside the targets: the charges of the budget's account
/// or employee dated within its days, summed in one read. Throws DbError.
BudgetAmounts BudgetActuals(DBase& db, const Budget& budget);

// Writes check the right "Modify Budgets" themselves and are one statement in
// their own transaction; they throw BillingRefusal, having changed nothing,
// for a user without the right, a budget another workstation deleted, an
// account budget without an account and days whose start lies after their
// end; DbError when the write fails.

/// Throws BillingRefusal when the user may not create, change or delete budgets.
void requireBudgetRight(const shell::RecordAccess& access);
/// Stores the budget: a new row when `budget.id` is 0 (the new id is returned).
int SaveBudget(DBase& db, const shell::RecordAccess& access, const Budget& budget);
void DeleteBudget(DBase& db, const shell::RecordAccess& access, int id);

/// "This budget no longer exists."
QString budgetGoneText();

} // namespace tavrell::billing

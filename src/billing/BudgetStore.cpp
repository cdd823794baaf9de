/*
 * Stores budgets and works out what was actually charged against them. Both readers go through one
 * SELECT and one row reader, so the column positions are agreed in a single place. The order of
 * the twelve target columns ties everything together: rows are read, targets written and actual
 * sums filled by the same index, so a change to one needs the others changed too. The writes check
 * the user's right first, then work in a transaction that is committed only as the last step, so a
 * refusal thrown on the way leaves nothing stored.
 */
#include "billing/BudgetStore.h"

#include "billing/BillingLookups.h"
#include "billing/BillingRefusal.h"
#include "foundation/DBase.h"
#include "foundation/RowHolds.h"
#include "foundation/Visibility.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

namespace tavrell::billing {

void requireBudgetRight(const shell::RecordAccess& access)
{
    if (!access.hasRight(Right::ModifyBudgets))
        throw BillingRefusal(
            QStringLiteral("You do not have the proper access for requested operation (Modify Budgets)."));
}

namespace {

// Leaves one placeholder open in the join, ahead of whatever WHERE the caller appends, so the
// first bound value must be the account budget kind.
QString selectBudgets()
{
    // The type test sits in the join because parentid holds an employee's id for employee budgets,
    // and that number may also be the id of a file. Such rows stay in the result with a null
    // account number.
    return QStringLiteral("SELECT b.id, b.type, b.parentid, b.Start, b.%1, %2, f.accnum FROM budgets b "
                          "LEFT JOIN files f ON f.id = b.parentid AND b.type = ?")
        .arg(SqlDialect::identifier(QStringLiteral("End")),
             [] {
                 QStringList targets;
                 for (const char* c : budgetTargetColumns())
                     targets << QStringLiteral("b.") + QString::fromLatin1(c);
                 return targets.join(QStringLiteral(", "));
             }());
}

// Reads by position: 0 to 4 are the fixed columns, 5 to 16 the targets and 17 the account number,
// so it fits only the column list of selectBudgets.
QList<Budget> readBudgetRows(DBase& db, const QString& sql, const QVariantList& params)
{
    QList<Budget> out;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            Budget b;
            b.id = q.value(0).toInt();
            // Any stored type other than Employee is taken as an account budget.
            b.kind = q.value(1).toInt() == int(BudgetKind::Employee) ? BudgetKind::Employee : BudgetKind::BillingAccount;
            b.parentId = q.value(2).toInt();
            b.start = SqlDialect::dateFromStorage(q.value(3)).date();
            b.end = SqlDialect::dateFromStorage(q.value(4)).date();
            for (int i = 0; i < BudgetFigures; ++i)
                b.targets[i] = SqlDialect::fromStorage(q.value(5 + i), ColumnType::Currency).value<Currency>();
            b.accountNumber = q.value(5 + BudgetFigures).toString();
            out << b;
        }
    });
    return out;
}

} // namespace

const std::array<const char*, BudgetFigures>& budgetTargetColumns()
{
    // The position is 4 x kind + status: bbleserv, billable services, is 4 x 1 + 1 = 5.
    // BudgetActuals fills its sums by the same formula.
    static const std::array<const char*, BudgetFigures> columns{"tottot",  "bbletot",  "nbtot",  "bldtot",
                                                                "totserv", "bbleserv", "nbserv", "bldserv",
                                                                "totexp",  "bbleexp",  "nbexp",  "bldexp"};
    return columns;
}

QString budgetGoneText()
{
    return QStringLiteral("This budget no longer exists.");
}

// The placeholders are positional, so each piece of SQL appended here must add its values to
// params in the same step and order.
QList<Budget> ReadBudgets(DBase& db, const Visibility& visibility, const BudgetFilter& filter)
{
    QString sql = selectBudgets();
    QVariantList params{int(BudgetKind::BillingAccount)};
    switch (filter.show) {
    case BudgetFilter::Show::AccountBudgets:
    case BudgetFilter::Show::EmployeeBudgets:
        sql += QStringLiteral(" WHERE b.type = ? AND b.parentid = ?");
        params << int(filter.show == BudgetFilter::Show::EmployeeBudgets ? BudgetKind::Employee
                                                                          : BudgetKind::BillingAccount)
               << filter.parentId;
        break;
    case BudgetFilter::Show::All:
        // A condition that always holds, so that the visibility test below can start with AND
        // whichever case was taken.
        sql += QStringLiteral(" WHERE 1 = 1");
        break;
    }
    // Only budgets of billing accounts and employees the user may see.
    const Visibility::Condition account = visibility.fileCondition(u"b.parentid");
    const Visibility::Condition employee = visibility.condition(u"b.parentid");
    if (!account.all() || !employee.all()) {
        // The type decides which condition applies to parentid, and a side without restriction
        // becomes 1 = 1. The outer parentheses keep the OR from escaping the filter before it,
        // since AND binds tighter.
        sql += QStringLiteral(" AND ((b.type = ? AND %1) OR (b.type <> ? AND %2))")
                   .arg(account.all() ? QStringLiteral("1 = 1") : account.sql,
                        employee.all() ? QStringLiteral("1 = 1") : employee.sql);
        params << int(BudgetKind::BillingAccount);
        params += account.params;
        params << int(BudgetKind::BillingAccount);
        params += employee.params;
    }
    sql += QStringLiteral(" ORDER BY b.id");
    return readBudgetRows(db, sql, params);
}

std::optional<Budget> ReadBudget(DBase& db, int id)
{
    const QList<Budget> rows = readBudgetRows(db, selectBudgets() + QStringLiteral(" WHERE b.id = ?"),
                                              {int(BudgetKind::BillingAccount), id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// Reads the matching charges once and adds each to every figure it belongs to, so the figures
// overlap and must not be added together.
BudgetAmounts BudgetActuals(DBase& db, const Budget& budget)
{
    // The charges are summed here rather than by the engine: the engine's sum
    // of a figure past the largest amount is an error of its own (SQLite's
    // integer overflow), which stopped the window with its words. Kind picks
    // the charge types, status the rows among them, as the figures' columns
    // run.
    QString sql = QStringLiteral("SELECT type, billable, iid, total FROM charges WHERE ");
    sql += budget.kind == BudgetKind::Employee ? QStringLiteral("userid = ?") : QStringLiteral("accid = ?");
    QVariantList params{budget.parentId};
    // Charges are dated by day; the end day counts whole.
    if (budget.start.isValid()) {
        // A charge without a date fails this comparison, so it counts only for a budget with no
        // bounds.
        sql += QStringLiteral(" AND date >= ?");
        params << budget.start.startOfDay();
    }
    if (budget.end.isValid()) {
        sql += QStringLiteral(" AND date < ?");
        // With an end of 31 January the test is before 1 February 00:00, which takes in a charge
        // stored with a time on the 31st.
        params << budget.end.addDays(1).startOfDay();
    }
    std::array<WideSum, BudgetFigures> sums{};
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            if (q.value(3).isNull())
                continue;
            // The stored integer is summed in Currency's raw units, without conversion.
            const qint64 total = q.value(3).toLongLong();
            // An empty column counts in neither side of a test on it, as in SQL.
            const bool typed = !q.value(0).isNull();
            const bool expense = typed && q.value(0).toInt() == int(ChargeType::Expense);
            const bool kinds[] = {true, typed && !expense, expense};
            const bool rated = !q.value(1).isNull();
            const bool billable = rated && q.value(1).toInt() == int(BillableStatus::Billable);
            // Billed depends on iid alone, so a charge can count as both billable and billed.
            const bool statuses[] = {true, billable, rated && !billable,
                                     !q.value(2).isNull() && q.value(2).toLongLong() != 0};
            // A billable expense on a bill matches kinds 0 and 2 and statuses 0, 1 and 3, so its
            // total goes into sums 0, 1, 3, 8, 9 and 11.
            for (int k = 0; k < 3; ++k)
                for (int s = 0; s < 4; ++s)
                    if (kinds[k] && statuses[s])
                        sums[size_t(k * 4 + s)].add(total);
        }
    });
    BudgetAmounts out{};
    for (int i = 0; i < BudgetFigures; ++i) {
        // No value means the sum does not fit a Currency. The refusal has to throw, because the
        // sum is dereferenced right after it.
        const std::optional<Currency> sum = sums[size_t(i)].value();
        if (!sum)
            refuseChargesPastTheRange(db, budget.kind == BudgetKind::Employee ? ChargeSum::Of::Employee
                                                                              : ChargeSum::Of::Account,
                                      budget.parentId, budget.start, budget.end);
        out[i] = *sum;
    }
    return out;
}

int SaveBudget(DBase& db, const shell::RecordAccess& access, const Budget& budget)
{
    requireBudgetRight(access);
    if (budget.kind == BudgetKind::BillingAccount && budget.parentId == 0)
        throw BillingRefusal(QStringLiteral("You must select an account."));
    // Equal days pass, giving a budget of one day; an open bound is not compared.
    if (budget.start.isValid() && budget.end.isValid() && budget.start > budget.end)
        throw BillingRefusal(QStringLiteral("The start of the date range must not lie after its end."));

    // Columns and values are built in parallel, and both the INSERT and the UPDATE rely on their
    // matching order.
    QStringList columns{QStringLiteral("type"), QStringLiteral("parentid"), QStringLiteral("Start"),
                        SqlDialect::identifier(QStringLiteral("End"))};
    for (const char* c : budgetTargetColumns())
        columns << QString::fromLatin1(c);
    QVariantList values{int(budget.kind), budget.parentId,
                        budget.start.isValid() ? QVariant(budget.start.startOfDay()) : QVariant(),
                        budget.end.isValid() ? QVariant(budget.end.startOfDay()) : QVariant()};
    for (const Currency& t : budget.targets)
        values << QVariant::fromValue(t);
    // These two have no entry in columns: they fill addedon and addedby on an insert, lastedit and
    // lastmodby on an update.
    values << QDateTime::currentDateTime() << db.currentUserId();

    DBase::Transaction tx(db);
    // The account read and held inside the write: deleted at another
    // workstation since it was chosen, the budget would belong to no account
    // and no list would show it again.
    if (budget.kind == BudgetKind::BillingAccount && !HoldRowNow(db, "files", budget.parentId))
        throw BillingRefusal(accountGoneText());
    int id = budget.id;
    if (id == 0) {
        QStringList marks;
        // One mark per value: 4 fixed columns and 12 targets, plus the time and the user, make 18.
        for (qsizetype i = 0; i < columns.size() + 2; ++i)
            marks << QStringLiteral("?");
        id = int(db.insertReturningKey(QStringLiteral("INSERT INTO budgets (%1, addedon, addedby) VALUES (%2)")
                                           .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                       values));
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        // The id is bound last, for the WHERE. No row written means the budget was deleted in the
        // meantime, and it is refused rather than inserted again.
        const int written = db.Execute(
            QStringLiteral("UPDATE budgets SET %1, lastedit = ?, lastmodby = ? WHERE id = ?").arg(sets.join(QStringLiteral(", "))),
            values + QVariantList{id});
        if (written == 0)
            throw BillingRefusal(budgetGoneText());
    }
    tx.commit();
    return id;
}

void DeleteBudget(DBase& db, const shell::RecordAccess& access, int id)
{
    requireBudgetRight(access);
    DBase::Transaction tx(db);
    // The count of deleted rows doubles as the existence check, so no separate read is needed
    // beforehand.
    if (db.Execute(QStringLiteral("DELETE FROM budgets WHERE id = ?"), {id}) == 0)
        throw BillingRefusal(budgetGoneText());
    tx.commit();
}

} // namespace tavrell::billing

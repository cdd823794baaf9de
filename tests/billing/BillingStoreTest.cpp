/*
 * Calls the store functions for billing codes, budgets and charge sums directly, with no window in
 * between. Each test puts rows in place through the BillingTest helpers or the store itself, calls
 * the function with a BillingAccess whose rights it may have cut, and then reads the rows back. A
 * store function reports a refused operation by throwing BillingRefusal, so a test compares the
 * refusal's text and usually also checks that the tables stayed as they were. The tests are
 * parameterised and run once for each engine that TAVRELL_BOTH_ENGINES instantiates.
 */
#include "BillingTestData.h"
#include "billing/BillingCodeStore.h"
#include "billing/BillingLookups.h"
#include "billing/BillingRefusal.h"
#include "billing/BudgetStore.h"
#include "foundation/FieldFormat.h"
#include "foundation/Kinds.h"
#include "foundation/Visibility.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"

#include <QSet>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

using Access = BillingAccess;

class BillingStoreTest : public BillingTest {
protected:
    Access access;
    // Runs the write and returns the text it was refused with, or an empty string when it went
    // through. Comparing with an expected text therefore also fails when nothing was refused. An
    // exception of another type is not caught here and fails the test.
    QString refusal(const std::function<void()>& write)
    {
        try {
            write();
        } catch (const BillingRefusal& r) {
            return r.text();
        }
        return {};
    }
};
TAVRELL_BOTH_ENGINES(BillingStoreTest);

TEST_P(BillingStoreTest, CodesAreStoredWithTheirDefaultsAndExpensesForAnyone)
{
    BillingCode fresh = newBillingCode(false);
    EXPECT_EQ(fresh.taxType, ChargeTaxType::NoTax) << "a new code carries no tax";
    EXPECT_EQ(fresh.code, "New Code");
    fresh.userId = 5;
    fresh.rate = money("120");
    const int id = SaveBillingCode(db(), access, fresh);
    auto stored = ReadBillingCode(db(), id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->userId, 5);
    EXPECT_EQ(stored->rate, money("120"));
    EXPECT_EQ(stored->taxType, ChargeTaxType::NoTax);

    // Whatever the editor held, an expense code is for any employee and any account.
    BillingCode expense = *stored;
    expense.type = ChargeType::Expense;
    // The copy still has userId 5 from the stored code and now gets an account too, so the two
    // zeros read back below can only come from the save.
    expense.accountId = account();
    SaveBillingCode(db(), access, expense);
    stored = ReadBillingCode(db(), id);
    EXPECT_EQ(stored->type, ChargeType::Expense);
    EXPECT_EQ(stored->userId, 0);
    EXPECT_EQ(stored->accountId, 0);
    EXPECT_EQ(count("billcode"), 1) << "the edit wrote the same row";
}

TEST_P(BillingStoreTest, WritesOfCodesAreRefusedWithoutTheRightOrTheRow)
{
    const int id = billingCode("HOUR");
    const int acc = account();
    charge(acc, ChargeType::Hour, money("50"), QDate(2026, 3, 1));
    // The charge helper writes no code text, so it is set here. No WHERE is needed, as this is the
    // one charge in the table.
    db().Execute("UPDATE charges SET code = ?", {"HOUR"});

    Access without = access;
    // Rights are cut on a copy, so that the same operations can run with `access` further down.
    without.rights.remove(rightIndex(Right::ModifyBillingCodes));
    // Read while the row exists and kept past its deletion: below it stands for an editor still
    // open on a code that has gone.
    BillingCode code = *ReadBillingCode(db(), id);
    code.code = "CHANGED";
    const QString noRight =
        QStringLiteral("You do not have the proper access for requested operation (Modify Billing Codes).");
    EXPECT_EQ(refusal([&] { SaveBillingCode(db(), without, code); }), noRight);
    // An unsaved code is tried as well, so both the insert and the update must check the right.
    EXPECT_EQ(refusal([&] { SaveBillingCode(db(), without, newBillingCode(true)); }), noRight);
    EXPECT_EQ(refusal([&] { DeleteBillingCode(db(), without, id); }), noRight);
    EXPECT_EQ(ReadBillingCode(db(), id)->code, "HOUR");

    DeleteBillingCode(db(), access, id);
    EXPECT_EQ(count("charges", "code = ?", {"HOUR"}), 1) << "charges keep the code text";
    // Another workstation deleted it: neither the edit nor the delete acts on another row.
    billingCode("OTHER");
    EXPECT_EQ(refusal([&] { SaveBillingCode(db(), access, code); }), billingCodeGoneText());
    EXPECT_EQ(refusal([&] { DeleteBillingCode(db(), access, id); }), billingCodeGoneText());
    EXPECT_EQ(count("billcode", "Code = ?", {"OTHER"}), 1);
    // One row in all: the refused edit did not insert the deleted code again under a new id.
    EXPECT_EQ(count("billcode"), 1);
}

TEST_P(BillingStoreTest, BudgetsListedForWhatTheUserMaySee)
{
    const int mine = account(5, "Mine");
    const int theirs = account(9, "Theirs");
    // The parent is an account id for an account's budget and an employee id for an employee's.
    auto add = [&](BudgetKind kind, int parent) {
        Budget b;
        b.kind = kind;
        b.parentId = parent;
        return SaveBudget(db(), access, b);
    };
    const int myAccount = add(BudgetKind::BillingAccount, mine);
    const int theirAccount = add(BudgetKind::BillingAccount, theirs);
    const int me = add(BudgetKind::Employee, 5);
    const int them = add(BudgetKind::Employee, 9);

    // Keeps the order ReadBudgets returns. QList compares element by element, so the expected
    // lists below fix the order as well as the content.
    auto ids = [&](const Visibility& v, BudgetFilter f) {
        QList<int> out;
        for (const Budget& b : ReadBudgets(db(), v, f))
            out << b.id;
        return out;
    };
    using S = BudgetFilter::Show;
    struct Case { const char* name; Visibility visibility; BudgetFilter filter; QList<int> expected; };
    // An empty filter lists both kinds. Asking for a hidden account's budgets gives an empty list,
    // not a refusal, and account 0 matches nothing even for a user who sees everyone.
    const Case cases[] = {
        {"all, limited to what employee 5 sees", Visibility::owners({5}), {}, {myAccount, me}},
        {"all for a user who sees everyone", Visibility::everyone(), {}, {myAccount, theirAccount, me, them}},
        {"an account's budgets", Visibility::owners({5}), {S::AccountBudgets, mine}, {myAccount}},
        {"account budgets without an account", Visibility::everyone(), {S::AccountBudgets, 0}, {}},
        {"a hidden account's budgets", Visibility::owners({5}), {S::AccountBudgets, theirs}, {}},
        {"an employee's budgets", Visibility::owners({5}), {S::EmployeeBudgets, 5}, {me}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(c.visibility, c.filter), c.expected) << c.name;
    // value(0) gives a default Budget if the list is empty, so a failure shows as a wrong number
    // and not as a crash.
    EXPECT_EQ(ReadBudgets(db(), Visibility::everyone(), {S::AccountBudgets, mine}).value(0).accountNumber, "Mine");
}

TEST_P(BillingStoreTest, BudgetWritesAreCheckedInTheOperation)
{
    const int acc = account();
    Budget b;
    b.parentId = acc;
    b.start = QDate(2026, 4, 1);
    b.end = QDate(2026, 3, 1);
    struct Case { const char* name; std::function<void()> write; QString expected; };
    Access without = access;
    without.rights.remove(rightIndex(Right::ModifyBudgets));
    Budget noAccount;
    // Copied while b still has its reversed dates, so the start is cleared on the next line.
    // Otherwise the date check could refuse this budget before the missing account is noticed.
    Budget ofAGoneAccount = b;
    ofAGoneAccount.start = {};
    ofAGoneAccount.parentId = account(5, "Gone");
    db().Execute(QStringLiteral("DELETE FROM files WHERE id = ?"), {ofAGoneAccount.parentId});
    // The lambdas capture by reference and run in table order. "start after end" needs b as set
    // above, and "no right" then clears b.start for good, which is why b can be saved after the
    // loop and is stored without a start.
    const Case cases[] = {
        {"start after end", [&] { SaveBudget(db(), access, b); },
         "The start of the date range must not lie after its end."},
        {"no account", [&] { SaveBudget(db(), access, noAccount); }, "You must select an account."},
        {"no right", [&] { b.start = {}; SaveBudget(db(), without, b); },
         "You do not have the proper access for requested operation (Modify Budgets)."},
        {"account deleted meanwhile", [&] { SaveBudget(db(), access, ofAGoneAccount); }, accountGoneText()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.write), c.expected) << c.name;
    EXPECT_EQ(count("budgets"), 0);

    b.targets[3] = money("1500.5");
    const int id = SaveBudget(db(), access, b);
    auto stored = ReadBudget(db(), id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->start.isValid());
    EXPECT_EQ(stored->end, QDate(2026, 3, 1));
    EXPECT_EQ(stored->targets[3], money("1500.5"));
    // Saving b again makes a second row, so the delete below must take the count from 2 to 1 and
    // leave this one.
    const int other = SaveBudget(db(), access, b);
    DeleteBudget(db(), access, id);
    EXPECT_EQ(count("budgets"), 1) << "one row removed";
    EXPECT_EQ(refusal([&] { DeleteBudget(db(), access, id); }), budgetGoneText());
    // This copy still carries the id of the deleted row. Saving it must be refused, not turned
    // into an insert.
    Budget gone = *stored;
    EXPECT_EQ(refusal([&] { SaveBudget(db(), access, gone); }), budgetGoneText());
    EXPECT_TRUE(ReadBudget(db(), other).has_value());
}

TEST_P(BillingStoreTest, ActualValuesBesideTheTargets)
{
    const int acc = account();
    // Four charges, each different in type, billable status or invoice: 100 and 7.5 are billable,
    // 40 and 2 are not, and 40 and 7.5 carry an invoice. Hence total 149.5, billable 107.5,
    // non-billable 42 and billed 47.5.
    charge(acc, ChargeType::Hour, money("100"), QDate(2026, 3, 1));
    charge(acc, ChargeType::Hour, money("40"), QDate(2026, 3, 2), BillableStatus::DoNotBill, 9); // billed anyway
    charge(acc, ChargeType::Expense, money("7.5"), QDate(2026, 3, 3), BillableStatus::Billable, 9);
    charge(acc, ChargeType::Expense, money("2"), QDate(2026, 5, 1), BillableStatus::NoCharge);
    Budget b;
    b.parentId = acc;

    struct Case { const char* name; QDate start, end; std::array<const char*, 12> expected; };
    // The figures come in three groups of four, for all charges, hours and expenses, each as
    // total, billable, non-billable and billed. The start day itself counts: from 2 March only the
    // 100 of 1 March drops out, so 149.5 becomes 49.5. Reversed dates give zeros here, although
    // SaveBudget refuses them.
    const Case cases[] = {
        {"no dates", {}, {}, {"149.5", "107.5", "42", "47.5", "140", "100", "40", "40", "9.5", "7.5", "2", "7.5"}},
        {"start only", QDate(2026, 3, 2), {}, {"49.5", "7.5", "42", "47.5", "40", "0", "40", "40", "9.5", "7.5", "2", "7.5"}},
        {"start after end", QDate(2026, 4, 1), QDate(2026, 3, 1), {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        b.start = c.start;
        b.end = c.end;
        const BudgetAmounts got = BudgetActuals(db(), b);
        for (int i = 0; i < BudgetFigures; ++i)
            EXPECT_EQ(got[i], money(c.expected[i])) << c.name << ": figure " << i << " (" << budgetTargetColumns()[i] << ")";
        // Billable and non-billable make the total; billed overlaps both.
        EXPECT_EQ(got[1] + got[2], got[0]) << c.name;
    }
    // For this kind parentId is read as a user. The charge helper writes user 5 by default, so the
    // same four charges add up again.
    b.kind = BudgetKind::Employee;
    b.parentId = 5;
    b.start = b.end = {};
    EXPECT_EQ(BudgetActuals(db(), b)[0], money("149.5")) << "the employee's charges";
}

TEST_P(BillingStoreTest, ActualValuesSummedExactlyUpToTheLargestAmount)
{
    // The engine's running sum of these stops at the second charge, although
    // the account's total fits; a third pending charge takes it past.
    const int acc = account();
    const Currency most = Currency::largest();
    // Only this charge carries an invoice, so the billed figure is this one amount. The total goes
    // to twice the largest amount and comes back to it with the negative charge.
    charge(acc, ChargeType::Hour, most, QDate(2026, 3, 1), BillableStatus::Billable, 9);
    charge(acc, ChargeType::Hour, most, QDate(2026, 3, 2));
    charge(acc, ChargeType::Hour, -most, QDate(2026, 3, 3));
    Budget b;
    b.parentId = acc;
    const BudgetAmounts got = BudgetActuals(db(), b);
    EXPECT_EQ(got[0], most) << "total";
    EXPECT_EQ(got[3], most) << "billed";
    EXPECT_EQ(SumCharges(db(), {.id = acc}), most);

    // Now the exact sum itself is 0.01 over the largest amount, with nothing negative left to
    // bring it back, so it has to be refused.
    charge(acc, ChargeType::Expense, money("0.01"), QDate(2026, 3, 4));
    // Formats the day with FormatFieldValue, so the expected text does not hard-code a date
    // format.
    const auto day = [](const QDate& d) { return FormatFieldValue(QVariant(d.startOfDay()), FieldType::Date); };
    const QString past = QStringLiteral("The charges of account B-1 from %1 on add up to more than the office can "
                                        "hold: the largest amount is 922,337,203,685,477.58.")
                             .arg(day(QDate(2026, 3, 1)));
    b.start = QDate(2026, 3, 1);
    EXPECT_EQ(refusal([&] { BudgetActuals(db(), b); }), past);
    EXPECT_EQ(refusal([&] { SumCharges(db(), {.id = acc, .from = b.start}); }), past);
    b.kind = BudgetKind::Employee;
    b.parentId = 5;
    b.start = {};
    // An end without a start changes the wording to "up to", and an employee is not named as the
    // account was by its number. All four charges are user 5's and fall before this day, so the
    // sum is still too large.
    b.end = QDate(2026, 3, 31);
    EXPECT_EQ(refusal([&] { BudgetActuals(db(), b); }),
              QStringLiteral("The charges of the employee up to %1 add up to more than the office can hold: the "
                             "largest amount is 922,337,203,685,477.58.")
                  .arg(day(QDate(2026, 3, 31))));
}

} // namespace

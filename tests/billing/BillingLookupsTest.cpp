/*
 * Checks the read-only lookups of billing: ids found through a Visibility, sums of charges,
 * billing codes by employee and account, and the bill that precedes another. Each test fills a few
 * rows, then runs a table of named cases against them. Rows that must not count, such as another
 * owner's or another account's, are put in beside the expected ones, so a missing condition
 * changes a result. Where nothing is found the lookups answer with 0, a zero sum or a cursor at
 * its end.
 */
#include "BillingTestData.h"
#include "billing/BillingLookups.h"
#include "billing/ui/BillingCombos.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"

#include <QComboBox>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

class BillingLookupsTest : public BillingTest {};
TAVRELL_BOTH_ENGINES(BillingLookupsTest);

TEST_P(BillingLookupsTest, IdLookupsGiveZeroForNoneMissingAndHidden)
{
    // The first argument is the owner: the visibility named five sees the account of owner 5 and
    // not the one of owner 9.
    const int mine = account(5, "Mine");
    const int theirs = account(9, "Theirs");
    const int myFunds = fundsRow(mine, FundsType::Deposit, money("10"));
    const int theirInvoice = invoiceRow(theirs, InvoiceType::Invoice, money("10"));
    const Visibility five = Visibility::owners({5});
    const Visibility all = Visibility::everyone();

    struct Case { const char* name; int got; int expected; };
    // The lookups run while the table is being built, and the loop only compares. Hidden and
    // missing both give 0, so a caller cannot tell them apart. The owner of a file comes back as
    // the contact of the account, not as the user id 5.
    const Case cases[] = {
        {"funds account", GetFundsAccID(db(), five, myFunds), mine},
        {"funds id 0", GetFundsAccID(db(), all, 0), 0},
        {"funds missing", GetFundsAccID(db(), all, myFunds + 100), 0},
        {"file owner", GetFileOwnerID(db(), five, mine), contactOf(mine)},
        {"file owner hidden", GetFileOwnerID(db(), five, theirs), 0},
        {"file owner missing", GetFileOwnerID(db(), all, theirs + 100), 0},
        {"invoice account", GetInvoiceAccID(db(), all, theirInvoice), theirs},
        {"invoice account hidden", GetInvoiceAccID(db(), five, theirInvoice), 0},
        {"invoice id 0", GetInvoiceAccID(db(), all, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST_P(BillingLookupsTest, SumOfChargesByAccountEmployeeKindStatusAndDays)
{
    const int acc = account();
    const int other = account(5, "Other");
    // No matching rows must give zero, although SUM in SQL yields null over an empty set.
    EXPECT_EQ(SumCharges(db(), {.id = acc}), Currency()) << "no charges";

    const QDate from(2026, 3, 1), to(2026, 3, 31);
    // Almost every amount has a decimal place of its own, so a wrong sum shows which charge was
    // counted or left out. The argument after the status is the bill the charge is on, with 0 for
    // none, and the last one is the employee.
    charge(acc, ChargeType::Hour, money("100"), from.addDays(-1));                         // before
    charge(acc, ChargeType::Hour, money("10"), from);                                       // on from
    charge(acc, ChargeType::FlatRate, money("1"), to, BillableStatus::DoNotBill);           // on to
    charge(acc, ChargeType::Expense, money("0.5"), to.addDays(-3), BillableStatus::NoCharge, 77);
    charge(acc, ChargeType::Expense, money("0.25"), to.addDays(-2), BillableStatus::Billable, 0);
    charge(acc, ChargeType::Hour, money("1000"), to.addDays(1), BillableStatus::Billable, 0, 6); // after, employee 6
    charge(other, ChargeType::Expense, money("7"), from, BillableStatus::Billable, 78, 6);

    using S = ChargeSum;
    struct Case { const char* name; ChargeSum sum; const char* expected; };
    // A bound left unset leaves that side open. Within the days the sum is 10 + 1 + 0.5 + 0.25 =
    // 11.75, because the charges on the first and last day count while the 100 a day before and
    // the 1000 a day after do not. Both DoNotBill and NoCharge are not billable: 1 + 0.5 = 1.5.
    // Employee 6 has 1000 on one account and 7 on the other, and only the 7 is on a bill.
    const Case cases[] = {
        {"all of the account", {.id = acc}, "1111.75"},
        {"within the days, both bounds counted", {.id = acc, .from = from, .to = to}, "11.75"},
        {"from only", {.id = acc, .from = from}, "1011.75"},
        {"to only", {.id = acc, .to = to}, "111.75"},
        {"products and services", {.id = acc, .kind = S::Kind::ProductsAndServices, .from = from, .to = to}, "11"},
        {"expenses", {.id = acc, .kind = S::Kind::Expenses}, "0.75"},
        {"billable", {.id = acc, .status = S::Status::Billable, .from = from, .to = to}, "10.25"},
        {"not billable", {.id = acc, .status = S::Status::NotBillable}, "1.5"},
        {"billed expenses of the account", {.id = acc, .kind = S::Kind::Expenses, .status = S::Status::Billed}, "0.5"},
        {"an employee across accounts", {.of = S::Of::Employee, .id = 6}, "1007"},
        {"an employee's billed", {.of = S::Of::Employee, .id = 6, .status = S::Status::Billed}, "7"},
    };
    for (const Case& c : cases) {
        const Currency got = SumCharges(db(), c.sum);
        EXPECT_EQ(got, money(c.expected)) << c.name << ": got " << got.toString(2).toStdString();
    }
}

TEST_P(BillingLookupsTest, BillingCodesInOrderOfCodeWithTheirIds)
{
    // Added out of order and in mixed case. The expected order a, B, C ignores case; comparing
    // character codes would put the small a last.
    const int b = billingCode("B");
    const int c = billingCode("C");
    const int a = billingCode("a");
    billingCode("Mileage", ChargeType::Expense);
    QComboBox combo;
    const QList<BillingCode> codes = FillBillingCodes(&combo, db(), Visibility::everyone(), {});
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "a");
    EXPECT_EQ(combo.itemText(1), "B");
    EXPECT_EQ(combo.itemText(2), "C");
    // Each item carries the id of its code, so a choice can be resolved without looking the text
    // up again.
    EXPECT_EQ(combo.itemData(0).toInt(), a);
    EXPECT_EQ(combo.itemData(1).toInt(), b);
    EXPECT_EQ(combo.itemData(2).toInt(), c);
    EXPECT_EQ(combo.currentIndex(), 0);
    ASSERT_EQ(codes.size(), 3);
    // The returned list runs parallel to the items, so index 1 is B in both.
    EXPECT_EQ(codes[1].rate, money("100"));

    // Filling again replaces the items: one entry is left, not four. Expense codes come only when
    // asked for, which is why Mileage was absent before.
    FillBillingCodes(&combo, db(), Visibility::everyone(), {.expenses = true});
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), "Mileage");
}

TEST_P(BillingLookupsTest, BillingCodesOfAnEmployeeAnAccountOrAnyone)
{
    const int acc = account(5, "Acc-5");
    const int hidden = account(9, "Acc-9");
    // A code without an employee or account applies to any of them. The six codes cover own,
    // foreign and any employee, with and without an account.
    billingCode("any");
    billingCode("mine", ChargeType::Hour, 5);
    billingCode("theirs", ChargeType::Hour, 9);
    billingCode("mine here", ChargeType::FlatRate, 5, acc);
    billingCode("anyone here", ChargeType::FlatRate, 0, acc);
    billingCode("anyone there", ChargeType::FlatRate, 0, hidden);
    const Visibility five = Visibility::owners({5});

    auto names = [&](const BillingCodeFilter& f) {
        QStringList out;
        for (const BillingCode& c : ReadBillingCodes(db(), five, f))
            out << c.code;
        return out;
    };
    struct Case { const char* name; BillingCodeFilter filter; QStringList expected; };
    // An id alone matches exactly, and the orAny flags add the codes that name nobody or no
    // account. Employee 5 alone gives two codes; with orAnyUser the three without an employee join
    // them. A field left unset does not restrict, so the code on the hidden account is still
    // listed, while the code of employee 9 appears in no case.
    const Case cases[] = {
        {"employee or any employee", {.userId = 5, .orAnyUser = true},
         {"any", "anyone here", "anyone there", "mine", "mine here"}},
        {"the employee's own", {.userId = 5}, {"mine", "mine here"}},
        {"no employee: the visible ones and any", {}, {"any", "anyone here", "anyone there", "mine", "mine here"}},
        {"the account's own", {.accountId = acc}, {"anyone here", "mine here"}},
        {"employee and account or any account",
         {.userId = 5, .accountId = acc, .orAnyUser = true, .orAnyAccount = true},
         {"any", "anyone here", "mine", "mine here"}},
        {"the account's for the employee or anyone", {.userId = 5, .accountId = acc, .orAnyUser = true},
         {"anyone here", "mine here"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.filter), c.expected) << c.name << ": got " << names(c.filter).join(", ").toStdString();

    // The account number is shown for accounts the user may see only.
    for (const BillingCode& c : ReadBillingCodes(db(), five, {})) {
        // For the code on the hidden account the number must stay empty, even though the code
        // itself is listed.
        const QString expected = c.accountId == acc ? QStringLiteral("Acc-5") : QString();
        EXPECT_EQ(c.accountNumber, expected) << c.code.toStdString();
    }
}

TEST_P(BillingLookupsTest, PreviousInvoiceIsTheLatestByDateOnOrBeforeTheBill)
{
    const int acc = account();
    EXPECT_EQ(GetPrevInvoiceID(db(), acc, 0, QDate(2026, 5, 1)), 0) << "no invoice yet";
    // The rows are entered out of date order on purpose: ids rise with entry, so taking the
    // highest id would give a different answer from taking the latest date.
    const int march = invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 3, 1));
    const int april = invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 4, 1));
    invoiceRow(acc, InvoiceType::Estimate, money("10"), QDate(2026, 4, 20));
    // Entered late, dated before April's: must not become the previous invoice of later bills.
    const int lateFebruary = invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 2, 1));
    invoiceRow(account(5, "Other"), InvoiceType::Invoice, money("10"), QDate(2026, 4, 30));
    // Two bills of one day: the later id's previous is the earlier, never the other way round.
    const int secondApril = invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 4, 1));

    struct Case { const char* name; int invoice; QDate date; int expected; };
    // Bills are ordered by date, then by id within a day. An id of 0 means a bill not yet stored,
    // which comes after all others of its day, so on April 1 it gets the second April bill. The
    // first April bill skips that one because its id is higher, and falls back to March. The
    // estimate of April 20 and the other account's bill of April 30 are never chosen, though both
    // are later.
    const Case cases[] = {
        {"new bill, no date", 0, {}, secondApril},
        {"new bill after April", 0, QDate(2026, 5, 1), secondApril},
        {"new bill on April's day", 0, QDate(2026, 4, 1), secondApril},
        {"new bill in mid-March", 0, QDate(2026, 3, 15), march},
        {"April's own bill, a later one of its day beside it", april, QDate(2026, 4, 1), march},
        {"March's own bill", march, QDate(2026, 3, 1), lateFebruary},
        {"the late February bill", lateFebruary, QDate(2026, 2, 1), 0},
        {"a second bill on April's day", secondApril, QDate(2026, 4, 1), april},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrevInvoiceID(db(), acc, c.invoice, c.date), c.expected) << c.name;

    // The cursor form must follow the same rule as the id form. Where that gives 0, this one gives
    // a cursor already at its end, so eof has to be tested before a column is read.
    auto prev = OpenPrevInvoice(db(), acc, april, QDate(2026, 4, 1));
    ASSERT_FALSE(prev->eof());
    EXPECT_EQ(prev->Cols("id").toInt(), march);
    EXPECT_TRUE(OpenPrevInvoice(db(), acc, lateFebruary, QDate(2026, 2, 1))->eof());
}

} // namespace

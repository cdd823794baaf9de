/*
 * Checks the arithmetic of a bill without a database or a dialog. Charges built by the helpers are
 * ticked into a BillSums, which keeps running sums by status, kind and tax as well as service
 * amounts per employee. CalcBill then turns those sums, the rates and the invoice type into taxes,
 * total and balances, while AllocationShares turns the per-employee amounts into percentages.
 * Results are mostly compared as text with four decimals, so a failure prints readable amounts.
 */
#include "billing/BillCalc.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::billing;

namespace {

// The parse result is dereferenced unchecked, so `amount` must be a literal that Currency::parse
// accepts.
Currency calcMoney(const char* amount)
{
    return *Currency::parse(QString::fromLatin1(amount));
}

// Always four decimals, so expected amounts may be written short: "12.5" passed through calcMoney
// and this function compares equal to a computed 12.5000.
std::string calcShown(Currency c)
{
    return c.toString(4).toStdString();
}

// Every charge gets id 1, even when several are ticked into the same sums; the expected totals
// therefore rely on tick adding each call instead of recognising a charge by its id. `user`
// matters only where shares per employee are checked.
BillCharge calcCharge(const char* total, ChargeType type, ChargeTaxType tax,
                      BillableStatus billable = BillableStatus::Billable, int user = 5)
{
    return {.id = 1, .total = calcMoney(total), .type = type, .billable = billable, .taxType = tax, .userId = user};
}

} // namespace

TEST(BillCalcTest, TickedChargesFallIntoTheSumsOfTheirStatusKindAndTax)
{
    struct Case {
        const char* name;
        BillCharge charge;
        const char* services;
        const char* expenses;
        const char* noChargeServices;
        const char* noChargeExpenses;
        const char* salesTaxable;
        const char* otherTaxable;
        const char* noTax;
    };
    // A charge that is not billable goes only into the no-charge sums, and DoNotBill shares those
    // with NoCharge. Its tax type is then ignored: the 30 marked SalesTax leaves the sales taxable
    // sum at 0, so no tax is charged on work that is not billed.
    const Case cases[] = {
        {"hour, sales tax", calcCharge("100", ChargeType::Hour, ChargeTaxType::SalesTax), "100", "0", "0", "0", "100",
         "0", "0"},
        {"flat rate, other tax", calcCharge("40", ChargeType::FlatRate, ChargeTaxType::OtherTax), "40", "0", "0", "0",
         "0", "40", "0"},
        {"expense, no tax", calcCharge("12.5", ChargeType::Expense, ChargeTaxType::NoTax), "0", "12.5", "0", "0", "0",
         "0", "12.5"},
        {"no charge service", calcCharge("30", ChargeType::Hour, ChargeTaxType::SalesTax, BillableStatus::NoCharge),
         "0", "0", "30", "0", "0", "0", "0"},
        {"do not bill expense",
         calcCharge("8", ChargeType::Expense, ChargeTaxType::SalesTax, BillableStatus::DoNotBill), "0", "0", "0", "8",
         "0", "0", "0"},
    };
    for (const Case& c : cases) {
        // Fresh sums for each case, so that the six columns expected to be 0 are not disturbed by
        // the case before.
        BillSums sums;
        sums.tick(c.charge, true);
        EXPECT_EQ(calcShown(sums.services), calcShown(calcMoney(c.services))) << c.name;
        EXPECT_EQ(calcShown(sums.expenses), calcShown(calcMoney(c.expenses))) << c.name;
        EXPECT_EQ(calcShown(sums.noChargeServices), calcShown(calcMoney(c.noChargeServices))) << c.name;
        EXPECT_EQ(calcShown(sums.noChargeExpenses), calcShown(calcMoney(c.noChargeExpenses))) << c.name;
        EXPECT_EQ(calcShown(sums.salesTaxable), calcShown(calcMoney(c.salesTaxable))) << c.name;
        EXPECT_EQ(calcShown(sums.otherTaxable), calcShown(calcMoney(c.otherTaxable))) << c.name;
        EXPECT_EQ(calcShown(sums.noTax), calcShown(calcMoney(c.noTax))) << c.name;
        // Clearing the charge takes everything out again.
        sums.tick(c.charge, false);
        const BillSums empty;
        EXPECT_EQ(sums.services, empty.services) << c.name;
        EXPECT_EQ(sums.noChargeExpenses, empty.noChargeExpenses) << c.name;
        EXPECT_EQ(sums.salesTaxable + sums.otherTaxable + sums.noTax, Currency()) << c.name;
    }
}

TEST(BillCalcTest, TaxesAreRoundedToTheCentBeforeTheyEnterTheTotal)
{
    struct Case {
        const char* name;
        const char* rate;
        const char* amount;
        const char* tax;
    };
    // Halves round away from zero on both sides: 10 % of 0.05 is 0.005 and gives 0.01, and -0.005
    // gives -0.01. 8.25 % of 123.45 is 10.184625 and gives 10.18; the large amount comes to
    // 9259259.24925 and gives 9259259.25.
    const Case cases[] = {
        {"8.25 % of 123.45", "8.25", "123.45", "10.18"},
        {"half cent up", "10", "0.05", "0.01"},
        {"below half a cent", "10", "0.04", "0"},
        {"negative half cent", "10", "-0.05", "-0.01"},
        {"no rate", "0", "500", "0"},
        {"large amount", "7.5", "123456789.99", "9259259.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calcShown(taxAt(calcMoney(c.rate), calcMoney(c.amount))), calcShown(calcMoney(c.tax))) << c.name;

    BillSums sums;
    sums.tick(calcCharge("123.45", ChargeType::Hour, ChargeTaxType::SalesTax), true);
    // 123.45 + 10.18 = 133.63. Were the tax added unrounded, the total would show 133.6346 and no
    // longer match the printed tax.
    const BillFigures f =
        CalcBill(sums, {.type = InvoiceType::Invoice, .salesTaxRate = calcMoney("8.25")});
    EXPECT_EQ(calcShown(f.salesTax), "10.1800");
    EXPECT_EQ(calcShown(f.total), "133.6300");
}

TEST(BillCalcTest, TheTotalAndBalancesFollowTheType)
{
    // Services are 250 and expenses 43.33, so 293.33 plus taxes of 12.67 gives the 306 in the
    // table. Only the invoice goes further: interest makes it 310.50 and the previous balance
    // 410.50.
    BillSums sums;
    sums.tick(calcCharge("200", ChargeType::Hour, ChargeTaxType::SalesTax), true);
    sums.tick(calcCharge("33.33", ChargeType::Expense, ChargeTaxType::SalesTax), true);
    sums.tick(calcCharge("50", ChargeType::FlatRate, ChargeTaxType::OtherTax), true);
    sums.tick(calcCharge("10", ChargeType::Expense, ChargeTaxType::NoTax), true);
    struct Case {
        const char* name;
        InvoiceType type;
        const char* interest;
        const char* currentBalance;
        const char* total;
        const char* newBalance;
    };
    // Sales tax 5 % of 233.33 = 11.67 (11.6665), other tax 2 % of 50 = 1.
    const Case cases[] = {
        {"invoice", InvoiceType::Invoice, "4.5", "100", "310.50", "410.50"},
        {"estimate", InvoiceType::Estimate, "4.5", "0", "306", "306"},
        {"time sheet", InvoiceType::TimeSheet, "0", "0", "306", "306"},
        {"sale", InvoiceType::Sale, "4.5", "0", "306", "306"},
    };
    for (const Case& c : cases) {
        // Every type is handed the previous balance of 100, so the zeros expected for the current
        // balance show that CalcBill itself drops it for all but the invoice.
        const BillFigures f = CalcBill(sums, {.type = c.type,
                                              .previousBalance = calcMoney("100"),
                                              .salesTaxRate = calcMoney("5"),
                                              .otherTaxRate = calcMoney("2"),
                                              .interest = calcMoney(c.interest)});
        EXPECT_EQ(calcShown(f.salesTax), "11.6700") << c.name;
        EXPECT_EQ(calcShown(f.otherTax), "1.0000") << c.name;
        EXPECT_EQ(calcShown(f.currentBalance), calcShown(calcMoney(c.currentBalance))) << c.name;
        EXPECT_EQ(calcShown(f.total), calcShown(calcMoney(c.total))) << c.name;
        EXPECT_EQ(calcShown(f.newBalance), calcShown(calcMoney(c.newBalance))) << c.name;
        // 5 % of 200 = 10 and 2 % of 50 = 1 on services; the rest of the taxes on expenses.
        EXPECT_EQ(calcShown(f.taxOnServices), "11.0000") << c.name;
        EXPECT_EQ(calcShown(f.taxOnExpenses), "1.6700") << c.name;
        // The two parts must add up to exactly the taxes charged, 11 + 1.67 = 12.67, with no cent
        // lost or gained by rounding them apart.
        EXPECT_EQ(f.taxOnServices + f.taxOnExpenses, f.taxes()) << c.name;
    }
}

TEST(BillCalcTest, IncomeIsSharedByTheEmployeesBillableServices)
{
    // Billable services come to 600: 300 for user 7, 100 for user 0 and 200 for user 9. The
    // expense of 999 and the no-charge 50 must stay out, or user 9 would get more than 200 / 600 =
    // 33.3333 %.
    BillSums sums;
    sums.tick(calcCharge("300", ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, 7), true);
    sums.tick(calcCharge("100", ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, 0), true);
    sums.tick(calcCharge("200", ChargeType::FlatRate, ChargeTaxType::NoTax, BillableStatus::Billable, 9), true);
    sums.tick(calcCharge("999", ChargeType::Expense, ChargeTaxType::NoTax, BillableStatus::Billable, 9), true);
    sums.tick(calcCharge("50", ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::NoCharge, 9), true);
    struct Case {
        const char* name;
        std::array<int, 3> employees;
        std::array<const char*, 3> shares;
    };
    // Each row is looked up on its own: an employee named twice gets the full 50 both times, so
    // the rows can exceed 100 together, and one without charges gets 0.
    const Case cases[] = {
        {"three employees", {7, 9, 0}, {"50", "33.3333", "16.6667"}},
        {"one employee in two rows", {7, 7, 9}, {"50", "50", "33.3333"}},
        {"employee without charges", {7, 11, 9}, {"50", "0", "33.3333"}},
    };
    for (const Case& c : cases) {
        const auto shares = AllocationShares(sums.allocation, sums.services, c.employees);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(calcShown(shares[i]), calcShown(calcMoney(c.shares[i]))) << c.name << " row " << i;
    }

    // Cleared again: the entry stays at 0, and without services every share is 0.
    BillSums none;
    const BillCharge only = calcCharge("80", ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, 7);
    none.tick(only, true);
    none.tick(only, false);
    // Stops the test here if the entry is gone, since the next line indexes it.
    ASSERT_EQ(none.allocation.size(), 1);
    EXPECT_EQ(none.allocation[0].amount, Currency());
    // Services are 0 here, so the share cannot be found by dividing by them.
    const auto zero = AllocationShares(none.allocation, none.services, {7, 0, 9});
    for (const Currency& s : zero)
        EXPECT_EQ(s, Currency());
}

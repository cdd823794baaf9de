/*
 * Turns ticked charges into a bill's figures. BillSums collects the charges one at a time,
 * CalcBill derives taxes, total and balances from those sums and the bill's terms, and
 * AllocationShares turns the per-employee sums into percentages. Working on raw integers in
 * WideInt keeps the products exact until one final rounding.
 */
#include "billing/BillCalc.h"

#include "foundation/ExactDivision.h"

namespace tavrell::billing {

void BillSums::tick(const BillCharge& charge, bool ticked)
{
    const Currency a = ticked ? charge.total : -charge.total;
    const bool expense = charge.type == ChargeType::Expense;
    // A charge that is not billable stops here, so it reaches neither the taxable sums, the total
    // nor an employee's share.
    if (charge.billable != BillableStatus::Billable) {
        (expense ? noChargeExpenses : noChargeServices) += a;
        return;
    }
    switch (charge.taxType) {
    case ChargeTaxType::SalesTax:
        salesTaxable += a;
        (expense ? expSalesTaxable : servSalesTaxable) += a;
        break;
    case ChargeTaxType::OtherTax:
        otherTaxable += a;
        (expense ? expOtherTaxable : servOtherTaxable) += a;
        break;
    case ChargeTaxType::NoTax:
        noTax += a;
        break;
    }
    if (expense) {
        expenses += a;
    } else {
        services += a;
        HandleEmployeeAlloc(charge.userId, a);
    }
}

void BillSums::HandleEmployeeAlloc(int userId, Currency amount)
{
    for (EmployeeCharges& e : allocation) {
        if (e.userId == userId) {
            e.amount += amount;
            return;
        }
    }
    allocation.append({userId, amount});
}

Currency taxAt(Currency rate, Currency amount)
{
    // rate and amount are both in ten-thousandths; a percent divides by 100 more.
    const WideInt product = static_cast<WideInt>(rate.raw()) * amount.raw();
    // At 8.25 % of 10.00 the raw values are 82500 and 100000; their product over 100000000 is
    // 82.5, rounded to 83 cents. The last step times 100 turns cents into ten-thousandths, giving
    // 0.83.
    const qint64 cents = divideHalfAway(product, WideInt(Currency::Scale) * 100 * 100);
    return Currency::fromRaw(cents) * 100;
}

BillFigures CalcBill(const BillSums& sums, const BillTerms& terms)
{
    BillFigures f;
    const bool invoice = terms.type == InvoiceType::Invoice;
    f.currentBalance = invoice ? terms.previousBalance : Currency();
    f.interest = invoice ? terms.interest : Currency();
    f.salesTax = taxAt(terms.salesTaxRate, sums.salesTaxable);
    f.otherTax = taxAt(terms.otherTaxRate, sums.otherTaxable);
    f.taxOnServices = taxAt(terms.salesTaxRate, sums.servSalesTaxable) + taxAt(terms.otherTaxRate, sums.servOtherTaxable);
    // Taken as the remainder: with 10.00 of services and 10.00 of expenses at 8.25 %, the tax is
    // 1.65 and the services' part 0.83, leaving 0.82. Rounding both parts would give 1.66.
    f.taxOnExpenses = f.taxes() - f.taxOnServices;
    f.total = sums.expenses + sums.services + f.taxes() + f.interest;
    f.newBalance = f.total + f.currentBalance;
    return f;
}

std::array<Currency, 3> AllocationShares(const QList<EmployeeCharges>& allocation, Currency services,
                                         const std::array<int, 3>& employees)
{
    std::array<Currency, 3> shares{};
    if (services.isZero())
        return shares;
    for (size_t row = 0; row < employees.size(); ++row) {
        for (const EmployeeCharges& e : allocation) {
            if (e.userId != employees[row])
                continue;
            // amount / services x 100, as a percent in ten-thousandths.
            const WideInt scaled = static_cast<WideInt>(e.amount.raw()) * 100 * Currency::Scale;
            // Both signs are flipped for negative services, so the divisor stays positive and the
            // quotient keeps its sign: -50 of -200 is still 25 %.
            const WideInt divisor = services.raw() < 0 ? -WideInt(services.raw()) : WideInt(services.raw());
            const qint64 raw = divideHalfAway(services.raw() < 0 ? -scaled : scaled, divisor);
            shares[row] = Currency::fromRaw(raw);
        }
    }
    return shares;
}

} // namespace tavrell::billing

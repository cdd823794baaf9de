#pragma once

#include "billing/BillingCodes.h"
#include "foundation/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

namespace tavrell::billing {

// The figures of one bill worked out from the charges ticked onto it: sums
// by billable status, kind and tax type, the taxes, the total and the
// balances, and the share of each employee in the income. Everything is
// exact; each tax is rounded to the cent before it enters the total, so that
// a bill's total is the sum of the amounts printed on it and can be paid
// off exactly.

/// A charge as the bill editor lists it (a row of `charges`).
struct BillCharge {
    int id = 0;
    QDateTime date;
    Currency total;
    QString code;
    QString description;
    ChargeType type = ChargeType::Hour;
    BillableStatus billable = BillableStatus::Billable;
    ChargeTaxType taxType = ChargeTaxType::NoTax;
    int userId = 0;   ///< the employee who did the work; 0 for none
    int invoiceId = 0; ///< iid: the bill that carries it, 0 while pending
};

/// The billable products and services of one employee on the bill.
struct EmployeeCharges {
    int userId = 0;
    Currency amount;
};

/// The running sums of the charges ticked onto a bill. Ticking a charge adds
/// its total, clearing it takes the total out again.
struct BillSums {
    Currency services;          ///< Billable products and services, before tax
    Currency expenses;          ///< Billable expenses, before tax
    Currency noChargeServices;  ///< products and services that are not Billable
    Currency noChargeExpenses;  ///< expenses that are not Billable
    Currency salesTaxable;      ///< Billable charges with Sales Tax
    Currency otherTaxable;      ///< Billable charges with Other Tax
    Currency noTax;             ///< Billable charges with No Tax
    Currency servSalesTaxable;  ///< the products-and-services part of salesTaxable
    Currency servOtherTaxable;  ///< the products-and-services part of otherTaxable
    Currency expSalesTaxable;   ///< the expense part of salesTaxable
    Currency expOtherTaxable;   ///< the expense part of otherTaxable
    /// Billable products and services per employee, in the order the
    /// employees were first met; an entry stays when its amount returns to 0.
    QList<EmployeeCharges> allocation;

    /// Adds the charge (`ticked`) or takes it out (`!ticked`). Throws
    /// AmountOutOfRange when a sum would leave the range of money; the sums
    /// may then be partly moved, so callers tick a copy.
    void tick(const BillCharge& charge, bool ticked);
    /// Adds `amount` (negative to take out) to the employee's entry.
    void HandleEmployeeAlloc(int userId, Currency amount);
};

/// What a bill's figures depend on besides its charges.
struct BillTerms {
    InvoiceType type = InvoiceType::Invoice;
    /// The account balance before the bill: for a new bill the balance of the
    /// account, for a stored one its balance at the bill less its total.
    Currency previousBalance;
    Currency salesTaxRate;   ///< percent: 8.25 is 8.25 %
    Currency otherTaxRate;   ///< percent
    Currency interest;       ///< the late interest worked out for the bill (see LateInterest.h)
};

/// The figures of a bill, as the bill editor shows them and the bill save stores them.
struct BillFigures {
    Currency currentBalance;  ///< the previous balance that counts: an Invoice's only
    Currency salesTax;        ///< taxsales
    Currency otherTax;        ///< taxserv
    Currency taxOnServices;   ///< servtaxamt
    Currency taxOnExpenses;   ///< exptaxamt
    Currency interest;        ///< interest; 0 for any type but Invoice
    Currency total;           ///< Total
    Currency newBalance;      ///< balatinv
    Currency taxes() const { return salesTax + otherTax; }
};

/// `rate` percent of `amount`, rounded to the cent, half away from zero.
/// Throws AmountOutOfRange when the tax does not fit.
Currency taxAt(Currency rate, Currency amount);

/// The bill's taxes, total and balances. The taxes on products and services
/// are rounded apart, and the tax on expenses is what is left of the two
/// taxes, so that the two parts add up to the taxes shown. Throws
/// AmountOutOfRange when a figure would leave the range of money.
BillFigures CalcBill(const BillSums& sums, const BillTerms& terms);

/// The previous balance of a stored bill: its balance at the bill less its total.
inline Currency previousBalanceOf(Currency balanceAtBill, Currency total)
{
    return balanceAtBill - total;
}

/// The income shares of "Allocate Income by % of Charges Entered": for each
/// of the three employee rows the percentage of the billable products and
/// services that its employee's charges make up (four decimals of a percent,
/// half away from zero). An employee chosen in two rows gets the same share
/// in both; an empty row (0) the share of charges without an employee; an
/// employee without charges 0; everything is 0 while `services` is 0.
/// Throws AmountOutOfRange for a share too large to hold.
std::array<Currency, 3> AllocationShares(const QList<EmployeeCharges>& allocation, Currency services,
                                         const std::array<int, 3>& employees);

} // namespace tavrell::billing

#pragma once

#include "billing/BillingCodes.h"
#include "foundation/ExactDivision.h"
#include "foundation/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <optional>

namespace tavrell {
class DBase;
}

namespace tavrell::billing {

// Late interest of a new invoice: what the account still owes on its earlier
// invoices once they are past due, charged over one window, from the date of
// the previous invoice to the date of the new one. The amount owed on an
// invoice changes with each payment applied to it; each stretch at one
// amount is a period earning amount x APR / 100 x days / 365 (365-day years,
// no compounding within the window). The periods are summed exactly and the
// sum is rounded once to the cent, a half going to the even digit.

/// How an arrangement charges interest (billsetup: latefees, Apr, grace,
/// compound; Null counts as 0 or off).
struct InterestTerms {
    bool lateFees = false;  ///< "Charge Interest"
    Currency apr;           ///< percent a year: 18 is 18 %
    int grace = 0;          ///< days of grace after the due date
    bool compound = false;  ///< interest owed earns interest, and interest paid reduces the amount
};

/// Reads the terms of a `billsetup` row. Throws DbError when the read fails;
/// a missing row gives terms that charge nothing.
InterestTerms ReadInterestTerms(DBase& db, int setupId);

/// The invoice before the new one, whose date opens the window.
struct PreviousInvoice {
    int id = 0;
    QDateTime date;
    QDateTime dueDate;      ///< invalid when it has none: it is then never overdue
    Currency total;
    Currency interest;      ///< the interest it carries itself
};

/// Reads invoice `id` for `PreviousInvoice`; nullopt when there is no such row
/// (or id is 0). Throws DbError when the read fails.
std::optional<PreviousInvoice> ReadPreviousInvoice(DBase& db, int id);

/// One application of a payment to an invoice (a `disburse` row).
struct AppliedPayment {
    QDateTime datePaid;
    Currency services;
    Currency expenses;
    Currency interest;
};

/// The dates of one calculation.
struct InterestWindow {
    QDateTime start;     ///< the previous invoice's date at 00:00:00
    QDateTime end;       ///< the new bill's date at 23:59:59
    QDateTime graceEnd;  ///< the previous invoice's due date plus the grace days, at 00:00:00
    QDateTime cutOff;    ///< the new bill's date less the grace days, at 00:00:00: older invoices due before it are overdue

    static InterestWindow of(const PreviousInvoice& previous, const QDate& billDate, int grace);
};

/// One stretch of the window at one amount owed on one invoice.
struct InterestPeriod {
    int invoiceId = 0;
    QDateTime invoiceDate;
    Currency amount;
    int days = 0;
    Currency interest;   ///< to the cent, a half to the even digit (as listed)
};

/// An exact sum of interest: kept as a fraction of money until it is rounded.
class InterestSum {
public:
    InterestSum& operator+=(const InterestSum& other)
    {
        m_numerator += other.m_numerator;
        return *this;
    }
    /// amount x apr / 100 x days / 365.
    static InterestSum of(Currency amount, Currency apr, int days);
    /// To the cent, a half going to the even digit.
    Currency rounded() const;
    bool isPositive() const { return m_numerator > 0; }

private:
    WideInt m_numerator = 0; ///< in ten-thousandths x (100 x 10000 x 365)
};

/// The interest one overdue invoice earns over the window: `lastAmountDue` is
/// owed on it at the window's start, and `payments` are the applications to
/// it inside the window, in ascending order of date. Each payment reduces
/// the amount by its services and expenses, and by its interest when the
/// terms compound. For the previous invoice itself (`isLastInvoice`) a first
/// payment made before the grace end counts from the window's start. Adds
/// the periods that earn more than 0 to `listed`; returns the exact sum of
/// all periods.
InterestSum HandleInterest(const InterestWindow& window, const InterestTerms& terms, int invoiceId,
                           const QDateTime& invoiceDate, Currency lastAmountDue, bool isLastInvoice,
                           const QList<AppliedPayment>& payments, QList<InterestPeriod>* listed);

/// What `CalcInterest` works on: the bill being edited and its arrangement.
struct InterestRequest {
    int accountId = 0;
    bool isNew = true;
    QDate billDate;                          ///< invalid while the bill has no date
    InvoiceType type = InvoiceType::Invoice;
    Currency storedInterest;                 ///< the bill row's interest
    InterestTerms terms;
    std::optional<PreviousInvoice> previous; ///< the account's previous invoice, if any
};

/// The late interest of a bill and the periods that earn it.
struct InterestResult {
    Currency interest;              ///< to the cent, a half to the even digit
    QList<InterestPeriod> periods;  ///< the periods that earn more than 0, in the order worked out
};

/// The late interest of the bill. A stored bill, or one without a date,
/// keeps its stored interest and lists nothing. A new bill charges interest
/// only when it is an Invoice, the terms charge late fees and the previous
/// invoice is past its due date plus grace on the bill's date; the interest
/// is then that of the previous invoice and of every older Invoice of the
/// account due before the cut-off and not paid in full before the previous
/// invoice's date. The older invoices and the payments are read in two
/// queries with bound values. Throws DbError when a read fails.
InterestResult CalcInterest(DBase& db, const InterestRequest& request);

} // namespace tavrell::billing

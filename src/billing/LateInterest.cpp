/*
 * Works out late interest by cutting one window of dates into stretches of constant debt,
 * multiplying each out exactly and rounding the total at the end. CalcInterest decides whether the
 * bill charges at all, reads the older overdue invoices and the window's payments, and passes each
 * invoice with its payments to HandleInterest, the previous invoice last. For older invoices,
 * payments before the window are summed in SQL and later ones are walked one by one, so both
 * queries must keep the same boundary, window.start.
 */
#include "billing/LateInterest.h"

#include "foundation/ExactDivision.h"
#include "foundation/DBase.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QHash>
#include <QSqlQuery>

namespace tavrell::billing {

namespace {

constexpr int DaysInYear = 365;
// amount (ten-thousandths) x apr (ten-thousandths of a percent) x days,
// over a percent's 100, the rate's scale and the year.
constexpr WideInt InterestDenominator = WideInt(100) * Currency::Scale * DaysInYear;

// Money and rate columns hold whole ten-thousandths: 125000 reads as 12.50, and a rate of 180000
// as 18 percent.
Currency interestMoney(const QSqlQuery& q, int column)
{
    return Currency::fromRaw(q.value(column).toLongLong());
}

QDateTime interestDate(const QSqlQuery& q, int column)
{
    return SqlDialect::fromStorage(q.value(column), ColumnType::Date).toDateTime();
}

QDateTime startOfDay(const QDate& date)
{
    return QDateTime(date, QTime(0, 0));
}

/// What a payment takes off the amount owed.
Currency reductionOf(const AppliedPayment& p, bool compound)
{
    // With 80 for services, 10 for expenses and 5 for interest, the debt falls by 95 when
    // compounding and by 90 otherwise.
    return p.services + p.expenses + (compound ? p.interest : Currency());
}

/// An older overdue invoice and what was paid on it before the window.
struct OlderInvoice {
    int id = 0;
    QDateTime date;
    Currency total;
    Currency interest;
    Currency paidBefore;          ///< services and expenses paid before the window (balatlast)
    Currency interestPaidBefore;  ///< interest paid before the window (intdueatlast)
};

// request.previous must be set, as it is dereferenced here. An invoice without earlier payments
// has no joined row, and a comparison with NULL would drop it; the IS NULL test keeps it in.
QList<OlderInvoice> readOlderInvoices(DBase& db, const InterestRequest& request, const InterestWindow& window)
{
    // The applications dated before the window summed once per invoice, then
    // the account's other overdue invoices not paid in full by then.
    const QString sql = QStringLiteral(
        "SELECT i.id, i.date, COALESCE(i.Total, 0), COALESCE(i.interest, 0), "
        "COALESCE(p.serv, 0) + COALESCE(p.exps, 0), COALESCE(p.intr, 0) "
        "FROM invoice i LEFT JOIN (SELECT d.invoiceid, SUM(COALESCE(d.servpaid, 0)) AS serv, "
        "SUM(COALESCE(d.exppaid, 0)) AS exps, SUM(COALESCE(d.intpaid, 0)) AS intr "
        "FROM disburse d JOIN invoice b ON b.id = d.invoiceid "
        "WHERE b.accid = ? AND d.datepaid < ? GROUP BY d.invoiceid) p ON p.invoiceid = i.id "
        "WHERE i.accid = ? AND i.type = ? AND i.id <> ? AND i.dueDate < ? "
        "AND (p.invoiceid IS NULL OR COALESCE(i.Total, 0) > p.serv + p.exps + p.intr) "
        "ORDER BY i.date, i.id");
    QList<OlderInvoice> rows;
    db.readRows(sql,
                {request.accountId, window.start, request.accountId, int(InvoiceType::Invoice), request.previous->id,
                 window.cutOff},
                [&](QSqlQuery& q) {
                    while (q.next()) {
                        rows.append({.id = q.value(0).toInt(),
                                     .date = interestDate(q, 1),
                                     .total = interestMoney(q, 2),
                                     .interest = interestMoney(q, 3),
                                     .paidBefore = interestMoney(q, 4),
                                     .interestPaidBefore = interestMoney(q, 5)});
                    }
                });
    return rows;
}

/// The applications to the account's invoices inside the window, by invoice,
/// each in ascending order of date.
QHash<int, QList<AppliedPayment>> readPaymentsInWindow(DBase& db, int accountId, const InterestWindow& window)
{
    // Both ends are inclusive. A payment at 00:00:00 on the start day belongs here, because
    // readOlderInvoices sums only what lies before it; one dated after the window's end is
    // ignored.
    QHash<int, QList<AppliedPayment>> byInvoice;
    db.readRows(QStringLiteral("SELECT d.invoiceid, d.datepaid, COALESCE(d.servpaid, 0), COALESCE(d.exppaid, 0), "
                               "COALESCE(d.intpaid, 0) FROM disburse d JOIN invoice i ON i.id = d.invoiceid "
                               "WHERE i.accid = ? AND d.datepaid >= ? AND d.datepaid <= ? "
                               "ORDER BY d.invoiceid, d.datepaid, d.id"),
                {accountId, window.start, window.end}, [&](QSqlQuery& q) {
                    while (q.next()) {
                        byInvoice[q.value(0).toInt()].append({.datePaid = interestDate(q, 1),
                                                              .services = interestMoney(q, 2),
                                                              .expenses = interestMoney(q, 3),
                                                              .interest = interestMoney(q, 4)});
                    }
                });
    return byInvoice;
}

} // namespace

InterestTerms ReadInterestTerms(DBase& db, int setupId)
{
    InterestTerms terms;
    db.readRows(QStringLiteral("SELECT latefees, COALESCE(Apr, 0), COALESCE(grace, 0), compound FROM billsetup "
                               "WHERE id = ?"),
                {setupId}, [&](QSqlQuery& q) {
                    if (!q.next())
                        return;
                    terms.lateFees = SqlDialect::fromStorage(q.value(0), ColumnType::Boolean).toBool();
                    terms.apr = interestMoney(q, 1);
                    terms.grace = q.value(2).toInt();
                    terms.compound = SqlDialect::fromStorage(q.value(3), ColumnType::Boolean).toBool();
                });
    return terms;
}

std::optional<PreviousInvoice> ReadPreviousInvoice(DBase& db, int id)
{
    std::optional<PreviousInvoice> previous;
    if (id == 0)
        return previous;
    db.readRows(QStringLiteral("SELECT id, date, dueDate, COALESCE(Total, 0), COALESCE(interest, 0) FROM invoice "
                               "WHERE id = ?"),
                {id}, [&](QSqlQuery& q) {
                    if (q.next())
                        previous = PreviousInvoice{.id = q.value(0).toInt(),
                                                   .date = interestDate(q, 1),
                                                   .dueDate = interestDate(q, 2),
                                                   .total = interestMoney(q, 3),
                                                   .interest = interestMoney(q, 4)};
                });
    return previous;
}

InterestWindow InterestWindow::of(const PreviousInvoice& previous, const QDate& billDate, int grace)
{
    InterestWindow w;
    // The time of day is dropped so that a payment made earlier on the invoice's own day still
    // falls inside the window.
    w.start = startOfDay(previous.date.date());
    w.end = QDateTime(billDate, QTime(23, 59, 59));
    if (previous.dueDate.isValid())
        w.graceEnd = startOfDay(previous.dueDate.date().addDays(grace));
    // Moving the grace days to the bill's side lets the SQL compare dueDate with one bound value.
    // For a bill of 30 March with 5 days of grace, older invoices due before 25 March are overdue.
    w.cutOff = startOfDay(billDate.addDays(-grace));
    return w;
}

InterestSum InterestSum::of(Currency amount, Currency apr, int days)
{
    InterestSum s;
    // The cast comes first so that the product is formed in the wide type. For 1000.00 at 18
    // percent over 30 days it is 10000000 x 180000 x 30 = 54000000000000, which over 365000000 is
    // about 147945 ten-thousandths, or 14.79.
    s.m_numerator = static_cast<WideInt>(amount.raw()) * apr.raw() * days;
    return s;
}

// One division goes straight to cents, because rounding to ten-thousandths first could turn a
// value just under half a cent into an exact half. A numerator of 54000000000000 gives 1479.45, so
// 1479, and times 100 that is 147900 raw, or 14.79.
Currency InterestSum::rounded() const
{
    // To whole cents, then back to ten-thousandths.
    return Currency::fromRaw(divideHalfEven(m_numerator, InterestDenominator * 100)) * 100;
}

InterestSum HandleInterest(const InterestWindow& window, const InterestTerms& terms, int invoiceId,
                           const QDateTime& invoiceDate, Currency lastAmountDue, bool isLastInvoice,
                           const QList<AppliedPayment>& payments, QList<InterestPeriod>* listed)
{
    InterestSum sum;
    auto period = [&](const QDateTime& from, const QDateTime& to, Currency amount) {
        // Calendar dates are counted, so the window's 23:59:59 adds no day: 1 March to 31 March is
        // 30 days. Two payments on one day leave a stretch of 0 days that earns nothing.
        const int days = int(from.date().daysTo(to.date()));
        const InterestSum interest = InterestSum::of(amount, terms.apr, days);
        sum += interest;
        // A listed period is rounded by itself while the sum stays exact, so the listed cents may
        // not add up to the final interest.
        if (listed && interest.isPositive())
            listed->append({invoiceId, invoiceDate, amount, days, interest.rounded()});
    };

    if (payments.isEmpty()) {
        period(window.start, window.end, lastAmountDue);
        return sum;
    }
    // Take 1000 owed over 30 days with 200 paid on day 10: that is 10 days at 1000 and 20 at 800,
    // or 30 days at 800 when the payment counts from the start. Only the first payment is moved
    // back; a second one within the grace counts from its own date.
    Currency owed = lastAmountDue;
    Currency first = lastAmountDue;
    // A payment made within its grace period counts from the start of the window.
    if (isLastInvoice && window.graceEnd.isValid() && payments.first().datePaid < window.graceEnd)
        first = lastAmountDue - reductionOf(payments.first(), terms.compound);
    period(window.start, payments.first().datePaid, first);
    for (qsizetype j = 0; j < payments.size(); ++j) {
        // The first payment is deducted here even when it was already taken off first, since first
        // serves the opening stretch alone. The stretch after the last payment runs to the
        // window's end.
        owed -= reductionOf(payments[j], terms.compound);
        const QDateTime& to = j + 1 < payments.size() ? payments[j + 1].datePaid : window.end;
        period(payments[j].datePaid, to, owed);
    }
    return sum;
}

InterestResult CalcInterest(DBase& db, const InterestRequest& request)
{
    InterestResult result;
    if (!request.isNew || !request.billDate.isValid()) {
        result.interest = request.storedInterest.roundedHalfEven(2);
        return result;
    }
    if (!request.previous || request.previous->id == 0 || !request.terms.lateFees
        || request.type != InvoiceType::Invoice)
        return result;
    const PreviousInvoice& previous = *request.previous;
    // A grace end on the bill's own date still counts as overdue, because it lies at 00:00:00 and
    // the window ends at 23:59:59. When the previous invoice is not overdue, the older ones are
    // not charged either.
    const InterestWindow window = InterestWindow::of(previous, request.billDate, request.terms.grace);
    // Without a due date the previous invoice is never overdue.
    if (!window.graceEnd.isValid() || window.graceEnd > window.end)
        return result;

    const QList<OlderInvoice> older = readOlderInvoices(db, request, window);
    const QHash<int, QList<AppliedPayment>> payments = readPaymentsInWindow(db, request.accountId, window);

    InterestSum sum;
    for (const OlderInvoice& o : older) {
        // What was owed at the window's start, on the basis its payments are
        // deducted on: with compounding interest paid reduces it, without it
        // the invoice's own interest earns nothing.
        const Currency owed = request.terms.compound ? o.total - o.paidBefore - o.interestPaidBefore
                                                     : o.total - o.interest - o.paidBefore;
        // An invoice without payments in the window gets an empty list from value(), which
        // HandleInterest charges as one whole stretch.
        sum += HandleInterest(window, request.terms, o.id, o.date, owed, false, payments.value(o.id),
                              &result.periods);
    }
    // The window opens on this invoice's own date, so its debt starts at the full total, less its
    // own interest when the terms do not compound.
    const Currency owed = request.terms.compound ? previous.total : previous.total - previous.interest;
    sum += HandleInterest(window, request.terms, previous.id, previous.date, owed, true, payments.value(previous.id),
                          &result.periods);
    result.interest = sum.rounded();
    return result;
}

} // namespace tavrell::billing

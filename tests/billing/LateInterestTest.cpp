/*
 * Checks late interest by storing small scenarios and comparing the total and the single periods
 * that CalcInterest returns. A LateCase lists invoices and payments; run() writes them under a
 * fresh account, reads the first invoice as the previous one and asks for the interest on a bill.
 * The window runs from the previous invoice's date to the bill's date, and payments split it into
 * periods. The last test checks how the terms are read from the billing arrangement.
 */
#include "BillingTestData.h"
#include "billing/BillSetup.h"
#include "billing/LateInterest.h"
#include "foundation/RecSet.h"

#include <QLocale>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

/// An invoice of the scenario; the first one is the previous invoice.
struct LateInvoice {
    // For the first invoice this is where the window opens: 1 January to 3 March 2003 is 30 + 28 +
    // 3 = 61 days.
    QDate date;
    // Due date plus grace decides whether an invoice counts. The previous invoice, due 31 January
    // with 10 days, counts for a bill of 10 February and not for one of 9 February. An older
    // invoice has to be past that day: due 21 February it is left out of a bill of 3 March, due 20
    // February it is in.
    QDate due;          ///< invalid: no due date
    // Includes the invoice's own interest: a total of 1010 with interest 10 leaves 1000 to earn
    // on, or the full 1010 when compounding.
    const char* total;
    const char* interest = "0";
};

/// A payment applied to invoice `invoice` (an index into the scenario's invoices).
struct LatePayment {
    // Index 0 is the previous invoice, so a payment on the first older invoice uses 1.
    int invoice;
    // A payment on the first day of the window lowers the amount for the whole window, and one on
    // its last day has no effect. Within the grace period it also lowers the period before it: 400
    // paid on 5 February leaves 600 for the first 35 days. From the last day of grace on it counts
    // forward alone.
    QDate date;
    const char* services;
    // Lowers the amount just as services do: 200 and 100 clear an older invoice of 300.
    const char* expenses = "0";
    // Lowers the amount when compounding alone: after 300 and 100 interest, 1000 becomes 700
    // without compounding and 600 with it.
    const char* interest = "0";
};

// One expected period: the amount outstanding, the days it stood and the interest on it.
struct LateRow {
    const char* amount;
    int days;
    const char* interest;
};

// A row of the table. The fields from `terms` on have defaults, so a row spells out what differs
// from a new invoice on the usual terms.
struct LateCase {
    const char* name;
    QList<LateInvoice> invoices;
    QList<LatePayment> payments;
    QDate billDate;
    // The total is rounded once, from the exact periods: 22.1918 + 4.7342 = 26.9260 gives 26.93,
    // although the rounded rows 22.19 and 4.73 add up to 26.92.
    const char* expected;
    QList<LateRow> rows;
    InterestTerms terms{.lateFees = true, .apr = Currency::fromUnits(18), .grace = 10, .compound = false};
    InvoiceType type = InvoiceType::Invoice;
    // When false, the bill keeps `stored` and no periods are worked out.
    bool isNew = true;
    // A stored 12.345 is expected as 12.34, since a half goes to the even cent.
    const char* stored = "0";
};

QDate lateDay(int y, int m, int day)
{
    return QDate(y, m, day);
}

/// The previous invoice of the worked example: 1,000.00 of 1 January 2003, due 31 January.
const LateInvoice january{lateDay(2003, 1, 1), lateDay(2003, 1, 31), "1000"};

// Equal to the default terms of LateCase except for `compound`, so a pair of cases with the same
// invoices shows the effect of compounding alone.
InterestTerms compounding()
{
    return {.lateFees = true, .apr = Currency::fromUnits(18), .grace = 10, .compound = true};
}

class LateInterestTest : public BillingTest {
protected:
    int lateInvoice(int acc, const LateInvoice& inv)
    {
        // An invalid due date goes in as NULL, which CalcInterest has to take as no due date.
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO invoice (accid, type, date, dueDate, Total, interest, Tiein) "
                           "VALUES (?, ?, ?, ?, ?, ?, 0)"),
            {acc, int(InvoiceType::Invoice), inv.date, inv.due.isValid() ? QVariant(inv.due) : QVariant(),
             bound(money(inv.total)), bound(money(inv.interest))}));
    }
    // The row id comes as its own parameter because p.invoice is a position in the scenario; run()
    // translates it through its list of ids.
    void latePayment(int invoice, const LatePayment& p)
    {
        db().Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, datepaid, servpaid, exppaid, intpaid) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {900, invoice, p.date, bound(money(p.services)), bound(money(p.expenses)),
                      bound(money(p.interest))});
    }
    InterestResult run(const LateCase& c)
    {
        // Another account's overdue invoice and payment never count.
        const int other = account(5, QStringLiteral("B-other"));
        const int foreign = lateInvoice(other, {lateDay(2002, 6, 1), lateDay(2002, 7, 1), "5000"});
        latePayment(foreign, {0, lateDay(2003, 2, 1), "10"});

        // A new account for each run keeps the invoices of earlier cases, which stay in the same
        // database, out of the result.
        const int acc = account(5, QStringLiteral("B-%1").arg(QString::fromLatin1(c.name).left(30)));
        // Filled in the order of the scenario, so payments can find their invoice by position and
        // ids[0] is the previous invoice.
        QList<int> ids;
        for (const LateInvoice& inv : c.invoices)
            ids << lateInvoice(acc, inv);
        for (const LatePayment& p : c.payments)
            latePayment(ids[p.invoice], p);
        // Built after the invoices and payments are stored. Without invoices there is no ids[0],
        // so the previous invoice is passed as absent.
        const InterestRequest request{.accountId = acc,
                                      .isNew = c.isNew,
                                      .billDate = c.billDate,
                                      .type = c.type,
                                      .storedInterest = money(c.stored),
                                      .terms = c.terms,
                                      .previous = ids.isEmpty() ? std::nullopt : ReadPreviousInvoice(db(), ids[0])};
        return CalcInterest(db(), request);
    }
};
TAVRELL_BOTH_ENGINES(LateInterestTest);

TEST_P(LateInterestTest, InterestOfTheWindowFromThePreviousInvoiceToTheBill)
{
    InterestTerms compound = compounding();
    InterestTerms noLateFees{.lateFees = false, .apr = Currency::fromUnits(18), .grace = 10};
    // 36.5 percent a year is 0.1 percent a day, so one day on 125 is exactly 0.125 and on 375
    // exactly 0.375, which go to 0.12 and 0.38, the even cents.
    InterestTerms halfCent{.lateFees = true, .apr = money("36.5"), .grace = 0};
    // A row's interest is amount * rate * days / 365: 1000 * 0.18 * 45 / 365 = 22.19. The divisor
    // stays 365 in a leap year, where 62 days give 30.58. An older invoice earns for the window
    // and not from its own due date: 300 unpaid since 2002 gives 61 days, 9.02. Partly paid, 550
    // with 50 interest, less 100 and 30 interest, earns on 400, or on 420 when compounding.
    const QList<LateCase> cases = {
        {"worked example, paid after grace", {january}, {{0, lateDay(2003, 2, 15), "400"}}, lateDay(2003, 3, 3), "26.93",
         {{"1000", 45, "22.19"}, {"600", 16, "4.73"}}},
        {"worked example, paid within grace", {january}, {{0, lateDay(2003, 2, 5), "400"}}, lateDay(2003, 3, 3), "18.05",
         {{"600", 35, "10.36"}, {"600", 26, "7.69"}}},
        {"saved bill keeps its interest", {january}, {}, lateDay(2003, 3, 3), "12.34", {}, {}, InvoiceType::Invoice,
         false, "12.345"},
        {"new bill without a date", {january}, {}, QDate(), "0", {}},
        {"no invoice", {}, {}, lateDay(2003, 3, 3), "0", {}},
        {"do not charge interest", {january}, {}, lateDay(2003, 3, 3), "0", {}, noLateFees},
        {"estimate", {january}, {}, lateDay(2003, 3, 3), "0", {}, {}, InvoiceType::Estimate},
        {"sale", {january}, {}, lateDay(2003, 3, 3), "0", {}, {}, InvoiceType::Sale},
        {"previous invoice without a due date", {{lateDay(2003, 1, 1), QDate(), "1000"}}, {}, lateDay(2003, 3, 3), "0", {}},
        {"due plus grace on the bill's date", {january}, {}, lateDay(2003, 2, 10), "19.73", {{"1000", 40, "19.73"}}},
        {"due plus grace after the bill's date", {january}, {}, lateDay(2003, 2, 9), "0", {}},
        {"older invoice due plus grace on the bill's date", {january, {lateDay(2002, 12, 1), lateDay(2003, 2, 21), "500"}}, {},
         lateDay(2003, 3, 3), "30.08", {{"1000", 61, "30.08"}}},
        {"older invoice due the day before", {january, {lateDay(2002, 12, 1), lateDay(2003, 2, 20), "500"}}, {}, lateDay(2003, 3, 3),
         "45.12", {{"500", 61, "15.04"}, {"1000", 61, "30.08"}}},
        {"payment on the window's start", {january}, {{0, lateDay(2003, 1, 1), "400"}}, lateDay(2003, 3, 3), "18.05",
         {{"600", 61, "18.05"}}},
        {"payment on the window's end", {january}, {{0, lateDay(2003, 3, 3), "400"}}, lateDay(2003, 3, 3), "30.08",
         {{"1000", 61, "30.08"}}},
        {"payment on the grace end", {january}, {{0, lateDay(2003, 2, 10), "400"}}, lateDay(2003, 3, 3), "25.94",
         {{"1000", 40, "19.73"}, {"600", 21, "6.21"}}},
        {"paid in full within grace", {january}, {{0, lateDay(2003, 2, 5), "1000"}}, lateDay(2003, 3, 3), "0", {}},
        {"paid in full within grace in two payments", {january},
         {{0, lateDay(2003, 2, 3), "600"}, {0, lateDay(2003, 2, 8), "400"}}, lateDay(2003, 3, 3), "7.50",
         {{"400", 33, "6.51"}, {"400", 5, "0.99"}}},
        {"older invoice paid before the window", {january, {lateDay(2002, 11, 1), lateDay(2002, 12, 1), "300"}},
         {{1, lateDay(2002, 12, 15), "200", "100"}}, lateDay(2003, 3, 3), "30.08", {{"1000", 61, "30.08"}}},
        {"older invoice never paid", {january, {lateDay(2002, 11, 1), lateDay(2002, 12, 1), "300"}}, {}, lateDay(2003, 3, 3), "39.11",
         {{"300", 61, "9.02"}, {"1000", 61, "30.08"}}},
        {"two payments", {january}, {{0, lateDay(2003, 2, 15), "400"}, {0, lateDay(2003, 2, 20), "100", "100"}}, lateDay(2003, 3, 3),
         "25.84", {{"1000", 45, "22.19"}, {"600", 5, "1.48"}, {"400", 11, "2.17"}}},
        {"interest paid does not reduce the amount", {january}, {{0, lateDay(2003, 2, 15), "300", "0", "100"}},
         lateDay(2003, 3, 3), "27.72", {{"1000", 45, "22.19"}, {"700", 16, "5.52"}}},
        {"compounded, interest paid reduces the amount", {january}, {{0, lateDay(2003, 2, 15), "300", "0", "100"}},
         lateDay(2003, 3, 3), "26.93", {{"1000", 45, "22.19"}, {"600", 16, "4.73"}}, compound},
        {"previous invoice's own interest earns nothing", {{lateDay(2003, 1, 1), lateDay(2003, 1, 31), "1010", "10"}}, {},
         lateDay(2003, 3, 3), "30.08", {{"1000", 61, "30.08"}}},
        {"compounded, previous invoice's own interest earns", {{lateDay(2003, 1, 1), lateDay(2003, 1, 31), "1010", "10"}}, {},
         lateDay(2003, 3, 3), "30.38", {{"1010", 61, "30.38"}}, compound},
        {"older invoice partly paid, not compounded",
         {january, {lateDay(2002, 11, 1), lateDay(2002, 12, 1), "550", "50"}},
         {{1, lateDay(2002, 12, 15), "100", "0", "30"}}, lateDay(2003, 3, 3), "42.12",
         {{"400", 61, "12.03"}, {"1000", 61, "30.08"}}},
        {"older invoice partly paid, compounded", {january, {lateDay(2002, 11, 1), lateDay(2002, 12, 1), "550", "50"}},
         {{1, lateDay(2002, 12, 15), "100", "0", "30"}}, lateDay(2003, 3, 3), "42.72",
         {{"420", 61, "12.63"}, {"1000", 61, "30.08"}}, compound},
        {"window over 29 February", {{lateDay(2004, 1, 1), lateDay(2004, 1, 31), "1000"}}, {}, lateDay(2004, 3, 3), "30.58",
         {{"1000", 62, "30.58"}}},
        {"half a cent to the even cent below", {{lateDay(2003, 1, 1), lateDay(2003, 1, 1), "125"}}, {}, lateDay(2003, 1, 2), "0.12",
         {{"125", 1, "0.12"}}, halfCent},
        {"half a cent to the even cent above", {{lateDay(2003, 1, 1), lateDay(2003, 1, 1), "375"}}, {}, lateDay(2003, 1, 2), "0.38",
         {{"375", 1, "0.38"}}, halfCent},
    };
    for (const LateCase& c : cases) {
        const InterestResult got = run(c);
        EXPECT_EQ(got.interest.toString(2).toStdString(), money(c.expected).toString(2).toStdString()) << c.name;
        // Stops the test on a different number of periods, since the loop uses the row number as
        // an index into them.
        ASSERT_EQ(got.periods.size(), c.rows.size()) << c.name;
        for (qsizetype i = 0; i < c.rows.size(); ++i) {
            const InterestPeriod& p = got.periods[i];
            EXPECT_EQ(p.amount.toString(2).toStdString(), money(c.rows[i].amount).toString(2).toStdString())
                << c.name << " row " << i;
            EXPECT_EQ(p.days, c.rows[i].days) << c.name << " row " << i;
            EXPECT_EQ(p.interest.toString(2).toStdString(), money(c.rows[i].interest).toString(2).toStdString())
                << c.name << " row " << i;
        }
    }
}

TEST_P(LateInterestTest, TheListShowsTheOverdueInvoicesDate)
{
    // The expected rows are left empty because this test does not compare them; it needs a payment
    // after the grace period, which makes two periods.
    const LateCase c{"dates", {january}, {{0, lateDay(2003, 2, 15), "400"}}, lateDay(2003, 3, 3), "26.93", {}};
    const InterestResult got = run(c);
    ASSERT_EQ(got.periods.size(), 2);
    // The second period begins with the payment of 15 February but still carries the date of the
    // invoice.
    for (const InterestPeriod& p : got.periods)
        EXPECT_EQ(p.invoiceDate.date(), lateDay(2003, 1, 1));
}

TEST_P(LateInterestTest, TermsAreReadFromTheArrangement)
{
    const BillSetupRow setup = OpenBillSetup(db(), 0, BillSetupOf::Default);
    const int id = setup.cursor->Cols(QStringLiteral("id")).toInt();
    InterestTerms terms = ReadInterestTerms(db(), id);
    // Late fees are off in the default arrangement, and its grace is 14 days, not the 10 used by
    // the scenarios above.
    EXPECT_FALSE(terms.lateFees);
    EXPECT_EQ(terms.apr, Currency::fromUnits(18));
    EXPECT_EQ(terms.grace, 14);
    EXPECT_FALSE(terms.compound);

    // Sets both amounts to NULL, which must be read as zero and not as the defaults of 18 and 14.
    db().Execute(QStringLiteral("UPDATE billsetup SET latefees = ?, compound = ?, Apr = NULL, grace = NULL WHERE id = ?"),
                 {true, true, id});
    terms = ReadInterestTerms(db(), id);
    EXPECT_TRUE(terms.lateFees);
    EXPECT_TRUE(terms.compound);
    EXPECT_EQ(terms.apr, Currency());
    EXPECT_EQ(terms.grace, 0);

    // No arrangement has this id. The terms then have late fees off, so no interest is charged.
    const InterestTerms none = ReadInterestTerms(db(), id + 1000);
    EXPECT_FALSE(none.lateFees);
}

} // namespace

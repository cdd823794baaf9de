/*
 * Seeds a test database with one fixed set of billing rows and keeps the keys of the three
 * accounts for later queries. Each lambda in `write` inserts one kind of row, and the keys flow
 * downward: accounts first, then bills on them, then payments applied to bills, retainer
 * movements, charges and the budget. Balances are written as literals and not summed from those
 * rows, so a changed bill, payment or deposit has to be carried by hand into the account's
 * balances and the balances stored on its bills.
 */
#pragma once

// The billing records of the factory check's office: three billing accounts
// (two of Pat's, one of Sam's) with bills, payments applied in part, a
// retainer with an opening balance, charges billed and pending of every
// bill-by type, fee allocations and a budget. The amounts are chosen so the
// reports' subtotals can be checked by hand:
//
//   B-100  INV-1001 100.00 (99.99 paid by PAY-1 of 100.00), INV-1002 300.00
//          retainer 500.00 opening + 250.00 deposit - 75.25 withdrawal = 674.75
//          budget 600.00 (450.00 services, 150.00 expenses) for 2024
//   B-101  INV-1101 80.00 (30.00 paid by PAY-2)
//   B-200  INV-2001 1,234.56
#include "foundation/Currency.h"
#include "foundation/DBase.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace tavrell::test {

struct FactoryFixtureBilling {
    qint32 generalAccount = 0; ///< B-100, Pat's
    qint32 trustAccount = 0;   ///< B-101, Pat's
    qint32 planningAccount = 0; ///< B-200, Sam's

    // The order is B-100, B-101, B-200; until `write` has run, the list holds three zeros.
    QList<int> accounts() const { return {generalAccount, trustAccount, planningAccount}; }

    // `pat` and `sam` become the owners of the accounts, so both contacts' keys must be known
    // before the call. Nothing is cleared first: a second call inserts everything again, and the
    // members then hold the newer keys.
    void write(DBase& db, qint32 pat, qint32 sam)
    {
        // The parsed result is dereferenced unchecked, so each text passed here must be a valid
        // amount.
        const auto money = [](const char* text) { return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text))); };
        const auto day = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };
        const auto account = [&](qint32 contact, const char* number, const char* title, const char* balance,
                                 const char* retainer, int book) {
            return qint32(db.insertReturningKey(
                "INSERT INTO files (intype, ownerid, accnum, Title, balance, fundsbal, Type) VALUES (3, ?, ?, ?, ?, ?, ?)",
                {contact, QString::fromLatin1(number), QString::fromLatin1(title), money(balance), money(retainer), book}));
        };
        // The balance counts what was applied, not what was received: 100.00 + 300.00 billed less
        // 99.99 applied is 300.01, although PAY-1 brought in 100.00.
        generalAccount = account(pat, "B-100", "General", "300.01", "674.75", 0);
        trustAccount = account(pat, "B-101", "Trust", "50.00", "0.00", 0);
        planningAccount = account(sam, "B-200", "Planning", "1234.56", "1000.00", 0);

        // Invoices (type 0) and payments (type 1) share one table, so this sets just the columns
        // both need and returns the key for the updates that follow.
        const auto bill = [&](qint32 acc, int type, const char* number, const QDateTime& date, const char* total,
                              const char* text = "") {
            return qint32(db.insertReturningKey(
                "INSERT INTO invoice (accid, type, INumber, date, Total, theText, UserID) VALUES (?, ?, ?, ?, ?, ?, 7)",
                {acc, type, QString::fromLatin1(number), date, money(total), QString::fromLatin1(text)}));
        };
        // Invoices with their taxes, new balances, due dates and fee allocations.
        const auto invoice = [&](qint32 acc, const char* number, const QDateTime& date, const char* total,
                                 const char* salesTax, const char* otherTax, const char* services, int employee,
                                 int percent, const char* newBalance) {
            const qint32 id = bill(acc, 0, number, date, total);
            // The percentage is stored in whole units, 60 for 60 % and not 0.60. The due date
            // counts days, not a month: 1 February 2024 plus 30 is 2 March, as that February has
            // 29 days.
            db.Execute("UPDATE invoice SET duedate = ?, taxsales = ?, taxserv = ?, services = ?, servtaxamt = ?, "
                       "alloc1 = ?, percent1 = ?, balatinv = ? WHERE id = ?",
                       {date.addDays(30), money(salesTax), money(otherTax), money(services), money("0"), employee,
                        QVariant::fromValue(Currency::fromUnits(percent)), money(newBalance), id});
            return id;
        };
        const qint32 inv1001 = invoice(generalAccount, "INV-1001", day(2024, 2, 1), "100.00", "1.50", "0.50", "80.00", 7, 60, "100.00");
        // The last argument is the account's balance once this bill is added. PAY-1 is dated
        // before it, so the unpaid cent carries over: 100.00 - 99.99 + 300.00 = 300.01.
        const qint32 inv1002 = invoice(generalAccount, "INV-1002", day(2024, 3, 1), "300.00", "0.00", "0.00", "300.00", 7, 50, "300.01");
        const qint32 inv1101 = invoice(trustAccount, "INV-1101", day(2024, 2, 10), "80.00", "0.00", "0.00", "80.00", 7, 100, "80.00");
        const qint32 inv2001 = invoice(planningAccount, "INV-2001", day(2024, 4, 1), "1234.56", "0.00", "0.00", "1234.56", 7, 25, "1234.56");

        // Payments, each applied in part.
        const qint32 pay1 = bill(generalAccount, 1, "PAY-1", day(2024, 2, 15), "100.00", "Check 1234");
        db.Execute("UPDATE invoice SET howpaid = 'Check' WHERE id = ?", {pay1});
        const qint32 pay2 = bill(trustAccount, 1, "PAY-2", day(2024, 2, 20), "30.00", "Wire from savings");
        db.Execute("UPDATE invoice SET howpaid = 'Wire' WHERE id = ?", {pay2});
        // Ties a payment to a bill. The applied amount is split into services and expenses, and
        // their sum may stay below the payment's own total.
        const auto apply = [&](qint32 payment, qint32 invoiceId, const char* services, const char* expenses,
                               const QDateTime& date) {
            db.Execute("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid, datepaid) VALUES (?, ?, ?, ?, ?, ?)",
                       {payment, invoiceId, money(services), money(expenses), money("0"), date});
        };
        // The expense part is covered in full (20.00), so the missing cent falls on the 80.00 of
        // services. One cent of the payment's 100.00 stays unapplied as well.
        apply(pay1, inv1001, "79.99", "20.00", day(2024, 2, 15)); // one cent short of the bill
        apply(pay2, inv1101, "30.00", "0.00", day(2024, 2, 20));

        // The retainer of B-100 and a deposit of B-200.
        const auto funds = [&](qint32 acc, int type, const QDateTime& date, const char* amount, const char* text) {
            // Amounts are stored positive and the type gives the direction: 5 and 0 add to the
            // retainer, 2 takes from it.
            db.Execute("INSERT INTO funds (accid, type, theDate, amount, theText) VALUES (?, ?, ?, ?, ?)",
                       {acc, type, date, money(amount), QString::fromLatin1(text)});
        };
        funds(generalAccount, 5, day(2024, 1, 2), "500.00", "Opening balance");
        funds(generalAccount, 0, day(2024, 2, 20), "250.00", "Deposit by check");
        funds(generalAccount, 2, day(2024, 3, 5), "75.25", "Returned to the client");
        funds(planningAccount, 0, day(2024, 1, 15), "1000.00", "Retainer deposit");

        // Charges: Hour 0, Flat Rate 1, Contingency 2, Expense 3; status Billable 0,
        // Do Not Bill 1, No Charge 2.
        const auto charge = [&](qint32 acc, qint32 bill, int type, const QDateTime& date, const char* code,
                                const char* text, const char* quantity, const char* rate, const char* total,
                                int status = 0) {
            // A bill key of 0 leaves the charge pending. The total is stored as passed, so it must
            // be kept in step with quantity and rate.
            db.Execute("INSERT INTO charges (accid, iid, Type, date, code, descrip, quantity, cost, total, billable, "
                       "userid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 7)",
                       {acc, bill, type, date, QString::fromLatin1(code), QString::fromLatin1(text),
                        QString::fromLatin1(quantity).toDouble(), money(rate), money(total), status});
        };
        charge(generalAccount, inv1001, 0, day(2024, 1, 20), "CONSULT", "Plan review", "2", "40.00", "80.00");
        charge(generalAccount, inv1001, 3, day(2024, 1, 22), "COURIER", "Courier to the bank", "1", "20.00", "20.00");
        charge(generalAccount, inv1002, 1, day(2024, 2, 25), "FLAT", "Annual review", "1", "300.00", "300.00");
        // For a contingency the quantity is the sum recovered and the rate a percentage: 10.00 %
        // of 800.00 is 80.00. The other types multiply quantity by rate.
        charge(trustAccount, inv1101, 2, day(2024, 2, 5), "CONT", "Share of the recovery", "800.00", "10.00", "80.00");
        charge(planningAccount, inv2001, 0, day(2024, 3, 20), "CONSULT", "Estate meeting", "3", "40.00", "120.00");
        // The charges from here on are pending. Those with status 0 come to 20.00 + 12.34 = 32.34
        // for B-100 and 100.00 for B-200; the 10.00 call and the 150.00 letter carry the other two
        // statuses, so a report that filters on status must leave them out.
        charge(generalAccount, 0, 0, day(2024, 5, 2), "CONSULT", "Phone call", "0.5", "40.00", "20.00");
        charge(generalAccount, 0, 3, day(2024, 4, 10), "MILEAGE", "Mileage to the client", "1", "12.34", "12.34");
        charge(generalAccount, 0, 0, day(2024, 4, 12), "CONSULT", "Courtesy call", "0.25", "40.00", "10.00", 2);
        charge(planningAccount, 0, 2, day(2024, 4, 20), "CONT", "Share of the settlement", "2000.00", "5.00", "100.00");
        charge(planningAccount, 0, 1, day(2024, 4, 22), "FLAT", "Letter of wishes", "1", "150.00", "150.00", 1);

        // The budget of B-100 for 2024.
        db.Execute("INSERT INTO budgets (type, parentid, Start, \"end\", tottot, totserv, totexp) VALUES (0, ?, ?, ?, ?, ?, ?)",
                   {generalAccount, day(2024, 1, 1), day(2024, 12, 31), money("600.00"), money("450.00"), money("150.00")});
    }
};

} // namespace tavrell::test

/*
 * Writes one account and a document of each kind a form prints, keeping the keys so a test can
 * pick the document to render. `write` inserts the account first, because its bill and charge
 * lambdas read the `account` member when called; each document is then inserted, completed by an
 * update where its form needs more columns, and given its charges. Totals, taxes and balances are
 * literals that have to agree with one another. `companyTexts` is independent of the database and
 * fills only the report's office details.
 */
#pragma once

// The bills of the factory check's client forms: a billing account of Pat's
// with an earlier invoice, a payment of 100 and a payment from the retainer
// since, an invoice of three charges at 8.25 % sales tax on 123.45, an
// estimate, a time sheet, a sale paid at once (what a receipt is printed
// for) and a retainer deposit.
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "reports/render/ActiveReport1.h"

#include <QDateTime>
#include <QList>

namespace tavrell::test {

struct FormsFixture {
    qint32 account = 0;
    qint32 earlierInvoice = 0;  ///< the account's first invoice, with no activity before it
    qint32 invoice = 0;
    qint32 estimate = 0;
    qint32 timesheet = 0;
    qint32 sale = 0;
    // Key of a row in funds, whereas the five document keys above belong to invoice.
    qint32 deposit = 0;

    // Currency's raw value counts ten-thousandths, hence the factor 100: 13363 cents becomes raw
    // 1336300, which is 133.63.
    static QVariant money(qint64 cents) { return QVariant::fromValue(Currency::fromRaw(cents * 100)); }
    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    // A time of day alone, carried on 30 December 1899, the zero date of OLE Automation.
    static QDateTime clock(int h, int m) { return QDateTime(QDate(1899, 12, 30), QTime(h, m)); }

    /// The office's texts the forms' header and footer show, beside its name.
    static void companyTexts(reports::ReportRunInfo& info)
    {
        info.address = QStringLiteral("1 Market Square\r\nSpringfield, IL 62701");
        info.phoneNumber = QStringLiteral("555-0199");
        info.email = QStringLiteral("office@fixture.example");
        info.webAddress = QStringLiteral("www.fixture.example");
        info.disclaimer = QStringLiteral("Payable within 30 days.");
    }

    void write(DBase& db, qint32 owner)
    {
        // The retainer of 450.00 is the 500.00 deposit less the 50.00 paid from it. The balance of
        // 233.63 is 250.00 - 100.00 - 50.00 + 133.63; the sale leaves it alone because it is paid
        // at once.
        account = qint32(db.insertReturningKey(
            "INSERT INTO files (intype, ownerid, accnum, Title, fundsbal, balance) VALUES (3, ?, 'B-100', "
            "'Planning fees', ?, ?)",
            {owner, money(45000), money(23363)}));
        // The type tells the documents apart: 0 invoice, 1 payment, 2 payment from the retainer, 3
        // estimate, 4 time sheet, 7 sale.
        const auto bill = [&](int type, const char* number, const QDateTime& date, qint64 total, const char* memo) {
            return qint32(db.insertReturningKey(
                "INSERT INTO invoice (INumber, type, accid, date, Total, theText) VALUES (?, ?, ?, ?, ?, ?)",
                {QString::fromLatin1(number), type, account, date, money(total), QString::fromLatin1(memo)}));
        };
        earlierInvoice = bill(0, "1000", day(2024, 4, 30), 25000, "");
        // The two payments' keys are not kept; they serve as the activity between the two
        // invoices.
        bill(1, "PMT-7", day(2024, 5, 10), 10000, "Cheque 1234");
        bill(2, "", day(2024, 5, 20), 5000, "May");
        invoice = bill(0, "1001", day(2024, 5, 31), 13363, "");
        // 8.25 % of 123.45 is 10.184625, rounded to 10.18, which makes the total 133.63. The
        // previous balance is the 250.00 before the two payments, so it does not add up to the new
        // balance without them.
        db.Execute("UPDATE invoice SET services = ?, SalesTax = 8.25, taxsales = ?, taxserv = ?, prevbal = ?, "
                   "interest = ?, balatinv = ?, dueDate = ? WHERE id = ?",
                   {money(12345), money(1018), money(0), money(25000), money(0), money(23363), day(2024, 6, 30),
                    invoice});
        estimate = bill(3, "E-17", day(2024, 6, 3), 54125, "");
        db.Execute("UPDATE invoice SET services = ?, SalesTax = 8.25, taxsales = ?, taxserv = ? WHERE id = ?",
                   {money(50000), money(4125), money(0), estimate});
        timesheet = bill(4, "T-5", day(2024, 6, 7), 30000, "");
        sale = bill(7, "S-7", day(2024, 6, 12), 6000, "Paid by card");
        db.Execute("UPDATE invoice SET services = ?, balatinv = ?, howpaid = ? WHERE id = ?",
                   {money(6000), money(23363), QStringLiteral("Visa card"), sale});
        // Rate and total are in cents, but quantity is a plain number. Start and end stay empty
        // unless given, as only the time sheet's lines have clock times.
        const auto charge = [&](qint32 on, const QDateTime& date, const char* text, double quantity, qint64 rate,
                                qint64 total, int type = 0, const QVariant& start = {}, const QVariant& end = {}) {
            db.Execute("INSERT INTO charges (accid, iid, Type, date, userid, quantity, cost, total, billable, descrip, "
                       "ctype, StartT, EndT) VALUES (?, ?, ?, ?, 5, ?, ?, ?, 0, ?, 0, ?, ?)",
                       {account, on, type, date, quantity, money(rate), money(total), QString::fromLatin1(text),
                        start, end});
        };
        charge(invoice, day(2024, 5, 13), "Plan review meeting", 2, 4500, 9000);
        charge(invoice, day(2024, 5, 20), "Tax document preparation", 1, 2500, 2500, 1);
        // The courier is an expense (type 3), yet it counts in the invoice's services figure:
        // 90.00 + 25.00 + 8.45 = 123.45.
        charge(invoice, day(2024, 5, 28), "Courier", 1, 845, 845, 3);
        charge(estimate, day(2024, 6, 3), "Estate plan drafting", 10, 5000, 50000);
        // The quantity must match the clock times: 9:00 to 10:30 is 1.5 hours, at 100.00 an hour
        // 150.00.
        charge(timesheet, day(2024, 6, 4), "Portfolio review", 1.5, 10000, 15000, 0, clock(9, 0), clock(10, 30));
        charge(timesheet, day(2024, 6, 5), "Client call", 1.5, 10000, 15000, 0, clock(14, 0), clock(15, 30));
        charge(sale, day(2024, 6, 12), "Financial planning workbook", 2, 1500, 3000, 1);
        charge(sale, day(2024, 6, 12), "Budget worksheet set", 1, 3000, 3000, 1);
        deposit = qint32(db.insertReturningKey(
            "INSERT INTO funds (accid, theDate, type, theText, amount, tiein) VALUES (?, ?, 0, ?, ?, 0)",
            {account, day(2024, 6, 10), QStringLiteral("Retainer for the estate plan"), money(50000)}));
    }
};

} // namespace tavrell::test

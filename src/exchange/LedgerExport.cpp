/*
 * Exports the billing ledger of a period as journal transactions that an accounting program can
 * take in, either as tab-separated IIF or as CSV. ExportBilling reads the bills and then the
 * retainer entries; billTransactions and retainerTransaction turn each row into transactions
 * without touching the database, and JournalWriter lays them out in the file. A transaction begins
 * with its journal line, and the split lines after it carry the opposite amounts, so that its
 * lines add up to zero. The file is committed only after both reads have come to their end.
 */
#include "exchange/LedgerExport.h"

#include "billing/BillingCodes.h"
#include "exchange/ExportFile.h"
#include "exchange/SpreadsheetText.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/InvoiceType.h"
#include "foundation/SqlDialect.h"

#include <QHash>
#include <QSqlQuery>

namespace tavrell::exchange {

namespace {

using billing::FundsType;

Currency cents(Currency amount)
{
    return amount.rounded(2);
}

// The column holds the amount as Currency's raw integer, so it is read as a whole number and does
// not pass through floating point.
Currency moneyAt(const QSqlQuery& q, int column)
{
    return Currency::fromRaw(q.value(column).toLongLong());
}

QDate dateAt(const QSqlQuery& q, int column)
{
    return SqlDialect::fromStorage(q.value(column), ColumnType::Date).toDateTime().date();
}

QString accountSuffix(const QString& account)
{
    return QStringLiteral(" (Billing Account: ") + account + u')';
}

JournalLine line(bool journal, const QString& type, const QDate& date, const QString& account, Currency amount,
                 const QString& memo)
{
    return {journal, type, date, account, amount, memo};
}

// The short date format with a four-digit year, so that the accounting
// program never has to guess the century.
QString dateFormatOf(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Tested first because the replacement would also hit a four-digit year and double it to eight
    // letters. "M/d/yy" becomes "M/d/yyyy".
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

// Writes the column headings when it is made, then one transaction per call of write(). It keeps a
// reference to the request, which must outlive it, and leaves the commit to the caller through
// file().
class JournalWriter {
public:
    JournalWriter(const ExportRequest& request)
        : m_request(request)
        , m_iif(request.mode == ImportExportMode::LedgerToQuickbooks)
        , m_file(request.file, m_iif ? ExportFile::Encoding::Windows1252 : ExportFile::Encoding::Utf8WithBom)
        , m_locale(request.locale)
        , m_dateFormat(dateFormatOf(request.locale))
    {
        if (m_iif) {
            m_file.writeLine(QStringLiteral("!TRNS\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\tMEMO"));
            m_file.writeLine(QStringLiteral("!SPL\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\tMEMO"));
            m_file.writeLine(QStringLiteral("!ENDTRNS"));
        } else {
            m_file.writeLine(csvLine({QStringLiteral("Transaction"), QStringLiteral("Date"), QStringLiteral("Account"),
                                      QStringLiteral("Amount"), QStringLiteral("Memo")}));
        }
    }

    void write(const JournalTransaction& transaction)
    {
        // Types that are not booked give an empty transaction; returning here also keeps a lone
        // ENDTRNS out of the file.
        if (transaction.isEmpty())
            return;
        for (const JournalLine& l : transaction) {
            const QString date = dateText(l.date);
            const QString amount = l.amount.toString(2);
            if (m_iif)
                m_file.writeLine(iifLine({l.journal ? QStringLiteral("TRNS") : QStringLiteral("SPL"),
                                          QStringLiteral("GENERAL JOURNAL"), date, l.account, amount, l.memo}));
            else
                // A book's name is a code-list entry anyone with the set-up
                // right types: one reading "=cmd|..." ran in the spreadsheet
                // that opened the file. The amount stays a number.
                m_file.writeLine(csvLine({l.journal ? l.type : QStringLiteral("Distribution"), date,
                                          toSpreadsheetText(l.account), amount, toSpreadsheetText(l.memo)}));
            if (l.journal)
                m_request.say(QStringLiteral("Exporting ") + l.memo);
        }
        if (m_iif)
            m_file.writeLine(QStringLiteral("ENDTRNS"));
    }

    ExportFile& file() { return m_file; }

private:
    // A year's ledger has a few hundred days: each is formatted once.
    const QString& dateText(const QDate& date)
    {
        // The reference points into m_dates, where a later insert may move the entries, so write()
        // copies the text at once.
        auto it = m_dates.find(date);
        if (it == m_dates.end())
            it = m_dates.insert(date, m_locale.toString(date, m_dateFormat));
        return *it;
    }

    const ExportRequest& m_request;
    // Must stay declared before m_file: members are initialised in this order, and m_file's
    // encoding is chosen from it.
    bool m_iif;
    ExportFile m_file;
    QLocale m_locale;
    QString m_dateFormat;
    QHash<QDate, QString> m_dates;
};

} // namespace

LedgerAccounts LedgerAccounts::fromTags(const QHash<int, QString>& t)
{
    // The values are matched to the struct's fields by position, which is why the tags are not in
    // numerical order. A tag with no entry gives an empty account name.
    return {t.value(4), t.value(3), t.value(5), t.value(6), t.value(7), t.value(8), t.value(12), t.value(9)};
}

QList<JournalTransaction> LedgerExport::billTransactions(const LedgerBill& bill, const LedgerAccounts& a)
{
    const auto type = InvoiceType(bill.type);
    QString kind;
    QString typeName;
    switch (type) {
    case InvoiceType::Invoice:
        kind = QStringLiteral(" Invoice #") + bill.number;
        typeName = QStringLiteral("Invoice");
        break;
    case InvoiceType::Sale:
        kind = QStringLiteral(" Sale #") + bill.number;
        typeName = QStringLiteral("Sale");
        break;
    default:
        typeName = InvoiceTypeName(bill.type);
        kind = u' ' + typeName;
        break;
    }
    const QString memo = MemoHeader() + kind + accountSuffix(bill.account);
    // Used for payments, adjustments and the payment of a sale. The charge of an invoice or sale
    // is added up from its parts instead.
    const Currency total = cents(bill.total);
    const auto journal = [&](Currency amount) { return line(true, typeName, bill.date, a.receivable, amount, memo); };
    const auto split = [&](const QString& account, Currency amount) {
        return line(false, typeName, bill.date, account, amount, memo);
    };

    switch (type) {
    case InvoiceType::Payment:
    case InvoiceType::PaymentFromRetainer: return {{journal(-total), split(a.bank, total)}};
    case InvoiceType::Invoice:
    case InvoiceType::Sale: {
        const Currency interest = cents(bill.interest);
        const Currency taxes = cents(bill.taxSales + bill.taxServices);
        const Currency services = cents(bill.services);
        const Currency expenses = cents(bill.expenses);
        // Adds the parts after rounding, so that the journal line equals the splits as printed:
        // services of 10.004 and expenses of 5.004 give 10.00 + 5.00 = 15.00, while rounding their
        // sum of 15.008 would give 15.01.
        JournalTransaction sale{journal(interest + taxes + services + expenses)};
        for (const auto& [account, part] : {std::pair{a.services, services}, std::pair{a.expenses, expenses},
                                            std::pair{a.taxes, taxes}, std::pair{a.interest, interest}})
            if (!part.isZero())
                sale.append(split(account, -part));
        if (type == InvoiceType::Invoice)
            return {sale};
        // A sale is paid at once: its payment follows as a transaction of its own.
        return {sale, {journal(-total), split(a.bank, total)}};
    }
    case InvoiceType::AdjustmentCredit:
    case InvoiceType::AdjustmentDebit:
    case InvoiceType::Refund:
    case InvoiceType::FinanceCharge:
    case InvoiceType::OpeningBalance: {
        // Signed as billing books the row in the receivable.
        const Currency amount = total * receivableSign(type);
        // With a total of 25.00 and a sign of -1, the receivable gets -25.00 and the adjustments
        // account 25.00.
        return {{journal(amount), split(a.adjustments, -amount)}};
    }
    default: return {};
    }
}

JournalTransaction LedgerExport::retainerTransaction(const LedgerRetainerEntry& e, const LedgerAccounts& a)
{
    const int sign = billing::retainerSign(FundsType(e.type));
    // Stands before the lookup of the type's text, since at() needs a type the list holds. The
    // query passes a missing type as -1.
    if (sign == 0)
        return {};
    const QString typeName = billing::fundsTypeTexts().at(e.type);
    const QString memo = MemoHeader() + u' ' + typeName + QStringLiteral(" - ") + e.text + accountSuffix(e.account);
    // An entry without a book goes to the trust account. The other side is always the same name
    // with " Liability" added: 500.00 with a sign of 1 in the book "Escrow" gives "Escrow" 500.00
    // and "Escrow Liability" -500.00.
    const QString account = e.book.isEmpty() ? a.trust : e.book;
    const Currency amount = cents(e.amount) * sign;
    return {line(true, typeName, e.date, account, amount, memo),
            line(false, typeName, e.date, account + QStringLiteral(" Liability"), -amount, memo)};
}

void LedgerExport::ExportBilling(DBase& db, const ExportRequest& request)
{
    const LedgerAccounts accounts = LedgerAccounts::fromTags(request.accounts);
    const Visibility::Condition owners = request.ownerCondition(u"c.userid");
    // The period is half-open: from the first moment of the start day to the
    // first moment after the end day, so the whole last day is in it. After
    // 31 December 9999, the last day a date takes, comes a year of five
    // digits, which as a stored date's text sorts before every other: that
    // period ends at its last second instead.
    const QDate after = request.end.addDays(1);
    const bool lastDay = after.year() > 9999;
    QVariantList params{request.start.startOfDay(), lastDay ? QDateTime(request.end, QTime(23, 59, 59)) : after.startOfDay()};
    // The values are bound by position, so the owner's come last, as their condition follows the
    // two dates in the SQL.
    params += owners.params;
    // Shared by the bills and the retainer entries: %1 stands for the table's alias, %2 for its
    // date column. The owner condition is already in the text when arg() fills these in, so it
    // must hold no such markers itself.
    const QString scope = QStringLiteral(" JOIN files f ON f.id = %1.accid JOIN clients c ON c.id = f.ownerid "
                                         "WHERE f.intype = 3 AND %1.%2 >= ? AND %1.%2 ")
                          + (lastDay ? QStringLiteral("<= ?") : QStringLiteral("< ?"))
                          + (owners.all() ? QString() : QStringLiteral(" AND ") + owners.sql);
    // A bill with a null type drops out here as well, since NOT IN is not true for null.
    const QString bills = scope.arg(QStringLiteral("i"), QStringLiteral("date"))
                          + QStringLiteral(" AND i.type NOT IN (%1, %2)")
                                .arg(int(InvoiceType::Estimate))
                                .arg(int(InvoiceType::TimeSheet));
    const QString retainer = scope.arg(QStringLiteral("r"), QStringLiteral("theDate"));

    try {
        QHash<int, QString> books;
        db.readRows(QStringLiteral("SELECT idx, Descrpn FROM choices WHERE tag = ?"), {QStringLiteral("fundsbooks")},
                    [&](QSqlQuery& q) {
                        while (q.next())
                            books.insert(q.value(0).toInt(), q.value(1).toString());
                    });
        // Counts with the same conditions and values as the two reads below, so that the progress
        // total fits the rows they deliver.
        const int total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM invoice i") + bills, params).toInt()
                          + db.scalar(QStringLiteral("SELECT COUNT(*) FROM funds r") + retainer, params).toInt();
        request.advance(0, total);
        int done = 0;
        const auto step = [&] {
            // Both reads share this counter. With 1234 rows the progress is reported at 500 and
            // 1000, and the last call after the commit brings it to 1234.
            if (++done % 500 == 0)
                request.advance(done, total);
        };

        JournalWriter writer(request);
        // The row handler reads the columns by number, so a change to this list must be made there
        // too. The id settles the order of bills with the same date.
        db.readRows(QStringLiteral("SELECT i.date, COALESCE(i.type, 0), COALESCE(i.INumber, ''), COALESCE(i.Total, 0), "
                                   "COALESCE(i.interest, 0), COALESCE(i.services, 0), COALESCE(i.expenses, 0), "
                                   "COALESCE(i.taxsales, 0), COALESCE(i.taxserv, 0), COALESCE(f.accnum, '') "
                                   "FROM invoice i")
                        + bills + QStringLiteral(" ORDER BY i.date, i.id"),
                    params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            const LedgerBill bill{dateAt(q, 0), q.value(1).toInt(), q.value(2).toString(),
                                                  moneyAt(q, 3), moneyAt(q, 4), moneyAt(q, 5), moneyAt(q, 6),
                                                  moneyAt(q, 7), moneyAt(q, 8), q.value(9).toString()};
                            for (const JournalTransaction& t : billTransactions(bill, accounts))
                                writer.write(t);
                            // Counts the row even when it gave no transaction, because the total
                            // includes it.
                            step();
                        }
                    });
        db.readRows(QStringLiteral("SELECT r.theDate, COALESCE(r.type, -1), COALESCE(r.theText, ''), COALESCE(r.amount, 0), "
                                   "COALESCE(f.Type, 0), COALESCE(f.accnum, '') FROM funds r")
                        + retainer + QStringLiteral(" ORDER BY r.theDate, r.id"),
                    params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            const int book = q.value(4).toInt();
                            // Book 0 means none and leaves the name empty, which selects the trust
                            // account. A number missing from the code list becomes "Unspecified",
                            // booked against "Unspecified Liability".
                            const LedgerRetainerEntry entry{
                                dateAt(q, 0), q.value(1).toInt(), q.value(2).toString(), moneyAt(q, 3),
                                book == 0 ? QString() : books.value(book, QStringLiteral("Unspecified")),
                                q.value(5).toString()};
                            writer.write(retainerTransaction(entry, accounts));
                            step();
                        }
                    });
        // A DbError in either read jumps past this line, so a ledger read only in part is not
        // committed.
        writer.file().commit();
        if (const int replaced = writer.file().replaced(); replaced > 0)
            request.say(QStringLiteral("%1 character(s) that the file's code page cannot hold were written as \"?\".")
                            .arg(replaced));
        request.advance(total, total);
    } catch (const DbError& e) {
        // Only database errors are turned into ExportError here; other exceptions reach the caller
        // as they are.
        throw ExportError(e.text());
    }
    request.say(QStringLiteral("Finished"));
}

} // namespace tavrell::exchange

/*
 * Exercises the contact and ledger exports, from single journal lines and field quoting up to
 * finished CSV and IIF files. The first tests need no database: they feed hand-built rows to
 * LedgerExport, or call the file and text helpers directly. The later ones insert contacts,
 * accounts, bills and funds through the ExportTest fixture, build an ExportRequest with request(),
 * run an exporter, and then look at the file's raw bytes or read it with the program's own import
 * reader. Status lines are collected in a list that the test owns. Tests that change process-wide
 * settings, the file size limit and the umask, put them back before they end.
 */
#include "exchange/ContactsExport.h"
#include "exchange/ExportFile.h"
#include "exchange/FieldMap.h"
#include "exchange/ImportFile.h"
#include "exchange/ImportTargets.h"
#include "exchange/LedgerExport.h"
#include "exchange/SpreadsheetText.h"

#include "foundation/Currency.h"
#include "foundation/InvoiceType.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/stat.h>

using namespace tavrell;
using namespace tavrell::exchange;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a missing export
// shows up as a failed comparison in the caller and not as an error here.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parse result is dereferenced unchecked, so the text has to be a valid amount; it is meant
// for literals in this file.
Currency amount(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// Binds the amount to a statement as a Currency and not as a double or a string.
QVariant money(const char* text)
{
    return QVariant::fromValue(amount(text));
}

// A line of a transaction in a form a failure prints whole.
std::string shown(const JournalLine& l)
{
    // Two decimals, as in the comparisons, so a failure message shows the very text that was
    // compared.
    return QStringLiteral("%1 %2 %3 [%4]")
        .arg(l.journal ? QStringLiteral("TRNS") : QStringLiteral("SPL"), l.account, l.amount.toString(2), l.memo)
        .toStdString();
}

// The names are given by position, so a change in the member order of LedgerAccounts would move
// them to other accounts without a compile error where the types agree. ExportTest::request() uses
// the same eight names, keyed by number.
LedgerAccounts accounts()
{
    return {QStringLiteral("A/R"), QStringLiteral("Bank"), QStringLiteral("Fees"), QStringLiteral("Costs"),
            QStringLiteral("Interest Income"), QStringLiteral("Tax"), QStringLiteral("Adjustments"), QStringLiteral("Trust")};
}

} // namespace

// ---- The journal lines of single rows (no database) ----

TEST(LedgerTransactions, EachKindOfRowGivesItsLinesAndTheSplitsBalance)
{
    // The expected amount is text with two decimals and a sign. journal is true for the line that
    // opens a transaction and false for a split.
    struct Line {
        bool journal;
        const char* account;
        const char* amount;
    };
    // expected is a list of transactions, each a list of lines, because one bill can give more
    // than one transaction. The single memo must stand on all of their lines.
    struct Case {
        const char* name;
        LedgerBill bill;
        QList<QList<Line>> expected;
        const char* memo;
    };
    const QDate d(2026, 3, 5);
    // The argument order is not the order of LedgerBill: taxes come before interest and expenses
    // here, so that the commonest cases can leave the rest at their defaults. The initializer
    // below puts them back in the struct's order, with a fixed zero after the taxes.
    const auto bill = [&](InvoiceType type, const char* total, const char* services, const char* taxes = "0",
                          const char* interest = "0", const char* expenses = "0") {
        return LedgerBill{d, int(type), QStringLiteral("1001"), amount(total), amount(interest), amount(services),
                          amount(expenses), amount(taxes), amount("0"), QStringLiteral("ACME")};
    };
    // The parts appear as negative splits against a positive receivable: 108.25 - 100.00 - 8.25 =
    // 0. In the rounding case 3.3349 becomes 3.33 and 6.6751 becomes 6.68, which still add up to
    // 10.01. The sale gives two transactions, +50.00 and then -50.00 on A/R, so the receivable
    // ends at zero and Bank holds the 50.00. The bill of zero keeps its journal line and has no
    // splits.
    const Case cases[] = {
        {"invoice with services and taxes", bill(InvoiceType::Invoice, "108.25", "100", "8.25"),
         {{{true, "A/R", "108.25"}, {false, "Fees", "-100.00"}, {false, "Tax", "-8.25"}}},
         "TL:  Invoice #1001 (Billing Account: ACME)"},
        {"invoice parts rounded to cents", bill(InvoiceType::Invoice, "10.01", "3.3349", "0", "6.6751"),
         {{{true, "A/R", "10.01"}, {false, "Fees", "-3.33"}, {false, "Interest Income", "-6.68"}}},
         "TL:  Invoice #1001 (Billing Account: ACME)"},
        {"sale then its payment", bill(InvoiceType::Sale, "50", "50"),
         {{{true, "A/R", "50.00"}, {false, "Fees", "-50.00"}}, {{true, "A/R", "-50.00"}, {false, "Bank", "50.00"}}},
         "TL:  Sale #1001 (Billing Account: ACME)"},
        {"payment", bill(InvoiceType::Payment, "75", "0"), {{{true, "A/R", "-75.00"}, {false, "Bank", "75.00"}}},
         "TL:  Payment (Billing Account: ACME)"},
        {"payment from retainer", bill(InvoiceType::PaymentFromRetainer, "20", "0"),
         {{{true, "A/R", "-20.00"}, {false, "Bank", "20.00"}}}, "TL:  Payment from Retainer (Billing Account: ACME)"},
        {"finance charge", bill(InvoiceType::FinanceCharge, "12", "0"),
         {{{true, "A/R", "12.00"}, {false, "Adjustments", "-12.00"}}}, "TL:  Finance Charge (Billing Account: ACME)"},
        {"debit adjustment", bill(InvoiceType::AdjustmentDebit, "5", "0"),
         {{{true, "A/R", "5.00"}, {false, "Adjustments", "-5.00"}}}, "TL:  Adj-Debit (Billing Account: ACME)"},
        {"credit adjustment lowers the receivable", bill(InvoiceType::AdjustmentCredit, "5", "0"),
         {{{true, "A/R", "-5.00"}, {false, "Adjustments", "5.00"}}}, "TL:  Adj-Credit (Billing Account: ACME)"},
        {"opening balance", bill(InvoiceType::OpeningBalance, "1500", "0"),
         {{{true, "A/R", "1500.00"}, {false, "Adjustments", "-1500.00"}}}, "TL:  Opening Balance (Billing Account: ACME)"},
        {"zero parts write no split", bill(InvoiceType::Invoice, "0", "0"), {{{true, "A/R", "0.00"}}},
         "TL:  Invoice #1001 (Billing Account: ACME)"},
    };
    for (const Case& c : cases) {
        const QList<JournalTransaction> got = LedgerExport::billTransactions(c.bill, accounts());
        // An assertion and not an expectation, since the loops below index both lists by the size
        // of got; the same holds for the line count of each transaction.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (qsizetype t = 0; t < got.size(); ++t) {
            ASSERT_EQ(got[t].size(), c.expected[t].size()) << c.name;
            // Starts anew for each transaction: the two of a sale must balance separately, not
            // just together.
            Currency sum;
            for (qsizetype l = 0; l < got[t].size(); ++l) {
                const JournalLine& g = got[t][l];
                const Line& e = c.expected[t][l];
                EXPECT_EQ(g.journal, e.journal) << c.name << ": " << shown(g);
                EXPECT_EQ(g.account, QString::fromLatin1(e.account)) << c.name << ": " << shown(g);
                // Compared as text with two decimals, so the sign is checked together with the
                // digits.
                EXPECT_EQ(g.amount.toString(2), QString::fromLatin1(e.amount)) << c.name << ": " << shown(g);
                EXPECT_EQ(g.memo, QString::fromLatin1(c.memo)) << c.name << ": " << shown(g);
                sum += g.amount;
            }
            EXPECT_TRUE(sum.isZero()) << c.name << ": the splits sum to minus the journal line";
        }
    }
}

TEST(LedgerTransactions, RetainerEntriesPostToTheirBookAndItsLiability)
{
    // type is the kind of the entry as a plain number. amount is the positive value that goes in,
    // signedAmount what the first line must show.
    struct Case {
        const char* name;
        int type;
        const char* amount;
        const char* book;
        const char* account;
        const char* signedAmount;
        const char* memo;
    };
    // The sign comes from the type: 0, 3 and 5 add to the retainer account, 1, 2 and 4 take from
    // it, so type 1 with 40 gives -40.00. An empty book falls back to the Trust account from
    // accounts(); a named one such as Escrow is used as the account itself.
    const Case cases[] = {
        {"deposit, no book", 0, "500", "", "Trust", "500.00", "TL:  Deposit - Retainer (Billing Account: ACME)"},
        {"deposit into Escrow", 0, "500", "Escrow", "Escrow", "500.00", "TL:  Deposit - Retainer (Billing Account: ACME)"},
        {"payment to receivables", 1, "40", "", "Trust", "-40.00",
         "TL:  Payment to Receivables - Retainer (Billing Account: ACME)"},
        {"withdrawal", 2, "30", "", "Trust", "-30.00", "TL:  Withdrawal - Retainer (Billing Account: ACME)"},
        {"interest", 3, "1.25", "", "Trust", "1.25", "TL:  Interest - Retainer (Billing Account: ACME)"},
        {"service charge", 4, "2", "", "Trust", "-2.00", "TL:  Service Charge - Retainer (Billing Account: ACME)"},
        {"opening balance is money held", 5, "500", "", "Trust", "500.00",
         "TL:  Opening Balance - Retainer (Billing Account: ACME)"},
    };
    for (const Case& c : cases) {
        const LedgerRetainerEntry entry{QDate(2026, 3, 1), c.type, QStringLiteral("Retainer"), amount(c.amount),
                                        QString::fromLatin1(c.book), QStringLiteral("ACME")};
        const JournalTransaction t = LedgerExport::retainerTransaction(entry, accounts());
        ASSERT_EQ(t.size(), 2) << c.name;
        EXPECT_EQ(t[0].account, QString::fromLatin1(c.account)) << c.name;
        EXPECT_EQ(t[0].amount.toString(2), QString::fromLatin1(c.signedAmount)) << c.name;
        // The second account is derived from the first by a suffix, so Escrow is paired with
        // "Escrow Liability" and needs no account of its own in LedgerAccounts.
        EXPECT_EQ(t[1].account, QString::fromLatin1(c.account) + QStringLiteral(" Liability")) << c.name;
        // Compares the Currency values themselves and not their two-decimal text, so the pair must
        // cancel exactly.
        EXPECT_EQ(t[1].amount, -t[0].amount) << c.name;
        EXPECT_EQ(t[0].memo, QString::fromLatin1(c.memo)) << c.name;
        EXPECT_EQ(t[1].memo, t[0].memo) << c.name;
    }
}

TEST(ExportFileTest, CsvValuesFollowRfc4180AndIifFieldsStayOnTheirLine)
{
    // In CSV the inner quotes are doubled and the line break stays inside the quoted value.
    EXPECT_EQ(csvValue(QStringLiteral("Smith, \"Bud\"\r\nJr")), QStringLiteral("\"Smith, \"\"Bud\"\"\r\nJr\""));
    // Tabs separate IIF fields and a line break ends the record, so neither may stay in a value.
    // Each such character becomes one space, which is why \r\n leaves two spaces between c and d.
    EXPECT_EQ(iifLine({QStringLiteral("TRNS"), QStringLiteral("a\tb"), QStringLiteral("c\r\nd")}),
              QStringLiteral("TRNS\ta b\tc  d"));
}

TEST(ExportFileTest, ATargetThatCannotBeWrittenLeavesNoFileAndSaysWhy)
{
    QTemporaryDir dir;
    // A plain file stands where the path needs a folder, so opening fails whatever rights the user
    // running the test has; a read-only folder would not stop root.
    QFile blocker(dir.filePath(QStringLiteral("notafolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(QStringLiteral("notafolder/out.csv"));
    try {
        // The constructor itself has to throw: nothing is written or committed here, and getting
        // past this line fails the test.
        ExportFile file(path, ExportFile::Encoding::Utf8WithBom);
        FAIL() << "a file under a plain file was opened";
    } catch (const ExportError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("could not be written"))) << e.what();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "nothing but the blocking file";
}

// A disk that fills during an export: the wizard said "could not be written:
// Unknown error." for a write cut short, the system's reason unread; and an
// export short enough to wait in the file's buffer was put in place empty,
// the failure of its one write unseen, under "Finished".
TEST(ExportFileTest, AFileTheDiskCannotHoldSaysTheSystemsReasonAndLeavesNoFile)
{
    // room is in bytes, and lines counts rows of 1000 characters each.
    struct Case {
        const char* name;
        rlim_t room;
        int lines;
    };
    // 3000 rows are about 3 MB against 262144 bytes, so the limit is met in the middle of the
    // writing. Five rows, about 5000 bytes, exceed 1024, and a single row exceeds a limit of zero.
    const Case cases[] = {
        {"a long export, cut short", 256 * 1024, 3000},
        {"a short export, written at the end", 1024, 5},
        {"a short export, no room at all", 0, 1},
    };
    // Kept to restore the limit after each case, and as the source of the hard limit for the
    // lowered one.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        // The size a process may write stands for the disk's room: past it a
        // write is cut short and the next one refused, as on a full disk.
        rlimit room = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary process
        // may raise the soft one again afterwards.
        room.rlim_cur = c.room;
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with EFBIG, which the export can then report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QString reason;
        try {
            ExportFile file(path, ExportFile::Encoding::Utf8WithBom);
            // Set after the file has been opened, so the failure falls on writing or committing
            // and not on the constructor.
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &room), 0);
            const QString line(1000, u'x');
            for (int i = 0; i < c.lines; ++i)
                file.writeLine(line);
            // Inside the try block because a short export may meet the limit only here, when its
            // waiting bytes are written out.
            file.commit();
        } catch (const ExportError& e) {
            reason = QString::fromStdString(e.what());
        }
        // The limit goes back before the signal handler, so at no moment is a low limit combined
        // with the default action that ends the process. Both are restored before the checks,
        // which may write output themselves.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        // If nothing was thrown, reason is still empty and this fails too, so a silent success is
        // caught. EFBIG is the error of the size limit used here.
        EXPECT_EQ(reason, QStringLiteral("The file %1 could not be written: %2")
                              .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(EFBIG))))
            << c.name;
        // Hidden files are listed as well, so a temporary file with a leading dot would be
        // noticed.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << c.name << ": " << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    }
}

TEST(SpreadsheetTextTest, AFormulaGoesOutAsTextAndEveryValueComesBackAsItWas)
{
    // A value gets one more apostrophe when a formula character, here = + - @ tab or carriage
    // return, stands first or right after its leading apostrophes. Only the beginning counts: the
    // equals sign inside "O'Brien = boss" changes nothing. Plain text with an apostrophe in front
    // stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"=1+1", "'=1+1"},
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+1 555 0100", "'+1 555 0100"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "'\rcmd"},
        {"'=1+1", "''=1+1"},          // marked by hand already: one more, so it comes back with its own
        {"''-", "'''-"},
        {"'quoted'", "'quoted'"},     // an apostrophe before plain text is the value's own
        {"'", "'"},
        {"O'Brien = boss", "O'Brien = boss"},
        {"", ""},
    };
    for (const auto& [plain, written] : cases) {
        const QString value = QString::fromUtf8(plain);
        EXPECT_EQ(toSpreadsheetText(value), QString::fromUtf8(written)) << plain;
        // Reading takes off exactly the one apostrophe that writing added: '=1+1 goes out as
        // ''=1+1 and returns as '=1+1. Without the extra mark it would come back as =1+1.
        EXPECT_EQ(fromSpreadsheetText(toSpreadsheetText(value)), value) << plain;
    }
}

// ---- Exports from an office ----

class ExportTest : public test::DbTest {
protected:
    // owner is the employee the contact belongs to, which the visibility in request() is matched
    // against. The returned key is what addAccount() takes as its contact.
    int addContact(int owner, const QString& name, int addrUse = 1, const QString& home = {}, const QString& office = {},
                   const QString& company = {})
    {
        // The surname is the last word of the name, or the whole name if it has no space. home
        // fills the H address block and office the O block, whatever addrUse says about their
        // meaning.
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO clients (Name, Surname, userid, Addr_Use, HAddress, OAddress, Field1, PersType, Field3) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 'Client', '123-45-6789')"),
            {name, name.section(u' ', -1), owner, addrUse, home, office, company}));
    }
    // book is stored as a number that refers to an entry of the fundsbooks code list. With the
    // default 0 the tests expect retainer entries on the Trust account. The returned key is the
    // accid of addBill() and addFunds().
    int addAccount(int contact, const QString& number, int book = 0)
    {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO files (intype, accnum, ownerid, Type) VALUES (3, ?, ?, ?)"), {number, contact, book}));
    }
    // Sets only the total and the services; the other parts of the bill are left to the column
    // defaults. when carries a time of day so that tests can place a bill right at the edge of the
    // period.
    void addBill(int account, InvoiceType type, const QDateTime& when, const char* total, const char* services,
                 const QString& number = QStringLiteral("1001"))
    {
        db().Execute(QStringLiteral("INSERT INTO invoice (accid, type, date, Total, services, INumber) VALUES (?, ?, ?, ?, ?, ?)"),
                     {account, int(type), when, money(total), money(services), number});
    }
    // type takes the same numbers as in the retainer test above, and text ends up in the memo
    // after the name of the kind.
    void addFunds(int account, int type, const QDateTime& when, const char* value, const QString& text)
    {
        db().Execute(QStringLiteral("INSERT INTO funds (accid, type, theDate, amount, theText) VALUES (?, ?, ?, ?, ?)"),
                     {account, type, when, money(value), text});
    }
    // The request keeps the status pointer in its callback, so the list must outlive every export
    // run with it. Tests change single fields of the returned request to get their own case.
    ExportRequest request(ImportExportMode mode, const QString& file, QStringList* status)
    {
        ExportRequest r;
        r.mode = mode;
        r.file = tempPath(file);
        // Employees 3 and 7 are visible. Tests use other owners, such as 9 and 0, for rows that
        // must not be exported.
        r.visibility = Visibility::owners({3, 7});
        r.start = QDate(2026, 3, 1);
        r.end = QDate(2026, 3, 31);
        // Fixed so that dates come out as 3/1/2026 on any machine, whatever its own locale.
        r.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        r.accounts = {{4, QStringLiteral("A/R")}, {3, QStringLiteral("Bank")}, {5, QStringLiteral("Fees")},
                      {6, QStringLiteral("Costs")}, {7, QStringLiteral("Interest Income")}, {8, QStringLiteral("Tax")},
                      {12, QStringLiteral("Adjustments")}, {9, QStringLiteral("Trust")}};
        r.status = [status](const QString& line) { status->append(line); };
        return r;
    }
};

TEST_P(ExportTest, ContactsGoOutUnderTheirKindsAndComeBackMappedWhole)
{
    // Address use 1 means that the blocks are swapped: the H block holds the office address and
    // the O block the home address, as the checks on columns 7 and 13 show.
    addContact(3, QStringLiteral("Ann Office"), 1, QStringLiteral("12 Main St"), QStringLiteral("1 Home Rd"),
               QStringLiteral("Quotes \"R\" Us, Inc."));
    addContact(7, QStringLiteral("Bob Odd"), 5, QStringLiteral("5 Lost Ln"));
    addContact(9, QStringLiteral("Cy Hidden"));
    addContact(0, QStringLiteral("Shared Row"));
    QStringList status;
    ContactsExport::ExportContactstoCSV(db(), request(ImportExportMode::ExportContacts, QStringLiteral("c.csv"), &status));

    const QByteArray bytes = fileBytes(tempPath(QStringLiteral("c.csv")));
    // Checked on the raw bytes because the UTF-8 byte order mark is no longer part of the text
    // once the file is decoded.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"Full Name\",\"Title\",")) << bytes.left(40).toStdString();
    const ImportFileContent back = ImportFileReader::parse(ImportFileReader::decode(bytes), FieldSeparator::Comma);
    EXPECT_TRUE(back.problems.isEmpty());
    // Must hold before the lines below index the columns, the highest of which is 37.
    ASSERT_EQ(back.header.size(), 38);
    EXPECT_EQ(back.header.at(35), QStringLiteral("SSN/Tax ID")) << "a caption without its accelerator mark";
    // Feeds the exported captions to the import's field mapping, so a caption changed on one side
    // only leaves its column unmapped and fails here.
    const FieldMap map(back.header, ImportTargets(), ImportExportMode::ImportContacts);
    for (int i = 0; i < map.size(); ++i)
        EXPECT_TRUE(map.at(i).mapped()) << map.at(i).name.toStdString() << " is mapped on reading back";
    ASSERT_EQ(back.records.size(), 2) << "the visible employees' contacts only, not owner 0 nor 9";
    const QStringList ann = back.records.at(0).values;
    EXPECT_EQ(ann.at(0), QStringLiteral("Ann Office"));
    EXPECT_EQ(ann.at(7), QStringLiteral("1 Home Rd")) << "Home Address from the O block";
    EXPECT_EQ(ann.at(13), QStringLiteral("12 Main St")) << "Office Address from the H block";
    EXPECT_EQ(ann.at(33), QStringLiteral("Quotes \"R\" Us, Inc.")) << "a quote and a comma inside survive";
    EXPECT_EQ(ann.at(37), QStringLiteral("Client"));
    const QStringList bob = back.records.at(1).values;
    EXPECT_EQ(bob.at(7), QStringLiteral("5 Lost Ln")) << "an address use out of range is read as home";
    // One line for each exported contact and a closing one; the contacts left out are not named
    // either.
    EXPECT_EQ(status, (QStringList{"Exporting Ann Office", "Exporting Bob Odd", "Finished"}));
}

TEST_P(ExportTest, TheChosenEmployeeAloneAndAnEmptySelectionGivesTheHeaderOnly)
{
    addContact(3, QStringLiteral("Ann"));
    addContact(7, QStringLiteral("Bob"));
    QStringList status;
    ExportRequest r = request(ImportExportMode::ExportContacts, QStringLiteral("one.csv"), &status);
    // Narrows the export to one employee out of the visible ones.
    r.employeeId = 7;
    ContactsExport::ExportContactstoCSV(db(), r);
    ImportFileContent back = ImportFileReader::readFile(r.file, FieldSeparator::Comma);
    ASSERT_EQ(back.records.size(), 1);
    EXPECT_EQ(back.records.first().values.first(), QStringLiteral("Bob"));

    status.clear();
    r.employeeId = 9;   // not one the user may see
    // Writes to the same path as before, so the empty result also shows that Bob's row from the
    // first run was replaced.
    ContactsExport::ExportContactstoCSV(db(), r);
    back = ImportFileReader::readFile(r.file, FieldSeparator::Comma);
    EXPECT_TRUE(back.records.isEmpty());
    EXPECT_EQ(status, QStringList{"Finished"});
}

TEST_P(ExportTest, TheLedgerOfThePeriodAsAnIifJournal)
{
    const int acme = addAccount(addContact(3, QStringLiteral("Ann")), QStringLiteral("ACME"));
    // Belongs to owner 9, so its payment of 3 must be missing although its date lies within the
    // period.
    const int hidden = addAccount(addContact(9, QStringLiteral("Cy")), QStringLiteral("HID"));
    const QDate march1(2026, 3, 1);
    // Midnight of the first day is inside the period, and so is 23:59:59 on the last one. The
    // payments of 1 and 2 lie just outside, on April 1 at midnight and in the last second of
    // February.
    addBill(acme, InvoiceType::Invoice, QDateTime(march1, QTime(0, 0)), "100", "100");
    // The estimate and the time sheet are dated within the period and still give no journal lines.
    addBill(acme, InvoiceType::Estimate, QDateTime(march1, QTime(9, 0)), "7", "7");
    addBill(acme, InvoiceType::TimeSheet, QDateTime(march1, QTime(9, 0)), "8", "8");
    addBill(acme, InvoiceType::Payment, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)), "75", "0");
    addBill(acme, InvoiceType::Payment, QDateTime(QDate(2026, 4, 1), QTime(0, 0)), "1", "0");
    addBill(acme, InvoiceType::Payment, QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), "2", "0");
    addBill(hidden, InvoiceType::Payment, QDateTime(march1, QTime(12, 0)), "3", "0");
    // The tab would break the field and the Omega has no place in the file's code page: the memo
    // is expected with a space and a question mark in their stead.
    addFunds(acme, 5, QDateTime(march1, QTime(8, 0)), "500", QStringLiteral("Brought\tforward \u03a9"));
    QStringList status;
    const ExportRequest r = request(ImportExportMode::LedgerToQuickbooks, QStringLiteral("l.iif"), &status);
    LedgerExport::ExportBilling(db(), r);

    const QByteArray bytes = fileBytes(r.file);
    // The IIF file is in an 8-bit code page, so it is not read as UTF-8. Its last line also ends
    // in \r\n, which gives the empty last element in the expected list.
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    const QString inv = QStringLiteral("TL:  Invoice #1001 (Billing Account: ACME)");
    const QString pay = QStringLiteral("TL:  Payment (Billing Account: ACME)");
    const QString ret = QStringLiteral("TL:  Opening Balance - Brought forward ? (Billing Account: ACME)");
    // The three header lines come first, then the bills, then the retainer entries. The retainer
    // of March 1 therefore follows the payment of March 31.
    const QStringList expected = {
        "!TRNS\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\tMEMO", "!SPL\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\tMEMO", "!ENDTRNS",
        "TRNS\tGENERAL JOURNAL\t3/1/2026\tA/R\t100.00\t" + inv, "SPL\tGENERAL JOURNAL\t3/1/2026\tFees\t-100.00\t" + inv,
        "ENDTRNS",
        "TRNS\tGENERAL JOURNAL\t3/31/2026\tA/R\t-75.00\t" + pay, "SPL\tGENERAL JOURNAL\t3/31/2026\tBank\t75.00\t" + pay,
        "ENDTRNS",
        "TRNS\tGENERAL JOURNAL\t3/1/2026\tTrust\t500.00\t" + ret,
        "SPL\tGENERAL JOURNAL\t3/1/2026\tTrust Liability\t-500.00\t" + ret, "ENDTRNS", ""};
    EXPECT_EQ(lines, expected) << bytes.toStdString();
    // The memo stands on the journal line and on its split.
    EXPECT_EQ(status.value(status.size() - 2),
              QStringLiteral("2 character(s) that the file's code page cannot hold were written as \"?\"."));
    EXPECT_EQ(status.last(), QStringLiteral("Finished"));
}

// A period that runs to the last day a date box takes, as an export of
// everything up to now is often entered: its end is still a day of the
// period, its last moment included, on both engines.
TEST_P(ExportTest, APeriodEndingOnTheLastDayADateTakesHoldsItsRows)
{
    const int acme = addAccount(addContact(3, QStringLiteral("Ann")), QStringLiteral("ACME"));
    addBill(acme, InvoiceType::Payment, QDateTime(QDate(2026, 3, 2), QTime(10, 0)), "75", "0");
    addBill(acme, InvoiceType::Payment, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), "5", "0");
    addFunds(acme, 0, QDateTime(QDate(2026, 3, 3), QTime(9, 0)), "500", QStringLiteral("Retainer"));
    QStringList status;
    ExportRequest r = request(ImportExportMode::LedgerToCsv, QStringLiteral("all.csv"), &status);
    // The day after this one falls in year 10000, so an end bound taken as "before the next day"
    // has no ordinary four-digit date to use.
    r.end = QDate(9999, 12, 31);
    LedgerExport::ExportBilling(db(), r);
    const ImportFileContent back = ImportFileReader::readFile(r.file, FieldSeparator::Comma);
    QStringList rows;
    // Joins kind, date, account and amount, and leaves out the memo, which other tests check.
    for (const ImportRecord& record : back.records)
        rows.append(record.values.mid(0, 4).join(u' '));
    EXPECT_EQ(rows, (QStringList{"Payment 3/2/2026 A/R -75.00", "Distribution 3/2/2026 Bank 75.00",
                                 "Payment 12/31/9999 A/R -5.00", "Distribution 12/31/9999 Bank 5.00",
                                 "Deposit 3/3/2026 Trust 500.00", "Distribution 3/3/2026 Trust Liability -500.00"}));
    EXPECT_EQ(status.last(), QStringLiteral("Finished"));
}

TEST_P(ExportTest, TheLedgerAsCsvReadsBackWhole)
{
    // The account number holds a quote and a comma, and it is carried into the memo, so the memo
    // column is the one that tests the quoting.
    const int acme = addAccount(addContact(3, QStringLiteral("Ann")), QStringLiteral("AC\"ME, Ltd"));
    addBill(acme, InvoiceType::Invoice, QDateTime(QDate(2026, 3, 2), QTime(10, 0)), "100", "100", QStringLiteral("7"));
    QStringList status;
    const ExportRequest r = request(ImportExportMode::LedgerToCsv, QStringLiteral("l.csv"), &status);
    LedgerExport::ExportBilling(db(), r);
    const ImportFileContent back = ImportFileReader::readFile(r.file, FieldSeparator::Comma);
    EXPECT_EQ(back.header, (QStringList{"Transaction", "Date", "Account", "Amount", "Memo"}));
    EXPECT_TRUE(back.problems.isEmpty());
    ASSERT_EQ(back.records.size(), 2);
    const QString memo = QStringLiteral("TL:  Invoice #7 (Billing Account: AC\"ME, Ltd)");
    // The first column names the kind of bill on the journal line, and the split is called
    // Distribution.
    EXPECT_EQ(back.records[0].values, (QStringList{"Invoice", "3/2/2026", "A/R", "100.00", memo}));
    EXPECT_EQ(back.records[1].values, (QStringList{"Distribution", "3/2/2026", "Fees", "-100.00", memo}));
}

// The book of a retainer entry is a code-list entry, the accounts typed in
// the wizard: text that a spreadsheet would run as a formula is written as
// text in the ledger's CSV, and the program's import reads it back as stored.
TEST_P(ExportTest, LedgerAccountsThatLookLikeFormulasAreWrittenAsText)
{
    const QString hostile = QStringLiteral("=cmd|' /C calc'!A0");
    // Entry 1 of the list is tied to the account below by its book number, so the hostile text
    // becomes the account of its retainer entry.
    db().Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES ('fundsbooks', 1, ?)"), {hostile});
    const int acme = addAccount(addContact(3, QStringLiteral("Ann")), QStringLiteral("ACME"), 1);
    addFunds(acme, 0, QDateTime(QDate(2026, 3, 2), QTime(10, 0)), "500", QStringLiteral("Retainer"));
    addBill(acme, InvoiceType::Invoice, QDateTime(QDate(2026, 3, 3), QTime(10, 0)), "100", "100", QStringLiteral("7"));
    QStringList status;
    ExportRequest r = request(ImportExportMode::LedgerToCsv, QStringLiteral("l.csv"), &status);
    // Number 5 is the account that request() calls Fees, so this text lands on the split of the
    // invoice.
    r.accounts[5] = QStringLiteral("@SUM(1+1)");
    LedgerExport::ExportBilling(db(), r);

    const QString text = QString::fromUtf8(fileBytes(r.file));
    // The search includes the opening quote of the cell, so it tells a cell that begins with the
    // formula from one that begins with an apostrophe. The liability name is checked too, as it is
    // built from the book.
    for (const QString& h : {hostile, hostile + QStringLiteral(" Liability"), QStringLiteral("@SUM(1+1)")}) {
        EXPECT_FALSE(text.contains(u'"' + h + u'"')) << "written as it stands: " << h.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"'") + h + u'"')) << h.toStdString();
    }
    // As free text a leading minus would be marked, as "-2" is in the test of toSpreadsheetText();
    // the amount column is written without the mark.
    EXPECT_TRUE(text.contains(QStringLiteral("\"-100.00\""))) << "amounts stay numbers";
    const ImportFileContent back = ImportFileReader::readFile(r.file, FieldSeparator::Comma);
    ASSERT_EQ(back.records.size(), 4);
    QStringList accounts;
    for (const ImportRecord& record : back.records)
        accounts << record.values.value(2);
    // Read back without the added apostrophes. The bill's two lines come first although its date
    // is later than the retainer's.
    EXPECT_EQ(accounts, (QStringList{"A/R", "@SUM(1+1)", hostile, hostile + QStringLiteral(" Liability")}));
}

TEST_P(ExportTest, ACancelledExportLeavesThePreviousFileAsItWas)
{
    addContact(3, QStringLiteral("Ann"));
    QStringList status;
    ExportRequest r = request(ImportExportMode::ExportContacts, QStringLiteral("keep.csv"), &status);
    QFile old(r.file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("before");
    old.close();
    // Returning false asks the export to stop. One contact has been added so that there is
    // something to export when the callback is asked.
    r.progress = [](int, int) { return false; };
    EXPECT_THROW(ContactsExport::ExportContactstoCSV(db(), r), ExportCancelled);
    EXPECT_EQ(fileBytes(r.file), QByteArray("before"));
    // The pattern also matches names that continue after keep.csv, so a temporary file named after
    // the target would make the count 2.
    EXPECT_EQ(QDir(QFileInfo(r.file).path()).entryList({QStringLiteral("keep.csv*")}, QDir::Files).size(), 1)
        << "no temporary file is left beside it";
}

TEST_P(ExportTest, ContactsThatLookLikeFormulasAreWrittenAsTextAndImportedBackUnchanged)
{
    const QStringList hostile = {QStringLiteral("=1+1"), QStringLiteral("=HYPERLINK(\"http://evil\",\"Click\")"),
                                 QStringLiteral("@SUM(1+1)*cmd|' /C calc'!A0"), QStringLiteral("+1 555 0100"),
                                 QStringLiteral("-2+3"), QStringLiteral("\t=1+1"), QStringLiteral("\r=1+1"),
                                 QStringLiteral("'=1+1")};
    // The names run from "B Contact" to "I Contact", so that sorting by name keeps the order of
    // the list and record i + 1 belongs to hostile[i].
    for (int i = 0; i < hostile.size(); ++i)
        db().Execute(QStringLiteral("INSERT INTO clients (Name, userid, Addr_Use, Field1, Comments) VALUES (?, 3, 0, ?, ?)"),
                     {QStringLiteral("%1 Contact").arg(QChar(u'B' + i)), hostile[i], hostile[i]});
    // Inserted last but expected first in the file, since an equals sign sorts before the letters.
    // It puts a formula in the name column as well.
    db().Execute(QStringLiteral("INSERT INTO clients (Name, userid, Addr_Use) VALUES (?, 3, 0)"), {hostile.first()});
    QStringList status;
    const ExportRequest r = request(ImportExportMode::ExportContacts, QStringLiteral("f.csv"), &status);
    ContactsExport::ExportContactstoCSV(db(), r);

    // What a spreadsheet reads: no cell begins with a formula's character.
    const QString text = QString::fromUtf8(fileBytes(r.file));
    // The last value is left out on purpose: '=1+1 is exactly how the first value, =1+1, is
    // written, so the file rightly contains it.
    for (const QString& h : hostile.mid(0, hostile.size() - 1))
        EXPECT_FALSE(text.contains(u'"' + h + u'"')) << "written as it stands: " << h.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"'=1+1\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"''=1+1\"")));
    EXPECT_EQ(status.first(), QStringLiteral("Exporting =1+1")) << "the status box names the contact as it is";

    // What the program's own import reads: every value as it was stored.
    const ImportFileContent back = ImportFileReader::readFile(r.file, FieldSeparator::Comma);
    // The eight contacts from the loop and the one whose name is a formula.
    ASSERT_EQ(back.records.size(), hostile.size() + 1);
    EXPECT_EQ(back.records.at(0).values.at(0), hostile.first());
    for (int i = 0; i < hostile.size(); ++i) {
        const QStringList& v = back.records.at(i + 1).values;
        EXPECT_EQ(v.at(33), hostile[i]) << "Company of " << v.at(0).toStdString();
        EXPECT_EQ(v.at(36), hostile[i]) << "Comments of " << v.at(0).toStdString();
    }
}

TEST_P(ExportTest, BothExportsAreReadableByTheirOwnerOnly)
{
    addContact(3, QStringLiteral("Ann"));
    // The usual mask, which leaves a new file readable by everybody.
    struct Mask {
        // Sets the mask and keeps the old one in a single step. The destructor restores it even
        // when a failed assertion leaves the test early, so later tests do not run under a changed
        // mask.
        mode_t before = ::umask(022);
        ~Mask() { ::umask(before); }
    } mask;
    QStringList status;
    const ExportRequest contacts = request(ImportExportMode::ExportContacts, QStringLiteral("c.csv"), &status);
    QFile old(contacts.file);   // replacing a file everybody could read
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // The old file has mode 0644. An export that took over the permissions of the file it replaces
    // would fail the check below, while the ledger files cover the case of a new file.
    ASSERT_TRUE(QFile::setPermissions(contacts.file, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ContactsExport::ExportContactstoCSV(db(), contacts);
    const QList<ExportRequest> ledgers = {request(ImportExportMode::LedgerToCsv, QStringLiteral("l.csv"), &status),
                                          request(ImportExportMode::LedgerToQuickbooks, QStringLiteral("l.iif"), &status)};
    for (const ExportRequest& l : ledgers)
        LedgerExport::ExportBilling(db(), l);
    for (const QString& path : {contacts.file, ledgers[0].file, ledgers[1].file}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        // The mask drops the file type bits and keeps the permissions: read and write for the
        // owner, nothing for the group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << QFileInfo(path).fileName().toStdString();
    }
}

// Tests written with TEST_P run only once their fixture has been instantiated, so without this
// line the database tests above would not be run.
TAVRELL_BOTH_ENGINES(ExportTest);

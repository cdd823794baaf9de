// The invoice forms' loader on both engines: one row per charge, the
// account activity of each bill from its own account, the window between
// the previous Invoice and the bill (each activity row on one bill only).
#include "OfficeDictionary.h"
#include "billing/BillingLookups.h"
#include "catalog/RptContainer.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/InvoiceType.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/InvoiceLoader.h"
#include "support/DbFixture.h"

#include <QMap>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;
using tavrell::catalog::RptContainer;

namespace {

// Works on rows written straight into clients, files, invoice and charges, which LoadInvoiceData
// then reads back into an RptContainer. Each test enters only the rows it needs, and the order of
// entry matters: a later insert gets a higher id, and that is how the loader tells what was
// entered before a bill on the bill's own day.
class InvoiceLoaderTest : public DbTest {
protected:
    bench::OfficeDictionary office;
    ReportFieldMaps maps;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be asked
        // for here before anything more is set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        maps.build(office.dd, office.sources);
    }
    // The owner goes into clients.userid, which is what BillsOfHiddenOwnersAreNotRead filters on.
    // The account number is built from the client's name, so "Ada" gets B-Ada.
    qint32 account(const char* client, int owner = 5)
    {
        const auto contact = db().insertReturningKey("INSERT INTO clients (userid, Name) VALUES (?, ?)",
                                                     {owner, QString::fromLatin1(client)});
        return qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum, Type) VALUES (3, ?, ?, 1)",
                                              {contact, QStringLiteral("B-") + QString::fromLatin1(client)}));
    }
    // Bills and activity share the invoice table and differ only in type. The amount is stored as
    // given, without a sign for its type: a payment of 100 is stored as 100, and the minus the
    // tests expect comes from the loader.
    qint32 row(qint32 acc, InvoiceType type, const QDate& day, int units, const char* memo = "")
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO invoice (accid, type, date, Total, theText, INumber) VALUES (?, ?, ?, ?, ?, ?)",
            {acc, int(type), day.startOfDay(), QVariant::fromValue(Currency::fromUnits(units)),
             QString::fromLatin1(memo), QStringLiteral("N%1").arg(units)}));
    }
    // The charge hangs on its bill through iid. Its date is fixed at 1 May 2026, whatever day the
    // bill has.
    void charge(qint32 acc, qint32 bill, const char* text, int units)
    {
        db().Execute("INSERT INTO charges (accid, iid, Type, date, total, descrip, billable) VALUES (?, ?, 0, ?, ?, ?, 0)",
                     {acc, bill, QDate(2026, 5, 1).startOfDay(), QVariant::fromValue(Currency::fromUnits(units)),
                      QString::fromLatin1(text)});
    }
    // Holds pointers to the fixture's database and field maps, so it is good only while the
    // fixture lives. Everyone's bills are visible unless a test narrows its own copy.
    RecordLoaderContext context()
    {
        return {.db = &db(), .maps = &maps, .visibility = Visibility::everyone(), .userId = 0};
    }
    // Call before LoadInvoiceData, as the fields asked for are what the tests read back. None of
    // them asks for invoice.id, yet they read it: the loader has to supply that column by itself.
    static void columns(RptContainer& rc, std::initializer_list<const char*> names)
    {
        for (const char* c : names)
            rc.AddField(QString::fromLatin1(c));
    }
    /// Per bill id, its activity memo lines.
    static QMap<int, QString> memos(RptContainer& rc)
    {
        // A bill with several charges has several rows, and insert replaces the value of an
        // existing key, so the text of the bill's last row is kept. The walk leaves the container
        // at its end; a caller reading on has to go back with MoveFirst.
        QMap<int, QString> byBill;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            byBill.insert(rc.Cols("invoice.id").toInt(), rc.Cols("activity.theText").toString());
        return byBill;
    }
    // Expected amounts go through the field formatter, so a test fixes the number and its sign
    // without spelling out the currency format.
    static QString amount(int units)
    {
        return FormatFieldValue(QVariant::fromValue(Currency::fromUnits(units)), FieldType::Currency, -1, true);
    }
};
TAVRELL_BOTH_ENGINES(InvoiceLoaderTest);

// Both bills have the same day and are loaded in one call, so dates alone could not keep the
// payments apart: a window without the account would put Ada's payment on Bob's bill too.
TEST_P(InvoiceLoaderTest, EachBillListsItsOwnAccountsActivity)
{
    const qint32 first = account("Ada");
    const qint32 second = account("Bob");
    const qint32 billA = row(first, InvoiceType::Invoice, QDate(2026, 5, 1), 300);
    const qint32 billB = row(second, InvoiceType::Invoice, QDate(2026, 5, 1), 400);
    row(first, InvoiceType::Payment, QDate(2026, 4, 2), 100, "Ada pays");
    row(second, InvoiceType::Payment, QDate(2026, 4, 3), 50, "Bob pays");
    RptContainer rc;
    columns(rc, {"activity.Date", "activity.theText", "activity.Total", "clientswithaddresses.Name"});
    ASSERT_TRUE(LoadInvoiceData(rc, {billA, billB}, context()));
    const auto lines = memos(rc);
    EXPECT_EQ(lines.value(billA), "Payment - Ada pays");
    EXPECT_EQ(lines.value(billB), "Payment - Bob pays");
    // Each row is recognised by its bill id, so the order in which the loader returns the two
    // bills does not matter.
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
        const bool ada = rc.Cols("invoice.id").toInt() == billA;
        EXPECT_EQ(rc.Cols("activity.Total").toString(), amount(ada ? -100 : -50));
        EXPECT_EQ(rc.Cols("clientswithaddresses.Name").toString(), ada ? "Ada" : "Bob");
    }
}

TEST_P(InvoiceLoaderTest, ActivityWindowRunsFromThePreviousInvoicesDay)
{
    const qint32 acc = account("Ada");
    // Entered in the order A, C, B: ids do not follow the dates.
    const qint32 a = row(acc, InvoiceType::Invoice, QDate(2026, 5, 1), 10);
    const qint32 c = row(acc, InvoiceType::Invoice, QDate(2026, 6, 1), 30);
    const qint32 b = row(acc, InvoiceType::Invoice, QDate(2026, 4, 20), 20);
    // An Estimate is neither a bill that ends a window nor activity. If it started a new window on
    // 20 May, C would lose the refund of the 15th; if it were activity, C would show a third line.
    row(acc, InvoiceType::Estimate, QDate(2026, 5, 20), 99);
    // B has no earlier Invoice, so its window is open at the start and reaches back to January.
    row(acc, InvoiceType::OpeningBalance, QDate(2026, 1, 1), 250, "start");
    row(acc, InvoiceType::Payment, QDate(2026, 4, 20), 1, "on B's day");
    row(acc, InvoiceType::Payment, QDate(2026, 5, 1), 2, "on A's day");
    row(acc, InvoiceType::Refund, QDate(2026, 5, 15), 3, "mid-May");
    // Dated after the last bill, so it belongs to none of the three.
    row(acc, InvoiceType::Payment, QDate(2026, 6, 5), 4, "after C");
    RptContainer rc;
    columns(rc, {"activity.theText"});
    ASSERT_TRUE(LoadInvoiceData(rc, {a, b, c}, context()));
    const auto lines = memos(rc);
    struct Case { const char* name; qint32 bill; QString expected; };
    const Case cases[] = {
        // The payments were entered after every bill: one on a bill's day
        // is after that bill, on the next one.
        {"B, the first Invoice by date", b, "Opening Balance - start"},
        {"A, after B", a, "Payment - on B's day"},
        {"C, after A", c, "Payment - on A's day\r\nRefund - mid-May"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(lines.value(k.bill), k.expected) << k.name << ": " << lines.value(k.bill).toStdString();
    // The stored previous balance is read by the same rule.
    EXPECT_EQ(billing::GetPrevInvoiceID(db(), acc, c, QDate(2026, 6, 1)), a);
    // B has the higher id but the earlier day, 20 April against 1 May: the day is compared before
    // the id.
    EXPECT_EQ(billing::GetPrevInvoiceID(db(), acc, a, QDate(2026, 5, 1)), b);
}

// A bill stores the balance of what was entered before it: a payment entered
// after it on its day is listed on the next bill, not on this one, or the
// lines of the form no longer add up to its "New Balance"; one entered after
// the previous bill on that bill's day is listed here, not lost.
TEST_P(InvoiceLoaderTest, OnABillsDayTheActivityEnteredBeforeItIsOnIt)
{
    const qint32 acc = account("Ada");
    // The first bill of the account. The payment of its day is entered after it and nothing comes
    // before, so its activity must come out empty.
    const qint32 last = row(acc, InvoiceType::Invoice, QDate(2026, 3, 1), 500);
    row(acc, InvoiceType::Payment, QDate(2026, 3, 1), 200, "after the last bill");
    row(acc, InvoiceType::Payment, QDate(2026, 5, 1), 100, "before the bill");
    const qint32 bill = row(acc, InvoiceType::Invoice, QDate(2026, 5, 1), 276);
    // Same day as the bill but a higher id, which moves it to the bill of 1 June.
    row(acc, InvoiceType::PaymentFromRetainer, QDate(2026, 5, 1), 3000, "after the bill");
    const qint32 next = row(acc, InvoiceType::Invoice, QDate(2026, 6, 1), 40);
    RptContainer rc;
    columns(rc, {"activity.theText", "activity.Total"});
    ASSERT_TRUE(LoadInvoiceData(rc, {last, bill, next}, context()));
    QMap<int, QString> totals;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        totals.insert(rc.Cols("invoice.id").toInt(), rc.Cols("activity.Total").toString());
    const auto lines = memos(rc);
    EXPECT_EQ(lines.value(last), "");
    EXPECT_EQ(lines.value(bill), "Payment - after the last bill\r\nPayment - before the bill");
    // Amounts are joined in the same order as the memo lines, so the two columns stay level on the
    // form.
    EXPECT_EQ(totals.value(bill), amount(-200) + "\r\n" + amount(-100));
    EXPECT_EQ(lines.value(next), "Payment from Retainer  - after the bill");
}

// One entry of each activity type, all on a single bill. The units are stored positive and `shown`
// holds the sign expected on the form: a payment of 100 shows as -100, a debit adjustment of 40
// stays 40. An empty memo still keeps its prefix and its line.
TEST_P(InvoiceLoaderTest, LinesPrefixesAndSigns)
{
    const qint32 acc = account("Ada");
    struct Case { InvoiceType type; const char* memo; int units; QString line; int shown; };
    const Case cases[] = {
        {InvoiceType::Payment, "cheque", 100, "Payment - cheque", -100},
        {InvoiceType::PaymentFromRetainer, "May", 60, "Payment from Retainer  - May", -60},
        {InvoiceType::AdjustmentCredit, "", 7, "Adjustment(Credit) - ", -7},
        {InvoiceType::AdjustmentDebit, "fix", 40, "Adjustment(Debit) - fix", 40},
        {InvoiceType::Refund, "back", 8, "Refund - back", -8},
        {InvoiceType::FinanceCharge, "late", 5, "Finance Charge - late", -5},
        {InvoiceType::OpeningBalance, "open", 250, "Opening Balance - open", 250},
    };
    QDate day(2026, 3, 1);
    QStringList lines;
    QStringList amounts;
    for (const Case& c : cases) {
        row(acc, c.type, day, c.units, c.memo);
        // A day apart, the entries have a fixed order, 1 to 7 March, all before the bill of 1
        // April and with no earlier bill to cut them off.
        day = day.addDays(1);
        lines << c.line;
        amounts << amount(c.shown);
    }
    const qint32 bill = row(acc, InvoiceType::Invoice, QDate(2026, 4, 1), 500);
    RptContainer rc;
    columns(rc, {"activity.theText", "activity.Total", "activity.Date"});
    ASSERT_TRUE(LoadInvoiceData(rc, {bill}, context()));
    // Read without MoveFirst: a bill without charges gives one row, and the load leaves the
    // container on it.
    EXPECT_EQ(rc.Cols("activity.theText").toString(), lines.join("\r\n"));
    EXPECT_EQ(rc.Cols("activity.Total").toString(), amounts.join("\r\n"));
    // Only the number of dates is checked, one for each activity line, not their format.
    EXPECT_EQ(rc.Cols("activity.Date").toString().split("\r\n").size(), lines.size());
}

// Three charges give three rows, each repeating the bill's whole activity; a bill without charges
// still gets one row, or it would be missing from the printed forms.
TEST_P(InvoiceLoaderTest, OneRowPerChargeOrOneForABillWithout)
{
    const qint32 acc = account("Ada");
    const qint32 charged = row(acc, InvoiceType::Invoice, QDate(2026, 5, 1), 300);
    const qint32 bare = row(acc, InvoiceType::Invoice, QDate(2026, 6, 1), 10);
    for (const char* text : {"one", "two", "three"})
        charge(acc, charged, text, 100);
    row(acc, InvoiceType::Payment, QDate(2026, 4, 2), 100, "pays");
    RptContainer rc;
    columns(rc, {"charges.descrip", "activity.theText"});
    ASSERT_TRUE(LoadInvoiceData(rc, {charged, bare}, context()));
    QMap<int, QStringList> charges;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
        charges[rc.Cols("invoice.id").toInt()] << rc.Cols("charges.descrip").toString();
        if (rc.Cols("invoice.id").toInt() == charged) {
            EXPECT_EQ(rc.Cols("activity.theText").toString(), "Payment - pays");
        }
    }
    QStringList three = charges.value(charged);
    // The order of the charges is not part of the test. Sorted as text they read one, three, two.
    three.sort();
    EXPECT_EQ(three, (QStringList{"one", "three", "two"}));
    // One empty description, not an empty list: the row is there but has no charge.
    EXPECT_EQ(charges.value(bare), QStringList{""});
    RptContainer none;
    columns(none, {"charges.descrip"});
    // No bill has this id, and a load that finds nothing returns false.
    EXPECT_FALSE(LoadInvoiceData(none, {bare + 100}, context()));
}

TEST_P(InvoiceLoaderTest, BillsOfHiddenOwnersAreNotRead)
{
    const qint32 mine = account("Ada", 5);
    const qint32 theirs = account("Cy", 6);
    const qint32 myBill = row(mine, InvoiceType::Invoice, QDate(2026, 5, 1), 1);
    row(theirs, InvoiceType::Invoice, QDate(2026, 5, 1), 2);
    RptContainer rc;
    columns(rc, {"clientswithaddresses.Name"});
    RecordLoaderContext c = context();
    c.visibility = Visibility::owners({5});
    // With no ids given the load takes the bills the visibility lets through: two are stored, and
    // only that of owner 5 comes back.
    ASSERT_TRUE(LoadInvoiceData(rc, {}, c));
    EXPECT_EQ(rc.RecordCount(), 1);
    EXPECT_EQ(rc.Cols("invoice.id").toInt(), myBill);
}

// Runs once and without a database, on PreviousInvoiceOf alone. The list is in no order and holds
// the bill itself, which must not be found as its own predecessor. Bill 13 shares 1 June with 11
// and so follows it; 99, not in the list, follows 13. Zero means there is no earlier bill.
TEST(InvoiceActivity, PreviousInvoiceByDayThenId)
{
    auto bill = [](qint32 id, const QDate& day) {
        InvoiceActivityRow r;
        r.id = id;
        r.accountId = 1;
        r.date = day.startOfDay();
        return r;
    };
    const QList<InvoiceActivityRow> invoices = {bill(10, {2026, 5, 1}), bill(12, {2026, 4, 20}),
                                                bill(11, {2026, 6, 1}), bill(13, {2026, 6, 1})};
    struct Case { const char* name; InvoiceActivityRow bill; qint32 expected; };
    const Case cases[] = {
        {"C after A", invoices.at(2), 10},
        {"A after B", invoices.at(0), 12},
        {"B first", invoices.at(1), 0},
        {"second bill of C's day", invoices.at(3), 11},
        {"a new bill of C's day", bill(99, {2026, 6, 1}), 13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviousInvoiceOf(invoices, c.bill), c.expected) << c.name;
}

} // namespace

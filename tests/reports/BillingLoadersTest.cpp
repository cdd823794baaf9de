// The billing ledger loaders of report runs, on both engines: which bills,
// payments, charges and budgets each lists, their amounts to the cent, the
// income shares worked out exactly, owners and the kept cursors.
#include "OfficeDictionary.h"
#include "catalog/RptContainer.h"
#include "billing/BillingCodes.h"
#include "foundation/DBase.h"
#include "foundation/InvoiceType.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/BillingLoaders.h"
#include "support/DbFixture.h"

#include <QMap>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;
using tavrell::catalog::RptContainer;

namespace {

QVariant amountOf(const char* text)
{
    return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text)));
}

// Anything that is not a Currency comes out in angle brackets, so a 40 held as a double gives <40>
// and fails a comparison with 40.00. A column that lost its money type shows up that way.
QString cents(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Currency>() ? value.value<Currency>().toString(2)
                                                               : QStringLiteral("<%1>").arg(value.toString());
}

// day1 and day2 lie inside the period below and outside lies seven months before it. Bills and
// charges default to day1 and applied payments to day2, so a row made without a date falls inside
// the period.
const QDate day1(2026, 1, 10);
const QDate day2(2026, 2, 10);
const QDate outside(2025, 6, 1);
const QDateTime periodStart(QDate(2026, 1, 1), QTime(0, 0));
const QDateTime periodEnd(QDate(2026, 3, 31), QTime(0, 0));

// Gives each test two billing accounts whose contacts have different owners, 5 and 6, so that a
// filter by owner has something to keep and something to drop. A test adds rows through the
// helpers, asks for columns in an RptContainer, calls a loader with context(), and reads the
// container back with rows().
class BillingLoadersTest : public DbTest {
protected:
    bench::OfficeDictionary office;
    ReportFieldMaps maps;
    qint32 acc5 = 0; // billing account of a contact of owner 5
    qint32 acc6 = 0; // of owner 6
    QStringList notes;

    // A skip or fatal failure in the base class only returns from its own SetUp, so the state is
    // checked here before anything is inserted.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        maps.build(office.dd, office.sources);
        acc5 = account("Ada", 5, "B-5");
        acc6 = account("Cy", 6, "B-6");
    }
    // The account belongs to a client through ownerid, and the client to an employee through
    // userid. The owner that a Visibility or a userId filters by is thus two steps away: B-5 leads
    // to Ada and from her to 5.
    qint32 account(const char* name, int owner, const char* number)
    {
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid, Name) VALUES (?, ?)",
                                                       {owner, QString::fromLatin1(name)});
        return qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum) VALUES (3, ?, ?)",
                                              {contact, QString::fromLatin1(number)}));
    }
    qint32 bill(qint32 acc, InvoiceType type, const char* number, const char* total, const QDate& date = day1)
    {
        return qint32(db().insertReturningKey("INSERT INTO invoice (accid, type, INumber, Total, date) VALUES (?, ?, ?, ?, ?)",
                                              {acc, int(type), QString::fromLatin1(number), amountOf(total), date}));
    }
    // The paid parts are QVariants so that a test can store NULL, which has to count as zero in
    // the sums. The date goes into datepaid, and that column decides whether a payment's
    // distribution or an income share falls in the period, not the date of the bill.
    void apply(qint32 payment, qint32 invoice, const QVariant& serv, const QVariant& exp, const QVariant& interest,
               const QDate& date = day2)
    {
        db().Execute("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid, datepaid) VALUES (?, ?, ?, ?, ?, ?)",
                     {payment, invoice, serv, exp, interest, date});
    }
    // The code is made from the amount, so a charge of 3 can be picked out as C3 as long as no two
    // charges of a test share a total. An iid of 0 leaves the charge on no bill.
    qint32 charge(qint32 acc, int type, qint32 iid, const char* total, int user = 5, const QDate& date = day1)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO charges (accid, type, iid, total, userid, date, billable, code) VALUES (?, ?, ?, ?, ?, ?, 0, ?)",
            {acc, type, iid, amountOf(total), user, date, QStringLiteral("C%1").arg(total)}));
    }
    // By default every owner is visible and the run is for no one in particular, so a test passes
    // only the restriction it is about. The context points into the fixture and its note callback
    // captures this, so it must not outlive the fixture.
    RecordLoaderContext context(const Visibility& visibility = Visibility::everyone(), qint32 userId = 0)
    {
        return {.db = &db(),
                .maps = &maps,
                .visibility = visibility,
                .userId = userId,
                .employeeName = [](int id) { return QStringLiteral("User %1").arg(id); },
                .note = [this](const QString& message) { notes << message; }};
    }
    static void columns(RptContainer& rc, std::initializer_list<const char*> names)
    {
        for (const char* c : names)
            rc.AddField(QString::fromLatin1(c));
    }
    /// Each row's `values` columns (amounts to the cent), keyed by the row's `key`.
    static QMap<QString, QStringList> rows(RptContainer& rc, const char* key, std::initializer_list<const char*> values)
    {
        // QMap sorts by key, which frees the comparisons from the order in which an engine returns
        // rows. A key that occurs twice keeps only its last row, so the key column has to be
        // unique among the expected rows. With no values asked for, just the keys are compared.
        QMap<QString, QStringList> out;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QStringList cells;
            for (const char* v : values) {
                const QVariant cell = rc.Cols(QString::fromLatin1(v));
                cells << (cell.metaType() == QMetaType::fromType<Currency>() ? cents(cell) : cell.toString());
            }
            out.insert(rc.Cols(QString::fromLatin1(key)).toString(), cells);
        }
        return out;
    }
};
TAVRELL_BOTH_ENGINES(BillingLoadersTest);

TEST_P(BillingLoadersTest, OpenInvoicesAreThoseWithAnythingLeftToPay)
{
    const qint32 payment = bill(acc5, InvoiceType::Payment, "P-1", "500");
    const qint32 paidInFull = bill(acc5, InvoiceType::Invoice, "paid in full", "100");
    // Two payments settle this bill between them: 60 + 0 + 0, then 30 + 10 with no interest
    // stored, 100 in all. It drops out of the listing only if the rows are added up, expenses
    // count beside services, and the NULL is taken as zero.
    apply(payment, paidInFull, amountOf("60"), amountOf("0"), amountOf("0"));
    apply(payment, paidInFull, amountOf("30"), amountOf("10"), QVariant());
    apply(payment, bill(acc5, InvoiceType::Invoice, "part paid", "100"), amountOf("60"), QVariant(), QVariant());
    bill(acc5, InvoiceType::Invoice, "unpaid", "100");
    apply(payment, bill(acc5, InvoiceType::Invoice, "one cent short", "100"), amountOf("99.99"), QVariant(), QVariant());
    // A filter on the rounded balance of 0.00 would drop this bill, so the listing has to compare
    // the full amounts.
    apply(payment, bill(acc5, InvoiceType::Invoice, "a tenth of a cent", "100"), amountOf("99.999"), QVariant(), QVariant());
    bill(acc5, InvoiceType::Estimate, "estimate", "70");
    bill(acc5, InvoiceType::Invoice, "before the period", "100", outside);

    RptContainer rc;
    columns(rc, {"openinvoices.INumber", "openinvoices.Total", "openinvoices.paid", "openinvoices.balancedue"});
    ASSERT_TRUE(LoadARTransactionsData(rc, {}, ARListing::OpenInvoices, periodStart, periodEnd, context()));
    const QMap<QString, QStringList> expected = {
        {"part paid", {"100.00", "60.00", "40.00"}},
        {"unpaid", {"100.00", "0.00", "100.00"}},
        {"one cent short", {"100.00", "99.99", "0.01"}},
        {"a tenth of a cent", {"100.00", "100.00", "0.00"}}, // 0.001 is still owed, shown to the cent
    };
    // The whole map is compared, so a row that does not belong, such as the estimate or the
    // payment itself, fails the test by being there.
    EXPECT_EQ(rows(rc, "openinvoices.INumber", {"openinvoices.Total", "openinvoices.paid", "openinvoices.balancedue"}),
              expected);

    RptContainer all;
    columns(all, {"openinvoices.INumber"});
    ASSERT_TRUE(LoadARTransactionsData(all, {}, ARListing::OpenInvoices, {}, periodEnd, context()));
    EXPECT_TRUE(rows(all, "openinvoices.INumber", {}).contains("before the period")) << "a blank start: from the beginning";
}

TEST_P(BillingLoadersTest, ReceivableListsByModeItemsAndOwners)
{
    // Each bill is numbered with the code of its type, so the expected lists below read as type
    // codes, T0 being the invoice.
    for (InvoiceType type : {InvoiceType::Invoice, InvoiceType::Payment, InvoiceType::PaymentFromRetainer,
                             InvoiceType::Estimate, InvoiceType::Sale, InvoiceType::Refund, InvoiceType::FinanceCharge})
        bill(acc5, type, QStringLiteral("T%1").arg(int(type)).toLatin1().constData(), "10");
    bill(acc6, InvoiceType::Invoice, "other", "10");

    // An empty ids means no narrowing by account. v is what the user may see and user is the owner
    // the run is for; both apply together, so a run for owner 6 with only owner 5 visible lists
    // nothing and the loader returns false.
    struct Case { const char* name; ARListing mode; const char* alias; QList<qint32> ids; Visibility v; qint32 user; QStringList expected; };
    const Case cases[] = {
        {"invoice list", ARListing::Invoices, "invoice", {}, Visibility::everyone(), 0, {"T0", "other"}},
        {"transactions", ARListing::Transactions, "billtrans", {acc5}, Visibility::everyone(), 0,
         {"T0", "T1", "T2", "T3", "T7", "T8", "T9"}},
        {"payments", ARListing::Payments, "payments", {}, Visibility::everyone(), 0, {"T1", "T2", "T7"}},
        {"invoices of owner 6 by the run", ARListing::Invoices, "invoice", {}, Visibility::everyone(), 6, {"other"}},
        {"invoices the user sees", ARListing::Invoices, "invoice", {}, Visibility::owners({5}), 0, {"T0"}},
        {"run for an unseen owner", ARListing::Invoices, "invoice", {}, Visibility::owners({5}), 6, {}},
    };
    for (const Case& c : cases) {
        RptContainer rc;
        const QByteArray number = QByteArray(c.alias) + ".INumber";
        columns(rc, {number.constData(), "billing.accnum"});
        const bool added = LoadARTransactionsData(rc, c.ids, c.mode, periodStart, periodEnd, context(c.v, c.user));
        EXPECT_EQ(rows(rc, number.constData(), {}).keys(), c.expected) << c.name;
        EXPECT_EQ(added, !c.expected.isEmpty()) << c.name;
    }
}

TEST_P(BillingLoadersTest, ChargesByBillPendingKindAndTheEmployeeWhoRecordedThem)
{
    // What the iid leads to decides the group: a charge on an invoice is billed, one with iid 0 is
    // pending, and one on an estimate is neither. C5 therefore appears only when both flags are
    // set.
    const qint32 invoice = bill(acc5, InvoiceType::Invoice, "I", "0");
    const qint32 estimate = bill(acc5, InvoiceType::Estimate, "E", "0");
    charge(acc5, 0, invoice, "1");   // billed hours
    charge(acc5, 3, invoice, "2");   // billed expense
    charge(acc5, 0, 0, "3");         // pending hours
    charge(acc5, 3, 0, "4");         // pending expense
    charge(acc5, 1, estimate, "5");  // on an estimate
    charge(acc5, 0, 0, "6", 7);      // pending, recorded by employee 7
    charge(acc5, 0, 0, "7", 5, outside);

    // Expenses keeps the charges of type 3, and ProductsAndServices leaves those of type 0 here.
    // Visibility goes by who recorded the charge: C6 was recorded by employee 7 and is dropped,
    // although its account belongs to the visible owner 5.
    struct Case { const char* name; bool billed, pending; ChargeListing kind; Visibility v; QStringList expected; };
    const Case cases[] = {
        {"detail", true, true, ChargeListing::All, Visibility::everyone(), {"C1", "C2", "C3", "C4", "C5", "C6"}},
        {"billed", true, false, ChargeListing::All, Visibility::everyone(), {"C1", "C2"}},
        {"billed expenses", true, false, ChargeListing::Expenses, Visibility::everyone(), {"C2"}},
        {"billed products", true, false, ChargeListing::ProductsAndServices, Visibility::everyone(), {"C1"}},
        {"pending", false, true, ChargeListing::All, Visibility::everyone(), {"C3", "C4", "C6"}},
        {"pending expenses", false, true, ChargeListing::Expenses, Visibility::everyone(), {"C4"}},
        {"pending products", false, true, ChargeListing::ProductsAndServices, Visibility::everyone(), {"C3", "C6"}},
        {"employee 7 unseen", true, true, ChargeListing::All, Visibility::owners({5, 6}), {"C1", "C2", "C3", "C4", "C5"}},
    };
    for (const Case& c : cases) {
        RptContainer rc;
        columns(rc, {"charges.Code", "charges.Total", "chargesinvoice.INumber"});
        LoadChargesData(rc, {acc5}, c.billed, c.pending, c.kind, periodStart, periodEnd, context(c.v));
        EXPECT_EQ(rows(rc, "charges.Code", {}).keys(), c.expected) << c.name;
    }
    RptContainer rc;
    columns(rc, {"charges.Code", "charges.Total", "chargesinvoice.INumber"});
    LoadChargesData(rc, {}, true, true, ChargeListing::All, periodStart, periodEnd, context());
    const auto detail = rows(rc, "charges.Code", {"charges.Total", "chargesinvoice.INumber"});
    EXPECT_EQ(detail.value("C2"), QStringList({"2.00", "I"}));
    EXPECT_EQ(detail.value("C3"), QStringList({"3.00", ""})) << "a pending charge has no bill";
    EXPECT_EQ(rc.RSCount(), 0) << "Charges Detail keeps no cursor";
}

TEST_P(BillingLoadersTest, BudgetDifferencesAreExactAndEmployeeBudgetsOnlyOfSeenEmployees)
{
    auto budget = [this](int type, qint32 parent, const QVariant& start, const QVariant& end, const char* tottot,
                         const char* totexp) {
        db().Execute("INSERT INTO budgets (type, parentid, Start, \"end\", tottot, totexp) VALUES (?, ?, ?, ?, ?, ?)",
                     {type, parent, start, end, amountOf(tottot), amountOf(totexp)});
    };
    charge(acc5, 3, 0, "620.01", 5, day1);
    charge(acc5, 0, 0, "100", 5, outside);
    // A difference is what was charged less what was budgeted: 620.01 - 1000 = -379.99 in BD00 and
    // 620.01 - 500 = 120.01 in BD02. The charge of 100 is older than the budget's start; counting
    // it would make BD00 -279.99.
    budget(0, acc5, QDate(2026, 1, 1), QDate(2026, 3, 31), "1000", "500");
    budget(0, acc6, QVariant(), QVariant(), "250", "0");
    // A budget of type 1 has an employee as parent and is compared with the charges that employee
    // recorded. Without dates both charges of employee 5 count, 620.01 + 100 - 700 = 20.01, while
    // employee 8 recorded none and stands at -900.00.
    budget(1, 5, QVariant(), QVariant(), "700", "0");
    budget(1, 8, QVariant(), QVariant(), "900", "0");

    RptContainer rc;
    columns(rc, {"billing.accnum", "accbudgets.BD00", "accbudgets.BD02", "accbudgets.BD22"});
    ASSERT_TRUE(LoadBudgetData(rc, {}, false, context()));
    const QMap<QString, QStringList> expected = {
        {"B-5", {"-379.99", "120.01", "0.00"}},
        {"B-6", {"-250.00", "0.00", "0.00"}},
    };
    EXPECT_EQ(rows(rc, "billing.accnum", {"accbudgets.BD00", "accbudgets.BD02", "accbudgets.BD22"}), expected);
    EXPECT_TRUE(notes.isEmpty()) << notes.join(u'\n').toStdString() << ": unshown differences are dropped quietly";

    struct Case { const char* name; Visibility v; qint32 user; QMap<QString, QStringList> expected; };
    const Case cases[] = {
        {"every employee", Visibility::everyone(), 0, {{"5", {"20.01"}}, {"8", {"-900.00"}}}},
        {"one employee", Visibility::everyone(), 8, {{"8", {"-900.00"}}}},
        {"only the seen", Visibility::owners({5}), 0, {{"5", {"20.01"}}}},
        {"an unseen employee", Visibility::owners({5}), 8, {}},
    };
    for (const Case& c : cases) {
        RptContainer emp;
        columns(emp, {"empbudgets.parentid", "empbudgets.BD00"});
        // The flag switches to employee budgets, where the account list does not narrow: acc6 is
        // passed, yet the charges on acc5 still count towards the 20.01.
        LoadBudgetData(emp, {acc6}, true, context(c.v, c.user));
        EXPECT_EQ(rows(emp, "empbudgets.parentid", {"empbudgets.BD00"}), c.expected) << c.name;
    }
}

TEST_P(BillingLoadersTest, IncomeSharesExactFromTheServicesPaidInThePeriod)
{
    struct Case {
        const char* name;
        const char* services;
        const char* tax;
        int percents[3];
        QList<std::pair<const char*, QDate>> paid;
        QStringList expected; ///< paid, share 1 to 3, unspecified; empty: not listed
    };
    // In split, 400 + 200 = 600 was paid in the period and the 1000 outside is left out. Without
    // its tax part that is 600 * (1000 - 100) / 1000 = 540, of which 50% is 270 and 30% is 162,
    // and 540 - 270 - 162 = 108 stays unspecified. Percentages above a hundred make the rest
    // negative, 100 - 60 - 60 = -20. A bill without services has nothing to divide by and gives
    // zeros.
    const Case cases[] = {
        {"split", "1000", "100", {50, 30, 0}, {{"400", day2}, {"200", day2}, {"1000", outside}},
         {"600.00", "270.00", "162.00", "0.00", "108.00"}},
        {"all tax", "500", "500", {50, 50, 0}, {{"100", day2}}, {"100.00", "0.00", "0.00", "0.00", "0.00"}},
        {"over a hundred", "100", "0", {60, 60, 0}, {{"100", day2}}, {"100.00", "60.00", "60.00", "0.00", "-20.00"}},
        {"no services", "0", "0", {100, 0, 0}, {{"50", day2}}, {"50.00", "0.00", "0.00", "0.00", "0.00"}},
        {"thirds", "3", "0", {33, 33, 33}, {{"1", day2}}, {"1.00", "0.33", "0.33", "0.33", "0.01"}},
        {"paid outside only", "100", "0", {100, 0, 0}, {{"100", outside}}, {}},
    };
    for (const Case& c : cases) {
        // The three slots name employees 5, 6 and 5 on each bill; the repeat in the third matters
        // for the employee listing further down.
        const qint32 id = qint32(db().insertReturningKey(
            "INSERT INTO invoice (accid, type, INumber, services, servtaxamt, alloc1, alloc2, alloc3, percent1, "
            "percent2, percent3, date) VALUES (?, 0, ?, ?, ?, 5, 6, 5, ?, ?, ?, ?)",
            {acc5, QString::fromLatin1(c.name), amountOf(c.services), amountOf(c.tax),
             QVariant::fromValue(Currency::fromUnits(c.percents[0])), QVariant::fromValue(Currency::fromUnits(c.percents[1])),
             QVariant::fromValue(Currency::fromUnits(c.percents[2])), day1}));
        // The payment id is 0, so no payment row stands behind these amounts. The shares come from
        // the applied amounts and their dates alone.
        for (const auto& [amount, date] : c.paid)
            apply(0, id, amountOf(amount), QVariant(), QVariant(), date);
    }
    RptContainer rc;
    // alloc2 holds the employee id 6 and is expected back as User 6, the text that the
    // employeeName callback of context() gives.
    columns(rc, {"feeallocation.INumber", "feeallocation.totservpaid", "feeallocation.feetotal1", "feeallocation.feetotal2",
                 "feeallocation.feetotal3", "feeallocation.unspecifiedamount", "feeallocation.alloc2"});
    ASSERT_TRUE(LoadFeeAllocationData(rc, {}, periodStart, periodEnd, context()));
    const auto got = rows(rc, "feeallocation.INumber",
                          {"feeallocation.totservpaid", "feeallocation.feetotal1", "feeallocation.feetotal2",
                           "feeallocation.feetotal3", "feeallocation.unspecifiedamount", "feeallocation.alloc2"});
    for (const Case& c : cases) {
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(got.contains(c.name)) << c.name;
            continue;
        }
        EXPECT_EQ(got.value(c.name), c.expected + QStringList{"User 6"}) << c.name;
    }

    // Employee 5 is named in the first and third slots: one row, the first slot's share.
    RptContainer emp;
    columns(emp, {"empfeeallocation.INumber", "empfeeallocation.empalloc", "empfeeallocation.empfeetotal"});
    ASSERT_TRUE(LoadEmpFeeAllocationData(emp, periodStart, periodEnd, context(Visibility::everyone(), 5)));
    // The row thirds is the telling one: its third slot has 33% too, so adding up both slots of
    // employee 5 would give 0.66.
    const QMap<QString, QStringList> mine = {
        {"split", {"User 5", "270.00"}},       {"all tax", {"User 5", "0.00"}}, {"over a hundred", {"User 5", "60.00"}},
        {"no services", {"User 5", "0.00"}}, {"thirds", {"User 5", "0.33"}},
    };
    EXPECT_EQ(rows(emp, "empfeeallocation.INumber", {"empfeeallocation.empalloc", "empfeeallocation.empfeetotal"}), mine);
    EXPECT_TRUE(notes.isEmpty()) << notes.join(u'\n').toStdString() << ": no percentage column, no message";

    RptContainer none;
    // Each bill names employee 6 in its second slot, so a search by slot alone would find rows
    // here.
    columns(none, {"empfeeallocation.INumber"});
    EXPECT_FALSE(LoadEmpFeeAllocationData(none, periodStart, periodEnd, context(Visibility::everyone(), 6)))
        << "employee 6's bills are of contacts owner 5 has";
}

TEST_P(BillingLoadersTest, PaymentsDistributionRetainerLedgerAndReceipts)
{
    const qint32 payment = bill(acc5, InvoiceType::Payment, "P", "30");
    for (const char* number : {"I1", "I2", "I3"})
        apply(payment, bill(acc5, InvoiceType::Invoice, number, "10"), amountOf("10"), QVariant(), QVariant());
    // Both the payment and the bill are dated inside the period and only the application is
    // outside, so this row shows which of the dates counts.
    apply(bill(acc5, InvoiceType::Payment, "P-old", "10"), bill(acc5, InvoiceType::Invoice, "I4", "10"), amountOf("10"),
          QVariant(), QVariant(), outside);
    bill(acc5, InvoiceType::Payment, "P-unapplied", "10");

    RptContainer rc;
    columns(rc, {"disburse.id", "payments.INumber", "disburse.invoiceid", "disburse.servpaid"});
    ASSERT_TRUE(LoadPaymentsDistributionData(rc, {acc5}, periodStart, periodEnd, context()));
    // rows() does not fit here: the three rows share one payment number and the map would keep a
    // single one. disburse.invoiceid reads as the bill's number, such as I1, in place of its key.
    QStringList seen;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        seen << rc.Cols(QStringLiteral("payments.INumber")).toString() + u' ' + rc.Cols(QStringLiteral("disburse.invoiceid")).toString()
                    + u' ' + cents(rc.Cols(QStringLiteral("disburse.servpaid")));
    seen.sort();
    EXPECT_EQ(seen, QStringList({"P I1 10.00", "P I2 10.00", "P I3 10.00"}));

    // The amount also serves as the entry's text, which gives rows() a unique key.
    auto funds = [this](qint32 acc, billing::FundsType type, const char* amount) {
        return qint32(db().insertReturningKey("INSERT INTO funds (accid, type, amount, theDate, theText) VALUES (?, ?, ?, ?, ?)",
                                              {acc, int(type), amountOf(amount), day1, QString::fromLatin1(amount)}));
    };
    const qint32 deposit = funds(acc5, billing::FundsType::Deposit, "100");
    const qint32 withdrawal = funds(acc5, billing::FundsType::Withdrawal, "40");
    funds(acc6, billing::FundsType::Deposit, "7");

    RptContainer ledger;
    columns(ledger, {"retainer.theText", "retainer.Amount"});
    ASSERT_TRUE(LoadRetainerLedgerData(ledger, {acc5}, periodStart, periodEnd, context()));
    // A withdrawal is stored as a positive amount and listed as a negative one, 40 as -40.00. The
    // deposit of 7 belongs to the other account and is left out.
    EXPECT_EQ(rows(ledger, "retainer.theText", {"retainer.Amount"}),
              (QMap<QString, QStringList>{{"100", {"100.00"}}, {"40", {"-40.00"}}}));
    // The kept cursor is read again without a query: a new entry does not show.
    funds(acc5, billing::FundsType::Deposit, "1");
    // The container needs its columns again after a Reset. The count below stays at 2, where a new
    // query would find three entries.
    ledger.Reset();
    columns(ledger, {"retainer.theText", "retainer.Amount"});
    ASSERT_TRUE(LoadRetainerLedgerData(ledger, {acc5}, periodStart, periodEnd, context()));
    EXPECT_EQ(ledger.RecordCount(), 2);

    RptContainer receipt;
    columns(receipt, {"retainer.theText", "clientswithaddresses.Name"});
    // Receipts are chosen by the key of the fund entry, not by account, and take no period.
    ASSERT_TRUE(LoadRetainerReceiptData(receipt, {deposit}, context()));
    EXPECT_EQ(rows(receipt, "retainer.theText", {"clientswithaddresses.Name"}),
              (QMap<QString, QStringList>{{"100", {"Ada"}}}));
    RptContainer none;
    columns(none, {"retainer.theText"});
    // A withdrawal gives no receipt. The load after it names a proper deposit, but its contact Ada
    // belongs to owner 5 and only owner 6 is visible.
    EXPECT_FALSE(LoadRetainerReceiptData(none, {withdrawal}, context()));
    EXPECT_FALSE(LoadRetainerReceiptData(none, {deposit}, context(Visibility::owners({6}))));
}

// The share is paid * (services - tax) / services * percent / 100, with only the final result
// rounded: 600 * 900 / 1000 * 50 / 100 = 270.
TEST(ServicesShare, RoundedOnceToCents)
{
    struct Case { const char* name; const char* paid; const char* services; const char* tax; const char* percent; const char* expected; };
    // Half a cent goes away from zero on both sides: 0.005 becomes 0.01 and -0.005 becomes -0.01.
    // In the large case paid times services less tax is about 8.1e21, too big for a 64-bit
    // integer, and a ratio rounded early to a few decimals would be 1 and lose the last unit.
    const Case cases[] = {
        {"whole", "600", "1000", "100", "50", "270.00"},
        {"half a cent up", "0.01", "1", "0", "50", "0.01"},
        {"half a cent down when negative", "-0.01", "1", "0", "50", "-0.01"},
        {"no services", "50", "0", "0", "100", "0.00"},
        {"large amounts", "90000000000", "90000000000", "1", "100", "89999999999.00"},
    };
    for (const Case& c : cases) {
        const Currency got = ServicesShare(*Currency::parse(QString::fromLatin1(c.paid)),
                                           *Currency::parse(QString::fromLatin1(c.services)),
                                           *Currency::parse(QString::fromLatin1(c.tax)),
                                           *Currency::parse(QString::fromLatin1(c.percent)));
        EXPECT_EQ(got.toString(2), QString::fromLatin1(c.expected)) << c.name;
    }
}

} // namespace

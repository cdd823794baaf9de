/*
 * Checks that the two figures kept on a files row, balance and fundsbal, agree with the account's
 * invoice and funds rows as those rows are added, deleted and recomputed. Most tests put rows in,
 * read the stored pair back and compare it with what RecomputeBalances works out. Because a
 * recomputation also writes its result, a stored figure has to be read before it, or a wrong
 * increment would be repaired unseen. The last two tests turn to OpenBillSetup, which creates a
 * missing arrangement row and tells whether the row asked for was there already.
 */
#include "BillingTestData.h"
#include "billing/BillSetup.h"
#include "billing/BillingBalances.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRows.h"
#include "foundation/RecSet.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace tavrell::billing {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of AccountBalances. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const AccountBalances& b, std::ostream* os)
{
    *os << "{balance " << b.receivable.toString(2).toStdString() << ", fundsbal " << b.retainer.toString(2).toStdString()
        << "}";
}
} // namespace tavrell::billing

namespace {

class BillingDataTest : public BillingTest {
protected:
    // Reads the columns as they stand and recomputes nothing, which is what lets a test notice
    // drift. The order in the braces matters: balance fills receivable and fundsbal fills
    // retainer.
    AccountBalances stored(int account)
    {
        return {column("files", "balance", account), column("files", "fundsbal", account)};
    }
    // A transaction recorded as the payment entry records it: the row and its
    // signed change, together.
    int recordTransaction(int account, InvoiceType type, Currency total)
    {
        // addToReceivable throws when no transaction is open, and one commit for both statements
        // keeps the row and its change from being stored apart.
        DBase::Transaction tx(db());
        const int id = invoiceRow(account, type, total);
        // The sign comes from the type, not from the total: 250.75 becomes -250.75 for a payment,
        // 250.75 for an invoice and 0 for an estimate.
        addToReceivable(db(), account, receivableChange(type, total));
        tx.commit();
        return id;
    }
};
TAVRELL_BOTH_ENGINES(BillingDataTest);

TEST_P(BillingDataTest, AnAccountWithoutRowsHasNoBalances)
{
    const int acc = account();
    // These figures have no rows behind them, so the recomputation has something to correct: 12.5
    // and 3 must become zero both in the returned value and in the files row.
    db().Execute("UPDATE files SET balance = ?, fundsbal = ? WHERE id = ?",
                 {bound(money("12.5")), bound(money("3")), acc});
    EXPECT_EQ(RecomputeBalances(db(), acc), AccountBalances{});
    EXPECT_EQ(stored(acc), AccountBalances{});
    // An id without a files row gives zero balances and no exception.
    EXPECT_EQ(RecomputeBalances(db(), acc + 100), AccountBalances{}) << "no such account";
}

TEST_P(BillingDataTest, EachRowMovesTheReceivableByItsTypeAndBackWhenDeleted)
{
    struct Case { const char* name; InvoiceType type; const char* balance; };
    const Case cases[] = {
        {"invoice raises", InvoiceType::Invoice, "250.75"},
        {"estimate leaves", InvoiceType::Estimate, "0"},
        {"time sheet leaves", InvoiceType::TimeSheet, "0"},
        {"sale leaves", InvoiceType::Sale, "0"},
        {"payment lowers", InvoiceType::Payment, "-250.75"},
        {"finance charge raises", InvoiceType::FinanceCharge, "250.75"},
    };
    for (const Case& c : cases) {
        // A new account for each case starts from zero, so the amounts of earlier cases cannot add
        // up or cancel out.
        const int acc = account();
        const int id = recordTransaction(acc, c.type, money("250.75"));
        EXPECT_EQ(stored(acc).receivable, money(c.balance)) << c.name << ": stored";
        EXPECT_EQ(RecomputeBalances(db(), acc).receivable, money(c.balance)) << c.name << ": recomputed";
        EXPECT_TRUE(DeleteInvoiceRow(db(), id, BillCharges::ReturnToPending)) << c.name;
        EXPECT_EQ(stored(acc), AccountBalances{}) << c.name << ": deleted";
        // A second delete reports false and must not undo the change again. For the payment, a
        // repeated reversal would take the balance from 0 to 250.75.
        EXPECT_FALSE(DeleteInvoiceRow(db(), id, BillCharges::ReturnToPending)) << c.name << ": gone already";
        EXPECT_EQ(stored(acc), AccountBalances{}) << c.name << ": a second delete changes nothing";
    }
}

TEST_P(BillingDataTest, RetainerPaymentIsRecordedOnBothSidesAndDeletedFromEither)
{
    struct Case { const char* name; bool fromLedger; };
    for (const Case c : {Case{"deleted from the ledger", true}, Case{"deleted from the bills", false}}) {
        const int acc = account();
        // One call writes a funds row and an invoice row and lowers both figures by the total,
        // here from 0 to -100. The test opens no transaction around it.
        const TiedPayment paid = AddRetainerPayment(db(), acc, QDate(2026, 3, 2), money("100"), "March");
        EXPECT_EQ(stored(acc), (AccountBalances{money("-100"), money("-100")})) << c.name;
        EXPECT_EQ(RecomputeBalances(db(), acc), (AccountBalances{money("-100"), money("-100")})) << c.name;
        auto bills = db().OpenRecordset("SELECT * FROM invoice WHERE id = ?", {paid.invoiceId});
        ASSERT_FALSE(bills->eof()) << c.name;
        EXPECT_EQ(bills->Cols("type").toInt(), int(InvoiceType::PaymentFromRetainer)) << c.name;
        EXPECT_EQ(bills->Cols("Total").value<Currency>(), money("100")) << c.name;
        // The two rows name each other: Tiein of the invoice row holds the funds id, and tiein of
        // the funds row holds the invoice id. Deleting either one must take the other along.
        EXPECT_EQ(bills->Cols("Tiein").toInt(), paid.fundsId) << c.name;
        EXPECT_EQ(bills->Cols("theText").toString(), "March") << c.name;
        EXPECT_EQ(db().scalar("SELECT tiein FROM funds WHERE id = ?", {paid.fundsId}).toInt(), paid.invoiceId) << c.name;

        // The bills side was applied to a bill meanwhile; its application goes with it.
        const int bill = invoiceRow(acc, InvoiceType::Invoice, money("100"));
        // The application is inserted directly and moves no balance. It names two invoice rows:
        // paymentid the payment that is about to go, invoiceid the bill that must stay.
        db().Execute("INSERT INTO disburse (paymentid, invoiceid, servpaid) VALUES (?, ?, ?)",
                     {paid.invoiceId, bill, bound(money("100"))});
        if (c.fromLedger)
            EXPECT_TRUE(DeleteFundsRow(db(), paid.fundsId)) << c.name;
        else
            EXPECT_TRUE(DeleteInvoiceRow(db(), paid.invoiceId, BillCharges::ReturnToPending)) << c.name;
        // The bill of 100 came from invoiceRow, which leaves files.balance alone, so taking back
        // the payment's -100 gives zero. Recomputing at this point would count the bill and give
        // 100 instead.
        EXPECT_EQ(stored(acc), AccountBalances{}) << c.name;
        EXPECT_EQ(count("funds", "accid = ?", {acc}), 0) << c.name;
        EXPECT_EQ(count("invoice", "id = ?", {paid.invoiceId}), 0) << c.name;
        EXPECT_EQ(count("disburse", "paymentid = ?", {paid.invoiceId}), 0) << c.name;
        EXPECT_EQ(count("invoice", "id = ?", {bill}), 1) << c.name << ": the paid bill stays";
    }
}

TEST_P(BillingDataTest, DeletingABillKeepsOrDeletesItsCharges)
{
    const int acc = account();
    for (const BillCharges what : {BillCharges::ReturnToPending, BillCharges::Delete}) {
        const int bill = invoiceRow(acc, InvoiceType::Invoice, money("80"));
        const int billed = charge(acc, ChargeType::Hour, money("80"), QDate(2026, 3, 1), BillableStatus::Billable, bill);
        // The row helper does not touch the balance, so the bill's 80 is put there by hand.
        // Deleting the bill takes 80 off again and must end at zero.
        db().Execute("UPDATE files SET balance = ? WHERE id = ?", {bound(money("80")), acc});
        ASSERT_TRUE(DeleteInvoiceRow(db(), bill, what));
        EXPECT_EQ(stored(acc).receivable, Currency());
        // A pending charge is one whose iid is 0. The charge kept in the first round is still on
        // the account in the second, which is why both checks look it up by its own id.
        if (what == BillCharges::ReturnToPending)
            EXPECT_EQ(count("charges", "id = ? AND iid = 0", {billed}), 1) << "pending again";
        else
            EXPECT_EQ(count("charges", "id = ?", {billed}), 0) << "deleted";
    }
}

TEST_P(BillingDataTest, BalanceMovesOnlyInsideATransaction)
{
    const int acc = account();
    // Both moves refuse to run on their own, since a change committed without its row would leave
    // the stored figure wrong. The refusal comes before anything is written.
    EXPECT_THROW(addToReceivable(db(), acc, money("1")), DbError);
    EXPECT_THROW(addToRetainer(db(), acc, money("1")), DbError);
    EXPECT_EQ(stored(acc), AccountBalances{});
}

TEST_P(BillingDataTest, AMoveOnAnAccountDeletedMeanwhileSaysTheAccountIsGone)
{
    const int acc = account();
    // The id was valid when it was obtained and the row goes afterwards, as when another
    // workstation deletes the account while a payment is being entered.
    db().Execute("DELETE FROM files WHERE id = ?", {acc});
    try {
        (void)AddRetainerPayment(db(), acc, QDate(2026, 3, 2), money("100"), "March");
        ADD_FAILURE() << "a payment was recorded for an account that is gone";
    } catch (const DbError& e) {
        // The text is compared because a move out of range throws DbError as well, and the two
        // causes must stay distinguishable.
        EXPECT_EQ(e.text(), QStringLiteral("This billing account no longer exists."));
    }
    EXPECT_EQ(count("funds") + count("invoice"), 0) << "nothing is stored";

    // A move that does not fit still says so on an account that is there.
    const int kept = account();
    // A retainer payment lowers the retainer by its total, so the negative total below raises it:
    // 1,000 plus 922,337,203,685,477 is beyond what Currency holds. The total by itself still
    // fits, so the refusal comes from the sum.
    db().Execute("UPDATE files SET fundsbal = ? WHERE id = ?", {bound(money("1,000.00")), kept});
    try {
        (void)AddRetainerPayment(db(), kept, QDate(2026, 3, 2), money("-922,337,203,685,477.00"), "March");
        ADD_FAILURE() << "the retainer left the range of money";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), tooLargeAnAmountText());
    }
    EXPECT_EQ(stored(kept).retainer, money("1,000.00"));
}

// Two workstations post payments, each with its relative change, while a
// third keeps recomputing the balance from the rows: no change is lost, and
// the stored figure ends equal to the rows'.
TEST_P(BillingDataTest, IncrementsFromTwoConnectionsSurviveARecomputation)
{
    const int acc = account();
    const int perWriter = 25;
    ConnectionSettings settings = this->settings();
    // Three connections compete for the same files row. A long wait lets each have its turn, where
    // an early timeout would raise DbError and count as a failure.
    settings.busyTimeoutMs = 10000;
    std::atomic<int> failures{0};
    std::atomic<bool> writing{true};
    auto writer = [&] {
        // Each thread opens a connection of its own, so the contention takes place in the database
        // and not on a shared DBase object.
        DBase conn;
        if (!conn.DBInit(settings)) {
            // Failures are counted and checked after the joins. An exception that leaves the
            // function of a std::thread would end the whole program.
            ++failures;
            return;
        }
        try {
            for (int i = 0; i < perWriter; ++i) {
                // The insert and the relative change share a transaction, so a recomputation never
                // counts a row whose change is still to come, which would apply 1.25 twice.
                DBase::Transaction tx(conn);
                conn.Execute("INSERT INTO invoice (accid, type, Total) VALUES (?, ?, ?)",
                             {acc, int(InvoiceType::Payment), bound(money("1.25"))});
                addToReceivable(conn, acc, receivableChange(InvoiceType::Payment, money("1.25")));
                tx.commit();
            }
        } catch (const DbError&) {
            ++failures;
        }
    };
    auto recomputer = [&] {
        DBase conn;
        if (!conn.DBInit(settings)) {
            ++failures;
            return;
        }
        try {
            while (writing) {
                RecomputeBalances(conn, acc);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const DbError&) {
            ++failures;
        }
    };
    std::thread recompute(recomputer);
    std::thread a(writer), b(writer);
    a.join();
    b.join();
    // Cleared only once both writers are done, so the recomputation overlaps all of their work,
    // and before the last join, which would otherwise wait forever.
    writing = false;
    recompute.join();
    ASSERT_EQ(failures.load(), 0);
    const Currency expected = money("-62.5"); // 2 x 25 x 1.25
    // The stored figure is read before the recomputation can correct it. A single lost change
    // would show here as -61.25.
    EXPECT_EQ(stored(acc).receivable, expected);
    EXPECT_EQ(RecomputeBalances(db(), acc).receivable, expected);
}

TEST_P(BillingDataTest, DefaultArrangementMadeFromNothingThenFound)
{
    // The account id plays no part when the default is asked for: -1 is passed, and the row comes
    // back with accid 0.
    BillSetupRow first = OpenBillSetup(db(), -1, BillSetupOf::Default);
    EXPECT_FALSE(first.own) << "created by this call";
    ASSERT_FALSE(first.cursor->eof());
    // The reference is valid only while first holds the cursor.
    RecSet& row = *first.cursor;
    EXPECT_EQ(row.Cols("accid").toInt(), 0);
    // Of the values checked here, only Apr and grace start with something other than zero or off.
    EXPECT_EQ(row.Cols("Apr").value<Currency>(), money("18"));
    EXPECT_EQ(row.Cols("grace").toInt(), 14);
    for (const char* zero : {"SalesTax", "servTax", "range1", "range6", "percent1", "percent7", "discount"})
        EXPECT_EQ(row.Cols(zero).value<Currency>(), Currency()) << zero;
    for (const char* zero : {"due", "Cycle", "times", "billcode"})
        EXPECT_EQ(row.Cols(zero).toInt(), 0) << zero;
    for (const char* off : {"itemize", "latefees", "compound", "household"})
        EXPECT_FALSE(row.Cols(off).toBool()) << off;

    EXPECT_TRUE(OpenBillSetup(db(), -1, BillSetupOf::Default).own) << "the second call finds it";
    EXPECT_EQ(count("billsetup"), 1);
}

TEST_P(BillingDataTest, AnAccountsOwnArrangementCopiesTheDefaultWithItsDiscount)
{
    const int acc = account();
    // The default is the row with accid 0. Its values differ from those a newly made default gets,
    // so a copy can be told from a row made from nothing.
    db().Execute("INSERT INTO billsetup (accid, Apr, grace, discount, percent2, range1, household, Cycle) "
                 "VALUES (0, ?, 10, ?, ?, ?, ?, 2)",
                 {bound(money("12.5")), bound(money("7.25")), bound(money("1.125")), bound(money("250000")), true});

    struct Case { const char* name; BillSetupOf of; bool own; int accid; };
    // The order of the cases matters, since they share one table: the second creates the own row
    // that the third and fourth then find. For InForce, own is false when the default stands in;
    // for the other two it is false when the row had to be made.
    const Case cases[] = {
        {"in force without an own row: the default", BillSetupOf::InForce, false, 0},
        {"own row made from the default", BillSetupOf::AccountsOwn, false, acc},
        {"own row found", BillSetupOf::AccountsOwn, true, acc},
        {"in force with an own row: the own row", BillSetupOf::InForce, true, acc},
        {"the default asked for", BillSetupOf::Default, true, 0},
    };
    for (const Case& c : cases) {
        const BillSetupRow got = OpenBillSetup(db(), acc, c.of);
        EXPECT_EQ(got.own, c.own) << c.name;
        ASSERT_FALSE(got.cursor->eof()) << c.name;
        RecSet& row = *got.cursor;
        EXPECT_EQ(row.Cols("accid").toInt(), c.accid) << c.name;
        EXPECT_EQ(row.Cols("discount").value<Currency>(), money("7.25")) << c.name;
        EXPECT_EQ(row.Cols("percent2").value<Currency>(), money("1.125")) << c.name;
        EXPECT_EQ(row.Cols("range1").value<Currency>(), money("250000")) << c.name;
        EXPECT_EQ(row.Cols("Apr").value<Currency>(), money("12.5")) << c.name;
        EXPECT_TRUE(row.Cols("household").toBool()) << c.name;
        EXPECT_EQ(row.Cols("Cycle").toInt(), int(BillingCycle::Quarterly)) << c.name;
    }
    // The default and one own row: asking for the arrangement in force created nothing, and
    // neither did the repeated call.
    EXPECT_EQ(count("billsetup"), 2);
}

} // namespace

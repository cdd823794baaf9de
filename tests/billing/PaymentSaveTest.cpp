/*
 * Saves payments through SavePayment on a database and reads the tables back, then exercises
 * PaymentApplication by itself in memory. The database tests share one path: bill() or
 * invoiceRow() lays down what is owed, entry() builds a payment, save() stores it under the shared
 * access, and stored(), column() and count() show what reached files, invoice, funds and disburse.
 * An application is the split of a payment over bills, as amounts for services, expenses and
 * interest. The in-memory tests need no connection and address bills by their position in the
 * list, not by id.
 */
#include "BillingTestData.h"
#include "billing/BillingBalances.h"
#include "billing/BillingRefusal.h"
#include "billing/PaymentStore.h"
#include "foundation/DbError.h"
#include "support/RefusedWrites.h"


using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

// Holds one billing account and a user with both modify rights. Tests replace acc and take rights
// away as they go; entry() and save() read these members at the time of the call, so a change acts
// on the next payment built or saved.
class PaymentSaveTest : public BillingTest {
protected:
    void SetUp() override
    {
        BillingTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        access.rights << rightIndex(Right::ModifyInvoicesAndTransactions) << rightIndex(Right::ModifyRetainerTransactions);
        db().setCurrentUserId(5);
        acc = account();
    }
    // Reads the balances kept on the account row itself, not a sum over the transactions, so it
    // shows what the save wrote there.
    AccountBalances stored(int a) { return {column("files", "balance", a), column("files", "fundsbal", a)}; }
    PaymentEntry entry(bool retainer, int type, const char* amount, int id = 0)
    {
        // An id of 0 makes a new payment; the id of a saved one makes the save an edit of that
        // row.
        PaymentEntry e;
        e.retainer = retainer;
        e.id = id;
        e.accountId = acc;
        e.type = type;
        e.date = QDateTime(QDate(2026, 3, 10), QTime());
        e.amount = money(amount);
        e.memo = QStringLiteral("Thank You");
        return e;
    }
    SavedPayment save(const PaymentEntry& e) { return SavePayment(db(), access, e); }
    int bill(const char* services, const char* expenses, const QDate& date)
    {
        // Inserts the invoice row directly and leaves files.balance alone. That is why a bill of
        // 100 paid in full gives a receivable of -100 in the tests below, not 0.
        const Currency s = money(services), x = money(expenses);
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO invoice (accid, type, Total, services, expenses, interest, date, Tiein) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
            {acc, int(InvoiceType::Invoice), bound(s + x), bound(s), bound(x), bound(Currency()), date}));
    }
    static QString a(Currency c) { return c.toString(2); }

    BillingAccess access;
    int acc = 0;
};
TAVRELL_BOTH_ENGINES(PaymentSaveTest);

TEST_P(PaymentSaveTest, AnEditedPaymentMovesTheReceivableByTheChange)
{
    const SavedPayment p = save(entry(false, int(InvoiceType::Payment), "25"));
    EXPECT_EQ(stored(acc), (AccountBalances{money("-25"), Currency()}));
    // The edit must move the balance by the difference: from 25 to 40 is another -15, giving -40.
    // Posting the full amount again would give -65. The next edit, from 40 to 10, moves it back by
    // 30.
    save(entry(false, int(InvoiceType::Payment), "40", p.id));
    EXPECT_EQ(stored(acc).receivable, money("-40"));
    save(entry(false, int(InvoiceType::Payment), "10", p.id));
    EXPECT_EQ(stored(acc).receivable, money("-10"));
    EXPECT_EQ(column("invoice", "Total", p.id), money("10"));
    EXPECT_EQ(count("invoice"), 1);
}

TEST_P(PaymentSaveTest, EachTypeMovesItsBalance)
{
    // The entered amount is 30 in each case; the type decides which balance moves and in which
    // direction.
    struct Case { const char* name; bool retainer; int type; const char* receivable; const char* retainerBalance; };
    const Case cases[] = {
        {"refund", false, int(InvoiceType::Refund), "-30", "0"},
        {"credit", false, int(InvoiceType::AdjustmentCredit), "-30", "0"},
        {"finance charge", false, int(InvoiceType::FinanceCharge), "30", "0"},
        {"debit", false, int(InvoiceType::AdjustmentDebit), "30", "0"},
        {"opening balance", false, int(InvoiceType::OpeningBalance), "30", "0"},
        {"deposit", true, int(FundsType::Deposit), "0", "30"},
        {"withdrawal", true, int(FundsType::Withdrawal), "0", "-30"},
        {"interest", true, int(FundsType::Interest), "0", "30"},
    };
    for (const Case& c : cases) {
        // A fresh account per case starts from zero balances, and it lets the count by accid below
        // see the rows of this case alone.
        acc = account(5, QString::fromLatin1(c.name));
        save(entry(c.retainer, c.type, "30"));
        EXPECT_EQ(stored(acc), (AccountBalances{money(c.receivable), money(c.retainerBalance)})) << c.name;
        // Counts the table of the opposite side: a retainer entry must leave no invoice row, and a
        // receivable entry no funds row.
        EXPECT_EQ(count(c.retainer ? "invoice" : "funds", "accid = ?", {acc}), 0) << c.name << ": no other side";
    }
}

TEST_P(PaymentSaveTest, ARetainerPaymentIsRecordedOnBothSidesFromEitherSide)
{
    struct Case { const char* name; bool retainer; int type; };
    const Case cases[] = {{"payment to receivables", true, int(FundsType::PaymentToReceivable)},
                          {"payment from retainer", false, int(InvoiceType::PaymentFromRetainer)}};
    for (const Case& c : cases) {
        acc = account(5, QString::fromLatin1(c.name));
        const SavedPayment p = save(entry(c.retainer, c.type, "60"));
        // The saved id belongs to the side the payment was entered on and mirrorId to the other
        // side, so the two swap with the case.
        const int fundsId = c.retainer ? p.id : p.mirrorId;
        const int invoiceId = c.retainer ? p.mirrorId : p.id;
        // Paying 60 out of the retainer lowers both balances: the client owes 60 less and has 60
        // less on deposit.
        EXPECT_EQ(stored(acc), (AccountBalances{money("-60"), money("-60")})) << c.name;
        // The two rows point at each other, funds.tiein to the invoice row and invoice.Tiein to
        // the funds row. An edit from either side depends on this pair to reach its mirror.
        EXPECT_EQ(db().scalar("SELECT tiein FROM funds WHERE id = ?", {fundsId}).toInt(), invoiceId) << c.name;
        EXPECT_EQ(db().scalar("SELECT Tiein FROM invoice WHERE id = ?", {invoiceId}).toInt(), fundsId) << c.name;
        EXPECT_EQ(db().scalar("SELECT type FROM invoice WHERE id = ?", {invoiceId}).toInt(),
                  int(InvoiceType::PaymentFromRetainer)) << c.name;
        EXPECT_EQ(column("invoice", "Total", invoiceId), money("60")) << c.name;
        EXPECT_EQ(column("funds", "amount", fundsId), money("60")) << c.name;

        // Edits through the side it was entered on. The same two row ids must then hold 50, so the
        // mirror is updated in place, and both balances move by 10 to -50.
        save(entry(c.retainer, c.type, "50", p.id));
        EXPECT_EQ(column("invoice", "Total", invoiceId), money("50")) << c.name;
        EXPECT_EQ(column("funds", "amount", fundsId), money("50")) << c.name;
        EXPECT_EQ(stored(acc), (AccountBalances{money("-50"), money("-50")})) << c.name;
        // Recomputing from the rows must give the balances that were kept step by step; a
        // difference would mean that a save moved a balance by something other than its rows.
        EXPECT_EQ(RecomputeBalances(db(), acc), stored(acc)) << c.name << ": the sums agree";
    }
}

TEST_P(PaymentSaveTest, AFailureAfterTheMirrorLeavesEverythingAsItWas)
{
    // Taking 60 from an empty retainer makes fundsbal -60, so the database refuses the write to
    // files. By then the payment and its mirror are written, and the checks below hold only if the
    // whole save is rolled back.
    refuseWrites(db(), QStringLiteral("files"), QStringLiteral("NEW.fundsbal < 0"));
    EXPECT_THROW(save(entry(false, int(InvoiceType::PaymentFromRetainer), "60")), DbError);
    EXPECT_EQ(count("invoice"), 0);
    EXPECT_EQ(count("funds"), 0);
    EXPECT_EQ(stored(acc), AccountBalances{});
}

TEST_P(PaymentSaveTest, RightsAndTheAccountAreCheckedInTheSave)
{
    // Without the retainer right a deposit is refused while a plain payment still goes through.
    // That payment of 10 is the single row and the -10 that the end of the test expects.
    access.rights.remove(rightIndex(Right::ModifyRetainerTransactions));
    EXPECT_THROW(save(entry(true, int(FundsType::Deposit), "10")), BillingRefusal);
    EXPECT_NO_THROW(save(entry(false, int(InvoiceType::Payment), "10")));
    access.rights.remove(rightIndex(Right::ModifyInvoicesAndTransactions));
    EXPECT_THROW(save(entry(false, int(InvoiceType::Payment), "10")), BillingRefusal);
    // The right is given back so that the cases below are refused for their account or type and
    // not for a missing right.
    access.rights << rightIndex(Right::ModifyInvoicesAndTransactions);

    struct Case { const char* name; int account; int type; };
    const Case cases[] = {{"no account", 0, int(InvoiceType::Payment)},
                          {"someone else's account", account(9, QStringLiteral("B-9")), int(InvoiceType::Payment)},
                          {"a bill type", acc, int(InvoiceType::Invoice)}};
    // The entry is built for acc and then pointed at the account of the case, which leaves the
    // account or the type as the one thing wrong with it.
    for (const Case& c : cases) {
        PaymentEntry e = entry(false, c.type, "10");
        e.accountId = c.account;
        EXPECT_THROW(save(e), BillingRefusal) << c.name;
    }
    EXPECT_EQ(count("invoice"), 1);
    EXPECT_EQ(stored(acc).receivable, money("-10"));
}

TEST_P(PaymentSaveTest, TheApplicationIsSavedAsOneSetOfRowsPerPayment)
{
    const int billA = bill("80", "30", QDate(2026, 1, 5));
    const int billB = bill("50", "0", QDate(2026, 2, 5));
    PaymentEntry e = entry(false, int(InvoiceType::Payment), "100");
    // The 100 covers the 80 of services and 20 of the 30 in expenses on the first bill. The second
    // bill is listed with zeros and must not get a row.
    e.application = {{billA, money("80"), money("20"), {}}, {billB, {}, {}, {}}};
    const SavedPayment p = save(e);
    EXPECT_EQ(ReadApplication(db(), p.id), (QList<BillApplication>{{billA, money("80"), money("20"), {}}}));

    e.id = p.id;
    // Saving the same payment with an empty application removes its earlier rows; they are
    // replaced as a set, not merged.
    e.application = {};
    save(e);
    EXPECT_EQ(count("disburse", "paymentid = ?", {p.id}), 0) << "nothing applied leaves no rows";

    PaymentEntry refund = entry(false, int(InvoiceType::Refund), "10");
    refund.application = {{billB, money("10"), {}, {}}};
    save(refund);
    // Counts the whole table: the payment's rows are gone by now, so one row here could come only
    // from the refund.
    EXPECT_EQ(count("disburse"), 0) << "a refund carries no application";
}

TEST_P(PaymentSaveTest, APaymentOfSeveralBillsWaitsForTheServerOnceForItsWrites)
{
    const int billA = bill("80", "30", QDate(2026, 1, 5));
    const int billB = bill("50", "0", QDate(2026, 2, 5));
    const int billC = bill("20", "0", QDate(2026, 2, 9));
    PaymentEntry e = entry(false, int(InvoiceType::Payment), "180");
    e.application = {{billA, money("80"), money("30"), {}}, {billB, money("50"), {}, {}}, {billC, money("20"), {}, {}}};
    // The counters are read after the bills are inserted, so the differences below cover the save
    // alone.
    const qint64 trips = db().roundTrips();
    const qint64 statements = db().statementsRun();
    const SavedPayment p = save(e);
    // The receivable's move waits with the next read; the application's
    // removal and its rows, one statement of them, go with the commit.
    if (db().engine() == Engine::PostgreSQL) {
        // At least two statements must travel with another one. If the save ran 10 statements, for
        // example, it may wait for the server at most 8 times.
        EXPECT_LE(db().roundTrips() - trips, db().statementsRun() - statements - 2);
    }
    EXPECT_EQ(ReadApplication(db(), p.id).size(), 3);
    EXPECT_EQ(a(stored(acc).receivable), "-180.00");
}

TEST_P(PaymentSaveTest, AnApplicationBeyondWhatTheBillOwesNowIsRefused)
{
    const int billA = bill("100", "0", QDate(2026, 1, 5));
    // Both workstations listed the bill while it owed 100.
    PaymentEntry first = entry(false, int(InvoiceType::Payment), "100");
    first.application = {{billA, money("100"), {}, {}}};
    // Copied before the first save, so it still asks for the full 100 as the second workstation
    // saw it.
    PaymentEntry other = first;
    save(first);

    // The second connection has its own current user, which SetUp set on the first one only.
    second().setCurrentUserId(5);
    try {
        (void)SavePayment(second(), access, other);
        // Reached only when the save did not throw; without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "the bill was paid twice";
    } catch (const BillingRefusal& r) {
        EXPECT_EQ(r.text(), QStringLiteral("Amounts exceeds remaining balance."));
    }
    // One payment, one application row and -100 are the traces of the first save; the refused one
    // left none.
    EXPECT_EQ(count("invoice", "type = ?", {int(InvoiceType::Payment)}), 1);
    EXPECT_EQ(count("disburse"), 1);
    EXPECT_EQ(stored(acc).receivable, money("-100"));

    PaymentEntry more = entry(false, int(InvoiceType::Payment), "10");
    more.application = {{billA, money("20"), {}, {}}};
    EXPECT_THROW(save(more), BillingRefusal) << "more than the payment";
}

TEST_P(PaymentSaveTest, APaymentPaysOnlyBillsOfItsOwnAccount)
{
    struct Case {
        const char* name;
        int owner;          ///< of the other account
        // A bill the user may see is named by its number. One on a hidden account is described
        // without it, so the refusal does not give away its number.
        const char* named;  ///< what the refusal says of its bill
    };
    const Case cases[] = {
        {"a bill of another account", 5, "Invoice X-7"},
        {"a bill of an account the user may not see", 9, "a bill you may not see"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const int other = account(c.owner, QStringLiteral("B-Y%1").arg(++n));
        const int foreign = invoiceRow(other, InvoiceType::Invoice, money("50"));
        // Gives the bill the number that the refusal should quote, and puts its 50 under services,
        // the part the payment below applies to.
        db().Execute(QStringLiteral("UPDATE invoice SET INumber = 'X-7', services = ? WHERE id = ?"),
                     {bound(money("50")), foreign});
        // Taken after the foreign bill exists, so the comparison at the end shows the effect of
        // the refused save alone.
        const AccountBalances before = stored(acc);
        PaymentEntry e = entry(false, int(InvoiceType::Payment), "50");
        e.application = {{foreign, money("50"), {}, {}}};
        try {
            (void)save(e);
            ADD_FAILURE() << c.name << ": the payment paid another account's bill";
        } catch (const BillingRefusal& r) {
            EXPECT_TRUE(r.text().startsWith(QStringLiteral("These bills belong to another billing account: ")))
                << c.name << ": " << r.text().toStdString();
            EXPECT_TRUE(r.text().contains(QString::fromLatin1(c.named))) << c.name << ": " << r.text().toStdString();
        }
        EXPECT_EQ(count("invoice", "type = ?", {int(InvoiceType::Payment)}), 0) << c.name;
        EXPECT_EQ(count("disburse"), 0) << c.name;
        EXPECT_EQ(stored(acc), before) << c.name;
    }
}

// Two workstations save a payment of the last 100 that one bill owes at the
// same moment: one is saved, the other refused, and the bill is paid once.
TEST_P(PaymentSaveTest, TwoWorkstationsApplyingToTheLastOpenAmountPayItOnce)
{
    const int billA = bill("100", "0", QDate(2026, 1, 5));
    PaymentEntry e = entry(false, int(InvoiceType::Payment), "100");
    e.application = {{billA, money("100"), {}, {}}};
    // Both connections save the same new payment. The loser has to end as a refusal: an error of
    // another kind would count as failed, which must stay 0.
    const RaceOutcome race = raceTwoWorkstations(settings(), [&](DBase& conn) { static_cast<void>(SavePayment(conn, access, e)); });
    EXPECT_EQ(race.failed, 0);
    EXPECT_EQ(race.saved, 1);
    EXPECT_EQ(race.refused, 1);
    EXPECT_EQ(count("disburse", "invoiceid = ?", {billA}), 1);
    EXPECT_EQ(count("invoice", "type = ?", {int(InvoiceType::Payment)}), 1);
    EXPECT_EQ(stored(acc).receivable, money("-100"));
}

TEST_P(PaymentSaveTest, EditingAPaymentKeepsItsOwnApplicationWithinTheDue)
{
    const int billA = bill("100", "0", QDate(2026, 1, 5));
    PaymentEntry e = entry(false, int(InvoiceType::Payment), "100");
    e.application = {{billA, money("100"), {}, {}}};
    // After this save the bill owes nothing. Saving again with the same id passes only if the
    // payment's own 100 is left out of what is already paid, and the count of 1 shows that the row
    // was replaced.
    e.id = save(e).id;
    EXPECT_NO_THROW(save(e)) << "its own rows do not count against it";
    EXPECT_EQ(count("disburse"), 1);
}

TEST_P(PaymentSaveTest, ASaleAppliesToItself)
{
    const int sale = invoiceRow(acc, InvoiceType::Sale, money("105"));
    {
        DBase::Transaction tx(db());
        // The sale of 105 is both payment and bill, 100 for services and 5 for expenses. Saving it
        // twice must leave one row, so the second call replaces the first.
        SaveSaleApplication(db(), sale, QDateTime(QDate(2026, 3, 1), QTime()), money("100"), money("5"));
        SaveSaleApplication(db(), sale, QDateTime(QDate(2026, 3, 1), QTime()), money("100"), money("5"));
        tx.commit();
    }
    EXPECT_EQ(ReadApplication(db(), sale), (QList<BillApplication>{{sale, money("100"), money("5"), {}}}));
}

// ---- the application in memory ----

class PaymentApplicationTest : public ::testing::Test {
protected:
    // The parse result is dereferenced unchecked, so the literals here must be valid amounts.
    static Currency m(const char* a) { return *Currency::parse(QString::fromLatin1(a)); }
    static BillRow bill(int id, const char* services, const char* expenses)
    {
        BillRow r;
        r.id = id;
        r.servicesDue = m(services);
        r.expensesDue = m(expenses);
        return r;
    }
    PaymentApplication twoBills()
    {
        // Position 0 is bill 1, owing 80 and 30; position 1 is bill 2, owing 50. The calls that
        // take an index mean these positions.
        PaymentApplication app;
        app.reset({bill(1, "80", "30"), bill(2, "50", "0")});
        return app;
    }
};

TEST_F(PaymentApplicationTest, AutoApplyPaysServicesThenExpensesThenInterestOldestFirst)
{
    struct Case { const char* name; const char* amount; QList<BillApplication> rows; const char* remaining; };
    // With 200 both bills are paid in full, 80 + 30 + 50 = 160, and 40 stays unapplied. With 100
    // the second bill gets nothing and does not appear in rows().
    const Case cases[] = {
        {"100", "100", {{1, m("80"), m("20"), {}}}, "0"},
        {"200", "200", {{1, m("80"), m("30"), {}}, {2, m("50"), {}, {}}}, "40"},
    };
    for (const Case& c : cases) {
        PaymentApplication app = twoBills();
        app.applyFullAmount(m(c.amount));
        EXPECT_EQ(app.rows(), c.rows) << c.name;
        EXPECT_EQ(app.remaining(m(c.amount)), m(c.remaining)) << c.name;
    }
}

TEST_F(PaymentApplicationTest, ManualApplyChecksEachPartAndTheRemainder)
{
    PaymentApplication app = twoBills();
    // An empty string means the amounts were taken; any other text is the reason they were not.
    // The last argument is the amount of the whole payment.
    EXPECT_EQ(app.apply(0, m("90"), {}, {}, m("100")), QStringLiteral("Services amount exceeds balance."));
    EXPECT_EQ(app.apply(0, m("80"), {}, {}, m("100")), QString());
    EXPECT_EQ(app.apply(0, m("90"), {}, {}, m("100")), QStringLiteral("Services amount exceeds balance."))
        << "twice";
    EXPECT_EQ(app.apply(0, m("80"), {}, m("-5"), m("100")), QStringLiteral("Cannot apply a negative amount."));
    // The refused calls changed nothing: the 80 accepted earlier still stands.
    EXPECT_EQ(app.applied(0), (BillApplication{1, m("80"), {}, {}}));

    PaymentApplication fifty = twoBills();
    // 40 and 20 are each within what the bill owes, but their sum of 60 exceeds the payment of 50.
    // Nothing is kept, not even the part that would fit.
    EXPECT_EQ(fifty.apply(0, m("40"), m("20"), {}, m("50")), QStringLiteral("Amounts exceeds remaining balance."));
    EXPECT_TRUE(fifty.rows().isEmpty());
    EXPECT_EQ(fifty.apply(5, m("40"), {}, {}, m("50")), QString()) << "no bill selected: nothing happens";
    EXPECT_TRUE(fifty.rows().isEmpty());
}

TEST_F(PaymentApplicationTest, ApplySelectedAndALoadedApplication)
{
    PaymentApplication app = twoBills();
    app.applySelected(1, m("30"));
    EXPECT_EQ(app.applied(1), (BillApplication{2, m("30"), {}, {}}));
    // Bill 2 already holds 30 of the 100, so 70 is left for bill 1, less than its 80 of services.
    app.applySelected(0, m("100"));
    EXPECT_EQ(app.applied(0), (BillApplication{1, m("70"), {}, {}}));

    // A payment that fully paid bill 1 lists it again with nothing due: its
    // own application is added back.
    PaymentApplication edit;
    edit.reset({bill(1, "0", "0"), bill(2, "50", "0")});
    edit.load({{1, m("80"), m("30"), {}}, {9, m("5"), {}, {}}});
    // The due is what the list gave plus what this payment had applied: 0 + 80 for services (part
    // 0) and 0 + 30 for expenses (part 1).
    EXPECT_EQ(edit.due(0, 0), m("80"));
    EXPECT_EQ(edit.due(0, 1), m("30"));
    EXPECT_EQ(edit.applied(0), (BillApplication{1, m("80"), m("30"), {}}));
    EXPECT_EQ(edit.rows().size(), 1) << "the bill not listed is skipped";
    // 110 less 80 and 30 leaves nothing; the 5 for the bill that is not listed is not counted.
    EXPECT_EQ(edit.remaining(m("110")), Currency());
}

} // namespace

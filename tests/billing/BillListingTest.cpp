#include "BillingTestData.h"
#include "billing/BillListing.h"
#include "billing/BillingBalances.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRows.h"
#include "foundation/DbError.h"
#include "support/RefusedWrites.h"

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

class BillListingTest : public BillingTest {
protected:
    int bill(int acc, const char* services, const char* expenses, const char* interest, const QDate& date,
             const QString& number = QStringLiteral("1001"))
    {
        const Currency s = money(services), e = money(expenses), i = money(interest);
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO invoice (accid, type, INumber, theText, Total, services, expenses, interest, "
                           "date, Tiein) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            {acc, int(InvoiceType::Invoice), number, QStringLiteral("memo"), bound(s + e + i), bound(s), bound(e),
             bound(i), date}));
    }
    void applied(int payment, int invoice, const QVariant& services, const QVariant& expenses,
                 const QVariant& interest)
    {
        db().Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {payment, invoice, services, expenses, interest});
    }
    QVariant m(const char* amount) { return bound(money(amount)); }
    static QList<int> ids(const QList<BillRow>& rows)
    {
        QList<int> out;
        for (const BillRow& r : rows)
            out << r.id;
        return out;
    }
    AccountBalances stored(int acc) { return {column("files", "balance", acc), column("files", "fundsbal", acc)}; }
};
TAVRELL_BOTH_ENGINES(BillListingTest);

TEST_P(BillListingTest, BillsAreListedByDateThenIdWithTheirNumberOrMemo)
{
    const int acc = account();
    const int later = bill(acc, "100", "0", "0", QDate(2026, 4, 1), QStringLiteral("B-7"));
    const int pay = invoiceRow(acc, InvoiceType::Payment, money("40"), QDate(2026, 3, 1));
    db().Execute(QStringLiteral("UPDATE invoice SET theText = ?, INumber = ? WHERE id = ?"),
                 {QStringLiteral("check 12"), QStringLiteral("ignored"), pay});
    const int sameDay = invoiceRow(acc, InvoiceType::Refund, money("5"), QDate(2026, 3, 1));
    invoiceRow(account(5, QStringLiteral("B-2")), InvoiceType::Invoice, money("9"));

    const QList<BillRow> rows = ReadBills(db(), acc);
    ASSERT_EQ(ids(rows), (QList<int>{pay, sameDay, later}));
    EXPECT_EQ(rows[0].memo, QStringLiteral("check 12"));
    EXPECT_EQ(rows[2].memo, QStringLiteral("B-7"));
    EXPECT_EQ(billsBalance(rows), std::optional{money("55")});
}

TEST_P(BillListingTest, EachTypeShowsItsSignAndCountsOnlyWhenItMovesTheReceivable)
{
    struct Case { const char* name; InvoiceType type; const char* shown; bool grey; const char* balance; };
    const Case cases[] = {
        {"estimate", InvoiceType::Estimate, "-100", true, "0"},
        {"time sheet", InvoiceType::TimeSheet, "-100", true, "0"},
        {"sale", InvoiceType::Sale, "100", true, "0"},
        {"refund", InvoiceType::Refund, "-100", false, "-100"},
        {"invoice", InvoiceType::Invoice, "100", false, "100"},
        {"payment", InvoiceType::Payment, "-100", false, "-100"},
        {"finance charge", InvoiceType::FinanceCharge, "100", false, "100"},
        {"unknown code", InvoiceType(42), "-100", false, "0"},
    };
    for (const Case& c : cases) {
        const BillRow row{.id = 1, .type = int(c.type), .total = money("100")};
        EXPECT_EQ(shownAmount(row), money(c.shown)) << c.name;
        EXPECT_EQ(shownGrey(row.type), c.grey) << c.name;
        EXPECT_EQ(billsBalance({row}), std::optional{money(c.balance)}) << c.name;
    }
}

TEST_P(BillListingTest, OpenBillsAreThoseStillOwedAndThoseThePaymentPays)
{
    const int acc = account();
    const int unpaid = bill(acc, "100", "20", "5", QDate(2026, 1, 10));
    const int paidUp = bill(acc, "50", "0", "0", QDate(2026, 1, 5));
    const int partly = bill(acc, "80", "10", "0", QDate(2026, 2, 1));
    const int estimate = invoiceRow(acc, InvoiceType::Estimate, money("30"));
    const int payment = invoiceRow(acc, InvoiceType::Payment, money("90"));
    applied(payment, paidUp, m("50"), m("0"), m("0"));
    applied(payment, partly, m("30"), QVariant(), m("0")); // a Null part counts as 0
    (void)estimate;

    const QList<BillRow> open = ReadOpenBills(db(), acc, 0);
    ASSERT_EQ(ids(open), (QList<int>{unpaid, partly})) << "the paid-up bill and the estimate are left out";
    EXPECT_EQ(open[0].servicesDue, money("100"));
    EXPECT_EQ(open[0].expensesDue, money("20"));
    EXPECT_EQ(open[0].interestDue, money("5"));
    EXPECT_EQ(open[1].servicesDue, money("50"));
    EXPECT_EQ(open[1].expensesDue, money("10"));

    const QList<BillRow> forPayment = ReadOpenBills(db(), acc, payment);
    ASSERT_EQ(ids(forPayment), (QList<int>{paidUp, unpaid, partly})) << "its own bills come back, oldest first";
    EXPECT_EQ(forPayment[0].servicesDue, Currency()) << "net of every application, its own included";
    EXPECT_EQ(ReadOpenBills(db(), acc, payment + 100).size(), 2) << "another payment pays none of them";
}

TEST_P(BillListingTest, TheLedgerRunsItsBalanceInDateOrder)
{
    const int acc = account();
    const auto entry = [&](FundsType type, const char* amount, const QDate& date) {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO funds (accid, type, amount, theDate, tiein) VALUES (?, ?, ?, ?, 0)"),
            {acc, int(type), bound(money(amount)), date}));
    };
    const int third = entry(FundsType::Withdrawal, "30", QDate(2026, 3, 3));
    const int first = entry(FundsType::Deposit, "100", QDate(2026, 3, 1));
    const int second = entry(FundsType::Deposit, "50", QDate(2026, 3, 1));
    const QList<LedgerRow> rows = ReadLedger(db(), acc);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ((QList<int>{rows[0].id, rows[1].id, rows[2].id}), (QList<int>{first, second, third}))
        << "one date: by id";
    EXPECT_EQ(runningRetainer(rows),
              (QList<std::optional<Currency>>{money("100"), money("150"), money("120"), money("120")}));
    EXPECT_EQ(runningRetainer({}), QList<std::optional<Currency>>{Currency()});
}

TEST_P(BillListingTest, DeletingAPaymentToReceivablesTakesItsMirrorAndItsApplications)
{
    const int acc = account();
    const int invoice = bill(acc, "100", "0", "0", QDate(2026, 1, 10));
    const TiedPayment paid = AddRetainerPayment(db(), acc, QDate(2026, 3, 1), money("80"), QStringLiteral("to bill"));
    applied(paid.invoiceId, invoice, m("80"), m("0"), m("0"));
    // A row of another account whose pointer happens to name the entry stays.
    const int other = account(5, QStringLiteral("B-2"));
    const int stranger = invoiceRow(other, InvoiceType::PaymentFromRetainer, money("7"));
    db().Execute(QStringLiteral("UPDATE invoice SET Tiein = ? WHERE id = ?"), {paid.fundsId, stranger});
    const AccountBalances before = stored(acc);

    BillingAccess access;
    access.rights << rightIndex(Right::ModifyRetainerTransactions);
    ASSERT_TRUE(DeleteLedgerEntry(db(), access, paid.fundsId));
    EXPECT_EQ(count("funds", "id = ?", {paid.fundsId}), 0);
    EXPECT_EQ(count("invoice", "id = ?", {paid.invoiceId}), 0);
    EXPECT_EQ(count("disburse"), 0);
    EXPECT_EQ(count("invoice", "id = ?", {stranger}), 1);
    EXPECT_EQ(stored(acc).receivable, before.receivable + money("80"));
    EXPECT_EQ(stored(acc).retainer, before.retainer + money("80"));
}

TEST_P(BillListingTest, DeletingADepositMovesOnlyTheRetainer)
{
    const int acc = account();
    const int deposit = fundsRow(acc, FundsType::Deposit, money("100"));
    RecomputeBalances(db(), acc);
    BillingAccess access;
    access.rights << rightIndex(Right::ModifyRetainerTransactions);
    ASSERT_TRUE(DeleteLedgerEntry(db(), access, deposit));
    EXPECT_EQ(stored(acc), AccountBalances{});
    EXPECT_FALSE(DeleteLedgerEntry(db(), access, deposit)) << "gone already";
}

TEST_P(BillListingTest, TheLedgerDeleteNeedsTheRightToModifyRetainerTransactions)
{
    const int acc = account();
    const int deposit = fundsRow(acc, FundsType::Deposit, money("100"));
    BillingAccess access;
    EXPECT_THROW(DeleteLedgerEntry(db(), access, deposit), BillingRefusal);
    EXPECT_EQ(count("funds", "id = ?", {deposit}), 1);
}

TEST_P(BillListingTest, AFailureInTheMiddleOfTheLedgerDeleteChangesNothing)
{
    const int acc = account();
    const int invoice = bill(acc, "100", "0", "0", QDate(2026, 1, 10));
    const TiedPayment paid = AddRetainerPayment(db(), acc, QDate(2026, 3, 1), money("80"), QString());
    applied(paid.invoiceId, invoice, m("80"), m("0"), m("0"));
    const AccountBalances before = stored(acc);
    // The retainer moves back first; the receivable's update, after the
    // mirror and its applications are gone, is refused.
    refuseWrites(db(), QStringLiteral("files"), QStringLiteral("NEW.balance > -800000"));

    BillingAccess access;
    access.rights << rightIndex(Right::ModifyRetainerTransactions);
    EXPECT_THROW(DeleteLedgerEntry(db(), access, paid.fundsId), DbError);
    EXPECT_EQ(count("funds", "id = ?", {paid.fundsId}), 1);
    EXPECT_EQ(count("invoice", "id = ?", {paid.invoiceId}), 1);
    EXPECT_EQ(count("disburse"), 1);
    EXPECT_EQ(stored(acc), before);
}

} // namespace

/*
 * Writes billing rows with plain SQL and bound values, past the billing stores, so a test can set
 * up states without their checks. The helpers return the new row's key, which later calls use to
 * link charges, invoices and funds to an account. The file also runs one save on two threads at
 * once and counts how each ended.
 */
#include "BillingTestData.h"

#include "billing/BillingRefusal.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"

#include <atomic>
#include <thread>

namespace tavrell::test {

using namespace billing;

// The settings are taken by value, so the longer timeout stays in this call. Each thread adds to
// exactly one of the three counts, which therefore come to 2. An exception of a type not caught
// below would end the whole program, as it would leave a thread.
RaceOutcome raceTwoWorkstations(ConnectionSettings settings, const std::function<void(DBase&)>& save)
{
    settings.busyTimeoutMs = 10000;
    std::atomic<int> saved{0}, refused{0}, failed{0}, ready{0};
    auto workstation = [&] {
        DBase conn;
        if (!conn.DBInit(settings)) {
            ++failed;
            // A workstation without a connection still reports ready, or the other one would wait
            // for it forever.
            ++ready;
            return;
        }
        conn.setCurrentUserId(5);
        ++ready;
        // Holds both threads until each has connected, so that the saves overlap and connecting
        // takes no part in the race.
        while (ready.load() < 2)
            std::this_thread::yield();
        try {
            save(conn);
            ++saved;
        } catch (const BillingRefusal&) {
            ++refused;
        } catch (const DbError&) {
            ++failed;
        }
    };
    std::thread a(workstation), b(workstation);
    // Both threads use this function's locals by reference, so they must end before the counts are
    // read and the function returns.
    a.join();
    b.join();
    return {saved.load(), refused.load(), failed.load()};
}

// The owner is stored on the contact, and the account points to the contact through ownerid. Both
// balances start at 0, and the row helpers below do not move them.
int BillingTest::account(int owner, const QString& number)
{
    const int contact = int(db().insertReturningKey(
        QStringLiteral("INSERT INTO clients (Name, Surname, userid) VALUES (?, ?, ?)"), {number, number, owner}));
    return int(db().insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, accnum, ownerid, balance, fundsbal) VALUES (3, ?, ?, 0, 0)"),
        {number, contact}));
}

int BillingTest::contactOf(int account)
{
    return db().scalar(QStringLiteral("SELECT ownerid FROM files WHERE id = ?"), {account}).toInt();
}

int BillingTest::invoiceRow(int account, InvoiceType type, Currency total, const QDate& date)
{
    return int(db().insertReturningKey(
        QStringLiteral("INSERT INTO invoice (accid, type, Total, date, Tiein) VALUES (?, ?, ?, ?, 0)"),
        {account, int(type), bound(total), date}));
}

int BillingTest::fundsRow(int account, FundsType type, Currency amount)
{
    return int(db().insertReturningKey(
        QStringLiteral("INSERT INTO funds (accid, type, amount, theDate, tiein) VALUES (?, ?, ?, ?, 0)"),
        {account, int(type), bound(amount), QDate(2026, 3, 1)}));
}

// Invoice 0 leaves the charge pending. Another number marks it as billed, and no invoice row needs
// to exist for it.
int BillingTest::charge(int account, ChargeType type, Currency total, const QDate& date, BillableStatus billable,
                        int invoice, int user)
{
    return int(db().insertReturningKey(
        QStringLiteral("INSERT INTO charges (accid, Type, total, date, billable, iid, userid) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {account, int(type), bound(total), date, int(billable), invoice, user}));
}

int BillingTest::billingCode(const QString& code, ChargeType type, int user, int account)
{
    return int(db().insertReturningKey(
        QStringLiteral("INSERT INTO billcode (Code, Type, Rate, UserID, AccId) VALUES (?, ?, ?, ?, ?)"),
        {code, int(type), bound(Currency::fromUnits(100)), user, account}));
}

Currency BillingTest::column(const QString& table, const QString& column, int id)
{
    // Table and column names cannot be bound as parameters, so they are put into the text; only
    // the id is bound. A missing row reads as zero, just like a stored zero.
    auto rs = db().OpenRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id});
    return rs->eof() ? Currency() : rs->Cols(column).value<Currency>();
}

int BillingTest::count(const QString& table, const QString& where, const QVariantList& params)
{
    return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toInt();
}

} // namespace tavrell::test

/*
 * Checks charge entry in two layers: the arithmetic and the checks of an entry run as tables of
 * plain values without a database, and the ChargeWriteTest cases then store charges through
 * WriteCharge. The storing tests hand WriteCharge a RecSet that holds either a new pending row or
 * an existing one, and look at the outcome through fresh queries, so a value that stayed in the
 * RecSet would not pass. They share the fixture's account, its access rights and the current user
 * 5.
 */
#include "BillingTestData.h"
#include "billing/BillingRefusal.h"
#include "billing/ChargeEntry.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "support/RefusedWrites.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

// The parse result is dereferenced without a test, so the text must be a well-formed decimal such
// as "49.5".
Currency amountOf(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

TEST(ChargeRounding, HandleRoundTakesTheStepFromTheHalfOrAlwaysUp)
{
    // With `up` false the nearest step wins and an exact half goes up; with `up` true the result
    // is the next step towards plus infinity, which is why -20 on a 15-minute step gives -15 and
    // not -30.
    struct Case { const char* name; int minutes; RoundStep step; bool up; int expected; };
    // 22 on a 15-minute step is 7 past the step, short of the half at 7.5, so it falls to 15. -23
    // is 1.53 steps and goes to -30. 40000 lies above 32767, the largest signed 16-bit value, so a
    // narrow integer inside the calculation would show up.
    const Case cases[] = {
        {"minute keeps 20", 20, RoundStep::Minute, false, 20},
        {"minute keeps 20 when rounding up", 20, RoundStep::Minute, true, 20},
        {"20 on a 20-minute step", 20, RoundStep::TwentyMinutes, false, 20},
        {"10 is half of 20: up", 10, RoundStep::TwentyMinutes, false, 20},
        {"9 before half of 20: down to 0", 9, RoundStep::TwentyMinutes, false, 0},
        {"22 at 15 from the half", 22, RoundStep::FifteenMinutes, false, 15},
        {"22 at 15 always up", 22, RoundStep::FifteenMinutes, true, 30},
        {"30 at 15 always up stays", 30, RoundStep::FifteenMinutes, true, 30},
        {"31 at 15 always up", 31, RoundStep::FifteenMinutes, true, 45},
        {"-20 at 15 from the half", -20, RoundStep::FifteenMinutes, false, -15},
        {"-20 at 15 always up", -20, RoundStep::FifteenMinutes, true, -15},
        {"-23 at 15 from the half", -23, RoundStep::FifteenMinutes, false, -30},
        {"3 at 6: half, up", 3, RoundStep::SixMinutes, false, 6},
        {"2 at 6: down", 2, RoundStep::SixMinutes, false, 0},
        {"1 at half hour always up", 1, RoundStep::HalfHour, true, 30},
        {"89 at an hour", 89, RoundStep::Hour, false, 60},
        {"90 at an hour", 90, RoundStep::Hour, false, 120},
        {"0 always up stays 0", 0, RoundStep::Hour, true, 0},
        {"past 16 bits: 40000 at 6", 40000, RoundStep::SixMinutes, false, 40002},
    };
    for (const Case& c : cases) {
        const int got = HandleRound(c.minutes, c.step, c.up);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got;
    }
}

TEST(ChargeRounding, HoursShowTwoDecimals)
{
    struct Case { const char* name; int minutes; const char* hours; };
    // Minutes divided by 60 at two decimals: 40 gives 0.666..., so 0.67, and 1 gives 0.0166..., so
    // 0.02. The comparison is between Currency values and not shown text, so hoursOf itself has to
    // round.
    const Case cases[] = {
        {"20 minutes", 20, "0.33"}, {"15 minutes", 15, "0.25"}, {"40 minutes", 40, "0.67"},
        {"1 minute", 1, "0.02"},    {"-15 minutes", -15, "-0.25"}, {"-20 minutes", -20, "-0.33"},
        {"a day", 1440, "24"},      {"past 16 bits", 60000, "1000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hoursOf(c.minutes), amountOf(c.hours)) << c.name << ": got " << hoursOf(c.minutes).toString(4).toStdString();
}

TEST(ChargeRounding, TotalHoursCountsWholeMinutesFromStartToEnd)
{
    // Rows that share this day differ in clock time alone; the row over midnight needs two real
    // dates to come to 30 + 15 = 45.
    const QDate day(1899, 12, 30);
    struct Case { const char* name; QDateTime start; QDateTime end; std::optional<int> expected; };
    // Seconds are dropped from both ends before subtracting: 9:00:50 to 9:01:10 is 20 seconds, yet
    // counts as 1 minute. An end before the start gives a negative count, and a missing time gives
    // no value rather than 0.
    const Case cases[] = {
        {"an afternoon", QDateTime(day, QTime(13, 0)), QDateTime(day, QTime(14, 22)), 82},
        {"seconds left out", QDateTime(day, QTime(9, 0, 50)), QDateTime(day, QTime(9, 1, 10)), 1},
        {"end before start", QDateTime(day, QTime(10, 20)), QDateTime(day, QTime(10, 0)), -20},
        {"over midnight on dated times", QDateTime(QDate(2026, 3, 1), QTime(23, 30)),
         QDateTime(QDate(2026, 3, 2), QTime(0, 15)), 45},
        {"no start", QDateTime(), QDateTime(day, QTime(10, 0)), std::nullopt},
        {"no end", QDateTime(day, QTime(10, 0)), QDateTime(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TotalHours(c.start, c.end), c.expected) << c.name;
}

TEST(ChargeRounding, TotalIsExactToTheCent)
{
    struct Case { const char* name; ChargeType type; const char* quantity; const char* rate; const char* total; };
    // For a contingency the rate is a percentage: 10000 * 33.33 / 100 = 3333. The other types
    // multiply: 1.25 * 99.99 = 124.9875, which becomes 124.99. The quantity is rounded to two
    // decimals first, so 1.005 at 100 is 1.01 * 100 = 101 and not 100.50.
    const Case cases[] = {
        {"contingency of 10,000.00 at 33.33", ChargeType::Contingency, "10000", "33.33", "3333"},
        {"a third of an hour at 150", ChargeType::Hour, "0.33", "150", "49.5"},
        {"hours at a rate with cents", ChargeType::Hour, "1.25", "99.99", "124.99"},
        {"half a cent rounds away from zero", ChargeType::FlatRate, "0.5", "0.01", "0.01"},
        {"negative hours", ChargeType::Hour, "-0.25", "100", "-25"},
        {"quantity shown to two decimals", ChargeType::FlatRate, "1.005", "100", "101"},
        {"contingency of a large settlement", ChargeType::Contingency, "987654321.99", "12.5", "123456790.25"},
        {"no rate", ChargeType::Hour, "3", "0", "0"},
    };
    for (const Case& c : cases) {
        const Currency got = ChargeTotal(c.type, amountOf(c.quantity), amountOf(c.rate));
        EXPECT_EQ(got, amountOf(c.total)) << c.name << ": got " << got.toString(4).toStdString();
    }
}

TEST(ChargeChecks, RefusalsComeBeforeTheQuestionsInOrder)
{
    // A charge that raises no objection. The do-not-bill, no-charge and tiny cases copy it and
    // change one field, so their result can be traced to that field.
    Charge full;
    full.accountId = 4;
    full.date = QDate(2026, 3, 10);
    full.quantity = amountOf("1");
    full.rate = amountOf("100");
    struct Case { const char* name; Charge charge; bool onInvoice; bool fee; QList<ChargeCheck> expected; };
    Charge doNotBill = full;
    doNotBill.billable = BillableStatus::DoNotBill;
    Charge noCharge = full;
    noCharge.billable = BillableStatus::NoCharge;
    Charge empty;
    Charge tiny = full;
    // Above zero, but 0.00 at two decimals, which the check treats as no quantity.
    tiny.quantity = amountOf("0.004");
    // The lists are compared in order. DoNotBill is objected to when the charge is entered from a
    // bill and passes elsewhere; a fee is let off the quantity and the rate but still needs an
    // account and a date.
    const Case cases[] = {
        {"complete", full, false, false, {}},
        {"do not bill from a bill", doNotBill, true, false, {ChargeCheck::NonBillableOnInvoice}},
        {"do not bill elsewhere", doNotBill, false, false, {}},
        {"no charge from a bill", noCharge, true, false, {}},
        {"empty", empty, false, false,
         {ChargeCheck::NoAccount, ChargeCheck::NoDate, ChargeCheck::NoQuantity, ChargeCheck::NoRate}},
        {"empty fee", empty, false, true, {ChargeCheck::NoAccount, ChargeCheck::NoDate}},
        {"quantity shown as 0.00", tiny, false, false, {ChargeCheck::NoQuantity}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCharge(c.charge, c.onInvoice, c.fee), c.expected) << c.name;
    // isQuestion separates the two kinds of result: a charge without a rate is asked about, one
    // without a date is refused.
    EXPECT_TRUE(isQuestion(ChargeCheck::NoRate));
    EXPECT_FALSE(isQuestion(ChargeCheck::NoDate));
}

// Runs WriteCharge against a real database. The charge() declared here hides the BillingTest
// function of that name, so a test that wants the base's helper, which stores a row and returns
// its id, must write BillingTest::charge.
class ChargeWriteTest : public BillingTest {
protected:
    void SetUp() override
    {
        BillingTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so this
        // test is what keeps the lines below from using a database that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        access.rights << rightIndex(Right::ModifyChargesWIP);
        // Differs from the userId 6 set in charge(), so the tests can tell the user who makes the
        // entry from the user the charge belongs to.
        db().setCurrentUserId(5);
        acc = account();
    }
    // The figures agree with one another: 13:00 to 13:20 is 20 minutes, which is 0.33 hours, and
    // 0.33 * 150 = 49.5. A test that needs the amount on a bill must change the NoCharge status.
    Charge charge() const
    {
        Charge c;
        c.accountId = acc;
        c.date = QDate(2026, 3, 10);
        c.rate = amountOf("150");
        c.quantity = amountOf("0.33");
        c.total = amountOf("49.5");
        c.description = QStringLiteral("Review of the portfolio");
        c.code = QStringLiteral("Advice");
        c.startTime = QDateTime(QDate(1899, 12, 30), QTime(13, 0));
        c.endTime = QDateTime(QDate(1899, 12, 30), QTime(13, 20));
        c.userId = 6;
        c.taxType = ChargeTaxType::SalesTax;
        c.billable = BillableStatus::NoCharge;
        c.type = ChargeType::Hour;
        return c;
    }
    std::unique_ptr<RecSet> newRow()
    {
        // Id -1 matches no stored row, so the query supplies the columns without data, and AddNew
        // then starts a pending row that WriteCharge completes and stores.
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {-1});
        rs->AddNew();
        rs->setCols(QStringLiteral("AccId"), acc);
        // An iid of 0 marks a charge that is on no bill yet.
        rs->setCols(QStringLiteral("iid"), 0);
        return rs;
    }
    std::unique_ptr<RecSet> row(int id)
    {
        return db().OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {id});
    }

    BillingAccess access;
    int acc = 0;
};
TAVRELL_BOTH_ENGINES(ChargeWriteTest);

// Two workstations add a large pending charge to one account at once: the
// second sums the pending charges only once the first has committed, so the
// pair that no sum of the office holds is refused, not both stored.
TEST_P(ChargeWriteTest, TwoWorkstationsCannotBothTakeThePendingSumPastTheLargestAmount)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite saves one after the other: its write lock is the whole file's";
    Charge huge = charge();
    // One such amount can be stored, but two add up to 1,200,000,000,000,000, which is past the
    // largest amount, so the second write has to be refused.
    huge.total = amountOf("600000000000000");

    // Stays open while the other thread starts: the first charge is written but not committed, so
    // the second workstation has to wait for this transaction.
    DBase::Transaction held(db());
    auto rs = newRow();
    (void)WriteCharge(db(), access, *rs, huge);
    // The server process of this session. The loop below asks pg_blocking_pids whether a waiting
    // session is held up by it; pg_locks shows the live state, so the transaction open here does
    // not hide a new waiter.
    const int heldBy = db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    std::atomic<bool> done = false;
    // Written by the other thread without a lock. The test reads it after join(), which orders the
    // two accesses.
    QString failure;
    std::thread station([&] {
        // The thread opens a connection of its own, because a Qt database connection may be used
        // only from the thread that created it.
        DBase conn;
        ConnectionSettings s = settings();
        s.busyTimeoutMs = 30000;
        if (conn.DBInit(s)) {
            conn.setCurrentUserId(5);
            auto other = conn.OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {-1});
            other->AddNew();
            other->setCols(QStringLiteral("AccId"), acc);
            other->setCols(QStringLiteral("iid"), 0);
            // An exception leaving the thread function would end the program through
            // std::terminate, so it is turned into text that the main thread compares.
            try {
                (void)WriteCharge(conn, access, *other, huge);
            } catch (const BillingRefusal& r) {
                failure = r.text();
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
        } else {
            failure = QStringLiteral("no connection");
        }
        // Reached after a failed connection too; without it the loop below would wait for a lock
        // request that never comes.
        done = true;
    });
    // Until the other workstation waits for this one, or has saved without waiting.
    while (!done
           && db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND ? = ANY(pg_blocking_pids(pid))"),
                          {heldBy})
                      .toInt()
                  == 0)
        std::this_thread::yield();
    // Lets the waiting workstation go on, and its sum now includes the first charge.
    held.commit();
    station.join();
    // Comparing the exact text also rules out a refusal for another reason, such as "no
    // connection".
    EXPECT_EQ(failure, tooLargeAnAmountText());
    EXPECT_EQ(count("charges", QStringLiteral("iid = 0")), 1) << "one of the two stored";
}

TEST_P(ChargeWriteTest, ANewChargeStoresEveryColumnAndReadsBackExactly)
{
    auto rs = newRow();
    // No ChargeHistory is passed, so no history row is written and its id comes back as 0.
    const WrittenCharge w = WriteCharge(db(), access, *rs, charge());
    ASSERT_NE(w.id, 0);
    EXPECT_EQ(w.historyId, 0);
    auto r = row(w.id);
    ASSERT_FALSE(r->eof());
    EXPECT_EQ(r->Cols("AccId").toInt(), acc);
    EXPECT_EQ(r->Cols("Date").toDateTime().date(), QDate(2026, 3, 10));
    EXPECT_EQ(r->Cols("cost").value<Currency>(), amountOf("150"));
    // Read as a double, in which 0.33 has no exact form, so it is turned back into a Currency
    // before comparing. The cost and Total columns are read as Currency directly.
    EXPECT_EQ(Currency::fromDouble(r->Cols("Quantity").toDouble()), amountOf("0.33"));
    EXPECT_EQ(r->Cols("Total").value<Currency>(), amountOf("49.5"));
    EXPECT_EQ(r->Cols("descrip").toString(), QStringLiteral("Review of the portfolio"));
    EXPECT_EQ(r->Cols("Code").toString(), QStringLiteral("Advice"));
    EXPECT_EQ(r->Cols("StartT").toDateTime().time(), QTime(13, 0));
    EXPECT_EQ(r->Cols("EndT").toDateTime().time(), QTime(13, 20));
    EXPECT_EQ(r->Cols("UserID").toInt(), 6);
    EXPECT_EQ(r->Cols("ctype").toInt(), int(ChargeTaxType::SalesTax));
    EXPECT_EQ(r->Cols("BILLABLE").toInt(), int(BillableStatus::NoCharge));
    EXPECT_EQ(r->Cols("Type").toInt(), int(ChargeType::Hour));
    EXPECT_EQ(r->Cols("iid").toInt(), 0);
    EXPECT_EQ(count("history"), 0);
}

TEST_P(ChargeWriteTest, AnEditedChargeKeepsItsBillAndTakesNoTimesWhenCleared)
{
    // The 77 is the bill the charge is on and lands in iid. The Charge written below sets no bill,
    // so the test fails if the write resets that column.
    const int id = BillingTest::charge(acc, ChargeType::Hour, amountOf("10"), QDate(2026, 3, 1),
                                       BillableStatus::Billable, 77);
    auto rs = row(id);
    Charge c = charge();
    // Cleared times have to reach the table as NULL, not as some default time, which is what
    // ColsWithNull checks below.
    c.startTime = {};
    c.endTime = {};
    const WrittenCharge w = WriteCharge(db(), access, *rs, c);
    EXPECT_EQ(w.id, id);
    auto r = row(id);
    EXPECT_EQ(r->Cols("iid").toInt(), 77);
    EXPECT_EQ(r->Cols("Total").value<Currency>(), amountOf("49.5"));
    EXPECT_TRUE(r->ColsWithNull("StartT").isNull());
    EXPECT_EQ(count("charges"), 1);
}

// A pending charge opened for editing that another workstation put on a bill
// meanwhile is written as a charge of that bill: the bill is brought to it, so
// that its total and the receivable stay the sum of its charges.
TEST_P(ChargeWriteTest, AChargeBilledElsewhereWhileOpenBringsThatBillToItsCharges)
{
    const int id = BillingTest::charge(acc, ChargeType::Hour, amountOf("10"), QDate(2026, 3, 1));
    // Opened before the UPDATE that puts the charge on the bill, so this RecSet still holds the
    // pending state when it is written. Opening it later would remove the situation under test.
    auto rs = row(id);
    // The bill and the account's balance start at 10.00, the amount of the one charge, so they
    // agree before the edit and have to move to 49.5 together with it.
    const int bill = invoiceRow(acc, InvoiceType::Invoice, amountOf("10"));
    db().Execute(QStringLiteral("UPDATE invoice SET services = ?, balatinv = ? WHERE id = ?"),
                 {bound(amountOf("10")), bound(amountOf("10")), bill});
    db().Execute(QStringLiteral("UPDATE files SET balance = ? WHERE id = ?"), {bound(amountOf("10")), acc});
    db().Execute(QStringLiteral("UPDATE charges SET iid = ? WHERE id = ?"), {bill, id});

    Charge c = charge();
    c.billable = BillableStatus::Billable;
    (void)WriteCharge(db(), access, *rs, c);
    EXPECT_EQ(count("charges", QStringLiteral("id = ? AND iid = ?"), {id, bill}), 1) << "still on the bill";
    EXPECT_EQ(column("invoice", "Total", bill), amountOf("49.5"));
    EXPECT_EQ(column("invoice", "services", bill), amountOf("49.5"));
    EXPECT_EQ(column("files", "balance", acc), amountOf("49.5")) << "the receivable";
}

TEST_P(ChargeWriteTest, RecordHistoryLogsTheChargeForTheAccountsOwner)
{
    auto rs = newRow();
    // The 4 is the history type, which is read back from the Type column below.
    const WrittenCharge w = WriteCharge(db(), access, *rs, charge(), ChargeHistory{4});
    ASSERT_NE(w.historyId, 0);
    auto h = db().OpenRecordset(QStringLiteral("SELECT * FROM history WHERE id = ?"), {w.historyId});
    ASSERT_FALSE(h->eof());
    EXPECT_EQ(h->Cols("client_id").toInt(), contactOf(acc));
    // The entry names the current user, 5, although the charge is for user 6. Its day and time
    // come from the charge's date and start time, not from the clock.
    EXPECT_EQ(h->Cols("UserID").toInt(), 5);
    EXPECT_EQ(h->Cols("Type").toInt(), 4);
    EXPECT_EQ(h->Cols("theText").toString(), QStringLiteral("Charge: Review of the portfolio"));
    EXPECT_EQ(h->Cols("theDay").toDateTime().date(), QDate(2026, 3, 10));
    EXPECT_EQ(h->Cols("theTime").toDateTime().time(), QTime(13, 0));
}

TEST_P(ChargeWriteTest, AFailedChargeWriteLeavesNoHistoryAndTheRowPending)
{
    // Refuses a charge by the description that charge() sets, so a later write with a different
    // text goes through while the refusal is still in place.
    refuseWrites(db(), QStringLiteral("charges"), QStringLiteral("NEW.descrip = 'Review of the portfolio'"));
    auto rs = newRow();
    EXPECT_THROW((void)WriteCharge(db(), access, *rs, charge(), ChargeHistory{4}), DbError);
    // History and charge stand or fall together: a history row left here would describe a charge
    // that was not stored.
    EXPECT_EQ(count("history"), 0);
    EXPECT_EQ(count("charges"), 0);
    // A new row stays pending after the failure, so the caller can write it again without another
    // AddNew. A failed edit behaves differently: its RecSet is no longer pending.
    EXPECT_TRUE(rs->editPending());
    // The same pending row lands once the cause is gone.
    Charge other = charge();
    other.description = QStringLiteral("Second try");
    const WrittenCharge w = WriteCharge(db(), access, *rs, other, ChargeHistory{4});
    EXPECT_EQ(count("charges"), 1);
    EXPECT_EQ(count("history"), 1);
    EXPECT_NE(w.id, 0);
}

TEST_P(ChargeWriteTest, AFailedEditLeavesTheStoredRowAsItWas)
{
    const int id = BillingTest::charge(acc, ChargeType::Hour, amountOf("10"), QDate(2026, 3, 1));
    refuseWrites(db(), QStringLiteral("charges"), QStringLiteral("NEW.descrip = 'Review of the portfolio'"));
    auto rs = row(id);
    EXPECT_THROW((void)WriteCharge(db(), access, *rs, charge(), ChargeHistory{1}), DbError);
    EXPECT_FALSE(rs->editPending());
    EXPECT_EQ(column("charges", "Total", id), amountOf("10"));
    EXPECT_EQ(count("history"), 0);
}

TEST_P(ChargeWriteTest, RefusedWithoutTheRightOrOnAnAccountTheUserMayNotSee)
{
    struct Case { const char* name; bool right; int owner; const char* refusal; };
    const Case cases[] = {
        {"no right 39", false, 5, "You do not have the proper access for requested operation (Modify Charges/WIP)."},
        {"another adviser's account", true, 9, "This billing account is not available."},
    };
    for (const Case& c : cases) {
        // The cases share `access`, so the right is removed first and given back where the case
        // has it; no case then depends on the one before.
        access.rights.remove(rightIndex(Right::ModifyChargesWIP));
        if (c.right)
            access.rights << rightIndex(Right::ModifyChargesWIP);
        Charge ch = charge();
        // Owner 5 is the current user, so the first case lacks the right alone; the second has the
        // right, but its account belongs to user 9.
        ch.accountId = account(c.owner, QString::fromLatin1(c.name));
        // newRow() puts the fixture's own account into AccId, so the refusal in the second case
        // has to come from the accountId of the charge.
        auto rs = newRow();
        try {
            (void)WriteCharge(db(), access, *rs, ch, ChargeHistory{1});
            ADD_FAILURE() << c.name << ": written";
        } catch (const BillingRefusal& refusal) {
            EXPECT_EQ(refusal.text(), QString::fromLatin1(c.refusal)) << c.name;
        }
        EXPECT_EQ(count("charges"), 0) << c.name;
        EXPECT_EQ(count("history"), 0) << c.name;
    }
}

} // namespace

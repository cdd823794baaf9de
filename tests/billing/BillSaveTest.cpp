#include <QSet>
#include "BillingTestData.h"
#include "billing/BillSave.h"
#include "billing/BillingRefusal.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <thread>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

TEST(BillNumbering, TheNextNumberAddsOneToTheDigitsAtTheEnd)
{
    struct Case { const char* saved; std::optional<QString> next; };
    const Case cases[] = {
        {"ABC-0099", QStringLiteral("ABC-100")},
        {"1999", QStringLiteral("2000")},
        {"12A", std::nullopt},
        {"", std::nullopt},
        {"INV-", std::nullopt},
        {"7", QStringLiteral("8")},
        {"0", QStringLiteral("1")},
        {"B-000", QStringLiteral("B-1")},
        // Beyond a 16-bit counter, and beyond 64 bits.
        {"32767", QStringLiteral("32768")},
        {"99999999999", QStringLiteral("100000000000")},
        {"X99999999999999999999", QStringLiteral("X100000000000000000000")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextBillNumber(QString::fromLatin1(c.saved)), c.next) << c.saved;
}

TEST(BillChecks, TheFirstFailingCheckIsTold)
{
    struct Case {
        const char* name;
        InvoiceType type;
        int account;
        const char* number;
        bool date, dueDate;
        const char* percent1;
        std::optional<BillField> failed;
        bool withdrawsPrint;
    };
    const Case cases[] = {
        {"complete invoice", InvoiceType::Invoice, 1, "1", true, true, "100", std::nullopt, false},
        {"no account", InvoiceType::Invoice, 0, "", false, false, "0", BillField::Account, true},
        {"invoice without number", InvoiceType::Invoice, 1, "", true, true, "0", BillField::Number, true},
        {"no date", InvoiceType::TimeSheet, 1, "", false, false, "0", BillField::Date, true},
        {"invoice without due date", InvoiceType::Invoice, 1, "1", true, false, "0", BillField::DueDate, true},
        {"invoice over 100 %", InvoiceType::Invoice, 1, "1", true, true, "100.5", BillField::Allocation, false},
        {"sale over 100 %", InvoiceType::Sale, 1, "", true, false, "100.5", std::nullopt, false},
        {"estimate over 100 %", InvoiceType::Estimate, 1, "", true, false, "100.5", std::nullopt, false},
        {"time sheet without number or due date", InvoiceType::TimeSheet, 1, "", true, false, "0", std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        BillEntry e;
        e.type = c.type;
        e.shownAccountId = c.account;
        e.number = QString::fromLatin1(c.number);
        if (c.date)
            e.date = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
        if (c.dueDate)
            e.dueDate = QDateTime(QDate(2026, 3, 31), QTime());
        // 100.5 split over the three rows: the sum is what counts.
        e.percents = {*Currency::parse(QString::fromLatin1(c.percent1)) - Currency::fromUnits(1), Currency(), Currency::fromUnits(1)};
        const auto failed = CheckBill(e);
        ASSERT_EQ(failed.has_value(), c.failed.has_value()) << c.name;
        if (failed) {
            EXPECT_EQ(failed->field, *c.failed) << c.name;
            EXPECT_EQ(failed->withdrawsPrint, c.withdrawsPrint) << c.name;
        }
    }
}

class BillSaveTest : public BillingTest {
protected:
    void SetUp() override
    {
        BillingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        access.rights << rightIndex(Right::ModifyInvoicesAndTransactions);
        db().setCurrentUserId(5);
        acc = account();
        setProposal(db(), QStringLiteral("P-1"));
    }
    static void setProposal(DBase& conn, const QString& number)
    {
        if (conn.Execute(QStringLiteral("UPDATE sysinfo SET invnum = ?"), {number}) == 0)
            conn.Execute(QStringLiteral("INSERT INTO sysinfo (invnum) VALUES (?)"), {number});
    }
    BillEntry entry(InvoiceType type, const QString& number, const QList<int>& ticked = {},
                    const QList<int>& cleared = {})
    {
        BillEntry e;
        e.accountId = acc;
        e.shownAccountId = acc;
        e.type = type;
        e.number = number;
        e.date = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
        e.dueDate = QDateTime(QDate(2026, 4, 1), QTime());
        e.preparedBy = 5;
        e.salesTaxRate = money("10");
        for (int id : ticked) {
            BillCharge c;
            c.id = id;
            c.total = column("charges", "total", id);
            c.taxType = ChargeTaxType::SalesTax;
            // As the editor lists it: its work counts for its employee.
            c.userId = db().scalar(QStringLiteral("SELECT userid FROM charges WHERE id = ?"), {id}).toInt();
            e.sums.tick(c, true);
            e.charges << BillChargeTick{id, true};
        }
        for (int id : cleared)
            e.charges << BillChargeTick{id, false};
        e.figures = CalcBill(e.sums, {type, Currency(), e.salesTaxRate, Currency(), Currency()});
        return e;
    }
    int pending(const char* total) { return charge(acc, ChargeType::Hour, money(total), QDate(2026, 2, 20)); }
    int iidOf(int chargeId)
    {
        return db().scalar(QStringLiteral("SELECT iid FROM charges WHERE id = ?"), {chargeId}).toInt();
    }
    QString proposal() { return ProposedBillNumber(db()); }

    BillingAccess access;
    int acc = 0;
};
TAVRELL_BOTH_ENGINES(BillSaveTest);

TEST_P(BillSaveTest, SavingAdvancesTheProposedNumberOnlyForNewNumberedBills)
{
    struct Case { const char* name; InvoiceType type; const char* number; bool edited; const char* next; };
    const Case cases[] = {
        {"invoice", InvoiceType::Invoice, "ABC-0099", false, "ABC-100"},
        {"time sheet", InvoiceType::TimeSheet, "1999", false, "2000"},
        {"sale", InvoiceType::Sale, "S-7", false, "S-8"},
        {"estimate", InvoiceType::Estimate, "E-5", false, "P-1"},
        {"letter at the end", InvoiceType::Invoice, "12A", false, "P-1"},
        {"empty number", InvoiceType::TimeSheet, "", false, "P-1"},
        {"edited invoice", InvoiceType::Invoice, "Q-41", true, "P-1"},
        {"tail beyond 16 bits", InvoiceType::Invoice, "32767", false, "32768"},
        {"long tail", InvoiceType::Invoice, "99999999999", false, "100000000000"},
    };
    for (const Case& c : cases) {
        setProposal(db(), QStringLiteral("P-1"));
        BillEntry e = entry(c.type, QString::fromLatin1(c.number));
        if (c.edited)
            e.id = invoiceRow(acc, InvoiceType::Invoice, Currency());
        ASSERT_NO_THROW((void)SaveBill(db(), access, e)) << c.name;
        EXPECT_EQ(proposal(), QString::fromLatin1(c.next)) << c.name;
    }
}

TEST_P(BillSaveTest, TheRowHoldsTheBillsFigures)
{
    const int a = pending("100");
    BillEntry e = entry(InvoiceType::Invoice, QStringLiteral("100"), {a});
    e.previousBillBalance = money("40");
    e.figures.interest = money("2.5");
    e.figures.total += money("2.5");
    e.allocateBySpecified = true;
    e.employees = {5, 0, 0};
    e.percents = {money("100"), Currency(), Currency()};
    e.reminder = 1;
    const SavedBill saved = SaveBill(db(), access, e);
    EXPECT_EQ(column("invoice", "Total", saved.id), money("112.5"));
    EXPECT_EQ(column("invoice", "services", saved.id), money("110"));
    EXPECT_EQ(column("invoice", "taxsales", saved.id), money("10"));
    EXPECT_EQ(column("invoice", "interest", saved.id), money("2.5"));
    EXPECT_EQ(column("invoice", "prevbal", saved.id), money("40"));
    EXPECT_EQ(column("invoice", "percent1", saved.id), money("100"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT allochow FROM invoice WHERE id = ?"), {saved.id}).toInt(), 0);
    EXPECT_EQ(iidOf(a), saved.id);
    EXPECT_EQ(column("files", "balance", acc), money("112.5")) << "an Invoice raises the receivable";
    EXPECT_EQ(saved.reminderId, 0) << "no reminder without the planner right";

    // Edited: the receivable moves by the change only.
    e.id = saved.id;
    e.figures.total = money("50");
    (void)SaveBill(db(), access, e);
    EXPECT_EQ(column("files", "balance", acc), money("50"));
}

TEST_P(BillSaveTest, ABillWithoutDueDateStoresItsDateAndNoInterest)
{
    BillEntry e = entry(InvoiceType::TimeSheet, QString());
    e.dueDate = {};
    e.figures.interest = money("3");
    const int id = SaveBill(db(), access, e).id;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dueDate FROM invoice WHERE id = ?"), {id}).toDateTime(), e.date);
    EXPECT_EQ(column("invoice", "interest", id), Currency());
    EXPECT_EQ(column("files", "balance", acc), Currency()) << "a time sheet is not owed";
}

TEST_P(BillSaveTest, ASalePaysItselfWithOneApplication)
{
    const int a = pending("80");
    BillEntry e = entry(InvoiceType::Sale, QString(), {a});
    const int id = SaveBill(db(), access, e).id;
    (void)SaveBill(db(), access, [&] { BillEntry again = e; again.id = id; return again; }());
    EXPECT_EQ(count("disburse", "paymentid = ? AND invoiceid = ?", {id, id}), 1);
    EXPECT_EQ(column("disburse", "servpaid",
                     db().scalar(QStringLiteral("SELECT id FROM disburse WHERE paymentid = ?"), {id}).toInt()),
              money("80"));
    EXPECT_EQ(count("invoice"), 1) << "no payment row";

    // Turned into an Invoice it pays itself no more.
    BillEntry invoice = entry(InvoiceType::Invoice, QStringLiteral("9"), {a});
    invoice.id = id;
    (void)SaveBill(db(), access, invoice);
    EXPECT_EQ(count("disburse"), 0);
}

TEST_P(BillSaveTest, AClearedChargeReturnsToPending)
{
    const int a = pending("10"), b = pending("20");
    const int id = SaveBill(db(), access, entry(InvoiceType::Invoice, QStringLiteral("1"), {a, b})).id;
    ASSERT_EQ(iidOf(a), id);
    BillEntry edited = entry(InvoiceType::Invoice, QStringLiteral("1"), {a}, {b});
    edited.id = id;
    (void)SaveBill(db(), access, edited);
    EXPECT_EQ(iidOf(a), id);
    EXPECT_EQ(iidOf(b), 0);
}

TEST_P(BillSaveTest, AChargeChangedMeanwhileLeavesTheBillTheFiguresOfItsStoredCharges)
{
    // Done on another workstation to the second charge while the bill was open.
    const auto deleted = [this](int id) { db().Execute(QStringLiteral("DELETE FROM charges WHERE id = ?"), {id}); };
    struct Case {
        const char* name;
        std::function<void(int)> change;
        bool stored;        // the bill was saved before and is saved again
        const char* total;  // 10 % sales tax on the charges the bill carries
    };
    const Case cases[] = {
        {"a charge deleted", deleted, false, "110"},
        {"a charge re-priced",
         [this](int id) { db().Execute(QStringLiteral("UPDATE charges SET total = ? WHERE id = ?"), {bound(money("70")), id}); },
         false, "187"},
        {"a charge made Do Not Bill",
         [this](int id) {
             db().Execute(QStringLiteral("UPDATE charges SET billable = ? WHERE id = ?"), {int(BillableStatus::DoNotBill), id});
         },
         false, "110"},
        {"a charge of a stored bill deleted", deleted, true, "110"},
    };
    for (const Case& c : cases) {
        db().Execute(QStringLiteral("DELETE FROM charges"));
        db().Execute(QStringLiteral("DELETE FROM invoice"));
        db().Execute(QStringLiteral("UPDATE files SET balance = 0 WHERE id = ?"), {acc});
        const int a = pending("100"), b = pending("50");
        BillEntry e = entry(InvoiceType::Invoice, QStringLiteral("1"), {a, b});
        if (c.stored)
            e.id = SaveBill(db(), access, e).id;
        ASSERT_EQ(e.figures.total, money("165")) << c.name << ": what the editor showed";
        c.change(b);
        const int id = SaveBill(db(), access, e).id;
        EXPECT_EQ(column("invoice", "Total", id), money(c.total)) << c.name;
        EXPECT_EQ(column("invoice", "services", id), money(c.total)) << c.name;
        EXPECT_EQ(column("files", "balance", acc), money(c.total)) << c.name << ": the receivable follows";
        EXPECT_EQ(iidOf(a), id) << c.name;
    }
}

TEST_P(BillSaveTest, AChargeAnotherBillTookStopsTheSaveWholly)
{
    const int a = pending("10"), b = pending("20");
    // Both bills were opened while both charges were pending.
    const BillEntry first = entry(InvoiceType::Invoice, QStringLiteral("1"), {a});
    const BillEntry later = entry(InvoiceType::Invoice, QStringLiteral("2"), {a, b});
    const int firstId = SaveBill(db(), access, first).id;
    try {
        (void)SaveBill(db(), access, later);
        ADD_FAILURE() << "the charge was moved to the later bill";
    } catch (const BillingRefusal& r) {
        EXPECT_TRUE(r.text().startsWith(QStringLiteral("Another bill has taken these charges"))) << r.text().toStdString();
    }
    EXPECT_EQ(iidOf(a), firstId);
    EXPECT_EQ(iidOf(b), 0);
    EXPECT_EQ(count("invoice"), 1);
    EXPECT_EQ(proposal(), QStringLiteral("2"));
    EXPECT_EQ(column("files", "balance", acc), money("11"));
}

TEST_P(BillSaveTest, ABillTakesOnlyChargesOfItsOwnAccount)
{
    struct Case {
        const char* name;
        int owner;          ///< of the other account
        const char* named;  ///< what the refusal says of the foreign charge
    };
    const Case cases[] = {
        {"a charge moved to another account meanwhile", 5, " - Research for another client"},
        {"a charge of an account the user may not see", 9, "a charge you may not see"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const int other = account(c.owner, QStringLiteral("B-X%1").arg(++n));
        const int own = pending("10");
        const int foreign = charge(other, ChargeType::Hour, money("20"), QDate(2026, 2, 21));
        db().Execute(QStringLiteral("UPDATE charges SET descrip = 'Research for another client' WHERE id = ?"), {foreign});
        const Currency balanceBefore = column("files", "balance", acc);
        try {
            (void)SaveBill(db(), access, entry(InvoiceType::Invoice, QStringLiteral("F-%1").arg(n), {own, foreign}));
            ADD_FAILURE() << c.name << ": the foreign charge was taken onto the bill";
        } catch (const BillingRefusal& r) {
            EXPECT_TRUE(r.text().startsWith(QStringLiteral("These charges belong to another billing account: ")))
                << c.name << ": " << r.text().toStdString();
            EXPECT_TRUE(r.text().contains(QString::fromLatin1(c.named))) << c.name << ": " << r.text().toStdString();
            if (c.owner != 5) {
                EXPECT_FALSE(r.text().contains(QStringLiteral("Research"))) << c.name << ": a hidden charge is not described";
            }
        }
        EXPECT_EQ(count("invoice"), 0) << c.name;
        EXPECT_EQ(iidOf(own), 0) << c.name;
        EXPECT_EQ(iidOf(foreign), 0) << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT accid FROM charges WHERE id = ?"), {foreign}).toInt(), other)
            << c.name;
        EXPECT_EQ(column("files", "balance", acc), balanceBefore) << c.name;
        EXPECT_EQ(proposal(), QStringLiteral("P-1")) << c.name;
    }
}

TEST_P(BillSaveTest, TwoChargesTooLargeTogetherAreRefusedBeforeSaving)
{
    const int a = pending("500000000000000"), b = pending("500000000000000");
    BillCharge first;
    first.id = a;
    first.total = column("charges", "total", a);
    first.taxType = ChargeTaxType::NoTax;
    BillSums sums;
    sums.tick(first, true);
    BillCharge second = first;
    second.id = b;
    EXPECT_THROW(sums.tick(second, true), AmountOutOfRange) << "the sum of the bill wraps no more";
    EXPECT_EQ(count("invoice"), 0);
}

TEST_P(BillSaveTest, TheReminderIsFiledForAPlannerUser)
{
    access.rights << rightIndex(Right::PlannerAndScheduling);
    BillEntry e = entry(InvoiceType::Invoice, QStringLiteral("INV-7"));
    e.reminder = 1;  // "2 Weeks"
    const SavedBill saved = SaveBill(db(), access, e);
    ASSERT_NE(saved.reminderId, 0);
    auto rs = db().OpenRecordset(QStringLiteral("SELECT client_id, StartD, theText, userid FROM reminder WHERE id = ?"),
                                 {saved.reminderId});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols(QStringLiteral("client_id")).toInt(), contactOf(acc));
    EXPECT_EQ(rs->Cols(QStringLiteral("StartD")).toDateTime().date(), QDate(2026, 3, 16));
    EXPECT_EQ(rs->Cols(QStringLiteral("userid")).toInt(), 5);
    EXPECT_TRUE(rs->Cols(QStringLiteral("theText")).toString().startsWith(QStringLiteral("Verify that Invoice INV-7 generated on ")));

    e.type = InvoiceType::Estimate;
    EXPECT_EQ(SaveBill(db(), access, e).reminderId, 0) << "only an Invoice";
}

TEST_P(BillSaveTest, RefusalsStoreNothing)
{
    const int a = pending("10");
    struct Case { const char* name; std::function<void(BillEntry&, BillingAccess&)> change; };
    const Case cases[] = {
        {"no right", [](BillEntry&, BillingAccess& x) { x.rights.remove(rightIndex(Right::ModifyInvoicesAndTransactions)); }},
        {"hidden account", [](BillEntry&, BillingAccess& x) { x.seen = Visibility::owners({9}); }},
        {"stored bill gone", [](BillEntry& e, BillingAccess&) { e.id = 999999; }},
        {"a check fails", [](BillEntry& e, BillingAccess&) { e.date = {}; }},
    };
    for (const Case& c : cases) {
        BillEntry e = entry(InvoiceType::Invoice, QStringLiteral("5"), {a});
        BillingAccess who = access;
        c.change(e, who);
        EXPECT_THROW((void)SaveBill(db(), who, e), BillingRefusal) << c.name;
        EXPECT_EQ(count("invoice"), 0) << c.name;
        EXPECT_EQ(iidOf(a), 0) << c.name;
        EXPECT_EQ(proposal(), QStringLiteral("P-1")) << c.name;
    }
}

// Two workstations both proposed number 100 and save their Invoices at the
// same moment: one is stored, the other refused, and the next proposal is 101.
TEST_P(BillSaveTest, TwoWorkstationsCannotSaveOneNumberTwice)
{
    const BillEntry e = entry(InvoiceType::Invoice, QStringLiteral("100"));
    const RaceOutcome race = raceTwoWorkstations(settings(), [&](DBase& conn) { static_cast<void>(SaveBill(conn, access, e)); });
    EXPECT_EQ(race.failed, 0);
    EXPECT_EQ(race.saved, 1);
    EXPECT_EQ(race.refused, 1);
    EXPECT_EQ(count("invoice", "INumber = ?", {QStringLiteral("100")}), 1);
    EXPECT_EQ(proposal(), QStringLiteral("101"));

    // The later workstation's proposal, read before, does not move it back.
    setProposal(db(), QStringLiteral("105"));
    second().setCurrentUserId(5);
    (void)SaveBill(second(), access, entry(InvoiceType::Invoice, QStringLiteral("102")));
    EXPECT_EQ(proposal(), QStringLiteral("105"));
}

TEST_P(BillSaveTest, TwoWorkstationsKeepingTheProposalNeverCollide)
{
    // Each workstation opens a new bill (reading the proposal) before the
    // other saves, so both show the same number; a hundred rounds.
    second().setCurrentUserId(5);
    setProposal(db(), QStringLiteral("INV-0001"));
    DBase* stations[] = {&db(), &second()};
    QStringList numbers;
    for (int round = 0; round < 50; ++round) {
        BillEntry shown[2];
        for (int s = 0; s < 2; ++s) {
            shown[s] = entry(InvoiceType::Invoice, ProposedBillNumber(*stations[s]));
            shown[s].keepsProposedNumber = true;
        }
        for (int s = 0; s < 2; ++s) {
            SavedBill saved;
            ASSERT_NO_THROW(saved = SaveBill(*stations[s], access, shown[s])) << "round " << round << ", station " << s;
            numbers << saved.number;
        }
    }
    // A number typed by hand is still refused in words when taken.
    EXPECT_THROW(SaveBill(db(), access, entry(InvoiceType::Invoice, numbers.at(1))), BillingRefusal);
    // A proposal set back below numbers already used: the bill that keeps it
    // steps over them to the first free one.
    setProposal(db(), QStringLiteral("INV-95"));
    BillEntry kept = entry(InvoiceType::Invoice, ProposedBillNumber(second()));
    kept.keepsProposedNumber = true;
    numbers << SaveBill(second(), access, kept).number;

    ASSERT_EQ(numbers.size(), 101);
    EXPECT_EQ(numbers.front(), QStringLiteral("INV-0001"));
    EXPECT_EQ(numbers.at(99), QStringLiteral("INV-100"));
    EXPECT_EQ(numbers.last(), QStringLiteral("INV-101"));
    EXPECT_EQ(proposal(), QStringLiteral("INV-102"));
    EXPECT_EQ(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), numbers.size()) << numbers.join(", ").toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT INumber) FROM invoice")).toInt(),
              db().scalar(QStringLiteral("SELECT COUNT(*) FROM invoice")).toInt());

    // An Estimate keeping the proposal takes it and does not advance it.
    const QString before = proposal();
    BillEntry estimate = entry(InvoiceType::Estimate, before);
    estimate.keepsProposedNumber = true;
    static_cast<void>(SaveBill(db(), access, estimate));
    EXPECT_EQ(proposal(), before);
}

// The number is the save's last write: a workstation whose bill waits for a
// billing account's row (held here by the test's open transaction) has
// written its row with the proposal as it stood; another saves meanwhile
// under that proposal; the waiting one then takes the next number, without
// either waiting for the other's number lock while it wrote its rows.
TEST_P(BillSaveTest, ANumberTakenWhileTheRowsWereWrittenGivesTheNext)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite saves one after the other: its write lock is the whole file's";
    setProposal(db(), QStringLiteral("INV-7"));
    BillEntry waiting = entry(InvoiceType::Invoice, QStringLiteral("INV-7"));
    waiting.keepsProposedNumber = true;

    DBase::Transaction held(db());
    db().Execute(QStringLiteral("SELECT id FROM files WHERE id = ? FOR UPDATE"), {acc});
    const int heldBy = db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    SavedBill waited;
    QString failure;
    std::thread station([&] {
        DBase conn;
        ConnectionSettings s = settings();
        s.busyTimeoutMs = 30000;
        if (!conn.DBInit(s)) {
            failure = QStringLiteral("no connection");
            return;
        }
        conn.setCurrentUserId(5);
        try {
            waited = SaveBill(conn, access, waiting);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("refused");
        }
    });
    // Until the other workstation waits for the account's row.
    // pg_locks is read afresh each time, where pg_stat_activity keeps one
    // picture for the transaction.
    while (db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND ? = ANY(pg_blocking_pids(pid))"),
                       {heldBy})
               .toInt()
           == 0)
        std::this_thread::yield();
    // This save must not wait for the waiting one's number lock: refused
    // as busy at once if it did.
    db().Execute(QStringLiteral("SET LOCAL lock_timeout = '200ms'"));
    BillEntry meanwhile = entry(InvoiceType::Invoice, QStringLiteral("INV-7"));
    meanwhile.keepsProposedNumber = true;
    const SavedBill first = WriteBill(db(), access, meanwhile, *db().OpenRecordset(QStringLiteral("invoice")));
    held.commit();
    station.join();

    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(first.number, QStringLiteral("INV-7"));
    EXPECT_EQ(waited.number, QStringLiteral("INV-8"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT INumber FROM invoice WHERE id = ?"), {waited.id}).toString(),
              QStringLiteral("INV-8"))
        << "the waiting bill's row carries the number it was given";
    EXPECT_EQ(proposal(), QStringLiteral("INV-9"));
}

// ---- many bills at once ----

class BillBatchTest : public BillSaveTest {
protected:
    /// Every row the saves wrote, as text: the bills' ids replaced by their
    /// place among `saved`, the stamps of the moment (and the keys a table
    /// hands out) left out.
    QStringList storedRows(const QList<SavedBill>& saved)
    {
        QHash<qint64, QString> place;
        for (int i = 0; i < saved.size(); ++i)
            place.insert(saved[i].id, QStringLiteral("bill %1").arg(i));
        const QSet<QString> billIds{QStringLiteral("iid"), QStringLiteral("paymentid"), QStringLiteral("invoiceid")};
        QStringList out;
        const QList<std::pair<const char*, const char*>> tables{
            {"invoice", "SELECT * FROM invoice ORDER BY id"},
            {"charges", "SELECT * FROM charges ORDER BY id"},
            {"disburse", "SELECT * FROM disburse ORDER BY paymentid, invoiceid"},
            {"reminder", "SELECT * FROM reminder ORDER BY theText"},
            {"files", "SELECT id, balance FROM files ORDER BY id"},
            {"sysinfo", "SELECT invnum FROM sysinfo"},
        };
        for (const auto& [table, sql] : tables)
            db().readRows(QString::fromLatin1(sql), {}, [&, t = QString::fromLatin1(table)](QSqlQuery& q) {
                while (q.next()) {
                    const QSqlRecord r = q.record();
                    QStringList cells;
                    for (int c = 0; c < r.count(); ++c) {
                        const QString name = r.fieldName(c).toLower();
                        const bool key = name == QStringLiteral("id");
                        if (name == QStringLiteral("lastedit") || name == QStringLiteral("addedon")
                            || (key && (t == QStringLiteral("disburse") || t == QStringLiteral("reminder"))))
                            continue;
                        const QVariant v = q.value(c);
                        const bool bill = billIds.contains(name) || (key && t == QStringLiteral("invoice"));
                        cells << name + u'=' + (bill ? place.value(v.toLongLong(), v.toString()) : v.toString());
                    }
                    out << QString::fromLatin1(table) + u' ' + cells.join(u',');
                }
            });
        return out;
    }
    /// The bills written one by one (WriteBill) or together (WriteBills), in
    /// a transaction dropped afterwards; the rows they stored.
    QStringList written(const QList<BillEntry>& entries, bool together, QList<SavedBill>* savedOut = nullptr)
    {
        DBase::Transaction tx(db());
        QList<SavedBill> saved;
        if (together) {
            saved = WriteBills(db(), access, entries);
        } else {
            auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {-1});
            for (const BillEntry& e : entries)
                saved << WriteBill(db(), access, e, *rs);
        }
        if (savedOut)
            *savedOut = saved;
        return storedRows(saved);
    }
    BillEntry on(int account, BillEntry e)
    {
        e.accountId = e.shownAccountId = account;
        return e;
    }
};
TAVRELL_BOTH_ENGINES(BillBatchTest);

TEST_P(BillBatchTest, TogetherTheBillsAreStoredAsOneByOne)
{
    access.rights << rightIndex(Right::PlannerAndScheduling);
    const int other = account(5, QStringLiteral("B-2"));
    const int third = account(5, QStringLiteral("B-3"));
    const int a = pending("100"), b = pending("20"), c = pending("35.5");
    const int noCharge = charge(acc, ChargeType::Expense, money("7"), QDate(2026, 2, 21), BillableStatus::NoCharge);
    const int d = charge(other, ChargeType::Expense, money("12.25"), QDate(2026, 1, 5));
    const int e = charge(other, ChargeType::Hour, money("80"), QDate(2026, 1, 6));
    const int f = charge(third, ChargeType::FlatRate, money("44"), QDate(2026, 1, 7));
    // ABC-0099 keeps the proposal another workstation moved further on.
    setProposal(db(), QStringLiteral("ABC-500"));
    QList<BillEntry> entries;
    // An Invoice with a reminder, a charge left pending and a No Charge one taken.
    BillEntry first = entry(InvoiceType::Invoice, QStringLiteral("ABC-0099"), {a, noCharge}, {b});
    first.reminder = 2;
    first.previousBillBalance = money("15");
    first.allocateBySpecified = true;
    first.employees = {5, 6, 0};
    first.percents = {money("60"), money("40"), Currency()};
    entries << first;
    // A sale paying itself, on another account.
    entries << on(other, entry(InvoiceType::Sale, QStringLiteral("S-7"), {d}));
    // An Estimate leaves the proposal alone; a time sheet without number.
    entries << on(third, entry(InvoiceType::Estimate, QStringLiteral("E-1"), {f}));
    entries << on(other, entry(InvoiceType::TimeSheet, QString(), {e}));
    // A second Invoice of the first account, and one of the third.
    entries << entry(InvoiceType::Invoice, QStringLiteral("Q-10"), {c});
    entries << on(third, entry(InvoiceType::Invoice, QStringLiteral("7")));

    QList<SavedBill> oneByOne, together;
    const QStringList expected = written(entries, false, &oneByOne);
    const QStringList actual = written(entries, true, &together);
    EXPECT_EQ(actual, expected);
    ASSERT_EQ(together.size(), entries.size());
    EXPECT_NE(together[0].reminderId, 0) << "the Invoice's reminder";
    for (int i = 1; i < together.size(); ++i) {
        EXPECT_GT(together[i].id, together[i - 1].id) << "ids in the entries' order";
        EXPECT_EQ(together[i].reminderId, 0);
    }
    // What both stored, told plainly once.
    EXPECT_TRUE(expected.contains(QStringLiteral("sysinfo invnum=8")) ) << expected.join(u'\n').toStdString();
    EXPECT_EQ(expected.filter(QStringLiteral("iid=bill 0")).size(), 2);
    EXPECT_EQ(expected.filter(QStringLiteral("disburse ")).size(), 1);
    EXPECT_TRUE(WriteBills(db(), access, {}).isEmpty()) << "nothing to write";
}

// More charges than one statement binds: written in slices, the same rows.
TEST_P(BillBatchTest, ManyChargesAreStoredAsOneByOne)
{
    const int other = account(5, QStringLiteral("B-2"));
    QList<QVariantList> rows;
    for (int i = 0; i < 1100; ++i)
        rows.append({i % 2 ? acc : other, 0, int(ChargeType::Hour), QDate(2026, 2, 1).addDays(i % 28).startOfDay(),
                     bound(money("1.5")), int(BillableStatus::Billable)});
    db().bulkInsert(QStringLiteral("charges"),
                    {QStringLiteral("accid"), QStringLiteral("iid"), QStringLiteral("Type"), QStringLiteral("date"),
                     QStringLiteral("total"), QStringLiteral("billable")},
                    rows);
    QList<int> mine, theirs;
    db().readRows(QStringLiteral("SELECT id, accid FROM charges ORDER BY id"), {}, [&](QSqlQuery& q) {
        while (q.next())
            (q.value(1).toInt() == acc ? mine : theirs) << q.value(0).toInt();
    });
    const QList<BillEntry> entries{entry(InvoiceType::Invoice, QStringLiteral("1"), mine),
                                   on(other, entry(InvoiceType::Invoice, QStringLiteral("2"), theirs))};
    const QStringList expected = written(entries, false);
    EXPECT_EQ(written(entries, true), expected);
    EXPECT_EQ(expected.filter(QStringLiteral("iid=bill 0")).size(), 550);
    EXPECT_EQ(expected.filter(QStringLiteral("iid=bill 1")).size(), 550);
}

// Whatever one-by-one saving refuses, writing together refuses, and
// nothing is kept.
TEST_P(BillBatchTest, ARefusalOfOneBillStoresNone)
{
    const int other = account(5, QStringLiteral("B-2"));
    const int hidden = account(9, QStringLiteral("B-9"));
    const int a = pending("10"), b = pending("20");
    const int taken = pending("30");
    db().Execute(QStringLiteral("UPDATE charges SET iid = 4242 WHERE id = ?"), {taken});
    const int stored = invoiceRow(acc, InvoiceType::Invoice, money("5"));
    db().Execute(QStringLiteral("UPDATE invoice SET INumber = ? WHERE id = ?"), {QStringLiteral("OLD-1"), stored});
    struct Case {
        const char* name;
        QList<BillEntry> entries;
        const char* message;  ///< how the refusal begins
    };
    BillEntry undated = on(other, entry(InvoiceType::Invoice, QStringLiteral("2")));
    undated.date = {};
    const Case cases[] = {
        {"two bills ticking one charge",
         {entry(InvoiceType::Invoice, QStringLiteral("1"), {a}), on(other, entry(InvoiceType::TimeSheet, QString(), {a, b}))},
         "Another bill has taken these charges"},
        {"a charge another bill took",
         {entry(InvoiceType::Invoice, QStringLiteral("1"), {b}), on(other, entry(InvoiceType::Invoice, QStringLiteral("2"), {taken}))},
         "Another bill has taken these charges"},
        {"one number twice", {entry(InvoiceType::Invoice, QStringLiteral("n-1")), on(other, entry(InvoiceType::Invoice, QStringLiteral("N-1")))},
         "Invoice number N-1 has already been used"},
        {"a number stored", {entry(InvoiceType::Invoice, QStringLiteral("1")), on(other, entry(InvoiceType::Invoice, QStringLiteral("old-1")))},
         "Invoice number"},
        {"a charge of another account", {entry(InvoiceType::Invoice, QStringLiteral("1"), {a}), on(other, entry(InvoiceType::Invoice, QStringLiteral("2"), {b}))},
         "These charges belong to another billing account"},
        {"a hidden account", {entry(InvoiceType::Invoice, QStringLiteral("1"), {a}), on(hidden, entry(InvoiceType::Invoice, QStringLiteral("2")))},
         "This billing account is not available."},
        {"a failed check", {entry(InvoiceType::Invoice, QStringLiteral("1"), {a}), undated}, "You must enter a date."},
    };
    const QStringList before = storedRows({});
    for (const Case& c : cases) {
        for (const bool together : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (together ? " together" : " one by one"));
            try {
                written(c.entries, together);
                ADD_FAILURE() << "stored";
            } catch (const BillingRefusal& r) {
                EXPECT_TRUE(r.text().startsWith(QString::fromLatin1(c.message))) << r.text().toStdString();
            }
            EXPECT_EQ(storedRows({}), before);
        }
    }
    // A stored bill is saved through WriteBill only.
    BillEntry edited = entry(InvoiceType::Invoice, QStringLiteral("OLD-1"));
    edited.id = stored;
    DBase::Transaction tx(db());
    EXPECT_THROW((void)WriteBills(db(), access, {edited}), DbError);
}

// Bills of several accounts move their receivables in one statement, and
// refuse a receivable past the largest amount as a single bill does: the
// bills of every account are stored, or none, and no receivable moves.
TEST_P(BillBatchTest, AReceivablePastTheLargestAmountStoresNoBill)
{
    const int other = account(5, QStringLiteral("B-2"));
    const Currency most = Currency::largest();
    struct Case {
        const char* name;
        Currency receivable; ///< of the first account before the bills
        const char* charge;  ///< its bill's one charge
        const char* tax;     ///< the tenth the bill adds to it
        bool refused;
    };
    const Case cases[] = {
        {"up past the largest amount", most - money("109.99"), "100", "10", true},
        {"up to the largest amount, just", most - money("110"), "100", "10", false},
        {"down past the smallest", -most + money("109.99"), "-100", "-10", true},
        {"well within", money("5"), "100", "10", false},
    };
    const int theirs = charge(other, ChargeType::Hour, money("40"), QDate(2026, 2, 20));
    for (const Case& c : cases) {
        db().Execute(QStringLiteral("UPDATE files SET balance = ? WHERE id = ?"), {bound(c.receivable), acc});
        db().Execute(QStringLiteral("UPDATE files SET balance = ? WHERE id = ?"), {bound(money("1")), other});
        db().Execute(QStringLiteral("DELETE FROM charges WHERE accid = ?"), {acc});
        const int mine = pending(c.charge);
        const QList<BillEntry> entries{entry(InvoiceType::Invoice, QStringLiteral("1"), {mine}),
                                       on(other, entry(InvoiceType::Invoice, QStringLiteral("2"), {theirs}))};
        const QStringList before = storedRows({});
        for (const bool together : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (together ? " together" : " one by one"));
            try {
                DBase::Transaction tx(db()); // dropped afterwards
                if (together) {
                    (void)WriteBills(db(), access, entries);
                } else {
                    auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {-1});
                    for (const BillEntry& e : entries)
                        (void)WriteBill(db(), access, e, *rs);
                }
                EXPECT_FALSE(c.refused) << "stored";
                EXPECT_EQ(column("files", "balance", acc), c.receivable + money(c.charge) + money(c.tax));
                EXPECT_EQ(column("files", "balance", other), money("45"));
            } catch (const DbError& e) {
                EXPECT_TRUE(c.refused) << e.text().toStdString();
                EXPECT_EQ(e.text(), tooLargeAnAmountText());
            }
            EXPECT_EQ(storedRows({}), before);
            EXPECT_EQ(column("files", "balance", acc), c.receivable) << "nothing moved";
        }
    }
}

// Bills that leave their accounts' receivables where they were write them as
// one-by-one saving does: an empty receivable becomes 0.
TEST_P(BillBatchTest, BillsOfNothingWriteTheReceivablesAsOneByOne)
{
    const int other = account(5, QStringLiteral("B-2"));
    db().Execute(QStringLiteral("UPDATE files SET balance = NULL"));
    const QList<BillEntry> entries{entry(InvoiceType::Invoice, QStringLiteral("1")),
                                   on(other, entry(InvoiceType::Invoice, QStringLiteral("2")))};
    const QStringList expected = written(entries, false);
    EXPECT_EQ(written(entries, true), expected);
    EXPECT_EQ(expected.filter(QStringLiteral("files ")).filter(QStringLiteral("balance=0")).size(), 2)
        << expected.join(u'\n').toStdString();
}
} // namespace

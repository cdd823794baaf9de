// Billing a quarter: an office of 2,000 billing accounts, each with its
// contact, the default arrangement (every fourth account its own, with other
// tax rates) and a quarter of pending charges (twelve per account: hours,
// flat rates and expenses of three employees under the three tax types).
// One run bills every account's pending charges of the quarter: the charges,
// accounts and arrangements read set-wise, then for each account the figures
// (BillSums, CalcBill) of one Invoice, and the save of them all through
// WriteBills (set-wise: a few statements for every bill), in one
// transaction, committed. Goal: under 2 s on both engines.
// Beside it the same bills saved one by one through WriteBill, as the bill
// editor saves one (seven statements a bill: the number's lock, the
// account's visibility, the number's uniqueness, the row, the receivable,
// the charges, the next number).
// Yardsticks in the same run: the same 2,000 invoice rows written bare
// (bulkInsert) and the pending charges marked by one statement, in one
// transaction: the floor any bill save stands on; and 20,000 reads of one
// row by key, the cost of the round trips alone.
#include "BenchMain.h"
#include "OfficeData.h"
#include "billing/BillCalc.h"
#include "billing/BillSave.h"
#include "billing/BillSetup.h"
#include "foundation/RecSet.h"
#include "shell/RecordAccess.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::billing;

namespace {

constexpr int AccountCount = 2000;
constexpr int ChargesPerAccount = 12;
const QDate QuarterStart(2026, 1, 1);
const QDate QuarterEnd(2026, 3, 31);
const QDateTime BillDate(QuarterEnd, QTime(17, 0));

Currency amount(qint64 cents)
{
    return Currency::fromRaw(cents * (Currency::Scale / 100));
}

QVariant money(Currency c)
{
    return QVariant::fromValue(c);
}

/// The billing clerk: every right, every account.
class BillEverything : public shell::RecordAccess {
public:
    int userId() const override { return 1; }
    bool hasRight(Right) const override { return true; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

struct BillingFixture {
    QTemporaryDir dir;
    DBase db;
    QList<int> accounts;
    bool ready = false;

    explicit BillingFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        accounts = OfficeData().addBillingAccounts(
            db, AccountCount,
            {QStringLiteral("balance"), QStringLiteral("fundsbal"), QStringLiteral("allochow"), QStringLiteral("percent1"),
             QStringLiteral("alloc1")},
            [](int i) { return QVariantList{money({}), money({}), 0, money(Currency::fromUnits(100)), 1 + i % 3}; });
        DBase::Transaction tx(db);
        OpenBillSetup(db, 0, BillSetupOf::Default);
        db.Execute(QStringLiteral("UPDATE billsetup SET SalesTax = ?, servTax = ?, due = 30 WHERE accid = 0"),
                   {money(amount(825)), money(amount(200))});
        QList<QVariantList> own;
        for (int i = 0; i < accounts.size(); i += 4)
            own.append({accounts[i], money(amount(600)), money({}), 14, false, money({}), 0});
        db.bulkInsert(QStringLiteral("billsetup"),
                      {QStringLiteral("accid"), QStringLiteral("SalesTax"), QStringLiteral("servTax"),
                       QStringLiteral("due"), QStringLiteral("latefees"), QStringLiteral("Apr"),
                       QStringLiteral("grace")},
                      own);
        QList<QVariantList> charges;
        for (int a = 0; a < accounts.size(); ++a)
            for (int c = 0; c < ChargesPerAccount; ++c) {
                const int type = c % 4 == 3 ? 3 : c % 2;  // hours, flat rates, every fourth an expense
                charges.append({accounts[a], 0, type, QuarterStart.addDays((a + c * 7) % 90).startOfDay(),
                                QStringLiteral("C%1").arg(type), 1 + c % 3, 1.5, money(amount(12000)),
                                money(amount(18000 + 25 * ((a + c) % 40))), 0, c % 3,
                                QStringLiteral("Work of the quarter")});
            }
        db.bulkInsert(QStringLiteral("charges"),
                      {QStringLiteral("accid"), QStringLiteral("iid"), QStringLiteral("Type"), QStringLiteral("date"),
                       QStringLiteral("code"), QStringLiteral("userid"), QStringLiteral("quantity"),
                       QStringLiteral("cost"), QStringLiteral("total"), QStringLiteral("billable"),
                       QStringLiteral("ctype"), QStringLiteral("descrip")},
                      charges);
        db.Execute(QStringLiteral("UPDATE sysinfo SET invnum = 'INV-1000'"));
        tx.commit();
        tidy();
    }
    ~BillingFixture()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
    /// The office as seeded: no bills, every charge pending, no receivable.
    void reset()
    {
        DBase::Transaction tx(db);
        db.Execute(QStringLiteral("DELETE FROM invoice"));
        db.Execute(QStringLiteral("UPDATE charges SET iid = 0"));
        db.Execute(QStringLiteral("UPDATE files SET balance = 0 WHERE intype = 3"));
        db.Execute(QStringLiteral("UPDATE sysinfo SET invnum = 'INV-1000'"));
        tx.commit();
        tidy();
    }
    /// What the server's autovacuum does for an office in use: the planner's
    /// statistics, and no dead rows left by the seeding or the last run.
    void tidy()
    {
        if (db.engine() == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
};

BillingFixture* office(benchmark::State& state)
{
    return sharedOffice<BillingFixture>(state.range(0));
}

struct Terms {
    Currency salesTax, otherTax;
    int due = 0;
};

struct AccountToBill {
    int id = 0;
    Currency balance;
    bool bySpecified = true;
    std::array<int, 3> employees{};
    std::array<Currency, 3> percents{};
};

enum class Save { Together, OneByOne };

/// Bills every account's pending charges of the quarter in one transaction;
/// returns the number of bills saved.
int billTheQuarter(DBase& db, const shell::RecordAccess& access, Save how)
{
    DBase::Transaction tx(db);
    QHash<int, QList<BillCharge>> pending;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT c.id, c.accid, c.date, c.total, c.Type, c.billable, c.ctype, c.userid FROM charges c, "
                           "files f WHERE f.id = c.accid AND f.intype = 3 AND c.iid = 0 AND c.date >= ? AND c.date < ? "
                           "ORDER BY c.accid, c.date, c.id"),
            {QuarterStart.startOfDay(), QuarterEnd.addDays(1).startOfDay()});
        for (; !rs->eof(); rs->MoveNext()) {
            BillCharge c;
            c.id = rs->Cols(QStringLiteral("id")).toInt();
            c.date = rs->Cols(QStringLiteral("date")).toDateTime();
            c.total = rs->Cols(QStringLiteral("total")).value<Currency>();
            c.type = ChargeType(rs->Cols(QStringLiteral("Type")).toInt());
            c.billable = BillableStatus(rs->Cols(QStringLiteral("billable")).toInt());
            c.taxType = ChargeTaxType(rs->Cols(QStringLiteral("ctype")).toInt());
            c.userId = rs->Cols(QStringLiteral("userid")).toInt();
            pending[rs->Cols(QStringLiteral("accid")).toInt()].append(c);
        }
    }
    QHash<int, Terms> own;
    Terms standard;
    {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT accid, SalesTax, servTax, due FROM billsetup"));
        for (; !rs->eof(); rs->MoveNext()) {
            const Terms t{rs->Cols(QStringLiteral("SalesTax")).value<Currency>(),
                          rs->Cols(QStringLiteral("servTax")).value<Currency>(), rs->Cols(QStringLiteral("due")).toInt()};
            const int account = rs->Cols(QStringLiteral("accid")).toInt();
            if (account == 0)
                standard = t;
            else
                own.insert(account, t);
        }
    }
    QList<AccountToBill> accounts;
    {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT id, balance, allochow, alloc1, alloc2, alloc3, percent1, "
                                                  "percent2, percent3 FROM files WHERE intype = 3 ORDER BY id"));
        for (; !rs->eof(); rs->MoveNext()) {
            AccountToBill a;
            a.id = rs->Cols(QStringLiteral("id")).toInt();
            a.balance = rs->Cols(QStringLiteral("balance")).value<Currency>();
            a.bySpecified = rs->Cols(QStringLiteral("allochow")).toInt() == 0;
            for (int i = 0; i < 3; ++i) {
                a.employees[i] = rs->Cols(QStringLiteral("alloc%1").arg(i + 1)).toInt();
                a.percents[i] = rs->Cols(QStringLiteral("percent%1").arg(i + 1)).value<Currency>();
            }
            accounts << a;
        }
    }
    QString number = ProposedBillNumber(db);
    QList<BillEntry> bills;
    bills.reserve(accounts.size());
    for (const AccountToBill& a : accounts) {
        const QList<BillCharge> charges = pending.value(a.id);
        if (charges.isEmpty())
            continue;
        const Terms terms = own.value(a.id, standard);
        BillEntry e;
        e.accountId = e.shownAccountId = a.id;
        e.number = number;
        e.date = BillDate;
        e.dueDate = BillDate.addDays(terms.due);
        e.preparedBy = access.userId();
        e.salesTaxRate = terms.salesTax;
        e.otherTaxRate = terms.otherTax;
        for (const BillCharge& c : charges) {
            e.sums.tick(c, true);
            e.charges.append({c.id, true});
        }
        e.figures = CalcBill(e.sums, {.type = InvoiceType::Invoice, .previousBalance = a.balance,
                                      .salesTaxRate = terms.salesTax, .otherTaxRate = terms.otherTax});
        e.previousBillBalance = a.balance;
        e.allocateBySpecified = a.bySpecified;
        e.employees = a.employees;
        e.percents = a.bySpecified ? a.percents : AllocationShares(e.sums.allocation, e.sums.services, a.employees);
        bills << e;
        number = NextBillNumber(number).value_or(number);
    }
    qsizetype saved = 0;
    if (how == Save::Together) {
        saved = WriteBills(db, access, bills).size();
    } else {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {-1});
        for (const BillEntry& e : bills) {
            static_cast<void>(WriteBill(db, access, e, *rs));
            ++saved;
        }
    }
    tx.commit();
    return int(saved);
}

void billEveryAccount(benchmark::State& state, Save how)
{
    BillingFixture* f = office(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const BillEverything access;
    for (auto _ : state) {
        state.PauseTiming();
        f->reset();
        state.ResumeTiming();
        const int bills = billTheQuarter(f->db, access, how);
        if (bills != AccountCount)
            return state.SkipWithError("not every account was billed");
    }
    state.counters["bills"] = AccountCount;
}

void BM_BillEveryAccountsQuarterInOneTransaction(benchmark::State& state)
{
    billEveryAccount(state, Save::Together);
}
BENCHMARK(BM_BillEveryAccountsQuarterInOneTransaction)
    ->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime();

// The same bills saved one by one, as the bill editor saves one.
void BM_BillEveryAccountOneByOne(benchmark::State& state)
{
    billEveryAccount(state, Save::OneByOne);
}
BENCHMARK(BM_BillEveryAccountOneByOne)
    ->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime();

// Yardstick: the same bills as bare rows, and the charges marked by one statement.
void BM_YardstickBareInvoiceRows(benchmark::State& state)
{
    BillingFixture* f = office(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        state.PauseTiming();
        f->reset();
        state.ResumeTiming();
        QList<QVariantList> rows;
        for (int i = 0; i < f->accounts.size(); ++i)
            rows.append({f->accounts[i], int(InvoiceType::Invoice), BillDate, QStringLiteral("INV-%1").arg(1000 + i),
                         money(amount(250000)), 0});
        DBase::Transaction tx(f->db);
        f->db.bulkInsert(QStringLiteral("invoice"),
                         {QStringLiteral("accid"), QStringLiteral("type"), QStringLiteral("date"),
                          QStringLiteral("INumber"), QStringLiteral("Total"), QStringLiteral("Tiein")},
                         rows);
        f->db.Execute(QStringLiteral("UPDATE charges SET iid = -1 WHERE iid = 0"));
        tx.commit();
    }
}
BENCHMARK(BM_YardstickBareInvoiceRows)
    ->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime();

// Yardstick: 20,000 reads of one row by key, each a round trip to the server.
void BM_YardstickRoundTrips(benchmark::State& state)
{
    BillingFixture* f = office(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        DBase::Transaction tx(f->db);
        for (int i = 0; i < 20000; ++i)
            benchmark::DoNotOptimize(
                f->db.scalar(QStringLiteral("SELECT balance FROM files WHERE id = ?"), {f->accounts[i % AccountCount]}));
        tx.commit();
    }
}
BENCHMARK(BM_YardstickRoundTrips)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication, BillingFixture>(argc, argv);
}

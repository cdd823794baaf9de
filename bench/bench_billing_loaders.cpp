// The billing ledger reports on a seeded office of 2,000 billing accounts and
// 100,000 bills of one year (each shared among up to three employees; three
// in four paid, in whole or in part, by one or two applications), on both
// engines: "Open Invoices" and "Income Allocation" of the whole year, from
// the gathering to the sorted result table. Goal: each under 1 s.
// Yardstick in the same run: the same bills' columns read with one plain
// query, nothing kept.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/BillingLoaders.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

// Times two ledger reports against a filled office, with a bare query beside them for scale. The
// fixture's constructor creates the office, inserts bills and payment applications in one
// transaction, refreshes the engine's statistics and builds the field maps; the benchmarks get it
// through sharedOffice, with argument 0 or 1 choosing the engine. runLedgerReport holds the timed
// course of both reports: set up a new container, load, sort. Each report passes in its columns,
// its sort keys and a lambda that calls its loader. The loaders reach database and maps through
// context(), so the fixture has to outlive the run.
constexpr int LedgerAccounts = 2000;
constexpr int LedgerBills = 100000;
const QDate YearStart(2026, 1, 1);

// Turns whole cents into a Currency variant. One cent is Scale / 100 raw units, so the amounts
// stay integers throughout and nothing is lost to rounding.
QVariant cents(qint64 amount)
{
    return QVariant::fromValue(Currency::fromRaw(amount * (Currency::Scale / 100)));
}

// Members are destroyed in reverse order, so db goes before dir and the temporary directory is
// removed last. ready tells the destructor whether there is an office to drop.
struct BillingLedgerFixture {
    QTemporaryDir dir;
    DBase db;
    OfficeDictionary office;
    ReportFieldMaps maps;
    bool ready = false;
    explicit BillingLedgerFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        const QList<int> accounts = OfficeData().addBillingAccounts(db, LedgerAccounts);
        DBase::Transaction tx(db);
        QList<QVariantList> bills;
        QList<QVariantList> applied;
        for (int b = 0; b < LedgerBills; ++b) {
            // Amounts are in cents and follow from b alone, so every run gets the same ledger.
            // Services run from 100.00 to 432.63, every third bill adds a tenth as tax, and 15.00
            // more stands in the total alone. Bill b = 3 has services 10111, tax 1011 and total
            // 12622.
            const qint64 services = 10000 + 37 * (b % 900);
            const qint64 tax = services / 10 * (b % 3 == 0 ? 1 : 0);
            const qint64 total = services + tax + 1500;
            // Ids are given here rather than generated, so the applications below can name their
            // bill before anything is inserted.
            const int id = b + 1;
            // Bills go round the accounts, 50 to each when there are 2,000, and round the days of
            // the year. The employees are neighbours in a cycle of five, so they differ: b = 4
            // gives 5, 1 and, because every fourth bill has no third employee, 0. Those bills
            // share out 50 + 30 percent, the others 50 + 30 + 20.
            bills.append({id, accounts[b % accounts.size()], 0, QStringLiteral("INV-%1").arg(id),
                          YearStart.addDays(b % 365).startOfDay(), cents(total), cents(services), cents(tax),
                          1 + b % 5, 1 + (b + 1) % 5, b % 4 == 0 ? 0 : 1 + (b + 2) % 5,
                          QVariant::fromValue(Currency::fromUnits(50)), QVariant::fromValue(Currency::fromUnits(30)),
                          QVariant::fromValue(Currency::fromUnits(b % 4 == 0 ? 0 : 20)),
                          QStringLiteral("Services of the period")});
            if (b % 4 == 3)
                continue; // unpaid
            // Payment follows 20 days after the bill but not past day 364, 31 December, so it
            // stays within the reported year: a bill of day 350 is paid on day 364, not 370.
            const QDateTime paidOn = YearStart.addDays(qMin(364, b % 365 + 20)).startOfDay();
            if (b % 4 == 0) { // paid in full, in two parts
                applied.append({0, id, paidOn, cents(services / 2), cents(0), cents(0)});
                // This part takes what the first left over, so the two add up to the services
                // exactly, and it also carries the tax and the extra 15.00. For b = 0 that is
                // 5000, then 5000 plus 2500, together the total of 12500.
                applied.append({0, id, paidOn, cents(services - services / 2), cents(tax + 1500), cents(0)});
            } else { // in part
                // A third of the services is applied and nothing else, so the bill stays open: b =
                // 1 has 3345 of 11537 paid, which leaves 8192.
                applied.append({0, id, paidOn, cents(services / 3), cents(0), cents(0)});
            }
        }
        db.bulkInsert(QStringLiteral("invoice"),
                      {QStringLiteral("id"), QStringLiteral("accid"), QStringLiteral("type"), QStringLiteral("INumber"),
                       QStringLiteral("date"), QStringLiteral("Total"), QStringLiteral("services"),
                       QStringLiteral("servtaxamt"), QStringLiteral("alloc1"), QStringLiteral("alloc2"),
                       QStringLiteral("alloc3"), QStringLiteral("percent1"), QStringLiteral("percent2"),
                       QStringLiteral("percent3"), QStringLiteral("Pertains")},
                      bills);
        // The ids were written explicitly, which does not advance a PostgreSQL sequence; a key
        // generated later could otherwise collide with one of these bills.
        db.syncKeyGenerator(QStringLiteral("invoice"));
        db.bulkInsert(QStringLiteral("disburse"),
                      {QStringLiteral("paymentid"), QStringLiteral("invoiceid"), QStringLiteral("datepaid"),
                       QStringLiteral("servpaid"), QStringLiteral("exppaid"), QStringLiteral("intpaid")},
                      applied);
        tx.commit();
        // Runs after the commit because PostgreSQL refuses VACUUM inside a transaction block.
        // Fresh statistics let the planner choose its joins by the real table sizes.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        else
            db.Execute(QStringLiteral("ANALYZE"));
        maps.build(office.dd, office.sources);
    }
    ~BillingLedgerFixture()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
    // Hands out pointers to this fixture's database and maps, not copies. Employee names come from
    // a lambda, so naming one costs no query.
    RecordLoaderContext context()
    {
        return {.db = &db, .maps = &maps, .visibility = Visibility::everyone(),
                .employeeName = [](int id) { return QStringLiteral("Employee %1").arg(id); }};
    }
};

// YearStart must stay defined above this line, since globals of one file are initialised in order.
// Bills and payments are stamped at the start of their day, so those of 31 December carry exactly
// the time of RunEnd.
const QDateTime RunStart = YearStart.startOfDay();
const QDateTime RunEnd = QDate(2026, 12, 31).startOfDay();

/// One ledger report of the year: its columns, its two sort keys, the
/// loader's gathering and the sort, as the report run does them.
template <typename Load>
void runLedgerReport(benchmark::State& state, std::initializer_list<const char*> columns, const char* firstKey,
                     const char* secondKey, int secondType, Load load)
{
    BillingLedgerFixture* f = sharedOffice<BillingLedgerFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    int rows = 0;
    for (auto _ : state) {
        // Made anew in each pass, inside the timed part: setting up columns and keys belongs to
        // the report run, and no rows of an earlier pass reach the sort.
        catalog::RptContainer rc;
        for (const char* column : columns)
            rc.AddField(QString::fromLatin1(column));
        rc.AddSortField(QString::fromLatin1(firstKey), FieldType::Text, true, false);
        rc.AddSortField(QString::fromLatin1(secondKey), secondType, true, false);
        rc.setSortOrderSource(&f->maps);
        load(rc, f->context());
        rc.Sort();
        // Overwritten in each pass, so the counter gives the rows of one report, not a sum over
        // all passes.
        rows = rc.RecordCount();
    }
    state.counters["rows"] = rows;
}

void BM_OpenInvoicesOfAYear(benchmark::State& state)
{
    runLedgerReport(state,
                    {"clients.Name", "billing.accnum", "openinvoices.INumber", "openinvoices.Date", "openinvoices.Total",
                     "openinvoices.paid", "openinvoices.balancedue"},
                    "billing.accnum", "openinvoices.Date", FieldType::Date,
                    [](catalog::RptContainer& rc, const RecordLoaderContext& context) {
                        LoadARTransactionsData(rc, {}, ARListing::OpenInvoices, RunStart, RunEnd, context);
                    });
}
BENCHMARK(BM_OpenInvoicesOfAYear)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_IncomeAllocationOfAYear(benchmark::State& state)
{
    runLedgerReport(state,
                    {"clients.Name", "billing.accnum", "feeallocation.INumber", "feeallocation.services",
                     "feeallocation.totservpaid", "feeallocation.alloc1", "feeallocation.feetotal1",
                     "feeallocation.alloc2", "feeallocation.feetotal2", "feeallocation.alloc3",
                     "feeallocation.feetotal3", "feeallocation.unspecifiedamount"},
                    "billing.accnum", "feeallocation.INumber", FieldType::Text,
                    [](catalog::RptContainer& rc, const RecordLoaderContext& context) {
                        LoadFeeAllocationData(rc, {}, RunStart, RunEnd, context);
                    });
}
BENCHMARK(BM_IncomeAllocationOfAYear)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the year's bills with their contact and account read by one
// plain query, nothing kept.
void BM_YardstickReadTheBills(benchmark::State& state)
{
    BillingLedgerFixture* f = sharedOffice<BillingLedgerFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        // Accounts are rows of the files table, which the query calls billing. The fixture gives
        // its bills type 0, so the condition drops none of them.
        f->db.readRows(QStringLiteral("SELECT clients.Name, billing.accnum, invoice.INumber, invoice.date, invoice.Total, "
                                      "invoice.services FROM clients INNER JOIN (files AS billing INNER JOIN invoice ON "
                                      "billing.id = invoice.accid) ON clients.id = billing.OwnerID WHERE invoice.type = 0"),
                       {}, [&rows](QSqlQuery& q) {
                           // Steps through the result without asking for a value, so the time is
                           // that of the query and the fetching.
                           while (q.next())
                               ++rows;
                       });
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheBills)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QGuiApplication, BillingLedgerFixture>(argc, argv);
}

// Recomputing the quantities on hand of every lot of an office of 20,000
// lots with two closes each over 200 products with 100 splits: the lots,
// their closes and the splits are read in three ordered queries and only
// changed rows are written. Yardstick in the same run: reading the closes
// with one query per lot, as a lot-by-lot replay would. The first
// recomputation, which rewrites every lot, is timed once as a counter.
// Deleting a trade of an account that keeps its cash in a fund with 10,000
// fund rows (5,000 fund lots, 5,000 fund sales, each linked to its trade):
// the trade, its fund sale found by its link, the fund lot it relieved
// replayed, in one transaction.
#include "BenchMain.h"
#include "OfficeData.h"
#include "foundation/RecSet.h"
#include "trading/LotReplay.h"
#include "trading/Posting.h"
#include "trading/TradeEditing.h"
#include "trading/TransactionRows.h"
#include "trading/PortfolioCodes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::trading;

namespace {

// Times lot recomputation on one generated office, and posting and deleting a trade on another,
// with the `pg` argument choosing the engine. Each fixture's constructor creates its office, loads
// the rows in one transaction and keeps the ids that the benchmarks need. The benchmarks fetch
// their fixture through sharedOffice and skip when it gives null. TradingFixture has already
// recomputed every lot once, so the timed recomputations meet quantities that are up to date. The
// fund benchmarks pair each posted purchase with a deletion, so that the next iteration starts
// from the same rows.
constexpr int Lots = 20000;
constexpr int Products = 200;
constexpr int Splits = 100;
// Fixed, so that the result does not depend on the day of the run, and later than all generated
// rows: the last possible close falls in May 2024 (2,999 + 60 days after 4 January 2016), the last
// possible split on 31 December 2025.
const QDateTime AsOf(QDate(2026, 6, 30), QTime(12, 0));

struct TradingFixture {
    // Declared before `db`, so it is destroyed after it: the folder with the SQLite file goes only
    // when the database object is gone.
    QTemporaryDir dir;
    DBase db;
    // The first product, at index 0. It holds the 100 lots whose number is a multiple of 200, and
    // it is one of the products with a split.
    int product = 0;
    double firstRunMs = 0; ///< the first recomputation, which rewrites every lot
    int firstRunWrites = 0;
    // Stays false when the office could not be created; the destructor then has nothing to drop.
    bool ready = false;
    explicit TradingFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        const QList<int> products = OfficeData().addProducts(db, Products);
        product = products.first();
        // The constant seed gives both engines, and every run, the same dates and prices.
        QRandomGenerator rng(20261217);
        const QDate first(2016, 1, 4);
        QList<QVariantList> lots;
        QList<QVariantList> closes;
        const auto price = [](qint64 cents) { return QVariant::fromValue(Price::fromRaw(cents * 1000000)); };
        for (int i = 1; i <= Lots; ++i) {
            const QDate bought = first.addDays(rng.bounded(3000));
            // Lots go round the products and accounts in turn: lot 1 gets products[1] and account
            // 2, lot 200 gets products[0] and account 201. Each product ends up with 100 lots,
            // each account with 40.
            const int prod = products[i % Products];
            const int account = 1 + i % 500;
            // The quantity on hand is stored as the full 100 although the two closes below take 20
            // each. The stored value is therefore out of date on purpose, and the first
            // recomputation has every lot to rewrite.
            lots.append({i, account, prod, int(TransType::Purchase), 100.0, 100.0, price(rng.bounded(100, 10000)),
                         QDateTime(bought, QTime(0, 0)), 0});
            // Close ids start above the lot ids and do not collide: lot 1 gets 20003 and 20004,
            // lot 2 gets 20005 and 20006, lot 20000 gets 60001 and 60002. The last column, buyid,
            // names the lot being closed, and the closes fall 30 and 60 days after its purchase.
            for (int c = 1; c <= 2; ++c)
                closes.append({Lots + 2 * i + c, account, prod, int(TransType::Sale), 20.0, 0.0, price(1000),
                               QDateTime(bought.addDays(30 * c), QTime(0, 0)), i});
        }
        const QStringList columns{QStringLiteral("id"), QStringLiteral("acc_id"), QStringLiteral("prod_id"),
                                  QStringLiteral("typeoftrans"), QStringLiteral("bsquant"), QStringLiteral("qonhand"),
                                  QStringLiteral("unitprice"), QStringLiteral("transdate"), QStringLiteral("buyid")};
        QList<QVariantList> splits;
        // Takes every second product, indexes 0 to 198, so half of the products have exactly one
        // split and the others none.
        for (int s = 0; s < Splits; ++s)
            splits.append({products[s * 2], QDateTime(first.addDays(rng.bounded(3650)), QTime(0, 0)), 2.0, 1.0, false, 0});
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("trans"), columns, lots);
        db.bulkInsert(QStringLiteral("trans"), columns, closes);
        // The rows brought their own ids, so the key generator has to catch up before the database
        // hands out a key itself.
        db.syncKeyGenerator(QStringLiteral("trans"));
        db.bulkInsert(QStringLiteral("split"),
                      {QStringLiteral("prod_id"), QStringLiteral("split_date"), QStringLiteral("quantfactor"),
                       QStringLiteral("basisfactor"), QStringLiteral("rounding"), QStringLiteral("decimals")},
                      splits);
        tx.commit();
        // Gives PostgreSQL's planner statistics on the freshly loaded rows. It must follow the
        // commit, because VACUUM cannot run inside a transaction block.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        QElapsedTimer timer;
        timer.start();
        // Zero in place of a product id covers all products. This run belongs to the setup; it is
        // timed by hand because it can happen only once per office, later runs finding the
        // quantities already rewritten.
        firstRunWrites = RecalcQuantityOnHand(db, 0, 0, AsOf).rewritten;
        firstRunMs = double(timer.nsecsElapsed()) / 1e6;
    }
    ~TradingFixture()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
};

TradingFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<TradingFixture>(state.range(0));
}

void BM_RecalcQuantityOnHandEveryLot(benchmark::State& state)
{
    TradingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    QuantityRecalc last;
    for (auto _ : state)
        last = RecalcQuantityOnHand(f->db, 0, 0, AsOf);
    state.counters["lots"] = last.lots;
    // Counts the rows rewritten by the last iteration only, to be read beside first_run_writes:
    // the difference shows how much of the first run was writing.
    state.counters["writes"] = last.rewritten;
    state.counters["first_run_ms"] = f->firstRunMs;
    state.counters["first_run_writes"] = f->firstRunWrites;
}
BENCHMARK(BM_RecalcQuantityOnHandEveryLot)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// The same recomputation narrowed to one product, 100 lots with 200 closes, to show what the
// narrowing saves against the run over every lot.
void BM_RecalcQuantityOnHandOneProduct(benchmark::State& state)
{
    TradingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    QuantityRecalc last;
    for (auto _ : state)
        last = RecalcQuantityOnHand(f->db, f->product, 0, AsOf);
    state.counters["lots"] = last.lots;
}
BENCHMARK(BM_RecalcQuantityOnHandOneProduct)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: every lot read, then its closes with one query each.
void BM_YardstickClosesQueryPerLot(benchmark::State& state)
{
    TradingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    int closes = 0;
    for (auto _ : state) {
        // Reset on each pass, so that the counter reports one pass (two closes for each of 20,000
        // lots, 40,000) however many iterations are run.
        closes = 0;
        auto lots = f->db.OpenRecordset(QStringLiteral("SELECT id FROM trans WHERE typeoftrans BETWEEN 0 AND 5"));
        for (; !lots->eof(); lots->MoveNext()) {
            auto rs = f->db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE buyid = ? AND buyid <> 0 ORDER BY transdate"),
                                          {lots->Cols(QStringLiteral("id"))});
            for (; !rs->eof(); rs->MoveNext())
                ++closes;
        }
    }
    state.counters["closes"] = closes;
}
BENCHMARK(BM_YardstickClosesQueryPerLot)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

constexpr int FundLots = 5000;

/// One account whose cash is in a fund holding 10,000 fund rows, each linked to its trade.
struct FundAccountFixture {
    QTemporaryDir dir;
    DBase db;
    qint32 account = 1;
    qint32 stock = 0;
    qint32 fund = 0;
    CashDebtIds ids;
    bool ready = false;
    explicit FundAccountFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("fund.db")));
        if (!ready)
            return;
        stock = qint32(db.insertReturningKey(QStringLiteral("INSERT INTO products (symbol) VALUES (?)"), {QStringLiteral("STK")}));
        fund = qint32(db.insertReturningKey(QStringLiteral("INSERT INTO products (symbol) VALUES (?)"), {QStringLiteral("MMF")}));
        // The posting and deleting calls receive this product's id through `ids`, so it has to
        // exist before the first trade is posted.
        ids.cashProductId = qint32(db.insertReturningKey(QStringLiteral("INSERT INTO products (symbol) VALUES (?)"),
                                                         {QStringLiteral("***CASH***")}));
        // `cash_fund` ties the account to the fund product, which is why the fund has to be
        // inserted first and its key kept.
        account = qint32(db.insertReturningKey(
            QStringLiteral("INSERT INTO files (intype, accnum, performance, closedcash, cash_fund) VALUES (2, ?, ?, ?, ?)"),
            {QStringLiteral("FUND-1"), true, true, fund}));
        // Each dividend bought a fund lot of 1,000; each stock purchase sold 100 of one lot.
        const QVariant one = QVariant::fromValue(Price::fromRaw(Price::Scale));
        const QVariant ten = QVariant::fromValue(Price::fromRaw(10 * Price::Scale));
        const QDate first(2010, 1, 4);
        QList<QVariantList> rows;
        int id = 0;
        // Each day adds four linked rows with consecutive ids. Day 0 gives dividend 1, fund lot 2,
        // purchase 3 and fund sale 4; day 1 gives 5 to 8, where sale 8 names lot 6 in buyid and
        // purchase 7 in cashofid. The amounts agree: 1,000 of dividend buys 1,000 units at 1, and
        // 10 shares at 10 cost the 100 units sold, leaving the stored 900 on hand.
        for (int i = 0; i < FundLots; ++i) {
            const QDateTime day(first.addDays(i), QTime(0, 0));
            const int dividend = ++id;
            const int fundLot = ++id;
            const int purchase = ++id;
            const int fundSale = ++id;
            rows.append({dividend, account, stock, int(TransType::DividendIncome), 1000.0, 0.0, one, one, day, 0, 0});
            rows.append({fundLot, account, fund, int(TransType::Purchase), 1000.0, 900.0, one, one, day, 0, dividend});
            rows.append({purchase, account, stock, int(TransType::Purchase), 10.0, 10.0, ten, ten, day, 0, 0});
            rows.append({fundSale, account, fund, int(TransType::Sale), 100.0, 0.0, one, one, day, fundLot, purchase});
        }
        const QStringList columns{QStringLiteral("id"), QStringLiteral("acc_id"), QStringLiteral("prod_id"),
                                  QStringLiteral("typeoftrans"), QStringLiteral("bsquant"), QStringLiteral("qonhand"),
                                  QStringLiteral("unitprice"), QStringLiteral("carryprice"), QStringLiteral("transdate"),
                                  QStringLiteral("buyid"), QStringLiteral("cashofid")};
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("trans"), columns, rows);
        // postPurchase depends on this: it finds its trade by the highest id, so new keys must
        // come after the 20,000 loaded ones.
        db.syncKeyGenerator(QStringLiteral("trans"));
        tx.commit();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~FundAccountFixture()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
    /// Posts a purchase paid from the fund; the id of the trade.
    qint32 postPurchase()
    {
        // One share at 25, dated after the last loaded day in September 2023, so it comes behind
        // all loaded rows. The 5,000 lots with 900 units each cover it many times over.
        Transaction t;
        t.lAcctID = account;
        t.lProdID = stock;
        t.nTypeOfTrans = int(TransType::Purchase);
        t.fBuySellQuant = 1;
        t.fUnitPrice = t.fCarryPrice = Price::fromRaw(25 * Price::Scale);
        t.fOrigMortFactor = t.fCurrMortFactor = 1.0;
        t.TransDate = t.sCarryDate = t.DateEntered = QDateTime(QDate(2024, 6, 3), QTime(0, 0));
        // No loaded row has id 0, so this opens an empty recordset that only supplies the columns
        // for the new row.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = 0"));
        if (!nXferContainerToTransRecSet(*rs, t, /*addNew*/ true))
            return 0;
        if (PostTheTrade(db, *rs, QDate(2024, 12, 31), ids) != PostingResult::Done)
            return 0;
        // Posting also adds a fund sale, so the search is limited to the stock. A return of 0,
        // here or above, means that there is no trade, and callers test for it before deleting.
        return db.scalar(QStringLiteral("SELECT MAX(id) FROM trans WHERE prod_id = ?"), {stock}).toInt();
    }
};

void BM_DeleteTradeOfAFundAccount(benchmark::State& state)
{
    FundAccountFixture* f = sharedOffice<FundAccountFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        // Posting the trade and looking it up are setup; only the deletion is timed.
        state.PauseTiming();
        const qint32 trade = f->postPurchase();
        auto rs = f->db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = ?"), {trade});
        state.ResumeTiming();
        // The test for 0 comes first, so DeleteTheTrade is not called with the empty recordset
        // that a failed posting leaves.
        if (trade == 0 || !DeleteTheTrade(f->db, *rs, QDate(2024, 12, 31), f->ids))
            return state.SkipWithError("the trade was not posted or not deleted");
    }
    // Counted after the loop as a check: it stays at 10,000 only if each deletion also took away
    // the fund sale that its posting had made.
    state.counters["fund_rows"] =
        f->db.scalar(QStringLiteral("SELECT COUNT(*) FROM trans WHERE prod_id = ?"), {f->fund}).toInt();
}
BENCHMARK(BM_DeleteTradeOfAFundAccount)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// A purchase paid from the fund: the fund sale is posted against its 5,000
// lots. Deleting it again is not timed, so every posting meets the same fund.
void BM_PostPurchasePaidFromAFund(benchmark::State& state)
{
    FundAccountFixture* f = sharedOffice<FundAccountFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        // The timed part is the whole of postPurchase, including the small query that looks up the
        // new id.
        const qint32 trade = f->postPurchase();
        state.PauseTiming();
        auto rs = f->db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = ?"), {trade});
        if (trade == 0 || !DeleteTheTrade(f->db, *rs, QDate(2024, 12, 31), f->ids))
            return state.SkipWithError("the trade was not posted or not deleted");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PostPurchasePaidFromAFund)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the fund's rows of the account read once, in one ordered query.
void BM_YardstickReadFundRows(benchmark::State& state)
{
    FundAccountFixture* f = sharedOffice<FundAccountFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        // The id settles the order within a day, when a lot and its sale share the date: lot 2
        // comes before sale 4.
        f->db.readRows(QStringLiteral("SELECT id, typeoftrans, transdate, bsquant, qonhand, qathome, buyid FROM trans"
                                      " WHERE acc_id = ? AND prod_id = ? ORDER BY transdate, id"),
                       {f->account, f->fund}, [&](QSqlQuery& q) {
                           while (q.next())
                               ++rows;
                       });
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_YardstickReadFundRows)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    // Both fixture types that the benchmarks request are named here. A QCoreApplication is enough,
    // as nothing in this program opens a window.
    return tavrell::bench::runBenchmarks<QCoreApplication, TradingFixture, FundAccountFixture>(argc, argv);
}

// Posting on the portfolio office (2,000 accounts, 3,000 products, a million
// trading events, on both engines): a purchase and a FIFO sale of it on a free-cash account, and a
// purchase on an account that pays from its cash fund (the fund sale is a
// close by method over the fund's lots); a dividend posted to every holder
// of the most widely held product, and the read of its holders alone; a
// distribution to its holders and a split of it. Yardstick in the same run: the
// trade row alone, stored through the cursor in a transaction.
#include "BenchMain.h"
#include "OfficeData.h"
#include "PortfolioOffice.h"
#include "foundation/RecSet.h"
#include "shell/RecordAccess.h"
#include "trading/GlobalDistribution.h"
#include "trading/GlobalIncome.h"
#include "trading/GlobalPostingRun.h"
#include "trading/LotReplay.h"
#include "trading/Posting.h"
#include "trading/TransactionRows.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::trading;

namespace {

constexpr qint32 FreeCashAccount = 1;
constexpr qint32 FundAccount = 10; // every tenth account keeps its cash in the fund
const QDate PostingDay(2024, 12, 31);

struct PostingFixture {
    QTemporaryDir dir;
    DBase db;
    CashDebtIds ids;
    qint32 stock = 1; // product 1 + 10k is a common stock
    bool ready = false;
    explicit PostingFixture(Engine engine)
    {
        // Postings change the office: they run on a copy of the cached file.
        ready = PortfolioOfficeData().openWritableOffice(db, engine, dir.path());
        if (ready)
            LoadCashDebtIds(db, ids);
    }
    ~PostingFixture()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
    Transaction trade(qint32 acct, TransType type, double quantity) const
    {
        Transaction t;
        t.lAcctID = acct;
        t.lProdID = stock;
        t.nTypeOfTrans = int(type);
        t.fBuySellQuant = quantity;
        t.fUnitPrice = t.fCarryPrice = Price::fromRaw(25 * Price::Scale);
        t.fOrigMortFactor = t.fCurrMortFactor = 1.0;
        t.TransDate = t.sCarryDate = t.DateEntered = PostingDay.startOfDay();
        return t;
    }
    PostingResult post(const Transaction& t)
    {
        // The posting dialog's cursor: new rows only, nothing read.
        auto rs = db.openForNewRows(QStringLiteral("trans"));
        if (!nXferContainerToTransRecSet(*rs, t, /*addNew*/ true))
            throw std::runtime_error("the trade could not be filled in");
        return PostTheTrade(db, *rs, PostingDay, ids);
    }
};

PostingFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<PostingFixture>(state.range(0));
}

void BM_PostPurchaseAndFifoSale(benchmark::State& state)
{
    PostingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        if (f->post(f->trade(FreeCashAccount, TransType::Purchase, 10)) != PostingResult::Done
            || f->post(f->trade(FreeCashAccount, TransType::Sale, 10)) != PostingResult::Done)
            return state.SkipWithError("a posting was refused");
    }
    state.counters["postings"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Each sale closes part of the account's oldest lot, whose closes every later
// sale reads again: both engines post the same number of pairs, so that each
// meets the same account.
BENCHMARK(BM_PostPurchaseAndFifoSale)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(500);

void BM_PostPurchaseFromTheCashFund(benchmark::State& state)
{
    PostingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state)
        if (f->post(f->trade(FundAccount, TransType::Purchase, 1)) != PostingResult::Done)
            return state.SkipWithError("a posting was refused");
}
BENCHMARK(BM_PostPurchaseFromTheCashFund)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

/// A user who sees every account and may post them all.
class PostEverything : public shell::RecordAccess {
public:
    int userId() const override { return 1; }
    bool hasRight(Right) const override { return true; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

class AnswerYes : public GlobalPostingHost {
public:
    bool CancelRequested() override { return false; }
    bool ConfirmAccount(const HolderPosition&, const QString&) override { return true; }
    bool asksEachAccount() const override { return false; }
    void setProgress(int, int) override {}
};

/// The product held by the most accounts, pseudo products left out.
qint32 widelyHeld(DBase& db, const CashDebtIds& ids)
{
    return db.scalar(QStringLiteral("SELECT prod_id FROM trans WHERE typeoftrans BETWEEN 0 AND 5 AND prod_id NOT IN (?, ?)"
                                    " GROUP BY prod_id ORDER BY COUNT(DISTINCT acc_id) DESC, prod_id LIMIT 1"),
                     {ids.cashProductId, ids.debtProductId})
        .toInt();
}

void BM_DividendHoldersRead(benchmark::State& state)
{
    PostingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const qint32 product = widelyHeld(f->db, f->ids);
    qsizetype holders = 0;
    for (auto _ : state)
        holders = holdersOf(holdingLots(f->db, product, PostingDay, TransType::OptionWrite, {})).size();
    state.counters["holders"] = double(holders);
}
BENCHMARK(BM_DividendHoldersRead)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_DividendToEveryHolder(benchmark::State& state)
{
    PostingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    PostEverything access;
    AnswerYes host;
    PostingProduct product;
    product.id = widelyHeld(f->db, f->ids);
    product.symbol = QStringLiteral("WIDE");
    qsizetype holders = 0;
    for (auto _ : state) {
        // Each pass is undone, so that every pass posts the same holders.
        DBase::Transaction undone(f->db);
        GlobalPostingRun run(f->db, access, host, PostingDay, f->ids);
        const QList<HolderPosition> held =
            holdersOf(holdingLots(f->db, product.id, PostingDay, TransType::OptionWrite, run.holderCondition(u"acc_id")));
        holders = held.size();
        const GlobalPostingOutcome outcome = run.post(product, held, [](GlobalPostingRows& rows, HolderPosition&) {
            return rows.PostIncomeTrans(PostingDay, Price::fromRaw(Price::Scale / 4), TransType::DividendIncome,
                                        TransType::DividendShort);
        });
        if (outcome.end != GlobalPostingEnd::Finished)
            return state.SkipWithError("the dividend was not posted");
    }
    state.counters["holders"] = double(holders);
}
BENCHMARK(BM_DividendToEveryHolder)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

void BM_DistributionToEveryHolder(benchmark::State& state)
{
    PostingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    PostEverything access;
    AnswerYes host;
    PostingProduct original;
    original.id = widelyHeld(f->db, f->ids);
    original.symbol = QStringLiteral("WIDE");
    DistributionTerms terms;
    terms.originalProductId = original.id;
    terms.date = PostingDay;
    terms.roundDown = 0;
    terms.rows[0] = {original.id, 1, 70};
    terms.rows[1] = {f->db.scalar(QStringLiteral("SELECT MIN(id) FROM products WHERE id NOT IN (?, ?, ?)"),
                                  {original.id, f->ids.cashProductId, f->ids.debtProductId})
                         .toInt(),
                     0.3333, 25};
    qsizetype holders = 0;
    for (auto _ : state) {
        // Each pass is undone, so that every pass distributes to the same holders.
        DBase::Transaction undone(f->db);
        GlobalPostingRun run(f->db, access, host, PostingDay, f->ids);
        if (distributeToHolders(f->db, run, original, terms, &holders).end != GlobalPostingEnd::Finished)
            return state.SkipWithError("the distribution was not posted");
    }
    state.counters["holders"] = double(holders);
}
BENCHMARK(BM_DistributionToEveryHolder)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3);

// A split of the most widely held product, as the price/split editor saves
// it: the split row, the product's flag and its lots replayed (the open ones
// and those a sale since the split's day emptied), in one transaction. Dated
// on the last day of the office's trading (the split a user records), or,
// with `years_back`, three and a half years before it, when the sales of
// those years emptied thousands of lots that the replay takes in as well.
void BM_SplitOfTheWidelyHeldProduct(benchmark::State& state)
{
    PostingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const qint32 product = widelyHeld(f->db, f->ids);
    const QDate splitDay = state.range(1) ? QDate(2021, 1, 4) : QDate(2024, 7, 1);
    QuantityRecalc last;
    for (auto _ : state) {
        // Each pass is undone, so that every pass replays the same lots.
        DBase::Transaction undone(f->db);
        f->db.Execute(QStringLiteral("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals)"
                                     " VALUES (?, ?, 2, 1, ?, 0)"),
                      {product, splitDay.startOfDay(), false});
        last = productSplitsChanged(f->db, product, splitDay);
    }
    state.counters["lots"] = last.lots;
    state.counters["writes"] = last.rewritten;
}
BENCHMARK(BM_SplitOfTheWidelyHeldProduct)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"pg", "years_back"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(3);

// Yardstick: the trade row alone, through the cursor, in a transaction.
void BM_YardstickTradeRowAlone(benchmark::State& state)
{
    PostingFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        DBase::Transaction tx(f->db);
        auto rs = f->db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = 0"));
        if (!nXferContainerToTransRecSet(*rs, f->trade(FreeCashAccount, TransType::DividendIncome, 1), /*addNew*/ true))
            throw std::runtime_error("the trade could not be filled in");
        rs->Update();
        tx.commit();
    }
}
BENCHMARK(BM_YardstickTradeRowAlone)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, PostingFixture>(argc, argv);
}

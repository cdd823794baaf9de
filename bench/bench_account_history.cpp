// A year of month-end account history on the portfolio office (2,000
// accounts, 3,000 products with month-end prices, a million trading events,
// on both engines): for each of 50 accounts the month-end set-up over 2024
// and the values of its twelve months, as the month-end save will ask them.
// Yardstick in the same run: a forward-only read of the same accounts'
// trans rows up to the year's end, every column touched.
#include "BenchMain.h"
#include "PortfolioReadOffice.h"
#include "foundation/CodeLists.h"
#include "performance/AccountHistory.h"
#include "performance/AcctHistValues.h"
#include "positions/GetPortData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::performance;

namespace {

// The request's end and the yardstick's upper bound are written out as dates of their own, so
// another year means changing all three.
const QDate HistoryYear(2024, 1, 1);
constexpr int HistoryAccounts = 50;

// When the office is not ready, `choices` stays null and `accounts` empty, so the benchmarks must
// not run on such a fixture.
struct HistoryFixture : PortfolioReadOffice {
    std::unique_ptr<ChoiceCache> choices;
    QList<qint32> accounts;
    explicit HistoryFixture(Engine engine)
        : PortfolioReadOffice(engine)
    {
        if (!ready)
            return;
        choices = std::make_unique<ChoiceCache>(db);
        // Ordering by id makes the 50 lowest ids the sample, the same accounts for both
        // benchmarks; an office with fewer gives all it has.
        db.readRows(QStringLiteral("SELECT id FROM files WHERE intype = 2 ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next() && accounts.size() < HistoryAccounts)
                accounts << q.value(0).toInt();
        });
    }
    // Runs before the base destructor, so the cache is gone before the office it was built on is
    // dropped.
    ~HistoryFixture() { choices.reset(); }
};

HistoryFixture* historyFixture(const benchmark::State& state)
{
    return sharedOffice<HistoryFixture>(state.range(0));
}

// Times two phases for each account with its own clock, beside the library's total: setting up an
// engine, then valuing twelve months on that one engine. The set-up is thus paid once per account
// and not once per month.
void BM_AYearOfMonthEndsFor50Accounts(benchmark::State& state)
{
    HistoryFixture* f = historyFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    qint64 lots = 0;
    qint64 missing = 0;
    double setUpMs = 0;
    double valueMs = 0;
    Currency total;
    for (auto _ : state) {
        // Lots and missing prices restart with each pass, so their counters describe one pass; the
        // two times add up over all passes and are divided at the end.
        lots = 0;
        missing = 0;
        for (qint32 account : f->accounts) {
            QElapsedTimer phase;
            phase.start();
            positions::GetPortData engine(f->db, *f->choices);
            positions::SetupRequest request;
            request.accounts = {account};
            request.start = HistoryYear;
            request.end = QDate(2024, 12, 31);
            request.visibility = Visibility::everyone();
            // The library requires leaving the loop after SkipWithError, hence the return.
            if (engine.GetPortData2(request, false) == positions::SetupResult::Error)
                return state.SkipWithError("the engine could not be set up");
            lots += engine.lotCount();
            setUpMs += double(phase.nsecsElapsed()) / 1e6;
            // From here the time counts towards the months, including the construction of the
            // history and its value object.
            phase.restart();
            AccountHistory history(engine, false);
            AcctHistValues ahv;
            ahv.vInitializeAccountHistory(1, 0);
            for (int m = 0; m < 12; ++m) {
                const QDate start = HistoryYear.addMonths(m);
                ahv.vClearAll();
                // The month's last day is the day before the next month's first, which handles any
                // length: 2024-02-01 gives 2024-03-01 less a day, 2024-02-29.
                if (!history.nGetAccountHistory(ahv, start, start.addMonths(1).addDays(-1)).ok())
                    return state.SkipWithError("a month could not be valued");
                // The sum is never reported; it only keeps the values in use.
                total += ahv.dGetValue(AccountHistoryValue::MarketValue, 0);
            }
            missing += engine.missingPrices().GetCount();
            valueMs += double(phase.nsecsElapsed()) / 1e6;
        }
    }
    benchmark::DoNotOptimize(total);
    state.counters["accounts"] = double(f->accounts.size());
    state.counters["lots"] = double(lots);
    state.counters["missing_prices"] = double(missing);
    // Milliseconds per pass over all the accounts together, not per account.
    state.counters["setup_ms"] = setUpMs / double(state.iterations());
    state.counters["months_ms"] = valueMs / double(state.iterations());
}
BENCHMARK(BM_AYearOfMonthEndsFor50Accounts)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the same accounts' rows read forward only, in the engine's order.
void BM_YardstickReadTheAccountsTransRows(benchmark::State& state)
{
    HistoryFixture* f = historyFixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    // The bound is exclusive and set to midnight of 1 January 2025, so trades at any time on 31
    // December are read.
    const QString sql = QStringLiteral("SELECT %1 FROM trans WHERE acc_id = ? AND transdate < ? "
                                       "ORDER BY acc_id, prod_id, transdate, typeoftrans, id")
                            .arg(lotYardstickColumns());
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (qint32 account : f->accounts)
            f->db.readRows(sql, {account, QDateTime(QDate(2025, 1, 1), QTime(0, 0))}, [&](QSqlQuery& q) {
                // The column count is a constant here and must stay equal to the number of names
                // in `lotYardstickColumns`.
                while (q.next()) {
                    for (int c = 0; c < LotYardstickColumnCount; ++c)
                        benchmark::DoNotOptimize(q.value(c));
                    ++rows;
                }
            });
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheAccountsTransRows)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, HistoryFixture>(argc, argv);
}

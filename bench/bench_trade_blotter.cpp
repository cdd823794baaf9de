// The trade blotter on the portfolio office (2,000 accounts, 3,000 products,
// a million trading events, on both engines): "Display Trades" for every
// account over the last month, timed from the click to the first rows shown
// (the count of the month's trades and the first batch). Yardstick in the
// same run: reading every trade of that month with one plain query.
#include "BenchMain.h"
#include "OfficeData.h"
#include "PortfolioOffice.h"
#include "PortfolioReadOffice.h"
#include "controls/RecordGridModel.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "shell/RecordAccess.h"
#include "trading/TradeBlotterFilter.h"
#include "trading/ui/frmTradeBlotter.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::trading;

namespace {

const QDate BlotterMonthEnd(2024, 12, 31);

/// The blotter only reads: the shared read-only portfolio office serves.
struct BlotterFixture : PortfolioReadOffice {
    using PortfolioReadOffice::PortfolioReadOffice;
};

/// A user who sees every account and may post them all.
class BlotterUser : public shell::RecordAccess {
public:
    int userId() const override { return 1; }
    bool hasRight(Right) const override { return true; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

/// Answers Yes to the question about all accounts.
class AnswerYesToAll : public MessagePresenter {
public:
    int show(const QString&, int, const QString&) override { return vbYes; }
};

void BM_DisplayTradesOfAllAccountsForAMonth(benchmark::State& state)
{
    BlotterFixture* f = sharedOffice<BlotterFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    AnswerYesToAll yes;
    setMessagePresenter(&yes);
    BlotterUser user;
    ChangeStamps stamps(f->db);
    frmTradeBlotter window(f->db, user, stamps, nullptr, {}, BlotterMonthEnd);
    window.show();
    for (auto _ : state)
        window.displayTrades();
    state.counters["trades"] = double(window.gridTrades->nNumFound());
    state.counters["rows shown"] = double(window.gridTrades->model()->dataRowCount());
    setMessagePresenter(nullptr);
}
BENCHMARK(BM_DisplayTradesOfAllAccountsForAMonth)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: every trade of the month read with one query, nothing shown.
void BM_YardstickReadTheMonthsTrades(benchmark::State& state)
{
    BlotterFixture* f = sharedOffice<BlotterFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const TradeBlotterFilter month{.firstDay = QDate(BlotterMonthEnd.year(), BlotterMonthEnd.month(), 1),
                                   .lastDay = BlotterMonthEnd};
    const TradeBlotterFilter::Condition q = month.query(Visibility::everyone());
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        f->db.readRows(q.sql, q.params, [&rows](QSqlQuery& row) {
            while (row.next())
                ++rows;
        });
    }
    state.counters["trades"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheMonthsTrades)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, BlotterFixture>(argc, argv);
}

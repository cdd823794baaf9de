// The group composite of every investment account of the portfolio office
// (2,000 accounts) over ten years from their saved month-end history, on
// both engines: the light set-up, the one ordered read of the whole-account
// rows, the month sums, the boundary statistics and the year rows. The
// history (six series per account and month end, as the month-end save
// writes it, 1.45 million rows) is written once into a writable copy of the
// office. Yardstick in the same run: the same whole-account rows read
// forward only, the least any composite has to read.
#include "BenchMain.h"
#include "PortfolioReadOffice.h"
#include "foundation/CodeLists.h"
#include "foundation/SqlDialect.h"
#include "performance/GroupComposite.h"
#include "positions/GetPortData.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::performance;

namespace {

const QDate CompositeStart(2015, 1, 1);
const QDate CompositeEnd(2024, 12, 31);

/// A writable copy of the office with ten years of history of every account.
struct CompositeFixture {
    QTemporaryDir dir;
    DBase db;
    std::unique_ptr<ChoiceCache> choices;
    bool ready = false;
    QString problem;
    qint64 rows = 0;

    explicit CompositeFixture(Engine engine)
    {
        ready = PortfolioOfficeData().openWritableOffice(db, engine, dir.path());
        if (!ready)
            return;
        choices = std::make_unique<ChoiceCache>(db);
        QList<qint32> accounts;
        db.readRows(QStringLiteral("SELECT id FROM files WHERE intype = 2 ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next())
                accounts << q.value(0).toInt();
        });
        saveHistory(accounts);
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~CompositeFixture()
    {
        choices.reset();
        if (ready)
            OfficeData::dropOffice(db);
    }

    /// Month by month from the end of 2014: a value that earns -3 % to +4 %,
    /// now and then a contribution or a withdrawal, fees each month, and the
    /// five other series as the save writes them.
    void saveHistory(const QList<qint32>& accounts)
    {
        db.Execute(QStringLiteral("DELETE FROM balance"));
        QRandomGenerator random(65);
        const QStringList columns{"accid", "end_date", "bal_type", "market_val", "cash_balance",
                                  "cap_base_correction", "contributions", "withdrawals", "fees"};
        const auto money = [](double amount) { return QVariant::fromValue(Currency::fromDouble(amount).rounded(2)); };
        DBase::Transaction transaction(db);
        QList<QVariantList> batch;
        const auto flush = [&] {
            rows += db.bulkInsert(QStringLiteral("balance"), columns, batch);
            batch.clear();
        };
        for (qint32 account : accounts) {
            double value = 50000 + random.bounded(450000);
            for (QDate month = CompositeStart.addMonths(-1); month <= CompositeEnd; month = month.addMonths(1)) {
                const QDate end(month.year(), month.month(), month.daysInMonth());
                double contribution = 0;
                double withdrawal = 0;
                const quint32 flow = random.bounded(20);
                if (flow == 0)
                    contribution = 1000 + random.bounded(20000);
                else if (flow == 1)
                    withdrawal = std::min(value / 4, 1000.0 + random.bounded(10000));
                const double fees = value * 0.0008;
                value = value * (1 + (random.bounded(700) - 300) / 10000.0) + contribution - withdrawal - fees;
                const double cash = value * 0.05;
                const QDateTime day(end, QTime(0, 0));
                batch << QVariantList{account, day, 0, money(value - cash), money(cash),
                                      money((contribution - withdrawal) / 2), money(contribution), money(withdrawal),
                                      money(fees)};
                for (int series = 1; series <= 5; ++series)
                    batch << QVariantList{account, day, series, money(value / 5), money(0), money(0), money(0),
                                          money(0), money(0)};
                if (batch.size() >= 6000)
                    flush();
            }
        }
        flush();
        transaction.commit();
    }
};

void BM_CompositeOfAllAccountsOverTenYears(benchmark::State& state)
{
    CompositeFixture* f = preparedOffice<CompositeFixture>(state);
    if (!f)
        return;
    size_t years = 0;
    size_t accounts = 0;
    for (auto _ : state) {
        positions::GetPortData engine(f->db, *f->choices);
        positions::SetupRequest request;
        request.start = CompositeStart;
        request.end = CompositeEnd;
        request.visibility = Visibility::everyone();
        if (engine.GetPortDataQVH(request) != positions::SetupResult::SetUp)
            return state.SkipWithError("the set-up failed");
        const CompositeRun run = nFirstGroupCompositePerformance(
            engine, f->db, true, [] { return std::optional<CompositeCriteria>(CompositeCriteria{}); });
        if (run.rows.size() != 10)
            return state.SkipWithError(run.message.isEmpty() ? "not ten years" : run.message.toStdString().c_str());
        years = run.rows.size();
        accounts = engine.accounts().size();
        benchmark::DoNotOptimize(run.rows.back().cumulativePerformance);
    }
    state.counters["years"] = double(years);
    state.counters["accounts"] = double(accounts);
    state.counters["history_rows"] = double(f->rows);
}
BENCHMARK(BM_CompositeOfAllAccountsOverTenYears)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(5);

// Yardstick: the whole-account rows of the period, forward only.
void BM_YardstickReadTheWholeAccountHistory(benchmark::State& state)
{
    CompositeFixture* f = preparedOffice<CompositeFixture>(state);
    if (!f)
        return;
    const QString sql = QStringLiteral(
        "SELECT accid, end_date, market_val, cash_balance, cap_base_correction, withdrawals, contributions, fees "
        "FROM balance WHERE bal_type = 0 AND end_date >= ? AND end_date < ? ORDER BY accid, end_date");
    qint64 rows = 0;
    for (auto _ : state)
        rows = readTouchingEveryColumn(f->db, sql,
                                       {QDateTime(CompositeStart.addDays(-1), QTime(0, 0)),
                                        QDateTime(CompositeEnd.addDays(1), QTime(0, 0))});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheWholeAccountHistory)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, CompositeFixture>(argc, argv);
}

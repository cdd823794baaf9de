// Sorting a report's result table: a portfolio report of 100,000 position
// rows with 40 columns sorts by a text, a date and an amount key in well
// under a third of a second, and a table whose one key is the same in every
// row sorts in under a tenth (a pivot sort that sends ties to one side would
// take minutes there).
#include "foundation/FieldFormat.h"
#include "catalog/RptContainer.h"
#include "foundation/Currency.h"

#include <QDate>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

using namespace tavrell;

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 40;

/// Fills a table with seeded, realistic report rows: names with many
/// repeats, dates over ten years, amounts to the cent, quantities, codes.
void fillPositions(catalog::RptContainer& rc, int rows, int columns)
{
    rc.Reset();
    for (int c = 0; c < columns; ++c)
        rc.AddField(QStringLiteral("openpos.col%1").arg(c));
    std::mt19937_64 rng(20261216);
    QStringList surnames;
    for (int i = 0; i < 2000; ++i)
        surnames.append(QStringLiteral("Surname%1").arg(i * 7919 % 2000, 4, 10, QLatin1Char('0')));
    const QDate first(2015, 1, 1);
    std::uniform_int_distribution<int> pick(0, 1999);
    std::uniform_int_distribution<int> day(0, 3650);
    std::uniform_int_distribution<std::int64_t> cents(-5000000, 500000000);
    for (int r = 0; r < rows; ++r) {
        rc.AddNew();
        for (int c = 0; c < columns; ++c) {
            switch (c % 5) {
            case 0: rc.setCols(c, (pick(rng) % 10 == 0) ? surnames.at(pick(rng)).toUpper() : surnames.at(pick(rng))); break;
            case 1: rc.setCols(c, first.addDays(day(rng))); break;
            case 2: rc.setCols(c, QVariant::fromValue(Currency::fromRaw(cents(rng) * 100))); break;
            case 3: rc.setCols(c, static_cast<double>(pick(rng)) / 8.0); break;
            default: rc.setCols(c, pick(rng) % 35); break;
            }
        }
    }
}

void BM_SortTextDateAmount(benchmark::State& state)
{
    catalog::RptContainer rc;
    for (auto _ : state) {
        state.PauseTiming();
        fillPositions(rc, Rows, Columns);
        rc.AddSortField(QStringLiteral("openpos.col0"), FieldType::Text);
        rc.AddSortField(QStringLiteral("openpos.col1"), FieldType::Date);
        rc.AddSortField(QStringLiteral("openpos.col2"), FieldType::Currency, false);
        state.ResumeTiming();
        rc.Sort();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_SortTextDateAmount)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortConstantKey(benchmark::State& state)
{
    catalog::RptContainer rc;
    for (auto _ : state) {
        state.PauseTiming();
        rc.Reset();
        rc.AddField(QStringLiteral("t.key"));
        rc.AddField(QStringLiteral("t.id"));
        for (int r = 0; r < Rows; ++r) {
            rc.AddNew();
            rc.setCols(0, QStringLiteral("Same"));
            rc.setCols(1, r);
        }
        rc.AddSortField(QStringLiteral("t.key"), FieldType::Text);
        state.ResumeTiming();
        rc.Sort();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_SortConstantKey)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();

// Sorting rows through a row holder, and formatting values for display, at
// the sizes a large result table reaches.

#include "foundation/FieldFormat.h"
#include "foundation/QuickSortRows.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

// The sort gets at the rows only through these overrides, and temp is the single spare slot that a
// row passes through when it is moved.
class KeyRows : public tavrell::RowHolder {
public:
    explicit KeyRows(std::vector<int> keys) : rows(std::move(keys)) {}
    void AssignRowToTemp(int i) override { temp = rows[i]; }
    void AssignRowByIndex(int dest, int src) override { rows[dest] = rows[src]; }
    void AssignRowFromTemp(int dest) override { rows[dest] = temp; }
    // Compares row i with temp and ignores the second index, so the wanted row must already be in
    // temp: with 5 there, a row of 3 gives -1.
    int CompareItem(int i, int) override { return rows[i] < temp ? -1 : (rows[i] > temp ? 1 : 0); }
    std::vector<int> rows;
    int temp = 0;
};

std::vector<int> keys(int n, int distinct)
{
    // The fixed seed gives every run the same keys.
    std::mt19937 random(42);
    std::vector<int> out(n);
    // Keys run from 0 to distinct - 1, so distinct must be above zero; 1 makes them all 0.
    for (int& k : out)
        k = static_cast<int>(random() % static_cast<unsigned>(distinct));
    return out;
}

void BM_QuickSortRows(benchmark::State& state)
{
    const auto input = keys(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // The sort works in place, so each pass needs a fresh unsorted copy, whose cost is timed
        // too.
        KeyRows rows(input);
        tavrell::QuickSortRows(rows, 0, static_cast<int>(input.size()) - 1);
        benchmark::DoNotOptimize(rows.rows.data());
    }
}
// One million rows with distinct keys, with 100 keys, and all equal.
BENCHMARK(BM_QuickSortRows)->Args({1000000, 1000000})->Args({1000000, 100})->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_FormatCurrency(benchmark::State& state)
{
    double v = 12345678.91;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavrell::FormatFieldValue(v, tavrell::FieldType::Currency, 2, false));
        v += 0.01;
    }
}
BENCHMARK(BM_FormatCurrency);

} // namespace

BENCHMARK_MAIN();

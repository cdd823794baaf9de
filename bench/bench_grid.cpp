// The record grid over an account with 20,000 trades in an office of
// 1,000,000 trades: the first view (the count and one batch of 30 rows of
// the presorted query) should take under 100 ms on both engines, and a
// header click, which loads all rows and sorts them, under a second.
#include "BenchMain.h"
#include "OfficeData.h"
#include "controls/GridServices.h"
#include "controls/ui/genGrid.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Visibility.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::bench;
namespace GridColumnType = tavrell::controls::GridColumnType;
namespace GridAlignment = tavrell::controls::GridAlignment;
using tavrell::controls::GridSortKind;

namespace {

// Times two things a user waits for in a trade grid: its first rows, and a sort started from the
// column header. A fixture for the engine chosen by the benchmark argument holds the filled
// office, and each pass builds a fresh grid over it, so rows loaded by one pass don't help the
// next. Setting the owner id is what fills the grid. Both benchmarks compare row counts with the
// fixture's numbers and report an error on a mismatch, so a wrong result doesn't pass as a fast
// one.
constexpr int Trades = 20000;

// The total includes the account's own trades: the fixture asks for 1,000,000 - 20,000 = 980,000
// others.
constexpr int OfficeTrades = 1000000;

// Members are destroyed in reverse order, so the database object goes before the temporary
// directory that holds its file.
struct GridFixture {
    QTemporaryDir dir;
    DBase db;
    int account = 0;
    // Stays false when the office can't be created; the constructor then returns early and account
    // keeps its 0.
    bool ready = false;
    explicit GridFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        OfficeData data;
        const QList<int> products = data.addProducts(db, 400);
        // The returned id is what both benchmarks pass to SetOwnerid, so it must belong to the
        // account holding the 20,000 trades.
        account = data.addAccountTransactions(db, products, Trades);
        data.addOfficeTrades(db, products, 49, OfficeTrades - Trades);
        // A server's autovacuum has looked at an office's tables long before
        // anyone opens a grid; a freshly loaded one has not yet.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE trans"));
        // The services object is shared rather than owned by the fixture. The function captures
        // nothing, so it stays valid after the fixture is gone; code 3 gives "Type 3".
        controls::gridServices().transTypeName = [](int code) { return QStringLiteral("Type %1").arg(code); };
    }
    ~GridFixture() { OfficeData::dropOffice(db); }
};

// Gives the office for the engine in the benchmark's first argument, or null, which callers must
// check before use.
GridFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<GridFixture>(state.range(0));
}

// The account view's transaction grid.
std::unique_ptr<controls::genGrid> transactionGrid(DBase& db, ChangeStamps& stamps)
{
    auto grid = std::make_unique<controls::genGrid>(db, stamps);
    // The batch size of 30 is repeated as a literal in the check of BM_GridFirstView; change both
    // together.
    grid->InitGrid({.stamps = ChangeKind::Accounts, .table = QStringLiteral("trans"), .ownerColumn = QStringLiteral("acc_id"), .canNew = true, .canEdit = true, .canDelete = true, .preSort = true, .batches = true, .batchSize = 30});
    // This zero-width column still takes index 0, so the headers after it count from 1. The id
    // appears again as the last column, with a width.
    grid->AddCol({.column = QStringLiteral("id"), .width = 0, .type = GridColumnType::Number,
                  .sort = GridSortKind::Number});
    grid->AddCol({.header = QStringLiteral("Type"), .column = QStringLiteral("typeoftrans"), .width = 1250,
                  .type = GridColumnType::TransType});
    grid->AddCol({.header = QStringLiteral("Product"), .column = QStringLiteral("prod_id"), .width = 1250,
                  .type = GridColumnType::Product});
    grid->AddCol({.header = QStringLiteral("Quantity"), .column = QStringLiteral("bsquant"), .width = 1150,
                  .type = GridColumnType::Quantity, .alignment = GridAlignment::Right, .sort = GridSortKind::Number,
                  .decimals = 4, .showZero = true});
    grid->AddCol({.header = QStringLiteral("Price"), .column = QStringLiteral("unitprice"), .width = 850,
                  .type = GridColumnType::Currency, .alignment = GridAlignment::Right,
                  .sort = GridSortKind::PaddedNumber, .decimals = 4});
    // Reads the same database column as Price and differs by its type, so a column name doesn't
    // identify a grid column here.
    grid->AddCol({.header = QStringLiteral("Net"), .column = QStringLiteral("unitprice"), .width = 1150,
                  .type = GridColumnType::NetAmount, .alignment = GridAlignment::Right,
                  .sort = GridSortKind::PaddedNumber});
    // Index 6, counting the id column as 0. BM_GridHeaderSort clicks by that number, so a column
    // added or removed before this one means changing it there.
    grid->AddCol({.header = QStringLiteral("Date"), .column = QStringLiteral("transdate"), .width = 1000,
                  .type = GridColumnType::Date, .sort = GridSortKind::Date});
    grid->AddCol({.header = QStringLiteral("Entered"), .column = QStringLiteral("dateentered"), .width = 1000,
                  .type = GridColumnType::Date, .sort = GridSortKind::Date});
    grid->AddCol({.header = QStringLiteral("On Hand"), .column = QStringLiteral("qonhand"), .width = 1150,
                  .type = GridColumnType::Number, .alignment = GridAlignment::Right, .sort = GridSortKind::Number,
                  .decimals = 4});
    grid->AddCol({.header = QStringLiteral("At Home"), .column = QStringLiteral("qathome"), .width = 1150,
                  .type = GridColumnType::Number, .alignment = GridAlignment::Right, .sort = GridSortKind::Number,
                  .decimals = 4});
    grid->AddCol({.header = QStringLiteral("Flags"), .column = QStringLiteral("flags"), .width = 850,
                  .type = GridColumnType::TransFlags});
    grid->AddCol({.header = QStringLiteral("Buy ID"), .column = QStringLiteral("buyid"), .width = 850,
                  .type = GridColumnType::Number, .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    grid->AddCol({.header = QStringLiteral("ID"), .column = QStringLiteral("id"), .width = 850,
                  .type = GridColumnType::Number, .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    // An adviser who sees five employees' contacts, the account's owner among them.
    grid->model()->setVisibility(Visibility::owners({1, 3, 7, 11, 15}));
    // The header sort clicks at a pixel position, so the grid needs a size and a layout first.
    grid->resize(900, 500);
    grid->show();
    return grid;
}

// The timed part covers building the grid, adding its columns, showing it and loading the owner's
// rows; only the teardown is left out.
void BM_GridFirstView(benchmark::State& state)
{
    GridFixture* fx = fixture(state);
    if (!fx)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    GridFixture& f = *fx;
    ChangeStamps stamps(f.db);
    for (auto _ : state) {
        auto grid = transactionGrid(f.db, stamps);
        grid->SetOwnerid(f.account);
        // The two numbers differ on purpose: 30 rows are loaded while 20,000 are counted. More
        // loaded rows would mean that batching was not at work.
        if (grid->model()->loadedCount() != 30 || grid->model()->nNumFound() != Trades) {
            const std::string why = "the first view was wrong: " + std::to_string(grid->model()->loadedCount())
                                    + " rows loaded, " + std::to_string(grid->model()->nNumFound()) + " found";
            state.SkipWithError(why.c_str());
            // SkipWithError doesn't leave the loop by itself, so the break is needed.
            break;
        }
        state.PauseTiming();
        // Destroyed by hand while the clock is stopped; left to the end of the scope, the teardown
        // would run after ResumeTiming and be counted.
        grid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridFirstView)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Only the click and the row count check are timed. Building the grid and loading its first rows
// happen with the clock stopped.
void BM_GridHeaderSort(benchmark::State& state)
{
    GridFixture* fx = fixture(state);
    if (!fx)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    GridFixture& f = *fx;
    ChangeStamps stamps(f.db);
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = transactionGrid(f.db, stamps);
        grid->SetOwnerid(f.account);
        QHeaderView* header = grid->view()->horizontalHeader();
        // A press right at a section's edge can start a column resize instead of a click, so the
        // point lies 5 pixels inside the section.
        const QPoint at(header->sectionViewportPosition(6) + 5, 5); // "Date"
        state.ResumeTiming();
        // A header click needs both the press and the release on the same section. The events go
        // to the viewport, the child widget that receives the header's mouse input, so the
        // position is in its coordinates.
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at);
        // No event loop is run by hand between the release and this check, so the full load must
        // be done by the time the release returns.
        if (grid->model()->dataRowCount() != Trades) {
            state.SkipWithError("not every row was loaded");
            break;
        }
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}
// The fixed count bounds the run: each pass also builds a grid off the clock, which a count chosen
// from measured time alone would not take into account.
BENCHMARK(BM_GridHeaderSort)->Unit(benchmark::kMillisecond)->Iterations(5)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    // The grid is a widget, so this needs QApplication; QCoreApplication is not enough for
    // widgets.
    return tavrell::bench::runBenchmarks<QApplication, GridFixture>(argc, argv);
}

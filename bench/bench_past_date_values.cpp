// Every investment account's value at a past month end, asked again and
// again as the account view's "Calculate" and the reports ask it, on a small
// book (20 accounts, 50 products, 5,000 trading events, on both engines):
// the values of each account through `CalculateAccountValues`. Yardstick in
// the same run: the same valuation over the book held in plain vectors (each
// account's lots up to the day, relieved by their closes, carried through the
// splits and priced at the day's prices), nothing read from the database;
// both count the book's market value, which must agree.
#include "BenchMain.h"
#include "OfficeData.h"
#include "PortfolioOffice.h"
#include "foundation/CodeLists.h"
#include "foundation/SqlDialect.h"
#include "records/AccountValues.h"
#include "trading/PortfolioCodes.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

const QDate PastDay(2022, 6, 30);

PortfolioShape smallBook()
{
    PortfolioShape shape;
    shape.employees = 2;
    shape.accounts = 20;
    shape.products = 50;
    shape.splits = 4;
    shape.trades = 5000;
    return shape;
}

/// One trade row as the yardstick keeps it.
struct BookRow {
    qint32 id = 0, account = 0, product = 0, buyId = 0;
    int type = 0;
    qint64 day = 0;  ///< Julian day
    double quantity = 0;
};
struct BookSplit {
    qint32 product = 0;
    qint64 day = 0;
    double factor = 1;
};

struct PastValuesFixture {
    QTemporaryDir dir;
    DBase db;
    std::unique_ptr<ChoiceCache> choices;
    QList<qint32> accounts;
    // The book in memory, for the yardstick.
    std::vector<BookRow> rows;  ///< by account, then date
    std::unordered_map<qint32, size_t> rowOf;  ///< by trade id
    std::vector<BookSplit> splits;
    std::unordered_map<qint32, double> prices;  ///< the day's price times factor, by product
    bool ready = false;

    explicit PastValuesFixture(Engine engine)
    {
        ready = PortfolioOfficeData().openWritableOffice(db, engine, dir.path(), smallBook());
        if (!ready)
            return;
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        choices = std::make_unique<ChoiceCache>(db);
        db.readRows(QStringLiteral("SELECT id FROM files WHERE intype = 2 ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next())
                accounts << q.value(0).toInt();
        });
        db.readRows(QStringLiteral("SELECT id, acc_id, prod_id, buyid, typeoftrans, transdate, bsquant FROM trans "
                                   "ORDER BY acc_id, transdate, id"),
                    {}, [&](QSqlQuery& q) {
                        while (q.next())
                            rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                                            q.value(3).toInt(), q.value(4).toInt(),
                                            q.value(5).toDateTime().date().toJulianDay(), q.value(6).toDouble()});
                    });
        for (size_t i = 0; i < rows.size(); ++i)
            rowOf[rows[i].id] = i;
        db.readRows(QStringLiteral("SELECT prod_id, split_date, quantfactor FROM split ORDER BY prod_id, split_date"),
                    {}, [&](QSqlQuery& q) {
                        while (q.next())
                            splits.push_back({q.value(0).toInt(), q.value(1).toDateTime().date().toJulianDay(),
                                              q.value(2).toDouble()});
                    });
        db.readRows(QStringLiteral("SELECT prod_id, price, factor FROM price WHERE price_date = ?"),
                    {PastDay.startOfDay()}, [&](QSqlQuery& q) {
                        while (q.next())
                            prices[q.value(0).toInt()] =
                                SqlDialect::fromStorage(q.value(1), ColumnType::Price).value<Price>().toDouble()
                                * (q.value(2).isNull() ? 1.0 : q.value(2).toDouble());
                    });
    }
    ~PastValuesFixture()
    {
        choices.reset();
        if (ready)
            OfficeData::dropOffice(db);
    }
};

PastValuesFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<PastValuesFixture>(state.range(0));
}

void BM_EveryAccountValueAtAPastDate(benchmark::State& state)
{
    PastValuesFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    Currency total;
    for (auto _ : state) {
        total = Currency();
        for (const qint32 account : f->accounts) {
            const records::AccountValuesResult r = records::CalculateAccountValues(
                f->db, *f->choices, Visibility::everyone(), account, PastDay, Currency());
            if (r.outcome != records::AccountValuesOutcome::Calculated)
                return state.SkipWithError("an account could not be valued");
            total += r.values.marketValue;
        }
    }
    state.counters["accounts"] = double(f->accounts.size());
    state.counters["market_value"] = total.toDouble();
}
BENCHMARK(BM_EveryAccountValueAtAPastDate)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the same valuation over the book in plain vectors.
void BM_YardstickValueTheBookInMemory(benchmark::State& state)
{
    PastValuesFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const qint64 day = PastDay.toJulianDay();
    // What each unit of a lot became through the splits after its trade, up
    // to and including `through`.
    const auto splitsOf = [f](const BookRow& lot, qint64 through) {
        double factor = 1;
        for (const BookSplit& s : f->splits)
            if (s.product == lot.product && s.day > lot.day && s.day <= through)
                factor *= s.factor;
        return factor;
    };
    double total = 0;
    for (auto _ : state) {
        total = 0;
        std::unordered_map<qint32, double> left;  // what each lot still holds
        auto row = f->rows.begin();
        while (row != f->rows.end()) {
            const qint32 account = row->account;
            left.clear();
            for (; row != f->rows.end() && row->account == account; ++row) {
                if (row->day > day)
                    continue;
                const auto type = trading::TransType(row->type);
                const bool shortLot = type == trading::TransType::ShortSale
                                      || type == trading::TransType::DeliverInShort
                                      || type == trading::TransType::OptionWrite;
                if (trading::IsOpeningTrans(type)) {
                    left[row->id] += shortLot ? -row->quantity : row->quantity;
                } else if (trading::IsClosingTrans(type) && row->buyId != 0) {
                    // A close counts the units of its day: back to the lot's
                    // own through the splits since the lot was traded (one on
                    // the close's day comes before the close).
                    const BookRow& opened = f->rows[f->rowOf.at(row->buyId)];
                    const double quantity = row->quantity / splitsOf(opened, row->day);
                    left[row->buyId] += left[row->buyId] < 0 ? quantity : -quantity;
                }
            }
            for (const auto& [id, quantity] : left) {
                if (quantity == 0)
                    continue;
                const BookRow& opened = f->rows[f->rowOf.at(id)];
                const double held = quantity * splitsOf(opened, day);
                const auto price = f->prices.find(opened.product);
                if (price != f->prices.end())
                    total += held * price->second;
            }
        }
    }
    benchmark::DoNotOptimize(total);
    state.counters["market_value"] = total;
}
BENCHMARK(BM_YardstickValueTheBookInMemory)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, PastValuesFixture>(argc, argv);
}

// The address dialog's Fill over 40,000 zip-code defaults: the exact search
// and the first batch of candidates beginning with what was typed should be
// listed in under 50 ms on both engines. Yardstick in the same run: reading
// one row by its key.
#include "BenchMain.h"
#include "OfficeData.h"
#include "contacts/ZipCodes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::contacts;

namespace {

constexpr int ZipRows = 40000;

struct ZipFixture {
    QTemporaryDir dir;
    DBase db;
    int someId = 0;
    bool ready = false;
    explicit ZipFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        static const char* const cities[] = {"Springfield", "Fairview", "Riverside", "Franklin", "Greenville",
                                             "Bristol",     "Clinton",  "Salem",     "Madison",  "O'Fallon"};
        static const char* const states[] = {"IL", "MO", "OH", "PA", "NY", "TX", "CA", "WA", "GA", "MA"};
        // Seeded: the same rows every run. Every 8th zip stands for two towns.
        std::uint64_t seed = 20261217;
        const auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return int(seed >> 33);
        };
        QList<QVariantList> rows;
        for (int i = 0; rows.size() < ZipRows; ++i) {
            const QString zip = QStringLiteral("%1").arg(501 + i * 2, 5, 10, QChar(u'0'));
            const int towns = i % 8 == 0 ? 2 : 1;
            for (int t = 0; t < towns && rows.size() < ZipRows; ++t)
                rows.append({zip, QStringLiteral("%1 %2").arg(QString::fromLatin1(cities[next() % 10])).arg(next() % 90),
                             QString::fromLatin1(states[next() % 10]), QStringLiteral("USA")});
        }
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("defaddrs"),
                      {QStringLiteral("zip"), QStringLiteral("city"), QStringLiteral("state"), QStringLiteral("country")},
                      rows);
        tx.commit();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        someId = db.scalar(QStringLiteral("SELECT MIN(id) FROM defaddrs")).toInt() + ZipRows / 2;
    }
    ~ZipFixture() { OfficeData::dropOffice(db); }
};

ZipFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<ZipFixture>(state.range(0));
}

// Fill with a zip typed that no row has exactly: the exact search, then the
// first batch of the rows that begin with it.
void BM_FillListsZipCandidates(benchmark::State& state)
{
    ZipFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const SqlDialect& dialect = f->db.dialect();
    for (auto _ : state) {
        const QList<ZipRow> exact = FindZipRows(f->db, BuildZipCondition(dialect, QStringLiteral("4"), {}, {}, false), 2);
        ZipCodeList list(f->db);
        const int listed = list.open(BuildZipCondition(dialect, QStringLiteral("4"), {}, {}, true));
        if (!exact.isEmpty() || listed != ZipCodeList::BatchSize)
            state.SkipWithError("unexpected candidates");
    }
}
BENCHMARK(BM_FillListsZipCandidates)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Fill by a city typed in part and a state: the candidates of both, in zip order.
void BM_FillListsCityStateCandidates(benchmark::State& state)
{
    ZipFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const SqlDialect& dialect = f->db.dialect();
    for (auto _ : state) {
        const QList<ZipRow> exact =
            FindZipRows(f->db, BuildZipCondition(dialect, {}, QStringLiteral("Spring"), QStringLiteral("IL"), false), 2);
        ZipCodeList list(f->db);
        list.open(BuildZipCondition(dialect, {}, QStringLiteral("Spring"), QStringLiteral("IL"), true));
        list.readBatch();
        if (!exact.isEmpty() || list.rows().size() < ZipCodeList::BatchSize)
            state.SkipWithError("unexpected candidates");
    }
}
BENCHMARK(BM_FillListsCityStateCandidates)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: one row by its key.
void BM_YardstickZipRowById(benchmark::State& state)
{
    ZipFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state)
        benchmark::DoNotOptimize(ZipRowById(f->db, f->someId));
}
BENCHMARK(BM_YardstickZipRowById)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, ZipFixture>(argc, argv);
}

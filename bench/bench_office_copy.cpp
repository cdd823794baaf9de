// Copying an office between engines: the seeded portfolio office (an office
// file with 1,000,000 trading events) onto the PostgreSQL server
// TAVRELL_TEST_PG names, to end within 2 minutes; and that server office
// back into a new office file, the backup of a server office.
//
// Yardstick, in the same run: every row of every table of the office read
// through the same statements the copy reads with, nothing converted and
// nothing written, the floor under the copy's reading side.

#include "BenchMain.h"
#include "PortfolioOffice.h"
#include "vornick/OfficeCopy.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::vornick;

namespace {

/// A schema of its own on the server for one copy, dropped when it goes.
struct ServerSchema {
    ConnectionSettings settings;
    explicit ServerSchema(const ConnectionSettings& server) : settings(server)
    {
        settings.schema = QStringLiteral("bench_copy_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
        DBase admin;
        if (admin.DBInit(server))
            admin.Execute(QStringLiteral("CREATE SCHEMA %1").arg(settings.schema));
    }
    ~ServerSchema()
    {
        ConnectionSettings plain = settings;
        plain.schema.clear();
        DBase admin;
        if (admin.DBInit(plain))
            admin.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(settings.schema));
    }
};

QString portfolioOffice()
{
    static const QString path = [] {
        DBase db;
        const QString p = PortfolioOfficeData().openCachedOffice(db);
        db.CloseDB();
        return p;
    }();
    return path;
}

void reportRows(benchmark::State& state, qint64 rows)
{
    state.counters["rows"] = double(rows);
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CopyOfficeFileToServer(benchmark::State& state)
{
    const auto server = OfficeData::testServer();
    if (!server)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const QString office = portfolioOffice();
    // One iteration: a second copy into the same schema would be refused.
    ServerSchema target(*server);
    qint64 rows = 0;
    for (auto _ : state)
        rows = OfficeCopy::copyBetween(ConnectionSettings::sqlite(office), target.settings, false).rows;
    reportRows(state, rows);
}

void BM_CopyServerOfficeToFile(benchmark::State& state)
{
    const auto server = OfficeData::testServer();
    if (!server)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ServerSchema source(*server);
    OfficeCopy::copyBetween(ConnectionSettings::sqlite(portfolioOffice()), source.settings, false);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("backup.db"));
    qint64 rows = 0;
    for (auto _ : state)
        rows = OfficeCopy::copyToNewFile(source.settings, file).rows;
    reportRows(state, rows);
}

/// Every row of every table of the office stepped through, nothing converted.
void BM_ReadEveryRowOfTheOfficeFile(benchmark::State& state)
{
    DBase db;
    QString error;
    if (!db.openAsIs(ConnectionSettings::sqlite(portfolioOffice()), &error))
        return state.SkipWithError("the portfolio office could not be opened");
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const TableDef& t : db.schema().tables()) {
            QStringList columns;
            for (const ColumnDef& c : t.columns)
                columns << SqlDialect::identifier(c.name);
            try {
                db.readAllRows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(u','), t.name, t.key), {},
                               [&](QSqlQuery& q) {
                                   const int width = int(columns.size());
                                   while (q.next()) {
                                       for (int c = 0; c < width; ++c)
                                           benchmark::DoNotOptimize(q.value(c));
                                       ++rows;
                                   }
                               });
            } catch (const DbError&) {
                // A table the cached office was made without.
            }
        }
    }
    reportRows(state, rows);
}

} // namespace

BENCHMARK(BM_ReadEveryRowOfTheOfficeFile)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CopyOfficeFileToServer)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CopyServerOfficeToFile)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}

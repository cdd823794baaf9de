// The contact report's data on a seeded office of 50,000 contacts with both
// user-field tables, on both engines: from the gathering to the sorted result
// table (the contact columns, the address line, a single user field and both
// user-field blocks), goal under 2 s on SQLite. Yardstick in the same run:
// the same contact columns read with one plain query.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/RecordLoaders.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

constexpr int ReportContacts = 50000;

struct RecordLoadersFixture {
    QTemporaryDir dir;
    DBase db;
    OfficeDictionary office;
    ReportFieldMaps maps;
    bool ready = false;
    explicit RecordLoadersFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        OfficeData data;
        data.addContacts(db, ReportContacts);
        data.addContactUserFields(db);
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        maps.build(office.dd, office.sources);
    }
    ~RecordLoadersFixture() { OfficeData::dropOffice(db); }
};

void BM_ContactReportOfAllContacts(benchmark::State& state)
{
    RecordLoadersFixture* f = sharedOffice<RecordLoadersFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const RecordLoaderContext context{.db = &f->db,
                                      .maps = &f->maps,
                                      .visibility = Visibility::everyone(),
                                      .employeeName = [](int) { return QString(); }};
    int rows = 0;
    for (auto _ : state) {
        catalog::RptContainer rc;
        for (const char* column : {"clientswithaddresses.Name", "clientswithaddresses.citystatezip",
                                   "clntudf.udf4", "clientswithaddresses.udfs1", "clientswithaddresses.udfs2"})
            rc.AddField(QString::fromLatin1(column));
        rc.AddSortField(QStringLiteral("clientswithaddresses.Name"), FieldType::Text, true, false);
        rc.setSortOrderSource(&f->maps);
        LoadContactsData(rc, {}, context);
        rc.Sort();
        rows = rc.RecordCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ContactReportOfAllContacts)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the contacts' columns read with one query, nothing kept.
void BM_YardstickReadTheContacts(benchmark::State& state)
{
    RecordLoadersFixture* f = sharedOffice<RecordLoadersFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        f->db.readRows(QStringLiteral("SELECT id, Name, HCity, HState, HZip FROM clients"), {},
                       [&rows](QSqlQuery& q) {
                           while (q.next())
                               ++rows;
                       });
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_YardstickReadTheContacts)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QGuiApplication, RecordLoadersFixture>(argc, argv);
}

// Writing the factory report set into a new office: part of making the
// office, which the person installing it waits for; goal under 1 s for the
// whole set of 86 reports. Until every group's reports ship, the set is the
// shipped reports repeated under other titles to 86, each one a list of a
// few dozen rows. Yardstick in the same run: the same reports stored one by
// one as the designer saves them (`ReportDef::Save`).
// Argument pg: 0 SQLite, 1 PostgreSQL (TAVRELL_TEST_PG).
#include "BenchMain.h"
#include "OfficeData.h"

#include "foundation/DBase.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportDef.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

constexpr int SetSize = 86;

struct FactoryReportsFixture {
    QTemporaryDir dir;
    DBase db;
    FactoryReportSet set;
    bool ready = false;

    explicit FactoryReportsFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        const FactoryReportSet& shipped = factoryReportSet();
        set.version = shipped.version;
        for (int i = 0; i < SetSize; ++i) {
            ReportDefinition d = shipped.reports[i % shipped.reports.size()];
            d.Name += QStringLiteral(" %1").arg(i + 1);
            set.reports << d;
        }
    }
    ~FactoryReportsFixture() { OfficeData::dropOffice(db); }

    /// The office as new: no reports, no factory copies, no set version.
    void empty()
    {
        DBase::Transaction tx(db);
        for (const char* table : {"rptcntls", "reports", "rptcntlsdef", "reportsdef"})
            db.Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        db.Execute(QStringLiteral("DELETE FROM options WHERE userid = 0"));
        db.Execute(QStringLiteral("UPDATE sysinfo SET reportset = NULL"));
        tx.commit();
    }

    int rows()
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls")).toInt()
             + db.scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntlsdef")).toInt();
    }
};

FactoryReportsFixture* factoryFixture(benchmark::State& state)
{
    FactoryReportsFixture* f = sharedOffice<FactoryReportsFixture>(state.range(0));
    if (!f)
        state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    return f;
}

void BM_WriteTheSetIntoANewOffice(benchmark::State& state)
{
    FactoryReportsFixture* f = factoryFixture(state);
    if (!f)
        return;
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f->empty();
        state.ResumeTiming();
        written = writeFactoryReports(f->db, f->set);
    }
    state.counters["reports"] = written;
    state.counters["rows"] = f->rows();
}
BENCHMARK(BM_WriteTheSetIntoANewOffice)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_Yardstick_SaveEachReport(benchmark::State& state)
{
    FactoryReportsFixture* f = factoryFixture(state);
    if (!f)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        f->empty();
        state.ResumeTiming();
        DBase::Transaction tx(f->db);
        for (const ReportDefinition& d : f->set.reports) {
            ReportDef def(f->db);
            applyDefinition(d, def);
            if (!def.Save(true, d.controls))
                return state.SkipWithError("a report was not saved");
        }
        tx.commit();
    }
    state.counters["rows"] = f->rows();
}
BENCHMARK(BM_Yardstick_SaveEachReport)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, FactoryReportsFixture>(argc, argv);
}

#pragma once

#include "OfficeData.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <benchmark/benchmark.h>

#include <string>

namespace tavrell::bench {

/// The whole of a benchmark program's main: the application object `App`
/// (QCoreApplication, or QApplication for widgets, shown offscreen), the
/// benchmarks, then the offices the `Fixtures` shared dropped again, so that
/// no copy of an office outlives the run.
template <typename App, typename... Fixtures>
int runBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    (dropSharedOffices<Fixtures>(), ...);
    return 0;
}

/// The shared office of `Fixture` for the engine of `state`'s first
/// argument, once the fixture's own additions to it (a history, say) went
/// through; null, with the benchmark skipped and the reason given, when the
/// engine is not there or the additions failed (`problem`).
template <class Fixture>
Fixture* preparedOffice(benchmark::State& state)
{
    Fixture* f = sharedOffice<Fixture>(state.range(0));
    if (!f) {
        state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
        return nullptr;
    }
    if (!f->problem.isEmpty()) {
        static std::string reason;
        reason = f->problem.toStdString();
        state.SkipWithError(reason.c_str());
        return nullptr;
    }
    return f;
}

/// The yardstick of a list: `sql` run for every iteration of `state`, its
/// rows stepped through and nothing converted; the count goes to "rows".
inline void stepQueryRows(benchmark::State& state, DBase& db, const QString& sql, const QVariantList& params)
{
    for (auto _ : state) {
        int rows = 0;
        db.readRows(sql, params, [&](QSqlQuery& query) {
            while (query.next())
                ++rows;
        });
        state.counters["rows"] = double(rows);
    }
}

} // namespace tavrell::bench

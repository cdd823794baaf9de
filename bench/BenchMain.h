#pragma once

#include "OfficeData.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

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

} // namespace tavrell::bench

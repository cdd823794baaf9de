// The sample office a new user may start with: generating it (about 300
// contacts, 150 accounts, 20,000 transactions posted one by one, month-end
// history, bills, lists, documents) on both engines, and a first run that
// creates an office file with it, its dates moved to today. Yardstick in the
// same run: the first run of an empty office.
#include "BenchMain.h"
#include "OfficeData.h"
#include "foundation/FirstRun.h"
#include "foundation/IniFile.h"
#include "setup/SampleOffice.h"
#include "setup/ui/SampleOfficeChoice.h"
#include "shell/ui/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::setup;

namespace {

void countRows(benchmark::State& state, DBase& db)
{
    state.counters["contacts"] = db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toDouble();
    state.counters["accounts"] = db.scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE intype = 2")).toDouble();
    state.counters["trans"] = db.scalar(QStringLiteral("SELECT COUNT(*) FROM trans")).toDouble();
    state.counters["balance"] = db.scalar(QStringLiteral("SELECT COUNT(*) FROM balance")).toDouble();
}

void BM_GenerateSampleOffice(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DBase db;
        if (!OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("sample%1.db").arg(n++))))
            return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
        // The seconds of each area, for the note: which one the user waits for.
        SampleOffice office;
        QElapsedTimer clock;
        QString current;
        qint64 statements = db.statementsRun();
        office.progress = [&](const QString& area, int, int) {
            if (area.contains(u','))
                return; // a part of the area in work ("Transactions, account 11 of 150")
            if (!current.isEmpty()) {
                state.counters["s " + current.toStdString()] = double(clock.restart()) / 1000.0;
                // The statements each area sent: on PostgreSQL, its round trips.
                state.counters["n " + current.toStdString()] = double(db.statementsRun() - statements);
            }
            statements = db.statementsRun();
            current = area;
            clock.restart();
        };
        state.ResumeTiming();
        office.fill(db, SampleShape::full());
        state.PauseTiming();
        countRows(state, db);
        OfficeData::dropOffice(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateSampleOffice)->Unit(benchmark::kSecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(1);

void firstRun(benchmark::State& state, bool sample)
{
    QTemporaryDir dir;
    setIniFilePath(dir.filePath(QStringLiteral("ostavo.ini")));
    registerSampleOffice();
    int n = 0;
    for (auto _ : state) {
        FirstRunAnswers answers;
        answers.Name = QStringLiteral("Pat Morgan");
        answers.Logon = QStringLiteral("pat");
        answers.Password = QStringLiteral("Secret1");
        answers.sampleOffice = sample;
        DBase db;
        shell::CreateOffice(db, dir.filePath(QStringLiteral("office%1.db").arg(n++)), answers);
    }
    setSampleOfficeChoice(std::nullopt);
    setIniFilePath({});
}

void BM_FirstRunWithSampleOffice(benchmark::State& state) { firstRun(state, true); }
BENCHMARK(BM_FirstRunWithSampleOffice)->Unit(benchmark::kSecond)->Iterations(1);

void BM_FirstRunEmptyOffice(benchmark::State& state) { firstRun(state, false); }
BENCHMARK(BM_FirstRunEmptyOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return runBenchmarks<QApplication>(argc, argv); }

// Storing a 200 MB document into the library and getting it back: each under
// 5 s on both engines, with the program's memory growing by less than 64 MB
// (the document moves in pieces, never whole). "peak_MB" is how far the
// process's peak resident memory rose above its size before the operation.
#include "BenchMain.h"
#include "OfficeData.h"
#include "foundation/DBase.h"
#include "projects/LibraryStore.h"
#include "shell/RecordAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

// Times storing a large generated file through LibraryStore and copying it back out, and measures
// how far resident memory climbs meanwhile. LibraryOffice prepares the database and the source
// file, and both benchmarks fetch it with sharedOffice and open a store of their own on its
// database. Around the timed call they stop the clock, read the present memory, reset the kernel's
// peak, and read that peak afterwards; peak_MB has its meaning only in that order.
constexpr qint64 DocumentSize = 200LL * 1024 * 1024;

class LibraryOwner : public shell::RecordAccess {
public:
    int userId() const override { return 1; }
    bool hasRight(Right) const override { return true; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int id) const override { return QStringLiteral("User %1").arg(id); }
};

/// The resident memory of the process now and at its peak, in bytes (Linux).
qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The field is passed with its colon, so cutting by its length leaves just the value. A line
    // of "VmRSS: 20480 kB" becomes 20480 after the trim and split, and times 1024 gives 20,971,520
    // bytes. A field that is not found gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

/// Starts a new peak of resident memory from the present size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 makes the kernel set VmHWM back to the present VmRSS. Without it the peak would
    // still include earlier work, such as the other benchmark or the making of the office.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct LibraryOffice {
    // Declared before db and so destroyed after it: the directory that holds bench.db outlives the
    // database object.
    QTemporaryDir dir;
    DBase db;
    LibraryOwner access;
    QString source;
    bool ready = false;
    explicit LibraryOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        db.setCurrentUserId(1);
        // Text-like content that compresses, as most documents do, written in pieces.
        source = dir.filePath(QStringLiteral("report.txt"));
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly)) {
            ready = false;
            return;
        }
        // The fixed seed gives the same bytes in every run and on both engines, so their times can
        // be compared.
        QRandomGenerator rng(20261218);
        QByteArray line;
        for (qint64 written = 0; written < DocumentSize; written += line.size()) {
            line = QByteArray::number(rng.generate64()).repeated(8) + '\n';
            // Cuts the last line to what is left, so the file has exactly the size the copy is
            // later checked against. With 100 bytes to go, a line of 161 is cut to 100 and the
            // loop ends.
            line.truncate(int(std::min<qint64>(line.size(), DocumentSize - written)));
            out.write(line);
        }
    }
    ~LibraryOffice() { OfficeData::dropOffice(db); }
};

void BM_LibraryStore200MB(benchmark::State& state)
{
    LibraryOffice* f = sharedOffice<LibraryOffice>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    projects::LibraryStore store(f->db, f->access, projects::DocPermission::Default, QStringLiteral("BENCH"));
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration stores into an entry of its own, made while the clock is stopped.
        const int entry = store.addEntry(false, 0);
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        const projects::LibraryResult result = store.addDocument(entry, f->source);
        state.PauseTiming();
        // Keeps the largest rise of the iterations: 80 MB before and a peak of 110 MB count as 30
        // MB. As it starts from 0, a failed reading of the peak cannot turn it negative.
        peak = std::max(peak, statusBytes("VmHWM:") - before);
        if (!result.ok())
            state.SkipWithError("the document was not stored");
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
}
BENCHMARK(BM_LibraryStore200MB)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(2);

void BM_LibraryGetBack200MB(benchmark::State& state)
{
    LibraryOffice* f = sharedOffice<LibraryOffice>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    projects::LibraryStore store(f->db, f->access, projects::DocPermission::Default, QStringLiteral("BENCH"));
    // The document is stored once, ahead of the loop, so only getCopy is timed. The peak that
    // storing caused is cleared by resetPeak before each copy.
    const int entry = store.addEntry(false, 0);
    if (!store.addDocument(entry, f->source).ok())
        return state.SkipWithError("the document was not stored");
    const QString copy = f->dir.filePath(QStringLiteral("copy.txt"));
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        const projects::LibraryResult result = store.getCopy(entry, copy);
        state.PauseTiming();
        peak = std::max(peak, statusBytes("VmHWM:") - before);
        if (!result.ok() || QFile(copy).size() != DocumentSize)
            state.SkipWithError("the copy is not the document");
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
}
BENCHMARK(BM_LibraryGetBack200MB)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, LibraryOffice>(argc, argv);
}
